#include "legible.h"

#include <QRegularExpression>
#include <algorithm>
#include <map>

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
  static const QRegularExpression rule(u"^[._]+$"_s);
  static const QRegularExpression descender(u"[gjpqyQ,;()\\[\\]{}|/_ç]"_s);
  PdfWord out = w;
  if (rule.match(w.text).hasMatch()) {
    out.yMin = w.yMax - 0.4 * height(w);
  } else if (!descender.match(w.text).hasMatch()) {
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

bool crosses(const PageRule& r, const PdfWord& word) {
  const PdfWord w = ink(word);
  const double inset = kRuleInset * height(word);
  const double dx = std::abs(r.to.x() - r.from.x()), dy = std::abs(r.to.y() - r.from.y());
  const double x1 = std::min(r.from.x(), r.to.x()), x2 = std::max(r.from.x(), r.to.x());
  const double y1 = std::min(r.from.y(), r.to.y()), y2 = std::max(r.from.y(), r.to.y());
  if (dy < 0.5) {  // across
    return y1 > w.yMin + inset && y1 < w.yMax - inset && std::min(x2, w.xMax) - std::max(x1, w.xMin) > kSidePt;
  }
  if (dx < 0.5) {  // down
    return x1 > w.xMin + kSidePt && x1 < w.xMax - kSidePt && std::min(y2, w.yMax - inset) - std::max(y1, w.yMin + inset) > 0;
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

// The letters of a text without its blanks, as the readable words join.
QString letters(const QString& text) { return QString(text).remove(blanks()); }

// The first word of the text not found in order in `readable`; empty when all are.
QString lostWord(const QString& readable, const QString& text) {
  qsizetype at = 0;
  for (const QString& token : text.split(blanks(), Qt::SkipEmptyParts)) {
    const qsizetype found = readable.indexOf(token, at);
    if (found < 0) return token;
    at = found + token.size();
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
  // The letters of the words that count as found, in the order drawn, without
  // blanks, page by page: a grid of text drawn letter by letter comes back
  // as single letters, and a word is looked for across them.
  QStringList readable;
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
      hidden(form.rules, crosses, u" is crossed by a rule"_s);
      hidden(form.pictures, covers, u" is covered by a picture"_s);
    }
    QString page;
    for (size_t i = 0; i < words.size(); ++i) {
      if (!bad[i]) page += words[i].text;
    }
    readable << page;
  }
  // A field whole at a place of its own: the k-th listing of a text is its
  // k-th run on the pages.
  std::map<QString, std::pair<int, qsizetype>> next;  // text -> page index, position after its last run
  for (const QString& text : form.data) {
    const QString run = letters(text);
    if (run.isEmpty()) continue;
    auto& [page, at] = next[run];
    bool found = false;
    for (; page < readable.size(); ++page, at = 0) {
      const qsizetype k = readable[page].indexOf(run, at);
      if (k >= 0) {
        at = k + run.size();
        found = true;
        break;
      }
    }
    if (!found) {
      const QString lost = lostWord(readable.join(QString()), text);
      faults << (lost.isEmpty() ? u"'%1' not found whole at a place of its own"_s.arg(text.left(80))
                                : u"missing '%1' of '%2'"_s.arg(lost, text.left(80)));
    }
  }
  const QString all = readable.join(QString());
  for (const QString& text : form.flowing) {
    const QString lost = lostWord(all, text);
    if (!lost.isEmpty()) faults << u"missing '%1' of '%2'"_s.arg(lost, text.left(60));
  }
  return faults;
}

QStringList legibilityFaults(const kit::print::Printer& job, const QString& pdf, const QStringList& data,
                             bool cells, const QStringList& flowing) {
  if (!kit::print::writePdf(job, pdf)) return {u"the PDF could not be written"_s};
  LegibleForm form;
  form.pdf = pdf;
  if (cells) form.rules = pageRules(job);
  form.pictures = pagePictures(job);
  form.data = data;
  form.flowing = flowing;
  return legibilityFaults(form);
}

}  // namespace testsupport
