#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// Programs, files and folders of this computer, without a shell: arguments
// travel as a list and are never parsed again.
namespace kit::os {

// Starts a program detached from this one; false when it could not start.
bool startProgram(const QString& program, const QStringList& arguments = {},
                  const QString& workingFolder = QString());

// The user's private temporary folder (created on first use, owner-only):
// zip and picture files, page files, exported spreadsheets.
QString tempFolder();

// A text made a plain file name that every file system takes: a path
// separator becomes "-" ("03/2025" is "03-2025"); the characters some
// refuse (: * ? " < > |), control and format characters and line
// separators become blanks; blanks run
// together; no dot or blank at either end (a leading dot hides the file);
// at most 200 bytes (UTF-8), cut between characters. Letters with accents
// stay. Empty when nothing is left.
QString fileNameFromText(const QString& text);

// A file's modification time; invalid when the file does not exist.
QDateTime fileTime(const QString& path);
bool setFileTime(const QString& path, const QDateTime& time);

}  // namespace kit::os
