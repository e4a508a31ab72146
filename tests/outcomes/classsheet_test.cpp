// The class sheets: the grid of every variant, the lines and pages, and
// what is read for a course.
#include <gtest/gtest.h>

#include "fixture.h"
#include "gradebook/opening.h"
#include "kit/db/server.h"
#include "outcomes/classsheet.h"

using namespace Qt::StringLiterals;

namespace outcomestest {
namespace {

using outcomes::kBar;
using outcomes::SheetLayout;

// These helpers build the grid's pieces: the cell bar kBar, runs of spaces and runs of dashes.
QString bar() { return QString(kBar); }
QString spaces(int n) { return QString(n, u' '); }
QString dashes(int n) { return QString(n, u'-'); }

// The positions of the cell boundaries of a line ("¦" or "+").
std::vector<int> boundaries(const QString& line) {
  std::vector<int> at;
  for (int i = 0; i < line.size(); ++i)
    if (line[i] == kBar || line[i] == u'+') at.push_back(i);
  return at;
}

TEST(ClassSheetGrid, EveryVariantLinesUpWithItsStudentLine) {
  // Kind 1 is the attendance sheet and kind 2 the grade sheet. Level, form and the module flag
  // choose the variant, and width is the expected length of each of its lines.
  struct Case {
    int kind;
    char16_t level, form;
    bool module;
    const char16_t* name;
    int width;  // characters of every line
  };
  const Case cases[] = {
      {1, u'T', u'C', false, u"Attendance-T", 155}, {1, u'P', u'T', false, u"Attendance", 155},
      {1, u'M', u'E', false, u"Attendance", 155},   {2, u'P', u'O', false, u"P-O", 160},
      {2, u'P', u'T', false, u"P", 154},            {2, u'M', u'T', false, u"M-T", 160},
      {2, u'M', u'C', false, u"M-C", 160},          {2, u'M', u'E', false, u"M-E", 160},
      {2, u'M', u'O', false, u"M-O", 160},          {2, u'M', u'A', false, u"M-A", 160},
      {2, u'M', u'U', false, u"M-U", 135},          {2, u'M', u'R', false, u"M-R", 153},
      {2, u'M', u'D', false, u"M-D", 119},          {2, u'M', u'T', true, u"M-module", 160},
      {2, u'T', u'C', false, u"T", 159},
  };
  for (const Case& c : cases) {
    // The arguments are kind, level, form, module flag, course year, and whether the level grades
    // with real numbers.
    const SheetLayout l = outcomes::sheetLayout(c.kind, QChar(c.level), QChar(c.form), c.module, 1, false);
    SCOPED_TRACE(l.name);
    EXPECT_EQ(l.name, QString::fromUtf16(c.name));
    const QStringList header = outcomes::headerLines(l);
    ASSERT_EQ(header.size(), 5);
    const QString line = outcomes::studentLine(l, 7, u"ACOSTA, ANA"_s);
    for (const QString& h : header) EXPECT_EQ(h.size(), line.size()) << h.toStdString();
    EXPECT_EQ(line.size(), c.width);
    // A student line opens with a bar, the number right-aligned in two columns, a bar, and the
    // name padded to 30: 'ACOSTA, ANA' is 11 characters plus 19 spaces.
    EXPECT_TRUE(line.startsWith(bar() + u" 7" + bar() + u"ACOSTA, ANA" + spaces(19) + bar()));
    // The separator under the header and under each line crosses where the line's cells end.
    EXPECT_EQ(boundaries(header[4]), boundaries(line));
    EXPECT_EQ(outcomes::separatorRule(l.cellWidths()), header[4]);
    // The closing rule has crossings only at its two ends, columns 0 and width - 1.
    EXPECT_EQ(boundaries(outcomes::closingRule(l.cellWidths())), (std::vector<int>{0, int(line.size()) - 1}));
    EXPECT_TRUE(header[4].endsWith(bar()));
    EXPECT_TRUE(header[0].startsWith(u'+'));
  }
}

TEST(ClassSheetGrid, HeadersAsPrinted) {
  // These are the first 35 columns, shared by every grade variant: a bar, the two-column number
  // cell, a bar, the 30-column name cell, and a bar.
  const QString number = bar() + u"Nº" + bar() + spaces(30) + bar();
  const QString name = bar() + spaces(2) + bar() + u"      APELLIDO Y NOMBRES      " + bar();
  const QString order = bar() + u"Or" + bar() + spaces(30) + bar();
  {
    const QStringList h = outcomes::headerLines(outcomes::sheetLayout(2, u'T', u'C', false, 1, false));
    // The T-C top rule is '+', 157 dashes and '+': 159 characters, the width listed for T in the
    // table above.
    EXPECT_EQ(h[0], u'+' + dashes(157) + u'+');
    EXPECT_EQ(h[1], number + u"        Instancias  Evaluativas        " + bar() + u"Recuperatorios:" + bar() +
                        u"    Exámenes Finales    " + bar() + spaces(9) + bar() + spaces(32) + bar());
    EXPECT_EQ(h[2], name + QStringList(8, dashes(4)).join(u'+') + bar() + u"-------+-------" + bar() +
                        u"------+--------+--------" + bar() + u"Condición" + bar() + u"     Asistencia del Alumno      " +
                        bar());
    EXPECT_EQ(h[3], order + u" 1º " + bar() + u" 2º " + bar() + u" 3º " + bar() + u" 4º " + bar() + u" 5º " + bar() +
                        u" 6º " + bar() + u" 7º " + bar() + u" 8º " + bar() + u" Rec.1 " + bar() + u" Rec.2 " + bar() +
                        u" IEG  " + bar() + u" Examen " + bar() + u"F.Aprob." + bar() + spaces(9) + bar() + spaces(32) +
                        bar());
    EXPECT_EQ(h[4], u"+--+" + dashes(30) + u'+' + QStringList(8, dashes(4)).join(u'+') + u"+-------+-------+------+" +
                        u"--------+--------+---------+" + dashes(32) + bar());
  }
  {
    // Form E: "CA" under each "Calificaciones:" when the level grades with real numbers.
    const QStringList plain = outcomes::headerLines(outcomes::sheetLayout(2, u'M', u'E', false, 1, false));
    const QStringList real = outcomes::headerLines(outcomes::sheetLayout(2, u'M', u'E', false, 1, true));
    EXPECT_EQ(plain[4].count(u"CA"_s), 0);
    EXPECT_EQ(real[4].count(u"CA"_s), 2);
    // Adding 1 for the opening bar, 3 for the number cell and its bar, and 31 for the name cell
    // and its bar gives 35, where the 17-column ' Calificaciones: ' cell starts. Adding 17 and
    // subtracting 2 gives column 50, so 'CA' fills that cell's last two columns and the crossing
    // falls at 52.
    const int first = 1 + 3 + 31 + 17 - 2;
    EXPECT_EQ(real[4].mid(first, 3), u"CA+"_s);
    EXPECT_EQ(real[1].mid(35, 27), u"          1er.Etapa        "_s);
    EXPECT_EQ(real[3].mid(35, 30), u" Calificaciones: " + bar() + u" Prom. " + bar() + u"Cd." + bar());
  }
  {
    // Form D names its stages on the top rule; its marks fill their cells exactly.
    const QStringList h = outcomes::headerLines(outcomes::sheetLayout(2, u'M', u'D', false, 1, false));
    // The stage names sit inside the top rule. Each stage spans 30 columns, starting at 35 and at
    // 65: 10 dashes, the name, then 12 dashes.
    EXPECT_EQ(h[0].mid(0, 35), u'+' + dashes(34));
    EXPECT_EQ(h[0].mid(35, 30), dashes(10) + u"1º Etapa" + dashes(12));
    EXPECT_EQ(h[0].mid(65, 30), dashes(10) + u"2º Etapa" + dashes(12));
    // The mark captions take exactly the 14 columns before each stage's bar.
    EXPECT_EQ(h[3].mid(35, 30), u" 1  2  3  4 IA" + bar() + u" 1  2  3  4 IA" + bar());
    EXPECT_EQ(h[1].mid(35, 15), u"C. Disciplinar" + bar());
  }
  {
    // Form U takes its module captions from the course year.
    EXPECT_EQ(outcomes::headerLines(outcomes::sheetLayout(2, u'M', u'U', false, 2, false))[3].mid(35, 80),
              u"    Modulo (4)     " + bar() + u"    Modulo (5)     " + bar() + spaces(19) + bar() +
                  u"    Modulo (8)     " + bar());
    EXPECT_EQ(outcomes::headerLines(outcomes::sheetLayout(2, u'M', u'U', false, 4, false))[3].mid(35, 80),
              QStringList(4, spaces(19)).join(bar()) + bar());
  }
  {
    // Form R: one caption over its 28 cells.
    const QStringList h = outcomes::headerLines(outcomes::sheetLayout(2, u'M', u'R', false, 1, false));
    // Eight N columns, each followed by retakes R1 and R2, then JIS1 and JIS2 with one R1 each,
    // make 28 cells under one caption.
    EXPECT_EQ(h[3].mid(35, 88),
              u"N1 R1 R2 N2 R1 R2 N3 R1 R2 N4 R1 R2 N5 R1 R2 N6 R1 R2 N7 R1 R2 N8 R1 R2 JIS1 R1 JIS2 R1" + bar());
  }
  // Form B has no grade-sheet layout, so headerLines returns nothing.
  EXPECT_TRUE(outcomes::headerLines(outcomes::sheetLayout(2, u'M', u'B', false, 1, false)).isEmpty());
}

TEST(ClassSheetPages, TwentyThreeLinesAPageAndTheTimetableWhereItFits) {
  // One attendance layout serves every case below.
  const SheetLayout l = outcomes::sheetLayout(1, u'M', u'T', false, 1, false);
  const outcomes::SheetHeading heading{u"SAN MARTÍN - SECUNDARIO"_s,
                                       u"Av. Colón 1234 - Córdoba - TELEFAX (0351) 422-1234"_s,
                                       u"PÉREZ, CARLOS ALBERTO"_s, u"0101M0003M00"_s, u'M', u"MATEMÁTICA"_s, QString()};
  // Builds `students` students numbered from 1, all graded, and lists them in order A. sheetNames
  // adds the blank lines after them.
  auto names = [](int students) {
    outcomes::SheetData d;
    for (int n = 1; n <= students; ++n) {
      d.students.push_back({doc(n), QStringLiteral("ALUMNO %1").arg(n, 3, 10, QChar(u'0')), u"F"_s});
      d.graded << doc(n);
    }
    return outcomes::sheetNames(d, u"A"_s);
  };
  auto lines = [](const outcomes::SheetPage& page) {
    int n = 0;
    // Counts the numbered lines: texts that start with the bar at row 5.5 or later, except those
    // whose second character is 'H'.
    for (const auto& t : page) n += t.text.startsWith(kBar) && t.row >= 5.5 && t.text.at(1) != u'H' ? 1 : 0;
    return n;
  };
  struct Case {
    int students;
    std::vector<int> perPage;
  };
  // students + 4 lines are split 23 to a page: 19 gives 23, 20 gives 24 as 23 and 1, and 70 gives
  // 74 as three pages of 23 and then 5.
  for (const Case& c : {Case{19, {23}}, Case{20, {23, 1}}, Case{70, {23, 23, 23, 5}}}) {
    SCOPED_TRACE(c.students);
    const auto pages = outcomes::sheetPages(l, heading, names(c.students), {});
    ASSERT_EQ(pages.size(), c.perPage.size());
    for (size_t p = 0; p < pages.size(); ++p) {
      EXPECT_EQ(lines(pages[p]), c.perPage[p]);
      // Every page repeats the heading. The address is split before TELEFAX into two texts, and
      // the key 0101M0003M00 is shown as "01º '01' M 0003".
      EXPECT_EQ(pages[p][0].text, u"Establecimiento: SAN MARTÍN - SECUNDARIO"_s);
      EXPECT_EQ(pages[p][1].text, u"Av. Colón 1234 - Córdoba "_s);
      EXPECT_EQ(pages[p][2].text, u"TELEFAX (0351) 422-1234"_s);
      EXPECT_EQ(pages[p][4].text, u"Curso: 01º '01' M 0003"_s);
      double bottom = 0;
      for (const auto& t : pages[p]) bottom = std::max(bottom, t.row);
      // Row 20 is the lowest any text may reach on a page.
      EXPECT_LE(bottom, 20.0);
    }
    const auto& last = pages.back();
    const bool full = c.perPage.back() == 23;
    // A page filled to 23 lines ends with the closing rule; a shorter last page ends with an
    // ordinary separator.
    EXPECT_EQ(last.back().text, full ? outcomes::closingRule(l.cellWidths()) : outcomes::separatorRule(l.cellWidths()));
  }
  // The timetable: three Monday hours and one Tuesday hour give three lines.
  const std::vector<outcomes::TimetableRow> rows{
      {2, u"07:30"_s, u"08:50"_s}, {2, u"09:00"_s, u"10:20"_s}, {2, u"10:30"_s, u"11:50"_s},
      {3, u"07:30"_s, u"08:50"_s}, {1, u"08:00"_s, u"09:00"_s}, {7, u"08:00"_s, u"09:00"_s}};
  // Day 2 fills the LUNES column and day 3 the next one, while days 1 and 7 add no line. Each
  // entry is cut to 30 columns, so the subject reads 'MATEMÁTICA Y SUS A'.
  const QStringList body = outcomes::timetableBody(rows, u"MATEMÁTICA Y SUS APLICACIONES"_s);
  ASSERT_EQ(body.size(), 6);
  EXPECT_EQ(body[0], bar() + u"07:30-08:50 MATEMÁTICA Y SUS A" + bar() + u"07:30-08:50 MATEMÁTICA Y SUS A" + bar() +
                         QStringList(3, spaces(30)).join(bar()) + bar());
  // The body ends with a rule of '+', 154 dashes and a bar.
  EXPECT_EQ(body[5], u'+' + dashes(154) + bar());
  EXPECT_EQ(outcomes::timetableHeader()[1].mid(0, 32), bar() + u" LUNES" + spaces(24) + bar());
  {
    // After a full page the timetable starts a page of its own, without the heading.
    const auto pages = outcomes::sheetPages(l, heading, names(19), body);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[1][0].text, u" HORARIO:"_s);
    // On its own page the timetable starts at row 5.8, with no heading texts before it.
    EXPECT_DOUBLE_EQ(pages[1][0].row, 5.8);
  }
  {
    // A short list leaves room: the timetable follows on the same page.
    const auto pages = outcomes::sheetPages(l, heading, names(2), body);
    ASSERT_EQ(pages.size(), 1u);
  }
  {
    // A timetable longer than the page goes on with its day header repeated.
    std::vector<outcomes::TimetableRow> many;
    // Twenty Monday entries start from 07:00 through 18:00 and then again from 07:00, all ending
    // at 23:59, so each entry can be counted by '-23:59'.
    for (int h = 0; h < 20; ++h) many.push_back({2, QStringLiteral("%1:00").arg(7 + h % 12, 2, 10, QChar(u'0')), u"23:59"_s});
    const auto pages = outcomes::sheetPages(l, heading, names(10), outcomes::timetableBody(many, u"X"_s));
    ASSERT_EQ(pages.size(), 2u);
    int entries = 0;
    for (const auto& page : pages)
      for (const auto& t : page) {
        EXPECT_LE(t.row, 20.0);
        entries += t.text.contains(u"-23:59"_s) ? 1 : 0;
      }
    EXPECT_EQ(entries, 20);
    // The continuation page repeats the day header as its second text.
    EXPECT_EQ(pages[1][1].text, outcomes::timetableHeader()[1]);
  }
}

TEST(ClassSheetPages, AnAddressWithoutTheMarkStaysOnTheFirstLine) {
  outcomes::SheetHeading h;
  // Without TELEFAX in the address, it stays whole on the first address line and the second is
  // empty.
  h.address = u"Belgrano 67 - Córdoba"_s;
  h.courseKey = u"0301M0002P00"_s;
  h.level = u'P';
  // Level P labels the course 'Grado:', and the key 0301M0002P00 reads as "03º '01' M 0002".
  h.modality = u"PROFESORADO"_s;
  const QStringList t = outcomes::headingTexts(h);
  EXPECT_EQ(t[1], u"Belgrano 67 - Córdoba"_s);
  EXPECT_EQ(t[2], QString());
  EXPECT_EQ(t[4], u"Grado: 03º '01' M 0002"_s);
  EXPECT_EQ(t.size(), 6);
  h.level = u'T';
  // Level T adds a final 'Carrera:' line with the modality.
  EXPECT_EQ(outcomes::headingTexts(h).last(), u"Carrera: PROFESORADO"_s);
}

class ClassSheetTest : public OutcomesTest {};

TEST_F(ClassSheetTest, OnlyActiveGradedStudentsInTheLevelsOrderInFourStatements) {
  secondary();
  // With order 'M', BRAVO and DÍAZ (sex M) come first and then ACOSTA and CASAS, each group sorted
  // by name.
  db().exec(u"UPDATE niveles SET orden='M'"_s);
  student(4, u"DÍAZ, PEDRO"_s, u"M"_s, courseKey(u'M'));
  grade(u'M', 4, u"L201"_s);
  grade(u'M', 4, u"L201"_s, {{u"posicion"_s, 8}});  // listed once
  student(5, u"ÁLVAREZ, LUZ"_s, u"F"_s, courseKey(u'M'), {{u"cursado"_s, u"00X"_s}});
  grade(u'M', 5, u"L201"_s);                       // left the school
  // Having no grade row in the subject keeps this student off the sheet.
  student(6, u"ZAPATA, RAÚL"_s, u"M"_s, courseKey(u'M'));  // no grade row of the subject
  insert(u"hs_profe"_s, {{u"colegio"_s, kSchool}, {u"codigo"_s, kTeacher}, {u"c_lectivo"_s, kYear},
                         {u"curso"_s, courseKey(u'M')}, {u"materia"_s, u"L201"_s}, {u"dia"_s, 2},
                         {u"hora"_s, u"07:30"_s}, {u"hora_h"_s, u"08:50"_s}});
  gradebook::Sheet sheet;
  sheet.level = kit::db::Record::make({{u"codigo"_s, u"M"_s}, {u"orden"_s, u"M"_s}});
  sheet.course = kit::db::Record::make({{u"codigo"_s, courseKey(u'M')}});
  sheet.subject = kit::db::Record::make({{u"decual"_s, u"L"_s}, {u"codigo"_s, u"201"_s}, {u"nombre"_s, u"MATEMÁTICA"_s}});
  outcomes::SheetData data;
  const quint64 start = central().statementCount();
  ASSERT_TRUE(outcomes::readSheetData(central(), sheet, sheet.subject, kSchool, kYear, kTeacher, data));
  // readSheetData must read everything for the sheet in exactly four statements.
  EXPECT_EQ(central().statementCount() - start, 4u);
  const QStringList names = outcomes::sheetNames(data, u"M"_s);
  // Four students are listed, since the duplicate grade row and the two excluded students add
  // none, followed by four blank lines of 30 spaces each.
  ASSERT_EQ(names.size(), 8);
  EXPECT_EQ(names[0].trimmed(), u"BRAVO, LUIS"_s);
  EXPECT_EQ(names[1].trimmed(), u"DÍAZ, PEDRO"_s);
  EXPECT_EQ(names[2].trimmed(), u"ACOSTA, ANA"_s);
  EXPECT_EQ(names[3].trimmed(), u"CASAS, EVA"_s);
  EXPECT_EQ(names[4], spaces(30));
  EXPECT_EQ(names[0].size(), 30);
  ASSERT_EQ(data.timetable.size(), 1u);
  EXPECT_EQ(data.modality, u"BACHILLER"_s);
  EXPECT_FALSE(data.module);
  // Order 'A' sorts by name alone. Order 'F' puts sex F first, which moves BRAVO to third.
  const QStringList byName = outcomes::sheetNames(data, u"A"_s);
  EXPECT_EQ(byName[0].trimmed(), u"ACOSTA, ANA"_s);
  const QStringList bySex = outcomes::sheetNames(data, u"F"_s);
  EXPECT_EQ(bySex[0].trimmed(), u"ACOSTA, ANA"_s);
  EXPECT_EQ(bySex[2].trimmed(), u"BRAVO, LUIS"_s);
}

}  // namespace
}  // namespace outcomestest
