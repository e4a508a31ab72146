// The shell's screens without a database: the inactivity check and its
// re-validation, the main window's tool bar, menu and keys, the shared
// dialogs and the feature registry.
#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QWindow>
#include <QPointer>
#include <QGuiApplication>
#include <QHelpEvent>

#include <gtest/gtest.h>
#include <set>

#include "kit/gui/controls.h"
#include "kit/gui/desktop.h"
#include "kit/gui/ending.h"
#include "kit/gui/fonts.h"
#include "kit/gui/resources.h"
#include "kit/print/printer.h"
#include "help_pages.h"
#include "scripted_user.h"
#include "printing/preview.h"
#include "shell/dialogs.h"
#include "shell/features.h"
#include "shell/help.h"
#include "shell/inactivity.h"
#include "shell/mainwindow.h"
#include "shell/state.h"

using namespace Qt::StringLiterals;
using testsupport::Answer;
using testsupport::Box;
using testsupport::DialogDriver;
using testsupport::ManualClock;
using testsupport::ScriptedUser;

namespace {

// Tests the shell's screens by driving them with a scripted user and a manual clock: the
// inactivity check and password re-validation, the main window's menus, tool bar, contact link and
// background, the shared message dialogs, the feature registry, the help index and F1, the version
// and file-name helpers, and the pictures the shell names. The SignedIn fixture resets shell
// state, remembers a password and starts the inactivity clock at the manual clock's current time.
// Tests then advance that clock to reach or stay under 300 s. ScriptedUser handlers answer each
// dialog or box as it opens.
const QString kWrong = u"La Contraseña ingresada es incorrecta - Verifique...\r\n(al tercer intento, el Sistema será BLOQUEADO!)"_s;
// Text of the third wrong try, which the test expects in a Stop box; the first two tries expect
// kWrong in Alert boxes.
const QString kBlocked = u"La Contraseña ingresada es incorrecta - Verifique...\r\nEl Sistema ha sido BLOQUEADO!)"_s;

// A signed-in teacher whose last passed check is now.
class SignedIn : public ::testing::Test {
 protected:
  // Resets shared shell state and the feature registry, so earlier tests leave no signed-in user,
  // timer or feature behind.
  void SetUp() override {
    shell::resetState();
    shell::clearFeatures();
    // Without this, closing the only shown window would quit the application in the middle of the
    // test run.
    QApplication::setQuitOnLastWindowClosed(false);
    shell::state().MVERSION = u"25.03.07.0"_s;
    shell::state().signedIn = true;
    shell::OMAIN().mDOCU = u"20111222"_s;
    shell::OMAIN().mPROFE = u"GÓMEZ, MARÍA LAURA"_s;
    // The stored password has blanks on both sides, so the tests can show that surrounding blanks
    // are ignored and the middle must match exactly.
    shell::rememberPassword(u"  Secreta1 "_s);
    // Starts the inactivity clock at the manual clock's current time, so every test measures its
    // 300 s from here.
    shell::OMAIN().mESPERADORT = clock_.elapsedMs();
    // ALUMNOS counts its runs in ran_, which tells whether an action ran after its check or was
    // stopped by it.
    shell::registerFeature(u"ALUMNOS"_s, [this](int) {
      ++ran_;
      return true;
    });
  }
  // Clears the main-window pointer before restarting the program's ending, so the next test does
  // not start already ended or close a destroyed window.
  void TearDown() override {
    kit::gui::setMainWindow(nullptr);
    kit::gui::restartProgram();
    shell::clearFeatures();
  }

