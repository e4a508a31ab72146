#pragma once

#include <QDate>
#include <QString>
#include <QVariantMap>
#include <ostream>

#include "database.h"
#include "gradebook/selector.h"
#include "gradebook/sheet.h"

inline std::ostream& operator<<(std::ostream& os, const QString& text) { return os << '"' << text.toStdString() << '"'; }

// A school written row by row into the test database, with the program-wide
// state of a signed-in teacher whose connection is the shell's own, so the
// selector and the grade book run exactly as the program runs them.
namespace gradebooktest {

inline const QString kSchool = QStringLiteral("0001");
inline const QString kTeacher = QStringLiteral("20111222");
inline constexpr int kYear = 2026;
inline const QDate kToday(2026, 6, 15);

// Course keys and plan codes of the fixture: year 01, division 01, shift M.
QString courseKey(QChar level, const QString& modality = QStringLiteral("0003"), const QString& yearDivision = QStringLiteral("0101"));
QString planCode(QChar level);
// The grade rows' `curso`: plan code + division + shift.
QString sheetCourse(QChar level);
// "00000001" from 1.
QString doc(int n);

class SchoolTest : public testsupport::DbTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  kit::db::Server& central();  // the shell's connection

  // INSERT with the values exactly as given (texts keep their blanks); the new row id.
  qlonglong insert(const QString& table, const QVariantMap& values);

  void parameters(double nap = 6, bool cpz = false, int year = kYear, const QString& school = kSchool);
  void level(QChar letter, const QVariantMap& values = {}, const QString& school = kSchool);
  // The course of the level with its plan, its modality and the subjects of
  // the plan (codes, each with the catalogue name given).
  void course(QChar level, const QString& form, const std::vector<std::pair<QString, QString>>& subjects,
              const QString& school = kSchool);
  void subject(QChar kind, const QString& code, const QString& name, const QVariantMap& values = {},
               const QString& school = kSchool);
  // An enrolled, attending student of the course (cursado "0  ").
  void student(int n, const QString& name, const QString& sexo, const QString& clave,
               const QVariantMap& values = {}, const QString& school = kSchool);
  // A grade row of this year.
  qlonglong grade(QChar level, int student, const QString& materia, const QVariantMap& values = {},
                  const QString& school = kSchool);
  void assign(const QString& curso, const QString& materia, const QString& teacher = kTeacher,
              const QString& school = kSchool);
  void post(const QString& clave, const QVariant& fechabaja = QVariant(), const QString& teacher = kTeacher,
            const QString& school = kSchool);

  // A whole sheet: level, course, its subjects, `students` students with one
  // grade row each for `materia` (values by student number).
  void classOf(QChar level, const QString& form, int students, const QString& materia,
               const std::function<QVariantMap(int)>& values = {});

  // The selector line of a subject or a student, as the selector lists it.
  gradebook::SelectorLine subjectLine(QChar level, const QString& materia, const QString& school = kSchool);
  gradebook::SelectorLine studentLine(QChar level, int student, const QString& school = kSchool);
  // The teacher's assignments, as the selector reads them in mode 1.
  gradebook::Assignments assignments();
};

}  // namespace gradebooktest
