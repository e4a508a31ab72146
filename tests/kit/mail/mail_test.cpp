/*
 * Tests kit::mail::send against a local SmtpSink that records each message it accepts: the
 * envelope, the headers, the decoded body, the raw text and whether TLS was in use. accountFor
 * points an Account at a sink and trusts that sink's certificate, and sampleMessage supplies an
 * accented message that each test then alters. The cases cover delivery in two charsets, folding
 * of a long subject, refusal of servers without STARTTLS or with an untrusted certificate, and
 * refusals by the server. They also cover validation by kit::mail::check before any connection,
 * and a timeout against a port that never answers.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "kit/mail/mail.h"
#include "ports.h"
#include "smtp_sink.h"

using kit::mail::Account;
using kit::mail::Charset;
using kit::mail::Message;
using testsupport::SmtpSink;

namespace {

// caFile is the sink's own certificate, so the TLS handshake with this sink verifies. Tests that
// expect a certificate failure overwrite it.
Account accountFor(const SmtpSink& sink) {
  Account a;
  a.server = sink.host();
  a.port = sink.port();
  a.user = QStringLiteral("claves@tovark.example");
  a.password = QStringLiteral("secreto");
  a.caFile = sink.certificateFile();
  a.timeoutSeconds = 10;
  return a;
}

Message sampleMessage() {
  Message m;
  m.from = QStringLiteral("claves@tovark.example");
  m.to = {QStringLiteral("docente@escuela.example")};
  m.subject = QStringLiteral("RECUPERACIÓN DE CONTRASEÑA Quelvar Aula");
  m.body = QStringLiteral("Docente: Núñez, José María\r\nContrase#a: temporal\r\n\r\nTovark");
  return m;
}

// Both sides are compared this way, so line endings and trailing newlines added in transit don't
// count. For example, "a\r\nb\r\n\r\n" becomes "a\nb".
QString normalized(QString text) {
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  while (text.endsWith(u'\n')) text.chop(1);
  return text;
}

using testsupport::closedPort;

TEST(Mail, ArrivesOverStartTlsWithItsAccentsIntact) {
  SmtpSink sink;
  ASSERT_TRUE(sink.start());
  // The line is 35 + 90 + 4 = 129 characters, well past the 78-character limit checked below, so
  // the encoder must wrap it and still give it back whole.
  const QString longLine = QStringLiteral("Línea larga con acentos áéíóú ñÑ ü ") + QString(90, u'x') + QStringLiteral(" fin");
  struct Case {
    Charset charset;
    const char* name;
  };
  for (const Case c : {Case{Charset::Utf8, "UTF-8"}, Case{Charset::Latin1, "ISO-8859-1"}}) {
    SCOPED_TRACE(c.name);
    Message m = sampleMessage();
    m.charset = c.charset;
    m.to << QStringLiteral("segundo@escuela.example");
    // A line holding only "." and a line starting with "." test SMTP dot-stuffing. The trailing
    // blanks and the long line test the body encoding. All of them must survive once the body is
    // normalized.
    m.body += QStringLiteral("\r\n.\r\n.punto al comienzo\r\nblancos al final   \r\n") + longLine;
    // One sink serves both charsets, so the count before each send is taken and exactly one new
    // message is expected.
    const auto before = sink.messages().size();
    const auto r = kit::mail::send(accountFor(sink), m);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_TRUE(r.error.isEmpty());
    const auto got = sink.messages();
    ASSERT_EQ(got.size(), before + 1);
    const auto& mail = got.back();
    EXPECT_TRUE(mail.parseError.isEmpty()) << mail.parseError.toStdString();
    EXPECT_TRUE(mail.tls);
    EXPECT_EQ(mail.authLogin, QStringLiteral("claves@tovark.example"));
    EXPECT_EQ(mail.mailFrom, m.from);
    EXPECT_EQ(mail.rcptTo, m.to);
    EXPECT_EQ(mail.header(QStringLiteral("Subject")), m.subject);
    EXPECT_EQ(mail.header(QStringLiteral("From")), m.from);
    EXPECT_EQ(mail.header(QStringLiteral("To")), m.to.join(QStringLiteral(", ")));
    EXPECT_TRUE(mail.header(QStringLiteral("Content-Type")).contains(QLatin1String(c.name), Qt::CaseInsensitive))
        << mail.header(QStringLiteral("Content-Type")).toStdString();
    EXPECT_FALSE(mail.header(QStringLiteral("Date")).isEmpty());
    EXPECT_FALSE(mail.header(QStringLiteral("Message-ID")).isEmpty());
    EXPECT_EQ(normalized(mail.body), normalized(m.body));
    // Splitting on LF leaves any CR at the end of each line, so the 78 bytes include it.
    for (const QByteArray& line : mail.raw.split('\n'))
      EXPECT_LE(line.size(), 78) << "every encoded line stays short: " << line.toStdString();
  }
}

TEST(Mail, LongAccentedSubjectIsFoldedAndDecodedBack) {
  SmtpSink sink;
  ASSERT_TRUE(sink.start());
  Message m = sampleMessage();
  // The subject is 6 + 20 × 7 = 146 characters, so it must be folded over several lines. It must
  // still decode to one Subject header. simplified() is used because folding can change the
  // whitespace.
  m.subject = QString(6, u'x') + QStringLiteral(" ñandú ").repeated(20);
  const auto r = kit::mail::send(accountFor(sink), m);
  ASSERT_TRUE(r.ok) << r.error.toStdString();
  const auto got = sink.messages();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].header(QStringLiteral("Subject")).simplified(), m.subject.simplified());
  EXPECT_EQ(got[0].headerCount(QStringLiteral("Subject")), 1);
}

TEST(Mail, ServerWithoutStartTlsIsRefused) {
  SmtpSink sink;
  SmtpSink::Options o;
  o.tls = false;
  ASSERT_TRUE(sink.start(o));
  Account a = accountFor(sink);
  // The CA file is cleared so the only possible failure is the missing STARTTLS. A certificate
  // problem is ruled out.
  a.caFile.clear();
  const auto r = kit::mail::send(a, sampleMessage());
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.error.contains(u"STARTTLS")) << r.error.toStdString();
  EXPECT_TRUE(sink.messages().empty()) << "nothing may travel in the clear";
}

TEST(Mail, UntrustedCertificateIsRefused) {
  SmtpSink sink, other;
  ASSERT_TRUE(sink.start());
  ASSERT_TRUE(other.start());
  Account a = accountFor(sink);
  // Each pass uses a CA that can't verify this sink: first another sink's certificate, then none.
  // Both must fail with a certificate error.
  for (const QString& ca : {other.certificateFile(), QString()}) {
    a.caFile = ca;
    const auto r = kit::mail::send(a, sampleMessage());
    EXPECT_FALSE(r.ok) << "CA file '" << ca.toStdString() << "'";
    EXPECT_TRUE(r.error.contains(u"certificado")) << r.error.toStdString();
  }
  EXPECT_TRUE(sink.messages().empty());
}

TEST(Mail, RefusalsAreErrors) {
  struct Case {
    const char* name;
    SmtpSink::Options options;
    bool wrongPassword;
  };
  // The three options make the sink refuse recipients, refuse the DATA step, or require the
  // password "la buena". accountFor sends "secreto", so the third case fails at login.
  SmtpSink::Options recipients, data, account;
  recipients.refuse = SmtpSink::Refuse::Recipients;
  data.refuse = SmtpSink::Refuse::Data;
  account.user = QStringLiteral("claves@tovark.example");
  account.password = QStringLiteral("la buena");
  for (const Case& c : {Case{"recipient refused", recipients, false}, Case{"message refused", data, false},
                        Case{"wrong password", account, true}}) {
    SCOPED_TRACE(c.name);
    SmtpSink sink;
    ASSERT_TRUE(sink.start(c.options));
    const auto r = kit::mail::send(accountFor(sink), sampleMessage());
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.isEmpty());
    EXPECT_TRUE(sink.messages().empty());
    // The same sink then accepts the right password, which shows that the refusal came from the
    // password alone.
    if (c.wrongPassword) {
      EXPECT_TRUE(r.error.contains(u"contraseña")) << r.error.toStdString();
      Account right = accountFor(sink);
      right.password = QStringLiteral("la buena");
      const auto ok = kit::mail::send(right, sampleMessage());
      EXPECT_TRUE(ok.ok) << ok.error.toStdString();
      EXPECT_EQ(sink.messages().size(), 1u);
    }
  }
}

TEST(Mail, BadHeadersAndAddressesAreRefusedBeforeConnecting) {
  struct Case {
    const char* name;
    std::function<void(Account&, Message&)> change;
  };
  const std::vector<Case> cases = {
      {"subject with CR LF", [](Account&, Message& m) { m.subject += QStringLiteral("\r\nBcc: otro@x.example"); }},
      {"subject with LF", [](Account&, Message& m) { m.subject += QStringLiteral("\nX: y"); }},
      {"subject with CR", [](Account&, Message& m) { m.subject += QStringLiteral("\rX: y"); }},
      {"subject with a line separator", [](Account&, Message& m) { m.subject += QChar(0x2028); }},
      {"sender with LF", [](Account&, Message& m) { m.from += QStringLiteral("\nBcc: otro@x.example"); }},
      {"recipient with CR LF",
       [](Account&, Message& m) { m.to = {QStringLiteral("a@b.example\r\nRCPT TO:<c@d.example>")}; }},
      {"recipient closing the envelope", [](Account&, Message& m) { m.to = {QStringLiteral("a@b.example> X")}; }},
      {"recipient with a name", [](Account&, Message& m) { m.to = {QStringLiteral("Juan <a@b.example>")}; }},
      {"recipient without @", [](Account&, Message& m) { m.to = {QStringLiteral("docente")}; }},
      {"no recipient", [](Account&, Message& m) { m.to.clear(); }},
      {"blank sender", [](Account&, Message& m) { m.from.clear(); }},
      {"blank server", [](Account& a, Message&) { a.server.clear(); }},
      {"server with a path", [](Account& a, Message&) { a.server += QStringLiteral("/x"); }},
      {"missing CA file", [](Account& a, Message&) { a.caFile = QStringLiteral("/nonexistent/ca.pem"); }},
      {"euro sign in ISO-8859-1",
       [](Account&, Message& m) {
         // The euro sign has no code in ISO-8859-1, so check must reject the body in that charset.
         m.charset = Charset::Latin1;
         m.body += QStringLiteral(" 10 €");
       }},
  };
  // base points at closedPort(), so a connection attempt fails with a "conectar" error. A case
  // that returns exactly check()'s text therefore shows that send validated before connecting. The
  // lines after the loop show that an unchanged base passes check and does reach the connection
  // step.
  Account base;
  base.server = QStringLiteral("127.0.0.1");
  base.port = closedPort();
  for (const Case& c : cases) {
    Account a = base;
    Message m = sampleMessage();
    c.change(a, m);
    const QString expected = kit::mail::check(a, m);
    EXPECT_FALSE(expected.isEmpty()) << c.name;
    const auto r = kit::mail::send(a, m);
    EXPECT_FALSE(r.ok) << c.name;
    // A connection attempt would have failed with another text.
    EXPECT_EQ(r.error, expected) << c.name;
  }
  EXPECT_TRUE(kit::mail::check(base, sampleMessage()).isEmpty());
  const auto r = kit::mail::send(base, sampleMessage());
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.error.contains(u"conectar")) << r.error.toStdString();
}

TEST(Mail, SilentServerTimesOut) {
  // The socket listens but never calls accept. The kernel completes the handshake, yet no SMTP
  // greeting ever comes, so only the one-second timeout can end send.
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(s, 4), 0);  // accepted by the kernel, never answered
  socklen_t len = sizeof addr;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
  Account a;
  a.server = QStringLiteral("127.0.0.1");
  a.port = ntohs(addr.sin_port);
  a.timeoutSeconds = 1;
  QElapsedTimer t;
  t.start();
  const auto r = kit::mail::send(a, sampleMessage());
  ::close(s);
  EXPECT_FALSE(r.ok);
  // The 10-second bound leaves a wide margin over the 1-second timeout while still catching a send
  // that ignores the timeout.
  EXPECT_LT(t.elapsed(), 10000);
  EXPECT_TRUE(r.error.contains(u"a tiempo")) << r.error.toStdString();
}

}  // namespace
