#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

#include "grading/absences.h"
#include "grading/hundredths.h"
#include "kit/db/record.h"

namespace kit::db {
class Server;
class Query;
}

// A student's absences as the attendance screens count and list them: the
// term of a date, the label of an absence kind (each as SQL and as its C++
// twin), and the justified and unjustified totals with a running total per
// row, on the grading rules' counting rule.
namespace attendance {

using grading::Hundredths;

// The SQL text of the term number ('1' to '4') of `alias`.fecha for the
// level row: I two halves at fin_1, P and M four terms at fin_1, fin_2 and
// fin_3 (each bound inclusive), T always '1'; an unset bound is never met.
QString SACATRI(const QString& alias, const kit::db::Record& level);
// The same computed here.
int termOf(const QDate& date, const kit::db::Record& level);

// The SQL text of the kind label of `alias`.tipofalta, and its twin.
QString SACATIPOFALTA(const QString& alias);
QString kindLabel(int tipofalta);

// One absence row as the screen lists it.
struct ListedAbsence {
  qlonglong sql_rowid = 0;
  QDate fecha;
  int term = 0;
  QString codi_falta;
  int tipofalta = 0;
  Hundredths cantidad;
  bool justifica = false;
  QString motivo;
  QString kindText;  // the kind label as the server computed it
};

// Justified and unjustified totals.
struct AbsenceTotals {
  Hundredths justified, unjustified;
  Hundredths total() const { return justified + unjustified; }
};

// One entry per counted row: its id, the running total after it (6 wide,
// 2 decimals) and the name of its absence type.
struct RunningLists {
  QList<qlonglong> rowIds;
  QStringList totals;
  QStringList names;
  int indexOf(qlonglong rowId) const { return rowIds.indexOf(rowId); }
};

// Applies one absence to the counting table (a catalogue with totals); what
// it counts goes to its type's totals, or to `uncatalogued` for a code the
// school's catalogue lacks (counted as a plain absence).
void ACU_TFALTA(grading::AbsenceCatalogue& table, const QString& codi_falta, Hundredths cantidad, bool justifica,
                AbsenceTotals& uncatalogued);
// Adds every type's totals.
void SUM_TFALTA(const grading::AbsenceCatalogue& table, AbsenceTotals& totals);
// Counts the rows from scratch (counters and totals reset first).
AbsenceTotals CUENTAFALTAS(const std::vector<ListedAbsence>& rows, grading::AbsenceCatalogue& table,
                           RunningLists* lists = nullptr);

// A number as the screens show totals: width `width`, 2 decimals.
QString numberField(Hundredths value, int width = 6);

// The student's absences at the school in the school year (`year` 0: every
// year), oldest first, with term and kind label from the server. `subject`
// (three characters) keeps only the rows whose `motivo` holds it at 2-4.
// False when the statement failed. Its statement and the taking of its
// rows, for a batch.
bool readAbsenceList(kit::db::Server& server, const QString& school, const QString& student, int year,
                     const kit::db::Record& level, const QString& subject, std::vector<ListedAbsence>& rows);
QString absenceListSql(const QString& school, const QString& student, int year, const kit::db::Record& level);
void takeAbsenceList(const kit::db::Query& list, const QString& subject, std::vector<ListedAbsence>& rows);

}  // namespace attendance
