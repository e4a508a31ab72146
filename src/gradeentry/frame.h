#pragma once

#include <QColor>
#include <QDate>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "gradebook/sheet.h"
#include "gradesave/working.h"
#include "grading/context.h"
#include "grading/graderow.h"
#include "grading/live.h"
#include "kit/db/record.h"

class QWidget;

namespace kit::gui {
class Dialog;
}

// The grade-entry dialogs share one frame: a widget-free model that holds
// the working lists, the enabled, visible and read-only state of every
// control and the rules that run when a control changes, is left or is
// pressed; and one view that builds the dialog from its template and binds
// each numbered control to the model. A dialog is its model (its fields and
// rules) plus its template; rules are tested on the model alone.
namespace gradeentry {

// ---------------------------------------------------------------------------
// What one opening of a grade-entry dialog works on.

// The grade book's sheet, the edited row and what MODICALI read and worked
// out before the dialog opened.
struct Opening {
  gradebook::Sheet* sheet = nullptr;
  int row = 0;                // 0-based position of the edited row in sheet->rows
  kit::db::Record student;    // the `alumnos` row of the edited student
  int period = 1;             // current period 1 to 4
  grading::Context ctx;       // school, pass mark, learning outcomes, working date
  int year = 0;               // C_LECTIVO

  const grading::GradeRow& gradeRow() const { return sheet->rows[size_t(row)]; }
  const kit::db::Record& level() const { return sheet->level; }
  const kit::db::Record& course() const { return sheet->course; }
  QChar levelLetter() const { return sheet->levelLetter(); }
  QChar form() const { return sheet->form; }
  // A logical or a date of the level row.
  bool levelFlag(const QString& column) const;
  QDate levelDate(const QString& column) const;
  QString school() const { return ctx.CODI_COLEGIO; }
  // Characters 1-2 of the course key as a number.
  int courseYear() const;
  QString studentName() const;
};

// The inactivity check (CLICK) that most buttons run first; false ends the
// action (the program is ending).
bool inactivityCheck();

// ---------------------------------------------------------------------------
// Fields: the numbered controls of a template and what they show.

enum class Kind {
  Label,   // static text the model may set (headings, captions)
  Text,    // single-line entry: a text slot
  Number,  // single-line entry with a numeric picture: a number slot
  Date,    // date field: a date slot
  Memo,    // multi-line text: a text slot
  Choice,  // drop-down or list: a 1-based position
  Check,   // check box: a tick slot
  Radio,   // radio buttons acting as one position (the ids in `group`)
  Button,
};

// Where a field's value lives.
struct Bind {
  enum Where { None, Slot, Choice, Tertiary };
  Where where = None;
  int n = 0;  // slot 1-41, choice 1-7, tertiary 1-2; Radio: a slot or nothing (the model keeps it)

  static Bind slot(int n) { return {Slot, n}; }
  static Bind choice(int n) { return {Choice, n}; }
  static Bind tertiary(int n) { return {Tertiary, n}; }
};

struct Field {
  int id = 0;
  Kind kind = Kind::Label;
  Bind bind;
  QStringList items;                         // Choice: the entries shown, position 1 first
  QList<int> group;                          // Radio: the buttons' ids, position 1 first
  QString picture;                           // Text and Number: "@!", "99", "99.99"
  std::optional<grading::GradeField> range;  // Number: the values the field accepts
  QDate first, last;                         // Date: the accepted range (null: open)
  int maxLength = 0;                         // Text and Memo: the column's width (0: none)
  QColor text, background;                   // invalid: the dialog's
  int fontSize = 0;                          // 0: the dialog's font
  bool bold = false;
  bool centred = false;
  bool exit = false;                         // Button: leaving a field for it runs no check
};

struct ControlState {
  bool enabled = true;
  bool visible = true;
  bool readOnly = false;
};

// ---------------------------------------------------------------------------
// The model every grade-entry dialog (and the observations dialog) is made of.

class DialogModel {
 public:
  virtual ~DialogModel() = default;

  virtual QString resource() const = 0;  // the template's name
  virtual QString title() const = 0;

  // Runs the model's opening rules once, after it is built (the view and
  // makeModel() call it; a derived dialog's rules apply by then).
  void start();

  const std::vector<Field>& fields() const { return fields_; }
  const Field* field(int id) const;

  // The value a control shows (text, Hundredths, QDate, bool, position).
  virtual QVariant value(int id) const = 0;
  // What the person typed or chose, stored without running any rule.
  virtual void store(int id, const QVariant& value) = 0;

