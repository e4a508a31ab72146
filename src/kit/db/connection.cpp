// Connection and failover: the connection's states and what each lets a
// caller do, the hosts of a connection's list, opening a session on the
// first that answers and serves (or, after a loss, on the next one), the
// session's own settings in front of its first exchange, ending it, and
// opening it again when it is lost, with the open plain reads made outside
// a transaction run again.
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

// What each state of the connection lets a caller do: the one rule of the
// connection, as the bracket's table is the transaction's. Ended, nothing
// is sent (a statement fails with kNotConnected) and nothing is opened.
// Opening, only the set-up runs: its statements go on the session being set
// up, which it may read. Open, everything goes on the session in use. Lost,
// the connection is still the caller's: a statement or a transaction is
// sent on a session the kit opens for it first (within its limits; when
// none opens it fails as a loss does), and there is no session to read.
// clang-format off
constexpr bool Y = true, n = false;
constexpr bool kLets[][3] = {
    //               Send  Begin  Session
    /* Ended   */ {  n,    n,     n  },
    /* Opening */ {  Y,    n,     Y  },
    /* Open    */ {  Y,    Y,     Y  },
    /* Lost    */ {  Y,    Y,     n  },
};
// clang-format on
static_assert(std::size(kLets) == int(Server::Link::Lost) + 1);
static_assert(std::size(kLets[0]) == int(Server::Use::Session) + 1);

}  // namespace

bool Server::lets(Use use) const { return kLets[int(link_)][int(use)]; }

QByteArray servingRead() {
  return "SHOW GLOBAL STATUS WHERE Variable_name IN "
         "('wsrep_provider_name', 'wsrep_ready', 'wsrep_cluster_status', 'wsrep_local_state')";
}

bool nodeServes(const std::vector<std::vector<std::optional<QByteArray>>>& status) {
  QHash<QByteArray, QByteArray> value;
  for (const auto& row : status)
    if (row.size() >= 2 && row[0] && row[1]) value.insert(row[0]->toLower(), *row[1]);
  // A server without a cluster provider (MySQL shows none of these) serves;
  // a cluster node serves when it is ready, in the primary component and
  // synced with it (not joining, not a donor, not cut off).
  if (value.value("wsrep_provider_name").isEmpty()) return true;
  return value.value("wsrep_ready").compare("ON", Qt::CaseInsensitive) == 0 &&
         value.value("wsrep_cluster_status").compare("Primary", Qt::CaseInsensitive) == 0 &&
         value.value("wsrep_local_state") == "4";
}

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

unsigned long Server::threadId() const { return lets(Use::Session) && mysql_ ? mysql_thread_id(mysql_) : 0; }

QString Server::endpoint() const {
  if (!lets(Use::Session) || !mysql_) return QString();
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
  if (openSession(true)) {
    link_ = Link::Open;
    return true;
  }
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

bool Server::open(bool afterLoss, const std::vector<bool>& passedOver, Error* why) {
  Measure measure(*this);
  // The first opening tries the hosts in order; after a loss the ones after
  // the lost host come first and the lost one last.
  MYSQL* m = nullptr;
  const size_t n = endpoints_.size();
  for (size_t k = 0; k < n && !m; ++k) {
    const size_t i = afterLoss ? (current_ + 1 + k) % n : k;
    if (i < passedOver.size() && passedOver[i]) continue;
    m = openRaw(endpoints_[i], &why->number, &why->text);
    if (m) current_ = i;
  }
  if (!m) return false;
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
  // A cluster node says whether it serves.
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
  servingRead_ = std::make_unique<Result>();
  kitOwn(servingRead(), true)->result = servingRead_.get();
  uptimeRead_ = std::make_unique<Result>();
  kitOwn(facts_.uptimeRead(), true)->result = uptimeRead_.get();
  identityRead_ = std::make_unique<Result>();
  kitOwn(facts_.identityRead(), true)->result = identityRead_.get();
  factsRead_ = std::make_unique<Result>();
  kitOwn(facts_.read(), true)->result = factsRead_.get();
  return true;
}

void Server::cannotOpen(bool first, const std::vector<Error>& errors) {
  // A connection that is lost and cannot be opened again is told once, at
  // the first try after the loss.
  if (first || !lossTold_)
    for (const Error& e : errors) report(e.number, e.text, true);
  lossTold_ = !first;
}

// A session and its set-up: the kit's own statements, in front of the
// caller's session statements (onConnect_), outside whatever transaction
// waits for the session, and after a loss the plain reads open on the
// connection, read again. A host that does not answer, a node that does not
// serve and a server that refuses the set-up are passed over for the next
// host. A session lost while its set-up runs is a loss like any other:
// another is opened, on the next host first. The connection is told as one
// that cannot be opened when no host is left (a refusal, by its errors and
// why), or when kSessionsPerOpening sessions were each lost in their set-up.
bool Server::openSession(bool first) {
  link_ = Link::Opening;
  std::vector<bool> passedOver(endpoints_.size(), false);
  std::vector<Error> refusal;  // the last refusal's errors, and why
  int lostInSetUp = 0;
  bool afterLoss = !first;
  for (;;) {
    Error unanswered;
    if (!open(afterLoss, passedOver, &unanswered)) {
      // No host left: a refusal is told by its own errors, else the error
      // of the last host (one that does not serve, or does not answer).
      if (refusal.empty()) refusal.push_back(unanswered.number ? unanswered : setUpLoss_);
      cannotOpen(first, refusal);
      return false;
    }
    afterLoss = true;
    setUpLost_ = notServing_ = false;
    refusedWhy_.clear();
    setUpErrors_.clear();
    holdErrors_ = true;
    const bool setUp = !onConnect_ || onConnect_(*this);
    if (setUp && !first) {
      // Only plain reads made outside a transaction are run again: one made
      // inside saw that transaction's writes, and run on this session it
      // would read what others stored since, or what another node holds; a
      // statement that writes would write twice (see Query::refresh()).
      const std::vector<Query*> open = queries_;
      for (Query* q : open)
        if (q->rerun_ && !setUpLost_ && !notServing_) {
          q->rereading_ = true;
          q->read();
          q->rereading_ = false;
        }
    }
    holdErrors_ = false;
    if (setUp && !setUpLost_ && !notServing_) {
      lossTold_ = false;
      for (const Error& e : std::exchange(setUpErrors_, {})) report(e.number, e.text, e.connecting);
      return true;
    }
    if (setUpLost_ && !notServing_) {
      closeSession();
      if (++lostInSetUp < kSessionsPerOpening) continue;
      cannotOpen(first, {setUpLoss_});
      return false;
    }
    // Passed over: the session is closed (its server ends it), and the
    // next host tried.
    passedOver[current_] = true;
    if (notServing_) {
      setUpLoss_ = {kNodeNotServing, QStringLiteral("el nodo no atiende"), true};
    } else {
      refusal = std::move(setUpErrors_);
      if (!refusedWhy_.isEmpty()) refusal.push_back({kSessionRefused, refusedWhy_, true});
    }
    setUpErrors_.clear();
    mysql_close(mysql_);
    mysql_ = nullptr;
    columns_.clear();
    pending_.clear();
  }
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
  if (mysql_ && link_ == Link::Open && !inWaitHandler_ && endCheck()) endCheck()(*this);
  detachQueries();
  link_ = Link::Ended;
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
  const bool ok = openSession(false);
  if (ok) ++reconnects_;
  link_ = ok ? Link::Open : Link::Lost;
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
