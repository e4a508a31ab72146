// What the level M dialogs share: the scales as the database gives texts
// back, the split of a conduct column, the loading of a numeric row, the
// technical-school test and the absence limit of grading form "E".
#include <gtest/gtest.h>

#include "gradeentry/medio_common.h"
#include "gradeentry/medio_numeros.h"
#include "grading/texts.h"
#include "medio_fixture.h"

using namespace gradeentry;
using namespace gradeentry::medio;
using namespace mediotest;

namespace {

// Stored texts are matched after their blanks are trimmed, so "E " and "E" both find position 2.
// An empty or blank text is position 1, the "--" entry. A text not in the scale gives 0.
TEST(MedioScales, StoredTextsFindTheirPositionWithoutTheirBlanks) {
  struct Case {
    QString stored;
    int position;
  } cases[] = {
      {QStringLiteral("E "), 2},   // as the dialog writes it
      {QStringLiteral("E"), 2},    // as the database keeps it
      {QStringLiteral(" B "), 4},
      {QStringLiteral("IN"), 9},
      {QString(), 1},              // nothing stored: "--"
      {QStringLiteral("  "), 1},
      {QStringLiteral("XX"), 0},   // not in the scale: kept as it is
  };
  for (const Case& c : cases) EXPECT_EQ(positionIn(conductScale(), c.stored), c.position) << c.stored;
  EXPECT_EQ(positionIn(grading::formDScale(), QStringLiteral("9")), 3);
  EXPECT_EQ(positionIn(grading::formDScale(), QStringLiteral("SN")), 12);
  EXPECT_EQ(positionIn(lettersRScale(), QStringLiteral("BÁ")), 4);
  EXPECT_EQ(codeDescriptions().size(), gradesave::WorkingLists::specialCodes().size());
  // Codes count from 1 and the descriptions list from 0, hence kNoCode - 1.
  EXPECT_EQ(codeDescriptions().at(kNoCode - 1), QStringLiteral("No optó por esta Asignatura"));
}

// A conduct mark yields its scale position with code 1. A special code such as "NO" or "SA" yields
// conduct 1 with its own code. "--" and the empty text give 1 and 1.
TEST(MedioScales, AConductColumnSplitsIntoConductAndCode) {
  struct Case {
    QString stored;
    int conduct, code;
  } cases[] = {
      {QStringLiteral("MB"), 3, 1},
      {QStringLiteral("B"), 4, 1},
      {QStringLiteral("NO"), 1, 9},
      {QStringLiteral("SA"), 1, 15},
      {QStringLiteral("--"), 1, 1},
      {QString(), 1, 1},
      // Neither a mark nor a code: no conduct is chosen, so the save keeps it.
      {QStringLiteral("ZZ"), 0, 1},
  };
  for (const Case& c : cases) {
    const ConductSplit s = splitConduct(c.stored, conductScale());
    EXPECT_EQ(s.conduct, c.conduct) << c.stored;
    EXPECT_EQ(s.code, c.code) << c.stored;
  }
}

// The sixth grade is captioned "Integración" when the flag is true and "Calificación 6" otherwise.
TEST(MedioScales, SixthGradeLabel) {
  EXPECT_EQ(sixthGradeLabel(true), QStringLiteral("Integración"));
  EXPECT_EQ(sixthGradeLabel(false), QStringLiteral("Calificación 6"));
}

class MedioLoading : public MedioTest {};

// Stage s, grade n loads into position 6*(s-1)+n, so e2_3 lands at 9 and e3_6 at 18. eo_c and
// eo_c2 take 19 and 20, and rasgos_k becomes text 20+k. ppi_2 is ticked at 39 with its text at 40.
// With the last argument false, the stored numbers load as they are.
TEST_F(MedioLoading, ANumericRowFillsTheValuesList) {
  const Opening o = open({.form = QStringLiteral("T"),
                          .values = {{QStringLiteral("e1_1"), 7}, {QStringLiteral("e1_6"), 9},
                                     {QStringLiteral("e2_3"), 5}, {QStringLiteral("e3_6"), 10},
                                     {QStringLiteral("eo_c"), 6.5}, {QStringLiteral("eo_c2"), 8.25},
                                     {QStringLiteral("rasgos_1"), QStringLiteral("Atento")},
                                     {QStringLiteral("rasgos_3"), QStringLiteral("Responsable")},
                                     {QStringLiteral("ppi_2"), true},
                                     {QStringLiteral("ppi_texto_2"), QStringLiteral("Adecuación")}}});
  gradesave::WorkingLists L;
  loadNumericRow(o.gradeRow(), L, entrytest::kFinal, false);
  EXPECT_EQ(L.number(1), Hundredths::whole(7));
  EXPECT_EQ(L.number(6), Hundredths::whole(9));
  EXPECT_EQ(L.number(9), Hundredths::whole(5));
  EXPECT_EQ(L.number(18), Hundredths::whole(10));
  EXPECT_EQ(L.number(19), Hundredths::fromDouble(6.5));
  EXPECT_EQ(L.number(20), Hundredths::fromDouble(8.25));
  EXPECT_EQ(L.text(21), QStringLiteral("Atento"));
  EXPECT_EQ(L.text(23), QStringLiteral("Responsable"));
  EXPECT_TRUE(L.ticked(39));
  EXPECT_EQ(L.text(40), QStringLiteral("Adecuación"));
  // No approval date stored: the level's last day is proposed.
  EXPECT_EQ(L.date(24), entrytest::kFinal);
}

// With the last argument true, stored integers are tenths, so 45 reads 4.5 and 8 reads 0.8.
// loadSubGrades cuts rasgos_1 into four-character parts starting at sub-grade 0. rasgos_1pe starts
// at sub-grade 60, so its "2.5" lands at 61. fechaexa becomes date 24.
TEST_F(MedioLoading, BimesterGradesAreKeptTimesTenAndSubGradesFourCharactersEach) {
  const Opening o = open({.form = QStringLiteral("B"),
                          .values = {{QStringLiteral("e1_1"), 45}, {QStringLiteral("e1_2"), 8},
                                     {QStringLiteral("rasgos_1"), QStringLiteral("4.5 3.0 5.0 ")},
                                     {QStringLiteral("rasgos_1pe"), QStringLiteral("0.0 2.5")},
                                     {QStringLiteral("fechaexa"), QDate(2026, 11, 30)}}});
  gradesave::WorkingLists L;
  loadNumericRow(o.gradeRow(), L, entrytest::kFinal, true);
  loadSubGrades(L);
  EXPECT_EQ(L.number(1), Hundredths::fromDouble(4.5));
  EXPECT_EQ(L.number(2), Hundredths::fromDouble(0.8));
  EXPECT_EQ(L.subGrades[0], Hundredths::fromDouble(4.5));
  EXPECT_EQ(L.subGrades[1], Hundredths::whole(3));
  EXPECT_EQ(L.subGrades[2], Hundredths::whole(5));
  EXPECT_EQ(L.subGrades[3], Hundredths());   // a missing part reads 0
  EXPECT_EQ(L.subGrades[61], Hundredths::fromDouble(2.5));
  EXPECT_EQ(L.date(24), QDate(2026, 11, 30));
}

// With no carreras row the school is not technical. The test then checks that only the "M" row's
// inspection decides, and only for the school asked about: "0002" has no row and stays false.
TEST_F(MedioLoading, OnlyTheSecondaryLevelOfCarrerasMakesATechnicalSchool) {
  const auto carrera = [&](const QString& nivel, const QString& inspeccion) {
    insert(QStringLiteral("carreras"), {{QStringLiteral("colegio"), entrytest::kSchool},
                                        {QStringLiteral("nivel"), nivel},
                                        {QStringLiteral("inspeccion"), inspeccion}});
  };
  EXPECT_FALSE(isTechnicalSchool(server(), entrytest::kSchool));
  // The school's tertiary row comes first and names a technical inspection:
  // it says nothing about the secondary level.
  carrera(QStringLiteral("T"), QStringLiteral("EDUCACIÓN TÉCNICA SUPERIOR"));
  carrera(QStringLiteral("M"), QStringLiteral("EDUCACIÓN SECUNDARIA COMÚN"));
  EXPECT_FALSE(isTechnicalSchool(server(), entrytest::kSchool));
  exec(QStringLiteral("UPDATE carreras SET inspeccion='EDUCACIÓN TÉCNICA' WHERE nivel='M'"));
  EXPECT_TRUE(isTechnicalSchool(server(), entrytest::kSchool));
  EXPECT_FALSE(isTechnicalSchool(server(), QStringLiteral("0002")));
}

// p_reinc 2 is the limit, and each absence of type 1 counts 1.0. Two absences are not over it and
// a third is. Setting FECHASIS to 2 April leaves only the first two days counted, so the count is
// back to 2.
TEST_F(MedioLoading, TheAbsenceLimitIsTheLevelsFirstThreshold) {
  const Opening o = open({.form = QStringLiteral("E"), .level = {{QStringLiteral("p_reinc"), 2.0},
                                                                 {QStringLiteral("s_reinc"), 5.0}}});
  insert(QStringLiteral("t_faltas"), {{QStringLiteral("colegio"), entrytest::kSchool},
                                      {QStringLiteral("codigo"), 1},
                                      {QStringLiteral("nombre"), QStringLiteral("INASISTENCIA")},
                                      {QStringLiteral("cantidad"), 1.0}});
  const auto absence = [&](const QDate& day) {
    insert(QStringLiteral("ausentes"), {{QStringLiteral("colegio"), entrytest::kSchool},
                                        {QStringLiteral("codigo"), doc(1)},
                                        {QStringLiteral("fecha"), day},
                                        {QStringLiteral("codi_falta"), 1},
                                        {QStringLiteral("cantidad"), 1.0}});
  };
  absence(QDate(2026, 4, 1));
  absence(QDate(2026, 4, 2));
  EXPECT_FALSE(overAbsenceLimit(server(), o));  // 2 is not over 2
  absence(QDate(2026, 4, 3));
  EXPECT_TRUE(overAbsenceLimit(server(), o));
  // Counted up to the working date only.
  Opening earlier = o;
  earlier.ctx.FECHASIS = QDate(2026, 4, 2);
  EXPECT_FALSE(overAbsenceLimit(server(), earlier));
}

}  // namespace
