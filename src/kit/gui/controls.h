#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <functional>
#include <vector>

#include "kit/gui/picture.h"

class QMovie;

// The controls that dialog templates are made of. Each is the Qt widget of
// its kind with the behaviour the screens expect of it; templates name them
// by their Qt class (QLineEdit is an Entry, QLabel a Label, ...).
namespace kit::gui {

// The focused edit field: black on light blue.
QColor focusedFieldText();
QColor focusedFieldBackground();

// A control marked as an exit (the "Salir" or "Cancelar" button of a form):
// moving to it never runs the check of the field being left.
bool isExitControl(const QWidget* widget);

// The colours of an edit field: its own while it is not focused, the
// focused-field colours while it is. A read-only entry field never shows the
// focused colours and, without a background of its own, shows on the
// window's colour.
class FieldColors {
 public:
  void set(QWidget* field, const QColor& text, const QColor& background);
  void apply(QWidget* field, bool focused) const;

 private:
  QColor text_;
  QColor background_;
};

// Single-line entry field with a picture, an optional check when it is left
// and the focused colours. Characters that Windows-1252 cannot hold are
// refused as they are typed or pasted.
//
// A field that holds a number or a date is typed over: when it takes the
// focus (by Tab, by a click, or as its dialog opens) and after a box shown
// from it, its whole value is selected, and the first click into it keeps it
// so, so that the first key replaces the value.
class Entry : public QLineEdit {
  Q_OBJECT
 public:
  explicit Entry(QWidget* parent = nullptr);

  void setPicture(const QString& picture);
  const Picture& picture() const { return picture_; }

  // The value as stored: the text, or with "@R" the text without the
  // picture's fixed characters. A value given padded with blanks comes back
  // padded to the same width, as its column holds it.
  QString value() const;
  // Shows the value without its trailing blanks: a fixed-width text arrives
  // padded, and the blanks would take the room the field's limit leaves
  // for typing.
  void setValue(const QString& value);

  // A numeric field shows its number through the picture (" 7.50").
  void setNumeric(bool numeric) { numeric_ = numeric; }
  bool isNumeric() const { return numeric_; }
  void setNumber(double value);
  double number() const;  // 0 for a blank field

  void setPassword(bool masked);
  // Whether typing its last position moves the focus on to the next control
  // by itself. Only a field whose value has a fixed length does: a date, a
  // picture of fixed characters ("99-99999999-9"), or a code or number whose
  // picture is full ("99999999", "99.99"). Anything else is a free text
  // whose width is only a limit (names, addresses, remarks, e-mail, phone):
  // it stops at its last position and beeps at a key past it, and the person
  // moves on with Tab. A Tab or Enter pressed right after a pass, before
  // anything else, confirms it and moves no further.
  bool passesOnWhenFull() const;
  // Off: the field never passes on by itself (its value is accepted on
  // leaving it, or a lookup moves the focus for it).
  void setAutoSkip(bool on) { autoSkip_ = on; }
  // Moves the focus on to `next` for this field as it is typed (a lookup
  // that has found what the field holds), as typing it full does: a Tab or
  // Enter pressed right after confirms that and moves no further.
  void passFocusTo(QWidget* next);

  // The check that runs when the user leaves the field for another control
  // (Tab, Enter, a click, a mnemonic): false keeps the focus here and the
  // click or key that would have left does nothing. Exit controls, Escape
  // and the close box never run it.
  void setCheck(std::function<bool()> check) { check_ = std::move(check); }
  // Runs the check as leaving would; true when there is none.
  bool runCheck();

  // A limit beyond the picture: given the text a key would leave, the reason
  // it is refused (empty: accepted). A refused key beeps, the reason shows
  // in a stop box and the text stays as it was.
  void setLimit(std::function<QString(const QString& text)> limit) { limit_ = std::move(limit); }

  // Every change the user types.
  void onChange(std::function<void()> action) { onChange_ = std::move(action); }
  // After the field has been left (and its check passed).
  void onLeft(std::function<void()> action) { onLeft_ = std::move(action); }
  // Enter (or the keypad's) runs the action in place of moving on, as in a
  // search field over a list.
  void onEnter(std::function<void()> action) { onEnter_ = std::move(action); }

  void setColors(const QColor& text, const QColor& background = QColor());

