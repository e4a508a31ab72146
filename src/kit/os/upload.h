#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// Files the client sends to the database or writes under a stored name.
namespace kit::os {

// A file is stored only below this size (32 MiB).
constexpr qint64 kUploadLimit = 33554432;

inline bool fitsUpload(qint64 size) { return size >= 0 && size < kUploadLimit; }

// The bare file name of a stored name: the part after the last "/" or "\",
// trimmed. "" when nothing safe remains ("", "." or ".."), so that a stored
// name can never lead a written file out of the chosen folder.
QString bareFileName(const QString& stored);

// The name a stored file is written under in a folder: its bare name
// without the characters that are not seen as what they are (kit/os/unseen.h:
// controls, format characters such as a direction override, line
// separators), without the leading dots that would hide it
// (".bashrc" is written as "bashrc") and cut to what a file system takes
// (255 bytes, the extension kept); "archivo" when nothing remains ("",
// "..", a folder's name ending in a separator).
QString plainFileName(const QString& stored);

// Reads a chosen file whole for storing, never more than the limit: a file
// that grew past it since it was chosen is refused all the same. `content`
// is the file's bytes (an empty, non-null array for an empty file) only
// when the result is Read.
enum class UploadRead { Read, Unreadable, TooLarge };
UploadRead readUpload(const QString& path, QByteArray& content);

}  // namespace kit::os
