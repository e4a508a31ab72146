#include "kit/db/contents.h"

#include <mysql.h>
#include <errmsg.h>

#include <algorithm>
#include <optional>
#include <unordered_map>

#include "kit/db/cp1252.h"
#include "kit/db/server.h"
#include "kit/db/server_internal.h"

namespace kit::db {

const ContentMark* contentMark(const QVariant& value) {
  return value.metaType() == QMetaType::fromType<ContentMark>() ? static_cast<const ContentMark*>(value.constData())
                                                                 : nullptr;
}

namespace {

// MariaDB servers take a prepared statement and its execution in one
// exchange; with others the library would spend two on it.
bool preparesAndRunsAtOnce(MYSQL* m) {
  unsigned long capabilities = 0, extended = 0;
  mariadb_get_infov(m, MARIADB_CONNECTION_SERVER_CAPABILITIES, &capabilities);
  mariadb_get_infov(m, MARIADB_CONNECTION_EXTENDED_SERVER_CAPABILITIES, &extended);
  return !(capabilities & CLIENT_MYSQL) && (extended & (MARIADB_CLIENT_STMT_BULK_OPERATIONS >> 32));
}

QString variable(size_t n) { return QStringLiteral("@kit_content_") + QString::number(n); }

// A prepared statement's connection is gone: the server's own numbers, or
// the library's for a socket it can no longer read or write.
bool socketGone(unsigned number) {
  return number == CR_ERR_NET_READ || number == CR_ERR_NET_WRITE;
}

// The last prepared statement of each connection stays open until the next
// one is made: its closing has no answer, and sent in front of the next
// statement it costs no round trip of its own. A statement whose connection
// was closed meanwhile is only released.
std::unordered_map<const Server*, MYSQL_STMT*>& lastStatements() {
  static std::unordered_map<const Server*, MYSQL_STMT*> open;
  return open;
}

void closeLast(const Server& s) {
  auto& open = lastStatements();
  const auto it = open.find(&s);
  if (it == open.end()) return;
  mysql_stmt_close(it->second);
  open.erase(it);
}

// The "SET" of the session variables 1 to n, each to `value`.
QString setVariables(size_t n, const QString& value) {
  QStringList sets;
  for (size_t i = 1; i <= n; ++i) sets << variable(i) + u'=' + value;
  return u"SET " + sets.join(u',');
}

}  // namespace

// The steps of one prepared statement on a Server, with its counters, its
// faults, its transaction and its connection.
class ContentStatement {
 public:
  struct Rows {
    QStringList names;
    std::vector<ColumnKind> kinds;
    std::vector<std::vector<std::optional<QByteArray>>> rows;
  };

  static QVariant parameter() { return QVariant::fromValue(ContentMark(QStringLiteral("?"))); }
  static QVariant staged(size_t n) { return QVariant::fromValue(ContentMark(variable(n))); }

  static bool run(Server& s, const QString& sql, const Contents& contents, qsizetype rowsNamed, Rows* rows);

  static bool insert(Server& s, const QString& table, const QStringList& columns, const QVariantList& values) {
    s.lastInsertId_ = 0;
    Contents contents;
    const QString sql = s.insertStatement(table, columns, {asParameters(values, &contents)});
    return !sql.isEmpty() && run(s, sql, contents, 0, nullptr);
  }

  static bool update(Server& s, const QString& table, const QStringList& columns, const QVariantList& values,
                     const QString& where) {
    Contents contents;
    QString sql;
    qsizetype named = 0;
    if (!s.checkedUpdate(table, columns, asParameters(values, &contents), where, &sql, &named)) return false;
    return run(s, sql, contents, named, nullptr);
  }

  static std::unique_ptr<Query> query(Server& s, const QString& sql) {
    // Not one of the server's open queries: it is not run again as text
    // after a reconnection.
    std::unique_ptr<Query> q(new Query(nullptr, sql));
    q->rerun_ = false;
    Rows r;
    if (!run(s, sql, {}, 0, &r)) return q;
    q->ok_ = true;
    q->names_ = std::move(r.names);
    q->kinds_ = std::move(r.kinds);
    q->rows_ = std::move(r.rows);
    q->clampPosition();
    return q;
  }

  static void later(Server& s, const QString& sql) { s.sendLater(sql.toLatin1()); }
  // The session that holds staged contents from now on (0: none).
  static quint64 session(const Server& s) { return s.mysql_ ? s.session_ : 0; }
  static void staged(Server& s, quint64 session) { s.stagedOn_ = session; }

