#pragma once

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

}  // namespace kit::os
