#include "kit/os/process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <unistd.h>

namespace kit::os {

bool startProgram(const QString& program, const QStringList& arguments, const QString& workingFolder) {
  if (program.isEmpty()) return false;
  return QProcess::startDetached(program, arguments, workingFolder);
}

QString tempFolder() {
  const QString path = QDir::temp().filePath(QStringLiteral("quelvar-") + QString::number(::getuid()));
  QDir dir(path);
  if (!dir.exists()) QDir().mkpath(path);
  // Ours alone: a folder of that name that another user made, or a link
  // someone left in its place, is not used.
  const QFileInfo info(path);
  if (info.isSymLink() || !info.isDir() || info.ownerId() != ::getuid()) return QString();
  QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  return path;
}

QDateTime fileTime(const QString& path) {
  const QFileInfo info(path);
  return info.exists() ? info.lastModified() : QDateTime();
}

bool setFileTime(const QString& path, const QDateTime& time) {
  QFile file(path);
  if (!file.open(QIODevice::ReadWrite)) return false;
  return file.setFileTime(time, QFileDevice::FileModificationTime) &&
         file.setFileTime(time, QFileDevice::FileAccessTime);
}

}  // namespace kit::os
