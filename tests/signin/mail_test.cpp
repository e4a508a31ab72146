// The recovery mail and the reset request, received by a local SMTP server
// over STARTTLS, and the temporary password the recovery mail carries.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QRegularExpression>

#include "faults.h"
#include "fixture.h"
#include "kit/os/settings.h"
#include "kit/sign/sign.h"
#include "shell/session.h"
#include "shell/state.h"
#include "signin/account.h"
#include "signin/mail.h"
#include "smtp_sink.h"

using namespace Qt::StringLiterals;

namespace signintest {
namespace {

const QString kSender = u"claves@tovark.example"_s;
const QString kMailbox = u"blanqueos@tovark.example"_s;
const QString kNotSent =
    u"No se pudo enviar el mensaje,\r\nhubo un error en la Conexión, o bien, la Dirección es incorrecta..."_s;

const char* const kMailKeys[] = {"SERVER", "PORT", "USER", "PASSWORD", "SENDER", "MAILBOX", "CA"};

class Mails : public SignInTest {
 protected:
  void SetUp() override {
    SignInTest::SetUp();
    accountHolder();
    teacher(u"22222222"_s, u"SOSA, EVA"_s, hashed(u"Clave9"_s),
            {{u"pregunta"_s, 3}, {u"respuesta"_s, hashed(u"Rayuela"_s)}});
  }
  void TearDown() override {
    for (const char* key : kMailKeys) qunsetenv(QByteArray(QByteArray("QUELVAR_MAIL_") + key).constData());
    kit::os::reloadSettings();
    SignInTest::TearDown();
  }

  // The mail settings point at the sink (through the environment, as a
  // deployment may set them).
  bool start(testsupport::SmtpSink::Options options = {}) {
    options.user = kSender;
    options.password = u"secreto"_s;
    if (!sink_.start(options)) return false;
    const QString values[] = {sink_.host(), QString::number(sink_.port()), kSender, u"secreto"_s, kSender,
                              kMailbox,     sink_.certificateFile()};
    for (size_t i = 0; i < std::size(kMailKeys); ++i)
      qputenv(QByteArray(QByteArray("QUELVAR_MAIL_") + kMailKeys[i]).constData(), values[i].toUtf8());
    kit::os::reloadSettings();
    return true;
  }

  void confirm(const QString& word) {
    box(Box::YesNo, u"Está seguro que desea realizar la "_s + word + u" DE LA CONTRASEÑA?"_s,
        u"Información"_s, Answer::Yes);
  }
  static QStringList lines(const testsupport::ReceivedMail& mail) {
    QString body = mail.body;
    body.replace(u"\r\n"_s, u"\n"_s);
    while (body.endsWith(u'\n')) body.chop(1);
    return body.split(u'\n');
  }

