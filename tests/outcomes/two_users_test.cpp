// Two users on one screen of the demo school: an assessment, a template
// line and a space of the pedagogical report, each opened by two clients on
// connections of their own (on the cluster, on two nodes). One saves (twice:
// what it stored is no change to itself), then the other saves what it
// opened before: refused with one box, nothing written, the screen read
// again; from there it saves.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "database.h"
#include "fixture.h"
#include "kit/db/server.h"
#include "outcomes/learning.h"
#include "outcomes/notes.h"
#include "overlap.h"
#include "save_faults.h"
#include "scripted_user.h"
#include "shell/session.h"
#include "shell/state.h"

using namespace Qt::StringLiterals;

namespace outcomestest {
namespace {

using shell::Guarded;
using testsupport::Box;

// One screen opened on a client's connection.
struct Opened {
  std::function<Guarded(int variant)> save;  // types something (told apart by `variant`) and saves
  std::function<bool()> showsStored;         // what the screen holds is what node 1 holds
};

struct Screen {
  const char* name;
  QString changedText;
  std::function<Opened(kit::db::Server& client, kit::db::Server& node1)> open;
  // Another user's save of the row the screen writes, on node 1, and the
  // count that finds it.
  QString otherWrite, arrived;
};

const QString kDemoSchool = u"0001"_s;
constexpr int kDemoYear = 2026;

outcomes::AssessmentKey demoAssessment() {
  return {kDemoSchool, kDemoYear, u"0001010003M0000"_s, u"201"_s, u"50612384"_s, 1};
}

bool sameAssessment(const outcomes::AssessmentList& a, const outcomes::AssessmentList& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].rowId != b[i].rowId || a[i].mark != b[i].mark || a[i].L != b[i].L || a[i].EP != b[i].EP ||
        a[i].P != b[i].P || a[i].ppi != b[i].ppi || a[i].ppiText != b[i].ppiText)
      return false;
  return true;
}

const Screen kScreens[] = {
    {"assessment", outcomes::changedAssessmentText(),
     [](kit::db::Server& client, kit::db::Server& node1) {
       // As the assessment dialog keeps them.
       struct State {
         outcomes::AssessmentList list, loaded;
         shell::UnknownSaves<outcomes::AssessmentList> unknown;
       };
       auto st = std::make_shared<State>();
       EXPECT_TRUE(outcomes::readAssessment(client, demoAssessment(), st->list));
       st->loaded = st->list;
       return Opened{[st, &client](int variant) {
                       outcomes::toggleMark(st->list[size_t(variant % 3)], outcomes::MarkColumn::EP);
                       st->list[0].ppiText = QStringLiteral("Con apoyo %1").arg(variant);
                       return outcomes::saveAssessment(client, st->list, demoAssessment(), false, st->loaded,
                                                       &st->unknown);
                     },
                     [st, &node1] {
                       outcomes::AssessmentList fresh;
                       return outcomes::readAssessment(node1, demoAssessment(), fresh) &&
                              sameAssessment(st->list, fresh) && sameAssessment(st->loaded, fresh);
                     }};
     },
     u"UPDATE aprendizajes_por_alumno SET calificacion=3 WHERE codigo='50612384' AND posicion=1"_s,
     u"SELECT COUNT(*) FROM aprendizajes_por_alumno WHERE codigo='50612384' AND posicion=1 AND calificacion=3"_s},
    {"template line", outcomes::changedTemplateText(),
     [](kit::db::Server& client, kit::db::Server& node1) {
       struct State {
         outcomes::TemplateContext context;
         outcomes::TemplateList list;
       };
       auto st = std::make_shared<State>();
       EXPECT_EQ(outcomes::loadTemplateContext(client, kDemoSchool, u'M', u"0101M0003M00"_s, u"L201"_s, st->context),
                 outcomes::ContextRead::Ok);
       EXPECT_TRUE(outcomes::readTemplate(client, st->context, st->context.subjects[0], 1, st->list));
       return Opened{[st, &client](int variant) {
                       Guarded outcome = Guarded::Failed;
                       outcomes::saveTemplateLine(client, 2, st->list, 0, st->context, st->context.subjects[0], 1,
                                                  QStringLiteral("Números racionales (%1)").arg(variant),
                                                  st->list[0].learning, &outcome);
                       return outcome;
                     },
                     [st, &node1] {
                       outcomes::TemplateList fresh;
                       if (!outcomes::readTemplate(node1, st->context, st->context.subjects[0], 1, fresh) ||
                           fresh.size() != st->list.size())
                         return false;
                       for (size_t i = 0; i < fresh.size(); ++i)
                         if (fresh[i].id != st->list[i].id || fresh[i].content != st->list[i].content ||
                             fresh[i].learning != st->list[i].learning)
                           return false;
                       return true;
                     }};
     },
     u"UPDATE aprendizajes SET contenido='De otro usuario' WHERE colegio='0001' AND curso='0001010003M0000' AND "
     u"materia='201' AND etapa=1 AND posicion=1"_s,
     u"SELECT COUNT(*) FROM aprendizajes WHERE contenido='De otro usuario'"_s},
    {"report space", outcomes::changedReportText(),
     [](kit::db::Server& client, kit::db::Server& node1) {
       struct State {
         kit::db::Record student;
         outcomes::ReportList list;
       };
       auto st = std::make_shared<State>();
       EXPECT_TRUE(outcomes::readReportStudent(client, kDemoSchool, u"49310255"_s, st->student));
       EXPECT_TRUE(outcomes::readReportList(client, kDemoSchool, kDemoYear, st->student, st->list));
       return Opened{[st, &client](int variant) {
                       std::array<QString, 4> texts = st->list[0].texts;
                       texts[1] = QStringLiteral("Avanza en la segunda etapa (%1).").arg(variant);
                       texts[3] = QString();
                       return outcomes::saveReportTexts(client, kDemoSchool, kDemoYear, u"23444555"_s, st->student,
                                                        st->list, 0, texts);
                     },
                     [st, &node1] {
                       outcomes::ReportList fresh;
                       if (!outcomes::readReportList(node1, kDemoSchool, kDemoYear, st->student, fresh) ||
                           fresh.size() != st->list.size())
                         return false;
                       for (size_t i = 0; i < fresh.size(); ++i)
                         if (fresh[i].rowId != st->list[i].rowId || fresh[i].texts != st->list[i].texts) return false;
                       return true;
                     }};
     },
     u"UPDATE informe_pedagogico SET t_2='De otro docente' WHERE codigo='49310255' AND posicion=1"_s,
     u"SELECT COUNT(*) FROM informe_pedagogico WHERE t_2='De otro docente'"_s},
};

