// The student-records screen: the student list of a course and opening the
// student file form on a student with a photo, documents, vaccines and plans.
#include <QDir>
#include <QFile>
#include <memory>
#include <algorithm>

#include "bench/cases.h"
#include "kit/db/server.h"
#include "kit/zip/zip.h"
#include "shell/state.h"
#include "students/ficha.h"
#include "students/list.h"
#include "students/save.h"

using namespace Qt::StringLiterals;

namespace bench {
namespace {

constexpr int kSubjects = 12;

QString code(int k) { return QStringLiteral("1%1").arg(k, 2, 10, QChar(u'0')); }

// The school's parameters, its catalogues and a plan of kSubjects subjects.
void catalogue(School& school) {
  school.setUp(u'M', u'T');
  school.insert(u"parametros"_s, {{u"codigo"_s, kSchool}, {u"c_lectivo"_s, kYear}, {u"mes_i_coop"_s, 3},
                                  {u"mes_f_coop"_s, 12}, {u"ciudad"_s, u"50000"_s}, {u"colegio"_s, u"ESCUELA"_s}});
  school.insert(u"c_plan"_s, {{u"colegio"_s, kSchool}, {u"codigo"_s, kPlan}, {u"plan"_s, u"PLAN"_s}, {u"actual"_s, 1}});
  school.insert(u"carreras"_s, {{u"colegio"_s, kSchool}, {u"nivel"_s, u"M"_s}, {u"cur_1"_s, kPlan}, {u"t_certi"_s, u"BCN"_s}});
  school.insert(u"locali"_s, {{u"codigo"_s, u"50000"_s}, {u"ciudad"_s, u"CÓRDOBA"_s}});
  school.insert(u"tipodocu"_s, {{u"codigo"_s, u"DNI"_s}, {u"nombre"_s, u"DNI"_s}});
  for (const char* v : {"BCG", "DTP", "SRP"})
    school.insert(u"vacuna"_s, {{u"identi"_s, QString::fromLatin1(v)}, {u"descri"_s, QString::fromLatin1(v)}});
  for (int k = 1; k <= kSubjects; ++k) {
    school.insert(u"materias"_s, {{u"colegio"_s, kSchool}, {u"decual"_s, u"L"_s}, {u"codigo"_s, code(k)},
                                  {u"nombre"_s, QStringLiteral("ASIGNATURA %1").arg(k)}, {u"digito"_s, u"1"_s}});
    school.insert(u"m_plan"_s, {{u"colegio"_s, kSchool}, {u"codigo"_s, kPlan}, {u"materia"_s, code(k)},
                                {u"posicion"_s, k}, {u"numolet"_s, u"N"_s}});
  }
}

students::CourseLine line() {
  students::CourseLine l;
  l.school = kSchool;
  l.key = kCourse;
  l.key[9] = u'M';
  l.schoolYear = kYear;
  l.city = u"50000"_s;
  l.hasParameters = true;
  return l;
}

// The course's students, a third of them libre with a novelty after the start.
Operation studentList(School& school, int students) {
  catalogue(school);
  for (int n = 1; n <= students; ++n) {
    const bool libre = n % 3 == 0;
    school.student(n, {{u"fechanaci"_s, QDate(2010, 1 + n % 12, 1 + n % 28)}, {u"legajo"_s, n}});
    if (libre) {
      school.insert(u"novealu"_s, {{u"colegio"_s, kSchool}, {u"codigo"_s, doc(n)}, {u"fecha"_s, QDate(kYear, 5, 10)},
                                   {u"libre"_s, 1}, {u"tipo"_s, u"L"_s}});
    }
  }
  return [](kit::db::Server& server) {
    const students::CourseLine l = line();
    const auto rows = students::readStudents(server, l.school, l.key, QDate(kYear, 6, 1), kYear);
    return !rows.empty();
  };
}

// One student with a photo, three documents, three vaccines and the grade
// rows of every subject of the plan.
Operation openForm(School& school, int students) {
  catalogue(school);
  const qlonglong id = school.student(1);
  for (int n = 2; n <= students; ++n) school.student(n);
  const QByteArray photo = kit::zip::pack(u"FOTO.JPG"_s, QByteArray(20000, 'x'));
  school.insert(u"fotos"_s, {{u"codigo"_s, doc(1)}, {u"fotografia"_s, photo}});
  for (int d = 1; d <= 3; ++d)
    school.insert(u"documentacion"_s, {{u"colegio"_s, kSchool}, {u"codigo"_s, doc(1)},
                                       {u"documentacion"_s, QStringLiteral("DOCUMENTO %1").arg(d)},
                                       {u"nombrearchivo"_s, QStringLiteral("D%1.PDF").arg(d)},
                                       {u"archivo"_s, kit::zip::pack(u"D.PDF"_s, QByteArray(5000, 'y'))}});
  for (const char* v : {"BCG", "DTP", "SRP"})
    school.insert(u"vacalu"_s, {{u"colegio"_s, kSchool}, {u"codigo"_s, doc(1)}, {u"identi"_s, QString::fromLatin1(v)}});
  for (int k = 1; k <= kSubjects; ++k) school.grade(u"medio"_s, 1, u"L"_s + code(k));
  return [id](kit::db::Server& server) {
    const students::CourseLine l = line();
    // The screen reads the catalogues once per school, with its first form: counted here as that one.
    students::FormData d;
    const bool ok = students::readForm(server, 2, true, id, l, QDate(kYear, 6, 1), d) == students::FormOpening::Opened;
    for (const QString& f : d.tempFiles) QFile::remove(f);
    // Every subject of the plan, each taken with its grade row.
    const bool walked = int(d.ficha.subjects.size()) == kSubjects &&
                        std::all_of(d.ficha.subjects.begin(), d.ficha.subjects.end(),
                                    [](const students::Subject& s) { return s.taken && s.position > 0; });
    return ok && !d.ficha.photo.isEmpty() && walked;
  };
}

// The student save: a new student of level M with fees, a photo, two
// vaccines and a document; a modify that unticks and ticks subjects; a
// number change with rows in every table that follows the number.
struct SaveFixture {
  students::Catalogues cat;
  students::CourseList courses;
  students::PlanLists plans;
  students::Ficha f, stored;
  kit::db::Record student, level;
  QString photo;
};

std::shared_ptr<SaveFixture> saveFixture(School& school, int subjects) {
  auto x = std::make_shared<SaveFixture>();
  x->cat.documentTypes = {{}, {u"DNI"_s, u"DNI"_s}};
  students::Locality city;
  city.ciudad = u"CÓRDOBA"_s;
  city.code = u"50000"_s;
  x->cat.localities = {{}, city};
  x->cat.categories = {{}, {u"CUOTA"_s, u"M"_s, 300, false}};
  x->cat.collectors = {{}, {u"SECRETARÍA"_s, u"1"_s}};
  QString course = kCourse;
  course[9] = u'M';
  x->courses = {{}, {students::CourseKey(course).label(), school.plan(), course, u'M', QString()}};
  x->plans[0].plans = {{school.plan(), u"PLAN"_s}};
  x->plans[0].selected = 1;
  x->level = school.levelRow();
  students::Ficha& f = x->f;
  f.documentType = 2;
  f.document = 45123456;
  f.sex = 2;
  f.surname = u"GARCÍA"_s;
  f.names = u"LUCAS"_s;
  f.birth = QDate(2011, 5, 1);
  f.locality = f.birthLocality = 2;
  f.course = 2;
  f.start = QDate(kYear, 3, 10);
  f.fileNumber = 900;
  f.transfer = true;
  f.member = f.owesEnrolmentFee = f.paidEnrolmentFee = true;
  f.enrolmentFee = 1500;
  f.category = f.collector = 2;
  f.vaccines = {u"BCG"_s, u"SRP"_s};
  x->photo = QDir::temp().filePath(u"bench-foto.jpg"_s);
  QFile p(x->photo);
  if (p.open(QIODevice::WriteOnly)) p.write(QByteArray(20000, 'x'));
  f.photo = x->photo;
  f.documents = {{u"PASE"_s, u"pase.pdf"_s, kit::zip::pack(u"pase.pdf"_s, QByteArray(5000, 'y')), 0}};
  for (int k = 1; k <= subjects; ++k) {
    students::Subject s;
    s.name = QStringLiteral("ASIGNATURA %1").arg(k);
    s.code = u"L"_s + code(k) + u"1"_s;
    s.taken = true;
    s.plan = school.plan();
    s.numolet = u"N"_s;
    s.position = k;
    f.subjects.push_back(s);
  }
  return x;
}

students::SaveContext saveContext(const SaveFixture& x, int mode) {
  students::SaveContext c;
  c.mode = mode;
  c.student = x.student;
  c.level = x.level;
  c.cat = &x.cat;
  c.courses = &x.courses;
  c.plans = &x.plans;
  c.today = QDate(kYear, 6, 1);
  c.schoolYear = kYear;
  c.school = kSchool;
  c.user = u"20111222"_s;
  return c;
}

// The save as its button runs it: the checks with their reads (every
// question answered "Si"), then the writes.
students::SaveResult save(kit::db::Server& server, SaveFixture& x, int mode) {
  LentConnection lent(server);
  const students::SaveContext c = saveContext(x, mode);
  students::CheckHooks hooks = students::checkHooks(server, c);
  hooks.ask = [](const QString&) { return true; };
  return students::ALUMNOS_G(server, c, x.f, x.stored, hooks);
}

Operation addStudent(School& school, int subjects) {
  catalogue(school);
  auto x = saveFixture(school, subjects);
  return [x](kit::db::Server& server) {
    const students::SaveResult r = save(server, *x, 1);
    return r.saved && r.rowId > 0;
  };
}

Operation modifyStudent(School& school, int students) {
  catalogue(school);
  auto x = saveFixture(school, kSubjects);
  school.student(1);
  for (int n = 2; n <= students; ++n) school.student(n);
  x->student = school.studentRecord(1);
  x->f.document = doc(1).toLongLong();
  // Half the subjects have this year's row: those are unticked, the others ticked.
  for (int k = 1; k <= kSubjects; ++k) {
    if (k % 2 == 0) school.grade(u"medio"_s, 1, u"L"_s + code(k));
    x->f.subjects[size_t(k - 1)].taken = k % 2 == 1;
  }
  x->stored = x->f;
  return [x](kit::db::Server& server) {
    const students::SaveResult r = save(server, *x, 2);
    return r.saved && !r.student.isEmpty();
  };
}

Operation changeNumber(School& school, int students) {
  catalogue(school);
  auto x = saveFixture(school, kSubjects);
  school.student(1);
  for (int n = 2; n <= students; ++n) school.student(n);
  x->student = school.studentRecord(1);
  // Rows of the old number in every table that follows it (one where the table holds one per student).
  for (const students::MovedTable& t : students::movedTables())
    for (int r = 0; r < (QString::fromLatin1(t.table) == u"inicobs" ? 1 : 3); ++r) {
      QVariantMap row{{QString::fromLatin1(t.column), doc(1)}};
      if (QString::fromLatin1(t.table) != u"fotos") row[u"colegio"_s] = kSchool;
      school.insert(QString::fromLatin1(t.table), row);
    }
  x->f.document = 45999999;
  x->f.photo.clear();
  x->f.documents = {students::Document{}};
  for (students::Subject& s : x->f.subjects) s.taken = false;
  x->stored = x->f;
  return [x](kit::db::Server& server) {
    const students::SaveResult r = save(server, *x, 2);
    return r.saved && r.student.value(u"codigo"_s).toString() == u"45999999"_s;
  };
}

// Before the confirmation question, the checks' reads with those the writes
// depend on; after it, BEGIN with every write, then the commit.
constexpr int kSaveExchanges = 3;
// A save that writes a photo or documents sends them, all in one statement
// whatever their number, after the question and before its transaction: the
// protocol answers a prepared statement on its own, so it cannot share an
// exchange with the text writes, the checks' reads or the commit.
constexpr int kSaveWithContentsExchanges = kSaveExchanges + 1;
const QString kQuestion = u"la pregunta de confirmación entre las comprobaciones y la grabación"_s;

Register add5({u"alta de alumno nivel M: cuotas, foto, vacunas, documento (5 asignaturas)"_s,
               [](School& school, int) { return addStudent(school, 5); }, kSaveWithContentsExchanges, 0, 0, 0, kQuestion});
Register add15({u"alta de alumno nivel M: cuotas, foto, vacunas, documento (15 asignaturas)"_s,
                [](School& school, int) { return addStudent(school, 15); }, kSaveWithContentsExchanges, 0, 0, 0, kQuestion});
Register modify({u"modificación de alumno: asignaturas marcadas y desmarcadas"_s,
                 modifyStudent, kSaveWithContentsExchanges, 0, 0, 0, kQuestion});
Register number({u"cambio de número de documento (filas en cada tabla)"_s, changeNumber, kSaveExchanges});

Register list({u"lista de alumnos de un curso (un tercio libres)"_s, studentList, 3});
Register form({u"ficha del alumno: foto, 3 documentos, vacunas, plan"_s, openForm, 3});

}  // namespace
}  // namespace bench
