#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

#include "attendance/counting.h"
#include "attendance/screen.h"

namespace kit::db {
class Server;
class Query;
}

// Mode 1 of the attendance screen: the student's absences with their
// totals, and adding, modifying and deleting one, with the advice on the
// reincorporation thresholds and libre status by absences or abandonment.
namespace attendance {

// One of the teacher's subjects of the student, for per-subject attendance.
struct SubjectChoice {
  QString materia;  // kind letter + code ("L012")
  QString nombre;
  QString code() const { return materia.mid(1, 3); }
};

// The 40-character `motivo` of a per-subject absence: "(012) NAME... -T ".
QString perSubjectMotivo(const SubjectChoice& subject, bool wholeTimetable, int hour);
// The subject code at positions 2-4 and the hour at 39 ("T" or blank:
// whole timetable, 0; else 1 to 3).
QString motivoSubject(const QString& motivo);
int motivoHour(const QString& motivo);
// A stored `motivo` with position 39 rewritten (1-38 kept).
QString withHour(const QString& motivo, bool wholeTimetable, int hour);

// The advice after a save; empty when there is none.
QString adviceText(const QString& name, Hundredths total, bool abandonment, const kit::db::Record& level);

// The screen's list: rows, counting table, totals and running lists.
class AbsenceList {
 public:
  explicit AbsenceList(Screen& screen) : screen_(screen) {}

  // Reads the catalogue, then in one exchange the per-subject flag, the
  // teacher's subjects of the student, the teacher's post (school "0087")
  // and the rows (school "0087": those of the post's subject). False when a
  // statement failed.
  bool load(kit::db::Server& server);
  // Reads the rows again and recounts.
  bool reload(kit::db::Server& server);
  // The statement of the rows, and the taking of its result (recounted),
  // for a save or delete that reads them again in its own exchange.
  QString rowsSql() const;
  void take(const kit::db::Query& rows);
  void recount();

  Screen& screen() const { return screen_; }
  const std::vector<ListedAbsence>& rows() const { return rows_; }
  const grading::AbsenceCatalogue& table() const { return table_; }
  const AbsenceTotals& totals() const { return totals_; }
  const RunningLists& lists() const { return lists_; }
  bool perSubject() const { return perSubject_; }
  const std::vector<SubjectChoice>& subjects() const { return subjects_; }
  int indexOf(qlonglong rowId) const;
  bool hasAbandonment() const;

  // Buttons 102 and 103: whether they act, and whether they are shown now.
  bool editButtonsAct() const;
  bool editButtonsShown() const { return editButtonsAct() && !rows_.empty(); }

  // The running-list texts of a row ("Forma de Inasistencia", "Acumuladas").
  QString typeName(int row) const;
  QString runningTotal(int row) const;

 private:
  Screen& screen_;
  std::vector<ListedAbsence> rows_;
  grading::AbsenceCatalogue table_;
  AbsenceTotals totals_;
  RunningLists lists_;
  bool perSubject_ = false;
  std::vector<SubjectChoice> subjects_;
  QString postSubject_;  // school "0087": the subject of the teacher's post in the course
};

// One absence type of a kind, as the edit dialog offers it.
struct AbsenceType {
  QString codigo;
  QString nombre;
  Hundredths cantidad;
  bool incide = false;
  bool tardjusti = false;
  int tipofalta = 0;
};

// What the edit dialog reads when it opens: the school's absence types and,
// with per-subject attendance, the course's timetable (day 1 Sunday to 7
// Saturday, subject), against which the save checks the day.
struct AbsenceChoices {
  std::vector<AbsenceType> types;
  std::vector<std::pair<int, QString>> timetable;
  bool hasHours(int day, const QString& materia) const;
};

// The add or modify dialog ABMINASISTENCIAS without widgets.
class AbsenceEdit {
 public:
  enum Id {
    Kind = 101, Date = 102, Type = 103, Quantity = 104, Justified = 105, Unjustified = 106, Remark = 107,
    Save = 108, Close = 109, SaveLibre = 110, RemarkLabel = 111, Subject = 112, WholeTimetable = 4001,
    Hour1 = 4002, Hour2 = 4003, Hour3 = 4004, HourLabel = 4005
  };

  // `row` -1 adds; otherwise the index of the modified row in the list.
  AbsenceEdit(AbsenceList& list, AbsenceChoices choices, int row);

  // The closing-window and abandonment refusals before the dialog opens;
  // empty when it may open.
  static QString refusal(const AbsenceList& list);
  // The school's absence types and the course's timetable (one exchange).
  static bool loadChoices(kit::db::Server& server, const AbsenceList& list, AbsenceChoices& choices);

  bool adding() const { return row_ < 0; }
  QString title() const;

  // Values.
  int kind = 1;
  QDate date;
  int type = -1;  // index into kindTypes(), -1 none
  Hundredths quantity;
  bool justified = true;
  QString remark;
  int subject = 0;  // index into the list's subjects
  bool wholeTimetable = true;
  int hour = 1;

  // Handlers.
  void kindChanged(int newKind);
  void typeChanged(int index);
  void dateLeft();
  void wholeTimetableChanged(bool on);
  void VERICNT();

  // State.
  const std::vector<AbsenceType>& kindTypes() const { return kindTypes_; }
  QStringList typeNames() const;
  bool enabled(int id) const;
  bool visible(int id) const;
  QDate libreDate() const { return libreDate_; }
  QChar libreKind() const { return libreKind_; }
  // The total as it would be with this absence saved (the list recounted).
  Hundredths projectedTotal() const;

  // GRABFALW: the checks in order, then the save. `focus` gets the field at
  // fault of a refusal. Result as below.
  enum class Saved { Refused, Failed, Saved, SavedNotLibre, SavedLibre };
  Saved GRABFALW(kit::db::Server& server, bool withLibre, int* focus = nullptr);
  // The save itself, in one transaction, once the checks have passed: the
  // row, and with libre the exam gate (refused with its stop box while exam
  // business is pending) and the libre write of the pending date and kind.
  // The list's rows are read again in the save's first exchange and taken
  // when it is saved.
  Saved write(kit::db::Server& server, bool withLibre);
  qlonglong savedRow() const { return savedRow_; }

 private:
  void CARFAL(int newKind, const QString& select);
  bool typed() const;  // the chosen type's quantity is typed (98)
  QString motivoToSave() const;
  SubjectChoice chosenSubject() const;
  void setLibre(const QDate& d, QChar k) {
    libreDate_ = d;
    libreKind_ = k;
  }

  AbsenceList& list_;
  AbsenceChoices choices_;
  std::vector<AbsenceType> kindTypes_;
  int row_;
  QDate libreDate_;
  QChar libreKind_ = u' ';
  bool quantityEnabled_ = false;
  bool radiosEnabled_ = true;
  bool libreButton_ = false;
  qlonglong savedRow_ = 0;
};

// BA_AUSEW: the closing window, the "0087" ownership check, the question
// and the delete; the list takes its rows again unless the row was kept.
Deletion BA_AUSEW(kit::db::Server& server, AbsenceList& list, int row);

}  // namespace attendance
