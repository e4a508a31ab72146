// The benchmark harness: each case runs against a throwaway database through
// a proxy that adds round-trip latency; the report gives statements sent,
// round trips, wall time per added latency and the peak memory.
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <map>

#include "bench/cases.h"
#include "bench/proxy.h"
#include "bench/school.h"
#include "kit/db/server.h"
#include "kit/gui/hook.h"
#include "shell/state.h"
#include "students/save.h"

using namespace Qt::StringLiterals;

namespace bench {

// A function-local static is built on first call, so it exists whenever a case is first added,
// even while other files are still being initialised.
std::vector<Case>& cases() {
  static std::vector<Case> all;
  return all;
}

// The shell state points at the caller's server only while the lender lives, and release() drops
// that pointer without deleting it, so the caller keeps ownership and the server must outlive the
// lender.
LentConnection::LentConnection(kit::db::Server& server) { shell::state().OSERVER.reset(&server); }
LentConnection::~LentConnection() { (void)shell::state().OSERVER.release(); }

namespace {

QTextStream out(stdout);
QTextStream err(stderr);

// Boxes have no one to answer them here: each is closed at once and counted.
class NoUser : public kit::gui::UserHook {
 public:
  // The count is compared before and after each run, so any box that opens makes that run fail.
  void boxOpened(const kit::gui::BoxEvent& event) override {
    ++boxes;
    err << "caja: " << event.caption << ": " << event.text << Qt::endl;
    // Only message boxes are closed; any other box is just counted and logged.
    if (auto* box = qobject_cast<QMessageBox*>(event.box)) box->done(QMessageBox::Rejected);
  }
  void dialogOpened(kit::gui::Dialog&) override {}
  void windowOpened(kit::gui::Window&) override {}
  void fileDialogOpened(QFileDialog&) override {}
  int boxes = 0;
};

struct ServerEnv {
  QString socket;
  quint16 port = 0;
  QString user;
};

// Reads KEY=VALUE lines, where the value is everything after the first '=' and unknown keys are
// ignored; it succeeds only with a nonzero port, so a missing or unparsable port gives false.
bool readEnv(const QString& path, ServerEnv* env) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return false;
  QTextStream in(&f);
  while (!in.atEnd()) {
    const QString line = in.readLine();
    const QString key = line.section(u'=', 0, 0), value = line.section(u'=', 1);
    if (key == u"QUELVAR_TEST_DB_SOCKET") env->socket = value;
    if (key == u"QUELVAR_TEST_DB_PORT") env->port = quint16(value.toUInt());
    if (key == u"QUELVAR_TEST_DB_USER") env->user = value;
  }
  return env->port != 0;
}

kit::db::ConnectParams params(const QString& host, quint16 port, const QString& user,
                              const QString& database) {
  kit::db::ConnectParams p;
  p.host = host;
  p.port = port;
  p.user = user;
  p.database = database;
  p.tls = kit::db::ConnectParams::Tls::Off;
  return p;
}

// Every server error raises the shared counter, which runCase compares before and after the
// operation; returns null when the connection fails.
std::unique_ptr<kit::db::Server> connect(const kit::db::ConnectParams& p, int* errors) {
  auto s = std::make_unique<kit::db::Server>();
  s->setErrorHandler([errors](const kit::db::Error& e) {
    ++*errors;
    err << "error " << e.number << ": " << e.text << Qt::endl;
  });
  if (!s->connect(p)) return nullptr;
  return s;
}

// Apart from the memory peak, each count is a difference taken around the timed operation alone.
struct Result {
  quint64 statements = 0;
  quint64 exchanges = 0;
  quint64 roundTrips = 0;
  quint64 bytes = 0;
  double ms = 0;
  long peakKb = 0;  // resident memory at the operation's peak
  long riseKb = 0;  // and above what it was when the operation began
  bool ok = true;
};

// Peak resident size of the whole process, in kilobytes on Linux; used only for the final summary
// line.
long peakKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// A line of /proc/self/status in kB ("VmRSS", "VmHWM"); 0 when unknown.
long statusKb(const char* field) {
  // A line such as "VmRSS:   12345 kB" gives 12345.
  QFile f(u"/proc/self/status"_s);
  if (!f.open(QIODevice::ReadOnly)) return 0;
  const QByteArray key = QByteArray(field) + ':';
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith(key)) return line.mid(key.size()).trimmed().split(' ').value(0).toLong();
  return 0;
}

