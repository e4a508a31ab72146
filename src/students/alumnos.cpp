/*
 * Runs the student registration screen. ALUMNOS loads the teacher's courses, builds two grids over
 * the Screen's vectors and reloads the student list through RECARGALU whenever the course row
 * changes. The grids store no text: each column reads the vectors by row through lambdas, so a
 * vector must be refilled before its grid is refreshed with the new size. gOpenScreen points at
 * the open Screen while ALUMNOS runs, for openScreen. ALUMNOS_AM returns a saved row id, and
 * reopen uses it to reload the list and move to that student.
 */
#include <QColor>

#include "kit/gui/dialog.h"
#include "kit/gui/messages.h"
#include "shell/features.h"
#include "shell/inactivity.h"
#include "shell/state.h"
#include "students/students.h"

namespace students {

namespace {

using kit::gui::Column;

// When left is true the column is left-aligned, otherwise centred; it is always centred
// vertically.
Column textColumn(const QString& header, int width, std::function<QString(int)> text, bool left = false) {
  Column c;
  c.header = header;
  c.width = width;
  c.align = (left ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter;
  c.text = std::move(text);
  return c;
}

void setupCourseGrid(Screen& s) {
  // Returns null outside the vector, so a column asked about a stale row shows empty text instead
  // of reading past the end.
  auto at = [&s](int r) -> const CourseLine* {
    return r >= 0 && r < int(s.courses.size()) ? &s.courses[size_t(r)] : nullptr;
  };
  std::vector<Column> cols;
  cols.push_back(textColumn(QStringLiteral("Establecimiento"), 300, [at](int r) { return at(r) ? at(r)->schoolName : QString(); }, true));
  cols.push_back(textColumn(QStringLiteral("Sala/Grado"), 150, [at](int r) { return at(r) ? at(r)->label : QString(); }));
  // Six hidden 60-wide columns carry the line's key, school, city, school year and first and last
  // month as text.
  const std::function<QString(const CourseLine&)> hidden[] = {
      [](const CourseLine& l) { return l.key; },
      [](const CourseLine& l) { return l.school; },
      [](const CourseLine& l) { return l.city; },
      [](const CourseLine& l) { return QString::number(l.schoolYear); },
      [](const CourseLine& l) { return QString::number(l.firstMonth); },
      [](const CourseLine& l) { return QString::number(l.lastMonth); },
  };
  for (const auto& h : hidden) {
    Column c = textColumn(QString(), 60, [at, h](int r) { return at(r) ? h(*at(r)) : QString(); });
    c.hidden = true;
    cols.push_back(std::move(c));
  }
  s.courseGrid->setColumns(std::move(cols));
  s.courseGrid->setSortable(true);
  s.courseGrid->setRowCount(int(s.courses.size()));
  // The first course is made current before the dialog runs; onInit then loads its students.
  s.courseGrid->goTo(0);
}

void setupStudentGrid(Screen& s) {
  auto at = [&s](int r) -> const StudentLine* {
    return r >= 0 && r < int(s.students.size()) ? &s.students[size_t(r)] : nullptr;
  };
  // Builds a column reader from a pointer to a QString member; field(&StudentLine::name) reads
  // s.students[r].name, or empty text for a row out of range.
  auto field = [at](QString StudentLine::*member) {
    return [at, member](int r) { return at(r) ? at(r)->*member : QString(); };
  };
  std::vector<Column> cols = {
      textColumn(QStringLiteral("Nº"), 30, field(&StudentLine::number)),
      textColumn(QStringLiteral("Apellido y Nombre del Alumno"), 250, field(&StudentLine::name), true),
      textColumn(QStringLiteral("NºDocumento"), 100, field(&StudentLine::document)),
      textColumn(QStringLiteral("NºMatric."), 90, field(&StudentLine::enrolment)),
      textColumn(QStringLiteral("NºLegajo"), 80, field(&StudentLine::fileNumber)),
      textColumn(QStringLiteral("Fec.Nac"), 80, field(&StudentLine::birth)),
      textColumn(QStringLiteral("Edad"), 80, field(&StudentLine::age)),
      textColumn(QStringLiteral("Fec.Ing."), 60, field(&StudentLine::start)),
      textColumn(QStringLiteral("Curso"), 80, field(&StudentLine::course)),
      textColumn(QStringLiteral("Estado Actual"), 200, field(&StudentLine::status), true),
      textColumn(QStringLiteral("Año Anterior"), 200, field(&StudentLine::lastYear), true),
      textColumn(QString(), 20, [at](int r) { return at(r) ? QString(at(r)->situation) : QString(); }),
      textColumn(QString(), 20, [at](int r) { return at(r) ? QString::number(at(r)->borra) : QString(); }),
      textColumn(QString(), 20, [at](int r) { return at(r) ? QString::number(at(r)->rowId) : QString(); }),
  };
  // c from 12 to 14 hides cols[11], cols[12] and cols[13], the three unheaded columns for
  // situation, borra and row id.
  for (int c = 12; c <= 14; ++c) cols[size_t(c - 1)].hidden = true;
  // The entry date and the course show whole, wider than their widths where they need it.
  cols[7].fit = true;
  cols[8].fit = true;
  // Blue while the student's situation is blank, red otherwise; on white.
  for (Column& c : cols) {
    c.color = [at](int r) {
      return at(r) && at(r)->situation == u' ' ? QColor(0, 0, 255) : QColor(255, 0, 0);
    };
    c.background = [](int) { return QColor(255, 255, 255); };
  }
  s.studentGrid->setColumns(std::move(cols));
  // The number and name columns stay in view while scrolling sideways.
  s.studentGrid->setFrozenColumns(2);
  s.studentGrid->setSelectionColors(QColor(0, 0, 128), QColor(0, 162, 232));
}

}  // namespace

const CourseLine* Screen::currentCourse() const {
  // Without a course grid, or when its current row is out of range, there is no course.
  const int r = courseGrid ? courseGrid->current() : -1;
  return r >= 0 && r < int(courses.size()) ? &courses[size_t(r)] : nullptr;
}

void RECARGALU(Screen& s, bool refresh) {
  // The list is emptied first, so without a course or a connection the grid shows no students.
  s.students.clear();
  if (const CourseLine* line = s.currentCourse(); line && shell::connected())
    s.students = readStudents(shell::OSERVER(), line->school, line->key, shell::state().FECHASIS, line->schoolYear);
  // With refresh false the grid is left alone, and the caller refreshes and positions it itself,
  // as reopen does.
  if (!refresh || !s.studentGrid) return;
  s.studentGrid->refresh(int(s.students.size()));
  s.studentGrid->goTo(0);
  s.studentGrid->redraw();
  s.studentGrid->setFocus();
  // Modify is shown only while some student is listed.
  if (s.modify) s.modify->setVisible(!s.students.empty());
}

namespace {
// Non-null only during an ALUMNOS call.
Screen* gOpenScreen = nullptr;
}

Screen* openScreen() { return gOpenScreen; }

void ALUMNOS() {
  if (!shell::connected()) return;
  Screen s;
  gOpenScreen = &s;
  // Its destructor clears gOpenScreen on every return, including the early one, before s goes out
  // of scope.
  struct Closing {
    ~Closing() { gOpenScreen = nullptr; }
  } closing;
  s.courses = readCourseLines(shell::OSERVER(), shell::OMAIN().mDOCU.trimmed());
  // A teacher with no course lines gets the message and no dialog.
  if (s.courses.empty()) {
    kit::gui::MsgStop(QStringLiteral("Usted no tiene habilitado el proceso de Alta y Modificación de Alumnos..."));
    return;
  }
  kit::gui::Dialog dialog(QStringLiteral("AM_ALUMNOS"));
  dialog.setTitle(QStringLiteral("Alta y Matriculación de Alumnos"));
  s.courseGrid = dialog.grid(101);
  s.studentGrid = dialog.grid(104);
  s.modify = dialog.button(103);
  setupCourseGrid(s);
  setupStudentGrid(s);
  s.courseGrid->onChange([&s](int) { RECARGALU(s, true); });
  // A saved id of 0 means nothing was saved, and the list stays as it is.
  auto reopen = [&s](qlonglong saved) {
    if (saved == 0) return;
    RECARGALU(s, false);
    s.studentGrid->refresh(int(s.students.size()));
    // Moves to the student whose rowId equals the returned id.
    s.studentGrid->locate([&s, saved](int r) { return s.students[size_t(r)].rowId == saved; });
    s.studentGrid->redraw();
    s.modify->setVisible(!s.students.empty());
  };
  dialog.onButton(102, [&s, reopen] {
    // Add passes row id 0; modify below passes the selected student's rowId and whether its borra
    // is 0.
    if (shell::CLICK()) reopen(ALUMNOS_AM(1, true, 0, s));
  });
  dialog.onButton(103, [&s, reopen] {
    if (!shell::CLICK()) return;
    const int r = s.studentGrid->current();
    // With no student selected, modify does nothing.
    if (r < 0 || r >= int(s.students.size())) return;
    const StudentLine& l = s.students[size_t(r)];
    reopen(ALUMNOS_AM(2, l.borra == 0, l.rowId, s));
  });
  dialog.onButton(106, [] {
    if (shell::CLICK()) shell::runFeature(QStringLiteral("MATRI_ALUMN"));
  });
  dialog.onButton(105, [&dialog] {
    if (shell::CLICK()) dialog.reject();
  });
  dialog.onInit([&s] { RECARGALU(s, true); });
  dialog.exec();
}

void registerFeatures() {
  // The feature ignores its argument and always reports true.
  shell::registerFeature(QStringLiteral("ALUMNOS"), [](int) {
    ALUMNOS();
    return true;
  });
}

}  // namespace students
