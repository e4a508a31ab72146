/*
 * Connects the grade book's hooks to this module: install stores in gradebook::hooks() a lambda
 * for each of five hooks that passes its arguments on to the outcomes function of the same name.
 */
#include "gradebook/hooks.h"
#include "outcomes/classsheet.h"
#include "outcomes/notes.h"
#include "outcomes/outcomes.h"
#include "outcomes/report.h"
#include "shell/features.h"

namespace outcomes {

// Each lambda calls outcomes:: explicitly, so it calls the function here and not the hook member
// of the same name.
void install() {
  gradebook::Hooks& h = gradebook::hooks();
  h.CARGA_LISTADO_APRENDIZAJES = [](const gradebook::SelectorRows& rows, int row) { outcomes::CARGA_LISTADO_APRENDIZAJES(rows, row); };
  h.CARGA_LISTADO_APRENDIZAJES_POR_ALUMNO = [](gradebook::Sheet& sheet, kit::gui::Grid& grid) {
    outcomes::CARGA_LISTADO_APRENDIZAJES_POR_ALUMNO(sheet, grid);
  };
  h.PLANILLA = [](int kind, const gradebook::Sheet& sheet, const kit::db::Record& subject) {
    outcomes::PLANILLA(kind, sheet, subject);
  };
  h.MODI_ANOTACION = [](const QString& document) { outcomes::MODI_ANOTACION(document); };
  h.MODI_INF_PED = [](const kit::db::Record& level, const QString& document) { outcomes::MODI_INF_PED(level, document); };
}

}  // namespace outcomes
