// The client through an outage of its central database, on the program's
// own paths: the demo school on a server of the test's own that stops and
// starts again while the teacher works. A connection whose reopening
// failed is still the teacher's: the next save is done and every screen
// that reads first opens once the server is back, with no restart; left
// down, the keep-alive of the main window ends the client after its ten
// tries, and nothing was half-stored.
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QTest>

#include <gtest/gtest.h>

#include "attendance/attendance.h"
#include "database.h"
#include "enrolment/views.h"
#include "exams/acts.h"
#include "gradebook/gradebook.h"
#include "gradeentry/modicali.h"
#include "kit/gui/ending.h"
#include "kit/gui/grid.h"
#include "own_server.h"
#include "scripted_user.h"
#include "shell/features.h"
#include "shell/mainwindow.h"
#include "shell/session.h"
#include "shell/state.h"
#include "signin/account.h"
#include "staff/directory.h"
#include "staff/notices.h"
#include "students/students.h"

using namespace Qt::StringLiterals;
using testsupport::Box;
using testsupport::DialogDriver;
using testsupport::ScriptedUser;

namespace {

const QString kDatabase = u"demo"_s;
const QString kAccount = u"maestro"_s;
const QString kPassword = u"clave-de-prueba"_s;
const QString kPerez = u"23444555"_s, kGomez = u"20111222"_s;

class Outage : public ::testing::Test {
 protected:
  void SetUp() override {
    QApplication::setQuitOnLastWindowClosed(false);
    own_ = servers_.add();
    ASSERT_TRUE(servers_.start());
    // The demo school, and the teachers' account (one the server's clock
    // setting below applies to, as it does to every account without the
    // right to skip it).
    kit::db::Server admin;
    admin.setErrorHandler([](const kit::db::Error& e) {
      ADD_FAILURE() << "administrative statement failed: " << e.number << " " << e.text.toStdString();
    });
    ASSERT_TRUE(admin.connect(own_->params()));
    admin.execute(u"CREATE DATABASE "_s + kDatabase + u" CHARACTER SET latin1 COLLATE latin1_spanish_ci"_s);
    admin.execute(u"USE "_s + kDatabase);
    for (const char* script : {QUELVAR_SOURCE_DIR "/db/schema.sql", QUELVAR_SOURCE_DIR "/db/demo.sql"}) {
      QFile f(QString::fromUtf8(script));
      ASSERT_TRUE(f.open(QIODevice::ReadOnly));
      for (const QString& statement : testsupport::splitScript(QString::fromUtf8(f.readAll())))
        ASSERT_TRUE(admin.execute(statement)) << statement.left(80).toStdString();
    }
    admin.execute(u"CREATE USER '"_s + kAccount + u"'@'127.0.0.1' IDENTIFIED BY '"_s + kPassword + u"'"_s);
    admin.execute(u"GRANT ALL ON "_s + kDatabase + u".* TO '"_s + kAccount + u"'@'127.0.0.1'"_s);
    admin.end();
    ASSERT_TRUE(pinClock());

    shell::resetState();
    kit::gui::restartProgram();
    clock_ = std::make_unique<testsupport::ManualClock>();
    freshUser();
    shell::OMAIN().mESPERADORT = shell::OMAIN().mESPERADORP = kit::gui::now();
    shell::state().OSERVER = shell::CONNECTTO(params());
    ASSERT_TRUE(shell::connected());
    shell::state().MVERSION = u"26.12.15.0"_s;
    shell::clearFeatures();
    gradebook::registerFeatures();
    gradeentry::install();
    attendance::install();
    students::registerFeatures();
    enrolment::registerFeatures();
    exams::registerFeatures();
    shell::registerFeature(u"CARGANOVEDADES"_s, [](int) { return staff::CARGANOVEDADES(), true; });
    shell::registerFeature(u"BASEDOCENTES"_s, [](int) { return staff::BASEDOCENTES(), true; });
    shell::registerFeature(u"CONSUEMAILS"_s, [](int) { return staff::CONSUEMAILS(), true; });
    window_ = std::make_unique<shell::MainWindow>();
    window_->show();
    kit::gui::setMainWindow(window_.get());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  }
  void TearDown() override {
    user_.reset();
    kit::gui::setMainWindow(nullptr);
    window_.reset();
    shell::clearFeatures();
    shell::resetState();
    kit::gui::restartProgram();
    clock_.reset();
  }

