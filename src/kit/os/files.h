#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <sys/types.h>

// Files the client writes for the user, in a folder the user chose or the
// program folder: written beside their target and put in its place whole,
// in one step, so that a failed or cut-off write leaves what stood there,
// and whatever stood at that name (a file, or a link, dangling or not) is
// replaced by the new file, never written through. A new file is created as
// the user's other files are: with the user's umask (and a folder's default
// access list), not owner-only and not open to everyone whatever it says;
// one that replaces a file of that name keeps that file's permissions (a
// private file stays private), while a link's target lends it nothing.
namespace kit::os {

// The longest file name the file systems take, in bytes.
constexpr qsizetype kNameMax = 255;
// A name cut at its end to at most `bytes` bytes as a file name (never
// inside a character).
QString cutToBytes(QString name, qsizetype bytes);

// True when anything stands at the path: a file, a folder, a link (dangling
// or not) or any other kind of entry.
bool standsAt(const QString& path);

// The permissions of a program that replaces a file of mode `standing`:
// those it had, never writable by the group or others, and executable by
// whoever may read it (its owner always).
mode_t programMode(mode_t standing);

class ReplacingFile {
 public:
  // A program is created executable (as far as the umask lets it) and never
  // writable by the group or others (0755 at most).
  enum class Kind { Document, Program };
  explicit ReplacingFile(const QString& target, Kind kind = Kind::Document);
  ~ReplacingFile();  // without commit(), the temporary file is removed
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Creates a new hidden file beside the target, never over anything.
  bool open();
  // The open file, to write into and to date; its name is the temporary one.
  QFile& file() { return file_; }
  QString temporaryPath() const { return temporary_; }
  // Writes the file to the disk, gives it the permissions of a file that
  // stands at the target, and renames it over the target; false
  // (the temporary file removed, the target as it was) when that fails.
  bool commit();

 private:
  void discard();

  QString target_;
  Kind kind_;
  QString temporary_;
  QFile file_;
};

// The whole of `data` as the file at `target` (an empty file for empty
// data); false when it could not be written, the target as it was.
bool replaceFile(const QString& target, const QByteArray& data, ReplacingFile::Kind kind = ReplacingFile::Kind::Document);

}  // namespace kit::os
