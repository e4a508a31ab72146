/*
 * Stands in for the person at the keyboard in widget tests. A ScriptedUser installs itself as the
 * kit's user hook, and each box, dialog, window or file chooser the code under test opens is
 * matched against queues the test filled beforehand; anything unmatched fails the test and is
 * closed so the run goes on. Dialog handlers receive a DialogDriver, which finds controls by id
 * and gives them synthesized mouse clicks and key events, either straight to the widget or through
 * its window handle. Free functions check whether captions and grid headings fit their controls,
 * and answer file choosers by typing a path. ManualClock replaces the kit's clock so that time
 * moves only when the test advances it.
 */
#include "scripted_user.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionComboBox>
#include <QTest>

#include <gtest/gtest.h>

#include "kit/gui/ending.h"
#include "kit/gui/template.h"

namespace testsupport {
namespace {

// gtest streams std::string, so every QString in a failure message goes through this.
std::string s(const QString& text) { return text.toStdString(); }

// Builds the wording of failure messages: the kind's name, then ` box "caption": "text"`.
QString describe(Box kind, const QString& caption, const QString& text) {
  return kit::gui::boxKindName(kind) + QStringLiteral(" box \"") + caption + QStringLiteral("\": \"") + text +
         u'"';
}

// Qt::Key codes for printable ASCII equal the upper-case code point, so 'a' becomes Qt::Key_A.
// Anything outside 0x20..0x7e, such as 'é', gets Key_unknown, but its text still travels with the
// event that send builds.
Qt::Key keyOf(QChar c) {
  const ushort u = c.toUpper().unicode();
  return u >= 0x20 && u < 0x7f ? Qt::Key(u) : Qt::Key_unknown;
}

// Clicks and keys land on an inactive window differently than they would for a person, so the
// window is activated first. If activation is not confirmed within 500 ms, pending events are
// still processed once so that the request is handled.
void makeActive(QWidget* window) {
  if (!window->isActiveWindow()) {
    window->activateWindow();
    QApplication::setActiveWindow(window);
    if (!QTest::qWaitForWindowActive(window, 500)) QApplication::processEvents();
  }
}

QPoint clickPoint(QWidget* w) {
  // Check boxes and radio buttons take clicks on their mark and caption.
  if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) return QPoint(6, w->height() / 2);
  // Text fields: at their right end, past what they show, where a person
  // clicks to add to a field.
  if (qobject_cast<QLineEdit*>(w)) return QPoint(std::max(0, w->width() - 4), w->height() / 2);
  // Bottom-right of the viewport, so the click lands after the last visible line rather than on
  // the frame.
  if (auto* memo = qobject_cast<QPlainTextEdit*>(w)) {
    const QRect area = memo->viewport()->geometry();
    return QPoint(area.right() - 2, area.bottom() - 2);
  }
  // Other controls take the click at their centre.
  return w->rect().center();
}

// Where the cursor of a text field stands, and how far it can go.
int cursorAt(QWidget* w) {
  if (auto* line = qobject_cast<QLineEdit*>(w)) return line->cursorPosition();
  if (auto* memo = qobject_cast<QPlainTextEdit*>(w)) return memo->textCursor().position();
  return 0;
}

// A plain text edit's characterCount includes the trailing paragraph separator, so "abc" counts 4
// and its end position is 3.
int textEnd(QWidget* w) {
  if (auto* line = qobject_cast<QLineEdit*>(w)) return int(line->text().size());
  if (auto* memo = qobject_cast<QPlainTextEdit*>(w)) return memo->document()->characterCount() - 1;
  return 0;
}

}  // namespace

// ---------------------------------------------------------------- driver

void DialogDriver::toTheEnd(QWidget* w) {
  // A field with fixed characters puts the cursor after what it holds itself.
  if (auto* line = qobject_cast<QLineEdit*>(w); line && !line->inputMask().isEmpty()) return;
  // End is sent only when the cursor is not already at the end. A multi-line text needs Ctrl+End,
  // because End alone stops at the end of the current line.
  if (cursorAt(w) != textEnd(w))
    key(Qt::Key_End, qobject_cast<QPlainTextEdit*>(w) ? Qt::ControlModifier : Qt::NoModifier);
}

