/*
 * Gives tests their database from a server started by an outside fixture, whose settings are
 * re-read from the env file named by QUELVAR_TEST_DB_ENV. Keys for a numbered node fall back to
 * the shared keys, so a single server answers for every node. Nodes can be killed, stopped or
 * started, the last two through the dbserver script. One `TestDatabase` per process creates its
 * own database from the schema and empties its tables before every `DbTest`. Each `DbTest` opens a
 * fresh connection and, at teardown, checks that every connection's session is idle and that no
 * error went untaken.
 */
#include "database.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QHash>
#include <QTextStream>
#include <QThread>
#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {
namespace {

// An unset variable only reports a failure and returns empty, so the open that follows fails too.
QString envFile() {
  const QString path = qEnvironmentVariable("QUELVAR_TEST_DB_ENV");
  if (path.isEmpty()) {
    ADD_FAILURE() << "QUELVAR_TEST_DB_ENV is not set: run the test through ctest";
  }
  return path;
}

// The values the fixture wrote (server.env), read again at every call.
QHash<QString, QString> fixtureValues() {
  QHash<QString, QString> values;
  QFile f(envFile());
  if (!f.open(QIODevice::ReadOnly)) {
    ADD_FAILURE() << "the test database server is not running (" << f.fileName().toStdString() << ")";
    return values;
  }
  QTextStream in(&f);
  while (!in.atEnd()) {
    const QString line = in.readLine();
    // Only lines with a key before the first '=' count. The value keeps any later '=', and a
    // repeated key keeps its last value.
    const qsizetype eq = line.indexOf(u'=');
    if (eq > 0) values.insert(line.left(eq), line.mid(eq + 1));
  }
  return values;
}

// A value of one node; a node the file does not name is node 1 (a single server).
QString nodeValue(const QHash<QString, QString>& values, int node, const QString& name) {
  // For node 2 and name "PORT" this tries QUELVAR_TEST_DB_NODE2_PORT, then QUELVAR_TEST_DB_PORT.
  // Node 1 always reads the shared key.
  const QString own = QStringLiteral("QUELVAR_TEST_DB_NODE%1_").arg(node) + name;
  if (node != 1 && values.contains(own)) return values.value(own);
  return values.value(QStringLiteral("QUELVAR_TEST_DB_") + name);
}

bool portAnswers(unsigned port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(quint16(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // A blocking connect to the loopback address: true as long as anything still accepts on that
  // port.
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

kit::db::ConnectParams serverParams(const QString& database) { return nodeParams(1, database); }

// On a single server, node 3 falls back to the shared port, so both ports match and this is false.
bool onCluster() { return nodeParams(3).port != nodeParams(1).port; }

kit::db::ConnectParams nodeParams(int node, const QString& database) {
  const auto values = fixtureValues();
  kit::db::ConnectParams p;
  p.socket = nodeValue(values, node, QStringLiteral("SOCKET"));
  p.port = nodeValue(values, node, QStringLiteral("PORT")).toUInt();
  // A missing or unreadable port reads 0 and becomes 3306.
  if (p.port == 0) p.port = 3306;
  p.user = values.value(QStringLiteral("QUELVAR_TEST_DB_USER"));
  p.host = QStringLiteral("127.0.0.1");
  p.database = database;
  p.tls = kit::db::ConnectParams::Tls::Off;
  return p;
}

qint64 nodePid(int node) { return nodeValue(fixtureValues(), node, QStringLiteral("PID")).toLongLong(); }

bool killNode(int node) {
  const auto values = fixtureValues();
  const qint64 pid = nodeValue(values, node, QStringLiteral("PID")).toLongLong();
  const unsigned port = nodeValue(values, node, QStringLiteral("PORT")).toUInt();
  // A PID of 0 or less means none was recorded. A failed kill returns before the PID file is
  // touched.
  if (pid <= 0 || ::kill(pid_t(pid), SIGKILL) != 0) return false;
  // The fixture must not stop whatever process has that id later.
  QFile::remove(nodeValue(values, node, QStringLiteral("PIDFILE")));
  // Gone once its port refuses connections: its sockets are closed.
  QDeadlineTimer deadline(30'000);
  // Polls every 20 ms and gives up after 30 s.
  while (portAnswers(port)) {
    if (deadline.hasExpired()) return false;
    QThread::msleep(20);
  }
  return true;
}

namespace {

bool runScript(const QStringList& arguments) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(QStringLiteral(QUELVAR_SOURCE_DIR "/tests/support/dbserver"), arguments);
  // Waits up to ten minutes. A timeout, a crash or a nonzero exit becomes a failure that carries
  // the merged output.
  if (p.waitForFinished(600'000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0) return true;
  ADD_FAILURE() << "dbserver " << arguments.join(u' ').toStdString() << ": " << p.readAll().toStdString();
  return false;
}

// The script is given the folder holding the env file.
QString fixtureFolder() { return QFileInfo(envFile()).absolutePath(); }

}  // namespace

bool stopNode(int node) {
  return runScript({QStringLiteral("down"), fixtureFolder(), QString::number(node)});
}

bool startNode(int node, bool wait) {
  QStringList arguments{QStringLiteral("up"), fixtureFolder(), QString::number(node)};
  if (!wait) arguments << QStringLiteral("--no-wait");
  return runScript(arguments);
}

// A statement ends at a line whose trimmed text ends in ';', and that semicolon is dropped. Blank
// and "--" lines are skipped only between statements. "-- x\nSELECT\n1;\nSELECT 2" gives
// "SELECT\n1" and "SELECT 2". A ';' inside a line does not split.
QStringList splitScript(const QString& script) {
  QStringList out;
  QString current;
  const QStringList lines = script.split(u'\n');
  for (const QString& raw : lines) {
    const QString line = raw.trimmed();
    if (current.isEmpty() && (line.isEmpty() || line.startsWith(u"--"))) continue;
    current += raw + u'\n';
    if (line.endsWith(u';')) {
      current = current.trimmed();
      current.chop(1);
      out << current;
      current.clear();
    }
  }
  if (!current.trimmed().isEmpty()) out << current.trimmed();
  return out;
}

// Built on first use and kept for the whole process, so every test shares one database.
TestDatabase& TestDatabase::instance() {
  static TestDatabase db;
  return db;
}

TestDatabase::TestDatabase() : admin_(std::make_unique<kit::db::Server>()) {
  // With pid 4242 and application "unit-tests" the name is "t4242_unit_tests". Each '-' becomes
  // '_' so the name works unquoted in the statements below.
  name_ = QStringLiteral("t%1_%2").arg(::getpid()).arg(QCoreApplication::applicationName().left(20));
  name_.replace(u'-', u'_');
  // Every failing administrative statement becomes a test failure, not a silent false.
  admin_->setErrorHandler([](const kit::db::Error& e) {
    ADD_FAILURE() << "administrative statement failed: " << e.number << " " << e.text.toStdString();
  });
  // When the connection fails, no database is made and `tables_` stays empty.
  if (!admin_->connect(serverParams())) return;
  // Dropped first, so a leftover database with the same name is replaced.
  admin_->execute(u"DROP DATABASE IF EXISTS " + name_);
  admin_->execute(u"CREATE DATABASE " + name_ + u" CHARACTER SET latin1 COLLATE latin1_spanish_ci");
  admin_->execute(u"USE " + name_);
  loadScript(QStringLiteral(QUELVAR_SOURCE_DIR "/db/schema.sql"));
  auto q = admin_->query(u"SELECT table_name FROM information_schema.tables WHERE table_schema='" + name_ +
                         u"' AND table_type='BASE TABLE'");
  // Only base tables are kept, and only those present now. Tables made later by tests are not
  // emptied by `reset`.
  for (q->first(); !q->eof(); q->next()) tables_ << q->value(0).toString();
}

void TestDatabase::reset() {
  admin_->execute(u"USE " + name_);
  for (const QString& t : tables_) admin_->execute(u"DELETE FROM " + t);
}

void TestDatabase::exec(const QString& sql) {
  for (const QString& s : splitScript(sql)) {
    // The failure quotes at most 200 characters of the statement.
    if (!admin_->execute(s)) ADD_FAILURE() << "in: " << s.left(200).toStdString();
  }
}

void TestDatabase::loadScript(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    ADD_FAILURE() << "cannot read " << path.toStdString();
    return;
  }
  const QString script = QString::fromUtf8(f.readAll());
  for (const QString& s : splitScript(script)) {
    if (!admin_->execute(s)) ADD_FAILURE() << path.toStdString() << ": " << s.left(200).toStdString();
  }
}

// The admin connection switches to the new database to load the script, then goes back to the test
// database. Suffix "old" gives name_ + "_old".
QString TestDatabase::createDatabase(const QString& suffix, const QString& scriptPath) {
  const QString other = name_ + u'_' + suffix;
  admin_->execute(u"DROP DATABASE IF EXISTS " + other);
  admin_->execute(u"CREATE DATABASE " + other + u" CHARACTER SET latin1 COLLATE latin1_spanish_ci");
  admin_->execute(u"USE " + other);
  loadScript(scriptPath);
  admin_->execute(u"USE " + name_);
  return other;
}

qlonglong TestDatabase::scalar(const QString& sql) {
  auto q = admin_->query(sql);
  return q->value(0).toLongLong();
}

QString TestDatabase::text(const QString& sql) {
  auto q = admin_->query(sql);
  return q->value(0).toString();
}

std::vector<QStringList> TestDatabase::rows(const QString& sql) {
  std::vector<QStringList> out;
  auto q = admin_->query(sql);
  for (q->first(); !q->eof(); q->next()) {
    QStringList r;
    // NULL columns come back as the text "NULL", so they differ from empty strings.
    for (int i = 0; i < q->columns().size(); ++i) r << (q->value(i).isNull() ? QStringLiteral("NULL") : q->value(i).toString());
    out.push_back(r);
  }
  return out;
}

qlonglong insertRow(kit::db::Server& server, const QString& table, const QVariantMap& values) {
  QStringList columns;
  QVariantList list;
  // Columns follow the map's key order, which is sorted, with each value kept beside its column.
  for (auto it = values.begin(); it != values.end(); ++it) {
    columns << it.key();
    list << it.value();
  }
  // A failed insert is a non-fatal expectation, and the last insert id is still returned.
  EXPECT_TRUE(server.insert(table, columns, list)) << table.toStdString();
  return qlonglong(server.lastInsertId());
}

void DbTest::SetUp() {
  // Emptied before every test, so each starts from blank tables.
  db().reset();
  server_ = std::make_unique<kit::db::Server>();
  server_->setErrorHandler(log_.handler());
  // A fresh connection per test, with its errors collected by `log_`. If the connection fails, the
  // test stops here.
  ASSERT_TRUE(server_->connect(db().params()));
  // The schema holds the marker table, as the program's session finds it.
  server_->setCommitMarkers(QStringLiteral("grabaciones"));
}

void expectIdleSession(kit::db::Server& server) {
  // Connections that do not allow session use are not checked.
  if (!server.lets(kit::db::Server::Use::Session)) return;
  const QString where = server.endpoint();
  if (server.inTransaction())
    ADD_FAILURE() << "a connection (" << where.toStdString() << ") is left inside a transaction of the kit";
  const auto session = server.checkSession();
  if (!session) return;  // ended by the server meanwhile: nothing is held there
  if (session->failed) {
    ADD_FAILURE() << "a connection (" << where.toStdString() << ") could not be checked: the server answered "
                  << session->failed;
    return;
  }
  if (!session->autocommit)
    ADD_FAILURE() << "a connection (" << where.toStdString() << ") is left at autocommit 0";
  if (session->transactionOpen)
    ADD_FAILURE() << "a connection (" << where.toStdString() << ") is left with a transaction open on the server";
}

void expectIdleSessions() { kit::db::Server::forEachServer(expectIdleSession); }

void DbTest::TearDown() {
  // Runs over every connection, including ones opened by the code under test, before the collected
  // errors are reported.
  expectIdleSessions();
  for (const auto& e : log_.errors)
    ADD_FAILURE() << "unexpected database error " << e.number << ": " << e.text.toStdString();
  server_.reset();
}

std::vector<unsigned> DbTest::takeErrors() {
  // Returns the error numbers and clears the log, so `TearDown` does not report them.
  auto n = log_.numbers();
  log_.clear();
  return n;
}

// Replaces the table each time. The ids come back in the order of 'uno', 'dos', 'tres'.
std::vector<qlonglong> threeRowTable(TestDatabase& db, const QString& table) {
  db.exec(u"DROP TABLE IF EXISTS " + table + u";\nCREATE TABLE " + table +
          u" (sql_rowid INT AUTO_INCREMENT PRIMARY KEY, nombre VARCHAR(30), cantidad INT)"
          u" ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE latin1_spanish_ci;\nINSERT INTO " +
          table + u" (nombre, cantidad) VALUES ('uno',1),('dos',2),('tres',3);");
  std::vector<qlonglong> ids;
  for (const auto& r : db.rows(u"SELECT sql_rowid FROM " + table + u" ORDER BY cantidad")) ids.push_back(r[0].toLongLong());
  return ids;
}

bool renameRows(kit::db::Server& server, const QString& table, const std::vector<qlonglong>& ids,
                const QString& prefix, const QString& markers) {
  // All updates run inside one transaction with the given markers, and are deferred until the
  // commit.
  kit::db::Transaction tx(server, markers);
  server.deferUpdates();
  bool ok = true;
  // `ok` comes after the call, so every row is still updated after one fails. Row i gets prefix +
  // i, as in "x0", "x1" and "x2".
  for (size_t i = 0; i < ids.size(); ++i)
    ok = server.update(table, {QStringLiteral("nombre")}, {QVariant(prefix + QString::number(i))},
                       QStringLiteral("sql_rowid=") + kit::db::sqlLiteral(ids[i])) &&
         ok;
  // The commit is tried even when an update failed.
  return tx.commit() && ok;
}

}  // namespace testsupport
