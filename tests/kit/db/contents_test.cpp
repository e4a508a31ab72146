// File contents as binary parameters of prepared statements: bytes of every
// value round trip, small contents cost one exchange and large ones two
// (as the link sees them), statements count and take faults like the text
// ones, a transaction's waiting statements go first, a server that refuses a
// content stores nothing, and staged contents serve a batch of text writes.
#include <QThread>

#include <gtest/gtest.h>

#include "bench/proxy.h"
#include "contents.h"
#include "database.h"
#include "kit/db/contents.h"
#include "kit/db/server.h"

using kit::db::Server;
using testsupport::DbTest;
using namespace Qt::StringLiterals;
using Fault = Server::Fault;

namespace {

using testsupport::md5;
using testsupport::pattern;

// Fixture for the contents tests: every test starts with an empty kc table whose archivo column is
// a LONGBLOB, and insert() writes a name, the number 7 and one content through insertWithContents.
class ContentsTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    // Dropped and made again before each test, so stored(), the row counts and the row order that
    // the tests check begin from nothing.
    db().exec(u"DROP TABLE IF EXISTS kc;\n"
              "CREATE TABLE kc (sql_rowid INT AUTO_INCREMENT PRIMARY KEY, nombre VARCHAR(30), cantidad INT,"
              " fecha DATE, importe DECIMAL(8,2), archivo LONGBLOB)"
              " ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE latin1_spanish_ci;"_s);
    // Asked here on the fixture's connection; the latency test repeats it on its own connection
    // before it starts counting exchanges.
    server().columnsOf(u"kc"_s);
  }
  // Each row as the name and the digest of its content (or NULL).
  std::vector<QStringList> stored() {
    // COALESCE turns a NULL content into the text NULL, so a NULL content and an empty one (which
    // has a digest of zero bytes) compare differently.
    return db().rows(u"SELECT nombre, COALESCE(MD5(archivo), 'NULL') FROM kc ORDER BY sql_rowid"_s);
  }
  // cantidad is always 7 here, which the round-trip test reads back for every row.
  bool insert(Server& s, const QString& name, const QVariant& content) {
    return kit::db::insertWithContents(s, u"kc"_s, {u"nombre"_s, u"cantidad"_s, u"archivo"_s},
                                       {name, 7, content});
  }
};

