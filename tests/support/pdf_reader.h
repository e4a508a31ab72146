#pragma once

#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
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

// One letter as a page draws it (pdf_glyphs.cpp): its code through the
// page's font at the place the text operators and the transformations give
// it, and its ink the outline of that glyph in the font program the PDF
// embeds, at that place and size. In points from the page's top-left corner.
struct PdfGlyph {
  QString text;                    // its character, by the font's ToUnicode map
  QPointF origin;                  // where it stands on its baseline
  double advance = 0;              // how far it moves the next letter, along the baseline
  double points = 0;               // the size it is drawn at
  double stretch = 1;              // its width against its size: below 1, condensed
  double ascent = 0, descent = 0;  // its face's line box above and below the baseline
  bool measured = false;           // its face's outlines are in the PDF (else no ink is known)
  QPainterPath ink;                // its outline on the page (empty: a blank)
  QRectF inkBox;                   // the outline's tight box
  int textObject = 0;              // the text object (BT .. ET) that draws it, counted over the file
};
// A straight stroke of a page (a rule: a line, or a side of a box), as
// wide as its pen, in points; or a filled shape of straight sides as thin
// as a rule, as the line along its middle.
struct PdfRule {
  QPointF from, to;
  double width = 0;
};
// What one page draws: its glyphs in the order drawn, its stroked segments
// and its pictures' rectangles.
struct PdfPage {
  std::vector<PdfGlyph> glyphs;
  std::vector<PdfRule> rules;
  std::vector<QRectF> pictures;
};
std::vector<PdfPage> pdfPages(const QString& file);

// One page as a picture at the resolution.
QImage pdfPicture(const QString& file, int page, int dpi);

}  // namespace testsupport
