// Opening the grade book of one assignment: by subject (every student of
// the course) and by student (every subject of the student).
#include "bench/cases.h"
#include "gradebook/columns.h"
#include "gradebook/opening.h"
#include "gradebook/selector.h"
#include "gradeentry/consufalsa.h"
#include "kit/db/server.h"
#include "shell/state.h"

using namespace Qt::StringLiterals;

namespace bench {
namespace {

constexpr int kSubjects = 12;

QString code(int k) { return QStringLiteral("1%1").arg(k, 2, 10, QChar(u'0')); }

// The course's values that a generated sheet needs and School leaves out:
// the school's parameters, the subjects' catalogue, the modality; and for
// grading form E the absence catalogue with some absences.
void catalogue(School& school, QChar level, QChar form, int students) {
  school.insert(u"parametros"_s, {{u"codigo"_s, kSchool}, {u"c_lectivo"_s, kYear}, {u"apruebacon"_s, 6}});
  school.insert(u"modali"_s, {{u"colegio"_s, kSchool}, {u"codigo"_s, u"0003"_s}, {u"nombre"_s, u"BACHILLER"_s}});
  for (int k = 1; k <= kSubjects; ++k)
    school.insert(u"materias"_s, {{u"colegio"_s, kSchool},
                                  {u"decual"_s, u"L"_s},
                                  {u"codigo"_s, code(k)},
                                  {u"nombre"_s, QStringLiteral("ASIGNATURA %1").arg(k)}});
  if (level == u'M' && form == u'E') {
    school.insert(u"t_faltas"_s, {{u"colegio"_s, kSchool}, {u"codigo"_s, 1}, {u"cantidad"_s, 1}, {u"tipofalta"_s, 1}});
    for (int n = 1; n <= students; ++n)
      for (int day = 1; day <= n % 4; ++day)
        school.insert(u"ausentes"_s, {{u"colegio"_s, kSchool},
                                      {u"codigo"_s, doc(n)},
                                      {u"fecha"_s, QDate(kYear, 4, day)},
                                      {u"codi_falta"_s, 1},
                                      {u"cantidad"_s, 1}});
  }
}

QVariantMap gradesOf(QChar level, int n, int k) {
  switch (level.unicode()) {
    case u'P': return {{u"e_1"_s, (n + k) % 2 ? u"MB"_s : u"S "_s}, {u"e_2"_s, u"--"_s}};
    case u'T': return {{u"p1"_s, 4 + (n + k) % 6}, {u"p2"_s, 7}, {u"condicion"_s, u"REG."_s}, {u"asiste"_s, 1}};
    default: {
      QVariantMap v{{u"numolet"_s, u"N"_s}, {u"conduc_1"_s, u"MB"_s}, {u"conduc_2"_s, u"B "_s}};
      for (int g = 1; g <= 4; ++g) {
        v[u"e1_%1"_s.arg(g)] = 3 + (n + g + k) % 7;
        v[u"e2_%1"_s.arg(g)] = 4 + (n * g + k) % 6;
      }
      return v;
    }
  }
}

// A course of `students` students with a row of every subject, the teacher
// assigned to all of them; the operation opens the grade book of the first
// subject (by subject) or of the first student (by student).
void fillCourse(School& school, int students, QChar level, QChar form) {
  std::vector<std::pair<QString, QString>> plan;
  for (int k = 1; k <= kSubjects; ++k) plan.push_back({code(k), u"  "_s});
  school.setUp(level, form, plan);
  catalogue(school, level, form, students);
  const QString table = gradebook::gradeTable(level);
  for (int n = 1; n <= students; ++n) {
    school.student(n, {{u"sexo"_s, n % 2 ? u"F"_s : u"M"_s}});
    for (int k = 1; k <= kSubjects; ++k) school.grade(table, n, u'L' + code(k), gradesOf(level, n, k));
  }
  for (int k = 1; k <= kSubjects; ++k) school.assign(code(k));
}

Operation openBook(School& school, int students, QChar level, QChar form, gradebook::View view) {
  fillCourse(school, students, level, form);
  const QString course = school.courseRow().value(u"codigo"_s).toString();
  // The selector's assignment table of that teacher: the course and its subjects.
  gradebook::Assignments assignments;
  for (int k = 1; k <= kSubjects; ++k) {
    gradebook::Assignment a;
    a.courseLabel = gradebook::courseLabel(course);
    a.subjectKey = u'L' + code(k);
    a.level = level;
    a.school = kSchool;
    a.key = course + a.subjectKey;
    assignments.push_back(a);
  }
  gradebook::SelectorLine line;
  line.level = level;
  line.school = kSchool;
  line.subjectLine = view == gradebook::View::BySubject;
  line.key = line.subjectLine ? course + u'L' + code(1) : course;
  line.document = doc(1);
  return [line, view, assignments](kit::db::Server& server) {
    gradebook::Sheet sheet;
    if (gradebook::loadSheet(server, line, view, assignments, {}, sheet) != gradebook::Opening::Opened) return false;
    const gradebook::SheetLayout layout =
        gradebook::sheetLayout(sheet, gradebook::contextFromState(), shell::state().C_LECTIVO);
    return !layout.columns.empty() && !sheet.rows.empty();
  };
}

struct Book {
  const char16_t* name;
  QChar level, form;
  gradebook::View view;
};

const Book kBooks[] = {
    {u"libro terciario por asignatura", u'T', u'C', gradebook::View::BySubject},
    {u"libro terciario por alumno", u'T', u'C', gradebook::View::ByStudent},
    {u"libro primario T por asignatura", u'P', u'T', gradebook::View::BySubject},
    {u"libro primario T por alumno", u'P', u'T', gradebook::View::ByStudent},
    {u"libro medio T por asignatura", u'M', u'T', gradebook::View::BySubject},
    {u"libro medio T por alumno", u'M', u'T', gradebook::View::ByStudent},
    {u"libro medio E sin aprendizajes por asignatura", u'M', u'E', gradebook::View::BySubject},
    {u"libro medio E sin aprendizajes por alumno", u'M', u'E', gradebook::View::ByStudent},
};

Case book(const Book& b) {
  // Opening a book: its reads in at most three exchanges (and the general time).
  return {QString::fromUtf16(b.name),
          [b](School& school, int students) { return openBook(school, students, b.level, b.form, b.view); }};
}

// The whole-record viewer of the first student, with a grade row of every
// subject: its reads in at most three exchanges.
const Register viewer({u"ficha completa medio E sin aprendizajes"_s,
                       [](School& school, int students) -> Operation {
                         fillCourse(school, students, u'M', u'E');
                         const kit::db::Record student = school.studentRecord(1);
                         const kit::db::Record level = school.sheet(u"medio"_s, {}).level;
                         return [student, level](kit::db::Server& server) {
                           gradebook::Sheet sheet;
                           return gradeentry::loadWholeRecord(server, gradebook::contextFromState(),
                                                              shell::state().C_LECTIVO, student, level, sheet) &&
                                  int(sheet.rows.size()) == kSubjects;
                         };
                       },
                       3});

const Register registered[] = {Register(book(kBooks[0])), Register(book(kBooks[1])), Register(book(kBooks[2])),
                               Register(book(kBooks[3])), Register(book(kBooks[4])), Register(book(kBooks[5])),
                               Register(book(kBooks[6])), Register(book(kBooks[7]))};

}  // namespace
}  // namespace bench
