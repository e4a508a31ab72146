// The grade row of every level and layout built from a real grade-table row.
#include <gtest/gtest.h>

#include "gradebook/armamatrix.h"
#include "gradebook/opening.h"
#include "grading/averages.h"
#include "grading/texts.h"
#include "kit/db/server.h"
#include "school.h"

using namespace Qt::StringLiterals;
using grading::GradeRow;
using grading::GradeRows;
using grading::Hundredths;

namespace gradebooktest {
namespace {

// Fixture that loads one stored grade row, runs ARMAMATRIXW on it and hands back the single
// GradeRow it builds, so each test can check element texts by position.
class ArmaMatrix : public SchoolTest {
 protected:
  // The row of a grade table as ARMAMATRIXW builds it from its stored row.
  GradeRow build(QChar level, qlonglong id, QChar form = u'T', const kit::db::Record& subject = {},
                 const grading::AreaList& areas = {}) {
    // The level picks the grade table, so the same id can be read from the table of any of the
    // four levels.
    const QString table = gradebook::gradeTable(level);
    auto q = central().query(u"SELECT * FROM " + table + u" WHERE sql_rowid=" + QString::number(id));
    // EXPECT rather than ASSERT, so a missing row is reported but the call below still runs on the
    // empty query.
    EXPECT_EQ(q->rowCount(), 1);
    // Only the school, system date, form and area list are set; each other rule keeps its default.
    gradebook::RowRules rules;
    rules.ctx.CODI_COLEGIO = kSchool;
    rules.ctx.FECHASIS = kToday;
    rules.form = form;
    rules.areas = &areas;
    GradeRows rows;
    gradebook::ARMAMATRIXW(*q, rows, u"APÉREZ, ANA"_s, doc(1), subject, level, rules, planCode(level), u"01M"_s,
                           u"0  "_s);
    EXPECT_EQ(rows.size(), 1u);
    // A blank Inicial row stands in when nothing was built, so the element checks fail instead of
    // calling front() on an empty list.
    return rows.empty() ? GradeRow(grading::Layout::Inicial) : rows.front();
  }

  // Fetches the materias record whose decual and codigo match, to pass as the subject to build.
  kit::db::Record subjectRow(const QString& kind, const QString& code) {
    return central()
        .query(u"SELECT * FROM materias WHERE decual='" + kind + u"' and codigo='" + code + u"'")
        ->record();
  }

