// One act: its header and students, and the save of their grades.
#include <QHash>
#include <algorithm>

#include "exams/acts.h"
#include "grading/texts.h"
#include "kit/db/literal.h"
#include "kit/db/server.h"
#include "kit/gui/messages.h"
#include "shell/session.h"

namespace exams {

namespace {

// Helpers that turn values into SQL text for the queries below.
QString literal(const QVariant& value) { return kit::db::sqlLiteral(value); }
QString number(qlonglong n) { return kit::db::numberText(n); }

// Takes characters from..to of a code, 1-based and inclusive, padded with blanks: chars("AB", 1,
// 4) is "AB  ".
QString chars(const QString& code, int from, int to) {
  return code.mid(from - 1, to - from + 1).leftJustified(to - from + 1, u' ');
}

// The students' row ids joined by commas, for the IN lists of the save; rows 7 and 9 give "7,9".
QString rowIds(const std::vector<ActStudent>& students) {
  QStringList ids;
  for (const ActStudent& s : students) ids << number(s.rowId);
  return ids.join(u',');
}

// The act's students are those of its school, period and act number.
QString ofAct(const QString& school, const Act& act, const QString& alias = QString()) {
  // The alias prefixes each column, so with "e." the condition reads e.colegio=..., e.turnoex=...
  // and e.nroacta=....
  return alias + u"colegio=" + literal(school) + u" and " + alias + u"turnoex=" + number(act.turnoexa) +
         u" and " + alias + u"nroacta=" + number(act.nroacta);
}

}  // namespace

// The act number is padded to four digits, so 12 becomes 0012.
QString processedMeanwhileText(int nroacta) {
  return u"El Acta de Examen Nº " + QString::number(nroacta).rightJustified(4, u'0') +
         u" ya fue procesada por el Establecimiento: no se grabaron las calificaciones.";
}

QString changedMeanwhileText(int nroacta) {
  return u"Otro usuario modificó las calificaciones del Acta de Examen Nº " +
         QString::number(nroacta).rightJustified(4, u'0') +
         u" mientras las editaba: no se grabaron las suyas. El acta muestra ahora las calificaciones registradas; "
         u"revíselas y vuelva a grabar.";
}

QString savedText(int nroacta) {
  return u"Las calificaciones del Acta de Examen Nº " + QString::number(nroacta).rightJustified(4, u'0') +
         u" fueron registradas; el Acta queda a la espera de su procesamiento por el Establecimiento.";
}

// Reads one act's header and students. Students are cleared first, so a failed query leaves no
// partial rows. It returns false only when a query fails.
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
  // An act without a registered date opens on the working date.
  header.date = act.fecreg.isValid() ? act.fecreg : today;
  // When characters 7 to 10 of curso are "----", the modality is shown as 30 dashes and the
  // database is not asked.
  const QString modality = chars(act.curso, 7, 10);
  std::unique_ptr<kit::db::Query> modali;
  if (modality == u"----") {
    header.modality = QString(30, u'-');
  } else {
    modali = server.query(u"SELECT nombre FROM modali WHERE colegio=" + literal(school) + u" and codigo=" +
                          literal(modality) + u" LIMIT 1");
  }
  // The period key is number * 10000 + year, so period 2 of 2024 gives 22024. Character 11 of the
  // exam's course must equal the level letter. Rows are ordered by denacta, then by row id.
  auto q = server.query(
      u"SELECT e.sql_rowid, e.codigo, e.nropermiso, e.nota, e.fecharindi, e.denacta, a.nombre FROM examenes e"
      u" LEFT JOIN alumnos a ON a.colegio=e.colegio and a.codigo=e.codigo WHERE e.colegio=" +
      literal(school) + u" and e.turnoex=" + number(qlonglong(period.number) * 10000 + period.year) +
      u" and substring(e.curso,11,1)=" + literal(QString(level)) + u" and e.nroacta=" + number(act.nroacta) +
      u" ORDER BY e.denacta, e.sql_rowid");
  // A failed exam query fails the whole load, and so does a failed modality query when one was
  // made.
  if (!q->ok() || (modali && !modali->ok())) return false;
  if (modali) header.modality = modali->value(QStringLiteral("nombre")).toString();
  for (q->first(); !q->eof(); q->next()) {
    ActStudent s;
    s.permit = QString::number(q->value(QStringLiteral("nropermiso")).toInt()).rightJustified(4, u'0');
    s.name = q->value(QStringLiteral("nombre")).toString();
    s.document = q->value(QStringLiteral("codigo")).toString();
    // The loaded grade and date are kept beside the editable ones. The save compares them with the
    // locked rows to detect another user's write.
    s.loadedNota = grading::valueOf(q->value(QStringLiteral("nota")).toString());
    s.loadedDate = q->value(QStringLiteral("fecharindi")).toDate();
    s.date = s.loadedDate;
    s.gradeText = storedGradeText(s.loadedNota, s.loadedDate);
    s.rowId = q->value(QStringLiteral("sql_rowid")).toLongLong();
    // A denacta of 99 marks the row withdrawn, which changes what writtenFor produces for it.
    s.withdrawn = q->value(QStringLiteral("denacta")).toInt() == 99;
    students.push_back(std::move(s));
  }
  return true;
}

