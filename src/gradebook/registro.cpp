/*
 * Runs the teacher's assignment selector for one of four modes. REGISTRO reads the assignments
 * through a Selector, shows the school notices in grades mode, builds the list for the first level
 * and opens SelectorWindow over it. The window keeps the Selector as its only data: the level
 * combo and view radios ask it to rebuild, the grid reads its sorted rows, and choosing a row
 * passes that row's position in the unsorted list to the editor of the mode. MUESTRAFECHAS shows a
 * level's closing dates, and registerFeatures makes REGISTRO reachable from the shell by name.
 */
#include "gradebook/gradebook.h"
#include "gradebook/hooks.h"
#include "kit/db/server.h"
#include "kit/gui/cursor.h"
#include "kit/gui/dialog.h"
#include "kit/gui/fonts.h"
#include "kit/gui/help.h"
#include "kit/gui/messages.h"
#include "kit/gui/text.h"
#include "shell/dialogs.h"
#include "shell/features.h"
#include "shell/inactivity.h"
#include "shell/state.h"

namespace gradebook {

namespace {

// Shown by REGISTRO when no assignment is left and the mode is 2; kNoPosts serves the other modes.
const QString kNoPostsAbsences = QStringLiteral(
    "Los Datos ingresados, no le permiten la registración de Inasistencias y Sanciones - Verifique...");
const QString kNoPosts =
    QStringLiteral("Los Datos ingresados, no tienen cargos definidos o cargos activos - Verifique...");
// Shown when assignments exist but the first level's list comes out empty.
const QString kNoCases = QStringLiteral(
    "No existen casos de los Cursos y Asignaturas definidas al Docente!\r\nDebe concurrir al Establecimiento para "
    "regularizar esta situación...\r\n\r\nNota:\r\nNo es responsabilidad de Tovark la actualización de los Cargos!");

// Header of the first grid column: the student's name in the student view, otherwise the subject,
// called learning (Aprendizaje) for level I.
QString nameHeader(QChar level, View view) {
  if (view == View::ByStudent) return QStringLiteral("Apellido y Nombre del Alumno");
  return level == u'I' ? QStringLiteral("Aprendizaje") : QStringLiteral("Asignatura");
}

// The selector dialog over a Selector whose first list is built.
class SelectorWindow {
 public:
  // grid_ points into dialog_, so dialog_ must be built first; the member order below keeps that.
  explicit SelectorWindow(Selector& selector)
      : s_(selector), dialog_(QStringLiteral("SELECCION")), grid_(dialog_.grid(101)) {}

  void run();

 private:
  bool filesMode() const { return s_.mode() == Mode::Plans || s_.mode() == Mode::Programs; }
  void setupGrid();
  void levelChosen();
  void viewChosen();
  void showRows();
  void showSearch();
  void choose(int row);

