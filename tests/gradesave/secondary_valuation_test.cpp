// Level M, grading form O.
#include <gtest/gtest.h>

#include "fixture.h"
#include "gradesave/working.h"
#include "grading/texts.h"
#include "shell/state.h"

using namespace Qt::StringLiterals;

namespace savetest {
namespace {

using gradebook::Sheet;
using testsupport::Answer;
using testsupport::Box;
namespace M = grading::medio;

// Subjects L101, L102 and L103 of area "B1"; students 1 (edited) and 2
// on the L101 sheet.
class ValuationTest : public SaveTest {
 protected:
  // Adds subjects 10k (k = 1..areaSize) in area "B1", plus a subject "200" with a blank area.
  // Student 1 gets a "medio" row per subject from `base` overlaid with `edited`, and student 2
  // gets the same from `others`. For example, build(2) gives rows1 = {L101, L102}.
  void build(int areaSize, const QVariantMap& edited = {}, const QVariantMap& others = {}) {
    std::vector<std::pair<QString, QString>> plan;
    for (int k = 1; k <= areaSize; ++k) plan.push_back({QStringLiteral("10%1").arg(k), u"B1"_s});
    plan.push_back({u"200"_s, u"  "_s});
    school(u'M', u'O', plan);
    // build() runs again after db().reset() in the numbered-schools cases, so ids from the
    // previous case must not remain.
    rows1.clear();
    rows2.clear();
    student(1);
    student(2);
    QVariantMap base{{u"rasgos_1"_s, u"Contenidos viejos"_s},
                     {u"rasgos_2"_s, u"Trabajados viejos"_s},
                     {u"conduc_1"_s, u"--"_s},
                     {u"conduc_2"_s, u"--"_s}};
    for (int k = 1; k <= areaSize; ++k) {
      QVariantMap mine = base;
      // Keys in `edited` replace base values, and keys base lacks, such as rasgos_4, are added.
      for (auto it = edited.begin(); it != edited.end(); ++it) mine[it.key()] = it.value();
      rows1 << grade(u"medio"_s, 1, QStringLiteral("L10%1").arg(k), mine);
      QVariantMap theirs = base;
      for (auto it = others.begin(); it != others.end(); ++it) theirs[it.key()] = it.value();
      rows2 << grade(u"medio"_s, 2, QStringLiteral("L10%1").arg(k), theirs);
    }
    // The sheet holds only the L101 rows of both students, so the other subjects' rows change only
    // through what the save spreads.
    s = sheet(u"medio"_s, {rows1[0], rows2[0]});
    l = lists();
    l.scale = conductScale();
    l.codes = gradesave::WorkingLists::specialCodes();
    // Every text slot is blanked, then slots 21, 22, 23 and 33 are refilled from row 0. A test's
    // later setSlot is then the only text that differs from the row.
    for (int slot : {21, 22, 23, 28, 29, 30, 33, 34, 35, 36, 38, 40, 41}) l.setSlot(slot, QString());
    l.setSlot(21, s.rows[0].text(M::rasgos_1));
    l.setSlot(22, s.rows[0].text(M::rasgos_2));
    l.setSlot(23, s.rows[0].text(M::rasgos_3));
    l.setSlot(33, s.rows[0].text(M::rasgos_4));
    // Slot 20 starts false; the last test sets it true to keep the save to this student's row.
    l.setSlot(20, false);
    l.setSlot(26, s.rows[0].value(M::finalValue).toVariant());
    l.choices = {1, 1, 0, 0, 0, 0, 0};
  }
  // concat_ws joins the columns with '|' so several columns compare as one string. Columns that
  // may be NULL are wrapped in ifnull so each keeps its place.
  QString get(qlonglong id, const QString& columns) {
    return value(u"medio"_s, id, u"concat_ws('|',"_s + columns + u')');
  }

