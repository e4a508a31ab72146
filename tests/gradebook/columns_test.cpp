// The column sets of the grade book by level and grading form, and the two
// colour rules, against the tables they come from.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTemporaryDir>
#include <set>

#include "gradebook/columns.h"
#include "gradebook/sheet.h"
#include "grading/graderow.h"
#include "school.h"
#include "spreadsheet.h"

using namespace Qt::StringLiterals;
using gradebook::Sheet;

namespace gradebooktest {
namespace {

// Builds the context that the layout and colour rules read. The school is kSchool, NAP is the
// given number turned into hundredths (the default 6 becomes 6.00), and CPZ is off unless asked
// for. The colour test passes 7 to move the green band, and the outcomes test passes true for CPZ.
grading::Context ctx(double nap = 6, bool cpz = false) {
  grading::Context c;
  c.CODI_COLEGIO = kSchool;
  c.NAP = grading::Hundredths::fromDouble(nap);
  c.CPZ = cpz;
  return c;
}

// Builds a Sheet without a database. The level record holds its code and notareal as 1 or 0, and
// the course record holds its code and grading form. An empty course falls back to
// courseKey(level), and an empty courseForm falls back to `form`. Passing courseForm "D" with form
// 'O' gives a sheet whose own form differs from its course's.
Sheet sheetOf(QChar level, QChar form, Sheet::View view = Sheet::BySubject, const QString& course = QString(),
              bool notareal = false, const QString& courseForm = QString()) {
  Sheet s;
  s.level = kit::db::Record::make({{u"codigo"_s, QString(level)}, {u"notareal"_s, notareal ? 1 : 0}});
  s.course = kit::db::Record::make({{u"codigo"_s, course.isEmpty() ? courseKey(level) : course},
                                    {u"forma_calificacion"_s, courseForm.isEmpty() ? QString(form) : courseForm}});
  s.form = form;
  s.view = view;
  return s;
}

// "header/width" of every column, joined by "|".
QString shape(const gradebook::SheetLayout& layout) {
  // One "header/width" per column, joined by "|", so a single string compare checks order, headers
  // and widths together. For example, two columns 1T and 2T of width 90 give "1T/90|2T/90".
  QStringList out;
  for (const kit::gui::Column& c : layout.columns) out << c.header + u'/' + QString::number(c.width);
  return out.join(u'|');
}

// Lays the sheet out for kYear with the given context, by default pass mark 6 and CPZ off, so most
// cases only name the sheet.
QString shape(const Sheet& s, const grading::Context& c = ctx()) { return shape(gradebook::sheetLayout(s, c, kYear)); }

// Each level and grading form is laid out on an empty sheet, and the result must match its column
// table, frozen column count and row height.
TEST(ColumnSets, EveryLevelAndFormHasTheColumnsOfItsTable) {
  // `frozen` is the layout's count of fixed left columns, and `rowHeight` is its row height. Both
  // vary by set: 2 and 47 for kindergarten by subject, 1 and 53 for primary form O.
  struct Case {
    const char* what;
    Sheet sheet;
    QString expected;
    int frozen, rowHeight;
  };
  // Most secondary and tertiary sets open with this 180-wide name column, so their expected
  // strings are built by appending to it.
  const QString name = u"Apellido y Nombre Alumno/180"_s;
  // Form U depends on the course key. With keys ending 0101, 0201 and 0301 it shows different
  // T/N/F module triples, each followed by T8 to F8. With 0401 it shows the name column alone.
  const std::vector<Case> cases{
      {"I by subject", sheetOf(u'I', u' '),
       u"Aprendizajes/300|Apellido y Nombre/150|1º Cuatrimestre/300|2º Cuatrimestre/300"_s, 2, 47},
      {"I by student", sheetOf(u'I', u' ', Sheet::ByStudent),
       u"C.Conocimiento/90|Aprendizajes/300|1º Cuatrimestre/300|2º Cuatrimestre/300"_s, 2, 56},
      {"P form T", sheetOf(u'P', u'T'), u"Apellido y Nombre Alumno/350|1T/90|2T/90|3T/90|AF/90|RC/90"_s, 1, 18},
      {"P form O", sheetOf(u'P', u'O', Sheet::ByStudent),
       u"Asignatura/350|Contenidos priorizados (1E)/300|Aprendizajes trabajados (1E)/300|Logrados (1E)/300|"
       u"En Proceso (1E)/300|Pendientes (1E)/300|PPI (1E)/300|Valoración (1E)/80|Contenidos priorizados (2E)/300|"
       u"Aprendizajes trabajados (2E)/300|Logrados (2E)/300|En Proceso (2E)/300|Pendientes (2E)/300|PPI (2E)/300|"
       u"Síntesis Final/300|Valoración (2E)/80|Valoración Final/100"_s,
       1, 53},
      {"M form A", sheetOf(u'M', u'A'),
       name + u"|C1/25|R1/25|C2/25|R2/25|C3/25|R3/25|C4/25|R4/25|C5/25|R5/25|C6/25|R6/25|C7/25|R7/25|C8/25|R8/25|"
              u"IA/35|Cd.1/40|Prom./45|Coloq/45|Marzo/45|C.Df./45|F.Aprob./65|Rasgos/Conductas Valorativas/400",
       1, 18},
      {"M form U year 1", sheetOf(u'M', u'U', Sheet::BySubject, courseKey(u'M', u"0003"_s, u"0101"_s)),
       name + u"|T1/25|N1/45|F1/60|T2/25|N2/45|F2/60|T3/25|N3/45|F3/60|T8/25|N8/45|F8/60|C.Df./45|F.Aprob./65", 1,
       18},
      {"M form U year 2", sheetOf(u'M', u'U', Sheet::BySubject, courseKey(u'M', u"0003"_s, u"0201"_s)),
       name + u"|T4/25|N4/45|F4/60|T5/25|N5/45|F5/60|T8/25|N8/45|F8/60|C.Df./45|F.Aprob./65", 1, 18},
      {"M form U year 3", sheetOf(u'M', u'U', Sheet::BySubject, courseKey(u'M', u"0003"_s, u"0301"_s)),
       name + u"|T6/25|N6/45|F6/60|T7/25|N7/45|F7/60|T8/25|N8/45|F8/60|T9/25|N9/45|F9/60|C.Df./45|F.Aprob./65", 1,
       18},
      {"M form U year 4", sheetOf(u'M', u'U', Sheet::BySubject, courseKey(u'M', u"0003"_s, u"0401"_s)), name, 1, 18},
      {"M form E", sheetOf(u'M', u'E'),
       name + u"|C1/25|C2/25|C3/25|C4/25|C5/25|C6/25|Cd.1/30|C1/25|C2/25|C3/25|C4/25|C5/25|C6/25|Cd.2/30|PFinal/45|"
              u"ColDic/45|ColFeb/45|PDefin/45|F.Aprob./55|Libro y Folio Coloquio/130|"
              u"Aprendizajes Logrados 1º Etapa/400|Aprendizajes Pendientes 1º Etapa/400|"
              u"Aprendizajes Logrados 2º Etapa/400|Aprendizajes Pendientes 2º Etapa/400",
       1, 18},
      {"M form O", sheetOf(u'M', u'O'),
       name + u"|Contenidos priorizados (1E)/300|Aprendizajes trabajados (1E)/300|Logrados (1E)/300|En Proceso (1E)/300|"
              u"Pendientes (1E)/300|PPI (1E)/300|Valoración (1E)/80|Contenidos priorizados (2E)/300|"
              u"Aprendizajes trabajados (2E)/300|Logrados (2E)/300|En Proceso (2E)/300|Pendientes (2E)/300|"
              u"PPI (2E)/300|Síntesis Final/300|Valoración (2E)/80|Valoración Final/100|F.Aprob./75|"
              u"Libro y Folio Coloquio/130",
       1, 55},
      {"M form B", sheetOf(u'M', u'B'),
       name + u"|Calificaciones Parciales 1º Bimestre/200|Prom.1ºBi/45|Calificaciones Parciales 2º Bimestre/200|"
              u"Prom.2ºBi/45|Calificaciones Parciales 3º Bimestre/200|Prom.3ºBi/45|"
              u"Calificaciones Parciales 4º Bimestre/200|Prom.4ºBi/45|C.Df./45|F.Aprob./65",
       1, 18},
      {"M form R", sheetOf(u'M', u'R'),
       name + u"|E1-N/35|E1-R1/35|E1-R2/35|E2-N/35|E2-R1/35|E2-R2/35|E3-N/35|E3-R1/35|E3-R2/35|E4-N/35|E4-R1/35|"
              u"E4-R2/35|Cd.1/30|E5-N/35|E5-R1/35|E5-R2/35|E6-N/35|E6-R1/35|E6-R2/35|E7-N/35|E7-R1/35|E7-R2/35|"
              u"E8-N/35|E8-R1/35|E8-R2/35|Cd.2/30|JIS1-N/35|JIS1-R/35|JIS2-N/35|JIS2-R/35|P.FINAL/35|F.Aprob./65",
       1, 18},
      {"M form D", sheetOf(u'M', u'D'),
       name + u"|CD-1/35|CD-2/35|CD-3/35|CD-4/35|AREAL/35|EAP-1/35|EAP-2/35|EAP-3/35|EAP-4/35|EAP-A/35|CD-5/35|"
              u"CD-6/35|CD-7/35|CD-8/35|AREAL/35|EAP-5/35|EAP-6/35|EAP-7/35|EAP-8/35|EAP-A/35|C.FINAL/35|F.Aprob./65",
       1, 18},
      {"M form T", sheetOf(u'M', u'T'),
       name + u"|C1/25|C2/25|C3/25|C4/25|C5/25|C6/25|OCol.1T/35|Pr(1)/45|Cd.1/30|C1/25|C2/25|C3/25|C4/25|C5/25|"
              u"C6/25|OCol.2T/35|Pr(2)/45|Cd.2/30|C1/25|C2/25|C3/25|C4/25|C5/25|C6/25|Pr(3)/45|Cd.3/30|Prom./45|"
              u"Coloq/45|Marzo/45|C.Df./45|F.Aprob./55|Libro y Folio Coloquio/130|"
              u"Rasgos/Conductas Valorativas 1ºTrimestre/400|Rasgos/Conductas Valorativas 2ºTrimestre/400|"
              u"Rasgos/Conductas Valorativas 3ºTrimestre/400",
       1, 18},
      {"M form C", sheetOf(u'M', u'C', Sheet::ByStudent),
       u"Asignatura/180|C1/25|C2/25|C3/25|C4/25|C5/25|C6/25|OCol.1T/35|Pr(1)/45|Cd.1/30|C1/25|C2/25|C3/25|C4/25|"
       u"C5/25|C6/25|Pr(2)/45|Cd.2/30|Prom./45|Coloq/45|Marzo/45|C.Df./45|F.Aprob./55|Libro y Folio Coloquio/130|"
       u"Rasgos/Conductas Valorativas 1ºTrimestre/400|Rasgos/Conductas Valorativas 2ºTrimestre/400|"
       u"Rasgos/Conductas Valorativas 3ºTrimestre/400"_s,
       1, 18},
      {"T", sheetOf(u'T', u'C'),
       name + u"|I1/25|I2/25|I3/25|I4/25|I5/25|I6/25|I7/25|I8/25|Recu-1/35|Recu-2/35|I.E.F./35|Ex.Final/35|"
              u"Fec.Aprob./40|Condición/40|Ausentismo del Alumno/300",
       1, 18},
  };
  // SCOPED_TRACE tags any failure with the case's description, since every case shares these three
  // checks.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // No rows are needed, because only columns, frozen count and row height are compared, and they
    // come from level, form, view, course and context.
    const gradebook::SheetLayout layout = gradebook::sheetLayout(c.sheet, ctx(), kYear);
    EXPECT_EQ(shape(layout), c.expected);
    EXPECT_EQ(layout.frozen, c.frozen);
    EXPECT_EQ(layout.rowHeight, c.rowHeight);
  }
}

// The grade book's export to a spreadsheet: every column of every column set
// is text or grades by what it is. A grade column holds the grade it shows as
// a number with the decimals shown (" 7.50" is 7.5 shown "0.00"), and keeps
// as text what is no number ("--", "A ", the words) and the situation codes
// (86 to 99); a text column (names, dates, remarks, conduct marks) keeps its
// text even where it reads like a number.
TEST(ColumnSets, TheExportHoldsGradesAsNumbersAndEverythingElseAsText) {
  // The grade columns of every set, by header; every other column is text.
  const std::set<QString> grades{
      u"1T"_s, u"2T"_s, u"3T"_s, u"AF"_s, u"RC"_s, u"Valoración (1E)"_s, u"Valoración (2E)"_s,
      u"Valoración Final"_s, u"C1"_s, u"C2"_s, u"C3"_s, u"C4"_s, u"C5"_s, u"C6"_s, u"C7"_s, u"C8"_s,
      u"R1"_s, u"R2"_s, u"R3"_s, u"R4"_s, u"R5"_s, u"R6"_s, u"R7"_s, u"R8"_s, u"IA"_s, u"Prom."_s,
      u"Coloq"_s, u"Marzo"_s, u"C.Df."_s, u"T1"_s, u"T2"_s, u"T3"_s, u"T4"_s, u"T5"_s, u"T6"_s, u"T7"_s,
      u"T8"_s, u"T9"_s, u"N1"_s, u"N2"_s, u"N3"_s, u"N4"_s, u"N5"_s, u"N6"_s, u"N7"_s, u"N8"_s, u"N9"_s,
      u"PFinal"_s, u"ColDic"_s, u"ColFeb"_s, u"PDefin"_s, u"Prom.1ºBi"_s, u"Prom.2ºBi"_s, u"Prom.3ºBi"_s,
      u"Prom.4ºBi"_s, u"JIS1-N"_s, u"JIS1-R"_s, u"JIS2-N"_s, u"JIS2-R"_s, u"P.FINAL"_s, u"AREAL"_s,
      u"EAP-A"_s, u"C.FINAL"_s, u"OCol.1T"_s, u"OCol.2T"_s, u"Pr(1)"_s, u"Pr(2)"_s, u"Pr(3)"_s, u"I1"_s,
      u"I2"_s, u"I3"_s, u"I4"_s, u"I5"_s, u"I6"_s, u"I7"_s, u"I8"_s, u"Recu-1"_s, u"Recu-2"_s,
      u"I.E.F."_s, u"Ex.Final"_s};
  // A header counts as a grade column if it is in the set above or matches the series pattern. The
  // pattern covers form R's E1-N to E8-R2 and form D's CD-1 to CD-8 and EAP-1 to EAP-8. AREAL and
  // EAP-A are listed by name because the pattern does not reach them.
  const auto isGrade = [&](const QString& header) {
    // Static, so the pattern is compiled once and not on every header checked.
    static const QRegularExpression series(u"^(E[1-8]-(N|R1|R2)|CD-[1-8]|EAP-[1-8])$"_s);
    return grades.count(header) > 0 || series.match(header).hasMatch();
  };
  // `numolet` goes to layoutFor together with the level and form to pick the row layout. It is
  // empty for levels I, P and T, and "A", "U" or "N" for the secondary forms.
  struct Case {
    const char* what;
    Sheet sheet;
    QString numolet;
  };
  // The same sheets as the column test. Form U uses the 0301 course key, whose module columns are
  // the widest set of that form.
  const std::vector<Case> cases{
      {"I by subject", sheetOf(u'I', u' '), {}},
      {"I by student", sheetOf(u'I', u' ', Sheet::ByStudent), {}},
      {"P form T", sheetOf(u'P', u'T'), {}},
      {"P form O", sheetOf(u'P', u'O', Sheet::ByStudent), {}},
      {"M form A", sheetOf(u'M', u'A'), u"A"_s},
      {"M form U", sheetOf(u'M', u'U', Sheet::BySubject, courseKey(u'M', u"0003"_s, u"0301"_s)), u"U"_s},
      {"M form E", sheetOf(u'M', u'E'), u"N"_s},
      {"M form O", sheetOf(u'M', u'O'), u"N"_s},
      {"M form B", sheetOf(u'M', u'B'), u"N"_s},
      {"M form R", sheetOf(u'M', u'R'), u"N"_s},
      {"M form D", sheetOf(u'M', u'D'), u"N"_s},
      {"M form T", sheetOf(u'M', u'T'), u"N"_s},
      {"M form C by student", sheetOf(u'M', u'C', Sheet::ByStudent), u"N"_s},
      {"T", sheetOf(u'T', u'C'), {}},
  };
  // Each row holds one text in every element: a grade with decimals, a
  // whole grade, a failing grade (the exam columns show the exam's), a
  // situation code, no grade, a letter.
  const QStringList fills{u" 7.50"_s, u"8"_s, u" 4.00"_s, u"88"_s, u"--"_s, u"A "_s};
  // What the rule makes of a shown text: its number and decimals, or none.
  const QRegularExpression plainNumber(u"^\\s*(\\d+)(?:\\.(\\d+))?\\s*$"_s);
  // The exported files are written here and go away with the directory when the test ends.
  QTemporaryDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A copy, because rows are pushed onto it and the case list is const.
    Sheet sheet = c.sheet;
    // The row layout for this level, numolet and form. ASSERT stops the case if no layout exists,
    // since GradeRow needs one.
    const auto layoutOf = grading::layoutFor(sheet.levelLetter(), c.numolet, sheet.form);
    ASSERT_TRUE(layoutOf);
    // Six rows, one per fill text, so each column is exported with a decimal grade, a whole grade,
    // a code, "--" and a letter.
    for (const QString& fill : fills) {
      // Every element from 1 to size() gets the fill, except the `changed` element and the row id
      // element, which keep what GradeRow starts them with.
      grading::GradeRow row(*layoutOf);
      for (int n = 1; n <= row.size(); ++n) {
        if (n != grading::element::changed && n != grading::rowIdElement(*layoutOf)) row.set(n, fill);
      }
      // Form U: a module's grade and date are five and ten characters of one element each.
      if (c.numolet == u"U") {
        row.set(52, fill.leftJustified(5).repeated(4));
        row.set(53, fill.leftJustified(10).repeated(4));
      }
      // The name element is a one-letter prefix followed by the name padded to 30. This is the
      // shape loadSheet gives rows (compare "APÉREZ, ANA" in the grade book test).
      row.set(grading::element::name, QString(u"A"_s + u"PEREYRA, ANA"_s.leftJustified(30)));
      // The key element is the student's document, then "L201", then the level's plan code,
      // concatenated.
      row.set(grading::element::key, QString(doc(1) + u"L201"_s + planCode(sheet.levelLetter())));
      sheet.rows.push_back(row);
    }
    // The layout is built after the rows are in the sheet, because the columns read their cells
    // from sheet.rows.
    const gradebook::SheetLayout layout = gradebook::sheetLayout(sheet, ctx(), kYear);
    // The grid gets only columns and a row count. Its cell texts come from the columns' own text
    // functions.
    kit::gui::Grid grid;
    grid.setColumns(layout.columns);
    grid.setRowCount(int(sheet.rows.size()));
    // Each case writes its own file, named after its description, so a failing case's file can be
    // told apart.
    const QString file = dir.filePath(QString::fromLatin1(c.what) + u".xlsx"_s);
    // writeSpreadsheet returns the path it wrote, so equality shows the export landed where asked.
    ASSERT_EQ(grid.writeSpreadsheet(file), file);
    const auto cells = testsupport::readSpreadsheetCells(file);
    // One header row plus one row per sheet row, which makes seven for six fills.
    ASSERT_EQ(cells.size(), 1 + sheet.rows.size());
    for (int col = 1; col <= grid.columnCount(); ++col) {
      const QString header = grid.column(col).header;
      SCOPED_TRACE(header.toStdString());
      // The first spreadsheet row holds the headers in grid column order. The grid is 1-based and
      // the cells are 0-based.
      ASSERT_EQ(cells[0].at(size_t(col - 1)).text.toStdString(), header.toStdString());
      int numbers = 0;
      for (int r = 0; r < grid.rowCount(); ++r) {
        // The exported cell is judged against what the grid shows, not against the fill, because
        // columns reformat values. The exam columns, for example, show the exam's own text.
        const QString shown = grid.cellText(r, col);
        const testsupport::SpreadsheetCell& cell = cells[size_t(r + 1)].at(size_t(col - 1));
        const QRegularExpressionMatch m = plainNumber.match(shown);
        // A cell must be numeric only in a grade column, only if the shown text is digits with
        // optional decimals and spaces, and only if the whole part is below 86. Thus " 7.50" and
        // "8" become numbers, "88" stays text as a code, and "--" or "A " fail the pattern.
        const bool number = isGrade(header) && m.hasMatch() && m.captured(1).toInt() < 86;
        EXPECT_EQ(cell.number, number) << "shown " << shown;
        if (number) {
          ++numbers;
          // The stored value equals the trimmed shown text read as a number, for example " 7.50"
          // gives 7.5.
          EXPECT_DOUBLE_EQ(cell.text.toDouble(), shown.trimmed().toDouble()) << shown;
          // The number format has as many zeros after the point as the shown decimals. Two
          // decimals in " 7.50" give "0.00", and none in "8" gives "0".
          const int decimals = int(m.captured(2).size());
          EXPECT_EQ(cell.format.toStdString(), decimals ? "0." + std::string(size_t(decimals), '0') : "0") << shown;
        } else {
          // Anything that is not a number keeps its exact shown text, trailing spaces included,
          // for example "A ".
          EXPECT_EQ(cell.text.toStdString(), shown.toStdString());
        }
      }
      // Each grade column shows a number on some row: the rows reach them all.
      if (isGrade(header)) {
        // Without at least one numeric row, the numeric check above could pass on a grade column
        // that never held a number.
        EXPECT_GT(numbers, 0);
      }
    }
  }
}

