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

// The path as bytes, prepared before a crash can happen: a signal handler
// may only use what is already there. Set by prepareCrashLog().
const char* crashLogPath();
void prepareCrashLog();

}  // namespace kit::os
