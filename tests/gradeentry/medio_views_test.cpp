// The level M dialogs on the offscreen platform: each opens from its row
// through MODICALI, its template binds every field of its model, the
// person's typing and choosing runs the rules, and the save reaches the
// test server.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

#include "gradeentry/modicali.h"
#include "kit/gui/controls.h"
#include "medio_fixture.h"
#include "scripted_user.h"

using namespace gradeentry;
using namespace mediotest;
using testsupport::DialogDriver;
using testsupport::ScriptedUser;

namespace {

class MedioViews : public MedioTest {};

// One dialog per case. name labels the instantiation, row picks the dialog, and dialog is the
// template the scripted user waits for. drive scripts the typing, and column/expected are compared
// through stored() once the dialog has closed.
struct Case {
  const char* name;
  Row row;
  QString dialog;
  std::function<void(DialogDriver&)> drive;
  // An SQL expression, often a concat of several columns joined by '|', so one comparison checks
  // several fields.
  QString column;  // read back from the saved row
  QString expected;
  QString box;     // a stop box the drive meets (empty: none)
};

// Trimmed, so right-aligned numbers compare as plain "7.00".
QString shown(DialogDriver& d, int id) { return d.control<QLineEdit>(id)->text().trimmed(); }
// Adds one to the combo's zero-based index, giving the same 1-based numbering that choose() is
// given: choose(101, 2) picks itemText(1).
int chosen(DialogDriver& d, int id) { return d.control<QComboBox>(id)->currentIndex() + 1; }

// With numolet "L" the row opens a letter dialog: REG_CAL_CICLADAS for form R and
// REG_CAL_MEDIO_LETRAS for form T.
const QVariantMap kLetters{{QStringLiteral("numolet"), QStringLiteral("L")}};

const Case kCases[] = {
    {"etapas", {.form = QStringLiteral("E")}, QStringLiteral("REG_CAL_ETAPAS"),
     [](DialogDriver& d) {
       // The final in 312 stays 0.00 until a stage-2 grade exists. After 7 is typed it shows 7.00,
       // the stage-2 grade, rather than a mean with 8 and 6, and it is read only.
       d.retype(101, QStringLiteral("8"));
       d.retype(102, QStringLiteral("6"));
       EXPECT_EQ(shown(d, 312), QStringLiteral("0.00")) << "no final without the second stage";
       d.retype(201, QStringLiteral("7"));
       EXPECT_EQ(shown(d, 312), QStringLiteral("7.00"));
       EXPECT_TRUE(d.control<QLineEdit>(312)->isReadOnly());
       d.press(4001);
     },
     QStringLiteral("concat(e1_1,'|',e1_2)"), QStringLiteral("8.00|6.00")},
    {"valoracion", {.form = QStringLiteral("T"), .report = QStringLiteral("O")}, QStringLiteral("VALORACION_M"),
     [](DialogDriver& d) {
       // At the opening period, 110 is shown and 210 hidden. The text typed into 104 is read back
       // in both rasgos_2 and rasgos_3.
       EXPECT_TRUE(d.control(110)->isVisible());
       EXPECT_FALSE(d.control(210)->isVisible());
       d.retype(104, QStringLiteral("Fracciones"));
       d.press(4001);
     },
     QStringLiteral("concat(rasgos_2,'|',rasgos_3)"), QStringLiteral("Fracciones|Fracciones")},
    {"trimestres", {.form = QStringLiteral("T")}, QStringLiteral("REG_CAL_MEDIO_NUMEROS"),
     [](DialogDriver& d) {
       // 201 starts disabled. Tab after typing 7 and 8 commits the entry, and 113 then shows their
       // mean, (7+8)/2 = 7.50.
       EXPECT_FALSE(d.control(201)->isEnabled());
       d.retype(101, QStringLiteral("7"));
       d.retype(102, QStringLiteral("8"));
       d.key(Qt::Key_Tab);
       EXPECT_EQ(shown(d, 113), QStringLiteral("7.50"));
       d.press(4001);
     },
     QStringLiteral("concat(e1_1,'|',e1_2)"), QStringLiteral("7.00|8.00")},
    {"cuatrimestres", {.form = QStringLiteral("C")}, QStringLiteral("REG_CAL_MEDIO_NUMEROS_2"),
     [](DialogDriver& d) {
       // 110 is hidden for form C. Choosing item 9 in 109 and leaving it with Tab sets 209 to the
       // same item and disables 108, so both conduct columns are saved as "NO".
       EXPECT_FALSE(d.control(110)->isVisible());
       d.choose(109, 9);  // "No optó por esta Asignatura"
       d.key(Qt::Key_Tab);
       EXPECT_EQ(chosen(d, 209), 9);
       EXPECT_FALSE(d.control(108)->isEnabled());
       d.press(4001);
     },
     QStringLiteral("concat(conduc_1,'|',conduc_2)"), QStringLiteral("NO|NO")},
    {"bimestres", {.form = QStringLiteral("B")}, QStringLiteral("REG_CAL_MEDIO_NUMEROS_3"),
     [](DialogDriver& d) {
       // 125 stays empty while any of 121–124 is blank. Once all four are typed, it shows the mean
       // of 4.5, 5, 3 and 4, which is 16.5/4 = 4.125, shown as 4.12. The expected read-back is
       // "45.00" in e1_1 and "4.5 " at the start of rasgos_1.
       d.retype(101, QStringLiteral("4.5"));
       d.retype(121, QStringLiteral("4.5"));
       d.retype(122, QStringLiteral("5"));
       d.retype(123, QStringLiteral("3"));
       EXPECT_EQ(shown(d, 125), QString());
       d.retype(124, QStringLiteral("4"));
       EXPECT_EQ(shown(d, 125), QStringLiteral("4.12"));
       d.press(4001);
     },
     QStringLiteral("concat(e1_1,'|',left(rasgos_1,4))"), QStringLiteral("45.00|4.5 ")},
    {"instancias", {.form = QStringLiteral("R")}, QStringLiteral("REG_CAL_188"),
     [](DialogDriver& d) {
       // 201 opens only after 101 is committed with 4 and Tab. The 7 typed there then fills 405
       // and is saved as definitiva.
       EXPECT_FALSE(d.control(201)->isEnabled());
       d.retype(101, QStringLiteral("4"));
       d.key(Qt::Key_Tab);
       EXPECT_TRUE(d.control(201)->isEnabled());
       d.retype(201, QStringLiteral("7"));
       d.key(Qt::Key_Tab);
       EXPECT_EQ(shown(d, 405), QStringLiteral("7.00"));
       d.press(4001);
     },
     QStringLiteral("concat(e1_1,'|',e1_2,'|',definitiva)"), QStringLiteral("4.00|7.00|7.00")},
    {"adultos D", {.form = QStringLiteral("D")}, QStringLiteral("REG_CAL_188_ADULTOS"),
     [](DialogDriver& d) {
       // 106 opens only when item 12 is chosen in 101. Choosing item 5 in 106 fills 301 with 7.00,
       // and e1_1 is read back as 99.00.
       EXPECT_FALSE(d.control(106)->isEnabled());
       d.choose(101, 12);  // "SN"
       EXPECT_TRUE(d.control(106)->isEnabled());
       d.choose(106, 5);  // " 7"
       EXPECT_EQ(shown(d, 301), QStringLiteral("7.00"));
       d.press(4001);
     },
     QStringLiteral("concat(e1_1,'|',e_1,'|',definitiva)"), QStringLiteral("99.00|7.00|7.00")},
    {"modulos", {.form = QStringLiteral("C"), .values = {{QStringLiteral("areaomodu"), QStringLiteral("M301")}}},
     QStringLiteral("REG_CAL_MEDIO_MODULOS"),
     [](DialogDriver& d) {
       // areaomodu "M301" with form C opens the module dialog. 111 stays disabled until 112 shows
       // the mean 7.50 of 7 and 8, which is saved as notamodu.
       EXPECT_EQ(d.control<QLabel>(99)->text(), QStringLiteral("Calificaciones parciales del Módulo"));
       EXPECT_FALSE(d.control(111)->isEnabled());
       d.retype(101, QStringLiteral("7"));
       d.retype(102, QStringLiteral("8"));
       EXPECT_EQ(shown(d, 112), QStringLiteral("7.50"));
       EXPECT_TRUE(d.control(111)->isEnabled());
       d.press(4001);
     },
     QStringLiteral("notamodu"), QStringLiteral("7.50")},
    {"cicladas", {.form = QStringLiteral("R"), .values = kLetters}, QStringLiteral("REG_CAL_CICLADAS"),
     [](DialogDriver& d) {
       // This dialog ends with a press of 108 instead of 4001, and item 2 is saved as "AV".
       EXPECT_EQ(d.control<QComboBox>(101)->itemText(1), QStringLiteral("Avanzado"));
       d.choose(101, 2);
       d.press(108);
     },
     QStringLiteral("l1_1"), QStringLiteral("AV")},
    {"letras", {.form = QStringLiteral("T"), .values = kLetters}, QStringLiteral("REG_CAL_MEDIO_LETRAS"),
     [](DialogDriver& d) {
       // 201 and 309 start disabled at the opening period. Item 3 in 101 is saved as "MB".
       EXPECT_FALSE(d.control(201)->isEnabled());
       EXPECT_FALSE(d.control(309)->isEnabled());
       d.choose(101, 3);
       d.press(4001);
     },
     QStringLiteral("l1_1"), QStringLiteral("MB")},
    {"adultos A", {.form = QStringLiteral("T"), .values = {{QStringLiteral("numolet"), QStringLiteral("A")}}},
     QStringLiteral("REG_CAL_MEDIO_ADULTOS"),
     [](DialogDriver& d) {
       // The lower-case "mb" is shown upper-cased. A number in 102 keeps the focus there and
       // raises the stop box given in this case's last field. The letter "e" typed after it is
       // saved as "E".
       d.retype(101, QStringLiteral("mb"));
       EXPECT_EQ(shown(d, 101), QStringLiteral("MB"));
       d.retype(102, QStringLiteral("7"));
       d.key(Qt::Key_Tab);
       EXPECT_EQ(d.focused(), d.control(102)) << "a number is not a letter mark";
       d.retype(102, QStringLiteral("e"));
       d.press(4001);
     },
     QStringLiteral("concat(l1_1,'|',l1_2)"), QStringLiteral("MB|E"),
     QStringLiteral("La calificación se escribe con letras, no con números - Verifique...")},
    {"adultos U", {.form = QStringLiteral("T"), .values = {{QStringLiteral("numolet"), QStringLiteral("U")}}},
     QStringLiteral("REG_CAL_MEDIO_ADULTOS_1"),
     [](DialogDriver& d) {
       // This title carries the year's heading, which is why the shared test skips its title check
       // for this dialog. Item 2 and the typed 8 give "AP" and pf 8.00.
       EXPECT_EQ(d.dialog().windowTitle(), QStringLiteral("Calificaciones Anuales Alumno: ALUMNA 1"));
       EXPECT_EQ(d.control<QLabel>(4003)->text(), QStringLiteral("Módulo 1"));
       EXPECT_EQ(d.control<QLabel>(4006)->text(), QStringLiteral("Módulo 8"));
       d.choose(101, 2);
       d.retype(102, QStringLiteral("8"));
       EXPECT_EQ(shown(d, 113), QStringLiteral("8.00"));
       d.press(4001);
     },
     QStringLiteral("concat(l1_1,'|',pf)"), QStringLiteral("AP|8.00")},
};

class EachDialog : public MedioTest, public testing::WithParamInterface<Case> {};

// open() prepares the row, and the scripted user then registers the expected box and the dialog
// script before MODICALI runs. The script runs while the dialog is open, and the checks after
// MODICALI see what the save left in the database.
TEST_P(EachDialog, OpensFromItsRowAndSaves) {
  const Case& c = GetParam();
  open(c.row);
  ScriptedUser user;
  if (!c.box.isEmpty()) user.expectBox({.kind = testsupport::Box::Stop, .text = c.box});
  user.onDialog(c.dialog, [&](DialogDriver& d) {
    // REG_CAL_MEDIO_ADULTOS_1 has its own title, which its drive checks instead.
    if (c.dialog != u"REG_CAL_MEDIO_ADULTOS_1") {
      EXPECT_EQ(d.dialog().windowTitle(), QStringLiteral("Alumno: ALUMNA 1"));
    }
    EXPECT_EQ(d.control<QLabel>(100)->text(), QStringLiteral("Asignatura: MATEMÁTICA"));
    c.drive(d);
    // The last press of every drive must end in a save, or this check fails.
    EXPECT_FALSE(d.isOpen()) << "a successful save closes the dialog";
  });
  // MODICALI returns true when the dialog saved and false when it was closed without a save (see
  // the last test).
  EXPECT_TRUE(MODICALI(sheet_, 0));
  user.verifyDone();
  // Exactly one dialog, the case's own, is opened per row.
  EXPECT_EQ(user.dialogs(), QStringList{c.dialog});
  EXPECT_EQ(stored(c.column), c.expected);
}

// Spaces are replaced because gtest parameter names accept only letters, digits and underscores:
// "adultos D" becomes "adultos_D".
INSTANTIATE_TEST_SUITE_P(Medio, EachDialog, testing::ValuesIn(kCases), [](const testing::TestParamInfo<Case>& i) {
  std::string name = i.param.name;
  std::replace(name.begin(), name.end(), ' ', '_');
  return name;
});

// After 4 is typed, pressing 4002 closes the dialog. MODICALI reports no save, and e1_1 keeps its
// fixture value 0.00.
TEST_F(MedioViews, ClosingWithoutSavingWritesNothing) {
  Row row{.form = QStringLiteral("R")};
  open(row);
  ScriptedUser user;
  user.onDialog(QStringLiteral("REG_CAL_188"), [](DialogDriver& d) {
    d.retype(101, QStringLiteral("4"));
    d.press(4002);
    EXPECT_FALSE(d.isOpen());
  });
  EXPECT_FALSE(MODICALI(sheet_, 0));
  user.verifyDone();
  EXPECT_EQ(stored(QStringLiteral("e1_1")), QStringLiteral("0.00"));
}

}  // namespace
