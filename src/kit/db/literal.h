#pragma once

#include <QByteArray>
#include <QDate>
#include <QMetaType>
#include <QtNumeric>
#include <QString>
#include <QVariant>

namespace kit::db {

// How a value is written into a statement.
enum class SqlType {
  Auto,     // from the value itself
  Number,   // decimal text right-aligned in 10 characters; never quoted
  Date,     // 'YYYY-MM-DD'
  Text,     // quoted and escaped; blank gives NULL
  Memo,     // quoted and escaped; empty gives ''
  Logical,  // 1 or 0, right-aligned like a number
  Bytes,    // file contents as a hexadecimal literal
};

// A long text: written as '' when empty instead of NULL.
struct Memo {
  QString text;
};

inline QVariant memo(const QString& text) { return QVariant::fromValue(Memo{text}); }

// A number with no value (written as NULL unless forced).
inline QVariant missingNumber() { return QVariant(qQNaN()); }

// MySQL's string escapes: apostrophe, backslash, quote, NUL, line feed,
// carriage return and Ctrl-Z.
QString escapeString(const QString& text);

// The SQL literal of a value (the rules of CLIPVALUE2SQL). `quote` false
// leaves dates and texts without apostrophes; `force` writes the value where
// NULL would be written (a forced empty date is '0000-00-00').
QString sqlLiteral(const QVariant& value, SqlType type = SqlType::Auto, bool quote = true,
                   bool force = false);

// Numbers always with '.', whatever the locale.
QString numberText(double value);
QString numberText(qlonglong value);

SqlType typeOf(const QVariant& value);

// "'a','b'" for an IN list of program-held codes, each escaped (a blank
// code is '', never NULL).
QString inList(const QStringList& codes);

}  // namespace kit::db

Q_DECLARE_METATYPE(kit::db::Memo)
