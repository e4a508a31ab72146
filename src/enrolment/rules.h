#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "students/plans.h"
#include "students/values.h"

// Enrolment: the rules of the enrolment list, its gates, the promotion
// decision and what a save or a cancellation writes, over values read
// elsewhere, so they are tested without a database or a widget.
namespace enrolment {

using students::CourseKey;
using students::Cursado;
using students::PlanCode;

// Enrolment case: 1 normal, 3 repeating the same grade year, 4 change of
// study plan to a lower grade year, 5 re-entry with transfer, 6 re-entry
// with transfer repeating; anything else cancels.
inline bool enrols(int caso) { return caso == 1 || caso == 3 || caso == 4 || caso == 5 || caso == 6; }

// "1º '2' M-0003": the course label of the enrolment messages.
QString courseLabel(const CourseKey& key);
// "01º '02' M 0003": the label of the course combos.
QString comboLabel(const CourseKey& key);

// The list's status texts: kind 1 this year's state, kind 2 last year's.
QString RETORBO(const Cursado& cursado, int kind, int schoolYear);

// Enrolled this year and attending (position 1 "0", position 3 blank).
inline bool attending(const Cursado& c) { return c.at(1) == u'0' && c.at(3) == u' '; }

// --- gates of the list -------------------------------------------------

// The stop text when the working date's year is not the school year; empty
// when the list may open.
QString yearClosedText(const QDate& today, int schoolYear);
// The stop text when the working date is more than 90 days after the start
// of the school's first level; empty otherwise.
QString outOfTermText(const QDate& today, const QDate& firstLevelStart);

// The questions the enrolment asks, answered by the person (or a test).
struct Asker {
  // A choice box with one to three captions: the button pressed (1-3), 0 when closed.
  std::function<int(const QStringList& captions, const QString& text)> choice;
  std::function<bool(const QString& text, const QString& caption)> yesNo;
  std::function<void(const QString& text)> stop;
};

// Pending exam rows of a student ("0012 - MATEMÁTICA").
struct ExamLists {
  QStringList permits, records;
};
// The exam gate: while either list has rows, the box offers to show them
// (`show(title, header, rows)`) and asks again; true when the student may go on.
bool examGate(const ExamLists& lists, const Asker& ask,
              const std::function<void(const QString& title, const QString& header, const QStringList& rows)>& show);

// One owed subject row of the student.
struct OwedRow {
  QString condicion;
  QString subjectName;
  QString curso;  // the grade row's 18-character course
  int schoolYear = 0;
  QString planName;
  int orden = 0;             // of the situation code
  bool inPlan = false;       // found in m_plan or a_plan
  QString areacon;           // of the plan row found
};
// One line of the owed list: condition, subject, course, year, plan.
QStringList owedLine(const OwedRow& row);
struct OwedCount {
  int units = 0;     // subjects, one per area
  int notOwed = 0;   // rows whose situation code orden is 0 or 5
  int entries = 0;
  bool exceeds(int limit) const { return units - notOwed > limit; }
  int owed() const { return entries - notOwed; }
};
OwedCount countOwed(const std::vector<OwedRow>& rows);
QString owedText(const QString& name, const OwedCount& count);

// --- the promotion decision ----------------------------------------------

// The previous year of the student in this school (h_alumnos).
struct HistoryRow {
  Cursado cursado;
  int borra = 0;
};

struct ValidatorInput {
  CourseKey student;      // `clave` (blank: no course yet)
  Cursado cursado;
  bool cancelledThisYear = false;  // `clave` is then the course the cancellation named
  int attendedYear = 0;   // after it: the grade year of her latest earlier school year (0: none)
  CourseKey preinscur;    // pre-enrolment course (blank: none)
  CourseKey chosen;
  QString studentLevelName, chosenLevelName;  // `nombre` of the two levels
  int lastYear = 0;       // comienzo + duracion - 1 of the student's modality
  std::optional<HistoryRow> history;  // latest before the school year
  int schoolYear = 0;
};

struct ValidatorResult {
  int caso = 1;
  bool differentCourse = false;
  bool repeatAnswered = false;  // the repeat was asked here: the save does not ask it again
  bool ok() const { return enrols(caso); }
};

// VALIDADOR: the case of enrolling the student in the chosen course.
ValidatorResult VALIDADOR(const ValidatorInput& in, const Asker& ask);

// --- what the save writes ------------------------------------------------

// Moving to another grade year, modality or level.
bool changesYearModalityOrLevel(const CourseKey& from, const CourseKey& to);

// The student's `cursado` after the save.
Cursado cursadoAfter(const Cursado& before, int caso, bool transfer);
// The entry novelty ("I" or "E"), empty when none is written: a student
// already enrolled this year entered before (a re-save writes it once more
// only for a re-entry, cases 5 and 6).
QString entryNovelty(const Cursado& before, int caso, bool transfer);
// The change novelty of a different course in the same grade year.
inline QString changeNovelty(const CourseKey& from, const CourseKey& to) {
  return from.modality() == to.modality() ? QStringLiteral("U") : QStringLiteral("K");
}

// A grade row of the student (any school year) as BOARCH walks them.
struct GradeRowRef {
  qlonglong rowId = 0;
  QString curso;
};
// BOARCH: the grade rows made obsolete by a repeated year (case 3: those of
// the grade year repeated, the chosen course's; after this year's
// cancellation `clave` may name another) or a plan change (case 4: those of
// `clave`'s modality from its grade year on).
std::vector<qlonglong> obsoleteRows(const std::vector<GradeRowRef>& rows, const CourseKey& clave,
                                    const CourseKey& chosen, const Cursado& cursado, int caso);

// The grade rows of the chosen course this year.
struct GradePlan {
  bool deleteYear = false;  // the student's rows of the year in the chosen level's table go first
  std::vector<const students::Subject*> inserts;
  std::vector<const students::Subject*> updates;  // level M: numolet
  std::vector<qlonglong> deletes;
};
GradePlan gradePlan(const students::SubjectList& subjects, const Cursado& cursado, const CourseKey& clave,
                    const CourseKey& chosen);

// --- the year's member fees ---------------------------------------------

// A fee category of the school's catalogue (`catego`).
struct Category {
  QString code, description;
  qlonglong amountHundredths = 0;
  bool yearly = false;
  QString label() const;
};
// The position in `categories` of the category coded `code`; -1 when it is not there.
int categoryIndex(const std::vector<Category>& categories, const QString& code);

// A `deu_soc` row of the student's school year.
struct FeeRow {
  int mes = 0;
  bool cuota = false;  // charge (true) or payment
  qlonglong importeHundredths = 0;  // as stored
  qlonglong pagoHundredths = 0;
  // A charge this year's cancellation took (`anulado` set): it was kept at
  // `importe` 0, owing nothing, and remembers the amount it had.
  bool taken = false;
  qlonglong anuladoHundredths = 0;
  QString categoria;
  qlonglong rowId = 0;  // sql_rowid
  // The amount it charges: of a charge taken and not touched since, the
  // amount it had.
  qlonglong amount() const { return taken && importeHundredths == 0 ? anuladoHundredths : importeHundredths; }
};

// A payment is any payment row (`cuota` 0), of a fee month, the enrolment
// fee or 99; its amount is its `importe` (the program writes its payment
// rows with `pago` 0).
bool isPayment(const FeeRow& row);
// A month (or the enrolment fee, or 99) paid through a payment row of that
// month.
bool monthPaid(const std::vector<FeeRow>& rows, int mes);
// A charge carries money when it is paid, on its own row or by a payment of
// its month (a charge partly paid is kept whole). This year's cancellation
// takes each charge that does not and holds an amount (a charge at
// `importe` 0, as the months after a member became "libre", holds nothing
// to take and stays as it is): it is kept at `importe` 0 with the amount it
// had in `anulado`. A charge it took comes back at her enrolment again while
// nothing has paid or charged it since; paid since, it is a kept charge
// (given its amount back at the enrolment); given an amount since, it is an
// ordinary charge, which a cancellation takes again.
bool cancellationTakes(const FeeRow& row, const std::vector<FeeRow>& rows);
// A taken charge paid since it was taken (its amount still in `anulado`).
bool paidSinceTaken(const FeeRow& row, const std::vector<FeeRow>& rows);
bool comesBack(const FeeRow& row, const std::vector<FeeRow>& rows);

// What the fee part of the form holds: "Ingresa cuota?" (110), the category
// (112), "Debe abonar matrícula?" (114), "Pagó la matrícula?" (115) and the
// enrolment fee's amount (116).
struct FeeChoice {
  bool fees = false;
  int category = -1;  // index into the catalogue; -1 none
  bool pays = false, paid = false;
  qlonglong amountHundredths = 0;
};

// The student's year of member fees as read: her fee rows of the school
// year, the fee months, her state and category, and the school's catalogue.
struct FeeYear {
  std::vector<FeeRow> rows;
  int firstMonth = 0, lastMonth = 0;  // the enrolment fee is the row of firstMonth - 1
  bool enrolled = false;              // enrolled this year (`cursado`)
  bool cancelledThisYear = false;
  QString category;                   // `alumnos.categoria`
  std::vector<Category> categories;
  bool member = true;                 // `alumnos.asociado`
};

// What was paid for the enrolment fee reaches its amount: on its row or by
// payment rows of its month (the program records one payment both ways, so
// the larger of the two counts).
bool enrolmentFeePaid(const FeeYear& year);

// What the year's fee rows hold for the save and the form:
// - New: no fee row this year. "Ingresa cuota?" is free; ticked, the year is
//   charged in the category chosen (every month, or one yearly row), with the
//   enrolment fee when entered, and she becomes a member.
// - Kept: fee rows of this year's enrolment (or of the student file): nothing
//   is written and the fee fields stay locked.
// - Again: enrolled again after this year's cancellation, which kept the
//   rows that carry money and took the unpaid charges. Paid stays; what
//   the cancellation took comes back (the enrolment fee at its amount), in
//   her category or the one chosen; a year is charged month by month or by
//   one yearly row, never both: a kept yearly row covers every month,
//   kept monthly rows stop a yearly row. "Ingresa cuota?" opens ticked
//   exactly when she is a member (`asociado`: one who had left before the
//   cancellation, made "libre", is none since it). Unticked, nothing is charged, what the
//   cancellation took goes and she is no longer a member (`asociado` 0,
//   `fechabaja` stays); ticked, she is a member again.
//   Also a former member (`asociado` 0) with fee rows: "Ingresa cuota?"
//   opens unticked and free, as for any non-member; ticked, the same rule.
enum class FeeMode { New, Kept, Again };

// Why a save cannot charge what the form holds; nothing is sent.
enum class FeeRefusal {
  None,
  ZeroAmount,      // the enrolment fee ticked without an amount
  NoCategory,      // something to charge and no listed category chosen
  YearlyOverMonths // a yearly category over months already paid one by one
};

struct FeePlan {
  FeeMode mode = FeeMode::New;
  // The form as it opens.
  FeeChoice opening;
  // What the form lets the person change.
  bool feesOpen = true;          // 110
  bool categoryOpen = false;     // 112 (the choice's 110 ticked, something to charge in a category)
  bool collectorOpen = true;     // 113 while 110 is ticked
  bool enrolmentFeeOpen = true;  // 114, and 115 and 116 while it is ticked
  // What the save writes for the choice.
  FeeRefusal refusal = FeeRefusal::None;
  int charge = -1;               // the category charged in (catalogue index); -1 none
  std::vector<int> months;       // the charges of the year to write (99: the yearly one)
  // The amount of each of `months`: a charge the cancellation took that
  // comes back in the category it had comes back at the amount it had; any
  // other at the category's amount.
  std::vector<qlonglong> amounts;
  bool enrolmentFee = false;     // the enrolment fee's charge at the choice's amount (and its payment when paid)
  bool dropTaken = false;        // the rows the cancellation took go (what comes back is written anew)
  std::vector<qlonglong> takenRows;  // those rows (comesBack), by id
  // Taken charges paid since: they get their amount back (`importe` =
  // `anulado`, `anulado` NULL) whatever the choice.
  std::vector<qlonglong> paidSince;
  bool newMember = false;        // New: member data written (asociado, fechaalta, fechabaja, cobrador ...)
  bool memberAgain = false;      // Again: `asociado` 1, `fechabaja` cleared, `categoria` the category charged in
  bool leaves = false;           // Again, "Ingresa cuota?" unticked: `asociado` 0
  // Taken charges given an amount since: kept as ordinary charges, their
  // `anulado` cleared whatever the choice.
  std::vector<qlonglong> givenSince;
};

// The year's fee rule, asked by the form (at opening, `choice` null, and at
// every change) and by the save (the checks over the rows the form read,
// the writes over the rows read with the locking read).
FeePlan feePlan(const FeeYear& year, const FeeChoice* choice = nullptr);

// "Ingresa con Pase?" at opening.
bool transferDefault(const Cursado& cursado, int borra);

// A cancellation of this school year left the student: not enrolled, `borra`
// 1 and `fechabaja` (the cancellation's date) in the school year. Its
// `clave` is the course the cancellation named: the one cancelled, or an
// earlier one the student was sent back to.
bool cancelledThisYear(const Cursado& cursado, int borra, const QDate& fechabaja, int schoolYear);

// Whether enrolling a student who is not enrolled this year in `chosen` may
// repeat a grade year of her course's level, so that she is asked: her
// course's grade year; after this year's cancellation, whose `clave` may name
// the course that was cancelled rather than the one attended, also the grade
// year she attended in her latest earlier school year (`attendedYear`, from
// her grade rows; 0: none). A repeat enrolled and then cancelled leaves no
// row of the year repeated, and a cancellation that states nothing records
// nothing: only her course's grade year still tells it.
bool repeatsGradeYear(const CourseKey& clave, bool cancelledThisYear, int attendedYear, const CourseKey& chosen);

// The course the enrolment form proposes: the student's own course while
// enrolled or after this year's cancellation; else the pre-enrolment
// course; else, for a student promoted last year, the same division and
// shift of the next grade year; else the student's course (a student
// without a course: the pre-enrolment course, blank when none).
CourseKey proposedCourse(const CourseKey& clave, const Cursado& cursado, const CourseKey& preinscur,
                         bool cancelledThisYear);

// The enrolment date the form starts on: the stored `fecing` for a student
// enrolled this year (within the level's year), else the level's start.
QDate enrolmentDateDefault(const Cursado& cursado, const QDate& fecing, const QDate& levelStart,
                           const QDate& levelEnd);

// The stop text of the cancellation's question.
QString cancelQuestion(const QString& name, const QString& sexo);

// Previous-year states of the cancellation, in screen order.
struct PreviousState {
  int radio;
  QString caption;
  QChar code;
};
const std::vector<PreviousState>& previousStates();
// `cursado` written by a cancellation with the state of screen position `index` (1-10).
Cursado cancelledCursado(int index);

}  // namespace enrolment
