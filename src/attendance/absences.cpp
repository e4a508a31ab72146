/*
 * Keeps one student's absence list for the attendance screen and the state of the dialog that
 * adds, edits or deletes an absence. AbsenceList::load reads the absence-type catalogue, then in
 * one batch the course modality, the rows, the graded subjects and, at school 0087, the teacher's
 * post. The modality decides whether absences are recorded per subject; if so, the subject and
 * hour are kept inside a 40-character motivo text. AbsenceEdit starts from a list, the choices
 * from loadChoices and a row index. CARFAL and VERICNT keep type, quantity, justification and
 * libre proposal consistent, and GRABFALW runs the checks, then the questions, then write, which
 * refreshes the list from a read made inside the save.
 */
#include "attendance/absences.h"

#include <algorithm>

#include "attendance/libre.h"
#include "gradebook/opening.h"
#include "kit/db/literal.h"
#include "kit/db/server.h"
#include "kit/gui/messages.h"
#include "shell/session.h"

namespace attendance {

using kit::db::sqlLiteral;
using kit::gui::MsgStop;
using kit::gui::MsgYesNo;

namespace {

// Types whose catalogue quantity is 99 mark abandonment: a listed one blocks further edits through
// refusal, and VERICNT pins the quantity and proposes libre of kind 'A'.
constexpr Hundredths kAbandonment = Hundredths::whole(99);
// Types whose catalogue quantity is 98 let the user type the quantity; GRABFALW then requires a
// typed value above 0 and below 98.
constexpr Hundredths kTyped = Hundredths::whole(98);

// Numeric level columns such as p_reinc are read through their text form so that they go through
// Hundredths::parse.
Hundredths levelNumber(const kit::db::Record& level, const QString& column) {
  return Hundredths::parse(level.value(column).toString());
}

// Whether a grade row's course and subject are one of the teacher's
// assignments at the school: the course label's year, division, shift and
// modality against the 18-character course of the grade row.
bool assigned(const gradebook::Assignments& assignments, const QString& school, const QString& curso,
              const QString& materia) {
  // Padding the course to 18 and the label to 12 lets mid() compare fixed positions on short
  // strings: label 0-1 against course 4-5, 3-4 against 15-16, 6 against 17, and 8-11 against 6-9.
  const QString c = curso.leftJustified(18, u' ');
  for (const gradebook::Assignment& a : assignments) {
    const QString label = a.courseLabel.leftJustified(12, u' ');
    if (a.school == school && label.mid(0, 2) == c.mid(4, 2) && label.mid(3, 2) == c.mid(15, 2) &&
        label.mid(6, 1) == c.mid(17, 1) && label.mid(8, 4) == c.mid(6, 4) && a.subjectKey == materia)
      return true;
  }
  return false;
}

}  // namespace

// Builds '(' + three-character code + ") " + name cut or padded to 30 + " -" + hour + ' ', 40
// characters with the hour at index 38. The hour is clamped to 1..3, so hour 5 writes '3', and the
// whole timetable writes 'T'.
QString perSubjectMotivo(const SubjectChoice& subject, bool wholeTimetable, int hour) {
  const QString code = subject.code().leftJustified(3, u' ', true);
  return u'(' + code + u") " + subject.nombre.leftJustified(30, u' ', true) + u" -" +
         (wholeTimetable ? QChar(u'T') : QChar(u'0' + std::clamp(hour, 1, 3))) + u' ';
}

// Characters 1-3 are the code written by perSubjectMotivo; callers prefix 'L' to compare it with a
// grade row's materia.
QString motivoSubject(const QString& motivo) { return motivo.mid(1, 3); }

// Gives 1..3 from index 38 and 0 for 'T', a space or a motivo shorter than 39 characters; the edit
// constructor reads 0 as the whole timetable.
int motivoHour(const QString& motivo) {
  const QChar c = motivo.size() > 38 ? motivo.at(38) : QChar(u' ');
  return (c >= u'1' && c <= u'3') ? c.digitValue() : 0;
}

// Only index 38 changes, so the subject and name already in the motivo are kept.
QString withHour(const QString& motivo, bool wholeTimetable, int hour) {
  QString m = motivo.leftJustified(40, u' ', true);
  m[38] = wholeTimetable ? QChar(u'T') : QChar(u'0' + std::clamp(hour, 1, 3));
  return m;
}

// With p_reinc 10, s_reinc 10 and t_reinc 5, a total of 10 to 12 gives PRIMERA, 20 to 22 SEGUNDA,
// 25 or more outside those windows the reincorporated text, and 15 an empty string. TERCERA needs
// the total to reach p+s+t inside a window. A p_reinc of zero or less gives no advice.
QString adviceText(const QString& name, Hundredths total, bool abandonment, const kit::db::Record& level) {
  if (abandonment)
    return u"El Alumno " + name + u" registra ABANDONO DE CURSADO,\r\ndebería colocar al mismo en Condición de LIBRE";
  const Hundredths p = levelNumber(level, QStringLiteral("p_reinc"));
  const Hundredths s = levelNumber(level, QStringLiteral("s_reinc"));
  const Hundredths t = levelNumber(level, QStringLiteral("t_reinc"));
  if (p <= Hundredths()) return QString();
  const Hundredths two = Hundredths::whole(2);
  const QString counted = u"El Alumno " + name + u" registra " + total.toString(2) + u" inasistencia/s,\r\n";
  if ((total >= p && total <= p + two) || (total >= p + s && total <= p + s + two)) {
    const QString time = total < p + s ? QStringLiteral("PRIMERA")
                         : total < p + s + t ? QStringLiteral("SEGUNDA")
                                             : QStringLiteral("TERCERA");
    return counted + u"debería verificar la reincorporación por " + time + u" VEZ";
  }
  if (total >= p + s + t) return counted + u"fue reincorporado por PRIMERA y SEGUNDA VEZ";
  return QString();
}

// ---------------------------------------------------------------------------

bool AbsenceList::load(kit::db::Server& server) {
  const Screen& s = screen_;
  // The catalogue is emptied before CAR_TFALTA fills it, so a reload starts from no types.
  table_ = grading::AbsenceCatalogue();
  if (!grading::CAR_TFALTA(server, s.school, table_, true)) return false;
  // The subjects are read whatever the modality says: the read costs no
  // exchange of its own.
  const QString grades = gradebook::gradeTable(s.levelLetter());
  // School 0087 also reads the teacher's post for the course, and BA_AUSEW limits its deletions to
  // the teacher's subjects.
  const bool post = s.school == u"0087";
  // The statement order fixes the answers' positions: 0 modality, 1 rows, 2 graded subjects when
  // the level has a grade table. The post read is always appended last, which is why it is taken
  // from rows.back().
  QStringList statements{
      u"SELECT asistencia FROM modali WHERE colegio=" + sqlLiteral(s.school) + u" and codigo=" +
          sqlLiteral(s.courseKey().mid(5, 4)) + u" LIMIT 1",
      rowsSql(),
  };
  if (!grades.isEmpty())
    statements << u"SELECT g.materia,g.curso,m.nombre FROM " + grades +
                      u" g JOIN materias m ON m.colegio=g.colegio and m.decual='L' and m.codigo=SUBSTRING(g.materia,2,3)"
                      u" WHERE g.colegio=" + sqlLiteral(s.school) + u" and g.codigo=" + sqlLiteral(s.studentCode()) +
                      u" and g.c_lectivo=" + QString::number(s.year) + u" ORDER BY g.posicion";
  // SQL SUBSTRING counts from 1, so the course key is compared from the clave's eighth character
  // on; only posts with no leave date, NULL or zero, are taken.
  if (post)
    statements << u"SELECT clave FROM cargos WHERE colegio=" + sqlLiteral(s.school) + u" and codigo=" +
                      sqlLiteral(s.teacher) + u" and SUBSTRING(clave,8,12)=" + sqlLiteral(s.courseKey()) +
                      u" and (fechabaja IS NULL or fechabaja='0000-00-00') ORDER BY sql_rowid LIMIT 1";
  const auto rows = server.batch(statements);
  for (const auto& q : rows)
    if (!q->ok()) return false;
  const kit::db::Query& modality = *rows[0];
  // No modality row, or asistencia 0, means whole-day recording; any positive value switches to
  // per-subject recording.
  perSubject_ = !modality.isEmpty() && modality.value(QStringLiteral("asistencia")).toInt() > 0;

  subjects_.clear();
  // Only subjects the teacher is assigned to are offered. At school 0087 they are kept even for
  // whole-day recording, because BA_AUSEW checks deletions against them.
  if ((perSubject_ || post) && !grades.isEmpty()) {
    for (const kit::db::Record& g : rows[2]->records()) {
      const QString materia = g.value(QStringLiteral("materia")).toString();
      if (assigned(s.assignments, s.school, g.value(QStringLiteral("curso")).toString(), materia))
        subjects_.push_back({materia, g.value(QStringLiteral("nombre")).trimmed()});
    }
  }
  postSubject_.clear();
  // Characters 1-3 of the post's clave become postSubject_, which takeAbsenceList receives with
  // the rows.
  if (post && !rows.back()->isEmpty()) postSubject_ = rows.back()->value(QStringLiteral("clave")).toString().mid(1, 3);
  // The rows are taken last so that postSubject_ is already set when they are read.
  take(*rows[1]);
  return true;
}

// Rereads only the rows; modality, subjects and post stay as load left them.
bool AbsenceList::reload(kit::db::Server& server) {
  auto q = server.query(rowsSql());
  if (!q->ok()) return false;
  take(*q);
  return true;
}

QString AbsenceList::rowsSql() const {
  return absenceListSql(screen_.school, screen_.studentCode(), screen_.year, screen_.level);
}

void AbsenceList::take(const kit::db::Query& rows) {
  takeAbsenceList(rows, postSubject_, rows_);
  recount();
}

// CUENTAFALTAS also fills lists_, the per-row type names and running totals that typeName and
// runningTotal serve.
void AbsenceList::recount() { totals_ = CUENTAFALTAS(rows_, table_, &lists_); }

// Linear search by sql_rowid; -1 when the row is no longer listed.
int AbsenceList::indexOf(qlonglong rowId) const {
  for (size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].sql_rowid == rowId) return int(i);
  return -1;
}