namespace {

// The values a row was loaded with (or a save of an unknown outcome wrote),
// to compare with what the save's locking read finds.
bool unchanged(const ActStudent& s, const kit::db::Record& now) {
  return s.unknown.storedAs({s.loadedNota, s.loadedDate}, [&](const Written& w) {
    return grading::valueOf(now.value(QStringLiteral("nota")).toString()) == w.nota &&
           now.value(QStringLiteral("fecharindi")).toDate() == w.date;
  });
}

}  // namespace

// Writes the students' grades after one locking read and reports how it went. When the outcome is
// MissingGradeRow, missing receives the position of the first student without a grade row.
ActSave saveActGrades(kit::db::Server& server, const QString& school, QChar level, std::vector<ActStudent>& students,
                      const Act& act, const ActHeader& header, const QString& teacher, int* missing) {
  if (students.empty()) return ActSave::Failed;
  // Every student needs a grade row of the act's subject and condition.
  QStringList documents, listed;
  // documents keeps one untrimmed entry per student, so the index the check returns matches a
  // student. listed holds the trimmed, deduplicated literals for the IN list.
  for (const ActStudent& s : students) {
    documents << s.document;
    listed << literal(s.document.trimmed());
  }
  listed.removeDuplicates();
  // Grade rows are read from medio for level M and from terciari for any other level. With a
  // modality, the first 15 characters of the course must match; without one, only characters 5 and
  // 6 must match.
  const QString table = level == u'M' ? QStringLiteral("medio") : QStringLiteral("terciari");
  const QString byCourse = chars(act.curso, 7, 10) != u"----"
                               ? QString(u"substring(curso,1,15)=" + literal(act.curso.left(15)))
                               : QString(u"substring(curso,5,2)=" + literal(chars(act.curso, 5, 6)));
  const QString ids = rowIds(students);
  ActSave outcome = ActSave::Failed;
  std::vector<Written> written;  // by student, once the writes are made
  const shell::SaveOutcome saved = shell::saveOrRefuse(
      server,
      [&] {
        // One exchange: the grade rows of the check, and the act's row with
        // the rows the save writes, locked, as they stand now.
        const auto answers = server.batch({
            u"SELECT codigo, materia, condicion FROM " + table + u" WHERE colegio=" + literal(school) +
                u" and trim(materia)=" + literal(act.materia.trimmed()) + u" and codigo in (" + listed.join(u',') +
                u") and " + byCourse + u" ORDER BY codigo, materia, condicion",
            u"SELECT a.registro, e.sql_rowid, e.nota, e.fecharindi FROM actas a LEFT JOIN examenes e ON e.sql_rowid in (" +
                ids + u") and " + ofAct(school, act, QStringLiteral("e.")) + u" WHERE a.sql_rowid=" +
                number(act.rowId) + u" ORDER BY e.sql_rowid FOR UPDATE",
        });
        // A failed read fails the attempt before anything is checked.
        if (!answers[0]->ok() || !answers[1]->ok()) return shell::SaveOutcome::Failed;
        std::vector<GradeRowKey> keys;
        for (const kit::db::Record& r : answers[0]->records())
          keys.push_back({r.value(QStringLiteral("codigo")).toString(), r.value(QStringLiteral("materia")).toString(),
                          r.value(QStringLiteral("condicion")).toString()});
        // The first student whose document has no row with the act's subject and condition makes
        // the save refuse before anything is written.
        const int first = firstStudentWithoutGradeRow(documents, keys, act.materia, act.condition);
        if (first >= 0) {
          if (missing) *missing = first;
          outcome = ActSave::MissingGradeRow;
          return shell::SaveOutcome::Refused;
        }
        const kit::db::Records now = answers[1]->records();
        if (now.empty()) return shell::SaveOutcome::Failed;  // the act is gone
        // When registro is set, the act counts as processed and the save is refused.
        if (now.front().value(QStringLiteral("registro")).toBool()) {
          outcome = ActSave::Processed;
          return shell::SaveOutcome::Refused;
        }
        // Every row still in the act (a student moved to another act fails
        // the save), each as the screen loaded it.
        QHash<qlonglong, const kit::db::Record*> found;
        // The LEFT JOIN returns the act's row even when no exam row matches, with a null sql_rowid
        // there, so only non-null ids are counted.
        for (const kit::db::Record& r : now)
          if (!r.value(QStringLiteral("sql_rowid")).isNull()) found.insert(r.value(QStringLiteral("sql_rowid")).toLongLong(), &r);
        // Any count that differs from the number of students fails the save; for example, two rows
        // found for three students.
        if (found.size() != qsizetype(students.size())) return shell::SaveOutcome::Failed;
        for (const ActStudent& s : students) {
          const kit::db::Record* r = found.value(s.rowId);
          if (!r) return shell::SaveOutcome::Failed;
          // A row whose grade or date differs from what unchanged accepts refuses the save as
          // Changed, and nothing is written.
          if (!unchanged(s, *r)) {
            outcome = ActSave::Changed;
            return shell::SaveOutcome::Refused;
          }
        }
        QString grades, dates;
        written.clear();
        // Builds one CASE per column. For example, rows 7 and 9 give "CASE sql_rowid WHEN 7 THEN
        // <grade of 7> WHEN 9 THEN <grade of 9> END". written keeps each value in student order.
        for (const ActStudent& s : students) {
          const Written& w = written.emplace_back(
              writtenFor(s.gradeText, s.date, s.set, s.withdrawn, s.loadedNota, s.loadedDate, header.date));
          const QString id = number(s.rowId);
          grades += u" WHEN " + id + u" THEN " + w.nota.toString(2);
          dates += u" WHEN " + id + u" THEN " + literal(w.date);
        }
        // The WHERE repeats the act condition and the id list, so only the act's own checked rows
        // change, and each is stamped with the trimmed teacher.
        if (!server.execute(u"UPDATE examenes SET nota=CASE sql_rowid" + grades + u" END, fecharindi=CASE sql_rowid" +
                            dates + u" END, usuario_q=" + literal(teacher.trimmed()) + u" WHERE " +
                            ofAct(school, act) + u" and sql_rowid in (" + ids + u')'))
          return shell::SaveOutcome::Failed;
        outcome = ActSave::Saved;
        return shell::SaveOutcome::Saved;
      },
      changedMeanwhileText(act.nroacta));
  // written has one entry per student only once an attempt reached the writes. Each student's
  // unknown is then given its written value and whether the save ended Saved.
  if (written.size() == students.size())
    for (size_t i = 0; i < students.size(); ++i)
      students[i].unknown.after(server, saved == shell::SaveOutcome::Saved, written[i]);
  // Another user's write first: found by the locking read (told here) or
  // by the cluster when it certified the commit (told by the save).
  if (saved == shell::SaveOutcome::Conflict) return ActSave::Changed;
  if (saved == shell::SaveOutcome::Refused && outcome == ActSave::Changed)
    kit::gui::MsgStop(changedMeanwhileText(act.nroacta), QStringLiteral("Atención"));
  // A commit that failed fails what the writes had done.
  return saved == shell::SaveOutcome::Failed ? ActSave::Failed : outcome;
}

