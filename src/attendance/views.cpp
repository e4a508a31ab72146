/*
 * Builds the widget dialogs of the absences, sanctions and observations modes over the models
 * declared in absences.h and sanctions.h. Each list mode reads the student's rows into a vector
 * that the grid columns read by index, binds the add, delete and modify buttons, and after each
 * change refreshes the grid and moves to the saved or neighbouring row. Edit dialogs copy control
 * values into their model, call its save, and close only on a saved result; by then the save has
 * read the list again into the same vector. A save that put the student into libre status closes
 * the list dialog as well.
 */
#include "attendance/views.h"

#include <QColor>

#include "attendance/absences.h"
#include "attendance/libre.h"
#include "attendance/sanctions.h"
#include "kit/gui/dialog.h"
#include "kit/gui/fonts.h"
#include "kit/gui/messages.h"
#include "shell/inactivity.h"
#include "shell/state.h"

namespace attendance::views {

using kit::gui::Column;
using kit::gui::Dialog;

namespace {

const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);
constexpr Qt::Alignment kCentre = Qt::AlignCenter;
constexpr Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignVCenter;
// The lists' "Fecha" columns hold a whole dd-mm-yyyy date in the dialogs' font.
constexpr int kDateWidth = 70;

// Shared by the three absences totals and the sanctions firm total.
void totalField(kit::gui::Label* field, const QString& text) {
  field->setFont(kit::gui::font(QStringLiteral("Tahoma"), 13, true));
  field->setColor(kRed);
  field->setText(text);
}

// A bitmap button that acts (after the inactivity check) or, when it may
// not, has neither picture nor action.
void listButton(Dialog& dialog, int id, bool acts, std::function<void()> action) {
  // A button that may not act keeps its place but loses its picture and gets no handler; its
  // visibility is set elsewhere.
  kit::gui::Button* b = dialog.button(id);
  if (!acts) {
    b->setBitmap(QString());
    b->setIcon(QIcon());
    return;
  }
  dialog.onButton(id, [action = std::move(action)] {
    if (shell::CLICK()) action();
  });
}

struct Edited {
  // A default Edited, as every early `return {}` gives, reads as Refused with no row.
  AbsenceEdit::Saved result = AbsenceEdit::Saved::Refused;
  qlonglong row = 0;
};

// The edit dialog ABMINASISTENCIAS over its model. Returns how it ended.
Edited editAbsence(AbsenceList& list, int row) {
  // The refusal is shown here; a failed load of the choices returns Refused with nothing more
  // shown here.
  const QString refusal = AbsenceEdit::refusal(list);
  if (!refusal.isEmpty()) {
    kit::gui::MsgStop(refusal);
    return {};
  }
  kit::db::Server& server = shell::OSERVER();
  AbsenceChoices choices;
  if (!AbsenceEdit::loadChoices(server, list, choices)) return {};
  AbsenceEdit model(list, std::move(choices), row);

  Dialog d(QStringLiteral("ABMINASISTENCIAS"));
  d.setTitle(model.title());
  kit::gui::Combo* kind = d.combo(AbsenceEdit::Kind);
  kit::gui::DateField* date = d.dateField(AbsenceEdit::Date);
  kit::gui::Combo* type = d.combo(AbsenceEdit::Type);
  kit::gui::Entry* quantity = d.entry(AbsenceEdit::Quantity);
  kit::gui::RadioGroup* justified = d.radios({AbsenceEdit::Justified, AbsenceEdit::Unjustified});
  kit::gui::Entry* remark = d.entry(AbsenceEdit::Remark);
  kit::gui::Combo* subject = d.combo(AbsenceEdit::Subject);
  kit::gui::CheckBox* whole = d.checkBox(AbsenceEdit::WholeTimetable);
  kit::gui::RadioGroup* hour = d.radios({AbsenceEdit::Hour1, AbsenceEdit::Hour2, AbsenceEdit::Hour3});
  whole->setColor(kRed);
  QStringList kinds;
  // Positions 1 to 6 take the model's labels and position 7 a fixed one; the combo is 1-based, and
  // kindChanged receives its position unchanged.
  for (int k = 1; k <= 7; ++k) kinds << (k == 7 ? QStringLiteral("Otras Novedades") : kindLabel(k));
  kind->setItems(kinds);
  QStringList subjects;
  for (const SubjectChoice& s : list.subjects()) subjects << s.nombre;
  subject->setItems(subjects);
  d.label(AbsenceEdit::RemarkLabel)->setText(list.perSubject() ? QStringLiteral("Asignatura") : QStringLiteral("Observaciones"));

  // push sets controls whose change handlers would fire; while syncing, handle ignores them, so a
  // half-pushed state is never pulled back into the model.
  bool syncing = false;
  auto pull = [&] {
    model.date = date->date();
    model.quantity = Hundredths::parse(quantity->value().trimmed());
    // Radio value 2 is Unjustified; any other value, no choice included, counts as justified.
    model.justified = justified->value() != 2;
    model.remark = remark->value();
    // Combo positions are 1-based while the model's subject and type are 0-based, hence the -1 in
    // pull and the +1 in push.
    model.subject = subject->position() - 1;
    // No hour chosen (0) becomes hour 1.
    model.hour = std::max(1, hour->value());
  };
  auto push = [&] {
    syncing = true;
    kind->setPosition(model.kind);
    date->setDate(model.date);
    // The type list is set from the model on every push, with its selection at type+1.
    type->setItems(model.typeNames(), model.type + 1);
    quantity->setValue(model.quantity.toString(2));
    justified->setValue(model.justified ? 1 : 2);
    remark->setValue(model.remark);
    subject->setPosition(model.subject + 1);
    whole->setChecked(model.wholeTimetable);
    hour->setValue(model.hour);
    for (int id : {int(AbsenceEdit::Quantity), int(AbsenceEdit::Remark), int(AbsenceEdit::SaveLibre)})
      d.control(id)->setEnabled(model.enabled(id));
    justified->setEnabled(model.enabled(AbsenceEdit::Justified));
    hour->setEnabled(model.enabled(AbsenceEdit::Hour1));
    for (int id : {int(AbsenceEdit::Remark), int(AbsenceEdit::Subject), int(AbsenceEdit::WholeTimetable),
                   int(AbsenceEdit::HourLabel)})
      d.control(id)->setVisible(model.visible(id));
    hour->setVisible(model.visible(AbsenceEdit::Hour1));
    syncing = false;
  };
  // Pulls first so the action sees the controls' current values, then pushes so the controls show
  // what the action changed.
  auto handle = [&](const std::function<void()>& action) {
    if (syncing) return;
    pull();
    action();
    push();
  };
  kind->onChange([&] { handle([&] { model.kindChanged(kind->position()); }); });
  type->onChange([&] { handle([&] { model.typeChanged(type->position() - 1); }); });
  date->onLeft([&] { handle([&] { model.dateLeft(); }); });
  whole->onChange([&] { handle([&] { model.wholeTimetableChanged(whole->isChecked()); }); });

  AbsenceEdit::Saved result = AbsenceEdit::Saved::Refused;
  // A refused or failed save keeps the dialog open and focuses the control the model names, when
  // that id is non-zero and the dialog has it.
  auto save = [&](bool withLibre) {
    if (!shell::CLICK()) return;
    pull();
    int focus = 0;
    result = model.GRABFALW(server, withLibre, &focus);
    if (result == AbsenceEdit::Saved::Refused || result == AbsenceEdit::Saved::Failed) {
      if (focus && d.hasControl(focus)) d.control(focus)->setFocus();
      return;
    }
    d.accept();
  };
  // Button 108 saves plainly, 110 saves with libre status and 109 closes.
  d.onButton(108, [&] { save(false); });
  d.onButton(110, [&] { save(true); });
  d.onButton(109, [&] {
    if (shell::CLICK()) d.reject();
  });
  // The first push fills the controls before the dialog shows.
  push();
  d.onInit([&] { kind->setFocus(); });
  // Closing without a save returns the default Refused result.
  if (d.exec() != QDialog::Accepted) return {};
  // The save read the list again; the caller repositions on the saved row.
  if (result == AbsenceEdit::Saved::SavedNotLibre) kit::gui::MsgInfo(alreadyLibreText(list.screen().name()), QStringLiteral("Información"));
  return {result, model.savedRow()};
}

}  // namespace