// Only a hidden or disabled field fails the test here. A field that refuses the focus makes this
// return false without a failure, and the caller then types nothing.
bool DialogDriver::clickAtTheEnd(int id) {
  QWidget* w = control(id);
  if (!w->isVisible() || !w->isEnabled()) {
    ADD_FAILURE() << "c" << id << " of " << s(dialog_.resourceName()) << " cannot take typing (hidden or disabled)";
    return false;
  }
  click(id);
  // The field being left may refuse to let the focus go.
  if (focused() != w) return false;
  // A text longer than the field shows is scrolled: the person goes on to its end.
  toTheEnd(w);
  return true;
}

void DialogDriver::type(int id, const QString& text) {
  if (clickAtTheEnd(id)) typeHere(text);
}

void DialogDriver::retype(int id, const QString& text) {
  if (!clickAtTheEnd(id)) return;
  // The loop below presses Backspace at most textEnd+1 times, so a field that ignores Backspace
  // cannot loop forever. It also stops early once the cursor reaches position 0 or the focus
  // leaves the field.
  QWidget* w = control(id);
  // Backspace until the field is empty (an input mask keeps its fixed
  // characters: the cursor reaches the start).
  for (int guard = textEnd(w) + 1; guard > 0 && cursorAt(w) > 0 && focused() == w; --guard)
    key(Qt::Key_Backspace);
  typeHere(text);
}

// With viaWindow_, the key goes to the window handle and Qt routes it to the focus widget.
// Otherwise the press and the release go straight to the target, each marked spontaneous so that
// the target treats them as window-system input rather than as events sent by code.
void DialogDriver::send(Qt::Key key, Qt::KeyboardModifiers modifiers, const QString& text) {
  QWidget* target = focused();
  if (!target) target = &dialog_;
  if (viaWindow_) {
    QTest::sendKeyEvent(QTest::Click, target->window()->windowHandle(), key, text, modifiers);
    return;
  }
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QSpontaneKeyEvent::setSpontaneous(&press);
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
  QSpontaneKeyEvent::setSpontaneous(&release);
  QApplication::sendEvent(target, &release);
}

void DialogDriver::typeHere(const QString& text) {
  // Each character becomes its own press and release carrying its text; a newline is sent as
  // Return.
  for (QChar c : text) send(c == u'\n' ? Qt::Key_Return : keyOf(c), Qt::NoModifier, QString(c));
}

void DialogDriver::compose(const QString& letter) {
  QWidget* target = focused();
  if (!target) target = &dialog_;
  // No preedit text and only a commit string: the finished letter arrives in one event, as it does
  // after an accent key.
  QInputMethodEvent event(QString(), {});
  event.setCommitString(letter);
  QApplication::sendEvent(target, &event);
}

// Unlike send, this passes no text, so it suits navigation and control keys; a null focus falls
// back to the dialog.
void DialogDriver::key(Qt::Key key, Qt::KeyboardModifiers modifiers) {
  QWidget* target = focused();
  if (viaWindow_) {
    QTest::keyClick((target ? target : &dialog_)->window()->windowHandle(), key, modifiers);
    return;
  }
  QTest::keyClick(target ? target : &dialog_, key, modifiers);
}

// Folders and pages are numbered from 1; the page driver looks up ids only inside that page.
DialogDriver DialogDriver::page(int folder, int n) const { return within(dialog_.folder(folder)->page(n)); }

// The delivery mode is copied, so a driver made from a throughWindow() driver also goes through
// the window.
DialogDriver DialogDriver::within(QWidget* scope) const {
  DialogDriver d(dialog_, scope);
  d.viaWindow_ = viaWindow_;
  return d;
}

// Keeps the scope, so page(...).throughWindow() still looks up ids inside that page.
DialogDriver DialogDriver::throughWindow() const {
  DialogDriver d = *this;
  d.viaWindow_ = true;
  return d;
}

// Unlike click, this checks the button first and reports whether it was hidden or disabled.
void DialogDriver::press(int id) {
  auto* b = control<QAbstractButton>(id);
  if (!b->isVisible() || !b->isEnabled()) {
    ADD_FAILURE() << "button " << id << " of " << s(dialog_.resourceName()) << " is "
                  << (b->isVisible() ? "disabled" : "hidden");
    return;
  }
  click(id);
}

