// REG_CAL_MEDIO_MODULOS: the module's grade from its partial grades and the
// approval date that follows it.
#include <gtest/gtest.h>

#include "gradeentry/medio_common.h"
#include "gradeentry/medio_modulos.h"
#include "medio_fixture.h"

using namespace gradeentry;
using namespace gradeentry::medio;
using namespace mediotest;
using Id = ModulosModel;

namespace {

class Modulos : public MedioTest {};

// Form C module M301 has partial grades 7, 7 and 8 in slots 101, 102 and 107. Its saved module
// grade of 7.5 is shown on opening instead of being worked out again.
const Row kModule{.form = QStringLiteral("C"),
                  .values = {{QStringLiteral("areaomodu"), QStringLiteral("M301")}, {QStringLiteral("e1_1"), 7},
                             {QStringLiteral("e1_2"), 7}, {QStringLiteral("e2_1"), 8},
                             {QStringLiteral("notamodu"), 7.5}}};

TEST_F(Modulos, TheGradeIsTheMeanRaisedToTheNextHalfPoint) {
  auto m = model<ModulosModel>(kModule, 2);
  EXPECT_EQ(m->caption(Id::Caption), QStringLiteral("Calificaciones parciales del Módulo"));
  // Partial grades 7, 7 and 8 (slots 1, 2 and 7): 7.33 shows as the 7.5 it was saved as.
  EXPECT_EQ(number(*m, Id::Average), Hundredths::fromDouble(7.5));
  EXPECT_TRUE(m->readOnly(Id::Average));
  EXPECT_TRUE(m->enabled(Id::ApprovalDate));
  struct Step {
    int id;
    double grade;
    double average;
    bool date;
  } steps[] = {
      {102, 0, 7.5, true},   // 7 and 8
      {107, 3, 5.0, false},  // 7 and 3
      {107, 4, 5.5, false},
      {101, 0, 4.0, false},
      {105, 9, 6.5, true},
  };
  for (const Step& s : steps) {
    m->store(s.id, g(s.grade));
    m->changed(s.id);
    EXPECT_EQ(number(*m, Id::Average), Hundredths::fromDouble(s.average)) << s.id << " " << s.grade;
    EXPECT_EQ(m->enabled(Id::ApprovalDate), s.date) << s.id << " " << s.grade;
  }
  EXPECT_TRUE(m->takeRepaints().contains(Id::Average));
}

TEST_F(Modulos, WithoutGradesTheDateStaysClosed) {
  auto m = model<ModulosModel>({.form = QStringLiteral("C"), .values = {{QStringLiteral("areaomodu"), QStringLiteral("M301")}}},
                               1);
  EXPECT_EQ(number(*m, Id::Average), Hundredths());
  EXPECT_FALSE(m->enabled(Id::ApprovalDate));
}

// Code 4 closes the conduct and kNoneCode reopens it. After the level's si_conduct is set to
// false, a model built on the same opening keeps the conduct closed even with kNoneCode.
TEST_F(Modulos, ACodeClosesTheConduct) {
  auto m = model<ModulosModel>(kModule, 1);
  EXPECT_TRUE(m->enabled(Id::Conduct));
  edit(*m, Id::Code, 4);
  EXPECT_FALSE(m->enabled(Id::Conduct));
  edit(*m, Id::Code, kNoneCode);
  EXPECT_TRUE(m->enabled(Id::Conduct));
  sheet_.level.set(QStringLiteral("si_conduct"), false);
  ModulosModel closed(m->opening());
  closed.start();
  EXPECT_FALSE(closed.enabled(Id::Conduct));
  edit(closed, Id::Code, kNoneCode);
  EXPECT_FALSE(closed.enabled(Id::Conduct));
}

// Saving in period 2 rewrites notamodu and the partial grades with their loaded values, 7.50 and
// 8.00, and puts the traits into rasgos_1.
TEST_F(Modulos, OpeningAndSavingKeepsTheModulesGrade) {
  auto m = model<ModulosModel>(kModule, 2);
  edit(*m, Id::Traits, QStringLiteral("Trabaja en equipo"));
  EXPECT_TRUE(m->pressed(Id::Save));
  EXPECT_EQ(stored(QStringLiteral("notamodu")), QStringLiteral("7.50"));
  EXPECT_EQ(stored(QStringLiteral("rasgos_1")), QStringLiteral("Trabaja en equipo"));
  EXPECT_EQ(stored(QStringLiteral("e2_1")), QStringLiteral("8.00"));
  EXPECT_EQ(stored(QStringLiteral("fechaexa")), QStringLiteral("2026-12-11"));
}

}  // namespace
