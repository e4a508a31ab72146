#include "kit/gui/controls.h"

#include <QApplication>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QMovie>
#include <QPainter>
#include <QStyle>
#include <QTimer>
#include <QToolTip>
#include <QValidator>
#include <algorithm>
#include <utility>

#include "kit/db/cp1252.h"
#include "kit/gui/ending.h"
#include "kit/gui/messages.h"
#include "kit/gui/resources.h"
#include "kit/gui/template.h"
#include "kit/gui/text.h"

namespace kit::gui {
namespace {

bool isModifierKey(int key) {
  return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta ||
         key == Qt::Key_AltGr;
}

// When a field refuses to be left by a click, the click that took the focus
// away must not act either: the press is eaten before its widget sees it.
// A mnemonic (Alt+letter) runs the field's check before it acts.
//
// A field typed full passes the focus on by itself, and most people confirm
// a field with Tab or Enter all the same: that key, pressed before anything
// else is typed or clicked, confirms the pass and is eaten, so the focus
// stays on the control the pass reached (and its selected text stays
// selected).
class FocusGuard : public QObject {
 public:
  static FocusGuard& instance() {
    static FocusGuard* guard = [] {
      auto* g = new FocusGuard;
      qApp->installEventFilter(g);
      return g;
    }();
    return *guard;
  }

  void refusePress(QWidget* target) {
    refused_ = target;
    // Only the press that is being delivered now; a Tab has none.
    QTimer::singleShot(0, this, [this] { refused_.clear(); });
  }

  // A full field has just passed the focus to `reached`.
  void passedTo(QWidget* reached) { passed_ = reached; }

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    switch (event->type()) {
      case QEvent::KeyPress:
        // The window hands the key on to its focused control: that delivery decides.
        if (passed_ && object->isWidgetType()) return confirmsPass(object, static_cast<QKeyEvent*>(event));
        break;
      case QEvent::InputMethod:
        // A letter composed by the input method (an accent key, then the
        // letter) is typing as a key is: it ends the pass.
        if (passed_ && !static_cast<QInputMethodEvent*>(event)->commitString().isEmpty()) passed_.clear();
        break;
      case QEvent::FocusOut:
        // Away to a box or another program and back, the pass still stands.
        if (object == passed_) {
          const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
          if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) passed_.clear();
        }
        break;
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick: {
        passed_.clear();
        if (!refused_ || !object->isWidgetType()) break;
        auto* w = static_cast<QWidget*>(object);
        if (w == refused_ || refused_->isAncestorOf(w)) {
          refused_.clear();
          return true;
        }
        break;
      }
      case QEvent::Shortcut: {
        if (!object->isWidgetType()) break;
        auto* w = static_cast<QWidget*>(object);
        auto* entry = qobject_cast<Entry*>(QApplication::focusWidget());
        if (entry && entry != w && entry->window() == w->window() && !isExitControl(w)) {
          if (!entry->runCheck()) return true;
        }
        break;
      }
      default:
        break;
    }
    return false;
  }

 private:
  // The first key after a pass: Tab or Enter confirms it and is eaten; any
  // other key (a modifier alone aside) ends the pass and goes on as usual.
  bool confirmsPass(QObject* object, const QKeyEvent* key) {
    if (isModifierKey(key->key())) return false;
    const bool here = object == passed_;
    passed_.clear();
    if (!here || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
    return key->key() == Qt::Key_Tab || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
  }

  QPointer<QWidget> refused_;
  QPointer<QWidget> passed_;
};

bool printable(const QKeyEvent* event) {
  const QString t = event->text();
  return !t.isEmpty() && t.at(0).isPrint();
}

bool cp1252Ok(const QString& text) { return kit::db::isCp1252(text); }

// Picture, Windows-1252 and upper case, applied to what is typed or pasted.
class EntryValidator : public QValidator {
 public:
  explicit EntryValidator(Entry* entry) : QValidator(entry), entry_(entry) {}

