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

const QString kAttention = QStringLiteral("Atención");
const QString kNoData = QStringLiteral("NO EXISTEN DATOS");

QString n(qlonglong v) { return QString::number(v); }

qlonglong hundredthsOf(const kit::db::Value& v) { return students::hundredthsOf(v.toDouble()); }

QString levelOf(const Record& student) {
  const CourseKey clave(student.value(QStringLiteral("clave")).toString());
  if (!clave.isEmpty()) return QString(clave.level());
  return QString(CourseKey(student.value(QStringLiteral("preinscur")).toString()).level());
}

// The student's condition on every write: school and student.
QString studentTest(const QString& school, const QString& student) {
  return u"colegio=" + sqlLiteral(school) + u" AND codigo=" + sqlLiteral(student);
}

// Locks the student row and checks it is still as the dialog read it.
enum class Lock { Held, Changed, Failed };
Lock lockStudent(Server& server, const QString& school, const Record& student) {
  auto q = server.query(u"SELECT clave,cursado FROM alumnos WHERE sql_rowid=" +
                        n(student.value(QStringLiteral("sql_rowid")).toLongLong()) + u" AND colegio=" +
                        sqlLiteral(school) + u" FOR UPDATE");
  if (!q->ok()) return Lock::Failed;
  if (q->isEmpty()) return Lock::Changed;
  const bool same =
      q->value(QStringLiteral("clave")).trimmed() == student.value(QStringLiteral("clave")).trimmed() &&
      q->value(QStringLiteral("cursado")).toString().leftJustified(3, u' ') ==
          student.value(QStringLiteral("cursado")).toString().leftJustified(3, u' ');
  return same ? Lock::Held : Lock::Changed;
}

// One transaction: the student row locked and found as the dialog read it,
// then `writes`. A row changed meanwhile is refused with its own message
// alone; any other failure shows the save's failure message.
bool saveLocked(Server& server, const QString& school, const Record& student, const std::function<bool()>& writes) {
  const shell::SaveOutcome outcome = shell::saveOrRefuse(server, [&] {
    switch (lockStudent(server, school, student)) {
      case Lock::Changed: return shell::SaveOutcome::Refused;
      case Lock::Failed: return shell::SaveOutcome::Failed;
      case Lock::Held: break;
    }
    return writes() ? shell::SaveOutcome::Saved : shell::SaveOutcome::Failed;
  });
  if (outcome == shell::SaveOutcome::Refused) kit::gui::MsgInfo(changedMeanwhileText(), kAttention);
  return outcome == shell::SaveOutcome::Saved;
}

}  // namespace

QString Category::label() const {
  return code + u'-' + description + u'-' +
         QString::number(double(amountHundredths) / 100.0, 'f', 2).rightJustified(8, u' ');
}

QString Collector::label() const { return QString::number(code) + u'-' + name; }

QString keptPaymentsText() {
  return QStringLiteral(
      "Los pagos y las cuotas con importes cobrados del Ciclo Lectivo se conservan; sólo se eliminaron las cuotas "
      "impagas.");
}

QString changedMeanwhileText() {
  return QStringLiteral(
      "Los datos del alumno fueron modificados por otro usuario mientras se realizaba la matriculación. Vuelva a "
      "abrir la matriculación del alumno.");
}

// --- the list --------------------------------------------------------------

Records readLevels(Server& server, const QString& school) {
  auto q = server.query(
      u"SELECT sql_rowid,codigo,nombre,nomabrevia,legajo,inicio,final,direcole,c_mat_repi FROM niveles WHERE "
      u"colegio=" +
      sqlLiteral(school) + u" ORDER BY codigo");
  return q->records();
}

