// The transaction's calls: begin, commit, roll back, and the settling of a
// commit whose connection was lost on its way. What each state lets an
// exchange carry is the bracket's (bracket.h); here the statements are sent.
#include "kit/db/server.h"

#include <mysql.h>
#include <errmsg.h>

#include <algorithm>
#include <optional>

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
  if (!lets(Use::Begin)) {
    report(kNotConnected, QStringLiteral("no hay conexión abierta"));
    return false;
  }
  // Nothing is sent here: the opening travels in front of the
  // transaction's first exchange (see exchange()).
  bracket_.begin(markerTable);
  lastCommit_ = Commit::Failed;
  return true;
}

// The connection was lost after the commit had been sent. The transaction
// wrote its marker row; the settle writes that row again on the session
// opened again and reads which row is there (see Bracket::settleWrite()).
// Another loss, a node that does not serve or a cluster refusing it for a
// concurrent write: it goes on on the next session, while one opens (within
// the kit's limits).
Server::Commit Server::settleAfterLoss() {
  for (int attempt = 0; attempt < kSettleSessions; ++attempt) {
    if (link_ == Link::Lost && !recoverLostConnection()) break;
    if (link_ != Link::Open) break;
    unsigned error = 0;
    if (const std::optional<Commit> told = settle(&error)) return *told;
    if (error != kAbortedByConflict && !isLostConnection(error) && !isNotServing(error)) break;
  }
  return Commit::Unknown;
}

std::optional<Server::Commit> Server::settle(unsigned* error) {
  // Sent for a transaction its session has lost; their failures are not
  // reported, their numbers are the answer.
  std::vector<Bracket::Piece> pieces = Bracket::withLockWait(kMarkerLockWaitSeconds, {bracket_.settleWrite()});
  pieces.push_back({bracket_.settleRead()});
  std::vector<Statement> sts(pieces.size());
  std::vector<Statement*> own;
  for (size_t i = 0; i < pieces.size(); ++i) {
    sts[i].sql = pieces[i].sql;
    sts[i].counted = false;
    sts[i].kitOwn = true;
    sts[i].quiet = true;
    sts[i].carry = Bracket::Carry::Settle;
    own.push_back(&sts[i]);
  }
  Result stored;
  sts.back().result = &stored;
  const quint64 session = session_;
  if (exchange(own)) {
    // No row at all: whose it was cannot be told.
    if (stored.rows.empty() || stored.rows.front().empty() || !stored.rows.front().front()) return Commit::Unknown;
    return *stored.rows.front().front() == "0" ? Commit::DoneAfterLoss : Commit::NotDoneAfterLoss;
  }
  // The lock wait set, the write, the lock wait given back, the read: one
  // stopped after the first and before the third, on the same session,
  // gives the lock wait back in front of the next exchange.
  const Statement &set = sts[0], &back = sts[2];
  if (session_ == session && mysql_ && set.ok && !back.ok) {
    auto st = std::make_unique<Statement>();
    st->sql = Bracket::lockWaitBack();
    st->counted = false;
    st->kitOwn = true;
    st->optional = true;
    pending_.push_back(std::move(st));
  }
  // Its own error, or the loss that a statement riding in front met.
  const auto failed = std::find_if(sts.begin(), sts.end(), [](const Statement& st) { return st.error != 0; });
  const bool lost = session_ != session || link_ != Link::Open;
  *error = failed != sts.end() ? failed->error : lost ? unsigned(CR_SERVER_LOST) : unsigned(kNotConnected);
  return std::nullopt;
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
    // The row found is an old row of this connection's only when it is the
    // transaction's own. A settle's row is left to the deletion by age: it
    // is older than a day for that deletion, which another client may be
    // running at the same moment, on this server (the two locking the row
    // in opposite orders, a deadlock) or on another node (a conflict the
    // cluster refuses the next save for).
    lastCommit_ = bracket_.hasMarker() ? settleAfterLoss() : Commit::Unknown;
    bracket_.ended(lastCommit_ == Commit::DoneAfterLoss);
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
    if (session_ != session || link_ != Link::Open) return true;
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
  link_ = Link::Lost;
  return false;
}

}  // namespace kit::db
