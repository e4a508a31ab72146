#pragma once

#include <QColor>
#include <QString>
#include <functional>
#include <vector>

#include "grading/context.h"
#include "grading/graderow.h"
#include "kit/gui/grid.h"

namespace gradebook {

struct Sheet;

// The colours of grade columns.
inline const QColor kNavy{0, 0, 128};
inline const QColor kRed{255, 0, 0};
inline const QColor kGreen{0, 128, 64};
inline const QColor kBlue{0, 0, 255};

// The colour of a secondary grade text: red for the failing labels and for
// values above 0 and below 4, green from 4 up to below the pass mark, blue
// for everything else.
QColor COLORCOLU(const QString& text, const grading::Context& ctx);

// One grid column over grade rows: `value` gives the cell text of a row; the
// text colour is `fixed` when valid, otherwise by `kind` applied to the text
// of element `colourElement`: "P" the primary valuation rule, "M" COLORCOLU,
// any other kind the grid's own colour. `alignment` 0 is left, 2 centred.
// The rows are read through the reference at every paint, so the column
// shows them as grade entry leaves them.
kit::gui::Column CARGACOL_P(QChar kind, const grading::GradeRows& rows,
                            std::function<QString(const grading::GradeRow&)> value, int colourElement,
                            const QString& header, int width, int alignment, const QColor& fixed,
                            const grading::Context& ctx);

// The grid layout of a sheet: its columns by level and grading form, how
// many stay in place when the grid scrolls sideways, and the row height.
struct SheetLayout {
  std::vector<kit::gui::Column> columns;
  int frozen = 1;
  int rowHeight = 18;
};

// `schoolYear` is C_LECTIVO (the exam columns compare exam dates with it).
SheetLayout sheetLayout(const Sheet& sheet, const grading::Context& ctx, int schoolYear);

}  // namespace gradebook
