#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "kit/db/cp1252.h"
#include "kit/zip/zip.h"

using kit::zip::Unpacked;
using Status = kit::zip::Unpacked::Status;

namespace {

QByteArray sample() {
  QByteArray b;
  for (int i = 0; i < 5000; ++i) b.append(char(i * 7 % 251));
  return b;
}

// Runs a tool of the system in a folder; its output.
QString run(const QString& folder, const QString& program, const QStringList& args, int* code = nullptr) {
  QProcess p;
  p.setWorkingDirectory(folder);
  p.start(program, args);
  p.waitForFinished(30000);
  if (code) *code = p.exitCode();
  return QString::fromLocal8Bit(p.readAllStandardOutput());
}

bool writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST(Zip, RoundTripKeepsBareNameAndBytes) {
  const QByteArray content = sample();
  const QByteArray archive = kit::zip::pack(QStringLiteral("/home/x/fotos/NIÑO.JPG"), content);
  ASSERT_FALSE(archive.isEmpty());
  EXPECT_LT(archive.size(), content.size() + 200);
  const Unpacked u = kit::zip::unpackFirst(archive);
  ASSERT_TRUE(u.ok());
  EXPECT_EQ(u.name, QStringLiteral("NIÑO.JPG"));
  EXPECT_EQ(u.content, content);
}

TEST(Zip, OurArchiveIsListedByUnzipWithItsCp1252Name) {
  QTemporaryDir dir;
  const QByteArray archive = kit::zip::pack(QStringLiteral("C:\\docs\\año.txt"), "hola");
  ASSERT_TRUE(writeFile(dir.filePath(QStringLiteral("a.zip")), archive));
  int code = -1;
  const QString listing = run(dir.path(), QStringLiteral("unzip"), {QStringLiteral("-l"), QStringLiteral("a.zip")}, &code);
  EXPECT_EQ(code, 0) << listing.toStdString();
  EXPECT_TRUE(listing.contains(QStringLiteral(" 1 file"))) << listing.toStdString();
  // The central directory holds the name in Windows-1252 without the UTF-8 flag.
  EXPECT_TRUE(archive.contains(QByteArray("a\xf1o.txt")));
  const qsizetype central = archive.indexOf(QByteArray("PK\x01\x02", 4));
  ASSERT_GE(central, 0);
  const int flags = uchar(archive[central + 8]) | (uchar(archive[central + 9]) << 8);
  EXPECT_EQ(flags & (1 << 11), 0);
  // Deflated at the best level.
  EXPECT_EQ(uchar(archive[central + 10]), 8);
}

TEST(Zip, ArchiveOfAnotherToolWithCp1252NameExtracts) {
  QTemporaryDir dir;
  // A file whose name is the Windows-1252 byte of "Ñ" (not UTF-8), zipped by
  // the system's tool as an archive made on a Windows desktop names it. The
  // file goes once zipped: a name that is not UTF-8 would outlive the folder.
  int code = -1;
  run(dir.path(), QStringLiteral("sh"),
      {QStringLiteral("-c"),
       QStringLiteral("printf contenido > \"$(printf 'PE\\321A.TXT')\" && zip -q -9 b.zip PE* && rm PE*.TXT")},
      &code);
  ASSERT_EQ(code, 0);
  const QByteArray archive = readFile(dir.filePath(QStringLiteral("b.zip")));
  ASSERT_TRUE(archive.contains(QByteArray("PE\xd1" "A.TXT")));
  const Unpacked u = kit::zip::unpackFirst(archive);
  ASSERT_TRUE(u.ok());
  EXPECT_EQ(u.name, QStringLiteral("PEÑA.TXT"));
  EXPECT_EQ(u.content, QByteArray("contenido"));
}

TEST(Zip, HostileNamesCannotLeaveTheFolder) {
  struct Case {
    QString stored;
    QString bare;  // empty: refused
  } cases[] = {
      {QStringLiteral("../x"), QStringLiteral("x")},
      {QStringLiteral("/x"), QStringLiteral("x")},
      {QStringLiteral("a\\..\\b"), QStringLiteral("b")},
      {QStringLiteral("dir/.."), QString()},
      {QStringLiteral("."), QString()},
      {QString(), QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored.toStdString());
    EXPECT_EQ(kit::zip::bareName(c.stored), c.bare);
  }
  // An archive holding a path in its entry name is unpacked to the bare name.
  QTemporaryDir dir;
  QDir(dir.path()).mkpath(QStringLiteral("sub"));
  ASSERT_TRUE(writeFile(dir.filePath(QStringLiteral("sub/x")), "abc"));
  int code = -1;
  run(dir.path(), QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("c.zip"), QStringLiteral("sub/x")}, &code);
  ASSERT_EQ(code, 0);
  QByteArray archive = readFile(dir.filePath(QStringLiteral("c.zip")));
  // Rewrite the stored names "sub/x" as "../x" (same length) in both headers.
  archive.replace(QByteArray("sub/x"), QByteArray("../x/"));
  Unpacked u = kit::zip::unpackFirst(archive);
  EXPECT_EQ(u.status, Status::BadName);
  archive.replace(QByteArray("../x/"), QByteArray("/../x"));
  u = kit::zip::unpackFirst(archive);
  ASSERT_TRUE(u.ok());
  EXPECT_EQ(u.name, QStringLiteral("x"));
}

TEST(Zip, DamagedOversizedAndEmptyArchivesAreRefused) {
  const QByteArray content = sample();
  QByteArray archive = kit::zip::pack(QStringLiteral("f.bin"), content);
  ASSERT_FALSE(archive.isEmpty());

  // The stored checksum of the local and central headers altered.
  QByteArray badCrc = archive;
  const qsizetype local = badCrc.indexOf(QByteArray("PK\x03\x04", 4));
  const qsizetype central = badCrc.indexOf(QByteArray("PK\x01\x02", 4));
  badCrc[local + 14] = char(badCrc[local + 14] ^ 0x55);
  badCrc[central + 16] = char(badCrc[central + 16] ^ 0x55);
  EXPECT_EQ(kit::zip::unpackFirst(badCrc).status, Status::BadCrc);

  EXPECT_EQ(kit::zip::unpackFirst(archive, 4000).status, Status::TooLarge);
  EXPECT_EQ(kit::zip::unpackFirst(QByteArray("not an archive at all")).status, Status::Corrupt);
  EXPECT_EQ(kit::zip::unpackFirst(archive.left(archive.size() / 2)).status, Status::Corrupt);
  EXPECT_EQ(kit::zip::unpackFirst(QByteArray()).status, Status::Corrupt);

  // The end record alone: a valid archive with no entry.
  const QByteArray emptyArchive("PK\x05\x06\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 22);
  EXPECT_EQ(kit::zip::unpackFirst(emptyArchive).status, Status::NoEntry);

  EXPECT_TRUE(kit::zip::pack(QStringLiteral("dir/"), "x").isEmpty());
  EXPECT_EQ(kit::zip::cp1252Safe(QStringLiteral("a€b✓c")), QStringLiteral("a€b_c"));
}
