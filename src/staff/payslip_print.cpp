#include "kit/gui/cursor.h"
#include "kit/print/memo.h"
#include "kit/print/printer.h"
#include "staff/payslip.h"

namespace staff {

std::shared_ptr<kit::print::Printer> printSlip(const SlipData& data, const QByteArray& logo,
                                               const QByteArray& signature) {
  std::shared_ptr<kit::print::Printer> prn;
  {
    kit::gui::WaitCursor wait;
    prn = kit::print::Printer::begin({.document = QStringLiteral("Recibo_de_Sueldo"),
                                      .preview = true,
                                      .modal = true,
                                      .paper = kit::print::Paper::A4,
                                      .orientation = kit::print::Orientation::Landscape});
    if (!prn) return prn;
    const QString tahoma = QStringLiteral("Tahoma");
    const kit::print::Font fonts[] = {
        prn->font(tahoma, 9, true),  // F1
        prn->font(tahoma, 9),        // F2
        prn->font(tahoma, 7),        // F3
        prn->font(tahoma, 7, true),  // F4
    };
    const kit::print::Pen pen = prn->pen(8);
    prn->setPen(pen);
    for (const std::vector<SlipItem>& page : slipPages(data)) {
      prn->StartPage();
      for (const SlipItem& item : page) {
        switch (item.kind) {
          case SlipItem::Kind::Text: {
            const int align = item.align == SlipAlign::Right    ? kit::print::Right
                              : item.align == SlipAlign::Centre ? kit::print::Centre
                                                                : kit::print::Left;
            const kit::print::Font& font = fonts[int(item.font)];
            const double dotsPerCm = prn->lengthToDots(1.0);
            const auto widthOf = [&](const QString& t) { return prn->textWidth(t, font) / dotsPerCm; };
            for (const SlipItem& line : keptWithin(item, widthOf, prn->fontHeight(font) / prn->heightToDots(1.0)))
              prn->CmSay(line.row, line.col, line.text, font, 0, Qt::black, true, align);
            break;
          }
          case SlipItem::Kind::Line:
          case SlipItem::Kind::VLine: kit::print::XLINEA(*prn, item.row, item.col, item.row2, item.col2, pen); break;
          case SlipItem::Kind::Box: kit::print::XBOX(*prn, item.row, item.col, item.row2, item.col2, pen); break;
          case SlipItem::Kind::Logo:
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
  prn->End();
  return prn;
}

}  // namespace staff