  State validate(QString& input, int& /*pos*/) const override {
    if (!cp1252Ok(input)) return Invalid;
    const Picture& p = entry_->picture();
    if (p.mask().isEmpty() || (p.hasLiterals() && !p.isNumeric())) {
      // An input mask does the positions.
      if (p.upper()) input = input.toUpper();
      return Acceptable;
    }
    // A numeric field of whole numbers ("99") shows them right-aligned (" 7"):
    // it takes what it shows, and digits only.
    const bool wholeNumbers = entry_->isNumeric() && p.integerDigits() == p.length();
    if (p.isNumeric() || wholeNumbers) {
      input.replace(u',', u'.');
      const QString t = input.trimmed();
      if (t.isEmpty()) return Intermediate;
      const qsizetype point = t.indexOf(u'.');
      const QString whole = point < 0 ? t : t.left(point);
      const QString part = point < 0 ? QString() : t.mid(point + 1);
      auto digits = [](const QString& s) {
        for (QChar c : s) {
          if (!c.isDigit()) return false;
        }
        return true;
      };
      if (!digits(whole) || !digits(part)) return Invalid;
      if (whole.size() > p.integerDigits() || part.size() > p.decimals()) return Invalid;
      if (point >= 0 && p.decimals() == 0) return Invalid;
      return Acceptable;
    }
    if (input.size() > p.length()) return Invalid;
    for (int i = 0; i < input.size(); ++i) {
      const QChar c = p.accept(i, input.at(i));
      if (c.isNull()) return Invalid;
      input[i] = c;
    }
    return Acceptable;
  }

 private:
  Entry* entry_;
};

// Qt's input mask for a picture with fixed characters.
QString inputMaskOf(const Picture& p) {
  static const QString meta = QStringLiteral("AaNnXx90Dd#HhBb><![]{}\\;");
  QString mask;
  if (p.upper()) mask += u'>';
  for (QChar c : p.mask()) {
    switch (c.unicode()) {
      case u'9': mask += u'0'; break;
      case u'#': mask += u'#'; break;
      case u'A': case u'a': mask += u'a'; break;
      case u'N': case u'n': mask += u'n'; break;
      case u'X': case u'x': mask += u'x'; break;
      case u'!': mask += p.upper() ? QStringLiteral("x") : QStringLiteral(">x!"); break;
      default:
        if (meta.contains(c)) mask += u'\\';
        mask += c;
    }
  }
  return mask + QStringLiteral("; ");
}

// A text without its trailing blanks; *width is its whole width when it had
// any, else 0.
QString unpadded(const QString& text, int* width) {
  qsizetype end = text.size();
  while (end > 0 && text.at(end - 1) == u' ') --end;
  *width = end < text.size() ? int(text.size()) : 0;
  return text.left(end);
}

QString padded(const QString& text, int width) {
  return text.size() < width ? text.leftJustified(width, u' ') : text;
}

}  // namespace

void FieldColors::set(QWidget* field, const QColor& text, const QColor& background) {
  text_ = text;
  background_ = background;
  apply(field, field->hasFocus());
}

void FieldColors::apply(QWidget* field, bool focused) const {
  QPalette p = field->palette();
  const QPalette standard = QApplication::palette(field);
  const auto* line = qobject_cast<const QLineEdit*>(field);
  const auto* lines = qobject_cast<const QPlainTextEdit*>(field);
  const bool readOnly = (line && line->isReadOnly()) || (lines && lines->isReadOnly());
  for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
    if (focused && !readOnly) {
      p.setColor(g, QPalette::Text, focusedFieldText());
      p.setColor(g, QPalette::Base, focusedFieldBackground());
    } else {
      p.setColor(g, QPalette::Text, text_.isValid() ? text_ : standard.color(g, QPalette::Text));
      const QColor base = standard.color(g, readOnly ? QPalette::Window : QPalette::Base);
      p.setColor(g, QPalette::Base, background_.isValid() ? background_ : base);
    }
  }
  field->setPalette(p);
}

QColor focusedFieldText() { return QColor(0, 0, 0); }
QColor focusedFieldBackground() { return QColor(203, 223, 254); }

bool isExitControl(const QWidget* widget) { return widget && widget->property("exit").toBool(); }

// ---------------------------------------------------------------- Entry

Entry::Entry(QWidget* parent) : QLineEdit(parent) {
  setValidator(new EntryValidator(this));
  connect(this, &QLineEdit::textEdited, this, [this] {
    if (onChange_) onChange_();
  });
  // A key past the last position, a character its position refuses, a paste
  // that does not fit whole: the field keeps what it can and beeps.
  connect(this, &QLineEdit::inputRejected, this, [] { beep(); });
  FocusGuard::instance();
}

bool Entry::passesOnWhenFull() const {
  if (!autoSkip_) return false;
  if (qobject_cast<const DateField*>(this)) return true;
  // Template positions fix the value's length, unless every one of them
  // takes any character: that is a free text written as a picture.
  const QString& mask = picture_.mask();
  return std::any_of(mask.begin(), mask.end(), [](QChar c) { return c != u'X' && c != u'x' && c != u'!'; });
}

