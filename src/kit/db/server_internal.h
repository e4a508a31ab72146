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

// The monotonic clock in milliseconds.
qint64 monotonicMs();
// The error numbers of a connection that is gone.
bool isLostConnection(unsigned number);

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