void absences(Screen& screen) {
  kit::db::Server& server = shell::OSERVER();
  AbsenceList list(screen);
  // A failed load opens nothing.
  if (!list.load(server)) return;

  Dialog dialog(QStringLiteral("INASISTENCIAS"));
  dialog.setTitle(u"Inasistencias de " + screen.name());
  kit::gui::Grid* grid = dialog.grid(105);
  // The columns read through `list`, so they keep showing its rows after a save reads them again.
  auto row = [&list](int r) -> const ListedAbsence& { return list.rows()[size_t(r)]; };
  grid->setColumns({
      Column{.header = QStringLiteral("Fecha"), .width = kDateWidth, .align = kCentre,
             .text = [row](int r) { return row(r).fecha.toString(QStringLiteral("dd-MM-yyyy")); }},
      Column{.header = QStringLiteral("Et."), .width = 30, .align = kCentre,
             .text = [row](int r) { return QString::number(row(r).term); }},
      Column{.header = QStringLiteral("Forma de Inasistencia"), .width = 150, .align = kLeft,
             .text = [&list](int r) { return list.typeName(r); }},
      Column{.header = QStringLiteral("Cantidad"), .width = 50, .align = kCentre,
             .text = [row](int r) { return row(r).cantidad.toString(2); }},
      Column{.header = QStringLiteral("Acumuladas"), .width = 60, .align = kCentre,
             .text = [&list](int r) { return list.runningTotal(r); }},
      Column{.header = QStringLiteral("T.Inasist"), .width = 100, .align = kCentre,
             .text = [row](int r) { return row(r).justifica ? QStringLiteral("Justificada") : QStringLiteral("Injustificada"); },
             .color = [row](int r) { return row(r).justifica ? kBlue : kRed; },
             .background = [](int) { return QColor(Qt::white); }},
      Column{.header = QStringLiteral("Tipo de Falta"), .width = 150, .align = kLeft,
             .text = [row](int r) { return row(r).kindText; }},
      Column{.header = QStringLiteral("Observaciones"), .width = 200, .align = kLeft,
             .text = [row](int r) { return row(r).motivo; }},
  });
  grid->setFrozenColumns(1);
  grid->setRowCount(int(list.rows().size()));

  // Refreshes the row count and moves to the row whose id is `on` when list.indexOf finds it. It
  // then redraws and shows the justified, unjustified and total counts in labels 111 to 113.
  auto redraw = [&](qlonglong on) {
    grid->refresh(int(list.rows().size()));
    const int at = list.indexOf(on);
    if (at >= 0) grid->goTo(at);
    grid->redraw();
    totalField(dialog.label(111), numberField(list.totals().justified));
    totalField(dialog.label(112), numberField(list.totals().unjustified));
    totalField(dialog.label(113), numberField(list.totals().total()));
    // Delete and modify are shown according to editButtonsShown on every redraw, while whether
    // they act was fixed by editButtonsAct when they were bound.
    dialog.button(102)->setVisible(list.editButtonsShown());
    dialog.button(103)->setVisible(list.editButtonsShown());
    grid->setFocus();
  };
  auto edit = [&](bool adding) {
    const int at = adding ? -1 : grid->current();
    // Modify with no current row does nothing.
    if (!adding && at < 0) return;
    const auto [result, saved] = editAbsence(list, at);
    // The student became libre, so the whole list closes.
    if (result == AbsenceEdit::Saved::SavedLibre) {
      dialog.reject();
      return;
    }
    if (result == AbsenceEdit::Saved::Refused || result == AbsenceEdit::Saved::Failed) {
      grid->setFocus();
      return;
    }
    // The advice follows a plain save only; SavedNotLibre already had its own message in
    // editAbsence.
    const QString advice = adviceText(screen.name(), list.totals().total(), list.hasAbandonment(), screen.level);
    if (!advice.isEmpty() && result == AbsenceEdit::Saved::Saved) kit::gui::MsgInfo(advice, QStringLiteral("Información"));
    redraw(saved);
  };
  listButton(dialog, 101, !screen.readOnly, [&] { edit(true); });
  listButton(dialog, 103, list.editButtonsAct(), [&] { edit(false); });
  listButton(dialog, 102, list.editButtonsAct(), [&] {
    const int at = grid->current();
    if (BA_AUSEW(server, list, at) == Deletion::Kept) {
      grid->setFocus();
      return;
    }
    // Moves to the row now at the deleted index, or to the new last row: deleting index 4 of 5
    // rows leaves 4 and goes to index 3. An empty list passes 0.
    redraw(list.rows().empty() ? 0 : list.rows()[size_t(std::min<int>(at, int(list.rows().size()) - 1))].sql_rowid);
  });
  dialog.onButton(106, [&] {
    if (shell::CLICK()) dialog.reject();
  });
  redraw(list.rows().empty() ? 0 : list.rows().front().sql_rowid);
  dialog.onInit([grid] { grid->setFocus(); });
  dialog.exec();
}


