/*
 * Drives both secondary-level instance dialogs with one model. The constructor picks the instances
 * or the adults build from the variant; each build loads the row's grades into value slots and
 * declares fields bound to them. In the instances variant, left() opens or clears recovery
 * attempts from the grade just left and recomputes with CALCULAPROMEDIO. In the adults variant,
 * changed() re-runs the E.A.P. rule and recomputes with CALCULAPROMEDIO_A. makeInstances() chooses
 * the variant from the grading form.
 */
#include "gradeentry/medio_188.h"

#include "grading/texts.h"

namespace gradeentry::medio {

using grading::Hundredths;

InstancesModel::InstancesModel(const Opening& opening, Variant variant)
    : MedioModel(opening), variant_(variant), level_(grading::levelRowFrom(opening.level())) {
  if (variant_ == Variant::Instances)
    buildInstances();
  else
    buildAdults();
}

QString InstancesModel::resource() const {
  return variant_ == Variant::Instances ? QStringLiteral("REG_CAL_188") : QStringLiteral("REG_CAL_188_ADULTOS");
}

// Evaluations 1-8 give 100 times the attempt plus the instance, so evaluation 3, attempt 2 is 203.
// The integrating days take two ids each from 401, so day 10, attempt 2 is 401 + 2 + 1 = 404.
int InstancesModel::attemptId(int instance, int attempt) {
  if (instance <= 8) return 100 * attempt + instance;
  return 401 + 2 * (instance - 9) + (attempt - 1);
}

// Inverse of attemptId: 203 splits into instance 3, attempt 2. 402 falls in Jis1..Jis2Rec and
// gives instance 9 + 1/2 = 9, attempt 1 + 1%2 = 2. Ids such as 405 or 109 match neither test and
// give {0, 0}.
std::pair<int, int> InstancesModel::attemptOf(int id) {
  const int attempt = id / 100, instance = id % 100;
  if (attempt >= 1 && attempt <= 3 && instance >= 1 && instance <= 8) return {instance, attempt};
  if (id >= Jis1 && id <= Jis2Rec) return {9 + (id - Jis1) / 2, 1 + (id - Jis1) % 2};
  return {0, 0};
}

// Only 101-105 and 201-205 have an E.A.P. partner, five ids on (203 gives 208). Every other id
// gives 0.
int InstancesModel::eapOf(int disciplinary) {
  const int stage = disciplinary / 100, n = disciplinary % 100;
  return (stage == 1 || stage == 2) && n >= 1 && n <= 5 ? disciplinary + 5 : 0;
}

void InstancesModel::buildInstances() {
  using namespace grading::medio;
  loadConducts();
  for (size_t p = 0; p < 3; ++p) {
    // partials[p][k] fills slot 1 + 6p + k, so the three rows of six fill slots 1-18. e_1 onward
    // then fills slots 19-28.
    for (size_t k = 0; k < 6; ++k) lists_.setSlot(int(1 + 6 * p + k), row().value(partials[p][k]).toVariant());
  }
  for (int k = 0; k < 10; ++k) lists_.setSlot(19 + k, row().value(e_1 + k).toVariant());
  lists_.setSlot(29, row().value(finalText).toVariant());
  lists_.setSlot(31, approvalDate(row(), levelFinal()));

  addHeading();
  for (int instance = 1; instance <= 10; ++instance) {
    const int attempts = instance <= 8 ? 3 : 2;
    // Evaluation e's attempts use slots 3e-2 to 3e (evaluation 8 uses 22-24). Day 9 uses 25-26 and
    // day 10 uses 27-28.
    const int first = instance <= 8 ? 3 * (instance - 1) + 1 : 25 + 2 * (instance - 9);
    for (int a = 1; a <= attempts; ++a) {
      addGrade(attemptId(instance, a), first + a - 1);
      // A recovery opens only through its first attempt.
      if (a > 1) setEnabled(attemptId(instance, a), false);
    }
  }
  addConduct(Conduct1, 1);
  addConduct(Conduct2, 3);
  addCode(Code1, 2);
  addCode(Code2, 4);
  addAverage(FinalAverage, 29, true);
  addDate(ApprovalDateR, 31, levelStart(), levelFinal());
  addButton(Save);
  addButton(Close, true);
}

void InstancesModel::buildAdults() {
  using namespace grading::medio;
  loadConducts(grading::formDScale());
  for (int k = 0; k < 5; ++k) {
    // Adult grades are kept as 1-based positions in the form D scale. A stored text outside the
    // scale becomes 0.
    lists_.setSlot(1 + k, positionIn(lists_.scale, row().text(partials[0][size_t(k)])));
    lists_.setSlot(7 + k, positionIn(lists_.scale, row().text(partials[1][size_t(k)])));
    lists_.setSlot(19 + k, positionIn(lists_.scale, row().text(e_1 + k)));
    lists_.setSlot(24 + k, positionIn(lists_.scale, row().text(e_6 + k)));
  }
  lists_.setSlot(29, row().value(finalText).toVariant());
  lists_.setSlot(31, approvalDate(row(), levelFinal()));

  addHeading();
  for (int k = 0; k < 5; ++k) {
    // Disciplinary controls bind to slots 1-5 and 7-11. Their E.A.P. partners bind to slots 19-23
    // and 24-28.
    addChoice(101 + k, Bind::slot(1 + k), lists_.scale);
    addChoice(106 + k, Bind::slot(19 + k), lists_.scale);
    addChoice(201 + k, Bind::slot(7 + k), lists_.scale);
    addChoice(206 + k, Bind::slot(24 + k), lists_.scale);
  }
  addCode(AdultCode1, 2);
  addCode(AdultCode2, 4);
  addAverage(AdultFinal, 29);
  addDate(ApprovalDateD, 31, levelStart(), levelFinal());
  addButton(Save);
  addButton(Close, true);
  // Sets each E.A.P. control open or closed from the loaded grades before the person changes
  // anything.
  for (int k = 0; k < 5; ++k) {
    eapRule(101 + k);
    eapRule(201 + k);
  }
}

void InstancesModel::eapRule(int disciplinary) {
  const int p = lists_.position(slotOf(disciplinary));
  // Positions 2-11 open the E.A.P. control only when that entry's value fails the pass mark.
  // Position 1 ("--") and 0 keep it closed. Closing it leaves its stored value as it is.
  bool open = p == 12;  // "SN": not graded, made up by the E.A.P.
  if (p >= 2 && p <= 11) open = !grading::passes(grading::valueOf(lists_.scale.at(p - 1)), o_.ctx);
  setEnabled(eapOf(disciplinary), open);
}

void InstancesModel::changed(int id) {
  MedioModel::changed(id);
  if (variant_ != Variant::Adults) return;
  const int stage = id / 100, n = id % 100;
  // Only choices 101-110 and 201-210 go on. Among them, only the disciplinary ones re-run the
  // E.A.P. rule, but every one recomputes the average.
  if ((stage != 1 && stage != 2) || n < 1 || n > 10) return;
  if (eapOf(id)) eapRule(id);
  apply(grading::CALCULAPROMEDIO_A(o_.ctx, lists_.values, level_, lists_.scale));
}

void InstancesModel::left(int id) {
  if (variant_ != Variant::Instances) return;
  const auto [instance, attempt] = attemptOf(id);
  if (instance == 0) return;
  const Hundredths v = Hundredths::fromVariant(value(id));
  // A zero grade is not below the mark, so an empty attempt clears its recoveries just as a
  // passing one does.
  const bool below = v > Hundredths() && !grading::passes(v, o_.ctx);
  const int rec1 = attemptId(instance, 2);
  const int rec2 = instance <= 8 ? attemptId(instance, 3) : 0;
  const auto clear = [this](int control) {
    put(control, Hundredths().toVariant());
    setEnabled(control, false);
  };
  // For example, a failing first attempt of evaluation 2 opens 202 and closes 302. A passing one
  // zeroes and closes both.
  if (attempt == 1) {
    if (below) {
      setEnabled(rec1, true);
      if (rec2) setEnabled(rec2, false);
    } else {
      clear(rec1);
      if (rec2) clear(rec2);
    }
  } else if (attempt == 2 && rec2) {
    if (below)
      setEnabled(rec2, true);
    else
      clear(rec2);
  }
  apply(grading::CALCULAPROMEDIO(o_.ctx, lists_.values, level_));
}

bool InstancesModel::pressed(int id) {
  switch (id) {
    case Save: return save();
    // Close neither saves nor runs CLICK.
    case Close: return true;
    default: return false;
  }
}

std::unique_ptr<EntryModel> makeInstances(const Opening& opening) {
  // Form D gets the adults dialog; any other form gets the instances one.
  return std::make_unique<InstancesModel>(
      opening, opening.form() == u'D' ? InstancesModel::Variant::Adults : InstancesModel::Variant::Instances);
}

}  // namespace gradeentry::medio