// Runs the save and tells the user about the outcomes the save itself does not report: a missing
// grade row, naming that student, or an act processed meanwhile. result receives the outcome.
bool saveAct(kit::db::Server& server, const QString& school, QChar level, std::vector<ActStudent>& students, Act& act,
             const ActHeader& header, const QString& teacher, ActSave* result) {
  int missing = -1;
  const ActSave outcome = saveActGrades(server, school, level, students, act, header, teacher, &missing);
  if (result) *result = outcome;
  switch (outcome) {
    case ActSave::MissingGradeRow:
      kit::gui::MsgStop(gradeRowMissingText(act.nroacta, students[size_t(missing)].name),
                        QStringLiteral("Atención"));
      return false;
    case ActSave::Processed:
      kit::gui::MsgStop(processedMeanwhileText(act.nroacta), QStringLiteral("Atención"));
      return false;
    case ActSave::Changed:
    case ActSave::Failed:
      return false;  // the save told the user
    case ActSave::Saved:
      break;
  }
  // Only a saved act takes the header's date, book and folio, so the act list shows them when it
  // redraws.
  act.fecreg = header.date;
  act.libro = header.libro;
  act.folio = header.folio;
  return true;
}

// Confirms and saves one act of the list. result reads Failed on every early return. A bad
// position or an empty student list returns false without asking.
bool GRABAACTA(kit::db::Server& server, const QString& school, QChar level, std::vector<ActStudent>& students,
               ActList& acts, int actPosition, const ActHeader& header, const QString& teacher, ActSave* result) {
  if (result) *result = ActSave::Failed;
  if (actPosition < 0 || actPosition >= int(acts.size()) || students.empty()) return false;
  Act& act = acts[size_t(actPosition)];
  // A student neither set nor withdrawn counts as unset and triggers an extra confirmation before
  // the general one.
  const bool unset = std::any_of(students.begin(), students.end(),
                                 [](const ActStudent& s) { return !s.set && !s.withdrawn; });
  if (unset && !kit::gui::MsgYesNo(kUnsetText, QStringLiteral("Atención"))) return false;
  if (!kit::gui::MsgYesNo(kProcessText, QStringLiteral("Atención"))) return false;
  if (!saveAct(server, school, level, students, act, header, teacher, result)) return false;
  // Success ends with an information box; the act dialog then closes.
  kit::gui::MsgInfo(savedText(act.nroacta), QStringLiteral("Información"));
  return true;
}

}  // namespace exams
