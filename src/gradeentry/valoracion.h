#pragma once

#include <array>

#include "gradeentry/frame.h"

namespace gradeentry {

// The valuation dialogs of levels P (VALORACION_P) and M (VALORACION_M):
// two stages, each with five texts, a valuation and a PPI mark with its
// text, shown one stage at a time, and the final synthesis. This model
// holds what both share; the level M dialog adds its numeric fields and
// codes on top of it (stageShown() is called whenever a stage is shown).
class ValuationModel : public EntryModel {
 public:
  enum Id {
    Stage = 101,            // radio 101 "Primer Etapa" / 102 "Segunda Etapa"
    Stage2Radio = 102,
    OnlyThisStudent = 211,  // check box, slot 20
    Ppi1 = 301, PpiText1 = 302, Ppi2 = 401, PpiText2 = 402,
    Synthesis = 501,
    Save = 4001, Close = 4002, Observations = 4005,
    // Level P: the stage valuations and the final, choices in the scale.
    ValuationLabel = 108, Valuation1 = 109, Valuation2 = 209, FinalLabel = 212, FinalValuation = 213,
  };
  // The five texts of stage 1 (103-107) and stage 2 (203-207) and their slots.
  static constexpr std::array<int, 5> kStage1Texts{103, 104, 105, 106, 107};
  static constexpr std::array<int, 5> kStage2Texts{203, 204, 205, 206, 207};
  static constexpr std::array<int, 5> kStage1Slots{21, 22, 23, 33, 34};
  static constexpr std::array<int, 5> kStage2Slots{28, 29, 30, 35, 36};
  // Labels of the "En Proceso" and "Pendientes" texts of each stage.
  static constexpr std::array<int, 2> kStage1Labels{303, 304};
  static constexpr std::array<int, 2> kStage2Labels{403, 404};

  // The grade-row elements a level's valuation is loaded from.
  struct Elements {
    std::array<int, 5> stage1, stage2;  // the texts into kStage1Slots / kStage2Slots
    int ppi1, ppiText1, ppi2, ppiText2, synthesis;  // into slots 37 to 41
    int onlyThisStudent;                // ticked unless "--" or blank
  };
  static const Elements& primaryElements();
  static const Elements& secondaryElements();

  ValuationModel(const Opening& opening, const Elements& elements);

  QString resource() const override;
  QVariant value(int id) const override;
  void store(int id, const QVariant& value) override;
  void changed(int id) override;
  bool pressed(int id) override;

  // The stage shown (1 or 2) and the radio marked (0: none).
  int shownStage() const { return shown_; }
  int markedStage() const { return marked_; }
  // The period the "Observaciones" button passes on.
  int observationsPeriod() const { return observationsPeriod_; }
  bool isPrimary() const { return primary_; }

 protected:
  void init() override;
  void showStage(int stage);
  // Level M shows and hides its own fields of the stage.
  virtual void stageShown(int stage) { (void)stage; }
  // The PPI text of a stage: shown while its box is ticked, else emptied and hidden.
  void applyPpi(int stage);

 private:
  bool primary_;
  int shown_ = 1;
  int marked_ = 0;
  int observationsPeriod_ = 1;
};

// VALORACION_P: the valuation of the primary level (grading form "O").
std::unique_ptr<EntryModel> makeValoracionP(const Opening& opening);

}  // namespace gradeentry
