#pragma once

#include <QByteArray>
#include <optional>
#include <vector>

namespace kit::db {

// What a connection knows of the servers behind its sessions, read in front
// of each session's first exchange: which server serves it (its id, host
// name and port, and when it started), the time zone the client follows,
// and the sessions the client gave up on while their server may still hold
// them (a link gone silent leaves the server's side of it open, holding its
// transaction's rows).
//
// The time zone is the one the first session's server runs, as it runs it
// now: what it does is read from every session of that server (its offset
// at the start of the day and each change of it over the next 400 days, to
// the second). A later session keeps its server's own zone when that is the
// same server (so it follows what the server runs now, a change of its zone
// included) or when its server's zone does the same, whatever its name or
// the label it started under; else it gets the zone by its name, where its
// server knows that name and the zone does the same there; else it is
// pinned to the offset the zone has, and moved to the next one when the
// zone's offset changes. NOW() then reads on every session of a connection
// as on a new client of the first server.
//
// A session given up on is ended from its successor, by thread id, only when
// the successor reaches the same server in the same run of it: thread ids
// are per server and per start, and the account is shared by every client.
// Besides its id, host name, port and start, which cloned machines started
// together share, the server must show the same value of its own: its
// unique id (MariaDB's server_uid, MySQL's server_uuid) and, on a cluster
// node, the node's UUID in the cluster (wsrep_gcomm_uuid, new at each
// joining). A session of a server that showed neither is never ended by
// thread id: nothing tells its server from another, and a wrong KILL would
// end another client's session, while the session left is ended by its
// server once it has waited idle for the session's time-out. MariaDB makes
// server_uid from the machine's network address and the port, which a
// clone may share, and off a cluster there is no node UUID; so the session
// must also still come from the address and port its server showed for it
// at its start (its client's, as the server sees them), which another
// client's session of that number on a clone does not.
class SessionFacts {
 public:
  // Nothing known: a new connection.
  void forget();
  // The client gives up on the session in use (it is closed on the client's
  // side only); its successor ends it on the server.
  void abandonCurrent();

  // The statement that gives a new session the zone followed, in front of
  // the read of the facts; empty while nothing is known (the first session
  // runs its server's own). Its own failure leaves the session to zoneDue().
  QByteArray zoneSetting() const;
  // The statement that ends the sessions given up on, where the new session
  // reaches their server; empty when there are none. Its own failure (a
  // server without compound statements) is of no consequence.
  QByteArray endAbandoned();
  // The read of the facts, right behind the reads of the server's uptime
  // and node UUID (its rows are `status`) and of its unique id (`variables`),
  // in forms MySQL takes as well as MariaDB, which give no row for what a
  // server does not have; and the taking of the facts' one row.
  QByteArray uptimeRead() const;
  QByteArray identityRead() const;
  QByteArray read() const;
  void take(const std::vector<std::optional<QByteArray>>& row,
            const std::vector<std::vector<std::optional<QByteArray>>>& status,
            const std::vector<std::vector<std::optional<QByteArray>>>& variables);
  // For a session pinned to an offset, in front of an exchange: the
  // statement that moves it to the offset the zone followed has now (by the
  // clock of the session's server, as the client reckons it), once that
  // differs from the one it runs; empty otherwise.
  QByteArray zoneDue();

  // Of the session in use, once read (0 before).
  unsigned long threadId() const { return thread_; }

 private:
  struct Server {
    QByteArray id, host, port;  // @@server_id, @@hostname, @@port, as SQL literals
    qint64 started = 0;         // its start, in seconds since 1970; 0 while unknown
    const char* uidName = nullptr;  // the variable of its unique id; none when it has none
    QByteArray uid, node;       // its unique id and its node UUID, as SQL literals; empty when none
    bool known() const { return !id.isEmpty(); }
    bool sameServer(const Server& other) const {
      return id == other.id && host == other.host && port == other.port;
    }
    QByteArray isThisOne() const;  // the condition that is true on this server
  };
  struct Abandoned {
    Server on;
    unsigned long thread = 0;
    QByteArray seen;  // its client's address and port as its server saw them, as a literal
  };

  // From `from` on (seconds since 1970), the zone's offset is `seconds`.
  struct Offset {
    qint64 from;
    int seconds;
  };
  QByteArray pinned() const;  // the offset of the zone followed, by the server's clock

  Server origin_;                // the first session's server, whose zone is followed
  QByteArray zone_;              // its @@global.time_zone, as a literal: SYSTEM, a name or an offset
  bool system_ = false;          // zone_ is SYSTEM
  qint64 start_ = 0;             // the day the zone's offsets were read from, as a UTC instant
  QByteArray rules_;             // the zone's offsets from then on, as the server writes them
  std::vector<Offset> offsets_;  // the same, taken apart; empty while unknown
  bool pinned_ = false;          // the session in use runs a fixed offset that zoneDue() moves
  QByteArray sessionZone_;       // its time_zone, as read or as last moved
  qint64 clockSkewMs_ = 0;       // its server's clock ahead of the client's
  Server current_;               // the session in use
  unsigned long thread_ = 0;
  QByteArray seen_;  // its client's address and port as its server sees them, as a literal; empty when unknown
  std::vector<Abandoned> abandoned_;
  size_t ending_ = 0;  // how many of them the session being opened ends
};

}  // namespace kit::db
