/*
 * Tests the live calculations that run in the grade dialogs while slots are typed or cleared. A
 * ValuesList holds one QVariant per slot; setSlot stores a number in a slot (in the form D slots
 * it is a position in the choice list, as the inline comments show), and slotValue reads a slot
 * back as a grade. Each calculation writes its result into a fixed slot and returns ControlChanges
 * listing the slots to repaint, enable or disable. The last tests check VALIDATO and
 * isValidTypedGrade over accepted and refused texts.
 */
#include <gtest/gtest.h>

#include "fixtures.h"

#include "grading/live.h"
#include "grading/texts.h"

using namespace grading;
using namespace grading::literals;

namespace {

// 41 slots, all starting at 0, enough for indexes up to 40.
ValuesList emptyValues() { return ValuesList(41, QVariant(0)); }

Context ctx6() {
  Context ctx;
  ctx.CODI_COLEGIO = QStringLiteral("0001");
  return ctx;
}

// The level's final date is what slot 30 receives whenever an average results.
LevelRow level() {
  LevelRow l;
  l.final = QDate(2024, 12, 6);
  return l;
}

// Form R averages, for each group of attempt slots, the first attempt that passes; the average
// goes into slot 29 and the level date into slot 30. Here 4 fails, so 7 counts.
TEST(FormR, FinalAverageOfTheFirstPassingAttempts) {
  const Context ctx = ctx6();
  ValuesList v = emptyValues();
  setSlot(v, 1, 4);
  setSlot(v, 2, 7);
  ControlChanges c = CALCULAPROMEDIO(ctx, v, level());
  EXPECT_EQ(slotValue(v, 29), 7_g);
  EXPECT_EQ(v[30].toDate(), QDate(2024, 12, 6));
  EXPECT_EQ(c.repaint, (QList<int>{29, 31}));

  // The first group's attempts 4, 5 and 5 all fail, so the whole average is 0 and the date is
  // cleared, even though the second group passes with 9.
  setSlot(v, 2, 5);
  setSlot(v, 3, 5);
  setSlot(v, 4, 9);
  CALCULAPROMEDIO(ctx, v, level());
  EXPECT_EQ(slotValue(v, 29), 0_g) << "an instance without a passing attempt";
  EXPECT_FALSE(v[30].toDate().isValid());

  v = emptyValues();
  setSlot(v, 1, 6);
  setSlot(v, 25, 7);  // integrating day 1
  CALCULAPROMEDIO(ctx, v, level());
  EXPECT_EQ(slotValue(v, 29), 6.5_g);

  v = emptyValues();
  setSlot(v, 1, 6);
  setSlot(v, 4, 8);
  // 6, 8 and 8 make 22/3 = 7.33, which rises to the next half point, 7.5.
  setSlot(v, 28, 8);  // recovery of integrating day 2
  CALCULAPROMEDIO(ctx, v, level());
  EXPECT_EQ(slotValue(v, 29), 7.5_g) << "7.33 to half points";

  v = emptyValues();
  CALCULAPROMEDIO(ctx, v, level());
  EXPECT_EQ(slotValue(v, 29), 0_g) << "nothing typed";
  EXPECT_FALSE(v[30].toDate().isValid());

  // Evaluation 8 has two recovery slots after slot 22; 2 and 3 fail and 6 passes, so the average
  // is 6.
  setSlot(v, 22, 2);
  setSlot(v, 23, 3);
  setSlot(v, 24, 6);  // second recovery of evaluation 8 passes
  CALCULAPROMEDIO(ctx, v, level());
  EXPECT_EQ(slotValue(v, 29), 6_g);
}

TEST(FormR, AccumulatesOneInstance) {
  const Context ctx = ctx6();
  ValuesList v = emptyValues();
  setSlot(v, 1, 3);
  setSlot(v, 2, 6);
  setSlot(v, 3, 9);
  Hundredths sum;
  int count = 0;
  bool all = true;
  // The slot indexes of one group's attempts go in, with 0 for a missing third slot; sum, count
  // and all are updated through their references.
  ACUMULA(ctx, v, 1, 2, 3, sum, count, all);
  EXPECT_EQ(sum, 6_g) << "the first attempt that passes, not the best";
  EXPECT_EQ(count, 1);
  EXPECT_TRUE(all);
  ACUMULA(ctx, v, 4, 5, 0, sum, count, all);
  EXPECT_EQ(count, 1) << "an empty instance is left out";
  EXPECT_TRUE(all);
}

// Form D pairs each disciplinary slot with an E.A.P. slot (1 with 19, 2 with 20, and so on), and
// setSlot numbers are positions in the choice list.
TEST(FormD, PairsOfDisciplinaryAndEapGrades) {
  const Context ctx = ctx6();
  ValuesList v = emptyValues();
  for (int s : {1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28}) setSlot(v, s, 1);
  setSlot(v, 1, 12);  // "SN"
  setSlot(v, 19, 5);  // " 7"
  ControlChanges c = CALCULAPROMEDIO_A(ctx, v, level());
  EXPECT_EQ(slotValue(v, 29), 7_g) << "SN with an E.A.P. of 7 counts 7";
  EXPECT_EQ(v[30].toDate(), QDate(2024, 12, 6));
  EXPECT_EQ(c.repaint, (QList<int>{29, 31}));

  // 7 and 8 average to 7.5. Because slot 2 is not SN, its E.A.P. is reset to position 1 ("--") and
  // added to the repaint list.
  setSlot(v, 2, 4);   // " 8"
  setSlot(v, 20, 6);  // " 6" chosen before
  c = CALCULAPROMEDIO_A(ctx, v, level());
  EXPECT_EQ(slotValue(v, 29), 7.5_g);
  EXPECT_EQ(slotPosition(v, 20), 1) << "the E.A.P. goes back to --";
  EXPECT_TRUE(c.repaint.contains(20));

  // "--" paired with an E.A.P. of SN voids the result: 0 and no date.
  setSlot(v, 3, 1);
  setSlot(v, 21, 12);  // "--" with E.A.P. "SN"
  CALCULAPROMEDIO_A(ctx, v, level());
  EXPECT_EQ(slotValue(v, 29), 0_g);
  EXPECT_FALSE(v[30].toDate().isValid());

  setSlot(v, 21, 1);
  setSlot(v, 4, 9);   // " 4" below the pass mark
  setSlot(v, 22, 8);  // E.A.P. " 5" does not pass either
  CALCULAPROMEDIO_A(ctx, v, level());
  EXPECT_EQ(slotValue(v, 29), 0_g);
  // With an E.A.P. of 10 the values are 7, 8 and 10: 25/3 = 8.33, raised to 8.5.
  setSlot(v, 22, 2);  // E.A.P. "10"
  CALCULAPROMEDIO_A(ctx, v, level());
  EXPECT_EQ(slotValue(v, 29), 8.5_g) << "7, 8 and 10: 8.33 to half points";
}

TEST(Calcupro, LiveAveragesAsGradesAreTypedAndCleared) {
  const Context ctx = ctx6();
  ValuesList v = emptyValues();
  // Module dialog: slots 1-9 into 10, half points.
  setSlot(v, 1, 7);
  setSlot(v, 2, 8);
  // The second argument picks the dialog or period; here two grades enable slot 24.
  ControlChanges c = CALCUPRO(ctx, 2, v);
  EXPECT_EQ(slotValue(v, 10), 7.5_g);
  EXPECT_EQ(c.repaint, QList<int>{10});
  EXPECT_EQ(c.enable, QList<int>{24});
  setSlot(v, 3, 8);
  CALCUPRO(ctx, 2, v);
  // 7, 8 and 8 make 7.66, raised to 8.
  EXPECT_EQ(slotValue(v, 10), 8_g) << "7.66 raised to the next half point";
  setSlot(v, 1, 7);
  setSlot(v, 2, 7);
  CALCUPRO(ctx, 2, v);
  EXPECT_EQ(slotValue(v, 10), 7.5_g) << "7.33";
  for (int s : {1, 2, 3}) setSlot(v, s, 0);
  // With every grade cleared the result is 0 and slot 24 is disabled.
  c = CALCUPRO(ctx, 2, v);
  EXPECT_EQ(slotValue(v, 10), 0_g);
  EXPECT_EQ(c.disable, QList<int>{24});

  // Period 2 of the two-period dialog: slots 7-12 into 26; the other school's average does not count.
  setSlot(v, 7, 5);
  setSlot(v, 8, 6);
  setSlot(v, 20, 10);
  // Slot 20 holds the other school's average and is left out, so 5 and 6 give 5.5 with slot 24
  // still disabled; a third grade, 7, makes 6 and enables it.
  c = CALCUPRO(ctx, 5, v);
  EXPECT_EQ(slotValue(v, 26), 5.5_g) << "a plain average: no rounding";
  EXPECT_EQ(c.disable, QList<int>{24});
  setSlot(v, 9, 7);
  c = CALCUPRO(ctx, 5, v);
  EXPECT_EQ(slotValue(v, 26), 6_g);
  EXPECT_EQ(c.enable, QList<int>{24});

  // Period 3 of form T: slots 13-18 into 27.
  setSlot(v, 13, 6);
  setSlot(v, 14, 7);
  setSlot(v, 15, 7);
  CALCUPRO(ctx, 1, v);
  // 6, 7 and 7 make 20/3, which is kept as 6.66 with no rounding.
  EXPECT_EQ(slotValue(v, 27), 6.66_g);
  setSlot(v, 15, 0);
  CALCUPRO(ctx, 1, v);
  EXPECT_EQ(slotValue(v, 27), 6.5_g);

  Context c0091 = ctx;
  c0091.CODI_COLEGIO = QStringLiteral("0091");
  v = emptyValues();
  setSlot(v, 1, 8);
  setSlot(v, 2, 8);
  setSlot(v, 3, 8);
  CALCUPRO(c0091, 2, v);
  // For school 0091 three grades give 0; the fourth, 9, makes 33/4 = 8.25, raised to 8.
  EXPECT_EQ(slotValue(v, 10), 0_g) << "that school needs a fourth grade";
  setSlot(v, 4, 9);
  CALCUPRO(c0091, 2, v);
  EXPECT_EQ(slotValue(v, 10), 8_g);
}

TEST(Validato, TertiaryMarks) {
  // Marks from 0 to 10 with no leading zero, blank, and the letters A, P and N pass; lowercase,
  // empty, decimals, 11 and "AP" are refused.
  const char16_t* accepted[] = {u"  ", u" 7", u"10", u"A ", u"P", u"N ", u"0 ", u" 0", u"5"};
  const char16_t* refused[] = {u"07", u"11", u"X", u"a", u"", u"-1", u"7.5", u"AP"};
  for (const char16_t* t : accepted) EXPECT_TRUE(VALIDATO(QString::fromUtf16(t))) << QString::fromUtf16(t).toStdString();
  for (const char16_t* t : refused) EXPECT_FALSE(VALIDATO(QString::fromUtf16(t))) << QString::fromUtf16(t).toStdString();
}

TEST(Validato, AdultsLetterMarks) {
  // With the second argument false, letter marks such as MB, E and AP, blank, 100 and 0.5 pass,
  // while whole marks from 0 to 10 are refused.
  const char16_t* accepted[] = {u"MB", u"E ", u"  ", u"AP", u"100", u"0.5"};
  const char16_t* refused[] = {u"7", u"0", u" 0", u"1", u"99", u"10", u"5A"};
  for (const char16_t* t : accepted)
    EXPECT_TRUE(VALIDATO(QString::fromUtf16(t), false)) << QString::fromUtf16(t).toStdString();
  for (const char16_t* t : refused)
    EXPECT_FALSE(VALIDATO(QString::fromUtf16(t), false)) << QString::fromUtf16(t).toStdString();
}

TEST(TypedGrades, RangesOfTheFields) {
  struct Case {
    const char16_t* text;
    GradeField field;
    bool valid;
  };
  // Whole-grade fields take 0 to 10 with an optional leading space, or empty. Average fields take
  // up to two decimals, no higher than 10.00. Bimester fields take only whole or half marks with
  // one decimal.
  const Case cases[] = {
      {u"0", kWholeGradeField, true},      {u"10", kWholeGradeField, true},   {u"11", kWholeGradeField, false},
      {u"", kWholeGradeField, true},       {u"7.5", kWholeGradeField, false}, {u"-1", kWholeGradeField, false},
      {u"x", kWholeGradeField, false},     {u"10.00", kAverageField, true},   {u"10.01", kAverageField, false},
      {u"9.99", kAverageField, true},      {u"6.125", kAverageField, false},  {u".", kAverageField, false},
      {u"5.0", kBimesterField, true},      {u"5.1", kBimesterField, false},   {u"4.5", kBimesterField, true},
      {u"4.55", kBimesterField, false},    {u" 7", kWholeGradeField, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(isValidTypedGrade(QString::fromUtf16(c.text), c.field), c.valid) << QString::fromUtf16(c.text).toStdString();
}

}  // namespace
