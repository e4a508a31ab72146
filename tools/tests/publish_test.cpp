/*
 * Tests the publishing tool by running it as a child process through `publishTool`, which returns
 * its exit code and decoded output streams. Each test gets a fresh temporary directory from the
 * `PublishTool` fixture. Tests usually create a key first through `makeKey`, because signing and
 * publishing read that key file. The tests cover key generation, signing in place or to
 * `--output`, the key file permission check, and publishing into a database row. They also check
 * that bad input changes neither files nor rows.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "database.h"
#include "kit/sign/sign.h"

namespace {

// One finished run of the tool; `exitCode` stays -1 when the process timed out or did not exit
// normally.
struct ToolRun {
  int exitCode = -1;
  QString out, err;
};

// Entries in `env` are added to or override the inherited environment, so a test can set one
// variable without losing PATH and the rest.
ToolRun publishTool(const QStringList& args, const QMap<QString, QString>& env = {}) {
  QProcess p;
  QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
  for (auto it = env.begin(); it != env.end(); ++it) e.insert(it.key(), it.value());
  p.setProcessEnvironment(e);
  p.start(QStringLiteral(PUBLISH_PATH), args);
  ToolRun r;
  // Waits up to 60 seconds; on timeout the empty result with exit code -1 is returned so the
  // caller's own checks also fail.
  if (!p.waitForFinished(60000)) {
    ADD_FAILURE() << "quelvar-publish did not finish";
    return r;
  }
  // A crash reports -1 rather than whatever `exitCode()` would hold, so `EXPECT_NE(..., 0)` cannot
  // pass by accident.
  r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
  r.err = QString::fromLocal8Bit(p.readAllStandardError());
  return r;
}

// Returns an empty array when the file cannot be opened, so a missing file compares unequal to any
// non-empty content.
QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Fatal assertions here only return from this helper; the calling test continues.
void writeProgram(const QString& path, const QByteArray& data, const QDateTime& stamp) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  ASSERT_EQ(f.write(data), data.size());
  // Closing flushes the data first, so no later write can move the modification time set below.
  f.close();
  // `setFileTime` needs an open file, hence the reopen after the data is on disk.
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  ASSERT_TRUE(f.setFileTime(stamp, QFileDevice::FileModificationTime));
}

// Deterministic filler that depends only on `size`: byte i is (i*37+11) mod 256, so byte 0 is 11
// and byte 1 is 48. Calling it twice with one size gives equal arrays, which lets tests compare
// against a fresh call.
QByteArray buildOutput(int size) {
  QByteArray b(size, '\0');
  for (int i = 0; i < size; ++i) b[i] = char((i * 37 + 11) % 256);
  return b;
}

class PublishTool : public testsupport::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    // `QUELVAR_TEST_TMP` overrides the system temp path; `mkpath` makes sure that base exists
    // before the template directory is created in it.
    const QString base = qEnvironmentVariable("QUELVAR_TEST_TMP", QDir::tempPath());
    QDir().mkpath(base);
    // Held by pointer so the directory and everything in it is removed when the fixture is
    // destroyed.
    dir_ = std::make_unique<QTemporaryDir>(base + QStringLiteral("/publish-XXXXXX"));
    ASSERT_TRUE(dir_->isValid());
    keyFile_ = dir_->filePath(QStringLiteral("publisher.key"));
    program_ = dir_->filePath(QStringLiteral("QUELVAR"));
  }

  // Makes the key and returns the public key the tool printed.
  QByteArray makeKey() {
    const ToolRun r = publishTool({QStringLiteral("keygen"), keyFile_});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const auto pk = kit::sign::parsePublicKey(r.out);
    EXPECT_TRUE(pk) << r.out.toStdString();
    return pk.value_or(QByteArray());
  }

  // The connection of the test server, as arguments.
  QStringList connection(const QString& database) const {
    // Only the server's host, port, user, optional socket and optional database are passed; TLS is
    // forced off. An empty `database` leaves out `--database`, so the tool must take the name from
    // elsewhere.
    const auto p = testsupport::serverParams(database);
    QStringList a{QStringLiteral("--host"), p.host, QStringLiteral("--port"), QString::number(p.port),
                  QStringLiteral("--user"), p.user, QStringLiteral("--tls"), QStringLiteral("off")};
    if (!p.socket.isEmpty()) a << QStringLiteral("--socket") << p.socket;
    if (!database.isEmpty()) a << QStringLiteral("--database") << database;
    return a;
  }

  // Creates a database from the update schema and returns the name it was given; tests splice that
  // name into their SQL.
  QString updateDatabase() {
    return db().createDatabase(QStringLiteral("upd"), QStringLiteral(QUELVAR_SOURCE_DIR "/db/update-schema.sql"));
  }

  std::unique_ptr<QTemporaryDir> dir_;
  QString keyFile_, program_;
};

TEST_F(PublishTool, KeygenWritesAnOwnerOnlyKeyAndPrintsOnlyThePublicKey) {
  const QByteArray pk = makeKey();
  ASSERT_EQ(pk.size(), kit::sign::kPublicKeyBytes);
  struct stat st;
  ASSERT_EQ(::stat(QFile::encodeName(keyFile_).constData(), &st), 0);
  // Only the permission bits are compared: the key must be readable and writable by its owner
  // alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const QByteArray keyText = readFile(keyFile_);
  const auto sk = kit::sign::parseSecretKey(QString::fromLatin1(keyText));
  ASSERT_TRUE(sk);
  // The last 32 bytes of the parsed secret key must equal the public key the tool printed.
  EXPECT_EQ(sk->right(32), pk) << "the printed key belongs to the secret key";

  // A second keygen on the same path must fail with the expected error text and leave the file
  // byte for byte as it was.
  const ToolRun again = publishTool({QStringLiteral("keygen"), keyFile_});
  EXPECT_NE(again.exitCode, 0);
  EXPECT_TRUE(again.err.contains(u"ya existe")) << again.err.toStdString();
  EXPECT_EQ(readFile(keyFile_), keyText) << "an existing key is never replaced";
}

TEST_F(PublishTool, SignAppendsAVerifiableTrailerAndKeepsTheBuildDate) {
  const QByteArray pk = makeKey();
  const QByteArray original = buildOutput(300'000);
  // The build date the tool is expected to turn into the version: 2025-03-15 becomes 25.03.15.0.
  const QDateTime built(QDate(2025, 3, 15), QTime(9, 30, 0));
  writeProgram(program_, original, built);

  const ToolRun r = publishTool({QStringLiteral("sign"), QStringLiteral("--key"), keyFile_, program_});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  QString error;
  kit::sign::Signed what;
  EXPECT_TRUE(kit::sign::verifyFile(program_, pk, &error, &what)) << error.toStdString();
  EXPECT_EQ(what.product, QStringLiteral("QUELVAR")) << "the product is the program's name";
  EXPECT_EQ(what.version, QStringLiteral("25.03.15.0")) << "the version is the build's date";
  // Removing the trailer must give back exactly the original bytes, and signing must keep the
  // modification time and the executable bit.
  EXPECT_EQ(kit::sign::stripTrailer(readFile(program_)).value_or(QByteArray()), original);
  EXPECT_EQ(QFileInfo(program_).lastModified(), built);
  EXPECT_TRUE(QFileInfo(program_).isExecutable());

  const QByteArray signedOnce = readFile(program_);
  // Signing an already signed file must fail without touching it.
  const ToolRun twice = publishTool({QStringLiteral("sign"), QStringLiteral("--key"), keyFile_, program_});
  EXPECT_NE(twice.exitCode, 0);
  EXPECT_EQ(readFile(program_), signedOnce) << "a signed file is not signed again";

  const QString copy = dir_->filePath(QStringLiteral("otro"));
  writeProgram(copy, original, built);
  const QString out = dir_->filePath(QStringLiteral("firmado"));
  // With `--output` the signed copy goes to `out` and `copy` keeps its unsigned content.
  ASSERT_EQ(publishTool({QStringLiteral("sign"), QStringLiteral("--key"), keyFile_, QStringLiteral("--output"), out, copy})
                .exitCode,
            0);
  EXPECT_EQ(readFile(copy), original) << "with --output the input is left alone";
  EXPECT_TRUE(kit::sign::verifyFile(out, pk));

  // A helper program is signed under its own name and the version asked for.
  const QString helper = dir_->filePath(QStringLiteral("RENOVEX"));
  writeProgram(helper, original, built);
  ASSERT_EQ(publishTool({QStringLiteral("sign"), QStringLiteral("--key"), keyFile_, QStringLiteral("--version"),
                         QStringLiteral("25.04.02.1"), helper})
                .exitCode,
            0);
  EXPECT_TRUE(kit::sign::verifyFile(helper, pk, nullptr, &what));
  EXPECT_EQ(what.product, QStringLiteral("RENOVEX"));
  EXPECT_EQ(what.version, QStringLiteral("25.04.02.1"));

  // Neither the successful nor the refused run may echo the secret key text on either stream.
  for (const ToolRun& run : {r, twice}) {
    const QString all = run.out + run.err;
    EXPECT_FALSE(all.contains(QString::fromLatin1(readFile(keyFile_)).trimmed())) << "the secret key is never printed";
  }
}

TEST_F(PublishTool, RefusesAKeyFileOthersCanRead) {
  makeKey();
  writeProgram(program_, buildOutput(1000), QDateTime::currentDateTime());
  // Adds read for others, giving mode 0604; the tool must refuse this key, name 600 in its error
  // and leave the program unsigned.
  ASSERT_TRUE(QFile::setPermissions(keyFile_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther));
  const ToolRun r = publishTool({QStringLiteral("sign"), QStringLiteral("--key"), keyFile_, program_});
  EXPECT_NE(r.exitCode, 0);
  EXPECT_TRUE(r.err.contains(u"600")) << r.err.toStdString();
  EXPECT_EQ(readFile(program_), buildOutput(1000));
}

TEST_F(PublishTool, PublishWritesTheSignedFileIntoRowThree) {
  const QByteArray pk = makeKey();
  const QString upd = updateDatabase();
  // A pre-existing row with id 1 that publishing must leave untouched.
  db().exec(u"INSERT INTO " + upd + u".actualizaciones_tovark (id, archivo, tamano, version) VALUES (1, 'otro', 4, '20.01.01.0')");
  const QByteArray original = buildOutput(1'100'000);
  writeProgram(program_, original, QDateTime(QDate(2025, 3, 15), QTime(9, 30, 0)));

  // Connection from arguments, the database name from the environment.
  const ToolRun r = publishTool(QStringList{QStringLiteral("publish"), QStringLiteral("--key"), keyFile_} + connection(QString()) +
                                QStringList{program_},
                            {{QStringLiteral("QUELVAR_UPDATE_DATABASE"), upd}});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_TRUE(r.out.contains(u"25.03.15.0")) << r.out.toStdString();

  // Expects exactly two rows: row 1 as inserted, and row 3 whose size column and blob length both
  // equal the original size plus `kTrailerBytes`. Row 3's blob must also verify with the test key,
  // carry `version`, and strip back to the original.
  auto check = [&](const QString& version) {
    const auto rows = db().rows(u"SELECT id, tamano, version, LENGTH(archivo) FROM " + upd +
                                u".actualizaciones_tovark ORDER BY id");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (QStringList{QStringLiteral("1"), QStringLiteral("4"), QStringLiteral("20.01.01.0"), QStringLiteral("4")}));
    const QString size = QString::number(original.size() + kit::sign::kTrailerBytes);
    EXPECT_EQ(rows[1], (QStringList{QStringLiteral("3"), size, version, size}));
    auto q = db().admin().query(u"SELECT archivo FROM " + upd + u".actualizaciones_tovark WHERE id=3");
    const QByteArray stored = q->value(0).toBytes();
    kit::sign::Signed what;
    EXPECT_TRUE(kit::sign::verifyData(stored, pk, &what));
    EXPECT_EQ(what.version, version) << "the row's version is the signed one";
    EXPECT_EQ(kit::sign::stripTrailer(stored).value_or(QByteArray()), original);
  };
  check(QStringLiteral("25.03.15.0"));
  // Publishing signs a copy in memory; the file on disk stays unsigned.
  EXPECT_EQ(readFile(program_), original) << "publish signs in memory";

  // Publishing again replaces the row; an already signed file goes in as it
  // is, under the version it was signed with and no other.
  ASSERT_EQ(publishTool({QStringLiteral("sign"), QStringLiteral("--key"), keyFile_, QStringLiteral("--version"),
                         QStringLiteral("25.04.01.2"), program_})
                .exitCode,
            0);
  const ToolRun other = publishTool(QStringList{QStringLiteral("publish"), QStringLiteral("--key"), keyFile_,
                                                QStringLiteral("--version"), QStringLiteral("25.05.01.0")} +
                                    connection(upd) + QStringList{program_});
  EXPECT_NE(other.exitCode, 0);
  EXPECT_TRUE(other.err.contains(u"25.04.01.2")) << other.err.toStdString();
  check(QStringLiteral("25.03.15.0"));
  // Without `--version` the already signed file is stored unchanged, so row 3 now holds
  // 25.04.01.2.
  const ToolRun again = publishTool(QStringList{QStringLiteral("publish"), QStringLiteral("--key"), keyFile_} +
                                    connection(upd) + QStringList{program_});
  ASSERT_EQ(again.exitCode, 0) << again.err.toStdString();
  check(QStringLiteral("25.04.01.2"));
}

TEST_F(PublishTool, BadInputWritesNothing) {
  makeKey();
  const QString upd = updateDatabase();
  writeProgram(program_, buildOutput(5000), QDateTime::currentDateTime());
  // A second key signs `foreign`, so publishing it under the first key must be refused.
  const QString otherKey = dir_->filePath(QStringLiteral("otra.key"));
  ASSERT_EQ(publishTool({QStringLiteral("keygen"), otherKey}).exitCode, 0);
  const QString foreign = dir_->filePath(QStringLiteral("ajeno"));
  writeProgram(foreign, buildOutput(5000), QDateTime::currentDateTime());
  ASSERT_EQ(publishTool({QStringLiteral("sign"), QStringLiteral("--key"), otherKey, foreign}).exitCode, 0);
  // Port 1 on the loopback address stands for a server that cannot be reached.
  const QStringList closed{QStringLiteral("--host"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                           QStringLiteral("1"), QStringLiteral("--user"), testsupport::serverParams().user,
                           QStringLiteral("--database"), upd};

  // Each case names what is wrong, the arguments that trigger it and a piece of text the error
  // output must contain.
  struct Case {
    const char* name;
    QStringList args;
    const char16_t* error;
  };
  const QStringList key{QStringLiteral("publish"), QStringLiteral("--key"), keyFile_};
  const std::vector<Case> cases = {
      {"month 13", key + QStringList{QStringLiteral("--version"), QStringLiteral("25.13.01.0")} + connection(upd) + QStringList{program_}, u"versión"},
      {"version without a fourth part", key + QStringList{QStringLiteral("--version"), QStringLiteral("25.03.01")} + connection(upd) + QStringList{program_}, u"versión"},
      {"signed by another key", key + connection(upd) + QStringList{foreign}, u"otra clave"},
      {"not the client", key + QStringList{QStringLiteral("--product"), QStringLiteral("RENOVEX")} + connection(upd) + QStringList{program_}, u"solo se publica"},
      {"missing program", key + connection(upd) + QStringList{dir_->filePath(QStringLiteral("no"))}, u"no se puede leer"},
      {"no database named", key + connection(QString()) + QStringList{program_}, u"faltan"},
      {"server not reachable", key + closed + QStringList{program_}, u"error"},
      {"no key", QStringList{QStringLiteral("publish")} + connection(upd) + QStringList{program_}, u"uso"},
      {"unknown option", key + QStringList{QStringLiteral("--password"), QStringLiteral("x")} + connection(upd) + QStringList{program_}, u"desconocida"},
  };
  // Every case must fail with its own message rather than some unrelated failure.
  for (const Case& c : cases) {
    const ToolRun r = publishTool(c.args);
    EXPECT_NE(r.exitCode, 0) << c.name;
    EXPECT_TRUE(r.err.contains(QString::fromUtf16(c.error))) << c.name << ": " << r.err.toStdString();
  }
  // After all failed attempts the update table must still be empty.
  EXPECT_EQ(db().scalar(u"SELECT COUNT(*) FROM " + upd + u".actualizaciones_tovark"), 0);
}

}  // namespace
