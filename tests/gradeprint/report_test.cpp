// The kindergarten progress report against the test database: what it reads
// (this year's areas and absences only, in a fixed number of statements),
// and both layouts printed to PDF and read back.
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "database.h"
#include "gradeprint/report.h"
#include "kit/db/record.h"
#include "kit/print/output.h"
#include "kit/print/printer.h"
#include "legible.h"
#include "pdf_reader.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int kYear = 2026;
const QString kDoc = u"40111222"_s;

// Each test starts from SetUp's school parameters, two towns and one student, while the level
// record is built in memory rather than read from the database.
class Report : public testsupport::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    // The school's town '05000' is the one later expected as data.town, "CORDOBA".
    db().exec(u"INSERT INTO parametros (codigo, colegio, c_lectivo, tit1, tit2, tit3, tit4, ciudad) VALUES "
              "('0001', 'ESCUELA DEMO', 2026, 'MINISTERIO DE EDUCACION', 'Provincia', 'Secretaria', 'Inicial', '05000')"_s);
    db().exec(u"INSERT INTO locali (codigo, ciudad, provincia, pais) VALUES ('05000', 'CORDOBA', 'CORDOBA', "
              "'ARGENTINA'), ('05100', 'VILLA MARIA', 'CORDOBA', 'ARGENTINA')"_s);
    // The student's birth town '05100' and birth date are what the layout-two cover is expected to
    // show as "VILLA MARIA - 02-04-2021"; the tests on shift and room also read this row.
    db().exec(u"INSERT INTO alumnos (colegio, codigo, tido, sexo, nombre, sft_apell, sft_nombr, fechanaci, clave, "
              "direccion, cod_ciu_na, num_mat) VALUES ('0001', '40111222', 'DNI', 'F', 'GARCIA, SOFIA', 'GARCIA', "
              "'SOFIA', '2021-04-02', ' 4A M', 'SAN MARTIN 120', '05100', '1234')"_s);
    // fin_1 is the stage boundary for absences: an absence dated on or before July 10 counts in
    // the first stage and later ones in the second.
    level = kit::db::Record::make({{u"colegio"_s, u"0001"_s},
                                   {u"nomcolegio"_s, u"JARDIN DEMO"_s},
                                   {u"direcole"_s, u"SAN MARTIN 100"_s},
                                   {u"sft_domic"_s, u"SAN MARTIN 100"_s},
                                   {u"fin_1"_s, QDate(kYear, 7, 10)},
                                   {u"final"_s, QDate(kYear, 12, 15)}});
  }

  // Inserts n subjects and one inicial row per subject for the student in 2026. The code is
  // zero-padded to three digits, so i = 7 gives "007" and materia "I007". The area cycles 1..7, so
  // i = 8 gives (7 % 7) + 1 = 1.
  void areas(int n, const QString& a1 = u"Reconoce colores y formas."_s) {
    for (int i = 1; i <= n; ++i) {
      const QString code = u"%1"_s.arg(i, 3, 10, QChar(u'0'));
      db().exec(u"INSERT INTO materias (colegio, decual, codigo, nombre, adicional, area) VALUES ('0001', 'I', '%1', "
                "'AREA %1', 'Explora su entorno.', %2)"_s.arg(code).arg((i - 1) % 7 + 1));
      // a_2 is always the same sentence, which the layout-one test uses to find the page holding
      // the last area's text.
      db().exec(u"INSERT INTO inicial (colegio, codigo, curso, materia, posicion, c_lectivo, a_1, a_2) VALUES "
                "('0001', '40111222', 'I01', 'I%1', %2, 2026, '%3', 'Avanza en la segunda etapa.')"_s.arg(code)
                    .arg(i)
                    .arg(a1));
    }
  }

  // Both counters are reset just before readReport, so statements and exchanges hold only that
  // call's database traffic.
  gradeprint::ReportData read() {
    gradeprint::ReportData data;
    server().resetStatementCount();
    server().resetExchangeCount();
    EXPECT_TRUE(gradeprint::readReport(server(), level, kYear, kDoc, data));
    statements = server().statementCount();
    exchanges = server().exchangeCount();
    return data;
  }

  // Layout 2 prints landscape and any other layout portrait. The file name carries only the
  // layout, so repeated calls in one test overwrite the same PDF.
  QString printed(int layout, int stage, const gradeprint::ReportData& data) {
    auto prn = kit::print::Printer::begin(
        {.document = u"Informe"_s,
         .paper = kit::print::Paper::A4,
         .orientation = layout == 2 ? kit::print::Orientation::Landscape : kit::print::Orientation::Portrait});
    gradeprint::printReport(*prn, level, layout, stage, data, kYear);
    const QString file = dir.filePath(u"informe%1.pdf"_s.arg(layout));
    EXPECT_TRUE(kit::print::writePdf(*prn, file));
    prn->release();
    return file;
  }

  // Every word inside the printable area.
  void insideThePaper(const QString& file) {
    const int pages = testsupport::pdfInfo(file).pages;
    for (int p = 1; p <= pages; ++p) {
      const QSizeF size = testsupport::pdfPageSize(file, p);
      // Three millimetres in points is 3 / 25.4 * 72 ≈ 8.50; subtracting 1.5 gives a limit of
      // about 7.0 pt from each edge.
      const double margin = 3 / 25.4 * 72 - 1.5;
      for (const auto& w : testsupport::pdfWords(file, p)) {
        EXPECT_GE(w.xMin, margin) << w.text.toStdString();
        EXPECT_GE(w.yMin, margin) << w.text.toStdString();
        EXPECT_LE(w.xMax, size.width() - margin) << w.text.toStdString() << " page " << p;
        EXPECT_LE(w.yMax, size.height() - margin) << w.text.toStdString() << " page " << p;
      }
    }
  }

  // Joins every page's lines and collapses whitespace so that expected phrases match even when
  // they wrap across lines.
  QString text(const QString& file) { return testsupport::pdfLines(file).join(u'\n').simplified(); }

  kit::db::Record level;
  QTemporaryDir dir;
  quint64 statements = 0;
  quint64 exchanges = 0;
};

