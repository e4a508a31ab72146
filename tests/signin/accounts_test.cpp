// Account creation, password change, the secret answer and its lock, and
// the forgotten-password dialog, driven through the sign-in dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QStyle>
#include <QTest>
#include <QWindow>

#include "fixture.h"
#include "kit/gui/controls.h"
#include "kit/gui/resources.h"
#include "kit/gui/text.h"
#include "kit/sign/sign.h"
#include "shell/session.h"
#include "shell/state.h"
#include "signin/account.h"
#include "signin/signin.h"

using namespace Qt::StringLiterals;

namespace signintest {
namespace {

const QString kShortPassword = u"La Contraseña debe tener cuatro caracteres como mínimo - Verifique..."_s;
const QString kMismatch = u"Las Contraseñas ingresadas, NO COINCIDEN - Verifique..."_s;
const QString kNoQuestion = u"Debe seleccionar una pregunta para su Respuesta Secreta - Verifique..."_s;
const QString kShortAnswer =
    u"La Respuesta Secreta debe tener cuatro caracteres como mínimo - Verifique..."_s;
const QString kSameAsAnswer = u"La Contraseña NO DEBE COINCIDIR con la Respuesta Secreta - Verifique..."_s;
const QString kOldPassword =
    u"La Contraseña debe ser distinta a la registrada anteriormente - Verifique..."_s;
const QString kOldAnswer =
    u"La Respuesta Secreta debe ser distinta a la registrada anteriormente - Verifique..."_s;
const QString kNoEmail =
    u"El Correo Electrónico, es un Dato Obligatorio para la Recuperación de la Contraseña!\r\n"
    u"Ingrese una dirección válida..."_s;
const QString kRemember =
    u"\r\n\r\nRECUERDE ANOTAR LA CONTRASEÑA Y LA RESPUESTA A LA PREGUNTA SECRETA\r\n"
    u"PORQUE ESTOS DATOS, SON MOTIVO DEL 95% DE LOS PROBLEMAS REGISTRADOS\r\n"
    u"EN EL PROCESO DE CARGA DE CALIFICACIONES!!!"_s;
// A success box is the success line followed by the kRemember block, so creation and change share
// one reminder text.
const QString kCreated = u"Ahora es usuario habilitado del Sistema..."_s + kRemember;
const QString kChanged = u"La Contraseña ha sido cambiada exitósamente..."_s + kRemember;
const QString kWrong = u"La Respuesta ingresada, no coincide con la registrada inicialmente - Verifique..."_s;
const QString kWarningTail =
    u"\r\n\r\nPOR FAVOR, SOLICITE EL BLANQUEO DE LA CONTRASEÑA\r\nANTES QUE SE BLOQUEE!!!!\r\n\r\nTENGA "
    u"PRECAUCIÓN DE ANOTAR LA CONTRASEÑA Y LA RESPUESTA A LA PREGUNTA SECRETA..."_s;
// The two warnings differ only in their middle line. kAnswerWarning is expected after the answer
// button and kSaveWarning after a save, so the text also shows which path counted the wrong
// answer.
const QString kAnswerWarning =
    kWrong + u"\r\n(al tercer intento intento, la Contraseña será BLOQUEADA!)"_s + kWarningTail;
const QString kSaveWarning =
    kWrong + u"\r\n(al tercer intento, la Contraseña será BLOQUEADA!)"_s + kWarningTail;
// After the lock line comes no warning tail. This text is expected at the third wrong answer and
// at every later try.
const QString kLocked = kWrong + u"\r\nLa Contraseña ha sido BLOQUEADA!"_s;
// Expected box texts are compared whole, so each constant has to match the program's message
// character for character, including every \r\n break.
const QString kRightAnswer = u"Respuesta correcta: ya puede ingresar la nueva Contraseña"_s;

// One try at the new-account form. question is the position chosen in the combo, not a text.
struct Fields {
  QString password, repeat;
  int question;
  QString answer, email;
};

// SetUp stores the account holder 11111111 (password Clave1, question 5, answer Firulais) before
// every test here, and tests that need other rows add them afterwards.
class Accounts : public SignInTest {
 protected:
  void SetUp() override {
    SignInTest::SetUp();
    accountHolder();
  }

