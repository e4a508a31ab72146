// quelvar-publish: the publisher's tool. Makes the signing key, signs a built
// program (the signature covers its product name, its version and its
// bytes) and publishes a signed client into the update database row that the
// client downloads.
//
//   quelvar-publish keygen KEYFILE
//   quelvar-publish sign --key KEYFILE [--product NAME] [--version yy.mm.dd.n] [--output FILE] PROGRAM
//   quelvar-publish publish --key KEYFILE [--product NAME] [--version yy.mm.dd.n] [--row N]
//                   [--host H] [--port P] [--socket S] [--user U] [--database D]
//                   [--tls auto|required|off] [--ca FILE] PROGRAM
//
// Connection values not given as arguments come from the settings update/host,
// update/port, ... (environment QUELVAR_UPDATE_HOST, ... or the settings file).
// The password is read only from the setting update/password, never from the
// command line, where other users could see it. The secret key is never
// printed.
#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kit/db/contents.h"
#include "kit/db/server.h"
#include "kit/os/settings.h"
#include "kit/sign/sign.h"

namespace {

// Output is converted with the local 8-bit encoding.
void say(const QString& text) { fprintf(stdout, "%s\n", text.toLocal8Bit().constData()); }
// Returns 1 so that every command can end with `return fail(...)` as its exit status.
int fail(const QString& text) {
  fprintf(stderr, "quelvar-publish: %s\n", text.toLocal8Bit().constData());
  return 1;
}

const QString kUsage = QStringLiteral(
    "uso:\n"
    "  quelvar-publish keygen ARCHIVO_CLAVE\n"
    "  quelvar-publish sign --key ARCHIVO_CLAVE [--product NOMBRE] [--version aa.mm.dd.n] [--output ARCHIVO]\n"
    "                  PROGRAMA\n"
    "  quelvar-publish publish --key ARCHIVO_CLAVE [--product NOMBRE] [--version aa.mm.dd.n] [--row N] [--host H] [--port P]\n"
    "                  [--socket S] [--user U] [--database D] [--tls auto|required|off] [--ca ARCHIVO] PROGRAMA");

// Options as "--name value" pairs and the remaining words.
struct CommandLine {
  // A name given twice keeps its last value.
  QMap<QString, QString> options;
  QStringList words;
  QString error;
};

// Every known "--name" takes the following argument as its value, even one starting with "--". Any
// other argument is a word. With an empty known list, as keygen passes, any option is an error.
CommandLine parse(const QStringList& args, const QStringList& known) {
  CommandLine c;
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    if (a.startsWith(u"--")) {
      const QString name = a.mid(2);
      if (!known.contains(name)) {
        c.error = QStringLiteral("opción desconocida: %1").arg(a);
        return c;
      }
      if (i + 1 >= args.size()) {
        c.error = QStringLiteral("falta el valor de %1").arg(a);
        return c;
      }
      c.options[name] = args[++i];
    } else {
      c.words << a;
    }
  }
  return c;
}

std::optional<QByteArray> readSecretKey(const QString& path, QString* error) {
  struct stat st;
  const QByteArray name = QFile::encodeName(path);
  // stat follows links, so the permissions checked are those of the file the key name reaches.
  if (::stat(name.constData(), &st) != 0) {
    *error = QStringLiteral("no se encuentra el archivo de clave '%1'").arg(path);
    return std::nullopt;
  }
  // Any bit for the group or others refuses the key: mode 0640 has the group read bit and is
  // rejected, while 0600 and 0400 pass.
  if (st.st_mode & (S_IRWXG | S_IRWXO)) {
    *error = QStringLiteral("el archivo de clave '%1' es accesible para otros usuarios (debe tener permisos 600)")
                 .arg(path);
    return std::nullopt;
  }
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    *error = QStringLiteral("no se puede leer el archivo de clave '%1'").arg(path);
    return std::nullopt;
  }
  auto key = kit::sign::parseSecretKey(QString::fromLatin1(f.readAll()));
  if (!key) *error = QStringLiteral("el archivo '%1' no contiene una clave secreta válida").arg(path);
  return key;
}

