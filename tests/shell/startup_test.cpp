// The client's start-up on the real test server, with a scripted user: the
// order of its steps, the helper files, the product row, the connection
// sweep, the single-instance rule and the bookkeeping at exit.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <unistd.h>

#include <gtest/gtest.h>

#include "client_settings.h"
#include "database.h"
#include "kit/gui/ending.h"
#include "kit/os/network.h"
#include "kit/os/process.h"
#include "kit/os/settings.h"
#include "kit/os/errorlog.h"
#include "kit/sign/sign.h"
#include "scripted_user.h"
#include "shell/features.h"
#include "shell/inactivity.h"
#include "shell/mainwindow.h"
#include "shell/product.h"
#include "shell/session.h"
#include "shell/startup.h"
#include "shell/state.h"

using namespace Qt::StringLiterals;
using testsupport::Answer;
using testsupport::Box;
using testsupport::DialogDriver;
using testsupport::ManualClock;
using testsupport::ScriptedUser;
using shelltest::setEnv;

namespace {

const QString kFetching = u"Aguarde... Descargando archivo del Sistema!"_s;

QByteArray bytes(qint64 size, char fill) { return QByteArray(size, fill); }

// The publisher that the helper-file tests trust.
const kit::sign::KeyPair& publisher() {
  static const kit::sign::KeyPair k = kit::sign::generateKeyPair();
  return k;
}

QByteArray signedHelper(const QByteArray& payload, const QString& version, const QString& product = u"RENOVEX"_s,
                        const QByteArray& key = publisher().secretKey) {
  return kit::sign::signData(payload, key, {product, version});
}

class Startup : public testsupport::DbTest {
 protected:
  // Every test starts from the same state: a one-line program file dated 7 March 2025 in a fresh
  // temporary folder, the CENTRAL settings pointing at the test database, an empty helper list and
  // one enabled, unblocked product row with no notice, so start-up goes through to sign-in unless
  // a test changes one of these.
  void SetUp() override {
    DbTest::SetUp();
    // MAIN runs more than once in a single process. Without this, closing the last box or window
    // of one run would make Qt quit the application, which the later runs and checks need.
    QApplication::setQuitOnLastWindowClosed(false);
    ASSERT_TRUE(folder_.isValid());
    program_ = folder_.filePath(u"QUELVAR-arranque"_s);
    QFile f(program_);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("programa");
    f.close();
    ASSERT_TRUE(kit::os::setFileTime(program_, QDateTime(QDate(2025, 3, 7), QTime(9, 0))));
    shelltest::useDatabase("CENTRAL", db().params());
    // An empty helper list means no file is fetched, so no wait box appears unless a test sets a
    // list of its own.
    setEnv("QUELVAR_FILES_HELPERS", QString());
    qunsetenv("QUELVAR_UPDATE_PUBLICKEY");
    kit::os::reloadSettings();
    shell::clearFeatures();
    // The product row that start-up reads: enabled 'S', no notice, block flag 'N'.
    db().exec(u"INSERT INTO permiso (version_quelvar, habilitado_quelvar, mensaje_quelvar, bloqueado_quelvar) "
              u"VALUES ('25.03.07.0', 'S', NULL, 'N')"_s);
  }
  // Undoes what tests change in the process-wide state (reachability check, features, shell state)
  // so that one test cannot leak into the next.
  void TearDown() override {
    qunsetenv("QUELVAR_FILES_HELPERS");
    shelltest::forgetSettings({"CENTRAL"});
    kit::os::setReachabilityCheck({});
    shell::clearFeatures();
    shell::resetState();
    kit::gui::restartProgram();
    DbTest::TearDown();
  }

