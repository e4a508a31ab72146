// Period observations: written and read back per level and school day, the
// stage flags they set, and a failed save that leaves everything as it was.
#include <gtest/gtest.h>

#include "faults.h"
#include "fixture.h"
#include "gradeentry/observaciones.h"
#include "overlap.h"
#include "save_faults.h"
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
  EXPECT_TRUE(GRABAMEMO(s, lvl, {QStringLiteral("Se integra al grupo."), QStringLiteral("   "), QString()}, {}, false));
  EXPECT_EQ(load(s, false).value(0), QStringLiteral("Se integra al grupo."));
  EXPECT_EQ(flags(), QStringLiteral("100|") + kTeacher);
  EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM inicobs")), 1);

  // A second save updates the same row.
  EXPECT_TRUE(GRABAMEMO(s, lvl, {QStringLiteral("Se integra al grupo."), QStringLiteral("Avanza en la lectura.")},
                        load(s, false), false));
  EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM inicobs")), 1);
  EXPECT_EQ(load(s, false), (QStringList{QStringLiteral("Se integra al grupo."), QStringLiteral("Avanza en la lectura."), QString()}));
  EXPECT_EQ(flags(), QStringLiteral("110|") + kTeacher);
}

TEST_F(ObservationsTest, PrimaryKeepsOrdinaryAndExtendedDayApart) {
  const kit::db::Record lvl = levelRow(u'P');
  const kit::db::Record s = pupil(u'P');
  exec(QStringLiteral("UPDATE alumnos SET etapa_3=1"));
  EXPECT_TRUE(GRABAMEMO(s, lvl, {QStringLiteral("Común 1"), QString(), QStringLiteral("no se guarda")}, {}, false));
  EXPECT_TRUE(GRABAMEMO(s, lvl, {QString(), QStringLiteral("Ampliada 2"), QString()}, load(s, true), true));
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
  const QStringList stored{QStringLiteral("Antes"), QStringLiteral("Antes 2")};
  // A student with texts already, and one without a row yet.
  for (const bool hadRow : {true, false}) {
    SCOPED_TRACE(hadRow ? "texts stored" : "no row yet");
    const QStringList loaded = hadRow ? stored : QStringList{QString(), QString()};
    std::vector<QStringList> before;
    auto reset = [&] {
      exec(QStringLiteral("DELETE FROM inicobs"));
      exec(QStringLiteral("UPDATE alumnos SET etapa_1=0, etapa_2=0, etapa_3=1, usuario_q='00000000'"));
      if (hadRow) {
        ASSERT_TRUE(GRABAMEMO(s, lvl, stored, {}, false));
      }
      before = snapshot();
    };
    const quint64 statements = testsupport::faultEveryStatement(
        shell::OSERVER(), reset,
        [&] { return GRABAMEMO(s, lvl, {QStringLiteral("Después"), QStringLiteral("Después 2")}, loaded, false); },
        [&] {
          EXPECT_EQ(snapshot(), before);
          EXPECT_EQ(load(s, false).value(0), loaded.value(0));
        },
        shell::saveFailedText());
    EXPECT_GE(statements, 3u) << "the locking read, the write and the flags";
  }
}

// Two teachers on one student's observations, each on a connection of its
// own (on the cluster, on two nodes): both opened them, the first saves;
// the second's save of what it opened is refused with its message and
// leaves the first one's texts; opened again, it saves.
TEST_F(ObservationsTest, ASecondTeacherSavingStaleObservationsIsToldAndWritesNothing) {
  const kit::db::Record lvl = levelRow(u'P');
  const kit::db::Record s = pupil(u'P');
  // The demo school's shape: the row with a first text and a NULL second.
  exec(QStringLiteral("INSERT INTO inicobs (colegio, codigo, obs_1, obs_2) VALUES ('") + kSchool +
       QStringLiteral("', '") + s.value(QStringLiteral("codigo")).toString() +
       QStringLiteral("', 'Lee con entusiasmo.', NULL)"));
  auto first = shell::CONNECTTO(testsupport::nodeParams(1, db().name()));
  auto second = shell::CONNECTTO(testsupport::nodeParams(3, db().name()));
  ASSERT_TRUE(first && second);
  const QStringList openedFirst = loadObservations(*first, kSchool, s, false);
  const QStringList openedSecond = loadObservations(*second, kSchool, s, false);
  ASSERT_EQ(openedSecond.value(0), QStringLiteral("Lee con entusiasmo."));
  EXPECT_EQ(saveObservations(*first, kSchool, kTeacher, s, lvl, {openedFirst[0], QStringLiteral("Del primero.")},
                             openedFirst, false),
            shell::Guarded::Saved);
  const auto saved = snapshot();
  {
    ScriptedUser user;
    user.expectBox({.kind = Box::Stop, .text = changedObservationsText(), .caption = QStringLiteral("Atención")});
    EXPECT_EQ(saveObservations(*second, kSchool, QStringLiteral("23444555"), s, lvl,
                               {QStringLiteral("Del segundo."), QString()}, openedSecond, false),
              shell::Guarded::Changed);
    user.verifyDone();
  }
  EXPECT_EQ(snapshot(), saved) << "the first teacher's texts stay";
  // The unchanged texts as stored (a NULL second text, then the first one's
  // own save) are no change: each saves again over what it read.
  const QStringList again = loadObservations(*second, kSchool, s, false);
  EXPECT_EQ(again.value(1), QStringLiteral("Del primero."));
  EXPECT_EQ(saveObservations(*second, kSchool, QStringLiteral("23444555"), s, lvl,
                             {again[0], again[1] + QStringLiteral(" Del segundo.")}, again, false),
            shell::Guarded::Saved);
  EXPECT_EQ(load(s, false).value(1), QStringLiteral("Del primero. Del segundo."));
}

