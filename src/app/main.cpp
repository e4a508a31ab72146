// QUELVAR: the client of the school-records service.
#include <QCoreApplication>

#include "attendance/attendance.h"
#include "enrolment/views.h"
#include "exams/acts.h"
#include "gradebook/gradebook.h"
#include "gradeentry/modicali.h"
#include "gradeprint/sheet.h"
#include "kit/gui/application.h"
#include "kit/gui/errors.h"
#include "outcomes/outcomes.h"
#include "printing/preview.h"
#include "shell/features.h"
#include "shell/startup.h"
#include "signin/signin.h"
#include "students/students.h"
#include "staff/notices.h"
#include "staff/notifications.h"
#include "staff/payslips.h"

namespace {

// The features of the subsystems this program is built with, by the names
// the menu, the tool bar and the start-up action use (shell/features.h).
// A name without a feature tells the user that the option is not available.
void registerFeatures() {
  shell::registerFeature(QStringLiteral("ACCESO"), [](int) { return signin::ACCESO(); });
  shell::registerFeature(QStringLiteral("CARGANOVEDADES"), [](int) { return staff::CARGANOVEDADES(), true; });
  shell::registerFeature(QStringLiteral("SUELDOS"), [](int) { return staff::SUELDOS(), true; });
  shell::registerFeature(QStringLiteral("NOTIFICA"), [](int) { return staff::NOTIFICA(), true; });
  gradebook::registerFeatures();
  gradeentry::install();
  printing::registerPreview();
  gradeprint::install();
  outcomes::install();
  attendance::install();
  students::registerFeatures();
  enrolment::registerFeatures();
  exams::registerFeatures();
}

}  // namespace

int main(int argc, char** argv) {
  kit::gui::Application app(argc, argv);
  kit::gui::installErrorHandler();
  QCoreApplication::setApplicationName(QStringLiteral("QUELVAR"));
  registerFeatures();
  return shell::MAIN(QCoreApplication::applicationFilePath());
}
