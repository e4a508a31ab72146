// The template and assessment dialogs: thin views over the lists of learning.h.
#include <QGuiApplication>
#include <algorithm>
#include <QScreen>

#include "kit/db/server.h"
#include "kit/gui/dialog.h"
#include "kit/gui/fonts.h"
#include "kit/gui/messages.h"
#include "outcomes/outcomes.h"
#include "shell/inactivity.h"
#include "shell/state.h"

namespace outcomes {

namespace {

// Navy colours the dialogs' heading labels and the template grid's selection, azure is that
// selection's text colour, and the field colour is the background of the editable memos.
const QColor kNavy(0, 0, 128);
const QColor kAzure(240, 255, 255);
const QColor kField(203, 223, 254);

// The grid asks `text` for each row index, so a column always shows the list's current contents.
// Vertical centring is added to any alignment, and hidden columns still hold their values for each
// row.
kit::gui::Column textColumn(const QString& header, int width, Qt::Alignment align,
                            std::function<QString(int)> text, bool hidden = false) {
  kit::gui::Column c;
  c.header = header;
  c.width = width;
  c.align = align | Qt::AlignVCenter;
  c.text = std::move(text);
  c.hidden = hidden;
  return c;
}

// A check column has a fixed width of 30, is centred, and asks `checked` for each row's flag.
kit::gui::Column checkColumn(const QString& header, std::function<bool(int)> checked) {
  kit::gui::Column c;
  c.header = header;
  c.width = 30;
  c.align = Qt::AlignCenter;
  c.kind = kit::gui::Column::Kind::Check;
  c.checked = std::move(checked);
  return c;
}

// The combo gets the one text and selects it at position 1 (positions count from 1), then is
// disabled so the value shows but cannot be changed.
void fixedCombo(kit::gui::Combo* combo, const QString& text) {
  combo->setItems({text}, 1);
  combo->setEnabled(false);
}

}  // namespace

QString missingTextText() {
  return QStringLiteral("Complete el Contenido Trabajado y el Aprendizaje Priorizado antes de grabar...");
}
QString noPlanText() {
  return QStringLiteral("El curso seleccionado no tiene un Plan de Estudio vigente - Verifique...");
}
QString noSubjectsText() {
  return QStringLiteral("El Plan de Estudio del curso no tiene Espacios Curriculares - Verifique...");
}

// The legend shown in red above the assessment grid: one letter code per mark, plus the
// double-click hint.
QString helpText() {
  return QStringLiteral(
      "Ayuda:\r\n\r\nL - Logrado\r\nEP - En Proceso\r\nP - Pendiente\r\nPPI - Proyecto Pedagógico para la "
      "Inclusión\r\n\r\n\r\nDoble Click para modificar el estado");
}

// ------------------------------------------------------------ templates

bool CAMBIATODO(TemplateList& list, const TemplateContext& context, const PlanSubject& subject, int stage) {
  // On a failed read the list is left untouched, so a caller that ignores the result keeps showing
  // the previous template.
  return readTemplate(shell::OSERVER(), context, subject, stage, list);
}

// The editor for one template line returns the row of the stored line, or -1 when it is cancelled
// or nothing was stored.
int ABM_CARGAAPRENDIZAJE(int mode, TemplateList& list, int row, const TemplateContext& context,
                         const PlanSubject& subject, int stage) {
  kit::gui::Dialog dialog(QStringLiteral("CARGA_APRENDIZAJES_ABM"));
  for (int id : {101, 102, 103}) dialog.label(id)->setColor(kNavy);
  dialog.label(101)->setText(context.planName);
  dialog.label(102)->setText(subject.name);
  dialog.label(103)->setText(stageTexts().value(stage - 1));
  kit::gui::Memo* content = dialog.memo(104);
  kit::gui::Memo* learning = dialog.memo(105);
  for (kit::gui::Memo* m : {content, learning}) m->setColors(Qt::black, kField);
  // A row outside the list leaves both memos empty, even in mode 2.
  if (mode == 2 && row >= 0 && row < int(list.size())) {
    content->setValue(list[size_t(row)].content);
    learning->setValue(list[size_t(row)].learning);
  }
  // Stays -1 unless the save stores the line; the caller uses it to move the grid.
  int stored = -1;
  dialog.onButton(106, [&] {
    if (!shell::CLICK()) return;
    // Texts made only of spaces count as empty; the editor stays open so the user can finish them.
    if (content->value().trimmed().isEmpty() || learning->value().trimmed().isEmpty()) {
      kit::gui::MsgAlert(missingTextText());
      return;
    }
    // Starts as Failed, so only a stored line or a Changed outcome closes the editor.
    shell::Guarded outcome = shell::Guarded::Failed;
    stored = saveTemplateLine(shell::OSERVER(), mode, list, row, context, subject, stage, content->value(),
                              learning->value(), &outcome);
    // A line another user changed meanwhile: the editor closes on the list
    // read again.
    if (stored >= 0 || outcome == shell::Guarded::Changed) dialog.accept();
  });
  // Cancelling leaves `stored` at -1.
  dialog.onButton(107, [&] { dialog.reject(); });
  dialog.exec();
  return stored;
}

// Opens the template dialog for the chosen selector row. An out-of-range row or no connection does
// nothing.
void CARGA_LISTADO_APRENDIZAJES(const gradebook::SelectorRows& rows, int row) {
  if (row < 0 || row >= int(rows.size()) || !shell::connected()) return;
  const gradebook::SelectorRow& chosen = rows[size_t(row)];
  TemplateContext context;
  // A missing plan or missing subjects get a message. A failed read returns with no message of its
  // own.
  switch (loadTemplateContext(shell::OSERVER(), chosen.school, chosen.level, chosen.courseKey, chosen.subjectKey,
                              context)) {
    case ContextRead::Ok: break;
    case ContextRead::NoPlan: kit::gui::MsgInfo(noPlanText()); return;
    case ContextRead::NoSubjects: kit::gui::MsgInfo(noSubjectsText()); return;
    case ContextRead::Failed: return;
  }
  // The subject index into `context.subjects` and the stage (1 or 2) are shared by `reload` and
  // `edit`. They start at the first subject and stage 1, matching both combos' initial position 1.
  int subject = 0;
  int stage = 1;
  TemplateList list;
  if (!readTemplate(shell::OSERVER(), context, context.subjects[0], stage, list)) return;

  kit::gui::Dialog dialog(QStringLiteral("CARGA_APRENDIZAJES"));
  dialog.setTitle(QStringLiteral("Carga de Aprendizajes por Espacio Curricular"));
  fixedCombo(dialog.combo(101), context.levelName);
  fixedCombo(dialog.combo(102), context.planName);
  QStringList names;
  for (const PlanSubject& s : context.subjects) names << s.name;
  kit::gui::Combo* subjects = dialog.combo(103);
  subjects->setItems(names, 1);
  subjects->setEnabled(context.level == u'I' || context.level == u'P');
  kit::gui::Combo* stages = dialog.combo(104);
  stages->setItems(stageTexts(), 1);

  // Every column reads `list` by reference, so reloads and saves appear after `refresh`. The order
  // is blank for the placeholder line, whose id is 0.
  kit::gui::Grid* grid = dialog.grid(108);
  const Qt::Alignment left = Qt::AlignLeft, centre = Qt::AlignHCenter;
  grid->setColumns({
      textColumn(QStringLiteral("Id"), 40, left, [&](int r) { return QString::number(list[size_t(r)].id); }, true),
      textColumn(QStringLiteral("Plan"), 80, left, [&](int r) { return list[size_t(r)].plan; }, true),
      textColumn(QStringLiteral("Materia"), 40, left, [&](int r) { return list[size_t(r)].subject; }, true),
      textColumn(QStringLiteral("Asignatura"), 180, left, [&](int r) { return list[size_t(r)].subjectName; }),
      textColumn(QStringLiteral("Orden"), 50, centre,
                 [&](int r) { return list[size_t(r)].id ? QString::number(list[size_t(r)].position) : QString(); }),
      textColumn(QStringLiteral("Contenido Trabajado"), 250, left, [&](int r) { return list[size_t(r)].content; }),
      textColumn(QStringLiteral("Aprendizaje Priorizado"), 250, left, [&](int r) { return list[size_t(r)].learning; }),
  });
  grid->setRowHeight(40);
  grid->setSelectionColors(kNavy, kAzure);
  // The Modify button is hidden while the list holds only the placeholder.
  auto show = [&] {
    grid->refresh(int(list.size()));
    grid->setFocus();
    dialog.button(106)->setVisible(!isEmptyList(list));
  };
  // Combo position 0 or 1 both give subject index 0 through the max. Any stage position other than
  // 2 gives stage 1, for example position 2 gives 2 and position 1 gives 1.
  auto reload = [&] {
    subject = std::max(0, subjects->position() - 1);
    stage = stages->position() == 2 ? 2 : 1;
    CAMBIATODO(list, context, context.subjects[size_t(subject)], stage);
    show();
  };
  subjects->onChange(reload);
  stages->onChange(reload);
  // The editor works on the grid's current row. When the line was stored, the grid moves to the
  // returned row; on -1 (cancel, failure or Changed) the selection is left to the refresh.
  auto edit = [&](int mode) {
    const int at = ABM_CARGAAPRENDIZAJE(mode, list, grid->current(), context, context.subjects[size_t(subject)], stage);
    show();
    if (at >= 0) grid->goTo(at);
  };
  dialog.onButton(105, [&] { edit(1); });
  // Checked again here, since the handler may run while the button is hidden; this keeps the
  // placeholder from being edited.
  dialog.onButton(106, [&] {
    if (!isEmptyList(list)) edit(2);
  });
  dialog.onButton(109, [&] { dialog.reject(); });
  show();
  grid->goTo(0);
  dialog.exec();
}

// ------------------------------------------------------------ assessment

std::optional<QString> EDITNOTES(const QRect& cell, const QString& text) {
  // A 200×230 popup opened at the cell's top-left corner instead of centred.
  kit::gui::Dialog popup(QStringLiteral("EDITNOTES"));
  popup.setCentered(false);
  popup.setFixedSize(200, 230);
  // An invalid cell puts the popup at the origin.
  QPoint at = cell.isValid() ? cell.topLeft() : QPoint();
  // When no screen contains the point, the position is used unclamped.
  if (const QScreen* screen = QGuiApplication::screenAt(at)) {
    const QRect area = screen->availableGeometry();
    // The popup is kept inside the available area. The max keeps the clamp's lower bound no
    // greater than its upper bound on screens smaller than the popup. For example, with left 0 and
    // right 1919, x is limited to 0..1719, so a cell at x 1800 opens at 1719.
    at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - 200)));
    at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() - 230)));
  }
  popup.move(at);
  kit::gui::Memo* memo = popup.memo(101);
  memo->setValue(text);
  // An empty optional means cancelled, which keeps it apart from an accepted empty text.
  std::optional<QString> result;
  popup.onButton(102, [&] {
    result = memo->value();
    popup.accept();
  });
  popup.onButton(103, [&] { popup.reject(); });
  popup.onInit([memo] { memo->setFocus(); });
  popup.exec();
  return result;
}

