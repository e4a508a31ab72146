#pragma once

#include <QString>
#include <QVariantMap>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <utility>
#include <vector>

#include "bench/school.h"
#include "database.h"
#include "gradebook/sheet.h"
#include "gradesave/working.h"
#include "grading/graderow.h"
#include "kit/db/server.h"
#include "scripted_user.h"

inline std::ostream& operator<<(std::ostream& os, const QString& text) {
  return os << '"' << text.toStdString() << '"';
}

// Grade-saving tests run on the benchmarks' generated school, written to
// the test database and loaded back the way the grade book holds it, so
// every save starts from rows the database really has.
namespace savetest {

using bench::doc;
using bench::kCourse;
using bench::kDivision;
using bench::kPlan;
using bench::kSchool;
using bench::kTeacher;
using bench::kYear;
using bench::kYearEnd;

class SaveTest : public testsupport::DbTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The generated school on the test connection.
  qlonglong insert(const QString& table, const QVariantMap& values) {
    const qlonglong id = school_->insert(table, values);
    EXPECT_NE(id, 0) << table;
    return id;
  }
  kit::db::Record record(const QString& table, qlonglong id) { return school_->record(table, id); }
  void school(QChar level, QChar form, const std::vector<std::pair<QString, QString>>& areas = {},
              const QVariantMap& levelValues = {}) {
    school_->setUp(level, form, areas, levelValues);
  }
  qlonglong student(int n, const QVariantMap& values = {}) { return school_->student(n, values); }
  kit::db::Record studentRecord(int n) { return school_->studentRecord(n); }
  qlonglong grade(const QString& table, int n, const QString& materia, const QVariantMap& values = {}) {
    return school_->grade(table, n, materia, values);
  }
  gradebook::Sheet sheet(const QString& table, const std::vector<qlonglong>& ids,
                         gradebook::Sheet::View view = gradebook::Sheet::BySubject) {
    return school_->sheet(table, ids, view);
  }

  // GRABATOR on the test connection, the boxes answered as given.
  bool save(gradebook::Sheet& sheet, int row, gradesave::WorkingLists& lists, int studentNo,
            std::vector<testsupport::ExpectedBox> boxes = {});

  // Everything in the tables a save writes, to compare before and after.
  std::vector<QStringList> snapshot();
  QString value(const QString& table, qlonglong id, const QString& column);

  std::unique_ptr<bench::School> school_;
};

// The working lists sized as a dialog hands them over.
gradesave::WorkingLists lists();
const QStringList& primaryScale();                           // the level P choices
const QStringList& conductScale();                           // the level M conduct marks
int position(const QStringList& list, const QString& text);  // 1-based

// Element by element, so a failed save is seen to leave the rows alone.
bool sameRows(const grading::GradeRows& a, const grading::GradeRows& b);

}  // namespace savetest