bool AbsenceList::hasAbandonment() const {
  return std::any_of(rows_.begin(), rows_.end(), [](const ListedAbsence& r) { return r.cantidad == kAbandonment; });
}

// A read-only screen never has edit buttons; level M has them only at schools for which
// keepsEditButtons says so.
bool AbsenceList::editButtonsAct() const {
  return !screen_.readOnly && (screen_.levelLetter() != u'M' || keepsEditButtons(screen_.school));
}

QString AbsenceList::typeName(int row) const { return lists_.names.value(row); }
QString AbsenceList::runningTotal(int row) const { return lists_.totals.value(row); }

// ---------------------------------------------------------------------------

QString AbsenceEdit::refusal(const AbsenceList& list) {
  // An empty string lets the dialog open; a closed registration period is reported before an
  // abandonment row.
  if (!registrationOpen(list.screen()))
    return QStringLiteral(
        "La fecha de Registración de Ausentismo ha expirado para su Establecimiento, Asignatura y Curso "
        "seleccionado - Verifique...");
  if (list.hasAbandonment())
    return u"El Alumno " + list.screen().name() +
           u" registra ABANDONO DE CURSADO.\r\n\r\nSi desea añadir inasistencias o modificarlas,\r\n"
           u"primero deberá ELIMINAR esta novedad...";
  return QString();
}

