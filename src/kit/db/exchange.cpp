// The wire and its exchanges: one round trip with the server carries the
// session's waiting statements, the transaction's opening and the caller's
// statements, in that order; its answers are taken statement by statement.
// The faults a test asks for are injected here, on the way out, as a real
// failure, loss or lost answer happens there.
#include "kit/db/server.h"

#include <mysql.h>
#include <errmsg.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <poll.h>
#include <time.h>

#include "kit/db/cp1252.h"
#include "kit/db/server_internal.h"

namespace kit::db {
namespace {

// Waits on the socket are cut in slices of this length, so that a long one
// can be told (and the windows painted) while it goes on.
constexpr int kSliceMs = 100;

ColumnKind kindOf(const MYSQL_FIELD& f) {
  switch (f.type) {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_LONGLONG:
    case MYSQL_TYPE_YEAR:
    case MYSQL_TYPE_BIT: return ColumnKind::Number;
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE: return ColumnKind::Decimal;
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE: return ColumnKind::Date;
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_TIMESTAMP: return ColumnKind::DateTime;
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_BLOB:
    case MYSQL_TYPE_STRING:
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_VARCHAR: return f.charsetnr == 63 ? ColumnKind::Bytes : ColumnKind::Text;
    default: return ColumnKind::Other;
  }
}

}  // namespace

qint64 monotonicMs() {
  struct timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1'000'000;
}

void Server::tell(Wait wait) {
  if (!onWait_) return;
  inWaitHandler_ = true;
  onWait_(wait);
  inWaitHandler_ = false;
}

void Server::waitGoesOn() {
  if (!onWait_ || waitSince_ < 0) return;
  const qint64 now = monotonicMs();
  if (!waitTold_) {
    if (now - waitSince_ < waitAfterMs_) return;
    waitTold_ = true;
    lastTick_ = now;
    tell(Wait::Begin);
  } else if (now - lastTick_ >= kSliceMs) {
    lastTick_ = now;
    tell(Wait::Tick);
  }
}

// The client library runs non-blocking: it says what it waits for, and the
// wait happens here, in slices, so that a long one can be told. Returns the
// events that happened (MYSQL_WAIT_TIMEOUT once the library's own time-out,
// for connecting or reading, has passed).
int Server::awaitSocket(MYSQL* m, int status) {
  const int fd = int(mysql_get_socket(m));
  short events = 0;
  if (status & MYSQL_WAIT_READ) events |= POLLIN;
  if (status & MYSQL_WAIT_WRITE) events |= POLLOUT;
  if (status & MYSQL_WAIT_EXCEPT) events |= POLLPRI;
  const int asked = status & (MYSQL_WAIT_READ | MYSQL_WAIT_WRITE | MYSQL_WAIT_EXCEPT);
  const qint64 deadline = (status & MYSQL_WAIT_TIMEOUT) ? monotonicMs() + mysql_get_timeout_value_ms(m) : -1;
  for (;;) {
    int slice = kSliceMs;
    if (deadline >= 0) slice = int(std::clamp<qint64>(deadline - monotonicMs(), 0, kSliceMs));
    struct pollfd p{fd, events, 0};
    const int n = fd >= 0 ? poll(&p, 1, slice) : -1;
    if (n < 0 && errno != EINTR) return asked ? asked : MYSQL_WAIT_TIMEOUT;  // the library finds the error
    if (n > 0) {
      int ready = 0;
      if (p.revents & POLLIN) ready |= MYSQL_WAIT_READ;
      if (p.revents & POLLOUT) ready |= MYSQL_WAIT_WRITE;
      if (p.revents & POLLPRI) ready |= MYSQL_WAIT_EXCEPT;
      if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) ready |= asked;
      if (ready & asked) return ready & asked;
    }
    if (deadline >= 0 && monotonicMs() >= deadline) return MYSQL_WAIT_TIMEOUT;
    waitGoesOn();
  }
}

int Server::wireQuery(const QByteArray& text) {
  int error = 0;
  int status = mysql_real_query_start(&error, mysql_, text.constData(), static_cast<unsigned long>(text.size()));
  while (status) status = mysql_real_query_cont(&error, mysql_, awaitSocket(mysql_, status));
  return error;
}

