// The sign-in dialog against the test server: the lookup by password state,
// the password check and its attempt count, the personal message, the
// usage-log row, the unread notices and the birthday greeting.
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QTime>

#include "fixture.h"
#include "kit/gui/grid.h"
#include "kit/gui/text.h"
#include "kit/sign/sign.h"
#include "shell/features.h"
#include "shell/inactivity.h"
#include "shell/state.h"
#include "signin/account.h"
#include "signin/signin.h"

using namespace Qt::StringLiterals;

namespace signintest {
namespace {

const QString kDocumentNumberText =
    u"Su Contraseña coincide con el Número de Documento,\r\n"
    u"a partir de ahora, deberá generar una nueva contraseña\r\n"
    u"que no sea exactamente el mismo.\r\n\r\n"
    u"Sepa disculpar las molestias, se trata de cuestiones de seguridad!"_s;

class Access : public SignInTest {
 protected:
  // Types the document number and the password and presses "&Ingresar  >>".
  static void enter(DialogDriver& d, const QString& document, const QString& password) {
    typeDocument(d, document);
    d.retype(20, password);
    d.press(30);
  }
};

TEST_F(Access, LookupOffersWhatThePasswordStateAllows) {
  teacher(u"11111111"_s, u"UNO, CON CLAVE"_s, hashed(u"Secreto"_s));
  teacher(u"44444444"_s, u"CUATRO, CON DOCUMENTO"_s, u"44444444"_s);
  teacher(u"22222222"_s, u"DOS, BLOQUEADA"_s, u"BLOQUEADA"_s);
  teacher(u"33333333"_s, u"TRES, EN BLANCO"_s, QVariant());
  const struct {
    const char16_t* document;
    const char16_t* name;  // null: not in personal
    const char16_t* enabled;
  } cases[] = {
      {u"99999999", nullptr, u""},
      {u"11111111", u"UNO, CON CLAVE", u"20 4001 26 30 32 33 34"},
      {u"44444444", u"CUATRO, CON DOCUMENTO", u"20 4001 26 30 32 33 34"},
      {u"22222222", u"DOS, BLOQUEADA", u"20 26 34"},
      {u"33333333", u"TRES, EN BLANCO", u"20 26 31"},
      {u"1111111", nullptr, u""},
  };
  const bool ok = signIn([&](DialogDriver& d) {
    EXPECT_EQ(enabledControls(d), u"26"_s) << "nothing to do before a number is typed";
    EXPECT_EQ(focused(d), d.control(10));
    for (const auto& c : cases) {
      const QString document = QString::fromUtf16(c.document);
      SCOPED_TRACE(document.toStdString());
      if (document == u"22222222"_s)
        user_->onDialog(u"ERRORCLAVE"_s, [this](DialogDriver& e) { waitOut(e, 10000); });
      if (document == u"33333333"_s) box(Box::Info, kNoPasswordYet, u"Información"_s);
      typeDocument(d, document);
      EXPECT_EQ(enabledControls(d), QString::fromUtf16(c.enabled));
      EXPECT_EQ(d.control<QLabel>(26)->text(), c.name ? QString::fromUtf16(c.name) : QString(30, u' '));
      EXPECT_EQ(shell::OMAIN().mPROFE, c.name ? QString::fromUtf16(c.name) : QString(30, u' '));
      if (c.name) {
        EXPECT_EQ(focused(d), d.control(20));
      }
    }
  });
  EXPECT_FALSE(ok);
  EXPECT_EQ(count(u"semaforo_quelvar"_s), 0);
  EXPECT_EQ(shell::OMAIN().mPUNTEROSEMAFORO, 0);
  EXPECT_TRUE(examCalls_.empty());
}

TEST_F(Access, ThirdWrongPasswordEndsWithAccessDenied) {
  teacher(u"11111111"_s, u"UNO"_s, hashed(u"Secreto"_s));
  // Letter case counts, and so does every further character.
  expectPasswordError(1);
  expectPasswordError(1);
  expectPasswordError(2);
  const bool ok = signIn([&](DialogDriver& d) {
    typeDocument(d, u"11111111"_s);
    d.type(20, u"secreto"_s);
    d.press(30);
    EXPECT_TRUE(d.isOpen());
    EXPECT_TRUE(d.control<QLineEdit>(20)->text().isEmpty());
    EXPECT_EQ(focused(d), d.control(20));
    d.type(20, u"Secreto1"_s);
    d.press(30);
    d.type(20, u"SECRETO"_s);
    d.press(30);
    EXPECT_FALSE(d.isOpen()) << "the third wrong password closes the dialog";
  });
  EXPECT_FALSE(ok);
  EXPECT_FALSE(shell::state().signedIn);
  EXPECT_EQ(count(u"semaforo_quelvar"_s), 0);
  EXPECT_EQ(shell::OMAIN().mPUNTEROSEMAFORO, 0);
}

// The number typed whole is found and the lookup puts the keyboard on the
// password by itself: the Tab or Enter the teacher presses next, to confirm
// the number, stays there, so the password typed after it goes into its
// field and no try is lost. Typed through the dialog's window.
TEST_F(Access, ATabOrEnterAfterTheNumberIsFoundStaysOnThePassword) {
  teacher(u"11111111"_s, u"UNO, CON CLAVE"_s, hashed(u"Secreto"_s));
  for (Qt::Key confirm : {Qt::Key_Tab, Qt::Key_Return}) {
    SCOPED_TRACE(confirm == Qt::Key_Tab ? "Tab" : "Enter");
    expectSignedIn();
    EXPECT_TRUE(signIn([&](DialogDriver& plain) {
      DialogDriver d = plain.throughWindow();
      d.click(10);
      d.typeHere(u"11111111"_s);
      ASSERT_EQ(focused(d), d.control(20)) << "found: on to the password";
      d.key(confirm);
      ASSERT_EQ(focused(d), d.control(20));
      d.typeHere(u"Secreto"_s);
      d.key(Qt::Key_Return);  // on to "Ingresar  >>"
      ASSERT_EQ(focused(d), d.control(30));
      d.key(Qt::Key_Return);
    }));
    user_->verifyDone();  // signed in, with no wrong password told
  }
}

// The limit of tries is kept in the teacher's row: starting the client again
// gives no fresh tries, and only time or a good sign-in starts it again.
TEST_F(Access, TheTriesLimitHoldsAcrossRunsOfTheClient) {
  teacher(u"11111111"_s, u"UNO"_s, hashed(u"Secreto"_s));
  const QString barred =
      u"Se ingresó una contraseña errónea 3 veces seguidas para este Número de Documento.\r\n"
      u"Por seguridad, podrá volver a intentarlo dentro de 15 minuto(s)..."_s;
  // Two wrong passwords, then the client is closed.
  expectPasswordError(1);
  expectPasswordError(1);
  EXPECT_FALSE(signIn([&](DialogDriver& d) {
    enter(d, u"11111111"_s, u"uno"_s);
    enter(d, u"11111111"_s, u"dos"_s);
    d.escape();
  }));
  EXPECT_EQ(column(u"11111111"_s, u"fallas_clave"_s), u"2"_s);
  // Started again: the next wrong one is the third in a row.
  expectPasswordError(2);
  EXPECT_FALSE(signIn([&](DialogDriver& d) { enter(d, u"11111111"_s, u"tres"_s); }));
  // And again: even the right password is refused for a while.
  box(Box::Stop, barred, u"Acceso Denegado!"_s);
  EXPECT_FALSE(signIn([&](DialogDriver& d) {
    enter(d, u"11111111"_s, u"Secreto"_s);
    EXPECT_FALSE(d.isOpen());
  }));
  EXPECT_EQ(count(u"semaforo_quelvar"_s), 0);
  // Once the time has passed the right password signs in and the count
  // starts again.
  db().exec(u"UPDATE personal SET falla_clave_hora = NOW() - INTERVAL 16 MINUTE"_s);
  expectSignedIn();
  EXPECT_TRUE(signIn([&](DialogDriver& d) { enter(d, u"11111111"_s, u"Secreto"_s); }));
  EXPECT_EQ(column(u"11111111"_s, u"fallas_clave"_s), u"0"_s);
}

// A typed password or answer is checked here against the stored value: it
// never travels inside a statement, where the server's process list and its
// logs would show it.
TEST_F(Access, TypedSecretsNeverReachTheServer) {
  teacher(u"11111111"_s, u"UNO"_s, hashed(u"Kq7Palabra"_s),
          {{u"pregunta"_s, 5}, {u"respuesta"_s, u"Wx9Mascota"_s}, {u"email"_s, u"uno@escuela.example"_s}});
  db().exec(u"SET GLOBAL log_output = 'TABLE'"_s);
  db().exec(u"SET GLOBAL general_log = 1"_s);
  const unsigned long thread = shell::OSERVER().threadId();
  expectPasswordError(1);
  box(Box::Alert, u"La Respuesta ingresada, no coincide con la registrada inicialmente - Verifique..."_s,
      u"Atención"_s);
  expectSignedIn();
  user_->onDialog(u"OLVIDO"_s, [&](DialogDriver& d) {
    d.type(13, u"Mz3Errada"_s);
    d.press(21);
    clock_->advance(1000);
    d.type(13, u"Wx9Mascota"_s);
    d.press(21);
    d.press(22);
  });
  EXPECT_TRUE(signIn([&](DialogDriver& d) {
    enter(d, u"11111111"_s, u"Jn4Errada"_s);
    typeDocument(d, u"11111111"_s);
    d.click(4001);
    enter(d, u"11111111"_s, u"Kq7Palabra"_s);
  }));
  db().exec(u"SET GLOBAL general_log = 0"_s);
  const QString logged = db().text(
      u"SELECT COALESCE(GROUP_CONCAT(CONVERT(argument USING utf8mb4) SEPARATOR '\n'), '') FROM mysql.general_log "
      u"WHERE thread_id = "_s + QString::number(thread));
  EXPECT_TRUE(logged.contains(u"FROM personal"_s)) << "the log holds this connection's statements";
  for (const QString& secret : {u"Kq7Palabra"_s, u"Jn4Errada"_s, u"Wx9Mascota"_s, u"Mz3Errada"_s})
    EXPECT_FALSE(logged.contains(secret)) << secret;
  db().exec(u"TRUNCATE mysql.general_log"_s);
}

TEST_F(Access, DocumentNumberAsPasswordIsRefusedAndNeverCounted) {
  teacher(u"11111111"_s, u"UNO"_s, hashed(u"Secreto"_s));
  box(Box::Info, kDocumentNumberText, u"Información"_s);
  // Only creation is offered, and it refuses an account whose password is set.
  box(Box::Alert,
      u"El Número de Documento ingresado ya es usuario registrado del Sistema...\r\nNo necesita volver a "
      u"crear el "
      u"usuario."_s,
      u"Atención"_s);
  box(Box::Info, kDocumentNumberText, u"Información"_s);
  box(Box::Info, kDocumentNumberText, u"Información"_s);
  expectPasswordError(1);
  expectPasswordError(1);
  expectSignedIn();
  const bool ok = signIn([&](DialogDriver& d) {
    enter(d, u"11111111"_s, u"11111111"_s);
    EXPECT_EQ(enabledControls(d), u"20 31"_s);
    EXPECT_TRUE(d.control<QLineEdit>(20)->text().isEmpty());
    d.press(31);
    EXPECT_EQ(focused(d), d.control(20));
    enter(d, u"11111111"_s, u"secreto"_s);
    d.type(20, u" 11111111 "_s);
    d.press(30);
    enter(d, u"11111111"_s, u"Secreto1"_s);
    d.type(20, u"11111111"_s);
    d.press(30);
    // Two wrong passwords so far: the third try may still succeed.
    enter(d, u"11111111"_s, u"Secreto"_s);
    EXPECT_FALSE(d.isOpen());
  });
  EXPECT_TRUE(ok);
  EXPECT_EQ(count(u"semaforo_quelvar"_s), 1);
}

TEST_F(Access, SignInOpensItsOwnUsageLogRowWithTheServerClock) {
  // Someone else's row first, so the id kept is seen to be this run's own.
  server().execute(u"INSERT INTO semaforo_quelvar (CODIGO, USANDO) VALUES ('99999999', 'S')"_s);
  teacher(u"11111111"_s, u"GARCÍA, LUIS"_s, hashed(u"Año2025ñ"_s), {{u"fallas_respuesta"_s, 2}});
  expectSignedIn();
  const bool ok = signIn([&](DialogDriver& d) { enter(d, u"11111111"_s, u"Año2025ñ"_s); });
  ASSERT_TRUE(ok);
  const auto serverNow =
      db().rows(u"SELECT DATE_FORMAT(NOW(), '%d-%m-%Y'), DATE_FORMAT(NOW(), '%H:%i:%s')"_s)[0];
  const auto rows = db().rows(
      u"SELECT sql_rowid, CODIGO, USO_DIA_D, USO_HORA_D, USANDO, VERSION, COALESCE(USO_DIA_H, 'NULL') FROM "
      u"semaforo_quelvar WHERE CODIGO = '11111111'"_s);
  ASSERT_EQ(rows.size(), 1u);
  const QStringList& row = rows[0];
  EXPECT_EQ(row[0].toLongLong(), shell::OMAIN().mPUNTEROSEMAFORO);
  EXPECT_GT(shell::OMAIN().mPUNTEROSEMAFORO, 1);
  EXPECT_EQ(row[1], u"11111111"_s);
  EXPECT_EQ(row[2], serverNow[0]);
  const QTime opened = QTime::fromString(row[3], u"hh:mm:ss"_s);
  ASSERT_TRUE(opened.isValid()) << row[3];
  EXPECT_LE(std::abs(opened.secsTo(QTime::fromString(serverNow[1], u"hh:mm:ss"_s))), 60);
  EXPECT_EQ(row[4], u"S"_s);
  EXPECT_EQ(row[5], u"25.03.07.0"_s);
  EXPECT_EQ(row[6], u"NULL"_s);

  EXPECT_TRUE(shell::state().signedIn);
  EXPECT_TRUE(shell::passwordMatches(u"Año2025ñ"_s));
  EXPECT_FALSE(shell::OMAIN().mCLAVE.contains(u"Año2025ñ"_s));
  EXPECT_EQ(shell::OMAIN().oQuery[0]->value(u"codigo"_s).toString(), u"11111111"_s);
  EXPECT_EQ(kit::gui::dateText(shell::state().FECHASIS), serverNow[0]);
  EXPECT_EQ(examCalls_, std::vector<int>{0});
  // A good sign-in starts the wrong-answer count again.
  EXPECT_EQ(column(u"11111111"_s, u"fallas_respuesta"_s), u"0"_s);
}

// Each change of the number is one lookup, the first one with the server's
// date; then the stored password is read, and the unread notices, the
// usage-log row and the server's date and time of its opening come in one
// exchange.
TEST_F(Access, SignInsReadsTakeOneExchangeEachWhereTheyDependOnEachOther) {
  accountHolder();
  db().exec(u"INSERT INTO personal_aviso (colegio,codigo,observa,leyo_profe,leyo_cole,pri) VALUES "
            u"('0001','11111111','Reunión el lunes.',0,0,1)"_s);
  user_->onDialog(u"CONSULNOTICIAS"_s, [](DialogDriver& d) { d.escape(); });
  expectSignedIn();
  shell::state().FECHASIS = QDate(2001, 1, 1);
  const quint64 exchanges = shell::OSERVER().exchangeCount(), statements = shell::OSERVER().statementCount();
  ASSERT_TRUE(signIn([&](DialogDriver& d) {
    typeDocument(d, u"11111111"_s);
    EXPECT_EQ(shell::OSERVER().exchangeCount() - exchanges, 8u);
    EXPECT_NE(shell::state().FECHASIS, QDate(2001, 1, 1)) << "the server's date came with the first lookup";
    d.type(20, u"Clave1"_s);
    d.press(30);
  }));
  EXPECT_EQ(shell::OSERVER().exchangeCount() - exchanges, 8u + 2u);
  EXPECT_EQ(shell::OSERVER().statementCount() - statements, 8u + 1u + 1u + 3u);
  EXPECT_EQ(user_->dialogs().count(u"CONSULNOTICIAS"_s), 1) << "the unread notice was read";
  const auto row = db().rows(u"SELECT sql_rowid, USO_DIA_D FROM semaforo_quelvar"_s);
  ASSERT_EQ(row.size(), 1u);
  EXPECT_EQ(row[0][0].toLongLong(), shell::OMAIN().mPUNTEROSEMAFORO);
  EXPECT_EQ(row[0][1], kit::gui::dateText(shell::state().FECHASIS));
}

TEST_F(Access, WithoutTheExamTimetableSignInOffersNothingMore) {
  shell::clearFeatures();
  teacher(u"11111111"_s, u"GARCÍA, LUIS"_s, hashed(u"Clave1"_s));
  expectSignedIn();  // the closing information box, and no "not available" box after it
  EXPECT_TRUE(signIn([&](DialogDriver& d) { enter(d, u"11111111"_s, u"Clave1"_s); }));
  EXPECT_TRUE(examCalls_.empty());
}

TEST_F(Access, PersonalMessageWithTheBlockFlagKeepsTheTeacherOut) {
  teacher(u"11111111"_s, u"RUIZ, ANA  "_s, hashed(u"Secreto"_s),
          {{u"mensaje"_s, u"  Pase por secretaría  "_s}, {u"bloqueado"_s, u"s"_s}});
  teacher(u"22222222"_s, u"SOSA, EVA"_s, hashed(u"Secreto"_s), {{u"bloqueado"_s, u"S"_s}});
  user_->onDialog(u"MENSAJE"_s, [](DialogDriver& m) {
    EXPECT_EQ(m.control<QLabel>(104)->text(), u"Al Docente: RUIZ, ANA"_s);
    EXPECT_EQ(m.control<QLabel>(101)->text(), u"Pase por secretaría"_s);
    m.press(102);
  });
  expectSignedIn();
  const bool ok = signIn([&](DialogDriver& d) {
    enter(d, u"11111111"_s, u"Secreto"_s);
    EXPECT_TRUE(d.isOpen()) << "the block flag leaves the teacher at the sign-in dialog";
    EXPECT_EQ(count(u"semaforo_quelvar"_s), 0);
    EXPECT_FALSE(shell::state().signedIn);
    EXPECT_FALSE(shell::passwordMatches(u"Secreto"_s)) << "no password is kept for a refused teacher";
    // Without a message the flag is not looked at.
    enter(d, u"22222222"_s, u"Secreto"_s);
    EXPECT_FALSE(d.isOpen());
  });
  EXPECT_TRUE(ok);
  EXPECT_EQ(db().rows(u"SELECT CODIGO FROM semaforo_quelvar"_s), (std::vector<QStringList>{{u"22222222"_s}}));
}

TEST_F(Access, UnreadNoticesAndTheBirthdayGreetingFollowTheirRows) {
  const QDate today =
      QDate::fromString(db().text(u"SELECT DATE_FORMAT(CURDATE(), '%Y-%m-%d')"_s), u"yyyy-MM-dd"_s);
  teacher(u"11111111"_s, u"LUNA, SOL "_s, hashed(u"Secreto"_s),
          {{u"fechanaci"_s, QDate(1980, today.month(), today.day())}});
  teacher(u"22222222"_s, u"MAR, RÍO"_s, hashed(u"Secreto"_s),
          {{u"fechanaci"_s, today.addDays(1).addYears(-30)}});
  server().execute(
      u"INSERT INTO parametros (codigo, colegio) VALUES ('0001', 'ESCUELA NORMAL'), ('0002', 'COLEGIO NACIONAL')"_s);
  server().execute(
      u"INSERT INTO personal_aviso (codigo, colegio, observa, leyo_profe, ini, pri, med, ter) VALUES"
      u" ('11111111', '0001', 'Reunión el lunes', 0, 1, 0, 0, 0),"
      u" ('11111111', '0002', 'Entregar planillas', 0, 0, 0, 1, 0),"
      u" ('11111111', '0001', 'Ya leída', 1, 0, 1, 0, 0),"
      u" ('22222222', '0001', 'De otro docente', 0, 0, 0, 1, 1)"_s);

  user_->onDialog(u"CUMPLEANOS"_s, [](DialogDriver& c) {
    EXPECT_EQ(c.control<QLabel>(101)->text(), u"Feliz Cumple LUNA, SOL!"_s);
    EXPECT_EQ(c.control<QLabel>(102)->text(), u"Te lo desea el equipo de Tovark!!"_s);
    c.press(103);
  });
  user_->onDialog(u"EDITANOTICIA"_s, [](DialogDriver& e) {
    EXPECT_EQ(e.dialog().windowTitle(), u"Novedades de: ESCUELA NORMAL - Nivel: 'Inicial'"_s);
    EXPECT_EQ(e.control<QPlainTextEdit>(101)->toPlainText(), u"Reunión el lunes"_s);
    EXPECT_FALSE(e.control<QCheckBox>(103)->isChecked());
    e.press(4002);
  });
  user_->onDialog(u"CONSULNOTICIAS"_s, [](DialogDriver& n) {
    auto* grid = n.control<kit::gui::Grid>(100);
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->column(1).header, u"Colegio/Escuela"_s);
    EXPECT_EQ(grid->column(1).width, 350);
    EXPECT_EQ(grid->column(2).width, 140);
    EXPECT_EQ(grid->cellText(0, 1), u"ESCUELA NORMAL"_s);
    EXPECT_EQ(grid->cellText(0, 2), u"'Inicial'"_s);
    EXPECT_EQ(grid->cellText(1, 1), u"COLEGIO NACIONAL"_s);
    EXPECT_EQ(grid->cellText(1, 2), u"'Medio'"_s);
    EXPECT_EQ(grid->columnCount(), 4) << "the sign-in list has no read columns";
    EXPECT_TRUE(grid->column(3).hidden && grid->column(4).hidden);
    grid->setFocus();
    n.key(Qt::Key_Return);
    n.press(101);
  });
  expectSignedIn();
  EXPECT_TRUE(signIn([&](DialogDriver& d) { enter(d, u"11111111"_s, u"Secreto"_s); }));