  // Owned by REGISTRO, which keeps it alive while the window runs; every handler reads and
  // rebuilds it through this reference.
  Selector& s_;
  kit::gui::Dialog dialog_;
  kit::gui::Grid* grid_;
  kit::gui::RadioGroup* views_ = nullptr;
  kit::gui::RadioGroup* kinds_ = nullptr;
  // Empty while the IPE button is in effect, "O" after the IEF button; EDITORS receives it when a
  // row opens in grades mode.
  QString reportKind_;
};

void SelectorWindow::setupGrid() {
  const QChar first = s_.level();
  const bool files = filesMode();
  const bool kinderOrPrimary = first == u'I' || first == u'P';
  struct Shape {
    int widths[4];
    QString headers[3];
    bool fourthShown;
    bool leftFrom3;
  };
  const Shape shape =
      files ? Shape{{220, 70, 230, 200},
                    {QStringLiteral("Sala/Grado/Curso"), QStringLiteral("Establecimiento"),
                     s_.mode() == Mode::Plans ? QStringLiteral("Archivo de Planificación")
                                              : QStringLiteral("Archivo de Programa")},
                    true,
                    true}
      : kinderOrPrimary
          ? Shape{{250, 120, 250, 120},
                  {QStringLiteral("Sala/Grado"), QStringLiteral("Establecimiento"), QStringLiteral("Nº Documento")},
                  true,
                  false}
          : Shape{{320, 180, 320, 0}, {QStringLiteral("Curso"), QStringLiteral("Establecimiento"), QString()}, false,
                  false};
  const SelectorRows& rows = s_.rows();
  // Rows out of range give empty text, so the grid may ask for any row; element 4 is the fourth
  // value that buildRows chose for the mode.
  auto cell = [&rows](int r, int element) {
    if (r < 0 || r >= int(rows.size())) return QString();
    const SelectorRow& row = rows[size_t(r)];
    switch (element) {
      case 1: return row.name;
      case 2: return row.courseLabel;
      case 3: return row.schoolName;
      default: return row.fourth;
    }
  };
  std::vector<kit::gui::Column> columns;
  for (int c = 1; c <= 4; ++c) {
    kit::gui::Column col;
    col.header = c == 1 ? nameHeader(first, s_.view()) : shape.headers[c - 2];
    col.width = shape.widths[c - 1];
    const bool left = c == 1 || (shape.leftFrom3 && c >= 3);
    col.align = (left ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter;
    col.text = [cell, c](int r) { return cell(r, c); };
    col.hidden = c == 4 && !shape.fourthShown;
    columns.push_back(std::move(col));
  }
  grid_->setColumns(std::move(columns));
  // Freezing two columns keeps the name and course in view when the school and fourth columns
  // scroll.
  grid_->setFrozenColumns(2);
  grid_->setRowHeight(17);
  grid_->setRowCount(int(rows.size()));
  grid_->goTo(0);
}

// After a rebuild from the level combo or the view radio: captions, headers,
// widths, row height and the new rows.
void SelectorWindow::showRows() {
  const QChar level = s_.level();
  const View view = s_.view();
  views_->button(1)->setText(level == u'I' ? QStringLiteral("Aprendizaje") : QStringLiteral("Asignatura"));
  views_->button(2)->setText(QStringLiteral("Alumno"));
  views_->setValue(int(view));
  grid_->setHeader(1, nameHeader(level, view));
  // Subject names get a wider first column than student names.
  grid_->setColumnWidth(1, view == View::BySubject ? 415 : 220);
  if (view == View::BySubject) {
    // The plan and program modes list the stored file there: it stays.
    if (!filesMode()) grid_->setColumnHidden(4, true);
    grid_->setRowHeight(level == u'I' ? 38 : 17);
  } else {
    grid_->setColumnHidden(4, false);
    grid_->setHeader(4, QStringLiteral("Nº Documento"));
    grid_->setColumnWidth(4, 120);
    grid_->setRowHeight(17);
  }
  // build replaced the rows, so the grid takes the new count and the mark goes back to the first
  // row.
  grid_->refresh(int(s_.rows().size()));
  grid_->goTo(0);
  grid_->redraw();
  grid_->setFocus();
}

// The search box serves only the student view, where rows are named by student.
void SelectorWindow::showSearch() {
  const bool shown = s_.view() == View::ByStudent;
  dialog_.label(4003)->setVisible(shown);
  dialog_.entry(4004)->setVisible(shown);
}

void SelectorWindow::levelChosen() {
  const int position = dialog_.combo(100)->position();
  // Combo positions are 1-based over levels(); any other position, such as no selection, is
  // ignored.
  if (position < 1 || position > s_.levels().size()) return;
  const QChar level = s_.levels().at(position - 1);
  bool rebuilt;
  {
    kit::gui::WaitCursor wait;
    // build returns false when the same level is chosen again over a built list in grades or
    // absences mode, and the grid then stays as it is.
    rebuilt = s_.build(level, Selector::Call::Level);
  }
  if (rebuilt) showRows();
  // The IPE/IEF switch exists only for level M in grades mode, and the view radios only in grades
  // mode below level T; both follow every level change.
  const bool ipe = level == u'M' && s_.mode() == Mode::Grades;
  for (int id : {5001, 5002, 5003}) dialog_.control(id)->setVisible(ipe);
  views_->setEnabled(s_.mode() == Mode::Grades && level != u'T');
  showSearch();
}

void SelectorWindow::viewChosen() {
  // Radio values map straight onto View, as setValue(int(view)) does in the other direction.
  s_.setView(View(views_->value()));
  {
    kit::gui::WaitCursor wait;
    // Call::View always rebuilds, so the grid is always refreshed after it.
    s_.build(s_.level(), Selector::Call::View);
  }
  showRows();
  showSearch();
}

void SelectorWindow::choose(int row) {
  // row is a grid row, an index into the sorted rows(); position is the line's index in list(),
  // which the editors take together with the list.
  if (row < 0 || row >= int(s_.rows().size()) || !shell::CLICK()) return;
  const int position = s_.rows()[size_t(row)].position;
  switch (s_.mode()) {
    case Mode::Grades: EDITORS(s_.list(), position, s_.view(), s_.assignments(), reportKind_); break;
    case Mode::Absences: AUSESANCI(kinds_->value(), s_.list(), position, s_.assignments()); break;
    case Mode::Plans:
    case Mode::Programs: PLANIFICACIONES(s_.rows(), s_.list(), s_.mode(), *grid_, position); break;
  }
  grid_->redraw();
}

// The first level, at index 0 of levels(), sets the initial captions and which controls show;
// levelChosen updates them later.
void SelectorWindow::run() {
  const shell::State& st = shell::state();
  const QChar first = s_.levels().value(0);
  const Mode mode = s_.mode();
  // With no main state the title is only the prefix.
  dialog_.setTitle(u"Cargos de: " + (st.OMAIN ? st.OMAIN->mPROFE.trimmed() : QString()));
  dialog_.setIcon(QStringLiteral("TOVARK"));
  dialog_.setHelpTopic(8);
  // Its help is the section of the mode it lists for.
  switch (mode) {
    case Mode::Grades: kit::gui::setScreenName(dialog_, QStringLiteral("SELECCION_CALIFICACIONES")); break;
    case Mode::Absences: kit::gui::setScreenName(dialog_, QStringLiteral("SELECCION_AUSENTISMO")); break;
    case Mode::Plans: kit::gui::setScreenName(dialog_, QStringLiteral("SELECCION_PLANIFICACIONES")); break;
    case Mode::Programs: kit::gui::setScreenName(dialog_, QStringLiteral("SELECCION_PROGRAMAS")); break;
  }

  kit::gui::Combo* levels = dialog_.combo(100);
  QStringList captions;
  for (QChar l : s_.levels()) captions << levelCaption(l);
  // Item 1 is selected to match the first level REGISTRO built; with a single level the combo is
  // disabled.
  levels->setItems(captions, 1);
  levels->setEnabled(s_.levels().size() > 1);
  levels->onChange([this] { levelChosen(); });

  views_ = dialog_.radios({4001, 4002});
  views_->button(1)->setText(first == u'I' ? QStringLiteral("Aprendizaje") : QStringLiteral("Asignatura"));
  views_->setValue(int(s_.view()));
  views_->setEnabled(mode == Mode::Grades && first != u'T');
  views_->onChange([this] { viewChosen(); });

  // The absence kinds start on the first one and show only in absences mode when the first level
  // is not M; AUSESANCI receives their value.
  kinds_ = dialog_.radios({4005, 4006, 4008});
  kinds_->setValue(1);
  kinds_->setVisible(mode == Mode::Absences && first != u'M');

  // The closing-dates button exists only in grades mode and shows the level selected at the moment
  // it is pressed.
  dialog_.control(104)->setVisible(mode == Mode::Grades);
  dialog_.onButton(104, [this] {
    if (shell::CLICK()) MUESTRAFECHAS(s_.level(), levelCaption(s_.level()));
  });

  const bool ipe = first == u'M' && mode == Mode::Grades;
  for (int id : {5001, 5002, 5003}) dialog_.control(id)->setVisible(ipe);
  // The red label says which report EDITORS will register: IPE by default, IEF after button 5002.
  kit::gui::Label* kind = dialog_.label(5003);
  kind->setColor(QColor(255, 0, 0));
  kind->setText(QStringLiteral("Registra IPE"));
  dialog_.onButton(5001, [this, kind] {
    reportKind_.clear();
    kind->setText(QStringLiteral("Registra IPE"));
  });
  dialog_.onButton(5002, [this, kind] {
    reportKind_ = QStringLiteral("O");
    kind->setText(QStringLiteral("Registra IEF"));
  });
  dialog_.onButton(5004, [this] { CARGA_LISTADO_APRENDIZAJES(s_.rows(), grid_->current()); });
  dialog_.onButton(4007, [] { NOTIFICA(); });
  dialog_.onButton(103, [this] {
    if (shell::CLICK()) dialog_.reject();
  });

  setupGrid();
  grid_->onChoose([this](int row) { choose(row); });
  kit::gui::Entry* search = dialog_.entry(4004);
  // The row of the list shown whose name starts with the search's text, or -1.
  const auto searched = [this, search] {
    std::vector<int> shown;
    // rowAtShown gives the rows in display order, so the search follows what the teacher sees.
    for (int i = 0; i < grid_->rowCount(); ++i) shown.push_back(grid_->rowAtShown(i));
    // The scan runs from the end of that order, so among several matching names the lowest on
    // screen wins.
    return Selector::search(s_.rows(), shown, search->text());
  };
  search->onChange([this, search, searched] {
    const int found = searched();
    if (found >= 0) {
      grid_->goTo(found);
      grid_->redraw();
    } else if (!search->text().trimmed().isEmpty()) {
      kit::gui::beep();
    }
  });
  // Enter there opens the marked student, as Enter on the list does, when
  // the search is empty or the mark is on a name it finds; a search that
  // finds nobody, or whose name the mark has left, opens nothing.
  search->onEnter([this, search] {
    const int row = grid_->current();
    // Searching over only the marked row checks that the mark still sits on a name the text starts
    // with.
    const bool found = search->text().trimmed().isEmpty() || Selector::search(s_.rows(), {row}, search->text()) == row;
    if (row < 0 || !found) {
      kit::gui::beep();
      return;
    }
    choose(row);
  });
  showSearch();
  // The teacher chooses from the keyboard: Enter on a row opens it.
  dialog_.onInit([this] { grid_->setFocus(); });
  dialog_.exec();
}

}  // namespace

void REGISTRO(int mode) {
  // Modes outside 1..4 or a closed connection do nothing; the number is cast straight to Mode.
  if (mode < 1 || mode > 4 || !shell::connected()) return;
  const shell::State& st = shell::state();
  // The teacher is the main state's document number, and plan files are read for the year of the
  // system date.
  Selector selector(shell::OSERVER(), Mode(mode), st.OMAIN ? st.OMAIN->mDOCU : QString(), st.FECHASIS.year());
  bool read;
  {
    kit::gui::WaitCursor wait;
    read = selector.loadAssignments();
  }
  // A failed read returns without a message.
  if (!read) return;
  if (selector.assignments().empty()) {
    kit::gui::MsgStop(mode == 2 ? kNoPostsAbsences : kNoPosts, QStringLiteral("Atención"));
    return;
  }
  // School notices are shown one after another, in grades mode only, before the list opens.
  if (Mode(mode) == Mode::Grades)
    for (const Notice& n : selector.notices()) shell::MENSAJE(n.title, n.text);
  const QChar first = selector.levels().value(0);
  selector.setView(defaultView(Mode(mode), first));
  {
    kit::gui::WaitCursor wait;
    // Call::First builds the list but not the grid rows; those are built below only once the list
    // is known not to be empty.
    selector.build(first, Selector::Call::First);
  }
  if (selector.list().empty()) {
    kit::gui::MsgStop(kNoCases, QStringLiteral("Atención"));
    return;
  }
  selector.buildRows();
  SelectorWindow(selector).run();
}

void MUESTRAFECHAS(QChar level, const QString& caption) {
  if (!shell::connected()) return;
  auto q = shell::OSERVER().query(
      u"SELECT nomabrevia,cierre_fin_1,cierre_fin_2,cierre_fin_3,cierre_fin_4 FROM niveles WHERE codigo=" +
      kit::db::sqlLiteral(QString(level)) + u" ORDER BY nomabrevia");
  if (!q->ok()) return;
  const kit::db::Records rows = q->records();
  // The records are copied out, so the query is released before the dialog runs.
  q.reset();

  kit::gui::Dialog dialog(QStringLiteral("VISUFECHAS"));
  dialog.setTitle(caption);
  dialog.setHelpTopic(8);
  kit::gui::Grid* grid = dialog.grid(100);
  const bool inicial = level == u'I';
  const QStringList headers = inicial ? QStringList{QStringLiteral("Fin 1º Cuat."), QStringLiteral("Fin 2º Cuat.")}
                                      : QStringList{QStringLiteral("Fin 1º Tr/Et/Bi"), QStringLiteral("Fin 2º Tr/Et/Bi"),
                                                    QStringLiteral("Fin 3º Tr/Bi"), QStringLiteral("Fin 4º Tr/Bi")};
  std::vector<kit::gui::Column> columns;
  // The column lambdas capture rows by reference; it lives until exec returns.
  columns.push_back({.header = QStringLiteral("Colegio/Escuela"), .width = 250, .text = [&rows](int r) {
                       return rows[size_t(r)].value(QStringLiteral("nomabrevia")).toString();
                     }});
  for (int k = 1; k <= 4; ++k) {
    columns.push_back({.header = headers.value(k - 1),
                       .width = 80,
                       .align = Qt::AlignCenter,
                       .text = [&rows, k](int r) {
                         return kit::gui::dateText(
                             rows[size_t(r)].value(QStringLiteral("cierre_fin_%1").arg(k)).toDate());
                       },
                       .hidden = k > headers.size()});
  }
  grid->setColumns(std::move(columns));
  grid->setRowCount(int(rows.size()));
  grid->goTo(0);
  dialog.onButton(101, [&dialog] {
    if (shell::CLICK()) dialog.reject();
  });
  dialog.exec();
}

void registerFeatures() {
  // The shell calls REGISTRO by this name with the mode number; the result is true whatever
  // happened.
  shell::registerFeature(QStringLiteral("REGISTRO"), [](int mode) {
    REGISTRO(mode);
    return true;
  });
}

}  // namespace gradebook
