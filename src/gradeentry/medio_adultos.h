#pragma once

#include <memory>

#include "gradeentry/medio_common.h"

namespace gradeentry::medio {

// REG_CAL_MEDIO_ADULTOS (subject kind "A"): nine letter grades typed in
// upper case with eight recoveries, the average, conduct, code and conduct
// traits. Every field stays open.
class AdultosModel : public MedioModel {
 public:
  enum Id {
    Caption = 99, Integration = 109, Conduct = 110, ApprovalDate = 111, Average = 112, Code = 113,
    Traits = 114, IntegrationLabel = 115, Save = 4001, Close = 4002, WholeRecord = 4020,
  };
  static constexpr int kFirstGrade = 101;     // 101-108: slots 1-8
  static constexpr int kFirstRecovery = 121;  // 121-128: slots 11-18

  explicit AdultosModel(const Opening& opening);

  QString resource() const override { return QStringLiteral("REG_CAL_MEDIO_ADULTOS"); }
  bool accepts(int id, const QString& text) const override;
  QString refusal(int id) const override;
  void changed(int id) override;
  bool pressed(int id) override;

 private:
  static bool isMark(int id);
};

// REG_CAL_MEDIO_ADULTOS_1 (subject kind "U"): up to four modules, each a
// T.P.I. result, a grade and a date; the definitive grade is the mean of the
// grades, raised to the next half point. The module names follow the
// course's year.
class AdultosModulosModel : public MedioModel {
 public:
  enum Id {
    Definitive = 113, Date = 114, FourthLabels = 115,
    Save = 4001, Close = 4002,
  };
  static constexpr int kFirstGroup = 4003;  // 4003-4006: the module captions

  explicit AdultosModulosModel(const Opening& opening);

  QString resource() const override { return QStringLiteral("REG_CAL_MEDIO_ADULTOS_1"); }
  QString title() const override;
  void changed(int id) override;
  bool pressed(int id) override;

  // Module m's (1-4) result, grade and date controls.
  static int resultId(int module) { return 101 + 3 * (module - 1); }
  static int gradeId(int module) { return resultId(module) + 1; }
  static int dateId(int module) { return resultId(module) + 2; }
  // The module names of a course year; empty for a year without its own names.
  static QStringList moduleNames(int courseYear);

 private:
  void definitive();
};

std::unique_ptr<EntryModel> makeAdultos(const Opening& opening);
std::unique_ptr<EntryModel> makeAdultosModulos(const Opening& opening);

}  // namespace gradeentry::medio
