// The database session on the real test server: MIERROR's texts and
// captions, the session statements, the save pattern, the server clock and
// the keep-alive.
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <stdexcept>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "bench/proxy.h"
#include "database.h"
#include "kit/gui/ending.h"
#include "ports.h"
#include "scripted_user.h"
#include "shell/session.h"
#include "shell/state.h"

using namespace Qt::StringLiterals;
using testsupport::Box;
using testsupport::ManualClock;
using testsupport::ScriptedUser;

namespace {

class Session : public testsupport::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    shell::resetState();
    kit::gui::restartProgram();
  }
  void TearDown() override {
    shell::resetState();
    DbTest::TearDown();
  }
  void openClient() {
    shell::state().OSERVER = shell::CONNECTTO(db().params());
    ASSERT_TRUE(shell::connected());
  }
};

TEST_F(Session, EachErrorNumberHasItsTextAndCaption) {
  const QString generic = u"Error de conexión con la Base de Datos!"_s;
  const std::vector<std::pair<unsigned, QString>> cases = {
      {1045, u"No está definido el Usuario de la Base de Datos!"_s},
      {1054, u"No encuentra uno o uno de los campos en la tabla!"_s},
      {1064, u"Error en la escritura de la sentencia!"_s},
      {1146, u"El nombre de la tabla ingresada, no existe en la Base de Datos!"_s},
      {2003, u"Se ha producido un error en la conexión con la Base de Datos de Internet!\r\n\r\nPuede deberse a:\r\n- "
             u"Corte en el Servicio de Internet en Tovark\r\n- Mantenimiento en la Base de Datos del Sistema\r\n- "
             u"Apagado del Servidor por cuestiones climáticas\r\n\r\nEstamos trabajando para reestablecer el "
             u"servicio...\r\nSepa disculparnos por las molestias ocasionadas!"_s},
      {2013, u"Se ha perdido la conexión con la Base de Datos, verifique la conexión a Internet y reinicie el sistema!"_s},
      {9012, u"Error en la grabación de datos de la tabla!"_s},
      {1213, shell::writeConflictText()},
      {1062, generic},
      {9001, generic},
  };
  ScriptedUser user;
  for (const auto& [number, text] : cases)
    user.expectBox({.kind = Box::Stop, .text = text, .caption = u"Error: "_s + QString::number(number)});
  for (const auto& [number, text] : cases) shell::MIERROR(kit::db::Error{number, u"detalle"_s}, true);
  // Silenced (the update connection): nothing at all.
  shell::MIERROR(kit::db::Error{1146, u"detalle"_s}, false);
  EXPECT_EQ(user.boxes().size(), cases.size());
}

TEST_F(Session, FailedStatementsOnTheClientConnectionAreToldOnceEach) {
  openClient();
  ScriptedUser user;
  user.expectBox({.kind = Box::Stop, .text = u"El nombre de la tabla ingresada, no existe en la Base de Datos!"_s,
                  .caption = u"Error: 1146"_s});
  user.expectBox({.kind = Box::Stop, .text = u"Error en la escritura de la sentencia!"_s, .caption = u"Error: 1064"_s});
  user.expectBox({.kind = Box::Stop, .text = u"No encuentra uno o uno de los campos en la tabla!"_s,
                  .caption = u"Error: 1054"_s});
  user.expectBox({.kind = Box::Stop, .text = u"Error en la grabación de datos de la tabla!"_s,
                  .caption = u"Error: 9012"_s});
  auto& server = shell::OSERVER();
  EXPECT_FALSE(server.query(u"SELECT * FROM no_existe"_s)->ok());
  EXPECT_FALSE(server.execute(u"SELEC 1"_s));
  EXPECT_FALSE(server.query(u"SELECT columna_inexistente FROM permiso"_s)->ok());
  const quint64 before = server.statementCount();
  EXPECT_FALSE(server.update(u"semaforo_quelvar"_s, {u"USANDO"_s, u"NO_HAY"_s}, {u"S"_s, u"x"_s}, u"sql_rowid=1"_s));
  EXPECT_LE(server.statementCount() - before, 1u) << "the update never reaches the server";
  // The failure did not end the connection: the next statement runs.
  EXPECT_TRUE(server.execute(u"SET @x=1"_s));
}

TEST_F(Session, AWrongAccountGivesNoConnection) {
  ScriptedUser user;
  user.expectBox({.kind = Box::Stop, .text = u"No está definido el Usuario de la Base de Datos!"_s,
                  .caption = u"Error: 1045"_s});
  auto params = db().params();
  params.user = u"nadie_"_s + QString::number(::getpid());
  params.password = u"mala"_s;
  EXPECT_EQ(shell::CONNECTTO(params), nullptr);
}

