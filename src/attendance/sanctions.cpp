/*
 * Lists, checks, saves and deletes a student's sanctions and observations for the attendance
 * screens. Each list has an SQL builder and a taker, so a save can read its list again inside its
 * own batch. SanctionEdit and ObservationEdit copy a row into editable fields, run their refusals,
 * ask their confirmations, then write in a transaction and replace the caller's rows vector with
 * the list read back. A sanction save can carry the libre step and turns waiting zero-quantity
 * sanctions into accumulation rows: each obssan of them gives one row of acuobssan. Deletes go
 * through mayDelete and deleteListed and refresh the list the same way.
 */
#include "attendance/sanctions.h"

#include "attendance/counting.h"
#include "attendance/libre.h"
#include "kit/db/literal.h"
#include "grading/absences.h"
#include "kit/db/server.h"
#include "kit/gui/messages.h"
#include "shell/session.h"

namespace attendance {

using kit::db::sqlLiteral;
using kit::gui::MsgInfo;
using kit::gui::MsgStop;
using kit::gui::MsgYesNo;

namespace {

// The filter on the screen's school and student code, with both values passed through sqlLiteral.
QString ofStudent(const Screen& s) {
  return u"colegio=" + sqlLiteral(s.school) + u" and codigo=" + sqlLiteral(s.studentCode());
}

// Texts keep their line breaks as blanks.
QString oneLine(const QString& text) {
  // CRLF is replaced first, so it becomes one blank rather than two.
  QString t = text;
  t.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
  t.replace(u'\n', u' ');
  return t;
}

int levelInt(const Screen& s, const QString& column) { return s.level.value(column).toInt(); }

// Any row other than `except` with the same date counts. For a row type with firme, firmOnly keeps
// only firm rows; for a type without it, the flag is ignored.
template <class Row>
bool otherOnDate(const std::vector<Row>& rows, int except, const QDate& date, bool firmOnly) {
  for (size_t i = 0; i < rows.size(); ++i) {
    if (int(i) == except || rows[i].fecha != date) continue;
    if constexpr (requires { rows[i].firme; }) {
      if (firmOnly && !rows[i].firme) continue;
    }
    return true;
  }
  return false;
}

// The questions every sanction and observation save asks once its checks
// have passed: another row on the same date, then the weekend. False
// refuses.
bool dateQuestions(const Screen& s, const QDate& date, bool sameDate, const QString& what, int* focus, int dateId) {
  // Both questions send focus back to the date field when the answer is no.
  auto refuse = [&] {
    if (focus) *focus = dateId;
    return false;
  };
  // The same-date question comes first; a no ends the save before the weekend is asked about.
  if (sameDate && !MsgYesNo(u"El Alumno " + s.name() + u" ya registra " + what +
                            u" en la fecha ingresada\r\nIgualmente, desea registrar la Novedad?"))
    return refuse();
  // An empty text from weekendQuestion means the date needs no question.
  if (const QString weekend = weekendQuestion(date); !weekend.isEmpty() && !MsgYesNo(weekend)) return refuse();
  return true;
}

const QString kAccumulation = QStringLiteral("ACUMULACIÓN DE OBSERVACIONES");

// The columns of an accumulation row, in the same order as the values write builds for each
// inserted row.
QStringList sanctionColumns() {
  return {QStringLiteral("colegio"), QStringLiteral("codigo"), QStringLiteral("fecha"),    QStringLiteral("motivo"),
          QStringLiteral("cantidad"), QStringLiteral("parte"), QStringLiteral("firme"), QStringLiteral("proceso"),
          QStringLiteral("usuario_q")};
}

// The rows of quantity 0 that wait for conversion.
bool waiting(const ListedSanction& r) { return !r.proceso && r.cantidad == 0; }

}  // namespace

// The term of each date comes from SACATRI for the level, and schoolYearBound adds the year
// condition on s.fecha. The date-then-rowid order is the order in which accumulationOf groups
// rows.
QString sanctionsSql(const Screen& screen) {
  return u"SELECT s.sql_rowid,s.fecha," + SACATRI(QStringLiteral("s"), screen.level) +
         u" AS etapa,s.cantidad,s.motivo,s.parte,s.firme,s.proceso,s.observa FROM sancion s WHERE s.colegio=" +
         sqlLiteral(screen.school) + u" and s.codigo=" + sqlLiteral(screen.studentCode()) +
         grading::schoolYearBound(screen.year, QStringLiteral("s.fecha")) + u" ORDER BY s.fecha,s.sql_rowid";
}

// The values fill ListedSanction in the order of its members, so the two must stay aligned.
void takeSanctions(const kit::db::Query& list, std::vector<ListedSanction>& rows) {
  rows.clear();
  for (const kit::db::Record& r : list.records())
    rows.push_back({r.value(QStringLiteral("sql_rowid")).toLongLong(), r.value(QStringLiteral("fecha")).toDate(),
                    r.value(QStringLiteral("etapa")).toInt(), r.value(QStringLiteral("cantidad")).toInt(),
                    r.value(QStringLiteral("motivo")).toString(), r.value(QStringLiteral("parte")).toInt(),
                    r.value(QStringLiteral("firme")).toBool(), r.value(QStringLiteral("proceso")).toBool(),
                    r.value(QStringLiteral("observa")).toString()});
}

// No year bound here: every observation of the student at the school is listed.
QString observationsSql(const Screen& screen) {
  return u"SELECT sql_rowid,fecha,suceso,intervencion,registro,docente FROM observaciones WHERE " + ofStudent(screen) +
         u" ORDER BY fecha,sql_rowid";
}

void takeObservations(const kit::db::Query& list, std::vector<ListedObservation>& rows) {
  rows.clear();
  for (const kit::db::Record& r : list.records())
    rows.push_back({r.value(QStringLiteral("sql_rowid")).toLongLong(), r.value(QStringLiteral("fecha")).toDate(),
                    r.value(QStringLiteral("suceso")).toString(), r.value(QStringLiteral("intervencion")).toString(),
                    r.value(QStringLiteral("registro")).toString(), r.value(QStringLiteral("docente")).toString()});
}

// rows is cleared first, so a failed read leaves an empty list.
bool readSanctions(kit::db::Server& server, const Screen& screen, std::vector<ListedSanction>& rows) {
  rows.clear();
  auto q = server.query(sanctionsSql(screen));
  if (!q->ok()) return false;
  takeSanctions(*q, rows);
  return true;
}

bool readObservations(kit::db::Server& server, const Screen& screen, std::vector<ListedObservation>& rows) {
  rows.clear();
  auto q = server.query(observationsSql(screen));
  if (!q->ok()) return false;
  takeObservations(*q, rows);
  return true;
}

// Groups waiting rows in list order: each full group of `every` adds its ids to converted and its
// last row's date to dates, and a remainder stays waiting. For example, with every 3 and five
// waiting rows, the first three convert under the third one's date and two remain. An every of 0
// or less gives nothing.
Accumulation accumulationOf(const std::vector<ListedSanction>& rows, int every) {
  Accumulation out;
  if (every <= 0) return out;
  std::vector<qlonglong> collected;
  for (const ListedSanction& r : rows) {
    if (!waiting(r)) continue;
    collected.push_back(r.sql_rowid);
    if (int(collected.size()) < every) continue;
    out.converted.insert(out.converted.end(), collected.begin(), collected.end());
    out.dates.push_back(r.fecha);
    collected.clear();
  }
  return out;
}

// Only firm rows count, whether processed or not.
int CUENTASANCION(const std::vector<ListedSanction>& rows) {
  int total = 0;
  for (const ListedSanction& r : rows)
    if (r.firme) total += r.cantidad;
  return total;
}

// Returns indices into rows, not row ids, of the rows that are neither firm nor processed.
std::vector<int> unfirmRows(const std::vector<ListedSanction>& rows) {
  std::vector<int> out;
  for (size_t i = 0; i < rows.size(); ++i)
    if (!rows[i].firme && !rows[i].proceso) out.push_back(int(i));
  return out;
}

int indexOfRow(const std::vector<ListedSanction>& rows, qlonglong rowId) {
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].sql_rowid == rowId) return int(i);
  return -1;
}

