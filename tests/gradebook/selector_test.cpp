// The course selector against the test server: the teacher's assignments
// by role and level, the lists of each view and mode, and the dialog as the
// teacher uses it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWindow>

#include "gradebook/gradebook.h"
#include "gradebook/hooks.h"
#include "gradebook/selector.h"
#include "kit/db/server.h"
#include "kit/gui/dialog.h"
#include "school.h"
#include "scripted_user.h"

using namespace Qt::StringLiterals;
using gradebook::Mode;
using gradebook::Selector;
using gradebook::View;
using testsupport::Box;
using testsupport::DialogDriver;
using testsupport::ScriptedUser;

namespace gradebooktest {
namespace {

// Adds a three-level school shared by several tests, and a flattening of the assignments table so
// a whole table can be compared in one EXPECT_EQ.
class CourseSelector : public SchoolTest {
 protected:
  // Three levels of one school: kindergarten, primary and secondary.
  void threeLevels() {
    // One level row each for kindergarten, primary and secondary, and a catalogue of one 'I'
    // subject and five 'L' subjects. Assignments name subjects without their kind letter.
    parameters();
    for (QChar l : {u'I', u'P', u'M'}) level(l);
    // The escaped source puts the two-character sequences backslash-r and backslash-n into
    // adicional, not real line breaks; the assignments table shows this text where the catalogue
    // name would go.
    subject(u'I', u"001"_s, u"IDENTIDAD"_s, {{u"adicional"_s, u"Se reconoce\\r\\na sí mismo."_s}});
    subject(u'L', u"001"_s, u"EXPRESIÓN CORPORAL"_s);
    subject(u'L', u"101"_s, u"LENGUA"_s);
    subject(u'L', u"201"_s, u"MATEMÁTICA"_s);
    subject(u'L', u"202"_s, u"LENGUA Y LITERATURA"_s);
    subject(u'L', u"204"_s, u"HISTORIA"_s);
    assign(courseKey(u'I'), u"001"_s);
    assign(courseKey(u'P'), u"101 "_s);  // the code is matched trimmed
    assign(courseKey(u'M'), u"201"_s);
    post(u"L201T00" + courseKey(u'M'));          // the same as the assignment: listed once
    post(u"L202I00" + courseKey(u'M'));          // a post of its own
    post(u"L204S00" + courseKey(u'M'), QDate(2026, 5, 1));  // no longer active
    post(u"P201T00" + courseKey(u'M'));          // not a subject post
    post(u"L001T00" + courseKey(u'I'));          // a kindergarten post keyed "L": listed again
    // The clave ends after the kind and code, with no course key.
    post(u"L205T00"_s);                           // a post with no course
  }

