#pragma once

// The wait cursor while work runs: a scope, or the two calls the screens
// make around a longer piece of work. Calls nest; each restore undoes one show.
namespace kit::gui {

void showWaitCursor();
void restoreCursor();

class WaitCursor {
 public:
  WaitCursor() { showWaitCursor(); }
  ~WaitCursor() { restoreCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace kit::gui
