#pragma once

#include <QImage>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <vector>

// A PDF read back with poppler's tools (pdfinfo, pdftotext, pdftohtml,
// pdffonts, pdftoppm), for the tests of printed output.
namespace testsupport {

struct PdfInfo {
  int pages = 0;
  double widthPt = 0, heightPt = 0;  // of page 1
  QString title;                     // of the document's information
};
PdfInfo pdfInfo(const QString& file);
// The size of one page, in points.
QSizeF pdfPageSize(const QString& file, int page);

struct PdfWord {
  QString text;
  double xMin = 0, yMin = 0, xMax = 0, yMax = 0;  // points from the page's top-left corner
};
// The words of one page (1-based) with their boxes, in reading order, or
// with `drawn` in the order they were drawn.
std::vector<PdfWord> pdfWords(const QString& file, int page, bool drawn = false);

// The size in points each word of a page is set at (0 where it cannot be
// told): its box is as high as its face's ascent and descent, as the PDF's
// font descriptors give them, at that size; the face is the one of the
// text run pdftohtml finds the word in.
std::vector<double> pdfWordPoints(const QString& file, int page, const std::vector<PdfWord>& words);
// The smallest size any word of the PDF is set at (0: no word).
double pdfSmallestPoints(const QString& file);

// The text of a page (0: all) as pdftotext -layout gives it, one entry a line.
QStringList pdfLines(const QString& file, int page = 0);

struct PdfFont {
  QString name;  // without the subset prefix
  QString type;
  bool embedded = false;
};
std::vector<PdfFont> pdfFonts(const QString& file);

// One page as a picture at the resolution.
QImage pdfPicture(const QString& file, int page, int dpi);

}  // namespace testsupport
