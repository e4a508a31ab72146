#pragma once

#include <QChar>
#include <QDate>
#include <QString>

// The codes of student records and how they read and show.
namespace students {

// Course key, 12 characters: grade year (1-2), division (3-4), shift (5),
// modality (6-9), level letter (10).
struct CourseKey {
  QString text;

  CourseKey() = default;
  explicit CourseKey(const QString& key) : text(key) {}
  QString padded() const { return text.leftJustified(12, u' ', true); }
  QString year() const { return padded().mid(0, 2); }
  int yearNumber() const { return year().trimmed().toInt(); }
  QString division() const { return padded().mid(2, 2); }
  QString shift() const { return padded().mid(4, 1); }
  QString modality() const { return padded().mid(5, 4); }
  QChar level() const { return padded().at(9); }
  // Division and shift (characters 3-5), the part a grade-row course adds to its plan.
  QString divisionAndShift() const { return padded().mid(2, 3); }
  bool isEmpty() const { return text.trimmed().isEmpty(); }

  // "01º '02' M 0003" as the student lists and the form show a course.
  QString label() const;
};

// Plan code, 15 characters: grade year (5-6), modality (7-10), level letter (11).
struct PlanCode {
  QString text;

  PlanCode() = default;
  explicit PlanCode(const QString& code) : text(code) {}
  QString padded() const { return text.leftJustified(15, u' ', true); }
  QString year() const { return padded().mid(4, 2); }
  int yearNumber() const { return year().trimmed().toInt(); }
  QString modality() const { return padded().mid(6, 4); }
  QChar level() const { return padded().at(10); }
  bool isEmpty() const { return text.trimmed().isEmpty(); }
};

// The `curso` of a grade row: the plan code and the course's division and shift.
QString gradeRowCourse(const PlanCode& plan, const CourseKey& course);

// The three status characters of a student (`cursado`): this year's
// enrolment, last year's outcome, this year's situation. A position the
// stored text lacks reads as a blank (the database kit trims).
struct Cursado {
  QString text;

  Cursado() = default;
  explicit Cursado(const QString& stored) : text(stored) {}
  QChar at(int position) const {
    return position >= 1 && position <= text.size() ? text.at(position - 1) : QChar(u' ');
  }
  bool enrolled() const { return at(1) == u'0'; }
};

// A document number: stored as 8 digits with leading zeros.
struct DocumentNumber {
  qlonglong number = 0;

  DocumentNumber() = default;
  explicit DocumentNumber(qlonglong n) : number(n) {}
  static DocumentNumber fromCode(const QString& code) { return DocumentNumber(code.trimmed().toLongLong()); }
  QString code() const { return QString::number(number).rightJustified(8, u'0'); }
  // "12.345.678": points after the second and the fifth digit of the 8.
  QString dotted() const;
};

// This year's status text (kind 1; at least 28 characters): `libre` is the
// date of the student's first libre novelty after the level's start (none:
// invalid). Last year's outcome (kind 2; at least 15 characters).
QString RETORBORA(const Cursado& cursado, int kind, const QDate& libre, int schoolYear);

// " 14 ": the age in whole years at the reference date, "----" for 0 or no
// birth date. A 29 February birthday is reached on 1 March in other years.
QString SACAEDAD(const QDate& birth, const QDate& reference);
// The age as a number ("----" counts as 0).
int ageNumber(const QString& sacaedad);

// "20-12345678-6": the CUIL of a document number (8 digits) and sex ("M"/"F").
QString CALCULACUIL(const QString& document, const QString& sex);

}  // namespace students
