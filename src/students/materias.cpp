/*
 * Builds and runs two subject-selection dialogs over a SubjectList owned by the caller.
 * RECARGAMATERIAS adds one plan combo per grade year and rebuilds the list with RECAPLANES when a
 * combo changes. VISUAMATE shows the list alone. Both set up the grid with setupSubjectGrid, whose
 * column lambdas read the list by reference at paint time, so replacing the list's contents must
 * be followed by a grid refresh. Toggles go through SELECCION_1 via makeSelectable, the accept
 * button follows anyTaken, and a Gradient guard brackets each dialog with DARKGRAD(true) and
 * DARKGRAD(false).
 */
#include <QColor>

#include "kit/gui/dialog.h"
#include "kit/gui/resources.h"
#include "shell/dialogs.h"
#include "shell/inactivity.h"
#include "students/students.h"

namespace students {

namespace {

using kit::gui::Column;

// The subject browse: level M shows the grading form too.
void setupSubjectGrid(kit::gui::Grid* grid, SubjectList& subjects, QChar level) {
  // Out-of-range rows give nullptr, so every column yields an empty cell or pixmap instead of
  // indexing past the end. The list is captured by reference, so the lambdas also see contents
  // assigned later by RECAPLANES.
  auto at = [&subjects](int r) -> const Subject* {
    return r >= 0 && r < int(subjects.size()) ? &subjects[size_t(r)] : nullptr;
  };
  const bool medio = level == u'M';
  std::vector<Column> cols(medio ? 4 : 3);
  // Row 0 holds the three widths used outside level M, and its fourth slot is never read; row 1
  // holds the four widths used at level M.
  const int widths[2][4] = {{60, 240, 85, 0}, {45, 185, 60, 100}};
  cols[0].header = QStringLiteral("Cursa?");
  cols[0].kind = Column::Kind::Picture;
  cols[0].picture = [at](int r) {
    return at(r) ? kit::gui::bitmap(RG_BMP_1(at(r)->taken)) : QPixmap();
  };
  cols[0].text = [at](int r) { return at(r) && at(r)->taken ? QStringLiteral("X") : QString(); };
  cols[1].header = QStringLiteral("Asignatura");
  cols[1].text = [at](int r) { return at(r) ? at(r)->name : QString(); };
  cols[2].header = QStringLiteral("Gra/Cur");
  cols[2].text = [at](int r) { return at(r) ? at(r)->year : QString(); };
  if (medio) {
    cols[3].header = QStringLiteral("Califica en?");
    cols[3].text = [at](int r) {
      // "N" shows Números; any other value, empty included, shows Letras.
      return at(r) ? (at(r)->numolet == u"N" ? QStringLiteral("Números") : QStringLiteral("Letras")) : QString();
    };
  }
  for (size_t c = 0; c < cols.size(); ++c) {
    cols[c].width = widths[medio ? 1 : 0][c];
    cols[c].align = (c == 1 ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter;
  }
  grid->setColumns(std::move(cols));
  // Every column is frozen, three or four depending on the level.
  grid->setFrozenColumns(medio ? 4 : 3);
  grid->setRowHeight(17);
  grid->setTextColor(QColor(0, 0, 128));
  grid->setRowCount(int(subjects.size()));
  grid->goTo(0);
}

// Double click toggles by column, Enter toggles "Cursa?".
void makeSelectable(kit::gui::Grid* grid, SubjectList& subjects, QChar level, std::function<void()> changed) {
  // Double click passes the clicked column, so at level M column 4 flips the grading form. Enter
  // always passes column 1, which SELECCION_1 treats as a toggle of taken. Both handlers call
  // changed so the accept button follows.
  grid->onDoubleClickCell([grid, &subjects, level, changed](int row, int column) {
    SELECCION_1(subjects, row, column, level);
    grid->redraw();
    changed();
  });
  grid->onEnter([grid, &subjects, level, changed](int row) {
    SELECCION_1(subjects, row, 1, level);
    grid->redraw();
    changed();
  });
}

// The constructor and destructor pair guarantees DARKGRAD(false) runs on every way out of the
// dialog function, exceptions included.
struct Gradient {
  Gradient() { shell::DARKGRAD(true); }
  ~Gradient() { shell::DARKGRAD(false); }
};

}  // namespace

void RECARGAMATERIAS(SubjectDialogInput in) {
  PlanLists& lists = *in.lists;
  SubjectList& subjects = *in.subjects;
  const QChar level = in.context.course.level();
  // Without canChange the grid gets no toggle handlers, but the year combos can still rebuild the
  // list.
  const bool canChange = in.context.attends && (level == u'M' || level == u'T');
  const int ownYear = in.context.course.yearNumber();
  Gradient gradient;
  kit::gui::Dialog dialog(QStringLiteral("SELECCIONAMATERIAS"));
  dialog.setTitle(QStringLiteral("Plan de Estudio y Asignaturas seleccionadas"));
  kit::gui::Grid* grid = dialog.grid(108);
  setupSubjectGrid(grid, subjects, level);
  kit::gui::Button* accept = dialog.button(109);
  // Accept is enabled when the student does not attend, or when at least one subject is taken.
  auto updateAccept = [&] { accept->setEnabled(!in.context.attends || anyTaken(subjects)); };
  for (int year = 1; year <= 7; ++year) {
    kit::gui::Combo* combo = dialog.combo(100 + year);
    QStringList names;
    for (const PlanEntry& p : lists[size_t(year - 1)].plans) names << p.name;
    combo->setItems(names, lists[size_t(year - 1)].selected);
    // Combos 101 to 107 stand for years 1 to 7. The student's own year and years with a single
    // plan cannot be changed.
    combo->setEnabled(year != ownYear && names.size() > 1);
    // A copy of the context gets divisionChange 1. In RECAPLANES mode 2 this leaves taken only the
    // subjects that have grade rows. The captured references stay valid because dialog.exec() runs
    // inside this function.
    combo->onChange([&, year, combo] {
      lists[size_t(year - 1)].selected = combo->position();
      SubjectContext ctx = in.context;
      ctx.divisionChange = 1;
      subjects = RECAPLANES(lists, in.data->mplan, in.data->aplan, in.data->catalogue, in.data->gradeRows, ctx);
      grid->refresh(int(subjects.size()));
      grid->goTo(0);
      grid->redraw();
      updateAccept();
    });
  }
  if (canChange) {
    makeSelectable(grid, subjects, level, updateAccept);
  }
  grid->onEscape([&dialog](int) { dialog.reject(); });
  dialog.label(119)->setColor(QColor(255, 0, 0));
  dialog.label(119)->setEnabled(in.context.attends);
  dialog.label(111)->setVisible(level == u'M' || level == u'T');
  dialog.label(112)->setColor(QColor(255, 0, 0));
  dialog.label(112)->setVisible(level == u'M');
  // Accept and cancel only close the dialog when shell::CLICK() returns true.
  dialog.onButton(109, [&dialog] {
    if (shell::CLICK()) dialog.accept();
  });
  dialog.onButton(110, [&dialog] {
    if (shell::CLICK()) dialog.reject();
  });
  // Sets the initial accept state, since the handlers only update it after a change.
  updateAccept();
  dialog.exec();
}

void VISUAMATE(SubjectList& subjects, const QString& courseKey) {
  const QChar level = CourseKey(courseKey).level();
  Gradient gradient;
  kit::gui::Dialog dialog(QStringLiteral("HABILITAMATE"));
  dialog.setTitle(QStringLiteral("Plan de Estudio y Asignaturas seleccionadas"));
  kit::gui::Grid* grid = dialog.grid(101);
  setupSubjectGrid(grid, subjects, level);
  kit::gui::Button* accept = dialog.button(104);
  auto updateAccept = [&] { accept->setEnabled(anyTaken(subjects)); };
  // Unlike RECARGAMATERIAS, this dialog is always selectable whatever the level, and its accept
  // button closes without the CLICK check.
  makeSelectable(grid, subjects, level, updateAccept);
  grid->onEscape([&dialog](int) { dialog.reject(); });
  dialog.label(103)->setColor(QColor(255, 0, 0));
  dialog.label(103)->setVisible(level == u'M');
  dialog.onButton(104, [&dialog] { dialog.accept(); });
  updateAccept();
  dialog.exec();
}

}  // namespace students
