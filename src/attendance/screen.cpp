/*
 * Fills and checks the Screen that every attendance mode shares, and provides the helpers those
 * modes call around it: the closing window of registration, date checks with their refusal texts,
 * and the staging and deleting of one listed row of the student. openScreen must run first,
 * because the other functions read the school, level, student, year and today that it stores.
 * stageRow and deleteListed limit every write by school and student code as well as by row id.
 * deleteListed also reads the list again in the same exchange as its DELETE.
 */
#include "attendance/screen.h"

#include "attendance/libre.h"
#include "kit/db/literal.h"
#include "kit/db/server.h"
#include "kit/gui/messages.h"
#include "shell/session.h"

namespace attendance {

using kit::db::sqlLiteral;

// An empty or blank level code gives a space, which no level case matches: registrationOpen treats
// it as open and libreLevel as not libre.
QChar Screen::levelLetter() const {
  const QString code = level.value(QStringLiteral("codigo")).trimmed();
  return code.isEmpty() ? QChar(u' ') : code.at(0);
}

QString readOnlyText(const QString& name, const QString& reason, const QDate& date) {
  // A transfer to another school reports the date of leaving; any other reason is shown as libre
  // status with the reason itself.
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
  // The four reads travel in one exchange, and rows[0] to rows[3] follow this order.
  const auto rows = server.batch({
      u"SELECT c_lectivo FROM parametros WHERE codigo=" + sqlLiteral(school) + u" LIMIT 1",
      u"SELECT * FROM alumnos WHERE colegio=" + sqlLiteral(school) + u" and codigo=" + sqlLiteral(student) +
          u" LIMIT 1",
      u"SELECT * FROM niveles WHERE colegio=" + sqlLiteral(school) + u" and codigo=" + sqlLiteral(QString(level)) +
          u" LIMIT 1",
      latestNoveltySql(school, student),
  });
  for (const auto& q : rows)
    if (!q->ok()) return false;
  const kit::db::Query &parameters = *rows[0], &pupil = *rows[1], &levelRow = *rows[2];
  // The year is published through `year` even when the student or level row is missing, so a
  // caller can still use it after a false return. No parameters row gives 0, which inListedYear
  // takes as any date.
  screen.year = parameters.isEmpty() ? 0 : parameters.value(QStringLiteral("c_lectivo")).toInt();
  if (year) *year = screen.year;
  if (pupil.isEmpty() || levelRow.isEmpty()) return false;
  screen.student = pupil.record();
  screen.level = levelRow.record();
  NoveltyStatus status;
  takeLatestNovelty(*rows[3], status);
  screen.readOnly = status.libre;
  screen.stopText = status.libre ? readOnlyText(screen.name(), status.reason, status.fecha) : QString();
  return true;
}

bool registrationOpen(const Screen& screen) {
  if (screen.school == u"0087") return true;
  const QDate today = screen.today;
  auto past = [&](const QString& column) {
    const QDate close = screen.levelDate(column);
    // The window stays open for 15 days after the close date: 15 days after it, today is not yet
    // past; 16 days after, it is. An unset close date is never past.
    return close.isValid() && today > close.addDays(15);
  };
  switch (screen.levelLetter().unicode()) {
    case u'I':
    case u'T': return screen.levelDate(QStringLiteral("cierre_fin_2")).isValid() && !past(QStringLiteral("cierre_fin_2"));
    case u'P':
    // Levels P and M close once either of the two dates has been passed by 15 days; unset dates do
    // not close them.
    case u'M': return !past(QStringLiteral("cierre_fin_3")) && !past(QStringLiteral("cierre_fin_4"));
    default: return true;
  }
}

bool keepsEditButtons(const QString& school) {
  return school == u"0085" || school == u"0087" || school == u"0091";
}

QString weekendQuestion(const QDate& date) {
  // Qt numbers Monday 1 to Sunday 7, so 6 and 7 are the weekend; an invalid date gives 0 and no
  // question.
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

bool inListedYear(const Screen& screen, const QDate& date) {
  // Without a school year any date passes, an invalid one included.
  return screen.year <= 0 || (date.isValid() && date.year() == screen.year);
}

QString badDateText() { return QStringLiteral("La fecha ingresada es errónea..."); }

QString dateRefusal(const Screen& screen, const QDate& date, bool yearListed) {
  const bool listed = !yearListed || inListedYear(screen, date);
  if (dateInRange(screen, date) && listed) return QString();
  // The reason that holds: the level's year has ended only once its last
  // day has passed; before that, a date after it lies after today as well.
  const QDate last = screen.levelDate(QStringLiteral("final"));
  const QString format = QStringLiteral("dd-MM-yyyy");
  // Example: once the level's last day has passed, a date after it gets the ended text even though
  // it also lies after today. A date that is only before the entry date falls through to the bare
  // text.
  if (date.isValid() && last.isValid() && date > last && screen.today.isValid() && screen.today > last)
    return badDateText() + u"\r\nEl Ciclo Lectivo del nivel finalizó el " + last.toString(format) + u'.';
  if (!listed)
    return badDateText() + u"\r\nLa fecha no corresponde al Ciclo Lectivo " + QString::number(screen.year) + u'.';
  if (date.isValid() && screen.today.isValid() && date > screen.today)
    return badDateText() + u"\r\nLa fecha es posterior al día de hoy, " + screen.today.toString(format) + u'.';
  return badDateText();
}

int stageRow(kit::db::Server& server, const Screen& screen, const QString& table, const QStringList& columns,
             const QVariantList& values, qlonglong rowId, QStringList& statements, const QStringList& newColumns,
             const QVariantList& newValues) {
  if (rowId == 0) {
    const QString insert = server.insertStatement(
        table, QStringList{QStringLiteral("colegio"), QStringLiteral("codigo")} + columns + newColumns,
        {QVariantList{screen.school, screen.studentCode()} + values + newValues});
    if (insert.isEmpty()) return -2;
    // Example: with two statements already staged, the INSERT lands at index 2 and the id read at
    // 3, which is the value returned.
    statements << insert << QStringLiteral("SELECT LAST_INSERT_ID()");
    return int(statements.size()) - 1;
  }
  // The UPDATE is held back to go out ahead of the caller's next exchange, so `statements` is left
  // untouched on this path.
  server.deferUpdates();
  const bool staged = server.update(table, columns, values,
                                    u"sql_rowid=" + sqlLiteral(rowId) + u" and colegio=" + sqlLiteral(screen.school) +
                                        u" and codigo=" + sqlLiteral(screen.studentCode()));
  return staged ? -1 : -2;
}

Deletion deleteListed(kit::db::Server& server, const Screen& screen, const QString& table, qlonglong rowId,
                      const QString& listSql, const QString& goneText, std::unique_ptr<kit::db::Query>& list) {
  std::unique_ptr<kit::db::Query> read;
  const shell::SaveOutcome outcome = shell::saveOrRefuse(server, [&] {
    auto rows = server.batch({u"DELETE FROM " + table + u" WHERE sql_rowid=" + sqlLiteral(rowId) + u" and colegio=" +
                                  sqlLiteral(screen.school) + u" and codigo=" + sqlLiteral(screen.studentCode()),
                              listSql});
    // A failure of either statement is reported as Failed, and the fresh read is dropped with it.
    if (!rows[0]->ok() || !rows[1]->ok()) return shell::SaveOutcome::Failed;
    read = std::move(rows[1]);
    // Nothing deleted: another user deleted the row first.
    return rows[0]->affectedRows() == 1 ? shell::SaveOutcome::Saved : shell::SaveOutcome::Refused;
  });
  if (outcome == shell::SaveOutcome::Saved) {
    list = std::move(read);
    return Deletion::Deleted;
  }
  // Any outcome other than Saved or Refused keeps the caller's list as it was.
  if (outcome != shell::SaveOutcome::Refused) return Deletion::Kept;
  // The row was already gone, yet the fresh read still replaces the list so that it no longer
  // shows the row.
  list = std::move(read);
  kit::gui::MsgStop(goneText);
  return Deletion::Gone;
}

QString actionWord(bool adding) { return adding ? QStringLiteral("Alta") : QStringLiteral("Modificación"); }

}  // namespace attendance