// Days follow the caller's numbering: GRABFALW passes dayOfWeek() % 7 + 1, so Sunday is 1, Monday
// 2 and Saturday 7.
bool AbsenceChoices::hasHours(int day, const QString& materia) const {
  return std::find(timetable.begin(), timetable.end(), std::pair<int, QString>{day, materia}) != timetable.end();
}

bool AbsenceEdit::loadChoices(kit::db::Server& server, const AbsenceList& list, AbsenceChoices& choices) {
  const Screen& s = list.screen();
  // Reset first, so a failed read returns false with empty choices.
  choices = AbsenceChoices();
  QStringList statements{u"SELECT codigo,nombre,cantidad,incide,tardjusti,tipofalta FROM t_faltas WHERE colegio=" +
                         sqlLiteral(s.school) + u" ORDER BY codigo"};
  // The timetable is read only for per-subject recording, which is what the rows.size() check
  // below relies on.
  if (list.perSubject())
    statements << u"SELECT DISTINCT dia,materia FROM hs_profe WHERE colegio=" + sqlLiteral(s.school) +
                      u" and c_lectivo=" + QString::number(s.year) + u" and curso=" + sqlLiteral(s.courseKey());
  const auto rows = server.batch(statements);
  for (const auto& q : rows)
    if (!q->ok()) return false;
  for (const kit::db::Record& t : rows[0]->records())
    choices.types.push_back({t.value(QStringLiteral("codigo")).trimmed(), t.value(QStringLiteral("nombre")).trimmed(),
                             Hundredths::parse(t.value(QStringLiteral("cantidad")).toString()),
                             t.value(QStringLiteral("incide")).toBool(), t.value(QStringLiteral("tardjusti")).toBool(),
                             t.value(QStringLiteral("tipofalta")).toInt()});
  if (rows.size() > 1)
    for (const kit::db::Record& h : rows[1]->records())
      choices.timetable.push_back({h.value(QStringLiteral("dia")).toInt(), h.value(QStringLiteral("materia")).trimmed()});
  return true;
}

