#pragma once

#include <QDate>
#include <QString>
#include <QVariantMap>
#include <utility>
#include <vector>

#include "gradebook/sheet.h"
#include "grading/context.h"
#include "grading/graderow.h"
#include "kit/db/record.h"

namespace kit::db {
class Server;
}

// A generated school: one course of one level with its plan, students and
// grade rows, written to a database and read back into a sheet by the grade
// book's own row builder. Used by the benchmarks and by the grade-saving tests.
namespace bench {

inline const QString kSchool = QStringLiteral("0001");
inline constexpr int kYear = 2024;
inline const QString kTeacher = QStringLiteral("20111222");
// Shaped as db/demo.sql stores them: the plan is the school, the grade year,
// the modality, the level letter (position 11) and "0000"; the course key the
// grade year, the division, the shift, the modality, the level letter
// (position 10) and "00".
inline const QString kPlan = QStringLiteral("0001010003M0000");
inline const QString kCourse = QStringLiteral("0102M0003M00");
inline const QString kDivision = QStringLiteral("02M");
inline const QDate kYearEnd(2024, 12, 6);

// A student's document number from a small number: 1 -> "00000001".
QString doc(int n);

class School {
 public:
  // Rows belong to the school being worked on (CODI_COLEGIO).
  explicit School(kit::db::Server& server);

  // One row; its sql_rowid (0 when the insert failed).
  qlonglong insert(const QString& table, const QVariantMap& values);
  kit::db::Record record(const QString& table, qlonglong id);

  // The level, the course and its plan; `areas` lists subject codes with their `areacon`.
  void setUp(QChar level, QChar form, const std::vector<std::pair<QString, QString>>& areas = {},
             const QVariantMap& levelValues = {});
  // An enrolled, attending student (cursado "0  ") unless said otherwise.
  qlonglong student(int n, const QVariantMap& values = {});
  kit::db::Record studentRecord(int n);
  // The signed-in teacher holds the subject of this course; `materia` is
  // the 3-character subject code ("101"), as db/demo.sql stores it.
  void assign(const QString& materia);
  // A grade row of the course this year, for student n and a subject key.
  qlonglong grade(const QString& table, int n, const QString& materia, const QVariantMap& values = {});
  // The sheet over those grade-table rows, in that order.
  gradebook::Sheet sheet(const QString& table, const std::vector<qlonglong>& ids,
                         gradebook::Sheet::View view = gradebook::Sheet::BySubject);

  const kit::db::Record& courseRow() const { return courseRow_; }
  const kit::db::Record& levelRow() const { return levelRow_; }
  // The plan of the level set up (kPlan with its level letter).
  QString plan() const;
  // The connection the school is written through.
  kit::db::Server& server() { return server_; }

 private:
  QString code() const;

  kit::db::Server& server_;
  QChar level_ = u'M';
  QChar form_ = u'T';
  kit::db::Record levelRow_;
  kit::db::Record courseRow_;
  kit::db::Records plan_;
};

}  // namespace bench
