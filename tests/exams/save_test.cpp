// Saving an act's grades against the real server: what is written for each
// student, the grade-row check, the act processed or changed meanwhile, and
// a failure or a lost connection at every statement of the save.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "bench/proxy.h"
#include "exams/acts.h"
#include "fixture.h"
#include "save_faults.h"
#include "shell/session.h"
#include "shell/state.h"

using namespace Qt::StringLiterals;

namespace examstest {
namespace {

const QDate kActDate(2026, 12, 18);
const QDate kOwnDate(2026, 12, 17);
const QDate kLoadedDate(2026, 12, 10);
const exams::Period kDecember{u"DICIEMBRE 2026"_s, 2, 2026, {}, {}};

struct Scenario {
  exams::ActList acts;
  exams::ActHeader header;
  std::vector<exams::ActStudent> students;
  qlonglong otherActRow = 0;
};

class Save : public ExamTest {
 protected:
  // Act 101 of MATEMÁTICA (REG.) with four students: 1 and 2 to be graded,
  // 3 left unset, 4 withdrawn with a stored grade; student 1 also sits act
  // 102 of the same period. Every student has a REG. grade row, student 1's
  // with the condition padded as some rows hold it.
  Scenario build(bool openFirst = true) {
    school();
    const QStringList names{u"ALBORNOZ, JUAN"_s, u"BRITOS, EVA"_s, u"CORIA, ALEJO"_s, u"DÍAZ, MATEO"_s};
    for (int n = 1; n <= 4; ++n) {
      student(doc(n), names[n - 1]);
      exam(doc(n), {{u"denacta"_s, n == 4 ? 99 : n}, {u"nropermiso"_s, 10 + n}});
      if (n > 1)
        insert(u"medio"_s, {{u"colegio"_s, kSchool},
                            {u"codigo"_s, doc(n)},
                            {u"curso"_s, u"0001010003M000001M"_s},
                            {u"materia"_s, u"L201"_s},
                            {u"c_lectivo"_s, 2025},
                            {u"condicion"_s, u"REG."_s}});
    }
    // The kit trims what it writes: this row keeps its blanks as older data does.
    db().exec(
        u"INSERT INTO medio (colegio, codigo, curso, materia, c_lectivo, condicion) VALUES ('0001', '"_s +
        doc(1) + u"', '0001010003M000001M', 'L201', 2025, 'REG.  ')"_s);
    db().exec(u"UPDATE examenes SET nota=5, fecharindi='2026-12-10' WHERE codigo='"_s + doc(4) + u'\'');
    Scenario sc;
    sc.otherActRow = exam(doc(1), {{u"nroacta"_s, 102}, {u"materia"_s, u"L203"_s}});
    insert(u"actas"_s, {{u"colegio"_s, kSchool},
                        {u"c_lectivo"_s, kYear},
                        {u"turnoexa"_s, 22026},
                        {u"curso"_s, u"0001010003M000001M"_s},
                        {u"materia"_s, u"L201"_s},
                        {u"nroacta"_s, 101},
                        {u"condicion"_s, u"REG."_s},
                        {u"libro"_s, u"00012"_s},
                        {u"folio"_s, u"045"_s}});
    const std::vector<exams::Position> positions{{kSchool, u"0101M0003M00"_s, u"201"_s}};
    const exams::SchoolLevel m{u"ESCUELA NORMAL-(Nivel Medio)"_s, u"0001M"_s, kYear, false, false};
    const exams::Period december{u"DICIEMBRE 2026"_s, 2, 2026, {}, {}};
    EXPECT_TRUE(exams::RECARGACTAS(shell::OSERVER(), sc.acts, exams::ActFilter::All, m, positions, &december,
                                   QDate(2026, 12, 15)));
    EXPECT_EQ(sc.acts.size(), 1u);
    EXPECT_TRUE(exams::loadAct(shell::OSERVER(), kSchool, u'M', u"DICIEMBRE 2026"_s, december, sc.acts[0],
                               QDate(2026, 12, 15), sc.header, sc.students));
    EXPECT_EQ(sc.students.size(), 4u);
    sc.header.date = kActDate;
    if (openFirst) grade(sc);
    return sc;
  }
  // The teacher's entries: 7.5 with its own date, and 6 without a date.
  static void grade(Scenario& sc) {
    sc.students[0].gradeText = u" 7.50"_s;
    sc.students[0].date = kOwnDate;
    sc.students[0].set = true;
    sc.students[1].gradeText = u" 6.00"_s;
    sc.students[1].date = QDate();
    sc.students[1].set = true;
  }
  static QString doc(int n) { return QStringLiteral("%1").arg(n, 8, 10, QChar(u'0')); }

