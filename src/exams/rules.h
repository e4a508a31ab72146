#pragma once

#include <QDate>
#include <QString>
#include <vector>

#include "grading/hundredths.h"

// The rules of the exam screens that need no widget and no database: the
// texts of boards and acts, the school-year rules over the working date, the
// act's keep rule, the grade texts of an act's students and the check of
// their grade rows.
namespace exams {

// --- boards ----------------------------------------------------------------

// The exam period as shown: the number in six positions, its first two
// characters, "/" and its last four (22024 -> " 2/2024").
QString turnText(int turnoex);
// The board's course key (grade year 2, division 2, shift 1, modality 4) as
// grade year + "º '" + division + "' " + shift + " " + modality.
QString boardCourseLabel(const QString& curso);
// The teacher's place on a board: president, first or second member, or
// substitute, tested in that order; empty when none.
QString boardRole(const QString& teacher, const QString& doc1, const QString& doc2, const QString& doc3,
                  const QString& substitute);

// --- school-level entries and periods ---------------------------------------

// One school and level the teacher grades exams in.
struct SchoolLevel {
  QString label;             // school name + "-(Nivel Medio)" or "-(Nivel Terciario/Superior"
  QString code;              // school code + level letter (5 characters)
  int cLectivo = 0;          // the school's school year
  bool closedExams = false;  // cierre_examenes
  bool closedYear = false;   // cierre_clectivo
  QString school() const { return code.left(4); }
  QChar level() const { return code.size() > 4 ? code[4] : QChar(); }
};

QString levelLabel(const QString& schoolName, QChar level);

// Whether the entry's periods may be read for school year `year`: the year
// is closed, or the working date lies past day 100 of that year or in a
// later year.
bool passesYearTest(const SchoolLevel& entry, int year, const QDate& today);
// The school year (clectivo) of the periods: the entry's own year when its
// exams are closed or the working date is past day 100 of `year` or later,
// else the year before it.
int periodsYear(const SchoolLevel& entry, int year, const QDate& today);
// The school year of the acts: the entry's year, or the year before it while
// the working date, in another calendar year, is before day 180 and the
// exams are not closed.
int actsYear(const SchoolLevel& entry, const QDate& today);

struct Period {
  QString name;
  int number = 0;  // turno
  int year = 0;    // c_lectivo: the year the period is held
  QDate from, to;
};
// The position (1-based) of the last period holding the date; 0 when none.
int periodHolding(const std::vector<Period>& periods, const QDate& today);
// The position (1-based) of the first period of that name; 0 when none.
int periodNamed(const std::vector<Period>& periods, const QString& name);

// --- acts ------------------------------------------------------------------

// An act's course (plan code 15, division 2, shift 1) as grade year + "º " +
// division + " " + shift + "-" + modality.
QString actCourseLabel(const QString& curso);
QString actStatusText(bool printed, bool processed);
// "Por Cursos" without division and shift, "Por Divisiones y por Turnos"
// without division, "Por Cursos y por Divisiones" otherwise.
QString groupingText(const QString& curso);

// One post of the teacher: school, 12-character course key, 3-character subject.
struct Position {
  QString school, course, subject;
  bool operator==(const Position&) const = default;
};

enum class ActFilter { All = 1, Processed = 2, Unprocessed = 3 };

// Whether an act of the school is shown: the teacher holds its subject in a
// course whose key begins with the act's grade year, division, shift,
// modality and level; it belongs to the chosen period; and the filter keeps it.
bool keepsAct(const std::vector<Position>& positions, const QString& school, const QString& curso,
              const QString& materia, int turnoexa, int periodNumber, int periodYear, bool processed,
              ActFilter filter);

// --- an act's students -------------------------------------------------------

inline const QString kAbsentText = QStringLiteral("Ausente");

// The grade text of a stored exam row: the grade (" 7.50") above 0,
// "Ausente" for 0 with a date, "--.--" otherwise.
QString storedGradeText(grading::Hundredths nota, const QDate& date);
// The grade text after an entry: the grade above 0, else "--.--" without a
// date and "Ausente" with one.
inline QString enteredGradeText(grading::Hundredths grade, const QDate& date) {
  return storedGradeText(grade, date);
}
// A grade the field accepts: 0 to 10.
bool acceptsGrade(grading::Hundredths grade);

// What is written for one student: the grade and the date.
struct Written {
  grading::Hundredths nota;
  QDate date;
};
// Every student of the act without a date (graded, ticked absent or left
// unset with no grade: absent) sits the exam on the act's date; a withdrawn
// student keeps what was loaded unless the teacher set it.
Written writtenFor(const QString& gradeText, const QDate& rowDate, bool set, bool withdrawn,
                   grading::Hundredths loadedNota, const QDate& loadedDate, const QDate& actDate);

// A grade row of one of the act's students, as read for the check.
struct GradeRowKey {
  QString student, materia, condition;
};
// The position (0-based) in `students` of the first student without a grade
// row of the act's subject and condition (compared trimmed); -1 when every
// student has one.
int firstStudentWithoutGradeRow(const QStringList& students, const std::vector<GradeRowKey>& rows,
                                const QString& materia, const QString& condition);
// The stop box of that student.
QString gradeRowMissingText(int nroacta, const QString& studentName);

}  // namespace exams