  // Rules. changed() runs after every change the person makes (the value
  // already stored), left() after a field has been left with a value it
  // accepts, pressed() when a button is pressed: true closes the dialog.
  virtual void changed(int id) { (void)id; }
  virtual void left(int id) { (void)id; }
  virtual bool pressed(int id) = 0;
  // The field's own check of a typed text, beyond its picture and range:
  // false keeps the focus in it.
  virtual bool accepts(int id, const QString& text) const;
  // Why the field refuses a text, shown when leaving it is refused (empty:
  // the focus stays without a word).
  virtual QString refusal(int id) const;
  // Why a key that would leave this text in the field is refused (empty: it
  // goes in). A grade past the field's range is refused as it is typed.
  virtual QString refusedKey(int id, const QString& text) const;

  ControlState state(int id) const;
  bool enabled(int id) const { return state(id).enabled; }
  bool visible(int id) const { return state(id).visible; }
  bool readOnly(int id) const { return state(id).readOnly; }
  // A text the model gives a label or a button (empty: the template's).
  QString caption(int id) const;

  // Controls whose value the rules changed since the view last asked.
  QSet<int> takeRepaints();
  // Controls that are to take the focus (a refused value), -1 for none.
  int takeFocus();

 protected:
  virtual void init() {}
  Field& add(Field f);
  void setEnabled(int id, bool on);
  void setVisible(int id, bool on);
  void setReadOnly(int id, bool on);
  void setCaption(int id, const QString& text);
  void repaint(int id) { repaints_.insert(id); }
  void focus(int id) { focus_ = id; }

 private:
  std::vector<Field> fields_;
  std::map<int, ControlState> states_;
  std::map<int, QString> captions_;
  QSet<int> repaints_;
  int focus_ = -1;
  bool started_ = false;
};

// A grade-entry dialog: its opening, its working lists bound to the fields,
// the save through GRABATOR.
class EntryModel : public DialogModel {
 public:
  explicit EntryModel(Opening opening);

  QString title() const override;

  QVariant value(int id) const override;
  void store(int id, const QVariant& value) override;

  const Opening& opening() const { return o_; }
  gradesave::WorkingLists& lists() { return lists_; }
  const gradesave::WorkingLists& lists() const { return lists_; }
  // The result of the last save: true once GRABATOR has saved.
  bool saved() const { return saved_; }

  // The control bound to a values-list slot (0 when none): GRABATOR moves the
  // focus there when it refuses a value.
  int controlOfSlot(int slot) const;

 protected:
  const grading::GradeRow& row() const { return o_.gradeRow(); }
  static bool click() { return inactivityCheck(); }
  // CLICK when `withClick`, then GRABATOR; true (and saved()) when it saved,
  // true (saved() false) when another user had changed the grades, so the
  // dialog closes over the sheet read again.
  bool save(bool withClick = true);
  // The whole-record viewer of the student (button 4020), after CLICK.
  void wholeRecord();
  // The period observations of the student, after CLICK.
  void observations(int period, bool extendedDay);
  // The slot, choice or tertiary position a field is bound to.
  QVariant bound(const Bind& b) const;
  void setBound(const Bind& b, const QVariant& value);
  // Sets a field's value as a rule does (repainted).
  void put(int id, const QVariant& value);

  Opening o_;
  gradesave::WorkingLists lists_;

 private:
  bool saved_ = false;
};

// A position in a scale of a stored text, compared without outer blanks;
// blank texts count as "--" (the first entry); 0 when the text is not in
// the scale.
int positionIn(const QStringList& scale, const QString& stored);

// The stop box of a grade field given a value outside its range.
QString rangeRefusal(const grading::GradeField& range);

// The text limit of the free texts: the stop box at every change while the
// trimmed text is longer than the limit; the text is not cut.
void textLimit(const QString& text, int limit = 160);

// ---------------------------------------------------------------------------
// The view: the dialog built from the model's template, every field bound.

class EntryView {
 public:
  explicit EntryView(DialogModel& model, QWidget* parent = nullptr);
  ~EntryView();
  EntryView(const EntryView&) = delete;
  EntryView& operator=(const EntryView&) = delete;

  // Runs the dialog modally; returns when it closes.
  int run();
  kit::gui::Dialog& dialog() { return *dialog_; }

 private:
  void bind(const Field& f);
  void show(const Field& f);     // the model's value into the control
  void apply(const Field& f);    // enabled, visible, read-only, caption
  void sync();                   // after a rule ran
  void changed(int id, const QVariant& value);
  void left(int id);
  void pressed(int id);

  DialogModel& model_;
  std::unique_ptr<kit::gui::Dialog> dialog_;
  bool showing_ = false;  // the view is setting a control: no rules run
};

// Opens a model's dialog over the window below it and returns when it closes.
void runDialog(DialogModel& model, QWidget* parent = nullptr);

}  // namespace gradeentry
