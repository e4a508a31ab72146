// Self-update end to end on this machine: a small program signed and
// published with the publisher's tool is downloaded by the client, checked,
// handed to RENOVEX (the real one, its arguments recorded on the way), swapped
// in, stamped with the published date and restarted; a download one byte
// short or with one byte changed is refused and start-up goes on.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "client_settings.h"
#include "database.h"
#include "ports.h"
#include "kit/gui/ending.h"
#include "kit/os/errorlog.h"
#include "kit/os/process.h"
#include "kit/os/settings.h"
#include "kit/sign/sign.h"
#include "scripted_user.h"
#include "shell/features.h"
#include "shell/product.h"
#include "shell/startup.h"
#include "shell/state.h"

using namespace Qt::StringLiterals;
using testsupport::Box;
using testsupport::ScriptedUser;
using shelltest::setEnv;

namespace {

const QString kUpdating = u"Aguarde...actualizando la versión del Sistema!"_s;
const QString kProgramName = u"QUELVAR-renovar"_s;

QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& data) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  ASSERT_EQ(f.write(data), data.size());
}

struct ProgramRun {
  int exitCode = -1;
  QString out, err;
};

ProgramRun run(const QString& program, const QStringList& args, const QString& folder = QString()) {
  QProcess p;
  if (!folder.isEmpty()) p.setWorkingDirectory(folder);
  p.start(program, args);
  ProgramRun r;
  if (!p.waitForFinished(60000)) {
    ADD_FAILURE() << program.toStdString() << " did not finish";
    return r;
  }
  r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
  r.err = QString::fromLocal8Bit(p.readAllStandardError());
  return r;
}

const char* const kVariables[] = {"QUELVAR_UPDATE_PUBLICKEY", "QUELVAR_FILES_HELPERS",
                                  "QUELVAR_RENOVEX_RECORD_START"};