TEST_F(Session, SessionStatementsAreInForceOnANewConnection) {
  openClient();
  auto q = shell::OSERVER().query(
      u"SELECT @@session.wait_timeout AS w, @@session.interactive_timeout AS i, @@session.sql_big_selects AS b, "
      u"@lower_case_table_names AS l, @@session.lc_time_names AS t"_s);
  ASSERT_TRUE(q->ok());
  EXPECT_EQ(q->value(u"w"_s).toInt(), 86400);
  EXPECT_EQ(q->value(u"i"_s).toInt(), 28880);
  EXPECT_EQ(q->value(u"b"_s).toInt(), 1);
  EXPECT_EQ(q->value(u"l"_s).toInt(), 1);
  EXPECT_EQ(q->value(u"t"_s).toString(), u"es_ES"_s);
}

TEST_F(Session, AFailingThirdSessionStatementStopsTheRestAndGivesNoConnection) {
  for (bool show : {true, false}) {
    SCOPED_TRACE(show ? "central" : "update");
    ScriptedUser user;
    if (show) user.expectBox({.kind = Box::Stop, .caption = u"Error: 9015"_s});  // the failure itself
    user.expectBox({.kind = Box::Stop, .text = u"Error al intentar establecer sql_big_selects=1"_s,
                    .caption = u"Error"_s});
    auto server = std::make_unique<kit::db::Server>();
    server->injectFault(kit::db::Server::Fault::Fail, 3);
    EXPECT_EQ(shell::CONNECTTO(std::move(server), db().params(), show), nullptr);
    user.verifyDone();
    EXPECT_EQ(user.boxes().size(), show ? 2u : 1u) << "nothing follows the session message";
  }
}

// The first session ended by the server while the session statements run
// (before they arrive, or once they ran with their answer lost): that is
// no refusal of theirs, and no box of theirs shows; the kit opens another
// session, and it has them in force.
TEST_F(Session, AFirstSessionLostWhileItsStatementsRunIsOpenedAgainWithoutABox) {
  for (const auto fault : {kit::db::Server::Fault::SessionEnded, kit::db::Server::Fault::LoseAnswer}) {
    SCOPED_TRACE(fault == kit::db::Server::Fault::SessionEnded ? "ended before them" : "their answer lost");
    ScriptedUser user;
    auto server = std::make_unique<kit::db::Server>();
    server->injectNextSessionFault(fault, 1);
    shell::state().OSERVER = shell::CONNECTTO(std::move(server), db().params());
    ASSERT_TRUE(shell::connected());
    EXPECT_FALSE(shell::OSERVER().faultArmed()) << "the first session was lost";
    EXPECT_TRUE(user.boxes().empty());
    EXPECT_EQ(shell::OSERVER().query(u"SELECT @@session.wait_timeout"_s)->value(0).toInt(), 86400);
  }
}

TEST_F(Session, ServerClockSetsTheWorkingDate) {
  openClient();
  shell::state().FECHASIS = QDate(2001, 1, 1);
  QString time;
  ASSERT_TRUE(shell::CALCULADIAYHORA(&time));
  const auto now = db().rows(u"SELECT DATE_FORMAT(NOW(),'%Y-%m-%d'), DATE_FORMAT(NOW(),'%H:%i:%s')"_s).front();
  EXPECT_EQ(shell::state().FECHASIS, QDate::fromString(now[0], u"yyyy-MM-dd"_s));
  EXPECT_EQ(time.size(), 8);
  EXPECT_TRUE(QTime::fromString(time, u"hh:mm:ss"_s).isValid());
}

class SavePattern : public Session {
 protected:
  void SetUp() override {
    Session::SetUp();
    db().exec(u"INSERT INTO semaforo_quelvar (sql_rowid, CODIGO, USANDO) VALUES (1,'A','S'),(2,'B','S'),(3,'C','S')"_s);
    openClient();
  }
  bool write(int row) {
    return shell::OSERVER().update(u"semaforo_quelvar"_s, {u"USANDO"_s}, {u"N"_s},
                                   u"sql_rowid="_s + shell::CLIPVALUE2SQL(row));
  }
  QString usando() { return db().text(u"SELECT GROUP_CONCAT(USANDO ORDER BY sql_rowid SEPARATOR '') FROM semaforo_quelvar"_s); }
};

