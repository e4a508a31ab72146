/*
 * Tests how absences are counted. CAR_TFALTA loads a school's absence kinds, and SUMATODO with
 * AbsenceBands sums a student's absences into three bands capped by the level's thresholds.
 * countAbsence turns accumulating kinds, such as late arrivals, into whole absences, and
 * AbsenceCounter reads a whole sheet's absences ahead. TIPOS_DE_ASISTENCIA gives each school's
 * attendance texts. The fixture fills t_faltas with six kinds for school 0007 and one for 0008.
 * Each test inserts ausentes rows under its own student codes, so one test's rows never enter
 * another student's count.
 */
#include <gtest/gtest.h>

#include "database.h"
#include "grading/absences.h"
#include "grading/averages.h"
#include "fixtures.h"

using namespace grading;
using namespace grading::literals;
using namespace Qt::StringLiterals;
using testsupport::DbTest;

namespace {

class AbsenceTest : public DbTest {
 protected:
  // With thresholds 10, 5 and 5 the bands hold at most 20 in all. That is why 25 plain absences
  // count 20 further down.
  void SetUp() override {
    DbTest::SetUp();
    // t_faltas rows are keyed by this code. The single 0008 row lets the catalogue test show that
    // only one school's kinds are read.
    ctx.CODI_COLEGIO = u"0007"_s;
    ctx.FECHASIS = QDate(2024, 11, 20);
    level.p_reinc = 10_g;
    level.s_reinc = 5_g;
    level.t_reinc = 5_g;
    // Kinds: 1 plain absence, 2 late arrival (three make one), 3 and 4 pooled
    // late arrivals, 5 physical education counted after two, 6 abandonment.
    db().exec(
        u"INSERT INTO t_faltas (colegio,codigo,nombre,tipofalta,cantidad,acumula,hastacu,incide,tardjusti,tardacumu) VALUES"
        " ('0007',1,'Ausente',1,1,0,0,0,0,0),"
        " ('0007',2,'Llegada tarde',3,0,1,3,0,0,1),"
        " ('0007',3,'Tarde turno',1,0,1,4,0,1,1),"
        " ('0007',4,'Tarde contraturno',3,0,1,4,0,0,1),"
        " ('0007',5,'Educacion fisica',5,1,1,2,1,0,0),"
        " ('0007',6,'ABANDONO DE CURSADO',1,99,0,0,0,0,0),"
        " ('0008',1,'Otra escuela',1,1,0,0,0,0,0);"_s);
  }

  // Absences of one student, one a day from 1 March, in the given kinds and amounts.
  void absences(const QString& student, const std::vector<std::tuple<int, QString, bool>>& rows,
                const QString& school = u"0007"_s) {
    // Each row becomes one tuple of one multi-row INSERT. The amount goes in unquoted, so a string
    // such as 9.5 is stored as a number.
    QStringList values;
    // Each row is one day after the last, so a limit date cuts the list by position: the fifth row
    // falls on 5 March.
    QDate day(2024, 3, 1);
    for (const auto& [kind, amount, justified] : rows) {
      values << u"('%1','%2','%3',%4,%5,%6)"_s.arg(school, student, day.toString(u"yyyy-MM-dd"_s))
                    .arg(kind)
                    .arg(amount)
                    .arg(justified ? 1 : 0);
      day = day.addDays(1);
    }
    db().exec(u"INSERT INTO ausentes (colegio,codigo,fecha,codi_falta,cantidad,justifica) VALUES " +
              values.join(u',') + u';');
  }

  // The catalogue is loaded again on each call, so accumulation counters start from zero and
  // earlier calls cannot carry arrivals over. The last argument of CAR_TFALTA sets withTotals, as
  // the catalogue test checks. The default limit is the context's FECHASIS date.
  Hundredths count(const QString& student, QDate limit = QDate(2024, 11, 20)) {
    AbsenceCatalogue catalogue;
    EXPECT_TRUE(CAR_TFALTA(server(), ctx.CODI_COLEGIO, catalogue, false));
    return SUMATODO(server(), ctx, level, student, catalogue, limit);
  }

