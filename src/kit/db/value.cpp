/*
 * Converts a stored column's raw bytes, or their absence for NULL, into Qt types. Each getter
 * reads the same optional byte array on its own. toVariant picks one of them by the column kind,
 * so a Number column yields a qlonglong and a Decimal column a double.
 */
#include "kit/db/value.h"

#include <cmath>

#include "kit/db/cp1252.h"

namespace kit::db {

QString Value::toString() const {
  if (!raw_) return QString();
  if (kind_ == ColumnKind::Bytes) return fromCp1252(*raw_);
  return fromCp1252(*raw_);
}

QDate Value::toDate() const {
  // Only the first ten bytes are read, as yyyy-mm-dd, so "2024-03-05 10:30:00" gives 5 March 2024;
  // a zero year, month or day fails isValid and gives no date.
  if (!raw_ || raw_->size() < 10) return QDate();
  const QByteArray& r = *raw_;
  bool okY = false, okM = false, okD = false;
  const int y = r.mid(0, 4).toInt(&okY);
  const int m = r.mid(5, 2).toInt(&okM);
  const int d = r.mid(8, 2).toInt(&okD);
  if (!okY || !okM || !okD || r[4] != '-' || r[7] != '-') return QDate();
  const QDate date(y, m, d);
  return date.isValid() ? date : QDate();
}

qlonglong Value::toLongLong() const {
  if (!raw_) return 0;
  bool ok = false;
  const QByteArray t = raw_->trimmed();
  qlonglong v = t.toLongLong(&ok);
  if (ok) return v;
  // Text that is not a whole number is read as a decimal and truncated toward zero: "12.7" gives
  // 12 and "-3.9" gives -3.
  const double d = t.toDouble(&ok);
  // Only a finite number inside the range converts: NaN, an infinity or a
  // number too large for 64 bits is no number, as it is to insert and update.
  constexpr double kLimit = 9223372036854775808.0;  // 2^63
  if (!ok || !std::isfinite(d) || d >= kLimit || d < -kLimit) return 0;
  return qlonglong(d);
}

double Value::toDouble() const {
  if (!raw_) return 0;
  bool ok = false;
  const double d = raw_->trimmed().toDouble(&ok);
  return ok ? d : 0;
}

bool Value::toBool() const {
  if (!raw_) return false;
  const QByteArray t = raw_->trimmed();
  if (t.isEmpty()) return false;
  bool ok = false;
  // A numeric text decides by its value, so "0.00" is false; any other text is true only by its
  // first letter, so "Si" and "true" are true and "N" is false.
  const double d = t.toDouble(&ok);
  if (ok) return d != 0;
  const char c = t[0];
  return c == 'S' || c == 's' || c == 'T' || c == 't' || c == 'Y' || c == 'y';
}

QByteArray Value::toBytes() const { return raw_ ? *raw_ : QByteArray(); }

QVariant Value::toVariant() const {
  if (!raw_) return QVariant();
  switch (kind_) {
    case ColumnKind::Number: return toLongLong();
    case ColumnKind::Decimal: return toDouble();
    case ColumnKind::Date: return toDate();
    case ColumnKind::Bytes: return toBytes();
    // Text, DateTime and Other columns come back as decoded text.
    default: return toString();
  }
}

}  // namespace kit::db
