// Templates and assessments against the test server: what the lists show,
// what the saves store, and that a failed save changes nothing.
#include <gtest/gtest.h>

#include "faults.h"
#include "fixture.h"
#include "kit/db/server.h"
#include "outcomes/outcomes.h"
#include "scripted_user.h"
#include "shell/session.h"

using namespace Qt::StringLiterals;

namespace outcomestest {
namespace {

using outcomes::AssessmentList;
using outcomes::MarkColumn;
using outcomes::TemplateList;
using testsupport::Answer;
using testsupport::Box;

// The confirmation that Assessment::grabar asks before saving, which save() below answers.
const QString kAsk = u"Está seguro de GRABAR los Contenidos y Aprendizajes registrados??"_s;

TEST(Marks, TogglesKeepAtMostOneMarkAndPpiAsksOnlyWhenTurnedOn) {
  struct Case {
    int stored;
    MarkColumn click;
    int written;
    bool asks;
  };
  // Stored mark codes are 0 none, 1 L, 2 EP and 3 P. Clicking the stored mark clears it and
  // clicking another replaces it. PPI leaves the mark alone and asks for its text only when it is
  // turned on.
  const Case cases[] = {
      {2, MarkColumn::L, 1, false},   // EP, then L: only L
      {1, MarkColumn::L, 0, false},   // L again: no mark
      {0, MarkColumn::EP, 2, false},  {3, MarkColumn::EP, 2, false}, {2, MarkColumn::P, 3, false},
      {3, MarkColumn::P, 0, false},   {1, MarkColumn::PPI, 1, true},
  };
  for (const Case& c : cases) {
    AssessmentList list(1);
    list[0].mark = c.stored;
    // PONE_TRU_FAL turns the stored code into the flags first, so markOf gives that code back
    // before the click.
    outcomes::PONE_TRU_FAL(list);
    EXPECT_EQ(outcomes::markOf(list[0]), c.stored);
    EXPECT_EQ(outcomes::toggleMark(list[0], c.click), c.asks);
    EXPECT_EQ(outcomes::markOf(list[0]), c.written) << c.stored << " clicked " << int(c.click);
    // After any click, at most one of L, EP and P is set.
    EXPECT_LE(int(list[0].L) + int(list[0].EP) + int(list[0].P), 1);
  }
  AssessmentList list(1);
  list[0].ppiText = u"adaptado"_s;
  // Turning PPI on asks for its text; turning it off does not.
  EXPECT_TRUE(outcomes::toggleMark(list[0], MarkColumn::PPI));
  EXPECT_FALSE(outcomes::toggleMark(list[0], MarkColumn::PPI));
  EXPECT_FALSE(list[0].ppi);
  EXPECT_EQ(list[0].ppiText, u"adaptado"_s) << "turning PPI off keeps its text";
}

TEST(Marks, StageFollowsTheFirstCloseDate) {
  const QDate close(2026, 6, 5);
  EXPECT_EQ(outcomes::assessmentStage(QDate(2026, 6, 4), close), 1);
  // The close date itself still belongs to stage 1.
  EXPECT_EQ(outcomes::assessmentStage(close, close), 1);
  EXPECT_EQ(outcomes::assessmentStage(QDate(2026, 6, 6), close), 2);
  // A null close date gives stage 2.
  EXPECT_EQ(outcomes::assessmentStage(QDate(2026, 3, 1), QDate()), 2);
}

class TemplateTest : public OutcomesTest {};

TEST_F(TemplateTest, FirstLineReplacesThePlaceholderAndLinesFollowTheHighestStoredPosition) {
  secondary();
  const outcomes::TemplateContext c = context();
  EXPECT_EQ(c.planName, u"PRIMER AÑO - CICLO BÁSICO"_s);
  ASSERT_EQ(c.subjects.size(), 1u);
  EXPECT_EQ(c.subjects[0].name, u"MATEMÁTICA"_s);
  TemplateList list;
  ASSERT_TRUE(outcomes::readTemplate(central(), c, c.subjects[0], 1, list));
  // An empty template still yields one placeholder line.
  EXPECT_TRUE(outcomes::isEmptyList(list));
  ASSERT_EQ(list.size(), 1u);

  // Mode 1 adds a line. The returned 0 is the line's index in the list, which now holds the stored
  // line in place of the placeholder.
  EXPECT_EQ(outcomes::saveTemplateLine(central(), 1, list, 0, c, c.subjects[0], 1, u"Números"_s, u"Cuenta"_s), 0);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].position, 1);
  EXPECT_GT(list[0].id, 0);
  EXPECT_EQ(list[0].subjectName, u"MATEMÁTICA"_s);
  // Another teacher added a line meanwhile: the next one goes after it.
  templateLine(1, 5, u"Fracciones"_s);
  // The list knows only position 1, yet the new line gets 6, one past the 5 stored in the
  // database.
  EXPECT_EQ(outcomes::saveTemplateLine(central(), 1, list, 0, c, c.subjects[0], 1, u"Medidas"_s, u"Mide"_s), 1);
  EXPECT_EQ(list[1].position, 6);
  // Mode 2 rewrites the line at index 0 in place and keeps its position 1; the newline is stored
  // as typed.
  EXPECT_EQ(outcomes::saveTemplateLine(central(), 2, list, 0, c, c.subjects[0], 1, u"Números\nnaturales"_s, u"Suma"_s), 0);
  EXPECT_EQ(db().rows(u"SELECT posicion, contenido, aprendizaje, etapa, materia FROM aprendizajes ORDER BY posicion"_s),
            (std::vector<QStringList>{{u"1"_s, u"Números\nnaturales"_s, u"Suma"_s, u"1"_s, u"201"_s},
                                      {u"5"_s, u"Fracciones"_s, u"Aprende Fracciones"_s, u"1"_s, u"201"_s},
                                      {u"6"_s, u"Medidas"_s, u"Mide"_s, u"1"_s, u"201"_s}}));
  ASSERT_TRUE(outcomes::readTemplate(central(), c, c.subjects[0], 1, list));
  EXPECT_EQ(list.size(), 3u);
  ASSERT_TRUE(outcomes::readTemplate(central(), c, c.subjects[0], 2, list));
  EXPECT_TRUE(outcomes::isEmptyList(list)) << "the other stage has its own template";
}

