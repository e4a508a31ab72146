// Dialog timers, the program-wide ending, help topics and the standard
// error handler.
#include <QApplication>
#include <QDirIterator>
#include <QRegularExpression>
#include <functional>
#include <memory>
#include <set>

#include "kit/gui/resources.h"
#include <QDir>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTest>
#include <QTextBrowser>

#include <gtest/gtest.h>
#include <QFileInfo>
#include <QMessageBox>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "kit/os/errorlog.h"

#include "kit/gui/application.h"
#include "kit/gui/desktop.h"
#include "kit/gui/dialog.h"
#include "kit/gui/ending.h"
#include "kit/gui/errors.h"
#include "kit/gui/fonts.h"
#include "kit/gui/help.h"
#include "kit/gui/messages.h"
#include "help_pages.h"
#include "scripted_user.h"

using namespace Qt::StringLiterals;
using kit::gui::Dialog;
using testsupport::Box;
using testsupport::DialogDriver;
using testsupport::ManualClock;
using testsupport::ScriptedUser;

namespace {

TEST(DialogTimers, TimerNeverFiresAfterItsDialogClosed) {
  ScriptedUser user;
  ManualClock clock;
  int ticks = 0;
  auto dialog = std::make_unique<Dialog>(u"KITCAMPOS"_s);
  dialog->addTimer(1000, [&] { ++ticks; });
  user.onDialog(u"KITCAMPOS"_s, [&](DialogDriver& d) {
    clock.advance(999);
    EXPECT_EQ(ticks, 0);
    clock.advance(1);
    EXPECT_EQ(ticks, 1);
    clock.advance(2000);
    EXPECT_EQ(ticks, 3);
    d.escape();
  });
  dialog->exec();
  // The dialog object lives on after closing; its timer must not.
  clock.advance(10000);
  EXPECT_EQ(ticks, 3);
  dialog.reset();
  clock.advance(10000);
  EXPECT_EQ(ticks, 3);
}

TEST(DialogTimers, SystemClockTimerStopsWhenTheDialogCloses) {
  ScriptedUser user;
  int ticks = 0;
  Dialog dialog(u"KITCAMPOS"_s);
  dialog.addTimer(5, [&] { ++ticks; });
  user.onDialog(u"KITCAMPOS"_s, [&](DialogDriver& d) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks >= 2; }, 2000));
    d.escape();
  });
  dialog.exec();
  const int atClose = ticks;
  EXPECT_GE(atClose, 2);
  QTest::qWait(60);
  EXPECT_EQ(ticks, atClose);
}

TEST(DialogTimers, CloseAfterRunsItsActionThenCloses) {
  ScriptedUser user;
  ManualClock clock;
  int before = 0;
  Dialog dialog(u"KITCAMPOS"_s);
  dialog.onInit([&] { dialog.closeAfter(3000, [&] { ++before; }); });
  user.onDialog(u"KITCAMPOS"_s, [&](DialogDriver& d) {
    clock.advance(2999);
    EXPECT_TRUE(d.isOpen());
    clock.advance(1);
    EXPECT_FALSE(d.isOpen());
  });
  dialog.exec();
  clock.advance(10000);
  EXPECT_EQ(before, 1);
}

