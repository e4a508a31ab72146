// Stored file names reduced to a bare name, the upload size limit and reading a chosen file.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "kit/os/upload.h"

using namespace Qt::StringLiterals;

TEST(Upload, StoredNamesBecomeBareNames) {
  const struct {
    QString stored, bare;
  } cases[] = {
      {u"plan.pdf"_s, u"plan.pdf"_s},
      {u"../../x"_s, u"x"_s},
      {u"C:\\Docs\\Plan 2026.docx"_s, u"Plan 2026.docx"_s},
      {u"/etc/passwd"_s, u"passwd"_s},
      {u"a/b\\c.txt "_s, u"c.txt"_s},
      {u"carpeta/"_s, u""_s},
      {u".."_s, u""_s},
      {u"x/."_s, u""_s},
      {u"   "_s, u""_s},
      {u""_s, u""_s},
  };
  for (const auto& c : cases) EXPECT_EQ(kit::os::bareFileName(c.stored), c.bare) << c.stored.toStdString();
}

TEST(Upload, TheLimitIsBelowThirtyTwoMebibytes) {
  EXPECT_TRUE(kit::os::fitsUpload(0));
  // 33554432 is 32 × 1048576 bytes, and that size itself is refused, so 33554431 is the largest
  // size that fits.
  EXPECT_TRUE(kit::os::fitsUpload(33554431));
  EXPECT_FALSE(kit::os::fitsUpload(33554432));
  // A negative size is refused.
  EXPECT_FALSE(kit::os::fitsUpload(-1));
}

TEST(Upload, ChosenFilesAreReadWholeOrRefused) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // The lambda writes start, then resize pads the file with zero bytes up to size.
  auto make = [&](const QString& name, qint64 size, const QByteArray& start = {}) {
    QFile f(dir.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(start);
    EXPECT_TRUE(f.resize(size));
    return f.fileName();
  };
  using kit::os::UploadRead;
  const struct {
    QString path;
    UploadRead result;
    qint64 size;
  } cases[] = {
      {make(u"texto.txt"_s, 5, "hola\n"), UploadRead::Read, 5},
      {make(u"justo.bin"_s, kit::os::kUploadLimit - 1), UploadRead::Read, kit::os::kUploadLimit - 1},
      {make(u"grande.bin"_s, kit::os::kUploadLimit), UploadRead::TooLarge, 0},
      {dir.filePath(u"no-existe.doc"_s), UploadRead::Unreadable, 0},
  };
  for (const auto& c : cases) {
    // content starts out filled, so the size check shows that a refusal leaves it empty and a read
    // replaces it rather than appending.
    QByteArray content("previous");
    EXPECT_EQ(kit::os::readUpload(c.path, content), c.result) << c.path.toStdString();
    EXPECT_EQ(content.size(), c.size) << c.path.toStdString();
  }
  QByteArray content;
  EXPECT_EQ(kit::os::readUpload(make(u"vacio.txt"_s, 0), content), UploadRead::Read);
  EXPECT_TRUE(content.isEmpty());
  EXPECT_FALSE(content.isNull()) << "an empty file is stored as empty content, not as NULL";
  // The same content is used again, which shows that a later read overwrites what the empty file
  // left.
  EXPECT_EQ(kit::os::readUpload(make(u"hola.txt"_s, 4, "hola"), content), UploadRead::Read);
  EXPECT_EQ(content, QByteArray("hola"));
}
