// The demo school has a row that opens each level M dialog.
#include <gtest/gtest.h>

#include "fixture.h"
#include "gradebook/opening.h"
#include "gradebook/selector.h"
#include "gradeentry/modicali.h"
#include "shell/state.h"

using namespace gradeentry;

namespace {

class MedioDemo : public entrytest::EntryTest {};

// The demo database replaces the test data, and the date is fixed at 11 May 2026 before the
// dialogs are installed. Each case's course and subject must load a sheet, open its first row and
// choose the expected dialog.
TEST_F(MedioDemo, EachSecondaryDialogHasADemoRow) {
  db().reset();
  db().loadScript(QStringLiteral(QUELVAR_SOURCE_DIR "/db/demo.sql"));
  today(QDate(2026, 5, 11));
  installDialogs();
  struct Case {
    QString course;
    QString subject;
    QString report;
    DialogKind dialog;
  };
  // The same course and subject opens MedioNumeros with no report and ValoracionM with report "O",
  // so the report text takes part in the choice.
  const Case cases[] = {
      {QStringLiteral("0101M0003M00"), QStringLiteral("L201"), QString(), DialogKind::MedioNumeros},
      {QStringLiteral("0101M0003M00"), QStringLiteral("L201"), QStringLiteral("O"), DialogKind::ValoracionM},
      {QStringLiteral("0201M0003M00"), QStringLiteral("L201"), QString(), DialogKind::Etapas},
      {QStringLiteral("0101N0005M00"), QStringLiteral("L402"), QString(), DialogKind::MedioAdultos},
      {QStringLiteral("0103M0003M00"), QStringLiteral("L201"), QString(), DialogKind::MedioNumeros2},
      {QStringLiteral("0103M0003M00"), QStringLiteral("L207"), QString(), DialogKind::MedioModulos},
      {QStringLiteral("0103M0003M00"), QStringLiteral("L208"), QString(), DialogKind::MedioLetras},
      {QStringLiteral("0104M0003M00"), QStringLiteral("L201"), QString(), DialogKind::MedioNumeros3},
      {QStringLiteral("0105M0003M00"), QStringLiteral("L201"), QString(), DialogKind::R188},
      {QStringLiteral("0105M0003M00"), QStringLiteral("L208"), QString(), DialogKind::Cicladas},
      {QStringLiteral("0106M0003M00"), QStringLiteral("L201"), QString(), DialogKind::R188Adultos},
      {QStringLiteral("0201N0005M00"), QStringLiteral("L403"), QString(), DialogKind::MedioAdultos1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QString(c.course + u" " + c.subject + u" " + c.report).toStdString());
    gradebook::SelectorLine line;
    line.level = u'M';
    line.school = entrytest::kSchool;
    // The selector key is the course code followed by the subject, for example "0101M0003M00L201".
    line.key = c.course + c.subject;
    line.subjectLine = true;
    gradebook::Sheet sheet;
    ASSERT_EQ(gradebook::loadSheet(shell::OSERVER(), line, gradebook::Sheet::BySubject, {}, c.report, sheet),
              gradebook::Opening::Opened);
    ASSERT_FALSE(sheet.rows.empty());
    // The row-0 check reports the decision's text on failure, and the chosen kind is compared
    // through its resource name.
    const Decision d = decide(sheet, 0);
    ASSERT_EQ(d.outcome, Decision::Open) << d.text.toStdString();
    EXPECT_EQ(resourceName(d.kind), resourceName(c.dialog));
    // The dialog's model builds from the row.
    EXPECT_TRUE(makeModel(d.kind, d.opening));
  }
}

}  // namespace
