#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <deque>
#include <functional>
#include <map>
#include <vector>

#include "kit/gui/clock.h"
#include "kit/gui/dialog.h"
#include "kit/gui/hook.h"

class QFileDialog;

// The person at the keyboard, for widget tests. While a ScriptedUser lives it
// answers every message box from a queue and runs the test's handler for
// each dialog that opens; a box or dialog nobody expected fails the test (and
// is closed, so the test goes on), and so do answers and handlers left unused
// when it goes away.
//
//   testsupport::ScriptedUser user;
//   user.expectBox({.kind = Box::YesNo, .text = u"Realmente desea salir del Sistema?"_s,
//                   .answer = Answer::Yes});
//   user.onDialog(u"REVALIDA"_s, [](testsupport::DialogDriver& d) {
//     d.type(12, u"secreta"_s);
//     d.press(30);
//   });
//   ... run the code under test ...
//   EXPECT_EQ(user.boxes().size(), 1u);
namespace testsupport {

using Box = kit::gui::BoxKind;

enum class Answer {
  Default,  // the box's default button ("Sí" of yes/no, "No" of no/yes, "Aceptar")
  Ok,
  Yes,
  No,
  Escape,   // the Escape key
};

struct ExpectedBox {
  Box kind = Box::Stop;
  QString text;     // empty: any text
  QString caption;  // empty: any caption
  Answer answer = Answer::Default;
};

// What a box showed, in the order the boxes came.
struct BoxRecord {
  Box kind;
  QString caption;
  QString text;          // as the code passed it
  QString shownText;     // as the box displays it
  bool plainText;        // the box shows its text as plain text
  QString defaultButton; // the default button's caption
  QStringList buttons;   // every button's caption
  int icon = 0;          // QMessageBox::Icon
  QPointer<QWidget> over; // the window the box opened over
};

// Drives an open dialog the way a person would: through the mouse and the
// keyboard, so field checks, focus and enabled states all apply.
class DialogDriver {
 public:
  explicit DialogDriver(kit::gui::Dialog& dialog, QWidget* scope = nullptr) : dialog_(dialog), scope_(scope) {}

  kit::gui::Dialog& dialog() const { return dialog_; }
  template <class T = QWidget>
  T* control(int id) const {
    return scope_ ? kit::gui::control<T>(scope_, id) : dialog_.control<T>(id);
  }
  // A driver of page n (from 1) of the dialog's folder: pages keep their own numbers.
  DialogDriver page(int folder, int n) const;
  // A driver of the controls inside `scope` (a frame, a group), driven the same way.
  DialogDriver within(QWidget* scope) const;
  // The same driver, whose clicks and keys go through the dialog's window as
  // the window system delivers them (the window finds the control under the
  // mouse and the control with the focus), and so do its pages'.
  DialogDriver throughWindow() const;

  // Clicks at the end of what the field shows and types the text after it,
  // as a person adds to a field.
  void type(int id, const QString& text);
  // Clicks at the end of the field, erases what it holds with Backspace and
  // types the text: a person correcting a value.
  void retype(int id, const QString& text);
  // Types into the field that has the focus.
  void typeHere(const QString& text);
  // A letter composed by the input method (an accent key, then the letter:
  // "é"), as the window system hands it to the control with the focus.
  void compose(const QString& letter);
  void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
  // Clicks a button (a disabled or hidden one fails the test).
  void press(int id);
  void click(int id);  // any control
  void choose(int id, int position);  // combo position, 0 for none
  void check(int id, bool on);
  void escape();
  void closeBox();  // the window's close box
  // Processes events until the dialog closes or the time runs out.
  bool waitClosed(int ms = 5000);
  bool isOpen() const;
  QWidget* focused() const;

 private:
  // After a click into a text longer than the field shows: End (Ctrl+End
  // in a multi-line text), as the person goes on to its end.
  void toTheEnd(QWidget* field);
  // Clicks into the field and goes to its end; false (a failure added when
  // the field cannot take typing) when the focus did not arrive.
  bool clickAtTheEnd(int id);

  // A key, with its text, to the focused control (or the dialog).
  void send(Qt::Key key, Qt::KeyboardModifiers modifiers, const QString& text);

  kit::gui::Dialog& dialog_;
  QWidget* scope_ = nullptr;
  bool viaWindow_ = false;
};

class ScriptedUser : public kit::gui::UserHook {
 public:
  ScriptedUser();
  ~ScriptedUser() override;
  ScriptedUser(const ScriptedUser&) = delete;
  ScriptedUser& operator=(const ScriptedUser&) = delete;

  void expectBox(ExpectedBox box);
  // The next opening of the dialog runs this handler; queue one per opening.
  void onDialog(const QString& resource, std::function<void(DialogDriver&)> handler);
  // Every opening of the dialog runs this handler, and none is required.
  void wheneverDialog(const QString& resource, std::function<void(DialogDriver&)> handler);
  void onWindow(const QString& name, std::function<void(kit::gui::Window&)> handler);
  // The next file chooser: the path is chosen (empty: cancelled).
  void answerFile(const QString& path);
  void onFileDialog(std::function<void(QFileDialog&)> handler);

  // Opens the dialog, runs the steps in it and leaves with Escape if they
  // did not close it; returns what exec() returned.
  int run(kit::gui::Dialog& dialog, std::function<void(DialogDriver&)> steps);

  const std::vector<BoxRecord>& boxes() const { return boxes_; }
  const QStringList& dialogs() const { return dialogs_; }   // resource names, in the order they opened
  const QStringList& windows() const { return windows_; }
  // How many times the program beeped at a refused key or action.
  int beeps() const { return beeps_; }
  // Fails the test for every answer or handler still queued, and forgets them.
  void verifyDone();

  // kit::gui::UserHook
  void boxOpened(const kit::gui::BoxEvent& event) override;
  void dialogOpened(kit::gui::Dialog& dialog) override;
  void windowOpened(kit::gui::Window& window) override;
  void fileDialogOpened(QFileDialog& dialog) override;
  void beeped() override { ++beeps_; }

 private:
  std::deque<ExpectedBox> expected_;
  std::map<QString, std::deque<std::function<void(DialogDriver&)>>> once_;
  std::map<QString, std::function<void(DialogDriver&)>> always_;
  std::map<QString, std::deque<std::function<void(kit::gui::Window&)>>> windowHandlers_;
  std::deque<std::function<void(QFileDialog&)>> files_;
  std::vector<BoxRecord> boxes_;
  QStringList dialogs_;
  QStringList windows_;
  int beeps_ = 0;
  kit::gui::UserHook* previous_;
};

// The headings of a grid's shown columns that the person cannot read whole.
QStringList cutHeadings(const kit::gui::Grid& grid);

// The captions of a window's labels, buttons, check boxes, radio buttons and
// group boxes, and the items of its lists, that do not show whole in their
// controls at their fonts, each with what it needs and has; `counted` (when
// given) grows by the controls looked at.
QStringList cutCaptions(const QWidget& window, int* counted = nullptr);

// Types the path into an open file chooser and accepts it, as a person
// would; an empty path cancels.
void chooseFile(QFileDialog& dialog, const QString& path);

// A clock that moves only when the test says; it drives the kit's timers.
class ManualClock : public kit::gui::Clock {
 public:
  ManualClock();
  ~ManualClock() override;
  qint64 elapsedMs() const override { return now_; }
  bool drivesTimers() const override { return true; }
  // Moves on and fires the timers that fall due.
  void advance(qint64 ms);

 private:
  qint64 now_ = 1000000;
};

}  // namespace testsupport
