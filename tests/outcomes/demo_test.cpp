// The demo school holds a template, an assessment, notes and report texts
// that open every button of these features with something to show.
#include <gtest/gtest.h>

#include "fixture.h"
#include "gradebook/opening.h"
#include "kit/db/server.h"
#include "outcomes/learning.h"
#include "outcomes/notes.h"
#include "shell/state.h"

using namespace Qt::StringLiterals;

namespace outcomestest {
namespace {

class DemoTest : public OutcomesTest {
 protected:
  void SetUp() override {
    OutcomesTest::SetUp();
    // Base setup runs first, and the demo script's rows then stand alone, because this fixture
    // never calls secondary().
    db().loadScript(QStringLiteral(QUELVAR_SOURCE_DIR "/db/demo.sql"));
  }
};

TEST_F(DemoTest, PerezsFirstYearTemplateAndAnAssessedStudent) {
  outcomes::TemplateContext c;
  // School 0001, level M, course key 0101M0003M00 and subject L201 must resolve to a template
  // context.
  ASSERT_EQ(outcomes::loadTemplateContext(central(), u"0001"_s, u'M', u"0101M0003M00"_s, u"L201"_s, c),
            outcomes::ContextRead::Ok);
  outcomes::TemplateList list;
  // Both stages must already hold template lines; the stage number goes into the failure message.
  for (int stage : {1, 2}) {
    ASSERT_TRUE(outcomes::readTemplate(central(), c, c.subjects[0], stage, list));
    EXPECT_FALSE(outcomes::isEmptyList(list)) << stage;
  }
  // Opened from the grade book of PÉREZ's first-year course.
  gradebook::SelectorLine line;
  line.level = u'M';
  line.school = u"0001"_s;
  // The selector key is the course key followed by the subject key: 0101M0003M00 plus L201.
  line.key = u"0101M0003M00L201"_s;
  gradebook::Sheet sheet;
  ASSERT_EQ(gradebook::loadSheet(central(), line, gradebook::Sheet::BySubject, {}, QString(), sheet),
            gradebook::Opening::Opened);
  int assessed = -1;
  // assessed stays -1 when the student is not on the sheet, and the assert below catches that.
  for (size_t r = 0; r < sheet.rows.size(); ++r)
    if (sheet.rows[r].student() == u"50612384") assessed = int(r);
  ASSERT_GE(assessed, 0);
  const QString key = sheet.rows[size_t(assessed)].key();
  // The row key is the eight-character document, the subject key, then the plan code. For a key
  // starting 50612384L201, left(8) gives 50612384, mid(9,3) skips the L and gives 201, and
  // mid(12,15) takes the plan code; the stage is 1.
  outcomes::AssessmentKey k{u"0001"_s, 2026, key.mid(12, 15), key.mid(9, 3), key.left(8), 1};
  outcomes::AssessmentList marks;
  ASSERT_TRUE(outcomes::readAssessment(central(), k, marks));
  // The three lines carry one mark each, L, EP and P, and the last one also has PPI with its text.
  ASSERT_EQ(marks.size(), 3u);
  EXPECT_TRUE(marks[0].L);
  EXPECT_TRUE(marks[1].EP);
  EXPECT_TRUE(marks[2].P);
  EXPECT_TRUE(marks[2].ppi);
  EXPECT_FALSE(marks[2].ppiText.isEmpty());
}

TEST_F(DemoTest, NotesAndAnOpenReportOfASecondYearStudent) {
  EXPECT_FALSE(db().text(u"SELECT anotaciones FROM alumnos WHERE codigo='50627741'"_s).isEmpty());
  shell::state().CODI_COLEGIO = u"0001"_s;
  kit::db::Record student;
  ASSERT_TRUE(outcomes::readReportStudent(central(), u"0001"_s, u"49310255"_s, student));
  EXPECT_EQ(student.value(u"forma_calificacion"_s).toString(), u"E"_s);
  const kit::db::Record level = central().query(u"SELECT * FROM niveles WHERE colegio='0001' and codigo='M'"_s)->record();
  // Form E keeps the report open even on the last day of the year.
  EXPECT_FALSE(outcomes::reportClosed(u'M', u'E', level, QDate(2026, 12, 31)));
  outcomes::ReportList list;
  ASSERT_TRUE(outcomes::readReportList(central(), u"0001"_s, 2026, student, list));
  ASSERT_EQ(list.size(), 3u);
  EXPECT_FALSE(list[0].texts[0].isEmpty());
  // A positive rowId shows that the first space's report is already stored.
  EXPECT_GT(list[0].rowId, 0);
}

}  // namespace
}  // namespace outcomestest
