#include "attendance/sanctions.h"

#include "attendance/counting.h"
#include "attendance/libre.h"
#include "kit/db/literal.h"
#include "kit/db/server.h"
#include "kit/gui/messages.h"
#include "shell/session.h"

namespace attendance {

using kit::db::sqlLiteral;
using kit::gui::MsgInfo;
using kit::gui::MsgStop;
using kit::gui::MsgYesNo;

namespace {

QString ofStudent(const Screen& s) {
  return u"colegio=" + sqlLiteral(s.school) + u" and codigo=" + sqlLiteral(s.studentCode());
}

// Texts keep their line breaks as blanks.
QString oneLine(const QString& text) {
  QString t = text;
  t.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
  t.replace(u'\n', u' ');
  return t;
}

int levelInt(const Screen& s, const QString& column) { return s.level.value(column).toInt(); }

template <class Row>
bool otherOnDate(const std::vector<Row>& rows, int except, const QDate& date, bool firmOnly) {
  for (size_t i = 0; i < rows.size(); ++i) {
    if (int(i) == except || rows[i].fecha != date) continue;
    if constexpr (requires { rows[i].firme; }) {
      if (firmOnly && !rows[i].firme) continue;
    }
    return true;
  }
  return false;
}

// The questions and the date test every sanction and observation save
// asks: the same date, the weekend, the range. False refuses.
bool dateChecks(const Screen& s, const QDate& date, bool sameDate, const QString& what, int* focus, int dateId) {
  auto refuse = [&] {
    if (focus) *focus = dateId;
    return false;
  };
  if (sameDate && !MsgYesNo(u"El Alumno " + s.name() + u" ya registra " + what +
                            u" en la fecha ingresada\r\nIgualmente, desea registrar la Novedad?"))
    return refuse();
  if (const QString weekend = weekendQuestion(date); !weekend.isEmpty() && !MsgYesNo(weekend)) return refuse();
  if (!dateInRange(s, date)) {
    MsgStop(badDateText());
    return refuse();
  }
  return true;
}

const QString kAccumulation = QStringLiteral("ACUMULACIÓN DE OBSERVACIONES");

// Converts every `obssan` unconverted quantity-0 rows into one
// accumulation row dated with the last of them: one read, one update of
// the converted rows, one insert of the new rows.
bool accumulate(kit::db::Server& server, const Screen& s) {
  const int every = levelInt(s, QStringLiteral("obssan")), quantity = levelInt(s, QStringLiteral("acuobssan"));
  if (every <= 0 || quantity <= 0) return true;
  auto q = server.query(u"SELECT sql_rowid,fecha FROM sancion WHERE " + ofStudent(s) +
                        u" and proceso=0 and cantidad=0 ORDER BY fecha,sql_rowid");
  if (!q->ok()) return false;
  QStringList converted, collected;
  std::vector<QVariantList> inserted;
  for (q->first(); !q->eof(); q->next()) {
    collected << sqlLiteral(q->value(QStringLiteral("sql_rowid")).toLongLong());
    if (collected.size() < every) continue;
    converted += collected;
    collected.clear();
    inserted.push_back({s.school, s.studentCode(), q->value(QStringLiteral("fecha")).toDate(),
                        kit::db::memo(kAccumulation), quantity, 0, true, true, s.teacher});
  }
  if (converted.isEmpty()) return true;
  return server.execute(u"UPDATE sancion SET proceso=1 WHERE " + ofStudent(s) + u" and sql_rowid IN (" +
                        converted.join(u',') + u')') &&
         server.insertRows(QStringLiteral("sancion"),
                           {QStringLiteral("colegio"), QStringLiteral("codigo"), QStringLiteral("fecha"),
                            QStringLiteral("motivo"), QStringLiteral("cantidad"), QStringLiteral("parte"),
                            QStringLiteral("firme"), QStringLiteral("proceso"), QStringLiteral("usuario_q")},
                           inserted);
}

}  // namespace

bool readSanctions(kit::db::Server& server, const Screen& screen, std::vector<ListedSanction>& rows) {
  rows.clear();
  auto q = server.query(u"SELECT s.sql_rowid,s.fecha," + SACATRI(QStringLiteral("s"), screen.level) +
                        u" AS etapa,s.cantidad,s.motivo,s.parte,s.firme,s.proceso,s.observa FROM sancion s WHERE s.colegio=" +
                        sqlLiteral(screen.school) + u" and s.codigo=" + sqlLiteral(screen.studentCode()) +
                        u" ORDER BY s.fecha,s.sql_rowid");
  if (!q->ok()) return false;
  for (q->first(); !q->eof(); q->next())
    rows.push_back({q->value(QStringLiteral("sql_rowid")).toLongLong(), q->value(QStringLiteral("fecha")).toDate(),
                    q->value(QStringLiteral("etapa")).toInt(), q->value(QStringLiteral("cantidad")).toInt(),
                    q->value(QStringLiteral("motivo")).toString(), q->value(QStringLiteral("parte")).toInt(),
                    q->value(QStringLiteral("firme")).toBool(), q->value(QStringLiteral("proceso")).toBool(),
                    q->value(QStringLiteral("observa")).toString()});
  return true;
}

bool readObservations(kit::db::Server& server, const Screen& screen, std::vector<ListedObservation>& rows) {
  rows.clear();
  auto q = server.query(u"SELECT sql_rowid,fecha,suceso,intervencion,registro,docente FROM observaciones WHERE " +
                        ofStudent(screen) + u" ORDER BY fecha,sql_rowid");
  if (!q->ok()) return false;
  for (q->first(); !q->eof(); q->next())
    rows.push_back({q->value(QStringLiteral("sql_rowid")).toLongLong(), q->value(QStringLiteral("fecha")).toDate(),
                    q->value(QStringLiteral("suceso")).toString(), q->value(QStringLiteral("intervencion")).toString(),
                    q->value(QStringLiteral("registro")).toString(), q->value(QStringLiteral("docente")).toString()});
  return true;
}

int CUENTASANCION(const std::vector<ListedSanction>& rows) {
  int total = 0;
  for (const ListedSanction& r : rows)
    if (r.firme) total += r.cantidad;
  return total;
}

std::vector<int> unfirmRows(const std::vector<ListedSanction>& rows) {
  std::vector<int> out;
  for (size_t i = 0; i < rows.size(); ++i)
    if (!rows[i].firme && !rows[i].proceso) out.push_back(int(i));
  return out;
}

int indexOfRow(const std::vector<ListedSanction>& rows, qlonglong rowId) {
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].sql_rowid == rowId) return int(i);
  return -1;
}

