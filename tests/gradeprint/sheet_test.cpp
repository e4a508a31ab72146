// The grade sheet's lines without a printer: the row lines of each level and
// form against the Part's layouts, the counts of level M, and how a long
// sheet goes on over pages; then the whole sheet printed and read back.
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "gradeprint/sheet.h"
#include "grading/graderow.h"
#include "kit/db/record.h"
#include "kit/print/output.h"
#include "kit/print/printer.h"
#include "pdf_reader.h"

using namespace Qt::StringLiterals;
using gradebook::Sheet;
using grading::GradeRow;
using grading::Layout;

namespace {

// Pads with spaces to exactly n characters and, because truncate is true, cuts anything longer to
// n, so each cell built with it has a fixed width whatever the text.
QString pad(const QString& s, int n) { return s.leftJustified(n, u' ', true); }

// Builds a row of the given layout. Its name gets an "A" in front. Its key is n as eight
// zero-padded digits plus a fixed suffix, so n = 1 gives "00000001M001000000000000003". Each given
// element is then set by number, after name and key.
GradeRow row(Layout layout, int n, const QString& name, const std::map<int, QVariant>& values) {
  GradeRow r(layout);
  r.set(grading::element::name, QString(u"A"_s + name));
  r.set(grading::element::key, QString(u"%1"_s.arg(n, 8, 10, QChar(u'0')) + u"M001000000000000003"_s));
  for (const auto& [k, v] : values) r.set(k, v);
  return r;
}

// A sheet of the given level and form whose level record carries three closings in 2026: 31 May,
// 31 August and 30 November. The count cases place today's date against these. The subject and
// student names end in spaces, which the file-name test expects trimmed.
Sheet sheetOf(QChar level, QChar form, Sheet::View view = Sheet::BySubject) {
  Sheet s;
  s.level = kit::db::Record::make({{u"codigo"_s, QString(level)},
                                   {u"nomabrevia"_s, u"ESCUELA DEMO"_s},
                                   {u"cierre_fin_1"_s, QDate(2026, 5, 31)},
                                   {u"cierre_fin_2"_s, QDate(2026, 8, 31)},
                                   {u"cierre_fin_3"_s, QDate(2026, 11, 30)}});
  s.modality = kit::db::Record::make({{u"noredondeo"_s, false}, {u"final"_s, false}});
  s.subject = kit::db::Record::make({{u"nombre"_s, u"MATEMATICA   "_s}});
  s.student = kit::db::Record::make({{u"nombre"_s, u"PEREZ, JUAN  "_s}});
  s.form = form;
  s.view = view;
  s.courseText = u"01º '01' 0003 M"_s;
  return s;
}

// Today defaults to 10 December 2026, after all three closings of sheetOf. The teacher is padded
// to 30 characters, and the date and time come back in the closing line "Fecha de Impresión:
// 10-12-2026 - Hora: 10:20:30".
gradeprint::SheetInputs inputs(const QDate& today = QDate(2026, 12, 10)) {
  gradeprint::SheetInputs in;
  in.ctx.CODI_COLEGIO = u"0001"_s;
  in.ctx.FECHASIS = today;
  in.C_LECTIVO = 2026;
  in.teacher = u"GOMEZ, ANA"_s.leftJustified(30);
  in.date = today;
  in.time = u"10:20:30"_s;
  return in;
}

TEST(GradeSheet, PrimaryRowLinesAsThePartLaysThemOut) {
  Sheet s = sheetOf(u'P', u'N');
  s.rows.push_back(row(Layout::Primario, 1, u"PEREZ, JUAN"_s, {{3, u" 7"_s}, {4, u" 8"_s}, {5, u"--"_s}, {6, u"MB"_s}}));
  // The document number is the key's first eight digits plus two spaces, then the name in 30
  // characters, then elements 3, 4, 5 and 6 at fixed offsets, each two characters wide.
  const QString want = u"I 00000001  "_s + pad(u"PEREZ, JUAN"_s, 30) + u" I"_s + QString(5, u' ') + u" 7"_s +
                       QString(9, u' ') + u" 8"_s + QString(9, u' ') + u"--"_s + QString(11, u' ') + u"MB"_s +
                       QString(5, u' ') + u"I"_s;
  EXPECT_EQ(gradeprint::rowLine(s, s.rows[0], inputs()), want);
  // Width: 12 for "I 00000001  ", 30 for the name and 2 for " I", then 5+2+9+2+9+2+11+2+5 for
  // spaces and grades, and 1 for the closing "I", gives 92.
  EXPECT_EQ(want.size(), 92);
  // By student the subject's name, no document number.
  Sheet b = sheetOf(u'P', u'O', Sheet::ByStudent);
  b.rows.push_back(row(Layout::Primario, 1, u"LENGUA"_s, {{3, u" 9"_s}, {6, u"10"_s}}));
  // Set after row(), so the name shows without the "A" that row() puts in front.
  b.rows[0].set(grading::element::name, u"LENGUA Y LITERATURA"_s);
  // By student, the line opens with the 30-character subject name and eleven spaces where the
  // document number stood. The widths, 2+30+11+1+5+2+9+2+29+1, add up to 92 again, the same as the
  // BySubject line.
  EXPECT_EQ(gradeprint::rowLine(b, b.rows[0], inputs()),
            u"I "_s + pad(u"LENGUA Y LITERATURA"_s, 30) + QString(11, u' ') + u"I"_s + QString(5, u' ') + u" 9"_s +
                QString(9, u' ') + u"10"_s + QString(29, u' ') + u"I"_s);
  // tableHeader returns the header's lines; the third holds the column titles and is checked
  // character for character.
  const QStringList header = gradeprint::tableHeader(b);
  ASSERT_EQ(header.size(), 4);
  EXPECT_EQ(header[2], u"I          A S I G N A T U R A S           I   ETAPA       ETAPA                           I"_s);
}

// The row line of every level M form is as wide as its header, but for the
// forms whose layouts the Part gives one wider than their headers.
TEST(GradeSheet, EveryFormsRowFitsItsHeader) {
  // One case per level M form, with the width of its row line; T at 166 matches the 166-dash rules
  // that the page tests check.
  struct Case {
    QChar form;
    int rowWidth;
  };
  const std::vector<Case> cases = {{u'T', 166}, {u'C', 136}, {u'E', 136}, {u'O', 136}, {u'R', 153},
                                   {u'D', 139}, {u'A', 142}, {u'U', 136}};
  for (const Case& c : cases) {
    Sheet s = sheetOf(u'M', c.form);
    // The row carries only element 33, as in the count cases, and no grades, so the width checked
    // is that of the empty cells.
    s.rows.push_back(row(Layout::Medio, 1, u"PEREZ, JUAN"_s, {{33, u"N"_s}}));
    const QString line = gradeprint::rowLine(s, s.rows[0], inputs());
    // On failure the form and the line itself are printed, so a wrong width can be compared
    // against the expected one.
    EXPECT_EQ(line.size(), c.rowWidth) << QString(c.form).toStdString() << " " << line.toStdString();
    // Every form starts with the same document-number and name cells and ends in the frame's "I".
    EXPECT_TRUE(line.startsWith(u"I 00000001  PEREZ, JUAN"_s));
    EXPECT_TRUE(line.endsWith(u"I"_s));
  }
  // Form U's header line 12 by course year.
  Sheet u = sheetOf(u'M', u'U');
  // The leading "02" of the course text brings up the module titles in the fourth header line;
  // with "04" the same line is empty.
  u.courseText = u"02º '01' 0003 M"_s;
  EXPECT_TRUE(gradeprint::tableHeader(u)[3].contains(u"Modulo (4)        Modulo (5)                          Modulo (8)"_s));
  u.courseText = u"04º '01' 0003 M"_s;
  EXPECT_TRUE(gradeprint::tableHeader(u)[3].isEmpty());
}

TEST(GradeSheet, FormTRowWithItsComputedTexts) {
  Sheet s = sheetOf(u'M', u'T');
  // Elements 10, 18 and 42 are the three period texts and 19 the annual one, as the count cases'
  // helper names them; element 9 is two spaces.
  std::map<int, QVariant> v = {{3, u" 7"_s},  {4, u" 8"_s},      {5, u"--"_s},      {6, u"--"_s}, {7, u"--"_s},
                               {8, u"--"_s},  {9, u"  "_s},      {10, u" 7.50"_s},  {18, u" 6.00"_s},
                               {42, u" 8.00"_s}, {19, u" 7.17"_s}, {25, u" 7.00"_s}, {33, u"N"_s}};
  // The remaining grade cells get "--", so every position in the line holds a set value.
  for (int k : {11, 12, 13, 14, 15, 16, 35, 36, 37, 38, 39, 40}) v[k] = u"--"_s;
  // Element 27 takes a Hundredths value rather than text and is printed as the five characters "
  // 6.50".
  v[27] = grading::Hundredths::parse(u"6.5"_s).toVariant();
  s.rows.push_back(row(Layout::Medio, 1, u"PEREZ, JUAN"_s, v));
  const QString line = gradeprint::rowLine(s, s.rows[0], inputs());
  // e27 as a five-character grade, e43 (0) as "--.--", the annual text e19.
  EXPECT_EQ(line.mid(45, 24), u" 7  8 -- -- -- --  6.50 "_s);
  EXPECT_TRUE(line.contains(u"-- -- -- -- -- -- --.--"_s)) << line.toStdString();
  // The five characters before "  7.00 I" are read from the line itself, so only e19's " 7.17" and
  // e25's " 7.00" around them are checked.
  EXPECT_TRUE(line.endsWith(u"I  7.17 "_s + line.mid(line.size() - 13, 5) + u"  7.00 I"_s)) << line.toStdString();
  // A period without a grade makes the annual text "--.--".
  s.rows[0].set(18, u"--.--"_s);
  EXPECT_TRUE(gradeprint::rowLine(s, s.rows[0], inputs()).contains(u"I --.-- "_s));
}

// want is filled in Counts' member order. The checks below read it as approved, colloquium, march
// and not graded, and the case names bear this out: with noredondeo, {0, 1, 1, 0} sends 4.00 to
// the colloquium and 3.50 to March.
struct CountCase {
  const char* name;
  QChar form;
  QDate today;
  bool noredondeo;
  std::vector<std::map<int, QVariant>> rows;
  gradeprint::Counts want;
  bool moduleSheet = false;  // every row a module, its February grade "--.--"
};

TEST(GradeSheet, CountsOfLevelM) {
  const auto t = [](const QString& p1, const QString& p2, const QString& p3, const QString& annual,
                    const QString& kind = u"N"_s) {
    // Element 10, 18 and 42 take the three period texts, 19 the annual text and 33 the kind, which
    // is "N" unless given.
    return std::map<int, QVariant>{{10, p1}, {18, p2}, {42, p3}, {19, annual}, {33, kind}};
  };
  // late falls after all three closings of sheetOf. early, 1 August, is past cierre_fin_1 (31 May)
  // but before cierre_fin_2 (31 August), so form T counts by the second term's text.
  const QDate late(2026, 12, 10), early(2026, 8, 1);
  const std::vector<CountCase> cases = {
      {"form T after the closings", u'T', late, false,
       {t(u" 7.00"_s, u" 8.00"_s, u" 9.00"_s, u" 8.00"_s), t(u" 4.00"_s, u" 5.00"_s, u" 5.00"_s, u" 4.67"_s),
        t(u"--.--"_s, u" 8.00"_s, u" 9.00"_s, u"--.--"_s), t(u"--.--"_s, u"--.--"_s, u"--.--"_s, u"--.--"_s, u"L"_s)},
       {2, 1, 0, 0}},
      {"form T before cierre_fin_2: by the second term's text", u'T', early, false,
       {t(u" 7.00"_s, u"--.--"_s, u"--.--"_s, u"--.--"_s), t(u" 7.00"_s, u" 6.00"_s, u"--.--"_s, u"--.--"_s)},
       {0, 0, 0, 1}},
      {"noredondeo: 3.50 to March, 4.00 to the colloquium", u'T', late, true,
       {t(u" 3.00"_s, u" 4.00"_s, u" 3.50"_s, u" 3.50"_s), t(u" 4.00"_s, u" 4.00"_s, u" 4.00"_s, u" 4.00"_s)},
       {0, 1, 1, 0}},
      {"form E: --.-- is not graded in term 2 only, never the colloquium", u'E', late, false,
       {t(u"--.--"_s, u"--.--"_s, u"--.--"_s, u"--.--"_s), t(u" 5.00"_s, u" 5.00"_s, u"--.--"_s, u" 5.00"_s)},
       {0, 1, 0, 0}},
      {"form E in term 2", u'E', early, false, {t(u"--.--"_s, u"--.--"_s, u"--.--"_s, u"--.--"_s)}, {0, 0, 0, 1}},
      // A module sheet is classified by its form as any other; only a row
      // left unclassified counts by its February grade.
      {"module sheet of form R", u'R', late, false,
       {t(u"--.--"_s, u"--.--"_s, u"--.--"_s, u" 9.00"_s), t(u"--.--"_s, u"--.--"_s, u"--.--"_s, u" 4.00"_s),
        t(u"--.--"_s, u"--.--"_s, u"--.--"_s, u"--.--"_s)},
       {1, 1, 0, 1}, true},
      {"module sheet of form T", u'T', late, false,
       {t(u" 7.00"_s, u" 8.00"_s, u" 9.00"_s, u" 8.00"_s), t(u" 7.00"_s, u" 8.00"_s, u" 3.00"_s, u" 6.00"_s)},
       {1, 1, 0, 0}, true},
  };
  for (const CountCase& c : cases) {
    SCOPED_TRACE(c.name);
    Sheet s = sheetOf(u'M', c.form);
    // Replaces sheetOf's modality, so here it holds noredondeo alone and no "final" field.
    s.modality = kit::db::Record::make({{u"noredondeo"_s, c.noredondeo}});
    int n = 0;
    // values is a copy, so marking rows as modules leaves the case table unchanged.
    for (auto values : c.rows) {
      // A module sheet marks every row with areaomodu "M209" and a complement of "--.--";
      // isModuleSheet must report exactly this.
      if (c.moduleSheet) {
        values[grading::medio::areaomodu] = u"M209"_s;
        values[grading::medio::complement] = u"--.--"_s;
      }
      // The pre-increment gives each row its own key number: 1, 2, 3 in order.
      s.rows.push_back(row(Layout::Medio, ++n, u"X"_s, values));
    }
    EXPECT_EQ(gradeprint::isModuleSheet(s), c.moduleSheet);
    // The case's own date is passed in as today, which decides the cases set before the closings.
    const gradeprint::Counts got = gradeprint::countRows(s, inputs(c.today));
    EXPECT_EQ(got.approved, c.want.approved);
    EXPECT_EQ(got.colloquium, c.want.colloquium);
    EXPECT_EQ(got.march, c.want.march);
    EXPECT_EQ(got.notGraded, c.want.notGraded);
  }
}

// The lines of a page by number.
std::map<int, QString> tableLines(const std::vector<gradeprint::SheetLine>& page) {
  std::map<int, QString> out;
  for (const auto& l : page) {
    // Heading lines are left out. A later table line with the same row number replaces an earlier
    // one in the map.
    if (!l.heading) out[int(l.row)] = l.text;
  }
  return out;
}

TEST(GradeSheet, ALongSheetGoesOnOverPages) {
  Sheet s = sheetOf(u'M', u'T');
  // 120 rows at 60 a page fill exactly two pages, so the closing lines need a third.
  for (int n = 1; n <= 120; ++n) {
    s.rows.push_back(row(Layout::Medio, n, u"ALUMNO %1"_s.arg(n), {{33, u"N"_s}, {19, u" 7.00"_s}}));
  }
  // The page length is 74, so the table's bottom rule falls on that line.
  const gradeprint::GradeSheet gs = gradeprint::gradeSheet(s, inputs(), 74);
  // Rows on lines 14 to 73 with the rule on 74: 60 a page.
  ASSERT_EQ(gs.pages.size(), 3u);
  int students = 0;
  for (size_t p = 0; p < gs.pages.size(); ++p) {
    const auto lines = tableLines(gs.pages[p]);
    if (p < 2) {  // the pages of rows
      EXPECT_EQ(lines.at(9), QString(166, u'-'));
      EXPECT_TRUE(lines.at(10).startsWith(u"I  Nº de"_s));
    }
    int headings = 0;
    // heading is summed as 0 or 1; every page, the closing one included, must carry five heading
    // lines.
    for (const auto& l : gs.pages[p]) headings += l.heading;
    EXPECT_EQ(headings, 5);
    // Student rows are recognised by "I 0", the start of a document number from row(). Over all
    // pages they must total 120, one per row.
    for (const auto& [k, text] : lines) students += text.startsWith(u"I 0"_s);
  }
  EXPECT_EQ(students, 120);
  // The first page's last line is the bottom rule, below its 60 rows.
  EXPECT_EQ(tableLines(gs.pages[0]).at(74), QString(166, u'-'));
  // The closing lines on a page of their own: the counts from the first table line.
  const auto last = tableLines(gs.pages[2]);
  EXPECT_TRUE(last.at(9).contains(u"Alumnos Aprobados  : "_s));
  EXPECT_TRUE(last.at(14).contains(u"Fecha Coloquio: "_s));
  // Two 30-dash signature rules start at columns 42 and 92 (42 + 30 + 20).
  EXPECT_EQ(last.at(20), QString(42, u' ') + QString(30, u'-') + QString(20, u' ') + QString(30, u'-'));
  // The teacher's name from inputs() closes the signature line, with spaces after it.
  EXPECT_TRUE(last.at(21).endsWith(u"      GOMEZ, ANA          "_s)) << last.at(21).toStdString();
  EXPECT_EQ(last.at(23), u"Fecha de Impresión: 10-12-2026 - Hora: 10:20:30"_s);

  // 46 students: the rows fit one page, the closing lines do not.
  s.rows.erase(s.rows.begin() + 46, s.rows.end());
  EXPECT_EQ(gradeprint::gradeSheet(s, inputs(), 74).pages.size(), 2u);
  s.rows.pop_back();
  // 45 rows leave room for the closing lines on the same page; the PDF test repeats this 45/46
  // bound.
  EXPECT_EQ(gradeprint::gradeSheet(s, inputs(), 74).pages.size(), 1u);
}

TEST(GradeSheet, OverAHundredPrintsTwoAsterisks) {
  Sheet s = sheetOf(u'M', u'T');
  for (int n = 1; n <= 100; ++n) s.rows.push_back(row(Layout::Medio, n, u"X"_s, {{33, u"L"_s}}));
  const auto gs = gradeprint::gradeSheet(s, inputs(), 74);
  bool found = false;
  // The closing lines sit on the last page only, so only that page is searched. The approved field
  // must show "**" for these 100 rows, as the PDF test expects for any sheet above 99 students.
  for (const auto& l : gs.pages.back()) found |= l.text.contains(u"Alumnos Aprobados  : **"_s);
  EXPECT_TRUE(found);
}

TEST(GradeSheet, FormBPrintsRulesOnly) {
  Sheet s = sheetOf(u'M', u'B');
  // Form B's header is five lines: a 166-dash rule first and last, and an empty second line.
  const QStringList header = gradeprint::tableHeader(s);
  ASSERT_EQ(header.size(), 5);
  EXPECT_EQ(header[0], QString(166, u'-'));
  EXPECT_TRUE(header[1].isEmpty());
  EXPECT_EQ(header[4], QString(166, u'-'));
  const auto gs = gradeprint::gradeSheet(s, inputs(), 74);
  const auto lines = tableLines(gs.pages[0]);
  EXPECT_EQ(lines.at(14), QString(166, u'-'));
}

}  // namespace

