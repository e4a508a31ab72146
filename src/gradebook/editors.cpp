/*
 * Opens the grade book for one selector line and runs its window. EDITORS loads the sheet under a
 * wait cursor, reports only the nothing-to-show outcome, and passes the sheet to showSheet.
 * showSheet fills the heading labels from shell state and the sheet, gives the grid its columns
 * from sheetLayout, and wires the buttons to the features in hooks.h, most of them behind
 * shell::CLICK(). The closures hold the sheet, dialog and grid by reference, so they are only
 * valid while dialog.exec() runs; the sheet is EDITORS' local, alive until showSheet returns.
 * Choosing a row runs grade entry and, after a save, moves to the next row.
 */
#include <QStandardPaths>

#include "gradebook/columns.h"
#include "gradebook/gradebook.h"
#include "gradebook/hooks.h"
#include "gradebook/opening.h"
#include "kit/gui/cursor.h"
#include "kit/gui/desktop.h"
#include "kit/gui/dialog.h"
#include "kit/gui/fonts.h"
#include "kit/gui/help.h"
#include "kit/gui/messages.h"
#include "kit/os/process.h"
#include "shell/inactivity.h"
#include "shell/state.h"

namespace gradebook {

// By subject the title names the subject ("Aprendizaje" at level I, "Asignatura" otherwise), by
// student the student's name; then comes the course text, and level M is marked as partial grades.
// For example, level P by subject "Lengua" gives "Asignatura Lengua - Sala/Grado/Curso:
// <courseText> - Calificaciones".
QString sheetTitle(const Sheet& sheet) {
  const QChar level = sheet.levelLetter();
  QString title;
  if (sheet.view == Sheet::BySubject)
    title = (level == u'I' ? QStringLiteral("Aprendizaje ") : QStringLiteral("Asignatura ")) +
            sheet.subject.value(QStringLiteral("nombre")).trimmed();
  else
    title = u"Apellido y Nombre " + sheet.student.value(QStringLiteral("nombre")).trimmed();
  title += u" - Sala/Grado/Curso: " + sheet.courseText;
  title += level == u'M' ? QStringLiteral(" - (Calificaciones Parciales)") : QStringLiteral(" - Calificaciones");
  return title;
}

QString noSubjectForSheetText() {
  return QStringLiteral(
      "Seleccione en la grilla la Asignatura de la que desea imprimir la Planilla - Verifique...");
}

// Tries the candidates in list order: the first one found on the path that starts ends the search,
// and one that is found but fails to start lets the next be tried.
bool startCalculator() {
  static const QStringList kCalculators{QStringLiteral("gnome-calculator"), QStringLiteral("kcalc"),
                                        QStringLiteral("mate-calc"),        QStringLiteral("galculator"),
                                        QStringLiteral("qalculate-gtk"),    QStringLiteral("xcalc")};
  for (const QString& name : kCalculators) {
    const QString path = QStandardPaths::findExecutable(name);
    if (!path.isEmpty() && kit::os::startProgram(path)) return true;
  }
  return false;
}

void EDITORS(const SelectorList& list, int position, View view, const Assignments& assignments,
             const QString& reportKind) {
  // An out-of-range position or no server connection returns without any message.
  if (position < 0 || position >= int(list.size()) || !shell::connected()) return;
  Sheet sheet;
  Opening opened;
  {
    // The wait cursor lives only for the load, so it is gone before a message box or the dialog
    // appears.
    kit::gui::WaitCursor wait;
    opened = loadSheet(shell::OSERVER(), list[size_t(position)], view, assignments, reportKind, sheet);
  }
  // Only NothingToShow is reported here; Failed and NoGradeRows return without a message from this
  // function.
  if (opened == Opening::NothingToShow) kit::gui::MsgStop(nothingToShowText(view), QStringLiteral("Atención"));
  if (opened != Opening::Opened) return;
  showSheet(sheet);
}

void showSheet(Sheet& sheet) {
  const QChar level = sheet.levelLetter();
  const bool inicial = level == u'I';
  const bool bySubject = sheet.view == Sheet::BySubject;
  kit::gui::Dialog dialog(inicial ? QStringLiteral("BROWMATEI") : QStringLiteral("BROWMATE"));
  dialog.setIcon(QStringLiteral("TOVARK"));
  dialog.setHelpTopic(8);

  const shell::State& st = shell::state();
  // Without a main record the teacher label shows "Docente " alone.
  const QString teacher = st.OMAIN ? st.OMAIN->mPROFE.trimmed() : QString();
  dialog.label(100)->setText(u"Docente " + teacher);
  dialog.label(100)->setColor(kBlue);
  const QString title = sheetTitle(sheet);
  dialog.label(101)->setText(title);
  dialog.label(102)->setText(u"Establecimiento " + sheet.level.value(QStringLiteral("nomabrevia")).trimmed());
  dialog.label(1000)->setVisible(level == u'M');
  kit::gui::Label* learning = dialog.label(4002);
  learning->setVisible(inicial && bySubject);
  // The stored text has the two-character sequences backslash-r and backslash-n in it, not real
  // line breaks; each such four-character pair becomes a space.
  learning->setText(sheet.subject.value(QStringLiteral("adicional"))
                        .trimmed()
                        .replace(QStringLiteral("\\r\\n"), QStringLiteral(" ")));
  learning->setColor(kBlue);

  kit::gui::Grid* grid = dialog.grid(999);
  // The context is taken from shell state as loadSheet left it, so it matches the school just
  // opened.
  SheetLayout layout = sheetLayout(sheet, contextFromState(), st.C_LECTIVO);
  // The columns are moved into the grid; frozen and rowHeight are still read from the layout
  // afterwards.
  grid->setColumns(std::move(layout.columns));
  grid->setFrozenColumns(layout.frozen);
  grid->setRowHeight(layout.rowHeight);
  grid->setSelectionColors(Qt::white, QColor(128, 128, 128));
  grid->setRowColors(Qt::white, Qt::white);
  grid->setShowGrid(true);
  grid->setRowCount(int(sheet.rows.size()));
  grid->goTo(0);
  // A negative row is ignored. After a save the cursor moves on unless it is on the last row; the
  // grid repaints in every case, since the columns read the rows by reference.
  grid->onChoose([&sheet, grid](int row) {
    if (row < 0) return;
    const bool saved = MODICALI(sheet, row);
    if (saved && row + 1 < int(sheet.rows.size())) grid->goTo(row + 1);
    grid->redraw();
  });

  // Buttons the dialog resource lacks are skipped, and the wired action runs only when
  // shell::CLICK() returns true. The buttons wired further down with onButton directly have
  // neither check.
  auto clicked = [&dialog](int id, std::function<void()> action) {
    if (!dialog.hasControl(id)) return;
    dialog.onButton(id, [action = std::move(action)] {
      if (shell::CLICK()) action();
    });
  };
  // Reads the current grid row at click time, not when the button is wired.
  auto currentStudent = [&sheet, grid] { return sheet.studentOf(grid->current()); };
  clicked(121, [grid, title] { grid->exportToSpreadsheet(title); });
  clicked(122, [] {
    if (!startCalculator())
      kit::gui::MsgAlert(QStringLiteral("No se encontró una calculadora para iniciar en este equipo..."));
  });
  clicked(123, [&dialog] { kit::gui::showScreenHelp(&dialog); });
  clicked(124, [] { ACERCA(); });
  clicked(118, [&sheet] { IMPRCALI(sheet); });
  clicked(120, [&dialog] { dialog.reject(); });
  clicked(4001, [currentStudent] { MODI_ANOTACION(currentStudent()); });
  clicked(4003, [&sheet, currentStudent] { MODI_INF_PED(sheet.level, currentStudent()); });
  // By student a row is a subject: the class sheet is that of the student's
  // course and the current row's subject.
  const auto classSheet = [&sheet, grid](int kind) {
    // By subject the class sheet is of the sheet's own subject, whatever row is current.
    if (sheet.view == Sheet::BySubject) {
      PLANILLA(kind, sheet, sheet.subject);
      return;
    }
    const int row = grid->current();
    // No current row, or a row whose subject key is not in the catalogue, gives the alert below
    // instead of a class sheet.
    const kit::db::Record* subject = row >= 0 && row < int(sheet.rows.size())
                                         ? findSubject(sheet.subjects, sheet.rows[size_t(row)].subject())
                                         : nullptr;
    if (!subject) {
      kit::gui::MsgAlert(noSubjectForSheetText(), QStringLiteral("Atención"));
      return;
    }
    PLANILLA(kind, sheet, *subject);
  };
  clicked(4004, [classSheet] { classSheet(1); });
  clicked(4005, [classSheet] { classSheet(2); });
  dialog.onButton(5005, [&sheet, grid] { CARGA_LISTADO_APRENDIZAJES_POR_ALUMNO(sheet, *grid); });
  dialog.button(118)->setVisible(!inicial);
  if (inicial) {
    // The student code is read once; by subject it is empty, and the three report buttons are
    // hidden then.
    const QString student = sheet.student.value(QStringLiteral("codigo")).toString();
    dialog.onButton(5001, [&sheet, student] { ININFORME(sheet.level, 1, 1, student); });
    dialog.onButton(5002, [&sheet, student] { ININFORME(sheet.level, 1, 2, student); });
    dialog.onButton(5003, [&sheet, student] { ININFORME(sheet.level, 2, 0, student); });
    for (int id : {5001, 5002, 5003}) dialog.button(id)->setVisible(!bySubject);
  }
  // The teacher works the sheet from the keyboard: Enter on a row opens it.
  dialog.onInit([grid] { grid->setFocus(); });
  // Blocks until the dialog closes; nothing captured by reference here is used after it returns.
  dialog.exec();
}

}  // namespace gradebook
