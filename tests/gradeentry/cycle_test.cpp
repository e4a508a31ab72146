// The whole cycle on the offscreen platform against the test server, one
// row of each level: the grade book open over a sheet, Enter on the first
// row, grades typed into the dialog that opens, saved, the grid showing
// the saved values with the cursor on the next row, the database holding them.
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTableView>

#include <gtest/gtest.h>

#include "fixture.h"
#include "gradebook/gradebook.h"
#include "gradebook/hooks.h"
#include "gradeentry/modicali.h"
#include "kit/gui/grid.h"
#include "scripted_user.h"

using namespace entrytest;
using testsupport::Box;
using testsupport::DialogDriver;
using testsupport::ScriptedUser;

namespace {

class CycleTest : public EntryTest {
 protected:
  void SetUp() override {
    EntryTest::SetUp();
    gradeentry::install();
  }
  void TearDown() override {
    gradebook::resetHooks();
    EntryTest::TearDown();
  }

  // Two students of a course with one subject; returns the grade row ids.
  std::pair<qlonglong, qlonglong> pair(const Course& c, const QString& materia, const QVariantMap& values = {}) {
    subject(c, materia, QStringLiteral("MATERIA DE PRUEBA"));
    student(1, c);
    student(2, c);
    return {grade(c, 1, materia, values), grade(c, 2, materia, values)};
  }

  // Opens the grade book over the sheet, presses Enter on its first row and
  // lets `entry` fill the dialog that opens; then checks the cursor and that
  // some cell of the first row shows `shown`.
  void cycle(gradebook::Sheet& sheet, const QString& book, const QString& dialog,
             std::function<void(DialogDriver&)> entry, const QString& shown) {
    ScriptedUser user;
    user.onDialog(dialog, std::move(entry));
    user.onDialog(book, [&](DialogDriver& d) {
      kit::gui::Grid* grid = d.dialog().grid(999);
      ASSERT_EQ(grid->current(), 0);
      grid->view()->setFocus();
      d.key(Qt::Key_Return);
      EXPECT_EQ(grid->current(), 1) << "the cursor moves to the next row after a save";
      QStringList cells;
      for (int col = 1; col <= grid->columnCount(); ++col) cells << grid->cellText(0, col).trimmed();
      EXPECT_TRUE(cells.contains(shown)) << cells.join(u'|');
      d.escape();
    });
    gradebook::showSheet(sheet);
    user.verifyDone();
    EXPECT_EQ(user.dialogs(), (QStringList{book, dialog}));
  }

