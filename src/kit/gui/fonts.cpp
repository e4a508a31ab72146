#include "kit/gui/fonts.h"

#include <QDir>
#include <QFontDatabase>
#include <QHash>
#include <cstdlib>

namespace kit::gui {
namespace {

struct Mapping {
  const char16_t* name;
  const char16_t* face;
  bool bold;
};

// Names compared without regard to letter case.
constexpr Mapping kMappings[] = {
    {u"courier new", u"Liberation Mono", false},
    {u"courier", u"Liberation Mono", false},
    {u"arial", u"Liberation Sans", false},
    {u"times new roman", u"Liberation Serif", false},
    {u"calibri", u"Carlito", false},
    {u"candara", u"Carlito", false},
    {u"monotype corsiva", u"Z003", false},
    {u"britannic bold", u"URW Gothic", true},
};

const Mapping* mappingOf(const QString& family) {
  const QString key = family.trimmed().toLower();
  for (const Mapping& m : kMappings) {
    if (key == QString::fromUtf16(m.name)) return &m;
  }
  return nullptr;
}

}  // namespace

void setupFonts() {
  static bool done = false;
  if (done) return;
  done = true;
  const QDir wine(QStringLiteral("/usr/share/wine/fonts"));
  for (const char16_t* file : {u"tahoma.ttf", u"tahomabd.ttf", u"ms_sans_serif.ttf"}) {
    const QString path = wine.filePath(QString::fromUtf16(file));
    if (QFile::exists(path)) QFontDatabase::addApplicationFont(path);
  }
  for (const Mapping& m : kMappings) {
    const QString name = QString::fromUtf16(m.name);
    // Templates and style sheets name the faces in their usual spelling.
    QString spelled = name;
    bool up = true;
    for (QChar& c : spelled) {
      if (up) c = c.toUpper();
      up = c == u' ';
    }
    QFont::insertSubstitution(spelled, QString::fromUtf16(m.face));
  }
}

QString installedFamily(const QString& family) {
  if (const Mapping* m = mappingOf(family)) return QString::fromUtf16(m->face);
  return family;
}

QFont font(const QString& family, int height, bool bold, bool underline, bool italic) {
  setupFonts();
  const Mapping* m = mappingOf(family);
  QFont f(m ? QString::fromUtf16(m->face) : family);
  f.setPixelSize(std::max(1, std::abs(height)));
  f.setBold(bold || (m && m->bold));
  f.setUnderline(underline);
  f.setItalic(italic);
  return f;
}

QFont dialogFont() { return font(QStringLiteral("Tahoma"), 11); }

}  // namespace kit::gui
