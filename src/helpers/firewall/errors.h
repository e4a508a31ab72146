#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// The helper's run-time error handler. Every error it meets (the tool that
// does not start, the log that cannot be written, an exception, a crash) is
// one ErrorRecord; the handler appends a numbered report to "ERRORfw.LOG" in
// the current folder and asks the user to leave, retry or go on.
namespace helpers::firewall {

inline const QString kLogName = QStringLiteral("ERRORfw.LOG");
inline const QString kDialogCaption = QStringLiteral("script - Error");

// What went wrong.
enum class ErrorKind {
  Other,
  DivisionByZero,
  Open,        // a file could not be opened
  AppendLock,  // a file could not be locked for appending
};

struct ErrorArgument {
  QChar type;     // C text, N number, L logical, D date, U nothing
  QString value;  // as text
};

struct ErrorRecord {
  ErrorKind kind = ErrorKind::Other;
  int severity = 2;    // 1 warning, 2 error, 3 fatal
  int osCode = 0;      // the operating system's error code; 0: none
  QString subsystem;   // empty: unknown
  int subcode = 0;     // 0: none
  QString description;
  QString fileName;
  QString operation;
  std::vector<ErrorArgument> arguments;
  bool canRetry = false;
  bool canDefault = false;
};

// The error's one-line text: "(DOS Error 2) script/1  No se pudo ...: /x/NETSH.EXE".
QString ERRORMESSAGE(const ErrorRecord& error);

// What the handler decided; only Retry and Default come back from a dialog.
enum class Outcome {
  Zero,     // division by zero: the operation gives 0
  Quiet,    // a network case: the operation fails without a word (false)
  Retry,    // "&Reintentar" (true)
  Default,  // "&Por defecto" (false)
};

// The handler. "&Salir", closing the dialog, a second error while the handler
// runs and an error while the report is written end the program with exit
// code 1 (through the exit function below); the other cases return.
Outcome ERRORDIALOG(const ErrorRecord& error);

// Installs the handler for exceptions that no code caught (they reach
// ERRORDIALOG with "&Salir" only) and for crashes, prepares the crash
// reports and starts the clock of "Hora de comienzo".
void ERRORSYS();

// Whether a quiet network case has happened.
bool networkError();

// What an uncaught exception hands to the handler.
[[noreturn]] void handleException(const QString& what);
// A crash signal, inside its handler: with async-signal-safe calls only, the
// report prepared by ERRORSYS is numbered and appended to the log, its
// text goes to standard error, and the program ends with code 1 (no dialog).
[[noreturn]] void handleSignal(int signal);

// --- the parts, for tests ---

// The surroundings a report names.
struct ReportContext {
  QString programPath;
  int bits = 64;
  QString workstation;     // the network name; empty: taken from the folder
  QString currentFolder;   // its name stands for an unnamed workstation
  qint64 elapsedMs = 0;    // since the program started
  QDateTime when;
  QStringList callers;     // routine and position, innermost first
};

ReportContext currentContext(int skipFrames = 0);

// One report as the log holds it, CR LF after every line.
QByteArray reportText(const ErrorRecord& error, const ReportContext& context, int counter);

// The caller lines: "   Llamado por " + each caller.
QStringList callerLines(const QStringList& callers);

// Appends one report to the log in `folder` and returns its counter, or 0
// with the failed step's record and source line when the log could not be
// written. The log is created owner-only (0600), never opened through a
// symbolic link, and refused when another user owns it.
struct LogFailure {
  ErrorRecord error;
  int line = 0;
};
int appendReport(const QString& folder, const std::function<QByteArray(int counter)>& report,
                 LogFailure* failure);

// The counter that follows `counter`: 999 is followed by 1.
int nextCounter(int counter);

// The stop box's text when the report could not be written.
QString reportFailureText(const LogFailure& failure);

// What ends the program (tests throw from it to stay alive); an empty
// function puts back the real ending: the windows close and the process
// exits with the code.
void setExit(std::function<void(int code)> exit);
[[noreturn]] void endProgram(int code);

// Forgets the network flag and a handler left running (tests).
void resetHandler();

}  // namespace helpers::firewall
