#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <utility>
#include <vector>

namespace testsupport {

// One message as the sink accepted it.
struct ReceivedMail {
  QString mailFrom;      // envelope sender
  QStringList rcptTo;    // envelope recipients
  bool tls = false;      // the message travelled after STARTTLS
  QString authLogin;     // the account that authenticated; blank when none did
  std::vector<std::pair<QString, QString>> headers;  // in order, decoded
  QString body;          // decoded from its transfer encoding and charset
  QByteArray raw;        // the message as it arrived
  QString parseError;    // set when the message could not be parsed

  // The first header of that name (letter case ignored); blank when absent.
  QString header(const QString& name) const;
  int headerCount(const QString& name) const;
};

// A local SMTP server (Debian's aiosmtpd, run with /usr/bin/python3) on a free
// loopback port, with STARTTLS required and a throwaway certificate for
// 127.0.0.1 and localhost. Stopped by stop() or the destructor.
class SmtpSink {
 public:
  enum class Refuse { Nothing, Recipients, Data };
  struct Options {
    bool tls = true;                   // false: a server that offers no STARTTLS
    Refuse refuse = Refuse::Nothing;   // answer RCPT or DATA with a permanent error
    QString user;                      // when set, only this account and password authenticate
    QString password;
  };

  SmtpSink() = default;
  ~SmtpSink();
  SmtpSink(const SmtpSink&) = delete;
  SmtpSink& operator=(const SmtpSink&) = delete;

  // Starts the server and waits until it listens; a failure fails the test.
  bool start();
  bool start(const Options& options);
  void stop();

  QString host() const { return QStringLiteral("127.0.0.1"); }
  quint16 port() const { return port_; }
  // The certificate the server presents; trusting it lets a client verify the server.
  QString certificateFile() const;
  // The messages accepted so far, in order of arrival.
  std::vector<ReceivedMail> messages() const;

 private:
  std::unique_ptr<QTemporaryDir> folder_;
  std::unique_ptr<QProcess> process_;
  quint16 port_ = 0;
};

}  // namespace testsupport
