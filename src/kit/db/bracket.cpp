#include "kit/db/bracket.h"

#include <QRandomGenerator>
#include <algorithm>
#include <iterator>

#include "kit/db/literal.h"

namespace kit::db {
namespace {

// Marker rows older than this are of no use to anyone: a transaction's row
// is read again within seconds of its commit, or never.
constexpr const char* kMarkerAge = "INTERVAL 1 DAY";
// Deleted at most this many at a time, so that a table left to grow never
// makes one long statement.
constexpr int kOldMarkersAtOnce = 500;
// Old rows of the transactions committed here, deleted by a later one; a
// few are kept, beyond that they are left to the deletion by age.
constexpr size_t kStaleKept = 16;
// The time of a settle's row: noon of 1 January 1970, UTC, wherever the
// session's zone puts it; a row of that day is a settle's. (A settle's row
// is older than a day for the deletion by age: once stored it has done its
// work, since the transaction it settled can no longer store its own, and
// a later settle that finds none writes it again.)
constexpr const char* kSettleTime = "FROM_UNIXTIME(43200)";
constexpr const char* kIsSettleRow = "UNIX_TIMESTAMP(fecha) < 86400";

// What each state lets an exchange carry: the one rule of the bracket. A
// transaction Begun has sent nothing: its commit, with nothing written,
// sends nothing, and one with writes waiting sends them first (Work), which
// opens it; neither Idle nor Begun holds anything to roll back. Failed, the
// server still holds it: only its roll-back goes. Abandoned, the server
// holds nothing of it: only the settle of a lost commit goes, on the new
// session, to ask what became of it.
// clang-format off
constexpr bool Y = true, n = false;
constexpr bool kLets[][5] = {
    //                 Session  Work  Commit  Rollback  Settle
    /* Idle      */ {  Y,       Y,    n,      n,        n  },
    /* Begun     */ {  Y,       Y,    n,      n,        n  },
    /* Open      */ {  Y,       Y,    Y,      Y,        n  },
    /* Failed    */ {  Y,       n,    n,      Y,        n  },
    /* Abandoned */ {  Y,       n,    n,      n,        Y  },
};
// clang-format on
static_assert(std::size(kLets) == int(Bracket::State::Abandoned) + 1);
static_assert(std::size(kLets[0]) == int(Bracket::Carry::Settle) + 1);

}  // namespace

bool Bracket::lets(Carry carry) const { return kLets[int(state_)][int(carry)]; }

bool Bracket::begin(const QString& markerTable) {
  if (state_ != State::Idle) {
    fail();  // nested transactions are a programming error
    return false;
  }
  state_ = State::Begun;
  marker_.clear();
  deletingStale_ = 0;
  if (markerTable.isEmpty() || !isIdentifier(markerTable)) return true;
  if (markerTable.compare(table_, Qt::CaseInsensitive) != 0) {
    // Another table than the session's: its own rows, no old ones.
    if (!table_.isEmpty()) stale_.clear();
    table_ = markerTable;
    refused_ = false;
  }
  if (refused_) return true;
  // Each transaction has its own key, so no two sessions ever write one row.
  quint32 words[4];
  QRandomGenerator::system()->fillRange(words);
  marker_ = QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex();
  return true;
}

void Bracket::opened() {
  if (state_ == State::Begun) state_ = State::Open;
}

void Bracket::fail() {
  if (state_ == State::Open) state_ = State::Failed;
  else if (state_ == State::Begun) state_ = State::Abandoned;
}

void Bracket::lost(bool keep) {
  if (state_ == State::Begun && keep) return;
  if (state_ != State::Idle) state_ = State::Abandoned;
}

void Bracket::ended(bool committed, bool rowStored) {
  if (committed)
    stale_.erase(stale_.begin(), stale_.begin() + qsizetype(std::min(deletingStale_, stale_.size())));
  if (rowStored && !marker_.isEmpty()) {
    stale_.push_back(marker_);
    if (stale_.size() > kStaleKept) stale_.erase(stale_.begin());
  }
  // One whose outcome is unknown may still be held by its old session: its
  // row is left to the deletion by age.
  marker_.clear();
  deletingStale_ = 0;
  state_ = State::Idle;
}

std::vector<Bracket::Piece> Bracket::opening() {
  // A transaction runs with autocommit off. A cluster node that aborts it
  // for a replicated write may go on running the statements of the same
  // exchange after the abort; with autocommit on, each of them would commit
  // by itself. Off, they can only open a new transaction, which the check of
  // the marker row at the end of the exchange finds and rolls back.
  std::vector<Piece> out{{"SET autocommit=0"}, {"BEGIN", true}};
  if (marker_.isEmpty()) return out;
  // The marker goes right after BEGIN, before anything else the transaction
  // writes: whatever an abort cuts off, it cuts off the marker too.
  const QByteArray table = table_.toLatin1();
  out.push_back({"INSERT INTO " + table + " (marca) VALUES ('" + marker_ + "')", false, true});
  deletingStale_ = 0;
  if (!stale_.empty()) {
    QByteArray list;
    for (const QByteArray& stale : stale_) list += (list.isEmpty() ? "'" : ",'") + stale + '\'';
    out.push_back({"DELETE FROM " + table + " WHERE marca IN (" + list + ')', false, true});
    deletingStale_ = stale_.size();
  }
  return out;
}

QByteArray Bracket::markerCheck() const {
  if (marker_.isEmpty()) return {};
  return "SELECT 1 FROM " + table_.toLatin1() + " WHERE marca='" + marker_ + '\'';
}

QByteArray Bracket::settleWrite() const {
  // On one server the insert waits for an old session that still holds the
  // row; on a cluster the two writes are certified in one order on every
  // node, and the second of them is refused. A row already stored is a
  // duplicate that IGNORE leaves as it is, for the read after it.
  return "INSERT IGNORE INTO " + table_.toLatin1() + " (marca, fecha) VALUES ('" + marker_ + "', " + kSettleTime +
         ')';
}

QByteArray Bracket::settleRead() const {
  return QByteArray("SELECT ") + kIsSettleRow + " FROM " + table_.toLatin1() + " WHERE marca='" + marker_ + '\'';
}

std::vector<Bracket::Piece> Bracket::withLockWait(int seconds, Piece statement) {
  return {{"SET @kit_lock_wait=@@session.innodb_lock_wait_timeout, SESSION innodb_lock_wait_timeout=" +
           QByteArray::number(seconds)},
          std::move(statement),
          {lockWaitBack()}};
}

QByteArray Bracket::lockWaitBack() { return "SET SESSION innodb_lock_wait_timeout=@kit_lock_wait"; }

void Bracket::setMarkerTable(const QString& table) {
  if (table.compare(table_, Qt::CaseInsensitive) == 0 && !table_.isEmpty()) return;
  stale_.clear();
  refused_ = false;
  table_ = isIdentifier(table) ? table : QString();
  probesDue_ = !table_.isEmpty();
}

std::vector<Bracket::Piece> Bracket::takeProbes() {
  if (!probesDue_ || refused_ || table_.isEmpty()) return {};
  probesDue_ = false;
  const QByteArray table = table_.toLatin1();
  // The first writes no row and needs the rights to write and read one; the
  // second deletes the rows no transaction can ask about any more (the
  // one-day margin leaves every row that may still be read), and needs the
  // right to delete; rows another client is deleting at the same moment are
  // left to it. It reads the rows by age from the newest old one down: read
  // upwards, a deletion by range locks the first row past its end as well,
  // the oldest row still in use, in the order opposite to that of the
  // transaction deleting it as an old row of its own (the row, then its
  // time), and the server ends one of the two as a deadlock (1213), which
  // may be a user's save.
  std::vector<Piece> out{{"INSERT INTO " + table + " (marca) SELECT marca FROM " + table + " WHERE FALSE", false, true}};
  for (Piece& piece : withLockWait(1, {"DELETE FROM " + table + " WHERE fecha < NOW() - " + kMarkerAge +
                                           " ORDER BY fecha DESC LIMIT " + QByteArray::number(kOldMarkersAtOnce),
                                       false, true}))
    out.push_back(std::move(piece));
  return out;
}

void Bracket::newSession() {
  if (!refused_ || table_.isEmpty()) return;
  refused_ = false;
  probesDue_ = true;
}

void Bracket::refuseMarkers() {
  refused_ = true;
  probesDue_ = false;
  stale_.clear();
  marker_.clear();
  deletingStale_ = 0;
}

}  // namespace kit::db
