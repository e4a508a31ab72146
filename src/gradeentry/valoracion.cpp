/*
 * Model shared by the two valuation dialogs VALORACION_P and VALORACION_M. An Elements table says
 * which grade-row elements fill the numbered slots, and levels other than M also get scale
 * choices. init() shows a first stage. After that, the stage radio and the PPI boxes drive which
 * fields are visible, and each stage change ends with the stageShown() hook. makeValoracionP
 * builds the primary variant.
 */
#include "gradeentry/valoracion.h"

#include "gradeentry/inicial.h"
#include "gradeentry/primario.h"

namespace gradeentry {

namespace {
const QColor kBlack(0, 0, 0);
const QColor kLightBlue(203, 223, 254);
}  // namespace

// Built once on first use. The only-this-student element is e_3 here and conduc_3 in the secondary
// table.
const ValuationModel::Elements& ValuationModel::primaryElements() {
  using namespace grading::primario;
  static const Elements e{{rasgos_1, rasgos_2, rasgos_3, rasgos_4, rasgos_5},
                          {rasgos_1pe, rasgos_2pe, rasgos_3pe, rasgos_4pe, rasgos_5pe},
                          ppi_1, ppi_texto_1, ppi_2, ppi_texto_2, sintesis, e_3};
  return e;
}

const ValuationModel::Elements& ValuationModel::secondaryElements() {
  using namespace grading::medio;
  static const Elements e{{rasgos_1, rasgos_2, rasgos_3, rasgos_4, rasgos_5},
                          {rasgos_1pe, rasgos_2pe, rasgos_3pe, rasgos_4pe, rasgos_5pe},
                          ppi_1, ppi_texto_1, ppi_2, ppi_texto_2, sintesis, conduc_3};
  return e;
}

ValuationModel::ValuationModel(const Opening& opening, const Elements& el)
    : EntryModel(opening), primary_(opening.levelLetter() != u'M') {
  // Stage 1 texts go to slots 21, 22, 23, 33 and 34; stage 2 texts go to 28, 29, 30, 35 and 36.
  for (size_t i = 0; i < 5; ++i) {
    lists_.setSlot(kStage1Slots[i], row().text(el.stage1[i]));
    lists_.setSlot(kStage2Slots[i], row().text(el.stage2[i]));
  }
  lists_.setSlot(37, row().flag(el.ppi1));
  lists_.setSlot(38, row().text(el.ppiText1));
  lists_.setSlot(39, row().flag(el.ppi2));
  lists_.setSlot(40, row().text(el.ppiText2));
  lists_.setSlot(41, row().text(el.synthesis));
  const QString only = row().text(el.onlyThisStudent).trimmed();
  // The box is ticked unless the element is blank or "--": " X" ticks it, "--" does not.
  lists_.setSlot(20, !only.isEmpty() && only != u"--");

  // The two radios form one group, and its value is marked_ through value() and store().
  add({.id = Stage, .kind = Kind::Radio, .group = {Stage, Stage2Radio}});
  for (size_t i = 0; i < 5; ++i) {
    add({.id = kStage1Texts[i], .kind = Kind::Memo, .bind = Bind::slot(kStage1Slots[i]), .maxLength = kTextColumn,
         .text = kBlack, .background = kLightBlue});
    add({.id = kStage2Texts[i], .kind = Kind::Memo, .bind = Bind::slot(kStage2Slots[i]), .maxLength = kTextColumn,
         .text = kBlack, .background = kLightBlue});
  }
  for (int id : kStage1Labels) add({.id = id, .kind = Kind::Label});
  for (int id : kStage2Labels) add({.id = id, .kind = Kind::Label});
  add({.id = Ppi1, .kind = Kind::Check, .bind = Bind::slot(37)});
  add({.id = PpiText1, .kind = Kind::Memo, .bind = Bind::slot(38), .maxLength = kTextColumn, .text = kBlack,
       .background = kLightBlue});
  add({.id = Ppi2, .kind = Kind::Check, .bind = Bind::slot(39)});
  add({.id = PpiText2, .kind = Kind::Memo, .bind = Bind::slot(40), .maxLength = kTextColumn, .text = kBlack,
       .background = kLightBlue});
  add({.id = Synthesis, .kind = Kind::Memo, .bind = Bind::slot(41), .maxLength = kTextColumn, .text = kBlack,
       .background = kLightBlue});
  add({.id = OnlyThisStudent, .kind = Kind::Check, .bind = Bind::slot(20)});
  add({.id = Observations, .kind = Kind::Button});
  add({.id = Save, .kind = Kind::Button});
  add({.id = Close, .kind = Kind::Button, .exit = true});

  // Choices 0, 1 and 2 hold e_1, e_2 and definitiva, which bind as choices 1 to 3.
  if (primary_) {
    using namespace grading::primario;
    lists_.scale = primaryScale(o_.school(), o_.courseYear());
    lists_.choices[0] = positionIn(lists_.scale, row().text(e_1));
    lists_.choices[1] = positionIn(lists_.scale, row().text(e_2));
    lists_.choices[2] = positionIn(lists_.scale, row().text(definitiva));
    add({.id = ValuationLabel, .kind = Kind::Label});
    add({.id = Valuation1, .kind = Kind::Choice, .bind = Bind::choice(1), .items = lists_.scale});
    add({.id = Valuation2, .kind = Kind::Choice, .bind = Bind::choice(2), .items = lists_.scale});
    add({.id = FinalLabel, .kind = Kind::Label});
    add({.id = FinalValuation, .kind = Kind::Choice, .bind = Bind::choice(3), .items = lists_.scale});
  }

  // The stage follows the period; after the second period stage 2 shows
  // with no stage marked until the teacher picks one.
  marked_ = o_.period <= 2 ? o_.period : 0;
  // Starts at the opening's period; changed() replaces it when a stage is picked.
  observationsPeriod_ = o_.period;
}

// Period 1 shows stage 1; every other period shows stage 2.
void ValuationModel::init() { showStage(o_.period == 1 ? 1 : 2); }

QString ValuationModel::resource() const {
  return primary_ ? QStringLiteral("VALORACION_P") : QStringLiteral("VALORACION_M");
}

QVariant ValuationModel::value(int id) const {
  if (id == Stage) return marked_;
  return EntryModel::value(id);
}

void ValuationModel::store(int id, const QVariant& value) {
  if (id == Stage) {
    marked_ = value.toInt();
    return;
  }
  EntryModel::store(id, value);
}

// Showing a stage hides the other stage's texts, labels, PPI box and PPI text. The synthesis can
// be typed into only in stage 2. stageShown() runs last, so level M can adjust fields after this
// layout.
void ValuationModel::showStage(int stage) {
  shown_ = stage;
  const bool one = stage == 1;
  for (int id : kStage1Texts) setVisible(id, one);
  for (int id : kStage1Labels) setVisible(id, one);
  for (int id : kStage2Texts) setVisible(id, !one);
  for (int id : kStage2Labels) setVisible(id, !one);
  setVisible(Ppi1, one);
  setVisible(Ppi2, !one);
  setVisible(one ? PpiText2 : PpiText1, false);
  applyPpi(stage);
  setEnabled(Synthesis, !one);
  if (primary_) {
    setVisible(Valuation1, one);
    setVisible(Valuation2, !one);
    setVisible(FinalValuation, !one);
    setVisible(FinalLabel, !one);
  }
  stageShown(stage);
}

void ValuationModel::applyPpi(int stage) {
  // The PPI text slot is the box slot plus one: 38 for box 37 and 40 for box 39.
  const int box = stage == 1 ? 37 : 39;
  const int text = stage == 1 ? PpiText1 : PpiText2;
  const bool ticked = lists_.ticked(box);
  // An unticked box with text left in its slot empties that text through put() before the field is
  // hidden.
  if (!ticked && !lists_.text(box + 1).isEmpty()) put(text, QString());
  setVisible(text, ticked);
}

void ValuationModel::changed(int id) {
  switch (id) {
    case Stage:
      // Only a mark of 1 or 2 switches anything. Picking a stage also moves the observations
      // period: at period 3, picking stage 1 makes the Observaciones button open period 1.
      if (marked_ == 1 || marked_ == 2) {
        observationsPeriod_ = marked_;
        showStage(marked_);
      }
      break;
    case Ppi1: applyPpi(1); break;
    case Ppi2: applyPpi(2); break;
    default: break;
  }
}

bool ValuationModel::pressed(int id) {
  switch (id) {
    case Observations: observations(observationsPeriod_, false); return false;
    case Save: return save();
    // Close returns at once, without the click() the other dialogs run.
    case Close: return true;
    default: return false;
  }
}

// Uses the primary element table. Whether the scale choices appear still depends on the opening's
// level letter.
std::unique_ptr<EntryModel> makeValoracionP(const Opening& opening) {
  auto m = std::make_unique<ValuationModel>(opening, ValuationModel::primaryElements());
  return m;
}

}  // namespace gradeentry