TEST(ColumnSets, HeadersFollowRealGradesAndLearningOutcomes) {
  // "IN" in place of "C6" with real grades; "CFinal" and "CDefin" with learning outcomes.
  EXPECT_TRUE(shape(sheetOf(u'M', u'E', Sheet::BySubject, {}, true)).contains(u"|IN/25|Cd.1/30|"));
  // Checks that C6 is gone entirely, not just that IN was added next to it.
  EXPECT_FALSE(shape(sheetOf(u'M', u'E', Sheet::BySubject, {}, true)).contains(u"C6/"));
  // The third-term sequence C5, IN, Pr(3) appears only once in form T, because the first two terms
  // put OCol columns before their Pr.
  EXPECT_TRUE(shape(sheetOf(u'M', u'T', Sheet::BySubject, {}, true)).contains(u"|C5/25|IN/25|Pr(3)/45|"));
  // With CPZ set, form E names its final and definitive columns CFinal and CDefin. The colloquium
  // columns between them keep their names.
  const QString withOutcomes = shape(sheetOf(u'M', u'E'), ctx(6, true));
  EXPECT_TRUE(withOutcomes.contains(u"|CFinal/45|ColDic/45|ColFeb/45|CDefin/45|"));
  // Shows the CPZ names replace PFinal and are not added beside it.
  EXPECT_FALSE(withOutcomes.contains(u"PFinal"));
  // Form A keeps its own "C6" whatever `notareal` says.
  EXPECT_TRUE(shape(sheetOf(u'M', u'A', Sheet::BySubject, {}, true)).contains(u"|C6/25|R6/25|"));
}

