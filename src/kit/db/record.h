#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "kit/db/value.h"

namespace kit::db {

// One row kept after its query is gone: column names and values. Features
// pass rows of the school, level, course and student around as records.
class Record {
 public:
  Record() = default;
  Record(std::shared_ptr<const QStringList> names, std::vector<Value> values)
      : names_(std::move(names)), values_(std::move(values)) {}

  // A record from plain values (tests and rows built by the program).
  static Record make(std::initializer_list<std::pair<QString, QVariant>> values);

  bool isEmpty() const { return values_.empty(); }
  QStringList columns() const { return names_ ? *names_ : QStringList(); }
  int indexOf(const QString& name) const;  // letter case ignored; -1 when absent
  bool has(const QString& name) const { return indexOf(name) >= 0; }
  Value value(const QString& name) const;  // blank when absent
  Value operator[](const QString& name) const { return value(name); }
  Value value(int index) const;
  int size() const { return int(values_.size()); }

  // Replaces or adds one value (a row edited in memory).
  void set(const QString& name, const QVariant& value);

  static Value toValue(const QVariant& v);

 private:
  std::shared_ptr<const QStringList> names_;
  std::vector<Value> values_;
};

using Records = std::vector<Record>;

}  // namespace kit::db