  // The day after the birthday there is no greeting; no unread notice, no list.
  expectSignedIn();
  server().execute(u"UPDATE personal_aviso SET leyo_profe = 1"_s);
  EXPECT_TRUE(signIn([&](DialogDriver& d) { enter(d, u"22222222"_s, u"Secreto"_s); }));
  EXPECT_EQ(user_->dialogs().count(u"CUMPLEANOS"_s), 1);
  EXPECT_EQ(user_->dialogs().count(u"CONSULNOTICIAS"_s), 1);
}

TEST_F(Access, LegacyPlainPasswordSignsInOnceAndIsStoredHashed) {
  // The demo school's teacher with a password from before.
  loadDemoSchool();
  expectPasswordError(1);
  expectSignedIn();
  EXPECT_TRUE(signIn([&](DialogDriver& d) {
    enter(d, u"23444555"_s, u"DEMO1234"_s);
    d.type(20, u"demo1234"_s);
    d.press(30);
  }));
  const QString stored = column(u"23444555"_s, u"password"_s);
  EXPECT_TRUE(kit::sign::isPasswordHash(stored)) << stored;
  EXPECT_TRUE(kit::sign::verifyPassword(stored, u"demo1234"_s));

  // From then on the hash serves.
  expectSignedIn();
  EXPECT_TRUE(signIn([&](DialogDriver& d) { enter(d, u"23444555"_s, u"demo1234"_s); }));
  EXPECT_EQ(column(u"23444555"_s, u"password"_s), stored);
  EXPECT_EQ(count(u"semaforo_quelvar"_s), 2);
}

TEST_F(Access, ClosingTheDialogLeavesTheTeacherOut) {
  teacher(u"11111111"_s, u"UNO"_s, hashed(u"Secreto"_s));
  EXPECT_FALSE(signIn([&](DialogDriver& d) {
    typeDocument(d, u"11111111"_s);
    d.type(20, u"Secreto"_s);
    d.closeBox();
  }));
  EXPECT_FALSE(shell::state().signedIn);
  EXPECT_EQ(count(u"semaforo_quelvar"_s), 0);
  EXPECT_TRUE(examCalls_.empty());
}

// Text pixels of the control in the link's navy, and in a neutral grey.
struct Ink {
  int navy = 0;
  int grey = 0;
};

Ink inkOf(QWidget* w) {
  const QImage image = w->grab().toImage();
  const QColor background = image.pixelColor(0, 0);
  Ink ink;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c == background) continue;
      if (c.blue() > c.red() + 40 && c.blue() > c.green() + 40) ++ink.navy;
      if (std::abs(c.red() - c.blue()) < 12 && std::abs(c.green() - c.blue()) < 12) ++ink.grey;
    }
  }
  return ink;
}

