/*
 * Sign-in account logic over the staff row held in slot 0 of OMAIN().oQuery: reading that row,
 * checking typed passwords and secret answers here against stored hashes or plain text, counting
 * failures, and writing new secrets and temporary passwords. The password state comes from the
 * server through kStateSql, so reads never carry the password itself. readStaffRow must run first,
 * because every other function builds its statements on staffRowId(); with no row held that id is
 * 0, and the writers return false or -1. Most writes re-read the row afterwards, so the counts
 * they report are the ones the server stored.
 */
#include "signin/account.h"

#include <QRandomGenerator>

#include <limits>

#include "kit/gui/text.h"
#include "kit/sign/sign.h"
#include "shell/session.h"
#include "shell/state.h"
#include "signin/signin.h"
#include "staff/notices.h"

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

// COALESCE turns a NULL password into '', so a row with no password still counts as not locked;
// without it the comparison would be NULL and the WHERE would match no row.
const QString kNotLockedSql = QStringLiteral("COALESCE(BINARY TRIM(`password`), '') <> BINARY 'BLOQUEADA'");

// With no row held this gives sql_rowid=0, so each writer tests staffRowId() for 0 before it uses
// the condition.
QString rowCondition() { return u"sql_rowid=" + QString::number(staffRowId()); }

// The text is trimmed before quoting, so a document typed with surrounding spaces still finds its
// row.
QString literal(const QString& text) { return CLIPVALUE2SQL(text.trimmed(), SqlType::Text); }

// The codes are the branches of kStateSql. Any other value, 3 included, reads as Set; a missing
// value reads as 0 and gives None.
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

// A stored secret: an Argon2id hash, or (left from before) plain text. It
// is read as it is stored and checked here, so a typed secret never travels
// inside a statement (where the server's process list and logs would show
// it to every connection of the shared account).
struct StoredSecret {
  // True only when the query succeeded and returned a row.
  bool found = false;
  QString stored;
  PasswordState state = PasswordState::None;
  QString temporary;  // unexpired temporary password hash (password only)

  // Anything that is not a recognised hash counts as plain, the administration's markers included.
  bool plain() const { return !kit::sign::isPasswordHash(stored); }
  // Trimmed texts compared exactly, letter case included.
  bool matches(const QString& typed) const {
    // A blank typed text never matches, so a blank stored value cannot be matched by a blank
    // entry.
    if (typed.isEmpty()) return false;
    return plain() ? stored.trimmed() == typed : kit::sign::verifyPassword(stored, typed);
  }
};

// `column` is pasted into the statement as an identifier, so callers pass only fixed names. The
// state always comes from `password`, even when the answer is read, which lets matchAnswer refuse
// a locked account.
StoredSecret readSecret(const QString& column, bool withTemporary) {
  StoredSecret s;
  if (!shell::connected() || staffRowId() == 0) return s;
  QString sql = u"SELECT `" + column + u"` AS guardado, " + kStateSql + u" AS estado";
  // An expired temporary hash comes back as NULL, which becomes an empty string and is never
  // verified.
  if (withTemporary)
    sql += QStringLiteral(", IF(clave_temporal_vence > NOW(), clave_temporal, NULL) AS temporal");
  sql += u" FROM personal WHERE " + rowCondition();
  auto q = OSERVER().query(sql);
  if (!q->ok() || q->isEmpty()) return s;
  s.found = true;
  s.stored = q->value(QStringLiteral("guardado")).toString();
  s.state = stateOf(q->value(QStringLiteral("estado")).toInt());
  if (withTemporary) s.temporary = q->value(QStringLiteral("temporal")).toString();
  return s;
}

// An empty QVariant means hashing failed; every caller checks isValid() before it writes.
QVariant hashOf(const QString& text) {
  const auto hash = kit::sign::hashPassword(text.trimmed());
  return hash ? QVariant(*hash) : QVariant();
}

}  // namespace

// Nine entries; position 1 is the "choose one" placeholder, which GRABCLA refuses as a question.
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
  // A stored 0 shows the first real question. For example, 3 gives at(2), the third entry, while
  // 10 or a negative number gives an empty text.
  if (pregunta == 0) pregunta = 2;
  return pregunta >= 1 && pregunta <= questions().size() ? questions().at(pregunta - 1) : QString();
}