TEST_F(TemplateTest, WithoutASubjectEveryPlanSubjectIsListedWithItsName) {
  secondary();
  // An empty subject key gives both plan subjects, 201 and 203.
  const outcomes::TemplateContext c = context(QString());
  ASSERT_EQ(c.subjects.size(), 2u);
  EXPECT_EQ(c.subjects[1].name, u"LENGUA"_s);
  templateLine(1, 1, u"Lectura"_s, u"203"_s);
  TemplateList list;
  ASSERT_TRUE(outcomes::readTemplate(central(), c, c.subjects[1], 1, list));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].subjectName, u"LENGUA"_s);
}

TEST_F(TemplateTest, NoCurrentPlanOrNoSubjectIsToldAndNoDialogOpens) {
  secondary();
  outcomes::TemplateContext c;
  // A subject key that is not in the plan gives NoSubjects.
  EXPECT_EQ(outcomes::loadTemplateContext(central(), kSchool, u'M', courseKey(u'M'), u"L999"_s, c),
            outcomes::ContextRead::NoSubjects);
  db().exec(u"UPDATE c_plan SET actual=0"_s);
  // With no current plan the context reads as NoPlan even for a valid subject.
  EXPECT_EQ(outcomes::loadTemplateContext(central(), kSchool, u'M', courseKey(u'M'), u"L201"_s, c),
            outcomes::ContextRead::NoPlan);
  gradebook::SelectorRows rows(1);
  rows[0].level = u'M';
  rows[0].school = kSchool;
  rows[0].courseKey = courseKey(u'M');
  rows[0].subjectKey = u"L201"_s;
  testsupport::ScriptedUser user;
  // The entry point tells the user with this Info box and opens no dialog.
  user.expectBox({.kind = Box::Info, .text = outcomes::noPlanText()});
  outcomes::CARGA_LISTADO_APRENDIZAJES(rows, 0);
  user.verifyDone();
  EXPECT_TRUE(user.dialogs().isEmpty());
}

