#pragma once

#include <QDate>
#include <QString>
#include <vector>

#include "exams/rules.h"
#include "grading/hundredths.h"
#include "shell/guard.h"

namespace kit::db {
class Server;
}

// The grading of exam records (actas) of levels M and T: the teacher's
// posts, schools and levels, exam periods and acts, one act's students and
// the save of their grades.
namespace exams {

// --- the screen's lists --------------------------------------------------------

// The teacher's subject posts of levels M and T: cargosnd, then the active
// cargos not already there.
bool readPositions(kit::db::Server& server, const QString& teacher, std::vector<Position>& positions);
// One entry per school and level of the posts' schools, by school name.
bool readSchoolLevels(kit::db::Server& server, const std::vector<Position>& positions,
                      std::vector<SchoolLevel>& entries);

// The periods of the chosen school-level entry and the chosen period.
struct PeriodList {
  std::vector<Period> periods;
  int entry = 0;        // the chosen entry (1-based), 0 before a choice
  int loadedEntry = 0;  // the entry the periods were read for (1-based), 0 when none
  QString chosenName;
  int chosen = 0;  // position of the chosen period, 0 when none
  const Period* chosenPeriod() const { return chosen > 0 ? &periods[size_t(chosen - 1)] : nullptr; }
};

// LLENA_TURNEXA: with a chosen entry its periods (C_LECTIVO becomes the
// entry's year; an entry that fails the year test leaves no periods);
// without one the first entry that has periods, in one statement for all.
bool LLENA_TURNEXA(kit::db::Server& server, PeriodList& list, const std::vector<SchoolLevel>& entries,
                   const QDate& today);

// One act as the list shows it; number 0 is the blank row.
struct Act {
  int nroacta = 0;
  QString subjectName, courseLabel, condition, status, grouping;
  QDate fecreg;
  QString libro, folio;
  int turnoexa = 0;
  qlonglong rowId = 0;
  bool processed = false;  // registro
  bool printed = false;    // imprimio
  QString planName, curso, materia;
};
using ActList = std::vector<Act>;

// RECARGACTAS: the acts of the entry's school and level in the school year
// of the acts, kept by the teacher's posts, the period and the filter; the
// blank row when none is kept or no period is chosen.
bool RECARGACTAS(kit::db::Server& server, ActList& acts, ActFilter filter, const SchoolLevel& entry,
                 const std::vector<Position>& positions, const Period* period, const QDate& today);

// What the screen keeps while it is open.
struct ActsScreen {
  std::vector<Position> positions;
  std::vector<SchoolLevel> entries;
  PeriodList periods;
  ActFilter filter = ActFilter::All;
  ActList acts;
  // The entry whose acts are shown: the chosen one, else the one whose
  // periods were loaded, else the first.
  const SchoolLevel* entry() const;
};

// --- one act --------------------------------------------------------------------

struct ActStudent {
  QString permit;  // 4 digits
  QString name;
  QString gradeText;  // " 7.50", "Ausente", "--.--"
  QString document;
  QDate date;
  qlonglong rowId = 0;
  bool set = false;        // set by the teacher since the act opened
  bool withdrawn = false;  // place 99 in the act
  grading::Hundredths loadedNota;
  QDate loadedDate;
  // What saves of an unknown outcome wrote to the row.
  shell::UnknownSaves<Written> unknown;
};

struct ActHeader {
  QString periodName, number, condition, subject, modality, course, libro, folio;
  QDate date;
};

// The act's header and students; false when a statement failed.
bool loadAct(kit::db::Server& server, const QString& school, QChar level, const QString& periodName,
             const Period& period, const Act& act, const QDate& today, ActHeader& header,
             std::vector<ActStudent>& students);

inline const QString kNoStudentsText = QStringLiteral("No existen datos para visualizar...");
inline const QString kUnsetText = QStringLiteral(
    "Existen alumnos a los que NO SE LES HAN COLOCADO CALIFICACIONES serán considerados como "
    "AUSENTES...\r\n\r\nEs correcta esta situación?");
inline const QString kProcessText = QStringLiteral("Desea procesar el Acta de Examen?");
QString processedMeanwhileText(int nroacta);
QString changedMeanwhileText(int nroacta);
QString savedText(int nroacta);

// The save without its questions, in one transaction of three exchanges:
// the grade-row check with the act and its students' rows read locked
// (refused when the act was processed meanwhile, or when another user
// changed a row since the act was loaded), the students' rows written, the
// commit. A failure shows the save's one message, and so does Changed
// (whether the locking read or the cluster at the commit found the other
// user's write); the other refusals show nothing and `missing` receives the
// first student without a grade row. Rows that read as a save of an
// unknown outcome wrote them are no other user's change (each student's
// `unknown`, which the save keeps).
enum class ActSave { Saved, Failed, Processed, MissingGradeRow, Changed };
ActSave saveActGrades(kit::db::Server& server, const QString& school, QChar level, std::vector<ActStudent>& students,
                      const Act& act, const ActHeader& header, const QString& teacher, int* missing = nullptr);

// The save with its messages (one stop box when it fails or is refused),
// without the questions and the closing box: on success the act in the list
// takes the header's date, book and folio. `result` gets how it ended.
bool saveAct(kit::db::Server& server, const QString& school, QChar level, std::vector<ActStudent>& students, Act& act,
             const ActHeader& header, const QString& teacher, ActSave* result = nullptr);

// GRABAACTA: asks, checks every student's grade row and writes the grades
// in one transaction. True when they were saved; `result` gets how the save
// ended (Failed when a question stopped it), so that the dialog reads the
// act again after Changed.
bool GRABAACTA(kit::db::Server& server, const QString& school, QChar level, std::vector<ActStudent>& students,
               ActList& acts, int actPosition, const ActHeader& header, const QString& teacher,
               ActSave* result = nullptr);

// --- the dialogs --------------------------------------------------------------

void ACTAS_EXAMEN();
void MODICALIEXA(const QString& school, QChar level, const QString& periodName, const Period& period,
                 ActList& acts, int actPosition);
// One student's grade dialog; true when the row was set.
bool SELEALUMNO(std::vector<ActStudent>& students, int row);

// The program's features of this folder, by the names the menu uses.
void registerFeatures();

}  // namespace exams