int indexOfRow(const std::vector<ListedObservation>& rows, qlonglong rowId) {
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].sql_rowid == rowId) return int(i);
  return -1;
}

// This and deleteRefusal run the same registrationOpen test and differ only in their text.
QString sanctionRefusal(const Screen& screen) {
  if (registrationOpen(screen)) return QString();
  return QStringLiteral(
      "La fecha de Registración de Sanciones ha expirado para su Establecimiento, Asignatura y Curso seleccionado - "
      "Verifique...");
}

QString deleteRefusal(const Screen& screen) {
  if (registrationOpen(screen)) return QString();
  return QStringLiteral(
      "La fecha de Registración de Sanciones/Observaciones ha expirado para su Establecimiento, Asignatura y Curso "
      "seleccionado - Verifique...");
}

// A limit of 0 or less means none is set. With a limit of 5, a firm total of 5 or more gives the
// text and 4 gives none.
QString maximumText(const Screen& screen, int firmTotal) {
  const int limit = levelInt(screen, QStringLiteral("t_sancion"));
  if (limit <= 0 || firmTotal < limit) return QString();
  return u"El Alumno " + screen.name() +
         u" registra el máximo de Sanciones permitidas,\r\ndebería colocar al mismo en Condición de LIBRE";
}

QString noLimitText() {
  return QStringLiteral(
      "El Nivel no tiene fijado un máximo de Sanciones permitidas: no corresponde colocar al Alumno en Condición de "
      "LIBRE por Sanciones...");
}

