// The adults' dialogs: REG_CAL_MEDIO_ADULTOS (kind "A", typed letter
// grades) and REG_CAL_MEDIO_ADULTOS_1 (kind "U", modules).
#include <gtest/gtest.h>

#include "gradeentry/medio_adultos.h"
#include "gradeentry/medio_common.h"
#include "kit/gui/ending.h"
#include "medio_fixture.h"
#include "scripted_user.h"
#include "shell/inactivity.h"
#include "shell/state.h"

using namespace gradeentry;
using namespace gradeentry::medio;
using namespace mediotest;

namespace {

// Every test in this fixture ends with kit::gui::restartProgram, which runs before MedioTest's own
// TearDown.
class Adultos : public MedioTest {
 protected:
  void TearDown() override {
    kit::gui::restartProgram();
    MedioTest::TearDown();
  }
  // A signed-in teacher idle for more than 300 s: the next check asks the password.
  void idle() {
    shell::state().signedIn = true;
    shell::rememberPassword(QStringLiteral("Secreta1"));
    shell::OMAIN().mESPERADORT = clock_.elapsedMs();
    clock_.advance(301'000);
  }
  testsupport::ManualClock clock_;
};

// A kind "A" row. l1_1 and l1_2 feed letter fields 101 and 102, and r1 feeds 121. The average's
// text " 7.50" carries a leading blank and still loads as 7.5.
const Row kAdults{.form = QStringLiteral("A"),
                  .values = {{QStringLiteral("numolet"), QStringLiteral("A")}, {QStringLiteral("l1_1"), QStringLiteral("MB")},
                             {QStringLiteral("l1_2"), QStringLiteral("--")}, {QStringLiteral("r1"), QStringLiteral("B")},
                             {QStringLiteral("pf"), QStringLiteral(" 7.50")}}};

// Letter fields take a two-position picture "@!", which accepts marks, blanks and the empty text
// but refuses any digit. Fields 101, 109 and 128 are checked against the same cases.
TEST_F(Adultos, GradesAreLetterMarks) {
  auto m = model<AdultosModel>(kAdults, 1);
  EXPECT_EQ(m->caption(AdultosModel::Caption), QStringLiteral("Calificaciones Anuales"));
  EXPECT_EQ(m->caption(AdultosModel::IntegrationLabel), QStringLiteral("Integración Areal"));
  EXPECT_EQ(m->value(101).toString(), QStringLiteral("MB"));
  // A stored "--" is shown as two blanks, and a save writes "--" back (see the save test).
  EXPECT_EQ(m->value(102).toString(), QStringLiteral("  "));  // "--" shows as nothing
  EXPECT_EQ(m->value(121).toString(), QStringLiteral("B"));
  EXPECT_EQ(number(*m, AdultosModel::Average), Hundredths::fromDouble(7.5));
  EXPECT_FALSE(m->readOnly(AdultosModel::Average));
  EXPECT_EQ(m->field(101)->picture, QStringLiteral("@!"));
  EXPECT_EQ(m->field(101)->maxLength, 2);
  struct Case {
    QString text;
    bool accepted;
  } cases[] = {{QStringLiteral("MB"), true}, {QStringLiteral("E "), true}, {QStringLiteral("  "), true},
               {QString(), true},          {QStringLiteral("7"), false}, {QStringLiteral("0"), false},
               {QStringLiteral("10"), false}};
  for (int id : {101, 109, 128}) {
    for (const Case& c : cases) EXPECT_EQ(m->accepts(id, c.text), c.accepted) << id << " " << c.text;
  }
  // The average keeps a numeric range, so 11 is refused there while letters go to the mark fields.
  EXPECT_FALSE(m->accepts(AdultosModel::Average, QStringLiteral("11")));
}

// Choosing special code 2 disables the conduct field, and going back to kNoneCode enables it
// again.
TEST_F(Adultos, ACodeClosesTheConduct) {
  auto m = model<AdultosModel>(kAdults, 1);
  edit(*m, AdultosModel::Code, 2);
  EXPECT_FALSE(m->enabled(AdultosModel::Conduct));
  edit(*m, AdultosModel::Code, kNoneCode);
  EXPECT_TRUE(m->enabled(AdultosModel::Conduct));
}

// The save first asks for the password again through REVALIDA. The script types it into control 12
// and presses 30, and only then are the values written. Field 103 lands in l1_3, the untouched
// l1_2 goes back as "--", and the average is written as "8.00" with no leading blank.
TEST_F(Adultos, SavingRunsTheInactivityCheckFirst) {
  auto m = model<AdultosModel>(kAdults, 1);
  edit(*m, 103, QStringLiteral("E"));
  edit(*m, AdultosModel::Average, g(8));
  idle();
  testsupport::ScriptedUser user;
  user.onDialog(QStringLiteral("REVALIDA"), [](testsupport::DialogDriver& d) {
    d.type(12, QStringLiteral("Secreta1"));
    d.press(30);
  });
  EXPECT_TRUE(m->pressed(AdultosModel::Save));
  EXPECT_EQ(user.dialogs(), QStringList{QStringLiteral("REVALIDA")});
  EXPECT_EQ(stored(QStringLiteral("l1_3")), QStringLiteral("E"));
  EXPECT_EQ(stored(QStringLiteral("l1_2")), QStringLiteral("--"));
  EXPECT_EQ(stored(QStringLiteral("pf")), QStringLiteral("8.00"));
}

// Escaping REVALIDA makes pressed return false, and saved() stays false. l1_3 stays empty, so
// nothing reached the row.
TEST_F(Adultos, AFailedInactivityCheckSavesNothing) {
  auto m = model<AdultosModel>(kAdults, 1);
  edit(*m, 103, QStringLiteral("E"));
  idle();
  testsupport::ScriptedUser user;
  user.onDialog(QStringLiteral("REVALIDA"), [](testsupport::DialogDriver& d) { d.escape(); });
  EXPECT_FALSE(m->pressed(AdultosModel::Save));
  EXPECT_FALSE(m->saved());
  EXPECT_EQ(stored(QStringLiteral("l1_3")), QString());
}

// ---------------------------------------------------------------- kind U

const Row kModules{.form = QStringLiteral("U"),
                   .values = {{QStringLiteral("numolet"), QStringLiteral("U")}, {QStringLiteral("l1_1"), QStringLiteral("AP")},
                              {QStringLiteral("l1_2"), QStringLiteral("NA")},
                              {QStringLiteral("rasgos_1pe"), QStringLiteral(" 7.00 8.50           ")},
                              {QStringLiteral("rasgos_2pe"), QStringLiteral("12-05-202601-07-2026")},
                              {QStringLiteral("pf"), QStringLiteral(" 8.00")}},
                   .year = 2};

// For course year 2 the three module captions read Módulo 4, 5 and 8. Control 4006 and the listed
// grade, result and date controls are hidden. Year 3 gives four names and year 4 none. Each of the
// four choice lists starts at 1.
TEST_F(Adultos, ModulesFollowTheCourseYear) {
  auto m = model<AdultosModulosModel>(kModules, 1);
  EXPECT_EQ(m->title(), QStringLiteral("Calificaciones Anuales Alumno: ALUMNA 1"));
  EXPECT_EQ(m->caption(4003), QStringLiteral("Módulo 4"));
  EXPECT_EQ(m->caption(4004), QStringLiteral("Módulo 5"));
  EXPECT_EQ(m->caption(4005), QStringLiteral("Módulo 8"));
  for (int id : {4006, 115, 116, 117, 110, 111, 112}) EXPECT_FALSE(m->visible(id)) << id;
  EXPECT_EQ(AdultosModulosModel::moduleNames(3).join(u','), QStringLiteral("Módulo 6,Módulo 7,Módulo 8,Módulo 9"));
  EXPECT_TRUE(AdultosModulosModel::moduleNames(4).isEmpty());
  for (int c = 1; c <= 4; ++c) EXPECT_EQ(m->lists().choice(c), 1);
}

// Results map "AP" to 2 and "NA" to 3, and an empty one to 1. Grades are read as five-character
// slices, " 7.00" and " 8.50". Dates are read as ten-character slices in dd-mm-yyyy, which fill
// date positions 3 and 6. Slot three is blank, so position 9 holds no valid date.
TEST_F(Adultos, ModulesLoadTheirResultsGradesAndDates) {
  auto m = model<AdultosModulosModel>(kModules, 1);
  EXPECT_EQ(m->value(AdultosModulosModel::resultId(1)).toInt(), 2);  // "AP"
  EXPECT_EQ(m->value(AdultosModulosModel::resultId(2)).toInt(), 3);  // "NA"
  EXPECT_EQ(m->value(AdultosModulosModel::resultId(3)).toInt(), 1);
  EXPECT_EQ(number(*m, AdultosModulosModel::gradeId(1)), Hundredths::whole(7));
  EXPECT_EQ(number(*m, AdultosModulosModel::gradeId(2)), Hundredths::fromDouble(8.5));
  EXPECT_EQ(m->lists().date(3), QDate(2026, 5, 12));
  EXPECT_EQ(m->lists().date(6), QDate(2026, 7, 1));
  EXPECT_FALSE(m->lists().date(9).isValid());
  EXPECT_EQ(number(*m, AdultosModulosModel::Definitive), Hundredths::whole(8));
}

// A grade of 0 leaves the mean. With 7, 8.5 and 6 the mean is 7.17; with 8.5 and 6 it is 7.25.
// Both show as 7.5, so the mean goes up to the next half point. Each change also queues a repaint
// of Definitive.
TEST_F(Adultos, TheDefinitiveIsTheMeanOfTheGradesGivenInHalfPoints) {
  auto m = model<AdultosModulosModel>(kModules, 1);
  m->store(AdultosModulosModel::gradeId(3), g(6));
  m->changed(AdultosModulosModel::gradeId(3));
  EXPECT_EQ(number(*m, AdultosModulosModel::Definitive), Hundredths::fromDouble(7.5));  // 7.17
  EXPECT_TRUE(m->takeRepaints().contains(AdultosModulosModel::Definitive));
  m->store(AdultosModulosModel::gradeId(1), g(0));
  m->changed(AdultosModulosModel::gradeId(1));
  EXPECT_EQ(number(*m, AdultosModulosModel::Definitive), Hundredths::fromDouble(7.5));  // 8.5 and 6: 7.25
}

// Module 3 gets result 2, grade 9 and a date. Result 2 is written to l1_3 as "AP". Grade 9 fills
// the third five-character slot, and the date fills the third ten-character slot. The trailing
// blanks keep both texts at four slots. The definitive is the mean of 7, 8.5 and 9, which is 8.17,
// written as 8.50.
TEST_F(Adultos, ModulesSaveTheirTextsInTheLayoutTheyAreReadIn) {
  auto m = model<AdultosModulosModel>(kModules, 1);
  m->store(AdultosModulosModel::resultId(3), 2);
  m->store(AdultosModulosModel::gradeId(3), g(9));
  m->changed(AdultosModulosModel::gradeId(3));
  m->store(AdultosModulosModel::dateId(3), QDate(2026, 10, 20));
  EXPECT_TRUE(m->pressed(AdultosModulosModel::Save));
  EXPECT_EQ(stored(QStringLiteral("l1_3")), QStringLiteral("AP"));
  // Five characters per grade and ten per date, the places kept.
  EXPECT_EQ(stored(QStringLiteral("rasgos_1pe")), QStringLiteral(" 7.00 8.50 9.00     "));
  EXPECT_EQ(stored(QStringLiteral("rasgos_2pe")), QStringLiteral("12-05-202601-07-202620-10-2026          "));
  EXPECT_EQ(stored(QStringLiteral("pf")), QStringLiteral("8.50"));
}

}  // namespace
