#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>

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

// Fault injection for a save: one clean run counts the save's statements;
// then, for each statement, the save runs again with that statement failed
// and again with the connection dropped there. Before every run `reset`
// brings back the starting state (database and memory); after a faulted run
// the save must have returned false with one stop box (`failureText`, any
// text when empty) and `unchanged` checks that nothing moved; so again with
// the session ended by the server between each two of its exchanges (the
// save's transaction begins at its first exchange). Last, the
// connection is lost once the server has run the save's last statement (its
// commit), with the answer on its way back: the save must find itself
// stored and be done. The state is reset once more at the end. Returns the
// number of statements of the save.
quint64 faultEveryStatement(kit::db::Server& server, const std::function<void()>& reset,
                            const std::function<bool()>& save, const std::function<void()>& unchanged,
                            const QString& failureText = QString());

}  // namespace testsupport
