// Entry point of every test program: a QApplication on the platform chosen by
// the environment (ctest sets the offscreen platform) and GoogleTest.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "database.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // A runtime folder of the test program's own: the single-instance lock and
  // socket of a client started by a test never meet those of a client the
  // person runs on this machine, nor those of another test program. A copy
  // of the program that a test starts (the single-instance child) keeps its
  // parent's, so that the two meet.
  QTemporaryDir runtime;
  if (qEnvironmentVariableIsEmpty("QUELVAR_TEST_RUNTIME") && runtime.isValid()) {
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    qputenv("QUELVAR_TEST_RUNTIME", QFile::encodeName(runtime.path()));
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName(QFileInfo(QString::fromLocal8Bit(argv[0])).fileName());
  ::testing::InitGoogleTest(&argc, argv);
  // Every connection the kit ends is checked as it ends (DbTest checks
  // those still open after each test).
  kit::db::Server::setEndCheck(testsupport::expectIdleSession);
  const int result = RUN_ALL_TESTS();
  kit::db::Server::setEndCheck(nullptr);
  return result;
}
