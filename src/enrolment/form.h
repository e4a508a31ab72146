#pragma once

#include <QString>
#include <functional>

#include "enrolment/rules.h"

// The enabling rules of the enrolment dialog, without widgets: the view
// copies `enabled` and `visible` onto its controls after every change.
namespace enrolment {

struct FormModel {
  // At opening.
  bool hasOwed = false;
  // The student's year of member fees as read; the fee fields follow the
  // year's fee rule over it, as the save does.
  FeeYear year;
  // State.
  FeeChoice fee;       // 110, 112, 114, 115, 116
  int course = 0;      // combo 106: 0 the blank entry
  QChar level;         // of the chosen course
  bool planHasAlternatives = false;

  // The fee fields as the form opens.
  void openFees(FeeYear y) {
    year = std::move(y);
    fee = plan().opening;
    // Opened unticked after this year's cancellation (she had left), the
    // enrolment fee that would come back shows as not entered, as the save
    // then charges none; ticked, it comes back (setFees).
    const FeePlan p = plan();
    if (!fee.fees && p.mode == FeeMode::Again && p.enrolmentFeeOpen) {
      fee.pays = fee.paid = false;
      fee.amountHundredths = 0;
    }
  }
  // What the save will do with the fee fields as they are.
  FeePlan plan() const { return feePlan(year, &fee); }

  // "Ingresa cuota?": unticked, the enrolment fee's amount goes to 0; ticked
  // (again) after this year's cancellation, the fields show what comes back.
  void setFees(bool on) {
    if (on && plan().mode == FeeMode::Again) {
      fee = feePlan(year).opening;
      fee.fees = true;
      return;
    }
    fee.fees = on;
    if (!on) fee.amountHundredths = 0;
  }
  void setPays(bool on) {
    fee.pays = on;
    if (!on) fee.amountHundredths = 0;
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
    const FeePlan p = plan();
    switch (id) {
      case 110: return p.feesOpen;
      case 112: return fee.fees && p.categoryOpen;
      case 113: return fee.fees && p.collectorOpen;
      case 114: return fee.fees && p.enrolmentFeeOpen;
      case 115:
      case 116: return fee.fees && fee.pays && p.enrolmentFeeOpen;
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
