// REG_CAL_ETAPAS (grading form "E"): the stages open in each period, the
// live summative final and the values the save writes.
#include <gtest/gtest.h>

#include "gradeentry/medio_etapas.h"
#include "gradeentry/modicali.h"
#include "medio_fixture.h"

using namespace gradeentry;
using namespace gradeentry::medio;
using namespace mediotest;
using Id = EtapasModel;

namespace {

class Etapas : public MedioTest {};

// Stage 1 holds 7 and 8 and stage 2 holds 6, giving a mean of 7. conduc_1 "MB" is conduct position
// 3.
const Row kRow{.form = QStringLiteral("E"),
               .values = {{QStringLiteral("e1_1"), 7}, {QStringLiteral("e1_2"), 8}, {QStringLiteral("e2_1"), 6},
                          {QStringLiteral("conduc_1"), QStringLiteral("MB")}}};

// With CPZ, only the period's stage opens: stage 1 in period 1, stage 2 in periods 2 and 3, and
// the approval date stays closed. Without CPZ, both stages and the date are open. Code1 is always
// open. The final is editable only in period 2, and CPZ gives it the whole-number picture "99".
TEST_F(Etapas, WithLearningOutcomesOnlyTheCurrentStageIsOpen) {
  struct Case {
    bool cpz;
    int period;
    bool stage1, stage2, date, finalEditable;
  } cases[] = {
      {true, 1, true, false, false, false},
      {true, 2, false, true, false, true},
      {true, 3, false, true, false, false},
      {false, 1, true, true, true, false},
      {false, 2, true, true, true, true},
      {false, 3, true, true, true, false},
  };
  const Opening o = open(kRow);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "cpz " << c.cpz << " period " << c.period);
    Opening oc = o;
    oc.ctx.CPZ = c.cpz;
    oc.period = c.period;
    auto m = std::make_unique<EtapasModel>(oc, false);
    m->start();
    for (int id : {101, 106, int(Id::Conduct1), int(Id::Achieved1), int(Id::Pending1)})
      EXPECT_EQ(m->enabled(id), c.stage1) << id;
    for (int id : {201, 206, int(Id::Conduct2), int(Id::Achieved2), int(Id::Pending2)})
      EXPECT_EQ(m->enabled(id), c.stage2) << id;
    EXPECT_TRUE(m->enabled(Id::Code1));
    EXPECT_EQ(m->enabled(Id::ApprovalDate), c.date);
    EXPECT_EQ(!m->readOnly(Id::Final), c.finalEditable);
    EXPECT_EQ(m->field(Id::Final)->picture, c.cpz ? QStringLiteral("99") : QStringLiteral("99.99"));
  }
}

// The third argument is the over-limit flag; false lets the final follow the grades. After 102
// becomes 9 the grades are 7, 9 and 6, a mean of 7.33, shown as 7.5. A 4 in stage 2 clears the
// final to zero.
TEST_F(Etapas, TheFinalFollowsTheGradesAsTheyAreTyped) {
  auto m = model<EtapasModel>(kRow, 2, false);
  ASSERT_TRUE(m->followsGrades());
  // The strict mean of the twelve grades, in half points: 7, 8 and 6.
  EXPECT_EQ(number(*m, Id::Final), Hundredths::whole(7));
  m->store(102, g(9));
  m->changed(102);
  EXPECT_EQ(number(*m, Id::Final), Hundredths::fromDouble(7.5));  // 7.33
  EXPECT_TRUE(m->takeRepaints().contains(Id::Final));
  // A grade below the pass mark leaves the stage without a final.
  m->store(203, g(4));
  m->changed(203);
  EXPECT_EQ(number(*m, Id::Final), Hundredths());
}

// Once over the absence limit the final is zero, and typing a 10 leaves it at zero.
TEST_F(Etapas, OverTheAbsenceLimitTheFinalIsZeroAndStaysSo) {
  auto m = model<EtapasModel>(kRow, 2, true);
  EXPECT_FALSE(m->followsGrades());
  EXPECT_EQ(number(*m, Id::Final), Hundredths());
  m->store(101, g(10));
  m->changed(101);
  EXPECT_EQ(number(*m, Id::Final), Hundredths());
}

