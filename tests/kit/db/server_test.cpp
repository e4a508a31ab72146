/*
 * Tests kit::db::Server against a live database. The fixture gives each test a fresh table kt, a
 * side connection db() for preparing and checking rows, the server() under test, and
 * log_/takeErrors() for the error numbers reported. Covered: cursor-style queries, inserts and
 * updates that write blanks as NULL and trim short texts, Windows-1252 round trips, refusing
 * statements before anything is sent, reopening a lost connection, rolling back transactions, and
 * records that outlive their query.
 */
#include <gtest/gtest.h>

#include "database.h"
#include "kit/db/cp1252.h"
#include "kit/db/server.h"

using kit::db::Server;
using testsupport::DbTest;

namespace {

// Fixture that rebuilds kt before every test, so rows and auto-increment ids never carry over
// between tests.
class ServerTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    // The table is latin1 so that texts are stored as single bytes, which the HEX comparison in
    // the code-page test depends on.
    db().exec(QStringLiteral(
        "DROP TABLE IF EXISTS kt;\n"
        "CREATE TABLE kt (sql_rowid INT AUTO_INCREMENT PRIMARY KEY, nombre VARCHAR(30), fecha DATE,"
        " nota TEXT, archivo LONGBLOB, cantidad INT NOT NULL DEFAULT 0, precio DECIMAL(8,2),"
        " raw VARBINARY(300), texto VARCHAR(300)) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE latin1_spanish_ci;"));
  }
};

// Rows come back ordered by cantidad 1, 2, 3. Column names match regardless of case, and recNo
// counts from 1.
TEST_F(ServerTest, QueryReadsRowsAndMovesLikeACursor) {
  db().exec(QStringLiteral("INSERT INTO kt (nombre, fecha, cantidad, precio) VALUES"
                           " ('uno','2025-03-05',1,6.5), (NULL,'0000-00-00',2,NULL), ('tres',NULL,3,0);"));
  auto q = server().query(QStringLiteral("SELECT * FROM kt ORDER BY cantidad"));
  ASSERT_TRUE(q->ok());
  ASSERT_EQ(q->rowCount(), 3);
  EXPECT_EQ(q->recNo(), 1);
  EXPECT_FALSE(q->eof());
  EXPECT_EQ(q->value(QStringLiteral("NOMBRE")).toString(), QStringLiteral("uno"));
  EXPECT_EQ(q->value(QStringLiteral("fecha")).toDate(), QDate(2025, 3, 5));
  EXPECT_DOUBLE_EQ(q->value(QStringLiteral("precio")).toDouble(), 6.5);
  q->next();
  EXPECT_TRUE(q->value(QStringLiteral("nombre")).isNull());
  EXPECT_EQ(q->value(QStringLiteral("nombre")).toString(), QString());
  // A zero date and a NULL date (next row) both read as an invalid QDate.
  EXPECT_FALSE(q->value(QStringLiteral("fecha")).toDate().isValid()) << "0000-00-00 reads as no date";
  q->next();
  EXPECT_FALSE(q->value(QStringLiteral("fecha")).toDate().isValid());
  q->next();
  // Stepping past the last row sets eof but leaves recNo on row 3 instead of moving it to 4.
  EXPECT_TRUE(q->eof());
  EXPECT_EQ(q->recNo(), 3);
  q->goTo(2);
  EXPECT_EQ(q->value(QStringLiteral("cantidad")).toInt(), 2);
  q->first();
  // Stepping back from the first row sets bof.
  q->prev();
  EXPECT_TRUE(q->bof());
  EXPECT_TRUE(q->locate(QStringLiteral("nombre"), QStringLiteral("tres")));
  EXPECT_EQ(q->recNo(), 3);
  // An unknown column reads as an empty string rather than failing.
  EXPECT_EQ(q->value(QStringLiteral("no_such_column")).toString(), QString());
  EXPECT_EQ(q->fill().size(), 3u);
}