  // The new-password fields: 12-16 of A_CONTRA, 15-19 of M_CONTRA and OLVIDO.
  static void fillNew(DialogDriver& d, int first, const Fields& f) {
    fill(d, first, f.password);
    fill(d, first + 1, f.repeat);
    // The question is chosen by position, while the four text fields are retyped. Each case
    // therefore replaces what the previous one left rather than adding to it.
    d.choose(first + 2, f.question);
    fill(d, first + 3, f.answer);
    fill(d, first + 4, f.email);
  }
  // Each case is refused with its box and leaves the focus where it says.
  struct Refusal {
    Fields fields;
    Box kind;
    QString text;
    // Id of the control that must hold the focus after this refusal.
    int focus;
  };
  // Runs the cases in order against the same open dialog. For each one, the expected box is queued
  // before the save press that raises it. An ASSERT failure ends only this helper, at the first
  // case that closed the dialog. Example: the first creation case, "abc" twice with first 12,
  // expects kShortPassword with the focus on 12.
  void expectRefusals(DialogDriver& d, int first, int save, const std::vector<Refusal>& cases) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.text.left(40).toStdString());
      fillNew(d, first, c.fields);
      box(c.kind, c.text, u"Atención"_s);
      d.press(save);
      ASSERT_TRUE(d.isOpen());
      EXPECT_EQ(focused(d), d.control(c.focus));
    }
  }
  // A save that passes every check: its information box, the reminder, and
  // the dialog closes.
  void saveNew(DialogDriver& d, int first, int save, const Fields& fields, const QString& saved) {
    fillNew(d, first, fields);
    box(Box::Info, saved, u"Info"_s);
    user_->onDialog(u"CONTRASENA"_s, [](DialogDriver& c) {
      expectReminderPicture(c);
      c.press(4003);
    });
    d.press(save);
    EXPECT_FALSE(d.isOpen());
  }
  // The "Recuerde!" sheet shows the whole ACERCADE picture in its place.
  static void expectReminderPicture(DialogDriver& c) {
    // The picture must load from the program's bitmaps, be the exact pixmap of control 100, fit
    // uncut inside the control's contents, and actually reach the screen.
    const QPixmap expected = kit::gui::bitmap(u"ACERCADE"_s);
    ASSERT_FALSE(expected.isNull()) << "the picture is among the program's bitmaps";
    auto* picture = c.control<kit::gui::Image>(100);
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(picture->isVisible());
    EXPECT_EQ(picture->pixmap().toImage(), expected.toImage());
    const QRect place = picture->contentsRect();
    // alignedRect places the picture's full size inside the contents rectangle by the label's
    // alignment. If the picture is larger than its place, drawn spills out and contains() fails.
    const QRect drawn = QStyle::alignedRect(picture->layoutDirection(), picture->alignment(), expected.size(), place);
    EXPECT_TRUE(place.contains(drawn)) << "cut: a " << expected.width() << "x" << expected.height()
                                       << " picture in " << place.width() << "x" << place.height();
    // On the screen: the picture's own colours, where it is drawn.
    const QImage seen = picture->grab().toImage().copy(drawn);
    // Converting to the grabbed image's format lets pixel() values be compared directly.
    const QImage own = expected.toImage().convertToFormat(seen.format());
    int same = 0;
    for (int y = 0; y < seen.height(); ++y)
      for (int x = 0; x < seen.width(); ++x)
        if (qAlpha(own.pixel(x, y)) == 255 && seen.pixel(x, y) == own.pixel(x, y)) ++same;
    // More than half the picture's area must match exactly. For a 200x100 picture, that means at
    // least 10001 identical pixels.
    EXPECT_GT(same, expected.width() * expected.height() / 2) << "the sheet shows the picture";
  }
  // Used only after expectSignedIn has queued the closing box that a successful sign-in raises.
  static void signInWith(DialogDriver& d, const QString& password) {
    d.type(20, password);
    d.press(30);
  }
  // The column holds a hash, so the text is checked through verifyPassword rather than by
  // equality.
  bool stored(const QString& column, const QString& text) {
    return kit::sign::verifyPassword(SignInTest::column(u"11111111"_s, column), text);
  }
};

