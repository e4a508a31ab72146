#pragma once

#include <QDate>
#include <QString>
#include <vector>

#include "kit/db/record.h"

namespace kit::db {
class Query;
class Server;
}

namespace students {

// One course of the staff member's student-records screen.
struct CourseLine {
  QString schoolName;  // `colegio` of `parametros`
  QString label;       // "01º 02 M-0003"
  QString key;         // course key
  QString school;      // school code
  QString city;        // the school's locality code
  int schoolYear = 0;
  int firstMonth = 0, lastMonth = 0;  // `mes_i_coop`, `mes_f_coop`
  bool hasParameters = false;         // the school has its `parametros` row
};

// The courses the staff member looks after: level I or P, or any course of
// school "0087"; ordered by school and course.
std::vector<CourseLine> readCourseLines(kit::db::Server& server, const QString& staff);

// One row of the student list.
struct StudentLine {
  QString number;      // "01"
  QString name;
  QString document;    // dotted
  QString enrolment;   // num_mat or 10 dashes
  QString fileNumber;  // legajo in 5 positions or 5 dashes
  QString birth;       // dd-mm-yyyy
  QString age;         // SACAEDAD at the working date
  QString start;       // fecing dd-mm-yyyy
  QString course;      // label of `clave`
  QString status;      // RETORBORA kind 1
  QString lastYear;    // RETORBORA kind 2
  QChar situation;     // position 3 of `cursado`
  int borra = 0;
  qlonglong rowId = 0;
};

// The `niveles` row of a school and level letter (first by `sql_rowid`).
kit::db::Record readLevel(kit::db::Server& server, const QString& school, QChar level);
// Its statement, for a batch, and the first row of a query (empty when none).
QString levelSql(const QString& school, QChar level);
kit::db::Record firstRecord(kit::db::Query& q);

// The ORDER BY of the student list by the level's `orden`.
QString listOrder(const QString& orden);

// RECARGALU's rows: the students of the course enrolled this year (cursado
// beginning "0"), with their libre dates read in one statement.
std::vector<StudentLine> readStudents(kit::db::Server& server, const QString& school, const QString& courseKey,
                                      const QDate& today, int schoolYear);

}  // namespace students
