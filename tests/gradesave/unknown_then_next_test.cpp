// A valuation save of the course's shared texts whose first save ended
// each way (done, or its commit lost and not found out, stored or not),
// then the teacher's next save on the same sheet.
#include <gtest/gtest.h>

#include "fixture.h"
#include "gradesave/grabator.h"
#include "program_state.h"
#include "grading/texts.h"
#include "save_faults.h"
#include "shell/guard.h"
#include "shell/session.h"

using namespace Qt::StringLiterals;

namespace savetest {
namespace {

using gradebook::Sheet;
using testsupport::Box;
using testsupport::SaveEnd;
using Fault = kit::db::Server::Fault;

const char* endName(SaveEnd end) {
  switch (end) {
    case SaveEnd::Done: return "done";
    case SaveEnd::Failed: return "failed";
    case SaveEnd::UnknownStored: return "unknown, stored";
    case SaveEnd::UnknownNotStored: return "unknown, not stored";
  }
  return "?";
}

// Students 1 (edited) and 2 on the sheet of subject 101, student 3 attends
// the course but is not on the sheet; every row starts with the same texts.
class UnknownThenNextTest : public SaveTest {
 public:
  struct Kind {
    const char* name;
    QChar level;
    int slot;            // the dialog's slot of the shared text
    QString column;      // where it is stored
    QString follower;    // a classmate's column that takes the same text, or none
  };

 protected:
  QString table() const { return kind.level == u'P' ? u"primario"_s : u"medio"_s; }

  // A fresh course; the sheet opened on it.
  void build() {
    db().reset();
    testsupport::teacherAtSchool(kTeacher, QDate(2024, 10, 1), kSchool, kYear);
    school_ = std::make_unique<bench::School>(server());
    school(kind.level, u'O',
           {{u"101"_s, u"A1"_s}, {u"102"_s, u"A1"_s}, {u"103"_s, u"A1"_s}, {u"104"_s, u"  "_s}});
    for (int n : {1, 2, 3}) student(n);
    QVariantMap texts{{u"rasgos_1"_s, u"Contenidos viejos"_s},
                      {u"rasgos_2"_s, u"Trabajados viejos"_s},
                      {u"rasgos_1pe"_s, u"Contenidos 2 viejos"_s},
                      {u"rasgos_2pe"_s, u"Trabajados 2 viejos"_s}};
    if (kind.level == u'P') {
      texts[u"e_1"_s] = u"B"_s;
    } else {
      texts[u"conduc_1"_s] = u"--"_s;
      texts[u"conduc_2"_s] = u"--"_s;
    }
    for (int n : {1, 2, 3}) {
      QVariantMap mine = texts;
      mine[u"rasgos_3"_s] = QStringLiteral("Logrado %1").arg(n);
      rows[size_t(n - 1)] = grade(table(), n, u"L101"_s, mine);
    }
    s = sheet(table(), {rows[0], rows[1]});
  }
  // The dialog opened on the sheet's row `row`, showing what the sheet shows.
  gradesave::WorkingLists dialog(int row) {
    gradesave::WorkingLists w = lists();
    const grading::GradeRow& r = s.rows[size_t(row)];
    namespace P = grading::primario;
    namespace M = grading::medio;
    const bool p = kind.level == u'P';
    for (int slot : {21, 22, 23, 28, 29, 30, 33, 34, 35, 36, 38, 40, 41}) w.setSlot(slot, QString());
    w.setSlot(21, r.text(p ? P::rasgos_1 : M::rasgos_1));
    w.setSlot(22, r.text(p ? P::rasgos_2 : M::rasgos_2));
    w.setSlot(23, r.text(p ? P::rasgos_3 : M::rasgos_3));
    w.setSlot(28, r.text(p ? P::rasgos_1pe : M::rasgos_1pe));
    w.setSlot(29, r.text(p ? P::rasgos_2pe : M::rasgos_2pe));
    w.setSlot(37, false);
    w.setSlot(39, false);
    w.setSlot(20, false);
    if (p) {
      w.scale = primaryScale();
      w.choices = {position(w.scale, u"MB"_s), 0, 0, 0, 0, 0, 0};
    } else {
      w.scale = conductScale();
      w.codes = gradesave::WorkingLists::specialCodes();
      w.setSlot(26, r.value(M::finalValue).toVariant());
      w.choices = {1, 1, 0, 0, 0, 0, 0};
    }
    return w;
  }
  // The save of the sheet's row `row` with the shared text set to `text`.
  bool saveText(int row, const QString& text, std::vector<testsupport::ExpectedBox> boxes = {}) {
    gradesave::WorkingLists w = dialog(row);
    w.setSlot(kind.slot, text);
    return save(s, row, w, row + 1, std::move(boxes));
  }
  // The save's statements up to its commit (its last), on a course of its
  // own, once the connection's caches are filled.
  quint64 commitOfASave() {
    build();
    EXPECT_TRUE(saveText(0, u"Contenido contado"_s));  // the connection's caches filled
    server().resetStatementCount();
    EXPECT_TRUE(saveText(0, u"Contenido contado otra vez"_s));
    return server().statementCount();
  }
  // The first save, ending as `end`: "Texto uno" over the sheet's text.
  void firstSave(SaveEnd end, quint64 commit) {
    server().setCommitMarkers(QString());  // no marker table: a lost commit is not found out
    // The program's own handler, which holds a save's errors for its one box.
    server().setErrorHandler(shell::errorBoxes(true));
    if (end != SaveEnd::Done) server().injectFault(end == SaveEnd::UnknownStored ? Fault::LoseAnswer : Fault::Drop, commit);
    if (end == SaveEnd::Done)
      EXPECT_TRUE(saveText(0, kFirst));
    else
      EXPECT_FALSE(saveText(0, kFirst, {{.kind = Box::Stop, .text = shell::commitUnknownText()}}));
    server().injectFault(Fault::None, 0);
    server().setErrorHandler(log_.handler());
    EXPECT_EQ(text(rows[1], kind.column), end == SaveEnd::UnknownNotStored ? old() : kFirst) << "the first save stored";
  }
  // The shared text as the course started.
  QString old() const {
    if (kind.column == u"rasgos_1") return u"Contenidos viejos"_s;
    if (kind.column == u"rasgos_2") return u"Trabajados viejos"_s;
    return u"Contenidos 2 viejos"_s;
  }
  QString text(qlonglong id, const QString& column) { return value(table(), id, column); }

