#include "shell/help.h"

namespace shell {

const std::map<QString, kit::gui::HelpPlace>& helpTopics() {
  // Screens by resource name (dialogs), object name (windows built in code)
  // or the name their code gives them (kit::gui::setScreenName).
  static const std::map<QString, kit::gui::HelpPlace> topics = {
      // Topic 0: the sign-in and the main window (and its menu entry "Ayuda...").
      {QStringLiteral("ACCESO"), {0, QStringLiteral("ingreso")}},
      {QStringLiteral("QUELVAR"), {0, QStringLiteral("principal")}},
      // Topic 2: the password screens.
      {QStringLiteral("M_CONTRA"), {2, QStringLiteral("modificar")}},
      {QStringLiteral("OLVIDO"), {2, QStringLiteral("olvido")}},
      {QStringLiteral("BLANQUEO"), {2, QStringLiteral("blanqueo")}},
      {QStringLiteral("CONTRASENA"), {2, QStringLiteral("recuerde")}},
      // Topic 8: the course selector in each of its modes, the closing
      // dates, the grade book and the schools' e-mail addresses.
      {QStringLiteral("SELECCION_CALIFICACIONES"), {8, QStringLiteral("seleccion")}},
      {QStringLiteral("SELECCION_AUSENTISMO"), {8, QStringLiteral("ausentismo")}},
      {QStringLiteral("SELECCION_PLANIFICACIONES"), {8, QStringLiteral("planificaciones")}},
      {QStringLiteral("SELECCION_PROGRAMAS"), {8, QStringLiteral("planificaciones")}},
      {QStringLiteral("VISUFECHAS"), {8, QStringLiteral("fechas")}},
      {QStringLiteral("BROWMATE"), {8, QStringLiteral("planilla")}},
      {QStringLiteral("BROWMATEI"), {8, QStringLiteral("planilla")}},
      {QStringLiteral("EMAILS"), {8, QStringLiteral("correos")}},
      // Topic 9: the plan and program files, their choice included.
      {QStringLiteral("MSGSOCACA"), 9},
      // Topic 12: the forms and the about box.
      {QStringLiteral("FORMULARIOS"), {12, QStringLiteral("formularios")}},
      {QStringLiteral("ACERCA"), {12, QStringLiteral("acerca")}},
      // Student records.
      {QStringLiteral("AM_ALUMNOS"), {20, QStringLiteral("lista")}},
      {QStringLiteral("FICHALUMNO"), {20, QStringLiteral("ficha")}},
      // Enrolment.
      {QStringLiteral("MATRICULA"), {21, QStringLiteral("lista")}},
      {QStringLiteral("MATRICULALUMNO"), {21, QStringLiteral("matricula")}},
      // Attendance and sanctions.
      {QStringLiteral("INASISTENCIAS"), {22, QStringLiteral("inasistencias")}},
      {QStringLiteral("SANCIONES"), {22, QStringLiteral("sanciones")}},
      {QStringLiteral("SANCIONESNOFIRMES"), {22, QStringLiteral("sanciones")}},
      // The exam timetable and the exam records.
      {QStringLiteral("HORARIOS_EXAMENES"), {23, QStringLiteral("horarios")}},
      {QStringLiteral("ACTAS_EXAMEN"), {23, QStringLiteral("actas")}},
      {QStringLiteral("REGISTRACTA"), {23, QStringLiteral("actas")}},
      {QStringLiteral("CALIFICAEXAMEN"), {23, QStringLiteral("actas")}},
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
