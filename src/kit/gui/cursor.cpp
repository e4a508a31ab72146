/*
 * Pushes Qt's wait cursor onto the override stack, and pops one entry only when the stack is not
 * empty.
 */
#include "kit/gui/cursor.h"

#include <QApplication>

namespace kit::gui {

void showWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }

void restoreCursor() {
  if (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
}

}  // namespace kit::gui