TEST_F(SavePattern, ARunTimeErrorAfterTwoOfThreeUpdatesRollsBothBackAndTellsOnce) {
  ScriptedUser user;
  user.expectBox({.kind = Box::Stop, .text = shell::saveFailedText(), .caption = u"Atención"_s});
  const bool saved = shell::saveInTransaction([this] {
    write(1);
    write(2);
    throw std::runtime_error("fallo del código de la grabación");
    return write(3);
  });
  EXPECT_FALSE(saved);
  EXPECT_EQ(usando(), u"SSS"_s);
  EXPECT_EQ(user.boxes().size(), 1u);
}

// The failed statement's own error box does not come on top of the save's
// message: the user reads one message.
TEST_F(SavePattern, AFailedStatementRollsTheWholeSaveBackAndTellsOnce) {
  ScriptedUser user;
  user.expectBox({.kind = Box::Stop, .text = shell::saveFailedText(), .caption = u"Atención"_s});
  const bool saved = shell::saveInTransaction([this] {
    write(1);
    shell::OSERVER().injectFault(kit::db::Server::Fault::Fail, 1);
    write(2);
    write(3);
    return true;
  });
  EXPECT_FALSE(saved);
  EXPECT_EQ(usando(), u"SSS"_s);
  user.verifyDone();
  EXPECT_EQ(user.boxes().size(), 1u);
  // Outside a save an error still shows its box.
  user.expectBox({.kind = Box::Stop, .caption = u"Error: 1146"_s});
  EXPECT_FALSE(shell::OSERVER().execute(u"SELECT * FROM no_existe"_s));
  user.verifyDone();
}

// A value the database cannot store names its character: that message is
// the one the save shows.
TEST_F(SavePattern, AValueTheDatabaseCannotStoreIsTheOneMessage) {
  ScriptedUser user;
  user.expectBox({.kind = Box::Stop, .caption = shell::MIERROR_CAPTION(kit::db::kNotRepresentable)});
  const bool saved = shell::saveInTransaction([this] {
    write(1);
    return shell::OSERVER().update(u"semaforo_quelvar"_s, {u"CODIGO"_s}, {u"Ω"_s}, u"sql_rowid=2"_s);
  });
  EXPECT_FALSE(saved);
  EXPECT_EQ(usando(), u"SSS"_s);
  user.verifyDone();
  ASSERT_EQ(user.boxes().size(), 1u);
  EXPECT_TRUE(user.boxes()[0].text.contains(u"Ω"_s)) << user.boxes()[0].text.toStdString();
}

TEST_F(SavePattern, ASaveWithoutErrorsIsCommittedSilently) {
  ScriptedUser user;
  EXPECT_TRUE(shell::saveInTransaction([this] { return write(1) && write(3); }));
  EXPECT_EQ(usando(), u"NSN"_s);
  EXPECT_TRUE(user.boxes().empty());
}

// Writes that find a reason not to save: what they wrote is rolled back and
// nothing is shown (the caller says why); a refusal after a failed statement
// is a failure, told once.
TEST_F(SavePattern, ARefusedSaveRollsBackSilentlyUnlessAStatementFailed) {
  using shell::SaveOutcome;
  ScriptedUser user;
  EXPECT_EQ(shell::saveOrRefuse(shell::OSERVER(), [this] { return write(1) ? SaveOutcome::Refused : SaveOutcome::Failed; }),
            SaveOutcome::Refused);
  EXPECT_EQ(usando(), u"SSS"_s);
  EXPECT_TRUE(user.boxes().empty());

  user.expectBox({.kind = Box::Stop, .text = shell::saveFailedText(), .caption = u"Atención"_s});
  EXPECT_EQ(shell::saveOrRefuse(shell::OSERVER(),
                                [this] {
                                  write(1);
                                  shell::OSERVER().injectFault(kit::db::Server::Fault::Fail, 1);
                                  write(2);
                                  return SaveOutcome::Refused;
                                }),
            SaveOutcome::Failed);
  EXPECT_EQ(usando(), u"SSS"_s);
  user.verifyDone();
  EXPECT_EQ(user.boxes().size(), 1u);
}

