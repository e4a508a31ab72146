/*
 * Tests the absence-counting rule CUENTAFALTAS against a hand-built catalogue of absence kinds,
 * checking the justified and unjustified totals and the running lists it fills row by row. Further
 * tests show that a recount starts from zero and that it differs from the banded
 * grading::countAbsence count only in who justifies a pooled unit. They also pin the six-wide
 * numberField format. The database tests run the SQL built by SACATRI and SACATIPOFALTA on the
 * server and compare it with termOf and kindLabel. They then check that readAbsenceList, SUMATODO
 * and AbsenceCounter all honour the school-year bound.
 */
#include <gtest/gtest.h>

#include "attendance/counting.h"
#include "database.h"
#include "grading/absences.h"

using namespace attendance;
using namespace grading::literals;
using namespace Qt::StringLiterals;
using grading::AbsenceCatalogue;
using grading::AbsenceKind;
using testsupport::DbTest;

namespace {

// Types: 1 plain, 2 late arrival (three make one unjustified), 3 late
// arrival of the other shift (three make one justified, pools with 2),
// 4 counted after two, 5 class left early (kind 6: never pools), 6
// abandonment, 7 accumulating with no limit, 8 two make one justified.
AbsenceCatalogue table() {
  // Arguments follow the order of the AbsenceKind fields they fill, so each row of the list below
  // reads code, tipofalta, acumula, hastacu, incide, tardjusti, tardacumu, name.
  auto kind = [](int code, int tipofalta, bool acumula, int hastacu, bool incide, bool tardjusti,
                 grading::Hundredths tardacumu, const QString& nombre) {
    AbsenceKind k;
    k.codigo = QString::number(code);
    k.tipofalta = tipofalta;
    k.acumula = acumula;
    k.hastacu = hastacu;
    k.incide = incide;
    k.tardjusti = tardjusti;
    k.tardacumu = tardacumu;
    k.nombre = nombre;
    return k;
  };
  AbsenceCatalogue t;
  t.withTotals = true;
  t.kinds = {kind(1, 1, false, 0, false, false, 0_g, u"Ausente"_s),
             kind(2, 3, true, 3, false, false, 1_g, u"Tarde"_s),
             kind(3, 4, true, 3, false, true, 1_g, u"Tarde CT"_s),
             kind(4, 5, true, 2, true, false, 0_g, u"Ed. Física"_s),
             kind(5, 6, true, 3, false, false, 0.5_g, u"Retiro"_s),
             kind(6, 1, false, 0, false, false, 0_g, u"ABANDONO DE CURSADO"_s),
             kind(7, 3, true, 0, false, false, 1_g, u"Sin tope"_s),
             kind(8, 3, true, 2, false, true, 1_g, u"Tarde justificable"_s)};
  return t;
}

struct Row {
  int code;
  grading::Hundredths amount;
  bool justified;
};

// Row ids start at 101 and rise in input order, so each row has a distinct id and its position can
// be found again, as indexOf does in the recount test (the third row gets 103 and index 2).
std::vector<ListedAbsence> listed(const std::vector<Row>& rows) {
  std::vector<ListedAbsence> out;
  qlonglong id = 100;
  for (const Row& r : rows) {
    ListedAbsence a;
    a.sql_rowid = ++id;
    a.codi_falta = QString::number(r.code);
    a.cantidad = r.amount;
    a.justifica = r.justified;
    out.push_back(a);
  }
  return out;
}

// The expected running entries are six-wide numberField strings of the running total after each
// row.
struct CountCase {
  const char* what;
  std::vector<Row> rows;
  grading::Hundredths justified, unjustified;
  QStringList running;
};

TEST(CountingRule, TotalsAndRunningListsThroughCUENTAFALTAS) {
  // late is flagged justified, yet three of them give one unjustified unit, which shows that the
  // type's tardjusti decides and the row's flag does not. early is kind 5, whose tipofalta is 6.
  const Row late{2, 0_g, true}, lateOther{3, 0_g, false}, early{5, 0_g, false};
  const std::vector<CountCase> cases{
      {"plain justified and unjustified", {{1, 1_g, true}, {1, 0.5_g, false}}, 1_g, 0.5_g, {u"  1.00"_s, u"  1.50"_s}},
      {"abandonment counts nothing", {{6, 99_g, false}, {1, 1_g, false}}, 0_g, 1_g, {u"  0.00"_s, u"  1.00"_s}},
      {"three late arrivals: one unjustified by the type", {late, late, late}, 0_g, 1_g,
       {u"  0.00"_s, u"  0.00"_s, u"  1.00"_s}},
      {"two of a justifiable type: one justified", {{8, 0_g, false}, {8, 0_g, false}}, 1_g, 0_g,
       {u"  0.00"_s, u"  1.00"_s}},
      {"counted after two", {{4, 1_g, false}, {4, 1_g, false}, {4, 1_g, true}}, 1_g, 0_g,
       {u"  0.00"_s, u"  0.00"_s, u"  1.00"_s}},
      {"kinds 3 and 4 pool: the unit goes to the third arrival's type", {late, lateOther, late}, 0_g, 1_g,
       {u"  0.00"_s, u"  0.00"_s, u"  1.00"_s}},
      {"pooled onto the justifiable type", {lateOther, late, lateOther}, 1_g, 0_g,
       {u"  0.00"_s, u"  0.00"_s, u"  1.00"_s}},
      {"kind 6 does not pool with late arrivals", {early, late, early, early}, 0_g, 0.5_g,
       {u"  0.00"_s, u"  0.00"_s, u"  0.00"_s, u"  0.50"_s}},
      {"no limit never converts", {{7, 0_g, false}, {7, 0_g, false}, {7, 0_g, false}}, 0_g, 0_g,
       {u"  0.00"_s, u"  0.00"_s, u"  0.00"_s}},
      {"a code missing from the catalogue counts as plain", {{42, 2_g, true}}, 2_g, 0_g, {u"  2.00"_s}},
  };
  // Worked case, "kind 6 does not pool": early, late, early, early. The single late never reaches
  // its limit of three, and the third early reaches kind 5's limit and adds its tardacumu of 0.5
  // unjustified, giving running totals of 0, 0, 0 and 0.50.
  for (const CountCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own catalogue, so no case depends on the count that ran before it.
    AbsenceCatalogue t = table();
    RunningLists lists;
    const AbsenceTotals totals = CUENTAFALTAS(listed(c.rows), t, &lists);
    EXPECT_EQ(totals.justified, c.justified);
    EXPECT_EQ(totals.unjustified, c.unjustified);
    EXPECT_EQ(lists.totals, c.running);
    // rowIds gets one entry per listed row, even for rows that add nothing to the totals.
    EXPECT_EQ(lists.rowIds.size(), qsizetype(c.rows.size()));
  }
}

// Worked example: two kind-2 rows and one unknown code 42 worth 1. Counted fresh, the two late
// arrivals stay below three and only the 1 counts. If the first count's counters carried over, the
// fourth late arrival would complete a unit and give a total of 2.
TEST(CountingRule, RecountStartsAfreshAndNamesEachRow) {
  AbsenceCatalogue t = table();
  const auto rows = listed({{2, 0_g, false}, {2, 0_g, false}, {42, 1_g, false}});
  CUENTAFALTAS(rows, t);
  RunningLists lists;
  const AbsenceTotals again = CUENTAFALTAS(rows, t, &lists);
  EXPECT_EQ(again.total(), 1_g) << "counters of the first count must not carry over";
  // An unknown code gets an empty name, not a placeholder.
  EXPECT_EQ(lists.names, (QStringList{u"Tarde"_s, u"Tarde"_s, QString()}));
  EXPECT_EQ(lists.indexOf(rows[2].sql_rowid), 2);
}

// Three rows all flagged justified: late, lateOther, late. The screen count gives the pooled unit
// to the third row's type (kind 2, tardjusti false), so it is unjustified. With
// PooledJustification::ByAbsence the third row's own flag makes it justified, but both counts must
// still total 1.
TEST(CountingRule, DiffersFromTheBandedCountOnlyByWhoJustifiesPooledUnits) {
  const std::vector<Row> rows{{2, 0_g, true}, {3, 0_g, true}, {2, 0_g, true}};
  AbsenceCatalogue t = table();
  const AbsenceTotals screen = CUENTAFALTAS(listed(rows), t);
  EXPECT_EQ(screen.unjustified, 1_g) << "by the type's tardjusti";

  grading::LevelRow level;
  level.p_reinc = 50_g;
  grading::AbsenceBands bands(level);
  AbsenceCatalogue banded = table();
  for (const Row& r : rows) {
    const auto counted = grading::countAbsence(banded, QString::number(r.code), r.amount, r.justified,
                                               grading::PooledJustification::ByAbsence);
    if (counted) bands.put(counted->amount, counted->justified);
  }
  EXPECT_EQ(bands.total(), screen.total());
  EXPECT_EQ(bands.justified(0), 1_g) << "by the absence being applied";
}

// Two decimals, right-aligned to a width of six by default; the second argument sets the width,
// and 123.25 exactly fills six.
TEST(CountingRule, NumberFieldsAreSixWide) {
  EXPECT_EQ(numberField(0_g), u"  0.00");
  EXPECT_EQ(numberField(12.5_g), u" 12.50");
  EXPECT_EQ(numberField(123.25_g), u"123.25");
  EXPECT_EQ(numberField(8_g, 5), u" 8.00");
}

// Builds a level record with three term-end dates; a null QDate leaves that date unset.
kit::db::Record level(const QString& letter, const QDate& fin1, const QDate& fin2, const QDate& fin3) {
  return kit::db::Record::make({{u"codigo"_s, letter}, {u"fin_1"_s, fin1}, {u"fin_2"_s, fin2}, {u"fin_3"_s, fin3}});
}

class CountingDbTest : public DbTest {};

// Each level and day is evaluated by the server's SACATRI expression over a one-row table aliased
// x and must match termOf. The days are one before every end date, each end date and the day after
// each.
TEST_F(CountingDbTest, TermAndKindLabelOnTheServerAgreeWithTheirTwins) {
  const QDate f1(2026, 7, 10), f2(2026, 9, 30), f3(2026, 11, 20);
  const std::vector<kit::db::Record> levels{
      level(u"I"_s, f1, f2, f3),       level(u"I"_s, QDate(), f2, f3), level(u"P"_s, f1, f2, f3),
      level(u"P"_s, f1, f2, QDate()),  level(u"M"_s, f1, QDate(), f3), level(u"M"_s, QDate(), QDate(), QDate()),
      level(u"T"_s, f1, f2, f3)};
  const std::vector<QDate> days{QDate(2026, 3, 1), f1, f1.addDays(1), f2, f2.addDays(1), f3, f3.addDays(1)};
  for (const auto& lv : levels) {
    for (const QDate& day : days) {
      const QString sql = u"SELECT " + SACATRI(u"x"_s, lv) + u" FROM (SELECT DATE '" + day.toString(u"yyyy-MM-dd"_s) +
                          u"' AS fecha) x";
      SCOPED_TRACE(QString(lv.value(u"codigo"_s).toString() + u' ' + day.toString(Qt::ISODate)).toStdString());
      EXPECT_EQ(db().text(sql).toInt(), termOf(day, lv));
    }
  }
  // An end date still belongs to its own term, and the day after it starts the next one.
  EXPECT_EQ(termOf(f1, levels[0]), 1);
  EXPECT_EQ(termOf(f1.addDays(1), levels[0]), 2);
  EXPECT_EQ(termOf(f2.addDays(1), levels[3]), 4) << "an unset fin_3 is never met";

  for (int kind = 0; kind <= 8; ++kind) {
    const QString sql = u"SELECT " + SACATIPOFALTA(u"x"_s) + u" FROM (SELECT " + QString::number(kind) +
                        u" AS tipofalta) x";
    EXPECT_EQ(db().text(sql), kindLabel(kind)) << kind;
  }
  EXPECT_EQ(kindLabel(7), u"Otras novedades");
}

// Seeds four absences for one student: one from the previous year, one on the first day of 2026,
// one in subject 013, and one at another school, which no query here returns.
TEST_F(CountingDbTest, APreviousYearsAbsenceIsNeitherListedNorCounted) {
  db().exec(
      u"INSERT INTO t_faltas (colegio,codigo,nombre,tipofalta,cantidad) VALUES ('0007',1,'Ausente',1,1);\n"
      "INSERT INTO ausentes (colegio,codigo,fecha,tipofalta,codi_falta,cantidad,justifica,motivo) VALUES"
      " ('0007','30111222','2025-12-31',1,1,1,0,'(012) MATEM'),"
      " ('0007','30111222','2026-01-01',1,1,1,1,'(012) MATEM'),"
      " ('0007','30111222','2026-05-04',1,1,1,0,'(013) LENGUA'),"
      " ('0008','30111222','2026-05-04',1,1,1,0,NULL);"_s);
  const auto lv = level(u"P"_s, QDate(2026, 5, 1), QDate(), QDate());
  std::vector<ListedAbsence> rows;
  ASSERT_TRUE(readAbsenceList(server(), u"0007"_s, u"30111222"_s, 2026, lv, QString(), rows));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].fecha, QDate(2026, 1, 1));
  // May 4 falls after fin_1 (May 1), and because fin_2 and fin_3 are unset the row lands in term
  // 4.
  EXPECT_EQ(rows[1].term, 4) << "after fin_1 with fin_2 and fin_3 unset";
  EXPECT_EQ(rows[1].kindText, u"Ausente (TURNO)");
  // Filtering by 013 drops the first-of-year row, whose motivo names subject 012.
  ASSERT_TRUE(readAbsenceList(server(), u"0007"_s, u"30111222"_s, 2026, lv, u"013"_s, rows));
  ASSERT_EQ(rows.size(), 1u) << "a subject keeps its own rows";
  ASSERT_TRUE(readAbsenceList(server(), u"0007"_s, u"30111222"_s, 0, lv, QString(), rows));
  EXPECT_EQ(rows.size(), 3u) << "no school year: no bound";

  grading::Context ctx;
  ctx.CODI_COLEGIO = u"0007"_s;
  ctx.FECHASIS = QDate(2026, 6, 1);
  ctx.C_LECTIVO = 2026;
  grading::LevelRow bands;
  bands.p_reinc = 50_g;
  AbsenceCatalogue catalogue;
  ASSERT_TRUE(grading::CAR_TFALTA(server(), ctx.CODI_COLEGIO, catalogue, false));
  // A copy is counted each time, so the second SUMATODO does not start from counters left by the
  // first.
  AbsenceCatalogue fresh = catalogue;
  EXPECT_EQ(grading::SUMATODO(server(), ctx, bands, u"30111222"_s, fresh, ctx.FECHASIS), 2_g);
  grading::AbsenceCounter counter(server(), ctx, bands);
  counter.prefetch({u"30111222"_s});
  EXPECT_EQ(counter(u"30111222"_s), 2_g) << "the grade book's count keeps the year too";
  ctx.C_LECTIVO = 0;
  fresh = catalogue;
  EXPECT_EQ(grading::SUMATODO(server(), ctx, bands, u"30111222"_s, fresh, ctx.FECHASIS), 3_g);
}

}  // namespace