  inline static const QString kFirst = u"Texto uno"_s;
  Kind kind;
  std::array<qlonglong, 3> rows{};  // edited, classmate, off the sheet
  Sheet s;
};

const UnknownThenNextTest::Kind kKinds[] = {
    {"primary, contents", u'P', 21, u"rasgos_1"_s, QString()},
    {"primary, learning worked", u'P', 22, u"rasgos_2"_s, u"rasgos_3"_s},
    {"primary, second stage contents", u'P', 28, u"rasgos_1pe"_s, QString()},
    {"secondary, contents", u'M', 21, u"rasgos_1"_s, QString()},
    {"secondary, learning worked", u'M', 22, u"rasgos_2"_s, u"rasgos_3"_s},
};
const SaveEnd kEnds[] = {SaveEnd::Done, SaveEnd::UnknownStored, SaveEnd::UnknownNotStored};

// The rule: a save told done leaves the shared text it saves, as the sheet
// then shows it, in every row it writes (the sheet's rows and the course's
// other students), whatever the first save left stored.
TEST_F(UnknownThenNextTest, TheNextSaveLeavesTheSharedTextInEveryRowHoweverTheFirstEnded) {
  enum Next { Before, First, New };
  static const char* const kNext[] = {"back to the text before the first save", "the first save's text again",
                                      "a new text"};
  for (const Kind& k : kKinds) {
    kind = k;
    const quint64 commit = commitOfASave();
    for (SaveEnd end : kEnds) {
      for (Next next : {Before, First, New}) {
        SCOPED_TRACE(testing::Message() << k.name << "; the first save " << endName(end) << "; then " << kNext[next]);
        build();
        firstSave(end, commit);
        const QString typed = next == Before ? old() : next == First ? kFirst : u"Texto dos"_s;
        ASSERT_TRUE(saveText(0, typed)) << "the next save";
        EXPECT_EQ(text(rows[0], k.column), typed) << "the edited row";
        EXPECT_EQ(text(rows[1], k.column), typed) << "the classmate's row";
        EXPECT_EQ(text(rows[2], k.column), typed) << "the row off the sheet";
        if (!k.follower.isEmpty()) {
          EXPECT_EQ(text(rows[1], k.follower), typed) << "the classmate's " << k.follower;
          EXPECT_EQ(text(rows[2], k.follower), typed) << "the " << k.follower << " off the sheet";
        }
        std::printf("%s | first %s | next %s: edited=%s classmate=%s offSheet=%s\n", k.name, endName(end),
                    kNext[next], qPrintable(text(rows[0], k.column)), qPrintable(text(rows[1], k.column)),
                    qPrintable(text(rows[2], k.column)));
      }
    }
  }
}

// Another teacher writes a row of the sheet; the first save (the shared
// contents, from student 1) ends each way; then the teacher grades the
// classmate on her sheet. Refused exactly when the other teacher changed
// a value of the row that save writes, whether or not the first save
// compared that column there; nothing of the other teacher's is lost.
TEST_F(UnknownThenNextTest, TheNextSaveIsRefusedExactlyWhenAnotherTeacherChangedWhatItWrites) {
  kind = kKinds[0];
  enum Other { Nobody, ClassmateGradeBefore, ClassmateContentsAfter, OffSheetGradeBefore };
  const struct {
    Other other;
    const char* name;
    bool refused;
  } others[] = {
      {Nobody, "nobody else wrote", false},
      {ClassmateGradeBefore, "the classmate's e_1 (not compared there by the first save), before it", true},
      {ClassmateContentsAfter, "the classmate's contents (compared there by the first save), after it", true},
      {OffSheetGradeBefore, "the e_1 of the student off the sheet, before it", false},
  };
  const quint64 commit = commitOfASave();
  for (const auto& o : others) {
    for (SaveEnd end : kEnds) {
      SCOPED_TRACE(testing::Message() << o.name << "; the first save " << endName(end));
      build();
      const auto write = [&](qlonglong id, const QString& column, const QString& v) {
        db().exec(u"UPDATE primario SET "_s + column + u"='"_s + v + u"' WHERE sql_rowid="_s + QString::number(id));
      };
      if (o.other == ClassmateGradeBefore) write(rows[1], u"e_1"_s, u"MB"_s);
      if (o.other == OffSheetGradeBefore) write(rows[2], u"e_1"_s, u"MB"_s);
      firstSave(end, commit);
      if (o.other == ClassmateContentsAfter) write(rows[1], u"rasgos_1"_s, u"Contenidos ajenos"_s);
      const std::vector<QStringList> ahead = snapshot();
      gradesave::WorkingLists w = dialog(1);
      w.choices = {position(w.scale, u"EL"_s), 0, 0, 0, 0, 0, 0};
      std::vector<testsupport::ExpectedBox> boxes;
      if (o.refused) boxes.push_back({.kind = Box::Stop, .text = gradesave::changedGradesText()});
      const bool saved = save(s, 1, w, 2, boxes);
      std::printf("%s | first %s: next save %s, classmate e_1=%s rasgos_1=%s\n", o.name, endName(end),
                  saved ? "told done" : "refused", qPrintable(text(rows[1], u"e_1"_s)),
                  qPrintable(text(rows[1], u"rasgos_1"_s)));
      EXPECT_EQ(saved, !o.refused);
      if (o.refused) {
        EXPECT_EQ(snapshot(), ahead) << "nothing written";
      } else {
        EXPECT_EQ(text(rows[1], u"e_1"_s), u"EL"_s);
      }
      if (o.other == OffSheetGradeBefore) {
        EXPECT_EQ(text(rows[2], u"e_1"_s), u"MB"_s);
      }
    }
  }
}

// Two saves of unknown outcome in a row on one row: the first wrote the
// columns a and b, the second only a. Each may be stored or not, so the row
// may read as loaded with any of them over it, in their order; any other
// value is another user's. Every value of a and b the row may hold.
TEST_F(UnknownThenNextTest, ARowReadsAsTheUnknownSavesLeftItInAnyOfTheirCombinations) {
  const auto row = [&](const QString& a, const QString& b) {
    return server().query(u"SELECT 7 AS sql_rowid, '"_s + a + u"' AS a, '"_s + b + u"' AS b"_s);
  };
  shell::LoadedRows loaded;
  loaded.keep(*row(u"A0"_s, u"B0"_s));
  const shell::LoadedRows::Columns first{{7, {u"a"_s, u"b"_s}}}, second{{7, {u"a"_s}}};
  loaded.keepUnknown(*row(u"A1"_s, u"B1"_s), u"sql_rowid"_s, &first);
  loaded.keepUnknown(*row(u"A2"_s, u"B1"_s), u"sql_rowid"_s, &second);
  // The rule: loaded, then the first save's a and b if stored, then the
  // second's a if stored.
  std::vector<std::pair<QString, QString>> mayRead;
  for (const bool firstStored : {false, true})
    for (const bool secondStored : {false, true}) {
      QString a = u"A0"_s, b = u"B0"_s;
      if (firstStored) a = u"A1"_s, b = u"B1"_s;
      if (secondStored) a = u"A2"_s;
      mayRead.emplace_back(a, b);
    }
  for (const QString& a : {u"A0"_s, u"A1"_s, u"A2"_s, u"A3"_s})
    for (const QString& b : {u"B0"_s, u"B1"_s, u"B2"_s}) {
      SCOPED_TRACE(testing::Message() << "stored a=" << a.toStdString() << " b=" << b.toStdString());
      shell::LoadedRows now;
      now.keep(*row(a, b));
      const bool expected = std::find(mayRead.begin(), mayRead.end(), std::pair{a, b}) != mayRead.end();
      EXPECT_EQ(loaded.storedAs(7, {u"a"_s, u"b"_s}, now), expected);
    }
}

}  // namespace
}  // namespace savetest