// The reads a save makes before its transaction: a failed read, or one
// that met a lost connection, is the save's one message; inside a save it
// adds none of its own.
TEST_F(SavePattern, AFailedReadBeforeTheSaveIsItsOneMessage) {
  const auto read = [] { return shell::OSERVER().query(u"SELECT CODIGO FROM semaforo_quelvar"_s)->ok(); };
  for (const auto fault : {kit::db::Server::Fault::Fail, kit::db::Server::Fault::Drop}) {
    ScriptedUser user;
    user.expectBox({.kind = Box::Stop, .text = shell::saveFailedText(), .caption = u"Atención"_s});
    shell::OSERVER().injectFault(fault, 1);
    EXPECT_FALSE(shell::readForSave(read));
    user.verifyDone();
    EXPECT_EQ(user.boxes().size(), 1u);
  }
  ScriptedUser user;
  EXPECT_TRUE(shell::readForSave(read));
  user.expectBox({.kind = Box::Stop, .text = shell::saveFailedText(), .caption = u"Atención"_s});
  bool readRan = false;
  EXPECT_FALSE(shell::saveInTransaction([&] {
    if (!write(1)) return false;
    shell::OSERVER().injectFault(kit::db::Server::Fault::Fail, 1);
    readRan = true;
    return shell::readForSave(read) && write(3);
  }));
  EXPECT_TRUE(readRan);
  EXPECT_EQ(usando(), u"SSS"_s);
  user.verifyDone();
  EXPECT_EQ(user.boxes().size(), 1u);
}

// The connection lost with the commit on its way: the save's marker row
// says whether it was stored, and the user is told that. So too after two
// losses in a row, when the session opened to settle the commit ends as
// well while the session statements run (before they arrive, or once they
// ran with their answer lost): no box of theirs shows, the kit opens
// another session and settles the commit there. The save's counted
// statements: BEGIN, two updates, COMMIT.
TEST_F(SavePattern, ACommitWhoseAnswerWasLostIsFoundStoredAndOneThatNeverArrivedFailed) {
  using Fault = kit::db::Server::Fault;
  using Commit = kit::db::Server::Commit;
  const struct {
    const char* name;
    Fault fault;
    bool saved;
    Commit outcome;
  } cases[] = {
      {"the COMMIT ran and its answer was lost", Fault::LoseAnswer, true, Commit::DoneAfterLoss},
      {"the session ended before the COMMIT arrived", Fault::Drop, false, Commit::NotDoneAfterLoss},
  };
  const struct {
    const char* name;
    Fault fault;
  } thenLost[] = {
      {"", Fault::None},
      {", then the next session before its statements", Fault::SessionEnded},
      {", then the next session once its statements ran, their answer lost", Fault::LoseAnswer},
  };
  for (const auto& c : cases) {
    for (const auto& then : thenLost) {
      SCOPED_TRACE(std::string(c.name) + then.name);
      // The table's columns known (a new connection reads them once more).
      ASSERT_TRUE(shell::saveInTransaction([this] { return write(2); }));
      db().exec(u"UPDATE semaforo_quelvar SET USANDO='S'"_s);
      ScriptedUser user;
      if (!c.saved) user.expectBox({.kind = Box::Stop, .text = shell::saveFailedText(), .caption = u"Atención"_s});
      shell::OSERVER().injectFault(c.fault, 4);
      shell::OSERVER().injectNextSessionFault(then.fault, 1);
      EXPECT_EQ(shell::saveInTransaction([this] { return write(1) && write(3); }), c.saved);
      EXPECT_FALSE(shell::OSERVER().faultArmed()) << "every loss came";
      EXPECT_EQ(shell::OSERVER().lastCommit(), c.outcome);
      EXPECT_EQ(usando(), c.saved ? u"NSN"_s : u"SSS"_s);
      user.verifyDone();
      EXPECT_EQ(user.boxes().size(), c.saved ? 0u : 1u) << "stored: done, as any save that is";
      EXPECT_EQ(shell::OSERVER().query(u"SELECT @@session.wait_timeout"_s)->value(0).toInt(), 86400)
          << "the session statements in force";
    }
  }
}

