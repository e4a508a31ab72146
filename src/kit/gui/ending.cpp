/*
 * Keeps one process-wide record of whether the program is ending, the actions to run at that
 * moment, the main window, and the open modal and modeless windows. While a ModalScope lives, its
 * window sits on the modal list, and the scope removes it again when it goes. endProgram() runs
 * the actions once, then closes the modal windows innermost first, then the modeless ones, then
 * the main window. restartProgram() clears only the flag and the actions and leaves the window
 * lists alone. topWindow() and ownerWindow() read the same state to choose a parent for a new
 * window.
 */
#include "kit/gui/ending.h"

#include <QApplication>
#include <QDialog>
#include <vector>

#include "kit/gui/hook.h"

namespace kit::gui {
namespace {

struct EndState {
  bool ending = false;
  std::vector<std::function<void()>> actions;
  QPointer<QWidget> mainWindow;
  // QPointer entries read as null once their widget is destroyed, so stale entries are tested
  // rather than followed.
  std::vector<QPointer<QWidget>> modal;     // innermost last
  std::vector<QPointer<QWidget>> modeless;
};

// A function-local static, built on the first call and shared by every function here.
EndState& state() {
  static EndState s;
  return s;
}

UserHook*& hookSlot() {
  static UserHook* hook = nullptr;
  return hook;
}

// Dialogs finish through done(Rejected), so their exec() returns Rejected; other widgets get
// close(). A null pointer is ignored.
void closeWindow(QWidget* w) {
  if (!w) return;
  if (auto* dialog = qobject_cast<QDialog*>(w)) {
    dialog->done(QDialog::Rejected);
  } else {
    w->close();
  }
}

}  // namespace

QString boxKindName(BoxKind kind) {
  switch (kind) {
    case BoxKind::Stop: return QStringLiteral("stop");
    case BoxKind::Info: return QStringLiteral("info");
    case BoxKind::Alert: return QStringLiteral("alert");
    case BoxKind::YesNo: return QStringLiteral("yes/no");
    case BoxKind::NoYes: return QStringLiteral("no/yes");
    case BoxKind::Run: return QStringLiteral("run");
  }
  return {};
}

void setUserHook(UserHook* hook) { hookSlot() = hook; }
UserHook* userHook() { return hookSlot(); }

void endProgram() {
  EndState& s = state();
  if (s.ending) return;
  s.ending = true;
  // The actions may themselves test ending(); take them first so that one
  // that calls endProgram() again does not run them twice.
  auto actions = std::move(s.actions);
  // Actions registered while these run land in the emptied list and are not run, because a second
  // endProgram() returns at once.
  s.actions.clear();
  for (auto& action : actions) action();
  // Innermost first, so each loop returns into a caller whose own window is
  // already marked closed.
  auto modal = s.modal;
  for (auto it = modal.rbegin(); it != modal.rend(); ++it) closeWindow(*it);
  // Copies are iterated, so closing a window that changes the lists cannot upset the loops.
  auto modeless = s.modeless;
  for (auto& w : modeless) closeWindow(w);
  if (s.mainWindow) s.mainWindow->close();
}

bool ending() { return state().ending; }

void whenEnding(std::function<void()> action) {
  if (action) state().actions.push_back(std::move(action));
}

void setMainWindow(QWidget* window) { state().mainWindow = window; }
QWidget* mainWindow() { return state().mainWindow; }

// The main window and the window lists are kept.
void restartProgram() {
  EndState& s = state();
  s.ending = false;
  s.actions.clear();
}

ModalScope::ModalScope(QWidget* window) : window_(window) { state().modal.push_back(window_); }

// Removes every entry for this window, and also every null entry. If window_ was destroyed, its
// data() is null and only the null entries go.
ModalScope::~ModalScope() {
  auto& modal = state().modal;
  for (auto it = modal.begin(); it != modal.end();) {
    if (it->isNull() || it->data() == window_.data()) {
      it = modal.erase(it);
    } else {
      ++it;
    }
  }
}

QWidget* topWindow() {
  auto& modal = state().modal;
  // Hidden modal windows are skipped, starting from the innermost.
  for (auto it = modal.rbegin(); it != modal.rend(); ++it) {
    if (*it && (*it)->isVisible()) return *it;
  }
  if (QWidget* active = QApplication::activeWindow()) return active;
  return state().mainWindow;
}

QWidget* ownerWindow() {
  // Asks Qt for its active modal widget rather than reading the modal list.
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  return state().mainWindow;
}

void registerModeless(QWidget* window) {
  auto& list = state().modeless;
  // Destroyed entries are pruned first so the list does not grow. The same window can still be
  // added twice.
  std::erase_if(list, [](const QPointer<QWidget>& p) { return p.isNull(); });
  list.emplace_back(window);
}

}  // namespace kit::gui