  std::vector<QStringList> snapshot() {
    auto rows = db().rows(
        u"SELECT sql_rowid, codigo, nroacta, nota, fecharindi, usuario_q FROM examenes ORDER BY sql_rowid"_s);
    for (const auto& r :
         db().rows(u"SELECT sql_rowid, registro, fecreg, libro, folio FROM actas ORDER BY sql_rowid"_s))
      rows.push_back(r);
    return rows;
  }
  bool save(kit::db::Server& server, Scenario& sc) {
    return exams::GRABAACTA(server, kSchool, u'M', sc.students, sc.acts, 0, sc.header, kTeacher);
  }
  void questions() {
    box(Box::YesNo, exams::kUnsetText, u"Atención"_s, Answer::Yes);
    box(Box::YesNo, exams::kProcessText, u"Atención"_s, Answer::Yes);
  }
};

TEST_F(Save, WritesEachStudentAndReadsBackTheGrades) {
  Scenario sc = build();
  questions();
  box(Box::Info, exams::savedText(101), u"Información"_s);
  ASSERT_TRUE(save(shell::OSERVER(), sc));
  const auto rows = db().rows(
      u"SELECT codigo, nota, fecharindi, usuario_q FROM examenes WHERE nroacta=101 ORDER BY denacta"_s);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0], (QStringList{doc(1), u"7.50"_s, u"2026-12-17"_s, kTeacher}));
  EXPECT_EQ(rows[1], (QStringList{doc(2), u"6.00"_s, u"2026-12-18"_s, kTeacher})) << "graded without a date";
  EXPECT_EQ(rows[2], (QStringList{doc(3), u"0.00"_s, u"2026-12-18"_s, kTeacher})) << "left unset: absent";
  EXPECT_EQ(rows[3], (QStringList{doc(4), u"5.00"_s, u"2026-12-10"_s, kTeacher})) << "withdrawn: as loaded";
  EXPECT_EQ(db().rows(u"SELECT nota, fecharindi, usuario_q FROM examenes WHERE sql_rowid="_s +
                      QString::number(sc.otherActRow))[0],
            (QStringList{u"0.00"_s, u"NULL"_s, u"NULL"_s}))
      << "the row of another act is untouched";
  EXPECT_EQ(db().scalar(u"SELECT COUNT(*) FROM examenes WHERE rindio<>0"_s), 0)
      << "whether a student sat the exam is the school's processing of the act";
  EXPECT_EQ(db().rows(u"SELECT registro, fecreg, libro FROM actas"_s)[0],
            (QStringList{u"0"_s, u"NULL"_s, u"00012"_s}))
      << "the act itself is the school's";
  EXPECT_EQ(sc.acts[0].fecreg, kActDate);

  exams::ActHeader header;
  std::vector<exams::ActStudent> again;
  ASSERT_TRUE(exams::loadAct(shell::OSERVER(), kSchool, u'M', u"DICIEMBRE 2026"_s,
                             {u"DICIEMBRE 2026"_s, 2, 2026, {}, {}}, sc.acts[0], QDate(2026, 12, 15), header,
                             again));
  QStringList texts;
  for (const auto& s : again) texts << s.gradeText;
  EXPECT_EQ(texts, (QStringList{u" 7.50"_s, u" 6.00"_s, u"Ausente"_s, u" 5.00"_s}));
  EXPECT_EQ(again[0].permit, u"0011"_s);
  EXPECT_EQ(header.date, kActDate);
}

TEST_F(Save, AnswersNoOrAStudentWithoutAGradeRowWriteNothing) {
  Scenario sc = build();
  const auto before = snapshot();
  box(Box::YesNo, exams::kUnsetText, u"Atención"_s, Answer::No);
  EXPECT_FALSE(save(shell::OSERVER(), sc));
  box(Box::YesNo, exams::kUnsetText, u"Atención"_s, Answer::Yes);
  box(Box::YesNo, exams::kProcessText, u"Atención"_s, Answer::No);
  EXPECT_FALSE(save(shell::OSERVER(), sc));
  // Every student set: only the second question.
  for (auto& s : sc.students) s.set = true;
  box(Box::YesNo, exams::kProcessText, u"Atención"_s, Answer::No);
  EXPECT_FALSE(save(shell::OSERVER(), sc));
  db().exec(u"UPDATE medio SET condicion='LIB.' WHERE codigo='"_s + doc(3) + u'\'');
  box(Box::YesNo, exams::kProcessText, u"Atención"_s, Answer::Yes);
  box(Box::Stop, exams::gradeRowMissingText(101, u"CORIA, ALEJO"_s), u"Atención"_s);
  EXPECT_FALSE(save(shell::OSERVER(), sc));
  EXPECT_EQ(snapshot(), before);
  EXPECT_FALSE(sc.acts[0].fecreg.isValid());
}

