/*
 * Sets up a relay to node 3 whose traffic can be held, and a thread that waits for the connection
 * under test to hold row locks. It then holds the relay, commits a write on node 1, waits for that
 * write to show on node 3, and lets the traffic go. params routes the client under test through
 * the relay. The order of calls is start, then the save under test, then finish.
 */
#include "overlap.h"

#include <chrono>

#include "bench/proxy.h"
#include "database.h"

namespace testsupport {

namespace {
using Clock = std::chrono::steady_clock;
}

NodeOverlap::NodeOverlap() {
  const kit::db::ConnectParams node3 = nodeParams(3);
  relay_ = std::make_unique<bench::LatencyProxy>(node3.host, quint16(node3.port));
  // A slow link: the save's next exchange leaves well after its locks are taken.
  relay_->setRoundTripMs(600);
  relay_->start();
}

NodeOverlap::~NodeOverlap() {
  finishing_ = true;
  if (other_.joinable()) {
    relay_->setStalled(false);
    other_.join();
  }
}

kit::db::ConnectParams NodeOverlap::params(const QString& database) const {
  kit::db::ConnectParams p = nodeParams(3, database);
  // With no socket path, the client connects over TCP to the relay's local port instead of to node
  // 3 directly.
  p.socket.clear();
  p.host = QStringLiteral("127.0.0.1");
  p.port = relay_->port();
  return p;
}

void NodeOverlap::start(const QString& database, unsigned long threadId,
                        std::function<bool(kit::db::Server& node1)> write, QString arrived) {
  other_ = std::thread([this, database, threadId, write = std::move(write), arrived = std::move(arrived)] {
    kit::db::Server watch, node1;
    watch.setErrorHandler([](const kit::db::Error&) {});
    node1.setErrorHandler([](const kit::db::Error&) {});
    // The watch connection goes to node 3 directly, not through the relay, so its polling still
    // runs while the relay holds traffic.
    if (!watch.connect(nodeParams(3, database)) || !node1.connect(nodeParams(1, database))) return;
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    bool locked = false;
    while (!locked && !finishing_ && Clock::now() < deadline) {
      auto q = watch.query(QStringLiteral("SELECT COUNT(*) AS n FROM information_schema.innodb_trx WHERE "
                                          "trx_mysql_thread_id=%1 AND trx_rows_locked>0")
                               .arg(threadId));
      locked = q->ok() && q->value(QStringLiteral("n")).toInt() > 0;
      // The server refreshes what it shows of running transactions only when
      // it has not been asked for a tenth of a second.
      if (!locked) std::this_thread::sleep_for(std::chrono::milliseconds(120));
    }
    // No locks were seen within 60 s, or finish came first: overlapped_ stays false.
    if (!locked) return;
    relay_->setStalled(true);
    const bool wrote = write(node1);
    bool there = false;
    while (wrote && !there && Clock::now() < deadline) {
      auto q = watch.query(arrived);
      there = q->ok() && q->value(0).toLongLong() > 0;
      if (!there) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    relay_->setStalled(false);
    // finish reads this only after join, which orders the write before the read.
    overlapped_ = wrote && there;
  });
}

bool NodeOverlap::finish() {
  // Stops the lock watch when the save ended before its locks were seen.
  finishing_ = true;
  if (other_.joinable()) other_.join();
  return overlapped_;
}

}  // namespace testsupport
