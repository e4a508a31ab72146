// The connection object: what it is while it lives (the registry of every
// one alive, the check of its session between user actions), its one error
// sink, and the calls that run statements and batches through its
// exchanges (exchange.cpp). Its other units: connection.cpp (opening a
// session, on the next host after a loss), transaction.cpp (the bracket's
// statements), statements.cpp (insert and update built from the table's
// columns) and query.cpp (the rows of a query).
#include "kit/db/server.h"

#include <mysql.h>
#include <errmsg.h>

#include <QHash>

#include <algorithm>
#include <mutex>

#include "kit/db/server_internal.h"

namespace kit::db {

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
  if (link_ != Link::Open || !mysql_ || inWaitHandler_ || endedByServer()) return std::nullopt;
  // The server's own flags of the session. (Its list of InnoDB transactions
  // is a copy refreshed only when nobody has read it for 0.1 s: with other
  // clients reading it, it can be stale either way.)
  const auto failed = [this]() -> std::optional<SessionCheck> {
    const unsigned number = mysql_errno(mysql_);
    if (isLostConnection(number)) return std::nullopt;
    SessionCheck check;
    check.failed = number ? number : unsigned(CR_UNKNOWN_ERROR);
    return check;
  };
  // A SHOW, which a cluster node answers even when it does not serve.
  if (wireQuery("SHOW SESSION VARIABLES WHERE Variable_name IN ('autocommit', 'in_transaction')") != 0)
    return failed();
  MYSQL_RES* res = wireStoreResult();
  if (!res) return failed();
  QHash<QByteArray, QByteArray> value;
  while (MYSQL_ROW row = mysql_fetch_row(res))
    if (mysql_num_fields(res) == 2 && row[0] && row[1]) value.insert(QByteArray(row[0]).toLower(), row[1]);
  mysql_free_result(res);
  SessionCheck check;
  check.failed = CR_UNKNOWN_ERROR;
  if (value.contains("autocommit") && value.contains("in_transaction")) {
    check.failed = 0;
    check.autocommit = value.value("autocommit").compare("ON", Qt::CaseInsensitive) == 0;
    check.transactionOpen = value.value("in_transaction") != "0";
  }
  drainResults();
  return check;
}

void Server::report(unsigned number, const QString& text, bool connecting) {
  // While a session's set-up runs its errors are held (see openSession());
  // nothing met while a session opens fails the transaction waiting for it.
  if (holdErrors_) {
    setUpErrors_.push_back(Error{number, text, connecting});
    return;
  }
  if (link_ != Link::Opening) bracket_.fail();
  if (onError_) onError_(Error{number, text, connecting});
}

bool Server::run(const QString& sql, Result* result, qsizetype namedRows) {
  Statement st;
  if (!prepare(sql, &st)) return false;
  st.result = result;
  st.namedRows = namedRows;
  std::vector<Statement*> own{&st};
  const bool ok = exchange(own);
  affectedRows_ = st.affected;
  return ok;
}

std::vector<std::unique_ptr<Query>> Server::batch(const QStringList& statements) {
  std::vector<std::unique_ptr<Query>> out;
  std::vector<std::unique_ptr<Statement>> sts;
  std::vector<std::unique_ptr<Result>> results;
  std::vector<Statement*> own;
  bool prepared = true;
  const bool inside = bracket_.active();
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
    // Only plain reads are run again after a reconnection, and only those
    // made outside a transaction (see Query::refresh()).
    q->rerun_ = !inside && q->ok_ && !q->names_.isEmpty() && isPlainRead(q->sql_);
    queries_.push_back(q.get());
  }
  if (!sts.empty()) affectedRows_ = sts.back()->affected;
  return out;
}

bool Server::execute(const QString& sql) { return run(sql, nullptr); }

std::unique_ptr<Query> Server::query(const QString& sql) {
  std::unique_ptr<Query> q(new Query(this, sql));
  queries_.push_back(q.get());
  q->refresh();
  return q;
}

}  // namespace kit::db
