// F1 on the program's screens, opened from the main window's menu as a
// teacher opens them on the demo school: each opens its own page, and where
// one page serves several screens, the section of the screen it was pressed
// on, in view.
#include <gtest/gtest.h>

#include <QTest>

#include "exams/acts.h"
#include "fixture.h"
#include "gradebook/gradebook.h"
#include "gradebook/hooks.h"
#include "help_pages.h"
#include "kit/gui/ending.h"
#include "kit/gui/grid.h"
#include "shell/features.h"
#include "shell/help.h"
#include "shell/mainwindow.h"
#include "shell/session.h"
#include "shell/state.h"
#include "signin/account.h"
#include "signin/signin.h"
#include "staff/directory.h"
#include "staff/planfiles.h"

using namespace Qt::StringLiterals;

namespace signintest {
namespace {

using testsupport::HelpShown;

// Where F1 is expected to open: the page's title and the heading in view.
struct Place {
  QString title;
  QString heading;
};

const QString kStart = u"Ingreso al sistema y pantalla principal"_s;
const QString kCourses = u"Cursos, planilla de calificaciones y correos de los establecimientos"_s;
const QString kForms = u"Formularios y Acerca de"_s;
const QString kExams = u"Exámenes"_s;

// Before each test PÉREZ is signed in on the demo school, and every screen the menu reaches is
// registered by name, so that menu entries and runFeature find it.
class ScreenHelp : public SignInTest {
 protected:
  void SetUp() override {
    SignInTest::SetUp();
    // The SET timestamp below pins the clock of this test's own server session only, so the dates
    // the screens read match the working date set in FECHASIS.
    loadDemoSchool();
    // PÉREZ signed in on the demo's working date.
    ASSERT_TRUE(shell::OSERVER().execute(u"SET timestamp=UNIX_TIMESTAMP('2026-12-15 10:00:00')"_s));
    // The OMAIN fields are set only once the staff row is read; the assert ends the test
    // otherwise.
    ASSERT_TRUE(signin::readStaffRow(u"23444555"_s));
    shell::OMAIN().mDOCU = u"23444555"_s;
    shell::OMAIN().mPROFE = u"PÉREZ, CARLOS ALBERTO"_s;
    shell::state().FECHASIS = QDate(2026, 12, 15);
    shell::state().signedIn = true;
    shell::registerFeature(u"ACCESO"_s, [](int) { return signin::ACCESO(); });
    // The comma operator makes each of these features report success whatever the screen did.
    shell::registerFeature(u"FORMULARIOS"_s, [](int) { return staff::FORMULARIOS(), true; });
    shell::registerFeature(u"BASEDOCENTES"_s, [](int) { return staff::BASEDOCENTES(), true; });
    shell::registerFeature(u"CONSUEMAILS"_s, [](int) { return staff::CONSUEMAILS(), true; });
    shell::registerFeature(u"ACERCA"_s, [](int) { return staff::ACERCA(), true; });
    gradebook::hooks().PLANIFICACIONES = staff::PLANIFICACIONES;
    gradebook::registerFeatures();
    exams::registerFeatures();
    shell::registerHelpTopics();
    // The test goes on after the main window closes (ACCESO is opened afterwards), so closing the
    // last window must not quit the application.
    QApplication::setQuitOnLastWindowClosed(false);
    // The schools' notices that the grades mode shows first.
    user_->wheneverDialog(u"MENSAJE"_s, [](DialogDriver& d) { d.escape(); });
  }
  void TearDown() override {
    // The main window is unset before the program restarts, and the hooks go back to their
    // defaults so that PLANIFICACIONES set in SetUp does not reach the next test.
    kit::gui::setMainWindow(nullptr);
    kit::gui::restartProgram();
    gradebook::hooks() = {};
    SignInTest::TearDown();
  }

