#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "database.h"
#include "faults.h"
#include "kit/db/server.h"
#include "kit/gui/dialog.h"
#include "kit/gui/ending.h"
#include "scripted_user.h"
#include "shell/session.h"

// Fault injection for saves: a save is run once to count its statements
// and exchanges, then, from a freshly built state each time, each of its
// statements in turn fails or meets a dropped connection. Every time the
// save must return false, show exactly one box (its failure message) and
// leave the database and the program's memory as they were. Then the
// server ends the session between each two of its exchanges (a node
// restarted, a DBA's kill): the save fails so, or, when nothing of its
// transaction had reached the ended session, is done on the one opened
// again; either way the connection is left idle and the next save works.
// Then the connection is lost once the server has run the save's commit
// (its last statement before `afterCommit`), with the answer on its way
// back: the save must find itself stored and be done, as any save that is.
// Last, two and three losses in a row at the commit (forEachLossesInARow):
// the save is done and stored whole when its commit had run, and fails with
// its one box and nothing stored when it had not; the next save works.
namespace testsupport {

struct SaveCase {
  std::string name;
  // A fresh database and program state, as before the save.
  std::function<void()> build;
  // The connection the save writes through (after build).
  std::function<kit::db::Server&()> server;
  // The save itself; true when it reports success.
  std::function<bool()> save;
  // What the save must leave alone: taken after build, it returns the text
  // of the database tables and memory that a failed save must not change.
  std::function<std::vector<QStringList>()> state;
  // The one box a failed save shows.
  QString failureText;
  QString failureCaption = QStringLiteral("Atención");
  // Checks after the successful save (optional).
  std::function<void()> saved = {};
  // Statements the save runs after its commit (reading back what it
  // wrote): a fault there cannot undo the save, so none is injected.
  quint64 afterCommit = 0;
  // A save of one statement that is sent once more when its connection is
  // lost after it left (shell::saveRepeatable): a connection dropped there
  // completes the save instead of failing it.
  bool repeatable = false;
};

// The answer to the save's commit lost once the server has run it: the
// connection is opened again, the save finds out that it is stored and is
// done, without a message. The faults before may have opened the connection
// again (and emptied its caches): a first run fills them, the next counts
// the statements the faulted one sends.
// The save's commit: its statement, counted from the save's start, on a
// connection whose caches a first run filled.
inline quint64 commitOfTheSave(const SaveCase& c) {
  quint64 commit = 0;
  for (int run = 0; run < 2; ++run) {
    c.build();
    kit::db::Server& server = c.server();
    const quint64 start = server.statementCount();
    ScriptedUser user;
    EXPECT_TRUE(c.save()) << "the save without a fault";
    commit = server.statementCount() - start - c.afterCommit;
  }
  return commit;
}

inline void commitAnswerLost(const SaveCase& c) {
  SCOPED_TRACE("the answer to the commit lost");
  const quint64 commit = commitOfTheSave(c);
  c.build();
  kit::db::Server& server = c.server();
  const quint64 reconnects = server.reconnectCount();
  server.injectFault(kit::db::Server::Fault::LoseAnswer, commit);
  {
    ScriptedUser user;
    EXPECT_TRUE(c.save()) << "stored after all: done";
    EXPECT_TRUE(user.boxes().empty());
  }
  server.injectFault(kit::db::Server::Fault::None, 0);
  EXPECT_EQ(server.reconnectCount(), reconnects + 1) << "statement " << commit << " met the loss";
  if (c.saved) c.saved();
}

// Builds the case and runs its save once without a fault; returns how many
// statements it sent (and, when asked, in how many exchanges).
inline quint64 statementsOfTheSave(const SaveCase& c, quint64* exchanges = nullptr) {
  c.build();
  kit::db::Server& server = c.server();
  const quint64 start = server.statementCount(), round = server.exchangeCount();
  ScriptedUser user;
  EXPECT_TRUE(c.save()) << "the save itself must succeed";
  const quint64 statements = server.statementCount() - start;
  if (exchanges) *exchanges = server.exchangeCount() - round;
  if (c.saved) c.saved();
  return statements;
}

inline void everySessionEnded(const SaveCase& c);
inline void lossesInARow(const SaveCase& c);

// Runs one case; returns the number of statements of its successful save.
inline quint64 everyStatementFailsAndDrops(const SaveCase& c) {
  SCOPED_TRACE(c.name);
  const quint64 statements = statementsOfTheSave(c);
  EXPECT_GT(statements, c.afterCommit);
  // Statements after the commit cannot undo the save; they are not faulted.
  forEachStatementFault(
      statements > c.afterCommit ? statements - c.afterCommit : 0,
      [&](kit::db::Server::Fault fault, quint64 n) {
        c.build();
        const std::vector<QStringList> before = c.state();
        kit::db::Server& server = c.server();
        server.injectFault(fault, n);
        if (c.repeatable && fault == kit::db::Server::Fault::Drop) {
          ScriptedUser user;
          EXPECT_TRUE(c.save()) << "sent again on the connection opened again";
          EXPECT_TRUE(user.boxes().empty());
          server.injectFault(kit::db::Server::Fault::None, 0);
          if (c.saved) c.saved();
          return;
        }
        {
          ScriptedUser user;
          user.expectBox({.kind = Box::Stop, .text = c.failureText, .caption = c.failureCaption});
          EXPECT_FALSE(c.save());
          EXPECT_EQ(user.boxes().size(), 1u) << "one message";
        }
        server.injectFault(kit::db::Server::Fault::None, 0);
        EXPECT_EQ(c.state(), before);
      });
  everySessionEnded(c);
  commitAnswerLost(c);
  lossesInARow(c);
  return statements;
}

// The boxes a save shows while nobody knows which to expect: each is
// recorded and closed at once; a dialog fails the test.
class BoxLog : public kit::gui::UserHook {
 public:
  BoxLog() : previous_(kit::gui::userHook()) {
    kit::gui::restartProgram();
    kit::gui::setUserHook(this);
  }
  ~BoxLog() override { kit::gui::setUserHook(previous_); }
  BoxLog(const BoxLog&) = delete;
  BoxLog& operator=(const BoxLog&) = delete;

