#pragma once

#include <QDialog>
#include <QGroupBox>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <initializer_list>
#include <vector>

#include "kit/gui/clock.h"
#include "kit/gui/controls.h"
#include "kit/gui/grid.h"
#include "kit/gui/template.h"

// Dialogs and windows built from templates.
namespace kit::gui {

// DARKGRAD: dialogs created while it is on paint a vertical gradient from
// RGB 199, 216, 237 at the top to RGB 237, 242, 248 at the bottom.
void setDialogGradient(bool on);
bool dialogGradient();

// The first control in a window's tab order that takes typing now: an entry
// field, a multi-line text or a drop-down list that is enabled, shown (once
// the window is) and not read-only; null when there is none.
QWidget* firstTypingControl(QWidget* window);

// A modal dialog: the template resources/dialogs/<resource>.ui, centred over
// the window below it, in the template's font (Tahoma 11 when it gives
// none: the template is the one place a dialog's font is set, so that its
// captions can be checked at it), with its own event loop. Controls are
// found by number.
// The window below is its parent (by default the innermost open dialog):
// a Dialog object lives no longer than that window, as a local of the code
// that opens it.
class Dialog : public QDialog {
  Q_OBJECT
 public:
  explicit Dialog(const QString& resource, QWidget* parent = nullptr);
  ~Dialog() override;

  const QString& resourceName() const { return resource_; }

  template <class T = QWidget>
  T* control(int id) const {
    return kit::gui::control<T>(this, id);
  }
  bool hasControl(int id) const { return findControl(this, id) != nullptr; }
  Entry* entry(int id) const { return control<Entry>(id); }
  DateField* dateField(int id) const { return control<DateField>(id); }
  Memo* memo(int id) const { return control<Memo>(id); }
  Combo* combo(int id) const { return control<Combo>(id); }
  CheckBox* checkBox(int id) const { return control<CheckBox>(id); }
  Button* button(int id) const { return control<Button>(id); }
  Label* label(int id) const { return control<Label>(id); }
  Image* image(int id) const { return control<Image>(id); }
  Grid* grid(int id) const { return control<Grid>(id); }
  Folder* folder(int id) const { return control<Folder>(id); }
  QGroupBox* group(int id) const { return control<QGroupBox>(id); }
  // The radio buttons with these numbers as one value (owned by the dialog).
  RadioGroup* radios(std::initializer_list<int> ids);

  void setTitle(const QString& title) { setWindowTitle(title); }
  void setIcon(const QString& resource);
  // A right click on the dialog opens this help topic, and so does F1, at
  // the dialog's section of it where the help index names one
  // (kit/gui/help.h); -1 (the default): none.
  void setHelpTopic(int topic) { helpTopic_ = topic; }
  int helpTopic() const { return helpTopic_; }
  void setCentered(bool centered) { centered_ = centered; }
  bool hasGradient() const { return gradient_; }

  // Runs once the dialog is on the screen and its loop runs (ON INIT).
  void onInit(std::function<void()> action) { onInit_.push_back(std::move(action)); }
  // The button's action: dialog.onButton(102, [&] { dialog.accept(); }).
  void onButton(int id, std::function<void()> action);

  // A timer that ticks only while the dialog is open and dies with it.
  Timer* addTimer(int intervalMs, std::function<void()> action, bool singleShot = false);
  // Closes the dialog after the time, running `before` first (TIEMPO).
  void closeAfter(int ms, std::function<void()> before = {});

  // Shows the dialog modally and returns when it closes: Accepted or
  // Rejected. While the program is ending it returns Rejected at once.
  int exec() override;
  int run() { return exec(); }
  bool isRunning() const { return running_; }

 protected:
  // A dialog built in code (the kit's own), not from a template.
  struct NoTemplate {};
  Dialog(const QString& name, QWidget* parent, NoTemplate);

  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void done(int result) override;

 private:
  void started();
  void centre();
  void giveKeyboardBack();

  QString resource_;
  int helpTopic_ = -1;
  bool centered_ = true;
  bool gradient_ = false;
  bool running_ = false;
  bool placed_ = false;
  std::vector<std::function<void()>> onInit_;
  std::vector<QPointer<Timer>> timers_;
};

// A top-level window (the print preview, the webcam), optionally from a
// template. It belongs to the window it opens over (its parent, usually
// ownerWindow()), so the modal dialogs of that window do not block it, and
// stays above it. waitClosed() lets a caller wait in a loop of its own until
// the window closes; a window made window-modal before it is shown blocks
// its owner meanwhile.
class Window : public QWidget {
  Q_OBJECT
 public:
  // An empty resource builds the window in code.
  explicit Window(const QString& resource, QWidget* parent = nullptr);
  ~Window() override;

  // When its owner closes the window stays open: it passes to the owner's
  // own owner (the window below that one), else to no window. Without this
  // it closes with its owner.
  void setOutlivesOwner(bool on);

  const QString& resourceName() const { return resource_; }
  template <class T = QWidget>
  T* control(int id) const {
    return kit::gui::control<T>(this, id);
  }

  Timer* addTimer(int intervalMs, std::function<void()> action, bool singleShot = false);
  void setCentered(bool centered) { centered_ = centered; }

  // Runs a loop until the window is closed (or the program ends); meanwhile
  // it is the innermost modal window, which the ending closes first and
  // which new boxes and dialogs open over.
  void waitClosed();
  bool isWaitedOn() const { return waiting_; }

 signals:
  void closed();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void passToNextOwner();

  QString resource_;
  bool centered_ = true;
  bool placed_ = false;
  bool waiting_ = false;
  bool announced_ = false;
  bool outlivesOwner_ = false;
  bool moving_ = false;
  std::vector<QPointer<Timer>> timers_;
};

}  // namespace kit::gui