// The public key is taken as the last kPublicKeyBytes bytes of the secret key.
QByteArray publicHalf(const QByteArray& secretKey) { return secretKey.right(kit::sign::kPublicKeyBytes); }

int keygen(const QStringList& args) {
  const CommandLine c = parse(args, {});
  if (!c.error.isEmpty()) return fail(c.error);
  if (c.words.size() != 1) return fail(kUsage);
  const QString path = c.words[0];
  const QByteArray name = QFile::encodeName(path);
  // O_EXCL: an existing key is never overwritten (everything signed with it
  // would stop verifying).
  const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  // open fails both when the name exists and when it cannot be created. The existence check only
  // picks which message to show.
  if (fd < 0)
    return fail(QFileInfo::exists(path) ? QStringLiteral("el archivo '%1' ya existe; no se reemplaza una clave").arg(path)
                                        : QStringLiteral("no se puede crear el archivo '%1'").arg(path));
  // The key pair is made only once the file is held exclusively, so a refused name never costs a
  // key.
  const kit::sign::KeyPair k = kit::sign::generateKeyPair();
  const QByteArray text = kit::sign::keyToBase64(k.secretKey).toLatin1() + '\n';
  // open's mode is reduced by the umask, so fchmod sets exactly 0600: a umask of 0277 would
  // otherwise leave 0400. The write must be whole and fsync must succeed.
  const bool written = ::fchmod(fd, 0600) == 0 && ::write(fd, text.constData(), size_t(text.size())) == text.size() &&
                       ::fsync(fd) == 0;
  ::close(fd);
  // The partial file is removed; left in place, O_EXCL would make a later keygen under the same
  // name refuse.
  if (!written) {
    ::unlink(name.constData());
    return fail(QStringLiteral("no se pudo escribir el archivo '%1'").arg(path));
  }
  // Only the public half is printed, as Base64.
  say(kit::sign::keyToBase64(k.publicKey));
  return 0;
}

struct Program {
  QByteArray data;
  QDateTime modified;
};

std::optional<Program> readProgram(const QString& path, QString* error) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    *error = QStringLiteral("no se puede leer el programa '%1'").arg(path);
    return std::nullopt;
  }
  // The modification time is kept because signedAs derives the default version from it.
  Program p{f.readAll(), QFileInfo(path).lastModified()};
  // A short read is rejected rather than signing part of the program.
  if (p.data.size() != f.size()) {
    *error = QStringLiteral("no se pudo leer completo el programa '%1'").arg(path);
    return std::nullopt;
  }
  return p;
}

// yy.mm.dd followed by a fourth part, with a real date (the client takes the
// new file's date from it).
bool validVersion(const QString& version) {
  // Two digits each for year, month and day, then one to four digits.
  static const QRegularExpression re(QStringLiteral("^(\\d{2})\\.(\\d{2})\\.(\\d{2})\\.\\d{1,4}$"));
  const auto m = re.match(version);
  return m.hasMatch() && QDate(2000 + m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()).isValid();
}

// What a program is signed as: the product (default: its file name) and the
// version (default: the build's date, yy.mm.dd.0).
std::optional<kit::sign::Signed> signedAs(const CommandLine& c, const QString& path, const Program& program,
                                          QString* error) {
  kit::sign::Signed what;
  // An explicit --product wins; otherwise the product comes from productOf applied to the file
  // name.
  what.product = c.options.value(QStringLiteral("product"), kit::sign::productOf(QFileInfo(path).fileName()));
  what.version = c.options.value(QStringLiteral("version"),
                                 program.modified.date().toString(QStringLiteral("yy.MM.dd")) + u".0");
  if (!validVersion(what.version)) {
    *error = QStringLiteral("la versión '%1' no es válida (debe ser aa.mm.dd.n con una fecha real)").arg(what.version);
    return std::nullopt;
  }
  // Characters from '!' to '~' are printable ASCII with no space, one to thirty-two of them.
  static const QRegularExpression productRe(QStringLiteral("^[!-~]{1,32}$"));
  if (!productRe.match(what.product).hasMatch()) {
    *error = QStringLiteral("el producto '%1' no es válido (de 1 a 32 caracteres ASCII sin blancos)").arg(what.product);
    return std::nullopt;
  }
  return what;
}

