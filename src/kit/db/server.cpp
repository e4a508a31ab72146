#include "kit/db/server.h"

#include <mysql.h>
#include <errmsg.h>

#include <QRegularExpression>
#include <algorithm>

#include "kit/db/cp1252.h"

namespace kit::db {

struct Server::Result {
  QStringList names;
  std::vector<ColumnKind> kinds;
  std::vector<std::vector<std::optional<QByteArray>>> rows;
};

namespace {

bool isLocalHost(const QString& host) {
  return host.isEmpty() || host == u"localhost" || host == u"127.0.0.1" || host == u"::1";
}

bool isIdentifier(const QString& name) {
  static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)?$"));
  return re.match(name).hasMatch();
}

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

ColumnInfo::Type columnType(const QString& sqlType) {
  const QString t = sqlType.toLower();
  if (t.startsWith(u"varchar") || t.startsWith(u"char")) return ColumnInfo::Type::Char;
  if (t.endsWith(u"text")) return ColumnInfo::Type::Text;
  if (t.endsWith(u"blob") || t.startsWith(u"binary") || t.startsWith(u"varbinary")) return ColumnInfo::Type::Bytes;
  if (t == u"date") return ColumnInfo::Type::Date;
  if (t.startsWith(u"datetime") || t.startsWith(u"timestamp")) return ColumnInfo::Type::DateTime;
  if (t.contains(u"int") || t.startsWith(u"decimal") || t.startsWith(u"double") || t.startsWith(u"float") ||
      t.startsWith(u"numeric") || t.startsWith(u"bit") || t.startsWith(u"year"))
    return ColumnInfo::Type::Number;
  return ColumnInfo::Type::Other;
}

}  // namespace

Server::Server() = default;

Server::~Server() {
  end();
}

unsigned long Server::threadId() const { return mysql_ ? mysql_thread_id(mysql_) : 0; }

void Server::report(unsigned number, const QString& text, bool connecting) {
  if (inTransaction_) transactionFailed_ = true;
  if (onError_) onError_(Error{number, text, connecting});
}

bool Server::connect(const ConnectParams& params) {
  end();
  params_ = params;
  if (!open(true)) return false;
  if (onConnect_ && !onConnect_(*this)) {
    end();
    return false;
  }
  return true;
}