  testsupport::SmtpSink sink_;
};

TEST_F(Mails, RecoveryMailCarriesAOneTimeTemporaryPassword) {
  ASSERT_TRUE(start());
  confirm(u"RECUPERACIÓN"_s);
  box(Box::Run,
      u"Enviando Correo Electrónico a 'jose@escuela.example', espere mientras prepara la conexión..."_s,
      u"Recuperación de Contraseña"_s);
  box(Box::Info,
      u"Ha sido enviado un Correo Electrónico a 'jose@escuela.example' con una Contraseña temporal para "
      u"ingresar,\r\npor favor, verifique su casilla de mensajes..."_s,
      u"Información"_s);
  QString temporary;
  const auto checkMail = [&] {
    const auto mails = sink_.messages();
    ASSERT_EQ(mails.size(), 1u);
    const auto& mail = mails[0];
    EXPECT_TRUE(mail.tls);
    EXPECT_EQ(mail.authLogin, kSender);
    EXPECT_EQ(mail.mailFrom, kSender);
    EXPECT_EQ(mail.rcptTo, QStringList{u"jose@escuela.example"_s});
    EXPECT_EQ(mail.header(u"Subject"_s), u"RECUPERACIÓN DE CONTRASEÑA Quelvar Aula"_s);
    const QStringList l = lines(mail);
    ASSERT_EQ(l.size(), 5) << mail.body.toStdString();
    EXPECT_EQ(l[0], u"Docente: NÚÑEZ, JOSÉ"_s);
    const auto m = QRegularExpression(u"^Contrase#a: ([A-Za-z0-9]{10})$"_s).match(l[1]);
    ASSERT_TRUE(m.hasMatch()) << l[1].toStdString();
    temporary = m.captured(1);
    EXPECT_TRUE(l[2].startsWith(u"(temporal, de un solo uso, vence el "_s)) << l[2].toStdString();
    EXPECT_EQ(l[3], QString());
    EXPECT_EQ(l[4], u"Tovark"_s);
    EXPECT_FALSE(mail.body.contains(u"Firulais"_s)) << "the secret answer never travels";
    EXPECT_FALSE(mail.body.contains(u"Clave1"_s));
  };
  user_->onDialog(u"A_CONTRA"_s, [&](DialogDriver& a) {
    fill(a, 12, u"Nueva8"_s);
    fill(a, 13, u"Nueva8"_s);
    a.choose(14, 4);
    fill(a, 15, u"Rayuela"_s);
    user_->onDialog(u"CONTRASENA"_s, [](DialogDriver& c) { c.press(4003); });
    a.press(21);
  });
  box(Box::Info,
      u"Ingresó la Contraseña temporal enviada por Correo Electrónico,\r\na partir de ahora, deberá "
      u"generar una nueva contraseña\r\ncon el botón \"Crear una contraseña de usuario\"."_s,
      u"Información"_s);
  box(Box::Info, QString(), u"Info"_s);
  expectPasswordError(1);
  expectSignedIn();
  EXPECT_TRUE(signIn([&](DialogDriver& d) {
    typeDocument(d, u"11111111"_s);
    d.press(33);
    checkMail();
    ASSERT_FALSE(temporary.isEmpty());
    // Stored only as a hash, beside the password, which still works.
    const auto row = db().rows(
        u"SELECT clave_temporal, clave_temporal_vence > NOW() + INTERVAL 50 MINUTE,"
        u" clave_temporal_vence < NOW() + INTERVAL 70 MINUTE FROM personal WHERE codigo = "
        u"'11111111'"_s)[0];
    EXPECT_TRUE(kit::sign::verifyPassword(row[0], temporary));
    EXPECT_EQ(row[1] + row[2], u"11"_s);
    EXPECT_TRUE(signin::matchPassword(u"Clave1"_s).password);
    // The temporary password leads to a new password, then it is spent.
    d.type(20, temporary);
    d.press(30);
    EXPECT_EQ(enabledControls(d), u"20 31"_s);
    d.press(31);
    d.type(20, temporary);
    d.press(30);
    d.type(20, u"Nueva8"_s);
    d.press(30);
  }));
  EXPECT_EQ(column(u"11111111"_s, u"COALESCE(clave_temporal, 'NULL')"_s), u"NULL"_s);
  EXPECT_TRUE(kit::sign::verifyPassword(column(u"11111111"_s, u"password"_s), u"Nueva8"_s));
}

TEST_F(Mails, ExpiredTemporaryPasswordIsNoPassword) {
  server().execute(u"UPDATE personal SET clave_temporal = '"_s + hashed(u"Temporal12"_s) +
                   u"', clave_temporal_vence = NOW() - INTERVAL 1 SECOND WHERE codigo = '11111111'"_s);
  expectPasswordError(1);
  EXPECT_FALSE(signIn([&](DialogDriver& d) {
    typeDocument(d, u"11111111"_s);
    d.type(20, u"Temporal12"_s);
    d.press(30);
  }));
}

TEST_F(Mails, ResetRequestGoesToTheMailboxWithTheTypedAddressUnstored) {
  ASSERT_TRUE(start());
  const QString sent =
      u"Ha sido enviado un Correo Electrónico a 'blanqueos@tovark.example' solicitando el Blanqueo de la "
      u"Contraseña,\r\n"
      u"por favor, aguarde a que reciba un mail, avisándole que se ha efectuado correctamente este proceso..."_s;
  const QString waiting =
      u"Enviando Correo Electrónico a 'blanqueos@tovark.example', espere mientras prepara la conexión..."_s;
  // A teacher with an address.
  confirm(u"BLANQUEO"_s);
  box(Box::Run, waiting, u"Blanqueo de Contraseña"_s);
  box(Box::Info, sent, u"Información"_s);
  // One without: the address is asked for, checked and sent along.
  confirm(u"BLANQUEO"_s);
  box(Box::Stop, u"Ingresó una dirección de correo electrónico en blanco, verifique..."_s, u"Atención"_s);
  box(Box::Stop, u"La dirección de correo ingresada no es correcta (@)"_s, u"Atención"_s);
  user_->onDialog(u"BLANQUEO"_s, [&](DialogDriver& b) {
    b.press(21);
    b.type(16, u"eva.escuela.example"_s);
    b.press(21);
    fill(b, 16, u"eva@escuela.example"_s);
    b.press(21);
  });
  box(Box::Run, waiting, u"Blanqueo de Contraseña"_s);
  box(Box::Info, sent, u"Información"_s);
  // Cancelled: no mail and no message.
  confirm(u"BLANQUEO"_s);
  user_->onDialog(u"BLANQUEO"_s, [](DialogDriver& b) { b.press(22); });
  // Recovery needs a stored address.
  confirm(u"RECUPERACIÓN"_s);
  box(Box::Stop,
      u"La Base de Datos no registra su dirección de e-mail, por lo que no es posible la Recuperación de la "
      u"Contraseña por e-mail.\r\nSolicite el Blanqueo de la Contraseña..."_s,
      u"Atención"_s);
  EXPECT_FALSE(signIn([&](DialogDriver& d) {
    typeDocument(d, u"11111111"_s);
    d.press(34);
    typeDocument(d, u"22222222"_s);
    d.press(34);
    d.press(34);
    d.press(33);
  }));
  const auto mails = sink_.messages();
  ASSERT_EQ(mails.size(), 2u);
  for (const auto& mail : mails) {
    EXPECT_TRUE(mail.tls);
    EXPECT_EQ(mail.mailFrom, kSender);
    EXPECT_EQ(mail.rcptTo, QStringList{kMailbox});
    EXPECT_EQ(mail.header(u"Subject"_s), u"BLANQUEO DE CONTRASEÑA Quelvar Aula"_s);
  }
  EXPECT_EQ(lines(mails[0]),
            (QStringList{u"Docente: NÚÑEZ, JOSÉ"_s, u"Documento: 11111111"_s, QString(), u"Tovark"_s}));
  EXPECT_EQ(lines(mails[1]),
            (QStringList{u"Docente: SOSA, EVA"_s, u"Documento: 22222222"_s,
                         u"Correo Electrónico: eva@escuela.example"_s, QString(), u"Tovark"_s}));
  EXPECT_EQ(column(u"22222222"_s, u"COALESCE(email, 'NULL')"_s), u"NULL"_s);
}

TEST_F(Mails, RefusingServerGivesTheStopBoxAndChangesNothing) {
  testsupport::SmtpSink::Options refusing;
  refusing.refuse = testsupport::SmtpSink::Refuse::Recipients;
  ASSERT_TRUE(start(refusing));
  const auto before = db().rows(u"SELECT * FROM personal ORDER BY sql_rowid"_s);
  confirm(u"RECUPERACIÓN"_s);
  box(Box::Run, QString(), u"Recuperación de Contraseña"_s);
  box(Box::Stop, kNotSent, u"Atención"_s);
  confirm(u"BLANQUEO"_s);
  box(Box::Run, QString(), u"Blanqueo de Contraseña"_s);
  box(Box::Stop, kNotSent, u"Atención"_s);
  EXPECT_FALSE(signIn([&](DialogDriver& d) {
    typeDocument(d, u"11111111"_s);
    d.press(33);
    d.press(34);
  }));
  EXPECT_TRUE(sink_.messages().empty());
  EXPECT_EQ(db().rows(u"SELECT * FROM personal ORDER BY sql_rowid"_s), before);
}

// The recovery reads the server clock and stores the temporary password
// before the mail goes: a failure or a lost connection at any of those
// statements shows one message, stores nothing and sends nothing.
TEST_F(Mails, RecoveryFailingAtAnyStatementShowsOneMessageAndSendsNothing) {
  ASSERT_TRUE(start());
  const QString personal = u"SELECT * FROM personal ORDER BY sql_rowid"_s;
  const auto before = db().rows(personal);
  // The statements and exchanges of the recovery button, counted on one that succeeds.
  quint64 statements = 0, exchanges = 0;
  const auto recover = [&](const std::function<void()>& arm) {
    signIn([&](DialogDriver& d) {
      typeDocument(d, u"11111111"_s);
      arm();
      const quint64 from = shell::OSERVER().statementCount(), round = shell::OSERVER().exchangeCount();
      d.press(33);
      statements = shell::OSERVER().statementCount() - from;
      exchanges = shell::OSERVER().exchangeCount() - round;
    });
  };
  // The recovery without a fault: the temporary password stored and mailed.
  const auto recovered = [&] {
    db().exec(u"UPDATE personal SET clave_temporal=NULL, clave_temporal_vence=NULL"_s);
    confirm(u"RECUPERACIÓN"_s);
    box(Box::Run, QString(), u"Recuperación de Contraseña"_s);
    box(Box::Info, QString(), u"Información"_s);
    recover([] {});
    user_->verifyDone();
    EXPECT_NE(db().rows(personal), before) << "the temporary password was stored";
  };
  // The first run also reads the table's columns, once per connection.
  for (int run = 1; run <= 2; ++run) recovered();
  ASSERT_EQ(sink_.messages().size(), 2u);
  EXPECT_EQ(statements, 4u) << "the clock, BEGIN, the store and COMMIT";
  EXPECT_EQ(exchanges, 3u) << "the clock; BEGIN and the store; COMMIT";
  const quint64 counted = statements, rounds = exchanges;
  testsupport::forEachStatementFault(counted, [&](kit::db::Server::Fault fault, quint64 n) {
    db().exec(u"UPDATE personal SET clave_temporal=NULL, clave_temporal_vence=NULL"_s);
    ASSERT_EQ(db().rows(personal), before);
    confirm(u"RECUPERACIÓN"_s);
    box(Box::Stop, shell::saveFailedText(), u"Atención"_s);
    recover([&] { shell::OSERVER().injectFault(fault, n); });
    shell::OSERVER().injectFault(kit::db::Server::Fault::None, 0);
    user_->verifyDone();
    EXPECT_EQ(db().rows(personal), before);
    EXPECT_EQ(sink_.messages().size(), 2u) << "no further mail";
  });
  // The faults opened the connection again: a clean run fills its caches,
  // so that the exchanges below are those counted.
  recovered();
  // The server ends the session between two of its exchanges. After the
  // clock, nothing of the transaction had reached it: the store goes on
  // the session opened again, and the mail goes. After the store, the
  // transaction went with the session: nothing is stored, nothing sent.
  testsupport::forEachSessionEnd(rounds, [&](quint64 k) {
    db().exec(u"UPDATE personal SET clave_temporal=NULL, clave_temporal_vence=NULL"_s);
    const size_t mails = sink_.messages().size();
    confirm(u"RECUPERACIÓN"_s);
    if (k == 1) {
      box(Box::Run, QString(), u"Recuperación de Contraseña"_s);
      box(Box::Info, QString(), u"Información"_s);
    } else {
      box(Box::Stop, shell::saveFailedText(), u"Atención"_s);
    }
    recover([&] { shell::OSERVER().injectFault(kit::db::Server::Fault::SessionEnded, k + 1); });
    shell::OSERVER().injectFault(kit::db::Server::Fault::None, 0);
    user_->verifyDone();
    EXPECT_EQ(db().rows(personal) != before, k == 1) << "stored only when the mail went";
    EXPECT_EQ(sink_.messages().size(), mails + (k == 1 ? 1 : 0));
    testsupport::expectIdleSession(shell::OSERVER());
  });
  // Two and three losses in a row at the commit: stored and mailed when the commit had
  // run, neither when it had not. The recovery after each fills the caches
  // of the session the losses left.
  recovered();
  testsupport::forEachLossesInARow(counted, [&](const testsupport::LossesInARow& losses) {
    db().exec(u"UPDATE personal SET clave_temporal=NULL, clave_temporal_vence=NULL"_s);
    const size_t mails = sink_.messages().size();
    confirm(u"RECUPERACIÓN"_s);
    if (losses.committed()) {
      box(Box::Run, QString(), u"Recuperación de Contraseña"_s);
      box(Box::Info, QString(), u"Información"_s);
    } else {
      box(Box::Stop, shell::saveFailedText(), u"Atención"_s);
    }
    recover([&] { losses.arm(shell::OSERVER()); });
    const bool came = !shell::OSERVER().faultArmed();
    shell::OSERVER().injectFault(kit::db::Server::Fault::None, 0);
    user_->verifyDone();
    EXPECT_EQ(db().rows(personal) != before, losses.committed()) << "stored only when the commit had run";
    EXPECT_EQ(sink_.messages().size(), mails + (losses.committed() ? 1 : 0)) << "mailed only when stored";
    testsupport::expectIdleSession(shell::OSERVER());
    recovered();
    return came;
  });
}

TEST(MailSettings, ComeFromTheSettingsWithoutBuiltInValues) {
  qputenv("QUELVAR_MAIL_SERVER", " smtp.tovark.example ");
  qputenv("QUELVAR_MAIL_MAILBOX", "blanqueos@tovark.example");
  kit::os::reloadSettings();
  const signin::MailSettings m = signin::mailSettings();
  qunsetenv("QUELVAR_MAIL_SERVER");
  qunsetenv("QUELVAR_MAIL_MAILBOX");
  kit::os::reloadSettings();
  EXPECT_EQ(m.account.server, u"smtp.tovark.example"_s);
  EXPECT_EQ(m.account.port, 25u);
  EXPECT_EQ(m.account.timeoutSeconds, 30u);
  EXPECT_EQ(m.mailbox, u"blanqueos@tovark.example"_s);
  EXPECT_TRUE(m.account.user.isEmpty() && m.account.password.isEmpty() && m.sender.isEmpty() &&
              m.account.caFile.isEmpty());
  // Nothing is sent without a server.
  EXPECT_FALSE(
      signin::FSENDMAIL(signin::mailSettings().account, u"a@b.example"_s, u"c@d.example"_s, u"x"_s, u"y"_s));
  // A header with a line break never leaves.
  EXPECT_FALSE(
      signin::FSENDMAIL(m.account, u"a@b.example"_s, u"c@d.example\r\nBcc: e@f.example"_s, u"x"_s, u"y"_s));
}

}  // namespace
}  // namespace signintest
