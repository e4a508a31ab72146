// The preview on the offscreen platform: modal and modeless jobs and their
// page files, opened over a modal screen, closing by Esc and by the
// program's ending, the view states of bar and menu, the thumbnails, the
// magnifier, the page-range dialog, the page set-up and printing, the PDF
// files and the e-mail PDF, with a scripted user.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPageSetupDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include "kit/gui/controls.h"
#include "kit/gui/desktop.h"
#include "kit/gui/ending.h"
#include "kit/os/process.h"
#include "kit/print/output.h"
#include "kit/print/printer.h"
#include "pdf_reader.h"
#include "kit/gui/dialog.h"
#include "printing/preview.h"
#include "printing/preview_user.h"
#include "scripted_user.h"
#include "standing.h"

using namespace Qt::StringLiterals;
using kit::print::Printer;
using printing::PageControl;
using printing::TPreview;
using testsupport::Answer;
using testsupport::Box;
using testsupport::BoxRecord;
using testsupport::DialogDriver;
using testsupport::ScriptedUser;

namespace {

class Preview : public ::testing::Test {
 protected:
  void SetUp() override { printing::registerPreview(); }
  void TearDown() override {
    for (TPreview* p : printing::openPreviews()) {
      if (p->window()) p->window()->close();
    }
    QApplication::processEvents();
    kit::print::setPrintToFile(QString());
    kit::gui::restartProgram();
  }

  static std::shared_ptr<Printer> job(const QString& name, int pages, bool modal) {
    auto prn = Printer::begin({.document = name, .modal = modal, .paper = kit::print::Paper::A4});
    for (int n = 1; n <= pages; ++n) {
      prn->StartPage();
      prn->CmSay(2, 2, u"Pagina%1"_s.arg(n), prn->font(u"Tahoma"_s, 12));
      prn->EndPage();
    }
    return prn;
  }

  static TPreview* current() {
    const auto list = printing::openPreviews();
    return list.empty() ? nullptr : list.back();
  }

  // The preview of a job of that many pages that does not wait for it.
  static TPreview* shown(const QString& name, int pages) {
    job(name, pages, false)->End();
    return current();
  }

  // A click on one of the preview's controls through the window system
  // (the test's screen, screen.json, is as wide as a school's desktop).
  static void clickOn(TPreview& p, QWidget* control) {
    ASSERT_TRUE(control);
    ASSERT_TRUE(control->isVisible()) << "on the bar";
    QWidget* window = p.window();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      control->mapTo(window, control->rect().center()));
  }
  static QWidget* barButton(TPreview& p, const QString& bitmap) {
    for (QAction* a : p.bar()->actions()) {
      if (a->property("bitmap").toString() == bitmap) return p.bar()->widgetForAction(a);
    }
    return nullptr;
  }
  static QWidget* button(TPreview& p, const QString& name) { return p.window()->findChild<QPushButton*>(name); }

  static QStringList words(const QString& file) {
    QStringList out;
    const int pages = testsupport::pdfInfo(file).pages;
    for (int p = 1; p <= pages; ++p) {
      for (const auto& w : testsupport::pdfWords(file, p)) out << w.text;
    }
    return out;
  }

  QTemporaryDir dir;
};

TEST_F(Preview, ModalJobWaitsAndItsFilesGoWhenEscClosesIt) {
  ScriptedUser user;
  auto prn = job(u"Modal"_s, 3, true);
  const QString folder = prn->folder();
  const QStringList files = prn->aMeta();
  bool seen = false;
  user.onWindow(u"PREVIEW"_s, [&](kit::gui::Window& window) {
    seen = true;
    EXPECT_TRUE(window.isWaitedOn());
    EXPECT_TRUE(window.isMaximized());
    EXPECT_EQ(window.windowTitle(), u"Modal"_s);
    TPreview* p = current();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->thumbnails()->count(), 3);
    EXPECT_EQ(p->pageLabel()->text(), u"Página: 1 / 3"_s);
    for (const QString& f : files) EXPECT_TRUE(QFile::exists(f));
    // Keyboard on the page: Page Down shows page 2.
    QTest::keyClick(p->pageControl(1), Qt::Key_PageDown);
    EXPECT_EQ(p->model().nPage(), 2);
    EXPECT_EQ(p->pageControl(1)->page(), 2);
    QTest::keyClick(p->pageControl(1), Qt::Key_Escape);
  });
  prn->End();  // returns once the preview has closed
  EXPECT_TRUE(seen);
  for (const QString& f : files) EXPECT_FALSE(QFile::exists(f));
  EXPECT_FALSE(QDir(folder).exists());
  QApplication::processEvents();
  EXPECT_TRUE(printing::openPreviews().empty());
}

TEST_F(Preview, ModelessJobsReturnAndKeepTheirOwnFiles) {
  auto a = job(u"Primero"_s, 2, false);
  auto b = job(u"Segundo"_s, 1, false);
  const QStringList filesA = a->aMeta(), filesB = b->aMeta();
  a->End();
  b->End();
  const auto open = printing::openPreviews();
  ASSERT_EQ(open.size(), 2u);
  EXPECT_TRUE(open[0]->window()->isVisible());
  EXPECT_TRUE(open[1]->window()->isVisible());
  EXPECT_NE(a->folder(), b->folder());
  open[0]->window()->close();
  QApplication::processEvents();
  for (const QString& f : filesA) EXPECT_FALSE(QFile::exists(f));
  for (const QString& f : filesB) EXPECT_TRUE(QFile::exists(f));
  ASSERT_EQ(printing::openPreviews().size(), 1u);
  EXPECT_EQ(printing::openPreviews().front()->device().cDocument(), u"Segundo"_s);
}