// The line's PPI text changes only when the popup is accepted. The return value tells whether it
// was.
bool GRABA_OBSERVACIONES_PPI(AssessmentLine& line) {
  kit::gui::Dialog dialog(QStringLiteral("OBSERVA_PPI"));
  dialog.setTitle(QStringLiteral("Observaciones PPI"));
  kit::gui::Memo* memo = dialog.memo(101);
  memo->setColors(Qt::black, kField);
  memo->setValue(line.ppiText);
  bool taken = false;
  dialog.onButton(102, [&] {
    line.ppiText = memo->value();
    taken = true;
    dialog.accept();
  });
  dialog.onButton(103, [&] { dialog.reject(); });
  dialog.onInit([memo] { memo->setFocus(); });
  dialog.exec();
  return taken;
}

// Asks for confirmation, then saves without keeping unknown-outcome lists; true only for Saved.
bool GRABA_CONT_APRE(AssessmentList& list, const AssessmentKey& key, bool rewrite, AssessmentList& loaded) {
  if (!kit::gui::MsgYesNo(QStringLiteral("Está seguro de GRABAR los Contenidos y Aprendizajes registrados??"))) return false;
  return saveAssessment(shell::OSERVER(), list, key, rewrite, loaded) == shell::Guarded::Saved;
}

