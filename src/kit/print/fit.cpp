#include "kit/print/fit.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <optional>

#include "kit/print/memo.h"

namespace kit::print {
namespace {

constexpr double kStepPoints = 0.5;  // a text is set smaller by half points

// A word's first `n` characters as a line when the word breaks there: with
// a hyphen, unless they end in one of the word's own.
QString brokenStart(const QString& word, qsizetype n) {
  return word.at(n - 1) == u'-' ? word.left(n) : QString(word.left(n) + u'-');
}

// Where a word wider than the width breaks: after the longest start that
// fits with its hyphen, one character at least (without a hyphen when the
// two do not fit).
qsizetype breakLength(const Metrics& m, const QString& word, const Font& font, double width) {
  qsizetype n = 1;
  while (n + 1 < word.size() && m.width(brokenStart(word, n + 1), font) <= width) ++n;
  return n;
}

// What of a text is left after its first wrapped lines (which dropped
// blanks and gave broken words their hyphens).
QString textAfter(const QString& text, const QStringList& lines) {
  qsizetype at = 0;
  for (const QString& line : lines) {
    for (qsizetype k = 0; k < line.size(); ++k) {
      if (line.at(k) == u' ') continue;
      while (at < text.size() && (text.at(at) == u' ' || text.at(at) == u'\n')) ++at;
      if (at < text.size() && text.at(at) == line.at(k)) {
        ++at;
      }  // else: the hyphen the line's broken word carries
    }
  }
  return text.mid(at).trimmed();
}

// A text for a place of several lines: its line breaks kept, each as one
// LF, as many as the place has lines for (`lines` 0: any); its tabs, and
// the breaks beyond those, blanks.
QString severalLinesText(const QString& text, int lines) {
  QString out;
  out.reserve(text.size());
  int kept = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (c == u'\r' || c == u'\n') {
      if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') ++i;
      // A break before any text, or right after another, starts no line.
      const bool starts = !out.trimmed().isEmpty() && !out.endsWith(u'\n');
      if (starts && (lines == 0 || kept + 1 < lines)) {
        while (out.endsWith(u' ')) out.chop(1);
        out += u'\n';
        ++kept;
      } else if (!out.endsWith(u'\n') && !out.endsWith(u' ')) {
        out += u' ';
      }
    } else if (c == u' ' || c == u'\t') {
      if (!out.endsWith(u'\n')) out += u' ';
    } else {
      out += c;
    }
  }
  return out;
}

bool fitsWidth(const Metrics& m, const QStringList& lines, const Font& font, double width) {
  return std::all_of(lines.begin(), lines.end(), [&](const QString& l) { return m.width(l, font) <= width; });
}

}  // namespace

bool isNumber(const QString& word) {
  static const QString signs = QStringLiteral(".,-+/:()$%");
  bool digit = false;
  for (QChar c : word) {
    if (c.isDigit()) {
      digit = true;
    } else if (!signs.contains(c)) {
      return false;
    }
  }
  return digit;
}

bool holdsNumber(const QString& text) {
  const QStringList words = text.split(u' ', Qt::SkipEmptyParts);
  return std::any_of(words.begin(), words.end(), isNumber);
}

Metrics metricsOf(const Printer& printer) {
  const double across = printer.lengthToDots(1.0), down = printer.heightToDots(1.0);
  return {[&printer, across](const QString& text, const Font& font) { return printer.textWidth(text, font) / across; },
          [&printer, down](const Font& font) { return printer.fontHeight(font) / down; },
          printer.nYOffset() / down,
          [&printer, across, down](const QString& text, const Font& font) {
            const QRectF r = printer.inkBounds(text, font);
            return QRectF(r.left() / across, r.top() / down, r.width() / across, r.height() / down);
          }};
}

QRectF inkOf(const Metrics& m, const QString& text, const Font& font) {
  if (m.ink) return m.ink(text, font);
  return QRectF(0, 0, m.width(text, font), m.lineHeight(font));
}

