// Several statements in one exchange: results in order, a failure in the
// middle, a lost connection in the middle, transactions whose writes travel
// with the commit, and statement and exchange counts.
#include <gtest/gtest.h>

#include "database.h"
#include "kit/db/server.h"

using kit::db::Server;
using testsupport::DbTest;
using namespace Qt::StringLiterals;
using Fault = Server::Fault;

namespace {

// Each test starts with the three-row table kb, and ids_ holds the rows' ids in insertion order.
class BatchTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    ids_ = testsupport::threeRowTable(db(), u"kb"_s);
  }
  QStringList names() {
    QStringList out;
    // Ordering by sql_rowid lists names in insertion order, so a rename or delete shows at its
    // row's place.
    for (const auto& r : db().rows(u"SELECT nombre FROM kb ORDER BY sql_rowid"_s)) out << r[0];
    return out;
  }
  // The three rows' names changed by id in one transaction whose updates go with the commit.
  // With the marker row every save writes (the table of db/schema.sql).
  bool renameAll(Server& s, const QString& prefix) {
    return testsupport::renameRows(s, u"kb"_s, ids_, prefix, u"grabaciones"_s);
  }
  std::vector<qlonglong> ids_;
};

TEST_F(BatchTest, ResultsComeBackInOrderInOneExchange) {
  // Counts are compared as differences, because setup already sent statements.
  const quint64 statements = server().statementCount(), exchanges = server().exchangeCount();
  // The semicolon inside 'x;y' does not split the statement. SET gives a result with no rows,
  // which still takes its place in r.
  auto r = server().batch({u"SELECT 1 AS a, 'x;y' AS b"_s, u"UPDATE kb SET cantidad=cantidad+10 WHERE cantidad<3"_s,
                           u"SELECT nombre FROM kb WHERE cantidad>10 ORDER BY nombre"_s, u"SET @v = 5"_s,
                           u"SELECT @v AS v"_s});
  ASSERT_EQ(r.size(), 5u);
  for (const auto& q : r) EXPECT_TRUE(q->ok());
  EXPECT_EQ(r[0]->value(u"a"_s).toInt(), 1);
  EXPECT_EQ(r[0]->value(u"b"_s).toString(), u"x;y"_s);
  // Two rows have cantidad below 3. After the update, the third query lists them by name: "dos",
  // then "uno".
  EXPECT_EQ(r[1]->affectedRows(), 2u);
  ASSERT_EQ(r[2]->rowCount(), 2);
  EXPECT_EQ(r[2]->value(0).toString(), u"dos"_s);
  r[2]->next();
  EXPECT_EQ(r[2]->value(0).toString(), u"uno"_s);
  EXPECT_EQ(r[3]->rowCount(), 0);
  EXPECT_EQ(r[4]->value(u"v"_s).toInt(), 5);
  EXPECT_EQ(server().statementCount() - statements, 5u);
  EXPECT_EQ(server().exchangeCount() - exchanges, 1u);
}

TEST_F(BatchTest, AFailureInTheMiddleIsReportedOnceAndStopsTheRest) {
  auto r = server().batch({u"INSERT INTO kb (nombre) VALUES ('a')"_s, u"INSERT INTO kb (nada) VALUES (1)"_s,
                           u"INSERT INTO kb (nombre) VALUES ('c')"_s});
  EXPECT_TRUE(r[0]->ok());
  EXPECT_FALSE(r[1]->ok());
  EXPECT_FALSE(r[2]->ok());
  // Only the failed statement reports an error. The skipped third does not, and the first insert
  // stays in the table.
  EXPECT_EQ(takeErrors(), std::vector<unsigned>{1054});
  EXPECT_EQ(names(), (QStringList{u"uno"_s, u"dos"_s, u"tres"_s, u"a"_s}));
  EXPECT_TRUE(server().execute(u"SELECT 1"_s)) << "the connection goes on";
}

TEST_F(BatchTest, FaultsAtEachStatementOfABatch) {
  for (Fault fault : {Fault::Fail, Fault::Drop}) {
    for (int n = 1; n <= 3; ++n) {
      SCOPED_TRACE(testing::Message() << (fault == Fault::Fail ? "fail" : "drop") << " at " << n);
      db().exec(u"DELETE FROM kb;"_s);
      // The fault hits the n-th statement sent next, here the n-th of the batch.
      server().injectFault(fault, quint64(n));
      auto r = server().batch({u"INSERT INTO kb (nombre) VALUES ('a')"_s, u"INSERT INTO kb (nombre) VALUES ('b')"_s,
                               u"INSERT INTO kb (nombre) VALUES ('c')"_s});
      // For example, at n = 2 only r[0] is ok and the names end with {"a"}. At n = 1 nothing runs.
      for (int i = 0; i < 3; ++i) EXPECT_EQ(r[i]->ok(), i < n - 1) << i;
      EXPECT_EQ(names(), QStringList({u"a"_s, u"b"_s}).mid(0, n - 1)) << "the statements before it ran, none after";
      // Fail reports kInjectedFault, while Drop reports nothing.
      EXPECT_EQ(takeErrors(), fault == Fault::Fail ? std::vector<unsigned>{kit::db::kInjectedFault}
                                                    : std::vector<unsigned>{})
          << "a lost connection is not reported";
      // The server still executes a statement after either fault.
      EXPECT_TRUE(server().execute(u"SELECT 1"_s));
    }
  }
}