TEST(ProgramEnd, ClosesNestedDialogsAndLaterOnesReturnAtOnce) {
  ScriptedUser user;
  QApplication::setQuitOnLastWindowClosed(false);
  QWidget mainWindow;
  mainWindow.show();
  kit::gui::setMainWindow(&mainWindow);
  int endings = 0;
  kit::gui::whenEnding([&] { ++endings; });

  Dialog outer(u"KITCAMPOS"_s);
  int innerResult = -1;
  int laterResult = -1;
  bool questionAnswer = true;
  outer.onButton(30, [&] {
    Dialog inner(u"KITINTERNO"_s);
    innerResult = inner.exec();
    // Code after the inner dialog goes on while the calls unwind; whatever
    // it opens now returns at once, without showing.
    Dialog later(u"KITINTERNO"_s);
    laterResult = later.exec();
    questionAnswer = kit::gui::MsgYesNo(u"¿Continúa?"_s);
  });
  user.onDialog(u"KITCAMPOS"_s, [](DialogDriver& d) { d.press(30); });
  user.onDialog(u"KITINTERNO"_s, [](DialogDriver&) {
    // As the keep-alive gives up deep inside nested dialogs.
    kit::gui::endProgram();
    kit::gui::endProgram();
  });
  EXPECT_EQ(outer.exec(), QDialog::Rejected);
  EXPECT_EQ(innerResult, QDialog::Rejected);
  EXPECT_EQ(laterResult, QDialog::Rejected);
  EXPECT_FALSE(questionAnswer);
  EXPECT_EQ(endings, 1);
  EXPECT_FALSE(mainWindow.isVisible());
  EXPECT_EQ(user.dialogs(), (QStringList{u"KITCAMPOS"_s, u"KITINTERNO"_s}));
  EXPECT_EQ(Dialog(u"KITINTERNO"_s).exec(), QDialog::Rejected);
  kit::gui::setMainWindow(nullptr);
  kit::gui::restartProgram();
  QApplication::setQuitOnLastWindowClosed(true);
}

TEST(Controls, ADialogOpenedOverAnotherKeepsItsControlsToItself) {
  ScriptedUser user;
  Dialog outer(u"KITCAMPOS"_s);
  QWidget* outerButton = outer.control<QWidget>(30);
  ASSERT_NE(outerButton, nullptr);
  QWidget* seenFromInner = nullptr;
  QWidget* innerButton = nullptr;
  outer.onButton(30, [&] {
    Dialog inner(u"KITCAMPOS"_s);
    innerButton = inner.control<QWidget>(30);
    // The outer dialog still finds its own control while the same template
    // is open over it.
    seenFromInner = outer.control<QWidget>(30);
  });
  user.onDialog(u"KITCAMPOS"_s, [](DialogDriver& d) {
    d.press(30);
    d.escape();
  });
  outer.exec();
  EXPECT_EQ(seenFromInner, outerButton);
  EXPECT_NE(innerButton, outerButton);
}

TEST(Help, TopicsOpenInTheHelpWindowAndAMissingOneSaysSo) {
  ScriptedUser user;
  QString shown;
  user.onWindow(u"AYUDA"_s, [&](kit::gui::Window& w) {
    shown = w.findChild<QTextBrowser*>()->toPlainText();
    w.close();
  });
  user.onWindow(u"AYUDA"_s, [&](kit::gui::Window& w) {
    shown = w.findChild<QTextBrowser*>()->toPlainText();
    w.close();
  });
  // A right click on a dialog with a help topic.
  Dialog dialog(u"KITCAMPOS"_s);
  dialog.setHelpTopic(901);
  user.onDialog(u"KITCAMPOS"_s, [&](DialogDriver& d) {
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(2, 2), d.dialog().mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(&d.dialog(), &click);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shown.isEmpty(); }, 2000));
    d.escape();
  });
  dialog.exec();
  EXPECT_TRUE(shown.contains(u"Ayuda del tema 901."_s)) << shown.toStdString();
  shown.clear();
  kit::gui::showHelp(77);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !shown.isEmpty(); }, 2000));
  EXPECT_EQ(shown, kit::gui::missingTopicText(77));
}

// Help asked for over a modal dialog comes in a window the dialog does not
// block: keys reach it through the window system as a person's do (a
// blocked window drops them), Escape closes it and the dialog stays open.
TEST(Help, AHelpWindowOverAModalDialogTakesTheKeyboardAndClosesWithEscape) {
  // One is open already, from the main window's time.
  kit::gui::showHelp(901);
  QWidget* before = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (before = testsupport::shownHelpWindow()) != nullptr; }, 2000));
  QPointer<QWidget> earlier = before;
  ScriptedUser user;
  Dialog dialog(u"KITCAMPOS"_s);
  dialog.setHelpTopic(901);
  user.onDialog(u"KITCAMPOS"_s, [&](DialogDriver& d) {
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(2, 2), d.dialog().mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(&d.dialog(), &click);
    QPointer<QWidget> help;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (help = testsupport::shownHelpWindow()) != nullptr; }, 2000));
    EXPECT_TRUE(help->findChild<QTextBrowser*>()->toPlainText().contains(u"Ayuda del tema 901."_s));
    QTest::keyClick(help->windowHandle(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !help || !help->isVisible(); }, 2000)) << "Escape reached the help window";
    EXPECT_TRUE(d.isOpen()) << "the dialog stays open";
    d.escape();
  });
  dialog.exec();
  user.verifyDone();
  EXPECT_FALSE(testsupport::shownHelpWindow());
  EXPECT_TRUE(earlier.isNull()) << "one help window at a time";
}