TEST_F(Preview, TheProgramsEndingClosesAWaitingPreview) {
  ScriptedUser user;
  auto prn = job(u"Fin"_s, 2, true);
  const QStringList files = prn->aMeta();
  user.onWindow(u"PREVIEW"_s, [&](kit::gui::Window&) { kit::gui::endProgram(); });
  prn->End();
  for (const QString& f : files) EXPECT_FALSE(QFile::exists(f));
}

// A modal job printed from a modal screen (the grade book, the pay slip):
// the preview takes the person's clicks and keys, and the screen under it
// takes none until it closes.
TEST_F(Preview, AModalPreviewOverAModalScreenTakesInputAndHoldsTheScreen) {
  ScriptedUser user;
  kit::gui::Dialog screen(u"MENSAJE"_s);
  bool seen = false;
  user.onDialog(u"MENSAJE"_s, [&](DialogDriver& d) {
    user.onWindow(u"PREVIEW"_s, [&](kit::gui::Window& window) {
      seen = true;
      EXPECT_EQ(window.parentWidget(), &screen) << "the preview belongs to the screen that printed";
      testsupport::usePreviewAndLeave(window, &screen);
    });
    job(u"Modal"_s, 2, true)->End();
    EXPECT_TRUE(d.isOpen());
    d.escape();
  });
  screen.exec();
  EXPECT_TRUE(seen);
  user.verifyDone();
}

// A job that does not wait (the class sheets) opens beside the screen that
// printed: both take input, and the preview stays open and usable once that
// screen has closed.
TEST_F(Preview, AModelessPreviewOverAModalScreenTakesInputAndOutlivesIt) {
  ScriptedUser user;
  auto prn = job(u"Planilla"_s, 3, false);
  const QStringList files = prn->aMeta();
  QPointer<kit::gui::Window> window;
  {
    kit::gui::Dialog screen(u"MENSAJE"_s);
    user.onDialog(u"MENSAJE"_s, [&](DialogDriver&) {
      prn->End();
      TPreview* p = current();
      ASSERT_TRUE(p);
      window = p->window();
      QTest::keyClick(window->windowHandle(), Qt::Key_PageDown);
      EXPECT_EQ(p->model().nPage(), 2) << "the preview took the key";
      QTest::keyClick(screen.windowHandle(), Qt::Key_Escape);
      EXPECT_TRUE(QTest::qWaitFor([&] { return !screen.isVisible(); }, 2000)) << "the screen took its key too";
    });
    screen.exec();
  }
  ASSERT_TRUE(window);
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(window->isMaximized());
  TPreview* p = current();
  ASSERT_TRUE(p);
  QTest::keyClick(window->windowHandle(), Qt::Key_PageDown);
  EXPECT_EQ(p->model().nPage(), 3) << "the preview still takes keys";
  for (const QString& f : files) EXPECT_TRUE(QFile::exists(f));
  QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
  QApplication::processEvents();
  EXPECT_TRUE(printing::openPreviews().empty());
  for (const QString& f : files) EXPECT_FALSE(QFile::exists(f));
}

TEST_F(Preview, AJobWithoutPagesOpensNothing) {
  auto prn = Printer::begin({.document = u"Vacio"_s, .modal = true});
  const QString folder = prn->folder();
  prn->End();
  EXPECT_TRUE(printing::openPreviews().empty());
  EXPECT_FALSE(QDir(folder).exists());
}

TEST_F(Preview, PageEntryRefusesPagesOutsideTheJob) {
  TPreview* p = shown(u"Entrada"_s, 12);
  ASSERT_TRUE(p);
  kit::gui::Entry* entry = p->pageEntry();
  for (const QString& bad : {u"0"_s, u"13"_s}) {
    entry->setFocus();
    entry->setValue(bad);
    EXPECT_FALSE(entry->runCheck()) << bad.toStdString();
    EXPECT_EQ(p->model().nPage(), 1);
  }
  entry->setValue(u"11"_s);
  EXPECT_TRUE(entry->runCheck());
  EXPECT_EQ(p->model().nPage(), 11);
  EXPECT_EQ(p->pageLabel()->text(), u"Página: 11 / 12"_s);
  // A thumbnail goes to its page.
  p->thumbnails()->setCurrentRow(4);
  EXPECT_EQ(p->model().nPage(), 5);
}

// On a desktop of 1024 pixels across, the narrowest a school still has, the
// whole bar is there to be clicked, for a job of many pages: nothing hides
// behind the bar's overflow arrow.
TEST_F(Preview, TheWholeBarFitsADesktopOf1024Pixels) {
  TPreview* p = shown(u"Barra"_s, 250);
  ASSERT_TRUE(p);
  QWidget* window = p->window();
  window->showNormal();
  window->setGeometry(0, 0, 1024, 768);
  QApplication::processEvents();
  ASSERT_EQ(window->width(), 1024);
  for (QAction* a : p->bar()->actions()) {
    if (a->isSeparator()) continue;
    QWidget* w = p->bar()->widgetForAction(a);
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString() << " " << a->text().toStdString();
    EXPECT_LE(w->mapTo(window, QPoint(w->width(), 0)).x(), window->width()) << w->objectName().toStdString();
  }
}

