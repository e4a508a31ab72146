// Entry fields, combo boxes and date fields of a template dialog, driven by
// the scripted user through mouse and keyboard.
#include <QApplication>
#include <QClipboard>
#include <QDirIterator>
#include <QFileInfo>
#include <QScopeGuard>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyleOption>

#include <gtest/gtest.h>

#include "kit/gui/dialog.h"
#include "kit/gui/fonts.h"
#include "kit/gui/messages.h"
#include "kit/gui/text.h"
#include "scripted_user.h"

using namespace Qt::StringLiterals;
using kit::gui::Dialog;
using testsupport::Answer;
using testsupport::Box;
using testsupport::DialogDriver;
using testsupport::ScriptedUser;

namespace {

// KITCAMPOS: 10 a checked field, 11 "99999999", 12 free, 100 a list,
// 20 a date, 30 "&Grabar", 31 "&Salir" (an exit).
struct FieldDialog {
  Dialog dialog{u"KITCAMPOS"_s};
  int saves = 0;
  int checks = 0;

  FieldDialog() {
    dialog.entry(10)->setCheck([this] {
      ++checks;
      if (dialog.entry(10)->value() != u"MAL"_s) return true;
      kit::gui::MsgStop(u"El valor no es válido - Verifique..."_s);
      return false;
    });
    dialog.onButton(30, [this] { ++saves; });
    dialog.onButton(31, [this] { dialog.reject(); });
  }
};

// KITCAMPOS under a scripted user.
struct Campos {
  ScriptedUser user;
  Dialog dialog{u"KITCAMPOS"_s};