namespace {

// SANCIONESNOFIRMES: the rows that are not firm yet; the index (into the
// list's rows) of the one picked, -1 when none was.
int pickUnfirm(const std::vector<ListedSanction>& rows, const std::vector<int>& unfirm) {
  Dialog d(QStringLiteral("SANCIONESNOFIRMES"));
  kit::gui::Grid* grid = d.grid(100);
  // Grid row r shows rows[unfirm[r]], so the grid covers only the unfirm rows.
  auto row = [&](int r) -> const ListedSanction& { return rows[size_t(unfirm[size_t(r)])]; };
  // Cantidad is zero-padded to 2 digits (5 shows 05) and Parte to 3 (7 shows 007).
  grid->setColumns({
      Column{.header = QStringLiteral("Fecha"), .width = kDateWidth, .align = kCentre,
             .text = [row](int r) { return row(r).fecha.toString(QStringLiteral("dd-MM-yyyy")); }},
      Column{.header = QStringLiteral("Motivo"), .width = 300, .align = kLeft, .text = [row](int r) { return row(r).motivo; }},
      Column{.header = QStringLiteral("Cantidad"), .width = 50, .align = kCentre,
             .text = [row](int r) { return QString::number(row(r).cantidad).rightJustified(2, u'0'); }},
      Column{.header = QStringLiteral("Parte"), .width = 40, .align = kCentre,
             .text = [row](int r) { return QString::number(row(r).parte).rightJustified(3, u'0'); }},
      Column{.header = QStringLiteral("Observaciones"), .width = 150, .align = kLeft,
             .text = [row](int r) { return row(r).observa; }},
  });
  grid->setRowCount(int(unfirm.size()));
  grid->goTo(0);
  int picked = -1;
  // A choice returns the index into `rows`, not into `unfirm`; a negative grid row is ignored.
  grid->onChoose([&](int r) {
    if (r < 0) return;
    picked = unfirm[size_t(r)];
    d.accept();
  });
  // Button 101 closes with nothing picked, so the result stays -1.
  d.onButton(101, [&] {
    if (shell::CLICK()) d.reject();
  });
  d.onInit([grid] { grid->setFocus(); });
  d.exec();
  return picked;
}

// The list dialog SANCIONES of modes 2 and 3: the grid, the buttons and
// their visibility rule; `edit` and `remove` act on the current row.
struct ListDialog {
  Dialog dialog{QStringLiteral("SANCIONES")};
  kit::gui::Grid* grid = nullptr;
  // The row count source; it must be set before show, which calls it.
  std::function<int()> count;

