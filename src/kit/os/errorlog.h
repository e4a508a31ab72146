#pragma once

#include <QString>

// error.log: the report of an unexpected error, kept in the user's data
// folder ($XDG_DATA_HOME/quelvar, else ~/.local/share/quelvar), which is
// created for the owner only. The file is created owner-only (0600) and
// opened without following a symbolic link; a link, or anything else that
// is not a plain file, is never written through.
namespace kit::os {

// The data folder, created (0700) when missing; empty when it cannot be.
QString userDataFolder();
QString errorLogPath();

// Opens error.log for writing (appending, or from empty), owner-only, never
// through a link. A file descriptor, or -1.
int openErrorLog(bool append);

// Writes the text as the whole report (append false) or adds it as a line.
bool writeErrorLog(const QString& text, bool append);

// The longest text a line of error.log holds, in characters.
constexpr qsizetype kLogLineMost = 1000;
// Text for one line of error.log, whatever its origin (a server's message
// included): each character that is not seen as what it is (kit/os/unseen.h:
// a terminal's escape, a line break that would forge a line, a direction
// override) as "?", and at most `most` characters, a longer text cut and
// ended with "...".
QString logLine(const QString& text, qsizetype most = kLogLineMost);

// The path as bytes, prepared before a crash can happen: a signal handler
// may only use what is already there. Set by prepareCrashLog().
const char* crashLogPath();
void prepareCrashLog();

}  // namespace kit::os
