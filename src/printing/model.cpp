/*
 * Holds the print preview's view state: the current page, the two-page and zoomed views, the
 * scroll bars, and the geometry of the page controls and the magnifier. Page moves change nPage_
 * and return false when refused. lZoom_ is changed only through zoomOn and zoomOff, and both end
 * in setRanges, so the bar ranges always follow lZoom_ and nZFactor_. Scrolling moves a bar's pos
 * and derives originX_ or originY_ (0 to 10) from it. pageRect uses that origin to shift the
 * zoomed first page, and magnifiedSize and lupaSource build on pageRect.
 */
#include "printing/model.h"

#include <algorithm>
#include <cmath>

#include "printing/strings.h"

namespace printing {

// Page count and resolutions are raised to at least 1 because scroll divides by the resolution;
// the paper sizes are stored as given.
PreviewModel::PreviewModel(int pageCount, int horzRes, int vertRes, double horzSize, double vertSize)
    : pages_(std::max(1, pageCount)),
      horzRes_(std::max(1, horzRes)),
      vertRes_(std::max(1, vertRes)),
      horzSize_(horzSize),
      vertSize_(vertSize) {}

// With 5 pages, page 3 gives 4 and page 5 gives 0.
int PreviewModel::secondPage() const { return nPage_ < pages_ ? nPage_ + 1 : 0; }

QString PreviewModel::pageLabel() const {
  QString label = previewString(19) + QString::number(nPage_);
  if (pages_ > 1) label += QStringLiteral(" / ") + QString::number(pages_);
  return label;
}

// For example, 120 pages gives 3.
int PreviewModel::pageEntryDigits() const { return int(QString::number(pages_).size()); }

QSize PreviewModel::thumbnailSize() const {
  // Equal resolutions give the upright 80 by 100 size, while magnifierSize gives 1000 by 800 for
  // the same case.
  return horzRes_ > vertRes_ ? QSize(100, 80) : QSize(80, 100);
}

QSize PreviewModel::magnifierSize() const {
  return horzRes_ < vertRes_ ? QSize(800, 1000) : QSize(1000, 800);
}

bool PreviewModel::NextPage() {
  if (nPage_ >= pages_) return false;
  ++nPage_;
  return true;
}

bool PreviewModel::PrevPage() {
  if (nPage_ <= 1) return false;
  --nPage_;
  return true;
}

bool PreviewModel::TopPage() {
  if (nPage_ <= 1) return false;
  nPage_ = 1;
  return true;
}

bool PreviewModel::BottomPage() {
  if (nPage_ >= pages_) return false;
  nPage_ = pages_;
  return true;
}

bool PreviewModel::GoPage(int n) {
  if (n < 1 || n > pages_) return false;
  nPage_ = n;
  return true;
}

// Two-page and zoomed views exclude each other, so turning two pages on drops the zoom first.
// Turning it off always succeeds.
bool PreviewModel::TwoPages() {
  if (!lTwoPages_) {
    if (pages_ == 1 || wide()) return false;
    if (lZoom_) zoomOff();
    lTwoPages_ = true;
  } else {
    lTwoPages_ = false;
  }
  return true;
}

void PreviewModel::setRanges() {
  if (!lZoom_) {
    v_.clear();
    h_.clear();
    return;
  }
  // The vertical range grows with the factor: factor 3 gives 1 to 60. At factor 1 the zoomed page
  // is exactly the control's width, so no horizontal bar is needed.
  v_.setRange(1, 20 * nZFactor_);
  if (nZFactor_ > 1) {
    h_.setRange(1, 20 * nZFactor_);
  } else {
    h_.clear();
  }
}

void PreviewModel::zoomOn() {
  lTwoPages_ = false;
  lZoom_ = true;
  setRanges();
}

void PreviewModel::zoomOff() {
  lZoom_ = false;
  nZFactor_ = 1;
  originX_ = originY_ = 0;
  setRanges();
}

void PreviewModel::Zoom() {
  if (lZoom_) {
    zoomOff();
  } else {
    zoomOn();
  }
}

void PreviewModel::ZoomIn() { zoomOn(); }

void PreviewModel::ZoomOut() {
  lTwoPages_ = false;
  zoomOff();
}

void PreviewModel::SetFactor(int n) {
  nZFactor_ = std::clamp(n, 1, 11);
  zoomOn();
}

bool PreviewModel::SetOrg2() {
  if (!lTwoPages_ || secondPage() == 0) return false;
  ++nPage_;
  zoomOn();
  return true;
}

void PreviewModel::scroll(ScrollBar& bar, double& origin, int resolution, int direction, bool page,
                          int position) {
  if (!bar.hasRange()) return;
  // A page step is a tenth of the range, at least 1: max 60 steps by 6.
  const int step = page ? std::max(1, bar.max / 10) : 1;
  int pos = bar.pos;
  if (direction == 1) {
    if (pos <= bar.min) return;
    pos -= step;
  } else if (direction == 2) {
    if (pos >= bar.max) return;
    pos += step;
  } else {
    pos = position;
  }
  bar.pos = std::clamp(pos, bar.min, bar.max);
  // Integer division gives resolution units per thumb step. With vertRes 6000 and max 60 that is
  // 100, so pos 31 gives offset 3000 and origin 5.0, and pos 60 gives origin 9.83.
  const int offset = std::clamp((resolution / bar.max) * (bar.pos - 1), 0, resolution);
  origin = double(offset) / resolution * 10.0;
}

void PreviewModel::VScroll(int direction, bool page, int position) {
  scroll(v_, originY_, vertRes_, direction, page, position);
}

void PreviewModel::HScroll(int direction, bool page, int position) {
  scroll(h_, originX_, horzRes_, direction, page, position);
}

bool PreviewModel::CheckKey(Key key) {
  if (!lZoom_) {
    switch (key) {
      case Key::Home: return TopPage();
      case Key::End: return BottomPage();
      case Key::PageUp: return PrevPage();
      case Key::PageDown: return NextPage();
      default: return true;
    }
  }
  // When zoomed, keys scroll instead of turning pages and never beep.
  switch (key) {
    case Key::Home:
      // Home resets both thumbs and origins directly. On a cleared horizontal bar min is 0.
      v_.pos = v_.min;
      h_.pos = h_.min;
      originX_ = originY_ = 0;
      break;
    case Key::End:
      // Direction 0 puts each thumb at its maximum; a bar without range is left unchanged by
      // scroll.
      VScroll(0, false, v_.max);
      HScroll(0, false, h_.max);
      break;
    case Key::PageUp: VScroll(1, true); break;
    case Key::PageDown: VScroll(2, true); break;
    case Key::Up: VScroll(1, false); break;
    case Key::Down: VScroll(2, false); break;
    case Key::Left: HScroll(1, false); break;
    case Key::Right:
      if (h_.hasRange()) HScroll(2, false);
      break;
  }
  return true;
}

bool PreviewModel::CheckMouseWheel(bool forward, bool middleHeld) {
  if (!lZoom_) {
    // Holding the middle button jumps to the first or last page.
    if (forward) return middleHeld ? TopPage() : PrevPage();
    return middleHeld ? BottomPage() : NextPage();
  }
  if (forward) {
    if (v_.pos > v_.min) VScroll(1, middleHeld);
  } else {
    if (v_.pos < v_.max) VScroll(2, middleHeld);
  }
  return true;
}

PreviewModel::Layout PreviewModel::layout(QSize area) const {
  const double W = area.width();
  // 20 pixels are kept off the bottom, and controls run from y 20 down to H.
  const double H = area.height() - 20;
  Layout out;
  // QRect(QPoint, QPoint) includes both corners, so 1 is subtracted to make right and bottom
  // exclusive.
  const auto rect = [](double left, double top, double right, double bottom) {
    return QRect(QPoint(int(std::lround(left)), int(std::lround(top))),
                 QPoint(int(std::lround(right)) - 1, int(std::lround(bottom)) - 1));
  };
  if (lTwoPages_) {
    // For W 1000 and an area height of 820 (H 800), h is min(304, 235) = 235, so the first page
    // spans 15 to 485 around x 250.
    const double h = std::min((H - 40) * 0.4, (W - 60) / 4);
    out.first = rect(W / 4 - h, 20, W / 4 + h, H);
    out.second = rect(3 * W / 4 - h, 20, 3 * W / 4 + h, H);
    out.secondVisible = true;
    return out;
  }
  // Half-width: zoomed, 0.47 of the width; otherwise a share of the height, larger for wide paper.
  // Each page is kept 10 pixels inside the sides.
  const double f = lZoom_ ? 0.47 : (wide() ? 0.8 : 0.40);
  const double h = lZoom_ ? W * f : (H - 40) * f;
  out.first = rect(std::max(W / 2 - h, 10.0), 20, std::min(W / 2 + h, W - 10), H);
  return out;
}

QRectF PreviewModel::pageRect(QSize control, bool first) const {
  const double cw = control.width(), ch = control.height();
  if (cw <= 0 || ch <= 0) return {};
  const double aspect = horzSize_ / vertSize_;  // width over height
  // Fit by width first, then by height. For a 400 by 300 control and aspect 0.75, h would be 533,
  // so h becomes 300 and w 225.
  double w = cw, h = cw / aspect;
  if (h > ch) {
    h = ch;
    w = ch * aspect;
  }
  if (first && lZoom_) {
    // nZFactor times as wide as the control, the page's proportions kept.
    w = cw * nZFactor_;
    h = w / aspect;
    // The origin's tenths choose how much of the overflow is shifted off the left or top; a page
    // that fits is centred.
    const double left = w > cw ? -(w - cw) * originX_ / 10.0 : (cw - w) / 2;
    const double top = h > ch ? -(h - ch) * originY_ / 10.0 : (ch - h) / 2;
    return QRectF(left, top, w, h);
  }
  return QRectF((cw - w) / 2, (ch - h) / 2, w, h);
}

QSize PreviewModel::magnifiedSize(int control, QSize controlSize) const {
  const QRectF shown = pageRect(controlSize, control == 1);
  if (shown.width() <= 0 || shown.height() <= 0) return {};
  const QSize least = magnifierSize();
  // For a shown page of 225 by 300 and a least size of 800 by 1000, the scales are 3.56 and 3.33.
  // Scale 3.56 gives 800 by 1067.
  const double scale = std::max({2.0, least.width() / shown.width(), least.height() / shown.height()});
  return QSize(int(std::lround(shown.width() * scale)), int(std::lround(shown.height() * scale)));
}

std::optional<QPoint> PreviewModel::lupaSource(int control, QSize controlSize, int row, int column) const {
  if (nZFactor_ > 1) return std::nullopt;
  // The second control shows nPage_ + 1, which does not exist at the last page.
  if (control == 2 && nPage_ >= pages_) return std::nullopt;
  const QRectF shown = pageRect(controlSize, control == 1);
  const QSize picture = magnifiedSize(control, controlSize);
  if (picture.isEmpty()) return std::nullopt;
  // Centres the 300-pixel side on the point and keeps it inside the picture. A picture under 300
  // gives 0.
  const auto edge = [](double at, int size) { return std::clamp(int(std::lround(at)) - 150, 0, std::max(0, size - 300)); };
  // Column is x and row is y, scaled from the shown page's rectangle into the picture.
  return QPoint(edge((column - shown.left()) / shown.width() * picture.width(), picture.width()),
                edge((row - shown.top()) / shown.height() * picture.height(), picture.height()));
}

}  // namespace printing
