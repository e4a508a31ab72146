// Saves on the three-node cluster of the test suite (scripts/test --cluster;
// on a single server these are skipped): clients on different nodes writing
// the same rows at once, and a client whose node dies. And, on either, a
// connection opened again after a server's time zone has changed. These
// tests run alone (one kills a node, one changes the servers' time zones).
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <atomic>
#include <iostream>
#include <thread>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "bench/school.h"
#include "box_closer.h"
#include "database.h"
#include "kit/gui/hook.h"
#include "scripted_user.h"
#include "shell/guard.h"
#include "shell/session.h"
#include "shell/state.h"

using kit::db::Server;
using testsupport::Box;
using testsupport::DbTest;
using namespace Qt::StringLiterals;

namespace {

using testsupport::BoxCloser;

class Cluster : public DbTest {
 protected:
  void SetUp() override {
    if (!testsupport::onCluster()) GTEST_SKIP() << "on the cluster suite only";
    DbTest::SetUp();
    shell::resetState();
    shell::state().CODI_COLEGIO = bench::kSchool;
    shell::state().C_LECTIVO = bench::kYear;
  }
  void TearDown() override {
    shell::resetState();
    DbTest::TearDown();
  }
  // A student's grade rows of five subjects, as the demo school holds them.
  std::vector<qlonglong> gradeRows() {
    bench::School school(server());
    school.setUp(u'M', u'T');
    school.student(1);
    std::vector<qlonglong> ids;
    for (const char* subject : {"L101", "L102", "L103", "L104", "L105"})
      ids.push_back(school.grade(u"medio"_s, 1, QString::fromLatin1(subject)));
    return ids;
  }
  // A client as the program opens it, on the hosts given.
  std::unique_ptr<Server> client(const QString& hosts) {
    kit::db::ConnectParams p = testsupport::nodeParams(1, db().name());
    p.socket.clear();
    p.host = hosts;
    auto c = shell::CONNECTTO(p);
    EXPECT_TRUE(c);
    return c;
  }
  static QString node(int n) { return u"127.0.0.1:"_s + QString::number(testsupport::nodeParams(n).port); }
  // The grades of the rows as the teacher's save writes them: by row id,
  // deferred to travel with the commit, as GRABATOR writes.
  static bool save(Server& s, const std::vector<qlonglong>& ids, int value) {
    return shell::saveInTransaction(s, [&] {
      s.deferUpdates();
      for (qlonglong id : ids)
        if (!s.update(u"medio"_s, {u"e1_1"_s, u"usuario_q"_s}, {value / 100.0, bench::kTeacher},
                      u"sql_rowid="_s + QString::number(id)))
          return false;
      return true;
    });
  }
  // The session `id` of a node ended from outside (a DBA's kill), once the
  // node has closed it. A session the client has closed already (it left a
  // node that stopped serving, and opens the next at its next statement)
  // is no longer there to end (1094, unknown thread).
  static void endSession(int n, unsigned long id) {
    Server admin;
    testsupport::ErrorLog log;
    admin.setErrorHandler(log.handler());
    ASSERT_TRUE(admin.connect(testsupport::nodeParams(n)));
    const bool ended = admin.execute(u"KILL CONNECTION "_s + QString::number(id));
    ASSERT_TRUE(ended || (log.errors.size() == 1 && log.errors.back().number == 1094u))
        << "node " << n << ": " << (log.empty() ? std::string() : log.errors.back().text.toStdString());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          return admin.query(u"SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID="_s + QString::number(id))
                     ->value(0)
                     .toInt() == 0;
        },
        10'000));
  }
  // Whether a node serves: ready, in the primary component and synced (read
  // on a connection of its own, which a node that does not serve still
  // answers for its status).
  static bool serves(int n) {
    Server probe;
    probe.setErrorHandler([](const kit::db::Error&) {});
    kit::db::ConnectParams p = testsupport::nodeParams(n);
    p.connectTimeoutSeconds = 2;
    if (!probe.connect(p)) return false;
    auto q = probe.query(
        u"SHOW GLOBAL STATUS WHERE Variable_name IN ('wsrep_ready', 'wsrep_cluster_status', 'wsrep_local_state')"_s);
    QStringList status;
    for (const auto& row : q->fill()) status << row[0].toString().toLower() + u'=' + row[1].toString();
    status.sort();
    return status == QStringList{u"wsrep_cluster_status=Primary"_s, u"wsrep_local_state=4"_s, u"wsrep_ready=ON"_s};
  }
  // Whether a node's server takes connections at all.
  static bool accepts(int n) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(quint16(testsupport::nodeParams(n).port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
  }
  // Node n up and serving (a test before may have killed it).
  static void nodeServing(int n) {
    if (!accepts(n)) {
      ASSERT_TRUE(testsupport::startNode(n));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return serves(n); }, 120'000)) << "node " << n << " serves";
  }
  // How many of the rows hold the value, read through node 1, the node the
  // saves were committed on.
  qlonglong holding(const std::vector<qlonglong>& ids, int value) {
    QStringList list;
    for (qlonglong id : ids) list << QString::number(id);
    return db().scalar(u"SELECT COUNT(*) FROM medio WHERE e1_1="_s + QString::number(value / 100.0, 'f', 2) +
                       u" AND sql_rowid IN ("_s + list.join(u',') + u')');
  }
};

TEST_F(Cluster, ASaveToldDoneIsStoredAndOneToldFailedLeftNothing) {
  const std::vector<qlonglong> ids = gradeRows();
  auto teacher = client(node(1));
  ASSERT_TRUE(teacher);
  // Another client on another node keeps changing one of those rows
  // (another column: only the row is shared).
  std::atomic<bool> done{false};
  std::atomic<int> theirs{0};
  std::thread other([&] {
    Server s;
    s.setErrorHandler([](const kit::db::Error&) {});  // its refused writes are of no interest
    if (!s.connect(testsupport::nodeParams(3, db().name()))) return;
    const QString sql = u"UPDATE medio SET posicion=posicion+1 WHERE sql_rowid="_s + QString::number(ids[2]);
    while (!done) theirs += s.execute(sql) ? 1 : 0;
  });
  BoxCloser boxes;
  int told = 0, failed = 0;
  std::vector<std::string> wrong;
  QElapsedTimer t;
  t.start();
  // Measured against a kit that sent the commit with the writes: about one
  // save in fifty was told done and never stored.
  constexpr int kSaves = 400;
  for (int value = 1; value <= kSaves; ++value) {
    const size_t boxesBefore = boxes.texts.size();
    const bool ok = save(*teacher, ids, value);
    const qlonglong stored = holding(ids, value);
    if (ok) {
      ++told;
      if (stored != qlonglong(ids.size()))
        wrong.push_back("save " + std::to_string(value) + " told done, rows stored: " + std::to_string(stored));
      if (boxes.texts.size() != boxesBefore) wrong.push_back("save " + std::to_string(value) + " told done with a box");
    } else {
      ++failed;
      if (stored != 0)
        wrong.push_back("save " + std::to_string(value) + " told failed, rows stored: " + std::to_string(stored));
      if (boxes.texts.size() != boxesBefore + 1)
        wrong.push_back("save " + std::to_string(value) + " failed without its one box");
    }
  }
  done = true;
  other.join();
  for (const std::string& w : wrong) ADD_FAILURE() << w;
  EXPECT_GT(theirs.load(), 0);
  // Every failure here is the other client's write coming first.
  for (const QString& text : boxes.texts) EXPECT_EQ(text, shell::writeConflictText());
  std::cout << kSaves << " saves in " << t.elapsed() << " ms: " << told << " done, " << failed
            << " refused for the other client's write (" << theirs.load() << " writes)\n";
}

// A save that another node's write aborts while it waits between its
// exchanges (its locking read done, its rows found changed): the node tells
// the abort at the save's roll-back, which goes once more; the user reads
// the save's one box, and the session goes on at autocommit 1.
TEST_F(Cluster, ASaveAnotherNodesWriteAbortsIsOneBoxAndItsSessionGoesOn) {
  const std::vector<qlonglong> ids = gradeRows();
  auto teacher = client(node(1));
  ASSERT_TRUE(teacher);
  Server other;
  other.setErrorHandler(log_.handler());
  ASSERT_TRUE(other.connect(testsupport::nodeParams(3, db().name())));
  const QString row = u" FROM medio WHERE sql_rowid="_s + QString::number(ids[0]);
  testsupport::ScriptedUser user;
  user.expectBox({.kind = Box::Stop, .text = u"Cambiado"_s, .caption = u"Atención"_s});
  const shell::Guarded saved = shell::saveUnlessChanged(
      *teacher,
      [&] {
        EXPECT_TRUE(teacher->query(u"SELECT e1_1"_s + row + u" FOR UPDATE"_s)->ok());
        // The other teacher's write, applied on node 1 over this save's lock.
        EXPECT_TRUE(other.execute(u"UPDATE medio SET posicion=7"_s + row.mid(row.indexOf(u" WHERE"_s))));
        EXPECT_EQ(db().scalar(u"SELECT posicion"_s + row), 7);
        return shell::Guarded::Changed;
      },
      u"Cambiado"_s);
  EXPECT_EQ(saved, shell::Guarded::Changed);
  user.verifyDone();
  EXPECT_EQ(user.boxes().size(), 1u);
  EXPECT_EQ(teacher->reconnectCount(), 0u);
  testsupport::expectIdleSession(*teacher);
  EXPECT_EQ(teacher->query(u"SELECT posicion"_s + row)->value(0).toInt(), 7);
  EXPECT_TRUE(user.boxes().size() == 1u) << "the read after it shows no box";
}

TEST_F(Cluster, AClientWhoseNodeDiesSavesThroughAnotherOne) {
  const std::vector<qlonglong> ids = gradeRows();
  // The client's host list starts at node 2, the node that will die.
  auto teacher = client(node(2) + u',' + node(1) + u',' + node(3));
  ASSERT_TRUE(teacher);
  ASSERT_EQ(teacher->endpoint(), node(2));
  testsupport::ScriptedUser user;  // any box would fail the test
  ASSERT_TRUE(save(*teacher, ids, 101));

  // Watch the wait box from inside the wait: it must be on screen while the
  // surviving nodes hold the save, and the save not yet told anything.
  bool boxSeen = false;
  int waits = 0;
  const Server::WaitHandler shown = teacher->waitHandler();
  teacher->setWaitHandler([&](Server::Wait w) {
    shown(w);
    if (w != Server::Wait::Tick) return;
    ++waits;
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (top->objectName() != u"ESPERA_BASE"_s || !top->isVisible()) continue;
      auto* label = top->findChild<QLabel*>();
      boxSeen = label && label->text() == shell::databaseWaitText();
    }
  });

