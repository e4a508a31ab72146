/*
 * Turns a print job's calls into recorded pages. Positions in centimetres become device dots
 * through the measures begin() derives from the paper. Text and shapes become PageOps appended to
 * the open page, and EndPage() writes each page as a numbered page file in the job's own temporary
 * folder. End() closes the job and passes the files either to the preview set with setPreview() or
 * straight to printPages, and release() erases them. Text widths come from a small metrics cache
 * shared by every job, built from the same QFont that replay draws with.
 */
#include "kit/print/printer.h"

#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPrinterInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "kit/gui/fonts.h"
#include "kit/os/process.h"
#include "kit/print/memo.h"
#include "kit/print/output.h"

namespace kit::print {
namespace {

constexpr double kMarginMm = 3.0;

PreviewFunction& previewFunction() {
  static PreviewFunction f;
  return f;
}

// Millimetres to dots at 600 per inch: 3 mm gives 3 / 25.4 * 600 = 70.87, rounded to 71.
int dots(double mm) { return int(std::lround(mm / 25.4 * Printer::kDpi)); }

PageFont pageFont(const Font& font) {
  kit::gui::setupFonts();
  PageFont f;
  f.family = kit::gui::installedFamily(font.family);
  // Points are 1/72 inch, so 10 points is 10 * 600 / 72 = 83.3, rounded to 83 dots, and never
  // below 1.
  f.pixels = std::max(1, int(std::lround(font.points * Printer::kDpi / 72.0)));
  // Faces standing for a bold name (Britannic Bold) are bold whatever is asked.
  f.bold = font.bold || kit::gui::font(font.family, 10).bold();
  f.italic = font.italic;
  f.underline = font.underline;
  f.stretch = font.stretch;
  return f;
}

// Metrics of the fonts measured last: forms measure many texts in a few
// fonts, and fitting a field tries it at several sizes.
QFontMetricsF metrics(const Font& font) {
  using Key = std::tuple<QString, double, bool, bool, bool, int>;
  static std::map<Key, QFontMetricsF> cache;
  // Keyed by the form's family name, before it is mapped to the installed face.
  const Key key{font.family, font.points, font.bold, font.italic, font.underline, font.stretch};
  auto it = cache.find(key);
  if (it == cache.end()) {
    // When the cache is full, all of it is dropped rather than only the oldest entry.
    if (cache.size() >= 64) cache.clear();
    it = cache.emplace(key, QFontMetricsF(qfont(pageFont(font)))).first;
  }
  return it->second;
}

}  // namespace

QString oneLineText(const QString& text) {
  const auto isBreak = [](QChar c) { return c == u'\r' || c == u'\n' || c == u'\t'; };
  // Text without any break or tab is returned as it is, without building a new string.
  if (std::none_of(text.begin(), text.end(), isBreak)) return text;
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    // A CR followed by LF counts as one break: "a\r\nb" becomes "a b", while "a\n\nb" keeps two
    // blanks.
    if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') ++i;
    out += isBreak(c) ? QChar(u' ') : c;
  }
  return out;
}

PreviewFunction setPreview(PreviewFunction preview) {
  // Swaps the process-wide preview and hands back the one it replaces, so a caller can restore it
  // later.
  PreviewFunction old = std::move(previewFunction());
  previewFunction() = std::move(preview);
  return old;
}

QStringList installedPrinters() { return QPrinterInfo::availablePrinterNames(); }

QString defaultPrinter() { return QPrinterInfo::defaultPrinterName(); }

std::shared_ptr<Printer> Printer::begin(const JobOptions& options) {
  // Built with new because the constructor is private, which make_shared could not reach.
  std::shared_ptr<Printer> p(new Printer);
  p->options_ = options;
  p->printer_ = defaultPrinter();
  QSizeF paper;
  switch (options.paper) {
    case Paper::A4:
      paper = QPageSize(QPageSize::A4).size(QPageSize::Millimeter);
      break;
    case Paper::Legal:
      paper = QPageSize(QPageSize::Legal).size(QPageSize::Millimeter);
      break;
    case Paper::Default: {
      const QPrinterInfo info = QPrinterInfo::defaultPrinter();
      // With no default printer, or an invalid page size, the paper is A4.
      const QPageSize size = info.isNull() ? QPageSize() : info.defaultPageSize();
      paper = size.isValid() ? size.size(QPageSize::Millimeter)
                             : QPageSize(QPageSize::A4).size(QPageSize::Millimeter);
      break;
    }
  }
  if (options.orientation == Orientation::Landscape) paper.transpose();
  p->paper_ = paper;
  // The printable area is the paper less the margin on both sides: A4 portrait gives 204 by 291
  // mm, which is 4819 by 6874 dots.
  p->horzSize_ = paper.width() - 2 * kMarginMm;
  p->vertSize_ = paper.height() - 2 * kMarginMm;
  p->horzRes_ = dots(p->horzSize_);
  p->vertRes_ = dots(p->vertSize_);
  p->xOffset_ = dots(kMarginMm);
  p->yOffset_ = dots(kMarginMm);

  const QString base = kit::os::tempFolder();
  // No page file can be written without a folder, so the job is not begun.
  if (base.isEmpty()) return nullptr;
  QTemporaryDir dir(QDir(base).filePath(QStringLiteral("job-XXXXXX")));
  if (!dir.isValid()) return nullptr;
  // The folder must outlive this QTemporaryDir; release() removes it.
  dir.setAutoRemove(false);
  p->folder_ = dir.path();
  return p;
}

