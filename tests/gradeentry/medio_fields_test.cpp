// The grade fields of the level M dialogs as a person types into them: a key
// the field refuses leaves the grade it held, a grade past the field's range
// is refused as it is typed and says why, a pasted one cannot be left; and
// the first focus of a dialog lands on a field the current period opens.
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>

#include <gtest/gtest.h>

#include "gradebook/opening.h"
#include "gradebook/selector.h"
#include "gradeentry/modicali.h"
#include "kit/gui/controls.h"
#include "shell/state.h"
#include "field_walk.h"
#include "kit/gui/dialog.h"
#include "medio_fixture.h"
#include "scripted_user.h"

using namespace gradeentry;
using namespace mediotest;
using testsupport::Box;
using testsupport::DialogDriver;
using testsupport::ScriptedUser;

namespace {

QString shown(DialogDriver& d, int id) { return d.control<QLineEdit>(id)->text(); }

// Ctrl+V as a keyboard sends it: its text is a control character.
void paste(DialogDriver& d, const QString& text) {
  QApplication::clipboard()->setText(text);
  QKeyEvent press(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, QString(QChar(0x16)));
  QApplication::sendEvent(d.focused(), &press);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_V, Qt::ControlModifier, QString(QChar(0x16)));
  QApplication::sendEvent(d.focused(), &release);
}

// Test names from the cases' own.
template <class Case>
std::string caseName(const testing::TestParamInfo<Case>& i) {
  return i.param.name;
}

const QString kTen = QStringLiteral("La calificación debe estar entre 0 y 10 - Verifique...");
const QString kFive = QStringLiteral("La calificación debe estar entre 0 y 5 - Verifique...");

// The module dialog recomputes its grade at every change and opens the
// approval date only while it passes: what a refused key would have counted
// shows there. Partial grade 2 (c102) holds 4: the module's grade is 4.00
// (its date open, as it is for any grade on opening).
struct KeyCase {
  const char* name;
  bool byTab;       // reached with Tab from c101, else clicked (a click selects the grade)
  QString typed;
  QString pasted;   // after what is typed
  QString text;     // c102 afterwards
  bool keyBox;      // the range box at a key
  QString average;  // c112
  bool date;        // c111 enabled (a refused key leaves it as it opened)
  bool leaves;      // Tab leaves the field (else the range box and the focus stays)
  QString saved;    // e1_2 after saving (a field that cannot be left is mended with 8 first)
};

const KeyCase kKeyCases[] = {
    {"letter_by_tab", true, QStringLiteral("a"), {}, QStringLiteral(" 4"), false, QStringLiteral("4.00"), true, true,
     QStringLiteral("4.00")},
    {"letter_after_a_click", false, QStringLiteral("x"), {}, QStringLiteral(" 4"), false, QStringLiteral("4.00"), true,
     true, QStringLiteral("4.00")},
    {"minus", false, QStringLiteral("-"), {}, QStringLiteral(" 4"), false, QStringLiteral("4.00"), true, true,
     QStringLiteral("4.00")},
    // The minus beeps and leaves the grade; the 3 is a key of its own.
    {"minus_three_typed", true, QStringLiteral("-3"), {}, QStringLiteral("3"), false, QStringLiteral("3.00"), false,
     true, QStringLiteral("3.00")},
    {"minus_three_pasted", false, {}, QStringLiteral("-3"), QStringLiteral(" 4"), false, QStringLiteral("4.00"), true,
     true, QStringLiteral("4.00")},
    {"eleven_typed", false, QStringLiteral("11"), {}, QStringLiteral("1"), true, QStringLiteral("1.00"), false, true,
     QStringLiteral("1.00")},
    {"ten_typed", true, QStringLiteral("10"), {}, QStringLiteral("10"), false, QStringLiteral("10.00"), true, true,
     QStringLiteral("10.00")},
    {"eleven_pasted", false, {}, QStringLiteral("11"), QStringLiteral("11"), false, QStringLiteral("4.00"), true,
     false, QStringLiteral("8.00")},
};

class GradeKeys : public MedioTest, public testing::WithParamInterface<KeyCase> {};

