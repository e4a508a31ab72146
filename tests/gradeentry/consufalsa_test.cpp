// The whole-record viewer: which of the student's rows it reads, the
// columns per level and form, and the dialog itself.
#include <QTableView>

#include <gtest/gtest.h>

#include "fixture.h"
#include "gradebook/opening.h"
#include "gradeentry/consufalsa.h"
#include "kit/gui/grid.h"
#include "scripted_user.h"
#include "shell/state.h"

using namespace gradeentry;
using namespace entrytest;
using testsupport::Box;
using testsupport::DialogDriver;
using testsupport::ScriptedUser;

namespace {

class RecordTest : public EntryTest {
 protected:
  kit::db::Record levelRow(QChar letter) {
    return server().query(QStringLiteral("SELECT * FROM niveles WHERE codigo='") + letter + QStringLiteral("'"))->record();
  }
  // Loads student n's whole record as it would be seen on `day`, by overriding FECHASIS in a
  // context taken from the shell state, so a test can place the load before or after kFinal. A
  // failed load records a test failure but still returns the sheet, which may then be empty.
  gradebook::Sheet load(int n, QChar letter, const QDate& day = QDate(2026, 5, 11)) {
    grading::Context ctx = gradebook::contextFromState();
    ctx.FECHASIS = day;
    gradebook::Sheet sheet;
    EXPECT_TRUE(loadWholeRecord(shell::OSERVER(), ctx, kYear, studentRow(n), levelRow(letter), sheet));
    return sheet;
  }
  // Flattens the layout into its header texts, in column order, so a whole header row can be
  // compared as one list.
  static QStringList headers(const RecordLayout& layout) {
    QStringList h;
    for (const kit::gui::Column& c : layout.columns) h << c.header;
    return h;
  }
  // Reduces the sheet to its subject codes in row order, so a test checks both which rows were
  // read and their order.
  static QStringList subjects(const gradebook::Sheet& sheet) {
    QStringList s;
    for (const grading::GradeRow& r : sheet.rows) s << r.subject();
    return s;
  }
};

// One second-year student of a form T course with four graded subjects, each row differing only in
// condicion or c_lectivo, plus a first-year row for one of the same subjects.
TEST_F(RecordTest, SecondaryRowsOfTheYearAndCourseYearByCondition) {
  level(u'M');
  const Course c = course(u'M', QStringLiteral("T"), 2);
  for (const QString& m : {QStringLiteral("L201"), QStringLiteral("L202"), QStringLiteral("L203"), QStringLiteral("L204")})
    subject(c, m, QStringLiteral("MATERIA ") + m);
  student(1, c);
  const QVariantMap numeric{{QStringLiteral("numolet"), QStringLiteral("N")}};
  grade(c, 1, QStringLiteral("L201"), numeric);
  grade(c, 1, QStringLiteral("L202"), {{QStringLiteral("numolet"), QStringLiteral("N")}, {QStringLiteral("condicion"), QStringLiteral("REG.")}});
  grade(c, 1, QStringLiteral("L203"), {{QStringLiteral("numolet"), QStringLiteral("N")}, {QStringLiteral("condicion"), QStringLiteral("LIB.")}});
  // L204 is dated to the previous school year, so neither load below returns it.
  grade(c, 1, QStringLiteral("L204"), {{QStringLiteral("numolet"), QStringLiteral("N")}, {QStringLiteral("c_lectivo"), kYear - 1}});
  // A row of another course year (a subject owed from the first year) is not this record.
  const Course first = course(u'M', QStringLiteral("T"), 1);
  subject(first, QStringLiteral("L201"), QStringLiteral("MATERIA L201"));
  grade(first, 1, QStringLiteral("L201"), numeric);

  // On kFinal only L201 (no condition) and L203 (LIB.) come back; L202 (REG.) is read only from
  // the day after kFinal. The first-year L201 never appears, so each list holds L201 once.
  EXPECT_EQ(subjects(load(1, u'M', kFinal)), (QStringList{QStringLiteral("L201"), QStringLiteral("L203")}));
  gradebook::Sheet after = load(1, u'M', kFinal.addDays(1));
  EXPECT_EQ(subjects(after), (QStringList{QStringLiteral("L201"), QStringLiteral("L202"), QStringLiteral("L203")}));
  // The row's name element carries the subject's name, not its code.
  EXPECT_EQ(after.rows[0].text(grading::element::name), QStringLiteral("MATERIA L201"));
  // The layout is built from the shell state's context, not from the one whose date load()
  // overrode.
  const QStringList h = headers(wholeRecordLayout(after, gradebook::contextFromState(), kYear));
  EXPECT_EQ(h.mid(0, 9), (QStringList{QStringLiteral("Asignatura"), QStringLiteral("C1"), QStringLiteral("C2"),
                                      QStringLiteral("C3"), QStringLiteral("C4"), QStringLiteral("C5"),
                                      QStringLiteral("C6"), QStringLiteral("OT.COL1"), QStringLiteral("Cd.1")}));
  EXPECT_TRUE(h.contains(QStringLiteral("Pr(3)"))) << "form T shows the third trimester";
  EXPECT_EQ(h.back(), QStringLiteral("Rasgos/Conductas Valorativas 3ºTrimestre"));
}

// Three records: a primary form O course, a primary form T course and a tertiary form C course,
// each with one graded row, to compare the columns each produces.
TEST_F(RecordTest, ColumnsByLevelAndForm) {
  level(u'P');
  level(u'T');
  const Course o = course(u'P', QStringLiteral("O"));
  subject(o, QStringLiteral("L101"), QStringLiteral("LENGUA"));
  student(1, o);
  grade(o, 1, QStringLiteral("L101"), {{QStringLiteral("rasgos_1"), QStringLiteral("Lectura")}});
  const Course t = course(u'P', QStringLiteral("T"), 1, QStringLiteral("02"));
  student(2, t);
  grade(t, 2, QStringLiteral("L101"), {{QStringLiteral("e_1"), QStringLiteral("MB")}});
  const Course ter = course(u'T', QStringLiteral("C"));
  subject(ter, QStringLiteral("L301"), QStringLiteral("PEDAGOGÍA"));
  student(3, ter);
  grade(ter, 3, QStringLiteral("L301"), {{QStringLiteral("p1"), 98.0}, {QStringLiteral("condicion"), QStringLiteral("REG.")}});

  const gradebook::Sheet valuation = load(1, u'P');
  const RecordLayout v = wholeRecordLayout(valuation, gradebook::contextFromState(), kYear);
  // The valuation layout uses taller rows than the others, 53 here.
  EXPECT_EQ(v.rowHeight, 53);
  EXPECT_EQ(headers(v).mid(0, 3), (QStringList{QStringLiteral("Asignatura"), QStringLiteral("Contenidos priorizados (1E)"),
                                               QStringLiteral("Aprendizajes trabajados (1E)")}));
  // The rasgos_1 text typed for the row is what the first valuation column shows for row 0.
  EXPECT_EQ(v.columns[1].text(0), QStringLiteral("Lectura"));
  EXPECT_EQ(headers(v).back(), QStringLiteral("Valoración Final"));

  const gradebook::Sheet terms = load(2, u'P');
  const RecordLayout p = wholeRecordLayout(terms, gradebook::contextFromState(), kYear);
  EXPECT_EQ(headers(p), (QStringList{QStringLiteral("Asignatura"), QStringLiteral("1T"), QStringLiteral("2T"),
                                     QStringLiteral("3T"), QStringLiteral("AF"), QStringLiteral("RC")}));
  EXPECT_EQ(p.columns[0].text(0), QStringLiteral("LENGUA"));
  EXPECT_EQ(p.columns[1].text(0), QStringLiteral("MB"));
  // Colours are set per column: the subject column red and the first-term mark column navy,
  // compared as exact QColor values.
  EXPECT_EQ(p.columns[0].color(0), QColor(255, 0, 0));
  EXPECT_EQ(p.columns[1].color(0), QColor(0, 0, 128));

  const gradebook::Sheet tertiary = load(3, u'T');
  const RecordLayout r = wholeRecordLayout(tertiary, gradebook::contextFromState(), kYear);
  EXPECT_EQ(headers(r).mid(0, 3), (QStringList{QStringLiteral("Asignatura"), QStringLiteral("I1"), QStringLiteral("I2")}));
  // The cell text, trailing space included, is compared exactly.
  EXPECT_EQ(r.columns[1].text(0), QStringLiteral("P "));
  EXPECT_EQ(headers(r).back(), QStringLiteral("Ausentismo del Alumno"));
  // Only the horizontal bits of the alignment are compared, so any vertical flag set alongside
  // AlignHCenter does not matter.
  EXPECT_EQ(r.columns.back().align & Qt::AlignHorizontal_Mask, Qt::AlignHCenter) << "centred, as in the grade book";
}

// The record load must issue a fixed number of SQL statements: a student with six rows costs
// exactly as many as one with a single row.
TEST_F(RecordTest, StatementsDoNotGrowWithTheNumberOfSubjects) {
  level(u'M');
  const Course c = course(u'M', QStringLiteral("T"));
  student(1, c);
  student(2, c);
  for (int k = 0; k < 6; ++k) {
    // Pads k to two digits, giving codes L200 to L205; for k=3 this yields "L203".
    const QString m = QStringLiteral("L2%1").arg(k, 2, 10, QChar(u'0'));
    subject(c, m, QStringLiteral("MATERIA"));
    // Student 1 is graded only in the first subject, student 2 in all six, so the two loads return
    // 1 and 6 rows.
    if (k == 0) grade(c, 1, m, {{QStringLiteral("numolet"), QStringLiteral("N")}});
    grade(c, 2, m, {{QStringLiteral("numolet"), QStringLiteral("N")}});
  }
  kit::db::Server& s = shell::OSERVER();
  quint64 start = s.statementCount();
  EXPECT_EQ(load(1, u'M').rows.size(), 1u);
  // `one` is the statement cost of the one-row load; the six-row load below must match it exactly.
  const quint64 one = s.statementCount() - start;
  start = s.statementCount();
  EXPECT_EQ(load(2, u'M').rows.size(), 6u);
  EXPECT_EQ(s.statementCount() - start, one);
}

TEST_F(RecordTest, TheViewerShowsTheRowsOrTellsThereAreNone) {
  level(u'P');
  const Course c = course(u'P', QStringLiteral("T"));
  subject(c, QStringLiteral("L101"), QStringLiteral("LENGUA"));
  student(1, c);
  student(2, c);
  // Only student 1 gets a grade row, so the second call below has nothing to show.
  grade(c, 1, QStringLiteral("L101"));
  ScriptedUser user;
  user.onDialog(QStringLiteral("BROW_GENERICO"), [](DialogDriver& d) {
    EXPECT_EQ(d.dialog().windowTitle(), QStringLiteral("Calificaciones"));
    // The viewer shows the student's name in control 100, keeps 103 disabled and 99 hidden, and
    // lists the single row in grid 102 with the subject's name in column 1.
    EXPECT_EQ(d.control<QLabel>(100)->text(), QStringLiteral("ALUMNA 1"));
    EXPECT_FALSE(d.control(103)->isEnabled());
    EXPECT_FALSE(d.control(99)->isVisible());
    EXPECT_EQ(d.dialog().grid(102)->rowCount(), 1);
    EXPECT_EQ(d.dialog().grid(102)->cellText(0, 1), QStringLiteral("LENGUA"));
    // Pressing 104 closes the dialog, letting CONSUFALSA return so verifyDone can check the script
    // was used.
    d.press(104);
  });
  CONSUFALSA(3, studentRow(1), levelRow(u'P'));
  user.verifyDone();

  // With no rows for student 2 an information box is shown instead of the viewer, so the dialogs
  // seen over both calls are just the one opened for student 1.
  user.expectBox({.kind = Box::Info,
                  .text = QStringLiteral("No existen calificaciones registradas del alumno seleccionado..."),
                  .caption = QStringLiteral("Información")});
  CONSUFALSA(3, studentRow(2), levelRow(u'P'));
  user.verifyDone();
  EXPECT_EQ(user.dialogs(), QStringList{QStringLiteral("BROW_GENERICO")});
}

}  // namespace
