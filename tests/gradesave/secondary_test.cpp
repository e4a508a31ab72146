// Level M, the grading forms other than O.
#include <gtest/gtest.h>

#include "fixture.h"
#include "gradesave/working.h"
#include "grading/texts.h"
#include "shell/session.h"
#include "shell/state.h"

using namespace Qt::StringLiterals;

namespace savetest {
namespace {

using gradebook::Sheet;
using grading::Hundredths;
using testsupport::Box;
namespace M = grading::medio;
namespace Lt = grading::letras;

class SecondaryTest : public SaveTest {
 protected:
  void assign(const QString& materia) { school_->assign(materia); }
  // Uses the conduct scale and the special codes. Slots 1 to 20 start at 0, period1 fills from
  // slot 1 up, slots 21 to 23 are empty texts, and slot 24 holds the date.
  gradesave::WorkingLists numeric(std::initializer_list<double> period1,
                                  const QDate& date = QDate(2024, 12, 15)) {
    auto l = lists();
    l.scale = conductScale();
    l.codes = gradesave::WorkingLists::specialCodes();
    for (int slot = 1; slot <= 20; ++slot) l.setSlot(slot, 0.0);
    int slot = 1;
    for (double v : period1) l.setSlot(slot++, v);
    for (int t : {21, 22, 23}) l.setSlot(t, QString());
    l.setSlot(24, date);
    return l;
  }
  // The values of a loaded numeric row, as the dialog shows them.
  gradesave::WorkingLists asLoaded(const grading::GradeRow& r) {
    auto l = numeric({});
    // Slots 1-6, 7-12 and 13-18 take the six partials of periods 1, 2 and 3.
    for (int k = 0; k < 6; ++k) {
      l.setSlot(1 + k, r.value(M::partials[0][size_t(k)]).toVariant());
      l.setSlot(7 + k, r.value(M::partials[1][size_t(k)]).toVariant());
      l.setSlot(13 + k, r.value(M::partials[2][size_t(k)]).toVariant());
    }
    l.setSlot(24, grading::dateFromText(r.text(M::fechaexa)));
    return l;
  }
  // Reads the requested columns joined by '|' in a single query.
  QString get(qlonglong id, const QString& columns) {
    return value(u"medio"_s, id, u"concat_ws('|',"_s + columns + u')');
  }
  // Sets grades 1 and 2 of each period, so grades(4,4,4) gives e1_1=e1_2=e2_1=…=e3_2=4.
  QVariantMap grades(double p1, double p2, double p3) {
    QVariantMap v;
    for (int g = 1; g <= 2; ++g) {
      v[QStringLiteral("e1_%1").arg(g)] = p1;
      v[QStringLiteral("e2_%1").arg(g)] = p2;
      v[QStringLiteral("e3_%1").arg(g)] = p3;
    }
    return v;
  }
};

TEST_F(SecondaryTest, PeriodGradesGoToEveryAreaSubjectOnTheSheetAndInTheTable) {
  // Subjects 101 to 103 share area C1; 200 is in no area.
  school(u'M', u'T', {{u"101"_s, u"C1"_s}, {u"102"_s, u"C1"_s}, {u"103"_s, u"C1"_s}, {u"200"_s, u"  "_s}});
  const qlonglong alumno = student(1, {{u"etapa_2"_s, false}, {u"etapa_3"_s, false}});
  // The teacher is assigned only 101, yet 102 and 103 are written through the area.
  assign(u"101"_s);
  std::vector<qlonglong> ids;
  for (const QString& m : {u"L101"_s, u"L102"_s, u"L103"_s, u"L200"_s})
    ids.push_back(grade(u"medio"_s, 1, m));
  Sheet s = sheet(u"medio"_s, ids, Sheet::ByStudent);
  // Period 1 gets 8, 7 and 9, and slot 7, the first grade of period 2, gets 6.
  auto l = numeric({8, 7, 9});
  l.setSlot(7, 6.0);
  ASSERT_TRUE(save(s, 0, l, 1));
  for (int k = 0; k < 3; ++k) {
    // Period 3 has no grades yet: no final, no approval date.
    EXPECT_EQ(get(ids[size_t(k)], u"e1_1,e1_2,e1_3,e2_1,ifnull(fechaexa,'-'),usuario_q"_s),
              u"8.00|7.00|9.00|6.00|-|"_s + kTeacher)
        << k;
    EXPECT_EQ(s.rows[size_t(k)].text(M::e1_3), u" 9"_s);
    EXPECT_EQ(s.rows[size_t(k)].text(M::periodText1), u" 8.00"_s);
  }
  // L200 is outside the area: it stays 0 with no user, and the sheet shows "--".
  EXPECT_EQ(get(ids[3], u"e1_1,ifnull(usuario_q,'-')"_s), u"0.00|-"_s);
  EXPECT_EQ(s.rows[3].text(M::e1_1), u"--"_s);
  // Periods 1 and 2 now have grades, so their flags read 1; etapa_3 stays 0.
  EXPECT_EQ(value(u"alumnos"_s, alumno, u"concat(etapa_1,etapa_2,etapa_3)"_s), u"110"_s);
  // Once saved, the row is no longer marked as changed.
  EXPECT_FALSE(s.rows[0].changed());
}

TEST_F(SecondaryTest, ByStudentOnlyTheTeachersSubjectsAreSaved) {
  school(u'M', u'T', {{u"101"_s, u"  "_s}, {u"102"_s, u"  "_s}});
  student(1);
  assign(u"102"_s);
  const qlonglong a = grade(u"medio"_s, 1, u"L101"_s), b = grade(u"medio"_s, 1, u"L102"_s);
  Sheet s = sheet(u"medio"_s, {a, b}, Sheet::ByStudent);
  auto l = numeric({8});
  const auto before = snapshot();
  // Row 0 is L101, which is not this teacher's subject, so the save stops with a message and
  // writes nothing.
  EXPECT_FALSE(
      save(s, 0, l, 1,
           {{.kind = Box::Stop,
             .text = u"Sólo puede grabar las Calificaciones de las Asignaturas a su cargo - Verifique..."_s,
             .caption = u"Atención"_s}}));
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(s.rows[0].text(M::e1_1), u"--"_s);
  // Row 1, L102, is the teacher's and saves; L101 stays at 0.
  ASSERT_TRUE(save(s, 1, l, 1));
  EXPECT_EQ(get(b, u"e1_1"_s), u"8.00"_s);
  EXPECT_EQ(get(a, u"e1_1"_s), u"0.00"_s);
}

TEST_F(SecondaryTest, ADecemberExamKeepsTheFinalThroughALaterSave) {
  school(u'M', u'T', {{u"200"_s, u"  "_s}});
  student(1);
  // Every period is graded 4, with a December exam of 7 stored as the final along with its date.
  QVariantMap v = grades(4, 4, 4);
  v[u"coloquio"_s] = 7.0;
  v[u"aus_colo"_s] = false;
  v[u"libfolcol"_s] = u"00012034"_s;
  v[u"definitiva"_s] = 7.0;
  v[u"fechaexa"_s] = QDate(2024, 12, 15);
  const qlonglong id = grade(u"medio"_s, 1, u"L200"_s, v);
  Sheet s = sheet(u"medio"_s, {id});
  ASSERT_EQ(s.rows[0].value(M::finalValue), Hundredths::whole(7));
  auto l = asLoaded(s.rows[0]);
  l.setSlot(3, 5.0);  // one more grade, the periods still fail
  ASSERT_TRUE(save(s, 0, l, 1));
  // The exam, its book-folio, the final and the date all survive the later save of period grades.
  EXPECT_EQ(get(id, u"e1_3,coloquio,libfolcol,definitiva,fechaexa"_s),
            u"5.00|7.00|00012034|7.00|2024-12-15"_s);
  EXPECT_EQ(s.rows[0].text(M::coloquio), u" 7.00"_s);
  EXPECT_EQ(s.rows[0].text(M::libfolcol), u"00012034"_s);
  EXPECT_EQ(s.rows[0].text(M::finalText), u" 7.00"_s);
  EXPECT_EQ(s.rows[0].value(M::finalValue), Hundredths::whole(7));
}

TEST_F(SecondaryTest, ThisYearsRowIsWrittenNotAnEarlierRegularOne) {
  school(u'M', u'T', {{u"200"_s, u"  "_s}});
  student(1);
  // An earlier year's REG. row for the same subject must not be written in place of the current
  // one.
  const qlonglong earlier = grade(
      u"medio"_s, 1, u"L200"_s, {{u"c_lectivo"_s, kYear - 1}, {u"condicion"_s, u"REG."_s}, {u"e1_1"_s, 5.0}});
  const qlonglong current = grade(u"medio"_s, 1, u"L200"_s);
  Sheet s = sheet(u"medio"_s, {current});
  auto l = numeric({9});
  ASSERT_TRUE(save(s, 0, l, 1));
  EXPECT_EQ(get(current, u"e1_1"_s), u"9.00"_s);
  EXPECT_EQ(get(earlier, u"e1_1,ifnull(usuario_q,'-')"_s), u"5.00|-"_s);
}

TEST_F(SecondaryTest, AnEarlierRegularRowKeepsItsTranscriptInStep) {
  struct Case {
    double exam;
    const char* condicion;
    const char* fecha;
    const char* numeros;
    const char* proceso;
  };
  // An exam of 7 puts REG., the date and the grade in the transcript; 0 and 5 fill those fields
  // with underscores. proceso starts as exam < 6 and reads the opposite afterwards.
  for (const Case c :
       {Case{7, "REG.", "15-12-24", "   7.00   ", "1"}, Case{0, "______", "________", "__________", "0"},
        Case{5, "______", "________", "__________", "0"}}) {
    SCOPED_TRACE(c.exam);
    db().reset();
    school(u'M', u'T', {{u"101"_s, u"C1"_s}, {u"102"_s, u"C1"_s}});
    student(1);
    QVariantMap v = grades(4, 4, 4);
    v[u"coloquio"_s] = c.exam;
    const qlonglong id = grade(u"medio"_s, 1, u"L101"_s, v);
    const qlonglong old =
        grade(u"medio"_s, 1, u"L102"_s,
              {{u"c_lectivo"_s, kYear - 1}, {u"condicion"_s, u"REG."_s}, {u"proceso"_s, c.exam < 6}});
    // The L102 transcript row starts as LIB., and the save rewrites it to match the area result.
    const qlonglong transcript = insert(u"anali_no"_s, {{u"colegio"_s, kSchool},
                                                        {u"codigo"_s, doc(1)},
                                                        {u"curso"_s, kPlan},
                                                        {u"materia"_s, u"L102"_s},
                                                        {u"condicion"_s, u"LIB."_s}});
    Sheet s = sheet(u"medio"_s, {id});
    auto l = asLoaded(s.rows[0]);
    // Slot 24 is the exam date, which the transcript shows as 15-12-24 when the exam passes.
    l.setSlot(24, QDate(2024, 12, 15));
    ASSERT_TRUE(save(s, 0, l, 1));
    EXPECT_EQ(db().rows(u"SELECT condicion,fecha,numeros FROM anali_no WHERE sql_rowid="_s +
                        QString::number(transcript))
                  .at(0),
              (QStringList{QString::fromLatin1(c.condicion), QString::fromLatin1(c.fecha),
                           QString::fromLatin1(c.numeros)}));
    // The earlier row's coloquio stays 0.
    EXPECT_EQ(get(old, u"proceso,coloquio"_s), QString::fromLatin1(c.proceso) + u"|0.00"_s);
    EXPECT_EQ(get(old, u"e1_1"_s), u"4.00"_s);  // the area copy reaches it too
  }
}

TEST_F(SecondaryTest, FormEWithLearningOutcomesRoundsTheFinal) {
  // With CPZ on and form E, the final of 7.6 in slot 25 is stored rounded to 8.
  shell::state().CPZ = true;
  school(u'M', u'E', {{u"200"_s, u"  "_s}});
  student(1);
  const qlonglong id = grade(u"medio"_s, 1, u"L200"_s);
  Sheet s = sheet(u"medio"_s, {id});
  auto l = numeric({8, 7});
  l.setSlot(25, 7.6);
  ASSERT_TRUE(save(s, 0, l, 1));
  EXPECT_EQ(get(id, u"definitiva"_s), u"8.00"_s);
  EXPECT_EQ(s.rows[0].value(M::finalValue), Hundredths::whole(8));
}

TEST_F(SecondaryTest, BimestersWriteTheirSubGradesAndLeaveClassmatesAlone) {
  // In form B, period grades are typed out of 10 and stored times ten: 3.5 becomes 35.
  school(u'M', u'B', {{u"200"_s, u"  "_s}});
  student(1);
  student(2);
  const qlonglong mine = grade(u"medio"_s, 1, u"L200"_s),
                  theirs = grade(u"medio"_s, 2, u"L200"_s, {{u"e1_1"_s, 30.0}});
  Sheet s = sheet(u"medio"_s, {mine, theirs});
  // The classmate changes after the sheet was loaded; the save must not put back the sheet's 30.
  db().exec(u"UPDATE medio SET e1_1=45 WHERE sql_rowid="_s + QString::number(theirs));
  auto l = numeric({3.5, 4, 0, 2.5});
  // subGrades 0 and 1 open the 79-character rasgos_1 as "1.5 2.0"; index 79 ends rasgos_1pe.
  l.subGrades[0] = Hundredths::fromDouble(1.5);
  l.subGrades[1] = Hundredths::whole(2);
  l.subGrades[79] = Hundredths::whole(5);
  ASSERT_TRUE(save(s, 0, l, 1));
  EXPECT_EQ(get(mine, u"e1_1,e1_2,e1_3,e1_4"_s), u"35.00|40.00|0.00|25.00"_s);
  const QString first = value(u"medio"_s, mine, u"rasgos_1"_s);
  EXPECT_TRUE(first.startsWith(u"1.5 2.0 0.0 "_s)) << first;
  EXPECT_EQ(first.size(), 79);
  EXPECT_TRUE(value(u"medio"_s, mine, u"rasgos_1pe"_s).endsWith(u" 5.0"_s));
  EXPECT_EQ(get(theirs, u"e1_1,ifnull(usuario_q,'-')"_s), u"45.00|-"_s);
  EXPECT_EQ(s.rows[0].text(M::e1_1), u"35"_s);
}

TEST_F(SecondaryTest, TheApprovalDateComesFromTheStudentsOwnRows) {
  school(u'M', u'T', {{u"101"_s, u"C1"_s}, {u"102"_s, u"C1"_s}});
  student(1);
  student(2);
  // The classmate already has 8s and a December date of their own.
  QVariantMap classmate = grades(8, 8, 8);
  classmate[u"fechaexa"_s] = QDate(2024, 12, 20);
  const qlonglong mine = grade(u"medio"_s, 1, u"L101"_s), theirs = grade(u"medio"_s, 2, u"L101"_s, classmate);
  Sheet s = sheet(u"medio"_s, {mine, theirs});
  auto l = numeric({8, 8}, QDate(2024, 11, 20));
  // Grades of 8 in the first two slots of each period give a final of 8 dated from slot 24.
  for (int slot : {7, 8, 13, 14}) l.setSlot(slot, 8.0);
  ASSERT_TRUE(save(s, 0, l, 1));
  EXPECT_EQ(get(mine, u"definitiva,fechaexa"_s), u"8.00|2024-11-20"_s);
  // The sheet shows the date day-first, while the table stores it year-first.
  EXPECT_EQ(s.rows[0].text(M::fechaexa), u"20-11-2024"_s);
  EXPECT_EQ(get(theirs, u"fechaexa,ifnull(usuario_q,'-')"_s), u"2024-12-20|-"_s);
}

TEST_F(SecondaryTest, AdultsKeepWhatWasTypedAndTheirFinalUnderEveryForm) {
  // Each form starts from a reset database, and all three must give the same results.
  for (const QChar form : {u'R', u'D', u'T'}) {
    SCOPED_TRACE(QString(form).toStdString());
    db().reset();
    school(u'M', form, {{u"300"_s, u"  "_s}, {u"301"_s, u"  "_s}});
    student(1);
    const qlonglong a = grade(u"medio"_s, 1, u"L300"_s, {{u"numolet"_s, u"A"_s}});
    const qlonglong u = grade(u"medio"_s, 1, u"L301"_s, {{u"numolet"_s, u"U"_s}});
    Sheet s = sheet(u"medio"_s, {a, u});

    auto adults = lists();
    adults.scale = conductScale();
    adults.codes = gradesave::WorkingLists::specialCodes();
    // Texts are stored as typed. Slot 5, left blank, stores "--" in l2_2; slot 11 fills r1; and
    // slot 10, 7.5, becomes both pf and the final.
    const QString typed[] = {u"7"_s, u"8"_s, u"MB"_s, u"6"_s, u""_s, u"B"_s, u"9"_s, u"7"_s, u"8"_s};
    for (int k = 0; k < 9; ++k) adults.setSlot(k + 1, typed[k]);
    for (int k = 11; k <= 18; ++k) adults.setSlot(k, k == 11 ? u"6"_s : QString());
    adults.setSlot(10, 7.5);
    adults.setSlot(21, QString());
    adults.setSlot(24, QDate(2024, 12, 1));
    // The first choice sets conduc_1 to MB.
    adults.choices = {position(conductScale(), u"MB"_s), 1, 0, 0, 0, 0, 0};
    ASSERT_TRUE(save(s, 0, adults, 1));
    EXPECT_EQ(get(a, u"l1_1,l1_2,l1_3,l2_2,r1,r2,pf,conduc_1,definitiva,fechaexa"_s),
              u"7|8|MB|--|6|--|7.50|MB|7.50|2024-12-01"_s);
    EXPECT_EQ(s.rows[0].value(M::finalValue), Hundredths::fromDouble(7.5));

    auto modules = lists();
    modules.scale = {u"--"_s, u"AP"_s, u"NA"_s};
    // Slot 1 is scale position 2, AP, stored in l1_1. Slots 2 and 13 give 8.00, and the dates in
    // slots 3 and 14 go to rasgos_2pe and fechaexa.
    modules.setSlot(1, 2);
    modules.setSlot(2, 8.0);
    modules.setSlot(3, QDate(2024, 6, 30));
    for (int slot : {4, 7, 10}) modules.setSlot(slot, 0);
    modules.setSlot(13, 8.0);
    modules.setSlot(14, QDate(2024, 12, 2));
    modules.choices = {1, 1, 1, 1, 0, 0, 0};
    ASSERT_TRUE(save(s, 1, modules, 1));
    EXPECT_EQ(get(u, u"l1_1,pf,definitiva,fechaexa"_s), u"AP|8.00|8.00|2024-12-02"_s);
    // The module fields are fixed-width: the grade is padded to 20 characters and the date to 40.
    EXPECT_EQ(value(u"medio"_s, u, u"rasgos_1pe"_s), u" 8.00"_s + QString(15, u' '));
    EXPECT_EQ(value(u"medio"_s, u, u"rasgos_2pe"_s), u"30-06-2024"_s + QString(30, u' '));
  }
}

TEST_F(SecondaryTest, AModuleWithoutGradeLosesItsDateAndItsAreaItsFinal) {
  school(u'M', u'T', {{u"300"_s, u"  "_s}, {u"301"_s, u"  "_s}, {u"302"_s, u"  "_s}});
  student(1);
  assign(u"301"_s);
  // The area row L300 has a final of 7.5; L301 and L302 are its modules through areaomodu M300.
  const qlonglong area = grade(u"medio"_s, 1, u"L300"_s, {{u"definitiva"_s, 7.5}});
  const qlonglong m1 =
      grade(u"medio"_s, 1, u"L301"_s,
            {{u"areaomodu"_s, u"M300"_s}, {u"notamodu"_s, 7.0}, {u"fechaexa"_s, QDate(2024, 11, 1)}});
  const qlonglong m2 = grade(u"medio"_s, 1, u"L302"_s, {{u"areaomodu"_s, u"M300"_s}, {u"notamodu"_s, 8.0}});
  Sheet s = sheet(u"medio"_s, {area, m1, m2}, Sheet::ByStudent);
  ASSERT_EQ(s.rows[0].value(M::finalValue), Hundredths::fromDouble(7.5));
  auto l = numeric({}, QDate(2024, 11, 1));
  // A slot 10 of 0 removes m1's module grade, and its date with it.
  l.setSlot(10, 0.0);
  l.choices = {1, 1, 0, 0, 0, 0, 0};
  ASSERT_TRUE(save(s, 1, l, 1));
  EXPECT_EQ(get(m1, u"notamodu,ifnull(fechaexa,'-')"_s), u"0.00|-"_s);
  EXPECT_EQ(s.rows[0].value(M::finalValue), Hundredths());
  // Its texts and date did not move, so the area row is not written.
  EXPECT_EQ(get(area, u"definitiva,ifnull(usuario_q,'-')"_s), u"7.50|-"_s);
}

TEST_F(SecondaryTest, FormAChecksTheAdultsGrades) {
  school(u'M', u'A', {{u"300"_s, u"  "_s}});
  student(1);
  const qlonglong id = grade(u"medio"_s, 1, u"L300"_s, {{u"numolet"_s, u"A"_s}});
  const QString grade =
      u"La Calificación, debe ser un número de 1 (uno) a 10 (diez), o E (Excelente) - MB (Muy Bueno) - "
      u"B (Bueno) - R (Regular/Rehacer) - M (Malo)"_s;
  const QString average = u"El Promedio Final, debe ser un número de 1 (uno) a 10 (diez)..."_s;
  struct Case {
    QString slot3;
    double slot10;
    QString message;
    int focus;
  };
  // A letter alone passes, even " B " with spaces on both sides, but " MB" fails. 11 fails both as
  // a grade and as the average in slot 10; focus moves to slot 3 or slot 10.
  const Case cases[] = {{u"7"_s, 7, {}, 0},       {u"MB"_s, 7, {}, 0},     {u" B "_s, 0, {}, 0},
                        {u"X"_s, 7, grade, 3},    {u" MB"_s, 7, grade, 3}, {u"11"_s, 7, grade, 3},
                        {u"8"_s, 11, average, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot3.toStdString());
    Sheet s = sheet(u"medio"_s, {id});
    auto l = lists();
    l.scale = conductScale();
    l.codes = gradesave::WorkingLists::specialCodes();
    for (int slot = 1; slot <= 18; ++slot) l.setSlot(slot, QString());
    l.setSlot(3, c.slot3);
    l.setSlot(10, c.slot10);
    int focused = 0;
    // Records the slot the error moves focus to; 0 means focus did not move.
    l.focus = [&](int slot) { focused = slot; };
    std::vector<testsupport::ExpectedBox> boxes;
    if (!c.message.isEmpty())
      boxes.push_back({.kind = Box::Stop, .text = c.message, .caption = u"Atención"_s});
    // A save succeeds exactly when no message is expected.
    EXPECT_EQ(save(s, 0, l, 1, boxes), c.message.isEmpty());
    EXPECT_EQ(focused, c.focus);
  }
}

// Forms A and U: a situation code gives the final of the code table, kept
// when the annual average passes; the row shows the same final text after
// the save as after reading it again.
TEST_F(SecondaryTest, AnAdultsCodeShowsOneFinalTextBeforeAndAfterReopening) {
  struct Case {
    QChar form;
    QString kind, code;
    double average;
    QString stored, shown;
  };
  // When the average passes, the code's number is stored; RL stores 98 but shows "--.--", and an
  // average of 0 stores 0.
  const Case cases[] = {{u'A', u"A"_s, u"SC"_s, 7.5, u"99.00"_s, u"99.00"_s},
                        {u'A', u"A"_s, u"RL"_s, 7.5, u"98.00"_s, u"--.--"_s},
                        {u'A', u"A"_s, u"NO"_s, 7.5, u"92.00"_s, u"92.00"_s},
                        // A module row without a passing annual average keeps 0.
                        {u'U', u"U"_s, u"TA"_s, 7.5, u"0.00"_s, u"--.--"_s},
                        {u'A', u"A"_s, u"SC"_s, 0, u"0.00"_s, u"--.--"_s},
                        {u'A', u"A"_s, u"--"_s, 8, u"8.00"_s, u" 8.00"_s}};
  for (const Case& c : cases) {
    SCOPED_TRACE(QString(QString(c.form) + u" "_s + c.code).toStdString());
    db().reset();
    school(u'M', c.form, {{u"300"_s, u"  "_s}});
    student(1);
    const qlonglong id = grade(u"medio"_s, 1, u"L300"_s, {{u"numolet"_s, c.kind}});
    Sheet s = sheet(u"medio"_s, {id});
    auto l = lists();
    l.scale = conductScale();
    l.codes = gradesave::WorkingLists::specialCodes();
    for (int slot = 1; slot <= 18; ++slot) l.setSlot(slot, QString());
    l.setSlot(10, c.average);
    // The second choice is the code's 1-based position in the special codes.
    l.choices = {0, position(l.codes, c.code), 0, 0, 0, 0, 0};
    ASSERT_TRUE(save(s, 0, l, 1));
    EXPECT_EQ(get(id, u"definitiva"_s), c.stored);
    EXPECT_EQ(s.rows[0].text(M::finalText), c.shown);
    // A fresh sheet read from the table must show the same final text.
    EXPECT_EQ(sheet(u"medio"_s, {id}).rows[0].text(M::finalText), c.shown) << "the same after reopening";
  }
}

TEST_F(SecondaryTest, LettersShowTheirFinalButStoreNone) {
  school(u'M', u'T', {{u"400"_s, u"  "_s}});
  student(1);
  const qlonglong id = grade(u"medio"_s, 1, u"L400"_s, {{u"numolet"_s, u"L"_s}, {u"definitiva"_s, 5.0}});
  Sheet s = sheet(u"medio"_s, {id});
  auto l = lists();
  l.scale = conductScale();
  l.codes = gradesave::WorkingLists::specialCodes();
  // Slots 1 to 13 are scale positions, where 1 is "--"; slot 1 is set to B and slot 13 to MB.
  for (int slot = 1; slot <= 13; ++slot) l.setSlot(slot, 1);
  l.setSlot(1, position(conductScale(), u"B "_s));
  l.setSlot(13, position(conductScale(), u"MB"_s));
  l.setSlot(24, QDate(2024, 12, 1));
  ASSERT_TRUE(save(s, 0, l, 1));
  // The letter final is shown from pf, but definitiva stays 0 and no date is stored despite slot
  // 24.
  EXPECT_EQ(get(id, u"l1_1,pf,definitiva,ifnull(fechaexa,'-')"_s), u"B|MB|0.00|-"_s);
  EXPECT_EQ(s.rows[0].text(M::finalText), u"MB"_s);
}

TEST_F(SecondaryTest, InstancesKeepTheirSituationCode) {
  school(u'M', u'R', {{u"200"_s, u"  "_s}});
  student(1);
  const qlonglong id = grade(u"medio"_s, 1, u"L200"_s, {{u"conduc_1"_s, u"SC"_s}});
  Sheet s = sheet(u"medio"_s, {id});
  auto l = numeric({7});
  // Slots 19 to 28 are zeroed, slot 29 holds the final of 7 and slot 31 holds the date.
  for (int slot = 19; slot <= 28; ++slot) l.setSlot(slot, 0.0);
  l.setSlot(29, 7.0);
  l.setSlot(31, QDate(2024, 12, 6));
  // The second choice is SC, the code already stored, so conduc_1 keeps SC while conduc_2 stores
  // "--".
  l.choices = {1, position(l.codes, u"SC"_s), 1, 1, 0, 0, 0};
  ASSERT_TRUE(save(s, 0, l, 1));
  EXPECT_EQ(get(id, u"conduc_1,conduc_2,definitiva,fechaexa"_s), u"SC|--|7.00|2024-12-06"_s);
}

}  // namespace
}  // namespace savetest
