/*
 * Reads and saves the content-and-learning lists of a plan's subject: the template rows of
 * `aprendizajes` for each stage, and each student's marked copy of them in
 * `aprendizajes_por_alumno`. loadTemplateContext comes first: it finds the school's year, the
 * course's current plan and its subjects, and stores school and year in shell::state().
 * readTemplate and saveTemplateLine then work on one stage's template. readAssessment merges a
 * student's stored rows with the template, and saveAssessment writes them back only while the
 * stored rows still match the list as it was loaded. Marks are a number in the database (1 L, 2
 * EP, 3 P, 0 none) and three exclusive flags in a list, converted by PONE_TRU_FAL and markOf.
 */
#include "outcomes/learning.h"

#include <map>
#include <set>

#include "kit/db/literal.h"
#include "kit/db/server.h"
#include "shell/session.h"
#include "shell/state.h"

namespace outcomes {

namespace {

// Every value in the statements below goes into the SQL text through this, as a literal rather
// than a bound parameter.
QString lit(const QVariant& v) { return kit::db::sqlLiteral(v); }

// The five columns that pick one template list; the plan code is matched against the `curso`
// column.
QString templateWhere(const QString& school, int year, const QString& plan, const QString& subject, int stage) {
  return QStringLiteral("colegio=") + lit(school) + QStringLiteral(" and c_lectivo=") + lit(year) +
         QStringLiteral(" and curso=") + lit(plan) + QStringLiteral(" and materia=") + lit(subject) +
         QStringLiteral(" and etapa=") + lit(stage);
}

// `t` is a table prefix such as "p." put before each of the six columns; it is empty when the
// query names no alias. The student's document goes in `codigo`.
QString assessmentWhere(const AssessmentKey& k, const QString& t = QString()) {
  return t + QStringLiteral("colegio=") + lit(k.school) + QStringLiteral(" and ") + t + QStringLiteral("c_lectivo=") +
         lit(k.year) + QStringLiteral(" and ") + t + QStringLiteral("curso=") + lit(k.plan) + QStringLiteral(" and ") +
         t + QStringLiteral("materia=") + lit(k.subject) + QStringLiteral(" and ") + t + QStringLiteral("codigo=") +
         lit(k.document) + QStringLiteral(" and ") + t + QStringLiteral("etapa=") + lit(k.stage);
}

// Only these four fields are set; mark, flags, ppi and rowId keep AssessmentLine's defaults, so a
// template line reads as unmarked and not yet stored.
AssessmentLine unmarked(const QString& content, const QString& learning, int position, qlonglong templateId) {
  AssessmentLine line;
  line.content = content;
  line.learning = learning;
  line.position = position;
  line.templateId = templateId;
  return line;
}

// The template of the key's stage, unmarked, without the placeholder.
QString templateSql(const AssessmentKey& key) {
  return QStringLiteral("SELECT contenido, aprendizaje, posicion, id FROM aprendizajes WHERE ") +
         templateWhere(key.school, key.year, key.plan, key.subject, key.stage) +
         QStringLiteral(" ORDER BY posicion, id");
}

// Clears first, then keeps the query's order (posicion, then id).
void templateLinesFrom(kit::db::Query& q, AssessmentList& lines) {
  lines.clear();
  for (q.first(); !q.eof(); q.next())
    lines.push_back(unmarked(q.value(QStringLiteral("contenido")).toString(),
                             q.value(QStringLiteral("aprendizaje")).toString(),
                             q.value(QStringLiteral("posicion")).toInt(), q.value(QStringLiteral("id")).toLongLong()));
}

// False only when the query fails; an empty template gives an empty list, not the placeholder.
bool templateLines(kit::db::Server& server, const AssessmentKey& key, AssessmentList& lines) {
  auto q = server.query(templateSql(key));
  if (!q->ok()) return false;
  templateLinesFrom(*q, lines);
  return true;
}

// The marks of every stored line in one UPDATE, each row by its id; empty
// when no line is stored.
QString updateStoredSql(const AssessmentList& list) {
  QString marks, ppis, texts, ids;
  for (const AssessmentLine& l : list) {
    // Lines without a row id have no row yet; saveAssessment inserts them instead.
    if (l.rowId == 0) continue;
    const QString id = lit(l.rowId);
    marks += QStringLiteral(" WHEN ") + id + QStringLiteral(" THEN ") + lit(markOf(l));
    ppis += QStringLiteral(" WHEN ") + id + QStringLiteral(" THEN ") + (l.ppi ? QStringLiteral("1") : QStringLiteral("0"));
    // As the kit's update writes a text: a blank one becomes NULL.
    texts += QStringLiteral(" WHEN ") + id + QStringLiteral(" THEN ") +
             (l.ppiText.trimmed().isEmpty() ? QStringLiteral("NULL") : kit::db::sqlLiteral(l.ppiText, kit::db::SqlType::Memo));
    // The same ids limit the UPDATE, so rows that are not in the list are left as they are. For
    // ids 7 and 9 the statement reads "...calificacion=CASE id WHEN 7 THEN ... WHEN 9 THEN ...
    // END, ... WHERE id IN (7,9)".
    ids += (ids.isEmpty() ? QString() : QStringLiteral(",")) + id;
  }
  if (ids.isEmpty()) return QString();
  return QStringLiteral("UPDATE aprendizajes_por_alumno SET calificacion=CASE id") + marks +
         QStringLiteral(" END, ppi=CASE id") + ppis + QStringLiteral(" END, ppi_texto=CASE id") + texts +
         QStringLiteral(" END WHERE id IN (") + ids + u')';
}

// Whether the student's stored rows of the stage (read with their marks)
// are the stored lines of `loaded`, row for row, as loaded.
bool storedAsLoaded(kit::db::Query& stored, const AssessmentList& loaded) {
  // Keyed by row id; lines not yet stored (rowId 0) are not expected in the table.
  std::map<qlonglong, const AssessmentLine*> expected;
  for (const AssessmentLine& l : loaded)
    if (l.rowId != 0) expected[l.rowId] = &l;
  // A row added or deleted by someone else changes the count, so it fails here even before the
  // values are compared.
  if (size_t(stored.rowCount()) != expected.size()) return false;
  for (stored.first(); !stored.eof(); stored.next()) {
    const auto it = expected.find(stored.value(QStringLiteral("id")).toLongLong());
    if (it == expected.end()) return false;
    const AssessmentLine& l = *it->second;
    // Compares with the line's stored `mark`, not its flags, so checkbox edits made since loading
    // do not count as a difference.
    if (stored.value(QStringLiteral("calificacion")).toInt() != l.mark ||
        (stored.value(QStringLiteral("ppi")).toInt() != 0) != l.ppi ||
        !shell::sameText(stored.value(QStringLiteral("ppi_texto")), l.ppiText))
      return false;
  }
  return true;
}

}  // namespace

// A single line with id 0 is what templatePlaceholder returns, so it counts as empty.
bool isEmptyList(const TemplateList& list) { return list.empty() || (list.size() == 1 && list[0].id == 0); }

bool isEmptyList(const AssessmentList& list) {
  // The assessment placeholder has neither a template line nor a stored row.
  return list.empty() || (list.size() == 1 && list[0].templateId == 0 && list[0].rowId == 0);
}

// One default-built line, which isEmptyList treats as an empty list.
TemplateList templatePlaceholder() { return TemplateList(1); }
AssessmentList assessmentPlaceholder() { return AssessmentList(1); }

QStringList stageTexts() {
  return {QStringLiteral("1º ETAPA/CUATRIMESTRE"), QStringLiteral("2º ETAPA/CUATRIMESTRE")};
}

// A mark of 0, or of any value other than 1 to 3, clears all three flags.
void PONE_TRU_FAL(AssessmentList& list) {
  for (AssessmentLine& l : list) {
    l.L = l.mark == 1;
    l.EP = l.mark == 2;
    l.P = l.mark == 3;
  }
}

// If several flags were set, L wins over EP and EP over P.
int markOf(const AssessmentLine& line) { return line.L ? 1 : line.EP ? 2 : line.P ? 3 : 0; }

// The three mark columns exclude each other: toggling one clears the other two, and toggling the
// one already set leaves no mark. PPI is independent, and only turning it on returns true.
bool toggleMark(AssessmentLine& line, MarkColumn column) {
  switch (column) {
    case MarkColumn::L:
      line.L = !line.L;
      line.EP = line.P = false;
      return false;
    case MarkColumn::EP:
      line.EP = !line.EP;
      line.L = line.P = false;
      return false;
    case MarkColumn::P:
      line.P = !line.P;
      line.L = line.EP = false;
      return false;
    case MarkColumn::PPI:
      line.ppi = !line.ppi;
      return line.ppi;
  }
  return false;
}

int assessmentStage(const QDate& today, const QDate& firstClose) {
  // Stage 1 runs through the close date inclusive: if firstClose is the 30th, the 30th gives 1 and
  // the 31st gives 2. With no valid close date the stage is always 2.
  return firstClose.isValid() && today <= firstClose ? 1 : 2;
}

// ------------------------------------------------------------ templates

ContextRead loadTemplateContext(kit::db::Server& server, const QString& school, QChar level,
                                const QString& courseKey, const QString& subjectKey, TemplateContext& context) {
  // Built in a local copy: `context` is assigned only when the result is Ok, so the caller keeps
  // its old context on any other outcome.
  TemplateContext c;
  // The school's row, its level and the course's plan in one exchange (the
  // school's row is found by the school's code).
  auto read = server.batch(
      {QStringLiteral("SELECT codigo, c_lectivo FROM parametros WHERE codigo=") + lit(school) + QStringLiteral(" LIMIT 1"),
       QStringLiteral("SELECT codigo, nombre FROM niveles WHERE colegio=") + lit(school) + QStringLiteral(" and codigo=") +
           lit(QString(level)) + QStringLiteral(" ORDER BY nombre"),
       QStringLiteral("SELECT p.codigo, p.plan FROM cursos c JOIN c_plan p ON p.colegio=c.colegio and "
                      "p.codigo=c.plan and p.actual=1 WHERE c.colegio=") +
           lit(school) + QStringLiteral(" and c.codigo=") + lit(courseKey) +
           QStringLiteral(" and c.actual=1 ORDER BY p.codigo")});
  const kit::db::Query* params = read[0].get();
  const kit::db::Query* lvl = read[1].get();
  const kit::db::Query* plan = read[2].get();
  if (!params->ok()) return ContextRead::Failed;
  // Without a `parametros` row the code passed in is kept.
  c.school = params->isEmpty() ? school : params->value(QStringLiteral("codigo")).toString();
  c.year = params->value(QStringLiteral("c_lectivo")).toInt();
  // The session's school and year are set here, before the level and plan checks, so they stay set
  // even when the read then ends as Failed, NoPlan or NoSubjects.
  shell::state().CODI_COLEGIO = c.school;
  shell::state().C_LECTIVO = c.year;
  c.level = level;
  if (!lvl->ok() || !plan->ok()) return ContextRead::Failed;
  c.levelName = lvl->value(QStringLiteral("nombre")).toString();
  // The course has no current plan, or the course itself was not found.
  if (plan->isEmpty()) return ContextRead::NoPlan;
  c.planCode = plan->value(QStringLiteral("codigo")).toString();
  c.planName = plan->value(QStringLiteral("plan")).toString();

  // A subject key is its kind letter followed by a three-character code; for "LMAT" the kind is
  // 'L' and only subject "MAT" is read.
  const QString onlyCode = subjectKey.trimmed().isEmpty() ? QString() : subjectKey.mid(1, 3);
  // With no subject key the kind comes from the plan code's eleventh character: "I" gives 'I',
  // anything else 'L'.
  const QChar kind = !onlyCode.isEmpty()              ? subjectKey[0]
                     : c.planCode.mid(10, 1) == u"I" ? QChar(u'I')
                                                      : QChar(u'L');
  // Both plan tables are read in one query; the constant `t` sorts every m_plan subject before the
  // a_plan ones, then by position.
  auto part = [&](int order, const QString& table) -> QString {
    QString sql = QStringLiteral("SELECT ") + QString::number(order) +
                  QStringLiteral(" AS t, m.posicion, m.materia, s.nombre FROM ") + table +
                  QStringLiteral(" m LEFT JOIN materias s ON s.colegio=m.colegio and s.decual=") + lit(QString(kind)) +
                  QStringLiteral(" and s.codigo=m.materia WHERE m.colegio=") + lit(c.school) +
                  QStringLiteral(" and m.codigo=") + lit(c.planCode);
    if (!onlyCode.isEmpty()) sql += QStringLiteral(" and m.materia=") + lit(onlyCode);
    return sql;
  };
  auto subjects = server.query(part(1, QStringLiteral("m_plan")) + QStringLiteral(" UNION ALL ") +
                               part(2, QStringLiteral("a_plan")) + QStringLiteral(" ORDER BY t, posicion"));
  if (!subjects->ok()) return ContextRead::Failed;
  for (subjects->first(); !subjects->eof(); subjects->next()) {
    const QString code = subjects->value(QStringLiteral("materia")).toString();
    const QString name = subjects->value(QStringLiteral("nombre")).toString();
    // The subject name comes through a LEFT JOIN, so a subject without a matching `materias` row
    // shows its code.
    c.subjects.push_back({code, name.trimmed().isEmpty() ? code : name, kind});
  }
  if (c.subjects.empty()) return ContextRead::NoSubjects;
  context = std::move(c);
  return ContextRead::Ok;
}

// False only on a failed query. A stage with no lines gives the placeholder, so callers test it
// with isEmptyList.
bool readTemplate(kit::db::Server& server, const TemplateContext& context, const PlanSubject& subject, int stage,
                  TemplateList& list) {
  auto q = server.query(
      QStringLiteral("SELECT a.id, a.curso, a.materia, s.nombre, a.posicion, a.contenido, a.aprendizaje "
                     "FROM aprendizajes a LEFT JOIN materias s ON s.colegio=a.colegio and s.decual=") +
      lit(QString(subject.kind)) + QStringLiteral(" and s.codigo=a.materia WHERE a.colegio=") + lit(context.school) +
      QStringLiteral(" and a.c_lectivo=") + lit(context.year) + QStringLiteral(" and a.curso=") +
      lit(context.planCode) + QStringLiteral(" and a.materia=") + lit(subject.code) +
      QStringLiteral(" and a.etapa=") + lit(stage) + QStringLiteral(" ORDER BY a.posicion, a.id"));
  if (!q->ok()) return false;
  TemplateList lines;
  for (q->first(); !q->eof(); q->next()) {
    TemplateLine l;
    l.id = q->value(QStringLiteral("id")).toLongLong();
    l.plan = q->value(QStringLiteral("curso")).toString();
    l.subject = q->value(QStringLiteral("materia")).toString();
    const QString name = q->value(QStringLiteral("nombre")).toString();
    // As in loadTemplateContext, a missing or blank `materias` name falls back, here to the
    // PlanSubject's name.
    l.subjectName = name.trimmed().isEmpty() ? subject.name : name;
    l.position = q->value(QStringLiteral("posicion")).toInt();
    l.content = q->value(QStringLiteral("contenido")).toString();
    l.learning = q->value(QStringLiteral("aprendizaje")).toString();
    lines.push_back(std::move(l));
  }
  list = lines.empty() ? templatePlaceholder() : std::move(lines);
  return true;
}

QString changedTemplateText() {
  return QStringLiteral(
      "Otro usuario modificó este Contenido y Aprendizaje mientras lo editaba; sus cambios no se grabaron. El "
      "listado muestra ahora lo grabado: vuelva a modificarlo si hace falta...");
}

// Mode 2 edits the line at `row`; any other mode appends a new line. Returns the index of the
// saved line, or -1 when nothing was saved; `outcome`, when given, receives the Guarded result.
int saveTemplateLine(kit::db::Server& server, int mode, TemplateList& list, int row, const TemplateContext& context,
                     const PlanSubject& subject, int stage, const QString& content, const QString& learning,
                     shell::Guarded* outcome) {
  shell::Guarded ignored;
  shell::Guarded& result = outcome ? *outcome : ignored;
  result = shell::Guarded::Failed;
  if (mode == 2) {
    // The placeholder (id 0) and an index outside the list cannot be edited.
    if (row < 0 || row >= int(list.size()) || list[size_t(row)].id == 0) return -1;
    // A copy, because `list` can be read again below and the reference would then point at another
    // line.
    const TemplateLine before = list[size_t(row)];
    result = shell::saveUnlessChanged(
        server,
        [&] {
          // FOR UPDATE locks the row for the comparison and the write that follows.
          auto stored = server.query(QStringLiteral("SELECT contenido, aprendizaje FROM aprendizajes WHERE id=") +
                                     lit(before.id) + QStringLiteral(" FOR UPDATE"));
          if (!stored->ok()) return shell::Guarded::Failed;
          const auto same = [&](const std::pair<QString, QString>& texts) {
            return shell::sameText(stored->value(QStringLiteral("contenido")), texts.first) &&
                   shell::sameText(stored->value(QStringLiteral("aprendizaje")), texts.second);
          };
          // A deleted row, or texts that match neither what was loaded nor, through `unknown`, a
          // save whose outcome was not known, count as a change by someone else.
          if (stored->isEmpty() || !before.unknown.storedAs({before.content, before.learning}, same))
            return shell::Guarded::Changed;
          return server.update(QStringLiteral("aprendizajes"),
                               {QStringLiteral("contenido"), QStringLiteral("aprendizaje")},
                               {QVariant::fromValue(kit::db::Memo{content}), QVariant::fromValue(kit::db::Memo{learning})},
                               QStringLiteral("id=") + lit(before.id))
                     ? shell::Guarded::Saved
                     : shell::Guarded::Failed;
        },
        changedTemplateText());
    // Whether this save went through is recorded with the new texts, before any reread replaces
    // the list.
    list[size_t(row)].unknown.after(server, result == shell::Guarded::Saved, {content, learning});
    // After a conflict the whole stage is read again and -1 is returned, so `row` may no longer be
    // the same line.
    if (result == shell::Guarded::Changed) readTemplate(server, context, subject, stage, list);
    if (result != shell::Guarded::Saved) return -1;
    list[size_t(row)].content = content;
    list[size_t(row)].learning = learning;
    return row;
  }
  TemplateLine line;
  const bool ok = shell::saveInTransaction(server, [&] {
    // The next position is one past the stage's highest, so the first line of an empty stage gets
    // position 1.
    auto q = server.query(QStringLiteral("SELECT COALESCE(MAX(posicion),0)+1 AS siguiente FROM aprendizajes WHERE ") +
                          templateWhere(context.school, context.year, context.planCode, subject.code, stage));
    if (!q->ok()) return false;
    line.position = q->value(QStringLiteral("siguiente")).toInt();
    if (!server.insert(QStringLiteral("aprendizajes"),
                       {QStringLiteral("colegio"), QStringLiteral("c_lectivo"), QStringLiteral("curso"),
                        QStringLiteral("materia"), QStringLiteral("posicion"), QStringLiteral("contenido"),
                        QStringLiteral("aprendizaje"), QStringLiteral("etapa")},
                       {context.school, context.year, context.planCode, subject.code, line.position,
                        QVariant::fromValue(kit::db::Memo{content}), QVariant::fromValue(kit::db::Memo{learning}),
                        stage}))
      return false;
    // An id of 0 or less fails the transaction, so a line never enters the list without its row
    // id.
    line.id = qlonglong(server.lastInsertId());
    return line.id > 0;
  });
  if (!ok) return -1;
  result = shell::Guarded::Saved;
  line.plan = context.planCode;
  line.subject = subject.code;
  line.subjectName = subject.name;
  line.content = content;
  line.learning = learning;
  // The placeholder is dropped, so the first real line ends up at index 0.
  if (isEmptyList(list)) list.clear();
  list.push_back(std::move(line));
  return int(list.size()) - 1;
}

// ------------------------------------------------------------ assessment

bool readTemplateAssessment(kit::db::Server& server, const AssessmentKey& key, AssessmentList& list) {
  AssessmentList lines;
  // Template lines only, unmarked, with no stored rows of the student.
  if (!templateLines(server, key, lines)) return false;
  list = lines.empty() ? assessmentPlaceholder() : std::move(lines);
  return true;
}

bool readAssessment(kit::db::Server& server, const AssessmentKey& key, AssessmentList& list) {
  // The stored rows and the template in one exchange.
  auto read = server.batch(
      {QStringLiteral("SELECT a.contenido, a.aprendizaje, p.posicion, p.calificacion, p.ppi, p.id, p.id_contenido, "
                      "p.ppi_texto FROM aprendizajes_por_alumno p LEFT JOIN aprendizajes a ON a.id=p.id_contenido "
                      "WHERE ") +
           assessmentWhere(key, QStringLiteral("p.")) + QStringLiteral(" ORDER BY p.posicion, p.id"),
       templateSql(key)});
  // Both reads must succeed, or the list is left untouched.
  kit::db::Query* stored = read[0].get();
  if (!stored->ok() || !read[1]->ok()) return false;
  AssessmentList tmpl;
  templateLinesFrom(*read[1], tmpl);
  AssessmentList lines;
  std::map<int, bool> positions;
  for (stored->first(); !stored->eof(); stored->next()) {
    // Texts come from the template row through a LEFT JOIN, so a stored row whose template line
    // was deleted has blank texts but keeps its mark.
    AssessmentLine l = unmarked(stored->value(QStringLiteral("contenido")).toString(),
                                stored->value(QStringLiteral("aprendizaje")).toString(),
                                stored->value(QStringLiteral("posicion")).toInt(),
                                stored->value(QStringLiteral("id_contenido")).toLongLong());
    l.mark = stored->value(QStringLiteral("calificacion")).toInt();
    l.ppi = stored->value(QStringLiteral("ppi")).toInt() != 0;
    l.rowId = stored->value(QStringLiteral("id")).toLongLong();
    l.ppiText = stored->value(QStringLiteral("ppi_texto")).toString();
    positions[l.position] = true;
    lines.push_back(std::move(l));
  }
  // Lines added to the template since the student was assessed come last.
  for (AssessmentLine& t : tmpl)
    if (!positions.count(t.position)) lines.push_back(std::move(t));
  // Sets the flags from the stored marks; appended template lines get the flags of their default
  // mark.
  PONE_TRU_FAL(lines);
  list = lines.empty() ? assessmentPlaceholder() : std::move(lines);
  return true;
}

QString changedAssessmentText() {
  return QStringLiteral(
      "Otro usuario modificó los Contenidos y Aprendizajes de este alumno mientras los editaba; sus cambios no se "
      "grabaron. El listado muestra ahora lo grabado: vuelva a marcar sus cambios...");
}

// With `rewrite`, all the student's rows of the stage are deleted and every line is inserted
// again; otherwise stored lines are updated in place and only new lines are inserted. `loaded` is
// the list as last read or saved, and the stored rows must still match it or the save is refused
// as Changed.
shell::Guarded saveAssessment(kit::db::Server& server, AssessmentList& list, const AssessmentKey& key, bool rewrite,
                              AssessmentList& loaded, shell::UnknownSaves<AssessmentList>* unknown) {
  const QStringList columns{QStringLiteral("colegio"),      QStringLiteral("c_lectivo"), QStringLiteral("curso"),
                            QStringLiteral("materia"),      QStringLiteral("codigo"),    QStringLiteral("posicion"),
                            QStringLiteral("etapa"),        QStringLiteral("id_contenido"),
                            QStringLiteral("calificacion"), QStringLiteral("ppi"),       QStringLiteral("ppi_texto")};
  // The placeholder writes no rows; with `rewrite` it still deletes the stored ones.
  const bool real = !isEmptyList(list);
  // The list as the save leaves it stored: its marks, and the new rows' ids
  // once read back.
  AssessmentList written = list;
  // The stored mark is taken from the flags, as the edits left them.
  for (AssessmentLine& l : written) l.mark = markOf(l);
  const shell::Guarded saved = shell::saveUnlessChanged(
      server,
      [&] {
        // The student's rows of the stage, locked: they must be those the
        // list was read with.
        auto stored = server.query(QStringLiteral("SELECT id, calificacion, ppi, ppi_texto FROM aprendizajes_por_alumno "
                                                  "WHERE ") +
                                   assessmentWhere(key) + QStringLiteral(" FOR UPDATE"));
        if (!stored->ok()) return shell::Guarded::Failed;
        const auto same = [&](const AssessmentList& copy) { return storedAsLoaded(*stored, copy); };
        // The base is `loaded` itself or, with `unknown`, whichever copy storedAs finds in the
        // table; no match means another user changed the rows.
        const AssessmentList* base = unknown ? unknown->storedAs(loaded, same) : same(loaded) ? &loaded : nullptr;
        if (!base) return shell::Guarded::Changed;
        // The rows an earlier save of an unknown outcome inserted are stored:
        // their lines are updated there, not inserted again.
        if (base != &loaded && !rewrite && base->size() == written.size())
          for (size_t i = 0; i < written.size(); ++i) {
            AssessmentLine& l = written[i];
            const AssessmentLine& b = (*base)[i];
            // A line is taken as the same only at the same index with the same template line and
            // position; it then gets the stored row id, so the row is updated, not inserted twice.
            if (l.rowId == 0 && b.templateId == l.templateId && b.position == l.position) l.rowId = b.rowId;
          }
        std::vector<size_t> inserted;
        std::vector<QVariantList> rows;
        // Stored ids that stay in the table are kept here, so the read-back below can skip them
        // and find only the new rows.
        std::set<qlonglong> kept;  // stored rows that stay
        for (size_t i = 0; real && i < written.size(); ++i) {
          const AssessmentLine& l = written[i];
          // Already stored lines are updated through updateStoredSql instead of being inserted.
          if (!rewrite && l.rowId != 0) {
            kept.insert(l.rowId);
            continue;
          }
          inserted.push_back(i);
          rows.push_back({key.school, key.year, key.plan, key.subject, key.document, l.position, key.stage,
                          l.templateId, l.mark, l.ppi, QVariant::fromValue(kit::db::Memo{l.ppiText})});
        }
        // Every write in one exchange, with the new rows read back.
        QStringList sql;
        if (rewrite) sql << QStringLiteral("DELETE FROM aprendizajes_por_alumno WHERE ") + assessmentWhere(key);
        if (!rewrite && real) {
          const QString update = updateStoredSql(written);
          if (!update.isEmpty()) sql << update;
        }
        if (!rows.empty()) {
          // An empty statement means the rows could not be turned into SQL, and the save fails
          // before anything is written.
          const QString insert = server.insertStatement(QStringLiteral("aprendizajes_por_alumno"), columns, rows);
          if (insert.isEmpty()) return shell::Guarded::Failed;
          sql << insert
              << QStringLiteral("SELECT id, id_contenido, posicion FROM aprendizajes_por_alumno WHERE ") +
                     assessmentWhere(key) + QStringLiteral(" ORDER BY id");
        }
        // Nothing to delete, update or insert counts as saved.
        if (sql.isEmpty()) return shell::Guarded::Saved;
        auto done = server.batch(sql);
        // The save fails as soon as any of the statements failed.
        for (const auto& q : done)
          if (!q->ok()) return shell::Guarded::Failed;
        if (rows.empty()) return shell::Guarded::Saved;
        // The new ids, matched to the lines by template line and position in
        // the order the rows were inserted (ids grow, but need not be consecutive).
        kit::db::Query& back = *done.back();
        std::vector<bool> taken(inserted.size(), false);
        for (back.first(); !back.eof(); back.next()) {
          const qlonglong id = back.value(QStringLiteral("id")).toLongLong();
          if (kept.count(id)) continue;
          const qlonglong tid = back.value(QStringLiteral("id_contenido")).toLongLong();
          const int pos = back.value(QStringLiteral("posicion")).toInt();
          // Each new row goes to the first line not yet matched with the same template line and
          // position. Because the read-back is ordered by id, two identical lines take their ids
          // in the order they were inserted.
          for (size_t k = 0; k < inserted.size(); ++k) {
            AssessmentLine& l = written[inserted[k]];
            if (!taken[k] && l.templateId == tid && l.position == pos) {
              taken[k] = true;
              l.rowId = id;
              break;
            }
          }
        }
        // Every inserted line must have its id, or the save fails.
        for (bool t : taken)
          if (!t) return shell::Guarded::Failed;
        return shell::Guarded::Saved;
      },
      changedAssessmentText());
  // Told whether the save went through, with the rows it meant to leave stored.
  if (unknown) unknown->after(server, saved == shell::Guarded::Saved, written);
  if (saved == shell::Guarded::Changed) {
    AssessmentList fresh;
    // After a conflict, list and loaded both show the rows as stored now, and are replaced only
    // when the reread succeeds; the unknown saves are dropped.
    if (readAssessment(server, key, fresh)) list = loaded = std::move(fresh);
    if (unknown) unknown->clear();
  }
  // On failure `list` keeps the user's edits and `loaded` is unchanged, so the save can be tried
  // again.
  if (saved != shell::Guarded::Saved) return saved;
  // Both now hold the written rows with their ids, so the next save compares against exactly what
  // is in the table.
  list = loaded = std::move(written);
  return saved;
}

bool readAssessmentHeading(kit::db::Server& server, const AssessmentKey& key, const QString& subjectKey,
                           AssessmentHeading& heading) {
  // The subject's name is looked up with the kind letter, which is the key's first character.
  auto part = [&](int order, const QString& table) -> QString {
    return QStringLiteral("SELECT ") + QString::number(order) + QStringLiteral(" AS t, m.posicion, s.nombre FROM ") +
           table + QStringLiteral(" m LEFT JOIN materias s ON s.colegio=m.colegio and s.decual=") +
           lit(subjectKey.left(1)) + QStringLiteral(" and s.codigo=m.materia WHERE m.colegio=") + lit(key.school) +
           QStringLiteral(" and m.codigo=") + lit(key.plan) + QStringLiteral(" and m.materia=") + lit(key.subject);
  };
  // The student's level is the tenth character of the course key `clave`; the subject query's
  // LIMIT 1 prefers the m_plan row, as its `t` sorts first.
  auto read = server.batch(
      {QStringLiteral("SELECT a.nombre, a.clave, n.nombre AS nivel, p.plan FROM alumnos a LEFT JOIN niveles n ON "
                      "n.colegio=a.colegio and n.codigo=SUBSTRING(a.clave,10,1) LEFT JOIN cursos c ON "
                      "c.colegio=a.colegio and c.codigo=a.clave LEFT JOIN c_plan p ON p.colegio=c.colegio and "
                      "p.codigo=c.plan WHERE a.colegio=") +
           lit(key.school) + QStringLiteral(" and a.codigo=") + lit(key.document) + QStringLiteral(" LIMIT 1"),
       part(1, QStringLiteral("m_plan")) + QStringLiteral(" UNION ALL ") + part(2, QStringLiteral("a_plan")) +
           QStringLiteral(" ORDER BY t, posicion LIMIT 1")});
  const kit::db::Query& student = *read[0];
  const kit::db::Query& subject = *read[1];
  // Only failed queries return false.
  if (!student.ok() || !subject.ok()) return false;
  heading.student = student.value(QStringLiteral("nombre")).toString();
  heading.level = student.value(QStringLiteral("nivel")).toString();
  heading.plan = student.value(QStringLiteral("plan")).toString();
  const QString name = subject.value(QStringLiteral("nombre")).toString();
  // Without a name in `materias`, the heading shows the subject key as given.
  heading.subject = name.trimmed().isEmpty() ? subjectKey : name;
  return true;
}

}  // namespace outcomes
