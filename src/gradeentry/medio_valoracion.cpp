/*
 * Builds the secondary valuation dialog on ValuationModel. The constructor reads each stage's code
 * and the valuation slots from the row, chooses which numbers may be typed and adds the controls.
 * stageShown then sets visibility for the stage being shown and counts its calls, so in form R the
 * legend is hidden from the second showing on.
 */
#include "gradeentry/medio_valoracion.h"

#include "gradeentry/medio_common.h"
#include "grading/averages.h"

namespace gradeentry::medio {

using grading::Hundredths;

namespace {

// Averages the six given row elements through sacapromeValue. It fills the two stages' slots in
// form C.
Hundredths meanOf(const Opening& o, const grading::GradeRow& row, const std::array<int, 6>& elements) {
  std::vector<Hundredths> grades;
  for (int e : elements) grades.push_back(row.value(e));
  return grading::sacapromeValue(o.ctx, grades);
}

}  // namespace

// Exact string comparison: any other code, one with surrounding spaces included, returns false.
bool ValoracionMModel::typesValuations(const QString& school) {
  return school == u"0066" || school == u"0071" || school == u"0095";
}

ValoracionMModel::ValoracionMModel(const Opening& opening)
    : ValuationModel(opening, ValuationModel::secondaryElements()) {
  using namespace grading::medio;
  lists_.scale = conductScale();
  lists_.codes = gradesave::WorkingLists::specialCodes();
  // A stage's conduct column holds its code; anything else is no code.
  lists_.choices[0] = splitConduct(row().text(conduc_1), lists_.scale).code;
  lists_.choices[1] = splitConduct(row().text(conduc_2), lists_.scale).code;
  lists_.setSlot(26, row().value(finalValue).toVariant());

  // The form is trimmed first, so a padded "R" still counts as form R.
  const QString form = o_.course().value(QStringLiteral("forma_calificacion")).toString().trimmed();
  formR_ = form == u"R";
  const bool typed = typesValuations(o_.school());
  if (typed) {
    // What the save writes back into e1_1 and e2_1: the row's own values,
    // also when the numbers are hidden, so a save keeps them.
    lists_.setSlot(1, row().value(e1_1).toVariant());
    lists_.setSlot(7, row().value(e2_1).toVariant());
  } else if (form == u"C") {
    lists_.setSlot(1, meanOf(o_, row(), partials[0]).toVariant());
    lists_.setSlot(7, meanOf(o_, row(), partials[1]).toVariant());
  } else {
    lists_.setSlot(1, row().value(finalValue).toVariant());
    lists_.setSlot(7, row().value(finalValue).toVariant());
  }

  add({.id = Heading, .kind = Kind::Label, .text = QColor(255, 0, 0), .fontSize = 15, .bold = true});
  setCaption(Heading, QStringLiteral("Asignatura: ") + row().text(nombre).trimmed());
  const QString average = QStringLiteral("99.99");
  add({.id = ValuationLabel, .kind = Kind::Label});
  // Only typed schools outside form R get editable two-digit stage 1 and final fields. Otherwise
  // both are read-only averages. Stage 2 is read-only in every case.
  if (typed && !formR_) {
    add({.id = Valuation1, .kind = Kind::Number, .bind = Bind::slot(1), .picture = QStringLiteral("99"),
         .range = grading::kWholeGradeField});
    add({.id = FinalValue, .kind = Kind::Number, .bind = Bind::slot(26), .picture = QStringLiteral("99"),
         .range = grading::kWholeGradeField});
  } else {
    add({.id = Valuation1, .kind = Kind::Number, .bind = Bind::slot(1), .picture = average});
    add({.id = FinalValue, .kind = Kind::Number, .bind = Bind::slot(26), .picture = average});
    setReadOnly(Valuation1, true);
    setReadOnly(FinalValue, true);
  }
  add({.id = Valuation2, .kind = Kind::Number, .bind = Bind::slot(7), .picture = average});
  setReadOnly(Valuation2, true);
  add({.id = Code1, .kind = Kind::Choice, .bind = Bind::choice(1), .items = codeDescriptions()});
  add({.id = Code2, .kind = Kind::Choice, .bind = Bind::choice(2), .items = codeDescriptions()});
  add({.id = FinalLabel, .kind = Kind::Label});
  add({.id = Legend, .kind = Kind::Label, .text = QColor(255, 0, 0)});
  setCaption(Legend, QStringLiteral("Aprobado Muy Satisfactoriamente -> 10 ó 9\r\nAprobado -> 8 ó 7\r\nEn Proceso -> "
                                    "menos de 7"));
  // The legend shows only for typed schools in course years below 3.
  setVisible(Legend, typed && o_.courseYear() < 3);
}

void ValoracionMModel::stageShown(int stage) {
  // shown_ grows on every call, so changing is false only on the first showing.
  const bool changing = shown_++ > 0;
  if (formR_) {
    for (int id : {int(ValuationLabel), int(Valuation1), int(Valuation2), int(FinalValue), int(FinalLabel)})
      setVisible(id, false);
    setVisible(Code1, true);
    setVisible(Code2, true);
    // Form R hides every number and shows both codes on each showing. The legend stays visible at
    // the first showing and is hidden from the second on.
    if (changing) setVisible(Legend, false);
    return;
  }
  // Outside form R, stage 1 shows its valuation and code. Any other stage shows the second
  // valuation and code together with the final.
  const bool one = stage == 1;
  setVisible(Valuation1, one);
  setVisible(Code1, one);
  setVisible(Valuation2, !one);
  setVisible(Code2, !one);
  setVisible(FinalValue, !one);
  setVisible(FinalLabel, !one);
}

std::unique_ptr<EntryModel> makeValoracionM(const Opening& opening) {
  return std::make_unique<ValoracionMModel>(opening);
}

}  // namespace gradeentry::medio
