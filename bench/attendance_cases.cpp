// The attendance screen: opening the absences, sanctions and observations
// lists and the absence dialog, an absence saved with libre (grade rows and
// member fees), a sanction that converts accumulated observations and an
// observation saved. Each at two sizes: the statements must not grow. Every
// one in at most three exchanges.
#include <memory>

#include "attendance/absences.h"
#include "attendance/sanctions.h"
#include "attendance/screen.h"
#include "bench/cases.h"

using namespace Qt::StringLiterals;

namespace bench {
namespace {

// Document code shared by the student row, every absence, sanction and observation row and the
// openScreen calls, so all of them refer to the same student.
const QString kStudent = u"40111222"_s;

// The school year, the level M row and a member at the school.
struct Fixture {
  // Filled field by field in fixture() from the inserted rows, so edits and the list can start
  // from it without openScreen being run or timed.
  attendance::Screen screen;
  // Built from screen only at the end of fixture(), after every screen field is set.
  std::unique_ptr<attendance::AbsenceList> list;
};

// Writes the rows every attendance case needs, then builds the screen state from them. Returned as
// a shared_ptr so the operation lambdas can capture it and keep the screen and list alive after
// prepare returns.
std::shared_ptr<Fixture> fixture(School& school) {
  school.insert(u"parametros"_s, {{u"codigo"_s, kSchool}, {u"c_lectivo"_s, kYear}});
  // The row id is kept so that screen.level holds the record read back from the database, not the
  // values written here.
  const qlonglong level = school.insert(
      u"niveles"_s, {{u"colegio"_s, kSchool}, {u"codigo"_s, u"M"_s}, {u"inicio"_s, QDate(kYear, 3, 1)},
                     {u"final"_s, kYearEnd}, {u"fin_1"_s, QDate(kYear, 5, 31)}, {u"fin_2"_s, QDate(kYear, 8, 31)},
                     {u"p_reinc"_s, 1}, {u"s_reinc"_s, 10}, {u"t_reinc"_s, 10}, {u"t_sancion"_s, 25},
                     {u"obssan"_s, 3}, {u"acuobssan"_s, 1}});
  const qlonglong student =
      school.insert(u"alumnos"_s, {{u"colegio"_s, kSchool}, {u"codigo"_s, kStudent}, {u"nombre"_s, u"ALUMNO"_s},
                                   {u"clave"_s, kCourse}, {u"cursado"_s, u"0  "_s}, {u"asociado"_s, true},
                                   {u"fecing"_s, QDate(kYear, 3, 1)}});
  // Type codes 1 and 2 are the ones absences() refers to through codi_falta. The dialog case
  // expects exactly these two types.
  school.insert(u"t_faltas"_s, {{u"colegio"_s, kSchool}, {u"codigo"_s, 1}, {u"nombre"_s, u"AUSENTE"_s},
                                {u"tipofalta"_s, 1}, {u"cantidad"_s, 1}});
  school.insert(u"t_faltas"_s, {{u"colegio"_s, kSchool}, {u"codigo"_s, 2}, {u"nombre"_s, u"TARDE"_s},
                                {u"tipofalta"_s, 3}, {u"acumula"_s, true}, {u"hastacu"_s, 3}, {u"tardacumu"_s, 1}});
  auto f = std::make_shared<Fixture>();
  f->screen.school = kSchool;
  f->screen.year = kYear;
  f->screen.teacher = kTeacher;
  // Same working date that opening() passes to openScreen.
  f->screen.today = QDate(kYear, 11, 2);
  f->screen.student = school.record(u"alumnos"_s, student);
  f->screen.level = school.record(u"niveles"_s, level);
  // Must come after the screen fields above, since the list is constructed from the filled screen.
  f->list = std::make_unique<attendance::AbsenceList>(f->screen);
  return f;
}

// Writes n absences on consecutive days from March 2. Every third one (k = 0, 3, 6, …) uses type 2
// with cantidad 0; the others use type 1 with cantidad 1. For n = 10 that is 4 rows of type 2 and
// 6 of type 1.
void absences(School& school, int n) {
  QDate day(kYear, 3, 2);
  // The day moves on in the loop's increment, so no two absences share a date.
  for (int k = 0; k < n; ++k, day = day.addDays(1))
    school.insert(u"ausentes"_s, {{u"colegio"_s, kSchool}, {u"codigo"_s, kStudent}, {u"fecha"_s, day},
                                  {u"codi_falta"_s, k % 3 == 0 ? 2 : 1}, {u"tipofalta"_s, k % 3 == 0 ? 3 : 1},
                                  {u"cantidad"_s, k % 3 == 0 ? 0 : 1}});
}

// The fixture's screen is not used here. The timed operation opens its own screen and loads the
// list, so both reads are counted. f is captured only to keep the fixture alive.
Operation opening(School& school, int n) {
  auto f = fixture(school);
  absences(school, n);
  return [f](kit::db::Server& server) {
    attendance::Screen screen;
    // u'M' matches the level row code written by fixture(). A failed open ends the operation as a
    // failure before the list is read.
    if (!attendance::openScreen(server, kSchool, kStudent, u'M', kTeacher, QDate(kYear, 11, 2), screen)) return false;
    attendance::AbsenceList list(screen);
    return list.load(server);
  };
}

// The absence dialog reads the absence types and the course's timetable.
Operation absenceDialog(School& school, int n) {
  // Unlike opening(), this case times only the dialog's reads, on top of a list that is already
  // loaded.
  auto f = fixture(school);
  absences(school, n);
  // The modality code is taken from kCourse itself (four characters from index 5), so this row
  // matches whatever the course constant holds.
  school.insert(u"modali"_s, {{u"colegio"_s, kSchool}, {u"codigo"_s, kCourse.mid(5, 4)}, {u"asistencia"_s, 1}});
  // One timetable row for each day value from 2 to 6, five rows in all, so the check on a
  // non-empty timetable can pass.
  for (int day = 2; day <= 6; ++day)
    school.insert(u"hs_profe"_s, {{u"colegio"_s, kSchool}, {u"c_lectivo"_s, kYear}, {u"curso"_s, kCourse},
                                  {u"materia"_s, u"L101"_s}, {u"dia"_s, day}});
  // The screen is open already: its list is read here, untimed.
  if (!f->list->load(school.server())) return [](kit::db::Server&) { return false; };
  // Succeeds only if the dialog finds both absence types and at least one timetable row.
  return [f](kit::db::Server& server) {
    attendance::AbsenceChoices choices;
    return attendance::AbsenceEdit::loadChoices(server, *f->list, choices) && choices.types.size() == 2 &&
           !choices.timetable.empty();
  };
}

// The sanctions (or observations) list: `n` rows of it.
Operation listOpening(School& school, int n, bool sanctions) {
  // Writes n rows to one of two tables, one per day from March 4. Sanction rows alternate cantidad
  // 0 and 1.
  auto f = fixture(school);
  for (int k = 0; k < n; ++k) {
    const QDate day = QDate(kYear, 3, 4).addDays(k);
    if (sanctions)
      school.insert(u"sancion"_s, {{u"colegio"_s, kSchool}, {u"codigo"_s, kStudent}, {u"fecha"_s, day},
                                   {u"motivo"_s, u"Llega tarde"_s}, {u"cantidad"_s, k % 2}, {u"firme"_s, true},
                                   {u"proceso"_s, true}});
    else
      school.insert(u"observaciones"_s, {{u"colegio"_s, kSchool}, {u"codigo"_s, kStudent}, {u"fecha"_s, day},
                                         {u"suceso"_s, u"Conversa en clase"_s}, {u"docente"_s, u"PROFESORA"_s}});
  }
  // The fixture is not captured. The operation needs only the rows already written and builds its
  // own screen.
  return [sanctions, n](kit::db::Server& server) {
    attendance::Screen screen;
    // Working date November 4, after every inserted row as long as n stays below about 240.
    if (!attendance::openScreen(server, kSchool, kStudent, u'M', kTeacher, QDate(kYear, 11, 4), screen)) return false;
    if (sanctions) {
      std::vector<attendance::ListedSanction> rows;
      // The row count must equal n, so a list that drops or duplicates rows fails the case.
      return attendance::readSanctions(server, screen, rows) && int(rows.size()) == n;
    }
    std::vector<attendance::ListedObservation> rows;
    return attendance::readObservations(server, screen, rows) && int(rows.size()) == n;
  };
}

// n earlier observations on consecutive days from March 4. The timed save adds one more on a date
// that none of them uses while n stays below 238.
Operation observationSave(School& school, int n) {
  auto f = fixture(school);
  for (int k = 0; k < n; ++k)
    school.insert(u"observaciones"_s, {{u"colegio"_s, kSchool}, {u"codigo"_s, kStudent},
                                       {u"fecha"_s, QDate(kYear, 3, 4).addDays(k)}, {u"suceso"_s, u"Conversa"_s}});
  // Kept in a shared_ptr held by the capture, so the vector handed to each edit outlives prepare.
  // It starts empty.
  auto rows = std::make_shared<std::vector<attendance::ListedObservation>>();
  return [f, rows](kit::db::Server& server) {
    attendance::ObservationEdit edit(f->screen, *rows, -1);
    edit.date = QDate(kYear, 10, 28);  // a Monday before the working date, no other observation that day
    edit.suceso = u"Ayuda a un compañero"_s;
    edit.docente = u"PROFESORA"_s;
    // Any result other than Saved counts as a failed run.
    return edit.GRABOBSW(server) == attendance::SaveResult::Saved;
  };
}

// gradeRows grade rows and feeRows fee rows for the student. Every fourth grade row (k = 4, 8, 12)
// belongs to the previous year, so 6 rows give 5 of this year and 15 give 12. Fee months run 3, 4,
// … and the last row gets mes 99. Rows with even k are fully paid, so with 10 fees rows 0, 2, 4, 6
// and 8 are paid and the other five owe 1000.
Operation absenceWithLibre(School& school, int gradeRows, int feeRows) {
  auto f = fixture(school);
  for (int k = 1; k <= gradeRows; ++k)
    school.insert(u"medio"_s, {{u"colegio"_s, kSchool}, {u"codigo"_s, kStudent}, {u"curso"_s, QString(kPlan + kDivision)},
                               {u"materia"_s, QStringLiteral("L1%1").arg(k, 2, 10, QChar(u'0'))}, {u"posicion"_s, k},
                               {u"c_lectivo"_s, k % 4 == 0 ? kYear - 1 : kYear}});
  for (int k = 0; k < feeRows; ++k)
    school.insert(u"deu_soc"_s, {{u"colegio"_s, kSchool}, {u"codigo"_s, kStudent}, {u"ano"_s, kYear},
                                 {u"mes"_s, k == feeRows - 1 ? 99 : 3 + k}, {u"cuota"_s, true},
                                 {u"importe"_s, 1000}, {u"pago"_s, k % 2 == 0 ? 1000 : 0}});
  // A single absence type handed to the edit directly, with an empty timetable, so the timed write
  // does not read the types.
  std::vector<attendance::AbsenceType> types{{u"1"_s, u"AUSENTE"_s, grading::Hundredths::whole(1), false, false, 1}};
  return [f, types](kit::db::Server& server) {
    attendance::AbsenceEdit edit(*f->list, {types, {}}, -1);
    // The case passes only when the write reports SavedLibre, not a plain save.
    return edit.write(server, true) == attendance::AbsenceEdit::Saved::SavedLibre;
  };
}

// waiting sanction rows with cantidad 0 and firme set, one per day from April 1. For 12 that
// covers April 1 to 12.
Operation sanctionConverting(School& school, int waiting) {
  auto f = fixture(school);
  for (int k = 0; k < waiting; ++k)
    school.insert(u"sancion"_s, {{u"colegio"_s, kSchool}, {u"codigo"_s, kStudent}, {u"fecha"_s, QDate(kYear, 4, 1 + k)},
                                 {u"motivo"_s, u"Sin tarea"_s}, {u"cantidad"_s, 0}, {u"firme"_s, true}});
  auto rows = std::make_shared<std::vector<attendance::ListedSanction>>();
  return [f, rows](kit::db::Server& server) {
    // Starts from an empty listed-sanctions vector, kept alive by the capture.
    attendance::SanctionEdit edit(f->screen, *rows, -1);
    edit.cantidad = 1;
    edit.motivo = u"Falta de respeto"_s;
    // Success requires the write to return Saved.
    return edit.write(server, false) == attendance::SaveResult::Saved;
  };
}

// Same value as kMaxExchanges, passed explicitly to every registration below.
constexpr int kExchanges = 3;

// Each Register pushes its Case into cases() during static initialisation. The two opening cases
// ignore the student count and fix the absence count at 10 and 60, so the harness compares
// statements across these sizes.
const Register opening10({u"asistencia: apertura, 10 inasistencias"_s,
                          [](School& school, int) { return opening(school, 10); }, kExchanges});
const Register opening60({u"asistencia: apertura, 60 inasistencias"_s,
                          [](School& school, int) { return opening(school, 60); }, kExchanges});
// Only one size of the dialog is registered.
const Register dialog10({u"asistencia: abrir el alta de una inasistencia por asignatura"_s,
                         [](School& school, int) { return absenceDialog(school, 10); }, kExchanges});
// As many sanctions or observations as the class has students: the
// harness compares the statements of two sizes.
const Register sanctionsList({u"sanciones: apertura, tantas sanciones como alumnos"_s,
                              [](School& school, int n) { return listOpening(school, n, true); }, kExchanges});
// Uses the harness's student count as the number of observations, like sanctionsList.
const Register observationsList({u"observaciones: apertura, tantas observaciones como alumnos"_s,
                                 [](School& school, int n) { return listOpening(school, n, false); }, kExchanges});
// Same fee count as libre15; only the number of grade rows differs between the two.
const Register libre6({u"asistencia: inasistencia con libre, 6 notas, 10 cuotas"_s,
                       [](School& school, int) { return absenceWithLibre(school, 6, 10); }, kExchanges});
const Register libre15({u"asistencia: inasistencia con libre, 15 notas, 10 cuotas"_s,
                        [](School& school, int) { return absenceWithLibre(school, 15, 10); }, kExchanges});
// The waiting-row count is fixed at 3 here and 12 in sanction12, whatever the student count.
const Register sanction3({u"sanciones: sanción que convierte 3 observaciones"_s,
                          [](School& school, int) { return sanctionConverting(school, 3); }, kExchanges});
const Register sanction12({u"sanciones: sanción que convierte 12 observaciones"_s,
                           [](School& school, int) { return sanctionConverting(school, 12); }, kExchanges});
// The number of earlier observations follows the harness's student count.
const Register observation({u"observaciones: grabar una, tantas anteriores como alumnos"_s,
                            [](School& school, int n) { return observationSave(school, n); }, kExchanges});

}  // namespace
}  // namespace bench
