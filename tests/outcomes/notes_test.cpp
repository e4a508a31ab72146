// Teachers' notes and report texts against the test server.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "database.h"
#include "faults.h"
#include "fixture.h"
#include "kit/db/server.h"
#include "outcomes/notes.h"
#include "scripted_user.h"
#include "shell/session.h"

using namespace Qt::StringLiterals;

namespace outcomestest {
namespace {

using outcomes::ReportList;
using testsupport::Box;

TEST(ReportClose, TheCloseDateFollowsLevelAndForm) {
  const kit::db::Record level =
      kit::db::Record::make({{u"cierre_fin_1"_s, QDate(2026, 6, 5)}, {u"cierre_fin_2"_s, QDate(2026, 9, 11)}});
  // These equal the record's two values, so each expectation compares against what the record
  // holds.
  const QDate first(2026, 6, 5), second(2026, 9, 11);
  struct Case {
    char16_t level, form;
    QDate close;
  };
  const Case cases[] = {
      {u'I', u' ', second}, {u'T', u'C', second}, {u'P', u'O', second}, {u'P', u'T', second},
      {u'M', u'O', second}, {u'M', u'R', first},  {u'M', u'D', first},  {u'M', u'E', QDate()},
      {u'M', u'C', QDate()}, {u'M', u'A', QDate()}, {u'P', u'C', QDate()},
  };
  for (const Case& c : cases) {
    // Labels failures with the pair, for example "MR".
    SCOPED_TRACE(QString(QChar(c.level)) + QChar(c.form));
    EXPECT_EQ(outcomes::reportCloseDate(QChar(c.level), QChar(c.form), level), c.close);
    // reportClosed is false on the close date itself and true from the next day, so the close day
    // still counts as open.
    if (c.close.isValid()) {
      EXPECT_FALSE(outcomes::reportClosed(QChar(c.level), QChar(c.form), level, c.close));
      EXPECT_TRUE(outcomes::reportClosed(QChar(c.level), QChar(c.form), level, c.close.addDays(1)));
    } else {
      // With no close date the report never closes, not even on the year's last day.
      EXPECT_FALSE(outcomes::reportClosed(QChar(c.level), QChar(c.form), level, QDate(2026, 12, 31)));
    }
  }
}

// Adds student lookup and a grouped plan to OutcomesTest. SetUp runs the base setup before
// secondary().
class NotesTest : public OutcomesTest {
 protected:
  void SetUp() override {
    OutcomesTest::SetUp();
    secondary();
  }
  // Reads the student whose document is doc(n). A failed read is recorded as a test failure, and
  // the record is returned as the read left it.
  kit::db::Record student(int n) {
    kit::db::Record s;
    EXPECT_TRUE(outcomes::readReportStudent(central(), kSchool, doc(n), s));
    return s;
  }
  // The plan gets a group of two subjects and an added subject.
  void groupedPlan() {
    subject(u'L', u"204"_s, u"MÚSICA"_s);
    subject(u'L', u"205"_s, u"ARTES VISUALES"_s);
    subject(u'L', u"206"_s, u"INFORMÁTICA"_s);
    // Subjects 204 and 205 join plan M at positions 3 and 4 under area G2. The next statement puts
    // 203 under G1, so the plan holds two groups.
    for (auto [code, pos, area] : {std::tuple{u"204"_s, 3, u"G2"_s}, std::tuple{u"205"_s, 4, u"G2"_s}})
      insert(u"m_plan"_s, {{u"colegio"_s, kSchool}, {u"codigo"_s, planCode(u'M')}, {u"materia"_s, code},
                           {u"posicion"_s, pos}, {u"areacon"_s, area}});
    db().exec(u"UPDATE m_plan SET areacon='G1' WHERE materia='203'"_s);
    // The a_plan row adds 206 at position 1. It appears in a student's list only through the grade
    // row added next.
    insert(u"a_plan"_s, {{u"colegio"_s, kSchool}, {u"codigo"_s, planCode(u'M')}, {u"materia"_s, u"206"_s},
                         {u"posicion"_s, 1}});
    grade(u'M', 1, u"L206"_s);
    // The list test still expects L201 once, so a duplicate grade row must not produce a second
    // space.
    grade(u'M', 1, u"L201"_s, {{u"posicion"_s, 9}});  // a second row of one subject
  }
};

// A note save must write the text and the teacher into usuario_q. A save failing at any statement
// must leave both the table and the caller's record unchanged.
TEST_F(NotesTest, NotesAreStoredWithTheTeacherAndAFailedSaveChangesNothing) {
  clientErrorBoxes();
  // A known earlier text, so the save is a real change.
  db().exec(u"UPDATE alumnos SET anotaciones='Antes' WHERE codigo='00000001'"_s);
  kit::db::Record s;
  // Reloads s from the central connection with the row id, name and notes, which are the fields
  // handed to GRA_ANOTACION.
  auto read = [&] {
    auto q = central().query(u"SELECT sql_rowid, nombre, anotaciones FROM alumnos WHERE codigo='00000001'"_s);
    s = q->record();
  };
  read();
  // On success the record passed in is updated as well as the table.
  ASSERT_TRUE(outcomes::GRA_ANOTACION(central(), s, u"Trabaja bien.\nNecesita apoyo en lectura."_s, kTeacher));
  EXPECT_EQ(s.value(u"anotaciones"_s).toString(), u"Trabaja bien.\nNecesita apoyo en lectura."_s);
  EXPECT_EQ(db().text(u"SELECT usuario_q FROM alumnos WHERE codigo='00000001'"_s), kTeacher);
  // COALESCE turns NULL into '-', so a NULL usuario_q still compares in the snapshot.
  const auto before = rowsOf(u"alumnos"_s, u"anotaciones, COALESCE(usuario_q,'-')"_s);
  // Puts back the first save's state before each faulted run. CHAR(10) builds the newline inside
  // SQL, and read() refreshes s from the row.
  auto reset = [&] {
    db().exec(u"UPDATE alumnos SET anotaciones=CONCAT('Trabaja bien.', CHAR(10), 'Necesita apoyo en lectura.'), usuario_q='"_s + kTeacher +
              u"' WHERE codigo='00000001'"_s);
    read();
  };
  // The faulted save uses another user code, so a partial write that survived would show in
  // usuario_q as well as in the text.
  testsupport::faultEveryStatement(
      central(), reset, [&] { return outcomes::GRA_ANOTACION(central(), s, u"Otra cosa"_s, u"99999999"_s); },
      [&] {
        EXPECT_EQ(rowsOf(u"alumnos"_s, u"anotaciones, COALESCE(usuario_q,'-')"_s), before);
        // The in-memory record must also keep the old text, so a failed save may not update s
        // before the commit.
        EXPECT_EQ(s.value(u"anotaciones"_s).toString(), u"Trabaja bien.\nNecesita apoyo en lectura."_s);
      },
      shell::saveFailedText());
}

TEST_F(NotesTest, TheListFromThePlanHasEachGroupOnceAndTheStudentsSubjects) {
  groupedPlan();
  ReportList list;
  // student(1) has grade rows in L201, in 203 (the G1 subject) and in 206.
  ASSERT_TRUE(outcomes::readReportList(central(), kSchool, kYear, student(1), list));
  QStringList keys, names;
  for (const auto& s : list) {
    keys << s.key;
    names << s.name + u'|' + s.secondName;
    // Nothing is stored yet, so every space has row id 0.
    EXPECT_EQ(s.rowId, 0);
  }
  // 201 and the G1 subject 203 are taken; G2 is listed though not taken; 206 from a_plan.
  ASSERT_EQ(keys, (QStringList{u"L201"_s, u"G1"_s, u"G2"_s, u"L206"_s}));
  // A group space takes the group's two names rather than any one subject's name.
  EXPECT_EQ(names[1], u"LENGUA y LITERATURA|Oralidad, Lectura y Escritura"_s);
  EXPECT_EQ(names[2], u"EDUCACIÓN ARTÍSTICA|Música y Artes Visuales"_s);
  // Positions number the spaces in list order. L206 is fourth and gets 4, not the a_plan position
  // of 1.
  EXPECT_EQ(list[3].position, 4);
  ASSERT_TRUE(outcomes::readReportList(central(), kSchool, kYear, student(2), list));
  // a_plan subjects join only the list of a student with a grade row in them. G2 is listed even
  // with no subject taken.
  EXPECT_EQ(list.size(), 3u) << "student 2 has no INFORMÁTICA row";
}

TEST_F(NotesTest, TheFirstSaveStoresEverySpaceTextsOnlyInItsOwnAndLaterSavesUpdate) {
  groupedPlan();
  const kit::db::Record s = student(1);
  ReportList list;
  ASSERT_TRUE(outcomes::readReportList(central(), kSchool, kYear, s, list));
  // Saving space 1 (G1) on a first save inserts a row for every space of the list. Only G1 gets
  // texts, and the whitespace-only third text is stored as NULL, shown '-'.
  ASSERT_TRUE(outcomes::GRABAMEMO_INFORME(central(), kSchool, kYear, kTeacher, s, list, 1,
                                          {u"Lee con fluidez."_s, QString(), u"   "_s, QString()}));
  EXPECT_EQ(db().rows(u"SELECT materia, posicion, COALESCE(t_1,'-'), COALESCE(t_2,'-'), COALESCE(t_3,'-'), "
                      u"usuario_q FROM informe_pedagogico ORDER BY posicion"_s),
            (std::vector<QStringList>{{u"L201"_s, u"1"_s, u"-"_s, u"-"_s, u"-"_s, kTeacher},
                                      {u"G1"_s, u"2"_s, u"Lee con fluidez."_s, u"-"_s, u"-"_s, kTeacher},
                                      {u"G2"_s, u"3"_s, u"-"_s, u"-"_s, u"-"_s, kTeacher},
                                      {u"L206"_s, u"4"_s, u"-"_s, u"-"_s, u"-"_s, kTeacher}}));
  // The save writes each new row id back into the list, so the next save updates instead of
  // inserting.
  for (const auto& space : list) EXPECT_GT(space.rowId, 0);
  EXPECT_EQ(list[1].texts[0], u"Lee con fluidez."_s);
  // Clearing the text stores NULL.
  ASSERT_TRUE(outcomes::GRABAMEMO_INFORME(central(), kSchool, kYear, u"23444555"_s, s, list, 1,
                                          {QString(), u"Avanza."_s, QString(), u"Aprobado"_s}));
  EXPECT_EQ(db().rows(u"SELECT t_1 IS NULL, t_2, t_4, usuario_q FROM informe_pedagogico WHERE materia='G1'"_s),
            (std::vector<QStringList>{{u"1"_s, u"Avanza."_s, u"Aprobado"_s, u"23444555"_s}}));
  // Still four rows: the update inserted nothing.
  EXPECT_EQ(db().scalar(u"SELECT count(*) FROM informe_pedagogico"_s), 4);
  // Reopened, the stored rows are shown; a dropped subject disappears but stays stored.
  db().exec(u"DELETE FROM medio WHERE materia='L206'"_s);
  // Without its medio row L206 leaves the list, but its stored row stays.
  ASSERT_TRUE(outcomes::readReportList(central(), kSchool, kYear, s, list));
  EXPECT_EQ(list.size(), 3u);
  EXPECT_EQ(list[1].texts[1], u"Avanza."_s);
  EXPECT_EQ(db().scalar(u"SELECT count(*) FROM informe_pedagogico"_s), 4);
}

TEST_F(NotesTest, AStoredSubjectMissingFromTheCatalogueShowsItsKey) {
  // A stored row for L201 with no texts, then its catalogue entry is removed.
  insert(u"informe_pedagogico"_s, {{u"colegio"_s, kSchool}, {u"codigo"_s, doc(1)}, {u"c_lectivo"_s, kYear},
                                   {u"materia"_s, u"L201"_s}, {u"posicion"_s, 1}});
  db().exec(u"DELETE FROM materias WHERE codigo='201'"_s);
  ReportList list;
  ASSERT_TRUE(outcomes::readReportList(central(), kSchool, kYear, student(1), list));
  ASSERT_EQ(list.size(), 1u);
  // With no catalogue name the space falls back to its key.
  EXPECT_EQ(list[0].name, u"L201"_s);
}

TEST_F(NotesTest, ReportSavesFailingAtAnyStatementChangeNothing) {
  clientErrorBoxes();
  groupedPlan();
  const kit::db::Record s = student(1);
  // Both paths are faulted: the first save, which inserts every row, and an update of the one
  // stored row.
  for (bool first : {true, false}) {
    SCOPED_TRACE(first ? "first save" : "update");
    ReportList list, loaded;
    // Empties the table, stores the old L201 row for the update case, then reloads list and its
    // copy loaded so each faulted run starts alike.
    auto reset = [&] {
      db().exec(u"DELETE FROM informe_pedagogico"_s);
      if (!first)
        insert(u"informe_pedagogico"_s, {{u"colegio"_s, kSchool}, {u"codigo"_s, doc(1)}, {u"c_lectivo"_s, kYear},
                                         {u"materia"_s, u"L201"_s}, {u"posicion"_s, 1}, {u"t_1"_s, u"Viejo"_s}});
      ASSERT_TRUE(outcomes::readReportList(central(), kSchool, kYear, s, list));
      loaded = list;
    };
    reset();
    const auto before = rowsOf(u"informe_pedagogico"_s, u"materia, COALESCE(t_1,'-')"_s);
    testsupport::faultEveryStatement(
        central(), reset,
        [&] {
          return outcomes::GRABAMEMO_INFORME(central(), kSchool, kYear, kTeacher, s, list, 0,
                                             {u"Nuevo"_s, QString(), QString(), QString()});
        },
        [&] {
          // The first field of each row is dropped on both sides before the tables are compared.
          auto now = rowsOf(u"informe_pedagogico"_s, u"materia, COALESCE(t_1,'-')"_s);
          for (auto& r : now) r.removeFirst();
          auto was = before;
          for (auto& r : was) r.removeFirst();
          EXPECT_EQ(now, was);
          // A failed save must leave the list's row ids and texts as loaded, so the list never
          // points at rows that were rolled back.
          ASSERT_EQ(list.size(), loaded.size());
          for (size_t i = 0; i < list.size(); ++i) {
            EXPECT_EQ(list[i].rowId, loaded[i].rowId);
            EXPECT_EQ(list[i].texts[0], loaded[i].texts[0]);
          }
        },
        shell::saveFailedText());
  }
}

// Another teacher's first save of the same student, on a connection of its
// own, inserts its rows and holds them uncommitted while this first save
// runs: this save waits for them, then finds them and writes its texts into
// the space's row, which the other left without texts; one set of rows.
// When the other teacher wrote texts of their own in that space, this save
// is refused with its message instead and the list shows what is stored.
TEST_F(NotesTest, TwoFirstSavesAtOnceStoreOneSetOfRows) {
  groupedPlan();
  const kit::db::Record s = student(1);
  // Runs once with the other teacher's rows empty of texts and once with a text in the space being
  // saved.
  for (const bool theirTexts : {false, true}) {
    SCOPED_TRACE(theirTexts ? "their texts in the space" : "their rows without texts");
    db().exec(u"DELETE FROM informe_pedagogico"_s);
    ReportList mine, theirs;
    ASSERT_TRUE(outcomes::readReportList(central(), kSchool, kYear, s, mine));
    // The other thread builds its rows from this copy.
    theirs = mine;
    // Signals that the other transaction holds its rows, so the save below starts only after the
    // insert.
    std::promise<void> inserted;
    std::thread otherTeacher([&] {
      kit::db::Server other;
      // Errors on the second connection are silenced. A failed connect still sets the promise, so
      // the main thread never waits forever.
      other.setErrorHandler([](const kit::db::Error&) {});
      if (!other.connect(db().params())) return inserted.set_value();
      other.begin();
      std::vector<QVariantList> rows;
      for (const auto& space : theirs)
        rows.push_back({kSchool, doc(1), kYear, space.key, space.position, u"23444555"_s,
                        theirTexts && space.key == mine[0].key ? QVariant(u"Suyo"_s) : QVariant()});
      other.insertRows(u"informe_pedagogico"_s,
                       {u"colegio"_s, u"codigo"_s, u"c_lectivo"_s, u"materia"_s, u"posicion"_s, u"usuario_q"_s, u"t_1"_s},
                       rows);
      inserted.set_value();
      // Keeps the insert uncommitted for 400 ms, so the save below has to wait on those rows.
      std::this_thread::sleep_for(std::chrono::milliseconds(400));
      other.commit();
    });
    inserted.get_future().wait();
    testsupport::ScriptedUser user;
    // A conflicting text must bring up a Stop box with the changed-report message, and the save
    // then returns Changed.
    if (theirTexts) user.expectBox({.kind = Box::Stop, .text = outcomes::changedReportText()});
    EXPECT_EQ(outcomes::saveReportTexts(central(), kSchool, kYear, kTeacher, s, mine, 0,
                                        {u"Mío"_s, QString(), QString(), QString()}),
              theirTexts ? shell::Guarded::Changed : shell::Guarded::Saved);
    // Joined before checking, so the other transaction has committed.
    otherTeacher.join();
    user.verifyDone();
    EXPECT_EQ(db().scalar(u"SELECT count(*) FROM informe_pedagogico"_s), 4);
    // Without their texts this save takes over one of the four rows, leaving 3 with the other
    // user. With their texts, all 4 stay theirs.
    EXPECT_EQ(db().scalar(u"SELECT count(*) FROM informe_pedagogico WHERE usuario_q='23444555'"_s), theirTexts ? 4 : 3);
    EXPECT_EQ(db().text(u"SELECT t_1 FROM informe_pedagogico WHERE materia=%1"_s.arg(kit::db::sqlLiteral(mine[0].key))),
              theirTexts ? u"Suyo"_s : u"Mío"_s);
    // In both runs the list ends up with the stored row ids and the text that is actually stored.
    for (const auto& space : mine) EXPECT_NE(space.rowId, 0) << "the list holds the stored rows";
    EXPECT_EQ(mine[0].texts[0], theirTexts ? u"Suyo"_s : u"Mío"_s);
  }
}

}  // namespace
}  // namespace outcomestest
