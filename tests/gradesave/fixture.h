#pragma once

#include <QString>
#include <QVariantMap>
#include <initializer_list>
#include <ostream>
#include <utility>
#include <vector>

#include "database.h"
#include "gradebook/sheet.h"
#include "gradesave/working.h"
#include "grading/graderow.h"
#include "kit/db/server.h"
#include "scripted_user.h"

inline std::ostream& operator<<(std::ostream& os, const QString& text) { return os << '"' << text.toStdString() << '"'; }

// A school with one course of one level, students and their grade rows,
// written to the test database and loaded back the way the grade book holds
// them, so every save starts from rows the database really has.
namespace savetest {

inline const QString kSchool = QStringLiteral("0001");
inline constexpr int kYear = 2024;
inline const QString kTeacher = QStringLiteral("20111222");
inline const QString kPlan = QStringLiteral("PL0000000M00001");  // the level letter at position 11
inline const QString kCourse = QStringLiteral("0102M0003M01");
inline const QString kDivision = QStringLiteral("02M");
inline const QDate kYearEnd(2024, 12, 6);

// A student's document number from a small number: 1 -> "00000001".
QString doc(int n);

class SaveTest : public testsupport::DbTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  qlonglong insert(const QString& table, const QVariantMap& values);
  kit::db::Record record(const QString& table, qlonglong id);

  // The level, course and plan; `areas` maps subject codes to their `areacon`.
  void school(QChar level, QChar form, const std::vector<std::pair<QString, QString>>& areas = {},
              const QVariantMap& levelValues = {});
  // An enrolled, attending student (cursado "0  ") unless said otherwise.
  qlonglong student(int n, const QVariantMap& values = {});
  kit::db::Record studentRecord(int n);

  // A grade row of the course this year, for student n and subject key.
  qlonglong grade(const QString& table, int n, const QString& materia, const QVariantMap& values = {});
  // The sheet over the given grade-table rows, in that order.
  gradebook::Sheet sheet(const QString& table, const std::vector<qlonglong>& ids,
                         gradebook::Sheet::View view = gradebook::Sheet::BySubject);

  // GRABATOR on the test connection, the boxes answered as given.
  bool save(gradebook::Sheet& sheet, int row, gradesave::WorkingLists& lists, int studentNo,
            std::vector<testsupport::ExpectedBox> boxes = {});

  // Everything in the tables a save writes, to compare before and after.
  std::vector<QStringList> snapshot();
  QString value(const QString& table, qlonglong id, const QString& column);

  QChar level_ = u'M';
  QChar form_ = u'T';
  kit::db::Record levelRow_;
  kit::db::Record courseRow_;
  kit::db::Records plan_;
};

// The working lists sized as a dialog hands them over.
gradesave::WorkingLists lists();
const QStringList& primaryScale();  // the level P choices
const QStringList& conductScale();  // the level M conduct marks
int position(const QStringList& list, const QString& text);  // 1-based

// Element by element, so a failed save is seen to leave the rows alone.
bool sameRows(const grading::GradeRows& a, const grading::GradeRows& b);

// The grade row of a grade-table row as the grade book builds it.
grading::GradeRow loadRow(kit::db::Server& server, QChar level, QChar form, const QString& table, qlonglong id,
                          const grading::AreaList& areas = {});

}  // namespace savetest