// A host that refuses a session statement while the connection is opened
// again (a relay spells one of them so that the server refuses it) is
// passed over for the next host. Inside a save its refusal is the save's
// own: none is shown for a save that is done, and a save that fails shows
// its one box; its own box shows only outside a save, when no host is left.
TEST_F(SavePattern, AHostThatRefusesASessionStatementIsPassedOverAndToldOnlyWhenNoneIsLeft) {
  using Fault = kit::db::Server::Fault;
  const quint16 port = quint16(db().params().port);
  bench::LatencyProxy refusing(u"127.0.0.1"_s, port);
  refusing.respell({{"interactive_timeout", "interactive_timeoux"}});
  ASSERT_TRUE(refusing.start());
  const auto at = [](quint16 p) -> QString { return u"127.0.0.1:"_s + QString::number(p); };
  // Every opening meets the refusing host: a host that does not answer, the
  // refusing one, the server.
  auto p = db().params();
  p.socket.clear();
  p.host = at(testsupport::closedPort()) + u',' + at(refusing.port()) + u',' + at(port);
  {
    ScriptedUser user;
    shell::state().OSERVER = shell::CONNECTTO(p);
    ASSERT_TRUE(shell::connected());
    EXPECT_TRUE(user.boxes().empty()) << "passed over at the first opening too";
  }
  kit::db::Server& server = shell::OSERVER();
  ASSERT_EQ(server.endpoint(), at(port));
  ASSERT_TRUE(shell::saveInTransaction([this] { return write(2); }));  // the table's columns known
  const struct {
    const char* name;
    std::function<void()> arm;
    kit::db::Server::Commit outcome;
  } done[] = {
      // BEGIN, the update, the commit.
      {"the commit's answer lost: its settle", [&] { server.injectFault(Fault::LoseAnswer, 3); },
       kit::db::Server::Commit::DoneAfterLoss},
      {"the session ended before the save", [&] { server.injectFault(Fault::SessionEnded, 1); },
       kit::db::Server::Commit::Done},
  };
  for (const auto& c : done) {
    SCOPED_TRACE(c.name);
    db().exec(u"UPDATE semaforo_quelvar SET USANDO='S'"_s);
    ScriptedUser user;
    const quint64 reconnects = server.reconnectCount();
    c.arm();
    EXPECT_TRUE(shell::saveInTransaction([this] { return write(1); }));
    user.verifyDone();
    EXPECT_TRUE(user.boxes().empty()) << "a save told done shows no box";
    EXPECT_EQ(server.lastCommit(), c.outcome);
    EXPECT_EQ(usando(), u"NSS"_s);
    EXPECT_EQ(server.reconnectCount(), reconnects + 1);
    EXPECT_EQ(server.endpoint(), at(port)) << "the refusing host passed over for the next";
  }

  // No host left but the refusing one: the connection opened through a
  // relay that is gone once it was opened.
  const auto onlyTheRefusingHostLeft = [&] {
    bench::LatencyProxy gone(u"127.0.0.1"_s, port);
    ASSERT_TRUE(gone.start());
    p.host = at(gone.port()) + u',' + at(refusing.port());
    shell::state().OSERVER = shell::CONNECTTO(p);
    ASSERT_TRUE(shell::connected());
  };
  // A save fails with its one box, and nothing is stored.
  db().exec(u"UPDATE semaforo_quelvar SET USANDO='S'"_s);
  ASSERT_NO_FATAL_FAILURE(onlyTheRefusingHostLeft());
  {
    ScriptedUser user;
    user.expectBox({.kind = Box::Stop, .text = shell::saveFailedText(), .caption = u"Atención"_s});
    EXPECT_FALSE(shell::saveInTransaction([this] { return write(1); }));
    user.verifyDone();
    EXPECT_EQ(user.boxes().size(), 1u) << "one box";
    EXPECT_EQ(usando(), u"SSS"_s);
  }
  // Outside a save, the refusal is told: the server's error, then the
  // statement's own box.
  ASSERT_NO_FATAL_FAILURE(onlyTheRefusingHostLeft());
  {
    ScriptedUser user;
    user.expectBox({.kind = Box::Stop, .caption = u"Error: 1193"_s});
    user.expectBox({.kind = Box::Stop, .text = u"Error al intentar establecer interactive_timeout"_s,
                    .caption = u"Error"_s});
    EXPECT_FALSE(shell::OSERVER().query(u"SELECT 1"_s)->ok());
    user.verifyDone();
    EXPECT_EQ(user.boxes().size(), 2u);
    EXPECT_TRUE(shell::connected()) << "still the teacher's connection";
  }
}

// A central database that has no marker table yet: saves go on as always;
// one whose commit was on its way when the connection was lost cannot be
// settled, and says so.
TEST_F(SavePattern, WithoutTheMarkerTableSavesWorkAndALostCommitIsUnknown) {
  ASSERT_EQ(shell::OSERVER().commitMarkers(), u"grabaciones"_s) << "found at the connection";
  db().exec(u"RENAME TABLE grabaciones TO grabaciones_fuera"_s);
  openClient();
  EXPECT_TRUE(shell::OSERVER().commitMarkers().isEmpty());
  {
    ScriptedUser user;
    EXPECT_TRUE(shell::saveInTransaction([this] { return write(2); }));
    EXPECT_EQ(usando(), u"SNS"_s);
    db().exec(u"UPDATE semaforo_quelvar SET USANDO='S'"_s);
    user.expectBox({.kind = Box::Stop, .text = shell::commitUnknownText(), .caption = u"Atención"_s});
    shell::OSERVER().injectFault(kit::db::Server::Fault::LoseAnswer, 3);  // BEGIN, the update, COMMIT
    EXPECT_FALSE(shell::saveInTransaction([this] { return write(1); }));
    EXPECT_EQ(shell::OSERVER().lastCommit(), kit::db::Server::Commit::Unknown);
    EXPECT_EQ(usando(), u"NSS"_s) << "it was stored, though it could not be told";
    user.verifyDone();
    EXPECT_EQ(user.boxes().size(), 1u);
  }
  db().exec(u"RENAME TABLE grabaciones_fuera TO grabaciones"_s);
}

