#pragma once

#include <QDateTime>
#include <QImage>
#include <QPageLayout>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "kit/gui/dialog.h"
#include "kit/print/page.h"
#include "kit/print/printer.h"
#include "printing/model.h"

class QAction;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QScrollBar;
class QSplitter;
class QStatusBar;
class QToolBar;
class QToolButton;

namespace kit::gui {
class Combo;
class Entry;
}

// The print preview: every print job of the client ends here. A maximised
// window with the pages one at a time or two side by side, page thumbnails,
// a zoomed view, a magnifier that follows the mouse (right button held),
// printing all pages, the current page or a range, the pages as a PDF file
// ("&Enviar PDF") and a PDF for the e-mail hook ("&E-Mail"). A modal job
// waits in Activate() until the window closes; otherwise the preview owns
// the job and the caller goes on. Closing the window erases the page files.
//
// In widget tests the window's object name is "PREVIEW": a scripted user
// answers it with onWindow(u"PREVIEW"_s, ...), finds the preview with
// openPreviews().back(), reads its pages with SaveAs(true, file, false) and
// closes the window (a modal job's caller then goes on).
namespace printing {

class TPreview;

// The preview a job opens when it ends with pages.
void RPREVIEW(const std::shared_ptr<kit::print::Printer>& device, QObject* report = nullptr);
// Makes RPREVIEW the preview of every job (the client, at start-up).
void registerPreview();

using CustomPreview = std::function<void(const std::shared_ptr<kit::print::Printer>&, QObject*)>;
// Called with a callback, stores it (an empty one clears it); returns the previous one.
CustomPreview SETCUSTOMPRINTPREVIEW(std::optional<CustomPreview> callback = std::nullopt);
using UserButtons = std::function<void(TPreview&, QToolBar&)>;
// Called with a callback, stores it; returns the one in force after the call.
UserButtons RPREVUSERBTNS(std::optional<UserButtons> callback = std::nullopt);

// The previews open now, oldest first.
std::vector<TPreview*> openPreviews();

// What "&E-Mail" tells the person: sending by mail is not available, and
// "&Enviar PDF" saves the pages as a file.
QString emailUnavailableText();

// A page control: draws one page file scaled into itself.
class PageControl : public QWidget {
  Q_OBJECT
 public:
  PageControl(TPreview& preview, int number, QWidget* parent);
  void setPage(int page);  // 0: empty
  int page() const { return page_; }
  const kit::print::Page& content() const { return content_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  TPreview& preview_;
  int number_;
  int page_ = 0;
  kit::print::Page content_;
};

class TPreview : public QObject {
  Q_OBJECT
 public:
  // New: page 1, one page, not zoomed; the window built but hidden.
  TPreview(std::shared_ptr<kit::print::Printer> device, QObject* report = nullptr);
  ~TPreview() override;

  // Shows the window maximised; a modal job waits here until it closes.
  void Activate();

  // Moving between pages; each beeps where it cannot move.
  void NextPage();
  void PrevPage();
  void TopPage();
  void BottomPage();
  bool GoPage(int n);
  void TwoPages();
  void Zoom(bool refresh = true);
  void ZoomIn();
  void ZoomOut();
  void SetFactor(int n = 0);  // 0: the current factor (while building)
  void SetOrg1();
  void SetOrg2();
  void VScroll(int direction, bool page, int position = 0);
  void HScroll(int direction, bool page, int position = 0);
  void CheckKey(int key);
  void CheckMouseWheel(bool forward, bool middleHeld);
  // The magnifier: action 1 open, 0 move, 2 close; control 1 or 2.
  bool Lupa(int action, int control);
  void PaintMeta();

