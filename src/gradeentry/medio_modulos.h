#pragma once

#include <memory>

#include "gradeentry/medio_common.h"

namespace gradeentry::medio {

// REG_CAL_MEDIO_MODULOS: a pre-professional module graded by nine partial
// grades whose mean, raised to the next half point, is the module's grade;
// the approval date opens once it passes.
class ModulosModel : public MedioModel {
 public:
  enum Id {
    Caption = 99, Conduct = 110, ApprovalDate = 111, Average = 112, Code = 113, Traits = 114,
    Save = 4001, Close = 4002, WholeRecord = 4020,
  };
  static constexpr int kFirstGrade = 101;  // 101-109: slots 1-9

  explicit ModulosModel(const Opening& opening);

  QString resource() const override { return QStringLiteral("REG_CAL_MEDIO_MODULOS"); }
  void changed(int id) override;
  bool pressed(int id) override;
};

std::unique_ptr<EntryModel> makeModulos(const Opening& opening);

}  // namespace gradeentry::medio
