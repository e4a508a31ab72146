// The bracket of a transaction as the server sees it: after a committed save,
// every way a later one can end (nothing to send, refused before sending, a
// failed statement, a lost connection, a lost commit answer) leaves the
// session at autocommit 1 with nothing open, so that a statement outside a
// transaction commits at once and reads see what others committed; an idle
// client holds no transaction.
#include <gtest/gtest.h>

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
