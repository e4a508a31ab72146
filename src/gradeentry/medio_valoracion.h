#pragma once

#include <memory>

#include "gradeentry/valoracion.h"

namespace gradeentry::medio {

// VALORACION_M (grading form "O" at the secondary level): the valuation
// dialog of both levels, with the special-situation code of each stage and
// the numeric valuations. Which numbers show and which may be typed
// depends on the course's own grading form and on the school: three
// schools keep typed numeric valuations, the others show the row's averages.
class ValoracionMModel : public ValuationModel {
 public:
  enum MedioId {
    Heading = 100, Code1 = 110, Code2 = 210, FinalLabel = 5001, FinalValue = 5002, Legend = 4003,
  };

  explicit ValoracionMModel(const Opening& opening);

  // The three schools whose teachers type the stage 1 and final valuations.
  static bool typesValuations(const QString& school);
  // The course's own grading form is "R": the numbers are hidden.
  bool hidesNumbers() const { return formR_; }

 protected:
  void stageShown(int stage) override;

 private:
  bool formR_ = false;
  int shown_ = 0;  // how many times a stage has been shown
};

std::unique_ptr<EntryModel> makeValoracionM(const Opening& opening);

}  // namespace gradeentry::medio
