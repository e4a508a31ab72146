#pragma once

#include <QDate>
#include <QString>
#include <vector>

#include "gradebook/sheet.h"
#include "grading/context.h"

// The grade sheet of a grade book: five headings, the table header of the
// level and grading form, one fixed-width line per grade row, and at level M
// by subject the counts of students by outcome, then the signature box and
// the printing date. Worked out as lines without a printer; IMPRCALI prints
// them, one character per cell of a fixed grid.
namespace kit::print {
class Printer;
}

namespace gradeprint {

struct SheetInputs {
  grading::Context ctx;  // CODI_COLEGIO, NAP, FECHASIS
  int C_LECTIVO = 0;
  QString teacher;       // mPROFE
  QDate date;            // the server's date when printing
  QString time;          // hh:mm:ss
};

struct SheetLine {
  bool heading = false;  // a heading (row in centimetres) or a table line (line number)
  double row = 0;        // heading: centimetres from the top; table line: its line number
  QString text;
};

struct SheetGeometry {
  int width = 0;           // W: characters across the printable width
  double tablePoints = 7;  // Courier New size of the table lines
  QString title;
  int firstTableLine = 0;
  int firstRowLine = 0;
};

// The line height of the headings' Courier New 10 (11.3 pt), to the millimetre above.
inline constexpr double kHeadingStep = 0.4;

struct GradeSheet {
  SheetGeometry geometry;
  int columns = 0;  // the grid's cells across: W, or the longest line when longer
  std::vector<std::vector<SheetLine>> pages;
};

// Whether a level M sheet is a module sheet (every row a module).
bool isModuleSheet(const gradebook::Sheet& sheet);
// 1 to 4 by the level row's closing dates.
int currentTerm(const gradebook::Sheet& sheet, const QDate& today);

struct Counts {
  int approved = 0, colloquium = 0, march = 0, notGraded = 0;
};
// The level M counts of a sheet's rows.
Counts countRows(const gradebook::Sheet& sheet, const SheetInputs& in);

// The table header lines (rule, header lines, rule) of the sheet.
QStringList tableHeader(const gradebook::Sheet& sheet);
// The line of one grade row.
QString rowLine(const gradebook::Sheet& sheet, const grading::GradeRow& row, const SheetInputs& in);

// The whole sheet; `lastLine` is the last line number whose text still ends
// inside the printable area. The headings stand from 1 cm down, one a
// `headingStep` below the other (their font's line height, so no two
// touch); printGradeSheet fits each in the width and the rows the table
// leaves them.
GradeSheet gradeSheet(const gradebook::Sheet& sheet, const SheetInputs& in, int lastLine,
                      double headingStep = kHeadingStep);

// Prints the sheet's pages on the job.
void printGradeSheet(kit::print::Printer& printer, const gradebook::Sheet& sheet, const SheetInputs& in);

// The inputs of a sheet printed now: the program's state and the server's
// date and time (one statement).
SheetInputs currentInputs();

// Prints the sheet of the open grade book: job "Calificaciones", modal
// preview, the default printer's paper.
void IMPRCALI(const gradebook::Sheet& sheet);

// Registers IMPRCALI with the grade book.
void install();

}  // namespace gradeprint
