/*
 * Creates the Qt application object the error handler needs, then runs MAIN. Off Windows, with no
 * display variable set, a QCoreApplication is made instead, so no GUI platform is needed.
 */
#include <QApplication>
#include <QCoreApplication>
#include <memory>

#include "helpers/firewall/firewall.h"

int main(int argc, char** argv) {
  // Without a display the error handler writes to standard error.
  bool screen = true;
#ifndef Q_OS_WIN
  screen = qEnvironmentVariableIsSet("QT_QPA_PLATFORM") || qEnvironmentVariableIsSet("DISPLAY") ||
           qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
#endif
  std::unique_ptr<QCoreApplication> app;
  if (screen) {
    app = std::make_unique<QApplication>(argc, argv);
  } else {
    app = std::make_unique<QCoreApplication>(argc, argv);
  }
  return helpers::firewall::MAIN();
}
