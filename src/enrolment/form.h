#pragma once

#include <QString>
#include <functional>

// The enabling rules of the enrolment dialog, without widgets: the view
// copies `enabled` and `visible` onto its controls after every change.
namespace enrolment {

struct FormModel {
  // At opening.
  bool feeRowsExist = false;
  bool hasOwed = false;
  // The enrolment fee may be charged: always without fee rows; with the rows
  // a cancellation kept, while none of them is its charge.
  bool enrolmentFeeOpen = true;
  // With the rows a cancellation kept, the member's category is no longer
  // listed: the category list opens to choose the one charged.
  bool chooseCategory = false;
  // State.
  bool fees = false;   // 110 "Ingresa cuota?"
  bool pays = false;   // 114 "Debe abonar matrícula?"
  bool paid = false;   // 115 "Pagó la matrícula?"
  qlonglong amountHundredths = 0;  // 116
  int course = 0;      // combo 106: 0 the blank entry
  QChar level;         // of the chosen course
  bool planHasAlternatives = false;

  void setFees(bool on) {
    fees = on;
    if (!on) amountHundredths = 0;
  }
  void setPays(bool on) {
    pays = on;
    if (!on) amountHundredths = 0;
  }
  // A course was chosen (position in the combo) and the promotion rules
  // accepted it or not; a refusal puts the combo back on the blank entry.
  void chooseCourse(int position, QChar courseLevel, bool accepted, bool alternatives) {
    if (!accepted || position == 0) {
      course = 0;
      level = QChar();
      planHasAlternatives = false;
      return;
    }
    course = position;
    level = courseLevel;
    planHasAlternatives = alternatives;
  }

  bool enabled(int id) const {
    switch (id) {
      case 110: return !feeRowsExist;
      case 112: return fees && (!feeRowsExist || chooseCategory);
      case 113: return fees && !feeRowsExist;
      case 114: return fees && (!feeRowsExist || enrolmentFeeOpen);
      case 115:
      case 116: return fees && pays && (!feeRowsExist || enrolmentFeeOpen);
      default: return true;
    }
  }
  bool visible(int id) const {
    switch (id) {
      case 121: return hasOwed;
      case 119: return course != 0 && (level == u'M' || level == u'T');
      case 108: return course != 0 && level == u'M' && planHasAlternatives;
      default: return true;
    }
  }
};

}  // namespace enrolment
