/*
 * Runs one model for the three numeric secondary dialogs, with the variant chosen from the
 * course's grading form and fixed for the model's life. The constructor loads the conducts and
 * then builds either the period layout (trimesters or four-month periods) or the bimester layout.
 * Each build fills the working slots from the row before it adds the controls bound to them. value
 * and store send the bimester sub-grade and mean controls to the sub-grades list and slot 25, and
 * pass every other control to MedioModel. changed and left recompute the averages as grades are
 * typed.
 */
#include "gradeentry/medio_numeros.h"

#include "grading/averages.h"
#include "shell/state.h"

namespace gradeentry::medio {

using grading::Hundredths;

// Any form other than 'T' or 'B', a null character included, gets the four-month layout, which
// matches dialogFor's default of MedioNumeros2.
NumerosModel::Variant NumerosModel::variantFor(QChar form) {
  if (form == u'T') return Variant::Trimesters;
  if (form == u'B') return Variant::Bimesters;
  return Variant::FourMonths;
}

// technical_ is forced to false for bimesters, even when the caller says the school is technical,
// so only the period layout ever locks fields.
NumerosModel::NumerosModel(const Opening& opening, Variant variant, bool technical)
    : MedioModel(opening), variant_(variant), technical_(technical && variant != Variant::Bimesters) {
  loadConducts();
  if (variant_ == Variant::Bimesters)
    buildBimesters();
  else
    buildPeriods();
}

// Bimesters leaves the switch and reaches the shared return, so every enumerator yields a name.
QString NumerosModel::resource() const {
  switch (variant_) {
    case Variant::Trimesters: return QStringLiteral("REG_CAL_MEDIO_NUMEROS");
    case Variant::FourMonths: return QStringLiteral("REG_CAL_MEDIO_NUMEROS_2");
    case Variant::Bimesters: break;
  }
  return QStringLiteral("REG_CAL_MEDIO_NUMEROS_3");
}

// Turns a sub-grade control 100*b+n (b 1-4, n 1-20) into a flat index. For example, 215 gives
// (2-1)*20+15-1 = 34, and 401..420 give 60..79. The bimester grades 121-124 and the mean 125 have
// n above 20, so they give -1.
int NumerosModel::subGradeIndex(int id) {
  const int b = id / 100, n = id % 100;
  if (b < 1 || b > 4 || n < 1 || n > 20) return -1;
  return (b - 1) * 20 + n - 1;
}

// The student counts as transferred when the second character of cursado is '2' or '3'. A cursado
// shorter than two characters counts as not transferred.
bool NumerosModel::arrivedByTransfer() const {
  const QString cursado = o_.student.value(QStringLiteral("cursado")).toString();
  return cursado.size() >= 2 && (cursado[1] == u'2' || cursado[1] == u'3');
}

// Period p's grades are in slots 6(p-1)+1..6p. For example, period 2 reads slots 7-12 and, with
// withOtherSchool, adds slot 20 as a seventh value. Period 3 never adds an other-school slot.
Hundredths NumerosModel::periodMean(int period, bool withOtherSchool) const {
  std::vector<Hundredths> grades;
  for (int n = 1; n <= 6; ++n) grades.push_back(lists_.number(6 * (period - 1) + n));
  if (withOtherSchool && period <= 2) grades.push_back(lists_.number(18 + period));
  return grading::sacapromeValue(o_.ctx, grades);
}

void NumerosModel::putMean(int slot, int control, Hundredths mean) {
  lists_.setSlot(slot, mean.toVariant());
  repaint(control);
}

void NumerosModel::buildPeriods() {
  loadNumericRow(row(), lists_, levelFinal(), false);
  const bool three = variant_ == Variant::Trimesters;
  const int periods = three ? 3 : 2;
  // The averages are recomputed from the loaded grades when the dialog opens, not read back.
  // Periods 1 and 2 include the other-school slots 19 and 20.
  lists_.setSlot(25, periodMean(1, true).toVariant());
  lists_.setSlot(26, periodMean(2, true).toVariant());
  if (three) lists_.setSlot(27, periodMean(3, false).toVariant());

  addHeading();
  const QString sixth = sixthGradeLabel(o_.levelFlag(QStringLiteral("notareal")));
  for (int p = 1; p <= periods; ++p) {
    for (int n = 1; n <= 6; ++n) addGrade(gradeId(p, n), 6 * (p - 1) + n);
    // Each period p uses controls 100p+1..100p+10: six grades, the label at +7, the conduct at +8
    // on index 2p-1, the code at +9 on index 2p, and the memo at +10 on slot 20+p.
    addLabel(100 * p + 7, sixth);
    addConduct(100 * p + 8, 2 * p - 1);
    addCode(100 * p + 9, 2 * p);
    addMemo(100 * p + 10, 20 + p, true);
  }
  addLabel(OtherLabel1);
  addAverage(Other1, 19, true);
  addAverage(Average1, 25);
  if (three) {
    addLabel(OtherLabel2);
    addAverage(Other2, 20, true);
  }
  addAverage(Average2, 26);
  if (three) addAverage(Average3, 27);
  addDate(ApprovalDate, 24, levelStart(), levelFinal());
  addButton(Save);
  addButton(Close, true);
  addButton(WholeRecord);

  // The other-school averages are added for every student but shown only for transferred ones, so
  // their ids stay valid for periodFields and enable.
  if (!arrivedByTransfer()) {
    hide({OtherLabel1, Other1});
    if (three) hide({OtherLabel2, Other2});
  }
  if (!siConduct()) {
    for (int p = 1; p <= periods; ++p) setEnabled(100 * p + 8, false);
  }
  // The fields of one period, as the period rules and the technical lock see them.
  const auto periodFields = [&](int p) {
    std::vector<int> ids;
    for (int n = 1; n <= 10; ++n) ids.push_back(100 * p + n);
    if (p == 1) ids.push_back(Other1);
    if (p == 2 && three) ids.push_back(Other2);
    ids.erase(std::remove_if(ids.begin(), ids.end(), [](int id) { return id % 100 == 7; }), ids.end());
    return ids;
  };
  // Only periods 1 and 2 are locked, each unless it is the current period. When o_.period is 3 or
  // 4, both are locked.
  if (technical_) {
    for (int p = 1; p <= 2; ++p) {
      if (o_.period == p) continue;
      for (int id : periodFields(p)) lock(id);
    }
  }
  if (three) {
    // currentPeriod can return 4, which is clamped to 3 so that the third trimester stays open
    // after the last closing.
    const int open = std::min(o_.period, 3);
    for (int p = 1; p <= 3; ++p) {
      if (p == open) continue;
      for (int id : periodFields(p)) setEnabled(id, false);
    }
    // The date opens only once the third trimester's average passes.
    enable({Other1, Other2, ApprovalDate}, false);
  } else {
    // In four-month mode, the date opens only when slot 26, which Average2 shows, is above zero.
    hide({Text1, Text2});
    setEnabled(ApprovalDate, lists_.number(26) > Hundredths());
  }
}

// Loads the row with the bimester flag and the eighty sub-grades. The mean is a text control so
// that it can show as empty, and it is computed once here before any typing.
void NumerosModel::buildBimesters() {
  loadNumericRow(row(), lists_, levelFinal(), true);
  loadSubGrades(lists_);
  addHeading();
  for (int b = 1; b <= 4; ++b) {
    for (int n = 1; n <= 20; ++n)
      add({.id = 100 * b + n, .kind = Kind::Number, .picture = QStringLiteral("9.9"), .range = grading::kBimesterField});
    addGrade(Bimester1 + b - 1, b, grading::kBimesterField);
  }
  add({.id = BimesterMean, .kind = Kind::Text});
  setReadOnly(BimesterMean, true);
  addButton(Save);
  addButton(Close, true);
  bimesterMean();
}

// Any bimester grade at zero or below leaves slot 25 invalid, and value renders that as an empty
// string. For example, 7, 8, 0, 9 shows nothing.
void NumerosModel::bimesterMean() {
  std::vector<Hundredths> grades;
  for (int b = 1; b <= 4; ++b) grades.push_back(lists_.number(b));
  const bool all = std::all_of(grades.begin(), grades.end(), [](Hundredths g) { return g > Hundredths(); });
  // Without all four bimester grades there is no mean to show.
  lists_.setSlot(25, all ? grading::sacapromeValue(o_.ctx, grades).toVariant() : QVariant());
  repaint(BimesterMean);
}

QVariant NumerosModel::value(int id) const {
  if (variant_ == Variant::Bimesters) {
    const int i = subGradeIndex(id);
    if (i >= 0) return lists_.subGrades[size_t(i)].toVariant();
    if (id == BimesterMean) {
      const QVariant v = lists_.slot(25);
      return v.isValid() ? Hundredths::fromVariant(v).toString(2) : QString();
    }
  }
  return MedioModel::value(id);
}

// A typed sub-grade goes only into subGrades, never into the slots. Writes to the mean control are
// dropped because it is derived.
void NumerosModel::store(int id, const QVariant& value) {
  if (variant_ == Variant::Bimesters) {
    const int i = subGradeIndex(id);
    if (i >= 0) {
      lists_.subGrades[size_t(i)] = Hundredths::fromVariant(value);
      return;
    }
    if (id == BimesterMean) return;
  }
  MedioModel::store(id, value);
}

// Only the four bimester grade controls trigger a new mean; sub-grades do not.
void NumerosModel::changed(int id) {
  MedioModel::changed(id);
  if (variant_ == Variant::Bimesters && id >= Bimester1 && id <= Bimester4) bimesterMean();
}

// Bimesters and locked fields skip every rule. The id splits into period and position: for
// example, 205 is period 2, grade 5, which refreshes Average2 for trimesters but goes through
// CALCUPRO mode 5 for four-month periods.
void NumerosModel::left(int id) {
  if (variant_ == Variant::Bimesters || isLocked(id)) return;
  const bool three = variant_ == Variant::Trimesters;
  const int period = id / 100, n = id % 100;
  if (id == Code1) {
    // Code1's rule reaches Code3 only when there is a third trimester.
    noRule({4, 6}, three ? std::vector<int>{Code2, Code3} : std::vector<int>{Code2});
    conductRule(Conduct1, 2);
  } else if (id == Code2) {
    conductRule(Conduct2, 4);
  } else if (id == Code3) {
    conductRule(Conduct3, 6);
  } else if ((period == 1 && n >= 1 && n <= 6) || id == Other1) {
    putMean(25, Average1, periodMean(1, true));
  } else if ((period == 2 && n >= 1 && n <= 6) || id == Other2) {
    if (three)
      putMean(26, Average2, periodMean(2, true));
    else
      apply(grading::CALCUPRO(o_.ctx, 5, lists_.values));
  } else if (three && period == 3 && n >= 1 && n <= 6) {
    apply(grading::CALCUPRO(o_.ctx, 1, lists_.values));
  }
}

// Save returns save()'s result. Close always returns true but calls click() only outside
// bimesters. WholeRecord and any other id return false.
bool NumerosModel::pressed(int id) {
  switch (id) {
    case Save: return save();
    case Close:
      if (variant_ != Variant::Bimesters) click();
      return true;
    case WholeRecord: wholeRecord(); return false;
    default: return false;
  }
}

std::unique_ptr<EntryModel> makeNumeros(const Opening& opening) {
  const NumerosModel::Variant v = NumerosModel::variantFor(opening.form());
  // The technical-school lookup runs only for non-bimester variants, whose constructor would
  // discard the flag anyway.
  const bool technical = v != NumerosModel::Variant::Bimesters && isTechnicalSchool(shell::OSERVER(), opening.school());
  return std::make_unique<NumerosModel>(opening, v, technical);
}

}  // namespace gradeentry::medio
