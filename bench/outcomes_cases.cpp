// Class sheets, the assessment save and the report's first save.
#include "bench/cases.h"
#include "kit/db/server.h"
#include "outcomes/classsheet.h"
#include "outcomes/learning.h"
#include "outcomes/notes.h"

using namespace Qt::StringLiterals;

namespace bench {
namespace {

constexpr int kLines = 40;
constexpr int kSpaces = 15;

QString code(int k) { return QStringLiteral("1%1").arg(k, 2, 10, QChar(u'0')); }
QString key(int k) { return QString(u'L' + code(k)); }

// Everything the class sheet prints, up to the pages (the drawing is the print kit's).
const Register classSheet({u"planilla de calificaciones, medio T, con horario"_s, [](School& school, int students) {
                             school.setUp(u'M', u'T', {{code(1), u"  "_s}});
                             school.insert(u"modali"_s, {{u"colegio"_s, kSchool}, {u"codigo"_s, u"0003"_s},
                                                         {u"nombre"_s, u"BACHILLER"_s}});
                             for (int n = 1; n <= students; ++n) {
                               school.student(n);
                               school.grade(u"medio"_s, n, key(1));
                             }
                             for (int day = 2; day <= 6; ++day)
                               school.insert(u"hs_profe"_s, {{u"colegio"_s, kSchool}, {u"codigo"_s, kTeacher},
                                                             {u"c_lectivo"_s, kYear}, {u"curso"_s, kCourse},
                                                             {u"materia"_s, key(1)}, {u"dia"_s, day},
                                                             {u"hora"_s, u"08:00"_s}, {u"hora_h"_s, u"09:20"_s}});
                             auto sheet = std::make_shared<gradebook::Sheet>();
                             sheet->level = kit::db::Record::make({{u"codigo"_s, u"M"_s}, {u"orden"_s, u"A"_s}});
                             sheet->course = school.courseRow();
                             sheet->subject = kit::db::Record::make(
                                 {{u"decual"_s, u"L"_s}, {u"codigo"_s, code(1)}, {u"nombre"_s, u"MATEMÁTICA"_s}});
                             sheet->form = u'T';
                             return [sheet](kit::db::Server& server) {
                               outcomes::SheetData data;
                               if (!outcomes::readSheetData(server, *sheet, kSchool, kYear, kTeacher, data)) return false;
                               const outcomes::SheetLayout layout =
                                   outcomes::sheetLayout(2, u'M', u'T', data.module, 1, false);
                               const auto pages = outcomes::sheetPages(
                                   layout, {}, outcomes::sheetNames(data, u"A"_s),
                                   outcomes::timetableBody(data.timetable, u"MATEMÁTICA"_s));
                               return !pages.empty() && data.graded.size() > 0;
                             };
                           }});

// A template of 40 lines and a student: the first save inserts every line
// (`rewrite`: over stored rows, deleted first); the other updates them all.
Operation assessment(School& school, bool rewrite, bool stored) {
  school.setUp(u'M', u'T', {{code(1), u"  "_s}});
  school.student(1);
  auto list = std::make_shared<outcomes::AssessmentList>();
  const outcomes::AssessmentKey key{kSchool, kYear, kPlan, code(1), doc(1), 1};
  for (int p = 1; p <= kLines; ++p) {
    outcomes::AssessmentLine l;
    l.position = p;
    l.templateId = school.insert(u"aprendizajes"_s, {{u"colegio"_s, kSchool}, {u"c_lectivo"_s, kYear},
                                                     {u"curso"_s, kPlan}, {u"materia"_s, code(1)}, {u"etapa"_s, 1},
                                                     {u"posicion"_s, p}, {u"contenido"_s, QStringLiteral("Contenido %1").arg(p)},
                                                     {u"aprendizaje"_s, QStringLiteral("Aprendizaje %1").arg(p)}});
    l.mark = p % 4;
    if (stored)
      l.rowId = school.insert(u"aprendizajes_por_alumno"_s,
                              {{u"colegio"_s, kSchool}, {u"c_lectivo"_s, kYear}, {u"curso"_s, kPlan},
                               {u"materia"_s, code(1)}, {u"codigo"_s, doc(1)}, {u"etapa"_s, 1}, {u"posicion"_s, p},
                               {u"id_contenido"_s, l.templateId}, {u"calificacion"_s, 0}});
    list->push_back(l);
  }
  outcomes::PONE_TRU_FAL(*list);
  return [list, key, rewrite](kit::db::Server& server) {
    return outcomes::saveAssessment(server, *list, key, rewrite) && list->back().rowId > 0;
  };
}

const Register assessmentRewrite({u"aprendizajes por alumno: 40 líneas, recarga (borra e inserta)"_s,
                                  [](School& school, int) { return assessment(school, true, true); }});
const Register assessmentUpdate({u"aprendizajes por alumno: 40 líneas guardadas, actualiza"_s,
                                 [](School& school, int) { return assessment(school, false, true); }});
const Register assessmentFirst({u"aprendizajes por alumno: 40 líneas nuevas"_s,
                                [](School& school, int) { return assessment(school, false, false); }});

// The student's first report save: a row for each of 15 spaces.
const Register reportFirst({u"informe pedagógico: primera grabación, 15 espacios"_s, [](School& school, int) {
                              school.setUp(u'M', u'T', {{code(1), u"  "_s}});
                              school.student(1);
                              auto list = std::make_shared<outcomes::ReportList>();
                              for (int k = 1; k <= kSpaces; ++k) {
                                outcomes::ReportSpace s;
                                s.position = k;
                                s.key = key(k);
                                s.name = QStringLiteral("ASIGNATURA %1").arg(k);
                                list->push_back(s);
                              }
                              const kit::db::Record student = kit::db::Record::make({{u"codigo"_s, doc(1)}});
                              return [list, student](kit::db::Server& server) {
                                return outcomes::GRABAMEMO_INFORME(server, kSchool, kYear, kTeacher, student, *list, 0,
                                                                   {u"Texto"_s, QString(), QString(), QString()}) &&
                                       list->back().rowId > 0;
                              };
                            }});

}  // namespace
}  // namespace bench