  // Adds a row to the server's archivos table. The declared size defaults to the real length of
  // the contents; passing another size gives a row whose tamano does not match what it holds.
  void addFile(const QString& name, const QByteArray& data, const QDate& date = QDate(2025, 2, 1),
               const QString& time = u"10:20:30"_s, qint64 size = -1) {
    ASSERT_TRUE(server().insert(u"archivos"_s, {u"nombre"_s, u"archivo"_s, u"tamano"_s, u"fecha"_s, u"hora"_s},
                                {name, data, size < 0 ? data.size() : size, date, time}));
  }
  // Writes a file into the test folder and dates it at noon. The date matters only for entries
  // bounded by a date; the default of 2025-01-01 is later than the 01-12-2014 bound in the tests.
  void writeLocal(const QString& name, const QByteArray& data, const QDate& date = QDate(2025, 1, 1)) {
    QFile f(folder_.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
    f.close();
    ASSERT_TRUE(kit::os::setFileTime(f.fileName(), QDateTime(date, QTime(12, 0))));
  }
  // Returns an empty array for a missing file, so a check cannot tell a missing file from an empty
  // one.
  QByteArray local(const QString& name) {
    QFile f(folder_.filePath(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  // The sign-in stand-in: opens a usage-log row as sign-in does, then the
  // user leaves through "&Salir...".
  void signInAndLeave() {
    // Sign-in opens a semaforo_quelvar row and stores its id in mPUNTEROSEMAFORO. The exit code
    // writes that row only, as the usage-log test checks.
    shell::registerFeature(u"ACCESO"_s, [this](int) {
      ++signIns_;
      auto& s = shell::OSERVER();
      EXPECT_TRUE(s.insert(u"semaforo_quelvar"_s, {u"CODIGO"_s, u"USO_DIA_D"_s, u"USO_HORA_D"_s, u"USANDO"_s, u"VERSION"_s},
                           {u"20111222"_s, u"01-03-2026"_s, u"08:00:00"_s, u"S"_s, shell::state().MVERSION}));
      shell::OMAIN().mPUNTEROSEMAFORO = qlonglong(s.lastInsertId());
      shell::rememberPassword(u"secreta"_s);
      // Leaving is deferred with a zero timer because the feature must first return true and hand
      // control back to the event loop; the menu item can only run once the main window's loop is
      // going.
      QTimer::singleShot(0, [] { leaveThroughMenu(); });
      return true;
    });
  }
  // Triggers the same menu action a user would pick, so the exit path asks its Yes/No question
  // just as it would for a real user.
  static void leaveThroughMenu() {
    auto* window = qobject_cast<shell::MainWindow*>(shell::OMAIN().oWnd);
    ASSERT_NE(window, nullptr);
    window->menuAction(u"&Salir..."_s)->trigger();
  }
  // Sign-in that fails: it counts the call and returns false, which makes MAIN return without
  // leaving through the menu or opening a usage-log row.
  void refuseSignIn() {
    shell::registerFeature(u"ACCESO"_s, [this](int) {
      ++signIns_;
      return false;
    });
  }

  QTemporaryDir folder_;
  QString program_;
  // Counts how often start-up reached sign-in; 0 proves it ended before the main window was handed
  // over.
  int signIns_ = 0;
};

// ---------------------------------------------------------------- order

TEST_F(Startup, WithoutInternetTheClientEndsBeforeConnecting) {
  // The reachability check answers false for any host, so start-up stops at the no-internet box
  // before any connection is made.
  ScriptedUser user;
  kit::os::setReachabilityCheck([](const QString&) { return false; });
  user.expectBox({.kind = Box::Stop, .text = shell::noInternetText(), .caption = u"Atención"_s});
  refuseSignIn();
  EXPECT_EQ(shell::MAIN(program_), 0);
  EXPECT_EQ(shell::state().OSERVER, nullptr);
  EXPECT_EQ(signIns_, 0);
}

// Qt's own dialogs (the save chooser, the page set-up, the print dialog)
// speak Spanish from the start on: start-up loads Qt's Spanish texts.
TEST_F(Startup, QtsOwnDialogsSpeakSpanishFromTheStartOn) {
  // Ending at the no-internet box is enough here: Qt's Spanish texts must already be loaded by the
  // time that box is shown.
  ScriptedUser user;
  kit::os::setReachabilityCheck([](const QString&) { return false; });
  user.expectBox({.kind = Box::Stop, .text = shell::noInternetText()});
  refuseSignIn();
  shell::MAIN(program_);
  struct Text {
    const char* context;
    const char* english;
    QString spanish;
  };
  // One text each from the file dialog, page set-up and print dialog contexts; the context is
  // streamed out so that a failure names the dialog.
  for (const Text& t : {Text{"QFileDialog", "Create New Folder", u"Crear nueva carpeta"_s},
                        Text{"QPageSetupWidget", "Portrait", u"Vertical"_s},
                        Text{"QPrintDialog", "Print", u"Imprimir"_s}}) {
    EXPECT_EQ(QCoreApplication::translate(t.context, t.english).toStdString(), t.spanish.toStdString()) << t.context;
  }
}

TEST_F(Startup, WithoutAConnectionNoHelperFileIsTouched) {
  // The default list names files that start-up would fetch or replace if it got that far.
  setEnv("QUELVAR_FILES_HELPERS", shell::defaultHelperFiles());
  // An account named after the process id that the server does not know, so connecting fails with
  // MySQL's access-denied error 1045.
  setEnv("QUELVAR_CENTRAL_USER", u"nadie_"_s + QString::number(::getpid()));
  kit::os::reloadSettings();
  addFile(u"TOVARK.JPG"_s, bytes(49500, 'j'));
  writeLocal(u"Cumple.gif"_s, bytes(10, 'g'));  // too small: would be fetched
  ScriptedUser user;
  user.expectBox({.kind = Box::Stop, .caption = u"Error: 1045"_s});
  refuseSignIn();
  shell::MAIN(program_);
  EXPECT_FALSE(QFileInfo::exists(folder_.filePath(u"TOVARK.JPG"_s)));
  EXPECT_EQ(local(u"Cumple.gif"_s), bytes(10, 'g'));
  EXPECT_EQ(signIns_, 0);
}

// In the default list TOVARK.JPG comes first and has no row here, so its fetch fails; Cumple.gif,
// listed after it, is never fetched even though its row exists.
TEST_F(Startup, AFailedFetchEndsTheClientBeforeTheProductRowAndTheOtherFiles) {
  setEnv("QUELVAR_FILES_HELPERS", shell::defaultHelperFiles());
  kit::os::reloadSettings();
  // No row for the first file; the second one has its row. The product is
  // closed for maintenance, which the client would show had it read the row.
  addFile(u"Cumple.GIF"_s, bytes(34500, 'g'));
  // A disabled product would open the BLOQUEADO dialog, so the absence of any dialog shows that
  // the product row was never read.
  db().exec(u"UPDATE permiso SET habilitado_quelvar='N'"_s);
  ScriptedUser user;
  user.expectBox({.kind = Box::Run, .text = kFetching});
  user.expectBox({.kind = Box::Stop,
                  .text = u"No pudo descargarse el Archivo 'TOVARK.JPG', el Sistema se detendrá..."_s,
                  .caption = u"Atención"_s});
  refuseSignIn();
  shell::MAIN(program_);
  EXPECT_TRUE(user.dialogs().isEmpty()) << "BLOQUEADO would mean the product row was read";
  EXPECT_FALSE(QFileInfo::exists(folder_.filePath(u"Cumple.gif"_s)));
  EXPECT_FALSE(shell::connected());
  EXPECT_EQ(signIns_, 0);
}

// A lower-case 'n' still counts as disabled. The block window's start and end days and times come
// back on the dialog's labels in the formats checked below.
TEST_F(Startup, ADisabledProductShowsTheMaintenanceDialogAndNoMainWindow) {
  db().exec(u"UPDATE permiso SET habilitado_quelvar='n', bloq_dia_d_quelvar='10-03-2026', bloq_hora_d_quelvar='08:00', "
            u"bloq_dia_h_quelvar='11-03-2026', bloq_hora_h_quelvar='20:00'"_s);
  ScriptedUser user;
  user.onDialog(u"BLOQUEADO"_s, [](DialogDriver& d) {
    EXPECT_EQ(d.dialog().windowTitle(), u"Realizando tareas de Mantenimiento!"_s);
    EXPECT_EQ(d.control<QLabel>(4001)->text(), u"Día: 10-03-2026 - Hora: 08:00"_s);
    EXPECT_EQ(d.control<QLabel>(4002)->text(), u"Día: 11-03-2026 - Hora: 20:00 (aproximadamente)"_s);
    EXPECT_EQ(d.control<QLabel>(4001)->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    d.press(4003);
  });
  refuseSignIn();
  shell::MAIN(program_);
  EXPECT_EQ(user.dialogs(), QStringList{u"BLOQUEADO"_s});
  EXPECT_EQ(signIns_, 0) << "no main window was built";
  EXPECT_FALSE(shell::connected());
  // No query slot was opened, since start-up never got past the product row.
  EXPECT_EQ(shell::OMAIN().oQuery[0], nullptr);
}

// The notice ends start-up only when the block flag is set and the notice is not empty. Any flag
// text starting with S, in either case, counts as set ("S" and "si" here). Padding around the
// notice is trimmed before it is shown.
TEST_F(Startup, AGeneralNoticeWithTheBlockFlagEndsAfterTheNotice) {
  struct Case {
    const char* name;
    QString notice;
    QString block;
    bool shown;
    bool goesOn;
  };
  const std::vector<Case> cases = {
      {"notice with block", u"  Hoy no se trabaja.  "_s, u"S"_s, true, false},
      {"notice with lower-case block", u"Hoy no se trabaja."_s, u"si"_s, true, false},
      {"notice without block", u"Hoy no se trabaja."_s, u"N"_s, true, true},
      {"block without notice", QString(), u"S"_s, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The notice goes through CLIPVALUE2SQL to become an SQL literal; the block flag is spliced in
    // as it stands.
    db().exec(u"UPDATE permiso SET mensaje_quelvar="_s + shell::CLIPVALUE2SQL(c.notice) + u", bloqueado_quelvar='"_s +
              c.block + u"'"_s);
    // Reset for each case, since the fixture's counter spans the whole loop.
    signIns_ = 0;
    ScriptedUser user;
    if (c.shown) {
      user.onDialog(u"MENSAJE"_s, [](DialogDriver& d) {
        EXPECT_EQ(d.control<QLabel>(104)->text(), u"Aviso General de Tovark"_s);
        EXPECT_EQ(d.control<QLabel>(101)->text(), u"Hoy no se trabaja."_s);
        d.press(102);
      });
    }
    refuseSignIn();
    shell::MAIN(program_);
    EXPECT_EQ(signIns_, c.goesOn ? 1 : 0);
  }
}

// Sign-in sees the finished window: its title carries the version from the program file's date, it
// is maximized, and the keep-alive child named TIRAPING already exists.
TEST_F(Startup, MainWindowCarriesTheVersionOfTheProgramFile) {
  ScriptedUser user;
  QString title;
  shell::registerFeature(u"ACCESO"_s, [&](int) {
    title = shell::OMAIN().oWnd->windowTitle();
    EXPECT_TRUE(shell::OMAIN().oWnd->isMaximized());
    EXPECT_NE(shell::OMAIN().oWnd->findChild<QObject*>(u"TIRAPING"_s), nullptr) << "keep-alive started first";
    return false;
  });
  shell::MAIN(program_);
  EXPECT_EQ(title, u"Quelvar Aula... (v.25.03.07.0)"_s);
  EXPECT_EQ(shell::state().MVERSION, u"25.03.07.0"_s);
  // programFolder keeps a trailing slash, and the helper-file code builds paths on top of it.
  EXPECT_EQ(shell::state().programFolder, folder_.path() + u'/');
}

// The product row and the stale connections go to the server in one
// exchange, the rows of the files to fetch (their contents as binary values)
// in one statement of one more, under one wait box.
TEST_F(Startup, StartUpsReadsGoToTheServerInTwoExchanges) {
  // The same list format as the default one: entries split by ';', each giving the local name, the
  // row name and a byte range (or a date).
  setEnv("QUELVAR_FILES_HELPERS", u"TOVARK.JPG,TOVARK.JPG,49000-50000;Cumple.gif,Cumple.GIF,34000-35000"_s);
  // A sweep prefix is set so that the sweep statement is actually sent and counted.
  setEnv("QUELVAR_SWEEP_PREFIX1", u"nadie"_s);
  kit::os::reloadSettings();
  addFile(u"TOVARK.JPG"_s, bytes(49500, 'J'));
  addFile(u"Cumple.GIF"_s, bytes(34500, 'G'));
  quint64 connecting = 0, sessionStatements = 0;
  {
    // A bare connection measures what connecting alone costs in exchanges and statements, so the
    // expectations below hold however many statements session set-up sends.
    auto probe = shell::CONNECTTO(db().params());
    ASSERT_NE(probe, nullptr);
    connecting = probe->exchangeCount();
    sessionStatements = probe->statementCount();
  }
  quint64 exchanges = 0, statements = 0;
  shell::registerFeature(u"ACCESO"_s, [&](int) {
    exchanges = shell::OSERVER().exchangeCount();
    statements = shell::OSERVER().statementCount();
    return false;
  });
  ScriptedUser user;
  user.expectBox({.kind = Box::Run, .text = kFetching});
  shell::MAIN(program_);
  qunsetenv("QUELVAR_SWEEP_PREFIX1");
  // Everything after connecting fits in two round trips: one for the product row plus the sweep,
  // and one for all the file rows.
  EXPECT_EQ(exchanges, connecting + 2);
  EXPECT_EQ(statements, sessionStatements + 1u + 1u + 1u);  // files, product, sweep
  EXPECT_EQ(local(u"TOVARK.JPG"_s), bytes(49500, 'J'));
  EXPECT_EQ(local(u"Cumple.gif"_s), bytes(34500, 'G'));
}

// ---------------------------------------------------------------- helper files

TEST_F(Startup, HelperFilesAreFetchedOutsideTheirBoundsAndKeptAtThem) {
  // Both ends of a size range count as in bounds: 49000 and 50000 are kept, while 48999 and 50001
  // are fetched. For a date bound, a copy dated on 01-12-2014 is kept and one dated a day before
  // it is fetched.
  struct Case {
    const char* name;
    QString file;
    qint64 size;  // -1: missing
    QDate date;
    bool fetched;
  };
  const QDate recent(2025, 1, 1);
  const std::vector<Case> cases = {
      {"picture at the lower bound", u"TOVARK.JPG"_s, 49000, recent, false},
      {"picture one byte short", u"TOVARK.JPG"_s, 48999, recent, true},
      {"picture at the upper bound", u"TOVARK.JPG"_s, 50000, recent, false},
      {"picture one byte over", u"TOVARK.JPG"_s, 50001, recent, true},
      {"picture missing", u"TOVARK.JPG"_s, -1, recent, true},
      {"birthday picture at the lower bound", u"Cumple.gif"_s, 34000, recent, false},
      {"birthday picture one byte over", u"Cumple.gif"_s, 35001, recent, true},
      {"update helper of 01-12-2014", u"RENOVEX.EXE"_s, 1200, QDate(2014, 12, 1), false},
      {"update helper of 30-11-2014", u"RENOVEX.EXE"_s, 1200, QDate(2014, 11, 30), true},
  };
  setEnv("QUELVAR_FILES_HELPERS", shell::defaultHelperFiles());
  // With the publisher's public key set, the signed RENOVEX row can be taken when its copy is
  // fetched.
  setEnv("QUELVAR_UPDATE_PUBLICKEY", kit::sign::keyToBase64(publisher().publicKey));
  kit::os::reloadSettings();
  const QByteArray helper = signedHelper(QByteArray("\x7f" "ELF") + bytes(2000, 'r'), u"25.02.03.0"_s);
  addFile(u"TOVARK.JPG"_s, bytes(49500, 'J'), QDate(2025, 2, 1), u"10:20:30"_s);
  addFile(u"Cumple.GIF"_s, bytes(34500, 'G'), QDate(2025, 2, 2), u"11:00:00"_s);
  addFile(u"RENOVEX_quelvar.EXE"_s, helper, QDate(2025, 2, 3), u"12:00:00"_s);
  // No MAIN here: a direct connection is enough for refreshHelperFiles, which reads the rows
  // through OSERVER.
  shell::resetState();
  shell::state().OSERVER = shell::CONNECTTO(db().params());
  const QString dir = folder_.path() + u'/';

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every other file is in order.
    writeLocal(u"TOVARK.JPG"_s, bytes(49500, 't'));
    writeLocal(u"Cumple.gif"_s, bytes(34500, 'c'));
    writeLocal(u"RENOVEX.EXE"_s, bytes(1200, 'x'), QDate(2020, 1, 1));
    if (c.size < 0) {
      QFile::remove(folder_.filePath(c.file));
    } else {
      writeLocal(c.file, bytes(c.size, '?'), c.date);
    }
    ScriptedUser user;
    // The wait box shows only when at least one file is fetched.
    if (c.fetched) user.expectBox({.kind = Box::Run, .text = kFetching});
    EXPECT_TRUE(shell::refreshHelperFiles(dir));
    // The row contents that a fetch must bring, picked by file name; anything fetched replaces the
    // local '?' bytes.
    const QByteArray row = c.file == u"TOVARK.JPG" ? bytes(49500, 'J')
                           : c.file == u"Cumple.gif" ? bytes(34500, 'G')
                                                     : helper;
    EXPECT_EQ(local(c.file), c.fetched ? row : bytes(c.size, '?'));
    if (c.file != u"TOVARK.JPG") {
      EXPECT_EQ(local(u"TOVARK.JPG"_s), bytes(49500, 't')) << "the others stay";
    }
  }

  // A fetched file carries the row's date and time, a fetched program the
  // date of its signed version; only a program can run.
  QFile::remove(folder_.filePath(u"RENOVEX.EXE"_s));
  {
    ScriptedUser user;
    user.expectBox({.kind = Box::Run, .text = kFetching});
    EXPECT_TRUE(shell::refreshHelperFiles(dir));
  }
  const QFileInfo renovex(folder_.filePath(u"RENOVEX.EXE"_s));
  EXPECT_EQ(local(u"RENOVEX.EXE"_s), helper);
  EXPECT_EQ(renovex.lastModified(), QDateTime(QDate(2025, 2, 3), QTime(12, 0)));
  EXPECT_TRUE(renovex.isExecutable());
  // Any temporary file used during the fetch has ".RENOVEX" in its name; none may remain
  // afterwards.
  EXPECT_EQ(QDir(folder_.path()).entryList(QDir::Hidden | QDir::Files).filter(u".RENOVEX"_s), QStringList())
      << "no temporary file is left";
  EXPECT_FALSE(QFileInfo(folder_.filePath(u"TOVARK.JPG"_s)).isExecutable());
}

// A program among the helper files is taken only as the publisher signed
// it: anything else leaves the copy in place, says why in error.log and lets
// start-up go on. A row without contents stops the client like a failed
// fetch.
TEST_F(Startup, AHelperProgramIsTakenOnlySignedAndNotOlderThanTheCopyInPlace) {
  const QByteArray image = QByteArray("\x7f" "ELF") + bytes(3000, 'n');
  const QByteArray good = signedHelper(image, u"25.02.03.0"_s);
  QByteArray tampered = good;
  // Flips the lowest bit of byte 100 so that the signed contents no longer match their signature.
  tampered[100] = char(tampered[100] ^ 1);
  const QByteArray inPlace = signedHelper(QByteArray("\x7f" "ELF") + bytes(2500, 'o'), u"25.01.10.0"_s);
  struct Case {
    const char* name;
    QByteArray row;
    QByteArray local;  // the copy in place, dated before 01-12-2014 so that it is fetched
    bool taken;
  };
  // Each case tests one rule: the signature must check out, be made with the trusted key and the
  // RENOVEX product, and carry a version not older than the copy in place. With nothing in place,
  // even a version dated before the 01-12-2014 bound is taken.
  const std::vector<Case> cases = {
      {"signed and newer", good, inPlace, true},
      {"signed, nothing in place", good, QByteArray(), true},
      {"unsigned", image, inPlace, false},
      {"a script, unsigned", QByteArray("#!/bin/sh\necho hola\n"), inPlace, false},
      {"one byte changed", tampered, inPlace, false},
      {"cut short, trailer gone", good.left(good.size() - 1), inPlace, false},
      {"signed by another key", signedHelper(image, u"25.02.03.0"_s, u"RENOVEX"_s, kit::sign::generateKeyPair().secretKey),
       inPlace, false},
      {"signed as the client", signedHelper(image, u"25.02.03.0"_s, u"QUELVAR"_s), inPlace, false},
      {"signed, older than the copy in place", signedHelper(image, u"25.01.09.0"_s), inPlace, false},
      {"signed at a date before the test's date", signedHelper(image, u"14.11.30.0"_s), QByteArray(), true},
  };
  // A date bound instead of a size range: a copy dated before 01-12-2014 is fetched.
  setEnv("QUELVAR_FILES_HELPERS", u"RENOVEX.EXE,RENOVEX_quelvar.EXE,01-12-2014"_s);
  setEnv("QUELVAR_UPDATE_PUBLICKEY", kit::sign::keyToBase64(publisher().publicKey));
  kit::os::reloadSettings();
  shell::resetState();
  shell::state().OSERVER = shell::CONNECTTO(db().params());
  const QString dir = folder_.path() + u'/';
  const QString path = folder_.filePath(u"RENOVEX.EXE"_s);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    db().exec(u"DELETE FROM archivos"_s);
    addFile(u"RENOVEX_quelvar.EXE"_s, c.row, QDate(2025, 2, 3), u"12:00:00"_s);
    QFile::remove(path);
    // The copy is dated 2014-01-01, before the bound, so every case goes through a fetch and
    // reaches the signature checks.
    if (!c.local.isEmpty()) writeLocal(u"RENOVEX.EXE"_s, c.local, QDate(2014, 1, 1));
    // Each case starts without an error log, so the refusal text checked below must come from this
    // case.
    QFile::remove(kit::os::errorLogPath());
    // Kept to prove that a refused fetch leaves the copy in place untouched, its date included.
    const QDateTime before = QFileInfo(path).lastModified();
    ScriptedUser user;
    user.expectBox({.kind = Box::Run, .text = kFetching});
    EXPECT_TRUE(shell::refreshHelperFiles(dir)) << "start-up goes on";
    if (c.taken) {
      EXPECT_EQ(local(u"RENOVEX.EXE"_s), c.row);
      EXPECT_TRUE(QFileInfo(path).isExecutable());
    } else {
      EXPECT_EQ(local(u"RENOVEX.EXE"_s), c.local);
      EXPECT_EQ(QFileInfo(path).lastModified(), before);
      QFile logFile(kit::os::errorLogPath());
      const QString log = logFile.open(QIODevice::ReadOnly) ? QString::fromUtf8(logFile.readAll()) : QString();
      EXPECT_TRUE(log.contains(u"No se aceptó el archivo 'RENOVEX_quelvar.EXE'"_s)) << log.toStdString();
    }
    EXPECT_EQ(QDir(folder_.path()).entryList(QDir::Hidden | QDir::Files).filter(u".RENOVEX"_s), QStringList());
  }

  // Without the publisher's key no program is taken.
  qunsetenv("QUELVAR_UPDATE_PUBLICKEY");
  kit::os::reloadSettings();
  db().exec(u"DELETE FROM archivos"_s);
  addFile(u"RENOVEX_quelvar.EXE"_s, good, QDate(2025, 2, 3), u"12:00:00"_s);
  QFile::remove(path);
  {
    ScriptedUser user;
    user.expectBox({.kind = Box::Run, .text = kFetching});
    EXPECT_TRUE(shell::refreshHelperFiles(dir));
  }
  EXPECT_FALSE(QFileInfo::exists(path));

  // A row without contents is no file at all.
  for (const QString& name : {u"RENOVEX.EXE"_s, u"TOVARK.JPG"_s}) {
    SCOPED_TRACE(name.toStdString());
    setEnv("QUELVAR_FILES_HELPERS", name + u',' + name + u",10-20"_s);
    kit::os::reloadSettings();
    db().exec(u"DELETE FROM archivos"_s);
    addFile(name, QByteArray(), QDate(2025, 2, 3), u"12:00:00"_s);
    QFile::remove(folder_.filePath(name));
    ScriptedUser user;
    user.expectBox({.kind = Box::Run, .text = kFetching});
    user.expectBox({.kind = Box::Stop,
                    .text = u"No pudo descargarse el Archivo '"_s + name + u"', el Sistema se detendrá..."_s});
    EXPECT_FALSE(shell::refreshHelperFiles(dir));
    EXPECT_FALSE(QFileInfo::exists(folder_.filePath(name)));
  }
}

TEST_F(Startup, ACutOffTransferNeverReplacesTheFileItWasFetchedFor) {
  // The row says 49,500 bytes but holds fewer, as a cut-off upload would.
  addFile(u"TOVARK.JPG"_s, bytes(30000, 'J'), QDate(2025, 2, 1), u"10:20:30"_s, 49500);
  writeLocal(u"TOVARK.JPG"_s, bytes(100, 'o'));
  shell::resetState();
  shell::state().OSERVER = shell::CONNECTTO(db().params());
  ScriptedUser user;
  user.expectBox({.kind = Box::Run, .text = kFetching});
  user.expectBox({.kind = Box::Stop, .text = u"No pudo descargarse el Archivo 'TOVARK.JPG', el Sistema se detendrá..."_s});
  EXPECT_FALSE(shell::ACTUALIZA_ARCHIVO(folder_.filePath(u"TOVARK.JPG"_s), u"TOVARK.JPG"_s));
  EXPECT_EQ(local(u"TOVARK.JPG"_s), bytes(100, 'o'));
  EXPECT_EQ(QDir(folder_.path()).entryList(QDir::Hidden | QDir::Files),
            (QStringList{u"QUELVAR-arranque"_s, u"TOVARK.JPG"_s}));
  // A name with an apostrophe reaches the server escaped and simply has no row.
  EXPECT_FALSE(shell::ACTUALIZA_ARCHIVO_F(folder_.filePath(u"x"_s), u"o'brien.jpg"_s));
}

// Each bad list yields no value and a reason; each good one yields a value and an empty reason. An
// empty list and a trailing ';' are accepted. A missing bound, a name climbing out of the folder,
// a reversed range and an impossible date are refused.
TEST_F(Startup, TheHelperFileListSettingIsCheckedBeforeUse) {
  const std::vector<std::pair<QString, bool>> cases = {
      {shell::defaultHelperFiles(), true},
      {QString(), true},
      {u"LOGO.JPG,LOGO.JPG,10-20;"_s, true},
      {u"LOGO.JPG,LOGO.JPG"_s, false},
      {u"../LOGO.JPG,LOGO.JPG,10-20"_s, false},
      {u"LOGO.JPG,LOGO.JPG,20-10"_s, false},
      {u"LOGO.JPG,LOGO.JPG,31-02-2014"_s, false},
  };
  for (const auto& [text, valid] : cases) {
    QString why;
    EXPECT_EQ(shell::parseHelperFiles(text, &why).has_value(), valid) << text.toStdString();
    EXPECT_EQ(why.isEmpty(), valid) << text.toStdString();
  }
  // The default list has three entries; the third pairs RENOVEX.EXE with the RENOVEX_quelvar.EXE
  // row and the date bound 01-12-2014.
  const auto files = *shell::parseHelperFiles(shell::defaultHelperFiles());
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[2].local, u"RENOVEX.EXE"_s);
  EXPECT_EQ(files[2].row, u"RENOVEX_quelvar.EXE"_s);
  EXPECT_EQ(files[2].notBefore, QDate(2014, 12, 1));
}

// ---------------------------------------------------------------- versions

TEST(Versions, OnlyYearMonthAndDayCount) {
  const std::vector<std::tuple<QString, QString, bool>> cases = {
      {u"25.03.10.0"_s, u"25.03.10.0"_s, false},
      {u"25.03.11.0"_s, u"25.03.10.0"_s, true},
      {u"25.03.10.7"_s, u"25.03.10.0"_s, false},  // the copy installed from it
      {u"25.03.09.9"_s, u"25.03.10.0"_s, false},
      {u"26.01.01.0"_s, u"25.12.31.0"_s, true},
      {u"25.13.01.0"_s, u"25.03.10.0"_s, false},  // no such month: refused
      {u"versión nueva"_s, u"25.03.10.0"_s, false},
      {QString(), u"25.03.10.0"_s, false},
  };
  for (const auto& [published, running, newer] : cases)
    EXPECT_EQ(shell::newerVersion(published, running), newer) << published.toStdString();
  EXPECT_EQ(shell::versionDate(u"25.03.15.2"_s), QDate(2025, 3, 15));
  // Spaces in the folder become '%'.
  EXPECT_EQ(shell::helperFolderArgument(u"/opt/Program Files/Quelvar Aula/"_s), u"/opt/Program%Files/Quelvar%Aula/"_s);
}

// ---------------------------------------------------------------- sweep

TEST_F(Startup, TheSweepEndsStaleConnectionsOfTheListedAccountsOnly) {
  // The last four digits of the process id, zero-padded, make the account names of this run differ
  // from those of other runs.
  const QString n = QString::number(::getpid() % 10000).rightJustified(4, u'0');
  const QString prefix = u"s"_s + n;
  struct Account {
    QString name;
    bool killedFirst;   // idle beyond the short limit
    bool killedLater;   // the vendor's, beyond the long one
  };
  // One account per kind: the first prefix, product, update and vendor, plus one matching nothing,
  // which is never killed.
  const std::vector<Account> accounts = {
      {prefix + u"a"_s, true, true},
      {u"p"_s + n + u"prod"_s, true, true},
      {u"u"_s + n + u"upd"_s, true, true},
      {u"v"_s + n + u"ven"_s, false, true},
      {u"o"_s + n + u"otro"_s, false, false},
  };
  std::vector<std::unique_ptr<kit::db::Server>> connections;
  std::vector<unsigned long> ids;
  for (const Account& a : accounts) {
    // Each account opens its own connection without a default database. Its thread id is what the
    // process list is searched for later.
    db().exec(u"CREATE USER IF NOT EXISTS '"_s + a.name + u"'@'localhost'"_s);
    auto params = db().params();
    params.user = a.name;
    params.database.clear();
    connections.push_back(std::make_unique<kit::db::Server>());
    ASSERT_TRUE(connections.back()->connect(params)) << a.name.toStdString();
    ids.push_back(connections.back()->threadId());
  }
  // The client itself connects with an account of the first prefix.
  const QString own = prefix + u"c"_s;
  db().exec(u"CREATE USER IF NOT EXISTS '"_s + own + u"'@'localhost'"_s);
  // PROCESS lets the client's account see other accounts' connections in the process list, and
  // SUPER lets it kill them.
  db().exec(u"GRANT PROCESS, SUPER ON *.* TO '"_s + own + u"'@'localhost'"_s);
  auto params = db().params();
  params.user = own;
  params.database.clear();
  shell::resetState();
  shell::state().OSERVER = shell::CONNECTTO(params);
  ASSERT_TRUE(shell::connected());
  const unsigned long ownId = shell::OSERVER().threadId();

  shell::SweepAccounts sweep;
  sweep.prefix1 = prefix;
  // The second prefix matches none of the accounts; its quote only shows that the prefix is
  // escaped.
  sweep.prefix2 = u"t'"_s + n.left(3);  // escaped on its way into the statement
  sweep.product = accounts[1].name;
  sweep.update = accounts[2].name;
  sweep.vendor = accounts[3].name;

  auto present = [this](unsigned long id) {
    return db().scalar(u"SELECT COUNT(*) FROM information_schema.processlist WHERE ID="_s + QString::number(id)) == 1;
  };
  // A killed connection leaves the list a moment after KILL returns.
  auto alive = [&present](unsigned long id, bool expected) {
    // A connection expected to be gone is given up to 2 s to leave the list, since it goes a
    // moment after KILL returns.
    return expected ? present(id) : !QTest::qWaitFor([&] { return !present(id); }, 2000);
  };
  ScriptedUser user;
  // After 2.2 s every test connection has been idle longer than the 1 s limit and shorter than the
  // 4 s one.
  QTest::qWait(2200);
  // Three are killed at the short limit: the prefix, product and update accounts. The vendor
  // account waits for the long limit, and the client's own connection is spared although it
  // matches the prefix.
  EXPECT_EQ(shell::sweepStaleConnections(sweep, 1, 4), 3);
  for (size_t i = 0; i < accounts.size(); ++i)
    EXPECT_EQ(alive(ids[i], !accounts[i].killedFirst), !accounts[i].killedFirst) << accounts[i].name.toStdString();
  EXPECT_TRUE(alive(ownId, true)) << "never the client's own connection";
  // TIME counts whole seconds: more than 4 once 5 have passed.
  QTest::qWait(3000);
  // About 5.2 s idle now, past the 4 s limit, so the vendor account's connection is the one
  // killed.
  EXPECT_EQ(shell::sweepStaleConnections(sweep, 1, 4), 1);
  for (size_t i = 0; i < accounts.size(); ++i)
    EXPECT_EQ(alive(ids[i], !accounts[i].killedLater), !accounts[i].killedLater) << accounts[i].name.toStdString();
  EXPECT_TRUE(alive(ownId, true));

  // Without any account setting there is no sweep at all.
  const quint64 before = shell::OSERVER().statementCount();
  // With every account field empty, nothing is sent: the statement count stays where it was.
  EXPECT_EQ(shell::sweepStaleConnections(shell::SweepAccounts{}), 0);
  EXPECT_EQ(shell::OSERVER().statementCount(), before);
  // Ends the client's connection before its account and the test accounts are dropped.
  shell::resetState();
  for (const Account& a : accounts) db().exec(u"DROP USER '"_s + a.name + u"'@'localhost'"_s);
  db().exec(u"DROP USER '"_s + own + u"'@'localhost'"_s);
}

// ---------------------------------------------------------------- exit

TEST_F(Startup, LeavingWritesExactlyTheUsageLogRowSignInOpened) {
  // Two rows already open from earlier uses must come through the exit unchanged.
  db().exec(u"INSERT INTO semaforo_quelvar (CODIGO, USO_DIA_D, USO_HORA_D, USANDO, VERSION) VALUES "
            u"('11111111','01-03-2026','07:00:00','S','25.01.01.0'),('22222222','01-03-2026','07:30:00','S','25.01.01.0')"_s);
  signInAndLeave();
  ScriptedUser user;
  // Leaving through the menu asks for confirmation; answering Yes lets the exit bookkeeping run.
  user.expectBox({.kind = Box::YesNo, .text = u"Realmente desea salir del Sistema?"_s, .answer = Answer::Yes});
  shell::MAIN(program_);
  EXPECT_EQ(signIns_, 1);
  // Today's date in the dd-mm-yyyy form the table stores, taken from the server's own clock.
  const QString today = db().text(u"SELECT DATE_FORMAT(NOW(),'%d-%m-%Y')"_s);
  // USO_HORA_H IS NULL comes back as 1 or 0, so the checks can see whether an end time was written
  // without knowing its value.
  const auto rows = db().rows(u"SELECT CODIGO, USANDO, USO_DIA_H, USO_HORA_H IS NULL FROM semaforo_quelvar ORDER BY sql_rowid"_s);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], (QStringList{u"11111111"_s, u"S"_s, u"NULL"_s, u"1"_s}));
  EXPECT_EQ(rows[1], (QStringList{u"22222222"_s, u"S"_s, u"NULL"_s, u"1"_s}));
  // Only the row that sign-in opened is closed: USANDO cleared, today as its end day, an end time
  // set.
  EXPECT_EQ(rows[2], (QStringList{u"20111222"_s, u"NULL"_s, today, u"0"_s}));
  EXPECT_FALSE(shell::connected()) << "the connection ends at exit";
}

// A failed sign-in opens no row and leaves mPUNTEROSEMAFORO unset, so the exit has nothing to
// close.
TEST_F(Startup, NothingIsWrittenAtExitWhenSignInOpenedNoRow) {
  db().exec(u"INSERT INTO semaforo_quelvar (CODIGO, USANDO) VALUES ('11111111','S')"_s);
  refuseSignIn();
  ScriptedUser user;
  shell::MAIN(program_);
  EXPECT_EQ(signIns_, 1);
  EXPECT_EQ(db().rows(u"SELECT USANDO, USO_DIA_H FROM semaforo_quelvar"_s).front(), (QStringList{u"S"_s, u"NULL"_s}));
}

TEST_F(Startup, AfterTheKeepAliveGaveUpTheRowStaysOpen) {
  // An account of its own, so that dropping it makes reconnecting impossible.
  const QString account = u"kas_"_s + QString::number(::getpid());
  db().exec(u"CREATE USER '"_s + account + u"'@'localhost'"_s);
  db().exec(u"GRANT ALL ON "_s + db().name() + u".* TO '"_s + account + u"'@'localhost'"_s);
  setEnv("QUELVAR_CENTRAL_USER", account);
  kit::os::reloadSettings();
  ManualClock clock;
  ScriptedUser user;
  shell::registerFeature(u"ACCESO"_s, [&](int) {
    auto& s = shell::OSERVER();
    s.insert(u"semaforo_quelvar"_s, {u"CODIGO"_s, u"USANDO"_s}, {u"20111222"_s, u"S"_s});
    shell::OMAIN().mPUNTEROSEMAFORO = qlonglong(s.lastInsertId());
    // Once sign-in has returned: drop the account, kill the client's connection, and move the test
    // clock on 135,000 ms so that the keep-alive's waits run out.
    QTimer::singleShot(0, [&] {
      db().exec(u"DROP USER '"_s + account + u"'@'localhost'"_s);
      db().exec(u"KILL "_s + QString::number(shell::OSERVER().threadId()));
      clock.advance(135'000);
    });
    return true;
  });
  // The loss is told once (the connection could not be opened again), not once per try.
  user.expectBox({.kind = Box::Stop, .caption = u"Error: 1045"_s});
  user.expectBox({.kind = Box::Info, .text = shell::keepAliveLostText()});
  shell::MAIN(program_);
  user.verifyDone();
  // With the connection lost, the exit writes nothing, so the row sign-in opened stays open.
  EXPECT_EQ(db().rows(u"SELECT USANDO, USO_DIA_H FROM semaforo_quelvar"_s).front(), (QStringList{u"S"_s, u"NULL"_s}));
}

// ---------------------------------------------------------------- one copy

TEST_F(Startup, ASecondCopyBringsTheRunningOneForwardAndEndsWithoutConnecting) {
  // The second copy is the real program under the same name, started while
  // this one runs. Had it gone on to connect, the wrong password would hold
  // it at the error box, and it would not end.
  QTemporaryDir other;
  // The copy gets the same file name as program_ but lives in another folder.
  const QString second = other.filePath(QFileInfo(program_).fileName());
  ASSERT_TRUE(QFile::copy(QStringLiteral(QUELVAR_PROGRAM), second));
  // The copied file may lack the owner's execute bit, which starting it as a process needs.
  QFile::setPermissions(second, QFile::permissions(second) | QFileDevice::ExeOwner);
  ScriptedUser user;
  bool raised = false;
  int exitCode = -1;
  bool ended = false;
  shell::registerFeature(u"ACCESO"_s, [&](int) {
    QWidget* window = shell::OMAIN().oWnd;
    // Minimized first so that a later restore shows the running copy was brought forward.
    window->showMinimized();
    QProcess copy;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A wrong password: a copy that went on to connect would stop at the error box and never end.
    env.insert(u"QUELVAR_CENTRAL_PASSWORD"_s, u"mala"_s);
    // The offscreen platform lets the second copy run without a display.
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    copy.setProcessEnvironment(env);
    copy.start(second, {});
    EXPECT_TRUE(copy.waitForStarted(5000));
    QElapsedTimer waited;
    waited.start();
    while (copy.state() != QProcess::NotRunning && waited.elapsed() < 10000) QTest::qWait(20);
    ended = copy.state() == QProcess::NotRunning;
    // A copy still running after 10 s is killed so the test cannot hang; "ended" stays false and
    // the test fails.
    if (!ended) {
      copy.kill();
      copy.waitForFinished();
    }
    exitCode = copy.exitCode();
    raised = QTest::qWaitFor([window] { return !window->isMinimized(); }, 3000);
    // Returning false ends this start-up once the checks have been gathered.
    return false;
  });
  shell::MAIN(program_);
  EXPECT_TRUE(ended) << "the second copy did not end by itself";
  EXPECT_EQ(exitCode, 0);
  EXPECT_TRUE(raised) << "the running copy's window was not restored";
}

}  // namespace