  int run(std::function<void(DialogDriver&)> steps) { return user.run(dialog, std::move(steps)); }
};

TEST(Fields, CheckRefusesToBeLeftButNeverTrapsTheWaysOut) {
  // Tab and a click on an ordinary button both stay in the field, and the
  // button does nothing.
  {
    ScriptedUser user;
    FieldDialog f;
    user.expectBox({.kind = Box::Stop, .text = u"El valor no es válido - Verifique..."_s});
    user.expectBox({.kind = Box::Stop, .text = u"El valor no es válido - Verifique..."_s});
    user.onDialog(u"KITCAMPOS"_s, [&](DialogDriver& d) {
      d.type(10, u"MAL"_s);
      d.key(Qt::Key_Tab);
      EXPECT_EQ(d.focused(), d.control(10));
      d.press(30);
      EXPECT_EQ(d.focused(), d.control(10));
      EXPECT_EQ(f.saves, 0);
      // Once corrected, the same click goes through.
      d.retype(10, u"BIEN"_s);
      d.press(30);
      EXPECT_EQ(f.saves, 1);
      d.press(31);
    });
    f.dialog.exec();
  }
  // The exit button, Escape and the close box leave without asking.
  const std::vector<std::function<void(DialogDriver&)>> exits = {
      [](DialogDriver& d) { d.press(31); },
      [](DialogDriver& d) { d.escape(); },
      [](DialogDriver& d) { d.closeBox(); },
  };
  for (size_t i = 0; i < exits.size(); ++i) {
    SCOPED_TRACE(i);
    ScriptedUser user;  // no box is expected
    FieldDialog f;
    user.onDialog(u"KITCAMPOS"_s, [&](DialogDriver& d) {
      d.type(10, u"MAL"_s);
      exits[i](d);
      EXPECT_FALSE(d.isOpen());
    });
    EXPECT_EQ(f.dialog.exec(), QDialog::Rejected);
    EXPECT_EQ(f.checks, 0);
    EXPECT_EQ(f.saves, 0);
  }
}

TEST(Fields, PicturesFilterWhatIsTyped) {
  struct Case {
    QString picture;
    QString typed;
    QString value;
  };
  const std::vector<Case> cases = {
      {u"99999999"_s, u"12a345678"_s, u"12345678"_s},  // digits only, 8 at most
      {u"@!"_s, u"peña"_s, u"PEÑA"_s},
      {u"99.99"_s, u"7,5"_s, u"7.5"_s},
      {u"99-99999999-9"_s, u"20123456783"_s, u"20-12345678-3"_s},
      {u"@R ##.###.###"_s, u"12345678"_s, u"12345678"_s},
      // Windows-1252 holds "€" and "ñ" but not "Ω" or "→".
      {QString(), u"a€Ωñ→b"_s, u"a€ñb"_s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture.toStdString());
    Campos c2;
    Dialog& dialog = c2.dialog;
    dialog.entry(12)->setPicture(c.picture);
    dialog.entry(12)->setAutoSkip(false);
    c2.run([&](DialogDriver& d) {
      d.type(12, c.typed);
      EXPECT_EQ(dialog.entry(12)->value(), c.value);
    });
  }
}

// A selected text (reached with Tab, or after Ctrl+A) is replaced only by
// what the picture takes: a refused key leaves the old value in place.
TEST(Fields, ASelectedTextIsReplacedOnlyByWhatThePictureTakes) {
  struct Case {
    const char* name;
    QString picture;
    double number;  // shown through the picture
    enum { CtrlA, Tab, Click } reached;  // Tab: from field 11
    QString typed;
    QString text;   // afterwards
  };
  const std::vector<Case> cases = {
      {"letter over a whole grade", u"99"_s, 7, Case::CtrlA, u"a"_s, u" 7"_s},
      {"letter over a whole grade by tab", u"99"_s, 7, Case::Tab, u"x"_s, u" 7"_s},
      {"minus over a whole grade", u"99"_s, 7, Case::CtrlA, u"-"_s, u" 7"_s},
      {"minus then digit", u"99"_s, 7, Case::CtrlA, u"-3"_s, u"3"_s},
      {"letter over an average", u"99.99"_s, 7.5, Case::Tab, u"b"_s, u" 7.50"_s},
      {"minus over an average", u"99.99"_s, 7.5, Case::CtrlA, u"-"_s, u" 7.50"_s},
      {"digits replace it", u"99.99"_s, 7.5, Case::CtrlA, u"8.25"_s, u"8.25"_s},
      {"a first key clears it only when taken", u"@K 99"_s, 4, Case::Click, u"z"_s, u" 4"_s},
      {"a first key taken clears it", u"@K 99"_s, 4, Case::Click, u"5"_s, u"5"_s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Campos campos;
    kit::gui::Entry* e = campos.dialog.entry(12);
    e->setPicture(c.picture);
    e->setNumeric(true);
    e->setAutoSkip(false);
    e->setNumber(c.number);
    campos.run([&](DialogDriver& d) {
      if (c.reached == Case::Tab) {
        d.click(11);
        d.key(Qt::Key_Tab);
        ASSERT_EQ(d.focused(), d.control(12));
      } else {
        d.click(12);
        if (c.reached == Case::CtrlA) d.key(Qt::Key_A, Qt::ControlModifier);
      }
      if (c.reached != Case::Click) {
        EXPECT_TRUE(e->hasSelectedText());
      }
      d.typeHere(c.typed);
      EXPECT_EQ(e->text(), c.text);
    });
  }
}

// A limit beyond the picture refuses the key that would pass it and says why.
TEST(Fields, ALimitRefusesTheKeyThatPassesItAndSaysWhy) {
  Campos campos;
  kit::gui::Entry* e = campos.dialog.entry(12);
  e->setPicture(u"99"_s);
  e->setNumeric(true);
  e->setAutoSkip(false);
  e->setLimit([](const QString& text) {
    return text.trimmed().toInt() > 10 ? u"No más de 10 - Verifique..."_s : QString();
  });
  QStringList changes;
  e->onChange([&] { changes << e->text(); });
  campos.user.expectBox({.kind = Box::Stop, .text = u"No más de 10 - Verifique..."_s});
  campos.user.expectBox({.kind = Box::Stop, .text = u"No más de 10 - Verifique..."_s});
  campos.run([&](DialogDriver& d) {
    d.type(12, u"11"_s);
    EXPECT_EQ(e->text(), u"1"_s);
    EXPECT_EQ(d.focused(), d.control(12)) << "the box gives the focus back";
    // What the box was about is selected: a click and a key replace it.
    EXPECT_EQ(e->selectedText(), u"1"_s);
    d.click(12);
    d.typeHere(u"3"_s);
    EXPECT_EQ(e->text(), u"3"_s);
    // After the box a key alone replaces it too.
    d.typeHere(u"4"_s);
    EXPECT_EQ(e->text(), u"3"_s) << "34 passes the limit";
    EXPECT_EQ(e->selectedText(), u"3"_s);
    d.typeHere(u"5"_s);
    EXPECT_EQ(e->text(), u"5"_s);
  });
  campos.user.verifyDone();
  EXPECT_EQ(changes, (QStringList{u"1"_s, u"3"_s, u"5"_s})) << "the refused keys changed nothing";
}

// A number or a date that takes the focus, however it takes it, is typed
// over: the first key replaces it. A date is typed over digit by digit from
// where the cursor stands.
TEST(Fields, ANumberOrADateThatTakesTheFocusIsTypedOver) {
  enum How { Click, Tab, Opening, OpeningThenClick, ClickThenHome, ClickHomeRight2 };
  struct Case {
    const char* name;
    int id;       // 12 the number " 7.50", 20 the date 05-03-2024
    How how;
    QString typed;
    QString text;  // before leaving
  };
  const std::vector<Case> cases = {
      {"number by a click", 12, Click, u"8"_s, u"8"_s},
      {"number by tab", 12, Tab, u"8.25"_s, u"8.25"_s},
      {"number focused as the dialog opens", 12, Opening, u"8"_s, u"8"_s},
      {"number focused as the dialog opens, then clicked", 12, OpeningThenClick, u"3"_s, u"3"_s},
      {"date by a click", 20, Click, u"18122026"_s, u"18-12-2026"_s},
      {"date by tab", 20, Tab, u"18122026"_s, u"18-12-2026"_s},
      {"date focused as the dialog opens", 20, Opening, u"18122026"_s, u"18-12-2026"_s},
      {"date focused as the dialog opens, then clicked", 20, OpeningThenClick, u"18122026"_s, u"18-12-2026"_s},
      {"date from its start", 20, ClickThenHome, u"18122026"_s, u"18-12-2026"_s},
      // The cursor passes the dash by itself: two steps reach the month.
      {"date from its month", 20, ClickHomeRight2, u"12"_s, u"05-12-2024"_s},
      {"date with its dashes typed", 20, ClickThenHome, u"18-12-2026"_s, u"18-12-2026"_s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Campos campos;
    Dialog& dialog = campos.dialog;
    kit::gui::Entry* number = dialog.entry(12);
    number->setPicture(u"99.99"_s);
    number->setNumber(7.5);
    dialog.dateField(20)->setDate(QDate(2024, 3, 5));
    auto* e = dialog.entry(c.id);
    e->setAutoSkip(false);
    if (c.how == Opening || c.how == OpeningThenClick) dialog.onInit([e] { e->setFocus(); });
    campos.run([&](DialogDriver& d) {
      switch (c.how) {
        case Tab:
          d.click(11);
          d.key(Qt::Key_Tab);
          if (c.id == 20) {  // on past the number and the list
            d.key(Qt::Key_Tab);
            d.key(Qt::Key_Tab);
          }
          break;
        case Opening: break;
        case OpeningThenClick:
        case Click: d.click(c.id); break;
        case ClickThenHome:
        case ClickHomeRight2:
          d.click(c.id);
          d.key(Qt::Key_Home);
          if (c.how == ClickHomeRight2) {
            d.key(Qt::Key_Right);
            d.key(Qt::Key_Right);
          }
          break;
      }
      ASSERT_EQ(d.focused(), e);
      d.typeHere(c.typed);
      EXPECT_EQ(e->text(), c.text);
    });
  }
  // A further click places the cursor, and a digit goes in there.
  Campos campos;
  kit::gui::Entry* number = campos.dialog.entry(12);
  number->setPicture(u"99.99"_s);
  number->setNumber(7.5);
  campos.run([&](DialogDriver& d) {
    d.click(12);
    EXPECT_TRUE(number->hasSelectedText());
    d.click(12);
    EXPECT_FALSE(number->hasSelectedText());
    d.key(Qt::Key_Backspace);
    d.typeHere(u"5"_s);
    EXPECT_EQ(number->text(), u" 7.55"_s);
  });
}

TEST(Fields, MultiLineEditKeepsItsMaximumAndTheCodePage) {
  Campos campos;
  Dialog& dialog = campos.dialog;
  kit::gui::Memo* memo = dialog.memo(40);
  EXPECT_EQ(memo->maxLength(), 6);
  campos.run([&](DialogDriver& d) {
    d.type(40, u"ab→c\nde"_s);
    EXPECT_EQ(memo->value(), u"abc\nde"_s);
    d.typeHere(u"fgh"_s);  // full: nothing more goes in
    EXPECT_EQ(memo->value(), u"abc\nde"_s);
  });
}

TEST(Fields, TypedFullFieldPassesFocusOnAndNumbersShowThroughThePicture) {
  Campos campos;
  Dialog& dialog = campos.dialog;
  dialog.entry(10)->setPicture(u"99.99"_s);
  dialog.entry(10)->setNumber(7.5);
  EXPECT_EQ(dialog.entry(10)->text(), u" 7.50"_s);
  dialog.entry(12)->setPassword(true);
  campos.run([&](DialogDriver& d) {
    d.type(11, u"1234567"_s);
    EXPECT_EQ(d.focused(), d.control(11));
    d.typeHere(u"8"_s);
    EXPECT_EQ(d.focused(), d.control(12));
    d.typeHere(u"secreta"_s);
    EXPECT_EQ(dialog.entry(12)->value(), u"secreta"_s);
    EXPECT_EQ(dialog.entry(12)->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(dialog.entry(12)->displayText().contains(u"secreta"_s));
    d.retype(10, u"8"_s);
    d.key(Qt::Key_Tab);
    EXPECT_EQ(dialog.entry(10)->text(), u" 8.00"_s);
    EXPECT_DOUBLE_EQ(dialog.entry(10)->number(), 8.0);
  });
}

// A field typed full passes the focus on by itself. The Tab or Enter that
// a person presses next, to confirm the field, confirms that pass and moves
// no further; the next control keeps its value selected, so that typing
// replaces it. Shift+Tab goes back; a key or a click in the next control
// ends the pass, and Tab then moves on as usual. Keys and clicks go through
// the dialog's window.
TEST(Fields, ATabOrEnterRightAfterAFullFieldPassedTheFocusOnMovesNoFurther) {
  struct Kind {
    const char* name;
    int id;          // the field typed full
    QString picture; // empty: a plain text of 4 characters
    QString typed;
    QString text;    // the full field's text
    int next;        // where the pass goes
    int after;       // the control after it
  };
  // (A free text never passes on: see the test after this one.)
  const std::vector<Kind> kinds = {
      {"digits", 10, u"99999999"_s, u"12345678"_s, u"12345678"_s, 11, 12},
      {"a number", 10, u"99.99"_s, u"12.50"_s, u"12.50"_s, 11, 12},
      {"fixed characters", 10, u"99-99999999-9"_s, u"20123456783"_s, u"20-12345678-3"_s, 11, 12},
      {"digits before a list", 12, u"99999999"_s, u"12345678"_s, u"12345678"_s, 100, 20},
      {"a date before a button", 20, QString(), u"18122026"_s, u"18-12-2026"_s, 30, 31},
  };
  enum Ends { Next, Full, After };
  struct Key {
    const char* name;
    Qt::Key key;  // Key_unknown: a click on the next control
    Qt::KeyboardModifiers modifiers;
    bool typedFirst;  // a digit typed in the next control first
    Ends ends;        // where the focus is after the key (and a Tab after the digit or click)
    bool composedFirst = false;  // a letter composed by the input method there first
  };
  const std::vector<Key> keys = {
      {"Tab", Qt::Key_Tab, Qt::NoModifier, false, Next},
      {"Enter", Qt::Key_Return, Qt::NoModifier, false, Next},
      {"the keypad's Enter", Qt::Key_Enter, Qt::KeypadModifier, false, Next},
      {"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier, false, Full},
      {"a digit, then Tab", Qt::Key_Tab, Qt::NoModifier, true, After},
      {"a letter composed with an accent key, then Tab", Qt::Key_Tab, Qt::NoModifier, false, After, true},
      {"a click, then Tab", Qt::Key_unknown, Qt::NoModifier, false, After},
  };
  for (const Kind& k : kinds) {
    for (const Key& key : keys) {
      SCOPED_TRACE(std::string(k.name) + ", " + key.name);
      Campos campos;
      Dialog& dialog = campos.dialog;
      kit::gui::Entry* full = dialog.entry(k.id);
      if (!k.picture.isEmpty()) full->setPicture(k.picture);
      dialog.entry(11)->setPicture(u"99999999"_s);
      dialog.entry(11)->setValue(u"87654321"_s);
      dialog.combo(100)->setPosition(2);
      dialog.memo(40)->setVisible(false);  // the date passes on to "Grabar"
      int saves = 0;
      dialog.onButton(30, [&] { ++saves; });
      campos.run([&](DialogDriver& plain) {
        DialogDriver d = plain.throughWindow();
        d.click(k.id);
        d.typeHere(k.typed);
        ASSERT_EQ(d.focused(), d.control(k.next)) << "the full field passed the focus on";
        // The window had only clicks so far: the control reached still
        // draws its focus frame, as after Tab.
        QStyleOption drawn;
        drawn.initFrom(d.control(k.next));
        EXPECT_TRUE(drawn.state & QStyle::State_KeyboardFocusChange) << "the control reached shows its focus frame";
        if (key.key == Qt::Key_unknown) {
          d.click(k.next);
          // A click on a list opens it; the person closes it again.
          if (auto* list = qobject_cast<QComboBox*>(d.control(k.next))) list->hidePopup();
          d.key(Qt::Key_Tab);
        } else if (key.typedFirst || key.composedFirst) {
          if (key.typedFirst) d.typeHere(u"5"_s);
          if (key.composedFirst) d.compose(u"é"_s);
          d.key(key.key, key.modifiers);
        } else {
          d.key(key.key, key.modifiers);
        }
        const int ends = key.ends == Next ? k.next : key.ends == Full ? k.id : k.after;
        EXPECT_EQ(d.focused(), d.control(ends));
        EXPECT_EQ(full->text(), k.text);
        if (key.ends != Next) return;
        EXPECT_EQ(saves, 0) << "Enter confirmed the date; it pressed no button";
        EXPECT_EQ(dialog.combo(100)->position(), 2);
        if (k.next != 11) return;
        auto* next = dialog.entry(11);
        EXPECT_EQ(next->selectedText(), u"87654321"_s);
        d.typeHere(u"9"_s);
        EXPECT_EQ(next->text(), u"9"_s) << "typing replaces the selected value";
        d.key(Qt::Key_Tab);
        EXPECT_EQ(d.focused(), d.control(k.after)) << "a Tab after typing moves on";
      });
    }
  }
}

// No key typed into a field reaches another control unless the person moved
// there. A field passes the focus on by itself only where its value has a
// fixed length: a date, fixed characters, a code or number whose picture is
// full, and only once its last position is typed. Any other field is a free
// text whose width is a limit: it stops at its last position and beeps at
// the next key, and Tab, Enter or the keypad's Enter move on as usual. A
// field filled at a middle position, or by a paste, stops there as well.
// Every kind of field, every way of filling it and every key that moves on,
// through the dialog's window; then the next text, which must land whole in
// the next field.
// A multi-line text keeps to its limit however the text arrives: a key, a
// letter composed by the input method (an accent key, then the letter), a
// paste. What fits goes in; what does not is refused with the beep (a paste
// keeps what fits, as a single-line field's does); a letter outside the code
// page goes nowhere. Every way, with room for none, one and several letters.
TEST(Fields, AMultiLineTextKeepsToItsLimitHoweverTheTextArrives) {
  enum Way { Key, Composed, Paste };
  struct Arrival {
    const char* name;
    Way way;
    QString text;
  };
  const std::vector<Arrival> arrivals = {
      {"a key", Key, u"é"_s},
      {"a composed letter", Composed, u"é"_s},
      {"a composed capital", Composed, u"Ñ"_s},
      {"a paste of one letter", Paste, u"ñ"_s},
      {"a paste of three letters", Paste, u"xyz"_s},
      {"a composed letter outside the code page", Composed, u"ā"_s},
  };
  const std::vector<std::pair<QString, const char*>> starts = {
      {u"abcdef"_s, "full"},
      {u"abcde"_s, "one position left"},
      {u"ab\nc"_s, "two positions left after a line break"},
  };
  constexpr int kLimit = 6;
  for (const Arrival& a : arrivals) {
    for (const auto& [start, startName] : starts) {
      SCOPED_TRACE(std::string(a.name) + " into a text " + startName);
      Campos campos;
      kit::gui::Memo* memo = campos.dialog.memo(40);
      ASSERT_EQ(memo->maxLength(), kLimit);
      // The rule: what the limit leaves room for, never a letter outside the code page.
      const bool codePage = a.text != u"ā"_s;
      const int room = kLimit - int(start.size());
      const QString goesIn = !codePage ? QString() : a.way == Paste ? a.text.left(room) : a.text.size() <= room ? a.text : QString();
      const bool beeps = goesIn.size() < a.text.size();
      campos.run([&](DialogDriver& plain) {
        DialogDriver d = plain.throughWindow();
        d.type(40, start);
        ASSERT_EQ(memo->value(), start);
        const int before = campos.user.beeps();
        switch (a.way) {
          case Key: d.typeHere(a.text); break;
          case Composed: d.compose(a.text); break;
          case Paste:
            QApplication::clipboard()->setText(a.text);
            d.key(Qt::Key_V, Qt::ControlModifier);
            break;
        }
        EXPECT_EQ(memo->value(), start + goesIn);
        EXPECT_EQ(campos.user.beeps() - before, beeps ? 1 : 0);
        EXPECT_EQ(d.focused(), memo);
      });
    }
  }
}

TEST(Fields, OnlyAFieldOfFixedLengthPassesOnAndAFreeTextStopsAtItsEnd) {
  struct Kind {
    const char* name;
    int id;           // the field filled; the next control takes the next text
    int next;
    QString picture;  // empty: a plain text of 6 characters
    bool numeric;
    bool autoSkip;
    bool fixed;       // the rule: its value has a fixed length, and passing on is not turned off
    bool masked;      // its positions are fixed (typed over, never inserted)
    QString full;     // keys that fill it; a middle fill types the first key after the rest
    QString shown;    // what it shows once full
    QString more;     // a further key its position would take
  };
  const std::vector<Kind> kinds = {
      {"a free text", 10, 11, QString(), false, true, false, false, u"abcdef"_s, u"abcdef"_s, u"g"_s},
      {"an upper-case free text", 10, 11, u"@!"_s, false, true, false, false, u"díaz p"_s, u"DÍAZ P"_s, u"q"_s},
      {"a free text written as a picture", 10, 11, u"@! XXXXXX"_s, false, true, false, false, u"abc de"_s,
       u"ABC DE"_s, u"f"_s},
      {"a code of digits", 10, 11, u"999999"_s, false, true, true, false, u"123456"_s, u"123456"_s, u"7"_s},
      {"a code of letters", 10, 11, u"AAA"_s, false, true, true, false, u"abc"_s, u"abc"_s, u"d"_s},
      {"a number with decimals", 10, 11, u"99.99"_s, true, true, true, false, u"12.50"_s, u"12.50"_s, u"7"_s},
      {"a whole number", 10, 11, u"99"_s, true, true, true, false, u"10"_s, u"10"_s, u"7"_s},
      {"a code that is accepted on leaving", 10, 11, u"999999"_s, false, false, false, false, u"123456"_s,
       u"123456"_s, u"7"_s},
      {"fixed characters", 10, 11, u"99-99999999-9"_s, false, true, true, true, u"20123456783"_s,
       u"20-12345678-3"_s, u"9"_s},
      {"a date", 20, 40, QString(), false, true, true, true, u"18122026"_s, u"18-12-2026"_s, u"1"_s},
  };
  enum Fill { Typed, AtAMiddlePosition, Pasted, PastedLonger };
  const std::vector<std::pair<Fill, const char*>> fills = {
      {Typed, "typed to its end"},
      {AtAMiddlePosition, "typed full at a middle position"},
      {Pasted, "pasted whole"},
      {PastedLonger, "pasted longer than it holds"},
  };
  struct Key {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  };
  const std::vector<Key> keys = {
      {"Tab", Qt::Key_Tab, Qt::NoModifier},
      {"Enter", Qt::Key_Return, Qt::NoModifier},
      {"the keypad's Enter", Qt::Key_Enter, Qt::KeypadModifier},
  };
  int cases = 0;
  for (const Kind& k : kinds) {
    for (const auto& [fill, fillName] : fills) {
      // Fixed characters are typed over in place, never inserted or pasted.
      if (k.masked && fill != Typed) continue;
      for (const Key& key : keys) {
        SCOPED_TRACE(std::string(k.name) + ", " + fillName + ", then " + key.name);
        ++cases;
        Campos campos;
        Dialog& dialog = campos.dialog;
        kit::gui::Entry* field = dialog.entry(k.id);
        if (k.id == 10) {
          field->setPicture(k.picture);
          if (field->picture().length() == 0) field->setMaxLength(6);  // a width without positions
          field->setNumeric(k.numeric);
          field->setAutoSkip(k.autoSkip);
        }
        // The next controls: a plain text and a memo without limits.
        kit::gui::Entry* nextEntry = dialog.entry(11);
        nextEntry->setPicture(QString());
        nextEntry->setMaxLength(32767);
        dialog.memo(40)->setMaxLength(0);
        auto nextText = [&] {
          return k.next == 11 ? nextEntry->text() : dialog.memo(40)->toPlainText();
        };
        // The rule: only a fixed length typed to its end passes on.
        const bool passes = k.fixed && fill == Typed;
        // Whatever the fill, the field holds what fits (a longer paste is cut).
        const QString expected = k.shown;
        campos.run([&](DialogDriver& plain) {
          DialogDriver d = plain.throughWindow();
          d.click(k.id);
          ASSERT_EQ(d.focused(), d.control(k.id));
          const int before = campos.user.beeps();
          switch (fill) {
            case Typed: d.typeHere(k.full); break;
            case AtAMiddlePosition:
              d.typeHere(k.full.mid(1));
              d.key(Qt::Key_Home);
              d.typeHere(k.full.left(1));
              break;
            case Pasted:
            case PastedLonger:
              QApplication::clipboard()->setText(fill == Pasted ? k.full : k.full + k.more + k.more);
              d.key(Qt::Key_V, Qt::ControlModifier);
              break;
          }
          EXPECT_EQ(field->text(), expected);
          EXPECT_EQ(campos.user.beeps() - before, fill == PastedLonger ? 1 : 0)
              << "a paste that does not fit beeps; nothing else did";
          if (passes) {
            EXPECT_EQ(d.focused(), d.control(k.next)) << "a full field of fixed length passes on";
          } else {
            ASSERT_EQ(d.focused(), d.control(k.id)) << "the field stops at its last position";
            const int full = campos.user.beeps();
            d.typeHere(k.more);
            EXPECT_EQ(field->text(), expected) << "a key past the last position goes nowhere";
            EXPECT_EQ(campos.user.beeps() - full, 1) << "and beeps";
            EXPECT_EQ(d.focused(), d.control(k.id));
            EXPECT_TRUE(nextText().isEmpty()) << "nothing reached the next control";
          }
          d.key(key.key, key.modifiers);
          EXPECT_EQ(d.focused(), d.control(k.next)) << (passes ? "the key confirms the pass" : "the key moves on");
          d.typeHere(u"siguiente"_s);
          EXPECT_EQ(nextText(), u"siguiente"_s) << "the next text is whole in the next control";
          EXPECT_EQ(field->text(), expected) << "and the field keeps its own";
        });
      }
    }
  }
  EXPECT_EQ(cases, 3 * (8 * 4 + 2 * 1));
}

// A value with fixed characters may be typed as it is written: the
// character the cursor has just passed (the digit before it moved past it)
// is taken without a beep, as a date takes its dashes; any other character
// there is refused with the beep, and the value is the same either way.
TEST(Fields, AValueTypedWithItsFixedCharactersTakesThemWithoutABeep) {
  struct Case {
    const char* name;
    int id;
    QString picture;  // empty: the date field
    QString typed;
    QString shown;
    int beeps;        // the rule: one for each character no position takes
  };
  const std::vector<Case> cases = {
      {"a CUIL typed without its dashes", 10, u"99-99999999-9"_s, u"20123456789"_s, u"20-12345678-9"_s, 0},
      {"a CUIL typed with its dashes", 10, u"99-99999999-9"_s, u"20-12345678-9"_s, u"20-12345678-9"_s, 0},
      {"a CUIL typed with other separators", 10, u"99-99999999-9"_s, u"20/12345678/9"_s, u"20-12345678-9"_s, 2},
      {"a CUIL with a dash typed twice", 10, u"99-99999999-9"_s, u"20--12345678-9"_s, u"20-12345678-9"_s, 1},
      {"a CUIL with a key refused before its dash", 10, u"99-99999999-9"_s, u"20ā-12345678-9"_s, u"20-12345678-9"_s, 2},
      {"a date typed with its dashes", 20, QString(), u"05-03-2010"_s, u"05-03-2010"_s, 0},
      {"a date typed without them", 20, QString(), u"05032010"_s, u"05-03-2010"_s, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Campos campos;
    kit::gui::Entry* field = campos.dialog.entry(c.id);
    if (!c.picture.isEmpty()) field->setPicture(c.picture);
    campos.run([&](DialogDriver& plain) {
      DialogDriver d = plain.throughWindow();
      d.click(c.id);
      const int before = campos.user.beeps();
      d.typeHere(c.typed);
      EXPECT_EQ(field->text(), c.shown);
      EXPECT_EQ(campos.user.beeps() - before, c.beeps);
      EXPECT_NE(d.focused(), field) << "the full value passed the focus on";
    });
  }
}

// A refused pass is no pass: the field that kept the focus takes Tab as
// ever, and only a pass the check let through is confirmed.
TEST(Fields, AFullFieldWhoseCheckKeepsTheFocusTakesTheNextTabAsUsual) {
  ScriptedUser user;
  FieldDialog f;
  f.dialog.entry(10)->setPicture(u"AAA"_s);  // a code of three letters
  user.expectBox({.kind = Box::Stop, .text = u"El valor no es válido - Verifique..."_s});
  user.expectBox({.kind = Box::Stop, .text = u"El valor no es válido - Verifique..."_s});
  user.onDialog(u"KITCAMPOS"_s, [&](DialogDriver& plain) {
    DialogDriver d = plain.throughWindow();
    d.click(10);
    d.typeHere(u"MAL"_s);
    EXPECT_EQ(d.focused(), d.control(10)) << "refused: the pass did not happen";
    d.key(Qt::Key_Tab);  // the check refuses again
    EXPECT_EQ(d.focused(), d.control(10));
    d.retype(10, u"BIE"_s);
    EXPECT_EQ(d.focused(), d.control(11));
    d.key(Qt::Key_Tab);
    EXPECT_EQ(d.focused(), d.control(11));
    d.press(31);
  });
  f.dialog.exec();
  user.verifyDone();
  EXPECT_EQ(f.checks, 3);
}

// The arrow keys choose in a radio group as on any desktop: the next or the
// button before, round the group, past a disabled or hidden one, and the
// choice's action runs; they never leave the group.
TEST(Fields, ArrowKeysChooseInARadioGroupAndRunItsAction) {
  Campos campos;
  Dialog& dialog = campos.dialog;
  dialog.resize(dialog.width() + 130, dialog.height());
  std::vector<QRadioButton*> radios;
  for (int i = 0; i < 4; ++i) {
    auto* r = new QRadioButton(u"Opción %1"_s.arg(i + 1), &dialog);
    r->setObjectName(u"c%1"_s.arg(201 + i));
    r->setGeometry(dialog.width() - 120, 10 + 24 * i, 100, 20);
    radios.push_back(r);
  }
  auto* group = new kit::gui::RadioGroup(&dialog, radios);
  std::vector<int> chosen;  // the value each time the action ran
  group->onChange([&] { chosen.push_back(group->value()); });
  radios[2]->setEnabled(false);
  radios[3]->setVisible(false);
  campos.run([&](DialogDriver& plain) {
    DialogDriver d = plain.throughWindow();
    d.click(201);
    ASSERT_EQ(d.focused(), radios[0]);
    struct Step {
      Qt::Key key;
      int value;  // the button chosen, which has the focus
    };
    const std::vector<Step> steps = {
        {Qt::Key_Right, 2},
        {Qt::Key_Right, 1},  // past the disabled and the hidden one, round to the first
        {Qt::Key_Left, 2},   // round the other way
        {Qt::Key_Up, 1},
        {Qt::Key_Down, 2},
    };
    for (const Step& step : steps) {
      d.key(step.key);
      EXPECT_EQ(group->value(), step.value);
      EXPECT_EQ(d.focused(), radios[size_t(step.value - 1)]);
    }
    EXPECT_EQ(chosen, (std::vector<int>{1, 2, 1, 2, 1, 2}));
    EXPECT_FALSE(radios[0]->isChecked());
  });
}

// A radio group is one Tab stop, as on the desktop: Tab and Shift+Tab enter
// it on the chosen button (the first that can take the focus while none is
// chosen or the chosen one cannot) and leave it for the control after or
// before it; the arrows choose; a blank on the chosen button chooses no
// other; a click chooses the button clicked, which Tab then enters on. Every
// state of the group, through the dialog's window; the group sits between
// fields 12 and the list 100.
TEST(Fields, ARadioGroupIsOneTabStopEnteredOnTheChosenButton) {
  struct State {
    const char* name;
    int chosen;             // 0: none
    int disabled = 0;       // a button that cannot take the focus
    int hidden = 0;
    int stop;               // the rule: the button Tab enters on
  };
  const std::vector<State> states = {
      {"the first chosen", 1, 0, 0, 1},
      {"the second chosen", 2, 0, 0, 2},
      {"the last chosen", 3, 0, 0, 3},
      {"none chosen", 0, 0, 0, 1},
      {"none chosen, the first hidden", 0, 0, 1, 2},
      {"the chosen one disabled", 2, 2, 0, 1},
      {"the first disabled, the last chosen", 3, 1, 0, 3},
  };
  for (const State& st : states) {
    SCOPED_TRACE(st.name);
    Campos campos;
    Dialog& dialog = campos.dialog;
    dialog.resize(dialog.width() + 130, dialog.height());
    std::vector<QRadioButton*> radios;
    QWidget* before = dialog.entry(12);
    for (int i = 0; i < 3; ++i) {
      auto* r = new QRadioButton(u"Opción %1"_s.arg(i + 1), &dialog);
      r->setObjectName(u"c%1"_s.arg(201 + i));
      r->setGeometry(dialog.width() - 120, 10 + 24 * i, 100, 20);
      QWidget::setTabOrder(before, r);
      before = r;
      radios.push_back(r);
    }
    QWidget::setTabOrder(before, dialog.combo(100));
    auto* group = new kit::gui::RadioGroup(&dialog, radios);
    int actions = 0;
    group->onChange([&] { ++actions; });
    group->setValue(st.chosen);
    if (st.disabled) radios[size_t(st.disabled - 1)]->setEnabled(false);
    if (st.hidden) radios[size_t(st.hidden - 1)]->setVisible(false);
    campos.run([&](DialogDriver& plain) {
      DialogDriver d = plain.throughWindow();
      QWidget* stop = radios[size_t(st.stop - 1)];
      d.click(12);
      d.key(Qt::Key_Tab);
      EXPECT_EQ(d.focused(), stop) << "Tab enters the group on its chosen button";
      d.key(Qt::Key_Tab);
      EXPECT_EQ(d.focused(), d.control(100)) << "the next Tab leaves it";
      d.key(Qt::Key_Backtab, Qt::ShiftModifier);
      EXPECT_EQ(d.focused(), stop) << "Shift+Tab enters it on the chosen button too";
      d.key(Qt::Key_Backtab, Qt::ShiftModifier);
      EXPECT_EQ(d.focused(), d.control(12)) << "and the next Shift+Tab leaves it";
      EXPECT_EQ(group->value(), st.chosen) << "moving through chose nothing";
      EXPECT_EQ(actions, 0);

      d.key(Qt::Key_Tab);
      d.key(Qt::Key_Space);
      // A blank on the chosen button keeps it; on the button entered while
      // none could be chosen it chooses that one.
      const int afterBlank = st.chosen == st.stop ? st.chosen : st.stop;
      EXPECT_EQ(group->value(), afterBlank) << "a blank chooses no other button";
      EXPECT_EQ(actions, afterBlank == st.chosen ? 0 : 1) << "the group's action runs only for a change";
      const int actionsBefore = actions;
      d.key(Qt::Key_Right);
      QWidget* chosen = d.focused();
      ASSERT_NE(chosen, stop) << "the arrow chose another button";
      EXPECT_EQ(group->value(), int(std::find(radios.begin(), radios.end(), chosen) - radios.begin()) + 1);
      EXPECT_EQ(actions, actionsBefore + 1);
      d.key(Qt::Key_Tab);
      EXPECT_EQ(d.focused(), d.control(100)) << "Tab from the button chosen by the arrow leaves the group";
      d.key(Qt::Key_Backtab, Qt::ShiftModifier);
      EXPECT_EQ(d.focused(), chosen) << "and the group is entered again on it";
      d.click(int(std::find(radios.begin(), radios.end(), chosen) - radios.begin()) + 201);
      EXPECT_EQ(group->value(), int(std::find(radios.begin(), radios.end(), chosen) - radios.begin()) + 1)
          << "a click on the chosen button keeps it";
      EXPECT_EQ(actions, actionsBefore + 1) << "and changes nothing";

      // The program checks a button by itself, as a screen shows a stored
      // value: Tab enters the group on it.
      const int byProgram = st.disabled == 1 || st.hidden == 1 ? 2 : 1;
      for (int i = 0; i < 3; ++i) radios[size_t(i)]->setChecked(i + 1 == byProgram);
      d.click(12);
      d.key(Qt::Key_Tab);
      EXPECT_EQ(d.focused(), radios[size_t(byProgram - 1)]) << "Tab enters on the button the program checked";
      d.key(Qt::Key_Space);
      EXPECT_EQ(group->value(), byProgram);

      // A click chooses the button clicked, which becomes the one Tab enters on.
      QRadioButton* last = radios[2];
      if (!last->isEnabled()) return;
      d.click(203);
      EXPECT_EQ(group->value(), 3);
      d.click(12);
      d.key(Qt::Key_Tab);
      EXPECT_EQ(d.focused(), last);
    });
  }
}

TEST(Fields, FocusedFieldIsBlackOnLightBlue) {
  Campos campos;
  Dialog& dialog = campos.dialog;
  dialog.entry(12)->setColors(QColor(0, 0, 94));
  campos.run([&](DialogDriver& d) {
    d.click(12);
    const QPalette focused = dialog.entry(12)->palette();
    EXPECT_EQ(focused.color(QPalette::Active, QPalette::Base), QColor(203, 223, 254));
    EXPECT_EQ(focused.color(QPalette::Active, QPalette::Text), QColor(0, 0, 0));
    d.click(11);
    EXPECT_EQ(dialog.entry(12)->palette().color(QPalette::Active, QPalette::Text), QColor(0, 0, 94));
  });
}

// A read-only field looks it and takes no typing focus: it shows on the
// window's colour (or the background of its own), never in the colours of the
// field being typed into, even when a click reaches it, and Tab and
// Shift+Tab pass it by. Made editable again, it is as any field.
TEST(Fields, AReadOnlyFieldLooksItAndTabPassesItBy) {
  for (bool ownBackground : {false, true}) {
    SCOPED_TRACE(ownBackground ? "with a background of its own" : "with the standard colours");
    Campos campos;
    Dialog& dialog = campos.dialog;
    kit::gui::Entry* shown = dialog.entry(11);
    shown->setValue(u"12345678"_s);
    const QColor own(255, 255, 192);
    if (ownBackground) shown->setColors(QColor(0, 0, 128), own);
    shown->setReadOnly(true);
    const QColor expected = ownBackground ? own : dialog.palette().color(QPalette::Window);
    campos.run([&](DialogDriver& plain) {
      DialogDriver d = plain.throughWindow();
      EXPECT_EQ(shown->palette().color(QPalette::Active, QPalette::Base), expected);
      d.click(10);
      d.key(Qt::Key_Tab);
      EXPECT_EQ(d.focused(), d.control(12)) << "Tab passes it by";
      d.key(Qt::Key_Backtab, Qt::ShiftModifier);
      EXPECT_EQ(d.focused(), d.control(10)) << "and so does Shift+Tab";
      d.click(11);
      EXPECT_EQ(shown->palette().color(QPalette::Active, QPalette::Base), expected)
          << "clicked, it shows no typing colours";
      d.typeHere(u"9"_s);
      EXPECT_EQ(shown->text(), u"12345678"_s);

      shown->setReadOnly(false);
      d.click(10);
      d.key(Qt::Key_Tab);
      EXPECT_EQ(d.focused(), shown) << "editable, Tab reaches it again";
      EXPECT_EQ(shown->palette().color(QPalette::Active, QPalette::Base), kit::gui::focusedFieldBackground());
      d.key(Qt::Key_Tab);
      EXPECT_EQ(shown->palette().color(QPalette::Active, QPalette::Base),
                ownBackground ? own : QApplication::palette(shown).color(QPalette::Active, QPalette::Base));
    });
  }
}

// A read-only multi-line text (a message shown, a text locked) shows on the
// window's colour, never in the typing colours, and typing changes nothing;
// it keeps its Tab stop, so that a long text can be read by the keyboard.
TEST(Fields, AReadOnlyMultiLineTextLooksIt) {
  Campos campos;
  Dialog& dialog = campos.dialog;
  kit::gui::Memo* memo = dialog.memo(40);
  memo->setValue(u"abc"_s);
  memo->setReadOnly(true);
  const QColor window = dialog.palette().color(QPalette::Window);
  campos.run([&](DialogDriver& plain) {
    DialogDriver d = plain.throughWindow();
    EXPECT_EQ(memo->palette().color(QPalette::Active, QPalette::Base), window);
    d.click(40);
    EXPECT_EQ(memo->palette().color(QPalette::Active, QPalette::Base), window) << "clicked, no typing colours";
    d.typeHere(u"x"_s);
    EXPECT_EQ(memo->value(), u"abc"_s);
    memo->setReadOnly(false);
    d.click(10);
    d.click(40);
    EXPECT_EQ(memo->palette().color(QPalette::Active, QPalette::Base), kit::gui::focusedFieldBackground())
        << "editable again, it shows the typing colours";
  });
}

TEST(Fields, ComboPositionZeroIsNoSelection) {
  Campos campos;
  Dialog& dialog = campos.dialog;
  kit::gui::Combo* combo = dialog.combo(100);
  // The template's three entries: nothing chosen until someone chooses.
  EXPECT_EQ(combo->position(), 0);
  EXPECT_EQ(combo->currentText(), QString());
  combo->setItems({u"Seleccione una"_s, u"Nombre mascota"_s}, 0);
  EXPECT_EQ(combo->position(), 0);
  combo->setItems({u"A"_s, u"B"_s, u"C"_s}, 3);
  EXPECT_EQ(combo->position(), 3);
  combo->setPosition(0);
  EXPECT_EQ(combo->position(), 0);
  combo->setPosition(9);  // beyond the list: none rather than a wrong entry
  EXPECT_EQ(combo->position(), 0);
  int changes = 0;
  combo->onChange([&] { ++changes; });
  campos.run([&](DialogDriver& d) {
    d.choose(100, 2);
    d.choose(100, 2);  // the same entry again still counts as a choice
  });
  EXPECT_EQ(combo->position(), 2);
  EXPECT_EQ(changes, 2);
}

TEST(Fields, DateTextsAndTheTwoDigitYearPivot) {
  struct Case {
    QString typed;
    bool ok;
    QDate date;
  };
  const std::vector<Case> cases = {
      {u""_s, true, QDate()},
      {u"   "_s, true, QDate()},
      {u"05-03-2024"_s, true, QDate(2024, 3, 5)},
      {u"05-03-79"_s, true, QDate(2079, 3, 5)},
      {u"05-03-80"_s, true, QDate(1980, 3, 5)},
      {u"5/3/00"_s, true, QDate(2000, 3, 5)},
      {u"311299"_s, true, QDate(1999, 12, 31)},
      {u"29-02-2023"_s, false, QDate()},
      {u"29-02-2024"_s, true, QDate(2024, 2, 29)},
      {u"12-2024"_s, false, QDate()},
  };
  for (const Case& c : cases) {
    QDate d(1, 1, 1);
    EXPECT_EQ(kit::gui::parseDateText(c.typed, &d), c.ok) << c.typed.toStdString();
    if (c.ok) {
      EXPECT_EQ(d, c.date) << c.typed.toStdString();
    }
  }
  EXPECT_EQ(kit::gui::dateText(QDate(2079, 3, 5)), u"05-03-2079"_s);
  EXPECT_EQ(kit::gui::dateText(QDate()), QString());
}

TEST(Fields, DateFieldCanBeEmptyAndChecksItsRange) {
  Campos campos;
  Dialog& dialog = campos.dialog;
  kit::gui::DateField* date = dialog.dateField(20);
  date->setRange(QDate(2024, 3, 1), QDate(2024, 12, 20));
  const QString kFormat = u"La fecha ingresada no es válida, debe escribirse como dd-mm-aaaa - Verifique..."_s;
  campos.user.expectBox({.kind = Box::Stop, .text = u"La fecha debe estar entre el 01-03-2024 y el 20-12-2024 - Verifique..."_s});
  campos.user.expectBox({.kind = Box::Stop, .text = kFormat});
  campos.user.expectBox({.kind = Box::Stop, .text = kFormat});
  campos.run([&](DialogDriver& d) {
    d.type(20, u"1/3/24"_s);
    d.key(Qt::Key_Tab);
    EXPECT_EQ(date->text(), u"01-03-2024"_s);  // shown in full once left
    EXPECT_EQ(date->date(), QDate(2024, 3, 1));
    d.retype(20, u"21-12-24"_s);
    d.key(Qt::Key_Tab);
    EXPECT_EQ(d.focused(), date);
    // After the box the date is selected: the next keys replace it.
    EXPECT_EQ(date->selectedText(), u"21-12-2024"_s);
    d.typeHere(u"31-02-24"_s);
    d.key(Qt::Key_Tab);
    EXPECT_EQ(d.focused(), date);
    d.click(20);
    d.typeHere(u"5.3.2"_s);
    EXPECT_EQ(date->text(), u"05-03-2"_s) << "the year not typed whole";
    d.key(Qt::Key_Tab);
    EXPECT_EQ(d.focused(), date);
    d.retype(20, QString());
    EXPECT_EQ(date->displayText(), u"  -  -    "_s);
    d.key(Qt::Key_Tab);
    EXPECT_NE(d.focused(), date);
    EXPECT_TRUE(date->date().isNull());
  });
}

// A day and a month typed without a year keep the year of the date the
// field held; a field that held none takes the working year. Typed by a
// click and the keys, and left with Tab.
TEST(Fields, ADayAndAMonthWithoutAYearKeepTheYearTheFieldHeld) {
  kit::gui::setWorkingDate([] { return QDate(2025, 3, 15); });
  const auto restore = qScopeGuard([] { kit::gui::setWorkingDate({}); });
  struct Case {
    const char* name;
    QDate held;       // what the screen put in the field
    QString typed;    // after a click, over the selected date
    QString text;     // once left
    QString refusal;  // the box, when refused
  };
  const QString kFormat =
      u"La fecha ingresada no es válida, debe escribirse como dd-mm-aaaa - Verifique..."_s;
  const std::vector<Case> cases = {
      {"separated, over a date", QDate(2026, 12, 16), u"9-12"_s, u"09-12-2026"_s, {}},
      {"packed, over a date", QDate(2026, 12, 16), u"0912"_s, u"09-12-2026"_s, {}},
      {"a slash and one digit each", QDate(2024, 7, 1), u"1/3"_s, u"01-03-2024"_s, {}},
      {"an empty field: the working year", QDate(), u"1/3"_s, u"01-03-2025"_s, {}},
      {"the held year's range still holds",
       QDate(2026, 12, 16),
       u"21-12"_s,
       {},
       u"La fecha no puede ser posterior al 20-12-2026 - Verifique..."_s},
      {"a day without a month is no date", QDate(2026, 12, 16), u"9"_s, {}, kFormat},
      {"the 29th of February of a year without it", QDate(2026, 1, 5), u"29-2"_s, {}, kFormat},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Campos campos;
    kit::gui::DateField* date = campos.dialog.dateField(20);
    date->setRange(QDate(), QDate(2026, 12, 20));
    // A date the screen showed before, then what it shows now.
    date->setDate(QDate(2023, 4, 4));
    date->setDate(c.held);
    if (!c.refusal.isEmpty()) campos.user.expectBox({.kind = Box::Stop, .text = c.refusal});
    campos.run([&](DialogDriver& d) {
      d.click(20);
      d.typeHere(c.typed);
      d.key(Qt::Key_Tab);
      if (c.refusal.isEmpty()) {
        EXPECT_NE(d.focused(), date);
        EXPECT_EQ(date->text(), c.text);
      } else {
        EXPECT_EQ(d.focused(), date) << "refused: the field keeps the focus";
      }
    });
  }
}

// A fixed-width column arrives padded with blanks. The field shows what it
// holds, takes as much typing as its limit allows, and gives the value back
// padded as it came; a value that came unpadded goes back as typed.
TEST(Fields, ABlankPaddedValueShowsWithoutItsBlanksAndGoesBackPadded) {
  struct Case {
    const char* name;
    QString loaded;
    int limit;       // 0: none
    QString typed;   // after a click at the end
    QString shown;   // before typing
    QString text;    // afterwards
    QString value;
  };
  const std::vector<Case> cases = {
      {"blank, full width", QString(10, u' '), 10, u"Reunión"_s, QString(), u"Reunión"_s, u"Reunión   "_s},
      {"a name padded", u"PÉREZ     "_s, 10, u" ANA"_s, u"PÉREZ"_s, u"PÉREZ ANA"_s, u"PÉREZ ANA "_s},
      {"the whole width typed", QString(4, u' '), 4, u"abcdef"_s, QString(), u"abcd"_s, u"abcd"_s},
      {"no limit", QString(6, u' '), 0, u"abcdefgh"_s, QString(), u"abcdefgh"_s, u"abcdefgh"_s},
      {"unpadded stays as typed", u"ANA"_s, 10, u"X"_s, u"ANA"_s, u"ANAX"_s, u"ANAX"_s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Campos campos;
    kit::gui::Entry* e = campos.dialog.entry(12);
    if (c.limit > 0) e->setMaxLength(c.limit);
    e->setAutoSkip(false);
    e->setValue(c.loaded);
    EXPECT_EQ(e->text(), c.shown);
    EXPECT_EQ(e->value(), c.loaded) << "untouched, the value is what came";
    campos.run([&](DialogDriver& d) {
      d.type(12, c.typed);
      EXPECT_EQ(e->text(), c.text);
      EXPECT_EQ(e->value(), c.value);
    });
  }
  // The multi-line field alike.
  Campos campos;
  kit::gui::Memo* memo = campos.dialog.memo(40);
  memo->setValue(QString(6, u' '));
  EXPECT_EQ(memo->toPlainText(), QString());
  campos.run([&](DialogDriver& d) {
    d.type(40, u"ab\ncd"_s);
    EXPECT_EQ(memo->toPlainText(), u"ab\ncd"_s);
    EXPECT_EQ(memo->value(), u"ab\ncd "_s);
  });
}

namespace {

// Shows the field and the pages and groups it sits in, and lets it take typing.
void reveal(QWidget* field, QWidget* root) {
  for (QWidget* w = field; w && w != root; w = w->parentWidget()) {
    if (auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget())) stack->setCurrentWidget(w);
    w->setVisible(true);
    w->setEnabled(true);
  }
  if (auto* e = qobject_cast<QLineEdit*>(field)) e->setReadOnly(false);
  if (auto* m = qobject_cast<QPlainTextEdit*>(field)) m->setReadOnly(false);
}

// What a person types into a field of this picture: letters where it takes
// them, digits elsewhere, as many as the width holds (positions of the
// picture's fixed characters are skipped: the field jumps them).
QString typingFor(const kit::gui::Entry* e, int width) {
  const kit::gui::Picture& p = e->picture();
  if (p.isNumeric() || (e->isNumeric() && !p.isEmpty())) return QString(std::max(1, p.integerDigits()), u'7');
  QString out;
  for (int i = 0; i < width; ++i) {
    if (p.isLiteral(i)) continue;
    const QChar letter = p.accept(i, u'm');
    out += letter.isNull() ? p.accept(i, u'7') : letter;
  }
  return out;
}

QString withoutFixedCharacters(const kit::gui::Entry* e) {
  const QString shown = e->displayText();
  QString out;
  for (int i = 0; i < shown.size(); ++i) {
    if (!e->picture().isLiteral(i) && shown.at(i) != u' ') out += shown.at(i);
  }
  return out;
}

}  // namespace

// Every text field of every template, loaded blank-padded to its width as
// its column comes: a click at its end and typing put the text in it.
TEST(Fields, EveryTextFieldOfEveryTemplateTakesTypingAfterABlankPaddedValue) {
  QStringList names;
  for (QDirIterator it(u":/dialogs"_s); it.hasNext();) names << QFileInfo(it.next()).completeBaseName();
  names.sort();
  ASSERT_GT(names.size(), 80) << "the program's templates are in the kit's resources";
  int typed = 0;
  for (const QString& name : names) {
    SCOPED_TRACE(name.toStdString());
    ScriptedUser user;
    Dialog dialog(name);
    std::vector<QWidget*> fields;
    for (QWidget* w : dialog.findChildren<QWidget*>()) {
      if (qobject_cast<kit::gui::DateField*>(w) || kit::gui::controlId(w) == 0) continue;
      if (qobject_cast<kit::gui::Entry*>(w) || qobject_cast<kit::gui::Memo*>(w)) fields.push_back(w);
    }
    if (fields.empty()) continue;
    user.run(dialog, [&](DialogDriver& d) {
      for (QWidget* w : fields) {
        const int id = kit::gui::controlId(w);
        SCOPED_TRACE(id);
        reveal(w, &dialog);
        DialogDriver here(d.dialog(), w->parentWidget());
        if (auto* e = qobject_cast<kit::gui::Entry*>(w)) {
          const int limit = e->maxLength() < 32767 ? e->maxLength() : 0;
          const int width = limit > 0 ? limit : 20;
          e->setValue(QString(width, u' '));
          const QString text = typingFor(e, std::min(width, 40));
          here.type(id, text);
          if (!e->inputMask().isEmpty()) {
            EXPECT_EQ(withoutFixedCharacters(e), text);
          } else {
            EXPECT_EQ(e->text(), text);
            EXPECT_EQ(e->value(), text.leftJustified(width, u' '));
          }
        } else {
          auto* m = qobject_cast<kit::gui::Memo*>(w);
          const int width = m->maxLength() > 0 ? m->maxLength() : 20;
          m->setValue(QString(width, u' '));
          const QString text = QString(std::min(width, 40), u'm');
          here.type(id, text);
          EXPECT_EQ(m->toPlainText(), text);
          EXPECT_EQ(m->value(), text.leftJustified(width, u' '));
        }
        ++typed;
      }
    });
  }
  EXPECT_GT(typed, 150) << "the templates' text fields";
}

// Every number and date field of every template, holding a value: a click
// and the keys of a new value give that value.
TEST(Fields, EveryNumberAndDateFieldOfEveryTemplateTakesANewValueByAClickAndItsKeys) {
  QStringList names;
  for (QDirIterator it(u":/dialogs"_s); it.hasNext();) names << QFileInfo(it.next()).completeBaseName();
  names.sort();
  int numbers = 0;
  int dates = 0;
  for (const QString& name : names) {
    SCOPED_TRACE(name.toStdString());
    ScriptedUser user;
    Dialog dialog(name);
    std::vector<kit::gui::Entry*> fields;
    for (auto* e : dialog.findChildren<kit::gui::Entry*>()) {
      if (kit::gui::controlId(e) == 0) continue;
      if (qobject_cast<kit::gui::DateField*>(e) || e->isNumeric()) fields.push_back(e);
    }
    if (fields.empty()) continue;
    user.run(dialog, [&](DialogDriver& d) {
      for (kit::gui::Entry* e : fields) {
        const int id = kit::gui::controlId(e);
        SCOPED_TRACE(id);
        reveal(e, &dialog);
        e->setAutoSkip(false);
        DialogDriver here(d.dialog(), e->parentWidget());
        if (auto* date = qobject_cast<kit::gui::DateField*>(e)) {
          date->setDate(QDate(2024, 3, 5));
          here.click(id);
          here.typeHere(u"18122026"_s);
          EXPECT_EQ(date->date(), QDate(2026, 12, 18));
          // Left and typed again without its year, the date keeps the one it held.
          here.key(Qt::Key_Tab);
          here.click(id);
          here.typeHere(u"9-12"_s);
          EXPECT_EQ(date->date(), QDate(2026, 12, 9));
          ++dates;
        } else {
          const int decimals = e->picture().decimals();
          const QString typed = decimals == 0 ? u"8"_s : decimals == 1 ? u"8.5"_s : u"8.25"_s;
          e->setNumber(7);
          here.click(id);
          here.typeHere(typed);
          EXPECT_EQ(e->text(), typed);
          EXPECT_DOUBLE_EQ(e->number(), typed.toDouble());
          ++numbers;
        }
      }
    });
  }
  EXPECT_GT(numbers, 5) << "the templates' number fields";
  EXPECT_GE(dates, 30) << "the templates' date fields";
}

TEST(Fields, DialogUnitsUseTheTemplateFontMetrics) {
  Dialog dialog(u"KITCAMPOS"_s);
  const QFont font = kit::gui::font(u"Tahoma"_s, 11);
  const QRect want = kit::gui::dialogUnitsToPixels(QRect(10, 30, 80, 12), font);
  EXPECT_EQ(dialog.control(11)->geometry(), want);
  // Tahoma 11 pixels (8 points): base units of 6 across and 13 down, as on
  // the desktops the dialogs were drawn on.
  EXPECT_EQ(want.width(), 80 * 6 / 4);
  EXPECT_EQ(want.height(), (12 * 13 + 4) / 8);
  EXPECT_EQ(QFontInfo(dialog.font()).family(), u"Tahoma"_s);
}

}  // namespace