// The slot is emptied first, so a failed read leaves no stale row behind and staffRow() then
// returns nullptr.
bool readStaffRow(const QString& document, bool withClock) {
  auto& slot = shell::OMAIN().oQuery[0];
  slot.reset();
  if (!shell::connected()) return false;
  QStringList sql;
  if (withClock) sql << shell::serverClockSql();
  sql << u"SELECT sql_rowid, codigo, nombre, pregunta, creacion, email, mensaje, bloqueado, fechanaci,"
         u" fallas_respuesta, fallas_clave, TIMESTAMPDIFF(SECOND, falla_clave_hora, NOW()) AS desde_falla_clave,"
         u" fallas_olvido, TIMESTAMPDIFF(SECOND, falla_olvido_hora, NOW()) AS desde_falla_olvido, " +
             kStateSql + u" AS estado FROM personal WHERE codigo = " + literal(document);
  // The clock query, when asked for, comes first and the staff select last, which is why front()
  // and back() are taken below.
  auto results = OSERVER().batch(sql);
  if (withClock) shell::takeServerClock(*results.front());
  slot = std::move(results.back());
  return staffRow() != nullptr;
}

void rereadStaffRow() {
  // Re-runs the held query, so counts just written by an UPDATE become visible.
  if (auto* row = staffRow()) row->refresh();
}

// nullptr when the slot is empty, the query failed, or no row was found.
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

// Only the password state of the row is consulted here; the failure counts and the bar are checked
// elsewhere.
PasswordMatch matchPassword(const QString& typed) {
  PasswordMatch m;
  const QString t = typed.trimmed();
  if (t.isEmpty()) return m;
  const StoredSecret s = readSecret(QStringLiteral("password"), true);
  // A locked row or one without a password matches nothing, not even a temporary password.
  // SameAsDocument goes on, so only a temporary password can match it.
  if (!s.found || s.state == PasswordState::Locked || s.state == PasswordState::None) return m;
  // The stored text is compared only in state Set, so a marker can never be matched as a password.
  if (s.state == PasswordState::Set && s.matches(t)) {
    m.password = true;
    m.plain = s.plain();
    m.stale = !m.plain && kit::sign::needsRehash(s.stored);
  }
  // The temporary hash is checked only when the real password did not match.
  // storeTemporaryPassword always stores it hashed, so it is verified directly.
  m.temporary = !m.password && !s.temporary.isEmpty() && kit::sign::verifyPassword(s.temporary, t);
  m.temporaryHash = m.temporary ? s.temporary : QString();
  return m;
}

// A sign-in by temporary password writes nothing here.
bool afterSignIn(const QString& typed, const PasswordMatch& match) {
  const auto* row = staffRow();
  if (!row || !match.password) return false;
  QStringList columns;
  QVariantList values;
  if (match.plain || match.stale) {
    const QVariant hash = hashOf(typed);
    // If hashing fails, the old stored value stays, but the counts are still reset.
    if (hash.isValid()) {
      columns << QStringLiteral("password");
      values << hash;
    }
  }
  // Only non-zero counts are written; fallas_olvido is left as it is.
  for (const QString& column : {QStringLiteral("fallas_respuesta"), QStringLiteral("fallas_clave")}) {
    if (row->value(column).toInt() == 0) continue;
    columns << column;
    values << 0;
  }
  // With nothing to change there is no write, and the call succeeds.
  if (columns.isEmpty()) return true;
  return OSERVER().update(QStringLiteral("personal"), columns, values, rowCondition());
}