void Entry::changeEvent(QEvent* event) {
  QLineEdit::changeEvent(event);
  if (event->type() != QEvent::ReadOnlyChange) return;
  if (isReadOnly()) {
    if (focusPolicy() != Qt::ClickFocus) editablePolicy_ = focusPolicy();
    setFocusPolicy(Qt::ClickFocus);
  } else {
    setFocusPolicy(editablePolicy_);
  }
  colors_.apply(this, hasFocus());
}

void Entry::setPicture(const QString& picture) {
  picture_ = Picture(picture);
  if (picture_.hasLiterals() && !picture_.isNumeric()) {
    setInputMask(inputMaskOf(picture_));
  } else {
    setInputMask(QString());
    if (picture_.length() > 0) setMaxLength(picture_.length());
  }
  if (picture_.isNumeric()) numeric_ = true;
}

QString Entry::value() const {
  if (!picture_.literalsShownOnly() || !picture_.hasLiterals() || picture_.isNumeric())
    return padded(text(), paddedWidth_);
  const QString shown = displayText();
  QString out;
  for (int i = 0; i < shown.size() && i < picture_.length(); ++i) {
    if (!picture_.isLiteral(i)) out += shown.at(i);
  }
  while (out.endsWith(u' ')) out.chop(1);
  return padded(out, paddedWidth_);
}

void Entry::setValue(const QString& value) { setText(unpadded(value, &paddedWidth_)); }

void Entry::setNumber(double value) {
  numeric_ = true;
  setText(picture_.isEmpty() ? QString::number(value) : picture_.format(value));
}

double Entry::number() const {
  QString t = text().trimmed();
  t.replace(u',', u'.');
  return t.toDouble();
}

void Entry::setPassword(bool masked) { setEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal); }

bool Entry::runCheck() {
  if (checking_) return true;
  checking_ = true;
  const bool ok = checkValue() && (!check_ || check_());
  checking_ = false;
  return ok;
}

void Entry::setColors(const QColor& text, const QColor& background) { colors_.set(this, text, background); }

void Entry::normalize() {
  if (numeric_ && !picture_.isEmpty()) setText(picture_.format(number()));
}

bool Entry::isFull() const {
  const int max = maxLength();
  return max > 0 && max < 32767 && cursorPosition() >= max;
}

bool Entry::takesWholeValue() const {
  return (numeric_ || qobject_cast<const DateField*>(this)) && !isReadOnly();
}

void Entry::selectWholeValue() {
  if (!takesWholeValue()) return;
  selectAll();
  selectOnClick_ = true;
}

void Entry::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  passedFixedAt_ = -1;
  colors_.apply(this, true);
  fresh_ = picture_.clearOnFirstKey();
  const Qt::FocusReason reason = event->reason();
  const bool back = (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) && awayToWindow_;
  awayToWindow_ = false;
  // Back from another window the field is as it was left; otherwise it is
  // entered. The click that brings the focus places the cursor first: it
  // selects in mousePressEvent().
  if (back) return;
  selectOnClick_ = false;
  if (reason == Qt::MouseFocusReason)
    selectOnClick_ = takesWholeValue();
  else
    selectWholeValue();
}

void Entry::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  colors_.apply(this, false);
  fresh_ = false;
  const Qt::FocusReason reason = event->reason();
  if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) {
    awayToWindow_ = true;
    return;
  }
  selectOnClick_ = false;
  if (checking_) return;
  normalize();
  // A mnemonic has had its check run before it acted.
  const bool leaving = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                       reason == Qt::MouseFocusReason;
  QWidget* target = QApplication::focusWidget();
  if (leaving && target && target != this && target->window() == window() && !isExitControl(target)) {
    if (!runCheck()) {
      FocusGuard::instance().refusePress(target);
      setFocus(Qt::OtherFocusReason);
      regainKeyboard();
      return;
    }
  }
  if (onLeft_) onLeft_();
}

