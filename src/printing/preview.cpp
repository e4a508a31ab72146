/*
 * Shows a finished print job page by page and lets the person page through it, zoom, magnify,
 * print, save it as PDF or pass it on by mail. RPREVIEW hands the device to a registered custom
 * preview if there is one, else builds a TPreview that owns the window, menu, tool bar, thumbnail
 * list, scroll bars and two PageControl widgets that replay recorded pages. Page number, zoom and
 * scroll state live in the PreviewModel `model_`: each TPreview action asks the model first, then
 * redraws the widgets through showPage, refreshPage or setScrollBars. Output actions run inside an
 * Acting guard. finish() runs once, from the close or from the window's destruction, and schedules
 * the deletion of the window and of the preview itself.
 */
#include "printing/preview.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QAbstractItemView>
#include <QComboBox>
#include <QVBoxLayout>
#include <algorithm>

#include "kit/gui/controls.h"
#include "kit/gui/cursor.h"
#include "kit/gui/desktop.h"
#include "kit/gui/ending.h"
#include "kit/gui/fonts.h"
#include "kit/gui/messages.h"
#include "kit/gui/resources.h"
#include "kit/os/process.h"
#include "kit/print/output.h"
#include "printing/strings.h"
#include "shell/dialogs.h"

namespace printing {
namespace {

// A function-local static, so it is built on first use; it stays empty until SETCUSTOMPRINTPREVIEW
// sets it, and while empty RPREVIEW builds the preview of this file.
CustomPreview& customPreview() {
  static CustomPreview f;
  return f;
}

// Called by BuildButtonBar with the preview and its tool bar after the EXIT button and before the
// zoom combo; while empty the bar gets no extra buttons.
UserButtons& userButtons() {
  static UserButtons f;
  return f;
}

// Each TPreview adds itself in its constructor and removes itself in its destructor; the list
// holds plain pointers and owns nothing.
std::vector<TPreview*>& previews() {
  static std::vector<TPreview*> list;
  return list;
}

// The window itself: Esc and every way of closing it end the preview.
class PreviewWindow : public kit::gui::Window {
 public:
  explicit PreviewWindow(QWidget* owner) : kit::gui::Window(QString(), owner) {
    setObjectName(QStringLiteral("PREVIEW"));
  }
  // Both hooks are set at the end of BuildWindow, so neither fires while the window is being
  // built.
  std::function<void()> onClose;
  std::function<void()> onResize;

 protected:
  void closeEvent(QCloseEvent* event) override {
    kit::gui::Window::closeEvent(event);
    // The hook runs only when the base class accepted the close, so a refused close leaves the
    // preview running.
    if (event->isAccepted() && onClose) onClose();
  }
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Escape) {
      // Going through close() gives Esc the same path as the close button, onClose included.
      close();
      return;
    }
    kit::gui::Window::keyPressEvent(event);
  }
  void resizeEvent(QResizeEvent* event) override {
    kit::gui::Window::resizeEvent(event);
    // Runs after the base handling; PaintMeta then lays the pages out again in the page area.
    if (onResize) onResize();
  }
};

// A file name made of a document name: no path separators, control
// characters or dots.
QString safeName(const QString& name) {
  // Characters are dropped, not replaced: "Notes/a.b" gives "Notesab". A name made only of such
  // characters gives an empty string.
  QString out;
  for (QChar c : name) {
    if (c == u'/' || c == u'\\' || c == u'.' || c.category() == QChar::Other_Control) continue;
    out += c;
  }
  return out;
}

// The name with ".pdf" unless it already ends so (letter case aside): an
// other extension is replaced.
QString pdfName(const QString& file) {
  // A name such as "Report.PDF" is returned as it is.
  if (file.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) return file;
  const QFileInfo info(file);
  // The complete suffix starts at the first dot: "notas.ods" gives "notas", "a.tar.gz" gives "a";
  // a name with no dot keeps its whole file name before ".pdf" is added.
  const QString base = info.completeSuffix().isEmpty() ? info.fileName() : info.completeBaseName();
  return QDir(info.path()).filePath(base + QStringLiteral(".pdf"));
}

// The magnifier window's side, in pixels: the whole window shows the page.
constexpr int kMagnifier = 300;

// Where the magnifier window opens for the pointer at `at` (global): beside
// the pointer, down and right of it, or on the other side where the screen
// ends; not under it, so that the pointer's next moves still reach the page.
QPoint magnifierPlace(QPoint at) {
  // Space between the pointer and the window's nearest corner.
  constexpr int gap = 16;
  const QSize size(kMagnifier, kMagnifier);
  QScreen* screen = QGuiApplication::screenAt(at);
  if (!screen) screen = QGuiApplication::primaryScreen();
  // With no screen at all, the area is taken as just the window's own 300 by 300 square at the
  // origin.
  const QRect area = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), size);
  int x = at.x() + gap;
  int y = at.y() + gap;
  // Flipped to the left where it would pass the right edge: for a pointer at x 1800 on a screen
  // whose right edge is 1919, 1816 + 300 = 2116 > 1920, so x becomes 1800 - 16 - 300 = 1484.
  if (x + size.width() > area.right() + 1) x = at.x() - gap - size.width();
  if (y + size.height() > area.bottom() + 1) y = at.y() - gap - size.height();
  // The max keeps clamp's upper bound at least its lower one when the area is narrower or shorter
  // than the window; the window then sits at the area's left or top edge.
  return {std::clamp(x, area.left(), std::max(area.left(), area.right() + 1 - size.width())),
          std::clamp(y, area.top(), std::max(area.top(), area.bottom() + 1 - size.height()))};
}

}  // namespace

// While an output action of the preview runs, the boxes, questions, choosers
// and dialogs it shows open over the preview, not over the screen hidden
// under it (the preview of a job that does not wait is no modal window of
// its own); once the outermost action ends, the keyboard is the preview's
// again, whichever window the window system gave it to.
class TPreview::Acting {
 public:
  explicit Acting(TPreview& preview) : preview_(preview) {
    // The counter nests: only the outermost guard (count going from 0 to 1) opens a ModalScope,
    // and only when the preview is not already the top window.
    if (preview_.acting_++ == 0 && preview_.oWnd && kit::gui::topWindow() != preview_.oWnd)
      owner_.emplace(preview_.oWnd);
  }
  ~Acting() {
    // Inner guards only count down; the outermost one closes the scope first, then gives the
    // preview the keyboard back.
    if (--preview_.acting_ > 0) return;
    owner_.reset();
    preview_.takeKeyboard();
  }
  // No copies, since each guard must count down exactly once for its one count up.
  Acting(const Acting&) = delete;
  Acting& operator=(const Acting&) = delete;