  kit::db::ConnectParams params() const {
    kit::db::ConnectParams p = own_->params();
    p.user = kAccount;
    p.password = kPassword;
    p.database = kDatabase;
    return p;
  }
  // Every session of the teachers' account reads the server's clock at the
  // demo's working date (the server forgets the setting when it stops).
  bool pinClock() {
    kit::db::Server admin;
    return admin.connect(own_->params()) &&
           admin.execute(u"SET GLOBAL init_connect=\"SET timestamp=UNIX_TIMESTAMP('2026-12-15 10:00:00')\""_s);
  }
  bool stopServer() { return servers_.stop(own_); }
  bool startServer() { return servers_.start() && pinClock(); }
  // The teacher signed in on the demo's working date.
  void signIn(const QString& document, const QString& name) {
    ASSERT_TRUE(signin::readStaffRow(document));
    shell::OMAIN().mDOCU = document;
    shell::OMAIN().mPROFE = name;
    shell::state().FECHASIS = QDate(2026, 12, 15);
    shell::state().signedIn = true;
  }
  // A statement of the teacher's whose session the stopped server has
  // ended: no session opens, and that is told once.
  void loseTheConnection() {
    ASSERT_TRUE(stopServer());
    user_->expectBox({.kind = Box::Stop});
    EXPECT_FALSE(shell::CALCULADIAYHORA());
    user_->verifyDone();
    ASSERT_EQ(shell::OSERVER().link(), kit::db::Server::Link::Lost);
  }
  // A teacher who reads past the schools' notices the grades mode shows first.
  void freshUser() {
    user_.reset();
    user_ = std::make_unique<ScriptedUser>();
    user_->wheneverDialog(u"MENSAJE"_s, [](DialogDriver& d) { d.escape(); });
  }
  void menu(const QString& entry) {
    QAction* action = window_->menuAction(entry);
    ASSERT_TRUE(action) << entry.toStdString();
    action->trigger();
  }
  // A grade of the grade book's first line (NÚÑEZ, subject 203), as stored.
  QString stored(const QString& column) {
    kit::db::Server admin;
    EXPECT_TRUE(admin.connect(own_->params()));
    return admin
        .query(u"SELECT "_s + column + u" FROM "_s + kDatabase +
               u".medio WHERE colegio='0001' AND codigo='50612384' AND materia='L203'"_s)
        ->value(0)
        .toString();
  }

