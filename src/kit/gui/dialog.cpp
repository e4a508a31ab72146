/*
 * Implements modal dialogs and owned top-level windows, both built from templates, plus the
 * process-wide switch that decides whether new dialogs paint a gradient. Both classes centre
 * themselves on their first show, over the visible window below them or else over the screen. Each
 * keeps its timers in a list of QPointer, so closing it stops every timer that is still alive.
 * Dialog::exec wraps QDialog::exec in a ModalScope, queues started() to run the ON INIT actions
 * and the user hook once the loop runs, and afterwards hands the keyboard back to the window
 * below. Window watches its owner's hides through an event filter, can pass to the owner's owner
 * instead of closing, and turns every other hide it causes itself into closed().
 */
#include "kit/gui/dialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QEventLoop>
#include <QLinearGradient>
#include <QPainter>
#include <QRadioButton>
#include <QScreen>

#include "kit/gui/desktop.h"
#include "kit/gui/ending.h"
#include "kit/gui/fonts.h"
#include "kit/gui/help.h"
#include "kit/gui/hook.h"
#include "kit/gui/resources.h"

namespace kit::gui {
namespace {

// The switch is read only by the constructors, so changing it affects dialogs created afterwards,
// not those already open.
bool& gradientSwitch() {
  static bool on = false;
  return on;
}

void centreOver(QWidget* w) {
  QWidget* below = w->parentWidget() ? w->parentWidget()->window() : nullptr;
  QRect area;
  if (below && below->isVisible()) {
    area = below->frameGeometry();
  } else if (QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen()) {
    area = screen->availableGeometry();
  }
  if (area.isEmpty()) return;
  // Before the first show the frame may be empty, so the plain widget size is used instead.
  const QSize size = w->frameGeometry().size().isEmpty() ? w->size() : w->frameGeometry().size();
  // Over a 1920x1080 area at 0,0 the centre is (959, 539), so a 400x300 dialog moves to (759,
  // 389).
  w->move(area.center() - QPoint(size.width() / 2, size.height() / 2));
}

// A timer of a dialog or window: it is kept in the owner's list so that
// closing the owner stops it.
Timer* ownTimer(QObject* owner, std::vector<QPointer<Timer>>& timers, int intervalMs,
                std::function<void()> action, bool singleShot) {
  // The timer is parented to the owner, which deletes it; its QPointer in the list becomes null
  // then.
  auto* timer = new Timer(owner, intervalMs, std::move(action), singleShot);
  timers.emplace_back(timer);
  timer->start();
  return timer;
}

// Null entries are timers already deleted and are skipped; stopped timers stay in the list.
void stopTimers(std::vector<QPointer<Timer>>& timers) {
  for (auto& t : timers) {
    if (t) t->stop();
  }
}

}  // namespace

void setDialogGradient(bool on) { gradientSwitch() = on; }

bool dialogGradient() { return gradientSwitch(); }

QWidget* firstTypingControl(QWidget* window) {
  // The focus chain is circular, so the walk ends when it comes back to the window or reaches
  // null.
  for (QWidget* w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain()) {
    // Visibility is checked relative to the window, so a window not yet shown still finds its
    // controls.
    if (!(w->focusPolicy() & Qt::TabFocus) || !w->isEnabled() || !w->isVisibleTo(window)) continue;
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
      if (!e->isReadOnly()) return w;
    } else if (auto* m = qobject_cast<QPlainTextEdit*>(w)) {
      if (!m->isReadOnly()) return w;
    } else if (qobject_cast<QComboBox*>(w)) {
      return w;
    }
  }
  return nullptr;
}

// ---------------------------------------------------------------- Dialog

Dialog::Dialog(const QString& resource, QWidget* parent)
    : QDialog(parent ? parent : topWindow()), resource_(resource), gradient_(dialogGradient()) {
  // A template dialog takes its font from the template, while the code-built constructor below
  // sets dialogFont() itself.
  setupFonts();
  setObjectName(resource);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  loadTemplate(resource, this);
  installHelpKey();
}

