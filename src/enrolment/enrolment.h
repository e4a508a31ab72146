#pragma once

#include <QDate>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "enrolment/rules.h"
#include "kit/db/record.h"
#include "shell/guard.h"
#include "students/plans.h"

namespace kit::db {
class Server;
}

// Enrolment's reads and its two writes (the save and the cancellation),
// each write one transaction.
namespace enrolment {

// The school and year being enrolled, and who enrols.
struct Context {
  QString school;
  int schoolYear = 0;
  QDate today;
  QString user;  // document number of the teacher
  int firstMonth = 0, lastMonth = 0;  // member fees
};

// --- the list ------------------------------------------------------------

enum class Group { All = 1, Attending, LeftThisYear, NotAttending, PreEnrolled };
enum class Order { Document = 1, Name, Address, Course };
enum class RowColour { PreEnrolled, Attending, Left, NotAttending };

struct ListRow {
  kit::db::Record row;  // the list's columns, by name
  QString course;       // "1º 01 M-0003"
  QString age;
  QString status, lastYear;
  RowColour colour = RowColour::Attending;
};

// The school's `niveles` rows ordered by `codigo`.
kit::db::Records readLevels(kit::db::Server& server, const QString& school);
// The statement of the enrolment list; `level` blank: any of `levelCodes`,
// or with no codes given any of the school's levels.
QString listSql(const QString& school, const QStringList& levelCodes, Group group, Order order, const QString& level);
std::vector<ListRow> readList(kit::db::Server& server, const Context& ctx, const QStringList& levelCodes, Group group,
                              Order order, const QString& level);
// The list's rows from the rows of its statement.
std::vector<ListRow> listRows(const kit::db::Records& rows, const Context& ctx);

// The preceptor of the signed-in user in the school (empty name without a `prece` row).
struct Preceptor {
  QString name, document;
};
Preceptor readPreceptor(kit::db::Server& server, const QString& school, const QString& user);

// What the enrolment list opens with, in one exchange: the levels, the
// preceptor and the whole list ("Todos", by name).
struct ListOpening {
  bool ok = false;  // false when the read failed (its error shown): the list does not open
  kit::db::Records levels;
  Preceptor preceptor;
  std::vector<ListRow> rows;
};
ListOpening readListOpening(kit::db::Server& server, const Context& ctx);

// Statements that travel with the last exchange of a save or a
// cancellation (the list behind the dialog, read again with the writes),
// and their rows once the save committed.
struct ReadAlong {
  QStringList sql;
  std::vector<kit::db::Records> rows;
};

// --- one student's enrolment ---------------------------------------------

struct CourseChoice {
  QString label, key, plan;
};
struct Collector {
  int code = 0;
  QString name;
  QString label() const;
};

// Everything MATRICULACION reads about the student, in one exchange, with
// the plan of the course the form proposes.
struct StudentData {
  // False when the read failed (its error shown): nothing else is read, and
  // the dialog does not open.
  bool ok = false;
  QString previousCourse, previousNumber;  // "NO EXISTEN DATOS" without rows
  ExamLists exams;
  std::vector<OwedRow> owed;
  std::vector<CourseChoice> courses;  // without the blank first entry
  std::vector<Category> categories;
  std::vector<Collector> collectors;
  std::vector<FeeRow> fees;
  int lastYear = 0;  // of the student's modality
  std::optional<HistoryRow> history;
  // After this year's cancellation: the grade year of the student's grade
  // rows of her latest earlier school year at her course's level (0: none).
  int attendedYear = 0;
  // The course the form proposes (blank when the preceptor has none to
  // propose), and what its subject list is built from.
  CourseChoice proposed;
  students::EnrolmentPlanRows proposedRows;
  // The student's year of member fees as read, for the fee rule.
  FeeYear feeYear(const kit::db::Record& student, const Context& ctx) const;
};
// Whether a cancellation of this school year left the student.
bool cancelledThisYear(const kit::db::Record& student, int schoolYear);
// The student's year of member fees, for the fee rule: her fee rows of the
// school year and the school's catalogue.
FeeYear feeYearOf(const kit::db::Record& student, const Context& ctx, std::vector<FeeRow> rows,
                  std::vector<Category> categories);
StudentData readStudentData(kit::db::Server& server, const Context& ctx, const kit::db::Record& student,
                            const QString& preceptor);

// --- the save ------------------------------------------------------------

enum class Field { None, Course, Date, Amount, Category };

struct SaveInput {
  kit::db::Record student;  // as the dialog read it (sql_rowid, codigo, clave, cursado, fecing, asociado ...)
  kit::db::Record level;    // `niveles` row of the chosen course's level
  CourseKey chosen;
  QString plan;             // the chosen course's plan code
  bool differentCourse = false;
  int caso = 1;
  bool repeatAnswered = false;  // ValidatorResult::repeatAnswered
  students::SubjectList subjects;
  QDate date;
  bool transfer = false;
  bool fees = false;        // "Ingresa cuota?"
  int category = -1;        // index into `categories`, -1 none
  int collector = -1;
  bool pays = false;        // "Debe abonar matrícula?"
  bool paid = false;        // "Pagó la matrícula?"
  qlonglong amountHundredths = 0;
  std::vector<FeeRow> feeRows;  // the year's fee rows as the dialog read them (StudentData::fees)
  int attendedYear = 0;     // StudentData::attendedYear
  QDate changeOn;           // a change of division or speciality: its date
  std::vector<Category> categories;
  std::vector<Collector> collectors;
  // The student rows this dialog's saves of an unknown outcome left.
  shell::UnknownSaves<kit::db::Record> unknown;
};

// The change-date dialog: the date confirmed, none when left.
using ChangeDateAsk = std::function<std::optional<QDate>(bool modalityChanges, const QDate& from, const QDate& until)>;

// GR_MATRI: the checks, then one transaction. `focus` names the field at
// fault when a check refuses. On success `student` is the row re-read.
bool GR_MATRI(kit::db::Server& server, const Context& ctx, SaveInput& in, const ChangeDateAsk& changeDate,
              Field* focus = nullptr, ReadAlong* along = nullptr);
// The checks alone (they send no statement); they may make the case 3 and
// set the change date. A question answered so that nothing is saved is
// followed by a box that says so.
bool checkEnrolment(const Context& ctx, SaveInput& in, const ChangeDateAsk& changeDate, Field* focus = nullptr);
// The transaction alone, after the checks passed: the locking read of the
// student with the reads the writes depend on, then the writes with the
// student read again, then the commit.
bool writeEnrolment(kit::db::Server& server, const Context& ctx, SaveInput& in, ReadAlong* along = nullptr);

// ANULA_MATRICULA: back to `course` with the previous-year state of screen
// position `state` (1-10). On success `student` is the row re-read.
bool ANULA_MATRICULA(kit::db::Server& server, const Context& ctx, kit::db::Record& student, const QString& course,
                     int state, ReadAlong* along = nullptr, shell::UnknownSaves<kit::db::Record>* unknown = nullptr);
// Its transaction alone, once the person confirmed. `unknown` keeps the
// rows the dialog's cancellations of an unknown outcome left.
bool writeCancellation(kit::db::Server& server, const Context& ctx, kit::db::Record& student, const QString& course,
                       int state, ReadAlong* along = nullptr, shell::UnknownSaves<kit::db::Record>* unknown = nullptr);

// The information shown when a cancellation keeps fee rows that carry money.
QString keptPaymentsText();
// The refusal when the student changed since the dialog read it.
QString changedMeanwhileText();
// The refusal when the student is as the dialog's earlier save of an
// unknown outcome left it: that save was stored, and it is not made twice.
QString storedBeforeText();
// The box after a question of the save answered so that nothing is saved.
QString notSavedText();
// The refusal of a save that has charges to write again after a
// cancellation in the member's category `code`, which the school no longer
// lists, while no listed category is chosen.
QString withdrawnCategoryText(const QString& code);
// The refusal of a yearly category (`code`) for the months a member enrolled
// again after this year's cancellation owes, when she has months paid one by
// one: a yearly charge would charge them again.
QString yearlyOverMonthsText(const QString& code);
// The form's fee choice as the save hands it over.
FeeChoice feeChoice(const SaveInput& in);

// The student's row as the list reads it.
kit::db::Record readStudent(kit::db::Server& server, const QString& school, qlonglong rowId);

}  // namespace enrolment
