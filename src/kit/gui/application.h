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
// the mapped faces, Spanish (Argentina) number and date conventions.
void setupLookAndFeel();

}  // namespace kit::gui