// A statement naming a missing column gives an empty result on which moves and reads do nothing,
// and reports server error 1054 exactly once.
TEST_F(ServerTest, FailedQueryIsEmptyAndReported) {
  auto q = server().query(QStringLiteral("SELECT nada FROM kt"));
  EXPECT_FALSE(q->ok());
  EXPECT_EQ(q->rowCount(), 0);
  EXPECT_TRUE(q->eof());
  q->next();
  q->goTo(5);
  EXPECT_EQ(q->value(QStringLiteral("nada")).toString(), QString());
  EXPECT_EQ(takeErrors(), std::vector<unsigned>{1054});
}

// Expected values: a blank string, an invalid date, a null string and an empty byte array are all
// stored as NULL, and "  Ana  " is stored trimmed. db().rows() shows NULL as the text "NULL".
TEST_F(ServerTest, InsertWritesBlanksAndEmptyDatesAsNullAndTrimsTexts) {
  ASSERT_TRUE(server().insert(QStringLiteral("kt"),
                              {QStringLiteral("nombre"), QStringLiteral("fecha"), QStringLiteral("nota"),
                               QStringLiteral("archivo"), QStringLiteral("texto")},
                              {QStringLiteral("   "), QDate(), QString(), QByteArray(), QStringLiteral("  Ana  ")}));
  const quint64 id = server().lastInsertId();
  EXPECT_GT(id, 0u);
  auto rows = db().rows(QStringLiteral("SELECT nombre, fecha, nota, archivo, texto FROM kt WHERE sql_rowid=%1").arg(id));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0], (QStringList{QStringLiteral("NULL"), QStringLiteral("NULL"), QStringLiteral("NULL"),
                                  QStringLiteral("NULL"), QStringLiteral("Ana")}));

  // Long texts and contents are written exactly as they are.
  QByteArray bytes;
  // Every byte value 0..255, including zero, so any truncation or translation of the blob would
  // show.
  for (int i = 0; i < 256; ++i) bytes.append(char(i));
  // Unlike the trimmed VARCHAR above, the TEXT column keeps leading and trailing spaces and the
  // CRLF.
  const QString memo = QStringLiteral("  línea 1\r\n  línea 2  ");
  ASSERT_TRUE(server().insert(QStringLiteral("kt"), {QStringLiteral("nota"), QStringLiteral("archivo")},
                              {memo, bytes}));
  const quint64 id2 = server().lastInsertId();
  EXPECT_GT(id2, id);
  auto q = server().query(QStringLiteral("SELECT nota, archivo FROM kt WHERE sql_rowid=%1").arg(id2));
  EXPECT_EQ(q->value(QStringLiteral("nota")).toString(), memo);
  EXPECT_EQ(q->value(QStringLiteral("archivo")).toBytes(), bytes);
}

// Reusing an id that was just handed out is bound to hit the primary key. The failed insert must
// reset lastInsertId to 0 rather than keep the earlier id.
TEST_F(ServerTest, AFailedInsertHasNoInsertId) {
  ASSERT_TRUE(server().insert(QStringLiteral("kt"), {QStringLiteral("nombre")}, {QStringLiteral("a")}));
  const quint64 taken = server().lastInsertId();
  ASSERT_GT(taken, 0u);
  // The id just taken (a cluster does not hand out consecutive ids).
  EXPECT_FALSE(server().insert(QStringLiteral("kt"), {QStringLiteral("sql_rowid")}, {qlonglong(taken)}));
  EXPECT_EQ(server().lastInsertId(), 0u);
  EXPECT_EQ(takeErrors(), std::vector<unsigned>{1062});
}