  Context ctx;
  LevelRow level;
};

// Builds n identical rows, to be spliced together for mixed sequences.
std::vector<std::tuple<int, QString, bool>> times(int n, int kind, const QString& amount = u"1"_s, bool justified = false) {
  return std::vector<std::tuple<int, QString, bool>>(size_t(n), {kind, amount, justified});
}

// Expects exactly one statement and the six 0007 kinds in code order, so index 1 is code 2. find
// answers with an index, or -1 for an unknown code.
TEST_F(AbsenceTest, CatalogueOfTheSchoolInCodeOrder) {
  AbsenceCatalogue catalogue;
  server().resetStatementCount();
  ASSERT_TRUE(CAR_TFALTA(server(), u"0007"_s, catalogue, true));
  EXPECT_EQ(server().statementCount(), 1u);
  ASSERT_EQ(catalogue.kinds.size(), 6u);
  EXPECT_TRUE(catalogue.withTotals);
  const AbsenceKind& late = catalogue.kinds[1];
  EXPECT_EQ(late.codigo, u"2");
  EXPECT_EQ(late.nombre, u"Llegada tarde");
  EXPECT_TRUE(late.acumula);
  EXPECT_EQ(late.hastacu, 3);
  EXPECT_FALSE(late.incide);
  EXPECT_EQ(late.tipofalta, 3);
  EXPECT_EQ(late.tardacumu, 1_g);
  EXPECT_EQ(late.counter, 0);
  EXPECT_EQ(late.justified, 0_g);
  EXPECT_TRUE(catalogue.kinds[2].tardjusti);
  EXPECT_TRUE(catalogue.kinds[4].incide);
  EXPECT_EQ(catalogue.find(u"5"_s), 4);
  EXPECT_EQ(catalogue.find(u"9"_s), -1);

  AbsenceCatalogue quoted;
  // The quoted school code matches no row. This shows the code reaches the query as a bound value
  // and not as SQL text.
  CAR_TFALTA(server(), u"0' OR '1'='1"_s, quoted, false);
  EXPECT_TRUE(quoted.kinds.empty()) << "the school code is a value, never SQL";
}

// Each amount goes whole into the band its running total falls in, against cumulative limits 10,
// 15 and 20. For student 2 the running total is 9.5, below 10, so the justified 2 lands entirely
// in band 1, giving 11.5.
TEST_F(AbsenceTest, ThreeBandsStopAtTheThirdThreshold) {
  absences(u"00000001"_s, times(25, 1));
  EXPECT_EQ(count(u"00000001"_s), 20_g) << "the 21st and later are not counted";
  absences(u"00000002"_s, {{1, u"9.5"_s, false}, {1, u"2"_s, true}});
  EXPECT_EQ(count(u"00000002"_s), 11.5_g) << "an amount is not split at a band edge";
  level = LevelRow{};
  EXPECT_EQ(count(u"00000001"_s), 0_g) << "thresholds all 0 count nothing";
}

// Cumulative limits here are 2, 4 and 6, and each put is judged by the running total over both
// justified and unjustified amounts. The totals before each put are 0, 1.5, 3, 4.5 and 6. They
// pick bands 1, 1, 2 and 3, and the last put is dropped at 6.
TEST(AbsenceBands, JustifiedAndUnjustifiedShareTheBandSums) {
  LevelRow level;
  level.p_reinc = 2_g;
  level.s_reinc = 2_g;
  level.t_reinc = 2_g;
  AbsenceBands bands(level);
  bands.put(1.5_g, true);
  bands.put(1.5_g, false);  // band 1 is at 1.5, below 2: still band 1
  bands.put(1.5_g, true);   // band 2
  bands.put(1.5_g, false);  // bands 1 and 2 at 4.5: band 3
  bands.put(1.5_g, true);   // dropped
  EXPECT_EQ(bands.justified(0), 1.5_g);
  EXPECT_EQ(bands.unjustified(0), 1.5_g);
  EXPECT_EQ(bands.justified(1), 1.5_g);
  EXPECT_EQ(bands.unjustified(1), 0_g);
  EXPECT_EQ(bands.unjustified(2), 1.5_g);
  EXPECT_EQ(bands.justified(2), 0_g);
  EXPECT_EQ(bands.total(), 6_g);
}

// Kind 2 counts one absence per three arrivals, so 8 arrivals give 2 with two left over. Kind 5
// (hastacu 2, incide) counts nothing for its first two rows, then each row in full. An amount of
// 99 counts zero.
TEST_F(AbsenceTest, KindsThatAccumulate) {
  absences(u"00000003"_s, times(3, 2));
  EXPECT_EQ(count(u"00000003"_s), 1_g) << "three late arrivals make one absence";
  absences(u"00000004"_s, times(8, 2));
  EXPECT_EQ(count(u"00000004"_s), 2_g) << "the counter starts again after each";
  absences(u"00000005"_s, {{3, u"0"_s, false}, {4, u"0"_s, false}, {3, u"0"_s, false}, {4, u"0"_s, false}});
  EXPECT_EQ(count(u"00000005"_s), 1_g) << "groups 1 and 3 pool: the fourth makes one";
  absences(u"00000006"_s, times(7, 4, u"0"_s));
  EXPECT_EQ(count(u"00000006"_s), 1_g) << "its own limit of 4, the three after it wait";
  absences(u"00000007"_s, times(4, 5));
  EXPECT_EQ(count(u"00000007"_s), 2_g) << "counted in full after two";
  absences(u"00000008"_s, {{6, u"99"_s, false}, {1, u"1"_s, false}});
  EXPECT_EQ(count(u"00000008"_s), 1_g) << "an abandonment row counts 0";
  absences(u"00000009"_s, {{9, u"1"_s, false}, {9, u"99"_s, false}, {1, u"1"_s, false}});
  EXPECT_EQ(count(u"00000009"_s), 2_g) << "a kind missing from the catalogue counts as a plain absence";
}

// Cumulative limits are 3, 5 and 6. The rows dated up to 5 March are the two plain absences and
// three late arrivals, which make 3. Rows of school 0008 are ignored, and an invalid date reads no
// rows at all.
TEST_F(AbsenceTest, ReincorporationThresholdsWithMixedKinds) {
  level.p_reinc = 3_g;
  level.s_reinc = 2_g;
  level.t_reinc = 1_g;
  // 2 plain, 3 late (1), 2 physical education (0), 2 more (2), 4 pooled (1), 2 plain:
  // 2, 3, 3, 5, 6 and then nothing, at 6 = 3 + 2 + 1.
  std::vector<std::tuple<int, QString, bool>> rows = times(2, 1);
  // The four physical education rows are justified. They still fill bands, because bands count
  // justified and unjustified amounts together.
  for (const auto& part : {times(3, 2, u"0"_s), times(4, 5, u"1"_s, true), times(2, 3, u"0"_s), times(2, 4, u"0"_s),
                           times(2, 1)})
    rows.insert(rows.end(), part.begin(), part.end());
  absences(u"00000010"_s, rows);
  EXPECT_EQ(count(u"00000010"_s), 6_g);
  EXPECT_EQ(count(u"00000010"_s, QDate(2024, 3, 5)), 3_g) << "up to the date: 2 plain and 1 from late arrivals";
  absences(u"00000010"_s, times(3, 1), u"0008"_s);
  EXPECT_EQ(count(u"00000010"_s, QDate(2024, 3, 5)), 3_g) << "another school's absences";
  EXPECT_EQ(count(u"00000010"_s, QDate()), 0_g) << "no date, nothing read";
}

// prefetch reads every listed student's absences in one statement, and the catalogue takes a
// second. The repeated 00000011 is read once, and 00000013 has no rows, so it gives 0 without
// another query. Student 00000014 was not prefetched, so asking for it costs one more statement.
TEST_F(AbsenceTest, CounterReadsOnceForAWholeSheet) {
  absences(u"00000011"_s, times(12, 1));
  absences(u"00000012"_s, times(3, 2));
  const QStringList sheet{u"00000011"_s, u"00000012"_s, u"00000013"_s, u"00000011"_s};
  server().resetStatementCount();
  // The counter keeps the level it is built with. A changed threshold therefore needs a new
  // counter, as in the next test.
  AbsenceCounter counter(server(), ctx, level);
  counter.prefetch(sheet);
  EXPECT_EQ(counter(u"00000011"_s), 12_g);
  EXPECT_EQ(counter(u"00000012"_s), 1_g);
  EXPECT_EQ(counter(u"00000013"_s), 0_g);
  EXPECT_EQ(counter(u"00000011"_s), 12_g) << "each count starts from fresh counters";
  EXPECT_EQ(server().statementCount(), 2u) << "the absences of the sheet and the catalogue";
  EXPECT_EQ(counter(u"00000014"_s), 0_g);
  EXPECT_EQ(server().statementCount(), 3u) << "a student not fetched is read alone";
  EXPECT_EQ(count(u"00000011"_s), 12_g);
}

// Form E compares the absence count with p_reinc alone. 11 over 10 zeroes the annual and final
// values, while a student with no rows gets the mean of 8 and 9, which is 8.5.
TEST_F(AbsenceTest, StagesFormComparesTheCountWithTheFirstThreshold) {
  absences(u"00000015"_s, times(11, 1));
  AbsenceCounter counter(server(), ctx, level);
  const gradingtest::Medio row = gradingtest::Medio().period(1, {8, 8}).period(2, {9});
  Funprome r = FUNPROME(ctx, Modality{}, u'E', row, AreaList{}, level, u"00000015"_s, std::ref(counter));
  EXPECT_EQ(r.annual, 0_g) << "11 absences over a threshold of 10";
  EXPECT_EQ(r.final, 0_g);
  r = FUNPROME(ctx, Modality{}, u'E', row, AreaList{}, level, u"00000016"_s, std::ref(counter));
  EXPECT_EQ(r.annual, 8.5_g);
  EXPECT_EQ(r.final, 8.5_g);
  level.p_reinc = 11_g;
  // A fresh counter is built because the threshold is now 11, and a count equal to it still
  // passes.
  AbsenceCounter atLimit(server(), ctx, level);
  r = FUNPROME(ctx, Modality{}, u'E', row, AreaList{}, level, u"00000015"_s, std::ref(atLimit));
  EXPECT_EQ(r.final, 8.5_g) << "at the threshold is within it";
}

// A late-arrival kind: `hastacu` arrivals make one absence.
AbsenceKind lateKind(const QString& codigo, int tipofalta, int hastacu, bool tardjusti = false) {
  // Builds a kind that accumulates with tardacumu 1, matching what the catalogue test reads for
  // code 2. tardjusti decides whether the converted units are justified when
  // PooledJustification::ByKind is used.
  AbsenceKind late;
  late.codigo = codigo;
  late.acumula = true;
  late.hastacu = hastacu;
  late.tipofalta = tipofalta;
  late.tardjusti = tardjusti;
  late.tardacumu = 1_g;
  return late;
}

// Arrivals of codes 3 and 4 feed one shared count of three. The third arrival (code 3, index 0)
// yields a unjustified unit because kind 3 lacks tardjusti. The sixth arrival (code 4, index 1)
// yields a justified one. Both counters are back at zero after each unit.
TEST(AbsenceCounting, AttendanceTotalsJustifyPooledUnitsByTheKind) {
  AbsenceCatalogue catalogue;
  const AbsenceKind late = lateKind(u"3"_s, 3, 3);
  const AbsenceKind other = lateKind(u"4"_s, 4, 3, true);
  catalogue.kinds = {late, other};
  // Alternating late arrivals of two pooled kinds: one unit per three arrivals,
  // for the kind of the third arrival.
  const std::pair<const char16_t*, bool> arrivals[] = {{u"3", false}, {u"4", false}, {u"3", false},
                                                       {u"4", false}, {u"3", false}, {u"4", false}};
  std::vector<std::optional<CountedAbsence>> counted;
  for (const auto& [code, justified] : arrivals)
    counted.push_back(countAbsence(catalogue, QString::fromUtf16(code), 0_g, justified, PooledJustification::ByKind));
  ASSERT_EQ(counted.size(), 6u);
  EXPECT_FALSE(counted[0] || counted[1] || counted[3] || counted[4]);
  ASSERT_TRUE(counted[2]);
  EXPECT_EQ(counted[2]->amount, 1_g);
  EXPECT_EQ(counted[2]->kind, 0);
  EXPECT_FALSE(counted[2]->justified) << "kind 3 does not justify";
  ASSERT_TRUE(counted[5]);
  EXPECT_EQ(counted[5]->kind, 1);
  EXPECT_TRUE(counted[5]->justified) << "kind 4 justifies its converted units";
  EXPECT_EQ(catalogue.kinds[0].counter + catalogue.kinds[1].counter, 0);

  // The banded count takes the justification of the absence instead.
  AbsenceCatalogue again{{late, other}, false};
  // With ByAbsence the unit copies the justified flag of the arrival that completes it, whatever
  // tardjusti says.
  countAbsence(again, u"3"_s, 0_g, true, PooledJustification::ByAbsence);
  countAbsence(again, u"4"_s, 0_g, true, PooledJustification::ByAbsence);
  const auto unit = countAbsence(again, u"3"_s, 0_g, true, PooledJustification::ByAbsence);
  ASSERT_TRUE(unit);
  EXPECT_TRUE(unit->justified);
}

// The running totals 0, 0, 1 show the unit appears only on the third arrival. A kind with incide
// and hastacu 2 returns nothing for two calls, then the amount with the absence's own flag. A
// plain kind maps 99 to 0 and keeps 0.5. An unknown code answers kind -1 and keeps the amount and
// flag given.
TEST(AbsenceCounting, OneKindAlone) {
  AbsenceCatalogue catalogue{{lateKind(u"2"_s, 3, 3)}, true};
  QStringList running;
  Hundredths total;
  for (int i = 0; i < 3; ++i) {
    if (auto c = countAbsence(catalogue, u"2"_s, 0_g, false, PooledJustification::ByKind)) {
      EXPECT_FALSE(c->justified);
      total += c->amount;
    }
    running << total.toString();
  }
  EXPECT_EQ(running, (QStringList{u"0.00"_s, u"0.00"_s, u"1.00"_s}));

  AbsenceKind full;
  full.codigo = u"5"_s;
  full.acumula = true;
  full.incide = true;
  full.hastacu = 2;
  AbsenceCatalogue afterLimit{{full}, true};
  EXPECT_FALSE(countAbsence(afterLimit, u"5"_s, 1_g, false, PooledJustification::ByKind));
  EXPECT_FALSE(countAbsence(afterLimit, u"5"_s, 1_g, false, PooledJustification::ByKind));
  const auto third = countAbsence(afterLimit, u"5"_s, 1_g, true, PooledJustification::ByKind);
  ASSERT_TRUE(third);
  EXPECT_EQ(third->amount, 1_g);
  EXPECT_TRUE(third->justified) << "by the absence";

  AbsenceKind plain;
  plain.codigo = u"1"_s;
  AbsenceCatalogue plainOnly{{plain}, true};
  EXPECT_EQ(countAbsence(plainOnly, u"1"_s, 99_g, false, PooledJustification::ByKind)->amount, 0_g);
  EXPECT_EQ(countAbsence(plainOnly, u"1"_s, 0.5_g, false, PooledJustification::ByKind)->amount, 0.5_g);
  const auto missing = countAbsence(plainOnly, u"7"_s, 2_g, true, PooledJustification::ByKind);
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->kind, -1);
  EXPECT_EQ(missing->amount, 2_g);
  EXPECT_TRUE(missing->justified);
}

