#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "kit/print/page.h"

// The printer device: a print job whose pages are recorded as page files and
// end in the print preview.
//
//   auto prn = kit::print::Printer::begin({.document = u"Calificaciones"_s, .modal = true});
//   const kit::print::Font f = prn->font(u"Courier New"_s, 10);
//   prn->StartPage();
//   prn->CmSay(1.0, 1.0, u"Establecimiento: "_s + name, f);
//   kit::print::XLINEA(*prn, 2.0, 1.0, 2.0, 20.0, prn->pen(9));
//   double row = 3.0;
//   kit::print::IMP_MEMOW(text, *prn, row, 1.0, 19.0, f, {.step = 0.45});
//   prn->EndPage();
//   prn->End();   // the preview opens; a modal job returns once it has closed
//
// Units. The device works at a fixed 600 dots per inch. Its printable area is
// the paper less 3 mm on every side, whatever the printer, so a job gives the
// same pages (and the same PDF) on every machine; printing scales the pages
// into the printer's own area, keeping their proportions.
//   nHorzRes, nVertRes    the printable area in device dots
//   nHorzSize, nVertSize  the printable area in millimetres
//   nXOffset, nYOffset    the unprintable margin in dots (3 mm)
// Centimetre positions are from the paper's top-left corner: a row r becomes
// max(0, r * 10 * nVertRes / nVertSize - nYOffset) dots from the printable
// area's top, a column likewise with the horizontal values. A width or length
// in centimetres is converted with no offset.
//
// Fonts are in points (a kit height -9 is 9 points), drawn in device dots
// with hinting off, so text measures the same on the preview, the printer
// and the PDF. Pens are dots wide (9 is 0.38 mm).
//
// Ending a job with pages hands it to the preview set with setPreview() (the
// client's print preview); the preview owns the job from then on and erases
// its page files when it closes. A job ending with no page, or with no
// preview set, erases its files at once.
namespace kit::print {

enum class Paper { Default, A4, Legal };
enum class Orientation { Portrait = 1, Landscape = 2 };

struct JobOptions {
  QString document;                 // cDocument: the preview's title and the PDF's name
  QString title;                    // the form's own name, the PDF's title; empty: the document name
  QStringList detail;               // what tells this one from the form's others (its subject and
                                    // course, its student, its month): the offered PDF name adds it
  bool preview = true;              // false: End() prints every page on the job's printer
  bool modal = false;               // lPrvModal: End() returns once the preview has closed
  Paper paper = Paper::Default;     // Default: the default printer's paper, A4 without one
  Orientation orientation = Orientation::Portrait;
};

// A printer font: family as the forms name it (mapped to the installed face
// by kit::gui::installedFamily), size in points.
struct Font {
  QString family;
  double points = 10;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  // The letters' width, a percentage of the face's: a grid narrower than
  // its face's letters keeps them apart, each in its cell, at their size.
  int stretch = 100;
};

struct Pen {
  int width = 1;  // dots
  QColor colour = Qt::black;
};

// Text alignment of the text output.
enum Align { Left = 0, Right = 1, Centre = 2, Justify = 3 };

// A text as it prints on one line: each line break (CR LF, CR or LF) and
// each tab in it is a blank, so the words around it stay apart.
QString oneLineText(const QString& text);

class Printer : public std::enable_shared_from_this<Printer> {
 public:
  // Begins a job (no printer dialog). Page files go to a folder of the job's
  // own under kit::os::tempFolder(); null when that folder cannot be made.
  static std::shared_ptr<Printer> begin(const JobOptions& options);
  ~Printer();
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;

  // The job.
  const QString& cDocument() const { return options_.document; }
  // The form's name, for the PDF's information.
  const QString& title() const { return options_.title.isEmpty() ? options_.document : options_.title; }
  const QStringList& detail() const { return options_.detail; }
  // The file name "Enviar PDF" offers: the form's name and the parts of its
  // detail that are not blank, joined by " - " ("Calificaciones - MATEMÁTICA
  // - 01º '02' 0003 M.pdf"), a plain file name (kit::os::fileNameFromText).
  QString offeredPdfName() const;
  bool lPrvModal() const { return options_.modal; }
  bool isPreview() const { return options_.preview; }
  int GetOrientation() const { return static_cast<int>(options_.orientation); }
  // The paper, in millimetres, as oriented.
  QSizeF paperSize() const { return paper_; }
  // The page files in page order (aMeta).
  const QStringList& aMeta() const { return pages_; }
  int pageCount() const { return static_cast<int>(pages_.size()); }
  // The folder of the page files (removed with them).
  QString folder() const;
  // The printer the job prints on (the default printer when it began; empty
  // when this computer has none). Choosing another changes only this job.
  const QString& printerName() const { return printer_; }
  void setPrinterName(const QString& name) { printer_ = name; }

