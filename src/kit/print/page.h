#pragma once

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QRectF>
#include <QSize>
#include <QString>
#include <vector>

class QPainter;

// A recorded page: the drawing operations of one page in device dots at the
// printer device's fixed 600 dpi, as a page file holds them. One replay draws
// the page into any rectangle: a page control, a thumbnail, the magnifier,
// a printer page or a PDF page.
namespace kit::print {

struct PageFont {
  QString family;  // the installed face
  int pixels = 0;  // height in dots
  bool bold = false;
  bool italic = false;
  bool underline = false;
  int stretch = 100;  // the letters' width, a percentage of the face's
};

struct PageOp {
  enum Kind : quint8 { Text, Line, Box, Picture };
  Kind kind = Text;
  // Text: baseline-left point (x, y); Line: from (x, y) to (x2, y2);
  // Box, Picture: the rectangle (x, y)-(x2, y2).
  double x = 0, y = 0, x2 = 0, y2 = 0;
  QString text;
  std::vector<double> xs;   // Text: each character's x when drawn one by one
  PageFont font;
  QColor colour = Qt::black;
  QColor background;        // Text: painted behind it when valid
  double width = 0;         // Text: its measured width; Line, Box: pen width in dots
  QByteArray bytes;         // Picture: the file's bytes
};

struct Page {
  QSize size;               // the printable area in dots
  std::vector<PageOp> ops;
  bool isNull() const { return size.isEmpty(); }
};

// Writes the page as a new file (never over a file or a link); false on failure.
bool writePageFile(const Page& page, const QString& path);
// Reads a page file; a null page when it is missing or not a page file.
Page readPageFile(const QString& path);

// Draws the page scaled into the rectangle (the painter's units).
void replay(const Page& page, QPainter& painter, const QRectF& target);

// The font of a page operation as Qt draws and measures it (hinting,
// kerning and shaping off, so no ligatures; no fallback face).
QFont qfont(const PageFont& font);

}  // namespace kit::print
