/*
 * Gives read and write access to the working lists of a grade-entry dialog by 1-based slot, choice
 * and list position. Numbers outside a list give an empty result (an empty variant, 0 or none)
 * rather than failing. Slot numbers, dates and positions are handled by the grading helpers where
 * the code calls them.
 */
#include "gradesave/working.h"

#include "grading/texts.h"

namespace gradesave {

namespace {
std::optional<QString> entry(const QStringList& list, int position) {
  // For example, with a list of 3, position 3 reads at(2), while position 0 or 4 gives none.
  if (position < 1 || position > list.size()) return std::nullopt;
  return list.at(position - 1);
}
}  // namespace

QStringList WorkingLists::specialCodes() {
  // kNoGrade2 comes first, so position 1 of the code list is kNoGrade2 and the situation codes
  // follow from position 2, in situationCodes() order.
  QStringList codes{grading::kNoGrade2.toString()};
  for (const grading::SituationCode& c : grading::situationCodes()) codes << c.code.toString();
  return codes;
}

QVariant WorkingLists::slot(int n) const {
  if (n < 1 || n > values.size()) return QVariant();
  return values.at(n - 1);
}

QString WorkingLists::text(int n) const { return slot(n).toString(); }

grading::Hundredths WorkingLists::number(int n) const { return grading::slotValue(values, n); }

QDate WorkingLists::date(int n) const {
  const QVariant v = slot(n);
  // A slot already holding a QDate is returned as is. Any other value is read as text by
  // dateFromText.
  if (v.metaType().id() == QMetaType::QDate) return v.toDate();
  return grading::dateFromText(v.toString());
}

bool WorkingLists::ticked(int n) const { return slot(n).toBool(); }

int WorkingLists::position(int n) const { return grading::slotPosition(values, n); }

void WorkingLists::setSlot(int n, const QVariant& value) { grading::setSlot(values, n, value); }

int WorkingLists::choice(int n) const {
  if (n < 1 || n > choices.size()) return 0;
  return choices.at(n - 1);
}

std::optional<QString> WorkingLists::scaleAt(int position) const { return entry(scale, position); }

std::optional<QString> WorkingLists::codeAt(int position) const { return entry(codes, position); }

}  // namespace gradesave
