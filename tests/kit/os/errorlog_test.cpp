// error.log lives in the user's data folder, is readable by its owner only
// and is never written through a link that someone put in its place.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include "kit/os/errorlog.h"

namespace {

QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

mode_t modeOf(const QString& path) {
  struct stat st;
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(ErrorLog, OwnerOnlyInTheDataFolderAndNeverThroughALink) {
  const QString folder = kit::os::userDataFolder();
  ASSERT_FALSE(folder.isEmpty());
  EXPECT_EQ(folder, qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/quelvar"));
  const QString log = kit::os::errorLogPath();
  QFile::remove(log);

  ASSERT_TRUE(kit::os::writeErrorLog(QStringLiteral("primero\n"), false));
  EXPECT_EQ(modeOf(log), mode_t(0600));
  EXPECT_EQ(modeOf(folder), mode_t(0700));
  ASSERT_TRUE(kit::os::writeErrorLog(QStringLiteral("segundo\n"), true));
  EXPECT_EQ(readAll(log), QByteArray("primero\nsegundo\n"));
  ASSERT_TRUE(kit::os::writeErrorLog(QStringLiteral("nuevo\n"), false));
  EXPECT_EQ(readAll(log), QByteArray("nuevo\n")) << "a new report replaces the old one";

  // A file readable by others is made owner-only before it is written.
  ASSERT_TRUE(QFile::setPermissions(log, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther));
  ASSERT_TRUE(kit::os::writeErrorLog(QStringLiteral("x\n"), true));
  EXPECT_EQ(modeOf(log), mode_t(0600));

  // A link in its place, to a file of someone's choosing, is not followed.
  const QString target = QDir(folder).filePath(QStringLiteral("../ajeno.txt"));
  QFile t(target);
  ASSERT_TRUE(t.open(QIODevice::WriteOnly));
  t.write("intacto");
  t.close();
  QFile::remove(log);
  ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(log).constData()), 0);
  for (bool append : {false, true}) {
    EXPECT_FALSE(kit::os::writeErrorLog(QStringLiteral("no\n"), append));
    EXPECT_EQ(readAll(target), QByteArray("intacto"));
  }
  // Nor is a folder in its place written into.
  QFile::remove(log);
  ASSERT_TRUE(QDir().mkpath(log));
  EXPECT_FALSE(kit::os::writeErrorLog(QStringLiteral("no\n"), false));
  QDir(log).removeRecursively();
  QFile::remove(target);
}

}  // namespace
