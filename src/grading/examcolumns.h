#pragma once

#include <QChar>
#include <QString>
#include <QStringList>
#include <array>

#include "grading/context.h"

namespace grading {

class GradeRow;

// The texts of a secondary grade row that the exam columns read.
struct ExamColumnRow {
  QChar form;                    // the course's grading form
  QString bookFolio;             // element 34: book (1-5) and folio (6-8) of the exam record
  QString lastPeriod;            // element 42 under form T, 18 otherwise
  QString annual;                // element 19
  QString december;              // element 20
  QString finalText;             // element 25
  bool absent = false;           // element 23: absent at the December exam
  QString examDate;              // element 21, "dd-mm-yyyy"
  QString february;              // element 30
  QChar areaType = u' ';         // character 1 of element 28
  QString subject;               // characters 9-12 of element 24
  QString kind;                  // element 33
  std::array<QString, 3> conduct;  // elements 9, 17, 41

  static ExamColumnRow fromRow(const GradeRow& row, QChar form);
};

// The December (`december` true) or February column of a row of any grading
// form but A: the exam grade, "_____" (owed), "AUSEN" (absent) or five
// blanks. `planReferences` and `addedReferences` are the `referencia` values
// of the course's plan list and added-subjects list.
QString RETCAL(const Context& ctx, int schoolYear, const ExamColumnRow& row, bool december, const Modality& modality,
               const QStringList& planReferences, const QStringList& addedReferences);

// The "Coloq" (`december` true) or "Marzo" column of a grading-form-A row.
QString RETCALA(const Context& ctx, int schoolYear, const ExamColumnRow& row, bool december);

}  // namespace grading
