#pragma once

#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "kit/db/server.h"

namespace bench {
class LatencyProxy;
}

namespace testsupport {

// Two clients on two nodes of the test cluster, their saves overlapping:
// the client under test talks to node 3 through a relay; once its
// transaction holds row locks there, the relay holds its traffic while the
// other client, on a thread and a connection of its own, commits a write on
// node 1 and waits until that write has reached node 3. Then the traffic
// flows again, so the save under test goes on inside a transaction that
// another node's commit has overtaken.
class NodeOverlap {
 public:
  NodeOverlap();
  ~NodeOverlap();
  NodeOverlap(const NodeOverlap&) = delete;
  NodeOverlap& operator=(const NodeOverlap&) = delete;

  // Connection values of node 3 through the relay.
  kit::db::ConnectParams params(const QString& database) const;

  // Starts the other client for the connection with this thread id (as
  // node 3 numbers it): `write` runs its transaction on node 1 and returns
  // whether it committed; `arrived` is a query on node 3 that gives a
  // non-zero number once the write is there.
  void start(const QString& database, unsigned long threadId, std::function<bool(kit::db::Server& node1)> write,
             QString arrived);
  // Called once the save under test is over: waits for the other client;
  // true when the save was held with its locks taken, the write committed
  // and it reached node 3.
  bool finish();

 private:
  std::unique_ptr<bench::LatencyProxy> relay_;
  std::thread other_;
  std::atomic<bool> finishing_{false};  // the save under test is over: stop watching
  bool overlapped_ = false;
};

}  // namespace testsupport
