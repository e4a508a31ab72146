// Insert and update built from the table's columns as the server describes
// them: every column checked, every value written by its column's type, an
// update by row id checked to match the rows it names.
#include "kit/db/server.h"

#include <mysql.h>

#include <QDateTime>
#include <QRegularExpression>
#include <algorithm>

#include "kit/db/contents.h"
#include "kit/db/cp1252.h"
#include "kit/db/server_internal.h"

namespace kit::db {
namespace {

// The number of rows an update condition names by row id, or 0 when it does
// not address rows by id.
qsizetype rowsNamedById(const QString& where) {
  // A row id (or a list of them), optionally narrowed by further conditions
  // joined with AND (e.g. the school): fewer matched rows than named means
  // a row is gone or is not one the condition allows.
  constexpr auto options = QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption;
  // Matches a single id, quoted or not, with any tail that starts with whitespace and AND: "id =
  // 7", "sql_rowid='7' AND school=3". Anything else, such as "id=7 OR x=1", falls through to the
  // list form or to 0.
  static const QRegularExpression one(QRegularExpression::anchoredPattern(
      QStringLiteral("\\s*(?:sql_rowid|id)\\s*=\\s*'?\\s*(\\d+)\\s*'?\\s*(?:\\sAND\\s.*)?")),
      options);
  // Matches "id IN (3, 4, 3)" with optional AND conditions after it; the capture holds only
  // digits, spaces and commas.
  static const QRegularExpression list(QRegularExpression::anchoredPattern(
      QStringLiteral("\\s*(?:sql_rowid|id)\\s+IN\\s*\\(([\\d\\s,]+)\\)\\s*(?:\\sAND\\s.*)?")),
      options);
  if (one.match(where).hasMatch()) return 1;
  const auto m = list.match(where);
  if (!m.hasMatch()) return 0;
  // Each id goes through toLongLong so spellings of one number collapse before counting: "3, 03,
  // 4" becomes 3, 3, 4, then 2 distinct rows. Empty entries from "3,,4" are skipped.
  QStringList ids = m.captured(1).split(u',', Qt::SkipEmptyParts);
  for (QString& id : ids) id = QString::number(id.trimmed().toLongLong());
  ids.removeDuplicates();
  return ids.size();
}

// The order of the tests matters: char types are taken before the text suffix, and "date" must
// match exactly so "datetime(6)" reaches the DateTime branch. Any type containing "int"
// (tinyint(1), bigint unsigned) counts as a number.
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

// Results are cached under the lowercased name, so "Pupils" and "pupils" share one entry; a failed
// lookup is not cached and is retried on the next call. The name is checked as an identifier
// before it is spliced into the backquoted statement.
const std::vector<ColumnInfo>* Server::columnsOf(const QString& table) {
  const QString key = table.toLower();
  auto it = columns_.find(key);
  if (it != columns_.end()) return &it.value();
  if (!isIdentifier(table)) return nullptr;
  Result r;
  QString sql;
  const qsizetype dot = table.indexOf(u'.');
  // A dotted name is split at its first dot into database and table: "school.pupils" gives SHOW
  // COLUMNS FROM `pupils` FROM `school`.
  if (dot < 0) {
    sql = u"SHOW COLUMNS FROM `" + table + u'`';
  } else {
    sql = u"SHOW COLUMNS FROM `" + table.mid(dot + 1) + u"` FROM `" + table.left(dot) + u'`';
  }
  if (!run(sql, &r)) return nullptr;
  std::vector<ColumnInfo> cols;
  // Columns of SHOW COLUMNS: Field, Type, then Null as "YES" or "NO"; a missing third column
  // counts as not nullable.
  for (const auto& row : r.rows) {
    ColumnInfo c;
    c.name = fromCp1252(row[0].value_or(QByteArray()));
    c.type = columnType(fromCp1252(row[1].value_or(QByteArray())));
    c.nullable = row.size() > 2 && row[2].value_or(QByteArray()) == "YES";
    cols.push_back(c);
  }
  return &columns_.insert(key, std::move(cols)).value();
}

// On success `found` holds one pointer per requested name, in the same order, so callers index it
// with the same i as the values. On failure it may be partly filled and is not used.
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
    // The match ignores case, and the statement later uses the server's spelling of the name, not
    // the caller's.
    if (it == cols->end() || !isIdentifier(name)) {
      report(kUnknownColumn, QStringLiteral("la tabla no tiene la columna ") + name);
      return false;
    }
    found->push_back(&*it);
  }
  return true;
}

