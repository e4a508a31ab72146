// The connection's rules that hold whatever the server is set to: texts
// escaped the same way with and without NO_BACKSLASH_ESCAPES, the session's
// own sql_mode, refused updates, matched-row counting, time-outs on a link
// that stops answering and one report for a lost connection.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <cmath>
#include <limits>

#include "bench/proxy.h"
#include "database.h"
#include "kit/db/server.h"

using kit::db::Server;
using testsupport::DbTest;
using namespace Qt::StringLiterals;

namespace {

// SetUp runs before each test, so every test starts with a new km table holding three rows with
// cantidad 1, 2 and 3 and no precio.
class SessionModeTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    // Dropping the table first keeps each test free of earlier writes. The three rows give COUNT
    // 3, SUM(cantidad) 6 and COUNT(precio) 0, which the refused-writes test checks at its end.
    db().exec(u"DROP TABLE IF EXISTS km;\n"
              "CREATE TABLE km (sql_rowid INT AUTO_INCREMENT PRIMARY KEY, nombre VARCHAR(60), nota TEXT,"
              " cantidad INT, precio DECIMAL(8,2)) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE latin1_spanish_ci;\n"
              "INSERT INTO km (nombre, nota, cantidad) VALUES ('uno','n1',1),('dos','n2',2),('tres','n3',3);"_s);
  }
  // Reads the mode this session actually runs with, not the global one, so a global change shows
  // here only if the connection kept it.
  QString sessionMode(Server& s) {
    auto q = s.query(u"SELECT @@SESSION.sql_mode"_s);
    return q->value(0).toString();
  }
  // Returns name and note of every row except cantidad=2, ordered by cantidad. Comparing this
  // before and after a write exposes any text that broke out of its literal and widened the
  // condition.
  std::vector<QStringList> others() {
    return db().rows(u"SELECT nombre, nota FROM km WHERE cantidad<>2 ORDER BY cantidad"_s);
  }
};

// Sets the server's global sql_mode for the test and puts it back after.
struct GlobalMode {
  // The mode is pasted between apostrophes as it is given. Only sessions opened after this call
  // read the new global value.
  explicit GlobalMode(const QString& mode) {
    auto& db = testsupport::TestDatabase::instance();
    saved = db.text(u"SELECT @@GLOBAL.sql_mode"_s);
    db.exec(u"SET GLOBAL sql_mode='"_s + mode + u"';"_s);
  }
  // Restoring in the destructor puts the saved mode back even when an ASSERT ends the test early.
  ~GlobalMode() { testsupport::TestDatabase::instance().exec(u"SET GLOBAL sql_mode='"_s + saved + u"';"_s); }
  QString saved;
};

TEST_F(SessionModeTest, TextsRoundTripAndTouchOnlyTheirRowInEveryMode) {
  const QString nul(QChar(0));
  const struct {
    const char* name;
    QString text;
  } texts[] = {
      {"apostrophe", u"O'Brien"_s},
      {"always true", u"x' OR 1=1 -- "_s},
      {"always true, backslash", u"x\\' OR 1=1 -- "_s},
      {"second statement", u"'; DELETE FROM km; --"_s},
      {"backslash at the end", u"C:\\carpeta\\"_s},
      {"backslash before apostrophe", u"a\\'b"_s},
      {"comment sequences", u"a /* b */ c # d -- e"_s},
      {"quote", u"dijo \"sí\""_s},
      {"NUL inside", u"a"_s + nul + u"b"_s},
      {"line breaks", u"l1\r\nl2\nl3"_s},
      {"Ctrl-Z", u"a"_s + QChar(0x1A) + u"z"_s},
      {"percent and underscore", u"100% _x_"_s},
  };
  // "kit" means the session as the kit set it up. The second pass switches only this session to
  // NO_BACKSLASH_ESCAPES, where a backslash no longer escapes, and that mode stays for every text
  // that follows.
  for (const char* mode : {"kit", "NO_BACKSLASH_ESCAPES"}) {
    if (QByteArray(mode) != "kit") {
      ASSERT_TRUE(server().execute(u"SET SESSION sql_mode='NO_BACKSLASH_ESCAPES'"_s));
    }
    const auto before = others();
    for (const auto& t : texts) {
      SCOPED_TRACE(testing::Message() << mode << ": " << t.name);
      // nombre gets the text plain and nota gets it through memo. Both must reach only the row
      // with cantidad=2.
      ASSERT_TRUE(server().update(u"km"_s, {u"nombre"_s, u"nota"_s}, {t.text, kit::db::memo(t.text)},
                                  u"cantidad=2"_s));
      EXPECT_EQ(others(), before) << "only the addressed row changes";
      auto q = server().query(u"SELECT nombre, nota, cantidad FROM km WHERE nombre="_s + kit::db::sqlLiteral(t.text));
      ASSERT_EQ(q->rowCount(), 1) << "a hand-built condition finds exactly that row";
      EXPECT_EQ(q->value(u"cantidad"_s).toInt(), 2);
      // The test expects nombre back without outer blanks, while nota, a TEXT column, keeps the
      // text exactly. For example, "x' OR 1=1 -- " returns without its last space in nombre.
      EXPECT_EQ(q->value(u"nombre"_s).toString(), t.text.trimmed());
      EXPECT_EQ(q->value(u"nota"_s).toString(), t.text);
      // The inserted row with cantidad 9 is deleted again by a hand-built condition. A count of 3
      // then shows that the delete removed that row alone, and the next text starts from the same
      // table.
      ASSERT_TRUE(server().insert(u"km"_s, {u"nombre"_s, u"cantidad"_s}, {t.text, 9}));
      EXPECT_EQ(db().scalar(u"SELECT COUNT(*) FROM km WHERE cantidad=9 AND nombre="_s + kit::db::sqlLiteral(t.text)),
                1);
      EXPECT_TRUE(server().execute(u"DELETE FROM km WHERE cantidad=9 AND nombre="_s + kit::db::sqlLiteral(t.text)));
      EXPECT_EQ(db().scalar(u"SELECT COUNT(*) FROM km"_s), 3);
    }
  }
}

