#pragma once

#include <QChar>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <memory>

#include "gradebook/selector.h"
#include "kit/db/record.h"

namespace kit::db {
class Server;
class Query;
}

namespace attendance {

// What every mode of the attendance screen works on: the student, the
// school and level rows and whether the student's latest novelty makes the
// screen read-only. Filled by openScreen().
struct Screen {
  QString school;     // CODI_COLEGIO
  int year = 0;       // C_LECTIVO
  QString teacher;    // the signed-in teacher's document number
  QDate today;        // FECHASIS
  kit::db::Record student;
  kit::db::Record level;
  gradebook::Assignments assignments;
  bool readOnly = false;
  QString stopText;   // shown before a read-only screen opens

  QChar levelLetter() const;
  QString studentCode() const { return student.value(QStringLiteral("codigo")).toString(); }
  QString name() const { return student.value(QStringLiteral("nombre")).trimmed(); }
  QString courseKey() const { return student.value(QStringLiteral("clave")).toString(); }
  QDate levelDate(const QString& column) const { return level.value(column).toDate(); }
  // Button 110 of the absences may put the student into libre status.
  bool libreLevel() const { return levelLetter() == u'M' || levelLetter() == u'T'; }
};

// The opening steps of every mode: school year, student, level and the
// novelty test, in one exchange. False when a statement failed or the
// student or level row is missing.
bool openScreen(kit::db::Server& server, const QString& school, const QString& student, QChar level,
                const QString& teacher, const QDate& today, Screen& screen, int* year = nullptr);

// The stop text of a read-only screen for the latest novelty.
QString readOnlyText(const QString& name, const QString& reason, const QDate& date);

// The closing window: false once registration has closed for the level
// (school "0087" never closes).
bool registrationOpen(const Screen& screen);

// The schools whose secondary level keeps the delete and modify buttons.
bool keepsEditButtons(const QString& school);

// Weekend question text for the date, empty on a working day.
QString weekendQuestion(const QDate& date);
// Whether the date lies in [fecing, final] and not after FECHASIS (an unset
// bound is no bound).
bool dateInRange(const Screen& screen, const QDate& date);
// Whether the date lies in the calendar year of the school year, the rows
// the absence and sanction lists show and count (no school year: any date).
bool inListedYear(const Screen& screen, const QDate& date);
QString badDateText();
// The stop text of a date refused by the range (and, with `yearListed`, by
// the listed school year), with the reason that holds on a second line: the
// level's year has ended (once its last day has passed), the date is outside
// the school year, or it is after today. Empty when the date is accepted.
QString dateRefusal(const Screen& screen, const QDate& date, bool yearListed);

// Stages the row a save writes in its first exchange. A new row (`rowId`
// 0) appends its INSERT (school, student, `columns`, then `newColumns`) and
// the read of its id to `statements`, and returns where that id comes back;
// an existing row's UPDATE of `columns` by its id is deferred to travel in
// front of that exchange (-1). -2 when the row cannot be written (reported).
int stageRow(kit::db::Server& server, const Screen& screen, const QString& table, const QStringList& columns,
             const QVariantList& values, qlonglong rowId, QStringList& statements,
             const QStringList& newColumns = {}, const QVariantList& newValues = {});

// How a delete ended: not done (refused, answered No or failed, told), done,
// or the row was gone already (another user deleted it; told).
enum class Deletion { Kept, Deleted, Gone };
// The delete of one listed row of the student by its id, in one transaction
// whose first exchange also reads the list again (`list`, taken by the
// caller when the result is not Kept). A row that is no longer there writes
// nothing and shows `goneText`.
Deletion deleteListed(kit::db::Server& server, const Screen& screen, const QString& table, qlonglong rowId,
                      const QString& listSql, const QString& goneText, std::unique_ptr<kit::db::Query>& list);

// "Alta" or "Modificación".
QString actionWord(bool adding);

}  // namespace attendance
