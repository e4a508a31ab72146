// Texts made plain file names: what every file system takes, read back by
// creating each one.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "kit/os/process.h"

using namespace Qt::StringLiterals;

TEST(FileNameFromText, KeepsTheWordsAndLeavesWhatAFileSystemRefuses) {
  const struct {
    QString text, name;
  } cases[] = {
      {u"Calificaciones - MATEMÁTICA - 01º '02' 0003 M"_s, u"Calificaciones - MATEMÁTICA - 01º '02' 0003 M"_s},
      {u"Recibo_de_Sueldo - 03/2025 - DOCENTE: NIVEL PRIMARIO"_s, u"Recibo_de_Sueldo - 03-2025 - DOCENTE NIVEL PRIMARIO"_s},
      {u"LENGUA I\\II"_s, u"LENGUA I-II"_s},
      {u"¿Qué? <*> \"x\" |y|"_s, u"¿Qué x y"_s},
      {u"línea\r\nsegunda\tcon\u0001control"_s, u"línea segunda con control"_s},
      // Format characters and line separators, which show a name other than it is.
      {u"MATEMÁTICA\u202Eftp.exe"_s, u"MATEMÁTICA ftp.exe"_s},
      {u"a\u200Bb\u00ADc\u200Ed\uFEFFe"_s, u"a b c d e"_s},
      {u"línea\u2028otra\u2029fin"_s, u"línea otra fin"_s},
      {u"..oculto"_s, u"oculto"_s},
      {u" . .Informe. . "_s, u"Informe"_s},
      {u"Vista previa impresión del Informe de la Planilla..."_s, u"Vista previa impresión del Informe de la Planilla"_s},
      {u"a . b"_s, u"a . b"_s},
      {u"/"_s, u"-"_s},
      {u"..."_s, u""_s},
      {u"  "_s, u""_s},
      {u""_s, u""_s},
      // At most 200 bytes, cut between characters.
      {QString(150, u'ñ'), QString(100, u'ñ')},
      {QString(120, u'a') + u"é"_s.repeated(50), QString(120, u'a') + u"é"_s.repeated(40)},
      {u"😀"_s.repeated(60), u"😀"_s.repeated(50)},
      {QString(199, u'x') + u"ü"_s, QString(199, u'x')},
      {QString(198, u'x') + u". ü"_s, QString(198, u'x')},
  };
  QTemporaryDir dir;
  for (const auto& c : cases) {
    const QString name = kit::os::fileNameFromText(c.text);
    EXPECT_EQ(name.toStdString(), c.name.toStdString()) << c.text.toStdString();
    if (name.isEmpty()) continue;
    // The file system takes it as one file of that name in the folder.
    QFile file(dir.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
    file.close();
    EXPECT_TRUE(QFile::exists(dir.path() + u'/' + name));
    EXPECT_TRUE(QFile::remove(dir.path() + u'/' + name));
  }
}
