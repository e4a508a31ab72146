#pragma once

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "grading/context.h"
#include "grading/hundredths.h"

namespace kit::db {
class Query;
class Server;
}

// The absence catalogue of a school, the counting rule of absence kinds
// (plain, repeated, counted after a limit, pooled) shared by the grading
// rules and the attendance screens, and the banded count against the
// reincorporation thresholds.
namespace grading {

// One absence kind of `t_faltas` with its running counter and totals.
struct AbsenceKind {
  QString codigo;
  int counter = 0;                     // occurrences accumulated since the last conversion
  Hundredths justified, unjustified;   // running totals (the catalogue with totals)
  bool acumula = false;                // occurrences are counted together before they make absences
  int hastacu = 0;                     // up to how many occurrences
  bool incide = false;                 // after the limit every occurrence counts in full
  int tipofalta = 0;                   // kind group 1 to 7; below 5 the kinds pool their occurrences
  bool tardjusti = false;              // converted occurrences are justified
  Hundredths tardacumu;                // absences one conversion makes
  QString nombre;
};

struct AbsenceCatalogue {
  std::vector<AbsenceKind> kinds;  // in ascending `codigo`
  bool withTotals = false;
  int find(const QString& codigo) const;  // -1 when not in the catalogue
};

// The condition that keeps the absences of one school year: " and fecha>=...
// and fecha<=..." over the calendar year (dates as yyyymmdd numbers), on
// the column given (an alias may go before it). Every read of `ausentes`
// that lists or counts goes through it, so every screen counts the same
// rows. Year 0 (no school year set) gives no condition.
QString schoolYearBound(int year, const QString& column = QStringLiteral("fecha"));

// Appends the school's absence kinds (one statement). False when the
// statement failed (told by the connection's error handler).
bool CAR_TFALTA(kit::db::Server& server, const QString& school, AbsenceCatalogue& catalogue, bool withTotals);

// Who decides whether pooled occurrences make justified absences: the
// absence being applied (the banded count) or the kind's `tardjusti`
// (the attendance totals).
enum class PooledJustification { ByAbsence, ByKind };

// What one absence adds: an amount, justified or not, for a kind of the
// catalogue (-1: a code missing from the catalogue, counted as a plain absence).
struct CountedAbsence {
  Hundredths amount;
  bool justified = false;
  int kind = -1;
};

// Applies one absence row to the catalogue's counters; returns what it
// counts, nothing while accumulated occurrences have not made an absence.
// A quantity of 99 (abandonment) of a kind that does not accumulate counts 0.
std::optional<CountedAbsence> countAbsence(AbsenceCatalogue& catalogue, const QString& codigo,
                                           Hundredths cantidad, bool justifica, PooledJustification rule);

// One row of `ausentes` as the counts read it.
struct AbsenceRow {
  QDate fecha;
  QString codi_falta;
  Hundredths cantidad;
  bool justifica = false;
};

// The three bands of the level's thresholds: each amount goes whole to the
// first band that is still below its bound, and is dropped past the third.
class AbsenceBands {
 public:
  explicit AbsenceBands(const LevelRow& level) : level_(level) {}
  void put(Hundredths amount, bool justified);
  Hundredths total() const;
  Hundredths justified(int band) const { return justified_[band]; }
  Hundredths unjustified(int band) const { return unjustified_[band]; }

 private:
  Hundredths band(int b) const { return justified_[b] + unjustified_[b]; }
  LevelRow level_;
  Hundredths justified_[3], unjustified_[3];
};

// The banded count of rows already read (oldest first).
Hundredths countBanded(const std::vector<AbsenceRow>& rows, AbsenceCatalogue& catalogue, const LevelRow& level);

// The student's absences at the current school in its school year up to the
// date, counted in bands (one statement). Updates the catalogue's counters, so each count needs
// a fresh catalogue. No date counts nothing.
Hundredths SUMATODO(kit::db::Server& server, const Context& ctx, const LevelRow& level, const QString& student,
                    AbsenceCatalogue& catalogue, const QDate& limit);

// Counted absences up to the working date for the rows of a sheet: the
// catalogue is read once, and each student's absences once (for a whole
// sheet in one statement after prefetch()).
class AbsenceCounter {
 public:
  AbsenceCounter(kit::db::Server& server, const Context& ctx, const LevelRow& level);
  void prefetch(const QStringList& students);
  // The statements of prefetch(), to travel in a batch with others (none
  // when there is nothing to read), and the taking of their results, which
  // start at `from` in the batch's answers.
  QStringList prefetchStatements(const QStringList& students);
  void takePrefetch(const std::vector<std::unique_ptr<kit::db::Query>>& results, size_t from);
  Hundredths operator()(const QString& student);

 private:
  const AbsenceCatalogue& catalogue();
  kit::db::Server& server_;
  Context ctx_;
  LevelRow level_;
  std::optional<AbsenceCatalogue> catalogue_;
  QHash<QString, std::vector<AbsenceRow>> rows_;
  QHash<QString, Hundredths> counted_;
  QStringList asked_;        // the students of the last prefetchStatements()
  bool askedCatalogue_ = false;
};

// Attendance-condition options of tertiary rows: the school's five texts
// (none for a school without a list of its own), or the one at a position
// (the first for position 0, empty outside the list).
QStringList TIPOS_DE_ASISTENCIA(const QString& school);
QString TIPOS_DE_ASISTENCIA(const QString& school, int position);

}  // namespace grading