// With NO_BACKSLASH_ESCAPES set globally, the session must still run without it and with
// STRICT_TRANS_TABLES, so the kit sets its own mode at each connect.
TEST_F(SessionModeTest, TheSessionSetsItsOwnModeAtEveryConnection) {
  GlobalMode global(u"NO_BACKSLASH_ESCAPES"_s);
  Server s;
  s.setErrorHandler(log_.handler());
  ASSERT_TRUE(s.connect(db().params()));
  // Each round checks the current session and then drops it. The next statement fails and the kit
  // reconnects, so the second round checks a reopened session and the two drops give a reconnect
  // count of 2.
  for (int round = 0; round < 2; ++round) {
    const QString mode = sessionMode(s);
    EXPECT_FALSE(mode.contains(u"NO_BACKSLASH_ESCAPES"_s)) << mode.toStdString();
    EXPECT_TRUE(mode.contains(u"STRICT_TRANS_TABLES"_s)) << mode.toStdString();
    // The same after the connection is lost and opened again.
    s.injectFault(Server::Fault::Drop, 1);
    EXPECT_FALSE(s.execute(u"SELECT 1"_s));
  }
  EXPECT_EQ(s.reconnectCount(), 2u);
}

TEST_F(SessionModeTest, RefusedUpdatesAndInsertsSendNothing) {
  // This update matches no row, but it makes the kit read km's column types. That read happens
  // before `before` is taken, so the refused calls below must leave the count unchanged.
  ASSERT_TRUE(server().update(u"km"_s, {u"cantidad"_s}, {0}, u"cantidad=99"_s));  // the columns are known
  const quint64 before = server().statementCount();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    const char* name;
    std::function<bool()> call;
    unsigned error;
  } cases[] = {
      {"blank condition", [&] { return server().update(u"km"_s, {u"cantidad"_s}, {5}, u"  "_s); },
       kit::db::kBlankCondition},
      {"NaN", [&] { return server().update(u"km"_s, {u"precio"_s}, {std::nan("")}, u"cantidad=1"_s); },
       kit::db::kBadNumber},
      {"infinite", [&] { return server().insert(u"km"_s, {u"precio"_s}, {inf}); }, kit::db::kBadNumber},
      {"NaN in a text column", [&] { return server().insert(u"km"_s, {u"nombre"_s}, {-std::nan("")}); },
       kit::db::kBadNumber},
      {"table with a line break", [&] { return server().insert(u"km\n"_s, {u"nombre"_s}, {u"a"_s}); },
       kit::db::kBadIdentifier},
      {"column with a line break",
       [&] { return server().update(u"km"_s, {u"nombre\n"_s}, {u"a"_s}, u"cantidad=1"_s); }, kit::db::kUnknownColumn},
  };
  // Each case must return false and report exactly its single expected code.
  for (const auto& c : cases) {
    EXPECT_FALSE(c.call()) << c.name;
    EXPECT_EQ(takeErrors(), std::vector<unsigned>{c.error}) << c.name;
  }
  // An unchanged statement count and the table's original totals together show that no refused
  // call reached the server.
  EXPECT_EQ(server().statementCount(), before);
  EXPECT_EQ(db().rows(u"SELECT COUNT(*), SUM(cantidad), COUNT(precio) FROM km"_s)[0],
            (QStringList{u"3"_s, u"6"_s, u"0"_s}));
  // A number with no value is NULL, as before.
  EXPECT_TRUE(server().update(u"km"_s, {u"precio"_s}, {kit::db::missingNumber()}, u"cantidad=1"_s));
  // Unlike update and insert, which refuse an infinite value, sqlLiteral renders it as NULL.
  EXPECT_EQ(kit::db::sqlLiteral(inf, kit::db::SqlType::Number), u"NULL"_s);
}

