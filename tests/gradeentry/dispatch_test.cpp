// MODICALI against the test server: which dialog each row opens, and the
// refusals that open none.
#include <gtest/gtest.h>

#include "fixture.h"
#include "gradeentry/modicali.h"
#include "scripted_user.h"
#include "shell/state.h"

using namespace gradeentry;
using namespace entrytest;
using testsupport::Box;
using testsupport::DialogDriver;
using testsupport::ScriptedUser;

namespace {

// Shares the EntryTest fixture and adds a way to close dialogs without driving them.
class DispatchTest : public EntryTest {
 protected:
  // Every grade-entry dialog that opens is closed at once and noted.
  void closeEveryDialog(ScriptedUser& user) {
    // Registers an escape handler for each kind whose integer value lies from Inicial to Terciario
    // inclusive, so no opened dialog blocks the loop.
    for (int k = int(DialogKind::Inicial); k <= int(DialogKind::Terciario); ++k)
      user.wheneverDialog(resourceName(DialogKind(k)), [](DialogDriver& d) { d.escape(); });
  }
};

// One dispatch case: the column values that steer MODICALI, and the dialog it must pick for them.
struct Row {
  QChar level;
  QString form;        // the course's grading form
  QString kind;        // numolet at level M
  QString areaomodu;   // the module mark
  QString reportKind;  // "O" when the selector hands the valuation over
  DialogKind dialog;
};

TEST_F(DispatchTest, EveryLevelFormKindAndModuleOpensItsDialog) {
  const Row rows[] = {
      {u'I', {}, {}, {}, {}, DialogKind::Inicial},
      {u'P', QStringLiteral("T"), {}, {}, {}, DialogKind::Primario},
      {u'P', QStringLiteral("T"), {}, {}, QStringLiteral("O"), DialogKind::ValoracionP},
      {u'T', QStringLiteral("C"), {}, {}, {}, DialogKind::Terciario},
      {u'M', QStringLiteral("T"), QStringLiteral("N"), {}, QStringLiteral("O"), DialogKind::ValoracionM},
      {u'M', QStringLiteral("E"), QStringLiteral("N"), {}, {}, DialogKind::Etapas},
      {u'M', QStringLiteral("B"), QStringLiteral("N"), {}, {}, DialogKind::MedioNumeros3},
      {u'M', QStringLiteral("T"), QStringLiteral("N"), {}, {}, DialogKind::MedioNumeros},
      {u'M', QStringLiteral("R"), QStringLiteral("N"), {}, {}, DialogKind::R188},
      {u'M', QStringLiteral("D"), QStringLiteral("N"), {}, {}, DialogKind::R188Adultos},
      {u'M', QStringLiteral("C"), QStringLiteral("N"), {}, {}, DialogKind::MedioNumeros2},
      {u'M', QStringLiteral("T"), QStringLiteral("N"), QStringLiteral("M201"), {}, DialogKind::MedioModulos},
      {u'M', QStringLiteral("R"), QStringLiteral("L"), {}, {}, DialogKind::Cicladas},
      {u'M', QStringLiteral("T"), QStringLiteral("L"), {}, {}, DialogKind::MedioLetras},
      {u'M', QStringLiteral("T"), QStringLiteral("A"), {}, {}, DialogKind::MedioAdultos},
      {u'M', QStringLiteral("T"), QStringLiteral("U"), {}, {}, DialogKind::MedioAdultos1},
  };
  // Every course level used below needs its level row first, with the fixture calendar.
  for (QChar l : {u'I', u'P', u'M', u'T'}) level(l);
  ScriptedUser user;
  closeEveryDialog(user);
  // Both counters rise per row, so each case gets its own course key (division "01" to "16") and
  // its own student.
  int division = 1, n = 1;
  for (const Row& r : rows) {
    // Year 1, division "01", level 'I' gives the key "0101M0003I00".
    const Course c = course(r.level, r.form, 1, QStringLiteral("%1").arg(division++, 2, 10, QChar(u'0')));
    const QString materia = r.level == u'I' ? QStringLiteral("I001") : QStringLiteral("L201");
    subject(c, materia, QStringLiteral("MATERIA"));
    student(n, c);
    QVariantMap values;
    // numolet and areaomodu are written only at level M; for form "T" with "N", a module mark of
    // M201 switches MedioNumeros to MedioModulos.
    if (r.level == u'M') {
      values[QStringLiteral("numolet")] = r.kind;
      if (!r.areaomodu.isEmpty()) values[QStringLiteral("areaomodu")] = r.areaomodu;
    }
    grade(c, n++, materia, values);
    // The report kind "O" is what separates ValoracionP and ValoracionM from Primario and
    // MedioNumeros on otherwise equal rows.
    gradebook::Sheet sheet = sheetOf(c, materia, r.reportKind);
    ASSERT_EQ(sheet.rows.size(), 1u);
    // decide is checked before MODICALI, so a wrong choice and a dialog that fails to open show up
    // as separate failures.
    const Decision d = decide(sheet, 0);
    EXPECT_EQ(d.outcome, Decision::Open) << d.text;
    EXPECT_EQ(resourceName(d.kind), resourceName(r.dialog));
    const qsizetype before = user.dialogs().size();
    MODICALI(sheet, 0);
    EXPECT_EQ(user.dialogs().size(), before + 1) << resourceName(r.dialog) << " did not open";
    // Without a new dialog, back() would name the previous row's dialog and add a second,
    // misleading failure.
    if (user.dialogs().size() > before) {
      EXPECT_EQ(user.dialogs().back(), resourceName(r.dialog));
    }
  }
  // Every dispatch above must open its dialog without showing any message box.
  EXPECT_TRUE(user.boxes().empty());
}

TEST_F(DispatchTest, RefusalsOpenNoDialog) {
  level(u'I');
  level(u'M');
  const Course k = course(u'I', {});
  subject(k, QStringLiteral("I001"), QStringLiteral("IDENTIDAD"));
  student(1, k);
  // Two graded students give a row 1 that the deleted-student case can target.
  grade(k, 1, QStringLiteral("I001"));
  student(2, k);
  grade(k, 2, QStringLiteral("I001"));
  gradebook::Sheet sheet = sheetOf(k, QStringLiteral("I001"));
  ASSERT_EQ(sheet.rows.size(), 2u);

  ScriptedUser user;
  int repaints = 0;
  // No move callback is passed, and repaints are counted to show that stop boxes never repaint.
  const auto run = [&](int row) { return MODICALI(sheet, row, {}, [&] { ++repaints; }); };

  // The window has closed: the stop box, nothing repainted.
  today(kCierre2.addDays(1));
  // The day after kCierre2 is past the last window, so the stop box is expected before the call.
  user.expectBox({.kind = Box::Stop, .text = expiredText(), .caption = QStringLiteral("Atención")});
  EXPECT_FALSE(run(0));
  // The closing day itself still counts as open, because the later cases get past this check to
  // the student checks.
  today(kCierre2);

  // A student who left after the sheet was opened (transfer "0" in the third character).
  exec(QStringLiteral("UPDATE alumnos SET cursado='0 0' WHERE codigo='00000001'"));
  // The default status is "0  "; a '0' in the third character marks the student as gone.
  user.expectBox({.kind = Box::Stop, .text = leftSchoolText(), .caption = QStringLiteral("Atención")});
  EXPECT_FALSE(run(0));

  // A student row that is gone, and a sheet without its course row.
  exec(QStringLiteral("DELETE FROM alumnos WHERE codigo='00000002'"));
  user.expectBox({.kind = Box::Stop, .text = missingStudentText(), .caption = QStringLiteral("Atención")});
  EXPECT_FALSE(run(1));
  // Student 2 is still deleted, yet the course box is expected, so the course check runs before
  // the student check.
  sheet.course = kit::db::Record();
  user.expectBox({.kind = Box::Stop, .text = missingCourseText(), .caption = QStringLiteral("Atención")});
  EXPECT_FALSE(run(1));
  EXPECT_EQ(repaints, 0);
  user.verifyDone();
  EXPECT_TRUE(user.dialogs().isEmpty());

  // Level M: the area of modules is refused with an information box and the grid repainted.
  const Course m = course(u'M', QStringLiteral("T"));
  subject(m, QStringLiteral("L123"), QStringLiteral("TALLERES"));
  subject(m, QStringLiteral("L124"), QStringLiteral("CARPINTERÍA"));
  student(3, m);
  grade(m, 3, QStringLiteral("L123"), {{QStringLiteral("numolet"), QStringLiteral("N")}});
  grade(m, 3, QStringLiteral("L124"),
        {{QStringLiteral("numolet"), QStringLiteral("N")}, {QStringLiteral("areaomodu"), QStringLiteral("M123")}});
  gradebook::Sheet byStudent = sheetOfStudent(m, 3);
  ASSERT_EQ(byStudent.rows.size(), 2u);
  // The by-student sheet's row order is not fixed, so the row of L123 is looked up.
  const int area = byStudent.rows[0].subject() == u"L123" ? 0 : 1;
  user.expectBox({.kind = Box::Info,
                  .text = QStringLiteral("La Materia seleccionada corresponde a TALLERES\r\nDebe calificar los Módulos "
                                         "Pre-Profesionales/Talleres en forma individual..."),
                  .caption = QStringLiteral("Información")});
  EXPECT_FALSE(MODICALI(byStudent, area, {}, [&] { ++repaints; }));
  // Unlike the stop boxes, this refusal repaints the grid once.
  EXPECT_EQ(repaints, 1);
  user.verifyDone();
  EXPECT_TRUE(user.dialogs().isEmpty());
}

TEST_F(DispatchTest, CurrentPeriodComesFromTheServersDate) {
  level(u'I');
  const Course k = course(u'I', {});
  subject(k, QStringLiteral("I001"), QStringLiteral("IDENTIDAD"));
  student(1, k);
  grade(k, 1, QStringLiteral("I001"));
  gradebook::Sheet sheet = sheetOf(k, QStringLiteral("I001"));
  // FECHASIS is made stale both before and after today() writes it, so only a refresh inside
  // decide can bring back the server's day.
  shell::state().FECHASIS = QDate(2020, 1, 1);  // refreshed from the server on opening
  today(kCierre1.addDays(1));
  shell::state().FECHASIS = QDate(2020, 1, 1);
  const Decision d = decide(sheet, 0);
  // kCierre1 + 1 (2026-06-06) lies after the first closing, which puts it in period 2.
  EXPECT_EQ(d.opening.period, 2);
  EXPECT_EQ(shell::state().FECHASIS, kCierre1.addDays(1));
  EXPECT_EQ(d.opening.student.value(QStringLiteral("codigo")).toString(), doc(1));
}

}  // namespace

