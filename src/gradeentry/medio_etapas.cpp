/*
 * Builds the two-stage dialog. loadNumericRow puts the stage grades in slots 1-12 and the texts
 * and date in later slots, and the constructor then decides once whether slot 25, the final,
 * follows the grades. When it does, changed() recomputes it from all twelve slots on each grade
 * edit. With CPZ on, only the current period's stage stays editable, and makeEtapas skips the
 * absence check.
 */
#include "gradeentry/medio_etapas.h"

#include "grading/averages.h"
#include "shell/state.h"

namespace gradeentry::medio {

using grading::Hundredths;

EtapasModel::EtapasModel(const Opening& opening, bool overLimit) : MedioModel(opening) {
  using namespace grading::medio;
  loadNumericRow(row(), lists_, levelFinal(), false);
  loadConducts();

  const bool cpz = o_.ctx.CPZ;
  if (!cpz && overLimit) {
    // Over the absence limit the final is forced to 0 and live_ stays false, so later grade edits
    // leave it at 0.
    lists_.setSlot(25, Hundredths().toVariant());
  } else if (cpz && !row().value(finalValue).isZero()) {
    // An existing definitive is kept, passed through roundedMean(…, 1), and never recomputed here.
    lists_.setSlot(25, grading::roundedMean(row().value(finalValue), 1).toVariant());
  } else {
    const Hundredths mean = strictMean();
    lists_.setSlot(25, (cpz ? grading::roundedMean(mean, 1) : mean).toVariant());
    live_ = true;
  }

  addHeading();
  for (int k = 0; k < 6; ++k) {
    addGrade(kGrades1 + k, 1 + k);
    addGrade(kGrades2 + k, 7 + k);
  }
  const QString sixth = sixthGradeLabel(o_.levelFlag(QStringLiteral("notareal")));
  addLabel(Sixth1, sixth);
  addLabel(Sixth2, sixth);
  addConduct(Conduct1, 1);
  addCode(Code1, 2);
  addConduct(Conduct2, 3);
  addMemo(Achieved1, 21, false, true);
  addMemo(Pending1, 28, false, true);
  addMemo(Achieved2, 22, false, true);
  addMemo(Pending2, 29, false, true);
  addDate(ApprovalDate, 24, levelStart(), levelFinal());
  if (cpz)
    add({.id = Final, .kind = Kind::Number, .bind = Bind::slot(25), .picture = QStringLiteral("99"),
         .range = grading::kWholeGradeField});
  else
    add({.id = Final, .kind = Kind::Number, .bind = Bind::slot(25), .picture = QStringLiteral("99.99"),
         .range = grading::kAverageField});
  // The final can be typed over only in period 2; in any other period it just shows its value.
  setReadOnly(Final, o_.period != 2);
  addButton(Save);
  addButton(Close, true);

  if (!siConduct()) enable({Conduct1, Conduct2}, false);
  if (cpz) {
    // With learning outcomes only the current stage is open.
    const int first = o_.period == 1 ? kGrades2 : kGrades1;
    for (int k = 0; k < 6; ++k) setEnabled(first + k, false);
    if (o_.period == 1)
      enable({Conduct2, Achieved2, Pending2}, false);
    else
      enable({Conduct1, Achieved1, Pending1}, false);
    setEnabled(ApprovalDate, false);
  }
}

bool EtapasModel::isGrade(int id) {
  return (id >= kGrades1 && id < kGrades1 + 6) || (id >= kGrades2 && id < kGrades2 + 6);
}

Hundredths EtapasModel::strictMean() const {
  std::vector<Hundredths> grades;
  // All twelve slots go in, zeros included.
  for (int s = 1; s <= 12; ++s) grades.push_back(lists_.number(s));
  return grading::sacapromeValue(o_.ctx, grades, true);
}

void EtapasModel::changed(int id) {
  MedioModel::changed(id);
  if (live_ && isGrade(id)) {
    lists_.setSlot(25, strictMean().toVariant());
    repaint(Final);
  }
}

bool EtapasModel::pressed(int id) {
  switch (id) {
    case Save: return save();
    case Close: return true;
    default: return false;
  }
}

std::unique_ptr<EntryModel> makeEtapas(const Opening& opening) {
  // The absence statements run only without CPZ; with CPZ, `over` is false without any query.
  const bool over = !opening.ctx.CPZ && overAbsenceLimit(shell::OSERVER(), opening);
  return std::make_unique<EtapasModel>(opening, over);
}

}  // namespace gradeentry::medio
