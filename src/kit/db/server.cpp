#include "kit/db/server.h"

#include <mysql.h>
#include <errmsg.h>

#include <QRegularExpression>
#include <algorithm>
#include <mutex>
#include <cctype>
#include <cerrno>
#include <poll.h>
#include <time.h>

#include "kit/db/contents.h"
#include "kit/db/cp1252.h"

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
  bool probe = false;          // the marker table's probe: its failure is never the exchange's
  bool quiet = false;          // its failure is not reported, only kept in `error`
  bool ends = false;           // ends the transaction (commit, roll-back, settling): nothing of it after
  unsigned error = 0;
  qsizetype namedRows = 0;     // rows an update by row id must match
  Result* result = nullptr;    // where the rows of a SELECT go
  quint64 affected = 0;
  bool ok = false;
};

namespace {

// Waits on the socket are cut in slices of this length, so that a long one
// can be told (and the windows painted) while it goes on.
constexpr int kSliceMs = 100;
// A lock the marker row's check waits for: an old session still finishing
// the transaction on the same server.
constexpr int kMarkerLockWaitSeconds = 15;
// The server's own number for a transaction rolled back by a conflicting
// write: a transaction found aborted is told with it, as the server tells one.
constexpr unsigned kAbortedByConflict = 1213;

qint64 monotonicMs() {
  struct timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1'000'000;
}

bool isLocalHost(const QString& host) {
  return host.isEmpty() || host == u"localhost" || host == u"127.0.0.1" || host == u"::1";
}

bool isIdentifier(const QString& name) {
  // Anchored on the whole text: "$" alone would let a trailing line break through.
  static const QRegularExpression re(
      QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)?")));
  return re.match(name).hasMatch();
}

// The number of rows an update condition names by row id, or 0 when it does
// not address rows by id.
qsizetype rowsNamedById(const QString& where) {
  // A row id (or a list of them), optionally narrowed by further conditions
  // joined with AND (e.g. the school): fewer matched rows than named means
  // a row is gone or is not one the condition allows.
  constexpr auto options = QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption;
  static const QRegularExpression one(QRegularExpression::anchoredPattern(
      QStringLiteral("\\s*(?:sql_rowid|id)\\s*=\\s*'?\\s*(\\d+)\\s*'?\\s*(?:\\sAND\\s.*)?")),
      options);
  static const QRegularExpression list(QRegularExpression::anchoredPattern(
      QStringLiteral("\\s*(?:sql_rowid|id)\\s+IN\\s*\\(([\\d\\s,]+)\\)\\s*(?:\\sAND\\s.*)?")),
      options);
  if (one.match(where).hasMatch()) return 1;
  const auto m = list.match(where);
  if (!m.hasMatch()) return 0;
  QStringList ids = m.captured(1).split(u',', Qt::SkipEmptyParts);
  for (QString& id : ids) id = QString::number(id.trimmed().toLongLong());
  ids.removeDuplicates();
  return ids.size();
}

ColumnKind kindOf(const MYSQL_FIELD& f) {
  switch (f.type) {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_LONGLONG:
    case MYSQL_TYPE_YEAR:
    case MYSQL_TYPE_BIT: return ColumnKind::Number;
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE: return ColumnKind::Decimal;
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE: return ColumnKind::Date;
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_TIMESTAMP: return ColumnKind::DateTime;
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_BLOB:
    case MYSQL_TYPE_STRING:
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_VARCHAR: return f.charsetnr == 63 ? ColumnKind::Bytes : ColumnKind::Text;
    default: return ColumnKind::Other;
  }
}

ColumnInfo::Type columnType(const QString& sqlType) {
  const QString t = sqlType.toLower();
  if (t.startsWith(u"varchar") || t.startsWith(u"char")) return ColumnInfo::Type::Char;
  if (t.endsWith(u"text")) return ColumnInfo::Type::Text;
  if (t.endsWith(u"blob") || t.startsWith(u"binary") || t.startsWith(u"varbinary")) return ColumnInfo::Type::Bytes;
  if (t == u"date") return ColumnInfo::Type::Date;
  if (t.startsWith(u"datetime") || t.startsWith(u"timestamp")) return ColumnInfo::Type::DateTime;
  if (t.contains(u"int") || t.startsWith(u"decimal") || t.startsWith(u"double") || t.startsWith(u"float") ||
      t.startsWith(u"numeric") || t.startsWith(u"bit") || t.startsWith(u"year"))
    return ColumnInfo::Type::Number;
  return ColumnInfo::Type::Other;
}

}  // namespace

std::vector<Endpoint> endpointsOf(const ConnectParams& params) {
  std::vector<Endpoint> out;
  auto portOf = [](const QString& text, unsigned* port) {
    bool ok = false;
    const unsigned p = text.toUInt(&ok);
    if (ok && p > 0 && p < 65536) *port = p;
    return ok && p > 0 && p < 65536;
  };
  for (const QString& raw : params.host.split(u',')) {
    const QString item = raw.trimmed();
    if (item.isEmpty()) continue;
    Endpoint e{item, params.port};
    if (item.startsWith(u'[')) {
      // [address]:port, for addresses that hold colons themselves
      const qsizetype close = item.indexOf(u']');
      if (close > 0) {
        e.host = item.mid(1, close - 1);
        if (item.mid(close + 1).startsWith(u':')) portOf(item.mid(close + 2), &e.port);
      }
    } else if (item.count(u':') == 1) {
      const qsizetype colon = item.indexOf(u':');
      if (portOf(item.mid(colon + 1), &e.port)) e.host = item.left(colon).trimmed();
    }
    out.push_back(e);
  }
  if (out.empty()) out.push_back(Endpoint{params.host.trimmed(), params.port});
  return out;
}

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

namespace {

// Every connection object alive, for the checks of the test suite.
std::mutex& serversLock() {
  static std::mutex lock;
  return lock;
}
std::vector<Server*>& servers() {
  static std::vector<Server*> all;
  return all;
}

}  // namespace

Server::Server() {
  std::lock_guard<std::mutex> hold(serversLock());
  servers().push_back(this);
}

Server::~Server() {
  end();
  std::lock_guard<std::mutex> hold(serversLock());
  std::erase(servers(), this);
}

std::function<void(Server&)>& Server::endCheck() {
  static std::function<void(Server&)> check;
  return check;
}

void Server::setEndCheck(std::function<void(Server&)> check) { endCheck() = std::move(check); }

void Server::forEachServer(const std::function<void(Server&)>& visit) {
  std::vector<Server*> all;
  {
    std::lock_guard<std::mutex> hold(serversLock());
    all = servers();
  }
  for (Server* s : all) visit(*s);
}

