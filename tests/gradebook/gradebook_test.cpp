// The grade book against the test server, driven by the scripted user:
// what opening an assignment reads, sets and shows, which rows it lists,
// the derived columns, Enter into grade entry, and the statement count.
#include <QAbstractItemModel>
#include <QFileInfo>
#include <QUrl>
#include <QHeaderView>
#include <QScopeGuard>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include "gradebook/columns.h"
#include "gradebook/gradebook.h"
#include "gradebook/hooks.h"
#include "gradebook/opening.h"
#include "gradeprint/sheet.h"
#include "grading/absences.h"
#include "grading/averages.h"
#include "grading/examcolumns.h"
#include "grading/texts.h"
#include "kit/db/server.h"
#include "kit/gui/desktop.h"
#include "kit/gui/dialog.h"
#include "kit/print/printer.h"
#include "printing/preview.h"
#include "printing/preview_user.h"
#include "school.h"
#include "help_pages.h"
#include "scripted_user.h"
#include "spreadsheet.h"
#include "shell/state.h"

using namespace Qt::StringLiterals;
using gradebook::Sheet;
using testsupport::DialogDriver;
using testsupport::ScriptedUser;

namespace gradebooktest {
namespace {

// What the grade book window showed.
struct Shown {
  QStringList labels;        // texts 100, 101, 102
  QStringList headers;
  std::vector<QStringList> cells;  // every row, every column
  // Each cell's ForegroundRole from the grid's model, indexed like `cells`. A cell with no colour
  // of its own reads as black, as the tertiary test shows.
  std::vector<std::vector<QColor>> colours;
  // The grid's frozen column count.
  int frozen = 0;
  // The vertical header's default section size, which is the row height set by the layout.
  int rowHeight = 0;
  // Whether control 118 is visible. Pressing that control prints the sheet.
  bool printShown = false;
  QStringList cutHeadings;   // headings the grid cannot show whole
};

// Reads the window through its control ids: labels 100 to 102, grid 999 and the print control 118.
// Grid columns are 1-based and model indices 0-based, hence c - 1 below.
Shown read(DialogDriver& d) {
  Shown s;
  for (int id : {100, 101, 102}) s.labels << d.control<kit::gui::Label>(id)->text();
  auto* grid = d.control<kit::gui::Grid>(999);
  // Header i of Shown belongs to grid column i + 1, and so does cells[r][i].
  for (int c = 1; c <= grid->columnCount(); ++c) s.headers << grid->column(c).header;
  s.cutHeadings = testsupport::cutHeadings(*grid);
  QAbstractItemModel* model = grid->view()->model();
  for (int r = 0; r < grid->rowCount(); ++r) {
    QStringList row;
    std::vector<QColor> colours;
    for (int c = 1; c <= grid->columnCount(); ++c) {
      row << grid->cellText(r, c);
      // The colour is taken from the model, not the column, so it is what the view would paint.
      colours.push_back(model->index(r, c - 1).data(Qt::ForegroundRole).value<QColor>());
    }
    s.cells.push_back(row);
    s.colours.push_back(colours);
  }
  s.frozen = grid->frozenColumns();
  s.rowHeight = grid->view()->verticalHeader()->defaultSectionSize();
  s.printShown = d.control<QWidget>(118)->isVisible();
  return s;
}

// Adds to SchoolTest an open() that drives EDITORS through the scripted user, and a header lookup
// by name.
class GradeBook : public SchoolTest {
 protected:
  // Opens the grade book of a line through EDITORS and reads the window.
  Shown open(const gradebook::SelectorLine& line, gradebook::View view, const QString& reportKind = QString(),
             const std::function<void(DialogDriver&)>& more = {}) {
    Shown shown;
    ScriptedUser user;
    // Kindergarten sheets open as dialog resource BROWMATEI and the others as BROWMATE. The check
    // after EDITORS requires exactly that one dialog.
    const QString resource = line.level == u'I' ? u"BROWMATEI"_s : u"BROWMATE"_s;
    // The window is read before `more` runs, so Shown reflects the sheet as it opened. It is
    // escaped only if `more` left it open, so EDITORS can return.
    user.onDialog(resource, [&](DialogDriver& d) {
      shown = read(d);
      if (more) more(d);
      if (d.isOpen()) d.escape();
    });
    // EDITORS gets a one-line list with index 0 as the line to open.
    gradebook::EDITORS({line}, 0, view, assignments(), reportKind);
    EXPECT_EQ(user.dialogs(), QStringList{resource});
    return shown;
  }

