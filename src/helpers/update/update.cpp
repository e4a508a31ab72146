/*
 * Installs a downloaded program over the one in the working folder and starts it. run goes in a
 * fixed order: parseArguments, a size check of the download, signedStamp, a wait, one rename over
 * the program, then permissions and modification time, then the start. Any step before the rename
 * that fails stops with nothing changed. After the rename, failures are reported and the later
 * steps go on. reportError writes one dated line to the error log, falls back to standard error,
 * and passes the text to an optional hook held in a function-local static.
 */
#include "helpers/update/update.h"

#include "kit/os/errorlog.h"
#include "kit/os/files.h"
#include "kit/os/settings.h"
#include "kit/sign/sign.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <optional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace helpers::update {
namespace {

// Starts as null; setErrorDialogHook writes it and reportError reads it.
ErrorDialogHook& dialogHook() {
  static ErrorDialogHook hook = nullptr;
  return hook;
}

QString systemError(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

QByteArray path(const QString& folder, const QString& name) { return QFile::encodeName(folder + u'/' + name); }

bool isLargeEnoughFile(const QByteArray& file) {
  struct stat st;
  // lstat does not follow links, so a symbolic link counts as no download. The size must be
  // strictly greater: a file of exactly 1,000,000 bytes gives NoDownload.
  return ::lstat(file.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > kMinimumSize;
}

// The permissions of the program that stood at `file` before it was
// replaced; none when it was not a plain file.
std::optional<mode_t> permissionsOf(const QByteArray& file) {
  struct stat st;
  // A link or missing file at the program name gives nullopt, so the new file's own mode is used
  // instead.
  if (::lstat(file.constData(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return st.st_mode;
}

// The new program at `file` gets the permissions of the one it replaced, or
// else keeps its own, as a program has them: executable wherever readable,
// never writable by the group or others.
bool makeExecutable(const QByteArray& file, std::optional<mode_t> before) {
  struct stat st;
  if (::stat(file.constData(), &st) != 0) return false;
  return ::chmod(file.constData(), kit::os::programMode(before.value_or(st.st_mode))) == 0;
}

bool setModificationTime(const QByteArray& file, const QDateTime& stamp) {
  // With UTIME_NOW the access time becomes now and tv_sec is ignored. The modification time
  // becomes the stamp in whole seconds.
  struct timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_NOW;
  times[1].tv_sec = time_t(stamp.toSecsSinceEpoch());
  times[1].tv_nsec = 0;
  return ::utimensat(AT_FDCWD, file.constData(), times, 0) == 0;
}

bool recordStart(const QString& recordFile, const QString& program) {
  QFile f(recordFile);
  // Append creates the file when missing, and each call adds one line.
  if (!f.open(QIODevice::Append | QIODevice::Text)) return false;
  return f.write(QFile::encodeName(program) + '\n') > 0;
}

}  // namespace

std::optional<QDateTime> signedStamp(const QString& download, const QDateTime& given, QString* error) {
  auto fail = [error](const QString& text) -> std::optional<QDateTime> {
    if (error) *error = text;
    return std::nullopt;
  };
  // With no key set, or one that does not parse, the download is refused before it is read.
  const auto key = kit::sign::parsePublicKey(kit::os::setting(QStringLiteral("update/publickey")));
  if (!key) return fail(QStringLiteral("no hay clave pública del editor (update/publickey)"));
  QString why;
  kit::sign::Signed what;
  if (!kit::sign::verifyFile(download, *key, &why, &what)) return fail(why);
  if (what.product != kProduct)
    return fail(QStringLiteral("está firmado como '%1', no como '%2'").arg(what.product, kProduct));
  // The signed version must start with yy.mm.dd., read as year 2000+yy. A month such as 13 gives
  // an invalid date and a refusal.
  static const QRegularExpression versionRe(QStringLiteral("^(\\d{2})\\.(\\d{2})\\.(\\d{2})\\."));
  const auto m = versionRe.match(what.version);
  const QDate date =
      m.hasMatch() ? QDate(2000 + m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()) : QDate();
  if (!date.isValid()) return fail(QStringLiteral("la versión firmada '%1' no es válida").arg(what.version));
  if (date != given.date())
    return fail(QStringLiteral("la versión firmada %1 no es la fecha %2 recibida")
                    .arg(what.version, given.date().toString(QStringLiteral("dd-MM-yyyy"))));
  // Only the date is checked against the signature; the time comes from the arguments unchecked.
  return QDateTime(date, given.time());
}

std::optional<Arguments> parseArguments(const QStringList& arguments, QString* error) {
  auto fail = [error](const QString& text) -> std::optional<Arguments> {
    if (error) *error = text;
    return std::nullopt;
  };
  // The first argument, the folder with % for blanks, is counted but never read.
  if (arguments.size() != 4)
    return fail(QStringLiteral("se esperaban 4 argumentos y se recibieron %1").arg(arguments.size()));
  const QString& name = arguments[1];
  // A plain file name only, so the rename stays inside the folder and cannot target the download
  // itself.
  if (name.isEmpty() || name == u"." || name == u".." || name.contains(u'/') || name.contains(QChar(0)) ||
      name == kDownloadName)
    return fail(QStringLiteral("el nombre del programa '%1' no es válido").arg(name));

  static const QRegularExpression dateRe(QStringLiteral("^(\\d{2})-(\\d{2})-(\\d{4}|\\d{2})$"));
  static const QRegularExpression timeRe(QStringLiteral("^(\\d{2}):(\\d{2}):(\\d{2})$"));
  const auto d = dateRe.match(arguments[2]);
  const auto t = timeRe.match(arguments[3]);
  int year = d.hasMatch() ? d.captured(3).toInt() : 0;
  // Two-digit years below 80 go to 20xx, the rest to 19xx: "79" gives 2079 and "80" gives 1980.
  if (d.hasMatch() && d.captured(3).size() == 2) year += year < 80 ? 2000 : 1900;
  // Captures are day, month, year in that order.
  const QDate date = d.hasMatch() ? QDate(year, d.captured(2).toInt(), d.captured(1).toInt()) : QDate();
  if (!date.isValid()) return fail(QStringLiteral("la fecha '%1' no es válida").arg(arguments[2]));
  // QTime rejects out-of-range fields, so "24:00:00" or "12:60:00" fails.
  const QTime time = t.hasMatch() ? QTime(t.captured(1).toInt(), t.captured(2).toInt(), t.captured(3).toInt()) : QTime();
  if (!time.isValid()) return fail(QStringLiteral("la hora '%1' no es válida").arg(arguments[3]));

  Arguments a;
  a.programName = name;
  a.stamp = QDateTime(date, time);
  return a;
}

Outcome run(const QStringList& arguments, const QString& folder) {
  QString why;
  const auto args = parseArguments(arguments, &why);
  if (!args) {
    reportError(QStringLiteral("RENOVEX: ") + why + QStringLiteral("; no se actualizó el programa."));
    return Outcome::BadArguments;
  }
  const QByteArray download = path(folder, kDownloadName);
  // A missing or small download is not reported: nothing is logged.
  if (!isLargeEnoughFile(download)) return Outcome::NoDownload;
  // The client checked the download before it ended; it is checked again
  // here, where it is about to become the program, and it is dated with the
  // version that the publisher signed.
  const auto stamp = signedStamp(QFile::decodeName(download), args->stamp, &why);
  if (!stamp) {
    reportError(QStringLiteral("RENOVEX: no se instala '%1': %2").arg(kDownloadName, why));
    return Outcome::Refused;
  }

  // Gives the client time to end before its file is replaced.
  QThread::msleep(kWaitMilliseconds);

  // rename() replaces the program in one step: at every moment the folder
  // holds either the old program or the new one. A failure leaves both as
  // they were, so the old program is neither restamped (which would make it
  // pass for the new version) nor restarted.
  const QByteArray program = path(folder, args->programName);
  // Read before the rename, because afterwards the path names the new file.
  const std::optional<mode_t> before = permissionsOf(program);
  if (::rename(download.constData(), program.constData()) != 0) {
    reportError(QStringLiteral("RENOVEX: no se pudo reemplazar '%1' por '%2': %3")
                            .arg(args->programName, kDownloadName, systemError(errno)));
    return Outcome::SwapFailed;
  }
  // The swap has already happened, so these failures are logged and the start still goes ahead.
  if (!makeExecutable(program, before))
    reportError(QStringLiteral("RENOVEX: no se pudo hacer ejecutable '%1': %2")
                            .arg(args->programName, systemError(errno)));
  if (!setModificationTime(program, *stamp))
    reportError(QStringLiteral("RENOVEX: no se pudo fechar '%1': %2").arg(args->programName, systemError(errno)));

  const QString absolute = QDir(folder).absoluteFilePath(args->programName);
  const QString record = qEnvironmentVariable(kRecordStartVariable);
  // A non-empty record variable appends the path to that file instead of starting. Otherwise the
  // program starts detached, with no arguments, in the working folder.
  const bool started = record.isEmpty() ? QProcess::startDetached(absolute, {}, folder) : recordStart(record, absolute);
  if (!started) {
    reportError(QStringLiteral("RENOVEX: no se pudo iniciar '%1'.").arg(absolute));
    return Outcome::StartFailed;
  }
  return Outcome::Started;
}

int MAIN(const QStringList& arguments) {
  const QString folder = QDir::currentPath();
  try {
    // The Outcome is discarded; failures show only through reportError.
    run(arguments, folder);
  } catch (const std::exception& e) {
    reportError(QStringLiteral("RENOVEX: error inesperado: ") + QString::fromLocal8Bit(e.what()));
  } catch (...) {
    reportError(QStringLiteral("RENOVEX: error inesperado."));
  }
  return 0;  // the exit code carries no meaning
}

void reportError(const QString& text) {
  const QString line = QDateTime::currentDateTime().toString(QStringLiteral("dd-MM-yyyy, hh:mm:ss")) +
                       QStringLiteral("  ") + kit::os::logLine(text) + QStringLiteral("\r\n");
  // When the log cannot be written, the same line goes to standard error.
  if (!kit::os::writeErrorLog(line, true)) fputs(line.toLocal8Bit().constData(), stderr);
  // The hook gets the bare text, without the date and line end.
  if (dialogHook()) dialogHook()(text);
}

void setErrorDialogHook(ErrorDialogHook hook) { dialogHook() = hook; }

}  // namespace helpers::update