TEST_F(Accounts, CreationRunsItsChecksInOrderAndStoresHashesThatSignIn) {
  // The demo school's teacher with a blank password.
  loadDemoSchool();
  // Each case spoils one field of an otherwise valid form, in the order the checks run. The second
  // case has a 4-character password but a 3-character repeat, so the focus goes to 13. " Fir " has
  // five characters but is refused as short, so the answer's spaces do not count.
  const std::vector<Refusal> cases = {
      {{u"abc"_s, u"abc"_s, 3, u"Firulais"_s, u"m@e.example"_s}, Box::Alert, kShortPassword, 12},
      {{u"abcd"_s, u"abc"_s, 3, u"Firulais"_s, u"m@e.example"_s}, Box::Alert, kShortPassword, 13},
      {{u"abcd"_s, u"abcD"_s, 3, u"Firulais"_s, u"m@e.example"_s}, Box::Alert, kMismatch, 12},
      {{u"abcd"_s, u"abcd"_s, 1, u"Firulais"_s, u"m@e.example"_s}, Box::Alert, kNoQuestion, 14},
      {{u"abcd"_s, u"abcd"_s, 3, u" Fir "_s, u"m@e.example"_s}, Box::Alert, kShortAnswer, 15},
      {{u"abcd"_s, u"abcd"_s, 3, u"abcd"_s, u"m@e.example"_s}, Box::Alert, kSameAsAnswer, 15},
      {{u"abcd"_s, u"abcd"_s, 3, u"Firulais"_s, QString()}, Box::Stop, kNoEmail, 16},
  };
  // A blank password raises this information box before A_CONTRA opens.
  box(Box::Info, kNoPasswordYet, u"Información"_s);
  user_->onDialog(u"A_CONTRA"_s, [&](DialogDriver& d) {
    EXPECT_EQ(d.control<QLabel>(10)->text(), u"20111222"_s);
    EXPECT_EQ(d.control<QLabel>(11)->text(), u"GÓMEZ, MARÍA LAURA"_s);
    EXPECT_EQ(d.control<QLineEdit>(16)->text(), u"maria.gomez@institutosanmartin.edu.ar"_s);
    // The combo starts at position 1. A case that leaves it there is refused with kNoQuestion.
    EXPECT_EQ(d.control<kit::gui::Combo>(14)->position(), 1);
    // The field rules hold the focus.
    box(Box::Stop, u"La Contraseña no puede ser la misma que el Número de Documento..."_s, u"Atención"_s);
    d.type(12, u"20111222"_s);
    d.click(13);
    EXPECT_EQ(focused(d), d.control(12));
    fill(d, 12, u"abcd"_s);
    // The @ check runs when the focus leaves the email field, which keeps the focus.
    box(Box::Stop, u"La dirección de correo ingresada no es correcta (@)"_s, u"Atención"_s);
    fill(d, 16, u"maria.escuela.example"_s);
    d.click(15);
    EXPECT_EQ(focused(d), d.control(16));
    fill(d, 16, u"maria@escuela.example"_s);
    expectRefusals(d, 12, 21, cases);
    // The email is saved with surrounding spaces, and the stored row must read it without them.
    saveNew(d, 12, 21, {u"Clave1"_s, u"Clave1"_s, 5, u"Firulais"_s, u" maria@escuela.example "_s}, kCreated);
  });
  EXPECT_TRUE(signIn([&](DialogDriver& d) {
    typeDocument(d, u"20111222"_s);
    d.press(31);
    EXPECT_TRUE(d.isOpen()) << "creation returns to the sign-in dialog";
    // Back at sign-in after creation, these controls are enabled and the focus is on the password
    // field.
    EXPECT_EQ(enabledControls(d), u"20 4001 26 30 32 33 34"_s);
    EXPECT_EQ(focused(d), d.control(20));
    expectSignedIn();
    signInWith(d, u"Clave1"_s);
  }));
  // The query must return exactly this one row, and [0] takes it.
  const auto row = db().rows(
      u"SELECT password, pregunta, respuesta, DATE_FORMAT(creacion, '%d-%m-%Y'), email"
      u" FROM personal WHERE codigo = '20111222'"_s)[0];
  EXPECT_TRUE(kit::sign::verifyPassword(row[0], u"Clave1"_s)) << row[0];
  EXPECT_EQ(row[1], u"5"_s);
  EXPECT_TRUE(kit::sign::verifyPassword(row[2], u"Firulais"_s)) << row[2];
  // The creation date must equal the session's FECHASIS as dateText writes it.
  EXPECT_EQ(row[3], kit::gui::dateText(shell::state().FECHASIS));
  EXPECT_EQ(row[4], u"maria@escuela.example"_s);
}

