/*
 * Reads a grade sheet from the server in two batched exchanges and can later rebuild its rows in
 * place. loadSheet's first batch reads what the selector line alone decides (school parameters,
 * level, course, subject catalogue, modality, the plan's subject lists and, by student, the
 * student) and writes the parameters into shell state; the second reads the grade rows and, by
 * subject, their students. Rows are built by ARMAMATRIXW with rules taken from shell state, so the
 * parameters must be stored before rulesOf runs. reloadRows reads the same rows again and replaces
 * each sheet row that matches by row id. Both depend on shell state still holding the school and
 * school year of the open sheet.
 */
#include "gradebook/opening.h"

#include <QHash>
#include <algorithm>

#include "gradebook/armamatrix.h"
#include "grading/absences.h"
#include "kit/db/server.h"
#include "kit/gui/text.h"
#include "shell/state.h"

namespace gradebook {

using kit::db::sqlLiteral;

// A snapshot of shell state at call time; NAP is turned from a double into hundredths here.
grading::Context contextFromState() {
  const shell::State& st = shell::state();
  grading::Context ctx;
  ctx.CODI_COLEGIO = st.CODI_COLEGIO;
  ctx.NAP = grading::Hundredths::fromDouble(st.NAP);
  ctx.CPZ = st.CPZ;
  ctx.FECHASIS = st.FECHASIS;
  ctx.C_LECTIVO = st.C_LECTIVO;
  return ctx;
}

QString nothingToShowText(View view) {
  return view == View::ByStudent ? QStringLiteral("No existen datos de Calificaciones del Alumno seleccionado...")
                                 : QStringLiteral("No existen datos de Calificaciones de la Asignatura seleccionada...");
}

// The key is padded to 12 so the fixed slices never run short. Example: "01B TMOD1P  " gives "01"
// + "º '" + "B" + "' " + "MOD1" + " " + "T" = "01º 'B' MOD1 T"; the four characters from index 5
// are the modality code also used in loadSheet.
QString courseText(const QString& courseKey) {
  const QString k = courseKey.leftJustified(12, u' ');
  return k.mid(0, 2).trimmed() + u"º '" + k.mid(2, 2).trimmed() + u"' " + k.mid(5, 4).trimmed() + u' ' + k.mid(4, 1);
}

// Each value is quoted by sqlLiteral and the results joined with commas; an empty list gives an
// empty string, so the callers only use it with at least one key.
QString literalList(const QStringList& values) {
  QStringList literals;
  for (const QString& v : values) literals << sqlLiteral(v);
  return literals.join(u',');
}

namespace {

// Conditions under which a grade row is listed, besides none.
QString listedConditions(QChar level) {
  // A row whose condition is null or empty is listed at every level in addition to these.
  switch (level.unicode()) {
    case u'I':
    case u'P': return QStringLiteral("'LIB.','EGPASE'");
    case u'M': return QStringLiteral("'REG.','LIB.','EGPASE','T.E.A.'");
    default: return QStringLiteral("'REG.','LIB.','CURSA','EGPASE','TRAY.','COLOQ.','T.E.A.'");
  }
}

// The sort letter that puts girls first ("F"), boys first ("M") or everyone
// alphabetically ("A", and any other order).
QChar sortLetter(const QString& orden, const QString& sexo) {
  // The letter is put before the student's name and the name sort then groups by it. With orden
  // "F" girls get 'A' and boys 'M', so girls come first; with "M" boys get 'A' and girls 'F', so
  // boys come first; otherwise everyone gets 'A'.
  const bool girl = sexo.trimmed() == u"F";
  if (orden == u"F") return girl ? u'A' : u'M';
  if (orden == u"M") return girl ? u'F' : u'A';
  return u'A';
}

// The rules the rows of a sheet are built with.
RowRules rulesOf(Sheet& sheet) {
  // rules.areas points into the sheet, so the rules must not be used after the sheet is gone or
  // reset.
  RowRules rules;
  rules.ctx = contextFromState();
  rules.modality = grading::modalityFrom(sheet.modality);
  rules.level = grading::levelRowFrom(sheet.level);
  rules.areas = &sheet.areas;
  rules.form = sheet.form;
  return rules;
}

// The absence counter of a sheet that grades by absences (level M, form E
// without learning outcomes), set into the rules; none otherwise.
std::shared_ptr<grading::AbsenceCounter> absenceCounter(kit::db::Server& server, QChar level, RowRules& rules) {
  // A counter exists only for level M, grading form E and a school without learning outcomes (CPZ
  // false).
  if (level != u'M' || rules.form != u'E' || rules.ctx.CPZ) return nullptr;
  auto absences = std::make_shared<grading::AbsenceCounter>(server, rules.ctx, rules.level);
  // The lambda holds its own share of the counter, so the rules keep it alive after this
  // function's pointer is dropped.
  rules.absences = [absences](const QString& student) { return (*absences)(student); };
  return absences;
}

}  // namespace

// A subject key is one kind character followed by a three-character code; "A12 " looks for decual
// "A" and codigo "12", both compared trimmed. The result points into `subjects` and stays valid
// only while that list is unchanged; null when nothing matches.
const kit::db::Record* findSubject(const kit::db::Records& subjects, const QString& key) {
  const QString kind = key.left(1);
  const QString code = key.mid(1, 3).trimmed();
  for (const kit::db::Record& r : subjects)
    if (r.value(QStringLiteral("decual")).trimmed() == kind &&
        r.value(QStringLiteral("codigo")).trimmed() == code)
      return &r;
  return nullptr;
}

Opening loadSheet(kit::db::Server& server, const SelectorLine& line, View view, const Assignments& assignments,
                  const QString& reportKind, Sheet& sheet) {
  shell::State& st = shell::state();
  const QString school = line.school;
  const QString schoolLiteral = sqlLiteral(school);

  // The school is set into shell state before anything is read and stays there even when the load
  // fails.
  st.CODI_COLEGIO = school;
  // Reset first so a failed load leaves no rows or records from an earlier sheet.
  sheet = Sheet();
  sheet.view = view;

  // The first exchange: every read that the selector line alone decides.
  // By student the course is the student's own, read inside the statements
  // that need it.
  const QString studentRow = u"FROM alumnos WHERE colegio=" + schoolLiteral + u" and codigo=" +
                             sqlLiteral(line.document) + u" LIMIT 1";
  // By student the course code is a subquery on the student's row, so the course is the student's
  // own, not the selector line's.
  const QString courseCode =
      view == View::ByStudent ? u"(SELECT clave " + studentRow + u')' : sqlLiteral(line.courseKey());
  // SQL SUBSTRING counts from 1, so position 6 for 4 characters is the same slice as mid(5, 4) by
  // subject.
  const QString modalityCode = view == View::ByStudent
                                   ? u"SUBSTRING(RPAD(" + courseCode + u",12,' '),6,4)"
                                   : sqlLiteral(line.courseKey().leftJustified(12, u' ').mid(5, 4));
  const QString planCode =
      u"(SELECT plan FROM cursos WHERE colegio=" + schoolLiteral + u" and codigo=" + courseCode + u" LIMIT 1)";
  QStringList first{
      u"SELECT c_lectivo,con_aprendizajes,apruebacon FROM parametros WHERE codigo=" + schoolLiteral + u" LIMIT 1",
      u"SELECT * FROM niveles WHERE colegio=" + schoolLiteral + u" and codigo=" + sqlLiteral(QString(line.level)) +
          u" LIMIT 1",
      u"SELECT codigo,plan,forma_calificacion FROM cursos WHERE colegio=" + schoolLiteral + u" and codigo=" +
          courseCode + u" LIMIT 1",
      u"SELECT * FROM materias WHERE colegio=" + schoolLiteral + u" ORDER BY decual,codigo",
      u"SELECT * FROM modali WHERE colegio=" + schoolLiteral + u" and codigo=" + modalityCode + u" LIMIT 1",
      // Both lists of the plan in one statement: the added subjects after
      // the plan's own, each in plan order.
      u"SELECT 1 AS lista,m.* FROM m_plan m WHERE m.colegio=" + schoolLiteral + u" and m.codigo=" + planCode +
          u" UNION ALL SELECT 2,a.* FROM a_plan a WHERE a.colegio=" + schoolLiteral + u" and a.codigo=" + planCode +
          u" ORDER BY lista,posicion,sql_rowid"};
  // The student statement is seventh in the batch (index 6), present only by student.
  if (view == View::ByStudent) first << u"SELECT codigo,clave,nombre " + studentRow;
  const auto read = server.batch(first);
  // A failed parameters read is a failure, an empty one means no grade rows, and only then are the
  // other reads checked.
  if (!read[0]->ok()) return Opening::Failed;
  const kit::db::Query& parameters = *read[0];
  if (parameters.isEmpty()) return Opening::NoGradeRows;
  for (const auto& q : read)
    if (!q->ok()) return Opening::Failed;
  // These values go into shell state because contextFromState, called by rulesOf below, reads them
  // from there.
  st.C_LECTIVO = parameters.value(QStringLiteral("c_lectivo")).toInt();
  st.CPZ = parameters.value(QStringLiteral("con_aprendizajes")).toBool();
  st.NAP = parameters.value(QStringLiteral("apruebacon")).toDouble();
  sheet.level = read[1]->record();
  sheet.course = read[2]->record();
  sheet.subjects = read[3]->records();
  sheet.modality = read[4]->record();
  // lista 1 rows are the plan's own subjects, every other value goes to the added list.
  for (const kit::db::Record& r : read[5]->records())
    (r.value(QStringLiteral("lista")).toInt() == 1 ? sheet.plan : sheet.added).push_back(r);

  QString courseKey = line.courseKey();
  if (view == View::ByStudent) {
    sheet.student = read[6]->record();
    courseKey = sheet.student.value(QStringLiteral("clave")).toString();
  } else {
    sheet.subjectKey = line.subjectKey();
  }
  // A non-blank reportKind overrides the course's grading form; the form is the first character,
  // or a blank when both are empty.
  const QString formText =
      reportKind.trimmed().isEmpty() ? sheet.course.value(QStringLiteral("forma_calificacion")).trimmed() : reportKind;
  sheet.form = formText.isEmpty() ? QChar(u' ') : formText.at(0);
  const QString key = courseKey.leftJustified(12, u' ');
  const QString plan = sheet.course.value(QStringLiteral("plan")).toString();

  // The level letter is the character at index 9 of the padded key; by student it comes from the
  // student's own key. An unknown level (no grade table) or a course not found gives NoGradeRows.
  const QChar levelLetter = key.at(9);
  const QString table = gradeTable(levelLetter);
  if (table.isEmpty() || sheet.course.isEmpty()) return Opening::NoGradeRows;
  // The plan is cut or padded to exactly 15 characters, then the three key characters from index 2
  // follow, giving the 18-character curso value that rows are later split into left(15) and
  // mid(15, 3).
  sheet.sheetCourse = plan.leftJustified(15, u' ', true) + key.mid(2, 3);
  sheet.courseText = courseText(key);

  QString which;
  if (view == View::BySubject) {
    which = u"materia=" + sqlLiteral(sheet.subjectKey);
  } else {
    which = u"codigo=" + sqlLiteral(line.document);
    if (levelLetter == u'I' || levelLetter == u'P') {
      // Only the teacher's own subjects of that course, at that school.
      QStringList keys;
      for (const Assignment& a : assignments)
        if (a.courseKey() == sheet.courseKey() && a.school == school && !keys.contains(a.subjectKey))
          keys << a.subjectKey;
      if (keys.isEmpty()) return Opening::NoGradeRows;
      which += u" and materia IN (" + literalList(keys) + u')';
    }
  }
  // The second exchange: the grade rows and, by subject, their students.
  const bool ordered = !(view == View::BySubject && levelLetter == u'M');
  const QString gradeRows = u" FROM " + table + u" WHERE colegio=" + schoolLiteral + u" and curso=" +
                            sqlLiteral(sheet.sheetCourse) + u" and c_lectivo=" + QString::number(st.C_LECTIVO) +
                            u" and (condicion IS NULL or condicion='' or condicion IN (" +
                            listedConditions(levelLetter) + u")) and " + which;
  QStringList second{u"SELECT *" + gradeRows + (ordered ? QStringLiteral(" ORDER BY posicion") : QString())};
  if (view == View::BySubject)
    second << u"SELECT codigo,sexo,nombre,clave,cursado FROM alumnos WHERE colegio=" + schoolLiteral +
                  u" and codigo IN (SELECT codigo" + gradeRows +
                  u") and borra=0 and SUBSTRING(cursado,3,1)=' ' ORDER BY codigo";
  auto rowsRead = server.batch(second);
  for (const auto& q : rowsRead)
    if (!q->ok()) return Opening::Failed;
  kit::db::Query* grades = rowsRead[0].get();
  if (grades->isEmpty()) return Opening::NoGradeRows;
  sheet.stored.keep(*grades);

  if (view == View::ByStudent && levelLetter == u'M') {
    // The query moves forward only in the else branch, so the loop ends only if CARCARMODUW moves
    // the query on past the rows it takes.
    for (grades->first(); !grades->eof();) {
      const QString kind = grades->value(QStringLiteral("numolet")).trimmed();
      if (!grades->value(QStringLiteral("areaomodu")).trimmed().isEmpty() && kind != u"L" && kind != u"A")
        grading::CARCARMODUW(sheet.areas, *grades);
      else
        grades->next();
    }
  }

  // Student records by code, for the name, sex and cursado of each grade row.
  QHash<QString, kit::db::Record> students;
  if (view == View::BySubject) {
    for (const kit::db::Record& r : rowsRead[1]->records())
      students.insert(r.value(QStringLiteral("codigo")).toString(), r);
    if (const kit::db::Record* s = findSubject(sheet.subjects, sheet.subjectKey)) sheet.subject = *s;
  }

  RowRules rules = rulesOf(sheet);
  // Grading form E without learning outcomes counts each student's absences:
  // the catalogue once and every student's absences in one statement.
  if (const auto absences = absenceCounter(server, levelLetter, rules)) {
    QStringList codes;
    if (view == View::BySubject) codes = students.keys();
    else codes << line.document;
    absences->prefetch(codes);
  }

  const QString orden = sheet.level.value(QStringLiteral("orden")).trimmed();
  // Rewinds the query after the level M pass above.
  for (grades->first(); !grades->eof(); grades->next()) {
    // Padded to 18 so the left(15) and mid(15, 3) split below never runs short.
    const QString curso = grades->value(QStringLiteral("curso")).toString().leftJustified(18, u' ');
    const QString codigo = grades->value(QStringLiteral("codigo")).toString();
    const QString materia = grades->value(QStringLiteral("materia")).toString();
    if (view == View::BySubject) {
      const auto s = students.constFind(codigo);
      // A grade row whose student was not listed by the second statement is left out of the sheet.
      if (s == students.constEnd()) continue;
      const QString name =
          sortLetter(orden, s->value(QStringLiteral("sexo")).toString()) + s->value(QStringLiteral("nombre")).toString();
      ARMAMATRIXW(*grades, sheet.rows, name, codigo, sheet.subject, levelLetter, rules, curso.left(15), curso.mid(15, 3),
                  s->value(QStringLiteral("cursado")).toString());
    } else {
      const kit::db::Record* subject = findSubject(sheet.subjects, materia);
      // A grade row whose subject is not in the catalogue is left out of the sheet.
      if (!subject) continue;
      ARMAMATRIXW(*grades, sheet.rows, subject->value(QStringLiteral("nombre")).toString(), materia, *subject,
                  levelLetter, rules, curso.left(15), curso.mid(15, 3), QString());
    }
  }
  if (view == View::BySubject)
    std::stable_sort(sheet.rows.begin(), sheet.rows.end(), [](const grading::GradeRow& a, const grading::GradeRow& b) {
      return kit::gui::compareSpanish(a.text(grading::element::name), b.text(grading::element::name)) < 0;
    });
  // Grade rows were read but every one was skipped: this is the one outcome EDITORS reports to the
  // user.
  return sheet.rows.empty() ? Opening::NothingToShow : Opening::Opened;
}

bool reloadRows(kit::db::Server& server, Sheet& sheet) {
  // An empty sheet has nothing to reload and counts as success.
  if (sheet.rows.empty()) return true;
  const shell::State& st = shell::state();
  const QChar levelLetter = sheet.levelLetter();
  const QString table = gradeTable(levelLetter);
  if (table.isEmpty()) return false;
  // The school comes from shell state, so it must still be the one the sheet was opened with.
  const QString schoolLiteral = sqlLiteral(st.CODI_COLEGIO);
  // The rows the sheet was opened with, under the same condition.
  QString which;
  if (sheet.view == View::BySubject) {
    which = u"materia=" + sqlLiteral(sheet.subjectKey);
  } else {
    which = u"codigo=" + sqlLiteral(sheet.rows.front().student());
    if (levelLetter == u'I' || levelLetter == u'P') {
      QStringList keys;
      for (const grading::GradeRow& r : sheet.rows)
        if (!keys.contains(r.subject())) keys << r.subject();
      which += u" and materia IN (" + literalList(keys) + u')';
    }
  }
  QStringList sql{u"SELECT * FROM " + table + u" WHERE colegio=" + schoolLiteral + u" and curso=" +
                  sqlLiteral(sheet.sheetCourse) + u" and c_lectivo=" + QString::number(st.C_LECTIVO) +
                  u" and (condicion IS NULL or condicion='' or condicion IN (" + listedConditions(levelLetter) +
                  u")) and " + which};
  RowRules rules = rulesOf(sheet);
  const auto absences = absenceCounter(server, levelLetter, rules);
  if (absences) {
    QStringList students;
    for (const grading::GradeRow& r : sheet.rows)
      if (!students.contains(r.student())) students << r.student();
    // The absence statements ride in the same batch after the grade rows, which is why their
    // results are taken from index 1.
    sql << absences->prefetchStatements(students);
  }
  const auto read = server.batch(sql);
  for (const auto& q : read)
    if (!q->ok()) return false;
  if (absences) absences->takePrefetch(read, 1);
  kit::db::Query& grades = *read[0];

  if (sheet.view == View::ByStudent && levelLetter == u'M') {
    // By student at level M the area list is rebuilt from scratch from the rows just read.
    sheet.areas = grading::AreaList();
    for (grades.first(); !grades.eof(); grades.next()) {
      const QString kind = grades.value(QStringLiteral("numolet")).trimmed();
      if (!grades.value(QStringLiteral("areaomodu")).trimmed().isEmpty() && kind != u"L" && kind != u"A")
        sheet.areas.append(grading::MedioValues::fromQuery(grades));
    }
  }
  // Maps each row id to its position on the sheet, so a stored row replaces the same row in place.
  QHash<qlonglong, size_t> index;
  for (size_t i = 0; i < sheet.rows.size(); ++i) index.insert(sheet.rows[i].rowId(), i);
  // Each row of the sheet rebuilt in its place from what is stored; a row
  // gone since stays as it was, a row added since waits for the sheet to be
  // opened again.
  for (grades.first(); !grades.eof(); grades.next()) {
    const auto at = index.constFind(grades.value(QStringLiteral("sql_rowid")).toLongLong());
    if (at == index.constEnd()) continue;
    grading::GradeRow& old = sheet.rows[*at];
    const kit::db::Record* subject = sheet.view == View::BySubject
                                         ? &sheet.subject
                                         : findSubject(sheet.subjects, grades.value(QStringLiteral("materia")).toString());
    // An empty record stands in for a subject missing from the catalogue, so the row is still
    // rebuilt.
    const kit::db::Record none;
    const QString curso = grades.value(QStringLiteral("curso")).toString().leftJustified(18, u' ');
    grading::GradeRows built;
    // Name, list key and cursado are taken from the old row, so the sort prefix and the row's
    // identity stay as they were.
    ARMAMATRIXW(grades, built, old.text(grading::element::name), old.text(grading::element::listKey),
                subject ? *subject : none, levelLetter, rules, curso.left(15), curso.mid(15, 3),
                old.text(grading::element::cursado));
    // When nothing is built the old row stays unchanged.
    if (built.empty()) continue;
    old = std::move(built.front());
    sheet.stored.keepCurrent(grades);
  }
  return true;
}

}  // namespace gradebook
