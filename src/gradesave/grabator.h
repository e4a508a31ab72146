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

// What a save of grades came to.
enum class Saving {
  Saved,     // written: the sheet's rows and the working lists hold what was saved
  NotSaved,  // declined, refused or failed (its message shown): everything as it was
  // Another user changed the rows this save writes since the sheet read them:
  // nothing written, the message shown, and the sheet's rows read again so
  // that they show what is stored.
  Changed,
};

// Saves the grade row at `row` (0-based in sheet.rows) of the student from
// the working lists. Inside the transaction the sheet's rows that the save
// writes are read with a lock and compared with what the sheet read (the
// columns it writes); the save writes only when none changed. Uses the
// central connection and the program-wide state (school, year, pass mark,
// teacher).
Saving saveGrades(const kit::db::Record& student, gradebook::Sheet& sheet, int row, WorkingLists& lists);
Saving saveGrades(kit::db::Server& server, const kit::db::Record& student, gradebook::Sheet& sheet, int row,
                  WorkingLists& lists);
// saveGrades() as a yes or no: true when the grades were written.
bool GRABATOR(const kit::db::Record& student, gradebook::Sheet& sheet, int row, WorkingLists& lists);
bool GRABATOR(kit::db::Server& server, const kit::db::Record& student, gradebook::Sheet& sheet, int row,
              WorkingLists& lists);

// The message of a save refused because another user changed the grades.
QString changedGradesText();

}  // namespace gradesave