// `loaded_` is the snapshot that `saveAssessment` compares with the stored rows to detect another
// user's save. Clearing `rewrite_` and `unknown_` makes the next save update rather than rewrite.
bool Assessment::load() {
  rewrite_ = false;
  if (!readAssessment(server_, key_, list_)) return false;
  loaded_ = list_;
  unknown_.clear();
  return true;
}

// Replaces the lines in memory with the stage's template and sets rewrite, so the next save
// deletes the student's stored rows first. Nothing is written here.
void Assessment::recarga() {
  if (!kit::gui::MsgYesNo(QStringLiteral(
          "Realmente desea RECARGAR los Contenidos y Aprendizajes que se utilizan como Plantilla?")))
    return;
  // The template is read into a separate list so that a failed read leaves `list_` and `rewrite_`
  // as they were.
  AssessmentList fresh;
  if (!readTemplateAssessment(server_, key_, fresh)) return;
  rewrite_ = true;
  list_ = std::move(fresh);
  // Turns the marks into flags, as after a load.
  PONE_TRU_FAL(list_);
}

// The placeholder has no real lines, so with rewrite set the next save deletes the stage's stored
// rows and inserts none.
void Assessment::limpia() {
  if (!kit::gui::MsgYesNo(QStringLiteral("Realmente desea ELIMINAR los Contenidos y Aprendizajes registrados?"))) return;
  list_ = assessmentPlaceholder();
  rewrite_ = true;
}

