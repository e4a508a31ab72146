#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "kit/gui/controls.h"
#include "scripted_user.h"

// A person filling a whole screen from the keyboard: a click into its first
// field, then, for every control Tab reaches in turn, the field's text typed
// and Tab. Each text is one character longer than a free-text field holds;
// a field whose value has a fixed length gets its full value, which passes
// the focus on by itself, and the Tab after it confirms that pass.
//
// What each field does is the rule, written here from what the field is:
//   - a date, a picture of fixed characters ("99-99999999-9"), or a picture
//     whose positions take digits, letters or signs ("99999999", "99.99",
//     "999") has a fixed length: typed full, it passes the focus on;
//   - any other field is a free text whose width is a limit (a plain field,
//     "@!", a picture of positions that take any character): it keeps what
//     fits, beeps at the character past its last position, and Tab moves on;
//   - a screen may name fields that are accepted on leaving and never pass
//     on by themselves: typed full, they stop as a free text does.
namespace testsupport {

struct WalkedField {
  kit::gui::Entry* field = nullptr;  // while its dialog is open
  int id = 0;
  bool date = false;
  bool fixedLength = false;  // by the rule: it passes the focus on
  QString keys;              // what the person typed into it
  QString held;              // what it must hold afterwards
};

struct FieldWalk {
  // The keys of a full value for a field the screen checks (a date in its
  // range, a grade of its scale; a free text gets a blank more); empty: the
  // walk makes one up.
  std::function<QString(kit::gui::Entry*)> fullValue;
  // The fields the screen accepts on leaving (they never pass on).
  std::vector<int> acceptedOnLeaving;
  // Fields the person leaves as the screen filled them (a value it computed).
  std::vector<int> leftAsTheyAre;
  // Leaves a control that is not an entry field (a list, a radio group):
  // Tab by default.
  std::function<void(DialogDriver&, QWidget*)> leave;
};

// Whether the field's value has a fixed length (the rule above).
bool fixedLength(const kit::gui::Entry* field);

// The control Tab moves the focus to from `from`, as the window's Tab chain
// gives it: the next control that takes Tab and can take the focus now.
QWidget* nextTabStop(QWidget* from);

// Walks from `first` (clicked) while Tab stays inside `scope`, checking every
// field as it is left: a free text stopped at its last position and beeped
// once, a field of fixed length passed the focus on and the Tab after it
// moved no further, and the focus is then on the control after it. Returns
// the fields met, in order, with what each must hold (checked once more at
// the end, so that no later key reached an earlier field).
std::vector<WalkedField> walkFields(DialogDriver& d, QWidget* scope, kit::gui::Entry* first,
                                    ScriptedUser& user, const FieldWalk& walk = {});

}  // namespace testsupport
