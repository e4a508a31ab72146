/*
 * Tests GradeRow and what reads or writes it: the element counts and row-id positions of each
 * layout, default contents, layoutFor, key parsing, typed accessors, MedioValues extraction,
 * building area lists, and writing Funprome results back. The tests under DbTest insert rows into
 * niveles, modali and medio, read them through server queries into LevelRow, Modality, MedioValues
 * and AreaList, and end with a FUNPROME call over the stored area.
 */
#include <gtest/gtest.h>

#include "database.h"
#include "fixtures.h"
#include "grading/averages.h"
#include "grading/context.h"
#include "grading/graderow.h"
#include "grading/texts.h"

using namespace grading;
using namespace grading::literals;
using namespace Qt::StringLiterals;

namespace {

TEST(GradeRow, LayoutsAndTheirFixedElements) {
  struct Case {
    Layout layout;
    int count, rowId;
  };
  // Each layout's element count and the element index that holds the SQL row id.
  const Case cases[] = {{Layout::Inicial, 51, 7},     {Layout::Primario, 56, 10},    {Layout::Medio, 75, 48},
                        {Layout::MedioD, 75, 48},     {Layout::MedioLetras, 75, 48}, {Layout::Terciario, 51, 36}};
  for (const Case& c : cases) {
    const GradeRow row(c.layout);
    SCOPED_TRACE(int(c.layout));
    EXPECT_EQ(elementCount(c.layout), c.count);
    EXPECT_EQ(row.size(), c.count);
    EXPECT_EQ(rowIdElement(c.layout), c.rowId);
    EXPECT_FALSE(row.changed());
    EXPECT_EQ(row.rowId(), 0);
    // Elements are numbered from 1 to count, so index 0 and count+1 are both out of range.
    EXPECT_FALSE(row.at(0).isValid());
    EXPECT_FALSE(row.at(c.count + 1).isValid());
    if (isMedio(c.layout)) {
      EXPECT_EQ(row.value(medio::finalValue), 0_g);
      EXPECT_FALSE(row.flag(medio::aus_colo));
      // Element 40 starts as "--" only in MedioLetras; the other medio layouts leave it as a null
      // QString.
      EXPECT_EQ(row.text(40), c.layout == Layout::MedioLetras ? u"--"_s : QString());
    } else {
      EXPECT_EQ(row.text(31), u"    ");
      EXPECT_EQ(row.text(32), u"    ");
      EXPECT_EQ(row.text(33), u" ");
      EXPECT_EQ(row.text(34), u"        ");
      EXPECT_EQ(row.value(26), 0_g);
      EXPECT_FALSE(row.at(50).isValid()) << "no school year";
    }
  }
  // The arguments are the level letter, the kind text and the form letter. Kinds L, A and U choose
  // MedioLetras even with form D, an empty kind with form D gives MedioD, and an unknown level
  // gives nullopt.
  EXPECT_EQ(layoutFor(u'I', {}, u'T'), Layout::Inicial);
  EXPECT_EQ(layoutFor(u'P', {}, u'O'), Layout::Primario);
  EXPECT_EQ(layoutFor(u'T', {}, u'T'), Layout::Terciario);
  EXPECT_EQ(layoutFor(u'M', u"N"_s, u'T'), Layout::Medio);
  EXPECT_EQ(layoutFor(u'M', QString(), u'D'), Layout::MedioD);
  EXPECT_EQ(layoutFor(u'M', u"L"_s, u'D'), Layout::MedioLetras);
  EXPECT_EQ(layoutFor(u'M', u"A"_s, u'T'), Layout::MedioLetras);
  EXPECT_EQ(layoutFor(u'M', u"U"_s, u'U'), Layout::MedioLetras);
  EXPECT_EQ(layoutFor(u'X', {}, u'T'), std::nullopt);
}

TEST(GradeRow, KeyPartsAndValues) {
  GradeRow row(Layout::MedioD);
  // The key is the 8-character student, the 4-character subject and the 15-character plan, written
  // one after another.
  row.set(element::key, u"30111222L123" "PLAN00000000001"_s);
  row.set(medio::sql_rowid, qlonglong(4711));
  row.set(medio::e1_1, u"SN"_s);
  row.set(medio::e1_2, u" 7"_s);
  row.set(medio::e1_3, u"--"_s);
  row.set(medio::eo_c, 7.25_g);
  row.set(medio::coloquio, u" 6.50"_s);
  row.set(medio::conduc_1, u"MB"_s);
  row.set(medio::areaomodu, u"A200"_s);
  row.set(medio::finalValue, 8_g);
  row.setChanged(true);
  EXPECT_EQ(row.student(), u"30111222");
  EXPECT_EQ(row.subject(), u"L123");
  EXPECT_EQ(row.plan(), u"PLAN00000000001");
  EXPECT_EQ(row.rowId(), 4711);
  EXPECT_TRUE(row.changed());
  // Grade texts are parsed into values, and "--" reads as 0.
  EXPECT_EQ(row.value(medio::e1_2), 7_g);
  EXPECT_EQ(row.value(medio::e1_3), 0_g);
  EXPECT_EQ(row.value(medio::eo_c), 7.25_g);
  // A value element's text has no leading padding.
  EXPECT_EQ(row.text(medio::eo_c), u"7.25");

  const MedioValues v = MedioValues::fromRow(row);
  // Under MedioD, "SN" is read as the value 99.
  EXPECT_EQ(v.grades[0][0], 99_g) << "SN is 99 under form D";
  EXPECT_EQ(v.grades[0][1], 7_g);
  EXPECT_EQ(v.otherSchool[0], 7.25_g);
  EXPECT_EQ(v.coloquio, 6.5_g);
  EXPECT_EQ(v.conduct[0], u"MB");
  EXPECT_EQ(v.materia, u"L123");
  EXPECT_EQ(v.definitiva, 8_g);
}

GradeRow medioRow(const QString& subject, const QString& area, const QString& e1_1 = u" 8"_s) {
  GradeRow row(Layout::Medio);
  row.set(element::key, QString(u"30111222" + subject + u"PLAN00000000001"));
  row.set(medio::areaomodu, area);
  row.set(medio::e1_1, e1_1);
  row.set(medio::conduc_1, u"--"_s);
  row.set(medio::notamodu, 6_g);
  row.set(medio::complement, u" 7.00"_s);
  row.set(medio::fechaexa, u"10-12-2024"_s);
  return row;
}

// Rows with a blank or empty area are skipped. Each area code yields one entry: its first letter
// is the type, and "L" plus its digits is the subject, so A200 and M200 both give L200 and R300
// gives L300.
TEST(AreaList, BuiltFromTheSheetsRows) {
  const GradeRows rows{medioRow(u"L200"_s, u"    "_s), medioRow(u"L201"_s, u"A200"_s), medioRow(u"L202"_s, u"M200"_s),
                       medioRow(u"L203"_s, u""_s), medioRow(u"L301"_s, u"R300"_s)};
  const AreaList areas = areaListFromRows(rows);
  ASSERT_EQ(areas.size(), 3);
  EXPECT_EQ(areas.subjects, (QStringList{u"L200"_s, u"L200"_s, u"L300"_s}));
  EXPECT_EQ(areas.types, (QList<QChar>{u'A', u'M', u'R'}));
  // names matches area subjects, not the subjects of the rows that belong to an area.
  EXPECT_TRUE(areas.names(u"L200"_s));
  EXPECT_FALSE(areas.names(u"L201"_s));
  EXPECT_EQ(areas.values[0].grades[0][0], 8_g) << "a component keeps its period grades";
  EXPECT_EQ(areas.values[0].notamodu, 0_g);
  // A module entry keeps only notamodu, complement, fechaexa and the like; its period grades stay
  // zero.
  EXPECT_EQ(areas.values[1].grades[0][0], 0_g) << "a module keeps its five values only";
  EXPECT_EQ(areas.values[1].notamodu, 6_g);
  EXPECT_EQ(areas.values[1].complement, 7_g);
  EXPECT_EQ(areas.values[1].fechaexa, u"10-12-2024");
}

TEST(AreaList, ApplyFunpromeWritesTheDerivedElements) {
  GradeRow row = medioRow(u"L200"_s, u"    "_s);
  Funprome r;
  r.periodText = {u" 7.00"_s, u"S/CLF"_s, u"--.--"_s};
  r.annualText = u" 7.50"_s;
  r.finalText = u" 7.50"_s;
  r.final = 7.5_g;
  // Each text and value of the Funprome result goes to its own medio element.
  applyFunprome(row, r);
  EXPECT_EQ(row.text(medio::periodText1), u" 7.00");
  EXPECT_EQ(row.text(medio::periodText2), u"S/CLF");
  EXPECT_EQ(row.text(medio::periodText3), u"--.--");
  EXPECT_EQ(row.text(medio::annualText), u" 7.50");
  EXPECT_EQ(row.text(medio::finalText), u" 7.50");
  EXPECT_EQ(row.value(medio::finalValue), 7.5_g);
}

// DbTest provides db() for writing and server() for queries.
class MedioRowsTest : public testsupport::DbTest {};

TEST_F(MedioRowsTest, LevelAndModalityRows) {
  db().exec(
      u"INSERT INTO niveles (colegio,codigo,final,p_reinc,s_reinc,t_reinc) VALUES ('0007','M','2024-12-06',15,7.5,5);\n"
      "INSERT INTO modali (colegio,codigo,noredondeo,final) VALUES ('0007','0101',1,0), ('0007','0102',0,1);"_s);
  auto level = server().query(u"SELECT * FROM niveles"_s);
  // levelRowFrom and modalityFrom read only the query's current row.
  const LevelRow l = levelRowFrom(*level);
  EXPECT_EQ(l.final, QDate(2024, 12, 6));
  EXPECT_EQ(l.p_reinc, 15_g);
  EXPECT_EQ(l.s_reinc, 7.5_g);
  EXPECT_EQ(l.t_reinc, 5_g);
  auto modality = server().query(u"SELECT * FROM modali ORDER BY codigo"_s);
  Modality m = modalityFrom(*modality);
  EXPECT_TRUE(m.noredondeo);
  EXPECT_FALSE(m.final);
  // Move on to the modality with code 0102 to read the second row.
  modality->next();
  m = modalityFrom(*modality);
  EXPECT_FALSE(m.noredondeo);
  EXPECT_TRUE(m.final);
}

TEST_F(MedioRowsTest, AreaEntriesAndValuesReadFromStoredRows) {
  db().exec(
      u"INSERT INTO medio (colegio,codigo,curso,materia,c_lectivo,numolet,areaomodu,e1_1,e1_2,conduc_1,"
      "e2_1,conduc_2,e3_1,conduc_3,eo_c,notamodu,coloquio,complement,definitiva,fechaexa) VALUES"
      " ('0007','30111222','PLAN00000000001A1','L200',2024,'N',NULL,9,9,'MB',9,'--',9,'--',0,0,0,0,0,NULL),"
      " ('0007','30111222','PLAN00000000001A1','L201',2024,'N','M200',0,0,'--',0,NULL,0,NULL,0,8,0,0,0,'2024-11-10'),"
      " ('0007','30111222','PLAN00000000001A1','L202',2024,'N','M200',0,0,'AC',0,NULL,0,NULL,0,0,0,0,0,NULL),"
      " ('0007','30111222','PLAN00000000001A1','L203',2024,'N','M200',0,0,'--',0,NULL,0,NULL,0,0,5.5,7.25,0,'2025-02-20');"_s);
  auto q = server().query(u"SELECT * FROM medio ORDER BY materia"_s);
  ASSERT_EQ(q->rowCount(), 4);
  const MedioValues area = MedioValues::fromQuery(*q);
  EXPECT_EQ(area.grades[0][1], 9_g);
  EXPECT_EQ(area.conduct[0], u"MB");
  EXPECT_TRUE(area.areaomodu.trimmed().isEmpty());
  EXPECT_EQ(area.fechaexa, u"  -  -    ");
  q->next();
  AreaList areas;
  while (!q->eof()) CARCARMODUW(areas, *q);
  ASSERT_EQ(areas.size(), 3);
  EXPECT_EQ(areas.values[0].fechaexa, u"10-11-2024");
  EXPECT_EQ(areas.values[2].coloquio, 5.5_g);
  EXPECT_EQ(areas.values[2].complement, 7.25_g);

  Context ctx;
  ctx.CODI_COLEGIO = u"0007"_s;
  // The third module has no notamodu but a complement of 7.25, which the test expects rounded to
  // 7.5. areaDate comes from that module's February date.
  const Funprome r = FUNPROME(ctx, Modality{}, u'T', area, areas, LevelRow{}, u"30111222"_s);
  EXPECT_EQ(r.rule, 4);
  EXPECT_EQ(r.final, 7.5_g) << "the exam-passed module: 7.25 to half points";
  EXPECT_EQ(r.areaDate, u"20-02-2025");
}

}  // namespace
