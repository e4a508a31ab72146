#pragma once

#include <vector>

#include "gradebook/sheet.h"
#include "grading/context.h"
#include "kit/db/record.h"
#include "kit/gui/grid.h"

namespace kit::db {
class Server;
}

// The whole-record viewer: every grade row of one student for the current
// school year, read-only, with the columns of the student's level and of
// the course's grading form.
namespace gradeentry {

// The student's grade rows of the year as the viewer shows them, built as
// the grade book builds its rows (a handful of statements, whatever the
// number of subjects). `sheet` receives the level, course, plan lists,
// modality, form and rows; false when a statement failed.
bool loadWholeRecord(kit::db::Server& server, const grading::Context& ctx, int schoolYear,
                     const kit::db::Record& student, const kit::db::Record& level, gradebook::Sheet& sheet);

// The viewer's columns for the rows of `sheet` (read through the reference
// at every paint) and its row height.
struct RecordLayout {
  std::vector<kit::gui::Column> columns;
  int rowHeight = 18;
};
RecordLayout wholeRecordLayout(const gradebook::Sheet& sheet, const grading::Context& ctx, int schoolYear);

// Shows the viewer (BROW_GENERICO); the information box when the student
// has no grade row this year. `mode` selects the grade view: always 3.
void CONSUFALSA(int mode, const kit::db::Record& student, const kit::db::Record& level);

}  // namespace gradeentry
