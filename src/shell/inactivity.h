#pragma once

#include <QString>

namespace kit::gui {
class Entry;
}

// The inactivity check: after 300 s without a passed check the password is
// asked again before an action runs.
namespace shell {

inline constexpr qint64 kIdleLimitMs = 300'000;

// Keeps a salted hash of the trimmed password in mCLAVE (sign-in calls it
// when the password was accepted); the password itself is not kept.
void rememberPassword(const QString& text);
// Whether the trimmed text is the password that rememberPassword() kept;
// false when none was kept.
bool passwordMatches(const QString& text);

// CLICK: true when the action that asks may run. Before sign-in it only
// restarts the inactivity clock. After 300 s it runs VALIZERO; when that
// fails the client ends (every window closes) and the result is false.
bool CLICK();

// The re-validation dialog REVALIDA; true when the password was typed right.
bool VALIZERO();

// The check behind "&Reingresar  >>": true when the dialog is to close.
// A right password sets `success`; a wrong one counts an attempt, warns and
// clears the field, and at the third attempt closes the dialog unsuccessful.
bool SIMENSA(const QString& typed, bool& success, kit::gui::Entry* field, int& attempts);

}  // namespace shell
