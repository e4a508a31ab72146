/*
 * Reads from the database the courses a staff member looks after and the student list of one
 * course, turning each query row into a display-ready line struct. readCourseLines runs one joined
 * statement and copies each row's columns into a CourseLine. readStudents first reads the course
 * level's niveles row through readLevel, which pairs levelSql with firstRecord. That row's orden
 * picks the sort, and its inicio bounds a second statement for libre novelties, indexed by student
 * code. The enrolled students are then formatted one by one, each looking up its libre date in
 * that index.
 */
#include "students/list.h"

#include <QHash>

#include "kit/db/server.h"
#include "students/values.h"

namespace students {

using kit::db::sqlLiteral;

namespace {
// An invalid date, such as one read from a null column, gives an empty string; 2009-03-05 gives
// "05-03-2009".
QString shown(const QDate& d) { return d.isValid() ? d.toString(QStringLiteral("dd-MM-yyyy")) : QString(); }
}  // namespace

std::vector<CourseLine> readCourseLines(kit::db::Server& server, const QString& staff) {
  std::vector<CourseLine> lines;
  // The LEFT JOIN keeps courses whose school has no parametros row, with conparam false and those
  // fields null. The label is cut from the key: a key beginning "0102M0003" gives "01º 02 M-0003".
  auto q = server.query(
      u"SELECT p.colegio AS nomcole,CONCAT(SUBSTRING(c.curso,1,2),'º ',SUBSTRING(c.curso,3,2),' ',"
      u"SUBSTRING(c.curso,5,1),'-',SUBSTRING(c.curso,6,4)) AS etiqueta,c.curso,c.colegio,p.ciudad,p.c_lectivo,"
      u"p.mes_i_coop,p.mes_f_coop,p.codigo IS NOT NULL AS conparam FROM c_prece c LEFT JOIN parametros p "
      u"ON p.codigo=c.colegio WHERE c.codigo=" +
      sqlLiteral(staff) +
      u" AND (SUBSTRING(c.curso,10,1) IN ('I','P') OR c.colegio='0087') ORDER BY c.colegio,c.curso");
  // Checking isEmpty in the loop condition stops the walk at once on an empty result, before any
  // row is read.
  for (q->first(); !q->isEmpty() && !q->eof(); q->next()) {
    CourseLine l;
    l.schoolName = q->value(QStringLiteral("nomcole")).toString();
    l.label = q->value(QStringLiteral("etiqueta")).toString();
    l.key = q->value(QStringLiteral("curso")).toString();
    l.school = q->value(QStringLiteral("colegio")).toString();
    l.city = q->value(QStringLiteral("ciudad")).toString();
    l.schoolYear = q->value(QStringLiteral("c_lectivo")).toInt();
    l.firstMonth = q->value(QStringLiteral("mes_i_coop")).toInt();
    l.lastMonth = q->value(QStringLiteral("mes_f_coop")).toInt();
    l.hasParameters = q->value(QStringLiteral("conparam")).toBool();
    lines.push_back(l);
  }
  return lines;
}

QString levelSql(const QString& school, QChar level) {
  // Ordering by sql_rowid with LIMIT 1 picks the earliest row when a school has several rows for
  // one level letter.
  return u"SELECT * FROM niveles WHERE colegio=" + sqlLiteral(school) + u" AND codigo=" + sqlLiteral(QString(level)) +
         u" ORDER BY sql_rowid LIMIT 1";
}

kit::db::Record firstRecord(kit::db::Query& q) {
  // A failed or empty query yields a default-constructed Record instead of reading a row.
  if (!q.ok() || q.isEmpty()) return {};
  q.first();
  return q.record();
}

kit::db::Record readLevel(kit::db::Server& server, const QString& school, QChar level) {
  return firstRecord(*server.query(levelSql(school, level)));
}

QString listOrder(const QString& orden) {
  // Trimming lets a padded value such as "F " still match; any value other than F or M, including
  // empty, sorts by name alone.
  const QString o = orden.trimmed();
  if (o == u"F") return QStringLiteral("sexo,nombre");
  if (o == u"M") return QStringLiteral("sexo DESC,nombre");
  return QStringLiteral("nombre");
}

std::vector<StudentLine> readStudents(kit::db::Server& server, const QString& school, const QString& courseKey,
                                      const QDate& today, int schoolYear) {
  std::vector<StudentLine> lines;
  const CourseKey course(courseKey);
  const kit::db::Record level = readLevel(server, school, course.level());
  const QString s = sqlLiteral(school);
  // The same condition filters both the main list and the novelty subquery, so both see the same
  // set of students.
  const QString enrolled = u"colegio=" + s + u" AND clave=" + sqlLiteral(courseKey) + u" AND cursado LIKE '0%'";
  auto q = server.query(u"SELECT codigo,nombre,num_mat,legajo,fechanaci,fecing,clave,cursado,borra,sql_rowid "
                        u"FROM alumnos WHERE " +
                        enrolled + u" ORDER BY " + listOrder(level.value(QStringLiteral("orden")).toString()));
  // The first libre novelty after the level's start of each student listed.
  const QDate inicio = level.value(QStringLiteral("inicio")).toDate();
  // With no valid inicio, no date bound is added and every libre novelty of the enrolled students
  // counts.
  const QString after = inicio.isValid() ? u" AND n.fecha>" + sqlLiteral(inicio) : QString();
  auto libre = server.query(u"SELECT n.codigo,n.fecha FROM novealu n WHERE n.colegio=" + s + u" AND n.libre<>0" +
                            after + u" AND n.codigo IN (SELECT codigo FROM alumnos WHERE " + enrolled +
                            u") ORDER BY n.sql_rowid");
  QHash<QString, QDate> libreOf;
  for (libre->first(); !libre->isEmpty() && !libre->eof(); libre->next()) {
    const QString code = libre->value(QStringLiteral("codigo")).trimmed();
    // Rows arrive in sql_rowid order and only the first per code is kept, so the earliest-inserted
    // novelty wins; codes are trimmed to match the trimmed codes read from alumnos.
    if (!libreOf.contains(code)) libreOf.insert(code, libre->value(QStringLiteral("fecha")).toDate());
  }
  int n = 0;
  for (q->first(); !q->isEmpty() && !q->eof(); q->next()) {
    StudentLine l;
    const QString code = q->value(QStringLiteral("codigo")).trimmed();
    const Cursado cursado(q->value(QStringLiteral("cursado")).toString());
    // Numbers follow the display order: 1 gives "01", 12 gives "12"; rightJustified does not
    // truncate, so 100 stays "100".
    l.number = QString::number(++n).rightJustified(2, u'0');
    l.name = q->value(QStringLiteral("nombre")).toString();
    l.document = DocumentNumber::fromCode(code).dotted();
    const QString mat = q->value(QStringLiteral("num_mat")).trimmed();
    l.enrolment = mat.isEmpty() ? QString(10, u'-') : mat;
    const int legajo = q->value(QStringLiteral("legajo")).toInt();
    // A legajo of 0, which is also what a null or non-numeric value converts to, shows five
    // dashes; 42 shows "   42".
    l.fileNumber = legajo == 0 ? QString(5, u'-') : QString::number(legajo).rightJustified(5, u' ');
    const QDate birth = q->value(QStringLiteral("fechanaci")).toDate();
    l.birth = shown(birth);
    l.age = SACAEDAD(birth, today);
    l.start = shown(q->value(QStringLiteral("fecing")).toDate());
    l.course = CourseKey(q->value(QStringLiteral("clave")).toString()).label();
    // A student with no libre novelty gets a null QDate from the hash.
    l.status = RETORBORA(cursado, 1, libreOf.value(code), schoolYear);
    l.lastYear = RETORBORA(cursado, 2, QDate(), schoolYear);
    l.situation = cursado.at(3);
    l.borra = q->value(QStringLiteral("borra")).toInt();
    l.rowId = q->value(QStringLiteral("sql_rowid")).toLongLong();
    lines.push_back(l);
  }
  return lines;
}

}  // namespace students
