// The preview on the offscreen platform: modal and modeless jobs and their
// page files, closing by Esc and by the program's ending, the page-range
// dialog and printing, the PDF files and the e-mail PDF, with a scripted user.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "kit/gui/controls.h"
#include "kit/gui/ending.h"
#include "kit/os/process.h"
#include "kit/print/output.h"
#include "kit/print/printer.h"
#include "pdf_reader.h"
#include "printing/preview.h"
#include "scripted_user.h"

using namespace Qt::StringLiterals;
using kit::print::Printer;
using printing::TPreview;
using testsupport::Answer;
using testsupport::Box;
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

TEST_F(Preview, AJobWithoutPagesOpensNothing) {
  auto prn = Printer::begin({.document = u"Vacio"_s, .modal = true});
  const QString folder = prn->folder();
  prn->End();
  EXPECT_TRUE(printing::openPreviews().empty());
  EXPECT_FALSE(QDir(folder).exists());
}

TEST_F(Preview, PageEntryRefusesPagesOutsideTheJob) {
  auto prn = job(u"Entrada"_s, 12, false);
  prn->End();
  TPreview* p = current();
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

TEST_F(Preview, PrintsARangeThroughThePrintPath) {
  ScriptedUser user;
  const QString out = dir.filePath(u"impreso.pdf"_s);
  kit::print::setPrintToFile(out);
  auto prn = job(u"Rango"_s, 4, false);
  prn->End();
  TPreview* p = current();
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
  auto prn = job(u"Una"_s, 1, false);
  prn->End();
  ScriptedUser user;  // no dialog expected
  current()->PrintPage();
  EXPECT_EQ(words(out), QStringList{u"Pagina1"_s});
}

TEST_F(Preview, WithoutAPrinterPrintingSaysSo) {
  if (!kit::print::installedPrinters().isEmpty()) GTEST_SKIP() << "this machine has printers";
  auto prn = job(u"Sin"_s, 1, false);
  prn->End();
  TPreview* p = current();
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
  auto prn = job(u"Guardar"_s, 2, false);
  prn->End();
  TPreview* p = current();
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

TEST_F(Preview, APdfThatCannotBeWrittenIsTold) {
  auto prn = job(u"NoSe"_s, 1, false);
  prn->End();
  ScriptedUser user;
  user.expectBox({.kind = Box::Stop, .caption = u"Error de Impresión"_s});
  EXPECT_TRUE(current()->SaveAs(true, u"/proc/informe.pdf"_s, false).isEmpty());
  EXPECT_EQ(user.boxes().size(), 1u);
}

TEST_F(Preview, EmailPdfIsNamedByDocumentAndTimeInThePrivateFolder) {
  auto prn = job(u"Recibo_de_Sueldo"_s, 1, false);
  prn->End();
  TPreview* p = current();
  const QDateTime at(QDate(2025, 3, 14), QTime(15, 30, 12));
  const QString want = QDir(kit::os::tempFolder()).filePath(u"Recibo_de_Sueldo20250314153012.pdf"_s);
  QFile::remove(want);
  EXPECT_EQ(p->emailFile(at), want);
  ScriptedUser user;
  user.expectBox({.kind = Box::Run, .text = u"Preparando la información adjunta para enviar por mail..."_s});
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
