#include "attendance/views.h"

#include <QColor>

#include "attendance/absences.h"
#include "attendance/libre.h"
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

void totalField(kit::gui::Label* field, const QString& text) {
  field->setFont(kit::gui::font(QStringLiteral("Tahoma"), 13, true));
  field->setColor(kRed);
  field->setText(text);
}

// A bitmap button that acts (after the inactivity check) or, when it may
// not, has neither picture nor action.
void listButton(Dialog& dialog, int id, bool acts, std::function<void()> action) {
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
  AbsenceEdit::Saved result = AbsenceEdit::Saved::Refused;
  qlonglong row = 0;
};

// The edit dialog ABMINASISTENCIAS over its model. Returns how it ended.
Edited editAbsence(AbsenceList& list, int row) {
  const QString refusal = AbsenceEdit::refusal(list);
  if (!refusal.isEmpty()) {
    kit::gui::MsgStop(refusal);
    return {};
  }
  kit::db::Server& server = shell::OSERVER();
  std::vector<AbsenceType> types;
  if (!AbsenceEdit::loadTypes(server, list.screen().school, types)) return {};
  AbsenceEdit model(list, std::move(types), row);

  Dialog d(QStringLiteral("ABMINASISTENCIAS"));
  d.setDialogFont(kit::gui::dialogFont());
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
  for (int k = 1; k <= 7; ++k) kinds << (k == 7 ? QStringLiteral("Otras Novedades") : kindLabel(k));
  kind->setItems(kinds);
  QStringList subjects;
  for (const SubjectChoice& s : list.subjects()) subjects << s.nombre;
  subject->setItems(subjects);
  d.label(AbsenceEdit::RemarkLabel)->setText(list.perSubject() ? QStringLiteral("Asignatura") : QStringLiteral("Observaciones"));

  bool syncing = false;
  auto pull = [&] {
    model.date = date->date();
    model.quantity = Hundredths::parse(quantity->value().trimmed());
    model.justified = justified->value() != 2;
    model.remark = remark->value();
    model.subject = subject->position() - 1;
    model.hour = std::max(1, hour->value());
  };
  auto push = [&] {
    syncing = true;
    kind->setPosition(model.kind);
    date->setDate(model.date);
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
  d.onButton(108, [&] { save(false); });
  d.onButton(110, [&] { save(true); });
  d.onButton(109, [&] {
    if (shell::CLICK()) d.reject();
  });
  push();
  d.onInit([&] { kind->setFocus(); });
  if (d.exec() != QDialog::Accepted) return {};
  if (result == AbsenceEdit::Saved::Saved || result == AbsenceEdit::Saved::SavedNotLibre) {
    // The caller repositions on the saved row.
    list.reload(server);
  }
  if (result == AbsenceEdit::Saved::SavedNotLibre) kit::gui::MsgInfo(alreadyLibreText(list.screen().name()), QStringLiteral("Información"));
  return {result, model.savedRow()};
}

}  // namespace

void absences(Screen& screen) {
  kit::db::Server& server = shell::OSERVER();
  AbsenceList list(screen);
  if (!list.load(server)) return;

  Dialog dialog(QStringLiteral("INASISTENCIAS"));
  dialog.setDialogFont(kit::gui::dialogFont());
  dialog.setTitle(u"Inasistencias de " + screen.name());
  kit::gui::Grid* grid = dialog.grid(105);
  auto row = [&list](int r) -> const ListedAbsence& { return list.rows()[size_t(r)]; };
  grid->setColumns({
      Column{.header = QStringLiteral("Fecha"), .width = 60, .align = kCentre,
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

  auto redraw = [&](qlonglong on) {
    grid->refresh(int(list.rows().size()));
    const int at = list.indexOf(on);
    if (at >= 0) grid->goTo(at);
    grid->redraw();
    totalField(dialog.label(111), numberField(list.totals().justified));
    totalField(dialog.label(112), numberField(list.totals().unjustified));
    totalField(dialog.label(113), numberField(list.totals().total()));
    dialog.button(102)->setVisible(list.editButtonsShown());
    dialog.button(103)->setVisible(list.editButtonsShown());
    grid->setFocus();
  };
  auto edit = [&](bool adding) {
    const int at = adding ? -1 : grid->current();
    if (!adding && at < 0) return;
    const auto [result, saved] = editAbsence(list, at);
    if (result == AbsenceEdit::Saved::SavedLibre) {
      dialog.reject();
      return;
    }
    if (result == AbsenceEdit::Saved::Refused || result == AbsenceEdit::Saved::Failed) {
      grid->setFocus();
      return;
    }
    const QString advice = adviceText(screen.name(), list.totals().total(), list.hasAbandonment(), screen.level);
    if (!advice.isEmpty() && result == AbsenceEdit::Saved::Saved) kit::gui::MsgInfo(advice, QStringLiteral("Información"));
    redraw(saved);
  };
  listButton(dialog, 101, !screen.readOnly, [&] { edit(true); });
  listButton(dialog, 103, list.editButtonsAct(), [&] { edit(false); });
  listButton(dialog, 102, list.editButtonsAct(), [&] {
    const int at = grid->current();
    if (!BA_AUSEW(server, list, at)) {
      grid->setFocus();
      return;
    }
    list.reload(server);
    redraw(list.rows().empty() ? 0 : list.rows()[size_t(std::min<int>(at, int(list.rows().size()) - 1))].sql_rowid);
  });
  dialog.onButton(106, [&] {
    if (shell::CLICK()) dialog.reject();
  });
  redraw(list.rows().empty() ? 0 : list.rows().front().sql_rowid);
  dialog.onInit([grid] { grid->setFocus(); });
  dialog.exec();
}


}  // namespace attendance::views
