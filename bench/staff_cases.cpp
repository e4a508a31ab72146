// The staff services: the plan and program files (uploading a file just
// under the limit from disk into a new row, and downloading it back into a
// folder, with the memory each takes) and the opening of every staff screen:
// the plan files' selector, the teacher directory and one teacher's file,
// the notices, the notifications and their editing dialog, the pay slips and
// a form's download.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "bench/cases.h"
#include "gradebook/selector.h"
#include "kit/db/server.h"
#include "kit/os/upload.h"
#include "shell/product.h"
#include "shell/state.h"
#include "staff/directory.h"
#include "staff/notices.h"
#include "staff/notifications.h"
#include "staff/payslips.h"
#include "staff/planfiles.h"

using namespace Qt::StringLiterals;

namespace bench {
namespace {

constexpr qint64 kLargest = kit::os::kUploadLimit - 1;
const QString kFileName = u"planificacion.pdf"_s;
// A file's transfer may hold the file about twice, never three times.
constexpr quint64 kMemoryOfALargeFile = 3 * quint64(kLargest);

QByteArray content() {
  QByteArray data(kLargest, Qt::Uninitialized);
  for (qint64 i = 0; i < kLargest; ++i) data[i] = char((i * 31 + i / 251) & 0xff);
  return data;
}

staff::PlanLine line(qlonglong rowId = 0) { return {rowId, kSchool, kCourse, u"L101"_s}; }

// The file on disk; the operation reads it and stores it in a new row.
Operation upload(School&, int) {
  auto dir = std::make_shared<QTemporaryDir>();
  const QString path = dir->filePath(kFileName);
  {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(content()) != kLargest) return [](kit::db::Server&) { return false; };
  }
  return [dir, path](kit::db::Server& server) {
    QByteArray data;
    staff::PlanLine l = line();
    return kit::os::readUpload(path, data) == kit::os::UploadRead::Read && data.size() == kLargest &&
           staff::storePlanFile(server, staff::PlanFile::Plan, l, kFileName, data) &&
           l.rowId > 0;
  };
}

// The stored row, made on the server so that preparing it costs the client
// no memory; the operation reads it and writes it into a folder.
Operation download(School& school, int) {
  const qlonglong id = school.insert(u"planificaciones"_s, {{u"colegio"_s, kSchool}, {u"codigo"_s, kTeacher},
                                                           {u"c_lectivo"_s, kYear}, {u"curso"_s, kCourse},
                                                           {u"materia"_s, u"L101"_s}, {u"nom_archivo"_s, kFileName},
                                                           {u"usuario_q"_s, kTeacher}});
  QString bytes;
  for (int b = 0; b < 256; ++b) bytes += QStringLiteral("%1").arg(b, 2, 16, QChar(u'0'));
  school.server().execute(u"UPDATE planificaciones SET archivo = SUBSTRING(REPEAT(UNHEX('"_s + bytes + u"'), "_s +
                          QString::number(kLargest / 256 + 1) + u"), 1, "_s + QString::number(kLargest) +
                          u") WHERE sql_rowid = "_s + QString::number(id));
  auto dir = std::make_shared<QTemporaryDir>();
  return [dir, id](kit::db::Server& server) {
    bool missing = false;
    const auto data = staff::readPlanFile(server, staff::PlanFile::Plan, id, &missing);
    QString written;
    return data && staff::writeDownloadedFile(*data, kFileName, dir->path(), &written) &&
           QFileInfo(written).size() == kLargest;
  };
}

// The same statements whatever the school: the upload's one statement
// (prepared, then its blocks and its execution), the download's one query.
// Their time is the transfer of 32 MB each way.
// Their time is that of 32 MB through the network and this machine, not of
// round trips: they are allowed 5 s.
const Register uploading({u"archivo de planificación de 33.554.431 bytes: subir"_s, upload, 3, 5, 0,
                          kMemoryOfALargeFile, u"32 MB que viajan enteros"_s});
const Register downloading({u"archivo de planificación de 33.554.431 bytes: descargar"_s, download, 3, 5, 0,
                            kMemoryOfALargeFile, u"32 MB que viajan enteros"_s});

// ---- openings of the staff screens, each in at most three exchanges

constexpr int kOpening = 3;
constexpr int kTeachers = 40;
const QString kOtherSchool = u"0002"_s;

// The teacher's assignments at two schools with their plan files, the
// other teachers of the directory, notices and pay slips.
void staffRows(School& school) {
  for (const QString& code : {kSchool, kOtherSchool}) {
    school.insert(u"parametros"_s, {{u"codigo"_s, code}, {u"colegio"_s, QString(u"ESCUELA "_s + code)}, {u"c_lectivo"_s, kYear}});
    school.insert(u"niveles"_s, {{u"colegio"_s, code}, {u"codigo"_s, u"M"_s}, {u"nombre"_s, u"MEDIO"_s},
                                 {u"nomabrevia"_s, QString(u"ESC. "_s + code)}});
    school.insert(u"personal_colegio"_s, {{u"colegio"_s, code}, {u"codigo"_s, kTeacher}, {u"med"_s, 1}});
  }
  school.insert(u"personal"_s, {{u"codigo"_s, kTeacher}, {u"nombre"_s, u"GOMEZ, ANA"_s}});
  for (int t = 1; t <= kTeachers; ++t)
    school.insert(u"personal"_s, {{u"codigo"_s, QStringLiteral("3%1").arg(t, 7, 10, QChar(u'0'))},
                                  {u"nombre"_s, QStringLiteral("DOCENTE %1").arg(t)}});
  for (int k = 1; k <= 12; ++k) {
    const QString materia = QStringLiteral("1%1").arg(k, 2, 10, QChar(u'0'));
    school.insert(u"materias"_s, {{u"colegio"_s, kSchool}, {u"decual"_s, u"L"_s}, {u"codigo"_s, materia},
                                  {u"nombre"_s, QString(u"ASIGNATURA "_s + materia)}});
    school.insert(u"cargosnd"_s, {{u"colegio"_s, kSchool}, {u"codigo"_s, kTeacher}, {u"curso"_s, kCourse},
                                  {u"materia"_s, materia}});
    school.insert(u"cargos"_s, {{u"colegio"_s, kSchool}, {u"codigo"_s, kTeacher},
                                {u"clave"_s, QString(u"L"_s + materia + u"T--"_s + kCourse)}, {u"horas"_s, 4}});
    school.insert(u"hs_profe"_s, {{u"colegio"_s, kSchool}, {u"codigo"_s, kTeacher}, {u"c_lectivo"_s, kYear},
                                  {u"curso"_s, kCourse}, {u"materia"_s, QString(u"L"_s + materia)}, {u"dia"_s, 1 + k % 5},
                                  {u"hora"_s, u"08:00"_s}, {u"hora_h"_s, u"09:20"_s}});
    if (k % 2 == 0)
      school.insert(u"planificaciones"_s, {{u"colegio"_s, kSchool}, {u"codigo"_s, kTeacher}, {u"c_lectivo"_s, kYear},
                                           {u"curso"_s, kCourse}, {u"materia"_s, QString(u"L"_s + materia)},
                                           {u"nom_archivo"_s, QString(u"plan "_s + materia + u".pdf"_s)},
                                           {u"archivo"_s, QByteArray(100000, 'p')}, {u"usuario_q"_s, kTeacher}});
    school.insert(u"personal_aviso"_s, {{u"colegio"_s, kSchool}, {u"codigo"_s, kTeacher}, {u"nivel"_s, u"M"_s},
                                        {u"observa"_s, QString(u"Aviso "_s + materia)}, {u"med"_s, 1}});
    school.insert(u"e_sueldo"_s, {{u"colegio"_s, kSchool}, {u"codigo"_s, kTeacher}, {u"ano"_s, kYear}, {u"mes"_s, k},
                                  {u"numero"_s, 1000 + k}, {u"clave"_s, QString(u"L"_s + materia + u"T--"_s + kCourse)},
                                  {u"neto"_s, 150000.5}});
  }
}

Operation planSelector(School& school, int) {
  school.setUp(u'M', u'T');
  staffRows(school);
  return [](kit::db::Server& server) {
    gradebook::Selector selector(server, gradebook::Mode::Plans, kTeacher, kYear);
    if (!selector.loadAssignments() || selector.assignments().empty()) return false;
    selector.build(selector.levels().value(0), gradebook::Selector::Call::First);
    return selector.list().size() == 12;
  };
}

Operation directory(School& school, int) {
  staffRows(school);
  return [](kit::db::Server& server) {
    LentConnection lent(server);
    return int(staff::readDirectory().size()) == kTeachers + 1;
  };
}

Operation teacherFile(School& school, int) {
  school.setUp(u'M', u'T');
  staffRows(school);
  return [](kit::db::Server& server) {
    LentConnection lent(server);
    const staff::TeacherFile file = staff::readTeacherFile(kTeacher, kYear);
    return file.ok && file.posts.size() == 12;
  };
}

Operation notices(School& school, int) {
  staffRows(school);
  return [](kit::db::Server& server) {
    LentConnection lent(server);
    return staff::readNotices(kTeacher, false).size() == 12;
  };
}

Operation newNotification(School& school, int students) {
  school.setUp(u'M', u'T');
  staffRows(school);
  for (int n = 1; n <= students; ++n) school.student(n);
  return [students](kit::db::Server& server) {
    LentConnection lent(server);
    staff::NotificationDraft draft;
    // Two schools: the dialog opens on the empty entry; choosing one reads its courses and students.
    return staff::startDraft(true, {}, 0, draft) && draft.schools.size() == 3 && staff::chooseSchool(draft, 2) &&
           draft.courses.size() == 1 && int(draft.students.size()) == students;
  };
}

Operation paySlips(School& school, int) {
  staffRows(school);
  return [](kit::db::Server& server) {
    LentConnection lent(server);
    const std::vector<staff::SlipSchool> schools = staff::slipSchools(kTeacher);
    return schools.size() == 1 && staff::RECARGARECIBO(schools[0].code, kTeacher).slips.size() == 12;
  };
}

// A form of the file table into a folder (the screen itself reads nothing).
Operation form(School& school, int) {
  school.insert(u"archivos"_s, {{u"nombre"_s, staff::formFileName(1)}, {u"archivo"_s, QByteArray(400000, 'f')},
                                {u"tamano"_s, 400000}, {u"fecha"_s, QDate(2024, 3, 1)}, {u"hora"_s, u"10:00:00"_s}});
  auto dir = std::make_shared<QTemporaryDir>();
  return [dir](kit::db::Server& server) {
    LentConnection lent(server);
    const QString target = staff::formTarget(dir->path(), 1);
    return shell::fetchFile(target, staff::formFileName(1)) == shell::Fetch::Fetched &&
           QFileInfo(target).size() == 400000;
  };
}

const Register kSelector({u"planificaciones: apertura del selector (12 asignaturas)"_s, planSelector, kOpening});
const Register kDirectory({u"consulta de docentes: directorio"_s, directory, kOpening});
const Register kTeacherFile({u"consulta de docentes: ficha y cargos de un docente"_s, teacherFile, kOpening});
const Register kNotices({u"avisos de novedades: lista"_s, notices, kOpening});
const Register kNewNotification({u"notificaciones: apertura del alta y elección de escuela"_s, newNotification,
                                 kOpening});
const Register kPaySlips({u"recibos de sueldo: apertura"_s, paySlips, kOpening});
const Register kForm({u"formularios: descarga de un formulario"_s, form, kOpening});

}  // namespace
}  // namespace bench