TEST_F(TemplateTest, TemplateSavesFailingAtAnyStatementChangeNothing) {
  clientErrorBoxes();
  secondary();
  const outcomes::TemplateContext c = context();
  TemplateList list;
  const qlonglong first = templateLine(1, 1, u"Números"_s);
  for (int mode : {1, 2}) {
    SCOPED_TRACE(mode);
    TemplateList before;
    // Before each faulted run only the first line is left, with its texts restored, and the list
    // is reread and copied.
    auto reset = [&] {
      db().exec(u"DELETE FROM aprendizajes WHERE id<>"_s + QString::number(first));
      db().exec(u"UPDATE aprendizajes SET contenido='Números', aprendizaje='Aprende Números'"_s);
      ASSERT_TRUE(outcomes::readTemplate(central(), c, c.subjects[0], 1, list));
      before = list;
    };
    // The table as it must look after every failed save.
    const auto stored = rowsOf(u"aprendizajes"_s, u"posicion, contenido, aprendizaje"_s);
    const quint64 n = testsupport::faultEveryStatement(
        central(), reset,
        [&] { return outcomes::saveTemplateLine(central(), mode, list, 0, c, c.subjects[0], 1, u"Otro"_s, u"Otra"_s) >= 0; },
        [&] {
          // A failure must leave both the table and the in-memory list as they were.
          EXPECT_EQ(rowsOf(u"aprendizajes"_s, u"posicion, contenido, aprendizaje"_s), stored);
          ASSERT_EQ(list.size(), before.size());
          EXPECT_EQ(list[0].content, before[0].content);
        },
        shell::saveFailedText());
    // Mode 1 must reach a count of at least 4 and mode 2 at least 3.
    EXPECT_GE(n, mode == 1 ? 4u : 3u);
  }
}

class AssessmentTest : public OutcomesTest {
 protected:
  void SetUp() override {
    OutcomesTest::SetUp();
    secondary();
  }
  // The ids and marks stored for the student, by position.
  std::vector<QStringList> stored(int student = 1) {
    return db().rows(u"SELECT posicion, id_contenido, calificacion, ppi, COALESCE(ppi_texto,'-') FROM "
                     u"aprendizajes_por_alumno WHERE codigo='"_s +
                     doc(student) + u"' ORDER BY posicion"_s);
  }
  bool save(outcomes::Assessment& a) {
    testsupport::ScriptedUser user;
    // Answers the save confirmation with yes, and verifyDone checks that it was asked.
    user.expectBox({.kind = Box::YesNo, .text = kAsk, .answer = Answer::Yes});
    const bool ok = a.grabar();
    user.verifyDone();
    return ok;
  }
};

TEST_F(AssessmentTest, AnEmptyTemplateGivesThePlaceholderAndNothingToSave) {
  outcomes::Assessment a(central(), key(1));
  ASSERT_TRUE(a.load());
  EXPECT_TRUE(outcomes::isEmptyList(a.list()));
  // Only the placeholder is loaded, so canSave is false and grabar returns false without asking.
  EXPECT_FALSE(a.canSave());
  testsupport::ScriptedUser user;
  EXPECT_FALSE(a.grabar());
  EXPECT_TRUE(user.boxes().empty());
}