namespace {

// Two students on one sheet, so row 1 is the last row.
TEST_F(DispatchTest, ASaveMovesTheCursorToTheNextRowButNotPastTheLast) {
  level(u'P');
  const Course c = course(u'P', QStringLiteral("T"));
  subject(c, QStringLiteral("L101"), QStringLiteral("LENGUA"));
  for (int n : {1, 2}) {
    student(n, c);
    grade(c, n, QStringLiteral("L101"));
  }
  gradebook::Sheet sheet = sheetOf(c, QStringLiteral("L101"));
  ScriptedUser user;
  // Picks an item in control 101 and presses 108, the save path; 109 below closes without saving.
  const auto saveFirstTerm = [](DialogDriver& d) {
    d.choose(101, 2);
    d.press(108);
  };
  std::vector<int> moves;
  int repaints = 0;
  const auto run = [&](int row) {
    return MODICALI(sheet, row, [&](int next) { moves.push_back(next); }, [&] { ++repaints; });
  };
  user.onDialog(QStringLiteral("REG_CAL_PRIMARIO"), saveFirstTerm);
  // Saving row 0 moves the cursor to 1; saving row 1, the last row, moves nowhere.
  EXPECT_TRUE(run(0));
  user.onDialog(QStringLiteral("REG_CAL_PRIMARIO"), saveFirstTerm);
  EXPECT_TRUE(run(1));
  // Closed without saving: no move either.
  user.onDialog(QStringLiteral("REG_CAL_PRIMARIO"), [](DialogDriver& d) { d.press(109); });
  EXPECT_FALSE(run(0));
  user.verifyDone();
  // Only the first run reports a move, yet all three runs repaint (3), the unsaved close included.
  EXPECT_EQ(moves, std::vector<int>{1});
  EXPECT_EQ(repaints, 3);
}

}  // namespace
