#pragma once

#include <QColor>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "kit/print/printer.h"

// Texts that keep to their place on the page: the one rule every printed
// field follows.
//
//   const kit::print::Metrics m = kit::print::metricsOf(*prn);
//   // The name ends before the label at 13 cm; it may take the line below.
//   const kit::print::Place name{.row = 2.3, .column = 2.6, .width = 10.2, .lines = 2};
//   kit::print::print(*prn, kit::print::fitInPlace(m, text, font, name));
//
// A text that fits its width on one line at the form's size prints exactly
// as the text output would print it. One that does not wraps at its blanks
// onto the lines its place has; where those are not enough it is set
// smaller, half a point at a time, down to kSmallestPoints. What still does
// not fit there takes further lines when its place grows (a row the form
// repeats, a heading line); otherwise, as a last resort, it is cut at the
// width. Nothing is cut while it can be made to fit. In a place of one
// line a line break prints as a blank (oneLineText); in a place of several
// lines (or one that grows) it starts a new line. A tab is a blank in
// either. A word wider than the width breaks with a hyphen; a number
// never breaks and is never cut: it is set smaller until it fits whole.
namespace kit::print {

// How texts measure on a device, in centimetres, and where its printable
// area begins.
struct Metrics {
  std::function<double(const QString& text, const Font& font)> width;
  std::function<double(const Font& font)> lineHeight;
  // The printable area's top row: a text whose place begins above it
  // moves down whole, its lines keeping their step (the device would pull
  // each line above it down to it on its own).
  double top = 0;
  // The tight box of a text's letters, from the top-left corner of its
  // line (none: inkOf takes the line's whole box).
  std::function<QRectF(const QString& text, const Font& font)> ink = {};
};
// Measures on the printer (which must outlive it).
Metrics metricsOf(const Printer& printer);
// Where a text's letters stand on its line: `ink`, or the line's whole box.
QRectF inkOf(const Metrics& metrics, const QString& text, const Font& font);

// A caption over or under its signing line (a line of dots) keeps this share
// of its size clear of the line's ink, descenders and accents included.
inline constexpr double kSigningClear = 0.2;

// The smallest size a text is set at to fit its place: small print that
// stays legible.
inline constexpr double kSmallestPoints = 6;
// The least width, a percentage of the face's, letters are condensed to
// (Font::stretch): narrower, they are set smaller instead.
inline constexpr int kLeastStretch = 70;

// A word that is a number (an amount, a date, a code of digits): it has a
// digit and nothing but digits and the signs numbers are written with.
bool isNumber(const QString& word);
// Whether a text has such a word among its blanks.
bool holdsNumber(const QString& text);

// Where a text prints: its first line at `row`, at `column` as the
// alignment takes it (Left from it, Right ending at it, Centre centred on
// it), at most `width` centimetres wide (0: any width), on up to `lines`
// lines `step` apart (0: the line height of the size it prints at).
struct Place {
  double row = 0;
  double column = 0;
  double width = 0;
  int align = Left;
  int lines = 1;             // 0: as many as the text takes at the form's size
  bool grows = false;        // at the smallest size, further lines rather than a cut (in a block: first)
  double step = 0;
  bool upward = false;       // the last line stands at `row`, the ones before it above
  bool breakAtRuns = false;  // a text that must wrap breaks first where a run of blanks stands
};

struct FittedLine {
  double row = 0;
  QString text;
};

// A text laid out in its place, ready to print.
struct Fitted {
  Font font;  // the size it prints at
  double column = 0;
  int align = Left;
  std::vector<FittedLine> lines;
  double lineHeight = 0;  // of the font it prints in
  bool whole = true;      // false: it was cut (it did not fit even at the smallest size)
  double top() const { return lines.empty() ? 0 : lines.front().row; }
  double bottom() const { return lines.empty() ? 0 : lines.back().row + lineHeight; }
};

Fitted fitInPlace(const Metrics& metrics, const QString& text, const Font& font, const Place& place);

// The text broken at its blanks (and line ends) into lines no wider than
// `width`; a word wider than the width breaks where it stops fitting, the
// line carrying a hyphen, but a number stays whole on a line of its own.
QStringList wrapText(const Metrics& metrics, const QString& text, const Font& font, double width,
                     bool breakAtRuns = false);

void print(Printer& printer, const Fitted& text, const QColor& colour = Qt::black);
// Fits and prints; returns where it went.
Fitted sayInPlace(Printer& printer, const QString& text, const Font& font, const Place& place,
                  const QColor& colour = Qt::black);

// Texts one under another, as a heading block is: each at its place; a
// text whose place grows takes at its size the lines it needs and moves the
// rows below it down (texts on one row move together), each keeping below
// the row over it the room the form leaves there, as long as the block
// ends above `bottom` (or where it ends with every text on one line, when
// that is lower): a band takes the height it needs while the page has the
// room. When it would end lower, the rows keep less of that room, down to
// the least room the form leaves between any two of its rows, so its wider
// gaps take the move; and when that is not enough, texts are set smaller
// one at a time, each alone, half a point a step: first a text that takes
// more lines than its place has, then one that takes more than one; each
// to the size at which it takes a line less (or half a point smaller, for
// lower lines), never below the smallest size (or the text's own
// `smallest`): a step that takes a line less first, the one that lets the
// block end highest; then, in turn, the text that keeps the most of its
// size. A text that fits keeps its size. `shift` is how far the block
// still passes its bottom then: what follows it moves down by that.
struct BlockText {
  QString text;
  Font font;
  Place place;  // place.upward is not used in a block
  // The smallest size the block may set it at (never below kSmallestPoints).
  double smallest = kSmallestPoints;
};
struct Block {
  std::vector<Fitted> texts;  // in the order given
  double foot = 0;            // where its lowest text ends
  double shift = 0;
};
Block fitBlock(const Metrics& metrics, const std::vector<BlockText>& texts, double bottom);
void print(Printer& printer, const Block& block, const QColor& colour = Qt::black);

// A picture's rectangle, in centimetres.
struct Frame {
  double row = 0, column = 0, width = 0, height = 0;
};
// A picture kept clear of what stands below it (a caption under a
// signature): as it is when it ends above `limit`; else moved up, but not
// above `top`; and when that is not enough, scaled about its middle,
// keeping its proportions, into the room between `top` and `limit`.
Frame pictureAbove(const Frame& picture, double limit, double top);

}  // namespace kit::print