 private:
  TPreview& preview_;
  std::optional<kit::gui::ModalScope> owner_;
};

// ---------------------------------------------------------------------------
// The entry points.

void RPREVIEW(const std::shared_ptr<kit::print::Printer>& device, QObject* report) {
  if (customPreview()) {
    // The custom preview takes the device and the report, and no TPreview is made.
    customPreview()(device, report);
    return;
  }
  // No owner: the preview deletes itself through finish(). For a modal job Activate() returns only
  // once the window closes.
  auto* preview = new TPreview(device, report);
  preview->Activate();
}

void registerPreview() {
  // The print layer then opens this preview with a device alone.
  kit::print::setPreview([](const std::shared_ptr<kit::print::Printer>& device) { RPREVIEW(device); });
}

// Returns the previous callback; passing nullopt only reads it, while an empty callback inside the
// optional clears it.
CustomPreview SETCUSTOMPRINTPREVIEW(std::optional<CustomPreview> callback) {
  CustomPreview old = customPreview();
  if (callback) customPreview() = *callback;
  return old;
}

// Unlike SETCUSTOMPRINTPREVIEW, returns the value in force after the call, not the previous one.
UserButtons RPREVUSERBTNS(std::optional<UserButtons> callback) {
  if (callback) userButtons() = *callback;
  return userButtons();
}

// A copy, so the caller's list is unaffected by previews that close while it is read.
std::vector<TPreview*> openPreviews() { return previews(); }

// ---------------------------------------------------------------------------
// Page controls.

PageControl::PageControl(TPreview& preview, int number, QWidget* parent)
    : QWidget(parent), preview_(preview), number_(number) {
  // Control 1 shows the current page and takes the keys; control 2 shows the second page in
  // two-page mode.
  setObjectName(number == 1 ? QStringLiteral("oMeta1") : QStringLiteral("oMeta2"));
  setAutoFillBackground(false);
  // Control 1 takes focus from Tab as well as clicks; control 2 only from clicks.
  setFocusPolicy(number == 1 ? Qt::StrongFocus : Qt::ClickFocus);
  setMouseTracking(true);
  const QPixmap lupa = kit::gui::bitmap(QStringLiteral("LUPA"));
  // The hot spot is at 9,9 of the bitmap; without the bitmap the control keeps the default cursor.
  if (!lupa.isNull()) setCursor(QCursor(lupa, 9, 9));
}

void PageControl::setPage(int page) {
  page_ = page;
  // The page's content is kept until the next setPage; page 0 gives an empty page and paintEvent
  // then draws only the grey background.
  content_ = preview_.pageContent(page);
  update();
}

void PageControl::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor(192, 192, 192));
  if (page_ == 0) return;
  // The model places the page by the control's size and by which of the two controls it is.
  const QRectF target = preview_.model().pageRect(size(), number_ == 1);
  painter.fillRect(target, Qt::white);
  painter.setClipRect(rect());
  kit::print::replay(content_, painter, target);
}

void PageControl::mouseDoubleClickEvent(QMouseEvent*) {
  if (number_ == 1) {
    // Control 1 toggles zoom; control 2 hands the double click to the model through SetOrg2.
    preview_.SetOrg1();
  } else {
    preview_.SetOrg2();
  }
}

void PageControl::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    // The pointer's position in the control, row from y and column from x, is what Lupa and the
    // model read.
    preview_.nMRow = int(event->position().y());
    preview_.nMCol = int(event->position().x());
    // Lupa(1) opens the magnifier; a drag counts only if it opened, which it does not with the
    // pointer off the page.
    preview_.dragging_ = preview_.Lupa(1, number_);
  }
  QWidget::mousePressEvent(event);
}

void PageControl::mouseMoveEvent(QMouseEvent* event) {
  preview_.nMRow = int(event->position().y());
  preview_.nMCol = int(event->position().x());
  if (event->buttons() & Qt::RightButton) {
    // While the right button is held, the magnifier follows the pointer; without it, a plain move
    // asks Lupa to close a magnifier still open.
    if (preview_.dragging_) preview_.Lupa(0, number_);
  } else if (preview_.WinMag) {
    preview_.Lupa(2, number_);
  }
}

void PageControl::mouseReleaseEvent(QMouseEvent* event) {
  // Ends the drag; the magnifier stays until the next plain move.
  if (event->button() == Qt::RightButton) preview_.dragging_ = false;
  QWidget::mouseReleaseEvent(event);
}

void PageControl::keyPressEvent(QKeyEvent* event) {
  // Only control 1 handles keys; the second page control passes them on.
  if (number_ != 1) return QWidget::keyPressEvent(event);
  switch (event->key()) {
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
      // The arrow, Page and Home/End keys go to CheckKey; every other key gets the default
      // handling.
      preview_.CheckKey(event->key());
      return;
    default:
      QWidget::keyPressEvent(event);
  }
}

void PageControl::wheelEvent(QWheelEvent* event) {
  // Only control 1 turns the wheel into moves.
  if (number_ != 1) return;
  const int delta = event->angleDelta().y();
  // A purely horizontal wheel turn gives 0 and does nothing; a positive value counts as forward.
  if (delta == 0) return;
  preview_.CheckMouseWheel(delta > 0, event->buttons() & Qt::MiddleButton);
}

// ---------------------------------------------------------------------------
// The preview.

TPreview::TPreview(std::shared_ptr<kit::print::Printer> device, QObject* report)
    : oDevice(std::move(device)),
      oReport(report),
      model_(oDevice->pageCount(), oDevice->nHorzRes(), oDevice->nVertRes(), oDevice->nHorzSize(),
             oDevice->nVertSize()) {
  // The model reads oDevice, which needs oDevice declared before model_ in the class: members are
  // built in declaration order, whatever the order in this initialiser list.
  previews().push_back(this);
  // Read before BuildWindow, since BuildButtonBar fills the printer combo from both.
  aPrinters = kit::print::installedPrinters();
  cPrinter = oDevice->printerName();
  BuildWindow();
}

