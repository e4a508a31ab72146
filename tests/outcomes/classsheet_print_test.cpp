// The class sheets printed to PDF and read back: pages, paper, the grid's
// lines and that nothing leaves the printable area.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QTemporaryDir>
#include <QTest>

#include "fixture.h"
#include "gradebook/gradebook.h"
#include "kit/db/server.h"
#include "kit/print/output.h"
#include "kit/print/printer.h"
#include "outcomes/classsheet.h"
#include "outcomes/outcomes.h"
#include "pdf_reader.h"
#include "scripted_user.h"
#include "shell/state.h"

using namespace Qt::StringLiterals;

namespace outcomestest {
namespace {

using testsupport::Answer;
using testsupport::Box;
using testsupport::DialogDriver;
using testsupport::ScriptedUser;

// 3 mm is about 8.5 pt. The checks below allow 1 pt of slack against the A4 landscape page of
// 841.89 by 595.28 pt.
constexpr double kMarginPt = 3 / 25.4 * 72;  // the device's unprintable margin

// Captures each print job instead of previewing it, so a test can count the jobs and write the
// last one to a PDF to read back.
class ClassSheetPrintTest : public OutcomesTest {
 protected:
  void SetUp() override {
    OutcomesTest::SetUp();
    // setPreview returns the function it replaces; keeping it lets TearDown put it back. The
    // teacher's name is padded to 30 characters.
    previous_ = kit::print::setPreview([this](const std::shared_ptr<kit::print::Printer>& p) { jobs_.push_back(p); });
    shell::state().OMAIN->mPROFE = u"PÉREZ, CARLOS ALBERTO"_s.leftJustified(30);
  }
  void TearDown() override {
    kit::print::setPreview(previous_);
    // Each captured printer is released before the base fixture's TearDown runs.
    for (auto& j : jobs_) j->release();
    OutcomesTest::TearDown();
  }
  // A secondary course of `students` students graded in the subject.
  gradebook::Sheet course(int students, const QString& form = u"T"_s) {
    secondary(form);
    // The address contains TELEFAX, and the heading splits it there onto a second line.
    db().exec(u"UPDATE niveles SET direcole='Av. Colón 1234 - Córdoba - TELEFAX (0351) 422-1234'"_s);
    // Numbering starts at 4, after the students that secondary() sets up, so in the page test the
    // course holds exactly `students` students, each graded in L201.
    for (int n = 4; n <= students; ++n) {
      student(n, QStringLiteral("ALUMNO %1").arg(n, 3, 10, QChar(u'0')), u"F"_s, courseKey(u'M'));
      grade(u'M', n, u"L201"_s);
    }
    gradebook::Sheet sheet;
    sheet.level = central().query(u"SELECT * FROM niveles WHERE codigo='M'"_s)->record();
    sheet.course = central().query(u"SELECT * FROM cursos"_s)->record();
    sheet.subject = central().query(u"SELECT * FROM materias WHERE codigo='201'"_s)->record();
    // Only the form's first letter is kept. courseText is the course as it appears in the offered
    // PDF name.
    sheet.form = form.at(0);
    sheet.courseText = u"01º '01' 0003 M"_s;
    return sheet;
  }
  // Hour h goes to day 2 + h % 5 and starts at 7 + h / 5 o'clock, lasting 40 minutes. So 40 hours
  // give each of five days the eight slots from 07:00 to 14:00.
  void timetable(int hours) {
    for (int h = 0; h < hours; ++h)
      insert(u"hs_profe"_s, {{u"colegio"_s, kSchool}, {u"codigo"_s, kTeacher}, {u"c_lectivo"_s, kYear},
                             {u"curso"_s, courseKey(u'M')}, {u"materia"_s, u"L201"_s}, {u"dia"_s, 2 + h % 5},
                             {u"hora"_s, QStringLiteral("%1:00").arg(7 + h / 5, 2, 10, QChar(u'0'))},
                             {u"hora_h"_s, QStringLiteral("%1:40").arg(7 + h / 5, 2, 10, QChar(u'0'))}});
  }
  // Expects exactly one captured job and writes the last one to a fresh numbered file in the
  // temporary folder. An empty path means no job was captured.
  QString pdf() {
    EXPECT_EQ(jobs_.size(), 1u);
    if (jobs_.empty()) return {};
    const QString file = dir_.filePath(QStringLiteral("planilla%1.pdf").arg(++files_));
    EXPECT_TRUE(kit::print::writePdf(*jobs_.back(), file));
    return file;
  }
  // Checks every word on pages 1 to `pages` against the left, right and bottom margins; the top is
  // not checked.
  void insideThePage(const QString& file, int pages) {
    for (int p = 1; p <= pages; ++p) {
      for (const auto& w : testsupport::pdfWords(file, p)) {
        EXPECT_GE(w.xMin, kMarginPt - 1) << w.text.toStdString();
        EXPECT_LE(w.xMax, 841.89 - kMarginPt + 1) << w.text.toStdString();
        EXPECT_LE(w.yMax, 595.28 - kMarginPt + 1) << w.text.toStdString();
      }
    }
  }

