#pragma once

#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

#include "kit/db/server.h"

class QWidget;

namespace shell {

// Connection values of the central database ("central/...") or of the update
// database ("update/...") from the settings: host, user, password, database,
// port, socket, tls (auto, required, off) and ca.
kit::db::ConnectParams connectParams(const QString& group);

// Opens and prepares a connection: the error handler MIERROR, then the five
// session statements in order (sent again after every reconnection). Returns
// none when the connection or a session statement fails. `show` false keeps
// the error handler silent (the update database); a failed session statement
// is told in any case.
std::unique_ptr<kit::db::Server> CONNECTTO(const kit::db::ConnectParams& params, bool show = true);
// The same on a connection object the caller made (tests arm its faults first).
// When none results, `failure` (when given) receives the last error met.
std::unique_ptr<kit::db::Server> CONNECTTO(std::unique_ptr<kit::db::Server> server,
                                           const kit::db::ConnectParams& params, bool show = true,
                                           kit::db::Error* failure = nullptr);

// The text and caption of the stop box for a database error.
QString MIERROR_TEXT(unsigned number, const QString& kitText = QString());
QString MIERROR_CAPTION(unsigned number);
// Reports one error as a stop box when `show`; while a save runs in
// saveInTransaction(), or its reads in readForSave(), the save's own failure
// message stands for it.
void MIERROR(const kit::db::Error& error, bool show);
// The handler CONNECTTO installs: MIERROR with `show`.
kit::db::Server::ErrorHandler errorBoxes(bool show = true);

// The SQL literal of a value (see kit::db::sqlLiteral).
inline QString CLIPVALUE2SQL(const QVariant& value, kit::db::SqlType type = kit::db::SqlType::Auto,
                             bool quote = true, bool force = false) {
  return kit::db::sqlLiteral(value, type, quote, force);
}

// Reads the server's date and time: FECHASIS takes the date; `time`, when
// given, the time as hh:mm:ss. Returns false (FECHASIS unchanged) when the
// statement failed.
bool CALCULADIAYHORA(QString* time = nullptr);
// The statement CALCULADIAYHORA sends, for a batch that reads the clock
// with other statements, and the taking of its result.
QString serverClockSql();
bool takeServerClock(const kit::db::Query& clock, QString* time = nullptr);

// The keep-alive: TIRAPING starts a 15 s timer on the window (the main
// window) that calls CHECKPING(false). CHECKPING pings once more than 120 s
// have passed since the last ping (mESPERADORP, on the monotonic clock):
// up to ten tries 0.5 s apart. When all ten fail the user is told, the
// connection is ended and the client ends. True when a ping succeeded.
inline constexpr int kKeepAliveTickMs = 15'000;
inline constexpr qint64 kKeepAliveIntervalMs = 120'000;
inline constexpr int kKeepAliveTries = 10;
inline constexpr int kKeepAlivePauseMs = 500;
void TIRAPING(QWidget* window);
bool CHECKPING(bool force = false);
QString keepAliveLostText();

// The message of a save that could not be completed.
QString saveFailedText();
// The message of a save that another user's write made fail, for saves that
// have no wording of their own for it.
QString writeConflictText();
// The message of a save whose connection was lost with its commit on the
// way, when finding out whether it committed was not possible.
QString commitUnknownText();
// The text of the box shown while the central database keeps a statement
// waiting for more than a second (CONNECTTO installs it).
QString databaseWaitText();

// Runs the writes of one save in a transaction on the central connection.
// When the writes return false, throw, or any statement of the transaction
// fails or meets a lost connection, everything is rolled back, the failure
// message is shown once and the result is false; otherwise the writes are
// committed and the result is true. The database errors met on the way show
// no box of their own, except a value the database cannot store, whose
// message (naming the character) is then the one shown.
// Every save writes its marker row (table `grabaciones`): when the
// connection is lost with the commit on its way, the kit opens it again and
// finds out from that row whether the save committed. Committed, the save is
// done (true, no message); not committed, it failed like any other; when
// that cannot be found out, commitUnknownText() is the message and the
// result is false.
bool saveInTransaction(const std::function<bool()>& writes);
bool saveInTransaction(kit::db::Server& server, const std::function<bool()>& writes,
                       const QString& conflictText = QString());

// The same for writes that may find, in what they read inside the
// transaction, a reason not to save (a row taken meanwhile, a missing row):
// Refused rolls back and shows nothing, the caller says why. A statement
// that failed makes the save Failed whatever the writes returned.
// A save that failed because another user's write came first (a deadlock,
// or a cluster node refusing the transaction when it certifies it: error
// 1213, at any statement or at the commit) shows `conflictText` instead of
// the failure message and is Conflict; without one it shows
// writeConflictText() and is Failed.
enum class SaveOutcome { Saved, Failed, Refused, Conflict };
SaveOutcome saveOrRefuse(kit::db::Server& server, const std::function<SaveOutcome()>& writes,
                         const QString& conflictText = QString());
// True for the error numbers that mean another session's write came first.
bool isWriteConflict(unsigned errorNumber);

// The reads a save makes before its transaction (a check, the server clock).
// Their database errors show no box of their own: when `reads` returns false
// or met an error, the failure message of a save is shown once and the
// result is false.
bool readForSave(const std::function<bool()>& reads);

// A save of one statement outside any transaction: one statement is all or
// nothing by itself, and its answer is its outcome (the commit happened when
// it is answered OK). A failure shows the save's failure message once; when
// the connection was lost after the statement had left, it may be stored,
// and commitUnknownText() is the message instead.
bool saveOneStatement(const std::function<bool()>& write);
bool saveOneStatement(kit::db::Server& server, const std::function<bool()>& write);
// The same for a statement that writes the same whatever it finds (one row
// by a unique key, every value it writes given): when the connection is
// lost after it had left, it is sent once more on the connection opened
// again, and that answer is the save's outcome; when that cannot be done,
// the outcome is unknown and said so.
bool saveRepeatable(kit::db::Server& server, const std::function<bool()>& write);

}  // namespace shell
