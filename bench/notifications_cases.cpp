// Notifications to families: the teacher's list when every notification
// carries a large attachment (the list names the attachments but leaves
// their contents on the server), and sending a new one with its attachment.
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "bench/cases.h"
#include "kit/db/server.h"
#include "staff/notifications.h"

using namespace Qt::StringLiterals;

namespace bench {
namespace {

constexpr int kNotifications = 10;
constexpr int kAttachmentBytes = 3 * 1024 * 1024;

const Register notificationList({u"lista de notificaciones, 10 adjuntos de 3 MB"_s,
                     [](School& school, int) -> Operation {
                       const QByteArray content(kAttachmentBytes, 'n');
                       for (int k = 1; k <= kNotifications; ++k)
                         school.insert(u"notificaciones"_s,
                                       {{u"colegio"_s, kSchool}, {u"usuario"_s, kTeacher},
                                        {u"nombre_usuario"_s, u"DOCENTE"_s}, {u"escrito_por"_s, u"Docente"_s},
                                        {u"fecha_hora"_s, u"01-10-2024 - 08:00:00"_s}, {u"para_quien"_s, 1},
                                        {u"texto_quien"_s, u"TODOS LOS ALUMNOS"_s}, {u"nivel_clave"_s, 3},
                                        {u"titulo"_s, u"Aviso %1"_s.arg(k)}, {u"texto"_s, u"Texto del aviso"_s},
                                        {u"n_adjunto"_s, u"ADJUNTO%1.PDF"_s.arg(k)}, {u"adjunto"_s, content}});
                       return [](kit::db::Server& server) {
                         staff::NotificationList notifications;
                         return staff::readNotifications(server, kTeacher, notifications) &&
                                int(notifications.size()) == kNotifications &&
                                notifications.back().attachmentName == u"ADJUNTO10.PDF"_s;
                       };
                     },
                     1, 0, 64 * 1024});

// A new notification to every family of the school, with a 1 MB attachment
// read from disk; the list is read again once it is stored.
Operation sending(School& school, int) {
  school.setUp(u'M', u'T');
  auto dir = std::make_shared<QTemporaryDir>();
  const QString path = dir->filePath(u"CIRCULAR.PDF"_s);
  {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(QByteArray(1024 * 1024, 'c')) != 1024 * 1024)
      return [](kit::db::Server&) { return false; };
  }
  return [dir, path](kit::db::Server& server) {
    LentConnection lent(server);
    staff::NotificationDraft draft;
    draft.schools = {{u"ESCUELA"_s, kSchool}};
    draft.schoolPosition = 1;
    draft.receivers = 1;
    draft.subject = u"Reunión de padres"_s;
    draft.text = u"Se cita a las familias el viernes a las 18 hs."_s;
    draft.attachment = {staff::Attachment::Kind::New, path};
    staff::NotificationList list;
    return staff::saveNotification(draft, list) && list.size() == 1 && list.front().attachmentName == u"CIRCULAR.PDF"_s;
  };
}

// The opening of the transaction with the server's clock, the row with its
// attachment (a prepared statement carries nothing else), the commit alone,
// so that its answer is the save's outcome, and the list read again.
const Register notificationSend({u"notificaciones: enviar una nueva con adjunto de 1 MB"_s, sending, 4, 0, 0, 0,
                                 u"el commit viaja solo: su respuesta dice si la notificación quedó grabada"_s});

}  // namespace
}  // namespace bench
