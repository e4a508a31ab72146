#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "kit/db/server.h"

namespace testsupport {

// Single servers of one test's own, started by the fixture's script
// (tests/support/dbserver), each in a folder of its own, under the
// environment of the test process plus the variables given (TZ, say: a
// server takes its system time zone from it). They are single servers on
// the cluster suite too, and no other test meets them. Every one is stopped
// with the object that started it (OwnServers).
class OwnServers;

class OwnServer {
 public:
  // As the client reaches it: root over TCP on loopback, no database.
  kit::db::ConnectParams params() const;
  // "127.0.0.1:port", as an entry of a connection's host list; known before
  // the server starts.
  QString hostEntry() const;

 private:
  friend class OwnServers;
  QProcessEnvironment extra_;
  quint16 port_ = 0;
  std::unique_ptr<QTemporaryDir> dir_;  // set once started
  bool running_ = false;
};

class OwnServers {
 public:
  OwnServers() = default;
  ~OwnServers();
  OwnServers(const OwnServers&) = delete;
  OwnServers& operator=(const OwnServers&) = delete;

  // A server to start later; its port is chosen now.
  OwnServer* add(QProcessEnvironment extra = {});
  // Starts, at once, those added since the last start and those stopped
  // (again, with the data they held, on their port) and waits until every
  // one answers; false (with the test failed) when one did not start.
  bool start();
  // Stops a server as a restart or a shutdown does (its sessions end), and
  // keeps its data for start(); false (with the test failed) when it did not
  // stop.
  bool stop(OwnServer* server);

 private:
  std::vector<std::unique_ptr<OwnServer>> servers_;
};

}  // namespace testsupport