// The bar's buttons and the menu's items say what the view is after every
// change of it, so that each one does what its picture or caption says.
struct ViewStep {
  const char* name;
  std::function<void(TPreview&)> act;
  bool zoomed, twoPages;
  int factor;
};

TEST_F(Preview, BarAndMenuFollowEveryChangeOfTheView) {
  const auto menu = [](int string) { return [string](TPreview& p) { p.menuItem(string)->trigger(); }; };
  const auto factorItem = [](int n) {
    return [n](TPreview& p) {
      QMenu* view = nullptr;
      for (QMenu* m : p.window()->findChildren<QMenu*>()) {
        if (m->title() == u"&Vista"_s) view = m;
      }
      ASSERT_TRUE(view);
      view->actions().at(n - 1)->trigger();
    };
  };
  const auto zoomListDown = [](int times) {
    return [times](TPreview& p) {
      p.zoomList()->setFocus();
      for (int i = 0; i < times; ++i) QTest::keyClick(p.zoomList(), Qt::Key_Down);
    };
  };
  const auto button = [](const QString& bitmap) {
    return [bitmap](TPreview& p) {
      for (QAction* a : p.bar()->actions()) {
        if (a->property("bitmap").toString() == bitmap) return a->trigger();
      }
      ADD_FAILURE() << "no button " << bitmap.toStdString();
    };
  };
  const std::vector<ViewStep> steps = {
      {"150 % from the zoom list", zoomListDown(5), true, false, 6},
      {"the menu's unzoom", menu(12), false, false, 1},
      {"the menu's two pages", menu(13), false, true, 1},
      {"a factor from the menu leaves two pages", factorItem(3), true, false, 3},
      {"two pages again from the menu", menu(13), false, true, 1},
      {"the menu's one page", menu(14), false, false, 1},
      {"the zoom-in button", button(u"ZOOM"_s), true, false, 1},
      {"the menu's unzoom after it", menu(12), false, false, 1},
      {"a double click on the page", [](TPreview& p) { QTest::mouseDClick(p.pageControl(1), Qt::LeftButton); },
       true, false, 1},
      {"the unzoom button", button(u"UNZOOM"_s), false, false, 1},
  };
  TPreview* p = shown(u"Vista"_s, 3);
  ASSERT_TRUE(p);
  for (const ViewStep& step : steps) {
    SCOPED_TRACE(step.name);
    step.act(*p);
    EXPECT_EQ(p->model().lZoom(), step.zoomed);
    EXPECT_EQ(p->model().lTwoPages(), step.twoPages);
    EXPECT_EQ(p->model().nZFactor(), step.factor);
    EXPECT_EQ(p->zoomList()->currentIndex() + 1, step.factor);
    EXPECT_EQ(p->menuItem(11)->isEnabled(), !step.zoomed) << "zoom";
    EXPECT_EQ(p->menuItem(12)->isEnabled(), step.zoomed) << "unzoom";
    EXPECT_EQ(p->menuItem(13)->isEnabled(), !step.twoPages) << "two pages";
    EXPECT_EQ(p->menuItem(14)->isEnabled(), step.twoPages) << "one page";
    QStringList bitmaps;
    for (QAction* a : p->bar()->actions()) bitmaps << a->property("bitmap").toString();
    EXPECT_TRUE(bitmaps.contains(step.zoomed ? u"UNZOOM"_s : u"ZOOM"_s)) << bitmaps.join(u' ').toStdString();
    EXPECT_EQ(bitmaps.contains(u"ONE_PAGE"_s), step.twoPages) << bitmaps.join(u' ').toStdString();
  }
}

// The thumbnails' selection does not follow the bar's moves; a click on the
// thumbnail that is still selected goes to its page all the same.
TEST_F(Preview, AClickOnAThumbnailAlwaysGoesToItsPage) {
  TPreview* p = shown(u"Miniaturas"_s, 4);
  ASSERT_TRUE(p);
  QListWidget* list = p->thumbnails();
  const auto clickThumbnail = [&](int page) {
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualItemRect(list->item(page - 1)).center());
  };
  clickThumbnail(2);
  EXPECT_EQ(p->model().nPage(), 2);
  p->NextPage();
  p->NextPage();
  ASSERT_EQ(p->model().nPage(), 4);
  clickThumbnail(2);
  EXPECT_EQ(p->model().nPage(), 2);
  EXPECT_EQ(p->pageControl(1)->page(), 2);
  EXPECT_EQ(p->pageLabel()->text(), u"Página: 2 / 4"_s);
}

