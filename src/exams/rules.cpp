/*
 * Turns the fixed-position course and subject keys of exams and boards into screen labels, and
 * decides which rows the screens keep, working from plain values only. Codes are sliced by 1-based
 * character ranges with blank padding, so short keys still compare at full width. The date rules
 * pick the school year of periods and acts from the entry's closing flags and the working date.
 * The student rules give the text each grade shows, the range a grade field accepts and the values
 * a save writes. The grade-row check returns the first student whose save must be refused.
 */
#include "exams/rules.h"

#include "grading/texts.h"

namespace exams {

namespace {

// Characters from..to (1-based, both included) of a code, blank-padded when
// the stored code is shorter than its layout.
QString chars(const QString& code, int from, int to) {
  return code.mid(from - 1, to - from + 1).leftJustified(to - from + 1, u' ');
}

}  // namespace

QString turnText(int turnoex) {
  const QString six = QString::number(turnoex).rightJustified(6, u' ');
  // For example, 112024 gives "11/2024".
  return six.left(2) + u'/' + six.right(4);
}

QString boardCourseLabel(const QString& curso) {
  return chars(curso, 1, 2) + u"º '" + chars(curso, 3, 4) + u"' " + chars(curso, 5, 5) + u' ' +
         chars(curso, 6, 9);
}

QString boardRole(const QString& teacher, const QString& doc1, const QString& doc2, const QString& doc3,
                  const QString& substitute) {
  const QString t = teacher.trimmed();
  // A blank teacher matches nothing, even blank board fields. A teacher found in two places gets
  // the first role tested.
  if (t.isEmpty()) return QString();
  if (doc1.trimmed() == t) return QStringLiteral("PRESIDENTE");
  if (doc2.trimmed() == t) return QStringLiteral("1º VOCAL");
  if (doc3.trimmed() == t) return QStringLiteral("2º VOCAL");
  if (substitute.trimmed() == t) return QStringLiteral("SUPLENTE");
  return QString();
}

QString levelLabel(const QString& schoolName, QChar level) {
  return schoolName.trimmed() +
         (level == u'M' ? QStringLiteral("-(Nivel Medio)") : QStringLiteral("-(Nivel Terciario/Superior"));
}

namespace {

// The working date is past day 100 of the year, or in a later year.
bool pastEarlyDays(int year, const QDate& today) {
  // For year 2024: day 101 of 2024 or any day of 2025 passes, while day 100 of 2024 does not.
  return (today.year() == year && today.dayOfYear() > 100) || today.year() > year;
}

}  // namespace

bool passesYearTest(const SchoolLevel& entry, int year, const QDate& today) {
  return entry.closedYear || pastEarlyDays(year, today);
}

int periodsYear(const SchoolLevel& entry, int year, const QDate& today) {
  // The ?: applies to the whole || condition. With cLectivo 2024, open exams and day 50 of `year`,
  // the periods are those of 2023.
  return entry.closedExams || pastEarlyDays(year, today) ? entry.cLectivo : entry.cLectivo - 1;
}

int actsYear(const SchoolLevel& entry, const QDate& today) {
  // For example, with cLectivo 2024, open exams and a working date on day 60 of 2025, the acts are
  // those of 2023. From day 180 on they are those of 2024.
  const bool before = today.year() != entry.cLectivo && !entry.closedExams && today.dayOfYear() < 180;
  return before ? entry.cLectivo - 1 : entry.cLectivo;
}

int periodHolding(const std::vector<Period>& periods, const QDate& today) {
  int chosen = 0;
  for (int i = 0; i < int(periods.size()); ++i) {
    const Period& p = periods[i];
    // There is no break, so when several periods hold the date the last one wins; periods 1 and 2
    // both holding it give 2.
    if (p.from.isValid() && p.to.isValid() && p.from <= today && today <= p.to) chosen = i + 1;
  }
  return chosen;
}

int periodNamed(const std::vector<Period>& periods, const QString& name) {
  for (int i = 0; i < int(periods.size()); ++i)
    if (periods[i].name == name) return i + 1;
  return 0;
}

QString actCourseLabel(const QString& curso) {
  return chars(curso, 5, 6) + u"º " + chars(curso, 16, 17) + u' ' + chars(curso, 18, 18) + u'-' +
         chars(curso, 7, 10);
}

QString actStatusText(bool printed, bool processed) {
  return (printed ? QStringLiteral("Impresa") : QStringLiteral("No Impresa")) + u'/' +
         (processed ? QStringLiteral("Procesada") : QStringLiteral("No Procesada"));
}

QString groupingText(const QString& curso) {
  if (chars(curso, 16, 18) == u"---") return QStringLiteral("Por Cursos");
  if (chars(curso, 16, 17) == u"--") return QStringLiteral("Por Divisiones y por Turnos");
  return QStringLiteral("Por Cursos y por Divisiones");
}

bool keepsAct(const std::vector<Position>& positions, const QString& school, const QString& curso,
              const QString& materia, int turnoexa, int periodNumber, int periodYear, bool processed,
              ActFilter filter) {
  // The act's period key must equal number * 10000 + year, such as 32024 for period 3 of 2024.
  if (turnoexa != periodNumber * 10000 + periodYear) return false;
  if (filter == ActFilter::Processed && !processed) return false;
  if (filter == ActFilter::Unprocessed && processed) return false;
  // Builds a 10-character prefix: the grade year (5-6), division and shift (16-18), then modality
  // and level (7-11). It is compared with the first 10 characters of each position's course, and
  // characters 2-4 of materia are compared with the subject.
  const QString prefix = chars(curso, 5, 6) + chars(curso, 16, 18) + chars(curso, 7, 11);
  const QString subject = chars(materia, 2, 4);
  for (const Position& p : positions) {
    if (p.school == school && p.course.left(10) == prefix && p.subject == subject) return true;
  }
  return false;
}

QString storedGradeText(grading::Hundredths nota, const QDate& date) {
  // Only a grade above zero is shown as a number; zero falls through to the date test.
  if (nota > grading::Hundredths()) return grading::gradeText5(nota);
  return date.isValid() ? kAbsentText : grading::kNoGrade5.toString();
}

bool acceptsGrade(grading::Hundredths grade) {
  return grade >= grading::Hundredths() && grade <= grading::Hundredths::whole(10);
}

Written writtenFor(const QString& gradeText, const QDate& rowDate, bool set, bool withdrawn,
                   grading::Hundredths loadedNota, const QDate& loadedDate, const QDate& actDate) {
  // A withdrawn student left unset keeps the loaded grade and date. One the teacher set writes the
  // entry and its date as they stand.
  if (withdrawn && !set) return {loadedNota, loadedDate};
  const grading::Hundredths grade = grading::valueOf(gradeText);
  if (withdrawn) return {grade, rowDate};
  // Graded or not (then absent), a student of the act sat it on the row's
  // date or else on the act's.
  return {grade, rowDate.isValid() ? rowDate : actDate};
}

int firstStudentWithoutGradeRow(const QStringList& students, const std::vector<GradeRowKey>& rows,
                                const QString& materia, const QString& condition) {
  const QString m = materia.trimmed();
  const QString c = condition.trimmed();
  for (int i = 0; i < students.size(); ++i) {
    // Both sides are trimmed, so "123 " in the student list matches "123" in a grade row.
    const QString s = students[i].trimmed();
    bool found = false;
    for (const GradeRowKey& r : rows) {
      if (r.student.trimmed() == s && r.materia.trimmed() == m && r.condition.trimmed() == c) {
        found = true;
        break;
      }
    }
    // The returned index is the student's position in the given list, which the save builds in
    // student order.
    if (!found) return i;
  }
  return -1;
}

QString gradeRowMissingText(int nroacta, const QString& studentName) {
  return u"No se pudo grabar correctamente el Acta Nº " + QString::number(nroacta).rightJustified(8, u'0') +
         u".\r\n\r\nExiste un problema con la Asignatura o Condición\r\ndel Alumno " + studentName.trimmed() +
         u"\r\n\r\nTome nota del problema y avise a los responsables del Sistema...";
}

}  // namespace exams
