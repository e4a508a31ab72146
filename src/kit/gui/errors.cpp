/*
 * Reports unexpected errors. It builds a dated report holding the error text and the demangled
 * call stack, writes it to the error log and shows it in a modal dialog when running on the GUI
 * thread of a QApplication. It then ends through the configured exit function, or through _Exit(1)
 * when that function returns. installErrorHandler() routes std::terminate, fatal Qt messages and
 * crash signals into this path. Crash signals take a separate path that uses only raw system calls
 * and never shows a dialog.
 */
#include "kit/gui/errors.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>
#include <csignal>
#include <cstdlib>
#include <cxxabi.h>
#include <exception>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

#include "kit/gui/dialog.h"
#include "kit/os/errorlog.h"

namespace kit::gui {
namespace {

// Empty until setErrorExit() sets it; while empty, reportUnexpectedError() falls through to
// _Exit(1).
std::function<void(int)>& exitFunction() {
  static std::function<void(int)> f;
  return f;
}

// Demangles the text between '(' and '+': "app(_ZN3fooEv+0x1f) [0x4005]" becomes "app(foo()+0x1f)
// [0x4005]". The line comes back unchanged when there is no name or the demangler refuses it (a C
// symbol, say).
QString demangle(const char* frame) {
  // "binary(mangled+0x1f) [0x...]"
  const QString line = QString::fromLocal8Bit(frame);
  const qsizetype open = line.indexOf(u'(');
  const qsizetype plus = line.indexOf(u'+', open);
  if (open < 0 || plus < 0 || plus == open + 1) return line;
  const QByteArray mangled = line.mid(open + 1, plus - open - 1).toLatin1();
  int status = 0;
  char* name = abi::__cxa_demangle(mangled.constData(), nullptr, nullptr, &status);
  if (status != 0 || !name) return line;
  const QString out = line.left(open + 1) + QString::fromLocal8Bit(name) + line.mid(plus);
  // __cxa_demangle allocates the name with malloc, so it is released with free.
  std::free(name);
  return out;
}

// The report in a read-only text box with one button that accepts. It is built without a parent
// window.
class ErrorDialog : public Dialog {
 public:
  explicit ErrorDialog(const QString& report) : Dialog(QStringLiteral("ERRORSYS"), nullptr, NoTemplate{}) {
    setWindowTitle(QStringLiteral("Error"));
    auto* layout = new QVBoxLayout(this);
    auto* text = new QPlainTextEdit(this);
    text->setObjectName(QStringLiteral("c101"));
    text->setReadOnly(true);
    text->setPlainText(report);
    text->setMinimumSize(560, 320);
    layout->addWidget(text);
    auto* ok = new Button(this);
    ok->setObjectName(QStringLiteral("c102"));
    ok->setCaption(QStringLiteral("&Aceptar"));
    ok->onClick([this] { accept(); });
    layout->addWidget(ok, 0, Qt::AlignRight);
  }
};

void writeLog(const QString& report) { kit::os::writeErrorLog(report, false); }

// Crashes: only what is safe inside a signal handler.
void onCrash(int signal) {
  const char* path = kit::os::crashLogPath();
  // O_NOFOLLOW refuses a symbolic link at the path, and O_TRUNC makes each crash replace the
  // previous log.
  const int fd = path ? ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600) : -1;
  if (fd >= 0) {
    const char* what = signal == SIGSEGV ? "Error: acceso inválido a memoria (SIGSEGV)\n"
                       : signal == SIGFPE ? "Error: operación aritmética inválida (SIGFPE)\n"
                       : signal == SIGBUS ? "Error: acceso inválido a memoria (SIGBUS)\n"
                                          : "Error: instrucción inválida (SIGILL)\n";
    ssize_t ignored = ::write(fd, what, std::char_traits<char>::length(what));
    // 19 is the byte length of the heading literal.
    ignored = ::write(fd, "\nPila de llamadas:\n", 19);
    (void)ignored;
    void* frames[64];
    const int n = backtrace(frames, 64);
    // Writes the frames straight to the descriptor, with no allocation of its own.
    backtrace_symbols_fd(frames, n, fd);
    ::close(fd);
  }
  // _Exit skips atexit handlers and destructors. The status is 128 plus the signal, so SIGSEGV
  // (11) gives 139.
  std::_Exit(128 + signal);
}

void onTerminate() { reportUnexpectedError(currentExceptionText(QStringLiteral("excepción no capturada"))); }

// Holds the handler that qInstallMessageHandler replaced, so messages keep reaching it.
QtMessageHandler& previousHandler() {
  static QtMessageHandler h = nullptr;
  return h;
}

void onMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  // reportUnexpectedError does not return unless the exit function throws, so the previous handler
  // sees fatal messages only in that case.
  if (type == QtFatalMsg) reportUnexpectedError(message);
  if (previousHandler()) previousHandler()(type, context, message);
}

}  // namespace

