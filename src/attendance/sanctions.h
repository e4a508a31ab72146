#pragma once

#include <QDate>
#include <QString>
#include <vector>

#include "attendance/screen.h"

namespace kit::db {
class Server;
class Query;
}

// Modes 2 and 3 of the attendance screen: the student's sanctions against
// the level's limit, with the conversion of accumulated observations and
// libre status by sanctions, and the student's behaviour records.
namespace attendance {

struct ListedSanction {
  qlonglong sql_rowid = 0;
  QDate fecha;
  int term = 0;
  int cantidad = 0;
  QString motivo;
  int parte = 0;
  bool firme = false;
  bool proceso = false;
  QString observa;
};

struct ListedObservation {
  qlonglong sql_rowid = 0;
  QDate fecha;
  QString suceso, intervencion, registro, docente;
};

// The student's rows at the school, oldest first (false: the statement
// failed); the sanctions of the school year only, as the absences. Their
// statements and the taking of their rows, for a batch.
bool readSanctions(kit::db::Server& server, const Screen& screen, std::vector<ListedSanction>& rows);
bool readObservations(kit::db::Server& server, const Screen& screen, std::vector<ListedObservation>& rows);
QString sanctionsSql(const Screen& screen);
QString observationsSql(const Screen& screen);
void takeSanctions(const kit::db::Query& list, std::vector<ListedSanction>& rows);
void takeObservations(const kit::db::Query& list, std::vector<ListedObservation>& rows);
// The firm total: the quantities of the firm rows.
int CUENTASANCION(const std::vector<ListedSanction>& rows);
// The rows that are neither firm nor converted (offered before an add).
std::vector<int> unfirmRows(const std::vector<ListedSanction>& rows);
int indexOfRow(const std::vector<ListedSanction>& rows, qlonglong rowId);
int indexOfRow(const std::vector<ListedObservation>& rows, qlonglong rowId);

// The closing-window refusal of the sanctions (edit) and of both lists
// (delete); empty while registration is open.
QString sanctionRefusal(const Screen& screen);
QString deleteRefusal(const Screen& screen);

// What GRABSANW and GRABOBSW ended in.
enum class SaveResult { Refused, Failed, Saved, SavedNotLibre, SavedLibre };

// Every `every` rows of quantity 0 not yet converted (in the list's date
// order) make one accumulation row dated with the last of them; fewer left
// over wait. The rows converted and the dates of the new rows.
struct Accumulation {
  std::vector<qlonglong> converted;
  std::vector<QDate> dates;
};
Accumulation accumulationOf(const std::vector<ListedSanction>& rows, int every);

// The add or modify dialog ABMSANCIONES without widgets.
class SanctionEdit {
 public:
  enum Id { Date = 101, Reason = 102, Quantity = 103, Report = 104, Save = 105, Close = 106, SaveLibre = 107 };

  // `rows` is the screen's list: a save reads it again and it takes the rows.
  SanctionEdit(const Screen& screen, std::vector<ListedSanction>& rows, int row);
  bool adding() const { return row_ < 0; }
  QString title() const;
  int limit() const;  // t_sancion: the most units a student may hold (0: no limit set)
  // The firm rows' quantities but the edited row's.
  int othersFirm() const;
  // The units the save's accumulation of observations will add.
  int accumulating() const;
  // Button 107, at every level: this quantity and the others' firm rows
  // reach the limit (never without a limit).
  bool libreEnabled() const;

  QDate date;
  QString motivo;
  int cantidad = 0;
  int parte = 0;

  SaveResult GRABSANW(kit::db::Server& server, bool withLibre, int* focus = nullptr);
  // The save itself, in one transaction, once the checks have passed: the
  // row, the accumulation and, with libre, the exam gate (refused with its
  // stop box while exam business is pending) and the libre write. The
  // list is read again inside it and taken when saved.
  SaveResult write(kit::db::Server& server, bool withLibre);
  qlonglong savedRow() const { return savedRow_; }

 private:
  const Screen& screen_;
  std::vector<ListedSanction>& rows_;
  int row_;
  qlonglong savedRow_ = 0;
};

// The text after a save once the firm total reaches the limit (t_sancion);
// empty below it and when the level sets no limit (0).
QString maximumText(const Screen& screen, int firmTotal);
// The refusal of libre by sanctions at a level that sets no limit.
QString noLimitText();

// The add or modify dialog ABMOBSERVACIONES without widgets.
class ObservationEdit {
 public:
  enum Id { Date = 101, Event = 102, Intervention = 103, Record = 104, Teacher = 105, Save = 106, Close = 107 };

  // `rows` is the screen's list: a save reads it again and it takes the rows.
  ObservationEdit(const Screen& screen, std::vector<ListedObservation>& rows, int row);
  bool adding() const { return row_ < 0; }
  QString title() const;

  QDate date;
  QString suceso, intervencion, registro, docente;

  SaveResult GRABOBSW(kit::db::Server& server, int* focus = nullptr);
  qlonglong savedRow() const { return savedRow_; }

 private:
  const Screen& screen_;
  std::vector<ListedObservation>& rows_;
  int row_;
  qlonglong savedRow_ = 0;
};

// BA_SANCW: deletes a sanction or an observation of the list after the
// closing window and the question; the list takes its rows again unless
// the row was kept.
Deletion BA_SANCW(kit::db::Server& server, const Screen& screen, std::vector<ListedSanction>& rows, int row);
Deletion BA_SANCW(kit::db::Server& server, const Screen& screen, std::vector<ListedObservation>& rows, int row);

}  // namespace attendance
