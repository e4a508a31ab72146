#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

namespace kit::db {

// The transaction bracket of one connection: what the session holds on the
// server (autocommit, an open transaction), the open transaction's marker
// row and the marker rows of earlier ones still to be deleted, and the
// statements that open, check, commit, roll back and settle a transaction.
// Server composes its exchanges from it and tells it what happened; nothing
// else turns autocommit off or opens a transaction, and every way out of a
// transaction leads back to Idle.
class Bracket {
 public:
  Bracket();

  enum class State {
    Idle,       // autocommit 1, nothing open: the state between user actions
    Begun,      // begun here, nothing of it sent: the server is still as when Idle
    Open,       // its opening sent: the server holds autocommit 0 and the transaction
    Failed,     // failed while the server holds it: only its rollback is left
    Abandoned,  // failed while the server holds nothing (never sent, or its session is gone)
  };

  // What an exchange carries, as the bracket sees it.
  enum class Carry {
    Session,   // a session's own set-up as it opens, outside whatever transaction waits for it
    Work,      // the caller's statements, with the kit's own that ride with them
    Commit,    // the commit, alone
    Rollback,  // the roll-back, with the session's autocommit given back
    Settle,    // the marker row written again after the connection was lost with the commit on its way
  };
  // Whether an exchange may carry that in the present state (the table in
  // bracket.cpp). A transaction whose session was replaced after any of it
  // had reached the server is Abandoned: nothing but its settle is sent for
  // it, its commit least of all, since the server rolled it back with that
  // session. One that failed on its own session is only rolled back.
  bool lets(Carry carry) const;

  State state() const { return state_; }
  bool active() const { return state_ != State::Idle; }
  bool failed() const { return state_ == State::Failed || state_ == State::Abandoned; }
  // The server holds autocommit 0 and (perhaps) the transaction.
  bool held() const { return state_ == State::Open || state_ == State::Failed; }

  // Idle -> Begun, with the marker row in `markerTable` (blank: none).
  // False when a transaction is active already: that one fails.
  bool begin(const QString& markerTable);
  // Its opening is about to reach the server: Begun -> Open.
  void opened();
  // A statement of it failed: Open -> Failed, Begun -> Abandoned.
  void fail();
  // The session ended. A transaction of which nothing was sent may go on on
  // the next session (`keep`), else it is Abandoned: the server rolled back
  // whatever it held, and a new session starts Idle.
  void lost(bool keep);
  // The transaction is over, however it ended: Idle. When its marker row is
  // stored and nothing holds it (committed, found committed after a lost
  // commit), it is one of the old rows, to be deleted by a later
  // transaction; the old rows it deleted are gone when it committed.
  void ended(bool committed, bool rowStored);
  void ended(bool committed) { ended(committed, committed); }

  // The statements that open the transaction, in order, for the front of its
  // first exchange; `counted` marks the caller's (BEGIN).
  struct Piece {
    QByteArray sql;
    bool counted = false;
    bool markerRow = false;  // on the marker table: refused there, the session goes on without markers
  };
  std::vector<Piece> opening();
  // The read of the marker row that ends every exchange of the transaction
  // with statements of the caller (empty without a marker): a row missing
  // means the transaction that was begun is gone.
  QByteArray markerCheck() const;
  bool hasMarker() const { return !marker_.isEmpty(); }
  // The commit: one statement that commits the open transaction and gives
  // the session back its autocommit, sent alone.
  static QByteArray commitStatement() { return "SET autocommit=1"; }
  // The roll-back, with the session's autocommit given back after it.
  static QByteArray rollbackStatement() { return "ROLLBACK"; }
  static QByteArray autocommitStatement() { return "SET autocommit=1"; }
  // The settle, on a session opened after the connection was lost with the
  // commit on its way: the transaction's marker row written again, as only
  // a settle writes it (settleWrite(); a row already there is left as it
  // is), then the read of the row that is there (settleRead(): 1 for a
  // settle's row, 0 for the transaction's own). The transaction's own row
  // means it committed; a settle's, this one's or that of an earlier settle
  // whose answer was lost, that it never will, since the key is taken; no
  // row, that it cannot be told. A settle's row is told by its time, in the
  // first day of 1970, which no transaction's row has.
  QByteArray settleWrite() const;
  QByteArray settleRead() const;
  // A statement that waits at most `seconds` for a row lock, in a form that
  // MariaDB and MySQL both take: the session's own lock wait set in front of
  // it and given back after it (lockWaitBack()).
  static std::vector<Piece> withLockWait(int seconds, Piece statement);
  static QByteArray lockWaitBack();

  // The marker table the session's saves use: blank when there is none, or
  // when the account may not write, read or delete its rows there.
  QString markerTable() const { return refused_ ? QString() : table_; }
  void setMarkerTable(const QString& table);
  // The account's use of the marker table tried once per connection object
  // (and the rows older than a day deleted): statements for the next
  // exchange outside a transaction, where their failure costs nothing.
  std::vector<Piece> takeProbes();
  // A statement on the marker table was refused: no markers from now on,
  // until the next session, which tries the table again (it may have been
  // refused while it was rebuilt).
  void refuseMarkers();
  void newSession();

  // The clock that ages the connection's old rows (milliseconds, counting
  // on while the machine sleeps); a test sets its own.
  void setClock(qint64 (*clock)()) { clock_ = clock; }

 private:
  struct Stale {
    QByteArray key;
    qint64 since = 0;  // when its transaction ended, by clock_
  };
  qint64 (*clock_)();
  State state_ = State::Idle;
  QString table_;         // as the session named it
  bool refused_ = false;  // the account may not use it
  bool probesDue_ = false;
  qint64 probedAt_ = 0;  // when the probes were last taken, by clock_ (0: never)
  QByteArray marker_;                     // of the active transaction
  std::vector<Stale> stale_;              // of earlier committed ones, still to be deleted, oldest first
  size_t deletingStale_ = 0;              // how many of them the active transaction deletes
};

}  // namespace kit::db
