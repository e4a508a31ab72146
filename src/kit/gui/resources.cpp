/*
 * Finds compiled-in resources by base name, ignoring letter case, one folder at a time, and builds
 * pixmaps and icons from them. Each folder is listed once, on first use, and its index is kept for
 * the rest of the run.
 */
#include "kit/gui/resources.h"

#include <QBitmap>
#include <QDir>
#include <QFileInfo>
#include <QHash>

namespace kit::gui {
namespace {

// Base name in lower case -> resource path, for one folder.
QString find(const QString& folder, const QString& name) {
  static QHash<QString, QHash<QString, QString>> cache;
  auto it = cache.find(folder);
  if (it == cache.end()) {
    QHash<QString, QString> names;
    const QDir dir(QStringLiteral(":/") + folder);
    for (const QFileInfo& info : dir.entryInfoList(QDir::Files)) {
      // The key is the name before the last extension, in lower case. If two files in a folder
      // share a base name, only one entry survives.
      names.insert(info.completeBaseName().toLower(), info.filePath());
    }
    it = cache.insert(folder, names);
  }
  // The lookup name is trimmed and lower-cased; a name with no match yields an empty path.
  return it->value(name.trimmed().toLower());
}

}  // namespace

QString bitmapPath(const QString& name) { return find(QStringLiteral("bitmaps"), name); }
QString iconPath(const QString& name) { return find(QStringLiteral("icons"), name); }
QString templatePath(const QString& dialogName) { return find(QStringLiteral("dialogs"), dialogName); }
QString helpTopicPath(int topic) { return find(QStringLiteral("help"), QString::number(topic)); }

QPixmap bitmap(const QString& name) {
  const QString path = bitmapPath(name);
  return path.isEmpty() ? QPixmap() : QPixmap(path);
}

QPixmap bitmap(const QString& name, const QColor& transparent) {
  QPixmap pixmap = bitmap(name);
  if (!pixmap.isNull()) pixmap.setMask(pixmap.createMaskFromColor(transparent, Qt::MaskInColor));
  return pixmap;
}

QIcon icon(const QString& name) {
  QString path = iconPath(name);
  // An icon missing from the icons folder is looked for among the bitmaps.
  if (path.isEmpty()) path = bitmapPath(name);
  return path.isEmpty() ? QIcon() : QIcon(path);
}

}  // namespace kit::gui
