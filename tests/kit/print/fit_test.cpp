// The fitting rule of printed fields, against a measure where a character
// is as wide, in centimetres, as a tenth of the font's points (10 pt: 1 cm a
// character) and a line as high as half that, so what fits is plain to count.
#include <gtest/gtest.h>

#include "kit/print/fit.h"

using namespace Qt::StringLiterals;
using kit::print::Fitted;
using kit::print::Place;

namespace {

const kit::print::Metrics kChars{
    [](const QString& text, const kit::print::Font& font) { return double(text.size()) * font.points / 10; },
    [](const kit::print::Font& font) { return font.points / 20; }};

kit::print::Font pt(double points) { return kit::print::Font{u"Tahoma"_s, points}; }

QStringList texts(const Fitted& f) {
  QStringList out;
  for (const auto& l : f.lines) out << l.text;
  return out;
}
void expectRows(const Fitted& f, const std::vector<double>& rows) {
  ASSERT_EQ(f.lines.size(), rows.size());
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_NEAR(f.lines[i].row, rows[i], 1e-9) << i;
}

TEST(FitInPlace, WrapsThenSetsSmallerThenGrowsOrCuts) {
  struct Case {
    const char* name;
    QString text;
    double points;
    Place place;
    QStringList lines;
    double printed;  // points
    bool whole = true;
  };
  const Case cases[] = {
      {"fits: printed as given, blanks and all", u" ab  cd "_s, 10, {.row = 2, .width = 8}, {u" ab  cd "_s}, 10},
      {"no width: any length", u"abcdefghijkl"_s, 10, {.row = 2}, {u"abcdefghijkl"_s}, 10},
      {"one line: set smaller until it fits", u"abcdefghij"_s, 10, {.row = 2, .width = 8}, {u"abcdefghij"_s}, 8},
      {"two lines: wraps at its size first", u"abcd efgh ijk"_s, 10, {.row = 2, .width = 9, .lines = 2},
       {u"abcd efgh"_s, u"ijk"_s}, 10},
      {"two lines not enough: smaller, down to 6 pt", u"abc def ghi jkl mno"_s, 10, {.row = 2, .width = 7, .lines = 2},
       {u"abc def ghi"_s, u"jkl mno"_s}, 6},
      {"three would be needed: smaller until two hold it", u"abcd efgh ijkl"_s, 10, {.row = 2, .width = 7, .lines = 2},
       {u"abcd efgh"_s, u"ijkl"_s}, 7.5},
      {"as many lines as it takes (a row that grows)", u"ab cd ef gh"_s, 10, {.row = 2, .width = 5, .lines = 0},
       {u"ab cd"_s, u"ef gh"_s}, 10},
      {"not even at 6 pt: cut at the width", u"abcdefghijklmnopqrst"_s, 10, {.row = 2, .width = 6},
       {u"abcdefghij"_s}, 6, false},
      {"right-aligned: cut at its start", u"abcdefghijklmnopqrst"_s, 10, {.row = 2, .width = 6, .align = kit::print::Right},
       {u"klmnopqrst"_s}, 6, false},
      {"a number is never cut: smaller than 6 pt, whole", u"1234567890123.45"_s, 10,
       {.row = 2, .width = 6, .align = kit::print::Right}, {u"1234567890123.45"_s}, 3.5},
      {"a number is never split: smaller until it fits its line whole", u"ab 1234567"_s, 10,
       {.row = 2, .width = 5, .lines = 3}, {u"ab"_s, u"1234567"_s}, 7},
      {"a place of several lines: a line break starts a new line, a tab is a blank", u"ab\r\ncd\tef"_s, 10,
       {.row = 2, .width = 5, .lines = 2}, {u"ab"_s, u"cd ef"_s}, 10},
      {"a line break starts a new line where the text would fit on one", u"ab\ncd"_s, 10,
       {.row = 2, .width = 9, .lines = 2}, {u"ab"_s, u"cd"_s}, 10},
      {"breaks beyond the lines of the place are blanks", u"ab\r\ncd\r\n\r\nef"_s, 10,
       {.row = 2, .width = 9, .lines = 2}, {u"ab"_s, u"cd ef"_s}, 10},
      {"a place that grows keeps every break", u"ab\ncd\r\nef"_s, 10, {.row = 2, .width = 9, .grows = true},
       {u"ab"_s, u"cd"_s, u"ef"_s}, 10},
      {"a place of one line: a line break is a blank", u"ab\ncd"_s, 10, {.row = 2, .width = 5}, {u"ab cd"_s}, 10},
      {"a place that grows: further lines at 6 pt", u"abcdefghij klmnopqrst uvw"_s, 10, {.row = 2, .width = 6, .grows = true},
       {u"abcdefghij"_s, u"klmnopqrst"_s, u"uvw"_s}, 6},
      {"a word wider than the width breaks in it, with a hyphen", u"abcdefghijklmn"_s, 10,
       {.row = 2, .width = 5, .lines = 0}, {u"abcd-"_s, u"efgh-"_s, u"ijkl-"_s, u"mn"_s}, 10},
      {"cut on its last line, broken words and all", u"abc defghijklmnopqrstuvwxyz"_s, 10,
       {.row = 2, .width = 6, .lines = 2}, {u"abc"_s, u"defghijklm"_s}, 6, false},
      {"a run of blanks is where it breaks first", u"abc def  ghij"_s, 10, {.row = 2, .width = 9, .lines = 2, .breakAtRuns = true},
       {u"abc def"_s, u"ghij"_s}, 10},
      {"a form smaller than 6 pt is not made larger", u"abcdefghij"_s, 5, {.row = 2, .width = 4}, {u"abcdefgh"_s}, 5,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Fitted f = kit::print::fitInPlace(kChars, c.text, pt(c.points), c.place);
    EXPECT_EQ(texts(f), c.lines);
    EXPECT_DOUBLE_EQ(f.font.points, c.printed);
    EXPECT_EQ(f.whole, c.whole);
    EXPECT_DOUBLE_EQ(f.top(), c.place.row) << "the first line stays on the place's row";
    for (const auto& l : f.lines) {
      if (c.place.width > 0) {
        EXPECT_LE(kChars.width(l.text.trimmed(), f.font), c.place.width + 1e-9) << l.text.toStdString();
      }
    }
  }
}

TEST(FitInPlace, LinesStepDownOrUp) {
  // Lines a line height apart (0.5 at 10 pt), or the place's step.
  const Place down{.row = 3, .width = 5, .lines = 3};
  expectRows(kit::print::fitInPlace(kChars, u"ab cd ef gh"_s, pt(10), down), {3, 3.5});
  Place stepped = down;
  stepped.step = 0.4;
  expectRows(kit::print::fitInPlace(kChars, u"ab cd ef gh ij"_s, pt(10), stepped), {3, 3.4, 3.8});
  // A caption over a dotted line: its last line on the row, the others above.
  Place up = down;
  up.upward = true;
  const Fitted f = kit::print::fitInPlace(kChars, u"ab cd ef gh"_s, pt(10), up);
  expectRows(f, {2.5, 3});
  EXPECT_DOUBLE_EQ(f.bottom(), 3.5);
}

// A device whose printable area begins 0.3 down prints a line placed above
// it on its top line: a place that begins above it moves down whole, its
// lines keeping their step, whether they step down or up; a place inside
// the area stays where it is.
TEST(FitInPlace, APlaceAboveThePrintableAreaMovesWhole) {
  kit::print::Metrics device = kChars;
  device.top = 0.3;
  struct Case {
    const char* name;
    Place place;
    std::vector<double> rows;
  };
  const Case cases[] = {
      {"two lines from 0.1", {.row = 0.1, .width = 5, .lines = 2}, {0.3, 0.8}},
      {"a line break from 0.1", {.row = 0.1, .width = 9, .lines = 2}, {0.3, 0.8}},
      {"stepped lines from 0", {.row = 0, .width = 5, .lines = 3, .step = 0.4}, {0.3, 0.7}},
      {"upward, its first line above the area", {.row = 0.6, .width = 5, .lines = 2, .upward = true}, {0.3, 0.8}},
      {"inside the area: where the form puts it", {.row = 0.3, .width = 5, .lines = 2}, {0.3, 0.8}},
      {"further down: as placed", {.row = 2, .width = 5, .lines = 2, .upward = true}, {1.5, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString text = c.place.width == 9 ? u"ab\r\ncd"_s : u"ab cd ef gh"_s;
    expectRows(kit::print::fitInPlace(device, text, pt(10), c.place), c.rows);
  }
  // In a block, the rows below keep the room the form leaves them under it.
  const kit::print::Block b = kit::print::fitBlock(
      device,
      {{u"ab cd ef gh"_s, pt(10), {.row = 0.1, .column = 0, .width = 5, .lines = 2, .grows = true}},
       {u"Next"_s, pt(10), {.row = 1.0, .column = 0}}},
      3);
  expectRows(b.texts[0], {0.3, 0.8});
  EXPECT_NEAR(b.texts[1].top(), 1.5, 1e-9) << "0.2 below the name's foot, as under its one line at the area's top";
}

TEST(FitBlock, ABandGrowsFirstThenOnlyWhatDoesNotFitIsSetSmaller) {
  using kit::print::BlockText;
  // A heading of two rows: a name of a two-line place beside its label, a
  // second row under them with a text of its own two-line place; with
  // `far`, a third row further down.
  const auto block = [](const QString& name, double bottom, const QString& beside = u"Beside"_s, bool far = false) {
    std::vector<BlockText> texts{{u"Label"_s, pt(10), {.row = 1, .column = 0}},
                                 {name, pt(10), {.row = 1, .column = 6, .width = 9, .lines = 2, .grows = true}},
                                 {u"Next"_s, pt(10), {.row = 1.6, .column = 0}},
                                 {beside, pt(10), {.row = 1.6, .column = 6, .width = 9, .lines = 2, .grows = true}}};
    if (far) texts.push_back({u"Far"_s, pt(10), {.row = 3, .column = 0}});
    return kit::print::fitBlock(kChars, texts, bottom);
  };
  // Everything fits: as the form places it.
  auto b = block(u"abc def"_s, 2);
  expectRows(b.texts[1], {1});
  EXPECT_DOUBLE_EQ(b.texts[2].top(), 1.6);
  EXPECT_DOUBLE_EQ(b.shift, 0);
  // The name takes two lines: the row below moves down by one line, both
  // its texts, keeping the room the form leaves above it.
  b = block(u"abcd efgh ijk"_s, 3);
  EXPECT_EQ(texts(b.texts[1]), (QStringList{u"abcd efgh"_s, u"ijk"_s}));
  EXPECT_NEAR(b.texts[2].top(), 2.1, 1e-9);
  EXPECT_NEAR(b.texts[3].top(), 2.1, 1e-9);
  EXPECT_DOUBLE_EQ(b.texts[0].font.points, 10) << "a text that fits keeps its size";
  // A row further down keeps its place: the gap above it takes the move.
  b = block(u"abcd efgh ijk"_s, 3.5, u"Beside"_s, true);
  EXPECT_NEAR(b.texts[2].top(), 2.1, 1e-9);
  EXPECT_DOUBLE_EQ(b.texts[4].top(), 3.0);
  // Three lines where its place has two: with the room, the band grows and
  // the name keeps its size.
  b = block(u"abcd efgh ijkl mnop qrst"_s, 4);
  EXPECT_EQ(texts(b.texts[1]), (QStringList{u"abcd efgh"_s, u"ijkl mnop"_s, u"qrst"_s}));
  EXPECT_DOUBLE_EQ(b.texts[1].font.points, 10);
  EXPECT_NEAR(b.texts[2].top(), 2.6, 1e-9);
  // Without that room, the name alone is set smaller, as far as the block
  // needs; the text beside "Next", on the two lines of its place, keeps
  // its size.
  b = block(u"abcd efgh ijkl mnop qrst"_s, 3.1, u"abcd efgh ij"_s);
  EXPECT_DOUBLE_EQ(b.texts[1].font.points, 6.5);
  EXPECT_EQ(b.texts[1].lines.size(), 3u);
  EXPECT_DOUBLE_EQ(b.texts[3].font.points, 10);
  EXPECT_EQ(texts(b.texts[3]), (QStringList{u"abcd efgh"_s, u"ij"_s}));
  EXPECT_LE(b.foot, 3.1 + 1e-9);
  EXPECT_DOUBLE_EQ(b.shift, 0);
  // No room for a further line: the name is set smaller until it takes one.
  b = block(u"abcd efgh ijk"_s, 2);
  EXPECT_EQ(texts(b.texts[1]), (QStringList{u"abcd efgh ijk"_s}));
  EXPECT_DOUBLE_EQ(b.texts[1].font.points, 6.5);
  EXPECT_DOUBLE_EQ(b.texts[2].top(), 1.6);
  EXPECT_DOUBLE_EQ(b.shift, 0);
  // Not even at 6 pt: the block passes its bottom by what the further line takes.
  b = block(u"abcdefghijkl mnopqrstuvwx"_s, 2);
  EXPECT_EQ(b.texts[1].lines.size(), 2u);
  EXPECT_DOUBLE_EQ(b.texts[1].font.points, 6);
  EXPECT_NEAR(b.texts[3].top(), 1.7, 1e-9);
  EXPECT_NEAR(b.shift, 0.1, 1e-9);
}

// A row keeps below the row over it the room the form leaves there,
// measured from where that row prints (a row above the printable area at
// its top); where the rows overlap on the form (a room below nothing),
// they keep that overlap under a text of one line, and none under a text
// that grew to more lines. Every such room, under a text of one to three
// lines, inside the printable area and above it.
TEST(FitBlock, RowsBelowATextThatGrewKeepClearOfIt) {
  kit::print::Metrics device = kChars;
  device.top = 0.3;
  // Widths at which "ab cd ef" takes one, two and three lines.
  const std::pair<double, int> widths[] = {{9, 1}, {5, 2}, {2, 3}};
  for (const double row : {0.1, 1.0}) {
    const double prints = std::max(row, device.top);
    for (const double room : {-0.2, 0.0, 0.3}) {
      for (const auto& [width, lines] : widths) {
        SCOPED_TRACE(QStringLiteral("from %1, room %2, %3 lines").arg(row).arg(room).arg(lines).toStdString());
        // Lines 0.5 high: the row below stands `room` under the upper row's
        // line where it prints.
        const double below = prints + 0.5 + room;
        const kit::print::Block b = kit::print::fitBlock(
            device,
            {{u"ab cd ef"_s, pt(10), {.row = row, .column = 0, .width = width, .lines = 1, .grows = true}},
             {u"Next"_s, pt(10), {.row = below, .column = 0}}},
            10);
        ASSERT_EQ(b.texts[0].lines.size(), size_t(lines));
        EXPECT_NEAR(b.texts[0].top(), prints, 1e-9);
        const double foot = prints + 0.5 * lines;
        const double expected = lines == 1 ? below : foot + std::max(room, 0.0);
        EXPECT_NEAR(b.texts[1].top(), expected, 1e-9);
      }
    }
  }
}

// Two headings that take two lines at any size down to 6 pt: a step of
// either only makes its lines lower. They give way in turn, each keeping
// about as much of its size as the other, not one down to the smallest
// while the other keeps its own; and never below a text's own smallest
// size.
TEST(FitBlock, TextsThatOnlyGetLowerLinesGiveWayInTurn) {
  using kit::print::BlockText;
  const auto block = [](double bottom, double smallest) {
    std::vector<BlockText> texts{
        {u"abcd efgh"_s, pt(10), {.row = 1, .column = 0, .width = 5, .lines = 2, .grows = true}},
        {u"ijkl mnop"_s, pt(8), {.row = 1.6, .column = 0, .width = 5, .lines = 2, .grows = true}, smallest}};
    return kit::print::fitBlock(kChars, texts, bottom);
  };
  // At their sizes the two end at 2.9 (lines of 0.5, then of 0.4).
  auto b = block(2.5, kit::print::kSmallestPoints);
  ASSERT_EQ(b.texts[0].lines.size(), 2u);
  ASSERT_EQ(b.texts[1].lines.size(), 2u);
  EXPECT_LE(b.foot, 2.5 + 1e-9);
  EXPECT_LT(b.texts[0].font.points, 10);
  EXPECT_LT(b.texts[1].font.points, 8);
  EXPECT_NEAR(b.texts[0].font.points / 10, b.texts[1].font.points / 8, 0.07) << "each keeps about as much of its size";
  // The second may not go below 7.5: the first gives way the more.
  b = block(2.5, 7.5);
  EXPECT_DOUBLE_EQ(b.texts[1].font.points, 7.5);
  EXPECT_LE(b.foot, 2.5 + 1e-9);
}

TEST(PictureAbove, KeptClearOfTheCaptionBelowIt) {
  using kit::print::Frame;
  struct Case {
    const char* name;
    double limit;
    Frame expected;
  };
  // A picture 2 wide and 1 high at (5, 10), in a box whose top is at 4.5.
  const Frame picture{5, 10, 2, 1};
  const Case cases[] = {
      {"ends above the caption: as it is", 6.2, {5, 10, 2, 1}},
      {"moved up within the box", 5.8, {4.8, 10, 2, 1}},
      {"no room to move: scaled about its middle", 5.0, {4.5, 10.5, 1, 0.5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Frame f = kit::print::pictureAbove(picture, c.limit, 4.5);
    EXPECT_NEAR(f.row, c.expected.row, 1e-9);
    EXPECT_NEAR(f.column, c.expected.column, 1e-9);
    EXPECT_NEAR(f.width, c.expected.width, 1e-9);
    EXPECT_NEAR(f.height, c.expected.height, 1e-9);
  }
}

}  // namespace
