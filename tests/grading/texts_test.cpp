/*
 * Checks the grading text helpers: rounding of Hundredths sums and means, reading stored two- and
 * five-character texts as numbers and writing them back, the pass mark held in a Context, and the
 * table of situation codes. Each test runs a table of cases through one or two functions and
 * prints the input on failure, so a broken case names itself. The round trips pair each writer
 * with its reader, so a change to one side must be matched on the other.
 */
#include <gtest/gtest.h>

#include "fixtures.h"

#include "grading/texts.h"

using namespace grading;
using namespace grading::literals;

namespace {

// Lets gtest stream a QString in failure messages and traces.
std::string s(const QString& t) { return t.toStdString(); }

// cutMean rounds the mean at the third decimal and then drops it. For example, 139.99 / 20 =
// 6.9995 becomes 7.000 and then 7.00. By contrast, 28.50 / 4 = 7.125 keeps 7.12, because the cut
// drops the third digit. A count of zero gives zero.
TEST(Rounding, CutToTwoDecimalsRoundsAtTheThirdFirst) {
  struct Case {
    Hundredths sum;
    int count;
    Hundredths expected;
  };
  const Case cases[] = {
      {20_g, 3, 6.66_g},       // 6.6667 is written 6.667
      {139.99_g, 20, 7.00_g},  // 6.9995 is written 7.000
      {199.99_g, 20, 10.00_g}, // 9.9995 is written 10.000
      {28.50_g, 4, 7.12_g},    // 7.125 keeps 7.12
      {30_g, 3, 10.00_g},
      {13_g, 2, 6.50_g},
      {41.99_g, 6, 6.99_g},    // 6.99833 is written 6.998
      {0_g, 0, 0_g},
  };
  for (const Case& c : cases)
    EXPECT_EQ(cutMean(c.sum, c.count), c.expected) << c.sum.toString() << "/" << c.count;
}

// halfPoint raises a value to the next half or whole: 5.01 and 5.49 become 5.5, 5.51 becomes 6,
// and 0.01 becomes 0.5. Exact halves and wholes stay as they are, so code numbers such as 86 and
// 99 are unchanged.
TEST(Rounding, HalfPoints) {
  const std::pair<Hundredths, Hundredths> cases[] = {
      {0_g, 0_g},       {99_g, 99_g},     {86_g, 86_g},     {5.01_g, 5.5_g}, {5.49_g, 5.5_g},
      {5.50_g, 5.50_g}, {5.51_g, 6_g},    {6.25_g, 6.5_g},  {6.66_g, 7_g},   {7_g, 7_g},
      {9.99_g, 10_g},   {85.2_g, 85.5_g}, {0.01_g, 0.5_g},
  };
  for (const auto& [x, expected] : cases) EXPECT_EQ(halfPoint(x), expected) << x.toString();
}

// 26 / 4 = 6.5 exactly and goes up to 7; 25.9 / 4 = 6.475 goes down to 6.
TEST(Rounding, WholeMeanRoundsHalfAwayFromZero) {
  EXPECT_EQ(roundedMean(26_g, 4), 7_g);  // 6.5
  EXPECT_EQ(roundedMean(25.9_g, 4), 6_g);
  EXPECT_EQ(roundedMean(0_g, 0), 0_g);
}

// Any text that does not begin with a number reads as zero, including dash fillers, blanks and
// word codes. Leading spaces are skipped, letters after a number are ignored, and a third decimal
// is rounded: 6.666 reads 6.67.
TEST(StoredTexts, ReadAsNumbers) {
  const std::pair<const char16_t*, Hundredths> cases[] = {
      {u"--", 0_g},      {u"--.--", 0_g},  {u" 6.50", 6.5_g}, {u"SN", 0_g},      {u"APROB", 0_g},
      {u"T.E.A.", 0_g},  {u"R1825", 0_g},  {u"10.00", 10_g},  {u" 7", 7_g},      {u"6.666", 6.67_g},
      {u"6.664", 6.66_g}, {u"7abc", 7_g},  {u"", 0_g},        {u"  ", 0_g},      {u"-.-", 0_g},
      {u"  -  -    ", 0_g},
  };
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(valueOf(QString::fromUtf16(text)), expected) << s(QString::fromUtf16(text));
}

// Every writer pads to a fixed width, with zero shown as dashes or blanks. gradeText2D also writes
// 99 as SN, and tertiaryText writes 99, 98 and 97 as a letter followed by a space.
TEST(StoredTexts, WrittenInTheirWidths) {
  EXPECT_EQ(gradeText2(0_g), u"--");
  EXPECT_EQ(gradeText2(7_g), u" 7");
  EXPECT_EQ(gradeText2(10_g), u"10");
  EXPECT_EQ(gradeText2(99_g), u"99");
  EXPECT_EQ(gradeText2D(99_g), u"SN");
  EXPECT_EQ(gradeText2D(0_g), u"--");
  EXPECT_EQ(gradeText2D(8_g), u" 8");
  EXPECT_EQ(gradeText5(0_g), u"--.--");
  EXPECT_EQ(gradeText5(7.5_g), u" 7.50");
  EXPECT_EQ(gradeText5(10_g), u"10.00");
  EXPECT_EQ(gradeText5(0.5_g), u" 0.50");
  EXPECT_EQ(tertiaryText(99_g), u"A ");
  EXPECT_EQ(tertiaryText(98_g), u"P ");
  EXPECT_EQ(tertiaryText(97_g), u"N ");
  EXPECT_EQ(tertiaryText(0_g), u"  ");
  EXPECT_EQ(tertiaryText(7_g), u" 7");
  EXPECT_EQ(tertiaryText(10_g), u"10");
  EXPECT_EQ(dateText(QDate(2024, 3, 5)), u"05-03-2024");
  EXPECT_EQ(dateText(QDate()), u"  -  -    ");
}

TEST(StoredTexts, WrittenBack) {
  EXPECT_EQ(storedFromText2(u"--"), 0_g);
  EXPECT_EQ(storedFromText2(u" 7"), 7_g);
  // SN reads as 99 only with the form-D flag; without it, SN is a non-number and reads zero.
  EXPECT_EQ(storedFromText2(u"SN"), 0_g) << "SN is a grade text only under form D";
  EXPECT_EQ(storedFromText2(u"SN", true), 99_g);
  EXPECT_EQ(storedFromText2(u"--", true), 0_g);
  EXPECT_EQ(storedFromTertiary(u"A "), 99_g);
  EXPECT_EQ(storedFromTertiary(u"P "), 98_g);
  EXPECT_EQ(storedFromTertiary(u"N "), 97_g);
  EXPECT_EQ(storedFromTertiary(u"  "), 0_g);
  EXPECT_EQ(storedFromTertiary(u" 8"), 8_g);
  // Each value written must read back unchanged.
  for (Hundredths v : {0_g, 7_g, 10_g, 97_g, 98_g, 99_g}) EXPECT_EQ(storedFromTertiary(tertiaryText(v)), v);
  for (Hundredths v : {0_g, 1_g, 10_g, 99_g}) EXPECT_EQ(storedFromText2(gradeText2D(v), true), v);
  EXPECT_EQ(dateFromText(u"31-12-2024"), QDate(2024, 12, 31));
  // A blank mask, a mask of the wrong width and an impossible day all give an invalid QDate.
  EXPECT_FALSE(dateFromText(u"  -  -    ").isValid());
  EXPECT_FALSE(dateFromText(u"  -  -  ").isValid());
  EXPECT_FALSE(dateFromText(u"31-02-2024").isValid());
}

TEST(PassMark, AtOrAboveNap) {
  // The default Context passes 6 and fails 5.99, so the test expects its NAP to start at 6.
  Context six;
  Context seven;
  seven.NAP = 7_g;
  EXPECT_TRUE(passes(6_g, six));
  EXPECT_FALSE(passes(5.99_g, six));
  EXPECT_TRUE(passes(6.01_g, six));
  EXPECT_FALSE(passes(6.5_g, seven));
  EXPECT_TRUE(passes(7_g, seven));
}

// Each row holds a code, its number, its five-character label, the group foldAnnual maps it to,
// the finalFormsAU value, and its annual and final words. Group 99 means approved and 98 not
// approved; every other code keeps its own number. TA is the only row whose finalAU (88) differs
// from its group (98).
TEST(SituationCodes, NumbersLabelsGroupsAndWords) {
  struct Case {
    const char16_t* code;
    int number;
    const char16_t* label;
    int folded;  // annual-grade group value
    int finalAU;
    const char16_t* annual;
    const char16_t* final;
  };
  const Case cases[] = {
      {u"SC", 99, u"S/CLF", 99, 99, u"APROB", u"APROB"},  {u"RL", 98, u" RLD ", 98, 98, u"NOAPR", u"--.--"},
      {u"LP", 97, u" LPF ", 98, 98, u"NOAPR", u"--.--"},  {u"RP", 96, u" RPT ", 98, 98, u"NOAPR", u"--.--"},
      {u"EQ", 95, u"EQUIV", 99, 99, u"APROB", u"APROB"},  {u"NA", 94, u"N/APR", 98, 98, u"NOAPR", u"--.--"},
      {u"AC", 93, u"ADCUR", 93, 93, u"EXIMI", u"EXIMI"},  {u"NO", 92, u"NOOPT", 92, 92, u"NOOPT", u"NOOPT"},
      {u"FP", 91, u"F.A.T", 91, 91, u"F.A.T", u"F.A.T"},  {u"CI", 90, u"CICLA", 90, 90, u"CICLA", u"CICLA"},
      {u"EX", 89, u"EXCLU", 89, 89, u"EXCLU", u"EXCLU"},  {u"TA", 88, u" TEA ", 98, 88, u"T.E.A.", u"T.E.A."},
      {u"AA", 87, u"R1825", 99, 99, u"R1825", u"R1825"},  {u"SA", 86, u"R 311", 99, 99, u"R 311", u"R 311"},
  };
  // situationCodes()[i] is compared with row i, so the table must hold exactly these fourteen
  // codes in this order.
  ASSERT_EQ(situationCodes().size(), std::size(cases));
  const Context ctx;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const QString code = QString::fromUtf16(c.code);
    SCOPED_TRACE(s(code));
    EXPECT_EQ(situationCodes()[i].code, code) << "offered in the table's order";
    const SituationCode* found = codeAt(code);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->number, c.number);
    EXPECT_EQ(found->label, QString::fromUtf16(c.label));
    EXPECT_EQ(found->label.size(), 5);
    EXPECT_EQ(found->finalFormsAU, c.finalAU);
    EXPECT_EQ(codeNumbered(Hundredths::whole(c.number)), found);
    EXPECT_EQ(foldAnnual(Hundredths::whole(c.number)), Hundredths::whole(c.folded));
    EXPECT_EQ(isApproved(Hundredths::whole(c.number)), c.folded == 99);
    EXPECT_EQ(isNotApproved(Hundredths::whole(c.number)), c.folded == 98);
    EXPECT_EQ(annualWords(Hundredths::whole(c.number)), QString::fromUtf16(c.annual));
    EXPECT_EQ(finalWords(Hundredths::whole(c.number), ctx), QString::fromUtf16(c.final));
    EXPECT_EQ(periodText(code, 7_g), QString::fromUtf16(c.label));
    EXPECT_EQ(C_COND(code), u"--");
  }
  // Unknown texts find nothing, and 85 lies below the numbered range, which runs from 99 down to
  // 86. Values that are not code numbers fold to themselves.
  EXPECT_EQ(codeAt(u"MB"), nullptr);
  EXPECT_EQ(codeAt(u"--"), nullptr);
  EXPECT_EQ(codeNumbered(85_g), nullptr);
  EXPECT_EQ(foldAnnual(7.5_g), 7.5_g);
  EXPECT_EQ(foldAnnual(0_g), 0_g);
}

