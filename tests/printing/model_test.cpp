// The preview's view state without widgets: page moves, the one-page,
// two-page and zoomed views, factors, scroll bars, layout and magnifier.
#include <gtest/gtest.h>

#include <cmath>

#include "printing/model.h"

using namespace Qt::StringLiterals;
using printing::PreviewModel;
using Key = PreviewModel::Key;

namespace {

// A4 at 600 dpi less 3 mm a side, portrait and landscape.
PreviewModel portrait(int pages) { return PreviewModel(pages, 4819, 6874, 204, 291); }
PreviewModel landscape(int pages) { return PreviewModel(pages, 6874, 4819, 291, 204); }

TEST(PreviewModel, OnePageJob) {
  PreviewModel m = portrait(1);
  EXPECT_EQ(m.pageLabel(), u"Página: 1"_s);
  EXPECT_EQ(m.pageEntryDigits(), 1);
  EXPECT_FALSE(m.TwoPages());
  EXPECT_FALSE(m.lTwoPages());
  EXPECT_FALSE(m.NextPage());
  EXPECT_FALSE(m.PrevPage());
  EXPECT_FALSE(m.TopPage());
  EXPECT_FALSE(m.BottomPage());
  EXPECT_EQ(m.secondPage(), 0);
}

TEST(PreviewModel, PageLabelAndEntryDigits) {
  const std::vector<std::pair<int, int>> cases = {{2, 1}, {9, 1}, {10, 2}, {99, 2}, {120, 3}};
  for (auto [pages, digits] : cases) {
    PreviewModel m = portrait(pages);
    EXPECT_EQ(m.pageEntryDigits(), digits) << pages;
    ASSERT_TRUE(m.GoPage(pages));
    EXPECT_EQ(m.pageLabel(), u"Página: %1 / %2"_s.arg(pages).arg(pages));
  }
}

TEST(PreviewModel, LandscapeJob) {
  PreviewModel m = landscape(3);
  EXPECT_TRUE(m.wide());
  EXPECT_EQ(m.thumbnailSize(), QSize(100, 80));
  EXPECT_EQ(m.magnifierSize(), QSize(1000, 800));
  EXPECT_FALSE(m.TwoPages());
  // Factor 0.8: h = (700 - 40) * 0.8 = 528, wider than half the area.
  const auto layout = m.layout(QSize(1000, 720));
  EXPECT_EQ(layout.first, QRect(QPoint(10, 20), QPoint(989, 699)));
  EXPECT_FALSE(layout.secondVisible);
  PreviewModel p = portrait(3);
  EXPECT_EQ(p.thumbnailSize(), QSize(80, 100));
  EXPECT_EQ(p.magnifierSize(), QSize(800, 1000));
}

TEST(PreviewModel, LayoutOfEachView) {
  PreviewModel m = portrait(4);
  // One page: h = 660 * 0.4 = 264 either side of the middle.
  EXPECT_EQ(m.layout(QSize(1000, 720)).first, QRect(QPoint(236, 20), QPoint(763, 699)));
  ASSERT_TRUE(m.TwoPages());
  const auto two = m.layout(QSize(1000, 720));
  // h = min(660 * 0.4, 940 / 4) = 235.
  EXPECT_EQ(two.first, QRect(QPoint(15, 20), QPoint(484, 699)));
  EXPECT_EQ(two.second, QRect(QPoint(515, 20), QPoint(984, 699)));
  EXPECT_TRUE(two.secondVisible);
  m.ZoomIn();
  EXPECT_FALSE(m.lTwoPages());
  // Zoomed: h = W * 0.47.
  EXPECT_EQ(m.layout(QSize(1000, 720)).first, QRect(QPoint(30, 20), QPoint(969, 699)));
}

TEST(PreviewModel, FactorSixZoomedMagnifiesSixTimes) {
  PreviewModel m = portrait(2);
  m.SetFactor(6);  // "600 %"
  EXPECT_TRUE(m.lZoom());
  m.ZoomIn();
  EXPECT_EQ(m.nZFactor(), 6);
  EXPECT_EQ(m.vBar().min, 1);
  EXPECT_EQ(m.vBar().max, 120);
  EXPECT_EQ(m.hBar().max, 120);
  // Drawn six times as wide as the control.
  EXPECT_DOUBLE_EQ(m.pageRect(QSize(400, 500)).width(), 2400);
  // With a factor above 1 the magnifier does not open.
  EXPECT_FALSE(m.lupaSource(1, QSize(400, 500), 10, 10));
  // Zooming off puts factor 1 back and removes the ranges.
  m.Zoom();
  EXPECT_FALSE(m.lZoom());
  EXPECT_EQ(m.nZFactor(), 1);
  EXPECT_FALSE(m.vBar().hasRange());
  EXPECT_FALSE(m.hBar().hasRange());
}

TEST(PreviewModel, ZoomAtFactorOneScrollsOnlyVertically) {
  PreviewModel m = portrait(2);
  m.Zoom();
  EXPECT_EQ(m.vBar().max, 20);
  EXPECT_FALSE(m.hBar().hasRange());
  EXPECT_TRUE(m.CheckKey(Key::Up));  // at the first position: nothing
  EXPECT_EQ(m.vBar().pos, 1);
  EXPECT_DOUBLE_EQ(m.originY(), 0);
  m.CheckKey(Key::Down);
  EXPECT_EQ(m.vBar().pos, 2);
  EXPECT_NEAR(m.originY(), (6874 / 20) * 1 / 6874.0 * 10, 1e-9);
  m.CheckKey(Key::PageDown);  // a tenth of the maximum
  EXPECT_EQ(m.vBar().pos, 4);
  m.CheckKey(Key::End);
  EXPECT_EQ(m.vBar().pos, 20);
  EXPECT_NEAR(m.originY(), (6874 / 20) * 19 / 6874.0 * 10, 1e-9);
  m.CheckKey(Key::Down);  // past the last: nothing
  EXPECT_EQ(m.vBar().pos, 20);
  m.CheckKey(Key::Right);  // no horizontal range: nothing
  EXPECT_DOUBLE_EQ(m.originX(), 0);
  m.CheckKey(Key::Home);
  EXPECT_EQ(m.vBar().pos, 1);
  EXPECT_DOUBLE_EQ(m.originY(), 0);
  // Zoomed, the wheel scrolls and never changes the page.
  m.CheckMouseWheel(false, false);
  EXPECT_EQ(m.vBar().pos, 2);
  m.CheckMouseWheel(false, true);
  EXPECT_EQ(m.vBar().pos, 4);
  EXPECT_EQ(m.nPage(), 1);
  m.VScroll(0, false, 11);
  EXPECT_EQ(m.vBar().pos, 11);
}

TEST(PreviewModel, PageMovesKeysAndWheel) {
  PreviewModel m = portrait(5);
  EXPECT_TRUE(m.CheckKey(Key::PageDown));
  EXPECT_EQ(m.nPage(), 2);
  EXPECT_TRUE(m.CheckKey(Key::End));
  EXPECT_EQ(m.nPage(), 5);
  EXPECT_FALSE(m.CheckKey(Key::End));
  EXPECT_FALSE(m.CheckKey(Key::PageDown));
  EXPECT_TRUE(m.CheckMouseWheel(true, false));
  EXPECT_EQ(m.nPage(), 4);
  EXPECT_TRUE(m.CheckMouseWheel(true, true));
  EXPECT_EQ(m.nPage(), 1);
  EXPECT_TRUE(m.CheckMouseWheel(false, true));
  EXPECT_EQ(m.nPage(), 5);
  EXPECT_TRUE(m.CheckKey(Key::Home));
  EXPECT_EQ(m.nPage(), 1);
  EXPECT_TRUE(m.CheckKey(Key::Left));  // not zoomed: nothing
  EXPECT_EQ(m.nPage(), 1);
}

TEST(PreviewModel, RefusedGoPageLeavesEverything) {
  PreviewModel m = portrait(4);
  ASSERT_TRUE(m.GoPage(3));
  for (int n : {0, -1, 5, 100}) {
    EXPECT_FALSE(m.GoPage(n)) << n;
    EXPECT_EQ(m.nPage(), 3);
    EXPECT_EQ(m.pageLabel(), u"Página: 3 / 4"_s);
  }
  // Later moves start from where the view was.
  EXPECT_TRUE(m.NextPage());
  EXPECT_EQ(m.nPage(), 4);
}

TEST(PreviewModel, DoubleClickOnTheRightPageZoomsIt) {
  PreviewModel m = portrait(4);
  ASSERT_TRUE(m.GoPage(3));
  ASSERT_TRUE(m.TwoPages());
  EXPECT_EQ(m.secondPage(), 4);
  EXPECT_TRUE(m.SetOrg2());
  EXPECT_EQ(m.nPage(), 4);
  EXPECT_TRUE(m.lZoom());
  EXPECT_FALSE(m.lTwoPages());
  // An empty right page does nothing.
  PreviewModel last = portrait(4);
  ASSERT_TRUE(last.GoPage(4));
  ASSERT_TRUE(last.TwoPages());
  EXPECT_EQ(last.secondPage(), 0);
  EXPECT_FALSE(last.SetOrg2());
  EXPECT_EQ(last.nPage(), 4);
  // The magnifier is refused on it too.
  EXPECT_FALSE(last.lupaSource(2, QSize(400, 500), 100, 100));
  EXPECT_TRUE(last.lupaSource(1, QSize(400, 500), 100, 100));
}

TEST(PreviewModel, TwoPageViewAndZoomExcludeEachOther) {
  PreviewModel m = portrait(3);
  m.Zoom();
  ASSERT_TRUE(m.TwoPages());
  EXPECT_FALSE(m.lZoom());
  EXPECT_EQ(m.nZFactor(), 1);
  m.SetOrg1();
  EXPECT_TRUE(m.lZoom());
  EXPECT_FALSE(m.lTwoPages());
  ASSERT_TRUE(m.TwoPages());
  m.ZoomOut();
  EXPECT_FALSE(m.lTwoPages());
  EXPECT_FALSE(m.lZoom());
  ASSERT_TRUE(m.TwoPages());
  ASSERT_TRUE(m.TwoPages());  // and off again
  EXPECT_FALSE(m.lTwoPages());
}

// The magnifier's square is centred on the point of the page under the
// mouse, in a picture of the page at least twice as large as the view shows
// it, and stays inside that picture.
TEST(PreviewModel, MagnifierSquareFollowsThePointOfThePage) {
  PreviewModel m = portrait(2);
  // A control of the page's own proportions, 408 by 582: the page fills it,
  // and the picture is twice that, 816 by 1164 (above the least 800 by 1000).
  const QSize control(408, 582);
  EXPECT_EQ(m.magnifiedSize(1, control), QSize(816, 1164));
  struct Case {
    int row, col;
    QPoint want;
  };
  const std::vector<Case> cases = {
      {10, 10, QPoint(0, 0)},        // near the top-left: from the first pixel
      {291, 204, QPoint(258, 432)},  // the middle of the page in the middle of the square
      {100, 50, QPoint(0, 50)},      // row 200 of the picture less 150; column 100 less 150 kept at 0
      {580, 406, QPoint(516, 864)},  // near the bottom-right: the last 300
  };
  for (const Case& c : cases) {
    EXPECT_EQ(m.lupaSource(1, control, c.row, c.col), c.want) << c.row << "," << c.col;
  }
  // A wider control shows the page centred in it, with grey either side: the
  // same point of the page gives the same square.
  EXPECT_EQ(m.lupaSource(1, QSize(608, 582), 291, 304), QPoint(258, 432));

  // Zoomed at factor 1 the view shows the page as wide as the control, and
  // the picture is twice that again; scrolled down, the square follows the
  // part of the page under the mouse.
  m.Zoom();
  const QSize zoomed(900, 700);
  const QRectF page = m.pageRect(zoomed);
  EXPECT_DOUBLE_EQ(page.width(), 900);
  const QSize picture = m.magnifiedSize(1, zoomed);
  EXPECT_EQ(picture.width(), 1800) << "larger than the zoomed view";
  EXPECT_EQ(m.lupaSource(1, zoomed, 100, 450), QPoint(750, 50));
  m.CheckKey(Key::End);
  ASSERT_GT(m.originY(), 0);
  const double top = m.pageRect(zoomed).top();
  ASSERT_LT(top, -100);
  EXPECT_EQ(m.lupaSource(1, zoomed, 100, 450), QPoint(750, int(std::lround((100 - top) * 2)) - 150));
}

TEST(PreviewModel, PageKeepsItsProportionsInItsControl) {
  const PreviewModel m = portrait(1);
  const QRectF r = m.pageRect(QSize(600, 600));
  EXPECT_NEAR(r.width() / r.height(), 204.0 / 291.0, 1e-9);
  EXPECT_DOUBLE_EQ(r.height(), 600);
  EXPECT_NEAR(r.center().x(), 300, 1e-9);
}

}  // namespace