class TwoUsersTest : public OutcomesTest {
 protected:
  void SetUp() override {
    OutcomesTest::SetUp();
    demo();
  }
  void demo() {
    db().reset();
    db().loadScript(QStringLiteral(QUELVAR_SOURCE_DIR "/db/demo.sql"));
    shell::state().CODI_COLEGIO = kDemoSchool;
    shell::state().C_LECTIVO = kDemoYear;
  }
  std::unique_ptr<kit::db::Server> client(const kit::db::ConnectParams& params) {
    auto c = shell::CONNECTTO(params);
    EXPECT_TRUE(c);
    return c;
  }
  std::vector<QStringList> stored() {
    std::vector<QStringList> all;
    for (const char16_t* table : {u"aprendizajes", u"aprendizajes_por_alumno", u"informe_pedagogico"}) {
      const auto rows = db().rows(u"SELECT * FROM " + QString::fromUtf16(table));
      all.insert(all.end(), rows.begin(), rows.end());
    }
    return all;
  }
};

TEST_F(TwoUsersTest, TheSecondSaveOfAStaleScreenIsToldWritesNothingAndReadsTheScreenAgain) {
  for (const Screen& s : kScreens) {
    SCOPED_TRACE(s.name);
    demo();
    auto first = client(testsupport::nodeParams(1, db().name()));
    auto second = client(testsupport::nodeParams(3, db().name()));
    Opened mine = s.open(*first, central()), theirs = s.open(*second, central());
    {
      testsupport::ScriptedUser user;
      ASSERT_EQ(mine.save(1), Guarded::Saved);
      ASSERT_EQ(mine.save(1), Guarded::Saved) << "what it stored is no change to itself";
      EXPECT_TRUE(user.boxes().empty());
    }
    const auto saved = stored();
    {
      testsupport::ScriptedUser user;
      user.expectBox({.kind = Box::Stop, .text = s.changedText, .caption = u"Atención"_s});
      EXPECT_EQ(theirs.save(2), Guarded::Changed);
      user.verifyDone();
    }
    EXPECT_EQ(stored(), saved) << "the first user's save stays whole";
    EXPECT_TRUE(theirs.showsStored()) << "the second screen is read again";
    testsupport::ScriptedUser user;
    EXPECT_EQ(theirs.save(2), Guarded::Saved) << "from the screen read again";
    EXPECT_TRUE(user.boxes().empty());
  }
}

