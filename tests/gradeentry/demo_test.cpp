// The demo school has a row that opens each dialog of levels I, P and T.
#include <gtest/gtest.h>

#include "fixture.h"
#include "gradebook/opening.h"
#include "gradebook/selector.h"
#include "gradeentry/modicali.h"
#include "shell/state.h"

using namespace gradeentry;

namespace {

// Reuses the grade-entry fixture unchanged, but this test replaces the rows its SetUp inserted
// with the demo script.
class DemoTest : public entrytest::EntryTest {};

TEST_F(DemoTest, EachDialogOfLevelsIPAndTHasADemoRow) {
  // The reset runs before the script loads, so the cases read the demo rows rather than the
  // fixture's own.
  db().reset();
  db().loadScript(QStringLiteral(QUELVAR_SOURCE_DIR "/db/demo.sql"));
  // The clock is set again after the reload to a day before kCierre1, so the cases fall in the
  // first term.
  today(QDate(2026, 5, 11));
  struct Case {
    QChar level;
    QString course;
    QString subject;
    DialogKind dialog;
  };
  // The two level-P courses differ only in their grade year (03 and 04), and the demo data sends
  // them to different dialogs.
  const Case cases[] = {
      {u'I', QStringLiteral("0401M0001I00"), QStringLiteral("I001"), DialogKind::Inicial},
      {u'P', QStringLiteral("0301M0002P00"), QStringLiteral("L101"), DialogKind::Primario},
      {u'P', QStringLiteral("0401M0002P00"), QStringLiteral("L101"), DialogKind::ValoracionP},
      {u'T', QStringLiteral("0101N0004T00"), QStringLiteral("L301"), DialogKind::Terciario},
  };
  for (const Case& c : cases) {
    gradebook::SelectorLine line;
    line.level = c.level;
    line.school = entrytest::kSchool;
    // Course key plus subject code, for example "0401M0001I00" + "I001", a 16-character selector
    // key.
    line.key = c.course + c.subject;
    gradebook::Sheet sheet;
    ASSERT_EQ(gradebook::loadSheet(shell::OSERVER(), line, gradebook::Sheet::BySubject, {}, QString(), sheet),
              gradebook::Opening::Opened)
        << c.course;
    // Only row 0 is checked, on the assumption that each demo sheet's first row can be opened.
    const Decision d = decide(sheet, 0);
    EXPECT_EQ(d.outcome, Decision::Open) << c.course << " " << d.text;
    EXPECT_EQ(resourceName(d.kind), resourceName(c.dialog)) << c.course;
  }
}

}  // namespace
