/*
 * Builds the test world for grade entry. SetUp opens the program's own connection in shell::state
 * (OSERVER), inserts the school's parametros and modality rows, and fixes the clock. The helpers
 * then insert levels, courses, catalogue and plan subjects, students and grade rows, and compose
 * the course and plan keys from the level, year and division. sheetOf and sheetOfStudent load the
 * grade book over those rows through gradebook::loadSheet, and opening goes through
 * gradeentry::decide. today() keeps the server's NOW() and FECHASIS on the same day.
 */
#include "fixture.h"

#include <stdexcept>

#include "gradebook/opening.h"
#include "gradebook/selector.h"
#include "gradeentry/modicali.h"
#include "kit/db/literal.h"
#include "program_state.h"
#include "shell/state.h"

namespace entrytest {

// Zero-pads to eight digits in base 10, so 12 becomes "00000012".
QString doc(int n) { return QStringLiteral("%1").arg(n, 8, 10, QChar(u'0')); }

void EntryTest::SetUp() {
  DbTest::SetUp();
  shell::State& st = testsupport::teacherAtSchool(kTeacher, QDate::currentDate(), kSchool, kYear);
  st.OSERVER = std::make_unique<kit::db::Server>();
  st.OSERVER->setErrorHandler(log_.handler());
  // A failed connect ends SetUp at once, because every later helper runs queries over this
  // connection.
  ASSERT_TRUE(st.OSERVER->connect(db().params()));
  // The schema holds the marker table, as the program's session finds it.
  st.OSERVER->setCommitMarkers(QStringLiteral("grabaciones"));
  insert(QStringLiteral("parametros"), {{QStringLiteral("codigo"), kSchool},
                                        {QStringLiteral("colegio"), QStringLiteral("ESCUELA DE PRUEBA")},
                                        {QStringLiteral("c_lectivo"), kYear},
                                        {QStringLiteral("apruebacon"), 6.0}});
  insert(QStringLiteral("modali"), {{QStringLiteral("colegio"), kSchool},
                                    {QStringLiteral("codigo"), QStringLiteral("0003")},
                                    {QStringLiteral("nombre"), QStringLiteral("BACHILLER")}});
  // Must come after connect, since it runs SET on the program's connection.
  today(QDate(2026, 5, 11));
}

void EntryTest::TearDown() {
  // The program state, which holds the connection made in SetUp, is reset before the base fixture
  // tears down.
  shell::resetState();
  DbTest::TearDown();
}

// QVariantMap iterates in key order, so columns and values stay paired by position; a failed
// insert is recorded as a test failure, but lastInsertId is still returned.
qlonglong EntryTest::insert(const QString& table, const QVariantMap& values) {
  QStringList columns;
  QVariantList list;
  for (auto it = values.begin(); it != values.end(); ++it) {
    columns << it.key();
    list << it.value();
  }
  EXPECT_TRUE(server().insert(table, columns, list)) << table;
  return qlonglong(server().lastInsertId());
}

void EntryTest::exec(const QString& sql) { EXPECT_TRUE(server().execute(sql)) << sql; }

void EntryTest::today(const QDate& date) {
  // In MySQL, SET timestamp is per session, so only this connection's NOW() moves, held at 10:00
  // of the day; FECHASIS is then set to match.
  ASSERT_TRUE(shell::OSERVER().execute(QStringLiteral("SET timestamp=UNIX_TIMESTAMP('") +
                                       date.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 10:00:00')")));
  shell::state().FECHASIS = date;
}

void EntryTest::level(QChar letter, const QVariantMap& values) {
  QVariantMap l{{QStringLiteral("colegio"), kSchool},        {QStringLiteral("codigo"), QString(letter)},
                {QStringLiteral("nombre"), QStringLiteral("NIVEL")},
                {QStringLiteral("orden"), QStringLiteral("A")}, {QStringLiteral("inicio"), kInicio},
                {QStringLiteral("final"), kFinal},           {QStringLiteral("cierre_fin_1"), kCierre1},
                {QStringLiteral("cierre_fin_2"), kCierre2},  {QStringLiteral("cierre_fin_3"), kCierre3},
                {QStringLiteral("p_reinc"), 25.0},           {QStringLiteral("si_conduct"), true}};
  // Caller values replace defaults by column name, for example {"cierre_fin_1", d} replaces
  // kCierre1.
  for (auto it = values.begin(); it != values.end(); ++it) l[it.key()] = it.value();
  insert(QStringLiteral("niveles"), l);
}

Course EntryTest::course(QChar level, const QString& form, int year, const QString& division) {
  const QString yy = QStringLiteral("%1").arg(year, 2, 10, QChar(u'0'));
  // Year 1, division "01", level 'P' gives key "0101M0003P00" and plan "0001010003P0000"; curso()
  // appends key.mid(2,3), "01M".
  Course c{level, yy + division + QStringLiteral("M0003") + level + QStringLiteral("00"),
           kSchool + yy + QStringLiteral("0003") + level + QStringLiteral("0000")};
  QVariantMap v{{QStringLiteral("colegio"), kSchool}, {QStringLiteral("codigo"), c.key}, {QStringLiteral("plan"), c.plan}};
  // With no form given, the column is left out of the insert.
  if (!form.isEmpty()) v[QStringLiteral("forma_calificacion")] = form;
  insert(QStringLiteral("cursos"), v);
  return c;
}

void EntryTest::subject(const Course& c, const QString& materia, const QString& name, const QVariantMap& plan) {
  // "L201" splits into decual "L" and codigo "201"; the catalogue row is inserted only once, but
  // the plan row on every call.
  const QString known = QStringLiteral("SELECT count(*) FROM materias WHERE decual=") + kit::db::sqlLiteral(materia.left(1)) +
                        QStringLiteral(" and codigo=") + kit::db::sqlLiteral(materia.mid(1, 3));
  if (db().scalar(known) == 0)
    insert(QStringLiteral("materias"), QVariantMap{{QStringLiteral("colegio"), kSchool},
                                                   {QStringLiteral("decual"), materia.left(1)},
                                                   {QStringLiteral("codigo"), materia.mid(1, 3)},
                                                   {QStringLiteral("nombre"), name},
                                                   {QStringLiteral("adicional"), QString(QStringLiteral("Aprendizaje de ") + name)},
                                                   {QStringLiteral("area"), 2}});
  QVariantMap p{{QStringLiteral("colegio"), kSchool}, {QStringLiteral("codigo"), c.plan},
                {QStringLiteral("materia"), materia.mid(1, 3)}, {QStringLiteral("posicion"), 1}};
  for (auto it = plan.begin(); it != plan.end(); ++it) p[it.key()] = it.value();
  insert(QStringLiteral("m_plan"), p);
}

qlonglong EntryTest::student(int n, const Course& c, const QString& cursado, const QVariantMap& values) {
  QVariantMap v{{QStringLiteral("colegio"), kSchool},
                {QStringLiteral("codigo"), doc(n)},
                {QStringLiteral("sexo"), QStringLiteral("F")},
                {QStringLiteral("nombre"), QStringLiteral("ALUMNA %1").arg(n)},
                {QStringLiteral("clave"), c.key}};
  for (auto it = values.begin(); it != values.end(); ++it) v[it.key()] = it.value();
  const qlonglong id = insert(QStringLiteral("alumnos"), v);
  // The kit trims what it writes: the status keeps its blanks this way.
  exec(QStringLiteral("UPDATE alumnos SET cursado=") + kit::db::sqlLiteral(cursado, kit::db::SqlType::Memo) +
       QStringLiteral(" WHERE sql_rowid=") + QString::number(id));
  return id;
}

kit::db::Record EntryTest::studentRow(int n) {
  return server().query(QStringLiteral("SELECT * FROM alumnos WHERE codigo=") + kit::db::sqlLiteral(doc(n)))->record();
}

qlonglong EntryTest::grade(const Course& c, int n, const QString& materia, const QVariantMap& values) {
  // The grade table depends on the level, so grade rows of different levels go to different
  // tables.
  const QString table = gradebook::gradeTable(c.level);
  QVariantMap v{{QStringLiteral("colegio"), kSchool},   {QStringLiteral("codigo"), doc(n)},
                {QStringLiteral("curso"), c.curso()},   {QStringLiteral("materia"), materia},
                {QStringLiteral("c_lectivo"), kYear}};
  for (auto it = values.begin(); it != values.end(); ++it) v[it.key()] = it.value();
  return insert(table, v);
}

gradebook::Sheet EntryTest::sheetOf(const Course& c, const QString& materia, const QString& reportKind) {
  gradebook::SelectorLine line;
  line.level = c.level;
  line.school = kSchool;
  line.key = c.key + materia;
  // Only sheetOf marks the line as a subject line.
  line.subjectLine = true;
  gradebook::Sheet sheet;
  // EXPECT rather than ASSERT, since the helper returns a value; a failed load returns an empty
  // sheet, which callers catch with their row-count checks.
  EXPECT_EQ(gradebook::loadSheet(shell::OSERVER(), line, gradebook::Sheet::BySubject, {}, reportKind, sheet),
            gradebook::Opening::Opened);
  return sheet;
}

gradebook::Sheet EntryTest::sheetOfStudent(const Course& c, int n) {
  gradebook::SelectorLine line;
  line.level = c.level;
  line.school = kSchool;
  line.key = c.key;
  line.document = doc(n);
  gradebook::Sheet sheet;
  EXPECT_EQ(gradebook::loadSheet(shell::OSERVER(), line, gradebook::Sheet::ByStudent, {}, QString(), sheet),
            gradebook::Opening::Opened);
  return sheet;
}

gradeentry::Opening EntryTest::opening(gradebook::Sheet& sheet, int row) {
  gradeentry::Decision d = gradeentry::decide(sheet, row);
  // Throws because a value-returning helper cannot use ASSERT; the message carries decide's
  // refusal text.
  if (d.outcome != gradeentry::Decision::Open)
    throw std::runtime_error("the row does not open: " + d.text.toStdString());
  return d.opening;
}

}  // namespace entrytest