QStringList wrapText(const Metrics& m, const QString& text, const Font& font, double width, bool breakAtRuns) {
  static const QRegularExpression lineEnds(QStringLiteral("\r\n|\r|\n"));
  static const QRegularExpression runs(QStringLiteral("  +"));
  QStringList paragraphs = text.split(lineEnds);
  if (breakAtRuns) {
    QStringList parts;
    for (const QString& p : paragraphs) parts << p.trimmed().split(runs);
    paragraphs = parts;
  }
  QStringList lines;
  for (const QString& paragraph : paragraphs) {
    QString line;
    for (QString word : paragraph.split(u' ', Qt::SkipEmptyParts)) {
      const QString longer = line.isEmpty() ? word : line + u' ' + word;
      if (m.width(longer, font) <= width) {
        line = longer;
        continue;
      }
      if (!line.isEmpty()) lines << line;
      line.clear();
      // A word wider than the whole width breaks where it stops fitting,
      // with a hyphen; a number is never broken (it stays whole, wider
      // than the width).
      while (!isNumber(word) && word.size() > 1 && m.width(word, font) > width) {
        const qsizetype n = breakLength(m, word, font, width);
        const QString start = brokenStart(word, n);
        lines << (m.width(start, font) <= width ? start : word.left(n));
        word = word.mid(n);
      }
      line = word;
    }
    if (!line.isEmpty()) lines << line;
  }
  if (lines.isEmpty()) lines << QString();
  return lines;
}

Fitted fitInPlace(const Metrics& m, const QString& given, const Font& font, const Place& place) {
  const bool severalLines = place.lines != 1 || place.grows;
  const QString text = severalLines ? severalLinesText(given, place.grows ? 0 : place.lines) : oneLineText(given);
  // The text's own line breaks, where the place has lines for them.
  const bool breaks = severalLines && text.trimmed().contains(u'\n');
  const auto lay = [&](const Font& f, const QStringList& lines, bool whole) {
    Fitted out;
    out.font = f;
    out.column = place.column;
    out.align = place.align;
    out.whole = whole;
    out.lineHeight = m.lineHeight(f);
    const double step = place.step > 0 ? place.step : out.lineHeight;
    const qsizetype n = lines.size();
    const double first = place.upward ? place.row - double(n - 1) * step : place.row;
    // A place that begins above the printable area moves whole.
    const double start = std::max(first, m.top);
    for (qsizetype i = 0; i < n; ++i) out.lines.push_back({start + double(i) * step, lines[i]});
    return out;
  };
  const QString trimmed = text.trimmed();
  if (breaks && place.width <= 0) return lay(font, trimmed.split(u'\n'), true);
  // What fits prints as given.
  if (!breaks && (place.width <= 0 || m.width(text, font) <= place.width)) return lay(font, {text}, true);
  // The lines the place has: a place that grows has those its breaks start.
  const int has = breaks && place.grows && place.lines != 0 ? std::max(place.lines, int(trimmed.count(u'\n')) + 1)
                                                             : place.lines;
  // The lines at a size, when they keep within the place: on the lines it
  // has, or (`more`) on as many as they take; none where a number is wider
  // than the width.
  const auto linesAt = [&](const Font& f, bool more) -> std::optional<QStringList> {
    if (!breaks && m.width(trimmed, f) <= place.width) return QStringList{trimmed};
    if (has == 1 && !more) return std::nullopt;
    const QStringList lines = wrapText(m, trimmed, f, place.width, place.breakAtRuns);
    if (!more && has != 0 && lines.size() > has) return std::nullopt;
    if (!fitsWidth(m, lines, f, place.width)) return std::nullopt;
    return lines;
  };
  const double smallest = std::min(font.points, kSmallestPoints);
  Font f = font;
  for (;;) {
    if (const auto lines = linesAt(f, false)) return lay(f, *lines, true);
    if (f.points <= smallest) break;
    f.points = std::max(smallest, f.points - kStepPoints);
  }
  // Not even the smallest size fits the lines the place has.
  if (place.grows) {
    if (const auto lines = linesAt(f, true)) return lay(f, *lines, true);
  }
  // A number is never cut: smaller still, until it fits whole.
  if (holdsNumber(trimmed)) {
    for (Font g = f; g.points > kStepPoints;) {
      g.points -= kStepPoints;
      if (const auto lines = linesAt(g, place.grows)) return lay(g, *lines, true);
    }
  }
  QStringList lines = wrapText(m, trimmed, f, place.width, place.breakAtRuns);
  const qsizetype keep = std::max(1, has);
  if (lines.size() > keep) {
    lines = lines.mid(0, keep - 1);
    // The rest, cut at the width as the text output cuts: characters leave
    // its end (its start when it is right-aligned).
    lines << fitText(oneLineText(textAfter(trimmed, lines)), place.width, place.align, [&](const QString& t) {
               return m.width(t, f);
             }).trimmed();
  }
  return lay(f, lines, false);
}

