/*
 * Checks the value helpers of `students` against fixed tables of inputs and expected texts. The
 * cases cover status texts per code and kind, age texts, CUIL numbers, and the parts cut from
 * course keys, plan codes and document numbers. Each table is run in a loop, with a trace that
 * names the case that failed.
 */
#include <gtest/gtest.h>

#include "students/values.h"

using namespace students;

TEST(StudentValues, StatusTextsOfEveryCode) {
  // Passed only to cases with `withLibre` set, where the expected text ends in it as
  // day-month-year, as in 02-06-2025.
  const QDate libre(2025, 6, 2);
  struct Case {
    QString cursado;
    int kind;
    bool withLibre;
    QString expected;
  } cases[] = {
      {QStringLiteral("0 "), 1, true, QStringLiteral("INSCRIP.-CURSANDO")},
      {QStringLiteral("00"), 1, true, QStringLiteral("INSCRIP.-CURSANDO")},  // position 3 missing reads blank
      {QStringLiteral("030"), 1, false, QStringLiteral("INSCRIP.-EGR.C/PASE")},
      {QStringLiteral("001"), 1, true, QStringLiteral("INSCRIP.-LIB.xFALT.-02-06-2025")},
      {QStringLiteral("001"), 1, false, QStringLiteral("INSCRIP.-LIB.xFALT.")},
      {QStringLiteral("002"), 1, true, QStringLiteral("INSCRIP.-LIB.xABAN.-02-06-2025")},
      {QStringLiteral("003"), 1, false, QStringLiteral("INSCRIP.-LIB.xSANC.")},
      {QStringLiteral("004"), 1, false, QStringLiteral("INSCRIP.-FALLECIÓ")},
      {QStringLiteral("00D"), 1, false, QStringLiteral("INSCRIP.-C.DOCENTE")},
      {QStringLiteral("00X"), 1, true, QStringLiteral("INSCRIP.-02-06-2025")},
      {QStringLiteral("14 "), 1, false, QStringLiteral("NO CURSA 2025")},
      {QStringLiteral("2"), 1, false, QStringLiteral("PREINSCRIPTO")},
      {QStringLiteral("9"), 1, false, QString()},
      {QString(), 1, false, QString()},
      {QStringLiteral("0"), 2, false, QStringLiteral("DESCONOCIDO")},
      {QStringLiteral("00"), 2, false, QStringLiteral("PROMOVIDO")},
      {QStringLiteral("01"), 2, false, QStringLiteral("REPITIÓ")},
      {QStringLiteral("02"), 2, false, QStringLiteral("ING.C/PASE")},
      {QStringLiteral("03 "), 2, false, QStringLiteral("ING.C/PASE(REP)")},
      {QStringLiteral("04"), 2, false, QStringLiteral("FINAL.C.LECTIVO")},
      {QStringLiteral("05"), 2, false, QStringLiteral("EGRESÓ C/PASE")},
      {QStringLiteral("06"), 2, false, QStringLiteral("LIB.x FALTAS")},
      {QStringLiteral("07"), 2, false, QStringLiteral("LIB.x ABANDONO")},
      {QStringLiteral("08"), 2, false, QStringLiteral("LIB.x SANCIONES")},
      {QStringLiteral("09"), 2, false, QStringLiteral("FALLECIÓ")},
      {QStringLiteral("0D"), 2, false, QStringLiteral("CLAUS.DOCENTE")},
      {QStringLiteral("0Z"), 2, false, QString()},
  };
  for (const Case& c : cases) {
    // Labels a failure with code and kind, for example "001/1", since several cases share one
    // code.
    SCOPED_TRACE(QString(c.cursado + u"/" + QString::number(c.kind)).toStdString());
    const QString t = RETORBORA(Cursado(c.cursado), c.kind, c.withLibre ? libre : QDate(), 2025);
    // Kind 1 texts are padded to 28 characters and kind 2 texts to 15. An empty expected text
    // still yields a string of blanks of that width.
    const int width = c.kind == 1 ? 28 : 15;
    EXPECT_EQ(t.trimmed(), c.expected);
    // A text longer than the width keeps its full length. "INSCRIP.-LIB.xFALT.-02-06-2025" is 30
    // characters, so max(28, 30) gives 30.
    EXPECT_EQ(t.size(), qMax(width, int(c.expected.size())));
  }
  // 30 characters are not cut to 28.
  EXPECT_EQ(RETORBORA(Cursado(QStringLiteral("001")), 1, libre, 2025).size(), 30);
}

