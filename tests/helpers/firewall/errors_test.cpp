/*
 * Tests the firewall helper's error path. ERRORMESSAGE builds a one-line description from an
 * ErrorRecord. ERRORDIALOG first classifies an error as a zero result, a quiet network failure or
 * a dialog. A dialog's report goes through appendReport into ERRORfw.LOG, whose first line, K plus
 * three digits, counts the reports. ScriptedUser answers queued dialogs in order, and Ended is
 * caught wherever the handler ends the program with a code. The crash case runs in a child
 * process, because its signal path really exits.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

#include "fixture.h"
#include "helpers/firewall/errors.h"
#include "scripted_user.h"

using namespace Qt::StringLiterals;
using namespace helpers::firewall;
using firewalltest::Ended;

namespace {

class Handler : public firewalltest::HelperTest {
 protected:
  // The file's permission bits.
  static mode_t modeOf(const QString& file) {
    // A failed stat gives 0, which no expected mode matches, so a missing file fails the check.
    struct stat info {};
    return ::stat(QFile::encodeName(file).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
  }
  static void writeTo(const QString& file) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A counter line plus one kept line, so a refused write can be detected by comparing these
    // exact bytes afterwards.
    f.write("K005\r\nkeep\r\n");
  }
};

// Reproduces a tool that could not be started (OS code 2); the two flags choose whether Retry and
// Default are offered.
ErrorRecord toolError(bool retry = true, bool fallback = true) {
  ErrorRecord e;
  e.osCode = 2;
  e.subsystem = u"script"_s;
  e.subcode = 2;
  e.description = u"No se pudo iniciar"_s;
  e.fileName = u"/x/NETSH.EXE"_s;
  e.canRetry = retry;
  e.canDefault = fallback;
  return e;
}

TEST(ErrorMessage, FromTheRecordFields) {
  struct Case {
    int severity, osCode;
    QString subsystem;
    int subcode;
    QString description, fileName, operation, expected;
  };
  const Case cases[] = {
      {2, 2, u"script"_s, 2, u"No se pudo iniciar"_s, u"/x/NETSH.EXE"_s, u"iniciar"_s,
       u"(DOS Error 2) script/2  No se pudo iniciar: /x/NETSH.EXE"_s},
      {2, 0, u"BASE"_s, 1003, u"Variable no existe"_s, {}, u"ABC"_s, u"Error BASE/1003  Variable no existe: ABC"_s},
      {3, 0, u"BASE"_s, 1003, u"Variable no existe"_s, {}, {}, u"Error BASE/1003  Variable no existe"_s},
      {1, 0, u"TERM"_s, 7, u"Aviso"_s, u"a.dbf"_s, u"USE"_s, u"Peligro TERM/7  Aviso: a.dbf"_s},
      {0, 0, {}, 0, {}, {}, {}, u"Peligro ??\?/???"_s},
      {2, 0, {}, 0, {}, {}, u"USE"_s, u"Error ??\?/???: USE"_s},
      {2, 32, {}, 5, {}, u"f"_s, {}, u"(DOS Error 32) ??\?/5: f"_s},
  };
  for (const Case& c : cases) {
    ErrorRecord e;
    e.severity = c.severity;
    e.osCode = c.osCode;
    e.subsystem = c.subsystem;
    e.subcode = c.subcode;
    e.description = c.description;
    e.fileName = c.fileName;
    e.operation = c.operation;
    EXPECT_EQ(ERRORMESSAGE(e), c.expected);
  }
}

TEST_F(Handler, ClassifiesBeforeAnyReport) {
  // Zero and Quiet return without any report; Dialog writes a report and, on button 1, ends the
  // program.
  enum Expect { Zero, Quiet, Dialog };
  struct Case {
    ErrorKind kind;
    int osCode;
    bool canDefault;
    Expect expect;
  };
  // Only open failures with OS codes 5, 32, 35, 55 or 65 that allow a default, and append locks
  // that allow a default, count as network errors and stay quiet. The same codes without a
  // default, or under another kind, get the dialog.
  const Case cases[] = {
      {ErrorKind::DivisionByZero, 0, false, Zero},
      {ErrorKind::Open, 5, true, Quiet},
      {ErrorKind::Open, 32, true, Quiet},
      {ErrorKind::Open, 35, true, Quiet},
      {ErrorKind::Open, 55, true, Quiet},
      {ErrorKind::Open, 65, true, Quiet},
      {ErrorKind::AppendLock, 0, true, Quiet},
      {ErrorKind::Open, 5, false, Dialog},
      {ErrorKind::Open, 2, true, Dialog},
      {ErrorKind::AppendLock, 0, false, Dialog},
      {ErrorKind::Other, 32, true, Dialog},
  };
  for (const Case& c : cases) {
    // kind * 100 + osCode tells the cases apart in the trace.
    SCOPED_TRACE(int(c.kind) * 100 + c.osCode);
    // Each case starts with a fresh handler and no log, so a dialog case's report is always number
    // 001.
    resetHandler();
    QFile::remove(path(u"ERRORfw.LOG"_s));
    ErrorRecord e;
    e.kind = c.kind;
    e.osCode = c.osCode;
    e.canDefault = c.canDefault;
    testsupport::ScriptedUser user;
    if (c.expect == Dialog) {
      user.onDialog(u"ERRORDIALOG"_s, [](testsupport::DialogDriver& d) { d.press(1); });
      try {
        ERRORDIALOG(e);
        ADD_FAILURE() << "the handler returned";
      } catch (const Ended& ended) {
        EXPECT_EQ(ended.code, 1);
      }
      EXPECT_TRUE(log().endsWith("##001\r\n"));
      EXPECT_FALSE(networkError());
    } else {
      EXPECT_EQ(ERRORDIALOG(e), c.expect == Zero ? Outcome::Zero : Outcome::Quiet);
      EXPECT_EQ(networkError(), c.expect == Quiet);
      EXPECT_FALSE(QFile::exists(path(u"ERRORfw.LOG"_s)));
    }
    user.verifyDone();
  }
}

TEST(Report, EveryLineWithCrLf) {
  ReportContext c;
  c.programPath = u"/opt/quelvar/script"_s;
  c.bits = 64;
  c.workstation = u"PUESTO-3"_s;
  c.currentFolder = u"/home/u/Quelvar Aula"_s;
  // 3,723,400 ms is 3,723 s, which is 1 h 2 min 3 s, so the start line reads 01:02:03.
  c.elapsedMs = 3'723'400;
  c.when = QDateTime(QDate(2026, 12, 15), QTime(9, 5, 7));
  c.callers = {u"helpers::firewall::run(+0x1f)"_s, u"main(+0x2a)"_s};
  ErrorRecord e = toolError();
  // Each argument prints as its index padded to four places, its type letter, then its text.
  e.arguments = {{u'C', u"FIREWALL"_s}, {u'N', u"12"_s}};
  const QByteArray expected =
      "Aplicaci\xc3\xb3n\r\n"
      "==========\r\n"
      "   Path y nombre    : /opt/quelvar/script (64 bits)\r\n"
      "   Puesto de Trabajo: PUESTO-3\r\n"
      "   Hora de comienzo : 01:02:03\r\n"
      "   Error ocurido a  : 15-12-2026, 09:05:07\r\n"
      "   Descripci\xc3\xb3n error: (DOS Error 2) script/2  No se pudo iniciar: /x/NETSH.EXE\r\n"
      "   Args:\r\n"
      "     [   1] = C   FIREWALL\r\n"
      "     [   2] = N   12\r\n"
      "Lista de funciones\r\n"
      "==================\r\n"
      "   Llamado por helpers::firewall::run(+0x1f)\r\n"
      "   Llamado por main(+0x2a)\r\n"
      "##007\r\n";
  // The third argument becomes the ##nnn closing line, padded to three digits.
  EXPECT_EQ(reportText(e, c, 7), expected);

  // No arguments: no "Args:" block. No network name: seven characters of the
  // current folder's name after its first one.
  e.arguments.clear();
  c.workstation.clear();
  c.callers.clear();
  const QByteArray bare = reportText(e, c, 12);
  EXPECT_FALSE(bare.contains("Args:"));
  EXPECT_TRUE(bare.contains("   Puesto de Trabajo: uelvar \r\n"));
  EXPECT_TRUE(bare.endsWith("==================\r\n##012\r\n"));
}

TEST_F(Handler, TwoErrorsInOneRun) {
  testsupport::ScriptedUser user;
  // The queued answers are used in order: 3 picks Default and 2 picks Retry.
  user.onDialog(u"ERRORDIALOG"_s, [](testsupport::DialogDriver& d) { d.press(3); });
  user.onDialog(u"ERRORDIALOG"_s, [](testsupport::DialogDriver& d) { d.press(2); });
  EXPECT_EQ(ERRORDIALOG(toolError()), Outcome::Default);
  EXPECT_EQ(ERRORDIALOG(toolError()), Outcome::Retry);
  const QByteArray text = log();
  EXPECT_TRUE(text.startsWith("K002\r\nAplicaci"));
  EXPECT_EQ(text.count("Aplicaci\xc3\xb3n\r\n"), 2);
  // ##001 plus CR LF is 7 bytes, so the second report must begin immediately after the first one's
  // closing line.
  const qsizetype first = text.indexOf("##001\r\n");
  ASSERT_GT(first, 0);
  EXPECT_EQ(text.mid(first + 7, 12), QByteArray("Aplicaci\xc3\xb3n\r\n").left(12));
  EXPECT_TRUE(text.endsWith("##002\r\n"));
  user.verifyDone();
}

TEST_F(Handler, CounterLineOfAnExistingLog) {
  struct Case {
    QByteArray before;
    int counter;
    // Besides the existing comment: the new counter line replaces a well-formed old one.
    QByteArray kept;  // what follows the new first line, before the report
  };
  // The counter goes up by one and wraps from 999 to 1; an empty log starts at 1.
  const Case cases[] = {
      {"K041\r\nold report\r\n##041\r\n", 42, "old report\r\n##041\r\n"},
      {"K998\r\n", 999, ""},
      {"K999\r\nx\r\n", 1, "x\r\n"},
      {"", 1, ""},
      // Not "K" and three digits with CR LF: counts as 0, the old text stays
      // whole after the new first line.
      {"garbage\r\nline 2\r\n", 1, "garbage\r\nline 2\r\n"},
      {"K04\r\nx", 1, "K04\r\nx"},
      {"K041\nx", 1, "K041\nx"},
      {"K0a1\r\n", 1, "K0a1\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before.toStdString());
    writeLog(c.before);
    LogFailure failure;
    // appendReport calls the builder with the new counter and returns that counter.
    const int n = appendReport(folder(), [](int k) -> QByteArray { return "R" + QByteArray::number(k) + "\r\n"; }, &failure);
    EXPECT_EQ(n, c.counter);
    const QByteArray counter = QStringLiteral("%1").arg(c.counter, 3, 10, QLatin1Char('0')).toLatin1();
    EXPECT_EQ(log(), QByteArray("K" + counter + "\r\n" + c.kept + "R" + QByteArray::number(c.counter) + "\r\n"));
  }

  ASSERT_TRUE(QFile::remove(path(u"ERRORfw.LOG"_s)));
  // A null failure pointer is accepted when the write succeeds.
  EXPECT_EQ(appendReport(folder(), [](int) { return QByteArray("R\r\n"); }, nullptr), 1);
  EXPECT_EQ(log(), "K001\r\nR\r\n");
}

// A log the handler must not write: a link planted under its name (never
// followed), or a file of another user. Nothing is written; the handler
// shows the failure with its line and ends.
TEST_F(Handler, ALinkOrAnotherUsersLogIsRefused) {
  const QString log = path(u"ERRORfw.LOG"_s), target = path(u"otro.txt"_s);
  struct Case {
    const char* what;
    std::function<bool()> plant;  // false: the case cannot be set up here
    int osCode;
    QString watched;  // the file that must keep its bytes
  };
  // ELOOP is expected for the planted link, and EACCES for a file chowned to user and group 65534.
  const Case cases[] = {
      {"a link", [&] { writeTo(target); return QFile::link(target, log); }, ELOOP, target},
      {"another user's file",
       [&] { writeTo(log); return ::chown(QFile::encodeName(log).constData(), 65534, 65534) == 0; }, EACCES, log},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QFile::remove(log);
    QFile::remove(target);
    // Giving a file to another user needs a test run as root (the last case).
    if (!c.plant()) GTEST_SKIP() << "cannot plant " << c.what;
    LogFailure failure;
    // 0 is returned instead of a counter when the log is refused; failure then carries the OS code
    // and the log path.
    EXPECT_EQ(appendReport(folder(), [](int) { return QByteArray("R\r\n"); }, &failure), 0);
    EXPECT_EQ(failure.error.osCode, c.osCode);
    EXPECT_EQ(failure.error.fileName, log);

    testsupport::ScriptedUser user;
    // Because the report could not be written, ERRORDIALOG shows a Stop box with the failure text
    // and ends with code 1.
    user.expectBox({.kind = testsupport::Box::Stop, .text = reportFailureText(failure), .caption = kDialogCaption});
    try {
      ERRORDIALOG(toolError());
      ADD_FAILURE() << "the handler returned";
    } catch (const Ended& ended) {
      EXPECT_EQ(ended.code, 1);
    }
    ASSERT_EQ(user.boxes().size(), 1u);
    EXPECT_TRUE(user.boxes()[0].text.contains(u" desde Error, linea:"_s));
    EXPECT_TRUE(user.boxes()[0].text.startsWith(u"(DOS Error "_s + QString::number(c.osCode) + u") script/"_s));
    EXPECT_EQ(firewalltest::readFile(c.watched), "K005\r\nkeep\r\n");
    user.verifyDone();
  }
  EXPECT_TRUE(QFileInfo(log).exists());
}

// The log is the user's own: created owner-only whatever the umask, and
// made owner-only when it was not.
TEST_F(Handler, TheLogIsOwnerOnly) {
  const auto report = [](int k) -> QByteArray { return "R" + QByteArray::number(k) + "\r\n"; };
  const QString file = path(u"ERRORfw.LOG"_s);
  // With umask cleared, a file created with wider bits would keep them, so 0600 must come from the
  // handler itself.
  const mode_t mask = ::umask(0);
  EXPECT_EQ(appendReport(folder(), report, nullptr), 1);
  ::umask(mask);
  EXPECT_EQ(modeOf(file), mode_t(0600));

  // Widening the existing file checks that the next append narrows it back to 0600.
  ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0644), 0);
  EXPECT_EQ(appendReport(folder(), report, nullptr), 2);
  EXPECT_EQ(modeOf(file), mode_t(0600));
  EXPECT_EQ(log(), "K002\r\nR1\r\nR2\r\n");
}

TEST(Report, FailureTextLineInThreePositions) {
  LogFailure f;
  f.error.osCode = 13;
  f.error.subsystem = u"script"_s;
  f.error.subcode = 7;
  f.error.fileName = u"ERRORfw.LOG"_s;
  f.line = 7;
  // The line number is right-aligned in three places; 1234 is too wide for that and is written
  // whole.
  EXPECT_EQ(reportFailureText(f), u"(DOS Error 13) script/7: ERRORfw.LOG desde Error, linea:  7"_s);
  f.line = 1234;
  EXPECT_TRUE(reportFailureText(f).endsWith(u"linea:1234"_s));
}

TEST_F(Handler, SecondErrorWhileTheHandlerRunsEndsTheProgram) {
  int nested = 0;
  testsupport::ScriptedUser user;
  // A second ERRORDIALOG while the first dialog is open ends with code 1 and writes no report, so
  // the log holds only the outer one.
  user.onDialog(u"ERRORDIALOG"_s, [&](testsupport::DialogDriver& d) {
    try {
      ERRORDIALOG(toolError());
    } catch (const Ended& ended) {
      nested = ended.code;
    }
    d.press(3);
  });
  EXPECT_EQ(ERRORDIALOG(toolError()), Outcome::Default);
  EXPECT_EQ(nested, 1);
  EXPECT_EQ(log().count("Aplicaci"), 1);
  user.verifyDone();
}

TEST_F(Handler, AnUncaughtExceptionOffersOnlySalir) {
  testsupport::ScriptedUser user;
  user.onDialog(u"ERRORDIALOG"_s, [](testsupport::DialogDriver& d) {
    // An uncaught exception offers only button 1, and that button is the default.
    EXPECT_TRUE(d.control(1)->isVisible());
    EXPECT_FALSE(d.dialog().hasControl(2));
    EXPECT_FALSE(d.dialog().hasControl(3));
    EXPECT_TRUE(d.control<QPushButton>(1)->isDefault());
    d.press(1);
  });
  try {
    handleException(u"vector::at"_s);
  } catch (const Ended& ended) {
    EXPECT_EQ(ended.code, 1);
  }
  user.verifyDone();
  const QByteArray text = log();
  EXPECT_TRUE(text.startsWith("K001\r\n"));
  EXPECT_TRUE(text.contains("Descripci\xc3\xb3n error: Error script/???  Excepci\xc3\xb3n no capturada: vector::at\r\n"));
}

// A crash is reported from its signal handler without a dialog: the report
// is numbered after the log's counter (an old text that is no counter line
// moves down whole) and the program ends with code 1. The child process that
// crashes gives up after 20 s, so a handler that waits for a person fails.
TEST_F(Handler, ACrashAppendsItsReportFromTheSignalHandlerAndEndsWithCode1) {
  struct Case {
    QByteArray before;
    int counter;
    QByteArray kept;
  };
  const QByteArray longOld = "old report\r\n" + QByteArray(10000, 'x') + "\r\n";
  const Case cases[] = {
      {"", 1, ""},
      {"K041\r\nold report\r\n##041\r\n", 42, "old report\r\n##041\r\n"},
      {longOld, 1, longOld},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.counter);
    QFile::remove(path(u"ERRORfw.LOG"_s));
    if (!c.before.isEmpty()) writeLog(c.before);
    EXPECT_EXIT(
        {
          ::alarm(20);
          ERRORSYS();
          std::raise(SIGSEGV);
        },
        ::testing::ExitedWithCode(1), "Error script/11  Acceso inv.*\\(SIGSEGV\\)");
    const QByteArray text = log();
    const QByteArray counter = QStringLiteral("%1").arg(c.counter, 3, 10, QLatin1Char('0')).toLatin1();
    const QByteArray head = QByteArray("K") + counter + "\r\n" + c.kept + "Aplicaci\xc3\xb3n\r\n==========\r\n";
    ASSERT_TRUE(text.startsWith(head)) << text.left(200).toStdString();
    // Skips the six bytes of the Kddd CR LF line and the kept old text.
    const QByteArray report = text.mid(6 + c.kept.size());
    // The child starts just before the crash, so its elapsed time shows zero hours and minutes.
    EXPECT_TRUE(report.contains("   Hora de comienzo : 00:00:"));
    const QByteArray when =
        QByteArray("   Error ocurido a  : ") + QDate::currentDate().toString(u"dd-MM-yyyy"_s).toLatin1() + ", ";
    EXPECT_TRUE(report.contains(when)) << report.toStdString();
    const QByteArray tail =
        QByteArray("   Descripci\xc3\xb3n error: Error script/11  Acceso inv\xc3\xa1lido a memoria (SIGSEGV)\r\n"
                   "Lista de funciones\r\n==================\r\n##") +
        counter + "\r\n";
    EXPECT_TRUE(report.endsWith(tail)) << report.toStdString();
    EXPECT_EQ(modeOf(path(u"ERRORfw.LOG"_s)), mode_t(0600));
  }
}

TEST_F(Handler, DefaultButtonFollowsTheChoicesOffered) {
  struct Case {
    bool retry, fallback;
    int expectedDefault;
  };
  // The default is Retry when only Retry is offered, Default when only Default is offered, and
  // Salir (1) otherwise.
  const Case cases[] = {{true, true, 1}, {true, false, 2}, {false, true, 3}, {false, false, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expectedDefault);
    testsupport::ScriptedUser user;
    user.onDialog(u"ERRORDIALOG"_s, [&](testsupport::DialogDriver& d) {
      EXPECT_EQ(d.dialog().hasControl(2), c.retry);
      EXPECT_EQ(d.dialog().hasControl(3), c.fallback);
      EXPECT_TRUE(d.control<QPushButton>(c.expectedDefault)->isDefault());
      EXPECT_EQ(d.dialog().windowTitle(), u"script - Error"_s);
      // Enter takes the default.
      d.key(Qt::Key_Return);
    });
    try {
      const Outcome o = ERRORDIALOG(toolError(c.retry, c.fallback));
      EXPECT_EQ(o, c.expectedDefault == 2 ? Outcome::Retry : Outcome::Default);
      EXPECT_NE(c.expectedDefault, 1);
    } catch (const Ended& ended) {
      // Only the Salir default ends the program.
      EXPECT_EQ(c.expectedDefault, 1);
      EXPECT_EQ(ended.code, 1);
    }
    user.verifyDone();
  }
}

}  // namespace