  // Each assignment becomes "label key name level", so order and contents are checked together.
  static QStringList keys(const gradebook::Assignments& table) {
    QStringList out;
    for (const auto& a : table) out << a.courseLabel + u' ' + a.subjectKey + u' ' + a.subjectName + u' ' + a.level;
    return out;
  }
};

// Three assignments and six posts give five rows. L201T repeats an assignment, L204S has an end
// date, P201T is not an 'L' post, and L205T has no course, so all four are left out. The two posts
// that remain follow the assignments.
TEST_F(CourseSelector, AssignmentsAndPostsMergeIntoOneTableByLevel) {
  threeLevels();
  Selector s(central(), Mode::Grades, kTeacher, kYear);
  ASSERT_TRUE(s.loadAssignments());
  EXPECT_EQ(keys(s.assignments()),
            (QStringList{u"01º01 M 0003 I001 Se reconoce\\r\\na sí mismo. I"_s, u"01º01 M 0003 L201 MATEMÁTICA M"_s,
                         u"01º01 M 0003 L101 LENGUA P"_s, u"01º01 M 0003 L001 Se reconoce\\r\\na sí mismo. I"_s,
                         u"01º01 M 0003 L202 LENGUA Y LITERATURA M"_s}));
  EXPECT_EQ(s.levels(), (QList<QChar>{u'I', u'M', u'P'}));
  const gradebook::Assignment& first = s.assignments().front();
  // The key is the course key followed by the kind-prefixed subject code.
  EXPECT_EQ(first.key, courseKey(u'I') + u"I001");
  EXPECT_EQ(first.school, kSchool);
  // With no planificaciones row, planRow is 0 and fileName is 80 blanks.
  EXPECT_EQ(first.planRow, 0);
  EXPECT_EQ(first.fileName, QString(80, u' '));
}

// The only assignment belongs to another teacher, so in every mode the teacher has nothing. Mode 2
// gets the absences wording and modes 1 and 3 the posts wording, each in a stop box with no dialog
// opened.
TEST_F(CourseSelector, TeacherWithNoneGetsThePartsMessageForTheMode) {
  parameters();
  level(u'M');
  assign(courseKey(u'M'), u"201"_s, u"99999999"_s);  // somebody else's
  for (int mode : {1, 2, 3}) {
    SCOPED_TRACE(mode);
    ScriptedUser user;
    user.expectBox({.kind = Box::Stop,
                    .text = mode == 2 ? u"Los Datos ingresados, no le permiten la registración de Inasistencias y "
                                        u"Sanciones - Verifique..."_s
                                      : u"Los Datos ingresados, no tienen cargos definidos o cargos activos - "
                                        u"Verifique..."_s,
                    .caption = u"Atención"_s});
    gradebook::REGISTRO(mode);
    EXPECT_TRUE(user.dialogs().isEmpty());
  }
}

// Unlike the test above, the teacher does have an assignment, but with no level row nothing can be
// listed, so a different stop box shows.
TEST_F(CourseSelector, AssignmentsWithNothingToListTellTheTeacherToGoToTheSchool) {
  parameters();
  subject(u'L', u"201"_s, u"MATEMÁTICA"_s);
  assign(courseKey(u'M'), u"201"_s);  // no level row for the school: nothing to list
  ScriptedUser user;
  user.expectBox({.kind = Box::Stop,
                  .text = u"No existen casos de los Cursos y Asignaturas definidas al Docente!\r\nDebe concurrir al "
                          u"Establecimiento para regularizar esta situación...\r\n\r\nNota:\r\nNo es "
                          u"responsabilidad de Tovark la actualización de los Cargos!"_s});
  gradebook::REGISTRO(1);
  EXPECT_TRUE(user.dialogs().isEmpty());
}

// Both schools get the same level, two subjects and two assignments. In Absences mode, school 0001
// lists only the physical education subject, while school 0085 lists both. Grades mode lists all
// four.
TEST_F(CourseSelector, AbsencesModeListsSecondaryOnlyForPhysicalEducationOrThreeSchools) {
  parameters();
  for (const QString& school : {kSchool, u"0085"_s}) {
    level(u'M', {}, school);
    subject(u'L', u"201"_s, u"MATEMÁTICA"_s, {}, school);
    subject(u'L', u"205"_s, u"EDUCACIÓN FÍSICA II"_s, {}, school);
    assign(courseKey(u'M'), u"201"_s, kTeacher, school);
    assign(courseKey(u'M'), u"205"_s, kTeacher, school);
  }
  Selector s(central(), Mode::Absences, kTeacher, kYear);
  ASSERT_TRUE(s.loadAssignments());
  QStringList listed;
  for (const auto& a : s.assignments()) listed << a.school + a.subjectKey;
  // Ordered by school, course and subject name.
  EXPECT_EQ(listed, (QStringList{u"0001L205"_s, u"0085L205"_s, u"0085L201"_s}));
  Selector grades(central(), Mode::Grades, kTeacher, kYear);
  ASSERT_TRUE(grades.loadAssignments());
  EXPECT_EQ(grades.assignments().size(), 4u);
}

// Two assignments at one level, with one plan-file row for this year and one for last year.
TEST_F(CourseSelector, PlanFilesOfThisYearGiveRowAndFileNameByMode) {
  parameters();
  level(u'M');
  subject(u'L', u"201"_s, u"MATEMÁTICA"_s);
  subject(u'L', u"202"_s, u"LENGUA"_s);
  assign(courseKey(u'M'), u"201"_s);
  assign(courseKey(u'M'), u"202"_s);
  // The id returned here is what the L201 assignment must report as its planRow.
  const qlonglong id = insert(u"planificaciones"_s, {{u"colegio"_s, kSchool}, {u"codigo"_s, kTeacher},
                                                     {u"c_lectivo"_s, kYear}, {u"curso"_s, courseKey(u'M')},
                                                     {u"materia"_s, u"L201"_s}, {u"nom_archivo"_s, u"plan.pdf"_s},
                                                     {u"nom_programa"_s, u"programa.pdf"_s}});
  // A row of the previous year, which must not attach to L202.
  insert(u"planificaciones"_s, {{u"colegio"_s, kSchool}, {u"codigo"_s, kTeacher}, {u"c_lectivo"_s, kYear - 1},
                                {u"curso"_s, courseKey(u'M')}, {u"materia"_s, u"L202"_s},
                                {u"nom_archivo"_s, u"viejo.pdf"_s}});
  // Plans reads nom_archivo and Programs reads nom_programa from the same row.
  for (Mode mode : {Mode::Plans, Mode::Programs}) {
    const quint64 exchanges = central().exchangeCount();
    Selector s(central(), mode, kTeacher, kYear);
    ASSERT_TRUE(s.loadAssignments());
    EXPECT_EQ(central().exchangeCount() - exchanges, 1u) << "assignments, plan files and posts together";
    ASSERT_EQ(s.assignments().size(), 2u);
    const gradebook::Assignment& lengua = s.assignments()[0];  // by subject name
    const gradebook::Assignment& matematica = s.assignments()[1];
    ASSERT_EQ(matematica.subjectKey, u"L201"_s);
    EXPECT_EQ(matematica.planRow, id);
    EXPECT_EQ(matematica.fileName, mode == Mode::Plans ? u"plan.pdf"_s : u"programa.pdf"_s);
    EXPECT_EQ(lengua.planRow, 0);
    EXPECT_EQ(lengua.fileName, QString(80, u' '));
    // The file name also reaches the built rows: row 1, MATEMÁTICA after LENGUA, shows it in the
    // fourth column.
    ASSERT_TRUE(s.build(u'M', Selector::Call::First));
    s.buildRows();
    EXPECT_EQ(s.rows()[1].fourth, matematica.fileName);
  }
}

// The same teacher, course and subject at two schools, with a plan row only at school 0002. The
// match must include the school, or the 0001 assignment would take row "other".
TEST_F(CourseSelector, PlanRowOfTheSameCourseAndSubjectAtAnotherSchoolIsNotThisOne) {
  for (const QString& school : {kSchool, u"0002"_s}) {
    parameters(6, false, kYear, school);
    level(u'M', {}, school);
    subject(u'L', u"201"_s, u"MATEMÁTICA"_s, {}, school);
    assign(courseKey(u'M'), u"201"_s, kTeacher, school);
  }
  const qlonglong other = insert(u"planificaciones"_s, {{u"colegio"_s, u"0002"_s}, {u"codigo"_s, kTeacher},
                                                        {u"c_lectivo"_s, kYear}, {u"curso"_s, courseKey(u'M')},
                                                        {u"materia"_s, u"L201"_s}, {u"nom_archivo"_s, u"otra.pdf"_s}});
  Selector s(central(), Mode::Plans, kTeacher, kYear);
  ASSERT_TRUE(s.loadAssignments());
  ASSERT_EQ(s.assignments().size(), 2u);
  for (const gradebook::Assignment& a : s.assignments()) {
    SCOPED_TRACE(a.school.toStdString());
    EXPECT_EQ(a.planRow, a.school == kSchool ? 0 : other);
    EXPECT_EQ(a.fileName, a.school == kSchool ? QString(80, u' ') : u"otra.pdf"_s);
  }
}

// Students from two courses of school 0001 and from school 0002. At 0001, course b is the
// teacher's only through the P999 post, and at 0002 course a only through a post. Those with
// cursado "0 1" or "1  " are left out.
TEST_F(CourseSelector, StudentViewListsAttendingStudentsOfEveryCourseOfTheLevel) {
  parameters();
  level(u'P', {{u"orden"_s, u"F"_s}});
  // Level P at school 0002 with an unrecognised orden, so its students keep the order used for the
  // school listed before it.
  level(u'P', {{u"orden"_s, u"X"_s}}, u"0002"_s);  // an unknown order: the school before it applies
  subject(u'L', u"101"_s, u"LENGUA"_s);
  const QString a = courseKey(u'P');
  const QString b = courseKey(u'P', u"0003"_s, u"0102"_s);
  assign(a, u"101"_s);
  post(u"P999T00" + b);  // any post kind counts for the courses
  post(u"L101T00" + a, {}, kTeacher, u"0002"_s);
  student(1, u"BENÍTEZ, JOAQUÍN"_s, u"M"_s, a);
  student(2, u"CASTRO, VALENTINA"_s, u"F"_s, a);
  student(3, u"ACOSTA, MARTINA"_s, u"F"_s, a, {{u"cursado"_s, u"0 1"_s}});  // left this year
  student(4, u"DÍAZ, MATEO"_s, u"M"_s, b);
  student(5, u"FERNÁNDEZ, ISA"_s, u"F"_s, b, {{u"cursado"_s, u"1  "_s}});  // not enrolled
  student(6, u"GARCÍA, BENJA"_s, u"M"_s, a, {{u"cursado"_s, u"0"_s}});     // trimmed status: attending
  student(7, u"ZAPATA, LUZ"_s, u"F"_s, a, {}, u"0002"_s);
  student(8, u"ARIAS, JUAN"_s, u"M"_s, a, {}, u"0002"_s);

  Selector s(central(), Mode::Grades, kTeacher, kYear);
  ASSERT_TRUE(s.loadAssignments());
  // For Grades at primary, the default view is by student.
  s.setView(gradebook::defaultView(Mode::Grades, u'P'));
  ASSERT_EQ(s.view(), View::ByStudent);
  ASSERT_TRUE(s.build(u'P', Selector::Call::First));
  QStringList names;
  for (const auto& line : s.list()) names << line.name + u' ' + line.courseLabel + u' ' + line.school;
  // With orden "F", each course lists its F students first and then the rest by name: CASTRO, then
  // BENÍTEZ and GARCÍA. School 0002 follows the same order: ZAPATA (F) before ARIAS (M).
  EXPECT_EQ(names, (QStringList{u"CASTRO, VALENTINA 01º01 M 0003 0001"_s, u"BENÍTEZ, JOAQUÍN 01º01 M 0003 0001"_s,
                                u"GARCÍA, BENJA 01º01 M 0003 0001"_s, u"DÍAZ, MATEO 01º02 M 0003 0001"_s,
                                u"ZAPATA, LUZ 01º01 M 0003 0002"_s, u"ARIAS, JUAN 01º01 M 0003 0002"_s}));
  EXPECT_EQ(s.list()[0].document, doc(2));
  EXPECT_EQ(s.list()[0].key, a);
  // schoolName is the level's nomabrevia, which level() fills as "ESCUELA " + school + ' ' +
  // letter.
  EXPECT_EQ(s.list()[0].schoolName, u"ESCUELA 0001 P"_s);

  s.buildRows();
  std::vector<int> shown;
  // Every row index counts as shown, as if no filter hid any.
  for (int i = 0; i < int(s.rows().size()); ++i) shown.push_back(i);
  // The rows are sorted by school name and course; the search finds the last match as shown.
  EXPECT_EQ(s.rows()[3].name, u"DÍAZ, MATEO"_s);
  // The text is trimmed and compared without regard to case, so "  ga " finds GARCÍA.
  const int found = Selector::search(s.rows(), shown, u"  ga "_s);
  ASSERT_GE(found, 0);
  EXPECT_EQ(s.rows()[size_t(found)].name, u"GARCÍA, BENJA"_s);
  EXPECT_EQ(Selector::search(s.rows(), shown, u"a"_s), 5);  // ARIAS, the last row
  EXPECT_EQ(Selector::search(s.rows(), shown, u"xyz"_s), -1);
  // Text that is all blanks finds nothing, like text that matches nothing.
  EXPECT_EQ(Selector::search(s.rows(), shown, u"   "_s), -1);
}

// At kindergarten, Plans mode lists the I001 assignment and the L001 post.
TEST_F(CourseSelector, SubjectViewShowsTheNameWithoutLiteralLineBreaks) {
  threeLevels();
  Selector s(central(), Mode::Plans, kTeacher, kYear);
  ASSERT_TRUE(s.loadAssignments());
  ASSERT_TRUE(s.build(u'I', Selector::Call::First));
  ASSERT_EQ(s.list().size(), 2u);
  // The backslash-r backslash-n pair in adicional becomes one blank in the shown name.
  EXPECT_EQ(s.list()[0].name, u"Se reconoce a sí mismo."_s);
  EXPECT_EQ(s.list()[0].labelKey, u"01º01 M 0003I001"_s);
  EXPECT_TRUE(s.list()[0].subjectLine);
}

// The dialog: notices first, then the grid; the IEF report kind is kept
// across a level change and reaches the grade book.
TEST_F(CourseSelector, ReportKindChosenAtSecondaryReachesTheGradeBookOfAnotherLevel) {
  // Only secondary carries a notice, and only primary has a course, plan and student, so the grade
  // book can open only from primary.
  parameters();
  level(u'M', {{u"mensaje"_s, u"Cierre de notas el viernes."_s}});
  level(u'P');
  course(u'P', u"T"_s, {{u"101"_s, u"LENGUA"_s}});
  subject(u'L', u"201"_s, u"MATEMÁTICA"_s);
  assign(courseKey(u'M'), u"201"_s);
  assign(courseKey(u'P'), u"101"_s);
  student(1, u"HERRERA, CATALINA"_s, u"F"_s, courseKey(u'P'));
  // rasgos_1 gives the grade book a row with text for its first column.
  grade(u'P', 1, u"L101"_s, {{u"rasgos_1"_s, u"Contenidos"_s}});

  ScriptedUser user;
  QString noticeTitle, noticeText;
  // Control 104 holds the notice's title, 101 its text, and 102 closes it.
  user.onDialog(u"MENSAJE"_s, [&](DialogDriver& d) {
    noticeTitle = d.control<kit::gui::Label>(104)->text();
    noticeText = d.control<kit::gui::Label>(101)->text();
    d.press(102);
  });
  QStringList headers;
  user.onDialog(u"BROWMATE"_s, [&](DialogDriver& d) {
    auto* grid = d.control<kit::gui::Grid>(999);
    for (int c = 1; c <= grid->columnCount(); ++c) headers << grid->column(c).header;
    d.escape();
  });
  user.onDialog(u"SELECCION"_s, [&](DialogDriver& d) {
    // The title shows the teacher's name without the 30-character padding SetUp gives it.
    EXPECT_EQ(d.dialog().windowTitle(), u"Cargos de: GÓMEZ, MARÍA LAURA"_s);
    auto* grid = d.control<kit::gui::Grid>(101);
    EXPECT_EQ(grid->column(1).header, u"Asignatura"_s);
    EXPECT_EQ(grid->column(2).header, u"Curso"_s);
    EXPECT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(grid->cellText(0, 1), u"MATEMÁTICA"_s);
    EXPECT_EQ(grid->cellText(0, 3), u"ESCUELA 0001 M"_s);
    EXPECT_TRUE(d.control<QWidget>(5002)->isVisible());
    EXPECT_FALSE(d.control<QWidget>(4004)->isVisible());  // no search by subject
    // Pressing 5002 at secondary chooses the IEF report kind; the label 5003 confirms it before
    // the level changes.
    d.press(5002);
    EXPECT_EQ(d.control<kit::gui::Label>(5003)->text(), u"Registra IEF"_s);
    // Level positions count from 1: with levels M and P, position 2 is primary, where the view is
    // by student.
    d.choose(100, 2);
    EXPECT_FALSE(d.control<QWidget>(5002)->isVisible());
    EXPECT_TRUE(d.control<QWidget>(4004)->isVisible());  // students: the search shows
    EXPECT_EQ(grid->column(1).header, u"Apellido y Nombre del Alumno"_s);
    EXPECT_EQ(grid->column(1).width, 220);
    EXPECT_FALSE(grid->column(4).hidden);
    EXPECT_EQ(grid->column(4).header, u"Nº Documento"_s);
    ASSERT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(grid->cellText(0, 4), doc(1));
    grid->setFocus();
    // Enter on the grid opens the student's grade book (BROWMATE), whose escape hands control back
    // here; the second escape closes the selector.
    d.key(Qt::Key_Return);
    d.escape();
  });
  gradebook::REGISTRO(1);
  EXPECT_EQ(user.dialogs(), (QStringList{u"MENSAJE"_s, u"SELECCION"_s, u"BROWMATE"_s}));
  EXPECT_EQ(noticeTitle, u"Del Establecimiento: ESCUELA 0001 M"_s);
  EXPECT_EQ(noticeText, u"Cierre de notas el viernes."_s);
  EXPECT_EQ(headers.value(1), u"Contenidos priorizados (1E)"_s);  // form O, not the course's T
}

TEST_F(CourseSelector, PlanModeKeepsTheFileColumnAfterALevelChange) {
  threeLevels();
  bool called = false;
  // The hook replaces the plan action. At secondary, the teacher has the L201 assignment and the
  // L202 post, hence two rows.
  gradebook::hooks().PLANIFICACIONES = [&](gradebook::SelectorRows& rows, gradebook::SelectorList& list, Mode mode,
                                           kit::gui::Grid&, int position) {
    called = true;
    EXPECT_EQ(mode, Mode::Plans);
    EXPECT_EQ(list[size_t(position)].key, courseKey(u'M') + u"L201");
    EXPECT_EQ(rows.size(), 2u);
  };
  ScriptedUser user;
  user.onDialog(u"SELECCION"_s, [&](DialogDriver& d) {
    auto* grid = d.control<kit::gui::Grid>(101);
    EXPECT_EQ(grid->column(4).header, u"Archivo de Planificación"_s);
    EXPECT_FALSE(grid->column(4).hidden);
    EXPECT_EQ(testsupport::cutHeadings(*grid), QStringList()) << "\"Sala/Grado/Curso\" reads whole";
    // Control 104, the closing-dates button pressed in the last test, is hidden at the opening
    // level.
    EXPECT_FALSE(d.control<QWidget>(104)->isVisible());
    // With levels I, M and P, position 2 is secondary.
    d.choose(100, 2);  // secondary
    EXPECT_FALSE(grid->column(4).hidden);
    EXPECT_EQ(grid->column(4).header, u"Archivo de Planificación"_s);
    ASSERT_EQ(grid->rowCount(), 2);
    // Row 0 must carry the L201 key, which the hook checks.
    grid->goTo(0);
    grid->setFocus();
    d.key(Qt::Key_Return);
    d.press(103);
  });
  gradebook::REGISTRO(3);
  EXPECT_TRUE(called);
}

// The list has the keyboard when the selector opens and again after every
// build of its rows: Enter opens the row the cursor is on, also after
// another level is chosen from the list of levels by a click and keys.
TEST_F(CourseSelector, TheListHasTheKeyboardAtOpeningAndAfterEveryBuild) {
  threeLevels();
  QStringList opened;
  gradebook::hooks().PLANIFICACIONES = [&](gradebook::SelectorRows&, gradebook::SelectorList& list, Mode,
                                           kit::gui::Grid&,
                                           int position) { opened << list[size_t(position)].key; };
  ScriptedUser user;
  user.onDialog(u"SELECCION"_s, [&](DialogDriver& d) {
    auto* grid = d.control<kit::gui::Grid>(101);
    // Waits up to two seconds for the dialog to become the active window, then requires the focus
    // to be on the grid or inside it.
    const auto listHasKeyboard = [&] {
      if (!QTest::qWaitFor([&] { return QApplication::activeWindow() == &d.dialog(); }, 2000)) return false;
      QWidget* focus = QApplication::focusWidget();
      return focus && (focus == grid || grid->isAncestorOf(focus));
    };
    // The key goes to whichever window has the keyboard, not to a chosen widget, so the Enter
    // proves where the focus really is.
    const auto enter = [] {
      QWindow* keyboard = QGuiApplication::focusWindow();
      ASSERT_NE(keyboard, nullptr) << "a window has the keyboard";
      QTest::keyClick(keyboard, Qt::Key_Return);
    };
    EXPECT_TRUE(listHasKeyboard()) << "as the selector opens";
    enter();
    // The level list: a click opens it, Down and Enter choose the next level.
    d.click(100);
    QWidget* levels = nullptr;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return (levels = QApplication::activePopupWidget()) != nullptr; }, 2000));
    // Keys go to the popup's focused child when it has one, or else to the popup itself.
    QWidget* choices = levels->focusWidget() ? levels->focusWidget() : levels;
    QTest::keyClick(choices, Qt::Key_Down);
    QTest::keyClick(choices, Qt::Key_Return);
    // Down from kindergarten, at position 1, reaches secondary at position 2.
    ASSERT_EQ(d.control<kit::gui::Combo>(100)->position(), 2);
    EXPECT_TRUE(listHasKeyboard()) << "after the rows of the level chosen";
    enter();
    d.press(103);
  });
  gradebook::REGISTRO(3);
  user.verifyDone();
  // Exactly two opens: the kindergarten subject at opening, then the secondary one after the level
  // change.
  EXPECT_EQ(opened, (QStringList{courseKey(u'I') + u"I001", courseKey(u'M') + u"L201"}));
}

