#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "kit/db/server.h"

// Start-up work on the central database before the main window exists: the
// helper files beside the program, the vendor's product row, the sweep of
// stale server connections and the download of a newer published version.
namespace shell {

// ---------------------------------------------------------------- helper files

// One helper file of the program folder and when it is fetched again besides
// when it is missing: a size outside [minSize, maxSize] (the bounds pass), or
// a file date before notBefore.
struct HelperFile {
  QString local;       // file name in the program folder
  QString row;         // `nombre` of its row in `archivos`
  qint64 minSize = -1;
  qint64 maxSize = -1;
  QDate notBefore;
};

// The list as the setting files/helpers writes it: entries separated by ";",
// each "local name,row name,test" where the test is a size window
// "49000-50000" or a date "01-12-2014".
QString defaultHelperFiles();
// The list of the setting (or the default); nothing, and the reason in
// `error`, when it is malformed.
std::optional<std::vector<HelperFile>> helperFiles(QString* error = nullptr);
std::optional<std::vector<HelperFile>> parseHelperFiles(const QString& text, QString* error = nullptr);
bool needsFetch(const QString& path, const HelperFile& file);

// Checks the helper files of the folder in their order and fetches those that
// need it. A fetch that fails has been told to the user; the files after it
// are not looked at and the result is false. A program whose signature is
// refused is left as it was (written to the error log) and start-up goes on.
bool refreshHelperFiles(const QString& folder);

struct SweepAccounts;

// Start-up's reads: the product row and the stale connections of the sweep
// in one exchange, and the rows of the helper files that need fetching in
// one more (their contents travel as binary values).
struct StartupReads {
  std::vector<HelperFile> files;             // those that need fetching
  std::unique_ptr<kit::db::Query> fileRows;  // their rows; column `k` is the file's place in `files`
  std::unique_ptr<kit::db::Query> product;   // when asked for
  std::unique_ptr<kit::db::Query> stale;     // when asked for with a sweep
};
// Sends them, inside the wait box when a file is to be fetched. False, with
// the stop box, when the helper-file list of the settings is malformed.
bool readStartup(const QString& folder, bool product, const SweepAccounts* sweep, StartupReads& reads);
// The helper files from the rows read, as refreshHelperFiles does.
bool refreshHelperFiles(const QString& folder, StartupReads& reads);

// The product that the publisher signs the client as.
inline const QString kClientProduct = QStringLiteral("QUELVAR");

// A helper file that is a program (named *.EXE, or an executable image or
// script by its contents): it is accepted only signed by the publisher.
bool isProgramFile(const QString& localName, const QByteArray& contents);

enum class Fetch {
  Fetched,  // in place, stamped
  Failed,   // no row, no contents, a short transfer, no room: nothing replaced
  Refused   // a program without a good signature, of another product, or
            // older than the copy in place: nothing replaced
};
// Fetches a file of `archivos` into the path, silent. The contents go to a
// temporary file beside the path and replace it only when they pass: size
// equal to the row's `tamano` and not 0; a program (isProgramFile) also
// signed with the publisher's key (setting update/publickey) as the product
// of its file name, at a version not older than the signed copy in place.
// A file is stamped with the row's `fecha` and `hora`, a program with the
// date of its signed version and the row's `hora`; only programs get the
// execute bit. `why`, when given, receives the reason of a refusal.
Fetch fetchFile(const QString& path, const QString& row, QString* why = nullptr);
// The same from the row already read (`archivo`, `tamano`, `fecha`, `hora`).
Fetch fetchFrom(const QString& path, const kit::db::Query& row, QString* why = nullptr);

// Fetches a file of `archivos` into the path inside the wait box; a failure
// or refusal is told ("No pudo descargarse el Archivo ...") and gives false.
bool ACTUALIZA_ARCHIVO(const QString& path, const QString& row);
// The work itself, silent: fetchFile() gave Fetched.
bool ACTUALIZA_ARCHIVO_F(const QString& path, const QString& row);

// Writes data as `target` by way of a temporary file in its folder
// (kit::os::ReplacingFile: the user's umask, executable when `program`; a
// link at the target is replaced, never followed): the size on disk must
// equal `size` (which must not be 0) and `accept` (when given) must pass the
// temporary file, and may set the stamp; then it is stamped (when the stamp
// is valid) and renamed over the target. On any failure the temporary file
// is removed and the target is untouched.
bool installFile(const QString& target, const QByteArray& data, qint64 size, QDateTime stamp,
                 const std::function<bool(const QString& temporary, QDateTime& stamp)>& accept = {},
                 bool program = false);

// ---------------------------------------------------------------- product row

// The maintenance dialog; returns when "&Salir" or the close box closes it.
void BLOQUEADO(const QString& fromDay, const QString& fromHour, const QString& toDay, const QString& toHour);

// yy.mm.dd of a version text followed by anything ("25.03.10.0"): the date,
// or nothing when the text does not begin with a real date in that form.
std::optional<QDate> versionDate(const QString& version);
// Whether a published version is newer than the running one. Only yy.mm.dd
// counts, so a copy installed from a version never downloads it again;
// a malformed published version is never newer.
bool newerVersion(const QString& published, const QString& running);

enum class ProductOutcome {
  GoOn,       // start-up goes on
  End,        // maintenance or a blocking notice: the client ends
  HandedOver  // the new version is with RENOVEX: the process ends at once
};
// Reads the product row into slot 1 of oQuery and acts on it; the slot is
// released before it returns.
ProductOutcome checkProductRow();
// The same with the row already read (product, as readStartup reads it).
ProductOutcome checkProductRow(std::unique_ptr<kit::db::Query> product);

// ---------------------------------------------------------------- sweep

// The accounts whose stale connections are ended (settings sweep/prefix1,
// sweep/prefix2, sweep/product, sweep/update and sweep/vendor). Unset ones
// take no part; with none set there is no sweep.
struct SweepAccounts {
  QString prefix1, prefix2;  // the first five characters of account names
  QString product, update;   // whole account names
  QString vendor;            // the vendor's own account
  bool empty() const {
    return prefix1.isEmpty() && prefix2.isEmpty() && product.isEmpty() && update.isEmpty() && vendor.isEmpty();
  }
};
SweepAccounts sweepAccounts();

// Ends the connections of those accounts that have been idle or running one
// statement for more than `idleSeconds` (the vendor's: in any state for more
// than `vendorSeconds`), never the client's own. Returns how many it asked
// to end.
int sweepStaleConnections(const SweepAccounts& accounts, int idleSeconds = 300, int vendorSeconds = 500);
// The same with the stale connections already read (stale, as readStartup
// reads them with the default times).
int sweepStaleConnections(std::unique_ptr<kit::db::Query> stale);

// Start-up's work on the central database in its order: the helper files,
// the product row and the sweep, their reads in one exchange (readStartup).
// End when a helper file could not be fetched (told) or the product row
// ends the client.
ProductOutcome startUpChecks(const QString& folder);

// ---------------------------------------------------------------- self-update

inline const QString kDownloadName = QStringLiteral("__QUELVAR.EXE");
inline const QString kUpdateHelper = QStringLiteral("RENOVEX.EXE");

// The first argument of RENOVEX: the folder with its blanks written as "%".
QString helperFolderArgument(const QString& folder);

// Downloads the published program file from the update database, accepts it
// only when its size is the published one and its signature verifies against
// the publisher's key (setting update/publickey; without it nothing is
// accepted) as the client at a version newer than the running one, starts
// RENOVEX with its four arguments (the date is the signed version's, never
// the database's) and ends both connections. True when RENOVEX has it (the process is to end now); false
// when start-up is to go on with the running version.
bool RECUPERA_ACTUALIZACION();

}  // namespace shell