TEST_F(ContentsTest, BytesOfEveryValueRoundTripAndOtherColumnsReadAsText) {
  struct Case {
    const char* name;
    QVariant content;
  };
  // All 256 byte values, then quotes, a backslash, a question mark, a semicolon and a comment
  // dash: 263 bytes, which must come back unchanged.
  QByteArray every;
  for (int b = 0; b < 256; ++b) every += char(b);
  every += "'\\\"?;--";
  // The empty case is an empty array that is not null, and the null case is a null array. The
  // sizes cover exactly the limit that travels with the statement, one byte over it, and three
  // whole blocks plus 17 bytes.
  const std::vector<Case> cases = {
      {"every byte", every},
      {"empty", QByteArray("")},
      {"null", QByteArray()},
      {"with its statement", pattern(kit::db::kContentsWithStatement)},
      {"a byte more: blocks", pattern(kit::db::kContentsWithStatement + 1, 3)},
      {"blocks and a part", pattern(kit::db::kContentsWithStatement + 3 * kit::db::kContentBlock + 17, 5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(insert(server(), QString::fromLatin1(c.name), c.content));
    EXPECT_GT(server().lastInsertId(), 0u);
  }
  // Only the first row gets a date and an amount, so the first row reads them and the second row
  // reads NULL.
  db().exec(u"UPDATE kc SET fecha='2026-03-05', importe=1500.5 WHERE nombre='every byte';"_s);

  auto q = kit::db::queryContents(server(), u"SELECT nombre, cantidad, fecha, importe, archivo FROM kc ORDER BY sql_rowid"_s);
  ASSERT_TRUE(q->ok());
  ASSERT_EQ(q->rowCount(), int(cases.size()));
  EXPECT_EQ(q->columns(), (QStringList{u"nombre"_s, u"cantidad"_s, u"fecha"_s, u"importe"_s, u"archivo"_s}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(q->value(u"nombre"_s).toString(), QString::fromLatin1(c.name));
    EXPECT_EQ(q->value(u"cantidad"_s).toInt(), 7);
    const kit::db::Value v = q->value(u"archivo"_s);
    // toBytes() compared with == does not tell an empty array from a null one, so nullness is
    // checked on its own line first.
    EXPECT_EQ(v.isNull(), c.content.toByteArray().isNull());
    EXPECT_TRUE(v.toBytes() == c.content.toByteArray());
    q->next();
  }
  q->first();
  EXPECT_EQ(q->value(u"fecha"_s).toDate(), QDate(2026, 3, 5));
  // DECIMAL(8,2) reads as text with two decimals, so 1500.5 reads back as 1500.50.
  EXPECT_EQ(q->value(u"importe"_s).toString(), u"1500.50"_s);
  q->next();
  EXPECT_FALSE(q->value(u"fecha"_s).toDate().isValid()) << "NULL reads as no date";
}

TEST_F(ContentsTest, SmallContentsCostOneExchangeAndLargeOnesTwoAsTheLinkSeesThem) {
  // The proxy counts round trips on the wire, and the test compares them with the kit's own
  // exchangeCount.
  bench::LatencyProxy proxy(u"127.0.0.1"_s, quint16(db().params().port));
  ASSERT_TRUE(proxy.start());
  kit::db::ConnectParams p = db().params();
  // Without the socket, the client connects over TCP to the proxy's port instead of straight to
  // the server.
  p.socket.clear();
  p.port = proxy.port();
  Server far;
  far.setErrorHandler(log_.handler());
  ASSERT_TRUE(far.connect(p));
  far.columnsOf(u"kc"_s);
  struct Case {
    const char* name;
    std::function<bool()> run;
    quint64 exchanges;
  };
  // Half a block over the limit that travels with the statement, so this content takes the
  // two-exchange path.
  const QByteArray large = pattern(kit::db::kContentsWithStatement + kit::db::kContentBlock / 2);
  std::unique_ptr<kit::db::Query> read;
  // The cases run in order and leave four rows for the read: pequeño, grande, a and b.
  const std::vector<Case> cases = {
      {"small insert", [&] { return insert(far, u"pequeño"_s, pattern(1000)); }, 1},
      {"large insert", [&] { return insert(far, u"grande"_s, large); }, 2},
      {"two small contents of one statement",
       [&] {
         return kit::db::executeWithContents(far, u"INSERT INTO kc (nombre, archivo) VALUES ('a', ?), ('b', ?)"_s,
                                             {pattern(10), pattern(20)});
       },
       1},
      {"read of every row",
       [&] {
         read = kit::db::queryContents(far, u"SELECT archivo FROM kc ORDER BY sql_rowid"_s);
         return read->ok() && read->rowCount() == 4;
       },
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Counters are taken before each case. Each case must be one statement, whatever number of
    // exchanges it costs.
    const quint64 statements = far.statementCount(), exchanges = far.exchangeCount(), trips = proxy.roundTrips();
    ASSERT_TRUE(c.run());
    EXPECT_EQ(far.statementCount() - statements, 1u);
    EXPECT_EQ(far.exchangeCount() - exchanges, c.exchanges);
    EXPECT_EQ(proxy.roundTrips() - trips, c.exchanges) << "the count is what the link sees";
  }
  // Checks that the large content came back whole through the proxy.
  read->goTo(2);
  EXPECT_EQ(md5(read->value(0).toBytes()), md5(large));
  far.end();
}

// The first pass leaves the Transaction without committing, and the row is then expected
// unchanged; the second pass commits.
TEST_F(ContentsTest, WaitingStatementsOfTheTransactionGoFirstAndItStaysAllOrNothing) {
  ASSERT_TRUE(insert(server(), u"viejo"_s, pattern(10)));
  const QString row = u"sql_rowid="_s + QString::number(server().lastInsertId());
  for (const bool commit : {false, true}) {
    SCOPED_TRACE(commit ? "commit" : "roll back");
    // Expected cost: the deferred update travels with BEGIN (one exchange), the content of twice
    // the limit takes two, and the commit or roll-back takes one, for 4 in all.
    const quint64 exchanges = server().exchangeCount();
    {
      kit::db::Transaction tx(server());
      server().deferUpdates();
      ASSERT_TRUE(server().update(u"kc"_s, {u"cantidad"_s}, {9}, row));
      ASSERT_TRUE(kit::db::updateWithContents(server(), u"kc"_s, {u"nombre"_s, u"archivo"_s},
                                              {u"nuevo"_s, pattern(kit::db::kContentsWithStatement * 2)}, row));
      EXPECT_EQ(server().affectedRows(), 1u);
      if (commit) {
        EXPECT_TRUE(tx.commit());
      }
    }
    // BEGIN and the update, then the prepared statement (two), then the end.
    EXPECT_EQ(server().exchangeCount() - exchanges, 4u);
    const auto rows = db().rows(u"SELECT nombre, cantidad, MD5(archivo) FROM kc"_s);
    ASSERT_EQ(rows.size(), 1u);
    // The roll-back pass runs first, so the original row is still there for the commit pass to
    // change.
    EXPECT_EQ(rows[0], commit ? (QStringList{u"nuevo"_s, u"9"_s, md5(pattern(kit::db::kContentsWithStatement * 2))})
                              : (QStringList{u"viejo"_s, u"7"_s, md5(pattern(10))}));
  }

  // A failed statement of the transaction: the content is not sent, nothing stays.
  {
    // The unknown column fails with 1054. The content update after it reports no error of its own
    // (only 1054 is taken), and the commit fails as well.
    kit::db::Transaction tx(server());
    EXPECT_FALSE(server().execute(u"UPDATE kc SET nocolumna=1"_s));
    EXPECT_FALSE(kit::db::updateWithContents(server(), u"kc"_s, {u"archivo"_s}, {pattern(5)}, row));
    EXPECT_FALSE(tx.commit());
  }
  EXPECT_EQ(takeErrors(), std::vector<unsigned>{1054});
  // The failed transaction leaves the row exactly as the commit pass stored it.
  EXPECT_EQ(stored(), (std::vector<QStringList>{{u"nuevo"_s, md5(pattern(kit::db::kContentsWithStatement * 2))}}));
}

TEST_F(ContentsTest, FaultsAtTheStatementFailItLikeAnyOther) {
  // 100 bytes stays under the limit, and twice the limit takes the block path. Each size is tried
  // with both fault kinds.
  for (const qsizetype size : {qsizetype(100), 2 * kit::db::kContentsWithStatement}) {
    for (Fault fault : {Fault::Fail, Fault::Drop}) {
      SCOPED_TRACE(testing::Message() << size << (fault == Fault::Fail ? " fail" : " drop"));
      const quint64 reconnects = server().reconnectCount();
      server().injectFault(fault, 1);
      EXPECT_FALSE(insert(server(), u"x"_s, pattern(size)));
      EXPECT_EQ(server().lastInsertId(), 0u);
      // Fail reports the injected error and keeps the session. Drop reports nothing and opens the
      // session again once.
      EXPECT_EQ(takeErrors(), fault == Fault::Fail ? std::vector<unsigned>{kit::db::kInjectedFault}
                                                   : std::vector<unsigned>{})
          << "a lost connection is opened again without a report";
      EXPECT_EQ(server().reconnectCount() - reconnects, fault == Fault::Drop ? 1u : 0u);
      EXPECT_TRUE(stored().empty());
      // The next one goes through on the same (or the new) session.
      ASSERT_TRUE(insert(server(), u"y"_s, pattern(size)));
      // Emptied so that the next round's stored().empty() check starts from no rows.
      db().exec(u"DELETE FROM kc;"_s);
    }
  }
  // The n-th statement counts the prepared ones with the text ones.
  server().injectFault(Fault::Fail, 2);
  EXPECT_TRUE(server().execute(u"SET @uno=1"_s));
  EXPECT_FALSE(kit::db::queryContents(server(), u"SELECT archivo FROM kc"_s)->ok());
  EXPECT_EQ(takeErrors(), std::vector<unsigned>{kit::db::kInjectedFault});
}

TEST_F(ContentsTest, AContentTheServerRefusesStoresNothingAndTheSessionGoesOn) {
  const qlonglong packet = db().scalar(u"SELECT @@max_allowed_packet"_s);
  // A content of exactly max_allowed_packet bytes is stored, and one byte more is refused with
  // 1105.
  ASSERT_TRUE(insert(server(), u"justo"_s, pattern(packet)));
  EXPECT_FALSE(insert(server(), u"pasado"_s, pattern(packet + 1)));
  EXPECT_EQ(takeErrors(), std::vector<unsigned>{1105});
  EXPECT_EQ(stored(), (std::vector<QStringList>{{u"justo"_s, md5(pattern(packet))}}));
  // An update by row id of a row that is gone writes nothing and says so.
  db().exec(u"DELETE FROM kc;"_s);
  // No row matches sql_rowid=1 after the delete, so the kit reports kRowMissing instead of a
  // silent success.
  EXPECT_FALSE(kit::db::updateWithContents(server(), u"kc"_s, {u"archivo"_s}, {pattern(3)}, u"sql_rowid=1"_s));
  EXPECT_EQ(takeErrors(), std::vector<unsigned>{kit::db::kRowMissing});
  // A statement whose marks are not its contents is refused by the kit.
  EXPECT_FALSE(kit::db::executeWithContents(server(), u"INSERT INTO kc (archivo) VALUES (?)"_s,
                                            {pattern(kit::db::kContentsWithStatement), pattern(1)}));
  EXPECT_EQ(takeErrors(), std::vector<unsigned>{kit::db::kContentsMismatch});
  EXPECT_TRUE(server().execute(u"SELECT 1"_s));
  EXPECT_TRUE(stored().empty());
}

TEST_F(ContentsTest, StagedContentsServeABatchOfTextWritesAndAreEmptiedAfter) {
  // The photo alone is exactly at the limit, but together with the document the one staging
  // statement goes over it, so it costs two exchanges.
  const QByteArray photo = pattern(kit::db::kContentsWithStatement, 1), document = pattern(300, 2);
  {
    kit::db::StagedContents staged(server());
    // add() returns the values that stand for the staged contents in the text insert. The third
    // row's empty QVariant stores NULL.
    const QVariant a = staged.add(photo), b = staged.add(document);
    const quint64 exchanges = server().exchangeCount(), statements = server().statementCount();
    ASSERT_TRUE(staged.send());
    EXPECT_EQ(server().exchangeCount() - exchanges, 2u) << "large: prepared, then its blocks and execution";
    EXPECT_EQ(server().statementCount() - statements, 1u) << "every content in one statement";
    kit::db::Transaction tx(server());
    const QString rows = server().insertStatement(u"kc"_s, {u"nombre"_s, u"archivo"_s},
                                                  {{u"foto"_s, a}, {u"documento"_s, b}, {u"vacío"_s, QVariant()}});
    ASSERT_FALSE(rows.isEmpty());
    for (const auto& q : server().batch({rows})) EXPECT_TRUE(q->ok());
    EXPECT_TRUE(tx.commit());
  }
  EXPECT_EQ(stored(), (std::vector<QStringList>{{u"foto"_s, md5(photo)}, {u"documento"_s, md5(document)},
                                                {u"vacío"_s, u"NULL"_s}}));
  // The variables are emptied in front of the next exchange, which costs none more.
  const quint64 exchanges = server().exchangeCount();
  auto q = server().query(u"SELECT @kit_content_1 IS NULL AND @kit_content_2 IS NULL"_s);
  EXPECT_EQ(q->value(0).toInt(), 1);
  EXPECT_EQ(server().exchangeCount() - exchanges, 1u);

  // Nothing added: nothing sent.
  kit::db::StagedContents none(server());
  const quint64 idle = server().exchangeCount();
  // A StagedContents with nothing added returns true from send() and costs no exchange.
  EXPECT_TRUE(none.send());
  EXPECT_EQ(server().exchangeCount(), idle);
}

}  // namespace

namespace {

// The server ends the session between the staging and the transaction (a
// restarted server, a lost node): the variables are gone with it. The
// transaction, not yet sent, would move whole to the new session and store
// NULL for the contents: it fails instead, storing nothing, and the next
// save, staging again, stores them.
TEST_F(ContentsTest, ContentsStagedOnASessionThatEndedAreNeverStoredAsNull) {
  const QByteArray photo = pattern(200, 4);
  // endBetween kills the session after the contents are staged and before the transaction is sent.
  const auto save = [&](bool endBetween) {
    kit::db::StagedContents staged(server());
    const QVariant a = staged.add(photo);
    if (!staged.send()) return false;
    if (endBetween) {
      const unsigned long id = server().threadId();
      db().exec(u"KILL CONNECTION "_s + QString::number(id));
      // Waits up to 500 × 10 ms, that is 5 s, for the killed id to leave the process list.
      for (int i = 0; i < 500 && db().scalar(u"SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID="_s +
                                               QString::number(id)) > 0;
           ++i)
        QThread::msleep(10);
    }
    kit::db::Transaction tx(server(), u"grabaciones"_s);
    const QString rows = server().insertStatement(u"kc"_s, {u"nombre"_s, u"archivo"_s}, {{u"foto"_s, a}});
    bool ok = !rows.isEmpty();
    // q->ok() is evaluated first, so every result is read, and any failure keeps ok false.
    for (const auto& q : server().batch({rows})) ok = q->ok() && ok;
    // The commit is attempted even when a batch statement failed, and the save succeeds only if
    // both succeed.
    return tx.commit() && ok;
  };
  // Expected: kContentsLost, one reconnection and no rows. The next save stages again on the new
  // session and stores the photo.
  EXPECT_FALSE(save(true));
  EXPECT_EQ(takeErrors(), std::vector<unsigned>{kit::db::kContentsLost});
  EXPECT_TRUE(stored().empty()) << "nothing stored, NULL least of all";
  EXPECT_EQ(server().reconnectCount(), 1u);
  ASSERT_TRUE(save(false));
  EXPECT_EQ(stored(), (std::vector<QStringList>{{u"foto"_s, md5(photo)}}));
}

}  // namespace