  // Returns the index of the header's nth occurrence, because form T repeats C1 to C6 in each
  // term. A missing header records a failure and returns 0, so later lookups read the name column
  // instead of going out of range.
  int column(const Shown& s, const QString& header, int occurrence = 1) {
    int seen = 0;
    for (int i = 0; i < s.headers.size(); ++i)
      if (s.headers[i] == header && ++seen == occurrence) return i;
    ADD_FAILURE() << "no column " << header.toStdString();
    return 0;
  }
};

TEST_F(GradeBook, OpeningSetsTheSchoolVariablesFromItsParameters) {
  // Every row below is written for school "0042" rather than kSchool, so the sheet can only open
  // from that school's rows.
  parameters(7, true, 2026, u"0042"_s);
  level(u'T', {}, u"0042"_s);
  course(u'T', u"C"_s, {{u"301"_s, u"PEDAGOGÍA"_s}}, u"0042"_s);
  student(1, u"ZAPATA, FLORENCIA"_s, u"F"_s, courseKey(u'T'), {}, u"0042"_s);
  grade(u'T', 1, u"L301"_s, {{u"p1"_s, 8}}, u"0042"_s);
  assign(courseKey(u'T'), u"301"_s, kTeacher, u"0042"_s);
  open(subjectLine(u'T', u"L301"_s, u"0042"_s), gradebook::View::BySubject);
  // Read after open() returns, so the values set while opening stay in the shared state.
  const shell::State& st = shell::state();
  EXPECT_EQ(st.CODI_COLEGIO, u"0042"_s);
  EXPECT_EQ(st.C_LECTIVO, 2026);
  EXPECT_TRUE(st.CPZ);
  EXPECT_EQ(st.NAP, 7);
}

TEST_F(GradeBook, TertiarySheetShowsItsColumnsAndMarks) {
  // Student 1 has p1 of 8 and student 2 has 99. Both have p5 of 98, plus a recovery, I.E.F., final
  // grade, date, condition and attendance code.
  classOf(u'T', u"C"_s, 2, u"L301"_s, [](int n) {
    return QVariantMap{{u"p1"_s, n == 1 ? 8 : 99}, {u"p5"_s, 98}, {u"recu_1"_s, 6}, {u"ief"_s, 7},
                       {u"definitiva"_s, 9}, {u"fechaprob"_s, QDate(2026, 12, 3)}, {u"condicion"_s, u"REG."_s},
                       {u"asiste"_s, 1}};
  });
  const Shown s = open(subjectLine(u'T', u"L301"_s), gradebook::View::BySubject);
  EXPECT_EQ(s.labels, (QStringList{u"Docente GÓMEZ, MARÍA LAURA"_s,
                                   u"Asignatura ASIGNATURA L301 - Sala/Grado/Curso: 01º '01' 0003 M - Calificaciones"_s,
                                   u"Establecimiento ESCUELA 0001 T"_s}));
  EXPECT_EQ(s.headers.join(u'|'), u"Apellido y Nombre Alumno|I1|I2|I3|I4|I5|I6|I7|I8|Recu-1|Recu-2|I.E.F.|Ex.Final|"
                                  u"Fec.Aprob.|Condición|Ausentismo del Alumno"_s);
  ASSERT_EQ(s.cells.size(), 2u);
  // The first 13 cells: the name, " 8" under I1, "P " for p5's 98, " 6" under Recu-1, " 7" under
  // I.E.F. and " 9" under Ex.Final. Columns with nothing show two spaces.
  EXPECT_EQ(s.cells[0].mid(0, 13).join(u'|'), u"ALUMNO 001| 8|  |  |  |P |  |  |  | 6|  | 7| 9"_s);
  // Student 2's p1 of 99 shows as "A ".
  EXPECT_EQ(s.cells[1][1], u"A "_s);
  // The date shows as dd-MM-yyyy, the condition as stored, and attendance code 1 as
  // TIPOS_DE_ASISTENCIA's text for it.
  EXPECT_EQ(s.cells[0].mid(13).join(u'|'), u"03-12-2026|REG.|" + grading::TIPOS_DE_ASISTENCIA(kSchool, 1));
  EXPECT_EQ(s.colours[0][0], QColor(0, 0, 128));  // the name in navy
  // The approval date column is navy like the name column.
  EXPECT_EQ(s.colours[0][13], QColor(0, 0, 128));
  EXPECT_EQ(s.colours[0][1], QColor(0, 0, 0));     // the marks in the grid's colour
  // Only the name column is frozen, and the sheet offers printing.
  EXPECT_EQ(s.frozen, 1);
  EXPECT_TRUE(s.printShown);
}

TEST_F(GradeBook, SecondaryDerivedColumnsAreTheGradingRulesResults) {
  // Three form T students with three grades in each of three periods. Row n of `grades` holds
  // student n's grades.
  classOf(u'M', u"T"_s, 3, u"L201"_s, [](int n) {
    QVariantMap v{{u"numolet"_s, u"N"_s}, {u"conduc_1"_s, u"MB"_s}, {u"conduc_2"_s, u"B "_s}, {u"conduc_3"_s, u"--"_s}};
    const double grades[3][3] = {{7, 8, 9}, {3, 2, 4}, {6, 5, 6}};
    for (int p = 1; p <= 3; ++p)
      for (int g = 1; g <= 3; ++g) v[u"e%1_%2"_s.arg(p).arg(g)] = grades[n - 1][g - 1];
    // Student 2 has an exam date, student 3 a colloquium grade of 7, and student 1 none. The Coloq
    // checks below read these three cases.
    if (n == 2) v[u"fechaexa"_s] = QDate(2026, 12, 16);
    if (n == 3) v[u"coloquio"_s] = 7;
    if (n == 1) v[u"conduc_1"_s] = u"SC"_s;  // a code shows as "--" in the conduct column
    // Only student 3 has a book and folio, so student 1's cell checks the empty case.
    v[u"libfolcol"_s] = n == 3 ? u"00012045"_s : QString();
    return v;
  });
  const Shown s = open(subjectLine(u'M', u"L201"_s), gradebook::View::BySubject);
  ASSERT_EQ(s.cells.size(), 3u);
  // Form T sheets add " - (Calificaciones Parciales)" to the subject label.
  EXPECT_TRUE(s.labels[1].endsWith(u" - (Calificaciones Parciales)"));

  // Expected values are recomputed with FUNPROME from the context opening left and from each medio
  // row ordered by codigo. The check relies on the sheet listing students in that same order.
  grading::Context ctx = gradebook::contextFromState();
  auto q = central().query(u"SELECT * FROM medio ORDER BY codigo"_s);
  int r = 0;
  for (q->first(); !q->eof(); q->next(), ++r) {
    SCOPED_TRACE(r);
    // Form 'T' with the row's medio values and the student's document gives the period, annual and
    // final texts.
    const grading::Funprome f =
        grading::FUNPROME(ctx, {}, u'T', grading::MedioValues::fromQuery(*q), {}, {}, doc(r + 1));
    EXPECT_EQ(s.cells[r][column(s, u"Pr(1)"_s)], f.periodText[0]);
    EXPECT_EQ(s.cells[r][column(s, u"Pr(2)"_s)], f.periodText[1]);
    EXPECT_EQ(s.cells[r][column(s, u"Pr(3)"_s)], f.periodText[2]);
    EXPECT_EQ(s.cells[r][column(s, u"Prom."_s)], f.annualText);
    EXPECT_EQ(s.cells[r][column(s, u"C.Df."_s)], f.finalText);
    // The annual column's colour is COLORCOLU of its own text under the same context.
    EXPECT_EQ(s.colours[r][column(s, u"Prom."_s)], gradebook::COLORCOLU(f.annualText, ctx));
  }
  // The exam columns: passed (blank), owed, and a December grade.
  EXPECT_EQ(s.cells[0][column(s, u"Coloq"_s)], u"     "_s);
  EXPECT_EQ(s.cells[1][column(s, u"Coloq"_s)], u"_____"_s);
  EXPECT_EQ(s.cells[2][column(s, u"Coloq"_s)], u" 7.00"_s);
  // Student 1's conduct "SC" shows as "--".
  EXPECT_EQ(s.cells[0][column(s, u"Cd.1"_s)], u"--"_s);
  // Student 2's conduct is "MB", shown as stored.
  EXPECT_EQ(s.cells[1][column(s, u"Cd.1"_s)], u"MB"_s);
  // "00012045" is split into its first five and last three characters: "Libro: 00012-Folio: 045".
  EXPECT_EQ(s.cells[2][column(s, u"Libro y Folio Coloquio"_s)], u"Libro: 00012-Folio: 045"_s);
  EXPECT_EQ(s.cells[0][column(s, u"Libro y Folio Coloquio"_s)], QString());
  // C1 holds e1_1 right-aligned in two characters: 7 gives " 7" and 3 gives " 3".
  EXPECT_EQ(s.cells[0][column(s, u"C1"_s)], u" 7"_s);
  EXPECT_EQ(s.cells[1][column(s, u"C1"_s)], u" 3"_s);
  // A 3 in a partial grade column is red under pass mark 6.
  EXPECT_EQ(s.colours[1][column(s, u"C1"_s)], gradebook::kRed);
  // C4 has no grade and shows "--".
  EXPECT_EQ(s.cells[0][column(s, u"C4"_s)], u"--"_s);
  // OCol.1T has no grade and shows "--.--".
  EXPECT_EQ(s.cells[0][column(s, u"OCol.1T"_s)], u"--.--"_s);
  EXPECT_EQ(s.cutHeadings, QStringList()) << "every heading, \"OCol.1T\" too, reads whole";
}

TEST_F(GradeBook, ValuationFormFromTheSelectorOverridesTheCourse) {
  classOf(u'M', u"T"_s, 1, u"L201"_s, [](int) {
    return QVariantMap{{u"numolet"_s, u"N"_s}, {u"rasgos_1"_s, u"Contenidos de la etapa"_s}, {u"definitiva"_s, 8}};
  });
  // The course's form is T, but the report kind "O" passed to open() decides the columns.
  const Shown s = open(subjectLine(u'M', u"L201"_s), gradebook::View::BySubject, u"O"_s);
  // The first valuation column follows the name, and rasgos_1 fills it.
  EXPECT_EQ(s.headers.value(1), u"Contenidos priorizados (1E)"_s);
  EXPECT_EQ(s.cells[0][1], u"Contenidos de la etapa"_s);
  EXPECT_EQ(s.headers.last(), u"Libro y Folio Coloquio"_s);
  // Row height 55 is the form O height from the column table, not form T's 18.
  EXPECT_EQ(s.rowHeight, 55);
}

TEST_F(GradeBook, PrimarySheetColoursValuationsByTheScale) {
  // Student n gets mark n of NS, "S " and MB in the first term, "--" in the second, and AC as
  // recovery.
  classOf(u'P', u"T"_s, 3, u"L101"_s, [](int n) {
    const char16_t* marks[] = {u"NS", u"S ", u"MB"};
    return QVariantMap{{u"e_1"_s, QString::fromUtf16(marks[n - 1])}, {u"e_2"_s, u"--"_s}, {u"recupera"_s, u"AC"_s}};
  });
  level(u'P', {{u"orden"_s, u"F"_s}}, u"0002"_s);  // another school's level row is not read
  const Shown s = open(subjectLine(u'P', u"L101"_s), gradebook::View::BySubject);
  // The column set is the primary form T one.
  EXPECT_EQ(s.headers.join(u'|'), u"Apellido y Nombre Alumno|1T|2T|3T|AF|RC"_s);
  ASSERT_EQ(s.cells.size(), 3u);
  EXPECT_EQ(s.cells[0][1], u"NS"_s);
  EXPECT_EQ(s.colours[0][1], gradebook::kRed);
  EXPECT_EQ(s.colours[1][1], gradebook::kGreen);
  EXPECT_EQ(s.colours[2][1], gradebook::kBlue);
  // Column 5 is RC, and its "AC" is red like NS.
  EXPECT_EQ(s.colours[0][5], gradebook::kRed);  // "AC" recovery
  EXPECT_EQ(s.rowHeight, 18);
}

TEST_F(GradeBook, KindergartenBySubjectShowsTheLearningTextAndNoPrintButton) {
  parameters();
  level(u'I');
  course(u'I', QString(), {});
  // The stored learning text contains a literal backslash-r backslash-n, not a line break.
  subject(u'I', u"002"_s, u"LENGUA Y LITERATURA"_s,
          {{u"adicional"_s, u"Escucha\\r\\ny comenta cuentos."_s}, {u"area"_s, 2}});
  insert(u"m_plan"_s, {{u"colegio"_s, kSchool}, {u"codigo"_s, planCode(u'I')}, {u"materia"_s, u"002"_s}});
  student(1, u"ACOSTA, MARTINA"_s, u"F"_s, courseKey(u'I'));
  grade(u'I', 1, u"I002"_s, {{u"a_1"_s, u"Logró escuchar."_s}});
  assign(courseKey(u'I'), u"002"_s);
  bool learningShown = false;
  QString learning;
  const Shown s = open(subjectLine(u'I', u"I002"_s), gradebook::View::BySubject, {}, [&](DialogDriver& d) {
    learningShown = d.control<kit::gui::Label>(4002)->isVisible();
    learning = d.control<kit::gui::Label>(4002)->text();
    // Control 5001 is one of the progress report buttons, pressed in the by-student test.
    EXPECT_FALSE(d.control<QWidget>(5001)->isVisible());  // the reports are by student only
  });
  EXPECT_EQ(s.headers.join(u'|'), u"Aprendizajes|Apellido y Nombre|1º Cuatrimestre|2º Cuatrimestre"_s);
  // The grid cell shows the learning text as stored, escape characters included. The first
  // cuatrimestre holds a_1, and the second is empty.
  EXPECT_EQ(s.cells[0].join(u'|'), u"Escucha\\r\\ny comenta cuentos.|ACOSTA, MARTINA|Logró escuchar.|"_s);
  // The student's name cell is red.
  EXPECT_EQ(s.colours[0][1], gradebook::kRed);
  EXPECT_TRUE(s.labels[1].startsWith(u"Aprendizaje LENGUA Y LITERATURA - Sala/Grado/Curso: "));
  EXPECT_TRUE(learningShown);
  // Label 4002 shows the text with the "\r\n" pair turned into one space.
  EXPECT_EQ(learning, u"Escucha y comenta cuentos."_s);
  EXPECT_FALSE(s.printShown);
  // Learning text and name are both frozen, and the rows are 47 high, matching the column table.
  EXPECT_EQ(s.frozen, 2);
  EXPECT_EQ(s.rowHeight, 47);
}

TEST_F(GradeBook, BySubjectListsOnlyActiveStudentsAndListedConditions) {
  parameters();
  level(u'M', {{u"orden"_s, u"M"_s}});
  course(u'M', u"T"_s, {{u"201"_s, u"MATEMÁTICA"_s}});
  const QString clave = courseKey(u'M');
  student(1, u"PÉREZ, ANA"_s, u"F"_s, clave);
  // Student 2 has the same name as student 1 but is a boy, which is what the order check below
  // separates.
  student(2, u"PÉREZ, ANA"_s, u"M"_s, clave);                       // same name, a boy
  // Student 3's cursado of "0 1" keeps her off the list.
  student(3, u"LIBRE, ESTE AÑO"_s, u"F"_s, clave, {{u"cursado"_s, u"0 1"_s}});
  // Students marked borra are left out.
  student(4, u"BORRADO, ALUMNO"_s, u"M"_s, clave, {{u"borra"_s, 1}});
  // The P.LIB. condition keeps student 5 off the list, while T.E.A. keeps student 6 on it.
  student(5, u"PREVIA, LIBRE"_s, u"M"_s, clave);
  student(6, u"ASISTIDA, TRAYECTORIA"_s, u"F"_s, clave);
  // Student 7 belongs to school "0002" and is not listed.
  student(7, u"DE OTRA ESCUELA"_s, u"F"_s, clave, {}, u"0002"_s);
  for (int n : {1, 2, 3, 4, 6, 7}) grade(u'M', n, u"L201"_s, {{u"numolet"_s, u"N"_s}});
  grade(u'M', 5, u"L201"_s, {{u"numolet"_s, u"N"_s}, {u"condicion"_s, u"P.LIB."_s}});
  grade(u'M', 6, u"L201"_s, {{u"numolet"_s, u"N"_s}, {u"condicion"_s, u"T.E.A."_s}});
  // A grade for another subject adds no row to the L201 sheet.
  grade(u'M', 1, u"L202"_s, {{u"numolet"_s, u"N"_s}});               // another subject
  assign(clave, u"201"_s);

  const Shown s = open(subjectLine(u'M', u"L201"_s), gradebook::View::BySubject);
  QStringList names;
  for (const QStringList& row : s.cells) names << row[0];
  // Boys first: the boy's row sorts before the girl's of the same name.
  EXPECT_EQ(names, (QStringList{u"PÉREZ, ANA"_s, u"ASISTIDA, TRAYECTORIA"_s, u"ASISTIDA, TRAYECTORIA"_s,
                                u"PÉREZ, ANA"_s}));
  Sheet sheet;
  // loadSheet is called directly to inspect the rows behind the window.
  ASSERT_EQ(gradebook::loadSheet(central(), subjectLine(u'M', u"L201"_s), gradebook::View::BySubject, assignments(),
                                 {}, sheet),
            gradebook::Opening::Opened);
  ASSERT_EQ(sheet.rows.size(), 4u);
  EXPECT_EQ(sheet.rows[0].student(), doc(2));
  // The boy's name element carries the prefix "A" and the girl's "F", and the rows sort by this
  // text.
  EXPECT_EQ(sheet.rows[0].text(1), u"APÉREZ, ANA"_s);
  EXPECT_EQ(sheet.rows[3].text(1), u"FPÉREZ, ANA"_s);
  // Student 1's cursado element reads "0  ".
  EXPECT_EQ(sheet.rows[3].text(grading::element::cursado), u"0  "_s);
}

TEST_F(GradeBook, ByStudentSecondaryListsEverySubjectOfTheCourse) {
  parameters();
  level(u'M');
  course(u'M', u"T"_s, {{u"201"_s, u"MATEMÁTICA"_s}, {u"202"_s, u"LENGUA"_s}, {u"203"_s, u"BIOLOGÍA"_s}});
  student(1, u"NÚÑEZ, CAMILA"_s, u"F"_s, courseKey(u'M'));
  // L299 has a grade but no catalogue row, so it is not listed.
  for (const QString& m : {u"L201"_s, u"L202"_s, u"L203"_s, u"L299"_s})  // L299 has no catalogue row
    grade(u'M', 1, m, {{u"numolet"_s, u"N"_s}, {u"e1_1"_s, 8}});
  assign(courseKey(u'M'), u"201"_s);
  const Shown s = open(studentLine(u'M', 1), gradebook::View::ByStudent);
  QStringList subjects;
  for (const QStringList& row : s.cells) subjects << row[0];
  // The subjects come in the course's order, one row each.
  EXPECT_EQ(subjects, (QStringList{u"MATEMÁTICA"_s, u"LENGUA"_s, u"BIOLOGÍA"_s}));
  EXPECT_EQ(s.headers.value(0), u"Asignatura"_s);
  EXPECT_TRUE(s.labels[1].startsWith(u"Apellido y Nombre NÚÑEZ, CAMILA - Sala/Grado/Curso: 01º '01' 0003 M"));
}

TEST_F(GradeBook, ByStudentPrimaryListsOnlyTheTeachersSubjectsAtThatSchool) {
  parameters();
  level(u'P');
  course(u'P', u"T"_s, {{u"101"_s, u"LENGUA"_s}, {u"102"_s, u"MATEMÁTICA"_s}, {u"103"_s, u"CIENCIAS"_s}});
  student(1, u"HERRERA, CATALINA"_s, u"F"_s, courseKey(u'P'));
  for (const QString& m : {u"L101"_s, u"L102"_s, u"L103"_s}) grade(u'P', 1, m, {{u"e_1"_s, u"MB"_s}});
  // At this school only L101 is assigned.
  assign(courseKey(u'P'), u"101"_s);
  // The same course key at another school assigns L103 there, not here.
  assign(courseKey(u'P'), u"103"_s, kTeacher, u"0002"_s);
  level(u'P', {}, u"0002"_s);
  subject(u'L', u"103"_s, u"CIENCIAS"_s, {}, u"0002"_s);
  const Shown s = open(studentLine(u'P', 1), gradebook::View::ByStudent);
  // The row for L103 must not come from the other school's assignment.
  ASSERT_EQ(s.cells.size(), 1u);
  EXPECT_EQ(s.cells[0][0], u"LENGUA"_s);
}

TEST_F(GradeBook, NothingToShowTellsTheTeacherAndNoRowsSaysNothing) {
  classOf(u'M', u"T"_s, 1, u"L201"_s);
  // With every student marked deleted, the L201 sheet has nothing to list.
  db().exec(u"UPDATE alumnos SET borra=1"_s);
  {
    ScriptedUser user;
    user.expectBox({.kind = testsupport::Box::Stop,
                    .text = u"No existen datos de Calificaciones de la Asignatura seleccionada..."_s,
                    .caption = u"Atención"_s});
    // EDITORS shows the stop box and opens no window.
    gradebook::EDITORS({subjectLine(u'M', u"L201"_s)}, 0, gradebook::View::BySubject, assignments(), {});
    EXPECT_TRUE(user.dialogs().isEmpty());
  }
  {
    ScriptedUser user;
    // L202 is in the catalogue but has no grade rows. Nothing opens and no box is shown either,
    // unlike the case above.
    subject(u'L', u"202"_s, u"LENGUA"_s);
    gradebook::EDITORS({subjectLine(u'M', u"L202"_s)}, 0, gradebook::View::BySubject, assignments(), {});
    EXPECT_TRUE(user.dialogs().isEmpty());
    EXPECT_TRUE(user.boxes().empty());
  }
  {
    ScriptedUser user;
    user.expectBox({.kind = testsupport::Box::Stop,
                    .text = u"No existen datos de Calificaciones del Alumno seleccionado..."_s});
    // With the catalogue emptied and the students restored, the by-student sheet has no subjects
    // and shows its own message.
    db().exec(u"DELETE FROM materias"_s);
    db().exec(u"UPDATE alumnos SET borra=0"_s);
    gradebook::EDITORS({studentLine(u'M', 1)}, 0, gradebook::View::ByStudent, assignments(), {});
  }
}

TEST_F(GradeBook, EnterOpensGradeEntryOnTheRowAndMovesOnAfterASave) {
  classOf(u'T', u"C"_s, 3, u"L301"_s);
  std::vector<int> entered;
  bool saves = true;
  // The hook records the row it is called for and writes " 9" into p1 as a save would. `saves`
  // decides what it returns.
  gradebook::setGradeEntry([&](Sheet& sheet, int row) {
    entered.push_back(row);
    sheet.rows[size_t(row)].set(grading::terciario::p1, u" 9"_s);  // as grade saving leaves it
    return saves;
  });
  open(subjectLine(u'T', u"L301"_s), gradebook::View::BySubject, {}, [&](DialogDriver& d) {
    auto* grid = d.control<kit::gui::Grid>(999);
    EXPECT_TRUE(grid->hasFocus()) << "the sheet opens with the keyboard on its rows";
    // A save on row 0 moves the cursor to row 1.
    d.key(Qt::Key_Return);
    EXPECT_EQ(grid->current(), 1);
    // Row 0's I1 repaints " 9" from the sheet in memory.
    EXPECT_EQ(grid->cellText(0, 2), u" 9"_s);  // repainted from memory
    saves = false;
    d.key(Qt::Key_Return);
    // The hook returned false, so the cursor stays on row 1.
    EXPECT_EQ(grid->current(), 1);  // not saved: the cursor stays
    saves = true;
    grid->goTo(2);
    // Key_Enter works like Key_Return.
    d.key(Qt::Key_Enter);
    // On the last row a save leaves the cursor there.
    EXPECT_EQ(grid->current(), 2);  // the last row stays the last
  });
  // The unsaved entry still counted as a call, so the rows are 0, 1 and 2.
  EXPECT_EQ(entered, (std::vector<int>{0, 1, 2}));
}

// The test installs no grade entry hook, and Return on the grid must bring up an Info box instead.
TEST_F(GradeBook, WithoutGradeEntryTheKeySaysItIsNotAvailable) {
  classOf(u'T', u"C"_s, 1, u"L301"_s);
  ScriptedUser user;
  user.expectBox({.kind = testsupport::Box::Info});
  user.onDialog(u"BROWMATE"_s, [](DialogDriver& d) {
    d.control<kit::gui::Grid>(999)->setFocus();
    d.key(Qt::Key_Return);
    d.escape();
  });
  gradebook::EDITORS({subjectLine(u'T', u"L301"_s)}, 0, gradebook::View::BySubject, assignments(), {});
}

// F1 in the grade book opens the page its help button opens.
TEST_F(GradeBook, F1OpensThePageOfTheHelpButton) {
  classOf(u'M', u"T"_s, 1, u"L201"_s, [](int) { return QVariantMap{{u"numolet"_s, u"N"_s}}; });
  QString fromButton, fromKey;
  open(subjectLine(u'M', u"L201"_s), gradebook::View::BySubject, {}, [&](DialogDriver& d) {
    // Control 123 is the help button. The page it opens is recorded first.
    d.press(123);
    fromButton = testsupport::helpPageShown();
    d.control<kit::gui::Grid>(999)->setFocus();
    // F1 is sent to the dialog's window while the grid has focus. The key must reach the same page
    // as the button.
    QTest::keyClick(d.dialog().windowHandle(), Qt::Key_F1);
    fromKey = testsupport::helpPageShown();
  });
  EXPECT_TRUE(fromButton.contains(u"Planilla de calificaciones"_s)) << fromButton.toStdString();
  EXPECT_EQ(fromKey, fromButton);
}

TEST_F(GradeBook, ButtonsCallTheirFeaturesWithTheCurrentRow) {
  classOf(u'M', u"T"_s, 2, u"L201"_s, [](int) { return QVariantMap{{u"numolet"_s, u"N"_s}}; });
  QStringList calls;
  // Each hook is replaced by one that logs its call, so the order and arguments of the button
  // presses can be compared.
  gradebook::hooks().MODI_ANOTACION = [&](const QString& document) { calls << u"ANOTACION " + document; };
  gradebook::hooks().MODI_INF_PED = [&](const kit::db::Record& level, const QString& document) {
    calls << u"INF_PED " + level.value(u"codigo"_s).toString() + u' ' + document;
  };
  gradebook::hooks().PLANILLA = [&](int kind, const Sheet& sheet, const kit::db::Record&) {
    calls << u"PLANILLA %1 "_s.arg(kind) + sheet.course.value(u"codigo"_s).toString();
  };
  gradebook::hooks().IMPRCALI = [&](const Sheet& sheet) { calls << u"IMPRCALI %1"_s.arg(sheet.rows.size()); };
  gradebook::hooks().CARGA_LISTADO_APRENDIZAJES_POR_ALUMNO = [&](Sheet& sheet, kit::gui::Grid&) {
    calls << u"APRENDIZAJES " + sheet.subjectKey;
  };
  open(subjectLine(u'M', u"L201"_s), gradebook::View::BySubject, {}, [&](DialogDriver& d) {
    // The second row, student doc(2), is current when the buttons are pressed.
    d.control<kit::gui::Grid>(999)->goTo(1);
    // In the order of the logged calls, the buttons give ANOTACION, INF_PED, PLANILLA 1 and 2,
    // IMPRCALI and the learning list.
    for (int id : {4001, 4003, 4004, 4005, 118, 5005}) d.press(id);
  });
  // IMPRCALI gets the whole sheet, two rows, and the others get the current row's student or the
  // course.
  EXPECT_EQ(calls, (QStringList{u"ANOTACION " + doc(2), u"INF_PED M " + doc(2), u"PLANILLA 1 " + courseKey(u'M'),
                                u"PLANILLA 2 " + courseKey(u'M'), u"IMPRCALI 2"_s, u"APRENDIZAJES L201"_s}));
}

TEST_F(GradeBook, ExcelButtonExportsTheGridAndOpensIt) {
  classOf(u'T', u"C"_s, 2, u"L301"_s, [](int n) { return QVariantMap{{u"p1"_s, 5 + n}}; });
  QString opened;
  // The exported file is captured instead of launched, and the opener is cleared after open()
  // returns.
  kit::gui::setUrlOpener([&](const QUrl& url) {
    opened = url.toLocalFile();
    return true;
  });
  // Control 121 exports the grid to a spreadsheet.
  open(subjectLine(u'T', u"L301"_s), gradebook::View::BySubject, {}, [&](DialogDriver& d) { d.press(121); });
  kit::gui::setUrlOpener({});
  EXPECT_TRUE(opened.endsWith(u".xlsx"));
  // The title, the headers, then each student: the name as text, the marks
  // as numbers a spreadsheet sums, a blank mark as its text.
  const auto cells = testsupport::readSpreadsheetCells(opened);
  // The title row, the header row and two students make four rows.
  ASSERT_EQ(cells.size(), 4u);
  EXPECT_EQ(cells[0].at(0).text.toStdString(), "Asignatura ASIGNATURA L301 - Sala/Grado/Curso: 01º '01' 0003 M - Calificaciones");
  EXPECT_EQ(cells[1].at(1).text.toStdString(), "I1");
  for (int r : {0, 1}) {
    const auto& row = cells[size_t(2 + r)];
    EXPECT_FALSE(row.at(0).number);
    EXPECT_EQ(row.at(0).text.toStdString(), QStringLiteral("ALUMNO %1").arg(r + 1, 3, 10, QChar(u'0')).toStdString());
    EXPECT_TRUE(row.at(1).number);
    // p1 is 5 + n, so 6 and 7, written as numbers with format "0".
    EXPECT_EQ(row.at(1).text.toStdString(), std::to_string(6 + r));
    EXPECT_EQ(row.at(1).format.toStdString(), "0");
    EXPECT_FALSE(row.at(2).number);
    // The empty I2 cell keeps its two spaces as text.
    EXPECT_EQ(row.at(2).text.toStdString(), "  ");
  }
  // The exported file is removed after the checks.
  QFile::remove(opened);
}

// Opening a sheet sends the same statements for 5 students as for 50: the
// grading form E rows count every student's absences in one read.
TEST_F(GradeBook, StatementCountDoesNotGrowWithTheStudents) {
  struct Case {
    QChar level;
    QString form, materia;
    gradebook::View view;
  };
  for (const Case& c : {Case{u'M', u"E"_s, u"L201"_s, gradebook::View::BySubject},
                        Case{u'M', u"T"_s, u"L201"_s, gradebook::View::BySubject},
                        Case{u'T', u"C"_s, u"L301"_s, gradebook::View::BySubject},
                        Case{u'P', u"T"_s, u"L101"_s, gradebook::View::BySubject}}) {
    // The trace names the case by form and level, for example "EM".
    SCOPED_TRACE(c.form.toStdString() + char(c.level.unicode()));
    std::vector<quint64> counts;
    for (int students : {5, 50}) {
      // The database is reset before each size, so both counts come from the same kind of data.
      db().reset();
      classOf(c.level, c.form, students, c.materia, [&c](int n) {
        if (c.level != u'M') return QVariantMap{};
        return QVariantMap{{u"numolet"_s, u"N"_s}, {u"e1_1"_s, 7}, {u"e1_2"_s, 6 + n % 3}, {u"e2_1"_s, 8}};
      });
      // One absence type, and an absence for every odd-numbered student: 3 of 5, or 25 of 50.
      insert(u"t_faltas"_s, {{u"colegio"_s, kSchool}, {u"codigo"_s, 1}, {u"cantidad"_s, 1}, {u"tipofalta"_s, 1}});
      for (int n = 1; n <= students; n += 2)
        insert(u"ausentes"_s, {{u"colegio"_s, kSchool}, {u"codigo"_s, doc(n)}, {u"fecha"_s, QDate(2026, 4, 1)},
                               {u"codi_falta"_s, 1}, {u"cantidad"_s, 1}});
      // Assignments are read before the count is reset, so their statements are not counted.
      const gradebook::Assignments table = assignments();
      Sheet sheet;
      central().resetStatementCount();
      ASSERT_EQ(gradebook::loadSheet(central(), subjectLine(c.level, c.materia), c.view, table, {}, sheet),
                gradebook::Opening::Opened);
      counts.push_back(central().statementCount());
      EXPECT_EQ(int(sheet.rows.size()), students);
    }
    // Equal counts for 5 and 50 students mean no statement is sent per student, and 11 caps the
    // total.
    EXPECT_EQ(counts[0], counts[1]);
    EXPECT_LE(counts[1], 11u);
  }
}

TEST_F(GradeBook, FormEWithoutLearningOutcomesCountsAbsencesIntoTheAnnualGrade) {
  classOf(u'M', u"E"_s, 2, u"L201"_s, [](int) {
    QVariantMap v{{u"numolet"_s, u"N"_s}, {u"conduc_1"_s, u"--"_s}};
    for (int g = 1; g <= 6; ++g) v[u"e1_%1"_s.arg(g)] = 8;
    for (int g = 1; g <= 6; ++g) v[u"e2_%1"_s.arg(g)] = 8;
    return v;
  });
  insert(u"t_faltas"_s, {{u"colegio"_s, kSchool}, {u"codigo"_s, 1}, {u"cantidad"_s, 1}, {u"tipofalta"_s, 1}});
  // Student 2 has more absences than the level allows.
  db().exec(u"UPDATE niveles SET p_reinc=10, s_reinc=10, t_reinc=10"_s);
  for (int day = 1; day <= 20; ++day)
    insert(u"ausentes"_s, {{u"colegio"_s, kSchool}, {u"codigo"_s, doc(2)}, {u"fecha"_s, QDate(2026, 4, day)},
                           {u"codi_falta"_s, 1}, {u"cantidad"_s, 1}});
  Sheet sheet;
  ASSERT_EQ(gradebook::loadSheet(central(), subjectLine(u'M', u"L201"_s), gradebook::View::BySubject, assignments(),
                                 {}, sheet),
            gradebook::Opening::Opened);
  ASSERT_EQ(sheet.rows.size(), 2u);
  const grading::Context ctx = gradebook::contextFromState();
  auto q = central().query(u"SELECT * FROM medio ORDER BY codigo"_s);
  // The same absence counter is passed to FUNPROME, so the expected annual grade counts absences
  // as loadSheet does.
  grading::AbsenceCounter counter(central(), ctx, grading::levelRowFrom(sheet.level));
  // The query moves to its first row on the first pass and to the next row after each.
  for (int r = 0; r < 2; ++r, q->next()) {
    if (r == 0) q->first();
    const grading::Funprome f = grading::FUNPROME(
        ctx, {}, u'E', grading::MedioValues::fromQuery(*q), {}, grading::levelRowFrom(sheet.level), doc(r + 1),
        [&](const QString& s) { return counter(s); });
    EXPECT_EQ(sheet.rows[size_t(r)].text(grading::medio::annualText), f.annualText) << r;
  }
  // Both students have the same grades, so a difference here can only come from absences.
  EXPECT_NE(sheet.rows[0].text(grading::medio::annualText), sheet.rows[1].text(grading::medio::annualText));
}

}  // namespace
}  // namespace gradebooktest