  ManualClock clock_;
  int ran_ = 0;
};

// The main window on the screen, the one the program's ending closes.
struct ShownWindow {
  shell::MainWindow window;
  // Shows the window, makes it the main window and activates it, so key clicks reach it and the
  // ending has a window to close.
  ShownWindow() {
    window.show();
    kit::gui::setMainWindow(&window);
    QApplication::setActiveWindow(&window);
  }
  // The destructor body runs before the member window is destroyed, so the global pointer never
  // refers to a dead window.
  ~ShownWindow() { kit::gui::setMainWindow(nullptr); }
};

// Types into control 12, the password entry the tests check, and then presses control 30 to submit
// it.
void typePassword(DialogDriver& d, const QString& password) {
  d.type(12, password);
  d.press(30);
}

TEST_F(SignedIn, NoQuestionBefore300SecondsThePasswordAtThem) {
  ScriptedUser user;
  // At 299 s the check passes silently and restarts the timer from the current time.
  clock_.advance(299'000);
  EXPECT_TRUE(shell::CLICK());
  EXPECT_TRUE(user.dialogs().isEmpty());

  // The passed check restarted the clock: 299 s more still pass.
  clock_.advance(299'000);
  EXPECT_TRUE(shell::CLICK());
  EXPECT_TRUE(user.dialogs().isEmpty());

  // Now 300 s have passed since the last restart. That reaches the threshold, so the re-validation
  // dialog opens.
  clock_.advance(300'000);
  user.onDialog(u"REVALIDA"_s, [](DialogDriver& d) {
    EXPECT_EQ(d.dialog().windowTitle(), u"Revalidar contraseña..."_s);
    // The dialog shows the signed-in document and teacher name set in SetUp, with an empty
    // password entry in password mode.
    EXPECT_EQ(d.control<QLabel>(10)->text(), u"20111222"_s);
    EXPECT_EQ(d.control<QLabel>(11)->text(), u"GÓMEZ, MARÍA LAURA"_s);
    EXPECT_TRUE(d.control<kit::gui::Entry>(12)->text().isEmpty());
    EXPECT_EQ(d.control<kit::gui::Entry>(12)->echoMode(), QLineEdit::Password);
    typePassword(d, u"Secreta1"_s);
  });
  EXPECT_TRUE(shell::CLICK());
  EXPECT_EQ(user.dialogs(), QStringList{u"REVALIDA"_s});
  // A right password leaves the program running.
  EXPECT_FALSE(kit::gui::ending());
}

TEST_F(SignedIn, ThreeWrongPasswordsEndTheClientWithTheirCaptions) {
  ScriptedUser user;
  QWidget mainWindow;
  mainWindow.show();
  kit::gui::setMainWindow(&mainWindow);
  clock_.advance(300'000);
  // The boxes are queued in the order the three wrong tries produce them: two Alerts, then a Stop
  // that ends the client.
  user.expectBox({.kind = Box::Alert, .text = kWrong, .caption = u"Intento 1"_s});
  user.expectBox({.kind = Box::Alert, .text = kWrong, .caption = u"Intento 2"_s});
  user.expectBox({.kind = Box::Stop, .text = kBlocked, .caption = u"Intento 3"_s});
  user.onDialog(u"REVALIDA"_s, [](DialogDriver& d) {
    // Letter case counts; so does a character more.
    typePassword(d, u"secreta1"_s);
    EXPECT_TRUE(d.control<kit::gui::Entry>(12)->text().isEmpty()) << "a wrong password is cleared";
    // After a wrong try, the entry is cleared and gets the focus back for the next attempt.
    EXPECT_EQ(d.focused(), d.control<QWidget>(12));
    typePassword(d, u"Secreta12"_s);
    typePassword(d, u"otra"_s);
    // The third failure closes the dialog itself.
    EXPECT_FALSE(d.isOpen());
  });
  EXPECT_FALSE(shell::CLICK());
  EXPECT_TRUE(kit::gui::ending());
  // Ending the client hides the registered main window.
  EXPECT_FALSE(mainWindow.isVisible());
}

TEST_F(SignedIn, RightPasswordAtTheSecondTryRunsTheActionAndRestartsTheClock) {
  ScriptedUser user;
  ShownWindow shown;
  shell::MainWindow& window = shown.window;
  // 400 s exceeds the threshold, so the first tool action asks before it runs.
  clock_.advance(400'000);
  user.expectBox({.kind = Box::Alert, .caption = u"Intento 1"_s});
  user.onDialog(u"REVALIDA"_s, [](DialogDriver& d) {
    typePassword(d, u"mala"_s);
    typePassword(d, u" Secreta1"_s);  // blanks around it do not count
  });
  window.toolAction(1)->trigger();
  EXPECT_EQ(ran_, 1);
  // Only 10 s have passed since the successful re-validation restarted the clock, so the second
  // trigger runs with no dialog.
  clock_.advance(10'000);
  window.toolAction(1)->trigger();
  EXPECT_EQ(ran_, 2);
  EXPECT_EQ(user.dialogs(), QStringList{u"REVALIDA"_s});
  EXPECT_TRUE(window.isVisible());
}

TEST_F(SignedIn, LeavingTheRevalidationEndsTheClientAndTheActionDoesNotRun) {
  // Each Way holds a label for the trace and one way of leaving the dialog without a password.
  struct Way {
    const char* name;
    std::function<void(DialogDriver&)> leave;
  };
  const std::vector<Way> ways = {
      {"Salir", [](DialogDriver& d) { d.press(31); }},
      {"Escape", [](DialogDriver& d) { d.escape(); }},
      {"close box", [](DialogDriver& d) { d.closeBox(); }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    ScriptedUser user;
    ShownWindow shown;
    shell::MainWindow& window = shown.window;
    // Restarts the timer for each pass, because the clock keeps advancing across passes and the
    // previous pass ended the program.
    shell::OMAIN().mESPERADORT = clock_.elapsedMs();
    clock_.advance(300'000);
    user.onDialog(u"REVALIDA"_s, way.leave);
    window.menuAction(u"&Alta y modificación de Alumnos..."_s)->trigger();
    EXPECT_EQ(ran_, 0);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(user.dialogs(), QStringList{u"REVALIDA"_s}) << "one re-validation, no second one";
    // Clears the ending so the next pass can show a window and run its check.
    kit::gui::restartProgram();
  }
}

TEST_F(SignedIn, BeforeSignInTheCheckNeverAsks) {
  ScriptedUser user;
  // While no one is signed in, the check resets the timer to the current time instead of asking,
  // even after an hour.
  shell::state().signedIn = false;
  clock_.advance(3'600'000);
  EXPECT_TRUE(shell::CLICK());
  EXPECT_EQ(shell::OMAIN().mESPERADORT, clock_.elapsedMs());
  EXPECT_TRUE(user.dialogs().isEmpty());
}

TEST_F(SignedIn, SalirDelSistemaClosesWithoutAskingEscapeAsksButNeverForThePassword) {
  {
    ScriptedUser user;
    ShownWindow shown;
    shell::MainWindow& window = shown.window;
    // Far past the threshold, yet the tool button's exit neither checks nor asks.
    clock_.advance(1'000'000);
    QAction* salir = window.toolAction(12);
    ASSERT_NE(salir, nullptr);
    EXPECT_EQ(salir->text(), u"Salir del Sistema"_s);
    EXPECT_EQ(salir->toolTip(), u"Salir de la aplicación"_s);
    // A real mouse click on the button widget, not trigger(), exercises the tool bar as the user
    // uses it.
    QTest::mouseClick(window.tools()->widgetForAction(salir), Qt::LeftButton);
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(user.dialogs().isEmpty());
    EXPECT_TRUE(user.boxes().empty());
  }
  {
    ScriptedUser user;
    ShownWindow shown;
    shell::MainWindow& window = shown.window;
    clock_.advance(1'000'000);
    // Escape asks for confirmation. Answering No keeps the window; the second Escape gets Yes and
    // closes it. Neither opens REVALIDA.
    user.expectBox({.kind = Box::YesNo, .text = u"Está seguro de salir del Sistema?"_s, .caption = u"Atención"_s,
                    .answer = Answer::No});
    user.expectBox({.kind = Box::YesNo, .text = u"Está seguro de salir del Sistema?"_s, .answer = Answer::Yes});
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_TRUE(window.isVisible());
    // Activates the window again after the box so the second Escape reaches it.
    QApplication::setActiveWindow(&window);
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(user.dialogs().isEmpty());
  }
}

TEST_F(SignedIn, SalirOfTheMenuChecksThenAsks) {
  ScriptedUser user;
  ShownWindow shown;
  shell::MainWindow& window = shown.window;
  // The clock has not moved since SetUp, so the first menu exit only asks the question.
  user.expectBox({.kind = Box::YesNo, .text = u"Realmente desea salir del Sistema?"_s, .caption = u"Atención"_s,
                  .answer = Answer::No});
  window.menuAction(u"&Salir..."_s)->trigger();
  EXPECT_TRUE(window.isVisible());
  // After 300 s the menu exit first runs the check, and only a passed check reaches the question.
  clock_.advance(300'000);
  user.onDialog(u"REVALIDA"_s, [](DialogDriver& d) { typePassword(d, u"Secreta1"_s); });
  user.expectBox({.kind = Box::YesNo, .text = u"Realmente desea salir del Sistema?"_s, .answer = Answer::Yes});
  window.menuAction(u"&Salir..."_s)->trigger();
  EXPECT_FALSE(window.isVisible());
}

TEST_F(SignedIn, TheSelfClosingTimerRunsTheCheckBeforeItCloses) {
  // MENSAERROR closes itself after 3 s; when 300 s have passed by then, the
  // check it runs first asks for the password.
  ScriptedUser user;
  // Starts the timer 298 s in the past, so 3 s later the total is 301 s, which is past the
  // threshold.
  shell::OMAIN().mESPERADORT = clock_.elapsedMs() - 298'000;
  user.onDialog(u"MEN_ERROR"_s, [this](DialogDriver& d) {
    // At 2999 ms the dialog is still open; the final 1 ms completes 3000 ms and closes it.
    clock_.advance(2'999);
    EXPECT_TRUE(d.isOpen());
    clock_.advance(1);
    EXPECT_FALSE(d.isOpen());
  });
  user.onDialog(u"REVALIDA"_s, [](DialogDriver& d) { typePassword(d, u"Secreta1"_s); });
  shell::MENSAERROR(1);
  // MEN_ERROR opens first and REVALIDA follows, so the check runs as the self-closing dialog
  // closes.
  EXPECT_EQ(user.dialogs(), (QStringList{u"MEN_ERROR"_s, u"REVALIDA"_s}));
  EXPECT_FALSE(kit::gui::ending());
}

TEST(Features, AnUnregisteredFeatureTellsOnceAndARegisteredOneGetsItsArgument) {
  shell::resetState();
  shell::clearFeatures();
  ScriptedUser user;
  // Only one Info box is expected, for the unregistered SUELDOS; the registered feature must show
  // none.
  user.expectBox({.kind = Box::Info, .text = shell::featureMissingText(), .caption = u"Información"_s});
  EXPECT_FALSE(shell::runFeature(u"SUELDOS"_s));
  std::vector<int> modes;
  shell::registerFeature(u"REGISTRO"_s, [&](int mode) {
    modes.push_back(mode);
    return true;
  });
  // The mode argument reaches the registered callback unchanged, and the callback's true is
  // returned.
  EXPECT_TRUE(shell::runFeature(u"REGISTRO"_s, 3));
  EXPECT_EQ(modes, std::vector<int>{3});
  shell::clearFeatures();
}

TEST(MainWindow, MenuToolBarAndStatusBarAsTheUserSeesThem) {
  shell::resetState();
  shell::clearFeatures();
  QApplication::setQuitOnLastWindowClosed(false);
  ScriptedUser user;
  ManualClock clock;
  shell::state().MVERSION = u"24.12.31.0"_s;
  // The contact address comes from this environment variable; it is unset at the end so later
  // tests start without it.
  qputenv("QUELVAR_CONTACT_ADDRESS", "soporte@escuela.example");
  ShownWindow shown;
  shell::MainWindow& window = shown.window;

  // The window title and status message both carry MVERSION in parentheses after a "v.".
  EXPECT_EQ(window.windowTitle(), u"Quelvar Aula... (v.24.12.31.0)"_s);
  EXPECT_EQ(window.findChild<QLabel*>(u"message"_s)->text(), u"Sistema de Registro de Calificaciones (v.24.12.31.0)"_s);
  EXPECT_FALSE(window.windowIcon().isNull());
  // The central area's background is this RGB colour, which the background test also checks for
  // unpainted pixels.
  EXPECT_EQ(window.centralWidget()->palette().color(QPalette::Window), QColor(6, 63, 96));

  // The menus in order, with their messages and pictures.
  const QList<QAction*> menus = window.menuBar()->actions();
  ASSERT_EQ(menus.size(), 2);
  EXPECT_EQ(menus[0]->text(), u"&Sistema"_s);
  EXPECT_EQ(menus[1]->text(), u"&?"_s);
  QStringList entries;
  for (QAction* a : menus[0]->menu()->actions()) entries << (a->isSeparator() ? u"-"_s : a->text());
  // Sixteen entries counted with separators: three separators and thirteen actions, the first
  // being the student entry and the last the exit.
  EXPECT_EQ(entries.size(), 16);
  EXPECT_EQ(entries.first(), u"&Alta y modificación de Alumnos..."_s);
  EXPECT_EQ(entries.last(), u"&Salir..."_s);
  EXPECT_EQ(entries.count(u"-"_s), 3);
  // Every non-separator action in both menus needs a status tip and a picture.
  for (QAction* a : menus[0]->menu()->actions() + menus[1]->menu()->actions()) {
    if (a->isSeparator()) continue;
    EXPECT_FALSE(a->statusTip().isEmpty()) << a->text().toStdString();
    EXPECT_FALSE(a->icon().isNull()) << a->text().toStdString() << " has no picture";
  }
  EXPECT_EQ(window.menuAction(u"Registración de Calificaciones de los Exámenes..."_s)->statusTip(),
            u"Calificaciones de Exámenes"_s);

  // Twelve buttons, six separators; every picture exists.
  int separators = 0;
  // isSeparator() is summed as 0 or 1 per action.
  for (QAction* a : window.tools()->actions()) separators += a->isSeparator();
  EXPECT_EQ(separators, 6);
  QStringList captions;
  // Tool actions are numbered 1 to 12; their button captions must follow this order.
  for (int n = 1; n <= 12; ++n) {
    QAction* a = window.toolAction(n);
    ASSERT_NE(a, nullptr);
    auto* button = qobject_cast<QToolButton*>(window.tools()->widgetForAction(a));
    ASSERT_NE(button, nullptr);
    captions << button->text();
    EXPECT_FALSE(a->icon().isNull()) << a->text().toStdString();
  }
  EXPECT_EQ(captions, (QStringList{u"A/M de Alumnos"_s, u"Calificaciones"_s, u"Asistencia/Sanciones"_s,
                                   u"Planificaciones"_s, u"Programas"_s, u"Noticias"_s, u"Formularios"_s,
                                   u"Recibos Sueldo"_s, u"H.Exámenes"_s, u"Exámenes"_s, u"Acerca de..."_s,
                                   u"Salir del Sistema"_s}));
  EXPECT_EQ(window.toolAction(3)->toolTip(), u"Comenzar a registrar las Calificaciones"_s);

  // A feature that does not exist yet tells so once.
  user.expectBox({.kind = Box::Info, .text = shell::featureMissingText(), .caption = u"Información"_s});
  // Tool action 8 has no registered feature, so it shows the missing-feature box.
  window.toolAction(8)->trigger();

  // The contact link opens a new message through the desktop.
  QLabel* link = window.contactLink();
  EXPECT_EQ(link->text(), u"soporte@escuela.example"_s);
  EXPECT_EQ(link->toolTip(), u"Envía Correo Electrónico a TOVARK"_s);
  EXPECT_EQ(link->width(), 120);
  QList<QUrl> opened;
  // Replaces the desktop's URL opener to capture the URL, then restores the default with an empty
  // function.
  kit::gui::setUrlOpener([&](const QUrl& url) {
    opened << url;
    return true;
  });
  QTest::mouseClick(link, Qt::LeftButton);
  kit::gui::setUrlOpener({});
  ASSERT_EQ(opened.size(), 1);
  // The mailto URL carries the address plus a subject and body, percent-encoded, with %20 for
  // spaces.
  EXPECT_EQ(opened[0].toString(QUrl::FullyEncoded),
            u"mailto:soporte@escuela.example?subject=Contacto%20con%20TOVARK&body=Escriba%20sus%20Dudas%20o%20Recomendaciones"_s);
  qunsetenv("QUELVAR_CONTACT_ADDRESS");
}

// The contact address in its 120 pixels: a long one is cut with "…" and
// shows whole in the tool tip; with no mail program the click says so.
TEST(MainWindow, TheContactLinkFitsItsPlaceAndSaysWhenNoMailProgramOpens) {
  shell::resetState();
  shell::clearFeatures();
  QApplication::setQuitOnLastWindowClosed(false);
  ScriptedUser user;
  ManualClock clock;
  const QString address = u"mesa.de.ayuda.del.sistema@escuela-demo.example"_s;
  // This address is too long for the link's 120 pixels, so the shown text is elided while text()
  // still returns it whole.
  qputenv("QUELVAR_CONTACT_ADDRESS", address.toUtf8());
  ShownWindow shown;
  auto* link = static_cast<kit::gui::Label*>(shown.window.contactLink());
  EXPECT_EQ(link->text(), address);
  EXPECT_TRUE(link->isElided());
  // A synthetic tool-tip event at a point inside the link shows the full address, followed by the
  // link's own tip on a new line.
  QHelpEvent tip(QEvent::ToolTip, QPoint(5, 5), link->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(link, &tip);
  EXPECT_EQ(QToolTip::text(), address + u"\nEnvía Correo Electrónico a TOVARK"_s);
  QToolTip::hideText();

  // An opener that returns false stands for a desktop with no mail program, and the click must
  // then show a Stop box naming the address.
  kit::gui::setUrlOpener([](const QUrl&) { return false; });
  user.expectBox({.kind = Box::Stop, .text = shell::noMailProgramText(address)});
  QTest::mouseClick(link, Qt::LeftButton);
  kit::gui::setUrlOpener({});
  user.verifyDone();
  qunsetenv("QUELVAR_CONTACT_ADDRESS");
}

TEST(MainWindow, TheBackgroundPictureSitsCentredAboveTheMiddle) {
  shell::resetState();
  QTemporaryDir folder;
  QPixmap picture(200, 100);
  picture.fill(Qt::red);
  // The picture is saved under the name the window loads from programFolder, which ends in a
  // slash.
  ASSERT_TRUE(picture.save(folder.filePath(u"TOVARK.JPG"_s), "JPG"));
  shell::state().programFolder = folder.path() + u'/';
  shell::MainWindow window;
  window.resize(1000, 700);
  EXPECT_EQ(window.background().size(), QSize(200, 100));
  // With a 1000 by 700 window and a 200 by 100 picture: x = (1000 - 200) / 2 = 400, and y = 350 -
  // 50 - 20 = 280, which is centred and then 20 pixels higher.
  EXPECT_EQ(window.backgroundPosition(), QPoint(400, 700 / 2 - 50 - 20));
  // Painted there, on the window's blue.
  QWidget* area = window.centralWidget();
  const QImage shot = area->grab().toImage();
  // The picture's centre, at (500, 330) in window coordinates, is mapped into the central widget's
  // grab; it must be red.
  const QPoint middle = area->mapFrom(&window, window.backgroundPosition() + QPoint(100, 50));
  const QColor inside = shot.pixelColor(middle);
  EXPECT_GT(inside.red(), 200);
  EXPECT_LT(inside.green(), 60);
  // Ten pixels left of the picture is plain background colour.
  EXPECT_EQ(shot.pixelColor(area->mapFrom(&window, window.backgroundPosition() - QPoint(10, 0))), QColor(6, 63, 96));

  // Without the picture the window stays plain.
  shell::state().programFolder = folder.path() + u"/nada/"_s;
  shell::MainWindow plain;
  EXPECT_TRUE(plain.background().isNull());
}

TEST(SharedDialogs, WaitBoxIsOneColumnWiderThanItsMessageAndClosesWhenTheActionReturns) {
  ScriptedUser user;
  const QString text = u"Aguarde... Descargando archivo del Sis!!"_s;
  // The 40 characters here make the expected width 41 average Tahoma 12 characters.
  ASSERT_EQ(text.size(), 40);
  user.expectBox({.kind = Box::Run, .text = text});
  QPointer<QWidget> seen;
  int runs = 0;
  // The action runs while the box is visible; the QPointer detects that the box has been deleted
  // once WAITERO returns.
  shell::WAITERO(text, [&](QWidget* box) {
    ++runs;
    seen = box;
    EXPECT_TRUE(box->isVisible());
    const QFontMetrics fm(kit::gui::font(u"Tahoma"_s, 12));
    EXPECT_EQ(box->width(), 41 * fm.averageCharWidth());
    EXPECT_EQ(box->height(), 3 * fm.height());
    // The gradient flag is on only while the box exists, and the check after the call expects it
    // off.
    EXPECT_TRUE(kit::gui::dialogGradient()) << "the box paints the gradient";
  });
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(seen.isNull()) << "the box is gone once WAITERO returns";
  EXPECT_FALSE(kit::gui::dialogGradient());
}

TEST(SharedDialogs, NoticeShowsTitleAndTextUntilContinuar) {
  ScriptedUser user;
  user.onDialog(u"MENSAJE"_s, [](DialogDriver& d) {
    EXPECT_EQ(d.dialog().windowTitle(), u"Mensaje al Docente"_s);
    EXPECT_EQ(d.control<QLabel>(104)->text(), u"Aviso General de Tovark"_s);
    EXPECT_EQ(d.control<QLabel>(101)->text(), u"Corte programado <b>mañana</b>"_s);
    // The body is plain text, so its markup tags appear literally instead of as bold.
    EXPECT_EQ(d.control<QLabel>(101)->textFormat(), Qt::PlainText);
    EXPECT_EQ(d.control<QLabel>(104)->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_EQ(d.control<QLabel>(101)->palette().color(QPalette::WindowText), QColor(0, 0, 128));
    EXPECT_FALSE(d.control<kit::gui::Image>(100)->isEmpty());
    // Control 102 closes the notice; MENSAJE returns only after that.
    d.press(102);
  });
  shell::MENSAJE(u"Aviso General de Tovark"_s, u"Corte programado <b>mañana</b>"_s);
}

TEST(SharedDialogs, SignInErrorPopUpsByKind) {
  struct Case {
    int kind;
    QStringList lines;
    bool icon;
  };
  // Kinds 1 and 2 have fixed three-line texts and an icon; kind 7 gives three empty lines, and its
  // icon is not checked.
  const std::vector<Case> cases = {
      {1, {u"Atención:"_s, u"Clave Errónea!"_s, u"Verifique la Clave de Acceso ingresada."_s}, true},
      {2, {u"Error:"_s, u"Acceso Denegado!"_s, u"Usted no es Usuario autorizado del Sistema."_s}, true},
      {7, {QString(), QString(), QString()}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // Each case starts from fresh state and a new manual clock, so the 3 s auto-close is timed
    // from this case alone.
    shell::resetState();
    ScriptedUser user;
    ManualClock clock;
    user.onDialog(u"MEN_ERROR"_s, [&](DialogDriver& d) {
      // Labels 102, 103 and 104 hold the three lines in order.
      for (int i = 0; i < 3; ++i) EXPECT_EQ(d.control<QLabel>(102 + i)->text(), c.lines[i]);
      EXPECT_EQ(d.control<QGroupBox>(105)->title(), u"Alerta"_s);
      if (c.icon) {
        EXPECT_FALSE(d.control<kit::gui::Image>(101)->isEmpty());
      }
      clock.advance(3'000);
      EXPECT_FALSE(d.isOpen()) << "closes by itself after 3 s";
    });
    shell::MENSAERROR(c.kind);
  }
}

// The names the program's code gives screens for the help index.
std::set<QString> namedScreens() {
  // Captures upper-case-and-underscore names passed as QStringLiteral inside a setScreenName call;
  // [^;]* keeps the match within one statement.
  static const QRegularExpression call(QStringLiteral("setScreenName\\([^;]*QStringLiteral\\(\"([A-Z_]+)\"\\)"));
  std::set<QString> names;
  QDirIterator it(QStringLiteral(QUELVAR_SOURCE_DIR "/src"), {u"*.cpp"_s}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QFile f(it.next());
    // Files that cannot be opened are skipped instead of failing the scan.
    if (!f.open(QIODevice::ReadOnly)) continue;
    // The set drops names that more than one file uses.
    for (const auto& m : call.globalMatch(QString::fromUtf8(f.readAll()))) names.insert(m.captured(1));
  }
  return names;
}

// Every screen of the program's help index is a template, a window the
// program builds or a screen its code names; its topic has a page worth
// reading, and its section is on that page. The index page leads to every
// page.
TEST(Help, EveryScreenOfTheIndexHasAUsefulPageAndSection) {
  const std::map<QString, kit::gui::HelpPlace>& topics = shell::helpTopics();
  // At least 12 topics; at least 5 names found in code.
  ASSERT_GE(topics.size(), 12u);
  const std::set<QString> named = namedScreens();
  EXPECT_GE(named.size(), 5u) << "the selector's four modes and the exam timetable";
  std::set<int> pages;
  for (const auto& [screen, place] : topics) {
    SCOPED_TRACE(screen.toStdString());
    // QUELVAR and PREVIEW are windows the program builds itself, so they need neither a template
    // nor a setScreenName call.
    const bool built = screen == u"QUELVAR"_s || screen == u"PREVIEW"_s;
    EXPECT_TRUE(built || named.count(screen) || !kit::gui::templatePath(screen).isEmpty()) << "no such screen";
    testsupport::expectHelpSection(place);
    pages.insert(place.topic);
  }
  // The reverse check: a screen name set in code but missing from the index fails.
  for (const QString& screen : named) EXPECT_TRUE(topics.count(screen)) << screen.toStdString() << " is named for nothing";
  // Student file, enrolment, attendance, exams, outcomes, grade entry,
  // notices, notifications, pay slips, directory, print preview.
  EXPECT_GE(pages.size(), 12u);
  // Each distinct topic page must pass the usefulness check, and so must the index page.
  for (int topic : pages) testsupport::expectUsefulHelpPage(topic);
  testsupport::expectUsefulHelpIndex();
}

// F1 on the main window opens the page and section its menu entry
// "Ayuda..." opens.
TEST(Help, F1OnTheMainWindowOpensThePageOfItsHelpEntry) {
  shell::resetState();
  shell::clearFeatures();
  shell::registerHelpTopics();
  QApplication::setQuitOnLastWindowClosed(false);
  ScriptedUser user;
  ManualClock clock;
  // Starts the timer at the current time, so the menu action is not held up by a re-validation.
  shell::OMAIN().mESPERADORT = clock.elapsedMs();
  ShownWindow shown;
  shell::MainWindow& window = shown.window;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  window.menuAction(u"&Ayuda..."_s)->trigger();
  const testsupport::HelpShown fromMenu = testsupport::helpShown();
  EXPECT_EQ(fromMenu.heading, u"Pantalla principal"_s) << "topic 0 at the main window's section";
  // F1 is sent to the native window, as the window system delivers it, and must show the same text
  // and heading as the menu entry.
  QTest::keyClick(window.windowHandle(), Qt::Key_F1);
  const testsupport::HelpShown fromKey = testsupport::helpShown();
  EXPECT_EQ(fromKey.text, fromMenu.text);
  EXPECT_EQ(fromKey.heading, fromMenu.heading);
}

// F1 in the print preview opens the preview's page.
TEST(Help, F1InThePrintPreviewOpensItsPage) {
  shell::registerHelpTopics();
  printing::registerPreview();
  ScriptedUser user;
  QString shown;
  // With a modal job, End() opens the preview and waits, so the handler must be registered before
  // End().
  user.onWindow(u"PREVIEW"_s, [&](kit::gui::Window& window) {
    QTest::keyClick(window.windowHandle(), Qt::Key_F1);
    shown = testsupport::helpPageShown();
    // Closing the preview lets End() return.
    window.close();
  });
  auto job = kit::print::Printer::begin({.document = u"Ayuda"_s, .modal = true, .paper = kit::print::Paper::A4});
  job->StartPage();
  job->CmSay(2, 2, u"Página"_s, job->font(u"Tahoma"_s, 12));
  job->EndPage();
  job->End();
  user.verifyDone();
  EXPECT_TRUE(shown.contains(u"Vista previa de impresión"_s)) << shown.toStdString();
}

// The help that F1 opens in the preview, closed with Escape, gives the
// keyboard back to the preview, whose Escape then closes it and leaves the
// screen under it open. Through the window system, for a job that waits and
// one that does not (whose help belongs to the screen under the preview).
TEST(Help, TheHelpOfThePreviewGivesTheKeyboardBackToIt) {
  shell::registerHelpTopics();
  printing::registerPreview();
  // A modal job's preview opens inside End(). A non-modal one is still open after End() returns
  // and is found through openPreviews().
  for (const bool modal : {true, false}) {
    SCOPED_TRACE(modal ? "a job that waits" : "a job that does not wait");
    ScriptedUser user;
    kit::gui::Dialog screen(u"MENSAJE"_s);
    bool used = false;
    const auto inPreview = [&](kit::gui::Window& window) {
      // Keyboard focus counts as the application's focus window being this widget's native window.
      const auto hasKeyboard = [](QWidget* w) { return QGuiApplication::focusWindow() == w->windowHandle(); };
      ASSERT_TRUE(QTest::qWaitFor([&] { return hasKeyboard(&window); }, 2000));
      QTest::keyClick(window.windowHandle(), Qt::Key_F1);
      QWidget* help = nullptr;
      // The help window may appear asynchronously, so the test polls for up to 2 s.
      ASSERT_TRUE(QTest::qWaitFor([&] { return (help = testsupport::shownHelpWindow()) != nullptr; }, 2000));
      ASSERT_TRUE(QTest::qWaitFor([&] { return hasKeyboard(help); }, 2000));
      QTest::keyClick(help->windowHandle(), Qt::Key_Escape);
      ASSERT_TRUE(QTest::qWaitFor([] { return testsupport::shownHelpWindow() == nullptr; }, 2000));
      EXPECT_TRUE(QTest::qWaitFor([&] { return hasKeyboard(&window); }, 2000)) << "the keyboard is the preview's again";
      QPointer<kit::gui::Window> open(&window);
      // Escape goes to whichever window now holds the focus; it must be the preview, which then
      // closes.
      if (QWindow* focus = QGuiApplication::focusWindow()) QTest::keyClick(focus, Qt::Key_Escape);
      EXPECT_TRUE(QTest::qWaitFor([&] { return !open || !open->isVisible(); }, 2000)) << "Escape closed the preview";
      EXPECT_TRUE(screen.isVisible()) << "and left the screen under it open";
      // Closes a preview that is still visible, so a failed pass does not leave it open for the
      // next one.
      if (open && open->isVisible()) open->close();
      used = true;
    };
    user.onDialog(u"MENSAJE"_s, [&](DialogDriver& d) {
      auto job = kit::print::Printer::begin({.document = u"Ayuda"_s, .modal = modal, .paper = kit::print::Paper::A4});
      job->StartPage();
      job->CmSay(2, 2, u"Página"_s, job->font(u"Tahoma"_s, 12));
      job->EndPage();
      if (modal) {
        user.onWindow(u"PREVIEW"_s, inPreview);
        job->End();
      } else {
        job->End();
        const auto previews = printing::openPreviews();
        ASSERT_FALSE(previews.empty());
        inPreview(*previews.back()->window());
      }
      // Escapes MENSAJE if it is still open, so exec() returns and the loop can continue.
      if (d.isOpen()) d.escape();
    });
    screen.exec();
    user.verifyDone();
    EXPECT_TRUE(used);
  }
}

TEST(State, VersionAndFileNames) {
  // The version is the date's two-digit year, month and day, each two digits and dot-separated,
  // followed by ".0".
  EXPECT_EQ(shell::versionOf(QDate(2024, 12, 31)), u"24.12.31.0"_s);
  EXPECT_EQ(shell::versionOf(QDate(2025, 3, 7)), u"25.03.07.0"_s);
  // GETONLYNAME keeps the text after the last backslash, returns a name with no backslash as it
  // is, and returns empty for empty.
  EXPECT_EQ(shell::GETONLYNAME(u"C:\\Docs\\plan 2025.doc"_s), u"plan 2025.doc"_s);
  EXPECT_EQ(shell::GETONLYNAME(u"plan.doc"_s), u"plan.doc"_s);
  EXPECT_EQ(shell::GETONLYNAME(QString()), QString());
}

TEST(Pictures, EveryResourceTheShellNamesExists) {
  QStringList bitmaps{u"ENPROCESO"_s, u"ESPERE"_s, u"AVISO"_s};
  // Menu and tool bar entries with a null picture pointer are skipped; every named one must load.
  for (const auto& e : shell::systemMenu()) {
    if (e.bitmap) bitmaps << QString::fromUtf16(e.bitmap);
  }
  for (const auto& e : shell::helpMenu()) {
    if (e.bitmap) bitmaps << QString::fromUtf16(e.bitmap);
  }
  for (const auto& e : shell::toolBarEntries()) {
    if (e.picture) bitmaps << QString::fromUtf16(e.picture);
  }
  for (const QString& b : bitmaps) EXPECT_FALSE(kit::gui::bitmap(b).isNull()) << b.toStdString();
  for (const QString& i : {u"TOVARK"_s, u"INFO"_s, u"ALERTA"_s, u"CLAVEPER"_s})
    EXPECT_FALSE(kit::gui::icon(i).isNull()) << i.toStdString();
  for (const auto& e : shell::toolBarEntries()) {
    if (e.picture) {
      // Tool bar pictures must be exactly 32 by 32 pixels.
      EXPECT_EQ(kit::gui::bitmap(QString::fromUtf16(e.picture)).size(), QSize(32, 32));
    }
  }
}

}  // namespace
