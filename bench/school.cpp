/*
 * Writes a generated school through the given Server and reads it back. setUp() comes before the
 * rest: it stores the level and form letters and the level, course and plan rows that assign(),
 * grade() and sheet() reuse. Every row goes through insert(), which turns a column map into one
 * server insert and returns the new sql_rowid. sheet() rereads grade rows by those ids and passes
 * each to the grade book's own row builder.
 */
#include "bench/school.h"

#include "gradebook/armamatrix.h"
#include "gradebook/opening.h"
#include "kit/db/server.h"
#include "shell/state.h"

namespace bench {

using grading::GradeRow;

// Zero-padded to eight digits: doc(123) is "00000123".
QString doc(int n) { return QStringLiteral("%1").arg(n, 8, 10, QChar(u'0')); }

School::School(kit::db::Server& server) : server_(server) {}

// Rows are written under whatever school the shell's state names, which need not equal kSchool.
QString School::code() const { return shell::state().CODI_COLEGIO; }

QString School::plan() const {
  QString p = kPlan;
  // Index 10 holds the level letter: level 'P' gives "0001010003P0000"; for 'M' the result equals
  // kPlan.
  p[10] = level_;
  return p;
}

void School::assign(const QString& materia) {
  insert(QStringLiteral("cargosnd"),
         {{QStringLiteral("colegio"), code()},
          {QStringLiteral("codigo"), kTeacher},
          {QStringLiteral("curso"), courseRow_.value(QStringLiteral("codigo")).toString()},
          {QStringLiteral("materia"), materia}});
}

qlonglong School::insert(const QString& table, const QVariantMap& values) {
  QStringList columns;
  QVariantList list;
  // QVariantMap iterates in key order, so columns and values are pushed in step and stay aligned.
  for (auto it = values.begin(); it != values.end(); ++it) {
    columns << it.key();
    list << it.value();
  }
  if (!server_.insert(table, columns, list)) return 0;
  return qlonglong(server_.lastInsertId());
}

kit::db::Record School::record(const QString& table, qlonglong id) {
  auto q = server_.query(u"SELECT * FROM " + table + u" WHERE sql_rowid=" + QString::number(id));
  return q->record();
}

void School::setUp(QChar level, QChar form, const std::vector<std::pair<QString, QString>>& areas,
                   const QVariantMap& levelValues) {
  level_ = level;
  form_ = form;
  // Defaults for the level row; levelValues override any of them or add columns.
  QVariantMap l{{QStringLiteral("colegio"), code()}, {QStringLiteral("codigo"), QString(level)},
                {QStringLiteral("final"), kYearEnd}, {QStringLiteral("inicio"), QDate(2024, 3, 1)},
                {QStringLiteral("p_reinc"), 25.0},   {QStringLiteral("orden"), QStringLiteral("A")}};
  for (auto it = levelValues.begin(); it != levelValues.end(); ++it) l[it.key()] = it.value();
  // Each row is read back after its insert, so levelRow_ and courseRow_ hold every column the
  // database stored.
  levelRow_ = record(QStringLiteral("niveles"), insert(QStringLiteral("niveles"), l));
  QString course = kCourse;
  // Index 9 of the course key is the level letter: "0102M0003M00" for 'M'.
  course[9] = level;
  courseRow_ =
      record(QStringLiteral("cursos"),
             insert(QStringLiteral("cursos"), {{QStringLiteral("colegio"), code()},
                                               {QStringLiteral("codigo"), course},
                                               {QStringLiteral("plan"), plan()},
                                               {QStringLiteral("actual"), 1},
                                               {QStringLiteral("forma_calificacion"), QString(form)}}));
  // Cleared so a second setUp starts a fresh plan; positions count 1, 2, 3 in the order areas
  // lists them.
  plan_.clear();
  int position = 0;
  for (const auto& [materia, areacon] : areas) {
    const qlonglong id = insert(QStringLiteral("m_plan"), {{QStringLiteral("colegio"), code()},
                                                           {QStringLiteral("codigo"), plan()},
                                                           {QStringLiteral("materia"), materia},
                                                           {QStringLiteral("posicion"), ++position}});
    // The kit trims what it writes; the area mark keeps its blanks.
    server_.execute(u"UPDATE m_plan SET areacon=" + kit::db::sqlLiteral(areacon, kit::db::SqlType::Memo) +
                    u" WHERE sql_rowid=" + QString::number(id));
    plan_.push_back(record(QStringLiteral("m_plan"), id));
  }
}

qlonglong School::student(int n, const QVariantMap& values) {
  QString course = kCourse;
  course[9] = level_;
  QVariantMap v{{QStringLiteral("colegio"), code()},
                {QStringLiteral("codigo"), doc(n)},
                {QStringLiteral("nombre"), QStringLiteral("ALUMNO, %1").arg(n)},
                {QStringLiteral("clave"), course}};
  for (auto it = values.begin(); it != values.end(); ++it) v[it.key()] = it.value();
  const qlonglong id = insert(QStringLiteral("alumnos"), v);
  // cursado keeps its blanks: the third character tells who attends.
  const QString cursado = values.value(QStringLiteral("cursado"), QStringLiteral("0  ")).toString();
  server_.execute(u"UPDATE alumnos SET cursado=" + kit::db::sqlLiteral(cursado, kit::db::SqlType::Memo) +
                  u" WHERE sql_rowid=" + QString::number(id));
  return id;
}

kit::db::Record School::studentRecord(int n) {
  auto q = server_.query(u"SELECT * FROM alumnos WHERE codigo=" + kit::db::sqlLiteral(doc(n)));
  return q->record();
}

qlonglong School::grade(const QString& table, int n, const QString& materia, const QVariantMap& values) {
  QVariantMap v{{QStringLiteral("colegio"), code()},
                {QStringLiteral("codigo"), doc(n)},
                {QStringLiteral("curso"), QString(plan() + kDivision)},
                {QStringLiteral("materia"), materia},
                {QStringLiteral("c_lectivo"), QVariant(kYear)}};
  for (auto it = values.begin(); it != values.end(); ++it) v[it.key()] = it.value();
  return insert(table, v);
}

gradebook::Sheet School::sheet(const QString& table, const std::vector<qlonglong>& ids,
                               gradebook::Sheet::View view) {
  gradebook::Sheet s;
  s.level = levelRow_;
  s.course = courseRow_;
  s.modality = kit::db::Record::make({{QStringLiteral("noredondeo"), false}});
  s.plan = plan_;
  s.form = form_;
  s.view = view;
  s.sheetCourse = plan() + kDivision;
  grading::AreaList areas;
  // Area rows are gathered only for the by-student view at level 'M', from medio rows whose
  // areaomodu is not blank.
  if (view == gradebook::Sheet::ByStudent && level_ == u'M') {
    for (qlonglong id : ids) {
      auto q = server_.query(u"SELECT * FROM medio WHERE sql_rowid=" + QString::number(id));
      if (!q->value(QStringLiteral("areaomodu")).trimmed().isEmpty()) grading::CARCARMODUW(areas, *q);
    }
  }
  s.areas = areas;
  const gradebook::RowRules rules{gradebook::contextFromState(), grading::modalityFrom(s.modality),
                                  grading::levelRowFrom(levelRow_), &s.areas, form_, {}};
  const bool bySubject = view == gradebook::Sheet::BySubject;
  for (qlonglong id : ids) {
    auto q = server_.query(u"SELECT * FROM " + table + u" WHERE sql_rowid=" + QString::number(id));
    const QString codigo = q->value(QStringLiteral("codigo")).toString();
    const QString materia = q->value(QStringLiteral("materia")).toString();
    const QString curso = q->value(QStringLiteral("curso")).toString();
    // curso splits at 15: "0001010003M000002M" yields "0001010003M0000" and "02M"; by subject the
    // two keys are 'A' plus the student code and the code, by student the subject twice.
    gradebook::ARMAMATRIXW(*q, s.rows, bySubject ? QString(u'A' + codigo) : materia, bySubject ? codigo : materia,
                           kit::db::Record(), level_, rules, curso.left(15), curso.mid(15, 3),
                           bySubject ? QStringLiteral("0  ") : QString());
    s.stored.keepCurrent(*q);
  }
  // The subject key comes from the first built row; with no rows it stays unset.
  if (!s.rows.empty()) s.subjectKey = s.rows.front().subject();
  return s;
}

}  // namespace bench
