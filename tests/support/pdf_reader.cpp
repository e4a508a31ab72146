/*
 * Reads a PDF back through poppler's command-line tools, parsing each tool's text output with
 * regular expressions. pdfWordPoints joins pdftotext's word boxes with pdftohtml's text runs and
 * with the ascent and descent in the font descriptors, which are read from the file's raw bytes,
 * to tell the size each word is set at. The parsed runs of the last file read are kept in static
 * state keyed by the file's SHA-256, so asking for pages one by one parses it once. A tool that
 * fails records a test failure and gives empty output, so callers return zeros or empty results.
 */
#include "pdf_reader.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSizeF>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using namespace Qt::StringLiterals;

namespace testsupport {
namespace {

// Waits up to 60 s; on a timeout or a nonzero exit it adds a non-fatal gtest failure with the
// tool's stderr and returns an empty string.
QString run(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  if (!process.waitForFinished(60000) || process.exitCode() != 0) {
    ADD_FAILURE() << program.toStdString() << " failed: " << process.readAllStandardError().toStdString();
    return {};
  }
  return QString::fromUtf8(process.readAllStandardOutput());
}

QString unescape(QString s) {
  s.replace(u"&lt;"_s, u"<"_s).replace(u"&gt;"_s, u">"_s).replace(u"&quot;"_s, u"\""_s).replace(u"&apos;"_s, u"'"_s);
  // &amp; goes last, so "&amp;lt;" becomes the text "&lt;" and not "<".
  return s.replace(u"&amp;"_s, u"&"_s);
}

}  // namespace

PdfInfo pdfInfo(const QString& file) {
  PdfInfo info;
  const QString out = run(u"pdfinfo"_s, {file});
  const auto pages = QRegularExpression(u"Pages:\\s+(\\d+)"_s).match(out);
  if (pages.hasMatch()) info.pages = pages.captured(1).toInt();
  const auto title =
      QRegularExpression(u"^Title:[ \\t]*(.*)$"_s, QRegularExpression::MultilineOption).match(out);
  if (title.hasMatch()) info.title = title.captured(1).trimmed();
  // Width and height come from page 1's media box, not from pdfinfo's possibly rounded size line.
  const QSizeF size = pdfPageSize(file, 1);
  info.widthPt = size.width();
  info.heightPt = size.height();
  return info;
}

QSizeF pdfPageSize(const QString& file, int page) {
  // The media box to the hundredth of a point (the size line may be rounded).
  const QString out =
      run(u"pdfinfo"_s, {u"-box"_s, u"-f"_s, QString::number(page), u"-l"_s, QString::number(page), file});
  const auto box = QRegularExpression(
                       u"Page\\s+%1 MediaBox:\\s+([\\d.\\-]+)\\s+([\\d.\\-]+)\\s+([\\d.\\-]+)\\s+([\\d.\\-]+)"_s.arg(page))
                       .match(out);
  if (box.hasMatch()) {
    // Subtracting the lower corner allows for a box not at the origin: "10 20 605 862" gives 595 x
    // 842.
    return QSizeF(box.captured(3).toDouble() - box.captured(1).toDouble(),
                  box.captured(4).toDouble() - box.captured(2).toDouble());
  }
  // Falls back to the rounded size line; an empty QSizeF when neither line matches.
  const auto size = QRegularExpression(u"Page\\s+%1 size:\\s+([\\d.]+) x ([\\d.]+)"_s.arg(page)).match(out);
  if (!size.hasMatch()) return {};
  return QSizeF(size.captured(1).toDouble(), size.captured(2).toDouble());
}

std::vector<PdfWord> pdfWords(const QString& file, int page, bool drawn) {
  QStringList arguments{u"-bbox"_s, u"-f"_s, QString::number(page), u"-l"_s, QString::number(page), file, u"-"_s};
  // -raw keeps the content stream's drawing order instead of reading order.
  if (drawn) arguments.prepend(u"-raw"_s);
  const QString out = run(u"pdftotext"_s, arguments);
  std::vector<PdfWord> words;
  static const QRegularExpression word(
      uR"re(<word xMin="([\d.\-]+)" yMin="([\d.\-]+)" xMax="([\d.\-]+)" yMax="([\d.\-]+)">([^<]*)</word>)re"_s);
  for (auto it = word.globalMatch(out); it.hasNext();) {
    const auto m = it.next();
    words.push_back({unescape(m.captured(5)), m.captured(1).toDouble(), m.captured(2).toDouble(),
                     m.captured(3).toDouble(), m.captured(4).toDouble()});
  }
  return words;
}

namespace {

// Each embedded face's line height for a size of 1: its descriptor's ascent
// less its descent, by its name without the subset's prefix.
std::map<QString, double> faceHeights(const QByteArray& file) {
  // Latin-1 maps each byte to one character; only descriptors written as plain, uncompressed text
  // can be found this way.
  const QString pdf = QString::fromLatin1(file);
  // The optional six capitals and "+" drop the subset prefix, so "ABCDEF+Carlito" is keyed as
  // "Carlito".
  static const QRegularExpression name(uR"re(/FontName\s*/(?:[A-Z]{6}\+)?([^\s/\[\]<>()]+))re"_s);
  static const QRegularExpression ascent(uR"re(/Ascent\s+([-\d.]+))re"_s);
  static const QRegularExpression descent(uR"re(/Descent\s+([-\d.]+))re"_s);
  std::map<QString, double> heights;
  for (const QString& object : pdf.split(u"endobj"_s)) {
    if (!object.contains(u"/FontDescriptor"_s) || !object.contains(u"/Ascent"_s)) continue;
    const auto n = name.match(object), a = ascent.match(object), d = descent.match(object);
    if (!n.hasMatch() || !a.hasMatch() || !d.hasMatch()) continue;
    // Descent is negative in descriptors, so absolute values add: Ascent 891, Descent -216 gives
    // 1.107. A later descriptor with the same name overwrites.
    heights[n.captured(1)] = (std::abs(a.captured(1).toDouble()) + std::abs(d.captured(1).toDouble())) / 1000;
  }
  return heights;
}

// One pdftohtml text run; top, left and width are in points because it runs at zoom 1.
struct TextRun {
  double top = 0, left = 0, width = 0;
  double height = 0;  // of its face for a size of 1 (0: not known)
};

// The text runs of every page as pdftohtml gives them, in points, each
// with its face's height. The last file read is kept: a form's check asks
// for its pages one by one.
const std::map<int, std::vector<TextRun>>& textRuns(const QString& file) {
  static QByteArray last;
  static std::map<int, std::vector<TextRun>> runs;
  QFile f(file);
  const QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  const QByteArray hash = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
  // Same bytes as last time: the cached runs are returned, and the reference stays valid until a
  // different file is read.
  if (hash == last) return runs;
  last = hash;
  runs.clear();
  const std::map<QString, double> heights = faceHeights(bytes);
  // A run names its face as the descriptor does, or without its style ("Carlito" for "Carlito-Bold").
  const auto heightOf = [&](const QString& face) {
    if (auto it = heights.find(face); it != heights.end()) return it->second;
    for (const auto& [name, height] : heights) {
      // The first name in map order starting with the face wins, e.g. "Carlito-Bold" before
      // "Carlito-Regular".
      if (name.startsWith(face)) return height;
    }
    return 0.0;
  };
  const QString out =
      run(u"pdftohtml"_s, {u"-xml"_s, u"-i"_s, u"-q"_s, u"-stdout"_s, u"-zoom"_s, u"1"_s, file});
  static const QRegularExpression item(
      uR"re(<page number="(\d+)"|<fontspec id="(\d+)"[^>]*family="([^"]*)"|<text top="([\d.\-]+)" left="([\d.\-]+)" width="([\d.\-]+)" height="[\d.\-]+" font="(\d+)")re"_s);
  std::map<QString, double> faces;  // by font id
  int page = 0;
  for (auto it = item.globalMatch(out); it.hasNext();) {
    const auto m = it.next();
    if (m.capturedLength(1) > 0) {
      page = m.captured(1).toInt();
    } else if (m.capturedLength(2) > 0) {
      faces[m.captured(2)] = heightOf(m.captured(3));
    } else {
      // faces[...] inserts 0 for an id with no fontspec yet, which counts as an unknown height;
      // runs before any page tag go under page 0.
      runs[page].push_back({m.captured(4).toDouble(), m.captured(5).toDouble(), m.captured(6).toDouble(),
                            faces[m.captured(7)]});
    }
  }
  return runs;
}

}  // namespace

std::vector<double> pdfWordPoints(const QString& file, int page, const std::vector<PdfWord>& words) {
  const auto& all = textRuns(file);
  const auto found = all.find(page);
  static const std::vector<TextRun> none;
  const std::vector<TextRun>& runs = found == all.end() ? none : found->second;
  // Run positions are whole points.
  constexpr double kRounding = 1.01;
  std::vector<double> points;
  for (const PdfWord& w : words) {
    const TextRun* in = nullptr;
    for (const TextRun& r : runs) {
      // The word's top must be within the tolerance of the run's top and its left edge inside the
      // run's span; among several, the run whose top is nearest wins.
      if (std::abs(r.top - w.yMin) <= kRounding && w.xMin >= r.left - kRounding &&
          w.xMin <= r.left + r.width + kRounding &&
          (!in || std::abs(r.top - w.yMin) < std::abs(in->top - w.yMin))) {
        in = &r;
      }
    }
    // A word box 12 pt high in a face of height 1.2 gives 10 points; 0 when no run was found or
    // its height is unknown.
    points.push_back(in && in->height > 0 ? (w.yMax - w.yMin) / in->height : 0);
  }
  return points;
}

double pdfSmallestPoints(const QString& file) {
  double smallest = 0;
  for (int p = 1; p <= pdfInfo(file).pages; ++p) {
    for (double points : pdfWordPoints(file, p, pdfWords(file, p))) {
      // Zeros mean unknown and are skipped; smallest stays 0 until a known size is seen.
      if (points > 0 && (smallest == 0 || points < smallest)) smallest = points;
    }
  }
  return smallest;
}

QStringList pdfLines(const QString& file, int page) {
  QStringList arguments{u"-layout"_s};
  // Page 0 or below leaves out -f/-l, so every page is read.
  if (page > 0) arguments << u"-f"_s << QString::number(page) << u"-l"_s << QString::number(page);
  arguments << file << u"-"_s;
  QStringList lines = run(u"pdftotext"_s, arguments).split(u'\n');
  while (!lines.isEmpty() && lines.back().trimmed().isEmpty()) lines.removeLast();
  return lines;
}

std::vector<PdfFont> pdfFonts(const QString& file) {
  const QStringList lines = run(u"pdffonts"_s, {file}).split(u'\n');
  std::vector<PdfFont> fonts;
  // name type encoding emb sub uni object ID
  static const QRegularExpression row(uR"re(^(\S+)\s+(.+?)\s+(\S+)\s+(yes|no)\s+(yes|no)\s+(yes|no)\s+\d+\s+\d+\s*$)re"_s);
  for (const QString& line : lines) {
    const auto m = row.match(line);
    if (!m.hasMatch()) continue;
    QString name = m.captured(1);
    // A subset prefix is six characters and "+"; longer names are cut after it.
    if (name.size() > 7 && name.at(6) == u'+') name = name.mid(7);
    fonts.push_back({name, m.captured(2), m.captured(4) == u"yes"_s});
  }
  return fonts;
}

QImage pdfPicture(const QString& file, int page, int dpi) {
  QTemporaryDir dir;
  const QString base = dir.filePath(u"page"_s);
  run(u"pdftoppm"_s, {u"-png"_s, u"-r"_s, QString::number(dpi), u"-f"_s, QString::number(page), u"-l"_s,
                      QString::number(page), u"-singlefile"_s, file, base});
  // -singlefile writes base.png with no page suffix; a null QImage results if the tool failed, and
  // the directory is removed only after loading.
  return QImage(base + u".png"_s);
}

}  // namespace testsupport