namespace {

// The sheet printed on an A4 job and written as PDF.
QString printed(const Sheet& s, QTemporaryDir& dir, const gradeprint::SheetInputs& in = inputs()) {
  // A modal A4 job named "Calificaciones". The sheet is printed into it, the open page ended, the
  // PDF written and the job released, in that order.
  auto prn = kit::print::Printer::begin({.document = u"Calificaciones"_s, .modal = true, .paper = kit::print::Paper::A4});
  gradeprint::printGradeSheet(*prn, s, in);
  prn->EndPage();
  const QString file = dir.filePath(u"sheet.pdf"_s);
  EXPECT_TRUE(kit::print::writePdf(*prn, file));
  prn->release();
  return file;
}

// simplified trims and collapses runs of whitespace to one space, so padded cells compare by their
// words; expected lines are passed through it too.
QString collapsed(QString s) { return s.simplified(); }
// 72 points per inch over 25.4 mm per inch gives about 2.83 points per millimetre; half of that is
// about 1.42 points.
constexpr double kHalfMm = 72.0 / 25.4 / 2;  // the tolerance of a position, in points

struct PrintCase {
  int students;
  int pages;
};

TEST(GradeSheetPdf, EveryStudentOnceHeadingsOnEveryPageClosingOnTheLast) {
  // The 45/46 bound of the line-level test, plus 120 students for two pages of rows and one of
  // closing lines.
  const std::vector<PrintCase> cases = {{45, 1}, {46, 2}, {120, 3}};
  for (const PrintCase& c : cases) {
    SCOPED_TRACE(c.students);
    Sheet s = sheetOf(u'M', u'T');
    for (int n = 1; n <= c.students; ++n) {
      // Names are padded to three digits, so 7 gives ALUMNO007. The pattern below then matches
      // each name whole.
      s.rows.push_back(row(Layout::Medio, n, u"ALUMNO%1"_s.arg(n, 3, 10, QChar(u'0')),
                           {{33, u"N"_s}, {10, u" 7.00"_s}, {18, u" 8.00"_s}, {42, u" 9.00"_s}, {19, u" 8.00"_s}}));
    }
    QTemporaryDir dir;
    const QString file = printed(s, dir);
    ASSERT_EQ(testsupport::pdfInfo(file).pages, c.pages);
    // Counts how often each name appears across all pages, so a row printed twice or dropped shows
    // up at the end.
    QMap<QString, int> seen;
    for (int p = 1; p <= c.pages; ++p) {
      const QStringList lines = testsupport::pdfLines(file, p);
      QStringList flat;
      for (const QString& l : lines) flat << collapsed(l);
      // Five heading lines on every page, compared after collapsing spaces.
      EXPECT_EQ(flat.value(0), u"Establecimiento: ESCUELA DEMO"_s);
      EXPECT_EQ(flat.value(1), u"Docente: GOMEZ, ANA"_s);
      EXPECT_EQ(flat.value(2), u"Curso : 01º '01' 0003 M"_s);
      EXPECT_EQ(flat.value(3), u"Asignatura: MATEMATICA"_s);
      EXPECT_EQ(flat.value(4), u"Informe de Calificaciones Parciales"_s);
      if (p == 1) {
        // The full column titles appear on the first page; the expected text is collapsed the same
        // way.
        EXPECT_TRUE(flat.contains(collapsed(u"I DOCUMTO.             DEL ALUMNO          I C1 C2 C3 C4 C5 C6 C.OC.  CD PR(1) I C1 C2 C3 C4 C5 C6 C.OC.  CD PR(2) I C1 C2 C3 C4 C5 C6  CD PR(3) I TRIM.       DEFIN I"_s)));
      }
      for (const QString& l : flat) {
        static const QRegularExpression name(u"ALUMNO\\d{3}"_s);
        for (auto it = name.globalMatch(l); it.hasNext();) seen[it.next().captured()] += 1;
      }
      const bool last = p == c.pages;
      // The print date and the approved count appear on the last page only.
      EXPECT_EQ(flat.contains(u"Fecha de Impresión: 10-12-2026 - Hora: 10:20:30"_s), last);
      // Counts above 99 print as "**" instead of the number. The two spaces in "Aprobados  :"
      // collapse to one.
      const QString approved = c.students > 99 ? u"**"_s : QString::number(c.students);
      EXPECT_EQ(flat.contains(u"Alumnos Aprobados : "_s + approved), last);
      // Nothing outside the printable area (3 mm in from every edge of A4).
      for (const auto& w : testsupport::pdfWords(file, p)) {
        // 3 mm is about 8.5 points. The right bound is 207 mm, about 586.8 points, and the bottom
        // bound 294 mm, about 833.4 points. Each bound allows half a millimetre of slack.
        EXPECT_GE(w.xMin, 3 / 25.4 * 72 - kHalfMm) << w.text.toStdString();
        EXPECT_LE(w.xMax, (210 - 3) / 25.4 * 72 + kHalfMm) << w.text.toStdString();
        EXPECT_GE(w.yMin, 3 / 25.4 * 72 - kHalfMm) << w.text.toStdString();
        EXPECT_LE(w.yMax, (297 - 3) / 25.4 * 72 + kHalfMm) << w.text.toStdString();
      }
    }
    EXPECT_EQ(seen.size(), c.students);
    for (auto it = seen.begin(); it != seen.end(); ++it) EXPECT_EQ(it.value(), 1) << it.key().toStdString();
  }
}

// A level T row with every element set, as a line and as printed: each cell
// at its place, the 10-character date under "FEC.APR." and the school's
// attendance option in full.
TEST(GradeSheetPdf, LevelTRowLineInFull) {
  namespace t = grading::terciario;
  // Level T with form T: a row with every tertiary element set through its named constant.
  Sheet s = sheetOf(u'T', u'T');
  s.rows.push_back(row(Layout::Terciario, 1, u"PEREZ, JUAN"_s,
                       {{t::p1, u" 7"_s}, {t::p2, u" 8"_s}, {t::p3, u" 6"_s}, {t::p4, u"10"_s}, {t::p5, u" 4"_s},
                        {t::p6, u" 9"_s}, {t::p7, u" 5"_s}, {t::p8, u" 3"_s}, {t::recu_1, u" 6"_s},
                        {t::recu_2, u"--"_s}, {t::ief, u" 8"_s}, {t::definitiva, u" 8"_s},
                        {t::fechaprob, u"10-12-2026"_s}, {t::condicion, u"REGULAR"_s}, {t::asiste, 2}}));
  // The school code selects the attendance option texts; with "0003", asiste 2 prints as "Asistió
  // el 75% de las Clases".
  gradeprint::SheetInputs in = inputs();
  in.ctx.CODI_COLEGIO = u"0003"_s;
  const QString want =
      u"I PEREZ, JUAN                    I  7  I  8  I  6  I 10  I   4  I  9  I  5  I  3  I   6  I --  I  8  I  8  "
      u"I10-12-2026IREGULARIAsistió el 75% de las ClasesI"_s;
  EXPECT_EQ(gradeprint::rowLine(s, s.rows[0], in), want);
  QTemporaryDir dir;
  const QString file = printed(s, dir, in);
  QStringList flat;
  for (const QString& l : testsupport::pdfLines(file, 1)) flat << collapsed(l);
  // The same line, with whitespace collapsed, must come out of the PDF's first page.
  EXPECT_TRUE(flat.contains(collapsed(want))) << flat.join(u'\n').toStdString();
  // Level T's report title, unlike level M's "Informe de Calificaciones Parciales".
  EXPECT_EQ(flat.value(4), u"Instancias Evaluativas de EC/UC"_s);
}

TEST(GradeSheetPdf, ALongAttendanceTextNarrowsTheSheetToFit) {
  Sheet s = sheetOf(u'T', u'T');
  GradeRow r = row(Layout::Terciario, 1, u"PEREZ, JUAN"_s, {{grading::terciario::asiste, 3}});
  // The name is set without row()'s "A".
  r.set(grading::element::name, u"PEREZ, JUAN"_s);
  s.rows.push_back(r);
  gradeprint::SheetInputs in = inputs();
  in.ctx.CODI_COLEGIO = u"0016"_s;  // its third option is 45 characters long
  const auto gs = gradeprint::gradeSheet(s, in, 74);
  // The column count grows with the option: 128 plus its 45 characters gives 173, wider than level
  // M form T's 166.
  EXPECT_EQ(gs.columns, 128 + 45);
  QTemporaryDir dir;
  const QString file = printed(s, dir, in);
  bool attendance = false;
  for (const auto& w : testsupport::pdfWords(file, 1)) {
    // Even at 173 columns every word stays inside A4's right margin.
    EXPECT_LE(w.xMax, (210 - 3) / 25.4 * 72 + kHalfMm) << w.text.toStdString();
    // The option's tail, joined to the frame's "I", must appear, so the long text is printed to
    // its end.
    attendance |= w.text.contains(u"(Comp.Laboral)I"_s);
  }
  EXPECT_TRUE(attendance);
}

}  // namespace

