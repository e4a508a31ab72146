/*
 * Reads and saves a student's enrolment. It builds the SQL for the student list, for the data of
 * one student's enrolment form, and for the enrolment and cancellation saves. Reads go through one
 * `server.query` or one `server.batch`, whose answers are taken by their position in the statement
 * list. `checkEnrolment` runs the dialog's checks and questions before `writeEnrolment`;
 * `GR_MATRI` chains the two, and `ANULA_MATRICULA` asks before `writeCancellation`. Both writes go
 * through `saveLocked`, which locks the student row, builds the writes from what it read under the
 * lock, and reads the student back. Money is held in memory as integral hundredths.
 */
#include "enrolment/enrolment.h"

#include <algorithm>

#include "grading/context.h"
#include "kit/db/literal.h"
#include "kit/db/server.h"
#include "kit/db/writes.h"
#include "kit/gui/messages.h"
#include "shell/session.h"
#include "students/fees.h"

namespace enrolment {

using kit::db::Record;
using kit::db::Records;
using kit::db::Server;
using kit::db::sqlLiteral;

namespace {

// The title of every message box raised in this file.
const QString kAttention = QStringLiteral("Atención");
// Shown in both previous-course fields when there is no earlier enrolment of the level, or the
// student has no `clave`.
const QString kNoData = QStringLiteral("NO EXISTEN DATOS");

QString n(qlonglong v) { return QString::number(v); }

// Database amounts arrive as doubles and are held as hundredths from here on, so the fee rules
// compare whole numbers.
qlonglong hundredthsOf(const kit::db::Value& v) { return students::hundredthsOf(v.toDouble()); }

// The level comes from `clave` and falls back to the pre-enrolment course `preinscur` only when
// `clave` is empty. A student with neither gets the level of an empty key, and that level is what
// the previous-enrolment lookup matches against.
QString levelOf(const Record& student) {
  const CourseKey clave(student.value(QStringLiteral("clave")).toString());
  if (!clave.isEmpty()) return QString(clave.level());
  return QString(CourseKey(student.value(QStringLiteral("preinscur")).toString()).level());
}

// The student's condition on every write: school and student.
QString studentTest(const QString& school, const QString& student) {
  return u"colegio=" + sqlLiteral(school) + u" AND codigo=" + sqlLiteral(student);
}

// The student's fee rows of the school year. The saves read them `locked`
// with the student's locking read and write by what they read, so a payment
// recorded meanwhile by another session waits for their commit.
QString feeRowsSql(const QString& who, int schoolYear, bool locked = false) {
  // Ordering by month, then `cuota`, then row id gives the rows the same order on every read, both
  // the form's read and the locked one.
  return u"SELECT sql_rowid,mes,cuota,categoria,importe,pago,anulado FROM deu_soc WHERE " + who + u" AND ano=" +
         n(schoolYear) + u" ORDER BY mes,cuota,sql_rowid" + (locked ? QStringLiteral(" FOR UPDATE") : QString());
}
// Each fee row becomes a `FeeRow`. A null `anulado` gives a false flag and 0 hundredths. A
// non-null `anulado` sets the flag and keeps its amount, so a taken charge stays apart from an
// ordinary one even when its stored `importe` is 0. `categoria` is trimmed before it is compared.
std::vector<FeeRow> feeRowsOf(const Records& records) {
  std::vector<FeeRow> rows;
  for (const Record& f : records) {
    const kit::db::Value anulado = f.value(QStringLiteral("anulado"));
    rows.push_back({f.value(QStringLiteral("mes")).toInt(), f.value(QStringLiteral("cuota")).toBool(),
                    hundredthsOf(f.value(QStringLiteral("importe"))), hundredthsOf(f.value(QStringLiteral("pago"))),
                    !anulado.isNull(), anulado.isNull() ? 0 : hundredthsOf(anulado),
                    f.value(QStringLiteral("categoria")).trimmed(), f.value(QStringLiteral("sql_rowid")).toLongLong()});
  }
  return rows;
}

// The student's row as the list reads it.
QString studentSql(const QString& school, qlonglong rowId) {
  // The school test goes along with the row id, so a row id from another school reads nothing.
  // `saveLocked` also uses this statement to read the student back after the writes.
  return u"SELECT sql_rowid,codigo,nombre,sexo,clave,cursado,borra,preinscri,preinscur,num_mat,"
         u"fecing,asociado,categoria,cobrador,fechaalta,fechabaja,titular_recibo FROM alumnos WHERE "
         u"sql_rowid=" +
         n(rowId) + u" AND colegio=" + sqlLiteral(school);
}

// `inicio` and `final` are the date bounds that `checkEnrolment` holds the enrolment date to.
QString levelsSql(const QString& school) {
  return u"SELECT sql_rowid,codigo,nombre,nomabrevia,legajo,inicio,final,direcole,c_mat_repi FROM niveles WHERE "
         u"colegio=" +
         sqlLiteral(school) + u" ORDER BY codigo";
}

// A name comes back only for a user with at least one course in `c_prece`. If the user has several
// `prece` rows, the lowest row id wins.
QString preceptorSql(const QString& school, const QString& user) {
  return u"SELECT p.nombre FROM prece p WHERE p.colegio=" + sqlLiteral(school) + u" AND p.codigo=" + sqlLiteral(user) +
         u" AND EXISTS (SELECT 1 FROM c_prece c WHERE c.colegio=p.colegio AND c.codigo=p.codigo) ORDER BY "
         u"p.sql_rowid LIMIT 1";
}

using Answers = std::vector<std::unique_ptr<kit::db::Query>>;

// `std::all_of` over an empty list is true, so a batch with no statements counts as ok.
bool allOk(const Answers& answers) {
  return std::all_of(answers.begin(), answers.end(), [](const auto& q) { return q->ok(); });
}

// One transaction in three exchanges: the student row locked and checked
// against what the dialog read, with `reads`; then what `writes` returns to
// send (given the answers of `reads`, from index 0), with the student and
// `along` read again; then the commit. A row changed meanwhile (or reads
// that `writes` refuses) is refused with its own message alone; any other
// failure shows the save's failure message. On success `student` is the row
// as saved. A row as one of the dialog's saves of an unknown outcome left it
// (`unknown`) was stored by that save: what the dialog shows is no longer
// what the writes start from, and the save is refused as made already,
// without blaming anyone.
using Writes = std::function<shell::SaveOutcome(const Answers& read, QStringList& writes)>;
bool saveLocked(Server& server, const QString& school, Record& student, const QStringList& reads, const Writes& writes,
                ReadAlong* along, shell::UnknownSaves<Record>* unknown) {
  // The row id comes from the record the dialog holds. The lock and the read-back both use it
  // together with the school.
  const qlonglong rowId = student.value(QStringLiteral("sql_rowid")).toLongLong();
  Record saved;
  std::vector<Records> alongRows;
  bool storedBefore = false;
  const shell::SaveOutcome outcome = shell::saveOrRefuse(server, [&] {
    // The lock statement goes first so that its answer is at index 0; the caller's `reads` follow
    // it in their own order.
    QStringList first = {u"SELECT clave,cursado FROM alumnos WHERE sql_rowid=" + n(rowId) + u" AND colegio=" +
                         sqlLiteral(school) + u" FOR UPDATE"};
    first << reads;
    Answers read = server.batch(first);
    // One failed answer fails the whole save, before any write is built.
    if (!allOk(read)) return shell::SaveOutcome::Failed;
    kit::db::Query& lock = *read.front();
    // A student row that is gone, or that belongs to another school, is refused as changed
    // meanwhile, since `storedBefore` is still false.
    if (lock.isEmpty()) return shell::SaveOutcome::Refused;
    lock.first();
    // Compares trimmed `clave`, and `cursado` padded with spaces to three characters. A null
    // `cursado` pads to three spaces, so it equals a stored blank value; "A" and "A  " also
    // compare equal.
    const auto same = [&](const Record& row) {
      return lock.value(QStringLiteral("clave")).trimmed() == row.value(QStringLiteral("clave")).trimmed() &&
             lock.value(QStringLiteral("cursado")).toString().leftJustified(3, u' ') ==
                 row.value(QStringLiteral("cursado")).toString().leftJustified(3, u' ');
    };
    // Without `unknown`, the base is the dialog's own record when it matches the locked row, and
    // null otherwise. With `unknown`, `storedAs` chooses which record the locked row matches.
    const Record* base = unknown ? unknown->storedAs(student, same) : same(student) ? &student : nullptr;
    // Set only when the locked row matches a record other than the dialog's own, which is what
    // chooses the stored-before message.
    storedBefore = base && base != &student;
    // A null base (changed meanwhile) and another save's record are both refused here, before
    // anything is written.
    if (base != &student) return shell::SaveOutcome::Refused;
    // The lock's answer is dropped so that `writes` indexes the answers of `reads` from 0.
    read.erase(read.begin());
    // Updates by row id travel in front of the writes.
    server.deferUpdates();
    QStringList sql;
    // A `Refused` or `Failed` result from `writes` ends the exchange with that same outcome.
    if (const shell::SaveOutcome o = writes(read, sql); o != shell::SaveOutcome::Saved) return o;
    // The read-back statement lands just after the writes, at this index; the `along` statements
    // follow it.
    const qsizetype again = sql.size();
    sql << studentSql(school, rowId);
    if (along) sql << along->sql;
    Answers done = server.batch(sql);
    if (!allOk(done)) return shell::SaveOutcome::Failed;
    // Writes that leave the student row unreadable fail the save.
    kit::db::Query& row = *done[size_t(again)];
    if (row.isEmpty()) return shell::SaveOutcome::Failed;
    row.first();
    saved = row.record();
    // The `along` answers are kept in the order of `along->sql`.
    for (size_t i = size_t(again) + 1; i < done.size(); ++i) alongRows.push_back(done[i]->records());
    return shell::SaveOutcome::Saved;
  });
  // `after` is told the outcome whenever the read-back reached the student row, including when the
  // outcome is not `Saved`.
  if (unknown && !saved.isEmpty()) unknown->after(server, outcome == shell::SaveOutcome::Saved, saved);
  if (outcome == shell::SaveOutcome::Refused)
    kit::gui::MsgInfo(storedBefore ? storedBeforeText() : changedMeanwhileText(), kAttention);
  if (outcome != shell::SaveOutcome::Saved) return false;
  // The record and the `along` rows are replaced only on success. A refused or failed save leaves
  // the dialog with what it read.
  student = saved;
  if (along) along->rows = std::move(alongRows);
  return true;
}

}  // namespace

// For example, code 7 with the name "Pérez" gives "7-Pérez".
QString Collector::label() const { return QString::number(code) + u'-' + name; }

// The same builder serves the form's rows in `checkEnrolment` and the rows read under the lock in
// `writeEnrolment`, so both checks run one rule over the same kind of input.
FeeYear feeYearOf(const Record& student, const Context& ctx, std::vector<FeeRow> rows,
                  std::vector<Category> categories) {
  return {std::move(rows),
          ctx.firstMonth,
          ctx.lastMonth,
          Cursado(student.value(QStringLiteral("cursado")).toString()).enrolled(),
          cancelledThisYear(student, ctx.schoolYear),
          student.value(QStringLiteral("categoria")).trimmed(),
          std::move(categories),
          student.value(QStringLiteral("asociado")).toBool()};
}

// Uses the fee rows and categories read when the form opened.
FeeYear StudentData::feeYear(const Record& student, const Context& ctx) const {
  return feeYearOf(student, ctx, fees, categories);
}

// Copies the form's fee fields into the shape `feePlan` takes.
FeeChoice feeChoice(const SaveInput& in) {
  return {in.fees, in.category, in.pays, in.paid, in.amountHundredths};
}

// Shown after a successful cancellation that left payments or paid charges in place.
QString keptPaymentsText() {
  return QStringLiteral(
      "Los pagos y las cuotas con importes cobrados del Ciclo Lectivo se conservan; sólo se eliminaron las cuotas "
      "impagas.");
}

// Shown when a question is answered so that nothing is saved.
QString notSavedText() {
  return QStringLiteral(
      "La matrícula del alumno no fue grabada: verifique el Grado/Curso seleccionado y vuelva a grabar...");
}

// An empty or blank code gives the text for a student with no category; any other code is quoted,
// trimmed, as one that the school no longer lists.
QString withdrawnCategoryText(const QString& code) {
  const QString which = code.trimmed().isEmpty()
                            ? QStringLiteral("El alumno no tiene una categoría de socio")
                            : u"La categoría de socio \"" + code.trimmed() +
                                  u"\" del alumno ya no figura entre las categorías del establecimiento";
  return which + u": elija una de la lista de categorías para registrar las cuotas que adeuda y vuelva a grabar...";
}

QString yearlyOverMonthsText(const QString& code) {
  return u"La categoría de socio \"" + code.trimmed() +
         u"\" es anual y el alumno tiene cuotas mensuales pagadas en el Ciclo Lectivo: una cuota anual cobraría otra "
         u"vez esos meses. Elija una categoría mensual de la lista para registrar las cuotas que adeuda y vuelva a "
         u"grabar...";
}

// The refusal message of `saveLocked` when the row matches an earlier save of unknown outcome.
QString storedBeforeText() {
  return QStringLiteral(
      "Los cambios del alumno ya habían quedado grabados en la grabación anterior, la que no se pudo confirmar, y no "
      "se grabaron otra vez. Vuelva a abrir la matriculación del alumno para ver lo grabado.");
}

// The refusal message of `saveLocked` for any other refusal, including a fee choice that the
// locked rows no longer allow.
QString changedMeanwhileText() {
  return QStringLiteral(
      "Los datos del alumno fueron modificados por otro usuario mientras se realizaba la matriculación. Vuelva a "
      "abrir la matriculación del alumno.");
}

// --- the list --------------------------------------------------------------

Records readLevels(Server& server, const QString& school) {
  // The result is used without checking `ok`; `readListOpening` sends the same statement inside
  // its batch.
  auto q = server.query(levelsSql(school));
  return q->records();
}

// A `cursado` whose third character is empty or blank counts as attending; any other third
// character counts as having left this year. Both groups require `borra` to be 0.
QString listSql(const QString& school, const QStringList& levelCodes, Group group, Order order, const QString& level) {
  QString where = u"a.colegio=" + sqlLiteral(school);
  switch (group) {
    case Group::All: break;
    case Group::Attending: where += u" AND a.borra=0 AND SUBSTRING(IFNULL(a.cursado,''),3,1) IN ('',' ')"; break;
    case Group::LeftThisYear: where += u" AND a.borra=0 AND SUBSTRING(IFNULL(a.cursado,''),3,1) NOT IN ('',' ')"; break;
    case Group::NotAttending: where += u" AND a.borra=1"; break;
    case Group::PreEnrolled: where += u" AND a.preinscri=1"; break;
  }
  // Pre-enrolled students are placed by their pre-enrolment course, and everyone else by `clave`.
  const QString course = group == Group::PreEnrolled ? QStringLiteral("a.preinscur") : QStringLiteral("a.clave");
  // The level is the tenth character of the course column; a null column reads as empty.
  const QString levelOfCourse = u"SUBSTRING(IFNULL(" + course + u",''),10,1)";
  // With no level codes given, the school's own levels are read by a subquery inside the same
  // statement.
  const QString schoolLevels = levelCodes.isEmpty()
                                   ? QString(u"SELECT codigo FROM niveles WHERE colegio=" + sqlLiteral(school))
                                   : kit::db::inList(levelCodes);
  // With no level chosen, a student is shown when her course has no level or has one of the
  // school's levels. A chosen level L keeps only courses whose tenth character is L.
  if (level.trimmed().isEmpty())
    where += u" AND (" + levelOfCourse + u" IN ('',' ') OR " + levelOfCourse + u" IN (" + schoolLevels + u"))";
  else
    where += u" AND " + levelOfCourse + u'=' + sqlLiteral(level.trimmed());
  QString orderBy;
  switch (order) {
    case Order::Document: orderBy = QStringLiteral("a.codigo"); break;
    case Order::Name: orderBy = QStringLiteral("a.nombre"); break;
    case Order::Address: orderBy = QStringLiteral("a.direccion,a.nombre"); break;
    case Order::Course: orderBy = QStringLiteral("a.clave,a.nombre"); break;
  }
  // Any `sexo` other than 'F', null included, is shown as "Masculino". The `cp` column is the
  // first four characters of `cod_ciu`. LEFT JOINs keep students whose city codes match no
  // `locali` row.
  return u"SELECT a.nombre,a.codigo,a.tido,IF(a.sexo='F','Femenino','Masculino') AS sexotext,a.direccion,"
         u"l1.ciudad AS vive,SUBSTRING(a.cod_ciu,1,4) AS cp,a.te,l2.ciudad AS nacio,a.fechanaci,"
         u"a.preinscri,a.borra,a.cursado,a.clave,a.cod_ciu,a.cod_ciu_na,a.sql_rowid,a.sexo,a.num_mat,a.preinscur,"
         u"a.fecing,a.asociado,a.categoria,a.cobrador FROM alumnos a LEFT JOIN locali l1 ON l1.codigo=a.cod_ciu "
         u"LEFT JOIN locali l2 ON l2.codigo=a.cod_ciu_na WHERE " +
         where + u" ORDER BY " + orderBy;
}

std::vector<ListRow> readList(Server& server, const Context& ctx, const QStringList& levelCodes, Group group,
                              Order order, const QString& level) {
  // The list is read without checking `ok`.
  auto q = server.query(listSql(ctx.school, levelCodes, group, order, level));
  return listRows(q->records(), ctx);
}

// Builds the list rows from raw records. The course label is built only for a non-empty `clave`,
// as year + "º " + division + space + shift + "-" + modality. The age is computed against
// `ctx.today`.
std::vector<ListRow> listRows(const Records& records, const Context& ctx) {
  std::vector<ListRow> rows;
  rows.reserve(records.size());
  for (const Record& r : records) {
    ListRow l;
    l.row = r;
    const CourseKey clave(r.value(QStringLiteral("clave")).toString());
    if (!clave.isEmpty())
      l.course = clave.year() + u"º " + clave.division() + u' ' + clave.shift() + u'-' + clave.modality();
    l.age = students::SACAEDAD(r.value(QStringLiteral("fechanaci")).toDate(), ctx.today).trimmed();
    const Cursado cursado(r.value(QStringLiteral("cursado")).toString());
    // `RETORBO` is applied to the same `cursado` with the selectors 1 and 2, giving the status and
    // last-year columns.
    l.status = RETORBO(cursado, 1, ctx.schoolYear);
    l.lastYear = RETORBO(cursado, 2, ctx.schoolYear);
    // Pre-enrolment takes precedence over everything else. Among the rest, `borra` 0 splits into
    // attending or left by the third `cursado` character, and any other `borra` is not attending.
    if (r.value(QStringLiteral("preinscri")).toBool())
      l.colour = RowColour::PreEnrolled;
    else if (r.value(QStringLiteral("borra")).toInt() == 0)
      l.colour = cursado.at(3) == u' ' ? RowColour::Attending : RowColour::Left;
    else
      l.colour = RowColour::NotAttending;
    rows.push_back(std::move(l));
  }
  return rows;
}

Preceptor readPreceptor(Server& server, const QString& school, const QString& user) {
  // The user code is returned even when no name is found.
  auto q = server.query(preceptorSql(school, user));
  return {q->value(QStringLiteral("nombre")).trimmed(), user};
}

ListOpening readListOpening(Server& server, const Context& ctx) {
  // The levels, the preceptor and the whole list (all groups, by name, no level) travel in one
  // batch, read as answers 0, 1 and 2.
  const auto r = server.batch({levelsSql(ctx.school), preceptorSql(ctx.school, ctx.user),
                               listSql(ctx.school, {}, Group::All, Order::Name, QString())});
  ListOpening o;
  // If any answer fails, the result is returned with `ok` false and its other members left
  // default.
  if (!allOk(r)) return o;
  o.ok = true;
  o.levels = r[0]->records();
  o.preceptor = {r[1]->value(QStringLiteral("nombre")).trimmed(), ctx.user};
  o.rows = listRows(r[2]->records(), ctx);
  return o;
}

Record readStudent(Server& server, const QString& school, qlonglong rowId) {
  // Reads one student by row id within the school, in the same shape the list and `saveLocked`
  // use.
  auto q = server.query(studentSql(school, rowId));
  return q->record();
}

// Takes the values the other overload needs from the student's record.
bool cancelledThisYear(const Record& student, int schoolYear) {
  return cancelledThisYear(Cursado(student.value(QStringLiteral("cursado")).toString()),
                           student.value(QStringLiteral("borra")).toInt(),
                           student.value(QStringLiteral("fechabaja")).toDate(), schoolYear);
}

// --- one student's enrolment -----------------------------------------------

StudentData readStudentData(Server& server, const Context& ctx, const Record& student, const QString& preceptor) {
  // On a failed batch, `d` comes back with `ok` false and its default values.
  StudentData d;
  const QString code = student.value(QStringLiteral("codigo")).trimmed();
  const CourseKey clave(student.value(QStringLiteral("clave")).toString());
  const QString level = levelOf(student);
  const QString s = sqlLiteral(ctx.school), who = studentTest(ctx.school, code);
  // Only courses of level M or T add the exam statements, at indices 7 and 8. Every statement
  // after them moves with them, which is why their positions are recorded.
  const bool exams = !clave.isEmpty() && (clave.level() == u'M' || clave.level() == u'T');
  const QString subjectJoin =
      QStringLiteral("LEFT JOIN materias ma ON ma.colegio=x.colegio AND ma.decual=SUBSTRING(x.materia,1,1) AND "
                     "ma.codigo=SUBSTRING(x.materia,2,3)");
  // A correlated subquery that takes the first matching plan row for the owed subject's course and
  // subject. With `what` "1", a non-null result means the subject is in that plan.
  auto planLookup = [&](const QString& table, const QString& what) -> QString {
    return u"(SELECT " + what + u" FROM " + table + u" p WHERE p.colegio=x.colegio AND p.codigo=SUBSTRING(x.curso,1,15) "
           u"AND p.materia=SUBSTRING(x.materia,2,3) ORDER BY p.sql_rowid LIMIT 1)";
  };
  // Answers 0 to 6 are always at these indices; the optional statements are appended after them.
  QStringList statements = {
      // 0: the previous enrolment, in any school
      u"SELECT h.clave,h.num_mat,t.nombre AS turno FROM hmatricu h LEFT JOIN turnos t ON "
      u"t.codigo=SUBSTRING(h.clave,5,1) WHERE h.codigo=" +
          sqlLiteral(code) + u" AND SUBSTRING(h.clave,10,1)=" + sqlLiteral(level) + u" ORDER BY h.clave DESC LIMIT 1",
      // 1: the preceptor's courses
      u"SELECT c.curso,k.plan FROM c_prece c LEFT JOIN cursos k ON k.colegio=c.colegio AND k.codigo=c.curso WHERE "
      u"c.colegio=" +
          s + u" AND c.codigo=" + sqlLiteral(preceptor) + u" ORDER BY c.curso",
      // 2, 3: fee categories and collectors
      u"SELECT codigo,descri,importe,anual FROM catego WHERE colegio=" + s + u" ORDER BY codigo",
      u"SELECT codigo,nombre FROM cobrador WHERE colegio=" + s + u" ORDER BY nombre",
      // 4: the student's fee rows of the year
      feeRowsSql(who, ctx.schoolYear),
      // 5: the length of the student's modality
      u"SELECT comienzo,duracion FROM modali WHERE colegio=" + s + u" AND codigo=" + sqlLiteral(clave.modality()) +
          u" ORDER BY sql_rowid LIMIT 1",
      // 6: last year in this school
      u"SELECT cursado,borra FROM h_alumnos WHERE " + who + u" AND clectivo<" + n(ctx.schoolYear) +
          u" ORDER BY clectivo DESC LIMIT 1",
  };
  if (exams) {
    statements << u"SELECT x.nropermiso,x.nroacta,ma.nombre FROM examenes x " + subjectJoin + u" WHERE x.colegio=" + s +
                      u" AND x.codigo=" + sqlLiteral(code) + u" AND x.rindio=0 ORDER BY x.curso";
    statements << u"SELECT x.condicion,x.curso,x.c_lectivo,ma.nombre,IFNULL(cd.orden,0) AS orden,cp.plan AS plan_name," +
                      planLookup(QStringLiteral("m_plan"), QStringLiteral("1")) + u" AS in_m," +
                      planLookup(QStringLiteral("m_plan"), QStringLiteral("IFNULL(p.areacon,'')")) + u" AS area_m," +
                      planLookup(QStringLiteral("a_plan"), QStringLiteral("1")) + u" AS in_a," +
                      planLookup(QStringLiteral("a_plan"), QStringLiteral("IFNULL(p.areacon,'')")) +
                      u" AS area_a FROM medio x " + subjectJoin +
                      u" LEFT JOIN condi cd ON cd.abrevia=x.condicion LEFT JOIN c_plan cp ON cp.colegio=x.colegio AND "
                      u"cp.codigo=SUBSTRING(x.curso,1,15) WHERE x.colegio=" +
                      s + u" AND x.codigo=" + sqlLiteral(code) +
                      u" AND TRIM(IFNULL(x.condicion,''))<>'' AND x.proceso=0 ORDER BY x.curso,x.posicion";
  }
  // After this year's cancellation, the grade year of her latest earlier
  // school year, from her grade rows of the course's level.
  const bool cancelled = cancelledThisYear(student, ctx.schoolYear);
  // The lookup is added only after this year's cancellation and only when the level has a grade
  // table name.
  const QString attendedTable = cancelled ? grading::gradeTable(clave.level()) : QString();
  // Taken before appending, so it indexes the grade-year answer whenever that statement is
  // present.
  const size_t attendedAt = size_t(statements.size());
  if (!attendedTable.isEmpty())
    statements << u"SELECT SUBSTRING(curso,5,2) AS grado FROM " + attendedTable + u" WHERE " + who + u" AND c_lectivo<" +
                      n(ctx.schoolYear) + u" ORDER BY c_lectivo DESC,sql_rowid LIMIT 1";
  // The plan of the course the form proposes, read with the rest: its plan
  // code comes from `cursos` within the statements.
  const Cursado cursado(student.value(QStringLiteral("cursado")).toString());
  // The course the form will propose. Its plan statements are read in this same batch, starting at
  // `planAt`.
  const CourseKey proposed =
      proposedCourse(clave, cursado, CourseKey(student.value(QStringLiteral("preinscur")).toString()), cancelled);
  const size_t planAt = size_t(statements.size());
  QStringList planSql;
  if (!proposed.isEmpty()) {
    planSql = students::enrolmentPlanSql(
        ctx.school, ctx.schoolYear, code, cursado.enrolled(), proposed.level(),
        u"(SELECT k.plan FROM cursos k WHERE k.colegio=" + s + u" AND k.codigo=" + sqlLiteral(proposed.text.trimmed()) + u')');
    statements << planSql;
  }
  auto r = server.batch(statements);
  if (!allOk(r)) return d;
  d.ok = true;
  // The label is built as year + "º '" + division + "' " + modality + " - " + shift name. A blank
  // `num_mat` is shown as dashes.
  if (!r[0]->isEmpty()) {
    const CourseKey k(r[0]->value(QStringLiteral("clave")).toString());
    d.previousCourse = k.year() + u"º '" + k.division() + u"' " + k.modality() + u" - " +
                       r[0]->value(QStringLiteral("turno")).trimmed();
    const QString number = r[0]->value(QStringLiteral("num_mat")).trimmed();
    d.previousNumber = number.isEmpty() ? QStringLiteral("----------") : number;
  } else {
    d.previousCourse = d.previousNumber = kNoData;
  }
  // A student with no `clave` shows no previous enrolment, whatever answer 0 held.
  if (clave.isEmpty()) d.previousCourse = d.previousNumber = kNoData;
  // Each of the preceptor's courses is kept with its combo label, trimmed key and trimmed plan
  // code.
  for (const Record& c : r[1]->records()) {
    const CourseKey k(c.value(QStringLiteral("curso")).toString());
    d.courses.push_back({comboLabel(k), k.text.trimmed(), c.value(QStringLiteral("plan")).trimmed()});
  }
  for (const Record& c : r[2]->records())
    d.categories.push_back({c.value(QStringLiteral("codigo")).trimmed(), c.value(QStringLiteral("descri")).trimmed(),
                            hundredthsOf(c.value(QStringLiteral("importe"))), c.value(QStringLiteral("anual")).toBool()});
  for (const Record& c : r[3]->records())
    d.collectors.push_back({c.value(QStringLiteral("codigo")).toInt(), c.value(QStringLiteral("nombre")).trimmed()});
  d.fees = feeRowsOf(r[4]->records());
  // The modality's final year is its start year plus its length less one; for example, a start of
  // 1 and a length of 5 give 5.
  d.lastYear = r[5]->value(QStringLiteral("comienzo")).toInt() + r[5]->value(QStringLiteral("duracion")).toInt() - 1;
  // The history is set only when an earlier school year exists in `h_alumnos`.
  if (!r[6]->isEmpty())
    d.history = HistoryRow{Cursado(r[6]->value(QStringLiteral("cursado")).toString()),
                           r[6]->value(QStringLiteral("borra")).toInt()};
  if (exams) {
    for (const Record& x : r[7]->records()) {
      const int record = x.value(QStringLiteral("nroacta")).toInt();
      const QString subject = x.value(QStringLiteral("nombre")).trimmed();
      // Exams with `nroacta` 0 are listed as permits by their permit number; all others are listed
      // by record number. Numbers are zero-padded to four digits (37 becomes "0037 - subject"), so
      // the text sort also orders them numerically.
      if (record == 0)
        d.exams.permits << QString::number(x.value(QStringLiteral("nropermiso")).toInt()).rightJustified(4, u'0') +
                               u" - " + subject;
      else
        d.exams.records << QString::number(record).rightJustified(4, u'0') + u" - " + subject;
    }
    d.exams.permits.sort();
    d.exams.records.sort();
    for (const Record& x : r[8]->records()) {
      OwedRow o;
      o.condicion = x.value(QStringLiteral("condicion")).trimmed();
      o.subjectName = x.value(QStringLiteral("nombre")).trimmed();
      o.curso = x.value(QStringLiteral("curso")).toString();
      o.schoolYear = x.value(QStringLiteral("c_lectivo")).toInt();
      o.planName = x.value(QStringLiteral("plan_name")).trimmed();
      o.orden = x.value(QStringLiteral("orden")).toInt();
      // A subject in `m_plan` takes its `areacon` from there; otherwise the `a_plan` value is
      // used. `inPlan` is true when the subject appears in either plan.
      const bool inM = !x.value(QStringLiteral("in_m")).isNull();
      o.inPlan = inM || !x.value(QStringLiteral("in_a")).isNull();
      o.areacon = (inM ? x.value(QStringLiteral("area_m")) : x.value(QStringLiteral("area_a"))).trimmed();
      d.owed.push_back(std::move(o));
    }
  }
  if (!attendedTable.isEmpty()) d.attendedYear = r[attendedAt]->value(QStringLiteral("grado")).trimmed().toInt();
  // A proposed course is taken up only when it is one of the preceptor's courses; otherwise
  // `d.proposed` stays empty.
  for (const CourseChoice& c : d.courses)
    if (!proposed.isEmpty() && c.key == proposed.text.trimmed()) d.proposed = c;
  // The plan answers are parsed only for a proposed course that was taken up.
  if (!d.proposed.key.isEmpty()) d.proposedRows = students::enrolmentPlanRows(r, planAt, size_t(planSql.size()));
  return d;
}

// --- the save ----------------------------------------------------------------

namespace {

// The columns and every row's values must be in the same order and of the same length.
struct GradeInsert {
  QStringList columns;
  std::vector<QVariantList> rows;
};

// Every level gets the same seven leading columns. Level M adds `areaomodu`, `numolet` and the 24
// grade columns, each set to "--", giving 33 values a row. Level T adds four columns, giving 11.
// Any other level gets only the seven.
GradeInsert gradeInserts(const std::vector<const students::Subject*>& subjects, const Context& ctx,
                         const QString& student, const CourseKey& chosen) {
  GradeInsert g;
  const QChar level = chosen.level();
  g.columns = QStringList{QStringLiteral("colegio"), QStringLiteral("codigo"), QStringLiteral("curso"),
                          QStringLiteral("materia"), QStringLiteral("posicion"), QStringLiteral("c_lectivo"),
                          QStringLiteral("usuario_q")};
  static const QStringList gradeColumns = {
      QStringLiteral("conduc_1"), QStringLiteral("conduc_2"), QStringLiteral("conduc_3"), QStringLiteral("l1_1"),
      QStringLiteral("l1_2"),     QStringLiteral("l1_3"),     QStringLiteral("pl_1"),     QStringLiteral("l2_1"),
      QStringLiteral("l2_2"),     QStringLiteral("l2_3"),     QStringLiteral("pl_2"),     QStringLiteral("l3_1"),
      QStringLiteral("l3_2"),     QStringLiteral("l3_3"),     QStringLiteral("pl_3"),     QStringLiteral("pf"),
      QStringLiteral("r1"),       QStringLiteral("r2"),       QStringLiteral("r3"),       QStringLiteral("r4"),
      QStringLiteral("r5"),       QStringLiteral("r6"),       QStringLiteral("r7"),       QStringLiteral("r8")};
  if (level == u'M') g.columns << QStringLiteral("areaomodu") << QStringLiteral("numolet") << gradeColumns;
  if (level == u'T')
    g.columns << QStringLiteral("estado") << QStringLiteral("regimen") << QStringLiteral("condicion")
              << QStringLiteral("etapa");
  for (const students::Subject* s : subjects) {
    // The row's course comes from the subject's plan and the chosen course; `materia` keeps the
    // first four characters of the subject code.
    QVariantList v = {ctx.school, student, students::gradeRowCourse(PlanCode(s->plan), chosen), s->code.left(4),
                      s->position, ctx.schoolYear, ctx.user};
    if (level == u'M') {
      v << s->areaOrModule << s->numolet;
      for (qsizetype i = 0; i < gradeColumns.size(); ++i) v << QStringLiteral("--");
    }
    if (level == u'T') v << QStringLiteral("C") << s->promexa << QStringLiteral("CURSA ") << s->stage;
    g.rows.push_back(std::move(v));
  }
  return g;
}

// Shows a stop message, points the dialog at the field, and returns false so that a check can
// `return refuse(...)`.
bool refuse(const QString& text, Field field, Field* focus) {
  kit::gui::MsgStop(text, kAttention);
  if (focus) *focus = field;
  return false;
}

}  // namespace

bool checkEnrolment(const Context& ctx, SaveInput& in, const ChangeDateAsk& changeDate, Field* focus) {
  // Cleared first, so a passing check leaves `None`.
  if (focus) *focus = Field::None;
  const Record& st = in.student;
  const CourseKey clave(st.value(QStringLiteral("clave")).toString());
  const Cursado cursado(st.value(QStringLiteral("cursado")).toString());
  if (in.chosen.isEmpty())
    return refuse(QStringLiteral("Debe seleccionar un Grado/Curso donde matriculará al Alumno..."), Field::Course, focus);
  // A bound that is invalid (not set on the level) is not checked; the enrolment date itself must
  // always be valid.
  const QDate start = in.level.value(QStringLiteral("inicio")).toDate(),
              end = in.level.value(QStringLiteral("final")).toDate();
  if (!in.date.isValid() || (start.isValid() && in.date < start) || (end.isValid() && in.date > end))
    return refuse(QStringLiteral("La fecha de Matriculación no corresponde con el Ciclo Lectivo..."), Field::Date, focus);
  // The fees the form holds, over the rows it read.
  const FeeChoice fee = feeChoice(in);
  // The fee rule checks the fees the form holds against the rows read when the form opened; the
  // write checks them again under the lock.
  switch (feePlan(feeYearOf(st, ctx, in.feeRows, in.categories), &fee).refusal) {
    case FeeRefusal::None: break;
    case FeeRefusal::ZeroAmount:
      return refuse(QStringLiteral("El importe de la Matrícula no puede ser Cero..."), Field::Amount, focus);
    case FeeRefusal::NoCategory:
      return refuse(withdrawnCategoryText(st.value(QStringLiteral("categoria")).toString()), Field::Category, focus);
    case FeeRefusal::YearlyOverMonths:
      // Only this refusal reads `in.category`, using it as an index into `in.categories`.
      return refuse(yearlyOverMonthsText(in.categories[size_t(in.category)].code), Field::Category, focus);
  }
  // A question answered so that nothing is saved says so; the dialog's
  // values change only once every check has passed.
  auto notSaved = [focus] {
    kit::gui::MsgInfo(notSavedText(), kAttention);
    if (focus) *focus = Field::Course;
    return false;
  };
  // Working copies: `in.caso` and `in.changeOn` change only when every check and question has
  // passed.
  int caso = in.caso;
  QDate changeOn = in.changeOn;
  // A change of course asks for the change date; whether the modality changes is passed to the
  // question. No answer saves nothing.
  if (in.differentCourse) {
    const std::optional<QDate> d =
        changeDate(in.chosen.modality() != clave.modality(), st.value(QStringLiteral("fecing")).toDate(), end);
    if (!d) return notSaved();
    changeOn = *d;
  } else if (const bool cancelled = cancelledThisYear(st, ctx.schoolYear);
             in.caso == 1 && !in.repeatAnswered && !cursado.enrolled() &&
             repeatsGradeYear(clave, cancelled, in.attendedYear, in.chosen)) {
    // After this year's cancellation "No" enrols her as not repeating.
    if (kit::gui::MsgYesNo(QStringLiteral("Está matriculando al alumno en una Sala/Grado/Curso similar al grabado "
                                          "anteriormente, desea colocar al alumno como REPITIENTE?"),
                           kAttention))
      caso = 3;
    else if (!cancelled)
      return notSaved();
  }
  // Only an enrolled student with a course who moves to another year, modality or level is asked
  // to confirm that this year's grades will be lost.
  const bool moving = cursado.enrolled() && !clave.isEmpty() && changesYearModalityOrLevel(clave, in.chosen);
  if (moving &&
      !kit::gui::MsgYesNo(QStringLiteral("Al cambiar de Grado/Curso o Modalidad o Nivel, las calificaciones que haya "
                                         "registradas de las Asignaturas del presente Ciclo Lectivo se perderán, está "
                                         "seguro de proceder a registrar el cambio?"),
                          kAttention))
    return notSaved();
  in.caso = caso;
  in.changeOn = changeOn;
  return true;
}

// The checks run first; the write runs only when they all pass.
bool GR_MATRI(Server& server, const Context& ctx, SaveInput& in, const ChangeDateAsk& changeDate, Field* focus,
              ReadAlong* along) {
  return checkEnrolment(ctx, in, changeDate, focus) && writeEnrolment(server, ctx, in, along);
}

bool writeEnrolment(Server& server, const Context& ctx, SaveInput& in, ReadAlong* along) {
  // A copy of the record the dialog read. The writes compare against it and take the row id from
  // it.
  const Record st = in.student;
  const CourseKey clave(st.value(QStringLiteral("clave")).toString());
  const Cursado cursado(st.value(QStringLiteral("cursado")).toString());
  const QString code = st.value(QStringLiteral("codigo")).trimmed();
  const bool modalityChanges = in.chosen.modality() != clave.modality();
  // An index outside the collectors list means no collector, and `cobrador` is then not written.
  const Collector* collector =
      in.collector >= 0 && in.collector < int(in.collectors.size()) ? &in.collectors[size_t(in.collector)] : nullptr;
  const QString who = studentTest(ctx.school, code);
  const QString year = n(ctx.schoolYear);
  const QString chosenTable = grading::gradeTable(in.chosen.level());
  const QStringList noveltyColumns = {QStringLiteral("colegio"), QStringLiteral("codigo"), QStringLiteral("tipo"),
                                      QStringLiteral("fecha"),   QStringLiteral("libre"),  QStringLiteral("curso"),
                                      QStringLiteral("usuario_q")};
  // What the writes depend on travels with the locking read: the grade rows
  // a repeat or a plan change leaves behind, and the fee rows of the year.
  const bool obsolete = !clave.isEmpty() && (in.caso == 3 || in.caso == 4) && !attending(cursado);
  // The fee rows are read whenever the fee rule may write: "Ingresa cuota?"
  // ticked, or after this year's cancellation (unticked, what it took goes).
  const bool feeRows = in.fees || (!cursado.enrolled() && cancelledThisYear(st, ctx.schoolYear));
  // The order of the reads fixes their answer indices: the grade rows come first when `obsolete`
  // is set, so the fee rows are at index 1 or 0.
  QStringList reads;
  if (obsolete)
    reads << u"SELECT sql_rowid,curso FROM " + grading::gradeTable(clave.level()) + u" WHERE " + who +
                 u" ORDER BY codigo,curso,posicion";
  if (feeRows) reads << feeRowsSql(who, ctx.schoolYear, true);
  const auto writes = [&](const Answers& read, QStringList& sql) -> shell::SaveOutcome {
    using shell::SaveOutcome;
    // The year's fee rule over the fee rows read now: a row another user
    // changed since the form read it (a month paid) is taken as it is, and a
    // choice the rule no longer lets through is refused as a change made
    // meanwhile.
    FeePlan fees;
    std::vector<FeeRow> feesRead;
    const Category* category = nullptr;
    if (feeRows) {
      // The fee rows locked now, not the form's, feed the rule and the rows that are written.
      feesRead = feeRowsOf(read[obsolete ? 1 : 0]->records());
      const FeeChoice choice = feeChoice(in);
      fees = feePlan(feeYearOf(st, ctx, feesRead, in.categories), &choice);
      // Refused here, `saveLocked` shows the changed-meanwhile message.
      if (fees.refusal != FeeRefusal::None) return SaveOutcome::Refused;
      // A negative `charge` means no category is charged, which leaves `categoryCode` empty.
      if (fees.charge >= 0) category = &in.categories[size_t(fees.charge)];
    }
    std::vector<QVariantList> novelties;
    // An empty row list writes nothing and succeeds. An empty statement from `insertStatement`
    // fails the save.
    auto insert = [&](const QString& table, const QStringList& columns, const std::vector<QVariantList>& rows) {
      if (rows.empty()) return true;
      const QString statement = server.insertStatement(table, columns, rows);
      if (statement.isEmpty()) return false;
      sql << statement;
      return true;
    };
    // 1. Grade rows a repeat or a plan change leaves behind; the change novelties.
    if (obsolete) {
      std::vector<GradeRowRef> refs;
      for (const Record& r : read.front()->records())
        refs.push_back({r.value(QStringLiteral("sql_rowid")).toLongLong(), r.value(QStringLiteral("curso")).toString()});
      // Deletions stay within the locked rows of the level table, by row id and the student's test
      // together.
      const std::vector<qlonglong> gone = obsoleteRows(refs, clave, in.chosen, cursado, in.caso);
      if (!gone.empty())
        sql << u"DELETE FROM " + grading::gradeTable(clave.level()) + u" WHERE " + kit::db::rowIdCondition(gone) +
                   u" AND " + who;
    }
    // Novelties are written only for a student who already had a course. A change novelty carries
    // the old course and the change date; a repeat is an "R" novelty on the enrolment date.
    if (!clave.isEmpty()) {
      if (in.differentCourse)
        novelties.push_back({ctx.school, code, changeNovelty(clave, in.chosen), in.changeOn, false,
                             clave.text.trimmed(), ctx.user});
      if (in.caso == 3) novelties.push_back({ctx.school, code, QStringLiteral("R"), in.date, false, QString(), ctx.user});
    }
    // 2. This year's grade rows of the course being left.
    const GradePlan plan = gradePlan(in.subjects, cursado, clave, in.chosen);
    // Deletes this year's rows in the chosen level's table, and in the old level's table as well
    // when the level changes.
    if (plan.deleteYear) {
      sql << u"DELETE FROM " + chosenTable + u" WHERE " + who + u" AND c_lectivo=" + year;
      if (clave.level() != in.chosen.level())
        sql << u"DELETE FROM " + grading::gradeTable(clave.level()) + u" WHERE " + who + u" AND c_lectivo=" + year;
    }
    if (!plan.deletes.empty())
      sql << u"DELETE FROM " + chosenTable + u" WHERE " + kit::db::rowIdCondition(plan.deletes) + u" AND " + who;
    // A change of division moves the year's grade rows to the new division
    // and shift, and onto the new course's plan where that plan has the
    // subject; a subject it lacks keeps its row under the plan it had.
    if (in.differentCourse && !modalityChanges && !plan.deleteYear) {
      const QString divisionAndShift = sqlLiteral(in.chosen.divisionAndShift());
      if (!PlanCode(in.plan).isEmpty()) {
        const QString newPlan = sqlLiteral(PlanCode(in.plan).padded());
        const QString s = sqlLiteral(ctx.school);
        sql << u"UPDATE " + chosenTable + u" SET curso=CONCAT(" + newPlan + u',' + divisionAndShift + u") WHERE " +
                   who + u" AND c_lectivo=" + year + u" AND SUBSTRING(curso,1,15)<>" + newPlan +
                   u" AND SUBSTRING(curso,5,7)=SUBSTRING(" + newPlan +
                   u",5,7) AND SUBSTRING(materia,2,3) IN (SELECT p.materia FROM m_plan p WHERE p.colegio=" + s +
                   u" AND p.codigo=" + newPlan + u" UNION SELECT p.materia FROM a_plan p WHERE p.colegio=" + s +
                   u" AND p.codigo=" + newPlan + u')';
      }
      sql << u"UPDATE " + chosenTable + u" SET curso=CONCAT(SUBSTRING(curso,1,15)," + divisionAndShift + u") WHERE " +
                 who + u" AND c_lectivo=" + year;
    }
    // 3. The grade rows of the subjects taken.
    if (!plan.inserts.empty()) {
      // One multi-row insert carries every subject taken.
      const GradeInsert g = gradeInserts(plan.inserts, ctx, code, in.chosen);
      if (!insert(chosenTable, g.columns, g.rows)) return SaveOutcome::Failed;
    }
    if (!plan.updates.empty()) {
      // Updates by row id, scoped by the student's test; they travel in front of the writes, as
      // set up by `saveLocked`.
      kit::db::RowWrites numolet(chosenTable, who);
      for (const students::Subject* s : plan.updates)
        numolet.add(s->gradeRowId, kit::db::Columns().text(QStringLiteral("numolet"), s->numolet)
                                       .text(QStringLiteral("usuario_q"), ctx.user));
      if (!numolet.send(server)) return SaveOutcome::Failed;
    }
    // 4. Member fees, as the rule made them of the rows read now.
    if (feeRows) {
      // The payments (isPayment) of the fee months and of the yearly fee,
      // which pay the charges written for their months.
      std::vector<students::FeePayment> payments;
      bool feePaid = false;
      // The enrolment fee sits in the month before the first; for example, a first month of 3
      // gives month 2.
      const int feeMonth = ctx.firstMonth - 1;
      for (const FeeRow& f : feesRead) {
        if (!isPayment(f)) continue;
        // An existing payment in the enrolment-fee month stops a second payment row from being
        // written.
        feePaid = feePaid || f.mes == feeMonth;
        // Only payments inside the month range, or of the yearly-fee month, are handed to the
        // charge builder.
        if ((f.mes >= ctx.firstMonth && f.mes <= ctx.lastMonth) || f.mes == students::kYearlyFeeMonth)
          payments.push_back({f.mes, f.importeHundredths});
      }
      // A new member with no payments in range has her monthly charges of the range deleted, and
      // the rule's charges are written anew.
      if (fees.newMember && payments.empty())
        sql << u"DELETE FROM deu_soc WHERE " + who + u" AND ano=" + year + u" AND cuota=1 AND mes BETWEEN " +
                   n(ctx.firstMonth) + u" AND " + n(ctx.lastMonth);
      // What the cancellation took and nothing has paid or charged since
      // goes; what comes back is written anew.
      // A taken charge paid since gets its amount back: what is stored is
      // what the form showed.
      if (!fees.paidSince.empty())
        sql << u"UPDATE deu_soc SET importe=anulado,anulado=NULL,usuario_q=" + sqlLiteral(ctx.user) + u" WHERE " +
                   kit::db::rowIdCondition(fees.paidSince) + u" AND " + who + u" AND ano=" + year +
                   u" AND cuota=1 AND anulado IS NOT NULL AND importe=0";
      // A taken charge given an amount since is an ordinary charge: what it
      // remembered goes.
      if (!fees.givenSince.empty())
        sql << u"UPDATE deu_soc SET anulado=NULL,usuario_q=" + sqlLiteral(ctx.user) + u" WHERE " +
                   kit::db::rowIdCondition(fees.givenSince) + u" AND " + who + u" AND ano=" + year +
                   u" AND cuota=1 AND anulado IS NOT NULL AND importe<>0";
      // Taken rows are deleted only while still at `importe` 0, with nothing paid, and still
      // taken.
      if (fees.dropTaken)
        sql << u"DELETE FROM deu_soc WHERE " + kit::db::rowIdCondition(fees.takenRows) + u" AND " + who +
                   u" AND ano=" + year + u" AND anulado IS NOT NULL AND importe=0 AND pago=0";
      const QString categoryCode = category ? category->code : QString();
      std::vector<QVariantList> written;
      // The enrolment fee (month first - 1): its charge, and its payment when
      // paid and none is there yet.
      if (fees.enrolmentFee) {
        const double amount = double(in.amountHundredths) / 100.0;
        written.push_back({ctx.school, code, ctx.schoolYear, feeMonth, true, categoryCode, amount,
                           in.paid ? amount : 0.0, QDate(), ctx.user});
        if (in.paid && !feePaid)
          written.push_back({ctx.school, code, ctx.schoolYear, feeMonth, false, QStringLiteral(" "), amount, 0.0,
                             ctx.today, ctx.user});
      }
      // The charges of the year (monthly or one yearly) at the rule's
      // amounts, paid as far as the payments read go.
      for (size_t i = 0; i < fees.months.size(); ++i) {
        const int m = fees.months[i];
        for (QVariantList& row : students::feeChargeRows(m, m, m == students::kYearlyFeeMonth,
                                                         {code, categoryCode, fees.amounts[i]}, payments))
          written.push_back(std::move(row));
      }
      if (!insert(QStringLiteral("deu_soc"), students::feeColumns(), written)) return SaveOutcome::Failed;
    }
    // 5. The student. The pre-enrolment goes only when this save takes it up.
    const bool preEnrolmentTaken =
        !cursado.enrolled() ||
        in.chosen.padded() == CourseKey(st.value(QStringLiteral("preinscur")).toString()).padded();
    // The save always sets the course, entry date, `borra` 0 and the `cursado` that follows from
    // the case and transfer.
    kit::db::Columns student;
    student.text(QStringLiteral("clave"), in.chosen.text.trimmed())
        .date(QStringLiteral("fecing"), in.date)
        .number(QStringLiteral("borra"), qlonglong(0))
        .text(QStringLiteral("cursado"), cursadoAfter(cursado, in.caso, in.transfer).text);
    if (preEnrolmentTaken) student.flag(QStringLiteral("preinscri"), false).text(QStringLiteral("preinscur"), QString());
    student.text(QStringLiteral("usuario_q"), ctx.user);
    // A new member is given a joining date, a cleared leaving date, and the category and collector
    // when they exist.
    if (fees.newMember) {
      student.flag(QStringLiteral("asociado"), true)
          .date(QStringLiteral("fechaalta"), in.date)
          .date(QStringLiteral("fechabaja"), QDate())
          .number(QStringLiteral("titular_recibo"), qlonglong(4));
      if (category) student.text(QStringLiteral("categoria"), category->code);
      if (collector) student.number(QStringLiteral("cobrador"), qlonglong(collector->code));
    } else if (fees.memberAgain) {
      // A member again: the date of leaving the cancellation wrote goes, and
      // the category charged in is hers.
      student.flag(QStringLiteral("asociado"), true).date(QStringLiteral("fechabaja"), QDate());
      if (category && category->code != st.value(QStringLiteral("categoria")).trimmed())
        student.text(QStringLiteral("categoria"), category->code);
    } else if (fees.leaves) {
      // The family leaves: she is no longer a member; the date of leaving stays.
      student.flag(QStringLiteral("asociado"), false);
    }
    // The update is scoped by row id and school; its failure fails the whole save.
    if (!server.update(QStringLiteral("alumnos"), student.names(), student.values(),
                       u"sql_rowid=" + n(st.value(QStringLiteral("sql_rowid")).toLongLong()) + u" AND colegio=" +
                           sqlLiteral(ctx.school)))
      return SaveOutcome::Failed;
    // 6. The entry novelty.
    const QString entry = entryNovelty(cursado, in.caso, in.transfer);
    if (!entry.isEmpty()) novelties.push_back({ctx.school, code, entry, in.date, false, QString(), ctx.user});
    // Every novelty of the save, change, repeat and entry, goes out in one insert, written last.
    return insert(QStringLiteral("novealu"), noveltyColumns, novelties) ? SaveOutcome::Saved : SaveOutcome::Failed;
  };
  return saveLocked(server, ctx.school, in.student, reads, writes, along, &in.unknown);
}

// --- the cancellation --------------------------------------------------------

bool ANULA_MATRICULA(Server& server, const Context& ctx, Record& student, const QString& course, int state,
                     ReadAlong* along, shell::UnknownSaves<Record>* unknown) {
  // The previous course is required before the confirmation question is asked.
  if (course.trimmed().isEmpty()) {
    kit::gui::MsgStop(QStringLiteral("Debe seleccionar un Grado/Curso anterior del alumno..."), kAttention);
    return false;
  }
  if (!kit::gui::MsgYesNo(cancelQuestion(student.value(QStringLiteral("nombre")).trimmed(),
                                         student.value(QStringLiteral("sexo")).toString()),
                          kAttention))
    return false;
  return writeCancellation(server, ctx, student, course, state, along, unknown);
}

bool writeCancellation(Server& server, const Context& ctx, Record& student, const QString& course, int state,
                       ReadAlong* along, shell::UnknownSaves<Record>* unknown) {
  // The school year and the student's test scope every write of the cancellation.
  const QString code = student.value(QStringLiteral("codigo")).trimmed();
  const QString who = studentTest(ctx.school, code), year = n(ctx.schoolYear);
  const CourseKey clave(student.value(QStringLiteral("clave")).toString());
  // An empty table name means no grade rows are deleted.
  const QString table = grading::gradeTable(clave.level());
  const qlonglong rowId = student.value(QStringLiteral("sql_rowid")).toLongLong();
  // Money received stays. The charges of the year that carry no money are
  // taken (cancellationTakes): each is kept at `importe` 0, owing nothing,
  // with the amount it had in `anulado`, so that enrolling her again brings
  // it back. The year's fee rows are read with the locking read.
  const QStringList reads = {feeRowsSql(who, ctx.schoolYear, true)};
  // Taken from the record the dialog read, before the save.
  const bool leftBefore = student.value(QStringLiteral("asociado")).toBool() &&
                          student.value(QStringLiteral("fechabaja")).toDate().isValid();
  bool kept = false;
  const auto writes = [&](const Answers& read, QStringList& sql) {
    const std::vector<FeeRow> rows = feeRowsOf(read[0]->records());
    std::vector<qlonglong> take;
    // Reset on each run of the writes, so only the rows read under the lock decide the message.
    kept = false;
    for (const FeeRow& r : rows) {
      // Any non-`cuota` row or any paid amount means money stays after the cancellation.
      kept = kept || !r.cuota || r.pagoHundredths != 0;
      if (cancellationTakes(r, rows)) take.push_back(r.rowId);
    }
    if (!table.isEmpty()) sql << u"DELETE FROM " + table + u" WHERE " + who + u" AND c_lectivo=" + year;
    // Every `inicobs` and `novealu` row of the student is deleted, whatever its year.
    sql << u"DELETE FROM inicobs WHERE " + who << u"DELETE FROM novealu WHERE " + who;
    // The guards re-check, in SQL, that each row is an unpaid charge with an amount. `anulado`
    // takes the old amount before `importe` becomes 0.
    if (!take.empty())
      sql << u"UPDATE deu_soc SET anulado=importe,importe=0,usuario_q=" + sqlLiteral(ctx.user) + u" WHERE " +
                 kit::db::rowIdCondition(take) + u" AND " + who + u" AND ano=" + year +
                 u" AND cuota=1 AND pago=0 AND importe<>0";
    // The student row gets the previous course chosen in the dialog, `borra` 1, the `cursado` of
    // the chosen state, and today as `fechabaja`.
    kit::db::Columns c;
    c.text(QStringLiteral("clave"), course.trimmed())
        .number(QStringLiteral("borra"), qlonglong(1))
        .text(QStringLiteral("cursado"), cancelledCursado(state).text)
        .date(QStringLiteral("fechabaja"), ctx.today)
        .text(QStringLiteral("usuario_q"), ctx.user);
    // A member who had left already (made "libre": her date of leaving is
    // set) is no longer one: the date the cancellation writes over hers
    // would not tell it any more.
    if (leftBefore) c.flag(QStringLiteral("asociado"), false);
    return server.update(QStringLiteral("alumnos"), c.names(), c.values(),
                         u"sql_rowid=" + n(rowId) + u" AND colegio=" + sqlLiteral(ctx.school))
               ? shell::SaveOutcome::Saved
               : shell::SaveOutcome::Failed;
  };
  if (!saveLocked(server, ctx.school, student, reads, writes, along, unknown)) return false;
  // The kept-payments notice is shown only after a successful cancellation.
  if (kept) kit::gui::MsgInfo(keptPaymentsText(), kAttention);
  return true;
}

}  // namespace enrolment