  ListDialog(const QString& title, std::vector<Column> columns) {
    dialog.setTitle(title);
    grid = dialog.grid(105);
    grid->setColumns(std::move(columns));
    grid->setFrozenColumns(1);
  }
  // Tool tips are set even when read-only; the actions are bound only when not.
  void buttons(bool readOnly, const QString& tips1, const QString& tips2, const QString& tips3,
               std::function<void()> add, std::function<void()> remove, std::function<void()> modify) {
    dialog.button(101)->setToolTip(tips1);
    dialog.button(102)->setToolTip(tips2);
    dialog.button(103)->setToolTip(tips3);
    listButton(dialog, 101, !readOnly, std::move(add));
    listButton(dialog, 102, !readOnly, std::move(remove));
    listButton(dialog, 103, !readOnly, std::move(modify));
  }
  void show(bool readOnly) {
    grid->refresh(count());
    grid->redraw();
    // Delete and modify are hidden when read-only or when there are no rows; add stays visible but
    // inert when read-only.
    dialog.button(102)->setVisible(!readOnly && count() > 0);
    dialog.button(103)->setVisible(!readOnly && count() > 0);
    grid->setFocus();
  }
  void goTo(int row) {
    // A negative row leaves the grid where it is.
    if (row >= 0) grid->goTo(row);
  }
};

// Binds a date, a memo or an entry control to a model value.
void bindDate(Dialog& d, int id, QDate& value) {
  d.dateField(id)->setDate(value);
  d.dateField(id)->onChange([&d, id, &value] { value = d.dateField(id)->date(); });
}
void bindMemo(Dialog& d, int id, QString& value) {
  const QColor darkBlue(0, 0, 94);
  d.memo(id)->setValue(value);
  d.memo(id)->setColors(darkBlue);
  d.memo(id)->onChange([&d, id, &value] { value = d.memo(id)->value(); });
}

}  // namespace