TEST_F(Accounts, ChangeChecksTheOldAnswerFirstAndNeverShowsThePassword) {
  user_->onDialog(u"M_CONTRA"_s, [&](DialogDriver& d) {
    // Label 12 shows the text of the stored question 5.
    EXPECT_EQ(d.control<QLabel>(12)->text(), u"Nombre mascota"_s);
    EXPECT_EQ(d.control<QLineEdit>(19)->text(), u"jose@escuela.example"_s);
    EXPECT_EQ(d.control<kit::gui::Combo>(17)->position(), 1);
    // A right answer says so; the stored password is not shown.
    d.type(13, u"Firulais"_s);
    d.press(21);
    // The right answer only writes kRightAnswer in label 14 and nothing else.
    EXPECT_EQ(d.control<QLabel>(14)->text(), kRightAnswer);
    // A wrong old answer at the save is counted and clears the typed sign-in password.
    fill(d, 13, u"firulais"_s);
    fillNew(d, 15, {u"Clave2"_s, u"Clave2"_s, 6, u"Milanesa"_s, u"jose@escuela.example"_s});
    box(Box::Alert, kSaveWarning, u"Intento 1"_s);
    d.press(22);
    ASSERT_TRUE(d.isOpen());
    EXPECT_EQ(focused(d), d.control(13));
    EXPECT_EQ(column(u"11111111"_s, u"fallas_respuesta"_s), u"1"_s);
    // The right answer is typed back in, so the refusals below reach the checks on the new fields.
    fill(d, 13, u"Firulais"_s);
    expectRefusals(d, 15, 22,
                   {{{u"Clave1"_s, u"Clave1"_s, 6, u"Milanesa"_s, u"jose@escuela.example"_s},
                     Box::Alert,
                     kOldPassword,
                     15},
                    {{u"Clave2"_s, u"Clave2"_s, 6, u"Firulais"_s, u"jose@escuela.example"_s},
                     Box::Alert,
                     kOldAnswer,
                     18},
                    {{u"Clave2"_s, u"Clave2"_s, 6, u"Milanesa"_s, QString()}, Box::Stop, kNoEmail, 19}});
    // Beginning with the old password is a new one.
    saveNew(d, 15, 22, {u"Clave12"_s, u"Clave12"_s, 6, u"Milanesa"_s, u"jose.n@escuela.example"_s}, kChanged);
  });
  EXPECT_TRUE(signIn([&](DialogDriver& d) {
    typeDocument(d, u"11111111"_s);
    // The text typed into 20 before pressing 32 must be empty once the account dialog has closed.
    d.type(20, u"algo"_s);
    d.press(32);
    EXPECT_TRUE(d.isOpen());
    EXPECT_TRUE(d.control<QLineEdit>(20)->text().isEmpty());
    expectSignedIn();
    signInWith(d, u"Clave12"_s);
  }));
  EXPECT_TRUE(stored(u"password"_s, u"Clave12"_s));
  EXPECT_TRUE(stored(u"respuesta"_s, u"Milanesa"_s));
  EXPECT_EQ(column(u"11111111"_s, u"pregunta"_s), u"6"_s);
  EXPECT_EQ(column(u"11111111"_s, u"email"_s), u"jose.n@escuela.example"_s);
  // A successful change resets the counter from 1 to 0.
  EXPECT_EQ(column(u"11111111"_s, u"fallas_respuesta"_s), u"0"_s);
}

