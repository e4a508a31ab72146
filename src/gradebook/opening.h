#pragma once

#include <QString>
#include <QStringList>

#include "gradebook/selector.h"
#include "gradebook/sheet.h"
#include "grading/context.h"

namespace kit::db {
class Server;
}

namespace gradebook {

// The grading rules' view of the program-wide state (school, pass mark,
// learning-outcome flag, working date).
grading::Context contextFromState();

enum class Opening {
  Opened,         // the sheet has rows to show
  NoGradeRows,    // the grade table has no row for the assignment: back to the selector, no message
  NothingToShow,  // rows exist but none can be shown (no active student, no catalogue subject)
  Failed,         // a read failed (already told by the connection's error handler)
};

// Opens the assignment of a selector line: sets CODI_COLEGIO and, from the
// school's `parametros` row, C_LECTIVO, CPZ and NAP; reads the level,
// course, subjects, modality, plan lists and grade rows, and builds the
// sheet's grade rows with the derived values. The number of statements does
// not depend on the number of students or subjects.
Opening loadSheet(kit::db::Server& server, const SelectorLine& line, View view, const Assignments& assignments,
                  const QString& reportKind, Sheet& sheet);

// Reads the sheet's grade rows again and rebuilds each in its place with the
// derived values (after another user changed them): the rows and what the
// sheet keeps as stored are what the database now holds. The rows stay the
// same ones in the same order. False when a read failed.
bool reloadRows(kit::db::Server& server, Sheet& sheet);

// The catalogue row of a subject key (kind letter + code) among the school's
// subjects; null when it is not there.
const kit::db::Record* findSubject(const kit::db::Records& subjects, const QString& key);

// The stop-box text of a sheet with nothing to show.
QString nothingToShowText(View view);

using grading::gradeTable;

// The SQL literals of texts, separated by commas, for an IN list.
QString literalList(const QStringList& values);

// "01º '02' 0003 M" of a course key.
QString courseText(const QString& courseKey);

}  // namespace gradebook
