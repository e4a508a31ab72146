// Period observations: written and read back per level and school day, the
// stage flags they set, and a failed save that leaves everything as it was.
#include <gtest/gtest.h>

#include <thread>

#include "fixture.h"
#include "gradeentry/observaciones.h"
#include "scripted_user.h"
#include "shell/session.h"
#include "shell/state.h"

using namespace gradeentry;
using namespace entrytest;
using testsupport::Box;
using testsupport::DialogDriver;
using testsupport::ScriptedUser;

namespace {

class ObservationsTest : public EntryTest {
 protected:
  kit::db::Record levelRow(QChar letter) {
    level(letter);
    return server()
        .query(QStringLiteral("SELECT * FROM niveles WHERE codigo='") + letter + QStringLiteral("'"))
        ->record();
  }
  kit::db::Record pupil(QChar letter) {
    const Course c = course(letter, QStringLiteral("T"));
    student(1, c);
    return studentRow(1);
  }
  QStringList load(const kit::db::Record& s, bool extended) {
    return loadObservations(shell::OSERVER(), kSchool, s, extended);
  }
  std::vector<QStringList> snapshot() {
    auto rows = db().rows(QStringLiteral("SELECT * FROM inicobs ORDER BY sql_rowid"));
    const auto students = db().rows(QStringLiteral("SELECT etapa_1, etapa_2, etapa_3, usuario_q FROM alumnos"));
    rows.insert(rows.end(), students.begin(), students.end());
    return rows;
  }
  QString flags() { return text(QStringLiteral("SELECT concat(etapa_1, etapa_2, etapa_3, '|', usuario_q) FROM alumnos")); }
};

TEST_F(ObservationsTest, KindergartenObservationsAreWrittenAndReadBack) {
  const kit::db::Record lvl = levelRow(u'I');
  const kit::db::Record s = pupil(u'I');
  EXPECT_EQ(load(s, false), (QStringList{QString(), QString(), QString()}));

  // Only blanks in the second text: its stage has no content.
  EXPECT_TRUE(GRABAMEMO(s, lvl, {QStringLiteral("Se integra al grupo."), QStringLiteral("   "), QString()}, false));
  EXPECT_EQ(load(s, false).value(0), QStringLiteral("Se integra al grupo."));
  EXPECT_EQ(flags(), QStringLiteral("100|") + kTeacher);
  EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM inicobs")), 1);

  // A second save updates the same row.
  EXPECT_TRUE(GRABAMEMO(s, lvl, {QStringLiteral("Se integra al grupo."), QStringLiteral("Avanza en la lectura.")}, false));
  EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM inicobs")), 1);
  EXPECT_EQ(load(s, false), (QStringList{QStringLiteral("Se integra al grupo."), QStringLiteral("Avanza en la lectura."), QString()}));
  EXPECT_EQ(flags(), QStringLiteral("110|") + kTeacher);
}

TEST_F(ObservationsTest, PrimaryKeepsOrdinaryAndExtendedDayApart) {
  const kit::db::Record lvl = levelRow(u'P');
  const kit::db::Record s = pupil(u'P');
  exec(QStringLiteral("UPDATE alumnos SET etapa_3=1"));
  EXPECT_TRUE(GRABAMEMO(s, lvl, {QStringLiteral("Común 1"), QString(), QStringLiteral("no se guarda")}, false));
  EXPECT_TRUE(GRABAMEMO(s, lvl, {QString(), QStringLiteral("Ampliada 2"), QString()}, true));
  EXPECT_EQ(load(s, false), (QStringList{QStringLiteral("Común 1"), QString(), QString()}));
  EXPECT_EQ(load(s, true), (QStringList{QString(), QStringLiteral("Ampliada 2"), QString()}));
  EXPECT_EQ(text(QStringLiteral("SELECT concat(coalesce(obs_3,''),'|',coalesce(obs_3_j,'')) FROM inicobs")),
            QStringLiteral("|"));
  // The flags follow the last save; the third stage is always cleared.
  EXPECT_EQ(flags(), QStringLiteral("010|") + kTeacher);
}

TEST_F(ObservationsTest, AFailedStatementLeavesEverythingAsItWas) {
  // The client's error handler: every box the user would see is counted.
  shell::OSERVER().setErrorHandler(shell::errorBoxes());
  const kit::db::Record lvl = levelRow(u'M');
  const kit::db::Record s = pupil(u'M');
  ASSERT_TRUE(GRABAMEMO(s, lvl, {QStringLiteral("Antes"), QStringLiteral("Antes 2")}, false));
  const auto before = snapshot();
  const quint64 start = shell::OSERVER().statementCount();
  ASSERT_TRUE(GRABAMEMO(s, lvl, {QStringLiteral("Antes"), QStringLiteral("Antes 2")}, false));
  const quint64 statements = shell::OSERVER().statementCount() - start;
  int failures = 0;
  for (auto fault : {kit::db::Server::Fault::Fail, kit::db::Server::Fault::Drop}) {
    for (quint64 n = 1; n <= statements; ++n) {
      ScriptedUser user;
      shell::OSERVER().injectFault(fault, n);
      user.expectBox({.kind = Box::Stop, .text = shell::saveFailedText(), .caption = QStringLiteral("Atención")});
      EXPECT_FALSE(GRABAMEMO(s, lvl, {QStringLiteral("Después"), QStringLiteral("Después 2")}, false))
          << "fault at statement " << n;
      shell::OSERVER().injectFault(kit::db::Server::Fault::None, 0);
      user.verifyDone();
      EXPECT_EQ(snapshot(), before) << "fault at statement " << n;
      ++failures;
    }
  }
  EXPECT_GE(failures, 4) << "the write and the flags, each failed and dropped";
  EXPECT_EQ(load(s, false).value(0), QStringLiteral("Antes"));
}

// Two teachers saving the same student's observations at the same moment,
// each on a connection of its own, leave one row: the last one's texts.
TEST_F(ObservationsTest, TwoSavesAtOnceLeaveOneRow) {
  const kit::db::Record lvl = levelRow(u'I');
  const Course c = course(u'I', QStringLiteral("T"));
  constexpr int kStudents = 12;
  std::vector<kit::db::Record> pupils;
  for (int n = 1; n <= kStudents; ++n) {
    student(n, c);
    pupils.push_back(studentRow(n));
  }
  auto saver = [&](int who) {
    kit::db::Server server;
    server.setErrorHandler([](const kit::db::Error&) {});
    if (!server.connect(db().params())) return 0;
    int saved = 0;
    for (const kit::db::Record& p : pupils)
      saved += GRABAMEMO(server, kSchool, kTeacher, p, lvl, {QStringLiteral("Texto %1").arg(who), QString()}, false);
    return saved;
  };
  int savedA = 0, savedB = 0;
  std::thread a([&] { savedA = saver(1); });
  std::thread b([&] { savedB = saver(2); });
  a.join();
  b.join();
  EXPECT_EQ(savedA + savedB, 2 * kStudents);
  EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM inicobs")), kStudents);
  EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(DISTINCT codigo) FROM inicobs")), kStudents);
  EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM inicobs WHERE obs_1 NOT IN ('Texto 1','Texto 2')")), 0);
}

TEST_F(ObservationsTest, TheDialogOpensTheCurrentStageAndSavesOnItsButton) {
  const kit::db::Record lvl = levelRow(u'I');
  const kit::db::Record s = pupil(u'I');
  ScriptedUser user;
  user.onDialog(QStringLiteral("OBSERVACIONESCUATRI"), [](DialogDriver& d) {
    EXPECT_EQ(d.dialog().windowTitle(), QStringLiteral("Observaciones: ALUMNA 1"));
    EXPECT_TRUE(d.control(ObservationsModel::First)->isEnabled());
    EXPECT_FALSE(d.control(ObservationsModel::Second)->isEnabled());
    d.type(ObservationsModel::First, QStringLiteral("Comparte sus juegos."));
    d.press(ObservationsModel::Save);
    EXPECT_FALSE(d.isOpen());
  });
  MODIOBSINI(s, lvl, 1, false);
  user.verifyDone();
  EXPECT_EQ(load(s, false).value(0), QStringLiteral("Comparte sus juegos."));

  // Second stage; a failed save keeps the dialog open with the text typed.
  user.onDialog(QStringLiteral("OBSERVACIONESCUATRI"), [&](DialogDriver& d) {
    EXPECT_FALSE(d.control(ObservationsModel::First)->isEnabled());
    EXPECT_EQ(d.control<QPlainTextEdit>(ObservationsModel::First)->toPlainText(), QStringLiteral("Comparte sus juegos."));
    d.type(ObservationsModel::Second, QStringLiteral("Cierra el año con alegría."));
    shell::OSERVER().injectFault(kit::db::Server::Fault::Fail, 2);
    user.expectBox({.kind = Box::Stop, .text = shell::saveFailedText()});
    d.press(ObservationsModel::Save);
    EXPECT_TRUE(d.isOpen());
    d.press(ObservationsModel::Close);
  });
  MODIOBSINI(s, lvl, 3, false);
  takeErrors();
  user.verifyDone();
  EXPECT_EQ(load(s, false).value(1), QString());
}

}  // namespace
