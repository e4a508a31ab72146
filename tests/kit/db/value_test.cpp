/*
 * Checks Value::toLongLong on stored texts of each column kind. NULL gives 0, whole numbers up to
 * both 64-bit limits come back exact, and decimals are cut toward zero, so -12.70 gives -12.
 * Anything beyond 64 bits, infinite, NaN or not a number gives 0.
 */
#include <gtest/gtest.h>

#include "kit/db/value.h"

using kit::db::ColumnKind;
using kit::db::Value;

namespace {

TEST(Value, WholeNumbersFromStoredTexts) {
  struct Case {
    const char* stored;  // nullptr: NULL
    ColumnKind kind;
    qlonglong expected;
  };
  // 9.2e18 is below the 64-bit maximum of about 9.22e18, but 9.3e18 is not. The minimum is spelled
  // -9223372036854775807LL - 1 because 9223372036854775808 does not fit as a positive literal.
  const Case cases[] = {
      {nullptr, ColumnKind::Number, 0},
      {"42", ColumnKind::Number, 42},
      {" 42 ", ColumnKind::Text, 42},
      {"9223372036854775807", ColumnKind::Number, 9223372036854775807LL},
      {"-9223372036854775808", ColumnKind::Number, -9223372036854775807LL - 1},
      {"12.70", ColumnKind::Decimal, 12},
      {"-12.70", ColumnKind::Decimal, -12},
      {"9.2e18", ColumnKind::Decimal, 9200000000000000000LL},
      // Too large for 64 bits, or not finite: no number.
      {"9223372036854775808", ColumnKind::Number, 0},
      {"9.3e18", ColumnKind::Decimal, 0},
      {"-9.3e18", ColumnKind::Decimal, 0},
      {"1e300", ColumnKind::Decimal, 0},
      {"inf", ColumnKind::Text, 0},
      {"-inf", ColumnKind::Text, 0},
      {"nan", ColumnKind::Text, 0},
      {"abc", ColumnKind::Text, 0},
  };
  for (const Case& c : cases) {
    const Value v = c.stored ? Value(QByteArray(c.stored), c.kind) : Value(std::nullopt, c.kind);
    EXPECT_EQ(v.toLongLong(), c.expected) << (c.stored ? c.stored : "NULL");
  }
}

}  // namespace
