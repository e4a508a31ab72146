#include "signin/account.h"

#include <QRandomGenerator>

#include "kit/gui/text.h"
#include "kit/sign/sign.h"
#include "shell/session.h"
#include "shell/state.h"

namespace signin {
namespace {

using kit::db::SqlType;
using shell::CLIPVALUE2SQL;
using shell::OSERVER;

// The password state as the server derives it from the stored text, so the
// password itself never has to travel for it. Markers are compared exactly.
const QString kStateSql = QStringLiteral(
    "CASE WHEN `password` IS NULL OR TRIM(`password`) = '' THEN 0"
    " WHEN BINARY TRIM(`password`) = BINARY 'BLOQUEADA' THEN 1"
    " WHEN BINARY TRIM(`password`) = BINARY TRIM(codigo) THEN 2 ELSE 3 END");

const QString kNotLockedSql = QStringLiteral("COALESCE(BINARY TRIM(`password`), '') <> BINARY 'BLOQUEADA'");

QString rowCondition() { return u"sql_rowid=" + QString::number(staffRowId()); }

QString literal(const QString& text) { return CLIPVALUE2SQL(text.trimmed(), SqlType::Text); }

PasswordState stateOf(int code) {
  switch (code) {
    case 0:
      return PasswordState::None;
    case 1:
      return PasswordState::Locked;
    case 2:
      return PasswordState::SameAsDocument;
    default:
      return PasswordState::Set;
  }
}

// A stored secret that is either an Argon2id hash or (left from before) plain
// text: the hash comes back for checking here, a plain text is compared by
// the server and only the outcome comes back.
struct StoredSecret {
  bool found = false;
  QString hash;
  bool plainMatch = false;
  PasswordState state = PasswordState::None;
  QString temporary;  // unexpired temporary password hash (password only)