std::optional<Server::SessionCheck> Server::checkSession() {
  if (!mysql_ || lost_ || inWaitHandler_ || endedByServer()) return std::nullopt;
  // The server's own flags of the session. (Its list of InnoDB transactions
  // is a copy refreshed only when nobody has read it for 0.1 s: with other
  // clients reading it, it can be stale either way.)
  if (wireQuery("SELECT @@autocommit, @@in_transaction") != 0) return std::nullopt;
  MYSQL_RES* res = wireStoreResult();
  if (!res) return std::nullopt;
  std::optional<SessionCheck> check;
  if (MYSQL_ROW row = mysql_fetch_row(res); row && mysql_num_fields(res) == 2 && row[0] && row[1]) {
    check = SessionCheck{};
    check->autocommit = QByteArray(row[0]) == "1";
    check->transactionOpen = QByteArray(row[1]) != "0";
  }
  mysql_free_result(res);
  drainResults();
  return check;
}

unsigned long Server::threadId() const { return mysql_ ? mysql_thread_id(mysql_) : 0; }

QString Server::endpoint() const {
  if (!mysql_) return QString();
  if (!params_.socket.isEmpty()) return params_.socket;
  if (current_ >= endpoints_.size()) return QString();
  const Endpoint& e = endpoints_[current_];
  return e.host + u':' + QString::number(e.port);
}

void Server::tell(Wait wait) {
  if (!onWait_) return;
  inWaitHandler_ = true;
  onWait_(wait);
  inWaitHandler_ = false;
}

void Server::waitGoesOn() {
  if (!onWait_ || waitSince_ < 0) return;
  const qint64 now = monotonicMs();
  if (!waitTold_) {
    if (now - waitSince_ < waitAfterMs_) return;
    waitTold_ = true;
    lastTick_ = now;
    tell(Wait::Begin);
  } else if (now - lastTick_ >= kSliceMs) {
    lastTick_ = now;
    tell(Wait::Tick);
  }
}

// The client library runs non-blocking: it says what it waits for, and the
// wait happens here, in slices, so that a long one can be told. Returns the
// events that happened (MYSQL_WAIT_TIMEOUT once the library's own time-out,
// for connecting or reading, has passed).
int Server::awaitSocket(MYSQL* m, int status) {
  const int fd = int(mysql_get_socket(m));
  short events = 0;
  if (status & MYSQL_WAIT_READ) events |= POLLIN;
  if (status & MYSQL_WAIT_WRITE) events |= POLLOUT;
  if (status & MYSQL_WAIT_EXCEPT) events |= POLLPRI;
  const int asked = status & (MYSQL_WAIT_READ | MYSQL_WAIT_WRITE | MYSQL_WAIT_EXCEPT);
  const qint64 deadline = (status & MYSQL_WAIT_TIMEOUT) ? monotonicMs() + mysql_get_timeout_value_ms(m) : -1;
  for (;;) {
    int slice = kSliceMs;
    if (deadline >= 0) slice = int(std::clamp<qint64>(deadline - monotonicMs(), 0, kSliceMs));
    struct pollfd p{fd, events, 0};
    const int n = fd >= 0 ? poll(&p, 1, slice) : -1;
    if (n < 0 && errno != EINTR) return asked ? asked : MYSQL_WAIT_TIMEOUT;  // the library finds the error
    if (n > 0) {
      int ready = 0;
      if (p.revents & POLLIN) ready |= MYSQL_WAIT_READ;
      if (p.revents & POLLOUT) ready |= MYSQL_WAIT_WRITE;
      if (p.revents & POLLPRI) ready |= MYSQL_WAIT_EXCEPT;
      if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) ready |= asked;
      if (ready & asked) return ready & asked;
    }
    if (deadline >= 0 && monotonicMs() >= deadline) return MYSQL_WAIT_TIMEOUT;
    waitGoesOn();
  }
}

int Server::wireQuery(const QByteArray& text) {
  int error = 0;
  int status = mysql_real_query_start(&error, mysql_, text.constData(), static_cast<unsigned long>(text.size()));
  while (status) status = mysql_real_query_cont(&error, mysql_, awaitSocket(mysql_, status));
  return error;
}

int Server::wireNextResult() {
  int result = 0;
  int status = mysql_next_result_start(&result, mysql_);
  while (status) status = mysql_next_result_cont(&result, mysql_, awaitSocket(mysql_, status));
  return result;
}

MYSQL_RES* Server::wireStoreResult() {
  MYSQL_RES* result = nullptr;
  int status = mysql_store_result_start(&result, mysql_);
  while (status) status = mysql_store_result_cont(&result, mysql_, awaitSocket(mysql_, status));
  return result;
}

