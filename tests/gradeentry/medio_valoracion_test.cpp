// VALORACION_M (grading form "O" at the secondary level): the codes of the
// stages, the numeric valuations by course form and school, and the stage views.
#include <gtest/gtest.h>

#include "gradeentry/medio_common.h"
#include "gradeentry/medio_valoracion.h"
#include "medio_fixture.h"
#include "shell/state.h"

using namespace gradeentry;
using namespace gradeentry::medio;
using namespace mediotest;
using Id = ValoracionMModel;

namespace {

class ValoracionM : public MedioTest {
 protected:
  // Forces the row's report to "O" before opening it, so every model here is the VALORACION_M
  // form. A non-empty school replaces CODI_COLEGIO only in this opening's context, after open()
  // has filled it. start() runs before the model is returned, so each test begins with the stage
  // for its period already shown.
  std::unique_ptr<ValoracionMModel> valuation(Row row, int period, const QString& school = QString()) {
    row.report = QStringLiteral("O");
    Opening o = open(row, period);
    if (!school.isEmpty()) o.ctx.CODI_COLEGIO = school;
    auto m = std::make_unique<ValoracionMModel>(o);
    m->start();
    return m;
  }
};

// Stage 1 has grades 8 and 6 and stage 2 has grade 7. The tests derive their numbers from these:
// for course form C the means are (8+6)/2 = 7 and 7/1 = 7, and at school "0071" the typed values
// are read back as 8 and 7.
const QVariantMap kGrades{{QStringLiteral("e1_1"), 8}, {QStringLiteral("e1_2"), 6}, {QStringLiteral("e2_1"), 7},
                          {QStringLiteral("conduc_1"), QStringLiteral("NO")},
                          {QStringLiteral("conduc_2"), QStringLiteral("MB")},
                          {QStringLiteral("rasgos_1"), QStringLiteral("Números enteros")}};

// At period 1, stage 1 is shown. conduc_1 "NO" gives kNoCode, while conduc_2 "MB" gives kNoneCode.
// List text 21 comes from rasgos_1.
TEST_F(ValoracionM, StagesShowTheirCodeAndValuation) {
  auto m = valuation({.form = QStringLiteral("T"), .values = kGrades}, 1);
  EXPECT_EQ(m->resource(), QStringLiteral("VALORACION_M"));
  EXPECT_EQ(m->caption(Id::Heading), QStringLiteral("Asignatura: MATEMÁTICA"));
  EXPECT_EQ(m->value(Id::Code1).toInt(), kNoCode);
  EXPECT_EQ(m->value(Id::Code2).toInt(), kNoneCode);  // a conduct mark is no code
  EXPECT_EQ(m->lists().text(21), QStringLiteral("Números enteros"));
  EXPECT_EQ(m->shownStage(), 1);
  for (int id : {int(Id::Valuation1), int(Id::Code1)}) EXPECT_TRUE(m->visible(id)) << id;
  for (int id : {int(Id::Valuation2), int(Id::Code2), int(Id::FinalValue), int(Id::FinalLabel)})
    EXPECT_FALSE(m->visible(id)) << id;
  // A stage change is stored and then announced with changed(). The views switch only after
  // changed(), and the observations period follows the shown stage.
  m->store(Id::Stage, 2);
  m->changed(Id::Stage);
  EXPECT_EQ(m->shownStage(), 2);
  EXPECT_EQ(m->observationsPeriod(), 2);
  for (int id : {int(Id::Valuation1), int(Id::Code1)}) EXPECT_FALSE(m->visible(id)) << id;
  for (int id : {int(Id::Valuation2), int(Id::Code2), int(Id::FinalValue), int(Id::FinalLabel)})
    EXPECT_TRUE(m->visible(id)) << id;
  EXPECT_TRUE(m->enabled(Id::Synthesis));
}

// Form C at period 2 at the default school: both stage valuations are the row's means (7 and 7),
// all three numbers are read only, and the legend is hidden.
TEST_F(ValoracionM, OtherSchoolsShowTheRowsAveragesReadOnly) {
  // Course form C: the period means of the row's grades.
  auto c = valuation({.form = QStringLiteral("C"), .values = kGrades}, 2);
  EXPECT_EQ(number(*c, Id::Valuation1), Hundredths::whole(7));
  EXPECT_EQ(number(*c, Id::Valuation2), Hundredths::whole(7));
  for (int id : {int(Id::Valuation1), int(Id::Valuation2), int(Id::FinalValue)}) EXPECT_TRUE(c->readOnly(id)) << id;
  EXPECT_FALSE(c->visible(Id::Legend));
}

// For form T at the default school, the first stage, the second stage and the final all show the
// sheet row's finalValue, whatever the stage grades are.
TEST_F(ValoracionM, OtherCourseFormsShowTheFinalInBothStages) {
  auto t = valuation({.form = QStringLiteral("T"), .values = kGrades}, 2);
  const Hundredths final = sheetRow().value(grading::medio::finalValue);
  EXPECT_EQ(number(*t, Id::Valuation1), final);
  EXPECT_EQ(number(*t, Id::Valuation2), final);
  EXPECT_EQ(number(*t, Id::FinalValue), final);
}

// At school "0071" at period 1, the stage-1 and final valuations are typed and the stage-2
// valuation stays read only. The picture "99" allows two digits, yet "11" is refused. For year 2
// the legend is shown with its three bands.
TEST_F(ValoracionM, ThreeSchoolsTypeTheStageAndFinalValuations) {
  auto m = valuation({.form = QStringLiteral("T"), .values = kGrades, .year = 2}, 1, QStringLiteral("0071"));
  EXPECT_FALSE(m->readOnly(Id::Valuation1));
  EXPECT_FALSE(m->readOnly(Id::FinalValue));
  EXPECT_TRUE(m->readOnly(Id::Valuation2));
  EXPECT_EQ(m->field(Id::Valuation1)->picture, QStringLiteral("99"));
  EXPECT_FALSE(m->accepts(Id::FinalValue, QStringLiteral("11")));
  EXPECT_EQ(number(*m, Id::Valuation1), Hundredths::whole(8));
  EXPECT_EQ(number(*m, Id::Valuation2), Hundredths::whole(7));
  EXPECT_TRUE(m->visible(Id::Legend));
  EXPECT_EQ(m->caption(Id::Legend),
            QStringLiteral("Aprobado Muy Satisfactoriamente -> 10 ó 9\r\nAprobado -> 8 ó 7\r\nEn Proceso -> menos de 7"));
}

// Same form at school "0066" but year 3: the legend stays hidden.
TEST_F(ValoracionM, TheLegendIsForTheFirstTwoYearsOnly) {
  auto m = valuation({.form = QStringLiteral("T"), .values = kGrades, .year = 3}, 1, QStringLiteral("0066"));
  EXPECT_FALSE(m->visible(Id::Legend));
}

// Form R at school "0095" hides every number and label but keeps both codes visible in either
// stage. The legend shows in stage 1 and is gone after switching to stage 2.
TEST_F(ValoracionM, CourseFormRHidesTheNumbersAndShowsBothCodes) {
  auto m = valuation({.form = QStringLiteral("R"), .values = kGrades, .year = 1}, 1, QStringLiteral("0095"));
  ASSERT_TRUE(m->hidesNumbers());
  for (int id : {int(Id::ValuationLabel), int(Id::Valuation1), int(Id::Valuation2), int(Id::FinalValue),
                 int(Id::FinalLabel)})
    EXPECT_FALSE(m->visible(id)) << id;
  EXPECT_TRUE(m->visible(Id::Code1));
  EXPECT_TRUE(m->visible(Id::Code2));
  EXPECT_TRUE(m->visible(Id::Legend));
  m->store(Id::Stage, 2);
  m->changed(Id::Stage);
  EXPECT_TRUE(m->visible(Id::Code1));
  EXPECT_TRUE(m->visible(Id::Code2));
  EXPECT_FALSE(m->visible(Id::Legend));
}

// conduc_1 is "--" so that only the stage-2 code is chosen. Control 206's text is saved to
// rasgos_4pe, and the untouched rasgos_1 is written back unchanged.
TEST_F(ValoracionM, SavingWritesTheCodesAndTexts) {
  QVariantMap v = kGrades;
  v[QStringLiteral("conduc_1")] = QStringLiteral("--");
  auto m = valuation({.form = QStringLiteral("T"), .values = v}, 2);
  edit(*m, Id::Code2, 2);  // "SC"
  edit(*m, 206, QStringLiteral("Proporcionalidad"));
  EXPECT_TRUE(m->pressed(Id::Save));
  EXPECT_EQ(stored(QStringLiteral("rasgos_4pe")), QStringLiteral("Proporcionalidad"));
  EXPECT_EQ(stored(QStringLiteral("rasgos_1")), QStringLiteral("Números enteros"));
  EXPECT_EQ(stored(QStringLiteral("conduc_2")), QStringLiteral("SC"));
}

// The shell-wide school is set to "0071" before the save, matching the model's context. The typed
// 9 and 8 are read back as right-aligned two-character texts in e1_1 and e2_1, and the final 8
// also goes to finalValue.
TEST_F(ValoracionM, ThreeSchoolsSaveTheirTypedValuations) {
  QVariantMap v = kGrades;
  v[QStringLiteral("conduc_1")] = QStringLiteral("--");
  auto m = valuation({.form = QStringLiteral("T"), .values = v}, 2, QStringLiteral("0071"));
  edit(*m, Id::Valuation1, g(9));
  edit(*m, Id::FinalValue, g(8));
  shell::state().CODI_COLEGIO = QStringLiteral("0071");
  EXPECT_TRUE(m->pressed(Id::Save));
  EXPECT_EQ(sheetRow().text(grading::medio::e1_1), QStringLiteral(" 9"));
  EXPECT_EQ(sheetRow().text(grading::medio::e2_1), QStringLiteral(" 8"));
  EXPECT_EQ(sheetRow().value(grading::medio::finalValue), Hundredths::whole(8));
}

}  // namespace