  // One expected text, keyed by its element number in the row.
  struct Expect {
    int element;
    QString text;
  };
  // The element number is streamed into each failure message, so a mismatch names the position
  // that broke.
  static void expectTexts(const GradeRow& row, std::initializer_list<Expect> expected) {
    for (const Expect& e : expected) EXPECT_EQ(row.text(e.element), e.text) << "element " << e.element;
  }
};

TEST_F(ArmaMatrix, EveryLayoutSharesTheKeyNameDivisionStatusAndChangedFlag) {
  subject(u'L', u"201"_s, u"MATEMÁTICA"_s);
  // Each level's row comes from its own table with the same subject code.
  for (QChar level : {u'I', u'P', u'M', u'T'}) {
    SCOPED_TRACE(std::string(1, char(level.unicode())));
    const GradeRow row = build(level, grade(level, 1, u"L201"_s), u'T', subjectRow(u"L"_s, u"201"_s));
    // Row width depends on the layout: Primary 56 elements, Secondary 75, and 51 for both
    // Kindergarten and Tertiary.
    EXPECT_EQ(row.size(), level == u'P' ? 56 : level == u'M' ? 75 : 51);
    expectTexts(row, {{1, u"APÉREZ, ANA"_s}, {2, doc(1)}, {49, u"01M"_s}, {51, u"0  "_s}});
    // The key joins the document, the subject code and the level's plan code, and comes to 27
    // characters at every level.
    EXPECT_EQ(row.key(), doc(1) + u"L201" + planCode(level));
    EXPECT_EQ(row.key().size(), 27);
    EXPECT_FALSE(row.changed());
    EXPECT_GT(row.rowId(), 0);
  }
}

// Form ' ' with a subject whose area is 2: elements 3 and 4 come from the grade row, 5 and 6 from
// the subject record, and 9 is SACACAMPO of that area number.
TEST_F(ArmaMatrix, KindergartenRowTakesTheAreaTextsFromItsSubject) {
  subject(u'I', u"002"_s, u"LENGUA"_s, {{u"adicional"_s, u"Escucha y comenta cuentos."_s}, {u"area"_s, 2}});
  const qlonglong id = grade(u'I', 1, u"I002"_s, {{u"a_1"_s, u"Logró escuchar."_s}, {u"a_2"_s, u"En proceso."_s}});
  const GradeRow row = build(u'I', id, u' ', subjectRow(u"I"_s, u"002"_s));
  expectTexts(row, {{3, u"Logró escuchar."_s},
                    {4, u"En proceso."_s},
                    {5, u"Escucha y comenta cuentos."_s},
                    {6, u"2"_s},
                    {8, doc(1)},
                    {9, grading::SACACAMPO(2)}});
  EXPECT_EQ(row.at(7).toLongLong(), id);
}

// Under form 'O' the stage texts and the Individual Pedagogical Plan (ppi) fields share the row
// with the valuations.
TEST_F(ArmaMatrix, PrimaryRowHoldsValuationsStageTextsAndPpi) {
  subject(u'L', u"101"_s, u"LENGUA"_s, {{u"digito"_s, u"1"_s}});
  const qlonglong id = grade(u'P', 1, u"L101"_s,
                             {{u"e_1"_s, u"MB"_s}, {u"e_2"_s, u"NS"_s}, {u"e_3"_s, u"--"_s}, {u"definitiva"_s, u"S "_s},
                              {u"recupera"_s, u"AC"_s}, {u"rasgos_1"_s, u"Contenidos 1"_s}, {u"rasgos_5pe"_s, u"Pendientes 2"_s},
                              {u"ppi_1"_s, 1}, {u"ppi_texto_2"_s, u"Plan 2"_s}, {u"sintesis"_s, u"Síntesis"_s}});
  const GradeRow row = build(u'P', id, u'O', subjectRow(u"L"_s, u"101"_s));
  expectTexts(row, {{3, u"MB"_s}, {4, u"NS"_s}, {5, u"--"_s}, {6, u"S "_s}, {7, u"1"_s}, {8, u"AC"_s},
                    {9, u"LENGUA"_s}, {11, u"Contenidos 1"_s}, {20, u"Pendientes 2"_s}, {55, u"Plan 2"_s},
                    {56, u"Síntesis"_s}});
  // ppi_1 stored as 1 sets flag 52, and flag 54 stays false.
  EXPECT_TRUE(row.flag(52));
  EXPECT_FALSE(row.flag(54));
  EXPECT_EQ(row.at(10).toLongLong(), id);
}

// Stored marks 0, 99, 97 and 98 do not print as numbers: 0 prints as two blanks, 99 as "A ", 97 as
// "N " and 98 leaves element 7 empty, while 10 prints as "10".
TEST_F(ArmaMatrix, TertiaryMarksTakeTheirLettersAndBlanks) {
  subject(u'L', u"301"_s, u"PEDAGOGÍA"_s);
  const qlonglong id = grade(u'T', 1, u"L301"_s,
                             {{u"p1"_s, 0}, {u"p2"_s, 99}, {u"p3"_s, 97}, {u"p4"_s, 10}, {u"p5"_s, 98}, {u"ief"_s, 7},
                              {u"definitiva"_s, 8}, {u"asiste"_s, 2}, {u"fechaprob"_s, QDate(2026, 12, 3)},
                              {u"etapa"_s, 1}, {u"condicion"_s, u"REG."_s}});
  const GradeRow row = build(u'T', id, u'T', subjectRow(u"L"_s, u"301"_s));
  // Single-digit values are right-aligned in two characters (7 gives " 7"), and the approval date
  // prints as day-month-year with dashes.
  expectTexts(row, {{3, u"  "_s}, {4, u"A "_s}, {5, u"N "_s}, {6, u"10"_s}, {7, QString()}, {8, u"P "_s},
                    {16, u" 7"_s}, {20, u" 8"_s}, {15, u"2"_s}, {17, u"03-12-2026"_s}, {18, u"1"_s},
                    {19, u"REG."_s}, {35, u"PEDAGOGÍA"_s}, {12, QString()}});
  EXPECT_EQ(row.at(36).toLongLong(), id);
}

// The row is built with no subject record, so only the grade fields decide the texts.
TEST_F(ArmaMatrix, SecondaryPartialGradesShowSnOnlyUnderFormD) {
  const qlonglong id =
      grade(u'M', 1, u"L201"_s, {{u"e1_1"_s, 7}, {u"e1_3"_s, 0}, {u"e1_5"_s, 99}, {u"e1_6"_s, 99}, {u"e2_1"_s, 99},
                                 {u"e3_1"_s, 99}, {u"e_7"_s, 99}, {u"numolet"_s, u"N"_s}});
  struct Case {
    QChar form;
    QString e1_3, e1_5, e1_6, e2_1, e3_1, e_7;
  };
  // Under form D a stored 99 shows "SN" in e1_5, e2_1 and e_7 but stays "99" in e1_6 and e3_1; a
  // stored 0 shows "--" under both forms.
  for (const Case& c : {Case{u'T', u"--"_s, u"99"_s, u"99"_s, u"99"_s, u"99"_s, u"99"_s},
                        Case{u'D', u"--"_s, u"SN"_s, u"99"_s, u"SN"_s, u"99"_s, u"SN"_s}}) {
    SCOPED_TRACE(std::string(1, char(c.form.unicode())));
    const GradeRow row = build(u'M', id, c.form);
    // Form D also switches the layout to MedioD.
    EXPECT_EQ(row.layout(), c.form == u'D' ? grading::Layout::MedioD : grading::Layout::Medio);
    expectTexts(row, {{3, u" 7"_s}, {5, c.e1_3}, {7, c.e1_5}, {8, c.e1_6}, {11, c.e2_1}, {35, c.e3_1}, {67, c.e_7}});
  }
}

// The expected period, annual and final results are not written out by hand. The test reruns
// FUNPROME on the same stored row and checks that ARMAMATRIXW copies those results into elements
// 10, 18, 42, 19, 25 and 26.
TEST_F(ArmaMatrix, SecondaryNumericRowCarriesTheGradingRulesResults) {
  subject(u'L', u"201"_s, u"MATEMÁTICA"_s);
  const QVariantMap values{{u"numolet"_s, u"N"_s},     {u"e1_1"_s, 7},         {u"e1_2"_s, 8},
                           {u"e1_3"_s, 6},             {u"e2_1"_s, 5},         {u"e2_2"_s, 4},
                           {u"e3_1"_s, 9},             {u"e3_2"_s, 9},         {u"conduc_1"_s, u"MB"_s},
                           {u"conduc_2"_s, u"B "_s},   {u"conduc_3"_s, u"--"_s}, {u"coloquio"_s, 6.5},
                           {u"complement"_s, 0},       {u"fechaexa"_s, QDate(2026, 12, 15)},
                           {u"libfolcol"_s, u"00012045"_s}, {u"eo_c"_s, 7.25}, {u"areaomodu"_s, QVariant()},
                           {u"rasgos_1"_s, u"Rasgos 1"_s}, {u"R343_2"_s, u"R343"_s}, {u"sintesis"_s, u"Fin"_s}};
  const qlonglong id = grade(u'M', 1, u"L201"_s, values);
  const GradeRow row = build(u'M', id, u'T', subjectRow(u"L"_s, u"201"_s));

  auto q = central().query(u"SELECT * FROM medio WHERE sql_rowid=" + QString::number(id));
  grading::Context ctx;
  ctx.CODI_COLEGIO = kSchool;
  ctx.FECHASIS = kToday;
  // No subject and no areas are passed here, matching the empty area list that build passes.
  const grading::Funprome f = grading::FUNPROME(ctx, {}, u'T', grading::MedioValues::fromQuery(*q), {}, {}, doc(1));
  expectTexts(row, {{10, f.periodText[0]}, {18, f.periodText[1]}, {42, f.periodText[2]}, {19, f.annualText},
                    {25, f.finalText}});
  EXPECT_EQ(row.value(26), f.final);
  // Guards against the comparison passing only because both sides are empty.
  EXPECT_FALSE(f.periodText[0].isEmpty());
  // Decimals print padded to width 5 with two places (6.5 gives " 6.50"). A complement of 0 prints
  // "--.--", and a null areaomodu prints four blanks.
  expectTexts(row, {{9, u"MB"_s},        {17, u"B "_s},        {20, u" 6.50"_s},  {30, u"--.--"_s},
                    {21, u"15-12-2026"_s}, {34, u"00012045"_s}, {28, u"    "_s},  {33, u"N"_s},
                    {44, u"Rasgos 1"_s},  {47, u"MATEMÁTICA"_s}, {56, u"R343"_s}, {75, u"Fin"_s},
                    {50, u"2026"_s}});
  // eo_c 7.25 is kept as 725 hundredths.
  EXPECT_EQ(row.value(27), Hundredths::raw(725));
  EXPECT_EQ(row.at(48).toLongLong(), id);
}

TEST_F(ArmaMatrix, LettersAndAdultsKeepTheirTextsAndMarkNoFinal) {
  struct Case {
    QString kind;
    double definitiva;
    QString final;
  };
  // Where the final shows: kinds U and A show no final for 92 or 98, and kind L shows none for 0.
  // Kind L with 92 shows "92.00", and kind A with 7.5 shows " 7.50".
  for (const Case& c : {Case{u"U"_s, 92, u"--.--"_s}, Case{u"L"_s, 92, u"92.00"_s}, Case{u"A"_s, 98, u"--.--"_s},
                        Case{u"L"_s, 0, u"--.--"_s}, Case{u"A"_s, 7.5, u" 7.50"_s}}) {
    SCOPED_TRACE(c.kind.toStdString() + ' ' + std::to_string(c.definitiva));
    const qlonglong id =
        grade(u'M', 1, u"L205"_s,
              {{u"numolet"_s, c.kind}, {u"definitiva"_s, c.definitiva}, {u"l1_1"_s, u"MB"_s}, {u"r3"_s, u"B "_s},
               {u"pl_2"_s, u"S "_s}, {u"pf"_s, u"APROB"_s}, {u"l3_3"_s, u"E "_s}, {u"e_1"_s, 6}, {u"e_7"_s, 3},
               {u"e_8"_s, 1}, {u"coloquio"_s, 0}});
    const GradeRow row = build(u'M', id, u'A');
    EXPECT_EQ(row.layout(), grading::Layout::MedioLetras);
    expectTexts(row, {{3, u"MB"_s}, {8, u"B "_s}, {18, u"S "_s}, {19, u"APROB"_s}, {37, u"E "_s}, {40, u"--"_s},
                      {61, u" 6"_s}, {67, grading::CICLA(3)}, {68, u"--"_s}, {20, u"--.--"_s}, {25, c.final}});
    // Whatever the text in element 25, the numeric final in element 26 is zero for every kind.
    EXPECT_TRUE(row.value(26).isZero());
  }
}

// Level 'X' has no layout, so ARMAMATRIXW appends nothing to the list.
TEST_F(ArmaMatrix, NoLayoutNoRow) {
  const qlonglong id = grade(u'M', 1, u"L201"_s);
  auto q = central().query(u"SELECT * FROM medio WHERE sql_rowid=" + QString::number(id));
  GradeRows rows;
  gradebook::ARMAMATRIXW(*q, rows, u"A"_s, doc(1), {}, u'X', {}, planCode(u'M'), u"01M"_s, QString());
  EXPECT_TRUE(rows.empty());
}

}  // namespace
}  // namespace gradebooktest
