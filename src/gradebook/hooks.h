#pragma once

#include <QString>
#include <functional>

#include "gradebook/selector.h"
#include "gradebook/sheet.h"

namespace kit::db {
class Record;
}
namespace kit::gui {
class Grid;
}

// The features the course selector and the grade book open, which belong to
// subsystems built on this one. Each registers itself here when the program
// is built with it; until then the button or key shows, through the shell's
// feature registry, that the option is not available yet.
//
//   gradebook::setGradeEntry([](gradebook::Sheet& sheet, int row) { return gradeentry::MODICALI(sheet, row); });
namespace gradebook {

// Grade entry of the grade row at `row` (from 0) of the open sheet; it edits
// the row in place and returns whether it saved. The grade book then moves
// to the next row and repaints the grid.
using GradeEntry = std::function<bool(Sheet& sheet, int row)>;
void setGradeEntry(GradeEntry entry);

struct Hooks {
  // The grade book's buttons.
  std::function<void(const Sheet&)> IMPRCALI;  // grade sheet: everything it prints is in the sheet
  std::function<void(const kit::db::Record& level, int layout, int stage, const QString& document)> ININFORME;
  std::function<void(const QString& document)> MODI_ANOTACION;
  std::function<void(const kit::db::Record& level, const QString& document)> MODI_INF_PED;
  // 1 attendance sheet, 2 grade sheet, of the sheet's course and the subject.
  std::function<void(int kind, const Sheet&, const kit::db::Record& subject)> PLANILLA;
  std::function<void(Sheet&, kit::gui::Grid&)> CARGA_LISTADO_APRENDIZAJES_POR_ALUMNO;
  // The selector's other modes and buttons; positions are indexes (from 0)
  // into the selector list, `row` an index into the selector rows.
  std::function<void(int kind, const SelectorList&, int position, const Assignments&)> AUSESANCI;
  std::function<void(SelectorRows&, SelectorList&, Mode, kit::gui::Grid&, int position)> PLANIFICACIONES;
  std::function<void(const SelectorRows&, int row)> CARGA_LISTADO_APRENDIZAJES;
};

// The registered features; an empty one is not available yet.
Hooks& hooks();
// Forgets every registration (tests).
void resetHooks();

// The calls the screens make: the registered feature, or the shell's
// "not available" notice under the feature's name.
bool MODICALI(Sheet& sheet, int row);
void IMPRCALI(const Sheet& sheet);
void ININFORME(const kit::db::Record& level, int layout, int stage, const QString& document);
void MODI_ANOTACION(const QString& document);
void MODI_INF_PED(const kit::db::Record& level, const QString& document);
void PLANILLA(int kind, const Sheet& sheet, const kit::db::Record& subject);
void CARGA_LISTADO_APRENDIZAJES_POR_ALUMNO(Sheet& sheet, kit::gui::Grid& grid);
void AUSESANCI(int kind, const SelectorList& list, int position, const Assignments& assignments);
void PLANIFICACIONES(SelectorRows& rows, SelectorList& list, Mode mode, kit::gui::Grid& grid, int position);
void CARGA_LISTADO_APRENDIZAJES(const SelectorRows& rows, int row);
// The features without arguments go by name through the shell's registry.
void ACERCA();
void NOTIFICA();

}  // namespace gradebook