  kit::print::PreviewFunction previous_;
  std::vector<std::shared_ptr<kit::print::Printer>> jobs_;
  QTemporaryDir dir_;
  int files_ = 0;
};

TEST_F(ClassSheetPrintTest, TwentyThreeLinesAPageOnA4Landscape) {
  struct Case {
    int students;
    int pages;
  };
  // There are four blank lines after the students and 23 lines to a page. So 19 students fill one
  // page exactly, 20 spill one line onto a second, and 70 give 74 lines: three full pages and 5
  // lines on the fourth.
  for (const Case& c : {Case{19, 1}, Case{20, 2}, Case{70, 4}}) {
    SCOPED_TRACE(c.students);
    // Each case starts from a clean database with no captured jobs, because course() adds rows and
    // pdf() expects a single job.
    db().reset();
    jobs_.clear();
    const gradebook::Sheet sheet = course(c.students);
    testsupport::ScriptedUser user;
    // Kind 2 prints the grade sheet, which is titled Planilla Registro Calificaciones.
    outcomes::PLANILLA(2, sheet);
    EXPECT_TRUE(user.boxes().empty()) << "no timetable, no question";
    ASSERT_EQ(jobs_.size(), 1u);
    EXPECT_EQ(jobs_[0]->cDocument(), u"Vista previa impresión del Informe de la Planilla..."_s);
    EXPECT_FALSE(jobs_[0]->lPrvModal()) << "the preview stays beside the grade book";
    const QString file = pdf();
    const auto info = testsupport::pdfInfo(file);
    EXPECT_EQ(info.pages, c.pages);
    EXPECT_EQ(info.title, u"Planilla Registro Calificaciones"_s) << "the form's own name";
    EXPECT_EQ(jobs_[0]->offeredPdfName().toStdString(), "Planilla Registro Calificaciones - MATEMÁTICA - 01º '01' 0003 M.pdf")
        << "the subject and course tell it from the other sheets";
    EXPECT_NEAR(info.widthPt, 841.89, 1);
    EXPECT_NEAR(info.heightPt, 595.28, 1);
    const QStringList text = testsupport::pdfLines(file, 1);
    const QString all = text.join(u'\n');
    EXPECT_TRUE(all.contains(u"Establecimiento: ESCUELA 0001 M"_s));
    EXPECT_TRUE(all.contains(u"Docente: PÉREZ, CARLOS ALBERTO"_s));
    EXPECT_TRUE(all.contains(u"Asignatura: MATEMÁTICA"_s));
    EXPECT_TRUE(all.contains(u"1er.TRIMESTRE"_s));
    EXPECT_TRUE(all.contains(u"ACOSTA, ANA"_s));
    const QString last = testsupport::pdfLines(file, c.pages).join(u'\n');
    // The last page ends with a blank line numbered students + 4 and followed by the U+00A6 bar;
    // for example, 70 students end at 74.
    EXPECT_TRUE(last.contains(QString::number(c.students + 4) + QChar(0xA6))) << "the last blank line's number";
    insideThePage(file, c.pages);
  }
}

TEST_F(ClassSheetPrintTest, TheTimetableIsAskedForAndALongOneGoesOnTheNextPage) {
  const gradebook::Sheet sheet = course(19);
  timetable(40);  // eight hours a day
  {
    testsupport::ScriptedUser user;
    // Answering No leaves the timetable out, and the 19 students fit on one page.
    user.expectBox({.kind = Box::YesNo, .text = outcomes::timetableQuestion(), .answer = Answer::No});
    outcomes::PLANILLA(1, sheet);
    user.verifyDone();
    EXPECT_EQ(testsupport::pdfInfo(pdf()).pages, 1);
  }
  jobs_.clear();
  testsupport::ScriptedUser user;
  // Answering Yes adds the timetable. After a full page of lines it goes on page 2 without the
  // heading, and its 07:00-07:40 slot appears once for each of the five days.
  user.expectBox({.kind = Box::YesNo, .text = outcomes::timetableQuestion(), .answer = Answer::Yes});
  outcomes::PLANILLA(1, sheet);
  user.verifyDone();
  const QString file = pdf();
  const int pages = testsupport::pdfInfo(file).pages;
  EXPECT_EQ(pages, 2);
  const QString page2 = testsupport::pdfLines(file, 2).join(u'\n');
  EXPECT_TRUE(page2.contains(u"HORARIO:"_s));
  EXPECT_TRUE(page2.contains(u"MIÉRCOLES"_s));
  EXPECT_EQ(page2.count(u"07:00-07:40"_s), 5);
  EXPECT_FALSE(page2.contains(u"Establecimiento"_s));
  insideThePage(file, pages);
}

// The grade book by student lists one row per subject: its class sheets are
// those of the student's course and the subject of the row clicked, with
// every graded student of the course; with no row chosen a box says why.
TEST_F(ClassSheetPrintTest, FromTheGradeBookByStudentTheSheetIsTheCourseInTheClickedSubject) {
  secondary();
  outcomes::install();
  for (const int kind : {2, 1}) {
    SCOPED_TRACE(kind);
    jobs_.clear();
    ScriptedUser user;
    user.onDialog(u"BROWMATE"_s, [&](DialogDriver& d) {
      // Control 999 is the grid of subjects. The test finds the LENGUA row by its second column
      // instead of assuming its position.
      auto* grid = d.control<kit::gui::Grid>(999);
      ASSERT_EQ(grid->rowCount(), 2);
      int lengua = -1;
      for (int r = 0; r < grid->rowCount(); ++r)
        if (grid->cellText(r, 1) == u"LENGUA"_s) lengua = r;
      ASSERT_GE(lengua, 0);
      QAbstractItemView* view = grid->view();
      // shownPosition maps the row to where the view shows it, so the click lands on LENGUA even
      // when the view orders the rows differently.
      const QModelIndex cell = view->model()->index(grid->shownPosition(lengua), 0);
      QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(cell).center());
      ASSERT_EQ(grid->current(), lengua);
      // Button 4004 asks for the attendance sheet (kind 1) and 4005 for the grade sheet. The
      // escape then closes the dialog so that EDITORS returns.
      d.press(kind == 1 ? 4004 : 4005);
      d.escape();
    });
    gradebook::EDITORS({studentLine(u'M', 2)}, 0, gradebook::View::ByStudent, assignments(), QString());
    user.verifyDone();
    const QString file = pdf();
    // pdf() has already reported the missing job, so the remaining checks for this kind are
    // skipped.
    if (file.isEmpty()) continue;
    EXPECT_EQ(testsupport::pdfInfo(file).title,
              kind == 1 ? u"Planilla Toma Asistencia"_s : u"Planilla Registro Calificaciones"_s);
    // The row's subject and the student's course name its PDF.
    EXPECT_EQ(jobs_.back()->offeredPdfName().toStdString(),
              QString((kind == 1 ? u"Planilla Toma Asistencia"_s : u"Planilla Registro Calificaciones"_s) +
                      u" - LENGUA - 01º '01' 0003 M.pdf"_s)
                  .toStdString());
    const QString all = testsupport::pdfLines(file).join(u'\n');
    EXPECT_TRUE(all.contains(u"Asignatura: LENGUA"_s)) << all.toStdString();
    EXPECT_EQ(all.contains(u"1er.TRIMESTRE"_s), kind == 2) << "the grade sheet, or the attendance sheet";
    for (const QString& name : {u"ACOSTA, ANA"_s, u"BRAVO, LUIS"_s, u"CASAS, EVA"_s})
      EXPECT_TRUE(all.contains(name)) << name.toStdString();
  }
  jobs_.clear();
  ScriptedUser user;
  user.onDialog(u"BROWMATE"_s, [&](DialogDriver& d) {
    // The grid without a current row.
    auto* grid = d.control<kit::gui::Grid>(999);
    // Clearing the selection leaves no current row. The expected alert is registered before the
    // grade-sheet button is pressed, and no job may follow.
    grid->view()->selectionModel()->clear();
    ASSERT_EQ(grid->current(), -1);
    user.expectBox(
        {.kind = Box::Alert, .text = gradebook::noSubjectForSheetText(), .caption = u"Atención"_s});
    d.press(4005);
    d.escape();
  });
  gradebook::EDITORS({studentLine(u'M', 2)}, 0, gradebook::View::ByStudent, assignments(), QString());
  user.verifyDone();
  EXPECT_TRUE(jobs_.empty()) << "no sheet without a subject";
}

}  // namespace
}  // namespace outcomestest