TPreview::~TPreview() {
  // Set first so takeKeyboard and finish do nothing while the preview is torn down.
  lExit = true;
  auto& list = previews();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  if (WinMag) delete WinMag;
  // After finish() has run, oWnd has been cleared and this deletes nothing.
  if (oWnd) delete oWnd;
  if (oDevice) oDevice->release();
}

QAction* TPreview::menuItem(int string) const {
  // Only actions made by BuildMenu's item helper carry the "string" property; the Vista entries do
  // not. Gives nullptr for an id no item has.
  for (QAction* a : menuItems_) {
    if (a->property("string").toInt() == string) return a;
  }
  return nullptr;
}

kit::print::Page TPreview::pageContent(int n) const {
  // Pages are numbered from 1; 0, negatives or a missing device give an empty page.
  if (n < 1 || !oDevice) return {};
  return oDevice->page(n);
}

void TPreview::beep() { QApplication::beep(); }

void TPreview::takeKeyboard() {
  // Nothing is done once the window is gone or hidden, the preview is ending, or the application
  // is.
  if (!oWnd || !oWnd->isVisible() || lExit || kit::gui::ending()) return;
  kit::gui::raiseWindow(oWnd);
  if (oMeta1) oMeta1->setFocus();
}

void TPreview::BuildWindow() {
  // Over the screen that printed, so that its modality does not block the
  // preview; a preview its caller does not wait for stays open after that
  // screen closes.
  auto* window = new PreviewWindow(kit::gui::ownerWindow());
  // Set before BuildMenu, which takes the menu bar's place from oWnd's layout; the layout below
  // must be built before BuildMenu is called.
  oWnd = window;
  window->setOutlivesOwner(true);
  // The window is not deleted by its own close: finish() deletes it later, after the close has
  // been handled.
  window->setAttribute(Qt::WA_DeleteOnClose, false);
  // Should the window be destroyed some other way, the preview still ends; when finish() has
  // already run, lExit makes this call do nothing.
  QObject::connect(window, &QObject::destroyed, this, [this] { finish(); });
  window->setCentered(false);
  window->setWindowTitle(oDevice->cDocument());
  QWidget* main = kit::gui::mainWindow();
  window->setWindowIcon(main && !main->windowIcon().isNull() ? main->windowIcon()
                                                             : kit::gui::icon(QStringLiteral("PRINT")));
  window->setFont(kit::gui::font(QStringLiteral("Tahoma"), 11));
  QPalette palette = window->palette();
  palette.setColor(QPalette::Window, QColor(192, 192, 192));
  palette.setColor(QPalette::WindowText, Qt::black);
  window->setPalette(palette);
  window->setAutoFillBackground(true);

  auto* layout = new QVBoxLayout(window);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  BuildMenu();
  BuildButtonBar();
  layout->addWidget(oBar);

  oSpl = new QSplitter(Qt::Horizontal, window);
  oSpl->setHandleWidth(4);
  oSpl->setChildrenCollapsible(false);
  layout->addWidget(oSpl, 1);

  // Thumbnails.
  oLvw = new QListWidget(oSpl);
  oLvw->setObjectName(QStringLiteral("oLvw"));
  const QSize thumb = model_.thumbnailSize();
  oLvw->setViewMode(QListView::IconMode);
  oLvw->setFlow(QListView::TopToBottom);
  oLvw->setWrapping(false);
  oLvw->setMovement(QListView::Static);
  oLvw->setIconSize(thumb);
  oLvw->setMinimumWidth(130);
  // Every page is rendered once here into its thumbnail; the item keeps its page number under
  // Qt::UserRole.
  for (int n = 1; n <= oDevice->pageCount(); ++n) {
    const QImage image = kit::print::CREATE_MINIPAGE(oDevice->page(n), thumb.width(), thumb.height());
    auto* item = new QListWidgetItem(QIcon(QPixmap::fromImage(image)), QString::number(n), oLvw);
    item->setData(Qt::UserRole, n);
  }
  QObject::connect(oLvw, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
    // GoPage beeps and changes nothing for a page the model refuses.
    if (item) GoPage(item->data(Qt::UserRole).toInt());
  });
  // The selection does not follow the other moves: a click on the current
  // thumbnail goes to its page as well.
  QObject::connect(oLvw, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    const int n = item->data(Qt::UserRole).toInt();
    if (n != model_.nPage()) GoPage(n);
  });

  // The page area with its scroll bars.
  auto* area = new QWidget(oSpl);
  area->setObjectName(QStringLiteral("area"));
  area->setMinimumWidth(80);
  auto* grid = new QGridLayout(area);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(0);
  // The host of both page controls; PaintMeta places them by hand, not through a layout.
  oWnd1 = new QWidget(area);
  oWnd1->setObjectName(QStringLiteral("oWnd1"));
  grid->addWidget(oWnd1, 0, 0);
  vBar_ = new QScrollBar(Qt::Vertical, area);
  hBar_ = new QScrollBar(Qt::Horizontal, area);
  grid->addWidget(vBar_, 0, 1);
  grid->addWidget(hBar_, 1, 0);
  vBar_->hide();
  hBar_->hide();
  // Scroll bar actions become model moves: direction 1 is up, 2 is down, 0 with the slider
  // position is a drag. The model settles the position and setScrollBars writes it back.
  QObject::connect(vBar_, &QScrollBar::actionTriggered, this, [this](int action) {
    switch (action) {
      case QAbstractSlider::SliderSingleStepSub: VScroll(1, false); break;
      case QAbstractSlider::SliderSingleStepAdd: VScroll(2, false); break;
      case QAbstractSlider::SliderPageStepSub: VScroll(1, true); break;
      case QAbstractSlider::SliderPageStepAdd: VScroll(2, true); break;
      case QAbstractSlider::SliderMove: VScroll(0, false, vBar_->sliderPosition()); break;
      default: break;
    }
  });
  // The same for the horizontal bar: 1 is left, 2 is right.
  QObject::connect(hBar_, &QScrollBar::actionTriggered, this, [this](int action) {
    switch (action) {
      case QAbstractSlider::SliderSingleStepSub: HScroll(1, false); break;
      case QAbstractSlider::SliderSingleStepAdd: HScroll(2, false); break;
      case QAbstractSlider::SliderPageStepSub: HScroll(1, true); break;
      case QAbstractSlider::SliderPageStepAdd: HScroll(2, true); break;
      case QAbstractSlider::SliderMove: HScroll(0, false, hBar_->sliderPosition()); break;
      default: break;
    }
  });
  oSpl->addWidget(oLvw);
  oSpl->addWidget(area);
  oSpl->setStretchFactor(1, 1);
  // The thumbnail list starts 50 pixels wider than a thumbnail; the page area takes the rest
  // through its stretch factor.
  oSpl->setSizes({thumb.width() + 50, 1000});
  // The splitter changes the page area's size, so the pages are laid out again.
  QObject::connect(oSpl, &QSplitter::splitterMoved, this, [this] { PaintMeta(); });

  oMeta1 = new PageControl(*this, 1, oWnd1);
  oMeta2 = new PageControl(*this, 2, oWnd1);
  // Starts at page 1; the second control stays hidden until the layout asks for it.
  oMeta1->setPage(1);
  oMeta2->hide();

  status_ = new QStatusBar(window);
  status_->showMessage(QStringLiteral("  ") + previewString(3));
  layout->addWidget(status_);

  // The page controls exist by now, so this runs refreshPage: buttons, scroll bars and page
  // geometry are set from the model.
  SetFactor();

  window->onClose = [this] { finish(); };
  window->onResize = [this] { PaintMeta(); };
}