class SelfUpdate : public testsupport::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    const QString base = qEnvironmentVariable("QUELVAR_TEST_TMP", QDir::tempPath());
    QDir().mkpath(base);
    work_ = std::make_unique<QTemporaryDir>(base + u"/update-XXXXXX"_s);
    ASSERT_TRUE(work_->isValid());
    // A program folder with blanks in its name, as on the desktops.
    folder_ = work_->filePath(u"Quelvar Aula"_s) + u'/';
    ASSERT_TRUE(QDir().mkpath(folder_));
    program_ = folder_ + kProgramName;
    writeFile(program_, "la versión que corre");
    ASSERT_TRUE(kit::os::setFileTime(program_, QDateTime(QDate(2025, 3, 7), QTime(9, 0))));

    // The update helper: the real RENOVEX behind a wrapper that records the
    // working folder and the arguments it was given.
    argsFile_ = work_->filePath(u"argumentos.txt"_s);
    startsFile_ = work_->filePath(u"arranques.txt"_s);
    writeFile(folder_ + u"RENOVEX.EXE"_s,
              (u"#!/bin/sh\nprintf '%s\\n' \"$PWD\" \"$@\" > '"_s + argsFile_ + u"'\nexec '"_s +
               QStringLiteral(RENOVEX_PATH) + u"' \"$@\"\n"_s)
                  .toUtf8());
    QFile::setPermissions(folder_ + u"RENOVEX.EXE"_s, QFile::permissions(folder_ + u"RENOVEX.EXE"_s) |
                                                           QFileDevice::ExeOwner);

    // The publisher: a key, a program above RENOVEX's 1,000,000-byte floor
    // (the padding after the image does not keep it from running), signed,
    // as 25.03.15.0, then published into row 3 of a fresh update database.
    keyFile_ = work_->filePath(u"editor.key"_s);
    const ProgramRun key = run(QStringLiteral(PUBLISH_PATH), {u"keygen"_s, keyFile_});
    ASSERT_EQ(key.exitCode, 0) << key.err.toStdString();
    publicKey_ = key.out.trimmed();
    const QString sample = work_->filePath(u"build/QUELVAR"_s);
    QDir().mkpath(work_->filePath(u"build"_s));
    QByteArray image = readFile(QStringLiteral(SAMPLE_PATH));
    ASSERT_FALSE(image.isEmpty());
    image.append(QByteArray(1'100'000, '\0'));
    writeFile(sample, image);
    QFile::setPermissions(sample, QFile::permissions(sample) | QFileDevice::ExeOwner);
    updateDb_ = db().createDatabase(u"upd"_s, QStringLiteral(QUELVAR_SOURCE_DIR "/db/update-schema.sql"));
    const auto p = db().params();
    const QString signedPath = work_->filePath(u"build/QUELVAR.firmado"_s);
    const ProgramRun sign = run(QStringLiteral(PUBLISH_PATH),
                                {u"sign"_s, u"--key"_s, keyFile_, u"--version"_s, u"25.03.15.0"_s, u"--output"_s,
                                 signedPath, sample});
    ASSERT_EQ(sign.exitCode, 0) << sign.err.toStdString();
    const ProgramRun published = run(QStringLiteral(PUBLISH_PATH),
                                     {u"publish"_s, u"--key"_s, keyFile_, u"--socket"_s, p.socket, u"--user"_s, p.user, u"--database"_s, updateDb_,
                                      signedPath});
    ASSERT_EQ(published.exitCode, 0) << published.err.toStdString();
    signed_ = readFile(signedPath);
    const QString table = updateDb_ + u".actualizaciones_tovark"_s;
    ASSERT_EQ(db().scalar(u"SELECT LENGTH(archivo) FROM "_s + table + u" WHERE id=3"_s), image.size() + kit::sign::kTrailerBytes);

    // The client's settings.
    shelltest::useDatabase("CENTRAL", p);
    auto update = p;
    update.database = updateDb_;
    shelltest::useDatabase("UPDATE", update);
    setEnv("QUELVAR_UPDATE_PUBLICKEY", publicKey_);
    setEnv("QUELVAR_FILES_HELPERS", QString());
    setEnv("QUELVAR_RENOVEX_RECORD_START", startsFile_);
    kit::os::reloadSettings();
    db().exec(u"INSERT INTO permiso (version_quelvar, habilitado_quelvar) VALUES ('25.03.15.0', 'S')"_s);
    shell::clearFeatures();
    shell::registerFeature(u"ACCESO"_s, [this](int) {
      ++signIns_;
      return false;
    });
  }
  void TearDown() override {
    for (const char* v : kVariables) qunsetenv(v);
    shelltest::forgetSettings({"CENTRAL", "UPDATE"});
    shell::clearFeatures();
    shell::resetState();
    kit::gui::restartProgram();
    DbTest::TearDown();
  }

  void alterDownload(const QString& expression) {
    db().exec(u"UPDATE "_s + updateDb_ + u".actualizaciones_tovark SET archivo="_s + expression + u" WHERE id=3"_s);
  }

  // Start-up with a download that must be refused: it goes on to sign-in and
  // leaves the program folder as it was.
  void expectRefused() {
    ScriptedUser user;
    user.expectBox({.kind = Box::Run, .text = kUpdating});
    EXPECT_EQ(shell::MAIN(program_), 0);
    EXPECT_EQ(signIns_, 1) << "start-up goes on with the running version";
    EXPECT_EQ(readFile(program_), QByteArray("la versión que corre"));
    EXPECT_EQ(QDir(folder_).entryList(QDir::Files | QDir::Hidden), (QStringList{kProgramName, u"RENOVEX.EXE"_s}))
        << "the refused download is not kept";
    EXPECT_FALSE(QFileInfo::exists(argsFile_)) << "RENOVEX was not started";
  }

  std::unique_ptr<QTemporaryDir> work_;
  QString folder_, program_, argsFile_, startsFile_, keyFile_, publicKey_, updateDb_;
  QByteArray signed_;
  int signIns_ = 0;
};

