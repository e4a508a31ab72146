#include "outcomes/learning.h"

#include <map>

#include "kit/db/literal.h"
#include "kit/db/server.h"
#include "shell/session.h"
#include "shell/state.h"

namespace outcomes {

namespace {

QString lit(const QVariant& v) { return kit::db::sqlLiteral(v); }

QString templateWhere(const QString& school, int year, const QString& plan, const QString& subject, int stage) {
  return QStringLiteral("colegio=") + lit(school) + QStringLiteral(" and c_lectivo=") + lit(year) +
         QStringLiteral(" and curso=") + lit(plan) + QStringLiteral(" and materia=") + lit(subject) +
         QStringLiteral(" and etapa=") + lit(stage);
}

QString assessmentWhere(const AssessmentKey& k, const QString& t = QString()) {
  return t + QStringLiteral("colegio=") + lit(k.school) + QStringLiteral(" and ") + t + QStringLiteral("c_lectivo=") +
         lit(k.year) + QStringLiteral(" and ") + t + QStringLiteral("curso=") + lit(k.plan) + QStringLiteral(" and ") +
         t + QStringLiteral("materia=") + lit(k.subject) + QStringLiteral(" and ") + t + QStringLiteral("codigo=") +
         lit(k.document) + QStringLiteral(" and ") + t + QStringLiteral("etapa=") + lit(k.stage);
}

AssessmentLine unmarked(const QString& content, const QString& learning, int position, qlonglong templateId) {
  AssessmentLine line;
  line.content = content;
  line.learning = learning;
  line.position = position;
  line.templateId = templateId;
  return line;
}

// The template of the key's stage, unmarked, without the placeholder.
bool templateLines(kit::db::Server& server, const AssessmentKey& key, AssessmentList& lines) {
  auto q = server.query(QStringLiteral("SELECT contenido, aprendizaje, posicion, id FROM aprendizajes WHERE ") +
                        templateWhere(key.school, key.year, key.plan, key.subject, key.stage) +
                        QStringLiteral(" ORDER BY posicion, id"));
  if (!q->ok()) return false;
  lines.clear();
  for (q->first(); !q->eof(); q->next())
    lines.push_back(unmarked(q->value(QStringLiteral("contenido")).toString(),
                             q->value(QStringLiteral("aprendizaje")).toString(),
                             q->value(QStringLiteral("posicion")).toInt(), q->value(QStringLiteral("id")).toLongLong()));
  return true;
}

// The marks of every stored line in one UPDATE, each row by its id.
bool updateStored(kit::db::Server& server, const AssessmentList& list) {
  QString marks, ppis, texts, ids;
  for (const AssessmentLine& l : list) {
    if (l.rowId == 0) continue;
    const QString id = lit(l.rowId);
    marks += QStringLiteral(" WHEN ") + id + QStringLiteral(" THEN ") + lit(markOf(l));
    ppis += QStringLiteral(" WHEN ") + id + QStringLiteral(" THEN ") + (l.ppi ? QStringLiteral("1") : QStringLiteral("0"));
    // As the kit's update writes a text: a blank one becomes NULL.
    texts += QStringLiteral(" WHEN ") + id + QStringLiteral(" THEN ") +
             (l.ppiText.trimmed().isEmpty() ? QStringLiteral("NULL") : kit::db::sqlLiteral(l.ppiText, kit::db::SqlType::Memo));
    ids += (ids.isEmpty() ? QString() : QStringLiteral(",")) + id;
  }
  if (ids.isEmpty()) return true;
  return server.execute(QStringLiteral("UPDATE aprendizajes_por_alumno SET calificacion=CASE id") + marks +
                        QStringLiteral(" END, ppi=CASE id") + ppis + QStringLiteral(" END, ppi_texto=CASE id") + texts +
                        QStringLiteral(" END WHERE id IN (") + ids + u')');
}

}  // namespace

bool isEmptyList(const TemplateList& list) { return list.empty() || (list.size() == 1 && list[0].id == 0); }

bool isEmptyList(const AssessmentList& list) {
  return list.empty() || (list.size() == 1 && list[0].templateId == 0 && list[0].rowId == 0);
}

TemplateList templatePlaceholder() { return TemplateList(1); }
AssessmentList assessmentPlaceholder() { return AssessmentList(1); }

QStringList stageTexts() {
  return {QStringLiteral("1º ETAPA/CUATRIMESTRE"), QStringLiteral("2º ETAPA/CUATRIMESTRE")};
}

void PONE_TRU_FAL(AssessmentList& list) {
  for (AssessmentLine& l : list) {
    l.L = l.mark == 1;
    l.EP = l.mark == 2;
    l.P = l.mark == 3;
  }
}

int markOf(const AssessmentLine& line) { return line.L ? 1 : line.EP ? 2 : line.P ? 3 : 0; }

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
  return firstClose.isValid() && today <= firstClose ? 1 : 2;
}

