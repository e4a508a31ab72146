/*
 * Turns the items that slipPages lays out into a print job. It opens an A4 landscape job with a
 * preview, then for each page starts the page, draws every item by its kind with one shared pen,
 * and ends the page. End() closes the job once all pages are drawn.
 */
#include "kit/gui/cursor.h"
#include "kit/print/fit.h"
#include "kit/print/memo.h"
#include "kit/print/printer.h"
#include "staff/payslip.h"

namespace staff {

std::shared_ptr<kit::print::Printer> printSlip(const SlipData& data, const QByteArray& logo,
                                               const QByteArray& signature) {
  // prn is declared outside the block so it outlives the wait cursor and can still be ended and
  // returned after it.
  std::shared_ptr<kit::print::Printer> prn;
  {
    kit::gui::WaitCursor wait;
    prn = kit::print::Printer::begin({.document = QStringLiteral("Recibo_de_Sueldo"),
                                      // its PDF is told from the others by its month and post
                                      .detail = {monthYearText(data.month, data.year), data.post},
                                      .preview = true,
                                      .modal = true,
                                      .paper = kit::print::Paper::A4,
                                      .orientation = kit::print::Orientation::Landscape});
    // A job that could not begin is returned as null before anything is drawn, so End() is never
    // reached for it.
    if (!prn) return prn;
    const kit::print::Pen pen = prn->pen(8);
    prn->setPen(pen);
    // slipPages measures its texts with this job's own metrics, so the fitting matches what this
    // printer draws.
    for (const std::vector<SlipItem>& page : slipPages(data, kit::print::metricsOf(*prn))) {
      prn->StartPage();
      for (const SlipItem& item : page) {
        switch (item.kind) {
          case SlipItem::Kind::Text: {
            const int align = item.align == SlipAlign::Right    ? kit::print::Right
                              : item.align == SlipAlign::Centre ? kit::print::Centre
                                                                : kit::print::Left;
            kit::print::Font font = slipFont(item.font);
            // A positive size is the smaller one slipPages chose to make the text fit; 0 keeps the
            // font's own size.
            if (item.points > 0) font.points = item.points;
            prn->CmSay(item.row, item.col, item.text, font, 0, Qt::black, true, align);
            break;
          }
          case SlipItem::Kind::Line:
          // Horizontal and vertical rules share one call, since each item carries both of its end
          // points.
          case SlipItem::Kind::VLine: kit::print::XLINEA(*prn, item.row, item.col, item.row2, item.col2, pen); break;
          case SlipItem::Kind::Box: kit::print::XBOX(*prn, item.row, item.col, item.row2, item.col2, pen); break;
          case SlipItem::Kind::Logo:
            // For pictures row2 is the height and col2 the width, so they are passed width first;
            // empty contents leave the place blank.
            if (!logo.isEmpty()) prn->CmPicture(item.row, item.col, item.col2, item.row2, logo);
            break;
          case SlipItem::Kind::Signature:
            if (!signature.isEmpty()) prn->CmPicture(item.row, item.col, item.col2, item.row2, signature);
            break;
        }
      }
      prn->EndPage();
    }
  }
  // The wait cursor's block has closed by here, so the normal cursor is back before End() and the
  // modal preview it waits on.
  prn->End();
  return prn;
}

}  // namespace staff
