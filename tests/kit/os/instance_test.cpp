// The running-instance rule: a second copy asks the first to come to the
// front and ends. The second copy is this test program run again.
#include <QCoreApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QWidget>

#include <gtest/gtest.h>

#include "kit/gui/desktop.h"
#include "kit/os/instance.h"
#include "kit/os/network.h"

using namespace Qt::StringLiterals;

namespace {

// The child finds the parent's key in this variable, and its being set is what marks a run as the
// second copy.
const char kKeyVariable[] = "QUELVAR_TEST_INSTANCE_KEY";

// Runs only inside the child process started below.
TEST(SingleInstanceChild, SecondCopyIsRefused) {
  // A plain run of the whole suite skips this test; only the process started below, with its
  // filter, gets as far as the claim.
  if (!qEnvironmentVariableIsSet(kKeyVariable)) GTEST_SKIP() << "run by SingleInstance.SecondCopyRaisesTheFirst";
  kit::os::SingleInstance second(qEnvironmentVariable(kKeyVariable));
  // The parent still holds the key, so this claim has to fail. The child's exit code of 0, checked
  // by the parent, depends on both of these expectations.
  EXPECT_FALSE(second.claim());
  EXPECT_FALSE(second.isPrimary());
}

TEST(SingleInstance, SecondCopyRaisesTheFirst) {
  // The parent's pid in the key keeps two runs of the suite at once from sharing a lock.
  const QString key = u"QUELVARTEST-"_s + QString::number(QCoreApplication::applicationPid());
  kit::os::SingleInstance first(key);
  // The claim comes before the child starts, so the parent is already primary when the child
  // tries.
  ASSERT_TRUE(first.claim());
  QWidget mainWindow;
  // The window starts minimized, so seeing it not minimized at the end shows that raiseWindow ran.
  mainWindow.showMinimized();
  QObject::connect(&first, &kit::os::SingleInstance::raiseRequested, &mainWindow,
                   [&] { kit::gui::raiseWindow(&mainWindow); });
  QSignalSpy raised(&first, &kit::os::SingleInstance::raiseRequested);

  QProcess second;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QString::fromLatin1(kKeyVariable), key);
  second.setProcessEnvironment(env);
  // The child is this same executable, filtered down to SingleInstanceChild, with the key passed
  // in its environment.
  second.start(QCoreApplication::applicationFilePath(), {u"--gtest_filter=SingleInstanceChild.*"_s});
  ASSERT_TRUE(second.waitForStarted(5000));
  // Serve the socket while the child runs.
  EXPECT_TRUE(raised.wait(10000));
  ASSERT_TRUE(second.waitForFinished(10000));
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  // If the child fails, its gtest output is printed here.
  EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardOutput().toStdString();
  // One second copy asks for exactly one raise.
  EXPECT_EQ(raised.count(), 1);
  EXPECT_FALSE(mainWindow.isMinimized());
  EXPECT_TRUE(mainWindow.isVisible());
}

TEST(SingleInstance, LockIsFreeOnceTheFirstCopyEnds) {
  const QString key = u"QUELVARTEST-STALE-"_s + QString::number(QCoreApplication::applicationPid());
  {
    kit::os::SingleInstance gone(key);
    // Leaving this scope destroys gone, so the claim below succeeds only if destruction gave up
    // the key.
    ASSERT_TRUE(gone.claim());
  }
  kit::os::SingleInstance next(key);
  EXPECT_TRUE(next.claim());
}

TEST(Internet, CheckPassesForALocalCentralHostAndCanBeReplaced) {
  for (const QString& host : {u"localhost"_s, u"127.0.0.1"_s, u"::1"_s, u"/run/mysqld/mysqld.sock"_s, QString()})
    EXPECT_TRUE(kit::os::internetReachable(host)) << host.toStdString();
  EXPECT_FALSE(kit::os::isLocalHost(u"db.example.org"_s));
  QStringList asked;
  kit::os::setReachabilityCheck([&](const QString& host) {
    asked << host;
    return false;
  });
  EXPECT_FALSE(kit::os::internetReachable(u"db.example.org"_s));
  // The replacement is cleared before asked goes out of scope, because the lambda holds asked by
  // reference.
  kit::os::setReachabilityCheck({});
  EXPECT_EQ(asked, QStringList{u"db.example.org"_s});
}

}  // namespace
