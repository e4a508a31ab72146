#pragma once

#include <QByteArray>
#include <QString>

// One-entry zip archives held in memory, as photos and documents are stored
// in the database: deflate at level 9, no password, the entry named by the
// file's bare name in Windows-1252.
namespace kit::zip {

// Uploads and stored archives are refused from this size on (32 MB).
constexpr qint64 kMaxEntrySize = 33554432;

// The file-name part of a name taken from outside (a stored entry, a typed
// path): the text after the last '/' or '\'. Empty when nothing usable is
// left ("", ".", ".."), so the caller cannot be led out of its folder.
QString bareName(const QString& name);

// The name with every character that Windows-1252 cannot hold replaced by '_'.
QString cp1252Safe(const QString& name);

// An archive with one entry holding `content` under the bare name of
// `name`. Empty when the name leaves nothing usable or packing fails.
QByteArray pack(const QString& name, const QByteArray& content);

struct Unpacked {
  enum class Status {
    Ok,
    NoEntry,   // a valid archive without entries
    Corrupt,   // not an archive, or an entry that does not inflate
    TooLarge,  // the entry is at or above the cap
    BadCrc,    // the inflated bytes do not match the stored checksum
    BadName,   // the entry's name leaves no usable file name
  };
  Status status = Status::Corrupt;
  QString name;  // the entry's bare name (Windows-1252 unless the archive says UTF-8)
  QByteArray content;
  bool ok() const { return status == Status::Ok; }
};

// The first entry of an archive. Its size is checked against the cap before
// and while inflating; every library call's result is checked.
Unpacked unpackFirst(const QByteArray& archive, qint64 maxSize = kMaxEntrySize);

}  // namespace kit::zip