// An account that may read the marker table but not write there saves as
// with no table, from the first save on: the session finds that out at
// its connection, at no cost of its own.
TEST_F(SavePattern, AnAccountThatMayNotWriteTheMarkerTableSavesAsWithoutIt) {
  const QString account = u"ksesion_"_s + QString::number(::getpid());
  db().exec(u"CREATE USER '"_s + account + u"'@'localhost'"_s);
  db().exec(u"GRANT ALL ON "_s + db().name() + u".semaforo_quelvar TO '"_s + account + u"'@'localhost'"_s);
  db().exec(u"GRANT SELECT ON "_s + db().name() + u".grabaciones TO '"_s + account + u"'@'localhost'"_s);
  auto params = db().params();
  params.user = account;
  shell::state().OSERVER = shell::CONNECTTO(params);
  ASSERT_TRUE(shell::connected());
  EXPECT_TRUE(shell::OSERVER().commitMarkers().isEmpty());
  shell::OSERVER().columnsOf(u"semaforo_quelvar"_s);
  {
    ScriptedUser user;
    const quint64 exchanges = shell::OSERVER().exchangeCount();
    EXPECT_TRUE(shell::saveInTransaction([this] { return write(1) && write(3); }));
    EXPECT_EQ(shell::OSERVER().exchangeCount() - exchanges, 3u) << "each write, the commit";
    EXPECT_EQ(usando(), u"NSN"_s);
    EXPECT_TRUE(user.boxes().empty());
  }
  shell::resetState();
  db().exec(u"DROP USER '"_s + account + u"'@'localhost'"_s);
}

// A save of one statement outside a transaction whose answer was lost may
// be stored: it is never told to be done again. One that writes the same
// whatever it finds is sent again, and done.
TEST_F(SavePattern, AOneStatementSaveWhoseAnswerWasLostIsNotToldToBeRepeated) {
  shell::OSERVER().columnsOf(u"semaforo_quelvar"_s);
  {
    ScriptedUser user;
    user.expectBox({.kind = Box::Stop, .text = shell::commitUnknownText(), .caption = u"Atención"_s});
    shell::OSERVER().injectFault(kit::db::Server::Fault::LoseAnswer, 1);
    EXPECT_FALSE(shell::saveOneStatement([this] { return write(1); }));
    EXPECT_EQ(usando(), u"NSS"_s) << "it was stored, though it could not be told";
    user.verifyDone();
    EXPECT_EQ(user.boxes().size(), 1u);
  }
  db().exec(u"UPDATE semaforo_quelvar SET USANDO='S'"_s);
  {
    ScriptedUser user;
    const quint64 reconnects = shell::OSERVER().reconnectCount();
    shell::OSERVER().injectFault(kit::db::Server::Fault::LoseAnswer, 1);
    EXPECT_TRUE(shell::saveRepeatable(shell::OSERVER(), [this] { return write(2); }));
    EXPECT_EQ(usando(), u"SNS"_s);
    EXPECT_EQ(shell::OSERVER().reconnectCount(), reconnects + 1);
    EXPECT_TRUE(user.boxes().empty());
  }
}

TEST_F(SavePattern, ASaveWhoseOutcomeCannotBeFoundOutSaysSo) {
  // The client on a link that goes silent once the save's writes are sent:
  // the COMMIT leaves, no answer comes back and no connection can be opened
  // again to ask.
  bench::LatencyProxy relay(u"127.0.0.1"_s, quint16(db().params().port));
  ASSERT_TRUE(relay.start());
  auto p = db().params();
  p.socket.clear();
  p.port = relay.port();
  p.connectTimeoutSeconds = p.readTimeoutSeconds = p.writeTimeoutSeconds = 1;
  shell::state().OSERVER = shell::CONNECTTO(p);
  ASSERT_TRUE(shell::connected());
  ScriptedUser user;
  user.expectBox({.kind = Box::Stop, .text = shell::commitUnknownText(), .caption = u"Atención"_s});
  EXPECT_FALSE(shell::saveInTransaction([&] {
    const bool ok = write(1);
    relay.setStalled(true);
    return ok;
  }));
  user.verifyDone();
  EXPECT_EQ(user.boxes().size(), 1u) << "one message, not the lost connection's as well";
  relay.setStalled(false);
  shell::resetState();
}