// The boundary cases show a birthday on 29 February counting as reached only on 1 March in a
// common year. Any age below one year, or a null birth date, gives "----".
TEST(StudentValues, AgeText) {
  struct Case {
    QDate birth, on;
    QString expected;
  } cases[] = {
      {QDate(2010, 5, 10), QDate(2025, 5, 9), QStringLiteral(" 14 ")},   // eve of the birthday
      {QDate(2010, 5, 10), QDate(2025, 5, 10), QStringLiteral(" 15 ")},  // the day
      {QDate(2012, 2, 29), QDate(2025, 2, 28), QStringLiteral(" 12 ")},
      {QDate(2012, 2, 29), QDate(2025, 3, 1), QStringLiteral(" 13 ")},
      {QDate(2012, 2, 29), QDate(2024, 2, 29), QStringLiteral(" 12 ")},
      {QDate(2024, 11, 3), QDate(2025, 5, 10), QStringLiteral("----")},  // under one year
      {QDate(1925, 1, 1), QDate(2025, 5, 10), QStringLiteral(" 100 ")},
      {QDate(), QDate(2025, 5, 10), QStringLiteral("----")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.birth.toString().toStdString());
    // Ages come back with a blank on each side, as in " 15 ".
    EXPECT_EQ(SACAEDAD(c.birth, c.on), c.expected);
  }
  // `ageNumber` reads such a text back, and the dashes read as 0.
  EXPECT_EQ(ageNumber(QStringLiteral("----")), 0);
  EXPECT_EQ(ageNumber(QStringLiteral(" 7 ")), 7);
}

TEST(StudentValues, Cuil) {
  struct Case {
    QString document, sex, expected;
  } cases[] = {
      {QStringLiteral("12345678"), QStringLiteral("M"), QStringLiteral("20-12345678-6")},
      {QStringLiteral("12345678"), QStringLiteral("F"), QStringLiteral("27-12345678-0")},
      {QStringLiteral("12345676"), QStringLiteral("M"), QStringLiteral("23-12345676-9")},  // remainder 1
      {QStringLiteral("12345673"), QStringLiteral("F"), QStringLiteral("23-12345673-4")},  // remainder 1
      {QStringLiteral("00000000"), QStringLiteral("M"), QStringLiteral("20-00000000-1")},
      {QStringLiteral("00000002"), QStringLiteral("M"), QStringLiteral("20-00000002-8")},
      {QStringLiteral("00000020"), QStringLiteral("F"), QStringLiteral("27-00000020-0")},  // remainder 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.document.toStdString());
    // The expected values keep the document's eight digits in the middle and vary only the
    // two-digit prefix and the final check digit.
    EXPECT_EQ(CALCULACUIL(c.document, c.sex), c.expected);
  }
}

TEST(StudentValues, CodesAndLabels) {
  const CourseKey key(QStringLiteral("0102M0003M00"));
  EXPECT_EQ(key.label(), QStringLiteral("01º '02' M 0003"));
  EXPECT_EQ(key.level(), u'M');
  EXPECT_EQ(key.yearNumber(), 1);
  const PlanCode plan(QStringLiteral("0087010003M0000"));
  EXPECT_EQ(plan.year(), QStringLiteral("01"));
  EXPECT_EQ(plan.modality(), QStringLiteral("0003"));
  EXPECT_EQ(plan.level(), u'M');
  // The result is the full plan code followed by "02M", which is the key's second digit pair and
  // its level.
  EXPECT_EQ(gradeRowCourse(plan, key), QStringLiteral("0087010003M000002M"));
  // The number is zero-padded to eight digits before dots split it as 2.3.3.
  EXPECT_EQ(DocumentNumber(5123456).dotted(), QStringLiteral("05.123.456"));
  EXPECT_EQ(DocumentNumber::fromCode(QStringLiteral("05123456")).code(), QStringLiteral("05123456"));
  // A code shorter than the asked position reads a blank there, as the "00" case above relies on.
  EXPECT_EQ(Cursado(QStringLiteral("0")).at(3), u' ');
}
