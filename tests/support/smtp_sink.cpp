/*
 * Runs a Python SMTP server as a child process for tests and reads back the mail it stored. start
 * makes a temporary folder and launches smtp_sink.py with TLS, refusal and login options. It then
 * waits for the first stdout line, "READY <port>". messages() parses each msg-*.json under the
 * folder's messages/ directory, in name order. stop closes the process and keeps the folder, so
 * mail stays readable after stop.
 */
#include "smtp_sink.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace testsupport {

QString ReceivedMail::header(const QString& name) const {
  // Names compare without case; the first match wins, and the result is empty when there is none.
  for (const auto& [key, value] : headers)
    if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
  return QString();
}

// Counts repeated headers: two "Received" headers give 2.
int ReceivedMail::headerCount(const QString& name) const {
  int n = 0;
  for (const auto& h : headers)
    if (h.first.compare(name, Qt::CaseInsensitive) == 0) ++n;
  return n;
}

SmtpSink::~SmtpSink() { stop(); }

bool SmtpSink::start() { return start(Options()); }

bool SmtpSink::start(const Options& options) {
  // A second start first stops the running sink. Replacing folder_ deletes the old temporary
  // directory.
  stop();
  const QString base = qEnvironmentVariable("QUELVAR_TEST_TMP", QDir::tempPath());
  QDir().mkpath(base);
  folder_ = std::make_unique<QTemporaryDir>(base + QStringLiteral("/smtp-XXXXXX"));
  if (!folder_->isValid()) {
    ADD_FAILURE() << "cannot create the sink's folder under " << base.toStdString();
    return false;
  }
  QStringList args{QStringLiteral(QUELVAR_SOURCE_DIR "/tests/support/smtp_sink.py"), QStringLiteral("--folder"),
                   folder_->path()};
  if (!options.tls) args << QStringLiteral("--no-tls");
  args << QStringLiteral("--refuse")
       << (options.refuse == Refuse::Recipients ? QStringLiteral("recipients")
           : options.refuse == Refuse::Data     ? QStringLiteral("data")
                                                : QStringLiteral("nothing"));
  // The password reaches the sink through an environment variable named on the command line, so it
  // never appears among the process's arguments.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  if (!options.user.isEmpty()) {
    args << QStringLiteral("--user") << options.user << QStringLiteral("--password-env")
         << QStringLiteral("SMTP_SINK_PASSWORD");
    env.insert(QStringLiteral("SMTP_SINK_PASSWORD"), options.password);
  }
  process_ = std::make_unique<QProcess>();
  process_->setProcessEnvironment(env);
  process_->setProcessChannelMode(QProcess::SeparateChannels);
  process_->start(QStringLiteral("/usr/bin/python3"), args);
  if (!process_->waitForStarted(10000)) {
    ADD_FAILURE() << "cannot start /usr/bin/python3 for the SMTP sink";
    return false;
  }
  QByteArray out;
  // Output is collected until a whole line has arrived. Each wait allows 15 s, and a timeout
  // reports what the sink wrote to stderr.
  while (!out.contains('\n')) {
    if (!process_->waitForReadyRead(15000)) {
      ADD_FAILURE() << "the SMTP sink did not start: " << process_->readAllStandardError().toStdString();
      stop();
      return false;
    }
    out += process_->readAllStandardOutput();
  }
  const QByteArray line = out.left(out.indexOf('\n')).trimmed();
  if (!line.startsWith("READY ")) {
    ADD_FAILURE() << "unexpected output of the SMTP sink: " << line.toStdString();
    stop();
    return false;
  }
  // The port follows the 6-character "READY " prefix: "READY 2525" gives 2525. A non-number gives
  // 0, and start then returns false.
  port_ = quint16(line.mid(6).toUInt());
  return port_ != 0;
}

// The sink's stdin is closed first and it is given 5 s to exit; after that it is killed.
void SmtpSink::stop() {
  if (process_) {
    if (process_->state() != QProcess::NotRunning) {
      process_->closeWriteChannel();
      if (!process_->waitForFinished(5000)) {
        process_->kill();
        process_->waitForFinished(5000);
      }
    }
    process_.reset();
  }
  port_ = 0;
}

QString SmtpSink::certificateFile() const {
  return folder_ ? folder_->filePath(QStringLiteral("cert.pem")) : QString();
}

// Unreadable files are skipped. Malformed JSON yields an empty object, so that message keeps empty
// fields. Headers are [name, value] pairs, and the raw text is decoded from base64.
std::vector<ReceivedMail> SmtpSink::messages() const {
  std::vector<ReceivedMail> out;
  if (!folder_) return out;
  QDir dir(folder_->filePath(QStringLiteral("messages")));
  for (const QString& name : dir.entryList({QStringLiteral("msg-*.json")}, QDir::Files, QDir::Name)) {
    QFile f(dir.filePath(name));
    if (!f.open(QIODevice::ReadOnly)) continue;
    const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
    ReceivedMail m;
    m.mailFrom = o.value(u"mail_from").toString();
    for (const auto& r : o.value(u"rcpt_tos").toArray()) m.rcptTo << r.toString();
    m.tls = o.value(u"tls").toBool();
    m.authLogin = o.value(u"auth_login").toString();
    for (const auto& h : o.value(u"headers").toArray()) {
      const QJsonArray pair = h.toArray();
      m.headers.emplace_back(pair.at(0).toString(), pair.at(1).toString());
    }
    m.body = o.value(u"body").toString();
    m.raw = QByteArray::fromBase64(o.value(u"raw").toString().toLatin1());
    m.parseError = o.value(u"parse_error").toString();
    out.push_back(std::move(m));
  }
  return out;
}

}  // namespace testsupport