 private:
  static bool ready(Server& s);
  static bool fetch(MYSQL_STMT* st, Rows* out);
};

bool ContentStatement::ready(Server& s) {
  // A transaction that has sent nothing yet goes on on a connection opened again.
  const bool unsent = s.bracket_.state() == Bracket::State::Begun;
  if (!s.lets(Server::Use::Send)) {
    s.report(kNotConnected, QStringLiteral("no hay conexión abierta"));
    return false;
  }
  if (s.link_ == Server::Link::Lost && !s.recoverLostConnection(unsent)) return false;
  if (!s.mysql_) return false;
  for (;;) {
    // Ended by the server while idle: opened again before anything is sent.
    // What the bracket lets an exchange carry then decides, as in exchange().
    s.endSessionIfAsked();
    const bool keep = !s.bracket_.active() || s.bracket_.state() == Bracket::State::Begun;
    const bool opening = s.link_ == Server::Link::Opening;
    if (!opening && (std::exchange(s.leaveNode_, false) || s.endedByServer()) && !s.recoverLostConnection(keep))
      return false;
    const Bracket::Carry carry = opening ? Bracket::Carry::Session : Bracket::Carry::Work;
    if (!s.mysql_ || !s.bracket_.lets(carry)) return false;
    // What waits (the opening of the transaction, deferred updates, the
    // session's own settings) goes first, in an exchange of its own: a
    // prepared statement cannot carry it.
    if (s.pending_.empty() && s.bracket_.state() != Bracket::State::Begun) return true;
    std::vector<Server::Statement*> none;
    if (!s.exchange(none)) return false;
  }
}

bool ContentStatement::run(Server& s, const QString& sql, const Contents& contents, qsizetype rowsNamed,
                           Rows* rows) {
  s.lastInsertId_ = 0;
  s.affectedRows_ = 0;
  QByteArray text;
  if (!s.encode(sql, &text) || !ready(s)) return false;
  if (s.link_ != Server::Link::Opening) s.lossAfterSend_ = false;
  bool loseAnswer = false;
  const bool statementFault = s.fault_ != Server::Fault::None && s.fault_ != Server::Fault::SessionEnded;
  if (statementFault && s.statements_ + 1 == s.faultAt_) {
    const Server::Fault fault = s.fault_;
    s.fault_ = Server::Fault::None;
    ++s.statements_;
    if (fault == Server::Fault::Fail || fault == Server::Fault::Conflict) {
      s.report(fault == Server::Fault::Fail ? unsigned(kInjectedFault) : kAbortedByConflict,
               QStringLiteral("falla provocada"));
      return false;
    }
    if (fault == Server::Fault::LoseAnswer) loseAnswer = true;
    else s.dropFromOutside();
  } else {
    ++s.statements_;
    loseAnswer = s.nextSessionFaultDue(Server::Fault::LoseAnswer);
  }

  closeLast(s);
  MYSQL_STMT* st = mysql_stmt_init(s.mysql_);
  if (!st) {
    s.report(CR_OUT_OF_MEMORY, QStringLiteral("mysql_stmt_init"));
    return false;
  }
  // From its execution on, the statement may have run on the server.
  bool executed = false;
  const auto failed = [&](unsigned number, const QString& why) {
    mysql_stmt_close(st);
    if (isNotServing(number)) {
      s.lostOnTheWay(number, why, false);  // the node ran nothing: it is passed over
    } else if (Server::lostConnection(number) || socketGone(number)) {
      s.lostOnTheWay(number, why, executed);
    } else {
      s.report(number, why);
    }
    return false;
  };
  const auto failedHere = [&] { return failed(mysql_stmt_errno(st), QString::fromUtf8(mysql_stmt_error(st))); };

  const auto count = static_cast<unsigned int>(contents.size());
  std::vector<MYSQL_BIND> binds(count);
  std::vector<unsigned long> lengths(count);
  qsizetype total = 0;
  for (unsigned int i = 0; i < count; ++i) {
    lengths[i] = static_cast<unsigned long>(contents[i].size());
    binds[i].buffer_type = MYSQL_TYPE_LONG_BLOB;
    binds[i].buffer = const_cast<char*>(contents[i].constData());
    binds[i].buffer_length = lengths[i];
    binds[i].length = &lengths[i];
    total += contents[i].size();
  }
  if (total <= kContentsWithStatement && preparesAndRunsAtOnce(s.mysql_)) {
    // The statement, its contents and its execution in one exchange.
    unsigned int n = count;
    mysql_stmt_attr_set(st, STMT_ATTR_PREBIND_PARAMS, &n);
    if (count > 0 && mysql_stmt_bind_param(st, binds.data())) return failedHere();
    ++s.exchanges_;
    executed = true;
    if (mariadb_stmt_execute_direct(st, text.constData(), size_t(text.size()))) return failedHere();
  } else {
    ++s.exchanges_;
    if (mysql_stmt_prepare(st, text.constData(), static_cast<unsigned long>(text.size()))) return failedHere();
    if (mysql_stmt_param_count(st) != count)
      return failed(kContentsMismatch, QStringLiteral("la sentencia no tiene un parámetro por contenido"));
    if (count > 0 && mysql_stmt_bind_param(st, binds.data())) return failedHere();
    // Each content in blocks, which the server answers only at the execution.
    for (unsigned int i = 0; i < count; ++i) {
      const QByteArray& c = contents[i];
      for (qsizetype at = 0; at < c.size(); at += kContentBlock) {
        const qsizetype n = std::min(kContentBlock, c.size() - at);
        if (mysql_stmt_send_long_data(st, i, c.constData() + at, static_cast<unsigned long>(n))) return failedHere();
      }
    }
    ++s.exchanges_;
    executed = true;
    if (mysql_stmt_execute(st)) return failedHere();
  }
  if (mysql_stmt_field_count(st) > 0) {
    if (!rows || !fetch(st, rows)) return failedHere();
  } else {
    s.affectedRows_ = mysql_stmt_affected_rows(st);
    s.lastInsertId_ = mysql_stmt_insert_id(st);
  }
  mysql_stmt_free_result(st);
  if (loseAnswer) {
    // The server ran it; its answer never arrives.
    mysql_stmt_close(st);
    s.affectedRows_ = 0;
    s.lastInsertId_ = 0;
    if (rows) *rows = Rows{};
    s.dropFromOutside();
    s.lostOnTheWay(CR_SERVER_LOST, QStringLiteral("respuesta perdida"), true);
    return false;
  }
  lastStatements()[&s] = st;
  if (rowsNamed > 0 && s.affectedRows_ < quint64(rowsNamed)) {
    // The row was deleted meanwhile: nothing was written.
    s.report(kRowMissing, QStringLiteral("el registro ya no existe"));
    return false;
  }
  return true;
}

bool ContentStatement::fetch(MYSQL_STMT* st, Rows* out) {
  MYSQL_RES* meta = mysql_stmt_result_metadata(st);
  if (!meta) return false;
  const unsigned int n = mysql_num_fields(meta);
  const MYSQL_FIELD* fields = mysql_fetch_fields(meta);
  for (unsigned int c = 0; c < n; ++c) {
    out->names << fromCp1252(QByteArray(fields[c].name, qsizetype(fields[c].name_length)));
    out->kinds.push_back(Server::kindOfField(fields[c]));
  }
  mysql_free_result(meta);
  // Every value as the text protocol gives it (numbers and dates as text,
  // contents as they are), first its length, then into a buffer of that length.
  std::vector<MYSQL_BIND> binds(n);
  std::vector<unsigned long> lengths(n);
  std::vector<my_bool> nulls(n), errors(n);
  for (unsigned int c = 0; c < n; ++c) {
    binds[c].buffer_type = MYSQL_TYPE_STRING;
    binds[c].length = &lengths[c];
    binds[c].is_null = &nulls[c];
    binds[c].error = &errors[c];
  }
  if (mysql_stmt_bind_result(st, binds.data())) return false;
  for (;;) {
    const int status = mysql_stmt_fetch(st);
    if (status == MYSQL_NO_DATA) return true;
    if (status != 0 && status != MYSQL_DATA_TRUNCATED) return false;
    std::vector<std::optional<QByteArray>> row(n);
    for (unsigned int c = 0; c < n; ++c) {
      if (nulls[c]) continue;
      QByteArray value(qsizetype(lengths[c]), Qt::Uninitialized);
      if (lengths[c] > 0) {
        MYSQL_BIND whole{};
        unsigned long length = 0;
        whole.buffer_type = MYSQL_TYPE_STRING;
        whole.buffer = value.data();
        whole.buffer_length = lengths[c];
        whole.length = &length;
        if (mysql_stmt_fetch_column(st, &whole, c, 0) || length != lengths[c]) return false;
      }
      row[c] = std::move(value);
    }
    out->rows.push_back(std::move(row));
  }
}

QVariantList asParameters(const QVariantList& values, Contents* contents) {
  QVariantList out;
  out.reserve(values.size());
  for (const QVariant& v : values) {
    if (v.metaType().id() == QMetaType::QByteArray && !v.toByteArray().isNull()) {
      contents->push_back(v.toByteArray());
      out << ContentStatement::parameter();
    } else {
      out << v;
    }
  }
  return out;
}

bool executeWithContents(Server& server, const QString& sql, const Contents& contents) {
  return ContentStatement::run(server, sql, contents, 0, nullptr);
}

bool insertWithContents(Server& server, const QString& table, const QStringList& columns,
                        const QVariantList& values) {
  return ContentStatement::insert(server, table, columns, values);
}

bool updateWithContents(Server& server, const QString& table, const QStringList& columns,
                        const QVariantList& values, const QString& where) {
  return ContentStatement::update(server, table, columns, values, where);
}

std::unique_ptr<Query> queryContents(Server& server, const QString& sql) {
  return ContentStatement::query(server, sql);
}

QVariant StagedContents::add(const QByteArray& bytes) {
  contents_.push_back(bytes);
  return ContentStatement::staged(contents_.size());
}

bool StagedContents::send() {
  if (contents_.empty()) return true;
  // Whatever its outcome, the variables may hold something now.
  sent_ = true;
  if (!executeWithContents(server_, setVariables(contents_.size(), QStringLiteral("?")), contents_)) return false;
  // A transaction that would write them on another session fails instead
  // (the server's variables are its session's).
  session_ = ContentStatement::session(server_);
  ContentStatement::staged(server_, session_);
  return true;
}

StagedContents::~StagedContents() {
  if (session_ != 0) ContentStatement::staged(server_, 0);
  // A session opened since holds none.
  if (sent_ && session_ == ContentStatement::session(server_))
    ContentStatement::later(server_, setVariables(contents_.size(), QStringLiteral("NULL")));
}

}  // namespace kit::db
