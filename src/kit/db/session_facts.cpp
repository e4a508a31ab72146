#include "kit/db/session_facts.h"

#include <QDateTime>
#include <algorithm>
#include <cstdlib>
#include <limits>

#include "kit/db/cp1252.h"
#include "kit/db/literal.h"

namespace kit::db {
namespace {

// The server's start, in seconds since 1970, as the server computes it now
// (in the ending of sessions given up on, which only MariaDB runs): two
// reads of one run of a server differ by a second at most.
constexpr const char* kStarted =
    "UNIX_TIMESTAMP() - CAST((SELECT VARIABLE_VALUE FROM information_schema.GLOBAL_STATUS "
    "WHERE VARIABLE_NAME='UPTIME') AS SIGNED)";
// The node's UUID in its cluster (in the same block); NULL off a cluster.
constexpr const char* kNode =
    "(SELECT VARIABLE_VALUE FROM information_schema.GLOBAL_STATUS WHERE VARIABLE_NAME='WSREP_GCOMM_UUID')";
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

// The offset from UTC, in seconds, of the zone `zone` at the instant `t`
// (seconds since 1970), both SQL expressions.
QByteArray offsetAt(const QByteArray& zone, const QByteArray& t) {
  const QByteArray utc = "(TIMESTAMP'1970-01-01 00:00:00'+INTERVAL " + t + " SECOND)";
  return "TIMESTAMPDIFF(SECOND," + utc + ",CONVERT_TZ(" + utc + ",'+00:00'," + zone + "))";
}

// What a zone does from the instant `start` on, for 400 days: its offset
// then and each change after it, to the second, in seconds since 1970 and
// seconds east of UTC ("-10800;1805000400,-7200;1825560000,-10800"); NULL
// for a zone the server does not know. Two servers give the same text for
// zones that do the same, whatever their names and labels. The days are
// looked at one by one (400 of them made of 20 by 20: a recursion that
// long would cost more than the rest); a change between two is placed by
// halving, its offset before it carried along.
QByteArray rulesOf(const QByteArray& zone, const QByteArray& start) {
  const QByteArray mid = "(lo+hi) DIV 2", before = offsetAt(zone, mid) + "=o";
  return "(WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM k WHERE i<19),d(t) AS (SELECT " +
         start + "+(a.i*20+b.i)*86400 FROM k a,k b),c(lo,hi,o) AS (SELECT t,t+86400," + offsetAt(zone, "t") +
         " FROM d WHERE " + offsetAt(zone, "t") + "<>" + offsetAt(zone, "t+86400") + " UNION ALL SELECT IF(" +
         before + "," + mid + ",lo),IF(" + before + ",hi," + mid +
         "),o FROM c WHERE hi-lo>1) SELECT CONCAT(" + offsetAt(zone, start) +
         ",IFNULL(CONCAT(';',GROUP_CONCAT(hi,','," + offsetAt(zone, "hi") +
         " ORDER BY hi SEPARATOR ';')),'')) FROM c WHERE hi-lo=1)";
}

// An offset in seconds as the server writes a session's fixed zone: "-03:00".
QByteArray offsetText(int seconds) {
  const int minutes = std::abs(seconds) / 60;
  return (seconds < 0 ? "-" : "+") + QByteArray::number(minutes / 60).rightJustified(2, '0') + ':' +
         QByteArray::number(minutes % 60).rightJustified(2, '0');
}

}  // namespace

QByteArray SessionFacts::Server::isThisOne() const {
  return "@@server_id=" + id + " AND @@hostname=" + host + " AND @@port=" + port;
}

void SessionFacts::forget() { *this = SessionFacts(); }

void SessionFacts::abandonCurrent() {
  if (current_.known() && thread_ != 0) {
    abandoned_.push_back({current_, thread_, seen_});
    if (abandoned_.size() > kAbandonedKept) abandoned_.erase(abandoned_.begin());
  }
  current_ = Server();
  thread_ = 0;
  seen_.clear();
  pinned_ = false;  // the next session's read tells
}

QByteArray SessionFacts::pinned() const {
  if (offsets_.size() == 1) return '\'' + offsetText(offsets_.front().seconds) + '\'';
  QByteArray sql = "CASE";
  for (size_t i = 1; i < offsets_.size(); ++i)
    sql += " WHEN UNIX_TIMESTAMP()<" + QByteArray::number(offsets_[i].from) + " THEN '" +
           offsetText(offsets_[i - 1].seconds) + '\'';
  return sql + " ELSE '" + offsetText(offsets_.back().seconds) + "' END";
}

QByteArray SessionFacts::zoneSetting() const {
  if (!origin_.known() || offsets_.empty()) return {};
  // The first session's server keeps its own zone, and so does a server
  // whose zone does the same; another gets the zone by its name where it
  // knows the name and the zone does the same there (a name it does not
  // know gives NULL), else the offset the zone has now.
  const QByteArray start = QByteArray::number(start_), rules = text(rules_);
  QByteArray sql = "SET SESSION time_zone=CASE WHEN " + origin_.isThisOne() +
                   " THEN @@global.time_zone WHEN " + rulesOf("@@global.time_zone", start) + "=" + rules +
                   " THEN @@global.time_zone";
  if (!system_) sql += " WHEN " + rulesOf(zone_, start) + "=" + rules + " THEN " + zone_;
  return sql + " ELSE " + pinned() + " END";
}

QByteArray SessionFacts::zoneDue() {
  if (!pinned_) return {};
  const qint64 now = (QDateTime::currentMSecsSinceEpoch() + clockSkewMs_) / 1000;
  int seconds = offsets_.front().seconds;
  for (const Offset& o : offsets_)
    if (o.from <= now) seconds = o.seconds;
  const QByteArray offset = offsetText(seconds);
  if (offset == sessionZone_) return {};
  // Taken as run: a session lost with it is read anew, and a server that
  // refuses the offset refused it at the session's start too.
  sessionZone_ = offset;
  return "SET SESSION time_zone='" + offset + '\'';
}

QByteArray SessionFacts::endAbandoned() {
  ending_ = abandoned_.size();
  // A thread that has ended meanwhile (the server found the link gone) is
  // no error of the new session's.
  QByteArray sql;
  for (const Abandoned& a : abandoned_) {
    // Without a value of its own the server cannot be told from a clone,
    // nor the session from another's of that number without its client's
    // address.
    if ((a.on.uid.isEmpty() && a.on.node.isEmpty()) || a.seen.isEmpty()) continue;
    const QByteArray thread = QByteArray::number(qulonglong(a.thread));
    sql += " IF " + a.on.isThisOne();
    // Compared byte for byte: the values are case-sensitive, the
    // variables' collation is not.
    if (!a.on.uid.isEmpty()) sql += QByteArray(" AND @@") + a.on.uidName + "=BINARY " + a.on.uid;
    sql += QByteArray(" AND IFNULL(") + kNode + ",'')=BINARY " + (a.on.node.isEmpty() ? QByteArray("''") : a.on.node) +
           " AND ABS(" + kStarted + " - " + QByteArray::number(a.on.started) + ") <= 2";
    // A clone shows what its original shows, but its session of that
    // number is another client's: its address and port differ.
    sql += " AND EXISTS(SELECT 1 FROM information_schema.PROCESSLIST WHERE ID=" + thread + " AND HOST=BINARY " +
           a.seen + ") THEN KILL CONNECTION " + thread + "; END IF;";
  }
  if (sql.isEmpty()) return {};
  return "BEGIN NOT ATOMIC DECLARE CONTINUE HANDLER FOR SQLEXCEPTION BEGIN END;" + sql + " END";
}

QByteArray SessionFacts::uptimeRead() const {
  return "SHOW GLOBAL STATUS WHERE Variable_name IN ('Uptime','wsrep_gcomm_uuid')";
}

QByteArray SessionFacts::identityRead() const {
  return "SHOW GLOBAL VARIABLES WHERE Variable_name IN ('server_uid','server_uuid')";
}

QByteArray SessionFacts::read() const {
  // The zone's offsets are read from the start of the day on the first
  // server (or while it is not known), from where they were read there on
  // another: the two texts then compare.
  QByteArray start = "UNIX_TIMESTAMP() DIV 86400*86400";
  if (origin_.known())
    start = "IF(" + origin_.isThisOne() + "," + start + "," + QByteArray::number(start_) + ')';
  return "SELECT @@server_id, @@hostname, @@port, CONNECTION_ID(), @@global.time_zone, @@session.time_zone, "
         "TIMESTAMPDIFF(MICROSECOND, TIMESTAMP'1970-01-01 00:00:00', UTC_TIMESTAMP(6)) DIV 1000, " +
         start + ", " + rulesOf("@@session.time_zone", start) +
         ", (SELECT HOST FROM information_schema.PROCESSLIST WHERE ID=CONNECTION_ID())";
}

void SessionFacts::take(const std::vector<std::optional<QByteArray>>& row,
                        const std::vector<std::vector<std::optional<QByteArray>>>& status,
                        const std::vector<std::vector<std::optional<QByteArray>>>& variables) {
  if (row.size() < 10) return;
  Server s{number(row[0]), text(row[1]), number(row[2])};
  const QByteArray thread = number(row[3]);
  const QByteArray clock = number(row[6]);
  const auto named = [](const std::vector<std::optional<QByteArray>>& r, const char* name) {
    return r.size() == 2 && r[0].value_or(QByteArray()).compare(name, Qt::CaseInsensitive) == 0 &&
           !r[1].value_or(QByteArray()).isEmpty();
  };
  // The start, from the server's clock and its uptime read just before it:
  // a second off at most, as the server's own subtraction is.
  for (const auto& r : status) {
    if (named(r, "Uptime"))
      if (const QByteArray uptime = number(r[1]); !uptime.isEmpty() && !clock.isEmpty())
        s.started = clock.toLongLong() / 1000 - uptime.toLongLong();
    if (named(r, "wsrep_gcomm_uuid")) s.node = text(r[1]);
  }
  for (const char* name : {"server_uid", "server_uuid"})
    for (const auto& r : variables)
      if (s.uid.isEmpty() && named(r, name)) {
        s.uidName = name;
        s.uid = text(r[1]);
      }
  if (s.id.isEmpty() || s.port.isEmpty() || thread.isEmpty()) return;
  abandoned_.erase(abandoned_.begin(), abandoned_.begin() + qsizetype(std::min(ending_, abandoned_.size())));
  ending_ = 0;
  current_ = s;
  thread_ = thread.toULong();
  seen_ = row[9] && !row[9]->isEmpty() ? text(row[9]) : QByteArray();
  // The first server's zone, as it runs it now, and what it does.
  const QByteArray rules = row[8].value_or(QByteArray());
  const bool origin = !origin_.known() || origin_.sameServer(s);
  if (origin) {
    origin_ = s;
    zone_ = text(row[4]);
    system_ = row[4].value_or(QByteArray()).compare("SYSTEM", Qt::CaseInsensitive) == 0;
    start_ = number(row[7]).toLongLong();
    rules_ = rules;
    offsets_.clear();
    const QList<QByteArray> parts = rules.split(';');
    bool ok = !rules.isEmpty();
    for (qsizetype i = 0; ok && i < parts.size(); ++i) {
      const QList<QByteArray> pair = parts[i].split(',');
      bool fromOk = i == 0, secondsOk = false;
      const qint64 from = i == 0 ? std::numeric_limits<qint64>::min() : pair.front().toLongLong(&fromOk);
      const int seconds = pair.back().toInt(&secondsOk);
      ok = fromOk && secondsOk && pair.size() == (i == 0 ? 1 : 2);
      if (ok) offsets_.push_back({from, seconds});
    }
    if (!ok) offsets_.clear();
  }
  // A session of another server that does not run what that zone does runs
  // the zone's offset (or its own zone, when the setting failed there).
  pinned_ = !origin && !offsets_.empty() && rules != rules_;
  sessionZone_ = row[5].value_or(QByteArray());
  clockSkewMs_ = clock.isEmpty() ? 0 : clock.toLongLong() - QDateTime::currentMSecsSinceEpoch();
}

}  // namespace kit::db