void Entry::keyPressEvent(QKeyEvent* event) {
  // A modifier pressed alone is not yet a key of its own; any other key
  // ends the mark of a fixed character just passed.
  const bool modifierAlone = isModifierKey(event->key());
  const int passedAt = modifierAlone ? passedFixedAt_ : std::exchange(passedFixedAt_, -1);
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    if (onEnter_) {
      event->accept();
      onEnter_();
      return;
    }
    // Enter moves on as Tab does, and the control it reaches shows its
    // focus frame as after Tab (styles draw it only after a keyboard move).
    window()->setAttribute(Qt::WA_KeyboardFocusChange);
    focusNextChild();
    event->accept();
    return;
  }
  if (!modifierAlone) selectOnClick_ = false;
  if (printable(event) && !cp1252Ok(event->text())) {
    beep();
    event->accept();
    return;
  }
  if (!isReadOnly() && ownKey(event)) {
    event->accept();
    return;
  }
  if (!isReadOnly() && typesFixedCharacterPassed(event, passedAt)) {
    event->accept();
    return;
  }
  // A character typed, not a shortcut (Ctrl+V pastes: that is no typing of
  // the last position).
  const bool typing = printable(event) && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
  if (typing && !admits(event->text())) {
    event->accept();
    return;
  }
  if (fresh_ && typing) clear();
  if (!modifierAlone) fresh_ = false;
  const QString before = text();
  const int from = cursorPosition();
  QLineEdit::keyPressEvent(event);
  // A character typed that took the cursor past a fixed character.
  if (!modifierAlone) {
    const int at = cursorPosition();
    passedFixedAt_ = typing && at > from + 1 && picture_.isLiteral(at - 1) ? at : -1;
  }
  if (typing && text() != before && passesOnWhenFull() && isFull()) {
    focusNextChild();
    passed();
  }
}

bool Entry::typesFixedCharacterPassed(const QKeyEvent* event, int passedAt) const {
  // A value typed as it is written ("20-12345678-9"): the digit before a
  // fixed character has moved the cursor past it already, so its own key
  // is taken without a word, as a date takes its dashes.
  if (inputMask().isEmpty() || hasSelectedText() || event->text().size() != 1) return false;
  if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
  // Only once, right after the key that passed it: a cursor placed there by
  // a click, or the same character typed again, takes the key as usual.
  const int pos = cursorPosition();
  return pos >= 1 && pos == passedAt && displayText().at(pos - 1) == event->text().at(0);
}

void Entry::passFocusTo(QWidget* next) {
  next->setFocus();
  passed();
}

void Entry::passed() {
  // The focus moved on by the keyboard: the control reached shows its focus
  // frame as after Tab (styles draw it only after a keyboard move, and a
  // window whose fields were only clicked has had none).
  window()->setAttribute(Qt::WA_KeyboardFocusChange);
  // Leaving runs the field's check, which may keep the focus here.
  QWidget* reached = window()->focusWidget();
  if (reached && reached != this) FocusGuard::instance().passedTo(reached);
}

void Entry::regainKeyboard() {
  QWidget* w = window();
  if (!w->isVisible() || ending()) return;
  if (!w->isActiveWindow()) {
    w->activateWindow();
    QApplication::setActiveWindow(w);
  }
  if (!hasFocus()) setFocus(Qt::ActiveWindowFocusReason);
  // The value the box was about is selected: the next key, or a click and
  // a key, replace it.
  selectWholeValue();
}

void Entry::mousePressEvent(QMouseEvent* event) {
  passedFixedAt_ = -1;
  QLineEdit::mousePressEvent(event);
  // A number or a date fills its field (" 0", "05-03-2024"): the first
  // click into it selects it, so that the digits typed replace it; a
  // further click places the cursor.
  if (event->button() == Qt::LeftButton && std::exchange(selectOnClick_, false) && takesWholeValue()) {
    selectAll();
    return;
  }
  // A field with fixed characters is as wide as its picture, typed or not:
  // a click past what it holds puts the cursor after the last character
  // typed, where typing goes on, not at the end of the empty positions.
  if (inputMask().isEmpty() || hasSelectedText() || event->button() != Qt::LeftButton) return;
  const QString shown = displayText();
  int end = 0;
  for (int i = 0; i < shown.size(); ++i) {
    if (!picture_.isLiteral(i) && shown.at(i) != u' ') end = i + 1;
  }
  if (cursorPosition() > end) setCursorPosition(end);
}