// With p_reinc 1, two absences are over the limit, and makeModel counts them itself, so the final
// is zero. The same row with CPZ skips the count and gets a final above zero.
TEST_F(Etapas, TheAbsenceLimitIsCountedWithoutLearningOutcomesOnly) {
  Row row = kRow;
  row.level = {{QStringLiteral("p_reinc"), 1.0}, {QStringLiteral("s_reinc"), 5.0}};
  const Opening o = open(row, 2);
  insert(QStringLiteral("t_faltas"), {{QStringLiteral("colegio"), entrytest::kSchool}, {QStringLiteral("codigo"), 1},
                                      {QStringLiteral("nombre"), QStringLiteral("INASISTENCIA")}});
  for (int d = 1; d <= 2; ++d)
    insert(QStringLiteral("ausentes"), {{QStringLiteral("colegio"), entrytest::kSchool},
                                        {QStringLiteral("codigo"), doc(1)},
                                        {QStringLiteral("fecha"), QDate(2026, 4, d)},
                                        {QStringLiteral("codi_falta"), 1},
                                        {QStringLiteral("cantidad"), 1.0}});
  auto over = makeModel(DialogKind::Etapas, o);
  ASSERT_TRUE(over);
  EXPECT_EQ(number(*over, Id::Final), Hundredths());
  Opening withOutcomes = o;
  withOutcomes.ctx.CPZ = true;
  auto outcomes = makeModel(DialogKind::Etapas, withOutcomes);
  EXPECT_GT(number(*outcomes, Id::Final), Hundredths());
}

// Under CPZ a stored 7.6 shows as 8 in the "99" picture. The final stops following the grades, so
// typing a 10 keeps it at 8.
TEST_F(Etapas, WithLearningOutcomesAStoredDefinitiveIsShownRoundedAndKept) {
  Opening o = open(kRow, 2);
  o.ctx.CPZ = true;
  sheet_.rows[0].set(grading::medio::finalValue, Hundredths::fromDouble(7.6));
  EtapasModel m(o, false);
  m.start();
  EXPECT_FALSE(m.followsGrades());
  EXPECT_EQ(number(m, Id::Final), Hundredths::whole(8));
  m.store(101, g(10));
  m.changed(101);
  EXPECT_EQ(number(m, Id::Final), Hundredths::whole(8));
}

// Conduct2 choice 2 is stored as "E", without the blank its scale text carries. The untouched e1_2
// is written again as "8.00", and the achieved and pending texts go to rasgos_2 and rasgos_2pe.
// The sheet row shows e2_4 as " 9", two characters wide.
TEST_F(Etapas, SavesGradesConductAndTexts) {
  auto m = model<EtapasModel>(kRow, 2, false);
  EXPECT_EQ(m->value(Id::Conduct1).toInt(), 3);  // "MB"
  EXPECT_EQ(m->caption(Id::Sixth1), QStringLiteral("Calificación 6"));
  EXPECT_EQ(m->caption(MedioModel::Heading), QStringLiteral("Asignatura: MATEMÁTICA"));
  edit(*m, 204, g(9));
  edit(*m, Id::Conduct2, 2);  // "E "
  edit(*m, Id::Achieved2, QStringLiteral("Resuelve ecuaciones"));
  edit(*m, Id::Pending2, QStringLiteral("Funciones"));
  EXPECT_TRUE(m->pressed(Id::Save));
  EXPECT_TRUE(m->saved());
  EXPECT_EQ(stored(QStringLiteral("e2_4")), QStringLiteral("9.00"));
  EXPECT_EQ(stored(QStringLiteral("e1_2")), QStringLiteral("8.00"));
  EXPECT_EQ(stored(QStringLiteral("conduc_1")), QStringLiteral("MB"));
  EXPECT_EQ(stored(QStringLiteral("conduc_2")), QStringLiteral("E"));
  EXPECT_EQ(stored(QStringLiteral("rasgos_2")), QStringLiteral("Resuelve ecuaciones"));
  EXPECT_EQ(stored(QStringLiteral("rasgos_2pe")), QStringLiteral("Funciones"));
  EXPECT_EQ(sheetRow().text(grading::medio::e2_4), QStringLiteral(" 9"));
}

}  // namespace