  bool matches(const QString& typed) const {
    return hash.isEmpty() ? plainMatch : kit::sign::verifyPassword(hash, typed);
  }
};

StoredSecret readSecret(const QString& column, const QString& typed, bool withTemporary) {
  StoredSecret s;
  if (!shell::connected() || staffRowId() == 0) return s;
  const QString c = u'`' + column + u'`';
  QString sql = u"SELECT IF(" + c + u" LIKE '$argon2id$%', " + c + u", NULL) AS hash, BINARY TRIM(" + c +
                u") = BINARY " + literal(typed) + u" AS plano, " + kStateSql + u" AS estado";
  if (withTemporary)
    sql += QStringLiteral(", IF(clave_temporal_vence > NOW(), clave_temporal, NULL) AS temporal");
  sql += u" FROM personal WHERE " + rowCondition();
  auto q = OSERVER().query(sql);
  if (!q->ok() || q->isEmpty()) return s;
  s.found = true;
  s.hash = q->value(QStringLiteral("hash")).toString();
  s.plainMatch = !typed.trimmed().isEmpty() && q->value(QStringLiteral("plano")).toInt() == 1;
  s.state = stateOf(q->value(QStringLiteral("estado")).toInt());
  if (withTemporary) s.temporary = q->value(QStringLiteral("temporal")).toString();
  return s;
}

QVariant hashOf(const QString& text) {
  const auto hash = kit::sign::hashPassword(text.trimmed());
  return hash ? QVariant(*hash) : QVariant();
}

}  // namespace

const QStringList& questions() {
  static const QStringList q{
      QStringLiteral("Seleccione una"),          QStringLiteral("Nombre o apodo de familiar"),
      QStringLiteral("Personaje favorito"),      QStringLiteral("Libro o cuento favorito"),
      QStringLiteral("Nombre mascota"),          QStringLiteral("Comida favorita"),
      QStringLiteral("Primer trabajo"),          QStringLiteral("Mejor amigo/a"),
      QStringLiteral("Programa de TV favorito"),
  };
  return q;
}

QString questionText(int pregunta) {
  if (pregunta == 0) pregunta = 2;
  return pregunta >= 1 && pregunta <= questions().size() ? questions().at(pregunta - 1) : QString();
}

bool readStaffRow(const QString& document) {
  auto& slot = shell::OMAIN().oQuery[0];
  slot.reset();
  if (!shell::connected()) return false;
  slot = OSERVER().query(
      u"SELECT sql_rowid, codigo, nombre, pregunta, creacion, email, mensaje, bloqueado, fechanaci,"
      u" fallas_respuesta, " +
      kStateSql + u" AS estado FROM personal WHERE codigo = " + literal(document));
  return staffRow() != nullptr;
}

void rereadStaffRow() {
  if (auto* row = staffRow()) row->refresh();
}

kit::db::Query* staffRow() {
  const auto& slot = shell::OMAIN().oQuery[0];
  return slot && slot->ok() && !slot->isEmpty() ? slot.get() : nullptr;
}

qlonglong staffRowId() {
  const auto* row = staffRow();
  return row ? row->value(QStringLiteral("sql_rowid")).toLongLong() : 0;
}

PasswordState passwordState() {
  const auto* row = staffRow();
  return row ? stateOf(row->value(QStringLiteral("estado")).toInt()) : PasswordState::None;
}

PasswordMatch matchPassword(const QString& typed) {
  PasswordMatch m;
  const QString t = typed.trimmed();
  if (t.isEmpty()) return m;
  const StoredSecret s = readSecret(QStringLiteral("password"), t, true);
  if (!s.found || s.state == PasswordState::Locked || s.state == PasswordState::None) return m;
  if (s.state == PasswordState::Set && s.matches(t)) {
    m.password = true;
    m.plain = s.hash.isEmpty();
    m.stale = !m.plain && kit::sign::needsRehash(s.hash);
  }
  m.temporary = !m.password && !s.temporary.isEmpty() && kit::sign::verifyPassword(s.temporary, t);
  return m;
}

bool afterSignIn(const QString& typed, const PasswordMatch& match) {
  const auto* row = staffRow();
  if (!row || !match.password) return false;
  QStringList columns;
  QVariantList values;
  if (match.plain || match.stale) {
    const QVariant hash = hashOf(typed);
    if (hash.isValid()) {
      columns << QStringLiteral("password");
      values << hash;
    }
  }
  if (row->value(QStringLiteral("fallas_respuesta")).toInt() != 0) {
    columns << QStringLiteral("fallas_respuesta");
    values << 0;
  }
  if (columns.isEmpty()) return true;
  return OSERVER().update(QStringLiteral("personal"), columns, values, rowCondition());
}

bool matchAnswer(const QString& typed) {
  const QString t = typed.trimmed();
  if (t.isEmpty()) return false;
  const StoredSecret s = readSecret(QStringLiteral("respuesta"), t, false);
  if (!s.found || s.state == PasswordState::Locked || !s.matches(t)) return false;
  if (s.hash.isEmpty()) {
    const QVariant hash = hashOf(t);
    if (hash.isValid())
      OSERVER().update(QStringLiteral("personal"), {QStringLiteral("respuesta")}, {hash}, rowCondition());
  }
  return true;
}

int countWrongAnswer() {
  if (!shell::connected() || staffRowId() == 0) return -1;
  // `password` is assigned before the count changes, so it sees the old count
  // whichever way the server orders the assignments.
  const bool ok = OSERVER().execute(
      u"UPDATE personal SET `password` = IF(fallas_respuesta + 1 >= 3, 'BLOQUEADA', `password`),"
      u" fallas_respuesta = fallas_respuesta + 1 WHERE " +
      rowCondition() + u" AND " + kNotLockedSql);
  if (!ok) return -1;
  rereadStaffRow();
  const auto* row = staffRow();
  return row ? row->value(QStringLiteral("fallas_respuesta")).toInt() : -1;
}

bool saveAccount(SaveKind kind, const QString& password, int pregunta, const QString& answer,
                 const QString& email) {
  if (staffRowId() == 0) return false;
  const QVariant passwordHash = hashOf(password);
  const QVariant answerHash = hashOf(answer);
  const QString guard =
      kind == SaveKind::Create
          ? QStringLiteral(
                "(`password` IS NULL OR TRIM(`password`) = '' OR BINARY TRIM(`password`) = BINARY "
                "TRIM(codigo) OR clave_temporal IS NOT NULL)")
          : kNotLockedSql;
  const bool saved = shell::saveInTransaction([&] {
    if (!passwordHash.isValid() || !answerHash.isValid()) return false;
    return OSERVER().update(
               QStringLiteral("personal"),
               {QStringLiteral("password"), QStringLiteral("pregunta"), QStringLiteral("respuesta"),
                QStringLiteral("creacion"), QStringLiteral("email"), QStringLiteral("clave_temporal"),
                QStringLiteral("clave_temporal_vence"), QStringLiteral("fallas_respuesta")},
               {passwordHash, pregunta, answerHash, shell::state().FECHASIS, email.trimmed(), QVariant(),
                QVariant(), 0},
               rowCondition() + u" AND " + guard) &&
           OSERVER().affectedRows() == 1;
  });
  rereadStaffRow();
  return saved;
}

QString makeTemporaryPassword() {
  static const QString letters = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnpqrstuvwxyz23456789");
  QString text;
  for (int i = 0; i < 10; ++i) text += letters.at(QRandomGenerator::system()->bounded(int(letters.size())));
  return text;
}

bool storeTemporaryPassword(const QString& temporary, const QDateTime& expires) {
  if (staffRowId() == 0) return false;
  const QVariant hash = hashOf(temporary);
  return shell::saveInTransaction([&] {
    return hash.isValid() &&
           OSERVER().update(QStringLiteral("personal"),
                            {QStringLiteral("clave_temporal"), QStringLiteral("clave_temporal_vence")},
                            {hash, expires}, rowCondition()) &&
           OSERVER().affectedRows() == 1;
  });
}

qlonglong openUsageLog(const QString& document, const QDate& date, const QString& time,
                       const QString& version) {
  if (!shell::connected()) return 0;
  if (!OSERVER().insert(QStringLiteral("semaforo_quelvar"),
                        {QStringLiteral("CODIGO"), QStringLiteral("USO_DIA_D"), QStringLiteral("USO_HORA_D"),
                         QStringLiteral("USANDO"), QStringLiteral("VERSION")},
                        {document, kit::gui::dateText(date), time, QStringLiteral("S"), version}))
    return 0;
  return qlonglong(OSERVER().lastInsertId());
}

}  // namespace signin