int sign(const QStringList& args) {
  const CommandLine c =
      parse(args, {QStringLiteral("key"), QStringLiteral("output"), QStringLiteral("product"), QStringLiteral("version")});
  if (!c.error.isEmpty()) return fail(c.error);
  if (c.words.size() != 1 || !c.options.contains(QStringLiteral("key"))) return fail(kUsage);
  QString error;
  const auto key = readSecretKey(c.options.value(QStringLiteral("key")), &error);
  if (!key) return fail(error);
  const QString input = c.words[0];
  const auto program = readProgram(input, &error);
  if (!program) return fail(error);
  // A program that already carries a trailer is refused rather than signed a second time.
  if (kit::sign::hasTrailer(program->data))
    return fail(QStringLiteral("el programa '%1' ya está firmado").arg(input));
  const auto what = signedAs(c, input, *program, &error);
  if (!what) return fail(error);

  // Without --output the program is signed in place. QSaveFile writes beside the target and
  // replaces it only on commit, so a failure leaves the old file as it was.
  const QString output = c.options.value(QStringLiteral("output"), input);
  QSaveFile out(output);
  if (!out.open(QIODevice::WriteOnly) || out.write(kit::sign::signData(program->data, *key, *what)) < 0 ||
      !out.commit())
    return fail(QStringLiteral("no se pudo escribir '%1'").arg(output));
  // The build's date stays: the published version is taken from it.
  QFile stamped(output);
  // setFileTime needs an open file. Restoring the build time keeps a later default version equal
  // to the signed one; a failure here is not reported.
  if (stamped.open(QIODevice::ReadWrite)) stamped.setFileTime(program->modified, QFileDevice::FileModificationTime);
  // The output keeps the input's permissions and gains owner execute.
  QFile::setPermissions(output, QFile::permissions(input) | QFileDevice::ExeOwner);
  say(QStringLiteral("Firmado: %1 (%2 %3, %4 bytes)")
          .arg(output, what->product, what->version)
          .arg(QFileInfo(output).size()));
  return 0;
}

kit::db::ConnectParams connectParams(const CommandLine& c) {
  // A command-line option wins over the setting update/<name>.
  auto value = [&c](const char* name) {
    const QString key = QString::fromLatin1(name);
    return c.options.contains(key) ? c.options.value(key) : kit::os::setting(u"update/" + key);
  };
  kit::db::ConnectParams p;
  p.host = value("host");
  p.user = value("user");
  p.password = kit::os::setting(QStringLiteral("update/password"));
  p.database = value("database");
  // An empty port means 3306. A value that is not a number converts to 0.
  p.port = value("port").isEmpty() ? 3306 : value("port").toUInt();
  p.socket = value("socket");
  // Matched without regard to case; anything else, empty included, means Auto.
  const QString tls = value("tls").toLower();
  p.tls = tls == u"required" ? kit::db::ConnectParams::Tls::Required
          : tls == u"off"    ? kit::db::ConnectParams::Tls::Off
                             : kit::db::ConnectParams::Tls::Auto;
  p.caFile = value("ca");
  return p;
}