// In the attendance mode the students' list has its "Búsqueda": a name typed
// there marks the student, and Enter there (either Enter key) opens the
// student the search marked, as Enter on the list does ("Doble click o Enter
// para seleccionar"), and moves the keyboard nowhere else; a name that is
// not listed beeps, and Enter after it opens nobody. Typed through the window, after a click into the field.
TEST_F(CourseSelector, EnterInTheSearchFieldOpensTheStudentTheSearchMarked) {
  // Four primary students, two of whose names begin with "PER", so a search must tell "pere" from
  // "pera".
  parameters();
  level(u'P');
  subject(u'L', u"101"_s, u"LENGUA"_s);
  assign(courseKey(u'P'), u"101"_s);
  student(1, u"ACOSTA, MARTINA"_s, u"F"_s, courseKey(u'P'));
  student(2, u"PEREYRA, LUCÍA"_s, u"F"_s, courseKey(u'P'));
  student(3, u"PERALTA, TOMÁS"_s, u"M"_s, courseKey(u'P'));
  student(4, u"ZÁRATE, ANA"_s, u"F"_s, courseKey(u'P'));
  QStringList opened;
  // Records the kind passed (1 or 2) and the name of the student opened.
  gradebook::hooks().AUSESANCI = [&](int kind, const gradebook::SelectorList& list, int position,
                                     const gradebook::Assignments&) {
    opened << QString::number(kind) + u' ' + list[size_t(position)].name;
  };
  struct Search {
    QString typed;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    QString opens;  // the student the search marks
  };
  // The searches mix lower and upper case, an accented letter, a text with a comma and both Enter
  // keys; the keypad Enter carries KeypadModifier as a real key does.
  const std::vector<Search> searches = {
      {u"pere"_s, Qt::Key_Return, Qt::NoModifier, u"PEREYRA, LUCÍA"_s},
      {u"PERA"_s, Qt::Key_Enter, Qt::KeypadModifier, u"PERALTA, TOMÁS"_s},
      {u"zá"_s, Qt::Key_Return, Qt::NoModifier, u"ZÁRATE, ANA"_s},
      {u"acosta, m"_s, Qt::Key_Enter, Qt::KeypadModifier, u"ACOSTA, MARTINA"_s},
  };
  QStringList expected;
  ScriptedUser user;
  user.onDialog(u"SELECCION"_s, [&](DialogDriver& plain) {
    // Keys and clicks from here go through the window rather than straight to the widgets.
    DialogDriver d = plain.throughWindow();
    auto* grid = d.control<kit::gui::Grid>(101);
    auto* search = d.control<kit::gui::Entry>(4004);
    ASSERT_TRUE(search->isVisible());
    for (const Search& s : searches) {
      SCOPED_TRACE(s.typed.toStdString());
      d.click(4004);
      // Ctrl+A selects the previous text, so typing replaces it.
      d.key(Qt::Key_A, Qt::ControlModifier);  // the last name searched is corrected
      d.typeHere(s.typed);
      ASSERT_GE(grid->current(), 0);
      EXPECT_EQ(grid->cellText(grid->current(), 1), s.opens) << "the search marks the student";
      d.key(s.key, s.modifiers);
      expected << u"1 " + s.opens;
      EXPECT_EQ(opened, expected) << "Enter opened the student marked";
      EXPECT_EQ(d.focused(), search) << "and moved the keyboard nowhere else";
    }
    // "Sanciones" chosen, the student opens in that kind.
    d.click(4006);
    d.click(4004);
    d.key(Qt::Key_A, Qt::ControlModifier);
    d.typeHere(u"pereyra"_s);
    d.key(Qt::Key_Return);
    expected << u"2 PEREYRA, LUCÍA"_s;
    EXPECT_EQ(opened, expected);
    // The mark moved on the list away from the name searched: Enter in the
    // search opens nobody and beeps; searched again, the name opens.
    d.click(4004);
    d.key(Qt::Key_A, Qt::ControlModifier);
    d.typeHere(u"pere"_s);
    d.click(101);
    // Moves down at most four times, until the marked row no longer starts with "PERE".
    for (int i = 0; i < 4 && grid->cellText(grid->current(), 1).startsWith(u"PERE"_s); ++i) d.key(Qt::Key_Down);
    ASSERT_FALSE(grid->cellText(grid->current(), 1).startsWith(u"PERE"_s));
    const int beepsBefore = user.beeps();
    d.click(4004);
    d.key(Qt::Key_Return);
    EXPECT_EQ(opened, expected) << "Enter opened a student the search did not mark";
    // One beep for an Enter with a mark the search did not set.
    EXPECT_EQ(user.beeps() - beepsBefore, 1);
    d.key(Qt::Key_A, Qt::ControlModifier);
    d.typeHere(u"pere"_s);
    d.key(Qt::Key_Return);
    expected << u"2 PEREYRA, LUCÍA"_s;
    EXPECT_EQ(opened, expected);
    // A name that is not listed beeps and marks nothing new.
    const int beeps = user.beeps();
    d.click(4004);
    d.key(Qt::Key_A, Qt::ControlModifier);
    d.typeHere(u"x"_s);
    // Typing "x" matches no row and beeps at once.
    EXPECT_EQ(user.beeps() - beeps, 1);
    // Enter then opens nobody (the row still marked is not the one
    // searched for) and beeps.
    d.key(Qt::Key_Return);
    EXPECT_EQ(opened, expected) << "Enter after a name not listed opens nobody";
    // The count reaches two: one beep for the typing and one for the Enter.
    EXPECT_EQ(user.beeps() - beeps, 2);
    EXPECT_EQ(d.focused(), search);
    // The search emptied, Enter opens the student marked on the list.
    d.key(Qt::Key_Backspace);
    d.key(Qt::Key_Return);
    expected << u"2 PEREYRA, LUCÍA"_s;
    EXPECT_EQ(opened, expected);
    d.press(103);
  });
  gradebook::REGISTRO(2);
  user.verifyDone();
  EXPECT_EQ(opened, expected);
}