  // The device's measures.
  int nHorzRes() const { return horzRes_; }
  int nVertRes() const { return vertRes_; }
  double nHorzSize() const { return horzSize_; }
  double nVertSize() const { return vertSize_; }
  int nXOffset() const { return xOffset_; }
  int nYOffset() const { return yOffset_; }
  static constexpr int kDpi = 600;

  // Centimetre conversion.
  int rowToDots(double cm) const;
  int columnToDots(double cm) const;
  int lengthToDots(double cm) const;  // a horizontal width or length
  int heightToDots(double cm) const;  // a vertical height or length

  Font font(const QString& family, double points, bool bold = false, bool italic = false,
            bool underline = false) const {
    return Font{family, points, bold, italic, underline};
  }
  Pen pen(int width, const QColor& colour = Qt::black) const { return Pen{width, colour}; }

  // Pages. Drawing outside a page starts one.
  void StartPage();
  // Records the page as a page file; false when it could not be written.
  bool EndPage();
  bool inPage() const { return page_.has_value(); }

  // Text at a row and column in centimetres, its top-left corner at the
  // point the alignment gives (see Align), on one line (oneLineText). With a
  // width above 0 the text is
  // trimmed and cut to it (characters leave at its start when right-aligned,
  // at its end otherwise); Justify widens its blanks to the width.
  // transparent false paints the background white behind the text.
  void CmSay(double row, double column, const QString& text, const Font& font, double width = 0,
             const QColor& colour = Qt::black, bool transparent = true, int align = Left);
  // Text in device dots, its top at y, on one line; align Left, Right
  // (ending at x) or Centre (centred on x).
  void Say(int y, int x, const QString& text, const Font& font, const QColor& colour = Qt::black,
           bool transparent = true, int align = Left);
  // A text drawn character by character, character i at xs[i] (dots).
  void SayPositioned(int y, const QString& text, const std::vector<double>& xs, const Font& font,
                     const QColor& colour = Qt::black);

  // Widths measured on the device, in dots.
  double textWidth(const QString& text, const Font& font) const;
  double fontHeight(const Font& font) const;
  // The tight box of a text's letters (their ink) in dots, from the
  // top-left corner of its line as Say places it.
  QRectF inkBounds(const QString& text, const Font& font) const;

  // A line and an outline in dots.
  void line(int x1, int y1, int x2, int y2, const Pen& pen);
  void box(int left, int top, int right, int bottom, const Pen& pen);
  // The pen used when none is given (1 dot, black).
  const Pen& currentPen() const { return pen_; }
  void setPen(const Pen& pen) { pen_ = pen; }

  // A picture (JPG, BMP or PNG) at a row and column in centimetres, scaled to
  // width by height centimetres. False (and nothing drawn) when it cannot be
  // read.
  bool CmPicture(double row, double column, double width, double height, const QString& file);
  bool CmPicture(double row, double column, double width, double height, const QByteArray& bytes);

  // Ends the job: a page still open is recorded; with pages the job goes to
  // the preview (a modal job waits there until it closes), without pages its
  // files go. A job begun without preview prints its pages.
  void End();
  bool ended() const { return ended_; }
  // Erases the page files and their folder (the preview, when it closes).
  void release();

  // A page file read back; empty when it cannot be read.
  Page page(int number) const;  // 1-based

 private:
  Printer() = default;
  void record(PageOp op);

  JobOptions options_;
  QSizeF paper_;
  int horzRes_ = 0, vertRes_ = 0, xOffset_ = 0, yOffset_ = 0;
  double horzSize_ = 0, vertSize_ = 0;
  QString printer_;
  QString folder_;
  QStringList pages_;
  std::optional<Page> page_;
  Pen pen_;
  bool ended_ = false;
};

// The preview that ending a job with pages opens (set by the client at
// start-up); returns the previous one. Without one, pages are erased.
using PreviewFunction = std::function<void(const std::shared_ptr<Printer>&)>;
PreviewFunction setPreview(PreviewFunction preview);

// The installed printers' names and the default printer's (empty when none).
QStringList installedPrinters();
QString defaultPrinter();

}  // namespace kit::print