TEST_F(ServerTest, EveryWindows1252ByteRoundTripsThroughInsertAndSelect) {
  QByteArray all;
  // Bytes 1..255 wrapped as 'x', 1..255, 0, 'y': 258 bytes, which fits VARCHAR(300). The non-space
  // ends keep trimming from removing the tab, newline and other control bytes next to them.
  for (int i = 1; i < 256; ++i) all.append(char(i));
  all.prepend('x');
  all.append(char(0));
  all.append('y');
  const QString text = kit::db::fromCp1252(all);
  ASSERT_TRUE(server().insert(QStringLiteral("kt"), {QStringLiteral("texto")}, {text}));
  auto q = server().query(QStringLiteral("SELECT texto, HEX(texto) AS h FROM kt"));
  EXPECT_EQ(q->value(QStringLiteral("texto")).toString(), text);
  // HEX of the stored value must equal the original bytes, which proves each byte survived the
  // text conversion one to one.
  EXPECT_EQ(q->value(QStringLiteral("h")).toString(), QString::fromLatin1(all.toHex().toUpper()));
  // The same text in a hand-built statement, escaped once.
  ASSERT_TRUE(server().execute(u"UPDATE kt SET nombre=" + kit::db::sqlLiteral(text.left(30))));
  EXPECT_EQ(db().text(QStringLiteral("SELECT nombre FROM kt")), text.left(30));
}

// '✓' has no Windows-1252 byte. An unchanged statementCount shows the refusal happens locally,
// with the kit's own number instead of a server error.
TEST_F(ServerTest, TextsOutsideTheCodePageAreRefusedBeforeAnythingIsSent) {
  const quint64 before = server().statementCount();
  EXPECT_FALSE(server().execute(QStringLiteral("UPDATE kt SET nombre='✓'")));
  EXPECT_EQ(server().statementCount(), before);
  EXPECT_EQ(takeErrors(), std::vector<unsigned>{kit::db::kNotRepresentable});
}

TEST_F(ServerTest, UpdateNamingAnUnknownColumnSendsNothing) {
  // An update that matches no row still counts as success.
  ASSERT_TRUE(server().update(QStringLiteral("kt"), {QStringLiteral("nombre")}, {QStringLiteral("a")},
                              QStringLiteral("nombre='nadie'")));
  const quint64 before = server().statementCount();
  // The unknown column is caught by the kit, as shown by kUnknownColumn instead of the server's
  // 1054 and by no statement being counted.
  EXPECT_FALSE(server().update(QStringLiteral("kt"), {QStringLiteral("nombre"), QStringLiteral("no_existe")},
                               {QStringLiteral("a"), 1}, QStringLiteral("sql_rowid=1")));
  EXPECT_EQ(server().statementCount(), before);
  EXPECT_EQ(takeErrors(), std::vector<unsigned>{kit::db::kUnknownColumn});
}

TEST_F(ServerTest, UpdateWritesByColumnType) {
  db().exec(QStringLiteral("INSERT INTO kt (nombre, fecha, cantidad) VALUES ('a','2020-01-01',5);"));
  // Expected values: " D'Agostino " is trimmed and its quote escaped, the invalid date becomes
  // NULL, true becomes 1 in the INT column, and 7.25 lands exactly in DECIMAL(8,2).
  ASSERT_TRUE(server().update(QStringLiteral("kt"),
                              {QStringLiteral("nombre"), QStringLiteral("fecha"), QStringLiteral("cantidad"),
                               QStringLiteral("precio")},
                              {QStringLiteral(" D'Agostino "), QDate(), true, 7.25}, QStringLiteral("cantidad=5")));
  EXPECT_EQ(db().rows(QStringLiteral("SELECT nombre, fecha, cantidad, precio FROM kt"))[0],
            (QStringList{QStringLiteral("D'Agostino"), QStringLiteral("NULL"), QStringLiteral("1"),
                         QStringLiteral("7.25")}));
}

