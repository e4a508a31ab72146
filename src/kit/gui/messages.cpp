/*
 * Shows the program's modal message boxes and its busy box, and passes each one to the installed
 * user hook. runBox builds a QMessageBox over the top window, picks its buttons from the box kind,
 * tells the hook from inside the box's own event loop, and reports whether the accepting button
 * was the one clicked. MsgRun shows a plain dialog instead, tells the hook at once, runs the
 * action on the same thread and then hides the box. beep tells the hook before it sounds.
 */
#include "kit/gui/messages.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "kit/gui/ending.h"
#include "kit/gui/hook.h"
#include "kit/gui/text.h"

namespace kit::gui {
namespace {

// Returns true when "Sí" (or "Aceptar") was pressed.
bool runBox(BoxKind kind, const QString& text, const QString& caption) {
  // Once the program is ending, no box is shown and the answer is false, so MsgYesNo and MsgNoYes
  // both read as "No".
  if (ending()) return false;
  QMessageBox box(topWindow());
  box.setWindowTitle(caption);
  box.setTextFormat(Qt::PlainText);
  box.setText(screenText(text));
  QAbstractButton* yes = nullptr;
  switch (kind) {
    case BoxKind::Stop: box.setIcon(QMessageBox::Critical); break;
    case BoxKind::Info: box.setIcon(QMessageBox::Information); break;
    case BoxKind::Alert: box.setIcon(QMessageBox::Warning); break;
    case BoxKind::YesNo:
    case BoxKind::NoYes: box.setIcon(QMessageBox::Question); break;
    case BoxKind::Run: break;
  }
  if (kind == BoxKind::YesNo || kind == BoxKind::NoYes) {
    QPushButton* y = box.addButton(QStringLiteral("Sí"), QMessageBox::YesRole);
    QPushButton* n = box.addButton(QStringLiteral("No"), QMessageBox::NoRole);
    // This is the only place YesNo and NoYes differ: it decides which button Enter presses. Escape
    // always means "No".
    box.setDefaultButton(kind == BoxKind::YesNo ? y : n);
    box.setEscapeButton(n);
    yes = y;
  } else {
    QPushButton* ok = box.addButton(QStringLiteral("Aceptar"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    yes = ok;
  }
  ModalScope scope(&box);
  if (UserHook* hook = userHook()) {
    // The hook gets the caller's raw text, not the screenText form shown in the box. Because the
    // call is queued on the box, it runs only after exec() has started the box's loop, so the hook
    // finds the box open and modal.
    BoxEvent event{kind, caption, text, &box};
    QMetaObject::invokeMethod(
        &box, [hook, event] { hook->boxOpened(event); }, Qt::QueuedConnection);
  }
  box.exec();
  // Escape counts as a click on the escape button. Closing the box therefore gives "No", or
  // "Aceptar" for the one-button kinds, whose result MsgStop, MsgInfo and MsgAlert discard.
  return box.clickedButton() == yes;
}

}  // namespace

void MsgStop(const QString& text, const QString& caption) { runBox(BoxKind::Stop, text, caption); }
void MsgInfo(const QString& text, const QString& caption) { runBox(BoxKind::Info, text, caption); }
void MsgAlert(const QString& text, const QString& caption) { runBox(BoxKind::Alert, text, caption); }
bool MsgYesNo(const QString& text, const QString& caption) { return runBox(BoxKind::YesNo, text, caption); }
bool MsgNoYes(const QString& text, const QString& caption) { return runBox(BoxKind::NoYes, text, caption); }

void MsgRun(const QString& text, const QString& caption, const std::function<void()>& action) {
  // Once the program is ending nothing more is started.
  if (ending()) return;
  QDialog box(topWindow());
  box.setWindowTitle(caption);
  box.setModal(true);
  auto* layout = new QVBoxLayout(&box);
  auto* label = new QLabel(&box);
  label->setTextFormat(Qt::PlainText);
  label->setText(screenText(text));
  label->setAlignment(Qt::AlignCenter);
  layout->addWidget(label);
  ModalScope scope(&box);
  box.show();
  // Paint the box before the action takes the thread.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  // The hook is called directly, not queued, because the action below holds the thread and no
  // event loop would deliver a queued call before the box closes.
  if (UserHook* hook = userHook()) hook->boxOpened(BoxEvent{BoxKind::Run, caption, text, &box});
  if (action) action();
  box.hide();
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void beep() {
  if (UserHook* hook = userHook()) hook->beeped();
  QApplication::beep();
}

}  // namespace kit::gui
