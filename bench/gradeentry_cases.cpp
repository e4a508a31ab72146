// Saving a student's period observations from the grade-entry dialog.
#include "bench/cases.h"
#include "gradeentry/observaciones.h"

using namespace Qt::StringLiterals;

namespace bench {
namespace {

// One student's stored texts, the first one rewritten; the class around it
// must not change the count.
const Register observations({u"observaciones del período: grabar sobre lo guardado"_s,
                             [](School& school, int students) -> Operation {
                               // Every student from 1 to the harness's course size is created, so
                               // the course grows with the run while only student 1 has stored
                               // observations.
                               school.setUp(u'M', u'T');
                               for (int n = 1; n <= students; ++n) school.student(n);
                               // Student 1 gets two stored texts, the same two that the operation
                               // later passes as the loaded ones.
                               school.insert(u"inicobs"_s, {{u"colegio"_s, kSchool}, {u"codigo"_s, doc(1)},
                                                            {u"obs_1"_s, u"Trabaja con interés."_s},
                                                            {u"obs_2"_s, u"Participa en clase."_s}});
                               // Both records are read while the case is prepared, outside the
                               // timed operation, and the closure captures them by value.
                               const kit::db::Record student = school.studentRecord(1);
                               const kit::db::Record level = school.levelRow();
                               return [student, level](kit::db::Server& server) {
                                 // The new list rewrites only the first text, repeats the second
                                 // as loaded[1] and leaves a third empty, so exactly one text
                                 // differs from what was loaded.
                                 const QStringList loaded{u"Trabaja con interés."_s, u"Participa en clase."_s};
                                 return gradeentry::GRABAMEMO(server, kSchool, kTeacher, student, level,
                                                              {u"Trabaja con interés y entrega a tiempo."_s,
                                                               loaded[1], QString()},
                                                              loaded, false);
                               };
                             },
                             3});

}  // namespace
}  // namespace bench
