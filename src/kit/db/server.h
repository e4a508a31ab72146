#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "kit/db/bracket.h"
#include "kit/db/literal.h"
#include "kit/db/record.h"
#include "kit/db/session_facts.h"
#include "kit/db/value.h"

struct st_mysql;
struct st_mysql_res;
struct st_mysql_field;

namespace kit::db {

// Error numbers of the kit itself (the server's and the client library's
// numbers are below 9000).
enum KitError : unsigned {
  kNotConnected = 9001,        // a statement sent with no open connection
  kUnknownColumn = 9012,       // insert or update naming a column the table lacks
  kNotRepresentable = 9013,    // a text that Windows-1252 cannot hold
  kTransactionAborted = 9014,  // a statement after the open transaction failed or lost its connection
  kInjectedFault = 9015,       // a failure asked for by a test
  kBadIdentifier = 9016,       // a table or column name that is not a plain identifier
  kRowMissing = 9017,          // an update by row id that matched fewer rows than it names
  kBadNumber = 9018,           // a NaN or infinite number handed to insert or update
  kBlankCondition = 9019,      // an update with no condition (it would change every row)
  kMultipleStatements = 9020,  // several statements in a text sent as one (only batch() sends several)
  kBusy = 9021,                // a statement sent while another one waits for its answer
  kCommitUnknown = 9022,       // the connection was lost with the COMMIT on its way, and whether it
                               // committed could not be found out
  kContentsLost = 9023,        // a transaction would use contents staged on a session that has ended
  kSessionRefused = 9024,      // every host that answered refused the session's set-up; the text says why
};

// The sql_mode every session of the kit runs with, set at every
// (re)connection whatever the server's global mode: strict, and backslash
// escapes on (never NO_BACKSLASH_ESCAPES).
inline constexpr const char* kSessionSqlMode = "STRICT_TRANS_TABLES,ERROR_FOR_DIVISION_BY_ZERO,NO_ENGINE_SUBSTITUTION";

struct Error {
  unsigned number = 0;
  QString text;           // the server's or the kit's own description (never the statement)
  bool connecting = false;  // met while opening the connection
};

struct ConnectParams {
  // One server, or the nodes of a cluster: hosts separated by commas, each
  // with `port` or its own ("db1,db2:3307,[::1]:3308"). The first that
  // answers is used; a lost connection is opened again on the hosts after
  // the lost one first, the lost one last.
  QString host;
  QString user;
  QString password;
  QString database;
  unsigned port = 3306;  // of the hosts that name none
  QString socket;  // a local socket, used instead of host and port when set
  enum class Tls { Auto, Required, Off };
  Tls tls = Tls::Auto;  // Auto: required with a checked certificate unless the server is local
  QString caFile;
  unsigned connectTimeoutSeconds = 15;
  // A link that stops answering is found within these and handled as a lost
  // connection.
  unsigned readTimeoutSeconds = 30;
  unsigned writeTimeoutSeconds = 30;
  // The server ends a session that has waited this long for the client
  // inside a transaction (0: never). Between user actions the kit holds no
  // transaction, and inside one it waits for nothing but the server: a
  // session idle in one belongs to a client that is gone, and its rows are
  // freed then. Shorter than the wait of a lost commit's settle, so that
  // the settle finds the row free.
  unsigned idleTransactionSeconds = 10;
};

// One host of a connection's list.
struct Endpoint {
  QString host;
  unsigned port = 3306;
  bool operator==(const Endpoint&) const = default;
};
// The hosts of `params.host` in order (one, with `params.port`, when it is
// blank or names one); blank items are skipped.
std::vector<Endpoint> endpointsOf(const ConnectParams& params);

struct ColumnInfo {
  QString name;
  enum class Type { Char, Text, Number, Date, DateTime, Bytes, Other } type = Type::Other;
  bool nullable = true;
};

class Query;

// One connection to a MariaDB or MySQL server. Every failed operation is
// passed to the error handler and returns failure; nothing here shows a
// widget. What a caller may do with it is its state (Link, below: the
// table in connection.cpp). When the server has gone away the connection
// is opened again, the session statements are sent again, every open plain
// read made outside a transaction is run again and the statement that met
// the loss returns failure without reaching the handler. A session lost
// while its set-up runs is opened again as well, a few times at most. A
// host that does not answer, a cluster node that says it does not serve
// (1047, not primary, not synced) and a server that refuses the set-up are
// passed over for the next host. When no session can be opened that is
// reported once, and the connection stays Lost: every later exchange tries
// to open it again (within the same limits) and fails silently until one
// succeeds. A connection that the server has closed while nothing was
// asked of it (a restarted server, a lost cluster node) is found before
// the next exchange and opened again first, so that exchange is sent on the
// new one; a transaction that had already sent something is lost with it.
// Every (re)connection pins the session's autocommit to 1 and its sql_mode,
// and gives it the time zone of the first session's server (see
// SessionFacts): NOW() reads on a session opened again, on that server or
// another host, as on a new client of that server. A session the client
// gave up on while the server may still hold it (a link gone silent) is
// ended from the next session, when that reaches the same server.
// Rows are counted as matched, not changed: an update by row id
// ("sql_rowid=N", "sql_rowid IN (...)", or "id=N") that matches fewer rows
// than it names fails with kRowMissing.
class Server {
 public:
  using ErrorHandler = std::function<void(const Error&)>;
  // Run on every session as it opens (Link::Opening), after the kit's own
  // set-up; false refuses the session, with refuseSession() saying why. The
  // errors it meets are held meanwhile: a session lost, or a host that does
  // not serve, is the kit's own, and another session is opened whatever it
  // returns; a refused one passes the host over for the next. Only when no
  // host is left are the last refusal's errors reported, then
  // kSessionRefused with its text (once after a loss, as a connection that
  // cannot be opened is told).
  using SessionSetup = std::function<bool(Server&)>;
  // Told while an exchange (or the opening of a connection) waits on the
  // server for longer than its threshold: Begin once, then Tick about every
  // 100 ms, End when the wait is over. The handler may paint windows; a
  // statement it sends fails (kBusy).
  enum class Wait { Begin, Tick, End };
  using WaitHandler = std::function<void(Wait)>;

