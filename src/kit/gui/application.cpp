/*
 * Sets up the client's application object, which catches exceptions escaping event delivery and
 * reports them. It also sets the common look: the Fusion style, the kit's fonts with the dialog
 * font as the default, and the Spanish (Argentina) locale.
 */
#include "kit/gui/application.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QStyleFactory>
#include <QTranslator>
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
  useProgramLocale();
}

void useProgramLocale() {
  const QLocale spanish(QLocale::Spanish, QLocale::Argentina);
  QLocale::setDefault(spanish);
  // The default locale is set on every call, but the translator is made only once; if its load
  // fails, later calls do not try again.
  static QTranslator* translator = nullptr;
  if (translator) return;
  // The translator is parented to qApp, so the application object must exist before the first
  // call.
  translator = new QTranslator(qApp);
  if (translator->load(spanish, QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(translator);
}

}  // namespace kit::gui
