// Lost connections and what the kit does about them: host lists and the
// order they are tried in, a connection the server ended while idle, a
// commit whose connection was lost on the way (settled by the transaction's
// marker row), and the waits it tells while the server keeps it waiting.
#include <QElapsedTimer>
#include <map>
#include <QTest>
#include <cctype>
#include <optional>
#include <unistd.h>

#include <gtest/gtest.h>

#include "bench/proxy.h"
#include "database.h"
#include "own_server.h"
#include "ports.h"
#include "server_forms.h"
#include "kit/db/contents.h"
#include "kit/db/server.h"

using kit::db::ConnectParams;
using kit::db::Endpoint;
using kit::db::Server;
using testsupport::DbTest;
using namespace Qt::StringLiterals;
using Fault = Server::Fault;
using Commit = Server::Commit;

namespace {

const QString kMarkers = u"grabaciones"_s;

using testsupport::closedPort;

QString at(unsigned port) { return u"127.0.0.1:"_s + QString::number(port); }

TEST(HostList, NamesOneHostOrSeveralEachWithTheDefaultPortOrItsOwn) {
  const struct {
    const char* host;
    unsigned port;
    std::vector<Endpoint> expected;
  } cases[] = {
      {"", 3306, {{u""_s, 3306}}},
      {"db1", 3310, {{u"db1"_s, 3310}}},
      {" db1 , db2:3307,db3 ", 3306, {{u"db1"_s, 3306}, {u"db2"_s, 3307}, {u"db3"_s, 3306}}},
      {"db1,,db2,", 3306, {{u"db1"_s, 3306}, {u"db2"_s, 3306}}},
      {"[::1]:3308,::1,[fe80::2]", 3306, {{u"::1"_s, 3308}, {u"::1"_s, 3306}, {u"fe80::2"_s, 3306}}},
      // A port that is not one leaves the item whole: that host then fails
      // to connect, rather than the default port being used unasked.
      {"db1:33o6", 3306, {{u"db1:33o6"_s, 3306}}},
  };
  for (const auto& c : cases) {
    ConnectParams p;
    p.host = QString::fromUtf8(c.host);
    p.port = c.port;
    EXPECT_EQ(kit::db::endpointsOf(p), c.expected) << c.host;
  }
}

class Recovery : public DbTest {
 protected:
  // The test server by TCP, through the hosts given.
  ConnectParams tcp(const QString& hosts) {
    ConnectParams p = db().params();
    p.socket.clear();
    p.host = hosts;
    return p;
  }
  unsigned serverPort() { return db().params().port; }
  bool sessionGone(unsigned long id) {
    return QTest::qWaitFor(
        [&] {
          return db().scalar(u"SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID="_s +
                             QString::number(id)) == 0;
        },
        10'000);
  }
  // Ends the session from outside while it is idle, and waits until the
  // server has closed it.
  void endFromOutside(Server& s) {
    const unsigned long id = s.threadId();
    db().exec(u"KILL CONNECTION "_s + QString::number(id));
    ASSERT_TRUE(sessionGone(id));
  }
  qlonglong count(const QString& where) { return db().scalar(u"SELECT COUNT(*) FROM kr WHERE "_s + where); }
  void SetUp() override {
    DbTest::SetUp();
    ids_ = testsupport::threeRowTable(db(), u"kr"_s);
  }
  // The three rows renamed by id in one transaction whose updates travel
  // with the commit, as the grade saves write.
  bool renameAll(Server& s, const QString& prefix, const QString& markers = kMarkers) {
    return testsupport::renameRows(s, u"kr"_s, ids_, prefix, markers);
  }
  std::vector<qlonglong> ids_;
};

TEST_F(Recovery, TheFirstHostThatAnswersIsUsed) {
  const unsigned closed = closedPort();
  Server s;
  testsupport::ErrorLog log;
  s.setErrorHandler(log.handler());
  ASSERT_TRUE(s.connect(tcp(at(closed) + u',' + at(serverPort()))));
  EXPECT_TRUE(log.empty()) << "a host that does not answer is not reported while another does";
  EXPECT_EQ(s.endpoint(), at(serverPort()));
  EXPECT_TRUE(s.execute(u"SELECT 1"_s));

  // When none answers, that is reported once.
  EXPECT_FALSE(s.connect(tcp(at(closed) + u',' + at(closedPort()))));
  ASSERT_EQ(log.errors.size(), 1u);
  EXPECT_TRUE(log.errors[0].connecting);
}

TEST_F(Recovery, ALostConnectionIsOpenedAgainOnTheNextHostBeforeTheLostOne) {
  // Two ways to the same server: directly and through a relay.
  bench::LatencyProxy relay(u"127.0.0.1"_s, quint16(serverPort()));
  ASSERT_TRUE(relay.start());
  Server s;
  s.setErrorHandler(log_.handler());
  ASSERT_TRUE(s.connect(tcp(at(serverPort()) + u',' + at(relay.port()))));
  ASSERT_EQ(s.endpoint(), at(serverPort()));
  for (const unsigned next : {unsigned(relay.port()), serverPort()}) {
    s.injectFault(Fault::Drop, 1);
    EXPECT_FALSE(s.execute(u"UPDATE kr SET cantidad=9"_s)) << "the statement that met the loss is not repeated";
    EXPECT_EQ(s.endpoint(), at(next));
    EXPECT_EQ(count(u"cantidad=9"_s), 0);
    EXPECT_TRUE(s.execute(u"SELECT 1"_s));
  }
  EXPECT_EQ(s.reconnectCount(), 2u);
  EXPECT_TRUE(log_.empty()) << "a loss survived on another host is not reported";
}

TEST_F(Recovery, AConnectionEndedWhileIdleIsOpenedAgainBeforeTheNextExchange) {
  int setups = 0;
  server().setSessionSetup([&](Server& s) {
    ++setups;
    return s.execute(u"SET @sesion = 'lista'"_s);
  });
  ASSERT_TRUE(server().connect(db().params()));
  auto q = server().query(u"SELECT nombre FROM kr ORDER BY cantidad"_s);
  q->goTo(2);
  db().exec(u"INSERT INTO kr (nombre, cantidad) VALUES ('cuatro', 4);"_s);

  endFromOutside(server());
  EXPECT_TRUE(server().execute(u"UPDATE kr SET cantidad=cantidad+10"_s))
      << "nothing had been sent: it goes on the connection opened again";
  EXPECT_EQ(count(u"cantidad>10"_s), 4);
  EXPECT_EQ(setups, 2);
  EXPECT_EQ(q->rowCount(), 4) << "open queries run again";
  EXPECT_EQ(q->value(0).toString(), u"dos"_s);

  // A save begun then: none of it had reached the server, so all of it goes.
  {
    kit::db::Transaction tx(server(), kMarkers);
    endFromOutside(server());
    EXPECT_TRUE(server().update(u"kr"_s, {u"nombre"_s}, {u"nuevo"_s}, u"sql_rowid="_s + QString::number(ids_[0])));
    EXPECT_TRUE(tx.commit());
  }
  EXPECT_EQ(count(u"nombre='nuevo'"_s), 1);
  // One that had sent a write is lost with the session.
  {
    kit::db::Transaction tx(server(), kMarkers);
    EXPECT_TRUE(server().update(u"kr"_s, {u"nombre"_s}, {u"perdido"_s}, u"sql_rowid="_s + QString::number(ids_[1])));
    endFromOutside(server());
    EXPECT_FALSE(server().update(u"kr"_s, {u"nombre"_s}, {u"perdido"_s}, u"sql_rowid="_s + QString::number(ids_[2])));
    EXPECT_FALSE(tx.commit());
  }
  EXPECT_EQ(count(u"nombre='perdido'"_s), 0);
  EXPECT_EQ(server().lastCommit(), Commit::Failed);
  EXPECT_EQ(setups, 4);
  EXPECT_TRUE(log_.empty());
}

// The server ends the session once a write of the transaction has reached
// it (a node restarted, a DBA's KILL): it rolled the transaction back with
// the session, so the transaction has failed whatever comes next, and its
// commit is never sent on the session opened again.
TEST_F(Recovery, ATransactionWhoseSessionTheServerEndedFailsWhateverComesNext) {
  const QString first = u"sql_rowid="_s + QString::number(ids_[0]), second = u"sql_rowid="_s + QString::number(ids_[1]);
  const struct {
    const char* name;
    std::function<void()> next;
  } cases[] = {
      {"the commit, with nothing waiting", [] {}},
      {"an update waiting for the commit",
       [&] {
         server().deferUpdates();
         server().update(u"kr"_s, {u"nombre"_s}, {u"otro"_s}, second);
       }},
      {"another update", [&] { EXPECT_FALSE(server().update(u"kr"_s, {u"nombre"_s}, {u"otro"_s}, second)); }},
      {"a statement with contents",
       [&] {
         EXPECT_FALSE(kit::db::executeWithContents(server(), u"UPDATE kr SET nombre=? WHERE "_s + second,
                                                   {QByteArray("otro")}));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const quint64 reconnects = server().reconnectCount();
    {
      kit::db::Transaction tx(server(), kMarkers);
      ASSERT_TRUE(server().update(u"kr"_s, {u"nombre"_s}, {u"perdido"_s}, first));
      endFromOutside(server());
      c.next();
      EXPECT_FALSE(tx.commit());
    }
    EXPECT_EQ(server().lastCommit(), Commit::Failed);
    EXPECT_EQ(server().reconnectCount(), reconnects + 1);
    EXPECT_EQ(count(u"nombre IN ('perdido', 'otro')"_s), 0);
    EXPECT_TRUE(renameAll(server(), u"a"_s)) << "the next transaction commits";
    EXPECT_EQ(count(u"nombre LIKE 'a%'"_s), 3);
  }
  EXPECT_TRUE(log_.empty());
}

TEST_F(Recovery, ALossWithTheCommitOnItsWayIsSettledByTheMarkerRow) {
  ASSERT_TRUE(renameAll(server(), u"a"_s));  // the table's columns are known from here on
  // Counted statements: BEGIN, three updates, COMMIT (the marker rows are the kit's own).
  const struct {
    const char* name;
    Fault fault;
    bool committed;
    Commit outcome;
  } cases[] = {
      {"the session ended before the COMMIT arrived", Fault::Drop, false, Commit::NotDoneAfterLoss},
      {"the COMMIT ran and its answer was lost", Fault::LoseAnswer, true, Commit::DoneAfterLoss},
  };
  int round = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString prefix = u"r"_s + QString::number(++round);
    const quint64 reconnects = server().reconnectCount();
    server().injectFault(c.fault, 5);
    EXPECT_EQ(renameAll(server(), prefix), c.committed);
    EXPECT_EQ(server().lastCommit(), c.outcome);
    EXPECT_EQ(server().reconnectCount(), reconnects + 1);
    EXPECT_EQ(count(u"nombre LIKE '"_s + prefix + u"%'"_s), c.committed ? 3 : 0);
    EXPECT_EQ(count(u"nombre LIKE 'a%'"_s), c.committed ? 0 : 3) << "all or nothing";
    EXPECT_TRUE(log_.empty()) << "a loss that was settled is not reported";
    EXPECT_TRUE(renameAll(server(), u"a"_s)) << "the connection works afterwards";
  }

  // Without a marker row nothing tells: the outcome is unknown, and said so.
  server().injectFault(Fault::LoseAnswer, 5);
  EXPECT_FALSE(renameAll(server(), u"x"_s, QString()));
  EXPECT_EQ(server().lastCommit(), Commit::Unknown);
  EXPECT_EQ(takeErrors(), std::vector<unsigned>{kit::db::kCommitUnknown});
  // A loss met before the COMMIT left is no doubt: nothing was committed.
  for (Fault fault : {Fault::Drop, Fault::LoseAnswer}) {
    server().injectFault(fault, 4);
    EXPECT_FALSE(renameAll(server(), u"y"_s));
    EXPECT_EQ(server().lastCommit(), Commit::Failed);
    EXPECT_EQ(count(u"nombre LIKE 'y%'"_s), 0);
  }
  EXPECT_TRUE(log_.empty());
}

// Two losses in a row: the session ends as the commit goes (before it
// arrives, or once it ran with its answer lost), and the session opened to
// settle it ends too, before its settle leaves or once the settle ran with
// its answer lost. A settle's row is told from the transaction's, so the
// settle on the third session tells the commit as it ended, whichever of
// the two wrote the row it meets. (Without session statements here, the
// new session's first exchange is the settle, its set-up in front.)
TEST_F(Recovery, ACommitSettledAcrossTwoLossesIsToldAsItEnded) {
  ASSERT_TRUE(renameAll(server(), u"a"_s));  // the table's columns are known from here on
  const qlonglong lockWait = db().scalar(u"SELECT @@global.innodb_lock_wait_timeout"_s);
  // Counted statements: BEGIN, three updates, COMMIT.
  const struct {
    const char* name;
    Fault atCommit;
    bool committed;
  } commits[] = {
      {"the session ended before the COMMIT arrived", Fault::Drop, false},
      {"the COMMIT ran and its answer was lost", Fault::LoseAnswer, true},
  };
  const struct {
    const char* name;
    Fault fault;
  } settles[] = {
      {"the settle's session ended before it", Fault::SessionEnded},
      {"the settle ran and its answer was lost", Fault::LoseAnswer},
  };
  int round = 0;
  for (const auto& c : commits) {
    for (const auto& settle : settles) {
      SCOPED_TRACE(std::string(c.name) + ", " + settle.name);
      const QString prefix = u"r"_s + QString::number(++round);
      const quint64 reconnects = server().reconnectCount();
      server().injectFault(c.atCommit, 5);
      server().injectNextSessionFault(settle.fault, 1);
      EXPECT_EQ(renameAll(server(), prefix), c.committed);
      EXPECT_FALSE(server().faultArmed()) << "both losses came";
      EXPECT_EQ(server().lastCommit(), c.committed ? Commit::DoneAfterLoss : Commit::NotDoneAfterLoss);
      EXPECT_EQ(server().reconnectCount(), reconnects + 2);
      EXPECT_EQ(count(u"nombre LIKE '"_s + prefix + u"%'"_s), c.committed ? 3 : 0);
      EXPECT_EQ(count(u"nombre LIKE 'a%'"_s), c.committed ? 0 : 3) << "all or nothing";
      EXPECT_TRUE(log_.empty()) << "a loss that was settled is not reported";
      EXPECT_EQ(server().query(u"SELECT @@session.innodb_lock_wait_timeout"_s)->value(0).toLongLong(), lockWait)
          << "the settle gives the session its lock wait back";
      EXPECT_TRUE(renameAll(server(), u"a"_s)) << "the connection works afterwards";
    }
  }
}

// Any number of losses in a row: the session ends as the commit goes
// (before it arrives, or once it ran with its answer lost), then every
// session opened to settle it ends too, as its settle goes (before it
// leaves, or once it ran with its answer lost). The settle goes on on the
// next session while sessions open: the commit is told as it ended after
// up to five settles lost in a row (six losses), unknown after six. A
// session found ended before the settle left costs no settle: the settle
// goes on the session opened in its place, as any exchange does. (Here
// each session has a set-up exchange of its own, as the program's session
// statements are: the settle is each session's second exchange.)
TEST_F(Recovery, ACommitIsSettledOnTheNextSessionWhileSessionsOpen) {
  server().setSessionSetup([](Server& s) { return s.execute(u"SET @sesion = 'lista'"_s); });
  ASSERT_TRUE(renameAll(server(), u"a"_s));
  const struct {
    int losses;  // in a row, the commit's included
    bool told;   // when each settle ran and lost its answer
  } runs[] = {{2, true}, {3, true}, {4, true}, {6, true}, {7, false}};
  int round = 0;
  for (const Fault atCommit : {Fault::Drop, Fault::LoseAnswer}) {
    for (const Fault atSettle : {Fault::SessionEnded, Fault::LoseAnswer}) {
      for (const auto& r : runs) {
        const struct {
          int losses;
          bool told;
        } run{r.losses, r.told || atSettle == Fault::SessionEnded};
        const bool committed = atCommit == Fault::LoseAnswer;
        SCOPED_TRACE(testing::Message() << run.losses << " losses in a row, the commit "
                                        << (committed ? "ran" : "never arrived") << ", each settle "
                                        << (atSettle == Fault::SessionEnded ? "ended before it left" : "ran, its answer lost"));
        const QString prefix = u"n"_s + QString::number(++round);
        const quint64 reconnects = server().reconnectCount();
        server().injectFault(atCommit, 5);  // BEGIN, three updates, the commit
        server().injectNextSessionFaults(std::vector<std::pair<Fault, quint64>>(size_t(run.losses - 1), {atSettle, 2}));
        EXPECT_EQ(renameAll(server(), prefix), committed && run.told);
        EXPECT_FALSE(server().faultArmed()) << "every loss came";
        EXPECT_EQ(server().lastCommit(), !run.told ? Commit::Unknown
                                         : committed ? Commit::DoneAfterLoss
                                                     : Commit::NotDoneAfterLoss);
        EXPECT_EQ(server().reconnectCount(), reconnects + quint64(run.losses));
        EXPECT_EQ(count(u"nombre LIKE '"_s + prefix + u"%'"_s), committed ? 3 : 0) << "all or nothing";
        EXPECT_EQ(takeErrors(), run.told ? std::vector<unsigned>{} : std::vector<unsigned>{kit::db::kCommitUnknown});
        server().injectFault(Fault::None, 0);
        EXPECT_TRUE(renameAll(server(), u"a"_s)) << "the connection works afterwards";
      }
    }
  }
}

// The plain reads open on the connection are read again as part of each
// new session's set-up: a session lost while they run is replaced as one
// lost in its set-up is, and the settle of a lost commit goes on on the
// next. An opening gives up after three such sessions in a row and tells
// the loss, once; the settle then opens the connection again itself. Here
// each session has its set-up exchange, then the read of the open query
// (its second exchange, where the losses come), then the settle.
TEST_F(Recovery, ASessionLostWhileTheOpenReadsAreReadAgainIsReplacedAndTheSettleGoesOn) {
  server().setSessionSetup([](Server& s) { return s.execute(u"SET @sesion = 'lista'"_s); });
  ASSERT_TRUE(renameAll(server(), u"a"_s));
  // A read walked to its second row, the first read again, keeps its place
  // through every session lost while it is read, as through one loss.
  const auto walked = server().query(u"SELECT sql_rowid FROM kr ORDER BY sql_rowid"_s);
  ASSERT_EQ(walked->rowCount(), 3);
  walked->goTo(2);
  const auto open = server().query(u"SELECT COUNT(*) FROM kr WHERE nombre LIKE 'n%'"_s);
  ASSERT_TRUE(open->ok());
  const struct {
    int lostInReads;  // sessions in a row lost while the open query is read again
    bool lossTold;    // an opening gave up
  } runs[] = {{1, false}, {2, false}, {3, true}, {4, true}};
  int round = 0;
  for (const Fault atCommit : {Fault::Drop, Fault::LoseAnswer}) {
    for (const Fault inReads : {Fault::SessionEnded, Fault::LoseAnswer}) {
      for (const auto& run : runs) {
        const bool committed = atCommit == Fault::LoseAnswer;
        SCOPED_TRACE(testing::Message() << run.lostInReads << " sessions lost in the reads, the commit "
                                        << (committed ? "ran" : "never arrived") << ", each read "
                                        << (inReads == Fault::SessionEnded ? "ended before it left" : "ran, its answer lost"));
        const QString prefix = u"n"_s + QString::number(++round);
        server().injectFault(atCommit, 5);  // BEGIN, three updates, the commit
        server().injectNextSessionFaults(std::vector<std::pair<Fault, quint64>>(size_t(run.lostInReads), {inReads, 2}));
        EXPECT_EQ(renameAll(server(), prefix), committed);
        EXPECT_FALSE(server().faultArmed()) << "every loss came";
        EXPECT_EQ(server().lastCommit(), committed ? Commit::DoneAfterLoss : Commit::NotDoneAfterLoss);
        EXPECT_EQ(count(u"nombre LIKE '"_s + prefix + u"%'"_s), committed ? 3 : 0) << "all or nothing";
        EXPECT_EQ(open->value(0).toInt(), committed ? 3 : 0) << "read again on the session that settled";
        EXPECT_EQ(walked->recNo(), 2) << "the place in the rows kept";
        EXPECT_EQ(walked->value(0).toLongLong(), ids_[1]);
        const std::vector<unsigned> errors = takeErrors();
        EXPECT_EQ(errors.size(), run.lossTold ? 1u : 0u);
        // The client library's "gone away" and "lost during the query".
        if (!errors.empty()) {
          EXPECT_TRUE(errors.front() == 2006u || errors.front() == 2013u) << errors.front();
        }
        server().injectFault(Fault::None, 0);
        EXPECT_TRUE(renameAll(server(), u"a"_s)) << "the connection works afterwards";
      }
    }
  }
}

// A read run again after a loss that the new session refuses (its table
// dropped meanwhile) failed: it holds no rows, and the refusal is told once
// the session is open; a read that failed before stays failed whatever the
// new session answers.
TEST_F(Recovery, AReadRefusedWhenItIsRunAgainFails) {
  db().exec(u"DROP TABLE IF EXISTS kr_borrada;\nCREATE TABLE kr_borrada (n INT);\nINSERT INTO kr_borrada VALUES (1), (2);"_s);
  const auto gone = server().query(u"SELECT n FROM kr_borrada ORDER BY n"_s);
  ASSERT_EQ(gone->rowCount(), 2);
  gone->goTo(2);
  db().exec(u"DROP TABLE kr_borrada"_s);
  const auto failed = server().query(u"SELECT n FROM kr_borrada"_s);
  ASSERT_FALSE(failed->ok());
  EXPECT_EQ(takeErrors(), (std::vector<unsigned>{1146u}));
  server().injectFault(Fault::Drop, 1);
  EXPECT_FALSE(server().execute(u"DO 1"_s));
  EXPECT_TRUE(server().execute(u"DO 1"_s)) << "the session is open";
  EXPECT_FALSE(gone->ok()) << "refused when run again";
  EXPECT_EQ(gone->rowCount(), 0);
  EXPECT_FALSE(failed->ok());
  EXPECT_EQ(failed->rowCount(), 0);
  const std::vector<unsigned> errors = takeErrors();
  EXPECT_EQ(std::count(errors.begin(), errors.end(), 1146u), 2) << "each read's refusal told";
}

// A statement that returns rows is run again on the session opened after a
// loss only when it is a plain read made outside a transaction: one that
// writes (an insert, a replacement or a deletion that returns its rows),
// takes or sets a sequence's number, takes a lock or sets a variable keeps
// the rows it read and did what it does once; so does one that reads what
// belongs to its session. Through a query and through a batch.
TEST_F(Recovery, OnlyPlainReadsAreRunAgainAfterALoss) {
  db().exec(u"DROP SEQUENCE IF EXISTS kr_numeros;\nCREATE SEQUENCE kr_numeros START WITH 1 NOCACHE;\n"
            u"DROP TABLE IF EXISTS kr_propia;\nCREATE TABLE kr_propia (n INT AUTO_INCREMENT PRIMARY KEY);"_s);
  const struct {
    const char* sql;
    bool plainRead;
  } cases[] = {
      {"SELECT COUNT(*) FROM kr", true},
      {"  select nombre, cantidad FROM kr ORDER BY cantidad DESC, nombre", true},
      {"(SELECT COUNT(*) FROM kr) UNION ALL (SELECT 0)", true},
      {"WITH c AS (SELECT COUNT(*) AS n FROM kr) SELECT n FROM c", true},
      {"SHOW TABLES LIKE 'kr%'", true},
      {"SELECT COUNT(*) FROM kr FOR UPDATE", true},
      {"INSERT INTO kr (nombre, cantidad) VALUES ('devuelto', 9) RETURNING sql_rowid", false},
      {"REPLACE INTO kr (nombre, cantidad) VALUES ('devuelto', 9) RETURNING sql_rowid", false},
      {"DELETE FROM kr WHERE cantidad=1 RETURNING nombre", false},
      {"SELECT NEXTVAL(kr_numeros)", false},
      {"SELECT NEXT VALUE FOR kr_numeros", false},
      {"SELECT GET_LOCK('kr_cerrojo', 0)", false},
      {"SELECT @kr_n := COUNT(*) FROM kr", false},
      {"SELECT COUNT(*) INTO @kr_n FROM kr", false},
      // What belongs to the session that read it, another on the new one.
      {"SELECT @kr_v", false},
      {"SELECT CONNECTION_ID()", false},
      {"SELECT LAST_INSERT_ID()", false},
      {"SELECT LASTVAL(kr_numeros)", false},
      {"SELECT PREVIOUS VALUE FOR kr_numeros", false},
      {"SELECT ROW_COUNT()", false},
      {"SELECT FOUND_ROWS()", false},
  };
  // What a statement run twice would change twice: the table and the
  // sequence's next number; and what one run again on the new session would
  // leave there: a lock held, a variable set.
  const auto stored = [&] {
    return db().text(u"SELECT CONCAT(COUNT(*), ' ', IFNULL(SUM(cantidad), 0), ' ', "
                     u"(SELECT next_not_cached_value FROM kr_numeros)) FROM kr"_s);
  };
  const auto text = [](const std::vector<std::vector<kit::db::Value>>& rows) {
    QStringList out;
    for (const auto& row : rows) {
      QStringList values;
      for (const auto& v : row) values << v.toString();
      out << values.join(u',');
    }
    return out;
  };
  for (const bool batched : {false, true}) {
    for (const auto& c : cases) {
      const QString sql = QString::fromLatin1(c.sql);
      SCOPED_TRACE(testing::Message() << sql.toStdString() << (batched ? ", in a batch" : ""));
      ids_ = testsupport::threeRowTable(db(), u"kr"_s);
      // Made anew (a cluster's node cannot restart a sequence it caches).
      db().exec(u"DROP TABLE IF EXISTS kr_otra;\nDROP SEQUENCE kr_numeros;\n"
                u"CREATE SEQUENCE kr_numeros START WITH 1 NOCACHE;"_s);
      // The session's own: a variable, the last id it inserted, the last
      // number it took of the sequence.
      ASSERT_TRUE(server().execute(u"SET @kr_v = 'leída'"_s));
      ASSERT_TRUE(server().execute(u"INSERT INTO kr_propia (n) VALUES (NULL)"_s));
      ASSERT_TRUE(server().execute(u"DO NEXTVAL(kr_numeros)"_s));
      std::unique_ptr<kit::db::Query> q = batched ? std::move(server().batch({sql}).front()) : server().query(sql);
      ASSERT_TRUE(q->ok());
      const QStringList read = text(q->fill());
      // What a read run again would show otherwise, then the loss.
      db().exec(u"INSERT INTO kr (nombre, cantidad) VALUES ('ajeno', 1);\nCREATE TABLE kr_otra (n INT);"_s);
      const QString before = stored();
      const quint64 reconnects = server().reconnectCount();
      server().injectFault(Fault::Drop, 1);
      EXPECT_FALSE(server().execute(u"DO 1"_s));
      ASSERT_EQ(server().reconnectCount(), reconnects + 1);
      if (c.plainRead) {
        QStringList now;
        for (const QStringList& row : db().rows(sql)) now << row.join(u',');
        EXPECT_EQ(text(q->fill()), now) << "run again: it reads what is there now";
        EXPECT_NE(text(q->fill()), read);
      } else {
        EXPECT_EQ(text(q->fill()), read) << "kept as read";
      }
      EXPECT_EQ(stored().toStdString(), before.toStdString()) << "nothing it wrote was written twice";
      EXPECT_EQ(db().scalar(u"SELECT IS_USED_LOCK('kr_cerrojo') IS NOT NULL"_s), 0) << "no lock taken again";
      EXPECT_EQ(server().query(u"SELECT IFNULL(@kr_n, 'ninguna')"_s)->value(0).toString(), u"ninguna"_s)
          << "no variable set again";
    }
  }
  db().exec(u"DROP TABLE IF EXISTS kr_otra, kr_propia;\nDROP SEQUENCE IF EXISTS kr_numeros;"_s);
  EXPECT_TRUE(log_.empty());
}

// A server that refuses a session's set-up is passed over, as a host that
// does not answer is: after a loss the kit goes on to the next host, and
// nothing is told. When every host refuses, the last refusal is told once,
// by the errors its set-up met and why it refused; the connection stays
// the caller's, and the next statement that finds a host taking the
// session goes on there.
TEST_F(Recovery, AHostThatRefusesTheSessionIsPassedOverForTheNext) {
  bench::LatencyProxy relay(u"127.0.0.1"_s, quint16(serverPort()));
  ASSERT_TRUE(relay.start());
  QString refusedAt;  // the host whose sessions are refused; "*": every one
  int setups = 0;
  server().setSessionSetup([&](Server& s) {
    ++setups;
    if (refusedAt != u"*"_s && s.endpoint() != refusedAt) return true;
    EXPECT_FALSE(s.execute(u"SELECT columna_que_no_hay FROM kr"_s));
    s.refuseSession(u"rechazada"_s);
    return false;
  });
  ASSERT_TRUE(server().connect(tcp(at(serverPort()) + u',' + at(relay.port()))));
  ASSERT_EQ(server().endpoint(), at(serverPort()));

  refusedAt = at(relay.port());
  setups = 0;
  server().injectFault(Fault::Drop, 1);
  EXPECT_FALSE(server().execute(u"UPDATE kr SET cantidad=9"_s)) << "the statement that met the loss";
  EXPECT_EQ(setups, 2) << "the next host refused, the lost one took it";
  EXPECT_EQ(server().endpoint(), at(serverPort()));
  EXPECT_EQ(server().link(), Server::Link::Open);
  EXPECT_TRUE(log_.empty()) << "a refusal passed over is not told";
  EXPECT_TRUE(server().execute(u"UPDATE kr SET cantidad=9"_s));

  refusedAt = u"*"_s;
  setups = 0;
  server().injectFault(Fault::Drop, 1);
  EXPECT_FALSE(server().execute(u"SELECT 1"_s));
  EXPECT_EQ(setups, 2) << "each host once";
  EXPECT_EQ(server().link(), Server::Link::Lost);
  ASSERT_EQ(log_.numbers(), (std::vector<unsigned>{1054, kit::db::kSessionRefused}));
  EXPECT_EQ(log_.errors[1].text, u"rechazada"_s);
  EXPECT_TRUE(log_.errors[0].connecting && log_.errors[1].connecting);
  log_.clear();
  EXPECT_FALSE(server().execute(u"SELECT 1"_s));
  EXPECT_TRUE(log_.empty()) << "told once";

  refusedAt = at(relay.port());
  EXPECT_TRUE(server().execute(u"SELECT 1"_s)) << "a host takes the session: the statement goes";
  EXPECT_EQ(server().endpoint(), at(serverPort()));
  EXPECT_TRUE(log_.empty());
}

// A session that the server ends while its set-up runs (the session
// statements) is a loss like any other: another is opened, and the caller
// is told nothing. One that every new session meets is told once, as a
// connection that cannot be opened, and the next statement tries again.
TEST_F(Recovery, ASessionLostWhileItsSetUpRunsIsOpenedAgain) {
  int setups = 0;
  bool endEverySession = false;
  server().setSessionSetup([&](Server& s) {
    ++setups;
    if (endEverySession) {
      const unsigned long id = s.threadId();
      db().exec(u"KILL CONNECTION "_s + QString::number(id));
      EXPECT_TRUE(sessionGone(id));
    }
    return s.execute(u"SET @sesion = 'lista'"_s);
  });
  const struct {
    const char* name;
    Fault fault;
  } cases[] = {
      {"ended before its set-up", Fault::SessionEnded},
      {"its set-up ran and its answer was lost", Fault::LoseAnswer},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    setups = 0;
    const quint64 reconnects = server().reconnectCount();
    server().injectFault(Fault::Drop, 1);
    server().injectNextSessionFault(c.fault, 1);
    EXPECT_FALSE(server().execute(u"UPDATE kr SET cantidad=cantidad+1"_s)) << "the statement that met the loss";
    EXPECT_FALSE(server().faultArmed());
    EXPECT_EQ(setups, 2) << "the set-up of the session lost, then that of the next";
    EXPECT_EQ(server().reconnectCount(), reconnects + 1);
    EXPECT_TRUE(log_.empty()) << "nothing is told";
    EXPECT_EQ(server().query(u"SELECT @sesion"_s)->value(0).toString(), u"lista"_s);
  }

  endEverySession = true;
  setups = 0;
  server().injectFault(Fault::Drop, 1);
  EXPECT_FALSE(server().execute(u"SELECT 1"_s));
  EXPECT_EQ(setups, 3) << "a few sessions, no more";
  ASSERT_EQ(log_.errors.size(), 1u);
  EXPECT_TRUE(log_.errors[0].connecting);
  EXPECT_TRUE(log_.errors[0].number == 2006 || log_.errors[0].number == 2013) << log_.errors[0].number;
  log_.clear();
  EXPECT_FALSE(server().execute(u"SELECT 1"_s));
  EXPECT_EQ(setups, 6);
  EXPECT_TRUE(log_.empty()) << "told once";
  endEverySession = false;
  EXPECT_TRUE(server().execute(u"SELECT 1"_s));
  EXPECT_EQ(server().query(u"SELECT @sesion"_s)->value(0).toString(), u"lista"_s);
}

// A read inside a transaction sees the transaction's own writes. When the
// connection is lost and opened again it is not run again outside the
// transaction, where it would read what another client stored since (here
// at once, as the new session is set up): a save told done keeps what it
// read of its own writes. A read outside a transaction is run again.
TEST_F(Recovery, AReadInsideATransactionIsNotRunAgainOnANewSession) {
  ASSERT_TRUE(renameAll(server(), u"a"_s));
  const QString first = u"sql_rowid="_s + QString::number(ids_[0]), second = u"sql_rowid="_s + QString::number(ids_[1]);
  bool otherWrites = false;
  server().setSessionSetup([&](Server&) {
    if (otherWrites) db().exec(u"UPDATE kr SET nombre='ajeno' WHERE "_s + first + u" OR "_s + second + u";"_s);
    return true;
  });
  auto outside = server().query(u"SELECT nombre FROM kr WHERE "_s + second);
  std::unique_ptr<kit::db::Query> inside;
  std::vector<std::unique_ptr<kit::db::Query>> batched;
  {
    kit::db::Transaction tx(server(), kMarkers);
    ASSERT_TRUE(server().update(u"kr"_s, {u"nombre"_s}, {u"mio"_s}, first));
    inside = server().query(u"SELECT nombre FROM kr WHERE "_s + first);
    batched = server().batch({u"SELECT nombre, cantidad FROM kr WHERE "_s + first, u"SELECT COUNT(*) FROM kr"_s});
    otherWrites = true;
    server().injectFault(Fault::LoseAnswer, 1);  // the commit
    EXPECT_TRUE(tx.commit());
  }
  EXPECT_EQ(server().lastCommit(), Commit::DoneAfterLoss);
  EXPECT_EQ(inside->value(0).toString(), u"mio"_s) << "as the transaction read it";
  EXPECT_EQ(batched[0]->value(u"nombre"_s).toString(), u"mio"_s);
  EXPECT_EQ(batched[1]->value(0).toInt(), 3);
  EXPECT_EQ(outside->value(0).toString(), u"ajeno"_s) << "read outside a transaction: run again";
  EXPECT_TRUE(log_.empty());
}

// A server without MariaDB's own forms (MySQL 8 has none of them; here a
// relay spells them so that the server refuses them as such a server
// does): the optional statements that use them fail in silence, and what
// the kit must do there it does in forms both servers take. The server's
// facts are read in the session's first exchange, which goes once more only
// for the statement refused in front of them; the marker rows older than a
// day go, a commit whose answer was lost is settled, one that never arrived
// is told not done, and the session's own lock wait is as before.
TEST_F(Recovery, WithoutMariaDBsOwnFormsALostCommitIsStillSettled) {
  bench::LatencyProxy relay(u"127.0.0.1"_s, quint16(serverPort()));
  relay.respell(testsupport::mariaDbOwnForms());
  ASSERT_TRUE(relay.start());
  db().exec(u"INSERT INTO grabaciones (marca, fecha) VALUES ('vieja', NOW() - INTERVAL 2 DAY);"_s);
  Server s;
  s.setErrorHandler(log_.handler());
  ASSERT_TRUE(s.connect(tcp(at(relay.port()))));
  s.setCommitMarkers(kMarkers);
  const quint64 opened = s.exchangeCount();
  ASSERT_TRUE(s.execute(u"SET SESSION innodb_lock_wait_timeout=7"_s));
  EXPECT_EQ(s.exchangeCount() - opened, 2u)
      << "the session's first exchange sent once more, for idle_transaction_timeout alone";
  EXPECT_EQ(db().scalar(u"SELECT COUNT(*) FROM grabaciones WHERE marca='vieja'"_s), 0) << "deleted by age";
  EXPECT_EQ(s.commitMarkers(), kMarkers);
  EXPECT_EQ(s.query(u"SELECT @@session.innodb_lock_wait_timeout"_s)->value(0).toInt(), 7)
      << "the deletion's lock wait given back";
  ASSERT_TRUE(renameAll(s, u"a"_s));
  const qlonglong lockWait = db().scalar(u"SELECT @@global.innodb_lock_wait_timeout"_s);
  const struct {
    Fault fault;
    bool committed;
    Commit outcome;
  } cases[] = {{Fault::LoseAnswer, true, Commit::DoneAfterLoss}, {Fault::Drop, false, Commit::NotDoneAfterLoss}};
  int round = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.committed ? "its answer lost" : "never arrived");
    const QString prefix = u"m"_s + QString::number(++round);
    s.injectFault(c.fault, 5);  // BEGIN, three updates, the commit
    EXPECT_EQ(renameAll(s, prefix), c.committed);
    EXPECT_EQ(s.lastCommit(), c.outcome);
    EXPECT_EQ(count(u"nombre LIKE '"_s + prefix + u"%'"_s), c.committed ? 3 : 0);
    EXPECT_EQ(s.query(u"SELECT @@session.innodb_lock_wait_timeout"_s)->value(0).toLongLong(), lockWait)
        << "the settle's lock wait given back";
    EXPECT_TRUE(renameAll(s, u"a"_s)) << "the connection works afterwards";
  }
  EXPECT_TRUE(log_.empty());
}

TEST_F(Recovery, MarkerRowsTravelWithTheWritesAndTheNextSaveDeletesThem) {
  ASSERT_TRUE(renameAll(server(), u"a"_s));
  const quint64 exchanges = server().exchangeCount(), statements = server().statementCount();
  ASSERT_TRUE(renameAll(server(), u"b"_s));
  EXPECT_EQ(server().exchangeCount() - exchanges, 2u) << "BEGIN, the marker rows and the updates; COMMIT alone";
  EXPECT_EQ(server().statementCount() - statements, 5u) << "the marker rows are not the caller's statements";

  Server other;
  other.setErrorHandler(log_.handler());
  ASSERT_TRUE(other.connect(db().params()));
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(renameAll(server(), u"c"_s));
    ASSERT_TRUE(renameAll(other, u"d"_s));
  }
  EXPECT_EQ(db().scalar(u"SELECT COUNT(*) FROM grabaciones"_s), 2) << "one row per session: its last save's";
  // A failed save keeps the rows to delete for the next one.
  server().injectFault(Fault::Fail, 2);
  EXPECT_FALSE(renameAll(server(), u"e"_s));
  EXPECT_EQ(takeErrors(), std::vector<unsigned>{kit::db::kInjectedFault});
  ASSERT_TRUE(renameAll(server(), u"f"_s));
  EXPECT_EQ(db().scalar(u"SELECT COUNT(*) FROM grabaciones"_s), 2);
  EXPECT_EQ(db().scalar(u"SELECT COUNT(*) FROM grabaciones WHERE marca REGEXP '^[0-9a-f]{32}$'"_s), 2);