TEST_F(Save, AnActProcessedOrChangedMeanwhileIsRefused) {
  Scenario sc = build();
  db().exec(u"UPDATE actas SET registro=1"_s);
  const auto processed = snapshot();
  questions();
  box(Box::Stop, exams::processedMeanwhileText(101), u"Atención"_s);
  EXPECT_FALSE(save(shell::OSERVER(), sc));
  EXPECT_EQ(snapshot(), processed);

  db().exec(u"UPDATE actas SET registro=0"_s);
  db().exec(u"UPDATE examenes SET nroacta=103 WHERE codigo='"_s + doc(3) + u"' and nroacta=101"_s);
  const auto moved = snapshot();
  questions();
  box(Box::Stop, shell::saveFailedText(), u"Atención"_s);
  EXPECT_FALSE(save(shell::OSERVER(), sc));
  EXPECT_EQ(snapshot(), moved) << "a student moved to another act fails the save";
  EXPECT_EQ(user_->boxes().size(), 6u);
}

TEST_F(Save, RunsUnderOnlyFullGroupBy) {
  Scenario sc = build();
  ASSERT_TRUE(shell::OSERVER().execute(u"SET SESSION sql_mode=CONCAT(@@sql_mode, ',ONLY_FULL_GROUP_BY')"_s));
  questions();
  box(Box::Info, exams::savedText(101), u"Información"_s);
  EXPECT_TRUE(save(shell::OSERVER(), sc));
}

TEST_F(Save, AFailureOrALostConnectionAtAnyStatementLeavesEverythingAsItWas) {
  // A connection as the client opens it, with the error handler that shows
  // the user its boxes: the one message counted is every box the user sees.
  std::unique_ptr<kit::db::Server> client;
  Scenario sc;
  const quint64 statements = testsupport::everyStatementFailsAndDrops(
      {"the act's grades",
       [&] {
         db().reset();
         sc = build();
         client = shell::CONNECTTO(db().params());
         ASSERT_TRUE(client);
       },
       [&]() -> kit::db::Server& { return *client; },
       [&] { return exams::saveAct(*client, kSchool, u'M', sc.students, sc.acts[0], sc.header, kTeacher); },
       [&] {
         auto state = snapshot();
         state.push_back({sc.acts[0].fecreg.toString(Qt::ISODate)});
         return state;
       },
       shell::saveFailedText()});
  EXPECT_EQ(statements, 5u) << "BEGIN, the grade-row check, the locking read, one UPDATE, COMMIT";
}

// Two teachers on one act, each on a node of its own (one server: the same
// one): the second saves the act as it loaded it, after the first saved.
TEST_F(Save, TheStaleActOfASecondTeacherIsRefusedAndReadAgain) {
  Scenario mine = build();
  auto first = shell::CONNECTTO(testsupport::nodeParams(1, db().name()));
  auto second = shell::CONNECTTO(testsupport::nodeParams(3, db().name()));
  ASSERT_TRUE(first && second);
  Scenario theirs = mine;
  ASSERT_TRUE(exams::loadAct(*second, kSchool, u'M', u"DICIEMBRE 2026"_s, kDecember, theirs.acts[0],
                             QDate(2026, 12, 15), theirs.header, theirs.students));
  theirs.header.date = kActDate;
  theirs.students[0].gradeText = u" 9.00"_s;
  theirs.students[0].set = true;

  ASSERT_TRUE(exams::saveAct(*first, kSchool, u'M', mine.students, mine.acts[0], mine.header, kTeacher));
  const auto saved = snapshot();
  box(Box::Stop, exams::changedMeanwhileText(101), u"Atención"_s);
  exams::ActSave result = exams::ActSave::Saved;
  EXPECT_FALSE(exams::saveAct(*second, kSchool, u'M', theirs.students, theirs.acts[0], theirs.header, kOther, &result));
  EXPECT_EQ(result, exams::ActSave::Changed);
  user_->verifyDone();
  EXPECT_EQ(snapshot(), saved) << "the first teacher's grades stand";
  EXPECT_FALSE(theirs.acts[0].fecreg.isValid());

  // Read again, the act shows the first teacher's grades and saves.
  ASSERT_TRUE(exams::loadAct(*second, kSchool, u'M', u"DICIEMBRE 2026"_s, kDecember, theirs.acts[0],
                             QDate(2026, 12, 15), theirs.header, theirs.students));
  EXPECT_EQ(theirs.students[0].gradeText, u" 7.50"_s);
  theirs.header.date = kActDate;
  theirs.students[0].gradeText = u" 9.00"_s;
  theirs.students[0].set = true;
  ASSERT_TRUE(exams::saveAct(*second, kSchool, u'M', theirs.students, theirs.acts[0], theirs.header, kOther));
  EXPECT_EQ(db().text(u"SELECT CONCAT(nota,usuario_q) FROM examenes WHERE nroacta=101 and denacta=1"_s),
            u"9.00" + kOther);
}