// F1 through the window system, as a person presses it.
void pressF1(QWidget* window) { QTest::keyClick(window->windowHandle(), Qt::Key_F1); }

// F1 opens the topic of the window in front: a dialog's own (the one its
// right click opens), else the one the program's index gives its screen,
// else the topic of the window under it; with none anywhere, nothing.
TEST(Help, F1OpensTheTopicOfTheWindowInFront) {
  kit::gui::setScreenTopics({{u"KITINTERNO"_s, 77}});
  const QString own = u"Ayuda del tema 901."_s;
  const QString indexed = kit::gui::missingTopicText(77);
  ScriptedUser user;
  Dialog outer(u"KITCAMPOS"_s);
  outer.setHelpTopic(901);
  QString overOuter, overInner, overIndexed, overBox;
  // Opens the dialog over the outer one and presses F1 in it.
  const auto f1Over = [&](const QString& name, QString& shown) {
    Dialog over(name);
    user.onDialog(name, [&](DialogDriver& d) {
      pressF1(&d.dialog());
      shown = testsupport::helpPageShown(1000);
      d.escape();
    });
    over.exec();
  };
  outer.onButton(30, [&] {
    f1Over(u"KITGRILLA"_s, overInner);
    f1Over(u"KITINTERNO"_s, overIndexed);
  });
  user.onDialog(u"KITCAMPOS"_s, [&](DialogDriver& d) {
    d.click(12);
    pressF1(&d.dialog());
    overOuter = testsupport::helpPageShown(1000);
    QMessageBox box(QMessageBox::Information, u"Atención"_s, u"Un aviso"_s, QMessageBox::Ok, &d.dialog());
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    pressF1(&box);
    overBox = testsupport::helpPageShown(1000);
    box.close();
    d.press(30);
    d.escape();
  });
  outer.exec();
  user.verifyDone();
  EXPECT_TRUE(overOuter.contains(own)) << overOuter.toStdString();
  EXPECT_TRUE(overBox.contains(own)) << "a box has the topic of the dialog under it";
  EXPECT_TRUE(overInner.contains(own)) << "a dialog without a topic has the one under it";
  EXPECT_EQ(overIndexed, indexed) << "the index names the screen's topic";

  // Nothing gives a topic: F1 opens nothing.
  kit::gui::setScreenTopics({});
  ScriptedUser alone;
  Dialog bare(u"KITINTERNO"_s, nullptr);
  QString shown = u"-"_s;
  alone.onDialog(u"KITINTERNO"_s, [&](DialogDriver& d) {
    pressF1(&d.dialog());
    shown = testsupport::helpPageShown(1000);
    d.escape();
  });
  bare.exec();
  EXPECT_EQ(shown, QString());
}

