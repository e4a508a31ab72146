/*
 * Runs the built update helper (RENOVEX_PATH) as a separate process in a temporary program folder
 * whose path contains blanks, and checks when it replaces the program with a signed download. Each
 * Renovex test writes an old program and a download with known stamps and takes a stateOf
 * snapshot. It then runs the helper and compares the program's bytes, modification time and
 * permissions, whether the download is gone, and the starts recorded in started.txt. Every
 * download is signed with one key pair made once per process, and its public key reaches the
 * helper through QUELVAR_UPDATE_PUBLICKEY. The last test calls parseArguments directly.
 */
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <fcntl.h>
#include <iostream>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "helpers/update/update.h"
#include "kit/os/errorlog.h"
#include "kit/sign/sign.h"

namespace {

using helpers::update::kDownloadName;

const QString kProgram = QStringLiteral("QUELVAR");
// Both stamps differ from the date and time in standardArguments, so a test can tell whether a
// file kept its own stamp or got the one passed to the helper.
const QDateTime kOldStamp(QDate(2024, 12, 31), QTime(8, 0, 0));
const QDateTime kDownloadStamp(QDate(2025, 3, 14), QTime(23, 59, 58));

// Folder, program name, date as dd-MM-yyyy and time as HH:mm:ss. An installed program is expected
// to carry 15-03-2025 10:20:30.
QStringList standardArguments(const QString& program = kProgram) {
  return {QStringLiteral("C:\\x"), program, QStringLiteral("15-03-2025"), QStringLiteral("10:20:30")};
}

QByteArray pattern(qint64 size, char seed) {
  QByteArray b(size, '\0');
  // Each byte is seed plus (i*7)%113, so the same size and seed always compare equal, and a
  // different seed gives different contents.
  for (qint64 i = 0; i < size; ++i) b[i] = char(seed + (i * 7) % 113);
  return b;
}

void writeFile(const QString& path, const QByteArray& data, const QDateTime& stamp) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
  ASSERT_EQ(f.write(data), data.size());
  f.close();
  // The mode is set to 0644 here, so tests that need another mode chmod after this call.
  QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                  QFileDevice::ReadOther);
  // The stamp is set last, after the write and the permission change, so that it is what stays.
  // setFileTime needs an open file, hence the reopen.
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  ASSERT_TRUE(f.setFileTime(stamp, QFileDevice::FileModificationTime));
}

// What a test needs to know to say "left as it was".
struct FileState {
  bool exists = false;
  bool directory = false;
  QByteArray digest;
  // For a folder this is the only content-related field, since no digest is taken for folders.
  QDateTime modified;
  bool operator==(const FileState&) const = default;
};

FileState stateOf(const QString& path) {
  // A missing path leaves every field at its default, so two missing files compare equal.
  FileState s;
  const QFileInfo fi(path);
  s.exists = fi.exists();
  s.directory = fi.isDir();
  if (s.exists) s.modified = fi.lastModified();
  if (s.exists && !s.directory) {
    QFile f(path);
    if (f.open(QIODevice::ReadOnly)) s.digest = QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
  }
  return s;
}

QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The publisher of these tests and the one RENOVEX is told to trust.
const kit::sign::KeyPair& publisher() {
  // Made on the first call and shared by every signedDownload and runRenovex in the process.
  static const kit::sign::KeyPair k = kit::sign::generateKeyPair();
  return k;
}

const kit::sign::Signed kClient{QStringLiteral("QUELVAR"), QStringLiteral("25.03.15.0")};

// A download of `size` bytes in all, signed.
QByteArray signedDownload(qint64 size, char seed, const kit::sign::Signed& as = kClient,
                          const QByteArray& secretKey = publisher().secretKey) {
  // The trailer is counted in the size, so signedDownload(1'000'001, …) signs 1'000'001 -
  // kTrailerBytes pattern bytes and yields exactly 1'000'001 bytes.
  return kit::sign::signData(pattern(size - kit::sign::kTrailerBytes, seed), secretKey, as);
}

QString errorLog() { return QString::fromUtf8(readFile(kit::os::errorLogPath())); }

