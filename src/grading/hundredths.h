#pragma once

#include <QMetaType>
#include <QString>
#include <QStringView>
#include <QVariant>
#include <compare>

namespace grading {

// A grade, an average or an absence amount held exactly in hundredths, so
// that 6.50 compares equal to 6.50 and every cut and rounding is the same on
// every machine.
class Hundredths {
 public:
  constexpr Hundredths() = default;
  static constexpr Hundredths raw(qint64 hundredths) {
    Hundredths h;
    h.v_ = hundredths;
    return h;
  }
  static constexpr Hundredths whole(qint64 n) { return raw(n * 100); }

  // The numeric value of a text the way stored texts are read: the leading
  // number after blanks ("--", "--.--", "SN" and words read as 0), rounded
  // half away from zero to hundredths.
  static Hundredths parse(QStringView text);
  // Conversion of a number typed into a field or held as a double.
  static Hundredths fromDouble(double value);
  // Any value a grade row or a values list may hold: Hundredths, integers,
  // doubles or texts.
  static Hundredths fromVariant(const QVariant& value);

  constexpr qint64 hundredths() const { return v_; }
  constexpr qint64 wholePart() const { return v_ / 100; }
  constexpr int fraction() const { return int(v_ % 100); }
  constexpr bool isZero() const { return v_ == 0; }
  double toDouble() const { return double(v_) / 100.0; }

  // Fixed decimals, rounded half away from zero when fewer than two.
  QString toString(int decimals = 2) const;
  QVariant toVariant() const { return QVariant::fromValue(*this); }

  constexpr auto operator<=>(const Hundredths&) const = default;
  constexpr Hundredths operator+(Hundredths o) const { return raw(v_ + o.v_); }
  constexpr Hundredths operator-(Hundredths o) const { return raw(v_ - o.v_); }
  constexpr Hundredths& operator+=(Hundredths o) {
    v_ += o.v_;
    return *this;
  }

 private:
  qint64 v_ = 0;
};

// Integer division rounded half away from zero.
constexpr qint64 divideRounded(qint64 numerator, qint64 denominator) {
  const bool negative = (numerator < 0) != (denominator < 0);
  const qint64 n = numerator < 0 ? -numerator : numerator;
  const qint64 d = denominator < 0 ? -denominator : denominator;
  const qint64 q = (2 * n + d) / (2 * d);
  return negative ? -q : q;
}

// The cut of an average to two decimals: the mean written with three
// decimals (rounded there) of which only two are kept: 20/3 gives 6.66,
// 6.9996 gives 7.00. A count of 0 gives 0.
constexpr Hundredths cutMean(Hundredths sum, qint64 count) {
  if (count == 0) return Hundredths();
  const qint64 thousandths = divideRounded(sum.hundredths() * 10, count);
  return Hundredths::raw(thousandths / 10);
}

// The mean rounded to a whole number, half away from zero.
constexpr Hundredths roundedMean(Hundredths sum, qint64 count) {
  if (count == 0) return Hundredths();
  return Hundredths::whole(divideRounded(sum.hundredths(), count * 100));
}

// Half-point rounding: a fraction below .5 becomes .5, above .5 the next
// whole number; .00 and .50 stay. 0 and the situation codes (86 and above)
// are never rounded.
constexpr Hundredths halfPoint(Hundredths x) {
  if (x.isZero() || x >= Hundredths::whole(86)) return x;
  const qint64 whole = x.wholePart();
  const int f = x.fraction();
  if (f == 0 || f == 50) return x;
  return Hundredths::raw(whole * 100 + (f < 50 ? 50 : 100));
}

namespace literals {
// 6.5_g is six and a half; for tables of cases.
constexpr Hundredths operator""_g(long double v) { return Hundredths::raw(qint64(v * 100 + (v < 0 ? -0.5 : 0.5))); }
constexpr Hundredths operator""_g(unsigned long long v) { return Hundredths::whole(qint64(v)); }
}  // namespace literals

}  // namespace grading

Q_DECLARE_METATYPE(grading::Hundredths)