void sanctions(Screen& screen) {
  kit::db::Server& server = shell::OSERVER();
  std::vector<ListedSanction> rows;
  if (!readSanctions(server, screen, rows)) return;
  // The firm total is recomputed after each save or delete, because both read `rows` again.
  int firm = CUENTASANCION(rows);
  auto row = [&rows](int r) -> const ListedSanction& { return rows[size_t(r)]; };
  // Cantidad shows red above 0 and blue at 0.
  ListDialog list(u"Sanciones u Observaciones de " + screen.name(),
                  {
                      Column{.header = QStringLiteral("Fecha"), .width = kDateWidth, .align = kCentre,
                             .text = [row](int r) { return row(r).fecha.toString(QStringLiteral("dd-MM-yyyy")); }},
                      Column{.header = QStringLiteral("Et."), .width = 30, .align = kCentre,
                             .text = [row](int r) { return QString::number(row(r).term); }},
                      Column{.header = QStringLiteral("Cantidad"), .width = 60, .align = kCentre,
                             .text = [row](int r) { return QString::number(row(r).cantidad); },
                             .color = [row](int r) { return row(r).cantidad > 0 ? kRed : kBlue; },
                             .background = [](int) { return QColor(Qt::white); }},
                      Column{.header = QStringLiteral("Motivo de la Sanción"), .width = 450, .align = kLeft,
                             .text = [row](int r) { return row(r).motivo; }},
                      Column{.header = QStringLiteral("Parte"), .width = 40, .align = kCentre,
                             .text = [row](int r) { return QString::number(row(r).parte); }},
                      Column{.header = QStringLiteral("En Firme?"), .width = 60, .align = kCentre,
                             .text = [row](int r) { return row(r).firme ? QStringLiteral("SI") : QStringLiteral("NO"); }},
                  });
  list.count = [&rows] { return int(rows.size()); };
  Dialog& dialog = list.dialog;
  dialog.label(112)->setText(QStringLiteral("Sanciones"));
  // The field shows the firm total, not the sum of all listed quantities.
  auto total = [&] { totalField(dialog.label(111), numberField(Hundredths::whole(firm), 5)); };

  auto edit = [&](int at) {
    // The closing-window refusal stops adds and modifies alike.
    if (const QString refusal = sanctionRefusal(screen); !refusal.isEmpty()) {
      kit::gui::MsgStop(refusal);
      return;
    }
    if (at < 0) {
      // Before an add, the unfirm rows are offered. Picking one turns the add into a modify of
      // that row; picking none asks whether to add a new one, and No abandons the add.
      const std::vector<int> unfirm = unfirmRows(rows);
      if (!unfirm.empty()) {
        at = pickUnfirm(rows, unfirm);
        if (at < 0 &&
            !kit::gui::MsgYesNo(QStringLiteral("No seleccionó ninguna de las Sanciones/Observaciones que NO ESTÁN EN "
                                               "FIRME\r\nProcede a registrar una nueva Sanción/Observación?"))) {
          list.grid->setFocus();
          return;
        }
      }
    }
    SanctionEdit model(screen, rows, at);
    Dialog d(QStringLiteral("ABMSANCIONES"));
    d.setTitle(model.title());
    bindDate(d, SanctionEdit::Date, model.date);
    bindMemo(d, SanctionEdit::Reason, model.motivo);
    kit::gui::Entry* quantity = d.entry(SanctionEdit::Quantity);
    kit::gui::Entry* report = d.entry(SanctionEdit::Report);
    quantity->setValue(QString::number(model.cantidad));
    report->setValue(QString::number(model.parte));
    // libreEnabled depends on the quantity, so button 107 is re-evaluated on each change of it and
    // once at opening.
    auto libre = [&] { d.button(SanctionEdit::SaveLibre)->setEnabled(model.libreEnabled()); };
    quantity->onChange([&] {
      // Text that is not a number reads as 0.
      model.cantidad = quantity->value().trimmed().toInt();
      libre();
    });
    report->onChange([&] { model.parte = report->value().trimmed().toInt(); });
    libre();
    SaveResult result = SaveResult::Refused;
    auto save = [&](bool withLibre) {
      if (!shell::CLICK()) return;
      int focus = 0;
      result = model.GRABSANW(server, withLibre, &focus);
      if (result == SaveResult::Refused || result == SaveResult::Failed) {
        if (focus && d.hasControl(focus)) d.control(focus)->setFocus();
        return;
      }
      d.accept();
    };
    d.onButton(SanctionEdit::Save, [&] { save(false); });
    d.onButton(SanctionEdit::SaveLibre, [&] { save(true); });
    d.onButton(SanctionEdit::Close, [&] {
      if (shell::CLICK()) d.reject();
    });
    d.onInit([&] { d.dateField(SanctionEdit::Date)->setFocus(); });
    // Closing without saving changes nothing: no reread and no total update.
    if (d.exec() != QDialog::Accepted) {
      list.grid->setFocus();
      return;
    }
    // As in absences, a libre save closes the whole list.
    if (result == SaveResult::SavedLibre) {
      dialog.reject();
      return;
    }
    firm = CUENTASANCION(rows);  // the save read the rows again
    // The already-libre notice takes the place of the maximum notice; the maximum notice follows
    // any other saved result whose firm total reaches the limit.
    if (result == SaveResult::SavedNotLibre)
      kit::gui::MsgInfo(alreadyLibreText(screen.name()), QStringLiteral("Información"));
    else if (const QString maximum = maximumText(screen, firm); !maximum.isEmpty())
      kit::gui::MsgInfo(maximum, QStringLiteral("Información"));
    total();
    list.show(screen.readOnly);
    // Goes to the saved row when it is listed.
    list.goTo(indexOfRow(rows, model.savedRow()));
  };
  list.buttons(
      screen.readOnly, QStringLiteral("Alta de sanciones u observaciones"), QStringLiteral("Borra sanción u observación"),
      QStringLiteral("Modificación de sanción u observación"), [&] { edit(-1); },
      [&] {
        const int at = list.grid->current();
        if (BA_SANCW(server, screen, rows, at) == Deletion::Kept) {
          list.grid->setFocus();
          return;
        }
        firm = CUENTASANCION(rows);
        total();
        list.show(screen.readOnly);
        // As in absences, the grid goes to the row now at the deleted index or to the new last
        // one.
        list.goTo(std::min(at, int(rows.size()) - 1));
      },
      [&] {
        if (list.grid->current() >= 0) edit(list.grid->current());
      });
  dialog.onButton(106, [&] {
    if (shell::CLICK()) dialog.reject();
  });
  total();
  list.show(screen.readOnly);
  list.goTo(0);
  dialog.onInit([&] { list.grid->setFocus(); });
  dialog.exec();
}

