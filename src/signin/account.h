#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include "kit/db/server.h"
#include "staff/notices.h"

// The account data of sign-in, without widgets: the staff row, the state of
// its password, the checks of a typed password or secret answer and the
// writes. Everything works on the staff row held in slot 0 of
// OMAIN().oQuery, over the central connection (shell::OSERVER).
//
// `password` and `respuesta` hold Argon2id hashes. The markers written by
// the school's administration stay plain: blank (no password yet),
// "BLOQUEADA" (locked) and the document number (must be replaced). The
// stored value is read and checked here, never a typed secret sent to the
// server; a plain password or answer left from before is compared here and
// replaced by its hash once it has matched. Typed texts are compared
// trimmed and exactly, letter case included.
namespace signin {

enum class PasswordState { None, Locked, SameAsDocument, Set };

// The secret questions by position 1-9 (1: none chosen).
const QStringList& questions();
// The text of a stored question number (0 reads as 2).
QString questionText(int pregunta);

// Reads the staff row of a document number into slot 0: sql_rowid, codigo,
// nombre, pregunta, creacion, email, mensaje, bloqueado, fechanaci,
// fallas_respuesta, the failure counts with the seconds since their last
// failure, and the password state (never the password or the answer). False when there is no such row.
// With the clock, the server's date goes to FECHASIS in the same exchange.
bool readStaffRow(const QString& document, bool withClock = false);
// Wrong sign-in passwords: after kSignInTries in a row a teacher's sign-in
// is barred for kSignInBarSeconds from the last one, in every run of the
// client; a good sign-in or a new password starts the count again.
constexpr int kSignInTries = 3;
constexpr int kSignInBarSeconds = 15 * 60;
// The seconds the staff row's sign-in stays barred (0: not barred).
int signInBarredSeconds();
// Counts one wrong password; the count in a row, or -1 when it could not be
// written.
int countWrongPassword();

// Wrong answers in the forgotten-password dialog: each one makes the next
// try wait longer (forgottenDelaySeconds), in every run; a day without one
// starts the count again, and so does a new password.
int forgottenWaitSeconds();
// Counts one; the count, or -1 when it could not be written.
int countForgottenWrong();

// Reads the row again after a write.
void rereadStaffRow();
// The staff row, or nullptr when none is held.
kit::db::Query* staffRow();
qlonglong staffRowId();
PasswordState passwordState();

// What a typed password matches.
struct PasswordMatch {
  bool password = false;   // the stored password (never a marker)
  bool temporary = false;  // an unexpired temporary password from a recovery mail
  bool plain = false;      // the stored password was still plain text
  bool stale = false;      // a hash made with older parameters
  QString temporaryHash;   // the temporary password's stored hash, when it matched
};
// A lookup error gives no match.
PasswordMatch matchPassword(const QString& typed);

// After a good sign-in: a plain or stale password becomes a fresh hash and
// the wrong-answer count starts again. False when the write failed (the
// error handler has told the user).
bool afterSignIn(const QString& typed, const PasswordMatch& match);

// Whether a typed secret answer (not blank) is the stored one. A locked
// account matches no answer. A plain answer that matches is stored hashed.
bool matchAnswer(const QString& typed);

// Counts one wrong answer; the third locks the account, and a locked one is
// not counted further. Re-reads the row and returns the count, or -1 when
// the write failed (the error has been told).
int countWrongAnswer();

enum class SaveKind { Create, Change };
// Stores a new password, question, answer and e-mail (the two secrets as
// hashes), dated FECHASIS, in one transaction; it also clears the temporary
// password and the wrong-answer count, and re-reads the row. The server
// refuses a creation over a password that is set (unless a temporary one
// is pending) and a change of a locked account. On failure the user has
// been told and nothing changed.
bool saveAccount(SaveKind kind, const QString& password, int pregunta, const QString& answer,
                 const QString& email);

// How long a temporary password stays valid.
constexpr int kTemporaryMinutes = 60;
// Ten characters that are easy to read and type.
QString makeTemporaryPassword();
// Keeps its hash beside the real password until `expires` (server time),
// committed before the mail goes. False when the write failed (the user has
// been told).
bool storeTemporaryPassword(const QString& temporary, const QDateTime& expires);
// Takes the temporary password away again (its mail was not sent).
bool clearTemporaryPassword();
// Uses up a temporary password that matched: true only for the one use that
// ends its validity.
bool consumeTemporaryPassword(const PasswordMatch& match);

// After a good sign-in, in one exchange: the teacher's unread notices and
// this run's usage-log row, opened with the server's date and time, which
// also go to FECHASIS.
struct SessionStart {
  staff::NoticeList notices;
  qlonglong usageRow = 0;  // 0 when the row could not be written
};
SessionStart startSession(const QString& document, const QString& version);

}  // namespace signin
