#pragma once

#include <QString>

class QWidget;

// The check every help page passes: it exists, says what the screen is for,
// its fields, buttons and keys, and its links lead to pages that exist.
namespace testsupport {

// Adds a test failure for each way the page of the topic falls short.
void expectUsefulHelpPage(int topic);

// The help window on the screen, if one is.
QWidget* shownHelpWindow();
// What the help window shows once it has come up (then it is closed);
// empty when none came within the time.
QString helpPageShown(int ms = 2000);

}  // namespace testsupport