  Server();
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  void setErrorHandler(ErrorHandler handler) { onError_ = std::move(handler); }
  void setSessionSetup(SessionSetup setup) { onConnect_ = std::move(setup); }
  void setWaitHandler(WaitHandler handler, int afterMs = 1000) {
    onWait_ = std::move(handler);
    waitAfterMs_ = afterMs;
  }
  const WaitHandler& waitHandler() const { return onWait_; }

  // The connection's states. What each lets a caller do is the table in
  // connection.cpp (lets()); callers ask that, not the state's name.
  enum class Link {
    Ended,    // never opened, or ended by the program (end(), a connect() that failed): nothing is sent
    Opening,  // a session is being opened: its set-up runs, and only its statements go
    Open,     // a session is open: statements go on it
    Lost,     // the session is gone and none could be opened since: the next exchange opens one
              // (within the kit's limits) and goes on it; the connection is still the caller's
  };
  enum class Use {
    Send,     // send a statement, a batch or a transaction's exchange
    Begin,    // begin a transaction
    Session,  // read the session in use: its thread id, its host, its check
  };
  Link link() const { return link_; }
  bool lets(Use use) const;

  bool connect(const ConnectParams& params);
  void end();
  // For the session set-up: the session is refused, and why (the text of the
  // box told when no host is left to take it).
  void refuseSession(const QString& why) { refusedWhy_ = why; }
  unsigned long threadId() const;  // 0 without a session (lets(Use::Session) false)
  // The host and port in use ("host:port"), or the socket; empty without a session.
  QString endpoint() const;

  // One statement each: a text that holds several is refused (kMultipleStatements).
  bool execute(const QString& sql);
  std::unique_ptr<Query> query(const QString& sql);  // never null; empty when it failed

  // Several statements in one exchange with the server: one query per
  // statement, in order (never null; a statement without rows gives an empty
  // one that is ok). The first statement that fails is reported once; the
  // server runs none after it, and those are not ok and not reported. The
  // rules of single statements hold for each: counting, faults, transactions.
  std::vector<std::unique_ptr<Query>> batch(const QStringList& statements);

