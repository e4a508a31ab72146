#pragma once

#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

#include "database.h"
#include "scripted_user.h"

inline std::ostream& operator<<(std::ostream& os, const QString& text) {
  return os << '"' << text.toStdString() << '"';
}

namespace signintest {

using testsupport::Answer;
using testsupport::Box;
using testsupport::DialogDriver;

// Texts that several tests wait for.
inline const QString kClosingText = QStringLiteral(
    "Las fechas de Cierre de Trimestre y/o Cuatrimestre, fue, es y será fijada por el Establecimiento, por "
    "lo que, "
    "si no está conforme con la misma, deberá dirigirse al mismo y hacer el reclamo correspondiente. Muchas "
    "gracias!");
inline const QString kNoPasswordYet = QStringLiteral(
    "Su Contraseña aún no ha sido creada en el Ciclo Lectivo actual o está en Blanco,\r\ntenga a bien de "
    "proceder "
    "a la Creación de la misma...");

// Sign-in against the test database with the program's own connection
// (shell::OSERVER, with its error handler), a scripted user and a clock that
// moves only when told.
class SignInTest : public testsupport::DbTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A staff row; `password` and `answer` are stored as given (hash them with
  // hashed() for an account made by the program).
  qlonglong teacher(const QString& document, const QString& name, const QVariant& password,
                    const QVariantMap& more = {});
  static QString hashed(const QString& text);
  // NÚÑEZ, JOSÉ, 11111111: password "Clave1", question 5 answered "Firulais",
  // address jose@escuela.example.
  void accountHolder();
  // The demo school of db/demo.sql.
  void loadDemoSchool();
  QString column(const QString& document, const QString& name);
  qlonglong count(const QString& table);

  // Expects one box.
  void box(Box kind, const QString& text, const QString& caption = QString(),
           Answer answer = Answer::Default);
  // The MEN_ERROR pop-up of a wrong password (kind 1) or a refused sign-in
  // (kind 2): checks its middle line and lets it close itself.
  void expectPasswordError(int kind);
  // Lets a self-closing dialog run out its time.
  void waitOut(DialogDriver& d, int ms);

  // Types the document number into ACCESO, over the one typed before.
  static void typeDocument(DialogDriver& d, const QString& document);
  // Types over a field's text; an empty text clears it.
  static void fill(DialogDriver& d, int id, const QString& text);
  static QWidget* focused(DialogDriver& d);
  static bool enabled(DialogDriver& d, int id);
  // The enabled state of field 20, text 4001 and buttons 30 to 34, as "20 4001 30 ..." of the enabled ones.
  static QString enabledControls(DialogDriver& d);

  // The box that follows a successful sign-in.
  void expectSignedIn();

  // Runs ACCESO with the steps as the sign-in dialog's handler.
  bool signIn(std::function<void(DialogDriver&)> steps);

  std::unique_ptr<testsupport::ScriptedUser> user_;
  std::unique_ptr<testsupport::ManualClock> clock_;
  std::vector<int> examCalls_;  // arguments CONSUHORARIOEXA was called with
};

}  // namespace signintest