AbsenceEdit::AbsenceEdit(AbsenceList& list, AbsenceChoices choices, int row)
    : list_(list), choices_(std::move(choices)), row_(row) {
  const Screen& s = list_.screen();
  QString select;
  if (adding()) {
    date = s.today;
  } else {
    const ListedAbsence& r = list_.rows()[size_t(row_)];
    kind = r.tipofalta;
    date = r.fecha;
    select = r.codi_falta;
    quantity = r.cantidad;
    justified = r.justifica;
    remark = r.motivo;
    // The subject index stays -1 when the row's subject is not one of the teacher's; a 'T' motivo
    // gives hour 1 with the whole timetable on.
    if (list_.perSubject()) {
      const auto& subjects = list_.subjects();
      subject = -1;
      for (size_t i = 0; i < subjects.size(); ++i)
        if (subjects[i].materia == u'L' + motivoSubject(r.motivo)) subject = int(i);
      hour = std::max(1, motivoHour(r.motivo));
      wholeTimetable = motivoHour(r.motivo) == 0;
    }
  }
  // Once the listed total reaches p_reinc, libre of kind 'F' is proposed on the new date or, when
  // editing, on the last row's date.
  const Hundredths p = levelNumber(s.level, QStringLiteral("p_reinc"));
  if (p > Hundredths() && list_.totals().total() >= p && !list_.rows().empty())
    setLibre(adding() ? date : list_.rows().back().fecha, u'F');
  // Preselects the row's stored type code; when adding, select is empty and the kind's first type
  // is chosen.
  CARFAL(kind, select);
  quantityEnabled_ = !list_.perSubject() || wholeTimetable;
  libreButton_ = libreDate_.isValid();
  // VERICNT overwrites quantity with the type's own amount, 98 for a typed type, so the stored
  // value is kept aside and restored for a typed row, while a single hour counts 1.
  const Hundredths stored = quantity;
  VERICNT();
  if (!adding() && typed())
    quantity = stored;  // a typed quantity is shown as stored
  else if (list_.perSubject() && !wholeTimetable)
    quantity = Hundredths::whole(1);
}