// The statement and exchange counts are checked with 3 areas and again with 40, so they must not
// grow with the number of areas.
TEST_F(Report, ReadsThisYearsAreasAndAbsencesInFiveStatementsOfOneExchange) {
  areas(3);
  // A 2025 row for the same student and subject must not reach the report.
  db().exec(u"INSERT INTO inicial (colegio, codigo, materia, posicion, c_lectivo, a_1) VALUES "
            "('0001', '40111222', 'I001', 1, 2025, 'DEL AÑO PASADO')"_s);
  // With fin_1 on July 10, the first stage gets 1 justified (03-10) and 0.5 unjustified (07-10),
  // and the second gets 2 justified (07-11) and 1 unjustified (09-01). The 2025 row of 5 is left
  // out.
  db().exec(u"INSERT INTO ausentes (colegio, codigo, fecha, cantidad, justifica) VALUES "
            "('0001', '40111222', '2026-03-10', 1, 1), ('0001', '40111222', '2026-07-10', 0.5, 0), "
            "('0001', '40111222', '2026-07-11', 2, 1), ('0001', '40111222', '2026-09-01', 1, 0), "
            "('0001', '40111222', '2025-10-01', 5, 1)"_s);
  db().exec(u"INSERT INTO inicobs (colegio, codigo, obs_1, obs_2) VALUES ('0001', '40111222', 'Primera.', 'Segunda.')"_s);
  const auto data = read();
  EXPECT_EQ(statements, 5u);
  EXPECT_EQ(exchanges, 1u);
  ASSERT_EQ(data.students.size(), 1u);
  const auto& s = data.students[0];
  ASSERT_EQ(s.areas.size(), 3u);
  for (const auto& a : s.areas) EXPECT_NE(a.a_1, u"DEL AÑO PASADO"_s);
  EXPECT_EQ(s.justified[0], 1);    // on or before fin_1
  EXPECT_EQ(s.unjustified[0], 0.5);
  EXPECT_EQ(s.justified[1], 2);    // after it
  EXPECT_EQ(s.unjustified[1], 1);
  EXPECT_EQ(s.obs_2, u"Segunda."_s);
  EXPECT_EQ(s.row.value(u"ciudad"_s).trimmed(), u"VILLA MARIA"_s);
  EXPECT_EQ(data.town, u"CORDOBA"_s);
  EXPECT_EQ(gradeprint::studentLabel(s.row), u"Alumna"_s);
  EXPECT_EQ(gradeprint::studentDocument(s.row), u"DNI - 40.111.222"_s);
  EXPECT_EQ(gradeprint::studentShift(s.row), u"MAÑANA"_s);

  // Forty areas: the same statements.
  db().exec(u"DELETE FROM inicial"_s);
  db().exec(u"DELETE FROM materias"_s);
  areas(40);
  EXPECT_EQ(read().students[0].areas.size(), 40u);
  EXPECT_EQ(statements, 5u);
  EXPECT_EQ(exchanges, 1u);

  // A document number with a quote reaches the statement as a literal.
  gradeprint::ReportData none;
  // A quote in the document number must not widen the query: the read still succeeds and finds no
  // student.
  EXPECT_TRUE(gradeprint::readReport(server(), level, kYear, u"4011' OR '1'='1"_s, none));
  EXPECT_TRUE(none.students.empty());
}