void TPreview::BuildMenu() {
  auto* bar = new QMenuBar(oWnd);
  oWnd->layout()->setMenuBar(bar);
  // The icon comes from the named icon if there is one, else from the bitmap of that name; the
  // "string" property is the id menuItem looks for.
  const auto item = [this](QMenu* menu, int string, int message, const QString& bitmap,
                           std::function<void()> action) {
    QAction* a = menu->addAction(kit::gui::icon(bitmap).isNull() ? QIcon(kit::gui::bitmap(bitmap))
                                                                 : kit::gui::icon(bitmap),
                                 previewString(string));
    a->setStatusTip(previewString(message));
    a->setProperty("string", string);
    QObject::connect(a, &QAction::triggered, this, std::move(action));
    menuItems_.push_back(a);
    return a;
  };
  QMenu* file = bar->addMenu(previewString(17));
  item(file, 15, 29, QStringLiteral("PRINTER"), [this] { PrintPage(); });
  file->addSeparator();
  item(file, 16, 30, QStringLiteral("EXIT"), [this] { oWnd->close(); });
  QMenu* pages = bar->addMenu(previewString(18));
  item(pages, 7, 21, QStringLiteral("TOP"), [this] { TopPage(); });
  item(pages, 8, 22, QStringLiteral("PREVIOUS"), [this] { PrevPage(); });
  item(pages, 9, 23, QStringLiteral("NEXT"), [this] { NextPage(); });
  item(pages, 10, 24, QStringLiteral("BOTTOM"), [this] { BottomPage(); });
  pages->addSeparator();
  // Zoom and Unzoom both call Zoom(), which toggles; updateViewButtons enables only the one that
  // applies.
  oMenuZoom = item(pages, 11, 25, QStringLiteral("ZOOM"), [this] { Zoom(); });
  oMenuUnZoom = item(pages, 12, 26, QStringLiteral("UNZOOM"), [this] { Zoom(); });
  QMenu* view = pages->addMenu(QStringLiteral("&Vista"));
  view->menuAction()->setStatusTip(previewString(32));
  // Nine view factors here against eleven in the combo: factors 10 and 11 are reached only from
  // the combo.
  for (int n = 1; n <= 9; ++n) {
    QAction* a = view->addAction(QStringLiteral("&") + QString::number(n));
    a->setStatusTip(QStringLiteral("Vista ") + QString::number(n));
    a->setCheckable(true);
    QObject::connect(a, &QAction::triggered, this, [this, n] {
      // The combo is moved too, so both show the same factor.
      oFactor->setPosition(n);
      SetFactor(n);
    });
    aFactor.push_back(a);
  }
  pages->addSeparator();
  // As with zoom, both items toggle and only the one that applies is enabled.
  oMenuTwoPages = item(pages, 13, 27, QStringLiteral("TWO_PAGES"), [this] { TwoPages(); });
  oMenuOnePage = item(pages, 14, 28, QStringLiteral("ONE_PAGE"), [this] { TwoPages(); });
  oMenuUnZoom->setEnabled(false);
  oMenuOnePage->setEnabled(false);
}

