#pragma once

#include <QString>

#include "gradebook/selector.h"
#include "gradebook/sheet.h"

namespace kit::gui {
class Dialog;
}

// The course selector and the grade book.
namespace gradebook {

// The course selector in mode 1 (grades), 2 (absences and sanctions),
// 3 (plans) or 4 (programs), for the signed-in teacher.
void REGISTRO(int mode);
// The closing dates of every school of a level.
void MUESTRAFECHAS(QChar level, const QString& caption);

// The grade book of the selector line at `position` (from 0).
void EDITORS(const SelectorList& list, int position, View view, const Assignments& assignments,
             const QString& reportKind);
// The grade book window over a sheet already read (EDITORS once the sheet
// has rows to show).
void showSheet(Sheet& sheet);

// The grade book's window title line: subject or student, course, and what it lists.
QString sheetTitle(const Sheet& sheet);
// Why a by-student grade book prints no class sheet: no subject row is chosen.
QString noSubjectForSheetText();

// Starts the desktop's calculator; false when there is none to start.
bool startCalculator();

// Registers REGISTRO with the shell's feature registry (the menu's and the
// tool bar's "REGISTRO" with the mode as argument).
void registerFeatures();

}  // namespace gradebook
