#pragma once

#include <QString>
#include <functional>
#include <initializer_list>
#include <map>
#include <set>

#include "kit/gui/dialog.h"
#include "staff/notices.h"

// Sign-in and accounts: the sign-in dialog ACCESO with the lookup of the
// document number and the password check, the personal message, the usage
// log, the unread notices and the birthday greeting; account creation,
// password change, the secret question, the lock after three wrong answers,
// and the recovery and reset-request mails.
namespace signin {

// Runs the sign-in dialog and what follows it; true when the teacher is
// signed in (false ends the client).
bool ACCESO();

// One run of the sign-in dialog: what its actions share. Its controls are
// bound once, so the dialogs opened over it can number theirs alike.
struct Session {
  explicit Session(kit::gui::Dialog& accessDialog);

  kit::gui::Dialog& dialog;        // ACCESO
  kit::gui::Entry* documentField;  // 10
  kit::gui::Entry* passwordField;  // 20
  kit::gui::Label* nameText;       // 26
  int attempts = 0;                // password tries, for every document number typed
  bool signedIn = false;
  bool clockRead = false;  // the server's date, read with the first lookup
  staff::NoticeList notices;  // unread notices of the signed-in teacher
  // Staff rows whose temporary password was typed in this dialog: they may
  // create a new password.
  std::set<qlonglong> temporaryProven;

  QString document() const;  // field 10, trimmed
  // By control number: 20, 26, 4001 and 30 to 34.
  void enable(std::initializer_list<int> on, std::initializer_list<int> off);

 private:
  std::map<int, QWidget*> switchable_;
};

// The lookup on every change of the document number.
void SIEXISTE(Session& s);
// The password check of button 30; true when the dialog is to close.
bool VALIDACLA(Session& s);

// Account creation; returns 0.
int ALTACLA(Session& s);
// Password change; 0 when closed, 2 when the account has just been locked.
int MODICLA(Session& s);
// The forgotten-password dialog: after a right answer a new password.
void OLVIDO(Session& s);

// Checks a typed secret answer. Counting (the change dialog), a wrong answer
// counts towards the lock; otherwise it is only told.
bool ESONO(Session& s, bool counting, kit::gui::Entry* answer, kit::gui::Label* shown, QWidget* focusAfter);

// The fields GRABCLA reads.
enum class Asking { Create, Change, Forgotten };
struct NewPasswordForm {
  kit::gui::Entry* password = nullptr;
  kit::gui::Entry* repeat = nullptr;
  kit::gui::Combo* question = nullptr;
  kit::gui::Entry* answer = nullptr;
  kit::gui::Entry* email = nullptr;
  kit::gui::Entry* oldAnswer = nullptr;  // Change and Forgotten
  std::function<void()> wrongOldAnswer;  // Forgotten: after a wrong old answer
};
// Validates and saves: 0 saved, 1 stay in the dialog, 2 the account is locked.
int GRABCLA(Session& s, Asking kind, const NewPasswordForm& form);

// The recovery mail (mode 1) or the reset request (mode 2).
void SOLIBLANQUEO(Session& s, int mode);

// The seconds the forgotten-password dialog waits after the n-th wrong answer.
int forgottenDelaySeconds(int wrongAnswers);

}  // namespace signin
