// The exam-record screen's lists against the real server: the teacher's
// posts, the schools and levels, the periods of the chosen entry and the
// acts kept for the teacher.
#include <gtest/gtest.h>

#include "exams/acts.h"
#include "fixture.h"
#include "shell/state.h"

using namespace Qt::StringLiterals;

namespace examstest {
namespace {

// Acts adds row-writing helpers on top of ExamTest for kSchool and kTeacher, so each test states
// only the rows that differ from a common exam setup.
class Acts : public ExamTest {
 protected:
  // Writes three cargosnd posts and three cargos posts. PositionsAndSchoolLevels expects
  // readPositions to drop the 0301M0002P00 post, the cargos post with a fechabaja, and the cargos
  // post that cargosnd already holds. Only the 203 post from cargos is added to the result.
  void posts() {
    for (const auto& [curso, materia] :
         {std::pair{u"0101M0003M00"_s, u"201"_s}, std::pair{u"0101N0004T00"_s, u"302"_s},
          std::pair{u"0301M0002P00"_s, u"101"_s}})
      insert(
          u"cargosnd"_s,
          {{u"colegio"_s, kSchool}, {u"codigo"_s, kTeacher}, {u"curso"_s, curso}, {u"materia"_s, materia}});
    insert(u"cargos"_s,
           {{u"colegio"_s, kSchool}, {u"codigo"_s, kTeacher}, {u"clave"_s, u"L201T000101M0003M00"_s}});
    insert(u"cargos"_s,
           {{u"colegio"_s, kSchool}, {u"codigo"_s, kTeacher}, {u"clave"_s, u"L203I000101M0003M00"_s}});
    insert(u"cargos"_s, {{u"colegio"_s, kSchool},
                         {u"codigo"_s, kTeacher},
                         {u"clave"_s, u"L204S000102M0003M00"_s},
                         {u"fechabaja"_s, QDate(2026, 6, 30)}});
  }
  // Writes one turnexa row and returns what insert returns. c_lectivo follows clectivo when year
  // is 0, so only a period held in a later calendar year needs year, like FEBRERO 2027 below.
  qlonglong period(const QString& school, QChar level, int clectivo, int turno, const QString& name,
                   int orden, const QDate& from, const QDate& to, int year = 0) {
    return insert(u"turnexa"_s, {{u"colegio"_s, school},
                                 {u"nivel"_s, QString(level)},
                                 {u"clectivo"_s, clectivo},
                                 {u"c_lectivo"_s, year ? year : clectivo},
                                 {u"turno"_s, turno},
                                 {u"nombre"_s, name},
                                 {u"orden"_s, orden},
                                 {u"fecha_de"_s, from},
                                 {u"fecha_ha"_s, to}});
  }
  // Starts from one actas row that matches the DICIEMBRE period and the 0101M0003M00 course. Every
  // key in more replaces the base value, so act(104, {{turnoexa, 12026}}) differs only in its
  // period.
  qlonglong act(int nroacta, const QVariantMap& more = {}) {
    QVariantMap a{{u"colegio"_s, kSchool},    {u"c_lectivo"_s, kYear},
                  {u"turnoexa"_s, 22026},     {u"curso"_s, u"0001010003M000001M"_s},
                  {u"materia"_s, u"L201"_s},  {u"nroacta"_s, nroacta},
                  {u"condicion"_s, u"REG."_s}};
    for (auto it = more.begin(); it != more.end(); ++it) a[it.key()] = it.value();
    return insert(u"actas"_s, a);
  }
  // Keeps the order the list came in, so a comparison checks both which acts were read and how
  // they are sorted.
  static QList<int> numbers(const exams::ActList& acts) {
    QList<int> n;
    for (const auto& a : acts) n << a.nroacta;
    return n;
  }
};

// School 0002 has ter set to false, and the teacher also holds the same 201 post there, so the
// list has one entry per school per level.
TEST_F(Acts, PositionsAndSchoolLevels) {
  school();
  school(u"0002"_s, u"ANEXO"_s, {{u"ter"_s, false}});
  posts();
  insert(u"cargosnd"_s, {{u"colegio"_s, u"0002"_s},
                         {u"codigo"_s, kTeacher},
                         {u"curso"_s, u"0101M0003M00"_s},
                         {u"materia"_s, u"201"_s}});
  std::vector<exams::Position> positions;
  ASSERT_TRUE(exams::readPositions(shell::OSERVER(), kTeacher, positions));
  const std::vector<exams::Position> expected{{u"0001"_s, u"0101M0003M00"_s, u"201"_s},
                                              {u"0001"_s, u"0101N0004T00"_s, u"302"_s},
                                              {u"0002"_s, u"0101M0003M00"_s, u"201"_s},
                                              {u"0001"_s, u"0101M0003M00"_s, u"203"_s}};
  // The cargosnd posts come first in insertion order, including the one at 0002, and the post read
  // from cargos comes last.
  EXPECT_EQ(positions, expected)
      << "the primary post, the ended post and the post already assigned are left out";
  std::vector<exams::SchoolLevel> entries;
  ASSERT_TRUE(exams::readSchoolLevels(shell::OSERVER(), positions, entries));
  QStringList labels, codes;
  for (const auto& e : entries) {
    labels << e.label;
    codes << e.code;
  }
  // Labels are sorted by school name. Each code joins the school code with the level letter, so
  // school 0001 gives both 0001M and 0001T.
  EXPECT_EQ(labels, (QStringList{u"ANEXO-(Nivel Medio)"_s, u"ESCUELA NORMAL-(Nivel Medio)"_s,
                                 u"ESCUELA NORMAL-(Nivel Terciario/Superior"_s}));
  EXPECT_EQ(codes, (QStringList{u"0002M"_s, u"0001M"_s, u"0001T"_s}));
}

TEST_F(Acts, PeriodsOfTheChosenEntryAndTheDefault) {
  school(u"0001"_s, u"B ESCUELA"_s);
  school(u"0002"_s, u"A ANEXO"_s);
  // Today falls inside DICIEMBRE (1 to 20 December) and also on the first day of ESPECIAL (15 to
  // 16 December).
  const QDate today(2026, 12, 15);
  // The first entry (A ANEXO, M) has no period: the default comes from the next one.
  period(u"0001"_s, u'M', 2026, 1, u"JULIO"_s, 1, QDate(2026, 7, 20), QDate(2026, 7, 31));
  period(u"0001"_s, u'M', 2026, 2, u"DICIEMBRE"_s, 2, QDate(2026, 12, 1), QDate(2026, 12, 20));
  period(u"0001"_s, u'M', 2026, 4, u"ESPECIAL"_s, 3, QDate(2026, 12, 15), QDate(2026, 12, 16));
  // This is a period of the previous school year, and it only shows up at the end of the test,
  // once the entry's year is closed.
  period(u"0001"_s, u'M', 2025, 2, u"DICIEMBRE 2025"_s, 1, QDate(2025, 12, 1), QDate(2025, 12, 20));
  period(u"0002"_s, u'T', 2026, 3, u"FEBRERO"_s, 1, QDate(2027, 2, 15), QDate(2027, 2, 26), 2027);
  // Entries are numbered from 1 in list.entry and loadedEntry. All three start in school year
  // 2026, with both flags false.
  std::vector<exams::SchoolLevel> entries{
      {u"A ANEXO-(Nivel Medio)"_s, u"0002M"_s, 2026, false, false},
      {u"A ANEXO-(Nivel Terciario/Superior"_s, u"0002T"_s, 2026, false, false},
      {u"B ESCUELA-(Nivel Medio)"_s, u"0001M"_s, 2026, false, false},
  };
  exams::PeriodList list;
  ASSERT_TRUE(exams::LLENA_TURNEXA(shell::OSERVER(), list, entries, today));
  // Entry 1 (0002M) has no period, so the list loads entry 2 (0002T) and its single FEBRERO period
  // of 2027.
  EXPECT_EQ(list.loadedEntry, 2);
  ASSERT_EQ(list.periods.size(), 1u);
  EXPECT_EQ(list.periods[0].name, u"FEBRERO"_s);
  EXPECT_EQ(list.periods[0].year, 2027);
  EXPECT_EQ(list.chosen, 0) << "no period holds the date";
  // C_LECTIVO is set from the loaded entry's school year.
  EXPECT_EQ(shell::state().C_LECTIVO, 2026);

  // Choosing the third entry replaces the periods; two hold the date: the later wins.
  list.entry = 3;
  ASSERT_TRUE(exams::LLENA_TURNEXA(shell::OSERVER(), list, entries, today));
  QStringList names;
  for (const auto& p : list.periods) names << p.name;
  EXPECT_EQ(names, (QStringList{u"JULIO"_s, u"DICIEMBRE"_s, u"ESPECIAL"_s}));
  // Both DICIEMBRE and ESPECIAL hold 15 December. The chosen index is 1-based, and the one that
  // starts later (ESPECIAL, at 3) wins over DICIEMBRE.
  EXPECT_EQ(list.chosen, 3);
  EXPECT_EQ(list.chosenName, u"ESPECIAL"_s);

  // An entry that fails the year test leaves no periods from the previous school.
  entries[0].cLectivo = 2027;
  list.entry = 1;
  ASSERT_TRUE(exams::LLENA_TURNEXA(shell::OSERVER(), list, entries, today));
  EXPECT_TRUE(list.periods.empty());
  EXPECT_EQ(list.chosen, 0);
  // C_LECTIVO follows the entry's new year even though no period was loaded.
  EXPECT_EQ(shell::state().C_LECTIVO, 2027);

  // Early in the year the periods are those of the year before.
  list.entry = 3;
  ASSERT_TRUE(exams::LLENA_TURNEXA(shell::OSERVER(), list, entries, QDate(2026, 4, 1)));
  // On 1 April (day 91), entry 3 with year 2026 loads nothing. Once the entry's closedYear is set,
  // the same date loads the 2025 period instead.
  EXPECT_TRUE(list.periods.empty()) << "day 91 fails the year test";
  entries[2].closedYear = true;
  ASSERT_TRUE(exams::LLENA_TURNEXA(shell::OSERVER(), list, entries, QDate(2026, 4, 1)));
  ASSERT_EQ(list.periods.size(), 1u);
  EXPECT_EQ(list.periods[0].name, u"DICIEMBRE 2025"_s);
}

TEST_F(Acts, ActsKeptForTheTeacherThePeriodAndTheFilter) {
  school();
  posts();
  insert(u"c_plan"_s,
         {{u"colegio"_s, kSchool}, {u"codigo"_s, u"0001010003M0000"_s}, {u"plan"_s, u"PRIMER AÑO"_s}});
  act(103, {{u"registro"_s, true},
            {u"imprimio"_s, true},
            {u"fecreg"_s, QDate(2026, 12, 17)},
            {u"libro"_s, u"00012"_s},
            {u"folio"_s, u"046"_s}});
  act(101);
  act(102, {{u"curso"_s, u"0001010003M000002M"_s}});                             // another division
  act(104, {{u"turnoexa"_s, 12026}});                                            // another period
  act(105, {{u"c_lectivo"_s, 2025}});                                            // another year
  act(106, {{u"materia"_s, u"L203"_s}});                                         // the post of cargos
  act(107, {{u"curso"_s, u"0001010004T000001N"_s}, {u"materia"_s, u"L302"_s}});  // level T
  act(108, {{u"materia"_s, u"L209"_s}});                                         // a subject not in materias
  const std::vector<exams::Position> positions{{u"0001"_s, u"0101M0003M00"_s, u"201"_s},
                                               {u"0001"_s, u"0101M0003M00"_s, u"203"_s},
                                               {u"0001"_s, u"0101M0003M00"_s, u"209"_s},
                                               {u"0001"_s, u"0101N0004T00"_s, u"302"_s}};
  const exams::SchoolLevel m{u"ESCUELA NORMAL-(Nivel Medio)"_s, u"0001M"_s, kYear, false, false};
  const exams::Period december{u"DICIEMBRE"_s, 2, 2026, {}, {}};
  const QDate today(2026, 12, 15);
  exams::ActList acts;
  ASSERT_TRUE(
      exams::RECARGACTAS(shell::OSERVER(), acts, exams::ActFilter::All, m, positions, &december, today));
  // Acts 102, 104, 105 and 107 are dropped, as their own comments explain. The rest come back
  // sorted by nroacta: 101 is listed before 103 even though 103 was written first.
  EXPECT_EQ(numbers(acts), (QList<int>{101, 103, 106, 108}));
  // Act 103 is the one with registro and imprimio set. Its status, grouping and course label are
  // derived from the row, and its plan name comes from c_plan.
  const exams::Act& processed = acts[1];
  EXPECT_EQ(processed.subjectName, u"MATEMÁTICA"_s);
  EXPECT_EQ(processed.courseLabel, u"01º 01 M-0003"_s);
  EXPECT_EQ(processed.status, u"Impresa/Procesada"_s);
  EXPECT_EQ(processed.grouping, u"Por Cursos y por Divisiones"_s);
  EXPECT_EQ(processed.planName, u"PRIMER AÑO"_s);
  EXPECT_EQ(processed.libro, u"00012"_s);
  EXPECT_EQ(processed.fecreg, QDate(2026, 12, 17));
  // Act 108's subject L209 has no name in materias, yet the act is still listed, with an empty
  // name.
  EXPECT_EQ(acts[3].subjectName, QString());

  ASSERT_TRUE(exams::RECARGACTAS(shell::OSERVER(), acts, exams::ActFilter::Processed, m, positions, &december,
                                 today));
  // The Processed filter keeps only 103, and the Unprocessed filter keeps the other three.
  EXPECT_EQ(numbers(acts), QList<int>{103});
  ASSERT_TRUE(exams::RECARGACTAS(shell::OSERVER(), acts, exams::ActFilter::Unprocessed, m, positions,
                                 &december, today));
  EXPECT_EQ(numbers(acts), (QList<int>{101, 106, 108}));
  // Day 150 of a later calendar year, exams not closed: the school year before the entry's.
  const exams::SchoolLevel next{m.label, m.code, 2027, false, false};
  // 29 May 2028 is day 150 of a leap year. With the entry's year 2027 and exams not closed, the
  // 2026 acts are listed again.
  ASSERT_TRUE(exams::RECARGACTAS(shell::OSERVER(), acts, exams::ActFilter::All, next, positions, &december,
                                 QDate(2028, 5, 29)));
  EXPECT_EQ(numbers(acts), (QList<int>{101, 103, 106, 108}));
  // No chosen period, or none kept: one blank row.
  ASSERT_TRUE(
      exams::RECARGACTAS(shell::OSERVER(), acts, exams::ActFilter::All, m, positions, nullptr, today));
  EXPECT_EQ(numbers(acts), QList<int>{0});
  ASSERT_TRUE(exams::RECARGACTAS(shell::OSERVER(), acts, exams::ActFilter::All, m, {}, &december, today));
  ASSERT_EQ(numbers(acts), QList<int>{0});
  EXPECT_TRUE(acts[0].subjectName.isEmpty());
  EXPECT_FALSE(acts[0].fecreg.isValid());
  EXPECT_FALSE(acts[0].processed);
}

TEST_F(Acts, ATeacherWithoutPostsIsRefused) {
  school();
  insert(u"cargosnd"_s, {{u"colegio"_s, kSchool},
                         {u"codigo"_s, kTeacher},
                         {u"curso"_s, u"0301M0002P00"_s},
                         {u"materia"_s, u"101"_s}});
  // The teacher's only post is the 0301M0002P00 one, which readPositions drops. ACTAS_EXAMEN
  // therefore shows this stop box and opens no dialog.
  box(Box::Stop, u"Los Datos ingresados, no tienen cargos definidos o cargos activos - Verifique..."_s,
      u"Atención"_s);
  exams::ACTAS_EXAMEN();
  EXPECT_TRUE(user_->dialogs().isEmpty());
}

}  // namespace
}  // namespace examstest
