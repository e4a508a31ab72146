#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

// RENOVEX: swaps a downloaded client into place and starts it.
//
// The client writes the new program beside itself as "__QUELVAR.EXE", starts
// RENOVEX in the program folder with four arguments (the program folder with
// blanks written as "%", which is not used; the program file name; the
// published date dd-mm-yyyy; the time hh:mm:ss) and ends. RENOVEX then checks
// the download's signature (the publisher's key of the setting
// update/publickey, the product "QUELVAR", a signed version whose date is the
// date given), waits a moment, renames the download over the program in one
// step, gives it its execute bit and the signed version's date with the time
// given, and starts it without arguments. Bad arguments, a missing, too small
// or refused download change nothing; a failed rename leaves both files as
// they were and starts nothing.
namespace helpers::update {

inline const QString kDownloadName = QStringLiteral("__QUELVAR.EXE");
inline const QString kProduct = QStringLiteral("QUELVAR");  // what the download must be signed as
constexpr qint64 kMinimumSize = 1'000'000;  // a download of this size or less is not installed
constexpr int kWaitMilliseconds = 700;      // time for the client to end

// When this environment variable names a file, the program is not started:
// its absolute path is appended to that file as one line (for tests).
inline constexpr char kRecordStartVariable[] = "QUELVAR_RENOVEX_RECORD_START";

struct Arguments {
  QString programName;  // a plain file name in the working folder
  QDateTime stamp;      // local date and time to give the installed file
};

// The four arguments checked; nothing (and the reason in `error`) when they
// are not what the client writes.
std::optional<Arguments> parseArguments(const QStringList& arguments, QString* error = nullptr);

// The date and time to give the installed program: the signed version's
// date, which must be the date given, and the time given. Nothing (and the
// reason) when the download is not signed by the publisher as the client.
std::optional<QDateTime> signedStamp(const QString& download, const QDateTime& given, QString* error = nullptr);

enum class Outcome { BadArguments, NoDownload, Refused, SwapFailed, StartFailed, Started };

// The whole program in `folder` (the working folder).
Outcome run(const QStringList& arguments, const QString& folder);

// The program's entry: run() in the current folder. Unexpected errors go to
// reportError().
int MAIN(const QStringList& arguments);

// The standard error handler: appends a report to error.log in the user's
// data folder (kit/os/errorlog.h; and, when a dialog hook is set, passes the
// text to it). RENOVEX shows no window of its own.
void reportError(const QString& text);
using ErrorDialogHook = void (*)(const QString& text);
void setErrorDialogHook(ErrorDialogHook hook);

}  // namespace helpers::update
