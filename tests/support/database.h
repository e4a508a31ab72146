#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "kit/db/server.h"

namespace testsupport {

// Connection values of the throwaway server started by the `database` fixture.
kit::db::ConnectParams serverParams(const QString& database = QString());
// The same for one node of the test cluster (scripts/test --cluster); on a
// single server every node is that server. Tests write through node 1.
kit::db::ConnectParams nodeParams(int node, const QString& database = QString());
bool onCluster();
// The process id of a node's server as the fixture started it (0 when unknown).
qint64 nodePid(int node);
// Kills a node's server as a crash does (SIGKILL), by its process id, and
// waits until its port refuses connections; its pid file goes, so the
// fixture never stops another process under that id.
bool killNode(int node);
// Stops a node's server as a shutdown or a restart does (its sessions end),
// keeping its data, and starts it again from there: it joins the cluster,
// taking what it missed, and answers once it has (with `wait` false,
// startNode returns as soon as the process runs, while it joins).
bool stopNode(int node);
bool startNode(int node, bool wait = true);

// A database of its own for this test process, created from db/schema.sql on
// first use. reset() empties every table, so each test starts from the schema
// plus the rows it inserts.
class TestDatabase {
 public:
  static TestDatabase& instance();

  const QString& name() const { return name_; }
  kit::db::ConnectParams params() const { return serverParams(name_); }

  void reset();
  // Runs statements on a separate administrative connection; a failure fails the test.
  void exec(const QString& sql);
  // Runs a script of statements separated by ";" at line ends (as in db/*.sql).
  void loadScript(const QString& path);
  qlonglong scalar(const QString& sql);
  QString text(const QString& sql);
  std::vector<QStringList> rows(const QString& sql);
  kit::db::Server& admin() { return *admin_; }

  // A second database created from a script (the update database, say).
  QString createDatabase(const QString& suffix, const QString& scriptPath);

 private:
  TestDatabase();
  QString name_;
  std::unique_ptr<kit::db::Server> admin_;
  QStringList tables_;
};

// One row through the kit's insert, from column names and values; its
// sql_rowid. A failed insert fails the test.
qlonglong insertRow(kit::db::Server& server, const QString& table, const QVariantMap& values);

// Errors reported on a connection, kept so a test can expect them.
struct ErrorLog {
  std::vector<kit::db::Error> errors;
  kit::db::Server::ErrorHandler handler() {
    return [this](const kit::db::Error& e) { errors.push_back(e); };
  }
  bool empty() const { return errors.empty(); }
  void clear() { errors.clear(); }
  std::vector<unsigned> numbers() const {
    std::vector<unsigned> n;
    for (const auto& e : errors) n.push_back(e.number);
    return n;
  }
};

// Fails the running test unless the connection, when open, is as every
// connection must be between user actions: the kit holding no transaction,
// and the server's session at autocommit 1 with nothing open (its own flag
// as the server flags it). Checked by DbTest after every test for
// every connection still open, and for every connection the kit ends.
void expectIdleSession(kit::db::Server& server);
void expectIdleSessions();

// Base of database tests: a clean database and an open connection whose
// unexpected errors fail the test.
class DbTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  TestDatabase& db() { return TestDatabase::instance(); }
  kit::db::Server& server() { return *server_; }
  // Errors the test expects are taken out with takeErrors(); others fail it.
  std::vector<unsigned> takeErrors();

  std::unique_ptr<kit::db::Server> server_;
  ErrorLog log_;
};

// Splits a script into statements (";" at the end of a line ends one;
// "--" comment lines are skipped).
QStringList splitScript(const QString& script);

// Makes `table` anew (sql_rowid, nombre, cantidad) holding the rows 'uno' 1,
// 'dos' 2 and 'tres' 3; returns their ids in that order.
std::vector<qlonglong> threeRowTable(TestDatabase& db, const QString& table);

// Renames the rows `ids` of `table` ("<prefix>0", "<prefix>1", ...) in one
// transaction with marker rows in `markers`, its updates deferred to the
// commit as the grade saves write them; true when every update matched and
// the commit was answered.
bool renameRows(kit::db::Server& server, const QString& table, const std::vector<qlonglong>& ids,
                const QString& prefix, const QString& markers);

}  // namespace testsupport
