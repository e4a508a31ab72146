#pragma once

#include <QStringList>

#include "gradeentry/frame.h"

namespace gradeentry {

// REG_CAL_TERCIARIO: eight evaluation instances, two recoveries, the final
// instance and exam (tertiary marks typed as texts), the approval date, the
// attendance option and the condition. Every field is open in every period.
class TerciarioModel : public EntryModel {
 public:
  enum Id {
    Heading = 100, FinalInstance = 111, FinalExam = 112, ApprovalDate = 113, Attendance = 114, Condition = 115,
    Save = 116, Close = 117, WholeRecord = 4020,
  };
  // Instances 1-8 (101-108), recoveries (109, 110), final instance and exam: slots 1 to 12.
  static constexpr int kFirstMark = 101, kLastMark = 112;

  // The conditions offered, position 1 first.
  static const QStringList& conditions();
  // The position of a stored condition; 0 for one that is none of the six
  // ("EGPASE", "T.E.A.", blank), which the dialog shows as "Coloquio".
  static int conditionPosition(const QString& stored);

  explicit TerciarioModel(const Opening& opening);

  QString resource() const override { return QStringLiteral("REG_CAL_TERCIARIO"); }
  QVariant value(int id) const override;
  bool accepts(int id, const QString& text) const override;
  QString refusal(int id) const override;
  QString refusedKey(int id, const QString& text) const override;
  bool pressed(int id) override;
};

}  // namespace gradeentry
