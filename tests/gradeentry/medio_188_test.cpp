// The instance dialogs: REG_CAL_188 (form "R", attempts and recoveries) and
// REG_CAL_188_ADULTOS (form "D", disciplinary grades and their E.A.P.).
#include <gtest/gtest.h>

#include "gradeentry/medio_188.h"
#include "grading/live.h"
#include "medio_fixture.h"

using namespace gradeentry;
using namespace gradeentry::medio;
using namespace mediotest;
using Id = InstancesModel;

namespace {

// Shares the level-M model fixture without additions.
class Instances : public MedioTest {};

TEST_F(Instances, RecoveriesOpenOnlyThroughTheirFirstAttempt) {
  // A stored first attempt of 4 with a first recovery of 6.
  auto m = model<InstancesModel>({.form = QStringLiteral("R"),
                                  .values = {{QStringLiteral("e1_1"), 4}, {QStringLiteral("e1_2"), 6}}},
                                 1, InstancesModel::Variant::Instances);
  EXPECT_EQ(m->resource(), QStringLiteral("REG_CAL_188"));
  // Second and third attempts of all eight instances start closed, even though e1_2 is stored.
  for (int instance = 1; instance <= 8; ++instance) {
    EXPECT_FALSE(m->enabled(Id::attemptId(instance, 2))) << instance;
    EXPECT_FALSE(m->enabled(Id::attemptId(instance, 3))) << instance;
  }
  EXPECT_FALSE(m->enabled(Id::Jis1Rec));
  EXPECT_FALSE(m->enabled(Id::Jis2Rec));
  // The stored recovery of 6 is still shown, though its control is closed.
  EXPECT_EQ(number(*m, 201), Hundredths::whole(6));

  // Pass mark 6: 4 opens the first recovery, the second stays closed.
  edit(*m, 101, g(4));
  EXPECT_TRUE(m->enabled(201));
  EXPECT_FALSE(m->enabled(301));
  edit(*m, 201, g(5));
  EXPECT_TRUE(m->enabled(301));
  edit(*m, 301, g(6));
  // The passing third attempt sets the final to 6, and the approval date to kFinal.
  EXPECT_EQ(number(*m, Id::FinalAverage), Hundredths::whole(6));
  EXPECT_EQ(m->lists().date(31), entrytest::kFinal);
  // A passing first attempt clears both recoveries.
  edit(*m, 101, g(7));
  EXPECT_FALSE(m->enabled(201));
  EXPECT_FALSE(m->enabled(301));
  EXPECT_EQ(number(*m, 201), Hundredths());
  EXPECT_EQ(number(*m, 301), Hundredths());
  const QSet<int> repainted = m->takeRepaints();
  for (int id : {201, 301, int(Id::FinalAverage), int(Id::ApprovalDateR)}) EXPECT_TRUE(repainted.contains(id)) << id;
  EXPECT_EQ(number(*m, Id::FinalAverage), Hundredths::whole(7));
  // A recovery that passes closes the one after it.
  edit(*m, 102, g(3));
  edit(*m, 202, g(2));
  edit(*m, 302, g(9));
  EXPECT_TRUE(m->enabled(302));
  edit(*m, 202, g(8));
  EXPECT_FALSE(m->enabled(302));
  EXPECT_EQ(number(*m, 302), Hundredths());
  // 7.5 is the mean of instance 1's 7 and instance 2's 8.
  EXPECT_EQ(number(*m, Id::FinalAverage), Hundredths::fromDouble(7.5));
}

TEST_F(Instances, AnIntegratingDaysFirstAttemptGovernsItsRecovery) {
  auto m = model<InstancesModel>({.form = QStringLiteral("R")}, 1, InstancesModel::Variant::Instances);
  edit(*m, Id::Jis1, g(3));
  EXPECT_TRUE(m->enabled(Id::Jis1Rec));
  edit(*m, Id::Jis1Rec, g(4));
  // No attempt passes: no final and no date.
  EXPECT_EQ(number(*m, Id::FinalAverage), Hundredths());
  EXPECT_FALSE(m->lists().date(31).isValid());
  // A first attempt of 0 closes and clears the recovery, just as a passing one does.
  edit(*m, Id::Jis1, g(0));
  EXPECT_FALSE(m->enabled(Id::Jis1Rec));
  EXPECT_EQ(number(*m, Id::Jis1Rec), Hundredths());
}

TEST_F(Instances, InstancesSaveAttemptsConductAndCodes) {
  auto m = model<InstancesModel>({.form = QStringLiteral("R"), .values = {{QStringLiteral("conduc_2"), QStringLiteral("EQ")}}},
                                 1, InstancesModel::Variant::Instances);
  EXPECT_TRUE(m->enabled(Id::Conduct1));
  // The stored text "EQ" loads as code 6.
  EXPECT_EQ(m->value(Id::Code2).toInt(), 6);  // "EQ"
  edit(*m, 101, g(4));
  edit(*m, 201, g(7));
  edit(*m, 108, g(8));
  edit(*m, Id::Jis2, g(9));
  edit(*m, Id::Conduct1, 8);  // "SB"
  // The save press must report success before the stored columns are read.
  EXPECT_TRUE(m->pressed(Id::Save));

  // Grades are stored as text with two decimals.
  EXPECT_EQ(stored(QStringLiteral("e1_1")), QStringLiteral("4.00"));
  EXPECT_EQ(stored(QStringLiteral("e1_2")), QStringLiteral("7.00"));
  EXPECT_EQ(stored(QStringLiteral("e_4")), QStringLiteral("8.00"));  // evaluation 8
  EXPECT_EQ(stored(QStringLiteral("e_9")), QStringLiteral("9.00"));  // the second integrating day
  EXPECT_EQ(stored(QStringLiteral("conduc_1")), QStringLiteral("SB"));
  EXPECT_EQ(stored(QStringLiteral("conduc_2")), QStringLiteral("EQ"));
  EXPECT_EQ(stored(QStringLiteral("definitiva")), QStringLiteral("8.00"));
  // The approval date saved is kFinal, the date the model showed.
  EXPECT_EQ(stored(QStringLiteral("fechaexa")), QStringLiteral("2026-12-11"));
}

// ---------------------------------------------------------------- form D

int pos(const QString& text) { return int(grading::formDScale().indexOf(text)) + 1; }

TEST_F(Instances, AnEapGradeOpensWhileItsDisciplinaryGradeDoesNotPass) {
  auto m = model<InstancesModel>({.form = QStringLiteral("D"),
                                  .values = {{QStringLiteral("e1_1"), 99}, {QStringLiteral("e1_2"), 8},
                                             {QStringLiteral("e1_3"), 4}, {QStringLiteral("e_1"), 7}}},
                                 1, InstancesModel::Variant::Adults);
  EXPECT_EQ(m->resource(), QStringLiteral("REG_CAL_188_ADULTOS"));
  // The stored 99 loads as "SN"; positions are 1-based in the form-D scale, and 1 is "--".
  EXPECT_EQ(m->value(101).toInt(), pos(QStringLiteral("SN")));
  EXPECT_EQ(m->value(106).toInt(), pos(QStringLiteral(" 7")));
  // Each E.A.P. control from 106 sits five after its disciplinary grade: it opens for "SN" or a
  // failing 4, and stays closed for a passing 8 or "--".
  EXPECT_TRUE(m->enabled(106));   // "SN"
  EXPECT_FALSE(m->enabled(107));  // " 8"
  EXPECT_TRUE(m->enabled(108));   // " 4"
  EXPECT_FALSE(m->enabled(109));  // "--"
  EXPECT_FALSE(m->enabled(210));

  // store alone does not recompute; the test calls changed to run the same path as a user edit.
  m->store(104, pos(QStringLiteral(" 5")));
  m->changed(104);
  EXPECT_TRUE(m->enabled(109));
  m->store(104, pos(QStringLiteral("10")));
  m->changed(104);
  EXPECT_FALSE(m->enabled(109));
}

TEST_F(Instances, EveryChoiceRecomputesTheFinalAndResetsAPassedEap) {
  auto m = model<InstancesModel>({.form = QStringLiteral("D"),
                                  .values = {{QStringLiteral("e1_1"), 99}, {QStringLiteral("e_1"), 7}}},
                                 1, InstancesModel::Variant::Adults);
  // An E.A.P. change recomputes as well: "SN" made up by a 7.
  m->store(106, pos(QStringLiteral(" 7")));
  m->changed(106);
  EXPECT_EQ(number(*m, Id::AdultFinal), Hundredths::whole(7));
  EXPECT_EQ(m->lists().date(31), entrytest::kFinal);
  // The disciplinary grade passes: its E.A.P. goes back to "--".
  m->store(101, pos(QStringLiteral(" 8")));
  m->changed(101);
  EXPECT_EQ(m->value(106).toInt(), 1);
  EXPECT_TRUE(m->takeRepaints().contains(106));
  EXPECT_EQ(number(*m, Id::AdultFinal), Hundredths::whole(8));
  // "--" with an E.A.P. of "SN" leaves no final.
  m->store(202, 1);
  m->changed(202);
  m->store(207, pos(QStringLiteral("SN")));
  m->changed(207);
  EXPECT_EQ(number(*m, Id::AdultFinal), Hundredths());
  EXPECT_FALSE(m->lists().date(31).isValid());
}

TEST_F(Instances, AdultsSaveTheirChoicesAsGradeTexts) {
  auto m = model<InstancesModel>({.form = QStringLiteral("D")}, 1, InstancesModel::Variant::Adults);
  m->store(101, pos(QStringLiteral("SN")));
  m->changed(101);
  m->store(106, pos(QStringLiteral(" 6")));
  m->changed(106);
  m->store(205, pos(QStringLiteral(" 9")));
  m->changed(205);
  m->store(Id::AdultCode2, 2);  // "SC"
  EXPECT_TRUE(m->pressed(Id::Save));
  EXPECT_EQ(stored(QStringLiteral("e1_1")), QStringLiteral("99.00"));
  EXPECT_EQ(stored(QStringLiteral("e_1")), QStringLiteral("6.00"));
  EXPECT_EQ(stored(QStringLiteral("e2_5")), QStringLiteral("9.00"));
  EXPECT_EQ(stored(QStringLiteral("conduc_2")), QStringLiteral("SC"));
  // 7.50 matches the mean of instance 1's 6 (an "SN" made up by 6) and instance 2's 9.
  EXPECT_EQ(stored(QStringLiteral("definitiva")), QStringLiteral("7.50"));
}

}  // namespace
