/*
 * Runs the firewall helper end to end. parameters builds the command text for a drive, and
 * splitCommandLine and joinCommandLine convert it to and from an argument list. run starts
 * NETSH.EXE from the given system folder with that list and returns its exit code. The fixture's
 * plantTool puts a copy of the tool in a folder, and received reads back the arguments it got, or
 * nullopt after waiting. A bad drive or a missing tool goes through ERRORDIALOG, so these tests
 * answer the dialog and check the report in ERRORfw.LOG.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSysInfo>
#include <QUrl>

#include "fixture.h"
#include "helpers/firewall/errors.h"
#include "helpers/firewall/firewall.h"
#include "kit/gui/desktop.h"
#include "scripted_user.h"

using namespace Qt::StringLiterals;
using namespace helpers::firewall;
using firewalltest::Ended;
using firewalltest::received;

namespace {

class Firewall : public firewalltest::HelperTest {};

// The argument list expected for drive C:. The quoted path becomes one argument, separate from
// PROGRAM=.
const QStringList kArgumentsC = {u"FIREWALL"_s,  u"ADD"_s,          u"ALLOWEDPROGRAM"_s,
                                 u"PROGRAM="_s,  u"C:\\Quelvar Aula\\QUELVAR.EXE"_s,
                                 u"NAME=QUELVAR"_s, u"MODE=ENABLE"_s};

TEST(Parameters, ExactTextAndArgumentList) {
  struct Case {
    QString drive, text;
  };
  // A lowercase drive letter is accepted, and the text keeps it as given.
  const Case cases[] = {
      {u"C:"_s, uR"(FIREWALL ADD ALLOWEDPROGRAM PROGRAM= "C:\Quelvar Aula\QUELVAR.EXE" NAME=QUELVAR MODE=ENABLE)"_s},
      {u"D:"_s, uR"(FIREWALL ADD ALLOWEDPROGRAM PROGRAM= "D:\Quelvar Aula\QUELVAR.EXE" NAME=QUELVAR MODE=ENABLE)"_s},
      {u"z:"_s, uR"(FIREWALL ADD ALLOWEDPROGRAM PROGRAM= "z:\Quelvar Aula\QUELVAR.EXE" NAME=QUELVAR MODE=ENABLE)"_s},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(isDrive(c.drive));
    EXPECT_EQ(parameters(c.drive), c.text);
    const QStringList list = splitCommandLine(c.text);
    QStringList expected = kArgumentsC;
    expected[4] = c.drive + u"\\Quelvar Aula\\QUELVAR.EXE"_s;
    EXPECT_EQ(list, expected);
    // Joining the split list must restore the exact text, quotes included.
    EXPECT_EQ(joinCommandLine(list), c.text);
  }
}

TEST_F(Firewall, BadDriveStartsNothingAndReports) {
  const QString system = makeFolder(u"system32"_s);
  plantTool(system);
  const std::optional<QString> drives[] = {
      QString(), u"C"_s, u"C:\\"_s, u"CC:"_s, u"1:"_s, uR"(C:" NAME=X)"_s, std::nullopt,
  };
  int reports = 0;
  for (const auto& drive : drives) {
    SCOPED_TRACE(drive.value_or(u"(not set)"_s).toStdString());
    if (drive) {
      EXPECT_FALSE(isDrive(*drive));
    }
    testsupport::ScriptedUser user;
    user.onDialog(u"ERRORDIALOG"_s, [](testsupport::DialogDriver& d) {
      EXPECT_FALSE(d.dialog().hasControl(2));
      EXPECT_FALSE(d.dialog().hasControl(3));
      d.press(1);
    });
    try {
      run(system, drive);
      ADD_FAILURE() << "the helper went on";
    } catch (const Ended& ended) {
      EXPECT_EQ(ended.code, 1);
    }
    user.verifyDone();
    ++reports;
    const QByteArray text = log();
    // Every bad drive adds one report, so the closing number tracks the loop count.
    EXPECT_TRUE(text.endsWith(QByteArray("##" + QByteArray::number(reports).rightJustified(3, '0') + "\r\n")));
    EXPECT_TRUE(text.contains(": SystemDrive\r\n"));
  }
  // No tool was ever started.
  EXPECT_EQ(received(system, 300), std::nullopt);
}

TEST_F(Firewall, ToolOfTheSystemFolderOnly) {
  const QString system = makeFolder(u"system32"_s);
  const QString onPath = makeFolder(u"bin"_s);
  plantTool(system);
  plantTool(onPath);
  plantTool(folder());  // the current folder
  // A copy earlier on PATH and one in the current folder must both be ignored in favour of the
  // system folder's copy.
  const QByteArray searchPath = qgetenv("PATH");
  qputenv("PATH", QFile::encodeName(onPath) + ':' + searchPath);
  const int code = run(system, u"C:"_s);
  qputenv("PATH", searchPath);

  EXPECT_EQ(code, 0);
  EXPECT_EQ(received(system), kArgumentsC);
  EXPECT_EQ(received(onPath, 500), std::nullopt);
  EXPECT_EQ(received(folder(), 100), std::nullopt);
  EXPECT_FALSE(QFile::exists(path(u"ERRORfw.LOG"_s)));
}

// The report of a tool that is not there, line by line.
void checkMissingToolReport(const QByteArray& log, const QString& tool, const QString& program) {
  ASSERT_TRUE(log.startsWith("K001\r\n"));
  ASSERT_TRUE(log.endsWith("\r\n"));
  EXPECT_EQ(log.count('\n'), log.count("\r\n")) << "every line ends in CR LF";
  QStringList lines = QString::fromUtf8(log).split(u"\r\n"_s);
  lines.removeLast();
  const QString hostName = QSysInfo::machineHostName();
  // Without a host name, the workstation is the seven characters of the current folder's name that
  // follow its first character.
  const QString workstation = hostName.isEmpty() ? QFileInfo(QDir::currentPath()).fileName().mid(1, 7) : hostName;
  const QStringList head = {
      u"K001"_s,
      u"Aplicación"_s,
      u"=========="_s,
      u"   Path y nombre    : "_s + program + u" (64 bits)"_s,
      u"   Puesto de Trabajo: "_s + workstation,
  };
  ASSERT_GE(lines.size(), 20);
  for (int i = 0; i < head.size(); ++i) EXPECT_EQ(lines[i], head[i]);
  EXPECT_TRUE(QRegularExpression(u"^   Hora de comienzo : \\d\\d:\\d\\d:\\d\\d$"_s).match(lines[5]).hasMatch()) << lines[5].toStdString();
  EXPECT_TRUE(QRegularExpression(u"^   Error ocurido a  : \\d\\d-\\d\\d-\\d{4}, \\d\\d:\\d\\d:\\d\\d$"_s).match(lines[6]).hasMatch());
  EXPECT_EQ(lines[7], u"   Descripción error: (DOS Error 2) script/2  No se pudo iniciar la herramienta del cortafuegos: "_s + tool);
  EXPECT_EQ(lines[8], u"   Args:"_s);
  for (int i = 0; i < kArgumentsC.size(); ++i) {
    EXPECT_EQ(lines[9 + i], u"     [   "_s + QString::number(i + 1) + u"] = C   "_s + kArgumentsC[i]);
  }
  EXPECT_EQ(lines[16], u"Lista de funciones"_s);
  EXPECT_EQ(lines[17], u"=================="_s);
  // Every line between the function heading and the closing ##001 is a caller.
  const QStringList callers = lines.mid(18, lines.size() - 19);
  ASSERT_FALSE(callers.isEmpty());
  for (const QString& c : callers) EXPECT_TRUE(c.startsWith(u"   Llamado por "_s)) << c.toStdString();
  EXPECT_TRUE(callers.first().startsWith(u"   Llamado por helpers::firewall::run(+0x"_s)) << callers.first().toStdString();
  EXPECT_EQ(lines.last(), u"##001"_s);
}

TEST_F(Firewall, MissingToolRetriedAfterItIsPutInPlace) {
  const QString system = makeFolder(u"system32"_s);
  const QString tool = QDir(system).filePath(u"NETSH.EXE"_s);
  QList<QUrl> opened;
  // Captures the URLs that would go to the desktop, so pressing 4 opens nothing.
  kit::gui::setUrlOpener([&](const QUrl& url) {
    opened << url;
    return true;
  });
  testsupport::ScriptedUser user;
  user.onDialog(u"ERRORDIALOG"_s, [&](testsupport::DialogDriver& d) {
    EXPECT_EQ(d.control<QLabel>(101)->text(),
              u"(DOS Error 2) script/2  No se pudo iniciar la herramienta del cortafuegos: "_s + tool);
    EXPECT_EQ(d.control<QLabel>(102)->text(), u"Lista de funciones"_s);
    EXPECT_GT(d.control<QListWidget>(103)->count(), 0);
    EXPECT_TRUE(d.control<QListWidget>(103)->item(0)->text().startsWith(u"   Llamado por helpers::firewall::run("_s));
    for (int id : {1, 2, 3, 4}) EXPECT_TRUE(d.control(id)->isVisible()) << id;
    EXPECT_EQ(d.control<QPushButton>(4)->text(), u"Editar ERRORfw.LOG"_s);
    EXPECT_TRUE(d.control<QPushButton>(1)->isDefault());
    // The log opens with the desktop's program; the dialog stays.
    d.press(4);
    EXPECT_TRUE(d.isOpen());
    // Planting the tool before Retry lets the second attempt succeed, so run returns 0.
    plantTool(system);
    d.press(2);
  });
  EXPECT_EQ(run(system, u"C:"_s), 0);
  // Restores the default opener for later tests.
  kit::gui::setUrlOpener({});
  user.verifyDone();

  ASSERT_EQ(opened.size(), 1);
  EXPECT_EQ(opened[0], QUrl::fromLocalFile(path(u"ERRORfw.LOG"_s)));
  EXPECT_EQ(received(system), kArgumentsC);
  checkMissingToolReport(log(), tool, QCoreApplication::applicationFilePath());
}

TEST_F(Firewall, MissingToolPorDefectoEndsQuietlySalirEndsWithOne) {
  const QString system = makeFolder(u"system32"_s);
  {
    // Default (3) returns 0 without starting anything; Salir (1) ends with code 1.
    testsupport::ScriptedUser user;
    user.onDialog(u"ERRORDIALOG"_s, [](testsupport::DialogDriver& d) { d.press(3); });
    EXPECT_EQ(run(system, u"C:"_s), 0);
    user.verifyDone();
  }
  {
    testsupport::ScriptedUser user;
    user.onDialog(u"ERRORDIALOG"_s, [](testsupport::DialogDriver& d) { d.press(1); });
    try {
      run(system, u"C:"_s);
      ADD_FAILURE() << "the helper went on";
    } catch (const Ended& ended) {
      EXPECT_EQ(ended.code, 1);
    }
    user.verifyDone();
  }
  // Closing the dialog is "&Salir" too.
  {
    testsupport::ScriptedUser user;
    user.onDialog(u"ERRORDIALOG"_s, [](testsupport::DialogDriver& d) { d.escape(); });
    EXPECT_THROW(run(system, u"C:"_s), Ended);
    user.verifyDone();
  }
  EXPECT_EQ(received(system, 200), std::nullopt);
  // Each of the three runs added one report.
  EXPECT_TRUE(log().startsWith("K003\r\n"));
}

TEST_F(Firewall, BuiltProgramWithoutDisplay) {
  struct Case {
    std::optional<QString> drive;
    QByteArray description;
  };
  const Case cases[] = {
      {u"C:"_s, "(DOS Error 2) script/2  No se pudo iniciar la herramienta del cortafuegos: NETSH.EXE"},
      {std::nullopt, "Error script/1  La variable SystemDrive no est\xc3\xa1 definida: SystemDrive"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description.toStdString());
    QFile::remove(path(u"ERRORfw.LOG"_s));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without any display variables, the built program cannot show a dialog; the test expects it
    // to print the description and callers to stderr, still write the log, and end with code 1.
    for (const QString& v : {u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"QT_QPA_PLATFORM"_s, u"SystemDrive"_s}) env.remove(v);
    if (c.drive) env.insert(u"SystemDrive"_s, *c.drive);
    QProcess script;
    script.setProcessEnvironment(env);
    script.setWorkingDirectory(folder());
    script.start(QStringLiteral(SCRIPT_PATH), {});
    ASSERT_TRUE(script.waitForFinished(20000));
    EXPECT_EQ(script.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(script.exitCode(), 1);
    const QByteArray err = script.readAllStandardError();
    EXPECT_TRUE(err.startsWith(QByteArray(c.description + "\nLista de funciones\n"))) << err.toStdString();
    const QByteArray text = log();
    EXPECT_TRUE(text.startsWith("K001\r\nAplicaci"));
    // The program path in the report is the canonical path of the built script.
    EXPECT_TRUE(text.contains(QByteArray("   Path y nombre    : " + QFile::encodeName(QFileInfo(QStringLiteral(SCRIPT_PATH)).canonicalFilePath()) + " (64 bits)\r\n")));
    EXPECT_TRUE(text.contains(QByteArray("   Descripci\xc3\xb3n error: " + c.description + "\r\n")));
    EXPECT_TRUE(text.contains("   Llamado por helpers::firewall::"));
    EXPECT_TRUE(text.endsWith("\r\n##001\r\n"));
  }
}

}  // namespace