// Where one topic's page serves several screens, F1 and a right click open
// it at the section of the screen they were pressed on: the section the
// index names for the dialog's own topic, or the index's place of a screen
// without one; a box over a screen has that screen's place.
TEST(Help, F1AndARightClickOpenAtTheSectionOfTheScreen) {
  kit::gui::setScreenTopics({{u"KITCAMPOS"_s, {902, u"segunda"_s}},
                             {u"KITINTERNO"_s, {902, u"primera"_s}},
                             {u"KITGRILLA"_s, {902, u"segunda"_s}}});
  const auto cleanup = qScopeGuard([] { kit::gui::setScreenTopics({}); });
  ScriptedUser user;
  testsupport::HelpShown byKey, byClick, overBox, indexed, otherTopic;
  Dialog outer(u"KITCAMPOS"_s);
  outer.setHelpTopic(902);
  user.onDialog(u"KITCAMPOS"_s, [&](DialogDriver& d) {
    pressF1(&d.dialog());
    byKey = testsupport::helpShown();
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(2, 2), d.dialog().mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(&d.dialog(), &click);
    byClick = testsupport::helpShown();
    QMessageBox box(QMessageBox::Information, u"Atención"_s, u"Un aviso"_s, QMessageBox::Ok, &d.dialog());
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    pressF1(&box);
    overBox = testsupport::helpShown();
    box.close();
    d.press(30);
    d.escape();
  });
  outer.onButton(30, [&] {
    // A screen the index alone places; and one whose own topic is another.
    Dialog inner(u"KITINTERNO"_s);
    user.onDialog(u"KITINTERNO"_s, [&](DialogDriver& d) {
      pressF1(&d.dialog());
      indexed = testsupport::helpShown();
      d.escape();
    });
    inner.exec();
    Dialog grid(u"KITGRILLA"_s);
    grid.setHelpTopic(901);
    user.onDialog(u"KITGRILLA"_s, [&](DialogDriver& d) {
      pressF1(&d.dialog());
      otherTopic = testsupport::helpShown();
      d.escape();
    });
    grid.exec();
  });
  outer.exec();
  user.verifyDone();
  for (const auto& [how, shown] : {std::pair{"F1", byKey}, {"right click", byClick}, {"F1 over a box", overBox}}) {
    SCOPED_TRACE(how);
    EXPECT_EQ(shown.title, u"Tema de secciones"_s);
    EXPECT_EQ(shown.section, u"segunda"_s);
    EXPECT_EQ(shown.heading, u"Segunda pantalla"_s) << "the section is in view";
  }
  EXPECT_EQ(indexed.section, u"primera"_s);
  EXPECT_EQ(indexed.heading, u"Primera pantalla"_s);
  EXPECT_TRUE(otherTopic.text.contains(u"Ayuda del tema 901."_s)) << "its own topic, at the top";
  EXPECT_EQ(otherTopic.section, QString());
}

// After a link the help window goes back to the page it came from, and its
// index leads to every page; both by their buttons, through the window
// system as a person clicks them.
TEST(Help, TheHelpWindowGoesBackAfterALinkAndShowsItsIndex) {
  kit::gui::showHelp(902);
  QWidget* help = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (help = testsupport::shownHelpWindow()) != nullptr; }, 2000));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(help));
  QPointer<QWidget> open(help);
  const auto cleanup = qScopeGuard([&] {
    if (open) open->close();
  });
  auto* browser = help->findChild<QTextBrowser*>();
  auto* back = help->findChild<QPushButton*>(u"back"_s);
  auto* contents = help->findChild<QPushButton*>(u"index"_s);
  ASSERT_TRUE(browser && back && contents);
  const auto click = [help](QWidget* w, QPoint at) {
    QTest::mouseClick(help->windowHandle(), Qt::LeftButton, Qt::NoModifier, w->mapTo(help, at));
  };
  const auto press = [&](QPushButton* b) { click(b, b->rect().center()); };
  EXPECT_FALSE(back->isEnabled()) << "nothing to go back to yet";

  // The link "tema 901", where the page shows it.
  QTextCursor link = browser->document()->find(u"tema 901"_s);
  ASSERT_FALSE(link.isNull());
  link.setPosition(link.selectionStart() + 2);
  const QPoint at = browser->cursorRect(link).center();
  click(browser->viewport(), at);
  ASSERT_TRUE(QTest::qWaitFor([&] { return browser->toPlainText().contains(u"Ayuda del tema 901."_s); }, 2000))
      << "the link led to its page";
  ASSERT_TRUE(back->isEnabled());
  press(back);
  EXPECT_EQ(browser->documentTitle(), u"Tema de secciones"_s) << "back where the link was";

  press(contents);
  EXPECT_EQ(browser->documentTitle(), u"Índice de la ayuda"_s);
  EXPECT_TRUE(browser->toPlainText().contains(u"Planilla de calificaciones"_s));
  EXPECT_TRUE(back->isEnabled());
  press(back);
  EXPECT_EQ(browser->documentTitle(), u"Tema de secciones"_s);
  testsupport::expectUsefulHelpIndex();
}