TEST(ColumnSets, FormDIsTheCoursesOwnFormAfterTheOthers) {
  // A report kind "O" over a form D course shows the valuation columns.
  EXPECT_TRUE(shape(sheetOf(u'M', u'O', Sheet::BySubject, {}, false, u"D"_s)).contains(u"Valoración Final/100"));
  // A course whose own form is D shows its D columns. Together with the check above, this shows
  // the report kind "O" is taken before the course's own form.
  EXPECT_TRUE(shape(sheetOf(u'M', u'D')).contains(u"|EAP-A/35|C.FINAL/35|"));
}

// The default context has pass mark 6, so the cases below sit around 4, 5 and 6.
TEST(ColorColu, ColoursByTheValueAndThePassMark) {
  struct Case {
    QString text;
    QColor colour;
  };
  // Numeric texts 0.50 and 3.50 are red, 4.00 and 5.00 green, and 6.00 blue. Among the words,
  // "N/APR", "RLD", "LPF" and "RPT" are red, while "--.--", "S/CLF", "APROB" and the bare "75" are
  // blue.
  for (const Case& c : {Case{u" 3.50"_s, gradebook::kRed}, Case{u" 5.00"_s, gradebook::kGreen},
                        Case{u" 4.00"_s, gradebook::kGreen}, Case{u" 6.00"_s, gradebook::kBlue},
                        Case{u"--.--"_s, gradebook::kBlue}, Case{u"N/APR"_s, gradebook::kRed},
                        Case{u" RLD "_s, gradebook::kRed}, Case{u" LPF "_s, gradebook::kRed},
                        Case{u" RPT "_s, gradebook::kRed}, Case{u"S/CLF"_s, gradebook::kBlue},
                        Case{u"75"_s, gradebook::kBlue}, Case{u" 0.50"_s, gradebook::kRed},
                        Case{u"APROB"_s, gradebook::kBlue}}) {
    // The text is streamed on failure, so the failing case is named among the thirteen.
    EXPECT_EQ(gradebook::COLORCOLU(c.text, ctx()), c.colour) << c.text;
  }
  // The pass mark moves the green band.
  EXPECT_EQ(gradebook::COLORCOLU(u" 6.50"_s, ctx(7)), gradebook::kGreen);
  // A grade equal to the pass mark is blue, as 6.00 is at 6.
  EXPECT_EQ(gradebook::COLORCOLU(u" 7.00"_s, ctx(7)), gradebook::kBlue);
}