Dialog::Dialog(const QString& name, QWidget* parent, NoTemplate)
    : QDialog(parent ? parent : topWindow()), resource_(name), gradient_(dialogGradient()) {
  setupFonts();
  setObjectName(name);
  setFont(dialogFont());
  installHelpKey();
}

Dialog::~Dialog() = default;

// The group is created with the dialog as its parent and is owned by the dialog.
RadioGroup* Dialog::radios(std::initializer_list<int> ids) {
  std::vector<QRadioButton*> buttons;
  for (int id : ids) buttons.push_back(control<QRadioButton>(id));
  return new RadioGroup(this, std::move(buttons));
}

void Dialog::setIcon(const QString& resource) { setWindowIcon(icon(resource)); }

void Dialog::onButton(int id, std::function<void()> action) { button(id)->onClick(std::move(action)); }

Timer* Dialog::addTimer(int intervalMs, std::function<void()> action, bool singleShot) {
  return ownTimer(this, timers_, intervalMs, std::move(action), singleShot);
}

// The timer is single-shot and done() stops timers, so it does nothing once the dialog has closed;
// the isVisible check covers a close made by `before`.
void Dialog::closeAfter(int ms, std::function<void()> before) {
  addTimer(
      ms,
      [this, before] {
        if (before) before();
        if (isVisible()) reject();
      },
      true);
}

// While the program is ending, the dialog is never shown.
int Dialog::exec() {
  if (ending()) return Rejected;
  ModalScope scope(this);
  running_ = true;
  // The call is queued so that started() runs from inside the dialog's own loop, after the dialog
  // is shown.
  QMetaObject::invokeMethod(this, [this] { started(); }, Qt::QueuedConnection);
  const int result = QDialog::exec();
  running_ = false;
  // running_ is already false when the keyboard is handed back, so anything that reacts to the
  // hand-back sees isRunning() as false.
  giveKeyboardBack();
  return result;
}

void Dialog::giveKeyboardBack() {
  // Closed, the dialog gives the keyboard back to the window it opened over
  // unless another window has it: without a window manager nothing else
  // would, and one may give it to no window when dialogs close one after
  // the other (a box, the dialog it came from).
  QWidget* below = parentWidget() ? parentWidget()->window() : nullptr;
  // Nothing is done when there is no visible window below or the program is ending.
  if (!below || !below->isVisible() || ending()) return;
  QWidget* active = QApplication::activeWindow();
  // Another visible window already holds the keyboard, so it is left alone.
  if (active && active != this && active->isVisible()) return;
  raiseWindow(below);
}

void Dialog::started() {
  if (!isVisible()) return;
  // The actions are copied, so an action that adds more ON INIT actions does not disturb the loop;
  // the added ones run at the next exec().
  auto actions = onInit_;
  for (auto& action : actions) {
    // An action that closes the dialog stops the rest from running.
    if (!isVisible()) return;
    action();
  }
  // The hook sees the dialog only after every ON INIT action has run, and only if the dialog is
  // still open.
  if (isVisible() && !ending()) {
    if (UserHook* hook = userHook()) hook->dialogOpened(*this);
  }
}

void Dialog::done(int result) {
  // The dialog's timers end with it, even while the object lives on.
  stopTimers(timers_);
  QDialog::done(result);
}

void Dialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // placed_ limits centring to the first show, so a dialog shown again stays where it was.
  if (!placed_ && centered_) centre();
  placed_ = true;
}

void Dialog::centre() { centreOver(this); }

// gradient_ was fixed at construction; when it is set, the whole background is filled and the base
// painting is skipped.
void Dialog::paintEvent(QPaintEvent* event) {
  if (!gradient_) {
    QDialog::paintEvent(event);
    return;
  }
  QPainter painter(this);
  QLinearGradient g(0, 0, 0, height());
  g.setColorAt(0, QColor(199, 216, 237));
  g.setColorAt(1, QColor(237, 242, 248));
  painter.fillRect(rect(), g);
}

