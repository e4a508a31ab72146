/*
 * Keeps the registrations of the features other subsystems supply and routes each screen call
 * either to the registered function or, when none is set, to shell::runFeature under the feature's
 * name. Grade entry is kept apart from the other hooks because it alone returns a result to the
 * grade book. Both live in function-local statics, and resetHooks clears both. ACERCA and NOTIFICA
 * have no registration and always go to the registry by name.
 */
#include "gradebook/hooks.h"

#include "shell/features.h"

namespace gradebook {

namespace {

// A function-local static is built on first use, so a registration made from another file's static
// initializer finds it already constructed.
GradeEntry& gradeEntry() {
  static GradeEntry entry;
  return entry;
}

// The registered feature, or the registry's answer for its name.
template <class F, class... Args>
void call(const F& feature, const char16_t* name, Args&&... args) {
  // An empty std::function tests false, which is the unregistered case.
  if (feature) feature(std::forward<Args>(args)...);
  else shell::runFeature(QString::fromUtf16(name));
}

}  // namespace

void setGradeEntry(GradeEntry entry) { gradeEntry() = std::move(entry); }

Hooks& hooks() {
  static Hooks h;
  return h;
}

void resetHooks() {
  // Clears the Hooks and the grade entry together, so a test starts with every feature
  // unregistered.
  hooks() = Hooks();
  gradeEntry() = nullptr;
}

bool MODICALI(Sheet& sheet, int row) {
  // Unregistered grade entry shows the registry's notice and reports no save, so the grade book
  // stays on the same row.
  if (!gradeEntry()) {
    shell::runFeature(QStringLiteral("MODICALI"));
    return false;
  }
  return gradeEntry()(sheet, row);
}

void IMPRCALI(const Sheet& sheet) { call(hooks().IMPRCALI, u"IMPRCALI", sheet); }

void ININFORME(const kit::db::Record& level, int layout, int stage, const QString& document) {
  call(hooks().ININFORME, u"ININFORME", level, layout, stage, document);
}

void MODI_ANOTACION(const QString& document) { call(hooks().MODI_ANOTACION, u"MODI_ANOTACION", document); }

void MODI_INF_PED(const kit::db::Record& level, const QString& document) {
  call(hooks().MODI_INF_PED, u"MODI_INF_PED", level, document);
}

void PLANILLA(int kind, const Sheet& sheet, const kit::db::Record& subject) {
  call(hooks().PLANILLA, u"PLANILLA", kind, sheet, subject);
}

void CARGA_LISTADO_APRENDIZAJES_POR_ALUMNO(Sheet& sheet, kit::gui::Grid& grid) {
  call(hooks().CARGA_LISTADO_APRENDIZAJES_POR_ALUMNO, u"CARGA_LISTADO_APRENDIZAJES_POR_ALUMNO", sheet, grid);
}

void AUSESANCI(int kind, const SelectorList& list, int position, const Assignments& assignments) {
  call(hooks().AUSESANCI, u"AUSESANCI", kind, list, position, assignments);
}

void PLANIFICACIONES(SelectorRows& rows, SelectorList& list, Mode mode, kit::gui::Grid& grid, int position) {
  call(hooks().PLANIFICACIONES, u"PLANIFICACIONES", rows, list, mode, grid, position);
}

void CARGA_LISTADO_APRENDIZAJES(const SelectorRows& rows, int row) {
  call(hooks().CARGA_LISTADO_APRENDIZAJES, u"CARGA_LISTADO_APRENDIZAJES", rows, row);
}

void ACERCA() { shell::runFeature(QStringLiteral("ACERCA")); }

void NOTIFICA() { shell::runFeature(QStringLiteral("NOTIFICA")); }

}  // namespace gradebook