int Server::wireNextResult() {
  int result = 0;
  int status = mysql_next_result_start(&result, mysql_);
  while (status) status = mysql_next_result_cont(&result, mysql_, awaitSocket(mysql_, status));
  return result;
}

MYSQL_RES* Server::wireStoreResult() {
  MYSQL_RES* result = nullptr;
  int status = mysql_store_result_start(&result, mysql_);
  while (status) status = mysql_store_result_cont(&result, mysql_, awaitSocket(mysql_, status));
  return result;
}

// Between exchanges nothing is due from the server: a socket whose other end
// has closed means the server ended the session (restarted, killed it, went
// away). Data alone is not taken for that.
bool Server::endedByServer() const {
  const int fd = int(mysql_get_socket(mysql_));
  if (fd < 0) return true;
  struct pollfd p{fd, short(POLLIN | POLLRDHUP), 0};
  if (poll(&p, 1, 0) <= 0) return false;
  return (p.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

void Server::dropFromOutside() {
  // The server ends the session from another connection, as when the link
  // breaks: the session's open transaction is rolled back by the server. A
  // session that killed itself would, on some cluster engines, commit it.
  const unsigned long id = mysql_thread_id(mysql_);
  unsigned number = 0;
  QString text;
  MYSQL* other = current_ < endpoints_.size() ? openRaw(endpoints_[current_], &number, &text) : nullptr;
  if (!other) {
    mysql_close(mysql_);  // no second connection: at least the link is gone
    mysql_ = mysql_init(nullptr);
    return;
  }
  const QByteArray kill = "KILL CONNECTION " + QByteArray::number(qulonglong(id));
  mysql_real_query(other, kill.constData(), static_cast<unsigned long>(kill.size()));
  // Wait until the server has finished with the session (its roll-back done).
  const QByteArray gone = "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID=" +
                          QByteArray::number(qulonglong(id));
  for (int i = 0; i < 500; ++i) {
    if (mysql_real_query(other, gone.constData(), static_cast<unsigned long>(gone.size())) != 0) break;
    MYSQL_RES* res = mysql_store_result(other);
    bool still = false;
    if (res) {
      MYSQL_ROW row = mysql_fetch_row(res);
      still = row && row[0] && QByteArray(row[0]) != "0";
      mysql_free_result(res);
    }
    if (!still) break;
    struct timespec pause{0, 10'000'000};
    nanosleep(&pause, nullptr);
  }
  mysql_close(other);
}

void Server::injectFault(Fault fault, quint64 n) {
  fault_ = fault;
  faultAt_ = fault == Fault::None ? 0 : (fault == Fault::SessionEnded ? exchanges_ : statements_) + n;
  if (fault == Fault::None) injectNextSessionFaults({});
}

void Server::injectNextSessionFaults(std::vector<std::pair<Fault, quint64>> faults) {
  // Fault::None ends the run of losses there.
  const auto none = std::find_if(faults.begin(), faults.end(), [](const auto& f) { return f.first == Fault::None; });
  faults.erase(none, faults.end());
  nextFaults_ = std::move(faults);
  nextTaken_ = 0;
  nextSession_ = 0;
}

void Server::armNextSessionFault() {
  if (nextTaken_ >= nextFaults_.size() || nextSession_ != 0 || fault_ != Fault::None) return;
  nextSession_ = session_;
  nextFrom_ = exchanges_;
}

bool Server::nextSessionFaultDue(Fault fault) {
  if (nextTaken_ >= nextFaults_.size() || nextSession_ != session_ || !mysql_) return false;
  const auto& [due, at] = nextFaults_[nextTaken_];
  if (due != fault || exchanges_ + 1 - nextFrom_ != at) return false;
  // Taken: the next one, if any, applies to the session opened after this one.
  ++nextTaken_;
  nextSession_ = 0;
  return true;
}

void Server::endSessionIfAsked() {
  // The second of two losses ends the session whatever runs on it, its set-up included.
  if (nextSessionFaultDue(Fault::SessionEnded)) {
    dropFromOutside();
    return;
  }
  if (fault_ != Fault::SessionEnded || exchanges_ + 1 < faultAt_ || !mysql_ || link_ == Link::Opening) return;
  fault_ = Fault::None;
  dropFromOutside();
}

namespace {

// True when the text is one statement: no ";" outside quotes and comments
// (a final one is allowed). Quotes follow the session's mode: backslash
// escapes on.
bool singleStatement(QByteArray* sql) {
  const QByteArray& s = *sql;
  const qsizetype n = s.size();
  char quote = 0;
  for (qsizetype i = 0; i < n; ++i) {
    const char c = s[i];
    if (quote) {
      if (c == '\\' && quote != '`') {
        ++i;
      } else if (c == quote) {
        if (i + 1 < n && s[i + 1] == quote) ++i;
        else quote = 0;
      }
      continue;
    }
    if (c == '\'' || c == '"' || c == '`') {
      quote = c;
    } else if (c == '#' || (c == '-' && i + 1 < n && s[i + 1] == '-' && (i + 2 >= n || isspace(uchar(s[i + 2]))))) {
      while (i < n && s[i] != '\n') ++i;
    } else if (c == '/' && i + 1 < n && s[i + 1] == '*' && !(i + 2 < n && s[i + 2] == '!')) {
      const qsizetype end = s.indexOf("*/", i + 2);
      if (end < 0) return true;  // the server refuses the open comment itself
      i = end + 1;
    } else if (c == ';') {
      for (qsizetype j = i + 1; j < n; ++j)
        if (!isspace(uchar(s[j]))) return false;
      sql->truncate(i);
      return true;
    }
  }
  return true;
}

// The errors of a statement on a table the account may not use as the kit
// does (no such table or column, no right to it).
bool refusedForRights(unsigned number) {
  return number == 1142 || number == 1143 || number == 1044 || number == 1146 || number == 1054 || number == 1227;
}

}  // namespace

bool isLostConnection(unsigned number) {
  return number == CR_SERVER_GONE_ERROR || number == CR_SERVER_LOST || number == 1927 /* killed */ ||
         number == 4031 /* closed for inactivity */;
}

bool isNotServing(unsigned number) { return number == kNodeNotServing; }

bool Server::prepare(const QString& sql, Statement* statement) {
  QChar bad;
  if (!toCp1252(sql, &statement->sql, &bad)) {
    report(kNotRepresentable,
           QStringLiteral("El texto contiene el carácter \"%1\", que no puede guardarse en la Base de Datos.")
               .arg(bad));
    return false;
  }
  if (!singleStatement(&statement->sql)) {
    report(kMultipleStatements, QStringLiteral("varias sentencias en un texto"));
    return false;
  }
  return true;
}

bool Server::encode(const QString& sql, QByteArray* bytes) {
  Statement st;
  if (!prepare(sql, &st)) return false;
  *bytes = std::move(st.sql);
  return true;
}

void Server::sendLater(const QByteArray& sql) {
  if (!mysql_) return;  // nothing to send it on: a new session starts clean
  auto st = std::make_unique<Statement>();
  st->sql = sql;
  st->counted = false;
  st->transactional = bracket_.active();  // a roll-back drops it with the rest
  pending_.push_back(std::move(st));
}

bool Server::lostConnection(unsigned number) { return isLostConnection(number); }

ColumnKind Server::kindOfField(const st_mysql_field& field) { return kindOf(field); }

bool Server::exchange(std::vector<Statement*>& own) {
  // A node that refuses an exchange because it does not serve is passed
  // over as a host that does not answer is: the session is opened again on
  // the next host. When nothing of the exchange had run there and no
  // transaction holds it, it goes on that session (once per host).
  for (size_t tries = 0;; ++tries) {
    passedOverUnrun_ = false;
    const bool ok = exchangeOnce(own);
    if (ok || !passedOverUnrun_ || tries >= endpoints_.size() || link_ != Link::Open) return ok;
    for (Statement* st : own) {
      st->ok = false;
      st->error = 0;
      st->affected = 0;
      if (st->result) *st->result = Result{};
    }
  }
}

bool Server::exchangeOnce(std::vector<Statement*>& own) {
  // Of this exchange; those of a session being opened again are not the caller's.
  if (link_ != Link::Opening) lossAfterSend_ = false;
  ranInExchange_ = false;
  if (inWaitHandler_) {
    report(kBusy, QStringLiteral("una sentencia mientras otra espera su respuesta"));
    return false;
  }
  if (!lets(Use::Send)) {
    report(kNotConnected, QStringLiteral("no hay conexión abierta"));
    return false;
  }
  // The session being set up is gone, or its node does not serve: nothing
  // more goes on it (the kit opens another).
  if (link_ == Link::Opening && (setUpLost_ || notServing_)) return false;
  Measure measure(*this);
  // A session found ended before anything of this exchange left is
  // replaced first; so is the one opened for it, when that is found ended
  // too.
  for (int replaced = 0;; ++replaced) {
    endSessionIfAsked();
    const bool unsent = bracket_.state() == Bracket::State::Begun;
    if (link_ == Link::Lost) {
      // A connection lost earlier: each exchange tries to open it again; the
      // loss was told once already. A transaction that has not reached the
      // server yet goes on on the new connection.
      if (!recoverLostConnection(unsent)) return false;
      continue;
    } else if (link_ == Link::Open && replaced <= kSessionsPerOpening &&
               (std::exchange(leaveNode_, false) || endedByServer())) {
      // Ended by the server while idle (or on a node that does not serve):
      // nothing of this exchange has been sent, so it goes on the connection
      // opened again (so does a transaction that has not reached the server
      // yet; one that has is lost).
      quint64 counted = 0;
      for (const auto& p : pending_) counted += p->counted ? 1 : 0;
      for (const Statement* st : own) counted += st->counted ? 1 : 0;
      if (!recoverLostConnection(!bracket_.active() || unsent)) {
        statements_ += counted;  // as when they meet the loss
        return false;
      }
      continue;
    }
    break;
  }
  if (!mysql_) return false;
  // What the bracket lets this exchange carry decides whether it goes. While
  // the session is opened again, its own set-up runs outside the transaction
  // that waits for it.
  const Bracket::Carry carry = link_ == Link::Opening ? Bracket::Carry::Session
                               : own.empty() ? Bracket::Carry::Work
                                             : own.front()->carry;
  if (!bracket_.lets(carry)) return false;
  const bool inTransaction = bracket_.active() && carry != Bracket::Carry::Session;
  const bool opens = inTransaction && bracket_.state() == Bracket::State::Begun;
  if (opens && stagedOn_ != 0 && stagedOn_ != session_) {
    // The contents the transaction writes were staged on a session that has
    // ended: on this one they are empty, and nothing is written.
    report(kContentsLost, QStringLiteral("los contenidos preparados se perdieron con la conexión"));
    return false;
  }
  // In order: the session's own statements waiting, then (opening the
  // transaction) its opening, the transaction's statements waiting, the
  // caller's; an update by row id that other statements follow gets the
  // kit's check right after it, so the server stops there when the row is
  // gone. The probes of the marker table go in front of an opening, else
  // last, where their failure stops nothing.
  std::vector<std::unique_ptr<Statement>> waiting = std::move(pending_);
  pending_.clear();
  std::vector<std::unique_ptr<Statement>> made;
  auto kitStatement = [&](const Bracket::Piece& piece, bool Statement::*flag = nullptr) {
    auto st = std::make_unique<Statement>();
    st->sql = piece.sql;
    st->counted = piece.counted;
    st->kitOwn = !piece.counted;
    st->markerRow = piece.markerRow;
    if (flag) (*st).*flag = true;
    made.push_back(std::move(st));
    return made.back().get();
  };
  std::vector<Statement*> all;
  // A session pinned to an offset of the zone it follows moves with it,
  // before anything of the exchange reads the clock.
  if (carry == Bracket::Carry::Work && link_ != Link::Opening)
    if (const QByteArray move = facts_.zoneDue(); !move.isEmpty())
      all.push_back(kitStatement({move}, &Statement::optional));
  for (auto& w : waiting)
    if (!w->transactional) all.push_back(w.get());
  // The first exchange after a transaction rolled back on this session,
  // outside any: a cluster node may refuse it for that transaction's abort,
  // told once more (1213 at its first statement, before anything of it ran):
  // it goes once more, and that answer is its own.
  retryConflict_ = std::exchange(staleConflict_, false) && !inTransaction && carry == Bracket::Carry::Work;
  conflictRefused_ = false;
  std::vector<Bracket::Piece> probes;
  if (!inTransaction || opens) probes = bracket_.takeProbes();
  if (opens) {
    for (const auto& piece : probes) all.push_back(kitStatement(piece, &Statement::optional));
    for (const auto& piece : bracket_.opening()) all.push_back(kitStatement(piece, &Statement::opening));
  }
  for (auto& w : waiting)
    if (w->transactional) all.push_back(w.get());
  all.insert(all.end(), own.begin(), own.end());
  if (!opens)
    for (const auto& piece : probes) all.push_back(kitStatement(piece, &Statement::optional));
  std::vector<Statement*> seq;
  for (size_t i = 0; i < all.size(); ++i) {
    seq.push_back(all[i]);
    if (all[i]->namedRows > 0 && i + 1 < all.size()) {
      auto c = std::make_unique<Statement>();
      c->sql = "SELECT (SELECT 1 UNION ALL SELECT 2) FROM DUAL WHERE ROW_COUNT()<>" +
               QByteArray::number(qlonglong(all[i]->namedRows));
      c->counted = false;
      c->rowCheck = true;
      seq.push_back(c.get());
      made.push_back(std::move(c));
    }
  }
  // Inside a transaction every exchange with statements of the caller ends
  // with a read of its marker row. A cluster node that aborts the
  // transaction in the middle of an exchange can answer OK to the
  // statements after the abort, which then go on in a new transaction of
  // their own: the marker missing means the transaction that was begun is
  // gone, and the exchange is told failed as the server tells an abort. The
  // read rides in the exchange; it costs none of its own. The commit and
  // the roll-back carry nothing after them.
  Result markerSeen;
  Statement* markerCheck = nullptr;
  if (inTransaction && carry == Bracket::Carry::Work && bracket_.hasMarker() &&
      std::any_of(all.begin(), all.end(), [](const Statement* st) { return !st->opening && !st->kitOwn; })) {
    markerCheck = kitStatement({bracket_.markerCheck(), false, true});
    markerCheck->result = &markerSeen;
    seq.push_back(markerCheck);
  }
  auto done = [&](bool sent) {
    if (factsRead_ && !factsRead_->rows.empty()) {
      facts_.take(factsRead_->rows.front(), uptimeRead_->rows, identityRead_->rows);
      factsRead_.reset();
      uptimeRead_.reset();
      identityRead_.reset();
    }
    if (servingRead_ && !servingRead_->names.isEmpty()) {
      // A node that does not serve is passed over: the session being set
      // up is given up at once, one already in use before the next exchange.
      if (!nodeServes(servingRead_->rows)) (link_ == Link::Opening ? notServing_ : leaveNode_) = true;
      servingRead_.reset();
    }
    if (!sent || !markerCheck || !markerCheck->ok || !markerSeen.rows.empty()) return sent;
    report(kAbortedByConflict, QStringLiteral("la transacción fue anulada por una escritura concurrente"));
    return false;
  };
  // The transaction's opening may reach the server from here on.
  auto send = [&](size_t from, size_t to) {
    if (std::any_of(seq.begin() + qsizetype(from), seq.begin() + qsizetype(to),
                    [](const Statement* st) { return st->opening; }))
      bracket_.opened();
    if (sendSegment(seq, from, to)) return true;
    if (!std::exchange(conflictRefused_, false)) return false;
    return sendSegment(seq, from, to);
  };
  // A fault asked for at one of these statements.
  size_t at = seq.size();
  quint64 count = statements_;
  for (size_t i = 0; i < seq.size(); ++i) {
    if (!seq[i]->counted) continue;
    ++count;
    if (fault_ != Fault::None && fault_ != Fault::SessionEnded && count == faultAt_) {
      at = i;
      break;
    }
  }
  statements_ = count;
  if (at == seq.size() && nextSessionFaultDue(Fault::LoseAnswer)) {
    if (std::any_of(seq.begin(), seq.end(), [](const Statement* st) { return st->opening; })) bracket_.opened();
    return loseAnswer(seq, 0, seq.size());
  }
  if (at == seq.size()) return done(send(0, seq.size()));
  const Fault f = fault_;
  fault_ = Fault::None;
  if (f == Fault::LoseAnswer) {
    if (std::any_of(seq.begin(), seq.begin() + qsizetype(at + 1), [](const Statement* st) { return st->opening; }))
      bracket_.opened();
    return loseAnswer(seq, 0, at + 1);
  }
  if (at > 0 && !send(0, at)) return done(false);
  if (f == Fault::Conflict) {
    // As the node answers, refusing this statement and all after it.
    if (at == 0 && std::exchange(retryConflict_, false)) return done(send(0, seq.size()));
    retryConflict_ = false;
    seq[at]->error = kAbortedByConflict;
    report(kAbortedByConflict, QStringLiteral("conflicto provocado"));
    return false;
  }
  if (f == Fault::Fail) {
    report(kInjectedFault, QStringLiteral("falla provocada"));
    return false;
  }
  dropFromOutside();
  return done(send(at, seq.size()));
}

bool Server::loseAnswer(std::vector<Statement*>& seq, size_t from, size_t to) {
  const quint64 insertId = lastInsertId_;
  if (!sendSegment(seq, from, to)) return false;
  // The server ran them; their answers never arrive.
  for (size_t i = from; i < to; ++i) {
    seq[i]->ok = false;
    seq[i]->affected = 0;
    seq[i]->error = CR_SERVER_LOST;
    if (seq[i]->result) *seq[i]->result = Result{};
  }
  lastInsertId_ = insertId;
  dropFromOutside();
  lostOnTheWay(CR_SERVER_LOST, QStringLiteral("respuesta perdida"), true);
  return false;
}

void Server::lostOnTheWay(unsigned number, const QString& why, bool mayHaveRun) {
  if (link_ == Link::Opening) {
    // The session being opened: its set-up met the loss (see openSession()).
    setUpLost_ = true;
    setUpLoss_ = {number, why, true};
    return;
  }
  // What was sent may have reached the server and run there.
  lossAfterSend_ = mayHaveRun;
  recoverLostConnection();
}

// Whether the session's node serves, asked on it after it answered a lock
// wait's time-out: a node cut off from the cluster answers so to a read
// that waits for the cluster. Asked only then: it costs an exchange.
bool Server::nodeServesNow() {
  drainResults();
  ++exchanges_;
  if (wireQuery(servingRead()) != 0) return true;
  MYSQL_RES* res = wireStoreResult();
  if (!res) return true;
  std::vector<std::vector<std::optional<QByteArray>>> rows;
  const unsigned n = mysql_num_fields(res);
  while (MYSQL_ROW row = mysql_fetch_row(res)) {
    const unsigned long* lengths = mysql_fetch_lengths(res);
    auto& r = rows.emplace_back(n);
    for (unsigned c = 0; c < n; ++c)
      if (row[c]) r[c] = QByteArray(row[c], qsizetype(lengths[c]));
  }
  mysql_free_result(res);
  drainResults();
  return nodeServes(rows);
}

void Server::drainResults() {
  if (!mysql_) return;
  while (mysql_more_results(mysql_)) {
    if (wireNextResult() != 0) break;
    if (MYSQL_RES* r = wireStoreResult()) mysql_free_result(r);
  }
}

bool Server::sendSegment(std::vector<Statement*>& seq, size_t from, size_t to) {
  QByteArray text;
  for (size_t i = from; i < to; ++i) {
    if (i > from) text += ';';
    text += seq[i]->sql;
  }
  ++exchanges_;
  int status = wireQuery(text);
  for (size_t i = from; i < to; ++i) {
    Statement& st = *seq[i];
    if (i > from) {
      status = wireNextResult();
      if (status < 0) break;  // the server ran no more (should not happen)
    }
    MYSQL_RES* res = nullptr;
    if (status == 0) {
      res = wireStoreResult();
      if (!res && mysql_field_count(mysql_) != 0) status = 1;  // failed while sending its rows
    }
    if (status != 0) {
      const unsigned number = mysql_errno(mysql_);
      const QString why = QString::fromUtf8(mysql_error(mysql_));
      st.error = number;
      if (isLostConnection(number)) {
        lostOnTheWay(number, why, true);
        return false;
      }
      if (isNotServing(number) || (number == kLockWaitTimeout && !nodeServesNow())) {
        // The node refused it, and what came after it, without running them:
        // the session is left as a lost one is, for the next host. What ran
        // before it is what may have run.
        drainResults();
        if (link_ == Link::Opening) notServing_ = true;
        // Told after the session is opened again, whose own exchanges come between.
        const bool unrun = !ranInExchange_ && !bracket_.active();
        lostOnTheWay(number, why, ranInExchange_);
        passedOverUnrun_ = unrun;
        return false;
      }
      if (st.quiet) {
        drainResults();
        return false;
      }
      if (number == kAbortedByConflict && i == 0 && std::exchange(retryConflict_, false)) {
        conflictRefused_ = true;
        drainResults();
        return false;
      }
      if (st.optional || (st.markerRow && refusedForRights(number))) {
        // The marker table cannot be used here (or, for a probe, is busy),
        // or the server cannot answer one of the session's own reads: the
        // server ran nothing after this statement, and the rest goes again,
        // without the marker rows when they are refused.
        drainResults();
        if (st.markerRow && refusedForRights(number)) bracket_.refuseMarkers();
        std::vector<Statement*> rest;
        for (size_t k = i + 1; k < to; ++k)
          if (!seq[k]->markerRow || !bracket_.markerTable().isEmpty()) rest.push_back(seq[k]);
        return rest.empty() || sendSegment(rest, 0, rest.size());
      }
      if (st.rowCheck && number == 1242) {
        if (i > from) seq[i - 1]->ok = false;
        report(kRowMissing, QStringLiteral("el registro ya no existe"));
      } else {
        report(number, why);
      }
      drainResults();
      return false;
    }
    st.affected = mysql_affected_rows(mysql_);
    if (res) {
      if (st.result) {
        Result* result = st.result;
        const unsigned n = mysql_num_fields(res);
        const MYSQL_FIELD* fields = mysql_fetch_fields(res);
        result->names.clear();
        result->kinds.clear();
        for (unsigned c = 0; c < n; ++c) {
          result->names << fromCp1252(QByteArray(fields[c].name, int(fields[c].name_length)));
          result->kinds.push_back(kindOf(fields[c]));
        }
        result->rows.clear();
        result->rows.reserve(mysql_num_rows(res));
        while (MYSQL_ROW row = mysql_fetch_row(res)) {
          const unsigned long* lengths = mysql_fetch_lengths(res);
          std::vector<std::optional<QByteArray>> r(n);
          for (unsigned c = 0; c < n; ++c)
            if (row[c]) r[c] = QByteArray(row[c], qsizetype(lengths[c]));
          result->rows.push_back(std::move(r));
        }
      }
      mysql_free_result(res);
    } else if (mysql_insert_id(mysql_) != 0) {
      lastInsertId_ = mysql_insert_id(mysql_);
    }
    st.ok = true;
    if (st.counted) ranInExchange_ = true;
    retryConflict_ = false;  // refused after this, the exchange ran something
    if (st.namedRows > 0 && st.affected < quint64(st.namedRows) && (i + 1 == to || !seq[i + 1]->rowCheck)) {
      // The row was deleted meanwhile: nothing (or not everything) was written.
      st.ok = false;
      report(kRowMissing, QStringLiteral("el registro ya no existe"));
      drainResults();
      return false;
    }
  }
  drainResults();
  return true;
}

}  // namespace kit::db