#include "gradebook/hooks.h"
#include "printing/preview.h"
#include "scripted_user.h"

namespace {

// The grade book's button runs the registered sheet: a modal preview of the
// job "Calificaciones" that the grade book waits for.
TEST(GradeSheetHook, TheGradeBookWaitsInThePreviewOfItsSheet) {
  // Hooks are cleared, then the sheet is installed and the preview registered. They are cleared
  // again at the end, so later tests start without them.
  gradebook::resetHooks();
  gradeprint::install();
  printing::registerPreview();
  Sheet s = sheetOf(u'P', u'N');
  s.rows.push_back(row(Layout::Primario, 1, u"PEREZ, JUAN"_s, {{3, u" 7"_s}}));
  QTemporaryDir dir;
  const QString file = dir.filePath(u"hoja.pdf"_s);
  testsupport::ScriptedUser user;
  bool waited = false;
  // Runs when the window named "PREVIEW" opens, while IMPRCALI is still inside its call;
  // isWaitedOn reports whether the grade book is waiting on it.
  user.onWindow(u"PREVIEW"_s, [&](kit::gui::Window& window) {
    waited = window.isWaitedOn();
    printing::TPreview* p = printing::openPreviews().back();
    EXPECT_EQ(p->device().cDocument(), u"Calificaciones"_s);
    // Saves the preview to the temporary PDF; SaveAs returns the path written.
    EXPECT_EQ(p->SaveAs(true, file, false), file);
    // Closing the window ends the wait, so the IMPRCALI call below can return.
    window.close();
  });
  gradebook::IMPRCALI(s);
  EXPECT_TRUE(waited);
  const QStringList lines = testsupport::pdfLines(file);
  // At least six lines are needed so lines[4], the title, can be read.
  ASSERT_GE(lines.size(), 6);
  EXPECT_EQ(lines[4].simplified(), u"Informe de Calificaciones"_s);
  bool row = false;
  // The primary row as printed, with spaces collapsed. The title here lacks the "Parciales" of
  // level M.
  for (const QString& l : lines) row |= l.simplified().startsWith(u"I 00000001 PEREZ, JUAN I 7"_s);
  EXPECT_TRUE(row);
  gradebook::resetHooks();
}

// The sheet's PDF is offered under the subject's name (by student, the
// student's) and the course, so that two sheets are told apart.
TEST(GradeSheetHook, ThePdfIsOfferedUnderTheSubjectOrStudentAndTheCourse) {
  std::vector<std::shared_ptr<kit::print::Printer>> jobs;
  // The preview is replaced by a collector of jobs; previous is restored at the end.
  const auto previous = kit::print::setPreview([&](const std::shared_ptr<kit::print::Printer>& p) { jobs.push_back(p); });
  // In the offered name, trailing spaces are dropped and "/" becomes "-", as the last case shows.
  const struct {
    Sheet::View view;
    QString subject, student, course, offered;
  } cases[] = {
      {Sheet::BySubject, u"MATEMATICA   "_s, u"PEREZ, JUAN  "_s, u"01º '01' 0003 M"_s,
       u"Calificaciones - MATEMATICA - 01º '01' 0003 M.pdf"_s},
      {Sheet::BySubject, u"LENGUA Y LITERATURA"_s, u"PEREZ, JUAN"_s, u"03º '02' 0003 T"_s,
       u"Calificaciones - LENGUA Y LITERATURA - 03º '02' 0003 T.pdf"_s},
      {Sheet::ByStudent, u"MATEMATICA"_s, u"PEREZ, JUAN  "_s, u"01º '01' 0003 M"_s,
       u"Calificaciones - PEREZ, JUAN - 01º '01' 0003 M.pdf"_s},
      {Sheet::ByStudent, u"MATEMATICA"_s, u"NUÑEZ/DÍAZ, SOL"_s, u"01º '01' 0003 M"_s,
       u"Calificaciones - NUÑEZ-DÍAZ, SOL - 01º '01' 0003 M.pdf"_s},
  };
  for (const auto& c : cases) {
    Sheet s = sheetOf(u'P', u'N', c.view);
    s.subject = kit::db::Record::make({{u"nombre"_s, c.subject}});
    s.student = kit::db::Record::make({{u"nombre"_s, c.student}});
    s.courseText = c.course;
    s.rows.push_back(row(Layout::Primario, 1, u"PEREZ, JUAN"_s, {{3, u" 7"_s}}));
    // Cleared each time, so exactly one job per sheet is counted.
    jobs.clear();
    gradeprint::IMPRCALI(s);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0]->cDocument(), u"Calificaciones"_s) << "the preview's title stays";
    EXPECT_EQ(jobs[0]->offeredPdfName().toStdString(), c.offered.toStdString());
    // Each collected job is released after its checks.
    jobs[0]->release();
  }
  kit::print::setPreview(previous);
}

}  // namespace