  ASSERT_TRUE(testsupport::killNode(2));
  QElapsedTimer t;
  t.start();
  EXPECT_TRUE(save(*teacher, ids, 102)) << "the next save goes through another node";
  const qint64 took = t.elapsed();
  EXPECT_EQ(teacher->endpoint(), node(1)) << "the next host of the list";
  EXPECT_EQ(holding(ids, 102), qlonglong(ids.size()));
  EXPECT_TRUE(user.boxes().empty());
  // The survivors hold every write until they have dropped the dead node.
  EXPECT_GT(took, 1500);
  EXPECT_TRUE(boxSeen) << "the cluster held the save " << took << " ms without the wait box";
  for (QWidget* top : QApplication::topLevelWidgets())
    EXPECT_FALSE(top->objectName() == u"ESPERA_BASE"_s && top->isVisible()) << "the wait box closes with the wait";
  std::cout << "the save after the node died took " << took << " ms (" << waits << " ticks of the wait box)\n";

  // And the one after it, without a stall.
  EXPECT_TRUE(save(*teacher, ids, 103));
  EXPECT_EQ(holding(ids, 103), qlonglong(ids.size()));
  // Node 2 stays down: the two others keep the cluster's quorum for the
  // tests after this one, which use nodes 1 and 3.
}

