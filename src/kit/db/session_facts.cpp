#include "kit/db/session_facts.h"

#include <algorithm>

#include "kit/db/cp1252.h"
#include "kit/db/literal.h"

namespace kit::db {
namespace {

// The server's start, in seconds since 1970, as the server computes it now:
// two reads of one run of a server differ by a second at most.
constexpr const char* kStarted =
    "UNIX_TIMESTAMP() - CAST((SELECT VARIABLE_VALUE FROM information_schema.GLOBAL_STATUS "
    "WHERE VARIABLE_NAME='UPTIME') AS SIGNED)";
// Sessions given up on that are remembered, the latest ones.
constexpr size_t kAbandonedKept = 4;

QByteArray text(const std::optional<QByteArray>& value) {
  QByteArray out;
  toCp1252(textLiteral(fromCp1252(value.value_or(QByteArray()))), &out);
  return out;
}

// A number as the server gave it, or empty when it is not one.
QByteArray number(const std::optional<QByteArray>& value) {
  bool ok = false;
  const qlonglong n = value.value_or(QByteArray()).trimmed().toLongLong(&ok);
  return ok ? QByteArray::number(n) : QByteArray();
}

}  // namespace

QByteArray SessionFacts::Server::isThisOne() const {
  return "@@server_id=" + id + " AND @@hostname=" + host + " AND @@port=" + port;
}

void SessionFacts::forget() { *this = SessionFacts(); }

void SessionFacts::abandonCurrent() {
  if (current_.known() && thread_ != 0) {
    abandoned_.push_back({current_, thread_});
    if (abandoned_.size() > kAbandonedKept) abandoned_.erase(abandoned_.begin());
  }
  current_ = Server();
  thread_ = 0;
}

QByteArray SessionFacts::zoneSetting() const {
  if (!origin_.known() || zone_.isEmpty() || offset_.isEmpty()) return {};
  // The first session's server, or one that runs its zone, keeps its own.
  QByteArray serves = "(" + origin_.isThisOne() + ") OR (@@global.time_zone=" + zone_;
  if (system_) serves += " AND @@system_time_zone=" + label_;
  serves += ')';
  // Another gets the zone by its name where it knows it (a name it does not
  // know converts to NULL), else by the offset.
  const QByteArray known = "CONVERT_TZ('2000-01-01 00:00:00', " + zone_ + ", '+00:00') IS NOT NULL";
  const QByteArray pinned = system_ ? offset_ : "IF(" + known + ", " + zone_ + ", " + offset_ + ')';
  return ", time_zone=IF(" + serves + ", @@global.time_zone, " + pinned + ')';
}

QByteArray SessionFacts::endAbandoned() {
  ending_ = abandoned_.size();
  if (abandoned_.empty()) return {};
  // A thread that has ended meanwhile (the server found the link gone) is
  // no error of the new session's.
  QByteArray sql = "BEGIN NOT ATOMIC DECLARE CONTINUE HANDLER FOR SQLEXCEPTION BEGIN END;";
  for (const Abandoned& a : abandoned_) {
    sql += " IF " + a.on.isThisOne() + " AND ABS(" + kStarted + " - " + QByteArray::number(a.on.started) +
           ") <= 2 THEN KILL CONNECTION " + QByteArray::number(qulonglong(a.thread)) + "; END IF;";
  }
  return sql + " END";
}

QByteArray SessionFacts::read() {
  return QByteArray("SELECT @@server_id, @@hostname, @@port, ") + kStarted +
         ", CONNECTION_ID(), @@global.time_zone, @@system_time_zone, "
         "TIME_FORMAT(TIMEDIFF(NOW(), UTC_TIMESTAMP()), '%H:%i')";
}

void SessionFacts::take(const std::vector<std::optional<QByteArray>>& row) {
  if (row.size() < 8) return;
  Server s{number(row[0]), text(row[1]), number(row[2]), number(row[3]).toLongLong()};
  const QByteArray thread = number(row[4]);
  if (s.id.isEmpty() || s.port.isEmpty() || thread.isEmpty()) return;
  abandoned_.erase(abandoned_.begin(), abandoned_.begin() + qsizetype(std::min(ending_, abandoned_.size())));
  ending_ = 0;
  current_ = s;
  thread_ = thread.toULong();
  // The first server's zone, as it runs it now.
  if (!origin_.known() || origin_.sameServer(s)) {
    origin_ = s;
    zone_ = text(row[5]);
    label_ = text(row[6]);
    system_ = row[5].value_or(QByteArray()).compare("SYSTEM", Qt::CaseInsensitive) == 0;
  }
  // "-03:00" or "03:00": the followed zone's offset, on this session as on
  // every session (its own zone or the one set for it).
  const QByteArray offset = row[7].value_or(QByteArray());
  if (offset.size() >= 5) offset_ = '\'' + (offset.startsWith('-') ? offset : '+' + offset) + '\'';
}

}  // namespace kit::db
