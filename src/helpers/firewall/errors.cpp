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
#include <exception>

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

constexpr int kLastCounter = 999;
constexpr int kHeaderSize = 6;  // "Knnn" CR LF
constexpr int kFirstCallerLevel = 2;
constexpr int kLastCallerLevel = 73;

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

bool hasScreen() {
  return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

QString threeDigits(int n) { return QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0')); }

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
  if (open < 0 || plus <= open + 1) return QString();
  const qsizetype close = frame.indexOf(u')', plus);
  QString name = frame.mid(open + 1, plus - open - 1);
  const qsizetype parameters = name.indexOf(u'(');
  if (parameters > 0) name.truncate(parameters);
  if (name.isEmpty()) return QString();
  return name + u'(' + frame.mid(plus, close < 0 ? -1 : close - plus) + u')';
}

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
    edit->onClick([logPath] { kit::gui::openDocument(logPath); });
    buttons->addWidget(edit);
    layout->addLayout(buttons);

    // "&Salir" leads when it is the only way out or when both others are
    // offered; beside one other choice, that one leads.
    kit::gui::Button* first = (retry && !fallback) ? retry : (fallback && !retry) ? fallback : leave;
    first->setDefault(true);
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

struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

bool writeAll(int fd, const QByteArray& bytes, off_t offset) {
  qsizetype done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pwrite(fd, bytes.constData() + done, size_t(bytes.size() - done), offset + done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += n;
  }
  return true;
}

// The report's counter from the log's first line; 0 when it is not "K" and
// three digits with its CR LF.
int counterOf(const QByteArray& head) {
  if (head.size() != kHeaderSize || head.at(0) != 'K' || head.at(4) != '\r' || head.at(5) != '\n') return 0;
  int n = 0;
  for (int i = 1; i <= 3; ++i) {
    if (head.at(i) < '0' || head.at(i) > '9') return 0;
    n = n * 10 + (head.at(i) - '0');
  }
  return n;
}

QByteArray header(int counter) { return 'K' + threeDigits(counter).toLatin1() + "\r\n"; }

// Shows the text of an error the handler cannot report and ends.
[[noreturn]] void stopAndEnd(const QString& text) {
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
  for (qsizetype i = 0; i < frames.size() && i <= kLastCallerLevel - kFirstCallerLevel; ++i) {
    const QString caller = callerOf(frames.at(i));
    if (!caller.isEmpty()) c.callers << caller;
  }
  return c;
}

QByteArray reportText(const ErrorRecord& error, const ReportContext& context, int counter) {
  QString workstation = context.workstation;
  if (workstation.isEmpty()) workstation = QFileInfo(context.currentFolder).fileName().mid(1, 7);
  QStringList lines{
      QStringLiteral("Aplicación"),
      QStringLiteral("=========="),
      QStringLiteral("   Path y nombre    : ") + context.programPath + QStringLiteral(" (") +
          QString::number(context.bits) + QStringLiteral(" bits)"),
      QStringLiteral("   Puesto de Trabajo: ") + workstation,
      QStringLiteral("   Hora de comienzo : ") + elapsedText(context.elapsedMs),
      QStringLiteral("   Error ocurido a  : ") + context.when.toString(QStringLiteral("dd-MM-yyyy")) +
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

int appendReport(const QString& folder, const std::function<QByteArray(int)>& report, LogFailure* failure) {
  const QString path = QDir(folder).filePath(kLogName);
  const auto fail = [&](int line, const QString& operation, int code) {
    if (failure) *failure = LogFailure{logError(line, operation, path, code), line};
    return 0;
  };
  Descriptor log;
  // O_NOFOLLOW: a link planted under the log's name is refused, not written through.
  log.fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (log.fd < 0) return fail(__LINE__, QStringLiteral("abrir"), errno);
  struct stat info {};
  if (::fstat(log.fd, &info) != 0) return fail(__LINE__, QStringLiteral("abrir"), errno);
  if (!S_ISREG(info.st_mode)) return fail(__LINE__, QStringLiteral("abrir"), EINVAL);

  QByteArray head(kHeaderSize, '\0');
  const ssize_t got = ::pread(log.fd, head.data(), kHeaderSize, 0);
  if (got < 0) return fail(__LINE__, QStringLiteral("leer"), errno);
  head.truncate(got);
  const int counter = nextCounter(counterOf(head));
  if (info.st_size == 0) {
    if (!writeAll(log.fd, header(counter), 0)) return fail(__LINE__, QStringLiteral("escribir"), errno);
  } else if (counterOf(head) > 0) {
    // The first line keeps its six bytes: only the digits change.
    if (!writeAll(log.fd, header(counter).left(4), 0)) return fail(__LINE__, QStringLiteral("escribir"), errno);
  } else {
    // Not a counter line: a new one goes first and the old content follows.
    QByteArray old(qsizetype(info.st_size), '\0');
    qsizetype done = 0;
    while (done < old.size()) {
      const ssize_t n = ::pread(log.fd, old.data() + done, size_t(old.size() - done), done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return fail(__LINE__, QStringLiteral("leer"), errno);
      if (n == 0) break;
      done += n;
    }
    old.truncate(done);
    if (!writeAll(log.fd, header(counter) + old, 0)) return fail(__LINE__, QStringLiteral("escribir"), errno);
  }
  const off_t end = ::lseek(log.fd, 0, SEEK_END);
  if (end < 0) return fail(__LINE__, QStringLiteral("escribir"), errno);
  if (!writeAll(log.fd, report(counter), end)) return fail(__LINE__, QStringLiteral("escribir"), errno);
  if (::close(log.fd) != 0) {
    log.fd = -1;
    return fail(__LINE__, QStringLiteral("cerrar"), errno);
  }
  log.fd = -1;
  return counter;
}

QString reportFailureText(const LogFailure& failure) {
  return ERRORMESSAGE(failure.error) + QStringLiteral(" desde Error, linea:") +
         QString::number(failure.line).rightJustified(3);
}

Outcome ERRORDIALOG(const ErrorRecord& error) {
  if (error.kind == ErrorKind::DivisionByZero) return Outcome::Zero;
  const bool networkOpen = error.kind == ErrorKind::Open && error.canDefault &&
                           (error.osCode == 5 || error.osCode == 32 || error.osCode == 35 ||
                            error.osCode == 55 || error.osCode == 65);
  if (networkOpen || (error.kind == ErrorKind::AppendLock && error.canDefault)) {
    networkFlag() = true;
    return Outcome::Quiet;
  }
  if (handlerRunning()) endProgram(1);
  Running running;

  const ReportContext context = currentContext(1);
  const QString folder = QDir::currentPath();
  LogFailure failure;
  const int counter = appendReport(
      folder, [&](int n) { return reportText(error, context, n); }, &failure);
  if (counter == 0) stopAndEnd(reportFailureText(failure));

  const QString text = ERRORMESSAGE(error);
  if (!hasScreen()) {
    QByteArray out = text.toLocal8Bit() + "\nLista de funciones\n";
    for (const QString& line : callerLines(context.callers)) out += line.toLocal8Bit() + '\n';
    std::fputs(out.constData(), stderr);
    std::fflush(stderr);
    endProgram(1);
  }
  ErrorDialogBox dialog(text, callerLines(context.callers), error.canRetry, error.canDefault,
                        QDir(folder).filePath(kLogName));
  dialog.exec();
  switch (dialog.choice()) {
    case ErrorDialogBox::Choice::Retry: return Outcome::Retry;
    case ErrorDialogBox::Choice::Default: return Outcome::Default;
    case ErrorDialogBox::Choice::Leave: break;
  }
  endProgram(1);
}

bool networkError() { return networkFlag(); }

void handleException(const QString& what) {
  ErrorRecord e;
  e.severity = 3;
  e.subsystem = QStringLiteral("script");
  e.description = QStringLiteral("Excepción no capturada: ") + what;
  ERRORDIALOG(e);
  endProgram(1);
}

void handleSignal(int signal) {
  ErrorRecord e;
  e.severity = 3;
  e.subsystem = QStringLiteral("script");
  e.subcode = signal;
  e.description = signal == SIGSEGV ? QStringLiteral("Acceso inválido a memoria (SIGSEGV)")
                  : signal == SIGFPE ? QStringLiteral("Operación aritmética inválida (SIGFPE)")
                  : signal == SIGBUS ? QStringLiteral("Acceso inválido a memoria (SIGBUS)")
                                     : QStringLiteral("Instrucción inválida (SIGILL)");
  ERRORDIALOG(e);
  endProgram(1);
}

namespace {

void onTerminate() { handleException(kit::gui::currentExceptionText(QStringLiteral("desconocida"))); }

void onSignal(int signal) { handleSignal(signal); }

}  // namespace

void ERRORSYS() {
  startClock();
  std::set_terminate(onTerminate);
  // A crash inside the handler itself gets the system's default action.
  struct sigaction action {};
  action.sa_handler = onSignal;
  action.sa_flags = SA_RESETHAND | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) ::sigaction(s, &action, nullptr);
}

void setExit(std::function<void(int)> exit) { exitFunction() = std::move(exit); }

void endProgram(int code) {
  if (exitFunction()) exitFunction()(code);
  // The windows close before the process ends.
  if (hasScreen()) kit::gui::endProgram();
  std::fflush(nullptr);
  std::_Exit(code);
}

void resetHandler() {
  networkFlag() = false;
  handlerRunning() = false;
}

}  // namespace helpers::firewall
