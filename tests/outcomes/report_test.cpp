// The printed report's rules and texts, before any drawing.
#include <gtest/gtest.h>

#include "outcomes/report.h"

using namespace Qt::StringLiterals;

namespace {

using outcomes::ReportLayout;
using outcomes::ReportRow;

// Checks each school code's rules: title and its row, name row, stage page end, space caption and
// the flags.
TEST(ReportRules, EverySchoolOfTheTableChangesWhatItNames) {
  struct Case {
    const char16_t* school;
    QString title;
    double titleRow, nameRow, pageEnd;
    QString caption;
    bool director, swap, modality, lastStage, closing, bimesters;
  };
  const QString evidence = u"Informe de Evidencias de Aprendizaje"_s, synthesis = u"Síntesis de Evidencias de Aprendizajes"_s;
  const QString space = u"Espacio Curricular"_s;
  const Case cases[] = {
      {u"0001", synthesis, 3.9, 2.1, 27, space, false, false, false, false, false, false},
      {u"0008", synthesis, 3.9, 2.1, 27, space, true, false, false, false, false, false},
      {u"0061", synthesis, 3.9, 2.1, 27, space, true, false, false, false, false, false},
      {u"0062", synthesis, 3.9, 2.1, 27, space, true, false, false, false, false, false},
      {u"0063", synthesis, 3.9, 2.1, 27, space, true, false, false, false, false, false},
      {u"0013", synthesis, 3.9, 2.1, 27, space, false, false, false, true, false, false},
      {u"0053", evidence, 4.5, 1.1, 27, space, false, false, false, false, false, false},
      {u"0065", synthesis, 3.9, 2.1, 27, space, false, false, false, false, true, false},
      {u"0067", synthesis, 3.9, 2.1, 27, space, false, false, false, false, true, false},
      {u"0085", u"Informe de Progreso"_s, 3.6, 2.1, 25, u"Unidad Curricular"_s, false, true, true, false, false, false},
      {u"0087", synthesis, 3.9, 2.1, 27, space, false, false, false, false, false, true},
  };
  for (const Case& c : cases) {
    const QString school = QString::fromUtf16(c.school);
    SCOPED_TRACE(school.toStdString());
    // Codes without rules of their own get rules too; the checks below pass for all eleven codes.
    const outcomes::SchoolRules& r = outcomes::schoolRules(school);
    const outcomes::Title t = outcomes::reportTitle(r, false, false);
    EXPECT_EQ(t.text, c.title);
    EXPECT_DOUBLE_EQ(t.row, c.titleRow);
    EXPECT_DOUBLE_EQ(r.nameRow, c.nameRow);
    EXPECT_DOUBLE_EQ(r.stagePageEnd, c.pageEnd);
    EXPECT_EQ(r.spaceCaption, c.caption);
    EXPECT_EQ(r.directorSignature, c.director);
    EXPECT_EQ(r.swapStageLabels, c.swap);
    EXPECT_EQ(r.modalityInCourse, c.modality);
    EXPECT_EQ(r.onlyLastStage, c.lastStage);
    EXPECT_EQ(r.closingText, c.closing);
    EXPECT_EQ(r.bimesters, c.bimesters);
    // Only 0053 has the greeting.
    EXPECT_EQ(r.greeting, school == u"0053");
    if (r.closingText) {
      EXPECT_FALSE(r.staff.isEmpty());
      // The place line is dated the day the report is printed.
      EXPECT_EQ(outcomes::placeLine(r, QDate(2026, 7, 10)), u"Córdoba, 10 de julio de 2026"_s);
      EXPECT_EQ(outcomes::placeLine(r, QDate(2027, 12, 1)), u"Córdoba, 1 de diciembre de 2027"_s);
    }
    if (r.greeting) {
      // The school name is trimmed and placed after a CRLF, following the quoted greeting.
      const QString greeting = outcomes::greetingWithSignature(r, u" ESCUELA NORMAL SUPERIOR  "_s);
      EXPECT_TRUE(greeting.startsWith(u"\"Enseñar es dejar una huella"_s));
      EXPECT_TRUE(greeting.endsWith(u"\r\nEquipo Directivo - ESCUELA NORMAL SUPERIOR"_s)) << greeting.toStdString();
    }
  }
  // Eleven codes are checked but the table has ten entries, so at least one checked code does not
  // get its rules from an entry of its own.
  EXPECT_EQ(outcomes::schoolRuleTable().size(), 10u);
  // The stage report's period is of the school year.
  EXPECT_EQ(outcomes::periodTitle(2026), u"Período Marzo-Junio 2026"_s);
  const outcomes::SchoolRules& plain = outcomes::schoolRules(u"0001"_s);
  // The two flags change the plain school's title, and either flag changes the stage table
  // caption.
  EXPECT_EQ(outcomes::reportTitle(plain, true, false).text, u"Informe de Evidencias de Aprendizaje"_s);
  EXPECT_EQ(outcomes::reportTitle(plain, false, true).text, u"Comunicación de los Procesos de Aprendizajes"_s);
  EXPECT_EQ(outcomes::stageTableCaption(false, false), u"Valoración Pedagógica"_s);
  EXPECT_EQ(outcomes::stageTableCaption(true, false), u"Síntesis de Evidencias de Aprendizajes"_s);
  EXPECT_EQ(outcomes::stageTableCaption(false, true), u"Síntesis de Evidencias de Aprendizajes"_s);
}

TEST(ReportRules, FontsOfBothLayouts) {
  // Font 3 is 19 pt in one layout and 16 pt in the other. Font 2 is bold in the true layout and
  // italic in the false one.
  EXPECT_EQ(outcomes::reportFont(3, false).family, u"Monotype Corsiva"_s);
  EXPECT_DOUBLE_EQ(outcomes::reportFont(3, false).points, 19);
  EXPECT_DOUBLE_EQ(outcomes::reportFont(3, true).points, 16);
  EXPECT_TRUE(outcomes::reportFont(2, true).bold);
  EXPECT_FALSE(outcomes::reportFont(2, false).bold);
  EXPECT_TRUE(outcomes::reportFont(2, false).italic);
  EXPECT_DOUBLE_EQ(outcomes::reportFont(2, true).points, 8.5);
  EXPECT_EQ(outcomes::reportFont(6, true).family, u"Britannic Bold"_s);
}

TEST(ReportTexts, BlanksCountAsNoneAndTheFinalEvaluationAloneIsNotPrinted) {
  const std::vector<ReportRow> rows{
      {u"L201"_s, {u"Lee."_s, QString(), QString(), QString()}},
      {u"L202"_s, {u"   "_s, u"Suma."_s, QString(), QString()}},
      {u"L203"_s, {QString(), QString(), QString(), u"Aprobado"_s}},
      {u"G1"_s, {u"  \r\n "_s, QString(), QString(), QString()}},
  };
  auto subjects = [](const std::vector<ReportRow>& r) {
    QStringList s;
    for (const auto& x : r) s << x.subject;
    return s;
  };
  // The stage layout keeps a row only if its first text is not blank. Spaces, CR and LF all count
  // as blank.
  EXPECT_EQ(subjects(outcomes::printedRows(rows, ReportLayout::Stage)), (QStringList{u"L201"_s}));
  // The booklet keeps a row with any non-blank stage text. L203, with only the final evaluation,
  // is dropped.
  EXPECT_EQ(subjects(outcomes::printedRows(rows, ReportLayout::Booklet)), (QStringList{u"L201"_s, u"L202"_s}));

  const std::array<QString, 4> texts{u" Lee. "_s, QString(), u"Escribe."_s, u"Muy bien"_s};
  // Texts are trimmed, empty stages are skipped, and the parts are joined with blank lines. School
  // 0013 also drops the first stage's text.
  EXPECT_EQ(outcomes::bookletText(outcomes::schoolRules(u"0001"_s), texts),
            u"1º Etapa: Lee.\r\n\r\n3º Etapa: Escribe.\r\n\r\nValoración Final: Muy bien"_s);
  EXPECT_EQ(outcomes::bookletText(outcomes::schoolRules(u"0013"_s), texts),
            u"3º Etapa: Escribe.\r\n\r\nValoración Final: Muy bien"_s);
  // No texts give a null string rather than bare labels.
  EXPECT_EQ(outcomes::bookletText(outcomes::schoolRules(u"0001"_s), {}), QString());

  // Group keys are always printed. Subject keys are printed only when they are in the set.
  EXPECT_TRUE(outcomes::spacePrinted(u"G2"_s, {}));
  EXPECT_TRUE(outcomes::spacePrinted(u"L201"_s, {u"L201"_s}));
  EXPECT_FALSE(outcomes::spacePrinted(u"L202"_s, {u"L201"_s}));
  // G1 has a fixed two-line name. A subject's name is trimmed and has no second line.
  EXPECT_EQ(outcomes::spaceNames(u"G1"_s, QString()),
            (QStringList{u"LENGUA y LITERATURA"_s, u"Oralidad, Lectura y Escritura"_s}));
  EXPECT_EQ(outcomes::spaceNames(u"L201"_s, u" MATEMÁTICA "_s), (QStringList{u"MATEMÁTICA"_s, QString()}));
}

TEST(ReportTexts, StudentCourseFooterAndPictureNames) {
  // The document number is split into groups of three digits, counting from the right.
  EXPECT_EQ(outcomes::documentText(u"50612384"_s), u"50.612.384"_s);
  EXPECT_EQ(outcomes::studentLabel(u"F"_s), u"Alumna:"_s);
  EXPECT_EQ(outcomes::studentLabel(u"M"_s), u"Alumno:"_s);
  // From 0201M0003M00: the first two characters, then the next two in quotes, then M read as
  // MAÑANA. For 0085, T gives TARDE and the trimmed modality is appended.
  EXPECT_EQ(outcomes::courseLine(outcomes::schoolRules(u"0001"_s), u"0201M0003M00"_s, u"BACHILLER"_s),
            u"02 '01'- MAÑANA"_s);
  EXPECT_EQ(outcomes::courseLine(outcomes::schoolRules(u"0085"_s), u"0201T0003M00"_s, u" BACHILLER "_s),
            u"02 '01'- TARDE - BACHILLER"_s);
  // The date is printed day-month-year with dashes, and the form number is padded to four digits.
  EXPECT_EQ(outcomes::footerText(QDate(2026, 7, 3), u"10:05:09"_s, 143),
            u"Impreso el 03-07-2026 - Hora 10:05:09 (Frm-0143)"_s);
  EXPECT_EQ(outcomes::schoolPictureName(u"0001"_s, u'M'), u"0001_M.BMP"_s);
  // Each of these codes gives an empty name: a path part, a space, five characters or a slash.
  // Level X gives an empty name as well.
  for (const QString& bad : {u"../x"_s, u"00 1"_s, u"00011"_s, u"0/01"_s})
    EXPECT_TRUE(outcomes::schoolPictureName(bad, u'M').isEmpty()) << bad.toStdString();
  EXPECT_TRUE(outcomes::schoolPictureName(u"0001"_s, u'X').isEmpty());
}

TEST(ReportBimesters, AbsencesCountByBimesterOnlyForGradedSubjects) {
  const std::array<QDate, 4> ends{QDate(2026, 4, 30), QDate(2026, 6, 30), QDate(2026, 9, 30), QDate(2026, 11, 30)};
  const std::vector<outcomes::Absence> absences{
      {QDate(2026, 4, 30), u"L201"_s, 1, true},   {QDate(2026, 5, 2), u"L201"_s, 2, false},
      {QDate(2026, 11, 30), u"L201"_s, 0.5, false}, {QDate(2026, 12, 1), u"L201"_s, 1, false},  // after fin_4
      {QDate(2026, 5, 2), u"L999"_s, 1, false},  // no grade row
      {QDate(2026, 7, 1), u"L202"_s, 1, true},
  };
  // Subjects are given without the L prefix. Absences whose subject is not among them, such as
  // L999, are not counted.
  const auto totals = outcomes::countAbsences(absences, {u"201"_s, u"202"_s}, ends);
  ASSERT_EQ(totals.size(), 2u);
  // An absence on fin_1 counts in the first bimester, so each end date is inclusive. Half an
  // absence on fin_4 goes to the fourth, and one after fin_4 is not counted.
  EXPECT_EQ(totals.at(u"201"_s).justified, (std::array<double, 4>{1, 0, 0, 0}));
  EXPECT_EQ(totals.at(u"201"_s).unjustified, (std::array<double, 4>{0, 2, 0, 0.5}));
  EXPECT_EQ(totals.at(u"202"_s).justified, (std::array<double, 4>{0, 0, 1, 0}));
  // Zero prints as dashes. Counts print with two decimals in five characters, so 2.5 prints as "
  // 2.50".
  EXPECT_EQ(outcomes::absenceCount(0), u"--.--"_s);
  EXPECT_EQ(outcomes::absenceCount(2.5), u" 2.50"_s);
  EXPECT_EQ(outcomes::bimesterGrade(0), u"-.-"_s);
  // Grades are divided by ten: 75 prints as 7.5 and the average 67.5 as 6.75.
  EXPECT_EQ(outcomes::bimesterGrade(75), u"7.5"_s);
  EXPECT_EQ(outcomes::bimesterAverage(0), u"--.-"_s);
  EXPECT_EQ(outcomes::bimesterAverage(67.5), u"6.75"_s);
  // Only subjects with texts are listed, under their catalogue name. Each text is labelled with
  // its bimester and followed by a blank line.
  EXPECT_EQ(outcomes::bimesterObservations({{u"L201"_s, {u"Bien"_s, QString(), QString(), u"Final"_s}},
                                            {u"L202"_s, {QString(), QString(), QString(), QString()}}},
                                           {{u"L201"_s, u"MATEMÁTICA"_s}}),
            u"Observaciones:\r\n\r\nMATEMÁTICA\r\n1º Bimestre: Bien\r\n\r\n4º Bimestre: Final\r\n\r\n"_s);
}

}  // namespace
