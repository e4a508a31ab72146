/*
 * Holds the model and view side of the grade-entry dialogs. DialogModel keeps a list of fields
 * plus per-control state, captions, a set of fields to repaint and a pending focus. EntryModel
 * maps each field onto the list slots, choices and tertiary values it edits and opens saving, the
 * whole-record viewer and observations. EntryView binds every field to its widget in the dialog
 * resource. Each user edit is stored in the model and reported to it. Then sync repaints the
 * fields the model flagged, reapplies every state and moves the focus. The showing_ flag stops the
 * view's own widget writes from being taken as edits.
 */
#include "gradeentry/frame.h"

#include <QEvent>
#include <QFocusEvent>

#include "gradeentry/consufalsa.h"
#include "gradeentry/observaciones.h"
#include "gradesave/grabator.h"
#include "grading/texts.h"
#include "kit/gui/dialog.h"
#include "kit/gui/fonts.h"
#include "kit/gui/messages.h"
#include "shell/inactivity.h"

namespace gradeentry {

using grading::Hundredths;

// ------------------------------------------------------------------ Opening

bool Opening::levelFlag(const QString& column) const { return level().value(column).toBool(); }

QDate Opening::levelDate(const QString& column) const { return level().value(column).toDate(); }

// The first two characters of the course code as a number; text that is not a number gives 0.
int Opening::courseYear() const { return course().value(QStringLiteral("codigo")).toString().left(2).toInt(); }

QString Opening::studentName() const { return student.value(QStringLiteral("nombre")).toString(); }

// --------------------------------------------------------------- DialogModel

void DialogModel::start() {
  // init runs only on the first call, so a model reused by another view keeps its fields.
  if (started_) return;
  started_ = true;
  init();
}

// Linear search returning the first field with that id; nullptr when there is none.
const Field* DialogModel::field(int id) const {
  for (const Field& f : fields_) {
    if (f.id == id) return &f;
  }
  return nullptr;
}

// Only number fields with a range are checked; every other field accepts any text.
bool DialogModel::accepts(int id, const QString& text) const {
  const Field* f = field(id);
  if (f && f->kind == Kind::Number && f->range) return grading::isValidTypedGrade(text, *f->range);
  return true;
}

QString DialogModel::refusal(int id) const {
  const Field* f = field(id);
  if (f && f->kind == Kind::Number && f->range) return rangeRefusal(*f->range);
  return QString();
}

QString DialogModel::refusedKey(int id, const QString& text) const {
  const Field* f = field(id);
  // The picture has already refused what is not a number: what is left is a
  // number, perhaps still being typed ("1", "4."), too large or not.
  if (f && f->kind == Kind::Number && f->range && grading::valueOf(text.trimmed()) > f->range->maximum)
    return rangeRefusal(*f->range);
  return QString();
}

// A whole maximum shows without decimals (1000 hundredths give "10"); 750 hundredths show as
// "7.50".
QString rangeRefusal(const grading::GradeField& range) {
  const qint64 h = range.maximum.hundredths();
  const QString top = h % 100 == 0 ? QString::number(h / 100) : range.maximum.toString(2).trimmed();
  return QStringLiteral("La calificación debe estar entre 0 y ") + top + QStringLiteral(" - Verifique...");
}

// Controls never set get a default-constructed state.
ControlState DialogModel::state(int id) const {
  const auto it = states_.find(id);
  return it == states_.end() ? ControlState() : it->second;
}

QString DialogModel::caption(int id) const {
  const auto it = captions_.find(id);
  return it == captions_.end() ? QString() : it->second;
}

// Hands over the pending repaints and clears them, so each flagged field is shown once.
QSet<int> DialogModel::takeRepaints() { return std::exchange(repaints_, {}); }

// -1 means no pending focus.
int DialogModel::takeFocus() { return std::exchange(focus_, -1); }

// Returns the stored field so the caller can keep filling it in.
Field& DialogModel::add(Field f) {
  fields_.push_back(std::move(f));
  return fields_.back();
}

// These setters create the entry on first use.
void DialogModel::setEnabled(int id, bool on) { states_[id].enabled = on; }
void DialogModel::setVisible(int id, bool on) { states_[id].visible = on; }
void DialogModel::setReadOnly(int id, bool on) { states_[id].readOnly = on; }
void DialogModel::setCaption(int id, const QString& text) { captions_[id] = text; }

// ---------------------------------------------------------------- EntryModel

EntryModel::EntryModel(Opening opening) : o_(std::move(opening)) {
  // A focus request for a list slot goes to the first non-label control bound to it; a slot with
  // no control is ignored.
  lists_.focus = [this](int slot) {
    if (const int id = controlOfSlot(slot)) focus(id);
  };
}

QString EntryModel::title() const { return QStringLiteral("Alumno: ") + o_.studentName(); }

QVariant EntryModel::bound(const Bind& b) const {
  switch (b.where) {
    case Bind::Slot: return lists_.slot(b.n);
    case Bind::Choice: return lists_.choice(b.n);
    // Tertiary has two values, numbered 1 and 2; any other number reads as 0.
    case Bind::Tertiary: return b.n >= 1 && b.n <= 2 ? lists_.tertiary[size_t(b.n - 1)] : 0;
    case Bind::None: break;
  }
  return QVariant();
}

void EntryModel::setBound(const Bind& b, const QVariant& value) {
  switch (b.where) {
    case Bind::Slot: lists_.setSlot(b.n, value); break;
    case Bind::Choice:
      // Out-of-range choice or tertiary numbers are dropped without a write.
      if (b.n >= 1 && b.n <= lists_.choices.size()) lists_.choices[b.n - 1] = value.toInt();
      break;
    case Bind::Tertiary:
      if (b.n >= 1 && b.n <= 2) lists_.tertiary[size_t(b.n - 1)] = value.toInt();
      break;
    case Bind::None: break;
  }
}

QVariant EntryModel::value(int id) const {
  const Field* f = field(id);
  return f ? bound(f->bind) : QVariant();
}

void EntryModel::store(int id, const QVariant& value) {
  if (const Field* f = field(id)) setBound(f->bind, value);
}

// Stores and marks the field, so the view shows the new value at its next sync.
void EntryModel::put(int id, const QVariant& value) {
  store(id, value);
  repaint(id);
}

// Returns 0 when no control is bound to the slot.
int EntryModel::controlOfSlot(int slot) const {
  for (const Field& f : fields()) {
    if (f.bind.where == Bind::Slot && f.bind.n == slot && f.kind != Kind::Label) return f.id;
  }
  return 0;
}

bool inactivityCheck() { return shell::CLICK(); }

// With withClick, a failed inactivity check stops the save before anything is written.
bool EntryModel::save(bool withClick) {
  if (withClick && !click()) return false;
  const gradesave::Saving outcome = gradesave::saveGrades(o_.student, *o_.sheet, o_.row, lists_);
  // saved_ is true only on a full save, but every outcome except NotSaved closes the dialog.
  saved_ = outcome == gradesave::Saving::Saved;
  // Grades another user changed meanwhile: the dialog closes on the sheet
  // read again, which shows what is stored.
  return outcome != gradesave::Saving::NotSaved;
}

void EntryModel::wholeRecord() {
  if (!click()) return;
  // The viewer is always opened with mode 3.
  CONSUFALSA(3, o_.student, o_.level());
}

void EntryModel::observations(int period, bool extendedDay) {
  if (!click()) return;
  MODIOBSINI(o_.student, o_.level(), period, extendedDay);
}

// Returns a 1-based position: a blank stored value selects the first entry (0 when the scale is
// empty), and an unmatched one gives 0. With scale {"A ", "B "}, "B" gives 2.
int positionIn(const QStringList& scale, const QString& stored) {
  const QString s = stored.trimmed();
  if (s.isEmpty()) return scale.isEmpty() ? 0 : 1;
  // The kit trims what it writes, so "B " comes back from the database as "B".
  for (int i = 0; i < scale.size(); ++i) {
    if (scale[i].trimmed() == s) return i + 1;
  }
  return 0;
}

// Only warns; the text is not cut.
void textLimit(const QString& text, int limit) {
  if (text.trimmed().size() > limit)
    kit::gui::MsgStop(QStringLiteral("Ha llegado al límite para escribir en el texto..."), QStringLiteral("Atención"));
}

// ------------------------------------------------------------------ EntryView

namespace {

// Combos and check boxes have no "left" of their own: the view watches their focus.
class FocusWatch : public QObject {
 public:
  // Parented to the watched control, so it is deleted along with it.
  FocusWatch(QObject* parent, std::function<void()> left) : QObject(parent), left_(std::move(left)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The event is passed on, not consumed, so the control still loses focus normally.
    if (event->type() == QEvent::FocusOut) left_();
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> left_;
};

QString numberText(const Field& f, const QVariant& v) {
  const Hundredths h = Hundredths::fromVariant(v);
  // Without a picture, numbers show as "99.99".
  return kit::gui::transform(h.toDouble(), f.picture.isEmpty() ? QStringLiteral("99.99") : f.picture);
}

}  // namespace

EntryView::EntryView(DialogModel& model, QWidget* parent)
    : model_(model), dialog_(std::make_unique<kit::gui::Dialog>(model.resource(), parent)) {
  // The model is filled before anything is bound.
  model_.start();
  dialog_->setTitle(model_.title());
  // Set while the initial values are written, so widget change signals are not taken as user
  // edits.
  showing_ = true;
  for (const Field& f : model_.fields()) bind(f);
  for (const Field& f : model_.fields()) {
    show(f);
    apply(f);
  }
  // Repaints queued during init are dropped because every field has just been shown.
  model_.takeRepaints();
  showing_ = false;
}

EntryView::~EntryView() = default;

int EntryView::run() {
  // The first field the dialog opens for typing takes the focus, not a
  // read-only one of a closed period that comes before it.
  if (QWidget* first = kit::gui::firstTypingControl(dialog_.get())) first->setFocus(Qt::OtherFocusReason);
  return dialog_->exec();
}

void EntryView::bind(const Field& f) {
  using namespace kit::gui;
  Dialog& d = *dialog_;
  const int id = f.id;
  // A radio field has no single control; its buttons are the ids in `group`.
  QWidget* w = f.kind == Kind::Radio ? nullptr : d.control(id);
  if (w && (f.fontSize > 0 || f.bold))
    w->setFont(
        kit::gui::font(QStringLiteral("Tahoma"), f.fontSize > 0 ? f.fontSize : d.font().pixelSize(), f.bold));
  switch (f.kind) {
    case Kind::Label: {
      Label* l = d.label(id);
      if (f.text.isValid()) l->setColor(f.text);
      if (f.centred) l->setAlignment(Qt::AlignCenter);
      break;
    }
    case Kind::Text:
    case Kind::Number:
    case Kind::Date: {
      Entry* e = d.entry(id);
      if (!f.picture.isEmpty()) e->setPicture(f.picture);
      if (f.kind == Kind::Number) e->setNumeric(true);
      if (f.maxLength > 0) e->setMaxLength(f.maxLength);
      if (f.kind == Kind::Date && (f.first.isValid() || f.last.isValid()))
        d.dateField(id)->setRange(f.first, f.last);
      if (f.text.isValid() || f.background.isValid()) e->setColors(f.text, f.background);
      if (f.centred) e->setAlignment(Qt::AlignCenter);
      if (f.kind != Kind::Date) e->setLimit([this, id](const QString& text) { return model_.refusedKey(id, text); });
      // A refused value with an empty refusal text is refused without a message.
      e->setCheck([this, e, id] {
        if (model_.accepts(id, e->text())) return true;
        const QString why = model_.refusal(id);
        if (!why.isEmpty()) kit::gui::MsgStop(why);
        return false;
      });
      e->onChange([this, e, id, kind = f.kind] {
        // A number the field refuses (pasted past its range) stays in the
        // field until it is mended; no rule counts it meanwhile.
        if (kind == Kind::Number && !model_.accepts(id, e->text())) return;
        if (kind == Kind::Number)
          changed(id, Hundredths::parse(e->text()).toVariant());
        else if (kind == Kind::Date)
          changed(id, dialog_->dateField(id)->date());
        else
          changed(id, e->value());
      });
      e->onLeft([this, id] { left(id); });
      break;
    }
    case Kind::Memo: {
      Memo* m = d.memo(id);
      if (f.maxLength > 0) m->setMaxLength(f.maxLength);
      if (f.text.isValid() || f.background.isValid()) m->setColors(f.text, f.background);
      if (f.centred) m->document()->setDefaultTextOption(QTextOption(Qt::AlignCenter));
      m->onChange([this, m, id] { changed(id, m->value()); });
      m->onLeft([this, id] { left(id); });
      break;
    }
    case Kind::Choice: {
      Combo* c = d.combo(id);
      c->setItems(f.items);
      if (f.text.isValid() || f.background.isValid()) c->setColors(f.text, f.background);
      c->onChange([this, c, id] { changed(id, c->position()); });
      c->installEventFilter(new FocusWatch(c, [this, id] { left(id); }));
      break;
    }
    case Kind::Check: {
      CheckBox* c = d.checkBox(id);
      if (f.text.isValid()) c->setColor(f.text);
      c->onChange([this, c, id] { changed(id, c->isChecked()); });
      c->installEventFilter(new FocusWatch(c, [this, id] { left(id); }));
      break;
    }
    case Kind::Radio: {
      RadioGroup* g = nullptr;
      std::vector<int> ids(f.group.begin(), f.group.end());
      // Groups of two or three buttons are bound together; any other size binds only the first id.
      switch (ids.size()) {
        case 2: g = d.radios({ids[0], ids[1]}); break;
        case 3: g = d.radios({ids[0], ids[1], ids[2]}); break;
        default: g = d.radios({ids[0]}); break;
      }
      g->onChange([this, g, id] { changed(id, g->value()); });
      break;
    }
    case Kind::Button: {
      Button* b = d.button(id);
      if (f.exit) b->setExit(true);
      b->onClick([this, id] { pressed(id); });
      break;
    }
  }
}

void EntryView::show(const Field& f) {
  using namespace kit::gui;
  Dialog& d = *dialog_;
  const QVariant v = model_.value(f.id);
  switch (f.kind) {
    case Kind::Text: d.entry(f.id)->setValue(v.toString()); break;
    case Kind::Number: d.entry(f.id)->setText(numberText(f, v)); break;
    case Kind::Date: {
      // The model may hold a QDate or a date as text.
      const QDate date = v.metaType().id() == QMetaType::QDate ? v.toDate() : grading::dateFromText(v.toString());
      d.dateField(f.id)->setDate(date);
      break;
    }
    case Kind::Memo: d.memo(f.id)->setValue(v.toString()); break;
    case Kind::Choice: d.combo(f.id)->setPosition(v.toInt()); break;
    case Kind::Check: d.checkBox(f.id)->setChecked(v.toBool()); break;
    case Kind::Radio:
    case Kind::Label:
    case Kind::Button: break;
  }
  if (f.kind == Kind::Radio) {
    // The value is the 1-based position in the group; 0 leaves every button unchecked.
    for (int i = 0; i < f.group.size(); ++i) d.control<QRadioButton>(f.group[i])->setChecked(v.toInt() == i + 1);
  }
}

void EntryView::apply(const Field& f) {
  using namespace kit::gui;
  Dialog& d = *dialog_;
  const ControlState s = model_.state(f.id);
  const QString caption = model_.caption(f.id);
  // Radio groups take only enabled and visible, applied to each button.
  if (f.kind == Kind::Radio) {
    for (int id : f.group) {
      QWidget* w = d.control(id);
      w->setEnabled(s.enabled);
      w->setVisible(s.visible);
    }
    return;
  }
  QWidget* w = d.control(f.id);
  w->setEnabled(s.enabled);
  w->setVisible(s.visible);
  // Read-only applies only to entries and memos.
  if (auto* e = qobject_cast<Entry*>(w)) e->setReadOnly(s.readOnly);
  if (auto* m = qobject_cast<Memo*>(w)) m->setReadOnly(s.readOnly);
  // An empty caption leaves the control's resource text unchanged.
  if (!caption.isEmpty()) {
    if (auto* l = qobject_cast<Label*>(w)) l->setText(caption);
    if (auto* b = qobject_cast<Button*>(w)) b->setCaption(caption);
    if (auto* g = qobject_cast<QGroupBox*>(w)) g->setTitle(caption);
  }
}

void EntryView::sync() {
  showing_ = true;
  const QSet<int> repaints = model_.takeRepaints();
  // Only flagged fields are shown again, but states go to every field, since any event may change
  // any control.
  for (const Field& f : model_.fields()) {
    if (repaints.contains(f.id)) show(f);
    apply(f);
  }
  const int focus = model_.takeFocus();
  if (focus > 0) {
    if (const Field* f = model_.field(focus)) {
      // A radio field takes focus on its first button.
      const int id = f->kind == Kind::Radio ? f->group.value(0) : focus;
      if (QWidget* w = kit::gui::findControl(dialog_.get(), id)) w->setFocus(Qt::OtherFocusReason);
    }
  }
  showing_ = false;
}

void EntryView::changed(int id, const QVariant& value) {
  // Ignored while the view itself writes the widgets.
  if (showing_) return;
  // The value is stored before the model is told, so its rules read the new value.
  model_.store(id, value);
  model_.changed(id);
  sync();
}

void EntryView::left(int id) {
  // Focus leaving during setup or after the dialog is hidden is not reported.
  if (showing_ || !dialog_->isVisible()) return;
  model_.left(id);
  sync();
}

void EntryView::pressed(int id) {
  // The model returns true when the press should close the dialog.
  const bool close = model_.pressed(id);
  if (close) {
    dialog_->accept();
    return;
  }
  // No sync once the dialog is hidden.
  if (dialog_->isVisible()) sync();
}

void runDialog(DialogModel& model, QWidget* parent) {
  // The model must outlive the view, which holds a reference to it for the whole modal run.
  EntryView view(model, parent);
  view.run();
}

}  // namespace gradeentry