// ---------------------------------------------------------------------------

SanctionEdit::SanctionEdit(const Screen& screen, std::vector<ListedSanction>& rows, int row)
    : screen_(screen), rows_(rows), row_(row) {
  // A new row starts at the screen's date; an existing one copies its fields from rows_[row_],
  // which must then be in range.
  date = screen.today;
  if (!adding()) {
    const ListedSanction& r = rows_[size_t(row_)];
    date = r.fecha;
    cantidad = r.cantidad;
    motivo = r.motivo;
    parte = r.parte;
  }
}

QString SanctionEdit::title() const { return actionWord(adding()) + u" de Sanciones/Observaciones del Alumno"; }

// The level's t_sancion; 0 or less means no limit is set.
int SanctionEdit::limit() const { return levelInt(screen_, QStringLiteral("t_sancion")); }

// Leaves out the edited row, so its stored quantity is not counted alongside the new one.
int SanctionEdit::othersFirm() const {
  int total = 0;
  for (size_t i = 0; i < rows_.size(); ++i)
    if (int(i) != row_ && rows_[i].firme) total += rows_[i].cantidad;
  return total;
}

// The quantity that conversion will add: for example, with every 3, quantity 2 and seven waiting
// rows, 7/3 gives 2 groups and 2*2 gives 4.
int SanctionEdit::accumulating() const {
  const int every = levelInt(screen_, QStringLiteral("obssan")), quantity = levelInt(screen_, QStringLiteral("acuobssan"));
  if (every <= 0 || quantity <= 0) return 0;
  // The rows as the save leaves them: a new row is written converted, a
  // modified one keeps its own state with the new quantity.
  int count = 0;
  for (size_t i = 0; i < rows_.size(); ++i) {
    ListedSanction r = rows_[i];
    if (int(i) == row_) r.cantidad = cantidad;
    if (waiting(r)) ++count;
  }
  return count / every * quantity;
}

// Offered once the others plus this quantity reach the limit: with limit 5, others 3 and cantidad
// 2, 5 >= 5 qualifies.
bool SanctionEdit::libreEnabled() const { return limit() > 0 && othersFirm() + cantidad >= limit(); }