void TPreview::BuildButtonBar() {
  oBar = new QToolBar(oWnd);
  oBar->setObjectName(QStringLiteral("oBar"));
  oBar->setIconSize(QSize(22, 22));
  oBar->setMovable(false);
  const auto button = [this](const QString& bitmap, int tip, int message, std::function<void()> action) {
    // The "bitmap" property names the icon shown; updateViewButtons keeps it current as icons
    // change.
    QAction* a = oBar->addAction(QIcon(kit::gui::bitmap(bitmap)), previewTip(tip));
    a->setToolTip(previewTip(tip));
    a->setStatusTip(previewString(message));
    a->setProperty("bitmap", bitmap);
    QObject::connect(a, &QAction::triggered, this, std::move(action));
    return a;
  };
  button(QStringLiteral("TOP"), 7, 21, [this] { TopPage(); });
  button(QStringLiteral("PREVIOUS"), 8, 22, [this] { PrevPage(); });
  button(QStringLiteral("NEXT"), 9, 23, [this] { NextPage(); });
  button(QStringLiteral("BOTTOM"), 10, 24, [this] { BottomPage(); });
  oBar->addSeparator();
  // Unlike the menu, which toggles, these buttons zoom out and in; oZoom is the button whose icon
  // updateViewButtons swaps.
  button(QStringLiteral("UNZOOM"), 12, 26, [this] { ZoomOut(); });
  oZoom = button(QStringLiteral("ZOOM"), 11, 25, [this] { ZoomIn(); });
  oTwoPages = button(QStringLiteral("TWO_PAGES"), 13, 27, [this] { TwoPages(); });
  oBar->addSeparator();
  button(QStringLiteral("PRINTER"), 15, 29, [this] { PrintPage(); });
  oBar->addSeparator();
  button(QStringLiteral("EXIT"), 16, 30, [this] { oWnd->close(); });
  if (userButtons()) userButtons()(*this, *oBar);

  oBar->addSeparator();
  oBar->addWidget(new QLabel(QStringLiteral("Vista:"), oBar));
  oFactor = new kit::gui::Combo(oBar);
  oFactor->setObjectName(QStringLiteral("oFactor"));
  QStringList factors;
  // Positions 1 to 11 stand for 100 % to 1100 %; the combo starts at position 1.
  for (int n = 1; n <= 11; ++n) factors << QString::number(n * 100) + QStringLiteral(" %");
  oFactor->setItems(factors, 1);
  // The combo's position is taken as the factor.
  oFactor->onChange([this] { SetFactor(oFactor->position()); });
  oBar->addWidget(oFactor);
  oPage = new QLabel(model_.pageLabel(), oBar);
  oPage->setObjectName(QStringLiteral("oPage"));
  // As wide as the label of the last page, so the bar does not move as the
  // pages change.
  const QString last = QString::number(model_.pageCount());
  // For 12 pages the width fits previewString(19) + "12 / 12", plus 8 pixels; a single page leaves
  // out the " / " part.
  oPage->setFixedWidth(oPage->fontMetrics().horizontalAdvance(
                           previewString(19) + last + (model_.pageCount() > 1 ? QStringLiteral(" / ") + last : QString())) +
                       8);
  oBar->addWidget(oPage);
  oBar->addWidget(new QLabel(QStringLiteral("Ir a página:"), oBar));
  oGet = new kit::gui::Entry(oBar);
  oGet->setObjectName(QStringLiteral("oGet"));
  // The entry takes as many digits as the model allows for page numbers.
  oGet->setPicture(QStringLiteral("@K ") + QString(model_.pageEntryDigits(), u'#'));
  oGet->setAutoSkip(false);
  oGet->setValue(QString::number(model_.nPage()));
  oGet->setFixedWidth(50);
  oGet->setCheck([this] {
    const int n = oGet->value().trimmed().toInt();
    // The current page is accepted without a beep; any other number goes through GoPage, whose
    // result is the check's result.
    if (n == model_.nPage()) return true;
    return GoPage(n);
  });
  QObject::connect(oGet, &QLineEdit::returnPressed, this, [this] {
    // Focus goes back to the page only when the entry's check passed.
    if (oGet->runCheck() && oMeta1) oMeta1->setFocus();
  });
  oBar->addWidget(oGet);
  oPrinters = new kit::gui::Combo(oBar);
  oPrinters->setObjectName(QStringLiteral("oPrinters"));
  // Of a fixed width, whatever the printers' names (the list opens as wide
  // as they are), so the buttons after it stay on the bar.
  oPrinters->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  oPrinters->setFixedWidth(175);
  oPrinters->view()->setMinimumWidth(oPrinters->view()->sizeHintForColumn(0) + 24);
  // Position 0 is no printer, positions from 1 are the list's entries; a current printer missing
  // from the list gives indexOf -1, hence position 0.
  oPrinters->setItems(aPrinters, int(aPrinters.indexOf(cPrinter)) + 1);
  oPrinters->onChange([this] {
    // Position 0 changes nothing.
    if (oPrinters->position() > 0) ChangePrinter(aPrinters.at(oPrinters->position() - 1));
  });
  oBar->addWidget(oPrinters);
  oProperties = new QPushButton(QStringLiteral("&Propiedades"), oBar);
  oProperties->setObjectName(QStringLiteral("properties"));
  // Enabled when there is at least one printer or a print-to-file target.
  oProperties->setEnabled(!aPrinters.isEmpty() || !kit::print::printToFile().isEmpty());
  QObject::connect(oProperties, &QPushButton::clicked, this, [this] { PageSetup(); });
  oBar->addWidget(oProperties);
  auto* pdf = new QPushButton(QStringLiteral("&Enviar PDF"), oBar);
  pdf->setObjectName(QStringLiteral("pdf"));
  QObject::connect(pdf, &QPushButton::clicked, this, [this] { SaveAs(true); });
  oBar->addWidget(pdf);
  auto* mail = new QPushButton(QStringLiteral("&E-Mail"), oBar);
  mail->setObjectName(QStringLiteral("mail"));
  QObject::connect(mail, &QPushButton::clicked, this, [this] { SendEmail(); });
  oBar->addWidget(mail);
  // The bar's buttons as wide as their captions (the style would make each
  // at least 80 pixels), so that the whole bar fits a screen 1024 wide.
  for (QPushButton* b : {oProperties, pdf, mail}) {
    // "&E-Mail" is measured as "E-Mail" plus 18 pixels, and no button gets under 55.
    b->setFixedWidth(std::max(b->fontMetrics().horizontalAdvance(QString(b->text()).remove(u'&')) + 18, 55));
  }
  // Every widget of the bar, user buttons included, shows the pointing hand.
  for (QWidget* w : oBar->findChildren<QWidget*>()) w->setCursor(Qt::PointingHandCursor);
}

void TPreview::Activate() {
  // Nothing to show when the window was not built.
  if (!oWnd) return;
  // A modal job's caller waits here: its screen takes no input meanwhile.
  if (oDevice->lPrvModal()) oWnd->setWindowModality(Qt::WindowModal);
  // The whole screen also where no window manager maximises it; in front,
  // with the keyboard.
  if (QScreen* screen = oWnd->screen()) oWnd->setGeometry(screen->availableGeometry());
  oWnd->showMaximized();
  kit::gui::raiseWindow(oWnd);
  PaintMeta();
  if (oMeta1) oMeta1->setFocus();
  // A modal job's caller blocks here until the window closes; finish() ends the wait by closing.
  if (oDevice->lPrvModal()) oWnd->waitClosed();
}

