// Connection and failover: the hosts of a connection's list, opening a
// session on the first that answers (or, after a loss, on the next one),
// the session's own settings in front of its first exchange, ending it, and
// opening it again when it is lost, with the open queries read outside a
// transaction run again.
#include "kit/db/server.h"

#include <mysql.h>
#include <errmsg.h>

#include "kit/db/cp1252.h"
#include "kit/db/server_internal.h"

namespace kit::db {
namespace {

bool isLocalHost(const QString& host) {
  return host.isEmpty() || host == u"localhost" || host == u"127.0.0.1" || host == u"::1";
}

// Sessions opened at most, one after another, for one opening whose
// sessions are each lost while their set-up runs (a node restarting, a
// script ending every session of the account); after them the connection
// is told as one that cannot be opened.
constexpr int kSessionsPerOpening = 3;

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

unsigned long Server::threadId() const { return mysql_ ? mysql_thread_id(mysql_) : 0; }

QString Server::endpoint() const {
  if (!mysql_) return QString();
  if (!params_.socket.isEmpty()) return params_.socket;
  if (current_ >= endpoints_.size()) return QString();
  const Endpoint& e = endpoints_[current_];
  return e.host + u':' + QString::number(e.port);
}

bool Server::connect(const ConnectParams& params) {
  end();
  params_ = params;
  facts_.forget();  // another connection: its first session shows its server again
  endpoints_ = params_.socket.isEmpty() ? endpointsOf(params_) : std::vector<Endpoint>{Endpoint{QString(), params_.port}};
  current_ = 0;
  Measure measure(*this);
  if (openSession(true)) return true;
  end();
  return false;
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

bool Server::open(bool first, bool afterLoss) {
  Measure measure(*this);
  unsigned number = 0;
  QString text;
  // The first opening tries the hosts in order; after a loss the ones after
  // the lost host come first and the lost one last.
  MYSQL* m = nullptr;
  const size_t n = endpoints_.size();
  for (size_t k = 0; k < n && !m; ++k) {
    const size_t i = afterLoss ? (current_ + 1 + k) % n : k;
    m = openRaw(endpoints_[i], &number, &text);
    if (m) current_ = i;
  }
  if (!m) {
    cannotOpen(first, number, text);
    return false;
  }
  staleConflict_ = false;
  mysql_ = m;
  ++session_;
  armNextSessionFault();
  bracket_.newSession();
  // The session's own settings, whatever the server's global ones, and
  // the read of its server's facts (see SessionFacts): they go in front of
  // the first exchange, before any statement of the caller. Autocommit is
  // on between user actions (a server whose global default is off would
  // hold every read in a transaction); the time zone is the one the first
  // session's server runs, so that NOW() keeps its meaning when another host
  // serves. A session given up on is ended there, when this one reaches its
  // server; one left idle in a transaction is ended by the server itself.
  pending_.clear();
  auto kitOwn = [this](QByteArray sql, bool optional) {
    auto st = std::make_unique<Statement>();
    st->sql = std::move(sql);
    st->counted = false;
    st->kitOwn = true;
    st->optional = optional;
    pending_.push_back(std::move(st));
    return pending_.back().get();
  };
  kitOwn(QByteArray("SET SESSION sql_mode='") + kSessionSqlMode + "', autocommit=1", false);
  if (const QByteArray zone = facts_.zoneSetting(); !zone.isEmpty()) kitOwn(zone, true);
  if (params_.idleTransactionSeconds > 0)
    kitOwn("SET SESSION idle_transaction_timeout=" + QByteArray::number(params_.idleTransactionSeconds), true);
  if (const QByteArray end = facts_.endAbandoned(); !end.isEmpty()) kitOwn(end, true);
  uptimeRead_ = std::make_unique<Result>();
  kitOwn(facts_.uptimeRead(), true)->result = uptimeRead_.get();
  identityRead_ = std::make_unique<Result>();
  kitOwn(facts_.identityRead(), true)->result = identityRead_.get();
  factsRead_ = std::make_unique<Result>();
  kitOwn(facts_.read(), true)->result = factsRead_.get();
  return true;
}

void Server::cannotOpen(bool first, unsigned number, const QString& text) {
  // A connection that is lost and cannot be opened again is told once, at
  // the first try after the loss.
  if (first || !lossTold_) report(number, text, true);
  lossTold_ = !first;
}

// A session and its set-up: the kit's own statements, in front of the
// caller's session statements (onConnect_), outside whatever transaction
// waits for the session. A session lost while its set-up runs is a loss
// like any other: another is opened, on the next host first, and the loss
// is told only when none of kSessionsPerOpening could be set up. A set-up
// that the server refuses gives no session; the caller's statements tell why.
bool Server::openSession(bool first) {
  const bool outer = recovering_;
  recovering_ = true;
  bool ok = false;
  for (int tries = 1; tries <= kSessionsPerOpening; ++tries) {
    if (!open(first, !first || tries > 1)) break;
    lost_ = false;
    ok = (!onConnect_ || onConnect_(*this)) && !lost_;
    if (ok) break;
    if (!lost_) {
      mysql_close(mysql_);
      mysql_ = nullptr;
      break;
    }
    closeSession();
    if (tries == kSessionsPerOpening) cannotOpen(first, setUpLoss_.number, setUpLoss_.text);
  }
  if (ok) lossTold_ = false;
  recovering_ = outer;
  return ok;
}

void Server::closeSession() {
  // The client gives it up; the server may hold it still (a link gone
  // silent): the next session ends it there.
  if (mysql_) {
    facts_.abandonCurrent();
    mysql_close(mysql_);
  }
  mysql_ = nullptr;
  columns_.clear();
  pending_.clear();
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
  closeSession();
  deferUpdates_ = false;
  recovering_ = true;
  const bool ok = openSession(false);
  lost_ = !ok;
  if (ok) {
    ++reconnects_;
    // A read made inside a transaction saw that transaction's writes: run
    // on this session it would read what others stored since, or what
    // another node holds, and it is never run again (see Query::refresh()).
    const std::vector<Query*> open = queries_;
    for (Query* q : open)
      if (q->rerun_) q->read();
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

}  // namespace kit::db