QString callStack(int skip) {
  void* frames[64];
  const int n = backtrace(frames, 64);
  char** symbols = backtrace_symbols(frames, n);
  QStringList lines;
  // Frame 0 is callStack itself, hence 1 + skip. If backtrace_symbols fails, each frame gives an
  // empty line. At most 64 frames are taken.
  for (int i = 1 + skip; i < n; ++i) lines << (symbols ? demangle(symbols[i]) : QString());
  std::free(symbols);
  return lines.join(u'\n');
}

QString errorReport(const QString& error, const QString& stack) {
  return QStringLiteral("Fecha y hora: ") +
         QDateTime::currentDateTime().toString(QStringLiteral("dd-MM-yyyy hh:mm:ss")) +
         QStringLiteral("\nError: ") + error + QStringLiteral("\n\nPila de llamadas:\n") + stack + u'\n';
}

void reportUnexpectedError(const QString& error) {
  // Guards against re-entry: an error raised while the dialog is open is logged, but a second
  // dialog is not opened.
  static bool reporting = false;
  const QString report = errorReport(error, callStack(1));
  // The log is written before the dialog, so the report survives even if showing the dialog goes
  // wrong.
  writeLog(report);
  if (!reporting && qobject_cast<QApplication*>(QCoreApplication::instance()) &&
      QThread::currentThread() == QCoreApplication::instance()->thread()) {
    reporting = true;
    ErrorDialog dialog(report);
    dialog.exec();
    reporting = false;
  }
  // An exit function that returns is followed by the immediate exit; one that throws keeps the
  // process alive.
  if (exitFunction()) exitFunction()(1);
  std::_Exit(1);
}

void setErrorExit(std::function<void(int)> exit) { exitFunction() = std::move(exit); }

void appendToErrorLog(const QString& text) {
  // One line: the date, two spaces, then the text passed through logLine().
  kit::os::writeErrorLog(QDateTime::currentDateTime().toString(QStringLiteral("dd-MM-yyyy hh:mm:ss")) +
                             QStringLiteral("  ") + kit::os::logLine(text) + u'\n',
                         true);
}

void installErrorHandler() {
  kit::os::prepareCrashLog();
  std::set_terminate(onTerminate);
  // Chains rather than replaces: the handler installed before stays reachable through
  // previousHandler().
  previousHandler() = qInstallMessageHandler(onMessage);
  for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) std::signal(s, onCrash);
}

QString currentExceptionText(const QString& fallback) {
  if (std::exception_ptr e = std::current_exception()) {
    try {
      // Rethrowing is the only way to learn the exception's type. Anything that is not a
      // std::exception ends in catch(...) and yields the fallback.
      std::rethrow_exception(e);
    } catch (const std::exception& ex) {
      return QString::fromLocal8Bit(ex.what());
    } catch (...) {
    }
  }
  return fallback;
}

}  // namespace kit::gui