// Rewriting 'uno' over 'uno' changes nothing, yet affectedRows is 1, so rows are counted as
// matched, not as changed.
TEST_F(SessionModeTest, UpdatesByRowIdCountMatchedRows) {
  const qlonglong one = db().scalar(u"SELECT sql_rowid FROM km WHERE cantidad=1"_s);
  const qlonglong two = db().scalar(u"SELECT sql_rowid FROM km WHERE cantidad=2"_s);
  // Writing the values a row already holds still finds it.
  EXPECT_TRUE(server().update(u"km"_s, {u"nombre"_s}, {u"uno"_s}, u"sql_rowid="_s + kit::db::sqlLiteral(one)));
  EXPECT_EQ(server().affectedRows(), 1u);
  EXPECT_TRUE(server().update(u"km"_s, {u"cantidad"_s}, {7}, u"cantidad=99"_s)) << "not by id: no row is fine";

  db().exec(u"DELETE FROM km WHERE sql_rowid=%1;"_s.arg(two));
  // Row two is gone, and each condition names it by its id: alone, next to row one in an IN list,
  // or through an added column named id. Each update fails with kRowMissing, and the commit then
  // fails. Even in the IN case row one never becomes 'cambiado'.
  for (const QString& where : {u"sql_rowid=%1"_s.arg(two), u"sql_rowid IN (%1, %2)"_s.arg(one).arg(two),
                               u"id = %1"_s.arg(two)}) {
    SCOPED_TRACE(where.toStdString());
    // The id column exists only in the third round. It is added before the transaction opens.
    if (where.startsWith(u"id"_s)) {
      db().exec(u"ALTER TABLE km ADD COLUMN id INT;"_s);
    }
    kit::db::Transaction tx(server());
    EXPECT_FALSE(server().update(u"km"_s, {u"nombre"_s}, {u"cambiado"_s}, where));
    EXPECT_FALSE(tx.commit()) << "the save fails";
    EXPECT_EQ(takeErrors(), std::vector<unsigned>{kit::db::kRowMissing});
    EXPECT_EQ(db().scalar(u"SELECT COUNT(*) FROM km WHERE nombre='cambiado'"_s), 0);
  }
}

// A connection through a relay that can stop passing anything on.
class LinkTest : public DbTest {
 protected:
  // remote_ connects through a local relay, with the socket cleared so the port is used. The
  // two-second connect, read and write time-outs bound how long a stalled relay can hold a call.
  void SetUp() override {
    DbTest::SetUp();
    proxy_ = std::make_unique<bench::LatencyProxy>(u"127.0.0.1"_s, quint16(db().params().port));
    ASSERT_TRUE(proxy_->start());
    params_ = db().params();
    params_.socket.clear();
    params_.port = proxy_->port();
    params_.connectTimeoutSeconds = 2;
    params_.readTimeoutSeconds = 2;
    params_.writeTimeoutSeconds = 2;
    remote_.setErrorHandler(remoteLog_.handler());
    ASSERT_TRUE(remote_.connect(params_));
  }
  // Ending remote_ before the relay is destroyed closes the connection while its relay still
  // exists.
  void TearDown() override {
    remote_.end();
    proxy_.reset();
    DbTest::TearDown();
  }
  std::unique_ptr<bench::LatencyProxy> proxy_;
  kit::db::ConnectParams params_;
  Server remote_;
  testsupport::ErrorLog remoteLog_;
};

TEST_F(LinkTest, ALinkThatStopsAnsweringIsALostConnectionFoundInBoundedTime) {
  ASSERT_TRUE(remote_.execute(u"SELECT 1"_s));
  proxy_->setStalled(true);
  QElapsedTimer t;
  t.start();
  EXPECT_FALSE(remote_.execute(u"SELECT 2"_s));
  // Read time-out, then a new connection that meets the same silence.
  EXPECT_LT(t.elapsed(), 15'000);
  // 1,500 ms is under one two-second time-out. 15,000 ms leaves room for several time-outs plus
  // slack.
  EXPECT_GE(t.elapsed(), 1'500);
  EXPECT_EQ(remote_.link(), kit::db::Server::Link::Lost);
  // The statement lost on the stalled link adds no report of its own. Only the failed reopening is
  // reported, marked as connecting.
  ASSERT_EQ(remoteLog_.errors.size(), 1u) << "one report: the connection could not be opened again";
  EXPECT_TRUE(remoteLog_.errors[0].connecting);

  // The keep-alive's tries meet the same loss: nothing more is reported.
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(remote_.execute(u"SET @dummy=0"_s));
  EXPECT_EQ(remoteLog_.errors.size(), 1u);

  proxy_->setStalled(false);
  // Reopening the link after the stall clears adds no report, so the count stays at one.
  EXPECT_TRUE(remote_.execute(u"SET @dummy=0"_s)) << "the link is back: the next statement opens it again";
  EXPECT_EQ(remote_.link(), kit::db::Server::Link::Open);
  EXPECT_EQ(remoteLog_.errors.size(), 1u);
}

}  // namespace
