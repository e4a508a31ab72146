/*
 * Turns stored file names into names to write under, and reads chosen files within the upload
 * limit. plainFileName builds on bareFileName, then strips unseen characters and leading dots and
 * cuts the name to kNameMax bytes.
 */
#include "kit/os/upload.h"

#include <QFile>
#include <algorithm>

#include "kit/os/files.h"
#include "kit/os/unseen.h"

namespace kit::os {

QString bareFileName(const QString& stored) {
  // With no separator, both searches give -1 and the whole name is kept; "C:\dir\a.txt" gives
  // "a.txt".
  const qsizetype cut = std::max(stored.lastIndexOf(u'/'), stored.lastIndexOf(u'\\'));
  QString name = stored.mid(cut + 1).trimmed();
  name.remove(QChar(u'\0'));
  if (name == u"." || name == u"..") return QString();
  return name;
}

QString plainFileName(const QString& stored) {
  QString name = bareFileName(stored);
  name = replaceUnseen(name, {});
  name = name.trimmed();
  while (name.startsWith(u'.')) name = name.mid(1).trimmed();
  if (name.isEmpty()) return QStringLiteral("archivo");
  // A name too long for a file system loses the end of its base, never its
  // extension (unless the extension alone is too long).
  const qsizetype dot = name.lastIndexOf(u'.');
  // The extension is kept only when its dot follows the first character and it takes at most 32
  // bytes, so "x.tar.gz" keeps ".gz".
  const QString extension = dot > 0 && QFile::encodeName(name.mid(dot)).size() <= 32 ? name.mid(dot) : QString();
  const QString base =
      cutToBytes(name.left(name.size() - extension.size()), kNameMax - QFile::encodeName(extension).size());
  return base.trimmed().isEmpty() ? QStringLiteral("archivo") + extension : base + extension;
}

UploadRead readUpload(const QString& path, QByteArray& content) {
  content.clear();
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return UploadRead::Unreadable;
  if (!fitsUpload(file.size())) return UploadRead::TooLarge;
  QByteArray read = file.read(kUploadLimit);
  if (file.error() != QFileDevice::NoError) return UploadRead::Unreadable;
  // A read that fills the whole limit, or a file not at its end, means the file grew past the
  // limit after the size check.
  if (!fitsUpload(read.size()) || !file.atEnd()) return UploadRead::TooLarge;
  content = read.isNull() ? QByteArray("") : std::move(read);
  return UploadRead::Read;
}

}  // namespace kit::os