  // A transaction that wrote nothing sends nothing, marker rows included.
  const quint64 idle = server().exchangeCount();
  {
    kit::db::Transaction tx(server(), kMarkers);
    EXPECT_TRUE(tx.commit());
  }
  EXPECT_EQ(server().exchangeCount(), idle);
}

// Rows older than a day are of no use to anyone: the first exchange after
// the session names its marker table deletes them, at no cost of its own; a
// younger row of another client, which it may still read to settle a lost
// commit, stays.
TEST_F(Recovery, MarkerRowsOlderThanADayGoWithTheFirstExchange) {
  db().exec(u"INSERT INTO grabaciones (marca, fecha) VALUES ('vieja', NOW() - INTERVAL 2 DAY),"
            " ('muy vieja', NOW() - INTERVAL 400 DAY), ('de otro cliente', NOW() - INTERVAL 23 HOUR);"_s);
  Server s;
  s.setErrorHandler(log_.handler());
  ASSERT_TRUE(s.connect(db().params()));
  s.setCommitMarkers(kMarkers);
  const quint64 exchanges = s.exchangeCount(), statements = s.statementCount();
  EXPECT_TRUE(s.execute(u"UPDATE kr SET cantidad=cantidad+1"_s));
  EXPECT_EQ(s.exchangeCount() - exchanges, 1u);
  EXPECT_EQ(s.statementCount() - statements, 1u);
  EXPECT_EQ(db().rows(u"SELECT marca FROM grabaciones ORDER BY marca"_s),
            (std::vector<QStringList>{{u"de otro cliente"_s}}));
  EXPECT_EQ(s.commitMarkers(), kMarkers);
  ASSERT_TRUE(renameAll(s, u"s"_s));
  EXPECT_EQ(db().scalar(u"SELECT COUNT(*) FROM grabaciones"_s), 2) << "its own and the other client's";
  EXPECT_TRUE(log_.empty());
}