void TPreview::finish() {
  // Reached from onClose and from the window's destruction; only the first call acts.
  if (lExit) return;
  lExit = true;
  if (WinMag) WinMag->close();
  if (oDevice) oDevice->release();
  // The window goes once its close has been handled; a caller waiting in
  // Activate() has its loop ended by the close.
  QPointer<kit::gui::Window> window = oWnd;
  // Cleared before the window goes, so later calls such as takeKeyboard or PaintMeta find no
  // window.
  oWnd.clear();
  if (window) {
    window->hide();
    window->deleteLater();
  }
  // The preview is deleted after the current event; its destructor then finds oWnd empty.
  deleteLater();
}

// --- Viewing ---------------------------------------------------------------

void TPreview::PaintMeta() {
  // No layout while minimised or before the page area exists.
  if (!oWnd || oWnd->isMinimized() || !oWnd1) return;
  const PreviewModel::Layout layout = model_.layout(oWnd1->size());
  oMeta1->setGeometry(layout.first);
  if (layout.secondVisible) {
    oMeta2->setGeometry(layout.second);
    // The second page is refreshed on each layout, since the model decides which page it is.
    oMeta2->setPage(model_.secondPage());
    oMeta2->show();
  } else {
    oMeta2->hide();
  }
  oMeta1->update();
  // Focus goes back to page 1 so the keys keep working after a splitter drag or a resize.
  oMeta1->setFocus();
}

void TPreview::showPage() {
  oMeta1->setPage(model_.nPage());
  oPage->setText(model_.pageLabel());
  oGet->setValue(QString::number(model_.nPage()));
  // The second control is refreshed only in two-page mode.
  if (model_.lTwoPages()) oMeta2->setPage(model_.secondPage());
  oBar->update();
  oMeta1->setFocus();
}

void TPreview::NextPage() {
  // The model refuses a move past the ends; the preview then beeps and shows nothing new.
  if (!model_.NextPage()) return beep();
  showPage();
}

void TPreview::PrevPage() {
  if (!model_.PrevPage()) return beep();
  showPage();
}

void TPreview::TopPage() {
  if (!model_.TopPage()) return beep();
  showPage();
}

void TPreview::BottomPage() {
  if (!model_.BottomPage()) return beep();
  showPage();
  // In two-page mode the second control is blanked: page 0 draws only the grey background.
  if (model_.lTwoPages()) oMeta2->setPage(0);
}

// Returns the result for oGet's check, which accepts the entry only on success.
bool TPreview::GoPage(int n) {
  if (!model_.GoPage(n)) {
    beep();
    return false;
  }
  showPage();
  return true;
}

void TPreview::updateViewButtons() {
  const auto set = [](QAction* a, const QString& bitmap, int tip, int message) {
    a->setIcon(QIcon(kit::gui::bitmap(bitmap)));
    a->setProperty("bitmap", bitmap);
    a->setToolTip(previewTip(tip));
    a->setStatusTip(previewString(message));
  };
  // In two-page mode the button offers one page, and the other way round; the menu enables only
  // the item that applies.
  if (model_.lTwoPages()) {
    set(oTwoPages, QStringLiteral("ONE_PAGE"), 14, 28);
  } else {
    set(oTwoPages, QStringLiteral("TWO_PAGES"), 13, 27);
  }
  oMenuTwoPages->setEnabled(!model_.lTwoPages());
  oMenuOnePage->setEnabled(model_.lTwoPages());
  // The same swap for zoom: while zoomed, the button offers to unzoom.
  if (model_.lZoom()) {
    set(oZoom, QStringLiteral("UNZOOM"), 12, 26);
  } else {
    set(oZoom, QStringLiteral("ZOOM"), 11, 25);
  }
  oMenuZoom->setEnabled(!model_.lZoom());
  oMenuUnZoom->setEnabled(model_.lZoom());
}

void TPreview::setScrollBars() {
  const auto apply = [](QScrollBar* bar, const ScrollBar& state) {
    // Signals are blocked so writing the model's values back does not start another scroll.
    const QSignalBlocker block(bar);
    // A bar without a range is hidden and keeps its old values.
    if (!state.hasRange()) {
      bar->hide();
      return;
    }
    bar->setRange(state.min, state.max);
    // A page step of a tenth of the maximum, at least 1: maximum 250 gives 25, maximum 5 gives 1.
    bar->setPageStep(std::max(1, state.max / 10));
    bar->setValue(state.pos);
    bar->show();
  };
  apply(vBar_, model_.vBar());
  apply(hBar_, model_.hBar());
  // Blocked so moving the combo does not call SetFactor again.
  const QSignalBlocker block(oFactor);
  oFactor->setPosition(model_.nZFactor());
  // Only factors 1 to 9 have a menu item; with 10 or 11 none is checked.
  for (size_t i = 0; i < aFactor.size(); ++i) aFactor[i]->setChecked(int(i) + 1 == model_.nZFactor());
}

void TPreview::refreshPage() {
  updateViewButtons();
  setScrollBars();
  // Buttons and scroll bars are set first, then the pages are laid out and drawn.
  if (model_.lTwoPages()) oMeta2->setPage(model_.secondPage());
  PaintMeta();
  oMeta1->update();
}

void TPreview::TwoPages() {
  if (!model_.TwoPages()) return beep();
  refreshPage();
}

// The bool argument is not used.
void TPreview::Zoom(bool) {
  model_.Zoom();
  refreshPage();
}

void TPreview::ZoomIn() {
  model_.ZoomIn();
  refreshPage();
}

void TPreview::ZoomOut() {
  model_.ZoomOut();
  refreshPage();
}

void TPreview::SetFactor(int n) {
  // A factor of 0 or less keeps the model's factor and only refreshes.
  if (n > 0) model_.SetFactor(n);
  // Before the page controls exist only the model changes.
  if (!oMeta1) return;
  refreshPage();
}

// A double click on the first page toggles zoom.
void TPreview::SetOrg1() { Zoom(); }

void TPreview::SetOrg2() {
  // The model decides what a double click on the second page does; when it refuses, nothing
  // changes.
  if (!model_.SetOrg2()) return;
  oMeta1->setPage(model_.nPage());
  oPage->setText(model_.pageLabel());
  oGet->setValue(QString::number(model_.nPage()));
  refreshPage();
}

