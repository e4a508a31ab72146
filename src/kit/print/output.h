#pragma once

#include <QImage>
#include <QPageLayout>
#include <QRectF>
#include <QString>
#include <optional>

class QPainter;
class QPrinter;

// A job's pages to a PDF file, to a printer and to pictures.
namespace kit::print {

class Printer;
struct Page;

// Writes pages first to last (1-based) as a new PDF, one PDF page per page,
// on the job's paper and orientation with its fonts embedded. An existing
// file is replaced. False (and no file left) when it cannot be written.
bool writePdf(const Printer& printer, const QString& file, int first = 1, int last = -1);

// The paper, orientation and margins of the job: its paper as oriented, less
// the device's unprintable margin on every side.
QPageLayout jobLayout(const Printer& printer);

// Makes the device the named printer, or the print-to-file path when one is
// set; false when there is no such printer.
bool selectPrinter(QPrinter& device, const QString& printerName);

// Prints pages first to last on the named printer as one document named
// after the job, each page scaled into the printable area keeping its
// proportions: the area of the job's layout, or of the layout given (paper,
// orientation and margins chosen for this print). False when there is no
// such printer or printing failed.
bool printPages(const Printer& printer, const QString& printerName, int first, int last,
                const std::optional<QPageLayout>& layout = std::nullopt);

// Where printing goes instead of a printer: a PDF file made by the printer
// driver's own print-to-file path (set for machines without a print queue
// and for tests); empty: the printer.
void setPrintToFile(const QString& file);
QString printToFile();

// Draws a page file scaled into the rectangle (MYPLAYENHMETAFILE's argument
// order: top, left, bottom, right); false when the page file cannot be read.
bool MYPLAYENHMETAFILE(QPainter& painter, const QString& pageFile, double top, double left,
                       double bottom, double right);
bool MYPLAYENHMETAFILE(QPainter& painter, const Page& page, double top, double left, double bottom,
                       double right);

// A picture of width by height: the page on white, framed by a thin black
// outline (thumbnails, the magnifier).
QImage CREATE_MINIPAGE(const QString& pageFile, int width, int height);
QImage CREATE_MINIPAGE(const Page& page, int width, int height);

// This desktop has no word processor that exports PDF: always false, so
// every PDF is made by writePdf().
bool WORDHASPDFPLUGIN();

}  // namespace kit::print