void DialogDriver::click(int id) {
  QWidget* w = control(id);
  makeActive(w->window());
  if (viaWindow_) {
    // The point is mapped into window coordinates, so the window's own hit test decides which
    // control receives the click.
    QTest::mouseClick(w->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      w->mapTo(w->window(), clickPoint(w)));
    return;
  }
  QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, clickPoint(w));
}

// Positions count from 1. Position 0 sets index -1 (no selection) and emits no activated signal,
// since no item was picked.
void DialogDriver::choose(int id, int position) {
  auto* combo = control<QComboBox>(id);
  if (!combo->isVisible() || !combo->isEnabled()) {
    ADD_FAILURE() << "list " << id << " of " << s(dialog_.resourceName()) << " is hidden or disabled";
    return;
  }
  makeActive(combo->window());
  combo->setFocus(Qt::MouseFocusReason);
  // The previous field may keep the focus; in that case nothing is chosen, as for a person whose
  // click was refused.
  if (focused() != combo) return;
  combo->setCurrentIndex(position - 1);
  if (position >= 1) emit combo->activated(position - 1);
}

// Goes through press only when the state differs, so asking twice for the same state does not
// toggle it back; a hidden or disabled box still fails.
void DialogDriver::check(int id, bool on) {
  auto* box = control<QAbstractButton>(id);
  if (box->isChecked() != on) press(id);
}

void DialogDriver::escape() { key(Qt::Key_Escape); }

void DialogDriver::closeBox() { dialog_.close(); }

bool DialogDriver::waitClosed(int ms) {
  QElapsedTimer waited;
  waited.start();
  while (dialog_.isVisible() && waited.elapsed() < ms) QTest::qWait(10);
  return !dialog_.isVisible();
}

bool DialogDriver::isOpen() const { return dialog_.isVisible(); }

// Pending events are processed first, so a focus change requested by the last click or key is
// already applied when this reads it.
QWidget* DialogDriver::focused() const {
  // The control of this dialog that has (or, once the dialog is active
  // again, gets back) the keyboard.
  QApplication::processEvents();
  return dialog_.focusWidget();
}

namespace {

// The caption as a control shows it: a button's "&" marks its mnemonic.
QString shownCaption(const QString& text) {
  // Each "&" drops out and the character after it is kept: "Sa&lir" gives "Salir" and "&&" gives
  // "&". A trailing "&" stays.
  QString out;
  for (int i = 0; i < text.size(); ++i) {
    if (text.at(i) == u'&' && i + 1 < text.size()) ++i;
    out += text.at(i);
  }
  return out;
}

// Why a control cuts its caption; empty when it shows whole.
QString cutCaption(const QWidget* w) {
  const QFontMetrics fm(w->font());
  // The widest piece of the text split at the given separator: its widest word, or its widest
  // line.
  const auto widest = [&](const QString& text, QChar apart) {
    int most = 0;
    for (const QString& part : text.split(apart)) most = std::max(most, fm.horizontalAdvance(part));
    return most;
  };
  const auto say = [&](const QString& text, int need, int room) {
    return need <= room ? QString()
                        : u'"' + text + QStringLiteral("\" needs ") + QString::number(need) +
                              QStringLiteral(" pixels, has ") + QString::number(room);
  };
  if (auto* label = qobject_cast<const QLabel*>(w)) {
    // Picture labels and empty labels have no caption to cut.
    if (label->text().isEmpty() || !label->pixmap().isNull()) return {};
    const QRect room = label->contentsRect();
    if (label->wordWrap()) {
      // No word is broken, and the lines it wraps into fit its height.
      QString simple = label->text();
      simple.replace(u'\n', u' ');
      const QString wide = say(label->text(), widest(simple, u' '), room.width());
      return wide.isEmpty() ? say(label->text(), label->heightForWidth(room.width()), room.height()) : wide;
    }
    // Without wrapping, each line must fit the width, and the lines together need their count
    // times the font height: two lines at 15 pixels need 30.
    const int lines = int(label->text().count(u'\n')) + 1;
    const QString wide = say(label->text(), widest(label->text(), u'\n'), room.width());
    return wide.isEmpty() ? say(label->text(), lines * fm.height(), room.height()) : wide;
  }
  // Check boxes and radio buttons compare their size hint, which includes the mark and caption,
  // with the width they were given.
  if (auto* box = qobject_cast<const QCheckBox*>(w); box && !box->text().isEmpty())
    return say(box->text(), box->sizeHint().width(), box->width());
  if (auto* radio = qobject_cast<const QRadioButton*>(w); radio && !radio->text().isEmpty())
    return say(radio->text(), radio->sizeHint().width(), radio->width());
  // Buttons with an icon are skipped. The mnemonic marker is dropped before measuring, and the
  // width is checked before the height.
  if (auto* button = qobject_cast<const QPushButton*>(w);
      button && !button->text().isEmpty() && button->icon().isNull()) {
    // The style draws the caption inside the button's frame.
    const QString text = shownCaption(button->text());
    const QString wide = say(text, widest(text, u'\n') + 6, button->width());
    return wide.isEmpty() ? say(text, int(text.count(u'\n') + 1) * fm.height() + 4, button->height()) : wide;
  }
  if (auto* combo = qobject_cast<const QComboBox*>(w); combo && !combo->isEditable()) {
    // Every item shows whole in the closed box, where the chosen one stands
    // (the list opens as wide as its widest item by itself): the style sets
    // it in the edit field's room, a pixel in from either side.
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.frame = combo->hasFrame();
    const int room =
        combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo).width() - 2;
    QString widest;
    int need = 0;
    // The first of equally wide items is the one named. An empty list needs 0 pixels and is never
    // reported.
    for (int i = 0; i < combo->count(); ++i) {
      const int n = fm.horizontalAdvance(combo->itemText(i));
      if (n > need) {
        need = n;
        widest = combo->itemText(i);
      }
    }
    return say(widest, need, room);
  }
  if (auto* group = qobject_cast<const QGroupBox*>(w); group && !group->title().isEmpty())
    return say(group->title(), fm.horizontalAdvance(shownCaption(group->title())) + 12, group->width());
  return {};
}

}  // namespace