// True only when the selected type's catalogue quantity is the typed marker 98.
bool AbsenceEdit::typed() const { return type >= 0 && size_t(type) < kindTypes_.size() && kindTypes_[size_t(type)].cantidad == kTyped; }

QString AbsenceEdit::title() const { return actionWord(adding()) + u" de Inasistencias del Alumno"; }

// The selection falls on the type whose code equals select, the last if codes repeat, else on the
// first, and is -1 when the kind has no types.
void AbsenceEdit::CARFAL(int newKind, const QString& select) {
  kindTypes_.clear();
  for (const AbsenceType& t : choices_.types)
    if (t.tipofalta == newKind) kindTypes_.push_back(t);
  type = kindTypes_.empty() ? -1 : 0;
  for (size_t i = 0; i < kindTypes_.size(); ++i)
    if (!select.isEmpty() && kindTypes_[i].codigo == select) type = int(i);
}

QStringList AbsenceEdit::typeNames() const {
  QStringList names;
  for (const AbsenceType& t : kindTypes_) names << t.nombre;
  return names;
}

// The new kind's first type is selected and its rules applied, dropping the previous selection.
void AbsenceEdit::kindChanged(int newKind) {
  kind = newKind;
  CARFAL(newKind, QString());
  VERICNT();
}

void AbsenceEdit::typeChanged(int index) {
  type = index;
  VERICNT();
}

// Only an already proposed libre date follows the absence date; none is created here.
void AbsenceEdit::dateLeft() {
  if (libreDate_.isValid()) libreDate_ = date;
}

// Leaving the whole timetable makes the absence one hour, so quantity returns to 1 and stays
// editable only for a typed type.
void AbsenceEdit::wholeTimetableChanged(bool on) {
  wholeTimetable = on;
  quantityEnabled_ = on || typed();
  if (!on) quantity = Hundredths::whole(1);
}

// The total as it would be after saving: the edited row is dropped and the candidate inserted
// after every row of the same or an earlier date. This assumes the list is in date order, as
// upper_bound requires. The count runs on a copy of the catalogue.
Hundredths AbsenceEdit::projectedTotal() const {
  std::vector<ListedAbsence> rows = list_.rows();
  if (!adding()) rows.erase(rows.begin() + row_);
  ListedAbsence candidate;
  candidate.fecha = date;
  candidate.codi_falta = type >= 0 ? kindTypes_[size_t(type)].codigo : QString();
  candidate.cantidad = quantity;
  candidate.justifica = justified;
  const auto at = std::upper_bound(rows.begin(), rows.end(), candidate,
                                   [](const ListedAbsence& a, const ListedAbsence& b) { return a.fecha < b.fecha; });
  rows.insert(at, candidate);
  grading::AbsenceCatalogue table = list_.table();
  return CUENTAFALTAS(rows, table).total();
}