void TPreview::VScroll(int direction, bool page, int position) {
  // The model moves; the bars get its new values and only control 1 is redrawn.
  model_.VScroll(direction, page, position);
  setScrollBars();
  oMeta1->update();
}

void TPreview::HScroll(int direction, bool page, int position) {
  model_.HScroll(direction, page, position);
  setScrollBars();
  oMeta1->update();
}

void TPreview::CheckKey(int key) {
  using K = PreviewModel::Key;
  K k;
  switch (key) {
    case Qt::Key_Home: k = K::Home; break;
    case Qt::Key_End: k = K::End; break;
    case Qt::Key_PageUp: k = K::PageUp; break;
    case Qt::Key_PageDown: k = K::PageDown; break;
    case Qt::Key_Up: k = K::Up; break;
    case Qt::Key_Down: k = K::Down; break;
    case Qt::Key_Left: k = K::Left; break;
    case Qt::Key_Right: k = K::Right; break;
    default: return;
  }
  // The page number before the key tells a page move, which needs showPage, from a scroll, which
  // needs only the bars and a redraw.
  const int before = model_.nPage();
  if (!model_.CheckKey(k)) return beep();
  if (model_.nPage() != before) {
    showPage();
    // As in BottomPage, End in two-page mode blanks the second control.
    if (k == K::End && model_.lTwoPages()) oMeta2->setPage(0);
  } else {
    setScrollBars();
    oMeta1->update();
  }
}

void TPreview::CheckMouseWheel(bool forward, bool middleHeld) {
  // The same split as CheckKey: a wheel turn either changes page or scrolls.
  const int before = model_.nPage();
  if (!model_.CheckMouseWheel(forward, middleHeld)) return beep();
  if (model_.nPage() != before) {
    showPage();
  } else {
    setScrollBars();
    oMeta1->update();
  }
}

QImage TPreview::magnified(int control) const {
  PageControl* shown = pageControl(control);
  // The model gives the size of the whole page as the magnifier renders it; an empty size gives a
  // null image, which Lupa treats as failure.
  const QSize size = model_.magnifiedSize(control, shown->size());
  if (size.isEmpty()) return {};
  return kit::print::CREATE_MINIPAGE(pageContent(shown->page()), size.width(), size.height());
}

// Action 1 opens the magnifier, 0 moves it with the pointer, 2 closes it. Returns false when the
// pointer is off the page, checked before any action, close included.
bool TPreview::Lupa(int action, int control) {
  PageControl* shown = pageControl(control);
  const std::optional<QPoint> source = model_.lupaSource(control, shown->size(), nMRow, nMCol);
  if (!source) return false;
  if (action == 2) {
    // Drops the rendered page; the next open renders it again.
    MetaDC = QImage();
    if (WinMag) WinMag->close();
    return false;
  }
  if (action == 1 && !WinMag) {
    // A frameless tool window of the preview's own, so that a modal screen
    // under the preview does not hold it back; it shows without taking the
    // keyboard and takes no input, so the pointer's moves reach the page
    // even over it.
    auto* window = new QWidget(oWnd, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
                                         Qt::WindowDoesNotAcceptFocus);
    // Deleted by its own close.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    window->setObjectName(QStringLiteral("WinMag"));
    window->setFixedSize(kMagnifier, kMagnifier);
    oBmp = new QLabel(window);
    oBmp->setObjectName(QStringLiteral("oBmp"));
    oBmp->setGeometry(0, 0, kMagnifier, kMagnifier);
    WinMag = window;
  }
  // A move (action 0) with no magnifier open does nothing.
  if (!WinMag) return false;
  // Beside the pointer, and along with it.
  WinMag->move(magnifierPlace(shown->mapToGlobal(QPoint(nMCol, nMRow))));
  if (action == 1) {
    // The page is rendered only when the magnifier opens and is reused while dragging.
    MetaDC = magnified(control);
    WinMag->show();
  }
  if (MetaDC.isNull()) return false;
  QImage square(kMagnifier, kMagnifier, QImage::Format_RGB32);
  // White first, so a region reaching past the rendered page shows white.
  square.fill(Qt::white);
  QPainter painter(&square);
  // The source point from the model is the top-left corner of the 300 by 300 region copied from
  // the rendered page.
  painter.drawImage(QPoint(0, 0), MetaDC, QRect(*source, QSize(kMagnifier, kMagnifier)));
  // A thin edge, the window having no frame of its own.
  painter.setPen(Qt::black);
  painter.drawRect(0, 0, kMagnifier - 1, kMagnifier - 1);
  painter.end();
  oBmp->setPixmap(QPixmap::fromImage(square));
  return true;
}

// --- Output ----------------------------------------------------------------

void TPreview::ChangePrinter(const QString& name) {
  cPrinter = name;
  // The device takes the new name too; a page layout chosen in PageSetup is kept.
  oDevice->setPrinterName(name);
}

void TPreview::PageSetup() {
  if (kit::gui::ending()) return;
  Acting acting(*this);
  QPrinter printer(QPrinter::HighResolution);
  // When no printer can be selected, no dialog opens.
  if (!kit::print::selectPrinter(printer, cPrinter)) return;
  // A layout accepted earlier is offered again; otherwise the job's own layout.
  printer.setPageLayout(pageSetup_.value_or(kit::print::jobLayout(*oDevice)));
  QPageSetupDialog dialog(&printer, oWnd);
  kit::gui::ModalScope scope(&dialog);
  // Only an accepted dialog stores its layout, which PrintPrv then passes to printPages.
  if (dialog.exec() == QDialog::Accepted) pageSetup_ = printer.pageLayout();
}

