/*
 * Starts programs detached, keeps a per-user temporary folder, turns free text into file names,
 * and reads or sets file times; the functions share no state.
 */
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
  // An empty string tells the caller that no private folder can be used, and mkpath's own result
  // is left to these checks.
  if (info.isSymLink() || !info.isDir() || info.ownerId() != ::getuid()) return QString();
  // Set to 0700 on every call, so a folder left more open than that is narrowed.
  QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  return path;
}

namespace {

// Control and format characters and line separators: a right-to-left
// override would show "x\u202Efdp.exe" as "xexe.pdf".
bool invisible(QChar c) {
  switch (c.category()) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph: return true;
    default: return false;
  }
}

}  // namespace

QString fileNameFromText(const QString& text) {
  static const QString kRefused = QStringLiteral(":*?\"<>|");
  QString out;
  for (QChar c : text) {
    if (c == u'/' || c == u'\\') out += u'-';
    else if (kRefused.contains(c) || invisible(c)) out += u' ';
    else out += c;
  }
  out = out.simplified();
  constexpr int kMaxBytes = 200;
  while (out.toUtf8().size() > kMaxBytes) out.chop(out.size() >= 2 && out.back().isLowSurrogate() ? 2 : 1);
  const auto edge = [](QChar c) { return c == u'.' || c == u' '; };
  // Dots and blanks are trimmed after the cut, so the cut cannot leave one at the end: " .a:b. "
  // simplifies to ".a b." and comes out "a b".
  qsizetype from = 0;
  while (from < out.size() && edge(out[from])) ++from;
  qsizetype to = out.size();
  while (to > from && edge(out[to - 1])) --to;
  return out.mid(from, to - from);
}

QDateTime fileTime(const QString& path) {
  const QFileInfo info(path);
  return info.exists() ? info.lastModified() : QDateTime();
}

bool setFileTime(const QString& path, const QDateTime& time) {
  QFile file(path);
  // Opening for read and write needs write access to the file, and without it nothing changes.
  if (!file.open(QIODevice::ReadWrite)) return false;
  // The access time is set only when the modification time was.
  return file.setFileTime(time, QFileDevice::FileModificationTime) &&
         file.setFileTime(time, QFileDevice::FileAccessTime);
}

}  // namespace kit::os