void AbsenceEdit::VERICNT() {
  if (type < 0 || kindTypes_.empty()) return;
  const AbsenceType& t = kindTypes_[size_t(type)];
  const Screen& s = list_.screen();
  // Abandonment locks quantity and justification, justifies new rows and proposes libre 'A' on the
  // date, skipping the rest.
  if (t.cantidad == kAbandonment) {
    quantity = kAbandonment;
    quantityEnabled_ = false;
    if (adding()) justified = true;
    radiosEnabled_ = false;
    libreButton_ = true;
    setLibre(date, u'A');
    return;
  }
  // Quantity is set before projectedTotal because that count includes it; libre 'F' is proposed
  // only while the projected total reaches p_reinc and is cleared otherwise.
  if (t.cantidad != kTyped && !list_.perSubject()) {
    quantity = t.cantidad;
    const Hundredths p = levelNumber(s.level, QStringLiteral("p_reinc"));
    if (p > Hundredths() && projectedTotal() >= p) {
      setLibre(date, u'F');
      libreButton_ = true;
    } else {
      setLibre(QDate(), u' ');
      libreButton_ = false;
    }
    quantityEnabled_ = false;
  } else {
    quantityEnabled_ = true;
  }
  // Typed types also get the catalogue amount here; the constructor restores a stored typed
  // quantity after this call.
  quantity = t.cantidad;
  // A type worth zero takes its justification from tardjusti when adding and locks the radios; any
  // other type starts justified when adding.
  if (t.cantidad.isZero()) {
    if (adding()) justified = t.tardjusti;
    radiosEnabled_ = false;
  } else {
    if (adding()) justified = true;
    radiosEnabled_ = true;
  }
}

bool AbsenceEdit::enabled(int id) const {
  const bool perSubject = list_.perSubject();
  switch (id) {
    // A type whose quantity is typed always lets it be typed; an hour of
    // a per-subject absence is otherwise one.
    case Quantity: return typed() || (quantityEnabled_ && !(perSubject && !wholeTimetable));
    case Justified:
    case Unjustified: return radiosEnabled_;
    // An edited per-subject row shows its motivo without letting it change; subject and hour come
    // from their own fields.
    case Remark: return adding() || !perSubject;
    case Hour1:
    case Hour2:
    case Hour3: return perSubject && !wholeTimetable;
    // Saving with libre also needs a proposed date and a level for which libreLevel holds.
    case SaveLibre: return libreButton_ && libreDate_.isValid() && list_.screen().libreLevel();
    default: return true;
  }
}

bool AbsenceEdit::visible(int id) const {
  const bool perSubject = list_.perSubject();
  switch (id) {
    case Remark: return !perSubject || !adding();
    // The subject list is offered only for a new per-subject absence; an edited one keeps the
    // subject in its motivo.
    case Subject: return perSubject && adding();
    case WholeTimetable:
    case HourLabel:
    case Hour1:
    case Hour2:
    case Hour3: return perSubject;
    default: return true;
  }
}

// For an edited row whose subject is not the teacher's, the motivo's code with an empty name is
// returned; a new absence with none chosen gets an empty choice, which GRABFALW refuses.
SubjectChoice AbsenceEdit::chosenSubject() const {
  const auto& subjects = list_.subjects();
  if (subject >= 0 && size_t(subject) < subjects.size()) return subjects[size_t(subject)];
  if (!adding()) return {u'L' + motivoSubject(remark), QString()};
  return {};
}

QString AbsenceEdit::motivoToSave() const {
  if (!list_.perSubject()) return remark;
  const auto& subjects = list_.subjects();
  if (subject >= 0 && size_t(subject) < subjects.size())
    return perSubjectMotivo(subjects[size_t(subject)], wholeTimetable, hour);
  // A row of a subject that is not the teacher's keeps its subject and name.
  return withHour(remark, wholeTimetable, hour);
}

