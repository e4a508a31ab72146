#pragma once

#include <QStringList>

#include "gradeentry/frame.h"

namespace gradeentry {

// The scale of the primary valuations: two-letter texts, or at school
// "0091" words for the first three years and numbers from the fourth.
QStringList primaryScale(const QString& school, int courseYear);

// REG_CAL_PRIMARIO (primary grading forms other than "O"): three terms, the
// final and its recovery, each a choice in the primary scale. Only the
// current term is open; the recovery opens when the final calls for one.
class PrimarioModel : public EntryModel {
 public:
  enum Id {
    Heading = 100, Term1 = 101, Term2 = 102, Term3 = 103, Final = 104, Recovery = 105,
    Common = 106, Extended = 107, Save = 108, Close = 109, WholeRecord = 4020,
  };

  explicit PrimarioModel(const Opening& opening);

  QString resource() const override { return QStringLiteral("REG_CAL_PRIMARIO"); }
  void changed(int id) override;
  bool pressed(int id) override;

  // Whether a final valuation calls for a recovery.
  bool needsRecovery(const QString& final) const;
};

}  // namespace gradeentry
