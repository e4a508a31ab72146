#pragma once

#include <QDate>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <ostream>

#include "database.h"
#include "gradebook/sheet.h"
#include "gradeentry/frame.h"
#include "kit/db/server.h"

inline std::ostream& operator<<(std::ostream& os, const QString& text) { return os << '"' << text.toStdString() << '"'; }

// A school ("0001", school year 2026, pass mark 6) on the test server, with
// the program's connection open on it and the server's clock held at a
// chosen day, and helpers that add levels, courses, subjects, students and
// grade rows and open the grade book's sheet over them.
namespace entrytest {

inline const QString kSchool = QStringLiteral("0001");
inline constexpr int kYear = 2026;
inline const QString kTeacher = QStringLiteral("23444555");

// The level calendar the fixtures use: terms close on 05-06, 11-09 and
// 22-12; the year ends on 11-12.
inline const QDate kInicio(2026, 3, 2), kFinal(2026, 12, 11);
inline const QDate kCierre1(2026, 6, 5), kCierre2(2026, 9, 11), kCierre3(2026, 12, 22);

struct Course {
  QChar level;
  QString key;   // 12 characters
  QString plan;  // 15 characters
  QString curso() const { return plan + key.mid(2, 3); }
};

// A student's document number from a small number: 1 -> "00000001".
QString doc(int n);

class EntryTest : public testsupport::DbTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  qlonglong insert(const QString& table, const QVariantMap& values);
  void exec(const QString& sql);
  // The server's clock (NOW()) on the program's connection.
  void today(const QDate& date);

  // The level row of a letter with the fixture calendar (values override).
  void level(QChar letter, const QVariantMap& values = {});
  // A course of the level with its grading form and plan (grade year, division).
  Course course(QChar level, const QString& form, int year = 1, const QString& division = QStringLiteral("01"));
  // A subject of the catalogue ("L201") in the course's plan.
  void subject(const Course& c, const QString& materia, const QString& name, const QVariantMap& plan = {});
  // An enrolled student of the course; `cursado` keeps its blanks.
  qlonglong student(int n, const Course& c, const QString& cursado = QStringLiteral("0  "),
                    const QVariantMap& values = {});
  kit::db::Record studentRow(int n);
  // A grade row of the student and subject this school year.
  qlonglong grade(const Course& c, int n, const QString& materia, const QVariantMap& values = {});
  // The grade book's sheet of a subject (by subject) or of a student (by student).
  gradebook::Sheet sheetOf(const Course& c, const QString& materia, const QString& reportKind = QString());
  gradebook::Sheet sheetOfStudent(const Course& c, int n);
  // The opening of row `row` of a sheet as MODICALI makes it (the period from the clock's day).
  gradeentry::Opening opening(gradebook::Sheet& sheet, int row = 0);

  QString text(const QString& sql) { return db().text(sql); }
};

}  // namespace entrytest
