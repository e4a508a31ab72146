/*
 * Turns Qt values into text that can stand in an SQL statement. sqlLiteral takes the SqlType it is
 * given, or asks typeOf when given Auto. Numbers go through numberText and are padded by
 * rightAligned; dates and texts go through quoted, textLiteral or escapeString; bytes are written
 * in hexadecimal. Blank or missing values become NULL unless forced, and inList and isIdentifier
 * apply the same rules to code lists and names.
 */
#include "kit/db/literal.h"

#include <QRegularExpression>
#include <QtNumeric>
#include <cmath>

#include "kit/db/cp1252.h"

namespace kit::db {
namespace {

// Pads on the left only, so "42" at width 10 gets eight spaces; a text as wide or wider comes back
// unchanged.
QString rightAligned(const QString& text, int width) {
  return text.size() >= width ? text : QString(width - text.size(), u' ') + text;
}

QString quoted(const QString& text, bool quote) {
  return quote ? u'\'' + text + u'\'' : text;
}

}  // namespace

QString escapeString(const QString& text) {
  QString out;
  out.reserve(text.size() + 8);
  for (QChar c : text) {
    // O'Brien becomes O''Brien, each backslash becomes two, and every other character is copied as
    // it is.
    if (c == u'\'') out += u"''";
    else if (c == u'\\') out += u"\\\\";
    else out += c;
  }
  return out;
}

QString textLiteral(const QString& text) {
  // A backslash reads differently with and without NO_BACKSLASH_ESCAPES, and
  // a NUL is best not left to the parser: such texts travel as the bytes
  // themselves. Doubled apostrophes read the same in every mode.
  if (text.contains(u'\\') || text.contains(QChar(0))) {
    QByteArray bytes;
    // Each byte gives two lowercase hexadecimal digits, so an a followed by a backslash becomes
    // _latin1 X'615c'.
    if (toCp1252(text, &bytes)) return u"_latin1 X'" + QString::fromLatin1(bytes.toHex()) + u'\'';
    // Not storable: left readable so the kit refuses the statement by its character.
  }
  return u'\'' + escapeString(text) + u'\'';
}

QString numberText(qlonglong value) { return QString::number(value); }

QString numberText(double value) {
  // Whole values below 1e15 in size print with no fraction, so 3.0 gives 3; all other values take
  // the six-decimal path.
  if (std::floor(value) == value && std::fabs(value) < 1e15) return QString::number(qlonglong(value));
  // Shortest decimal form, never an exponent, always '.'.
  QString s = QString::number(value, 'f', 6);
  while (s.endsWith(u'0')) s.chop(1);
  // Trailing zeros are cut first, so 2.500000 gives 2.5 and 7.000000 gives 7.
  if (s.endsWith(u'.')) s.chop(1);
  return s;
}

bool isFiniteNumber(const QVariant& value) {
  const int id = value.metaType().id();
  // Only double and float can be NaN or infinite; every other type, texts included, counts as
  // finite.
  if (id == QMetaType::Double || id == QMetaType::Float) return qIsFinite(value.toDouble());
  return true;
}

SqlType typeOf(const QVariant& value) {
  switch (value.metaType().id()) {
    case QMetaType::Bool: return SqlType::Logical;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float: return SqlType::Number;
    case QMetaType::QDate: return SqlType::Date;
    case QMetaType::QString: return SqlType::Text;
    case QMetaType::QByteArray: return SqlType::Bytes;
    default: break;
  }
  // Memo is a registered user type, so its id never meets the fixed cases of the switch and is
  // compared on its own; any other type gives Auto.
  if (value.metaType() == QMetaType::fromType<Memo>()) return SqlType::Memo;
  return SqlType::Auto;
}

QString sqlLiteral(const QVariant& value, SqlType type, bool quote, bool force) {
  if (type == SqlType::Auto) type = typeOf(value);
  static const QString kNull = QStringLiteral("NULL");
  switch (type) {
    case SqlType::Number: {
      if (!value.isValid() || value.isNull() || !isFiniteNumber(value)) {
        return force ? rightAligned(QStringLiteral("0"), 10) : kNull;
      }
      const int id = value.metaType().id();
      if (id == QMetaType::Double || id == QMetaType::Float) {
        const double d = value.toDouble();
        const QString text = numberText(d);
        const qsizetype dot = text.indexOf(u'.');
        // Integers pad to 10 characters, and a fraction widens the field by its digits plus one,
        // so 2.5 is padded to 12.
        return rightAligned(text, dot < 0 ? 10 : 11 + int(text.size() - dot - 1));
      }
      if (id == QMetaType::QString) {
        bool ok = false;
        const double d = value.toString().trimmed().toDouble(&ok);
        // A text such as " 12.5 " is trimmed, parsed and written as a double; a text that does not
        // parse is handled like a missing number.
        return ok ? sqlLiteral(d, SqlType::Number, quote, force) : (force ? rightAligned(QStringLiteral("0"), 10) : kNull);
      }
      return rightAligned(QString::number(value.toLongLong()), 10);
    }
    case SqlType::Logical: return rightAligned(value.toBool() ? QStringLiteral("1") : QStringLiteral("0"), 10);
    case SqlType::Date: {
      const QDate d = value.toDate();
      if (!d.isValid()) return force ? quoted(QStringLiteral("0000-00-00"), quote) : kNull;
      return quoted(d.toString(u"yyyy-MM-dd"), quote);
    }
    case SqlType::Text: {
      const QString text = value.metaType() == QMetaType::fromType<Memo>() ? value.value<Memo>().text : value.toString();
      // Blank means empty after trimming, so a text of spaces only is NULL unless forced, and a
      // forced one keeps its spaces.
      if (text.trimmed().isEmpty() && !force) return kNull;
      return quote ? textLiteral(text) : escapeString(text);
    }
    case SqlType::Memo: {
      const QString text = value.metaType() == QMetaType::fromType<Memo>() ? value.value<Memo>().text : value.toString();
      // Unlike Text, a Memo is never NULL: an empty memo gives ''.
      return quote ? textLiteral(text) : escapeString(text);
    }
    case SqlType::Bytes: {
      const QByteArray bytes = value.toByteArray();
      if (bytes.isNull() && !force) return kNull;
      // A null array gives NULL unless forced; an empty array gives an empty text literal rather
      // than X''.
      if (bytes.isEmpty()) return QStringLiteral("''");
      return u"X'" + QString::fromLatin1(bytes.toHex()) + u'\'';
    }
    case SqlType::Auto: break;
  }
  return quote ? QStringLiteral("''") : QString();
}

QString inList(const QStringList& codes) {
  QStringList parts;
  // Each code follows the Memo rule, so a blank code stays '' and never becomes NULL.
  for (const QString& c : codes) parts << sqlLiteral(c, SqlType::Memo);
  return parts.join(u',');
}

bool isIdentifier(const QString& name) {
  // Anchored on the whole text: "$" alone would let a trailing line break through.
  static const QRegularExpression re(
      QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)?")));
  // db.table and _x match; a.b.c, 1abc and any name with a space do not.
  return re.match(name).hasMatch();
}

}  // namespace kit::db
