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
inline QVariant missingNumber() { return QVariant(QMetaType::fromType<double>()); }

// False for a NaN or an infinite number: those are never written (the
// kit's insert and update refuse them; a literal of one is NULL).
bool isFiniteNumber(const QVariant& value);

// The text literal of a text: between apostrophes with each apostrophe
// doubled, or, when it holds a backslash or a NUL, its Windows-1252 bytes as
// a latin1 hexadecimal literal. Both read the same whether or not the server
// runs with NO_BACKSLASH_ESCAPES.
QString textLiteral(const QString& text);

// A text for use between apostrophes written by the caller: apostrophes and
// backslashes doubled. Correct under the session mode the kit sets on every
// connection (backslash escapes on); prefer sqlLiteral, which holds in any mode.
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

// A table or column name that is a plain identifier ("name" or
// "database.name"), anchored on the whole text: the kit writes no other
// name into a statement.
bool isIdentifier(const QString& name);

// "'a','b'" for an IN list of program-held codes, each escaped (a blank
// code is '', never NULL).
QString inList(const QStringList& codes);

}  // namespace kit::db

Q_DECLARE_METATYPE(kit::db::Memo)