// An account that may read the marker table but not write there saves as
// with no table: told at its first marker row, the save goes on without it
// (one exchange more, once), nothing is reported, and a commit whose answer
// is lost can only be told unknown.
TEST_F(Recovery, AnAccountThatMayNotWriteMarkerRowsSavesWithoutThem) {
  const QString account = u"kmarca_"_s + QString::number(::getpid());
  db().exec(u"CREATE USER '"_s + account + u"'@'localhost'"_s);
  db().exec(u"GRANT ALL ON "_s + db().name() + u".kr TO '"_s + account + u"'@'localhost'"_s);
  db().exec(u"GRANT SELECT ON "_s + db().name() + u".grabaciones TO '"_s + account + u"'@'localhost'"_s);
  struct Dropped {
    QString account;
    ~Dropped() { testsupport::TestDatabase::instance().exec(u"DROP USER '"_s + account + u"'@'localhost'"_s); }
  } dropped{account};
  for (const bool probed : {false, true}) {
    SCOPED_TRACE(probed ? "found at the connection" : "found at the first save");
    Server s;
    s.setErrorHandler(log_.handler());
    ConnectParams p = db().params();
    p.user = account;
    ASSERT_TRUE(s.connect(p));
    s.columnsOf(u"kr"_s);
    if (probed) {
      s.setCommitMarkers(kMarkers);
      EXPECT_TRUE(s.execute(u"SELECT 1"_s));
      EXPECT_TRUE(s.commitMarkers().isEmpty());
    }
    const quint64 first = s.exchangeCount();
    ASSERT_TRUE(renameAll(s, u"p"_s));
    EXPECT_EQ(s.exchangeCount() - first, probed ? 2u : 3u);
    EXPECT_EQ(count(u"nombre LIKE 'p%'"_s), 3);
    const quint64 second = s.exchangeCount();
    ASSERT_TRUE(renameAll(s, u"q"_s));
    EXPECT_EQ(s.exchangeCount() - second, 2u) << "as without a marker table";
    EXPECT_EQ(count(u"nombre LIKE 'q%'"_s), 3);
    s.injectFault(Fault::LoseAnswer, 5);  // BEGIN, three updates, the commit
    EXPECT_FALSE(renameAll(s, u"r"_s));
    EXPECT_EQ(s.lastCommit(), Commit::Unknown);
    EXPECT_EQ(takeErrors(), std::vector<unsigned>{kit::db::kCommitUnknown});
    EXPECT_EQ(count(u"nombre LIKE 'r%'"_s), 3) << "stored, though it could not be told";
    EXPECT_EQ(db().scalar(u"SELECT COUNT(*) FROM grabaciones"_s), 0);
  }
}

