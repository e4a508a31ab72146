/*
 * Builds study-plan subject lists from rows read in batched statements. PlanDataReads and
 * readPlanData gather plans, courses, plan subjects (m_plan), added subjects (a_plan), the
 * catalogue and optionally the student's grade rows. planLists groups the plans by grade year 1 to
 * 7, and RECAPLANES expands each selected plan into Subject entries through GRABAPLEN and
 * entryFor, marking which are taken. A second path, enrolmentPlanSql, enrolmentPlanRows and
 * enrolmentSubjects, wrapped by RECARGUEITOR_2, builds the list of one plan by enrolment situation
 * and carries over grade rows. Each reader takes batch results by position, so the order in which
 * statements are added must match.
 */
#include "students/plans.h"

#include <algorithm>

#include "grading/context.h"
#include "kit/db/server.h"

namespace students {

using kit::db::sqlLiteral;

namespace {

bool blank(const QString& s) { return s.trimmed().isEmpty(); }

// Linear search: decual must match exactly, the code after trimming both sides; the first match
// wins and nullptr means absent.
const CatalogueSubject* findSubject(const std::vector<CatalogueSubject>& catalogue, const QString& decual,
                                    const QString& code) {
  for (const CatalogueSubject& s : catalogue)
    if (s.decual == decual && s.code.trimmed() == code.trimmed()) return &s;
  return nullptr;
}

QString catalogueKind(QChar level) { return level == u'I' ? QStringLiteral("I") : QStringLiteral("L"); }

// The entry of one plan-subject row; false when its subject is not in the catalogue.
bool entryFor(const PlanSubjectRow& row, const std::vector<CatalogueSubject>& catalogue, bool taken,
              const QString& area, Subject& out) {
  const PlanCode plan(row.plan);
  const CatalogueSubject* s = findSubject(catalogue, catalogueKind(plan.level()), row.subject);
  if (!s) return false;
  out = Subject{};
  out.name = plan.level() == u'I' ? s->adicional : s->name;
  out.code = s->decual + s->code.trimmed() + s->digito;
  out.year = plan.year() + u'º';
  out.taken = taken;
  out.plan = plan.padded();
  out.numolet = row.numolet;
  out.areaOrModule = area;
  out.promexa = row.promexa;
  // Stage 1 applies only to level T rows whose areacon starts with "C".
  out.stage = plan.level() == u'T' && row.areacon.startsWith(u'C') ? 1 : 0;
  return true;
}

QString referenceOr(const QString& head, const QString& referencia) {
  // A blank referencia gives four spaces; otherwise the head plus referencia is padded or cut to 4
  // characters, e.g. "A"+"12" gives "A12 " and "A"+"12345" gives "A123".
  return blank(referencia) ? QString(4, u' ') : QString(head + referencia).leftJustified(4, u' ', true);
}

bool addedRowTaken(const PlanSubjectRow& row, bool alternatives) {
  // This filters which added rows are listed: in alternatives mode only those with a blank
  // referencia, otherwise only those that have one.
  return alternatives ? blank(row.referencia) : !blank(row.referencia);
}

const StudentGradeRow* findGradeRow(const std::vector<StudentGradeRow>& rows, const QString& plan,
                                    const QString& subject) {
  for (const StudentGradeRow& r : rows)
    if (PlanCode(r.plan).padded() == PlanCode(plan).padded() && r.subject.trimmed() == subject.trimmed()) return &r;
  return nullptr;
}

// The student's row of a subject kept under another plan of the same grade
// year, modality and level (a course of another plan code): its grades
// follow the subject to the plan chosen now.
const StudentGradeRow* findSamePlaceRow(const std::vector<StudentGradeRow>& rows, const QString& plan,
                                        const QString& subject) {
  const PlanCode wanted(plan);
  for (const StudentGradeRow& r : rows) {
    const PlanCode held(r.plan);
    // A different padded code is required so this never returns the exact-plan row that
    // findGradeRow already looked for.
    if (held.padded() != wanted.padded() && held.year() == wanted.year() && held.modality() == wanted.modality() &&
        held.level() == wanted.level() && r.subject.trimmed() == subject.trimmed())
      return &r;
  }
  return nullptr;
}

}  // namespace

PlanLists planLists(const std::vector<PlanRow>& plans, const std::vector<CourseRow>& courses,
                    const CourseKey& course) {
  PlanLists lists;
  // If the student's course is not in courses, every year stays without plans and with selected 0.
  const auto own = std::find_if(courses.begin(), courses.end(),
                                [&](const CourseRow& c) { return c.code.trimmed() == course.text.trimmed(); });
  if (own == courses.end()) return lists;
  // The reverse iterator built from own+1 starts at the own course itself and walks back to the
  // first course in codigo order.
  for (auto it = std::make_reverse_iterator(own + 1); it != courses.rend(); ++it) {
    const auto plan = std::find_if(plans.begin(), plans.end(),
                                   [&](const PlanRow& p) { return p.code.trimmed() == it->plan.trimmed(); });
    if (plan == plans.end()) continue;
    const int year = CourseKey(it->code).yearNumber();
    if (year < 1 || year > 7) continue;
    YearPlans& y = lists[size_t(year - 1)];
    auto found = std::find_if(y.plans.begin(), y.plans.end(),
                              [&](const PlanEntry& e) { return e.code == plan->code; });
    if (found == y.plans.end()) {
      y.plans.push_back({plan->code, plan->name});
      found = y.plans.end() - 1;
    }
    // The index is 1-based so 0 can mean no plan chosen yet.
    const int index = int(found - y.plans.begin()) + 1;
    // A plan of the course's modality overrides the fallback. Example: X of another modality is
    // met first and sets 1, then a matching Y sets 2; a later match in the walk overwrites an
    // earlier one.
    if (PlanCode(plan->code).modality() == course.modality()) y.selected = index;
    if (y.selected == 0) y.selected = index;
  }
  return lists;
}

// Called twice per year with one shared counter: plan rows first, then added rows. Added rows are
// numbered after the listed plan rows, so with 5 plan subjects found in the catalogue the first
// added row gets position 6. Rows missing from the catalogue add nothing and do not advance the
// counter.
void GRABAPLEN(SubjectList& list, const std::vector<PlanSubjectRow>& rows,
               const std::vector<CatalogueSubject>& catalogue, const QString& plan, bool taken, bool addedRows,
               bool alternatives, int& counter) {
  std::vector<const PlanSubjectRow*> own;
  for (const PlanSubjectRow& r : rows)
    if (PlanCode(r.plan).padded() == PlanCode(plan).padded()) own.push_back(&r);
  // stable_sort keeps rows with equal positions in the order they were read.
  std::stable_sort(own.begin(), own.end(),
                   [](const PlanSubjectRow* a, const PlanSubjectRow* b) { return a->position < b->position; });
  for (const PlanSubjectRow* r : own) {
    if (addedRows && !addedRowTaken(*r, alternatives)) continue;
    Subject s;
    // Added rows take promexa as the head of their area code, plan rows "A".
    const QString area = addedRows ? referenceOr(r->promexa, r->referencia) : referenceOr(QStringLiteral("A"), r->referencia);
    if (!entryFor(*r, catalogue, taken, area, s)) continue;
    ++counter;
    s.position = addedRows ? counter : r->position;
    list.push_back(s);
  }
}

SubjectList RECAPLANES(const PlanLists& lists, const std::vector<PlanSubjectRow>& mplan,
                       const std::vector<PlanSubjectRow>& aplan, const std::vector<CatalogueSubject>& catalogue,
                       const std::vector<StudentGradeRow>& gradeRows, const SubjectContext& context) {
  SubjectList list;
  const int ownYear = context.course.yearNumber();
  for (int year = 1; year <= 7; ++year) {
    const YearPlans& y = lists[size_t(year - 1)];
    if (y.plans.empty()) continue;
    const QString plan = y.selectedCode();
    if (plan.isEmpty()) continue;
    // Only the student's own year starts taken, and only when the student attends.
    const bool taken = year == ownYear && context.attends;
    int counter = 0;
    GRABAPLEN(list, mplan, catalogue, plan, taken, false, context.alternatives, counter);
    GRABAPLEN(list, aplan, catalogue, plan, taken, true, context.alternatives, counter);
  }
  // In mode 2, any subject with a grade row is taken. Subjects without one stay taken only when
  // divisionChange is 2 and they belong to the own year; the combo change in the selection dialog
  // passes 1, which clears them.
  if (context.mode == 2) {
    for (Subject& s : list) {
      if (findGradeRow(gradeRows, s.plan, s.subjectCode()))
        s.taken = true;
      else
        s.taken = context.divisionChange == 2 && PlanCode(s.plan).yearNumber() == ownYear;
    }
  }
  return list;
}

int enrolmentSituation(const Cursado& cursado, const CourseKey& studentCourse, const PlanCode& plan) {
  if (!cursado.enrolled()) return 1;
  const QChar level = plan.level();
  const bool sameCourse = studentCourse.year() == plan.year() && studentCourse.modality() == plan.modality() &&
                          studentCourse.level() == level;
  return (level == u'M' || level == u'T') && sameCourse ? 2 : 3;
}

SubjectList enrolmentSubjects(int situation, const PlanCode& plan, const std::vector<PlanSubjectRow>& mplan,
                              const std::vector<PlanSubjectRow>& aplan,
                              const std::vector<CatalogueSubject>& catalogue,
                              const std::vector<StudentGradeRow>& gradeRows, bool alternatives) {
  SubjectList list;
  // Only situations 1 to 3 produce entries; any other value returns an empty list.
  if (situation < 1 || situation > 3) return list;
  auto add = [&](const PlanSubjectRow& row, bool addedRows) {
    if (addedRows && !addedRowTaken(row, alternatives)) return;
    Subject s;
    // Unlike GRABAPLEN, both kinds of row take promexa as the head of their area code.
    if (!entryFor(row, catalogue, false, referenceOr(row.promexa, row.referencia), s)) return;
    // list.size() already counts the plan rows pushed, so added rows continue the numbering after
    // them.
    s.position = addedRows ? int(list.size()) + 1 : row.position;
    if (situation == 2) {
      const StudentGradeRow* g = findGradeRow(gradeRows, row.plan, row.subject);
      // An exact grade row is preferred; otherwise one from another plan of the same place carries
      // its grades over. The row id is kept, and at level M its grading form too.
      if (!g) g = findSamePlaceRow(gradeRows, row.plan, row.subject);
      if (g) {
        s.taken = true;
        if (plan.level() == u'M') s.numolet = g->numolet;
        s.gradeRowId = g->rowId;
      }
    } else {
      // Only rows of the chosen plan's grade year start taken; this matters at level T, where the
      // rows span every year of the career.
      s.taken = PlanCode(row.plan).year() == plan.year();
    }
    list.push_back(s);
  };
  for (const PlanSubjectRow& r : mplan) add(r, false);
  for (const PlanSubjectRow& r : aplan) add(r, true);
  return list;
}

void SELECCION_1(SubjectList& list, int row, int column, QChar level) {
  if (row < 0 || row >= int(list.size())) return;
  Subject& s = list[size_t(row)];
  // At level M, column 4 swaps "N" and "L" and leaves any other value as it is. Every other
  // column, and any column at other levels, flips taken.
  if (level == u'M' && column == 4) {
    if (s.numolet == u"N")
      s.numolet = QStringLiteral("L");
    else if (s.numolet == u"L")
      s.numolet = QStringLiteral("N");
    return;
  }
  s.taken = !s.taken;
}

// Returns the 1-based column holding x by summing widths; a boundary belongs to the left column.
// With widths {45,185,60,100}, x=230 gives 2, x=0 gives 1, and x past 390 gives 0.
int columnAt(const std::vector<int>& widths, int x) {
  int sum = 0;
  for (size_t i = 0; i < widths.size(); ++i) {
    sum += widths[i];
    if (sum >= x) return int(i) + 1;
  }
  return 0;
}

bool anyTaken(const SubjectList& list) {
  return std::any_of(list.begin(), list.end(), [](const Subject& s) { return s.taken; });
}

QString RG_BMP_1(bool taken) { return taken ? QStringLiteral("ON") : QStringLiteral("OFF"); }

QString alternativesSql(const QString& school, const QString& plan, bool blankReference) {
  const QString test = blankReference ? QStringLiteral("(referencia IS NULL OR TRIM(referencia)='')")
                                      : QStringLiteral("TRIM(referencia)<>''");
  return u"SELECT 1 FROM a_plan WHERE colegio=" + sqlLiteral(school) + u" AND codigo=" + sqlLiteral(plan) + u" AND " +
         test + u" LIMIT 1";
}

bool BUSCALTERN(kit::db::Server& server, const QString& school, const QString& plan, bool blankReference) {
  auto q = server.query(alternativesSql(school, plan, blankReference));
  // A failed query counts the same as finding no row.
  return q->ok() && !q->isEmpty();
}

namespace {

// The rows of a query on m_plan or a_plan; with `kind`, only those of that `t`.
std::vector<PlanSubjectRow> planSubjectRows(kit::db::Query& q, const QString& kind = QString()) {
  // An empty kind keeps every row; the enrolment statements select no t column, so they pass none.
  // Subject codes are trimmed on read.
  std::vector<PlanSubjectRow> rows;
  for (q.first(); !q.isEmpty() && !q.eof(); q.next()) {
    if (!kind.isEmpty() && q.value(QStringLiteral("t")).toString() != kind) continue;
    PlanSubjectRow r;
    r.plan = q.value(QStringLiteral("codigo")).toString();
    r.subject = q.value(QStringLiteral("materia")).trimmed();
    r.position = q.value(QStringLiteral("posicion")).toInt();
    r.numolet = q.value(QStringLiteral("numolet")).toString();
    r.referencia = q.value(QStringLiteral("referencia")).toString();
    r.promexa = q.value(QStringLiteral("promexa")).toString();
    r.areacon = q.value(QStringLiteral("areacon")).toString();
    rows.push_back(r);
  }
  return rows;
}

std::vector<CatalogueSubject> catalogueRows(kit::db::Query& q) {
  std::vector<CatalogueSubject> rows;
  // Positional braces fill the struct in the order decual, codigo, nombre, adicional, digito.
  for (q.first(); !q.isEmpty() && !q.eof(); q.next())
    rows.push_back({q.value(QStringLiteral("decual")).toString(), q.value(QStringLiteral("codigo")).toString(),
                    q.value(QStringLiteral("nombre")).toString(), q.value(QStringLiteral("adicional")).toString(),
                    q.value(QStringLiteral("digito")).toString()});
  return rows;
}

std::vector<StudentGradeRow> gradeRowsOf(kit::db::Query& q) {
  std::vector<StudentGradeRow> rows;
  for (q.first(); !q.isEmpty() && !q.eof(); q.next())
    rows.push_back({q.value(QStringLiteral("plan")).toString(), q.value(QStringLiteral("materia")).toString(),
                    q.value(QStringLiteral("numolet")).toString(), q.value(QStringLiteral("sql_rowid")).toLongLong()});
  return rows;
}

// The student's grade rows of the year in the level's table.
QString gradeRowsSql(QChar level, const QString& school, const QString& student, int schoolYear) {
  const QString table = grading::gradeTable(level);
  // Levels other than M select an empty numolet, so gradeRowsOf reads the same columns at every
  // level. The plan is the first 15 characters of curso and the subject is characters 2 to 4 of
  // materia.
  const QString numolet = level == u'M' ? QStringLiteral("numolet") : QStringLiteral("'' AS numolet");
  return u"SELECT SUBSTRING(curso,1,15) AS plan,SUBSTRING(materia,2,3) AS materia," + numolet +
         u",sql_rowid FROM " + table + u" WHERE colegio=" + sqlLiteral(school) + u" AND codigo=" +
         sqlLiteral(student) + u" AND c_lectivo=" + QString::number(schoolYear) + u" ORDER BY sql_rowid";
}

}  // namespace

PlanDataReads::PlanDataReads(const QString& school, const CourseKey& course, int courseSet, const QString& student,
                             int schoolYear, bool withGradeRows) {
  const QString s = sqlLiteral(school);
  const QString level = sqlLiteral(QString(course.level()));
  // A courseSet of 1 selects actual=1; any other value selects 0.
  const QString actual = courseSet == 1 ? QStringLiteral("1") : QStringLiteral("0");
  // Plans and courses in one statement, the plans' subjects and added
  // subjects in another; with the catalogue and the grade rows, all to
  // travel in one exchange.
  const QString planFields = QStringLiteral("codigo,materia,posicion,numolet,referencia,promexa,areacon");
  // The statement order sets the result positions take reads: plans and courses, then catalogue,
  // then plan rows, then the optional grade rows. The level letter is character 11 of plan codes
  // and character 10 of course codes.
  sql = {u"SELECT 'p' AS t,codigo,plan FROM c_plan WHERE colegio=" + s + u" AND SUBSTRING(codigo,11,1)=" + level +
             u" AND actual=" + actual + u" UNION ALL SELECT 'c',codigo,plan FROM cursos WHERE colegio=" + s +
             u" AND SUBSTRING(codigo,10,1)=" + level + u" AND actual=" + actual + u" ORDER BY t,codigo",
         u"SELECT decual,codigo,nombre,adicional,digito FROM materias WHERE colegio=" + s + u" ORDER BY decual,codigo",
         u"SELECT 'm' AS t," + planFields + u" FROM m_plan WHERE colegio=" + s + u" AND SUBSTRING(codigo,11,1)=" +
             level + u" UNION ALL SELECT 'a'," + planFields + u" FROM a_plan WHERE colegio=" + s +
             u" AND SUBSTRING(codigo,11,1)=" + level + u" ORDER BY t,codigo,posicion"};
  // grades records whether the fourth statement exists; levels with no grade table never get one.
  grades = withGradeRows && !grading::gradeTable(course.level()).isEmpty();
  if (grades) sql << gradeRowsSql(course.level(), school, student, schoolYear);
}

// from lets these results sit at any offset inside a larger batch.
PlanData PlanDataReads::take(const std::vector<std::unique_ptr<kit::db::Query>>& results, size_t from) const {
  PlanData data;
  kit::db::Query* sets = results[from].get();
  kit::db::Query* catalogue = results[from + 1].get();
  kit::db::Query* rows = results[from + 2].get();
  for (sets->first(); !sets->isEmpty() && !sets->eof(); sets->next()) {
    const PlanRow r{sets->value(QStringLiteral("codigo")).toString(), sets->value(QStringLiteral("plan")).toString()};
    if (sets->value(QStringLiteral("t")).toString() == u"p")
      data.plans.push_back(r);
    else
      data.courses.push_back({r.code, r.name});
  }
  // Each pass rescans the whole result, splitting the rows by t.
  for (const PlanSubjectRow& r : planSubjectRows(*rows, QStringLiteral("m"))) data.mplan.push_back(r);
  for (const PlanSubjectRow& r : planSubjectRows(*rows, QStringLiteral("a"))) data.aplan.push_back(r);
  data.catalogue = catalogueRows(*catalogue);
  if (grades) data.gradeRows = gradeRowsOf(*results[from + 3]);
  return data;
}

PlanData readPlanData(kit::db::Server& server, const QString& school, const CourseKey& course, int courseSet,
                      const QString& student, int schoolYear, bool withGradeRows) {
  const PlanDataReads reads(school, course, courseSet, student, schoolYear, withGradeRows);
  return reads.take(server.batch(reads.sql), 0);
}

void RECARGUEITOR_1(const PlanData& data, const SubjectContext& context, PlanLists& lists, SubjectList& subjects) {
  // The lists must be rebuilt first, because RECAPLANES reads their selected plans.
  lists = planLists(data.plans, data.courses, context.course);
  subjects = RECAPLANES(lists, data.mplan, data.aplan, data.catalogue, data.gradeRows, context);
}

bool EnrolmentPlanRows::hasAlternatives(const PlanCode& plan) const {
  return std::any_of(aplan.begin(), aplan.end(), [&](const PlanSubjectRow& r) {
    // True when any added row of this plan has a blank referencia.
    return PlanCode(r.plan).padded() == plan.padded() && blank(r.referencia);
  });
}

SubjectList EnrolmentPlanRows::subjects(int situation, const PlanCode& plan, bool alternatives) const {
  return enrolmentSubjects(situation, plan, mplan, aplan, catalogue, gradeRows, alternatives);
}

QStringList enrolmentPlanSql(const QString& school, int schoolYear, const QString& student, bool enrolled, QChar level,
                             const QString& planSql) {
  const QString s = sqlLiteral(school);
  // Level T lists every grade year of the career: the plan code but its year.
  const QString planTest = level == u'T' ? QString(u"SUBSTRING(p.codigo,1,4)=SUBSTRING(" + planSql +
                                                   u",1,4) AND SUBSTRING(p.codigo,7,7)=SUBSTRING(" + planSql + u",7,7)")
                                         : QString(u"p.codigo=" + planSql);
  // At level T, rows are ordered by code before position so each grade year stays grouped.
  const QString order = level == u'T' ? QStringLiteral(" ORDER BY p.codigo,p.posicion") : QStringLiteral(" ORDER BY p.posicion");
  const QString fields = QStringLiteral("p.codigo,p.materia,p.posicion,p.numolet,p.referencia,p.promexa,p.areacon");
  QStringList sql = {u"SELECT " + fields + u" FROM m_plan p WHERE p.colegio=" + s + u" AND " + planTest + order,
                     u"SELECT " + fields + u" FROM a_plan p WHERE p.colegio=" + s + u" AND " + planTest + order,
                     u"SELECT decual,codigo,nombre,adicional,digito FROM materias WHERE colegio=" + s +
                         u" AND decual=" + sqlLiteral(catalogueKind(level))};
  // The grade rows statement is added only for an enrolled student at a level with a grade table,
  // so the list holds 3 or 4 statements.
  if (enrolled && !grading::gradeTable(level).isEmpty()) sql << gradeRowsSql(level, school, student, schoolYear);
  return sql;
}

EnrolmentPlanRows enrolmentPlanRows(const std::vector<std::unique_ptr<kit::db::Query>>& answers, size_t first,
                                    size_t count) {
  EnrolmentPlanRows rows;
  // Fewer than 3 statements, or fewer answers than statements, gives empty rows. Grade rows are
  // read only when count exceeds 3, so callers pass the statement count.
  if (answers.size() < first + count || count < 3) return rows;
  rows.mplan = planSubjectRows(*answers[first]);
  rows.aplan = planSubjectRows(*answers[first + 1]);
  rows.catalogue = catalogueRows(*answers[first + 2]);
  if (count > 3) rows.gradeRows = gradeRowsOf(*answers[first + 3]);
  return rows;
}

SubjectList RECARGUEITOR_2(kit::db::Server& server, const QString& school, int schoolYear, const QString& student,
                           const Cursado& cursado, const CourseKey& studentCourse, const PlanCode& plan,
                           bool alternatives) {
  const QStringList sql =
      enrolmentPlanSql(school, schoolYear, student, cursado.enrolled(), plan.level(), sqlLiteral(plan.text));
  const auto answers = server.batch(sql);
  // A student who is not enrolled gets situation 1 and no grade-row statement, so the two choices
  // agree.
  return enrolmentPlanRows(answers, 0, size_t(sql.size()))
      .subjects(enrolmentSituation(cursado, studentCourse, plan), plan, alternatives);
}

}  // namespace students
