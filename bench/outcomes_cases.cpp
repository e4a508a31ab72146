// Class sheets, the assessment save and the report's first save.
#include "bench/cases.h"
#include "kit/db/server.h"
#include "outcomes/classsheet.h"
#include "outcomes/learning.h"
#include "outcomes/notes.h"
#include "outcomes/outcomes.h"

using namespace Qt::StringLiterals;

namespace bench {
namespace {

constexpr int kLines = 40;
constexpr int kSpaces = 15;
// Every opening and save: at most three exchanges.
constexpr int kExchanges = 3;

// A subject code: "1" then k in two zero-padded digits, so code(1) is "101" and code(15) is "115";
// plan, template and assessment rows use this form.
QString code(int k) { return QStringLiteral("1%1").arg(k, 2, 10, QChar(u'0')); }
// A subject key: 'L' then code(k), so key(1) is "L101"; grade, timetable and report rows use this
// form.
QString key(int k) { return QString(u'L' + code(k)); }

// Everything the class sheet prints, up to the pages (the drawing is the print kit's).
const Register classSheet({u"planilla de calificaciones, medio T, con horario"_s, [](School& school, int students) {
                             // One plan subject, 101, with a two-blank area mark; level 'M' and
                             // form 'T' match the sheet built below.
                             school.setUp(u'M', u'T', {{code(1), u"  "_s}});
                             school.insert(u"modali"_s, {{u"colegio"_s, kSchool}, {u"codigo"_s, u"0003"_s},
                                                         {u"nombre"_s, u"BACHILLER"_s}});
                             // One student and one grade row each, as many as students gives, so
                             // the read and the pages grow with the class.
                             for (int n = 1; n <= students; ++n) {
                               school.student(n);
                               // The grade rows' course as the plan codes of a real school spell it:
                               // year, modality, then the course's division and shift.
                               school.grade(u"medio"_s, n, key(1), {{u"curso"_s, u"0001010003M000002M"_s}});
                             }
                             // Five timetable rows for kTeacher and key(1), days 2 to 6, each
                             // 08:00 to 09:20, so the teacher has hours in this subject.
                             for (int day = 2; day <= 6; ++day)
                               school.insert(u"hs_profe"_s, {{u"colegio"_s, kSchool}, {u"codigo"_s, kTeacher},
                                                             {u"c_lectivo"_s, kYear}, {u"curso"_s, kCourse},
                                                             {u"materia"_s, key(1)}, {u"dia"_s, day},
                                                             {u"hora"_s, u"08:00"_s}, {u"hora_h"_s, u"09:20"_s}});
                             // Built here, outside the returned operation; the shared pointer
                             // keeps the sheet alive in the lambda after this builder returns.
                             auto sheet = std::make_shared<gradebook::Sheet>();
                             sheet->level = kit::db::Record::make({{u"codigo"_s, u"M"_s}, {u"orden"_s, u"A"_s}});
                             sheet->course = school.courseRow();
                             sheet->subject = kit::db::Record::make(
                                 {{u"decual"_s, u"L"_s}, {u"codigo"_s, code(1)}, {u"nombre"_s, u"MATEMÁTICA"_s}});
                             sheet->form = u'T';
                             return [sheet](kit::db::Server& server) {
                               outcomes::SheetData data;
                               // A failed read fails the case before any layout or pagination is
                               // done.
                               if (!outcomes::readSheetData(server, *sheet, sheet->subject, kSchool, kYear,
                                                            kTeacher, data))
                                 return false;
                               const outcomes::SheetLayout layout =
                                   outcomes::sheetLayout(2, u'M', u'T', data.module, 1, false);
                               const auto pages = outcomes::sheetPages(
                                   layout, {}, outcomes::sheetNames(data, u"A"_s),
                                   outcomes::timetableBody(data.timetable, u"MATEMÁTICA"_s));
                               // The case holds only if pagination produced a page and the read
                               // found graded rows, so an empty read cannot pass.
                               return !pages.empty() && data.graded.size() > 0;
                             };
                           },
                           kExchanges});

// A template of 40 lines of the course's first subject, stage 1.
void templateOf40(School& school) {
  // Positions 1 to 40, keyed by kPlan and code(1) rather than plan() and key(1); kPlan already
  // carries 'M' as its level letter, so this matches plan() for the level-'M' setUp every caller
  // makes.
  for (int p = 1; p <= kLines; ++p)
    school.insert(u"aprendizajes"_s, {{u"colegio"_s, kSchool}, {u"c_lectivo"_s, kYear}, {u"curso"_s, kPlan},
                                      {u"materia"_s, code(1)}, {u"etapa"_s, 1}, {u"posicion"_s, p},
                                      {u"contenido"_s, QStringLiteral("Contenido %1").arg(p)},
                                      {u"aprendizaje"_s, QStringLiteral("Aprendizaje %1").arg(p)}});
}

// The student assessed against every line (unmarked), as a first save leaves it.
void assessed(School& school) {
  // Position order with row ids, so each per-student row points at its template line through
  // id_contenido; it must run after templateOf40, and it takes every aprendizajes row it finds.
  auto lines = school.server().query(u"SELECT id, posicion FROM aprendizajes ORDER BY posicion"_s);
  for (lines->first(); !lines->eof(); lines->next())
    school.insert(u"aprendizajes_por_alumno"_s,
                  {{u"colegio"_s, kSchool}, {u"c_lectivo"_s, kYear}, {u"curso"_s, kPlan}, {u"materia"_s, code(1)},
                   {u"codigo"_s, doc(1)}, {u"etapa"_s, 1}, {u"posicion"_s, lines->value(u"posicion"_s).toInt()},
                   {u"id_contenido"_s, lines->value(u"id"_s).toLongLong()}, {u"calificacion"_s, 0}});
}

// A template of 40 lines and a student, the list read as the dialog reads
// it and every line marked: the first save inserts every line (`rewrite`:
// over stored rows, deleted first); the other updates them all.
Operation assessment(School& school, bool rewrite, bool stored) {
  school.setUp(u'M', u'T', {{code(1), u"  "_s}});
  school.student(1);
  templateOf40(school);
  // stored decides what the read below finds: per-student rows for the update and rewrite cases,
  // only the template for the first save.
  if (stored) assessed(school);
  struct Screen {
    outcomes::AssessmentList list, loaded;
  };
  // Shared so the marks set here, before the operation runs, are what the operation saves.
  auto screen = std::make_shared<Screen>();
  const outcomes::AssessmentKey key{kSchool, kYear, kPlan, code(1), doc(1), 1};
  // The list is read as the dialog reads it; loaded keeps that state as read and is passed to
  // saveAssessment beside the marked list.
  outcomes::readAssessment(school.server(), key, screen->list);
  screen->loaded = screen->list;
  for (size_t i = 0; i < screen->list.size(); ++i)
    outcomes::toggleMark(screen->list[i], outcomes::MarkColumn(5 + int(i % 3)));
  return [screen, key, rewrite](kit::db::Server& server) {
    // Success needs the guarded save to report Saved and the last line to carry a row id above
    // zero, so a first save must leave its inserted ids in the list.
    return outcomes::saveAssessment(server, screen->list, key, rewrite, screen->loaded) == shell::Guarded::Saved &&
           screen->list.back().rowId > 0;
  };
}

// The three assessment cases ignore the student count: rewrite over stored rows, update of stored
// rows, and first save over none.
const Register assessmentRewrite({u"aprendizajes por alumno: 40 líneas, recarga (borra e inserta)"_s,
                                  [](School& school, int) { return assessment(school, true, true); }, kExchanges});
const Register assessmentUpdate({u"aprendizajes por alumno: 40 líneas guardadas, actualiza"_s,
                                 [](School& school, int) { return assessment(school, false, true); }, kExchanges});
const Register assessmentFirst({u"aprendizajes por alumno: 40 líneas nuevas"_s,
                                [](School& school, int) { return assessment(school, false, false); }, kExchanges});

// The openings of the screens: what each reads before it shows.

// The template dialog from the course selector: the school, level, plan and
// subjects, then the first subject's template of stage 1.
const Register templateOpening({u"aprendizajes: apertura de la plantilla, 40 líneas"_s,
                                [](School& school, int) -> Operation {
                                  // Two plan subjects so the context lists more than one; the
                                  // template read below takes only the first.
                                  school.setUp(u'M', u'T', {{code(1), u"  "_s}, {code(2), u"  "_s}});
                                  school.insert(u"parametros"_s, {{u"codigo"_s, kSchool}, {u"c_lectivo"_s, kYear}});
                                  school.insert(u"c_plan"_s, {{u"colegio"_s, kSchool}, {u"codigo"_s, kPlan},
                                                              {u"plan"_s, u"BACHILLER"_s}, {u"actual"_s, 1}});
                                  templateOf40(school);
                                  return [](kit::db::Server& server) {
                                    outcomes::TemplateContext context;
                                    // Reads the context for level 'M' and kCourse; anything but
                                    // ContextRead::Ok fails the case before the template is read.
                                    if (outcomes::loadTemplateContext(server, kSchool, u'M', kCourse, QString(),
                                                                      context) != outcomes::ContextRead::Ok)
                                      return false;
                                    outcomes::TemplateList list;
                                    return outcomes::readTemplate(server, context, context.subjects[0], 1, list) &&
                                           list.size() == size_t(kLines);
                                  };
                                },
                                kExchanges});

// The assessment dialog from the grade book: its heading, then the
// student's stored rows with the template.
const Register assessmentOpening({u"aprendizajes por alumno: apertura, 40 líneas guardadas"_s,
                                  [](School& school, int) -> Operation {
                                    school.setUp(u'M', u'T', {{code(1), u"  "_s}});
                                    school.student(1);
                                    templateOf40(school);
                                    assessed(school);
                                    return [](kit::db::Server& server) {
                                      // The same key as assessment(): school, year, plan, subject
                                      // code 101, student doc(1), stage 1; the heading is read
                                      // with the subject key L101 instead.
                                      const outcomes::AssessmentKey k{kSchool, kYear, kPlan, code(1), doc(1), 1};
                                      outcomes::AssessmentHeading heading;
                                      // Both the heading read and the model's load must succeed,
                                      // and the model's list must hold all 40 stored lines.
                                      outcomes::Assessment model(server, k);
                                      return outcomes::readAssessmentHeading(server, k, key(1), heading) &&
                                             model.load() && model.list().size() == size_t(kLines);
                                    };
                                  },
                                  kExchanges});

// The notes dialog from the grade book.
const Register notesOpening({u"anotaciones del alumno: apertura"_s, [](School& school, int) -> Operation {
                               school.setUp(u'M', u'T', {{code(1), u"  "_s}});
                               school.student(1, {{u"anotaciones"_s, u"Trabaja con entusiasmo."_s}});
                               return [](kit::db::Server& server) {
                                 kit::db::Record student;
                                 return outcomes::readStudentNotes(server, kSchool, doc(1), student);
                               };
                             },
                             kExchanges});

// The report grid from the grade book: the student with the server's date,
// then the list, for a student with stored texts and for one without.
Operation reportOpening(School& school, bool stored) {
  school.setUp(u'M', u'T', {});
  for (int k = 1; k <= kSpaces; ++k) {
    // Each subject k gets a plan row under code(k) at position k and a medio grade row for student
    // 1 under key(k).
    school.insert(u"m_plan"_s, {{u"colegio"_s, kSchool}, {u"codigo"_s, kPlan}, {u"materia"_s, code(k)},
                                {u"posicion"_s, k}});
    school.grade(u"medio"_s, 1, key(k));
  }
  school.student(1);
  // Only the stored case writes report rows, one per subject with text in t_1, so the two cases
  // differ only in whether texts exist.
  if (stored)
    for (int k = 1; k <= kSpaces; ++k)
      school.insert(u"informe_pedagogico"_s, {{u"colegio"_s, kSchool}, {u"codigo"_s, doc(1)}, {u"c_lectivo"_s, kYear},
                                              {u"materia"_s, key(k)}, {u"posicion"_s, k}, {u"t_1"_s, u"Texto"_s}});
  return [](kit::db::Server& server) {
    kit::db::Record student;
    outcomes::ReportList list;
    // The student read must succeed before the list is read from it, and the list must have
    // kSpaces entries whether or not texts were stored.
    return outcomes::readReportStudent(server, kSchool, doc(1), student, true) &&
           outcomes::readReportList(server, kSchool, kYear, student, list) && list.size() == size_t(kSpaces);
  };
}

const Register reportOpeningStored({u"informe pedagógico: apertura, 15 espacios grabados"_s,
                                    [](School& school, int) { return reportOpening(school, true); }, kExchanges});
const Register reportOpeningFirst({u"informe pedagógico: apertura, sin grabar"_s,
                                   [](School& school, int) { return reportOpening(school, false); }, kExchanges});

// The student's first report save: a row for each of 15 spaces.
const Register reportFirst({u"informe pedagógico: primera grabación, 15 espacios"_s, [](School& school, int) {
                              school.setUp(u'M', u'T', {{code(1), u"  "_s}});
                              school.student(1);
                              // Shared so the operation saves the very spaces built here and its
                              // check reads the row id the save leaves on the last one.
                              auto list = std::make_shared<outcomes::ReportList>();
                              // Fifteen spaces at positions 1 to 15 with keys L101 to L115 and
                              // placeholder names; no grade rows back them, and setUp wrote only
                              // the one plan subject.
                              for (int k = 1; k <= kSpaces; ++k) {
                                outcomes::ReportSpace s;
                                s.position = k;
                                s.key = key(k);
                                s.name = QStringLiteral("ASIGNATURA %1").arg(k);
                                list->push_back(s);
                              }
                              const kit::db::Record student = kit::db::Record::make({{u"codigo"_s, doc(1)}});
                              return [list, student](kit::db::Server& server) {
                                // Saves with 0 and four texts, only the first filled; success
                                // needs the save to succeed and the last space to carry a row id
                                // above zero.
                                return outcomes::GRABAMEMO_INFORME(server, kSchool, kYear, kTeacher, student, *list, 0,
                                                                   {u"Texto"_s, QString(), QString(), QString()}) &&
                                       list->back().rowId > 0;
                              };
                            },
                            kExchanges});

}  // namespace
}  // namespace bench
