// The exam-record screens: the act list, one act and one student's grade.
#include <algorithm>

#include "exams/acts.h"
#include "exams/boards.h"
#include "exams/screen.h"
#include "grading/texts.h"
#include "kit/gui/dialog.h"
#include "kit/gui/fonts.h"
#include "kit/gui/messages.h"
#include "kit/gui/text.h"
#include "shell/features.h"
#include "shell/inactivity.h"
#include "shell/state.h"

namespace exams {

namespace {

using kit::gui::Column;

// Shared column alignments: centred for codes, states and dates, and left for names and for the
// hidden columns.
const Qt::Alignment kCentred = Qt::AlignCenter;
const Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignVCenter;

// The trimmed shell value that readPositions receives to find the teacher's positions, and that a
// save writes to usuario_q.
QString signedInTeacher() { return shell::OMAIN().mDOCU.trimmed(); }

inline const QString kNoPositionsText =
    QStringLiteral("Los Datos ingresados, no tienen cargos definidos o cargos activos - Verifique...");

// Builds a grid column whose text for row r is text(rows[r]). It keeps a reference to rows, so the
// vector must outlive the grid and must be refilled in place rather than swapped for another
// object while the grid shows it.
template <class Row>
Column column(const std::vector<Row>& rows, const QString& header, int width, Qt::Alignment align,
              std::function<QString(const Row&)> text) {
  return Column{.header = header, .width = width, .align = align, .text = [&rows, text](int r) {
                  return text(rows[size_t(r)]);
                }};
}

// A headerless, width-10, left-aligned column that the grid hides. It carries row values such as
// ids and flags without showing them.
template <class Row>
Column hiddenColumn(const std::vector<Row>& rows, std::function<QString(const Row&)> text) {
  Column c = column(rows, QString(), 10, kLeft, std::move(text));
  c.hidden = true;
  return c;
}

std::vector<Column> actColumns(const ActList& acts) {
  using A = const Act&;
  std::vector<Column> c{
      column<Act>(
          acts, QStringLiteral("Nº Acta"), 60, kCentred,
          [](A a) { return a.nroacta > 0 ? QString::number(a.nroacta).rightJustified(4, u'0') : QString(); }),
      column<Act>(acts, QStringLiteral("Asignatura"), 200, kLeft, [](A a) { return a.subjectName; }),
      column<Act>(acts, QStringLiteral("Curso"), 100, kCentred, [](A a) { return a.courseLabel; }),
      column<Act>(acts, QStringLiteral("Condición"), 80, kCentred, [](A a) { return a.condition; }),
      column<Act>(acts, QStringLiteral("Estado"), 140, kCentred, [](A a) { return a.status; }),
      column<Act>(acts, QStringLiteral("Forma de Agrupación"), 160, kCentred, [](A a) { return a.grouping; }),
      column<Act>(acts, QStringLiteral("Fec.Examen"), 80, kCentred,
                  [](A a) { return kit::gui::dateText(a.fecreg); }),
      column<Act>(acts, QStringLiteral("Libro Nº"), 80, kCentred, [](A a) { return a.libro; }),
      column<Act>(acts, QStringLiteral("Folio Nº"), 80, kCentred, [](A a) { return a.folio; }),
      hiddenColumn<Act>(acts, [](A a) { return QString::number(a.turnoexa); }),
      hiddenColumn<Act>(acts, [](A a) { return QString::number(a.rowId); }),
      hiddenColumn<Act>(acts, [](A a) { return a.processed ? QStringLiteral("1") : QStringLiteral("0"); }),
      hiddenColumn<Act>(acts, [](A a) { return a.printed ? QStringLiteral("1") : QStringLiteral("0"); }),
      hiddenColumn<Act>(acts, [](A a) { return a.planName; }),
      hiddenColumn<Act>(acts, [](A a) { return a.curso; }),
      hiddenColumn<Act>(acts, [](A a) { return a.materia; }),
  };
  // The Estado column (index 4) is built but hidden.
  c[4].hidden = true;
  // Act numbers and exam dates sort by their stored values rather than their shown text, so act 0,
  // shown blank, still sorts as the number 0.
  c[0].sortKey = [&acts](int r) { return QVariant(acts[size_t(r)].nroacta); };
  c[6].sortKey = [&acts](int r) { return QVariant(acts[size_t(r)].fecreg); };
  // Every cell of a row is blue once its act is processed and red until then.
  for (Column& col : c) col.color = [&acts](int r) { return acts[size_t(r)].processed ? kBlue : kRed; };
  return c;
}

std::vector<Column> studentColumns(const std::vector<ActStudent>& students) {
  using S = const ActStudent&;
  std::vector<Column> c{
      column<ActStudent>(students, QStringLiteral("Nº Permiso"), 80, kCentred, [](S s) { return s.permit; }),
      column<ActStudent>(students, QStringLiteral("Apellido y Nombre del Alumno"), 220, kLeft,
                         [](S s) { return s.name; }),
      column<ActStudent>(students, QStringLiteral("Calificación"), 120, kCentred,
                         [](S s) { return s.gradeText; }),
      column<ActStudent>(students, QStringLiteral("Nº Documento"), 100, kCentred,
                         [](S s) { return s.document; }),
      column<ActStudent>(students, QStringLiteral("Fecha Examen"), 100, kCentred,
                         [](S s) { return kit::gui::dateText(s.date); }),
      hiddenColumn<ActStudent>(students, [](S s) { return QString::number(s.rowId); }),
      hiddenColumn<ActStudent>(students,
                               [](S s) { return s.set ? QStringLiteral("1") : QStringLiteral("0"); }),
  };
  // A student row is blue when its grade text has a value above zero, and red otherwise.
  for (Column& col : c) {
    col.color = [&students](int r) {
      return grading::valueOf(students[size_t(r)].gradeText) > grading::Hundredths() ? kBlue : kRed;
    };
  }
  return c;
}

QFont headerFont() { return kit::gui::font(QStringLiteral("Tahoma"), 12, true); }

}  // namespace

// Opens the act list for the signed-in teacher. It returns without a dialog when there is no
// connection or when the positions or school levels cannot be read. It stops with a message when
// the teacher holds no positions.
void ACTAS_EXAMEN() {
  if (!shell::connected()) return;
  kit::db::Server& server = shell::OSERVER();
  const QDate today = shell::state().FECHASIS;
  ActsScreen sc;
  if (!readPositions(server, signedInTeacher(), sc.positions)) return;
  if (sc.positions.empty()) {
    kit::gui::MsgStop(kNoPositionsText, QStringLiteral("Atención"));
    return;
  }
  if (!readSchoolLevels(server, sc.positions, sc.entries)) return;
  // Fills the periods before the first reload, since reloadActs reads the chosen period from
  // sc.periods.
  LLENA_TURNEXA(server, sc.periods, sc.entries, today);
  // Rereads sc.acts in place for the chosen entry, filter and period. With no entry the list
  // becomes one default Act, so the grid still has a row to show.
  auto reloadActs = [&] {
    const SchoolLevel* entry = sc.entry();
    if (entry) {
      RECARGACTAS(server, sc.acts, sc.filter, *entry, sc.positions, sc.periods.chosenPeriod(), today);
    } else {
      sc.acts.assign(1, Act());
    }
  };
  reloadActs();

  kit::gui::Dialog d(QStringLiteral("ACTAS_EXAMEN"));
  d.setTitle(QStringLiteral("Calificación de Actas de Examenes"));
  kit::gui::Combo* schools = d.combo(101);
  kit::gui::Combo* periods = d.combo(102);
  kit::gui::Grid* grid = d.grid(103);
  kit::gui::RadioGroup* filter = d.radios({112, 113, 114});
  QStringList labels;
  for (const SchoolLevel& e : sc.entries) labels << e.label;
  schools->setItems(labels, 0);
  auto fillPeriods = [&] {
    QStringList names;
    for (const Period& p : sc.periods.periods) names << p.name;
    // sc.periods.chosen is a 1-based position, as periodNamed returns it.
    periods->setItems(names, sc.periods.chosen);
  };
  fillPeriods();
  grid->setColumns(actColumns(sc.acts));
  // The first three columns (number, subject and course) stay in view while the others scroll.
  grid->setFrozenColumns(3);
  styleBrowse(grid);
  grid->setSortable(true);
  grid->setRowCount(int(sc.acts.size()));
  grid->goTo(0);
  // Value 1 is ActFilter::All.
  filter->setValue(1);
  // After any change, the acts are reloaded, the grid is redrawn with the new row count and the
  // first shown row is selected.
  auto showActs = [&] {
    reloadActs();
    grid->refresh(int(sc.acts.size()));
    grid->goToShown(0);
    grid->setFocus();
  };
  schools->onChange([&] {
    // The entry position is set before LLENA_TURNEXA runs, so the refilled periods are those of
    // the new school. The period combo is refilled next and the acts are reloaded last, in that
    // order.
    sc.periods.entry = schools->position();
    LLENA_TURNEXA(server, sc.periods, sc.entries, today);
    fillPeriods();
    showActs();
  });
  periods->onChange([&] {
    // Combo positions are 1-based, so position 2 names periods[1]. The choice is stored through
    // periodNamed, so when two periods share a name the first of them becomes the chosen one.
    const int position = periods->position();
    if (position < 1 || position > int(sc.periods.periods.size())) return;
    const QString name = sc.periods.periods[size_t(position - 1)].name;
    sc.periods.chosen = periodNamed(sc.periods.periods, name);
    sc.periods.chosenName = name;
    showActs();
  });
  filter->onChange([&] {
    // A value below 1 falls back to 1, which is ActFilter::All; 2 gives Processed and 3 gives
    // Unprocessed.
    sc.filter = ActFilter(std::max(1, filter->value()));
    showActs();
  });
  // Choosing a row opens that act, but only when an entry and a period are chosen. The redraw then
  // shows the date, book and folio that a successful save copies into the act.
  grid->onChoose([&](int row) {
    const SchoolLevel* entry = sc.entry();
    const Period* period = sc.periods.chosenPeriod();
    if (row < 0 || !entry || !period) return;
    MODICALIEXA(entry->school(), entry->level(), sc.periods.chosenName, *period, sc.acts, row);
    grid->redraw();
  });
  // Button 116 only closes the list.
  d.onButton(116, [&d] { d.accept(); });
  d.onInit([grid] { grid->setFocus(); });
  d.exec();
}

// Opens one act's grades. A row out of range, or a row with act number 0, opens nothing. A failed
// load returns quietly, and an act without students stops with kNoStudentsText.
void MODICALIEXA(const QString& school, QChar level, const QString& periodName, const Period& period,
                 ActList& acts, int actPosition) {
  if (actPosition < 0 || actPosition >= int(acts.size()) || acts[size_t(actPosition)].nroacta == 0) return;
  const Act& act = acts[size_t(actPosition)];
  ActHeader header;
  std::vector<ActStudent> students;
  if (!loadAct(shell::OSERVER(), school, level, periodName, period, act, shell::state().FECHASIS, header,
               students))
    return;
  if (students.empty()) {
    kit::gui::MsgStop(kNoStudentsText, QStringLiteral("Atención"));
    return;
  }
  // A processed act opens read-only: there is no student dialog, save button 111 is disabled,
  // label 113 is hidden and the date is locked.
  const bool open = !act.processed;
  kit::gui::Dialog d(QStringLiteral("REGISTRACTA"));
  // The header labels, by control id, all set in the header font and navy.
  const std::pair<int, QString> texts[] = {{101, header.periodName}, {102, header.number},
                                           {103, header.condition},  {105, header.subject},
                                           {106, header.modality},   {107, header.course}};
  for (const auto& [id, text] : texts) {
    kit::gui::Label* label = d.label(id);
    label->setFont(headerFont());
    label->setColor(kNavy);
    label->setText(text);
  }
  // Book and folio belong to the school's processing of the act: shown only.
  kit::gui::Entry* book = d.entry(104);
  kit::gui::Entry* folio = d.entry(108);
  kit::gui::DateField* date = d.dateField(109);
  book->setValue(header.libro);
  folio->setValue(header.folio);
  book->setReadOnly(true);
  folio->setReadOnly(true);
  date->setDate(header.date);
  date->setReadOnly(!open);

  kit::gui::Grid* grid = d.grid(110);
  // The columns keep a reference to students, which stays the same vector for the whole dialog,
  // even when a reload moves new rows into it.
  grid->setColumns(studentColumns(students));
  grid->setFrozenColumns(2);
  styleBrowse(grid);
  grid->setRowCount(int(students.size()));
  grid->goTo(0);
  if (open) {
    grid->onChoose([&](int row) {
      // Redraws only when the student dialog stored a change.
      if (SELEALUMNO(students, row)) grid->redraw();
    });
    d.onButton(111, [&] {
      // Nothing happens unless CLICK allows it and the date passes its check. The checked date
      // goes into header.date before the save, because the save writes it for students without a
      // date and copies it into the act.
      if (!shell::CLICK() || !date->runCheck()) return;
      header.date = date->date();
      // Any outcome except Saved and Changed keeps the dialog open with the teacher's entries.
      // These include a refused confirmation, a missing grade row, an act processed meanwhile and
      // a failed save.
      ActSave result = ActSave::Failed;
      if (GRABAACTA(shell::OSERVER(), school, level, students, acts, actPosition, header, signedInTeacher(),
                    &result)) {
        d.accept();
        return;
      }
      // Another user's grades came first: the act shows them from now on.
      if (result != ActSave::Changed) return;
      // Only the students are replaced. The reloaded header is dropped, so the header fields and
      // the date being edited stay, while every unsaved grade and set flag is lost.
      ActHeader stored;
      std::vector<ActStudent> again;
      if (!loadAct(shell::OSERVER(), school, level, periodName, period, act, shell::state().FECHASIS, stored, again))
        return;
      students = std::move(again);
      grid->refresh(int(students.size()));
      grid->redraw();
      grid->setFocus();
    });
  } else {
    d.button(111)->setEnabled(false);
    d.label(113)->hide();
  }
  // Button 112 closes without saving.
  d.onButton(112, [&d] { d.accept(); });
  d.onInit([grid] { grid->setFocus(); });
  d.exec();
}

// Edits one student's grade and date in place. It returns true only when accept button 105 stored
// them. Cancel, or a row out of range, leaves the student unchanged and returns false.
bool SELEALUMNO(std::vector<ActStudent>& students, int row) {
  if (row < 0 || row >= int(students.size())) return false;
  ActStudent& s = students[size_t(row)];
  const grading::Hundredths loaded = grading::valueOf(s.gradeText);
  kit::gui::Dialog d(QStringLiteral("CALIFICAEXAMEN"));
  d.setTitle(QStringLiteral("Calificación del Examen"));
  kit::gui::Label* name = d.label(101);
  name->setFont(headerFont());
  name->setColor(kNavy);
  name->setText(s.name);
  kit::gui::DateField* date = d.dateField(102);
  kit::gui::Entry* grade = d.entry(103);
  kit::gui::CheckBox* absent = d.checkBox(104);
  absent->setColor(kRed);
  date->setDate(s.date);
  grade->setNumber(loaded.toDouble());
  // Absent starts ticked for a zero grade that has a date, the same case storedGradeText shows as
  // "Ausente". The grade field is then disabled.
  absent->setChecked(loaded.isZero() && s.date.isValid());
  grade->setEnabled(!absent->isChecked());
  // Runs when the field is left. A grade outside 0 to 10, such as 10.5, shows a stop box and the
  // check fails.
  grade->setCheck([grade] {
    if (acceptsGrade(grading::Hundredths::fromDouble(grade->number()))) return true;
    kit::gui::MsgStop(QStringLiteral("La Calificación debe estar entre 0 (cero) y 10 (diez) - Verifique..."),
                      QStringLiteral("Atención"));
    return false;
  });
  // Ticking absent zeroes the grade and disables the field. Unticking enables the field again and
  // keeps the zero.
  absent->onChange([&] {
    if (absent->isChecked()) grade->setNumber(0);
    grade->setEnabled(!absent->isChecked());
  });
  bool set = false;
  d.onButton(105, [&] {
    if (!shell::CLICK() || !date->runCheck()) return;
    // A grade out of range was told when its field was left.
    if (grade->isEnabled() && !acceptsGrade(grading::Hundredths::fromDouble(grade->number()))) {
      grade->setFocus();
      return;
    }
    // An absent student gets grade 0, which enteredGradeText turns into "Ausente" when the row has
    // a date and "--.--" when it has none.
    const grading::Hundredths value =
        absent->isChecked() ? grading::Hundredths() : grading::Hundredths::fromDouble(grade->number());
    s.date = date->date();
    s.gradeText = enteredGradeText(value, s.date);
    // set marks the row as entered by the teacher. The save then writes it even for a withdrawn
    // student, and GRABAACTA no longer counts it as unset.
    s.set = true;
    set = true;
    d.accept();
  });
  d.onButton(106, [&d] { d.reject(); });
  // Focus starts on the grade, or on the date when absent has disabled the grade.
  d.onInit([grade, date] { (grade->isEnabled() ? static_cast<QWidget*>(grade) : date)->setFocus(); });
  d.exec();
  return set;
}

// Registers two shell features. CONSUHORARIOEXA reads any nonzero argument as true, ACTAS_EXAMEN
// ignores its argument, and both handlers return true.
void registerFeatures() {
  shell::registerFeature(QStringLiteral("CONSUHORARIOEXA"), [](int all) {
    CONSUHORARIOEXA(all != 0);
    return true;
  });
  shell::registerFeature(QStringLiteral("ACTAS_EXAMEN"), [](int) {
    ACTAS_EXAMEN();
    return true;
  });
}

}  // namespace exams
