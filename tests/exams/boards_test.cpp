// The teacher's exam boards against the real server: roles, the two ranges,
// the enrolled count and the student list by one filter, and the list dialog
// with its export.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include "exams/boards.h"
#include "fixture.h"
#include "kit/gui/desktop.h"
#include "kit/gui/grid.h"
#include "shell/state.h"
#include "spreadsheet.h"

using namespace Qt::StringLiterals;

namespace examstest {
namespace {

class Boards : public ExamTest {
 protected:
  // EXPECT_TRUE records a failed read but still returns the vector, so a failure also shows up in
  // the later size and order checks.
  std::vector<exams::Board> read(bool wholeYear, int year = kYear) {
    std::vector<exams::Board> boards;
    EXPECT_TRUE(
        exams::readBoards(shell::OSERVER(), kTeacher, {wholeYear, year, shell::state().FECHASIS}, boards));
    return boards;
  }
  // Formats as dd-MM-yyyy, so order and membership compare as plain strings.
  static QStringList dates(const std::vector<exams::Board>& boards) {
    QStringList out;
    for (const auto& b : boards) out << b.date.toString(u"dd-MM-yyyy"_s);
    return out;
  }
};

TEST_F(Boards, RolesAndTheTwoRanges) {
  school();
  // Working date 15-12-2026: 45 days later is 29-01-2027.
  board({{u"fecha"_s, QDate(2026, 12, 18)}, {u"suplente"_s, kTeacher}});  // president and substitute
  board({{u"fecha"_s, QDate(2027, 1, 29)},
         {u"doc_1"_s, kOther},
         {u"doc_2"_s, kTeacher},
         {u"hora"_s, u"10:00"_s}});
  board({{u"fecha"_s, QDate(2027, 1, 30)}, {u"doc_1"_s, kOther}, {u"doc_3"_s, kTeacher}});
  // Period 12026 shows as " 1/2026" and puts this board first in the whole-year list, ahead of the
  // 14-12 board of period 22026.
  board({{u"fecha"_s, QDate(2026, 12, 15)},
         {u"doc_1"_s, kOther},
         {u"suplente"_s, kTeacher},
         {u"turnoex"_s, 12026}});
  board({{u"fecha"_s, QDate(2026, 12, 14)}, {u"materia"_s, u"L203"_s}});
  board({{u"fecha"_s, QDate(2026, 12, 20)}, {u"informado"_s, false}});  // not published
  board({{u"fecha"_s, QDate(2026, 12, 21)}, {u"doc_1"_s, kOther}});     // not the teacher's
  board({{u"fecha"_s, QDate(2026, 12, 22)}, {u"c_lectivo"_s, 2025}});   // another school year

  // The whole-year read drops the unpublished board, the board without the teacher and the 2025
  // board. Period 1 comes first; the four period-2 boards then follow by date.
  const auto year = read(true);
  EXPECT_EQ(dates(year), (QStringList{u"15-12-2026"_s, u"14-12-2026"_s, u"18-12-2026"_s, u"29-01-2027"_s,
                                      u"30-01-2027"_s}))
      << "by period, date, time";
  QStringList roles;
  for (const auto& b : year) roles << b.role;
  // Trace: a lone substitute gives SUPLENTE, doc_1 gives PRESIDENTE (twice), doc_2 gives 1º VOCAL
  // and doc_3 gives 2º VOCAL.
  EXPECT_EQ(roles,
            (QStringList{u"SUPLENTE"_s, u"PRESIDENTE"_s, u"PRESIDENTE"_s, u"1º VOCAL"_s, u"2º VOCAL"_s}));
  EXPECT_EQ(year[0].turn, u" 1/2026"_s);
  EXPECT_EQ(year[2].schoolName, u"ESCUELA NORMAL"_s);
  EXPECT_EQ(year[2].subjectName, u"MATEMÁTICA"_s);
  EXPECT_EQ(year[2].courseLabel, u"01º '01' M 0003"_s);
  EXPECT_EQ(year[1].subjectName, u"BIOLOGÍA"_s);

  // From 15-12-2026: 14-12 is before the working date and drops out. 20-12 and 21-12 still fail
  // the published and teacher filters. The 2025 board on 22-12 now appears.
  const auto coming = read(false);
  EXPECT_EQ(dates(coming), (QStringList{u"15-12-2026"_s, u"18-12-2026"_s, u"22-12-2026"_s, u"29-01-2027"_s}))
      << "from the working date to 45 days after, any school year; 30-01 is day 46";
}

TEST_F(Boards, CountAndListUseOneFilter) {
  school();
  board({});
  board({{u"fecha"_s, QDate(2026, 12, 19)}, {u"materia"_s, u"L203"_s}});  // no students
  student(u"00000001"_s, u"ZAPATA, ANA"_s);
  student(u"00000002"_s, u"ACOSTA, LUIS"_s);
  student(u"00000003"_s, u"BRITOS, EVA"_s);
  exam(u"00000001"_s, {{u"nropermiso"_s, 12}});
  // Another plan of the same grade year and modality: a second exam course.
  exam(u"00000002"_s, {{u"curso"_s, u"0001010003M000101M"_s}, {u"nropermiso"_s, 3}});
  exam(u"00000003"_s, {{u"nroacta"_s, 9999}});                   // no act
  exam(u"00000003"_s, {{u"denacta"_s, 99}});                     // withdrawn
  exam(u"00000003"_s, {{u"condicion"_s, u"LIB."_s}});            // another condition
  exam(u"00000003"_s, {{u"curso"_s, u"0001010003M000002M"_s}});  // another division
  exam(u"00000003"_s, {{u"turnoex"_s, 32026}});                  // another period
  exam(u"00000003"_s, {{u"colegio"_s, u"0002"_s}});              // another school
  exam(u"00000004"_s, {});                                       // a student not in alumnos
  const auto boards = read(true);
  ASSERT_EQ(boards.size(), 2u);
  // Counted: 00000001, 00000002 (the second exam course) and 00000004 (no alumnos row). Each of
  // the six 00000003 rows breaks exactly one match.
  EXPECT_EQ(boards[0].enrolled, 3);
  EXPECT_EQ(boards[1].enrolled, 0);
  std::vector<exams::BoardStudent> students;
  ASSERT_TRUE(exams::readBoardStudents(shell::OSERVER(), boards[0], students));
  ASSERT_EQ(int(students.size()), boards[0].enrolled) << "the list shows exactly the students counted";
  EXPECT_EQ(students[0].name, QString()) << "a student missing from alumnos has a blank name, first";
  // Sorted by name, so the blank name comes before ACOSTA and ZAPATA.
  EXPECT_EQ(students[1].name, u"ACOSTA, LUIS"_s);
  // The permit is zero-padded to four digits: 3 gives "0003" and 12 gives "0012".
  EXPECT_EQ(students[1].permit, u"0003"_s);
  EXPECT_EQ(students[2].name, u"ZAPATA, ANA"_s);
  EXPECT_EQ(students[2].permit, u"0012"_s);
  EXPECT_EQ(students[2].condition, u"REG."_s);
  // The vector still holds three rows, so an empty result requires readBoardStudents to replace
  // its contents rather than append.
  ASSERT_TRUE(exams::readBoardStudents(shell::OSERVER(), boards[1], students));
  EXPECT_TRUE(students.empty());
}

// school() is not called here, so colegio 0009 has no parametros or materias rows to join.
TEST_F(Boards, RunUnderOnlyFullGroupByAndWithoutCatalogueRows) {
  // No parametros or materias row: blank names, the list still reads.
  board({{u"colegio"_s, u"0009"_s}});
  exam(u"00000001"_s, {{u"colegio"_s, u"0009"_s}});
  // Set after the inserts, so only the reads run under ONLY_FULL_GROUP_BY, where MySQL rejects
  // grouped queries that select ungrouped, non-dependent columns.
  ASSERT_TRUE(shell::OSERVER().execute(u"SET SESSION sql_mode=CONCAT(@@sql_mode, ',ONLY_FULL_GROUP_BY')"_s));
  const auto boards = read(true);
  ASSERT_EQ(boards.size(), 1u);
  EXPECT_EQ(boards[0].schoolName, QString());
  EXPECT_EQ(boards[0].subjectName, QString());
  EXPECT_EQ(boards[0].enrolled, 1);
}

TEST_F(Boards, MenuWithoutASchoolYearShowsTheStopBox) {
  school();
  board({});
  shell::state().C_LECTIVO = 0;
  // The expected boxes are queued in order: the wait message, then the stop box. Both must appear,
  // and no list dialog may open.
  box(Box::Run, exams::kBoardsWaitText);
  box(Box::Stop, exams::kNoBoardsText, u"Atención"_s);
  exams::CONSUHORARIOEXA(true);
  EXPECT_EQ(user_->boxes().size(), 2u);
  EXPECT_TRUE(user_->dialogs().isEmpty());
}

TEST_F(Boards, AfterSignInTheOfferOrNothing) {
  school();
  board({{u"fecha"_s, QDate(2027, 1, 30)}});  // day 46: nothing at all
  // false takes the after-sign-in path: with no board inside the window it shows no box at all.
  exams::CONSUHORARIOEXA(false);
  EXPECT_TRUE(user_->boxes().empty());
  board({{u"fecha"_s, QDate(2027, 1, 29)}});
  box(Box::YesNo, exams::kOfferText, u"Estimado Docente:"_s, Answer::No);
  exams::CONSUHORARIOEXA(false);
  EXPECT_TRUE(user_->dialogs().isEmpty());
  box(Box::YesNo, exams::kOfferText, u"Estimado Docente:"_s, Answer::Yes);
  user_->onDialog(u"BROW_GENERICO"_s, [](DialogDriver& d) {
    // One row: 29-01 is day 45 and inside the window, while the 30-01 board is still outside it.
    EXPECT_EQ(d.control<kit::gui::Grid>(102)->rowCount(), 1);
    d.press(104);
  });
  exams::CONSUHORARIOEXA(false);
  EXPECT_EQ(user_->dialogs(), QStringList{u"BROW_GENERICO"_s});
}

TEST_F(Boards, TheListSortsByDateExportsAndShowsTheStudents) {
  school();
  board({{u"fecha"_s, QDate(2026, 12, 18)}, {u"turnoex"_s, 22026}});
  board({{u"fecha"_s, QDate(2026, 7, 20)},
         {u"turnoex"_s, 32026},
         {u"materia"_s, u"L203"_s},
         {u"doc_1"_s, kOther},
         {u"doc_3"_s, kTeacher}});
  student(u"00000001"_s, u"ZAPATA, ANA"_s);
  exam(u"00000001"_s, {{u"nropermiso"_s, 12}});
  // The school year must be kYear here, since an earlier test shows that a zero year gives the
  // stop box instead of the list.
  shell::state().C_LECTIVO = kYear;
  QString opened;
  // Captures the exported file's path instead of opening it; the opener is cleared again after the
  // dialog closes.
  kit::gui::setUrlOpener([&](const QUrl& url) {
    opened = url.toLocalFile();
    return true;
  });
  box(Box::Run, exams::kBoardsWaitText);
  user_->onDialog(u"BROW_GENERICO"_s, [&](DialogDriver& d) {
    EXPECT_EQ(d.dialog().windowTitle(), u"Horarios de Mesas de Exámenes"_s);
    EXPECT_FALSE(d.control(99)->isVisible());
    EXPECT_FALSE(d.control(103)->isVisible());
    auto* grid = d.control<kit::gui::Grid>(102);
    EXPECT_EQ(grid->frozenColumns(), 1);
    // Sorted by date at opening: July first although its period comes later.
    EXPECT_EQ(grid->cellText(grid->rowAtShown(0), 3), u"20-07-2026"_s);
    EXPECT_EQ(grid->cellText(grid->current(), 3), u"20-07-2026"_s) << "the first row is selected";
    // Sorting by column 1 (the period) puts " 2/2026" before " 3/2026", so December is shown
    // first.
    grid->sortBy(1);
    EXPECT_EQ(grid->cellText(grid->rowAtShown(0), 1), u" 2/2026"_s);
    d.press(101);
    // Enter on the December board shows its student.
    grid->goToShown(0);
    // Registered before Return, which opens the student list for the selected December board.
    user_->onDialog(u"BROW_CHIQUITO"_s, [](DialogDriver& s) {
      auto* list = s.control<kit::gui::Grid>(101);
      ASSERT_EQ(list->rowCount(), 1);
      EXPECT_EQ(list->cellText(0, 2), u"ZAPATA, ANA"_s);
      EXPECT_EQ(list->cellText(0, 3), u"0012"_s);
      s.press(102);
    });
    // Focus goes to the grid so that Return reaches it rather than a button.
    grid->setFocus();
    d.key(Qt::Key_Return);
    d.key(Qt::Key_Escape);
  });
  exams::CONSUHORARIOEXA(true);
  kit::gui::setUrlOpener({});
  EXPECT_EQ(user_->dialogs(), (QStringList{u"BROW_GENERICO"_s, u"BROW_CHIQUITO"_s}));
  ASSERT_FALSE(opened.isEmpty());
  // Row 1 holds the headers. Rows 2 and 3 follow the period order chosen before the export:
  // December first, then July with the teacher as doc_3.
  const auto sheet = testsupport::readSpreadsheet(opened);
  ASSERT_GE(sheet.size(), 4u);
  EXPECT_EQ(sheet[1], (QStringList{u"Turno"_s, u"Establecimiento"_s, u"Fecha"_s, u"Hora"_s, u"Asignatura"_s,
                                   u"Curso/Div/Turno"_s, u"Condic."_s, u"Situación"_s, u"Inscriptos"_s}));
  EXPECT_EQ(sheet[2],
            (QStringList{u" 2/2026"_s, u"ESCUELA NORMAL"_s, u"18-12-2026"_s, u"08:00"_s, u"MATEMÁTICA"_s,
                         u"01º '01' M 0003"_s, u"REG."_s, u"PRESIDENTE"_s, u"1"_s}));
  EXPECT_EQ(sheet[3][7], u"2º VOCAL"_s);
  // The count of students is a number; the period, the dates, the course
  // and the codes stay text.
  const auto cells = testsupport::readSpreadsheetCells(opened);
  // Only column 8, the enrolled count, is stored as a number with format "0"; all other cells
  // remain text.
  for (size_t r = 2; r < cells.size(); ++r) {
    for (size_t c = 0; c < cells[r].size(); ++c) EXPECT_EQ(cells[r][c].number, c == 8) << r << ' ' << c;
    EXPECT_EQ(cells[r][8].format.toStdString(), "0");
  }
  // Removes the exported file so that runs leave nothing behind.
  QFile::remove(opened);
}

}  // namespace
}  // namespace examstest
