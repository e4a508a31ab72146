#include "field_walk.h"

#include <QApplication>
#include <QDate>
#include <algorithm>
#include <set>

#include <gtest/gtest.h>

#include "kit/gui/template.h"

namespace testsupport {
namespace {

// Template characters of a picture that stand for a typed position.
bool isPosition(QChar c) { return QStringLiteral("9#ANXanx!").contains(c); }
// Positions that take any character: a width, not a length.
bool takesAnything(QChar c) { return c == u'X' || c == u'x' || c == u'!'; }

const QString kDigits = QStringLiteral("123456789123456789123456789");

// A text one character longer than the field holds, told apart by the
// field's number; past the last position comes a blank, which on a list
// would open it and on a radio button or a check box would choose it.
QString freeKeys(int id, int width) {
  static const QString words = QStringLiteral("de la serna castro lucas martin del valle ");
  QString t = u'c' + QString::number(id) + u' ';
  while (t.size() < width) t += words;
  t = t.left(width);
  if (t.endsWith(u' ')) t[t.size() - 1] = u'x';
  return t + u' ';
}

// The full value of a picture: its keys (the given ones, or made up from
// the field's number), and what the field shows for them.
std::pair<QString, QString> pictureValue(const kit::gui::Picture& p, int id, const QString& given) {
  QString keys;
  QString shown;
  int next = id % 9;
  qsizetype taken = 0;
  for (int i = 0; i < p.length(); ++i) {
    const QChar m = p.mask().at(i);
    if (!isPosition(m)) {
      // A number's point is typed; a fixed character is typed over by itself.
      if (p.isNumeric()) {
        keys += m;
        if (!given.isEmpty()) ++taken;
      }
      shown += m;
      continue;
    }
    QChar c;
    if (!given.isEmpty())
      c = given.at(taken++);
    else if (m == u'9' || m == u'#')
      c = kDigits.at(next++);
    else
      c = QChar(u'a' + (id + i) % 26);
    keys += c;
    shown += p.upper() ? c.toUpper() : c;
  }
  return {given.isEmpty() ? keys : given, shown};
}

}  // namespace

bool fixedLength(const kit::gui::Entry* field) {
  if (qobject_cast<const kit::gui::DateField*>(field)) return true;
  bool positions = false;
  for (QChar c : field->picture().mask()) {
    if (isPosition(c) && !takesAnything(c)) positions = true;
  }
  return positions;
}

QWidget* nextTabStop(QWidget* from) {
  QWidget* window = from->window();
  for (QWidget* w = from->nextInFocusChain(); w && w != from; w = w->nextInFocusChain()) {
    if ((w->focusPolicy() & Qt::TabFocus) != Qt::TabFocus || w->focusProxy()) continue;
    if (w->isWindow() || !w->isVisibleTo(window) || !w->isEnabled()) continue;
    return w;
  }
  return from;
}

std::vector<WalkedField> walkFields(DialogDriver& d, QWidget* scope, kit::gui::Entry* first,
                                    ScriptedUser& user, const FieldWalk& walk) {
  std::vector<WalkedField> met;
  std::set<QWidget*> seen;
  EXPECT_TRUE(first->text().isEmpty() || first->isNumeric() || qobject_cast<kit::gui::DateField*>(first))
      << "the click into the first field c" << kit::gui::controlId(first) << " adds to what it holds";
  d.click(kit::gui::controlId(first));
  QWidget* at = d.focused();
  EXPECT_EQ(at, first) << "the click gives the first field the keyboard";
  for (int guard = 0; guard < 300 && at && scope->isAncestorOf(at) && !seen.count(at); ++guard) {
    seen.insert(at);
    auto* e = qobject_cast<kit::gui::Entry*>(at);
    const bool asItIs = e && std::find(walk.leftAsTheyAre.begin(), walk.leftAsTheyAre.end(),
                                       kit::gui::controlId(e)) != walk.leftAsTheyAre.end();
    if (!e || e->isReadOnly() || asItIs) {
      if (walk.leave)
        walk.leave(d, at);
      else
        d.key(Qt::Key_Tab);
      at = d.focused();
      continue;
    }
    WalkedField f;
    f.field = e;
    f.id = kit::gui::controlId(e);
    f.date = qobject_cast<kit::gui::DateField*>(e) != nullptr;
    const bool acceptedOnLeaving = std::find(walk.acceptedOnLeaving.begin(), walk.acceptedOnLeaving.end(),
                                             f.id) != walk.acceptedOnLeaving.end();
    f.fixedLength = fixedLength(e) && !acceptedOnLeaving;
    const QString given = walk.fullValue ? walk.fullValue(e) : QString();
    if (!fixedLength(e)) {
      f.keys = given.isEmpty() ? freeKeys(f.id, e->maxLength()) : given.left(e->maxLength()) + u' ';
      f.held = f.keys.left(e->maxLength());
      if (e->picture().upper()) f.held = f.held.toUpper();
    } else if (auto* date = qobject_cast<kit::gui::DateField*>(e)) {
      f.keys = given;
      if (f.keys.isEmpty())
        f.keys =
            (date->date().isValid() ? date->date() : QDate(2026, 3, 16)).toString(QStringLiteral("ddMMyyyy"));
      f.held = f.keys.left(2) + u'-' + f.keys.mid(2, 2) + u'-' + f.keys.mid(4);
    } else {
      auto [keys, shown] = pictureValue(e->picture(), f.id, given);
      f.keys = keys;
      f.held = shown;
      // Left, a number shows through its picture: right-aligned, its decimals whole.
      if (e->isNumeric())
        f.held = QString::number(keys.toDouble(), 'f', e->picture().decimals())
                     .rightJustified(e->picture().length());
    }
    // What stops adds one key more, which it refuses.
    if (!f.fixedLength && fixedLength(e)) f.keys += kDigits.at(0);
    SCOPED_TRACE(testing::Message() << "c" << f.id << " typed \"" << f.keys.toStdString() << '"');
    QWidget* next = nextTabStop(e);
    const int beeps = user.beeps();
    d.typeHere(f.keys);
    if (f.fixedLength) {
      EXPECT_EQ(d.focused(), next) << "a field of fixed length typed full passes the focus on";
      EXPECT_EQ(user.beeps(), beeps) << "and nothing beeped";
      d.key(Qt::Key_Tab);
      EXPECT_EQ(d.focused(), next) << "the Tab right after the pass confirms it and moves no further";
    } else {
      EXPECT_EQ(d.focused(), e) << "a free text stops at its last position";
      EXPECT_EQ(user.beeps() - beeps, 1) << "and beeps once at the key past it";
      d.key(Qt::Key_Tab);
      EXPECT_EQ(d.focused(), next) << "Tab moves on";
    }
    EXPECT_EQ(e->text(), f.held);
    met.push_back(f);
    at = d.focused();
  }
  for (const WalkedField& f : met)
    EXPECT_EQ(f.field->text(), f.held) << "c" << f.id << " kept its text to the end";
  return met;
}

}  // namespace testsupport