  // One INSERT or UPDATE. Values are written by the column's type: texts lose
  // their outer blanks and blank texts and empty dates become NULL; long texts
  // and contents are written as they are.
  bool insert(const QString& table, const QStringList& columns, const QVariantList& values);
  bool update(const QString& table, const QStringList& columns, const QVariantList& values,
              const QString& where);
  // Several rows in one INSERT, written as insert() writes one. lastInsertId()
  // is then the id of the first row; the others are not assumed consecutive.
  bool insertRows(const QString& table, const QStringList& columns, const std::vector<QVariantList>& rows);
  // The INSERT that insertRows() sends, checked and written the same way, to
  // travel in a batch; empty (the fault reported) when a check fails.
  QString insertStatement(const QString& table, const QStringList& columns, const std::vector<QVariantList>& rows);

  // The transaction's state is the connection's Bracket (bracket.h): between
  // user actions the session is at autocommit 1 with nothing open, whatever
  // the transaction met. "BEGIN" travels, after turning autocommit off, with
  // the transaction's first statement; a transaction that sent nothing
  // sends nothing at its end. With a marker table (a table with the one key
  // column `marca`, CHAR(32), and `fecha`, the time of the row) the
  // transaction also writes a row of its own there, in that same exchange:
  // when the connection is lost with its commit on the way, that row tells
  // whether it committed. The marker rows of earlier transactions are
  // deleted with a later one's first exchange.
  bool begin(const QString& markerTable = QString());
  // The marker table the session's saves use; set by the session at every
  // connection. The first exchange outside a transaction after the first
  // such call also finds out whether the account may write, read and delete
  // rows there (and deletes the rows older than a day); when it may not,
  // commitMarkers() is blank and saves go on without markers, as with no
  // table, until the next session tries the table again.
  void setCommitMarkers(const QString& table) { bracket_.setMarkerTable(table); }
  QString commitMarkers() const { return bracket_.markerTable(); }
  // Rolls back and returns false when a statement of the transaction failed.
  // Writes still waiting travel first; the commit always travels in an
  // exchange of its own, so that its answer is the transaction's outcome,
  // and it gives the session back its autocommit: nothing runs after it
  // inside the transaction. When the connection is lost after the commit
  // was sent, the connection is opened again and the transaction's marker
  // row written again as a settle writes it, and read: the transaction's
  // own row means it committed (true), a settle's that it never will
  // (false); so again, once, when that session is lost too. Without a
  // marker, or when that cannot be done or told, the outcome is unknown:
  // false, and kCommitUnknown is reported.
  bool commit();
  // How the last transaction ended (Failed until its commit() succeeds).
  enum class Commit { Done, Failed, DoneAfterLoss, NotDoneAfterLoss, Unknown };
  Commit lastCommit() const { return lastCommit_; }
  bool rollback();
  // For the rest of the open transaction, update() only checks and renders
  // its statement and returns true; the statement travels in the next
  // exchange (the next statement, batch or the commit's), whose failure fails
  // the transaction. affectedRows() says nothing about such updates.
  void deferUpdates();
  bool inTransaction() const { return bracket_.active(); }
  bool transactionFailed() const { return bracket_.failed(); }
  // The last exchange met a lost connection after its statements had left:
  // the server may have run them (outside a transaction, committed them).
  bool lostAfterSending() const { return lossAfterSend_; }

  quint64 lastInsertId() const { return lastInsertId_; }  // of the last insert; 0 when it failed
  quint64 affectedRows() const { return affectedRows_; }

  // The columns of a table as the server describes them (read once per table).
  const std::vector<ColumnInfo>* columnsOf(const QString& table);