int indexOfRow(const std::vector<ListedObservation>& rows, qlonglong rowId) {
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].sql_rowid == rowId) return int(i);
  return -1;
}

QString sanctionRefusal(const Screen& screen) {
  if (registrationOpen(screen)) return QString();
  return QStringLiteral(
      "La fecha de Registración de Sanciones ha expirado para su Establecimiento, Asignatura y Curso seleccionado - "
      "Verifique...");
}

QString deleteRefusal(const Screen& screen) {
  if (registrationOpen(screen)) return QString();
  return QStringLiteral(
      "La fecha de Registración de Sanciones/Observaciones ha expirado para su Establecimiento, Asignatura y Curso "
      "seleccionado - Verifique...");
}

QString maximumText(const Screen& screen, int firmTotal) {
  const int limit = screen.level.value(QStringLiteral("t_sancion")).toInt();
  if (limit <= 0 || firmTotal < limit) return QString();
  return u"El Alumno " + screen.name() +
         u" registra el máximo de Sanciones permitidas,\r\ndebería colocar al mismo en Condición de LIBRE";
}

// ---------------------------------------------------------------------------

SanctionEdit::SanctionEdit(const Screen& screen, const std::vector<ListedSanction>& rows, int row)
    : screen_(screen), rows_(rows), row_(row) {
  date = screen.today;
  if (!adding()) {
    const ListedSanction& r = rows_[size_t(row_)];
    date = r.fecha;
    cantidad = r.cantidad;
    motivo = r.motivo;
    parte = r.parte;
  }
}