TEST_P(GradeKeys, ARefusedKeyLeavesTheGradeAndNothingCountsIt) {
  const KeyCase& c = GetParam();
  open({.form = QStringLiteral("C"),
        .values = {{QStringLiteral("areaomodu"), QStringLiteral("M301")}, {QStringLiteral("e1_2"), 4}}});
  ScriptedUser user;
  user.onDialog(QStringLiteral("REG_CAL_MEDIO_MODULOS"), [&](DialogDriver& d) {
    auto* grade = d.control<QLineEdit>(102);
    if (c.byTab) {
      d.click(101);
      d.key(Qt::Key_Tab);
    } else {
      d.click(102);
    }
    ASSERT_EQ(d.focused(), grade);
    EXPECT_TRUE(grade->hasSelectedText());
    if (c.keyBox) user.expectBox({.kind = Box::Stop, .text = kTen});
    d.typeHere(c.typed);
    if (!c.pasted.isEmpty()) paste(d, c.pasted);
    EXPECT_EQ(grade->text(), c.text);
    EXPECT_EQ(shown(d, 112).trimmed(), c.average);
    EXPECT_EQ(d.control(111)->isEnabled(), c.date);
    if (!c.leaves) user.expectBox({.kind = Box::Stop, .text = kTen});
    d.key(Qt::Key_Tab);
    EXPECT_EQ(d.focused() == grade, !c.leaves);
    EXPECT_EQ(shown(d, 112).trimmed(), c.average) << "leaving counts nothing more";
    EXPECT_EQ(d.control(111)->isEnabled(), c.date);
    if (!c.leaves) {
      // Saving cannot pass a field that refuses to be left either.
      user.expectBox({.kind = Box::Stop, .text = kTen});
      d.press(4001);
      ASSERT_TRUE(d.isOpen());
      EXPECT_EQ(d.focused(), grade);
      d.retype(102, QStringLiteral("8"));
      d.key(Qt::Key_Tab);
      EXPECT_EQ(shown(d, 112).trimmed(), QStringLiteral("8.00"));
      EXPECT_TRUE(d.control(111)->isEnabled());
    }
    d.press(4001);
    EXPECT_FALSE(d.isOpen());
  });
  EXPECT_TRUE(MODICALI(sheet_, 0));
  user.verifyDone();
  EXPECT_EQ(stored(QStringLiteral("e1_2")), c.saved);
}

INSTANTIATE_TEST_SUITE_P(Modulo, GradeKeys, testing::ValuesIn(kKeyCases),
                         caseName<KeyCase>);

// Each field's range is its own: whole grades and averages to 10, the
// bimester grades of form B and their sub-grades to 5.
struct RangeCase {
  const char* name;
  Row row;
  QString dialog;
  int id;
  QString typed;  // one key at a time after a click into the field
  QString text;   // afterwards; empty: as it was
  QString box;    // empty: none
};

const RangeCase kRangeCases[] = {
    {"bimester", {.form = QStringLiteral("B")}, QStringLiteral("REG_CAL_MEDIO_NUMEROS_3"), 121, QStringLiteral("6"), {},
     kFive},
    {"bimester_subgrade", {.form = QStringLiteral("B")}, QStringLiteral("REG_CAL_MEDIO_NUMEROS_3"), 201,
     QStringLiteral("5.5"), QStringLiteral("5."), kFive},
    {"bimester_top", {.form = QStringLiteral("B")}, QStringLiteral("REG_CAL_MEDIO_NUMEROS_3"), 122,
     QStringLiteral("5.0"), QStringLiteral("5.0"), {}},
    {"other_school_average", {.form = QStringLiteral("C"), .cursado = QStringLiteral("02 ")},
     QStringLiteral("REG_CAL_MEDIO_NUMEROS_2"), 112, QStringLiteral("10.5"), QStringLiteral("10."), kTen},
    {"form_r_attempt", {.form = QStringLiteral("R")}, QStringLiteral("REG_CAL_188"), 101, QStringLiteral("12"),
     QStringLiteral("1"), kTen},
    {"form_r_final", {.form = QStringLiteral("R")}, QStringLiteral("REG_CAL_188"), 405, QStringLiteral("10.01"),
     QStringLiteral("10.0"), kTen},
};

class GradeRanges : public MedioTest, public testing::WithParamInterface<RangeCase> {};