// The magnifier opens beside the pointer and goes along with it, inside the
// screen: down and right of it, or on the other side near the screen's right
// and bottom edges; never under it.
TEST_F(Preview, TheMagnifierOpensBesideThePointerAndFollowsIt) {
  TPreview* p = shown(u"Lupa"_s, 2);
  ASSERT_TRUE(p);
  PageControl* page = p->pageControl(1);
  const QRect screen = page->screen()->availableGeometry();
  const QRect control(page->mapToGlobal(QPoint(0, 0)), page->size());
  for (const QPoint& at : {control.topLeft() + QPoint(20, 20), control.bottomRight() - QPoint(20, 20),
                           control.center()}) {
    SCOPED_TRACE(testing::Message() << at.x() << "," << at.y());
    const QPoint local = page->mapFromGlobal(at);
    QTest::mousePress(page, Qt::RightButton, Qt::NoModifier, local);
    QWidget* magnifier = p->magnifier();
    ASSERT_TRUE(magnifier && magnifier->isVisible());
    const auto beside = [&](QPoint pointer) {
      const QRect frame = magnifier->frameGeometry();
      EXPECT_TRUE(screen.contains(frame)) << "inside the screen";
      EXPECT_FALSE(frame.contains(pointer)) << "not under the pointer";
      EXPECT_TRUE(frame.adjusted(-40, -40, 40, 40).contains(pointer)) << "at the pointer";
    };
    beside(at);
    // Dragged with the button held, towards where it shows.
    const QPoint dragged = local + QPoint(at.x() < control.center().x() ? 60 : -60, at.y() < control.center().y() ? 30 : -30);
    QMouseEvent move(QEvent::MouseMove, dragged, page->mapToGlobal(dragged), Qt::NoButton, Qt::RightButton,
                     Qt::NoModifier);
    QApplication::sendEvent(page, &move);
    beside(page->mapToGlobal(dragged));
    QTest::mouseRelease(page, Qt::RightButton, Qt::NoModifier, dragged);
    QTest::mouseMove(page, dragged + QPoint(1, 1));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !p->magnifier(); }, 2000)) << "the next move closes it";
  }
}

// Every box, question and dialog the preview shows opens over the preview,
// never over the screen hidden under it, and once it closes the keyboard is
// the preview's again: Escape then closes the preview and leaves the screen
// open. Through the window system, for a job that waits (the grade sheet)
// and one that does not (the class sheets).
struct OverThePreview {
  const char* name;
  // Clicks the control and queues the person's answers.
  std::function<void(TPreview&, ScriptedUser&, const QString& folder)> act;
};

