#pragma once

#include <memory>

#include "gradeentry/medio_common.h"

namespace gradeentry::medio {

// The numeric-period dialogs of the secondary level, one model for three
// dialogs:
//   REG_CAL_MEDIO_NUMEROS (grading form "T"): three trimesters, only the
//     current one open, the approval date once the third trimester passes;
//   REG_CAL_MEDIO_NUMEROS_2 (other numeric forms): two four-month periods,
//     at technical schools only the current one open;
//   REG_CAL_MEDIO_NUMEROS_3 (grading form "B"): four bimesters of twenty
//     sub-grades and a bimester grade each, and their mean.
class NumerosModel : public MedioModel {
 public:
  enum class Variant { Trimesters, FourMonths, Bimesters };

  enum Id {
    // Trimesters and four-month periods: period p's controls are 100 * p + n.
    Sixth1 = 107, Conduct1 = 108, Code1 = 109, Text1 = 110, OtherLabel1 = 111, Other1 = 112, Average1 = 113,
    Sixth2 = 207, Conduct2 = 208, Code2 = 209, Text2 = 210, OtherLabel2 = 211, Other2 = 212, Average2 = 213,
    Sixth3 = 307, Conduct3 = 308, Code3 = 309, Text3 = 310, ApprovalDate = 311, Average3 = 312,
    // Bimesters: sub-grades 100 * b + 1 .. 100 * b + 20, the bimester grades and the mean.
    Bimester1 = 121, Bimester2 = 122, Bimester3 = 123, Bimester4 = 124, BimesterMean = 125,
    Save = 4001, Close = 4002, WholeRecord = 4020,
  };

  static Variant variantFor(QChar form);

  // `technical`: the school is a technical school (its periods lock).
  NumerosModel(const Opening& opening, Variant variant, bool technical);

  QString resource() const override;
  QVariant value(int id) const override;
  void store(int id, const QVariant& value) override;
  void changed(int id) override;
  void left(int id) override;
  bool pressed(int id) override;

  Variant variant() const { return variant_; }
  bool technical() const { return technical_; }
  // The controls of the grades of period p (1-based), first to sixth.
  static int gradeId(int period, int n) { return 100 * period + n; }
  // A sub-grade's place in the sub-grades list, -1 for other controls.
  static int subGradeIndex(int id);

 private:
  void buildPeriods();
  void buildBimesters();
  // The average of a period's six grades and, for periods 1 and 2, the
  // other school's average.
  grading::Hundredths periodMean(int period, bool withOtherSchool) const;
  void putMean(int slot, int control, grading::Hundredths mean);
  void bimesterMean();
  bool arrivedByTransfer() const;

  Variant variant_;
  bool technical_;
};

std::unique_ptr<EntryModel> makeNumeros(const Opening& opening);

}  // namespace gradeentry::medio