TEST_P(GradeRanges, EachFieldRefusesWhatPassesItsOwnRange) {
  const RangeCase& c = GetParam();
  open(c.row);
  ScriptedUser user;
  user.onDialog(c.dialog, [&](DialogDriver& d) {
    if (!c.box.isEmpty()) user.expectBox({.kind = Box::Stop, .text = c.box});
    auto* e = d.control<QLineEdit>(c.id);
    const QString before = e->text();
    d.click(c.id);
    EXPECT_EQ(e->selectedText(), e->text()) << "the click selects the grade";
    // A full field moves on: keys go on only while it has the focus.
    for (QChar k : c.typed) {
      if (d.focused() == e) d.typeHere(QString(k));
    }
    EXPECT_EQ(e->text(), c.text.isEmpty() ? before : c.text);
    d.press(4002);
  });
  MODICALI(sheet_, 0);
  user.verifyDone();
}

INSTANTIATE_TEST_SUITE_P(Medio, GradeRanges, testing::ValuesIn(kRangeCases),
                         caseName<RangeCase>);

// The first focus goes to the first field that the current period opens for
// typing, never to a disabled or read-only field of a closed period.
struct FocusCase {
  const char* name;
  Row row;
  bool technical;
  QDate today;
  QString dialog;
  int focus;
};

const QVariantMap kLetters{{QStringLiteral("numolet"), QStringLiteral("L")}};

const FocusCase kFocusCases[] = {
    {"trimesters_period_1", {.form = QStringLiteral("T")}, false, QDate(2026, 5, 11),
     QStringLiteral("REG_CAL_MEDIO_NUMEROS"), 101},
    // The first trimester's read-only average comes before the second trimester's grades.
    {"trimesters_period_2", {.form = QStringLiteral("T")}, false, QDate(2026, 7, 1),
     QStringLiteral("REG_CAL_MEDIO_NUMEROS"), 201},
    {"trimesters_period_3", {.form = QStringLiteral("T")}, false, QDate(2026, 10, 1),
     QStringLiteral("REG_CAL_MEDIO_NUMEROS"), 301},
    // A technical school's closed period is read-only, not disabled.
    {"technical_period_2", {.form = QStringLiteral("C")}, true, QDate(2026, 7, 1),
     QStringLiteral("REG_CAL_MEDIO_NUMEROS_2"), 201},
    {"other_school_period_2", {.form = QStringLiteral("C")}, false, QDate(2026, 7, 1),
     QStringLiteral("REG_CAL_MEDIO_NUMEROS_2"), 101},
    {"letters_period_2", {.form = QStringLiteral("T"), .values = kLetters}, false, QDate(2026, 7, 1),
     QStringLiteral("REG_CAL_MEDIO_LETRAS"), 201},
};

class FirstFocus : public MedioTest, public testing::WithParamInterface<FocusCase> {};

TEST_P(FirstFocus, IsTheFirstFieldThePeriodOpens) {
  const FocusCase& c = GetParam();
  if (c.technical) {
    insert(QStringLiteral("carreras"), {{QStringLiteral("colegio"), entrytest::kSchool},
                                        {QStringLiteral("nivel"), QStringLiteral("M")},
                                        {QStringLiteral("inspeccion"), QStringLiteral("EDUCACIÓN TÉCNICA")}});
  }
  today(c.today);
  open(c.row);
  ScriptedUser user;
  user.onDialog(c.dialog, [&](DialogDriver& d) {
    QWidget* f = d.focused();
    EXPECT_EQ(f, d.control(c.focus)) << (f ? f->objectName().toStdString() : std::string("none"));
    if (auto* e = qobject_cast<QLineEdit*>(f)) {
      EXPECT_FALSE(e->isReadOnly());
    }
    d.press(4002);
  });
  MODICALI(sheet_, 0);
  user.verifyDone();
}

INSTANTIATE_TEST_SUITE_P(Medio, FirstFocus, testing::ValuesIn(kFocusCases),
                         caseName<FocusCase>);

// The demo school's first-year course in its second trimester: the dialog
// opens on the second trimester's first grade, and a typed 11 there never
// reaches the trimester's average.
class MedioFieldsDemo : public MedioTest {
 protected:
  // The demo school's sheet of that course's subject L201, on 1 July.
  void loadDemoSheet(gradebook::Sheet& sheet) {
    db().reset();
    db().loadScript(QStringLiteral(QUELVAR_SOURCE_DIR "/db/demo.sql"));
    today(QDate(2026, 7, 1));
    gradebook::SelectorLine line;
    line.level = u'M';
    line.school = entrytest::kSchool;
    line.key = QStringLiteral("0101M0003M00L201");
    line.subjectLine = true;
    ASSERT_EQ(gradebook::loadSheet(shell::OSERVER(), line, gradebook::Sheet::BySubject, {}, QString(), sheet),
              gradebook::Opening::Opened);
  }
};