QString SanctionEdit::title() const { return actionWord(adding()) + u" de Sanciones/Observaciones del Alumno"; }

int SanctionEdit::limit() const { return levelInt(screen_, QStringLiteral("t_sancion")); }

int SanctionEdit::othersFirm() const {
  int total = 0;
  for (size_t i = 0; i < rows_.size(); ++i)
    if (int(i) != row_ && rows_[i].firme) total += rows_[i].cantidad;
  return total;
}

bool SanctionEdit::libreEnabled() const {
  return screen_.libreLevel() && limit() > 0 && othersFirm() + cantidad >= limit();
}

SaveResult SanctionEdit::GRABSANW(kit::db::Server& server, bool withLibre, int* focus) {
  auto refuse = [&](int field) {
    if (focus) *focus = field;
    return SaveResult::Refused;
  };
  const Screen& s = screen_;
  if (withLibre && !MsgYesNo(QStringLiteral("Está seguro que desea colocar en Condición de Libre al Alumno?")))
    return refuse(SaveLibre);
  if (!dateChecks(s, date, otherOnDate(rows_, row_, date, true), QStringLiteral("Sanciones/Observaciones"), focus, Date))
    return SaveResult::Refused;
  if (motivo.trimmed().isEmpty()) {
    MsgStop(QStringLiteral("El Motivo de la Sanción/Observación, no debe estar en blanco..."));
    return refuse(Reason);
  }
  if (cantidad < 0 || cantidad > 99 || parte < 0 || parte > 999) {
    MsgStop(QStringLiteral("La Cantidad debe estar entre 0 y 99 y el Parte entre 0 y 999..."));
    return refuse(cantidad < 0 || cantidad > 99 ? Quantity : Report);
  }
  if (limit() > 0 && cantidad + othersFirm() > limit()) {
    MsgInfo(u"El Alumno " + s.name() +
                u" no puede registrar más de las Sanciones permitidas por Reglamento,\r\ndebería revisar la Cantidad aplicada...",
            QStringLiteral("Información"));
    return refuse(Quantity);
  }
  if (withLibre) {
    bool failed = false;
    const QString pending = examGateText(server, s.school, s.studentCode(), &failed);
    if (failed) {
      MsgStop(shell::saveFailedText());
      return SaveResult::Failed;
    }
    if (!pending.isEmpty()) {
      MsgStop(pending);
      return refuse(SaveLibre);
    }
  }
  return write(server, withLibre);
}

SaveResult SanctionEdit::write(kit::db::Server& server, bool withLibre) {
  const Screen& s = screen_;
  qlonglong saved = adding() ? 0 : rows_[size_t(row_)].sql_rowid;
  LibreResult libre = LibreResult::Written;
  const bool ok = shell::saveInTransaction(server, [&] {
    if (adding()) {
      if (!server.insert(QStringLiteral("sancion"),
                         {QStringLiteral("colegio"), QStringLiteral("codigo"), QStringLiteral("fecha"),
                          QStringLiteral("motivo"), QStringLiteral("cantidad"), QStringLiteral("parte"),
                          QStringLiteral("firme"), QStringLiteral("proceso"), QStringLiteral("usuario_q")},
                         {s.school, s.studentCode(), date, oneLine(motivo), cantidad, parte, true, true, s.teacher}))
        return false;
      saved = qlonglong(server.lastInsertId());
    } else if (!server.update(QStringLiteral("sancion"),
                              {QStringLiteral("fecha"), QStringLiteral("motivo"), QStringLiteral("cantidad"),
                               QStringLiteral("parte"), QStringLiteral("usuario_q")},
                              {date, oneLine(motivo), cantidad, parte, s.teacher},
                              u"sql_rowid=" + sqlLiteral(saved) + u" and " + ofStudent(s))) {
      return false;
    }
    if (!accumulate(server, s)) return false;
    if (!withLibre) return true;
    libre = writeLibre(server, {s.school, s.year, s.teacher, s.student, s.level, date, u'S'});
    return libre != LibreResult::Failed;
  });
  if (!ok) return SaveResult::Failed;
  savedRow_ = saved;
  if (!withLibre) return SaveResult::Saved;
  return libre == LibreResult::Written ? SaveResult::SavedLibre : SaveResult::SavedNotLibre;
}

