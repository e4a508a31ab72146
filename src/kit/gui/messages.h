#pragma once

#include <QString>
#include <functional>

// The program's message boxes. Every other piece of code tells the user
// something only through these functions. Texts are shown as plain text and
// "\r\n" breaks a line. In tests a scripted user answers them.
namespace kit::gui {

void MsgStop(const QString& text, const QString& caption = QStringLiteral("Atención"));
void MsgInfo(const QString& text, const QString& caption = QStringLiteral("Atención"));
void MsgAlert(const QString& text, const QString& caption = QStringLiteral("Atención"));
// "Sí" is the default button; returns true for "Sí".
bool MsgYesNo(const QString& text, const QString& caption = QStringLiteral("Atención"));
// "No" is the default button; returns true for "Sí".
bool MsgNoYes(const QString& text, const QString& caption = QStringLiteral("Atención"));
// Shows the text while the action runs, then closes.
void MsgRun(const QString& text, const QString& caption, const std::function<void()>& action);
// The platform's beep, for a key or an action refused without a box.
void beep();

}  // namespace kit::gui
