// Two users on one sheet: two clients open the same grade book of the demo
// school, each on a connection of its own (on the cluster, on two nodes);
// one saves, then the other saves the sheet it opened before that save. The
// second save is refused with one box, writes nothing, and its sheet is read
// again; from there it saves. A client saving twice in a row, or a row the
// other client never touched, is never taken for a change.
#include <gtest/gtest.h>

#include <functional>

#include "database.h"
#include "gradebook/opening.h"
#include "gradesave/grabator.h"
#include "gradesave/working.h"
#include "grading/texts.h"
#include "overlap.h"
#include "program_state.h"
#include "save_faults.h"
#include "scripted_user.h"
#include "shell/session.h"
#include "shell/state.h"

using namespace Qt::StringLiterals;

namespace {

using gradebook::Sheet;
using gradesave::Saving;
using gradesave::WorkingLists;
using grading::GradeRow;
using testsupport::Box;

const QString kSchool = u"0001"_s;
const QDate kToday(2026, 5, 11);

const QStringList kPrimaryScale{u"--"_s, u"E "_s, u"MB"_s, u"B "_s, u"S "_s, u"NS"_s,
                                u"AC"_s, u"A "_s, u"ML"_s, u"L "_s, u"EL"_s};
const QStringList kConductScale{u"--"_s, u"E "_s, u"MB"_s, u"B "_s, u"R "_s, u"M "_s, u"AP"_s, u"SB"_s, u"IN"_s};

int position(const QStringList& list, const QString& text) { return int(list.indexOf(text)) + 1; }

// A stored text that holds no grade: blank or "--".
QString typed(const QString& text) { return text.trimmed().isEmpty() || text.trimmed() == u"--" ? QString() : text; }

// The working lists a dialog hands over for the row, as it shows the row,
// with one value typed: `variant` tells the users' values apart.
using ListsOf = std::function<WorkingLists(const GradeRow& row, int variant)>;

WorkingLists inicial(const GradeRow& r, int variant) {
  WorkingLists l;
  l.setSlot(2, QString(r.text(grading::inicial::a_1).trimmed() + QStringLiteral(" Logrado %1.").arg(variant)));
  l.setSlot(3, r.text(grading::inicial::a_2));
  return l;
}

WorkingLists primario(const GradeRow&, int variant) {
  WorkingLists l;
  l.scale = kPrimaryScale;
  l.choices = {position(kPrimaryScale, variant == 1 ? u"MB"_s : variant == 2 ? u"B "_s : u"E "_s), 0, 0, 0, 0, 0, 0};
  return l;
}

// The valuation dialog over the row's texts; the learning worked of stage 1
// typed (it spreads to the course).
WorkingLists valoracionP(const GradeRow& r, int variant) {
  using namespace grading::primario;
  WorkingLists l;
  l.scale = kPrimaryScale;
  const int texts[][2] = {{21, rasgos_1},   {22, rasgos_2},   {23, rasgos_3},   {33, rasgos_4},
                          {34, rasgos_5},   {28, rasgos_1pe}, {29, rasgos_2pe}, {30, rasgos_3pe},
                          {35, rasgos_4pe}, {36, rasgos_5pe}, {38, ppi_texto_1}, {40, ppi_texto_2},
                          {41, sintesis}};
  for (const auto& [slot, element] : texts) l.setSlot(slot, r.text(element));
  l.setSlot(20, false);
  l.setSlot(37, r.flag(ppi_1));
  l.setSlot(39, r.flag(ppi_2));
  l.setSlot(22, QStringLiteral("Lee textos narrativos y expositivos (%1).").arg(variant));
  l.choices = {position(kPrimaryScale, variant == 1 ? u"MB"_s : u"S "_s), 0, 0, 0, 0, 0, 0};
  return l;
}

// A secondary numeric dialog over the row's grades, the first one typed.
WorkingLists numeric(const GradeRow& r, int variant) {
  using namespace grading::medio;
  WorkingLists l;
  l.scale = kConductScale;
  l.codes = WorkingLists::specialCodes();
  int slot = 1;
  for (const auto& period : partials)
    for (int e : period) l.setSlot(slot++, r.value(e).toDouble());
  l.setSlot(19, r.value(eo_c).toDouble());
  l.setSlot(20, r.value(eo_c2).toDouble());
  l.setSlot(21, r.text(rasgos_1));
  l.setSlot(22, r.text(rasgos_2));
  l.setSlot(23, r.text(rasgos_3));
  l.setSlot(24, grading::dateFromText(r.text(fechaexa)));
  l.setSlot(25, r.value(finalValue).toDouble());
  l.setSlot(1, variant == 1 ? 9.0 : variant == 2 ? 4.0 : 6.0);
  return l;
}

// The adults' dialog over the row's texts, the first grade typed.
WorkingLists adultos(const GradeRow& r, int variant) {
  using namespace grading::letras;
  WorkingLists l;
  l.scale = kConductScale;
  l.codes = WorkingLists::specialCodes();
  const int grades[] = {l1_1, l1_2, l1_3, l2_1, l2_2, l2_3, l3_1, l3_2, l3_3};
  for (int k = 0; k < 9; ++k) l.setSlot(k + 1, typed(r.text(grades[k])));
  const int recoveries[] = {r1, r2, r3, r4, r5, r6, r7, r8};
  for (int k = 0; k < 8; ++k) l.setSlot(k + 11, typed(r.text(recoveries[k])));
  l.setSlot(10, 7.0);
  l.setSlot(21, r.text(grading::medio::rasgos_1));
  l.setSlot(24, kToday);
  l.setSlot(1, variant == 1 ? u"9"_s : variant == 2 ? u"MB"_s : u"7"_s);
  return l;
}

WorkingLists terciario(const GradeRow& r, int variant) {
  using namespace grading::terciario;
  WorkingLists l;
  const int marks[] = {p1, p2, p3, p4, p5, p6, p7, p8, recu_1, recu_2, ief, definitiva};
  for (int k = 0; k < 12; ++k) l.setSlot(k + 1, r.text(marks[k]).trimmed());
  l.setSlot(13, grading::dateFromText(r.text(fechaprob)));
  l.setSlot(2, variant == 1 ? u"10"_s : variant == 2 ? u"A"_s : u"8"_s);
  l.tertiary = {r.at(asiste).toInt(), 0};
  return l;
}

struct Case {
  const char* name;
  QChar level;
  QString teacher;
  QString course;
  QString subject;             // by subject; empty by student
  QString student;             // by student
  Sheet::View view;
  ListsOf lists;
  QString editedSubject = {};  // by student: the subject saved
  int otherRow = 0;            // the row the second user saves (the first saves row 0)
};

const Case kCases[] = {
    {"kindergarten", u'I', u"20111222"_s, u"0401M0001I00"_s, u"I001"_s, {}, Sheet::BySubject, inicial},
    {"primary, form T", u'P', u"20111222"_s, u"0301M0002P00"_s, u"L102"_s, {}, Sheet::BySubject, primario},
    // The first user's learning worked reached the classmate's row: the
    // second user's save of that classmate meets it.
    {"primary valuation, spread to the course", u'P', u"20111222"_s, u"0401M0002P00"_s, u"L101"_s, {},
     Sheet::BySubject, valoracionP, {}, 1},
    {"secondary, form T", u'M', u"23444555"_s, u"0101M0003M00"_s, u"L201"_s, {}, Sheet::BySubject, numeric},
    {"secondary, form E with absences", u'M', u"23444555"_s, u"0201M0003M00"_s, u"L201"_s, {}, Sheet::BySubject,
     numeric},
    {"secondary by student", u'M', u"23444555"_s, u"0101M0003M00"_s, {}, u"50612384"_s, Sheet::ByStudent, numeric,
     u"L201"_s},
    {"secondary adults, form A", u'M', u"23444555"_s, u"0101N0005M00"_s, u"L402"_s, {}, Sheet::BySubject, adultos},
    {"tertiary", u'T', u"23444555"_s, u"0101N0004T00"_s, u"L301"_s, {}, Sheet::BySubject, terciario},
};

class TwoUsersTest : public testsupport::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    db().loadScript(QStringLiteral(QUELVAR_SOURCE_DIR "/db/demo.sql"));
  }
  void TearDown() override {
    shell::resetState();
    DbTest::TearDown();
  }

  // A client's connection, as the program opens it, to a node of the cluster.
  std::unique_ptr<kit::db::Server> client(int node) {
    auto c = shell::CONNECTTO(testsupport::nodeParams(node, db().name()));
    EXPECT_TRUE(c);
    return c;
  }
  std::unique_ptr<kit::db::Server> client(const kit::db::ConnectParams& params) {
    auto c = shell::CONNECTTO(params);
    EXPECT_TRUE(c);
    return c;
  }

  // The grade book of the case as the selector opens it.
  Sheet open(kit::db::Server& c, const Case& k) {
    testsupport::teacherAtSchool(k.teacher, kToday);
    gradebook::SelectorLine line;
    line.level = k.level;
    line.school = kSchool;
    line.key = k.course + k.subject;
    line.document = k.student;
    Sheet sheet;
    EXPECT_EQ(gradebook::loadSheet(c, line, k.view, {}, QString(), sheet), gradebook::Opening::Opened) << k.name;
    return sheet;
  }
  int editedRow(const Sheet& sheet, const Case& k, int row) {
    if (k.view == Sheet::BySubject) return row;
    for (int i = 0; i < int(sheet.rows.size()); ++i)
      if (sheet.rows[size_t(i)].subject() == k.editedSubject) return i;
    ADD_FAILURE() << "no row of " << k.editedSubject.toStdString();
    return 0;
  }
  kit::db::Record studentOf(kit::db::Server& c, const Sheet& sheet, int row) {
    return c.query(u"SELECT * FROM alumnos WHERE colegio='0001' and codigo="_s +
                   kit::db::sqlLiteral(sheet.rows[size_t(row)].student()))
        ->record();
  }
  Saving save(kit::db::Server& c, Sheet& sheet, const Case& k, int row, int variant) {
    WorkingLists lists = k.lists(sheet.rows[size_t(row)], variant);
    return gradesave::saveGrades(c, studentOf(c, sheet, row), sheet, row, lists);
  }
  // Every grade table and the students, to compare before and after.
  std::vector<QStringList> stored() {
    std::vector<QStringList> all;
    for (const char16_t* table : {u"inicial", u"primario", u"medio", u"terciari", u"alumnos", u"anali_no"}) {
      const auto rows = db().rows(u"SELECT * FROM " + QString::fromUtf16(table) + u" ORDER BY sql_rowid");
      all.insert(all.end(), rows.begin(), rows.end());
    }
    return all;
  }
  static bool sameRows(const grading::GradeRows& a, const grading::GradeRows& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      for (int n = 1; n <= a[i].size(); ++n)
        if (a[i].text(n) != b[i].text(n)) return false;
    return true;
  }
};