// findChildren searches every descendant, not just direct children. `counted` grows by one for
// each widget looked at, including those without a caption. Entries read "objectName: reason".
QStringList cutCaptions(const QWidget& window, int* counted) {
  QStringList cut;
  for (const QWidget* w : window.findChildren<QWidget*>()) {
    if (counted) ++*counted;
    const QString why = cutCaption(w);
    if (!why.isEmpty()) cut << w->objectName() + QStringLiteral(": ") + why;
  }
  return cut;
}

// Grid columns count from 1 and header sections from 0. Hidden columns and empty headings are
// skipped. A heading needs its text width plus the header margin on both sides: 80 pixels of text
// with a margin of 4 needs 88.
QStringList cutHeadings(const kit::gui::Grid& grid) {
  QStringList cut;
  const QHeaderView* header = grid.view()->horizontalHeader();
  const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
  const QFontMetrics fm(header->font());
  for (int n = 1; n <= grid.columnCount(); ++n) {
    const kit::gui::Column& c = grid.column(n);
    if (c.hidden || c.header.isEmpty()) continue;
    if (fm.horizontalAdvance(c.header) + 2 * margin > header->sectionSize(n - 1)) cut << c.header;
  }
  return cut;
}

void chooseFile(QFileDialog& dialog, const QString& path) {
  if (path.isEmpty()) {
    dialog.reject();
    return;
  }
  // The chooser's name field is looked up by its object name; without it the test fails and the
  // chooser is cancelled.
  auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  if (!name) {
    ADD_FAILURE() << "the file chooser has no name field";
    dialog.reject();
    return;
  }
  name->setText(path);
  static_cast<QDialog&>(dialog).accept();
}

// ---------------------------------------------------------------- user

ScriptedUser::ScriptedUser() : previous_(kit::gui::userHook()) {
  kit::gui::restartProgram();
  kit::gui::setUserHook(this);
}

ScriptedUser::~ScriptedUser() {
  // Anything still queued fails the test before the previous hook comes back.
  verifyDone();
  kit::gui::setUserHook(previous_);
}

void ScriptedUser::expectBox(ExpectedBox box) { expected_.push_back(std::move(box)); }

void ScriptedUser::onDialog(const QString& resource, std::function<void(DialogDriver&)> handler) {
  // Handlers for one resource run in the order they were queued, one per opening.
  once_[resource].push_back(std::move(handler));
}

