#pragma once

#include <QColor>
#include <QString>
#include <functional>
#include <vector>

#include "kit/print/printer.h"

// Memo text, justified lines, and lines and boxes in centimetres.
namespace kit::print {

// The printed width of a text, in any unit (dots on the device).
using Measure = std::function<double(const QString&)>;

struct MemoLine {
  double row = 0;     // centimetres
  QString text;       // trimmed; empty for an empty line (it still takes a step)
  bool justified = false;
};

// Breaks a memo into lines for a column `width` wide (the measure's unit),
// the first at `row`, each next one `step` lower. A line that had to be
// broken is justified, the last line of a paragraph (ended by CR, LF, CRLF
// or the text's end) is not. The word that reaches the column goes to the
// next line; a word wider than the column breaks where it stops fitting,
// with a hyphen.
// A width of 0 or less gives the lines unbroken. An empty text gives one
// empty line at `row`.
std::vector<MemoLine> memoLines(const QString& text, double row, double step, double width,
                                const Measure& measure);

// The text output's cut and justified modes for a width above 0: the
// trimmed text loses characters (at its start when right-aligned, at its end
// otherwise) until it fits; justified, its blanks are widened from left to
// right, round after round, until it reaches the width.
QString fitText(const QString& text, double width, int align, const Measure& measure);
QString justifyText(const QString& text, double width, const Measure& measure);

struct MemoOptions {
  double step = 0.4;             // centimetres
  QColor colour = Qt::black;
  // When above 0: a line whose row would pass it goes on a new page; newPage
  // ends the page, starts the next one and returns the row where the text
  // goes on.
  double lowestRow = 0;
  std::function<double()> newPage;
};

// Walks the lines in order: a line whose row passes `lowestRow` (the last
// row a line may start on; 0 or less: none) goes on a next page, at the row
// that nextPage() returns, and the lines after it follow at their step.
void flowLines(const std::vector<MemoLine>& lines, double lowestRow, const std::function<double()>& nextPage,
               const std::function<void(const MemoLine&)>& each);

// A line and the page it falls on, counted from the page the text began on.
struct PlacedLine {
  int page = 0;
  MemoLine line;
};
// The lines laid out as flowLines() does, each further page going on from `top`.
std::vector<PlacedLine> placeLines(const std::vector<MemoLine>& lines, double lowestRow, double top);

// Drawing kept by page and recorded on a job in page order, for forms whose
// columns go on over pages each at its own pace.
class PageSet {
 public:
  using Draw = std::function<void(Printer&)>;
  // Adds a drawing to a page (0 the first).
  void add(int page, Draw draw);
  int count() const { return int(pages_.size()); }
  // Records every page on the job, each begun and ended; `last` draws on
  // every page after its own drawings (a footer).
  void print(Printer& printer, const std::function<void(Printer&, int page)>& last = {}) const;

 private:
  std::vector<std::vector<Draw>> pages_;
};

// Prints the memo from `row` down in the column (centimetres); on return the
// row holds the row of the last line printed.
void IMP_MEMOW(const QString& text, Printer& printer, double& row, double column, double width,
               const Font& font, const MemoOptions& options = {});

// The memo's lines on this device (the rows as IMP_MEMOW would print them
// without a lowest row).
std::vector<MemoLine> memoLines(const QString& text, const Printer& printer, double row,
                                double width, const Font& font, double step = 0.4);
// Prints one line as IMP_MEMOW does.
void printMemoLine(Printer& printer, const MemoLine& line, double column, double width,
                   const Font& font, const QColor& colour = Qt::black);

// A line from (top, left) to (bottom, right) and a rectangle's outline, in
// centimetres, with the pen (the device's current pen when none is given).
void XLINEA(Printer& printer, double top, double left, double bottom, double right,
            const std::optional<Pen>& pen = std::nullopt);
void XBOX(Printer& printer, double top, double left, double bottom, double right,
          const std::optional<Pen>& pen = std::nullopt);

}  // namespace kit::print
