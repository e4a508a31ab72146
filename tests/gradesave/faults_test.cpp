// A save that fails at any of its statements, or loses its connection there,
// leaves the database, the sheet's rows and the working lists as they were:
// one table of save cases, one for each level and grading form, through the
// shared fault-injection helper.
#include <gtest/gtest.h>

#include <functional>

#include "fixture.h"
#include "gradesave/grabator.h"
#include "gradesave/working.h"
#include "database.h"
#include "save_faults.h"
#include "shell/session.h"
#include "shell/state.h"

using namespace Qt::StringLiterals;

namespace savetest {
namespace {

using gradebook::Sheet;
using grading::Hundredths;
using testsupport::Box;

// One save case: the sheet with its rows, the dialog's working lists, the index of the edited row,
// and the number of the student whose record goes to the save.
struct Scenario {
  Sheet sheet;
  gradesave::WorkingLists lists;
  int row = 0;
  int student = 1;
};

class FaultTest : public SaveTest {
 protected:
  // A connection as the client opens it, with the error handler that shows
  // the user its boxes: "one message" counts every box the user would see.
  std::unique_ptr<kit::db::Server> connection() {
    // A new connection is opened for each run; EXPECT_TRUE reports a connection that failed to
    // open.
    auto c = shell::CONNECTTO(db().params());
    EXPECT_TRUE(c);
    return c;
  }

  // GRABATOR over a scenario, each statement failed and dropped in turn.
  void everyStatement(const std::string& name, const std::function<Scenario()>& build,
                      const std::function<void()>& savedCheck = {}, quint64 atLeast = 1) {
    Scenario sc;
    grading::GradeRows rows;
    grading::ValuesList values;
    std::unique_ptr<kit::db::Server> c;
    testsupport::SaveCase sv{
        name,
        [&] {
          // Every run starts from a reset database and a cleared CPZ, then builds the scenario
          // anew, so no run sees what an earlier one wrote.
          db().reset();
          shell::state().CPZ = false;
          sc = build();
          // Copies of the rows and values taken before the save, for the state reader to compare
          // against.
          rows = sc.sheet.rows;
          values = sc.lists.values;
          c = connection();
        },
        [&]() -> kit::db::Server& { return *c; },
        [&] { return gradesave::GRABATOR(*c, studentRecord(sc.student), sc.sheet, sc.row, sc.lists); },
        [&] {
          // The database snapshot plus one line telling whether the rows and values changed; a
          // failed save must leave both "sin cambios".
          auto state = snapshot();
          state.push_back({sameRows(sc.sheet.rows, rows) ? u"filas sin cambios"_s : u"filas cambiadas"_s,
                           sc.lists.values == values ? u"valores sin cambios"_s : u"valores cambiados"_s});
          return state;
        },
        shell::saveFailedText(),
        u"Atención"_s,
        savedCheck};
    // The helper's returned count must reach atLeast, which is 1 unless given.
    EXPECT_GE(testsupport::everyStatementFailsAndDrops(sv), atLeast) << name;
  }