// On a refusal, focus receives the field to return to.
SaveResult SanctionEdit::GRABSANW(kit::db::Server& server, bool withLibre, int* focus) {
  auto refuse = [&](int field) {
    if (focus) *focus = field;
    return SaveResult::Refused;
  };
  const Screen& s = screen_;
  // Every check that can refuse comes before the questions that confirm.
  if (withLibre && limit() <= 0) {
    MsgStop(noLimitText());
    return refuse(Quantity);
  }
  if (const QString bad = dateRefusal(s, date, true); !bad.isEmpty()) {
    MsgStop(bad);
    return refuse(Date);
  }
  if (motivo.trimmed().isEmpty()) {
    MsgStop(QStringLiteral("El Motivo de la Sanción/Observación, no debe estar en blanco..."));
    return refuse(Reason);
  }
  if (cantidad < 0 || cantidad > 99 || parte < 0 || parte > 999) {
    MsgStop(QStringLiteral("La Cantidad debe estar entre 0 y 99 y el Parte entre 0 y 999..."));
    // When both values are out of range, focus goes to the quantity.
    return refuse(cantidad < 0 || cantidad > 99 ? Quantity : Report);
  }
  // A limit of 0 is no limit set. What the save's accumulation of
  // observations adds counts as well.
  if (limit() > 0 && cantidad + othersFirm() + accumulating() > limit()) {
    // Reaching the limit exactly passes. With limit 5, others 3, cantidad 2 and an accumulation of
    // 2, the total of 7 is over 5 and is refused.
    MsgInfo(u"El Alumno " + s.name() +
                u" no puede registrar más de las Sanciones permitidas por Reglamento,\r\ndebería revisar la Cantidad aplicada...",
            QStringLiteral("Información"));
    return refuse(Quantity);
  }
  // The exam business as it stands now (the transaction reads it again).
  if (withLibre && CTROLANOTA(server, s.school, s.studentCode())) return refuse(SaveLibre);
  // Asked only after the exam gate passes, so pending business stops the save before this
  // question.
  if (withLibre && !MsgYesNo(QStringLiteral("Está seguro que desea colocar en Condición de Libre al Alumno?")))
    return refuse(SaveLibre);
  // Only firm rows on the same date raise the question.
  if (!dateQuestions(s, date, otherOnDate(rows_, row_, date, true), QStringLiteral("Sanciones/Observaciones"), focus, Date))
    return SaveResult::Refused;
  // write refuses only when the gate read in its transaction finds pending business, so focus
  // moves to the libre save.
  const SaveResult saved = write(server, withLibre);
  if (saved == SaveResult::Refused && focus) *focus = SaveLibre;
  return saved;
}