// The teacher's first save of the act ends each way (done, failed, or lost
// with its commit on the way and not found out, stored or not), then another
// teacher writes a grade of the act, or nobody does: the next save from the
// same act is refused exactly when the other teacher wrote.
TEST_F(Save, TheNextSaveIsRefusedOnlyForAnotherTeachersWriteHoweverTheFirstEnded) {
  std::unique_ptr<kit::db::Server> client;
  Scenario sc;
  testsupport::everyEndThenTheNextSave(
      {"the act's grades",
       [&] {
         db().reset();
         sc = build();
         client = shell::CONNECTTO(db().params());
         ASSERT_TRUE(client);
       },
       [&]() -> kit::db::Server& { return *client; },
       [&](int variant) {
         sc.students[0].gradeText = variant == 1 ? u" 7.50"_s : u" 8.00"_s;
         return exams::saveAct(*client, kSchool, u'M', sc.students, sc.acts[0], sc.header, kTeacher);
       },
       [&] {
         db().exec(u"UPDATE examenes SET nota=9, usuario_q='"_s + kOther + u"' WHERE sql_rowid="_s +
                   QString::number(sc.students[0].rowId));
       },
       [&] { return snapshot(); },
       Box::Stop,
       exams::changedMeanwhileText(101),
       {},
       Box::Info,
       {},
       [&] {
         // Saved, the act closes: opened again, it shows what is stored.
         const QDate date = sc.header.date;
         EXPECT_TRUE(exams::loadAct(*client, kSchool, u'M', u"DICIEMBRE 2026"_s, kDecember, sc.acts[0],
                                    QDate(2026, 12, 15), sc.header, sc.students));
         sc.header.date = date;
       }});
}

// Two teachers save at once on two nodes: the other teacher's write is
// sent first and committed while this save is on its way (through a link
// of 600 ms round trip). On one server the locking read waits for it and
// finds the row changed; on a cluster the node aborts this transaction when
// it applies the other write. Either way: one box, nothing of this save.
TEST_F(Save, TwoTeachersAtOnceOnTwoNodes) {
  Scenario sc = build();
  const qlonglong row = sc.students[1].rowId;
  bench::LatencyProxy proxy(u"127.0.0.1"_s, quint16(testsupport::nodeParams(1, db().name()).port));
  ASSERT_TRUE(proxy.start());
  proxy.setRoundTripMs(600);
  kit::db::ConnectParams far = testsupport::nodeParams(1, db().name());
  far.socket.clear();
  far.host = u"127.0.0.1"_s;
  far.port = proxy.port();
  auto client = shell::CONNECTTO(far);
  ASSERT_TRUE(client);

  std::promise<void> written;
  std::thread otherTeacher([&] {
    kit::db::Server other;
    other.setErrorHandler([](const kit::db::Error&) {});
    if (!other.connect(testsupport::nodeParams(3, db().name()))) return written.set_value();
    other.begin();
    other.execute(u"UPDATE examenes SET nota=9, fecharindi='2026-12-16', usuario_q='"_s + kOther +
                  u"' WHERE sql_rowid="_s + QString::number(row));
    written.set_value();
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    other.commit();
  });
  written.get_future().wait();
  box(Box::Stop, exams::changedMeanwhileText(101), u"Atención"_s);
  exams::ActSave result = exams::ActSave::Saved;
  const bool saved = exams::saveAct(*client, kSchool, u'M', sc.students, sc.acts[0], sc.header, kTeacher, &result);
  otherTeacher.join();
  EXPECT_FALSE(saved);
  EXPECT_EQ(result, exams::ActSave::Changed);
  user_->verifyDone();
  EXPECT_EQ(db().rows(u"SELECT sql_rowid, nota, usuario_q FROM examenes WHERE nroacta=101 and usuario_q IS NOT NULL"_s),
            (std::vector<QStringList>{{QString::number(row), u"9.00"_s, kOther}}))
      << "only the other teacher's write";
}

}  // namespace
}  // namespace examstest
