/*
 * Checks the CP1252 conversion both ways: all 256 bytes decode to one character each and encode
 * back unchanged, and encoding stops at a character CP1252 cannot hold and reports it.
 */
#include <gtest/gtest.h>

#include "kit/db/cp1252.h"

TEST(Cp1252, EveryByteRoundTrips) {
  QByteArray all;
  for (int i = 0; i < 256; ++i) all.append(char(i));
  const QString text = kit::db::fromCp1252(all);
  ASSERT_EQ(text.size(), 256);
  // Byte 0x80 is the euro sign in CP1252, unlike Latin-1.
  EXPECT_EQ(text[0x80], QChar(0x20AC));
  EXPECT_EQ(text[0xF1], QChar(u'ñ'));
  QByteArray back;
  ASSERT_TRUE(kit::db::toCp1252(text, &back));
  EXPECT_EQ(back, all);
}

TEST(Cp1252, RefusesCharactersItCannotHold) {
  QByteArray out;
  QChar bad;
  EXPECT_FALSE(kit::db::toCp1252(QStringLiteral("año ✓"), &out, &bad));
  EXPECT_EQ(bad, QChar(0x2713));
  EXPECT_TRUE(kit::db::isCp1252(QStringLiteral("Pérez, José — “Ñandú” €")));
}