// A content mark wins over every column type, and an invalid or null value is NULL for every type.
QString Server::render(const ColumnInfo* column, const QVariant& value) const {
  if (const ContentMark* mark = contentMark(value)) return mark->sql();
  if (!value.isValid() || value.isNull()) return QStringLiteral("NULL");
  const bool isMemo = value.metaType() == QMetaType::fromType<Memo>();
  switch (column->type) {
    case ColumnInfo::Type::Char: {
      // Into a char column, a bool becomes '1' or '0' and a number is quoted text; other text is
      // trimmed.
      if (value.metaType().id() == QMetaType::Bool) return value.toBool() ? QStringLiteral("'1'") : QStringLiteral("'0'");
      if (typeOf(value) == SqlType::Number) return u'\'' + numberText(value.toDouble()) + u'\'';
      const QString text = (isMemo ? value.value<Memo>().text : value.toString()).trimmed();
      return sqlLiteral(text, SqlType::Text);
    }
    case ColumnInfo::Type::Text: {
      const QString text = isMemo ? value.value<Memo>().text : value.toString();
      // Blank text becomes NULL; non-blank text keeps its surrounding whitespace.
      return text.trimmed().isEmpty() ? QStringLiteral("NULL") : sqlLiteral(text, SqlType::Memo);
    }
    case ColumnInfo::Type::Number:
      if (value.metaType().id() == QMetaType::Bool) return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
      return sqlLiteral(value, SqlType::Number).trimmed();
    case ColumnInfo::Type::Date:
    case ColumnInfo::Type::DateTime:
      if (value.metaType().id() == QMetaType::QDate) return sqlLiteral(value, SqlType::Date);
      // A QDateTime is written with its own date and time fields, to the second; an invalid one
      // becomes NULL.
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

bool Server::checkValues(const QStringList& columns, const QVariantList& values) {
  // An empty column list is refused as well, so no statement is built with empty column or value
  // lists.
  if (columns.size() != values.size() || columns.isEmpty()) {
    report(kUnknownColumn, QStringLiteral("columnas y valores no coinciden"));
    return false;
  }
  for (int i = 0; i < values.size(); ++i) {
    if (!isFiniteNumber(values[i])) {
      report(kBadNumber, QStringLiteral("número no válido para la columna ") + columns[i]);
      return false;
    }
  }
  return true;
}

bool Server::insert(const QString& table, const QStringList& columns, const QVariantList& values) {
  return insertRows(table, columns, {values});
}

bool Server::insertRows(const QString& table, const QStringList& columns, const std::vector<QVariantList>& rows) {
  // Reset first, so an empty list or a failure leaves 0. For a multi-row insert, mysql_insert_id
  // gives the id generated for the first row.
  lastInsertId_ = 0;
  if (rows.empty()) return true;
  const QString sql = insertStatement(table, columns, rows);
  if (sql.isEmpty()) return false;
  if (!run(sql, nullptr)) return false;
  lastInsertId_ = mysql_ ? mysql_insert_id(mysql_) : 0;
  return true;
}

QString Server::insertStatement(const QString& table, const QStringList& columns,
                                const std::vector<QVariantList>& rows) {
  if (rows.empty()) {
    report(kUnknownColumn, QStringLiteral("inserción sin filas"));
    return {};
  }
  // Every row is checked against the column count before columns are looked up, so a mismatch
  // costs no SHOW COLUMNS.
  for (const QVariantList& values : rows)
    if (!checkValues(columns, values)) return {};
  std::vector<const ColumnInfo*> cols;
  if (!checkColumns(table, columns, &cols)) return {};
  QString sql = u"INSERT INTO " + table + u" (";
  for (int i = 0; i < columns.size(); ++i) sql += (i ? u"," : u"") + cols[i]->name;
  sql += u") VALUES ";
  for (size_t r = 0; r < rows.size(); ++r) {
    sql += r ? u",(" : u"(";
    for (int i = 0; i < rows[r].size(); ++i) sql += (i ? u"," : u"") + render(cols[i], rows[r][i]);
    sql += u')';
  }
  return sql;
}

bool Server::checkedUpdate(const QString& table, const QStringList& columns, const QVariantList& values,
                           const QString& where, QString* sql, qsizetype* namedRows) {
  // A blank condition is refused so an update never runs without a WHERE.
  if (where.trimmed().isEmpty()) {
    report(kBlankCondition, QStringLiteral("actualización sin condición"));
    return false;
  }
  if (!checkValues(columns, values)) return false;
  std::vector<const ColumnInfo*> cols;
  if (!checkColumns(table, columns, &cols)) return false;
  *sql = u"UPDATE " + table + u" SET ";
  for (int i = 0; i < columns.size(); ++i) *sql += (i ? u"," : u"") + cols[i]->name + u'=' + render(cols[i], values[i]);
  *sql += u" WHERE " + where;
  *namedRows = rowsNamedById(where);
  return true;
}

bool Server::update(const QString& table, const QStringList& columns, const QVariantList& values,
                    const QString& where) {
  QString sql;
  qsizetype named = 0;
  if (!checkedUpdate(table, columns, values, where, &sql, &named)) return false;
  // Within a transaction with deferral on, the update is prepared and queued rather than sent.
  // Marked transactional, it is dropped by rollback() and counted by commit() as a write still
  // waiting. A bracket that has already failed takes no more writes.
  if (deferUpdates_ && bracket_.active() && mysql_) {
    if (bracket_.failed()) return false;
    auto st = std::make_unique<Statement>();
    if (!prepare(sql, st.get())) return false;
    st->namedRows = named;
    st->transactional = true;
    pending_.push_back(std::move(st));
    return true;
  }
  return run(sql, nullptr, named);
}

}  // namespace kit::db