// A marker table refused once (being rebuilt, say) is not given up for the
// rest of the run: the next session tries it again, and a lost commit is
// settled by its row once more.
TEST_F(Recovery, TheMarkerTableRefusedIsTriedAgainOnTheNextSession) {
  db().exec(u"RENAME TABLE grabaciones TO grabaciones_fuera"_s);
  ASSERT_TRUE(renameAll(server(), u"a"_s)) << "saved without a marker row";
  EXPECT_TRUE(server().commitMarkers().isEmpty());
  db().exec(u"RENAME TABLE grabaciones_fuera TO grabaciones"_s);
  ASSERT_TRUE(renameAll(server(), u"b"_s));
  EXPECT_TRUE(server().commitMarkers().isEmpty()) << "not on the same session";
  endFromOutside(server());
  EXPECT_TRUE(server().execute(u"SELECT 1"_s));
  EXPECT_EQ(server().commitMarkers(), kMarkers);
  server().columnsOf(u"kr"_s);                 // read again on the new session
  server().injectFault(Fault::LoseAnswer, 5);  // BEGIN, three updates, the commit
  EXPECT_TRUE(renameAll(server(), u"c"_s));
  EXPECT_EQ(server().lastCommit(), Commit::DoneAfterLoss);
  EXPECT_EQ(count(u"nombre LIKE 'c%'"_s), 3);
  EXPECT_TRUE(log_.empty());
}

