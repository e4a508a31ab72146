// The exam screens: the teacher's board list, and opening and saving an act,
// each in at most three exchanges.
#include "bench/cases.h"
#include "exams/acts.h"
#include "exams/boards.h"
#include "kit/db/server.h"

using namespace Qt::StringLiterals;

namespace bench {
namespace {

// Course key shared by the exam rows, the act row and the grade rows, so they all match one
// course.
const QString kCurso = u"0001010003M000001M"_s;

// The school with its name, the subject, a published board of the teacher
// per unit of `count` (the first with three students enrolled), or one act
// of `count` students with their grade rows.
void schoolRows(School& school) {
  // The year 2026 written here is the one every later row and the operations' arguments use.
  school.insert(
      u"parametros"_s,
      {{u"codigo"_s, kSchool}, {u"colegio"_s, u"ESCUELA"_s}, {u"c_lectivo"_s, 2026}, {u"med"_s, true}});
  // Subject code 201 under decual L; the other rows name it "L201".
  school.insert(u"materias"_s, {{u"colegio"_s, kSchool},
                                {u"decual"_s, u"L"_s},
                                {u"codigo"_s, u"201"_s},
                                {u"nombre"_s, u"MATEMÁTICA"_s}});
  school.insert(u"modali"_s,
                {{u"colegio"_s, kSchool}, {u"codigo"_s, u"0003"_s}, {u"nombre"_s, u"BACHILLER"_s}});
}

// One examenes row for student n in act nroacta, with denacta and nropermiso both set to n. The
// returned row id becomes the act student's rowId in actOf.
qlonglong examRow(School& school, int n, int nroacta) {
  return school.insert(u"examenes"_s, {{u"colegio"_s, kSchool},
                                       {u"codigo"_s, doc(n)},
                                       {u"curso"_s, kCurso},
                                       {u"materia"_s, u"L201"_s},
                                       {u"turnoex"_s, 22026},
                                       {u"nroacta"_s, nroacta},
                                       {u"denacta"_s, n},
                                       {u"nropermiso"_s, n},
                                       {u"condicion"_s, u"REG."_s}});
}

// count timetable rows for the teacher, each with an exam row in act 101. The course key cycles
// through 90 values (n % 90 + 1, so n = 95 gives "06"), and dates spread over 20 days from
// December 1.
const Register boards(
    {u"mesas de examen del docente (tantas como alumnos)"_s, [](School& school, int count) -> Operation {
       schoolRows(school);
       for (int n = 1; n <= count; ++n) {
         school.insert(u"horario_examen"_s,
                       {{u"colegio"_s, kSchool},
                        {u"c_lectivo"_s, 2026},
                        {u"turnoex"_s, 22026},
                        {u"curso"_s, QStringLiteral("01%1M0003M00").arg(n % 90 + 1, 2, 10, QChar(u'0'))},
                        {u"materia"_s, u"L201"_s},
                        {u"condicion"_s, u"REG."_s},
                        {u"fecha"_s, QDate(2026, 12, 1).addDays(n % 20)},
                        {u"hora"_s, u"08:00"_s},
                        {u"doc_1"_s, kTeacher},
                        {u"informado"_s, true}});
         examRow(school, n, 101);
       }
       return [](kit::db::Server& server) {
         std::vector<exams::Board> list;
         // Checks only that some board is found, not how many.
         return exams::readBoards(server, kTeacher, {true, 2026, QDate(2026, 12, 15)}, list) && !list.empty();
       };
     },
     3});

// Prepared state shared by the opening and saving cases: the act as the screen would hold it, its
// header, and the students with their grades.
struct ActCase {
  exams::Act act;
  exams::ActHeader header;
  std::vector<exams::ActStudent> students;
};

std::shared_ptr<ActCase> actOf(School& school, int count) {
  schoolRows(school);
  auto c = std::make_shared<ActCase>();
  // The act's row id comes from the insert, so the struct points at the real row.
  c->act.rowId = school.insert(u"actas"_s, {{u"colegio"_s, kSchool},
                                            {u"c_lectivo"_s, 2026},
                                            {u"turnoexa"_s, 22026},
                                            {u"curso"_s, kCurso},
                                            {u"materia"_s, u"L201"_s},
                                            {u"nroacta"_s, 101},
                                            {u"condicion"_s, u"REG."_s}});
  // These fields repeat the values just inserted, so the struct and the row agree.
  c->act.nroacta = 101;
  c->act.curso = kCurso;
  c->act.materia = u"L201"_s;
  c->act.condition = u"REG."_s;
  c->act.turnoexa = 22026;
  // Each student gets a name row, a grade row of 2025 in the subject and an exam row in act 101.
  for (int n = 1; n <= count; ++n) {
    school.insert(u"alumnos"_s,
                  {{u"colegio"_s, kSchool}, {u"codigo"_s, doc(n)}, {u"nombre"_s, QString(u"ALUMNO "_s + doc(n))}});
    school.insert(u"medio"_s, {{u"colegio"_s, kSchool},
                               {u"codigo"_s, doc(n)},
                               {u"curso"_s, kCurso},
                               {u"materia"_s, u"L201"_s},
                               {u"c_lectivo"_s, 2025},
                               {u"condicion"_s, u"REG."_s}});
    exams::ActStudent st;
    st.document = doc(n);
    st.rowId = examRow(school, n, 101);
    // Every third student gets "--.--", the others " 7.50": with count = 6, students 3 and 6.
    st.gradeText = n % 3 ? u" 7.50"_s : u"--.--"_s;
    st.set = true;
    c->students.push_back(st);
  }
  // Header date December 18, three days after the reference date used when the act is opened.
  c->header.date = QDate(2026, 12, 18);
  return c;
}

const exams::Period kDecember{u"DICIEMBRE"_s, 2, 2026, {}, {}};

const Register opening({u"abrir un acta de examen"_s, [](School& school, int count) -> Operation {
                          auto c = actOf(school, count);
                          // loadAct fills a fresh vector. The prepared students serve only to
                          // compare the count.
                          return [c](kit::db::Server& server) {
                            std::vector<exams::ActStudent> students;
                            return exams::loadAct(server, kSchool, u'M', kDecember.name, kDecember, c->act,
                                                  QDate(2026, 12, 15), c->header, students) &&
                                   students.size() == c->students.size();
                          };
                        },
                        3});

const Register saving({u"grabar un acta de examen"_s, [](School& school, int count) -> Operation {
                         auto c = actOf(school, count);
                         return [c](kit::db::Server& server) {
                           // Saves the prepared students' grades as the given teacher, and passes
                           // only on ActSave::Saved.
                           return exams::saveActGrades(server, kSchool, u'M', c->students, c->act, c->header,
                                                       kTeacher) == exams::ActSave::Saved;
                         };
                       },
                       3});

}  // namespace
}  // namespace bench