TEST_F(SelfUpdate, ASignedBuildIsDownloadedSwappedInStampedAndRestarted) {
  {
    ScriptedUser user;
    user.expectBox({.kind = Box::Run, .text = kUpdating});
    EXPECT_EQ(shell::MAIN(program_), 0);
    EXPECT_EQ(signIns_, 0) << "the process ends at the hand-over";
    EXPECT_EQ(shell::state().FECHASIS, QDate(2025, 3, 15));
    EXPECT_FALSE(shell::connected());
  }
  // RENOVEX runs on its own: it waits, swaps, stamps and starts the program.
  QElapsedTimer waited;
  waited.start();
  while (!QFileInfo::exists(startsFile_) && waited.elapsed() < 15000) QTest::qWait(50);
  ASSERT_TRUE(QFileInfo::exists(startsFile_)) << "RENOVEX did not restart the program";

  const QStringList given = QString::fromUtf8(readFile(argsFile_)).split(u'\n', Qt::SkipEmptyParts);
  ASSERT_EQ(given.size(), 5) << given.join(u" | "_s).toStdString();
  EXPECT_EQ(QDir(given[0]).canonicalPath(), QDir(folder_).canonicalPath()) << "it runs in the program folder";
  EXPECT_EQ(given[1], QString(folder_).replace(u' ', u'%'));
  EXPECT_EQ(given[2], kProgramName);
  EXPECT_EQ(given[3], u"15-03-2025"_s);
  const QTime time = QTime::fromString(given[4], u"hh:mm:ss"_s);
  ASSERT_TRUE(time.isValid()) << given[4].toStdString();

  const QFileInfo installed(program_);
  EXPECT_EQ(readFile(program_), signed_) << "the published file is in place";
  EXPECT_FALSE(QFileInfo::exists(folder_ + shell::kDownloadName));
  EXPECT_EQ(installed.lastModified(), QDateTime(QDate(2025, 3, 15), time));
  EXPECT_EQ(shell::versionOf(installed.lastModified().date()), u"25.03.15.0"_s);
  EXPECT_FALSE(shell::newerVersion(u"25.03.15.0"_s, shell::versionOf(installed.lastModified().date())))
      << "the restarted copy does not download the same version again";
  EXPECT_TRUE(installed.isExecutable());
  EXPECT_EQ(QString::fromUtf8(readFile(startsFile_)).trimmed(), QDir(folder_).absoluteFilePath(kProgramName));

  // What RENOVEX started is the published program, and it runs.
  const ProgramRun restarted = run(program_, {}, folder_);
  EXPECT_EQ(restarted.exitCode, 0);
  EXPECT_EQ(readFile(folder_ + u"arranco.txt"_s), QByteArray("arranco\n"));
}

TEST_F(SelfUpdate, ADownloadOneByteShortIsRefused) {
  alterDownload(u"LEFT(archivo, LENGTH(archivo)-1)"_s);
  expectRefused();
}

TEST_F(SelfUpdate, ADownloadWithOneByteChangedIsRefused) {
  alterDownload(u"CONCAT(LEFT(archivo,5000), CHAR(ASCII(SUBSTRING(archivo,5001,1)) ^ 1), SUBSTRING(archivo,5002))"_s);
  ASSERT_EQ(db().scalar(u"SELECT LENGTH(archivo) FROM "_s + updateDb_ + u".actualizaciones_tovark WHERE id=3"_s),
            signed_.size());
  expectRefused();
}

// The signature names the product and the version: a signed client that is
// not newer than the running one (whatever the database's rows say), or a
// signed program of another product, is refused as well.
TEST_F(SelfUpdate, ASignedDownloadNotNewerOrOfAnotherProductIsRefused) {
  QFile keyText(keyFile_);
  ASSERT_TRUE(keyText.open(QIODevice::ReadOnly));
  const auto secret = kit::sign::parseSecretKey(QString::fromLatin1(keyText.readAll()));
  ASSERT_TRUE(secret);
  const auto payload = kit::sign::stripTrailer(signed_);
  ASSERT_TRUE(payload);
  for (const kit::sign::Signed& as : {kit::sign::Signed{u"QUELVAR"_s, u"25.03.07.0"_s},
                                      kit::sign::Signed{u"QUELVAR"_s, u"25.03.06.9"_s},
                                      kit::sign::Signed{u"RENOVEX"_s, u"25.03.15.0"_s}}) {
    SCOPED_TRACE(as.product.toStdString() + " " + as.version.toStdString());
    const QByteArray file = kit::sign::signData(*payload, *secret, as);
    ASSERT_TRUE(db().admin().update(updateDb_ + u".actualizaciones_tovark"_s,
                                    {u"archivo"_s, u"tamano"_s, u"version"_s},
                                    {file, qlonglong(file.size()), u"25.03.15.0"_s}, u"id=3"_s));
    signIns_ = 0;
    expectRefused();
  }
}

