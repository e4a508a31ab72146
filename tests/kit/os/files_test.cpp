// The user's files are written beside their target and renamed over it:
// whatever stands at the name, a link included, is replaced and never
// written through, a failed write leaves it as it was, and the new file
// takes the user's umask. Stored names become plain names.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "kit/os/files.h"
#include "kit/os/upload.h"
#include "standing.h"

using namespace Qt::StringLiterals;
using kit::os::ReplacingFile;
using testsupport::Planted;
using testsupport::Standing;
using testsupport::UserUmask;

namespace {

class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    ASSERT_TRUE(QDir().mkpath(folder()));
    ASSERT_TRUE(QDir().mkpath(elsewhere()));
  }
  QString folder() const { return dir_.filePath(u"elegida"_s); }
  QString elsewhere() const { return dir_.filePath(u"home"_s); }
  // Besides the name written, the folder holds nothing: no temporary file.
  void expectOnly(const QStringList& names) {
    EXPECT_EQ(QDir(folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), names);
  }
  QTemporaryDir dir_;
};

TEST_F(Files, WhateverStandsAtTheNameIsReplacedNeverWrittenThrough) {
  const QString target = folder() + u"/nota.doc"_s;
  for (const Standing standing : testsupport::everyStanding()) {
    for (const auto kind : {ReplacingFile::Kind::Document, ReplacingFile::Kind::Program}) {
      SCOPED_TRACE(testsupport::nameOf(standing));
      SCOPED_TRACE(kind == ReplacingFile::Kind::Program ? "a program" : "a document");
      EXPECT_EQ(kit::os::standsAt(target), false);
      const Planted planted(standing, target, elsewhere());
      EXPECT_EQ(kit::os::standsAt(target), planted.asks());
      EXPECT_EQ(kit::os::replaceFile(target, "nuevo", kind), planted.replaceable());
      if (planted.replaceable()) planted.expectReplaced("nuevo");
      else planted.expectUntouched();
      expectOnly({u"nota.doc"_s});
    }
  }
  EXPECT_FALSE(kit::os::standsAt(QString()));
}

TEST_F(Files, AWriteNotCommittedOrThatFailsLeavesWhatStoodThere) {
  const QString target = folder() + u"/nota.doc"_s;
  for (const Standing standing : testsupport::everyStanding()) {
    SCOPED_TRACE(testsupport::nameOf(standing));
    const Planted planted(standing, target, elsewhere());
    {
      ReplacingFile file(target);
      ASSERT_TRUE(file.open());
      EXPECT_TRUE(file.temporaryPath().startsWith(folder() + u"/.nota.doc."_s)) << "hidden, beside the target";
      EXPECT_EQ(file.file().write("a medias"), 8);
    }
    planted.expectUntouched();
    expectOnly(planted.kind() == Standing::Nothing ? QStringList() : QStringList{u"nota.doc"_s});
  }
  // A folder that is not there: nothing can be written, and nothing is.
  EXPECT_FALSE(kit::os::replaceFile(folder() + u"/no-existe/nota.doc"_s, "x"));
  // An empty file is a file.
  EXPECT_TRUE(kit::os::replaceFile(target, QByteArray()));
  EXPECT_TRUE(QFileInfo(target).isFile());
  EXPECT_EQ(QFileInfo(target).size(), 0);
}

TEST_F(Files, ANewFileTakesTheUsersUmask) {
  const QString target = folder() + u"/nota.doc"_s;
  for (const mode_t mask : {mode_t(022), mode_t(077), mode_t(027), mode_t(002), mode_t(0)}) {
    SCOPED_TRACE(mask);
    const UserUmask umask(mask);
    ASSERT_TRUE(kit::os::replaceFile(target, "x"));
    EXPECT_EQ(testsupport::modeOf(target) & 07777, umask.document());
    ASSERT_TRUE(kit::os::replaceFile(target, "x", ReplacingFile::Kind::Program));
    EXPECT_EQ(testsupport::modeOf(target) & 07777, umask.program());
  }
}

TEST(PlainFileName, StoredNamesAreWrittenUnderPlainNames) {
  const QString longBase(300, u'a');
  const QString longAccented(200, u'ñ');  // two bytes each
  const struct {
    QString stored, plain;
  } cases[] = {
      {u"PASE.PDF"_s, u"PASE.PDF"_s},
      {u"  informe final.pdf  "_s, u"informe final.pdf"_s},
      // Only the name: never a folder above or beside the chosen one.
      {u"../../x"_s, u"x"_s},
      {u"C:\\Docs\\Plan 2026.docx"_s, u"Plan 2026.docx"_s},
      {u"/etc/passwd"_s, u"passwd"_s},
      // Hidden names are not hidden once written.
      {u".bashrc"_s, u"bashrc"_s},
      {u"..config"_s, u"config"_s},
      {u". profile"_s, u"profile"_s},
      {u"a/.desktop"_s, u"desktop"_s},
      {u".tar.gz"_s, u"tar.gz"_s},
      // Control characters go.
      {u"nota\n.doc"_s, u"nota.doc"_s},
      {u"\t.x\x7f"_s, u"x"_s},
      {QString(QChar(0)) + u"nota.doc"_s, u"nota.doc"_s},
      {u"no\u0085ta.doc"_s, u"nota.doc"_s},
      // Nothing left: a neutral name.
      {u""_s, u"archivo"_s},
      {u"   "_s, u"archivo"_s},
      {u"."_s, u"archivo"_s},
      {u".."_s, u"archivo"_s},
      {u"..."_s, u"archivo"_s},
      {u"carpeta/"_s, u"archivo"_s},
      {u"..\\"_s, u"archivo"_s},
      {u"x/."_s, u"archivo"_s},
      {u"\n"_s, u"archivo"_s},
      // Too long for a file system: the base is cut, the extension kept.
      {longBase + u".pdf"_s, QString(251, u'a') + u".pdf"_s},
      {longAccented + u".pdf"_s, QString(125, u'ñ') + u".pdf"_s},
      {longBase, QString(255, u'a')},
      {u"x."_s + longBase, u"x."_s + QString(253, u'a')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored.left(40).toStdString());
    const QString plain = kit::os::plainFileName(c.stored);
    EXPECT_EQ(plain, c.plain);
    EXPECT_LE(QFile::encodeName(plain).size(), 255);
  }
}

TEST_F(Files, EveryPlainNameCanBeWrittenInTheFolder) {
  // Written under the longest name a file system takes, beside which the
  // temporary file must fit too.
  for (const QString& stored : QStringList{QString(400, u'b') + u".odt"_s, QString(300, u'ü'), u".."_s, u".bashrc"_s}) {
    const QString target = QDir(folder()).filePath(kit::os::plainFileName(stored));
    EXPECT_TRUE(kit::os::replaceFile(target, "x")) << target.right(40).toStdString();
    EXPECT_EQ(testsupport::contentsOf(target), QByteArray("x"));
    EXPECT_EQ(QFileInfo(target).dir().canonicalPath(), QDir(folder()).canonicalPath());
    QFile::remove(target);
  }
  expectOnly({});
}

}  // namespace