  // Statistics and fault injection for tests and benchmarks.
  quint64 statementCount() const { return statements_; }
  void resetStatementCount() { statements_ = 0; }
  // Exchanges with the server (one per round trip a statement or a batch costs).
  quint64 exchangeCount() const { return exchanges_; }
  void resetExchangeCount() { exchanges_ = 0; }
  enum class Fault { None, Fail, Drop, LoseAnswer, SessionEnded, Conflict };
  // The n-th statement from now (1 = the next one) fails without being sent,
  // or meets a connection that the server has dropped: Drop ends the session
  // from a second connection, as a real loss is, and waits until the server
  // has rolled back its open transaction. LoseAnswer lets the statement (and
  // those before it in its exchange) reach the server and run, then ends
  // the session and loses the answer, as a link that breaks on the way back.
  // SessionEnded counts exchanges, not statements: the server ends the
  // session (a KILL from a second connection, as a node restart or a DBA's
  // kill does) between exchange n-1 and n from now, so the kit finds it
  // ended when it is about to send the n-th. Conflict refuses the n-th
  // statement as a cluster node refuses one after it aborted the session's
  // transaction for a conflicting write (1213): neither it nor those after
  // it in its exchange run. injectFault(Fault::None, 0) disarms every fault.
  void injectFault(Fault fault, quint64 n);
  // Two losses in a row: once the fault above has had the connection opened
  // again, the server ends the session opened then too, at its n-th
  // exchange, every exchange of that session counted, the kit's own
  // included (1: its set-up): SessionEnded before that exchange leaves,
  // LoseAnswer once it has run, with its answer lost. Armed alone, it
  // applies to the next session opened.
  void injectNextSessionFault(Fault fault, quint64 n) { injectNextSessionFaults({{fault, n}}); }
  // Any number of losses in a row: each of these for the session opened
  // after the one before it was lost (the first, as above).
  void injectNextSessionFaults(std::vector<std::pair<Fault, quint64>> faults);
  // A fault injected that has not happened yet.
  bool faultArmed() const { return fault_ != Fault::None || nextTaken_ < nextFaults_.size(); }
  quint64 reconnectCount() const { return reconnects_; }

  // What the session holds on the server, read on the connection as it is
  // (nothing waiting is sent, nothing is counted): for the checks between
  // user actions of the test suite. None when there is no open connection,
  // or the server has ended it (it holds nothing then); `failed` is the
  // server's number when it answered the check with an error.
  struct SessionCheck {
    bool autocommit = false;
    bool transactionOpen = true;  // the server's own flag of the session
    unsigned failed = 0;
  };
  std::optional<SessionCheck> checkSession();
  // Called with every connection that is about to be ended while open (and
  // not lost), before it is closed; for those checks.
  static void setEndCheck(std::function<void(Server&)> check);
  // Every connection object alive in the process.
  static void forEachServer(const std::function<void(Server&)>& visit);