  // Output.
  void ChangePrinter(const QString& name);
  // "&Propiedades": the page set-up of the chosen printer; the paper,
  // orientation and margins chosen there apply to what this preview prints
  // from then on (the PDF keeps the job's own).
  void PageSetup();
  const std::optional<QPageLayout>& pageSetup() const { return pageSetup_; }
  void PrintPage();
  // option 1 all, 2 the current page, 3 first to last; closes the dialog.
  void PrintPrv(kit::gui::Dialog* dialog, int option, int first = 1, int last = 1);
  // The pages as a PDF: the file name written, empty when cancelled or not
  // written. Without a file a save chooser asks, and then, when anything
  // stands at the name written, whether to replace it; without a view flag
  // a question asks whether to show it.
  QString SaveAs(bool pdf, const QString& file = QString(), std::optional<bool> view = std::nullopt);
  // The e-mail PDF, named after the document and the time, in the private
  // folder, handed to the e-mail hook; then the box that says that sending
  // by mail is not available.
  void SendEmail(const QDateTime& now = QDateTime::currentDateTime());
  // The e-mail PDF's file for the time.
  QString emailFile(const QDateTime& now) const;

  // State, for the window's own use and for tests.
  const PreviewModel& model() const { return model_; }
  kit::print::Printer& device() const { return *oDevice; }
  kit::gui::Window* window() const { return oWnd; }
  PageControl* pageControl(int n) const { return n == 1 ? oMeta1 : oMeta2; }
  QListWidget* thumbnails() const { return oLvw; }
  QWidget* magnifier() const { return WinMag; }
  const QStringList& printers() const { return aPrinters; }
  const QString& printer() const { return cPrinter; }
  bool closed() const { return lExit; }
  QToolBar* bar() const { return oBar; }
  kit::gui::Combo* zoomList() const { return oFactor; }
  kit::gui::Entry* pageEntry() const { return oGet; }
  QLabel* pageLabel() const { return oPage; }
  QAction* menuItem(int string) const;

  // Page 0: none.
  kit::print::Page pageContent(int n) const;
  // The magnified picture of the page a control (1 or 2) shows.
  QImage magnified(int control) const;

  int nMRow = 0, nMCol = 0;

 private:
  friend class PageControl;
  class Acting;
  void BuildWindow();
  void BuildMenu();
  void BuildButtonBar();
  void showPage();
  void refreshPage();
  void updateViewButtons();
  void setScrollBars();
  void closed(QObject*);
  void finish();
  void beep();
  // The preview's window and its page take the keyboard.
  void takeKeyboard();

  std::shared_ptr<kit::print::Printer> oDevice;
  QObject* oReport = nullptr;
  PreviewModel model_;
  QPointer<kit::gui::Window> oWnd;
  QToolBar* oBar = nullptr;
  PageControl* oMeta1 = nullptr;
  PageControl* oMeta2 = nullptr;
  QLabel* oPage = nullptr;
  kit::gui::Combo* oFactor = nullptr;
  kit::gui::Entry* oGet = nullptr;
  kit::gui::Combo* oPrinters = nullptr;
  QPushButton* oProperties = nullptr;
  QAction* oTwoPages = nullptr;
  QAction* oZoom = nullptr;
  QAction* oMenuZoom = nullptr;
  QAction* oMenuUnZoom = nullptr;
  QAction* oMenuTwoPages = nullptr;
  QAction* oMenuOnePage = nullptr;
  std::vector<QAction*> menuItems_;
  std::vector<QAction*> aFactor;
  QStringList aPrinters;
  QString cPrinter;
  QWidget* oWnd1 = nullptr;
  QSplitter* oSpl = nullptr;
  QListWidget* oLvw = nullptr;
  QScrollBar* vBar_ = nullptr;
  QScrollBar* hBar_ = nullptr;
  QStatusBar* status_ = nullptr;
  QPointer<QWidget> WinMag;
  QLabel* oBmp = nullptr;
  QImage MetaDC;
  std::optional<QPageLayout> pageSetup_;
  bool lExit = false;
  bool dragging_ = false;
  int acting_ = 0;
};

}  // namespace printing
