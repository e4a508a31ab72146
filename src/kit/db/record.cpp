/*
 * Builds Values from plain QVariants so that rows made in memory carry byte text and a column kind
 * in the same form as rows read from a query. Column names sit in one shared list. set() copies
 * that list before adding a name, so other records sharing the old list keep theirs.
 */
#include "kit/db/record.h"

#include "kit/db/cp1252.h"
#include "kit/db/literal.h"

namespace kit::db {

Value Record::toValue(const QVariant& v) {
  // An invalid variant becomes a null text value, like an SQL NULL.
  if (!v.isValid()) return Value(std::nullopt, ColumnKind::Text);
  switch (v.metaType().id()) {
    case QMetaType::Bool: return Value(QByteArray(v.toBool() ? "1" : "0"), ColumnKind::Number);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return Value(QByteArray::number(v.toLongLong()), ColumnKind::Number);
    case QMetaType::Double:
    // Doubles are written through numberText, so 2.50 is stored as 2.5 with the Decimal kind.
    case QMetaType::Float: return Value(numberText(v.toDouble()).toLatin1(), ColumnKind::Decimal);
    case QMetaType::QDate: {
      const QDate d = v.toDate();
      // An invalid date is stored as null, not as a zero date.
      return Value(d.isValid() ? std::optional<QByteArray>(d.toString(u"yyyy-MM-dd").toLatin1()) : std::nullopt,
                   ColumnKind::Date);
    }
    case QMetaType::QByteArray: return Value(v.toByteArray(), ColumnKind::Bytes);
    default: break;
  }
  QByteArray bytes;
  toCp1252(v.toString(), &bytes);
  return Value(bytes, ColumnKind::Text);
}

Record Record::make(std::initializer_list<std::pair<QString, QVariant>> values) {
  auto names = std::make_shared<QStringList>();
  std::vector<Value> v;
  for (const auto& [name, value] : values) {
    *names << name;
    v.push_back(toValue(value));
  }
  return Record(std::move(names), std::move(v));
}

int Record::indexOf(const QString& name) const {
  if (!names_) return -1;
  for (int i = 0; i < names_->size(); ++i)
    if ((*names_)[i].compare(name, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

Value Record::value(int index) const {
  if (index < 0 || index >= int(values_.size())) return Value();
  return values_[size_t(index)];
}

Value Record::value(const QString& name) const { return value(indexOf(name)); }

void Record::set(const QString& name, const QVariant& v) {
  const int i = indexOf(name);
  if (i >= 0) {
    values_[size_t(i)] = toValue(v);
    return;
  }
  auto names = std::make_shared<QStringList>(columns());
  *names << name;
  names_ = std::move(names);
  values_.push_back(toValue(v));
}

}  // namespace kit::db