  // F1 through the window system on the dialog; what the help shows.
  static HelpShown f1(DialogDriver& d) {
    // The key goes to the dialog's QWindow, so a window that a modal one blocks drops it, as it
    // would a person's key.
    QTest::keyClick(d.dialog().windowHandle(), Qt::Key_F1);
    return testsupport::helpShown();
  }
  static void expectAt(const HelpShown& shown, const Place& want) {
    // The texts are compared as std::string so that gtest prints both on a mismatch.
    EXPECT_EQ(shown.title.toStdString(), want.title.toStdString());
    EXPECT_EQ(shown.heading.toStdString(), want.heading.toStdString());
  }
};

TEST_F(ScreenHelp, F1OpensThePageAndSectionOfTheScreenItWasPressedOn) {
  shell::MainWindow window;
  window.show();
  kit::gui::setMainWindow(&window);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  // Results are kept under a key for each screen; a key that is absent means the screen never
  // opened.
  std::map<QString, HelpShown> shown;
  // Opens the screen with the menu entry; `inside` runs in it and leaves it.
  const auto fromMenu = [&](const QString& entry, const QString& screen,
                            std::function<void(DialogDriver&)> inside = {}) {
    user_->onDialog(screen, [&, screen, inside](DialogDriver& d) {
      // F1 is pressed before inside runs, so the help recorded is that of the screen as it opened.
      shown[screen] = f1(d);
      if (inside) inside(d);
      // inside may already have closed the dialog, as the Return into the grade book does, so
      // Escape is sent only when it is still open.
      if (d.isOpen()) d.escape();
    });
    QAction* action = window.menuAction(entry);
    ASSERT_TRUE(action) << entry.toStdString();
    // trigger runs the entry at once; verifyDone then checks that every dialog the handlers
    // expected was met.
    action->trigger();
    user_->verifyDone();
  };

  QTest::keyClick(window.windowHandle(), Qt::Key_F1);
  shown[u"QUELVAR"_s] = testsupport::helpShown();
  fromMenu(u"&Comenzar a registrar calificaciones..."_s, u"SELECCION"_s, [&](DialogDriver& d) {
    // SELECCION serves four menu entries; each fromMenu overwrites shown["SELECCION"], so its
    // result is copied under a key for its entry.
    shown[u"SELECCION calificaciones"_s] = shown[u"SELECCION"_s];
    // The closing dates, and the grade book of the first line.
    user_->onDialog(u"VISUFECHAS"_s, [&](DialogDriver& v) {
      shown[u"VISUFECHAS"_s] = f1(v);
      v.escape();
    });
    // The VISUFECHAS handler is registered first because the press opens that dialog and runs its
    // handler before returning.
    d.press(104);
    user_->onDialog(u"BROWMATE"_s, [&](DialogDriver& b) {
      shown[u"BROWMATE"_s] = f1(b);
      b.press(123);
      // Button 123 shows the help without any key, so the result is read straight from helpShown.
      shown[u"BROWMATE, its help button"_s] = testsupport::helpShown();
      b.escape();
    });
    // Return on grid 101 opens the grade book of the focused line, which is its first.
    d.control<kit::gui::Grid>(101)->setFocus();
    d.key(Qt::Key_Return);
  });
  fromMenu(u"&Comenzar a registrar ausentismo y sanciones..."_s, u"SELECCION"_s,
           [&](DialogDriver&) { shown[u"SELECCION ausentismo"_s] = shown[u"SELECCION"_s]; });
  fromMenu(u"C&onfeccionar y guardar Planificaciones anual de la Asignatura..."_s, u"SELECCION"_s,
           [&](DialogDriver&) { shown[u"SELECCION planificaciones"_s] = shown[u"SELECCION"_s]; });
  fromMenu(u"C&onfeccionar y guardar Programa anual de la Asignatura..."_s, u"SELECCION"_s,
           [&](DialogDriver&) { shown[u"SELECCION programas"_s] = shown[u"SELECCION"_s]; });
  fromMenu(u"Cons&ulta eMails de Establecimientos..."_s, u"EMAILS"_s);
  fromMenu(u"&Formularios..."_s, u"FORMULARIOS"_s);
  fromMenu(u"Acerca &de..."_s, u"ACERCA"_s);
  // The box is expected before the entry that shows it while the exam boards are read.
  user_->expectBox({.kind = testsupport::Box::Run});  // the wait while the boards are read
  fromMenu(u"Cons&ulta los Horarios de Exámenes en los Establecimientos..."_s, u"BROW_GENERICO"_s);
  fromMenu(u"Registración de Calificaciones de los Exámenes..."_s, u"ACTAS_EXAMEN"_s);
  fromMenu(u"Cons&ulta Base general de Docentes..."_s, u"DOCENTES"_s);
  window.close();
  user_->onDialog(u"ACCESO"_s, [&](DialogDriver& d) {
    shown[u"ACCESO"_s] = f1(d);
    d.escape();
  });
  // ACCESO is run by name rather than from the menu, after the main window has closed.
  shell::runFeature(u"ACCESO"_s);
  user_->verifyDone();

  const std::vector<std::pair<QString, Place>> want = {
      {u"QUELVAR"_s, {kStart, u"Pantalla principal"_s}},
      {u"ACCESO"_s, {kStart, u"Ingreso al sistema"_s}},
      {u"SELECCION calificaciones"_s, {kCourses, u"Selección de cursos para calificaciones"_s}},
      {u"VISUFECHAS"_s, {kCourses, u"Fechas de cierre de calificaciones"_s}},
      {u"BROWMATE"_s, {kCourses, u"Planilla de calificaciones"_s}},
      {u"BROWMATE, its help button"_s, {kCourses, u"Planilla de calificaciones"_s}},
      {u"SELECCION ausentismo"_s, {kCourses, u"Selección de cursos para ausentismo y sanciones"_s}},
      {u"SELECCION planificaciones"_s, {kCourses, u"Selección de cursos para planificaciones y programas"_s}},
      {u"SELECCION programas"_s, {kCourses, u"Selección de cursos para planificaciones y programas"_s}},
      {u"EMAILS"_s, {kCourses, u"Direcciones de correo electrónico de los establecimientos"_s}},
      {u"FORMULARIOS"_s, {kForms, u"Descarga de Formularios"_s}},
      {u"ACERCA"_s, {kForms, u"Acerca de Quelvar Aula"_s}},
      {u"BROW_GENERICO"_s, {kExams, u"Horarios de exámenes"_s}},
      {u"ACTAS_EXAMEN"_s, {kExams, u"Registración de calificaciones de las actas"_s}},
      {u"DOCENTES"_s, {u"Consulta de docentes"_s, u"Consulta de datos de docentes"_s}},
  };
  for (const auto& [screen, place] : want) {
    SCOPED_TRACE(screen.toStdString());
    // This is an ASSERT, because shown[screen] would otherwise insert an empty result and compare
    // it.
    ASSERT_TRUE(shown.count(screen)) << "the screen did not open";
    expectAt(shown[screen], place);
  }
}

// The course selector's page names only the buttons the selector has.
TEST_F(ScreenHelp, TheSelectorsSectionNamesOnlyItsOwnButtons) {
  QString text;
  user_->onDialog(u"SELECCION"_s, [&](DialogDriver& d) {
    text = f1(d).text;
    for (QPushButton* b : d.dialog().findChildren<QPushButton*>()) {
      // Mnemonic marks are dropped and whitespace is collapsed, so "&Aceptar" is looked for as
      // "Aceptar" in the page.
      const QString caption = b->text().remove(u'&').simplified();
      // Hidden buttons and buttons without a caption are not for the page to name.
      if (!b->isVisible() || caption.isEmpty()) continue;
      EXPECT_TRUE(text.contains(caption)) << "the page says what " << caption.toStdString() << " does";
    }
    d.escape();
  });
  // Feature REGISTRO with 1 opens the selector in a mode that has no button "Registro", so its
  // page must not describe one.
  shell::runFeature(u"REGISTRO"_s, 1);
  user_->verifyDone();
  EXPECT_FALSE(text.contains(u"Registro:"_s)) << "no button \"Registro\"";
}

}  // namespace
}  // namespace signintest
