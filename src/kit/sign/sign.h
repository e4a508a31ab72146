#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Password hashes and file signatures (libsodium).
//
// Password hashes are Argon2id in the standard encoded form
// "$argon2id$v=19$m=...,t=...,p=...$salt$hash" (under 128 characters, so it
// fits a VARCHAR(128) column). The text is hashed as its UTF-8 bytes, exactly
// as given: callers that compare trimmed texts trim before hashing.
//
// Signed files carry their signature at the end, so a signed program still
// runs as it is (loaders ignore data after the image):
//
//   offset          size  contents
//   0               n     the payload (the original file, unchanged)
//   n               8     the magic text "QVSIGN02" (ASCII, no terminator)
//   n + 8           32    the product name, ASCII, padded with NUL bytes
//   n + 40          16    the version text, ASCII, padded with NUL bytes
//   n + 56          64    Ed25519ph signature (libsodium crypto_sign_final_create)
//   n + 120         8     n, unsigned, little-endian
//
// The signed message is the magic, then n as 8 little-endian bytes, then the
// product and version fields as stored, then the payload: a trailer cannot
// be moved onto a shorter or longer copy, nor a file passed off as another
// product or another version. The trailer is 128 bytes; a file is accepted
// only when its size is exactly n + 128.
namespace kit::sign {

// --- passwords -------------------------------------------------------------

// The encoded hash, or nothing when the system is out of memory.
std::optional<QString> hashPassword(const QString& password);
// True when `encoded` is a valid Argon2id hash of `password`.
bool verifyPassword(const QString& encoded, const QString& password);
// True when `encoded` was made with other parameters than hashPassword uses
// now (or is not an Argon2id hash at all).
bool needsRehash(const QString& encoded);
// True when the text has the form of an Argon2id hash (as opposed to a
// stored plain password or a marker).
bool isPasswordHash(const QString& text);

// --- keys ------------------------------------------------------------------

constexpr int kPublicKeyBytes = 32;
constexpr int kSecretKeyBytes = 64;
constexpr int kSignatureBytes = 64;
constexpr int kProductBytes = 32;
constexpr int kVersionBytes = 16;
constexpr int kTrailerBytes = 128;
inline constexpr char kTrailerMagic[] = "QVSIGN02";  // 8 characters

struct KeyPair {
  QByteArray publicKey;  // 32 bytes
  QByteArray secretKey;  // 64 bytes; never logged or shown
};
KeyPair generateKeyPair();

// A public key written as 64 hexadecimal digits or as base64 (standard or URL
// alphabet, padding optional); blanks around it are ignored.
std::optional<QByteArray> parsePublicKey(const QString& text);
// The base64 text of a key (as printed by the publisher's tool).
QString keyToBase64(const QByteArray& key);
// A secret key read back from its base64 text; nothing when malformed.
std::optional<QByteArray> parseSecretKey(const QString& text);

// --- signed files ----------------------------------------------------------

// What the publisher signed besides the bytes.
struct Signed {
  QString product;  // the program's name, as productOf() gives it
  QString version;  // "yy.mm.dd.n"
};

// The product name of a program file: its name up to the first point, in
// capitals, without leading "_" ("RENOVEX.EXE" and "RENOVEX" give "RENOVEX",
// "__QUELVAR.EXE" gives "QUELVAR").
QString productOf(const QString& fileName);

// The payload followed by its trailer; empty when the secret key is
// malformed or the product or version does not fit its field (printable
// ASCII, 1 to 32 and 1 to 16 characters).
QByteArray signData(const QByteArray& payload, const QByteArray& secretKey, const Signed& what);
// True when the data ends in a trailer that fits its size (whether or not the
// signature is good).
bool hasTrailer(const QByteArray& data);
// True when the data is a payload with a good trailer by this public key;
// `what` receives the signed product and version.
bool verifyData(const QByteArray& data, const QByteArray& publicKey, Signed* what = nullptr);
// The payload without its trailer; nothing when the data has no trailer.
std::optional<QByteArray> stripTrailer(const QByteArray& data);

// The same for a file on disk, read in blocks (the file is not loaded whole).
// `error`, when given, receives a Spanish text saying why a file was refused.
bool verifyFile(const QString& path, const QByteArray& publicKey, QString* error = nullptr,
                Signed* what = nullptr);
// Truncates a verified file to its payload in place.
bool stripTrailerFromFile(const QString& path, const QByteArray& publicKey, QString* error = nullptr);

}  // namespace kit::sign