QString listSql(const QString& school, const QStringList& levelCodes, Group group, Order order, const QString& level) {
  QString where = u"a.colegio=" + sqlLiteral(school);
  switch (group) {
    case Group::All: break;
    case Group::Attending: where += u" AND a.borra=0 AND SUBSTRING(IFNULL(a.cursado,''),3,1) IN ('',' ')"; break;
    case Group::LeftThisYear: where += u" AND a.borra=0 AND SUBSTRING(IFNULL(a.cursado,''),3,1) NOT IN ('',' ')"; break;
    case Group::NotAttending: where += u" AND a.borra=1"; break;
    case Group::PreEnrolled: where += u" AND a.preinscri=1"; break;
  }
  const QString course = group == Group::PreEnrolled ? QStringLiteral("a.preinscur") : QStringLiteral("a.clave");
  const QString levelOfCourse = u"SUBSTRING(IFNULL(" + course + u",''),10,1)";
  if (level.trimmed().isEmpty())
    where += u" AND (" + levelOfCourse + u" IN ('',' ')" +
             (levelCodes.isEmpty() ? QString() : QString(u" OR " + levelOfCourse + u" IN (" + kit::db::inList(levelCodes) + u')')) +
             u')';
  else
    where += u" AND " + levelOfCourse + u'=' + sqlLiteral(level.trimmed());
  QString orderBy;
  switch (order) {
    case Order::Document: orderBy = QStringLiteral("a.codigo"); break;
    case Order::Name: orderBy = QStringLiteral("a.nombre"); break;
    case Order::Address: orderBy = QStringLiteral("a.direccion,a.nombre"); break;
    case Order::Course: orderBy = QStringLiteral("a.clave,a.nombre"); break;
  }
  return u"SELECT a.nombre,a.codigo,a.tido,IF(a.sexo='F','Femenino','Masculino') AS sexotext,a.direccion,"
         u"l1.ciudad AS vive,SUBSTRING(a.cod_ciu,1,4) AS cp,a.te,l2.ciudad AS nacio,a.fechanaci,"
         u"a.preinscri,a.borra,a.cursado,a.clave,a.cod_ciu,a.cod_ciu_na,a.sql_rowid,a.sexo,a.num_mat,a.preinscur,"
         u"a.fecing,a.asociado,a.categoria,a.cobrador FROM alumnos a LEFT JOIN locali l1 ON l1.codigo=a.cod_ciu "
         u"LEFT JOIN locali l2 ON l2.codigo=a.cod_ciu_na WHERE " +
         where + u" ORDER BY " + orderBy;
}

