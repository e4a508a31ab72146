#include "legible.h"

#include <QRegularExpression>
#include <algorithm>
#include <limits>
#include <map>
#include <optional>

#include "kit/print/output.h"
#include "kit/print/page.h"
#include "kit/print/printer.h"
#include "pdf_reader.h"

using namespace Qt::StringLiterals;

namespace testsupport {
namespace {

// Word boxes are the fonts' line boxes, not the ink: lines set closer than
// their font's height, and accents, share this much of the smaller box's
// height without touching.
constexpr double kSharedHeight = 0.25;
// A rule may run this far into a word's ink box (as a share of its height)
// before it crosses the letters.
constexpr double kRuleInset = 0.05;
constexpr double kSidePt = 0.5;  // boxes meeting side by side within this do not overlap
// A picture may reach this far into a word's ink box (as a share of its
// height): the box's top holds room for accents that capitals lack.
constexpr double kPictureInset = 0.1;
// A word's box may pass the printable area by this much: the PDF's page is
// the paper rounded to whole points, and the box's bottom is the face's
// descent, below any letter's ink.
constexpr double kEdgePt = 1.0;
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

// Where a word's ink can be, from its box (the face's line box): a row of
// dots or underscores lies on its baseline; a word without letters that go
// below the baseline leaves the box's lowest sixth empty. Accents stay
// within the box's top.
PdfWord ink(const PdfWord& w) {
  // Looked at for every pair of words of a page: plain loops, no patterns.
  static const QString dots = u"._"_s, descenders = u"gjpqyQ,;()[]{}|/_ç"_s;
  const bool rule = !w.text.isEmpty() &&
                    std::all_of(w.text.begin(), w.text.end(), [](QChar c) { return dots.contains(c); });
  PdfWord out = w;
  if (rule) {
    out.yMin = w.yMax - 0.4 * height(w);
  } else if (std::none_of(w.text.begin(), w.text.end(), [](QChar c) { return descenders.contains(c); })) {
    out.yMax = w.yMax - height(w) / 6;
  }
  return out;
}

bool overlap(const PdfWord& wa, const PdfWord& wb) {
  const PdfWord a = ink(wa), b = ink(wb);
  const double x = std::min(a.xMax, b.xMax) - std::max(a.xMin, b.xMin);
  const double y = std::min(a.yMax, b.yMax) - std::max(a.yMin, b.yMin);
  return x > kSidePt && y > kSharedHeight * std::min(height(wa), height(wb));
}

// A rule across a word's letters; with `clear`, also one that touches its
// box: under its letters, in the room the box keeps below them (where it
// reads as an underline), or beside them.
bool crosses(const PageRule& r, const PdfWord& word, bool clear) {
  const PdfWord w = ink(word);
  const double inset = kRuleInset * height(word);
  const double side = clear ? 0 : kSidePt;
  const double foot = clear ? word.yMax : w.yMax - inset;
  const double dx = std::abs(r.to.x() - r.from.x()), dy = std::abs(r.to.y() - r.from.y());
  const double x1 = std::min(r.from.x(), r.to.x()), x2 = std::max(r.from.x(), r.to.x());
  const double y1 = std::min(r.from.y(), r.to.y()), y2 = std::max(r.from.y(), r.to.y());
  if (dy < 0.5) {  // across
    return y1 > w.yMin + inset && y1 < foot && std::min(x2, w.xMax) - std::max(x1, w.xMin) > kSidePt;
  }
  if (dx < 0.5) {  // down
    return x1 > w.xMin + side && x1 < w.xMax - side && std::min(y2, w.yMax - inset) - std::max(y1, w.yMin + inset) > 0;
  }
  return false;
}

bool covers(const QRectF& picture, const PdfWord& word) {
  const PdfWord w = ink(word);
  const double x = std::min(picture.right(), w.xMax) - std::max(picture.left(), w.xMin);
  const double y = std::min(picture.bottom(), w.yMax) - std::max(picture.top(), w.yMin);
  return x > kSidePt && y > kPictureInset * height(word);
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

// Each page's drawing turned by `take` into what the check looks at, in
// points from the paper's top-left corner (`at` converts a drawing's dots).
template <typename Thing, typename Take>
std::vector<std::vector<Thing>> byPage(const kit::print::Printer& job, const Take& take) {
  const double scale = 72.0 / kit::print::Printer::kDpi;
  const double left = job.nXOffset() * scale, top = job.nYOffset() * scale;
  const auto at = [&](double x, double y) { return QPointF(left + x * scale, top + y * scale); };
  std::vector<std::vector<Thing>> pages;
  for (int n = 1; n <= job.pageCount(); ++n) {
    std::vector<Thing> things;
    for (const kit::print::PageOp& op : job.page(n).ops) take(op, at, things);
    pages.push_back(std::move(things));
  }
  return pages;
}

}  // namespace

std::vector<std::vector<QRectF>> pagePictures(const kit::print::Printer& job) {
  return byPage<QRectF>(job, [](const kit::print::PageOp& op, const auto& at, std::vector<QRectF>& pictures) {
    if (op.kind == kit::print::PageOp::Picture) pictures.push_back(QRectF(at(op.x, op.y), at(op.x2, op.y2)).normalized());
  });
}

std::vector<std::vector<PageRule>> pageRules(const kit::print::Printer& job) {
  return byPage<PageRule>(job, [](const kit::print::PageOp& op, const auto& at, std::vector<PageRule>& rules) {
    if (op.kind == kit::print::PageOp::Line) {
      rules.push_back({at(op.x, op.y), at(op.x2, op.y2)});
    } else if (op.kind == kit::print::PageOp::Box) {
      const QPointF a = at(op.x, op.y), b = at(op.x2, op.y2);
      rules.push_back({a, QPointF(b.x(), a.y())});
      rules.push_back({QPointF(a.x(), b.y()), b});
      rules.push_back({a, QPointF(a.x(), b.y())});
      rules.push_back({QPointF(b.x(), a.y()), b});
    }
  });
}

QStringList legibilityFaults(const LegibleForm& form) {
  QStringList faults;
  const int pages = pdfInfo(form.pdf).pages;
  if (pages == 0) return {u"no page"_s};
  // The words that count as found, in the order drawn, page by page.
  std::vector<ReadPage> readable;
  for (int p = 1; p <= pages; ++p) {
    const QSizeF size = pdfPageSize(form.pdf, p);
    const std::vector<PdfWord> words = pdfWords(form.pdf, p, true);
    std::vector<bool> bad(words.size(), false);
    const QString where = u"page %1: "_s.arg(p);
    for (size_t i = 0; i < words.size(); ++i) {
      const PdfWord& w = words[i];
      const double edge = form.marginPt - kEdgePt;
      if (w.xMin < edge || w.yMin < edge || w.xMax > size.width() - edge || w.yMax > size.height() - edge) {
        faults << where + quoted(w) + u" reaches past the printable area of %1 x %2 pt"_s.arg(size.width()).arg(size.height());
        bad[i] = true;
      }
      for (size_t j = i + 1; j < words.size(); ++j) {
        if (overlap(w, words[j])) {
          faults << where + quoted(w) + u" overlaps "_s + quoted(words[j]);
          bad[i] = bad[j] = true;
        }
      }
      // A rule or a picture of the page over the word: one fault for each kind.
      const auto hidden = [&](const auto& byPage, const auto& hides, const QString& how) {
        if (size_t(p - 1) >= byPage.size()) return;
        for (const auto& thing : byPage[size_t(p - 1)]) {
          if (hides(thing, w)) {
            faults << where + quoted(w) + how;
            bad[i] = true;
            return;
          }
        }
      };
      hidden(form.rules, [&](const PageRule& r, const PdfWord& word) { return crosses(r, word, form.clearOfRules); },
             form.clearOfRules ? u" is crossed or touched by a rule"_s : u" is crossed by a rule"_s);
      hidden(form.pictures, covers, u" is covered by a picture"_s);
    }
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
      } else {
        joined.words << w.text;
        joined.boxes.push_back(w);
      }
    }
    ReadPage page;
    for (qsizetype i = 0; i < joined.words.size(); ++i) {
      for (const QString& piece : joined.words[i].split(gridRules(), Qt::SkipEmptyParts)) {
        page.words << piece;
        page.boxes.push_back(joined.boxes[size_t(i)]);
      }
    }
    if (form.leastPoints > 0) {
      const std::vector<double> points = pdfWordPoints(form.pdf, p, words);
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
    const std::vector<PdfWord>& boxes = readable[top->page].boxes;
    double foot = 0, head = std::numeric_limits<double>::infinity();
    for (qsizetype k = top->from; k < top->to; ++k) foot = std::max(foot, boxes[size_t(k)].yMax);
    for (qsizetype k = under->from; k < under->to; ++k) head = std::min(head, boxes[size_t(k)].yMin);
    if (head < foot) {
      faults << u"'%1' reaches %2 pt into the lines of '%3'"_s.arg(lower.left(40)).arg(foot - head, 0, 'f', 1).arg(
          upper.left(40));
    }
  }
  for (const QString& text : form.flowing) {
    const QString lost = lostWord(all, text);
    if (!lost.isEmpty()) faults << u"missing '%1' of '%2'"_s.arg(lost, text.left(60));
  }
  return faults;
}

QStringList legibilityFaults(const kit::print::Printer& job, LegibleForm form, bool cells) {
  if (!kit::print::writePdf(job, form.pdf)) return {u"the PDF could not be written"_s};
  if (cells) form.rules = pageRules(job);
  form.pictures = pagePictures(job);
  return legibilityFaults(form);
}

QStringList legibilityFaults(const kit::print::Printer& job, const QString& pdf, const QStringList& data,
                             bool cells, const QStringList& flowing, double leastPoints) {
  LegibleForm form;
  form.pdf = pdf;
  form.data = data;
  form.flowing = flowing;
  form.leastPoints = leastPoints;
  return legibilityFaults(job, form, cells);
}

}  // namespace testsupport
