#pragma once

#include <QString>
#include <QStringList>

#include "gradebook/sheet.h"
#include "gradesave/working.h"
#include "kit/db/record.h"

namespace kit::db {
class Server;
}

// Grade saving: the grades edited in a grade-entry dialog written back to
// the grade tables, with their copies to the subjects of the same area, the
// course-wide texts, the recomputed averages and finals, the transcript rows
// and the stage flags, and the sheet's grade rows updated to match.
namespace gradesave {

// The subjects of the course's plan that share the area of a subject (its
// 3-character code), each as "L" + code; empty when it belongs to no area.
QStringList SARERO(const QString& subject, const kit::db::Records& plan, const kit::db::Records& added);

// Saves the grade row at `row` (0-based in sheet.rows) of the student from
// the working lists. True when the grades were written: the sheet's rows and
// the working lists then hold what was saved. False when the teacher
// declined a confirmation, a check refused a value, or the save failed (its
// message shown, the database, the rows and the lists as they were). Uses
// the central connection and the program-wide state (school, year, pass
// mark, teacher).
bool GRABATOR(const kit::db::Record& student, gradebook::Sheet& sheet, int row, WorkingLists& lists);
bool GRABATOR(kit::db::Server& server, const kit::db::Record& student, gradebook::Sheet& sheet, int row,
              WorkingLists& lists);

}  // namespace gradesave
