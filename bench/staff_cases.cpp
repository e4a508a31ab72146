// The plan and program files: uploading a file just under the limit from
// disk into a new row, and downloading it back into a folder.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "bench/cases.h"
#include "kit/db/server.h"
#include "kit/os/upload.h"
#include "staff/planfiles.h"

using namespace Qt::StringLiterals;

namespace bench {
namespace {

constexpr qint64 kLargest = kit::os::kUploadLimit - 1;
const QString kFileName = u"planificacion.pdf"_s;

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

// The same statements whatever the school: the upload's insert in its
// transaction (three exchanges), the download's one query. Their time is the
// 67 MB statement of the upload and the 32 MB answer of the download.
const Register uploading({u"archivo de planificación de 33.554.431 bytes: subir"_s, upload, 3, 15, 0,
                          u"32 MB que viajan enteros: su tiempo es el de la red y el de esta máquina"_s});
const Register downloading({u"archivo de planificación de 33.554.431 bytes: descargar"_s, download, 1, 5, 0,
                            u"32 MB que viajan enteros: su tiempo es el de la red y el de esta máquina"_s});

}  // namespace
}  // namespace bench
