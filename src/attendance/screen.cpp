#include "attendance/screen.h"

#include "attendance/libre.h"
#include "kit/db/literal.h"
#include "kit/db/server.h"

namespace attendance {

using kit::db::sqlLiteral;

QChar Screen::levelLetter() const {
  const QString code = level.value(QStringLiteral("codigo")).trimmed();
  return code.isEmpty() ? QChar(u' ') : code.at(0);
}

QString readOnlyText(const QString& name, const QString& reason, const QDate& date) {
  if (reason.startsWith(u"PASE A OTRO COLEGIO"))
    return u"El Alumno " + name + u", EGRESÓ CON PASE DEL ESTABLECIMIENTO el " +
           date.toString(QStringLiteral("dd-MM-yyyy"));
  return u"El Alumno " + name + u", se encuentra en condición LIBRE\r\nMotivo: " + reason;
}

bool openScreen(kit::db::Server& server, const QString& school, const QString& student, QChar level,
                const QString& teacher, const QDate& today, Screen& screen, int* year) {
  screen.school = school;
  screen.teacher = teacher;
  screen.today = today;
  auto parameters = server.query(u"SELECT c_lectivo FROM parametros WHERE codigo=" + sqlLiteral(school) + u" LIMIT 1");
  auto pupil = server.query(u"SELECT * FROM alumnos WHERE colegio=" + sqlLiteral(school) + u" and codigo=" +
                            sqlLiteral(student) + u" LIMIT 1");
  auto levelRow = server.query(u"SELECT * FROM niveles WHERE colegio=" + sqlLiteral(school) + u" and codigo=" +
                               sqlLiteral(QString(level)) + u" LIMIT 1");
  if (!parameters->ok() || !pupil->ok() || !levelRow->ok()) return false;
  screen.year = parameters->isEmpty() ? 0 : parameters->value(QStringLiteral("c_lectivo")).toInt();
  if (year) *year = screen.year;
  if (pupil->isEmpty() || levelRow->isEmpty()) return false;
  screen.student = pupil->record();
  screen.level = levelRow->record();
  NoveltyStatus status;
  if (!LIBRES_0(server, school, student, status)) return false;
  screen.readOnly = status.libre;
  screen.stopText = status.libre ? readOnlyText(screen.name(), status.reason, status.fecha) : QString();
  return true;
}

bool registrationOpen(const Screen& screen) {
  if (screen.school == u"0087") return true;
  const QDate today = screen.today;
  auto past = [&](const QString& column) {
    const QDate close = screen.levelDate(column);
    return close.isValid() && today > close.addDays(15);
  };
  switch (screen.levelLetter().unicode()) {
    case u'I':
    case u'T': return screen.levelDate(QStringLiteral("cierre_fin_2")).isValid() && !past(QStringLiteral("cierre_fin_2"));
    case u'P':
    case u'M': return !past(QStringLiteral("cierre_fin_3")) && !past(QStringLiteral("cierre_fin_4"));
    default: return true;
  }
}

bool keepsEditButtons(const QString& school) {
  return school == u"0085" || school == u"0087" || school == u"0091";
}

QString weekendQuestion(const QDate& date) {
  const int day = date.dayOfWeek();
  if (day != 6 && day != 7) return QString();
  return u"La Fecha ingresada corresponde al día " + (day == 7 ? QStringLiteral("DOMINGO") : QStringLiteral("SÁBADO")) +
         u" (DÍA NO LABORABLE)\r\nIgualmente, desea registrar la Novedad?";
}

bool dateInRange(const Screen& screen, const QDate& date) {
  if (!date.isValid()) return false;
  const QDate entry = screen.student.value(QStringLiteral("fecing")).toDate();
  const QDate last = screen.levelDate(QStringLiteral("final"));
  if (entry.isValid() && date < entry) return false;
  if (last.isValid() && date > last) return false;
  return !(screen.today.isValid() && date > screen.today);
}

QString badDateText() { return QStringLiteral("La fecha ingresada es errónea..."); }

QString actionWord(bool adding) { return adding ? QStringLiteral("Alta") : QStringLiteral("Modificación"); }

}  // namespace attendance