TEST(CargacolP, CellTextAndColourFollowTheRowsInMemory) {
  grading::GradeRows rows;
  // Five primary rows, each holding one mark in element 3, so row r of the column shows the r-th
  // mark.
  for (const char16_t* mark : {u"NS", u"AC", u"S ", u"MB", u"--"}) {
    grading::GradeRow r(grading::Layout::Primario);
    r.set(3, QString::fromUtf16(mark));
    rows.push_back(r);
  }
  const auto text3 = [](const grading::GradeRow& r) { return r.text(3); };
  // With level 'P', the int 2 and an invalid QColor, the column centres its text and colours by
  // mark. Compare the `fixed` column below, which passes 0 and a colour and gets left alignment
  // with that colour.
  kit::gui::Column primary = gradebook::CARGACOL_P(u'P', rows, text3, 3, u"1T"_s, 90, 2, QColor(), ctx());
  EXPECT_EQ(primary.header, u"1T"_s);
  EXPECT_EQ(primary.width, 90);
  EXPECT_TRUE(primary.align & Qt::AlignHCenter);
  // NS and AC are red, "S " is green, and MB and "--" are blue.
  const QColor expected[] = {gradebook::kRed, gradebook::kRed, gradebook::kGreen, gradebook::kBlue, gradebook::kBlue};
  for (int r = 0; r < 5; ++r) EXPECT_EQ(primary.color(r), expected[r]) << r;
  // The background is white, checked on the first row.
  EXPECT_EQ(primary.background(0), QColor(Qt::white));

  // Grade entry changes a row in place: the cell shows it at the next paint.
  rows[3].set(3, u"NS"_s);
  // The column reads the rows at call time, so the change made above shows without building the
  // column again.
  EXPECT_EQ(primary.text(3), u"NS"_s);
  // The colour follows the new text too: row 3 turns from blue (MB) to red (NS).
  EXPECT_EQ(primary.color(3), gradebook::kRed);

  // A valid colour fixes the foreground for every row regardless of the mark.
  kit::gui::Column fixed = gradebook::CARGACOL_P(u'P', rows, text3, 3, u"x"_s, 300, 0, gradebook::kNavy, ctx());
  EXPECT_EQ(fixed.color(0), gradebook::kNavy);
  EXPECT_TRUE(fixed.align & Qt::AlignLeft);
  // Level 'T' gets no colour function at all, unlike 'P'.
  kit::gui::Column plain = gradebook::CARGACOL_P(u'T', rows, text3, 3, u"x"_s, 25, 2, QColor(), ctx());
  EXPECT_FALSE(bool(plain.color));  // the grid's own colour
}

}  // namespace
}  // namespace gradebooktest
