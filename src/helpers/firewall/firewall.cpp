/*
 * Starts the system firewall tool to add a program exception, detached and with no window. run
 * first checks the system drive, because the drive is pasted into the tool's command line. It then
 * splits that line into an argument list and builds the tool's absolute path from the system
 * folder. It calls startTool in a loop, handing each failure to ERRORDIALOG as a record that
 * allows retrying, until the tool starts or the user picks anything other than retry. MAIN
 * installs the handler with ERRORSYS before run, so every error that run meets reaches it.
 */
#include "helpers/firewall/firewall.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>

#include "helpers/firewall/errors.h"
#include "kit/os/process.h"

#ifdef Q_OS_WIN
#include <QProcess>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace helpers::firewall {
namespace {

const QString kSubsystem = QStringLiteral("script");

// A drive that is set but malformed goes in as a C text argument, and an unset one as the U
// argument "NIL". canRetry and canDefault stay false, unlike startFailure.
ErrorRecord badDrive(const std::optional<QString>& drive) {
  ErrorRecord e;
  e.subsystem = kSubsystem;
  e.subcode = 1;
  e.description = drive ? QStringLiteral("La unidad del sistema no es una letra seguida de dos puntos")
                        : QStringLiteral("La variable SystemDrive no está definida");
  e.operation = QStringLiteral("SystemDrive");
  if (drive) {
    e.arguments.push_back({u'C', *drive});
  } else {
    e.arguments.push_back({u'U', QStringLiteral("NIL")});
  }
  return e;
}

// Each tool argument becomes one C argument of the report. Retry is allowed, which is what keeps
// run's loop going.
ErrorRecord startFailure(const QString& tool, const QStringList& arguments, int code) {
  ErrorRecord e;
  e.osCode = code;
  e.subsystem = kSubsystem;
  e.subcode = 2;
  e.description = QStringLiteral("No se pudo iniciar la herramienta del cortafuegos");
  e.fileName = tool;
  e.operation = QStringLiteral("iniciar");
  for (const QString& a : arguments) e.arguments.push_back({u'C', a});
  e.canRetry = true;
  e.canDefault = true;
  return e;
}

// Starts the tool without waiting and without a window; 0 when it started,
// else the system's error code.
int startTool(const QString& tool, const QStringList& arguments) {
  const QFileInfo info(tool);
  // A relative or missing path fails with ENOENT before any start is tried, so the tool is never
  // looked up in PATH or the current folder.
  if (!info.isAbsolute() || !info.exists()) return ENOENT;
#ifdef Q_OS_WIN
  QProcess process;
  process.setProgram(tool);
  process.setArguments(arguments);
  process.setCreateProcessArgumentsModifier(
      [](QProcess::CreateProcessArguments* a) { a->flags |= CREATE_NO_WINDOW; });
  if (process.startDetached()) return 0;
  // When the system left no error code, ERROR_FILE_NOT_FOUND keeps the result nonzero, so run
  // cannot take this failure for a start.
  return int(GetLastError()) != 0 ? int(GetLastError()) : ERROR_FILE_NOT_FOUND;
#else
  if (kit::os::startProgram(tool, arguments)) return 0;
  // startProgram returns no reason, so access(X_OK) supplies one (for example EACCES for a file
  // without execute permission). An executable file that still did not start is reported as EIO.
  if (::access(QFile::encodeName(tool).constData(), X_OK) != 0) return errno;
  return EIO;
#endif
}

}  // namespace

// For "C:" the program path comes out as "C:\...", wrapped in quotes so that splitCommandLine
// keeps it, blank included, as one argument.
QString parameters(const QString& systemDrive) {
  return QStringLiteral("FIREWALL ADD ALLOWEDPROGRAM PROGRAM= \"") + systemDrive +
         QStringLiteral("\\Quelvar Aula\\QUELVAR.EXE\" NAME=QUELVAR MODE=ENABLE");
}

bool isDrive(const QString& systemDrive) {
  if (systemDrive.size() != 2 || systemDrive.at(1) != u':') return false;
  const QChar letter = systemDrive.at(0);
  return (letter >= u'A' && letter <= u'Z') || (letter >= u'a' && letter <= u'z');
}

// Quotes toggle quoting and are dropped. For example, PROGRAM= "C:\A B\X.EXE" NAME=Q splits into
// PROGRAM=, C:\A B\X.EXE and NAME=Q. Runs of blanks yield nothing, but "" yields one empty
// argument because a quote sets inArgument.
QStringList splitCommandLine(const QString& line) {
  QStringList out;
  QString current;
  bool quoted = false;
  bool inArgument = false;
  for (const QChar c : line) {
    if (c == u'"') {
      quoted = !quoted;
      inArgument = true;
    } else if (c == u' ' && !quoted) {
      if (inArgument) out << current;
      current.clear();
      inArgument = false;
    } else {
      current += c;
      inArgument = true;
    }
  }
  if (inArgument) out << current;
  return out;
}

// Empty arguments and arguments with blanks are quoted, so splitting the joined line gives the
// list back as long as no argument holds a double quote.
QString joinCommandLine(const QStringList& arguments) {
  QStringList quoted;
  for (const QString& a : arguments) {
    quoted << ((a.isEmpty() || a.contains(u' ')) ? u'"' + a + u'"' : a);
  }
  return quoted.join(u' ');
}

int run(const QString& folder, const std::optional<QString>& drive) {
  if (!drive || !isDrive(*drive)) {
    // A drive that is not a letter and a colon could carry more of the
    // tool's parameters: nothing starts.
    ERRORDIALOG(badDrive(drive));
    return 1;
  }
  const QStringList arguments = splitCommandLine(parameters(*drive));
  const QString tool = folder.isEmpty() ? kToolName : QDir(QDir(folder).absolutePath()).filePath(kToolName);
  // Each pass rebuilds the record with the latest code. Any outcome but Retry returns 0, and
  // "&Salir" never returns here.
  for (;;) {
    const int code = folder.isEmpty() ? ENOENT : startTool(tool, arguments);
    if (code == 0) return 0;
    if (ERRORDIALOG(startFailure(tool, arguments, code)) != Outcome::Retry) return 0;
  }
}

QString systemFolder() {
#ifdef Q_OS_WIN
  wchar_t buffer[MAX_PATH + 1];
  const UINT n = GetSystemDirectoryW(buffer, MAX_PATH + 1);
  // A result above MAX_PATH is the size the buffer would need, so the path did not fit. Both cases
  // give an empty folder, which run reports as ENOENT.
  if (n == 0 || n > MAX_PATH) return QString();
  return QDir::fromNativeSeparators(QString::fromWCharArray(buffer, int(n)));
#else
  return QString();
#endif
}

std::optional<QString> systemDrive() {
  // Keeps unset (nullopt, reported as NIL) apart from set but empty, which isDrive rejects.
  if (!qEnvironmentVariableIsSet("SystemDrive")) return std::nullopt;
  return qEnvironmentVariable("SystemDrive");
}

int MAIN() {
  ERRORSYS();
  return run(systemFolder(), systemDrive());
}

}  // namespace helpers::firewall