AbsenceEdit::Saved AbsenceEdit::GRABFALW(kit::db::Server& server, bool withLibre, int* focus) {
  // Each refusal hands back the field the dialog should focus, when focus is given.
  auto refuse = [&](int field) {
    if (focus) *focus = field;
    return Saved::Refused;
  };
  const Screen& s = list_.screen();
  const QString name = s.name();
  // Every check that can refuse comes before the questions that confirm.
  const SubjectChoice chosen = list_.perSubject() ? chosenSubject() : SubjectChoice();
  if (list_.perSubject() && adding() && chosen.materia.isEmpty()) {
    MsgStop(QStringLiteral("Debe seleccionar la Asignatura de la inasistencia..."));
    return refuse(Subject);
  }
  if (type < 0) {
    MsgStop(QStringLiteral("Debe seleccionar al menos un tipo de Falta..."));
    return refuse(Type);
  }
  if (kindTypes_[size_t(type)].cantidad == kTyped && !(quantity > Hundredths() && quantity < kTyped)) {
    MsgStop(QStringLiteral("Debe ingresar la cantidad de la inasistencia: mayor que 0 y menor que 98..."));
    return refuse(Quantity);
  }
  // Same-date rows are counted only for whole-day recording, leaving out the edited row. Three
  // refuse at once; one or two are asked about later, so two other rows on the date give same=2
  // and the question "DOS (2)".
  int same = 0;
  if (!list_.perSubject()) {
    for (size_t i = 0; i < list_.rows().size(); ++i)
      if (int(i) != row_ && list_.rows()[i].fecha == date) ++same;
    if (same >= 3) {
      MsgStop(u"El Alumno " + name + u" ya registra TRES (3) inasistencias en la fecha ingresada");
      return refuse(Date);
    }
  }
  // The list shows and counts the rows of the school year only: a date
  // outside it would be saved out of sight.
  if (const QString bad = dateRefusal(s, date, true); !bad.isEmpty()) {
    MsgStop(bad);
    return refuse(Date);
  }
  // The exam business as it stands now (the transaction reads it again).
  if (withLibre && CTROLANOTA(server, s.school, s.studentCode())) return refuse(SaveLibre);
  // Then the questions, each of which may still refuse.
  if (list_.perSubject() && !choices_.hasHours(date.dayOfWeek() % 7 + 1, chosen.materia) &&
      !MsgYesNo(QStringLiteral("El Día seleccionado, no tiene Carga Horaria registrada de la Asignatura, aún así "
                               "desea registrar la inasistencia?")))
    return refuse(Date);
  if (withLibre && !MsgYesNo(QStringLiteral("Está seguro que desea colocar en Condición de Libre al Alumno?")))
    return refuse(SaveLibre);
  if (same > 0 && !MsgYesNo(u"El Alumno " + name + u" ya registra " + (same == 1 ? QStringLiteral("UNA") : QStringLiteral("DOS")) + u" (" +
                            QString::number(same) +
                            u") inasistencia/s en la fecha ingresada\r\nIgualmente, desea registrar la Novedad?"))
    return refuse(Date);
  if (const QString weekend = weekendQuestion(date); !weekend.isEmpty() && !MsgYesNo(weekend)) return refuse(Date);
  const Saved saved = write(server, withLibre);
  // A refusal from write comes from the libre step inside the save, so focus goes to the libre
  // button.
  if (saved == Saved::Refused && focus) *focus = SaveLibre;
  return saved;
}

