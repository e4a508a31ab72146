#include "kit/os/files.h"

#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kit::os {
namespace {

// ".<target's name>.<6 letters>": hidden, and still telling what it was for
// if the program ends before it is renamed. A long name is cut to fit.
QString temporaryName(const QString& target) {
  const QString base = cutToBytes(target, kNameMax - 8);
  static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  QString suffix;
  for (int i = 0; i < 6; ++i) suffix += QChar::fromLatin1(letters[QRandomGenerator::global()->bounded(62)]);
  return u'.' + base + u'.' + suffix;
}

}  // namespace

mode_t programMode(mode_t standing) {
  const mode_t mode = standing & 0755;
  return mode | ((mode & 0444) >> 2) | S_IXUSR;
}

QString cutToBytes(QString name, qsizetype bytes) {
  while (!name.isEmpty() && QFile::encodeName(name).size() > bytes) {
    name.chop(1);
    if (!name.isEmpty() && name.back().isHighSurrogate()) name.chop(1);
  }
  return name;
}

bool standsAt(const QString& path) {
  struct stat st;
  return !path.isEmpty() && ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

ReplacingFile::ReplacingFile(const QString& target, Kind kind) : target_(target), kind_(kind) {}

ReplacingFile::~ReplacingFile() { discard(); }

void ReplacingFile::discard() {
  if (file_.isOpen()) file_.close();
  if (!temporary_.isEmpty()) ::unlink(QFile::encodeName(temporary_).constData());
  temporary_.clear();
}

bool ReplacingFile::open() {
  discard();
  if (target_.isEmpty()) return false;
  const QFileInfo info(target_);
  // Created new (never over anything, a link included) with the mode every
  // new file of the user's gets: the kernel applies the umask.
  const mode_t mode = kind_ == Kind::Program ? 0755 : 0666;
  for (int attempt = 0; attempt < 64; ++attempt) {
    const QString path = info.absolutePath() + u'/' + temporaryName(info.fileName());
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          mode);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    file_.setFileName(path);
    if (!file_.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
      ::close(fd);
      ::unlink(QFile::encodeName(path).constData());
      return false;
    }
    temporary_ = path;
    return true;
  }
  return false;
}

bool ReplacingFile::commit() {
  if (!file_.isOpen() || temporary_.isEmpty()) return false;
  // On the disk before it takes the target's place: a crash right after
  // leaves the old file or the new one, never an empty one.
  bool written = file_.flush() && file_.error() == QFileDevice::NoError;
  // A file it replaces lends it its permissions, read now, just before the
  // rename (lstat: a link, or anything else, lends nothing).
  struct stat st;
  if (written && ::lstat(QFile::encodeName(target_).constData(), &st) == 0 && S_ISREG(st.st_mode)) {
    const mode_t mode = kind_ == Kind::Program ? programMode(st.st_mode) : st.st_mode & 0777;
    written = ::fchmod(file_.handle(), mode) == 0;
  }
  written = written && ::fsync(file_.handle()) == 0;
  file_.close();
  // rename() replaces what stands at the target, a link itself included.
  if (!written || ::rename(QFile::encodeName(temporary_).constData(), QFile::encodeName(target_).constData()) != 0) {
    discard();
    return false;
  }
  temporary_.clear();
  return true;
}

bool replaceFile(const QString& target, const QByteArray& data, ReplacingFile::Kind kind) {
  ReplacingFile file(target, kind);
  return file.open() && file.file().write(data) == data.size() && file.commit();
}

}  // namespace kit::os