TEST_F(TwoUsersTest, TheSecondSaveOfAStaleSheetIsToldWritesNothingAndReadsTheSheetAgain) {
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    db().reset();
    db().loadScript(QStringLiteral(QUELVAR_SOURCE_DIR "/db/demo.sql"));
    auto first = client(1), second = client(3);
    Sheet mine = open(*first, k), theirs = open(*second, k);
    const int row = editedRow(mine, k, 0), other = editedRow(theirs, k, k.otherRow);
    {
      testsupport::ScriptedUser user;
      ASSERT_EQ(save(*first, mine, k, row, 1), Saving::Saved);
      // Saved again from what the first save left: the values as stored are
      // no change (blanks stored as NULL, numbers with their decimals).
      ASSERT_EQ(save(*first, mine, k, row, 1), Saving::Saved);
      EXPECT_TRUE(user.boxes().empty());
    }
    const auto saved = stored();
    {
      testsupport::ScriptedUser user;
      user.expectBox({.kind = Box::Stop, .text = gradesave::changedGradesText(), .caption = u"Atención"_s});
      EXPECT_EQ(save(*second, theirs, k, other, 2), Saving::Changed);
      user.verifyDone();
    }
    EXPECT_EQ(stored(), saved) << "the first user's save stays whole";
    Sheet fresh = open(*first, k);
    EXPECT_TRUE(sameRows(theirs.rows, fresh.rows)) << "the second sheet shows what is stored";
    testsupport::ScriptedUser user;
    EXPECT_EQ(save(*second, theirs, k, other, 2), Saving::Saved) << "from the sheet read again";
    EXPECT_TRUE(user.boxes().empty());
  }
}

