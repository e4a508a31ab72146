#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QVariant>
#include <optional>

namespace kit::db {

// Kind of a result column, from the server's field description.
enum class ColumnKind { Text, Number, Decimal, Date, DateTime, Bytes, Other };

// One column value of a stored row. NULL reads as blank text, zero and false;
// NULL and 0000-00-00 dates read as no date.
class Value {
 public:
  Value() = default;
  Value(std::optional<QByteArray> raw, ColumnKind kind) : raw_(std::move(raw)), kind_(kind) {}

  bool isNull() const { return !raw_.has_value(); }
  ColumnKind kind() const { return kind_; }

  QString toString() const;             // decoded from Windows-1252; NULL gives ""
  QString trimmed() const { return toString().trimmed(); }
  QDate toDate() const;                 // invalid for NULL, 0000-00-00 and non-dates
  qlonglong toLongLong() const;         // 0 for NULL, non-numbers and numbers outside its range
  int toInt() const { return int(toLongLong()); }
  double toDouble() const;
  bool toBool() const;                  // numbers other than 0, or "1"/"S"/"T"
  QByteArray toBytes() const;           // contents as stored
  QVariant toVariant() const;           // typed by the column kind

 private:
  std::optional<QByteArray> raw_;
  ColumnKind kind_ = ColumnKind::Other;
};

}  // namespace kit::db
