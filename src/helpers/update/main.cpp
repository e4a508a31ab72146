/*
 * Passes the command line, with the program name removed, to update's MAIN.
 */
#include <QCoreApplication>

#include "helpers/update/update.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QStringList arguments = QCoreApplication::arguments();
  arguments.removeFirst();
  return helpers::update::MAIN(arguments);
}
