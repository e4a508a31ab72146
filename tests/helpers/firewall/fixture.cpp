/*
 * Gives each firewall-helper test its own temporary folder as the current folder, so files the
 * helper writes by relative name (such as ERRORfw.LOG) land there. It also replaces the handler's
 * exit with a throw of Ended, so an ending can be caught as an exception and does not end the test
 * process. SetUp resets the handler before installing that exit. TearDown clears the exit, resets
 * the handler and only then returns to the previous folder. received polls for the fake tool's
 * received.txt and splits it into lines, and readFile gives empty bytes when a file cannot be
 * opened.
 */
#include "fixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include "helpers/firewall/errors.h"
#include "kit/gui/ending.h"

namespace firewalltest {

void HelperTest::SetUp() {
  // QUELVAR_TEST_TMP, when set, replaces the system temp folder as the parent of every test
  // folder.
  const QString base = qEnvironmentVariable("QUELVAR_TEST_TMP", QDir::tempPath());
  QDir().mkpath(base);
  // QTemporaryDir fills in the XXXXXX and removes the folder with its contents when dir_ is
  // destroyed.
  dir_ = std::make_unique<QTemporaryDir>(base + QStringLiteral("/firewall-XXXXXX"));
  ASSERT_TRUE(dir_->isValid());
  previous_ = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(dir_->path()));
  helpers::firewall::resetHandler();
  helpers::firewall::setExit([](int code) { throw Ended{code}; });
  kit::gui::restartProgram();
}

void HelperTest::TearDown() {
  helpers::firewall::setExit({});
  helpers::firewall::resetHandler();
  QDir::setCurrent(previous_);
}

QString HelperTest::path(const QString& name) const { return QDir(dir_->path()).filePath(name); }

QString HelperTest::makeFolder(const QString& name) const {
  const QString p = path(name);
  QDir().mkpath(p);
  return p;
}

void HelperTest::plantTool(const QString& folder) const {
  const QString target = QDir(folder).filePath(QStringLiteral("NETSH.EXE"));
  // QFile::copy does not overwrite, so a tool left from an earlier plant is removed first.
  QFile::remove(target);
  ASSERT_TRUE(QFile::copy(QStringLiteral(FAKE_NETSH_PATH), target));
  QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

QByteArray HelperTest::log() const { return readFile(path(QStringLiteral("ERRORfw.LOG"))); }

void HelperTest::writeLog(const QByteArray& bytes) const {
  QFile f(path(QStringLiteral("ERRORfw.LOG")));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(f.write(bytes), bytes.size());
}

std::optional<QStringList> received(const QString& folder, int ms) {
  const QString file = QDir(folder).filePath(QStringLiteral("received.txt"));
  QElapsedTimer timer;
  timer.start();
  while (!QFile::exists(file)) {
    // The file is checked at least once before the timeout is looked at, so ms = 0 still finds a
    // file that already exists.
    if (timer.elapsed() > ms) return std::nullopt;
    QThread::msleep(20);
  }
  QStringList lines = QString::fromUtf8(readFile(file)).split(u'\n');
  // A trailing newline would leave an empty last entry, so "a\nb\n" gives {"a", "b"}, not three
  // entries.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace firewalltest
