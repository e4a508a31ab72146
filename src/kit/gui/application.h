#pragma once

#include <QApplication>

// The application object of the client and its helpers.
namespace kit::gui {

// A QApplication whose event handlers' unexpected exceptions go to the
// standard error handler instead of unwinding through Qt.
class Application : public QApplication {
 public:
  Application(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

// The classic look the screens were drawn for: no desktop theme, Tahoma 11,
// the mapped faces, and the program's locale.
void setupLookAndFeel();

// Spanish (Argentina) whatever the machine's locale: the numbers, dates and
// names of every widget and of Qt's own dialogs, and Qt's own texts where
// their translations are installed. Once is enough; again does nothing.
void useProgramLocale();

}  // namespace kit::gui