  QString column(const QString& table, qlonglong id, const QString& col) {
    return text(QStringLiteral("SELECT ") + col + QStringLiteral(" FROM ") + table + QStringLiteral(" WHERE sql_rowid=") +
                QString::number(id));
  }
};

TEST_F(CycleTest, Kindergarten) {
  level(u'I');
  const Course c = course(u'I', {});
  const auto [first, second] = pair(c, QStringLiteral("I001"));
  gradebook::Sheet sheet = sheetOf(c, QStringLiteral("I001"));
  cycle(sheet, QStringLiteral("BROWMATEI"), QStringLiteral("REG_CAL_INICIAL"), [](DialogDriver& d) {
    EXPECT_FALSE(d.control(104)->isEnabled());
    d.retype(103, QStringLiteral("Reconoce su nombre escrito."));
    d.press(106);
  }, QStringLiteral("Reconoce su nombre escrito."));
  EXPECT_EQ(column(QStringLiteral("inicial"), first, QStringLiteral("a_1")), QStringLiteral("Reconoce su nombre escrito."));
  EXPECT_EQ(column(QStringLiteral("inicial"), second, QStringLiteral("coalesce(a_1,'')")), QString());
}

TEST_F(CycleTest, Primary) {
  level(u'P');
  const Course c = course(u'P', QStringLiteral("T"));
  const auto [first, second] = pair(c, QStringLiteral("L101"), {{QStringLiteral("e_1"), QStringLiteral("--")}});
  gradebook::Sheet sheet = sheetOf(c, QStringLiteral("L101"));
  cycle(sheet, QStringLiteral("BROWMATE"), QStringLiteral("REG_CAL_PRIMARIO"), [](DialogDriver& d) {
    EXPECT_FALSE(d.control(102)->isEnabled());
    d.choose(101, 3);  // "MB"
    d.press(108);
  }, QStringLiteral("MB"));
  EXPECT_EQ(column(QStringLiteral("primario"), first, QStringLiteral("e_1")), QStringLiteral("MB"));
  EXPECT_EQ(column(QStringLiteral("primario"), second, QStringLiteral("e_1")), QStringLiteral("--"));
}

TEST_F(CycleTest, Secondary) {
  level(u'M');
  const Course c = course(u'M', QStringLiteral("T"));
  const auto [first, second] = pair(c, QStringLiteral("L201"), {{QStringLiteral("numolet"), QStringLiteral("N")}});
  gradebook::Sheet sheet = sheetOf(c, QStringLiteral("L201"));
  cycle(sheet, QStringLiteral("BROWMATE"), QStringLiteral("REG_CAL_MEDIO_NUMEROS"), [](DialogDriver& d) {
    d.retype(101, QStringLiteral("8"));
    d.retype(102, QStringLiteral("9"));
    d.press(4001);
  }, QStringLiteral("9"));
  EXPECT_EQ(column(QStringLiteral("medio"), first, QStringLiteral("concat(e1_1,'|',e1_2)")), QStringLiteral("8.00|9.00"));
  EXPECT_EQ(column(QStringLiteral("medio"), second, QStringLiteral("e1_1")), QStringLiteral("0.00"));
}

TEST_F(CycleTest, Tertiary) {
  level(u'T');
  const Course c = course(u'T', QStringLiteral("C"));
  const auto [first, second] = pair(c, QStringLiteral("L301"), {{QStringLiteral("condicion"), QStringLiteral("CURSA")}});
  gradebook::Sheet sheet = sheetOf(c, QStringLiteral("L301"));
  cycle(sheet, QStringLiteral("BROWMATE"), QStringLiteral("REG_CAL_TERCIARIO"), [](DialogDriver& d) {
    d.retype(101, QStringLiteral("a"));
    EXPECT_EQ(d.control<QLineEdit>(101)->text(), QStringLiteral("A"));
    d.retype(102, QStringLiteral("7"));
    d.press(116);
  }, QStringLiteral("7"));
  EXPECT_EQ(column(QStringLiteral("terciari"), first, QStringLiteral("concat(p1,'|',p2,'|',condicion)")),
            QStringLiteral("99.00|7.00|CURSA"));
  EXPECT_EQ(column(QStringLiteral("terciari"), second, QStringLiteral("p1")), QStringLiteral("0.00"));
}

// The primary valuation through its widgets: the stage radio switches the
// texts shown, the PPI box shows its text, and what was typed is saved.
TEST_F(CycleTest, PrimaryValuationStagesAndPpi) {
  level(u'P');
  const Course c = course(u'P', QStringLiteral("O"));
  const auto [first, second] = pair(c, QStringLiteral("L101"));
  (void)second;
  gradebook::Sheet sheet = sheetOf(c, QStringLiteral("L101"));
  ScriptedUser user;
  user.onDialog(QStringLiteral("VALORACION_P"), [](DialogDriver& d) {
    EXPECT_TRUE(d.control<QRadioButton>(101)->isChecked());
    EXPECT_TRUE(d.control(103)->isVisible());
    EXPECT_FALSE(d.control(203)->isVisible());
    EXPECT_FALSE(d.control(213)->isVisible());
    EXPECT_FALSE(d.control(501)->isEnabled());
    d.click(102);
    EXPECT_FALSE(d.control(103)->isVisible());
    EXPECT_TRUE(d.control(203)->isVisible());
    EXPECT_TRUE(d.control(213)->isVisible());
    EXPECT_TRUE(d.control(501)->isEnabled());
    d.click(101);
    EXPECT_FALSE(d.control(302)->isVisible());
    d.check(301, true);
    EXPECT_TRUE(d.control(302)->isVisible());
    d.retype(302, QStringLiteral("Adecuación de tiempos."));
    d.retype(103, QStringLiteral("Textos narrativos."));
    d.choose(109, 3);  // "MB"
    d.press(4001);
    EXPECT_FALSE(d.isOpen());
  });
  EXPECT_TRUE(gradeentry::MODICALI(sheet, 0));
  user.verifyDone();
  EXPECT_EQ(column(QStringLiteral("primario"), first, QStringLiteral("concat(e_1,'|',rasgos_1,'|',ppi_1,'|',ppi_texto_1)")),
            QStringLiteral("MB|Textos narrativos.|1|Adecuación de tiempos."));
}

// A refused value says why and keeps the dialog open with what was typed:
// a mark as it is typed, a date as it is left; leaving without saving keeps
// the cursor where it was.
TEST_F(CycleTest, ARefusedValueKeepsTheDialogOpen) {
  level(u'T');
  const Course c = course(u'T', QStringLiteral("C"));
  const auto [first, second] = pair(c, QStringLiteral("L301"));
  (void)second;
  gradebook::Sheet sheet = sheetOf(c, QStringLiteral("L301"));
  ScriptedUser user;
  user.onDialog(QStringLiteral("REG_CAL_TERCIARIO"), [&](DialogDriver& d) {
    const QString mark = QStringLiteral("La calificación debe ser A, P, N o un número de 0 a 10 - Verifique...");
    for (const QString& typed : {QStringLiteral("11"), QStringLiteral("07"), QStringLiteral("1x")}) {
      user.expectBox({.kind = Box::Stop, .text = mark});
      d.retype(101, typed);
      EXPECT_EQ(d.control<QLineEdit>(101)->text(), typed.left(1)) << "the refused key leaves the mark as it was";
    }
    user.expectBox({.kind = Box::Stop, .text = mark});
    d.retype(102, QStringLiteral("x"));
    EXPECT_EQ(d.control<QLineEdit>(102)->text().trimmed(), QString());
    // The full date moves on by itself, and is refused as it goes.
    user.expectBox({.kind = Box::Stop, .text = QStringLiteral("La fecha de aprobación debe ser del año 2026 - Verifique...")});
    d.retype(113, QStringLiteral("10-08-2025"));
    EXPECT_EQ(d.focused(), d.control(113)) << "a date of another year is refused: the focus stays";
    d.press(117);
    EXPECT_FALSE(d.isOpen());
  });
  user.onDialog(QStringLiteral("BROWMATE"), [&](DialogDriver& d) {
    kit::gui::Grid* grid = d.dialog().grid(999);
    grid->view()->setFocus();
    d.key(Qt::Key_Return);
    EXPECT_EQ(grid->current(), 0);
    d.escape();
  });
  gradebook::showSheet(sheet);
  user.verifyDone();
  EXPECT_EQ(column(QStringLiteral("terciari"), first, QStringLiteral("p1")), QStringLiteral("0.00"));
}

// Every grade-entry dialog opens on the first field the period lets the
// teacher type into: the kindergarten's read-only description comes first
// in its tab order, and a closed term's text or trimester is disabled.
struct FocusCase {
  const char* name;
  QChar level;
  QString form;
  QString materia;
  QDate today;
  QString dialog;
  int focus;
};

const FocusCase kFocusCases[] = {
    {"inicial_period_1", u'I', QStringLiteral("C"), QStringLiteral("I001"), QDate(2026, 5, 11),
     QStringLiteral("REG_CAL_INICIAL"), 103},
    {"inicial_period_2", u'I', QStringLiteral("C"), QStringLiteral("I001"), QDate(2026, 7, 1),
     QStringLiteral("REG_CAL_INICIAL"), 104},
    {"primario_period_2", u'P', QStringLiteral("T"), QStringLiteral("L101"), QDate(2026, 7, 1),
     QStringLiteral("REG_CAL_PRIMARIO"), 102},
    {"terciario", u'T', QStringLiteral("C"), QStringLiteral("L301"), QDate(2026, 7, 1),
     QStringLiteral("REG_CAL_TERCIARIO"), 101},
};

class FirstFocus : public CycleTest, public testing::WithParamInterface<FocusCase> {};

TEST_P(FirstFocus, IsTheFirstFieldThePeriodOpens) {
  const FocusCase& c = GetParam();
  level(c.level);
  const Course course = this->course(c.level, c.form);
  subject(course, c.materia, QStringLiteral("MATERIA DE PRUEBA"));
  student(1, course);
  grade(course, 1, c.materia);
  today(c.today);
  gradebook::Sheet sheet = sheetOf(course, c.materia);
  ScriptedUser user;
  user.onDialog(c.dialog, [&](DialogDriver& d) {
    QWidget* f = d.focused();
    EXPECT_EQ(f, d.control(c.focus)) << (f ? f->objectName().toStdString() : std::string("none"));
    d.escape();
  });
  gradeentry::MODICALI(sheet, 0);
  user.verifyDone();
}

INSTANTIATE_TEST_SUITE_P(Levels, FirstFocus, testing::ValuesIn(kFocusCases),
                         [](const testing::TestParamInfo<FocusCase>& i) { return std::string(i.param.name); });

}  // namespace
