/*
 * Collects the column values of a save and turns them into UPDATE statements. Columns keeps names
 * and values in two parallel lists, and changedFrom reduces a full list to what differs from the
 * values read earlier. RowWrites merges those lists per row id, and send groups rows with equal
 * lists into one statement whose condition rowIdCondition builds.
 */
#include "kit/db/writes.h"

#include "kit/db/server.h"

namespace kit::db {

Columns& Columns::set(const QString& column, const QVariant& value) {
  // Names match without regard to case; a replaced column keeps its first spelling and its place
  // in the order.
  const int i = indexOf(column);
  if (i >= 0) {
    values_[i] = value;
  } else {
    names_ << column;
    values_ << value;
  }
  return *this;
}

Columns& Columns::text(const QString& column, const QString& value) { return set(column, value); }

Columns& Columns::hundredths(const QString& column, qint64 value) {
  // 1234 hundredths are written as 12.34.
  return set(column, double(value) / 100.0);
}

Columns& Columns::number(const QString& column, qlonglong value) { return set(column, double(value)); }

Columns& Columns::flag(const QString& column, bool value) { return set(column, value); }

Columns& Columns::date(const QString& column, const QDate& value) { return set(column, value); }

int Columns::indexOf(const QString& column) const {
  for (int i = 0; i < names_.size(); ++i)
    if (names_[i].compare(column, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

QVariant Columns::value(const QString& column) const {
  const int i = indexOf(column);
  return i < 0 ? QVariant() : values_[i];
}

namespace {
// Texts compare as the kit writes them: outer blanks do not count, and a
// blank text is the same as none.
bool sameValue(const QVariant& a, const QVariant& b) {
  if (a.metaType().id() == QMetaType::QString || b.metaType().id() == QMetaType::QString)
    return a.toString().trimmed() == b.toString().trimmed();
  if (a.metaType().id() == QMetaType::QDate || b.metaType().id() == QMetaType::QDate) {
    const QDate x = a.toDate(), y = b.toDate();
    return x.isValid() == y.isValid() && (!x.isValid() || x == y);
  }
  return a == b;
}
}  // namespace

Columns Columns::changedFrom(const Columns& before, const QString& stamp) const {
  Columns out;
  for (int i = 0; i < names_.size(); ++i) {
    if (!stamp.isEmpty() && names_[i].compare(stamp, Qt::CaseInsensitive) == 0) continue;
    const int j = before.indexOf(names_[i]);
    if (j < 0 || !sameValue(values_[i], before.values_[j])) out.set(names_[i], values_[i]);
  }
  // The stamp goes last and only with other changes: before {a:"x ", stamp:1} and now {a:"x",
  // stamp:2} compare equal after trimming, so the result is empty and nothing is written.
  if (!out.isEmpty() && !stamp.isEmpty() && has(stamp)) out.set(stamp, value(stamp));
  return out;
}

void Columns::merge(const Columns& later) {
  for (int i = 0; i < later.names_.size(); ++i) set(later.names_[i], later.values_[i]);
}

void RowWrites::add(qlonglong rowId, const Columns& columns) {
  // A row with nothing to write is never added, so send issues no empty UPDATE for it.
  if (columns.isEmpty()) return;
  for (Row& row : rows_) {
    if (row.id == rowId) {
      row.columns.merge(columns);
      return;
    }
  }
  rows_.push_back({rowId, columns});
}

bool RowWrites::send(kit::db::Server& server) const {
  std::vector<bool> sent(rows_.size(), false);
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (sent[i]) continue;
    std::vector<qlonglong> ids;
    for (size_t j = i; j < rows_.size(); ++j) {
      // Grouping uses the defaulted equality of Columns, which compares names in order, so the
      // same values listed in another order go out as separate statements.
      if (sent[j] || !(rows_[j].columns == rows_[i].columns)) continue;
      ids.push_back(rows_[j].id);
      sent[j] = true;
    }
    const Columns& c = rows_[i].columns;
    QString condition = rowIdCondition(ids);
    if (!extra_.isEmpty()) condition += QStringLiteral(" AND ") + extra_;
    // A failure stops here; statements already sent are not undone by this method.
    if (!server.update(table_, c.names(), c.values(), condition)) return false;
  }
  return true;
}

QString rowIdCondition(const std::vector<qlonglong>& ids) {
  // send always passes at least the row that starts the group, so ids is never empty; rows 7 and 9
  // with equal values give "sql_rowid IN (7,9)".
  if (ids.size() == 1) return QStringLiteral("sql_rowid=") + QString::number(ids.front());
  QStringList parts;
  for (qlonglong id : ids) parts << QString::number(id);
  return QStringLiteral("sql_rowid IN (") + parts.join(u',') + u')';
}

}  // namespace kit::db