TEST_F(BatchTest, SeveralStatementsTravelOnlyThroughTheBatch) {
  const quint64 before = server().statementCount();
  // execute, query and batch each refuse a text holding two statements. That gives three
  // kMultipleStatements errors, and statementCount does not move.
  EXPECT_FALSE(server().execute(u"UPDATE kb SET nombre='x'; DELETE FROM kb"_s));
  EXPECT_FALSE(server().query(u"SELECT 1;SELECT 2"_s)->ok());
  auto r = server().batch({u"SELECT 1"_s, u"DELETE FROM kb; DELETE FROM kb"_s});
  EXPECT_FALSE(r[0]->ok()) << "a batch with a bad piece sends nothing";
  EXPECT_EQ(server().statementCount(), before);
  EXPECT_EQ(takeErrors(), std::vector<unsigned>(3, kit::db::kMultipleStatements));
  // Semicolons inside texts, names and comments are no second statement.
  EXPECT_TRUE(server().execute(u"UPDATE kb SET nombre='a;b' /* ; */ WHERE `cantidad`=1 -- ;"_s));
  // '' and \' inside single quotes stay inside the text, so only the final semicolon ends the
  // statement.
  EXPECT_TRUE(server().execute(u"UPDATE kb SET nombre=\"c;d\" WHERE nombre='it''s; \\' ;' OR cantidad=2;"_s));
  EXPECT_EQ(names(), (QStringList{u"a;b"_s, u"c;d"_s, u"tres"_s}));
}

TEST_F(BatchTest, AnInsertForABatchIsWrittenAsInsertRowsWritesIt) {
  const std::vector<QVariantList> rows = {{u"  cuatro "_s, 4}, {u"   "_s, 5}};
  ASSERT_TRUE(server().insertRows(u"kb"_s, {u"nombre"_s, u"cantidad"_s}, rows));
  const QString sql = server().insertStatement(u"kb"_s, {u"nombre"_s, u"cantidad"_s}, {{u"seis"_s, 6}, {u"  siete"_s, 7}});
  ASSERT_FALSE(sql.isEmpty());
  const quint64 exchanges = server().exchangeCount();
  // LAST_INSERT_ID gives the id of the first row of the two-row insert.
  auto r = server().batch({sql, u"SELECT LAST_INSERT_ID() AS id"_s});
  ASSERT_TRUE(r[0]->ok() && r[1]->ok());
  EXPECT_EQ(server().exchangeCount() - exchanges, 1u);
  EXPECT_EQ(r[0]->affectedRows(), 2u);
  EXPECT_EQ(r[1]->value(u"id"_s).toLongLong(),
            db().scalar(u"SELECT sql_rowid FROM kb WHERE nombre='seis'"_s)) << "the first new row's id";
  EXPECT_EQ(db().rows(u"SELECT IFNULL(nombre,'-'),cantidad FROM kb WHERE cantidad>3 ORDER BY cantidad"_s),
            (std::vector<QStringList>{{u"cuatro"_s, u"4"_s}, {u"-"_s, u"5"_s}, {u"seis"_s, u"6"_s}, {u"siete"_s, u"7"_s}}));
  // What insertRows refuses gives no statement; nothing is sent.
  const quint64 statements = server().statementCount();
  EXPECT_TRUE(server().insertStatement(u"kb"_s, {u"apodo"_s}, {{u"x"_s}}).isEmpty());
  EXPECT_TRUE(server().insertStatement(u"kb"_s, {u"nombre"_s, u"cantidad"_s}, {{u"x"_s}}).isEmpty());
  EXPECT_TRUE(server().insertStatement(u"kb;x"_s, {u"nombre"_s}, {{u"x"_s}}).isEmpty());
  EXPECT_TRUE(server().insertStatement(u"kb"_s, {u"nombre"_s}, {}).isEmpty());
  EXPECT_EQ(takeErrors(), (std::vector<unsigned>{kit::db::kUnknownColumn, kit::db::kUnknownColumn,
                                                 kit::db::kBadIdentifier, kit::db::kUnknownColumn}));
  EXPECT_EQ(server().statementCount(), statements);
}