TEST_F(MedioFieldsDemo, TheSecondTrimesterOpensOnItsFirstGradeAndRefusesEleven) {
  gradebook::Sheet sheet;
  ASSERT_NO_FATAL_FAILURE(loadDemoSheet(sheet));
  ASSERT_FALSE(sheet.rows.empty());
  ScriptedUser user;
  user.onDialog(QStringLiteral("REG_CAL_MEDIO_NUMEROS"), [&](DialogDriver& d) {
    ASSERT_EQ(d.focused(), d.control(201));
    EXPECT_FALSE(d.control(101)->isEnabled());
    // The average with a 1 in the trimester's first grade ...
    d.typeHere(QStringLiteral("1"));
    d.key(Qt::Key_Tab);
    const QString withOne = shown(d, 213);
    // ... is the average after an 11 typed there: its second key never went in.
    user.expectBox({.kind = Box::Stop, .text = kTen});
    d.type(201, QStringLiteral("11"));
    EXPECT_EQ(shown(d, 201), QStringLiteral("1"));
    d.key(Qt::Key_Tab);
    EXPECT_EQ(d.focused(), d.control(202));
    EXPECT_EQ(shown(d, 213), withOne);
    d.press(4002);
  });
  MODICALI(sheet, 0);
  user.verifyDone();
}

// After the range box the field's next change counts as any change does:
// each dialog's average follows the corrected grade by its own rule, at
// every change or once the field is left. The model sees what the view
// hands it: a refused key is only asked about, never stored.
struct AfterRefusalCase {
  const char* name;
  Row row;
  int period;
  int average;       // the control that shows it
  QString expected;  // grades 9 and 3
};

const AfterRefusalCase kAfterRefusal[] = {
    {"modules_at_every_change", {.form = QStringLiteral("C"), .values = {{QStringLiteral("areaomodu"), QStringLiteral("M301")}}},
     1, 112, QStringLiteral("6.00")},
    {"trimesters_on_leaving", {.form = QStringLiteral("T")}, 2, 213, QStringLiteral("6.00")},
    {"four_months_on_leaving", {.form = QStringLiteral("C")}, 2, 213, QStringLiteral("6.00")},
};

class AfterRefusal : public MedioTest, public testing::WithParamInterface<AfterRefusalCase> {};