void ScriptedUser::wheneverDialog(const QString& resource, std::function<void(DialogDriver&)> handler) {
  // A later call replaces the earlier handler for that resource.
  always_[resource] = std::move(handler);
}

void ScriptedUser::onWindow(const QString& name, std::function<void(kit::gui::Window&)> handler) {
  windowHandlers_[name].push_back(std::move(handler));
}

// The steps are queued behind any handlers already waiting for this resource name, so those run
// first. exec() blocks until the dialog closes.
int ScriptedUser::run(kit::gui::Dialog& dialog, std::function<void(DialogDriver&)> steps) {
  onDialog(dialog.resourceName(), [steps = std::move(steps)](DialogDriver& d) {
    steps(d);
    if (d.isOpen()) d.escape();
  });
  return dialog.exec();
}

void ScriptedUser::answerFile(const QString& path) {
  files_.push_back([path](QFileDialog& d) { chooseFile(d, path); });
}

void ScriptedUser::onFileDialog(std::function<void(QFileDialog&)> handler) { files_.push_back(std::move(handler)); }

// wheneverDialog handlers are neither reported nor cleared, because they are not required to run.
// Each queue is cleared, so a second call reports nothing.
void ScriptedUser::verifyDone() {
  for (const ExpectedBox& b : expected_)
    ADD_FAILURE() << "expected " << s(describe(b.kind, b.caption, b.text)) << " never came";
  expected_.clear();
  for (auto& [name, queue] : once_) {
    if (!queue.empty()) ADD_FAILURE() << queue.size() << " handler(s) for dialog " << s(name) << " never ran";
  }
  once_.clear();
  for (auto& [name, queue] : windowHandlers_) {
    if (!queue.empty()) ADD_FAILURE() << queue.size() << " handler(s) for window " << s(name) << " never ran";
  }
  windowHandlers_.clear();
  if (!files_.empty()) ADD_FAILURE() << files_.size() << " file answer(s) never used";
  files_.clear();
}

void ScriptedUser::boxOpened(const kit::gui::BoxEvent& event) {
  // Every box is recorded before it is matched, so boxes() also lists unexpected boxes.
  BoxRecord record{event.kind, event.caption, event.text, {}, true, {}, {}, 0};
  if (QWidget* parent = event.box ? event.box->parentWidget() : nullptr) record.over = parent->window();
  auto* message = qobject_cast<QMessageBox*>(event.box);
  // A message box gives its displayed text, format, default button, all buttons and icon; other
  // boxes give the text and format of their first label.
  if (message) {
    record.shownText = message->text();
    record.plainText = message->textFormat() == Qt::PlainText;
    if (message->defaultButton()) record.defaultButton = message->defaultButton()->text();
    for (QAbstractButton* b : message->buttons()) record.buttons << b->text();
    record.icon = int(message->icon());
  } else if (auto* label = event.box->findChild<QLabel*>()) {
    record.shownText = label->text();
    record.plainText = label->textFormat() == Qt::PlainText;
  }
  boxes_.push_back(record);

  // An unexpected message box is rejected so that its caller goes on; other boxes are left alone.
  if (expected_.empty()) {
    ADD_FAILURE() << "unexpected " << s(describe(event.kind, event.caption, event.text));
    if (message) message->done(QMessageBox::Rejected);
    return;
  }
  // Expectations are consumed strictly in order. An empty caption or text in the expectation
  // accepts any value.
  const ExpectedBox want = expected_.front();
  expected_.pop_front();
  EXPECT_EQ(kit::gui::boxKindName(want.kind), kit::gui::boxKindName(event.kind))
      << "for " << s(describe(event.kind, event.caption, event.text));
  if (!want.caption.isEmpty()) {
    EXPECT_EQ(s(want.caption), s(event.caption)) << "caption of a box";
  }
  if (!want.text.isEmpty()) {
    EXPECT_EQ(s(want.text), s(event.text)) << "text of a box";
  }
  if (!message) return;  // a run box closes by itself

  QAbstractButton* button = nullptr;
  auto byText = [message](const QString& t) -> QAbstractButton* {
    for (QAbstractButton* b : message->buttons()) {
      if (b->text() == t) return b;
    }
    return nullptr;
  };
  // Buttons are found by their Spanish captions. Escape sends the key and returns, with no
  // fallback to the default button.
  switch (want.answer) {
    case Answer::Default: button = message->defaultButton(); break;
    case Answer::Ok: button = byText(QStringLiteral("Aceptar")); break;
    case Answer::Yes: button = byText(QStringLiteral("Sí")); break;
    case Answer::No: button = byText(QStringLiteral("No")); break;
    case Answer::Escape:
      QTest::keyClick(message, Qt::Key_Escape);
      return;
  }
  // A missing button fails the test and the default button is clicked instead; with no default
  // either, nothing is clicked.
  if (!button) {
    ADD_FAILURE() << "the answer does not fit the " << s(describe(event.kind, event.caption, event.text));
    button = message->defaultButton();
  }
  if (button) button->click();
}