bool Entry::admits(const QString& typed) {
  // A read-only field takes nothing anyway; an input mask places each
  // character at its position itself.
  if (isReadOnly() || !inputMask().isEmpty()) return true;
  QString candidate = text();
  int pos = cursorPosition();
  if (fresh_) {
    candidate.clear();
    pos = 0;
  } else if (hasSelectedText()) {
    pos = selectionStart();
    candidate.remove(pos, selectedText().size());
  }
  candidate.insert(pos, typed);
  // A full field keeps its text: nothing is inserted, and it beeps.
  if (maxLength() > 0 && candidate.size() > maxLength()) return true;
  pos += int(typed.size());
  if (validator() && validator()->validate(candidate, pos) == QValidator::Invalid) {
    beep();
    return false;
  }
  if (limit_) {
    const QString why = limit_(candidate);
    if (!why.isEmpty()) {
      beep();
      MsgStop(why);
      regainKeyboard();
      return false;
    }
  }
  return true;
}

// ---------------------------------------------------------------- DateField

namespace {

// dd-mm-yyyy: the dashes stay in place, a blank stands for a digit not typed.
const QString kDateMask = QStringLiteral("00-00-0000; ");
constexpr int kMonthStart = 3;
constexpr int kYearStart = 6;

bool isDateSeparator(const QString& t) {
  return t == QStringLiteral("-") || t == QStringLiteral("/") || t == QStringLiteral(".");
}

}  // namespace

DateField::DateField(QWidget* parent) : Entry(parent) {
  setInputMask(kDateMask);
  connect(this, &QLineEdit::textChanged, this, [this] {
    QDate d;
    if (parseDateText(text(), &d) && d.isValid()) heldYear_ = d.year();
  });
}

QString DateField::typed() const {
  // The mask leaves its dashes in the text of an empty field ("--").
  const QString t = text();
  if (std::none_of(t.begin(), t.end(), [](QChar c) { return c.isDigit(); })) return QString();
  const QString shown = displayText();
  const QString day = shown.mid(0, 2).trimmed();
  const QString month = shown.mid(kMonthStart, 2).trimmed();
  if (day.isEmpty() || month.isEmpty() || !shown.mid(kYearStart).trimmed().isEmpty()) return t;
  const int year = heldYear_ > 0 ? heldYear_ : workingDate().year();
  return day + u'-' + month + u'-' + QString::number(year);
}

QDate DateField::date() const {
  QDate d;
  return parseDateText(typed(), &d) ? d : QDate();
}

void DateField::setDate(const QDate& date) {
  heldYear_ = date.isValid() ? date.year() : 0;
  setText(dateText(date));
}

void DateField::setRange(const QDate& first, const QDate& last) {
  first_ = first;
  last_ = last;
}

void DateField::normalize() {
  QDate d;
  if (parseDateText(typed(), &d)) setText(dateText(d));
}

bool DateField::ownKey(QKeyEvent* event) {
  if (!isDateSeparator(event->text()) || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) return false;
  const int pos = cursorPosition();
  const QString shown = displayText();
  if (hasSelectedText()) {
    beep();
  } else if (pos == kMonthStart - 1 || pos == kYearStart - 1) {
    setCursorPosition(pos + 1);  // onto the next part
  } else if (pos == kMonthStart || pos == kYearStart) {
    // Typing the part's second digit has passed its dash already.
  } else if ((pos == 1 || pos == kMonthStart + 1) && shown.at(pos - 1).isDigit()) {
    // One digit typed is the whole day or month: "1/" is "01-".
    setSelection(pos - 1, 2);
    insert(u'0' + shown.at(pos - 1));
    setCursorPosition(pos + 2);
  } else {
    beep();
  }
  return true;
}

bool DateField::checkValue() {
  QDate d;
  if (!parseDateText(typed(), &d)) {
    MsgStop(QStringLiteral("La fecha ingresada no es válida, debe escribirse como dd-mm-aaaa - Verifique..."));
    return false;
  }
  if (d.isNull()) return true;
  const bool early = first_.isValid() && d < first_;
  const bool late = last_.isValid() && d > last_;
  if (!early && !late) return true;
  if (first_.isValid() && last_.isValid()) {
    MsgStop(QStringLiteral("La fecha debe estar entre el ") + dateText(first_) + QStringLiteral(" y el ") +
            dateText(last_) + QStringLiteral(" - Verifique..."));
  } else if (early) {
    MsgStop(QStringLiteral("La fecha no puede ser anterior al ") + dateText(first_) +
            QStringLiteral(" - Verifique..."));
  } else {
    MsgStop(QStringLiteral("La fecha no puede ser posterior al ") + dateText(last_) +
            QStringLiteral(" - Verifique..."));
  }
  return false;
}

// ---------------------------------------------------------------- Memo

