#pragma once

#include <QStringList>

#include "gradeentry/frame.h"
#include "kit/db/record.h"
#include "shell/guard.h"

namespace kit::db {
class Server;
}

// The period observations of a student (`inicobs`), shared by every teacher
// of the student: one text per stage, for the ordinary and, at the primary
// level, the extended school day.
namespace gradeentry {

// Loads the student's observations and opens the observations dialog.
void MODIOBSINI(const kit::db::Record& student, const kit::db::Record& level, int period, bool extendedDay);

// The student's observations: three texts, the third always empty. Empty
// texts when the student has none (or the statement failed).
QStringList loadObservations(kit::db::Server& server, const QString& school, const kit::db::Record& student,
                             bool extendedDay);

// The observations dialog OBSERVACIONESCUATRI over the list; the texts are
// written by its save button.
void MODIMEMOBS(const kit::db::Record& student, const kit::db::Record& level, QStringList& observations,
                bool extendedDay, int period);

// Writes texts 1 and 2 and the student's stage flags in one transaction
// (at the primary level the third stage is written empty and its flag
// cleared). `loaded` holds texts 1 and 2 as the dialog read them: when the
// stored texts are no longer those (another teacher wrote meanwhile),
// nothing is written and the user is told (Changed). Failed (nothing
// written, the failure told) when any statement failed. `unknown`, when
// given, keeps what the dialog's saves of an unknown outcome wrote: stored
// texts that read as one of them are no other teacher's (see UnknownSaves).
shell::Guarded saveObservations(kit::db::Server& server, const QString& school, const QString& teacher,
                                const kit::db::Record& student, const kit::db::Record& level,
                                const QStringList& observations, const QStringList& loaded, bool extendedDay,
                                shell::UnknownSaves<QStringList>* unknown = nullptr);
// The same on the central connection, as a yes or no: true when written.
bool GRABAMEMO(const kit::db::Record& student, const kit::db::Record& level, const QStringList& observations,
               const QStringList& loaded, bool extendedDay);
bool GRABAMEMO(kit::db::Server& server, const QString& school, const QString& teacher,
               const kit::db::Record& student, const kit::db::Record& level, const QStringList& observations,
               const QStringList& loaded, bool extendedDay);
// The message of a save refused because another teacher changed the observations.
QString changedObservationsText();

// The model of OBSERVACIONESCUATRI: texts 101 and 102, only the current
// period's open; 104 saves and closes, 105 closes.
class ObservationsModel : public DialogModel {
 public:
  enum Id { Warning = 100, First = 101, Second = 102, Save = 104, Close = 105 };

  ObservationsModel(const kit::db::Record& student, const kit::db::Record& level, QStringList& observations,
                    bool extendedDay, int period);

  QString resource() const override { return QStringLiteral("OBSERVACIONESCUATRI"); }
  QString title() const override;
  QVariant value(int id) const override;
  void store(int id, const QVariant& value) override;
  bool pressed(int id) override;

 private:
  kit::db::Record student_;
  kit::db::Record level_;
  QStringList& texts_;
  QStringList loaded_;  // texts 1 and 2 as the dialog opened with them
  shell::UnknownSaves<QStringList> unknown_;
  bool extended_;
};

}  // namespace gradeentry
