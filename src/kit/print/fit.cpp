#include "kit/print/fit.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "kit/print/memo.h"

namespace kit::print {
namespace {

constexpr double kStepPoints = 0.5;  // a text alone is set smaller by half points

// The longest start of `word` that fits the width (one character at least).
qsizetype fittingPrefix(const Metrics& m, const QString& word, const Font& font, double width) {
  qsizetype n = 1;
  while (n < word.size() && m.width(word.left(n + 1), font) <= width) ++n;
  return n;
}

}  // namespace

Metrics metricsOf(const Printer& printer) {
  const double across = printer.lengthToDots(1.0), down = printer.heightToDots(1.0);
  return {[&printer, across](const QString& text, const Font& font) { return printer.textWidth(text, font) / across; },
          [&printer, down](const Font& font) { return printer.fontHeight(font) / down; }};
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
      // A word wider than the whole width breaks where it stops fitting.
      while (m.width(word, font) > width) {
        const qsizetype n = fittingPrefix(m, word, font, width);
        lines << word.left(n);
        word = word.mid(n);
      }
      line = word;
    }
    if (!line.isEmpty()) lines << line;
  }
  if (lines.isEmpty()) lines << QString();
  return lines;
}

Fitted fitInPlace(const Metrics& m, const QString& text, const Font& font, const Place& place) {
  const auto lay = [&](const Font& f, const QStringList& lines, bool whole) {
    Fitted out;
    out.font = f;
    out.column = place.column;
    out.align = place.align;
    out.whole = whole;
    out.lineHeight = m.lineHeight(f);
    const double step = place.step > 0 ? place.step : out.lineHeight;
    const qsizetype n = lines.size();
    for (qsizetype i = 0; i < n; ++i) {
      const double row = place.upward ? place.row - double(n - 1 - i) * step : place.row + double(i) * step;
      out.lines.push_back({row, lines[i]});
    }
    return out;
  };
  // What fits prints as given.
  if (place.width <= 0 || m.width(text, font) <= place.width) return lay(font, {text}, true);
  const QString trimmed = text.trimmed();
  const double smallest = std::min(font.points, kSmallestPoints);
  Font f = font;
  for (;;) {
    if (m.width(trimmed, f) <= place.width) return lay(f, {trimmed}, true);
    if (place.lines != 1) {
      const QStringList lines = wrapText(m, trimmed, f, place.width, place.breakAtRuns);
      if (place.lines == 0 || lines.size() <= place.lines) return lay(f, lines, true);
    }
    if (f.points <= smallest) break;
    f.points = std::max(smallest, f.points - kStepPoints);
  }
  // Not even the smallest size fits the lines the place has.
  QStringList lines = wrapText(m, trimmed, f, place.width, place.breakAtRuns);
  if (place.grows) return lay(f, lines, true);
  const qsizetype keep = std::max(1, place.lines);
  if (lines.size() > keep) {
    const QString rest = QStringList(lines.mid(keep - 1)).join(u' ');
    lines = lines.mid(0, keep - 1);
    // Cut at the width as the text output cuts: characters leave its end
    // (its start when it is right-aligned).
    lines << fitText(rest, place.width, place.align, [&](const QString& t) { return m.width(t, f); }).trimmed();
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
  for (size_t r = 0; r < rows.size(); ++r) {
    for (size_t i : rows[r]) formFoot[r] = std::max(formFoot[r], texts[i].place.row + m.lineHeight(texts[i].font));
    if (r > 0) {
      room[r] = texts[rows[r].front()].place.row - formFoot[r - 1];
      if (room[r] > 0) leastRoom = std::min(leastRoom, room[r]);
    }
  }
  if (!std::isfinite(leastRoom)) leastRoom = 0;
  // How low the block may end: its bottom, or its foot as the form has it when lower.
  const double limit = std::max(bottom, rows.empty() ? bottom : *std::max_element(formFoot.begin(), formFoot.end()));
  // The texts too wide for one line at their size, and the least size each
  // is set at: the size at which it does fit on one line (where it moves
  // nothing), or the smallest.
  std::vector<bool> wide(n);
  std::vector<double> least(n);
  for (size_t i = 0; i < n; ++i) {
    const BlockText& t = texts[i];
    wide[i] = t.place.width > 0 && m.width(t.text, t.font) > t.place.width;
    least[i] = std::min(t.font.points, kSmallestPoints);
    if (!wide[i]) continue;
    Font f = t.font;
    for (f.points -= kStepPoints; f.points >= least[i]; f.points -= kStepPoints) {
      if (m.width(t.text.trimmed(), f) <= t.place.width) {
        least[i] = f.points;
        break;
      }
    }
  }
  // First at their sizes, the rows below a longer text keeping the room
  // the form leaves above them, then less of it, down to the least room;
  // then smaller, in steps of a twenty-fifth of each text's size, so a large
  // heading and the small print beside it shrink alike.
  constexpr double kStep = 0.04;
  constexpr double kKept[] = {1, 0.75, 0.5, 0.25, 0};
  constexpr int kKeeps = int(std::size(kKept));
  for (int attempt = 0;; ++attempt) {
    const double kept = kKept[std::min(attempt, kKeeps - 1)];
    const int k = std::max(0, attempt - (kKeeps - 1));
    Block block;
    block.texts.resize(n);
    double foot = 0, lowest = 0;
    bool smaller = false;  // a text of the block can still be set smaller
    for (size_t r = 0; r < rows.size(); ++r) {
      const double formRow = texts[rows[r].front()].place.row;
      const double keep = room[r] <= leastRoom ? room[r] : leastRoom + (room[r] - leastRoom) * kept;
      const double at = r == 0 ? formRow : std::max(formRow, foot + keep);
      double rowFoot = 0;
      for (size_t i : rows[r]) {
        const BlockText& t = texts[i];
        Place place = t.place;
        place.row = at;
        place.upward = false;
        Font font = t.font;
        if (wide[i]) {
          font.points = std::max(least[i], t.font.points * (1 - kStep * k));
          smaller = smaller || font.points > least[i];
        }
        Fitted fitted = fitInPlace(m, t.text, font, place);
        rowFoot = std::max(rowFoot, fitted.bottom());
        block.texts[i] = std::move(fitted);
      }
      foot = rowFoot;
      lowest = std::max(lowest, rowFoot);
    }
    if (lowest <= limit + 1e-9 || (!smaller && kept == 0)) {
      block.shift = std::max(0.0, lowest - limit);
      return block;
    }
  }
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