// After Changed, the list and `loaded_` have been read again, so there is nothing left to rewrite.
// After Failed, `rewrite_` is kept so another save still rewrites.
bool Assessment::grabar() {
  if (!canSave()) return false;
  if (!kit::gui::MsgYesNo(QStringLiteral("Está seguro de GRABAR los Contenidos y Aprendizajes registrados??"))) return false;
  const shell::Guarded saved = saveAssessment(server_, list_, key_, rewrite_, loaded_, &unknown_);
  // Read again: what is stored is shown, with nothing to rewrite.
  if (saved == shell::Guarded::Changed) rewrite_ = false;
  return saved == shell::Guarded::Saved;
}

// A row outside the list, or a model that cannot save, is ignored. Turning PPI on asks for its
// text; cancelling keeps PPI on with the old text.
void Assessment::toggle(int row, MarkColumn column) {
  if (row < 0 || row >= int(list_.size()) || !canSave()) return;
  if (toggleMark(list_[size_t(row)], column)) GRABA_OBSERVACIONES_PPI(list_[size_t(row)]);
}

// The row key holds the document in characters 0–7, the subject key in 8–11 (a kind letter plus a
// 3-character code) and the plan from 12 on, up to 15 characters. A key of exactly 12 characters
// gives an empty plan.
void assessStudent(const kit::db::Record& level, const QString& rowKey) {
  if (!shell::connected() || rowKey.size() < 12) return;
  kit::db::Server& server = shell::OSERVER();
  const shell::State& st = shell::state();
  AssessmentKey key;
  key.school = st.CODI_COLEGIO;
  key.year = st.C_LECTIVO;
  key.document = rowKey.mid(0, 8);
  const QString subjectKey = rowKey.mid(8, 4);
  key.subject = subjectKey.mid(1, 3);
  key.plan = rowKey.mid(12, 15);
  // A level without `cierre_fin_1` gives an invalid date, which makes the stage 2.
  key.stage = assessmentStage(st.FECHASIS, level.value(QStringLiteral("cierre_fin_1")).toDate());

  AssessmentHeading heading;
  // The heading is read before the lines; either failure ends without showing the dialog.
  if (!readAssessmentHeading(server, key, subjectKey, heading)) return;
  Assessment model(server, key);
  if (!model.load()) return;
  AssessmentList& list = model.list();

  kit::gui::Dialog dialog(QStringLiteral("CARGA_APRENDIZAJES_POR_ALUMNO"));
  dialog.setTitle(QStringLiteral("Carga de Contenidos y Aprendizajes por Alumno"));
  for (int id : {101, 102, 104}) dialog.label(id)->setColor(kNavy);
  dialog.label(101)->setText(heading.level);
  dialog.label(102)->setText(heading.plan);
  dialog.label(104)->setText(heading.student);
  fixedCombo(dialog.combo(103), heading.subject);
  fixedCombo(dialog.combo(105), stageTexts().value(key.stage - 1));
  dialog.label(100)->setColor(QColor(255, 0, 0));
  dialog.label(100)->setText(helpText());

  kit::gui::Grid* grid = dialog.grid(106);
  const Qt::Alignment left = Qt::AlignLeft, centre = Qt::AlignHCenter;
  // `list` refers to the model's own list, so the grid always sees what `recarga`, `limpia`,
  // `grabar` and `toggle` leave in it.
  auto at = [&list](int r) -> AssessmentLine& { return list[size_t(r)]; };
  // Notes can be edited only while the model can save. Grid columns count from 1, so column 11 is
  // this notes column and the popup opens over its cell.
  kit::gui::Column notes = textColumn(QStringLiteral("Observaciones"), 200, left, [&](int r) { return at(r).ppiText; });
  notes.edit = [&](int r) {
    if (!model.canSave()) return;
    // Only an accepted popup replaces the text, even with an empty one.
    if (auto text = EDITNOTES(grid->cellRect(r, 11), at(r).ppiText)) at(r).ppiText = *text;
    grid->redraw();
  };
  grid->setColumns({
      textColumn(QStringLiteral("Contenido Trabajado"), 260, left, [&](int r) { return at(r).content; }),
      textColumn(QStringLiteral("Aprendizaje Priorizado"), 260, left, [&](int r) { return at(r).learning; }),
      textColumn(QStringLiteral("Orden"), 40, centre,
                 [&](int r) { return at(r).templateId ? QString::number(at(r).position) : QString(); }),
      textColumn(QStringLiteral("Calificación"), 30, centre, [&](int r) { return QString::number(at(r).mark); }, true),
      checkColumn(QStringLiteral("L"), [&](int r) { return at(r).L; }),
      checkColumn(QStringLiteral("EP"), [&](int r) { return at(r).EP; }),
      checkColumn(QStringLiteral("P"), [&](int r) { return at(r).P; }),
      checkColumn(QStringLiteral("PPI"), [&](int r) { return at(r).ppi; }),
      textColumn(QStringLiteral("Id"), 30, centre, [&](int r) { return QString::number(at(r).rowId); }, true),
      textColumn(QStringLiteral("Id Contenido"), 30, centre, [&](int r) { return QString::number(at(r).templateId); },
                 true),
      notes,
  });
  grid->setRowHeight(60);
  // The Save button is shown only while the model can save.
  auto show = [&] {
    grid->refresh(int(list.size()));
    grid->redraw();
    grid->setFocus();
    dialog.button(109)->setVisible(model.canSave());
  };
  // Columns 5–8 are L, EP, P and PPI, the values of `MarkColumn`; double-clicks on any other
  // column are ignored.
  auto toggle = [&](int r, int column) {
    if (column < 5 || column > 8) return;
    model.toggle(r, MarkColumn(column));
    grid->redraw();
  };
  grid->onDoubleClickCell(toggle);
  // From the keyboard: L, E, P and I toggle the marks of the current line.
  grid->onKey(Qt::Key_L, [&](int r) { toggle(r, 5); });
  grid->onKey(Qt::Key_E, [&](int r) { toggle(r, 6); });
  grid->onKey(Qt::Key_P, [&](int r) { toggle(r, 7); });
  grid->onKey(Qt::Key_I, [&](int r) { toggle(r, 8); });
  // Reloading and clearing change only the list in memory; `show` refreshes the row count, which
  // may change.
  dialog.onButton(107, [&] {
    model.recarga();
    show();
  });
  dialog.onButton(108, [&] {
    model.limpia();
    show();
  });
  // After a Changed save the list has been read again, so it is shown afresh.
  dialog.onButton(109, [&] {
    if (!shell::CLICK()) return;
    model.grabar();
    show();
  });
  dialog.onButton(110, [&] { dialog.reject(); });
  show();
  grid->goTo(0);
  dialog.exec();
}

// Opens the assessment for the sheet's current row, using the sheet's level record; an
// out-of-range row does nothing.
void CARGA_LISTADO_APRENDIZAJES_POR_ALUMNO(gradebook::Sheet& sheet, kit::gui::Grid& grid) {
  const int row = grid.current();
  if (row < 0 || row >= int(sheet.rows.size())) return;
  assessStudent(sheet.level, sheet.rows[size_t(row)].key());
}

}  // namespace outcomes
