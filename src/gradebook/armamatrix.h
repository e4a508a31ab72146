#pragma once

#include <QChar>
#include <QString>

#include "grading/averages.h"
#include "grading/context.h"
#include "grading/graderow.h"

namespace kit::db {
class Query;
class Record;
}  // namespace kit::db

namespace gradebook {

// What the grading rules need besides the row itself: the school's values,
// the course's modality, the level row, the sheet's area lists, the grading
// form and, for grading form E without learning outcomes, the absence count.
struct RowRules {
  grading::Context ctx;
  grading::Modality modality;
  grading::LevelRow level;
  const grading::AreaList* areas = nullptr;  // none: no area entries
  QChar form;
  grading::AbsenceSource absences;
};

// Appends the grade row of the query's current row of a grade table
// (`inicial`, `primario`, `medio` or `terciari`) in the layout of the level
// letter; a level letter of no grade table appends nothing. `subject` is the
// catalogue row of the row's subject; `plan` and `division` the two parts of
// the row's `curso`; `status` the student's `cursado` (by-subject sheets).
void ARMAMATRIXW(const kit::db::Query& gradeRow, grading::GradeRows& rows, const QString& element1,
                 const QString& element2, const kit::db::Record& subject, QChar level, const RowRules& rules,
                 const QString& plan, const QString& division, const QString& status);

}  // namespace gradebook
