#pragma once

#include <QByteArray>
#include <QString>

namespace kit::db {

// Windows-1252, as the server's latin1 character set holds it: the five bytes
// that Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the
// control characters of the same number, so every byte value round-trips.
QString fromCp1252(const QByteArray& bytes);

// Encodes a text; returns false and leaves the first character that the code
// page cannot hold in *bad when the text is not representable.
bool toCp1252(const QString& text, QByteArray* out, QChar* bad = nullptr);

// True when every character of the text has a Windows-1252 byte.
bool isCp1252(const QString& text, QChar* bad = nullptr);

}  // namespace kit::db