// A node that does not serve is passed over as one that does not answer:
// cut off from the other two (out of the primary component, it answers
// 1047) or desynced (it answers, but is not synced). A save whose session
// is opened again goes past it, and so does the settle of a commit whose
// answer was lost; a read that the node refuses (1047, or a lock wait's
// time-out for a read that waits for the cluster) goes on the next host. Once
// it serves again, the client comes back to it.
TEST_F(Cluster, ANodeThatDoesNotServeIsPassedOverAndTakenBackOnceItServes) {
  nodeServing(2);
  const std::vector<qlonglong> ids = gradeRows();
  Server second;
  second.setErrorHandler(log_.handler());
  ASSERT_TRUE(second.connect(testsupport::nodeParams(2)));
  const struct {
    const char* name;
    QString stop, serve;
    bool refuses;  // it refuses statements meanwhile
  } ways[] = {
      {"cut off from the other two", u"SET GLOBAL wsrep_provider_options='gmcast.isolate=1'"_s,
       u"SET GLOBAL wsrep_provider_options='gmcast.isolate=0'"_s, true},
      {"desynced", u"SET GLOBAL wsrep_desync=ON"_s, u"SET GLOBAL wsrep_desync=OFF"_s, false},
  };
  int value = 200;
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    auto teacher = client(node(1) + u',' + node(2) + u',' + node(3));
    ASSERT_TRUE(teacher);
    auto onTheSecond = client(node(2) + u',' + node(3));
    ASSERT_TRUE(onTheSecond);
    ASSERT_EQ(onTheSecond->endpoint(), node(2));
    auto clockOnTheSecond = client(node(2) + u',' + node(3));
    ASSERT_TRUE(clockOnTheSecond);
    ASSERT_EQ(clockOnTheSecond->endpoint(), node(2));
    testsupport::ScriptedUser user;  // any box would fail the test
    ASSERT_TRUE(save(*teacher, ids, ++value));
    ASSERT_TRUE(second.execute(way.stop));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !serves(2); }, 30'000)) << "node 2 no longer serves";

    // The teacher's session ended on node 1: the save goes past node 2.
    endSession(1, teacher->threadId());
    EXPECT_TRUE(save(*teacher, ids, ++value));
    EXPECT_EQ(teacher->endpoint(), node(3));
    EXPECT_EQ(holding(ids, value), qlonglong(ids.size()));
    // Back on node 1, a commit whose answer is lost: its settle goes past node 2.
    endSession(3, teacher->threadId());
    ASSERT_TRUE(save(*teacher, ids, ++value));
    ASSERT_EQ(teacher->endpoint(), node(1));
    teacher->injectFault(Server::Fault::LoseAnswer, 1 + qsizetype(ids.size()) + 1);  // BEGIN, the updates, the commit
    EXPECT_TRUE(save(*teacher, ids, ++value));
    EXPECT_EQ(teacher->lastCommit(), Server::Commit::DoneAfterLoss);
    EXPECT_EQ(teacher->endpoint(), node(3));
    EXPECT_EQ(holding(ids, value), qlonglong(ids.size()));
    // A client whose session is on node 2 meanwhile: a read it refuses goes
    // on the next host; a desynced node still answers.
    auto read = onTheSecond->query(u"SELECT COUNT(*) FROM medio"_s);
    EXPECT_TRUE(read->ok());
    EXPECT_EQ(read->value(0).toInt(), 5);
    EXPECT_EQ(onTheSecond->endpoint(), way.refuses ? node(3) : node(2));
    EXPECT_TRUE(save(*onTheSecond, ids, ++value));
    // A read that waits for the cluster and touches no table (the server's
    // clock), which a node cut off answers as a lock wait that timed out.
    auto clock = clockOnTheSecond->query(u"SELECT NOW()"_s);
    EXPECT_TRUE(clock->ok());
    EXPECT_FALSE(clock->value(0).isNull());
    EXPECT_EQ(clockOnTheSecond->endpoint(), way.refuses ? node(3) : node(2));
    EXPECT_EQ(holding(ids, value), qlonglong(ids.size()));

    ASSERT_TRUE(second.execute(way.serve));
    ASSERT_TRUE(QTest::qWaitFor([&] { return serves(2); }, 60'000)) << "node 2 serves again";
    // Node 2 is the next host after node 1 again: the client comes back to it.
    endSession(3, teacher->threadId());
    EXPECT_TRUE(save(*teacher, ids, ++value));
    ASSERT_EQ(teacher->endpoint(), node(1));
    endSession(1, teacher->threadId());
    EXPECT_TRUE(save(*teacher, ids, ++value));
    EXPECT_EQ(teacher->endpoint(), node(2)) << "taken back once it serves";
    EXPECT_EQ(holding(ids, value), qlonglong(ids.size()));
    user.verifyDone();
  }
  EXPECT_TRUE(log_.empty());
}

