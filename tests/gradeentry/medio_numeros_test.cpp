// The numeric-period dialogs: REG_CAL_MEDIO_NUMEROS (form "T"),
// REG_CAL_MEDIO_NUMEROS_2 (other numeric forms) and REG_CAL_MEDIO_NUMEROS_3
// (form "B"): the fields open in each period, the technical lock, the live
// averages, the "NO" rule and what the save writes.
#include <gtest/gtest.h>

#include "gradeentry/medio_numeros.h"
#include "gradeentry/modicali.h"
#include "medio_fixture.h"

using namespace gradeentry;
using namespace gradeentry::medio;
using namespace mediotest;
using Id = NumerosModel;
using V = NumerosModel::Variant;

namespace {

class Numeros : public MedioTest {
 protected:
  // Chooses the variant from the first letter of row.form, so the form must not be empty. The
  // technical flag is passed through unchanged, where the model<> helper could not pick a variant.
  std::unique_ptr<NumerosModel> numeros(const Row& row, int period, bool technical = false) {
    auto m = std::make_unique<NumerosModel>(open(row, period), NumerosModel::variantFor(row.form.at(0)), technical);
    m->start();
    return m;
  }
};

// Form T has grades 7 and 8 in trimester 1, 5 in trimester 2 and 6 in trimester 3. Conduct is "SC"
// for trimester 2 and "B" for trimester 3.
const Row kTrimesters{.form = QStringLiteral("T"),
                      .values = {{QStringLiteral("e1_1"), 7}, {QStringLiteral("e1_2"), 8},
                                 {QStringLiteral("e2_1"), 5}, {QStringLiteral("e3_1"), 6},
                                 {QStringLiteral("conduc_2"), QStringLiteral("SC")},
                                 {QStringLiteral("conduc_3"), QStringLiteral("B")}}};

// The controls of one trimester that the period rule opens and closes.
std::vector<int> trimester(int t) {
  // Grade slots 1 and 6 and controls 8, 9 and 10 of trimester t are the ones the period rule
  // switches.
  std::vector<int> ids{100 * t + 1, 100 * t + 6, 100 * t + 8, 100 * t + 9, 100 * t + 10};
  return ids;
}

// As in the letter dialog, only trimester min(period, 3) opens, so period 4 still works on
// trimester 3.
TEST_F(Numeros, TrimestersOpenOnlyTheCurrentOne) {
  const Opening o = open(kTrimesters);
  for (int period = 1; period <= 4; ++period) {
    SCOPED_TRACE(period);
    Opening op = o;
    op.period = period;
    NumerosModel m(op, V::Trimesters, false);
    m.start();
    const int open = std::min(period, 3);
    for (int t = 1; t <= 3; ++t) {
      for (int id : trimester(t)) EXPECT_EQ(m.enabled(id), t == open) << id;
    }
    // The other schools' averages and the date never open on their own.
    EXPECT_FALSE(m.enabled(Id::Other1));
    EXPECT_FALSE(m.enabled(Id::Other2));
    EXPECT_FALSE(m.enabled(Id::ApprovalDate));
    EXPECT_EQ(m.resource(), QStringLiteral("REG_CAL_MEDIO_NUMEROS"));
  }
}

// Period 3 loads only 6, so Average3 is 6. Adding 8 in slot 302 gives (6 + 8) / 2 = 7 and opens
// the date. Adding 1 in slot 303 gives (6 + 8 + 1) / 3 = 5 and closes it again.
TEST_F(Numeros, TheThirdTrimesterAverageOpensTheApprovalDate) {
  auto m = numeros(kTrimesters, 3);
  EXPECT_EQ(number(*m, Id::Average3), Hundredths::whole(6));
  edit(*m, 302, g(8));
  EXPECT_EQ(number(*m, Id::Average3), Hundredths::whole(7));
  EXPECT_TRUE(m->enabled(Id::ApprovalDate));
  EXPECT_TRUE(m->takeRepaints().contains(Id::Average3));
  edit(*m, 303, g(1));
  EXPECT_EQ(number(*m, Id::Average3), Hundredths::whole(5));
  EXPECT_FALSE(m->enabled(Id::ApprovalDate));
}

// With cursado "02 ", the other school's fields show and eo_c = 9 counts toward period 1. The
// average is (7 + 8 + 9) / 3 = 8. A 4 in slot 103 makes it (7 + 8 + 4 + 9) / 4 = 7.
TEST_F(Numeros, PeriodAveragesCountTheOtherSchoolsAverage) {
  Row row = kTrimesters;
  row.cursado = QStringLiteral("02 ");  // arrived by transfer
  row.values[QStringLiteral("eo_c")] = 9.0;
  auto m = numeros(row, 1);
  EXPECT_TRUE(m->visible(Id::Other1));
  EXPECT_TRUE(m->visible(Id::OtherLabel2));
  EXPECT_EQ(number(*m, Id::Average1), Hundredths::whole(8));  // 7, 8 and 9
  edit(*m, 103, g(4));
  EXPECT_EQ(number(*m, Id::Average1), Hundredths::whole(7));
  // Without a transfer the fields do not show.
  Opening o = m->opening();
  // Only the student's cursado changes, so the same row with "00 " hides all four other-school
  // controls.
  o.student.set(QStringLiteral("cursado"), QStringLiteral("00 "));
  NumerosModel plain(o, V::Trimesters, false);
  plain.start();
  for (int id : {int(Id::Other1), int(Id::OtherLabel1), int(Id::Other2), int(Id::OtherLabel2)})
    EXPECT_FALSE(plain.visible(id)) << id;
}

// "SC" loads as Code2 position 2 and "B" as Conduct3 position 4. kNoCode in Code1 is copied into
// choices 4 and 6 and repaints Code2 and Code3. Code 3 then restores the loaded 2 and 1 but keeps
// Conduct1 closed. Only kNoneCode reopens it.
TEST_F(Numeros, ChoosingNoForPeriodOneCarriesItToTheLaterPeriods) {
  auto m = numeros(kTrimesters, 1);
  EXPECT_EQ(m->value(Id::Code2).toInt(), 2);     // "SC"
  EXPECT_EQ(m->value(Id::Conduct3).toInt(), 4);  // "B"
  edit(*m, Id::Code1, kNoCode);
  EXPECT_EQ(m->lists().choice(4), kNoCode);
  EXPECT_EQ(m->lists().choice(6), kNoCode);
  const QSet<int> repainted = m->takeRepaints();
  EXPECT_TRUE(repainted.contains(Id::Code2));
  EXPECT_TRUE(repainted.contains(Id::Code3));
  EXPECT_FALSE(m->enabled(Id::Conduct1));
  // Another code brings the later codes back as they were loaded.
  edit(*m, Id::Code1, 3);
  EXPECT_EQ(m->lists().choice(4), 2);
  EXPECT_EQ(m->lists().choice(6), 1);
  EXPECT_FALSE(m->enabled(Id::Conduct1));
  edit(*m, Id::Code1, kNoneCode);
  EXPECT_TRUE(m->enabled(Id::Conduct1));
}

// In the four-month variant, a code of 5 that the teacher chose for period 2 stays at choice 4
// when period 1's code goes back to kNoneCode.
TEST_F(Numeros, ALaterCodeTheTeacherChoseIsNotUndoneByLeavingPeriodOne) {
  auto m = numeros({.form = QStringLiteral("C")}, 1);
  ASSERT_EQ(m->variant(), V::FourMonths);
  edit(*m, Id::Code2, 5);
  edit(*m, Id::Code1, kNoneCode);
  EXPECT_EQ(m->lists().choice(4), 5);
}

// With the level's si_conduct false, Conduct2 stays closed even when its code is kNoneCode.
TEST_F(Numeros, WithoutConductTheConductFieldsStayClosed) {
  Row row = kTrimesters;
  row.level = {{QStringLiteral("si_conduct"), false}};
  auto m = numeros(row, 2);
  EXPECT_FALSE(m->enabled(Id::Conduct2));
  edit(*m, Id::Code2, kNoneCode);
  EXPECT_FALSE(m->enabled(Id::Conduct2));
}

// The four-month variant has only periods 1 and 2. Each period other than the current one has
// grade slots 1 and 6 read-only and locked, and slots 8 and 9 closed. In period 3 both periods are
// locked. Date and save stay open in every period, and neither traits text shows.
TEST_F(Numeros, FourMonthsAtATechnicalSchoolLockThePeriodsThatAreNotCurrent) {
  const Opening o = open({.form = QStringLiteral("C"), .values = {{QStringLiteral("e2_1"), 7}}});
  for (int period : {1, 2, 3}) {
    SCOPED_TRACE(period);
    Opening op = o;
    op.period = period;
    NumerosModel m(op, V::FourMonths, true);
    m.start();
    for (int p = 1; p <= 2; ++p) {
      const bool locked = p != period;
      for (int n : {1, 6}) {
        EXPECT_EQ(m.readOnly(100 * p + n), locked);
        EXPECT_EQ(m.isLocked(100 * p + n), locked);
      }
      EXPECT_EQ(m.enabled(100 * p + 8), !locked);
      EXPECT_EQ(m.enabled(100 * p + 9), !locked);
    }
    EXPECT_TRUE(m.enabled(Id::ApprovalDate));
    EXPECT_TRUE(m.enabled(Id::Save));
    EXPECT_FALSE(m.visible(Id::Text1));
    EXPECT_FALSE(m.visible(Id::Text2));
  }
}

// In period 2 slot 101 is locked. Storing 9 and leaving it runs no rule, so Average1 stays empty.
TEST_F(Numeros, ALockedFieldRunsNoRule) {
  auto m = numeros({.form = QStringLiteral("C")}, 2, true);
  m->store(101, g(9));
  m->left(101);
  EXPECT_EQ(number(*m, Id::Average1), Hundredths());
}

// On opening, cursado "03 " and eo_c2 = 10 give Average2 = 10 from the other school alone, and the
// date opens. Once the user types, only the period's own grades count: 5 gives 5 and closes the
// date, then 5 and 9 give 7 and reopen it.
TEST_F(Numeros, FourMonthsSecondPeriodAverageOpensTheDate) {
  Row row{.form = QStringLiteral("C"), .values = {{QStringLiteral("eo_c2"), 10.0}}};
  row.cursado = QStringLiteral("03 ");
  auto m = numeros(row, 2);
  EXPECT_EQ(m->resource(), QStringLiteral("REG_CAL_MEDIO_NUMEROS_2"));
  EXPECT_EQ(number(*m, Id::Average2), Hundredths::whole(10));  // opening: with the other school's
  EXPECT_TRUE(m->enabled(Id::ApprovalDate));
  edit(*m, 201, g(5));
  // While typing only the period's own grades count.
  EXPECT_EQ(number(*m, Id::Average2), Hundredths::whole(5));
  EXPECT_FALSE(m->enabled(Id::ApprovalDate));
  edit(*m, 202, g(9));
  EXPECT_EQ(number(*m, Id::Average2), Hundredths::whole(7));
  EXPECT_TRUE(m->enabled(Id::ApprovalDate));
}

// A carreras row for the school with inspection "EDUCACIÓN TÉCNICA" makes makeModel build a
// technical NumerosModel for MedioNumeros2. The cast relies on that kind returning NumerosModel.
TEST_F(Numeros, TechnicalSchoolsAreAskedOnOpening) {
  insert(QStringLiteral("carreras"), {{QStringLiteral("colegio"), entrytest::kSchool},
                                      {QStringLiteral("nivel"), QStringLiteral("M")},
                                      {QStringLiteral("inspeccion"), QStringLiteral("EDUCACIÓN TÉCNICA")}});
  auto m = makeModel(DialogKind::MedioNumeros2, open({.form = QStringLiteral("C")}, 3));
  ASSERT_TRUE(m);
  EXPECT_TRUE(static_cast<NumerosModel&>(*m).technical());
}

// Period 2 edits save as text. The grade 9 becomes "9.00", and Conduct2 position 3 becomes "MB".
// The untouched conduc_3 and e1_1 keep "B" and "7.00".
TEST_F(Numeros, TrimestersSaveGradesConductAndTraits) {
  auto m = numeros(kTrimesters, 2);
  edit(*m, 202, g(9));
  edit(*m, Id::Conduct2, 3);
  edit(*m, Id::Code2, kNoneCode);
  edit(*m, Id::Text2, QStringLiteral("Participa"));
  EXPECT_TRUE(m->pressed(Id::Save));
  EXPECT_EQ(stored(QStringLiteral("e2_2")), QStringLiteral("9.00"));
  EXPECT_EQ(stored(QStringLiteral("conduc_2")), QStringLiteral("MB"));
  EXPECT_EQ(stored(QStringLiteral("conduc_3")), QStringLiteral("B"));
  EXPECT_EQ(stored(QStringLiteral("rasgos_2")), QStringLiteral("Participa"));
  EXPECT_EQ(stored(QStringLiteral("e1_1")), QStringLiteral("7.00"));
}

// "ZZ" is not on the conduct scale and loads as position 0. Saving after an unrelated grade edit
// writes "ZZ" back unchanged.
TEST_F(Numeros, AConductMarkOutsideTheScaleIsKeptBySaving) {
  Row row = kTrimesters;
  row.values[QStringLiteral("conduc_1")] = QStringLiteral("ZZ");
  auto m = numeros(row, 1);
  EXPECT_EQ(m->value(Id::Conduct1).toInt(), 0);
  edit(*m, 101, g(9));
  EXPECT_TRUE(m->pressed(Id::Save));
  EXPECT_EQ(stored(QStringLiteral("conduc_1")), QStringLiteral("ZZ"));
}

// ---------------------------------------------------------------- form B

const Row kBimesters{.form = QStringLiteral("B"),
                     .values = {{QStringLiteral("e1_1"), 40}, {QStringLiteral("e1_2"), 35}, {QStringLiteral("e1_3"), 50},
                                {QStringLiteral("rasgos_1"), QStringLiteral("4.5 3.0 ")}}};

// Bimester grades are stored times ten. So 40, 35 and 50 show as 4, 3.5 and 5. Setting Bimester4
// to 4.5 gives the mean (4 + 3.5 + 5 + 4.5) / 4 = 4.25. Clearing Bimester2 to 0 empties the mean.
TEST_F(Numeros, BimestersShowAMeanOnlyWithAllFourGrades) {
  auto m = numeros(kBimesters, 1);
  EXPECT_EQ(m->resource(), QStringLiteral("REG_CAL_MEDIO_NUMEROS_3"));
  EXPECT_EQ(number(*m, Id::Bimester1), Hundredths::whole(4));
  EXPECT_EQ(number(*m, Id::Bimester2), Hundredths::fromDouble(3.5));
  EXPECT_EQ(m->value(Id::BimesterMean).toString(), QString());
  m->store(Id::Bimester4, g(4.5));
  m->changed(Id::Bimester4);
  EXPECT_EQ(m->value(Id::BimesterMean).toString(), QStringLiteral("4.25"));
  EXPECT_TRUE(m->takeRepaints().contains(Id::BimesterMean));
  // Taking one back leaves no mean rather than the old one.
  m->store(Id::Bimester2, g(0));
  m->changed(Id::Bimester2);
  EXPECT_EQ(m->value(Id::BimesterMean).toString(), QString());
}

// Sub-grades are read from the traits text in 4-character pieces: "4.5 3.0 " gives 4.5 and 3. The
// maximum is 5, so "5.5" is refused. Slot 220 is bimester 2, sub-grade 20, so its list index is 20
// + 19 = 39 and its text sits at 19 × 4 = 76 in rasgos_2. An empty third sub-grade is written as
// "0.0 ". Slot 401 goes to rasgos_1pe, and Bimester4 = 4.5 saves as "45.00".
TEST_F(Numeros, BimesterSubGradesAreTheirOwnFields) {
  auto m = numeros(kBimesters, 1);
  EXPECT_EQ(number(*m, 101), Hundredths::fromDouble(4.5));
  EXPECT_EQ(number(*m, 102), Hundredths::whole(3));
  EXPECT_EQ(m->field(101)->range->maximum, Hundredths::whole(5));
  EXPECT_FALSE(m->accepts(105, QStringLiteral("5.5")));
  EXPECT_TRUE(m->accepts(105, QStringLiteral("4.5")));
  edit(*m, 220, g(2.5));
  edit(*m, 401, g(5));
  edit(*m, Id::Bimester4, g(4.5));
  EXPECT_EQ(m->lists().subGrades[39], Hundredths::fromDouble(2.5));
  EXPECT_TRUE(m->pressed(Id::Save));
  EXPECT_EQ(stored(QStringLiteral("e1_4")), QStringLiteral("45.00"));
  EXPECT_EQ(stored(QStringLiteral("rasgos_1")).left(12), QStringLiteral("4.5 3.0 0.0 "));
  EXPECT_EQ(stored(QStringLiteral("rasgos_2")).mid(76, 3), QStringLiteral("2.5"));
  EXPECT_EQ(stored(QStringLiteral("rasgos_1pe")).left(4), QStringLiteral("5.0 "));
}

}  // namespace
