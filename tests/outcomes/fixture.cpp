/*
 * Builds the data shared by the outcome tests on top of the school fixture. secondary() adds the
 * parameters, level M, a course of the given grading form with subjects 201 and 203, a current
 * plan and three students graded in both subjects, then points the session at the fixture school
 * and year. context() and key() build the loading context and the assessment key for that course.
 * templateLine() inserts template rows, and rowsOf() snapshots a table for before/after
 * comparisons. context() expects Ok, which needs the level, course and current plan that
 * secondary() creates.
 */
#include "fixture.h"

#include "kit/db/server.h"
#include "shell/session.h"
#include "shell/state.h"

namespace outcomestest {

void OutcomesTest::SetUp() { SchoolTest::SetUp(); }

void OutcomesTest::clientErrorBoxes() { central().setErrorHandler(shell::errorBoxes()); }

void OutcomesTest::secondary(const QString& form) {
  parameters();
  level(u'M');
  course(u'M', form, {{kSubject, QStringLiteral("MATEMÁTICA")}, {QStringLiteral("203"), QStringLiteral("LENGUA")}});
  db().exec(QStringLiteral("UPDATE cursos SET actual=1"));
  insert(QStringLiteral("c_plan"), {{QStringLiteral("colegio"), kSchool},
                                    {QStringLiteral("codigo"), planCode(u'M')},
                                    {QStringLiteral("plan"), QStringLiteral("PRIMER AÑO - CICLO BÁSICO")},
                                    {QStringLiteral("actual"), 1}});
  const QStringList names{QStringLiteral("ACOSTA, ANA"), QStringLiteral("BRAVO, LUIS"), QStringLiteral("CASAS, EVA")};
  for (int n = 1; n <= 3; ++n) {
    // Student 2 gets M and the others F.
    student(n, names[n - 1], n == 2 ? QStringLiteral("M") : QStringLiteral("F"), courseKey(u'M'));
    // Grade rows use the subject key with its L prefix, L201, while template rows store the bare
    // 201.
    grade(u'M', n, u"L" + kSubject);
    grade(u'M', n, QStringLiteral("L203"));
  }
  // Code under test that reads the session state then sees the fixture's school and year.
  shell::state().CODI_COLEGIO = kSchool;
  shell::state().C_LECTIVO = kYear;
}

outcomes::TemplateContext OutcomesTest::context(const QString& subjectKey) {
  outcomes::TemplateContext c;
  EXPECT_EQ(outcomes::loadTemplateContext(central(), kSchool, u'M', courseKey(u'M'), subjectKey, c),
            outcomes::ContextRead::Ok);
  return c;
}

outcomes::AssessmentKey OutcomesTest::key(int student, int stage) {
  return {kSchool, kYear, planCode(u'M'), kSubject, doc(student), stage};
}

qlonglong OutcomesTest::templateLine(int stage, int position, const QString& content, const QString& subject) {
  return insert(QStringLiteral("aprendizajes"), {{QStringLiteral("colegio"), kSchool},
                                                 {QStringLiteral("c_lectivo"), kYear},
                                                 {QStringLiteral("curso"), planCode(u'M')},
                                                 {QStringLiteral("materia"), subject},
                                                 {QStringLiteral("posicion"), position},
                                                 {QStringLiteral("contenido"), content},
                                                 {QStringLiteral("aprendizaje"), QString(u"Aprende " + content)},
                                                 {QStringLiteral("etapa"), stage}});
}

std::vector<QStringList> OutcomesTest::rowsOf(const QString& table, const QString& columns) {
  // Only informe_pedagogico and alumnos are keyed by sql_rowid. For aprendizajes with columns
  // posicion, contenido this reads SELECT id,posicion, contenido FROM aprendizajes ORDER BY id.
  const QString id = table == u"informe_pedagogico" || table == u"alumnos" ? QStringLiteral("sql_rowid") : QStringLiteral("id");
  return db().rows(QStringLiteral("SELECT ") + id + u',' + columns + QStringLiteral(" FROM ") + table +
                   QStringLiteral(" ORDER BY ") + id);
}

}  // namespace outcomestest