void Dialog::contextMenuEvent(QContextMenuEvent* event) {
  // Without a help topic, the right click falls through to QDialog.
  if (helpTopic_ >= 0) {
    showScreenHelp(this);
    event->accept();
    return;
  }
  QDialog::contextMenuEvent(event);
}

// ---------------------------------------------------------------- Window

Window::Window(const QString& resource, QWidget* parent) : QWidget(parent, Qt::Window), resource_(resource) {
  setupFonts();
  setObjectName(resource);
  // An empty resource builds the window in code with the dialog font instead of loading a
  // template.
  if (resource.isEmpty()) {
    setFont(dialogFont());
  } else {
    loadTemplate(resource, this);
  }
  registerModeless(this);
  installHelpKey();
}

Window::~Window() = default;

Timer* Window::addTimer(int intervalMs, std::function<void()> action, bool singleShot) {
  return ownTimer(this, timers_, intervalMs, std::move(action), singleShot);
}

// The filter watches the owner's own events; a window with no parent only records the flag.
void Window::setOutlivesOwner(bool on) {
  outlivesOwner_ = on;
  if (QWidget* owner = parentWidget()) {
    if (on) {
      owner->installEventFilter(this);
    } else {
      owner->removeEventFilter(this);
    }
  }
}

bool Window::eventFilter(QObject* watched, QEvent* event) {
  // Only a hide made by the program that leaves the owner invisible counts: not one from the
  // window system, such as minimising, and not one while the program ends.
  if (outlivesOwner_ && watched == parentWidget() && event->type() == QEvent::Hide && !event->spontaneous() &&
      !parentWidget()->isVisible() && !ending()) {
    passToNextOwner();
  }
  return QWidget::eventFilter(watched, event);
}

void Window::passToNextOwner() {
  // The new owner is the window of the owner's parent, and only if that window is shown; otherwise
  // the window is left with no parent.
  QWidget* owner = parentWidget();
  QWidget* next = owner->parentWidget() ? owner->parentWidget()->window() : nullptr;
  if (next && !next->isVisible()) next = nullptr;
  owner->removeEventFilter(this);
  // A new parent hides the window: it is put back as it was, without
  // counting as a close.
  const bool shown = isVisible();
  const QRect geometry = this->geometry();
  const Qt::WindowStates states = windowState();
  // moving_ tells hideEvent that the hide caused by setParent is not a close, so the timers keep
  // running and closed() is not emitted.
  moving_ = true;
  setParent(next, windowFlags());
  setGeometry(geometry);
  setWindowState(states);
  if (shown) show();
  moving_ = false;
  // Watching the new owner lets the window pass on again when that owner closes too.
  if (next) next->installEventFilter(this);
}

void Window::waitClosed() {
  // A hidden window returns at once, so a caller waiting on a window that was never shown does not
  // block.
  if (!isVisible() || ending()) return;
  ModalScope scope(this);
  QEventLoop loop;
  // The loop ends on closed(), which hideEvent emits, or when the window is destroyed.
  connect(this, &Window::closed, &loop, &QEventLoop::quit);
  connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
  waiting_ = true;
  loop.exec();
  waiting_ = false;
}

void Window::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!placed_ && centered_) centreOver(this);
  placed_ = true;
  // announced_ makes the hook hear of each opening once; hideEvent clears it, so a reopened window
  // is announced again.
  if (!announced_) {
    announced_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
          // The call is queued, so the window is checked again and is not announced if it was
          // hidden before the loop reached the call.
          if (!isVisible() || ending()) return;
          if (UserHook* hook = userHook()) hook->windowOpened(*this);
        },
        Qt::QueuedConnection);
  }
}

void Window::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // Hides from the window system and the hide caused by moving to a new owner are not closes.
  if (event->spontaneous() || moving_) return;
  stopTimers(timers_);
  announced_ = false;
  emit closed();
}

}  // namespace kit::gui