// Once the account dialogs close, saved or cancelled, the sign-in dialog is
// the active window with the focus on its password field: what the teacher
// types next, without a click, goes into it, and Enter signs in.
TEST_F(Accounts, AfterTheAccountDialogsTheSignInDialogHasTheKeyboardOnThePassword) {
  loadDemoSchool();  // 20111222 has a blank password
  struct Case {
    const char* name;
    QString document;
    int button;
    std::function<void()> dialogs;  // queues what the teacher does in them
    // When password is empty, "xyz" is typed instead and no sign-in is expected.
    QString password;               // then typed; empty: a password of nobody's
  };
  const std::vector<Case> cases = {
      {"the creation cancelled", u"20111222"_s, 31,
       [&] {
         box(Box::Info, kNoPasswordYet, u"Información"_s);
         user_->onDialog(u"A_CONTRA"_s, [](DialogDriver& d) { d.press(22); });
       },
       QString()},
      {"a new password saved", u"20111222"_s, 31,
       [&] {
         box(Box::Info, kNoPasswordYet, u"Información"_s);
         user_->onDialog(u"A_CONTRA"_s, [&](DialogDriver& d) {
           saveNew(d, 12, 21, {u"Clave1"_s, u"Clave1"_s, 5, u"Firulais"_s, u"maria@escuela.example"_s},
                   kCreated);
         });
       },
       u"Clave1"_s},
      {"a changed password", u"11111111"_s, 32,
       [&] {
         user_->onDialog(u"M_CONTRA"_s, [&](DialogDriver& d) {
           d.type(13, u"Firulais"_s);
           saveNew(d, 15, 22, {u"Nueva12"_s, u"Nueva12"_s, 6, u"Milanesa"_s, u"jose@escuela.example"_s},
                   kChanged);
         });
       },
       u"Nueva12"_s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool signedIn = signIn([&](DialogDriver& d) {
      c.dialogs();
      typeDocument(d, c.document);
      d.press(c.button);
      ASSERT_TRUE(d.isOpen());
      // Activation may arrive later than the press, so the test waits up to 2000 ms for it.
      EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &d.dialog(); }, 2000))
          << "the sign-in dialog is the active window";
      EXPECT_EQ(QApplication::focusWidget(), d.control(20)) << "with the focus on the password";
      QWindow* keyboard = QGuiApplication::focusWindow();
      ASSERT_NE(keyboard, nullptr) << "a window has the keyboard";
      const QString typed = c.password.isEmpty() ? u"xyz"_s : c.password;
      // Keys go to the window holding the keyboard, not to the field itself. That is how the test
      // proves where unclicked typing ends up.
      for (QChar ch : typed) QTest::keyClick(keyboard, ch.toLatin1());
      EXPECT_EQ(d.control<QLineEdit>(20)->text(), typed);
      // Leaving the steps here lets signIn escape the still-open dialog, so signedIn comes back
      // false.
      if (c.password.isEmpty()) return;
      // Enter goes on to "Ingresar", and Enter there signs in.
      expectSignedIn();
      // The first Return moves the focus to 30, and the second signs in.
      QTest::keyClick(keyboard, Qt::Key_Return);
      EXPECT_EQ(QApplication::focusWidget(), d.control(30));
      QTest::keyClick(keyboard, Qt::Key_Return);
    });
    EXPECT_EQ(signedIn, !c.password.isEmpty());
    // Every box and dialog queued for this case must have been used before the next case starts.
    user_->verifyDone();
  }
}

