#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>

namespace testsupport {

// File contents of a given size with bytes of every value, so that quotes,
// backslashes and zeros all travel; `seed` makes another of the same size.
inline QByteArray pattern(qint64 size, int seed = 0) {
  QByteArray data(size, Qt::Uninitialized);
  for (qint64 i = 0; i < size; ++i) data[i] = char((i * 31 + seed + i / 251) & 0xff);
  return data;
}

// The MD5 digest in hexadecimal, as the server's MD5() gives it.
inline QString md5(const QByteArray& data) {
  return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex());
}

}  // namespace testsupport
