/*
 * Dialogs and mail for creating, changing and recovering a teacher's password, built on the
 * account functions of signin/account.h. ALTACLA, MODICLA and OLVIDO gather their fields into a
 * NewPasswordForm; their buttons call ESONO to check the secret answer and GRABCLA to validate and
 * save. GRABCLA returns 0 when the account was saved, 1 when the teacher must correct something
 * and the dialog stays open, and 2 when a wrong answer locked the account. SOLIBLANQUEO either
 * mails a temporary password to the stored address or mails a reset request to the configured
 * mailbox. The Session's temporaryProven set, keyed by staff row id, lets ALTACLA create a
 * password over a set one, and a save removes the entry.
 */
#include <QDateTime>

#include "kit/gui/messages.h"
#include "kit/gui/text.h"
#include "shell/inactivity.h"
#include "shell/session.h"
#include "shell/state.h"
#include "signin/account.h"
#include "signin/mail.h"
#include "signin/signin.h"

namespace signin {
namespace {

using kit::gui::Entry;
using kit::gui::MsgAlert;
using kit::gui::MsgInfo;
using kit::gui::MsgStop;

const QString kAttention = QStringLiteral("Atención");
const QColor kNavy(0, 0, 128);

const QString kRightAnswer = QStringLiteral("Respuesta correcta: ya puede ingresar la nueva Contraseña");
const QString kWrongAnswer =
    QStringLiteral("La Respuesta ingresada, no coincide con la registrada inicialmente - Verifique...");
// Shown instead of a warning when the count reaches the third wrong answer.
const QString kLockedNow = kWrongAnswer + QStringLiteral("\r\nLa Contraseña ha sido BLOQUEADA!");
const QString kWarningTail = QStringLiteral(
    "\r\n\r\nPOR FAVOR, SOLICITE EL BLANQUEO DE LA CONTRASEÑA\r\nANTES QUE SE BLOQUEE!!!!\r\n\r\n"
    "TENGA PRECAUCIÓN DE ANOTAR LA CONTRASEÑA Y LA RESPUESTA A LA PREGUNTA SECRETA...");
// The answer check's warning repeats a word; the save's does not.
const QString kAnswerWarning =
    kWrongAnswer + QStringLiteral("\r\n(al tercer intento intento, la Contraseña será BLOQUEADA!)") +
    kWarningTail;
const QString kSaveWarning =
    kWrongAnswer + QStringLiteral("\r\n(al tercer intento, la Contraseña será BLOQUEADA!)") + kWarningTail;

// Appended to the success message of every save.
const QString kRemember = QStringLiteral(
    "\r\n\r\nRECUERDE ANOTAR LA CONTRASEÑA Y LA RESPUESTA A LA PREGUNTA SECRETA\r\n"
    "PORQUE ESTOS DATOS, SON MOTIVO DEL 95% DE LOS PROBLEMAS REGISTRADOS\r\n"
    "EN EL PROCESO DE CARGA DE CALIFICACIONES!!!");

// One wrong answer of the change dialog: counted, told, locked at the third.
// Returns the count (-1 when it could not be written).
int countAndTell(const QString& warning) {
  // When the count could not be written, no further message is shown here and -1 goes back to the
  // caller.
  const int count = countWrongAnswer();
  if (count < 0) return count;
  const QString caption = u"Intento " + QString::number(count);
  // Counts 1 and 2 warn; 3 or more, which also covers a count already at the lock, shows the
  // locked message.
  if (count < 3) {
    MsgAlert(warning, caption);
  } else {
    MsgStop(kLockedNow, caption);
  }
  return count;
}

// A refusal of GRABCLA: told, the focus where the teacher must correct.
int refuse(const QString& text, QWidget* focus) {
  // Always 1, the result that keeps the calling dialog open for correction.
  MsgAlert(text, kAttention);
  focus->setFocus();
  return 1;
}

// The field rules of the password and e-mail fields of the account dialogs.
void guardPasswordField(Entry* field) {
  // Both sides are trimmed, so surrounding spaces cannot slip a password equal to
  // shell::OMAIN().mDOCU past this check.
  field->setCheck([field] {
    if (field->text().trimmed() != shell::OMAIN().mDOCU.trimmed()) return true;
    MsgStop(QStringLiteral("La Contraseña no puede ser la misma que el Número de Documento..."), kAttention);
    return false;
  });
}

// A blank address passes unless `required`; a non-blank one needs only an '@'.
void guardEmailField(Entry* field, bool required) {
  field->setCheck([field, required] {
    const QString email = field->text().trimmed();
    if (required && email.isEmpty()) {
      MsgStop(QStringLiteral("Ingresó una dirección de correo electrónico en blanco, verifique..."),
              kAttention);
      return false;
    }
    if (!email.isEmpty() && !email.contains(u'@')) {
      MsgStop(QStringLiteral("La dirección de correo ingresada no es correcta (@)"), kAttention);
      return false;
    }
    return true;
  });
}

void showWho(kit::gui::Dialog& dialog) {
  const kit::db::Query* row = staffRow();
  for (int id : {10, 11}) dialog.label(id)->setColor(kNavy);
  // With no row held, both labels are left blank.
  dialog.label(10)->setText(row ? row->value(QStringLiteral("codigo")).toString() : QString());
  dialog.label(11)->setText(row ? row->value(QStringLiteral("nombre")).toString() : QString());
}

QString storedEmail() {
  const kit::db::Query* row = staffRow();
  return row ? row->value(QStringLiteral("email")).trimmed() : QString();
}

QString teacherName() {
  const kit::db::Query* row = staffRow();
  return row ? row->value(QStringLiteral("nombre")).trimmed() : QString();
}

// The new-password fields of the change and forgotten-password dialogs.
NewPasswordForm changeForm(kit::gui::Dialog& dialog) {
  // Entry 13 is the old-answer field; ALTACLA passes nullptr in that place because creation asks
  // for no old answer.
  NewPasswordForm f{dialog.entry(15),
                    dialog.entry(16),
                    dialog.combo(17),
                    dialog.entry(18),
                    dialog.entry(19),
                    dialog.entry(13),
                    {}};
  // Position 1 is the placeholder, so GRABCLA refuses the save until a real question is chosen.
  f.question->setPosition(1);
  f.email->setText(storedEmail());
  guardPasswordField(f.password);
  guardEmailField(f.email, false);
  return f;
}

void showQuestion(kit::gui::Dialog& dialog) {
  const kit::db::Query* row = staffRow();
  // With no row, 0 is passed, which questionText reads as the first real question.
  dialog.label(12)->setText(questionText(row ? row->value(QStringLiteral("pregunta")).toInt() : 0));
  dialog.label(14)->setColor(kNavy);
}

void CONTRASENA() {
  kit::gui::Dialog dialog(QStringLiteral("CONTRASENA"));
  dialog.setHelpTopic(2);
  // The dialog closes only when shell::CLICK() returns true.
  dialog.onButton(4003, [&dialog] {
    if (shell::CLICK()) dialog.accept();
  });
  dialog.exec();
}

// The address typed in BLANQUEO; blank when the teacher cancelled.
QString BLANQUEO() {
  kit::gui::Dialog dialog(QStringLiteral("BLANQUEO"));
  dialog.setHelpTopic(2);
  Entry* field = dialog.entry(16);
  guardEmailField(field, true);
  QString typed;
  dialog.onButton(21, [&] {
    // runCheck enforces the required-address rule even if the field was never left.
    if (!field->runCheck()) return;
    typed = field->text().trimmed();
    dialog.accept();
  });
  dialog.onButton(22, [&dialog] {
    if (shell::CLICK()) dialog.reject();
  });
  dialog.exec();
  return typed;
}

QString joinLines(const QStringList& lines) { return lines.join(QStringLiteral("\r\n")); }

// Sends while the box shows the text; tells the user when it failed.
bool sendShowing(const QString& waitText, const QString& title, const kit::mail::Account& account,
                 const QString& from, const QString& to, const QString& subject, const QString& body) {
  bool sent = false;
  // MsgRun shows the text while the lambda sends, and `sent` records FSENDMAIL's result.
  kit::gui::MsgRun(waitText, title, [&] { sent = FSENDMAIL(account, from, to, subject, body); });
  if (!sent)
    MsgStop(QStringLiteral("No se pudo enviar el mensaje,\r\n"
                           "hubo un error en la Conexión, o bien, la Dirección es incorrecta..."),
            kAttention);
  return sent;
}

void recoveryMail(const MailSettings& mail) {
  const QString email = storedEmail();
  QString time;
  // The server time is read first; if that read fails, nothing is stored or sent.
  if (!shell::readForSave([&] { return shell::CALCULADIAYHORA(&time); })) return;
  // The expiry joins FECHASIS with the time just read, plus 60 minutes. addSecs carries over the
  // date, so 23:30:00 becomes 00:30 of the next day.
  const QDateTime expires = QDateTime(shell::state().FECHASIS, QTime::fromString(time, u"hh:mm:ss"))
                                .addSecs(kTemporaryMinutes * 60);
  const QString temporary = makeTemporaryPassword();
  const QString body = joinLines({
      u"Docente: " + teacherName(),
      u"Contrase#a: " + temporary,
      u"(temporal, de un solo uso, vence el " + kit::gui::dateText(expires.date()) + u" a las " +
          expires.time().toString(u"hh:mm") + u')',
      QString(),
      QStringLiteral("Tovark"),
  });
  // The password is in the database before anyone can read it in the mail;
  // a mail that did not go takes it away again.
  if (!storeTemporaryPassword(temporary, expires)) return;
  if (!sendShowing(u"Enviando Correo Electrónico a '" + email + u"', espere mientras prepara la conexión...",
                   QStringLiteral("Recuperación de Contraseña"), mail.account, mail.sender, email,
                   QStringLiteral("RECUPERACIÓN DE CONTRASEÑA Quelvar Aula"), body)) {
    // The unsent password is removed so it cannot be used; a failure of this clear is not reported
    // further.
    clearTemporaryPassword();
    return;
  }
  MsgInfo(
      u"Ha sido enviado un Correo Electrónico a '" + email +
          u"' con una Contraseña temporal para ingresar,\r\npor favor, verifique su casilla de mensajes...",
      QStringLiteral("Información"));
}

void resetRequestMail(const MailSettings& mail, const QString& typedEmail) {
  const kit::db::Query* row = staffRow();
  QStringList lines{u"Docente: " + teacherName(),
                    u"Documento: " + (row ? row->value(QStringLiteral("codigo")).toString() : QString())};
  // The typed address is included only when one was asked for, which happens when none is stored.
  if (!typedEmail.isEmpty()) lines << u"Correo Electrónico: " + typedEmail;
  lines << QString() << QStringLiteral("Tovark");
  if (!sendShowing(
          u"Enviando Correo Electrónico a '" + mail.mailbox + u"', espere mientras prepara la conexión...",
          QStringLiteral("Blanqueo de Contraseña"), mail.account, mail.sender, mail.mailbox,
          QStringLiteral("BLANQUEO DE CONTRASEÑA Quelvar Aula"), joinLines(lines)))
    return;
  MsgInfo(u"Ha sido enviado un Correo Electrónico a '" + mail.mailbox +
              u"' solicitando el Blanqueo de la Contraseña,\r\n"
              u"por favor, aguarde a que reciba un mail, avisándole que se ha efectuado correctamente "
              u"este proceso...",
          QStringLiteral("Información"));
}

}  // namespace

int ALTACLA(Session& s) {
  // A set password refuses creation unless this row's temporary password was proven in this
  // session.
  if (passwordState() == PasswordState::Set && !s.temporaryProven.count(staffRowId())) {
    MsgAlert(QStringLiteral("El Número de Documento ingresado ya es usuario registrado del Sistema...\r\nNo "
                            "necesita volver a crear el usuario."),
             kAttention);
    return 0;
  }
  kit::gui::Dialog dialog(QStringLiteral("A_CONTRA"));
  dialog.setHelpTopic(1);
  showWho(dialog);
  NewPasswordForm form{
      dialog.entry(12), dialog.entry(13), dialog.combo(14), dialog.entry(15), dialog.entry(16), nullptr, {}};
  form.question->setPosition(1);
  form.email->setText(storedEmail());
  guardPasswordField(form.password);
  guardEmailField(form.email, false);
  dialog.onButton(21, [&] {
    // Creation skips the old-answer check, so GRABCLA returns only 0 or 1 here, and 0 closes the
    // dialog.
    if (GRABCLA(s, Asking::Create, form) != 1) dialog.accept();
  });
  dialog.onButton(22, [&dialog] { dialog.reject(); });
  dialog.exec();
  return 0;
}

int MODICLA(Session& s) {
  kit::gui::Dialog dialog(QStringLiteral("M_CONTRA"));
  dialog.setHelpTopic(2);
  showWho(dialog);
  showQuestion(dialog);
  const NewPasswordForm form = changeForm(dialog);
  kit::gui::Label* shown = dialog.label(14);
  int result = 0;
  // Checks the answer in counting mode, so each wrong one counts toward the lock.
  dialog.onButton(21, [&] { ESONO(s, true, form.oldAnswer, shown, form.oldAnswer); });
  dialog.onButton(22, [&] {
    const int r = GRABCLA(s, Asking::Change, form);
    // 1 keeps the dialog open; 0 (saved) and 2 (locked) close it and become the result of MODICLA.
    if (r == 1) return;
    result = r;
    dialog.accept();
  });
  dialog.onButton(23, [&dialog] { dialog.reject(); });
  dialog.exec();
  return result;
}

void OLVIDO(Session& s) {
  kit::gui::Dialog dialog(QStringLiteral("OLVIDO"));
  dialog.setHelpTopic(2);
  showWho(dialog);
  showQuestion(dialog);
  NewPasswordForm form = changeForm(dialog);
  kit::gui::Label* shown = dialog.label(14);
  kit::gui::Button* accept = dialog.button(21);
  kit::gui::Button* save = dialog.button(23);
  const std::vector<QWidget*> newPassword{form.password, form.repeat, form.question,
                                          form.answer,   form.email,  save};
  auto setNewPasswordEnabled = [&](bool on) {
    for (QWidget* w : newPassword) w->setEnabled(on);
  };
  // The new-password fields stay disabled until the answer is right.
  setNewPasswordEnabled(false);
  bool answered = false;
  // Each wrong answer makes the next try wait longer, also after the client
  // is started again; it never locks.
  auto wait = [&](int seconds) {
    if (seconds <= 0) return;
    accept->setEnabled(false);
    save->setEnabled(false);
    // When the wait ends, accept is enabled again, and save only if the answer was already right.
    dialog.addTimer(
        seconds * 1000,
        [&] {
          accept->setEnabled(true);
          save->setEnabled(answered);
        },
        true);
  };
  auto slowDown = [&] {
    const int wrong = countForgottenWrong();
    // If the count could not be written, the wait is that of one wrong answer, 1 second.
    wait(forgottenDelaySeconds(wrong < 0 ? 1 : wrong));
  };
  // A wait left over from earlier tries, in this run or another, applies as soon as the dialog
  // opens.
  wait(forgottenWaitSeconds());
  // GRABCLA calls this on a wrong old answer in the forgotten mode, so the save button slows down
  // too.
  form.wrongOldAnswer = slowDown;
  dialog.onButton(21, [&] {
    // Non-counting mode: wrong answers here never move toward the lock.
    if (ESONO(s, false, form.oldAnswer, shown, form.password)) {
      answered = true;
      setNewPasswordEnabled(true);
      form.password->setFocus();
    } else {
      slowDown();
    }
  });
  dialog.onButton(23, [&] {
    if (GRABCLA(s, Asking::Forgotten, form) != 1) dialog.accept();
  });
  dialog.onButton(22, [&dialog] {
    if (shell::CLICK()) dialog.reject();
  });
  dialog.exec();
}

bool ESONO(Session&, bool counting, Entry* answer, kit::gui::Label* shown, QWidget* focusAfter) {
  // In counting mode the focus goes back to the answer field, otherwise to focusAfter.
  if (matchAnswer(answer->text())) {
    shown->setText(kRightAnswer);
    (counting ? static_cast<QWidget*>(answer) : focusAfter)->setFocus();
    return true;
  }
  if (counting) {
    countAndTell(kAnswerWarning);
  } else {
    MsgAlert(kWrongAnswer, kAttention);
  }
  // A wrong answer also clears the shown confirmation, so an earlier right answer is not left on
  // display.
  shown->clear();
  answer->clear();
  answer->setFocus();
  return false;
}

int GRABCLA(Session& s, Asking kind, const NewPasswordForm& f) {
  // The field rules hold even when a field was never left.
  if (!f.password->runCheck() || !f.email->runCheck()) return 1;
  const bool create = kind == Asking::Create;
  const QString oldAnswer = create ? QString() : f.oldAnswer->text().trimmed();
  // The answer is checked again at save time, so what counts is the text in the field now,
  // whatever ESONO accepted earlier.
  if (!create && !matchAnswer(oldAnswer)) {
    if (kind == Asking::Forgotten) {
      MsgAlert(kWrongAnswer, kAttention);
      if (f.wrongOldAnswer) f.wrongOldAnswer();
      f.oldAnswer->setFocus();
      return 1;
    }
    // In the change dialog a wrong answer counts toward the lock and clears the sign-in password
    // field.
    const int count = countAndTell(kSaveWarning);
    s.passwordField->clear();
    // 2 tells MODICLA the account is now locked, so it closes.
    if (count >= 3 || passwordState() == PasswordState::Locked) return 2;
    f.oldAnswer->setFocus();
    return 1;
  }
  const QString password = f.password->text().trimmed();
  const QString repeat = f.repeat->text().trimmed();
  const QString answer = f.answer->text().trimmed();
  const QString email = f.email->text().trimmed();
  const int question = f.question->position();

  const QString shortPassword =
      QStringLiteral("La Contraseña debe tener cuatro caracteres como mínimo - Verifique...");
  // The checks run in this order, and the first one that fails puts the focus on its field.
  if (password.size() < 4) return refuse(shortPassword, f.password);
  if (repeat.size() < 4) return refuse(shortPassword, f.repeat);
  if (password != repeat)
    return refuse(QStringLiteral("Las Contraseñas ingresadas, NO COINCIDEN - Verifique..."), f.password);
  if (question <= 1)
    return refuse(QStringLiteral("Debe seleccionar una pregunta para su Respuesta Secreta - Verifique..."),
                  f.question);
  if (answer.size() < 4)
    return refuse(
        QStringLiteral("La Respuesta Secreta debe tener cuatro caracteres como mínimo - Verifique..."),
        f.answer);
  if (password == answer)
    return refuse(QStringLiteral("La Contraseña NO DEBE COINCIDIR con la Respuesta Secreta - Verifique..."),
                  f.answer);
  // Not done on creation, where the stored value may be a marker or the document.
  if (!create && matchPassword(password).password)
    return refuse(
        QStringLiteral("La Contraseña debe ser distinta a la registrada anteriormente - Verifique..."),
        f.password);
  // oldAnswer has just matched the stored answer, so this refuses reusing it.
  if (!create && answer == oldAnswer)
    return refuse(
        QStringLiteral("La Respuesta Secreta debe ser distinta a la registrada anteriormente - Verifique..."),
        f.answer);
  // The field check allows a blank address, but a save needs one.
  if (email.isEmpty()) {
    MsgStop(QStringLiteral("El Correo Electrónico, es un Dato Obligatorio para la Recuperación de la "
                           "Contraseña!\r\nIngrese una dirección válida..."),
            kAttention);
    f.email->setFocus();
    return 1;
  }

  // When saveAccount fails, the dialog stays open.
  if (!saveAccount(create ? SaveKind::Create : SaveKind::Change, password, question, answer, email)) return 1;
  // Once a real password is saved, a later ALTACLA for this row is refused again.
  s.temporaryProven.erase(staffRowId());
  MsgInfo((create ? QStringLiteral("Ahora es usuario habilitado del Sistema...")
                  : QStringLiteral("La Contraseña ha sido cambiada exitósamente...")) +
              kRemember,
          QStringLiteral("Info"));
  CONTRASENA();
  s.enable({4001, 30, 32, 33, 34}, {31});
  return 0;
}

void SOLIBLANQUEO(Session&, int mode) {
  // Mode 1 mails a temporary password; any other mode mails a reset request.
  const bool recovery = mode == 1;
  if (!kit::gui::MsgYesNo(u"Está seguro que desea realizar la " +
                              (recovery ? QStringLiteral("RECUPERACIÓN") : QStringLiteral("BLANQUEO")) +
                              u" DE LA CONTRASEÑA?",
                          QStringLiteral("Información")))
    return;
  const MailSettings mail = mailSettings();
  if (recovery) {
    // Only an address stored by the teacher may receive a password.
    if (storedEmail().isEmpty()) {
      MsgStop(QStringLiteral("La Base de Datos no registra su dirección de e-mail, por lo que no es posible "
                             "la Recuperación de la Contraseña por e-mail.\r\n"
                             "Solicite el Blanqueo de la Contraseña..."),
              kAttention);
      return;
    }
    recoveryMail(mail);
    return;
  }
  QString typedEmail;
  // With no stored address, the teacher is asked for one, and cancelling ends the request.
  if (storedEmail().isEmpty()) {
    typedEmail = BLANQUEO();
    if (typedEmail.isEmpty()) return;
  }
  resetRequestMail(mail, typedEmail);
}

}  // namespace signin