bool Server::open(bool first) {
  MYSQL* m = mysql_init(nullptr);
  if (!m) {
    if (first) report(CR_OUT_OF_MEMORY, QStringLiteral("mysql_init"), true);
    return false;
  }
  unsigned timeout = params_.connectTimeoutSeconds;
  mysql_options(m, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
  mysql_options(m, MYSQL_SET_CHARSET_NAME, "latin1");
  my_bool off = 0;
  mysql_options(m, MYSQL_OPT_RECONNECT, &off);
  mysql_options(m, MYSQL_OPT_LOCAL_INFILE, &off);
  const bool local = !params_.socket.isEmpty() || isLocalHost(params_.host);
  const bool tls = params_.tls == ConnectParams::Tls::Required ||
                   (params_.tls == ConnectParams::Tls::Auto && !local);
  const QByteArray ca = params_.caFile.toLocal8Bit();
  if (tls) {
    my_bool on = 1;
    mysql_options(m, MYSQL_OPT_SSL_ENFORCE, &on);
    mysql_options(m, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &on);
    if (!ca.isEmpty()) mysql_options(m, MYSQL_OPT_SSL_CA, ca.constData());
  }
  QByteArray host, user, password, db;
  toCp1252(params_.host, &host);
  toCp1252(params_.user, &user);
  toCp1252(params_.password, &password);
  toCp1252(params_.database, &db);
  const QByteArray socket = params_.socket.toLocal8Bit();
  const bool useSocket = !socket.isEmpty();
  if (!mysql_real_connect(m, useSocket ? "localhost" : host.constData(), user.constData(), password.constData(),
                          db.isEmpty() ? nullptr : db.constData(), params_.port,
                          useSocket ? socket.constData() : nullptr, 0)) {
    const unsigned number = mysql_errno(m);
    const QString text = QString::fromUtf8(mysql_error(m));
    mysql_close(m);
    report(number, text, true);
    return false;
  }
  mysql_ = m;
  return true;
}

void Server::detachQueries() {
  for (Query* q : queries_) q->server_ = nullptr;
  queries_.clear();
}

void Server::end() {
  detachQueries();
  if (mysql_) {
    mysql_close(mysql_);
    mysql_ = nullptr;
  }
  columns_.clear();
  inTransaction_ = false;
  transactionFailed_ = false;
}

void Server::injectFault(Fault fault, quint64 n) {
  fault_ = fault;
  faultAt_ = fault == Fault::None ? 0 : statements_ + n;
}

bool Server::run(const QString& sql, Result* result) {
  if (!mysql_) {
    report(kNotConnected, QStringLiteral("no hay conexión abierta"));
    return false;
  }
  if (inTransaction_ && transactionFailed_) {
    // A failed transaction is only rolled back; nothing more is written in it.
    return false;
  }
  QByteArray bytes;
  QChar bad;
  if (!toCp1252(sql, &bytes, &bad)) {
    report(kNotRepresentable,
           QStringLiteral("El texto contiene el carácter \"%1\", que no puede guardarse en la Base de Datos.")
               .arg(bad));
    return false;
  }
  return send(bytes, result);
}

bool Server::send(const QByteArray& sql, Result* result) {
  ++statements_;
  if (fault_ != Fault::None && statements_ == faultAt_) {
    const Fault f = fault_;
    fault_ = Fault::None;
    if (f == Fault::Fail) {
      report(kInjectedFault, QStringLiteral("falla provocada"));
      return false;
    }
    // The server drops the connection: kill it from its own session, so the
    // statement below meets a closed connection as it would in real life.
    const QByteArray kill = "KILL CONNECTION " + QByteArray::number(qulonglong(mysql_thread_id(mysql_)));
    mysql_real_query(mysql_, kill.constData(), kill.size());
  }
  if (mysql_real_query(mysql_, sql.constData(), static_cast<unsigned long>(sql.size())) != 0) {
    const unsigned number = mysql_errno(mysql_);
    const QString text = QString::fromUtf8(mysql_error(mysql_));
    if (number == CR_SERVER_GONE_ERROR || number == CR_SERVER_LOST || number == 1927 /* killed */) {
      if (!recovering_) recoverLostConnection();
      return false;
    }
    report(number, text);
    return false;
  }
  MYSQL_RES* res = mysql_store_result(mysql_);
  if (!res) {
    if (mysql_field_count(mysql_) != 0) {
      report(mysql_errno(mysql_), QString::fromUtf8(mysql_error(mysql_)));
      return false;
    }
    affectedRows_ = mysql_affected_rows(mysql_);
    return true;
  }
  if (result) {
    const unsigned n = mysql_num_fields(res);
    const MYSQL_FIELD* fields = mysql_fetch_fields(res);
    result->names.clear();
    result->kinds.clear();
    for (unsigned i = 0; i < n; ++i) {
      result->names << fromCp1252(QByteArray(fields[i].name, int(fields[i].name_length)));
      result->kinds.push_back(kindOf(fields[i]));
    }
    result->rows.clear();
    result->rows.reserve(mysql_num_rows(res));
    while (MYSQL_ROW row = mysql_fetch_row(res)) {
      const unsigned long* lengths = mysql_fetch_lengths(res);
      std::vector<std::optional<QByteArray>> r(n);
      for (unsigned i = 0; i < n; ++i)
        if (row[i]) r[i] = QByteArray(row[i], qsizetype(lengths[i]));
      result->rows.push_back(std::move(r));
    }
  }
  affectedRows_ = mysql_affected_rows(mysql_);
  mysql_free_result(res);
  return true;
}

bool Server::recoverLostConnection() {
  // The server has gone away: a transaction in progress is lost with it.
  const bool hadTransaction = inTransaction_;
  inTransaction_ = false;
  transactionFailed_ = false;
  mysql_close(mysql_);
  mysql_ = nullptr;
  columns_.clear();
  recovering_ = true;
  bool ok = open(false) && (!onConnect_ || onConnect_(*this));
  if (ok) {
    ++reconnects_;
    const std::vector<Query*> open = queries_;
    for (Query* q : open) q->refresh();
  } else if (mysql_) {
    mysql_close(mysql_);
    mysql_ = nullptr;
  }
  recovering_ = false;
  if (hadTransaction) {
    inTransaction_ = true;
    transactionFailed_ = true;
  }
  return ok;
}

bool Server::execute(const QString& sql) { return run(sql, nullptr); }

std::unique_ptr<Query> Server::query(const QString& sql) {
  std::unique_ptr<Query> q(new Query(this, sql));
  queries_.push_back(q.get());
  q->refresh();
  return q;
}

const std::vector<ColumnInfo>* Server::columnsOf(const QString& table) {
  const QString key = table.toLower();
  auto it = columns_.find(key);
  if (it != columns_.end()) return &it.value();
  if (!isIdentifier(table)) return nullptr;
  Result r;
  QString sql;
  const qsizetype dot = table.indexOf(u'.');
  if (dot < 0) {
    sql = u"SHOW COLUMNS FROM `" + table + u'`';
  } else {
    sql = u"SHOW COLUMNS FROM `" + table.mid(dot + 1) + u"` FROM `" + table.left(dot) + u'`';
  }
  if (!run(sql, &r)) return nullptr;
  std::vector<ColumnInfo> cols;
  for (const auto& row : r.rows) {
    ColumnInfo c;
    c.name = fromCp1252(row[0].value_or(QByteArray()));
    c.type = columnType(fromCp1252(row[1].value_or(QByteArray())));
    c.nullable = row.size() > 2 && row[2].value_or(QByteArray()) == "YES";
    cols.push_back(c);
  }
  return &columns_.insert(key, std::move(cols)).value();
}

bool Server::checkColumns(const QString& table, const QStringList& columns,
                          std::vector<const ColumnInfo*>* found) {
  if (!isIdentifier(table)) {
    report(kBadIdentifier, QStringLiteral("nombre de tabla no válido"));
    return false;
  }
  const std::vector<ColumnInfo>* cols = columnsOf(table);
  if (!cols) return false;  // already reported
  found->clear();
  for (const QString& name : columns) {
    auto it = std::find_if(cols->begin(), cols->end(),
                           [&](const ColumnInfo& c) { return c.name.compare(name, Qt::CaseInsensitive) == 0; });
    if (it == cols->end() || !isIdentifier(name)) {
      report(kUnknownColumn, QStringLiteral("la tabla no tiene la columna ") + name);
      return false;
    }
    found->push_back(&*it);
  }
  return true;
}

QString Server::render(const ColumnInfo* column, const QVariant& value) const {
  if (!value.isValid()) return QStringLiteral("NULL");
  const bool isMemo = value.metaType() == QMetaType::fromType<Memo>();
  switch (column->type) {
    case ColumnInfo::Type::Char: {
      if (value.metaType().id() == QMetaType::Bool) return value.toBool() ? QStringLiteral("'1'") : QStringLiteral("'0'");
      if (typeOf(value) == SqlType::Number) return u'\'' + numberText(value.toDouble()) + u'\'';
      const QString text = (isMemo ? value.value<Memo>().text : value.toString()).trimmed();
      return sqlLiteral(text, SqlType::Text);
    }
    case ColumnInfo::Type::Text: {
      const QString text = isMemo ? value.value<Memo>().text : value.toString();
      return text.trimmed().isEmpty() ? QStringLiteral("NULL") : sqlLiteral(text, SqlType::Memo);
    }
    case ColumnInfo::Type::Number:
      if (value.metaType().id() == QMetaType::Bool) return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
      return sqlLiteral(value, SqlType::Number).trimmed();
    case ColumnInfo::Type::Date:
    case ColumnInfo::Type::DateTime:
      if (value.metaType().id() == QMetaType::QDate) return sqlLiteral(value, SqlType::Date);
      if (value.metaType().id() == QMetaType::QDateTime) {
        const QDateTime dt = value.toDateTime();
        return dt.isValid() ? u'\'' + dt.toString(u"yyyy-MM-dd hh:mm:ss") + u'\'' : QStringLiteral("NULL");
      }
      return sqlLiteral(value.toString().trimmed(), SqlType::Text);
    case ColumnInfo::Type::Bytes:
      if (value.metaType().id() == QMetaType::QByteArray) return sqlLiteral(value, SqlType::Bytes);
      return sqlLiteral(value.toString(), SqlType::Text);
    case ColumnInfo::Type::Other: break;
  }
  return sqlLiteral(value);
}

bool Server::insert(const QString& table, const QStringList& columns, const QVariantList& values) {
  lastInsertId_ = 0;
  if (columns.size() != values.size() || columns.isEmpty()) {
    report(kUnknownColumn, QStringLiteral("columnas y valores no coinciden"));
    return false;
  }
  std::vector<const ColumnInfo*> cols;
  if (!checkColumns(table, columns, &cols)) return false;
  QString sql = u"INSERT INTO " + table + u" (";
  for (int i = 0; i < columns.size(); ++i) sql += (i ? u"," : u"") + cols[i]->name;
  sql += u") VALUES (";
  for (int i = 0; i < values.size(); ++i) sql += (i ? u"," : u"") + render(cols[i], values[i]);
  sql += u')';
  if (!run(sql, nullptr)) return false;
  lastInsertId_ = mysql_ ? mysql_insert_id(mysql_) : 0;
  return true;
}

bool Server::insertRows(const QString& table, const QStringList& columns, const std::vector<QVariantList>& rows) {
  lastInsertId_ = 0;
  if (rows.empty()) return true;
  for (const QVariantList& values : rows) {
    if (columns.size() != values.size() || columns.isEmpty()) {
      report(kUnknownColumn, QStringLiteral("columnas y valores no coinciden"));
      return false;
    }
  }
  std::vector<const ColumnInfo*> cols;
  if (!checkColumns(table, columns, &cols)) return false;
  QString sql = u"INSERT INTO " + table + u" (";
  for (int i = 0; i < columns.size(); ++i) sql += (i ? u"," : u"") + cols[i]->name;
  sql += u") VALUES ";
  for (size_t r = 0; r < rows.size(); ++r) {
    sql += r ? u",(" : u"(";
    for (int i = 0; i < rows[r].size(); ++i) sql += (i ? u"," : u"") + render(cols[i], rows[r][i]);
    sql += u')';
  }
  if (!run(sql, nullptr)) return false;
  lastInsertId_ = mysql_ ? mysql_insert_id(mysql_) : 0;
  return true;
}

bool Server::update(const QString& table, const QStringList& columns, const QVariantList& values,
                    const QString& where) {
  if (columns.size() != values.size() || columns.isEmpty()) {
    report(kUnknownColumn, QStringLiteral("columnas y valores no coinciden"));
    return false;
  }
  std::vector<const ColumnInfo*> cols;
  if (!checkColumns(table, columns, &cols)) return false;
  QString sql = u"UPDATE " + table + u" SET ";
  for (int i = 0; i < columns.size(); ++i) sql += (i ? u"," : u"") + cols[i]->name + u'=' + render(cols[i], values[i]);
  if (!where.trimmed().isEmpty()) sql += u" WHERE " + where;
  return run(sql, nullptr);
}

bool Server::begin() {
  if (inTransaction_) {
    transactionFailed_ = true;  // nested transactions are a programming error
    return false;
  }
  if (!run(QStringLiteral("BEGIN"), nullptr)) return false;
  inTransaction_ = true;
  transactionFailed_ = false;
  return true;
}

bool Server::commit() {
  if (!inTransaction_) return false;
  if (transactionFailed_) {
    rollback();
    return false;
  }
  const bool ok = run(QStringLiteral("COMMIT"), nullptr);
  const bool failed = transactionFailed_;
  inTransaction_ = false;
  transactionFailed_ = false;
  if (!ok || failed) {
    if (mysql_) {
      const QByteArray rb = "ROLLBACK";
      mysql_real_query(mysql_, rb.constData(), rb.size());
    }
    return false;
  }
  return true;
}

bool Server::rollback() {
  const bool was = inTransaction_;
  inTransaction_ = false;
  transactionFailed_ = false;
  if (!was) return false;
  return run(QStringLiteral("ROLLBACK"), nullptr);
}

// ---------------------------------------------------------------------------

Query::Query(Server* server, QString sql) : server_(server), sql_(std::move(sql)) {}

Query::~Query() {
  if (server_) {
    auto& list = server_->queries_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
}

bool Query::refresh() {
  const int keep = pos_;
  Server::Result r;
  ok_ = server_ && server_->run(sql_, &r);
  if (!ok_) {
    names_.clear();
    kinds_.clear();
    rows_.clear();
    pos_ = 0;
    eof_ = bof_ = true;
    return false;
  }
  names_ = std::move(r.names);
  sharedNames_.reset();
  kinds_ = std::move(r.kinds);
  rows_ = std::move(r.rows);
  pos_ = keep;
  clampPosition();
  return true;
}

void Query::clampPosition() {
  if (rows_.empty()) {
    pos_ = 0;
    eof_ = bof_ = true;
    return;
  }
  pos_ = std::clamp(pos_, 0, int(rows_.size()) - 1);
  eof_ = bof_ = false;
}

void Query::first() {
  pos_ = 0;
  clampPosition();
}

void Query::last() {
  pos_ = int(rows_.size()) - 1;
  clampPosition();
}

void Query::next() {
  if (rows_.empty()) return;
  if (pos_ + 1 >= int(rows_.size())) {
    eof_ = true;
    return;
  }
  ++pos_;
  bof_ = false;
}

void Query::prev() {
  if (rows_.empty()) return;
  if (pos_ == 0) {
    bof_ = true;
    return;
  }
  --pos_;
  eof_ = false;
}

void Query::goTo(int recNo) {
  if (rows_.empty()) return;
  if (recNo < 1 || recNo > int(rows_.size())) {
    eof_ = true;
    return;
  }
  pos_ = recNo - 1;
  eof_ = bof_ = false;
}

QStringList Query::columns() const { return names_; }

int Query::columnIndex(const QString& name) const {
  for (int i = 0; i < names_.size(); ++i)
    if (names_[i].compare(name, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

Value Query::value(int column) const {
  if (rows_.empty() || column < 0 || column >= names_.size()) return Value();
  return Value(rows_[pos_][column], kinds_[column]);
}

Value Query::value(const QString& name) const { return value(columnIndex(name)); }

bool Query::locate(const QString& column, const QString& text, bool fromStart) {
  const int c = columnIndex(column);
  if (c < 0 || rows_.empty()) return false;
  for (int i = fromStart ? 0 : pos_; i < int(rows_.size()); ++i) {
    if (Value(rows_[i][c], kinds_[c]).toString() == text) {
      pos_ = i;
      eof_ = bof_ = false;
      return true;
    }
  }
  return false;
}

std::vector<std::vector<Value>> Query::fill() const {
  std::vector<std::vector<Value>> out;
  out.reserve(rows_.size());
  for (const auto& row : rows_) {
    std::vector<Value> r;
    r.reserve(row.size());
    for (size_t i = 0; i < row.size(); ++i) r.emplace_back(row[i], kinds_[i]);
    out.push_back(std::move(r));
  }
  return out;
}

Record Query::record() const {
  if (rows_.empty()) return Record();
  if (!sharedNames_) sharedNames_ = std::make_shared<const QStringList>(names_);
  std::vector<Value> v;
  const auto& row = rows_[size_t(pos_)];
  v.reserve(row.size());
  for (size_t i = 0; i < row.size(); ++i) v.emplace_back(row[i], kinds_[i]);
  return Record(sharedNames_, std::move(v));
}

Records Query::records() const {
  Records out;
  if (rows_.empty()) return out;
  if (!sharedNames_) sharedNames_ = std::make_shared<const QStringList>(names_);
  out.reserve(rows_.size());
  for (const auto& row : rows_) {
    std::vector<Value> v;
    v.reserve(row.size());
    for (size_t i = 0; i < row.size(); ++i) v.emplace_back(row[i], kinds_[i]);
    out.emplace_back(sharedNames_, std::move(v));
  }
  return out;
}

}  // namespace kit::db
