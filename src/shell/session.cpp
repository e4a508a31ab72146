#include "shell/session.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

#include "kit/gui/clock.h"
#include "kit/gui/ending.h"

#include "kit/gui/messages.h"
#include "kit/gui/text.h"
#include "kit/os/settings.h"
#include "shell/state.h"

namespace shell {
namespace {

struct SessionStatement {
  const char16_t* sql;
  const char16_t* message;
};

const SessionStatement kSession[] = {
    {u"set session wait_timeout=86400", u"Error al intentar establecer wait_timeout"},
    {u"set session interactive_timeout=28880", u"Error al intentar establecer interactive_timeout"},
    {u"set session sql_big_selects=1", u"Error al intentar establecer sql_big_selects=1"},
    {u"set @lower_case_table_names=1", u"Error al intentar establecer set @lower_case_table_names=1"},
    {u"SET lc_time_names = 'es_ES'", u"Error al intentar establecer SET lc_time_names = 'es_ES'"},
};

// The table where every save writes its marker row (see Server::begin).
const QString kCommitMarkers = QStringLiteral("grabaciones");

// The five go in one exchange; the server runs none after one that fails.
// With them the kit tries the marker table (see Server::setCommitMarkers): a
// database without it, or an account that may not write there, still
// saves, and a save whose connection is lost with its commit on the way is
// then told that its outcome is unknown. A server that refuses one of them
// refuses the session, with that statement's message: the kit passes that
// host over for the next, and tells the message when none is left (inside
// a save, with the save's own errors). A session lost while they run is no
// refusal of theirs: the kit opens another.
bool sendSessionStatements(kit::db::Server& server) {
  server.setCommitMarkers(kCommitMarkers);
  QStringList sql;
  for (const auto& s : kSession) sql << QString::fromUtf16(s.sql);
  const auto results = server.batch(sql);
  for (size_t i = 0; i < std::size(kSession); ++i) {
    if (i >= results.size() || !results[i]->ok()) {
      server.refuseSession(QString::fromUtf16(kSession[i].message));
      return false;
    }
  }
  return true;
}

// Saves (and reads for a save) running, nested ones counted too, and the
// database errors they met, in order.
int savesRunning = 0;
std::vector<kit::db::Error> heldErrors;

// The box of a central database that keeps the client waiting: a cluster
// dropping a lost node holds every write for several seconds. It shows once
// the kit has waited for a second and stays painted while the wait goes on.
// Meanwhile only window events are processed: no input, no timers (the
// keep-alive, a dialog that closes itself), no local socket, so nothing else
// runs while a statement is on its way.
void databaseWait(kit::db::Server::Wait wait) {
  static QPointer<QDialog> box;
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  constexpr auto kOnlyWindows =
      QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers | QEventLoop::X11ExcludeTimers;
  switch (wait) {
    case kit::db::Server::Wait::Begin: {
      if (box || kit::gui::ending()) return;
      box = new QDialog(kit::gui::topWindow(), Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
      box->setObjectName(QStringLiteral("ESPERA_BASE"));
      box->setWindowTitle(QStringLiteral("Atención"));
      box->setModal(true);
      auto* layout = new QVBoxLayout(box);
      auto* label = new QLabel(box);
      label->setTextFormat(Qt::PlainText);
      label->setText(kit::gui::screenText(databaseWaitText()));
      label->setAlignment(Qt::AlignCenter);
      layout->addWidget(label);
      box->show();
      QApplication::processEvents(kOnlyWindows);
      break;
    }
    case kit::db::Server::Wait::Tick:
      if (box) QApplication::processEvents(kOnlyWindows);
      break;
    case kit::db::Server::Wait::End:
      if (!box) return;
      box->hide();
      delete box;
      QApplication::processEvents(kOnlyWindows);
      break;
  }
}

}  // namespace

kit::db::ConnectParams connectParams(const QString& group) {
  using kit::os::setting;
  kit::db::ConnectParams p;
  p.host = setting(group + u"/host");
  p.user = setting(group + u"/user");
  p.password = setting(group + u"/password");
  p.database = setting(group + u"/database");
  p.port = setting(group + u"/port", QStringLiteral("3306")).toUInt();
  if (p.port == 0) p.port = 3306;
  p.socket = setting(group + u"/socket");
  const QString tls = setting(group + u"/tls", QStringLiteral("auto")).toLower();
  p.tls = tls == u"required" ? kit::db::ConnectParams::Tls::Required
          : tls == u"off"    ? kit::db::ConnectParams::Tls::Off
                             : kit::db::ConnectParams::Tls::Auto;
  p.caFile = setting(group + u"/ca");
  return p;
}

QString MIERROR_CAPTION(unsigned number) { return QStringLiteral("Error: ") + QString::number(number); }

QString MIERROR_TEXT(unsigned number, const QString& kitText) {
  // Another user's write came first, wherever it was met: never a fault of the connection.
  if (isWriteConflict(number)) return writeConflictText();
  switch (number) {
    case 1045: return QStringLiteral("No está definido el Usuario de la Base de Datos!");
    case 1054: return QStringLiteral("No encuentra uno o uno de los campos en la tabla!");
    case 1064: return QStringLiteral("Error en la escritura de la sentencia!");
    case 1146: return QStringLiteral("El nombre de la tabla ingresada, no existe en la Base de Datos!");
    case 2003:
      return QStringLiteral(
          "Se ha producido un error en la conexión con la Base de Datos de Internet!\r\n\r\nPuede deberse a:\r\n"
          "- Corte en el Servicio de Internet en Tovark\r\n- Mantenimiento en la Base de Datos del Sistema\r\n"
          "- Apagado del Servidor por cuestiones climáticas\r\n\r\nEstamos trabajando para reestablecer el "
          "servicio...\r\nSepa disculparnos por las molestias ocasionadas!");
    case 2013:
      return QStringLiteral(
          "Se ha perdido la conexión con la Base de Datos, verifique la conexión a Internet y reinicie el sistema!");
    case 9012: return QStringLiteral("Error en la grabación de datos de la tabla!");
    case kit::db::kRowMissing:
      return QStringLiteral("El registro que se quiso grabar ya no existe en la Base de Datos!");
    case kit::db::kCommitUnknown: return commitUnknownText();
    case kit::db::kNotRepresentable:
      // The kit's own description names the character that cannot be stored.
      if (!kitText.isEmpty()) return kitText;
      break;
    default: break;
  }
  return QStringLiteral("Error de conexión con la Base de Datos!");
}

void MIERROR(const kit::db::Error& error, bool show) {
  // A refused session statement is told by its own message, also where the
  // handler is silent.
  const bool refused = error.number == kit::db::kSessionRefused;
  if (!show && !refused) return;
  if (savesRunning > 0) {
    heldErrors.push_back(error);
    return;
  }
  if (refused) kit::gui::MsgStop(error.text, QStringLiteral("Error"));
  else kit::gui::MsgStop(MIERROR_TEXT(error.number, error.text), MIERROR_CAPTION(error.number));
}

kit::db::Server::ErrorHandler errorBoxes(bool show) {
  return [show](const kit::db::Error& e) { MIERROR(e, show); };
}

std::unique_ptr<kit::db::Server> CONNECTTO(const kit::db::ConnectParams& params, bool show) {
  return CONNECTTO(std::make_unique<kit::db::Server>(), params, show);
}

std::unique_ptr<kit::db::Server> CONNECTTO(std::unique_ptr<kit::db::Server> server,
                                           const kit::db::ConnectParams& params, bool show,
                                           kit::db::Error* failure) {
  kit::db::Error met;
  server->setErrorHandler([&met, boxes = errorBoxes(show)](const kit::db::Error& e) {
    met = e;
    boxes(e);
  });
  server->setSessionSetup(sendSessionStatements);
  server->setWaitHandler(databaseWait);
  if (!server->connect(params)) {
    if (failure) *failure = met;
    return nullptr;
  }
  server->setErrorHandler(errorBoxes(show));
  return server;
}

QString serverClockSql() { return QStringLiteral("SELECT Now() AS fecha"); }

bool CALCULADIAYHORA(QString* time) {
  if (!connected()) return false;
  return takeServerClock(*OSERVER().query(serverClockSql()), time);
}

bool takeServerClock(const kit::db::Query& q, QString* time) {
  if (!q.ok() || q.isEmpty()) return false;
  const QString fecha = q.value(QStringLiteral("fecha")).toString();
  const QDate d(fecha.mid(0, 4).toInt(), fecha.mid(5, 2).toInt(), fecha.mid(8, 2).toInt());
  if (!d.isValid()) return false;
  state().FECHASIS = d;
  if (time) *time = fecha.mid(11, 8);
  return true;
}

void TIRAPING(QWidget* window) {
  auto* timer = new kit::gui::Timer(window, kKeepAliveTickMs, [] { CHECKPING(false); });
  timer->setObjectName(QStringLiteral("TIRAPING"));
  timer->start();
}

QString keepAliveLostText() {
  return QStringLiteral("Falla en la conexión con Internet, el sistema se recuperará y se reiniciará...");
}

bool CHECKPING(bool force) {
  CMain& m = OMAIN();
  if (!force && (!connected() || kit::gui::now() - m.mESPERADORP <= kKeepAliveIntervalMs)) return false;
  m.mESPERADORP = kit::gui::now();
  for (int attempt = 1; attempt <= kKeepAliveTries && state().OSERVER; ++attempt) {
    if (state().OSERVER->execute(QStringLiteral("SET @dummy=0"))) return true;
    if (kit::gui::ending()) return false;
    if (attempt < kKeepAliveTries) {
      // The pause keeps the windows alive; a tick that comes meanwhile finds
      // the interval just restarted and returns at once.
      QEventLoop pause;
      QTimer::singleShot(kKeepAlivePauseMs, &pause, &QEventLoop::quit);
      pause.exec();
    }
  }
  kit::gui::MsgInfo(keepAliveLostText(), QStringLiteral("Información"));
  m.oQuery[0].reset();
  if (state().OSERVER) state().OSERVER->end();
  kit::gui::endProgram();
  return false;
}

QString saveFailedText() {
  return QStringLiteral("No pudo completar la grabación, el proceso deberá volverse a realizar...");
}

QString writeConflictText() {
  return QStringLiteral(
      "Otro usuario modificó estos datos mientras se grababan, y no se grabó ningún cambio; vuelva a abrirlos para "
      "ver lo que quedó grabado y repita la grabación...");
}

QString commitUnknownText() {
  return QStringLiteral(
      "No se pudo confirmar la grabación: se perdió la conexión con la Base de Datos mientras se grababa y no se "
      "sabe si los datos quedaron grabados. Vuelva a abrirlos y verifique lo grabado antes de repetir la "
      "grabación...");
}

QString databaseWaitText() { return QStringLiteral("Aguarde... la Base de Datos está demorando en responder!"); }

namespace {

// While one lives, MIERROR holds the database errors instead of showing
// them; the outermost one takes them.
class HeldErrors {
 public:
  HeldErrors() {
    if (savesRunning++ == 0) heldErrors.clear();
  }
  ~HeldErrors() { --savesRunning; }
  HeldErrors(const HeldErrors&) = delete;
  HeldErrors& operator=(const HeldErrors&) = delete;
  std::vector<kit::db::Error> take() {
    return savesRunning == 1 ? std::exchange(heldErrors, {}) : std::vector<kit::db::Error>{};
  }
};

const kit::db::Error* findHeld(const std::vector<kit::db::Error>& held, const std::function<bool(unsigned)>& is) {
  const auto it = std::find_if(held.begin(), held.end(), [&](const kit::db::Error& e) { return is(e.number); });
  return it == held.end() ? nullptr : &*it;
}

// The one message of a failed save; an outer save shows that of its own
// failure. A commit whose outcome is unknown says so whatever came before;
// then another user's write that came first; then a text the database
// cannot store, by the character; else the failure message.
void tellSaveFailed(const std::vector<kit::db::Error>& held, const QString& conflictText = QString()) {
  if (savesRunning > 0) return;
  if (findHeld(held, [](unsigned n) { return n == kit::db::kCommitUnknown; })) {
    kit::gui::MsgStop(commitUnknownText(), QStringLiteral("Atención"));
  } else if (!held.empty() && isWriteConflict(held.front().number)) {
    kit::gui::MsgStop(conflictText.isEmpty() ? writeConflictText() : conflictText, QStringLiteral("Atención"));
  } else if (const kit::db::Error* e = findHeld(held, [](unsigned n) { return n == kit::db::kNotRepresentable; });
             e && e == &held.front() && !e->text.isEmpty()) {
    MIERROR(*e, true);
  } else {
    kit::gui::MsgStop(saveFailedText(), QStringLiteral("Atención"));
  }
}

}  // namespace

bool isWriteConflict(unsigned errorNumber) { return errorNumber == 1213; }

SaveOutcome saveOrRefuse(kit::db::Server& server, const std::function<SaveOutcome()>& writes,
                         const QString& conflictText) {
  SaveOutcome outcome = SaveOutcome::Failed;
  std::vector<kit::db::Error> held;
  {
    HeldErrors holding;
    kit::db::Transaction tx(server, server.commitMarkers());
    if (tx.active()) {
      try {
        outcome = writes();
      } catch (const std::exception&) {
        outcome = SaveOutcome::Failed;
      }
      if (server.transactionFailed()) outcome = SaveOutcome::Failed;
      if (outcome == SaveOutcome::Saved && !tx.commit()) outcome = SaveOutcome::Failed;
      tx.rollback();
    }
    held = holding.take();
  }
  if (outcome != SaveOutcome::Failed) return outcome;
  tellSaveFailed(held, conflictText);
  const bool conflict = !held.empty() && isWriteConflict(held.front().number);
  return conflict && !conflictText.isEmpty() ? SaveOutcome::Conflict : SaveOutcome::Failed;
}

bool saveInTransaction(kit::db::Server& server, const std::function<bool()>& writes, const QString& conflictText) {
  return saveOrRefuse(
             server, [&] { return writes() ? SaveOutcome::Saved : SaveOutcome::Failed; }, conflictText) ==
         SaveOutcome::Saved;
}

bool readForSave(const std::function<bool()>& reads) {
  bool ok = false;
  std::vector<kit::db::Error> held;
  {
    HeldErrors holding;
    try {
      ok = reads();
    } catch (const std::exception&) {
      ok = false;
    }
    held = holding.take();
  }
  if (ok && held.empty()) return true;
  tellSaveFailed(held);
  return false;
}

namespace {

// One statement outside a transaction, `attempts` times at most while its
// connection is lost after it left; a loss that leaves it unknown is told so.
bool saveStatement(kit::db::Server& server, const std::function<bool()>& write, int attempts) {
  bool ok = false;
  bool unknown = false;
  std::vector<kit::db::Error> held;
  {
    HeldErrors holding;
    try {
      for (int attempt = 1; attempt <= attempts; ++attempt) {
        ok = write();
        // A statement that may have run is settled only by one that did.
        unknown = !ok && (unknown || server.lostAfterSending());
        if (ok || !server.lostAfterSending() || server.link() == kit::db::Server::Link::Lost) break;
      }
    } catch (const std::exception&) {
      ok = false;
    }
    held = holding.take();
  }
  if (ok && held.empty()) return true;
  if (unknown) held.push_back(kit::db::Error{kit::db::kCommitUnknown, QString()});
  tellSaveFailed(held);
  return false;
}

}  // namespace

bool saveOneStatement(kit::db::Server& server, const std::function<bool()>& write) {
  return saveStatement(server, write, 1);
}

namespace {

// The central connection for a save; without one the save is told failed.
kit::db::Server* centralForSave() {
  if (connected()) return &OSERVER();
  kit::gui::MsgStop(saveFailedText(), QStringLiteral("Atención"));
  return nullptr;
}

}  // namespace

bool saveOneStatement(const std::function<bool()>& write) {
  kit::db::Server* server = centralForSave();
  return server && saveOneStatement(*server, write);
}

bool saveRepeatable(kit::db::Server& server, const std::function<bool()>& write) {
  return saveStatement(server, write, 2);
}

bool saveInTransaction(const std::function<bool()>& writes) {
  kit::db::Server* server = centralForSave();
  return server && saveInTransaction(*server, writes);
}

}  // namespace shell