TEST_F(Preview, ItsBoxesAreItsOwnAndGiveTheKeyboardBackToIt) {
  const QString cannotPrint = u"/proc/ninguna/impreso.pdf"_s;
  const std::vector<OverThePreview> cases = {
      {"print, the range dialog and a failed print",
       [&](TPreview& p, ScriptedUser& user, const QString&) {
         user.onDialog(u"PRINT"_s, [](DialogDriver& d) { d.press(101); });
         user.expectBox({.kind = Box::Stop, .caption = u"Error de Impresión"_s});
         clickOn(p, barButton(p, u"PRINTER"_s));
       }},
      {"Enviar PDF, not viewed",
       [](TPreview& p, ScriptedUser& user, const QString& folder) {
         QFile::remove(folder + u"/visto.pdf"_s);
         user.answerFile(folder + u"/visto.pdf"_s);
         user.expectBox({.kind = Box::YesNo, .caption = u"Por favor seleccione"_s, .answer = Answer::No});
         clickOn(p, button(p, u"pdf"_s));
       }},
      {"Enviar PDF, viewed without a PDF program",
       [](TPreview& p, ScriptedUser& user, const QString& folder) {
         kit::gui::setUrlOpener([](const QUrl&) { return false; });
         const QString file = folder + u"/sin visor.pdf"_s;
         QFile::remove(file);
         user.answerFile(file);
         user.expectBox({.kind = Box::YesNo, .text = u"Visualizar "_s + file + u"?"_s, .answer = Answer::Yes});
         user.expectBox({.kind = Box::Alert,
                         .text = u"No hay un programa para abrir archivos PDF.\r\nEl archivo fue guardado en '"_s +
                                 file + u"'."_s});
         clickOn(p, button(p, u"pdf"_s));
         EXPECT_EQ(words(file), (QStringList{u"Pagina1"_s, u"Pagina2"_s}));
       }},
      {"Enviar PDF over a file there, not replaced",
       [](TPreview& p, ScriptedUser& user, const QString& folder) {
         const QString file = folder + u"/guardado.pdf"_s;
         QFile old(file);
         ASSERT_TRUE(old.open(QIODevice::WriteOnly));
         old.write("guardado");
         old.close();
         user.answerFile(file);
         user.expectBox({.kind = Box::NoYes, .text = u"El archivo '"_s + file + u"' ya existe, desea reemplazarlo?"_s});
         clickOn(p, button(p, u"pdf"_s));
         EXPECT_EQ(testsupport::contentsOf(file), QByteArray("guardado"));
       }},
      {"E-Mail",
       [](TPreview& p, ScriptedUser& user, const QString&) {
         user.expectBox(
             {.kind = Box::Info, .text = printing::emailUnavailableText(), .caption = u"Información"_s});
         clickOn(p, button(p, u"mail"_s));
       }},
      {"Propiedades, cancelled",
       [&](TPreview& p, ScriptedUser&, const QString&) {
         QPointer<QWidget> owner;
         QTimer watch;
         QObject::connect(&watch, &QTimer::timeout, [&] {
           auto* dialog = qobject_cast<QPageSetupDialog*>(QApplication::activeModalWidget());
           if (!dialog) return;
           watch.stop();
           owner = dialog->parentWidget()->window();
           QTest::keyClick(dialog, Qt::Key_Escape);
         });
         watch.start(10);
         clickOn(p, button(p, u"properties"_s));
         EXPECT_EQ(owner, p.window()) << "the page set-up opened over the preview";
       }},
  };
  int jobs = 0;
  const auto cleanup = qScopeGuard([] {
    const QDir temp(kit::os::tempFolder());
    for (const QString& f : temp.entryList({u"Cajas*.pdf"_s}, QDir::Files)) QFile::remove(temp.filePath(f));
  });
  for (const bool modal : {true, false}) {
    for (const OverThePreview& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << (modal ? ", a job that waits" : ", a job that does not wait"));
      // Printing goes to a file that cannot be written: the print fails, and
      // the page set-up has a printer to set up.
      kit::print::setPrintToFile(cannotPrint);
      ScriptedUser user;
      kit::gui::Dialog screen(u"MENSAJE"_s);
      bool used = false;
      const auto inPreview = [&](kit::gui::Window& window) {
        TPreview* p = testsupport::previewOf(window);
        ASSERT_TRUE(p);
        ASSERT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == window.windowHandle(); }, 2000));
        c.act(*p, user, dir.path());
        user.verifyDone();
        used = true;
        for (const BoxRecord& box : user.boxes()) EXPECT_EQ(box.over, &window) << "the box opened over the preview";
        EXPECT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == window.windowHandle(); }, 2000))
            << "the keyboard is the preview's again, not " << (QGuiApplication::focusWindow()
                                                                   ? QGuiApplication::focusWindow()->title().toStdString()
                                                                   : std::string("no window's"));
        QPointer<kit::gui::Window> open(&window);
        if (QWindow* focus = QGuiApplication::focusWindow()) QTest::keyClick(focus, Qt::Key_Escape);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !open || !open->isVisible(); }, 2000)) << "Escape closed the preview";
        EXPECT_TRUE(screen.isVisible()) << "and left the screen under it open";
        if (open && open->isVisible()) open->close();
      };
      user.onDialog(u"MENSAJE"_s, [&](DialogDriver& d) {
        // A name of its own: the e-mail PDF is named by the document and the second.
        auto prn = job(u"Cajas"_s + QString::number(++jobs), 2, modal);
        if (modal) {
          user.onWindow(u"PREVIEW"_s, inPreview);
          prn->End();
        } else {
          prn->End();
          ASSERT_TRUE(current());
          inPreview(*current()->window());
        }
        if (d.isOpen()) d.escape();
      });
      screen.exec();
      user.verifyDone();
      EXPECT_TRUE(used);
      kit::gui::setUrlOpener({});
      kit::print::setPrintToFile(QString());
      QApplication::processEvents();
    }
  }
}

// The magnifier is a frameless tool window that the page fills, and it
// magnifies in every view it opens in: twice the page as shown at least,
// also in the zoomed view.
TEST_F(Preview, TheMagnifierIsAFramelessWindowOfThePageMagnified) {
  TPreview* p = shown(u"Lupa"_s, 2);
  ASSERT_TRUE(p);
  PageControl* page = p->pageControl(1);
  for (const bool zoomed : {false, true}) {
    SCOPED_TRACE(zoomed ? "zoomed" : "one page");
    if (zoomed) {
      testsupport::clickZoom(*p);
      ASSERT_TRUE(p->model().lZoom());
      ASSERT_EQ(p->model().nZFactor(), 1);
    }
    const QPoint at = page->rect().center();
    QTest::mousePress(page, Qt::RightButton, Qt::NoModifier, at);
    QWidget* magnifier = p->magnifier();
    ASSERT_TRUE(magnifier && magnifier->isVisible());
    EXPECT_EQ(magnifier->windowType(), Qt::Tool);
    EXPECT_TRUE(magnifier->windowFlags() & Qt::FramelessWindowHint) << "no frame, no title, no window buttons";
    EXPECT_TRUE(magnifier->windowTitle().isEmpty());
    EXPECT_EQ(magnifier->size(), QSize(300, 300));
    auto* shown = magnifier->findChild<QLabel*>();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->geometry(), magnifier->rect()) << "the page fills the whole window";
    EXPECT_EQ(shown->pixmap().size(), QSize(300, 300));
    const QRectF onScreen = p->model().pageRect(page->size());
    const QImage picture = p->magnified(1);
    EXPECT_GE(picture.width(), 2 * onScreen.width() - 1) << "larger than the view shows the page";
    EXPECT_GE(picture.height(), 2 * onScreen.height() - 1);
    QTest::mouseRelease(page, Qt::RightButton, Qt::NoModifier, at);
    QTest::mouseMove(page, at + QPoint(1, 1));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !p->magnifier(); }, 2000));
  }
}

