#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace kit::gui {
class Dialog;
}

// Small dialogs and helpers that several parts of the program call.
namespace shell {

// The wait box: a box without caption, three rows of Tahoma 12 high and one
// column wider than the message, with the bitmap and the message; the action
// runs once while it shows and receives the box. Returns when the action has
// returned and the box has closed.
void WAITERO(const QString& text, const std::function<void(QWidget* box)>& action,
             const QString& bitmap = QStringLiteral("ESPERE"));

// The notice dialog: title in red, text in navy, until "&Continuar" or the
// close box.
void MENSAJE(const QString& title, const QString& text);

// The sign-in error pop-up: kind 1 wrong password, 2 access denied (any other
// kind shows the empty frame). It closes itself after 3 s.
void MENSAERROR(int kind);
// The three lines of MENSAERROR for a kind (empty for other kinds).
struct ErrorLines {
  QString icon;
  QString lines[3];
};
ErrorLines mensaErrorLines(int kind);

// Arms a timer on the dialog: after the seconds it runs the inactivity check
// and closes the dialog.
void TIEMPO(kit::gui::Dialog& dialog, int seconds);

// Dialogs created from now on paint the blue vertical gradient; false puts
// the plain background back (each caller does once its dialog has closed).
void DARKGRAD(bool on = true);

// The print preview's e-mail hook: the PDF it has just written. Does nothing.
void ENVIARMAIL(const QString& path, const QString& name);

}  // namespace shell
