/*
 * Runs the sign-in dialog. Session gathers the dialog's fields and the buttons that can be
 * switched on and off. Every change of the document number runs SIEXISTE, which looks up the staff
 * row, shows the name and enables the buttons that fit the password state. The accept button runs
 * VALIDACLA, which checks the password and starts the session. Other buttons create, change or
 * request passwords. After the dialog closes, ACCESO shows the notices of the session and, when
 * sign-in succeeded, a closing-dates message and the exams feature.
 */
#include "kit/gui/fonts.h"
#include "kit/gui/help.h"
#include "kit/gui/messages.h"
#include "shell/dialogs.h"
#include "shell/features.h"
#include "shell/inactivity.h"
#include "shell/session.h"
#include "shell/state.h"
#include "signin/account.h"
#include "signin/signin.h"

namespace signin {
namespace {

const QColor kNavy(0, 0, 128);

const QString kInformation = QStringLiteral("Información");

QString documentNumberText() {
  return QStringLiteral(
      "Su Contraseña coincide con el Número de Documento,\r\n"
      "a partir de ahora, deberá generar una nueva contraseña\r\n"
      "que no sea exactamente el mismo.\r\n\r\n"
      "Sepa disculpar las molestias, se trata de cuestiones de seguridad!");
}

QString temporaryPasswordText() {
  return QStringLiteral(
      "Ingresó la Contraseña temporal enviada por Correo Electrónico,\r\n"
      "a partir de ahora, deberá generar una nueva contraseña\r\n"
      "con el botón \"Crear una contraseña de usuario\".");
}

// Rounds up to whole minutes: 61 s gives (61+59)/60 = 2, 60 s gives 1 and 1 s gives 1.
QString barredText(int seconds) {
  const int minutes = (seconds + 59) / 60;
  return QStringLiteral("Se ingresó una contraseña errónea %1 veces seguidas para este Número de Documento.\r\n"
                        "Por seguridad, podrá volver a intentarlo dentro de %2 minuto(s)...")
      .arg(kSignInTries)
      .arg(minutes);
}

// The dialog of a locked password; it closes itself after 10 s.
void ERRORCLAVE() {
  kit::gui::Dialog dialog(QStringLiteral("ERRORCLAVE"));
  dialog.onInit([&dialog] { shell::TIEMPO(dialog, 10); });
  dialog.exec();
}

void CUMPLEANOS(const QString& name) {
  kit::gui::Dialog dialog(QStringLiteral("CUMPLEANOS"));
  const QFont big = kit::gui::font(QStringLiteral("Tahoma"), 18, true);
  kit::gui::Label* greeting = dialog.label(101);
  greeting->setFont(big);
  greeting->setColor(QColor(255, 0, 0));
  greeting->setText(u"Feliz Cumple " + name.trimmed() + u'!');
  kit::gui::Label* wish = dialog.label(102);
  wish->setFont(big);
  wish->setColor(kNavy);
  auto* picture = new kit::gui::Image(&dialog);
  picture->setGeometry(100, 85, 260, 205);
  dialog.onButton(103, [&dialog] { dialog.accept(); });
  // The animation starts only when the dialog initialises, not when it is built.
  dialog.onInit([picture] { picture->play(shell::state().programFolder + u"Cumple.gif"); });
  dialog.exec();
}

// Only day and month are compared, so the year is ignored, and an invalid date on either side
// gives false. A 29 February birth date matches only in leap years.
bool isBirthday(const QDate& birth, const QDate& today) {
  return birth.isValid() && today.isValid() && birth.day() == today.day() && birth.month() == today.month();
}

// The buttons that fit a password state.
void enableFor(Session& s, PasswordState state) {
  // Locked leaves only button 34 on, which calls SOLIBLANQUEO with mode 2. None leaves only
  // creation (31) on.
  switch (state) {
    case PasswordState::Set:
    case PasswordState::SameAsDocument:
      s.enable({4001, 30, 32, 33, 34}, {31});
      break;
    case PasswordState::Locked:
      s.enable({34}, {4001, 30, 31, 32, 33});
      break;
    case PasswordState::None:
      s.enable({31}, {4001, 30, 32, 33, 34});
      break;
  }
}

// Only creation is left: after the document number or a temporary password.
void offerOnlyCreation(Session& s) {
  // Clears the typed password and also switches off the name text (26) and the 4001 label, leaving
  // button 31 as the only way on.
  s.passwordField->clear();
  s.enable({31}, {30, 4001, 26, 32, 33, 34});
}

}  // namespace

Session::Session(kit::gui::Dialog& accessDialog)
    : dialog(accessDialog),
      documentField(accessDialog.entry(10)),
      passwordField(accessDialog.entry(20)),
      nameText(accessDialog.label(26)) {
  // enable() looks ids up with at(), so an id missing from this list, such as 10 or 4002, throws
  // std::out_of_range.
  for (int id : {20, 26, 4001, 30, 31, 32, 33, 34}) switchable_[id] = accessDialog.control(id);
}

QString Session::document() const { return documentField->text().trimmed(); }

void Session::enable(std::initializer_list<int> on, std::initializer_list<int> off) {
  for (int id : on) switchable_.at(id)->setEnabled(true);
  for (int id : off) switchable_.at(id)->setEnabled(false);
}

// The block makes the dialog and the Session go away before the notices and messages are shown, so
// the results are copied out first.
bool ACCESO() {
  // The server's date is read with the first lookup: nothing uses it before.
  bool signedIn = false;
  staff::NoticeList notices;
  {
    kit::gui::Dialog dialog(QStringLiteral("ACCESO"));
    Session s(dialog);
    dialog.setHelpTopic(0);
    for (int id : {4001, 4002, 26}) dialog.label(id)->setColor(kNavy);
    // The lookup moves the focus itself when the number is found.
    s.documentField->setAutoSkip(false);
    s.documentField->onChange([&s] { SIEXISTE(s); });
    dialog.label(4001)->onClick([&s] { OLVIDO(s); });
    dialog.label(4002)->onClick([] { kit::gui::showHelp(0); });
    dialog.onButton(30, [&s] {
      if (VALIDACLA(s)) s.dialog.accept();
    });
    dialog.onButton(31, [&s] {
      // A result of 0 keeps the dialog open on the password field, and any other result closes it.
      if (ALTACLA(s) == 0) {
        s.passwordField->setFocus();
      } else {
        s.dialog.accept();
      }
    });
    dialog.onButton(32, [&s] {
      if (MODICLA(s) != 0) {
        s.dialog.accept();
        return;
      }
      // A lock set in the change dialog holds here too.
      if (passwordState() == PasswordState::Locked) enableFor(s, PasswordState::Locked);
      s.passwordField->setFocus();
    });
    dialog.onButton(33, [&s] { SOLIBLANQUEO(s, 1); });
    dialog.onButton(34, [&s] { SOLIBLANQUEO(s, 2); });
    // Every switchable control stays off until a lookup finds the document number.
    s.enable({}, {20, 4001, 30, 31, 32, 33, 34});
    dialog.onInit([&s] { s.documentField->setFocus(); });
    dialog.exec();
    signedIn = s.signedIn;
    notices = std::move(s.notices);
  }
  // Notices are filled only when VALIDACLA accepted, so this shows nothing after a failed sign-in.
  if (!notices.empty()) staff::CONSULNOTICIAS(staff::NoticeMode::SignIn, notices);
  if (signedIn) {
    kit::gui::MsgInfo(
        QStringLiteral("Las fechas de Cierre de Trimestre y/o Cuatrimestre, fue, es y será fijada por "
                       "el Establecimiento, por lo que, si no está conforme con la misma, deberá "
                       "dirigirse al mismo y hacer el reclamo correspondiente. Muchas gracias!"),
        QStringLiteral("Estimado docente"));
    // The teacher's exam boards of the coming days, offered by the exams
    // feature the program registers (a program without it offers nothing).
    if (shell::hasFeature(QStringLiteral("CONSUHORARIOEXA"))) shell::runFeature(QStringLiteral("CONSUHORARIOEXA"), 0);
  }
  return signedIn;
}

void SIEXISTE(Session& s) {
  shell::CMain& main = shell::OMAIN();
  // Stores the raw text, while the lookup and the password check use the trimmed document().
  main.mDOCU = s.documentField->text();
  kit::gui::Label* name = s.nameText;
  // The second argument is true only for the first lookup of this dialog, which is when the
  // server's clock is read as well.
  const bool found = readStaffRow(s.document(), !s.clockRead);
  s.clockRead = true;
  // A number that is not found blanks the name to 30 spaces and switches every control off again.
  if (!found) {
    main.mPROFE = QString(30, u' ');
    name->setText(main.mPROFE);
    s.enable({}, {20, 4001, 26, 30, 31, 32, 33, 34});
    return;
  }
  main.mPROFE = staffRow()->value(QStringLiteral("nombre")).toString();
  name->setText(main.mPROFE);
  s.enable({20, 26}, {});
  s.documentField->passFocusTo(s.passwordField);
  const PasswordState state = passwordState();
  // The locked box closes on its own after 10 s, and only then are the buttons set.
  if (state == PasswordState::Locked) ERRORCLAVE();
  if (state == PasswordState::None)
    kit::gui::MsgInfo(
        QStringLiteral("Su Contraseña aún no ha sido creada en el Ciclo Lectivo actual o está en "
                       "Blanco,\r\ntenga a bien de proceder a la Creación de la misma..."),
        kInformation);
  enableFor(s, state);
}

// Returning true makes the caller close the dialog, whether or not sign-in succeeded, so a lockout
// or too many tries ends sign-in. The checks against the document number and the temporary
// password come before the attempt count, so neither counts as a try.
bool VALIDACLA(Session& s) {
  kit::gui::Entry* field = s.passwordField;
  const QString typed = field->text().trimmed();
  if (typed == s.document()) {
    kit::gui::MsgInfo(documentNumberText(), kInformation);
    offerOnlyCreation(s);
    return false;
  }
  if (const int barred = signInBarredSeconds(); barred > 0) {
    kit::gui::MsgStop(barredText(barred), QStringLiteral("Acceso Denegado!"));
    return true;
  }
  const PasswordMatch match = matchPassword(typed);
  if (match.temporary && consumeTemporaryPassword(match)) {
    s.temporaryProven.insert(staffRowId());
    kit::gui::MsgInfo(temporaryPasswordText(), kInformation);
    offerOnlyCreation(s);
    return false;
  }
  ++s.attempts;
  if (!match.password) {
    // The count of the teacher's row outlives this dialog.
    const int inRow = countWrongPassword();
    // A third wrong try in this dialog ends sign-in, whatever the row's count says: attempts is 3
    // at that point and fails the check. The row's count can end it sooner.
    if (s.attempts < 3 && inRow < kSignInTries) {
      shell::MENSAERROR(1);
      field->clear();
      field->setFocus();
      return false;
    }
    shell::MENSAERROR(2);
    return true;
  }
  afterSignIn(typed, match);
  bool accepted = true;
  const kit::db::Query& row = *staffRow();
  const QString name = row.value(QStringLiteral("nombre")).trimmed();
  const QString message = row.value(QStringLiteral("mensaje")).trimmed();
  if (!message.isEmpty()) {
    shell::MENSAJE(u"Al Docente: " + name, message);
    // Blocking is checked only when the row carries a message; an 'S' or 's' at the start blocks.
    if (row.value(QStringLiteral("bloqueado")).trimmed().startsWith(u'S', Qt::CaseInsensitive))
      accepted = false;
  }
  if (accepted) {
    SessionStart start = startSession(row.value(QStringLiteral("codigo")).toString(), shell::state().MVERSION);
    // The usage-log row is kept so the bookkeeping at exit can close it.
    shell::OMAIN().mPUNTEROSEMAFORO = start.usageRow;
    s.notices = std::move(start.notices);
    s.signedIn = true;
    // From here on the inactivity check asks for this password.
    shell::rememberPassword(typed);
    shell::state().signedIn = true;
  }
  // The greeting is shown even to a blocked teacher.
  if (isBirthday(staffRow()->value(QStringLiteral("fechanaci")).toDate(), shell::state().FECHASIS))
    CUMPLEANOS(name);
  return accepted;
}

}  // namespace signin
