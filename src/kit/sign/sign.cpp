/*
 * Signs payloads with libsodium's multi-part crypto_sign by appending a trailer, verifies such
 * data either in memory or streamed from a file, and wraps libsodium's password hashing. The
 * trailer holds the magic, the product and version fields, the signature and the payload's length
 * as 8 little-endian bytes. The signed message is the magic, that length, the fields and then the
 * payload; startMessage builds its prefix so that signer and verifiers feed the same bytes.
 * readTrailer accepts a trailer only when its length agrees with the data's size, and every
 * libsodium use first passes through ready().
 */
#include "kit/sign/sign.h"

#include <QFile>
#include <QRegularExpression>
#include <sodium.h>

#include <array>

namespace kit::sign {
namespace {

constexpr int kMagicBytes = 8;
// Files are verified in blocks of 1 MiB (1048576 bytes).
constexpr qint64 kChunk = 1 << 20;

bool ready() {
  // Runs once, on first use; sodium_init reports failure with a negative result, and that outcome
  // is kept for every later call.
  static const bool ok = sodium_init() >= 0;
  return ok;
}

std::array<unsigned char, 8> littleEndian(quint64 n) {
  std::array<unsigned char, 8> out{};
  // Least significant byte first: 300 (0x12C) gives 2C 01 followed by six zero bytes.
  for (int i = 0; i < 8; ++i) out[i] = static_cast<unsigned char>(n >> (8 * i));
  return out;
}

quint64 fromLittleEndian(const char* p) {
  quint64 n = 0;
  // Reads the 8 bytes from last to first, so 01 02 followed by zeros gives 0x0201, which is 513.
  for (int i = 7; i >= 0; --i) n = (n << 8) | static_cast<unsigned char>(p[i]);
  return n;
}

const unsigned char* bytes(const QByteArray& b) { return reinterpret_cast<const unsigned char*>(b.constData()); }

// The trailer's parts, once its magic and length agree with the total size.
struct Trailer {
  QByteArray fields;  // product and version, as stored
  QByteArray signature;
  quint64 payloadSize = 0;
};

constexpr int kFieldBytes = kProductBytes + kVersionBytes;

// A field's text up to its padding; nothing when it is not printable ASCII
// followed only by NUL bytes.
std::optional<QString> fieldText(const QByteArray& field) {
  const qsizetype end = field.indexOf('\0');
  // Without a NUL the whole field is the text. "ABC\0\0" gives ABC, while "AB\0C" fails because a
  // byte after the first NUL is not NUL, and a field starting with NUL fails as empty.
  const QByteArray text = end < 0 ? field : field.left(end);
  if (text.isEmpty()) return std::nullopt;
  for (char c : text)
    if (c < 0x21 || c > 0x7e) return std::nullopt;
  for (qsizetype i = text.size(); i < field.size(); ++i)
    if (field[i] != '\0') return std::nullopt;
  return QString::fromLatin1(text);
}

std::optional<QByteArray> field(const QString& text, int width) {
  const QByteArray raw = text.toLatin1();
  // The Latin-1 round trip refuses any character Latin-1 cannot hold, and text longer than the
  // width also fails.
  if (raw.isEmpty() || raw.size() > width || QString::fromLatin1(raw) != text) return std::nullopt;
  QByteArray out = raw;
  // Padded with NULs to exactly the width: "V1" in four bytes becomes V1 and two NULs.
  out.append(width - raw.size(), '\0');
  // The padded field must read back through fieldText, which also refuses blanks and Latin-1
  // letters outside ASCII.
  if (!fieldText(out)) return std::nullopt;
  return out;
}

bool readFields(const Trailer& t, Signed* what) {
  const auto product = fieldText(t.fields.left(kProductBytes));
  const auto version = fieldText(t.fields.mid(kProductBytes));
  if (!product || !version) return false;
  // The what pointer may be null; it is written only when both fields read.
  if (what) *what = {*product, *version};
  return true;
}

std::optional<Trailer> readTrailer(const QByteArray& tail, qint64 totalSize) {
  // The tail must be exactly one trailer long.
  if (tail.size() != kTrailerBytes || totalSize < kTrailerBytes) return std::nullopt;
  if (tail.left(kMagicBytes) != QByteArray(kTrailerMagic, kMagicBytes)) return std::nullopt;
  Trailer t;
  t.fields = tail.mid(kMagicBytes, kFieldBytes);
  t.signature = tail.mid(kMagicBytes + kFieldBytes, kSignatureBytes);
  t.payloadSize = fromLittleEndian(tail.constData() + kMagicBytes + kFieldBytes + kSignatureBytes);
  // The stored length must equal everything before the trailer, so a trailer found in the middle
  // of data, or data with bytes added after it, is refused.
  if (t.payloadSize != quint64(totalSize - kTrailerBytes)) return std::nullopt;
  return t;
}

void startMessage(crypto_sign_state* state, quint64 payloadSize, const QByteArray& fields) {
  // Signer and verifiers all start the message this way, so the length and fields are covered by
  // the signature as well as the payload.
  crypto_sign_init(state);
  crypto_sign_update(state, reinterpret_cast<const unsigned char*>(kTrailerMagic), kMagicBytes);
  const auto size = littleEndian(payloadSize);
  crypto_sign_update(state, size.data(), size.size());
  crypto_sign_update(state, reinterpret_cast<const unsigned char*>(fields.constData()), quint64(fields.size()));
}

std::optional<QByteArray> decodeBase64(const QString& text) {
  const QByteArray raw = text.trimmed().toLatin1();
  // The standard alphabet is tried first, then the URL-safe one; a decoding error in either gives
  // no partial bytes.
  for (auto options : {QByteArray::Base64Encoding, QByteArray::Base64UrlEncoding}) {
    auto r = QByteArray::fromBase64Encoding(raw, options | QByteArray::AbortOnBase64DecodingErrors);
    if (r) return *r;
  }
  return std::nullopt;
}

}  // namespace

std::optional<QString> hashPassword(const QString& password) {
  if (!ready()) return std::nullopt;
  const QByteArray utf8 = password.toUtf8();
  char out[crypto_pwhash_STRBYTES];
  // crypto_pwhash_str writes a NUL-terminated string holding its own random salt and limits, so
  // two hashes of one password differ.
  if (crypto_pwhash_str(out, utf8.constData(), quint64(utf8.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
    return std::nullopt;
  return QString::fromLatin1(out);
}

bool verifyPassword(const QString& encoded, const QString& password) {
  // Strings not in the argon2id form are refused before libsodium sees them.
  if (!ready() || !isPasswordHash(encoded)) return false;
  const QByteArray str = encoded.toLatin1();
  const QByteArray utf8 = password.toUtf8();
  return crypto_pwhash_str_verify(str.constData(), utf8.constData(), quint64(utf8.size())) == 0;
}

bool needsRehash(const QString& encoded) {
  // Anything that cannot be checked, or is not a hash at all, reports that it needs rehashing.
  if (!ready() || !isPasswordHash(encoded)) return true;
  const QByteArray str = encoded.toLatin1();
  return crypto_pwhash_str_needs_rehash(str.constData(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0;
}

bool isPasswordHash(const QString& text) {
  // The length bound leaves room for the terminating NUL within crypto_pwhash_STRBYTES.
  return text.startsWith(QLatin1String(crypto_pwhash_argon2id_STRPREFIX)) &&
         text.size() < crypto_pwhash_STRBYTES;
}

KeyPair generateKeyPair() {
  KeyPair k;
  // Without libsodium, the pair is returned empty.
  if (!ready()) return k;
  k.publicKey.resize(kPublicKeyBytes);
  k.secretKey.resize(kSecretKeyBytes);
  crypto_sign_keypair(reinterpret_cast<unsigned char*>(k.publicKey.data()),
                      reinterpret_cast<unsigned char*>(k.secretKey.data()));
  return k;
}

std::optional<QByteArray> parsePublicKey(const QString& text) {
  const QString t = text.trimmed();
  static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{64}$"));
  // Exactly 64 hex digits decode to 32 bytes; otherwise the text is tried as Base64 and must give
  // kPublicKeyBytes bytes.
  if (hex.match(t).hasMatch()) return QByteArray::fromHex(t.toLatin1());
  auto raw = decodeBase64(t);
  if (raw && raw->size() == kPublicKeyBytes) return raw;
  return std::nullopt;
}

QString keyToBase64(const QByteArray& key) { return QString::fromLatin1(key.toBase64()); }

std::optional<QByteArray> parseSecretKey(const QString& text) {
  auto raw = decodeBase64(text);
  if (!raw || raw->size() != kSecretKeyBytes || !ready()) return std::nullopt;
  // A secret key is its seed followed by its public key: a damaged key file
  // is found here rather than by a signature that nobody can verify.
  unsigned char pk[kPublicKeyBytes], sk[kSecretKeyBytes];
  // Rebuilds the pair from the stored seed; the derived public key must equal the one stored after
  // the seed.
  crypto_sign_seed_keypair(pk, sk, bytes(*raw));
  const bool whole = sodium_memcmp(pk, bytes(*raw) + 32, kPublicKeyBytes) == 0;
  // The rebuilt secret key is wiped from the stack whether or not it matched.
  sodium_memzero(sk, sizeof sk);
  if (!whole) return std::nullopt;
  return raw;
}

QString productOf(const QString& fileName) {
  // Takes the last path part, strips leading underscores, keeps text up to the first dot and puts
  // it in capitals: "dir/_app.v2.exe" gives APP.
  QString name = fileName.section(u'/', -1);
  while (name.startsWith(u'_')) name.remove(0, 1);
  return name.section(u'.', 0, 0).toUpper();
}

QByteArray signData(const QByteArray& payload, const QByteArray& secretKey, const Signed& what) {
  // Any failure returns an empty array.
  if (!ready() || secretKey.size() != kSecretKeyBytes) return {};
  const auto product = field(what.product, kProductBytes);
  const auto version = field(what.version, kVersionBytes);
  if (!product || !version) return {};
  // Both fields have fixed widths, so their concatenation always has kFieldBytes bytes.
  const QByteArray fields = *product + *version;
  crypto_sign_state state;
  startMessage(&state, quint64(payload.size()), fields);
  crypto_sign_update(&state, bytes(payload), quint64(payload.size()));
  unsigned char sig[kSignatureBytes];
  // The signature covers the whole message and is appended after the payload with the trailer's
  // other parts, in the order readTrailer expects.
  crypto_sign_final_create(&state, sig, nullptr, bytes(secretKey));
  QByteArray out = payload;
  out.reserve(payload.size() + kTrailerBytes);
  out.append(kTrailerMagic, kMagicBytes);
  out.append(fields);
  out.append(reinterpret_cast<const char*>(sig), kSignatureBytes);
  const auto size = littleEndian(quint64(payload.size()));
  out.append(reinterpret_cast<const char*>(size.data()), int(size.size()));
  return out;
}

bool hasTrailer(const QByteArray& data) {
  // Checks only the trailer's form and length, not its signature.
  return data.size() >= kTrailerBytes && readTrailer(data.right(kTrailerBytes), data.size()).has_value();
}

bool verifyData(const QByteArray& data, const QByteArray& publicKey, Signed* what) {
  if (!ready() || publicKey.size() != kPublicKeyBytes || data.size() < kTrailerBytes) return false;
  const auto trailer = readTrailer(data.right(kTrailerBytes), data.size());
  if (!trailer) return false;
  crypto_sign_state state;
  startMessage(&state, trailer->payloadSize, trailer->fields);
  // Only the payload before the trailer is hashed; readTrailer has already tied payloadSize to the
  // data's size.
  crypto_sign_update(&state, bytes(data), trailer->payloadSize);
  if (crypto_sign_final_verify(&state, bytes(trailer->signature), bytes(publicKey)) != 0) return false;
  // The fields are checked as text only after the signature holds, so a signed trailer with
  // unreadable fields still fails.
  return readFields(*trailer, what);
}

std::optional<QByteArray> stripTrailer(const QByteArray& data) {
  if (!hasTrailer(data)) return std::nullopt;
  // Removes the trailer without checking the signature; stripTrailerFromFile verifies first.
  return data.left(data.size() - kTrailerBytes);
}

bool verifyFile(const QString& path, const QByteArray& publicKey, QString* error, Signed* what) {
  auto fail = [error](const QString& text) {
    if (error) *error = text;
    return false;
  };
  if (!ready()) return fail(QStringLiteral("No se pudo iniciar la biblioteca de firmas."));
  if (publicKey.size() != kPublicKeyBytes) return fail(QStringLiteral("La clave pública no es válida."));
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return fail(QStringLiteral("No se pudo leer el archivo '%1'.").arg(path));
  const qint64 size = f.size();
  // A file shorter than a trailer cannot carry one.
  if (size < kTrailerBytes || !f.seek(size - kTrailerBytes))
    return fail(QStringLiteral("El archivo '%1' no está firmado.").arg(path));
  const auto trailer = readTrailer(f.read(kTrailerBytes), size);
  if (!trailer) return fail(QStringLiteral("El archivo '%1' no está firmado o está incompleto.").arg(path));
  crypto_sign_state state;
  startMessage(&state, trailer->payloadSize, trailer->fields);
  if (!f.seek(0)) return fail(QStringLiteral("No se pudo leer el archivo '%1'.").arg(path));
  quint64 left = trailer->payloadSize;
  while (left > 0) {
    // Streams the payload in blocks so a large file is never held whole in memory; a read that
    // returns nothing before the payload ends fails.
    const QByteArray block = f.read(qMin<qint64>(kChunk, qint64(left)));
    if (block.isEmpty()) return fail(QStringLiteral("No se pudo leer el archivo '%1'.").arg(path));
    crypto_sign_update(&state, bytes(block), quint64(block.size()));
    left -= quint64(block.size());
  }
  if (crypto_sign_final_verify(&state, bytes(trailer->signature), bytes(publicKey)) != 0)
    return fail(QStringLiteral("La firma del archivo '%1' no es válida.").arg(path));
  if (!readFields(*trailer, what))
    return fail(QStringLiteral("El archivo '%1' no nombra su producto y su versión.").arg(path));
  return true;
}

bool stripTrailerFromFile(const QString& path, const QByteArray& publicKey, QString* error) {
  // The trailer is cut only after the whole file has verified.
  if (!verifyFile(path, publicKey, error)) return false;
  QFile f(path);
  // Truncates the file in place by the trailer's length.
  if (!f.resize(f.size() - kTrailerBytes)) {
    if (error) *error = QStringLiteral("No se pudo recortar el archivo '%1'.").arg(path);
    return false;
  }
  return true;
}

}  // namespace kit::sign