// No areas are inserted, so only the heading is expected, on a single page and without
// observations.
TEST_F(Report, LayoutOneWithoutAreasIsTheHeadingOnly) {
  const auto data = read();
  const QString file = printed(1, 1, data);
  EXPECT_EQ(testsupport::pdfInfo(file).pages, 1);
  const QString t = text(file);
  EXPECT_TRUE(t.contains(u"Informe de Progreso Escolar"_s));
  EXPECT_TRUE(t.contains(u"Primera Etapa/2026"_s));
  EXPECT_FALSE(t.contains(u"OBSERVACIONES"_s));
}

TEST_F(Report, LayoutOneWithFortyAreasGoesOnOverNumberedSheets) {
  areas(40);
  const auto data = read();
  const QString file = printed(1, 2, data);
  const int pages = testsupport::pdfInfo(file).pages;
  ASSERT_GT(pages, 2);
  for (int p = 2; p <= pages; ++p) {
    const QString t = testsupport::pdfLines(file, p).join(u' ').simplified();
    // The sheet number is padded to width 2 with spaces before simplifying, so page 3 gives "Hoja
    // Nº  3", which is then reduced to "Hoja Nº 3".
    EXPECT_TRUE(t.contains(u"Alumna: SOFIA GARCIA - Hoja Nº %1"_s.arg(p, 2, 10, QChar(u' ')).simplified()))
        << p << " " << t.left(120).toStdString();
  }
  // The observations, absences and signatures follow the last area: on
  // the page after every page with an area's text, or on the last of them.
  int observations = 0, lastArea = 0, signatures = 0;
  for (int p = 1; p <= pages; ++p) {
    const QString t = testsupport::pdfLines(file, p).join(u' ').simplified();
    if (t.contains(u"Avanza en la segunda etapa."_s)) lastArea = p;
    if (t.contains(u"OBSERVACIONES SEGUNDO ETAPA"_s)) observations = p;
    if (t.contains(u"Firma del Padre, Madre o Tutor"_s)) signatures = p;
  }
  EXPECT_GE(observations, lastArea);
  EXPECT_GE(signatures, observations);
  // The last area's text must lie beyond page 2, so the observations and signatures are checked on
  // real continuation sheets.
  EXPECT_GT(lastArea, 2);
  // No absences: "---".
  EXPECT_TRUE(text(file).contains(u"Segunda Etapa --- ---"_s));
  insideThePaper(file);
}

TEST_F(Report, LayoutOneStageTextOfSeveralPages) {
  QString longText;
  // 600 numbered words; the first, the middle (299) and the last are checked, so no part of the
  // text may be lost across the page break.
  for (int i = 0; i < 600; ++i) longText += u"palabra%1 "_s.arg(i);
  areas(1, longText);
  const auto data = read();
  const QString file = printed(1, 1, data);
  EXPECT_GE(testsupport::pdfInfo(file).pages, 2);
  const QString t = text(file);
  for (int i : {0, 299, 599}) EXPECT_TRUE(t.contains(u"palabra%1"_s.arg(i))) << i;
  insideThePaper(file);
}

