#include "kit/gui/application.h"

#include <QLocale>
#include <QStyleFactory>
#include <exception>

#include "kit/gui/errors.h"
#include "kit/gui/fonts.h"

namespace kit::gui {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    reportUnexpectedError(QString::fromLocal8Bit(e.what()));
  } catch (...) {
    reportUnexpectedError(QStringLiteral("excepción desconocida"));
  }
}

void setupLookAndFeel() {
  if (QStyle* style = QStyleFactory::create(QStringLiteral("Fusion"))) QApplication::setStyle(style);
  setupFonts();
  QApplication::setFont(dialogFont());
  QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Argentina));
}

}  // namespace kit::gui
