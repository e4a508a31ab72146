// The exam rules that need neither widgets nor the database: the school-year
// rules over the working date, the texts of boards and acts, the keep rule
// and the grade texts of an act's students.
#include <gtest/gtest.h>

#include "exams/rules.h"
#include "grading/texts.h"

using namespace Qt::StringLiterals;
using grading::Hundredths;

namespace exams {
namespace {

// Builds a SchoolLevel with a fixed name and code and the given school year and two closing flags;
// each case of the year table builds its own from its cLectivo and flags.
SchoolLevel entry(int year, bool closedExams = false, bool closedYear = false) {
  return {u"ESCUELA-(Nivel Medio)"_s, u"0001M"_s, year, closedExams, closedYear};
}

// Day n of a year.
QDate day(int year, int n) { return QDate(year, 1, 1).addDays(n - 1); }

// Each row gives a working date, the school year and its two flags, then what passesYearTest,
// periodsYear and actsYear return. day(2026, 100) is 10 April and, in leap 2024, 10 April is day
// 101, so the same calendar date lands on either side of the cut.
TEST(YearRules, OverTheWorkingDateTheSchoolYearAndTheClosingFlags) {
  const struct {
    QDate today;
    int cLectivo;
    bool closedExams, closedYear;
    bool passes;
    int periods, acts;
  } cases[] = {
      // Day 100 is still the year's start, 101 is not: in a leap year and in another.
      {day(2024, 100), 2024, false, false, false, 2023, 2024},
      {day(2024, 101), 2024, false, false, true, 2024, 2024},
      {day(2026, 100), 2026, false, false, false, 2025, 2026},
      {day(2026, 101), 2026, false, false, true, 2026, 2026},
      // 10 April is day 100 of 2026 and day 101 of 2024.
      {QDate(2026, 4, 10), 2026, false, false, false, 2025, 2026},
      {QDate(2024, 4, 10), 2024, false, false, true, 2024, 2024},
      // A closed year passes at once; closed exams read the year's periods.
      {day(2026, 20), 2026, false, true, true, 2025, 2026},
      {day(2026, 20), 2026, true, false, false, 2026, 2026},
      // A later calendar year: the acts are the year before until day 180.
      {day(2027, 150), 2026, false, false, true, 2026, 2025},
      {day(2027, 179), 2026, false, false, true, 2026, 2025},
      {day(2027, 180), 2026, false, false, true, 2026, 2026},
      {day(2025, 179), 2024, false, false, true, 2024, 2023},
      {day(2025, 180), 2024, false, false, true, 2024, 2024},
      {day(2027, 150), 2026, true, false, true, 2026, 2026},
  };
  // SCOPED_TRACE tags every failure with the row's date and year, since the table rows have no
  // names.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.today.toString(u"yyyy-MM-dd"_s).toStdString() + " year " + std::to_string(c.cLectivo));
    const SchoolLevel e = entry(c.cLectivo, c.closedExams, c.closedYear);
    EXPECT_EQ(passesYearTest(e, c.cLectivo, c.today), c.passes);
    EXPECT_EQ(periodsYear(e, c.cLectivo, c.today), c.periods);
    EXPECT_EQ(actsYear(e, c.today), c.acts);
  }
}

// periodHolding returns a 1-based position in the list, not the Period's own number: ESPECIAL
// carries 4 but is found at position 3. On 15 December both the first DICIEMBRE (1–20) and
// ESPECIAL hold the date, and the later one wins.
TEST(YearRules, ThePeriodHoldingTheDateIsTheLastThatHoldsIt) {
  const QDate today(2026, 12, 15);
  const std::vector<Period> periods{
      {u"JULIO"_s, 1, 2026, QDate(2026, 7, 20), QDate(2026, 7, 31)},
      {u"DICIEMBRE"_s, 2, 2026, QDate(2026, 12, 1), QDate(2026, 12, 20)},
      {u"ESPECIAL"_s, 4, 2026, QDate(2026, 12, 15), QDate(2026, 12, 15)},
      {u"DICIEMBRE"_s, 5, 2026, QDate(2026, 12, 21), QDate(2026, 12, 23)},
      {u"SIN FECHAS"_s, 6, 2026, QDate(), QDate()},
  };
  EXPECT_EQ(periodHolding(periods, today), 3);
  EXPECT_EQ(periodHolding(periods, QDate(2026, 12, 22)), 4);
  // No period holds 1 August, and an empty list holds nothing; both give 0.
  EXPECT_EQ(periodHolding(periods, QDate(2026, 8, 1)), 0);
  EXPECT_EQ(periodHolding({}, today), 0);
  // By name the first of that name.
  EXPECT_EQ(periodNamed(periods, u"DICIEMBRE"_s), 2);
  // periodNamed gives 0 for an unknown name and, for a repeated name, the position of its first
  // entry (2, not 4).
  EXPECT_EQ(periodNamed(periods, u"MARZO"_s), 0);
}

// turnText splits the code into its last four digits (the year) and what comes before them,
// right-aligned in two places: 22024 gives " 2/2024" and 122026 gives "12/2026".
TEST(BoardTexts, TurnCourseAndRole) {
  EXPECT_EQ(turnText(22024), u" 2/2024"_s);
  EXPECT_EQ(turnText(122026), u"12/2026"_s);
  EXPECT_EQ(boardCourseLabel(u"0101M0003M00"_s), u"01º '01' M 0003"_s);
  const QString t = u"23444555"_s;
  const struct {
    QString d1, d2, d3, sub, role;
  } cases[] = {
      {t, u""_s, u""_s, t, u"PRESIDENTE"_s},  // president and substitute
      {u"1"_s, t, t, t, u"1º VOCAL"_s},           {u"1"_s, u"2"_s, t, t, u"2º VOCAL"_s},
      {u"1"_s, u"2"_s, u"3"_s, t, u"SUPLENTE"_s}, {u"1"_s, u"2"_s, u"3"_s, u"4"_s, u""_s},
  };
  // The role follows the first place where the teacher appears, in the order d1, d2, d3, sub. The
  // row {1, t, t, t} yields "1º VOCAL" even though t also fills the later places. A teacher found
  // nowhere gets an empty role.
  for (const auto& c : cases)
    EXPECT_EQ(boardRole(t, c.d1, c.d2, c.d3, c.sub), c.role) << c.role.toStdString();
  // The other places are empty here, so this row shows that a blank teacher code is not matched
  // against empty places.
  EXPECT_EQ(boardRole(u"  "_s, u""_s, u""_s, u""_s, u""_s), QString()) << "a blank teacher sits on no board";
}

TEST(ActTexts, CourseLabelGroupingAndKeepRule) {
  const struct {
    QString curso, label, grouping;
  } texts[] = {
      {u"0001010003M000001M"_s, u"01º 01 M-0003"_s, u"Por Cursos y por Divisiones"_s},
      {u"0001010003M0000--M"_s, u"01º -- M-0003"_s, u"Por Divisiones y por Turnos"_s},
      {u"0001010003M0000---"_s, u"01º -- --0003"_s, u"Por Cursos"_s},
  };
  // The last characters of curso choose both texts. "01M" gives the division and a course
  // grouping, "--M" gives divisions and turns, and "---" gives the course alone.
  for (const auto& c : texts) {
    EXPECT_EQ(actCourseLabel(c.curso), c.label);
    EXPECT_EQ(groupingText(c.curso), c.grouping);
  }
  EXPECT_EQ(actStatusText(true, false), u"Impresa/No Procesada"_s);
  EXPECT_EQ(actStatusText(false, true), u"No Impresa/Procesada"_s);

  // Each post is school, course key and subject code. The second post's dashed division stands for
  // the whole course, which keeps the "---" act of L203.
  const std::vector<Position> posts{{u"0001"_s, u"0101M0003M00"_s, u"201"_s},
                                    {u"0001"_s, u"01---0003M00"_s, u"203"_s}};
  const struct {
    const char* why;
    QString school, curso, materia;
    int turnoexa;
    bool processed;
    ActFilter filter;
    bool kept;
  } keep[] = {
      {"own course and subject", u"0001"_s, u"0001010003M000001M"_s, u"L201"_s, 22026, false, ActFilter::All,
       true},
      {"another division", u"0001"_s, u"0001010003M000002M"_s, u"L201"_s, 22026, false, ActFilter::All,
       false},
      {"another subject", u"0001"_s, u"0001010003M000001M"_s, u"L203"_s, 22026, false, ActFilter::All, false},
      {"another school", u"0002"_s, u"0001010003M000001M"_s, u"L201"_s, 22026, false, ActFilter::All, false},
      {"another period", u"0001"_s, u"0001010003M000001M"_s, u"L201"_s, 12026, false, ActFilter::All, false},
      {"another period year", u"0001"_s, u"0001010003M000001M"_s, u"L201"_s, 22025, false, ActFilter::All,
       false},
      {"a post of the whole course", u"0001"_s, u"0001010003M0000---"_s, u"L203"_s, 22026, false,
       ActFilter::All, true},
      {"processed only", u"0001"_s, u"0001010003M000001M"_s, u"L201"_s, 22026, false, ActFilter::Processed,
       false},
      {"processed only", u"0001"_s, u"0001010003M000001M"_s, u"L201"_s, 22026, true, ActFilter::Processed,
       true},
      {"unprocessed only", u"0001"_s, u"0001010003M000001M"_s, u"L201"_s, 22026, true, ActFilter::Unprocessed,
       false},
      {"unprocessed only", u"0001"_s, u"0001010003M000001M"_s, u"L201"_s, 22026, false,
       ActFilter::Unprocessed, true},
      {"another level", u"0001"_s, u"0001010003T000101M"_s, u"L201"_s, 22026, false, ActFilter::All, false},
  };
  // The fixed 2 and 2026 are the period's number and year. An act is kept only when turnoexa
  // equals 2·10000+2026 = 22026, so 12026 and 22025 are dropped. The level letter, division,
  // subject, school and the processed filter must also match.
  for (const auto& c : keep)
    EXPECT_EQ(keepsAct(posts, c.school, c.curso, c.materia, c.turnoexa, 2, 2026, c.processed, c.filter),
              c.kept)
        << c.why;
}

// A stored grade prints with two decimals whether or not it has a date. An empty grade prints
// "Ausente" when dated and "--.--" when not, and valueOf reads both texts back.
TEST(GradeTexts, StoredEnteredAndAccepted) {
  const QDate date(2026, 12, 18);
  EXPECT_EQ(storedGradeText(Hundredths::raw(750), QDate()), u" 7.50"_s);
  EXPECT_EQ(storedGradeText(Hundredths::whole(10), date), u"10.00"_s);
  EXPECT_EQ(storedGradeText(Hundredths(), date), u"Ausente"_s);
  EXPECT_EQ(storedGradeText(Hundredths(), QDate()), u"--.--"_s);
  EXPECT_EQ(grading::valueOf(u" 7.50"_s), Hundredths::raw(750));
  EXPECT_EQ(grading::valueOf(u"Ausente"_s), Hundredths());
  // The checks accept an empty grade and 10.00 and reject 10.01 (raw 1001) and -1.
  EXPECT_TRUE(acceptsGrade(Hundredths()));
  EXPECT_TRUE(acceptsGrade(Hundredths::whole(10)));
  EXPECT_FALSE(acceptsGrade(Hundredths::raw(1001)));
  EXPECT_FALSE(acceptsGrade(Hundredths::whole(-1)));
}

TEST(GradeTexts, WhatIsWrittenForEachStudent) {
  const QDate act(2026, 12, 18), own(2026, 12, 17), loaded(2026, 12, 10);
  const Hundredths g = Hundredths::raw(750), old = Hundredths::whole(4);
  const struct {
    const char* why;
    QString text;
    QDate date;
    bool set, withdrawn;
    Hundredths nota;
    QDate written;
  } cases[] = {
      {"a grade keeps its own date", u" 7.50"_s, own, true, false, g, own},
      {"a grade without a date: on the act's date", u" 7.50"_s, QDate(), true, false, g, act},
      {"absent with a date", u"Ausente"_s, own, true, false, Hundredths(), own},
      {"absent without a date: on the act's date", u"--.--"_s, QDate(), true, false, Hundredths(), act},
      {"left unset: absent on the act's date", u"--.--"_s, QDate(), false, false, Hundredths(), act},
      {"left unset with a stored grade keeps it", u" 4.00"_s, loaded, false, false, old, loaded},
      {"left unset with a stored grade and no date: on the act's date", u" 4.00"_s, QDate(), false, false, old, act},
      {"withdrawn and set without a date", u" 6.00"_s, QDate(), true, true, Hundredths::whole(6), QDate()},
      {"withdrawn and unset: as loaded", u"--.--"_s, QDate(), false, true, Hundredths(), loaded},
  };
  for (const auto& c : cases) {
    // Withdrawn rows are given an empty stored grade and the others 4.00; loaded is the date read
    // with the act, and act is the act's own date. An undated entry falls back to the act's date.
    // A withdrawn, unset student keeps the loaded date.
    const Written w =
        writtenFor(c.text, c.date, c.set, c.withdrawn, c.withdrawn ? Hundredths() : old, loaded, act);
    EXPECT_EQ(w.nota, c.nota) << c.why;
    EXPECT_EQ(w.date, c.written) << c.why;
  }
  // With nothing stored and nothing entered, writtenFor still dates the empty grade on the act's
  // date. Because of that date it reads back as "Ausente", not "--.--".
  const Written unset = writtenFor(u"--.--"_s, QDate(), false, false, Hundredths(), QDate(), act);
  EXPECT_EQ(storedGradeText(unset.nota, unset.date), u"Ausente"_s)
      << "a student left unset reads back absent";
}

TEST(GradeRowCheck, EveryStudentNeedsARowOfTheSubjectAndCondition) {
  const QStringList students{u"00000001"_s, u"00000002"_s, u"00000003"_s};
  std::vector<GradeRowKey> rows{{u"00000001"_s, u"L201"_s, u"REG.  "_s},
                                {u"00000002"_s, u"L201"_s, u"REG."_s},
                                {u"00000003"_s, u"L201"_s, u"LIB."_s}};
  // The result is the index of the first student without a row of that subject and condition:
  // student 3 has only a LIB. row, so the index is 2.
  EXPECT_EQ(firstStudentWithoutGradeRow(students, rows, u"L201"_s, u"REG."_s), 2);
  rows.push_back({u"00000003"_s, u"L201"_s, u"REG."_s});
  // Once student 3 has a REG. row, every student matches, and -1 means none is missing. The padded
  // "REG.  " still matches rows stored without padding.
  EXPECT_EQ(firstStudentWithoutGradeRow(students, rows, u"L201"_s, u"REG.  "_s), -1)
      << "conditions compared trimmed";
  // No row is for L203, so the first student already fails and the result is 0.
  EXPECT_EQ(firstStudentWithoutGradeRow(students, rows, u"L203"_s, u"REG."_s), 0);
  // The act number is padded to eight digits (101 becomes 00000101), the student's name is
  // trimmed, and lines break with CR LF.
  EXPECT_EQ(
      gradeRowMissingText(101, u" RUIZ, ANA  "_s),
      u"No se pudo grabar correctamente el Acta Nº 00000101.\r\n\r\nExiste un problema con la Asignatura o "
      u"Condición\r\ndel Alumno RUIZ, ANA\r\n\r\nTome nota del problema y avise a los responsables del Sistema..."_s);
}

}  // namespace
}  // namespace exams
