#pragma once

#include <QString>
#include <QStringList>

// Sending one plain-text message over SMTP. The connection is always upgraded
// with STARTTLS and the server's certificate is checked; a server that does
// not offer STARTTLS is refused rather than spoken to in the clear. Nothing
// here shows a widget: the caller decides what to tell the user.
namespace kit::mail {

struct Account {
  QString server;             // host name or address of the SMTP server
  unsigned port = 25;
  QString user;               // blank: no authentication
  QString password;           // never logged
  QString caFile;             // certificates to trust; blank: the system store
  unsigned timeoutSeconds = 30;  // to connect, and for a stalled transfer
};

enum class Charset { Utf8, Latin1 };

struct Message {
  QString from;        // one address, also the envelope sender
  QStringList to;      // one or more addresses
  QString subject;
  QString body;        // plain text; line ends become CR LF
  Charset charset = Charset::Utf8;
};

struct Result {
  bool ok = false;
  QString error;  // Spanish, for the log or a message box; blank when ok
};

// Checks the message and the account; the first problem found, as a Spanish
// text, or blank. send() runs the same checks before it connects.
QString check(const Account& account, const Message& message);

Result send(const Account& account, const Message& message);

}  // namespace kit::mail
