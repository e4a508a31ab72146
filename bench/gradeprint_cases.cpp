// Printed forms up to the preview: the grade sheet of a course, and the
// kindergarten progress report of one student in both layouts (there the
// size is the student's number of areas).
#include "bench/cases.h"
#include "gradeprint/report.h"
#include "gradeprint/sheet.h"
#include "kit/db/record.h"
#include "kit/db/server.h"
#include "kit/print/printer.h"

using namespace Qt::StringLiterals;

namespace bench {
namespace {

// The document of the single student whose report is printed; every row inserted by report() is
// keyed to it.
const QString kChild = u"50111222"_s;

// The areas argument sets how many subjects, per-student rows and absences the student gets; a
// layout of 2 prints landscape and any other value prints portrait.
Operation report(School& school, int areas, int layout) {
  school.insert(u"parametros"_s, {{u"codigo"_s, kSchool}, {u"c_lectivo"_s, kYear}, {u"tit1"_s, u"MINISTERIO"_s}});
  school.insert(u"alumnos"_s, {{u"colegio"_s, kSchool}, {u"codigo"_s, kChild}, {u"tido"_s, u"DNI"_s},
                               {u"sexo"_s, u"M"_s}, {u"sft_nombr"_s, u"JUAN"_s}, {u"sft_apell"_s, u"PEREZ"_s},
                               {u"clave"_s, u" 4A M"_s}});
  school.insert(u"inicobs"_s, {{u"colegio"_s, kSchool}, {u"codigo"_s, kChild}, {u"obs_1"_s, u"Bien."_s}});
  // Each k adds one subject, its row for the child and one absence, so the data the report reads
  // grows with areas.
  for (int k = 1; k <= areas; ++k) {
    // The code is k padded to three digits, so k = 7 gives "007", and the child's row names it as
    // "I007".
    const QString code = u"%1"_s.arg(k, 3, 10, QChar(u'0'));
    // The area cycles through 1 to 7: k = 8 gives (7 % 7) + 1 = 1.
    school.insert(u"materias"_s, {{u"colegio"_s, kSchool}, {u"decual"_s, u"I"_s}, {u"codigo"_s, code},
                                  {u"nombre"_s, u"AREA"_s}, {u"adicional"_s, u"Explora y juega."_s},
                                  {u"area"_s, (k - 1) % 7 + 1}});
    school.insert(u"inicial"_s, {{u"colegio"_s, kSchool}, {u"codigo"_s, kChild}, {u"materia"_s, QString(u"I"_s + code)},
                                 {u"posicion"_s, k}, {u"c_lectivo"_s, kYear},
                                 {u"a_1"_s, u"Avanza en la primera etapa."_s},
                                 {u"a_2"_s, u"Avanza en la segunda etapa."_s}});
    // Each absence falls on a different day, April 1 plus k, so k = 1 gives April 2.
    school.insert(u"ausentes"_s, {{u"colegio"_s, kSchool}, {u"codigo"_s, kChild},
                                  {u"fecha"_s, QDate(kYear, 4, 1).addDays(k)}, {u"cantidad"_s, 1}});
  }
  // The level record is built in memory rather than read back, so it costs the timed operation no
  // statement.
  const kit::db::Record level = kit::db::Record::make(
      {{u"colegio"_s, kSchool}, {u"nomcolegio"_s, u"JARDIN"_s}, {u"fin_1"_s, QDate(kYear, 7, 10)}});
  return [level, layout](kit::db::Server& server) {
    gradeprint::ReportData data;
    // When the read fails, the run fails before any printer is opened.
    if (!gradeprint::readReport(server, level, kYear, kChild, data)) return false;
    auto prn = kit::print::Printer::begin(
        {.document = u"Informe"_s,
         .paper = kit::print::Paper::A4,
         .orientation = layout == 2 ? kit::print::Orientation::Landscape : kit::print::Orientation::Portrait});
    if (!prn) return false;
    gradeprint::printReport(*prn, level, layout, 1, data, kYear);
    // The page count is taken before release, and the run counts as done only if at least one page
    // was produced.
    const bool ok = prn->pageCount() > 0;
    prn->release();
    return ok;
  };
}

// The grade sheet of a level M subject under form T with a row per student,
// printed up to the preview: the server's clock is its only statement.
Operation gradeSheet(School& school, int students) {
  school.setUp(u'M', u'T');
  std::vector<qlonglong> ids;
  for (int n = 1; n <= students; ++n) {
    school.student(n);
    // The first mark varies with the student as 3 + n % 7, so n = 1 gives 4 and n = 7 gives 3; the
    // id of each row goes into the sheet.
    ids.push_back(school.grade(u"medio"_s, n, u"L101"_s,
                               {{u"numolet"_s, u"N"_s}, {u"e1_1"_s, 3 + n % 7}, {u"e1_2"_s, 8}, {u"e2_1"_s, 6}}));
  }
  const gradebook::Sheet sheet = school.sheet(u"medio"_s, ids);
  return [sheet](kit::db::Server& server) {
    // Lends the timed connection to the shell state for this scope and takes it back on exit
    // without deleting it.
    LentConnection lent(server);
    const gradeprint::SheetInputs in = gradeprint::currentInputs();
    auto prn = kit::print::Printer::begin({.document = u"Calificaciones"_s, .paper = kit::print::Paper::A4});
    if (!prn) return false;
    gradeprint::printGradeSheet(*prn, sheet, in);
    // The run also fails when the inputs carry no valid date.
    const bool ok = prn->pageCount() > 0 && in.date.isValid();
    prn->release();
    return ok;
  };
}

const Register kSheet({u"planilla de calificaciones impresa, medio T por asignatura"_s, gradeSheet, 1});
// The stage and final reports share report() and differ only in the layout passed, and so in page
// orientation.
const Register kStage({u"informe inicial, etapa (alumnos = áreas)"_s,
                       [](School& s, int n) { return report(s, n, 1); }, 3});
const Register kBooklet({u"informe inicial, final (alumnos = áreas)"_s,
                         [](School& s, int n) { return report(s, n, 2); }, 3});

}  // namespace
}  // namespace bench
