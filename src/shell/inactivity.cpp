/*
 * Asks for the sign-in password again when more than kIdleLimitMs has passed since the last passed
 * check. Only a salted hash is kept, in mCLAVE. CLICK compares the clock with mESPERADORT and
 * restarts it on a pass; otherwise it opens VALIZERO's dialog. The dialog's button runs SIMENSA,
 * which compares the text through passwordMatches and counts attempts that VALIZERO keeps on its
 * stack. rememberPassword must have run at sign-in, or no re-validation can pass.
 */
#include "shell/inactivity.h"

#include "kit/gui/clock.h"
#include "kit/gui/dialog.h"
#include "kit/gui/ending.h"
#include "kit/gui/fonts.h"
#include "kit/gui/messages.h"
#include "kit/sign/sign.h"
#include "shell/state.h"

namespace shell {

void rememberPassword(const QString& text) {
  const auto hash = kit::sign::hashPassword(text.trimmed());
  // A failed hash leaves mCLAVE empty, which passwordMatches treats as no match.
  OMAIN().mCLAVE = hash.value_or(QString());
}

bool passwordMatches(const QString& text) {
  const QString& kept = OMAIN().mCLAVE;
  return !kept.isEmpty() && kit::sign::verifyPassword(kept, text.trimmed());
}

bool CLICK() {
  CMain& m = OMAIN();
  const qint64 now = kit::gui::now();
  // Inside the limit the clock only restarts. For example, checks at 0 s and 299 s both pass
  // without a dialog, and the second one moves the deadline to 599 s.
  if (!state().signedIn || now - m.mESPERADORT < kIdleLimitMs) {
    m.mESPERADORT = now;
    return true;
  }
  if (VALIZERO()) {
    // The clock restarts after the dialog closes, so time spent typing is not counted against the
    // next check.
    m.mESPERADORT = kit::gui::now();
    return true;
  }
  kit::gui::endProgram();
  return false;
}

bool SIMENSA(const QString& typed, bool& success, kit::gui::Entry* field, int& attempts) {
  if (passwordMatches(typed)) {
    success = true;
    return true;
  }
  ++attempts;
  const QString caption = QStringLiteral("Intento ") + QString::number(attempts);
  if (attempts < 3) {
    kit::gui::MsgAlert(QStringLiteral("La Contraseña ingresada es incorrecta - Verifique...\r\n(al tercer intento, el "
                                      "Sistema será BLOQUEADO!)"),
                       caption);
    if (field) {
      field->setValue(QString());
      field->update();
      field->setFocus();
    }
    return false;
  }
  kit::gui::MsgStop(
      QStringLiteral("La Contraseña ingresada es incorrecta - Verifique...\r\nEl Sistema ha sido BLOQUEADO!)"), caption);
  // Returning true on the third failure closes the dialog while success stays false, so VALIZERO
  // reports failure.
  return true;
}

bool VALIZERO() {
  const CMain& m = OMAIN();
  kit::gui::Dialog dialog(QStringLiteral("REVALIDA"));
  dialog.setHelpTopic(6);
  const QFont bold = kit::gui::font(QStringLiteral("Tahoma"), 12, true);
  for (int id : {10, 11}) {
    dialog.label(id)->setFont(bold);
    dialog.label(id)->setColor(QColor(0, 0, 128));
  }
  dialog.label(10)->setText(m.mDOCU);
  dialog.label(11)->setText(m.mPROFE);
  kit::gui::Entry* field = dialog.entry(12);
  field->setPassword(true);
  field->setMaxLength(10);
  field->setValue(QString());

  bool success = false;
  int attempts = 0;
  // Both handlers capture locals by reference, which is valid only while exec() runs below.
  dialog.onButton(30, [&] {
    if (SIMENSA(field->value(), success, field, attempts)) dialog.accept();
  });
  dialog.onButton(31, [&] {
    success = false;
    dialog.reject();
  });
  dialog.onInit([field] { field->setFocus(); });
  dialog.exec();
  return success;
}

}  // namespace shell
