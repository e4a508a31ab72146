/*
 * Runs the fixture's dbserver script to manage a test's own database servers. add() picks each
 * server's port up front, start() runs "start" in a fresh folder for a server never started or
 * "up" in its old folder for one stopped before, stop() runs "down", and the destructor runs
 * "stop" on every server that has a folder. Each batch of script runs goes through runAll, which
 * launches them in parallel and reports every failure through ADD_FAILURE with the script's
 * output. Because a server's folder survives stop(), a later start() brings back its data on the
 * same port.
 */
#include "own_server.h"

#include <QProcess>

#include <gtest/gtest.h>

#include "ports.h"

namespace testsupport {
namespace {

// The macro's path and the suffix are adjacent string literals, joined at compile time into one
// absolute path.
const QString kScript = QStringLiteral(QUELVAR_SOURCE_DIR "/tests/support/dbserver");

// Runs the script for each folder at once and waits for every run; the
// runs that failed, with what they printed.
std::vector<QString> runAll(const std::vector<std::pair<QStringList, QProcessEnvironment>>& runs) {
  std::vector<std::unique_ptr<QProcess>> started;
  for (const auto& [arguments, env] : runs) {
    auto p = std::make_unique<QProcess>();
    p->setProcessEnvironment(env);
    // Merging stderr into stdout lets readAll() return everything the script printed, in one text.
    p->setProcessChannelMode(QProcess::MergedChannels);
    p->start(kScript, arguments);
    started.push_back(std::move(p));
  }
  std::vector<QString> failed;
  for (auto& p : started) {
    // Each run gets up to 300'000 ms (five minutes). A timeout, a crash or a nonzero exit code all
    // count as a failure.
    if (!p->waitForFinished(300'000) || p->exitStatus() != QProcess::NormalExit || p->exitCode() != 0)
      failed.push_back(QString::fromLocal8Bit(p->readAll()));
  }
  return failed;
}

}  // namespace

kit::db::ConnectParams OwnServer::params() const {
  kit::db::ConnectParams p;
  p.host = QStringLiteral("127.0.0.1");
  p.port = port_;
  p.user = QStringLiteral("root");
  p.tls = kit::db::ConnectParams::Tls::Off;
  return p;
}

QString OwnServer::hostEntry() const { return QStringLiteral("127.0.0.1:") + QString::number(port_); }

OwnServers::~OwnServers() {
  std::vector<std::pair<QStringList, QProcessEnvironment>> runs;
  for (const auto& s : servers_)
    if (s->dir_) runs.push_back({{QStringLiteral("stop"), s->dir_->path()}, QProcessEnvironment::systemEnvironment()});
  for (const QString& text : runAll(runs))
    ADD_FAILURE() << "a server of the test's own did not stop: " << text.toStdString();
}

bool OwnServers::stop(OwnServer* server) {
  if (!server->dir_ || !server->running_) {
    ADD_FAILURE() << "a server of the test's own stopped that was not running";
    return false;
  }
  const std::vector<QString> failed =
      runAll({{{QStringLiteral("down"), server->dir_->path()}, QProcessEnvironment::systemEnvironment()}});
  for (const QString& text : failed)
    ADD_FAILURE() << "a server of the test's own did not stop: " << text.toStdString();
  // The server is marked not running even when "down" failed, so a later start() will try "up" on
  // it.
  server->running_ = false;
  return failed.empty();
}

OwnServer* OwnServers::add(QProcessEnvironment extra) {
  auto s = std::make_unique<OwnServer>();
  s->extra_ = std::move(extra);
  s->port_ = closedPort();
  servers_.push_back(std::move(s));
  return servers_.back().get();
}

bool OwnServers::start() {
  std::vector<std::pair<QStringList, QProcessEnvironment>> runs;
  for (const auto& s : servers_) {
    if (s->running_) continue;
    // The flag is set before the script runs, so a server whose start failed still counts as
    // running and is skipped by the next start().
    s->running_ = true;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The environment is built from the system's, then the server's extra variables are laid over
    // it, so an extra value replaces an inherited one.
    env.remove(QStringLiteral("QUELVAR_TEST_CLUSTER"));  // one server, whatever the suite runs on
    for (const QString& key : s->extra_.keys()) env.insert(key, s->extra_.value(key));
    if (s->dir_) {
      runs.push_back({{QStringLiteral("up"), s->dir_->path()}, env});
      continue;
    }
    s->dir_ = std::make_unique<QTemporaryDir>();
    s->dir_->setAutoRemove(false);  // the script removes it once the server has stopped
    // Only a first start passes the port. "up" reuses the folder, which keeps the port the server
    // began with.
    env.insert(QStringLiteral("DBSERVER_PORT"), QString::number(s->port_));
    runs.push_back({{QStringLiteral("start"), s->dir_->path()}, env});
  }
  const std::vector<QString> failed = runAll(runs);
  for (const QString& text : failed)
    ADD_FAILURE() << "a server of the test's own did not start: " << text.toStdString();
  return failed.empty();
}

}  // namespace testsupport