TEST_F(ServerTest, LostConnectionIsReopenedAndOpenQueriesRunAgain) {
  int setups = 0;
  // The setup callback runs on every connect, so counting its calls shows whether a reconnect
  // replayed the session settings.
  server().setSessionSetup([&](Server& s) {
    ++setups;
    return s.execute(QStringLiteral("SET @sesion = 'lista'"));
  });
  ASSERT_TRUE(server().connect(db().params()));
  ASSERT_EQ(setups, 1);
  db().exec(QStringLiteral("INSERT INTO kt (nombre) VALUES ('a'),('b'),('c');"));
  auto q = server().query(QStringLiteral("SELECT nombre FROM kt ORDER BY nombre"));
  // The query is left on row 2 ('b'), and the side connection then adds 'd', so a re-run can be
  // told apart from the old result.
  q->goTo(2);
  db().exec(QStringLiteral("INSERT INTO kt (nombre) VALUES ('d');"));

  const unsigned long before = server().threadId();
  // A Drop fault on the next statement makes it meet a lost connection.
  server().injectFault(Server::Fault::Drop, 1);

  EXPECT_FALSE(server().execute(QStringLiteral("UPDATE kt SET cantidad=9")))
      << "the statement that met the loss is not repeated";
  EXPECT_TRUE(log_.empty()) << "a lost connection is not reported";
  EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM kt WHERE cantidad=9")), 0);
  // A new thread id means a new session was opened. @sesion is a per-session variable, so reading
  // 'lista' later proves the setup ran on that new session.
  EXPECT_NE(server().threadId(), before);
  EXPECT_EQ(setups, 2) << "the session settings are sent again";
  EXPECT_EQ(q->rowCount(), 4) << "open queries run again";
  EXPECT_EQ(q->recNo(), 2);
  // Rows re-read as a, b, c, d, and the position is kept by row number, so row 2 is still 'b'.
  EXPECT_EQ(q->value(0).toString(), QStringLiteral("b"));
  auto s = server().query(QStringLiteral("SELECT @sesion"));
  EXPECT_EQ(s->value(0).toString(), QStringLiteral("lista"));
}

TEST_F(ServerTest, AFailedStatementRollsTheWholeTransactionBack) {
  using Fault = Server::Fault;
  // Each fault kind is injected at each position 1..4. The counting starts after BEGIN, so
  // positions 1-3 hit the inserts and 4 hits the commit.
  for (Fault fault : {Fault::Fail, Fault::Drop}) {
    for (int failing = 1; failing <= 4; ++failing) {
      db().exec(QStringLiteral("DELETE FROM kt;"));
      log_.clear();
      {
        kit::db::Transaction tx(server(), QStringLiteral("grabaciones"));
        ASSERT_TRUE(tx.active());
        server().injectFault(fault, quint64(failing));
        bool ok = true;
        for (int i = 0; i < 3; ++i)
          ok = server().insert(QStringLiteral("kt"), {QStringLiteral("nombre")}, {QStringLiteral("n%1").arg(i)}) && ok;
        const bool committed = tx.commit();
        // The fourth statement is the commit itself.
        EXPECT_FALSE(committed) << "fault " << int(fault) << " at " << failing;
        // At positions 1-3 some insert must have failed. At 4 all inserts succeed and only the
        // commit fails.
        EXPECT_FALSE(ok && failing < 4);
      }
      // Clearing the fault keeps it from firing on the checks that follow.
      server().injectFault(Fault::None, 0);
      EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM kt")), 0)
          << "fault " << int(fault) << " at statement " << failing;
      EXPECT_FALSE(server().inTransaction());
      // Only an injected Fail is reported. A dropped connection is handled silently, as in the
      // reconnect test.
      if (fault == Fault::Fail) {
        EXPECT_EQ(log_.numbers(), std::vector<unsigned>{kit::db::kInjectedFault});
      } else {
        EXPECT_TRUE(log_.empty());
      }
      log_.clear();
      // The connection works afterwards.
      EXPECT_TRUE(server().execute(QStringLiteral("SELECT 1")));
    }
  }
}

// Once a statement inside a transaction fails, later statements are refused without being sent or
// reported, so the only error is the 1054 from the bad insert.
TEST_F(ServerTest, StatementsAfterAFailureInsideATransactionAreNotSent) {
  kit::db::Transaction tx(server());
  EXPECT_TRUE(server().insert(QStringLiteral("kt"), {QStringLiteral("nombre")}, {QStringLiteral("a")}));
  EXPECT_FALSE(server().execute(QStringLiteral("INSERT INTO kt (nada) VALUES (1)")));
  const quint64 before = server().statementCount();
  EXPECT_FALSE(server().insert(QStringLiteral("kt"), {QStringLiteral("nombre")}, {QStringLiteral("b")}));
  EXPECT_EQ(server().statementCount(), before);
  EXPECT_FALSE(tx.commit());
  EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM kt")), 0);
  EXPECT_EQ(takeErrors(), std::vector<unsigned>{1054});
}

