/*
 * Tests RETCAL and RETCALA, which build the five-character December or February exam column text
 * for one row: blank, the owed underscores, the absent marker, or the exam grade text itself. The
 * row helper gives a neutral ExamColumnRow with dash placeholders, a blank folio and a blank exam
 * date, so each case changes only the fields it is about. dec and feb call RETCAL for school 0001
 * in kYear, with the December flag set to true or false. The last test reads an ExamColumnRow out
 * of a medio GradeRow through fromRow and passes it back through dec.
 */
#include <gtest/gtest.h>

#include "fixtures.h"

#include "grading/examcolumns.h"
#include "grading/graderow.h"
#include "grading/texts.h"

using namespace grading;
using namespace grading::literals;
using namespace Qt::StringLiterals;

namespace {

// All three expected texts are five characters wide, the width each column text has.
const QString kBlank = u"     "_s;
const QString kOwed = u"_____"_s;
const QString kAbsent = u"AUSEN"_s;
// School year passed to RETCAL; an exam date in the following calendar year counts as the February
// exam.
constexpr int kYear = 2024;

// lastPeriod and annual start equal, so a case that needs a different last period overwrites it;
// the plan and added lists in the tests name subject L100 as "100".
ExamColumnRow row(char16_t form, const QString& annual, const QString& finalText) {
  ExamColumnRow r;
  r.form = QChar(form);
  r.bookFolio = QString(8, u' ');
  r.lastPeriod = annual;
  r.annual = annual;
  r.december = u"--.--"_s;
  r.finalText = finalText;
  r.examDate = u"  -  -    "_s;
  r.february = u"--.--"_s;
  r.subject = u"L100"_s;
  r.kind = u"N"_s;
  r.conduct = {u"--"_s, u"--"_s, u"--"_s};
  return r;
}

Context ctx() {
  Context c;
  c.CODI_COLEGIO = u"0001"_s;
  return c;
}

// The fourth RETCAL argument picks December (true) or February (false); the modality and both
// subject lists default to empty.
QString dec(const ExamColumnRow& r, Modality m = {}, QStringList plan = {}, QStringList added = {}) {
  return RETCAL(ctx(), kYear, r, true, m, plan, added);
}
QString feb(const ExamColumnRow& r, Modality m = {}, QStringList plan = {}, QStringList added = {}) {
  return RETCAL(ctx(), kYear, r, false, m, plan, added);
}

TEST(ExamColumns, PeriodFormsWithoutAnExam) {
  ExamColumnRow r = row(u'T', u" 7.50"_s, u" 7.50"_s);
  r.lastPeriod = u" 8.00"_s;
  // lastPeriod differs from annual, but a final text exists, so the December column stays blank.
  EXPECT_EQ(dec(r), kBlank) << "final given";

  r = row(u'T', u" 5.00"_s, u"--.--"_s);
  EXPECT_EQ(dec(r), kOwed);
  EXPECT_EQ(feb(r), kBlank);
  Modality withFinal;
  withFinal.final = true;
  EXPECT_EQ(feb(r, withFinal), kBlank);

  // Being absent shows AUSEN only together with an exam date; in February the same row is still
  // owed.
  r.absent = true;
  r.examDate = u"10-12-2024"_s;
  EXPECT_EQ(dec(r), kAbsent) << "absent with an exam record";
  EXPECT_EQ(feb(r), kOwed) << "absent in December, owes February";
  r.examDate = u"20-02-2025"_s;
  EXPECT_EQ(feb(r), kAbsent) << "the exam of the next calendar year";

  r = row(u'C', u" 5.00"_s, u"--.--"_s);
  // A non-blank folio counts as an exam record, so form C shows the December grade text rather
  // than blank.
  r.bookFolio = u"00012034"_s;
  r.december = u" 4.00"_s;
  EXPECT_EQ(dec(r), u" 4.00") << "the exam grade itself";
  EXPECT_EQ(feb(r), kOwed) << "a December exam below the pass mark";
  r.february = u" 6.00"_s;
  EXPECT_EQ(feb(r), u" 6.00");
}

TEST(ExamColumns, BarredComponentsAndReferencedSubjects) {
  // final and noredondeo together form the barring modality used in this test.
  Modality barring;
  barring.final = true;
  barring.noredondeo = true;
  ExamColumnRow r = row(u'T', u" 3.00"_s, u"--.--"_s);
  EXPECT_EQ(dec(r, barring), kBlank) << "an annual value below 4";
  EXPECT_EQ(feb(r, barring), kOwed) << "barred and without a final";
  EXPECT_EQ(dec(r), kOwed) << "the same row without the modality rule";
  Context c0091 = ctx();
  c0091.CODI_COLEGIO = u"0091"_s;
  EXPECT_EQ(RETCAL(c0091, kYear, r, true, barring, {}, {}), kOwed) << "not at that school";
  r = row(u'T', u" 5.00"_s, u"--.--"_s);
  // Index 1 is the second period; "NA" there bars the row even though the annual 5.00 is not below
  // 4.
  r.conduct[1] = u"NA"_s;
  EXPECT_EQ(dec(r, barring), kBlank) << "a period not approved bars";

  r = row(u'T', u" 7.00"_s, u"--.--"_s);
  r.areaType = u'A';
  EXPECT_EQ(dec(r), kBlank) << "a component passed";
  EXPECT_EQ(feb(r), kBlank);
  r.areaType = u' ';
  EXPECT_EQ(dec(r, {}, {u"100"_s}), kBlank) << "a subject referenced by the plan";
  EXPECT_EQ(dec(r), kOwed);
  r = row(u'T', u" 4.00"_s, u"--.--"_s);
  EXPECT_EQ(dec(r, {}, {}, {u"100"_s}), kBlank) << "referenced only by the added subjects";
  EXPECT_EQ(feb(r, {}, {}, {u"100"_s}), kBlank);
  // A subject named in both the plan and the added list is treated as the plan's, so it is owed
  // again.
  EXPECT_EQ(dec(r, {}, {u"100"_s}, {u"100"_s}), kOwed) << "in both lists counts as the plan's";

  // The final texts APROB and S/CLF both leave the December column blank.
  r = row(u'T', u" 4.00"_s, u"APROB"_s);
  EXPECT_EQ(dec(r), kBlank);
  r.finalText = u"S/CLF"_s;
  EXPECT_EQ(dec(r), kBlank);
}

TEST(ExamColumns, FormsThatStoreTheirFinal) {
  ExamColumnRow r = row(u'E', u" 8.00"_s, u" 8.00"_s);
  r.december = u" 6.00"_s;
  // Form E shows its December exam text even when a final is stored.
  EXPECT_EQ(dec(r), u" 6.00") << "the exam text even with a final";

  r = row(u'E', u" 4.00"_s, u"--.--"_s);
  r.absent = true;
  r.examDate = u"12-01-2025"_s;
  EXPECT_EQ(feb(r), kAbsent);
  EXPECT_EQ(dec(r), kOwed) << "an annual value: owed, not absent";
  // With the annual value cleared to dashes, the same absent row turns from owed into absent.
  r.annual = u"--.--"_s;
  EXPECT_EQ(dec(r), kAbsent);

  r = row(u'O', u" 7.00"_s, u"--.--"_s);
  EXPECT_EQ(feb(r), kBlank) << "annual value passes";
  r = row(u'R', u" 4.00"_s, u"--.--"_s);
  EXPECT_EQ(feb(r), kBlank) << "nothing owed";
  r.bookFolio = u"00012034"_s;
  // For form R, a folio without a December grade makes February owed.
  EXPECT_EQ(feb(r), kOwed) << "an exam record with no December grade";
  r.bookFolio = QString(8, u' ');
  // A February exam date with no February grade reads as absent, whatever the December grade is.
  r.examDate = u"28-02-2025"_s;
  r.december = u" 7.00"_s;
  EXPECT_EQ(feb(r), kAbsent) << "an exam date in February without a grade";

  r = row(u'D', u" 4.00"_s, u"--.--"_s);
  r.absent = true;
  EXPECT_EQ(dec(r), kOwed);
  EXPECT_EQ(feb(r), kOwed) << "form D uses the general February rule";
}

TEST(ExamColumns, LettersShowNothing) {
  ExamColumnRow r = row(u'T', u" 4.00"_s, u"--.--"_s);
  // kind "L" blanks both columns even with an exam grade and the absent flag set.
  r.kind = u"L"_s;
  r.december = u" 7.00"_s;
  r.absent = true;
  EXPECT_EQ(dec(r), kBlank);
  EXPECT_EQ(feb(r), kBlank);
}

// RETCALA takes no modality and no subject lists, only the December flag.
TEST(ExamColumns, FormA) {
  ExamColumnRow r = row(u'A', u" 6.00"_s, u" 6.00"_s);
  r.december = u" 8.00"_s;
  EXPECT_EQ(RETCALA(ctx(), kYear, r, true), kBlank);
  EXPECT_EQ(RETCALA(ctx(), kYear, r, false), kBlank);
  r = row(u'A', u" 5.00"_s, u"--.--"_s);
  EXPECT_EQ(RETCALA(ctx(), kYear, r, true), kOwed);
  EXPECT_EQ(RETCALA(ctx(), kYear, r, false), kBlank);
  r.december = u" 4.00"_s;
  r.examDate = u"10-12-2024"_s;
  EXPECT_EQ(RETCALA(ctx(), kYear, r, true), u" 4.00");
  EXPECT_EQ(RETCALA(ctx(), kYear, r, false), kOwed);
  r.february = u" 7.00"_s;
  EXPECT_EQ(RETCALA(ctx(), kYear, r, false), u" 7.00");
  r = row(u'A', u" 5.00"_s, u"--.--"_s);
  r.absent = true;
  r.bookFolio = u"00012034"_s;
  EXPECT_EQ(RETCALA(ctx(), kYear, r, true), kAbsent);
  // The March date lies in the year after kYear, so the February column shows absent.
  r.examDate = u"15-03-2025"_s;
  EXPECT_EQ(RETCALA(ctx(), kYear, r, false), kAbsent);
}

// fromRow takes lastPeriod from period 3 for form T and from period 2 for form C, areaType from
// the first character of areaomodu, the subject from the four key characters after the
// eight-character student code, and absent from aus_colo.
TEST(ExamColumns, ReadFromAGradeRow) {
  GradeRow g(Layout::Medio);
  g.set(element::key, u"30111222L123PLAN12345678901"_s);
  g.set(medio::annualText, u" 5.00"_s);
  g.set(medio::periodText2, u" 4.00"_s);
  g.set(medio::periodText3, u" 6.00"_s);
  g.set(medio::finalText, u"--.--"_s);
  g.set(medio::coloquio, u"--.--"_s);
  g.set(medio::complement, u"--.--"_s);
  g.set(medio::fechaexa, u"  -  -    "_s);
  g.set(medio::aus_colo, true);
  g.set(medio::areaomodu, u"M123"_s);
  g.set(medio::libfolcol, u"00012034"_s);
  const ExamColumnRow t = ExamColumnRow::fromRow(g, u'T');
  EXPECT_EQ(t.lastPeriod, u" 6.00");
  EXPECT_EQ(ExamColumnRow::fromRow(g, u'C').lastPeriod, u" 4.00");
  EXPECT_EQ(t.areaType, u'M');
  EXPECT_EQ(t.subject, u"L123");
  EXPECT_TRUE(t.absent);
  EXPECT_EQ(dec(t), kAbsent) << "a module absent with a record";
}

}  // namespace
