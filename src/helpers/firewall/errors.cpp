/*
 * Reports run-time errors. An error record becomes a message line, which is appended with the
 * program's context and callers as a numbered report to an error log in the current folder, and is
 * then shown either on stderr or in a dialog whose choice decides the outcome. The log's first
 * line holds a counter that each report increments and repeats at its end; opening, numbering and
 * writing use raw descriptors and stack buffers so that the same steps can run inside a signal
 * handler. ERRORSYS must run first: it starts the clock, prepares a fixed report for each crash
 * signal, and installs the terminate and signal handlers. The shared state is a few statics: the
 * network flag, the running flag and the exit function.
 */
#include "helpers/firewall/errors.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QSysInfo>
#include <QLabel>
#include <QListWidget>
#include <QStyle>
#include <QVBoxLayout>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <iterator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kit/gui/desktop.h"
#include "kit/gui/dialog.h"
#include "kit/gui/ending.h"
#include "kit/gui/errors.h"
#include "kit/gui/messages.h"

namespace helpers::firewall {
namespace {

// The counter wraps from 999 back to 1, so it always fits the three digits of the header and of
// the closing line.
constexpr int kLastCounter = 999;
constexpr int kHeaderSize = 6;  // "Knnn" CR LF
// currentContext keeps at most 72 frames, from level 2 to level 73.
constexpr int kFirstCallerLevel = 2;
constexpr int kLastCallerLevel = 73;

// Both labels are also searched for in the prepared crash texts to find the places the handler
// fills in.
const QString kStartedLabel = QStringLiteral("   Hora de comienzo : ");
const QString kWhenLabel = QStringLiteral("   Error ocurido a  : ");

// Set by ERRORDIALOG when it passes over an error quietly, read by networkError, and cleared only
// by resetHandler.
bool& networkFlag() {
  static bool flag = false;
  return flag;
}

bool& handlerRunning() {
  static bool running = false;
  return running;
}

std::function<void(int)>& exitFunction() {
  static std::function<void(int)> f;
  return f;
}

// Starts on first use; ERRORSYS calls it early, so elapsed times count from there rather than from
// the first error.
QElapsedTimer& startClock() {
  static QElapsedTimer timer;
  if (!timer.isValid()) timer.start();
  return timer;
}

// The handler's own stretch of the call stack: set while it runs, so that a
// second error reaching it ends the program.
struct Running {
  Running() { handlerRunning() = true; }
  ~Running() { handlerRunning() = false; }
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;
};

// Only a QApplication, not a bare core application, means there are windows; without one, messages
// go to stderr.
bool hasScreen() {
  return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

QString threeDigits(int n) { return QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0')); }

// Hours are not wrapped: 3725000 ms gives "01:02:05".
QString elapsedText(qint64 ms) {
  const qint64 seconds = ms / 1000;
  return QStringLiteral("%1:%2:%3")
      .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
      .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
      .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// "binary(helpers::firewall::run(QString const&)+0x1f) [0x4012ab]" ->
// "helpers::firewall::run(+0x1f)"; frames without a routine name give nothing.
QString callerOf(const QString& frame) {
  const qsizetype open = frame.indexOf(u'(');
  const qsizetype plus = frame.lastIndexOf(QStringLiteral("+0x"));
  // With no '(', or nothing between it and "+0x", the frame has no routine name.
  if (open < 0 || plus <= open + 1) return QString();
  const qsizetype close = frame.indexOf(u')', plus);
  // The name runs up to the last "+0x"; its parameter list is cut at its own '(', and the offset
  // is kept up to the next ')' or to the end.
  QString name = frame.mid(open + 1, plus - open - 1);
  const qsizetype parameters = name.indexOf(u'(');
  if (parameters > 0) name.truncate(parameters);
  if (name.isEmpty()) return QString();
  return name + u'(' + frame.mid(plus, close < 0 ? -1 : close - plus) + u')';
}

// Each choice button records its choice and accepts the dialog, while the log button only opens
// the log.
class ErrorDialogBox : public kit::gui::Dialog {
 public:
  ErrorDialogBox(const QString& text, const QStringList& callers, bool canRetry, bool canDefault,
                 const QString& logPath)
      : Dialog(QStringLiteral("ERRORDIALOG"), nullptr, NoTemplate{}) {
    setWindowTitle(kDialogCaption);
    setMinimumSize(300, 250);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);

    auto* top = new QHBoxLayout;
    auto* picture = new QLabel(this);
    picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(32, 32));
    picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    top->addWidget(picture, 0, Qt::AlignTop);
    auto* message = new kit::gui::Label(this);
    message->setObjectName(QStringLiteral("c101"));
    message->setWordWrap(true);
    message->setText(text);
    top->addWidget(message, 1);
    layout->addLayout(top);

    auto* caption = new kit::gui::Label(this);
    caption->setObjectName(QStringLiteral("c102"));
    caption->setText(QStringLiteral("Lista de funciones"));
    layout->addWidget(caption);
    auto* list = new QListWidget(this);
    list->setObjectName(QStringLiteral("c103"));
    list->addItems(callers);
    layout->addWidget(list, 1);

    auto* buttons = new QHBoxLayout;
    kit::gui::Button* leave = addButton(buttons, 1, QStringLiteral("&Salir"), Choice::Leave);
    kit::gui::Button* retry =
        canRetry ? addButton(buttons, 2, QStringLiteral("&Reintentar"), Choice::Retry) : nullptr;
    kit::gui::Button* fallback =
        canDefault ? addButton(buttons, 3, QStringLiteral("&Por defecto"), Choice::Default) : nullptr;
    auto* edit = new kit::gui::Button(this);
    edit->setObjectName(QStringLiteral("c4"));
    edit->setCaption(QStringLiteral("Editar ") + kLogName);
    edit->setAutoDefault(false);
    // Not auto-default, so Enter never opens the log, and clicking it leaves the dialog open.
    edit->onClick([logPath] { kit::gui::openDocument(logPath); });
    buttons->addWidget(edit);
    layout->addLayout(buttons);

    // "&Salir" leads when it is the only way out or when both others are
    // offered; beside one other choice, that one leads.
    kit::gui::Button* first = (retry && !fallback) ? retry : (fallback && !retry) ? fallback : leave;
    first->setDefault(true);
    // Focus is set at init, once the window exists, so the keyboard starts on the leading button.
    onInit([first] { first->setFocus(); });
  }

  enum class Choice { Leave, Retry, Default };
  Choice choice() const { return choice_; }

 private:
  kit::gui::Button* addButton(QHBoxLayout* row, int id, const QString& caption, Choice choice) {
    auto* button = new kit::gui::Button(this);
    button->setObjectName(QStringLiteral("c") + QString::number(id));
    button->setCaption(caption);
    button->onClick([this, choice] {
      choice_ = choice;
      accept();
    });
    row->addWidget(button);
    return button;
  }

  Choice choice_ = Choice::Leave;  // closing the dialog leaves too
};

// The record shown when the log cannot be written; line, the source line of the failed step,
// becomes the subcode.
ErrorRecord logError(int line, const QString& operation, const QString& path, int code) {
  ErrorRecord e;
  e.osCode = code;
  e.subsystem = QStringLiteral("script");
  e.subcode = line;
  e.description = QStringLiteral("No se pudo escribir el registro de errores");
  e.fileName = path;
  e.operation = operation;
  return e;
}

// Closes on scope exit unless fd was reset to -1, which appendReport does after its own close so
// that it can check the result.
struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// The log's own steps use descriptors, the stack and nothing else, so that
// the crash handler can run them inside a signal handler.

bool writeAll(int fd, const char* bytes, size_t size, off_t offset) {
  // Writes until every byte is at offset plus done; EINTR retries, and a zero or failed write
  // returns false.
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pwrite(fd, bytes + done, size - done, offset + off_t(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

// The report's counter from the log's first line; 0 when it is not "K" and
// three digits with its CR LF.
int counterOf(const char* head, ssize_t size) {
  // Needs exactly the six bytes: "K042" with CR LF gives 42. A short file, another letter or a
  // non-digit gives 0, and so does "K000", so such a line is treated as no counter line.
  if (size != kHeaderSize || head[0] != 'K' || head[4] != '\r' || head[5] != '\n') return 0;
  int n = 0;
  for (int i = 1; i <= 3; ++i) {
    if (head[i] < '0' || head[i] > '9') return 0;
    n = n * 10 + (head[i] - '0');
  }
  return n;
}

// Writes n as `width` digits with leading zeros.
void putDigits(char* out, long n, int width) {
  // Fills from the last place back, so 7 in width 3 gives "007", and 1234 in width 3 keeps only
  // "234".
  for (int i = width - 1; i >= 0; --i, n /= 10) out[i] = char('0' + n % 10);
}

// The first line for a counter: "Knnn" CR LF.
void putHeader(char* out, int counter) {
  out[0] = 'K';
  putDigits(out + 1, counter, 3);
  out[4] = '\r';
  out[5] = '\n';
}

enum class Step { Open, Read, Write };

struct RawFailure {
  int line = 0;
  Step step = Step::Open;
  int code = 0;
};

// Moves the log's `size` bytes `by` bytes further in, from the end down.
bool shiftContent(int fd, off_t size, off_t by, RawFailure* failure) {
  char buffer[4096];
  // Blocks are copied from the end toward the start so that each block is read before the write
  // further in can overwrite it; copying forward from the start would overwrite bytes not yet
  // moved.
  off_t at = size;
  while (at > 0) {
    const size_t n = size_t(at < off_t(sizeof buffer) ? at : off_t(sizeof buffer));
    at -= off_t(n);
    size_t got = 0;
    while (got < n) {
      const ssize_t r = ::pread(fd, buffer + got, n - got, at + off_t(got));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) {
        *failure = {__LINE__, Step::Read, r < 0 ? errno : EIO};
        return false;
      }
      got += size_t(r);
    }
    if (!writeAll(fd, buffer, n, at + by)) {
      *failure = {__LINE__, Step::Write, errno};
      return false;
    }
  }
  return true;
}

// Opens the log: created owner-only, never through a link, and refused when
// it is not a plain file or another user owns it (a file of this user is
// made owner-only). Puts the next counter on its first line and returns the
// descriptor with the counter and the end of the file; -1 with the failed
// step otherwise.
int openNumbered(const char* path, int* counter, off_t* end, RawFailure* failure) {
  // O_NOFOLLOW refuses a link in the last part of the path, and the 0600 mode applies only when
  // the file is created here.
  const int fd = ::open(path, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    *failure = {__LINE__, Step::Open, errno};
    return -1;
  }
  const auto fail = [&](int line, Step step, int code) {
    ::close(fd);
    *failure = {line, step, code};
    return -1;
  };
  struct stat info {};
  if (::fstat(fd, &info) != 0) return fail(__LINE__, Step::Open, errno);
  if (!S_ISREG(info.st_mode)) return fail(__LINE__, Step::Open, EINVAL);
  if (info.st_uid != ::geteuid()) return fail(__LINE__, Step::Open, EACCES);
  // Any other permission bits are reset to owner read and write; a failing chmod fails the open.
  if ((info.st_mode & 07777) != 0600 && ::fchmod(fd, 0600) != 0) return fail(__LINE__, Step::Open, errno);

  char head[kHeaderSize];
  ssize_t got;
  do {
    got = ::pread(fd, head, kHeaderSize, 0);
  } while (got < 0 && errno == EINTR);
  if (got < 0) return fail(__LINE__, Step::Read, errno);
  // A file shorter than six bytes gives counter 0, so this report gets counter 1.
  const int last = counterOf(head, got);
  *counter = nextCounter(last);
  char line[kHeaderSize];
  putHeader(line, *counter);
  off_t size = info.st_size;
  // Three cases: an empty file gets only the header; a valid header gets its first four bytes
  // rewritten; any other content moves six bytes in, and a header goes before it.
  if (size == 0) {
    if (!writeAll(fd, line, kHeaderSize, 0)) return fail(__LINE__, Step::Write, errno);
    size = kHeaderSize;
  } else if (last > 0) {
    // The first line keeps its six bytes: only the digits change.
    if (!writeAll(fd, line, 4, 0)) return fail(__LINE__, Step::Write, errno);
  } else {
    // Not a counter line: a new one goes first and the old content follows.
    if (!shiftContent(fd, size, kHeaderSize, failure)) {
      ::close(fd);
      // shiftContent has already filled failure, so only the descriptor is closed here.
      return -1;
    }
    if (!writeAll(fd, line, kHeaderSize, 0)) return fail(__LINE__, Step::Write, errno);
    size += kHeaderSize;
  }
  *end = size;
  // end is where the report goes: the old size plus any header that was added.
  return fd;
}

// Shows the text of an error the handler cannot report and ends.
[[noreturn]] void stopAndEnd(const QString& text) {
  // Used when the log cannot be written, so this message is the only trace of the error.
  if (hasScreen()) {
    kit::gui::MsgStop(text, kDialogCaption);
  } else {
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
  }
  endProgram(1);
}

}  // namespace

QString ERRORMESSAGE(const ErrorRecord& error) {
  QString text;
  if (error.osCode != 0) {
    text = QStringLiteral("(DOS Error ") + QString::number(error.osCode) + QStringLiteral(") ");
  } else {
    text = error.severity > 1 ? QStringLiteral("Error ") : QStringLiteral("Peligro ");
  }
  text += error.subsystem.isEmpty() ? QStringLiteral("???") : error.subsystem;
  text += error.subcode != 0 ? u'/' + QString::number(error.subcode) : QStringLiteral("/???");
  if (!error.description.isEmpty()) text += QStringLiteral("  ") + error.description;
  if (!error.fileName.isEmpty()) {
    text += QStringLiteral(": ") + error.fileName;
  } else if (!error.operation.isEmpty()) {
    text += QStringLiteral(": ") + error.operation;
  }
  return text;
}

QStringList callerLines(const QStringList& callers) {
  QStringList lines;
  for (const QString& c : callers) lines << QStringLiteral("   Llamado por ") + c;
  return lines;
}

ReportContext currentContext(int skipFrames) {
  ReportContext c;
  c.programPath = QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
  c.bits = int(sizeof(void*) * 8);
  c.workstation = QSysInfo::machineHostName();
  c.currentFolder = QDir::currentPath();
  c.elapsedMs = startClock().elapsed();
  c.when = QDateTime::currentDateTime();
  // From the handler's caller outwards (this function and the handler are
  // left out), as far as the report's caller levels go.
  const QStringList frames = kit::gui::callStack(1 + skipFrames).split(u'\n', Qt::SkipEmptyParts);
  // Frames without a routine name are dropped, so the list can be shorter than the frames
  // examined.
  for (qsizetype i = 0; i < frames.size() && i <= kLastCallerLevel - kFirstCallerLevel; ++i) {
    const QString caller = callerOf(frames.at(i));
    if (!caller.isEmpty()) c.callers << caller;
  }
  return c;
}

// For a log report this is called once with the real counter. For crash reports it is called once
// per signal with counter 0, whose three digits the handler overwrites. Every line ends in CR LF,
// and the last one is "##" plus the counter, such as "##042".
QByteArray reportText(const ErrorRecord& error, const ReportContext& context, int counter) {
  QString workstation = context.workstation;
  // Without a host name, the workstation comes from characters 2 to 8 of the current folder's own
  // name.
  if (workstation.isEmpty()) workstation = QFileInfo(context.currentFolder).fileName().mid(1, 7);
  QStringList lines{
      QStringLiteral("Aplicación"),
      QStringLiteral("=========="),
      QStringLiteral("   Path y nombre    : ") + context.programPath + QStringLiteral(" (") +
          QString::number(context.bits) + QStringLiteral(" bits)"),
      QStringLiteral("   Puesto de Trabajo: ") + workstation,
      kStartedLabel + elapsedText(context.elapsedMs),
      kWhenLabel + context.when.toString(QStringLiteral("dd-MM-yyyy")) +
          QStringLiteral(", ") + context.when.toString(QStringLiteral("hh:mm:ss")),
      QStringLiteral("   Descripción error: ") + ERRORMESSAGE(error),
  };
  if (!error.arguments.empty()) {
    lines << QStringLiteral("   Args:");
    int n = 0;
    for (const ErrorArgument& a : error.arguments) {
      lines << QStringLiteral("     [") + QString::number(++n).rightJustified(4) + QStringLiteral("] = ") +
                   a.type + QStringLiteral("   ") + a.value;
    }
  }
  lines << QStringLiteral("Lista de funciones") << QStringLiteral("==================");
  lines << callerLines(context.callers);
  lines << QStringLiteral("##") + threeDigits(counter);
  QByteArray out;
  for (const QString& line : lines) out += line.toUtf8() + "\r\n";
  return out;
}

int nextCounter(int counter) { return counter >= kLastCounter ? 1 : counter + 1; }

// The report is built only after the counter is known, so its closing line matches the header.
// Returns the counter, or 0 after filling failure when the open, the write or the close fails.
int appendReport(const QString& folder, const std::function<QByteArray(int)>& report, LogFailure* failure) {
  const QString path = QDir(folder).filePath(kLogName);
  const auto fail = [&](int line, const QString& operation, int code) {
    if (failure) *failure = LogFailure{logError(line, operation, path, code), line};
    return 0;
  };
  const auto operation = [](Step step) {
    return step == Step::Open   ? QStringLiteral("abrir")
           : step == Step::Read ? QStringLiteral("leer")
                                : QStringLiteral("escribir");
  };
  Descriptor log;
  int counter = 0;
  off_t end = 0;
  RawFailure raw;
  log.fd = openNumbered(QFile::encodeName(path).constData(), &counter, &end, &raw);
  if (log.fd < 0) return fail(raw.line, operation(raw.step), raw.code);
  const QByteArray text = report(counter);
  if (!writeAll(log.fd, text.constData(), size_t(text.size()), end))
    return fail(__LINE__, QStringLiteral("escribir"), errno);
  const int closed = ::close(log.fd);
  log.fd = -1;
  // A failing close also counts as a failed log write.
  if (closed != 0) return fail(__LINE__, QStringLiteral("cerrar"), errno);
  return counter;
}

QString reportFailureText(const LogFailure& failure) {
  return ERRORMESSAGE(failure.error) + QStringLiteral(" desde Error, linea:") +
         QString::number(failure.line).rightJustified(3);
}

Outcome ERRORDIALOG(const ErrorRecord& error) {
  // Division by zero is never logged or shown; the caller gets Zero.
  if (error.kind == ErrorKind::DivisionByZero) return Outcome::Zero;
  // An open error with one of these OS codes that allows a default, or an append-lock error that
  // allows one, sets the network flag and returns Quiet without a log entry or a dialog.
  const bool networkOpen = error.kind == ErrorKind::Open && error.canDefault &&
                           (error.osCode == 5 || error.osCode == 32 || error.osCode == 35 ||
                            error.osCode == 55 || error.osCode == 65);
  if (networkOpen || (error.kind == ErrorKind::AppendLock && error.canDefault)) {
    networkFlag() = true;
    return Outcome::Quiet;
  }
  // An error raised while the handler runs, for example from its dialog, ends the program instead
  // of recursing; Running clears the flag on each return.
  if (handlerRunning()) endProgram(1);
  Running running;

  // Captured once, so the log and the dialog list the same callers.
  const ReportContext context = currentContext(1);
  const QString folder = QDir::currentPath();
  LogFailure failure;
  const int counter = appendReport(
      folder, [&](int n) { return reportText(error, context, n); }, &failure);
  // With no log entry, the program ends after saying why, and no dialog is offered.
  if (counter == 0) stopAndEnd(reportFailureText(failure));

  const QString text = ERRORMESSAGE(error);
  // Without windows nothing can be chosen, so the text and callers go to stderr and the program
  // ends.
  if (!hasScreen()) {
    QByteArray out = text.toLocal8Bit() + "\nLista de funciones\n";
    for (const QString& line : callerLines(context.callers)) out += line.toLocal8Bit() + '\n';
    std::fputs(out.constData(), stderr);
    std::fflush(stderr);
    endProgram(1);
  }
  ErrorDialogBox dialog(text, callerLines(context.callers), error.canRetry, error.canDefault,
                        QDir(folder).filePath(kLogName));
  // Closing the window without a button leaves the choice at Leave, which ends the program.
  dialog.exec();
  switch (dialog.choice()) {
    case ErrorDialogBox::Choice::Retry: return Outcome::Retry;
    case ErrorDialogBox::Choice::Default: return Outcome::Default;
    case ErrorDialogBox::Choice::Leave: break;
  }
  endProgram(1);
}

bool networkError() { return networkFlag(); }

// Severity 3 makes the message start with "Error"; the program ends after the dialog whatever it
// returns.
void handleException(const QString& what) {
  ErrorRecord e;
  e.severity = 3;
  e.subsystem = QStringLiteral("script");
  e.description = QStringLiteral("Excepción no capturada: ") + what;
  ERRORDIALOG(e);
  endProgram(1);
}

namespace {

// A crash is reported from inside its signal handler, where only
// async-signal-safe calls may run: the report of each crash signal is
// written out beforehand (by ERRORSYS) with fixed-width places for the
// elapsed time, the date and time and the counter, which the handler fills
// in before it appends the report to the log with the raw steps above.
struct CrashReport {
  int signal = 0;
  char bytes[8192];
  size_t size = 0;  // 0: not prepared (the handler only ends the program)
  // Byte offsets in bytes of the elapsed time, of the date and time, and of the counter digits.
  size_t elapsedAt = 0, whenAt = 0, counterAt = 0;
  // The ERRORMESSAGE text and a newline, which the handler writes to stderr.
  char message[1024];
  size_t messageSize = 0;
};

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
// One report per entry of kCrashSignals, in the same order.
CrashReport crashReports[std::size(kCrashSignals)];
struct timespec crashClockStart {};
long crashUtcOffset = 0;  // seconds east of UTC when the program started
alignas(16) char crashStack[64 * 1024];  // the handler runs here, so a stack overflow is reported too

ErrorRecord signalError(int signal) {
  ErrorRecord e;
  e.severity = 3;
  e.subsystem = QStringLiteral("script");
  e.subcode = signal;
  e.description = signal == SIGSEGV ? QStringLiteral("Acceso inválido a memoria (SIGSEGV)")
                  : signal == SIGFPE ? QStringLiteral("Operación aritmética inválida (SIGFPE)")
                  : signal == SIGBUS ? QStringLiteral("Acceso inválido a memoria (SIGBUS)")
                                     : QStringLiteral("Instrucción inválida (SIGILL)");
  return e;
}

// Runs from ERRORSYS, outside any signal, where Qt calls and allocation take place.
void prepareCrashReports() {
  ::clock_gettime(CLOCK_MONOTONIC, &crashClockStart);
  // The handler's local time is the UTC time plus this offset, taken once here.
  crashUtcOffset = QDateTime::currentDateTime().offsetFromUtc();
  ReportContext context;
  context.programPath = QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
  context.bits = int(sizeof(void*) * 8);
  context.workstation = QSysInfo::machineHostName();
  context.currentFolder = QDir::currentPath();
  // This date and a zero elapsed time give texts as wide as those putDateTime and putClock later
  // write in their place.
  context.when = QDateTime(QDate(2000, 1, 1), QTime(0, 0));
  for (size_t i = 0; i < std::size(kCrashSignals); ++i) {
    CrashReport& r = crashReports[i];
    r = CrashReport();
    r.signal = kCrashSignals[i];
    const ErrorRecord error = signalError(r.signal);
    // No caller lines: walking the stack is not safe inside a signal handler.
    const QByteArray text = reportText(error, context, 0);
    const QByteArray message = ERRORMESSAGE(error).toLocal8Bit() + '\n';
    const qsizetype elapsed = text.indexOf(kStartedLabel.toUtf8());
    const qsizetype when = text.indexOf(kWhenLabel.toUtf8());
    // A text or message too large for its buffer, or a missing label, leaves size 0, so for that
    // signal the handler only ends the program.
    if (text.size() > qsizetype(sizeof r.bytes) || message.size() > qsizetype(sizeof r.message) || elapsed < 0 ||
        when < 0)
      continue;
    std::memcpy(r.bytes, text.constData(), size_t(text.size()));
    // Each place starts just after its label.
    r.elapsedAt = size_t(elapsed + kStartedLabel.toUtf8().size());
    r.whenAt = size_t(when + kWhenLabel.toUtf8().size());
    r.counterAt = size_t(text.size()) - 5;  // "##nnn" CR LF closes the report
    std::memcpy(r.message, message.constData(), size_t(message.size()));
    r.messageSize = size_t(message.size());
    r.size = size_t(text.size());
  }
}

// "hh:mm:ss" (hours up to 99).
void putClock(char* out, long seconds) {
  // Capped at 99:59:59, so the hours never take more than two places.
  if (seconds > 99 * 3600 + 3599) seconds = 99 * 3600 + 3599;
  putDigits(out, seconds / 3600, 2);
  out[2] = ':';
  putDigits(out + 3, seconds / 60 % 60, 2);
  out[5] = ':';
  putDigits(out + 6, seconds % 60, 2);
}

// "dd-mm-yyyy, hh:mm:ss" of seconds since 1970 (civil calendar from the day count).
void putDateTime(char* out, long long seconds) {
  // Floor division for times before 1970: -1 second gives day -1 and rest 86399.
  long long days = seconds / 86400;
  long rest = long(seconds % 86400);
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  // Counts days in a calendar whose year starts in March, so the leap day ends each year. For 0
  // seconds: days 719468, era 4, dayOfEra 135080, yearOfEra 369, dayOfYear 306 and mp 10 give day
  // 1, month 1 and year 369 + 1600 + 1 = 1970.
  days += 719468;
  const long long era = (days >= 0 ? days : days - 146096) / 146097;
  const long dayOfEra = long(days - era * 146097);
  const long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const long mp = (5 * dayOfYear + 2) / 153;
  const long day = dayOfYear - (153 * mp + 2) / 5 + 1;
  const long month = mp < 10 ? mp + 3 : mp - 9;
  const long year = long(yearOfEra + era * 400) + (month <= 2 ? 1 : 0);
  putDigits(out, day, 2);
  out[2] = '-';
  putDigits(out + 3, month, 2);
  out[5] = '-';
  putDigits(out + 6, year, 4);
  out[10] = ',';
  out[11] = ' ';
  putClock(out + 12, rest);
}

// The plain function that sigaction needs; it forwards to handleSignal.
void onSignal(int signal) { handleSignal(signal); }

}  // namespace

// Uses only the raw descriptor steps, the clocks and fixed buffers. The prepared report gets the
// elapsed time, the date and the counter and is appended to the log; if the open fails, the
// message still goes to stderr. The process always exits with status 1.
void handleSignal(int signal) {
  CrashReport* report = nullptr;
  for (CrashReport& r : crashReports)
    if (r.signal == signal && r.size > 0) report = &r;
  if (report) {
    struct timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    putClock(report->bytes + report->elapsedAt, long(now.tv_sec - crashClockStart.tv_sec));
    putDateTime(report->bytes + report->whenAt, (long long)::time(nullptr) + crashUtcOffset);
    int counter = 0;
    off_t end = 0;
    RawFailure failure;
    const int fd = openNumbered("ERRORfw.LOG", &counter, &end, &failure);
    if (fd >= 0) {
      putDigits(report->bytes + report->counterAt, counter, 3);
      writeAll(fd, report->bytes, report->size, end);
      ::close(fd);
    }
    ssize_t ignored = ::write(STDERR_FILENO, report->message, report->messageSize);
    (void)ignored;
  }
  ::_exit(1);
}

namespace {

// Reports an exception that escapes through handleException, passing "desconocida" to
// currentExceptionText.
void onTerminate() { handleException(kit::gui::currentExceptionText(QStringLiteral("desconocida"))); }

}  // namespace

// Call this once, early: the crash reports fix the program path, host name and folder as they are
// at this call.
void ERRORSYS() {
  startClock();
  prepareCrashReports();
  std::set_terminate(onTerminate);
  // The alternate stack lets the handler run even when the normal stack has no room left.
  stack_t stack {};
  stack.ss_sp = crashStack;
  stack.ss_size = sizeof crashStack;
  ::sigaltstack(&stack, nullptr);
  // A crash inside the handler itself gets the system's default action.
  struct sigaction action {};
  action.sa_handler = onSignal;
  // SA_ONSTACK runs the handler on crashStack, and SA_RESETHAND together with SA_NODEFER keeps the
  // rule above.
  action.sa_flags = SA_RESETHAND | SA_NODEFER | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int s : kCrashSignals) ::sigaction(s, &action, nullptr);
}

void setExit(std::function<void(int)> exit) { exitFunction() = std::move(exit); }

// The exit function runs first; then the windows close, the stdio buffers are flushed, and _Exit
// ends the process without static destructors or atexit handlers.
void endProgram(int code) {
  if (exitFunction()) exitFunction()(code);
  // The windows close before the process ends.
  if (hasScreen()) kit::gui::endProgram();
  std::fflush(nullptr);
  std::_Exit(code);
}

// Clears both flags, so networkError reads false and the next error is reported afresh.
void resetHandler() {
  networkFlag() = false;
  handlerRunning() = false;
}

}  // namespace helpers::firewall