// The user's first save ends each way (done, failed, or lost with its
// commit on the way and not found out, stored or not), then another user
// writes the row, or nobody does; the next save from the same screen is
// refused exactly when the other user wrote. So too for the assessment of a
// student with no rows yet, whose first save inserts them: stored though
// told unknown, the next save writes those rows, never a second set.
TEST_F(TwoUsersTest, TheNextSaveIsRefusedOnlyForAnotherUsersWriteHoweverTheFirstEnded) {
  const outcomes::AssessmentKey unassessed{kDemoSchool, kDemoYear, u"0001010003M0000"_s, u"201"_s, u"50627741"_s, 1};
  const QString unassessedRows = u"SELECT COUNT(*) FROM aprendizajes_por_alumno WHERE codigo='50627741'"_s;
  std::vector<Screen> screens(std::begin(kScreens), std::end(kScreens));
  screens.push_back(
      {"assessment of a student not assessed yet", outcomes::changedAssessmentText(),
       [unassessed](kit::db::Server& client, kit::db::Server&) {
         struct State {
           outcomes::AssessmentList list, loaded;
           shell::UnknownSaves<outcomes::AssessmentList> unknown;
         };
         auto st = std::make_shared<State>();
         EXPECT_TRUE(outcomes::readAssessment(client, unassessed, st->list));
         st->loaded = st->list;
         return Opened{[st, &client, unassessed](int variant) {
                         outcomes::toggleMark(st->list[size_t(variant % 3)], outcomes::MarkColumn::L);
                         return outcomes::saveAssessment(client, st->list, unassessed, false, st->loaded, &st->unknown);
                       },
                       {}};
       },
       u"INSERT INTO aprendizajes_por_alumno (colegio, c_lectivo, curso, materia, etapa, posicion, codigo, "
       u"id_contenido, calificacion, ppi) VALUES ('0001', 2026, '0001010003M0000', '201', 1, 1, '50627741', 9001, 3, 0)"_s,
       unassessedRows});
  for (const Screen& s : screens) {
    std::unique_ptr<kit::db::Server> mine;
    Opened opened;
    const bool inserts = s.arrived == unassessedRows;
    testsupport::everyEndThenTheNextSave({
        s.name,
        [&] {
          demo();
          mine = client(testsupport::nodeParams(1, db().name()));
          opened = s.open(*mine, central());
        },
        [&]() -> kit::db::Server& { return *mine; },
        [&](int variant) { return opened.save(variant) == Guarded::Saved; },
        [&] { db().exec(s.otherWrite); },
        [&] { return stored(); },
        Box::Stop,
        s.changedText,
        {},
        Box::Info,
        [&] {
          if (inserts) {
            EXPECT_LE(db().scalar(unassessedRows), 4) << "the template's three lines, and the other user's";
          }
        }});
  }
}

// On the cluster, the second user's save holds its rows on node 3 when the
// other user's save of the same row commits on node 1: the node refuses the
// second transaction, and the second user gets the same message.
TEST_F(TwoUsersTest, OnTheClusterTwoSavesAtOnceOnTwoNodesAreToldTheSame) {
  if (!testsupport::onCluster()) GTEST_SKIP() << "two nodes at once needs the cluster (scripts/test --cluster)";
  for (const Screen& s : kScreens) {
    SCOPED_TRACE(s.name);
    demo();
    testsupport::NodeOverlap overlap;
    auto second = client(overlap.params(db().name()));
    ASSERT_TRUE(second);
    Opened theirs = s.open(*second, central());
    overlap.start(db().name(), second->threadId(),
                  [&](kit::db::Server& node1) { return node1.begin() && node1.execute(s.otherWrite) && node1.commit(); },
                  s.arrived);
    testsupport::ScriptedUser user;
    user.expectBox({.kind = Box::Stop, .text = s.changedText, .caption = u"Atención"_s});
    EXPECT_EQ(theirs.save(2), Guarded::Changed);
    user.verifyDone();
    ASSERT_TRUE(overlap.finish()) << "the other save committed while this one held its rows";
    EXPECT_EQ(db().scalar(s.arrived), 1) << "the other user's save stays";
    EXPECT_TRUE(theirs.showsStored());
  }
}

}  // namespace
}  // namespace outcomestest
