// The transaction's calls: begin, commit, roll back, and the settling of a
// commit whose connection was lost on its way. What each state lets an
// exchange carry is the bracket's (bracket.h); here the statements are sent.
#include "kit/db/server.h"

#include <mysql.h>

#include <algorithm>

#include "kit/db/server_internal.h"

namespace kit::db {
namespace {

// A lock the marker row's check waits for: an old session still finishing
// the transaction on the same server.
constexpr int kMarkerLockWaitSeconds = 15;

}  // namespace

void Server::deferUpdates() {
  if (bracket_.active()) deferUpdates_ = true;
}

bool Server::begin(const QString& markerTable) {
  if (bracket_.active()) {
    bracket_.begin(markerTable);  // nested transactions are a programming error: the open one fails
    return false;
  }
  if (!mysql_ && !lost_) {
    report(kNotConnected, QStringLiteral("no hay conexión abierta"));
    return false;
  }
  // Nothing is sent here: the opening travels in front of the
  // transaction's first exchange (see exchange()).
  bracket_.begin(markerTable);
  lastCommit_ = Commit::Failed;
  return true;
}

unsigned Server::quietStatement(const QByteArray& sql) {
  // The settle's statement, sent for a transaction its session has lost;
  // its failure is not reported, its number is the answer.
  Statement st;
  st.sql = sql;
  st.counted = false;
  st.quiet = true;
  st.carry = Bracket::Carry::Settle;
  std::vector<Statement*> own{&st};
  if (exchange(own)) return 0;
  return st.error ? st.error : unsigned(kNotConnected);
}

// The connection was lost after the commit had been sent. The transaction
// wrote its marker row; writing that row again on the connection opened
// again decides (see Bracket::settleStatement()).
Server::Commit Server::settleAfterLoss() {
  const QByteArray fence = bracket_.settleStatement(kMarkerLockWaitSeconds);
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!mysql_ && (!lost_ || !recoverLostConnection())) break;
    const unsigned error = quietStatement(fence);
    if (error == 0) return Commit::NotDoneAfterLoss;
    if (error == 1062) return Commit::DoneAfterLoss;
    // A cluster refusing it for a concurrent write, or another loss: once more.
    if (error != kAbortedByConflict && !isLostConnection(error)) break;
  }
  return Commit::Unknown;
}

bool Server::commit() {
  lastCommit_ = Commit::Failed;
  if (!bracket_.active()) return false;
  if (bracket_.failed()) {
    rollback();
    return false;
  }
  Measure measure(*this);
  deferUpdates_ = false;
  const bool writesWaiting = std::any_of(pending_.begin(), pending_.end(), [](const auto& p) {
    return p->transactional && !p->kitOwn;
  });
  if (bracket_.state() == Bracket::State::Begun && !writesWaiting) {
    // Nothing was written and nothing waits: nothing is sent.
    std::erase_if(pending_, [](const auto& p) { return p->transactional; });
    bracket_.ended(false);
    lastCommit_ = Commit::Done;
    return true;
  }
  // The writes still waiting go first, in an exchange of their own that
  // ends, as every exchange of the transaction, with a read of its marker
  // row (see exchange()). The commit then travels alone: a cluster node that
  // aborts the transaction for a replicated write can answer OK to every
  // statement of a multi-statement exchange, the commit among them; alone,
  // the commit is answered with the abort.
  if (bracket_.state() == Bracket::State::Begun || !pending_.empty()) {
    std::vector<Statement*> none;
    if (!exchange(none) || bracket_.failed()) {
      rollback();
      return false;
    }
  }
  // SET autocommit=1 commits the open transaction as COMMIT does (the same
  // commit, the same errors, a cluster's certification included) and gives
  // the session back its autocommit in the same statement: nothing of the
  // save runs after its commit with autocommit off, and no further exchange
  // is needed to leave the session as it is between user actions.
  Statement st;
  st.sql = Bracket::commitStatement();
  st.carry = Bracket::Carry::Commit;
  std::vector<Statement*> own{&st};
  if (exchange(own)) {
    bracket_.ended(true);
    lastCommit_ = Commit::Done;
    return true;
  }
  if (lossAfterSend_) {
    // Lost after it left: it may have committed. The session that held the
    // transaction is gone; the one opened again (if any) is at autocommit 1.
    lastCommit_ = bracket_.hasMarker() ? settleAfterLoss() : Commit::Unknown;
    bracket_.ended(lastCommit_ == Commit::DoneAfterLoss, lastCommit_ != Commit::Unknown);
    if (lastCommit_ == Commit::DoneAfterLoss) return true;
    if (lastCommit_ == Commit::Unknown)
      report(kCommitUnknown, QStringLiteral("se perdió la conexión con el COMMIT en camino"));
    return false;
  }
  // Refused (a conflict, a statement of it that failed) or never sent.
  bracket_.fail();
  rollback();
  return false;
}

bool Server::rollback() {
  deferUpdates_ = false;
  if (!bracket_.active()) return false;
  std::erase_if(pending_, [](const auto& p) { return p->transactional; });
  if (!bracket_.held()) {
    // The server holds nothing of it: never sent, or its session is gone.
    bracket_.ended(false);
    return true;
  }
  const bool ok = rollbackOnServer();
  bracket_.ended(false);
  return ok;
}

bool Server::rollbackOnServer() {
  // ROLLBACK, then autocommit given back, in one exchange.
  Statement back, on;
  back.sql = Bracket::rollbackStatement();
  back.carry = Bracket::Carry::Rollback;
  on.sql = Bracket::autocommitStatement();
  on.counted = false;
  on.kitOwn = true;
  on.carry = Bracket::Carry::Rollback;
  std::vector<Statement*> own{&back, &on};
  const quint64 session = session_;
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (exchange(own)) {
      // The same node may tell that abort once more, at the next statement.
      staleConflict_ = true;
      return true;
    }
    // The session is gone: the server rolled back what it held with it, and
    // the one opened again (if any) is at autocommit 1.
    if (session_ != session || !mysql_ || lost_) return true;
    // A cluster node tells the abort of a transaction by a conflicting write
    // at the session's next statement, the roll-back among them: the
    // transaction is gone already, and the roll-back goes once more for the
    // session's autocommit.
    if (back.error != kAbortedByConflict) break;
    back.error = 0;
  }
  // The session could not be given back its autocommit: it is ended, and
  // the server rolls back what it held; the next exchange opens another.
  closeSession();
  lost_ = true;
  return false;
}

}  // namespace kit::db