TEST_F(AssessmentTest, SavingTwiceKeepsOneRowPerLineAndAGrownTemplateAddsOnlyItsNewLines) {
  const qlonglong t1 = templateLine(1, 1, u"Números"_s), t2 = templateLine(1, 2, u"Medidas"_s);
  // A stage 2 line that key(1), which is stage 1, must not load.
  templateLine(2, 1, u"Geometría"_s);
  outcomes::Assessment a(central(), key(1));
  ASSERT_TRUE(a.load());
  ASSERT_EQ(a.list().size(), 2u);
  EXPECT_EQ(a.list()[1].content, u"Medidas"_s);
  // EP is stored as code 2; the second line only gets PPI, so its mark stays 0.
  outcomes::toggleMark(a.list()[0], MarkColumn::EP);
  a.list()[1].ppi = true;
  a.list()[1].ppiText = u"con apoyo"_s;
  ASSERT_TRUE(save(a));
  EXPECT_GT(a.list()[0].rowId, 0);
  // Each saved line gets its own row id back.
  EXPECT_NE(a.list()[0].rowId, a.list()[1].rowId);
  const auto once = stored();
  EXPECT_EQ(once, (std::vector<QStringList>{{u"1"_s, QString::number(t1), u"2"_s, u"0"_s, u"-"_s},
                                            {u"2"_s, QString::number(t2), u"0"_s, u"1"_s, u"con apoyo"_s}}));
  outcomes::toggleMark(a.list()[0], MarkColumn::L);
  ASSERT_TRUE(save(a));
  // The second save reuses the row ids, so it updates, and L now stores 1.
  EXPECT_EQ(stored().size(), 2u) << "a second save in the same dialog updates";
  EXPECT_EQ(stored()[0][2], u"1"_s);

  const qlonglong t3 = templateLine(1, 3, u"Estadística"_s);
  const auto ids = db().rows(u"SELECT id FROM aprendizajes_por_alumno ORDER BY id"_s);
  outcomes::Assessment again(central(), key(1));
  ASSERT_TRUE(again.load());
  ASSERT_EQ(again.list().size(), 3u);
  // A new Assessment reads the stored marks back into their flags.
  EXPECT_EQ(again.list()[0].mark, 1);
  EXPECT_TRUE(again.list()[0].L);
  EXPECT_TRUE(again.list()[1].ppi);
  EXPECT_EQ(again.list()[2].templateId, t3);
  // The line added after saving has no row yet and no mark.
  EXPECT_EQ(again.list()[2].rowId, 0);
  EXPECT_EQ(markOf(again.list()[2]), 0);
  ASSERT_TRUE(save(again));
  auto after = db().rows(u"SELECT id FROM aprendizajes_por_alumno ORDER BY id"_s);
  ASSERT_EQ(after.size(), 3u);
  // Saving again inserts only that new line; the first two rows keep their ids.
  EXPECT_EQ(after[0], ids[0]);
  EXPECT_EQ(after[1], ids[1]);
  EXPECT_TRUE(stored(2).empty()) << "other students are not touched";
}