// Every help topic number that the program's code opens has its page.
TEST(Help, EveryTopicTheProgramOpensHasItsPage) {
  static const QRegularExpression call(QStringLiteral("(?:setHelpTopic|showHelp)\\((\\d+)\\)"));
  std::set<int> topics;
  QDirIterator it(QStringLiteral(QUELVAR_SOURCE_DIR "/src"), {u"*.cpp"_s, u"*.h"_s}, QDir::Files,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QFile f(it.next());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    for (const auto& m : call.globalMatch(QString::fromUtf8(f.readAll()))) topics.insert(m.captured(1).toInt());
  }
  ASSERT_GE(topics.size(), 5u) << "the sign-in, account, revalidation and course topics at least";
  for (int topic : topics) testsupport::expectUsefulHelpPage(topic);
}

// The fixed captions of every template show whole in their controls, at
// the dialog's font (the template's: no code sets a dialog's font), and
// every control stands within its dialog.
TEST(Templates, EveryCaptionShowsWhole) {
  QStringList names;
  for (QDirIterator it(u":/dialogs"_s); it.hasNext();) names << QFileInfo(it.next()).completeBaseName();
  names.sort();
  int captions = 0;
  for (const QString& name : names) {
    Dialog dialog(name);
    EXPECT_EQ(dialog.font(), kit::gui::templateFont(name)) << name.toStdString();
    for (const QString& why : testsupport::cutCaptions(dialog, &captions))
      ADD_FAILURE() << name.toStdString() << " " << why.toStdString();
    // Each control within the dialog or the control that holds it: a
    // template property out of place (a font inside the geometry) leaves
    // the dialog without its size.
    for (const QWidget* w : dialog.findChildren<QWidget*>()) {
      const QWidget* in = w->parentWidget();
      if (w->isWindow() || kit::gui::controlId(w) == 0 || !in ||
          (in != &dialog && kit::gui::controlId(in) == 0))
        continue;
      EXPECT_TRUE(in->rect().contains(w->geometry()))
          << name.toStdString() << " " << w->objectName().toStdString() << " at " << w->x() << "," << w->y()
          << " " << w->width() << "x" << w->height() << " is outside " << in->objectName().toStdString()
          << " of " << in->width() << "x" << in->height();
    }
  }
  EXPECT_GT(captions, 500);
}

TEST(FileChooser, PatternsIgnoreLetterCase) {
  QTemporaryDir dir;
  for (const QString& name : {u"FOTO.JPG"_s, u"otra.jpg"_s, u"nota.txt"_s}) {
    QFile f(dir.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  EXPECT_EQ(kit::gui::nameFilters(u"Archivos JPG (*.jpg) | *.jpg"_s), QStringList{u"Archivos JPG (*.jpg)"_s});
  ScriptedUser user;
  QStringList listed;
  user.onFileDialog([&](QFileDialog& d) {
    // What the chooser lists under its filter.
    auto* view = d.findChild<QAbstractItemView*>(u"listView"_s);
    ASSERT_NE(view, nullptr);
    const QModelIndex root = view->rootIndex();
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->model()->rowCount(root) >= 2; }, 3000));
    for (int i = 0; i < view->model()->rowCount(root); ++i) listed << view->model()->index(i, 0, root).data().toString();
    testsupport::chooseFile(d, dir.filePath(u"FOTO.JPG"_s));
  });
  const QString chosen =
      kit::gui::chooseFileToOpen(u"Seleccionar Fotografía"_s, u"Archivos JPG (*.jpg) | *.jpg"_s, dir.path());
  listed.sort();
  EXPECT_EQ(listed, (QStringList{u"FOTO.JPG"_s, u"otra.jpg"_s}));
  EXPECT_EQ(chosen, dir.filePath(u"FOTO.JPG"_s));
}