TEST_F(Report, LayoutTwoPagesAndSheetNumbers) {
  struct Case {
    int areas;
    int pages;
  };
  // Areas map to total pages as 0 → 2, 3 → 4 and 40 → 22, and every page after the cover must
  // carry its sheet number.
  for (const Case& c : std::vector<Case>{{0, 2}, {3, 4}, {40, 22}}) {
    SCOPED_TRACE(c.areas);
    // The tables are emptied before each case because areas() only inserts, and the cases would
    // otherwise accumulate.
    db().exec(u"DELETE FROM inicial"_s);
    db().exec(u"DELETE FROM materias"_s);
    areas(c.areas);
    const auto data = read();
    const QString file = printed(2, 0, data);
    ASSERT_EQ(testsupport::pdfInfo(file).pages, c.pages);
    for (int p = 2; p <= c.pages; ++p) {
      const QString t = testsupport::pdfLines(file, p).join(u' ').simplified();
      EXPECT_TRUE(t.contains(u"Hoja Nº %1"_s.arg(p, 2, 10, QChar(u' ')).simplified())) << p;
    }
    const QString cover = testsupport::pdfLines(file, 1).join(u' ').simplified();
    EXPECT_TRUE(cover.contains(u"SALA DE 4 AÑOS"_s));
    EXPECT_TRUE(cover.contains(u"(Frm-0020)"_s));
    EXPECT_TRUE(cover.contains(u"VILLA MARIA - 02-04-2021"_s));
    insideThePaper(file);
  }
}

// Two sections of one area pass their boxes, and both observations pass
// theirs: each continuation goes below the one before it, under its own
// heading, onto a further sheet when one is full, and every sheet is counted.
TEST_F(Report, LayoutTwoTextsLongerThanTheirBoxesGoOnOneBelowTheOther) {
  // Builds n numbered words with a tag, for example "aprende0 aprende1 …", trimmed of the final
  // space, so each text is long and easy to trace.
  const auto words = [](const QString& tag, int n) {
    QString t;
    for (int i = 0; i < n; ++i) t += tag + QString::number(i) + u' ';
    return t.trimmed();
  };
  const QString learning = words(u"aprende"_s, 150), first = words(u"primera"_s, 220);
  db().exec(u"INSERT INTO materias (colegio, decual, codigo, nombre, adicional, area) VALUES "
            "('0001', 'I', '001', 'AREA 1', '%1', 2)"_s.arg(learning));
  db().exec(u"INSERT INTO inicial (colegio, codigo, curso, materia, posicion, c_lectivo, a_1, a_2) VALUES "
            "('0001', '40111222', 'I01', 'I001', 1, 2026, '%1', 'Avanza.')"_s.arg(first));
  const QString obs1 = words(u"uno"_s, 400), obs2 = words(u"dos"_s, 400);
  db().exec(u"INSERT INTO inicobs (colegio, codigo, obs_1, obs_2) VALUES ('0001', '40111222', '%1', '%2')"_s.arg(obs1, obs2));
  const auto data = read();
  auto prn = kit::print::Printer::begin(
      {.document = u"Informe"_s, .paper = kit::print::Paper::A4, .orientation = kit::print::Orientation::Landscape});
  gradeprint::printReport(*prn, level, 2, 0, data, kYear);
  const QString file = dir.filePath(u"informe.pdf"_s);
  // All four long texts and the sheet label "Hoja Nº 3" are passed in, and up to 20 reported
  // faults are shown if any occur.
  const QStringList faults =
      testsupport::legibilityFaults(*prn, file, {u"Hoja Nº 3"_s}, {learning, first, obs1, obs2});
  EXPECT_TRUE(faults.isEmpty()) << faults.mid(0, 20).join(u'\n').toStdString();
  // The page count is read before release, while the printer is still held.
  const int pages = prn->pageCount();
  prn->release();
  // Cover, the area, its continuations, the closing page, the observations' continuations.
  ASSERT_GE(pages, 5);
  const QString next = testsupport::pdfLines(file, 3).join(u' ').simplified();
  EXPECT_TRUE(next.contains(u"APRENDIZAJES (cont.)"_s)) << next.left(200).toStdString();
  EXPECT_TRUE(next.contains(u"Primera Etapa (cont.)"_s)) << next.left(200).toStdString();
  EXPECT_LT(next.indexOf(u"APRENDIZAJES (cont.)"_s), next.indexOf(u"Primera Etapa (cont.)"_s));
  // The closing page is the first one with "INJUSTIFICADAS". It must come after page 3 and before
  // the last page, so that the observations' continuations follow it.
  int closing = 0;
  for (int p = 1; p <= pages && !closing; ++p)
    if (testsupport::pdfLines(file, p).join(u' ').contains(u"INJUSTIFICADAS"_s)) closing = p;
  ASSERT_GT(closing, 3);
  ASSERT_LT(closing, pages);
  const QString after = testsupport::pdfLines(file, closing + 1).join(u' ').simplified();
  EXPECT_TRUE(after.contains(u"OBSERVACIONES PRIMER ETAPA (cont.)"_s)) << after.left(200).toStdString();
  EXPECT_TRUE(after.contains(u"OBSERVACIONES SEGUNDA ETAPA (cont.)"_s)) << after.left(200).toStdString();
  for (int p = 2; p <= pages; ++p)
    EXPECT_TRUE(testsupport::pdfLines(file, p).join(u' ').simplified().contains(u"Hoja Nº %1"_s.arg(p, 2, 10, QChar(u' ')).simplified()))
        << p;
}