TEST_F(Accounts, ThirdWrongAnswerAtTheSaveLocksTheAccountAndEndsTheClient) {
  user_->onDialog(u"M_CONTRA"_s, [&](DialogDriver& d) {
    fillNew(d, 15, {u"Clave2"_s, u"Clave2"_s, 6, u"Milanesa"_s, u"jose@escuela.example"_s});
    // The new fields are already valid, so on each save only the old answer fails.
    fill(d, 13, u"Toby"_s);
    box(Box::Alert, kSaveWarning, u"Intento 1"_s);
    d.press(22);
    box(Box::Alert, kSaveWarning, u"Intento 2"_s);
    d.press(22);
    box(Box::Stop, kLocked, u"Intento 3"_s);
    d.press(22);
    EXPECT_FALSE(d.isOpen());
  });
  EXPECT_FALSE(signIn([&](DialogDriver& d) {
    typeDocument(d, u"11111111"_s);
    d.press(32);
    EXPECT_FALSE(d.isOpen()) << "a lock closes the sign-in dialog";
  }));
  // The lock writes the marker into the password column, and the sign-in with that document closes
  // the client.
  EXPECT_EQ(column(u"11111111"_s, u"password"_s), u"BLOQUEADA"_s);
  // No row of semaforo_quelvar may remain after the client ends.
  EXPECT_EQ(count(u"semaforo_quelvar"_s), 0);
}

TEST_F(Accounts, LockThroughTheAnswerButtonHoldsEverywhere) {
  user_->onDialog(u"M_CONTRA"_s, [&](DialogDriver& d) {
    for (int n = 1; n <= 3; ++n) {
      d.type(13, u"Toby"_s);
      // The first two tries raise an Alert with the answer-button warning, and the third raises a
      // Stop with kLocked.
      box(n < 3 ? Box::Alert : Box::Stop, n < 3 ? kAnswerWarning : kLocked,
          u"Intento "_s + QString::number(n));
      d.press(21);
      // Every wrong answer clears the answer field.
      EXPECT_TRUE(d.control<QLineEdit>(13)->text().isEmpty());
    }
    EXPECT_TRUE(d.isOpen()) << "the answer button leaves the dialog open";
    EXPECT_EQ(column(u"11111111"_s, u"password"_s), u"BLOQUEADA"_s);
    // The right answer no longer opens anything, and is not counted further.
    d.type(13, u"Firulais"_s);
    // After the lock, even the right answer gets kLocked with the "Intento 3" caption, and the
    // counter stays at 3.
    box(Box::Stop, kLocked, u"Intento 3"_s);
    d.press(21);
    EXPECT_TRUE(d.control<QLabel>(14)->text().isEmpty());
    d.press(23);
  });
  EXPECT_FALSE(signIn([&](DialogDriver& d) {
    typeDocument(d, u"11111111"_s);
    d.press(32);
    // Only 20, 26 and 34 stay enabled for a locked account.
    EXPECT_EQ(enabledControls(d), u"20 26 34"_s) << "back at sign-in only the reset request is left";
    // Typing the marker is no password either.
    EXPECT_FALSE(signin::matchPassword(u"BLOQUEADA"_s).password);
    EXPECT_FALSE(signin::matchPassword(u"Clave1"_s).password);
  }));
  EXPECT_EQ(column(u"11111111"_s, u"fallas_respuesta"_s), u"3"_s);
}

