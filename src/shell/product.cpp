/*
 * Runs the start-up checks against the server. It downloads helper files that fail their size or
 * date test, reads the product row that can force an update, block the program or show a notice,
 * and kills stale connections. readStartup sends one batch and fills StartupReads;
 * refreshHelperFiles, checkProductRow and sweepStaleConnections then consume it in that order in
 * startUpChecks. Every file goes through installFile, which checks its size and, for programs, the
 * publisher's signature and version before committing. RECUPERA_ACTUALIZACION installs a signed
 * newer client and starts the update helper.
 */
#include "shell/product.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>

#include "kit/db/contents.h"
#include "kit/gui/cursor.h"
#include "kit/gui/dialog.h"
#include "kit/gui/errors.h"
#include "kit/gui/messages.h"
#include "kit/os/errorlog.h"
#include "kit/os/files.h"
#include "kit/os/process.h"
#include "kit/os/settings.h"
#include "kit/sign/sign.h"
#include "shell/dialogs.h"
#include "shell/session.h"
#include "shell/state.h"

namespace shell {
namespace {

bool isPlainFileName(const QString& name) {
  // Rejects names that could point outside the folder: empty names, "." and "..", either slash,
  // and NUL. For example, "sub/x.exe" fails and "Cumple.gif" passes.
  return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') && !name.contains(u'\\') &&
         !name.contains(QChar(0));
}

bool beginsWith(const QString& text, QChar letter) {
  // The comparison ignores case, so "n" and "No" both begin with N.
  return text.startsWith(letter, Qt::CaseInsensitive);
}

}  // namespace

// ---------------------------------------------------------------- helper files

QString defaultHelperFiles() {
  // The picture library and the preview's resource library of the original
  // list are not needed: Qt reads the pictures and the preview's resources
  // are compiled in.
  return QStringLiteral(
      "TOVARK.JPG,TOVARK.JPG,49000-50000;"
      "Cumple.gif,Cumple.GIF,34000-35000;"
      "RENOVEX.EXE,RENOVEX_quelvar.EXE,01-12-2014");
}

// Entries are separated by ';' and hold a local name, a row name and a test, separated by ','.
// Empty entries are skipped, so a trailing ';' is harmless. One bad entry fails the whole list.
// For example, "A.EXE,A,01-12-2014" gives a notBefore of 1 Dec 2014, while "X.JPG,X,10-5" matches
// the size pattern but fails because 10 > 5.
std::optional<std::vector<HelperFile>> parseHelperFiles(const QString& text, QString* error) {
  auto fail = [error](const QString& why) -> std::optional<std::vector<HelperFile>> {
    if (error) *error = why;
    return std::nullopt;
  };
  // At most twelve digits per bound, so toLongLong cannot overflow.
  static const QRegularExpression sizeRe(QStringLiteral("^(\\d{1,12})-(\\d{1,12})$"));
  std::vector<HelperFile> files;
  for (const QString& raw : text.split(u';')) {
    const QString entry = raw.trimmed();
    if (entry.isEmpty()) continue;
    const QStringList parts = entry.split(u',');
    if (parts.size() != 3) return fail(QStringLiteral("la entrada '%1' no tiene la forma nombre,fila,prueba").arg(entry));
    HelperFile f;
    f.local = parts[0].trimmed();
    f.row = parts[1].trimmed();
    const QString test = parts[2].trimmed();
    if (!isPlainFileName(f.local))
      return fail(QStringLiteral("el nombre de archivo '%1' no es un nombre simple").arg(f.local));
    if (f.row.isEmpty()) return fail(QStringLiteral("la entrada '%1' no nombra su fila").arg(entry));
    if (const auto m = sizeRe.match(test); m.hasMatch()) {
      f.minSize = m.captured(1).toLongLong();
      f.maxSize = m.captured(2).toLongLong();
      if (f.minSize > f.maxSize) return fail(QStringLiteral("el tamaño '%1' no es un intervalo").arg(test));
    } else {
      f.notBefore = QDate::fromString(test, QStringLiteral("dd-MM-yyyy"));
      if (!f.notBefore.isValid())
        return fail(QStringLiteral("la prueba '%1' no es un tamaño (mínimo-máximo) ni una fecha (dd-mm-aaaa)").arg(test));
    }
    files.push_back(f);
  }
  return files;
}

std::optional<std::vector<HelperFile>> helperFiles(QString* error) {
  // defaultHelperFiles is only the fallback for when the setting gives no value.
  return parseHelperFiles(kit::os::setting(QStringLiteral("files/helpers"), defaultHelperFiles()), error);
}

bool needsFetch(const QString& path, const HelperFile& file) {
  const QFileInfo info(path);
  // A missing file, or a directory at the path, is always fetched.
  if (!info.isFile()) return true;
  // needsFetch applies the size test only when minSize is non-negative. The bounds are inclusive:
  // with 49000-50000, sizes 49000 and 50000 pass, and 48999 is fetched.
  if (file.minSize >= 0 && (info.size() < file.minSize || info.size() > file.maxSize)) return true;
  // Only the modification date counts, not its time, so a file modified on the test's day passes.
  if (file.notBefore.isValid() && info.lastModified().date() < file.notBefore) return true;
  return false;
}

bool isProgramFile(const QString& localName, const QByteArray& contents) {
  // A file is a program when its name ends in .EXE in any case, or when its bytes begin like an
  // ELF binary or a script. Only programs go through the signature checks in fetchFrom.
  return localName.endsWith(QStringLiteral(".EXE"), Qt::CaseInsensitive) || contents.startsWith("\x7f" "ELF") ||
         contents.startsWith("#!");
}

namespace {

std::optional<QByteArray> publisherKey() {
  return kit::sign::parsePublicKey(kit::os::setting(QStringLiteral("update/publickey")));
}

// The longest reason of a server's that goes to the error log, in
// characters (a server's own messages are never longer).
constexpr qsizetype kReasonMost = 512;

// The helper errors that do not stop start-up go to the error log.
void logRefusal(const QString& text) { kit::gui::appendToErrorLog(text); }

}  // namespace

namespace {

// The file table's row of a name; `k` tells it among others.
QString fileRowSql(const QString& row, size_t k = 0) {
  // k tags each row with the file's index in reads.files. After several rows are joined by UNION
  // ALL, refreshHelperFiles locates each file's row by that tag.
  return u"SELECT " + QString::number(k) + u" AS k,archivo,tamano,fecha,hora FROM archivos WHERE nombre=" +
         CLIPVALUE2SQL(row);
}

QString productRowSql() {
  return QStringLiteral(
      "SELECT version_quelvar,habilitado_quelvar,bloq_dia_d_quelvar,bloq_hora_d_quelvar,bloq_dia_h_quelvar,"
      "bloq_hora_h_quelvar,mensaje_quelvar,bloqueado_quelvar FROM permiso LIMIT 1");
}

QString staleSql(const SweepAccounts& a, int idleSeconds, int vendorSeconds) {
  // Selects two kinds of connection as stale. The first is a user whose first five characters
  // match a prefix, or who equals the product or update account, that has idled longer than
  // idleSeconds in Sleep or Query. The second is the vendor account in any state after
  // vendorSeconds. The connection running the query is excluded.
  QStringList idle;
  for (const QString& prefix : {a.prefix1, a.prefix2}) {
    if (!prefix.isEmpty()) idle << QStringLiteral("LEFT(USER,5)=") + CLIPVALUE2SQL(prefix);
  }
  for (const QString& name : {a.product, a.update}) {
    if (!name.isEmpty()) idle << QStringLiteral("USER=") + CLIPVALUE2SQL(name);
  }
  QStringList stale;
  if (!idle.isEmpty()) {
    stale << u"((" + idle.join(QStringLiteral(" OR ")) + u") AND TIME>" + QString::number(idleSeconds) +
                 u" AND COMMAND IN ('Sleep','Query'))";
  }
  if (!a.vendor.isEmpty())
    stale << u"(USER=" + CLIPVALUE2SQL(a.vendor) + u" AND TIME>" + QString::number(vendorSeconds) + u')';
  return QStringLiteral("SELECT ID FROM information_schema.processlist WHERE ID<>CONNECTION_ID() AND (") +
         stale.join(QStringLiteral(" OR ")) + u')';
}

}  // namespace

bool readStartup(const QString& folder, bool product, const SweepAccounts* sweep, StartupReads& reads) {
  QString why;
  const auto files = helperFiles(&why);
  if (!files) {
    kit::gui::MsgStop(QStringLiteral("La lista de archivos auxiliares de la configuración no es válida: ") + why +
                          QStringLiteral("..."),
                      QStringLiteral("Atención"));
    return false;
  }
  // reads is reset before it is filled, so nothing from an earlier call carries over.
  reads = StartupReads();
  QStringList rows;
  for (const HelperFile& f : *files) {
    // Only files that fail their test are requested. For example, if only the third helper is due,
    // it is tagged k=0.
    if (!needsFetch(folder + f.local, f)) continue;
    rows << fileRowSql(f.row, reads.files.size());
    reads.files.push_back(f);
  }
  QStringList sql;
  if (product) sql << productRowSql();
  const bool sweeping = sweep && !sweep->empty();
  // Named accounts count as stale after 300 s idle; the vendor account after 500 s.
  if (sweeping) sql << staleSql(*sweep, 300, 500);
  std::vector<std::unique_ptr<kit::db::Query>> results;
  const auto send = [&] {
    // Without a connection nothing is sent: results stays empty and fileRows null.
    if (!connected()) return;
    if (!sql.isEmpty()) results = OSERVER().batch(sql);
    if (!rows.isEmpty()) reads.fileRows = kit::db::queryContents(OSERVER(), rows.join(u" UNION ALL "));
  };
  // The wait message is shown only when there are files to download.
  if (reads.files.empty()) {
    send();
  } else {
    WAITERO(QStringLiteral("Aguarde... Descargando archivo del Sistema!"), [&](QWidget*) { send(); });
  }
  // Without a connection nothing was sent: every row reads as failed.
  auto take = [&results](size_t i) {
    return i < results.size() ? std::move(results[i]) : std::unique_ptr<kit::db::Query>();
  };
  size_t i = 0;
  // The indices follow the order in which the queries were added to sql: product first, then
  // stale.
  if (product) reads.product = take(i++);
  if (sweeping) reads.stale = take(i++);
  return true;
}

bool refreshHelperFiles(const QString& folder, StartupReads& reads) {
  for (size_t i = 0; i < reads.files.size(); ++i) {
    const HelperFile& f = reads.files[i];
    const QString path = folder + f.local;
    QString reason;
    kit::db::Query* rows = reads.fileRows.get();
    // A missing or failed result, or no row tagged i, counts the file as Failed, and that stops
    // start-up below.
    const bool found = rows && rows->ok() && rows->locate(QStringLiteral("k"), QString::number(i));
    const Fetch result = found ? fetchFrom(path, *rows, &reason) : Fetch::Failed;
    if (result == Fetch::Refused) {
      // Like a refused client download: the copy in place stays and start-up
      // goes on (without a good update helper there is no self-update).
      logRefusal(QStringLiteral("No se aceptó el archivo '") + f.row + QStringLiteral("': ") + reason);
      continue;
    }
    if (result == Fetch::Failed) {
      kit::gui::MsgStop(QStringLiteral("No pudo descargarse el Archivo '") + f.row +
                            QStringLiteral("', el Sistema se detendrá..."),
                        QStringLiteral("Atención"));
      return false;
    }
    // A signed program dated before the test's date would be fetched again
    // at every start.
    if (needsFetch(path, f)) logRefusal(QStringLiteral("El archivo '") + f.row + QStringLiteral("' publicado no pasa su prueba."));
  }
  return true;
}

bool refreshHelperFiles(const QString& folder) {
  StartupReads reads;
  // Runs the same path without the product row or the sweep.
  return readStartup(folder, false, nullptr, reads) && refreshHelperFiles(folder, reads);
}

bool installFile(const QString& target, const QByteArray& data, qint64 size, QDateTime stamp,
                 const std::function<bool(const QString& temporary, QDateTime& stamp)>& accept, bool program) {
  // A zero or negative size, or empty data, is never installed.
  if (size <= 0 || data.isEmpty()) return false;
  // Data goes to the file's temporary path, and only commit() is asked to put it at target.
  kit::os::ReplacingFile file(target, program ? kit::os::ReplacingFile::Kind::Program
                                              : kit::os::ReplacingFile::Kind::Document);
  if (!file.open()) return false;
  if (file.file().write(data) != data.size() || !file.file().flush()) return false;
  // Both the written file and the data must match the row's stated size exactly.
  if (QFileInfo(file.temporaryPath()).size() != size || data.size() != size) return false;
  // accept sees the written temporary file before commit. It can veto the install and can change
  // the stamp.
  if (accept && !accept(file.temporaryPath(), stamp)) return false;
  // The stamp is set before commit, so the date test in needsFetch sees the row's date or the one
  // accept chose.
  if (stamp.isValid()) file.file().setFileTime(stamp, QFileDevice::FileModificationTime);
  return file.commit();
}

Fetch fetchFile(const QString& path, const QString& row, QString* why) {
  if (!connected()) return Fetch::Failed;
  // A single-row query; its k is 0 and goes unused here.
  return fetchFrom(path, *kit::db::queryContents(OSERVER(), fileRowSql(row)), why);
}

Fetch fetchFrom(const QString& path, const kit::db::Query& q, QString* why) {
  auto say = [why](const QString& text) {
    if (why) *why = text;
  };
  // An empty or failed query is Failed.
  if (!q.ok() || q.isEmpty()) return Fetch::Failed;
  const QDate date = q.value(QStringLiteral("fecha")).toDate();
  QTime time = QTime::fromString(q.value(QStringLiteral("hora")).trimmed(), QStringLiteral("hh:mm:ss"));
  // A missing or bad hora becomes midnight. Without a valid fecha the stamp stays invalid and the
  // file keeps its time of writing.
  if (!time.isValid()) time = QTime(0, 0);
  const QDateTime stamp = date.isValid() ? QDateTime(date, time) : QDateTime();
  const QByteArray contents = q.value(QStringLiteral("archivo")).toBytes();
  const qint64 size = q.value(QStringLiteral("tamano")).toLongLong();
  const QString local = QFileInfo(path).fileName();
  // Non-program files are installed without any signature check.
  if (!isProgramFile(local, contents))
    return installFile(path, contents, size, stamp) ? Fetch::Fetched : Fetch::Failed;

  // accept sets refused as it starts and clears it only on full success, so any rejection there
  // reads as Refused. A failure before accept runs (size, write), or in commit after it, stays
  // Failed.
  bool refused = false;
  const auto accept = [&](const QString& temporary, QDateTime& when) {
    refused = true;
    const auto key = publisherKey();
    if (!key) {
      say(QStringLiteral("no hay clave pública del editor (update/publickey)."));
      return false;
    }
    QString error;
    kit::sign::Signed what;
    if (!kit::sign::verifyFile(temporary, *key, &error, &what)) {
      say(error);
      return false;
    }
    // The product the file must be signed as is derived from its local name.
    const QString product = kit::sign::productOf(local);
    if (what.product != product) {
      say(QStringLiteral("está firmado como '%1', no como '%2'.").arg(what.product, product));
      return false;
    }
    const auto versionDay = versionDate(what.version);
    if (!versionDay) {
      say(QStringLiteral("la versión firmada '%1' no es válida.").arg(what.version));
      return false;
    }
    kit::sign::Signed present;
    // A downgrade is refused only when the installed copy itself verifies as the same product with
    // a newer version. An unsigned or unreadable copy in place can be replaced.
    if (kit::sign::verifyFile(path, *key, nullptr, &present) && present.product == product &&
        newerVersion(present.version, what.version)) {
      say(QStringLiteral("la versión firmada %1 es anterior a la instalada %2.").arg(what.version, present.version));
      return false;
    }
    // The stamp takes its day from the signed version and its time from the row, so later date
    // tests compare against the signed day rather than the row's fecha.
    when = QDateTime(*versionDay, time);
    refused = false;
    return true;
  };
  if (installFile(path, contents, size, stamp, accept, true)) return Fetch::Fetched;
  return refused ? Fetch::Refused : Fetch::Failed;
}

// Any result other than Fetched, Refused included, counts as false here.
bool ACTUALIZA_ARCHIVO_F(const QString& path, const QString& row) { return fetchFile(path, row) == Fetch::Fetched; }

bool ACTUALIZA_ARCHIVO(const QString& path, const QString& row) {
  bool ok = false;
  WAITERO(QStringLiteral("Aguarde... Descargando archivo del Sistema!"),
          [&](QWidget*) { ok = ACTUALIZA_ARCHIVO_F(path, row); });
  if (!ok) {
    kit::gui::MsgStop(QStringLiteral("No pudo descargarse el Archivo '") + row +
                          QStringLiteral("', el Sistema se detendrá..."),
                      QStringLiteral("Atención"));
  }
  // The stop message only informs the user; the caller acts on the false result.
  return ok;
}

// ---------------------------------------------------------------- product row

void BLOQUEADO(const QString& fromDay, const QString& fromHour, const QString& toDay, const QString& toHour) {
  kit::gui::Dialog dialog(QStringLiteral("BLOQUEADO"));
  const QColor red(255, 0, 0);
  dialog.label(4001)->setColor(red);
  // The period texts come from the product row as given, without any parsing.
  dialog.label(4001)->setText(QStringLiteral("Día: ") + fromDay + QStringLiteral(" - Hora: ") + fromHour);
  dialog.label(4002)->setColor(red);
  dialog.label(4002)->setText(QStringLiteral("Día: ") + toDay + QStringLiteral(" - Hora: ") + toHour +
                              QStringLiteral(" (aproximadamente)"));
  dialog.onButton(4003, [&dialog] { dialog.accept(); });
  dialog.exec();
}

std::optional<QDate> versionDate(const QString& version) {
  static const QRegularExpression re(QStringLiteral("^(\\d{2})\\.(\\d{2})\\.(\\d{2})(\\..*)?$"));
  const auto m = re.match(version.trimmed());
  if (!m.hasMatch()) return std::nullopt;
  const QDate d(2000 + m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
  if (!d.isValid()) return std::nullopt;
  return d;
}

bool newerVersion(const QString& published, const QString& running) {
  if (!versionDate(published)) return false;
  if (!versionDate(running)) return true;
  // yy.mm.dd of both, compared as texts: digits and points sort alike in
  // every collation.
  return published.trimmed().left(8) > running.trimmed().left(8);
}

ProductOutcome checkProductRow() {
  // Without a connection the row is not read and start-up goes on.
  if (!connected()) return ProductOutcome::GoOn;
  return checkProductRow(OSERVER().query(productRowSql()));
}

ProductOutcome checkProductRow(std::unique_ptr<kit::db::Query> product) {
  auto& slot = OMAIN().oQuery[0];
  // The row stays in oQuery[0] while it is checked, and the guard releases it on every return.
  const auto release = qScopeGuard([&slot] { slot.reset(); });
  slot = std::move(product);
  if (!slot || !slot->ok() || slot->isEmpty()) return ProductOutcome::GoOn;
  auto text = [&slot](const char* column) { return slot->value(QString::fromLatin1(column)).toString(); };

  // A newer published version triggers the update first. If the hand-over fails, the remaining
  // checks still run on the current version.
  if (newerVersion(text("version_quelvar"), state().MVERSION)) {
    bool handedOver = false;
    WAITERO(QStringLiteral("Aguarde...actualizando la versión del Sistema!"),
            [&handedOver](QWidget*) { handedOver = RECUPERA_ACTUALIZACION(); });
    if (handedOver) return ProductOutcome::HandedOver;
  }
  // A habilitado value beginning with N, in any case, shows the blocked period and ends start-up.
  if (beginsWith(text("habilitado_quelvar"), u'N')) {
    BLOQUEADO(text("bloq_dia_d_quelvar"), text("bloq_hora_d_quelvar"), text("bloq_dia_h_quelvar"),
              text("bloq_hora_h_quelvar"));
    return ProductOutcome::End;
  }
  const QString notice = text("mensaje_quelvar").trimmed();
  if (!notice.isEmpty()) {
    MENSAJE(QStringLiteral("Aviso General de Tovark"), notice);
    // bloqueado_quelvar is consulted only when there is a notice to show.
    if (beginsWith(text("bloqueado_quelvar"), u'S')) return ProductOutcome::End;
  }
  return ProductOutcome::GoOn;
}

// ---------------------------------------------------------------- sweep

SweepAccounts sweepAccounts() {
  using kit::os::setting;
  SweepAccounts a;
  // Each account is the trimmed value of its setting.
  a.prefix1 = setting(QStringLiteral("sweep/prefix1")).trimmed();
  a.prefix2 = setting(QStringLiteral("sweep/prefix2")).trimmed();
  a.product = setting(QStringLiteral("sweep/product")).trimmed();
  a.update = setting(QStringLiteral("sweep/update")).trimmed();
  a.vendor = setting(QStringLiteral("sweep/vendor")).trimmed();
  return a;
}

int sweepStaleConnections(const SweepAccounts& a, int idleSeconds, int vendorSeconds) {
  if (a.empty() || !connected()) return 0;
  return sweepStaleConnections(OSERVER().query(staleSql(a, idleSeconds, vendorSeconds)));
}

int sweepStaleConnections(std::unique_ptr<kit::db::Query> stale) {
  if (!stale || !connected()) return 0;
  // The IDs are read out and the query released before any KILL runs on the same server.
  const auto rows = stale->fill();
  stale.reset();
  // Each ID is converted to a number before quoting.
  for (const auto& row : rows) OSERVER().execute(QStringLiteral("KILL ") + CLIPVALUE2SQL(row.at(0).toLongLong()));
  // The count is the number of rows found, whatever each KILL did.
  return int(rows.size());
}

ProductOutcome startUpChecks(const QString& folder) {
  const SweepAccounts sweep = sweepAccounts();
  StartupReads reads;
  // An invalid helper list, or a helper file that could not be fetched, ends start-up before the
  // product row is looked at.
  if (!readStartup(folder, true, &sweep, reads) || !refreshHelperFiles(folder, reads)) return ProductOutcome::End;
  const ProductOutcome outcome = checkProductRow(std::move(reads.product));
  // Stale connections are swept only when start-up goes on; otherwise the stale result is dropped
  // unread.
  if (outcome == ProductOutcome::GoOn) sweepStaleConnections(std::move(reads.stale));
  return outcome;
}

// ---------------------------------------------------------------- self-update

QString helperFolderArgument(const QString& folder) { return QString(folder).replace(u' ', u'%'); }

bool RECUPERA_ACTUALIZACION() {
  const auto key = publisherKey();
  // Without a publisher key there is no update. The row id comes from update/row, default 3, and
  // must be a positive integer.
  if (!key) return false;
  bool rowOk = false;
  const int row = kit::os::setting(QStringLiteral("update/row"), QStringLiteral("3")).toInt(&rowOk);
  if (!rowOk || row <= 0) return false;
  kit::db::Error failure;
  // The update uses its own connection, built from the "update" parameters, separate from OSERVER.
  auto update = CONNECTTO(std::make_unique<kit::db::Server>(), connectParams(QStringLiteral("update")), false, &failure);
  if (!update) {
    // Nothing is shown (start-up goes on with the running version), but a
    // client that can never update is noted where its error log tells why.
    // The reason comes from the server, before any check of who it is: one
    // line of the log, of a server's own message length at most.
    logRefusal(QStringLiteral("No se pudo conectar con la base de datos de actualizaciones (error %1): %2")
                   .arg(failure.number)
                   .arg(kit::os::logLine(failure.text.simplified(), kReasonMost)));
    return false;
  }
  // The wait cursor lasts until the function returns.
  kit::gui::WaitCursor wait;

  const QString folder = state().programFolder;
  const QString download = folder + kDownloadName;
  QString time;
  QDate published;
  {
    // The row's `version` is not trusted: the date comes from the version
    // that the publisher signed, and it must be newer than the running one.
    auto q = kit::db::queryContents(
        *update, QStringLiteral("SELECT archivo,tamano FROM actualizaciones_tovark WHERE id=") + CLIPVALUE2SQL(row));
    if (!q->ok() || q->isEmpty()) return false;
    const auto accept = [&](const QString& file, QDateTime&) {
      kit::sign::Signed what;
      // The download must verify under the key and be signed as kClientProduct, with a dated
      // version newer than MVERSION. That date goes into published.
      if (!kit::sign::verifyFile(file, *key, nullptr, &what) || what.product != kClientProduct) return false;
      const auto date = versionDate(what.version);
      if (!date || !newerVersion(what.version, state().MVERSION)) return false;
      published = *date;
      return true;
    };
    if (!installFile(download, q->value(QStringLiteral("archivo")).toBytes(),
                     q->value(QStringLiteral("tamano")).toLongLong(), QDateTime(), accept, true))
      return false;
    // With no stamp given, the file's modification time is its time of writing; its time of day
    // goes to the helper.
    time = QFileInfo(download).lastModified().time().toString(QStringLiteral("hh:mm:ss"));
  }

  const QDate before = state().FECHASIS;
  // FECHASIS holds the published date while the helper starts, and gets its old value back if the
  // start fails.
  state().FECHASIS = published;
  // The helper receives the folder with spaces turned into %, the program name, the published date
  // as dd-MM-yyyy, and the time. For example, "C:/Quelvar Aula/" becomes "C:/Quelvar%Aula/".
  const QStringList arguments{helperFolderArgument(folder), state().programName,
                              published.toString(QStringLiteral("dd-MM-yyyy")), time};
  if (!QFileInfo(folder + kUpdateHelper).isExecutable() ||
      !kit::os::startProgram(folder + kUpdateHelper, arguments, folder)) {
    // Without the helper the download would never be installed.
    QFile::remove(download);
    state().FECHASIS = before;
    return false;
  }
  // Both connections are ended only once the helper has started.
  update->end();
  if (state().OSERVER) state().OSERVER->end();
  return true;
}

}  // namespace shell
