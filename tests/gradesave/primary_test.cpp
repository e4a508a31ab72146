// Levels I, P and T.
#include <gtest/gtest.h>

#include "fixture.h"
#include "grading/texts.h"
#include "shell/session.h"

using namespace Qt::StringLiterals;

namespace savetest {
namespace {

using gradebook::Sheet;
using testsupport::Answer;
using testsupport::Box;
namespace P = grading::primario;

class PrimaryTest : public SaveTest {};

TEST_F(PrimaryTest, KindergartenWritesBothStageTextsAndTheirFlags) {
  school(u'I', u'T');
  // Stage flags start as 0 and 1, so the save has to set the first and clear the second.
  const qlonglong alumno =
      student(1, {{QStringLiteral("etapa_1"), false}, {QStringLiteral("etapa_2"), true}});
  const qlonglong id = grade(QStringLiteral("inicial"), 1, QStringLiteral("I001"),
                             {{QStringLiteral("a_1"), QStringLiteral("viejo")}});
  Sheet s = sheet(QStringLiteral("inicial"), {id});
  auto l = lists();
  // Slot 1 is never stored. Slot 2 becomes a_1, and the blank slot 3 leaves a_2 empty, as the
  // assertions below check.
  l.setSlot(1, QStringLiteral("solo se muestra"));
  l.setSlot(2, QStringLiteral("Reconoce colores"));
  l.setSlot(3, QStringLiteral("   "));
  ASSERT_TRUE(save(s, 0, l, 1));
  EXPECT_EQ(value(QStringLiteral("inicial"), id, QStringLiteral("a_1")), QStringLiteral("Reconoce colores"));
  EXPECT_EQ(value(QStringLiteral("inicial"), id, QStringLiteral("a_2")), QString());
  EXPECT_EQ(value(QStringLiteral("inicial"), id, QStringLiteral("usuario_q")), kTeacher);
  // concat joins both flags and the user, so "10" followed by the teacher means stage 1 is flagged
  // and stage 2 is cleared.
  EXPECT_EQ(value(QStringLiteral("alumnos"), alumno, QStringLiteral("concat(etapa_1,etapa_2,usuario_q)")),
            QStringLiteral("10") + kTeacher);
  // The in-memory sheet row is updated as well as the table.
  EXPECT_EQ(s.rows[0].text(grading::inicial::a_1), QStringLiteral("Reconoce colores"));
}

TEST_F(PrimaryTest, OtherFormsTakeTheChosenScaleTextsAndKeepWhatWasNotFound) {
  school(u'P', u'T');
  const qlonglong alumno = student(1);
  const qlonglong id =
      grade(QStringLiteral("primario"), 1, QStringLiteral("L101"),
            {{QStringLiteral("e_1"), QStringLiteral("B")}, {QStringLiteral("e_2"), QStringLiteral("XX")}});
  Sheet s = sheet(QStringLiteral("primario"), {id});
  auto l = lists();
  l.scale = primaryScale();
  // Each choice is a 1-based scale position: MB is 3 and "S " is 5, 1 picks "--", and 0 keeps the
  // stored text, so e_2 keeps "XX".
  l.choices = {
      position(l.scale, QStringLiteral("MB")), 0, 1, position(l.scale, QStringLiteral("S ")), 1, 0, 0};
  ASSERT_TRUE(save(s, 0, l, 1));
  // The table stores trimmed texts ("S"), while the sheet row below keeps the scale's padded "S ".
  EXPECT_EQ(db().rows(u"SELECT e_1,e_2,e_3,definitiva,recupera,usuario_q FROM primario"_s).at(0),
            (QStringList{QStringLiteral("MB"), QStringLiteral("XX"), QStringLiteral("--"),
                         QStringLiteral("S"), QStringLiteral("--"), kTeacher}));
  // A text the scale does not hold still counts as a graded stage.
  EXPECT_EQ(
      value(QStringLiteral("alumnos"), alumno, QStringLiteral("concat(etapa_1,etapa_2,etapa_3,A_FINAL)")),
      QStringLiteral("1101"));
  EXPECT_EQ(s.rows[0].text(P::e_2), QStringLiteral("XX"));
  EXPECT_EQ(s.rows[0].text(P::definitiva), QStringLiteral("S "));
}

// A primary valuation school: subject L101 shares area "A1" with L102 and
// L103; L104 is in no area. Students 1 (edited) and 2 and 4 are on the
// L101 sheet; 3 attends but is not on it; 4 has left this year.
class PrimaryValuationTest : public SaveTest {
 protected:
  void SetUp() override {
    SaveTest::SetUp();
    // Form O with three subjects in area A1. The blank area name leaves L104 outside any area.
    school(u'P', u'O',
           {{QStringLiteral("101"), QStringLiteral("A1")},
            {QStringLiteral("102"), QStringLiteral("A1")},
            {QStringLiteral("103"), QStringLiteral("A1")},
            {QStringLiteral("104"), QStringLiteral("  ")}});
    for (int n : {1, 2, 3}) student(n);
    student(4, {{QStringLiteral("cursado"), QStringLiteral("0 1")}});
    // Every row starts with e_1 B and the same two texts, but rasgos_3 carries the student number,
    // so a copied text can be told apart from an untouched one.
    auto row = [&](int n, const QString& materia) {
      return grade(QStringLiteral("primario"), n, materia,
                   {{QStringLiteral("e_1"), QStringLiteral("B")},
                    {QStringLiteral("rasgos_1"), QStringLiteral("Contenidos viejos")},
                    {QStringLiteral("rasgos_2"), QStringLiteral("Trabajados viejos")},
                    {QStringLiteral("rasgos_3"), QStringLiteral("Logrado %1").arg(n)}});
    };
    edited = row(1, QStringLiteral("L101"));
    editedL102 = row(1, QStringLiteral("L102"));
    editedL103 = row(1, QStringLiteral("L103"));
    editedL104 = row(1, QStringLiteral("L104"));
    classmate = row(2, QStringLiteral("L101"));
    classmateL102 = row(2, QStringLiteral("L102"));
    offSheet = row(3, QStringLiteral("L101"));
    offSheetL102 = row(3, QStringLiteral("L102"));
    left = row(4, QStringLiteral("L101"));
    leftL102 = row(4, QStringLiteral("L102"));
    // Student 3 is kept off the sheet, so its rows can only change through the course-wide spread.
    s = sheet(QStringLiteral("primario"), {edited, classmate, left});
    l = lists();
    l.scale = primaryScale();
    // All text slots are cleared first, then 21 to 23 get student 1's stored texts, so by default
    // nothing has changed.
    for (int slot : {21, 22, 23, 28, 29, 30, 33, 34, 35, 36, 38, 40, 41}) l.setSlot(slot, QString());
    l.setSlot(21, QStringLiteral("Contenidos viejos"));
    l.setSlot(22, QStringLiteral("Trabajados viejos"));
    l.setSlot(23, QStringLiteral("Logrado 1"));
    l.setSlot(37, false);
    l.setSlot(39, false);
    // With slot 20 false the changed texts spread. A later test sets it true, which asks for
    // confirmation and confines the save to this row.
    l.setSlot(20, false);
    // Only the first choice picks a scale text, MB at position 3.
    l.choices = {position(l.scale, QStringLiteral("MB")), 0, 0, 0, 0, 0, 0};
  }