TEST_F(Accounts, LockedAccountCannotBeChangedBack) {
  user_->onDialog(u"M_CONTRA"_s, [&](DialogDriver& d) {
    for (int n = 1; n <= 3; ++n) {
      d.type(13, u"Toby"_s);
      // Only the box kind and caption of the first three tries matter here.
      box(n < 3 ? Box::Alert : Box::Stop, QString(), u"Intento "_s + QString::number(n));
      d.press(21);
    }
    d.type(13, u"Firulais"_s);
    fillNew(d, 15, {u"Clave2"_s, u"Clave2"_s, 6, u"Milanesa"_s, u"jose@escuela.example"_s});
    // The right answer does not lift the lock: the save is refused, and the stored answer keeps
    // its old hash.
    box(Box::Stop, kLocked, u"Intento 3"_s);
    d.press(22);
  });
  EXPECT_FALSE(signIn([&](DialogDriver& d) {
    typeDocument(d, u"11111111"_s);
    d.press(32);
    EXPECT_FALSE(d.isOpen());
  }));
  EXPECT_EQ(column(u"11111111"_s, u"password"_s), u"BLOQUEADA"_s);
  EXPECT_TRUE(stored(u"respuesta"_s, u"Firulais"_s));
}

TEST_F(Accounts, WrongAnswersCountPerTeacher) {
  // A second teacher with question 0 and its own answer, which keeps a separate counter.
  teacher(u"22222222"_s, u"SOSA, EVA"_s, hashed(u"Clave9"_s),
          {{u"pregunta"_s, 0}, {u"respuesta"_s, hashed(u"Rayuela"_s)}});
  // Each call queues one M_CONTRA session: wrong answers with captions numbered from..to, then a
  // press of 23.
  auto wrongAnswers = [this](int from, int to) {
    user_->onDialog(u"M_CONTRA"_s, [this, from, to](DialogDriver& d) {
      for (int n = from; n <= to; ++n) {
        d.type(13, u"nada"_s);
        box(Box::Alert, kAnswerWarning, u"Intento "_s + QString::number(n));
        d.press(21);
      }
      d.press(23);
    });
  };
  // The first queued session is used for 11111111 and the second for 22222222. The second starts
  // at "Intento 1" because the count is kept per teacher.
  wrongAnswers(1, 2);
  user_->onDialog(u"M_CONTRA"_s, [&](DialogDriver& d) {
    EXPECT_EQ(d.control<QLabel>(12)->text(), u"Nombre o apodo de familiar"_s) << "question 0 reads as 2";
    d.type(13, u"nada"_s);
    box(Box::Alert, kAnswerWarning, u"Intento 1"_s);
    d.press(21);
    d.press(23);
  });
  EXPECT_FALSE(signIn([&](DialogDriver& d) {
    typeDocument(d, u"11111111"_s);
    d.press(32);
    typeDocument(d, u"22222222"_s);
    d.press(32);
    // Two wrong answers are not a lock, so all the sign-in controls are still enabled.
    EXPECT_EQ(enabledControls(d), u"20 4001 26 30 32 33 34"_s);
  }));
  EXPECT_EQ(column(u"11111111"_s, u"fallas_respuesta"_s), u"2"_s);
  EXPECT_EQ(column(u"22222222"_s, u"fallas_respuesta"_s), u"1"_s);
  EXPECT_TRUE(stored(u"password"_s, u"Clave1"_s));
  EXPECT_TRUE(kit::sign::isPasswordHash(column(u"22222222"_s, u"password"_s)));
}