// ------------------------------------------------------------ templates

ContextRead loadTemplateContext(kit::db::Server& server, const QString& school, QChar level,
                                const QString& courseKey, const QString& subjectKey, TemplateContext& context) {
  TemplateContext c;
  auto params = server.query(QStringLiteral("SELECT codigo, c_lectivo FROM parametros WHERE codigo=") + lit(school) +
                             QStringLiteral(" LIMIT 1"));
  if (!params->ok()) return ContextRead::Failed;
  c.school = params->isEmpty() ? school : params->value(QStringLiteral("codigo")).toString();
  c.year = params->value(QStringLiteral("c_lectivo")).toInt();
  shell::state().CODI_COLEGIO = c.school;
  shell::state().C_LECTIVO = c.year;
  c.level = level;

  auto lvl = server.query(QStringLiteral("SELECT codigo, nombre FROM niveles WHERE colegio=") + lit(c.school) +
                          QStringLiteral(" and codigo=") + lit(QString(level)) + QStringLiteral(" ORDER BY nombre"));
  auto plan = server.query(
      QStringLiteral("SELECT p.codigo, p.plan FROM cursos c JOIN c_plan p ON p.colegio=c.colegio and "
                     "p.codigo=c.plan and p.actual=1 WHERE c.colegio=") +
      lit(c.school) + QStringLiteral(" and c.codigo=") + lit(courseKey) +
      QStringLiteral(" and c.actual=1 ORDER BY p.codigo"));
  if (!lvl->ok() || !plan->ok()) return ContextRead::Failed;
  c.levelName = lvl->value(QStringLiteral("nombre")).toString();
  if (plan->isEmpty()) return ContextRead::NoPlan;
  c.planCode = plan->value(QStringLiteral("codigo")).toString();
  c.planName = plan->value(QStringLiteral("plan")).toString();

  const QString onlyCode = subjectKey.trimmed().isEmpty() ? QString() : subjectKey.mid(1, 3);
  const QChar kind = !onlyCode.isEmpty()              ? subjectKey[0]
                     : c.planCode.mid(10, 1) == u"I" ? QChar(u'I')
                                                      : QChar(u'L');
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
    c.subjects.push_back({code, name.trimmed().isEmpty() ? code : name, kind});
  }
  if (c.subjects.empty()) return ContextRead::NoSubjects;
  context = std::move(c);
  return ContextRead::Ok;
}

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
    l.subjectName = name.trimmed().isEmpty() ? subject.name : name;
    l.position = q->value(QStringLiteral("posicion")).toInt();
    l.content = q->value(QStringLiteral("contenido")).toString();
    l.learning = q->value(QStringLiteral("aprendizaje")).toString();
    lines.push_back(std::move(l));
  }
  list = lines.empty() ? templatePlaceholder() : std::move(lines);
  return true;
}

int saveTemplateLine(kit::db::Server& server, int mode, TemplateList& list, int row, const TemplateContext& context,
                     const PlanSubject& subject, int stage, const QString& content, const QString& learning) {
  if (mode == 2) {
    if (row < 0 || row >= int(list.size()) || list[size_t(row)].id == 0) return -1;
    const qlonglong id = list[size_t(row)].id;
    const bool ok = shell::saveInTransaction(server, [&] {
      return server.update(QStringLiteral("aprendizajes"), {QStringLiteral("contenido"), QStringLiteral("aprendizaje")},
                           {QVariant::fromValue(kit::db::Memo{content}), QVariant::fromValue(kit::db::Memo{learning})},
                           QStringLiteral("id=") + lit(id));
    });
    if (!ok) return -1;
    list[size_t(row)].content = content;
    list[size_t(row)].learning = learning;
    return row;
  }
  TemplateLine line;
  const bool ok = shell::saveInTransaction(server, [&] {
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
    line.id = qlonglong(server.lastInsertId());
    return line.id > 0;
  });
  if (!ok) return -1;
  line.plan = context.planCode;
  line.subject = subject.code;
  line.subjectName = subject.name;
  line.content = content;
  line.learning = learning;
  if (isEmptyList(list)) list.clear();
  list.push_back(std::move(line));
  return int(list.size()) - 1;
}