// A node stopped and started again while saves go on: while it joins, it
// takes connections but does not serve (1047, until it has caught up with
// what the others stored meanwhile). A session opened again then goes past
// it, and every save is told as it ended: none told done is missing, none
// told failed left a row, and none shows a box. Once it serves, the client
// comes back to it.
TEST_F(Cluster, ANodeRestartedUnderLoadIsPassedOverWhileItJoins) {
  nodeServing(2);
  const std::vector<qlonglong> ids = gradeRows();
  db().exec(u"CREATE TABLE IF NOT EXISTS carga (id INT AUTO_INCREMENT PRIMARY KEY, n INT) ENGINE=InnoDB;"_s);
  // Other clients write all along through nodes 1 and 3 (rows of their own).
  std::atomic<bool> done{false};
  std::atomic<int> theirs{0};
  std::vector<std::thread> others;
  for (const int n : {1, 3}) {
    others.emplace_back([&, n] {
      Server s;
      s.setErrorHandler([](const kit::db::Error&) {});
      if (!s.connect(testsupport::nodeParams(n, db().name()))) return;
      while (!done) theirs += s.execute(u"INSERT INTO carga (n) VALUES (1)"_s) ? 1 : 0;
    });
  }
  auto teacher = client(node(1) + u',' + node(2) + u',' + node(3));
  ASSERT_TRUE(teacher);
  BoxCloser boxes;
  int value = 300, told = 0, failed = 0;
  std::vector<std::string> wrong;
  const auto saveOnce = [&] {
    const size_t before = boxes.texts.size();
    const bool ok = save(*teacher, ids, ++value);
    const qlonglong stored = holding(ids, value);
    (ok ? told : failed) += 1;
    if (ok != (stored == qlonglong(ids.size())) || (!ok && stored != 0))
      wrong.push_back("save " + std::to_string(value) + (ok ? " told done" : " told failed") + ", rows stored: " +
                      std::to_string(stored));
    if (boxes.texts.size() != before)
      wrong.push_back("save " + std::to_string(value) + " showed " + boxes.texts.back().toStdString());
    return ok;
  };
  for (int i = 0; i < 20; ++i) saveOnce();
  ASSERT_TRUE(testsupport::stopNode(2));
  for (int i = 0; i < 50; ++i) saveOnce();
  ASSERT_TRUE(testsupport::startNode(2, false));
  // Until it serves: each time it takes connections without serving, the
  // teacher's session on node 1 is ended, and the next save goes past it.
  int passedOver = 0;
  QElapsedTimer t;
  t.start();
  while (!serves(2) && t.elapsed() < 300'000) {
    const QString at = teacher->endpoint();
    if (at == node(1) && accepts(2)) {
      endSession(1, teacher->threadId());
      if (serves(2)) break;  // caught up meanwhile
      saveOnce();
      if (teacher->endpoint() == node(2)) wrong.push_back("the session was opened on node 2 while it joined");
      ++passedOver;
    } else if (at == node(3)) {
      endSession(3, teacher->threadId());
      saveOnce();
    } else {
      saveOnce();
    }
  }
  ASSERT_TRUE(serves(2)) << "node 2 caught up";
  EXPECT_GT(passedOver, 0) << "node 2 was met while it joined";
  // It serves: the client comes back to it as its next host.
  for (int i = 0; i < 3 && teacher->endpoint() != node(2); ++i) {
    const QString at = teacher->endpoint();
    endSession(at == node(1) ? 1 : 3, teacher->threadId());
    saveOnce();
  }
  EXPECT_EQ(teacher->endpoint(), node(2)) << "taken back once it serves";
  done = true;
  for (std::thread& other : others) other.join();
  for (const std::string& w : wrong) ADD_FAILURE() << w;
  EXPECT_GT(theirs.load(), 0);
  std::cout << told + failed << " saves (" << failed << " failed) while node 2 restarted, met " << passedOver
            << " times while it joined; " << theirs.load() << " writes of the other clients\n";
  db().exec(u"DROP TABLE carga;"_s);
}

