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
// The time zone is the one the first session's server runs. A later session
// keeps its server's own zone when that is the same server (so it follows
// what the server runs now, a change of its zone included) or a server of
// the same zone; another server gets that zone by its name, where it has
// one and the other server knows it, else by the offset last read from a
// session of that zone. NOW() then reads on every session of a connection as
// on a new client of the first server.
//
// A session given up on is ended from its successor, by thread id, only when
// the successor reaches the same server in the same run of it: thread ids
// are per server and per start, and the account is shared by every client.
class SessionFacts {
 public:
  // Nothing known: a new connection.
  void forget();
  // The client gives up on the session in use (it is closed on the client's
  // side only); its successor ends it on the server.
  void abandonCurrent();

  // The time zone part of the session's settings, after its other settings
  // in one SET (", time_zone=..."): empty while nothing is known.
  QByteArray zoneSetting() const;
  // The statement that ends the sessions given up on, where the new session
  // reaches their server; empty when there are none. Its own failure (a
  // server without compound statements) is of no consequence.
  QByteArray endAbandoned();
  // The read of the facts, and the taking of its one row.
  static QByteArray read();
  void take(const std::vector<std::optional<QByteArray>>& row);

  // Of the session in use, once read (0 before).
  unsigned long threadId() const { return thread_; }

 private:
  struct Server {
    QByteArray id, host, port;  // @@server_id, @@hostname, @@port, as SQL literals
    qint64 started = 0;         // its start, in seconds since 1970
    bool known() const { return !id.isEmpty(); }
    bool sameServer(const Server& other) const {
      return id == other.id && host == other.host && port == other.port;
    }
    QByteArray isThisOne() const;  // the condition that is true on this server
  };
  struct Abandoned {
    Server on;
    unsigned long thread = 0;
  };

  Server origin_;          // the first session's server, whose zone is followed
  QByteArray zone_;        // its @@global.time_zone, as a literal: SYSTEM, a name or an offset
  QByteArray label_;       // its @@system_time_zone, as a literal (for SYSTEM)
  bool system_ = false;    // zone_ is SYSTEM
  QByteArray offset_;      // the followed zone's offset, as last read: '+hh:mm'
  Server current_;         // the session in use
  unsigned long thread_ = 0;
  std::vector<Abandoned> abandoned_;
  size_t ending_ = 0;  // how many of them the session being opened ends
};

}  // namespace kit::db
