#include "gradeentry/medio_modulos.h"

namespace gradeentry::medio {

using grading::Hundredths;

ModulosModel::ModulosModel(const Opening& opening) : MedioModel(opening) {
  using namespace grading::medio;
  loadConducts();
  for (int k = 0; k < 6; ++k) lists_.setSlot(1 + k, row().value(partials[0][size_t(k)]).toVariant());
  for (int k = 0; k < 3; ++k) lists_.setSlot(7 + k, row().value(partials[1][size_t(k)]).toVariant());
  lists_.setSlot(21, row().text(rasgos_1));
  lists_.setSlot(24, approvalDate(row(), levelFinal()));
  // The module's grade as typing computes it (and the save stored it): the
  // mean raised to the next half point, so opening and saving keeps it.
  grading::CALCUPRO(o_.ctx, 2, lists_.values);

  addHeading();
  addLabel(Caption, QStringLiteral("Calificaciones parciales del Módulo"));
  for (int k = 0; k < 9; ++k) addGrade(kFirstGrade + k, 1 + k);
  addYearFields(false);
  setEnabled(ApprovalDate, lists_.number(10) > Hundredths());
}

void ModulosModel::changed(int id) {
  MedioModel::changed(id);
  if (id >= kFirstGrade && id < kFirstGrade + 9)
    apply(grading::CALCUPRO(o_.ctx, 2, lists_.values));
  else if (id == Code)
    conductRule(Conduct, 2);
}

bool ModulosModel::pressed(int id) {
  switch (id) {
    case Save: return save();
    case Close: click(); return true;
    case WholeRecord: wholeRecord(); return false;
    default: return false;
  }
}

std::unique_ptr<EntryModel> makeModulos(const Opening& opening) { return std::make_unique<ModulosModel>(opening); }

}  // namespace gradeentry::medio
