#pragma once

#include <QString>

#include "kit/mail/mail.h"

// The password mails' account and sending.
namespace signin {

// The mail settings: mail/server, mail/port (25 when blank), mail/user,
// mail/password, mail/ca (the certificates that the server's must chain to;
// blank: the system's), mail/sender (the From of both mails) and
// mail/mailbox (where reset requests go). None has a built-in value.
struct MailSettings {
  kit::mail::Account account;
  QString sender;
  QString mailbox;
};
MailSettings mailSettings();

// Sends one plain-text mail over SMTP with STARTTLS; true when the server
// took it. Addresses and subject are checked for line breaks first.
bool FSENDMAIL(const kit::mail::Account& account, const QString& from, const QString& to,
               const QString& subject, const QString& body);

}  // namespace signin