// Another user's write that came first (a deadlock on one server; on a
// cluster also a node refusing the transaction when it certifies it): the
// save's own wording when it has one, else the shell's; never the generic
// failure message.
TEST_F(SavePattern, ASaveThatLostToAnotherUsersWriteSaysSo) {
  using shell::SaveOutcome;
  const QString own = u"Otro usuario modificó las calificaciones de este alumno mientras las editaba..."_s;
  for (const QString& conflictText : {QString(), own}) {
    SCOPED_TRACE(conflictText.toStdString());
    // The other user holds row 3 and then asks for row 1, which the save
    // holds while it waits for row 3: the server refuses the save, whose
    // transaction wrote less.
    std::atomic<int> stage{0};
    std::thread other([&] {
      kit::db::Server s;
      s.setErrorHandler([](const kit::db::Error&) {});
      if (!s.connect(db().params())) {
        stage = -1;
        return;
      }
      s.execute(u"BEGIN"_s);
      s.execute(u"INSERT INTO semaforo_quelvar (CODIGO) VALUES ('W1'),('W2'),('W3'),('W4'),('W5'),('W6'),('W7'),('W8')"_s);
      s.execute(u"UPDATE semaforo_quelvar SET USANDO='X' WHERE sql_rowid=3"_s);
      stage = 1;
      // Until the save waits for row 3.
      for (int i = 0; i < 1000; ++i) {
        auto q = s.query(u"SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID<>CONNECTION_ID()"
                         u" AND COMMAND='Query' AND INFO LIKE 'UPDATE semaforo_quelvar%'"_s);
        if (q->value(0).toInt() > 0) break;
        QThread::msleep(10);
      }
      s.execute(u"UPDATE semaforo_quelvar SET USANDO='Y' WHERE sql_rowid=1"_s);
      s.execute(u"ROLLBACK"_s);
      stage = 2;
    });
    while (stage == 0) QThread::msleep(5);
    ScriptedUser user;
    user.expectBox({.kind = Box::Stop,
                    .text = conflictText.isEmpty() ? shell::writeConflictText() : conflictText,
                    .caption = u"Atención"_s});
    const SaveOutcome outcome = shell::saveOrRefuse(
        shell::OSERVER(), [this] { return write(1) && write(3) ? SaveOutcome::Saved : SaveOutcome::Failed; },
        conflictText);
    other.join();
    ASSERT_EQ(stage.load(), 2);
    EXPECT_EQ(outcome, conflictText.isEmpty() ? SaveOutcome::Failed : SaveOutcome::Conflict);
    EXPECT_EQ(usando(), u"SSS"_s);
    user.verifyDone();
    EXPECT_EQ(user.boxes().size(), 1u);
  }
}

// While the database keeps a statement waiting, the client shows its wait
// box and keeps it painted; no timer runs meanwhile (the keep-alive, a
// dialog that closes itself), so nothing else reaches the connection.
TEST_F(Session, AStatementKeptWaitingShowsTheWaitBoxAndHoldsTheTimers) {
  bench::LatencyProxy relay(u"127.0.0.1"_s, quint16(db().params().port));
  ASSERT_TRUE(relay.start());
  auto p = db().params();
  p.socket.clear();
  p.port = relay.port();
  shell::state().OSERVER = shell::CONNECTTO(p);
  ASSERT_TRUE(shell::connected());
  kit::db::Server& server = shell::OSERVER();
  int fired = 0, firedWhileWaiting = 0, ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { ++fired; });
  bool boxShown = false;
  const kit::db::Server::WaitHandler shown = server.waitHandler();
  ASSERT_TRUE(shown);
  server.setWaitHandler([&](kit::db::Server::Wait w) {
    shown(w);
    if (w != kit::db::Server::Wait::Tick) return;
    firedWhileWaiting = fired;
    for (QWidget* top : QApplication::topLevelWidgets()) {
      auto* label = top->findChild<QLabel*>();
      if (top->objectName() == u"ESPERA_BASE"_s && top->isVisible() && label)
        boxShown = label->text() == shell::databaseWaitText();
    }
    if (++ticks == 5) relay.setStalled(false);
  });
  ScriptedUser user;
  ASSERT_TRUE(server.execute(u"SELECT 1"_s));
  EXPECT_EQ(ticks, 0) << "a quick answer shows nothing";
  relay.setStalled(true);
  timer.start(20);
  QElapsedTimer t;
  t.start();
  auto q = server.query(u"SELECT 7 AS siete"_s);
  EXPECT_EQ(q->value(0).toInt(), 7);
  EXPECT_GE(t.elapsed(), 1000) << "shown after a second";
  EXPECT_EQ(ticks, 5);
  EXPECT_TRUE(boxShown);
  EXPECT_EQ(firedWhileWaiting, 0);
  for (QWidget* top : QApplication::topLevelWidgets())
    EXPECT_FALSE(top->objectName() == u"ESPERA_BASE"_s && top->isVisible()) << "closed with the wait";
  EXPECT_TRUE(QTest::qWaitFor([&] { return fired > 0; }, 2000)) << "the timer runs again afterwards";
  EXPECT_TRUE(user.boxes().empty());
  shell::resetState();
}

