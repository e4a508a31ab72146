// Saves on the three-node cluster of the test suite (scripts/test --cluster;
// on a single server these are skipped): clients on different nodes writing
// the same rows at once, and a client whose node dies. And, on either, a
// connection opened again on a server whose time zone has changed. These
// tests run alone (one kills a node, one changes a server's time zone).
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <atomic>
#include <iostream>
#include <thread>

#include <gtest/gtest.h>

#include "bench/school.h"
#include "database.h"
#include "kit/gui/hook.h"
#include "scripted_user.h"
#include "shell/session.h"
#include "shell/state.h"

using kit::db::Server;
using testsupport::DbTest;
using namespace Qt::StringLiterals;

namespace {

// Closes every box at once and keeps what it said: the saves of a loop
// fail now and then, each with its box.
class BoxCloser : public kit::gui::UserHook {
 public:
  BoxCloser() : previous_(kit::gui::userHook()) { kit::gui::setUserHook(this); }
  ~BoxCloser() override { kit::gui::setUserHook(previous_); }
  void boxOpened(const kit::gui::BoxEvent& event) override {
    texts.push_back(event.text);
    if (auto* box = qobject_cast<QMessageBox*>(event.box)) box->done(QMessageBox::Ok);
  }
  void dialogOpened(kit::gui::Dialog&) override { ADD_FAILURE() << "no dialog opens here"; }
  void windowOpened(kit::gui::Window&) override {}
  void fileDialogOpened(QFileDialog&) override {}
  std::vector<QString> texts;

 private:
  kit::gui::UserHook* previous_;
};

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

// Not on the cluster alone: the test changes a server's time zone, which
// only a test that runs alone may do. The connection's hosts are nodes 1 and
// 3 (node 2 may have been killed; on one server, that server twice).
class SessionZone : public DbTest {};

TEST_F(SessionZone, AConnectionOpenedAgainKeepsItsFirstSessionsTimeZone) {
  Server client;
  client.setErrorHandler(log_.handler());
  kit::db::ConnectParams p = testsupport::nodeParams(1, db().name());
  p.socket.clear();
  p.host = u"127.0.0.1:"_s + QString::number(testsupport::nodeParams(1).port) + u",127.0.0.1:"_s +
           QString::number(testsupport::nodeParams(3).port);
  ASSERT_TRUE(client.connect(p));
  const QString offset = u"SELECT TIMESTAMPDIFF(MINUTE, UTC_TIMESTAMP(), NOW())"_s;
  const int first = client.query(offset)->value(0).toInt();
  // The host it is opened on again now runs another zone.
  Server next;
  next.setErrorHandler(log_.handler());
  ASSERT_TRUE(next.connect(testsupport::nodeParams(3)));
  ASSERT_TRUE(next.execute(first == 330 ? u"SET GLOBAL time_zone='+06:30'"_s : u"SET GLOBAL time_zone='+05:30'"_s));
  struct Restored {
    Server& next;
    ~Restored() { next.execute(u"SET GLOBAL time_zone='SYSTEM'"_s); }
  } restored{next};
  client.injectFault(Server::Fault::Drop, 1);
  EXPECT_FALSE(client.execute(u"SELECT 1"_s));
  EXPECT_EQ(client.reconnectCount(), 1u);
  EXPECT_EQ(client.query(offset)->value(0).toInt(), first) << "NOW() as the first session had it";
  Server fresh;
  fresh.setErrorHandler(log_.handler());
  ASSERT_TRUE(fresh.connect(testsupport::nodeParams(3)));
  EXPECT_NE(fresh.query(offset)->value(0).toInt(), first) << "the host's own zone is another";
  EXPECT_TRUE(log_.empty());
}

}  // namespace