// The connection's states and what each lets a caller do, as their table
// says, on a server of the test's own that stops and starts again: Ended
// before it is opened and once the program ends it; Opening while a
// session's set-up runs; Open; and Lost once no session could be opened
// after a loss, told once. Lost, the connection is still the caller's:
// statements and transactions may be sent, and each tries to open a
// session first, so the first one after the server is back goes on.
TEST(ConnectionStates, EachLetsWhatItsTableSaysAndALostOneOpensAgainForTheNextStatement) {
  using Link = Server::Link;
  using Use = Server::Use;
  struct Row {
    bool send, begin, session;
  };
  const std::map<Link, Row> table = {
      {Link::Ended, {false, false, false}},
      {Link::Opening, {true, false, true}},
      {Link::Open, {true, true, true}},
      {Link::Lost, {true, true, false}},
  };
  const auto expectState = [&](Server& s, Link state, const char* name) {
    SCOPED_TRACE(name);
    EXPECT_EQ(s.link(), state);
    const Row& row = table.at(state);
    EXPECT_EQ(s.lets(Use::Send), row.send);
    EXPECT_EQ(s.lets(Use::Begin), row.begin);
    EXPECT_EQ(s.lets(Use::Session), row.session);
    EXPECT_EQ(s.threadId() != 0, row.session);
    EXPECT_EQ(!s.endpoint().isEmpty(), row.session);
  };
  testsupport::OwnServers servers;
  testsupport::OwnServer* own = servers.add();
  ASSERT_TRUE(servers.start());
  testsupport::ErrorLog log;
  Server s;
  s.setErrorHandler(log.handler());
  expectState(s, Link::Ended, "not opened yet");
  EXPECT_FALSE(s.execute(u"SELECT 1"_s));
  EXPECT_FALSE(kit::db::Transaction(s).active());
  EXPECT_EQ(log.numbers(), (std::vector<unsigned>{kit::db::kNotConnected, kit::db::kNotConnected}));
  log.clear();

  int setups = 0;
  s.setSessionSetup([&](Server& in) {
    ++setups;
    expectState(in, Link::Opening, "its set-up runs");
    return in.execute(u"SET @sesion = 'lista'"_s);
  });
  ASSERT_TRUE(s.connect(own->params()));
  expectState(s, Link::Open, "opened");
  ASSERT_TRUE(s.execute(u"CREATE DATABASE estados"_s));
  ASSERT_TRUE(s.execute(u"CREATE TABLE estados.t (sql_rowid INT AUTO_INCREMENT PRIMARY KEY, n INT) ENGINE=InnoDB"_s));

  // The server stops: the next statement finds its session gone, and no
  // session opens.
  ASSERT_TRUE(servers.stop(own));
  EXPECT_FALSE(s.execute(u"INSERT INTO estados.t (n) VALUES (1)"_s));
  expectState(s, Link::Lost, "no session opened after the loss");
  ASSERT_EQ(log.errors.size(), 1u) << "told once";
  EXPECT_TRUE(log.errors[0].connecting);
  log.clear();
  EXPECT_FALSE(s.execute(u"INSERT INTO estados.t (n) VALUES (2)"_s));
  {
    kit::db::Transaction tx(s);
    EXPECT_TRUE(tx.active()) << "a transaction may begin: it goes on the session opened for it";
    EXPECT_FALSE(s.execute(u"INSERT INTO estados.t (n) VALUES (3)"_s));
    EXPECT_FALSE(tx.commit());
  }
  expectState(s, Link::Lost, "still none");
  EXPECT_TRUE(log.empty()) << "nothing more is told";

  // The server is back: a transaction begun while lost goes on the session
  // opened for its first statement.
  ASSERT_TRUE(servers.start());
  {
    kit::db::Transaction tx(s);
    EXPECT_TRUE(s.execute(u"INSERT INTO estados.t (n) VALUES (4)"_s));
    EXPECT_TRUE(tx.commit());
  }
  expectState(s, Link::Open, "opened again");
  EXPECT_EQ(s.query(u"SELECT GROUP_CONCAT(n) FROM estados.t"_s)->value(0).toString(), u"4"_s);
  EXPECT_EQ(s.query(u"SELECT @sesion"_s)->value(0).toString(), u"lista"_s);
  // (A server just started may still lose a session while its set-up runs:
  // the kit opens another, without a word.)
  EXPECT_GE(setups, 2) << "the session opened again ran its set-up";
  EXPECT_TRUE(log.empty());

  s.end();
  expectState(s, Link::Ended, "ended by the program");
  EXPECT_FALSE(s.execute(u"SELECT 1"_s));
  EXPECT_EQ(log.numbers(), std::vector<unsigned>{kit::db::kNotConnected});
}