TEST_P(AfterRefusal, TheCorrectedGradeCountsAsAnyChange) {
  const AfterRefusalCase& c = GetParam();
  const Opening o = open(c.row, c.period);
  auto m = makeModel(dialogFor(u'M', c.row.form.at(0), sheetRow()), o);
  ASSERT_TRUE(m);
  m->start();
  const int first = c.average == 112 ? 101 : 100 * c.period + 1;
  const int second = first + 1;
  const auto key = [&](int id, const QString& text) {
    // What the field does with a key that leaves this text in it.
    if (!m->refusedKey(id, text).isEmpty()) return false;
    m->store(id, Hundredths::parse(text).toVariant());
    m->changed(id);
    return true;
  };
  ASSERT_TRUE(key(first, QStringLiteral("9")));
  m->left(first);
  ASSERT_TRUE(key(second, QStringLiteral("1")));
  EXPECT_FALSE(key(second, QStringLiteral("11"))) << "the range box";
  EXPECT_EQ(m->refusedKey(second, QStringLiteral("11")), kTen);
  ASSERT_TRUE(key(second, QString()));  // Backspace
  ASSERT_TRUE(key(second, QStringLiteral("3")));
  m->left(second);
  EXPECT_EQ(number(*m, c.average).toString(2).trimmed(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Medio, AfterRefusal, testing::ValuesIn(kAfterRefusal), caseName<AfterRefusalCase>);

// The same on the screen of the demo school: after the range box the
// keyboard is back in the field with the grade the box was about selected,
// and the grade that corrects it, after Backspace or after a click, counts
// once Tab leaves it.
TEST_F(MedioFieldsDemo, AfterTheRangeBoxTheCorrectedGradeCountsOnceLeft) {
  struct Correction {
    const char* name;
    bool click;  // a click into the field, else Backspace
  };
  for (const Correction& c : {Correction{"Backspace", false}, Correction{"a click", true}}) {
    SCOPED_TRACE(c.name);
    gradebook::Sheet sheet;
    ASSERT_NO_FATAL_FAILURE(loadDemoSheet(sheet));
    ScriptedUser user;
    user.onDialog(QStringLiteral("REG_CAL_MEDIO_NUMEROS"), [&](DialogDriver& d) {
      // The demo's first student has 8 and 7 in the second trimester.
      ASSERT_EQ(shown(d, 201), QStringLiteral(" 8"));
      ASSERT_EQ(shown(d, 202), QStringLiteral(" 7"));
      d.click(201);
      d.typeHere(QStringLiteral("9"));
      d.key(Qt::Key_Tab);
      EXPECT_EQ(shown(d, 213), QStringLiteral(" 8.00"));
      ASSERT_EQ(d.focused(), d.control(202));
      user.expectBox({.kind = Box::Stop, .text = kTen});
      d.typeHere(QStringLiteral("11"));
      auto* grade = d.control<QLineEdit>(202);
      EXPECT_EQ(grade->text(), QStringLiteral("1"));
      EXPECT_EQ(d.control(202), QApplication::focusWidget()) << "the keyboard is back in the field";
      EXPECT_EQ(grade->selectedText(), QStringLiteral("1")) << "the grade the box was about is selected";
      if (c.click)
        d.click(202);
      else
        d.key(Qt::Key_Backspace);
      d.typeHere(QStringLiteral("3"));
      EXPECT_EQ(grade->text(), QStringLiteral("3"));
      d.key(Qt::Key_Tab);
      EXPECT_EQ(shown(d, 202), QStringLiteral(" 3"));
      EXPECT_EQ(shown(d, 213), QStringLiteral(" 6.00")) << "9 and 3";
      EXPECT_EQ(d.focused(), d.control(203));
      d.press(4002);
    });
    MODICALI(sheet, 0);
    user.verifyDone();
  }
}

// Every number and date field of every level M dialog, holding a value: a
// click and the keys of a new value give that value. (The valuation and
// letters dialogs open none for typing at the test school in period 1.)
struct EveryFieldCase {
  const char* name;
  Row row;
  QString dialog;
};

const EveryFieldCase kEveryField[] = {
    {"etapas", {.form = QStringLiteral("E")}, QStringLiteral("REG_CAL_ETAPAS")},
    {"trimestres", {.form = QStringLiteral("T")}, QStringLiteral("REG_CAL_MEDIO_NUMEROS")},
    {"cuatrimestres", {.form = QStringLiteral("C")}, QStringLiteral("REG_CAL_MEDIO_NUMEROS_2")},
    {"bimestres", {.form = QStringLiteral("B")}, QStringLiteral("REG_CAL_MEDIO_NUMEROS_3")},
    {"instancias", {.form = QStringLiteral("R")}, QStringLiteral("REG_CAL_188")},
    {"adultos_D", {.form = QStringLiteral("D")}, QStringLiteral("REG_CAL_188_ADULTOS")},
    {"modulos", {.form = QStringLiteral("C"), .values = {{QStringLiteral("areaomodu"), QStringLiteral("M301")}}},
     QStringLiteral("REG_CAL_MEDIO_MODULOS")},
    {"adultos_A", {.form = QStringLiteral("T"), .values = {{QStringLiteral("numolet"), QStringLiteral("A")}}},
     QStringLiteral("REG_CAL_MEDIO_ADULTOS")},
    {"adultos_U", {.form = QStringLiteral("T"), .values = {{QStringLiteral("numolet"), QStringLiteral("U")}}},
     QStringLiteral("REG_CAL_MEDIO_ADULTOS_1")},
};

class EveryField : public MedioTest, public testing::WithParamInterface<EveryFieldCase> {};

TEST_P(EveryField, TakesANewValueByAClickAndItsKeys) {
  const EveryFieldCase& c = GetParam();
  open(c.row);
  ScriptedUser user;
  int typed = 0;
  user.onDialog(c.dialog, [&](DialogDriver& d) {
    std::vector<kit::gui::Entry*> fields;
    for (auto* e : d.dialog().findChildren<kit::gui::Entry*>()) {
      if (e->isNumeric() || qobject_cast<kit::gui::DateField*>(e)) fields.push_back(e);
    }
    // Values inside every range (grades to 5 or to 10, dates in the school year).
    for (kit::gui::Entry* e : fields) {
      if (auto* date = qobject_cast<kit::gui::DateField*>(e))
        date->setDate(QDate(2026, 3, 5));
      else
        e->setNumber(4);
    }
    for (kit::gui::Entry* e : fields) {
      // A rule may have closed it meanwhile.
      if (!e->isVisible() || !e->isEnabled() || e->isReadOnly()) continue;
      const int id = kit::gui::controlId(e);
      SCOPED_TRACE(id);
      e->setAutoSkip(false);
      d.click(id);
      ASSERT_EQ(d.focused(), e);
      if (auto* date = qobject_cast<kit::gui::DateField*>(e)) {
        d.typeHere(QStringLiteral("18112026"));
        EXPECT_EQ(date->date(), QDate(2026, 11, 18));
      } else {
        const int decimals = e->picture().decimals();
        const QString keys = decimals == 0 ? QStringLiteral("3") : decimals == 1 ? QStringLiteral("2.5") : QStringLiteral("3.25");
        d.typeHere(keys);
        EXPECT_EQ(e->text().trimmed(), keys);
      }
      ++typed;
    }
    d.escape();
    EXPECT_FALSE(d.isOpen());
  });
  MODICALI(sheet_, 0);
  user.verifyDone();
  EXPECT_GT(typed, 0) << "the dialog has number or date fields open for typing";
}

INSTANTIATE_TEST_SUITE_P(Medio, EveryField, testing::ValuesIn(kEveryField), caseName<EveryFieldCase>);

// Every entry field each level M dialog opens, filled from the keyboard as a
// teacher fills it: a click into the first, then each field's full value and
// Tab (testsupport::walkFields states the rule). A grade or a date has a
// fixed length and passes the focus on, the Tab after it confirms the pass;
// the letter marks of two positions are free texts that stop at their end
// and beep at the key past it. Each value ends in its own field.
class EveryFieldByTab : public MedioTest, public testing::WithParamInterface<EveryFieldCase> {};

TEST_P(EveryFieldByTab, TypedFullKeepsEachValueInItsOwnField) {
  const EveryFieldCase& c = GetParam();
  open(c.row);
  ScriptedUser user;
  std::vector<testsupport::WalkedField> walked;
  user.onDialog(c.dialog, [&](DialogDriver& plain) {
    DialogDriver d = plain.throughWindow();
    kit::gui::Entry* first = nullptr;
    QWidget* start = kit::gui::firstTypingControl(&d.dialog());
    for (QWidget* w = start; w && !first; w = w->nextInFocusChain()) {
      auto* e = qobject_cast<kit::gui::Entry*>(w);
      if (e && e->isVisible() && e->isEnabled() && !e->isReadOnly()) first = e;
      if (w->nextInFocusChain() == start) break;
    }
    ASSERT_TRUE(first) << "the dialog opens an entry field for typing";
    testsupport::FieldWalk walk;
    walk.fullValue = [](kit::gui::Entry* e) {
      if (qobject_cast<kit::gui::DateField*>(e)) return QString();
      if (!e->isNumeric()) return QStringLiteral("MB");  // an adults' letter mark of two positions
      switch (e->picture().decimals()) {
        case 0: return QStringLiteral("10");
        case 1: return QStringLiteral("4.5");
        default: return QStringLiteral("09.50");
      }
    };
    walked = testsupport::walkFields(d, &d.dialog(), first, user, walk);
    for (const auto& f : walked) {
      SCOPED_TRACE(f.id);
      EXPECT_EQ(f.fixedLength, f.field->isNumeric() || f.date) << "grades and dates pass on, marks stop";
    }
    d.escape();
  });
  MODICALI(sheet_, 0);
  user.verifyDone();
  EXPECT_FALSE(walked.empty());
}

INSTANTIATE_TEST_SUITE_P(Medio, EveryFieldByTab, testing::ValuesIn(kEveryField), caseName<EveryFieldCase>);

}  // namespace
