#pragma once

#include <QChar>
#include <QString>
#include <QStringList>
#include <vector>
#include <memory>

#include "kit/db/record.h"

namespace gradebook {
struct Sheet;
}
namespace kit::db {
class Server;
}

// The class sheets printed blank from the grade book: the attendance sheet
// (kind 1) and the grade-registration sheet (kind 2). Everything but the
// printing itself is here and has no widgets: the reads, the sheet lines,
// the fixed-width grid of each variant and the placing of every text on
// its page.
namespace outcomes {

inline constexpr int kSheetLinesPerPage = 23;
inline const QChar kBar(0x00A6);  // "¦", character 166 of Windows-1252

// A span of cells captioned together on the third caption line (one cell
// alone is a span of one).
struct SheetSpan {
  std::vector<int> widths;
  QString caption;
};

// One block of the grid after the number and name cells: a plain cell with
// its three caption lines, or a group whose caption stands on the first line
// over its spans, with a rule under it on the second.
struct SheetBlock {
  bool group = false;
  int width = 0;              // plain cell
  QStringList captions;       // plain cell: three lines ("" for none)
  QString groupCaption;       // group
  std::vector<SheetSpan> spans;
  int stage = 0;              // 1 or 2: the stage named on the top rule (form D)
};

struct SheetLayout {
  QString name;                    // variant name, for tests and notes
  std::vector<SheetBlock> blocks;  // empty with noGrid
  bool noGrid = false;             // level M with a form without a grid
  bool realGrade = false;          // form E: "CA" under each "Calificaciones:" in the separator
  std::vector<int> cellWidths() const;  // every cell, the number and name cells first
};

// The variant of a kind, level letter and grading form; `module` at level M
// when the subject is a module subject; `courseYear` for form U.
SheetLayout sheetLayout(int kind, QChar level, QChar form, bool module, int courseYear, bool realGrade);

// The grid's text lines.
QStringList headerLines(const SheetLayout& layout);  // top rule, three caption lines, separator
QString studentLine(const SheetLayout& layout, int number, const QString& name);
QString separatorRule(const std::vector<int>& widths);
QString closingRule(const std::vector<int>& widths);

// The sort key of a student by the level's order ("F", "M" or other).
QString levelSortKey(const QString& order, const QString& sex, const QString& name);

struct SheetStudent {
  QString document;
  QString name;
  QString sex;
};
struct TimetableRow {
  int day = 0;  // 1 Sunday to 7 Saturday
  QString from;
  QString to;
};

// What the sheet reads: four statements whatever the size of the course.
struct SheetData {
  std::vector<SheetStudent> students;  // of the course, active
  QStringList graded;                  // document numbers of the subject's grade rows
  bool module = false;                 // level M: a grade row with a module area
  std::vector<TimetableRow> timetable;
  QString modality;
};
// The sheet's course with the subject (its `materias` row).
bool readSheetData(kit::db::Server& server, const gradebook::Sheet& sheet, const kit::db::Record& subject,
                   const QString& school, int year, const QString& teacher, SheetData& data);

// The names of the listed students in the level's order (each graded
// student once), 30 characters each, then four blank lines.
QStringList sheetNames(const SheetData& data, const QString& order);

// The timetable lines (day header rules included), 0.3 cm apart.
QStringList timetableHeader();
QStringList timetableBody(const std::vector<TimetableRow>& rows, const QString& subjectName);

// One text placed on a page.
struct SheetText {
  enum class Font { Heading, Grid };
  double row = 0;     // cm from the top
  double column = 0;  // cm from the left
  QString text;
  Font font = Font::Grid;
};
using SheetPage = std::vector<SheetText>;

struct SheetHeading {
  QString school;     // nomabrevia
  QString address;    // direcole
  QString teacher;
  QString courseKey;
  QChar level;
  QString subject;
  QString modality;
};
QStringList headingTexts(const SheetHeading& heading);

// Every page of the sheet: heading and grid header on each page of the
// list, the lines, and the timetable when asked for.
std::vector<SheetPage> sheetPages(const SheetLayout& layout, const SheetHeading& heading, const QStringList& names,
                                  const QStringList& timetableLines);

}  // namespace outcomes

namespace kit::print {
class Printer;
}

namespace outcomes {

// The question before a sheet with a timetable.
QString timetableQuestion();
inline const QString kSheetDocument = QStringLiteral("Vista previa impresión del Informe de la Planilla...");

// The sheet's own name: "Planilla Toma Asistencia" (kind 1) or "Planilla
// Registro Calificaciones" (kind 2), the title of its PDF.
QString classSheetTitle(int kind);

// Records the pages on a new job (A4 landscape, Courier New 8 for the grid,
// Tahoma 10 bold for the heading) and ends it: the preview opens beside the
// caller, which goes on at once. `detail` (subject and course) tells its PDF
// from the other sheets'. The job, or none when it could not begin.
std::shared_ptr<kit::print::Printer> printSheet(const std::vector<SheetPage>& pages, const QString& title,
                                                const QStringList& detail = {});

// The class sheet of the grade book's course and a subject (its `materias`
// row): kind 1 attendance, 2 grades.
void PLANILLA(int kind, const gradebook::Sheet& sheet, const kit::db::Record& subject);
// A by-subject sheet's own subject.
void PLANILLA(int kind, const gradebook::Sheet& sheet);

}  // namespace outcomes