  // The working lists of a secondary numeric dialog with the first period's grades.
  gradesave::WorkingLists numeric(std::initializer_list<double> period1) {
    auto l = lists();
    l.scale = conductScale();
    l.codes = gradesave::WorkingLists::specialCodes();
    for (int slot = 1; slot <= 20; ++slot) l.setSlot(slot, 0.0);
    int slot = 1;
    for (double v : period1) l.setSlot(slot++, v);
    for (int t : {21, 22, 23}) l.setSlot(t, QString());
    l.setSlot(24, QDate(2024, 12, 15));
    return l;
  }
};

// Every level and grading form that has a save of its own.
TEST_F(FaultTest, EveryLevelAndFormLeavesEverythingAsItWas) {
  everyStatement("kindergarten", [&] {
    // Each case opens with school(level, form), the pair that picks which save runs. Here the
    // student's etapa_1 flag starts false.
    school(u'I', u'T');
    student(1, {{u"etapa_1"_s, false}});
    Scenario sc{sheet(u"inicial"_s, {grade(u"inicial"_s, 1, u"I001"_s, {{u"a_1"_s, u"viejo"_s}})}), lists()};
    sc.lists.setSlot(2, u"Reconoce colores"_s);
    sc.lists.setSlot(3, QString());
    return sc;
  });
  everyStatement("primary, other forms", [&] {
    school(u'P', u'T');
    student(1);
    Scenario sc{sheet(u"primario"_s, {grade(u"primario"_s, 1, u"L101"_s, {{u"e_1"_s, u"B"_s}})}), lists()};
    sc.lists.scale = primaryScale();
    sc.lists.choices = {position(sc.lists.scale, u"MB"_s), 0, 1, position(sc.lists.scale, u"S "_s), 1, 0, 0};
    return sc;
  });
  everyStatement("tertiary", [&] {
    school(u'T', u'T');
    student(1, {{u"etapa_2"_s, true}});
    Scenario sc{sheet(u"terciari"_s, {grade(u"terciari"_s, 1, u"T001"_s, {{u"p5"_s, 8.0}})}), lists()};
    // Twelve typed marks, blanks and spaces among them, go into slots 1 to 12; slot 13 gets an
    // empty date.
    const QString marks[] = {u"A"_s, u"7"_s, u"  "_s, u"P"_s, u""_s, u""_s, u""_s, u""_s, u"N"_s, u""_s, u"10"_s, u"9"_s};
    for (int k = 0; k < 12; ++k) sc.lists.setSlot(k + 1, marks[k]);
    sc.lists.setSlot(13, QDate());
    sc.lists.tertiary = {2, 2};
    return sc;
  });
  everyStatement("secondary valuation", [&] {
    // Subjects 101 and 102 share area B1 and 200 has none. Each of the two students has a row in
    // both area subjects, and the sheet holds their L101 rows.
    school(u'M', u'O', {{u"101"_s, u"B1"_s}, {u"102"_s, u"B1"_s}, {u"200"_s, u"  "_s}});
    student(1);
    student(2);
    const QVariantMap base{{u"rasgos_1"_s, u"Contenidos viejos"_s},
                           {u"rasgos_2"_s, u"Trabajados viejos"_s},
                           {u"conduc_1"_s, u"--"_s},
                           {u"conduc_2"_s, u"--"_s}};
    const qlonglong mine = grade(u"medio"_s, 1, u"L101"_s, base);
    grade(u"medio"_s, 1, u"L102"_s, base);
    const qlonglong theirs = grade(u"medio"_s, 2, u"L101"_s, base);
    grade(u"medio"_s, 2, u"L102"_s, base);
    Scenario sc{sheet(u"medio"_s, {mine, theirs}), lists()};
    auto& l = sc.lists;
    l.scale = conductScale();
    l.codes = gradesave::WorkingLists::specialCodes();
    // The listed slots are blanked first; slots 21 and 22 then get the new texts.
    for (int slot : {21, 22, 23, 28, 29, 30, 33, 34, 35, 36, 38, 40, 41}) l.setSlot(slot, QString());
    l.setSlot(21, u"Contenidos nuevos"_s);
    l.setSlot(22, u"Trabajados nuevos"_s);
    l.setSlot(20, false);
    l.setSlot(26, 0.0);
    l.choices = {1, 1, 0, 0, 0, 0, 0};
    return sc;
  });
  everyStatement("secondary, form R", [&] {
    school(u'M', u'R', {{u"200"_s, u"  "_s}});
    student(1);
    Scenario sc{sheet(u"medio"_s, {grade(u"medio"_s, 1, u"L200"_s)}), numeric({7})};
    // numeric({7}) gave slot 1 a 7; slots 19 to 28 are zeroed again before slot 29 is set.
    for (int slot = 19; slot <= 28; ++slot) sc.lists.setSlot(slot, 0.0);
    sc.lists.setSlot(29, 7.0);
    sc.lists.setSlot(31, QDate(2024, 12, 6));
    // The second choice is the position of code "SC" in the special codes.
    sc.lists.choices = {1, position(sc.lists.codes, u"SC"_s), 1, 1, 0, 0, 0};
    return sc;
  });
  everyStatement("secondary, form D", [&] {
    school(u'M', u'D', {{u"200"_s, u"  "_s}});
    student(1);
    Scenario sc{sheet(u"medio"_s, {grade(u"medio"_s, 1, u"L200"_s)}), numeric({7, 8})};
    for (int slot = 19; slot <= 28; ++slot) sc.lists.setSlot(slot, 0.0);
    sc.lists.setSlot(29, 7.5);
    sc.lists.setSlot(31, QDate(2024, 12, 6));
    sc.lists.choices = {1, 1, 1, 1, 0, 0, 0};
    return sc;
  });
  everyStatement("secondary, form E", [&] {
    school(u'M', u'E', {{u"200"_s, u"  "_s}});
    student(1);
    Scenario sc{sheet(u"medio"_s, {grade(u"medio"_s, 1, u"L200"_s)}), numeric({8, 7})};
    sc.lists.setSlot(25, 7.6);
    return sc;
  });
  everyStatement("secondary, form B", [&] {
    school(u'M', u'B', {{u"200"_s, u"  "_s}});
    student(1);
    student(2);
    const qlonglong mine = grade(u"medio"_s, 1, u"L200"_s), theirs = grade(u"medio"_s, 2, u"L200"_s);
    // Two students on one subject; the first and eightieth subGrades entries are set to 1.5 and a
    // whole 5.
    Scenario sc{sheet(u"medio"_s, {mine, theirs}), numeric({3.5, 4, 0, 2.5})};
    sc.lists.subGrades[0] = Hundredths::fromDouble(1.5);
    sc.lists.subGrades[79] = Hundredths::whole(5);
    return sc;
  });
  everyStatement("secondary, letters", [&] {
    school(u'M', u'T', {{u"400"_s, u"  "_s}});
    student(1);
    Scenario sc{sheet(u"medio"_s, {grade(u"medio"_s, 1, u"L400"_s, {{u"numolet"_s, u"L"_s}})}), lists()};
    auto& l = sc.lists;
    l.scale = conductScale();
    l.codes = gradesave::WorkingLists::specialCodes();
    for (int slot = 1; slot <= 13; ++slot) l.setSlot(slot, 1);
    l.setSlot(1, position(conductScale(), u"B "_s));
    l.setSlot(13, position(conductScale(), u"MB"_s));
    l.setSlot(24, QDate(2024, 12, 1));
    return sc;
  });
  everyStatement("secondary, adults", [&] {
    school(u'M', u'A', {{u"300"_s, u"  "_s}});
    student(1);
    Scenario sc{sheet(u"medio"_s, {grade(u"medio"_s, 1, u"L300"_s, {{u"numolet"_s, u"A"_s}})}), lists()};
    auto& l = sc.lists;
    l.scale = conductScale();
    l.codes = gradesave::WorkingLists::specialCodes();
    // Numbers and scale letters are mixed, with one blank.
    const QString typed[] = {u"7"_s, u"8"_s, u"MB"_s, u"6"_s, u""_s, u"B"_s, u"9"_s, u"7"_s, u"8"_s};
    for (int k = 0; k < 9; ++k) l.setSlot(k + 1, typed[k]);
    for (int k = 11; k <= 18; ++k) l.setSlot(k, QString());
    l.setSlot(10, 7.5);
    l.setSlot(24, QDate(2024, 12, 1));
    l.choices = {position(conductScale(), u"MB"_s), 1, 0, 0, 0, 0, 0};
    return sc;
  });
  everyStatement("secondary, modules", [&] {
    school(u'M', u'U', {{u"301"_s, u"  "_s}});
    student(1);
    Scenario sc{sheet(u"medio"_s, {grade(u"medio"_s, 1, u"L301"_s, {{u"numolet"_s, u"U"_s}})}), lists()};
    auto& l = sc.lists;
    // The module form uses its own three-code scale; slot 1 selects its third entry.
    l.scale = {u"--"_s, u"AP"_s, u"NA"_s};
    l.setSlot(1, 2);
    l.setSlot(2, 8.0);
    l.setSlot(3, QDate(2024, 6, 30));
    for (int slot : {4, 7, 10}) l.setSlot(slot, 0);
    l.setSlot(13, 8.0);
    l.setSlot(14, QDate(2024, 12, 2));
    l.choices = {1, 1, 1, 1, 0, 0, 0};
    return sc;
  });
}

TEST_F(FaultTest, PrimaryValuationWithAreaAndCourseSpread) {
  auto build = [&] {
    // Three subjects in one area and four students give twelve rows; only each student's L101 row
    // is on the sheet.
    school(u'P', u'O', {{u"101"_s, u"A1"_s}, {u"102"_s, u"A1"_s}, {u"103"_s, u"A1"_s}});
    std::vector<qlonglong> ids;
    for (int n = 1; n <= 4; ++n) {
      student(n);
      for (const QString& m : {u"L101"_s, u"L102"_s, u"L103"_s}) {
        const qlonglong id =
            grade(u"primario"_s, n, m, {{u"rasgos_2"_s, u"viejo"_s}, {u"rasgos_3"_s, u"propio"_s}});
        if (m == u"L101") ids.push_back(id);
      }
    }
    Scenario sc{sheet(u"primario"_s, ids), lists()};
    sc.lists.scale = primaryScale();
    sc.lists.setSlot(22, u"Trabajados nuevos"_s);
    sc.lists.setSlot(23, QString());
    sc.lists.setSlot(28, u"Contenidos de la segunda etapa"_s);
    sc.lists.choices = {position(sc.lists.scale, u"MB"_s), position(sc.lists.scale, u"B "_s), 0, 0, 0, 0, 0};
    // The achieved text of stage 1 had no content: no confirmation.
    for (auto& r : sc.sheet.rows) r.set(grading::primario::rasgos_3, QString());
    return sc;
  };
  // The test's own name labels the cases. After a save, all twelve rows must hold the new text in
  // both rasgos_2 and rasgos_3, and three rows MB in e_1. The helper's count must reach 6.
  everyStatement(testing::UnitTest::GetInstance()->current_test_info()->name(), build, [&] {
    EXPECT_EQ(
        db().scalar(
            u"SELECT count(*) FROM primario WHERE rasgos_2='Trabajados nuevos' and rasgos_3='Trabajados nuevos'"_s),
        12);
    EXPECT_EQ(db().scalar(u"SELECT count(*) FROM primario WHERE e_1='MB'"_s), 3);
  }, 6);
}

TEST_F(FaultTest, SecondaryAreaWithTranscriptAndStageFlags) {
  auto build = [&] {
    school(u'M', u'T', {{u"101"_s, u"C1"_s}, {u"102"_s, u"C1"_s}, {u"103"_s, u"C1"_s}});
    student(1);
    student(2);
    school_->assign(u"101"_s);
    std::vector<qlonglong> ids{grade(u"medio"_s, 1, u"L101"_s, {{u"coloquio"_s, 7.0}}),
                               grade(u"medio"_s, 1, u"L102"_s)};
    // A third subject graded in the previous year with condition "REG.", plus an anali_no row for
    // it.
    grade(u"medio"_s, 1, u"L103"_s, {{u"c_lectivo"_s, kYear - 1}, {u"condicion"_s, u"REG."_s}});
    grade(u"medio"_s, 2, u"L101"_s);
    insert(u"anali_no"_s,
           {{u"colegio"_s, kSchool}, {u"codigo"_s, doc(1)}, {u"curso"_s, kPlan}, {u"materia"_s, u"L103"_s}});
    // A by-student sheet of student 1's L101 and L102 rows; student 2's L101 row stays off it.
    Scenario sc{sheet(u"medio"_s, ids, Sheet::ByStudent), lists()};
    sc.lists.scale = conductScale();
    sc.lists.codes = gradesave::WorkingLists::specialCodes();
    // Slots 1, 2, 3 and 7 get 8.0; the rest of 1 to 20 get 0.
    for (int slot = 1; slot <= 20; ++slot) sc.lists.setSlot(slot, slot <= 3 || slot == 7 ? 8.0 : 0.0);
    sc.lists.setSlot(24, QDate(2024, 12, 10));
    return sc;
  };
  // After a save, three medio rows carry 8 in both e1_1 and e2_1, the anali_no condition stays
  // "REG.", and both stage flags of student 1 are set.
  everyStatement(testing::UnitTest::GetInstance()->current_test_info()->name(), build, [&] {
    EXPECT_EQ(db().scalar(u"SELECT count(*) FROM medio WHERE e1_1=8 and e2_1=8"_s), 3);
    EXPECT_EQ(db().text(u"SELECT condicion FROM anali_no"_s), u"REG."_s);
    EXPECT_EQ(db().scalar(u"SELECT etapa_1+etapa_2 FROM alumnos WHERE codigo='00000001'"_s), 2);
  }, 6);
}

// The edited row was deleted by someone else after the sheet was read: the
// locking read finds it gone, so nothing of the save is written and the
// teacher is told another user changed the grades, in one box, and the
// sheet reads the rows again. So too when a cluster node refuses any
// statement of it for another user's write (1213), the reading again after
// the roll-back included, where a node tells the abort of the rolled-back
// transaction once more.
TEST_F(FaultTest, ARowDeletedMeanwhileIsToldAndNothingIsWritten) {
  std::vector<qlonglong> ids;
  Scenario sc;
  std::vector<QStringList> before;
  grading::GradeRows rows;
  std::unique_ptr<kit::db::Server> c;
  std::vector<unsigned> errors;
  // Rebuilds everything for each run: two students and two subjects, with student 1's L101 row on
  // the sheet and then deleted from the table. The snapshot and the row copies are taken after the
  // delete.
  const auto build = [&] {
    db().reset();
    school(u'P', u'O', {{u"101"_s, u"A1"_s}, {u"102"_s, u"A1"_s}});
    ids.clear();
    for (int n = 1; n <= 2; ++n) {
      student(n);
      ids.push_back(grade(u"primario"_s, n, u"L101"_s, {{u"rasgos_2"_s, u"viejo"_s}}));
      grade(u"primario"_s, n, u"L102"_s, {{u"rasgos_2"_s, u"viejo"_s}});
    }
    sc = Scenario{sheet(u"primario"_s, ids), lists()};
    sc.lists.scale = primaryScale();
    sc.lists.setSlot(22, u"Trabajados nuevos"_s);
    sc.lists.choices = {position(sc.lists.scale, u"MB"_s), 0, 0, 0, 0, 0, 0};
    db().exec(u"DELETE FROM primario WHERE sql_rowid=%1;"_s.arg(ids[0]));
    before = snapshot();
    rows = sc.sheet.rows;
    c = connection();
    errors.clear();
    // Records each error number and shows it through MIERROR, so the one-box check also sees any
    // box an error raises.
    c->setErrorHandler([&](const kit::db::Error& e) {
      errors.push_back(e.number);
      shell::MIERROR(e, true);
    });
  };
  // With conflictAt 0 nothing is injected; with n, statement n of the save is refused as a write
  // conflict. Returns how many statements the save issued.
  const auto refused = [&](quint64 conflictAt) {
    SCOPED_TRACE(conflictAt ? testing::Message() << "refused for a conflict at statement " << conflictAt
                            : testing::Message() << "no conflict");
    build();
    // Set after build, once this run's connection exists.
    if (conflictAt) c->injectFault(kit::db::Server::Fault::Conflict, conflictAt);
    const quint64 start = c->statementCount();
    {
      testsupport::ScriptedUser user;
      // Exactly one stop box, with the changed-grades text and caption "Atención", and saveGrades
      // must report Changed.
      user.expectBox({.kind = Box::Stop, .text = gradesave::changedGradesText(), .caption = u"Atención"_s});
      EXPECT_EQ(gradesave::saveGrades(*c, studentRecord(1), sc.sheet, 0, sc.lists), gradesave::Saving::Changed);
      user.verifyDone();
      EXPECT_EQ(user.boxes().size(), 1u) << "one box";
    }
    // Conflicts are switched off before the checks, so the checks' own reads go through.
    c->injectFault(kit::db::Server::Fault::None, 0);
    if (!conflictAt) {
      // Without an injected conflict, the deleted row raises no database error.
      EXPECT_TRUE(errors.empty());
    }
    EXPECT_EQ(snapshot(), before) << "nothing of the save is kept";
    EXPECT_TRUE(sameRows(sc.sheet.rows, rows)) << "the rows read again are those stored; the deleted one as it was";
    testsupport::expectIdleSession(*c);
    EXPECT_EQ(c->reconnectCount(), 0u) << "a roll-back refused so goes once more on its session";
    return c->statementCount() - start;
  };
  // The plain run gives the number of statements; each of them is then refused once, in its own
  // fresh run.
  const quint64 statements = refused(0);
  for (quint64 n = 1; n <= statements; ++n) refused(n);
}

}  // namespace
}  // namespace savetest
