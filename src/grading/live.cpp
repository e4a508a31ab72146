/*
 * Recomputes the averages of grade-entry dialogs and checks typed grade texts. All reads and
 * writes go through slotValue, slotPosition and setSlot, which number slots from 1.
 * CALCULAPROMEDIO and CALCULAPROMEDIO_A gather sums with ACUMULA or ACUMULA_A and finish in
 * putFinalAverage, which writes slots 29 and 31. CALCUPRO averages a fixed range of slots into one
 * target. Each of these returns ControlChanges naming the slots whose controls must change.
 */
#include "grading/live.h"

#include "grading/averages.h"
#include "grading/texts.h"

namespace grading {

// A slot outside the list reads as 0.
Hundredths slotValue(const ValuesList& values, int slot) {
  if (slot < 1 || slot > values.size()) return Hundredths();
  return Hundredths::fromVariant(values.at(slot - 1));
}

int slotPosition(const ValuesList& values, int slot) {
  if (slot < 1 || slot > values.size()) return 0;
  return values.at(slot - 1).toInt();
}

// The list grows with invalid QVariants up to the slot, so writing slot 31 into a list of 28 adds
// three entries. A slot below 1 is ignored.
void setSlot(ValuesList& values, int slot, const QVariant& value) {
  if (slot < 1) return;
  while (values.size() < slot) values.append(QVariant());
  values[slot - 1] = value;
}

const QStringList& formDScale() {
  static const QStringList scale{QStringLiteral("--"), QStringLiteral("10"), QStringLiteral(" 9"),
                                 QStringLiteral(" 8"), QStringLiteral(" 7"), QStringLiteral(" 6"),
                                 QStringLiteral(" 5"), QStringLiteral(" 4"), QStringLiteral(" 3"),
                                 QStringLiteral(" 2"), QStringLiteral(" 1"), QStringLiteral("SN")};
  return scale;
}

namespace {

constexpr int kFinalAverageSlot = 29;
constexpr int kApprovalDateSlot = 31;

// The average is written only when every counted instance passed and the sum is positive. For
// example, a sum of 20.00 over 3 gives cutMean 6.66, then halfPoint 7.00, together with the
// level's final date. Otherwise the function writes 0 and a null date. Both slots are repainted
// either way.
ControlChanges putFinalAverage(ValuesList& values, const LevelRow& level, Hundredths sum, int count,
                               bool allPassed) {
  if (allPassed && sum > Hundredths()) {
    setSlot(values, kFinalAverageSlot, halfPoint(cutMean(sum, count)).toVariant());
    setSlot(values, kApprovalDateSlot, level.final);
  } else {
    setSlot(values, kFinalAverageSlot, Hundredths().toVariant());
    setSlot(values, kApprovalDateSlot, QDate());
  }
  ControlChanges changes;
  changes.repaint = {kFinalAverageSlot, kApprovalDateSlot};
  return changes;
}

// Position n reads scale entry n - 1; a position outside the scale gives 0.
Hundredths scaleValue(const QStringList& scale, int position) {
  if (position < 1 || position > scale.size()) return Hundredths();
  return valueOf(scale.at(position - 1));
}

}  // namespace

// An instance whose attempts are all zero is skipped and leaves sum, count and allPassed
// unchanged. Otherwise the first passing attempt in slot order is counted, and if no attempt
// passes, allPassed is cleared.
void ACUMULA(const Context& ctx, const ValuesList& values, int first, int second, int third, Hundredths& sum,
             int& count, bool& allPassed) {
  QList<Hundredths> attempts{slotValue(values, first), slotValue(values, second)};
  if (third > 0) attempts << slotValue(values, third);
  bool any = false;
  for (Hundredths a : attempts) any = any || !a.isZero();
  if (!any) return;
  for (Hundredths a : attempts) {
    if (passes(a, ctx)) {
      sum += a;
      ++count;
      return;
    }
  }
  allPassed = false;
}

ControlChanges CALCULAPROMEDIO(const Context& ctx, ValuesList& values, const LevelRow& level) {
  Hundredths sum;
  int count = 0;
  bool allPassed = true;
  // first takes the values 1, 4, ..., 22, giving eight three-attempt instances over slots 1-24.
  // Two two-attempt instances over slots 25-28 follow.
  for (int first = 1; first <= 22; first += 3) ACUMULA(ctx, values, first, first + 1, first + 2, sum, count, allPassed);
  ACUMULA(ctx, values, 25, 26, 0, sum, count, allPassed);
  ACUMULA(ctx, values, 27, 28, 0, sum, count, allPassed);
  return putFinalAverage(values, level, sum, count, allPassed);
}

// A disciplinary position of 1 or less counts as no grade, and then only E.A.P. position 12 fails
// the set. A passing disciplinary value is counted and forces the E.A.P. slot to 1, and the
// function returns true only if that slot changed. A failing disciplinary value falls back to a
// passing E.A.P. position 2-11; otherwise allPassed is cleared.
bool ACUMULA_A(const Context& ctx, const QStringList& scale, ValuesList& values, int disciplinary, int eap,
               Hundredths& sum, int& count, bool& allPassed) {
  const int d = slotPosition(values, disciplinary);
  const int e = slotPosition(values, eap);
  if (d > 1) {
    const Hundredths dv = scaleValue(scale, d);
    if (passes(dv, ctx)) {
      sum += dv;
      ++count;
      const bool reset = e != 1;
      setSlot(values, eap, 1);
      return reset;
    }
    const Hundredths ev = scaleValue(scale, e);
    if (e >= 2 && e <= 11 && passes(ev, ctx)) {
      sum += ev;
      ++count;
    } else {
      allPassed = false;
    }
    return false;
  }
  if (e == 12) allPassed = false;
  return false;
}

ControlChanges CALCULAPROMEDIO_A(const Context& ctx, ValuesList& values, const LevelRow& level,
                                 const QStringList& scale) {
  // Disciplinary slot 6 has no pair. The E.A.P. slots run from 19 to 28.
  static constexpr std::array<std::pair<int, int>, 10> kPairs{
      {{1, 19}, {2, 20}, {3, 21}, {4, 22}, {5, 23}, {7, 24}, {8, 25}, {9, 26}, {10, 27}, {11, 28}}};
  Hundredths sum;
  int count = 0;
  bool allPassed = true;
  QList<int> reset;
  for (const auto& [disciplinary, eap] : kPairs)
    if (ACUMULA_A(ctx, scale, values, disciplinary, eap, sum, count, allPassed)) reset << eap;
  // E.A.P. slots that were reset are added to the repaint list after slots 29 and 31.
  ControlChanges changes = putFinalAverage(values, level, sum, count, allPassed);
  changes.repaint << reset;
  return changes;
}

// Any mode other than 1, 2 or 5 leaves the values untouched and returns empty changes.
ControlChanges CALCUPRO(const Context& ctx, int mode, ValuesList& values) {
  int from = 0, to = 0, target = 0;
  switch (mode) {
    case 1: from = 13, to = 18, target = 27; break;
    case 2: from = 1, to = 9, target = 10; break;
    case 5: from = 7, to = 12, target = 26; break;
    default: return {};
  }
  std::vector<Hundredths> grades;
  for (int s = from; s <= to; ++s) grades.push_back(slotValue(values, s));
  Hundredths average = sacapromeValue(ctx, grades);
  // Only the module mode rounds to half points, so 6.25 there becomes 6.50.
  if (mode == 2) average = halfPoint(average);
  setSlot(values, target, average.toVariant());
  constexpr int approvalDate = 24;
  ControlChanges changes;
  changes.repaint << target;
  (passes(average, ctx) ? changes.enable : changes.disable) << approvalDate;
  return changes;
}

// In tertiary mode, exactly two blanks are accepted; any other blank text trims to empty, which is
// not in the list, so it fails.
bool VALIDATO(const QString& text, bool tertiary) {
  const QString t = text.trimmed();
  if (tertiary) {
    if (text == u"  ") return true;
    static const QStringList accepted{QStringLiteral("A"), QStringLiteral("P"), QStringLiteral("N"),
                                      QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"),
                                      QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5"),
                                      QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8"),
                                      QStringLiteral("9"), QStringLiteral("10")};
    return accepted.contains(t);
  }
  // Outside tertiary mode, "0" fails, as does any text whose value lies from 1 to 99.
  if (t == u"0") return false;
  const Hundredths v = valueOf(text);
  return !(v >= Hundredths::whole(1) && v <= Hundredths::whole(99));
}

// A blank text passes. Otherwise only ASCII digits and at most one point are allowed, the point
// only in fields with decimals, and never more decimal digits than the field allows. With
// kBimesterField, "4.5" passes the picture while "4.55" fails at its second decimal.
bool isValidTypedGrade(QStringView text, const GradeField& field) {
  const QStringView t = text.trimmed();
  if (t.isEmpty()) return true;
  int decimals = -1;
  bool digits = false;
  for (QChar c : t) {
    if (c == u'.') {
      if (decimals >= 0 || field.decimals == 0) return false;
      decimals = 0;
    } else if (c.isDigit() && c.unicode() < 128) {
      digits = true;
      if (decimals >= 0 && ++decimals > field.decimals) return false;
    } else {
      return false;
    }
  }
  // A text of only a point, such as ".", fails here.
  if (!digits) return false;
  const Hundredths v = valueOf(t);
  return v >= Hundredths() && v <= field.maximum;
}

}  // namespace grading