// Enter in the password field moves on as Tab does, and the control it
// reaches shows that it holds the focus, so that a second Enter presses a
// button the person can see. A link that cannot be used looks grey.
TEST_F(Access, AfterEnterThePasswordFieldShowsWhereTheFocusWentAndADisabledLinkIsGrey) {
  teacher(u"11111111"_s, u"UNO"_s, hashed(u"Secreto"_s));
  EXPECT_FALSE(signIn([&](DialogDriver& d) {
    QWidget* link = d.control(4001);
    ASSERT_FALSE(link->isEnabled());
    const Ink off = inkOf(link);
    EXPECT_EQ(off.navy, 0) << "a disabled link is not navy";
    EXPECT_GT(off.grey, 0);
    typeDocument(d, u"11111111"_s);
    ASSERT_TRUE(link->isEnabled());
    EXPECT_GT(inkOf(link).navy, 0);

    d.type(20, u"Secreto"_s);
    d.key(Qt::Key_Return);
    QWidget* reached = focused(d);
    ASSERT_NE(reached, d.control(20));
    ASSERT_TRUE(reached->isVisible() && reached->isEnabled());
    const QImage withFocus = reached->grab().toImage();
    d.click(20);
    ASSERT_EQ(focused(d), d.control(20));
    EXPECT_NE(reached->grab().toImage(), withFocus) << "the control Enter reached shows its focus";
    d.escape();
  }));
}

}  // namespace
}  // namespace signintest