SaveResult SanctionEdit::write(kit::db::Server& server, bool withLibre) {
  const Screen& s = screen_;
  // 0 for a new row; replaced below by the id that the insert answers with.
  qlonglong saved = adding() ? 0 : rows_[size_t(row_)].sql_rowid;
  // Kind S gives libre by sanctions, status character '3'.
  LibreStep libre({s.school, s.year, s.teacher, s.student, s.level, date, u'S'});
  // every and quantity are the same level values that accumulating() uses.
  const int every = levelInt(s, QStringLiteral("obssan")), quantity = levelInt(s, QStringLiteral("acuobssan"));
  std::unique_ptr<kit::db::Query> list;
  const shell::SaveOutcome outcome = shell::saveOrRefuse(server, [&] {
    // First exchange: the row, the libre reads and the list read again;
    // second: the accumulation (found in that list) and the libre writes.
    QStringList first;
    // firme and proceso are staged with true values next to the row's own columns.
    const int idAt = stageRow(server, s, QStringLiteral("sancion"),
                              {QStringLiteral("fecha"), QStringLiteral("motivo"), QStringLiteral("cantidad"),
                               QStringLiteral("parte"), QStringLiteral("usuario_q")},
                              {date, oneLine(motivo), cantidad, parte, s.teacher}, saved, first,
                              {QStringLiteral("firme"), QStringLiteral("proceso")}, {true, true});
    // A -2 from stageRow fails the save; a non-negative idAt is the position of the answer whose
    // first value is the new row id.
    if (idAt == -2) return shell::SaveOutcome::Failed;
    if (withLibre) libre.addReads(first);
    // The list read is appended last, so answers.back() is it; the libre reads sit before it, at
    // gateAt_.
    first << sanctionsSql(s);
    auto answers = server.batch(first);
    for (const auto& q : answers)
      if (!q->ok()) return shell::SaveOutcome::Failed;
    if (idAt >= 0) saved = answers[size_t(idAt)]->value(0).toLongLong();
    list = std::move(answers.back());
    // take runs only once every answer is ok; pending exam business ends the save as refused
    // before any second exchange.
    if (withLibre && !libre.take(answers)) return shell::SaveOutcome::Refused;

    QStringList second;
    std::vector<ListedSanction> now;
    // The conversion is computed on the list read inside the transaction, which already holds this
    // save's row.
    takeSanctions(*list, now);
    // An acuobssan of 0 or less turns conversion off.
    const Accumulation accumulation = quantity > 0 ? accumulationOf(now, every) : Accumulation();
    if (!accumulation.converted.empty()) {
      QStringList ids;
      for (qlonglong id : accumulation.converted) ids << sqlLiteral(id);
      std::vector<QVariantList> inserted;
      for (const QDate& d : accumulation.dates)
        inserted.push_back({s.school, s.studentCode(), d, kit::db::memo(kAccumulation), quantity, 0, true, true,
                            s.teacher});
      // Converted rows get proceso=1, so they stop waiting and are never grouped again.
      second << u"UPDATE sancion SET proceso=1 WHERE " + ofStudent(s) + u" and sql_rowid IN (" + ids.join(u',') + u')'
             << server.insertStatement(QStringLiteral("sancion"), sanctionColumns(), inserted);
      // An empty insert text from the server fails the save.
      if (second.back().isEmpty()) return shell::SaveOutcome::Failed;
    }
    if (withLibre && !libre.addWrites(server, second)) return shell::SaveOutcome::Failed;
    // Nothing to write, so the list from the first exchange stands.
    if (second.isEmpty()) return shell::SaveOutcome::Saved;
    // The list is read again only after a conversion; the libre writes do not touch sancion.
    const bool rereads = !accumulation.converted.empty();
    if (rereads) second << sanctionsSql(s);
    auto written = server.batch(second);
    for (const auto& q : written)
      if (!q->ok()) return shell::SaveOutcome::Failed;
    if (rereads) list = std::move(written.back());
    return shell::SaveOutcome::Saved;
  });
  // Only libre.take refuses inside the lambda, so pendingText holds the reason.
  if (outcome == shell::SaveOutcome::Refused) {
    MsgStop(libre.pendingText());
    return SaveResult::Refused;
  }
  if (outcome != shell::SaveOutcome::Saved) return SaveResult::Failed;
  savedRow_ = saved;
  // rows_ is replaced by the list read in the transaction, so indices held by the caller may now
  // point at other rows.
  takeSanctions(*list, rows_);
  if (!withLibre) return SaveResult::Saved;
  // SavedNotLibre means the row was saved but a later novelty kept the libre status from being
  // written.
  return libre.result() == LibreResult::Written ? SaveResult::SavedLibre : SaveResult::SavedNotLibre;
}

// ---------------------------------------------------------------------------

ObservationEdit::ObservationEdit(const Screen& screen, std::vector<ListedObservation>& rows, int row)
    : screen_(screen), rows_(rows), row_(row) {
  date = screen.today;
  // A new observation starts with 50 blanks in docente; the value is trimmed on save.
  docente = QString(50, u' ');
  if (!adding()) {
    const ListedObservation& r = rows_[size_t(row_)];
    date = r.fecha;
    suceso = r.suceso;
    intervencion = r.intervencion;
    registro = r.registro;
    docente = r.docente;
  }
}

QString ObservationEdit::title() const { return actionWord(adding()) + u" de Observaciones del Alumno"; }

