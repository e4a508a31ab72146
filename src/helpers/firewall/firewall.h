#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// script: adds the firewall exception for the client and ends.
//
// It starts the system's firewall tool once, by its absolute path in the
// system folder and with its arguments as a list (never through a shell or
// a search of PATH or the current folder), does not wait for it and does
// not look at its result. What goes wrong on the way goes to the helper's
// own error handler (errors.h).
namespace helpers::firewall {

inline const QString kToolName = QStringLiteral("NETSH.EXE");

// The tool's parameters as one command line:
// FIREWALL ADD ALLOWEDPROGRAM PROGRAM= "<drive>\Quelvar Aula\QUELVAR.EXE" NAME=QUELVAR MODE=ENABLE
QString parameters(const QString& systemDrive);

// A drive the command may name: one letter and a colon ("C:", "z:").
bool isDrive(const QString& systemDrive);

// A command line split as the tool splits its own: at blanks outside double
// quotes, the quotes removed.
QStringList splitCommandLine(const QString& line);
// The reverse: arguments with blanks quoted, joined by one blank.
QString joinCommandLine(const QStringList& arguments);

// The work of MAIN with the system's values given: the folder that holds the
// tool (empty: there is none) and the system drive (nothing: not set).
// Returns the program's exit code when it ends normally; "&Salir" in the
// error dialog ends the program with exit code 1 from inside.
int run(const QString& systemFolder, const std::optional<QString>& systemDrive);

// The system's folder of programs, as the system reports it; empty where the
// firewall tool does not exist (every system but Windows).
QString systemFolder();
// The system drive from the environment; nothing when it is not set.
std::optional<QString> systemDrive();

// The whole program.
int MAIN();

}  // namespace helpers::firewall