Memo::Memo(QWidget* parent) : QPlainTextEdit(parent) {
  setTabChangesFocus(true);
  connect(this, &QPlainTextEdit::textChanged, this, [this] {
    if (onChange_ && hasFocus()) onChange_();
  });
}

QString Memo::value() const { return padded(toPlainText(), paddedWidth_); }

void Memo::setValue(const QString& text) { setPlainText(unpadded(screenText(text), &paddedWidth_)); }

bool Memo::fits(const QString& inserted) const {
  return cp1252Ok(inserted) && fitting(inserted).size() == inserted.size();
}

void Memo::keyPressEvent(QKeyEvent* event) {
  QString inserted = event->text();
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) inserted = QStringLiteral("\n");
  if (!inserted.isEmpty() && (inserted.at(0).isPrint() || inserted == QStringLiteral("\n")) &&
      !fits(inserted)) {
    beep();
    event->accept();
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

QString Memo::fitting(const QString& inserted) const {
  if (maxLength_ <= 0) return inserted;
  const int selected = int(textCursor().selectedText().size());
  const int room = std::max(0, maxLength_ - (int(toPlainText().size()) - selected));
  return inserted.left(room);
}

void Memo::insertFromMimeData(const QMimeData* source) {
  if (!source->hasText()) return;
  // A paste that does not fit keeps what fits and beeps, as a field does.
  const QString text = source->text();
  if (!cp1252Ok(text)) {
    beep();
    return;
  }
  const QString kept = fitting(text);
  if (kept.size() < text.size()) beep();
  if (kept.isEmpty()) return;
  QMimeData part;
  part.setText(kept);
  QPlainTextEdit::insertFromMimeData(&part);
}

void Memo::inputMethodEvent(QInputMethodEvent* event) {
  // A letter composed by the input method (an accent key, then the letter)
  // is typing: past the limit it is refused with the beep as a key is.
  const QString commit = event->commitString();
  if (!commit.isEmpty() && (!cp1252Ok(commit) || fitting(commit).size() < commit.size())) {
    beep();
    QInputMethodEvent none(QString(), {});
    QPlainTextEdit::inputMethodEvent(&none);
    event->accept();
    return;
  }
  QPlainTextEdit::inputMethodEvent(event);
}

void Memo::changeEvent(QEvent* event) {
  QPlainTextEdit::changeEvent(event);
  // Read-only, it shows on the window's colour, never in the typing colours.
  if (event->type() == QEvent::ReadOnlyChange) colors_.apply(this, hasFocus());
}

void Memo::setColors(const QColor& text, const QColor& background) { colors_.set(this, text, background); }

void Memo::focusInEvent(QFocusEvent* event) {
  QPlainTextEdit::focusInEvent(event);
  colors_.apply(this, true);
}

void Memo::focusOutEvent(QFocusEvent* event) {
  QPlainTextEdit::focusOutEvent(event);
  colors_.apply(this, false);
  const Qt::FocusReason reason = event->reason();
  if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && onLeft_) onLeft_();
}

// ---------------------------------------------------------------- Combo

Combo::Combo(QWidget* parent) : QComboBox(parent) {
  connect(this, &QComboBox::activated, this, [this] {
    if (onChange_) onChange_();
  });
}

void Combo::setItems(const QStringList& items, int position) {
  const QSignalBlocker block(this);
  clear();
  addItems(items);
  // Adding to an empty list selects the first entry by itself: undo that.
  setPosition(position);
}

void Combo::setPosition(int position) {
  setCurrentIndex(position >= 1 && position <= count() ? position - 1 : -1);
}

void Combo::setColors(const QColor& text, const QColor& background) {
  QPalette p = palette();
  if (text.isValid()) {
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::Text, text);
  }
  if (background.isValid()) {
    p.setColor(QPalette::Button, background);
    p.setColor(QPalette::Base, background);
  }
  setPalette(p);
}

// ---------------------------------------------------------------- CheckBox

CheckBox::CheckBox(QWidget* parent) : QCheckBox(parent) {
  connect(this, &QCheckBox::clicked, this, [this] {
    if (onChange_) onChange_();
  });
}

void CheckBox::setColor(const QColor& text) {
  QPalette p = palette();
  p.setColor(QPalette::WindowText, text);
  setPalette(p);
}

// ---------------------------------------------------------------- RadioGroup

