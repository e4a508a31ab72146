/*
 * Writes a test school into the database one row at a time and prepares the program-wide state of
 * a signed-in teacher around each test. SetUp signs kTeacher in at kToday, clears features and
 * hooks, and moves the test's connection into the shell state, so central() and the code under
 * test use one connection. Every row builder goes through insert, starting from default columns
 * that the caller's map may override or extend. The key helpers (courseKey, planCode, sheetCourse,
 * doc) let rows written by course, student, grade and assign refer to one another. classOf chains
 * the builders in the order a one-subject sheet needs.
 */
#include "school.h"

#include "program_state.h"

#include "gradebook/hooks.h"
#include "gradebook/opening.h"
#include "kit/db/server.h"
#include "shell/features.h"
#include "shell/state.h"

namespace gradebooktest {

// Year-division, 'M', modality, level, "00": with the defaults, level 'M' gives "0101" + "M" +
// "0003" + "M" + "00" = "0101M0003M00".
QString courseKey(QChar level, const QString& modality, const QString& yearDivision) {
  return yearDivision + u'M' + modality + level + u"00";
}

// For level 'M' this gives "0001010003M0000".
QString planCode(QChar level) { return u"0001010003" + QString(level) + u"0000"; }

// Adds "01M" to the plan code, so level 'M' gives "0001010003M000001M"; grade rows use this form,
// not courseKey.
QString sheetCourse(QChar level) { return planCode(level) + u"01M"; }

// Zero-padded to eight digits, so 42 gives "00000042"; arg does not cut numbers longer than the
// width.
QString doc(int n) { return QStringLiteral("%1").arg(n, 8, 10, QChar(u'0')); }

// The base setup runs first, then the teacher state is built and features and hooks are cleared
// before the test writes any rows. After the move, the connection lives in the shell state and
// central() reaches it there.
void SchoolTest::SetUp() {
  DbTest::SetUp();
  shell::State& st = testsupport::teacherAtSchool(kTeacher, kToday);
  shell::clearFeatures();
  gradebook::resetHooks();
  // leftJustified pads the name with blanks to 30 characters without cutting it; the dialog title
  // in the selector tests shows it trimmed.
  st.OMAIN->mPROFE = QStringLiteral("GÓMEZ, MARÍA LAURA").leftJustified(30);
  st.OSERVER = std::move(server_);
}

// Runs SetUp's steps in reverse: hooks and features are reset before the shell state is, and the
// base teardown comes last.
void SchoolTest::TearDown() {
  gradebook::resetHooks();
  shell::clearFeatures();
  shell::resetState();
  DbTest::TearDown();
}

kit::db::Server& SchoolTest::central() { return shell::OSERVER(); }

// Columns and literals are built in the same loop, so they stay paired in QVariantMap key order
// (sorted by key, not by insertion). The id comes from LAST_INSERT_ID on the same connection, so
// it belongs to this INSERT.
qlonglong SchoolTest::insert(const QString& table, const QVariantMap& values) {
  QStringList columns, literals;
  for (auto it = values.begin(); it != values.end(); ++it) {
    columns << it.key();
    literals << kit::db::sqlLiteral(it.value());
  }
  // Table and column names are joined in as given; only the values pass through sqlLiteral.
  db().exec(u"INSERT INTO " + table + u" (" + columns.join(u',') + u") VALUES (" + literals.join(u',') + u')');
  return db().scalar(QStringLiteral("SELECT LAST_INSERT_ID()"));
}

// The cpz flag is stored as 1 or 0.
void SchoolTest::parameters(double nap, bool cpz, int year, const QString& school) {
  insert(QStringLiteral("parametros"), {{QStringLiteral("codigo"), school},
                                        {QStringLiteral("c_lectivo"), year},
                                        {QStringLiteral("apruebacon"), nap},
                                        {QStringLiteral("con_aprendizajes"), cpz ? 1 : 0}});
}

// Defaults place the school year in kYear from March 2 to December 11, with term closings on June
// 5, September 11 and December 22.
void SchoolTest::level(QChar letter, const QVariantMap& values, const QString& school) {
  QVariantMap v{{QStringLiteral("colegio"), school},
                {QStringLiteral("codigo"), QString(letter)},
                {QStringLiteral("nombre"), QString(u"NIVEL " + QString(letter))},
                {QStringLiteral("nomabrevia"), QString(u"ESCUELA " + school + u' ' + letter)},
                {QStringLiteral("orden"), QStringLiteral("A")},
                {QStringLiteral("inicio"), QDate(kYear, 3, 2)},
                {QStringLiteral("final"), QDate(kYear, 12, 11)},
                {QStringLiteral("cierre_fin_1"), QDate(kYear, 6, 5)},
                {QStringLiteral("cierre_fin_2"), QDate(kYear, 9, 11)},
                {QStringLiteral("cierre_fin_3"), QDate(kYear, 12, 22)},
                {QStringLiteral("p_reinc"), 15}};
  // Keys from the caller replace a default or add a column; subject, student and grade merge their
  // values the same way.
  for (auto it = values.begin(); it != values.end(); ++it) v[it.key()] = it.value();
  insert(QStringLiteral("niveles"), v);
}

// Writes the course, a modality row, and then, for each pair, a catalogue subject and a plan row
// that ties it to planCode(level).
void SchoolTest::course(QChar level, const QString& form, const std::vector<std::pair<QString, QString>>& subjects,
                        const QString& school) {
  insert(QStringLiteral("cursos"), {{QStringLiteral("colegio"), school},
                                    {QStringLiteral("codigo"), courseKey(level)},
                                    {QStringLiteral("plan"), planCode(level)},
                                    {QStringLiteral("forma_calificacion"), form}});
  insert(QStringLiteral("modali"), {{QStringLiteral("colegio"), school},
                                    {QStringLiteral("codigo"), QStringLiteral("0003")},
                                    {QStringLiteral("nombre"), QStringLiteral("BACHILLER")}});
  // Plan positions count from 1 in the order of the pairs: ++position gives the first subject
  // position 1.
  int position = 0;
  for (const auto& [code, name] : subjects) {
    // Subjects of kindergarten ('I') are catalogued with kind 'I'; those of every other level with
    // kind 'L'.
    subject(level == u'I' ? u'I' : u'L', code, name, {}, school);
    insert(QStringLiteral("m_plan"), {{QStringLiteral("colegio"), school},
                                      {QStringLiteral("codigo"), planCode(level)},
                                      {QStringLiteral("materia"), code},
                                      {QStringLiteral("posicion"), ++position},
                                      {QStringLiteral("referencia"), code}});
  }
}

void SchoolTest::subject(QChar kind, const QString& code, const QString& name, const QVariantMap& values,
                         const QString& school) {
  QVariantMap v{{QStringLiteral("colegio"), school},
                {QStringLiteral("decual"), QString(kind)},
                {QStringLiteral("codigo"), code},
                {QStringLiteral("nombre"), name}};
  for (auto it = values.begin(); it != values.end(); ++it) v[it.key()] = it.value();
  insert(QStringLiteral("materias"), v);
}

// Defaults enrol the student with cursado "0  " and borra 0; clave is the course key the student
// belongs to.
void SchoolTest::student(int n, const QString& name, const QString& sexo, const QString& clave,
                         const QVariantMap& values, const QString& school) {
  QVariantMap v{{QStringLiteral("colegio"), school},      {QStringLiteral("codigo"), doc(n)},
                {QStringLiteral("nombre"), name},          {QStringLiteral("sexo"), sexo},
                {QStringLiteral("clave"), clave},          {QStringLiteral("cursado"), QStringLiteral("0  ")},
                {QStringLiteral("borra"), 0}};
  for (auto it = values.begin(); it != values.end(); ++it) v[it.key()] = it.value();
  insert(QStringLiteral("alumnos"), v);
}

// The row's posicion is the student number, and the table is whichever gradebook::gradeTable names
// for the level. Returns the new row's id.
qlonglong SchoolTest::grade(QChar level, int student, const QString& materia, const QVariantMap& values,
                            const QString& school) {
  QVariantMap v{{QStringLiteral("colegio"), school},
                {QStringLiteral("codigo"), doc(student)},
                {QStringLiteral("curso"), sheetCourse(level)},
                {QStringLiteral("materia"), materia},
                {QStringLiteral("posicion"), student},
                {QStringLiteral("c_lectivo"), kYear}};
  for (auto it = values.begin(); it != values.end(); ++it) v[it.key()] = it.value();
  return insert(gradebook::gradeTable(level), v);
}

void SchoolTest::assign(const QString& curso, const QString& materia, const QString& teacher, const QString& school) {
  insert(QStringLiteral("cargosnd"), {{QStringLiteral("colegio"), school},
                                      {QStringLiteral("codigo"), teacher},
                                      {QStringLiteral("curso"), curso},
                                      {QStringLiteral("materia"), materia}});
}

void SchoolTest::post(const QString& clave, const QVariant& fechabaja, const QString& teacher, const QString& school) {
  QVariantMap v{{QStringLiteral("colegio"), school}, {QStringLiteral("codigo"), teacher}, {QStringLiteral("clave"), clave}};
  // With no date, fechabaja is left out of the INSERT, so the column takes the table's default.
  if (!fechabaja.isNull()) v.insert(QStringLiteral("fechabaja"), fechabaja);
  insert(QStringLiteral("cargos"), v);
}

// materia carries its kind letter first: "L201" catalogues subject "201" named "ASIGNATURA L201".
// Grade rows keep the full "L201", and the assignment uses "201".
void SchoolTest::classOf(QChar lvl, const QString& form, int students, const QString& materia,
                         const std::function<QVariantMap(int)>& values) {
  parameters();
  level(lvl);
  course(lvl, form, {{materia.mid(1), QString(u"ASIGNATURA " + materia)}});
  // Students are numbered from 1: odd numbers are "F" and even ones "M", and each name is
  // zero-padded, so student 7 is "ALUMNO 007".
  for (int n = 1; n <= students; ++n) {
    student(n, QStringLiteral("ALUMNO %1").arg(n, 3, 10, QChar(u'0')), n % 2 ? QStringLiteral("F") : QStringLiteral("M"),
            courseKey(lvl));
    grade(lvl, n, materia, values ? values(n) : QVariantMap{});
  }
  assign(courseKey(lvl), materia.mid(1));
}

// The key is the course key followed by materia, and labelKey is the course label followed by
// materia, with no separator.
gradebook::SelectorLine SchoolTest::subjectLine(QChar level, const QString& materia, const QString& school) {
  gradebook::SelectorLine line;
  line.courseLabel = gradebook::courseLabel(courseKey(level));
  line.level = level;
  line.school = school;
  line.key = courseKey(level) + materia;
  line.labelKey = line.courseLabel + materia;
  line.subjectLine = true;
  return line;
}

// Unlike a subject line, the key is the course key alone; the student is named by document.
gradebook::SelectorLine SchoolTest::studentLine(QChar level, int student, const QString& school) {
  gradebook::SelectorLine line;
  line.courseLabel = gradebook::courseLabel(courseKey(level));
  line.document = doc(student);
  line.level = level;
  line.school = school;
  line.key = courseKey(level);
  return line;
}

// EXPECT_TRUE, not ASSERT, so a failed load still returns whatever the selector holds.
gradebook::Assignments SchoolTest::assignments() {
  gradebook::Selector selector(central(), gradebook::Mode::Grades, kTeacher, kYear);
  EXPECT_TRUE(selector.loadAssignments());
  return selector.assignments();
}

}  // namespace gradebooktest