TEST_F(Preview, PrintsARangeThroughThePrintPath) {
  ScriptedUser user;
  const QString out = dir.filePath(u"impreso.pdf"_s);
  kit::print::setPrintToFile(out);
  TPreview* p = shown(u"Rango"_s, 4);
  ASSERT_TRUE(p);
  user.onDialog(u"PRINT"_s, [&](testsupport::DialogDriver& d) {
    EXPECT_FALSE(d.control(106)->isEnabled());
    d.click(105);
    EXPECT_TRUE(d.control(106)->isEnabled());
    for (const QString& bad : {u"0"_s, u"5"_s}) {
      d.type(106, bad);
      d.key(Qt::Key_Tab);
      EXPECT_EQ(d.focused(), d.control(106)) << bad.toStdString();
    }
    d.type(106, u"2"_s);
    d.key(Qt::Key_Tab);
    d.type(107, u"1"_s);  // below the first
    d.key(Qt::Key_Tab);
    EXPECT_EQ(d.focused(), d.control(107));
    d.type(107, u"3"_s);
    d.press(101);
  });
  p->PrintPage();
  EXPECT_EQ(words(out), (QStringList{u"Pagina2"_s, u"Pagina3"_s}));

  // The current page; and a range the dialog never checked is refused again.
  ASSERT_TRUE(p->GoPage(4));
  p->PrintPrv(nullptr, 2);
  EXPECT_EQ(words(out), QStringList{u"Pagina4"_s});
  QFile::remove(out);
  p->PrintPrv(nullptr, 3, 3, 2);
  EXPECT_FALSE(QFile::exists(out));
}

TEST_F(Preview, AOnePageJobPrintsAtOnce) {
  const QString out = dir.filePath(u"una.pdf"_s);
  kit::print::setPrintToFile(out);
  TPreview* p = shown(u"Una"_s, 1);
  ScriptedUser user;  // no dialog expected
  p->PrintPage();
  EXPECT_EQ(words(out), QStringList{u"Pagina1"_s});
}

// "&Propiedades": the paper, orientation and margins chosen in the page
// set-up are what the preview prints on from then on; a cancelled set-up
// changes nothing, and the PDF keeps the job's own paper.
struct SetUpCase {
  const char* name;
  std::function<void(QPageSetupDialog&)> choose;
  bool accept;
  QSizeF printedPt;      // the printed page
  double wordTopMinPt;   // the top of the page's word at least this far down
};

TEST_F(Preview, PropertiesChoicesApplyToThePrint) {
  const auto paper = [](const QString& name) {
    return [name](QPageSetupDialog& d) {
      auto* combo = d.findChild<QComboBox*>(u"pageSizeCombo"_s);
      ASSERT_TRUE(combo);
      const int index = combo->findText(name, Qt::MatchStartsWith);
      ASSERT_GE(index, 0) << name.toStdString();
      combo->setFocus();
      while (combo->currentIndex() != index) {
        QTest::keyClick(combo, combo->currentIndex() < index ? Qt::Key_Down : Qt::Key_Up);
      }
    };
  };
  const auto landscape = [](QPageSetupDialog& d) {
    auto* radio = d.findChild<QRadioButton*>(u"landscape"_s);
    ASSERT_TRUE(radio);
    QTest::mouseClick(radio, Qt::LeftButton, Qt::NoModifier, QPoint(4, radio->height() / 2));
  };
  const auto topMargin = [](QPageSetupDialog& d) {
    auto* field = d.findChild<QDoubleSpinBox*>(u"topMargin"_s);
    ASSERT_TRUE(field);
    QTest::mouseClick(field->findChild<QLineEdit*>(), Qt::LeftButton);
    // The unit follows the number: it goes from the start, as a person would.
    QTest::keyClick(field, Qt::Key_Home);
    for (int i = 0; i < 4; ++i) QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, u"60"_s);
    QTest::keyClick(field, Qt::Key_Tab);
  };
  const QSizeF a4(595, 842), legal(612, 1008);
  const std::vector<SetUpCase> cases = {
      {"nothing chosen", {}, true, a4, 0},
      {"landscape", landscape, true, a4.transposed(), 0},
      {"Legal", paper(u"Legal"_s), true, legal, 0},
      {"a wider top margin", topMargin, true, a4, 60 / 25.4 * 72},
      {"cancelled", landscape, false, a4, 0},
  };
  const QString out = dir.filePath(u"impreso.pdf"_s);
  kit::print::setPrintToFile(out);
  for (const SetUpCase& c : cases) {
    SCOPED_TRACE(c.name);
    TPreview* p = shown(u"Propiedades"_s, 1);
    ASSERT_TRUE(p);
    auto* properties = p->window()->findChild<QPushButton*>(u"properties"_s);
    ASSERT_TRUE(properties && properties->isEnabled());
    bool shown = false;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QPageSetupDialog*>(QApplication::activeModalWidget());
      ASSERT_TRUE(dialog);
      shown = true;
      if (c.choose) c.choose(*dialog);
      if (c.accept) {
        dialog->accept();
      } else {
        dialog->reject();
      }
    });
    QTest::mouseClick(properties, Qt::LeftButton);
    EXPECT_TRUE(shown);
    QFile::remove(out);
    p->PrintPage();
    const QSizeF printed = testsupport::pdfPageSize(out, 1);
    EXPECT_NEAR(printed.width(), c.printedPt.width(), 2);
    EXPECT_NEAR(printed.height(), c.printedPt.height(), 2);
    const auto words = testsupport::pdfWords(out, 1);
    ASSERT_EQ(words.size(), 1u);
    EXPECT_EQ(words[0].text, u"Pagina1"_s);
    EXPECT_GE(words[0].yMin, c.wordTopMinPt);
    const QString pdf = dir.filePath(u"guardado.pdf"_s);
    ASSERT_EQ(p->SaveAs(true, pdf, false), pdf);
    EXPECT_NEAR(testsupport::pdfPageSize(pdf, 1).width(), a4.width(), 2) << "the PDF keeps the job's paper";
    p->window()->close();
    QApplication::processEvents();
  }
}

