#include "legible.h"

#include <QRegularExpression>
#include <algorithm>
#include <limits>
#include <map>
#include <optional>
#include <set>

#include "kit/print/fit.h"
#include "kit/print/output.h"
#include "kit/print/page.h"
#include "kit/print/printer.h"
#include "pdf_reader.h"

using namespace Qt::StringLiterals;

namespace testsupport {
namespace {

// A letter's ink may pass the printable area by this much: the PDF's page is
// the paper rounded to whole points.
constexpr double kEdgePt = 0.5;
// The device sets a size in whole dots: a size may print this much smaller.
constexpr double kDotPt = 72.0 / kit::print::Printer::kDpi / 2;

double height(const PdfWord& w) { return w.yMax - w.yMin; }

QString quoted(const PdfWord& w) {
  return u"'%1' (%2-%3, %4-%5 pt)"_s.arg(w.text)
      .arg(w.xMin, 0, 'f', 1)
      .arg(w.xMax, 0, 'f', 1)
      .arg(w.yMin, 0, 'f', 1)
      .arg(w.yMax, 0, 'f', 1);
}

// --- Letters by their ink ------------------------------------------------

// The word of the page each letter stands in (-1: none): the word whose box
// holds the middle of the letter's advance and whose top and bottom are the
// letter's line box, its face's ascent and descent about its baseline.
std::vector<int> wordsOf(const std::vector<PdfGlyph>& glyphs, const std::vector<PdfWord>& words) {
  constexpr double kNear = 1.0;  // pt
  std::vector<int> out(glyphs.size(), -1);
  for (size_t g = 0; g < glyphs.size(); ++g) {
    const PdfGlyph& glyph = glyphs[g];
    const double x = glyph.origin.x() + glyph.advance / 2;
    const double top = glyph.origin.y() - glyph.ascent, bottom = glyph.origin.y() + glyph.descent;
    double best = kNear * 2;
    for (size_t w = 0; w < words.size(); ++w) {
      const PdfWord& word = words[w];
      if (x < word.xMin - kNear || x > word.xMax + kNear) continue;
      const double off = std::abs(word.yMin - top) + std::abs(word.yMax - bottom);
      if (off < best) {
        best = off;
        out[g] = int(w);
      }
    }
  }
  return out;
}

QString letter(const PdfGlyph& g, int word, const std::vector<PdfWord>& words) {
  const QString at = u"(%1, %2 pt)"_s.arg(g.origin.x(), 0, 'f', 1).arg(g.origin.y(), 0, 'f', 1);
  return word < 0 ? u"'%1' %2"_s.arg(g.text, at) : u"'%1' of '%2' %3"_s.arg(g.text, words[size_t(word)].text, at);
}

// Two letters that one line sets side by side, each in its own advance: the
// face may draw one into the other (an accent over the next letter's
// place), as it is designed to. The same letter drawn twice a hair apart is
// a face made bold.
bool setSideBySide(const PdfGlyph& a, const PdfGlyph& b) {
  constexpr double kSame = 0.01;  // pt
  if (std::abs(a.origin.y() - b.origin.y()) > kSame || std::abs(a.points - b.points) > kSame) return false;
  const PdfGlyph& left = a.origin.x() <= b.origin.x() ? a : b;
  const PdfGlyph& right = &left == &a ? b : a;
  if (left.origin.x() + left.advance <= right.origin.x() + kSame) return true;
  return a.text == b.text && right.origin.x() - left.origin.x() < 0.05 * a.points;
}

// The ink a rule's pen lays: the line as wide as the pen, its ends square.
QRectF stroke(const PdfRule& r) {
  const double half = r.width / 2;
  return QRectF(r.from, r.to).normalized().adjusted(-half, -half, half, half);
}

const QRegularExpression& blanks() {
  static const QRegularExpression b(u"\\s+"_s);
  return b;
}

// A grid of text drawn letter by letter, each in its cell, comes back as
// words of one letter each: letters closer than a blank would set them are
// one word.
constexpr double kLetterGap = 0.2;  // of the letters' height

// The characters a grid of text draws its rules with: a word beside one
// stands apart from it, as from a rule.
const QRegularExpression& gridRules() {
  static const QRegularExpression r(u"[\u00A6|]"_s);
  return r;
}

// Where a data word ends when it stands whole at `at` among a page's words,
// or goes on over the next ones as a word broken at the end of a line does
// (each piece but the last ending in a hyphen, the break's or its own).
// `done` is how much of the word the pieces before it gave.
std::optional<qsizetype> wordEnd(const QStringList& words, qsizetype at, const QString& word,
                                 qsizetype done = 0) {
  if (at >= words.size()) return std::nullopt;
  const QStringView piece = words[at];
  const QStringView rest = QStringView(word).mid(done);
  if (piece == rest) return at + 1;
  if (piece.size() < 2 || !piece.endsWith(u'-')) return std::nullopt;
  for (const QStringView start : {piece.chopped(1), piece}) {
    if (start.size() < rest.size() && rest.startsWith(start)) {
      if (const auto end = wordEnd(words, at + 1, word, done + start.size())) return end;
    }
  }
  return std::nullopt;
}

// Where a field's words end when they stand one after another from `at`;
// `starts` gets where each of them begins.
std::optional<qsizetype> fieldEnd(const QStringList& words, qsizetype at, const QStringList& field,
                                  std::vector<qsizetype>* starts = nullptr) {
  if (starts) starts->clear();
  for (const QString& w : field) {
    const auto end = wordEnd(words, at, w);
    if (!end) return std::nullopt;
    if (starts) starts->push_back(at);
    at = *end;
  }
  return at;
}

// A field's words, and those that its text begins on a line of their own
// (after a line break).
struct FieldWords {
  QStringList words;
  std::vector<bool> newLine;
};
FieldWords fieldWords(const QString& text) {
  static const QRegularExpression lineBreak(u"\r\n|\r|\n"_s);
  FieldWords f;
  for (const QString& line : text.split(lineBreak)) {
    bool first = true;
    for (const QString& w : line.split(blanks(), Qt::SkipEmptyParts)) {
      f.newLine.push_back(first && !f.words.isEmpty());
      f.words << w;
      first = false;
    }
  }
  return f;
}

// The words of a page that count as found, in the order drawn, each with
// its box.
struct ReadPage {
  QStringList words;
  std::vector<PdfWord> boxes;
  std::vector<QRectF> inks;  // the tight box of each word's letters (empty: none with ink)
  std::vector<double> points;  // the size each is set at (0: not told)
};

// The first place a field stands whole: its page and the range of its words there.
struct FieldPlace {
  size_t page = 0;
  qsizetype from = 0, to = 0;
};
std::optional<FieldPlace> firstPlace(const std::vector<ReadPage>& pages, const QStringList& field) {
  for (size_t p = 0; p < pages.size(); ++p) {
    for (qsizetype k = 0; k < pages[p].words.size(); ++k) {
      if (const auto end = fieldEnd(pages[p].words, k, field)) return FieldPlace{p, k, *end};
    }
  }
  return std::nullopt;
}

// The first word of the text not found whole in order among `words`; empty when all are.
QString lostWord(const QStringList& words, const QString& text) {
  qsizetype at = 0;
  for (const QString& token : text.split(blanks(), Qt::SkipEmptyParts)) {
    std::optional<qsizetype> end;
    for (qsizetype k = at; k < words.size() && !end; ++k) end = wordEnd(words, k, token);
    if (!end) return token;
    at = *end;
  }
  return {};
}

// The faults of a page's letters, by their ink; the words they stand in go
// bad. `inks` gets each word's ink.
void letterFaults(const LegibleForm& form, int p, const QSizeF& size, const std::vector<PdfWord>& words,
                  const PdfPage& drawn, std::vector<bool>& bad, std::vector<QRectF>& inks, QStringList& faults) {
  const std::vector<PdfGlyph>& glyphs = drawn.glyphs;
  const QString where = u"page %1: "_s.arg(p);
  const std::vector<int> in = wordsOf(glyphs, words);
  inks.assign(words.size(), QRectF());
  for (size_t g = 0; g < glyphs.size(); ++g) {
    if (in[g] >= 0 && !glyphs[g].inkBox.isEmpty()) inks[size_t(in[g])] |= glyphs[g].inkBox;
  }
  // One fault of a kind for a word (or a letter outside any word).
  std::set<std::pair<QString, int>> told;
  const auto fault = [&](size_t g, const QString& kind, const QString& text) {
    if (in[g] >= 0) bad[size_t(in[g])] = true;
    if (told.emplace(kind, in[g] >= 0 ? in[g] : -1 - int(g)).second) faults << where + text;
  };
  const QRectF area(QPointF(form.marginPt - kEdgePt, form.marginPt - kEdgePt),
                    QPointF(size.width() - form.marginPt + kEdgePt, size.height() - form.marginPt + kEdgePt));
  std::vector<size_t> inked;  // the letters with ink, top to bottom
  for (size_t g = 0; g < glyphs.size(); ++g) {
    const PdfGlyph& glyph = glyphs[g];
    const QString it = letter(glyph, in[g], words);
    if (!glyph.measured) {
      fault(g, u"face"_s, it + u" is drawn in a face whose outlines the PDF does not hold"_s);
      continue;
    }
    if (glyph.ink.isEmpty()) continue;
    inked.push_back(g);
    if (glyph.stretch < form.leastStretch - 0.005) {
      fault(g, u"stretch"_s,
            it + u" is condensed to %1% of its face's width, below %2%"_s.arg(std::lround(glyph.stretch * 100))
                     .arg(std::lround(form.leastStretch * 100)));
    }
    const QRectF& box = glyph.inkBox;
    if (!area.contains(box)) {
      fault(g, u"edge"_s,
            it + u" reaches past the printable area of %1 x %2 pt"_s.arg(size.width()).arg(size.height()));
    }
    for (const PdfRule& r : drawn.rules) {
      const QRectF pen = stroke(r);
      if (pen.intersects(box) && glyph.ink.intersects(pen)) {
        fault(g, u"rule"_s,
              it + u" touches the rule %1,%2-%3,%4 pt"_s.arg(r.from.x(), 0, 'f', 1)
                       .arg(r.from.y(), 0, 'f', 1)
                       .arg(r.to.x(), 0, 'f', 1)
                       .arg(r.to.y(), 0, 'f', 1));
        break;
      }
    }
    for (const QRectF& picture : drawn.pictures) {
      if (picture.intersects(box) && glyph.ink.intersects(picture)) {
        fault(g, u"picture"_s, it + u" is under a picture"_s);
        break;
      }
    }
  }
  // A signing line drawn as text (a word of dots or underscores): the
  // letters over it keep clear of its ink by a fifth of their size, so that
  // a caption stands on its own line and not on the dots; letters under it
  // only keep off it, as under any line of text.
  for (size_t w = 0; w < words.size(); ++w) {
    const QString& t = words[w].text;
    if (t.size() < 3 || std::any_of(t.begin(), t.end(), [](QChar c) { return c != u'.' && c != u'_'; })) continue;
    const QRectF& line = inks[w];
    if (line.isEmpty()) continue;
    for (size_t g : inked) {
      const PdfGlyph& glyph = glyphs[g];
      if (in[g] == int(w)) continue;
      const QRectF& box = glyph.inkBox;
      if (std::min(box.right(), line.right()) <= std::max(box.left(), line.left())) continue;
      if (box.center().y() >= line.center().y()) continue;
      const double gap = line.top() - box.bottom();
      const double least = kit::print::kSigningClear * glyph.points;
      if (gap < least) {
        fault(g, u"signing"_s,
              letter(glyph, in[g], words) + u" stands %1 pt from the signing line '%2', less than %3 pt"_s
                                                .arg(gap, 0, 'f', 1)
                                                .arg(t.left(10))
                                                .arg(least, 0, 'f', 1));
      }
    }
  }
  // Letter against letter, each pair whose boxes meet.
  std::sort(inked.begin(), inked.end(),
            [&](size_t a, size_t b) { return glyphs[a].inkBox.top() < glyphs[b].inkBox.top(); });
  for (size_t i = 0; i < inked.size(); ++i) {
    const PdfGlyph& a = glyphs[inked[i]];
    for (size_t j = i + 1; j < inked.size() && glyphs[inked[j]].inkBox.top() < a.inkBox.bottom(); ++j) {
      const PdfGlyph& b = glyphs[inked[j]];
      if (!a.inkBox.intersects(b.inkBox) || setSideBySide(a, b) || !a.ink.intersects(b.ink)) continue;
      const QString text = letter(a, in[inked[i]], words) + u" overlaps "_s + letter(b, in[inked[j]], words);
      fault(inked[i], u"letter"_s, text);
      if (in[inked[j]] >= 0) bad[size_t(in[inked[j]])] = true;
    }
  }
}

}  // namespace

QStringList legibilityFaults(const LegibleForm& form) {
  QStringList faults;
  const int pages = pdfInfo(form.pdf).pages;
  if (pages == 0) return {u"no page"_s};
  const std::vector<PdfPage> drawn = pdfPages(form.pdf);
  // The words that count as found, in the order drawn, page by page.
  std::vector<ReadPage> readable;
  for (int p = 1; p <= pages; ++p) {
    const QSizeF size = pdfPageSize(form.pdf, p);
    const std::vector<PdfWord> words = pdfWords(form.pdf, p, true);
    std::vector<bool> bad(words.size(), false);
    const QString where = u"page %1: "_s.arg(p);
    std::vector<QRectF> inks;
    letterFaults(form, p, size, words, p - 1 < int(drawn.size()) ? drawn[size_t(p - 1)] : PdfPage{}, bad, inks,
                 faults);
    const std::vector<double> points = form.leastPoints > 0 || !form.sized.empty()
                                           ? pdfWordPoints(form.pdf, p, words)
                                           : std::vector<double>(words.size(), 0.0);
    // The words that count as found, grid letters joined, and apart at the
    // rule characters of a grid of text.
    ReadPage joined;
    for (size_t i = 0; i < words.size(); ++i) {
      if (bad[i]) continue;
      const PdfWord& w = words[i];
      if (i > 0 && !bad[i - 1] && !joined.words.isEmpty() && w.text.size() == 1 && words[i - 1].text.size() == 1 &&
          std::abs(w.yMin - words[i - 1].yMin) < 0.1 && std::abs(w.yMax - words[i - 1].yMax) < 0.1 &&
          w.xMin - words[i - 1].xMax < kLetterGap * height(w)) {
        joined.words.back() += w.text;
        joined.boxes.back().xMax = w.xMax;
        joined.inks.back() |= inks[i];
        if (points[i] > 0) {
          double& least = joined.points.back();
          least = least > 0 ? std::min(least, points[i]) : points[i];
        }
      } else {
        joined.words << w.text;
        joined.boxes.push_back(w);
        joined.inks.push_back(inks[i]);
        joined.points.push_back(points[i]);
      }
    }
    ReadPage page;
    for (qsizetype i = 0; i < joined.words.size(); ++i) {
      for (const QString& piece : joined.words[i].split(gridRules(), Qt::SkipEmptyParts)) {
        page.words << piece;
        page.boxes.push_back(joined.boxes[size_t(i)]);
        page.inks.push_back(joined.inks[size_t(i)]);
        page.points.push_back(joined.points[size_t(i)]);
      }
    }
    if (form.leastPoints > 0) {
      for (size_t i = 0; i < words.size(); ++i) {
        if (points[i] > 0 && points[i] < form.leastPoints - kDotPt) {
          faults << where + quoted(words[i]) +
                        u" is set at %1 pt, below %2 pt"_s.arg(points[i], 0, 'f', 1).arg(form.leastPoints);
        }
      }
    }
    readable.push_back(page);
  }
  // A field whole at a place of its own: its words one after another, each
  // whole, apart from the words beside it; the k-th listing of a text is
  // its k-th run on the pages.
  // A line break in its text begins a line: the word after it stands
  // below the one before it.
  QStringList all;
  for (const ReadPage& page : readable) all << page.words;
  std::map<QString, std::pair<int, qsizetype>> next;  // text -> page index, position after its last run
  for (const QString& text : form.data) {
    const FieldWords field = fieldWords(text);
    if (field.words.isEmpty()) continue;
    auto& [page, at] = next[field.words.join(u' ')];
    bool found = false;
    std::vector<qsizetype> starts;
    for (; size_t(page) < readable.size(); ++page, at = 0) {
      const ReadPage& words = readable[size_t(page)];
      for (qsizetype k = at; k < words.words.size(); ++k) {
        if (const auto end = fieldEnd(words.words, k, field.words, &starts)) {
          at = *end;
          found = true;
          break;
        }
      }
      if (found) break;
    }
    if (!found) {
      const QString lost = lostWord(all, text);
      faults << (lost.isEmpty() ? u"'%1' not found whole at a place of its own"_s.arg(text.left(80))
                                : u"missing '%1' of '%2'"_s.arg(lost, text.left(80)));
      continue;
    }
    const std::vector<PdfWord>& boxes = readable[size_t(page)].boxes;
    for (size_t j = 1; j < starts.size(); ++j) {
      const PdfWord& before = boxes[size_t(starts[j] - 1)];
      if (field.newLine[j] && boxes[size_t(starts[j])].yMin < before.yMin + height(before) / 2) {
        faults << u"'%1' does not begin a line of its own after the line break in '%2'"_s.arg(
            field.words[qsizetype(j)], QString(text).simplified().left(80));
      }
    }
    // A field on several lines steps them a line apart at least: each
    // line's box (its face's ascent and descent) begins where the box of
    // the line above it ends, or lower (a dot's rounding aside).
    double above = 0;  // where the boxes of the line so far end
    const PdfWord* lineStart = nullptr;
    bool reported = false;
    for (qsizetype k = starts.front(); k < at; ++k) {
      const PdfWord& w = boxes[size_t(k)];
      if (!lineStart || std::abs(w.yMin - lineStart->yMin) >= height(*lineStart) / 2) {
        // A line below the one before it is measured against it; a line elsewhere starts afresh.
        const bool below = lineStart && w.yMin > lineStart->yMin;
        if (below && !reported && w.yMin < above - kDotPt * 2) {
          faults << u"the line of '%1' stands %2 pt into the line above it in '%3'"_s.arg(w.text)
                        .arg(above - w.yMin, 0, 'f', 1)
                        .arg(QString(text).simplified().left(80));
          reported = true;
        }
        lineStart = &w;
        above = w.yMax;
      }
      above = std::max(above, w.yMax);
    }
  }
  // Fields one above the other that keep apart: no line of the lower one
  // reaches into the upper one's.
  for (const auto& [upper, lower] : form.apart) {
    const auto top = firstPlace(readable, fieldWords(upper).words);
    const auto under = firstPlace(readable, fieldWords(lower).words);
    if (!top || !under || top->page != under->page) {
      faults << u"'%1' and '%2' not found one above the other"_s.arg(upper.left(40), lower.left(40));
      continue;
    }
    // The lowest ink of the upper field and the highest of the lower.
    const std::vector<QRectF>& inks = readable[top->page].inks;
    double foot = 0, head = std::numeric_limits<double>::infinity();
    for (qsizetype k = top->from; k < top->to; ++k) foot = std::max(foot, inks[size_t(k)].bottom());
    for (qsizetype k = under->from; k < under->to; ++k) {
      if (!inks[size_t(k)].isEmpty()) head = std::min(head, inks[size_t(k)].top());
    }
    if (head <= foot) {
      faults << u"'%1' reaches %2 pt into the lines of '%3'"_s.arg(lower.left(40)).arg(foot - head, 0, 'f', 1).arg(
          upper.left(40));
    }
  }
  // Fields that keep a size: each word where the field is first found whole.
  for (const auto& [text, least] : form.sized) {
    const auto at = firstPlace(readable, fieldWords(text).words);
    if (!at) {
      faults << u"'%1' not found whole to measure its size"_s.arg(text.simplified().left(60));
      continue;
    }
    const ReadPage& page = readable[at->page];
    if (std::all_of(page.points.begin() + at->from, page.points.begin() + at->to, [](double p) { return p <= 0; })) {
      faults << u"the size of '%1' cannot be told"_s.arg(text.simplified().left(60));
    }
    for (qsizetype k = at->from; k < at->to; ++k) {
      const double points = page.points[size_t(k)];
      if (points > 0 && points < least - kDotPt) {
        faults << u"'%1' of '%2' is set at %3 pt, smaller than its %4 pt"_s.arg(page.words[k])
                      .arg(text.simplified().left(60))
                      .arg(points, 0, 'f', 1)
                      .arg(least);
        break;
      }
    }
  }
  for (const QString& text : form.flowing) {
    const QString lost = lostWord(all, text);
    if (!lost.isEmpty()) faults << u"missing '%1' of '%2'"_s.arg(lost, text.left(60));
  }
  return faults;
}

QStringList legibilityFaults(const kit::print::Printer& job, const LegibleForm& form) {
  if (!kit::print::writePdf(job, form.pdf)) return {u"the PDF could not be written"_s};
  return legibilityFaults(form);
}

QStringList legibilityFaults(const kit::print::Printer& job, const QString& pdf, const QStringList& data,
                             const QStringList& flowing, double leastPoints) {
  LegibleForm form;
  form.pdf = pdf;
  form.data = data;
  form.flowing = flowing;
  form.leastPoints = leastPoints;
  return legibilityFaults(job, form);
}

}  // namespace testsupport
