// Notifications to families: the teacher's list when every notification
// carries a large attachment. The list names the attachments but leaves
// their contents on the server.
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

}  // namespace
}  // namespace bench
