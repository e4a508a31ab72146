#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

// The program-wide ending and the stack of open modal windows.
//
// When the client must end (a failed re-validation, a keep-alive given up)
// endProgram() closes every open dialog and message box, innermost first, and
// the main window; their loops return as the calls unwind, dialogs opened
// after that return at once without showing, and the ending actions run once.
namespace kit::gui {

void endProgram();
bool ending();
// Runs once, at the first endProgram(), before the windows close.
void whenEnding(std::function<void()> action);
// The window whose closing ends the event loop; endProgram() closes it.
void setMainWindow(QWidget* window);
QWidget* mainWindow();
// Forgets an ending and its actions, for a new run in the same process.
void restartProgram();

// A modal window while it runs its loop; endProgram() closes it.
class ModalScope {
 public:
  explicit ModalScope(QWidget* window);
  ~ModalScope();
  ModalScope(const ModalScope&) = delete;
  ModalScope& operator=(const ModalScope&) = delete;

 private:
  QPointer<QWidget> window_;
};

// The innermost open modal window, else the active window, else the main
// window: the parent for a new box or dialog.
QWidget* topWindow();
// The window a new window of the program belongs to: the innermost open
// modal window (a window of its own would take no input until that one
// closed), else the main window.
QWidget* ownerWindow();

// Modeless windows of the kit (preview, webcam) register here too so that
// the ending closes them.
void registerModeless(QWidget* window);

}  // namespace kit::gui
