/*
 * Writes one level M grade row into the test database and opens it the way the grade book does.
 * open sets up, in order, the level, a course, subject L201, student 1 and the medio row, then
 * loads that row's sheet and returns the first row's opening with the given period. stored reads a
 * column back by the row id that open kept, so call it only after open.
 */
#include "medio_fixture.h"

#include "gradeentry/medio_common.h"
#include "kit/db/literal.h"

namespace mediotest {

void MedioTest::SetUp() {
  EntryTest::SetUp();
  gradeentry::medio::registerDialogs();
}

gradeentry::Opening MedioTest::open(const Row& row, int period) {
  level(u'M', row.level);
  course_ = course(u'M', row.form, row.year);
  subject(course_, QStringLiteral("L201"), QStringLiteral("MATEMÁTICA"));
  student(1, course_, row.cursado);
  rowId_ = grade(course_, 1, QStringLiteral("L201"), row.values);
  sheet_ = sheetOf(course_, QStringLiteral("L201"), row.report);
  gradeentry::Opening o = opening(sheet_, 0);
  o.period = period;
  return o;
}

QString MedioTest::stored(const QString& column) {
  return text(QStringLiteral("SELECT ") + column + QStringLiteral(" FROM medio WHERE sql_rowid=") +
              QString::number(rowId_));
}

// Mirrors one user edit in the order the dialog runs it: store the value, run the change rule,
// then run the leave rule.
void edit(gradeentry::DialogModel& m, int id, const QVariant& value) {
  m.store(id, value);
  m.changed(id);
  m.left(id);
}

QVariant g(double v) { return Hundredths::fromDouble(v).toVariant(); }

Hundredths number(const gradeentry::DialogModel& m, int id) { return Hundredths::fromVariant(m.value(id)); }

}  // namespace mediotest