void ScriptedUser::dialogOpened(kit::gui::Dialog& dialog) {
  const QString name = dialog.resourceName();
  dialogs_ << name;
  std::function<void(DialogDriver&)> handler;
  // A queued one-time handler takes precedence. An empty queue falls through to the wheneverDialog
  // handler, if any.
  if (auto it = once_.find(name); it != once_.end() && !it->second.empty()) {
    handler = std::move(it->second.front());
    it->second.pop_front();
  } else if (auto a = always_.find(name); a != always_.end()) {
    handler = a->second;
  }
  if (!handler) {
    ADD_FAILURE() << "unexpected dialog " << s(name) << " (" << s(dialog.windowTitle()) << ")";
    dialog.reject();
    return;
  }
  // Its captions are checked at its template's font: no code gives a
  // dialog another one.
  const QFont own = kit::gui::templateFont(name);
  // A mismatch is reported, but the handler still runs.
  if (dialog.font() != own)
    ADD_FAILURE() << "dialog " << s(name) << " is shown in " << s(dialog.font().toString())
                  << ", not in its template's " << s(own.toString());
  makeActive(&dialog);
  DialogDriver driver(dialog);
  handler(driver);
  // A handler that leaves the dialog open fails the test, unless kit::gui::ending() reports true;
  // the dialog is then rejected so that exec() returns.
  if (dialog.isVisible() && !kit::gui::ending()) {
    ADD_FAILURE() << "the handler left dialog " << s(name) << " open";
    dialog.reject();
  }
}

void ScriptedUser::windowOpened(kit::gui::Window& window) {
  const QString name = window.objectName();
  windows_ << name;
  auto it = windowHandlers_.find(name);
  // A window without a handler fails the test only when the code waits on it; any other window is
  // just recorded.
  if (it == windowHandlers_.end() || it->second.empty()) {
    if (window.isWaitedOn()) {
      ADD_FAILURE() << "unexpected window " << s(name) << " waited on";
      window.close();
    }
    return;
  }
  auto handler = std::move(it->second.front());
  it->second.pop_front();
  handler(window);
  // Likewise, only a waited-on window that is still visible after its handler fails the test and
  // is closed.
  if (window.isWaitedOn() && window.isVisible()) {
    ADD_FAILURE() << "the handler left window " << s(name) << " open while the code waits for it";
    window.close();
  }
}

void ScriptedUser::fileDialogOpened(QFileDialog& dialog) {
  // Answers are used first-in, first-out, one per chooser. A chooser with no answer is cancelled.
  if (files_.empty()) {
    ADD_FAILURE() << "unexpected file chooser \"" << s(dialog.windowTitle()) << "\"";
    dialog.reject();
    return;
  }
  auto handler = std::move(files_.front());
  files_.pop_front();
  handler(dialog);
  if (dialog.isVisible()) {
    ADD_FAILURE() << "the file chooser \"" << s(dialog.windowTitle()) << "\" was left open";
    dialog.reject();
  }
}

// ---------------------------------------------------------------- clock

ManualClock::ManualClock() { kit::gui::setClock(this); }

ManualClock::~ManualClock() { kit::gui::setClock(nullptr); }

// Moves the reading and then notifies the kit, so timers that fall due fire during this call.
void ManualClock::advance(qint64 ms) {
  now_ += ms;
  kit::gui::clockMoved();
}

}  // namespace testsupport