bool matchAnswer(const QString& typed) {
  const QString t = typed.trimmed();
  if (t.isEmpty()) return false;
  const StoredSecret s = readSecret(QStringLiteral("respuesta"), false);
  // A row in state None can still match an answer; only Locked refuses one.
  if (!s.found || s.state == PasswordState::Locked || !s.matches(t)) return false;
  // The result of the rehash update is ignored, so the answer still counts as matched if it fails.
  if (s.plain()) {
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
  // On a locked row the WHERE matches no row, so nothing changes; the re-read count, such as 3, is
  // returned again. From a count of 2: 2+1 >= 3 writes the marker, and the count becomes 3.
  if (!ok) return -1;
  rereadStaffRow();
  const auto* row = staffRow();
  return row ? row->value(QStringLiteral("fallas_respuesta")).toInt() : -1;
}

namespace {

// 0 when no row is held, which makes both waits below come out as 0.
int rowNumber(const QString& column) {
  const auto* row = staffRow();
  return row ? row->value(column).toInt() : 0;
}

// Adds one to a count of failures and dates it now (server time); a count
// whose last failure is older than `windowSeconds` starts again at 1.
int countFailure(const QString& count, const QString& when, int windowSeconds) {
  // For example, with a 900-second window, a last failure 20 minutes ago restarts the count at 1;
  // one 5 minutes ago with count 2 makes it 3.
  if (!shell::connected() || staffRowId() == 0) return -1;
  // The count is assigned before its date changes, so it sees the old date.
  if (!OSERVER().execute(u"UPDATE personal SET " + count + u" = IF(" + when + u" IS NULL OR " + when +
                         u" < NOW() - INTERVAL " + QString::number(windowSeconds) + u" SECOND, 1, " + count +
                         u" + 1), " + when + u" = NOW() WHERE " + rowCondition()))
    return -1;
  rereadStaffRow();
  return rowNumber(count);
}

// Seconds since the last failure of a count, or a large number when none.
qlonglong secondsSince(const QString& column) {
  // The seconds are as of the last read of the row, not live. A NULL time (no failure yet) gives
  // INT_MAX, which makes every remaining wait negative and so 0.
  const auto* row = staffRow();
  const QVariant v = row ? row->value(column).toVariant() : QVariant();
  return v.isNull() ? std::numeric_limits<int>::max() : v.toLongLong();
}

}  // namespace

int signInBarredSeconds() {
  if (rowNumber(QStringLiteral("fallas_clave")) < kSignInTries) return 0;
  // For example, a count of 3 with the last failure 100 seconds ago gives 900 - 100 = 800 seconds
  // still barred.
  const qlonglong left = kSignInBarSeconds - secondsSince(QStringLiteral("desde_falla_clave"));
  return left > 0 ? int(left) : 0;
}

int countWrongPassword() {
  // The window equals the bar, so a count whose last failure is older than the bar starts again at
  // 1.
  return countFailure(QStringLiteral("fallas_clave"), QStringLiteral("falla_clave_hora"), kSignInBarSeconds);
}

int forgottenWaitSeconds() {
  // For example, 4 wrong answers with the last one 3 seconds ago gives a delay of 8 - 3 = 5
  // seconds.
  const qlonglong left = forgottenDelaySeconds(rowNumber(QStringLiteral("fallas_olvido"))) -
                         secondsSince(QStringLiteral("desde_falla_olvido"));
  return left > 0 ? int(left) : 0;
}

int countForgottenWrong() {
  return countFailure(QStringLiteral("fallas_olvido"), QStringLiteral("falla_olvido_hora"), 24 * 3600);
}

int forgottenDelaySeconds(int wrongAnswers) {
  // The delay doubles: 1 gives 1 second, 2 gives 2, 3 gives 4, 6 gives 32, and 7 or more is capped
  // at 60.
  if (wrongAnswers <= 0) return 0;
  return wrongAnswers >= 7 ? 60 : 1 << (wrongAnswers - 1);
}

bool saveAccount(SaveKind kind, const QString& password, int pregunta, const QString& answer,
                 const QString& email) {
  if (staffRowId() == 0) return false;
  // Both hashes are made before the transaction; if either failed, the lambda returns false
  // without writing.
  const QVariant passwordHash = hashOf(password);
  const QVariant answerHash = hashOf(answer);
  // The guards are evaluated by the server at write time. Create needs a blank password, the
  // document as the password, or a pending temporary one; Change needs a row that is not locked.
  const QString guard =
      kind == SaveKind::Create
          ? QStringLiteral(
                "(`password` IS NULL OR TRIM(`password`) = '' OR BINARY TRIM(`password`) = BINARY "
                "TRIM(codigo) OR clave_temporal IS NOT NULL)")
          : kNotLockedSql;
  // affectedRows() == 1 makes an update whose guard matched no row count as a failure.
  const bool saved = shell::saveInTransaction([&] {
    if (!passwordHash.isValid() || !answerHash.isValid()) return false;
    return OSERVER().update(
               QStringLiteral("personal"),
               {QStringLiteral("password"), QStringLiteral("pregunta"), QStringLiteral("respuesta"),
                QStringLiteral("creacion"), QStringLiteral("email"), QStringLiteral("clave_temporal"),
                QStringLiteral("clave_temporal_vence"), QStringLiteral("fallas_respuesta"),
                QStringLiteral("fallas_clave"), QStringLiteral("fallas_olvido")},
               {passwordHash, pregunta, answerHash, shell::state().FECHASIS, email.trimmed(), QVariant(),
                QVariant(), 0, 0, 0},
               rowCondition() + u" AND " + guard) &&
           OSERVER().affectedRows() == 1;
  });
  // The row is re-read even after a failure, so the held state matches the server.
  rereadStaffRow();
  return saved;
}

// 56 characters: I, O, l, o, 0 and 1 are left out because they are easily confused.
QString makeTemporaryPassword() {
  static const QString letters = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnpqrstuvwxyz23456789");
  QString text;
  // Ten draws from the system generator, each uniform over the 56 characters.
  for (int i = 0; i < 10; ++i) text += letters.at(QRandomGenerator::system()->bounded(int(letters.size())));
  return text;
}

// The server compares the expiry with NOW(), so `expires` has to be in server time.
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

// The number of affected rows is not checked here, unlike the stores above.
bool clearTemporaryPassword() {
  if (staffRowId() == 0) return false;
  return shell::saveInTransaction([&] {
    return OSERVER().update(QStringLiteral("personal"),
                            {QStringLiteral("clave_temporal"), QStringLiteral("clave_temporal_vence")},
                            {QVariant(), QVariant()}, rowCondition());
  });
}

// For example, two runs match the same hash; the first clears clave_temporal_vence, and the second
// then fails `> NOW()`, updates 0 rows and gets false.
bool consumeTemporaryPassword(const PasswordMatch& match) {
  if (!match.temporary || match.temporaryHash.isEmpty() || staffRowId() == 0 || !shell::connected()) return false;
  // Only the run that ends the hash's validity has used it: a second use, at
  // the same time or later, matches no row. The hash stays until the new
  // password is saved: it lets that run create one over the old password.
  return OSERVER().update(QStringLiteral("personal"), {QStringLiteral("clave_temporal_vence")}, {QVariant()},
                          rowCondition() + u" AND clave_temporal_vence > NOW() AND clave_temporal = " +
                              CLIPVALUE2SQL(match.temporaryHash, SqlType::Text)) &&
         OSERVER().affectedRows() == 1;
}

SessionStart startSession(const QString& document, const QString& version) {
  SessionStart start;
  // Without a connection the result has no notices and a usageRow of 0.
  if (!shell::connected()) return start;
  // The row takes the server's date and time as texts; the same row read
  // back gives them to FECHASIS, so both are of one moment.
  const QStringList sql{
      staff::noticesSql(document, true),
      u"INSERT INTO semaforo_quelvar (CODIGO,USO_DIA_D,USO_HORA_D,USANDO,VERSION) VALUES (" +
          CLIPVALUE2SQL(document.trimmed(), SqlType::Text) +
          u",DATE_FORMAT(NOW(),'%d-%m-%Y'),DATE_FORMAT(NOW(),'%H:%i:%s'),'S'," +
          CLIPVALUE2SQL(version.trimmed(), SqlType::Text) + u')',
      QStringLiteral("SELECT sql_rowid,USO_DIA_D,USO_HORA_D FROM semaforo_quelvar WHERE sql_rowid=LAST_INSERT_ID()")};
  // The results are in order: notices, the insert, and the select that reads the insert back.
  const auto results = OSERVER().batch(sql);
  start.notices = staff::noticesFrom(*results[0]);
  // LAST_INSERT_ID() is kept per connection, so the select finds the row this batch inserted.
  const kit::db::Query& row = *results[2];
  if (row.ok() && !row.isEmpty()) {
    start.usageRow = row.value(QStringLiteral("sql_rowid")).toLongLong();
    // The format matches DATE_FORMAT's '%d-%m-%Y'; a date that does not parse leaves FECHASIS
    // unchanged.
    const QDate day = QDate::fromString(row.value(QStringLiteral("USO_DIA_D")).trimmed(), QStringLiteral("dd-MM-yyyy"));
    if (day.isValid()) shell::state().FECHASIS = day;
  }
  return start;
}

}  // namespace signin