TEST_F(Preview, WithoutAPrinterPrintingSaysSo) {
  if (!kit::print::installedPrinters().isEmpty()) GTEST_SKIP() << "this machine has printers";
  TPreview* p = shown(u"Sin"_s, 1);
  EXPECT_TRUE(p->printers().isEmpty());
  EXPECT_FALSE(p->window()->findChild<QWidget*>(u"properties"_s)->isEnabled());
  ScriptedUser user;
  user.expectBox({.kind = Box::Stop, .caption = u"Error de Impresión"_s});
  p->PrintPage();
  EXPECT_EQ(user.boxes().size(), 1u);
}

struct SaveCase {
  const char* name;
  QString typed;      // relative to the test folder; empty: cancelled
  QString written;    // empty: nothing
};

TEST_F(Preview, EnviarPdfNamesWritesOrRefuses) {
  const std::vector<SaveCase> cases = {
      {"no extension", u"informe"_s, u"informe.pdf"_s},
      {"another extension", u"notas.p"_s, u"notas.pdf"_s},
      {"upper case ending kept", u"NOTAS.PDF"_s, u"NOTAS.PDF"_s},
      {"cancelled", QString(), QString()},
  };
  TPreview* p = shown(u"Guardar"_s, 2);
  ASSERT_TRUE(p);
  auto* button = p->window()->findChild<QPushButton*>(u"pdf"_s);
  ASSERT_TRUE(button);
  for (const SaveCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedUser user;
    user.answerFile(c.typed.isEmpty() ? QString() : dir.filePath(c.typed));
    const QString want = c.written.isEmpty() ? QString() : dir.filePath(c.written);
    if (!want.isEmpty()) {
      user.expectBox({.kind = Box::YesNo, .text = u"Visualizar "_s + want + u"?"_s,
                      .caption = u"Por favor seleccione"_s, .answer = Answer::No});
    }
    QTest::mouseClick(button, Qt::LeftButton);
    if (!want.isEmpty()) {
      EXPECT_EQ(words(want), (QStringList{u"Pagina1"_s, u"Pagina2"_s}));
      QFile::remove(want);
    }
    user.verifyDone();
  }
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

// "Enviar PDF" offers the form's own name as the file's name, as the PDF's
// title (the document name when the job gives none), followed by what tells
// this one from the form's others (its subject and course, student, month),
// as a plain file name: no path separator, no character a file system
// refuses, no dot or blank at either end. The person keeps it.
TEST_F(Preview, EnviarPdfNamesTheFileAndTitlesThePdfWithTheForm) {
  struct Case {
    const char* name;
    QString document;
    QString title;
    QStringList detail;
    QString offered;
    QString pdfTitle;
  };
  const std::vector<Case> cases = {
      {"a class sheet", u"Vista previa impresión del Informe de la Planilla..."_s,
       u"Planilla Registro Calificaciones"_s, {u"MATEMÁTICA "_s, u"01º '02' 0003 M"_s},
       u"Planilla Registro Calificaciones - MATEMÁTICA - 01º '02' 0003 M.pdf"_s,
       u"Planilla Registro Calificaciones"_s},
      {"a form's name of its own", u"Informe .. . "_s, u"Informe de Progreso Escolar"_s, {u"SOFÍA GARCÍA"_s},
       u"Informe de Progreso Escolar - SOFÍA GARCÍA.pdf"_s, u"Informe de Progreso Escolar"_s},
      {"no form's name: the document's, without its dots and blanks", u"Informe de Notas . .."_s, QString(), {},
       u"Informe de Notas.pdf"_s, u"Informe de Notas . .."_s},
      {"a plain name, no title", u"Calificaciones"_s, QString(), {}, u"Calificaciones.pdf"_s, u"Calificaciones"_s},
      {"a month with its slash, a post with a colon, a blank part left out", u"Recibo_de_Sueldo"_s, QString(),
       {u"03/2025"_s, u"  "_s, u"DOCENTE: NIVEL PRIMARIO"_s},
       u"Recibo_de_Sueldo - 03-2025 - DOCENTE NIVEL PRIMARIO.pdf"_s, u"Recibo_de_Sueldo"_s},
      {"a name with a leading dot, separators and refused characters", u"Calificaciones"_s, QString(),
       {u".LENGUA I/II \\ \"A\"?"_s, u"3º 'B' <T>|*"_s},
       u"Calificaciones - .LENGUA I-II - A - 3º 'B' T.pdf"_s, u"Calificaciones"_s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto prn = Printer::begin(
        {.document = c.document, .title = c.title, .detail = c.detail, .paper = kit::print::Paper::A4});
    prn->StartPage();
    prn->CmSay(2, 2, u"Pagina1"_s, prn->font(u"Tahoma"_s, 12));
    prn->EndPage();
    prn->End();
    TPreview* p = current();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->window()->windowTitle(), c.document);
    ScriptedUser user;
    QString offered;
    user.onFileDialog([&](QFileDialog& d) {
      auto* name = d.findChild<QLineEdit*>(u"fileNameEdit"_s);
      ASSERT_TRUE(name);
      offered = name->text();
      // The person keeps the name, in a folder of the test's.
      testsupport::chooseFile(d, dir.filePath(offered));
    });
    const QString want = dir.filePath(c.offered);
    user.expectBox({.kind = Box::YesNo, .text = u"Visualizar "_s + want + u"?"_s, .answer = Answer::No});
    clickOn(*p, button(*p, u"pdf"_s));
    user.verifyDone();
    EXPECT_EQ(offered.toStdString(), c.offered.toStdString());
    ASSERT_TRUE(QFile::exists(want));
    EXPECT_EQ(testsupport::pdfInfo(want).title, c.pdfTitle);
    QFile::remove(want);
    p->window()->close();
    QApplication::processEvents();
  }
}

TEST_F(Preview, APdfThatCannotBeWrittenIsTold) {
  TPreview* p = shown(u"NoSe"_s, 1);
  ScriptedUser user;
  user.expectBox({.kind = Box::Stop, .caption = u"Error de Impresión"_s});
  EXPECT_TRUE(p->SaveAs(true, u"/proc/informe.pdf"_s, false).isEmpty());
  EXPECT_EQ(user.boxes().size(), 1u);
}

// A PDF saved under the name the user chose replaces whatever stands at the
// name it is written under (the chosen one with ".pdf" for its extension)
// only once the user says so, a link (dangling or not) included, which is
// replaced, never written through; a folder of that name is kept and the
// failure told.
TEST_F(Preview, ASavedPdfReplacesWhateverStandsAtItsNameOnlyWhenTheUserSaysSo) {
  TPreview* p = shown(u"Informe"_s, 1);
  QTemporaryDir dir, home;
  ASSERT_TRUE(dir.isValid() && home.isValid());
  const QString there = dir.filePath(u"notas.pdf"_s);
  // The names chosen that are written as notas.pdf.
  for (const QString& chosen : {u"notas.pdf"_s, u"notas"_s, u"notas.ods"_s}) {
    SCOPED_TRACE(chosen.toStdString());
    testsupport::overEveryStanding(there, home.path(), std::nullopt, [&](const testsupport::Attempt& a) {
      // A folder chosen by its name is opened by the chooser, not chosen.
      if (a.planted.kind() == testsupport::Standing::Folder && chosen == u"notas.pdf"_s) return;
      ScriptedUser user;
      user.answerFile(dir.filePath(chosen));
      if (a.asks)
        user.expectBox({.kind = Box::NoYes, .text = u"El archivo '"_s + there + u"' ya existe, desea reemplazarlo?"_s,
                        .answer = a.answer});
      if (a.agreed && !a.written)
        user.expectBox({.kind = Box::Stop, .text = u"No se ha podido guardar el PDF en "_s + there,
                        .caption = u"Error de Impresión"_s});
      EXPECT_EQ(p->SaveAs(true, QString(), false), a.written ? there : QString());
      user.verifyDone();
      if (a.written) {
        EXPECT_EQ(testsupport::pdfInfo(there).pages, 1);
      }
    });
  }
  p->window()->close();
  QApplication::processEvents();
}

TEST_F(Preview, EmailPdfIsNamedByDocumentAndTimeInThePrivateFolder) {
  TPreview* p = shown(u"Recibo_de_Sueldo"_s, 1);
  const QDateTime at(QDate(2025, 3, 14), QTime(15, 30, 12));
  const QString want = QDir(kit::os::tempFolder()).filePath(u"Recibo_de_Sueldo20250314153012.pdf"_s);
  QFile::remove(want);
  EXPECT_EQ(p->emailFile(at), want);
  ScriptedUser user;
  user.expectBox({.kind = Box::Info, .text = printing::emailUnavailableText(), .caption = u"Información"_s});
  p->SendEmail(at);
  user.verifyDone();
  EXPECT_EQ(words(want), QStringList{u"Pagina1"_s});
  // It stays after the preview closes.
  p->window()->close();
  QApplication::processEvents();
  EXPECT_TRUE(QFile::exists(want));
  // A second one at the same second is not written over the first.
  auto again = job(u"Recibo_de_Sueldo"_s, 1, false);
  again->End();
  user.expectBox({.kind = Box::Info, .text = u"No se ha guardado el PDF a enviar por Email"_s,
                  .caption = u"Información"_s});
  current()->SendEmail(at);
  user.verifyDone();
  QFile::remove(want);

  // Dots, separators and control characters leave the name.
  auto odd = job(u"Informe 2.1/a\\b\tc"_s, 1, false);
  odd->End();
  EXPECT_EQ(QFileInfo(current()->emailFile(at)).fileName(), u"Informe 21abc20250314153012.pdf"_s);
}

}  // namespace