 private:
  friend class Query;
  friend class ContentStatement;  // contents.cpp: statements with binary parameters
  struct Result;
  struct Statement;
  class Measure;
  void tell(Wait wait);
  // One statement in an exchange of its own; an update by row id names its rows.
  bool run(const QString& sql, Result* result, qsizetype namedRows = 0);
  bool prepare(const QString& sql, Statement* statement);
  // For ContentStatement: the bytes of one statement, checked as prepare()
  // checks them, and a statement of the kit's own (not counted) sent in
  // front of the next exchange.
  bool encode(const QString& sql, QByteArray* bytes);
  void sendLater(const QByteArray& sql);
  static bool lostConnection(unsigned number);
  static ColumnKind kindOfField(const st_mysql_field& field);
  bool exchange(std::vector<Statement*>& own);
  bool exchangeOnce(std::vector<Statement*>& own);
  bool sendSegment(std::vector<Statement*>& seq, size_t from, size_t to);
  bool loseAnswer(std::vector<Statement*>& seq, size_t from, size_t to);
  void drainResults();
  bool nodeServesNow();
  // The client library's calls, run to their end while waiting on the socket.
  int awaitSocket(st_mysql* m, int status);
  void waitGoesOn();
  int wireQuery(const QByteArray& text);
  int wireNextResult();
  st_mysql_res* wireStoreResult();
  bool endedByServer() const;
  Commit settleAfterLoss();
  // One settle on the session in use: its outcome, or none (and the error that stopped it).
  std::optional<Commit> settle(unsigned* error);
  bool checkedUpdate(const QString& table, const QStringList& columns, const QVariantList& values,
                     const QString& where, QString* sql, qsizetype* namedRows);
  // A session on the first host that answers and is not passed over
  // (after a loss, from the one after the lost host); its set-up waits in
  // front of its first exchange. False, with the last host's error, when
  // none is left.
  bool open(bool afterLoss, const std::vector<bool>& passedOver, Error* why);
  st_mysql* openRaw(const Endpoint& at, unsigned* errorNumber, QString* errorText);
  void dropFromOutside();
  // Closes the session on the client's side (a session the server may still
  // hold is ended from the next one).
  void closeSession();
  // Fault::SessionEnded, when the exchange about to leave is the one asked
  // for, or the next session's fault of that kind.
  void endSessionIfAsked();
  // The next session's fault: armed as a session opens after the first
  // fault happened; due (and so taken) when it is of that kind and the
  // exchange about to leave is the one asked for.
  void armNextSessionFault();
  bool nextSessionFaultDue(Fault fault);
  // The connection was lost with statements on their way (that `mayHaveRun`
  // there): the session is opened again, or, while one is being opened, its
  // set-up has met the loss.
  void lostOnTheWay(unsigned number, const QString& why, bool mayHaveRun);
  void report(unsigned number, const QString& text, bool connecting = false);
  // Tells, once after a loss (always at the first opening), that no session
  // could be opened, by the errors that stopped it.
  void cannotOpen(bool first, const std::vector<Error>& errors);
  // Opens a session and runs its set-up; see connection.cpp.
  bool openSession(bool first);
  bool recoverLostConnection(bool keepTransaction = false);
  bool rollbackOnServer();
  bool checkValues(const QStringList& columns, const QVariantList& values);
  bool checkColumns(const QString& table, const QStringList& columns,
                    std::vector<const ColumnInfo*>* found);
  QString render(const ColumnInfo* column, const QVariant& value) const;
  void detachQueries();
  static std::function<void(Server&)>& endCheck();

  st_mysql* mysql_ = nullptr;
  ConnectParams params_;
  std::vector<Endpoint> endpoints_;
  size_t current_ = 0;  // the endpoint in use, or last used
  ErrorHandler onError_;
  SessionSetup onConnect_;
  WaitHandler onWait_;
  int waitAfterMs_ = 1000;
  qint64 waitSince_ = -1;  // the wait being measured began then (ms, monotonic); -1: none
  qint64 lastTick_ = 0;
  bool waitTold_ = false;
  bool inWaitHandler_ = false;
  bool lossAfterSend_ = false;  // the last exchange's lost connection may have taken statements to the server
  Bracket bracket_;
  quint64 session_ = 0;    // counts the sessions opened on this object
  quint64 stagedOn_ = 0;   // the session that holds staged contents (0: none)
  SessionFacts facts_;     // the servers behind the sessions: the time zone followed, sessions given up on
  std::unique_ptr<Result> factsRead_;   // where the new session's facts are read
  std::unique_ptr<Result> uptimeRead_;  // and its server's uptime, read with them
  std::unique_ptr<Result> identityRead_;  // and its server's unique id
  Commit lastCommit_ = Commit::Failed;
  std::vector<Query*> queries_;
  std::vector<std::unique_ptr<Statement>> pending_;  // sent in front of the next exchange
  QHash<QString, std::vector<ColumnInfo>> columns_;
  Link link_ = Link::Ended;
  // The session being set up (Link::Opening) was lost meanwhile (setUpLoss_
  // says how), or its node said it does not serve.
  bool setUpLost_ = false;
  Error setUpLoss_;
  bool notServing_ = false;
  std::unique_ptr<Result> servingRead_;  // where the new session's node says whether it serves
  bool leaveNode_ = false;               // it said it does not, after the session's set-up: left before the next exchange
  bool passedOverUnrun_ = false;         // the exchange was refused by a node that does not serve, nothing of it run
  bool ranInExchange_ = false;           // a statement of the caller ran in the exchange being sent
  QString refusedWhy_;                   // the set-up refused the session: why
  bool holdErrors_ = false;              // the set-up runs: its errors are held in setUpErrors_
  std::vector<Error> setUpErrors_;
  bool lossTold_ = false;  // the connection could not be opened again, and that was told
  // The session's last transaction was rolled back there: a cluster node
  // may tell the abort of it once more, refusing the next statement (1213).
  bool staleConflict_ = false;
  bool retryConflict_ = false;    // the exchange being sent goes once more when so refused at its start
  bool conflictRefused_ = false;  // it was
  bool deferUpdates_ = false;
  quint64 lastInsertId_ = 0;
  quint64 affectedRows_ = 0;
  quint64 statements_ = 0;
  quint64 exchanges_ = 0;
  quint64 reconnects_ = 0;
  Fault fault_ = Fault::None;
  quint64 faultAt_ = 0;
  // For the sessions opened after fault_, one after another (injectNextSessionFaults):
  std::vector<std::pair<Fault, quint64>> nextFaults_;  // each one's fault and exchange, counted from its first
  size_t nextTaken_ = 0;                               // how many of them have happened
  quint64 nextSession_ = 0;  // the session the next of them applies to, once opened (0: not yet)
  quint64 nextFrom_ = 0;     // the exchanges counted when it was opened
};

// The rows of one SELECT, stored on the client side. Positions are 1-based;
// reading past either end leaves the position at that end and sets eof() or
// bof(). A query whose statement failed has no columns and no rows.
class Query {
 public:
  ~Query();
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;