// Not on the cluster alone: the test changes the time zone of the servers,
// which only a test that runs alone may do. The connection's hosts are
// nodes 1 and 3 (node 2 may have been killed; on one server, that server
// twice); every server's zone is SYSTEM again afterwards.
class SessionZone : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    ASSERT_TRUE(node3_.connect(testsupport::nodeParams(3)));
  }
  void TearDown() override {
    for (Server* s : {&db().admin(), &node3_}) {
      s->execute(u"SET GLOBAL time_zone='SYSTEM'"_s);
      dropZones(*s);
    }
    node3_.end();
    DbTest::TearDown();
  }
  // A named zone of the server's own tables, three hours behind UTC. A
  // server keeps a zone it has used until it stops: each case has its own
  // name, which no server of the suite knew before.
  static QString zone(int n) { return u"Quelvar/Prueba%1_%2"_s.arg(::getpid()).arg(n); }
  static void loadZone(Server& s, const QString& name) {
    EXPECT_TRUE(s.execute(u"INSERT INTO mysql.time_zone (Use_leap_seconds) VALUES ('N')"_s));
    EXPECT_TRUE(s.execute(u"SET @zona=LAST_INSERT_ID()"_s));
    EXPECT_TRUE(
        s.execute(u"INSERT INTO mysql.time_zone_name (Name, Time_zone_id) VALUES ('"_s + name + u"', @zona)"_s));
    EXPECT_TRUE(s.execute(u"INSERT INTO mysql.time_zone_transition_type (Time_zone_id, Transition_type_id, `Offset`,"
                          u" Is_DST, Abbreviation) VALUES (@zona, 0, -10800, 0, 'QPR')"_s));
  }
  static void dropZones(Server& s) {
    const QString ids =
        s.query(u"SELECT GROUP_CONCAT(Time_zone_id) FROM mysql.time_zone_name WHERE Name LIKE 'Quelvar/%'"_s)
            ->value(0)
            .toString();
    if (ids.isEmpty()) return;
    for (const char* table : {"time_zone_transition_type", "time_zone", "time_zone_name"})
      s.execute(u"DELETE FROM mysql."_s + QString::fromLatin1(table) + u" WHERE Time_zone_id IN ("_s + ids + u')');
  }
  // NOW()'s offset from UTC, in minutes, on a connection, and on a new
  // client of the first server.
  static int offset(Server& s) { return s.query(kOffset)->value(0).toInt(); }
  int newClientsOffset() {
    Server fresh;
    fresh.setErrorHandler(log_.handler());
    EXPECT_TRUE(fresh.connect(testsupport::nodeParams(1)));
    return offset(fresh);
  }
  static QString hosts(bool both) {
    const QString first = u"127.0.0.1:"_s + QString::number(testsupport::nodeParams(1).port);
    return both ? first + u",127.0.0.1:"_s + QString::number(testsupport::nodeParams(3).port) : first;
  }
  static inline const QString kOffset = u"SELECT TIMESTAMPDIFF(MINUTE, UTC_TIMESTAMP(), NOW())"_s;
  Server node3_;
};