// Each school has its own list of texts, and indexes differ: 0003 answers for 0 but not 5, while
// 0044 answers for 5. Both lists hold five texts. A school without a list, or an index out of
// range such as 6 or -1, gives an empty string.
TEST(AttendanceOptions, BySchool) {
  EXPECT_EQ(TIPOS_DE_ASISTENCIA(u"0044"_s, 4), u"Asistió el 65% de Clases (Comp.Laboral Salud)");
  EXPECT_EQ(TIPOS_DE_ASISTENCIA(u"0044"_s, 5), u"No cumplió % de Asistencia (Libre)");
  EXPECT_EQ(TIPOS_DE_ASISTENCIA(u"0003"_s, 0), u"Ninguna OPCIÓN");
  EXPECT_EQ(TIPOS_DE_ASISTENCIA(u"0003"_s, 3), u"Asistió el 60% de Clases (Comp.Laboral)");
  EXPECT_EQ(TIPOS_DE_ASISTENCIA(u"0003"_s, 5), QString());
  for (const QString& school : {u"0016"_s, u"0034"_s, u"0094"_s, u"0035"_s, u"0054"_s, u"0055"_s, u"0085"_s, u"0087"_s})
    EXPECT_EQ(TIPOS_DE_ASISTENCIA(school, 3), u"Asistió entre 50y70% de Clases (Comp.Laboral)") << school.toStdString();
  EXPECT_EQ(TIPOS_DE_ASISTENCIA(u"0044"_s).size(), 5);
  EXPECT_EQ(TIPOS_DE_ASISTENCIA(u"0003"_s).size(), 5);
  EXPECT_TRUE(TIPOS_DE_ASISTENCIA(u"0001"_s).isEmpty());
  EXPECT_EQ(TIPOS_DE_ASISTENCIA(u"0001"_s, 1), QString());
  EXPECT_EQ(TIPOS_DE_ASISTENCIA(u"0044"_s, 6), QString());
  EXPECT_EQ(TIPOS_DE_ASISTENCIA(u"0044"_s, -1), QString());
}

}  // namespace