TEST(SituationCodes, WordsOfValues) {
  Context nap6;
  Context nap5;
  nap5.NAP = 5_g;
  // A numeric final below the Context's NAP is hidden behind dashes: 5.5 is hidden when NAP is 6
  // and shown when NAP is 5. Passing true shows any nonzero number.
  EXPECT_EQ(finalWords(5.5_g, nap6), u"--.--");
  EXPECT_EQ(finalWords(5.5_g, nap5), u" 5.50");
  EXPECT_EQ(finalWords(5.5_g, nap6, true), u" 5.50") << "forms that store their final show any number";
  EXPECT_EQ(finalWords(0_g, nap6, true), u"--.--");
  EXPECT_EQ(finalWords(98_g, nap6), u"--.--");
  EXPECT_EQ(annualWords(98_g), u"NOAPR");
  EXPECT_EQ(annualWords(0_g), u"--.--");
  EXPECT_EQ(annualWords(5.75_g), u" 5.75");
  EXPECT_EQ(annualWords(85.99_g), u"85.99");
  EXPECT_EQ(periodText(u"MB", 7.5_g), u" 7.50");
  EXPECT_EQ(periodText(u"--", 0_g), u"--.--");
}

TEST(Conversions, CNotaCCondCiclaSacacampo) {
  // With toNumber, C_NOTA returns the number of the code when the code text begins with a table
  // code, and otherwise reads the grade text. With toLabel, it returns the label or the grade text
  // unchanged.
  EXPECT_EQ(C_NOTA(toNumber, u"SC", u"7.50"), 99_g);
  EXPECT_EQ(C_NOTA(toNumber, u"E ", u" 7.50"), 7.5_g);
  EXPECT_EQ(C_NOTA(toNumber, u"MB", u"--.--"), 0_g);
  EXPECT_EQ(C_NOTA(toNumber, u"TAxyz", u"5"), 88_g) << "a code text is tried by its beginning";
  EXPECT_EQ(C_NOTA(toLabel, u"TA", QStringLiteral(" 6.00")), u" TEA ");
  EXPECT_EQ(C_NOTA(toLabel, u"B ", QStringLiteral(" 6.00")), u" 6.00");
  EXPECT_EQ(C_COND(QStringLiteral("SA")), u"--");
  EXPECT_EQ(C_COND(QStringLiteral("MB")), u"MB");
  EXPECT_EQ(C_COND(QStringLiteral("E ")), u"E ");

  // Levels 2 to 5 map to two-letter texts and every other number maps to dashes. In reverse, an
  // unknown text gives 1, the same level as the dashes.
  const std::pair<int, const char16_t*> levels[] = {{1, u"--"}, {2, u"AV"}, {3, u"SA"},
                                                    {4, u"BÁ"}, {5, u"DB"}, {6, u"--"}, {0, u"--"}};
  for (const auto& [n, text] : levels) EXPECT_EQ(CICLA(n), QString::fromUtf16(text)) << n;
  EXPECT_EQ(CICLA(u"--", reverse), 1);
  EXPECT_EQ(CICLA(u"AV", reverse), 2);
  EXPECT_EQ(CICLA(u"SA", reverse), 3);
  EXPECT_EQ(CICLA(u"BÁ", reverse), 4);
  EXPECT_EQ(CICLA(u"DB", reverse), 5);
  EXPECT_EQ(CICLA(u"xx", reverse), 1);

  EXPECT_EQ(SACACAMPO(1), u"Identidad y Convivencia");
  EXPECT_EQ(SACACAMPO(3), u"Matemática");
  EXPECT_EQ(SACACAMPO(4), u"Ciencias Sociales, Ciencias Naturales y Tecnología");
  EXPECT_EQ(SACACAMPO(7), u"Asignaturas del Proyecto Curricular Institucional");
  // Areas outside 1 to 7 give an empty string.
  EXPECT_EQ(SACACAMPO(0), QString());
  EXPECT_EQ(SACACAMPO(8), QString());
}

}  // namespace
