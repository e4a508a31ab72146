/*
 * Breaks memo text into measured lines, fits or justifies single texts to a width, and lays lines
 * out over pages. memoLines walks the trimmed text one character at a time, filling a line until
 * its measure reaches the width or a line end stops it, then gives characters back to a blank or
 * hyphenates a lone word. flowLines then moves each line that passes the lowest row onto a next
 * page and carries the distance to the lines after it. IMP_MEMOW joins these: lines measured on
 * the device, flowed, each printed by printMemoLine. PageSet keeps drawings by page index and
 * replays them page by page.
 */
#include "kit/print/memo.h"

namespace kit::print {
namespace {

// Leading and trailing blanks only: line ends inside the text are kept.
QString trimBlanks(const QString& text) {
  // b and e close in from both ends; a text of nothing but blanks ends with them meeting, giving
  // an empty string.
  qsizetype b = 0, e = text.size();
  while (b < e && text.at(b) == u' ') ++b;
  while (e > b && text.at(e - 1) == u' ') --e;
  return text.mid(b, e - b);
}

}  // namespace

std::vector<MemoLine> memoLines(const QString& source, double row, double step, double width,
                                const Measure& measure) {
  const QString text = trimBlanks(source);
  const qsizetype n = text.size();
  std::vector<MemoLine> lines;
  // Starting at -1 makes the first ++p read index 0; the outer do-while runs at least once, so an
  // empty text still gives one empty line.
  qsizetype p = -1;  // the last character taken
  do {
    QString line;
    bool lineEnd = false;
    // The width is tested before a character is taken, so the character that brings the measure to
    // the width or past it stays in the line; it is given back below when the line breaks.
    while ((width <= 0 || measure(line) < width) && p < n - 1) {
      ++p;
      const QChar c = text.at(p);
      if (c == u'\r') {
        // A CR followed by an LF is taken as one line end, so CRLF leaves no empty line between.
        if (p + 1 < n && text.at(p + 1) == u'\n') ++p;
        lineEnd = true;
        break;
      }
      if (c == u'\n') {
        lineEnd = true;
        break;
      }
      line += c;
    }
    // Lines ended by a line break, or by the text's end below the width, are not onWidth and print
    // unjustified as a paragraph's last line.
    const bool onWidth = !lineEnd && width > 0 && measure(line) >= width;
    MemoLine out;
    // With row 2 and step 0.4 the third line, two lines already taken, stands at 2.8.
    out.row = row + double(lines.size()) * step;
    if (onWidth) {
      const bool hasBlank = line.contains(u' ');
      const QChar next = p + 1 < n ? text.at(p + 1) : QChar(u' ');
      const bool nextIsBlank = p + 1 < n && next == u' ';
      const bool wordGoesOn = p + 1 < n && next != u' ' && next != u'\r' && next != u'\n';
      if (!hasBlank) {
        // A word wider than the column breaks where it stops fitting with
        // the hyphen it then carries (one character stays at least, with a
        // hyphen where the two fit).
        if (wordGoesOn || measure(line) > width) {
          const auto hyphened = [](const QString& l) { return l.endsWith(u'-') ? l : QString(l + u'-'); };
          // Each chopped character moves p back, so the next line begins with it; with one
          // character left the loop stops even if the hyphen still does not fit.
          while (line.size() > 1 && measure(hyphened(line)) > width) {
            line.chop(1);
            --p;
          }
          // A single character too wide to carry a hyphen prints alone.
          if (measure(hyphened(line)) <= width) line = hyphened(line);
        }
        out.text = line;
      } else if (!nextIsBlank && line.indexOf(u' ') < line.size() - 1) {
        // Back to the blank before the word that reached the column.
        do {
          // p rewinds with the line, ending on the blank, so the next line begins with the word
          // after it; trimBlanks drops the blank kept at the end.
          line.chop(1);
          --p;
        } while (!line.endsWith(u' '));
        out.text = trimBlanks(line);
        out.justified = true;
      } else {
        // The word that reached the column ends at it, or the line's only
        // blank is its last character (taking it off would leave nothing).
        const qsizetype cut = line.size() - (line.lastIndexOf(u' ') + 1);
        // cut counts the characters after the last blank: 0 for a line that ends in its blank,
        // otherwise the last word, which goes back to the text for the next line.
        line.chop(cut);
        p -= cut;
        out.text = trimBlanks(line);
        out.justified = true;
      }
    } else {
      out.text = trimBlanks(line);
    }
    lines.push_back(std::move(out));
  } while (p < n - 1);
  return lines;
}

QString fitText(const QString& source, double width, int align, const Measure& measure) {
  QString text = source.trimmed();
  if (width <= 0) return text;
  // One character goes per round; right-aligned, the start is lost so the end keeps its place. A
  // text too wide for even one character ends empty.
  while (!text.isEmpty() && measure(text) > width) {
    if (align == Right) {
      text.remove(0, 1);
    } else {
      text.chop(1);
    }
  }
  return align == Justify ? justifyText(text, width, measure) : text;
}

QString justifyText(const QString& source, double width, const Measure& measure) {
  QString text = source;
  if (!text.contains(u' ') || width <= 0) return text;
  qsizetype search = 0;
  double current = measure(text);
  // Each round widens one gap; it ends when no gap is left to widen or
  // blanks add no width.
  for (int guard = 0; current < width && guard < 100000; ++guard) {
    // With no blank after search, or only one at the text's end, the search goes back to the
    // start; if it already was there, the text has no gap to widen.
    const qsizetype blank = text.indexOf(u' ', search);
    if (blank < 0 || blank >= text.size() - 1) {
      if (search == 0) break;
      search = 0;
      continue;
    }
    text.insert(blank + 1, u' ');
    // Searching past both blanks moves to the next gap: "a b c" becomes "a  b c", then "a  b  c",
    // then starts over from the left.
    search = blank + 2;
    if (search >= text.size() - 1) search = 0;
    const double wider = measure(text);
    // A measure that did not grow would never reach the width, so the loop stops; guard also caps
    // it at 100000 rounds.
    if (wider <= current) break;
    current = wider;
  }
  return text;
}

std::vector<MemoLine> memoLines(const QString& text, const Printer& printer, double row,
                                double width, const Font& font, double step) {
  // The width goes to dots so it compares with textWidth's results; rows and step stay in
  // centimetres.
  return memoLines(text, row, step, printer.lengthToDots(width),
                   [&](const QString& s) { return printer.textWidth(s, font); });
}

void printMemoLine(Printer& printer, const MemoLine& line, double column, double width,
                   const Font& font, const QColor& colour) {
  // An empty line prints nothing, yet its row was already counted by memoLines and flowLines.
  if (line.text.isEmpty()) return;
  if (line.justified) {
    printer.CmSay(line.row, column, line.text, font, width, colour, true, Justify);
  } else {
    printer.CmSay(line.row, column, line.text, font, 0, colour, true, Left);
  }
}

void flowLines(const std::vector<MemoLine>& lines, double lowestRow, const std::function<double()>& nextPage,
               const std::function<void(const MemoLine&)>& each) {
  double shift = 0;  // how far the lines moved up on the pages that followed
  // Lines are copied, so shifting rows leaves the caller's vector as it was.
  for (MemoLine line : lines) {
    line.row -= shift;
    if (lowestRow > 0 && nextPage && line.row > lowestRow) {
      const double top = nextPage();
      // Lines at 26.8, 27.2 and 27.6 with lowestRow 27 and nextPage returning 3: 27.2 moves to 3,
      // shift becomes 24.2, and 27.6 becomes 3.4. Later rows are tested after the shift, so
      // another page follows when they pass lowestRow again.
      shift += line.row - top;
      line.row = top;
    }
    each(line);
  }
}

std::vector<PlacedLine> placeLines(const std::vector<MemoLine>& lines, double lowestRow, double top) {
  std::vector<PlacedLine> placed;
  int page = 0;
  flowLines(
      lines, lowestRow,
      [&] {
        // Pages are counted from 0 and nothing is printed or ended here: placeLines only lays out.
        ++page;
        return top;
      },
      [&](const MemoLine& line) { placed.push_back({page, line}); });
  return placed;
}

void PageSet::add(int page, Draw draw) {
  // A negative page is ignored; resizing gives any skipped pages an empty list, so they still
  // print as blank pages.
  if (page < 0) return;
  if (page >= count()) pages_.resize(size_t(page) + 1);
  pages_[size_t(page)].push_back(std::move(draw));
}

void PageSet::print(Printer& printer, const std::function<void(Printer&, int page)>& last) const {
  for (int n = 0; n < count(); ++n) {
    printer.StartPage();
    for (const Draw& draw : pages_[size_t(n)]) draw(printer);
    // last draws after the page's own drawings, so it lies over them.
    if (last) last(printer, n);
    printer.EndPage();
  }
}

void IMP_MEMOW(const QString& text, Printer& printer, double& row, double column, double width,
               const Font& font, const MemoOptions& options) {
  const std::vector<MemoLine> lines = memoLines(text, printer, row, width, font, options.step);
  flowLines(lines, options.lowestRow, options.newPage, [&](const MemoLine& line) {
    printMemoLine(printer, line, column, width, font, options.colour);
    // row ends as the last line's row, on the page that line went to.
    row = line.row;
  });
}

void XLINEA(Printer& printer, double top, double left, double bottom, double right,
            const std::optional<Pen>& pen) {
  // The corners come as rows and columns; columnToDots gives x and rowToDots y, in that order, for
  // both ends.
  printer.line(printer.columnToDots(left), printer.rowToDots(top), printer.columnToDots(right),
               printer.rowToDots(bottom), pen.value_or(printer.currentPen()));
}

void XBOX(Printer& printer, double top, double left, double bottom, double right,
          const std::optional<Pen>& pen) {
  printer.box(printer.columnToDots(left), printer.rowToDots(top), printer.columnToDots(right),
              printer.rowToDots(bottom), pen.value_or(printer.currentPen()));
}

}  // namespace kit::print
