// The marker table is shared by every client of the database: each save
// deletes its connection's old rows there, and each client, as it starts,
// deletes the rows older than a day. The two must never meet on a row: on
// one server the deletion by age held up by a save (or the two locking one
// row in opposite orders, a deadlock that can end the save with 1213), on a
// cluster the save refused for a conflict with that deletion, though no one
// wrote the user's data.
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

#include "box_closer.h"
#include "database.h"
#include "kit/db/bracket.h"
#include "kit/gui/hook.h"
#include "shell/session.h"

using kit::db::Server;
using testsupport::DbTest;
using namespace Qt::StringLiterals;
using Fault = Server::Fault;
using Commit = Server::Commit;

namespace {

using testsupport::BoxCloser;

class MarkerLocks : public DbTest {};

// A teacher's save, between its exchanges, with the old rows of her
// connection deleted already, while another client starts on the same
// server or on another node of the cluster (on one server, the same
// server); her connection's previous save ended done, lost and found
// stored, or lost and found not stored (then the settle's own row is
// there, a row of 1970 for the deletion by age). The other client deletes
// the row older than a day at once, and the save is done with no box: on
// the cluster, the other node's deletion of the settle's row never refuses
// it as another user's write.
TEST_F(MarkerLocks, AnotherClientsDeletionByAgeNeverMeetsASavesOwnOldRows) {
  const std::vector<qlonglong> ids = testsupport::threeRowTable(db(), u"marcas_t"_s);
  const QString row = QString::number(ids[0]);
  const struct {
    const char* previous;
    Fault fault;  // at the previous save's commit
    Commit outcome;
  } endings[] = {
      {"done", Fault::None, Commit::Done},
      {"lost, found stored", Fault::LoseAnswer, Commit::DoneAfterLoss},
      {"lost, found not stored", Fault::Drop, Commit::NotDoneAfterLoss},
  };
  int round = 0;
  for (const int node : {1, 3}) {
    for (const auto& e : endings) {
      SCOPED_TRACE(std::string(e.previous) + ", the other client on node " + std::to_string(node));
      ++round;
      db().exec(u"DELETE FROM grabaciones"_s);
      db().exec(u"INSERT INTO grabaciones (marca, fecha) VALUES ('vieja', NOW() - INTERVAL 2 DAY)"_s);
      auto teacher = shell::CONNECTTO(testsupport::nodeParams(1, db().name()));
      ASSERT_TRUE(teacher);
      EXPECT_EQ(db().scalar(u"SELECT COUNT(*) FROM grabaciones WHERE marca='vieja'"_s), 0)
          << "deleted by the teacher's own start";
      db().exec(u"INSERT INTO grabaciones (marca, fecha) VALUES ('vieja', NOW() - INTERVAL 2 DAY)"_s);
      BoxCloser boxes;
      auto update = [&](const QString& name) {
        return teacher->execute(u"UPDATE marcas_t SET nombre='"_s + name + u"' WHERE sql_rowid="_s + row);
      };
      // The previous save, whose row is one of her connection's old rows
      // unless it is a settle's.
      if (e.fault != Fault::None) teacher->injectFault(e.fault, 3);  // BEGIN, the update, the commit
      EXPECT_EQ(shell::saveInTransaction(*teacher, [&] { return update(u"previa"_s); }),
                e.outcome != Commit::NotDoneAfterLoss);
      EXPECT_EQ(teacher->lastCommit(), e.outcome);
      boxes.texts.clear();
      bool othersStartDeleted = false;
      const bool saved = shell::saveInTransaction(*teacher, [&] {
        if (!update(u"r"_s + QString::number(round))) return false;
        auto other = shell::CONNECTTO(testsupport::nodeParams(node, db().name()));
        EXPECT_TRUE(other);
        // Seen on the teacher's node (a write of another node applied there).
        othersStartDeleted =
            QTest::qWaitFor([&] { return db().scalar(u"SELECT COUNT(*) FROM grabaciones WHERE marca='vieja'"_s) == 0; },
                            3'000);
        return update(u"s"_s + QString::number(round));
      });
      // Past its range the deletion meets the save's rows in use: the old
      // row the save deletes never stops it. Without one, on the same
      // server, the row there is the save's own new one, whose insert it
      // may wait for (holding nothing the save asks for: no deadlock).
      if (e.outcome != Commit::NotDoneAfterLoss || (testsupport::onCluster() && node != 1)) {
        EXPECT_TRUE(othersStartDeleted) << "the deletion by age held up by the save";
      }
      EXPECT_TRUE(saved);
      EXPECT_TRUE(boxes.texts.empty()) << boxes.texts.front().toStdString();
      EXPECT_EQ(db().text(u"SELECT nombre FROM marcas_t WHERE sql_rowid="_s + row), u"s"_s + QString::number(round));
      EXPECT_TRUE(shell::saveInTransaction(*teacher, [&] { return update(u"t"_s); })) << "and the next one";
    }
  }
}

// Three teachers save over and over, each on her own connection (on the
// cluster, each on her own node), while other clients keep starting, each
// start deleting the rows older than a day, in a table as small as a few
// dozen clients leave it: rows of clients running now, rows older than a
// day coming all the time. A save that meets another client's deletion in
// a deadlock (1213) would tell the teacher another user changed her data;
// none may fail.
TEST_F(MarkerLocks, SavesNeverFailForTheDeletionByAgeOfAStartingClient) {
  db().exec(u"CREATE TABLE IF NOT EXISTS marcas_carga (id INT PRIMARY KEY, n INT NOT NULL DEFAULT 0) ENGINE=InnoDB"_s);
  db().exec(u"DELETE FROM marcas_carga"_s);
  db().exec(u"INSERT INTO marcas_carga (id) VALUES (1),(2),(3)"_s);
  db().exec(u"DELETE FROM grabaciones"_s);
  // The rows of the clients running now.
  db().exec(u"INSERT INTO grabaciones (marca) SELECT MD5(CONCAT(seq, UUID())) FROM seq_1_to_20"_s);
  std::mutex m;
  std::map<unsigned, int> errors;
  auto handler = [&](const kit::db::Error& e) {
    std::lock_guard<std::mutex> l(m);
    ++errors[e.number];
  };
  std::vector<std::unique_ptr<Server>> teachers;
  for (int i = 0; i < 3; ++i) {
    auto s = std::make_unique<Server>();
    s->setErrorHandler(handler);
    ASSERT_TRUE(s->connect(testsupport::nodeParams(i + 1, db().name())));
    s->setCommitMarkers(u"grabaciones"_s);
    teachers.push_back(std::move(s));
  }
  std::atomic<int> saves{0}, failed{0}, starts{0};
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  for (int i = 0; i < 3; ++i)
    threads.emplace_back([&, i] {
      Server& s = *teachers[size_t(i)];
      while (!stop) {
        bool ok = s.begin(u"grabaciones"_s) &&
                  s.execute(u"UPDATE marcas_carga SET n=n+1 WHERE id="_s + QString::number(i + 1));
        ok = ok ? s.commit() : (s.rollback(), false);
        ++saves;
        if (!ok) ++failed;
      }
    });
  threads.emplace_back([&] {
    Server admin;
    admin.setErrorHandler(handler);
    if (!admin.connect(db().params())) return;
    for (int node = 1; !stop; node = node % 3 + 1) {
      // Clients that ended a day ago.
      admin.execute(u"INSERT INTO grabaciones SELECT MD5(CONCAT(seq, UUID())), NOW() - INTERVAL 1 DAY "
                    "- INTERVAL seq MINUTE FROM seq_1_to_10"_s);
      Server starting;
      starting.setErrorHandler([](const kit::db::Error&) {});  // a start's deletion may wait and give up
      if (!starting.connect(testsupport::nodeParams(node, db().name()))) continue;
      starting.setCommitMarkers(u"grabaciones"_s);
      starting.query(u"SELECT 1"_s);  // its first exchange, with the deletion by age
      ++starts;
    }
  });
  std::this_thread::sleep_for(std::chrono::seconds(8));
  stop = true;
  for (std::thread& t : threads) t.join();
  std::string told;
  for (const auto& [number, times] : errors) told += " " + std::to_string(number) + "x" + std::to_string(times);
  std::printf("%d saves, %d failed, %d client starts; errors:%s\n", int(saves), int(failed), int(starts),
              told.c_str());
  EXPECT_GT(starts, 20) << "clients started while the teachers saved";
  EXPECT_EQ(failed, 0);
  EXPECT_TRUE(errors.empty()) << told;
  EXPECT_EQ(db().scalar(u"SELECT SUM(n) FROM marcas_carga"_s), saves.load()) << "every save stored";
  EXPECT_LT(db().scalar(u"SELECT COUNT(*) FROM grabaciones WHERE fecha < NOW() - INTERVAL 1 DAY"_s), 60)
      << "the starts keep up with the old rows";
}

// A save deletes its connection's own old rows while they are younger than
// twelve hours, each by its key; older ones it leaves to the deletion by
// age, which may be deleting them at that moment (on a cluster the two
// deletions of one row refuse one of them, perhaps the save). Ages by a
// clock that counts on while the machine sleeps.
qint64 testClockMs = 0;
TEST(MarkerOldRows, ASaveDeletesItsOwnOldRowsYoungerThanTwelveHoursOnly) {
  constexpr qint64 hour = 3600 * 1000;
  const struct {
    qint64 age;
    bool deleted;
  } ages[] = {{0, true},        {hour, true},         {12 * hour - 1, true},   {12 * hour, false},
              {12 * hour + 1, false}, {24 * hour, false}, {400 * 24 * hour, false}};
  for (const auto& a : ages) {
    SCOPED_TRACE(testing::Message() << "a row " << a.age << " ms old");
    kit::db::Bracket b;
    b.setClock([] { return testClockMs; });
    b.setMarkerTable(u"grabaciones"_s);
    // A committed transaction, then the next one `age` later.
    testClockMs = 1'000'000'000;
    ASSERT_TRUE(b.begin(u"grabaciones"_s));
    const QByteArray key = b.markerCheck().split('\'').at(1);
    b.opening();
    b.opened();
    b.ended(true);
    testClockMs += a.age;
    ASSERT_TRUE(b.begin(u"grabaciones"_s));
    std::vector<QByteArray> deletes;
    for (const auto& piece : b.opening())
      if (piece.sql.startsWith("DELETE")) deletes.push_back(piece.sql);
    std::vector<QByteArray> expected;
    if (a.deleted) expected.push_back("DELETE FROM grabaciones WHERE marca='" + key + '\'');
    EXPECT_EQ(deletes, expected);
  }
}

// The deletion by age rides a connection's first exchange outside a
// transaction, and, for a connection that stays open, the first one a day
// after it last did, not before.
TEST(MarkerOldRows, AConnectionThatStaysOpenDeletesByAgeOnceADay) {
  constexpr qint64 hour = 3600 * 1000;
  const auto deletesByAge = [](kit::db::Bracket& b) {
    const std::vector<kit::db::Bracket::Piece> pieces = b.takeProbes();
    return std::any_of(pieces.begin(), pieces.end(),
                       [](const auto& piece) { return piece.sql.contains("INTO @kit_old_markers"); });
  };
  kit::db::Bracket b;
  b.setClock([] { return testClockMs; });
  testClockMs = 1'000'000'000;
  b.setMarkerTable(u"grabaciones"_s);
  EXPECT_TRUE(deletesByAge(b)) << "at its start";
  const struct {
    qint64 after;  // since the last deletion by age
    bool deletes;
  } steps[] = {{0, false}, {hour, false}, {24 * hour - 1 - hour, false}, {1, true}, {1, false}, {30 * 24 * hour, true}};
  for (const auto& step : steps) {
    testClockMs += step.after;
    SCOPED_TRACE(testing::Message() << "at " << (testClockMs - 1'000'000'000) << " ms");
    EXPECT_EQ(deletesByAge(b), step.deletes);
  }
}

}  // namespace
