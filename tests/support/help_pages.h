#pragma once

#include <QString>

#include "kit/gui/help.h"

class QWidget;

// The check every help page passes: it exists, says what the screen is for,
// its fields, buttons and keys, and its links lead to pages (and sections)
// that exist. And what the help window shows once it has come up.
namespace testsupport {

// Adds a test failure for each way the page of the topic falls short.
void expectUsefulHelpPage(int topic);
// Adds a test failure unless the topic's page has the section: an anchor of
// that name at the start of a heading.
void expectHelpSection(const kit::gui::HelpPlace& place);
// The heading a page's section starts with; empty when it has none.
QString helpSectionHeading(int topic, const QString& section);
// Adds a test failure for each link of the index page that leads nowhere.
void expectUsefulHelpIndex();

// The help window on the screen, if one is.
QWidget* shownHelpWindow();

// What the help window shows.
struct HelpShown {
  QString text;      // the page's whole text; empty when no window came
  QString title;     // the page's title
  QString section;   // the section it was opened at (the address's fragment)
  QString heading;   // the heading at the top of the view: the section's, when opened at one
};
// What the help window shows once it has come up and laid its page out
// (then it is closed); empty when none came within the time.
HelpShown helpShown(int ms = 2000);
// Its text only.
QString helpPageShown(int ms = 2000);

}  // namespace testsupport
