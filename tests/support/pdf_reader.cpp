#include "pdf_reader.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSizeF>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace testsupport {
namespace {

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
    return QSizeF(box.captured(3).toDouble() - box.captured(1).toDouble(),
                  box.captured(4).toDouble() - box.captured(2).toDouble());
  }
  const auto size = QRegularExpression(u"Page\\s+%1 size:\\s+([\\d.]+) x ([\\d.]+)"_s.arg(page)).match(out);
  if (!size.hasMatch()) return {};
  return QSizeF(size.captured(1).toDouble(), size.captured(2).toDouble());
}

std::vector<PdfWord> pdfWords(const QString& file, int page, bool drawn) {
  QStringList arguments{u"-bbox"_s, u"-f"_s, QString::number(page), u"-l"_s, QString::number(page), file, u"-"_s};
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

QStringList pdfLines(const QString& file, int page) {
  QStringList arguments{u"-layout"_s};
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
  return QImage(base + u".png"_s);
}

}  // namespace testsupport
