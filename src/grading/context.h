#pragma once

#include <QDate>
#include <QString>

#include "grading/hundredths.h"

namespace kit::db {
class Query;
class Record;
}

namespace grading {

// The grade table of a level letter: "inicial", "primario", "medio",
// "terciari"; empty for any other letter.
QString gradeTable(QChar level);

// The program-wide values the grading rules depend on. Callers fill it from
// the program's state (the school opened last, its pass mark and
// learning-outcome flag, the working date); the rules read nothing else.
struct Context {
  QString CODI_COLEGIO;                    // the school, 4 characters
  Hundredths NAP = Hundredths::whole(6);   // pass mark: a value passes at NAP or above
  bool CPZ = false;                        // the school grades by learning outcomes
  QDate FECHASIS;                          // the working date
  int C_LECTIVO = 0;                       // the school's current year (0: no value)
};

// What the rules read of the school level's row (`niveles`).
struct LevelRow {
  Hundredths p_reinc, s_reinc, t_reinc;  // absence thresholds of the three bands
  QDate final;                           // last day of the school year: the approval date proposed
};

// What the rules read of the course's modality row (`modali`).
struct Modality {
  bool noredondeo = false;  // half-point rounding off
  bool final = false;
};

// From the current row of a query on `niveles` / `modali`.
LevelRow levelRowFrom(const kit::db::Query& row);
Modality modalityFrom(const kit::db::Query& row);
// The same from a row kept after its query (the grade book's level and modality rows).
LevelRow levelRowFrom(const kit::db::Record& row);
Modality modalityFrom(const kit::db::Record& row);

// A value passes when it is at least the pass mark.
inline bool passes(Hundredths value, const Context& ctx) { return value >= ctx.NAP; }

}  // namespace grading