TEST_F(ServerTest, LeavingATransactionScopeWithoutCommitRollsBack) {
  {
    kit::db::Transaction tx(server());
    server().insert(QStringLiteral("kt"), {QStringLiteral("nombre")}, {QStringLiteral("a")});
  }
  EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM kt")), 0);
  {
    kit::db::Transaction tx(server());
    server().insert(QStringLiteral("kt"), {QStringLiteral("nombre")}, {QStringLiteral("a")});
    EXPECT_TRUE(tx.commit());
  }
  EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM kt")), 1);
}

TEST_F(ServerTest, StatementsWithoutAConnectionFailWithTheKitsNumber) {
  // After end(), both execute and query fail locally and each reports kNotConnected.
  server().end();
  EXPECT_FALSE(server().execute(QStringLiteral("SELECT 1")));
  auto q = server().query(QStringLiteral("SELECT 1"));
  EXPECT_FALSE(q->ok());
  EXPECT_EQ(takeErrors(), (std::vector<unsigned>{kit::db::kNotConnected, kit::db::kNotConnected}));
}

// Uses a standalone Server without the fixture so that the only errors logged come from this
// connect attempt.
TEST(ServerConnect, RefusedAccountIsReportedWhileConnecting) {
  testsupport::ErrorLog log;
  Server s;
  s.setErrorHandler(log.handler());
  auto p = testsupport::serverParams();
  // An account the server refuses gives 1045. The error is flagged as raised while connecting, and
  // the link ends up Ended.
  p.socket.clear();
  p.user = QStringLiteral("nadie");
  p.password = QStringLiteral("x");
  EXPECT_FALSE(s.connect(p));
  EXPECT_EQ(s.link(), kit::db::Server::Link::Ended);
  ASSERT_EQ(log.errors.size(), 1u);
  EXPECT_EQ(log.errors[0].number, 1045u);
  EXPECT_TRUE(log.errors[0].connecting);
}

}  // namespace

namespace {

// The records are copied out of a query that is destroyed before they are read.
TEST_F(ServerTest, RecordsOutliveTheirQuery) {
  db().exec(QStringLiteral("INSERT INTO kt (nombre, fecha, cantidad) VALUES ('uno','2025-03-05',1), ('dos',NULL,2);"));
  kit::db::Records rows;
  kit::db::Record first;
  {
    auto q = server().query(QStringLiteral("SELECT nombre, fecha, cantidad FROM kt ORDER BY cantidad"));
    rows = q->records();
    first = q->record();
  }
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(first.value(QStringLiteral("NOMBRE")).toString(), QStringLiteral("uno"));
  EXPECT_EQ(rows[1].value(QStringLiteral("cantidad")).toInt(), 2);
  EXPECT_FALSE(rows[1].value(QStringLiteral("fecha")).toDate().isValid());
  // set() changes an existing field and also adds a new one, "extra". The check on rows[0] shows
  // that an edit stays in its own row.
  rows[1].set(QStringLiteral("nombre"), QStringLiteral("Núñez"));
  rows[1].set(QStringLiteral("extra"), 5);
  EXPECT_EQ(rows[1].value(QStringLiteral("nombre")).toString(), QStringLiteral("Núñez"));
  EXPECT_EQ(rows[1].value(QStringLiteral("extra")).toInt(), 5);
  EXPECT_FALSE(rows[0].has(QStringLiteral("extra"))) << "rows of one query share names but not edits";
  // Record::make builds a record directly from name/value pairs.
  const auto made = kit::db::Record::make({{QStringLiteral("d"), QDate(2026, 3, 1)}, {QStringLiteral("b"), true}});
  EXPECT_EQ(made.value(QStringLiteral("d")).toDate(), QDate(2026, 3, 1));
  EXPECT_TRUE(made.value(QStringLiteral("b")).toBool());
}

}  // namespace