class KeepAlive : public Session {
 protected:
  ManualClock clock_;
};

TEST_F(KeepAlive, PingsOnlyOnceMoreThan120SecondsHavePassed) {
  openClient();
  ScriptedUser user;
  QWidget window;
  auto& m = shell::OMAIN();
  m.mESPERADORP = clock_.elapsedMs();
  auto& server = shell::OSERVER();
  const quint64 start = server.statementCount();

  clock_.advance(120'000);
  EXPECT_FALSE(shell::CHECKPING(false));
  EXPECT_EQ(server.statementCount(), start);
  clock_.advance(1'000);
  EXPECT_TRUE(shell::CHECKPING(false));
  EXPECT_EQ(server.statementCount(), start + 1);
  EXPECT_EQ(m.mESPERADORP, clock_.elapsedMs());

  // The timer ticks every 15 s: its eighth tick (120 s) does not ping, the ninth does.
  shell::TIRAPING(&window);
  const quint64 armed = server.statementCount();
  clock_.advance(120'000);
  EXPECT_EQ(server.statementCount(), armed);
  clock_.advance(15'000);
  EXPECT_EQ(server.statementCount(), armed + 1);

  // Without a connection the tick does nothing.
  server.end();
  clock_.advance(300'000);
  EXPECT_FALSE(shell::CHECKPING(false));
  EXPECT_FALSE(kit::gui::ending());
}

TEST_F(KeepAlive, TenFailedTriesTellTheUserAndEndTheClient) {
  const QString account = u"kal_"_s + QString::number(::getpid());
  db().exec(u"CREATE USER '"_s + account + u"'@'localhost'"_s);
  db().exec(u"GRANT ALL ON "_s + db().name() + u".* TO '"_s + account + u"'@'localhost'"_s);
  auto params = db().params();
  params.user = account;
  shell::state().OSERVER = shell::CONNECTTO(params);
  ASSERT_TRUE(shell::connected());
  shell::OMAIN().oQuery[0] = shell::OSERVER().query(u"SELECT 1 AS uno"_s);

  QApplication::setQuitOnLastWindowClosed(false);
  QWidget mainWindow;
  mainWindow.show();
  kit::gui::setMainWindow(&mainWindow);
  ScriptedUser user;
  // The server drops the connection and the account can no longer sign in:
  // every try fails, and the loss is told once, not once per try.
  db().exec(u"DROP USER '"_s + account + u"'@'localhost'"_s);
  db().exec(u"KILL "_s + QString::number(shell::OSERVER().threadId()));
  user.expectBox({.kind = Box::Stop, .caption = u"Error: 1045"_s});
  user.expectBox({.kind = Box::Info, .text = shell::keepAliveLostText(), .caption = u"Información"_s});
  shell::OMAIN().mESPERADORP = clock_.elapsedMs() - 121'000;
  const quint64 tries = shell::OSERVER().statementCount();
  EXPECT_FALSE(shell::CHECKPING(false));
  user.verifyDone();
  EXPECT_EQ(user.boxes().size(), 2u);
  EXPECT_EQ(shell::OSERVER().statementCount() - tries, quint64(1)) << "only the first try reached a connection";
  EXPECT_FALSE(shell::connected());
  EXPECT_TRUE(shell::state().OSERVER != nullptr) << "OSERVER still names the ended connection";
  EXPECT_EQ(shell::OMAIN().oQuery[0], nullptr);
  EXPECT_TRUE(kit::gui::ending());
  EXPECT_FALSE(mainWindow.isVisible());
  kit::gui::setMainWindow(nullptr);
}

}  // namespace