RadioGroup::RadioGroup(QObject* owner, std::vector<QRadioButton*> buttons) : QObject(owner) {
  for (QRadioButton* b : buttons) {
    // Windows groups radios by the group's own list, not by the parent.
    b->setAutoExclusive(false);
    buttons_.emplace_back(b);
    // A click toggles the button before it is told: checked now, it was
    // not chosen before.
    connect(b, &QRadioButton::clicked, this, [this, b] { choose(b, b->isChecked()); });
    // Checked by the program as well: Tab enters on the button chosen now.
    connect(b, &QRadioButton::toggled, this, [this] { placeTabStop(); });
    b->installEventFilter(this);
  }
  placeTabStop();
}

void RadioGroup::choose(QRadioButton* button, bool changed) {
  for (auto& other : buttons_) {
    if (other && other != button) other->setChecked(false);
  }
  button->setChecked(true);
  placeTabStop();
  // A blank or a click on the button already chosen changes nothing.
  if (changed && onChange_) onChange_();
}

void RadioGroup::placeTabStop() {
  // Hidden: hidden by the program, whether or not its window shows yet.
  const auto reachable = [](const QRadioButton* b) { return b && b->isEnabled() && !b->isHidden(); };
  QRadioButton* stop = nullptr;
  for (auto& b : buttons_) {
    if (reachable(b) && b->isChecked()) stop = b;
  }
  for (auto& b : buttons_) {
    if (!stop && reachable(b)) stop = b;
  }
  for (auto& b : buttons_) {
    if (b) b->setFocusPolicy(b == stop ? Qt::StrongFocus : Qt::ClickFocus);
  }
}

bool RadioGroup::eventFilter(QObject* object, QEvent* event) {
  switch (event->type()) {
    case QEvent::EnabledChange:
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
      placeTabStop();
      return false;
    default:
      break;
  }
  if (event->type() != QEvent::KeyPress) return false;
  const auto* key = static_cast<QKeyEvent*>(event);
  if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
  int step = 0;
  switch (key->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up: step = -1; break;
    case Qt::Key_Right:
    case Qt::Key_Down: step = 1; break;
    default: return false;
  }
  const auto at =
      std::find_if(buttons_.begin(), buttons_.end(), [object](const QPointer<QRadioButton>& b) { return b == object; });
  if (at == buttons_.end()) return false;
  // Without a group of its own a button would only move the focus on, out
  // of the group as well: the group takes the arrows.
  const int n = int(buttons_.size());
  const int from = int(at - buttons_.begin());
  for (int i = 1; i < n; ++i) {
    QRadioButton* b = buttons_[size_t(((from + step * i) % n + n) % n)];
    if (!b || !b->isEnabled() || !b->isVisible()) continue;
    b->setFocus(step < 0 ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    choose(b, !b->isChecked());
    break;
  }
  return true;
}

int RadioGroup::value() const {
  for (size_t i = 0; i < buttons_.size(); ++i) {
    if (buttons_[i] && buttons_[i]->isChecked()) return int(i) + 1;
  }
  return 0;
}

void RadioGroup::setValue(int position) {
  for (size_t i = 0; i < buttons_.size(); ++i) {
    if (buttons_[i]) buttons_[i]->setChecked(int(i) + 1 == position);
  }
  placeTabStop();
}

QRadioButton* RadioGroup::button(int position) const {
  return position >= 1 && position <= count() ? buttons_[size_t(position - 1)].data() : nullptr;
}

void RadioGroup::setEnabled(bool enabled) {
  for (auto& b : buttons_) {
    if (b) b->setEnabled(enabled);
  }
}

void RadioGroup::setVisible(bool visible) {
  for (auto& b : buttons_) {
    if (b) b->setVisible(visible);
  }
}

// ---------------------------------------------------------------- Button

Button::Button(QWidget* parent) : QPushButton(parent) {
  setAutoDefault(false);
  connect(this, &QPushButton::clicked, this, [this] {
    if (onClick_) onClick_();
  });
}

void Button::setExit(bool exit) { setProperty("exit", exit); }

void Button::setCaption(const QString& caption) {
  caption_ = screenText(caption);
  layoutCaption();
}

void Button::setMultiLine(bool on) {
  multiLine_ = on;
  layoutCaption();
}

void Button::setBitmap(const QString& name) {
  const QPixmap pixmap = bitmap(name);
  setIcon(QIcon(pixmap));
  if (!pixmap.isNull()) {
    setIconSize(pixmap.size().boundedTo(size() - QSize(4, 4)));
    QPushButton::setText(QString());
  }
}

void Button::resizeEvent(QResizeEvent* event) {
  QPushButton::resizeEvent(event);
  if (multiLine_) layoutCaption();
}

void Button::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
    click();
    event->accept();
    return;
  }
  QPushButton::keyPressEvent(event);
}

