/*
 * Checks the signing kit in two parts: argon2id password hashing, and signing a program by
 * appending a fixed-size trailer after its unchanged bytes. Keys come from generateKeyPair and are
 * parsed back from hex or base64 text. signData writes the trailer, verifyData and verifyFile
 * check it in memory or on disk, and stripTrailer or stripTrailerFromFile remove it. Each test
 * makes its own keys and payloads, so the only thing the tests share is kClient.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <sodium.h>

#include "kit/sign/sign.h"

using namespace kit::sign;
using namespace Qt::StringLiterals;

namespace {

// Every byte comes from its index alone, so two calls of the same size give equal data and any
// single changed byte is a real difference.
QByteArray sampleProgram(int size) {
  QByteArray b(size, '\0');
  for (int i = 0; i < size; ++i) b[i] = char((i * 131 + 7) % 251);
  return b;
}

bool writeFile(const QString& path, const QByteArray& data) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// This product and version go into each trailer unless a test supplies its own. The tests below
// accept products up to 32 characters and versions up to 15.
const Signed kClient{QStringLiteral("QUELVAR"), QStringLiteral("25.03.15.0")};

TEST(PasswordHash, VerifiesTheExactTextOnly) {
  const QString password = QStringLiteral("Año-ñandú1");
  // The encoded string must start with the argon2id tag and stay at or under 128 characters.
  const auto encoded = hashPassword(password);
  ASSERT_TRUE(encoded);
  EXPECT_TRUE(encoded->startsWith(u"$argon2id$")) << encoded->toStdString();
  EXPECT_LE(encoded->size(), 128) << "must fit VARCHAR(128)";
  EXPECT_TRUE(isPasswordHash(*encoded));
  EXPECT_TRUE(verifyPassword(*encoded, password));
  EXPECT_FALSE(needsRehash(*encoded));
  // Each of these near misses must fail: a lowercase first letter, a trailing space, the accents
  // dropped, the empty text, and the text without its last character.
  for (const QString& wrong : {QStringLiteral("año-ñandú1"), QStringLiteral("Año-ñandú1 "), QStringLiteral("Ano-nandu1"),
                               QString(), QStringLiteral("Año-ñandú")})
    EXPECT_FALSE(verifyPassword(*encoded, wrong)) << wrong.toStdString();

  // A second hash of the same password differs from the first, yet both verify.
  const auto again = hashPassword(password);
  ASSERT_TRUE(again);
  EXPECT_NE(*again, *encoded) << "each hash has its own salt";
  EXPECT_TRUE(verifyPassword(*again, password));
}

TEST(PasswordHash, PlainTextsAndMarkersAreNotHashes) {
  // Stored plain passwords and the administration's markers must never pass
  // as a hash, not even when typed back verbatim.
  for (const QString& stored : {QString(), QStringLiteral("BLOQUEADA"), QStringLiteral("clave1"),
                                QStringLiteral("$argon2i$v=19$m=4096,t=3,p=1$c2FsdA$aGFzaA")}) {
    EXPECT_FALSE(isPasswordHash(stored)) << stored.toStdString();
    EXPECT_FALSE(verifyPassword(stored, stored)) << stored.toStdString();
    // needsRehash answers true for every text that isPasswordHash rejects here, including the
    // argon2i-shaped string.
    EXPECT_TRUE(needsRehash(stored)) << stored.toStdString();
  }
}

TEST(PasswordHash, WeakerParametersNeedARehash) {
  // libsodium must be initialised before crypto_pwhash_str is called directly; a negative result
  // means initialisation failed.
  ASSERT_GE(sodium_init(), 0);
  char weak[crypto_pwhash_STRBYTES];
  // Hashing with the minimum operations and memory limits gives a string that still verifies, but
  // needsRehash must flag it as weaker than the current parameters.
  ASSERT_EQ(crypto_pwhash_str(weak, "clave", 5, crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN), 0);
  const QString encoded = QString::fromLatin1(weak);
  EXPECT_TRUE(verifyPassword(encoded, QStringLiteral("clave")));
  EXPECT_TRUE(needsRehash(encoded));
}

TEST(PublicKeyText, AcceptsHexAndBase64) {
  const KeyPair k = generateKeyPair();
  ASSERT_EQ(k.publicKey.size(), kPublicKeyBytes);
  const QString hex = QString::fromLatin1(k.publicKey.toHex());
  const QString b64 = QString::fromLatin1(k.publicKey.toBase64());
  const QString url = QString::fromLatin1(
      k.publicKey.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
  // Every accepted spelling must decode to the same bytes: lowercase and uppercase hex, padded
  // base64, base64 with spaces and a newline around it, URL-safe base64 without '=', and
  // keyToBase64's own output.
  for (const QString& text : QStringList{hex, hex.toUpper(), b64, u"  " + b64 + u"\n", url, keyToBase64(k.publicKey)}) {
    const auto parsed = parsePublicKey(text);
    ASSERT_TRUE(parsed) << text.toStdString();
    EXPECT_EQ(*parsed, k.publicKey) << text.toStdString();
  }
  // Refused inputs are the empty text, hex one byte short, hex one byte long, truncated base64,
  // free text, and the secret key's base64, which must not pass as a public key.
  for (const QString& bad : QStringList{QString(), hex.left(62), hex + u"00", b64.left(20), QStringLiteral("no es una clave!"),
                             QString::fromLatin1(k.secretKey.toBase64())})
    EXPECT_FALSE(parsePublicKey(bad)) << bad.toStdString();
}

TEST(SecretKeyText, RoundTripsAndRefusesDamage) {
  const KeyPair k = generateKeyPair();
  const auto back = parseSecretKey(keyToBase64(k.secretKey));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, k.secretKey);
  QByteArray damaged = k.secretKey;
  // Flipping one bit at byte 40 leaves the length and encoding valid, so its refusal shows
  // parseSecretKey checks the key's contents.
  damaged[40] = char(damaged[40] ^ 1);
  EXPECT_FALSE(parseSecretKey(keyToBase64(damaged)));
  EXPECT_FALSE(parseSecretKey(keyToBase64(k.publicKey)));
  EXPECT_FALSE(parseSecretKey(QStringLiteral("%%%")));
}

TEST(SignedData, TrailerLayoutAndStrip) {
  const KeyPair k = generateKeyPair();
  const QByteArray payload = sampleProgram(1000);
  // By the checks below, the trailer holds the magic at its offset 0, the NUL-padded product at 8,
  // the NUL-terminated version at 40, and the payload length in its last 8 bytes.
  const QByteArray signedData = signData(payload, k.secretKey, kClient);
  ASSERT_EQ(signedData.size(), payload.size() + kTrailerBytes);
  EXPECT_TRUE(signedData.startsWith(payload)) << "the payload is left as it was";
  EXPECT_EQ(signedData.mid(payload.size(), 8), QByteArray("QVSIGN02"));
  EXPECT_EQ(signedData.mid(payload.size() + 8, 8), QByteArray("QUELVAR\0", 8));
  EXPECT_EQ(signedData.mid(payload.size() + 40, 11), QByteArray("25.03.15.0\0", 11));
  const QByteArray length = signedData.right(8);
  // The length is little-endian over 8 bytes: 1000 is 0x3E8, which gives e8 03 followed by six
  // zero bytes.
  EXPECT_EQ(length, QByteArray::fromHex("e803000000000000"));
  EXPECT_TRUE(hasTrailer(signedData));
  Signed what;
  EXPECT_TRUE(verifyData(signedData, k.publicKey, &what));
  EXPECT_EQ(what.product, kClient.product);
  EXPECT_EQ(what.version, kClient.version);
  const auto stripped = stripTrailer(signedData);
  ASSERT_TRUE(stripped);
  EXPECT_EQ(*stripped, payload);
  // For data with no trailer, stripTrailer returns an empty result rather than the data itself.
  EXPECT_FALSE(stripTrailer(payload));
  EXPECT_TRUE(signData(payload, k.publicKey, kClient).isEmpty()) << "a public key cannot sign";

  // An empty payload still signs: the output is the trailer alone, and it verifies.
  const QByteArray empty = signData(QByteArray(), k.secretKey, kClient);
  EXPECT_EQ(empty.size(), kTrailerBytes);
  EXPECT_TRUE(verifyData(empty, k.publicKey));
}

TEST(SignedData, ProductAndVersionMustFitTheirFields) {
  const KeyPair k = generateKeyPair();
  const QByteArray payload = sampleProgram(100);
  // signData must return empty for each of these: a missing product or version, a 33-character
  // product, a 17-character version, a space in the product, and a non-ASCII letter.
  for (const Signed& bad : {Signed{QString(), kClient.version}, Signed{kClient.product, QString()},
                            Signed{QString(33, u'Q'), kClient.version}, Signed{kClient.product, u"25.03.15.00000001"_s},
                            Signed{u"QUEL VAR"_s, kClient.version}, Signed{u"QUELVAÑ"_s, kClient.version}})
    EXPECT_TRUE(signData(payload, k.secretKey, bad).isEmpty()) << bad.product.toStdString() << bad.version.toStdString();
  Signed what;
  // The limits themselves pass: a 32-character product and a 15-character version round-trip
  // through verifyData.
  ASSERT_TRUE(verifyData(signData(payload, k.secretKey, {QString(32, u'Q'), u"25.03.15.123456"_s}), k.publicKey, &what));
  EXPECT_EQ(what.product, QString(32, u'Q'));
  EXPECT_EQ(what.version, u"25.03.15.123456"_s);

  // productOf drops the folders, the extension and leading underscores, then uppercases the rest.
  // For example, '__QUELVAR.EXE' gives 'QUELVAR' and 'renovex' gives 'RENOVEX'.
  for (const auto& [file, product] : std::vector<std::pair<QString, QString>>{
           {u"RENOVEX.EXE"_s, u"RENOVEX"_s}, {u"build/src/app/QUELVAR"_s, u"QUELVAR"_s},
           {u"__QUELVAR.EXE"_s, u"QUELVAR"_s}, {u"renovex"_s, u"RENOVEX"_s}})
    EXPECT_EQ(productOf(file), product) << file.toStdString();
}

// Every damaged copy is refused both in memory and on disk. The payload is
// larger than one read block so damage after the first block is seen too.
TEST(SignedData, DamagedCopiesAreRefused) {
  const KeyPair k = generateKeyPair();
  const KeyPair other = generateKeyPair();
  const QByteArray payload = sampleProgram(2'500'000);
  const QByteArray good = signData(payload, k.secretKey, kClient);
  const qsizetype n = payload.size();

  // flip toggles the lowest bit of one byte in a copy of good, keeping the length, so only the
  // contents tell the two apart.
  auto flip = [&](qsizetype at) {
    QByteArray b = good;
    b[at] = char(b[at] ^ 0x01);
    return b;
  };
  struct Case {
    const char* name;
    QByteArray data;
  };
  // By the case names, offsets past n hit trailer fields: n+3 the magic, n+9 the product, n+30 its
  // padding, n+41 the version, n+80 the signature and n+120 the length. The other cases cut, add
  // or drop bytes, or have no trailer at all.
  const std::vector<Case> cases = {
      {"one byte short at the end", good.left(good.size() - 1)},
      {"first byte missing", good.mid(1)},
      {"last payload byte missing", good.left(n - 1) + good.mid(n)},
      {"one byte added", good + '\0'},
      {"first byte changed", flip(0)},
      {"byte in a later block changed", flip(2'000'001)},
      {"last payload byte changed", flip(n - 1)},
      {"magic changed", flip(n + 3)},
      {"product changed", flip(n + 9)},
      {"product padding changed", flip(n + 30)},
      {"version changed", flip(n + 41)},
      {"signature changed", flip(n + 80)},
      {"length changed", flip(n + 120)},
      {"trailer only", good.right(kTrailerBytes)},
      {"unsigned", payload},
      {"empty", QByteArray()},
  };
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("__QUELVAR.EXE"));

  ASSERT_TRUE(writeFile(path, good));
  QString error;
  EXPECT_TRUE(verifyFile(path, k.publicKey, &error)) << error.toStdString();
  // A valid file checked against another key must fail and fill in the error text.
  EXPECT_FALSE(verifyFile(path, other.publicKey, &error)) << "another publisher's key";
  EXPECT_FALSE(error.isEmpty());
  EXPECT_FALSE(verifyData(good, other.publicKey));

  // Each case is refused twice: from memory by verifyData, and by verifyFile after the same
  // temporary file is rewritten, which must also give a reason.
  for (const Case& c : cases) {
    EXPECT_FALSE(verifyData(c.data, k.publicKey)) << c.name;
    ASSERT_TRUE(writeFile(path, c.data));
    error.clear();
    EXPECT_FALSE(verifyFile(path, k.publicKey, &error)) << c.name;
    EXPECT_FALSE(error.isEmpty()) << c.name;
  }
  // A path that does not exist is refused.
  EXPECT_FALSE(verifyFile(dir.filePath(QStringLiteral("missing")), k.publicKey, &error));
}

TEST(SignedFile, StripLeavesThePayloadOnlyWhenTheSignatureIsGood) {
  const KeyPair k = generateKeyPair();
  const QByteArray payload = sampleProgram(5000);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("QUELVAR"));
  ASSERT_TRUE(writeFile(path, signData(payload, k.secretKey, kClient)));

  QString error;
  // A wrong key fails and leaves the file at its signed size. Only with the right key is the
  // trailer cut, leaving exactly the payload.
  EXPECT_FALSE(stripTrailerFromFile(path, generateKeyPair().publicKey, &error));
  EXPECT_EQ(readFile(path).size(), payload.size() + kTrailerBytes) << "a refused file is not cut";
  EXPECT_TRUE(stripTrailerFromFile(path, k.publicKey, &error)) << error.toStdString();
  EXPECT_EQ(readFile(path), payload);
}

}  // namespace