class Renovex : public ::testing::Test {
 protected:
  void SetUp() override {
    const QString base = qEnvironmentVariable("QUELVAR_TEST_TMP", QDir::tempPath());
    QDir().mkpath(base);
    dir_ = std::make_unique<QTemporaryDir>(base + QStringLiteral("/renovex Aula-XXXXXX"));
    ASSERT_TRUE(dir_->isValid());
    record_ = dir_->filePath(QStringLiteral("started.txt"));
    folder_ = dir_->filePath(QStringLiteral("Quelvar Aula"));
    ASSERT_TRUE(QDir().mkpath(folder_));
  }
  void TearDown() override { setFolderWritable(true); }

  // A folder where rename() fails: without write permission, or, for the
  // superuser (whom permissions do not stop), immutable. False when neither
  // can be had here.
  bool setFolderWritable(bool writable) {
    // Without root, only the owner write bit changes. The folder keeps owner read and execute, and
    // group and other lose all access.
    if (::geteuid() != 0) {
      return QFile::setPermissions(folder_, QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                                (writable ? QFileDevice::WriteOwner : QFileDevice::Permissions()));
    }
    // Making the folder writable again needs no chattr when it was never made immutable, so
    // TearDown also works where chattr is missing.
    if (writable && !immutable_) return true;
    QProcess p;
    p.start(QStringLiteral("chattr"), {writable ? QStringLiteral("-i") : QStringLiteral("+i"), folder_});
    const bool ok = p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    // immutable_ changes only on success, so TearDown tries to undo only an immutability that was
    // actually set.
    if (ok) immutable_ = !writable;
    return ok;
  }

  QString in(const QString& name) const { return folder_ + u'/' + name; }

  // Runs the real program in the program folder; with `record` the start is
  // written to a file instead of run.
  void runRenovex(const QStringList& args, bool record = true) {
    QProcess p;
    p.setWorkingDirectory(folder_);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With this variable set, the helper writes the path it would start into record_ instead of
    // starting it.
    if (record) env.insert(QString::fromLatin1(helpers::update::kRecordStartVariable), record_);
    env.insert(QStringLiteral("QUELVAR_UPDATE_PUBLICKEY"), kit::sign::keyToBase64(publisher().publicKey));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(RENOVEX_PATH), args);
    // Only a normal exit is checked, not the exit code. Outcomes are judged by the files.
    ASSERT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  }

  QStringList recordedStarts() const {
    const QString text = QString::fromLocal8Bit(readFile(record_));
    // A missing record file reads as empty bytes and gives an empty list, which means nothing was
    // started.
    return text.split(u'\n', Qt::SkipEmptyParts);
  }

  std::unique_ptr<QTemporaryDir> dir_;
  QString folder_, record_;
  bool immutable_ = false;
};

