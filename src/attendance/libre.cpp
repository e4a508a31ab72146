/*
 * Reads and writes a student's libre status against the novelty log (novealu), the exam rows, the
 * student row, the member charges and the grade rows. Each read has a function that builds its SQL
 * and one that takes its answer, so a caller can run it at once (LIBRES_0, examGateText with a
 * server, DEVLIBNOV) or send the SQL inside a batch. writeLibre first asks DEVLIBNOV for a later
 * libre, K or U novelty since the level's start, and only then sends libreStatements in one batch.
 * LibreStep splits the same work across a save's two exchanges and must be called as addReads,
 * then take, then addWrites, with gateAt_ tying the reads to their answers.
 */
#include "attendance/libre.h"

#include "gradebook/opening.h"
#include "kit/db/literal.h"
#include "kit/db/server.h"
#include "kit/gui/messages.h"
#include "shell/session.h"

namespace attendance {

using kit::db::sqlLiteral;

namespace {

// The filter on one student's rows at one school, with both values passed through sqlLiteral.
QString ofStudent(const QString& school, const QString& student) {
  return u"colegio=" + sqlLiteral(school) + u" and codigo=" + sqlLiteral(student);
}

// The date as yyyyMMdd digits, compared unquoted with fecha in the SQL.
QString dateNumber(const QDate& date) { return date.toString(QStringLiteral("yyyyMMdd")); }

}  // namespace

// Case and surrounding blanks are ignored; any other tipo, a blank one included, reads as a move
// to another school.
QString reasonText(const QString& tipo) {
  const QString t = tipo.trimmed().toUpper();
  if (t == u"A") return QStringLiteral("LIBRE POR ABANDONO");
  if (t == u"F") return QStringLiteral("LIBRE POR FALTAS");
  if (t == u"S") return QStringLiteral("LIBRE POR SANCIONES");
  if (t == u"M") return QStringLiteral("FALLECIMIENTO");
  if (t == u"D") return QStringLiteral("LIBRE POR CLAUSTRO DOCENTE");
  return QStringLiteral("PASE A OTRO COLEGIO");
}

// Latest by date, with ties on the same day broken by the higher sql_rowid; one row at most.
QString latestNoveltySql(const QString& school, const QString& student) {
  return u"SELECT sql_rowid,fecha,tipo,libre FROM novealu WHERE " + ofStudent(school, student) +
         u" ORDER BY fecha DESC,sql_rowid DESC LIMIT 1";
}

// status is reset first, so an empty answer leaves any false and every field empty; reason is
// built only when libre is set.
void takeLatestNovelty(const kit::db::Query& latest, NoveltyStatus& status) {
  status = NoveltyStatus();
  if (latest.isEmpty()) return;
  status.any = true;
  status.tipo = latest.value(QStringLiteral("tipo")).trimmed();
  status.fecha = latest.value(QStringLiteral("fecha")).toDate();
  status.libre = latest.value(QStringLiteral("libre")).toBool();
  if (status.libre)
    status.reason = reasonText(status.tipo) + u"-Fecha: " + status.fecha.toString(QStringLiteral("dd-MM-yyyy"));
}

// status is cleared before q is tested, so a failed read also leaves it empty.
bool LIBRES_0(kit::db::Server& server, const QString& school, const QString& student, NoveltyStatus& status) {
  auto q = server.query(latestNoveltySql(school, student));
  status = NoveltyStatus();
  if (!q->ok()) return false;
  takeLatestNovelty(*q, status);
  return true;
}

// Only the first unsat exam row (rindio=0) by sql_rowid is needed, leaving out nroacta '9999' and
// denacta '99'.
QString examGateSql(const QString& school, const QString& student) {
  return u"SELECT nroacta FROM examenes WHERE " + ofStudent(school, student) +
         u" and nroacta<>'9999' and denacta<>'99' and rindio=0 ORDER BY sql_rowid LIMIT 1";
}

// A failed or empty answer gives no text, so only the failed flag tells a failure apart. An
// nroacta of 0 gives the registration text, and any other value gives the exam record text.
QString examGateText(const kit::db::Query& pending) {
  if (!pending.ok() || pending.isEmpty()) return QString();
  if (pending.value(QStringLiteral("nroacta")).toLongLong() == 0)
    return QStringLiteral(
        "El Alumno registra inscripción para Examen al menos en una Materia\r\n"
        "Debe anular el Permiso antes de registrar la NOVEDAD!!");
  return QStringLiteral(
      "El Alumno está incluído al menos en algún Acta de Examen\r\n"
      "Debe registrar las notas de ésas actas antes de registrar la NOVEDAD!!");
}

// failed is set before the text is built; on a failed read the text is empty as well.
QString examGateText(kit::db::Server& server, const QString& school, const QString& student, bool* failed) {
  auto q = server.query(examGateSql(school, student));
  if (failed) *failed = !q->ok();
  return examGateText(*q);
}

// True both when the gate read fails and when business is pending; false only after a successful
// read that found nothing.
bool CTROLANOTA(kit::db::Server& server, const QString& school, const QString& student) {
  QString text;
  // A read of the save: its failure is told by the save's message.
  if (!shell::readForSave([&] {
        bool failed = false;
        text = examGateText(server, school, student, &failed);
        return !failed;
      }))
    return true;
  if (text.isEmpty()) return false;
  kit::gui::MsgStop(text);
  return true;
}

// An invalid date drops the date bound, so any libre, K or U novelty counts. The bound is strict,
// so a novelty on the date itself is not later.
QString laterNoveltySql(const QString& school, const QString& student, const QDate& after) {
  const QString dated = after.isValid() ? u" and fecha>" + dateNumber(after) : QString();
  return u"SELECT sql_rowid FROM novealu WHERE " + ofStudent(school, student) + dated +
         u" and (libre<>0 or tipo IN ('K','U')) ORDER BY sql_rowid LIMIT 1";
}

// The sign carries the answer: -1 failed read, 0 none, otherwise the first matching sql_rowid.
// writeLibre relies on this.
qlonglong DEVLIBNOV(kit::db::Server& server, const QString& school, const QString& student, const QDate& after) {
  auto q = server.query(laterNoveltySql(school, student, after));
  if (!q->ok()) return -1;
  return q->isEmpty() ? 0 : q->value(QStringLiteral("sql_rowid")).toLongLong();
}

// Any kind other than F, A or S gives a null QChar, which libreStatements takes as a refusal.
QChar libreCharacter(QChar kind) {
  if (kind == u'F') return u'1';
  if (kind == u'A') return u'2';
  if (kind == u'S') return u'3';
  return QChar();
}

namespace {

// The first character of the trimmed level code, null when blank; gradebook::gradeTable picks the
// table from it.
QChar levelOf(const LibreWrite& libre) {
  const QString code = libre.level.value(QStringLiteral("codigo")).trimmed();
  return code.isEmpty() ? QChar() : code.at(0);
}

QString studentOf(const LibreWrite& libre) { return libre.student.value(QStringLiteral("codigo")).toString(); }

QDate levelStart(const LibreWrite& libre) { return libre.level.value(QStringLiteral("inicio")).toDate(); }

}  // namespace

// An empty list means refusal: no grade table, a null status character, an invalid date, or an
// insert the server could not build.
QStringList libreStatements(kit::db::Server& server, const LibreWrite& libre) {
  const QString table = gradebook::gradeTable(levelOf(libre));
  const QChar status = libreCharacter(libre.kind);
  if (table.isEmpty() || status.isNull() || !libre.date.isValid()) return {};
  const QString student = studentOf(libre);
  QStringList out;
  out << server.insertStatement(QStringLiteral("novealu"),
                                {QStringLiteral("colegio"), QStringLiteral("codigo"), QStringLiteral("fecha"),
                                 QStringLiteral("tipo"), QStringLiteral("libre"), QStringLiteral("curso"),
                                 QStringLiteral("usuario_q")},
                                {{libre.school, student, libre.date, QString(libre.kind), true, QString(12, u' '),
                                  libre.teacher}});
  // An empty insert text drops the whole list, so no partial set of statements is ever returned.
  if (out.front().isEmpty()) return {};

  // Status and, for a member, the date of leaving in one statement; a NULL
  // or short `cursado` is padded to two characters before the status.
  const bool member = libre.student.value(QStringLiteral("asociado")).toBool();
  const QString byRow = u" WHERE sql_rowid=" + sqlLiteral(libre.student.value(QStringLiteral("sql_rowid")).toLongLong()) +
                        u" and " + ofStudent(libre.school, student);
  // The status lands at position 3: a cursado of 'X' pads to 'X ' and becomes 'X 1' for kind F; a
  // NULL gives two blanks and then the status.
  QString update = u"UPDATE alumnos SET cursado=CONCAT(RPAD(IFNULL(LEFT(cursado,2),''),2,' '),'" + QString(status) +
                   u"'),usuario_q=" + sqlLiteral(libre.teacher);
  if (member) update += u",fechabaja=" + sqlLiteral(libre.date);
  out << update + byRow;
  // For a member, this year's unpaid, nonzero charges after the libre month are zeroed; for
  // example, a libre in month 6 clears month 7 onward.
  if (member)
    out << u"UPDATE deu_soc SET importe=0,anulado=NULL,usuario_q=" + sqlLiteral(libre.teacher) + u" WHERE " +
               ofStudent(libre.school, student) + u" and ano=" + QString::number(libre.year) +
               u" and cuota<>0 and pago=0 and mes>" + QString::number(libre.date.month());
  // Only unprocessed grade rows (proceso=0) change: definitiva is cleared and condicion becomes
  // 'LIB.' for this year's rows and 'P.LIB.' for rows of other years.
  out << u"UPDATE " + table + u" SET definitiva=0,condicion=IF(c_lectivo=" + QString::number(libre.year) +
             u",'LIB.','P.LIB.'),usuario_q=" + sqlLiteral(libre.teacher) + u" WHERE " +
             ofStudent(libre.school, student) + u" and proceso=0";
  return out;
}

// The later-novelty read is bounded by the level's inicio, so a libre, K or U novelty already in
// this cycle gives AlreadyLibre and nothing is written.
LibreResult writeLibre(kit::db::Server& server, const LibreWrite& libre) {
  const qlonglong later = DEVLIBNOV(server, libre.school, studentOf(libre), levelStart(libre));
  if (later < 0) return LibreResult::Failed;
  if (later > 0) return LibreResult::AlreadyLibre;
  const QStringList statements = libreStatements(server, libre);
  if (statements.isEmpty()) return LibreResult::Failed;
  // Any failed answer reports Failed; undoing earlier statements of the batch is left to the
  // caller's transaction.
  for (const auto& q : server.batch(statements))
    if (!q->ok()) return LibreResult::Failed;
  return LibreResult::Written;
}

// take expects the gate answer at gateAt_ and the later-novelty answer right after it, so nothing
// may be appended between these two reads.
void LibreStep::addReads(QStringList& statements) {
  gateAt_ = int(statements.size());
  statements << examGateSql(libre_.school, studentOf(libre_))
             << laterNoveltySql(libre_.school, studentOf(libre_), levelStart(libre_));
}

// Both answers are read as they stand: a failed gate read gives empty text, and a failed later
// read counts as no later novelty.
bool LibreStep::take(const std::vector<std::unique_ptr<kit::db::Query>>& results) {
  const kit::db::Query& gate = *results.at(size_t(gateAt_));
  const kit::db::Query& later = *results.at(size_t(gateAt_) + 1);
  pending_ = examGateText(gate);
  later_ = later.ok() && !later.isEmpty();
  return pending_.isEmpty();
}

// After a later novelty, nothing is appended and true is returned, so result() reports
// AlreadyLibre; otherwise false means libreStatements refused.
bool LibreStep::addWrites(kit::db::Server& server, QStringList& statements) {
  if (later_) return true;
  const QStringList writes = libreStatements(server, libre_);
  statements += writes;
  return !writes.isEmpty();
}

QString alreadyLibreText(const QString& name) {
  return u"La novedad quedó registrada, pero el Alumno " + name +
         u" ya tiene una novedad posterior al inicio del ciclo lectivo (libre, K o U): no se registró la condición de LIBRE.";
}

}  // namespace attendance
