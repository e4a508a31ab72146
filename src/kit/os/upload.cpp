#include "kit/os/upload.h"

#include <QFile>
#include <algorithm>

namespace kit::os {

QString bareFileName(const QString& stored) {
  const qsizetype cut = std::max(stored.lastIndexOf(u'/'), stored.lastIndexOf(u'\\'));
  QString name = stored.mid(cut + 1).trimmed();
  name.remove(QChar(u'\0'));
  if (name == u"." || name == u"..") return QString();
  return name;
}

UploadRead readUpload(const QString& path, QByteArray& content) {
  content.clear();
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return UploadRead::Unreadable;
  if (!fitsUpload(file.size())) return UploadRead::TooLarge;
  QByteArray read = file.read(kUploadLimit);
  if (file.error() != QFileDevice::NoError) return UploadRead::Unreadable;
  if (!fitsUpload(read.size()) || !file.atEnd()) return UploadRead::TooLarge;
  content = read.isNull() ? QByteArray("") : std::move(read);
  return UploadRead::Read;
}

}  // namespace kit::os
