#pragma once

#include <memory>

#include "gradeentry/medio_common.h"

namespace gradeentry::medio {

// The instance dialogs of the secondary level, one model for two dialogs:
//   REG_CAL_188 (grading form "R"): eight evaluations of a grade and two
//     recoveries, and two integrating days of a grade and one recovery; a
//     recovery opens only while the attempt before it is below the pass mark;
//   REG_CAL_188_ADULTOS (grading form "D"): ten disciplinary grades chosen
//     in the form D scale, each with the E.A.P. grade that makes it up when
//     it does not pass.
// Both keep the final average and the approval date up to date as grades change.
class InstancesModel : public MedioModel {
 public:
  enum class Variant { Instances, Adults };

  enum Id {
    // Instances: evaluation e's grade, first and second recovery are
    // 100 + e, 200 + e and 300 + e; the integrating days 401/402 and 403/404.
    Jis1 = 401, Jis1Rec = 402, Jis2 = 403, Jis2Rec = 404, FinalAverage = 405,
    Code1 = 109, Code2 = 209, ApprovalDateR = 111, Conduct1 = 321, Conduct2 = 322,
    // Adults: disciplinary grades 101-105 and 201-205, the E.A.P. grade of
    // each 5 controls further on.
    AdultCode1 = 111, AdultCode2 = 211, AdultFinal = 301, ApprovalDateD = 302,
    Save = 4001, Close = 4002,
  };

  InstancesModel(const Opening& opening, Variant variant);

  QString resource() const override;
  void changed(int id) override;
  void left(int id) override;
  bool pressed(int id) override;

  Variant variant() const { return variant_; }
  // Instances: the controls of an evaluation's attempts (1-8) and of the
  // integrating days (9, 10; no second recovery).
  static int attemptId(int instance, int attempt);
  // Adults: the E.A.P. control of a disciplinary one, 0 for other controls.
  static int eapOf(int disciplinary);

 private:
  void buildInstances();
  void buildAdults();
  void eapRule(int disciplinary);
  // The instance and attempt (1-3) of a control, {0, 0} for other controls.
  static std::pair<int, int> attemptOf(int id);

  Variant variant_;
  grading::LevelRow level_;
};

std::unique_ptr<EntryModel> makeInstances(const Opening& opening);

}  // namespace gradeentry::medio