TEST_F(SelfUpdate, WithoutThePublishersKeyNoUpdateIsAccepted) {
  qunsetenv("QUELVAR_UPDATE_PUBLICKEY");
  kit::os::reloadSettings();
  expectRefused();
}

// An update database that refuses the connection stops the update without a
// word to the user (start-up goes on with the running version), and says
// why in error.log: one line per start, with the server's or the
// connector's reason and never the password.
TEST_F(SelfUpdate, AFailedUpdateConnectionIsNotedOncePerStartWithItsReason) {
  const auto p = db().params();
  const QString password = u"clave-Secreta-9f3"_s;
  const QString tcpPort = QString::number(p.port);
  const struct {
    const char* name;
    std::vector<std::pair<const char*, QString>> settings;
    QString reason;  // a part of the reason the log must give
  } cases[] = {
      // TLS required (an update/ca to check it with is another matter: the
      // test server offers none) and refused by a server without it.
      {"TLS refused", {{"SOCKET", QString()}, {"HOST", u"127.0.0.1"_s}, {"PORT", tcpPort}, {"TLS", u"required"_s}}, u"SSL"_s},
      {"a wrong password", {{"PASSWORD", password}}, u"Access denied"_s},
      {"no host answers",
       {{"SOCKET", QString()},
        {"HOST", u"127.0.0.1:"_s + QString::number(testsupport::closedPort()) + u",127.0.0.1:"_s +
                     QString::number(testsupport::closedPort())}},
       u"Can't connect"_s},
  };
  const QString logPath = kit::os::errorLogPath();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto update = p;
    update.database = updateDb_;
    shelltest::useDatabase("UPDATE", update);
    for (const auto& [key, value] : c.settings) setEnv(QByteArray("QUELVAR_UPDATE_") + key, value);
    kit::os::reloadSettings();
    QFile::remove(logPath);
    for (int start = 1; start <= 2; ++start) {
      SCOPED_TRACE(start);
      signIns_ = 0;
      expectRefused();
      const QStringList lines = QString::fromUtf8(readFile(logPath)).split(u'\n', Qt::SkipEmptyParts);
      ASSERT_EQ(lines.size(), start) << lines.join(u" | "_s).toStdString();
      EXPECT_TRUE(lines.back().contains(u"No se pudo conectar con la base de datos de actualizaciones"_s))
          << lines.back().toStdString();
      EXPECT_TRUE(lines.back().contains(c.reason)) << lines.back().toStdString();
      EXPECT_FALSE(lines.back().contains(password));
    }
  }
}

// A "server" on loopback that answers every connection at once with an
// error of its own wording, before anything is agreed (TLS included), as
// anyone on the path to the update server can.
class RefusingServer {
 public:
  explicit RefusingServer(QByteArray message) : message_(std::move(message)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &length) != 0 || ::listen(listener_, 8) != 0)
      return;
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] {
      for (;;) {
        pollfd p{listener_, POLLIN, 0};
        if (stop_ || ::poll(&p, 1, 100) < 0) return;
        if (!(p.revents & POLLIN)) continue;
        const int c = ::accept(listener_, nullptr, nullptr);
        if (c < 0) continue;
        // An error packet: 0xff, the error's number (1040), its text.
        const QByteArray payload = QByteArray("\xff\x10\x04", 3) + message_;
        QByteArray packet;
        packet.append(char(payload.size() & 0xff)).append(char((payload.size() >> 8) & 0xff));
        packet.append(char((payload.size() >> 16) & 0xff)).append(char(0)).append(payload);
        ssize_t ignored = ::write(c, packet.constData(), size_t(packet.size()));
        (void)ignored;
        ::close(c);
      }
    });
  }
  ~RefusingServer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    ::close(listener_);
  }
  quint16 port() const { return port_; }

 private:
  QByteArray message_;
  int listener_ = -1;
  quint16 port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// A server's reason reaches error.log as one line of what it says: every
