#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <optional>

namespace firewalltest {

// What the error handler's ending throws in tests.
struct Ended {
  int code;
};

// A private folder that is the current folder while the test runs (the log
// goes there); the handler ends by throwing Ended.
class HelperTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  QString folder() const { return dir_->path(); }
  QString path(const QString& name) const;
  // A new folder inside the test's folder.
  QString makeFolder(const QString& name) const;
  // Puts the fake tool into `folder` as NETSH.EXE.
  void plantTool(const QString& folder) const;
  QByteArray log() const;
  void writeLog(const QByteArray& bytes) const;

 private:
  std::unique_ptr<QTemporaryDir> dir_;
  QString previous_;
};

// The arguments the fake tool in `folder` received, one per entry; waits up
// to `ms` for them. Nothing when it did not run.
std::optional<QStringList> received(const QString& folder, int ms = 5000);

QByteArray readFile(const QString& path);

}  // namespace firewalltest
