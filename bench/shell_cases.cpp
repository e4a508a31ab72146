// Start-up and sign-in against the far-away server: start-up's work on the
// central database up to the sign-in dialog (helper files, product row, the
// sweep of stale connections, the dialog's opening), and sign-in from the
// dialog up to the main window.
#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTextStream>
#include <memory>

#include "bench/cases.h"
#include "exams/acts.h"
#include "kit/db/server.h"
#include "kit/gui/dialog.h"
#include "kit/gui/hook.h"
#include "kit/os/settings.h"
#include "kit/sign/sign.h"
#include "shell/features.h"
#include "shell/product.h"
#include "shell/state.h"
#include "signin/signin.h"

using namespace Qt::StringLiterals;

namespace bench {
namespace {

const QString kPassword = u"Clave2024"_s;

// The person at the keyboard during sign-in: leaves the dialog at once, or
// signs in with the document number arriving as one change (a pasted
// number: typed digit by digit, every digit is a lookup of its own) and
// the password, and closes the information box that follows. Anything else
// is unexpected.
class Person : public kit::gui::UserHook {
 public:
  explicit Person(bool signIn) : signIn_(signIn) { previous_ = kit::gui::userHook(); kit::gui::setUserHook(this); }
  ~Person() override { kit::gui::setUserHook(previous_); }

  void boxOpened(const kit::gui::BoxEvent& event) override {
    if (event.kind == kit::gui::BoxKind::Run) return;  // a wait box ends with its work
    if (!(signIn_ && event.kind == kit::gui::BoxKind::Info && event.caption == u"Estimado docente")) {
      ++unexpected;
      QTextStream(stderr) << "caja: " << event.caption << ": " << event.text << Qt::endl;
    }
    if (auto* box = qobject_cast<QMessageBox*>(event.box)) box->done(QMessageBox::Ok);
  }
  void dialogOpened(kit::gui::Dialog& dialog) override {
    if (dialog.resourceName() != u"ACCESO" || !signIn_) {
      if (dialog.resourceName() != u"ACCESO") ++unexpected;
      dialog.reject();
      return;
    }
    type(dialog.entry(10), kTeacher);
    type(dialog.entry(20), kPassword);
    dialog.button(30)->click();
  }
  void windowOpened(kit::gui::Window&) override {}
  void fileDialogOpened(QFileDialog&) override {}

  int unexpected = 0;

 private:
  static void type(QWidget* field, const QString& text) {
    field->setFocus();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
    QApplication::sendEvent(field, &press);
  }

  bool signIn_;
  kit::gui::UserHook* previous_ = nullptr;
};

void setEnv(const char* name, const QString& value) { qputenv(name, value.toUtf8()); }

// The product row of a running version that is up to date, the signed-in
// teacher's staff row, and the helper files published in `archivos`.
void centralRows(School& school) {
  shell::state().MVERSION = u"24.10.01.0"_s;
  school.insert(u"permiso"_s, {{u"version_quelvar"_s, u"24.09.01.0"_s},
                              {u"habilitado_quelvar"_s, u"S"_s},
                              {u"bloqueado_quelvar"_s, u"N"_s}});
  school.insert(u"personal"_s, {{u"codigo"_s, kTeacher},
                               {u"nombre"_s, u"GOMEZ, ANA"_s},
                               {u"password"_s, *kit::sign::hashPassword(kPassword)},
                               {u"pregunta"_s, 5},
                               {u"respuesta"_s, *kit::sign::hashPassword(u"Firulais"_s)}});
  school.insert(u"archivos"_s, {{u"nombre"_s, u"TOVARK.JPG"_s}, {u"archivo"_s, QByteArray(49500, 'J')},
                               {u"tamano"_s, 49500}, {u"fecha"_s, QDate(2024, 2, 1)}, {u"hora"_s, u"10:20:30"_s}});
  school.insert(u"archivos"_s, {{u"nombre"_s, u"Cumple.GIF"_s}, {u"archivo"_s, QByteArray(34500, 'G')},
                               {u"tamano"_s, 34500}, {u"fecha"_s, QDate(2024, 2, 2)}, {u"hora"_s, u"11:00:00"_s}});
  // The two pictures (the update helper needs the publisher's key) and a
  // sweep of stale connections of the client's accounts.
  setEnv("QUELVAR_FILES_HELPERS", u"TOVARK.JPG,TOVARK.JPG,49000-50000;Cumple.gif,Cumple.GIF,34000-35000"_s);
  setEnv("QUELVAR_SWEEP_PREFIX1", u"quelv"_s);
  setEnv("QUELVAR_SWEEP_VENDOR", u"proveedor"_s);
  kit::os::reloadSettings();
}

// A first start on a machine: both pictures are fetched.
Operation startUpToSignIn(School& school, int) {
  centralRows(school);
  auto folder = std::make_shared<QTemporaryDir>();
  return [folder](kit::db::Server& server) {
    LentConnection lent(server);
    Person person(false);
    if (shell::startUpChecks(folder->path() + u'/') != shell::ProductOutcome::GoOn) return false;
    const bool signedIn = signin::ACCESO();
    return !signedIn && person.unexpected == 0 && QFile::exists(folder->filePath(u"Cumple.gif"_s));
  };
}

// The teacher signs in; the exam boards of the coming days are looked up
// (there are none).
Operation signIn(School& school, int) {
  centralRows(school);
  shell::clearFeatures();
  exams::registerFeatures();
  return [](kit::db::Server& server) {
    LentConnection lent(server);
    Person person(true);
    const bool signedIn = signin::ACCESO();
    return signedIn && person.unexpected == 0 && shell::OMAIN().mPUNTEROSEMAFORO > 0;
  };
}

// Start-up: the product row and the sweep in one exchange, the helper files'
// rows (their contents as binary values) in one more. Sign-in: the lookup of
// the number, which runs on every change of the field (one exchange each as
// it is typed; here it arrives at once), then from "Ingresar" on three: the
// stored password, the session's start (notices and usage-log row), and the
// exam boards after the closing-dates box. Checking the password against its
// Argon2id hash costs about 0.4 s of processor time by design, so sign-in is
// allowed a second.
const Register kStartUp({u"arranque hasta el diálogo de acceso"_s, startUpToSignIn});
const Register kSignIn({u"acceso hasta la ventana principal"_s, signIn, 4, 1.0, 0, 0,
                        u"la búsqueda del número en cada cambio del campo, hecha a propósito, y el hash "
                        u"Argon2id de la contraseña, unos 0,4 s de proceso por diseño"_s});

}  // namespace
}  // namespace bench