// Between exchanges nothing is due from the server: a socket whose other end
// has closed means the server ended the session (restarted, killed it, went
// away). Data alone is not taken for that.
bool Server::endedByServer() const {
  const int fd = int(mysql_get_socket(mysql_));
  if (fd < 0) return true;
  struct pollfd p{fd, short(POLLIN | POLLRDHUP), 0};
  if (poll(&p, 1, 0) <= 0) return false;
  return (p.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

void Server::report(unsigned number, const QString& text, bool connecting) {
  bracket_.fail();
  if (onError_) onError_(Error{number, text, connecting});
}

bool Server::connect(const ConnectParams& params) {
  end();
  params_ = params;
  timeZone_.clear();  // another connection: its first session shows its time zone again
  endpoints_ = params_.socket.isEmpty() ? endpointsOf(params_) : std::vector<Endpoint>{Endpoint{QString(), params_.port}};
  current_ = 0;
  Measure measure(*this);
  if (!open(true)) return false;
  if (onConnect_ && !onConnect_(*this)) {
    end();
    return false;
  }
  return true;
}

MYSQL* Server::openRaw(const Endpoint& at, unsigned* errorNumber, QString* errorText) {
  MYSQL* m = mysql_init(nullptr);
  if (!m) {
    *errorNumber = CR_OUT_OF_MEMORY;
    *errorText = QStringLiteral("mysql_init");
    return nullptr;
  }
  unsigned timeout = params_.connectTimeoutSeconds;
  mysql_options(m, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
  unsigned readTimeout = params_.readTimeoutSeconds, writeTimeout = params_.writeTimeoutSeconds;
  if (readTimeout) mysql_options(m, MYSQL_OPT_READ_TIMEOUT, &readTimeout);
  if (writeTimeout) mysql_options(m, MYSQL_OPT_WRITE_TIMEOUT, &writeTimeout);
  mysql_options(m, MYSQL_SET_CHARSET_NAME, "latin1");
  my_bool off = 0;
  mysql_options(m, MYSQL_OPT_RECONNECT, &off);
  mysql_options(m, MYSQL_OPT_LOCAL_INFILE, &off);
  mysql_options(m, MYSQL_OPT_NONBLOCK, nullptr);
  const bool local = !params_.socket.isEmpty() || isLocalHost(at.host);
  const bool tls = params_.tls == ConnectParams::Tls::Required ||
                   (params_.tls == ConnectParams::Tls::Auto && !local);
  const QByteArray ca = params_.caFile.toLocal8Bit();
  if (tls) {
    my_bool on = 1;
    mysql_options(m, MYSQL_OPT_SSL_ENFORCE, &on);
    mysql_options(m, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &on);
    if (!ca.isEmpty()) mysql_options(m, MYSQL_OPT_SSL_CA, ca.constData());
  }
  QByteArray host, user, password, db;
  toCp1252(at.host, &host);
  toCp1252(params_.user, &user);
  toCp1252(params_.password, &password);
  toCp1252(params_.database, &db);
  const QByteArray socket = params_.socket.toLocal8Bit();
  const bool useSocket = !socket.isEmpty();
  // Matched rows, not changed ones, are counted: an update that writes the
  // values a row already holds still finds its row. Several statements per
  // exchange are allowed by the server; the kit sends them only from batch()
  // and refuses a text that holds more than one anywhere else.
  MYSQL* connected = nullptr;
  int status = mysql_real_connect_start(&connected, m, useSocket ? "localhost" : host.constData(), user.constData(),
                                        password.constData(), db.isEmpty() ? nullptr : db.constData(), at.port,
                                        useSocket ? socket.constData() : nullptr,
                                        CLIENT_FOUND_ROWS | CLIENT_MULTI_STATEMENTS);
  while (status) status = mysql_real_connect_cont(&connected, m, awaitSocket(m, status));
  if (!connected) {
    *errorNumber = mysql_errno(m);
    *errorText = QString::fromUtf8(mysql_error(m));
    mysql_close(m);
    return nullptr;
  }
  return m;
}

bool Server::open(bool first) {
  Measure measure(*this);
  unsigned number = 0;
  QString text;
  // The first opening tries the hosts in order; after a loss the ones after
  // the lost host come first and the lost one last.
  MYSQL* m = nullptr;
  const size_t n = endpoints_.size();
  for (size_t k = 0; k < n && !m; ++k) {
    const size_t i = first ? k : (current_ + 1 + k) % n;
    m = openRaw(endpoints_[i], &number, &text);
    if (m) current_ = i;
  }
  if (!m) {
    // A connection that is lost and cannot be opened again is told once.
    if (first || !lost_) report(number, text, true);
    return false;
  }
  mysql_ = m;
  ++session_;
  // The session's own settings, whatever the server's global ones: they go
  // in front of the first exchange, before any statement of the caller.
  // Autocommit is on between user actions (a server whose global default is
  // off would hold every read in a transaction); the time zone is the first
  // session's, so that NOW() keeps its meaning when another host serves.
  pending_.clear();
  auto settings = std::make_unique<Statement>();
  settings->sql = QByteArray("SET SESSION sql_mode='") + kSessionSqlMode + "', autocommit=1";
  if (!timeZone_.isEmpty()) settings->sql += ", time_zone='" + timeZone_ + '\'';
  settings->counted = false;
  settings->kitOwn = true;
  pending_.push_back(std::move(settings));
  if (timeZone_.isEmpty()) {
    // The first session's offset from UTC, read as it is now.
    zoneRead_ = std::make_unique<Result>();
    auto zone = std::make_unique<Statement>();
    zone->sql = "SELECT TIME_FORMAT(TIMEDIFF(NOW(), UTC_TIMESTAMP()), '%H:%i')";
    zone->counted = false;
    zone->kitOwn = true;
    zone->result = zoneRead_.get();
    pending_.push_back(std::move(zone));
  }
  return true;
}

void Server::dropFromOutside() {
  // The server ends the session from another connection, as when the link
  // breaks: the session's open transaction is rolled back by the server. A
  // session that killed itself would, on some cluster engines, commit it.
  const unsigned long id = mysql_thread_id(mysql_);
  unsigned number = 0;
  QString text;
  MYSQL* other = current_ < endpoints_.size() ? openRaw(endpoints_[current_], &number, &text) : nullptr;
  if (!other) {
    mysql_close(mysql_);  // no second connection: at least the link is gone
    mysql_ = mysql_init(nullptr);
    return;
  }
  const QByteArray kill = "KILL CONNECTION " + QByteArray::number(qulonglong(id));
  mysql_real_query(other, kill.constData(), static_cast<unsigned long>(kill.size()));
  // Wait until the server has finished with the session (its roll-back done).
  const QByteArray gone = "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID=" +
                          QByteArray::number(qulonglong(id));
  for (int i = 0; i < 500; ++i) {
    if (mysql_real_query(other, gone.constData(), static_cast<unsigned long>(gone.size())) != 0) break;
    MYSQL_RES* res = mysql_store_result(other);
    bool still = false;
    if (res) {
      MYSQL_ROW row = mysql_fetch_row(res);
      still = row && row[0] && QByteArray(row[0]) != "0";
      mysql_free_result(res);
    }
    if (!still) break;
    struct timespec pause{0, 10'000'000};
    nanosleep(&pause, nullptr);
  }
  mysql_close(other);
}

void Server::detachQueries() {
  for (Query* q : queries_) q->server_ = nullptr;
  queries_.clear();
}

void Server::end() {
  if (mysql_ && !lost_ && !inWaitHandler_ && endCheck()) endCheck()(*this);
  detachQueries();
  lost_ = false;
  pending_.clear();
  deferUpdates_ = false;
  if (mysql_) {
    mysql_close(mysql_);
    mysql_ = nullptr;
  }
  columns_.clear();
  // Whatever was open there is rolled back by the server with the session.
  bracket_.lost(false);
  bracket_.ended(false);
  stagedOn_ = 0;
}

void Server::injectFault(Fault fault, quint64 n) {
  fault_ = fault;
  faultAt_ = fault == Fault::None ? 0 : statements_ + n;
}


namespace {

// True when the text is one statement: no ";" outside quotes and comments
// (a final one is allowed). Quotes follow the session's mode: backslash
// escapes on.
bool singleStatement(QByteArray* sql) {
  const QByteArray& s = *sql;
  const qsizetype n = s.size();
  char quote = 0;
  for (qsizetype i = 0; i < n; ++i) {
    const char c = s[i];
    if (quote) {
      if (c == '\\' && quote != '`') {
        ++i;
      } else if (c == quote) {
        if (i + 1 < n && s[i + 1] == quote) ++i;
        else quote = 0;
      }
      continue;
    }
    if (c == '\'' || c == '"' || c == '`') {
      quote = c;
    } else if (c == '#' || (c == '-' && i + 1 < n && s[i + 1] == '-' && (i + 2 >= n || isspace(uchar(s[i + 2]))))) {
      while (i < n && s[i] != '\n') ++i;
    } else if (c == '/' && i + 1 < n && s[i + 1] == '*' && !(i + 2 < n && s[i + 2] == '!')) {
      const qsizetype end = s.indexOf("*/", i + 2);
      if (end < 0) return true;  // the server refuses the open comment itself
      i = end + 1;
    } else if (c == ';') {
      for (qsizetype j = i + 1; j < n; ++j)
        if (!isspace(uchar(s[j]))) return false;
      sql->truncate(i);
      return true;
    }
  }
  return true;
}

// The errors of a statement on a table the account may not use as the kit
// does (no such table or column, no right to it).
bool refusedForRights(unsigned number) {
  return number == 1142 || number == 1143 || number == 1044 || number == 1146 || number == 1054 || number == 1227;
}

bool isLostConnection(unsigned number) {
  return number == CR_SERVER_GONE_ERROR || number == CR_SERVER_LOST || number == 1927 /* killed */ ||
         number == 4031 /* closed for inactivity */;
}

}  // namespace

bool Server::prepare(const QString& sql, Statement* statement) {
  QChar bad;
  if (!toCp1252(sql, &statement->sql, &bad)) {
    report(kNotRepresentable,
           QStringLiteral("El texto contiene el carácter \"%1\", que no puede guardarse en la Base de Datos.")
               .arg(bad));
    return false;
  }
  if (!singleStatement(&statement->sql)) {
    report(kMultipleStatements, QStringLiteral("varias sentencias en un texto"));
    return false;
  }
  return true;
}

bool Server::encode(const QString& sql, QByteArray* bytes) {
  Statement st;
  if (!prepare(sql, &st)) return false;
  *bytes = std::move(st.sql);
  return true;
}

void Server::sendLater(const QByteArray& sql) {
  if (!mysql_) return;  // nothing to send it on: a new session starts clean
  auto st = std::make_unique<Statement>();
  st->sql = sql;
  st->counted = false;
  st->transactional = bracket_.active();  // a roll-back drops it with the rest
  pending_.push_back(std::move(st));
}

bool Server::lostConnection(unsigned number) { return isLostConnection(number); }

ColumnKind Server::kindOfField(const st_mysql_field& field) { return kindOf(field); }

bool Server::run(const QString& sql, Result* result) {
  Statement st;
  if (!prepare(sql, &st)) return false;
  st.result = result;
  std::vector<Statement*> own{&st};
  const bool ok = exchange(own);
  affectedRows_ = st.affected;
  return ok;
}

bool Server::exchange(std::vector<Statement*>& own) {
  // Of this exchange; those of a session being opened again are not the caller's.
  if (!recovering_) lossAfterSend_ = false;
  if (inWaitHandler_) {
    report(kBusy, QStringLiteral("una sentencia mientras otra espera su respuesta"));
    return false;
  }
  Measure measure(*this);
  const bool unsent = bracket_.state() == Bracket::State::Begun;
  if (!mysql_ && lost_ && !recovering_) {
    // A connection lost earlier: each exchange tries to open it again; the
    // loss was told once already. A transaction that has not reached the
    // server yet goes on on the new connection.
    if (!recoverLostConnection(unsent)) return false;
  } else if (mysql_ && !recovering_ && endedByServer()) {
    // Ended by the server while idle: nothing of this exchange has been sent,
    // so it goes on the connection opened again (so does a transaction that
    // has not reached the server yet; one that has is lost).
    quint64 counted = 0;
    for (const auto& p : pending_) counted += p->counted ? 1 : 0;
    for (const Statement* st : own) counted += st->counted ? 1 : 0;
    if (!recoverLostConnection(!bracket_.active() || unsent)) {
      statements_ += counted;  // as when they meet the loss
      return false;
    }
  }
  if (!mysql_) {
    if (!lost_) report(kNotConnected, QStringLiteral("no hay conexión abierta"));
    return false;
  }
  const bool ending = std::any_of(own.begin(), own.end(), [](const Statement* st) { return st->ends; });
  // While the session is opened again, its own set-up runs outside the
  // transaction that waits for it.
  const bool inTransaction = bracket_.active() && !recovering_;
  if (inTransaction && bracket_.failed() && !ending) {
    // A failed transaction is only rolled back; nothing more is written in it.
    return false;
  }
  const bool opens = inTransaction && bracket_.state() == Bracket::State::Begun;
  if (opens && stagedOn_ != 0 && stagedOn_ != session_) {
    // The contents the transaction writes were staged on a session that has
    // ended: on this one they are empty, and nothing is written.
    report(kContentsLost, QStringLiteral("los contenidos preparados se perdieron con la conexión"));
    return false;
  }
  // In order: the session's own statements waiting, then (opening the
  // transaction) its opening, the transaction's statements waiting, the
  // caller's; an update by row id that other statements follow gets the
  // kit's check right after it, so the server stops there when the row is
  // gone. The probes of the marker table go in front of an opening, else
  // last, where their failure stops nothing.
  std::vector<std::unique_ptr<Statement>> waiting = std::move(pending_);
  pending_.clear();
  std::vector<std::unique_ptr<Statement>> made;
  auto kitStatement = [&](const Bracket::Piece& piece, bool Statement::*flag = nullptr) {
    auto st = std::make_unique<Statement>();
    st->sql = piece.sql;
    st->counted = piece.counted;
    st->kitOwn = !piece.counted;
    st->markerRow = piece.markerRow;
    if (flag) (*st).*flag = true;
    made.push_back(std::move(st));
    return made.back().get();
  };
  std::vector<Statement*> all;
  for (auto& w : waiting)
    if (!w->transactional) all.push_back(w.get());
  std::vector<Bracket::Piece> probes;
  if (!inTransaction || opens) probes = bracket_.takeProbes();
  if (opens) {
    for (const auto& piece : probes) all.push_back(kitStatement(piece, &Statement::probe));
    for (const auto& piece : bracket_.opening()) all.push_back(kitStatement(piece, &Statement::opening));
  }
  for (auto& w : waiting)
    if (w->transactional) all.push_back(w.get());
  all.insert(all.end(), own.begin(), own.end());
  if (!opens)
    for (const auto& piece : probes) all.push_back(kitStatement(piece, &Statement::probe));
  std::vector<Statement*> seq;
  for (size_t i = 0; i < all.size(); ++i) {
    seq.push_back(all[i]);
    if (all[i]->namedRows > 0 && i + 1 < all.size()) {
      auto c = std::make_unique<Statement>();
      c->sql = "SELECT (SELECT 1 UNION ALL SELECT 2) FROM DUAL WHERE ROW_COUNT()<>" +
               QByteArray::number(qlonglong(all[i]->namedRows));
      c->counted = false;
      c->rowCheck = true;
      seq.push_back(c.get());
      made.push_back(std::move(c));
    }
  }
  // Inside a transaction every exchange with statements of the caller ends
  // with a read of its marker row. A cluster node that aborts the
  // transaction in the middle of an exchange can answer OK to the
  // statements after the abort, which then go on in a new transaction of
  // their own: the marker missing means the transaction that was begun is
  // gone, and the exchange is told failed as the server tells an abort. The
  // read rides in the exchange; it costs none of its own. The commit and
  // the roll-back carry nothing after them.
  Result markerSeen;
  Statement* markerCheck = nullptr;
  if (inTransaction && !ending && bracket_.hasMarker() &&
      std::any_of(all.begin(), all.end(), [](const Statement* st) { return !st->opening && !st->kitOwn; })) {
    markerCheck = kitStatement({bracket_.markerCheck(), false, true});
    markerCheck->result = &markerSeen;
    seq.push_back(markerCheck);
  }
  auto done = [&](bool sent) {
    if (zoneRead_ && !zoneRead_->rows.empty()) {
      // "-03:00" or "03:00": the first session's offset, pinned from now on.
      const QByteArray offset = zoneRead_->rows.front().front().value_or(QByteArray());
      if (offset.size() >= 5) timeZone_ = offset.startsWith('-') ? offset : '+' + offset;
      zoneRead_.reset();
    }
    if (!sent || !markerCheck || !markerCheck->ok || !markerSeen.rows.empty()) return sent;
    report(kAbortedByConflict, QStringLiteral("la transacción fue anulada por una escritura concurrente"));
    return false;
  };
  // The transaction's opening may reach the server from here on.
  auto send = [&](size_t from, size_t to) {
    if (std::any_of(seq.begin() + qsizetype(from), seq.begin() + qsizetype(to),
                    [](const Statement* st) { return st->opening; }))
      bracket_.opened();
    return sendSegment(seq, from, to);
  };
  // A fault asked for at one of these statements.
  size_t at = seq.size();
  quint64 count = statements_;
  for (size_t i = 0; i < seq.size(); ++i) {
    if (!seq[i]->counted) continue;
    ++count;
    if (fault_ != Fault::None && count == faultAt_) {
      at = i;
      break;
    }
  }
  statements_ = count;
  if (at == seq.size()) return done(send(0, seq.size()));
  const Fault f = fault_;
  fault_ = Fault::None;
  if (f == Fault::LoseAnswer) {
    if (std::any_of(seq.begin(), seq.begin() + qsizetype(at + 1), [](const Statement* st) { return st->opening; }))
      bracket_.opened();
    return loseAnswer(seq, 0, at + 1);
  }
  if (at > 0 && !send(0, at)) return done(false);
  if (f == Fault::Fail) {
    report(kInjectedFault, QStringLiteral("falla provocada"));
    return false;
  }
  dropFromOutside();
  return done(send(at, seq.size()));
}

bool Server::loseAnswer(std::vector<Statement*>& seq, size_t from, size_t to) {
  const quint64 insertId = lastInsertId_;
  if (!sendSegment(seq, from, to)) return false;
  // The server ran them; their answers never arrive.
  for (size_t i = from; i < to; ++i) {
    seq[i]->ok = false;
    seq[i]->affected = 0;
    if (seq[i]->result) *seq[i]->result = Result{};
  }
  lastInsertId_ = insertId;
  dropFromOutside();
  if (!recovering_) {
    lossAfterSend_ = true;
    recoverLostConnection();
  }
  return false;
}

void Server::drainResults() {
  if (!mysql_) return;
  while (mysql_more_results(mysql_)) {
    if (wireNextResult() != 0) break;
    if (MYSQL_RES* r = wireStoreResult()) mysql_free_result(r);
  }
}

bool Server::sendSegment(std::vector<Statement*>& seq, size_t from, size_t to) {
  QByteArray text;
  for (size_t i = from; i < to; ++i) {
    if (i > from) text += ';';
    text += seq[i]->sql;
  }
  ++exchanges_;
  int status = wireQuery(text);
  for (size_t i = from; i < to; ++i) {
    Statement& st = *seq[i];
    if (i > from) {
      status = wireNextResult();
      if (status < 0) break;  // the server ran no more (should not happen)
    }
    MYSQL_RES* res = nullptr;
    if (status == 0) {
      res = wireStoreResult();
      if (!res && mysql_field_count(mysql_) != 0) status = 1;  // failed while sending its rows
    }
    if (status != 0) {
      const unsigned number = mysql_errno(mysql_);
      const QString why = QString::fromUtf8(mysql_error(mysql_));
      st.error = number;
      if (isLostConnection(number)) {
        // What was sent may have reached the server and run there.
        if (!recovering_) {
          lossAfterSend_ = true;
          recoverLostConnection();
        }
        return false;
      }
      if (st.quiet) {
        drainResults();
        return false;
      }
      if (st.probe || (st.markerRow && refusedForRights(number))) {
        // The marker table cannot be used here (or, for a probe, is busy):
        // the server ran nothing after this statement, and the rest goes
        // again, without the marker rows when they are refused.
        drainResults();
        if (!st.probe || refusedForRights(number)) bracket_.refuseMarkers();
        std::vector<Statement*> rest;
        for (size_t k = i + 1; k < to; ++k)
          if (!seq[k]->markerRow || !bracket_.markerTable().isEmpty()) rest.push_back(seq[k]);
        return rest.empty() || sendSegment(rest, 0, rest.size());
      }
      if (st.rowCheck && number == 1242) {
        if (i > from) seq[i - 1]->ok = false;
        report(kRowMissing, QStringLiteral("el registro ya no existe"));
      } else {
        report(number, why);
      }
      drainResults();
      return false;
    }
    st.affected = mysql_affected_rows(mysql_);
    if (res) {
      if (st.result) {
        Result* result = st.result;
        const unsigned n = mysql_num_fields(res);
        const MYSQL_FIELD* fields = mysql_fetch_fields(res);
        result->names.clear();
        result->kinds.clear();
        for (unsigned c = 0; c < n; ++c) {
          result->names << fromCp1252(QByteArray(fields[c].name, int(fields[c].name_length)));
          result->kinds.push_back(kindOf(fields[c]));
        }
        result->rows.clear();
        result->rows.reserve(mysql_num_rows(res));
        while (MYSQL_ROW row = mysql_fetch_row(res)) {
          const unsigned long* lengths = mysql_fetch_lengths(res);
          std::vector<std::optional<QByteArray>> r(n);
          for (unsigned c = 0; c < n; ++c)
            if (row[c]) r[c] = QByteArray(row[c], qsizetype(lengths[c]));
          result->rows.push_back(std::move(r));
        }
      }
      mysql_free_result(res);
    } else if (mysql_insert_id(mysql_) != 0) {
      lastInsertId_ = mysql_insert_id(mysql_);
    }
    st.ok = true;
    if (st.namedRows > 0 && st.affected < quint64(st.namedRows) && (i + 1 == to || !seq[i + 1]->rowCheck)) {
      // The row was deleted meanwhile: nothing (or not everything) was written.
      st.ok = false;
      report(kRowMissing, QStringLiteral("el registro ya no existe"));
      drainResults();
      return false;
    }
  }
  drainResults();
  return true;
}

std::vector<std::unique_ptr<Query>> Server::batch(const QStringList& statements) {
  std::vector<std::unique_ptr<Query>> out;
  std::vector<std::unique_ptr<Statement>> sts;
  std::vector<std::unique_ptr<Result>> results;
  std::vector<Statement*> own;
  bool prepared = true;
  for (const QString& sql : statements) {
    out.emplace_back(new Query(this, sql));
    auto st = std::make_unique<Statement>();
    if (prepared && !prepare(sql, st.get())) prepared = false;
    results.push_back(std::make_unique<Result>());
    st->result = results.back().get();
    own.push_back(st.get());
    sts.push_back(std::move(st));
  }
  if (prepared && !own.empty()) exchange(own);
  for (size_t i = 0; i < out.size(); ++i) {
    Query& q = *out[i];
    q.rerun_ = false;
    if (!sts[i]->ok) continue;
    q.ok_ = true;
    q.affected_ = sts[i]->affected;
    q.names_ = std::move(results[i]->names);
    q.kinds_ = std::move(results[i]->kinds);
    q.rows_ = std::move(results[i]->rows);
    q.clampPosition();
  }
  for (auto& q : out) {
    // Only reads are run again after a reconnection.
    q->rerun_ = q->ok_ && !q->names_.isEmpty();
    queries_.push_back(q.get());
  }
  if (!sts.empty()) affectedRows_ = sts.back()->affected;
  return out;
}

bool Server::recoverLostConnection(bool keepTransaction) {
  // The server has gone away: a transaction in progress is lost with it,
  // unless nothing of it had reached the server (`keepTransaction`): then it
  // travels on the connection opened again.
  const bool keep = keepTransaction && bracket_.state() == Bracket::State::Begun;
  const bool deferring = deferUpdates_;
  std::vector<std::unique_ptr<Statement>> kept;
  if (keep)
    for (auto& p : pending_)
      if (p->transactional) kept.push_back(std::move(p));
  bracket_.lost(keep);
  if (mysql_) mysql_close(mysql_);
  mysql_ = nullptr;
  columns_.clear();
  pending_.clear();
  deferUpdates_ = false;
  recovering_ = true;
  bool ok = open(false) && (!onConnect_ || onConnect_(*this));
  lost_ = !ok;
  if (ok) {
    ++reconnects_;
    const std::vector<Query*> open = queries_;
    for (Query* q : open)
      if (q->rerun_) q->refresh();
  } else if (mysql_) {
    mysql_close(mysql_);
    mysql_ = nullptr;
  }
  recovering_ = false;
  if (keep) {
    if (ok) {
      for (auto& k : kept) pending_.push_back(std::move(k));
      deferUpdates_ = deferring;
    } else {
      bracket_.lost(false);
    }
  }
  return ok;
}

bool Server::execute(const QString& sql) { return run(sql, nullptr); }

std::unique_ptr<Query> Server::query(const QString& sql) {
  std::unique_ptr<Query> q(new Query(this, sql));
  queries_.push_back(q.get());
  q->refresh();
  return q;
}

const std::vector<ColumnInfo>* Server::columnsOf(const QString& table) {
  const QString key = table.toLower();
  auto it = columns_.find(key);
  if (it != columns_.end()) return &it.value();
  if (!isIdentifier(table)) return nullptr;
  Result r;
  QString sql;
  const qsizetype dot = table.indexOf(u'.');
  if (dot < 0) {
    sql = u"SHOW COLUMNS FROM `" + table + u'`';
  } else {
    sql = u"SHOW COLUMNS FROM `" + table.mid(dot + 1) + u"` FROM `" + table.left(dot) + u'`';
  }
  if (!run(sql, &r)) return nullptr;
  std::vector<ColumnInfo> cols;
  for (const auto& row : r.rows) {
    ColumnInfo c;
    c.name = fromCp1252(row[0].value_or(QByteArray()));
    c.type = columnType(fromCp1252(row[1].value_or(QByteArray())));
    c.nullable = row.size() > 2 && row[2].value_or(QByteArray()) == "YES";
    cols.push_back(c);
  }
  return &columns_.insert(key, std::move(cols)).value();
}

bool Server::checkColumns(const QString& table, const QStringList& columns,
                          std::vector<const ColumnInfo*>* found) {
  if (!isIdentifier(table)) {
    report(kBadIdentifier, QStringLiteral("nombre de tabla no válido"));
    return false;
  }
  const std::vector<ColumnInfo>* cols = columnsOf(table);
  if (!cols) return false;  // already reported
  found->clear();
  for (const QString& name : columns) {
    auto it = std::find_if(cols->begin(), cols->end(),
                           [&](const ColumnInfo& c) { return c.name.compare(name, Qt::CaseInsensitive) == 0; });
    if (it == cols->end() || !isIdentifier(name)) {
      report(kUnknownColumn, QStringLiteral("la tabla no tiene la columna ") + name);
      return false;
    }
    found->push_back(&*it);
  }
  return true;
}

QString Server::render(const ColumnInfo* column, const QVariant& value) const {
  if (const ContentMark* mark = contentMark(value)) return mark->sql();
  if (!value.isValid() || value.isNull()) return QStringLiteral("NULL");
  const bool isMemo = value.metaType() == QMetaType::fromType<Memo>();
  switch (column->type) {
    case ColumnInfo::Type::Char: {
      if (value.metaType().id() == QMetaType::Bool) return value.toBool() ? QStringLiteral("'1'") : QStringLiteral("'0'");
      if (typeOf(value) == SqlType::Number) return u'\'' + numberText(value.toDouble()) + u'\'';
      const QString text = (isMemo ? value.value<Memo>().text : value.toString()).trimmed();
      return sqlLiteral(text, SqlType::Text);
    }
    case ColumnInfo::Type::Text: {
      const QString text = isMemo ? value.value<Memo>().text : value.toString();
      return text.trimmed().isEmpty() ? QStringLiteral("NULL") : sqlLiteral(text, SqlType::Memo);
    }
    case ColumnInfo::Type::Number:
      if (value.metaType().id() == QMetaType::Bool) return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
      return sqlLiteral(value, SqlType::Number).trimmed();
    case ColumnInfo::Type::Date:
    case ColumnInfo::Type::DateTime:
      if (value.metaType().id() == QMetaType::QDate) return sqlLiteral(value, SqlType::Date);
      if (value.metaType().id() == QMetaType::QDateTime) {
        const QDateTime dt = value.toDateTime();
        return dt.isValid() ? u'\'' + dt.toString(u"yyyy-MM-dd hh:mm:ss") + u'\'' : QStringLiteral("NULL");
      }
      return sqlLiteral(value.toString().trimmed(), SqlType::Text);
    case ColumnInfo::Type::Bytes:
      if (value.metaType().id() == QMetaType::QByteArray) return sqlLiteral(value, SqlType::Bytes);
      return sqlLiteral(value.toString(), SqlType::Text);
    case ColumnInfo::Type::Other: break;
  }
  return sqlLiteral(value);
}

bool Server::checkValues(const QStringList& columns, const QVariantList& values) {
  if (columns.size() != values.size() || columns.isEmpty()) {
    report(kUnknownColumn, QStringLiteral("columnas y valores no coinciden"));
    return false;
  }
  for (int i = 0; i < values.size(); ++i) {
    if (!isFiniteNumber(values[i])) {
      report(kBadNumber, QStringLiteral("número no válido para la columna ") + columns[i]);
      return false;
    }
  }
  return true;
}

bool Server::insert(const QString& table, const QStringList& columns, const QVariantList& values) {
  return insertRows(table, columns, {values});
}

bool Server::insertRows(const QString& table, const QStringList& columns, const std::vector<QVariantList>& rows) {
  lastInsertId_ = 0;
  if (rows.empty()) return true;
  const QString sql = insertStatement(table, columns, rows);
  if (sql.isEmpty()) return false;
  if (!run(sql, nullptr)) return false;
  lastInsertId_ = mysql_ ? mysql_insert_id(mysql_) : 0;
  return true;
}

QString Server::insertStatement(const QString& table, const QStringList& columns,
                                const std::vector<QVariantList>& rows) {
  if (rows.empty()) {
    report(kUnknownColumn, QStringLiteral("inserción sin filas"));
    return {};
  }
  for (const QVariantList& values : rows)
    if (!checkValues(columns, values)) return {};
  std::vector<const ColumnInfo*> cols;
  if (!checkColumns(table, columns, &cols)) return {};
  QString sql = u"INSERT INTO " + table + u" (";
  for (int i = 0; i < columns.size(); ++i) sql += (i ? u"," : u"") + cols[i]->name;
  sql += u") VALUES ";
  for (size_t r = 0; r < rows.size(); ++r) {
    sql += r ? u",(" : u"(";
    for (int i = 0; i < rows[r].size(); ++i) sql += (i ? u"," : u"") + render(cols[i], rows[r][i]);
    sql += u')';
  }
  return sql;
}

bool Server::checkedUpdate(const QString& table, const QStringList& columns, const QVariantList& values,
                           const QString& where, QString* sql, qsizetype* namedRows) {
  if (where.trimmed().isEmpty()) {
    report(kBlankCondition, QStringLiteral("actualización sin condición"));
    return false;
  }
  if (!checkValues(columns, values)) return false;
  std::vector<const ColumnInfo*> cols;
  if (!checkColumns(table, columns, &cols)) return false;
  *sql = u"UPDATE " + table + u" SET ";
  for (int i = 0; i < columns.size(); ++i) *sql += (i ? u"," : u"") + cols[i]->name + u'=' + render(cols[i], values[i]);
  *sql += u" WHERE " + where;
  *namedRows = rowsNamedById(where);
  return true;
}

bool Server::update(const QString& table, const QStringList& columns, const QVariantList& values,
                    const QString& where) {
  QString sql;
  qsizetype named = 0;
  if (!checkedUpdate(table, columns, values, where, &sql, &named)) return false;
  if (deferUpdates_ && bracket_.active() && mysql_) {
    if (bracket_.failed()) return false;
    auto st = std::make_unique<Statement>();
    if (!prepare(sql, st.get())) return false;
    st->namedRows = named;
    st->transactional = true;
    pending_.push_back(std::move(st));
    return true;
  }
  Statement st;
  if (!prepare(sql, &st)) return false;
  st.namedRows = named;
  std::vector<Statement*> own{&st};
  const bool ok = exchange(own);
  affectedRows_ = st.affected;
  return ok;
}

void Server::deferUpdates() {
  if (bracket_.active()) deferUpdates_ = true;
}

bool Server::begin(const QString& markerTable) {
  if (bracket_.active()) {
    bracket_.begin(markerTable);  // nested transactions are a programming error: the open one fails
    return false;
  }
  if (!mysql_ && !lost_) {
    report(kNotConnected, QStringLiteral("no hay conexión abierta"));
    return false;
  }
  // Nothing is sent here: the opening travels in front of the
  // transaction's first exchange (see exchange()).
  bracket_.begin(markerTable);
  lastCommit_ = Commit::Failed;
  return true;
}

unsigned Server::quietStatement(const QByteArray& sql) {
  // Part of ending the transaction: sent whatever became of it.
  Statement st;
  st.sql = sql;
  st.counted = false;
  st.quiet = true;
  st.ends = true;
  std::vector<Statement*> own{&st};
  if (exchange(own)) return 0;
  return st.error ? st.error : unsigned(kNotConnected);
}

// The connection was lost after the commit had been sent. The transaction
// wrote its marker row; writing that row again on the connection opened
// again decides (see Bracket::settleStatement()).
Server::Commit Server::settleAfterLoss() {
  const QByteArray fence = bracket_.settleStatement(kMarkerLockWaitSeconds);
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!mysql_ && (!lost_ || !recoverLostConnection())) break;
    const unsigned error = quietStatement(fence);
    if (error == 0) return Commit::NotDoneAfterLoss;
    if (error == 1062) return Commit::DoneAfterLoss;
    // A cluster refusing it for a concurrent write, or another loss: once more.
    if (error != kAbortedByConflict && !isLostConnection(error)) break;
  }
  return Commit::Unknown;
}

bool Server::commit() {
  lastCommit_ = Commit::Failed;
  if (!bracket_.active()) return false;
  if (bracket_.failed()) {
    rollback();
    return false;
  }
  Measure measure(*this);
  deferUpdates_ = false;
  const bool writesWaiting = std::any_of(pending_.begin(), pending_.end(), [](const auto& p) {
    return p->transactional && !p->kitOwn;
  });
  if (bracket_.state() == Bracket::State::Begun && !writesWaiting) {
    // Nothing was written and nothing waits: nothing is sent.
    std::erase_if(pending_, [](const auto& p) { return p->transactional; });
    bracket_.ended(false);
    lastCommit_ = Commit::Done;
    return true;
  }
  // The writes still waiting go first, in an exchange of their own that
  // ends, as every exchange of the transaction, with a read of its marker
  // row (see exchange()). The commit then travels alone: a cluster node that
  // aborts the transaction for a replicated write can answer OK to every
  // statement of a multi-statement exchange, the commit among them; alone,
  // the commit is answered with the abort.
  if (bracket_.state() == Bracket::State::Begun || !pending_.empty()) {
    std::vector<Statement*> none;
    if (!exchange(none) || bracket_.failed()) {
      rollback();
      return false;
    }
  }
  // SET autocommit=1 commits the open transaction as COMMIT does (the same
  // commit, the same errors, a cluster's certification included) and gives
  // the session back its autocommit in the same statement: nothing of the
  // save runs after its commit with autocommit off, and no further exchange
  // is needed to leave the session as it is between user actions.
  Statement st;
  st.sql = Bracket::commitStatement();
  st.ends = true;
  std::vector<Statement*> own{&st};
  if (exchange(own)) {
    bracket_.ended(true);
    lastCommit_ = Commit::Done;
    return true;
  }
  if (lossAfterSend_) {
    // Lost after it left: it may have committed. The session that held the
    // transaction is gone; the one opened again (if any) is at autocommit 1.
    lastCommit_ = bracket_.hasMarker() ? settleAfterLoss() : Commit::Unknown;
    bracket_.ended(lastCommit_ == Commit::DoneAfterLoss, lastCommit_ != Commit::Unknown);
    if (lastCommit_ == Commit::DoneAfterLoss) return true;
    if (lastCommit_ == Commit::Unknown)
      report(kCommitUnknown, QStringLiteral("se perdió la conexión con el COMMIT en camino"));
    return false;
  }
  // Refused (a conflict, a statement of it that failed) or never sent.
  bracket_.fail();
  rollback();
  return false;
}

bool Server::rollback() {
  deferUpdates_ = false;
  if (!bracket_.active()) return false;
  std::erase_if(pending_, [](const auto& p) { return p->transactional; });
  if (!bracket_.held()) {
    // The server holds nothing of it: never sent, or its session is gone.
    bracket_.ended(false);
    return true;
  }
  const bool ok = rollbackOnServer();
  bracket_.ended(false);
  return ok;
}

bool Server::rollbackOnServer() {
  // ROLLBACK, then autocommit given back, in one exchange.
  Statement back, on;
  back.sql = Bracket::rollbackStatement();
  back.ends = true;
  on.sql = Bracket::autocommitStatement();
  on.counted = false;
  on.kitOwn = true;
  on.ends = true;
  std::vector<Statement*> own{&back, &on};
  if (exchange(own)) return true;
  if (mysql_ && !lost_) {
    // The session could not be given back its autocommit: it is ended, and
    // the server rolls back what it held; the next exchange opens another.
    mysql_close(mysql_);
    mysql_ = nullptr;
    lost_ = true;
    columns_.clear();
    pending_.clear();
  }
  return false;
}

// ---------------------------------------------------------------------------

Query::Query(Server* server, QString sql) : server_(server), sql_(std::move(sql)) {}

Query::~Query() {
  if (server_) {
    auto& list = server_->queries_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
}

bool Query::refresh() {
  const int keep = pos_;
  Server::Result r;
  ok_ = server_ && server_->run(sql_, &r);
  if (!ok_) {
    names_.clear();
    kinds_.clear();
    rows_.clear();
    pos_ = 0;
    eof_ = bof_ = true;
    return false;
  }
  names_ = std::move(r.names);
  sharedNames_.reset();
  kinds_ = std::move(r.kinds);
  rows_ = std::move(r.rows);
  pos_ = keep;
  clampPosition();
  return true;
}

void Query::clampPosition() {
  if (rows_.empty()) {
    pos_ = 0;
    eof_ = bof_ = true;
    return;
  }
  pos_ = std::clamp(pos_, 0, int(rows_.size()) - 1);
  eof_ = bof_ = false;
}

void Query::first() {
  pos_ = 0;
  clampPosition();
}

void Query::last() {
  pos_ = int(rows_.size()) - 1;
  clampPosition();
}

void Query::next() {
  if (rows_.empty()) return;
  if (pos_ + 1 >= int(rows_.size())) {
    eof_ = true;
    return;
  }
  ++pos_;
  bof_ = false;
}

void Query::prev() {
  if (rows_.empty()) return;
  if (pos_ == 0) {
    bof_ = true;
    return;
  }
  --pos_;
  eof_ = false;
}

void Query::goTo(int recNo) {
  if (rows_.empty()) return;
  if (recNo < 1 || recNo > int(rows_.size())) {
    eof_ = true;
    return;
  }
  pos_ = recNo - 1;
  eof_ = bof_ = false;
}

QStringList Query::columns() const { return names_; }

int Query::columnIndex(const QString& name) const {
  for (int i = 0; i < names_.size(); ++i)
    if (names_[i].compare(name, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

Value Query::value(int column) const {
  if (rows_.empty() || column < 0 || column >= names_.size()) return Value();
  return Value(rows_[pos_][column], kinds_[column]);
}

Value Query::value(const QString& name) const { return value(columnIndex(name)); }

bool Query::locate(const QString& column, const QString& text, bool fromStart) {
  const int c = columnIndex(column);
  if (c < 0 || rows_.empty()) return false;
  for (int i = fromStart ? 0 : pos_; i < int(rows_.size()); ++i) {
    if (Value(rows_[i][c], kinds_[c]).toString() == text) {
      pos_ = i;
      eof_ = bof_ = false;
      return true;
    }
  }
  return false;
}

std::vector<std::vector<Value>> Query::fill() const {
  std::vector<std::vector<Value>> out;
  out.reserve(rows_.size());
  for (const auto& row : rows_) {
    std::vector<Value> r;
    r.reserve(row.size());
    for (size_t i = 0; i < row.size(); ++i) r.emplace_back(row[i], kinds_[i]);
    out.push_back(std::move(r));
  }
  return out;
}

Record Query::record() const {
  if (rows_.empty()) return Record();
  if (!sharedNames_) sharedNames_ = std::make_shared<const QStringList>(names_);
  std::vector<Value> v;
  const auto& row = rows_[size_t(pos_)];
  v.reserve(row.size());
  for (size_t i = 0; i < row.size(); ++i) v.emplace_back(row[i], kinds_[i]);
  return Record(sharedNames_, std::move(v));
}

Records Query::records() const {
  Records out;
  if (rows_.empty()) return out;
  if (!sharedNames_) sharedNames_ = std::make_shared<const QStringList>(names_);
  out.reserve(rows_.size());
  for (const auto& row : rows_) {
    std::vector<Value> v;
    v.reserve(row.size());
    for (size_t i = 0; i < row.size(); ++i) v.emplace_back(row[i], kinds_[i]);
    out.emplace_back(sharedNames_, std::move(v));
  }
  return out;
}

}  // namespace kit::db