// By subject the save writes only the edited student's row: a classmate's
// row saved meanwhile by the other user is no change to it.
TEST_F(TwoUsersTest, AnotherStudentsRowSavedMeanwhileIsNoChange) {
  const Case& k = kCases[3];  // secondary, form T
  auto first = client(1), second = client(3);
  Sheet mine = open(*first, k), theirs = open(*second, k);
  ASSERT_GE(mine.rows.size(), 2u);
  testsupport::ScriptedUser user;
  ASSERT_EQ(save(*first, mine, k, 0, 1), Saving::Saved);
  EXPECT_EQ(save(*second, theirs, k, 1, 2), Saving::Saved);
  EXPECT_TRUE(user.boxes().empty());
  EXPECT_EQ(db().scalar(u"SELECT e1_1*100 FROM medio WHERE sql_rowid="_s + QString::number(mine.rows[0].rowId())), 900);
  EXPECT_EQ(db().scalar(u"SELECT e1_1*100 FROM medio WHERE sql_rowid="_s + QString::number(theirs.rows[1].rowId())),
            400);
}

// A save whose commit's answer was lost keeps as stored what it wrote
// when it is found stored, and what the sheet loaded when it is found not
// stored: never what a read on the session opened again finds there. So
// another user's write that came meanwhile (here as that session is set
// up) is found by the next save of the row, which is refused and writes
// nothing.
TEST_F(TwoUsersTest, ASaveSettledAfterALostCommitKeepsWhatItWroteOrWhatTheSheetLoaded) {
  using Fault = kit::db::Server::Fault;
  const Case& k = kCases[3];  // secondary, form T
  const struct {
    const char* name;
    Fault fault;
    Saving outcome;
  } cases[] = {
      {"the commit ran and its answer was lost", Fault::LoseAnswer, Saving::Saved},
      {"the session ended before the commit arrived", Fault::Drop, Saving::NotSaved},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    db().reset();
    db().loadScript(QStringLiteral(QUELVAR_SOURCE_DIR "/db/demo.sql"));
    auto mine = client(1);
    Sheet sheet = open(*mine, k);
    const QString row = u" WHERE sql_rowid="_s + QString::number(sheet.rows[0].rowId());
    bool otherWrites = false;
    mine->setSessionSetup([&](kit::db::Server&) {
      if (std::exchange(otherWrites, false)) db().exec(u"UPDATE medio SET e1_1=5"_s + row + u';');
      return true;
    });
    testsupport::ScriptedUser user;
    ASSERT_EQ(save(*mine, sheet, k, 0, 1), Saving::Saved);  // the connection's caches filled
    const quint64 start = mine->statementCount();
    ASSERT_EQ(save(*mine, sheet, k, 0, 1), Saving::Saved);
    const quint64 commit = mine->statementCount() - start;  // its last statement
    otherWrites = true;
    if (c.outcome == Saving::NotSaved)
      user.expectBox({.kind = Box::Stop, .text = shell::saveFailedText(), .caption = u"Atención"_s});
    mine->injectFault(c.fault, commit);
    EXPECT_EQ(save(*mine, sheet, k, 0, 2), c.outcome);
    EXPECT_FALSE(otherWrites) << "the other user wrote as the session was opened again";
    EXPECT_EQ(db().scalar(u"SELECT e1_1*100 FROM medio"_s + row), 500);
    user.expectBox({.kind = Box::Stop, .text = gradesave::changedGradesText(), .caption = u"Atención"_s});
    EXPECT_EQ(save(*mine, sheet, k, 0, 1), Saving::Changed) << "the other user's write is found";
    user.verifyDone();
    EXPECT_EQ(db().scalar(u"SELECT e1_1*100 FROM medio"_s + row), 500) << "and stays";
  }
}

