/*
 * Sends a job's recorded pages to a PDF file, to a printer or into images. drawPages is the common
 * path: it fetches each page from the Printer, opens a new device page after the first, and
 * replays it centred and scaled to fit an area; writePdf and printPages differ only in the device
 * and layout they hand it. jobLayout turns the job's paper, orientation and dot offsets into a Qt
 * page layout. A file set with setPrintToFile is held in a function-local static and, while not
 * empty, makes every printPages write a PDF through QPrinter instead of a printer.
 */
#include "kit/print/output.h"

#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>

#include "kit/os/files.h"
#include "kit/print/page.h"
#include "kit/print/printer.h"

namespace kit::print {
namespace {

QString& printFile() {
  // One value for the whole process, shared by every later job until it is set again.
  static QString file;
  return file;
}

}  // namespace

QPageLayout jobLayout(const Printer& printer) {
  // The paper as oriented; QPageSize wants it portrait with an orientation.
  QSizeF paper = printer.paperSize();
  // An orientation of 1 is taken as portrait, any other value as landscape.
  const bool landscape = printer.GetOrientation() != 1;
  if (landscape) paper.transpose();
  const QPageSize size(paper, QPageSize::Millimeter, QString(), QPageSize::FuzzyOrientationMatch);
  // Dot offsets become millimetres: an offset of kDpi dots is 25.4 mm. The same margin serves left
  // and right, and top and bottom.
  const double marginX = printer.nXOffset() * 25.4 / Printer::kDpi;
  const double marginY = printer.nYOffset() * 25.4 / Printer::kDpi;
  return QPageLayout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                     QMarginsF(marginX, marginY, marginX, marginY), QPageLayout::Millimeter);
}

namespace {

// A last below 0 means up to the job's final page.
int lastPage(const Printer& printer, int last) { return last < 0 ? printer.pageCount() : last; }

// Draws the pages on the painter's device, one device page each, scaled into
// `area` keeping their proportions.
bool drawPages(const Printer& printer, QPainter& painter, QPagedPaintDevice& device, const QRectF& area,
               int first, int last) {
  for (int n = first; n <= last; ++n) {
    const Page page = printer.page(n);
    // A page that cannot be had stops the run with false; pages drawn before it stay on the
    // device.
    if (page.isNull()) return false;
    // The first page is opened by painter.begin, so newPage is only called between pages.
    if (n > first && !device.newPage()) return false;
    // The smaller ratio keeps proportions: a 2100 by 2970 page in a 1050 by 2000 area gives 0.5, a
    // size of 1050 by 1485, and a top offset of (2000 - 1485) / 2 = 257.5.
    const double scale = std::min(area.width() / page.size.width(), area.height() / page.size.height());
    const QSizeF size(page.size.width() * scale, page.size.height() * scale);
    const QRectF target(area.left() + (area.width() - size.width()) / 2,
                        area.top() + (area.height() - size.height()) / 2, size.width(), size.height());
    replay(page, painter, target);
  }
  return true;
}

}  // namespace

void setPrintToFile(const QString& file) { printFile() = file; }
QString printToFile() { return printFile(); }

bool writePdf(const Printer& printer, const QString& file, int first, int last) {
  last = lastPage(printer, last);
  // Pages are 1-based; a bad range is refused before any file is opened.
  if (file.isEmpty() || first < 1 || first > last || last > printer.pageCount()) return false;
  // Written beside the file and moved over it once complete.
  kit::os::ReplacingFile out(file);
  if (!out.open()) return false;
  bool ok = false;
  {
    QPdfWriter pdf(&out.file());
    pdf.setTitle(printer.title());
    pdf.setCreator(QStringLiteral("QUELVAR"));
    pdf.setResolution(Printer::kDpi);
    pdf.setPageLayout(jobLayout(printer));
    QPainter painter;
    if (painter.begin(&pdf)) {
      ok = drawPages(printer, painter, pdf, QRectF(0, 0, printer.nHorzRes(), printer.nVertRes()), first,
                     last);
      // end is called even after a failed draw; either failure makes ok false.
      ok = painter.end() && ok;
    }
  }
  return ok && out.commit();
}

bool selectPrinter(QPrinter& device, const QString& printerName) {
  // A print-to-file path takes precedence over the printer's name.
  if (!printFile().isEmpty()) {
    device.setOutputFormat(QPrinter::PdfFormat);
    device.setOutputFileName(printFile());
    return true;
  }
  if (printerName.isEmpty() || QPrinterInfo::printerInfo(printerName).isNull()) return false;
  device.setPrinterName(printerName);
  return true;
}

bool printPages(const Printer& printer, const QString& printerName, int first, int last,
                const std::optional<QPageLayout>& layout) {
  last = lastPage(printer, last);
  if (first < 1 || first > last || last > printer.pageCount()) return false;
  QPrinter device(QPrinter::HighResolution);
  if (!selectPrinter(device, printerName)) return false;
  device.setDocName(printer.cDocument());
  if (!layout || !device.setPageLayout(*layout)) {
    // Margins below what this printer can reach: its own margins on the paper chosen.
    device.setPageLayout(jobLayout(printer));
    // Only the chosen paper and orientation are kept; the margins are the job's.
    if (layout) {
      device.setPageSize(layout->pageSize());
      device.setPageOrientation(layout->orientation());
    }
  }
  device.setFullPage(false);
  QPainter painter;
  if (!painter.begin(&device)) return false;
  // Only the printable rectangle's size is used: its origin is the painter's 0,0 once full-page
  // mode is off.
  const QRectF area = device.pageLayout().paintRectPixels(device.resolution());
  const bool ok = drawPages(printer, painter, device, QRectF(0, 0, area.width(), area.height()), first, last);
  return painter.end() && ok;
}

bool MYPLAYENHMETAFILE(QPainter& painter, const Page& page, double top, double left, double bottom,
                       double right) {
  if (page.isNull()) return false;
  replay(page, painter, QRectF(QPointF(left, top), QPointF(right, bottom)));
  return true;
}

bool MYPLAYENHMETAFILE(QPainter& painter, const QString& pageFile, double top, double left, double bottom,
                       double right) {
  return MYPLAYENHMETAFILE(painter, readPageFile(pageFile), top, left, bottom, right);
}

QImage CREATE_MINIPAGE(const Page& page, int width, int height) {
  // Sizes below 1 are raised to 1 for the image.
  QImage image(std::max(1, width), std::max(1, height), QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setPen(Qt::black);
  painter.setBrush(Qt::white);
  painter.drawRect(0, 0, width - 1, height - 1);
  // Arguments go top, left, bottom, right: the page covers the whole image, over the outline.
  MYPLAYENHMETAFILE(painter, page, 0, 0, height, width);
  return image;
}

QImage CREATE_MINIPAGE(const QString& pageFile, int width, int height) {
  return CREATE_MINIPAGE(readPageFile(pageFile), width, height);
}

bool WORDHASPDFPLUGIN() { return false; }

}  // namespace kit::print
