// The bracket of a transaction as the server sees it: after a committed save,
// every way a later one can end (nothing to send, refused before sending, a
// failed statement, a lost connection, a lost commit answer) leaves the
// session at autocommit 1 with nothing open, so that a statement outside a
// transaction commits at once and reads see what others committed; an idle
// client holds no transaction.
#include <QTest>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "database.h"
#include "kit/db/server.h"

using kit::db::Server;
using testsupport::DbTest;
using namespace Qt::StringLiterals;
using Fault = Server::Fault;

namespace {

const QString kMarkers = u"grabaciones"_s;

class TransactionEnds : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    ids_ = testsupport::threeRowTable(db(), u"kx"_s);
  }
  QString row(int i) const { return u"sql_rowid="_s + QString::number(ids_[size_t(i)]); }
  bool write(int i, const QVariant& name) { return server().update(u"kx"_s, {u"nombre"_s}, {name}, row(i)); }
  // The server's own flag of the session: a transaction open there.
  bool transactionOpen() {
    const auto session = server().checkSession();
    return !session || session->transactionOpen;
  }
  // The session between user actions: autocommit on, nothing open, a write
  // outside a transaction committed as it is answered, a read that sees
  // what another connection committed.
  void expectBetweenActions(int round) {
    auto flags = server().query(u"SELECT @@autocommit, @@in_transaction"_s);
    ASSERT_TRUE(flags->ok());
    EXPECT_EQ(flags->value(0).toInt(), 1) << "autocommit";
    EXPECT_EQ(flags->value(1).toInt(), 0) << "a transaction left open";
    ASSERT_TRUE(server().execute(u"UPDATE kx SET cantidad="_s + QString::number(100 + round) + u" WHERE "_s + row(2)));
    EXPECT_EQ(db().scalar(u"SELECT cantidad FROM kx WHERE "_s + row(2)), 100 + round)
        << "a one-statement write is visible to another connection at once";
    db().exec(u"UPDATE kx SET cantidad="_s + QString::number(200 + round) + u" WHERE "_s + row(1) + u";"_s);
    EXPECT_EQ(server().query(u"SELECT cantidad FROM kx WHERE "_s + row(1))->value(0).toInt(), 200 + round)
        << "a read sees what another connection committed";
    EXPECT_FALSE(transactionOpen());
  }
  std::vector<qlonglong> ids_;
};

TEST_F(TransactionEnds, EveryWayASaveEndsLeavesTheSessionAsBetweenUserActions) {
  const struct {
    const char* name;
    std::function<bool()> save;
    bool saved;
    std::vector<unsigned> errors;
  } cases[] = {
      {"committed with nothing written",
       [this] {
         kit::db::Transaction tx(server(), kMarkers);
         return tx.commit();
       },
       true, {}},
      {"left before anything was sent",
       [this] {
         kit::db::Transaction tx(server(), kMarkers);
         server().deferUpdates();
         write(0, u"nunca"_s);
         return false;
       },
       false, {}},
      {"a first value that Windows-1252 cannot hold",
       [this] {
         kit::db::Transaction tx(server(), kMarkers);
         const bool ok = write(0, u"de → a"_s);
         return tx.commit() && ok;
       },
       false, {kit::db::kNotRepresentable}},
      {"a first update naming a column the table lacks",
       [this] {
         kit::db::Transaction tx(server(), kMarkers);
         const bool ok = server().update(u"kx"_s, {u"nada"_s}, {1}, row(0));
         return tx.commit() && ok;
       },
       false, {kit::db::kUnknownColumn}},
      {"a write refused by the server",
       [this] {
         kit::db::Transaction tx(server(), kMarkers);
         const bool ok = write(0, u"cero"_s) && server().execute(u"UPDATE kx SET nada=1"_s);
         return tx.commit() && ok;
       },
       false, {1054}},
      {"its connection dropped at its second write",
       [this] {
         kit::db::Transaction tx(server(), kMarkers);
         server().injectFault(Fault::Drop, 3);  // BEGIN, the first write, the second
         const bool ok = write(0, u"cero"_s) && write(1, u"uno"_s);
         return tx.commit() && ok;
       },
       false, {}},
      {"its commit refused",
       [this] {
         kit::db::Transaction tx(server(), kMarkers);
         server().injectFault(Fault::Fail, 3);  // BEGIN, the write, the commit
         return write(0, u"cero"_s) && tx.commit();
       },
       false, {kit::db::kInjectedFault}},
      {"the answer to its commit lost",
       [this] {
         kit::db::Transaction tx(server(), kMarkers);
         server().injectFault(Fault::LoseAnswer, 3);
         return write(0, u"perdida"_s) && tx.commit();
       },
       true, {}},
      {"a transaction begun inside another",
       [this] {
         kit::db::Transaction tx(server(), kMarkers);
         const bool ok = write(0, u"anidada"_s);
         kit::db::Transaction inner(server(), kMarkers);
         return !inner.active() && tx.commit() && ok;
       },
       false, {}},
  };
  int round = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ++round;
    ASSERT_TRUE(testsupport::renameRows(server(), u"kx"_s, ids_, u"antes"_s, kMarkers)) << "a committed save first";
    EXPECT_EQ(c.save(), c.saved);
    server().injectFault(Fault::None, 0);
    EXPECT_EQ(takeErrors(), c.errors);
    EXPECT_FALSE(server().inTransaction());
    expectBetweenActions(round);
  }
  EXPECT_TRUE(log_.empty());
}

