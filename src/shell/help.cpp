#include "shell/help.h"

#include "kit/gui/help.h"

namespace shell {

const std::map<QString, int>& helpTopics() {
  // Screens by resource name (dialogs) or object name (windows built in code).
  static const std::map<QString, int> topics = {
      // The main window: the same page as its menu entry "Ayuda...".
      {QStringLiteral("QUELVAR"), 0},
      // Student records.
      {QStringLiteral("AM_ALUMNOS"), 20},
      {QStringLiteral("FICHALUMNO"), 20},
      // Enrolment.
      {QStringLiteral("MATRICULA"), 21},
      {QStringLiteral("MATRICULALUMNO"), 21},
      // Attendance and sanctions.
      {QStringLiteral("INASISTENCIAS"), 22},
      {QStringLiteral("SANCIONES"), 22},
      {QStringLiteral("SANCIONESNOFIRMES"), 22},
      // Exam records.
      {QStringLiteral("ACTAS_EXAMEN"), 23},
      {QStringLiteral("REGISTRACTA"), 23},
      {QStringLiteral("CALIFICAEXAMEN"), 23},
      // Learning outcomes, teachers' notes and reports.
      {QStringLiteral("CARGA_APRENDIZAJES"), 24},
      {QStringLiteral("CARGA_APRENDIZAJES_POR_ALUMNO"), 24},
      {QStringLiteral("ANOTACIONES"), 24},
      {QStringLiteral("INFORME"), 24},
      // Grade entry.
      {QStringLiteral("REG_CAL_INICIAL"), 25},
      {QStringLiteral("REG_CAL_PRIMARIO"), 25},
      {QStringLiteral("VALORACION_P"), 25},
      {QStringLiteral("VALORACION_M"), 25},
      {QStringLiteral("REG_CAL_ETAPAS"), 25},
      {QStringLiteral("REG_CAL_MEDIO_NUMEROS"), 25},
      {QStringLiteral("REG_CAL_MEDIO_NUMEROS_2"), 25},
      {QStringLiteral("REG_CAL_MEDIO_NUMEROS_3"), 25},
      {QStringLiteral("REG_CAL_188"), 25},
      {QStringLiteral("REG_CAL_188_ADULTOS"), 25},
      {QStringLiteral("REG_CAL_MEDIO_MODULOS"), 25},
      {QStringLiteral("REG_CAL_CICLADAS"), 25},
      {QStringLiteral("REG_CAL_MEDIO_LETRAS"), 25},
      {QStringLiteral("REG_CAL_MEDIO_ADULTOS"), 25},
      {QStringLiteral("REG_CAL_MEDIO_ADULTOS_1"), 25},
      {QStringLiteral("REG_CAL_TERCIARIO"), 25},
      {QStringLiteral("OBSERVACIONESCUATRI"), 25},
      // Notices between school and staff.
      {QStringLiteral("CONSULNOTICIAS"), 26},
      {QStringLiteral("EDITANOTICIA"), 26},
      // Notifications to families.
      {QStringLiteral("NOTIFICACIONES"), 27},
      // Pay slips.
      {QStringLiteral("SUELDOS"), 28},
      // Teacher directory and timetables.
      {QStringLiteral("DOCENTES"), 29},
      {QStringLiteral("FICHAINDIVIDUAL"), 29},
      {QStringLiteral("HORARIO"), 29},
      // The print preview.
      {QStringLiteral("PREVIEW"), 30},
  };
  return topics;
}

void registerHelpTopics() {
  kit::gui::setScreenTopics(helpTopics());
  kit::gui::installHelpKey();
}

}  // namespace shell