// A documents folder of the user's own (XDG) while it lives.
struct UserDocuments {
  QTemporaryDir config, folder;
  QByteArray before = qgetenv("XDG_CONFIG_HOME");

  UserDocuments() {
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    use(folder.path());
  }
  ~UserDocuments() { qputenv("XDG_CONFIG_HOME", before); }
  void use(const QString& path) {
    QFile dirs(config.filePath(u"user-dirs.dirs"_s));
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    dirs.write("XDG_DOCUMENTS_DIR=\"" + path.toLocal8Bit() + "\"\n");
  }
};

// Choosers that save start in the user's documents folder (XDG), not in the
// program's folder; one given a folder starts there, and without a documents
// folder the home folder serves.
TEST(FileChooser, SavingStartsInTheDocumentsFolder) {
  UserDocuments documents;
  QTemporaryDir other;
  ASSERT_NE(QDir(documents.folder.path()), QDir::current());
  struct Case {
    const char* name;
    std::function<QString()> open;
    QString start;
  };
  const std::vector<Case> cases = {
      {"a file to save", [] { return kit::gui::chooseFileToSave(u"Fichero a guardar"_s, u"PDF (*.pdf) | *.pdf"_s); },
       documents.folder.path()},
      {"a folder to save into",
       [] { return kit::gui::chooseFolder(u"Seleccione un destino para descargar el archivo"_s); },
       documents.folder.path()},
      {"a folder given", [&] { return kit::gui::chooseFileToSave(u"Guardar"_s, QString(), other.path()); },
       other.path()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedUser user;
    QString start;
    user.onFileDialog([&](QFileDialog& d) {
      start = d.directory().absolutePath();
      d.reject();
    });
    c.open();
    EXPECT_EQ(QDir(start), QDir(c.start));
  }
  documents.use(documents.config.filePath(u"no-existe"_s));
  EXPECT_EQ(QDir(kit::gui::documentsFolder()), QDir::home());
}

// A chooser that opens a file (a plan to upload, an attachment) starts in
// the user's documents folder, never in the program's folder it runs in,
// then where the last file was chosen while that folder is there.
TEST(FileChooser, OpeningStartsInTheDocumentsThenWhereTheLastFileWasChosen) {
  UserDocuments documents;
  QTemporaryDir program;
  auto other = std::make_unique<QTemporaryDir>();
  const QString chosen = other->filePath(u"plan.doc"_s);
  const QString otherFolder = QDir(other->path()).canonicalPath();
  QFile file(chosen);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  const QString current = QDir::currentPath();
  QDir::setCurrent(program.path());
  const auto back = qScopeGuard([&] { QDir::setCurrent(current); });
  ScriptedUser user;
  QStringList starts;
  auto open = [] {
    return kit::gui::chooseFileToOpen(u"Seleccione el archivo a Adjuntar"_s, u"Todos los Archivos (*.*) | *.*"_s);
  };
  user.onFileDialog([&](QFileDialog& d) {
    starts << QDir(d.directory()).canonicalPath();
    testsupport::chooseFile(d, chosen);
  });
  EXPECT_EQ(open(), chosen);
  for (int i = 0; i < 2; ++i) {
    user.onFileDialog([&](QFileDialog& d) {
      starts << QDir(d.directory()).canonicalPath();
      d.reject();
    });
    EXPECT_EQ(open(), QString());
    other.reset();  // the folder of the last file is gone
  }
  const QString docs = QDir(documents.folder.path()).canonicalPath();
  EXPECT_EQ(starts, (QStringList{docs, otherFolder, docs}));
}

// The chooser's files show their dates and sizes in the program's locale
// whatever the machine's (the tests run under the C locale), with Qt's
// headings in Spanish.
TEST(FileChooser, FilesShowInTheProgramsLocale) {
  const QLocale before;
  const auto restore = qScopeGuard([&] { QLocale::setDefault(before); });
  kit::gui::useProgramLocale();
  QTemporaryDir dir;
  const QDateTime modified(QDate(2025, 12, 16), QTime(10, 30));
  QFile file(dir.filePath(u"plan.txt"_s));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QByteArray(1536, 'x'));
  file.close();
  // Set once written: the writing would set it again.
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
  file.close();
  ScriptedUser user;
  QString date, size, heading;
  user.onFileDialog([&](QFileDialog& d) {
    auto* view = d.findChild<QAbstractItemView*>(u"treeView"_s);
    ASSERT_NE(view, nullptr);
    const QModelIndex root = view->rootIndex();
    QAbstractItemModel* model = view->model();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->rowCount(root) == 1; }, 3000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->index(0, 3, root).data().toString().isEmpty(); }, 3000));
    date = model->index(0, 3, root).data().toString();
    size = model->index(0, 1, root).data().toString();
    heading = model->headerData(3, Qt::Horizontal).toString();
    d.reject();
  });
  kit::gui::chooseFileToOpen(u"Seleccione Archivo"_s, QString(), dir.path());
  const QLocale spanish(QLocale::Spanish, QLocale::Argentina);
  EXPECT_EQ(date, spanish.toString(modified, QLocale::ShortFormat));
  EXPECT_EQ(date, u"16/12/25 10:30"_s);
  EXPECT_EQ(size, spanish.formattedDataSize(1536));
  EXPECT_TRUE(size.contains(u','));
  EXPECT_NE(heading, u"Date Modified"_s);
}