int publish(const QStringList& args) {
  const CommandLine c = parse(args, {QStringLiteral("key"), QStringLiteral("version"), QStringLiteral("product"), QStringLiteral("row"),
                                     QStringLiteral("host"), QStringLiteral("port"), QStringLiteral("socket"),
                                     QStringLiteral("user"), QStringLiteral("database"), QStringLiteral("tls"),
                                     QStringLiteral("ca")});
  if (!c.error.isEmpty()) return fail(c.error);
  if (c.words.size() != 1 || !c.options.contains(QStringLiteral("key"))) return fail(kUsage);
  QString error;
  const auto key = readSecretKey(c.options.value(QStringLiteral("key")), &error);
  if (!key) return fail(error);
  const auto program = readProgram(c.words[0], &error);
  if (!program) return fail(error);

  // The row's version is the signed one: the client trusts only the latter.
  QByteArray file = program->data;
  kit::sign::Signed what;
  // An already signed program must verify with this key. Its product and version then come from
  // the signature, and --product is not consulted.
  if (kit::sign::hasTrailer(file)) {
    if (!kit::sign::verifyData(file, publicHalf(*key), &what))
      return fail(QStringLiteral("el programa '%1' está firmado con otra clave o fue modificado").arg(c.words[0]));
    if (c.options.contains(QStringLiteral("version")) && c.options.value(QStringLiteral("version")) != what.version)
      return fail(QStringLiteral("el programa '%1' está firmado como versión %2, no %3")
                      .arg(c.words[0], what.version, c.options.value(QStringLiteral("version"))));
  } else {
    const auto as = signedAs(c, c.words[0], *program, &error);
    if (!as) return fail(error);
    what = *as;
    // An unsigned program is signed in memory only; the file on disk stays unsigned.
    file = kit::sign::signData(file, *key, what);
  }
  // The check comes after signing or verifying, so it tests the signed product, not the file name.
  if (what.product != QStringLiteral("QUELVAR"))
    return fail(QStringLiteral("el programa '%1' está firmado como '%2': solo se publica el cliente QUELVAR")
                    .arg(c.words[0], what.product));
  const QString version = what.version;
  bool rowOk = false;
  // The row defaults to 3. For "abc" toInt reports failure, and 0 or a negative row is refused as
  // well.
  const int row = c.options.value(QStringLiteral("row"), QStringLiteral("3")).toInt(&rowOk);
  if (!rowOk || row <= 0) return fail(QStringLiteral("la fila '%1' no es válida").arg(c.options.value(QStringLiteral("row"))));

  const kit::db::ConnectParams params = connectParams(c);
  // A socket can stand in for a host, but a database name is always required.
  if (params.database.isEmpty() || (params.host.isEmpty() && params.socket.isEmpty()))
    return fail(QStringLiteral("faltan los datos de conexión de la base de actualizaciones (servidor y base)"));
  kit::db::Server db;
  QStringList errors;
  // Every database error is collected. The messages below report the first one, or a generic text
  // when none was raised.
  db.setErrorHandler([&errors](const kit::db::Error& e) {
    errors << QStringLiteral("error %1 de la base de datos: %2").arg(e.number).arg(e.text);
  });
  if (!db.connect(params)) return fail(errors.value(0, QStringLiteral("no se pudo conectar con la base de actualizaciones")));

  const QString table = QStringLiteral("actualizaciones_tovark");
  // The row number goes through sqlLiteral as a number, so the condition reads like "id=3".
  const QString where = u"id=" + kit::db::sqlLiteral(row, kit::db::SqlType::Number).trimmed();
  const QStringList columns{QStringLiteral("archivo"), QStringLiteral("tamano"), QStringLiteral("version")};
  // The size column receives the byte count of the signed file, which includes the trailer.
  const QVariantList values{file, qlonglong(file.size()), version};
  {
    kit::db::Transaction t(db);
    // The SELECT decides the path: a missing row is inserted with its id, an existing one is
    // updated.
    auto existing = db.query(u"SELECT id FROM " + table + u" WHERE " + where);
    // The program travels as a binary parameter, in blocks.
    const bool ok = existing->ok() && (existing->isEmpty()
                                           ? kit::db::insertWithContents(db, table, QStringList{QStringLiteral("id")} + columns,
                                                                         QVariantList{row} + values)
                                           : kit::db::updateWithContents(db, table, columns, values, where));
    // The write and the commit must both succeed; either failing returns before the success
    // message.
    if (!ok || !t.commit())
      return fail(errors.value(0, QStringLiteral("no se pudo grabar la fila %1").arg(row)));
  }
  say(QStringLiteral("Publicada la versión %1 (%2 bytes) en la fila %3 de %4.")
          .arg(version)
          .arg(file.size())
          .arg(row)
          .arg(table));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QStringList args = QCoreApplication::arguments();
  // The first argument is the program's own name. The next one chooses the command, and the rest
  // goes to that command.
  args.removeFirst();
  if (args.isEmpty()) return fail(kUsage);
  const QString command = args.takeFirst();
  if (command == u"keygen") return keygen(args);
  if (command == u"sign") return sign(args);
  if (command == u"publish") return publish(args);
  return fail(kUsage);
}