// ------------------------------------------------------------ assessment

bool readTemplateAssessment(kit::db::Server& server, const AssessmentKey& key, AssessmentList& list) {
  AssessmentList lines;
  if (!templateLines(server, key, lines)) return false;
  list = lines.empty() ? assessmentPlaceholder() : std::move(lines);
  return true;
}

bool readAssessment(kit::db::Server& server, const AssessmentKey& key, AssessmentList& list) {
  auto stored = server.query(
      QStringLiteral("SELECT a.contenido, a.aprendizaje, p.posicion, p.calificacion, p.ppi, p.id, p.id_contenido, "
                     "p.ppi_texto FROM aprendizajes_por_alumno p LEFT JOIN aprendizajes a ON a.id=p.id_contenido "
                     "WHERE ") +
      assessmentWhere(key, QStringLiteral("p.")) +
      QStringLiteral(" ORDER BY p.posicion, p.id"));
  if (!stored->ok()) return false;
  AssessmentList tmpl;
  if (!templateLines(server, key, tmpl)) return false;
  AssessmentList lines;
  std::map<int, bool> positions;
  for (stored->first(); !stored->eof(); stored->next()) {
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
  PONE_TRU_FAL(lines);
  list = lines.empty() ? assessmentPlaceholder() : std::move(lines);
  return true;
}

bool saveAssessment(kit::db::Server& server, AssessmentList& list, const AssessmentKey& key, bool rewrite) {
  const QStringList columns{QStringLiteral("colegio"),      QStringLiteral("c_lectivo"), QStringLiteral("curso"),
                            QStringLiteral("materia"),      QStringLiteral("codigo"),    QStringLiteral("posicion"),
                            QStringLiteral("etapa"),        QStringLiteral("id_contenido"),
                            QStringLiteral("calificacion"), QStringLiteral("ppi"),       QStringLiteral("ppi_texto")};
  const bool real = !isEmptyList(list);
  std::vector<size_t> inserted;
  std::vector<QVariantList> rows;
  for (size_t i = 0; real && i < list.size(); ++i) {
    const AssessmentLine& l = list[i];
    if (!rewrite && l.rowId != 0) continue;
    inserted.push_back(i);
    rows.push_back({key.school, key.year, key.plan, key.subject, key.document, l.position, key.stage, l.templateId,
                    markOf(l), l.ppi, QVariant::fromValue(kit::db::Memo{l.ppiText})});
  }
  std::vector<qlonglong> newIds(inserted.size(), 0);
  const bool ok = shell::saveInTransaction(server, [&] {
    if (rewrite && !server.execute(QStringLiteral("DELETE FROM aprendizajes_por_alumno WHERE ") + assessmentWhere(key)))
      return false;
    if (!rewrite && real && !updateStored(server, list)) return false;
    if (rows.empty()) return true;
    if (!server.insertRows(QStringLiteral("aprendizajes_por_alumno"), columns, rows)) return false;
    const qlonglong first = qlonglong(server.lastInsertId());
    if (first <= 0) return false;
    // The new ids, matched to the lines by template line and position in the
    // order the rows were inserted (ids grow, but need not be consecutive).
    auto q = server.query(QStringLiteral("SELECT id, id_contenido, posicion FROM aprendizajes_por_alumno WHERE ") +
                          assessmentWhere(key) + QStringLiteral(" and id>=") + lit(first) +
                          QStringLiteral(" ORDER BY id"));
    if (!q->ok()) return false;
    std::vector<bool> taken(inserted.size(), false);
    for (q->first(); !q->eof(); q->next()) {
      const qlonglong tid = q->value(QStringLiteral("id_contenido")).toLongLong();
      const int pos = q->value(QStringLiteral("posicion")).toInt();
      for (size_t k = 0; k < inserted.size(); ++k) {
        const AssessmentLine& l = list[inserted[k]];
        if (!taken[k] && l.templateId == tid && l.position == pos) {
          taken[k] = true;
          newIds[k] = q->value(QStringLiteral("id")).toLongLong();
          break;
        }
      }
    }
    for (bool t : taken)
      if (!t) return false;
    return true;
  });
  if (!ok) return false;
  for (size_t k = 0; k < inserted.size(); ++k) list[inserted[k]].rowId = newIds[k];
  for (AssessmentLine& l : list) l.mark = markOf(l);
  return true;
}

}  // namespace outcomes