  // Prints '-' where usuario_q is null, which tells rows this save never wrote.
  QString texts(qlonglong id) {
    return value(QStringLiteral("primario"), id,
                 QStringLiteral("concat_ws('|',e_1,e_3,rasgos_1,rasgos_2,rasgos_3,ifnull(usuario_q,'-'))"));
  }

  qlonglong edited, editedL102, editedL103, editedL104, classmate, classmateL102, offSheet, offSheetL102,
      left, leftL102;
  Sheet s;
  gradesave::WorkingLists l;
};

TEST_F(PrimaryValuationTest, ChangedSharedTextsReachTheWholeCourseAndTheValuationTheStudentsArea) {
  // Another teacher grades the classmate after this sheet was opened.
  db().exec(u"UPDATE primario SET e_1='MB' WHERE sql_rowid="_s + QString::number(classmate));
  // The update goes straight to the table, so the sheet's copy of the classmate still holds B.
  l.setSlot(21, QStringLiteral("Contenidos nuevos"));
  l.setSlot(22, QStringLiteral("Trabajados nuevos"));
  l.setSlot(23, QStringLiteral("Logrado propio"));
  ASSERT_TRUE(save(s, 0, l, 1));

  const QString typed = QStringLiteral("Contenidos nuevos|Trabajados nuevos|Logrado propio");
  // Other rows receive the new contents and learning-worked texts, and their achieved text becomes
  // the learning-worked text, not "Logrado propio".
  const QString spread = QStringLiteral("Contenidos nuevos|Trabajados nuevos|Trabajados nuevos");
  const std::pair<qlonglong, QString> expected[] = {
      {edited, QStringLiteral("MB|--|") + typed + u'|' + kTeacher},
      {editedL102, QStringLiteral("MB|") + typed + QStringLiteral("|-")},  // area copy; e_3 is not part of it
      {editedL103, QStringLiteral("MB|") + typed + QStringLiteral("|-")},
      {editedL104, QStringLiteral("B|Contenidos viejos|Trabajados viejos|Logrado 1|-")},
      // Only the changed texts: the other teacher's grade stays.
      {classmate, QStringLiteral("MB|") + spread + u'|' + kTeacher},
      {classmateL102, QStringLiteral("B|") + spread + QStringLiteral("|-")},
      {offSheet, QStringLiteral("B|") + spread + QStringLiteral("|-")},
      {offSheetL102, QStringLiteral("B|") + spread + QStringLiteral("|-")},
      // Left this year: on the sheet it is saved, elsewhere the spread passes it by.
      {left, QStringLiteral("B|") + spread + u'|' + kTeacher},
      {leftL102, QStringLiteral("B|Contenidos viejos|Trabajados viejos|Logrado 4|-")},
  };
  for (const auto& [id, text] : expected) EXPECT_EQ(texts(id), text) << "row " << id;

  EXPECT_EQ(s.rows[0].text(P::rasgos_3), QStringLiteral("Logrado propio"));
  EXPECT_EQ(s.rows[0].text(P::e_1), QStringLiteral("MB"));
  // rows[1] is the classmate on the sheet: it takes the spread text but keeps the B it was loaded
  // with, while the table holds MB.
  EXPECT_EQ(s.rows[1].text(P::rasgos_3), QStringLiteral("Trabajados nuevos"));
  EXPECT_EQ(s.rows[1].text(P::e_1), QStringLiteral("B"));
}

TEST_F(PrimaryValuationTest, AnEmptyAchievedTextTakesTheLearningWorked) {
  l.setSlot(22, QStringLiteral("Trabajados nuevos"));
  // Clearing the achieved text asks for confirmation; after Yes, the slot is filled from slot 22.
  l.setSlot(23, QString());
  ASSERT_TRUE(save(s, 0, l, 1,
                   {{.kind = Box::YesNo,
                     .text = QStringLiteral("Está poniendo en BLANCO los Aprendizajes Logrados de la Primer "
                                            "Etapa y su contenido anterior no lo estaba, "
                                            "está seguro de realizar esta operación?"),
                     .caption = QStringLiteral("Atención"),
                     .answer = Answer::Yes}}));
  EXPECT_EQ(l.text(23), QStringLiteral("Trabajados nuevos"));
  // The filled-in text spreads like a typed one: to the other area subject, to classmates and to
  // the student off the sheet.
  for (qlonglong id : {edited, editedL102, classmate, offSheetL102})
    EXPECT_EQ(value(QStringLiteral("primario"), id, QStringLiteral("rasgos_3")),
              QStringLiteral("Trabajados nuevos"));
}

TEST_F(PrimaryValuationTest, OnlyThisStudentWritesTheEditedRowAlone) {
  l.setSlot(20, true);
  l.setSlot(21, QStringLiteral("Contenidos nuevos"));
  // After the No answer, every table and every in-memory row must be exactly as before.
  const auto before = snapshot();
  const testsupport::ExpectedBox sure{
      .kind = Box::YesNo,
      .text = QStringLiteral("Está REALMENTE SEGURO que va a grabar la modificación "
                             "realizada SOLO A ESTE ALUMNO y ASIGNATURA?"),
      .caption = QStringLiteral("Atención"),
      .answer = Answer::No};
  const grading::GradeRows rows = s.rows;
  EXPECT_FALSE(save(s, 0, l, 1, {sure}));
  EXPECT_EQ(snapshot(), before);
  EXPECT_TRUE(sameRows(s.rows, rows));

  auto yes = sure;
  yes.answer = Answer::Yes;
  ASSERT_TRUE(save(s, 0, l, 1, {yes}));
  // With Yes only this row is written: its contents text changes, and no area copy or spread
  // happens.
  EXPECT_EQ(texts(edited), QStringLiteral("MB|EP|Contenidos nuevos|Trabajados viejos|Logrado 1|") + kTeacher);
  for (qlonglong id : {editedL102, classmate, offSheet})
    EXPECT_TRUE(texts(id).contains(QStringLiteral("Contenidos viejos"))) << id;
  // The classmate's row on the sheet keeps the old text too.
  EXPECT_EQ(s.rows[1].text(P::rasgos_1), QStringLiteral("Contenidos viejos"));
}

// The course spread is one statement whatever the number of students.
TEST_F(SaveTest, PrimaryValuationStatementsDoNotGrowWithTheCourse) {
  auto run = [&](int students) {
    // Each run starts from an empty database so that the two statement counts are comparable.
    db().reset();
    school(u'P', u'O',
           {{QStringLiteral("101"), QStringLiteral("A1")}, {QStringLiteral("102"), QStringLiteral("A1")}});
    std::vector<qlonglong> ids;
    for (int n = 1; n <= students; ++n) {
      student(n);
      ids.push_back(grade(QStringLiteral("primario"), n, QStringLiteral("L101")));
      grade(QStringLiteral("primario"), n, QStringLiteral("L102"));
    }
    Sheet s = sheet(QStringLiteral("primario"), ids);
    auto l = lists();
    l.scale = primaryScale();
    l.setSlot(21, QStringLiteral("Contenidos de todos"));
    // The count is taken around the save only, so building the school is not included.
    const quint64 start = server().statementCount();
    EXPECT_TRUE(save(s, 0, l, 1));
    // 2 * students: each student's L101 row takes the text, and each L102 row takes it through
    // area A1.
    EXPECT_EQ(db().scalar(u"SELECT count(*) FROM primario WHERE rasgos_1='Contenidos de todos'"_s),
              2 * students);
    return server().statementCount() - start;
  };
  const quint64 few = run(3);
  // 35 students cost as many statements as 3, and at most 10.
  EXPECT_EQ(run(35), few);
  EXPECT_LE(few, 10u);
}

TEST_F(SaveTest, TertiaryStoresMarksAsNumbersAndTheCondition) {
  school(u'T', u'T');
  const qlonglong alumno = student(1, {{QStringLiteral("etapa_2"), true}});
  const qlonglong id = grade(QStringLiteral("terciari"), 1, QStringLiteral("T001"),
                             {{QStringLiteral("fechaprob"), QDate(2024, 7, 1)}, {QStringLiteral("p5"), 8.0}});
  Sheet s = sheet(QStringLiteral("terciari"), {id});
  auto l = lists();
  // Slots 1 to 12 take these marks. The expectation below shows A stored as 99, P as 98, N as 97
  // and blanks as 0, which overwrites p5's 8.
  const QString marks[] = {QStringLiteral("A"), QStringLiteral("7"),  QStringLiteral("  "),
                           QStringLiteral("P"), QStringLiteral(""),   QStringLiteral(""),
                           QStringLiteral(""),  QStringLiteral(""),   QStringLiteral("N"),
                           QStringLiteral(""),  QStringLiteral("10"), QStringLiteral("9")};
  for (int k = 0; k < 12; ++k) l.setSlot(k + 1, marks[k]);
  // An invalid date clears fechaprob, which reads back as null.
  l.setSlot(13, QDate());
  struct Case {
    int condition;
    const char* stored;
  };
  // The same row is saved four times and each save overwrites condicion: 4 gives NO REG, 2 gives
  // REG., and both 6 and 0 give COLOQ.
  for (const Case c : {Case{4, "NO REG"}, Case{2, "REG."}, Case{6, "COLOQ."}, Case{0, "COLOQ."}}) {
    // The first value, 2, is the one that lands in asiste.
    l.tertiary = {2, c.condition};
    ASSERT_TRUE(save(s, 0, l, 1));
    EXPECT_EQ(value(QStringLiteral("terciari"), id, QStringLiteral("condicion")),
              QString::fromLatin1(c.stored));
  }
  EXPECT_EQ(
      db().rows(u"SELECT p1,p2,p3,p4,p5,recu_1,ief,definitiva,asiste,ifnull(fechaprob,'-') FROM terciari"_s)
          .at(0),
      (QStringList{QStringLiteral("99.00"), QStringLiteral("7.00"), QStringLiteral("0.00"),
                   QStringLiteral("98.00"), QStringLiteral("0.00"), QStringLiteral("97.00"),
                   QStringLiteral("10.00"), QStringLiteral("9.00"), QStringLiteral("2"),
                   QStringLiteral("-")}));
  // Stage 2 had only blanks: its flag is cleared.
  EXPECT_EQ(value(QStringLiteral("alumnos"), alumno, QStringLiteral("concat(etapa_1,etapa_2)")),
            QStringLiteral("10"));
  // The sheet pads marks to two characters, "A " and " 7", and shows the cleared date as kNoDate's
  // text.
  EXPECT_EQ(s.rows[0].text(grading::terciario::p1), QStringLiteral("A "));
  EXPECT_EQ(s.rows[0].text(grading::terciario::p2), QStringLiteral(" 7"));
  EXPECT_EQ(s.rows[0].text(grading::terciario::fechaprob), grading::kNoDate.toString());
}

}  // namespace
}  // namespace savetest
