// A save that fails at any of its statements, or loses its connection there,
// leaves the database, the sheet's rows and the working lists as they were.
#include <gtest/gtest.h>

#include <functional>

#include "fixture.h"
#include "gradesave/grabator.h"
#include "gradesave/working.h"
#include "shell/session.h"

using namespace Qt::StringLiterals;

namespace savetest {
namespace {

using gradebook::Sheet;
using testsupport::Box;

struct Scenario {
  Sheet sheet;
  gradesave::WorkingLists lists;
  int row = 0;
  int student = 1;
};

class FaultTest : public SaveTest {
 protected:
  std::unique_ptr<kit::db::Server> connection() {
    auto c = std::make_unique<kit::db::Server>();
    c->setErrorHandler([](const kit::db::Error&) {});
    EXPECT_TRUE(c->connect(db().params()));
    return c;
  }

  // Builds the scenario, saves it once to count its statements, then fails
  // or drops each statement in turn on a rebuilt database.
  void everyStatement(const std::function<Scenario()>& build, const std::function<void()>& savedCheck) {
    quint64 statements = 0;
    {
      Scenario sc = build();
      auto c = connection();
      const quint64 start = c->statementCount();
      testsupport::ScriptedUser user;
      ASSERT_TRUE(gradesave::GRABATOR(*c, studentRecord(sc.student), sc.sheet, sc.row, sc.lists));
      statements = c->statementCount() - start;
      savedCheck();
    }
    ASSERT_GT(statements, 5u);
    db().reset();
    Scenario sc = build();
    const auto before = snapshot();
    const grading::GradeRows rows = sc.sheet.rows;
    const grading::ValuesList values = sc.lists.values;
    for (const auto fault : {kit::db::Server::Fault::Fail, kit::db::Server::Fault::Drop}) {
      for (quint64 n = 1; n <= statements; ++n) {
        SCOPED_TRACE(testing::Message() << (fault == kit::db::Server::Fault::Fail ? "fail" : "drop") << " at "
                                        << n << " of " << statements);
        auto c = connection();
        c->injectFault(fault, n);
        testsupport::ScriptedUser user;
        user.expectBox({.kind = Box::Stop, .text = shell::saveFailedText(), .caption = u"Atención"_s});
        EXPECT_FALSE(gradesave::GRABATOR(*c, studentRecord(sc.student), sc.sheet, sc.row, sc.lists));
        EXPECT_EQ(user.boxes().size(), 1u);
        EXPECT_EQ(snapshot(), before);
        EXPECT_TRUE(sameRows(sc.sheet.rows, rows));
        EXPECT_EQ(sc.lists.values, values);
      }
    }
  }
};

TEST_F(FaultTest, PrimaryValuationWithAreaAndCourseSpread) {
  auto build = [&] {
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
  everyStatement(build, [&] {
    EXPECT_EQ(
        db().scalar(
            u"SELECT count(*) FROM primario WHERE rasgos_2='Trabajados nuevos' and rasgos_3='Trabajados nuevos'"_s),
        12);
    EXPECT_EQ(db().scalar(u"SELECT count(*) FROM primario WHERE e_1='MB'"_s), 3);
  });
}

TEST_F(FaultTest, SecondaryAreaWithTranscriptAndStageFlags) {
  auto build = [&] {
    school(u'M', u'T', {{u"101"_s, u"C1"_s}, {u"102"_s, u"C1"_s}, {u"103"_s, u"C1"_s}});
    student(1);
    student(2);
    school_->assign(u"101"_s);
    std::vector<qlonglong> ids{grade(u"medio"_s, 1, u"L101"_s, {{u"coloquio"_s, 7.0}}),
                               grade(u"medio"_s, 1, u"L102"_s)};
    grade(u"medio"_s, 1, u"L103"_s, {{u"c_lectivo"_s, kYear - 1}, {u"condicion"_s, u"REG."_s}});
    grade(u"medio"_s, 2, u"L101"_s);
    insert(u"anali_no"_s,
           {{u"colegio"_s, kSchool}, {u"codigo"_s, doc(1)}, {u"curso"_s, kPlan}, {u"materia"_s, u"L103"_s}});
    Scenario sc{sheet(u"medio"_s, ids, Sheet::ByStudent), lists()};
    sc.lists.scale = conductScale();
    sc.lists.codes = gradesave::WorkingLists::specialCodes();
    for (int slot = 1; slot <= 20; ++slot) sc.lists.setSlot(slot, slot <= 3 || slot == 7 ? 8.0 : 0.0);
    sc.lists.setSlot(24, QDate(2024, 12, 10));
    return sc;
  };
  everyStatement(build, [&] {
    EXPECT_EQ(db().scalar(u"SELECT count(*) FROM medio WHERE e1_1=8 and e2_1=8"_s), 3);
    EXPECT_EQ(db().text(u"SELECT condicion FROM anali_no"_s), u"REG."_s);
    EXPECT_EQ(db().scalar(u"SELECT etapa_1+etapa_2 FROM alumnos WHERE codigo='00000001'"_s), 2);
  });
}

}  // namespace
}  // namespace savetest