// The teacher's first save ends each way (done, failed, or lost with its
// commit on the way and not found out, stored or not), and then another
// user saves the row, or nobody does; the teacher's next save from the same
// sheet is refused exactly when the other user wrote. Her own save, stored
// though its outcome was not found out, is no other user's change.
TEST_F(TwoUsersTest, TheNextSaveIsRefusedOnlyForAnotherUsersWriteHoweverTheFirstEnded) {
  for (const Case& k : kCases) {
    std::unique_ptr<kit::db::Server> mine;
    Sheet sheet;
    int row = 0;
    testsupport::everyEndThenTheNextSave({
        k.name,
        [&] {
          db().reset();
          db().loadScript(QStringLiteral(QUELVAR_SOURCE_DIR "/db/demo.sql"));
          mine = client(1);
          sheet = open(*mine, k);
          row = editedRow(sheet, k, 0);
        },
        [&]() -> kit::db::Server& { return *mine; },
        [&](int variant) { return save(*mine, sheet, k, row, variant) == Saving::Saved; },
        [&] {
          // The other user opens the sheet as it is stored now and saves.
          auto theirs = client(3);
          Sheet other = open(*theirs, k);
          testsupport::ScriptedUser user;
          EXPECT_EQ(save(*theirs, other, k, editedRow(other, k, k.otherRow), 3), Saving::Saved);
        },
        [&] { return stored(); },
        Box::Stop,
        gradesave::changedGradesText()});
  }
}