// From here the peak of resident memory is measured afresh.
void restartPeak() {
  // Writing "5" resets the high-water mark, VmHWM, to the current resident size; if the file
  // cannot be opened, the peak stays measured from process start.
  QFile f(u"/proc/self/clear_refs"_s);
  if (f.open(QIODevice::WriteOnly)) f.write("5");
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv) {
  using namespace bench;
  // Without a display, Qt falls back to the offscreen platform unless the caller chose another.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QCommandLineParser cli;
  cli.setApplicationDescription(u"Benchmarks of user operations against a far-away database server."_s);
  cli.addHelpOption();
  cli.addOption(
      {u"env"_s, u"server.env of a running test server (default: start a throwaway one)"_s, u"file"_s});
  cli.addOption({u"students"_s, u"students in the generated course (default 35)"_s, u"n"_s, u"35"_s});
  cli.addOption({u"latency"_s, u"added round-trip times in ms (default 0,30)"_s, u"list"_s, u"0,30"_s});
  cli.addOption(
      {u"repeat"_s, u"runs per case and latency; the median time is shown (default 3)"_s, u"n"_s, u"3"_s});
  cli.addOption({u"case"_s, u"only the cases whose name contains this text"_s, u"text"_s});
  cli.addOption({u"growth"_s,
                 u"two course sizes, run once each without added latency, whose statements and "
                 u"exchanges must be equal (default 35,120)"_s,
                 u"list"_s, u"35,120"_s});
  cli.addOption({u"check"_s,
                 u"exit with 1 when a target is missed: a failed run, statements or exchanges that grow "
                 u"with the course, more than 3 exchanges, or more than 0.4 s at 80 ms (projected from "
                 u"the round trips when measured at another latency of 30 ms or more); a case allowed "
                 u"more says why"_s});
  cli.process(app);
  // Anything non-numeric reads as 0 and is raised to 1.
  const int students = std::max(1, cli.value(u"students"_s).toInt());
  std::vector<int> growth;
  for (const QString& n : cli.value(u"growth"_s).split(u',', Qt::SkipEmptyParts))
    growth.push_back(std::max(1, n.toInt()));
  // The growth check compares exactly two course sizes.
  if (growth.size() != 2) {
    err << "--growth necesita dos tamaños de curso" << Qt::endl;
    return 2;
  }
  const int repeat = std::max(1, cli.value(u"repeat"_s).toInt());
  std::vector<int> latencies;
  // Each entry is an added round-trip time, and an unparsable entry becomes 0.
  for (const QString& l : cli.value(u"latency"_s).split(u',', Qt::SkipEmptyParts))
    latencies.push_back(l.toInt());

  // The database server.
  ServerEnv env;
  // The throwaway server's files live here and are removed when the directory goes out of scope.
  QTemporaryDir serverDir;
  const QString script = QStringLiteral(QUELVAR_SOURCE_DIR "/tests/support/dbserver");
  QString envFile = cli.value(u"env"_s);
  if (envFile.isEmpty()) envFile = qEnvironmentVariable("QUELVAR_TEST_DB_ENV");
  bool started = false;
  // The option wins, then the environment variable; if neither names an existing file, a server is
  // started and marked for stopping at the end.
  if (envFile.isEmpty() || !QFile::exists(envFile)) {
    if (QProcess::execute(script, {u"start"_s, serverDir.path() + u"/db"_s}) != 0) {
      err << "no se pudo iniciar el servidor de base de datos" << Qt::endl;
      return 2;
    }
    envFile = serverDir.path() + u"/db/server.env"_s;
    started = true;
  }
  if (!readEnv(envFile, &env)) {
    err << "no se puede leer " << envFile << Qt::endl;
    return 2;
  }
  // The process id in the name keeps concurrent runs on one server apart.
  const QString database = QStringLiteral("bench_%1").arg(::getpid());
  int errors = 0;
  auto admin = connect(params(u"127.0.0.1"_s, env.port, env.user, QString()), &errors);
  if (!admin) return 2;
  // The result is not checked here; a failure surfaces through the error counter and the schema
  // load that follows.
  admin->execute(u"CREATE DATABASE "_s + database + u" CHARACTER SET latin1 COLLATE latin1_spanish_ci"_s);
  {
    QProcess mariadb;
    mariadb.setStandardInputFile(QStringLiteral(QUELVAR_SOURCE_DIR "/db/schema.sql"));
    mariadb.start(u"mariadb"_s, {u"--no-defaults"_s, u"-h127.0.0.1"_s, u"-P"_s + QString::number(env.port),
                                 u"-u"_s + env.user, database});
    // The schema load gets two minutes, and a timeout or nonzero exit aborts the run.
    if (!mariadb.waitForFinished(120000) || mariadb.exitCode() != 0) {
      err << "no se pudo crear el esquema: " << QString::fromLocal8Bit(mariadb.readAllStandardError())
          << Qt::endl;
      return 2;
    }
  }
  // This connection bypasses the proxy; it is used for clearing tables and preparing cases, so
  // setup adds no latency.
  auto direct = connect(params(u"127.0.0.1"_s, env.port, env.user, database), &errors);
  QStringList tables;
  {
    auto q = direct->query(u"SHOW TABLES"_s);
    for (q->first(); !q->eof(); q->next()) tables << q->value(0).toString();
  }
  LatencyProxy proxy(u"127.0.0.1"_s, env.port);
  if (!direct || !proxy.start()) return 2;
  NoUser user;
  kit::gui::setUserHook(&user);

  auto runCase = [&](const Case& c, int count, int latency) {
    // Every table is emptied before each run, so each run starts from the same data whatever ran
    // before.
    for (const QString& t : tables) direct->execute(u"DELETE FROM "_s + t);
    shell::resetState();
    shell::State& st = shell::state();
    st.CODI_COLEGIO = kSchool;
    st.C_LECTIVO = kYear;
    st.NAP = 6;
    st.FECHASIS = QDate(2024, 10, 1);
    st.OMAIN->mDOCU = kTeacher;
    School school(*direct);
    // Preparation runs on the direct connection before the latency is set, so it is never timed.
    Operation op = c.prepare(school, count);
    proxy.setRoundTripMs(latency);
    Result r;
    auto far = connect(params(u"127.0.0.1"_s, proxy.port(), env.user, database), &errors);
    if (!far) {
      r.ok = false;
      return r;
    }
    // Saves write their marker row, as the program's session has them do.
    far->setCommitMarkers(u"grabaciones"_s);
    // A session has described its tables long before the save: only the
    // save's own statements are counted.
    for (const char16_t* t : {u"inicial", u"primario", u"medio", u"terciari", u"alumnos", u"anali_no",
                               u"aprendizajes_por_alumno", u"informe_pedagogico", u"anali_ca", u"anali_cu",
                               u"fotos", u"vacalu", u"novealu", u"deu_soc", u"documentacion", u"planificaciones",
                               u"notificaciones"})
      far->columnsOf(QString::fromUtf16(t));
    // And those a student's number change moves.
    for (const students::MovedTable& t : students::movedTables()) far->columnsOf(QString::fromLatin1(t.table));
    // The counters are snapshotted after the column lookups, so only the operation's own traffic
    // is counted.
    const quint64 statements = far->statementCount(), exchanges = far->exchangeCount(),
                  trips = proxy.roundTrips(), bytes = proxy.bytesToClient();
    const int boxes = user.boxes, before = errors;
    restartPeak();
    const long startKb = statusKb("VmRSS");
    QElapsedTimer timer;
    timer.start();
    // A run fails when the operation returns false, when any box opened, or when any server error
    // was reported.
    r.ok = op(*far) && user.boxes == boxes && errors == before;
    r.ms = double(timer.nsecsElapsed()) / 1e6;
    r.peakKb = statusKb("VmHWM");
    // Clamped at zero in case the start reading is above the later peak.
    r.riseKb = std::max(0L, r.peakKb - startKb);
    r.statements = far->statementCount() - statements;
    r.exchanges = far->exchangeCount() - exchanges;
    r.roundTrips = proxy.roundTrips() - trips;
    r.bytes = proxy.bytesToClient() - bytes;
    return r;
  };

  bool missed = false;
  // The negative width left-aligns the case name, and the other columns are right-aligned.
  out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10\n")
             .arg(u"caso"_s, -66)
             .arg(u"alumnos"_s, 8)
             .arg(u"ms RTT"_s, 7)
             .arg(u"sentencias"_s, 11)
             .arg(u"intercambios"_s, 13)
             .arg(u"idas y vueltas"_s, 15)
             .arg(u"ms"_s, 9)
             .arg(u"ms a 80"_s, 10)
             .arg(u"MB máx."_s, 8)
             .arg(u"MB más"_s, 7);
  for (const Case& c : cases()) {
    if (cli.isSet(u"case"_s) && !c.name.contains(cli.value(u"case"_s))) continue;
    const double limit = c.maxSeconds > 0 ? c.maxSeconds : kMaxSeconds;
    // A case is allowed more than the general targets only with its reason.
    const bool unexplained =
        c.exception.isEmpty() && (c.maxExchanges > kMaxExchanges || limit > kMaxSeconds);
    if (unexplained) {
      out << c.name << ": admite más que el límite general sin decir por qué\n";
      missed = true;
    } else if (!c.exception.isEmpty()) {
      out << c.name << ": excepción: " << c.exception << "\n";
    }
    for (int latency : latencies) {
      std::vector<Result> runs;
      for (int k = 0; k < repeat; ++k) runs.push_back(runCase(c, students, latency));
      // After sorting by time, the middle run is taken: with 3 runs that is index 1, with 4 it is
      // index 2; all its counts come from that same run.
      std::sort(runs.begin(), runs.end(), [](const Result& a, const Result& b) { return a.ms < b.ms; });
      const Result& r = runs[runs.size() / 2];
      // A latency passes only if every repeat succeeded, not just the median one.
      const bool ok = std::all_of(runs.begin(), runs.end(), [](const Result& x) { return x.ok; });
      // The time at the target round trip: each round trip costs the
      // difference from the latency measured. Without added latency the
      // time is this machine's own and is not held to the target.
      const double projected = r.ms + double(r.roundTrips) * (kTargetRoundTripMs - latency);
      // Below 30 ms added latency the projection is not held to the limit and the column shows
      // "-".
      const bool slow = latency >= 30 && projected > limit * 1000;
      const bool chatty = r.exchanges > quint64(c.maxExchanges);
      const bool heavy = c.maxBytesReceived > 0 && r.bytes > c.maxBytesReceived;
      // The rise is in kilobytes and the limit in bytes, hence the factor of 1024.
      const bool hungry = c.maxMemoryRise > 0 && quint64(r.riseKb) * 1024 > c.maxMemoryRise;
      out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10%11%12%13%14")
                 .arg(c.name, -66)
                 .arg(students, 8)
                 .arg(latency, 7)
                 .arg(r.statements, 11)
                 .arg(r.exchanges, 13)
                 .arg(r.roundTrips, 15)
                 .arg(r.ms, 9, 'f', 1)
                 .arg(latency >= 30 ? QString::number(projected, 'f', 1) : u"-"_s, 10)
                 .arg(double(r.peakKb) / 1024, 8, 'f', 1)
                 .arg(double(r.riseKb) / 1024, 7, 'f', 1)
                 .arg(ok ? QString() : u"  FALLÓ"_s)
                 .arg(chatty ? u"  más de %1 intercambios"_s.arg(c.maxExchanges) : QString())
                 .arg(slow ? u"  más de %1 s a %2 ms"_s.arg(limit).arg(kTargetRoundTripMs) : QString())
                 .arg(hungry ? u"  más de %1 MB de memoria"_s.arg(double(c.maxMemoryRise) / (1 << 20), 0, 'f', 1)
                             : QString())
          << (c.maxBytesReceived > 0
                  ? u"  %1 bytes recibidos%2\n"_s.arg(r.bytes).arg(
                        heavy ? u", más de %1"_s.arg(c.maxBytesReceived) : QString())
                  : u"\n"_s);
      // Any single miss marks the whole run, and it matters only when --check is set.
      if (!ok || slow || chatty || heavy || hungry) missed = true;
    }
    // Statements and exchanges do not depend on the size of the course.
    const Result small = runCase(c, growth[0], 0), large = runCase(c, growth[1], 0);
    if (!small.ok || !large.ok) {
      out << "  falló con " << (small.ok ? growth[1] : growth[0]) << " alumnos\n";
      missed = true;
    }
    if (large.statements != small.statements || large.exchanges != small.exchanges) {
      out << "  crecen con el curso: " << small.statements << " sentencias y " << small.exchanges
          << " intercambios con " << growth[0] << " alumnos, " << large.statements << " y "
          << large.exchanges << " con " << growth[1] << "\n";
      missed = true;
    }
  }
  // Adding 512 rounds the kilobytes to the nearest megabyte.
  out << "memoria máxima: " << (peakKb() + 512) / 1024 << " MB\n";
  out.flush();

  // The hook is cleared and the direct connection closed before the database is dropped.
  kit::gui::setUserHook(nullptr);
  direct.reset();
  admin->execute(u"DROP DATABASE IF EXISTS "_s + database);
  admin.reset();
  // A server found through an env file is left running; only one started here is stopped.
  if (started) QProcess::execute(script, {u"stop"_s, serverDir.path() + u"/db"_s});
  // Without --check the exit is 0 even when targets were missed.
  return cli.isSet(u"check"_s) && missed ? 1 : 0;
}