// A connection opened again reads NOW() as a new client of its first server
// does, whatever changed since its first session: that server's offset (a
// change of summer time), or the zone of the node it is opened on now.
TEST_F(SessionZone, NowAfterAReconnectionReadsAsOnANewClientOfTheFirstServer) {
  const struct {
    const char* name;
    bool bothHosts;
    std::function<void(Server& first, Server& third, const QString& zone)> before;  // before the client connects
    std::function<void(Server& first, Server& third, int offset)> between;  // between its two sessions
    bool zoneNameKept;  // the session runs the first server's zone by its name
  } cases[] = {
      {"the first server's offset moves", false, [](Server&, Server&, const QString&) {},
       [](Server& first, Server&, int offset) {
         EXPECT_TRUE(first.execute(u"SET GLOBAL time_zone='"_s + (offset == 60 ? u"+02:00"_s : u"+01:00"_s) + u"'"_s));
       },
       false},
      {"the next node runs another zone", true, [](Server&, Server&, const QString&) {},
       [](Server&, Server& third, int offset) {
         EXPECT_TRUE(third.execute(u"SET GLOBAL time_zone='"_s + (offset == 330 ? u"+06:30"_s : u"+05:30"_s) + u"'"_s));
       },
       false},
      {"the first server runs a named zone the next node knows", true,
       [](Server& first, Server& third, const QString& zone) {
         loadZone(first, zone);
         if (testsupport::onCluster()) loadZone(third, zone);
         EXPECT_TRUE(first.execute(u"SET GLOBAL time_zone='"_s + zone + u"'"_s));
       },
       [](Server&, Server&, int) {}, true},
      {"the first server runs a named zone the next node does not know", true,
       [](Server& first, Server&, const QString& zone) {
         loadZone(first, zone);
         EXPECT_TRUE(first.execute(u"SET GLOBAL time_zone='"_s + zone + u"'"_s));
       },
       [](Server&, Server&, int) {}, !testsupport::onCluster()},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString named = zone(++n);
    c.before(db().admin(), node3_, named);
    Server client;
    client.setErrorHandler(log_.handler());
    kit::db::ConnectParams p = testsupport::nodeParams(1, db().name());
    p.socket.clear();
    p.host = hosts(c.bothHosts);
    ASSERT_TRUE(client.connect(p));
    const int first = offset(client);
    EXPECT_EQ(first, newClientsOffset());
    c.between(db().admin(), node3_, first);
    client.injectFault(Server::Fault::Drop, 1);
    EXPECT_FALSE(client.execute(u"SELECT 1"_s));
    EXPECT_EQ(client.reconnectCount(), 1u);
    EXPECT_EQ(offset(client), newClientsOffset()) << "NOW() as a new client of the first server reads it";
    const QString zone = client.query(u"SELECT @@session.time_zone"_s)->value(0).toString();
    if (c.zoneNameKept) EXPECT_EQ(zone, named);
    else EXPECT_NE(zone, named);
    for (Server* s : {&db().admin(), &node3_}) {
      EXPECT_TRUE(s->execute(u"SET GLOBAL time_zone='SYSTEM'"_s));
      dropZones(*s);
    }
  }
  EXPECT_TRUE(log_.empty());
}

}  // namespace