void observations(Screen& screen) {
  kit::db::Server& server = shell::OSERVER();
  std::vector<ListedObservation> rows;
  if (!readObservations(server, screen, rows)) return;
  auto row = [&rows](int r) -> const ListedObservation& { return rows[size_t(r)]; };
  ListDialog list(u"Observaciones de " + screen.name(),
                  {
                      Column{.header = QStringLiteral("Fecha"), .width = kDateWidth, .align = kCentre,
                             .text = [row](int r) { return row(r).fecha.toString(QStringLiteral("dd-MM-yyyy")); }},
                      Column{.header = QStringLiteral("Suceso"), .width = 250, .align = kLeft,
                             .text = [row](int r) { return row(r).suceso; }},
                      Column{.header = QStringLiteral("Intervención"), .width = 250, .align = kLeft,
                             .text = [row](int r) { return row(r).intervencion; }},
                      Column{.header = QStringLiteral("Registro"), .width = 250, .align = kLeft,
                             .text = [row](int r) { return row(r).registro; }},
                  });
  list.count = [&rows] { return int(rows.size()); };
  Dialog& dialog = list.dialog;
  // Observations have no total, so label 112 is blanked and 111 hidden.
  dialog.label(112)->setText(QString());
  dialog.label(111)->setVisible(false);

  auto edit = [&](int at) {
    // The dialog opens directly on row `at`, with -1 meaning an add.
    ObservationEdit model(screen, rows, at);
    Dialog d(QStringLiteral("ABMOBSERVACIONES"));
    d.setTitle(model.title());
    bindDate(d, ObservationEdit::Date, model.date);
    bindMemo(d, ObservationEdit::Event, model.suceso);
    bindMemo(d, ObservationEdit::Intervention, model.intervencion);
    bindMemo(d, ObservationEdit::Record, model.registro);
    kit::gui::Entry* teacher = d.entry(ObservationEdit::Teacher);
    teacher->setValue(model.docente);
    teacher->onChange([&] { model.docente = teacher->value(); });
    d.onButton(ObservationEdit::Save, [&] {
      int focus = 0;
      const SaveResult result = model.GRABOBSW(server, &focus);
      // Only Saved closes the dialog; any other result keeps it open and focuses the named control
      // when there is one.
      if (result == SaveResult::Saved) {
        d.accept();
      } else if (focus && d.hasControl(focus)) {
        d.control(focus)->setFocus();
      }
    });
    d.onButton(ObservationEdit::Close, [&] { d.reject(); });
    d.onInit([&] { d.dateField(ObservationEdit::Date)->setFocus(); });
    if (d.exec() == QDialog::Accepted) {
      list.show(screen.readOnly);
      list.goTo(indexOfRow(rows, model.savedRow()));
    } else {
      list.grid->setFocus();
    }
  };
  list.buttons(
      screen.readOnly, QStringLiteral("Alta de observaciones"), QStringLiteral("Borra observación"),
      QStringLiteral("Modificación de observación"), [&] { edit(-1); },
      [&] {
        const int at = list.grid->current();
        if (BA_SANCW(server, screen, rows, at) == Deletion::Kept) {
          list.grid->setFocus();
          return;
        }
        list.show(screen.readOnly);
        // The grid goes to the row now at the deleted index or to the new last one.
        list.goTo(std::min(at, int(rows.size()) - 1));
      },
      [&] {
        if (list.grid->current() >= 0) edit(list.grid->current());
      });
  dialog.onButton(106, [&] { dialog.reject(); });
  list.show(screen.readOnly);
  list.goTo(0);
  dialog.onInit([&] { list.grid->setFocus(); });
  dialog.exec();
}

}  // namespace attendance::views
