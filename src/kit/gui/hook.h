#pragma once

#include <QString>

class QFileDialog;
class QMessageBox;
class QWidget;

// The point where a scripted user (tests) takes the place of the person at
// the keyboard. The kit shows its real boxes and dialogs and, once each one's
// event loop runs, tells the installed hook, which answers through the
// widgets themselves. Without a hook nothing changes.
namespace kit::gui {

class Dialog;
class Window;

enum class BoxKind { Stop, Info, Alert, YesNo, NoYes, Run };

QString boxKindName(BoxKind kind);

struct BoxEvent {
  BoxKind kind;
  QString caption;
  QString text;       // as the caller gave it ("\r\n" still in it)
  QWidget* box;       // a QMessageBox, or the run box; open while the hook runs
};

class UserHook {
 public:
  virtual ~UserHook() = default;
  // The box is open and modal (for a run box: shown, its action not yet run).
  virtual void boxOpened(const BoxEvent& event) = 0;
  // The dialog's loop runs and its start-up actions have run.
  virtual void dialogOpened(Dialog& dialog) = 0;
  // A modeless window has been shown (waitedOn: someone waits for it to close).
  virtual void windowOpened(Window& window) = 0;
  virtual void fileDialogOpened(QFileDialog& dialog) = 0;
  // A key or an action was refused with the platform's beep.
  virtual void beeped() {}
};

// One hook at a time; nullptr removes it.
void setUserHook(UserHook* hook);
UserHook* userHook();

}  // namespace kit::gui
