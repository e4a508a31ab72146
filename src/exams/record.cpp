// One act: its header and students, and the save of their grades.
#include <algorithm>

#include "exams/acts.h"
#include "grading/texts.h"
#include "kit/db/literal.h"
#include "kit/db/server.h"
#include "kit/gui/messages.h"
#include "shell/session.h"

namespace exams {

namespace {

QString literal(const QVariant& value) { return kit::db::sqlLiteral(value); }
QString number(qlonglong n) { return kit::db::numberText(n); }

QString chars(const QString& code, int from, int to) {
  return code.mid(from - 1, to - from + 1).leftJustified(to - from + 1, u' ');
}

QString rowIds(const std::vector<ActStudent>& students) {
  QStringList ids;
  for (const ActStudent& s : students) ids << number(s.rowId);
  return ids.join(u',');
}

// The act's students are those of its school, period and act number.
QString ofAct(const QString& school, const Act& act, const QString& alias = QString()) {
  return alias + u"colegio=" + literal(school) + u" and " + alias + u"turnoex=" + number(act.turnoexa) +
         u" and " + alias + u"nroacta=" + number(act.nroacta);
}

}  // namespace

QString processedMeanwhileText(int nroacta) {
  return u"El Acta de Examen Nº " + QString::number(nroacta).rightJustified(4, u'0') +
         u" ya fue procesada por el Establecimiento: no se grabaron las calificaciones.";
}

QString savedText(int nroacta) {
  return u"Las calificaciones del Acta de Examen Nº " + QString::number(nroacta).rightJustified(4, u'0') +
         u" fueron registradas; el Acta queda a la espera de su procesamiento por el Establecimiento.";
}

bool loadAct(kit::db::Server& server, const QString& school, QChar level, const QString& periodName,
             const Period& period, const Act& act, const QDate& today, ActHeader& header,
             std::vector<ActStudent>& students) {
  students.clear();
  header = ActHeader();
  header.periodName = periodName.trimmed();
  header.number = QString::number(act.nroacta).rightJustified(4, u'0');
  header.condition = act.condition;
  header.subject = act.subjectName;
  header.course = act.courseLabel.trimmed();
  header.libro = act.libro;
  header.folio = act.folio;
  header.date = act.fecreg.isValid() ? act.fecreg : today;
  const QString modality = chars(act.curso, 7, 10);
  std::unique_ptr<kit::db::Query> modali;
  if (modality == u"----") {
    header.modality = QString(30, u'-');
  } else {
    modali = server.query(u"SELECT nombre FROM modali WHERE colegio=" + literal(school) + u" and codigo=" +
                          literal(modality) + u" LIMIT 1");
  }
  auto q = server.query(
      u"SELECT e.sql_rowid, e.codigo, e.nropermiso, e.nota, e.fecharindi, e.denacta, a.nombre FROM examenes e"
      u" LEFT JOIN alumnos a ON a.colegio=e.colegio and a.codigo=e.codigo WHERE e.colegio=" +
      literal(school) + u" and e.turnoex=" + number(qlonglong(period.number) * 10000 + period.year) +
      u" and substring(e.curso,11,1)=" + literal(QString(level)) + u" and e.nroacta=" + number(act.nroacta) +
      u" ORDER BY e.denacta, e.sql_rowid");
  if (!q->ok() || (modali && !modali->ok())) return false;
  if (modali) header.modality = modali->value(QStringLiteral("nombre")).toString();
  for (q->first(); !q->eof(); q->next()) {
    ActStudent s;
    s.permit = QString::number(q->value(QStringLiteral("nropermiso")).toInt()).rightJustified(4, u'0');
    s.name = q->value(QStringLiteral("nombre")).toString();
    s.document = q->value(QStringLiteral("codigo")).toString();
    s.loadedNota = grading::valueOf(q->value(QStringLiteral("nota")).toString());
    s.loadedDate = q->value(QStringLiteral("fecharindi")).toDate();
    s.date = s.loadedDate;
    s.gradeText = storedGradeText(s.loadedNota, s.loadedDate);
    s.rowId = q->value(QStringLiteral("sql_rowid")).toLongLong();
    s.withdrawn = q->value(QStringLiteral("denacta")).toInt() == 99;
    students.push_back(std::move(s));
  }
  return true;
}

namespace {

// The writes of the save, on the open transaction: the act's row and its
// students' rows are locked and checked, then every row is written by one
// statement that touches only rows of this act.
ActSave writeGrades(kit::db::Server& server, const QString& school, const std::vector<ActStudent>& students,
                    const Act& act, const ActHeader& header, const QString& teacher) {
  const QString ids = rowIds(students);
  auto lock = server.query(
      u"SELECT a.registro, COUNT(e.sql_rowid) AS filas FROM actas a LEFT JOIN examenes e ON e.sql_rowid in "
      u"(" +
      ids + u") and " + ofAct(school, act, QStringLiteral("e.")) + u" WHERE a.sql_rowid=" +
      number(act.rowId) + u" GROUP BY a.sql_rowid, a.registro FOR UPDATE");
  if (!lock->ok() || lock->rowCount() != 1) return ActSave::Failed;
  if (lock->value(QStringLiteral("registro")).toBool()) return ActSave::Processed;
  if (lock->value(QStringLiteral("filas")).toInt() != int(students.size())) return ActSave::Failed;
  QString grades, dates;
  for (const ActStudent& s : students) {
    const Written w =
        writtenFor(s.gradeText, s.date, s.set, s.withdrawn, s.loadedNota, s.loadedDate, header.date);
    const QString id = number(s.rowId);
    grades += u" WHEN " + id + u" THEN " + w.nota.toString(2);
    dates += u" WHEN " + id + u" THEN " + literal(w.date);
  }
  const bool ok = server.execute(u"UPDATE examenes SET nota=CASE sql_rowid" + grades +
                                 u" END, fecharindi=CASE sql_rowid" + dates + u" END, usuario_q=" +
                                 literal(teacher.trimmed()) + u" WHERE " + ofAct(school, act) +
                                 u" and sql_rowid in (" + ids + u')');
  return ok && !server.transactionFailed() ? ActSave::Saved : ActSave::Failed;
}

}  // namespace

ActSave saveActGrades(kit::db::Server& server, const QString& school, QChar level,
                      const std::vector<ActStudent>& students, const Act& act, const ActHeader& header,
                      const QString& teacher, int* missing) {
  if (students.empty()) return ActSave::Failed;
  // Every student needs a grade row of the act's subject and condition.
  QStringList documents, listed;
  for (const ActStudent& s : students) {
    documents << s.document;
    listed << literal(s.document.trimmed());
  }
  listed.removeDuplicates();
  const QString table = level == u'M' ? QStringLiteral("medio") : QStringLiteral("terciari");
  const QString byCourse = chars(act.curso, 7, 10) != u"----"
                               ? QString(u"substring(curso,1,15)=" + literal(act.curso.left(15)))
                               : QString(u"substring(curso,5,2)=" + literal(chars(act.curso, 5, 6)));
  ActSave outcome = ActSave::Failed;
  const shell::SaveOutcome saved = shell::saveOrRefuse(server, [&] {
    auto rows =
        server.query(u"SELECT codigo, materia, condicion FROM " + table + u" WHERE colegio=" + literal(school) +
                     u" and trim(materia)=" + literal(act.materia.trimmed()) + u" and codigo in (" +
                     listed.join(u',') + u") and " + byCourse + u" ORDER BY codigo, materia, condicion");
    if (!rows->ok()) return shell::SaveOutcome::Failed;
    std::vector<GradeRowKey> keys;
    for (rows->first(); !rows->eof(); rows->next())
      keys.push_back({rows->value(QStringLiteral("codigo")).toString(),
                      rows->value(QStringLiteral("materia")).toString(),
                      rows->value(QStringLiteral("condicion")).toString()});
    const int first = firstStudentWithoutGradeRow(documents, keys, act.materia, act.condition);
    if (first >= 0) {
      if (missing) *missing = first;
      outcome = ActSave::MissingGradeRow;
      return shell::SaveOutcome::Refused;
    }
    outcome = writeGrades(server, school, students, act, header, teacher);
    return outcome == ActSave::Saved     ? shell::SaveOutcome::Saved
           : outcome == ActSave::Failed ? shell::SaveOutcome::Failed
                                         : shell::SaveOutcome::Refused;
  });
  // A commit that failed fails what the writes had done.
  return saved == shell::SaveOutcome::Failed ? ActSave::Failed : outcome;
}

bool saveAct(kit::db::Server& server, const QString& school, QChar level,
             const std::vector<ActStudent>& students, Act& act, const ActHeader& header,
             const QString& teacher) {
  int missing = -1;
  switch (saveActGrades(server, school, level, students, act, header, teacher, &missing)) {
    case ActSave::MissingGradeRow:
      kit::gui::MsgStop(gradeRowMissingText(act.nroacta, students[size_t(missing)].name),
                        QStringLiteral("Atención"));
      return false;
    case ActSave::Processed:
      kit::gui::MsgStop(processedMeanwhileText(act.nroacta), QStringLiteral("Atención"));
      return false;
    case ActSave::Failed:
      return false;  // the save told the user
    case ActSave::Saved:
      break;
  }
  act.fecreg = header.date;
  act.libro = header.libro;
  act.folio = header.folio;
  return true;
}

bool GRABAACTA(kit::db::Server& server, const QString& school, QChar level, std::vector<ActStudent>& students,
               ActList& acts, int actPosition, const ActHeader& header, const QString& teacher) {
  if (actPosition < 0 || actPosition >= int(acts.size()) || students.empty()) return false;
  Act& act = acts[size_t(actPosition)];
  const bool unset = std::any_of(students.begin(), students.end(),
                                 [](const ActStudent& s) { return !s.set && !s.withdrawn; });
  if (unset && !kit::gui::MsgYesNo(kUnsetText, QStringLiteral("Atención"))) return false;
  if (!kit::gui::MsgYesNo(kProcessText, QStringLiteral("Atención"))) return false;
  if (!saveAct(server, school, level, students, act, header, teacher)) return false;
  kit::gui::MsgInfo(savedText(act.nroacta), QStringLiteral("Información"));
  return true;
}

}  // namespace exams