 protected:
  // A read-only field looks it: it shows on the dialog's face, never in the
  // typing colours, and is no Tab stop (a click still reaches it, to select
  // and copy what it shows).
  void changeEvent(QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  // A check of its own that runs before the one set by setCheck().
  virtual bool checkValue() { return true; }
  virtual void normalize();
  // A key of the field's own, before the picture sees it; true when taken.
  virtual bool ownKey(QKeyEvent* /*event*/) { return false; }

 private:
  bool isFull() const;
  // The focus has been passed on for the field: where it arrived, the next
  // Tab or Enter confirms the pass.
  void passed();
  // A number or a date: typed over as a whole (see the class comment).
  bool takesWholeValue() const;
  void selectWholeValue();
  // After a box shown from this field: its window takes the keyboard back
  // with the focus here. Nothing else need give it back (without a window
  // manager nothing does), and the next key and Tab must reach the field
  // and run its rules as before the box.
  void regainKeyboard();
  // Whether the key's text may go in: the picture and the limit are asked
  // about the text it would leave.
  bool admits(const QString& typed);
  // A fixed character of the picture typed right after the key that took
  // the cursor past it (`passedAt`, the cursor then).
  bool typesFixedCharacterPassed(const QKeyEvent* event, int passedAt) const;

  Picture picture_;
  int paddedWidth_ = 0;    // the width setValue() was given, when padded
  bool numeric_ = false;
  bool autoSkip_ = true;
  bool fresh_ = false;     // "@K": the next key replaces the contents
  int passedFixedAt_ = -1; // the cursor, after a key that took it past a fixed character
  // The next click selects the whole value (a number or a date that has
  // taken the focus or come back from a box, and had no key or click since).
  bool selectOnClick_ = false;
  // The focus went to another window only (a box, another program): coming
  // back is not taking the focus anew.
  bool awayToWindow_ = false;
  bool checking_ = false;
  std::function<bool()> check_;
  std::function<QString(const QString&)> limit_;
  std::function<void()> onChange_;
  std::function<void()> onLeft_;
  std::function<void()> onEnter_;
  Qt::FocusPolicy editablePolicy_ = Qt::StrongFocus;
  FieldColors colors_;
};

// A date field: empty or a date, shown as dd-mm-yyyy with its dashes in
// place, typed digit by digit over what it holds from where the cursor
// stands; a two-digit year falls in 1980-2079. A dash, slash or point after
// a single digit of the day or the month ends that part ("1/3/24" is
// 01-03-2024). A day and a month typed without a year keep the year of the
// date the field held, or the working year when it held none ("9-12" over
// 16-12-2026 is 09-12-2026). An optional range is checked when the field is
// left.
class DateField : public Entry {
  Q_OBJECT
 public:
  explicit DateField(QWidget* parent = nullptr);

  QDate date() const;  // null when empty (or not a date)
  void setDate(const QDate& date);
  // A null bound leaves that side open.
  void setRange(const QDate& first, const QDate& last);

 protected:
  bool checkValue() override;
  void normalize() override;
  bool ownKey(QKeyEvent* event) override;

 private:
  // The text typed, empty while no digit is; a day and a month without a
  // year carry the held year.
  QString typed() const;

  QDate first_;
  QDate last_;
  int heldYear_ = 0;  // of the last date the field held; 0: none
};

// Multi-line edit with a maximum length (0: none). Like an entry field, it
// shows a blank-padded value without its trailing blanks and gives it back
// padded.
class Memo : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit Memo(QWidget* parent = nullptr);

  QString value() const;
  void setValue(const QString& text);
  void setMaxLength(int length) { maxLength_ = length; }
  int maxLength() const { return maxLength_; }
  void onChange(std::function<void()> action) { onChange_ = std::move(action); }
  void onLeft(std::function<void()> action) { onLeft_ = std::move(action); }
  void setColors(const QColor& text, const QColor& background = QColor());

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void insertFromMimeData(const QMimeData* source) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void changeEvent(QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  bool fits(const QString& inserted) const;
  // The start of `inserted` that the limit leaves room for.
  QString fitting(const QString& inserted) const;

  int maxLength_ = 0;
  int paddedWidth_ = 0;
  std::function<void()> onChange_;
  std::function<void()> onLeft_;
  FieldColors colors_;
};

// Drop-down list whose value is a 1-based position; 0 is no selection and
// is never silently replaced by the first entry.
class Combo : public QComboBox {
  Q_OBJECT
 public:
  explicit Combo(QWidget* parent = nullptr);

