#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

// The client's compiled-in resources, by the names the screens use:
//   :/dialogs/<NAME>.ui      dialog templates
//   :/bitmaps/<NAME>.<ext>   bitmaps (png, bmp, jpg or gif)
//   :/icons/<NAME>.<ext>     icons (png, ico or svg)
//   :/help/<topic>.html      help topics
// Names are matched without regard to letter case.
namespace kit::gui {

// The resource path of a bitmap or icon; empty when there is none.
QString bitmapPath(const QString& name);
QString iconPath(const QString& name);
QString templatePath(const QString& dialogName);
QString helpTopicPath(int topic);

// A null pixmap or icon when the resource is missing.
QPixmap bitmap(const QString& name);
// With the given colour made transparent (the tool bar's magenta).
QPixmap bitmap(const QString& name, const QColor& transparent);
QIcon icon(const QString& name);

}  // namespace kit::gui
