#pragma once

#include <QDate>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <ostream>

#include "database.h"
#include "scripted_user.h"

inline std::ostream& operator<<(std::ostream& os, const QString& text) {
  return os << '"' << text.toStdString() << '"';
}

namespace examstest {

using testsupport::Answer;
using testsupport::Box;
using testsupport::DialogDriver;

inline const QString kSchool = QStringLiteral("0001");
inline const QString kTeacher = QStringLiteral("23444555");
inline const QString kOther = QStringLiteral("20111222");
inline constexpr int kYear = 2026;

// The program's own connection (shell::OSERVER) on the test database, the
// teacher signed in at the working date, and a scripted user.
class ExamTest : public testsupport::DbTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  qlonglong insert(const QString& table, const QVariantMap& values);
  void today(const QDate& date);
  void box(Box kind, const QString& text, const QString& caption = QString(),
           Answer answer = Answer::Default);

  // A school with levels M and T (parametros), its modality 0003 and subjects.
  void school(const QString& code = kSchool, const QString& name = QStringLiteral("ESCUELA NORMAL"),
              const QVariantMap& more = {});
  // A student of the school.
  void student(const QString& document, const QString& name, const QString& school = kSchool);
  // A board of the teacher (the other roles by the other teacher unless given).
  qlonglong board(const QVariantMap& values);
  // An exam row of a student.
  qlonglong exam(const QString& document, const QVariantMap& values);

  std::unique_ptr<testsupport::ScriptedUser> user_;
};

}  // namespace examstest
