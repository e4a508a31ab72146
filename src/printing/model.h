#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <optional>

// The print preview's view state without widgets: the current page, the
// one-page, two-page and zoomed views, the zoom factor, the scroll bars and
// the page control's origin, the page controls' rectangles, the thumbnail and
// magnifier sizes. Every operation that only beeps returns false.
namespace printing {

struct ScrollBar {
  int min = 0, max = 0, pos = 0;
  bool hasRange() const { return max > 0; }
  void setRange(int lo, int hi) {
    min = lo;
    max = hi;
    pos = hi > 0 ? std::clamp(pos, lo, hi) : 0;
  }
  void clear() { min = max = pos = 0; }
};

class PreviewModel {
 public:
  // The job's page count and measures (nHorzRes, nVertRes, nHorzSize, nVertSize).
  PreviewModel(int pageCount, int horzRes, int vertRes, double horzSize, double vertSize);

  int pageCount() const { return pages_; }
  int nPage() const { return nPage_; }
  int nZFactor() const { return nZFactor_; }
  bool lTwoPages() const { return lTwoPages_; }
  bool lZoom() const { return lZoom_; }
  // The printable area is at least as wide as it is high.
  bool wide() const { return horzSize_ >= vertSize_; }

  // The page shown by the second control in the two-page view; 0: none.
  int secondPage() const;
  // String 19, the page number and, with more than one page, " / " and the count.
  QString pageLabel() const;
  // Digit positions of the page entry: as many as the page count has.
  int pageEntryDigits() const;
  QSize thumbnailSize() const;
  // The least size of the magnified page: 800 by 1000, or 1000 by 800 for a
  // job wider than high.
  QSize magnifierSize() const;

  bool NextPage();
  bool PrevPage();
  bool TopPage();
  bool BottomPage();
  // A refused page leaves the page and the view as they were.
  bool GoPage(int n);

  // Toggles the two-page view; refused for one page or wide pages.
  bool TwoPages();
  // Toggles the zoomed view (menu items, double clicks).
  void Zoom();
  // Zoomed view on / off (bar buttons).
  void ZoomIn();
  void ZoomOut();
  // The zoom list's or a factor menu item's choice (1 to 11): zoom goes on.
  void SetFactor(int n);
  // Double click on the first / second control.
  void SetOrg1() { Zoom(); }
  bool SetOrg2();

  // Scroll bars: direction 1 up or left, 2 down or right, 0 the thumb at position.
  const ScrollBar& vBar() const { return v_; }
  const ScrollBar& hBar() const { return h_; }
  void VScroll(int direction, bool page, int position = 0);
  void HScroll(int direction, bool page, int position = 0);
  // The first control's origin in tenths of the part that does not fit.
  double originX() const { return originX_; }
  double originY() const { return originY_; }

  enum class Key { Home, End, PageUp, PageDown, Up, Down, Left, Right };
  // False when the key beeped (a refused page move).
  bool CheckKey(Key key);
  bool CheckMouseWheel(bool forward, bool middleHeld);

  struct Layout {
    QRect first, second;
    bool secondVisible = false;
  };
  // The page controls in a page area of the size (PaintMeta).
  Layout layout(QSize area) const;
  // Where a page of the paper's proportions lies inside a control of the
  // size: centred at its scale; zoomed, nZFactor times as wide, shifted by
  // the origin.
  QRectF pageRect(QSize control, bool first = true) const;

  // The magnified picture of the page a control (1 or 2) of that size shows:
  // the page's proportions, at least magnifierSize() and at least twice as
  // large as the control shows the page, so that the magnifier magnifies in
  // every view, the zoomed one included.
  QSize magnifiedSize(int control, QSize controlSize) const;
  // The magnifier's 300 by 300 source square (top-left in the magnified
  // picture), centred on the point of the page under the mouse at (row,
  // column) of the control and kept inside the picture; empty when the
  // magnifier is refused (a factor above 1, or the second control at the
  // last page).
  std::optional<QPoint> lupaSource(int control, QSize controlSize, int row, int column) const;

 private:
  void zoomOn();
  void zoomOff();
  void setRanges();
  void scroll(ScrollBar& bar, double& origin, int resolution, int direction, bool page, int position);

  int pages_;
  int horzRes_, vertRes_;
  double horzSize_, vertSize_;
  int nPage_ = 1;
  int nZFactor_ = 1;
  bool lTwoPages_ = false;
  bool lZoom_ = false;
  ScrollBar v_, h_;
  double originX_ = 0, originY_ = 0;
};

}  // namespace printing