  struct Shown {
    Box kind;
    QString caption, text;
  };
  std::vector<Shown> boxes;

  void boxOpened(const kit::gui::BoxEvent& event) override {
    boxes.push_back({event.kind, event.caption, event.text});
    if (auto* message = qobject_cast<QMessageBox*>(event.box)) message->done(QMessageBox::Rejected);
  }
  void dialogOpened(kit::gui::Dialog& dialog) override {
    ADD_FAILURE() << "a dialog opened during a save: " << dialog.resourceName().toStdString();
    dialog.reject();
  }
  void windowOpened(kit::gui::Window&) override { ADD_FAILURE() << "a window opened during a save"; }
  void fileDialogOpened(QFileDialog&) override { ADD_FAILURE() << "a file chooser opened during a save"; }

 private:
  kit::gui::UserHook* previous_;
};

// One run of the save from a freshly built state with a fault armed, every
// box it shows recorded.
struct FaultedSave {
  std::vector<QStringList> before;  // the state it started from
  bool saved = false;
  std::vector<BoxLog::Shown> boxes;
  quint64 reconnects = 0;  // how often the connection was opened again meanwhile
};
inline FaultedSave saveWithFaults(const SaveCase& c, const std::function<void(kit::db::Server&)>& arm,
                                  bool* came = nullptr) {
  FaultedSave run;
  c.build();
  run.before = c.state();
  kit::db::Server& server = c.server();
  const quint64 reconnects = server.reconnectCount();
  arm(server);
  {
    BoxLog log;
    run.saved = c.save();
    run.boxes = log.boxes;
  }
  if (came) *came = !server.faultArmed();
  server.injectFault(kit::db::Server::Fault::None, 0);
  run.reconnects = server.reconnectCount() - reconnects;
  return run;
}
inline FaultedSave saveWithFault(const SaveCase& c, kit::db::Server::Fault fault, quint64 n) {
  return saveWithFaults(c, [&](kit::db::Server& server) { server.injectFault(fault, n); });
}

// How a save may end after a fault that can come once it is stored, or
// before anything of it reached the server: failed, with its one box and
// nothing changed, or done, without a box and with everything written
// (`saved` checks what). True when done.
inline bool failedOrDone(const SaveCase& c, const FaultedSave& run) {
  const std::vector<QStringList>& before = run.before;
  const std::vector<BoxLog::Shown>& boxes = run.boxes;
  if (run.saved) {
    EXPECT_TRUE(boxes.empty()) << "a save reported done shows no box; first: " << boxes.front().text.toStdString();
    EXPECT_NE(c.state(), before) << "a save reported done is stored";
    if (c.saved) c.saved();
    return true;
  }
  EXPECT_EQ(boxes.size(), 1u) << "one message";
  if (boxes.size() == 1) {
    EXPECT_EQ(boxes[0].kind, Box::Stop);
    EXPECT_EQ(boxes[0].text.toStdString(), c.failureText.toStdString());
    EXPECT_EQ(boxes[0].caption.toStdString(), c.failureCaption.toStdString());
  }
  EXPECT_EQ(c.state(), before);
  return false;
}

// Lost answers: each statement of the save in turn reaches the server and
// runs, and then the connection goes with its answer, as a link that breaks
// on the way back. Whatever had reached the server, the save must end one
// of two ways: failed, with its one box and nothing changed, or done
// (once its COMMIT had run, settled by its marker row), without a box and
// with everything written (`saved` checks what). Losing the COMMIT's own
// answer must end done.
inline void everyAnswerLost(const SaveCase& c) {
  SCOPED_TRACE(c.name + ", answers lost");
  const quint64 statements = statementsOfTheSave(c);
  ASSERT_GT(statements, 0u);
  quint64 done = 0;
  for (quint64 n = 1; n <= statements; ++n) {
    SCOPED_TRACE(testing::Message() << "answer of statement " << n << " of " << statements << " lost");
    done += failedOrDone(c, saveWithFault(c, kit::db::Server::Fault::LoseAnswer, n)) ? 1 : 0;
  }
  EXPECT_GE(done, 1u) << "the COMMIT's answer lost, the save is done";
}

// The session ended by the server between exchange k and k+1 of the save,
// for every k (the drop fault ends it inside an exchange, this between
// two). A transaction that had sent anything on the ended session was
// rolled back there with it: the save fails, with its one box. One that had
// not goes on the session opened again and is done. The connection is then
// idle, and the next save works.
inline void everySessionEnded(const SaveCase& c) {
  // The faults before may have opened the connection again (and emptied its
  // caches): a first run fills them, the next counts the exchanges.
  quint64 exchanges = 0;
  for (int run = 0; run < 2; ++run) statementsOfTheSave(c, &exchanges);
  SCOPED_TRACE(c.name);
  forEachSessionEnd(exchanges, [&](quint64 k) {
    const FaultedSave run = saveWithFault(c, kit::db::Server::Fault::SessionEnded, k + 1);
    failedOrDone(c, run);
    EXPECT_EQ(run.reconnects, 1u) << "the session was ended and opened again";
    expectIdleSession(c.server());
    c.build();
    ScriptedUser user;
    EXPECT_TRUE(c.save()) << "the next save";
    if (c.saved) c.saved();
  });
}

// Two and three losses in a row at the commit (see forEachLossesInARow). A
// transaction is settled on a session after them: done and stored whole
// when its commit had run, failed with its one box and nothing stored when
// it had not. A repeatable save is sent again instead: done, or, when a
// later loss met the statement sent again, told with its one box that
// whether it was stored cannot be known. Each run leaves the connection
// idle, and the next save works (and fills the caches the losses emptied).
inline void lossesInARow(const SaveCase& c) {
  SCOPED_TRACE(c.name);
  forEachLossesInARow(commitOfTheSave(c), [&](const LossesInARow& losses) {
    bool came = false;
    const FaultedSave run = saveWithFaults(c, [&](kit::db::Server& server) { losses.arm(server); }, &came);
    const bool unknown =
        c.repeatable && !run.saved && run.boxes.size() == 1 && run.boxes[0].text == shell::commitUnknownText();
    if (unknown) {
      EXPECT_EQ(run.boxes[0].caption.toStdString(), c.failureCaption.toStdString());
    } else {
      if (!c.repeatable) {
        EXPECT_EQ(run.saved, losses.committed()) << "told as its commit ended";
      }
      failedOrDone(c, run);
    }
    expectIdleSession(c.server());
    c.build();
    ScriptedUser user;
    EXPECT_TRUE(c.save()) << "the next save";
    if (c.saved) c.saved();
    return came;
  });
}

// ------------------------------------------ the next save after each ending

// How a user's save ends, as the faults make it end at its commit: done;
// failed (the commit refused); or lost with the commit on its way and not
// found out ("No se pudo confirmar..."), once the server ran it (stored)
// and once before it arrived (not stored). The outcome is left unknown as
// on a connection without the marker table, whose saves can only tell so.
enum class SaveEnd { Done, Failed, UnknownStored, UnknownNotStored };

// A screen whose save refuses rows another user changed since it read them.
struct NextSaveCase {
  std::string name;
  // A fresh database, and the screen opened on `server()`.
  std::function<void()> build;
  std::function<kit::db::Server&()> server;
  // The user's save of the screen as it stands, with values of `variant`
  // (1 the first save, 2 the next); true when told done.
  std::function<bool(int variant)> save;
  // Another user's write, on a connection of its own, of rows the save
  // writes, with values of its own.
  std::function<void()> otherWrites;
  // What the saves and the other user write.
  std::function<std::vector<QStringList>()> stored;
  // The refusal of rows another user changed.
  Box changedKind = Box::Stop;
  QString changedText;
  // A save that moves a record from one state to the next is not made twice:
  // when the first save is found stored, the next is refused with this box,
  // nothing written. Empty for a save that writes its values over whatever
  // its own earlier save left.
  QString madeText = {};
  Box madeKind = Box::Info;
  // Checks after each next save (optional).
  std::function<void()> afterNext = {};
  // A screen that closes once its save is done: opened again on what is
  // stored, before anyone writes after it (optional).
  std::function<void()> reopen = {};
};

// The rule: the next save is refused as another user's change exactly when
// another user wrote after the first save, however that one ended; the
// user's own save, stored though told unknown, is never taken for one. A
// save not made twice is refused, without blaming anyone, when it finds
// the first one stored.
inline void everyEndThenTheNextSave(const NextSaveCase& c) {
  using Fault = kit::db::Server::Fault;
  enum class Next { Saved, Changed, Made };
  const bool once = !c.madeText.isEmpty();
  const struct {
    SaveEnd end;
    bool other;
    bool told, stored;  // the first save told done; stored
    Next next;
  } table[] = {
      {SaveEnd::Done, false, true, true, Next::Saved},
      {SaveEnd::Done, true, true, true, Next::Changed},
      {SaveEnd::Failed, false, false, false, Next::Saved},
      {SaveEnd::Failed, true, false, false, Next::Changed},
      {SaveEnd::UnknownStored, false, false, true, once ? Next::Made : Next::Saved},
      {SaveEnd::UnknownStored, true, false, true, Next::Changed},
      {SaveEnd::UnknownNotStored, false, false, false, Next::Saved},
      {SaveEnd::UnknownNotStored, true, false, false, Next::Changed},
  };
  static const char* const kEnds[] = {"done", "failed", "unknown, stored", "unknown, not stored"};
  SCOPED_TRACE(c.name);
  // The commit is the save's last statement, counted once the connection's
  // caches are filled.
  quint64 commit = 0;
  for (int run = 0; run < 2; ++run) {
    c.build();
    const quint64 start = c.server().statementCount();
    ScriptedUser user;
    ASSERT_TRUE(c.save(1)) << "the save without a fault";
    commit = c.server().statementCount() - start;
  }
  for (const auto& row : table) {
    SCOPED_TRACE(testing::Message() << "the first save " << kEnds[int(row.end)] << ", "
                                    << (row.other ? "then another user's write" : "nobody else wrote"));
    c.build();
    kit::db::Server& server = c.server();
    const std::vector<QStringList> before = c.stored();
    switch (row.end) {
      case SaveEnd::Done: break;
      case SaveEnd::Failed: server.injectFault(Fault::Fail, commit); break;
      case SaveEnd::UnknownStored:
      case SaveEnd::UnknownNotStored:
        server.setCommitMarkers(QString());
        server.injectFault(row.end == SaveEnd::UnknownStored ? Fault::LoseAnswer : Fault::Drop, commit);
        break;
    }
    {
      ScriptedUser user;
      if (row.end == SaveEnd::Failed)
        user.expectBox({.kind = Box::Stop, .text = shell::saveFailedText(), .caption = QStringLiteral("Atención")});
      if (row.end == SaveEnd::UnknownStored || row.end == SaveEnd::UnknownNotStored)
        user.expectBox({.kind = Box::Stop, .text = shell::commitUnknownText(), .caption = QStringLiteral("Atención")});
      EXPECT_EQ(c.save(1), row.told);
      user.verifyDone();
    }
    if (row.told && c.reopen) c.reopen();
    server.injectFault(Fault::None, 0);
    EXPECT_EQ(c.stored() != before, row.stored) << "the first save stored";
    if (row.other) c.otherWrites();
    const std::vector<QStringList> ahead = c.stored();
    {
      ScriptedUser user;
      if (row.next == Next::Changed) user.expectBox({.kind = c.changedKind, .text = c.changedText});
      if (row.next == Next::Made) user.expectBox({.kind = c.madeKind, .text = c.madeText});
      EXPECT_EQ(c.save(2), row.next == Next::Saved) << "the next save";
      user.verifyDone();
    }
    EXPECT_EQ(c.stored() != ahead, row.next == Next::Saved) << "what the next save wrote";
    if (c.afterNext) c.afterNext();
    expectIdleSession(server);
  }
}

}  // namespace testsupport