// Level M at two schools, with the teacher assigned only at 0001; school 0002 is also listed, and
// it has its own second closing date.
TEST_F(CourseSelector, ClosingDatesOfEverySchoolOfTheLevel) {
  parameters();
  level(u'M', {{u"nomabrevia"_s, u"ZETA"_s}});
  level(u'M', {{u"nomabrevia"_s, u"ALFA"_s}, {u"cierre_fin_2"_s, QDate(2026, 9, 4)}}, u"0002"_s);
  subject(u'L', u"201"_s, u"MATEMÁTICA"_s);
  assign(courseKey(u'M'), u"201"_s);
  ScriptedUser user;
  QStringList rows, headers;
  user.onDialog(u"VISUFECHAS"_s, [&](DialogDriver& d) {
    EXPECT_EQ(d.dialog().windowTitle(), u"NIVEL MEDIO"_s);
    auto* grid = d.control<kit::gui::Grid>(100);
    for (int c = 1; c <= grid->columnCount(); ++c)
      if (!grid->column(c).hidden) headers << grid->column(c).header;
    for (int r = 0; r < grid->rowCount(); ++r) rows << grid->cellText(r, 1) + u' ' + grid->cellText(r, 3);
    d.press(101);
  });
  user.onDialog(u"SELECCION"_s, [&](DialogDriver& d) {
    // Control 104 opens the closing dates (VISUFECHAS), whose button 101 closes them; the escape
    // then closes the selector.
    d.press(104);
    d.escape();
  });
  gradebook::REGISTRO(1);
  EXPECT_EQ(headers, (QStringList{u"Colegio/Escuela"_s, u"Fin 1º Tr/Et/Bi"_s, u"Fin 2º Tr/Et/Bi"_s,
                                  u"Fin 3º Tr/Bi"_s, u"Fin 4º Tr/Bi"_s}));
  // Rows come by school short name, so ALFA (school 0002) comes before ZETA. The third column is
  // the second closing date as day-month-year, with ZETA keeping level()'s default of September
  // 11.
  EXPECT_EQ(rows, (QStringList{u"ALFA 04-09-2026"_s, u"ZETA 11-09-2026"_s}));
}

}  // namespace
}  // namespace gradebooktest