// character that is not seen as what it is (a terminal's escape, a bell, a
// line break that would forge a line of the log, a direction override, a
// zero-width one) as "?" (the blanks among them as one blank), and no
// longer than a server's own message.
TEST_F(SelfUpdate, AServersReasonReachesTheLogAsOneLineOfWhatItShows) {
  const struct {
    char32_t c;
    const char* logged;
  } cases[] = {
      // Controls (Cc).
      {0x01, "?"}, {0x07, "?"}, {0x08, "?"}, {0x1b, "?"}, {0x7f, "?"}, {0x80, "?"}, {0x9b, "?"},
      {'\t', " "}, {'\n', " "}, {'\r', " "}, {0x0b, " "}, {0x0c, " "}, {0x85, " "},
      // Format characters (Cf), one beyond the first plane included.
      {0xad, "?"}, {0x061c, "?"}, {0x200b, "?"}, {0x200e, "?"}, {0x202e, "?"}, {0x2066, "?"}, {0xfeff, "?"},
      {0xe0001, "?"},
      // Line and paragraph separators (Zl, Zp): blanks.
      {0x2028, " "}, {0x2029, " "},
      // What is seen stays.
      {U'ñ', "ñ"}, {0x20ac, "€"}, {0x1f600, "\xF0\x9F\x98\x80"}, {0xa0, " "},
  };
  QByteArray message = "Rechazado:";
  for (size_t i = 0; i < std::size(cases); ++i)
    message += " a" + QByteArray::number(qulonglong(i)) + QStringView(QChar::fromUcs4(cases[i].c)).toUtf8() + 'b';
  message += "\r\n16-05-2025 10:00:00  RENOVEX: %1 %2 una línea falsa " + QByteArray(3000, 'x');
  RefusingServer server(message);
  ASSERT_NE(server.port(), 0);
  setEnv("QUELVAR_UPDATE_SOCKET", QString());
  setEnv("QUELVAR_UPDATE_HOST", u"127.0.0.1"_s);
  setEnv("QUELVAR_UPDATE_PORT", QString::number(server.port()));
  kit::os::reloadSettings();
  const QString logPath = kit::os::errorLogPath();
  QFile::remove(logPath);
  expectRefused();
  const QString log = QString::fromUtf8(readFile(logPath));
  ASSERT_TRUE(log.endsWith(u'\n'));
  const QStringList lines = log.split(u'\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 1) << log.toStdString();
  const QString line = lines.front();
  const QString lead = u"No se pudo conectar con la base de datos de actualizaciones (error 1040): "_s;
  const qsizetype at = line.indexOf(lead);
  ASSERT_GE(at, 0) << line.toStdString();
  const QString reason = line.mid(at + lead.size());
  EXPECT_TRUE(reason.startsWith(u"Rechazado:"_s)) << reason.toStdString();
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(testing::Message() << "U+" << std::hex << quint32(cases[i].c));
    EXPECT_TRUE(reason.contains(u" a"_s + QString::number(i) + QString::fromUtf8(cases[i].logged) + u'b'))
        << reason.left(300).toStdString();
  }
  for (const char32_t c : line.toUcs4()) {
    const auto category = QChar::category(c);
    EXPECT_TRUE(category != QChar::Other_Control && category != QChar::Other_Format &&
                category != QChar::Separator_Line && category != QChar::Separator_Paragraph)
        << "U+" << std::hex << quint32(c) << " reached the log";
  }
  EXPECT_LE(reason.size(), 512);
  EXPECT_TRUE(reason.contains(u"RENOVEX: %1 %2 una línea falsa xxx"_s)) << "in the line, not a line of its own";
}

TEST_F(SelfUpdate, AMalformedPublishedVersionIsNotAnUpdate) {
  db().exec(u"UPDATE permiso SET version_quelvar='25.3.15'"_s);
  ScriptedUser user;
  EXPECT_EQ(shell::MAIN(program_), 0);
  EXPECT_EQ(signIns_, 1);
  EXPECT_EQ(readFile(program_), QByteArray("la versión que corre"));
}

}  // namespace
