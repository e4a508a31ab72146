#include "kit/gui/fonts.h"

#include <QDir>
#include <QFile>
#include <QtEndian>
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

// The face as the desktops the screens come from measure it. The files
// carry bitmap strikes for the small sizes, and FreeType then reports the
// strike's ascent (9 pixels for Tahoma at 11, where the face reaches 11):
// lines of text come out too close and accented capitals touch the line
// above. Without the strikes, and with the face's Windows ascent and
// descent in place of its typographic ones, a line holds the full height
// (13 pixels for Tahoma at 11, the dialogs' character cell).
QByteArray withWindowsLineHeight(QByteArray face) {
  if (face.size() < 12) return face;
  const int tables = qFromBigEndian<quint16>(face.constData() + 4);
  if (12 + 16 * qsizetype(tables) > face.size()) return face;
  for (int i = 0; i < tables; ++i) {
    char* entry = face.data() + 12 + 16 * i;
    const QByteArray tag(entry, 4);
    if (tag == "EBLC" || tag == "EBDT" || tag == "EBSC") {
      entry[0] = 'x';  // an unknown table, which readers pass over
    } else if (tag == "OS/2") {
      const quint32 offset = qFromBigEndian<quint32>(entry + 8);
      if (offset + 64 > quint32(face.size())) continue;
      constexpr quint16 kUseTypoMetrics = 0x80;
      char* selection = face.data() + offset + 62;
      qToBigEndian<quint16>(qFromBigEndian<quint16>(selection) & ~kUseTypoMetrics, selection);
    }
  }
  return face;
}

}  // namespace

void setupFonts() {
  static bool done = false;
  if (done) return;
  done = true;
  const QDir wine(QStringLiteral("/usr/share/wine/fonts"));
  for (const char16_t* file : {u"tahoma.ttf", u"tahomabd.ttf", u"ms_sans_serif.ttf"}) {
    QFile face(wine.filePath(QString::fromUtf16(file)));
    if (face.open(QIODevice::ReadOnly)) QFontDatabase::addApplicationFontFromData(withWindowsLineHeight(face.readAll()));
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