void print(Printer& printer, const Fitted& text, const QColor& colour) {
  for (const FittedLine& line : text.lines) {
    if (!line.text.isEmpty()) printer.CmSay(line.row, text.column, line.text, text.font, 0, colour, true, text.align);
  }
}

Fitted sayInPlace(Printer& printer, const QString& text, const Font& font, const Place& place, const QColor& colour) {
  Fitted fitted = fitInPlace(metricsOf(printer), text, font, place);
  print(printer, fitted, colour);
  return fitted;
}

Block fitBlock(const Metrics& m, const std::vector<BlockText>& texts, double bottom) {
  const size_t n = texts.size();
  std::vector<size_t> order(n);
  std::iota(order.begin(), order.end(), size_t(0));
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return texts[a].place.row < texts[b].place.row; });
  // The rows of the block, each the texts that stand on it, top to bottom.
  std::vector<std::vector<size_t>> rows;
  for (size_t i : order) {
    if (rows.empty() || std::abs(texts[i].place.row - texts[rows.back().front()].place.row) > 1e-6) rows.emplace_back();
    rows.back().push_back(i);
  }
  // Each row's foot with its texts on one line at their size; the room the
  // form leaves above each row, and the least of those rooms: a row moved
  // down keeps that much below the row over it, or what the form keeps
  // when it keeps less.
  std::vector<double> formFoot(rows.size()), room(rows.size(), 0);
  double leastRoom = std::numeric_limits<double>::infinity();
  // A row above the printable area stands at its top.
  const auto rowOf = [&](size_t i) { return std::max(texts[i].place.row, m.top); };
  const auto formRow = [&](size_t r) { return rowOf(rows[r].front()); };
  for (size_t r = 0; r < rows.size(); ++r) {
    for (size_t i : rows[r]) formFoot[r] = std::max(formFoot[r], rowOf(i) + m.lineHeight(texts[i].font));
    if (r > 0) {
      room[r] = formRow(r) - formFoot[r - 1];
      if (room[r] > 0) leastRoom = std::min(leastRoom, room[r]);
    }
  }
  if (!std::isfinite(leastRoom)) leastRoom = 0;
  // How low the block may end: its bottom, or its foot as the form has it when lower.
  const double limit = std::max(bottom, rows.empty() ? bottom : *std::max_element(formFoot.begin(), formFoot.end()));
  constexpr double kEpsilon = 1e-9;

  // A text whose place grows takes the lines it needs at the size it is
  // given; any other keeps to the lines of its place (fitInPlace).
  const auto fitted = [&](size_t i, double points, double row) {
    const BlockText& t = texts[i];
    Place place = t.place;
    place.row = row;
    place.upward = false;
    if (place.grows) place.lines = 0;
    Font font = t.font;
    font.points = points;
    return fitInPlace(m, t.text, font, place);
  };
  // The block with each text at its size, the rows below a longer text
  // keeping `kept` of the room the form leaves above them beyond the least.
  const auto layout = [&](const std::vector<double>& points, double kept) {
    Block block;
    block.texts.resize(n);
    double foot = 0;
    bool grew = false;  // the row above takes more height than its texts on one line at the form's size
    for (size_t r = 0; r < rows.size(); ++r) {
      double keep = room[r] <= leastRoom ? room[r] : leastRoom + (room[r] - leastRoom) * kept;
      // Lines that overlap on the form stay clear below a text that grew.
      if (grew) keep = std::max(keep, 0.0);
      const double at = r == 0 ? formRow(r) : std::max(formRow(r), foot + keep);
      double rowTop = std::numeric_limits<double>::infinity(), rowFoot = 0;
      for (size_t i : rows[r]) {
        block.texts[i] = fitted(i, points[i], at);
        rowTop = std::min(rowTop, block.texts[i].top());
        rowFoot = std::max(rowFoot, block.texts[i].bottom());
      }
      grew = rowFoot - rowTop > formFoot[r] - formRow(r) + kEpsilon;
      foot = rowFoot;
      block.foot = std::max(block.foot, rowFoot);
    }
    block.shift = std::max(0.0, block.foot - limit);
    return block;
  };

  // First at their sizes, the rows below a longer text keeping the room
  // the form leaves above them, then less of it, down to the least room.
  std::vector<double> points(n);
  for (size_t i = 0; i < n; ++i) points[i] = texts[i].font.points;
  Block block;
  for (double kept : {1.0, 0.75, 0.5, 0.25, 0.0}) {
    block = layout(points, kept);
    if (block.foot <= limit + kEpsilon) return block;
  }
  // Then texts are set smaller, one at a time, each alone: first those
  // that take more lines than their place has, then those that take more
  // than one; each to the largest size at which it takes a line less, or
  // half a point smaller where none does (not below the smallest). A step
  // that takes a line less goes first, the one that ends the block highest;
  // among those that take none, the one that leaves its text the most of
  // its size, so that texts that only get lower lines give way in turn.
  const auto lineCount = [&](size_t i, double at) { return fitted(i, at, 0).lines.size(); };
  std::vector<size_t> smaller;  // the texts set smaller, in turn
  for (;;) {
    std::optional<size_t> pick;
    double pickPoints = 0;
    bool pickLess = false;  // its step takes a line less
    Block pickBlock;
    for (const bool beyondPlace : {true, false}) {
      for (size_t i = 0; i < n; ++i) {
        const BlockText& t = texts[i];
        const size_t lines = block.texts[i].lines.size();
        if (!t.place.grows || t.place.width <= 0 ||
            lines <= size_t(beyondPlace ? std::max(1, t.place.lines) : 1))
          continue;
        const double least = std::min(t.font.points, std::max(kSmallestPoints, t.smallest));
        if (points[i] <= least + kEpsilon) continue;
        std::optional<double> step;
        for (double at = points[i] - kStepPoints; at >= least - kEpsilon; at -= kStepPoints) {
          if (lineCount(i, at) < lines) {
            step = at;
            break;
          }
        }
        // No size takes a line less: half a point, for lines less high.
        const bool less = step.has_value();
        if (!step) step = std::max(least, points[i] - kStepPoints);
        std::vector<double> trial = points;
        trial[i] = *step;
        Block b = layout(trial, 0);
        bool better = true;
        if (pick && less != pickLess) {
          better = less;
        } else if (pick && less) {
          better = b.foot < pickBlock.foot - kEpsilon ||
                   (b.foot < pickBlock.foot + kEpsilon && points[i] - *step < points[*pick] - pickPoints);
        } else if (pick) {
          const double keeps = *step / t.font.points, pickKeeps = pickPoints / texts[*pick].font.points;
          better = keeps > pickKeeps + kEpsilon || (keeps > pickKeeps - kEpsilon && b.foot < pickBlock.foot - kEpsilon);
        }
        if (better) {
          pick = i;
          pickPoints = *step;
          pickLess = less;
          pickBlock = std::move(b);
        }
      }
      if (pick) break;
    }
    if (!pick) return block;  // nothing left to set smaller: it passes its bottom by its shift
    points[*pick] = pickPoints;
    block = std::move(pickBlock);
    smaller.push_back(*pick);
    if (block.foot <= limit + kEpsilon) break;
  }
  // A text set smaller that the block no longer needs smaller takes back
  // as much of its size as the block keeps within its bottom.
  for (auto it = smaller.rbegin(); it != smaller.rend(); ++it) {
    const size_t i = *it;
    for (double at = texts[i].font.points; at > points[i] + kEpsilon; at -= kStepPoints) {
      std::vector<double> trial = points;
      trial[i] = at;
      Block b = layout(trial, 0);
      if (b.foot <= limit + kEpsilon) {
        points[i] = at;
        block = std::move(b);
        break;
      }
    }
  }
  return block;
}

void print(Printer& printer, const Block& block, const QColor& colour) {
  for (const Fitted& t : block.texts) print(printer, t, colour);
}

Frame pictureAbove(const Frame& picture, double limit, double top) {
  if (picture.row + picture.height <= limit) return picture;
  Frame f = picture;
  f.row = limit - picture.height;
  if (f.row >= top - 1e-9) return f;
  const double room = std::max(0.0, limit - top);
  const double scale = picture.height > 0 ? room / picture.height : 0;
  f.row = top;
  f.height = room;
  f.width = picture.width * scale;
  f.column = picture.column + (picture.width - f.width) / 2;
  return f;
}

}  // namespace kit::print
