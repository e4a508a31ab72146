#pragma once

#include <QString>
#include <functional>

// The standard error handler: an unexpected error (an exception that no code
// caught, a fatal Qt message, a crash) writes "error.log" in the user's data
// folder (kit/os/errorlog.h: owner-only, never through a link) with the error
// and the call stack, shows both in a dialog and ends the program.
namespace kit::gui {

// Installs the handler for uncaught exceptions, fatal messages and crash
// signals. Exceptions thrown inside event handlers reach it through
// kit::gui::Application.
void installErrorHandler();

// Reports one unexpected error now (the call stack is taken here) and ends
// the program.
[[noreturn]] void reportUnexpectedError(const QString& error);

// Adds one dated line to error.log without ending anything (a refused
// download, say); the text as kit::os::logLine() makes it fit for one line,
// so that a server's message can neither forge a line nor carry escapes.
void appendToErrorLog(const QString& text);

// The call stack of the caller, one frame a line.
QString callStack(int skip = 0);

// The text of the exception being handled (inside std::terminate or a catch),
// `fallback` when there is none or it is not a std::exception.
QString currentExceptionText(const QString& fallback);

// The text written to error.log and shown: when, the error, the stack.
QString errorReport(const QString& error, const QString& stack);

// What ends the program after the report (tests keep the process alive by
// throwing from it); an empty function puts back the immediate exit.
void setErrorExit(std::function<void(int code)> exit);

}  // namespace kit::gui