TEST_F(BatchTest, ATransactionsUpdatesTravelTogetherAndItsCommitAlone) {
  // This first rename lets the server learn kb's columns, so the counts start with the second
  // rename.
  ASSERT_TRUE(renameAll(server(), u"m"_s));  // the table's columns are known from here on
  const quint64 exchanges = server().exchangeCount(), statements = server().statementCount();
  ASSERT_TRUE(renameAll(server(), u"n"_s));
  EXPECT_EQ(names(), (QStringList{u"n0"_s, u"n1"_s, u"n2"_s}));
  // Five statements in two exchanges: BEGIN with the three updates, then COMMIT.
  EXPECT_EQ(server().exchangeCount() - exchanges, 2u) << "BEGIN and three updates in one exchange, COMMIT alone";
  EXPECT_EQ(server().statementCount() - statements, 5u);

  // A read inside the transaction takes the waiting statements with it.
  {
    kit::db::Transaction tx(server());
    // deferUpdates holds the update back, and the following query sends it along first, so the
    // read sees 7.
    server().deferUpdates();
    ASSERT_TRUE(server().update(u"kb"_s, {u"cantidad"_s}, {7}, u"sql_rowid="_s + kit::db::sqlLiteral(ids_[0])));
    auto q = server().query(u"SELECT cantidad FROM kb WHERE sql_rowid="_s + kit::db::sqlLiteral(ids_[0]));
    EXPECT_EQ(q->value(0).toInt(), 7);
    EXPECT_TRUE(tx.commit());
  }
  // A transaction that wrote nothing sends nothing.
  const quint64 idle = server().exchangeCount();
  {
    kit::db::Transaction tx(server());
    EXPECT_TRUE(tx.commit());
  }
  {
    kit::db::Transaction tx(server());
  }
  EXPECT_EQ(server().exchangeCount(), idle);
}

TEST_F(BatchTest, AFailureAnywhereInTheCommitExchangeRollsItAllBack) {
  // Counted statements: BEGIN, three updates, COMMIT.
  for (Fault fault : {Fault::Fail, Fault::Drop}) {
    // n from 1 to 5 puts the fault on each counted statement in turn.
    for (int n = 1; n <= 5; ++n) {
      SCOPED_TRACE(testing::Message() << (fault == Fault::Fail ? "fail" : "drop") << " at " << n);
      server().injectFault(fault, quint64(n));
      EXPECT_FALSE(renameAll(server(), u"x"_s));
      EXPECT_EQ(names(), (QStringList{u"uno"_s, u"dos"_s, u"tres"_s}));
      EXPECT_FALSE(server().inTransaction());
      // Errors are drained so each case starts with none pending.
      takeErrors();
    }
  }
  // A row deleted meanwhile: the server stops at the kit's check, before the commit.
  db().exec(u"DELETE FROM kb WHERE cantidad=2;"_s);
  EXPECT_FALSE(renameAll(server(), u"y"_s));
  EXPECT_EQ(takeErrors(), std::vector<unsigned>{kit::db::kRowMissing});
  EXPECT_EQ(names(), (QStringList{u"uno"_s, u"tres"_s}));
  // The same when the missing row's update is the last before the commit.
  ids_ = {ids_[0], ids_[1]};
  EXPECT_FALSE(renameAll(server(), u"z"_s));
  EXPECT_EQ(takeErrors(), std::vector<unsigned>{kit::db::kRowMissing});
  EXPECT_EQ(names(), (QStringList{u"uno"_s, u"tres"_s}));
}

// On a cluster the rows are written through node 1 and read back through
// node 3; a dropped session's open transaction is rolled back there too.
TEST_F(BatchTest, CommittedRowsReadBackThroughAnotherNode) {
  Server node3;
  // Errors from node 3 go to the same log as the main server, so log_.empty() covers both.
  node3.setErrorHandler(log_.handler());
  ASSERT_TRUE(node3.connect(testsupport::nodeParams(3, db().name())));
  if (testsupport::onCluster()) {
    auto size = node3.query(u"SHOW STATUS LIKE 'wsrep_cluster_size'"_s);
    // Checked only on a cluster: it should have three nodes.
    EXPECT_EQ(size->value(1).toInt(), 3);
  }
  ASSERT_TRUE(renameAll(server(), u"c"_s));
  auto q = node3.query(u"SELECT nombre FROM kb ORDER BY sql_rowid"_s);
  ASSERT_EQ(q->rowCount(), 3);
  EXPECT_EQ(q->value(0).toString(), u"c0"_s);
  q->last();
  EXPECT_EQ(q->value(0).toString(), u"c2"_s);

  // A transaction that sent its writes and then lost its session.
  {
    kit::db::Transaction tx(server(), u"grabaciones"_s);
    ASSERT_TRUE(server().update(u"kb"_s, {u"nombre"_s}, {u"perdido"_s}, u"cantidad>0"_s));
    // The drop hits the first statement of the next exchange, so the commit is lost after the
    // update was sent.
    server().injectFault(Fault::Drop, 1);
    EXPECT_FALSE(tx.commit());
    // The loss is not reported as an error, which is why log_ must stay empty.
    EXPECT_EQ(server().lastCommit(), Server::Commit::NotDoneAfterLoss) << "settled by its marker row";
  }
  EXPECT_TRUE(log_.empty());
  auto after = node3.query(u"SELECT COUNT(*) FROM kb WHERE nombre='perdido'"_s);
  EXPECT_EQ(after->value(0).toInt(), 0);
  // Neither node shows the lost update, so it was rolled back.
  auto again = server().query(u"SELECT COUNT(*) FROM kb WHERE nombre='perdido'"_s);
  EXPECT_EQ(again->value(0).toInt(), 0);
}

}  // namespace
