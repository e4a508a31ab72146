/*
 * Setup, teardown and helpers shared by the sign-in tests. SetUp resets the shell state, creates
 * the manual clock and the scripted user, connects OSERVER to the test database, and registers a
 * CONSUHORARIOEXA feature that records each argument in examCalls_. The helpers insert and read
 * staff rows and queue expected boxes and dialog handlers on user_. Those expectations must be
 * queued before the action that raises them. signIn runs ACCESO with the caller's steps and
 * escapes the dialog if they leave it open, so every run returns ACCESO's result.
 */
#include "fixture.h"

#include <QAbstractButton>
#include <QHash>

#include "kit/gui/clock.h"
#include "kit/gui/dialog.h"
#include "kit/os/settings.h"
#include "kit/sign/sign.h"
#include "shell/features.h"
#include "shell/session.h"
#include "shell/state.h"
#include "signin/signin.h"

namespace signintest {

void SignInTest::SetUp() {
  DbTest::SetUp();
  shell::resetState();
  clock_ = std::make_unique<testsupport::ManualClock>();
  user_ = std::make_unique<testsupport::ScriptedUser>();
  // As at start-up: the inactivity clock starts now.
  shell::OMAIN().mESPERADORT = kit::gui::now();
  shell::OMAIN().mESPERADORP = kit::gui::now();
  shell::state().OSERVER = shell::CONNECTTO(db().params());
  ASSERT_TRUE(shell::connected());
  shell::state().MVERSION = QStringLiteral("25.03.07.0");
  shell::clearFeatures();
  // The feature records its argument and reports success, so tests can check which calls were
  // made.
  shell::registerFeature(QStringLiteral("CONSUHORARIOEXA"), [this](int argument) {
    examCalls_.push_back(argument);
    return true;
  });
}

void SignInTest::TearDown() {
  user_.reset();
  clock_.reset();
  shell::clearFeatures();
  shell::resetState();
  DbTest::TearDown();
}

// Columns from more follow codigo, nombre and password in the map's key order. A null QVariant
// password leaves the column NULL. An insert failure is reported without stopping the test, and
// the new row's id is returned.
qlonglong SignInTest::teacher(const QString& document, const QString& name, const QVariant& password,
                              const QVariantMap& more) {
  QStringList columns{QStringLiteral("codigo"), QStringLiteral("nombre"), QStringLiteral("password")};
  QVariantList values{document, name, password};
  for (auto it = more.begin(); it != more.end(); ++it) {
    columns << it.key();
    values << it.value();
  }
  EXPECT_TRUE(server().insert(QStringLiteral("personal"), columns, values));
  return qlonglong(server().lastInsertId());
}

void SignInTest::accountHolder() {
  teacher(QStringLiteral("11111111"), QStringLiteral("NÚÑEZ, JOSÉ"), hashed(QStringLiteral("Clave1")),
          {{QStringLiteral("pregunta"), 5},
           {QStringLiteral("respuesta"), hashed(QStringLiteral("Firulais"))},
           {QStringLiteral("email"), QStringLiteral("jose@escuela.example")}});
}

void SignInTest::loadDemoSchool() { db().loadScript(QStringLiteral(QUELVAR_SOURCE_DIR "/db/demo.sql")); }

void SignInTest::expectSignedIn() { box(Box::Info, kClosingText, QStringLiteral("Estimado docente")); }

// Hashing is slow on purpose, and the fault runs build their rows again for
// every fault: each text is hashed once (a stored hash of it, as the program
// stores one) and that hash given every time.
QString SignInTest::hashed(const QString& text) {
  // The cache is static, so it lasts across every test in the process and each text is hashed only
  // once.
  static QHash<QString, QString> done;
  auto it = done.find(text);
  if (it == done.end()) it = done.insert(text, *kit::sign::hashPassword(text));
  return *it;
}

QString SignInTest::column(const QString& document, const QString& name) {
  auto q = server().query(u"SELECT " + name + u" AS v FROM personal WHERE codigo='" + document + u'\'');
  // A document with no row reads as "<no row>" instead of failing.
  return q->isEmpty() ? QStringLiteral("<no row>") : q->value(QStringLiteral("v")).toString();
}

qlonglong SignInTest::count(const QString& table) { return db().scalar(u"SELECT COUNT(*) FROM " + table); }

void SignInTest::box(Box kind, const QString& text, const QString& caption, Answer answer) {
  user_->expectBox({.kind = kind, .text = text, .caption = caption, .answer = answer});
}

void SignInTest::expectPasswordError(int kind) {
  user_->onDialog(QStringLiteral("MEN_ERROR"), [this, kind](DialogDriver& d) {
    EXPECT_EQ(d.control<QLabel>(103)->text(),
              kind == 1 ? QStringLiteral("Clave Errónea!") : QStringLiteral("Acceso Denegado!"));
    // The error dialog must close by itself after exactly 3000 ms.
    waitOut(d, 3000);
  });
}

void SignInTest::waitOut(DialogDriver& d, int ms) {
  // Advancing to one millisecond before the deadline proves the dialog waits. The last millisecond
  // proves it then closes.
  clock_->advance(ms - 1);
  EXPECT_TRUE(d.isOpen()) << "closed before its time";
  clock_->advance(1);
  EXPECT_FALSE(d.isOpen()) << "did not close by itself";
}

void SignInTest::typeDocument(DialogDriver& d, const QString& document) { d.retype(10, document); }

void SignInTest::fill(DialogDriver& d, int id, const QString& text) { d.retype(id, text); }

QWidget* SignInTest::focused(DialogDriver& d) { return d.focused(); }

bool SignInTest::enabled(DialogDriver& d, int id) { return d.control(id)->isEnabled(); }

QString SignInTest::enabledControls(DialogDriver& d) {
  QStringList on;
  // The ids are listed in a fixed order, so the result is a stable string such as "20 26 31".
  for (int id : {20, 4001, 26, 30, 31, 32, 33, 34})
    if (enabled(d, id)) on << QString::number(id);
  return on.join(u' ');
}

bool SignInTest::signIn(std::function<void(DialogDriver&)> steps) {
  user_->onDialog(QStringLiteral("ACCESO"), [steps](DialogDriver& d) {
    steps(d);
    // Escaping a dialog that is still open lets ACCESO return, so tests that stop early do not
    // hang.
    if (d.isOpen()) d.escape();
  });
  return signin::ACCESO();
}

}  // namespace signintest