void TPreview::PrintPage() {
  Acting acting(*this);
  const int pages = oDevice->pageCount();
  // One page prints at once, with no dialog: option 1 means pages 1 to 1.
  if (pages == 1) {
    PrintPrv(nullptr, 1, 1, 1);
    return;
  }
  kit::gui::Dialog dialog(QStringLiteral("PRINT"), oWnd);
  dialog.setCentered(false);
  // Option values 1 to 3: all pages, the current page, or the range in the two entries; only
  // option 3 enables the entries.
  kit::gui::RadioGroup* option = dialog.radios({103, 104, 105});
  option->setValue(1);
  kit::gui::Entry* first = dialog.entry(106);
  kit::gui::Entry* last = dialog.entry(107);
  first->setValue(QString::number(1));
  last->setValue(QString::number(pages));
  const auto enable = [&] {
    first->setEnabled(option->value() == 3);
    last->setEnabled(option->value() == 3);
  };
  enable();
  option->onChange(enable);
  const auto value = [](kit::gui::Entry* e) { return e->value().trimmed().toInt(); };
  // The lambdas capture the locals by reference; these live while exec() runs, which is all the
  // time the checks can be called.
  first->setCheck([&, pages] {
    const int n = value(first);
    if (n >= 1 && n <= pages) return true;
    beep();
    return false;
  });
  last->setCheck([&, pages] {
    const int n = value(last);
    // The last page must be no lower than the first and no higher than the page count.
    if (n >= value(first) && n <= pages) return true;
    beep();
    return false;
  });
  // PrintPrv accepts the dialog only once the range passes, so a wrong range keeps it open.
  dialog.onButton(101, [&] { PrintPrv(&dialog, option->value(), value(first), value(last)); });
  dialog.onButton(102, [&] { dialog.reject(); });
  dialog.exec();
}

void TPreview::PrintPrv(kit::gui::Dialog* dialog, int option, int first, int last) {
  const int pages = oDevice->pageCount();
  // Options 1 and 2 ignore the entries; any other option uses the given range.
  if (option == 1) {
    first = 1;
    last = pages;
  } else if (option == 2) {
    first = last = model_.nPage();
  }
  // A range such as 5 to 3 beeps and prints nothing.
  if (first < 1 || last > pages || first > last) {
    beep();
    return;
  }
  // The guard starts after the range is checked, so a rejected range leaves the keyboard where it
  // was.
  Acting acting(*this);
  if (dialog) dialog->accept();
  // Neither a printer nor a print-to-file target: nothing is printed.
  if (cPrinter.isEmpty() && kit::print::printToFile().isEmpty()) {
    kit::gui::MsgStop(QStringLiteral("No hay ninguna impresora instalada en este equipo: no se puede imprimir."),
                      QStringLiteral("Error de Impresión"));
    return;
  }
  bool ok = false;
  {
    kit::gui::WaitCursor wait;
    ok = kit::print::printPages(*oDevice, cPrinter, first, last, pageSetup_);
  }
  if (!ok) {
    kit::gui::MsgStop(QStringLiteral("No se ha podido imprimir en la impresora ") + cPrinter,
                      QStringLiteral("Error de Impresión"));
  }
}

// The bool is not used. A given name skips the chooser and the replace question; view left unset
// asks the person whether to open the file.
QString TPreview::SaveAs(bool, const QString& given, std::optional<bool> view) {
  Acting acting(*this);
  QString file = given;
  if (file.isEmpty()) {
    // In the user's documents folder: the program's own folder is not a
    // place for the user's files.
    file = kit::gui::chooseFileToSave(QStringLiteral("Fichero a guardar"),
                                      QStringLiteral("PDF Fichero a guardar( *.pdf) |*.pdf|"), QString(),
                                      oDevice->offeredPdfName());
    if (file.isEmpty()) return QString();
  }
  file = pdfName(file);
  // The person is asked about the name written, which the chooser did not
  // see when it gained ".pdf" ("notas.ods" is written as "notas.pdf").
  if (given.isEmpty() && !kit::gui::askToReplace(file)) return QString();
  bool written = false;
  {
    kit::gui::WaitCursor wait;
    written = kit::print::writePdf(*oDevice, file);
  }
  if (!written) {
    kit::gui::MsgStop(QStringLiteral("No se ha podido guardar el PDF en ") + QDir::toNativeSeparators(file),
                      QStringLiteral("Error de Impresión"));
    return QString();
  }
  if (!view) view = kit::gui::MsgYesNo(QStringLiteral("Visualizar ") + file + QStringLiteral("?"),
                                       QStringLiteral("Por favor seleccione"));
  // Opening fails where no program opens PDF files; the person is then told where the file was
  // saved.
  if (*view && !kit::gui::openDocument(file)) {
    kit::gui::MsgAlert(QStringLiteral("No hay un programa para abrir archivos PDF.\r\nEl archivo fue guardado en '") +
                       QDir::toNativeSeparators(file) + QStringLiteral("'."));
  }
  return file;
}

QString TPreview::emailFile(const QDateTime& now) const {
  // A document named "Report 3.1" gives "Report 31" followed by the stamp and ".pdf" in the
  // temporary folder.
  const QString name = safeName(oDevice->cDocument());
  return QDir(kit::os::tempFolder()).filePath(name + now.toString(QStringLiteral("yyyyMMddhhmmss")) +
                                              QStringLiteral(".pdf"));
}

void TPreview::SendEmail(const QDateTime& now) {
  Acting acting(*this);
  const QString file = emailFile(now);
  bool written = false;
  // Written only when a temporary folder is known and the name is not taken, not even by a
  // symbolic link that points nowhere.
  if (!kit::os::tempFolder().isEmpty() && !QFileInfo(file).exists() && !QFileInfo(file).isSymLink()) {
    kit::gui::WaitCursor wait;
    written = kit::print::writePdf(*oDevice, file);
  }
  // The file must also exist once written before it is passed on.
  if (!written || !QFile::exists(file)) {
    kit::gui::MsgInfo(QStringLiteral("No se ha guardado el PDF a enviar por Email"), QStringLiteral("Información"));
    return;
  }
  // The hook sends nothing: the person is told so, and how the pages leave
  // as a file of their own.
  shell::ENVIARMAIL(file, QFileInfo(file).fileName());
  kit::gui::MsgInfo(emailUnavailableText(), QStringLiteral("Información"));
}

// Tells the person that mail cannot be sent from here and points to the PDF button instead.
QString emailUnavailableText() {
  return QStringLiteral(
      "El envío por correo electrónico no está disponible en este programa.\r\n"
      "Para enviar el documento, pulse \"Enviar PDF\": guarda las páginas como un archivo PDF "
      "en la carpeta que usted elija, que luego puede adjuntar a un correo.");
}

}  // namespace printing
