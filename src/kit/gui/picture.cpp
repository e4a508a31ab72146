/*
 * Parses a picture string into function flags and a template. Those are then used to filter typed
 * characters, to lay a text value over the template, and to right-align a number in the template's
 * width. The constructor does all the parsing; every other method only reads the fields it sets.
 */
#include "kit/gui/picture.h"

#include <cmath>

namespace kit::gui {
namespace {

bool isTemplateChar(QChar c) {
  switch (c.unicode()) {
    case u'9': case u'#': case u'A': case u'N': case u'X': case u'!':
    case u'a': case u'n': case u'x':
      return true;
    default:
      return false;
  }
}

}  // namespace

Picture::Picture(const QString& picture) : source_(picture) {
  QString rest = picture;
  if (rest.startsWith(u'@')) {
    const qsizetype blank = rest.indexOf(u' ');
    // For "@K! 999", blank is 3 and mid(1, 2) gives "K!". With no blank, everything after '@' is
    // functions and the template stays empty.
    const QString functions = rest.mid(1, blank < 0 ? -1 : blank - 1).toUpper();
    upper_ = functions.contains(u'!');
    clearFirst_ = functions.contains(u'K');
    literalsShownOnly_ = functions.contains(u'R');
    rest = blank < 0 ? QString() : rest.mid(blank + 1);
  }
  mask_ = rest;
  if (!mask_.isEmpty()) {
    numeric_ = true;
    bool point = false;
    for (QChar c : mask_) {
      if (c == u'9' || c == u'#') {
        (point ? decimals_ : intDigits_)++;
      } else if (c == u'.' && !point) {
        point = true;
      } else {
        numeric_ = false;
        break;
      }
    }
    // "99999999" is a code of digits as often as a number; only a decimal
    // point makes a picture numeric by itself.
    if (!point) numeric_ = false;
  }
}

bool Picture::isLiteral(int pos) const {
  if (pos < 0 || pos >= length()) return false;
  // In a number picture only the point is fixed; otherwise every character that is not a template
  // letter is fixed.
  if (numeric_) return mask_.at(pos) == u'.';
  return !isTemplateChar(mask_.at(pos));
}

bool Picture::hasLiterals() const {
  for (int i = 0; i < length(); ++i) {
    if (isLiteral(i)) return true;
  }
  return false;
}

QChar Picture::accept(int pos, QChar c) const {
  QChar out = upper_ ? c.toUpper() : c;
  if (mask_.isEmpty()) return out;
  if (pos < 0 || pos >= length()) return {};
  switch (mask_.at(pos).unicode()) {
    case u'9':
      // Digit and sign positions return the character as typed and ignore "@!".
      return c.isDigit() ? c : QChar();
    case u'#':
      return (c.isDigit() || c == u' ' || c == u'+' || c == u'-') ? c : QChar();
    case u'A': case u'a':
      return c.isLetter() ? out : QChar();
    case u'N': case u'n':
      return c.isLetterOrNumber() ? out : QChar();
    case u'X': case u'x':
      return out;
    case u'!':
      return c.toUpper();
    default:
      // A fixed character accepts only itself, so typing "-" at the dash of "99-99" is allowed.
      return c == mask_.at(pos) ? c : QChar();
  }
}

QString Picture::format(const QString& value) const {
  if (mask_.isEmpty()) return upper_ ? value.toUpper() : value;
  QString out;
  qsizetype next = 0;
  for (int i = 0; i < length(); ++i) {
    const QChar m = mask_.at(i);
    if (!isTemplateChar(m)) {
      out += m;
      // "99-99" over "12-34" gives "12-34", with the value's own dash skipped. "@R ##.###" over
      // "12345" gives "12.345", where the dot uses up no value character.
      if (!literalsShownOnly_) ++next;  // the fixed character stands in the value
      continue;
    }
    QChar c = next < value.size() ? value.at(next) : QChar(u' ');
    ++next;
    if (upper_ || m == u'!') c = c.toUpper();
    out += c;
  }
  return out;
}

QString Picture::format(double number) const {
  if (mask_.isEmpty()) return QString::number(number);
  const int width = length();
  QString text = QString::number(number, 'f', decimals_);
  // For "999.99" (width 6), 12.5 gives " 12.50", while 1234.5 gives "1234.50", seven characters,
  // so it shows as "******".
  if (text.size() > width) return QString(width, u'*');
  return text.rightJustified(width, u' ');
}

}  // namespace kit::gui
