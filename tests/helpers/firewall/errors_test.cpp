#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <csignal>

#include "fixture.h"
#include "helpers/firewall/errors.h"
#include "scripted_user.h"

using namespace Qt::StringLiterals;
using namespace helpers::firewall;
using firewalltest::Ended;

namespace {

class Handler : public firewalltest::HelperTest {};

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
  enum Expect { Zero, Quiet, Dialog };
  struct Case {
    ErrorKind kind;
    int osCode;
    bool canDefault;
    Expect expect;
  };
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
    SCOPED_TRACE(int(c.kind) * 100 + c.osCode);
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
  c.elapsedMs = 3'723'400;
  c.when = QDateTime(QDate(2026, 12, 15), QTime(9, 5, 7));
  c.callers = {u"helpers::firewall::run(+0x1f)"_s, u"main(+0x2a)"_s};
  ErrorRecord e = toolError();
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
  user.onDialog(u"ERRORDIALOG"_s, [](testsupport::DialogDriver& d) { d.press(3); });
  user.onDialog(u"ERRORDIALOG"_s, [](testsupport::DialogDriver& d) { d.press(2); });
  EXPECT_EQ(ERRORDIALOG(toolError()), Outcome::Default);
  EXPECT_EQ(ERRORDIALOG(toolError()), Outcome::Retry);
  const QByteArray text = log();
  EXPECT_TRUE(text.startsWith("K002\r\nAplicaci"));
  EXPECT_EQ(text.count("Aplicaci\xc3\xb3n\r\n"), 2);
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
    QByteArray kept;  // what follows the new first line, before the report
  };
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
    const int n = appendReport(folder(), [](int k) -> QByteArray { return "R" + QByteArray::number(k) + "\r\n"; }, &failure);
    EXPECT_EQ(n, c.counter);
    const QByteArray counter = QStringLiteral("%1").arg(c.counter, 3, 10, QLatin1Char('0')).toLatin1();
    EXPECT_EQ(log(), QByteArray("K" + counter + "\r\n" + c.kept + "R" + QByteArray::number(c.counter) + "\r\n"));
  }

  ASSERT_TRUE(QFile::remove(path(u"ERRORfw.LOG"_s)));
  EXPECT_EQ(appendReport(folder(), [](int) { return QByteArray("R\r\n"); }, nullptr), 1);
  EXPECT_EQ(log(), "K001\r\nR\r\n");
}

TEST_F(Handler, LinkInPlaceOfTheLogIsNotFollowed) {
  const QString target = path(u"otro.txt"_s);
  {
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("K005\r\nkeep\r\n");
  }
  ASSERT_TRUE(QFile::link(target, path(u"ERRORfw.LOG"_s)));

  LogFailure failure;
  EXPECT_EQ(appendReport(folder(), [](int) { return QByteArray("R\r\n"); }, &failure), 0);
  EXPECT_EQ(failure.error.osCode, ELOOP);
  EXPECT_EQ(failure.error.fileName, path(u"ERRORfw.LOG"_s));

  // Through the handler: a stop box with the failure and its line, then the end.
  testsupport::ScriptedUser user;
  user.expectBox({.kind = testsupport::Box::Stop, .text = reportFailureText(failure), .caption = kDialogCaption});
  try {
    ERRORDIALOG(toolError());
    ADD_FAILURE() << "the handler returned";
  } catch (const Ended& ended) {
    EXPECT_EQ(ended.code, 1);
  }
  ASSERT_EQ(user.boxes().size(), 1u);
  EXPECT_TRUE(user.boxes()[0].text.contains(u" desde Error, linea:"_s));
  EXPECT_TRUE(user.boxes()[0].text.startsWith(u"(DOS Error 40) script/"_s));
  EXPECT_EQ(firewalltest::readFile(target), "K005\r\nkeep\r\n");
  EXPECT_TRUE(QFileInfo(path(u"ERRORfw.LOG"_s)).isSymLink());
  user.verifyDone();
}

TEST(Report, FailureTextLineInThreePositions) {
  LogFailure f;
  f.error.osCode = 13;
  f.error.subsystem = u"script"_s;
  f.error.subcode = 7;
  f.error.fileName = u"ERRORfw.LOG"_s;
  f.line = 7;
  EXPECT_EQ(reportFailureText(f), u"(DOS Error 13) script/7: ERRORfw.LOG desde Error, linea:  7"_s);
  f.line = 1234;
  EXPECT_TRUE(reportFailureText(f).endsWith(u"linea:1234"_s));
}

TEST_F(Handler, SecondErrorWhileTheHandlerRunsEndsTheProgram) {
  int nested = 0;
  testsupport::ScriptedUser user;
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

TEST_F(Handler, ExceptionsAndCrashesOfferOnlySalir) {
  const std::function<void()> errors[] = {
      [] { handleException(u"vector::at"_s); },
      [] { handleSignal(SIGSEGV); },
  };
  int n = 0;
  for (const auto& raise : errors) {
    ++n;
    testsupport::ScriptedUser user;
    user.onDialog(u"ERRORDIALOG"_s, [](testsupport::DialogDriver& d) {
      EXPECT_TRUE(d.control(1)->isVisible());
      EXPECT_FALSE(d.dialog().hasControl(2));
      EXPECT_FALSE(d.dialog().hasControl(3));
      EXPECT_TRUE(d.control<QPushButton>(1)->isDefault());
      d.press(1);
    });
    try {
      raise();
    } catch (const Ended& ended) {
      EXPECT_EQ(ended.code, 1);
    }
    user.verifyDone();
  }
  const QByteArray text = log();
  EXPECT_TRUE(text.startsWith("K002\r\n"));
  EXPECT_TRUE(text.contains("Descripci\xc3\xb3n error: Error script/???  Excepci\xc3\xb3n no capturada: vector::at\r\n"));
  EXPECT_TRUE(text.contains("Descripci\xc3\xb3n error: Error script/11  Acceso inv\xc3\xa1lido a memoria (SIGSEGV)\r\n"));
}

TEST_F(Handler, DefaultButtonFollowsTheChoicesOffered) {
  struct Case {
    bool retry, fallback;
    int expectedDefault;
  };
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
      EXPECT_EQ(c.expectedDefault, 1);
      EXPECT_EQ(ended.code, 1);
    }
    user.verifyDone();
  }
}

}  // namespace
