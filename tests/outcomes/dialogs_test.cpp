// The dialogs on the offscreen platform, driven as a teacher drives them:
// the wiring of the buttons, the grid's double clicks and edit button, and
// what ends up in the database.
#include <gtest/gtest.h>

#include <QFile>
#include <QTest>
#include <QUrl>

#include "fixture.h"
#include "kit/db/server.h"
#include "kit/gui/dialog.h"
#include "outcomes/notes.h"
#include "outcomes/outcomes.h"
#include "scripted_user.h"
#include "kit/gui/desktop.h"
#include "spreadsheet.h"
#include "shell/session.h"
#include "shell/state.h"

using namespace Qt::StringLiterals;

namespace outcomestest {
namespace {

using testsupport::Answer;
using testsupport::Box;
using testsupport::DialogDriver;
using testsupport::ScriptedUser;

// The view's double click on a cell, as the view reports it (synthetic mouse
// double clicks do not reach item views on the offscreen platform).
void doubleClickCell(kit::gui::Grid* grid, int row, int column) {
  // The grid's columns are 1-based and the model's are 0-based, and shownPosition maps the grid
  // row to where the view shows it. goTo makes that row current before the handler runs.
  const QModelIndex index = grid->view()->model()->index(grid->shownPosition(row), column - 1);
  grid->goTo(row);
  emit grid->view()->doubleClicked(index);
}

class DialogsTest : public OutcomesTest {
 protected:
  void SetUp() override {
    OutcomesTest::SetUp();
    // Every test here starts from the secondary course with its three students, plan and two
    // subjects.
    secondary();
  }
  kit::db::Record levelRow() {
    // Read again on each call, so rows a test has changed are seen.
    return central().query(u"SELECT * FROM niveles WHERE codigo='M'"_s)->record();
  }
  // Document, subject key and plan code in that order, for example doc(1) + L201 + planCode(M).
  QString rowKey(int student) { return doc(student) + u"L201" + planCode(u'M'); }
};

TEST_F(DialogsTest, TheAssessmentIsMarkedWithDoubleClicksAndKeysAndSavedByItsButton) {
  // The working date is after the first close: stage 2.
  templateLine(2, 1, u"Números"_s);
  templateLine(2, 2, u"Medidas"_s);
  // A stage 1 line that must not appear, since the grid below holds only the two stage 2 lines.
  templateLine(1, 1, u"Otra etapa"_s);
  ScriptedUser user;
  user.onDialog(u"CARGA_APRENDIZAJES_POR_ALUMNO"_s, [&](DialogDriver& d) {
    EXPECT_EQ(d.dialog().windowTitle(), u"Carga de Contenidos y Aprendizajes por Alumno"_s);
    EXPECT_EQ(d.dialog().label(104)->text(), u"ACOSTA, ANA"_s);
    EXPECT_EQ(d.dialog().combo(105)->currentText(), u"2º ETAPA/CUATRIMESTRE"_s);
    EXPECT_EQ(d.dialog().combo(103)->currentText(), u"MATEMÁTICA"_s);
    // The subject combo is locked to the row's subject.
    EXPECT_FALSE(d.dialog().combo(103)->isEnabled());
    kit::gui::Grid* grid = d.dialog().grid(106);
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->cellText(0, 1), u"Números"_s);
    doubleClickCell(grid, 0, 6);  // EP
    doubleClickCell(grid, 0, 5);  // then L: only L
    EXPECT_EQ(grid->cellText(0, 5), u"X"_s);
    // Marks are exclusive: L shows X and the earlier EP cell is cleared.
    EXPECT_EQ(grid->cellText(0, 6), QString());
    grid->goTo(1);
    // The P key marks the current row, and it is stored below as code 3.
    d.key(Qt::Key_P);
    // PPI on asks its text.
    user.onDialog(u"OBSERVA_PPI"_s, [](DialogDriver& p) {
      EXPECT_EQ(p.dialog().windowTitle(), u"Observaciones PPI"_s);
      p.retype(101, u"Con apoyo visual"_s);
      p.press(102);
    });
    doubleClickCell(grid, 1, 8);
    // Column 11 shows the PPI text just typed.
    EXPECT_EQ(grid->cellText(1, 11), u"Con apoyo visual"_s);
    // The edit button of the "Observaciones" cell opens the popup.
    user.onDialog(u"EDITNOTES"_s, [](DialogDriver& p) {
      p.retype(101, u"Con apoyo visual y oral"_s);
      p.press(102);
    });
    const QRect button = grid->editButtonRect(1, 11);
    ASSERT_FALSE(button.isEmpty());
    // A real mouse click reaches the viewport here, unlike double clicks, so the edit button is
    // clicked at the centre of its rectangle.
    QTest::mouseClick(grid->view()->viewport(), Qt::LeftButton, Qt::NoModifier, button.center());
    // Expected before 109 is pressed, because the confirmation appears during the press.
    user.expectBox({.kind = Box::YesNo, .text = u"Está seguro de GRABAR los Contenidos y Aprendizajes registrados??"_s,
                    .answer = Answer::Yes});
    d.press(109);
    EXPECT_TRUE(d.isOpen()) << "the dialog stays open after saving";
    // Button 110 closes the dialog.
    d.press(110);
  });
  // Opens the dialog for ACOSTA, ANA, and the handler above drives it to the end.
  outcomes::assessStudent(levelRow(), rowKey(1));
  user.verifyDone();
  // Both rows are stored with stage 2: L as code 1, and P as code 3 with PPI on and the edit
  // popup's text replacing the first one.
  EXPECT_EQ(db().rows(u"SELECT posicion, etapa, calificacion, ppi, COALESCE(ppi_texto,'-') FROM aprendizajes_por_alumno "
                      u"ORDER BY posicion"_s),
            (std::vector<QStringList>{{u"1"_s, u"2"_s, u"1"_s, u"0"_s, u"-"_s},
                                      {u"2"_s, u"2"_s, u"3"_s, u"1"_s, u"Con apoyo visual y oral"_s}}));
}

TEST_F(DialogsTest, AnEmptyTemplateHidesGrabarAndLimpiaHidesItToo) {
  ScriptedUser user;
  user.onDialog(u"CARGA_APRENDIZAJES_POR_ALUMNO"_s, [&](DialogDriver& d) {
    // With no template lines the grid shows one placeholder row and button 109 is hidden.
    EXPECT_FALSE(d.dialog().button(109)->isVisible());
    EXPECT_EQ(d.dialog().grid(106)->rowCount(), 1);
    d.press(110);
  });
  outcomes::assessStudent(levelRow(), rowKey(1));
  // Once a stage 2 line exists, the second opening offers 109.
  templateLine(2, 1, u"Números"_s);
  user.onDialog(u"CARGA_APRENDIZAJES_POR_ALUMNO"_s, [&](DialogDriver& d) {
    EXPECT_TRUE(d.dialog().button(109)->isVisible());
    user.expectBox({.kind = Box::YesNo, .answer = Answer::Yes});
    // Confirming 108 hides 109, as the test's name says of Limpia, and confirming 107 shows it
    // again.
    d.press(108);
    EXPECT_FALSE(d.dialog().button(109)->isVisible());
    user.expectBox({.kind = Box::YesNo, .answer = Answer::Yes});
    d.press(107);
    EXPECT_TRUE(d.dialog().button(109)->isVisible());
    d.press(110);
  });
  outcomes::assessStudent(levelRow(), rowKey(1));
  user.verifyDone();
  // 109 was never pressed, so nothing was stored.
  EXPECT_EQ(db().scalar(u"SELECT count(*) FROM aprendizajes_por_alumno"_s), 0);
}

TEST_F(DialogsTest, TheTemplateDialogAddsAndModifiesLinesThroughItsEditor) {
  // One selector row for level M and subject L201; the dialog opens for row 0.
  gradebook::SelectorRows rows(1);
  rows[0].level = u'M';
  rows[0].school = kSchool;
  rows[0].courseKey = courseKey(u'M');
  rows[0].subjectKey = u"L201"_s;
  ScriptedUser user;
  user.onDialog(u"CARGA_APRENDIZAJES"_s, [&](DialogDriver& d) {
    EXPECT_EQ(d.dialog().windowTitle(), u"Carga de Aprendizajes por Espacio Curricular"_s);
    EXPECT_FALSE(d.dialog().combo(103)->isEnabled()) << "level M keeps the selector's subject";
    // Button 106, which edits the current line, stays hidden while the template is empty.
    EXPECT_FALSE(d.dialog().button(106)->isVisible());
    user.onDialog(u"CARGA_APRENDIZAJES_ABM"_s, [&](DialogDriver& e) {
      EXPECT_EQ(e.dialog().label(102)->text(), u"MATEMÁTICA"_s);
      e.retype(104, u"Números"_s);
      // Saving with the second text empty raises this alert instead of storing.
      user.expectBox({.kind = Box::Alert, .text = outcomes::missingTextText()});
      e.press(106);
      EXPECT_TRUE(e.isOpen()) << "one text missing: said, and both kept";
      EXPECT_EQ(e.dialog().memo(104)->value(), u"Números"_s);
      e.retype(105, u"Cuenta hasta cien"_s);
      e.press(106);
    });
    // 105 opens the editor for a new line, and the handler above fills it.
    d.press(105);
    kit::gui::Grid* grid = d.dialog().grid(108);
    EXPECT_EQ(grid->rowCount(), 1);
    // The first line gets position 1.
    EXPECT_EQ(grid->cellText(0, 5), u"1"_s);
    EXPECT_EQ(grid->cellText(0, 4), u"MATEMÁTICA"_s);
    EXPECT_TRUE(d.dialog().button(106)->isVisible());
    user.onDialog(u"CARGA_APRENDIZAJES_ABM"_s, [&](DialogDriver& e) {
      EXPECT_EQ(e.dialog().memo(104)->value(), u"Números"_s);
      e.retype(105, u"Cuenta hasta mil"_s);
      e.press(106);
    });
    // 106 opens the same editor on the current line, already filled with its texts.
    d.press(106);
    EXPECT_EQ(grid->cellText(0, 7), u"Cuenta hasta mil"_s);
    // The second stage has its own (empty) template.
    d.choose(104, 2);
    EXPECT_FALSE(d.dialog().button(106)->isVisible());
    d.press(109);
  });
  outcomes::CARGA_LISTADO_APRENDIZAJES(rows, 0);
  user.verifyDone();
  // A single row: the edit updated the line instead of adding one.
  EXPECT_EQ(db().rows(u"SELECT etapa, posicion, contenido, aprendizaje FROM aprendizajes"_s),
            (std::vector<QStringList>{{u"1"_s, u"1"_s, u"Números"_s, u"Cuenta hasta mil"_s}}));
}

TEST_F(DialogsTest, NotesAreSavedFromTheirDialogAndAFailureKeepsItOpen) {
  ScriptedUser user;
  user.onDialog(u"ANOTACIONES"_s, [&](DialogDriver& d) {
    EXPECT_EQ(d.dialog().windowTitle(), u"Alumno: BRAVO, LUIS"_s);
    EXPECT_EQ(d.dialog().label(4001)->text(), outcomes::notesWarningText());
    d.retype(4002, u"Llega tarde los lunes."_s);
    // The next statement fails, so the first press shows the stop box and keeps the dialog open,
    // and the second press saves.
    central().injectFault(kit::db::Server::Fault::Fail, 1);
    user.expectBox({.kind = Box::Stop, .text = shell::saveFailedText()});
    d.press(4004);
    EXPECT_TRUE(d.isOpen());
    d.press(4004);
  });
  outcomes::MODI_ANOTACION(doc(2));
  // Drops the error that the injected failure left on the connection.
  forgetErrors();
  user.verifyDone();
  // doc(2) is the document zero-padded to eight characters.
  EXPECT_EQ(db().text(u"SELECT anotaciones FROM alumnos WHERE codigo='00000002'"_s), u"Llega tarde los lunes."_s);
}

TEST_F(DialogsTest, TheReportGridOpensTheSpaceEditorAndAClosedReportDoesNotOpen) {
  ScriptedUser user;
  kit::db::Record lvl = levelRow();
  user.onDialog(u"INFORME"_s, [&](DialogDriver& d) {
    EXPECT_EQ(d.dialog().windowTitle(), u"Informe Cualitativo del Alumno: ACOSTA, ANA"_s);
    // Grid 999 lists one row per curricular space of the student, two here.
    kit::gui::Grid* grid = d.dialog().grid(999);
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->cellText(0, 4), u"MATEMÁTICA"_s);
    user.onDialog(u"INFORME_DETALLE"_s, [](DialogDriver& e) {
      EXPECT_EQ(e.dialog().windowTitle(), u"Alumno: ACOSTA, ANA Espacio Curricular: MATEMÁTICA"_s);
      EXPECT_EQ(e.dialog().label(204)->text(), u"Valoración Final"_s);
      e.retype(101, u"Resuelve problemas."_s);
      e.retype(102, u"8"_s);
      e.press(105);
    });
    grid->goTo(0);
    // Return on the current row opens the space editor.
    d.key(Qt::Key_Return);
    EXPECT_EQ(grid->cellText(0, 5), u"Resuelve problemas."_s);
    // Its export holds texts only: a remark that reads like a number too.
    QString opened;
    // The export is caught instead of opened: the opener records the file path and reports
    // success, and it is reset right after the press.
    kit::gui::setUrlOpener([&](const QUrl& url) {
      opened = url.toLocalFile();
      return true;
    });
    d.press(101);
    kit::gui::setUrlOpener({});
    const auto cells = testsupport::readSpreadsheetCells(opened);
    ASSERT_EQ(cells.size(), 4u);  // title, headers, two spaces
    for (int r = 0; r < 2; ++r) {
      ASSERT_EQ(cells[size_t(2 + r)].size(), 5u);
      for (int c = 0; c < 5; ++c) {
        EXPECT_FALSE(cells[size_t(2 + r)][size_t(c)].number);
        // Each data cell is text and equals the grid cell in columns 4 to 8.
        EXPECT_EQ(cells[size_t(2 + r)][size_t(c)].text.toStdString(), grid->cellText(r, 4 + c).toStdString());
      }
    }
    // The typed 8 stays the text 8, not a number cell.
    EXPECT_EQ(cells[2][2].text.toStdString(), "8");
    QFile::remove(opened);
    d.escape();
  });
  // Escape closes the dialog, and the report then holds one row per space.
  outcomes::MODI_INF_PED(lvl, doc(1));
  user.verifyDone();
  EXPECT_EQ(db().scalar(u"SELECT count(*) FROM informe_pedagogico"_s), 2);
  // Form R closes the report after the first close date (the server's date is today, past 2026 June).
  db().exec(u"UPDATE cursos SET forma_calificacion='R'"_s);
  // Form R with a first close date long past makes the report closed.
  db().exec(u"UPDATE niveles SET cierre_fin_1='2000-01-01'"_s);
  lvl = levelRow();
  user.expectBox({.kind = Box::Stop, .text = outcomes::reportClosedText()});
  outcomes::MODI_INF_PED(lvl, doc(1));
  user.verifyDone();
  // Only the two dialogs of the first opening remain, since the closed report opened none.
  EXPECT_TRUE(user.dialogs().size() == 2);
}

}  // namespace
}  // namespace outcomestest
