#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <vector>

#include "students/values.h"

namespace kit::db {
class Query;
class Server;
class Query;
}

// The study plans of a student's course and the subjects the student takes:
// builders over the rows read, so the rules are tested without a database.
namespace students {

struct PlanEntry {
  QString code;  // plan code (15)
  QString name;
};

// The plans offered for one grade year and the one chosen (from 1; 0 none).
struct YearPlans {
  std::vector<PlanEntry> plans;
  int selected = 0;
  QString selectedCode() const {
    return selected >= 1 && selected <= int(plans.size()) ? plans[size_t(selected - 1)].code : QString();
  }
};

// Grade years 1 to 7 (index 0 is year 1).
using PlanLists = std::array<YearPlans, 7>;

// One subject of the student's plans.
struct Subject {
  QString name;          // 1 `adicional` at level I, else `nombre`
  QString code;          // 2 `decual` + `codigo` + `digito`; the grade row's `materia` is its first 4
  QString year;          // 3 plan grade year + "º"
  bool taken = false;    // 4 "Cursa?"
  QString plan;          // 5 plan code
  QString numolet;       // 6 "N" numbers, "L" letters (others as stored)
  QString areaOrModule;  // 7 four characters
  QString promexa;       // 8
  int stage = 0;         // 9 level T: 1 when `areacon` begins with "C"
  int position = 0;      // 10 position of the grade row
  qlonglong gradeRowId = 0;  // 11 enrolment only: the student's grade row of this year

