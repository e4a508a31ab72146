#pragma once

#include <QChar>
#include <QDate>
#include <QString>

#include <QStringList>
#include <memory>
#include <vector>

#include "kit/db/record.h"

namespace kit::db {
class Server;
class Query;
}

// "Libre" status: read from the student's novelty log, refused while exam
// business is pending, never written twice, and written with its effects on
// the student row, the member fees and the grade rows.
namespace attendance {

// The reason text of a novelty's `tipo`.
QString reasonText(const QString& tipo);

// The student's latest novelty (highest row of the latest date) and whether
// it makes the student libre.
struct NoveltyStatus {
  bool any = false;    // the student has novelties at the school
  bool libre = false;  // the latest one has `libre` set
  QString tipo;
  QDate fecha;
  QString reason;      // reason text + "-Fecha: " + date, when libre
};
// LIBRES_0 over the student's novelties at the school (one statement).
// False when the statement failed. Its statement and the reading of its
// row, for a batch.
bool LIBRES_0(kit::db::Server& server, const QString& school, const QString& student, NoveltyStatus& status);
QString latestNoveltySql(const QString& school, const QString& student);
void takeLatestNovelty(const kit::db::Query& latest, NoveltyStatus& status);

// The stop text of a pending exam registration or exam record; empty when
// there is none. Failed: the statement failed.
QString examGateText(kit::db::Server& server, const QString& school, const QString& student, bool* failed = nullptr);
QString examGateSql(const QString& school, const QString& student);
QString examGateText(const kit::db::Query& pending);
// CTROLANOTA: true (after the stop box) while exam business is pending or
// could not be read (told with the failure message of a save, which reads
// it before it asks anything).
bool CTROLANOTA(kit::db::Server& server, const QString& school, const QString& student);

// DEVLIBNOV: the first novelty after the date with `libre` set or `tipo` K
// or U; 0 when there is none, -1 when the statement failed. No date: any
// such novelty.
qlonglong DEVLIBNOV(kit::db::Server& server, const QString& school, const QString& student, const QDate& after);
QString laterNoveltySql(const QString& school, const QString& student, const QDate& after);

// The character `cursado` takes at position 3 for a libre kind: F "1", A "2", S "3".
QChar libreCharacter(QChar kind);

// What the libre write works on.
struct LibreWrite {
  QString school;           // CODI_COLEGIO
  int year = 0;             // C_LECTIVO
  QString teacher;          // the signed-in teacher's document number
  kit::db::Record student;  // the `alumnos` row
  kit::db::Record level;    // the `niveles` row
  QDate date;
  QChar kind;               // F, A or S
};

enum class LibreResult { Written, AlreadyLibre, Failed };

// The libre write, inside the caller's transaction: the novelty, the
// student's status (and date of leaving for a member), the member's later
// unpaid charges of the year, and the student's unprocessed grade rows at
// the school in the level's grade table. An unknown level or kind is
// refused (Failed). A later libre, K or U novelty writes nothing
// (AlreadyLibre). Two exchanges: the later-novelty read, then the writes.
LibreResult writeLibre(kit::db::Server& server, const LibreWrite& libre);

// The statements of the libre write (without the later-novelty test); empty
// when the level or kind is unknown or a value cannot be written (reported).
QStringList libreStatements(kit::db::Server& server, const LibreWrite& libre);

// The libre part of a save with libre, in the save's transaction: its reads
// (the exam gate and the later novelty) travel with the save's first
// exchange, its writes with the second.
class LibreStep {
 public:
  explicit LibreStep(LibreWrite libre) : libre_(std::move(libre)) {}
  // Appends the two reads to the first exchange.
  void addReads(QStringList& statements);
  // After the first exchange: false when exam business is pending (the
  // save is refused; pendingText() says why).
  bool take(const std::vector<std::unique_ptr<kit::db::Query>>& results);
  const QString& pendingText() const { return pending_; }
  // Appends the writes to the second exchange (none after a later novelty);
  // false when they cannot be written.
  bool addWrites(kit::db::Server& server, QStringList& statements);
  LibreResult result() const { return later_ ? LibreResult::AlreadyLibre : LibreResult::Written; }

 private:
  LibreWrite libre_;
  int gateAt_ = -1;
  QString pending_;
  bool later_ = false;
};

// The text shown when a save kept its row but the later novelty kept the
// libre status from being written.
QString alreadyLibreText(const QString& name);

}  // namespace attendance