// On the cluster, the two saves at once on two nodes: the second user's save
// has read and locked its rows on node 3 when the other user's save of the
// same row commits on node 1. The node refuses the second transaction, and
// the second user gets the same message, with nothing written.
TEST_F(TwoUsersTest, OnTheClusterTwoSavesAtOnceOnTwoNodesAreToldTheSame) {
  if (!testsupport::onCluster()) GTEST_SKIP() << "two nodes at once needs the cluster (scripts/test --cluster)";
  const struct {
    const Case* k;
    QString table, column, value;
  } overlaps[] = {{&kCases[1], u"primario"_s, u"e_1"_s, u"'E '"_s}, {&kCases[3], u"medio"_s, u"e1_1"_s, u"2"_s}};
  for (const auto& o : overlaps) {
    SCOPED_TRACE(o.k->name);
    db().reset();
    db().loadScript(QStringLiteral(QUELVAR_SOURCE_DIR "/db/demo.sql"));
    testsupport::NodeOverlap overlap;
    auto second = client(overlap.params(db().name()));
    ASSERT_TRUE(second);
    Sheet theirs = open(*second, *o.k);
    const qlonglong id = theirs.rows[0].rowId();
    const QString where = u" WHERE sql_rowid="_s + QString::number(id);
    overlap.start(db().name(), second->threadId(),
                  [&](kit::db::Server& node1) {
                    return node1.begin() && node1.execute(u"UPDATE "_s + o.table + u" SET "_s + o.column + u'=' +
                                                          o.value + where) &&
                           node1.commit();
                  },
                  u"SELECT COUNT(*) FROM "_s + o.table + where + u" AND "_s + o.column + u'=' + o.value);
    testsupport::ScriptedUser user;
    user.expectBox({.kind = Box::Stop, .text = gradesave::changedGradesText(), .caption = u"Atención"_s});
    EXPECT_EQ(save(*second, theirs, *o.k, 0, 2), Saving::Changed);
    user.verifyDone();
    ASSERT_TRUE(overlap.finish()) << "the other save committed while this one held its rows";
    EXPECT_EQ(db().scalar(u"SELECT COUNT(*) FROM "_s + o.table + where + u" AND "_s + o.column + u'=' + o.value), 1)
        << "the other user's save stays, nothing of this one is written";
  }
}

}  // namespace