// ---------------------------------------------------------------------------

ObservationEdit::ObservationEdit(const Screen& screen, const std::vector<ListedObservation>& rows, int row)
    : screen_(screen), rows_(rows), row_(row) {
  date = screen.today;
  docente = QString(50, u' ');
  if (!adding()) {
    const ListedObservation& r = rows_[size_t(row_)];
    date = r.fecha;
    suceso = r.suceso;
    intervencion = r.intervencion;
    registro = r.registro;
    docente = r.docente;
  }
}

QString ObservationEdit::title() const { return actionWord(adding()) + u" de Observaciones del Alumno"; }

SaveResult ObservationEdit::GRABOBSW(kit::db::Server& server, int* focus) {
  const Screen& s = screen_;
  if (!dateChecks(s, date, otherOnDate(rows_, row_, date, false), QStringLiteral("Observaciones"), focus, Date))
    return SaveResult::Refused;
  if (suceso.trimmed().isEmpty()) {
    MsgStop(QStringLiteral("El Suceso de la Observación, no debe estar en blanco..."));
    if (focus) *focus = Event;
    return SaveResult::Refused;
  }
  const QStringList columns{QStringLiteral("fecha"), QStringLiteral("suceso"), QStringLiteral("intervencion"),
                            QStringLiteral("registro"), QStringLiteral("docente"), QStringLiteral("usuario_q")};
  const QVariantList values{date,
                            kit::db::memo(oneLine(suceso)),
                            kit::db::memo(oneLine(intervencion)),
                            kit::db::memo(oneLine(registro)),
                            docente.trimmed(),
                            s.teacher};
  qlonglong saved = adding() ? 0 : rows_[size_t(row_)].sql_rowid;
  const bool ok = shell::saveInTransaction(server, [&] {
    if (!adding())
      return server.update(QStringLiteral("observaciones"), columns, values,
                           u"sql_rowid=" + sqlLiteral(saved) + u" and " + ofStudent(s));
    if (!server.insert(QStringLiteral("observaciones"), QStringList{QStringLiteral("colegio"), QStringLiteral("codigo")} + columns,
                       QVariantList{s.school, s.studentCode()} + values))
      return false;
    saved = qlonglong(server.lastInsertId());
    return true;
  });
  if (!ok) return SaveResult::Failed;
  savedRow_ = saved;
  return SaveResult::Saved;
}

bool BA_SANCW(kit::db::Server& server, const Screen& screen, int kind, qlonglong rowId) {
  if (const QString refusal = deleteRefusal(screen); !refusal.isEmpty()) {
    MsgStop(refusal);
    return false;
  }
  if (!MsgYesNo(kind == 1 ? QStringLiteral("Desea borrar la Sanción/Observación selecionada?")
                          : QStringLiteral("Desea borrar la Observación selecionada?")))
    return false;
  const QString table = kind == 1 ? QStringLiteral("sancion") : QStringLiteral("observaciones");
  return shell::saveInTransaction(server, [&] {
    return server.execute(u"DELETE FROM " + table + u" WHERE sql_rowid=" + sqlLiteral(rowId) + u" and " +
                          ofStudent(screen));
  });
}

}  // namespace attendance