// The teacher's first save ends each way (done, failed, or lost with its
// commit on the way and not found out, stored or not), then another teacher
// writes the observations, or nobody does: the next save from the same
// dialog is refused exactly when the other teacher wrote.
TEST_F(ObservationsTest, TheNextSaveIsRefusedOnlyForAnotherTeachersWriteHoweverTheFirstEnded) {
  const kit::db::Record lvl = levelRow(u'P');
  const kit::db::Record s = pupil(u'P');
  const QString code = s.value(QStringLiteral("codigo")).toString();
  std::unique_ptr<kit::db::Server> mine;
  QStringList loaded;
  shell::UnknownSaves<QStringList> unknown;  // as the dialog keeps them
  testsupport::everyEndThenTheNextSave(
      {"observations",
       [&] {
         exec(QStringLiteral("DELETE FROM inicobs"));
         exec(QStringLiteral("UPDATE alumnos SET etapa_1=0, etapa_2=0, etapa_3=1, usuario_q='00000000'"));
         exec(QStringLiteral("INSERT INTO inicobs (colegio, codigo, obs_1, obs_2) VALUES ('") + kSchool +
              QStringLiteral("', '") + code + QStringLiteral("', 'Lee con entusiasmo.', NULL)"));
         mine = shell::CONNECTTO(testsupport::nodeParams(1, db().name()));
         ASSERT_TRUE(mine);
         loaded = loadObservations(*mine, kSchool, s, false).mid(0, 2);
         unknown.clear();
       },
       [&]() -> kit::db::Server& { return *mine; },
       [&](int variant) {
         return saveObservations(*mine, kSchool, kTeacher, s, lvl,
                                 {loaded.value(0), QStringLiteral("Avanza en la segunda etapa (%1).").arg(variant)},
                                 loaded, false, &unknown) == shell::Guarded::Saved;
       },
       [&] {
         exec(QStringLiteral("UPDATE inicobs SET obs_2='Del otro docente.' WHERE codigo='") + code +
              QStringLiteral("'"));
       },
       [&] { return snapshot(); },
       Box::Stop,
       changedObservationsText(),
       {},
       Box::Info,
       {},
       [&] {
         // Saved, the dialog closes: opened again, it shows what is stored.
         loaded = loadObservations(*mine, kSchool, s, false).mid(0, 2);
         unknown.clear();
       }});
}

// A first save of a student without observations against another teacher's
// first save: the row the other one made is no change to the columns that
// teacher left empty (the extended day), and is a change where it wrote.
TEST_F(ObservationsTest, AnotherTeachersRowCountsOnlyWhereItHasTexts) {
  const kit::db::Record lvl = levelRow(u'P');
  const kit::db::Record s = pupil(u'P');
  const QStringList none = loadObservations(shell::OSERVER(), kSchool, s, false);
  ASSERT_TRUE(GRABAMEMO(s, lvl, {QString(), QStringLiteral("Jornada ampliada.")}, none, true));
  EXPECT_TRUE(GRABAMEMO(s, lvl, {QStringLiteral("Jornada común."), QString()}, none, false));
  ScriptedUser user;
  user.expectBox({.kind = Box::Stop, .text = changedObservationsText(), .caption = QStringLiteral("Atención")});
  EXPECT_FALSE(GRABAMEMO(s, lvl, {QString(), QStringLiteral("Otra ampliada.")}, none, true));
  user.verifyDone();
  EXPECT_EQ(load(s, true).value(1), QStringLiteral("Jornada ampliada."));
  EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM inicobs")), 1);
}

// On the cluster, the second teacher's save holds the student's row on
// node 3 when another teacher's save of the same observations commits on
// node 1: the node refuses the second transaction, and the second teacher
// gets the same message, with nothing written.
TEST_F(ObservationsTest, OnTheClusterTwoSavesAtOnceOnTwoNodesAreToldTheSame) {
  if (!testsupport::onCluster()) GTEST_SKIP() << "two nodes at once needs the cluster (scripts/test --cluster)";
  const kit::db::Record lvl = levelRow(u'I');
  const kit::db::Record s = pupil(u'I');
  const QString code = s.value(QStringLiteral("codigo")).toString();
  exec(QStringLiteral("INSERT INTO inicobs (colegio, codigo, obs_1) VALUES ('") + kSchool + QStringLiteral("', '") + code +
       QStringLiteral("', 'Juega con sus compañeros.')"));
  testsupport::NodeOverlap overlap;
  auto second = shell::CONNECTTO(overlap.params(db().name()));
  ASSERT_TRUE(second);
  const QStringList opened = loadObservations(*second, kSchool, s, false);
  const QString arrived =
      QStringLiteral("SELECT COUNT(*) FROM inicobs WHERE codigo='") + code + QStringLiteral("' AND obs_1='Del otro.'");
  overlap.start(db().name(), second->threadId(),
                [&](kit::db::Server& node1) {
                  return node1.begin() &&
                         node1.execute(QStringLiteral("UPDATE inicobs SET obs_1='Del otro.' WHERE codigo='") + code +
                                       QStringLiteral("'")) &&
                         node1.commit();
                },
                arrived);
  ScriptedUser user;
  user.expectBox({.kind = Box::Stop, .text = changedObservationsText(), .caption = QStringLiteral("Atención")});
  EXPECT_EQ(saveObservations(*second, kSchool, kTeacher, s, lvl, {QStringLiteral("Del segundo."), QString()}, opened,
                             false),
            shell::Guarded::Changed);
  user.verifyDone();
  ASSERT_TRUE(overlap.finish()) << "the other save committed while this one held the row";
  EXPECT_EQ(db().scalar(arrived), 1) << "the other teacher's texts stay";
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