AbsenceEdit::Saved AbsenceEdit::write(kit::db::Server& server, bool withLibre) {
  const Screen& s = list_.screen();
  if (type < 0) return Saved::Refused;
  const QStringList columns{QStringLiteral("fecha"),    QStringLiteral("codi_falta"), QStringLiteral("cantidad"),
                            QStringLiteral("motivo"),   QStringLiteral("justifica"),  QStringLiteral("tipofalta"),
                            QStringLiteral("usuario_q")};
  // Values follow the columns one to one; the type code is stored as a number and motivoToSave
  // builds the motivo.
  const QVariantList values{date, kindTypes_[size_t(type)].codigo.toLongLong(), quantity.toDouble(), motivoToSave(),
                            justified, kind, s.teacher};
  // LibreStep receives the libre date and kind proposed by the constructor or VERICNT.
  LibreStep libre({s.school, s.year, s.teacher, s.student, s.level, libreDate_, libreKind_});
  // 0 marks a new row; an edit updates the listed row's id.
  qlonglong saved = adding() ? 0 : list_.rows()[size_t(row_)].sql_rowid;
  std::unique_ptr<kit::db::Query> rows;
  const shell::SaveOutcome outcome = shell::saveOrRefuse(server, [&] {
    // First exchange: the row, the libre reads and the list read again;
    // second: the libre writes.
    QStringList first;
    // -2 means staging failed; a non-negative value is the position of the answer carrying the new
    // row's id.
    const int idAt = stageRow(server, s, QStringLiteral("ausentes"), columns, values, saved, first);
    if (idAt == -2) return shell::SaveOutcome::Failed;
    if (withLibre) libre.addReads(first);
    // The list read goes after the libre reads so its position is fixed before the batch runs.
    const int listAt = int(first.size());
    first << list_.rowsSql();
    auto answers = server.batch(first);
    for (const auto& q : answers)
      if (!q->ok()) return shell::SaveOutcome::Failed;
    if (idAt >= 0) saved = answers[size_t(idAt)]->value(0).toLongLong();
    rows = std::move(answers[size_t(listAt)]);
    if (!withLibre) return shell::SaveOutcome::Saved;
    // When LibreStep refuses on what it read, the save is refused and pendingText is shown after
    // it ends.
    if (!libre.take(answers)) return shell::SaveOutcome::Refused;
    QStringList second;
    if (!libre.addWrites(server, second)) return shell::SaveOutcome::Failed;
    if (second.isEmpty()) return shell::SaveOutcome::Saved;
    for (const auto& q : server.batch(second))
      if (!q->ok()) return shell::SaveOutcome::Failed;
    return shell::SaveOutcome::Saved;
  });
  if (outcome == shell::SaveOutcome::Refused) {
    MsgStop(libre.pendingText());
    return Saved::Refused;
  }
  if (outcome != shell::SaveOutcome::Saved) return Saved::Failed;
  savedRow_ = saved;
  // The list is refreshed from the read made inside the save, with no further exchange.
  list_.take(*rows);
  if (!withLibre) return Saved::Saved;
  // With libre, the result tells whether LibreStep actually wrote the libre condition.
  return libre.result() == LibreResult::Written ? Saved::SavedLibre : Saved::SavedNotLibre;
}

// Kept comes back for an out-of-range row, a closed registration, another teacher's row at school
// 0087 or a declined confirmation.
Deletion BA_AUSEW(kit::db::Server& server, AbsenceList& list, int row) {
  const Screen& s = list.screen();
  if (row < 0 || size_t(row) >= list.rows().size()) return Deletion::Kept;
  if (!registrationOpen(s)) {
    MsgStop(QStringLiteral(
        "La fecha de Registración de Ausentismo ha expirado para su Establecimiento, Asignatura y Curso "
        "seleccionado - Verifique..."));
    return Deletion::Kept;
  }
  const ListedAbsence& r = list.rows()[size_t(row)];
  if (s.school == u"0087") {
    const auto& subjects = list.subjects();
    // A row counts as the teacher's when its motivo's code matches one of the subjects load kept.
    const bool own = std::any_of(subjects.begin(), subjects.end(),
                                 [&](const SubjectChoice& c) { return c.code() == motivoSubject(r.motivo); });
    if (!own) {
      MsgStop(QStringLiteral("No puede eliminar una Inasistencia cargada por otro Docente - Verifique..."));
      return Deletion::Kept;
    }
  }
  if (!MsgYesNo(QStringLiteral("Desea borrar la Inasistencia selecionada?"))) return Deletion::Kept;
  std::unique_ptr<kit::db::Query> rows;
  const Deletion done =
      deleteListed(server, s, QStringLiteral("ausentes"), r.sql_rowid, list.rowsSql(),
                   QStringLiteral("La Inasistencia seleccionada ya había sido eliminada por otro usuario."), rows);
  // Whenever deleteListed reports something other than Kept, the list is replaced by the read it
  // returned.
  if (done != Deletion::Kept) list.take(*rows);
  return done;
}

}  // namespace attendance