TEST_F(Renovex, ArgumentsAndSizesDecideWhetherTheDownloadIsInstalled) {
  // Negative sentinels keep these cases apart from byte counts, which are always above zero.
  enum Download { None = -1, Directory = -2 };
  struct Case {
    const char* name;
    QStringList args;
    qint64 download;        // bytes, or None / Directory
    bool installed;
    QByteArray contents = QByteArray();  // when not a signed pattern of that size
    QDateTime stamp = QDateTime(QDate(2025, 3, 15), QTime(10, 20, 30));
  };
  const QStringList good = standardArguments();
  // with(i, v) copies the good arguments with only argument i replaced.
  auto with = [&](int i, const QString& v) {
    QStringList a = good;
    a[i] = v;
    return a;
  };
  // The size bound sits at 1'000'000: a download of that size stays uninstalled, while one byte
  // more installs. The first argument is not checked, and a two-digit year is accepted.
  const std::vector<Case> cases = {
      {"one byte over the bound", good, 1'000'001, true},
      {"exactly at the bound", good, 1'000'000, false},
      {"no download", good, None, false},
      {"download is a folder", good, Directory, false},
      {"first argument not the folder", with(0, QStringLiteral("Z:\\otra%carpeta\\")), 1'000'001, true},
      {"two-digit year", with(2, QStringLiteral("15-03-25")), 1'000'001, true},
      {"no arguments", {}, 1'000'001, false},
      {"three arguments", good.mid(0, 3), 1'000'001, false},
      {"five arguments", good + QStringList{QStringLiteral("x")}, 1'000'001, false},
      {"name with a folder", with(1, QStringLiteral("../QUELVAR")), 1'000'001, false},
      {"name is a folder path", with(1, QStringLiteral("sub/QUELVAR")), 1'000'001, false},
      {"blank name", with(1, QString()), 1'000'001, false},
      {"name ..", with(1, QStringLiteral("..")), 1'000'001, false},
      {"name of the download", with(1, kDownloadName), 1'000'001, false},
      {"impossible date", with(2, QStringLiteral("31-02-2025")), 1'000'001, false},
      {"date year first", with(2, QStringLiteral("2025-03-15")), 1'000'001, false},
      {"date with slashes", with(2, QStringLiteral("15/03/2025")), 1'000'001, false},
      {"hour 24", with(3, QStringLiteral("24:00:00")), 1'000'001, false},
      {"time without seconds", with(3, QStringLiteral("10:20")), 1'000'001, false},
      {"unsigned", good, 1'000'001, false, pattern(1'000'001, 'N')},
      {"signed by another key", good, 1'000'001, false,
       signedDownload(1'000'001, 'N', kClient, kit::sign::generateKeyPair().secretKey)},
      {"signed as another product", good, 1'000'001, false,
       signedDownload(1'000'001, 'N', {QStringLiteral("RENOVEX"), kClient.version})},
      {"signed version of another date", good, 1'000'001, false,
       signedDownload(1'000'001, 'N', {kClient.product, QStringLiteral("25.03.16.0")})},
      {"cut short after signing", good, 1'000'001, false, signedDownload(1'000'002, 'N').left(1'000'001)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The folder is rebuilt for every case, so a program or download left by an earlier case
    // cannot change the outcome.
    QDir(folder_).removeRecursively();
    QDir().mkpath(folder_);
    QFile::remove(record_);
    const QByteArray oldProgram = pattern(2'000'000, 'a');
    // Explicit contents win. Otherwise a positive size gives a signed pattern, and None or
    // Directory give empty bytes.
    const QByteArray newProgram =
        !c.contents.isEmpty() ? c.contents : c.download > 0 ? signedDownload(c.download, 'N') : QByteArray();
    writeFile(in(kProgram), oldProgram, kOldStamp);
    if (c.download == Directory) QDir().mkpath(in(kDownloadName));
    if (c.download > 0) writeFile(in(kDownloadName), newProgram, kDownloadStamp);
    // Taken before the run so the not-installed branch can require both files to be untouched.
    const FileState programBefore = stateOf(in(kProgram)), downloadBefore = stateOf(in(kDownloadName));

    runRenovex(c.args);

    if (c.installed) {
      EXPECT_EQ(readFile(in(kProgram)), newProgram);
      // The installed program carries the stamp from the arguments, not kDownloadStamp.
      EXPECT_EQ(QFileInfo(in(kProgram)).lastModified(), c.stamp);
      EXPECT_TRUE(QFileInfo(in(kProgram)).isExecutable());
      EXPECT_FALSE(QFileInfo::exists(in(kDownloadName)));
      EXPECT_EQ(recordedStarts(), QStringList{in(kProgram)});
    } else {
      EXPECT_EQ(stateOf(in(kProgram)), programBefore);
      EXPECT_EQ(stateOf(in(kDownloadName)), downloadBefore);
      EXPECT_TRUE(recordedStarts().isEmpty());
    }
  }
}

TEST_F(Renovex, FirstInstallWithoutAnOldProgram) {
  const QByteArray newProgram = signedDownload(1'200'000, 'N');
  writeFile(in(kDownloadName), newProgram, kDownloadStamp);
  runRenovex(standardArguments());
  EXPECT_EQ(readFile(in(kProgram)), newProgram);
  EXPECT_EQ(QFileInfo(in(kProgram)).lastModified(), QDateTime(QDate(2025, 3, 15), QTime(10, 20, 30)));
  EXPECT_EQ(recordedStarts(), QStringList{in(kProgram)});
}

// The new program keeps the permissions of the one it replaces, or without
// one those of the download, as a program has them: executable wherever
// readable, never writable by the group or others.
TEST_F(Renovex, TheNewProgramKeepsTheOldOnesPermissionsWithoutGroupOrOtherWrite) {
  const struct {
    std::optional<mode_t> program;  // none: no program before
    mode_t download, installed;
  } cases[] = {
      {0755, 0755, 0755}, {0750, 0755, 0750}, {0700, 0755, 0700}, {0775, 0755, 0755},
      {0777, 0777, 0755}, {0644, 0700, 0755}, {0711, 0644, 0711}, {0500, 0755, 0500},
      {std::nullopt, 0775, 0755}, {std::nullopt, 0777, 0755}, {std::nullopt, 0700, 0700},
      {std::nullopt, 0644, 0755}, {std::nullopt, 0640, 0750},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::oct << "program 0" << c.program.value_or(0) << ", download 0"
                                    << c.download);
    QDir(folder_).removeRecursively();
    QDir().mkpath(folder_);
    if (c.program) {
      writeFile(in(kProgram), pattern(2'000'000, 'a'), kOldStamp);
      // chmod comes after writeFile, since writeFile leaves 0644.
      ASSERT_TRUE(::chmod(QFile::encodeName(in(kProgram)).constData(), *c.program) == 0);
    }
    writeFile(in(kDownloadName), signedDownload(1'000'001, 'N'), kDownloadStamp);
    ASSERT_TRUE(::chmod(QFile::encodeName(in(kDownloadName)).constData(), c.download) == 0);
    runRenovex(standardArguments());
    struct stat st;
    ASSERT_EQ(::lstat(QFile::encodeName(in(kProgram)).constData(), &st), 0);
    // 07777 keeps the permission and setuid, setgid and sticky bits and drops the file-type bits
    // of st_mode.
    EXPECT_EQ(st.st_mode & 07777, c.installed);
    EXPECT_FALSE(QFileInfo::exists(in(kDownloadName)));
  }
}