  void setItems(const QStringList& items, int position = 0);
  int position() const { return currentIndex() + 1; }
  void setPosition(int position);
  // Every choice the user makes, also of the entry already shown.
  void onChange(std::function<void()> action) { onChange_ = std::move(action); }
  void setColors(const QColor& text, const QColor& background = QColor());

 private:
  std::function<void()> onChange_;
};

class CheckBox : public QCheckBox {
  Q_OBJECT
 public:
  explicit CheckBox(QWidget* parent = nullptr);
  // When the user ticks or unticks it.
  void onChange(std::function<void()> action) { onChange_ = std::move(action); }
  void setColor(const QColor& text);

 private:
  std::function<void()> onChange_;
};

// Radio buttons that act as one value: the 1-based position of the chosen
// button, 0 while none is chosen (a group may start that way). The group is
// one Tab stop, as on the desktop: Tab and Shift+Tab enter it on the chosen
// button (the first one that can take the focus while none is) and leave it
// for the control after or before it. The arrow keys choose: Right and Down
// the next button of the group, Left and Up the one before, round the group,
// past buttons disabled or hidden. A click chooses the button clicked.
class RadioGroup : public QObject {
  Q_OBJECT
 public:
  RadioGroup(QObject* owner, std::vector<QRadioButton*> buttons);

  int value() const;
  void setValue(int position);  // 0 clears the choice
  int count() const { return int(buttons_.size()); }
  QRadioButton* button(int position) const;  // 1-based
  // When the user chooses a button.
  void onChange(std::function<void()> action) { onChange_ = std::move(action); }
  void setEnabled(bool enabled);
  void setVisible(bool visible);

 protected:
  bool eventFilter(QObject* object, QEvent* event) override;

 private:
  // `changed` when the button was not the chosen one: only then the
  // group's action runs.
  void choose(QRadioButton* button, bool changed);
  // Only the button Tab enters the group on takes Tab; the others take a
  // click and the arrows.
  void placeTabStop();

  std::vector<QPointer<QRadioButton>> buttons_;
  std::function<void()> onChange_;
};

// Push button, bitmap button or exit button.
class Button : public QPushButton {
  Q_OBJECT
 public:
  explicit Button(QWidget* parent = nullptr);

  void onClick(std::function<void()> action) { onClick_ = std::move(action); }
  void setExit(bool exit);
  bool isExit() const { return isExitControl(this); }
  // The caption; a multi-line button wraps it over its width.
  void setCaption(const QString& caption);
  void setMultiLine(bool on);
  // Shows a bitmap resource in place of a caption.
  void setBitmap(const QString& name);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  // Enter presses the focused button, as on the desktops the screens come from.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void layoutCaption();

  QString caption_;
  bool multiLine_ = false;
  std::function<void()> onClick_;
};

// Static text: always plain text, "\r\n" breaks lines; optionally clickable
// (hand cursor).
class Label : public QLabel {
  Q_OBJECT
 public:
  explicit Label(QWidget* parent = nullptr);

  void setText(const QString& text);
  void setColor(const QColor& color);
  void onClick(std::function<void()> action);
  // One line cut with "…" where it does not fit; the whole text then shows
  // as the tool tip (before the label's own tool tip, if any).
  void setElided(bool on);
  bool isElided() const;  // elided and too wide now

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;

 private:
  std::function<void()> onClick_;
  bool elide_ = false;
};

// Bitmap, icon, picture file or animated GIF.
class Image : public QLabel {
  Q_OBJECT
 public:
  explicit Image(QWidget* parent = nullptr);
  ~Image() override;

  bool setBitmap(const QString& name);
  bool setIcon(const QString& name);
  bool setImageFile(const QString& path);
  // Plays an animated picture file from its first frame.
  bool play(const QString& path);
  void clear();
  // Pictures fill the control (on) or keep their size (off, the default).
  void setScaled(bool scaled);
  bool isEmpty() const;
  QMovie* movie() const { return movie_; }

 private:
  void showPixmap(const QPixmap& pixmap);

  QMovie* movie_ = nullptr;
  bool scaled_ = false;
};

// A folder of pages (tabs). Pages come from the dialog's template or from a
// template of their own each.
class Folder : public QTabWidget {
  Q_OBJECT
 public:
  explicit Folder(QWidget* parent = nullptr);

  QWidget* addPage(const QString& pageTemplate, const QString& title);
  QWidget* page(int n) const;  // 1-based
  int pageCount() const { return count(); }
  int currentPage() const { return currentIndex() + 1; }
  void setCurrentPage(int n) { setCurrentIndex(n - 1); }
};

}  // namespace kit::gui
