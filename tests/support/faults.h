#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "kit/db/server.h"

namespace testsupport {

// The loop every fault table shares: for each statement from 1 to `count`,
// `attempt` runs first with that statement failing, then with the connection
// dropped there (under a trace naming the fault and the statement).
void forEachStatementFault(quint64 count,
                           const std::function<void(kit::db::Server::Fault fault, quint64 n)>& attempt);

// The loop of the faults between exchanges: for each k from 1 to
// `exchanges` - 1, `attempt` runs (under a trace naming it) to have the
// server end the session between exchange k and k+1 of the save: it arms
// Fault::SessionEnded at k + 1.
void forEachSessionEnd(quint64 exchanges, const std::function<void(quint64 k)>& attempt);

// Losses in a row: the session ended at the save's commit (statement
// `commit` from the save's start), before it arrived (Drop) or once it ran,
// with its answer lost (LoseAnswer); then the session opened after that
// ended too, at each of its exchanges in turn (its set-up, the settle of
// the commit, what follows), before the exchange leaves (SessionEnded) or
// once it ran, with its answer lost (LoseAnswer); and for three losses the
// session opened after that one as well, the same way.
struct LossesInARow {
  kit::db::Server::Fault atCommit;
  quint64 commit;
  // The sessions opened after the first loss: each one's fault and exchange, from 1.
  std::vector<std::pair<kit::db::Server::Fault, quint64>> next;
  // Whether the commit had run when the first loss came.
  bool committed() const { return atCommit == kit::db::Server::Fault::LoseAnswer; }
  // Arms them on the save's connection, right before the save.
  void arm(kit::db::Server& server) const;
};
// The loop: `attempt` builds the save's state, arms the losses with
// LossesInARow::arm(), runs the save and checks it; it returns whether
// every loss came (Server::faultArmed() false after the save). For each
// pair of faults the loop goes on to the next exchange of the second
// session until its loss no longer comes; for each of those, a third loss
// at each exchange of the third session, until it no longer comes.
void forEachLossesInARow(quint64 commit, const std::function<bool(const LossesInARow& losses)>& attempt);

// Fault injection for a save: one clean run counts the save's statements;
// then, for each statement, the save runs again with that statement failed
// and again with the connection dropped there. Before every run `reset`
// brings back the starting state (database and memory); after a faulted run
// the save must have returned false with one stop box (`failureText`, any
// text when empty) and `unchanged` checks that nothing moved; so again with
// the session ended by the server between each two of its exchanges (the
// save's transaction begins at its first exchange). Then the connection is
// lost once the server has run the save's last statement (its commit),
// with the answer on its way back: the save must find itself stored and be
// done. Last, two and three losses in a row at the commit
// (forEachLossesInARow): the save is done, without a box, when its commit
// had run, and fails as above when it had not; the next save works. The
// state is reset once more at the end. Returns the number of statements of
// the save.
quint64 faultEveryStatement(kit::db::Server& server, const std::function<void()>& reset,
                            const std::function<bool()>& save, const std::function<void()>& unchanged,
                            const QString& failureText = QString());

}  // namespace testsupport
