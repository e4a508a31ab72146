#pragma once

#include "gradeentry/frame.h"

namespace gradeentry {

// The widest text a TEXT column holds: what the teacher types is never cut.
inline constexpr int kTextColumn = 65535;

// REG_CAL_INICIAL: the two term texts of one kindergarten learning area.
// Slot 1 shows the area's learning text, slots 2 and 3 hold the texts of
// the first and second term; only the current term's text is open.
class InicialModel : public EntryModel {
 public:
  enum Id {
    Heading = 101, Description = 102, Term1 = 103, Term2 = 104,
    Observations = 105, Save = 106, Close = 107, WholeRecord = 4020,
  };

  explicit InicialModel(const Opening& opening);

  QString resource() const override { return QStringLiteral("REG_CAL_INICIAL"); }
  bool pressed(int id) override;
};

}  // namespace gradeentry
