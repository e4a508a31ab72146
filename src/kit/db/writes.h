#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <concepts>
#include <vector>

namespace kit::db {

class Server;

// How a save's updates are collected and sent: column lists with their
// values, merged per row, and rows that receive the same values sent
// together, so the number of statements follows the number of distinct
// changes and not the number of rows.

// An ordered list of columns with the values to write (values as the
// database kit writes them: QString, double, bool, QDate).
class Columns {
 public:
  Columns& text(const QString& column, const QString& value);
  Columns& number(const QString& column, qlonglong value);
  // A fixed-point amount given in hundredths, written as hundredths / 100.
  Columns& hundredths(const QString& column, qint64 value);
  // Any fixed-point type that reports its hundredths.
  template <class Fixed>
    requires requires(const Fixed& f) { { f.hundredths() } -> std::convertible_to<qint64>; }
  Columns& number(const QString& column, const Fixed& value) {
    return hundredths(column, value.hundredths());
  }
  Columns& flag(const QString& column, bool value);
  Columns& date(const QString& column, const QDate& value);
  Columns& set(const QString& column, const QVariant& value);  // replaces or appends

  bool isEmpty() const { return names_.isEmpty(); }
  bool has(const QString& column) const { return indexOf(column) >= 0; }
  QVariant value(const QString& column) const;
  const QStringList& names() const { return names_; }
  const QVariantList& values() const { return values_; }

  // The columns whose values differ from those of `before` (a column that
  // `before` lacks counts as changed). `stamp` is left out of the
  // comparison and kept only when something else changed.
  Columns changedFrom(const Columns& before, const QString& stamp = QString()) const;
  // Later values win.
  void merge(const Columns& later);

  bool operator==(const Columns& other) const = default;

 private:
  int indexOf(const QString& column) const;
  QStringList names_;
  QVariantList values_;
};

// Updates of one table addressed by `sql_rowid`. `extraCondition`, when
// given (e.g. "colegio='0087'"), is added to every statement, so a row id
// can only reach rows that also meet it.
class RowWrites {
 public:
  explicit RowWrites(QString table, QString extraCondition = QString())
      : table_(std::move(table)), extra_(std::move(extraCondition)) {}
  // Merges into what the row already receives.
  void add(qlonglong rowId, const Columns& columns);
  bool isEmpty() const { return rows_.empty(); }
  // One UPDATE for every distinct set of values; false at the first failure.
  bool send(Server& server) const;

 private:
  struct Row {
    qlonglong id;
    Columns columns;
  };
  QString table_;
  QString extra_;
  std::vector<Row> rows_;
};

// "sql_rowid=7" or "sql_rowid IN (7,9)".
QString rowIdCondition(const std::vector<qlonglong>& ids);

}  // namespace kit::db
