#pragma once

// What the units of Server share inside the kit (server.cpp, connection.cpp,
// exchange.cpp, statements.cpp, transaction.cpp, query.cpp, contents.cpp):
// a statement as an exchange carries it, the rows it brings back, and the
// measure of a wait on the server. Nothing outside src/kit/db includes it.

#include <QByteArray>
#include <QStringList>
#include <optional>
#include <vector>

#include "kit/db/server.h"

namespace kit::db {

struct Server::Result {
  QStringList names;
  std::vector<ColumnKind> kinds;
  std::vector<std::vector<std::optional<QByteArray>>> rows;
};

struct Server::Statement {
  QByteArray sql;
  bool counted = true;        // the caller's: counted, and faults apply to it
  bool transactional = false;  // the open transaction's: dropped when it ends unsent
  bool opening = false;        // opens the transaction on the server
  bool rowCheck = false;       // the kit's check of the update before it
  bool kitOwn = false;         // the kit's own bookkeeping (marker rows), not a write of the caller
  bool markerRow = false;      // on the marker table: refused for lack of rights, markers are given up
  bool optional = false;       // its failure is never the exchange's (the marker table's probes, the
                               // session's own reads): the rest of the exchange goes again without it
  bool quiet = false;          // its failure is not reported, only kept in `error`
  // What it is to the transaction: the caller's work, or one of the kit's
  // statements that end it (commit, roll-back, settle), after which nothing of it goes.
  Bracket::Carry carry = Bracket::Carry::Work;
  unsigned error = 0;
  qsizetype namedRows = 0;     // rows an update by row id must match
  Result* result = nullptr;    // where the rows of a SELECT go
  quint64 affected = 0;
  bool ok = false;
};

// The server's own number for a transaction rolled back by a conflicting
// write: a transaction found aborted is told with it, as the server tells one.
inline constexpr unsigned kAbortedByConflict = 1213;

// The server's own number for a statement a cluster node refuses while it
// does not serve ("WSREP has not yet prepared node for application use":
// not yet synced after a start, or cut off from the primary component).
inline constexpr unsigned kNodeNotServing = 1047;
// A lock wait that timed out; a cluster node cut off from the others also
// answers a read with it that has to wait for the cluster (wsrep_sync_wait)
// and cannot.
inline constexpr unsigned kLockWaitTimeout = 1205;

// The kit's limits on opening a session. One opening tries every host (a
// host that does not answer, does not serve or refuses the set-up is passed
// over) and opens at most kSessionsPerOpening sessions one after another
// that are each lost while their set-up runs (a node restarting, a script
// ending every session of the account); after them it is told as a
// connection that cannot be opened. A lost commit's settle goes on on every
// session that opens after a loss, at most kSettleSessions of them.
inline constexpr int kSessionsPerOpening = 3;
inline constexpr int kSettleSessions = 6;

// Whether a statement only reads (its rows can be read again on a new
// session without changing anything): SELECT, SHOW, DESCRIBE, WITH, without
// a sequence's number, a lock, an assignment or INTO.
bool isPlainRead(const QString& sql);

// The monotonic clock in milliseconds.
qint64 monotonicMs();
// The error numbers of a connection that is gone.
bool isLostConnection(unsigned number);
// The error numbers of a cluster node that does not serve.
bool isNotServing(unsigned number);
// The read that tells whether a session's server serves (in a form every
// server takes: a server that is no cluster node always serves), and what
// it tells.
QByteArray servingRead();
bool nodeServes(const std::vector<std::vector<std::optional<QByteArray>>>& status);

// Measures one wait on the server from its start; nested ones belong to it.
class Server::Measure {
 public:
  explicit Measure(Server& server) : server_(server), outer_(server.waitSince_ < 0) {
    if (!outer_) return;
    server_.waitSince_ = monotonicMs();
    server_.waitTold_ = false;
  }
  ~Measure() {
    if (!outer_) return;
    if (server_.waitTold_) server_.tell(Wait::End);
    server_.waitTold_ = false;
    server_.waitSince_ = -1;
  }
  Measure(const Measure&) = delete;
  Measure& operator=(const Measure&) = delete;

 private:
  Server& server_;
  bool outer_;
};

}  // namespace kit::db
