#pragma once

#include "grading/context.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <optional>
#include <vector>

#include "kit/db/record.h"
#include "students/ficha.h"

namespace kit::db {
class Server;
}

// The save of the student file form: its checks in their fixed order, then
// one transaction with every write of the student.
namespace students {

// What the save works on besides the form's values.
struct SaveContext {
  int mode = 1;                        // 1 add, 2 modify
  bool attends = true;                 // the form's argument
  kit::db::Record student;             // modifying: the stored `alumnos` row
  kit::db::Record level;               // the `niveles` row of the level
  const Catalogues* cat = nullptr;
  const CourseList* courses = nullptr;
  const PlanLists* plans = nullptr;
  QDate today;                         // FECHASIS
  int schoolYear = 0;                  // C_LECTIVO
  QString school;                      // CODI_COLEGIO
  QString user;                        // the signed-in staff member's document number
  QChar levelLetter() const;           // `codigo` of the level row
  QString storedCode() const;          // modifying: the stored `codigo`
};

// The context of a form's values: its level, student, lists and the program's state.
SaveContext saveContext(const FormData& d, int mode, bool attends);

// A `carreras` row: its non-blank plans in order and its certificate type.
struct Career {
  QStringList plans;
  QString certificate;
};

// What the save's writes depend on, read in the checks' exchange: the first
// `fotos` row of the number as the save leaves it, and this year's grade
// rows a modify aligns (plan, subject, row id, grading form), both with the
// rows a number change brings to the number.
struct WriteReads {
  qlonglong photoRow = 0;  // 0: none
  // A number change onto a number that holds a photo already (another
  // school's student of that number): that photo stays the number's only
  // one, and the save neither moves, deletes nor stores a photo.
  bool numberKeepsPhoto = false;
  kit::db::Records gradeRows;
};

// What the checks read from the database, all in one exchange.
struct CheckReads {
  bool ok = true;                       // false: a read failed or met a lost connection (and that was told)
  QString holder;                       // the trimmed name of another student of the school with the number
  bool numberHasRecords = false;        // a number change: the new number's own rows would collide with the moved ones
  std::vector<Career> careers;          // the school's careers of the level
  std::pair<int, int> feeMonths{0, 0};  // `mes_i_coop` and `mes_f_coop` of the school
  std::optional<WriteReads> writes;      // when read with them
};

// The reads and questions the checks need, so they run without widgets.
struct CheckHooks {
  // The reads for the number (8 digits): the holder always, the careers and
  // the fee months when asked for.
  std::function<CheckReads(const QString& code, bool careers, bool feeMonths)> read;
  // A yes/no question (caption "Atención"); true for "Si".
  std::function<bool(const QString& question)> ask;
};

// Where a check failed: its number, the box's text (a stop box, or the
// question already answered "No"), the page and the field (slot) it returns
// to, and whether a modify puts the stored value back first.
struct CheckFailure {
  int check = 0;
  QString text;
  bool question = false;
  int page = 0;
  int slot = 0;  // 0 with check 12: the subject list's button
  bool restore = false;
};

// The failure of the checks' reads (no check of its own), told by the read
// with the save's message.
inline constexpr int kChecksNotRead = -1;

struct CheckOutcome {
  CheckFailure failure;          // check 0: every check passed and the save was confirmed
  QString certificate;           // adding at M or T: `t_certi` of the matching career
  QStringList planList;          // the chosen plan codes, grade years in order
  int firstFeeMonth = 0, lastFeeMonth = 0;
  bool feeMonthsRead = false;
  std::optional<WriteReads> writeReads;  // read with the checks (the writes read them otherwise)
  bool passed() const { return failure.check == 0; }
};

// Checks 1 to 15 of ALUMNOS_G, in order; the first that fails ends them.
CheckOutcome checkFicha(const Ficha& f, const SaveContext& c, const CheckHooks& hooks);
// The hooks on the database and the message boxes.
CheckHooks checkHooks(kit::db::Server& server, const SaveContext& c);
// A modify's restore of a field that failed its check from the stored row.
void restoreField(Ficha& f, int slot, const kit::db::Record& student, const Catalogues& cat);

// The blanks and placeholders of a grade row that holds no grades.
struct RowValues {
  QStringList columns;
  QVariantList values;
  void add(const QString& column, const QVariant& value) {
    columns << column;
    values << value;
  }
};
// The level's grade table: inicial, primario, medio, terciari.
using grading::gradeTable;

// REC_NOTAS: the empty grade row of one subject. `position` runs on and is
// the row's `posicion`.
RowValues REC_NOTAS(QChar level, int& position, const Subject& subject, const QString& code, const QString& course,
                    const SaveContext& c);

// The number change of a modify: every table whose rows follow a student's
// document number, and the rows of the number moved. Rows move in the
// school of the change only; `fotos`, which keeps one photo per number
// without a school, moves while no student of another school still holds
// the old number (the save then stores the form's photo under the new one)
// and the new number holds no photo of its own.
struct MovedTable {
  const char* table;
  const char* column;  // codigo, or usuario
  bool bySchool;       // false: fotos, by the number alone
};
const std::vector<MovedTable>& movedTables();

struct SaveResult {
  bool saved = false;
  qlonglong rowId = 0;      // the student's row
  kit::db::Record student;  // modifying: the row as saved, read again
  CheckFailure failure;     // when a check stopped the save
  bool numberKeptPhoto = false;  // saved: WriteReads::numberKeepsPhoto (numberKeptPhotoText() tells it)
};

// The information after a save whose number change kept the photo the new number had.
QString numberKeptPhotoText(const QString& code);

// The writes of a save that passed its checks, in one transaction (the
// failure message shown once when it fails). `stored` is the form as it
// was filled: a photo or document that did not change is not sent again.
// The reads the writes depend on came with the checks; the photo and the
// documents to write go first, all in one statement whatever their number;
// then every write in one exchange and the commit in one more. A modify
// reads the student's row again with its writes (into `saved`).
bool writeStudent(kit::db::Server& server, const SaveContext& c, const Ficha& f, const Ficha& stored,
                  const CheckOutcome& checks, qlonglong* rowId, kit::db::Record* saved = nullptr,
                  bool* numberKeptPhoto = nullptr);

// ALUMNOS_G: the checks, their boxes, the confirmation and the writes. A
// failed check leaves `f` with the field restored (when modifying).
SaveResult ALUMNOS_G(kit::db::Server& server, const SaveContext& c, Ficha& f, const Ficha& stored);
// The same with the checks' reads and questions given.
SaveResult ALUMNOS_G(kit::db::Server& server, const SaveContext& c, Ficha& f, const Ficha& stored,
                     const CheckHooks& hooks);

}  // namespace students