TEST_F(Renovex, WaitsForTheClientToEndBeforeTheSwap) {
  writeFile(in(kProgram), pattern(2'000'000, 'a'), kOldStamp);
  writeFile(in(kDownloadName), signedDownload(1'000'001, 'N'), kDownloadStamp);
  QElapsedTimer t;
  t.start();
  runRenovex(standardArguments());
  // Even when the start is only recorded, the helper takes at least kWaitMilliseconds before the
  // swap.
  EXPECT_GE(t.elapsed(), helpers::update::kWaitMilliseconds);
  EXPECT_EQ(recordedStarts().size(), 1);
}

// A rename that fails leaves the old program and the download as they were:
// the old program is not given the new date (it would pass for the new
// version) and nothing is started.
TEST_F(Renovex, FailedSwapChangesNothingAndStartsNothing) {
  struct Case {
    const char* name;
    QString program;
    bool programIsFolder;
    bool readOnlyFolder;
  };
  const std::vector<Case> cases = {
      {"program is a folder", kProgram, true, false},
      {"program name too long", QString(300, u'Q'), false, false},
      {"read-only program folder", kProgram, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(setFolderWritable(true));
    QDir(folder_).removeRecursively();
    QDir().mkpath(folder_);
    QFile::remove(record_);
    if (c.programIsFolder) {
      QDir().mkpath(in(c.program));
      writeFile(in(c.program) + QStringLiteral("/dentro"), "x", kOldStamp);
      // Writing "dentro" moved the folder's modification time. This sets it back to kOldStamp and
      // sets the access time to now.
      const struct timespec times[2] = {{0, UTIME_NOW}, {time_t(kOldStamp.toSecsSinceEpoch()), 0}};
      ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(in(c.program)).constData(), times, 0), 0);
    } else if (c.program.size() < 255) {
      writeFile(in(c.program), pattern(2'000'000, 'a'), kOldStamp);
    }
    writeFile(in(kDownloadName), signedDownload(1'000'001, 'N'), kDownloadStamp);
    QFile::remove(kit::os::errorLogPath());
    // For the overlong name, stateOf sees a missing file, and the run must leave it missing.
    const FileState programBefore = stateOf(in(c.program)), downloadBefore = stateOf(in(kDownloadName));
    // The folder is made unwritable only after the files are written and snapshotted, since
    // writeFile and the removals above need write access.
    if (c.readOnlyFolder && !setFolderWritable(false)) {
      // The superuser without chattr: the folder case covers the failed rename.
      std::cout << "[ NOTE ] the folder cannot be made unwritable here; case left out\n";
      continue;
    }

    runRenovex(standardArguments(c.program));

    EXPECT_EQ(stateOf(in(c.program)), programBefore);
    EXPECT_EQ(stateOf(in(kDownloadName)), downloadBefore);
    EXPECT_TRUE(recordedStarts().isEmpty());
    // The read-only case checks only the files and that nothing started. The other two also
    // require the replace error in the log.
    if (!c.readOnlyFolder) {
      const QString log = errorLog();
      EXPECT_TRUE(log.contains(u"no se pudo reemplazar")) << log.toStdString();
    }
  }
}

