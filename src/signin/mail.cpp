/*
 * Reads the password mails' account, sender and mailbox from the mail/ settings, each value
 * trimmed, and sends one mail through the kit mail library.
 */
#include "signin/mail.h"

#include "kit/os/settings.h"

namespace signin {

MailSettings mailSettings() {
  using kit::os::setting;
  MailSettings m;
  m.account.server = setting(QStringLiteral("mail/server")).trimmed();
  const QString port = setting(QStringLiteral("mail/port")).trimmed();
  // A blank port gives 25. " 587 " trims to "587" and gives 587; a non-number gives 0 through
  // QString::toUInt.
  m.account.port = port.isEmpty() ? 25 : port.toUInt();
  m.account.user = setting(QStringLiteral("mail/user")).trimmed();
  m.account.password = setting(QStringLiteral("mail/password")).trimmed();
  m.account.caFile = setting(QStringLiteral("mail/ca")).trimmed();
  // The timeout is fixed here and is not read from a setting.
  m.account.timeoutSeconds = 30;
  m.sender = setting(QStringLiteral("mail/sender")).trimmed();
  m.mailbox = setting(QStringLiteral("mail/mailbox")).trimmed();
  return m;
}

bool FSENDMAIL(const kit::mail::Account& account, const QString& from, const QString& to,
               const QString& subject, const QString& body) {
  kit::mail::Message message;
  message.from = from.trimmed();
  message.to = QStringList{to.trimmed()};
  message.subject = subject.trimmed();
  message.body = body.trimmed();
  // Only the ok flag of the send result reaches the caller.
  return kit::mail::send(account, message).ok;
}

}  // namespace signin
