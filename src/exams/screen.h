#pragma once

#include <QColor>

#include "kit/gui/grid.h"

// What the exam screens share on the screen.
namespace exams {

inline const QColor kNavy(0, 0, 128);
inline const QColor kBlue(0, 0, 255);
inline const QColor kRed(255, 0, 0);

// Navy text on white; the selected row navy on azure.
inline void styleBrowse(kit::gui::Grid* grid) {
  grid->setTextColor(kNavy);
  grid->setRowColors(QColor(255, 255, 255), QColor(255, 255, 255));
  grid->setSelectionColors(kNavy, QColor(240, 255, 255));
}

}  // namespace exams
