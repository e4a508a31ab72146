/*
 * Finds the owner-only data folder and writes error.log there, refusing links, files of other
 * users and anything that is not a plain file. logLine makes one safe line of text.
 * prepareCrashLog copies the path into a static buffer ahead of time, so crashLogPath can give it
 * to a signal handler.
 */
#include "kit/os/errorlog.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <algorithm>
#include <array>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kit/os/unseen.h"

namespace kit::os {
namespace {

std::array<char, 4096>& crashPath() {
  static std::array<char, 4096> path{};
  return path;
}

}  // namespace

QString userDataFolder() {
  QString base = qEnvironmentVariable("XDG_DATA_HOME");
  if (base.isEmpty() || !QDir::isAbsolutePath(base)) base = QDir::homePath() + QStringLiteral("/.local/share");
  const QString folder = base + QStringLiteral("/quelvar");
  if (!QDir().mkpath(base)) return QString();
  const QByteArray name = QFile::encodeName(folder);
  // An existing folder is accepted here; the lstat below decides whether it is used.
  if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST) return QString();
  struct stat st;
  // The folder must be a real folder of this user, not a link to elsewhere.
  if (::lstat(name.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return QString();
  return folder;
}

QString errorLogPath() {
  const QString folder = userDataFolder();
  return folder.isEmpty() ? QString() : folder + QStringLiteral("/error.log");
}

int openErrorLog(bool append) {
  const QString path = errorLogPath();
  if (path.isEmpty()) return -1;
  const int fd = ::open(QFile::encodeName(path).constData(),
                        O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | (append ? O_APPEND : 0), 0600);
  if (fd < 0) return -1;
  struct stat st;
  // fchmod narrows an existing file with wider permissions to 0600.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || ::fchmod(fd, 0600) != 0 ||
      (!append && ::ftruncate(fd, 0) != 0)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool writeErrorLog(const QString& text, bool append) {
  const int fd = openErrorLog(append);
  if (fd < 0) return false;
  const QByteArray bytes = text.toUtf8();
  qsizetype done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
    if (n <= 0) break;
    done += n;
  }
  ::close(fd);
  return done == bytes.size();
}

QString logLine(const QString& text, qsizetype most) {
  QString line = replaceUnseen(text, u"?");
  if (line.size() <= most) return line;
  // Leaves room for "...": with most 1000, 997 characters and the three dots make 1000.
  line.truncate(std::max<qsizetype>(most - 3, 0));
  // A cut between the two halves of a surrogate pair drops the lone half.
  if (!line.isEmpty() && line.back().isHighSurrogate()) line.chop(1);
  return line + QStringLiteral("...");
}

const char* crashLogPath() { return crashPath()[0] ? crashPath().data() : nullptr; }

void prepareCrashLog() {
  const QByteArray path = QFile::encodeName(errorLogPath());
  auto& buffer = crashPath();
  // A path that does not fit with its terminating NUL empties the buffer, so crashLogPath gives
  // null.
  if (path.isEmpty() || path.size() >= qsizetype(buffer.size())) {
    buffer[0] = '\0';
    return;
  }
  std::memcpy(buffer.data(), path.constData(), size_t(path.size()) + 1);
}

}  // namespace kit::os