namespace gradebooktest {
namespace {

// The demo school lets a newcomer open a grade book of every level and of
// the main grading forms, from the lines the selector lists.
TEST_F(GradeBook, DemoSchoolOpensABookOfEveryLevelAndMainForm) {
  // The demo script loads the whole demo school, with teachers, courses and grades.
  db().loadScript(QStringLiteral(QUELVAR_SOURCE_DIR "/db/demo.sql"));
  QSet<QString> opened;  // level letter + grading form
  // Each teacher's assignments give the selector's levels and lines.
  for (const QString& teacher : {u"20111222"_s, u"23444555"_s}) {
    gradebook::Selector selector(central(), gradebook::Mode::Grades, teacher, kYear);
    ASSERT_TRUE(selector.loadAssignments());
    for (QChar level : selector.levels()) {
      // Each level is listed in its default view for grade mode.
      selector.setView(gradebook::defaultView(gradebook::Mode::Grades, level));
      ASSERT_TRUE(selector.build(level, gradebook::Selector::Call::First));
      for (const gradebook::SelectorLine& line : selector.list()) {
        Sheet sheet;
        const gradebook::Opening o =
            gradebook::loadSheet(central(), line, selector.view(), selector.assignments(), {}, sheet);
        // Lines that do not open are skipped. Only the opened books are counted.
        if (o != gradebook::Opening::Opened) continue;
        opened.insert(QString(level) + sheet.form);
        // The valuation report kind opens every secondary book as form O.
        if (level == u'M' && gradebook::loadSheet(central(), line, selector.view(), selector.assignments(), u"O"_s,
                                                  sheet) == gradebook::Opening::Opened)
          opened.insert(QString(level) + sheet.form);
      }
    }
  }
  // "I " is kindergarten with a blank form. The others are level letter plus grading form.
  for (const QString& book : {u"I "_s, u"PT"_s, u"MT"_s, u"ME"_s, u"MO"_s, u"MA"_s, u"TC"_s})
    EXPECT_TRUE(opened.contains(book)) << book.toStdString();
}

}  // namespace
}  // namespace gradebooktest

