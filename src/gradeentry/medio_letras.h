#pragma once

#include <memory>

#include "gradeentry/medio_common.h"

namespace gradeentry::medio {

// REG_CAL_MEDIO_LETRAS (letter-graded subjects, grading forms other than
// "O" and "R"): three trimesters of letter grades chosen in the conduct
// scale with their conduct, code and conduct traits, and the final letter.
// Only the current trimester is open; the approval date opens with a final.
class LetrasModel : public MedioModel {
 public:
  enum Id {
    Final = 305, ApprovalDate = 309, Save = 4001, Close = 4002, WholeRecord = 4020,
  };
  // Trimester t's controls: grades 100t+1 .. 100t+4 (the third's are 301-304),
  // conduct, code and traits 105/106/107, 205/206/207, 306/307/308.
  static int conductId(int trimester) { return trimester == 3 ? 306 : 100 * trimester + 5; }
  static int codeId(int trimester) { return conductId(trimester) + 1; }
  static int traitsId(int trimester) { return conductId(trimester) + 2; }

  explicit LetrasModel(const Opening& opening);

  QString resource() const override { return QStringLiteral("REG_CAL_MEDIO_LETRAS"); }
  void changed(int id) override;
  bool pressed(int id) override;
};

// REG_CAL_CICLADAS (letter-graded subjects of grading form "R"): the levels
// of the two stages, their integrating days with a recovery each, and the
// final, chosen among "Avanzado", "Satisfactorio", "Básico" and "Debajo del
// Básico". Every field stays open.
class CicladasModel : public MedioModel {
 public:
  enum Id {
    Stage1 = 101, Stage2 = 102, Final = 103, Jis1 = 201, Jis1Rec = 202, Jis2 = 203, Jis2Rec = 204,
    Save = 108, Close = 109,
  };

  explicit CicladasModel(const Opening& opening);

  QString resource() const override { return QStringLiteral("REG_CAL_CICLADAS"); }
  bool pressed(int id) override;
};

std::unique_ptr<EntryModel> makeLetras(const Opening& opening);
std::unique_ptr<EntryModel> makeCicladas(const Opening& opening);

}  // namespace gradeentry::medio
