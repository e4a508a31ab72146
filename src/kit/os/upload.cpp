#include "kit/os/upload.h"

#include <algorithm>

namespace kit::os {

QString bareFileName(const QString& stored) {
  const qsizetype cut = std::max(stored.lastIndexOf(u'/'), stored.lastIndexOf(u'\\'));
  QString name = stored.mid(cut + 1).trimmed();
  name.remove(QChar(u'\0'));
  if (name == u"." || name == u"..") return QString();
  return name;
}

}  // namespace kit::os
