/*
 * Tests the secondary-level averages. SACAPROME writes a mean of grades as fixed-width text, and
 * RETUCF chooses an annual value from up to three period values by form letter. passesThreePeriods
 * and passesTwoPeriods check pass conditions. FUNPROME combines all of these into a Funprome
 * holding period, annual and final values, their texts, a rule number and, for areas, a date.
 * Grader supplies FUNPROME's context, modality, level and area list, and answers its absence
 * question with a fixed amount. Values above 10 act as codes shown as words, and school 0091
 * follows its own four-grade rule.
 */
#include <gtest/gtest.h>

#include "fixtures.h"
#include "grading/averages.h"
#include "grading/texts.h"

using namespace grading;
using namespace grading::literals;
using gradingtest::g;
using gradingtest::Medio;
using namespace Qt::StringLiterals;

namespace {

// Code 0001 follows the general rules. 0091 is the code the tests use for the four-grade rule.
Context school(const char16_t* code = u"0001") {
  Context ctx;
  ctx.CODI_COLEGIO = QString::fromUtf16(code);
  ctx.FECHASIS = QDate(2024, 11, 20);
  return ctx;
}

// The text is five characters wide, and --.-- means no mean. For 7, 8, 8 the mean 23/3 is cut to
// 7.66, or taken to the nearest half point, 8.00. Zeros are skipped, so 7, 6, 8 give 21/3 = 7.
// Strict mode reads twelve grades as two periods of six. It needs a grade in the second six, none
// below the pass mark of 6, and rounds to half points, so 7, 7, 8 give 7.33, then 7.50.
TEST(Sacaprome, PlainStrictAndHalfPointAverages) {
  const Context ctx = school();
  struct Case {
    std::vector<Hundredths> grades;
    bool strict, half;
    const char16_t* expected;
  };
  const Case cases[] = {
      {g({7, 8, 8}), false, false, u" 7.66"},           // 23/3 cut, not rounded
      {g({7, 8, 8}), false, true, u" 8.00"},            // 7.66 to half points
      {g({7, 8}), false, true, u" 7.50"},
      {g({0, 0, 0}), false, false, u"--.--"},
      {g({}), false, false, u"--.--"},
      {g({10, 10, 9}), false, false, u" 9.66"},
      {g({10}), false, false, u"10.00"},
      {g({7, 0, 6, 0, 0, 0, 8}), false, false, u" 7.00"},  // zeros are not given
      // strict: twelve grades of two periods
      {g({7, 7, 0, 0, 0, 0, 8, 0, 0, 0, 0, 0}), true, false, u" 7.50"},  // 7.33 to half points
      {g({7, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), true, false, u"--.--"},  // nothing in grades 7 to 12
      {g({7, 5, 0, 0, 0, 0, 8, 0, 0, 0, 0, 0}), true, false, u"--.--"},  // a grade below the pass mark
      {g({6, 6, 0, 0, 0, 0, 6, 0, 0, 0, 0, 0}), true, false, u" 6.00"},  // exactly at the pass mark
  };
  for (const Case& c : cases) {
    QString shown;
    for (Hundredths g : c.grades) shown += g.toString(0) + u' ';
    EXPECT_EQ(SACAPROME(ctx, c.grades, c.strict, c.half), QString::fromUtf16(c.expected))
        << shown.toStdString() << (c.strict ? "strict " : "") << (c.half ? "half" : "");
  }
  // Raising NAP to 7 puts the 6s below the pass mark, so the strict average that passed above now
  // gives no mean.
  Context nap7 = ctx;
  nap7.NAP = 7_g;
  EXPECT_EQ(SACAPROME(nap7, g({6, 6, 0, 0, 0, 0, 6}), true), u"--.--");
  // Gives the same cut mean as a number, 7.66, instead of text.
  EXPECT_EQ(sacapromeValue(ctx, g({7, 8, 8})), 7.66_g);
}

// For this school only the first four grades count, zeros included, and without a fourth grade
// there is no mean. A fourth grade below 4 is taken as the value. Otherwise the mean is rounded,
// for example 26/4 = 6.5 to 7 and 39/4 = 9.75 to 10.
TEST(Sacaprome, SchoolWithFourGradesRule) {
  const Context ctx = school(u"0091");
  EXPECT_TRUE(averagesOverFourGrades(ctx));
  EXPECT_FALSE(averagesOverFourGrades(school()));
  EXPECT_EQ(SACAPROME(ctx, g({9, 9, 9, 3})), u" 3.00") << "a fourth grade below 4 is the value";
  EXPECT_EQ(SACAPROME(ctx, g({9, 9, 9, 0, 9})), u"--.--") << "no fourth grade, no average";
  EXPECT_EQ(SACAPROME(ctx, g({7, 8})), u"--.--");
  EXPECT_EQ(SACAPROME(ctx, g({7, 6, 6, 7})), u" 7.00") << "6.5 rounds away from zero";
  EXPECT_EQ(SACAPROME(ctx, g({0, 0, 8, 6})), u" 4.00") << "zeros count among the four";
  EXPECT_EQ(SACAPROME(ctx, g({10, 10, 10, 9, 1, 1}), true, true), u"10.00") << "later grades and flags ignored";
}

// Single-value forms keep a grade but remap some codes: O turns 95 into 99 and D turns 88 into 98.
// In form T, three grades give their mean, so 8, 7, 5 give 6.66. A code in a period leaves the
// mean of the others, so 7, 8, 99 give 7.5, and a zero period gives 0 unless codes decide. Forms
// C, A and U read two periods, so 7, 8 give 7.5.
TEST(Retucf, AnnualValueByForm) {
  struct Case {
    char16_t form;
    Hundredths a, b, c, expected;
  };
  const Case cases[] = {
      // one value
      {u'E', 7.5_g, 0_g, 0_g, 7.5_g}, {u'O', 95_g, 0_g, 0_g, 99_g}, {u'R', 93_g, 0_g, 0_g, 93_g},
      {u'D', 88_g, 0_g, 0_g, 98_g},   {u'E', 0_g, 0_g, 0_g, 0_g},   {u'E', 89_g, 0_g, 0_g, 89_g},
      // three periods
      {u'T', 7_g, 6_g, 6.5_g, 6.5_g},  {u'T', 8_g, 7_g, 5_g, 6.66_g}, {u'T', 7_g, 99_g, 87_g, 7_g},
      {u'T', 99_g, 6_g, 95_g, 6_g},    {u'T', 99_g, 86_g, 5_g, 5_g},  {u'T', 7_g, 8_g, 99_g, 7.5_g},
      {u'T', 99_g, 7_g, 6_g, 6.5_g},   {u'T', 7_g, 99_g, 6_g, 6.5_g}, {u'T', 99_g, 95_g, 87_g, 99_g},
      {u'T', 93_g, 98_g, 7_g, 93_g},   {u'T', 7_g, 92_g, 91_g, 92_g}, {u'T', 91_g, 8_g, 6_g, 6_g},
      {u'T', 91_g, 8_g, 0_g, 91_g},    {u'T', 8_g, 8_g, 91_g, 91_g},  {u'T', 8_g, 90_g, 7_g, 7_g},
      {u'T', 90_g, 98_g, 0_g, 90_g},   {u'T', 89_g, 98_g, 0_g, 89_g}, {u'T', 7_g, 94_g, 7_g, 98_g},
      {u'T', 7_g, 0_g, 7_g, 0_g},      {u'T', 0_g, 0_g, 0_g, 0_g},
      // two periods (the third is ignored)
      {u'C', 7_g, 8_g, 2_g, 7.5_g},    {u'C', 7_g, 99_g, 0_g, 7_g},   {u'C', 99_g, 5.75_g, 0_g, 5.75_g},
      {u'A', 99_g, 86_g, 0_g, 99_g},   {u'A', 93_g, 7_g, 0_g, 93_g},  {u'U', 92_g, 98_g, 0_g, 92_g},
      {u'C', 91_g, 7_g, 0_g, 7_g},     {u'C', 7_g, 91_g, 0_g, 91_g},  {u'C', 90_g, 6_g, 0_g, 6_g},
      {u'C', 6_g, 90_g, 0_g, 90_g},    {u'C', 89_g, 7_g, 0_g, 89_g},  {u'A', 94_g, 7_g, 0_g, 98_g},
      {u'C', 7_g, 0_g, 0_g, 0_g},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RETUCF(QChar(c.form), c.a, c.b, c.c), c.expected)
        << char(c.form) << " " << c.a.toString().toStdString() << " " << c.b.toString().toStdString() << " "
        << c.c.toString().toStdString();
}

// Arguments are the annual value, then the periods. In three periods, each period must reach the
// pass mark, and a zero period fails. In two periods, 5.75 after a period 1 code passes. 5 then 7
// passes, but 7 then 5 and 0 then 7 fail.
TEST(PassConditions, ThreeAndTwoPeriods) {
  const Context ctx = school();
  EXPECT_TRUE(passesThreePeriods(ctx, 99_g, 0_g, 0_g, 0_g));
  EXPECT_TRUE(passesThreePeriods(ctx, 6.5_g, 7_g, 6_g, 6.5_g));
  EXPECT_FALSE(passesThreePeriods(ctx, 7_g, 8_g, 7_g, 5_g)) << "period 3 below the pass mark";
  EXPECT_FALSE(passesThreePeriods(ctx, 7_g, 8_g, 0_g, 7_g)) << "a period without value";
  EXPECT_TRUE(passesTwoPeriods(ctx, 6_g, 99_g, 5.75_g)) << "period 1 approved by code";
  EXPECT_FALSE(passesTwoPeriods(ctx, 6_g, 7_g, 5_g));
  EXPECT_FALSE(passesTwoPeriods(ctx, 6_g, 0_g, 7_g));
  EXPECT_TRUE(passesTwoPeriods(ctx, 6_g, 5_g, 7_g));
}

// Holds FUNPROME's inputs, so a test changes one field and reruns.
struct Grader {
  Context ctx = school();
  Modality modality;
  LevelRow level;
  AreaList areas;
  // Returned for every absence question.
  Hundredths absences;
  // Counts the absence questions, so a test can show that FUNPROME skipped the question.
  int absenceQuestions = 0;

  // The callback also checks that FUNPROME asks about this row's student.
  Funprome operator()(char16_t form, const MedioValues& row) {
    return FUNPROME(ctx, modality, QChar(form), row, areas, level, QStringLiteral("30111222"),
                    [this](const QString& student) {
                      EXPECT_EQ(student, u"30111222");
                      ++absenceQuestions;
                      return absences;
                    });
  }
};

// Periods 7, 6 and 6.5 give 6.5 under rule 1. For 8, 7, 5, the mean 6.66 rounds to an annual 7,
// but the final is 0 because period 3 fails. In form C, 5, 6, 6, 6 give 23/4 = 5.75, and the
// annual, rounded, is 6. The other school's 9 joins the 7 to give 8. With noredondeo, 19/3 stays
// 6.33.
TEST(Funprome, ThreeTermsAndTwoPeriodForms) {
  Grader run;
  Funprome r = run(u'T', Medio().period(1, {7}).period(2, {6}).period(3, {6, 7}));
  EXPECT_EQ(r.annual, 6.5_g);
  EXPECT_EQ(r.final, 6.5_g);
  EXPECT_EQ(r.periodText, (std::array<QString, 3>{u" 7.00"_s, u" 6.00"_s, u" 6.50"_s}));
  EXPECT_EQ(r.annualText, u" 6.50");
  EXPECT_EQ(r.finalText, u" 6.50");
  EXPECT_EQ(r.rule, 1);
  EXPECT_FALSE(r.isArea());

  r = run(u'T', Medio().period(1, {8}).period(2, {7}).period(3, {5}));
  EXPECT_EQ(r.annual, 7_g) << "6.66 rounds to 7";
  EXPECT_EQ(r.final, 0_g) << "period 3 below the pass mark";
  EXPECT_EQ(r.finalText, u"--.--");

  r = run(u'T', Medio().period(1, {}, u"FP"_s).period(2, {8}));
  EXPECT_EQ(r.period[0], 91_g);
  EXPECT_EQ(r.periodText[0], u"F.A.T");
  EXPECT_EQ(r.annual, 91_g);
  EXPECT_EQ(r.annualText, u"F.A.T");

  r = run(u'C', Medio().period(1, {}, u"SC"_s).period(2, {5, 6, 6, 6}));
  EXPECT_EQ(r.period[1], 5.75_g);
  EXPECT_EQ(r.annual, 6_g);
  EXPECT_EQ(r.final, 6_g);
  EXPECT_EQ(r.periodText[0], u"S/CLF");

  r = run(u'C', Medio().period(1, {7}).otherSchool(1, 9_g).period(2, {6}));
  EXPECT_EQ(r.period[0], 8_g) << "the other school's average counts as a grade";

  run.modality.noredondeo = true;
  r = run(u'T', Medio().period(1, {7}).period(2, {6}).period(3, {6}));
  EXPECT_EQ(r.annual, 6.33_g) << "no rounding";
  EXPECT_EQ(r.final, 6.33_g);
}

// The second exam value is the February one. It gives the final when it passes, the first
// (December) value is tried next, and 0 remains when neither reaches the pass mark.
TEST(Funprome, FinalByTheExams) {
  Grader run;
  Funprome r = run(u'T', Medio().period(1, {4}).period(2, {4}).period(3, {4}).exams(5_g, 7_g));
  EXPECT_EQ(r.final, 7_g) << "February exam first";
  r = run(u'T', Medio().period(1, {4}).period(2, {4}).period(3, {4}).exams(6.5_g, 4_g));
  EXPECT_EQ(r.final, 6.5_g) << "then December";
  r = run(u'T', Medio().period(1, {4}).period(2, {4}).period(3, {4}).exams(5_g, 5_g));
  EXPECT_EQ(r.final, 0_g);
}

// In form A, a first period of 7.5 becomes the code 94, shown N/APR, and the annual becomes 98
// with no final text. In form U, the periods 7 and 8 give 7.5. An empty first period gives 0 for
// both.
TEST(Funprome, FormsWithoutGradesOneTwoAndSix) {
  Grader run;
  Funprome r = run(u'A', Medio().period(1, {7, 8}).period(2, {7, 7, 0, 0, 0, 7}));
  EXPECT_EQ(r.period[0], 94_g);
  EXPECT_EQ(r.periodText[0], u"N/APR");
  EXPECT_EQ(r.annual, 98_g);
  EXPECT_EQ(r.annualText, u"NOAPR");
  EXPECT_EQ(r.finalText, u"--.--");

  r = run(u'U', Medio().period(1, {7, 7, 0, 0, 0, 7}).period(2, {8, 8, 0, 0, 0, 8}));
  EXPECT_EQ(r.annual, 7.5_g);
  EXPECT_EQ(r.final, 7.5_g);
  r = run(u'A', Medio().period(1, {}).period(2, {8, 8, 0, 0, 0, 8}));
  EXPECT_EQ(r.period[0], 0_g);
  EXPECT_EQ(r.final, 0_g);
}

// Forms O, R and D take the annual and final from the stored value, shown even when it fails.
// Without one, R takes period 2's code and D keeps its period code, shown APROB. With CPZ, form E
// takes the stored 7.6 as annual and the February 9 as final, and never asks about absences.
TEST(Funprome, FormsThatStoreTheirFinal) {
  Grader run;
  Funprome r = run(u'O', Medio().period(1, {7, 8}).period(2, {6}).stored(5.5_g));
  EXPECT_EQ(r.period[0], 7.5_g);
  EXPECT_EQ(r.period[1], 6_g);
  EXPECT_EQ(r.annual, 5.5_g);
  EXPECT_EQ(r.final, 5.5_g);
  EXPECT_EQ(r.finalText, u" 5.50") << "shown even below the pass mark";
  EXPECT_EQ(r.periodText[2], u"--.--");

  r = run(u'R', Medio().period(1, {}, u"EQ"_s).period(2, {}, u"NA"_s));
  EXPECT_EQ(r.period[0], 95_g);
  EXPECT_EQ(r.period[1], 94_g);
  EXPECT_EQ(r.annual, 94_g) << "the code of period 2";
  EXPECT_EQ(r.annualText, u"NOAPR") << "94 takes the words of its group";
  EXPECT_EQ(r.finalText, u"--.--");

  r = run(u'D', Medio().period(1, {}, u"EQ"_s).stored(8_g));
  EXPECT_EQ(r.annual, 8_g) << "a stored final from 1 to 10 replaces the code";
  EXPECT_EQ(r.final, 8_g);

  r = run(u'D', Medio().period(1, {}, u"EQ"_s));
  EXPECT_EQ(r.annual, 95_g);
  EXPECT_EQ(r.annualText, u"APROB");
  EXPECT_EQ(r.final, 95_g);
  EXPECT_EQ(r.finalText, u"APROB");

  r = run(u'O', Medio().stored(7_g));
  EXPECT_EQ(r.final, 0_g) << "no period 1, no final";

  run.ctx.CPZ = true;
  r = run(u'E', Medio().period(1, {6, 7}).stored(7.6_g).exams(0_g, 9_g));
  EXPECT_EQ(r.annual, 7.6_g);
  EXPECT_EQ(r.final, 9_g);
  EXPECT_EQ(run.absenceQuestions, 0);
}

// With p_reinc 10, ten absences still pass and the 7.66 period becomes 8 at half points. Eleven
// zero the annual and final, but an exam still sets the final and a code keeps 99. When the strict
// average already fails there is nothing to compare, so the absence question is never asked.
TEST(Funprome, StagesCountAbsencesAgainstTheFirstThreshold) {
  Grader run;
  run.level.p_reinc = 10_g;
  const Medio passed = Medio().period(1, {7, 8}).period(2, {8});
  run.absences = 10_g;
  Funprome r = run(u'E', passed);
  EXPECT_EQ(r.period[0], 8_g) << "7.66 to half points";
  EXPECT_EQ(r.annual, 8_g);
  EXPECT_EQ(r.final, 8_g);
  EXPECT_EQ(r.periodText[1], u"--.--");

  run.absences = 11_g;
  r = run(u'E', passed);
  EXPECT_EQ(r.annual, 0_g);
  EXPECT_EQ(r.final, 0_g);
  r = run(u'E', Medio(passed).exams(0_g, 6_g));
  EXPECT_EQ(r.final, 6_g) << "an exam still gives the final";
  r = run(u'E', Medio().period(1, {}, u"SC"_s));
  EXPECT_EQ(r.annual, 99_g) << "codes stay over the threshold";
  EXPECT_EQ(r.final, 99_g);

  run.absenceQuestions = 0;
  r = run(u'E', Medio().period(1, {7, 5}).period(2, {8}));
  EXPECT_EQ(r.annual, 0_g) << "strict average: a grade below the pass mark";
  EXPECT_EQ(run.absenceQuestions, 0) << "nothing to count without a grade";
}

// Form B stores tenths: 75 shows as 7.5 and 0 as -.-. The final is the plain mean of the three
// stored values, 245/3 = 81.66, shown as 8.17. An empty row shows -.--.
TEST(Funprome, BimesterForm) {
  Grader run;
  const Funprome r = run(u'B', Medio().period(1, {75, 80, 0, 90}));
  EXPECT_EQ(r.period[0], 75_g);
  EXPECT_EQ(r.period[1], 80_g);
  EXPECT_EQ(r.period[2], 0_g);
  EXPECT_EQ(r.annual, 90_g);
  EXPECT_EQ(r.final, 81.66_g) << "plain mean of the stored values";
  EXPECT_EQ(r.periodText, (std::array<QString, 3>{u"7.5"_s, u"8.0"_s, u"-.-"_s}));
  EXPECT_EQ(r.annualText, u"9.0");
  EXPECT_EQ(r.finalText, u"8.17");
  EXPECT_EQ(run(u'B', Medio()).finalText, u"-.--");
}

// A module row (area M200) is rule 5. The code AC gives 93, shown EXIMI. A module value stands as
// annual and final unless a February exam replaces the final. EQ folds into 99. LP gives 98, which
// counts as passing but shows no final text.
TEST(Funprome, Modules) {
  Grader run;
  Funprome r = run(u'T', Medio().area(u"M200"_s).period(1, {}, u"AC"_s));
  EXPECT_EQ(r.rule, 5);
  EXPECT_EQ(r.annual, 93_g);
  EXPECT_EQ(r.annualText, u"EXIMI");
  EXPECT_EQ(r.final, 93_g);
  EXPECT_EQ(r.finalText, u"EXIMI");
  r = run(u'T', Medio().area(u"M200"_s).module(7.5_g));
  EXPECT_EQ(r.annual, 7.5_g);
  EXPECT_EQ(r.final, 7.5_g);
  EXPECT_EQ(r.periodText[1], u"--.--");
  r = run(u'T', Medio().area(u"M200"_s).module(4_g).exams(0_g, 8_g));
  EXPECT_EQ(r.annual, 4_g);
  EXPECT_EQ(r.final, 8_g);
  r = run(u'T', Medio().area(u"M200"_s).period(1, {}, u"EQ"_s));
  EXPECT_EQ(r.annual, 99_g) << "approved codes fold into 99";
  r = run(u'T', Medio().area(u"M200"_s).period(1, {}, u"LP"_s));
  EXPECT_EQ(r.annual, 98_g);
  EXPECT_EQ(r.final, 98_g) << "a code counts as at least the pass mark";
  EXPECT_EQ(r.finalText, u"--.--");
}

// A sheet with an area subject L200 and its components or modules.
AreaList areaOf(std::initializer_list<MedioValues> entries) {
  // Keeps the entries in the given order, since the area tests depend on where a failing entry
  // sits.
  AreaList areas;
  for (const MedioValues& e : entries) areas.append(e);
  return areas;
}

// A subject row over modules is rule 4, and only entries of area M200 count, so the M300 module of
// 2 is ignored. The final and date come from the module passed by exam. A module coded NO is
// skipped, and without module dates the level's final date is used. Any failing module gives 0 and
// a blank date.
TEST(Funprome, AreaOfModules) {
  Grader run;
  const Medio areaRow = Medio().subject(u"L200"_s);
  run.areas = areaOf({Medio().area(u"M200"_s).module(8_g).date(u"10-11-2024"_s),
                      Medio().area(u"M200"_s).module(9_g).date(u"12-11-2024"_s),
                      Medio().area(u"M200"_s).exams(0_g, 6_g).date(u"15-02-2025"_s),
                      Medio().area(u"M300"_s).module(2_g)});
  Funprome r = run(u'T', areaRow);
  EXPECT_EQ(r.rule, 4);
  EXPECT_TRUE(r.isArea());
  EXPECT_EQ(r.final, 6_g) << "the mean of the modules passed by an exam only";
  EXPECT_EQ(r.areaDate, u"15-02-2025");
  EXPECT_EQ(r.annualText, u"--.--");

  run.areas = areaOf({Medio().area(u"M200"_s).module(8_g), Medio().area(u"M200"_s).module(7_g),
                      Medio().area(u"M200"_s).period(1, {}, u"NO"_s)});
  run.level.final = QDate(2024, 12, 6);
  r = run(u'T', areaRow);
  EXPECT_EQ(r.final, 7.5_g) << "a module not taken is passed over";
  EXPECT_EQ(r.areaDate, u"06-12-2024") << "no date of their own: the level's last day";

  run.areas = areaOf({Medio().area(u"M200"_s).module(8_g), Medio().area(u"M200"_s).module(3_g),
                      Medio().area(u"M200"_s).module(9_g)});
  r = run(u'T', areaRow);
  EXPECT_EQ(r.final, 0_g) << "a failed module fails the area";
  EXPECT_EQ(r.areaDate, u"  -  -    ");

  run.areas = areaOf({Medio().area(u"M200"_s).exams(7_g, 0_g), Medio().area(u"M200"_s).module(3_g)});
  r = run(u'T', areaRow);
  EXPECT_EQ(r.final, 0_g) << "even when an earlier module was passed by an exam";

  run.areas = areaOf({Medio().area(u"M200"_s).module(7_g), Medio().area(u"M200"_s).module(6_g)});
  r = run(u'T', areaRow);
  EXPECT_EQ(r.final, 6.5_g) << "a mean on a half point stays";
}

// Components graded by periods give rule 3, and the annual is the area row's own value. The final
// is the mean of each component's final with the row's own: 8, 7 (6.66 rounded) and 9 give 8. A
// failing component, or a failing row final, gives 0. All codes give 99, shown APROB.
TEST(Funprome, AreaOfComponentsGradedByPeriods) {
  Grader run;
  const Medio areaRow = Medio().subject(u"L200"_s).period(1, {9}).period(2, {9}).period(3, {9});
  const Medio passedA = Medio().area(u"A200"_s).period(1, {8}).period(2, {8}).period(3, {8});
  const Medio passedA7 = Medio().area(u"A200"_s).period(1, {6}).period(2, {7}).period(3, {7}).date(u"01-12-2024"_s);
  run.areas = areaOf({passedA, passedA7});
  Funprome r = run(u'T', areaRow);
  EXPECT_EQ(r.rule, 3);
  EXPECT_EQ(r.annual, 9_g) << "the area row's own annual value";
  EXPECT_EQ(r.periodText[0], u" 9.00");
  EXPECT_EQ(r.final, 8_g) << "mean of 8, 7 (6.66 rounded) and the row's own 9";
  EXPECT_EQ(r.areaDate, u"01-12-2024");

  run.areas = areaOf({passedA, Medio().area(u"A200"_s).period(1, {5}).period(2, {5}).period(3, {5}), passedA7});
  r = run(u'T', areaRow);
  EXPECT_EQ(r.final, 0_g) << "a component that has not passed";
  EXPECT_EQ(r.finalText, u"--.--");

  run.areas = areaOf({passedA, Medio().area(u"A200"_s).exams(0_g, 7_g)});
  r = run(u'T', areaRow);
  EXPECT_EQ(r.final, 8_g) << "8, the February exam 7 and 9";

  const Medio approved = Medio().area(u"A200"_s).code(1, u"SC"_s).code(2, u"SC"_s).code(3, u"SC"_s);
  run.areas = areaOf({approved, approved});
  r = run(u'T', Medio().subject(u"L200"_s).code(1, u"EQ"_s).code(2, u"SC"_s).code(3, u"SA"_s));
  EXPECT_EQ(r.final, 99_g) << "every final a code";
  EXPECT_EQ(r.finalText, u"APROB");

  run.areas = areaOf({Medio().area(u"A200"_s).period(1, {7}).period(2, {6})});
  r = run(u'C', Medio().subject(u"L200"_s).period(1, {8}).period(2, {8}));
  EXPECT_EQ(r.final, 7.5_g) << "form C: two periods";

  run.areas = areaOf({passedA});
  r = run(u'T', Medio().subject(u"L200"_s).period(1, {9}).period(2, {9}).period(3, {4}));
  EXPECT_EQ(r.final, 0_g) << "the area row's own final has not passed";
}

// Type R components give rule 4 and the mean of their values, 8 and 7 give 7.5, with no period
// values. A failing component in the list gives 0. Raising NAP to 9 fails an area whose value is
// 8.
TEST(Funprome, AreaOfTypeRComponents) {
  Grader run;
  const Medio areaRow = Medio().subject(u"L200"_s).period(1, {9}).period(2, {9}).period(3, {9});
  const Medio r8 = Medio().area(u"R200"_s).period(1, {8}).period(2, {8}).period(3, {8});
  const Medio r7 = Medio().area(u"R200"_s).period(1, {7}).period(2, {7}).period(3, {7});
  run.areas = areaOf({r8, r7});
  Funprome r = run(u'T', areaRow);
  EXPECT_EQ(r.rule, 4);
  EXPECT_EQ(r.final, 7.5_g);
  EXPECT_EQ(r.annual, 0_g) << "rule 4 carries no periods";
  EXPECT_EQ(r.periodText[0], u"--.--");

  run.areas = areaOf({r8, Medio().area(u"R200"_s).period(1, {4}).period(2, {4}).period(3, {4}), r7});
  r = run(u'T', areaRow);
  EXPECT_EQ(r.final, 0_g) << "a failed type R component stops the walk";

  run.areas = areaOf({r8});
  run.ctx.NAP = 9_g;
  r = run(u'T', areaRow);
  EXPECT_EQ(r.final, 0_g) << "an area value below the pass mark";
}

// A component row (area and subject set) is rule 2: its annual is its own rounded mean, 20/3 to 7,
// and its final stays 0. A type R component takes its December exam of 8 as annual. A type C
// component falls to rule 4 with nothing of its own.
TEST(Funprome, ComponentRows) {
  Grader run;
  Funprome r = run(u'T', Medio().area(u"A200"_s).subject(u"L201"_s).period(1, {7}).period(2, {7}).period(3, {6}));
  EXPECT_EQ(r.rule, 2);
  EXPECT_EQ(r.annual, 7_g) << "6.66 rounded is the component's final, no pass condition";
  EXPECT_EQ(r.annualText, u" 7.00");
  EXPECT_EQ(r.final, 0_g);
  EXPECT_EQ(r.finalText, u"--.--");
  r = run(u'T', Medio().area(u"R200"_s).subject(u"L201"_s).period(1, {3}).period(2, {3}).period(3, {3}).exams(8_g, 0_g));
  EXPECT_EQ(r.annual, 8_g);
  r = run(u'T', Medio().area(u"C200"_s).subject(u"L201"_s).period(1, {9}).period(2, {9}).period(3, {9}));
  EXPECT_EQ(r.rule, 4) << "a type C component names no entries of its own";
  EXPECT_EQ(r.final, 0_g);
  EXPECT_EQ(r.periodText[0], u"--.--");
}

// At school 0091 every row, even a module row, uses rule 1. Period values are means of four
// grades. The mean of 9, 5, 8 is 7.33, which rounds to 7, but is raised to period 3's 8. A period
// 3 of 5 in form C lowers the annual to 5, and the final becomes 0. Period 1's code enters the sum
// as its stored number, so 113/3 rounds to 38.
TEST(Funprome, SchoolWithFourGradesRule) {
  Grader run;
  run.ctx = school(u"0091");
  Funprome r = run(u'T', Medio().period(1, {8, 8, 8, 8}).period(2, {7, 7, 7, 7}).period(3, {6, 6, 6, 6}));
  EXPECT_EQ(r.annual, 7_g);
  EXPECT_EQ(r.final, 7_g);
  EXPECT_EQ(r.rule, 1);
  r = run(u'T', Medio().period(1, {9, 9, 9, 9}).period(2, {5, 5, 5, 5}).period(3, {8, 8, 8, 8}));
  EXPECT_EQ(r.annual, 8_g) << "raised to period 3 (mean 7.33 rounds to 7)";
  r = run(u'C', Medio().period(1, {8, 8, 8, 8}).period(2, {8, 8, 8, 8}).period(3, {5, 5, 5, 5}));
  EXPECT_EQ(r.annual, 5_g) << "period 3 below 6 takes the annual value down";
  EXPECT_EQ(r.final, 0_g);
  r = run(u'T', Medio().period(1, {}, u"SC"_s).period(2, {7, 7, 7, 7}).period(3, {7, 7, 7, 7}));
  EXPECT_EQ(r.annual, 38_g) << "codes count in the mean as written (113/3)";
  r = run(u'T', Medio().period(1, {8, 8, 8, 8}).period(2, {8, 8, 8, 8}).period(3, {9, 9, 9, 3}));
  EXPECT_EQ(r.period[2], 3_g);
  EXPECT_EQ(r.periodText[2], u" 3.00");
  r = run(u'T', Medio().area(u"M200"_s).module(9_g));
  EXPECT_EQ(r.rule, 1) << "every row of that school";
}

}  // namespace
