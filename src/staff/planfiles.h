#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "gradebook/selector.h"

namespace kit::db {
class Server;
}
namespace kit::gui {
class Grid;
}

// The annual plan and program files a teacher keeps per course and subject
// (table planificaciones, one row holding both files): upload from disk,
// download to a folder, deletion. The course selector opens it on a line of
// its plans or programs mode.
namespace staff {

// Which of the row's two files: the plan (selector mode 3) or the program (4).
enum class PlanFile { Plan, Program };

// The line of the selector a file belongs to.
struct PlanLine {
  qlonglong rowId = 0;  // 0: the teacher has no row for it this year
  QString school;
  QString courseKey;    // 12
  QString subjectKey;   // 4
};

// The stored name's longest length (the name column's width).
inline constexpr int kPlanNameWidth = 80;

// The choice dialog when a file is stored: 1 overwrite, 2 download,
// 3 delete, 0 cancel (also when closed otherwise).
int MSGSOCACA(const QString& message);

// The selector's action on line `position` of the list (mode Plans or
// Programs); keeps the list's row id and file name and the grid's file
// column in step with what was written.
void PLANIFICACIONES(gradebook::SelectorRows& rows, gradebook::SelectorList& list, gradebook::Mode mode,
                     kit::gui::Grid& grid, int position);

// The writes, each in one transaction of its own on the central connection;
// a failure has shown the save failure box and changed nothing.
// Stores the file under `name` (no folder) for the signed-in teacher in the
// year of FECHASIS: a new row when line.rowId is 0, then line.rowId is the new row.
bool storePlanFile(PlanFile which, PlanLine& line, const QString& name, const QByteArray& content);
bool storePlanFile(kit::db::Server& db, PlanFile which, PlanLine& line, const QString& name,
                   const QByteArray& content);
// Blanks the file's name and content; the row stays with the other file.
bool deletePlanFile(PlanFile which, qlonglong rowId);

// The stored file of the row; nothing when the statement failed (told by
// the connection), or `missing` set when the row or its content is not there.
std::optional<QByteArray> readPlanFile(PlanFile which, qlonglong rowId, bool* missing);
std::optional<QByteArray> readPlanFile(kit::db::Server& db, PlanFile which, qlonglong rowId, bool* missing);
// Where a downloaded file goes: the folder and the plain form of the stored
// name (kit::os::plainFileName: never hidden, never outside the folder).
QString downloadTarget(const QString& storedName, const QString& folder);
// Writes a downloaded file there, replacing a file of that name only with
// the complete one. `target` receives the path written or tried.
bool writeDownloadedFile(const QByteArray& content, const QString& storedName, const QString& folder,
                         QString* target = nullptr);

}  // namespace staff
