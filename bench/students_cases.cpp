// The student-records screen: the student list of a course and opening the
// student file form on a student with a photo, documents, vaccines and plans.
#include <QFile>
#include <algorithm>

#include "bench/cases.h"
#include "kit/db/server.h"
#include "kit/zip/zip.h"
#include "shell/state.h"
#include "students/ficha.h"
#include "students/list.h"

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
    // The screen reads the catalogues once per school; counted here as the first opening does.
    const students::Catalogues catalogues = students::readCatalogues(server, l.school);
    students::FormData d;
    const bool ok = students::readForm(server, 2, true, id, l, QDate(kYear, 6, 1), catalogues, d) ==
                    students::FormOpening::Opened;
    for (const QString& f : d.tempFiles) QFile::remove(f);
    // Every subject of the plan, each taken with its grade row.
    const bool walked = int(d.ficha.subjects.size()) == kSubjects &&
                        std::all_of(d.ficha.subjects.begin(), d.ficha.subjects.end(),
                                    [](const students::Subject& s) { return s.taken && s.position > 0; });
    return ok && !d.ficha.photo.isEmpty() && walked;
  };
}

Register list({u"lista de alumnos de un curso (un tercio libres)"_s, studentList});
Register form({u"ficha del alumno: foto, 3 documentos, vacunas, plan"_s, openForm});

}  // namespace
}  // namespace bench
