/*
 * Checks sqlLiteral, which turns a value into SQL text, first against a table of cases and then
 * under a locale whose decimal mark is a comma. Each case gives a value, the type asked for,
 * whether to quote and whether to force, along with the exact text expected. Together the cases
 * pin down several rules: blank text becomes NULL, apostrophes are doubled, text with a backslash
 * or NUL goes as hex, and numbers are padded with leading blanks.
 */
#include <QLocale>
#include <gtest/gtest.h>

#include "kit/db/literal.h"

using kit::db::SqlType;
using kit::db::sqlLiteral;

namespace {

// One row of the table. name only labels a failure, and force turns what would be NULL into a
// literal, as the forced blank text and forced empty date rows show.
struct Case {
  const char* name;
  QVariant value;
  SqlType type;
  bool quote;
  bool force;
  QString expected;
};

TEST(SqlLiteral, RulesOfEveryType) {
  // Whole numbers and booleans come padded to ten characters: 42 takes these eight blanks, 0 and 1
  // take nine, and 1234567890 takes none.
  const QString blanks8(8, u' ');
  // Quoted text holding a backslash or NUL goes as a _latin1 hex literal, so the server's
  // backslash mode cannot change how it reads. For example, a\'b becomes X'615c2762'.
  const std::vector<Case> cases = {
      // Forms that read the same with and without NO_BACKSLASH_ESCAPES.
      {"apostrophe", QStringLiteral("O'Brien"), SqlType::Auto, true, false, QStringLiteral("'O''Brien'")},
      {"quote", QStringLiteral("a\"c"), SqlType::Auto, true, false, QStringLiteral("'a\"c'")},
      {"backslash", QStringLiteral("a\\'b"), SqlType::Auto, true, false, QStringLiteral("_latin1 X'615c2762'")},
      {"NUL", QString(QStringLiteral("x") + QChar(0)), SqlType::Auto, true, false, QStringLiteral("_latin1 X'7800'")},
      {"line ends, Ctrl-Z", QString(QStringLiteral("x\r\n") + QChar(0x1A)), SqlType::Auto, true, false,
       QString(QStringLiteral("'x\r\n") + QChar(0x1A) + u'\'')},
      {"accented, backslash", QStringLiteral("ñ\\"), SqlType::Auto, true, false, QStringLiteral("_latin1 X'f15c'")},
      {"unquoted: doubled for the session's mode", QStringLiteral("a'\\"), SqlType::Text, false, false,
       QStringLiteral("a''\\\\")},
      {"blanks kept inside", QStringLiteral(" a b "), SqlType::Auto, true, false, QStringLiteral("' a b '")},
      {"three blanks", QStringLiteral("   "), SqlType::Auto, true, false, QStringLiteral("NULL")},
      {"empty text", QString(), SqlType::Text, true, false, QStringLiteral("NULL")},
      {"forced blank text", QStringLiteral("  "), SqlType::Text, true, true, QStringLiteral("'  '")},
      {"text unquoted", QStringLiteral("abc"), SqlType::Text, false, false, QStringLiteral("abc")},
      {"empty memo", kit::db::memo(QString()), SqlType::Auto, true, false, QStringLiteral("''")},
      {"memo", kit::db::memo(QStringLiteral("l1\nl'2")), SqlType::Auto, true, false, QStringLiteral("'l1\nl''2'")},
      {"empty date", QDate(), SqlType::Date, true, false, QStringLiteral("NULL")},
      {"forced empty date", QDate(), SqlType::Date, true, true, QStringLiteral("'0000-00-00'")},
      {"date", QDate(2025, 3, 5), SqlType::Auto, true, false, QStringLiteral("'2025-03-05'")},
      {"date unquoted", QDate(2025, 3, 5), SqlType::Auto, false, false, QStringLiteral("2025-03-05")},
      {"true", true, SqlType::Auto, true, false, QString(QString(9, u' ') + u'1')},
      {"false", false, SqlType::Auto, true, false, QString(QString(9, u' ') + u'0')},
      {"whole number", 42, SqlType::Auto, true, false, QString(blanks8 + QStringLiteral("42"))},
      {"zero", 0, SqlType::Auto, true, false, QString(QString(9, u' ') + u'0')},
      {"negative", -7, SqlType::Auto, true, false, QString(QString(8, u' ') + QStringLiteral("-7"))},
      {"ten digits", qlonglong(1234567890), SqlType::Auto, true, false, QStringLiteral("1234567890")},
      {"decimals", 6.5, SqlType::Auto, true, false, QString(QString(9, u' ') + QStringLiteral("6.5"))},
      {"missing number", kit::db::missingNumber(), SqlType::Number, true, false, QStringLiteral("NULL")},
      {"nothing", QVariant(), SqlType::Auto, true, false, QStringLiteral("''")},
      {"bytes", QByteArray("\x01\xff", 2), SqlType::Auto, true, false, QStringLiteral("X'01ff'")},
  };
  for (const auto& c : cases) {
    // Tagging each check with the case name lets the loop run past a failure and still say which
    // row broke.
    EXPECT_EQ(sqlLiteral(c.value, c.type, c.quote, c.force), c.expected) << c.name;
  }
}

TEST(SqlLiteral, NumbersUseAPointUnderASpanishLocale) {
  const QLocale saved;
  QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Argentina));
  // trimmed() drops the padding. The Spanish locale would write 7,25 and group the thousands, so
  // these checks show the text ignores the default locale.
  EXPECT_EQ(sqlLiteral(7.25).trimmed(), QStringLiteral("7.25"));
  EXPECT_EQ(sqlLiteral(1234567.5).trimmed(), QStringLiteral("1234567.5"));
  // The checks above are EXPECTs, so this restore runs even when they fail, and later tests see
  // the old locale.
  QLocale::setDefault(saved);
}

}  // namespace