TEST_F(Accounts, ForgottenPasswordSlowsWrongAnswersNeverLocksAndSetsANewPassword) {
  user_->onDialog(u"OLVIDO"_s, [&](DialogDriver& d) {
    EXPECT_EQ(d.control<QLabel>(12)->text(), u"Nombre mascota"_s);
    // The new fields and save button 23 stay disabled until the right answer.
    for (int id : {15, 16, 17, 18, 19, 23}) EXPECT_FALSE(enabled(d, id)) << id;
    for (int n = 1; n <= 4; ++n) {
      d.type(13, u"Toby"_s);
      box(Box::Alert, kWrong, u"Atención"_s);
      d.press(21);
      // The delay doubles with each wrong try: 1, 2, 4 and 8 seconds for tries 1 to 4.
      const int wait = signin::forgottenDelaySeconds(n) * 1000;
      EXPECT_EQ(wait, 1000 << (n - 1));
      EXPECT_FALSE(enabled(d, 21)) << "the next try waits";
      // One millisecond before the delay, the button is still disabled. The last millisecond
      // enables it.
      clock_->advance(wait - 1);
      EXPECT_FALSE(enabled(d, 21));
      clock_->advance(1);
      EXPECT_TRUE(enabled(d, 21));
    }
    EXPECT_EQ(column(u"11111111"_s, u"fallas_respuesta"_s), u"0"_s)
        << "this dialog never counts towards the lock";
    d.type(13, u"Firulais"_s);
    d.press(21);
    EXPECT_EQ(d.control<QLabel>(14)->text(), kRightAnswer);
    for (int id : {15, 16, 17, 18, 19, 23}) EXPECT_TRUE(enabled(d, id)) << id;
    saveNew(d, 15, 23, {u"Nueva7"_s, u"Nueva7"_s, 7, u"Panadería"_s, u"jose@escuela.example"_s}, kChanged);
  });
  EXPECT_TRUE(signIn([&](DialogDriver& d) {
    typeDocument(d, u"11111111"_s);
    d.click(4001);
    expectSignedIn();
    signInWith(d, u"Nueva7"_s);
  }));
  // At the 30th try the delay is 60 seconds rather than 2^29.
  EXPECT_EQ(signin::forgottenDelaySeconds(30), 60);
  EXPECT_TRUE(stored(u"password"_s, u"Nueva7"_s));
  EXPECT_TRUE(stored(u"respuesta"_s, u"Panadería"_s));
}

TEST_F(Accounts, FailedSaveTellsTheUserAndChangesNothing) {
  // A null password and no extra columns give the row the null answer and question 0 checked at
  // the end.
  teacher(u"20111222"_s, u"GÓMEZ, MARÍA LAURA"_s, QVariant());
  box(Box::Info, kNoPasswordYet, u"Información"_s);
  user_->onDialog(u"A_CONTRA"_s, [&](DialogDriver& d) {
    fillNew(d, 12, {u"Clave1"_s, u"Clave1"_s, 5, u"Firulais"_s, u"maria@escuela.example"_s});
    // The server is set to fail, so the save raises saveFailedText and must write nothing.
    shell::OSERVER().injectFault(kit::db::Server::Fault::Fail, 2);
    box(Box::Stop, shell::saveFailedText(), u"Atención"_s);
    d.press(21);
    EXPECT_TRUE(d.isOpen()) << "no success, so the dialog stays";
    d.press(22);
  });
  EXPECT_FALSE(signIn([&](DialogDriver& d) {
    typeDocument(d, u"20111222"_s);
    d.press(31);
    // With the password still blank, only 20, 26 and 31 are enabled.
    EXPECT_EQ(enabledControls(d), u"20 26 31"_s);
  }));
  // COALESCE turns NULL into the text 'NULL', so a missing value can be compared as a string.
  EXPECT_EQ(
      db().rows(
          u"SELECT COALESCE(password, 'NULL'), pregunta, COALESCE(respuesta, 'NULL') FROM personal WHERE "
          u"codigo = '20111222'"_s),
      (std::vector<QStringList>{{u"NULL"_s, u"0"_s, u"NULL"_s}}));
}

}  // namespace
}  // namespace signintest
