/*
 * Converts texts, doubles and variants into Hundredths and formats them back with fixed decimals.
 * Parsing and formatting use integer arithmetic with divideRounded, so equal inputs always give
 * equal hundredths.
 */
#include "grading/hundredths.h"

#include <cmath>

namespace grading {

// Reads blanks, an optional sign, ASCII digits and up to three decimals, then rounds the
// thousandths half away from zero. For example, " 6.555" gives thousandths 555, divideRounded(555,
// 10) = 56, result 656.
Hundredths Hundredths::parse(QStringView text) {
  qsizetype i = 0;
  const qsizetype n = text.size();
  while (i < n && text[i] == u' ') ++i;
  bool negative = false;
  if (i < n && (text[i] == u'-' || text[i] == u'+')) {
    negative = text[i] == u'-';
    ++i;
  }
  qint64 whole = 0;
  bool digits = false;
  while (i < n && text[i].isDigit() && text[i].unicode() < 128) {
    whole = whole * 10 + (text[i].unicode() - u'0');
    digits = true;
    ++i;
    // A whole part above 10^12 yields 0.
    if (whole > 1'000'000'000'000LL) return Hundredths();  // not a grade nor an amount
  }
  qint64 thousandths = 0;
  if (i < n && text[i] == u'.') {
    ++i;
    int place = 100;
    while (i < n && text[i].isDigit() && text[i].unicode() < 128) {
      thousandths += (text[i].unicode() - u'0') * place;
      place /= 10;
      digits = true;
      ++i;
      if (place == 0) break;  // later digits cannot change the rounding of the third
    }
  }
  // A text without digits, such as "--", "SN" or a lone sign, is 0.
  if (!digits) return Hundredths();
  const qint64 h = whole * 100 + divideRounded(thousandths, 10);
  return raw(negative ? -h : h);
}

// NaN and infinities give 0, and llround rounds halves away from zero.
Hundredths Hundredths::fromDouble(double value) {
  if (!std::isfinite(value)) return Hundredths();
  return raw(qint64(std::llround(value * 100.0)));
}

// Integer types count as whole units, so the int 7 becomes 700. Texts and any other type go
// through parse.
Hundredths Hundredths::fromVariant(const QVariant& value) {
  if (!value.isValid() || value.isNull()) return Hundredths();
  if (value.metaType() == QMetaType::fromType<Hundredths>()) return value.value<Hundredths>();
  switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
      return whole(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
      return fromDouble(value.toDouble());
    case QMetaType::Bool:
      return whole(value.toBool() ? 1 : 0);
    default:
      return parse(value.toString());
  }
}

// The magnitude is formatted and the sign is prefixed afterwards, so rounding is symmetric. For
// example, 655 with one decimal gives tenths 66, "6.6"; with none it gives divideRounded(655, 100)
// = 7, "7".
QString Hundredths::toString(int decimals) const {
  qint64 v = v_;
  const bool negative = v < 0;
  if (negative) v = -v;
  QString out;
  if (decimals >= 2) {
    out = QString::number(v / 100) + u'.' + QStringLiteral("%1").arg(v % 100, 2, 10, QChar(u'0'));
  } else if (decimals == 1) {
    const qint64 tenths = divideRounded(v, 10);
    out = QString::number(tenths / 10) + u'.' + QString::number(tenths % 10);
  } else {
    out = QString::number(divideRounded(v, 100));
  }
  return negative ? u'-' + out : out;
}

}  // namespace grading