  bool ok() const { return ok_; }
  quint64 affectedRows() const { return affected_; }  // of a write in a batch
  int rowCount() const { return int(rows_.size()); }
  int recNo() const { return rows_.empty() ? 0 : pos_ + 1; }
  bool eof() const { return eof_; }
  bool bof() const { return bof_; }
  bool isEmpty() const { return rows_.empty(); }

  void first();
  void last();
  void next();
  void prev();
  void goTo(int recNo);

  QStringList columns() const;
  int columnIndex(const QString& name) const;  // -1 when absent; letter case ignored
  bool hasColumn(const QString& name) const { return columnIndex(name) >= 0; }
  Value value(const QString& name) const;      // of the current row; blank when absent
  Value value(int column) const;
  Value operator[](const QString& name) const { return value(name); }

  // Moves to the first row at or after the current one (or from the first
  // row when `fromStart`) whose column equals the text; returns whether found.
  bool locate(const QString& column, const QString& text, bool fromStart = true);

  std::vector<std::vector<Value>> fill() const;  // every row, every column
  Record record() const;                         // the current row (empty when there is none)
  Records records() const;                       // every row
  // Runs the statement again, keeping the position. A query read outside a
  // transaction is also run again when its connection is opened again after
  // a loss; one read inside a transaction keeps the rows it read there.
  bool refresh();
  const QString& sql() const { return sql_; }

 private:
  friend class Server;
  friend class ContentStatement;
  Query(Server* server, QString sql);
  void clampPosition();
  bool read();

  Server* server_;
  QString sql_;
  bool ok_ = false;
  quint64 affected_ = 0;
  bool rerun_ = true;  // run again when the connection is opened again: read outside a transaction
  bool rereading_ = false;  // being run again by a new session: a failure keeps the rows as read
  QStringList names_;
  mutable std::shared_ptr<const QStringList> sharedNames_;
  std::vector<ColumnKind> kinds_;
  std::vector<std::vector<std::optional<QByteArray>>> rows_;
  int pos_ = 0;
  bool eof_ = true;
  bool bof_ = true;
};

// A transaction scope: leaving it without commit() rolls back.
class Transaction {
 public:
  explicit Transaction(Server& server, const QString& markerTable = QString()) : server_(server) {
    active_ = server_.begin(markerTable);
  }
  ~Transaction() {
    if (active_) server_.rollback();
  }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  bool active() const { return active_; }
  bool commit() {
    if (!active_) return false;
    active_ = false;
    return server_.commit();
  }
  void rollback() {
    if (active_) server_.rollback();
    active_ = false;
  }

 private:
  Server& server_;
  bool active_ = false;
};

}  // namespace kit::db