// A connection through a relay that can stop passing anything on.
class StalledLink : public Recovery {
 protected:
  void SetUp() override {
    Recovery::SetUp();
    relay_ = std::make_unique<bench::LatencyProxy>(u"127.0.0.1"_s, quint16(serverPort()));
    ASSERT_TRUE(relay_->start());
    ConnectParams p = tcp(at(relay_->port()));
    p.connectTimeoutSeconds = 1;
    p.readTimeoutSeconds = 1;
    p.writeTimeoutSeconds = 1;
    // The server keeps a session that waits for its client, however long:
    // what the link holds may reach it late.
    p.idleTransactionSeconds = 0;
    remote_.setErrorHandler(remoteLog_.handler());
    ASSERT_TRUE(remote_.connect(p));
  }
  void TearDown() override {
    remote_.end();
    relay_.reset();
    Recovery::TearDown();
  }
  std::unique_ptr<bench::LatencyProxy> relay_;
  Server remote_;
  testsupport::ErrorLog remoteLog_;
};

TEST_F(StalledLink, ACommitWhoseOutcomeCannotBeFoundOutIsUnknown) {
  kit::db::Transaction tx(remote_, kMarkers);
  ASSERT_TRUE(remote_.update(u"kr"_s, {u"nombre"_s}, {u"quizas"_s}, u"sql_rowid="_s + QString::number(ids_[0])));
  // The COMMIT leaves and the link goes silent: no answer, and no new
  // connection to ask through.
  relay_->setStalled(true);
  EXPECT_FALSE(tx.commit());
  EXPECT_EQ(remote_.lastCommit(), Commit::Unknown);
  ASSERT_FALSE(remoteLog_.errors.empty());
  EXPECT_EQ(remoteLog_.errors.back().number, unsigned(kit::db::kCommitUnknown));
  // Rightly so: the link comes back, the COMMIT it held reaches the server.
  relay_->setStalled(false);
  EXPECT_TRUE(QTest::qWaitFor([&] { return count(u"nombre='quizas'"_s) == 1; }, 10'000))
      << "the transaction committed after the client had given up on it";
}

// A link that goes silent without closing (a Wi-Fi, a NAT that forgot it)
// leaves the server's side of the session open, holding the transaction's
// rows. When the session opened again reaches the same server (here by
// another way to it), it ends that one first: the commit lost on its way is
// known not done, and the save's repeat is stored at once. A session on
// another node of a cluster is never ended by its thread id, which there
// names another session or none; that node's cluster aborts the old
// transaction once a write of the new session reaches it.
TEST_F(StalledLink, ASessionGivenUpOnHoldsNoRowsOnceTheNextOneReachesItsServer) {
  Server client;
  client.setErrorHandler(log_.handler());
  ConnectParams p = tcp(at(relay_->port()) + u',' + at(testsupport::nodeParams(3).port));
  p.readTimeoutSeconds = 1;
  ASSERT_TRUE(client.connect(p));
  const QString row = u"sql_rowid="_s + QString::number(ids_[0]);
  ASSERT_TRUE(client.execute(u"SELECT 1"_s));
  const unsigned long old = client.threadId();
  {
    kit::db::Transaction tx(client, kMarkers);
    ASSERT_TRUE(client.update(u"kr"_s, {u"nombre"_s}, {u"perdido"_s}, row));
    relay_->silenceOpenLinks();
    EXPECT_FALSE(tx.commit());
  }
  EXPECT_EQ(client.endpoint(), at(testsupport::nodeParams(3).port));
  EXPECT_EQ(client.lastCommit(), Commit::NotDoneAfterLoss) << "settled at once, nothing held the marker row";
  EXPECT_TRUE(log_.empty());
  const auto alive = [&] {
    return db().scalar(u"SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID="_s + QString::number(old));
  };
  if (testsupport::onCluster()) {
    EXPECT_EQ(alive(), 1) << "a session of another node is not ended by its thread id";
    db().exec(u"KILL CONNECTION "_s + QString::number(old));
  } else {
    EXPECT_TRUE(sessionGone(old)) << "the session given up on was ended on its server";
  }
  // The server's own lock wait made short: a row still held fails the repeat.
  ASSERT_TRUE(client.execute(u"SET SESSION innodb_lock_wait_timeout=5"_s));
  QElapsedTimer t;
  t.start();
  {
    kit::db::Transaction tx(client, kMarkers);
    EXPECT_TRUE(client.update(u"kr"_s, {u"nombre"_s}, {u"repetido"_s}, row));
    EXPECT_TRUE(tx.commit());
  }
  EXPECT_LT(t.elapsed(), 2'000) << "the repeat is stored at once";
  EXPECT_EQ(count(u"nombre='repetido'"_s), 1);
  EXPECT_EQ(count(u"nombre='perdido'"_s), 0);
  EXPECT_TRUE(log_.empty());
}

// A session given up on is ended from the next one only where the server
// shows the values of its own that the session's server showed: its unique
// id and, on a cluster node, the node's UUID, besides the id, host name,
// port and start that cloned machines started together share; and only
// while the session of that number comes from the address and port the
// server showed for the old one (off a cluster, a clone's unique id can be
// its original's). Here the next
// session reaches the same server by a second relay; that relay has the
// server read the old session's values as another's would be (a clone's),
// or the first one keeps them from being read (a server without them):
// then the session is left to the server's idle time-out. Either way the
// next session's first exchange is the one it always is.
TEST_F(StalledLink, ASessionGivenUpOnIsEndedOnlyWhereItsServersOwnValuesAreShown) {
  const QByteArray uid = db().text(u"SELECT @@server_uid"_s).toLatin1();
  const QByteArray node =
      db().text(u"SELECT IFNULL((SELECT VARIABLE_VALUE FROM information_schema.GLOBAL_STATUS"
                " WHERE VARIABLE_NAME='WSREP_GCOMM_UUID'),'')"_s).toLatin1();
  ASSERT_FALSE(uid.isEmpty());
  EXPECT_EQ(node.isEmpty(), !testsupport::onCluster());
  // As many characters, another value, whatever the letter case.
  const auto another = [](QByteArray value) {
    if (!value.isEmpty()) value[0] = value[0] == '0' ? '1' : '0';
    return value;
  };
  // And one that differs in its letter case alone, which is another value too.
  const auto otherCase = [](QByteArray value) {
    for (char& c : value)
      if (std::isalpha(static_cast<unsigned char>(c))) {
        c = char(std::isupper(static_cast<unsigned char>(c)) ? std::tolower(c) : std::toupper(c));
        break;
      }
    return value;
  };
  using Words = std::vector<std::pair<QByteArray, QByteArray>>;
  const struct {
    const char* name;
    Words first, next;  // what the relay of each session respells
    bool ended;
  } cases[] = {
      {"the same server", {}, {}, true},
      {"a server of another unique id", {}, {{uid, another(uid)}}, false},
      {"a server whose unique id differs in letter case", {}, {{uid, otherCase(uid)}}, false},
      {"a node of another UUID", {}, {{node, another(node)}}, false},
      {"a node whose UUID differs in letter case", {}, {{node, otherCase(node)}}, false},
      {"a server that shows neither", {{"'server_uid'", "'server_uix'"}, {"'wsrep_gcomm_uuid'", "'wsrep_gcomm_uuix'"}},
       {}, false},
      // A clone that shows all the values of its own (off a cluster, its
      // server_uid), whose session of that number is another client's.
      {"a server whose session of that number comes from another address", {},
       {{" AND HOST=BINARY '", " AND HOST<>BINARY'"}}, false},
      // The old session's address was not read at its start.
      {"a session whose address was not read", {{"WHERE ID=CONNECTION_ID()", "WHERE 0 =CONNECTION_ID()"}}, {}, false},
  };
  std::optional<quint64> exchanges;
  for (const auto& c : cases) {
    // No node UUID off a cluster (and an id without letters has no other case).
    if (c.next.size() == 1 && c.next[0].first == c.next[0].second) continue;
    SCOPED_TRACE(c.name);
    bench::LatencyProxy first(u"127.0.0.1"_s, quint16(serverPort())), next(u"127.0.0.1"_s, quint16(serverPort()));
    first.respell(c.first);
    next.respell(c.next);
    ASSERT_TRUE(first.start() && next.start());
    Server client;
    client.setErrorHandler(log_.handler());
    ConnectParams p = tcp(at(first.port()) + u',' + at(next.port()));
    p.readTimeoutSeconds = 1;
    ASSERT_TRUE(client.connect(p));
    ASSERT_TRUE(client.execute(u"SELECT 1"_s));
    const unsigned long old = client.threadId();
    const quint64 before = client.exchangeCount();
    // The link goes silent: the next read is given up on after the read
    // time-out, and the session after it is opened through the next relay.
    first.silenceOpenLinks();
    client.query(u"SELECT 2"_s);
    log_.clear();
    ASSERT_TRUE(client.execute(u"SELECT 3"_s));
    EXPECT_EQ(client.endpoint(), at(next.port()));
    EXPECT_NE(client.threadId(), old);
    if (!exchanges) exchanges = client.exchangeCount() - before;
    EXPECT_EQ(client.exchangeCount() - before, *exchanges) << "no exchange more for the old session";
    if (c.ended) {
      EXPECT_TRUE(sessionGone(old)) << "ended on its server";
    } else {
      QTest::qWait(500);
      EXPECT_EQ(db().scalar(u"SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE COMMAND<>'Killed' AND ID="_s +
                            QString::number(old)),
                1)
          << "another server's session of that number is never ended";
      db().exec(u"KILL CONNECTION "_s + QString::number(old));
      EXPECT_TRUE(sessionGone(old));
    }
    EXPECT_TRUE(log_.empty());
    client.end();
  }
}

// A session given up on that no later session reaches (its client is gone,
// or opened again elsewhere): the server ends it once it has waited idle in
// its transaction for the session's time-out, and its rows are free.
TEST_F(StalledLink, ATransactionLeftIdleIsEndedByTheServerAndHoldsNoRows) {
  Server client;
  client.setErrorHandler(log_.handler());
  ConnectParams p = tcp(at(relay_->port()));
  p.readTimeoutSeconds = 1;
  p.idleTransactionSeconds = 2;
  ASSERT_TRUE(client.connect(p));
  const QString row = u"sql_rowid="_s + QString::number(ids_[0]);
  Server other;
  other.setErrorHandler(log_.handler());
  ASSERT_TRUE(other.connect(db().params()));
  ASSERT_TRUE(other.execute(u"SET SESSION innodb_lock_wait_timeout=20"_s));
  {
    kit::db::Transaction tx(client, kMarkers);
    ASSERT_TRUE(client.update(u"kr"_s, {u"nombre"_s}, {u"abandonado"_s}, row));
    relay_->silenceOpenLinks();
    QElapsedTimer t;
    t.start();
    EXPECT_TRUE(other.execute(u"UPDATE kr SET nombre='otro' WHERE "_s + row));
    EXPECT_LT(t.elapsed(), 8'000) << "the row was free once the session's time-out had passed";
  }
  EXPECT_EQ(count(u"nombre='otro'"_s), 1);
  EXPECT_EQ(count(u"nombre='abandonado'"_s), 0);
  EXPECT_TRUE(log_.empty());
}

// A roll-back that meets a lost connection, or that the server refuses:
// either way the next exchange opens a session again, and when that cannot
// be done it is told, as after any loss.
TEST_F(StalledLink, AFailedReconnectionAfterARollBackIsTold) {
  const struct {
    const char* name;
    Fault fault;
    std::vector<unsigned> before;  // what the roll-back itself reports
  } cases[] = {
      {"its answer lost", Fault::LoseAnswer, {}},
      {"refused", Fault::Fail, {kit::db::kInjectedFault}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      kit::db::Transaction tx(remote_, kMarkers);
      ASSERT_TRUE(remote_.update(u"kr"_s, {u"nombre"_s}, {u"deshecho"_s}, u"sql_rowid="_s + QString::number(ids_[0])));
      remote_.injectFault(c.fault, 1);  // the ROLLBACK
      tx.rollback();
    }
    EXPECT_EQ(remoteLog_.numbers(), c.before);
    remoteLog_.clear();
    relay_->setStalled(true);
    EXPECT_FALSE(remote_.query(u"SELECT nombre FROM kr"_s)->ok());
    ASSERT_EQ(remoteLog_.errors.size(), 1u) << "the connection could not be opened again: told";
    EXPECT_TRUE(remoteLog_.errors[0].connecting);
    remoteLog_.clear();
    relay_->setStalled(false);
    EXPECT_EQ(remote_.query(u"SELECT COUNT(*) FROM kr WHERE nombre='deshecho'"_s)->value(0).toInt(), 0);
  }
}

TEST_F(StalledLink, AWaitPastTheThresholdIsToldUntilTheAnswerComes) {
  std::vector<Server::Wait> told;
  QElapsedTimer since;
  qint64 begunAfter = -1;
  remote_.setWaitHandler(
      [&](Server::Wait w) {
        told.push_back(w);
        if (w == Server::Wait::Begin) {
          begunAfter = since.elapsed();
          EXPECT_FALSE(remote_.execute(u"SELECT 2"_s)) << "nothing else may use the connection meanwhile";
        }
        if (std::count(told.begin(), told.end(), Server::Wait::Tick) == 3) relay_->setStalled(false);
      },
      300);
  ASSERT_TRUE(remote_.execute(u"SELECT 1"_s));
  EXPECT_TRUE(told.empty()) << "a quick answer is not a wait";

  relay_->setStalled(true);
  since.start();
  auto q = remote_.query(u"SELECT nombre FROM kr ORDER BY cantidad"_s);
  EXPECT_TRUE(q->ok());
  EXPECT_EQ(q->rowCount(), 3);
  ASSERT_GE(told.size(), 5u);
  EXPECT_EQ(told.front(), Server::Wait::Begin);
  EXPECT_GE(begunAfter, 300);
  EXPECT_EQ(told.back(), Server::Wait::End);
  EXPECT_EQ(std::count(told.begin(), told.end(), Server::Wait::Begin), 1);
  EXPECT_EQ(remoteLog_.numbers(), std::vector<unsigned>{kit::db::kBusy});
}

}  // namespace
