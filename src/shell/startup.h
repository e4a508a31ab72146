#pragma once

#include <QString>

class QWidget;

// The client's entry: the start-up sequence, the main window's loop and the
// bookkeeping at exit.
namespace shell {

// Runs the client whose program file is `programPath` (its folder is the
// program folder; its name keys the single-instance rule; its date gives
// MVERSION) and returns when the client has ended: the main window closed,
// start-up ended early, or the self-update handed over to RENOVEX. Needs the
// application object; takes no arguments from the command line.
int MAIN(const QString& programPath);

// Brings this copy's main window to the front (a later copy asked for it).
void SHOWAPPLICATION();
// The first top-level window of this program whose title contains the text,
// letter case aside; nullptr when none does.
QWidget* FINDWND(const QString& text);

// The exit bookkeeping's write: closes the usage-log row of this run when
// sign-in opened one and the connection is still open. Returns whether it
// wrote.
bool closeUsageLog();

// The stop box of start-up step 7.
QString noInternetText();

}  // namespace shell