Printer::~Printer() { release(); }

QString Printer::folder() const { return folder_; }

QString Printer::offeredPdfName() const {
  QStringList parts{title()};
  for (const QString& part : detail()) {
    if (!part.trimmed().isEmpty()) parts << part.trimmed();
  }
  QString name = kit::os::fileNameFromText(parts.join(QStringLiteral(" - ")));
  // An empty result, such as from a blank title and detail, falls back to this name.
  if (name.isEmpty()) name = QStringLiteral("Documento");
  return name + QStringLiteral(".pdf");
}

int Printer::rowToDots(double cm) const {
  // Scales by dots per millimetre of the printable area, then subtracts the margin because rows
  // count from the paper's edge. On A4 portrait, 1.0 cm gives round(10 * 6874 / 291) = 236, less
  // 71, which is 165 dots; any row inside the margin clamps to 0.
  return std::max(0, int(std::lround(cm * 10.0 * vertRes_ / vertSize_)) - yOffset_);
}

int Printer::columnToDots(double cm) const {
  return std::max(0, int(std::lround(cm * 10.0 * horzRes_ / horzSize_)) - xOffset_);
}

// Lengths are sizes, not positions, so no margin is subtracted.
int Printer::lengthToDots(double cm) const { return int(std::lround(cm * 10.0 * horzRes_ / horzSize_)); }

int Printer::heightToDots(double cm) const { return int(std::lround(cm * 10.0 * vertRes_ / vertSize_)); }

void Printer::StartPage() {
  // A page left open is recorded before a new one starts; the result of that EndPage is not
  // reported.
  if (page_) EndPage();
  page_.emplace();
  page_->size = QSize(horzRes_, vertRes_);
}

bool Printer::EndPage() {
  if (!page_) return false;
  Page page = std::move(*page_);
  page_.reset();
  // The page's operations are discarded whenever the page cannot be stored.
  if (folder_.isEmpty()) return false;
  // Names run page0001.qpg, page0002.qpg and so on from the count of stored pages, so a page that
  // failed to write leaves no gap in the numbers.
  const QString path = QDir(folder_).filePath(QStringLiteral("page%1.qpg").arg(pages_.size() + 1, 4, 10, QChar(u'0')));
  if (!writePageFile(page, path)) return false;
  pages_.push_back(path);
  return true;
}

void Printer::record(PageOp op) {
  // Once End() has run, further drawing is dropped; drawing with no open page opens one.
  if (ended_) return;
  if (!page_) StartPage();
  page_->ops.push_back(std::move(op));
}

double Printer::textWidth(const QString& text, const Font& font) const {
  return metrics(font).horizontalAdvance(text);
}

double Printer::fontHeight(const Font& font) const { return metrics(font).height(); }

QRectF Printer::inkBounds(const QString& text, const Font& font) const {
  const QFontMetricsF& m = metrics(font);
  // tightBoundingRect is relative to the baseline; moving it down by the ascent makes it relative
  // to the line's top, where Say places the text.
  return m.tightBoundingRect(text).translated(0, m.ascent());
}

void Printer::CmSay(double row, double column, const QString& given, const Font& font, double width,
                    const QColor& colour, bool transparent, int align) {
  const QString text = oneLineText(given);
  const int y = rowToDots(row);
  const int x = columnToDots(column);
  // Only a positive width fits, cuts or justifies the text; otherwise Justify falls back to Left
  // below.
  if (width > 0) {
    const int w = lengthToDots(width);
    const Measure measure = [&](const QString& s) { return textWidth(s, font); };
    const QString fitted = fitText(text, w, align, measure);
    if (align == Justify) {
      // Drawn character by character where this device placed them.
      std::vector<double> xs;
      xs.reserve(fitted.size());
      const QFontMetricsF& m = metrics(font);
      // Each x is the previous x plus the previous character's advance in this font.
      double at = x;
      for (QChar c : fitted) {
        xs.push_back(at);
        at += m.horizontalAdvance(c);
      }
      SayPositioned(y, fitted, xs, font, colour);
      return;
    }
    Say(y, x, fitted, font, colour, transparent, align);
    return;
  }
  Say(y, x, text, font, colour, transparent, align == Justify ? Left : align);
}

