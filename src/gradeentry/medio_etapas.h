#pragma once

#include <memory>

#include "gradeentry/medio_common.h"

namespace gradeentry::medio {

// REG_CAL_ETAPAS (grading form "E"): two stages of six grades, conduct and
// the achieved and pending learning of each, the approval date and the
// summative final. The final follows the grades as they are typed unless
// the student is over the absence limit (it stays 0) or, with learning
// outcomes, the row already has a definitive grade (it stays that, rounded).
class EtapasModel : public MedioModel {
 public:
  enum Id {
    Sixth1 = 107, Conduct1 = 108, Code1 = 109, Achieved1 = 110, Pending1 = 111,
    Sixth2 = 207, Conduct2 = 208, Achieved2 = 210, Pending2 = 211,
    ApprovalDate = 311, Final = 312, Save = 4001, Close = 4002,
  };
  static constexpr int kGrades1 = 101;  // 101-106: slots 1-6
  static constexpr int kGrades2 = 201;  // 201-206: slots 7-12

  // `overLimit`: the student's counted absences are over the level's first
  // threshold (counted only without learning outcomes).
  EtapasModel(const Opening& opening, bool overLimit);

  QString resource() const override { return QStringLiteral("REG_CAL_ETAPAS"); }
  void changed(int id) override;
  bool pressed(int id) override;

  // Whether the final is recomputed while grades are typed.
  bool followsGrades() const { return live_; }

 private:
  static bool isGrade(int id);
  grading::Hundredths strictMean() const;

  bool live_ = false;
};

std::unique_ptr<EntryModel> makeEtapas(const Opening& opening);

}  // namespace gradeentry::medio
