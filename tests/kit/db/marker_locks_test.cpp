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

#include "database.h"
#include "kit/gui/hook.h"
#include "shell/session.h"

using kit::db::Server;
using testsupport::DbTest;
using namespace Qt::StringLiterals;
using Fault = Server::Fault;
using Commit = Server::Commit;

namespace {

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

}  // namespace