void Button::layoutCaption() {
  if (!multiLine_ || caption_.contains(u'\n')) {
    QPushButton::setText(caption_);
    return;
  }
  const QFontMetrics fm(font());
  const int room = std::max(20, width() - 8);
  QStringList lines;
  QString line;
  for (const QString& word : caption_.split(u' ', Qt::SkipEmptyParts)) {
    const QString candidate = line.isEmpty() ? word : line + u' ' + word;
    if (!line.isEmpty() && fm.horizontalAdvance(candidate) > room) {
      lines << line;
      line = word;
    } else {
      line = candidate;
    }
  }
  if (!line.isEmpty()) lines << line;
  QPushButton::setText(lines.join(u'\n'));
}

// ---------------------------------------------------------------- Label

Label::Label(QWidget* parent) : QLabel(parent) { setTextFormat(Qt::PlainText); }

void Label::setText(const QString& text) { QLabel::setText(screenText(text)); }

void Label::setColor(const QColor& color) {
  // A disabled label keeps the style's grey, so that a link that cannot be
  // used looks it.
  QPalette p = palette();
  p.setColor(QPalette::Active, QPalette::WindowText, color);
  p.setColor(QPalette::Inactive, QPalette::WindowText, color);
  setPalette(p);
}

void Label::onClick(std::function<void()> action) {
  onClick_ = std::move(action);
  setCursor(onClick_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void Label::setElided(bool on) {
  elide_ = on;
  setWordWrap(false);
  update();
}

bool Label::isElided() const {
  return elide_ && fontMetrics().horizontalAdvance(text()) > contentsRect().width() - 2 * margin();
}

void Label::paintEvent(QPaintEvent* event) {
  if (!isElided()) {
    QLabel::paintEvent(event);
    return;
  }
  QPainter painter(this);
  const QRect r = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
  style()->drawItemText(&painter, r, int(QStyle::visualAlignment(layoutDirection(), alignment())), palette(),
                        isEnabled(), fontMetrics().elidedText(text(), Qt::ElideRight, r.width()), foregroundRole());
}

bool Label::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip && isElided()) {
    const QString own = toolTip();
    QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(),
                       own.isEmpty() ? text() : text() + u'\n' + own, this);
    return true;
  }
  return QLabel::event(event);
}

void Label::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  if (onClick_ && isEnabled()) onClick_();
}

// ---------------------------------------------------------------- Image

Image::Image(QWidget* parent) : QLabel(parent) { setAlignment(Qt::AlignCenter); }

Image::~Image() = default;

void Image::showPixmap(const QPixmap& pixmap) {
  if (movie_) {
    movie_->stop();
    QLabel::setMovie(nullptr);
    delete movie_;
    movie_ = nullptr;
  }
  setPixmap(pixmap);
}

bool Image::setBitmap(const QString& name) {
  const QPixmap p = bitmap(name);
  showPixmap(p);
  return !p.isNull();
}

bool Image::setIcon(const QString& name) {
  const QIcon i = icon(name);
  const QSize s = size().isEmpty() ? QSize(32, 32) : size();
  showPixmap(i.isNull() ? QPixmap() : i.pixmap(s.boundedTo(QSize(256, 256))));
  return !i.isNull();
}

bool Image::setImageFile(const QString& path) {
  const QPixmap p(path);
  showPixmap(p);
  return !p.isNull();
}

bool Image::play(const QString& path) {
  showPixmap(QPixmap());
  movie_ = new QMovie(path, QByteArray(), this);
  if (!movie_->isValid()) {
    delete movie_;
    movie_ = nullptr;
    return false;
  }
  QLabel::setMovie(movie_);
  movie_->start();
  return true;
}

void Image::clear() { showPixmap(QPixmap()); }

void Image::setScaled(bool scaled) {
  scaled_ = scaled;
  setScaledContents(scaled);
}

bool Image::isEmpty() const { return !movie_ && pixmap().isNull(); }

// ---------------------------------------------------------------- Folder

Folder::Folder(QWidget* parent) : QTabWidget(parent) {}

QWidget* Folder::addPage(const QString& pageTemplate, const QString& title) {
  auto* page = new QWidget;
  loadTemplate(pageTemplate, page);
  addTab(page, title);
  return page;
}

QWidget* Folder::page(int n) const { return widget(n - 1); }

}  // namespace kit::gui