// What each state of the bracket lets an exchange carry, as the server
// sees it: what a statement, the commit and the roll-back each send (in
// exchanges) in each state, and what they answer. A transaction whose
// session the server ended after a write (as a node restart or a DBA's
// KILL ends it) has nothing left on the server: none of it is sent again,
// its commit least of all.
TEST_F(TransactionEnds, EachStateSendsOnlyWhatTheBracketLetsIt) {
  const auto into = [this](const std::string& state) {
    if (state == "Idle") return;
    ASSERT_TRUE(server().begin(kMarkers));
    if (state == "Begun") return;
    ASSERT_TRUE(write(0, u"escrito"_s));
    if (state == "Open") return;
    if (state == "Failed") {
      EXPECT_FALSE(server().execute(u"UPDATE kx SET nada=1"_s));
      EXPECT_EQ(takeErrors(), std::vector<unsigned>{1054});
      return;
    }
    // Abandoned: the server ends the session; the call that follows finds it so.
    const unsigned long id = server().threadId();
    db().exec(u"KILL CONNECTION "_s + QString::number(id));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          return db().scalar(u"SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID="_s +
                             QString::number(id)) == 0;
        },
        10'000));
  };
  enum Call { Statement, Commit, Rollback };
  const struct {
    const char* state;
    Call call;
    bool answer;
    quint64 exchanges;
  } cases[] = {
      {"Idle", Statement, true, 1},       {"Idle", Commit, false, 0},       {"Idle", Rollback, false, 0},
      {"Begun", Statement, true, 1},      {"Begun", Commit, true, 0},       {"Begun", Rollback, true, 0},
      {"Open", Statement, true, 1},       {"Open", Commit, true, 1},        {"Open", Rollback, true, 1},
      {"Failed", Statement, false, 0},    {"Failed", Commit, false, 1},     {"Failed", Rollback, true, 1},
      {"Abandoned", Statement, false, 0}, {"Abandoned", Commit, false, 0},  {"Abandoned", Rollback, true, 0},
  };
  for (const auto& c : cases) {
    const char* call = c.call == Statement ? "a statement" : c.call == Commit ? "the commit" : "the roll-back";
    SCOPED_TRACE(testing::Message() << c.state << ", " << call);
    ASSERT_TRUE(testsupport::renameRows(server(), u"kx"_s, ids_, u"antes"_s, kMarkers));
    into(c.state);
    const quint64 exchanges = server().exchangeCount();
    switch (c.call) {
      case Statement: EXPECT_EQ(write(2, u"dos"_s), c.answer); break;
      case Commit: EXPECT_EQ(server().commit(), c.answer); break;
      case Rollback: EXPECT_EQ(server().rollback(), c.answer); break;
    }
    EXPECT_EQ(server().exchangeCount() - exchanges, c.exchanges);
    const bool committed = c.call == Commit && c.answer && std::string(c.state) == "Open";
    server().rollback();
    EXPECT_EQ(db().scalar(u"SELECT COUNT(*) FROM kx WHERE nombre='escrito'"_s), committed ? 1 : 0);
    EXPECT_FALSE(server().inTransaction());
    expectBetweenActions(0);
  }
  EXPECT_TRUE(log_.empty());
}

// The check between user actions fails the test when the server does not
// answer it, as surely as when it finds a transaction open: a check that
// cannot be made proves nothing.
TEST_F(TransactionEnds, ACheckOfTheSessionThatTheServerRefusesFailsTheTest) {
  const QString account = u"kguarda_"_s + QString::number(::getpid());
  db().exec(u"CREATE USER '"_s + account + u"'@'localhost' WITH MAX_QUERIES_PER_HOUR 4"_s);
  db().exec(u"GRANT SELECT ON "_s + db().name() + u".* TO '"_s + account + u"'@'localhost'"_s);
  struct Dropped {
    QString account;
    ~Dropped() { testsupport::TestDatabase::instance().exec(u"DROP USER '"_s + account + u"'@'localhost'"_s); }
  } dropped{account};
  Server s;
  testsupport::ErrorLog log;
  s.setErrorHandler(log.handler());
  kit::db::ConnectParams p = db().params();
  p.user = account;
  ASSERT_TRUE(s.connect(p));
  // Its statements until the server refuses any more for the hour.
  for (int i = 0; i < 10 && s.execute(u"SELECT 1"_s); ++i) {
  }
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.errors.back().number, 1226u);
  EXPECT_NONFATAL_FAILURE(testsupport::expectIdleSession(s), "could not be checked");
  // Ended by the server, it holds nothing, and there is nothing to check.
  const unsigned long id = s.threadId();
  db().exec(u"KILL CONNECTION "_s + QString::number(id));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return db().scalar(u"SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID="_s + QString::number(id)) ==
               0;
      },
      10'000));
  testsupport::expectIdleSession(s);
}

// The session's transaction ends with its commit: nothing runs after it
// with autocommit off, so an idle client holds no read view and no lock on
// the marker table, whose other users do not wait for it.
TEST_F(TransactionEnds, AnIdleClientHoldsNoTransactionAfterASave) {
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(testsupport::renameRows(server(), u"kx"_s, ids_, u"guardado"_s + QString::number(i), kMarkers));
    EXPECT_FALSE(transactionOpen()) << "after save " << i + 1;
  }
  if (!testsupport::onCluster()) {
    // A table lock waits for every transaction that used the table.
    Server other;
    other.setErrorHandler(log_.handler());
    ASSERT_TRUE(other.connect(db().params()));
    EXPECT_TRUE(other.execute(u"SET SESSION lock_wait_timeout=1"_s));
    EXPECT_TRUE(other.execute(u"LOCK TABLES grabaciones WRITE"_s));
    EXPECT_TRUE(other.execute(u"UNLOCK TABLES"_s));
  }
  EXPECT_TRUE(log_.empty());
}

}  // namespace