// Layout by character cells needs the named faces, or their metric twins, to
// be the ones actually drawn with.
TEST(Fonts, EveryFaceTheScreensNameIsInstalled) {
  const std::vector<std::pair<QString, QString>> faces = {
      {u"Tahoma"_s, u"Tahoma"_s},           {u"MS Sans Serif"_s, u"MS Sans Serif"_s},
      {u"Courier New"_s, u"Liberation Mono"_s}, {u"Calibri"_s, u"Carlito"_s},
      {u"Candara"_s, u"Carlito"_s},         {u"Monotype Corsiva"_s, u"Z003"_s},
      {u"Britannic Bold"_s, u"URW Gothic"_s},
  };
  for (const auto& [name, face] : faces) {
    const QFont f = kit::gui::font(name, -11);
    // Qt adds the foundry ("Z003 [urw]") where two foundries ship a family.
    EXPECT_TRUE(QFontInfo(f).family().startsWith(face)) << name.toStdString() << ": " << QFontInfo(f).family().toStdString();
    // MS Sans Serif, as on Windows, comes in fixed sizes only.
    if (name != u"MS Sans Serif"_s) {
      EXPECT_EQ(QFontInfo(f).pixelSize(), 11) << name.toStdString();
    }
  }
  // A template or style sheet that names the face finds it too.
  QFont named(u"Courier New"_s);
  EXPECT_EQ(QFontInfo(named).family(), u"Liberation Mono"_s);
}

struct Ended {
  int code;
};

TEST(ErrorHandler, WritesErrorLogShowsItAndEnds) {
  QTemporaryDir dir;
  const QString before = QDir::currentPath();
  QDir::setCurrent(dir.path());
  ScriptedUser user;
  QString shown;
  user.onDialog(u"ERRORSYS"_s, [&](DialogDriver& d) {
    shown = d.control<QPlainTextEdit>(101)->toPlainText();
    d.press(102);
  });
  kit::gui::setErrorExit([](int code) { throw Ended{code}; });
  int code = 0;
  try {
    kit::gui::reportUnexpectedError(u"División por cero"_s);
  } catch (const Ended& e) {
    code = e.code;
  }
  kit::gui::setErrorExit({});
  QDir::setCurrent(before);
  EXPECT_EQ(code, 1);
  EXPECT_FALSE(QFileInfo::exists(dir.filePath(u"error.log"_s))) << "not in the current folder";
  QFile log(kit::os::errorLogPath());
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QString written = QString::fromUtf8(log.readAll());
  EXPECT_TRUE(written.contains(u"Error: División por cero"_s));
  // The call stack, with its function names.
  EXPECT_TRUE(written.contains(u"testing::Test::Run"_s)) << written.toStdString();
  EXPECT_EQ(shown.trimmed(), written.trimmed());
}

}  // namespace