namespace gradebooktest {
namespace {

TEST_F(GradeBook, KindergartenByStudentOffersTheProgressReports) {
  parameters();
  level(u'I');
  course(u'I', QString(), {});
  // Two subjects in areas 1 and 2, each on the plan and assigned to the course.
  for (const auto& [code, area] : {std::pair{u"001"_s, 1}, std::pair{u"002"_s, 2}}) {
    subject(u'I', code, u"ÁREA " + code, {{u"adicional"_s, QString(u"Aprendizaje " + code)}, {u"area"_s, area}});
    insert(u"m_plan"_s, {{u"colegio"_s, kSchool}, {u"codigo"_s, planCode(u'I')}, {u"materia"_s, code}});
    assign(courseKey(u'I'), code);
  }
  student(1, u"ACOSTA, MARTINA"_s, u"F"_s, courseKey(u'I'));
  // I001 has only a_2, and I002 has no learning at all.
  grade(u'I', 1, u"I001"_s, {{u"a_2"_s, u"Logrado."_s}});
  grade(u'I', 1, u"I002"_s);
  QStringList reports;
  // Each report call is logged as level code, layout, stage and document.
  gradebook::hooks().ININFORME = [&](const kit::db::Record& level, int layout, int stage, const QString& document) {
    reports << u"%1 %2 %3 "_s.arg(level.value(u"codigo"_s).toString()).arg(layout).arg(stage) + document;
  };
  const Shown s = open(studentLine(u'I', 1), gradebook::View::ByStudent, {}, [](DialogDriver& d) {
    EXPECT_FALSE(d.control<QWidget>(4002)->isVisible());  // the learning text is for a subject's sheet
    // Buttons 5001, 5002 and 5003 give layout and stage 1 1, 1 2 and 2 0.
    for (int id : {5001, 5002, 5003}) d.press(id);
  });
  EXPECT_EQ(reports, (QStringList{u"I 1 1 "_s + doc(1), u"I 1 2 "_s + doc(1), u"I 2 0 "_s + doc(1)}));
  EXPECT_EQ(s.headers.join(u'|'), u"C.Conocimiento|Aprendizajes|1º Cuatrimestre|2º Cuatrimestre"_s);
  ASSERT_EQ(s.cells.size(), 2u);
  // The first cell is SACACAMPO(1) for area 1, then the subject's learning text, an empty first
  // cuatrimestre and a_2 in the second.
  EXPECT_EQ(s.cells[0].join(u'|'), grading::SACACAMPO(1) + u"|Aprendizaje 001||Logrado.");
  EXPECT_TRUE(s.labels[1].startsWith(u"Apellido y Nombre ACOSTA, MARTINA - Sala/Grado/Curso: "));
  // The by-student kindergarten row height is 56, not 47 as by subject.
  EXPECT_EQ(s.rowHeight, 56);
}

// The progress reports of a kindergarten student, from the grade book by
// student: each one's PDF is offered under the student's name.
TEST_F(GradeBook, TheProgressReportsPdfIsOfferedUnderTheStudent) {
  parameters();
  level(u'I');
  course(u'I', QString(), {});
  subject(u'I', u"001"_s, u"ÁREA 001"_s, {{u"adicional"_s, u"Aprendizaje 001"_s}, {u"area"_s, 1}});
  insert(u"m_plan"_s, {{u"colegio"_s, kSchool}, {u"codigo"_s, planCode(u'I')}, {u"materia"_s, u"001"_s}});
  assign(courseKey(u'I'), u"001"_s);
  // sft_nombr and sft_apell give the name order in the offered file, "MARTINA ACOSTA".
  student(1, u"ACOSTA, MARTINA"_s, u"F"_s, courseKey(u'I'), {{u"sft_apell"_s, u"ACOSTA"_s}, {u"sft_nombr"_s, u"MARTINA"_s}});
  grade(u'I', 1, u"I001"_s, {{u"a_1"_s, u"Logrado."_s}});
  gradeprint::install();
  std::vector<std::shared_ptr<kit::print::Printer>> jobs;
  // setPreview returns the previous handler. Jobs are collected here instead of shown.
  const auto previous = kit::print::setPreview([&](const std::shared_ptr<kit::print::Printer>& p) { jobs.push_back(p); });
  // The guard restores the handler and releases the jobs even when an assertion leaves the test
  // early.
  const auto restore = qScopeGuard([&] {
    kit::print::setPreview(previous);
    for (auto& j : jobs) j->release();
  });
  open(studentLine(u'I', 1), gradebook::View::ByStudent, {}, [](DialogDriver& d) {
    // 5001 and 5003 each produce one print job.
    for (int id : {5001, 5003}) d.press(id);
  });
  ASSERT_EQ(jobs.size(), 2u);
  for (const auto& job : jobs) EXPECT_EQ(job->offeredPdfName().toStdString(), "Informe de Progreso Escolar - MARTINA ACOSTA.pdf");
}

// The grade book's printer button: the grade book waits under the preview of
// its sheet, which takes the teacher's clicks and keys while the grade book
// takes none until it closes.
TEST_F(GradeBook, TheSheetsPreviewOverTheBookTakesInputAndHoldsTheBook) {
  classOf(u'M', u"T"_s, 2, u"L201"_s, [](int) { return QVariantMap{{u"numolet"_s, u"N"_s}}; });
  gradeprint::install();
  // A real preview window is registered here, unlike the collected jobs above.
  printing::registerPreview();
  const auto noPreview = qScopeGuard([] { kit::print::setPreview({}); });
  ScriptedUser user;
  bool seen = false;
  user.onDialog(u"BROWMATE"_s, [&](DialogDriver& d) {
    // The window handler is registered inside the book's handler, so it only takes a preview
    // opened over the book.
    user.onWindow(u"PREVIEW"_s, [&](kit::gui::Window& window) {
      seen = true;
      ASSERT_TRUE(testsupport::previewOf(window));
      EXPECT_EQ(testsupport::previewOf(window)->device().cDocument(), u"Calificaciones"_s);
      EXPECT_EQ(testsupport::previewOf(window)->device().offeredPdfName().toStdString(),
                "Calificaciones - ASIGNATURA L201 - 01º '01' 0003 M.pdf");
      // Clicks and keys go to the preview, which then closes, with the book passed as the window
      // that must take none.
      testsupport::usePreviewAndLeave(window, &d.dialog());
    });
    d.press(118);
    // The book is still open once the preview closes, and Escape closes it.
    EXPECT_TRUE(d.isOpen());
    d.escape();
  });
  gradebook::EDITORS({subjectLine(u'M', u"L201"_s)}, 0, gradebook::View::BySubject, assignments(), {});
  EXPECT_TRUE(seen);
  // Checks that the scripted user ran every handler it was given.
  user.verifyDone();
}

}  // namespace
}  // namespace gradebooktest
