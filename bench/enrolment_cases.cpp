// Enrolment: opening the enrolment list of a school, opening one student's
// enrolment (the student read again, then everything the form shows with
// the proposed course's subjects), choosing a course, the save with member
// fees, a re-save unticking one subject, a cancellation and the enrolment
// again after it. Each within three exchanges whatever the number of
// subjects, fee months or owed subjects.
#include <memory>

#include "bench/cases.h"
#include "enrolment/enrolment.h"
#include "kit/db/literal.h"
#include "kit/db/server.h"
#include "students/plans.h"

using namespace Qt::StringLiterals;

namespace bench {
namespace {

QString subjectCode(int k) { return QStringLiteral("1%1").arg(k, 2, 10, QChar(u'0')); }

QString courseKey() {
  QString c = kCourse;
  c[9] = u'M';
  return c;
}

enrolment::Context context() {
  return {kSchool, kYear, QDate(2024, 10, 1), kTeacher, 3, 12};
}

// The level, a plan of `subjects` subjects, a fee category and a collector.
void catalogue(School& school, int subjects) {
  std::vector<std::pair<QString, QString>> plan;
  for (int k = 1; k <= subjects; ++k) plan.emplace_back(subjectCode(k), QString());
  school.setUp(u'M', u'T', plan);
  for (int k = 1; k <= subjects; ++k)
    school.insert(u"materias"_s, {{u"colegio"_s, kSchool}, {u"decual"_s, u"L"_s}, {u"codigo"_s, subjectCode(k)},
                                  {u"nombre"_s, QStringLiteral("ASIGNATURA %1").arg(k)}, {u"digito"_s, u"1"_s}});
  school.insert(u"c_plan"_s, {{u"colegio"_s, kSchool}, {u"codigo"_s, kPlan}, {u"plan"_s, u"PLAN"_s}, {u"actual"_s, 1}});
  school.insert(u"catego"_s, {{u"colegio"_s, kSchool}, {u"codigo"_s, u"A"_s}, {u"descri"_s, u"MENSUAL"_s},
                              {u"importe"_s, 30000.0}, {u"anual"_s, 0}});
  school.insert(u"cobrador"_s, {{u"colegio"_s, kSchool}, {u"codigo"_s, 1}, {u"nombre"_s, u"SECRETARÍA"_s}});
  school.insert(u"c_prece"_s, {{u"colegio"_s, kSchool}, {u"codigo"_s, kTeacher}, {u"curso"_s, courseKey()}});
  school.insert(u"prece"_s, {{u"colegio"_s, kSchool}, {u"codigo"_s, kTeacher}, {u"nombre"_s, u"PRECEPTORA"_s}});
  school.insert(u"modali"_s, {{u"colegio"_s, kSchool}, {u"codigo"_s, u"0003"_s}, {u"comienzo"_s, 1}, {u"duracion"_s, 5}});
}

students::SubjectList subjectList(int subjects) {
  students::SubjectList list;
  for (int k = 1; k <= subjects; ++k) {
    students::Subject s;
    s.code = u"L"_s + subjectCode(k) + u"1"_s;
    s.plan = kPlan;
    s.taken = true;
    s.numolet = u"N"_s;
    s.position = k;
    list.push_back(s);
  }
  return list;
}

Operation list(School& school, int students) {
  catalogue(school, 3);
  for (int n = 1; n <= students; ++n)
    school.student(n, {{u"fechanaci"_s, QDate(2010, 1 + n % 12, 1 + n % 28)},
                       {u"cursado"_s, n % 4 == 0 ? u"10 "_s : u"0  "_s}});
  return [students](kit::db::Server& server) {
    const enrolment::ListOpening o = enrolment::readListOpening(server, context());
    return int(o.rows.size()) == students && !o.levels.empty() && !o.preceptor.name.isEmpty();
  };
}

// One student of last year owing `owed` subjects, with this year's fee
// months charged; the others fill the course. The enrolment opens on the
// student's course (a cancellation of this year left the student there).
Operation openWithOwed(School& school, int students, int owed, int subjects) {
  catalogue(school, subjects);
  school.student(1, {{u"cursado"_s, u"10 "_s}, {u"borra"_s, 1}, {u"fechabaja"_s, QDate(kYear, 4, 2)}});
  for (int n = 2; n <= students; ++n) school.student(n);
  for (int k = 1; k <= owed; ++k)
    school.grade(u"medio"_s, 1, u"L"_s + subjectCode(k), {{u"c_lectivo"_s, kYear - 1}, {u"condicion"_s, u"REG."_s}});
  for (int m = 3; m <= 12; ++m)
    school.insert(u"deu_soc"_s, {{u"colegio"_s, kSchool}, {u"codigo"_s, doc(1)}, {u"ano"_s, kYear}, {u"mes"_s, m},
                                 {u"cuota"_s, 1}, {u"importe"_s, 30000.0}, {u"pago"_s, 30000.0}});
  school.insert(u"condi"_s, {{u"abrevia"_s, u"REG."_s}, {u"nombre"_s, u"REGULAR"_s}, {u"orden"_s, 1}});
  const qlonglong rowId = school.studentRecord(1).value(u"sql_rowid"_s).toLongLong();
  return [rowId, owed, subjects](kit::db::Server& server) {
    const kit::db::Record student = enrolment::readStudent(server, kSchool, rowId);
    const enrolment::StudentData d = enrolment::readStudentData(server, context(), student, kTeacher);
    const students::SubjectList list =
        d.proposedRows.subjects(1, students::PlanCode(d.proposed.plan), false);
    return int(d.owed.size()) == owed && enrolment::countOwed(d.owed).units == owed && d.fees.size() == 10 &&
           int(list.size()) == subjects;
  };
}

// Choosing a course in the enrolment form: its plan's subjects, in one exchange.
Operation chooseCourse(School& school, int students, int subjects) {
  catalogue(school, subjects);
  for (int n = 1; n <= students; ++n) school.student(n);
  return [subjects](kit::db::Server& server) {
    const QStringList sql = students::enrolmentPlanSql(kSchool, kYear, doc(1), true, u'M', kit::db::sqlLiteral(kPlan));
    const students::EnrolmentPlanRows rows = students::enrolmentPlanRows(server.batch(sql), 0, size_t(sql.size()));
    return int(rows.subjects(2, students::PlanCode(kPlan), false).size()) == subjects;
  };
}

// What the enrolment dialog hands over for the student in the course of
// `subjects` subjects, as a member (category A, collector 1) who pays the
// enrolment fee.
std::shared_ptr<enrolment::SaveInput> memberInput(const kit::db::Record& student, int subjects, const QDate& date) {
  auto in = std::make_shared<enrolment::SaveInput>();
  in->student = student;
  in->chosen = students::CourseKey(courseKey());
  in->level = kit::db::Record::make({{u"inicio"_s, QDate(2024, 3, 1)}, {u"final"_s, kYearEnd}});
  in->subjects = subjectList(subjects);
  in->date = date;
  in->fees = in->pays = in->paid = true;
  in->amountHundredths = 2500000;
  in->categories = {{u"A"_s, u"MENSUAL"_s, 3000000, false}};
  in->collectors = {{1, u"SECRETARÍA"_s}};
  in->category = in->collector = 0;
  return in;
}

// A student of last year enrolled in the course with `subjects` subjects
// and member fees with a paid enrolment fee.
Operation saveWithFees(School& school, int students, int subjects) {
  catalogue(school, subjects);
  for (int n = 2; n <= students; ++n) school.student(n);
  school.student(1, {{u"cursado"_s, u"1  "_s}, {u"borra"_s, 1}});
  auto in = memberInput(school.studentRecord(1), subjects, QDate(2024, 3, 4));
  return [in](kit::db::Server& server) { return enrolment::writeEnrolment(server, context(), *in); };
}

// An attending student re-saved with one subject unticked.
Operation resave(School& school, int students) {
  constexpr int kSubjects = 12;
  catalogue(school, kSubjects);
  school.student(1, {{u"cursado"_s, u"00 "_s}});
  for (int n = 2; n <= students; ++n) school.student(n);
  auto in = std::make_shared<enrolment::SaveInput>();
  in->subjects = subjectList(kSubjects);
  for (int k = 1; k <= kSubjects; ++k)
    in->subjects[size_t(k - 1)].gradeRowId = school.grade(u"medio"_s, 1, u"L"_s + subjectCode(k), {{u"posicion"_s, k}});
  in->subjects[3].taken = false;
  in->student = school.studentRecord(1);
  in->chosen = students::CourseKey(courseKey());
  in->level = kit::db::Record::make({{u"inicio"_s, QDate(2024, 3, 1)}, {u"final"_s, kYearEnd}});
  in->date = QDate(2024, 3, 4);
  return [in](kit::db::Server& server) { return enrolment::writeEnrolment(server, context(), *in); };
}

// An attending student with the year's grade rows and unpaid monthly charges.
Operation cancel(School& school, int students) {
  constexpr int kSubjects = 12;
  catalogue(school, kSubjects);
  school.student(1, {{u"cursado"_s, u"00 "_s}});
  for (int n = 2; n <= students; ++n) school.student(n);
  for (int k = 1; k <= kSubjects; ++k) school.grade(u"medio"_s, 1, u"L"_s + subjectCode(k));
  for (int m = 3; m <= 12; ++m)
    school.insert(u"deu_soc"_s, {{u"colegio"_s, kSchool}, {u"codigo"_s, doc(1)}, {u"ano"_s, kYear}, {u"mes"_s, m},
                                 {u"cuota"_s, 1}, {u"importe"_s, 30000.0}, {u"pago"_s, 0.0}});
  school.insert(u"novealu"_s, {{u"colegio"_s, kSchool}, {u"codigo"_s, doc(1)}, {u"tipo"_s, u"I"_s}});
  auto student = std::make_shared<kit::db::Record>(school.studentRecord(1));
  return [student](kit::db::Server& server) {
    return enrolment::writeCancellation(server, context(), *student, courseKey(), 2);
  };
}

// A member enrolled again after this year's cancellation: the rows it kept
// (March paid) and those it took (the enrolment fee and April to December,
// at importe 0 with the amounts they had); the enrolment fee comes back and
// is paid, and the months come back in her category.
Operation reenrol(School& school, int students) {
  constexpr int kSubjects = 12;
  catalogue(school, kSubjects);
  school.student(1, {{u"cursado"_s, u"1  "_s}, {u"borra"_s, 1}, {u"fechabaja"_s, QDate(kYear, 4, 2)},
                     {u"asociado"_s, 1}, {u"categoria"_s, u"A"_s}, {u"cobrador"_s, 1}});
  for (int n = 2; n <= students; ++n) school.student(n);
  auto fee = [&](int month, bool charge, double importe, double pago, const QVariant& anulado) {
    school.insert(u"deu_soc"_s, {{u"colegio"_s, kSchool}, {u"codigo"_s, doc(1)}, {u"ano"_s, kYear}, {u"mes"_s, month},
                                 {u"cuota"_s, charge ? 1 : 0}, {u"categoria"_s, charge ? u"A"_s : QString()},
                                 {u"importe"_s, importe}, {u"pago"_s, pago}, {u"anulado"_s, anulado}});
  };
  fee(2, true, 0.0, 0.0, 25000.0);
  fee(3, true, 30000.0, 30000.0, QVariant());
  fee(3, false, 30000.0, 0.0, QVariant());
  for (int m = 4; m <= 12; ++m) fee(m, true, 0.0, 0.0, 30000.0);
  auto in = memberInput(school.studentRecord(1), kSubjects, QDate(2024, 4, 8));
  return [in](kit::db::Server& server) { return enrolment::writeEnrolment(server, context(), *in); };
}

constexpr int kExchanges = 3;

Register listCase({u"matriculación: abrir la lista de alumnos de la escuela"_s, list, kExchanges});
Register owed2({u"matriculación: abrir un alumno, 2 adeudadas, 5 asignaturas, 10 cuotas"_s,
                [](School& s, int n) { return openWithOwed(s, n, 2, 5); }, kExchanges});
Register owed6({u"matriculación: abrir un alumno, 6 adeudadas, 15 asignaturas, 10 cuotas"_s,
                [](School& s, int n) { return openWithOwed(s, n, 6, 15); }, kExchanges});
Register choose5({u"matriculación: elegir un curso de 5 asignaturas"_s,
                  [](School& s, int n) { return chooseCourse(s, n, 5); }, kExchanges});
Register choose15({u"matriculación: elegir un curso de 15 asignaturas"_s,
                   [](School& s, int n) { return chooseCourse(s, n, 15); }, kExchanges});
Register save5({u"matriculación: grabar en M, 5 asignaturas y cuotas"_s,
                [](School& s, int n) { return saveWithFees(s, n, 5); }, kExchanges});
Register save15({u"matriculación: grabar en M, 15 asignaturas y cuotas"_s,
                 [](School& s, int n) { return saveWithFees(s, n, 15); }, kExchanges});
Register resaveCase({u"matriculación: volver a grabar sin una asignatura"_s, resave, kExchanges});
Register cancelCase({u"matriculación: anular la matrícula"_s, cancel, kExchanges});
Register reenrolCase({u"matriculación: volver a matricular tras la anulación, matrícula y cuotas faltantes"_s, reenrol,
                      kExchanges});

}  // namespace
}  // namespace bench