// The 03-10 absence falls before fin_1 and counts in the first stage (2); the 09-01 absence counts
// in the second (1). The total is 2 + 1 = 3, and with no unjustified days every unjustified column
// prints "---".
TEST_F(Report, LayoutTwoTotalsAddTheStages) {
  db().exec(u"INSERT INTO ausentes (colegio, codigo, fecha, cantidad, justifica) VALUES "
            "('0001', '40111222', '2026-03-10', 2, 1), ('0001', '40111222', '2026-09-01', 1, 1)"_s);
  const auto data = read();
  const QString t = text(printed(2, 0, data));
  EXPECT_TRUE(t.contains(u"Primer Etapa 2 ---"_s)) << t.toStdString();
  EXPECT_TRUE(t.contains(u"Segunda Etapa 1 ---"_s));
  EXPECT_TRUE(t.contains(u"Total 3 ---"_s));
}

}  // namespace

namespace {

// The demo school's kindergarten student prints all three reports with content.
class DemoReport : public testsupport::DbTest {};

TEST_F(DemoReport, BenitezPrintsBothStagesAndTheBooklet) {
  // Unlike Report, the level record here comes from the demo script's niveles row, not from an
  // in-memory record.
  db().loadScript(QStringLiteral(QUELVAR_SOURCE_DIR "/db/demo.sql"));
  auto levels = server().query(u"SELECT * FROM niveles WHERE colegio='0001' AND codigo='I'"_s);
  ASSERT_EQ(levels->rowCount(), 1);
  const kit::db::Record level = levels->record();
  gradeprint::ReportData data;
  ASSERT_TRUE(gradeprint::readReport(server(), level, 2026, u"59123456"_s, data));
  ASSERT_EQ(data.students.size(), 1u);
  const auto& s = data.students[0];
  ASSERT_FALSE(s.areas.empty());
  EXPECT_EQ(s.justified[0], 1);
  EXPECT_EQ(s.unjustified[0], 1);
  EXPECT_EQ(s.justified[1], 2);
  QTemporaryDir dir;
  for (int layout : {1, 2}) {
    // Layout 1 is printed once per stage (1 and 2); layout 2 is printed once with stage 0 and must
    // contain both stages' texts.
    for (int stage : layout == 1 ? std::vector<int>{1, 2} : std::vector<int>{0}) {
      auto prn = kit::print::Printer::begin(
          {.document = u"Informe"_s,
           .paper = kit::print::Paper::A4,
           .orientation = layout == 2 ? kit::print::Orientation::Landscape : kit::print::Orientation::Portrait});
      gradeprint::printReport(*prn, level, layout, stage, data, 2026);
      const QString file = dir.filePath(u"demo.pdf"_s);
      ASSERT_TRUE(kit::print::writePdf(*prn, file));
      prn->release();
      const QString t = testsupport::pdfLines(file).join(u' ').simplified();
      // Tags each run as layout * 10 + stage, so failures read 11, 12 or 20.
      SCOPED_TRACE(layout * 10 + stage);
      // The first-stage text is required only where that stage is printed: in layout 2, or in
      // layout 1 with stage 1.
      if (layout == 2 || stage == 1) {
        EXPECT_TRUE(t.contains(u"Primera etapa: participa"_s));
      }
      if (layout == 2 || stage == 2) {
        EXPECT_TRUE(t.contains(u"Segunda etapa: resuelve"_s));
      }
      // Every printed variant must carry the student label "Alumno".
      EXPECT_TRUE(t.contains(u"Alumno"_s));
    }
  }
}

}  // namespace