TEST_F(AssessmentTest, LimpiaAloneStoresNothingLimpiaRecargaGrabarReplacesWithTheTemplate) {
  templateLine(1, 1, u"Números"_s);
  templateLine(1, 2, u"Medidas"_s);
  {
    // This first scope stores P and L for the two lines.
    outcomes::Assessment a(central(), key(1));
    ASSERT_TRUE(a.load());
    outcomes::toggleMark(a.list()[0], MarkColumn::P);
    outcomes::toggleMark(a.list()[1], MarkColumn::L);
    ASSERT_TRUE(save(a));
  }
  const auto marked = stored();
  {
    outcomes::Assessment a(central(), key(1));
    ASSERT_TRUE(a.load());
    testsupport::ScriptedUser user;
    user.expectBox({.kind = Box::YesNo,
                    .text = u"Realmente desea ELIMINAR los Contenidos y Aprendizajes registrados?"_s,
                    .answer = Answer::Yes});
    // Limpia clears the marks after its confirmation, leaving nothing to save while rewrite is now
    // set.
    a.limpia();
    user.verifyDone();
    EXPECT_FALSE(a.canSave());
    EXPECT_TRUE(a.rewrite());
  }  // "Salir"
  // Leaving without grabar keeps the stored marks.
  EXPECT_EQ(stored(), marked);
  outcomes::Assessment a(central(), key(1));
  ASSERT_TRUE(a.load());
  testsupport::ScriptedUser user;
  user.expectBox({.kind = Box::YesNo, .answer = Answer::Yes});
  a.limpia();
  user.expectBox({.kind = Box::YesNo,
                  .text = u"Realmente desea RECARGAR los Contenidos y Aprendizajes que se utilizan como Plantilla?"_s,
                  .answer = Answer::Yes});
  // Recarga reloads the template after its own confirmation, which makes saving possible again.
  a.recarga();
  user.verifyDone();
  ASSERT_TRUE(a.canSave());
  ASSERT_TRUE(save(a));
  const auto fresh = stored();
  ASSERT_EQ(fresh.size(), 2u);
  EXPECT_EQ(fresh[0][2], u"0"_s);
  EXPECT_EQ(fresh[1][2], u"0"_s);
  // The rewrite left no row with a mark: the template lines replaced the marked rows.
  EXPECT_EQ(db().scalar(u"SELECT count(*) FROM aprendizajes_por_alumno WHERE id IN (SELECT id FROM "
                        u"aprendizajes_por_alumno WHERE calificacion<>0)"_s),
            0);
}

TEST_F(AssessmentTest, AssessmentSavesFailingAtAnyStatementChangeNothing) {
  clientErrorBoxes();
  templateLine(1, 1, u"Números"_s);
  templateLine(1, 2, u"Medidas"_s);
  templateLine(1, 3, u"Estadística"_s);
  {
    outcomes::Assessment a(central(), key(1));
    ASSERT_TRUE(a.load());
    // The third line is dropped before saving, so only two rows are stored.
    a.list().pop_back();
    outcomes::toggleMark(a.list()[0], MarkColumn::L);
    ASSERT_TRUE(save(a));  // two stored rows, the third line not yet
  }
  const auto before = rowsOf(u"aprendizajes_por_alumno"_s, u"posicion, calificacion, ppi, ppi_texto"_s);
  db().exec(u"DROP TEMPORARY TABLE IF EXISTS saved"_s);
  // A snapshot of the stored rows, which reset copies back before each faulted run; it is dropped
  // first in case it already exists on the connection.
  db().exec(u"CREATE TEMPORARY TABLE saved AS SELECT * FROM aprendizajes_por_alumno"_s);
  // false saves by insert and update and true saves by rewrite, as the trace names say.
  for (bool rewrite : {false, true}) {
    SCOPED_TRACE(rewrite ? "rewrite" : "insert and update");
    AssessmentList list, loaded, read;
    auto reset = [&] {
      db().exec(u"DELETE FROM aprendizajes_por_alumno"_s);
      db().exec(u"INSERT INTO aprendizajes_por_alumno SELECT * FROM saved"_s);
      // read keeps the list as loaded: two stored lines and a third with no row. EP on every line
      // and PPI on the third make the save both update and insert.
      ASSERT_TRUE(outcomes::readAssessment(central(), key(1), list));
      read = list;
      for (auto& l : list) outcomes::toggleMark(l, MarkColumn::EP);
      list[2].ppi = true;
      loaded = list;
    };
    testsupport::faultEveryStatement(
        central(), reset,
        [&] { return outcomes::saveAssessment(central(), list, key(1), rewrite, read) == shell::Guarded::Saved; },
        [&] {
          // A failed save must leave the rows as they were and give no line a new row id.
          EXPECT_EQ(rowsOf(u"aprendizajes_por_alumno"_s, u"posicion, calificacion, ppi, ppi_texto"_s), before);
          ASSERT_EQ(list.size(), loaded.size());
          for (size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list[i].rowId, loaded[i].rowId);
        },
        shell::saveFailedText());
  }
}

}  // namespace
}  // namespace outcomestest
