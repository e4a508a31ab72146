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
      // The older file's 0604, as a program: no write but the owner's,
      // executable where readable.
      if (planted.replaceable())
        planted.expectReplaced("nuevo", kind == ReplacingFile::Kind::Program ? 0705 : Planted::kOldMode);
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

// A new file takes the user's umask (a program never writable by the group
// or others); one written over a file keeps that file's permissions (a
// program's without group or other write, executable where readable),
// whatever the umask; a link lends nothing, whatever its target's are.
TEST_F(Files, ANewFileTakesTheUsersUmaskAndAReplacedOneKeepsItsPermissions) {
  const QString target = folder() + u"/nota.doc"_s;
  const QString pointed = elsewhere() + u"/destino"_s;
  const mode_t umasks[] = {022, 077, 027, 002, 0};
  // What stands there; for a file, its permissions and those a document and
  // a program written over it get.
  enum class At { Nothing, File, LinkToFile, DanglingLink, Fifo };
  const struct {
    const char* what;
    At at;
    mode_t old, document, program;
  } cases[] = {
      {"nothing", At::Nothing, 0, 0, 0},
      {"a private file", At::File, 0600, 0600, 0700},
      {"a file for the group", At::File, 0640, 0640, 0750},
      {"a file for everyone", At::File, 0644, 0644, 0755},
      {"a file the group writes", At::File, 0664, 0664, 0755},
      {"a file everyone writes", At::File, 0666, 0666, 0755},
      {"a program everyone writes", At::File, 0777, 0777, 0755},
      {"a program for its owner", At::File, 0700, 0700, 0700},
      {"a read-only file", At::File, 0400, 0400, 0500},
      {"a file others read", At::File, 0604, 0604, 0705},
      {"a file nobody reads", At::File, 0200, 0200, 0300},
      {"a set-user-id program", At::File, 04755, 0755, 0755},
      {"a link to a private file", At::LinkToFile, 0600, 0, 0},
      {"a link to a file everyone writes", At::LinkToFile, 0666, 0, 0},
      {"a dangling link", At::DanglingLink, 0, 0, 0},
      {"a named pipe", At::Fifo, 0600, 0, 0},
  };
  for (const mode_t mask : umasks) {
    for (const auto& c : cases) {
      for (const auto kind : {ReplacingFile::Kind::Document, ReplacingFile::Kind::Program}) {
        const bool program = kind == ReplacingFile::Kind::Program;
        SCOPED_TRACE(testing::Message() << c.what << (program ? ", a program" : ", a document") << ", umask 0"
                                        << std::oct << mask);
        QFile::remove(target);
        QFile::remove(pointed);
        const QByteArray at = QFile::encodeName(target), to = QFile::encodeName(pointed);
        switch (c.at) {
          case At::Nothing: break;
          case At::File:
          case At::LinkToFile: {
            const QByteArray file = c.at == At::File ? at : to;
            QFile old(QFile::decodeName(file));
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("lo que estaba");
            old.close();
            ASSERT_EQ(::chmod(file.constData(), c.old), 0);
            if (c.at == At::LinkToFile) {
              ASSERT_EQ(::symlink(to.constData(), at.constData()), 0);
            }
            break;
          }
          case At::DanglingLink: ASSERT_EQ(::symlink(to.constData(), at.constData()), 0); break;
          case At::Fifo: ASSERT_EQ(::mkfifo(at.constData(), c.old), 0); break;
        }
        const UserUmask umask(mask);
        ASSERT_TRUE(kit::os::replaceFile(target, "nuevo", kind));
        const mode_t want = c.at == At::File ? (program ? c.program : c.document)
                                             : (program ? 0755 & ~mask : 0666 & ~mask);
        EXPECT_TRUE(S_ISREG(testsupport::modeOf(target)));
        EXPECT_EQ(testsupport::modeOf(target) & 07777, want);
        EXPECT_EQ(testsupport::contentsOf(target), QByteArray("nuevo"));
        if (c.at == At::LinkToFile) {
          EXPECT_EQ(testsupport::modeOf(pointed) & 07777, c.old) << "the link's target is left as it was";
        }
        expectOnly({u"nota.doc"_s});
      }
    }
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
      // So do the characters not seen as what they are: format characters
      // (a right-to-left override shows "x\u202Efdp.exe" as "xexe.pdf"),
      // one beyond the first plane included, and line and paragraph
      // separators; every other character stays.
      {u"x\u202Efdp.exe"_s, u"xfdp.exe"_s},
      {u"no\u200Bta.doc"_s, u"nota.doc"_s},
      {u"no\u00ADta.doc"_s, u"nota.doc"_s},
      {u"no\u200E\u200F\u202A\u202B\u202C\u202D\u2066\u2067\u2068\u2069ta.doc"_s, u"nota.doc"_s},
      {u"no\u061Cta\u2060.doc\uFEFF"_s, u"nota.doc"_s},
      {u"no"_s + QString::fromUcs4(U"\U000E0001\U000E0041") + u"ta.doc"_s, u"nota.doc"_s},
      {u"no\u2028ta\u2029.doc"_s, u"nota.doc"_s},
      {u"\u200B.bashrc"_s, u"bashrc"_s},
      {u"\u2028\u202E.bashrc"_s, u"bashrc"_s},
      {u"\u200B"_s, u"archivo"_s},
      {u"año\u00A0€ \U0001F600\uFF0Ebashrc.pdf"_s, u"año\u00A0€ \U0001F600\uFF0Ebashrc.pdf"_s},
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