  QList<qlonglong> rows1, rows2;
  Sheet s;
  gradesave::WorkingLists l;
};

// With "NO" chosen, row 1's own conduc_1, rasgos_3 and usuario_q stay as stored. rasgos_1 still
// reaches the classmate's rows, which record the teacher. The sheet in memory keeps what was
// typed.
TEST_F(ValuationTest, AStudentWhoDidNotOptKeepsTheRowsButTheCourseGetsTheContents) {
  build(2);
  l.setSlot(21, u"Contenidos nuevos"_s);
  l.setSlot(23, u"Logrado"_s);
  l.choices[0] = position(l.codes, u"NO"_s);
  ASSERT_TRUE(save(s, 0, l, 1));
  EXPECT_EQ(get(rows1[0], u"rasgos_1,ifnull(rasgos_3,'-'),ifnull(usuario_q,'-')"_s),
            u"Contenidos nuevos|-|-"_s);
  EXPECT_EQ(get(rows1[0], u"conduc_1"_s), u"--"_s);
  EXPECT_EQ(get(rows2[0], u"rasgos_1,usuario_q"_s), u"Contenidos nuevos|"_s + kTeacher);
  EXPECT_EQ(get(rows2[1], u"rasgos_1"_s), u"Contenidos nuevos"_s);
  EXPECT_EQ(s.rows[0].text(M::conduc_1), u"NO"_s);
  EXPECT_EQ(s.rows[0].text(M::rasgos_3), u"Logrado"_s);
}

TEST_F(ValuationTest, SchoolsWithNumbersWriteTheFinalAndItsDate) {
  struct Case {
    int areaSize;
    double final;
    const char* definitiva;
    const char* fechaexa;
  };
  const Case cases[] = {
      {1, 8, "8.00", "2024-12-06"},
      {1, 5, "5.00", "-"},
      // The area update comes last and writes no failed final.
      {2, 5, "0.00", "-"},
      {2, 9, "9.00", "2024-12-06"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.areaSize << " subjects, final " << c.final);
    db().reset();
    // The school code is set again in every case, after the reset.
    shell::state().CODI_COLEGIO = u"0071"_s;
    build(c.areaSize);
    l.setSlot(1, 7.0);
    l.setSlot(26, c.final);
    ASSERT_TRUE(save(s, 0, l, 1));
    // Every subject row of student 1 is checked. In case {2, 5}, both rows end at 0.00.
    for (qlonglong id : rows1)
      EXPECT_EQ(get(id, u"definitiva,ifnull(fechaexa,'-')"_s),
                QString::fromLatin1(c.definitiva) + u'|' + QString::fromLatin1(c.fechaexa));
    EXPECT_EQ(get(rows1[0], u"e1_1"_s), u"7.00"_s);
    // The sheet keeps the typed final even when 0.00 is stored.
    EXPECT_EQ(s.rows[0].value(M::finalValue), grading::Hundredths::fromDouble(c.final));
  }
}

TEST_F(ValuationTest, AClearedCodeIsClearedWhereverItWasCopied) {
  // All three rows start with conduc_1 "MB" and conduc_2 "SC". Row 3's conduc_2 is then made "MB",
  // and the sheet is reread so it sees that.
  build(3, {{u"conduc_2"_s, u"SC"_s}, {u"conduc_1"_s, u"MB"_s}});
  db().exec(QStringLiteral("UPDATE medio SET conduc_2='MB' WHERE sql_rowid=%1").arg(rows1[2]));
  s = sheet(u"medio"_s, {rows1[0], rows2[0]});
  l.choices = {1, 1, 0, 0, 0, 0, 0};
  ASSERT_TRUE(save(s, 0, l, 1));
  // "SC" is cleared only where it was the copied code; row 3 keeps its "MB".
  EXPECT_EQ(get(rows1[0], u"conduc_1,conduc_2"_s), u"MB|--"_s);
  EXPECT_EQ(get(rows1[1], u"conduc_1,conduc_2"_s), u"MB|--"_s);
  EXPECT_EQ(get(rows1[2], u"conduc_1,conduc_2"_s), u"MB|MB"_s);  // a conduct mark, not the copied code
  EXPECT_EQ(s.rows[0].text(M::conduc_2), u"--"_s);
  EXPECT_EQ(s.rows[0].text(M::conduc_1), u"MB"_s);

  l.choices[1] = position(l.codes, u"EQ"_s);
  ASSERT_TRUE(save(s, 0, l, 1));
  // The new code reaches all of student 1's rows, and student 2's row is untouched.
  for (qlonglong id : rows1) EXPECT_EQ(get(id, u"conduc_2"_s), u"EQ"_s);
  EXPECT_EQ(get(rows2[0], u"conduc_2"_s), u"--"_s);
}

TEST_F(ValuationTest, ClearingATextAsksFirst) {
  build(2, {{u"rasgos_4"_s, u"En proceso"_s}});
  l.setSlot(21, u"Contenidos nuevos"_s);
  l.setSlot(33, QString());
  const auto before = snapshot();
  // A copy of the rows is taken so the unchanged sheet can be checked after the refused save.
  const grading::GradeRows rows = s.rows;
  EXPECT_FALSE(
      save(s, 0, l, 1,
           {{.kind = Box::YesNo,
             .text = u"Está poniendo en BLANCO los Aprendizajes En Proceso de la Primer Etapa y su contenido "
                     u"anterior no lo estaba, está seguro de realizar esta operación?"_s,
             .caption = u"Atención"_s,
             .answer = Answer::No}}));
  // Answering No writes nothing and leaves the sheet as it was.
  EXPECT_EQ(snapshot(), before);
  EXPECT_TRUE(sameRows(s.rows, rows));
}

TEST_F(ValuationTest, LongTextsAreStoredWhole) {
  build(2);
  // 25 characters × 80 = 2000, or 1999 after trim; "Logrado " gives 8 × 300 = 2400, or 2399 after
  // trim.
  const QString contents = QString(u"Contenidos priorizados ñ "_s).repeated(80).trimmed();
  const QString achieved = QString(u"Logrado "_s).repeated(300).trimmed();
  l.setSlot(21, contents);
  l.setSlot(23, achieved);
  ASSERT_TRUE(save(s, 0, l, 1));
  for (qlonglong id : {rows1[0], rows1[1], rows2[0], rows2[1]}) EXPECT_EQ(value(u"medio"_s, id, u"rasgos_1"_s), contents);
  // The rasgos_3 text stays on student 1's rows.
  for (qlonglong id : {rows1[0], rows1[1]}) EXPECT_EQ(value(u"medio"_s, id, u"rasgos_3"_s), achieved);
}

TEST_F(ValuationTest, OnlyThisStudentMarksTheRowAndSpreadsNothing) {
  build(2);
  l.setSlot(20, true);
  l.setSlot(21, u"Contenidos nuevos"_s);
  // One yes/no box is answered Yes. The text then lands only in row 1, and conduc_3 becomes "EP".
  ASSERT_TRUE(save(s, 0, l, 1, {{.kind = Box::YesNo, .answer = Answer::Yes}}));
  EXPECT_EQ(get(rows1[0], u"rasgos_1,conduc_3,usuario_q"_s), u"Contenidos nuevos|EP|"_s + kTeacher);
  for (qlonglong id : {rows1[1], rows2[0], rows2[1]})
    EXPECT_EQ(get(id, u"rasgos_1"_s), u"Contenidos viejos"_s);
}

}  // namespace
}  // namespace savetest
