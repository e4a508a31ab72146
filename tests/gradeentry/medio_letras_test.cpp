// The letter-graded dialogs: REG_CAL_MEDIO_LETRAS (trimesters) and
// REG_CAL_CICLADAS (grading form "R").
#include <gtest/gtest.h>

#include "gradeentry/medio_common.h"
#include "gradeentry/medio_letras.h"
#include "medio_fixture.h"
#include "scripted_user.h"

using namespace gradeentry;
using namespace gradeentry::medio;
using namespace mediotest;

namespace {

class Letras : public MedioTest {};

const Row kLetters{.form = QStringLiteral("T"),
                   .values = {{QStringLiteral("numolet"), QStringLiteral("L")}, {QStringLiteral("l1_1"), QStringLiteral("MB")},
                              {QStringLiteral("l2_1"), QStringLiteral("B")}, {QStringLiteral("pf"), QStringLiteral("--")},
                              {QStringLiteral("conduc_1"), QStringLiteral("E")}, {QStringLiteral("conduc_2"), QStringLiteral("NO")}}};

// For periods 1 to 4, only trimester min(period, 3) has open controls, so period 4 keeps trimester
// 3 open. The final opens only when that trimester is 3, which means periods 3 and 4. The approval
// date never opens on loading.
TEST_F(Letras, OnlyTheCurrentTrimesterIsOpenAndTheFinalAfterTheSecond) {
  const Opening o = open(kLetters);
  for (int period = 1; period <= 4; ++period) {
    SCOPED_TRACE(period);
    // Each model gets a copy of the one opening, so the row is written once and only the period
    // differs between the runs.
    Opening op = o;
    op.period = period;
    LetrasModel m(op);
    m.start();
    const int open = std::min(period, 3);
    for (int t = 1; t <= 3; ++t) {
      // The two letter slots 100*t+1 and 100*t+4 stand for the trimester's grade columns next to
      // its conduct, code and traits controls.
      for (int id : {100 * t + 1, 100 * t + 4, LetrasModel::conductId(t), LetrasModel::codeId(t),
                     LetrasModel::traitsId(t)})
        EXPECT_EQ(m.enabled(id), t == open) << id;
    }
    EXPECT_EQ(m.enabled(LetrasModel::Final), open == 3);
    EXPECT_FALSE(m.enabled(LetrasModel::ApprovalDate));
  }
}

TEST_F(Letras, LoadsLettersAndTheirConductAndCodes) {
  auto m = model<LetrasModel>(kLetters, 1);
  EXPECT_EQ(m->value(101).toInt(), 3);  // "MB"
  EXPECT_EQ(m->value(201).toInt(), 4);  // "B", kept by the database without its blank
  EXPECT_EQ(m->value(102).toInt(), 1);  // nothing stored: "--"
  // "E" in conduc_1 loads as position 2. "NO" in conduc_2 loads as kNoCode in trimester 2's code,
  // not as a conduct mark.
  EXPECT_EQ(m->value(LetrasModel::conductId(1)).toInt(), 2);
  EXPECT_EQ(m->value(LetrasModel::codeId(2)).toInt(), kNoCode);
}

// Period 3 is used so that the final is open. A final at position 3 opens the approval date, and
// position 1 closes it again.
TEST_F(Letras, TheFinalOpensTheApprovalDate) {
  auto m = model<LetrasModel>(kLetters, 3);
  m->store(LetrasModel::Final, 3);
  m->changed(LetrasModel::Final);
  EXPECT_TRUE(m->enabled(LetrasModel::ApprovalDate));
  m->store(LetrasModel::Final, 1);
  m->changed(LetrasModel::Final);
  EXPECT_FALSE(m->enabled(LetrasModel::ApprovalDate));
}

// kNoCode in trimester 1's code is copied into list choices 4 and 6. Those two codes are queued
// for repainting, and trimester 1's conduct closes. Going back to kNoneCode returns choice 4 to
// the kNoCode that conduc_2 loaded, and reopens the conduct.
TEST_F(Letras, TheNoRuleRunsOnChangeOfTheFirstCode) {
  auto m = model<LetrasModel>(kLetters, 1);
  m->store(LetrasModel::codeId(1), kNoCode);
  m->changed(LetrasModel::codeId(1));
  EXPECT_EQ(m->lists().choice(4), kNoCode);
  EXPECT_EQ(m->lists().choice(6), kNoCode);
  EXPECT_FALSE(m->enabled(LetrasModel::conductId(1)));
  const QSet<int> repainted = m->takeRepaints();
  EXPECT_TRUE(repainted.contains(LetrasModel::codeId(2)));
  EXPECT_TRUE(repainted.contains(LetrasModel::codeId(3)));
  m->store(LetrasModel::codeId(1), kNoneCode);
  m->changed(LetrasModel::codeId(1));
  EXPECT_EQ(m->lists().choice(4), kNoCode);  // as loaded
  EXPECT_EQ(m->lists().choice(6), kNoneCode);
  EXPECT_TRUE(m->enabled(LetrasModel::conductId(1)));
}

// At 161 characters the model shows one Stop box but keeps all the text in list slot 21. The
// control's 65535 limit does not cut it either. At 160 characters no second box is shown, so the
// count stays at 1.
TEST_F(Letras, TraitsWarnPast160CharactersAndKeepTheText) {
  auto m = model<LetrasModel>(kLetters, 1);
  testsupport::ScriptedUser user;
  user.expectBox({.kind = testsupport::Box::Stop, .text = QStringLiteral("Ha llegado al límite para escribir en el texto..."),
                  .caption = QStringLiteral("Atención")});
  const QString text(161, u'a');
  m->store(LetrasModel::traitsId(1), text);
  m->changed(LetrasModel::traitsId(1));
  EXPECT_EQ(m->lists().text(21), text);
  EXPECT_EQ(m->field(LetrasModel::traitsId(1))->maxLength, 65535);
  m->store(LetrasModel::traitsId(1), QString(160, u'a'));
  m->changed(LetrasModel::traitsId(1));
  EXPECT_EQ(user.boxes().size(), 1u);
}

// Position 2 of the letter list is saved as "E", with no trailing blank. Letters, codes and
// conduct the user did not touch keep their loaded text. The traits text is saved even though its
// change rule never ran.
TEST_F(Letras, SavesTheTrimestersLetters) {
  auto m = model<LetrasModel>(kLetters, 2);
  m->store(202, 2);  // "E "
  m->changed(202);
  m->store(LetrasModel::traitsId(2), QStringLiteral("Lee con fluidez"));
  EXPECT_TRUE(m->pressed(LetrasModel::Save));
  EXPECT_EQ(stored(QStringLiteral("l2_2")), QStringLiteral("E"));
  EXPECT_EQ(stored(QStringLiteral("l1_1")), QStringLiteral("MB"));
  EXPECT_EQ(stored(QStringLiteral("rasgos_2")), QStringLiteral("Lee con fluidez"));
  EXPECT_EQ(stored(QStringLiteral("conduc_2")), QStringLiteral("NO"));
}

// ---------------------------------------------------------------- CICLADAS

const Row kCicladas{.form = QStringLiteral("R"),
                    .values = {{QStringLiteral("numolet"), QStringLiteral("L")}, {QStringLiteral("l1_1"), QStringLiteral("SA")},
                               {QStringLiteral("l3_1"), QStringLiteral("AV")}, {QStringLiteral("pf"), QStringLiteral("BÁ")},
                               {QStringLiteral("e_7"), 5}, {QStringLiteral("e_10"), 2}}};

// In form R, the letters and numeric columns e_7 and e_10 load as list positions: e_7 = 5 becomes
// Jis1 = 5, and e_10 = 2 becomes Jis2Rec = 2. Jis1Rec has no column in this row and shows position
// 1. Unlike the trimester dialog, every slot in both stages is open in period 1.
TEST_F(Letras, CicladasLoadTheLevelsOfBothStages) {
  auto m = model<CicladasModel>(kCicladas, 1);
  EXPECT_EQ(m->resource(), QStringLiteral("REG_CAL_CICLADAS"));
  const std::pair<int, int> expected[] = {{CicladasModel::Stage1, 3}, {CicladasModel::Stage2, 2},
                                          {CicladasModel::Final, 4},  {CicladasModel::Jis1, 5},
                                          {CicladasModel::Jis1Rec, 1}, {CicladasModel::Jis2Rec, 2}};
  for (const auto& [id, position] : expected) EXPECT_EQ(m->value(id).toInt(), position) << id;
  EXPECT_EQ(m->field(CicladasModel::Stage1)->items, lettersRDescriptions());
  for (int id : {101, 102, 103, 201, 202, 203, 204}) EXPECT_TRUE(m->enabled(id)) << id;
}

// Jis2's position 3 is written to e_9 as the number "3.00". The final's position 2 is written to
// pf as its letter "AV". The untouched l1_1 keeps "SA".
TEST_F(Letras, CicladasSaveTheLevelsAndTheFinal) {
  auto m = model<CicladasModel>(kCicladas, 1);
  m->store(CicladasModel::Jis2, 3);  // "SA"
  m->store(CicladasModel::Final, 2);  // "AV"
  EXPECT_TRUE(m->pressed(CicladasModel::Save));
  EXPECT_EQ(stored(QStringLiteral("e_9")), QStringLiteral("3.00"));
  EXPECT_EQ(stored(QStringLiteral("pf")), QStringLiteral("AV"));
  EXPECT_EQ(stored(QStringLiteral("l1_1")), QStringLiteral("SA"));
  EXPECT_EQ(stored(QStringLiteral("fechaexa")), QStringLiteral("2026-12-11"));
}

}  // namespace
