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
//   n               8     the magic text "QVSIGN01" (ASCII, no terminator)
//   n + 8           64    Ed25519ph signature (libsodium crypto_sign_final_create)
//   n + 72          8     n, unsigned, little-endian
//
// The signed message is the magic, then n as 8 little-endian bytes, then the
// payload, so a trailer cannot be moved onto a shorter or longer copy. The
// trailer is 80 bytes; a file is accepted only when its size is exactly n + 80.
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
constexpr int kTrailerBytes = 80;
inline constexpr char kTrailerMagic[] = "QVSIGN01";  // 8 characters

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

// The payload followed by its trailer; empty when the secret key is malformed.
QByteArray signData(const QByteArray& payload, const QByteArray& secretKey);
// True when the data ends in a trailer that fits its size (whether or not the
// signature is good).
bool hasTrailer(const QByteArray& data);
// True when the data is a payload with a good trailer by this public key.
bool verifyData(const QByteArray& data, const QByteArray& publicKey);
// The payload without its trailer; nothing when the data has no trailer.
std::optional<QByteArray> stripTrailer(const QByteArray& data);

// The same for a file on disk, read in blocks (the file is not loaded whole).
// `error`, when given, receives a Spanish text saying why a file was refused.
bool verifyFile(const QString& path, const QByteArray& publicKey, QString* error = nullptr);
// Truncates a verified file to its payload in place.
bool stripTrailerFromFile(const QString& path, const QByteArray& publicKey, QString* error = nullptr);

}  // namespace kit::sign
