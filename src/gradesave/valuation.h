#pragma once

// The texts that the valuation dialogs of levels P and M share; not for use
// outside gradesave.

#include <QString>
#include <QStringList>
#include <array>

#include "gradesave/save.h"

namespace gradesave::detail {

// Where a grade-row layout keeps the valuation texts.
struct ValuationElements {
  std::array<int, 5>
      stage1;  // rasgos_1 to rasgos_5: contents, learning worked, achieved, in process, pending
  std::array<int, 5> stage2;  // rasgos_1pe to rasgos_5pe
  int ppi_1, ppi_texto_1, ppi_2, ppi_texto_2, sintesis;
};
const ValuationElements& primaryElements();
const ValuationElements& secondaryElements();

class Valuation {
 public:
  // Notes which shared texts (contents and learning worked of both stages)
  // the teacher changed, and starts an empty achieved text as the learning
  // worked where that changed.
  Valuation(Save& s, const QString& table, const ValuationElements& elements);

  bool only() const { return only_; }  // "only this student and subject" is ticked
  const QStringList& area() const { return area_; }
  // Whether the sheet's row takes part in the save.
  bool reaches(const grading::GradeRow& r) const;

  // The edited student's own texts: achieved, in process, pending, PPI, synthesis.
  void setStudentTexts(grading::GradeRow& r) const;
  // The shared texts that changed; the edited student keeps the achieved
  // texts just typed, classmates' follow the learning worked.
  void setSharedTexts(grading::GradeRow& r, bool editedStudent) const;
  // The text columns of a row.
  void addTextColumns(const grading::GradeRow& r, Columns& c) const;
  // The edited student's own texts from the dialog, for the student's other area subjects.
  void addAreaColumns(Columns& c) const;
  // The changed shared texts to the course's attending students.
  bool spread() const;
  // The columns spread() writes into a row: the changed shared texts and, in
  // a classmate's row, the achieved texts that follow them.
  QStringList spreadColumns(bool classmate) const;

 private:
  Save& s_;
  QString table_;
  const ValuationElements& e_;
  QStringList area_;
  QString subject_;
  bool only_;
  bool c1_, c2_, c3_, c4_;
};

}  // namespace gradesave::detail