// Follows the sanction order: refusals first, then the date questions, then one exchange that
// writes the row and reads the list back.
SaveResult ObservationEdit::GRABOBSW(kit::db::Server& server, int* focus) {
  const Screen& s = screen_;
  if (const QString bad = dateRefusal(s, date, false); !bad.isEmpty()) {
    MsgStop(bad);
    if (focus) *focus = Date;
    return SaveResult::Refused;
  }
  if (suceso.trimmed().isEmpty()) {
    MsgStop(QStringLiteral("El Suceso de la Observación, no debe estar en blanco..."));
    if (focus) *focus = Event;
    return SaveResult::Refused;
  }
  // Any observation on the same date raises the question, firm or not.
  if (!dateQuestions(s, date, otherOnDate(rows_, row_, date, false), QStringLiteral("Observaciones"), focus, Date))
    return SaveResult::Refused;
  const QStringList columns{QStringLiteral("fecha"), QStringLiteral("suceso"), QStringLiteral("intervencion"),
                            QStringLiteral("registro"), QStringLiteral("docente"), QStringLiteral("usuario_q")};
  // Every text is flattened to one line and passed through kit::db::memo; docente is trimmed.
  const QVariantList values{date,
                            kit::db::memo(oneLine(suceso)),
                            kit::db::memo(oneLine(intervencion)),
                            kit::db::memo(oneLine(registro)),
                            docente.trimmed(),
                            s.teacher};
  qlonglong saved = adding() ? 0 : rows_[size_t(row_)].sql_rowid;
  std::unique_ptr<kit::db::Query> list;
  // A false return fails the save; saved and list are used only after success.
  const bool ok = shell::saveInTransaction(server, [&] {
    QStringList statements;
    const int idAt = stageRow(server, s, QStringLiteral("observaciones"), columns, values, saved, statements);
    if (idAt == -2) return false;
    statements << observationsSql(s);
    auto answers = server.batch(statements);
    for (const auto& q : answers)
      if (!q->ok()) return false;
    if (idAt >= 0) saved = answers[size_t(idAt)]->value(0).toLongLong();
    list = std::move(answers.back());
    return true;
  });
  if (!ok) return SaveResult::Failed;
  savedRow_ = saved;
  takeObservations(*list, rows_);
  return SaveResult::Saved;
}

namespace {

// The closing window and the question of a delete; false refuses.
bool mayDelete(const Screen& screen, const QString& question) {
  if (const QString refusal = deleteRefusal(screen); !refusal.isEmpty()) {
    MsgStop(refusal);
    return false;
  }
  return MsgYesNo(question);
}

}  // namespace

Deletion BA_SANCW(kit::db::Server& server, const Screen& screen, std::vector<ListedSanction>& rows, int row) {
  // An out-of-range row, a closed window or a no answer keeps everything unchanged.
  if (row < 0 || size_t(row) >= rows.size() ||
      !mayDelete(screen, QStringLiteral("Desea borrar la Sanción/Observación selecionada?")))
    return Deletion::Kept;
  std::unique_ptr<kit::db::Query> list;
  const Deletion done =
      deleteListed(server, screen, QStringLiteral("sancion"), rows[size_t(row)].sql_rowid, sanctionsSql(screen),
                   QStringLiteral("La Sanción/Observación seleccionada ya había sido eliminada por otro usuario."), list);
  // The list is taken again whenever deleteListed reports anything other than Kept.
  if (done != Deletion::Kept) takeSanctions(*list, rows);
  return done;
}

Deletion BA_SANCW(kit::db::Server& server, const Screen& screen, std::vector<ListedObservation>& rows, int row) {
  if (row < 0 || size_t(row) >= rows.size() ||
      !mayDelete(screen, QStringLiteral("Desea borrar la Observación selecionada?")))
    return Deletion::Kept;
  std::unique_ptr<kit::db::Query> list;
  const Deletion done = deleteListed(
      server, screen, QStringLiteral("observaciones"), rows[size_t(row)].sql_rowid, observationsSql(screen),
      QStringLiteral("La Observación seleccionada ya había sido eliminada por otro usuario."), list);
  // As for sanctions: the list is refreshed whenever deleteListed reports anything other than
  // Kept.
  if (done != Deletion::Kept) takeObservations(*list, rows);
  return done;
}

}  // namespace attendance
