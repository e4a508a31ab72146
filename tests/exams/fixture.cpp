/*
 * Sets up each exam test with a teacher at a school on the working date 15-12-2026 and a live
 * server connection whose errors go to the test log, then clears that shared shell state again.
 * The helpers insert rows for schools, students, exam boards and exam records. Each starts from
 * fixed defaults that the caller's map overrides key by key, so a test names only the field it
 * varies. Board and exam defaults share the school, subject L201, period 22026 and condition REG.,
 * and a default exam is counted for a default board.
 */
#include "fixture.h"

#include "program_state.h"
#include "shell/state.h"

namespace examstest {

// DbTest must run first so db().params() is ready. If the connection fails, the ASSERT leaves
// SetUp early and user_ is never created.
void ExamTest::SetUp() {
  DbTest::SetUp();
  shell::State& st = testsupport::teacherAtSchool(kTeacher, QDate(2026, 12, 15));
  st.OSERVER = std::make_unique<kit::db::Server>();
  st.OSERVER->setErrorHandler(log_.handler());
  ASSERT_TRUE(st.OSERVER->connect(db().params()));
  user_ = std::make_unique<testsupport::ScriptedUser>();
}

// Tears down in the reverse order of SetUp: the scripted user, then the shell state holding
// OSERVER, then the database.
void ExamTest::TearDown() {
  user_.reset();
  shell::resetState();
  DbTest::TearDown();
}

qlonglong ExamTest::insert(const QString& table, const QVariantMap& values) {
  return testsupport::insertRow(server(), table, values);
}

// FECHASIS is the working date that readBoards receives, so moving it moves the 45-day window of
// coming boards.
void ExamTest::today(const QDate& date) { shell::state().FECHASIS = date; }

// Appends one expected box to the scripted user; for a YesNo box, answer is the button the code
// under test receives.
void ExamTest::box(Box kind, const QString& text, const QString& caption, Answer answer) {
  user_->expectBox({.kind = kind, .text = text, .caption = caption, .answer = answer});
}

// Besides the parametros row (school year kYear, med and ter set), adds modality 0003 and three
// materias rows under decual L. Boards with materia L201 or L203 therefore resolve to MATEMÁTICA
// or BIOLOGÍA. more overrides only the parametros fields.
void ExamTest::school(const QString& code, const QString& name, const QVariantMap& more) {
  QVariantMap p{{QStringLiteral("codigo"), code},
                {QStringLiteral("colegio"), name},
                {QStringLiteral("c_lectivo"), kYear},
                {QStringLiteral("med"), true},
                {QStringLiteral("ter"), true}};
  // A key already among the defaults is replaced; any other key is added as a new column value.
  for (auto it = more.begin(); it != more.end(); ++it) p[it.key()] = it.value();
  insert(QStringLiteral("parametros"), p);
  insert(QStringLiteral("modali"), {{QStringLiteral("colegio"), code},
                                    {QStringLiteral("codigo"), QStringLiteral("0003")},
                                    {QStringLiteral("nombre"), QStringLiteral("BACHILLER")}});
  for (const auto& [c, n] : {std::pair{QStringLiteral("201"), QStringLiteral("MATEMÁTICA")},
                             std::pair{QStringLiteral("203"), QStringLiteral("BIOLOGÍA")},
                             std::pair{QStringLiteral("302"), QStringLiteral("DIDÁCTICA")}})
    insert(QStringLiteral("materias"), {{QStringLiteral("colegio"), code},
                                        {QStringLiteral("decual"), QStringLiteral("L")},
                                        {QStringLiteral("codigo"), c},
                                        {QStringLiteral("nombre"), n}});
}

void ExamTest::student(const QString& document, const QString& name, const QString& school) {
  insert(QStringLiteral("alumnos"), {{QStringLiteral("colegio"), school},
                                     {QStringLiteral("codigo"), document},
                                     {QStringLiteral("nombre"), name}});
}

// By default the board is published, has kTeacher as doc_1, is in the school year kYear and period
// 22026, and falls on 18-12-2026 at 08:00.
qlonglong ExamTest::board(const QVariantMap& values) {
  QVariantMap b{{QStringLiteral("colegio"), kSchool},
                {QStringLiteral("c_lectivo"), kYear},
                {QStringLiteral("turnoex"), 22026},
                {QStringLiteral("curso"), QStringLiteral("0101M0003M00")},
                {QStringLiteral("materia"), QStringLiteral("L201")},
                {QStringLiteral("condicion"), QStringLiteral("REG.")},
                {QStringLiteral("fecha"), QDate(2026, 12, 18)},
                {QStringLiteral("hora"), QStringLiteral("08:00")},
                {QStringLiteral("doc_1"), kTeacher},
                {QStringLiteral("informado"), true}};
  for (auto it = values.begin(); it != values.end(); ++it) b[it.key()] = it.value();
  return insert(QStringLiteral("horario_examen"), b);
}

// By default the record sits on act 101 with denacta 1 and permit 7. The counting tests change one
// of these per row to drop it from a board.
qlonglong ExamTest::exam(const QString& document, const QVariantMap& values) {
  QVariantMap e{{QStringLiteral("colegio"), kSchool},
                {QStringLiteral("codigo"), document},
                {QStringLiteral("curso"), QStringLiteral("0001010003M000001M")},
                {QStringLiteral("materia"), QStringLiteral("L201")},
                {QStringLiteral("turnoex"), 22026},
                {QStringLiteral("nroacta"), 101},
                {QStringLiteral("denacta"), 1},
                {QStringLiteral("nropermiso"), 7},
                {QStringLiteral("condicion"), QStringLiteral("REG.")}};
  for (auto it = values.begin(); it != values.end(); ++it) e[it.key()] = it.value();
  return insert(QStringLiteral("examenes"), e);
}

}  // namespace examstest
