/*
 * Sets up each student test with the demo schools loaded and the demo preceptor's shell state at a
 * fixed working date. The shell gets its own server connection, with errors going to the test log,
 * and no features. Tear-down clears the shell state before the base fixture's own.
 */
#include "fixture.h"

#include "program_state.h"
#include "shell/features.h"
#include "shell/state.h"

namespace studenttest {

void DemoTest::SetUp() {
  DbTest::SetUp();
  db().loadScript(QStringLiteral(QUELVAR_SOURCE_DIR "/db/demo.sql"));
  shell::State& st = testsupport::teacherAtSchool(kPreceptor, QDate(2026, 6, 15));
  st.signedIn = false;  // the inactivity check lets every action run
  st.OSERVER = std::make_unique<kit::db::Server>();
  st.OSERVER->setErrorHandler(log_.handler());
  ASSERT_TRUE(st.OSERVER->connect(db().params()));
  shell::clearFeatures();
}

void DemoTest::TearDown() {
  shell::resetState();
  DbTest::TearDown();
}

void DemoTest::today(const QDate& date) { shell::state().FECHASIS = date; }

int DemoTest::year0087() { return int(db().scalar(QStringLiteral("SELECT c_lectivo FROM parametros WHERE codigo='0087'"))); }

}  // namespace studenttest