std::vector<ListRow> readList(Server& server, const Context& ctx, const QStringList& levelCodes, Group group,
                              Order order, const QString& level) {
  auto q = server.query(listSql(ctx.school, levelCodes, group, order, level));
  std::vector<ListRow> rows;
  rows.reserve(size_t(q->rowCount()));
  for (const Record& r : q->records()) {
    ListRow l;
    l.row = r;
    const CourseKey clave(r.value(QStringLiteral("clave")).toString());
    if (!clave.isEmpty())
      l.course = clave.year() + u"º " + clave.division() + u' ' + clave.shift() + u'-' + clave.modality();
    l.age = students::SACAEDAD(r.value(QStringLiteral("fechanaci")).toDate(), ctx.today).trimmed();
    const Cursado cursado(r.value(QStringLiteral("cursado")).toString());
    l.status = RETORBO(cursado, 1, ctx.schoolYear);
    l.lastYear = RETORBO(cursado, 2, ctx.schoolYear);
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
  auto q = server.query(u"SELECT p.nombre FROM prece p WHERE p.colegio=" + sqlLiteral(school) + u" AND p.codigo=" +
                        sqlLiteral(user) + u" AND EXISTS (SELECT 1 FROM c_prece c WHERE c.colegio=p.colegio AND "
                                           u"c.codigo=p.codigo) ORDER BY p.sql_rowid LIMIT 1");
  return {q->value(QStringLiteral("nombre")).trimmed(), user};
}

Record readStudent(Server& server, const QString& school, qlonglong rowId) {
  auto q = server.query(u"SELECT sql_rowid,codigo,nombre,sexo,clave,cursado,borra,preinscri,preinscur,num_mat,"
                        u"fecing,asociado,categoria,cobrador,fechaalta,fechabaja,titular_recibo FROM alumnos WHERE "
                        u"sql_rowid=" +
                        n(rowId) + u" AND colegio=" + sqlLiteral(school));
  return q->record();
}

// --- one student's enrolment -----------------------------------------------

StudentData readStudentData(Server& server, const Context& ctx, const Record& student, const QString& preceptor) {
  StudentData d;
  const QString code = student.value(QStringLiteral("codigo")).trimmed();
  const CourseKey clave(student.value(QStringLiteral("clave")).toString());
  const QString level = levelOf(student);
  const QString s = sqlLiteral(ctx.school), who = studentTest(ctx.school, code);
  const bool exams = !clave.isEmpty() && (clave.level() == u'M' || clave.level() == u'T');
  const QString subjectJoin =
      QStringLiteral("LEFT JOIN materias ma ON ma.colegio=x.colegio AND ma.decual=SUBSTRING(x.materia,1,1) AND "
                     "ma.codigo=SUBSTRING(x.materia,2,3)");
  auto planLookup = [&](const QString& table, const QString& what) -> QString {
    return u"(SELECT " + what + u" FROM " + table + u" p WHERE p.colegio=x.colegio AND p.codigo=SUBSTRING(x.curso,1,15) "
           u"AND p.materia=SUBSTRING(x.materia,2,3) ORDER BY p.sql_rowid LIMIT 1)";
  };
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
      u"SELECT mes,cuota,importe FROM deu_soc WHERE " + who + u" AND ano=" + n(ctx.schoolYear) + u" ORDER BY mes,cuota",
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
  auto r = server.batch(statements);
  if (!r[0]->isEmpty()) {
    const CourseKey k(r[0]->value(QStringLiteral("clave")).toString());
    d.previousCourse = k.year() + u"º '" + k.division() + u"' " + k.modality() + u" - " +
                       r[0]->value(QStringLiteral("turno")).trimmed();
    const QString number = r[0]->value(QStringLiteral("num_mat")).trimmed();
    d.previousNumber = number.isEmpty() ? QStringLiteral("----------") : number;
  } else {
    d.previousCourse = d.previousNumber = kNoData;
  }
  if (clave.isEmpty()) d.previousCourse = d.previousNumber = kNoData;
  for (const Record& c : r[1]->records()) {
    const CourseKey k(c.value(QStringLiteral("curso")).toString());
    d.courses.push_back({comboLabel(k), k.text.trimmed(), c.value(QStringLiteral("plan")).trimmed()});
  }
  for (const Record& c : r[2]->records())
    d.categories.push_back({c.value(QStringLiteral("codigo")).trimmed(), c.value(QStringLiteral("descri")).trimmed(),
                            hundredthsOf(c.value(QStringLiteral("importe"))), c.value(QStringLiteral("anual")).toBool()});
  for (const Record& c : r[3]->records())
    d.collectors.push_back({c.value(QStringLiteral("codigo")).toInt(), c.value(QStringLiteral("nombre")).trimmed()});
  for (const Record& f : r[4]->records())
    d.fees.push_back({f.value(QStringLiteral("mes")).toInt(), f.value(QStringLiteral("cuota")).toBool(),
                      hundredthsOf(f.value(QStringLiteral("importe")))});
  d.lastYear = r[5]->value(QStringLiteral("comienzo")).toInt() + r[5]->value(QStringLiteral("duracion")).toInt() - 1;
  if (!r[6]->isEmpty())
    d.history = HistoryRow{Cursado(r[6]->value(QStringLiteral("cursado")).toString()),
                           r[6]->value(QStringLiteral("borra")).toInt()};
  if (exams) {
    for (const Record& x : r[7]->records()) {
      const int record = x.value(QStringLiteral("nroacta")).toInt();
      const QString subject = x.value(QStringLiteral("nombre")).trimmed();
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
      const bool inM = !x.value(QStringLiteral("in_m")).isNull();
      o.inPlan = inM || !x.value(QStringLiteral("in_a")).isNull();
      o.areacon = (inM ? x.value(QStringLiteral("area_m")) : x.value(QStringLiteral("area_a"))).trimmed();
      d.owed.push_back(std::move(o));
    }
  }
  return d;
}

// --- the save ----------------------------------------------------------------

namespace {

struct GradeInsert {
  QStringList columns;
  std::vector<QVariantList> rows;
};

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

bool refuse(const QString& text, Field field, Field* focus) {
  kit::gui::MsgStop(text, kAttention);
  if (focus) *focus = field;
  return false;
}

}  // namespace

bool checkEnrolment(SaveInput& in, const ChangeDateAsk& changeDate, Field* focus) {
  if (focus) *focus = Field::None;
  const Record& st = in.student;
  const CourseKey clave(st.value(QStringLiteral("clave")).toString());
  const Cursado cursado(st.value(QStringLiteral("cursado")).toString());
  if (in.chosen.isEmpty())
    return refuse(QStringLiteral("Debe seleccionar un Grado/Curso donde matriculará al Alumno..."), Field::Course, focus);
  const QDate start = in.level.value(QStringLiteral("inicio")).toDate(),
              end = in.level.value(QStringLiteral("final")).toDate();
  if (!in.date.isValid() || (start.isValid() && in.date < start) || (end.isValid() && in.date > end))
    return refuse(QStringLiteral("La fecha de Matriculación no corresponde con el Ciclo Lectivo..."), Field::Date, focus);
  if (in.noFeeRows && in.fees && in.pays && in.amountHundredths == 0)
    return refuse(QStringLiteral("El importe de la Matrícula no puede ser Cero..."), Field::Amount, focus);
  // The dialog's values change only once every check has passed.
  int caso = in.caso;
  QDate changeOn = in.changeOn;
  if (in.differentCourse) {
    const std::optional<QDate> d =
        changeDate(in.chosen.modality() != clave.modality(), st.value(QStringLiteral("fecing")).toDate(), end);
    if (!d) return false;
    changeOn = *d;
  } else if (in.caso == 1 && !cursado.enrolled() && !clave.isEmpty() &&
             in.chosen.yearNumber() == clave.yearNumber() && in.chosen.level() == clave.level()) {
    if (!kit::gui::MsgYesNo(QStringLiteral("Está matriculando al alumno en una Sala/Grado/Curso similar al grabado "
                                           "anteriormente, desea colocar al alumno como REPITIENTE?"),
                            kAttention))
      return false;
    caso = 3;
  }
  const bool moving = cursado.enrolled() && !clave.isEmpty() && changesYearModalityOrLevel(clave, in.chosen);
  if (moving &&
      !kit::gui::MsgYesNo(QStringLiteral("Al cambiar de Grado/Curso o Modalidad o Nivel, las calificaciones que haya "
                                         "registradas de las Asignaturas del presente Ciclo Lectivo se perderán, está "
                                         "seguro de proceder a registrar el cambio?"),
                          kAttention))
    return false;
  in.caso = caso;
  in.changeOn = changeOn;
  return true;
}

bool GR_MATRI(Server& server, const Context& ctx, SaveInput& in, const ChangeDateAsk& changeDate, Field* focus) {
  return checkEnrolment(in, changeDate, focus) && writeEnrolment(server, ctx, in);
}

bool writeEnrolment(Server& server, const Context& ctx, SaveInput& in) {
  const Record& st = in.student;
  const CourseKey clave(st.value(QStringLiteral("clave")).toString());
  const Cursado cursado(st.value(QStringLiteral("cursado")).toString());
  const QString code = st.value(QStringLiteral("codigo")).trimmed();
  const bool modalityChanges = in.chosen.modality() != clave.modality();
  const QDate changeOn = in.changeOn;
  const Category* category =
      in.category >= 0 && in.category < int(in.categories.size()) ? &in.categories[size_t(in.category)] : nullptr;
  const Collector* collector =
      in.collector >= 0 && in.collector < int(in.collectors.size()) ? &in.collectors[size_t(in.collector)] : nullptr;
  const bool newFees = in.noFeeRows && in.fees;
  const QString who = studentTest(ctx.school, code);
  const QString year = n(ctx.schoolYear);
  const QString chosenTable = grading::gradeTable(in.chosen.level());
  const QStringList noveltyColumns = {QStringLiteral("colegio"), QStringLiteral("codigo"), QStringLiteral("tipo"),
                                      QStringLiteral("fecha"),   QStringLiteral("libre"),  QStringLiteral("curso"),
                                      QStringLiteral("usuario_q")};
  const auto writes = [&]() -> bool {
    std::vector<QVariantList> novelties;
    // The deletes and moves of grade rows, and the read of the payments, go in one exchange.
    QStringList deletes;
    // 1. Grade rows a repeat or a plan change leaves behind; the change novelties.
    if (!clave.isEmpty()) {
      if ((in.caso == 3 || in.caso == 4) && !attending(cursado)) {
        auto rows = server.query(u"SELECT sql_rowid,curso FROM " + grading::gradeTable(clave.level()) + u" WHERE " +
                                 who + u" ORDER BY codigo,curso,posicion");
        if (!rows->ok()) return false;
        std::vector<GradeRowRef> refs;
        for (const Record& r : rows->records())
          refs.push_back({r.value(QStringLiteral("sql_rowid")).toLongLong(), r.value(QStringLiteral("curso")).toString()});
        const std::vector<qlonglong> gone = obsoleteRows(refs, clave, cursado, in.caso);
        if (!gone.empty())
          deletes << u"DELETE FROM " + grading::gradeTable(clave.level()) + u" WHERE " +
                         kit::db::rowIdCondition(gone) + u" AND " + who;
      }
      if (in.differentCourse)
        novelties.push_back({ctx.school, code, changeNovelty(clave, in.chosen), changeOn, false, clave.text.trimmed(),
                             ctx.user});
      if (in.caso == 3) novelties.push_back({ctx.school, code, QStringLiteral("R"), in.date, false, QString(), ctx.user});
    }
    // 2. This year's grade rows of the course being left.
    const GradePlan plan = gradePlan(in.subjects, cursado, clave, in.chosen);
    if (plan.deleteYear) {
      deletes << u"DELETE FROM " + chosenTable + u" WHERE " + who + u" AND c_lectivo=" + year;
      if (clave.level() != in.chosen.level())
        deletes << u"DELETE FROM " + grading::gradeTable(clave.level()) + u" WHERE " + who + u" AND c_lectivo=" + year;
    }
    if (!plan.deletes.empty())
      deletes << u"DELETE FROM " + chosenTable + u" WHERE " + kit::db::rowIdCondition(plan.deletes) + u" AND " + who;
    // A change of division moves the year's grade rows to the new division and shift.
    if (in.differentCourse && !modalityChanges && !plan.deleteYear)
      deletes << u"UPDATE " + chosenTable + u" SET curso=CONCAT(SUBSTRING(curso,1,15)," +
                     sqlLiteral(in.chosen.divisionAndShift()) + u") WHERE " + who + u" AND c_lectivo=" + year;
    // 4. The payments of the months of the year, when fees are entered now.
    const int paymentsAt = int(deletes.size());
    if (newFees)
      deletes << u"SELECT mes,importe FROM deu_soc WHERE " + who + u" AND ano=" + year + u" AND cuota=0 AND pago>0 AND mes BETWEEN " +
                     n(ctx.firstMonth) + u" AND " + n(ctx.lastMonth) + u" ORDER BY mes";
    std::vector<students::FeePayment> payments;
    if (!deletes.isEmpty()) {
      auto done = server.batch(deletes);
      for (const auto& q : done)
        if (!q->ok()) return false;
      if (newFees)
        for (const Record& p : done[size_t(paymentsAt)]->records())
          payments.push_back({p.value(QStringLiteral("mes")).toInt(), hundredthsOf(p.value(QStringLiteral("importe")))});
    }
    // 3. The grade rows of the subjects taken.
    if (!plan.inserts.empty()) {
      const GradeInsert g = gradeInserts(plan.inserts, ctx, code, in.chosen);
      if (!server.insertRows(chosenTable, g.columns, g.rows)) return false;
    }
    if (!plan.updates.empty()) {
      kit::db::RowWrites writes(chosenTable, who);
      for (const students::Subject* s : plan.updates)
        writes.add(s->gradeRowId, kit::db::Columns().text(QStringLiteral("numolet"), s->numolet)
                                      .text(QStringLiteral("usuario_q"), ctx.user));
      if (!writes.send(server)) return false;
    }
    // 4. Member fees.
    if (newFees) {
      if (payments.empty() &&
          !server.execute(u"DELETE FROM deu_soc WHERE " + who + u" AND ano=" + year + u" AND cuota=1 AND mes BETWEEN " +
                          n(ctx.firstMonth) + u" AND " + n(ctx.lastMonth)))
        return false;
      const QString categoryCode = category ? category->code : QString();
      if (in.pays) {
        const double amount = double(in.amountHundredths) / 100.0;
        std::vector<QVariantList> fees = {{ctx.school, code, ctx.schoolYear, ctx.firstMonth - 1, true, categoryCode,
                                           amount, in.paid ? amount : 0.0, QDate(), ctx.user}};
        if (in.paid)
          fees.push_back({ctx.school, code, ctx.schoolYear, ctx.firstMonth - 1, false, QStringLiteral(" "), amount,
                          0.0, ctx.today, ctx.user});
        if (!server.insertRows(QStringLiteral("deu_soc"),
                               {QStringLiteral("colegio"), QStringLiteral("codigo"), QStringLiteral("ano"),
                                QStringLiteral("mes"), QStringLiteral("cuota"), QStringLiteral("categoria"),
                                QStringLiteral("importe"), QStringLiteral("pago"), QStringLiteral("fecha"),
                                QStringLiteral("usuario_q")},
                               fees))
          return false;
      }
      // The charges of the year (monthly or one yearly), paid as far as the payments read above go.
      const students::FeeCharge charge{code, categoryCode, category ? category->amountHundredths : 0};
      if (!students::ACOARCHI_A(server, ctx.firstMonth, ctx.lastMonth, category && category->yearly, charge, payments))
        return false;
    }
    // 5. The student.
    kit::db::Columns student;
    student.text(QStringLiteral("clave"), in.chosen.text.trimmed())
        .date(QStringLiteral("fecing"), in.date)
        .number(QStringLiteral("borra"), qlonglong(0))
        .text(QStringLiteral("cursado"), cursadoAfter(cursado, in.caso, in.transfer).text)
        .flag(QStringLiteral("preinscri"), false)
        .text(QStringLiteral("preinscur"), QString())
        .text(QStringLiteral("usuario_q"), ctx.user);
    if (newFees) {
      student.flag(QStringLiteral("asociado"), true)
          .date(QStringLiteral("fechaalta"), in.date)
          .date(QStringLiteral("fechabaja"), QDate())
          .number(QStringLiteral("titular_recibo"), qlonglong(4));
      if (category) student.text(QStringLiteral("categoria"), category->code);
      if (collector) student.number(QStringLiteral("cobrador"), qlonglong(collector->code));
    }
    if (!server.update(QStringLiteral("alumnos"), student.names(), student.values(),
                       u"sql_rowid=" + n(st.value(QStringLiteral("sql_rowid")).toLongLong()) + u" AND colegio=" +
                           sqlLiteral(ctx.school)))
      return false;
    // 6. The entry novelty.
    const QString entry = entryNovelty(in.caso, in.transfer);
    if (!entry.isEmpty()) novelties.push_back({ctx.school, code, entry, in.date, false, QString(), ctx.user});
    return novelties.empty() || server.insertRows(QStringLiteral("novealu"), noveltyColumns, novelties);
  };
  if (!saveLocked(server, ctx.school, st, writes)) return false;
  const Record again = readStudent(server, ctx.school, st.value(QStringLiteral("sql_rowid")).toLongLong());
  if (!again.isEmpty()) in.student = again;
  return true;
}

// --- the cancellation --------------------------------------------------------

bool ANULA_MATRICULA(Server& server, const Context& ctx, Record& student, const QString& course, int state) {
  if (course.trimmed().isEmpty()) {
    kit::gui::MsgStop(QStringLiteral("Debe seleccionar un Grado/Curso anterior del alumno..."), kAttention);
    return false;
  }
  if (!kit::gui::MsgYesNo(cancelQuestion(student.value(QStringLiteral("nombre")).trimmed(),
                                         student.value(QStringLiteral("sexo")).toString()),
                          kAttention))
    return false;
  return writeCancellation(server, ctx, student, course, state);
}

bool writeCancellation(Server& server, const Context& ctx, Record& student, const QString& course, int state) {
  const QString code = student.value(QStringLiteral("codigo")).trimmed();
  const QString who = studentTest(ctx.school, code), year = n(ctx.schoolYear);
  const CourseKey clave(student.value(QStringLiteral("clave")).toString());
  const QString table = grading::gradeTable(clave.level());
  bool kept = false;
  const auto writes = [&]() -> bool {
    QStringList statements;
    if (!table.isEmpty()) statements << u"DELETE FROM " + table + u" WHERE " + who + u" AND c_lectivo=" + year;
    statements << u"DELETE FROM inicobs WHERE " + who << u"DELETE FROM novealu WHERE " + who
               // Money received stays: only the unpaid charges of the year go.
               << u"DELETE FROM deu_soc WHERE " + who + u" AND ano=" + year + u" AND cuota=1 AND pago=0"
               << u"SELECT COUNT(*) AS kept FROM deu_soc WHERE " + who + u" AND ano=" + year;
    auto done = server.batch(statements);
    for (const auto& q : done)
      if (!q->ok()) return false;
    kept = done.back()->value(QStringLiteral("kept")).toLongLong() > 0;
    kit::db::Columns c;
    c.text(QStringLiteral("clave"), course.trimmed())
        .number(QStringLiteral("borra"), qlonglong(1))
        .text(QStringLiteral("cursado"), cancelledCursado(state).text)
        .date(QStringLiteral("fechabaja"), ctx.today)
        .text(QStringLiteral("usuario_q"), ctx.user);
    return server.update(QStringLiteral("alumnos"), c.names(), c.values(),
                         u"sql_rowid=" + n(student.value(QStringLiteral("sql_rowid")).toLongLong()) +
                             u" AND colegio=" + sqlLiteral(ctx.school));
  };
  if (!saveLocked(server, ctx.school, student, writes)) return false;
  if (kept) kit::gui::MsgInfo(keptPaymentsText(), kAttention);
  const Record again = readStudent(server, ctx.school, student.value(QStringLiteral("sql_rowid")).toLongLong());
  if (!again.isEmpty()) student = again;
  return true;
}

}  // namespace enrolment