  testsupport::OwnServers servers_;
  testsupport::OwnServer* own_ = nullptr;
  std::unique_ptr<testsupport::ManualClock> clock_;
  std::unique_ptr<ScriptedUser> user_;
  std::unique_ptr<shell::MainWindow> window_;
};

// The grade book's first line, PÉREZ's subject 203: its grade entry dialog
// of the first student, NÚÑEZ, as the grade book opens it.
void throughTheGradeBook(ScriptedUser& user, std::function<void(DialogDriver&)> inEntry) {
  user.onDialog(u"SELECCION"_s, [&user, inEntry](DialogDriver& d) {
    user.onDialog(u"BROWMATE"_s, [&user, inEntry](DialogDriver& b) {
      user.onDialog(u"REG_CAL_MEDIO_NUMEROS"_s, inEntry);
      auto* grid = b.control<kit::gui::Grid>(999);
      grid->goTo(0);
      grid->setFocus();
      b.key(Qt::Key_Return);
      if (b.isOpen()) b.escape();
    });
    d.control<kit::gui::Grid>(101)->setFocus();
    d.key(Qt::Key_Return);
    if (d.isOpen()) d.escape();
  });
}

// The server stops under the open grade entry: the save finds its session
// gone and no server to open another, and fails with its one box, storing
// nothing. Pressed again once the server is back, the same save is done.
TEST_F(Outage, ASaveThatFoundItsSessionGoneIsDoneOnceTheServerIsBack) {
  signIn(kPerez, u"PÉREZ, CARLOS ALBERTO"_s);
  const QString before = stored(u"e3_1"_s);
  ASSERT_NE(before, u"8.00"_s);
  bool entered = false;
  throughTheGradeBook(*user_, [&](DialogDriver& e) {
    entered = true;
    ASSERT_TRUE(stopServer());
    e.retype(301, u"8"_s);
    e.key(Qt::Key_Tab);
    user_->expectBox({.kind = Box::Stop, .text = shell::saveFailedText()});
    e.press(4001);
    user_->verifyDone();
    ASSERT_TRUE(e.isOpen()) << "a failed save keeps what the teacher typed";
    ASSERT_TRUE(startServer());
    EXPECT_EQ(stored(u"e3_1"_s), before) << "the failed save stored nothing";
    e.press(4001);
    EXPECT_TRUE(e.waitClosed()) << "the save pressed again is done";
    if (e.isOpen()) e.escape();
  });
  menu(u"&Comenzar a registrar calificaciones..."_s);
  user_->verifyDone();
  EXPECT_TRUE(entered);
  EXPECT_EQ(stored(u"e3_1"_s), u"8.00"_s);
  EXPECT_EQ(shell::OSERVER().link(), kit::db::Server::Link::Open);
}

// Every screen that reads before it shows opens as it would have, after a
// statement that found the server gone, once the server is back.
struct ScreenCase {
  const char* name;
  QString document, teacher;
  QString entry;                        // of the menu
  QStringList dialogs;                  // as they open, each the step into the next
  std::vector<testsupport::ExpectedBox> boxes;
};

TEST_F(Outage, EveryScreenThatReadsFirstOpensOnceTheServerIsBack) {
  const QString perez = u"PÉREZ, CARLOS ALBERTO"_s, gomez = u"GÓMEZ, MARÍA LAURA"_s;
  const std::vector<ScreenCase> cases{
      {"grade book", kPerez, perez, u"&Comenzar a registrar calificaciones..."_s, {u"SELECCION"_s, u"BROWMATE"_s}, {}},
      {"attendance", kPerez, perez, u"&Comenzar a registrar ausentismo y sanciones..."_s,
       {u"SELECCION"_s, u"INASISTENCIAS"_s}, {}},
      {"teachers", kPerez, perez, u"Cons&ulta Base general de Docentes..."_s, {u"DOCENTES"_s}, {}},
      {"schools' mail", kPerez, perez, u"Cons&ulta eMails de Establecimientos..."_s, {u"EMAILS"_s}, {}},
      {"exam acts", kPerez, perez, u"Registración de Calificaciones de los Exámenes..."_s, {u"ACTAS_EXAMEN"_s}, {}},
      {"students", kGomez, gomez, u"&Alta y modificación de Alumnos..."_s, {u"AM_ALUMNOS"_s},
       // The enrolment's term, read at its button.
       {{.kind = Box::Stop,
         .text = u"No podrá realizar el proceso de Matriculación, el proceso se encuentra bloqueado por FUERA DE "
                 u"TÉRMINO!"_s}}},
      {"notices", kGomez, gomez, u"Not&icias..."_s, {u"CONSULNOTICIAS"_s}, {}},
      {"exam timetable", kGomez, gomez, u"Cons&ulta los Horarios de Exámenes en los Establecimientos..."_s,
       {u"BROW_GENERICO"_s}, {{.kind = Box::Run, .text = u"Aguarde...consultando las Mesas de Exámenes relacionadas!"_s}}},
  };
  for (const ScreenCase& c : cases) {
    SCOPED_TRACE(c.name);
    freshUser();
    signIn(c.document, c.teacher);
    ASSERT_NO_FATAL_FAILURE(loseTheConnection());
    ASSERT_TRUE(startServer());
    for (int k = 0; k < c.dialogs.size(); ++k) {
      const bool last = k + 1 == c.dialogs.size();
      user_->onDialog(c.dialogs[k], [last, resource = c.dialogs[k]](DialogDriver& d) {
        if (!last) {
          d.control<kit::gui::Grid>(101)->setFocus();
          d.key(Qt::Key_Return);
        } else if (resource == u"AM_ALUMNOS"_s) {
          d.press(106);
        }
        if (d.isOpen()) d.escape();
      });
    }
    for (const auto& box : c.boxes) user_->expectBox(box);
    menu(c.entry);
    user_->verifyDone();
    EXPECT_EQ(user_->dialogs(), c.dialogs);
    EXPECT_EQ(shell::OSERVER().link(), kit::db::Server::Link::Open);
  }
}

// The main window's keep-alive pings a connection whose reopening failed:
// a server back during its tries is the teacher's again, with no box; left
// down, after its ten failed tries the keep-alive tells the teacher and ends
// the client. The save tried meanwhile failed and stored nothing.
TEST_F(Outage, TheKeepAliveOpensALostConnectionAndEndsTheClientOnlyAfterItsTries) {
  shell::TIRAPING(window_.get());
  signIn(kPerez, u"PÉREZ, CARLOS ALBERTO"_s);
  const QString before = stored(u"e3_1"_s);
  throughTheGradeBook(*user_, [&](DialogDriver& e) {
    ASSERT_TRUE(stopServer());
    e.retype(301, before == u"8.00"_s ? u"7"_s : u"8"_s);
    e.key(Qt::Key_Tab);
    user_->expectBox({.kind = Box::Stop, .text = shell::saveFailedText()});
    e.press(4001);
    user_->verifyDone();
    e.press(4002);
    if (e.isOpen()) e.escape();
  });
  menu(u"&Comenzar a registrar calificaciones..."_s);
  user_->verifyDone();
  ASSERT_EQ(shell::OSERVER().link(), kit::db::Server::Link::Lost);

  // The server starts again between two of the tries.
  bool started = false;
  const qint64 lastPing = shell::OMAIN().mESPERADORP;
  QTimer::singleShot(1'200, [&] { started = startServer(); });
  clock_->advance(135'000);
  EXPECT_TRUE(started);
  user_->verifyDone();
  EXPECT_FALSE(kit::gui::ending());
  EXPECT_EQ(shell::OSERVER().link(), kit::db::Server::Link::Open);
  EXPECT_NE(shell::OMAIN().mESPERADORP, lastPing) << "the keep-alive pinged";
  EXPECT_EQ(stored(u"e3_1"_s), before);

  // Left down: the loss is told once, the ten tries take their nine pauses.
  ASSERT_TRUE(stopServer());
  user_->expectBox({.kind = Box::Stop});
  user_->expectBox({.kind = Box::Info, .text = shell::keepAliveLostText(), .caption = u"Información"_s});
  QElapsedTimer tries;
  tries.start();
  clock_->advance(135'000);
  user_->verifyDone();
  EXPECT_GE(tries.elapsed(), (shell::kKeepAliveTries - 1) * shell::kKeepAlivePauseMs);
  EXPECT_TRUE(kit::gui::ending());
  EXPECT_FALSE(window_->isVisible());
  EXPECT_EQ(shell::OSERVER().link(), kit::db::Server::Link::Ended);
  ASSERT_TRUE(startServer());
  EXPECT_EQ(stored(u"e3_1"_s), before);
}

}  // namespace
