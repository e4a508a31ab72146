// Memo line breaking, the text output's cut and justified modes and the
// centimetre conversion, against tables with a fixed-width measure (one unit
// a character) where the device's fonts do not matter.
#include <gtest/gtest.h>

#include "kit/print/memo.h"
#include "kit/print/printer.h"

using namespace Qt::StringLiterals;
using kit::print::MemoLine;

namespace {

double chars(const QString& s) { return double(s.size()); }

struct Expected {
  QString text;
  bool justified;
};

struct MemoCase {
  const char* name;
  QString text;
  double width;
  std::vector<Expected> lines;
};

TEST(Memo, LinesOfATableOfTexts) {
  const std::vector<MemoCase> cases = {
      {"empty text: one empty line", u""_s, 10, {{u""_s, false}}},
      {"blanks only", u"   "_s, 10, {{u""_s, false}}},
      {"fits", u"uno dos"_s, 10, {{u"uno dos"_s, false}}},
      {"column reached on a blank: the word before it goes too", u"aaa bbb ccc"_s, 8,
       {{u"aaa"_s, true}, {u"bbb ccc"_s, false}}},
      {"word ends on the column, a blank follows: it still moves", u"aaa bbb ccc dd"_s, 7,
       {{u"aaa"_s, true}, {u"bbb"_s, true}, {u"ccc dd"_s, false}}},
      {"a word filling the column before a blank stays (used to loop)", u"aaaa bb"_s, 5,
       {{u"aaaa"_s, true}, {u"bb"_s, false}}},
      {"word reaching the column mid-word moves, then breaks with a hyphen", u"aa bbbbbb c"_s, 5,
       {{u"aa"_s, true}, {u"bbbb-"_s, false}, {u"bb c"_s, false}}},
      {"two paragraphs by CRLF: each ends unjustified", u"aaa bbb ccc\r\nddd eee fff ggg"_s, 8,
       {{u"aaa"_s, true}, {u"bbb ccc"_s, false}, {u"ddd"_s, true}, {u"eee"_s, true}, {u"fff ggg"_s, false}}},
      {"empty line between paragraphs takes a step", u"ab\r\n\r\ncd"_s, 10,
       {{u"ab"_s, false}, {u""_s, false}, {u"cd"_s, false}}},
      {"a lone CR keeps the next character", u"ab\rcd"_s, 10, {{u"ab"_s, false}, {u"cd"_s, false}}},
      {"LF ends a line", u"ab\ncd\n"_s, 10, {{u"ab"_s, false}, {u"cd"_s, false}}},
      {"word wider than the column breaks with a hyphen (used to loop)", u"abcdefghij"_s, 4,
       {{u"abc-"_s, false}, {u"def-"_s, false}, {u"ghij"_s, false}}},
      {"long word after a short one", u"ab cdefghijk"_s, 5,
       {{u"ab"_s, true}, {u"cdef-"_s, false}, {u"ghijk"_s, false}}},
      {"a word's own hyphen is where it breaks, with no other", u"abc-defgh"_s, 4,
       {{u"abc-"_s, false}, {u"def-"_s, false}, {u"gh"_s, false}}},
      {"column of one character (used to loop)", u"ab c"_s, 1,
       {{u"a"_s, false}, {u"b"_s, false}, {u""_s, true}, {u"c"_s, false}}},
      {"width 0: lines unbroken", u"aaa bbb ccc ddd\r\neee"_s, 0,
       {{u"aaa bbb ccc ddd"_s, false}, {u"eee"_s, false}}},
      {"negative width: lines unbroken", u"aaa bbb"_s, -3, {{u"aaa bbb"_s, false}}},
      {"leading and trailing blanks trimmed", u"  aaa bbb  "_s, 20, {{u"aaa bbb"_s, false}}},
  };
  for (const MemoCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<MemoLine> lines = kit::print::memoLines(c.text, 2.0, 0.5, c.width, chars);
    ASSERT_EQ(lines.size(), c.lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(lines[i].text, c.lines[i].text);
      EXPECT_EQ(lines[i].justified, c.lines[i].justified);
      EXPECT_DOUBLE_EQ(lines[i].row, 2.0 + 0.5 * double(i));
    }
  }
}

TEST(Memo, EveryCharacterOfALongTextPrintsOnce) {
  QString text;
  for (int i = 0; i < 300; ++i) text += (i % 7 == 0 ? u"palabra "_s : u"x "_s);
  text += u"superlargapalabrasinblancosquenocabe fin"_s;
  for (double width : {3.0, 9.0, 20.0, 41.0}) {
    const auto lines = kit::print::memoLines(text, 0, 1, width, chars);
    QString joined;
    for (const MemoLine& l : lines) {
      EXPECT_LE(chars(l.text), width) << l.text.toStdString();
      // The hyphen of a broken word is not the text's.
      joined += l.text.endsWith(u'-') ? l.text.chopped(1) : l.text;
    }
    QString squeezed = text;
    squeezed.remove(u' ');
    joined.remove(u' ');
    EXPECT_EQ(joined, squeezed) << width;
  }
}

struct FitCase {
  QString text;
  double width;
  int align;
  QString want;
};

TEST(Memo, CutAndJustifiedModes) {
  using kit::print::Justify;
  using kit::print::Left;
  using kit::print::Right;
  const std::vector<FitCase> cases = {
      {u"abcdef"_s, 4, Right, u"cdef"_s},
      {u"abcdef"_s, 4, Left, u"abcd"_s},
      {u"abcdef"_s, 4, kit::print::Centre, u"abcd"_s},
      {u"  abc  "_s, 10, Left, u"abc"_s},
      {u"ab cd"_s, 8, Justify, u"ab    cd"_s},         // a single blank grows to the width
      {u"a b c"_s, 7, Justify, u"a  b  c"_s},         // gaps widen left to right
      {u"a b c"_s, 8, Justify, u"a   b  c"_s},        // round after round
      {u"abcdef"_s, 10, Justify, u"abcdef"_s},         // no blank: nothing to widen
      {u"ab cd ef"_s, 6, Justify, u"ab cd "_s},        // cut to the width, which it then reaches
  };
  for (const FitCase& c : cases) {
    EXPECT_EQ(kit::print::fitText(c.text, c.width, c.align, chars), c.want)
        << c.text.toStdString() << " " << c.width << " " << c.align;
  }
  // A measure under which blanks add nothing ends the widening.
  const auto noBlanks = [](const QString& s) { return double(QString(s).remove(u' ').size()); };
  EXPECT_EQ(kit::print::justifyText(u"ab cd"_s, 10, noBlanks), u"ab  cd"_s);
}

struct ConversionCase {
  kit::print::Paper paper;
  kit::print::Orientation orientation;
  double widthMm, heightMm;
};

TEST(Memo, CentimetresBecomeDotsFromThePaperCorner) {
  using kit::print::Orientation;
  using kit::print::Paper;
  const std::vector<ConversionCase> cases = {
      {Paper::A4, Orientation::Portrait, 210, 297},
      {Paper::A4, Orientation::Landscape, 297, 210},
      {Paper::Legal, Orientation::Portrait, 215.9, 355.6},
  };
  for (const ConversionCase& c : cases) {
    auto prn = kit::print::Printer::begin({.document = u"x"_s, .paper = c.paper, .orientation = c.orientation});
    ASSERT_TRUE(prn);
    EXPECT_NEAR(prn->paperSize().width(), c.widthMm, 0.1);
    EXPECT_NEAR(prn->nHorzSize(), c.widthMm - 6, 0.1);
    EXPECT_NEAR(prn->nVertSize(), c.heightMm - 6, 0.1);
    EXPECT_NEAR(prn->nHorzRes(), (c.widthMm - 6) / 25.4 * 600, 1);
    EXPECT_NEAR(prn->nVertRes(), (c.heightMm - 6) / 25.4 * 600, 1);
    EXPECT_EQ(prn->nXOffset(), 71);  // 3 mm
    EXPECT_EQ(prn->GetOrientation(), c.orientation == Orientation::Portrait ? 1 : 2);
    // 1 cm from the corner is 7 mm into the printable area; 0.2 cm is above it.
    EXPECT_NEAR(prn->rowToDots(1.0), 7 / 25.4 * 600, 1);
    EXPECT_NEAR(prn->columnToDots(1.0), 7 / 25.4 * 600, 1);
    EXPECT_EQ(prn->rowToDots(0.2), 0);
    EXPECT_EQ(prn->columnToDots(0), 0);
    // A width is a length: no offset.
    EXPECT_NEAR(prn->lengthToDots(1.0), 10 / 25.4 * 600, 1);
    EXPECT_NEAR(prn->heightToDots(2.0), 20 / 25.4 * 600, 1);
  }
}

}  // namespace

namespace {

// Lines placed on pages: a line past the lowest row starts the next page at
// its top, the lines after it following at their step.
TEST(Memo, LinesGoOnOnTheNextPagesFromTheirTop) {
  std::vector<MemoLine> lines;
  for (int i = 0; i < 7; ++i) lines.push_back({26.0 + 0.5 * i, QString::number(i), false});
  const auto placed = kit::print::placeLines(lines, 27.5, 1.5);
  ASSERT_EQ(placed.size(), 7u);
  const std::vector<std::pair<int, double>> want{{0, 26}, {0, 26.5}, {0, 27}, {0, 27.5}, {1, 1.5}, {1, 2}, {1, 2.5}};
  for (size_t i = 0; i < placed.size(); ++i) {
    EXPECT_EQ(placed[i].page, want[i].first) << i;
    EXPECT_DOUBLE_EQ(placed[i].line.row, want[i].second) << i;
  }
  // Several pages when the next page holds only a few lines.
  const auto many = kit::print::placeLines(lines, 26.4, 26.0);
  EXPECT_EQ(many.back().page, 6);
  // No lowest row: one page.
  EXPECT_EQ(kit::print::placeLines(lines, 0, 1).back().page, 0);
}

}  // namespace
