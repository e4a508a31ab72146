#include "faults.h"

#include <gtest/gtest.h>

#include "database.h"
#include "scripted_user.h"

namespace testsupport {

void forEachStatementFault(quint64 count,
                           const std::function<void(kit::db::Server::Fault fault, quint64 n)>& attempt) {
  for (const auto fault : {kit::db::Server::Fault::Fail, kit::db::Server::Fault::Drop}) {
    for (quint64 n = 1; n <= count; ++n) {
      SCOPED_TRACE(testing::Message() << (fault == kit::db::Server::Fault::Fail ? "fail" : "drop")
                                      << " at statement " << n << " of " << count);
      attempt(fault, n);
    }
  }
}

void forEachSessionEnd(quint64 exchanges, const std::function<void(quint64 k)>& attempt) {
  for (quint64 k = 1; k < exchanges; ++k) {
    SCOPED_TRACE(testing::Message() << "the session ended between exchange " << k << " and " << k + 1 << " of "
                                    << exchanges);
    attempt(k);
  }
}

void LossesInARow::arm(kit::db::Server& server) const {
  server.injectFault(atCommit, commit);
  server.injectNextSessionFaults(next);
}

void forEachLossesInARow(quint64 commit, const std::function<bool(const LossesInARow& losses)>& attempt) {
  using Fault = kit::db::Server::Fault;
  // A bound far above any session's exchanges within one save.
  constexpr quint64 kExchanges = 20;
  const auto kind = [](Fault f) { return f == Fault::SessionEnded ? "before it left" : "once it ran, its answer lost"; };
  for (const Fault atCommit : {Fault::Drop, Fault::LoseAnswer}) {
    for (const Fault second : {Fault::SessionEnded, Fault::LoseAnswer}) {
      bool third = false;
      quint64 k = 1;
      for (; k <= kExchanges; ++k) {
        SCOPED_TRACE(testing::Message() << "losses in a row: at the commit (statement " << commit << ") "
                                        << (atCommit == Fault::Drop ? "before it arrived" : "once it ran, its answer lost")
                                        << ", then the next session at its exchange " << k << " " << kind(second));
        if (!attempt({atCommit, commit, {{second, k}}})) break;
        for (const Fault last : {Fault::SessionEnded, Fault::LoseAnswer}) {
          for (quint64 j = 1; j <= kExchanges; ++j) {
            SCOPED_TRACE(testing::Message() << "and the session after it at its exchange " << j << " " << kind(last));
            if (!attempt({atCommit, commit, {{second, k}, {last, j}}})) break;
            third = true;
          }
        }
      }
      EXPECT_GT(k, 1u) << "the session opened after the commit's loss had an exchange";
      EXPECT_TRUE(third) << "a third session was lost after the second";
    }
  }
}

quint64 faultEveryStatement(kit::db::Server& server, const std::function<void()>& reset,
                            const std::function<bool()>& save, const std::function<void()>& unchanged,
                            const QString& failureText) {
  // A first run fills the connection's caches (table columns), so the
  // counted run sends exactly what every later run sends.
  for (int run = 0; run < 2; ++run) {
    reset();
    ScriptedUser user;
    EXPECT_TRUE(save()) << "the save without a fault";
  }
  reset();
  const quint64 start = server.statementCount(), round = server.exchangeCount();
  {
    ScriptedUser user;
    EXPECT_TRUE(save()) << "the save without a fault";
  }
  const quint64 statements = server.statementCount() - start;
  const quint64 exchanges = server.exchangeCount() - round;
  EXPECT_GT(statements, 0u);
  // The session ended by the server between two of the save's exchanges:
  // its transaction went with it, and the save fails. The connection is
  // then idle, and the next save works.
  forEachSessionEnd(exchanges, [&](quint64 k) {
    reset();
    {
      ScriptedUser user;
      user.expectBox({.kind = Box::Stop, .text = failureText});
      server.injectFault(kit::db::Server::Fault::SessionEnded, k + 1);
      EXPECT_FALSE(save());
      server.injectFault(kit::db::Server::Fault::None, 0);
      EXPECT_EQ(user.boxes().size(), 1u);
      user.verifyDone();
    }
    unchanged();
    expectIdleSession(server);
    reset();
    ScriptedUser user;
    EXPECT_TRUE(save()) << "the next save";
  });
  forEachStatementFault(statements, [&](kit::db::Server::Fault fault, quint64 n) {
    reset();
    ScriptedUser user;
    user.expectBox({.kind = Box::Stop, .text = failureText});
    server.injectFault(fault, n);
    EXPECT_FALSE(save());
    server.injectFault(kit::db::Server::Fault::None, 0);
    EXPECT_EQ(user.boxes().size(), 1u);
    user.verifyDone();
    unchanged();
  });
  // The connection lost once the server has run the commit (the save's last
  // statement), with its answer on the way back: the kit finds the save
  // stored, and it is done.
  {
    SCOPED_TRACE("the answer to the commit lost");
    // The faults opened the connection again: its caches filled once more
    // first, as for the counted run.
    reset();
    {
      ScriptedUser user;
      EXPECT_TRUE(save()) << "the save without a fault";
    }
    reset();
    ScriptedUser user;
    const quint64 reconnects = server.reconnectCount();
    server.injectFault(kit::db::Server::Fault::LoseAnswer, statements);
    EXPECT_TRUE(save()) << "stored after all: done";
    server.injectFault(kit::db::Server::Fault::None, 0);
    EXPECT_TRUE(user.boxes().empty());
    EXPECT_EQ(server.reconnectCount(), reconnects + 1) << "the last statement met the loss";
    EXPECT_EQ(server.lastCommit(), kit::db::Server::Commit::DoneAfterLoss) << "the last statement is the commit";
  }
  // Two and three losses in a row at the commit. Each run is followed by a
  // save without a fault, which also fills the caches of the session that
  // the losses left, as for the counted run.
  reset();
  {
    ScriptedUser user;
    EXPECT_TRUE(save()) << "the save without a fault";
  }
  forEachLossesInARow(statements, [&](const LossesInARow& losses) {
    reset();
    bool came = false;
    {
      ScriptedUser user;
      if (!losses.committed()) user.expectBox({.kind = Box::Stop, .text = failureText});
      losses.arm(server);
      EXPECT_EQ(save(), losses.committed()) << "told as its commit ended";
      came = !server.faultArmed();
      server.injectFault(kit::db::Server::Fault::None, 0);
      EXPECT_EQ(user.boxes().size(), losses.committed() ? 0u : 1u);
      user.verifyDone();
    }
    if (!losses.committed()) unchanged();
    expectIdleSession(server);
    reset();
    ScriptedUser user;
    EXPECT_TRUE(save()) << "the next save";
    return came;
  });
  reset();
  return statements;
}

}  // namespace testsupport