TEST_F(Renovex, BadArgumentsAreReportedInTheErrorLog) {
  writeFile(in(kDownloadName), signedDownload(1'000'001, 'N'), kDownloadStamp);
  // The old error log is removed so only this run's messages are searched.
  QFile::remove(kit::os::errorLogPath());
  runRenovex({QStringLiteral("x"), kProgram, QStringLiteral("32-01-2025"), QStringLiteral("10:20:30")});
  const QString log = errorLog();
  // The error log is expected at errorLogPath, and no error.log may appear in the program folder.
  EXPECT_FALSE(QFileInfo::exists(in(QStringLiteral("error.log")))) << "not in the program folder";
  EXPECT_TRUE(log.contains(u"la fecha '32-01-2025' no es válida")) << log.toStdString();
  EXPECT_TRUE(log.endsWith(u"\r\n"));
}

// The real start: the installed program runs in the program folder (whose
// name has a blank), without arguments and without a shell in between.
TEST_F(Renovex, StartsTheInstalledProgram) {
  const QString marker = dir_->filePath(QStringLiteral("ran.txt"));
  // The script writes its working folder and its argument count to the marker file.
  QByteArray script = "#!/bin/sh\nprintf '%s|%s' \"$PWD\" \"$#\" > '" + QFile::encodeName(marker) + "'\nexit 0\n";
  // A comment line of 1'000'100 characters pushes the download past the 1'000'000 bound while it
  // stays a valid script.
  script += '#' + QByteArray(1'000'100, 'x') + '\n';
  writeFile(in(kProgram), "old", kOldStamp);
  writeFile(in(kDownloadName), kit::sign::signData(script, publisher().secretKey, kClient), kDownloadStamp);
  // record is false, so the installed program really starts. The first argument is a made-up path,
  // which the helper does not use as the folder.
  runRenovex({QStringLiteral("/x/Quelvar%Aula/"), kProgram, QStringLiteral("15-03-2025"), QStringLiteral("10:20:30")},
             false);
  QElapsedTimer t;
  t.start();
  while (!QFileInfo::exists(marker) && t.elapsed() < 10000) QThread::msleep(50);
  // The shell creates the marker before printf writes to it, so a short pause lets the content
  // arrive before it is read.
  QThread::msleep(100);
  // $PWD is compared with the canonical folder path. "|0" means the program got no arguments.
  EXPECT_EQ(QString::fromLocal8Bit(readFile(marker)), QFileInfo(folder_).canonicalFilePath() + QStringLiteral("|0"));
  EXPECT_EQ(QFileInfo(in(kProgram)).lastModified(), QDateTime(QDate(2025, 3, 15), QTime(10, 20, 30)));
}

TEST(RenovexArguments, ParsesDateAndTimeAsLocalTime) {
  QString error;
  const auto a = helpers::update::parseArguments(standardArguments(), &error);
  ASSERT_TRUE(a) << error.toStdString();
  EXPECT_EQ(a->programName, kProgram);
  EXPECT_EQ(a->stamp, QDateTime(QDate(2025, 3, 15), QTime(10, 20, 30)));
  // A two-digit year 80 gives 1980, while 79 gives 2079.
  const auto old = helpers::update::parseArguments(
      {QString(), kProgram, QStringLiteral("01-12-80"), QStringLiteral("00:00:00")}, &error);
  ASSERT_TRUE(old);
  EXPECT_EQ(old->stamp.date(), QDate(1980, 12, 1));
  const auto late = helpers::update::parseArguments(
      {QString(), kProgram, QStringLiteral("31-12-79"), QStringLiteral("23:59:59")}, &error);
  ASSERT_TRUE(late);
  EXPECT_EQ(late->stamp.date(), QDate(2079, 12, 31));
}

}  // namespace