  QString subjectCode() const { return code.mid(1, 3); }  // the 3-character code
  bool operator==(const Subject&) const = default;
};
using SubjectList = std::vector<Subject>;

// Rows read for the builders.
struct PlanRow {  // c_plan
  QString code, name;
};
struct CourseRow {  // cursos
  QString code, plan;
};
struct PlanSubjectRow {  // m_plan or a_plan
  QString plan, subject;
  int position = 0;
  QString numolet, referencia, promexa, areacon;
};
struct CatalogueSubject {  // materias
  QString decual, code, name, adicional, digito;
};
struct StudentGradeRow {  // the student's row of the level's grade table
  QString plan;     // `curso` 1-15
  QString subject;  // `materia` 2-4
  QString numolet;
  qlonglong rowId = 0;
};

// RECARGUEITOR_1's plan walk: `plans` and `courses` are the school's rows
// of the course's level and course set, ordered by code.
PlanLists planLists(const std::vector<PlanRow>& plans, const std::vector<CourseRow>& courses,
                    const CourseKey& course);

// GRABAPLEN: appends the subjects of one plan. `rows` are the plan-subject
// rows (any plans, in plan and position order); `counter` runs on.
void GRABAPLEN(SubjectList& list, const std::vector<PlanSubjectRow>& rows,
               const std::vector<CatalogueSubject>& catalogue, const QString& plan, bool taken, bool addedRows,
               bool alternatives, int& counter);

// What RECAPLANES needs besides the rows.
struct SubjectContext {
  int mode = 1;              // 1 add, 2 modify
  CourseKey course;          // the student's course
  bool attends = true;       // "Cursa el Ciclo Lectivo actual?"
  bool alternatives = false; // "Cursará Asignaturas Alternativas?"
  int divisionChange = 1;    // 2 = "Si"
};

// RECAPLANES: the student form's subject list from the selected plans;
// in modify mode the taken flags follow the student's grade rows of the year.
SubjectList RECAPLANES(const PlanLists& lists, const std::vector<PlanSubjectRow>& mplan,
                       const std::vector<PlanSubjectRow>& aplan, const std::vector<CatalogueSubject>& catalogue,
                       const std::vector<StudentGradeRow>& gradeRows, const SubjectContext& context);

// RECARGUEITOR_2's situation: 1 not enrolled this year; 2 enrolled at M or
// T in a course of the plan's year, modality and level; 3 enrolled otherwise.
int enrolmentSituation(const Cursado& cursado, const CourseKey& studentCourse, const PlanCode& plan);

// RECARGUEITOR_2 over its rows (`mplan`/`aplan` already those of the plan,
// or of the whole career at level T, in code and position order). In
// situation 2 a subject is taken when the student has its row under the
// plan, or under another plan of the same grade year, modality and level
// (a change to a course of another plan code, whose save moves that row).
SubjectList enrolmentSubjects(int situation, const PlanCode& plan, const std::vector<PlanSubjectRow>& mplan,
                              const std::vector<PlanSubjectRow>& aplan,
                              const std::vector<CatalogueSubject>& catalogue,
                              const std::vector<StudentGradeRow>& gradeRows, bool alternatives);

// SELECCION_1 on entry `row`: at level M column 4 switches the grading form
// between "N" and "L" (other forms stay); any other column switches "Cursa?".
void SELECCION_1(SubjectList& list, int row, int column, QChar level);
// The column (from 1) under a horizontal position: the first whose
// accumulated width reaches it; 0 beyond the last.
int columnAt(const std::vector<int>& widths, int x);
bool anyTaken(const SubjectList& list);

// The bitmap resource of "Cursa?".
QString RG_BMP_1(bool taken);

// --- reads -------------------------------------------------------------

// BUSCALTERN: whether the school's `a_plan` has a row of the plan whose
// `referencia` is blank (`blank` true) or not.
bool BUSCALTERN(kit::db::Server& server, const QString& school, const QString& plan, bool blank = true);
// Its statement, for a batch: a row when the answer is yes.
QString alternativesSql(const QString& school, const QString& plan, bool blank = true);

// The rows of the school for the course's level and course set (1 active).
struct PlanData {
  std::vector<PlanRow> plans;
  std::vector<CourseRow> courses;
  std::vector<PlanSubjectRow> mplan, aplan;
  std::vector<CatalogueSubject> catalogue;
  std::vector<StudentGradeRow> gradeRows;  // modify mode: the student's rows of the year
};
PlanData readPlanData(kit::db::Server& server, const QString& school, const CourseKey& course, int courseSet,
                      const QString& student, int schoolYear, bool withGradeRows);
// Its statements, to travel in a batch with others, and what their results give.
struct PlanDataReads {
  PlanDataReads(const QString& school, const CourseKey& course, int courseSet, const QString& student,
                int schoolYear, bool withGradeRows);
  // The results of `sql`, from `from` on, in its order.
  PlanData take(const std::vector<std::unique_ptr<kit::db::Query>>& results, size_t from) const;
  QStringList sql;
  bool grades = false;
};

// RECARGUEITOR_1 over what was read.
void RECARGUEITOR_1(const PlanData& data, const SubjectContext& context, PlanLists& lists, SubjectList& subjects);

// What RECARGUEITOR_2 reads for one plan (at level T its whole career),
// from which the enrolment list is built again for either alternatives flag.
struct EnrolmentPlanRows {
  std::vector<PlanSubjectRow> mplan, aplan;
  std::vector<CatalogueSubject> catalogue;
  std::vector<StudentGradeRow> gradeRows;  // an enrolled student's rows of the year
  // BUSCALTERN of the plan: an added subject with a blank reference.
  bool hasAlternatives(const PlanCode& plan) const;
  SubjectList subjects(int situation, const PlanCode& plan, bool alternatives) const;
};
// The statements of those reads, to travel in a batch with others: the plan
// code is given as SQL (a literal, or a subquery on `cursos`) and `level` is
// its level; the grade rows are read for an enrolled student only.
QStringList enrolmentPlanSql(const QString& school, int schoolYear, const QString& student, bool enrolled, QChar level,
                             const QString& planSql);
// The answers of those `count` statements, from `first`.
EnrolmentPlanRows enrolmentPlanRows(const std::vector<std::unique_ptr<kit::db::Query>>& answers, size_t first,
                                    size_t count);

// RECARGUEITOR_2 with its reads, in one exchange.
SubjectList RECARGUEITOR_2(kit::db::Server& server, const QString& school, int schoolYear, const QString& student,
                           const Cursado& cursado, const CourseKey& studentCourse, const PlanCode& plan,
                           bool alternatives);

}  // namespace students