void Printer::Say(int y, int x, const QString& given, const Font& font, const QColor& colour,
                  bool transparent, int align) {
  const QString text = oneLineText(given);
  const QFontMetricsF& m = metrics(font);
  const double w = m.horizontalAdvance(text);
  double left = x;
  // For Right, x is the right end, and for Centre it is the centre: with x at 1000 and a 300-dot
  // text, the text starts at 700 or at 850. A start left of 0 is clamped to 0.
  if (align == Right) left = std::max(0.0, x - w);
  if (align == Centre) left = std::max(0.0, x - w / 2);
  PageOp op;
  op.kind = PageOp::Text;
  op.x = left;
  // The op holds the baseline, which lies the font's ascent below the given top.
  op.y = y + m.ascent();
  op.text = text;
  op.font = pageFont(font);
  op.colour = colour;
  if (!transparent) op.background = Qt::white;
  // replay sizes the white background box from this width.
  op.width = w;
  record(std::move(op));
}

void Printer::SayPositioned(int y, const QString& given, const std::vector<double>& xs, const Font& font,
                            const QColor& colour) {
  // Each character keeps its place: a line break or a tab is a blank of its own.
  QString text = given;
  // Breaks are replaced one for one instead of through oneLineText, which merges CR LF, so that
  // index i still matches xs[i].
  for (QChar& c : text) {
    if (c == u'\r' || c == u'\n' || c == u'\t') c = u' ';
  }
  const QFontMetricsF& m = metrics(font);
  PageOp op;
  op.kind = PageOp::Text;
  op.x = xs.empty() ? 0 : xs.front();
  op.y = y + m.ascent();
  op.text = text;
  op.xs = xs;
  // xs is cut or padded to the text's length; padding repeats the last position, or uses 0 when
  // none was given.
  op.xs.resize(text.size(), op.xs.empty() ? 0 : op.xs.back());
  op.font = pageFont(font);
  op.colour = colour;
  // The width spans from the first character's x to the end of the last character's advance.
  op.width = text.isEmpty() ? 0 : op.xs.back() + m.horizontalAdvance(text.back()) - op.x;
  record(std::move(op));
}

namespace {
PageOp shapeOp(PageOp::Kind kind, int x1, int y1, int x2, int y2, const Pen& pen) {
  PageOp op;
  op.kind = kind;
  op.x = x1;
  op.y = y1;
  op.x2 = x2;
  op.y2 = y2;
  // The pen width is kept as given; replay raises it to at least one dot.
  op.width = pen.width;
  op.colour = pen.colour;
  return op;
}
}  // namespace

void Printer::line(int x1, int y1, int x2, int y2, const Pen& pen) {
  record(shapeOp(PageOp::Line, x1, y1, x2, y2, pen));
}

void Printer::box(int left, int top, int right, int bottom, const Pen& pen) {
  record(shapeOp(PageOp::Box, left, top, right, bottom, pen));
}

bool Printer::CmPicture(double row, double column, double width, double height, const QString& file) {
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) return false;
  // An unreadable file draws nothing and returns false, the same as undecodable bytes.
  return CmPicture(row, column, width, height, f.readAll());
}

bool Printer::CmPicture(double row, double column, double width, double height, const QByteArray& bytes) {
  QImage image;
  // The image is decoded here only to check it; the op keeps the encoded bytes, and replay decodes
  // them each time it draws.
  if (bytes.isEmpty() || !image.loadFromData(bytes)) return false;
  PageOp op;
  op.kind = PageOp::Picture;
  op.x = columnToDots(column);
  op.y = rowToDots(row);
  // The far corner is the near one plus the size, converted without the margin.
  op.x2 = op.x + lengthToDots(width);
  op.y2 = op.y + heightToDots(height);
  op.bytes = bytes;
  record(std::move(op));
  return true;
}

void Printer::End() {
  // The job ends only once; later calls return at once.
  if (ended_) return;
  if (page_) EndPage();
  ended_ = true;
  if (pages_.isEmpty()) {
    release();
    return;
  }
  if (!options_.preview) {
    // Without a preview, every page goes to the job's printer and the files are erased afterwards.
    printPages(*this, printer_, 1, pageCount());
    release();
    return;
  }
  const PreviewFunction& preview = previewFunction();
  if (!preview) {
    release();
    return;
  }
  // The preview receives shared ownership and must call release() itself; until it does, the files
  // stay.
  preview(shared_from_this());
}

void Printer::release() {
  // Clearing pages_ and folder_ means a second call, such as the destructor's after the preview's,
  // finds nothing to remove.
  for (const QString& path : pages_) QFile::remove(path);
  pages_.clear();
  if (!folder_.isEmpty()) QDir(folder_).removeRecursively();
  folder_.clear();
}

Page Printer::page(int number) const {
  if (number < 1 || number > pageCount()) return {};
  // Each call reads the page file afresh; numbers outside 1 to pageCount() give a null page.
  return readPageFile(pages_.at(number - 1));
}

}  // namespace kit::print
