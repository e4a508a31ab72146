#include "kit/db/bracket.h"

#include <QRandomGenerator>
#include <algorithm>
#include <ctime>
#include <iterator>

#include "kit/db/literal.h"

namespace kit::db {
namespace {

// Marker rows older than this are of no use to anyone: a transaction's row
// is read again within seconds of its commit, or never.
constexpr const char* kMarkerAge = "INTERVAL 1 DAY";
// Deleted at most this many at each start, one statement each: a client
// leaves about one row a run, so a start deletes many times what it adds.
// Their keys, read into one variable, fit the server's default length of
// GROUP_CONCAT (1024) with room to spare.
constexpr int kOldMarkersAtOnce = 20;
// Old rows of the transactions committed here, deleted by a later one; a
// few are kept, beyond that they are left to the deletion by age.
constexpr size_t kStaleKept = 16;
// A row of this connection older than this is left to the deletion by age
// (half its margin of a day, against clocks that differ): a save never
// deletes a row another client's deletion may be deleting, which on a
// cluster refuses one of the two as a conflict, perhaps the save.
constexpr qint64 kStaleKeptMs = 12 * 3600 * 1000;
// How often a connection that stays open deletes by age again.
constexpr qint64 kProbesAgainMs = 24 * 3600 * 1000;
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

// Milliseconds since boot, suspended time included: a laptop asleep for a
// day finds its rows a day older.
qint64 bootClockMs() {
  timespec t{};
  clock_gettime(CLOCK_BOOTTIME, &t);
  return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1'000'000;
}

// One row by its key: the server finds it by the primary key and locks that
// row alone. (An IN list of a few keys on a table of a few dozen rows is
// read whole, every row locked, rows of other clients' saves included.)
QByteArray deleteByKey(const QByteArray& table, const QByteArray& key) {
  return "DELETE FROM " + table + " WHERE marca=" + key;
}

}  // namespace

Bracket::Bracket() : clock_(bootClockMs) {}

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
    stale_.push_back({marker_, clock_()});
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
  const qint64 now = clock_();
  stale_.erase(stale_.begin(), std::find_if(stale_.begin(), stale_.end(), [&](const Stale& stale) {
                 return now - stale.since < kStaleKeptMs;
               }));
  for (const Stale& stale : stale_) out.push_back({deleteByKey(table, '\'' + stale.key + '\''), false, true});
  deletingStale_ = stale_.size();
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
  // A client that runs for days deletes by age once a day as well: the rows
  // it leaves to that deletion (older than twelve hours) are not left to
  // other clients' starts alone.
  const qint64 now = clock_();
  if (probedAt_ && now - probedAt_ >= kProbesAgainMs) probesDue_ = true;
  if (!probesDue_ || refused_ || table_.isEmpty()) return {};
  probesDue_ = false;
  probedAt_ = now;
  const QByteArray table = table_.toLatin1();
  // The first writes no row and needs the rights to write and read one; the
  // rest delete the rows no transaction can ask about any more (the one-day
  // margin leaves every row that may still be read), and need the right to
  // delete. Their keys are read first, by a plain SELECT, which locks
  // nothing (the same read as a SET's subquery locks every row it scans,
  // INTO comes last for MySQL, which takes no other place), then each
  // row goes by its key, one statement each, committed by itself: the
  // deletion never holds one row while it waits for another, so it never
  // meets a save in a deadlock (1213), which the save would take for
  // another user's write. (A deletion by age in one statement is a scan of
  // the whole table while the table is small, every row locked, a save's
  // rows in use among them.) A key past the last read is NULL: that
  // statement reads nothing, though the server still asks for the right to
  // delete. A row another client is deleting at the same moment is left to
  // it after a second's wait.
  std::vector<Piece> out{{"INSERT INTO " + table + " (marca) SELECT marca FROM " + table + " WHERE FALSE", false, true}};
  std::vector<Piece> deletion{{"SELECT CONCAT(GROUP_CONCAT(marca), ',') FROM (SELECT marca FROM " + table +
                                   " WHERE fecha < NOW() - " + kMarkerAge + " LIMIT " +
                                   QByteArray::number(kOldMarkersAtOnce) + ") old INTO @kit_old_markers",
                               false, true}};
  for (int k = 1; k <= kOldMarkersAtOnce; ++k)
    deletion.push_back({deleteByKey(table, "NULLIF(SUBSTRING_INDEX(SUBSTRING_INDEX(@kit_old_markers, ',', " +
                                               QByteArray::number(k) + "), ',', -1), '')"),
                        false, true});
  // The lock wait set once around them all.
  std::vector<Piece> wrapped = withLockWait(1, std::move(deletion.front()));
  wrapped.insert(wrapped.end() - 1, std::make_move_iterator(deletion.begin() + 1),
                 std::make_move_iterator(deletion.end()));
  for (Piece& piece : wrapped) out.push_back(std::move(piece));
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
