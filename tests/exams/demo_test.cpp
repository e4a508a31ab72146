// The demo school through the screens, as a teacher works: the exam records
// from the menu's feature (choose school and period, open an act, grade, mark
// absent, save, reopen), and the boards offered after sign-in.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include "exams/acts.h"
#include "exams/boards.h"
#include "field_walk.h"
#include "fixture.h"
#include "kit/gui/grid.h"
#include "shell/features.h"
#include "shell/session.h"
#include "shell/state.h"
#include "signin/signin.h"

using namespace Qt::StringLiterals;

namespace examstest {
namespace {

class Demo : public ExamTest {
 protected:
  void SetUp() override {
    ExamTest::SetUp();
    db().loadScript(QStringLiteral(QUELVAR_SOURCE_DIR "/db/demo.sql"));
    // The server's clock on the demo's working date (sign-in reads it).
    ASSERT_TRUE(shell::OSERVER().execute(u"SET timestamp=UNIX_TIMESTAMP('2026-12-15 10:00:00')"_s));
    shell::clearFeatures();
    exams::registerFeatures();
  }
  void TearDown() override {
    shell::clearFeatures();
    ExamTest::TearDown();
  }
  // The grade dialog of the selected student: types the grade or ticks absent.
  void gradeNext(const QString& grade, bool absent = false) {
    user_->onDialog(u"CALIFICAEXAMEN"_s, [grade, absent](DialogDriver& s) {
      if (absent) {
        s.check(104, true);
        EXPECT_FALSE(s.control(103)->isEnabled());
      } else {
        s.retype(103, grade);
      }
      s.press(105);
    });
  }
  static int rowOf(kit::gui::Grid* grid, int column, const QString& text) {
    for (int r = 0; r < grid->rowCount(); ++r)
      if (grid->cellText(r, column) == text) return r;
    return -1;
  }
};

TEST_F(Demo, GradeAnActFromTheMenuAndReadItBack) {
  const QString m = u"INSTITUTO GENERAL SAN MARTÍN-(Nivel Medio)"_s;
  const QString t = u"INSTITUTO GENERAL SAN MARTÍN-(Nivel Terciario/Superior"_s;
  auto openAct = [&](const std::function<void(DialogDriver&)>& inAct) {
    user_->onDialog(u"ACTAS_EXAMEN"_s, [&, inAct](DialogDriver& d) {
      auto* schools = d.control<kit::gui::Combo>(101);
      EXPECT_EQ(schools->count(), 2);
      EXPECT_EQ(schools->itemText(0), m);
      EXPECT_EQ(schools->itemText(1), t);
      EXPECT_EQ(schools->position(), 0) << "no school chosen at first";
      d.choose(101, 2);
      EXPECT_EQ(shell::state().C_LECTIVO, 2026);
      d.choose(101, 1);
      auto* periods = d.control<kit::gui::Combo>(102);
      EXPECT_EQ(periods->currentText(), u"DICIEMBRE 2026"_s) << "the period holding the working date";
      d.choose(102, 3);
      auto* grid = d.control<kit::gui::Grid>(103);
      EXPECT_EQ(grid->cellText(0, 1), QString()) << "February has no act yet: the blank row";
      d.choose(102, 2);
      ASSERT_EQ(grid->rowCount(), 2) << "acts 103 and 104 are grouped by courses PÉREZ has no post of";
      EXPECT_EQ(grid->cellText(0, 1), u"0101"_s);
      EXPECT_EQ(grid->cellText(1, 1), u"0102"_s);
      EXPECT_EQ(grid->column(1).color(1), QColor(0, 0, 255)) << "processed in blue";
      EXPECT_EQ(grid->column(1).color(0), QColor(255, 0, 0));
      grid->goTo(0);
      grid->setFocus();
      user_->onDialog(u"REGISTRACTA"_s, inAct);
      d.key(Qt::Key_Return);
      d.press(116);
    });
    EXPECT_TRUE(shell::runFeature(u"ACTAS_EXAMEN"_s));
  };

  openAct([&](DialogDriver& a) {
    EXPECT_EQ(a.control<QLabel>(101)->text(), u"DICIEMBRE 2026"_s);
    EXPECT_EQ(a.control<QLabel>(102)->text(), u"0101"_s);
    EXPECT_EQ(a.control<QLabel>(106)->text(), u"BACHILLER EN CIENCIAS NATURALES"_s);
    EXPECT_EQ(a.control<QLineEdit>(109)->text(), u"15-12-2026"_s) << "no stored date: the working date";
    auto* list = a.control<kit::gui::Grid>(110);
    ASSERT_EQ(list->rowCount(), 4);
    EXPECT_EQ(list->cellText(0, 2), u"ALBORNOZ, JUAN CRUZ"_s);
    EXPECT_EQ(list->cellText(0, 1), u"0012"_s);
    // The date typed full passes on to the list by itself; the Tab that
    // confirms it stays there.
    a.retype(109, u"18-12-2026"_s);
    a.key(Qt::Key_Tab);
    ASSERT_TRUE(a.focused() == list || list->isAncestorOf(a.focused()));
    const int cases[] = {0, 1, 2};
    const QString grades[] = {u"7.5"_s, u"9"_s, QString()};
    for (int i : cases) {
      gradeNext(grades[i], grades[i].isEmpty());
      list->goTo(i);
      a.key(Qt::Key_Return);
    }
    EXPECT_EQ(list->cellText(0, 3), u" 7.50"_s);
    EXPECT_EQ(list->cellText(1, 3), u" 9.00"_s);
    EXPECT_EQ(list->cellText(2, 3), u"--.--"_s) << "absent without a date";
    box(Box::YesNo, exams::kProcessText, u"Atención"_s, Answer::Yes);
    box(Box::Info, exams::savedText(101), u"Información"_s);
    a.press(111);
    EXPECT_FALSE(a.isOpen());
  });
  openAct([&](DialogDriver& a) {
    auto* list = a.control<kit::gui::Grid>(110);
    QStringList texts;
    for (int r = 0; r < list->rowCount(); ++r) texts << list->cellText(r, 3);
    EXPECT_EQ(texts, (QStringList{u" 7.50"_s, u" 9.00"_s, u"Ausente"_s, u"--.--"_s}));
    EXPECT_EQ(list->cellText(2, 5), u"18-12-2026"_s);
    a.escape();
  });
  EXPECT_EQ(db().scalar(u"SELECT count(*) FROM examenes WHERE nroacta=101 and usuario_q='23444555'"_s), 4);
}

TEST_F(Demo, AProcessedActOnlyShows) {
  user_->onDialog(u"ACTAS_EXAMEN"_s, [&](DialogDriver& d) {
    auto* grid = d.control<kit::gui::Grid>(103);
    grid->goTo(rowOf(grid, 1, u"0102"_s));
    grid->setFocus();
    user_->onDialog(u"REGISTRACTA"_s, [](DialogDriver& a) {
      EXPECT_FALSE(a.control(111)->isEnabled());
      EXPECT_FALSE(a.control(113)->isVisible());
      auto* list = a.control<kit::gui::Grid>(110);
      EXPECT_EQ(list->cellText(0, 3), u" 8.00"_s);
      EXPECT_EQ(list->cellText(1, 3), u"Ausente"_s);
      a.key(Qt::Key_Return);  // opens nothing
      a.press(112);
    });
    d.key(Qt::Key_Return);
    d.escape();
  });
  exams::ACTAS_EXAMEN();
  EXPECT_EQ(user_->dialogs(), (QStringList{u"ACTAS_EXAMEN"_s, u"REGISTRACTA"_s}));
}

TEST_F(Demo, TheGradeFieldTakesZeroToTen) {
  std::vector<exams::ActStudent> students(1);
  students[0].name = u"RUIZ, ANA"_s;
  students[0].gradeText = u"--.--"_s;
  const QString refused = u"La Calificación debe estar entre 0 (cero) y 10 (diez) - Verifique..."_s;
  user_->onDialog(u"CALIFICAEXAMEN"_s, [&](DialogDriver& s) {
    // Told when the full field moves on, and again when the button is pressed.
    box(Box::Stop, refused, u"Atención"_s);
    box(Box::Stop, refused, u"Atención"_s);
    s.retype(103, u"10.01"_s);
    s.press(105);
    EXPECT_TRUE(s.isOpen());
    EXPECT_EQ(s.focused(), s.control(103));
    s.retype(103, u"-1"_s);
    EXPECT_FALSE(s.control<QLineEdit>(103)->text().contains(u'-')) << "the picture takes no sign";
    s.retype(103, u"10"_s);
    s.press(105);
  });
  EXPECT_TRUE(exams::SELEALUMNO(students, 0));
  EXPECT_EQ(students[0].gradeText, u"10.00"_s);
  EXPECT_TRUE(students[0].set);
  // Absent with a date.
  user_->onDialog(u"CALIFICAEXAMEN"_s, [&](DialogDriver& s) {
    s.retype(102, u"18-12-2026"_s);
    s.check(104, true);
    s.press(105);
  });
  EXPECT_TRUE(exams::SELEALUMNO(students, 0));
  EXPECT_EQ(students[0].gradeText, u"Ausente"_s);
  EXPECT_EQ(students[0].date, QDate(2026, 12, 18));
  // "Salir" changes nothing.
  user_->onDialog(u"CALIFICAEXAMEN"_s, [&](DialogDriver& s) {
    EXPECT_TRUE(s.control<QCheckBox>(104)->isChecked());
    s.check(104, false);
    s.retype(103, u"4"_s);
    s.press(106);
  });
  EXPECT_FALSE(exams::SELEALUMNO(students, 0));
  EXPECT_EQ(students[0].gradeText, u"Ausente"_s);
}

// A field that holds a grade or a date is typed over: the grade that opens
// focused takes the first key, with or without a click into it, and the
// act's date is typed over digit by digit from its start.
TEST_F(Demo, AGradeOrADateThatIsThereIsTypedOver) {
  for (bool click : {false, true}) {
    SCOPED_TRACE(click ? "clicked" : "as it opens");
    std::vector<exams::ActStudent> students(1);
    students[0].name = u"RUIZ, ANA"_s;
    students[0].gradeText = u"--.--"_s;
    user_->onDialog(u"CALIFICAEXAMEN"_s, [&](DialogDriver& s) {
      ASSERT_EQ(s.focused(), s.control(103));
      EXPECT_EQ(s.control<QLineEdit>(103)->text(), u" 0.00"_s);
      if (click) s.click(103);
      s.typeHere(u"8"_s);
      EXPECT_EQ(s.control<QLineEdit>(103)->text(), u"8"_s);
      s.press(105);
    });
    EXPECT_TRUE(exams::SELEALUMNO(students, 0));
    EXPECT_EQ(students[0].gradeText, u" 8.00"_s);
  }
  user_->onDialog(u"ACTAS_EXAMEN"_s, [&](DialogDriver& d) {
    auto* grid = d.control<kit::gui::Grid>(103);
    grid->goTo(rowOf(grid, 1, u"0101"_s));
    grid->setFocus();
    user_->onDialog(u"REGISTRACTA"_s, [](DialogDriver& a) {
      auto* date = a.control<QLineEdit>(109);
      EXPECT_EQ(date->text(), u"15-12-2026"_s);
      a.click(109);
      a.key(Qt::Key_Home);
      a.typeHere(u"18122026"_s);
      EXPECT_EQ(date->text(), u"18-12-2026"_s);
      a.press(112);
    });
    d.key(Qt::Key_Return);
    d.escape();
  });
  exams::ACTAS_EXAMEN();
  EXPECT_EQ(user_->dialogs(), (QStringList{u"CALIFICAEXAMEN"_s, u"CALIFICAEXAMEN"_s, u"ACTAS_EXAMEN"_s, u"REGISTRACTA"_s}));
}

// Every entry field of an exam record filled from the keyboard (a click, the
// keys, Tab; testsupport::walkFields states the rule): the act's date passes
// on to the list, book and folio are shown only and no Tab reaches them; in
// a student's grade the date and the grade ("99.99") pass on. Saved, each
// value is in its own column.
TEST_F(Demo, EveryFieldOfAnExamRecordTypedFullPassesOnAndBookAndFolioOnlyShow) {
  std::vector<testsupport::WalkedField> act;
  std::vector<testsupport::WalkedField> grade;
  user_->onDialog(u"ACTAS_EXAMEN"_s, [&](DialogDriver& d) {
    auto* grid = d.control<kit::gui::Grid>(103);
    grid->goTo(rowOf(grid, 1, u"0101"_s));
    grid->setFocus();
    user_->onDialog(u"REGISTRACTA"_s, [&](DialogDriver& plain) {
      DialogDriver a = plain.throughWindow();
      auto* book = a.control<kit::gui::Entry>(104);
      auto* folio = a.control<kit::gui::Entry>(108);
      testsupport::FieldWalk walk;
      walk.fullValue = [](kit::gui::Entry*) { return u"18122026"_s; };
      // The list takes Tab as a list does: the walk ends there.
      act = testsupport::walkFields(a, &a.dialog(), a.control<kit::gui::Entry>(109), *user_, walk);
      // Round the whole dialog by Tab and back by Shift+Tab: never on book or folio.
      for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
        for (int i = 0; i < 12; ++i) {
          a.key(key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
          EXPECT_NE(a.focused(), book);
          EXPECT_NE(a.focused(), folio);
        }
      }
      auto* list = a.control<kit::gui::Grid>(110);
      list->goTo(0);
      list->setFocus();
      user_->onDialog(u"CALIFICAEXAMEN"_s, [&](DialogDriver& plainGrade) {
        DialogDriver s = plainGrade.throughWindow();
        testsupport::FieldWalk w;
        w.fullValue = [](kit::gui::Entry* e) {
          return qobject_cast<kit::gui::DateField*>(e) ? u"17122026"_s : u"07.50"_s;
        };
        grade = testsupport::walkFields(s, &s.dialog(), s.control<kit::gui::Entry>(102), *user_, w);
        s.press(105);
      });
      a.key(Qt::Key_Return);
      box(Box::YesNo,
          u"Existen alumnos a los que NO SE LES HAN COLOCADO CALIFICACIONES serán considerados como "
          u"AUSENTES...\r\n\r\nEs correcta esta situación?"_s,
          u"Atención"_s, Answer::Yes);
      box(Box::YesNo, exams::kProcessText, u"Atención"_s, Answer::Yes);
      box(Box::Info, exams::savedText(101), u"Información"_s);
      a.press(111);
      EXPECT_FALSE(a.isOpen());
    });
    d.key(Qt::Key_Return);
    d.escape();
  });
  exams::ACTAS_EXAMEN();
  auto ids = [](const std::vector<testsupport::WalkedField>& fields) {
    std::vector<std::pair<int, bool>> out;
    for (const auto& f : fields) out.emplace_back(f.id, f.fixedLength);
    return out;
  };
  EXPECT_EQ(ids(act), (std::vector<std::pair<int, bool>>{{109, true}}));
  EXPECT_EQ(ids(grade), (std::vector<std::pair<int, bool>>{{102, true}, {103, true}}));
  EXPECT_EQ(db().rows(u"SELECT e.nota,e.fecharindi FROM examenes e JOIN alumnos a ON a.colegio=e.colegio AND "
                      u"a.codigo=e.codigo WHERE e.nroacta=101 AND a.nombre='ALBORNOZ, JUAN CRUZ'"_s),
            (std::vector<QStringList>{{u"7.50"_s, u"2026-12-17"_s}}));
}

// Book and folio are shown without editing, and look it: on the window's
// colour like every read-only field, never in the colours of the field being
// typed into, even when clicked; a key typed there changes nothing.
TEST_F(Demo, TheBookAndFolioOfAnActLookReadOnly) {
  user_->onDialog(u"ACTAS_EXAMEN"_s, [&](DialogDriver& d) {
    auto* grid = d.control<kit::gui::Grid>(103);
    grid->goTo(rowOf(grid, 1, u"0101"_s));
    grid->setFocus();
    user_->onDialog(u"REGISTRACTA"_s, [&](DialogDriver& plain) {
      DialogDriver a = plain.throughWindow();
      auto* date = a.control<kit::gui::Entry>(109);
      const QColor face = a.dialog().palette().color(QPalette::Window);
      for (int id : {104, 108}) {
        SCOPED_TRACE(id);
        auto* field = a.control<kit::gui::Entry>(id);
        EXPECT_TRUE(field->isReadOnly());
        EXPECT_EQ(field->focusPolicy() & Qt::TabFocus, 0) << "no Tab stop";
        EXPECT_EQ(field->palette().color(QPalette::Base), face);
        EXPECT_NE(field->palette().color(QPalette::Base), date->palette().color(QPalette::Base))
            << "unlike the date beside it";
        const QString shown = field->text();
        a.click(id);
        EXPECT_NE(field->palette().color(QPalette::Base), kit::gui::focusedFieldBackground())
            << "a click shows no typing colours";
        a.typeHere(u"12"_s);
        EXPECT_EQ(field->text(), shown);
      }
      a.press(112);
    });
    d.key(Qt::Key_Return);
    d.escape();
  });
  exams::ACTAS_EXAMEN();
}

TEST_F(Demo, SignInOffersTheComingBoards) {
  shell::registerFeature(u"ACCESO"_s, [](int) { return signin::ACCESO(); });
  user_->onDialog(u"ACCESO"_s, [](DialogDriver& d) {
    d.retype(10, u"23444555"_s);
    d.retype(20, u"demo1234"_s);
    d.press(30);
    if (d.isOpen()) d.escape();
  });
  user_->expectBox({.kind = Box::Info, .caption = u"Estimado docente"_s});
  box(Box::YesNo, exams::kOfferText, u"Estimado Docente:"_s, Answer::Yes);
  user_->onDialog(u"BROW_GENERICO"_s, [](DialogDriver& d) {
    auto* grid = d.control<kit::gui::Grid>(102);
    ASSERT_EQ(grid->rowCount(), 3) << "the published December boards; February is day 64";
    QStringList roles;
    for (int shown = 0; shown < grid->rowCount(); ++shown)
      roles << grid->cellText(grid->rowAtShown(shown), 8);
    EXPECT_EQ(roles, (QStringList{u"1º VOCAL"_s, u"PRESIDENTE"_s, u"2º VOCAL"_s})) << "by date";
    EXPECT_EQ(grid->cellText(grid->rowAtShown(1), 9), u"3"_s)
        << "the withdrawn student and the permit without act are not counted";
    d.press(104);
  });
  shell::OMAIN().mDOCU = QString(8, u' ');
  EXPECT_TRUE(shell::runFeature(u"ACCESO"_s));
  EXPECT_EQ(user_->dialogs(), (QStringList{u"ACCESO"_s, u"BROW_GENERICO"_s}));
}

}  // namespace
}  // namespace examstest
