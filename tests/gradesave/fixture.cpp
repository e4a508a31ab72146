/*
 * Builds the fixture shared by the grade-saving tests. SetUp registers the teacher at the school
 * and creates the generated school on the test server. TearDown releases the school and resets the
 * shell state before the database teardown runs. save runs GRABATOR for one sheet row, with a
 * scripted user primed with the message boxes the test expects. snapshot and value read rows back
 * so tests can compare them. The free helpers supply the scales, 1-based positions and an
 * element-by-element row comparison.
 */
#include "fixture.h"

#include "gradesave/grabator.h"
#include "grading/averages.h"
#include "grading/texts.h"
#include "program_state.h"
#include "shell/state.h"

namespace savetest {

using grading::GradeRow;

void SaveTest::SetUp() {
  DbTest::SetUp();
  testsupport::teacherAtSchool(kTeacher, QDate(2024, 10, 1), kSchool, kYear);
  school_ = std::make_unique<bench::School>(server());
}

void SaveTest::TearDown() {
  // The school is dropped first and the base teardown runs last, the reverse of SetUp's order.
  school_.reset();
  shell::resetState();
  DbTest::TearDown();
}

std::vector<QStringList> SaveTest::snapshot() {
  std::vector<QStringList> all;
  // Rows are read in sql_rowid order, so two snapshots of unchanged tables compare equal.
  for (const char16_t* table : {u"inicial", u"primario", u"medio", u"terciari", u"alumnos", u"anali_no"}) {
    const auto rows = db().rows(u"SELECT * FROM " + QString::fromUtf16(table) + u" ORDER BY sql_rowid");
    all.insert(all.end(), rows.begin(), rows.end());
  }
  return all;
}

QString SaveTest::value(const QString& table, qlonglong id, const QString& column) {
  return db().text(u"SELECT " + column + u" FROM " + table + u" WHERE sql_rowid=" + QString::number(id));
}

gradesave::WorkingLists lists() { return gradesave::WorkingLists{}; }

const QStringList& primaryScale() {
  static const QStringList scale{QStringLiteral("--"), QStringLiteral("E "), QStringLiteral("MB"),
                                 QStringLiteral("B "), QStringLiteral("S "), QStringLiteral("NS"),
                                 QStringLiteral("AC"), QStringLiteral("A "), QStringLiteral("ML"),
                                 QStringLiteral("L "), QStringLiteral("EL")};
  return scale;
}

const QStringList& conductScale() {
  static const QStringList scale{QStringLiteral("--"), QStringLiteral("E "), QStringLiteral("MB"),
                                 QStringLiteral("B "), QStringLiteral("R "), QStringLiteral("M "),
                                 QStringLiteral("AP"), QStringLiteral("SB"), QStringLiteral("IN")};
  return scale;
}

// indexOf gives -1 for a missing text, so a missing text yields 0; "MB" is at index 2 of
// primaryScale and yields 3.
int position(const QStringList& list, const QString& text) { return int(list.indexOf(text)) + 1; }

bool sameRows(const grading::GradeRows& a, const grading::GradeRows& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].size() != b[i].size()) return false;
    // Columns are 1-based, and both the text and the value's type must match, so the same text
    // held as another type counts as a difference.
    for (int n = 1; n <= a[i].size(); ++n)
      if (a[i].text(n) != b[i].text(n) || a[i].at(n).metaType() != b[i].at(n).metaType()) return false;
  }
  return true;
}

bool SaveTest::save(gradebook::Sheet& sheet, int row, gradesave::WorkingLists& lists, int studentNo,
                    std::vector<testsupport::ExpectedBox> boxes) {
  // The scripted user is created before GRABATOR is called and holds the expected boxes while it
  // runs.
  testsupport::ScriptedUser user;
  for (auto& b : boxes) user.expectBox(std::move(b));
  return gradesave::GRABATOR(server(), school_->studentRecord(studentNo), sheet, row, lists);
}

}  // namespace savetest
