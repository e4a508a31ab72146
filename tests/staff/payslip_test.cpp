// Pay slips without a printer: the amounts in words, the texts of a slip and
// the items of its printed page.
#include <gtest/gtest.h>

#include <QMap>
#include <algorithm>
#include <cmath>

#include "staff/payslip.h"

using namespace Qt::StringLiterals;

namespace {

using staff::SlipItem;

TEST(AmountInWords, FromTheRules) {
  struct Case {
    qint64 cents;
    QString words;  // NUMLETRA
    QString line;   // the slip's words line
  };
  const QString pad7(7, u' ');
  const Case cases[] = {
      {0, QString(), u"Son Pesos:  con 00/100"_s},
      {21, u"CON VEINTIÚN CENTAVO(S)."_s, u"Son Pesos:  con 21/100"_s},
      {100, u"UNO "_s, u"Son Pesos: UNO con 00/100"_s},
      {2100, u"VEINTIUNO "_s, u"Son Pesos: VEINTIUNO con 00/100"_s},
      {3100, u"TREINTA Y UNO "_s, u"Son Pesos: TREINTA Y UNO con 00/100"_s},
      {10000, u"CIEN "_s, u"Son Pesos: CIEN con 00/100"_s},
      {10100, u"CIENTO UNO "_s, u"Son Pesos: CIENTO UNO con 00/100"_s},
      {123450, u"MIL DOSCIENTOS TREINTA Y CUATRO CON CINCUENTA CENTAVO(S)."_s,
       u"Son Pesos: MIL DOSCIENTOS TREINTA Y CUATRO con 50/100"_s},
      {2100000, u"VEINTIÚN MIL "_s, u"Son Pesos: VEINTIÚN MIL con 00/100"_s},
      {3100000, u"TREINTA Y ÚN MIL "_s, u"Son Pesos: TREINTA Y ÚN MIL con 00/100"_s},
      {100000000, u"ÚN MILLON "_s, u"Son Pesos: ÚN MILLON con 00/100"_s},
      {100100000, u"ÚN MILLON ÚN MIL "_s, u"Son Pesos: ÚN MILLON ÚN MIL con 00/100"_s},
      {250000000, u"DOS MILLONES QUINIENTOS MIL "_s, u"Son Pesos: DOS MILLONES QUINIENTOS MIL con 00/100"_s},
      // 60 characters exactly with "CENTAVO(S)." counted as 9: no padding.
      {891988, u"OCHO MIL NOVECIENTOS DIECINUEVE CON OCHENTA Y OCHO CENTAVO(S)."_s,
       u"Son Pesos: OCHO MIL NOVECIENTOS DIECINUEVE con 88/100"_s},
      // "CON " would cross the 60th character: blanks before it.
      {15195405, u"CIENTO CINCUENTA Y ÚN MIL NOVECIENTOS CINCUENTA Y CUATRO    CON CINCO CENTAVO(S)."_s,
       u"Son Pesos: CIENTO CINCUENTA Y ÚN MIL NOVECIENTOS CINCUENTA Y CUATRO con 05/100"_s},
      // The padding goes before the whole piece "CINCUENTA Y ".
      {114755600, u"ÚN MILLON CIENTO CUARENTA Y SIETE MIL QUINIENTOS "_s + QString(11, u' ') + u"CINCUENTA Y SEIS "_s,
       u"Son Pesos: ÚN MILLON CIENTO CUARENTA Y SIETE MIL QUINIENTOS "_s + QString(11, u' ') +
           u"CINCUENTA Y SEIS con 00/100"_s},
      // Counted in characters: the accented letters are one each.
      {121601616, u"ÚN MILLON DOSCIENTOS DIECISÉIS MIL DIECISÉIS CON DIECISÉIS  CENTAVO(S)."_s,
       u"Son Pesos: ÚN MILLON DOSCIENTOS DIECISÉIS MIL DIECISÉIS con 16/100"_s},
      {123456789, u"ÚN MILLON DOSCIENTOS TREINTA Y CUATRO MIL QUINIENTOS "_s + pad7 +
                      u"SESENTA Y SIETE CON OCHENTA Y NUEVE CENTAVO(S)."_s,
       u"Son Pesos: ÚN MILLON DOSCIENTOS TREINTA Y CUATRO MIL QUINIENTOS "_s + pad7 + u"SESENTA Y SIETE con 89/100"_s},
      {999999999999, u"NUEVE MIL NOVECIENTOS NOVENTA Y NUEVE MILLONES NOVECIENTOS  NOVENTA Y NUEVE MIL "_s
                     u"NOVECIENTOS NOVENTA Y NUEVE CON NOVENTA Y NUEVE CENTAVO(S)."_s,
       u"Son Pesos: NUEVE MIL NOVECIENTOS NOVENTA Y NUEVE MILLONES NOVECIENTOS  NOVENTA Y NUEVE MIL "_s
       u"NOVECIENTOS NOVENTA Y NUEVE con 99/100"_s},
      // Beyond the words, the pesos in figures: never a line that reads as zero.
      {1000000000000, QString(), u"Son Pesos: 10.000.000.000 con 00/100"_s},
      {-123456789012345, QString(), u"Son Pesos: (-) 1.234.567.890.123 con 45/100"_s},
      {-1234, QString(), u"Son Pesos: (-) DOCE con 34/100"_s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cents);
    EXPECT_EQ(staff::NUMLETRA(c.cents), c.words);
    EXPECT_EQ(staff::wordsLine(c.cents), c.line);
  }
  // A few more of the pieces.
  EXPECT_EQ(staff::NUMLETRA(10000000000), u"CIEN MILLONES "_s);
  EXPECT_EQ(staff::NUMLETRA(2000000000), u"VEINTE MILLONES "_s);
  EXPECT_EQ(staff::NUMLETRA(100000000000), u"MIL MILLONES "_s);
  EXPECT_EQ(staff::NUMLETRA(1), u"CON ÚN CENTAVO(S)."_s);
  EXPECT_EQ(staff::NUMLETRA(1100000), u"ONCE MIL "_s);
  EXPECT_EQ(staff::NUMLETRA(10000000), u"CIEN MIL "_s);
}

TEST(SlipTexts, NamesAndAmounts) {
  EXPECT_EQ(staff::TMES(9), u"Setiembre "_s);
  EXPECT_EQ(staff::TMES(5), u"   Mayo   "_s);
  EXPECT_EQ(staff::TMES(0), QString());
  EXPECT_EQ(staff::TMES(13), QString());
  for (int m = 1; m <= 12; ++m) EXPECT_EQ(staff::TMES(m).size(), 10);
  EXPECT_EQ(staff::TDIA(4), u"MIÉRCOLES"_s);
  EXPECT_EQ(staff::TDIA(1), u"DOMINGO  "_s);
  for (int d = 1; d <= 7; ++d) EXPECT_EQ(staff::TDIA(d).size(), 9);
  EXPECT_EQ(staff::TDIA(8), QString());

  struct Parse {
    QString text;
    std::optional<qint64> cents;
  };
  const Parse parses[] = {
      {u"1234.5"_s, 123450}, {u" 7 "_s, 700},  {u"-12.34"_s, -1234}, {u"0.005"_s, 1},
      {u"0.004"_s, 0},       {u".5"_s, 50},    {u"12."_s, 1200},     {u""_s, std::nullopt},
      {u"abc"_s, std::nullopt}, {u"1,5"_s, std::nullopt}, {u"99999999.99"_s, 9999999999},
  };
  for (const Parse& p : parses) EXPECT_EQ(staff::parseCents(p.text), p.cents) << p.text.toStdString();

  EXPECT_EQ(staff::amountText(123450), u"   1234.50"_s);
  EXPECT_EQ(staff::amountText(5), u"      0.05"_s);
  EXPECT_EQ(staff::amountText(-1234), u"    -12.34"_s);
  EXPECT_EQ(staff::amountText(12345678901), u"123456789.01"_s) << "wider than 10: whole, never cut";
  EXPECT_EQ(staff::netListText(150000), u"$   1500.00"_s);
  EXPECT_EQ(staff::slipNumberText(42), u"00000042"_s);
  EXPECT_EQ(staff::monthYearText(3, 2025), u"03/2025"_s);
}

TEST(SlipTexts, LinesAndTotals) {
  const std::vector<staff::SlipLine> lines{
      {u"001"_s, u"SUELDO BASICO"_s, {150000, 0, 0}},
      {u"010"_s, u"ADICIONAL"_s, {0, 2550, 0}},
      {u"100"_s, u"JUBILACION"_s, {0, 0, 16500}},
      {u"101"_s, u"AJUSTE"_s, {-500, 0, 0}},
  };
  EXPECT_EQ(lines[0].kind(), u"1"_s);
  EXPECT_EQ(lines[1].kind(), u"2"_s);
  EXPECT_EQ(lines[2].kind(), u"3"_s);
  EXPECT_EQ(lines[3].kind(), u"3"_s);
  EXPECT_EQ(lines[0].amountColumn(0), u"   1500.00"_s);
  EXPECT_EQ(lines[0].amountColumn(1), u"     --.--"_s);
  EXPECT_EQ(lines[3].amountColumn(0), u"     --.--"_s);
  const auto totals = staff::columnTotals(lines);
  EXPECT_EQ(totals, (std::array<qint64, 3>{150000, 2550, 16500})) << "negative amounts stay out of the sums";
  EXPECT_EQ(staff::netCents(totals), 136050);
}

TEST(SlipTexts, PostLevelLogoAndDeposit) {
  const auto subject = [](const QString& key) { return key == u"M101" ? u" MATEMATICA  "_s : QString(); };
  const auto level = [](const QString& code) { return code == u"M" ? u" MEDIO "_s : QString(); };
  EXPECT_EQ(staff::postName(u"M1011----1A T123M--"_s, subject, level), u"MATEMATICA"_s);
  EXPECT_EQ(staff::postName(u"M0001--------------"_s, subject, level), u"DOCENTE: MEDIO"_s);
  EXPECT_EQ(staff::slipLevel(u"M1011----1A T123P--"_s), u"P"_s);
  EXPECT_EQ(staff::slipLevel(u"M0001--------------"_s), u"M"_s);

  EXPECT_EQ(staff::logoName(u"0001"_s, u"M"_s, true), u"0001_M.BMP"_s);
  EXPECT_EQ(staff::logoName(u"0001"_s, u"M"_s, false), u"0001.BMP"_s);
  EXPECT_EQ(staff::logoName(u"../x"_s, u"M"_s, false), QString());
  EXPECT_EQ(staff::logoName(u"0001"_s, u"/"_s, true), QString());

  struct Deposit {
    QDate settlement;
    QString date;
  };
  const Deposit deposits[] = {
      {QDate(2025, 3, 5), u"05-02-25"_s},
      {QDate(2025, 1, 10), u"10-12-24"_s},
      {QDate(2025, 3, 31), u"28-02-25"_s},  // no 31 February: the month's last day
      {QDate(2024, 3, 30), u"29-02-24"_s},
      {QDate(), QString()},
  };
  for (const Deposit& d : deposits) EXPECT_EQ(staff::depositDateText(d.settlement), d.date);
  EXPECT_EQ(staff::depositPeriodText(1, 2025), u"DICIEMBRE 2024"_s);
  EXPECT_EQ(staff::depositPeriodText(10, 2025), u"SETIEMBRE 2025"_s);
  EXPECT_EQ(staff::depositPeriodText(0, 2025), QString());
  EXPECT_EQ(staff::depositPeriodText(13, 2025), QString());
  EXPECT_EQ(staff::periodText(9, 2025), u"Período: 30 Días SETIEMBRE de 2025"_s);
  EXPECT_EQ(staff::periodText(13, 2025), QString());
  EXPECT_EQ(staff::bankText(u"0032"_s), u"INTERBANKING"_s);
  EXPECT_EQ(staff::bankText(u"0091"_s), u"BANCO MACRO S.A."_s);
  EXPECT_EQ(staff::bankText(u"0001"_s), u"BANCO DE LA PROV. DE CÓRDOBA"_s);
}

staff::SlipData slip(int lineCount) {
  staff::SlipData d;
  d.school = u"0001"_s;
  d.heading1 = u"INSTITUTO"_s;
  d.teacherName = u"NÚÑEZ, JOSÉ"_s;
  d.signerCaption = u"DIRECTORA"_s;
  d.month = 1;
  d.year = 2025;
  d.settlement = QDate(2025, 1, 10);
  for (int i = 0; i < lineCount; ++i) {
    d.lines.push_back({QString::number(i), u"CONCEPTO "_s + QString::number(i + 1), {1000, 0, 0}});
  }
  return d;
}

bool near(double a, double b) { return std::abs(a - b) < 1e-9; }

// Tahoma's measures, near enough: a character as wide as a digit, 0.019 cm
// a point, and a line 0.0429 cm a point high (0.3 cm at 7 pt); letters ink
// the line from a fifth down, dots only its tenth above the baseline.
const kit::print::Metrics kMetrics{
    [](const QString& text, const kit::print::Font& font) { return 0.019 * font.points * double(text.size()); },
    [](const kit::print::Font& font) { return 0.3 / 7 * font.points; },
    0,
    [](const QString& text, const kit::print::Font& font) {
      const double line = 0.3 / 7 * font.points, width = 0.019 * font.points * double(text.size());
      const bool dots = !text.isEmpty() && text.count(u'.') == text.size();
      return dots ? QRectF(0, 0.7 * line, width, 0.1 * line) : QRectF(0, 0.2 * line, width, 0.8 * line);
    }};

std::vector<std::vector<SlipItem>> pagesOf(const staff::SlipData& d) { return staff::slipPages(d, kMetrics); }

const SlipItem* findText(const std::vector<SlipItem>& items, const QString& text, double minCol = 0) {
  for (const SlipItem& i : items) {
    if (i.kind == SlipItem::Kind::Text && i.text == text && i.col >= minCol) return &i;
  }
  return nullptr;
}

TEST(SlipPage, BothCopiesWithTheRightOneMovedByRule) {
  const auto pages = pagesOf(slip(3));
  ASSERT_EQ(pages.size(), 1u);
  const auto& p = pages[0];
  // The right copy: 13.8 cm further; its signature block 13.7; no receipt block.
  const SlipItem* leftName = findText(p, u"NÚÑEZ, JOSÉ"_s);
  const SlipItem* rightName = findText(p, u"NÚÑEZ, JOSÉ"_s, 14);
  ASSERT_TRUE(leftName && rightName);
  EXPECT_DOUBLE_EQ(leftName->col, 4.4);
  EXPECT_DOUBLE_EQ(rightName->col, 18.2);
  EXPECT_EQ(rightName->font, staff::SlipFont::F4);
  const SlipItem* firma = findText(p, u"Firma Autorizado"_s, 14);
  ASSERT_TRUE(firma);
  EXPECT_DOUBLE_EQ(firma->col, 24.7);
  EXPECT_EQ(firma->align, staff::SlipAlign::Centre);
  int receipts = 0, signatures = 0, boxes = 0;
  for (const SlipItem& i : p) {
    if (i.text == u"Recibí Conforme") {
      ++receipts;
      EXPECT_DOUBLE_EQ(i.col, 5);
    }
    if (i.kind == SlipItem::Kind::Signature) {
      ++signatures;
      EXPECT_TRUE(near(i.col, 10) || near(i.col, 23.7)) << i.col;
      EXPECT_DOUBLE_EQ(i.col2, 2.2);
      EXPECT_DOUBLE_EQ(i.row2, 0.9);
    }
    if (i.kind == SlipItem::Kind::Box) {
      ++boxes;
      EXPECT_TRUE((near(i.col, 1.8) && near(i.col2, 14)) || (near(i.col, 15.6) && near(i.col2, 27.8)));
    }
  }
  EXPECT_EQ(receipts, 1);
  EXPECT_EQ(signatures, 2);
  EXPECT_EQ(boxes, 2);
  int dotted = 0;
  for (const SlipItem& i : p) dotted += i.text == u".............................." ? 1 : 0;
  EXPECT_EQ(dotted, 3) << "the right copy has no dotted line over a receipt";
  // Amounts right-aligned at 23.6, 25.6 and 27.6 on the right copy.
  const SlipItem* total = findText(p, u"     30.00"_s, 14);
  ASSERT_TRUE(total);
  EXPECT_DOUBLE_EQ(total->col, 23.6);
  EXPECT_DOUBLE_EQ(total->row, 14.2);
  EXPECT_EQ(total->align, staff::SlipAlign::Right);
  // January: December of the year before, and the deposit date in month 12.
  EXPECT_TRUE(findText(p, u"DICIEMBRE 2024"_s));
  EXPECT_TRUE(findText(p, u"10-12-24"_s));
  EXPECT_TRUE(findText(p, u"10-01-2025"_s));
  EXPECT_TRUE(findText(p, u"BANCO DE LA PROV. DE CÓRDOBA"_s));
  EXPECT_TRUE(findText(p, u"Son Pesos: TREINTA con 00/100"_s));
}

TEST(SlipPage, LineStepAndContinuationPages) {
  struct Case {
    int lines;
    size_t pages;
    double step;
  };
  for (const Case& c : {Case{18, 1, 0.5}, Case{19, 1, 0.35}, Case{25, 1, 0.35}, Case{26, 2, 0.35}}) {
    SCOPED_TRACE(c.lines);
    const auto pages = pagesOf(slip(c.lines));
    ASSERT_EQ(pages.size(), c.pages);
    const SlipItem* first = findText(pages[0], u"CONCEPTO 1"_s);
    const SlipItem* second = findText(pages[0], u"CONCEPTO 2"_s);
    ASSERT_TRUE(first && second);
    EXPECT_DOUBLE_EQ(first->row, 5);
    EXPECT_NEAR(second->row - first->row, c.step, 1e-9);
    // Every line, its name and its amounts, ends clear of the table's foot rule.
    const double lineHeight = kMetrics.lineHeight(staff::slipFont(staff::SlipFont::F3));
    for (const auto& page : pages) {
      for (const SlipItem& i : page) {
        if (i.kind == SlipItem::Kind::Text && i.row > 4.7 && i.row < 14) {
          EXPECT_LE(i.row + lineHeight, 14 - 0.05 + 1e-9) << i.text.toStdString();
        }
      }
    }
    // Totals and words on the last page only; the heads on every page.
    for (size_t n = 0; n < pages.size(); ++n) {
      EXPECT_TRUE(findText(pages[n], u"Conceptos Liquidados"_s));
      EXPECT_EQ(findText(pages[n], u"TOTALES:"_s) != nullptr, n + 1 == pages.size());
    }
  }
  const auto two = pagesOf(slip(26));
  const SlipItem* last = findText(two[1], u"CONCEPTO 26"_s);
  ASSERT_TRUE(last);
  EXPECT_DOUBLE_EQ(last->row, 5);
}

std::vector<const SlipItem*> textsOf(const std::vector<SlipItem>& items, const QString& start, double maxCol = 14) {
  std::vector<const SlipItem*> found;
  for (const SlipItem& i : items) {
    if (i.kind == SlipItem::Kind::Text && i.text.startsWith(start) && i.col < maxCol) found.push_back(&i);
  }
  return found;
}

// Texts longer than their places on the left copy: the words line on two
// lines between its rules, broken at its own run of blanks; an item name on
// two lines, the next line a step below its second; the teacher's name on
// two lines moving the rows under it and the table down; an amount wider
// than its column set smaller; the signature above a caption of two lines.
TEST(SlipPage, TextsLongerThanTheirPlaces) {
  staff::SlipData d = slip(2);
  d.lines[0] = {u"1"_s, u"ADICIONAL POR ANTIGÜEDAD DOCENTE Y PERMANENCIA EN EL CARGO"_s, {123456789, 0, 0}};
  d.lines[1] = {u"2"_s, u"CONCEPTO 2"_s, {99999999999999, 0, 0}};
  const auto pages = pagesOf(d);
  ASSERT_EQ(pages.size(), 1u);
  const auto& p = pages[0];
  // Figures beyond the words: one line.
  auto w = textsOf(p, u"Son Pesos"_s);
  ASSERT_EQ(w.size(), 1u);
  // The words: "Son Pesos: ..." as far as the run, then the rest, centred between 15.4 and 16.1.
  d.lines[1].amounts = {0, 0, 0};
  const auto words2 = pagesOf(d)[0];
  w = textsOf(words2, u"Son Pesos"_s);
  ASSERT_EQ(w.size(), 1u);
  std::vector<const SlipItem*> all;
  for (const SlipItem& i : words2) {
    if (i.kind == SlipItem::Kind::Text && i.col < 14 && std::abs(i.row - 15.6) < 0.3) all.push_back(&i);
  }
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0]->text, u"Son Pesos: ÚN MILLON DOSCIENTOS TREINTA Y CUATRO MIL QUINIENTOS"_s);
  EXPECT_EQ(all[1]->text, u"SESENTA Y SIETE con 89/100"_s);
  EXPECT_NEAR(all[0]->row, 15.45, 1e-9);
  EXPECT_NEAR(all[1]->row, 15.75, 1e-9);
  // The item name's two lines; the next item a step (0.5) below its second.
  const auto item = textsOf(p, u"ADICIONAL"_s);
  ASSERT_EQ(item.size(), 1u);
  EXPECT_DOUBLE_EQ(item[0]->row, 5);
  const SlipItem* second = nullptr;
  for (const SlipItem& i : p) {
    if (i.kind == SlipItem::Kind::Text && near(i.col, 2.5) && near(i.row, 5.3)) second = &i;
  }
  ASSERT_TRUE(second);
  const auto next = textsOf(p, u"CONCEPTO 2"_s);
  ASSERT_EQ(next.size(), 1u);
  EXPECT_NEAR(next[0]->row, 5.3 + 0.5, 1e-9);
  // The widest amount the column holds, set smaller to end within it.
  const auto amount = textsOf(p, u"999999999999.99"_s);
  ASSERT_EQ(amount.size(), 1u);
  EXPECT_GT(amount[0]->points, 0);
  EXPECT_LE(kMetrics.width(amount[0]->text, {u"Tahoma"_s, amount[0]->points}), 2 - 0.2 - 0.05 + 1e-9);

  // A name too long for one line: the rows under it, and the table, move down.
  d = slip(1);
  d.teacherName = u"FERNÁNDEZ DE LA TORRE GUTIÉRREZ, MARÍA ALEJANDRA B"_s;
  d.signerCaption = u"DIRECTORA - PROF. MARÍA ALEJANDRA FERNÁNDEZ DE LA TORRE - REPRESENTANTE LEGAL AB"_s;
  const auto moved = pagesOf(d)[0];
  const auto escalafon = textsOf(moved, u"Escalafón"_s);
  const auto first = textsOf(moved, u"CONCEPTO 1"_s);
  ASSERT_EQ(escalafon.size(), 1u);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_GT(escalafon[0]->row, 3.2);
  EXPECT_GT(first[0]->row, 5);
  const double shift = first[0]->row - 5;
  const SlipItem* rule = nullptr;  // the rule over the column captions
  for (const SlipItem& i : moved) {
    if (i.kind == SlipItem::Kind::Line && near(i.col, 1.8) && near(i.row, 4 + shift)) rule = &i;
  }
  EXPECT_TRUE(rule) << "the table's rules move with it";
}

// The signer's caption, of one line or of two, stands on its dotted line:
// its last line, descenders and all, ends a fifth of its size above the
// dots' ink, its lines a line apart; the signature ends above its letters.
TEST(SlipPage, TheSignerCaptionStandsClearAboveItsDots) {
  const kit::print::Font f3 = staff::slipFont(staff::SlipFont::F3);
  const double lineHeight = kMetrics.lineHeight(f3);
  const double dotsInk = 17.2 + kMetrics.ink(u"......"_s, f3).top();
  const double clear = kit::print::kSigningClear * f3.points * 2.54 / 72;
  struct Case {
    QString caption;
    size_t lines;
  };
  for (const Case& c : {Case{u"DIRECTORA"_s, 1},
                        Case{u"DIRECTORA - PROF. MARÍA ALEJANDRA FERNÁNDEZ DE LA TORRE"_s, 2}}) {
    SCOPED_TRACE(c.caption.toStdString());
    staff::SlipData d = slip(1);
    d.signerCaption = c.caption;
    const auto page = pagesOf(d)[0];
    std::vector<const SlipItem*> lines;
    for (const SlipItem& i : page) {
      if (i.kind == SlipItem::Kind::Text && near(i.col, 11) && i.row > 16 && i.row < 17.2) lines.push_back(&i);
    }
    ASSERT_EQ(lines.size(), c.lines);
    EXPECT_TRUE(lines.front()->text.startsWith(u"DIRECTORA"_s));
    for (size_t k = 1; k < lines.size(); ++k) EXPECT_NEAR(lines[k]->row - lines[k - 1]->row, lineHeight, 1e-9);
    EXPECT_LE(lines.back()->row + lineHeight, dotsInk - clear + 1e-9);
    EXPECT_GE(lines.back()->row + lineHeight, dotsInk - clear - 0.01) << "on its line, not above it";
    const double letters = lines.front()->row + kMetrics.ink(lines.front()->text, f3).top();
    int signatures = 0;
    for (const SlipItem& i : page) {
      if (i.kind != SlipItem::Kind::Signature || i.col > 14) continue;
      ++signatures;
      EXPECT_LE(i.row + i.row2, letters);
      EXPECT_GE(i.row, 16.1);
      if (c.lines == 1) {
        EXPECT_DOUBLE_EQ(i.row2, 0.9) << "room for the whole signature";
      }
    }
    EXPECT_EQ(signatures, 1) << "the left copy has its signature";
  }
}

// The head's bands take the height their texts need while the table has
// the room: nothing is set smaller. With a page full of lines, only the
// text that still does not fit is, and the lines keep to their page.
TEST(SlipPage, TheHeadGrowsIntoTheRoomTheTableLeaves) {
  const auto smaller = [](const std::vector<SlipItem>& page) {
    QStringList texts;
    for (const SlipItem& i : page) {
      if (i.kind == SlipItem::Kind::Text && i.points > 0 && i.col < 14) texts << i.text;
    }
    return texts;
  };
  // "Cargo : " and the post take two lines at 7 pt, one at 6.5.
  const auto withPost = [](int lines) {
    staff::SlipData d = slip(lines);
    d.post = u"TALLER DE PRODUCCIÓN Y ANÁLISIS DE TEXTOS"_s;
    d.denomination = u"PROFESOR"_s;
    return d;
  };
  auto pages = pagesOf(withPost(1));
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(smaller(pages[0]), QStringList());
  EXPECT_EQ(textsOf(pages[0], u"Cargo"_s).size(), 1u);
  EXPECT_TRUE(findText(pages[0], u"(PROFESOR)"_s)) << "the post's second line";
  const SlipItem* first = findText(pages[0], u"CONCEPTO 1"_s);
  ASSERT_TRUE(first);
  // The band's foot passes the room the form leaves above its rule by what
  // the second line takes (4.1 - 3.95): the table moves down that far.
  EXPECT_NEAR(first->row, 5 + 0.15, 1e-9);

  // 25 lines fill the page to its last row and leave the head 0.25 cm: a
  // post of three lines at 7 pt (0.45 more) is set at 6.5 on two (0.11
  // more), the rest of the head keeps its size, the lines their page.
  staff::SlipData full = slip(25);
  full.post = u"TALLER DE PRODUCCIÓN Y ANÁLISIS DE TEXTOS ACADÉMICOS, CIENTÍFICOS Y TÉCNICOS"_s;
  full.denomination = u"PROFESOR DE ENSEÑANZA MEDIA"_s;
  pages = pagesOf(full);
  ASSERT_EQ(pages.size(), 1u);
  const auto post = textsOf(pages[0], u"Cargo"_s);
  ASSERT_EQ(post.size(), 1u);
  EXPECT_DOUBLE_EQ(post.front()->points, 6.5);
  EXPECT_EQ(smaller(pages[0]).size(), 2u) << smaller(pages[0]).join(u" / ").toStdString();
  const SlipItem* last = findText(pages[0], u"CONCEPTO 25"_s);
  ASSERT_TRUE(last);
  EXPECT_LE(last->row + kMetrics.lineHeight(staff::slipFont(staff::SlipFont::F3)), 14 - 0.05 + 1e-9);
}

// A long head over 17 lines: at their sizes its two bands would push the
// last line onto a page of its own. Both give way, each set smaller in turn,
// and the slip keeps to one page, its last line clear of the foot rule.
TEST(SlipPage, TheHeadsTwoBandsShareTheRoomTheLinesLeave) {
  staff::SlipData d = slip(17);
  d.heading1 = u"INSTITUTO PROVINCIAL DE EDUCACIÓN MEDIA Nº 315 JOSÉ MARÍA PAZ - ANEXO B. ALBERDI"_s;
  d.heading2 = u"Bv. San Juan 1234, Bº Alberdi, X5000JJQ Córdoba - Tel. (0351) 422-1234"_s;
  d.teacherName = u"FERNÁNDEZ DE LA TORRE GUTIÉRREZ, MARÍA ALEJANDRA"_s;
  d.condition = u"SUPLENTE INTERINO EN CARGO VACANTE"_s;
  d.post = u"MATEMÁTICA"_s;
  d.denomination = u"PROFESOR DE ENSEÑANZA MEDIA - HORAS CÁTEDRA NIVEL SECUNDARIO"_s;
  const auto pages = pagesOf(d);
  ASSERT_EQ(pages.size(), 1u);
  // How far each band's texts stand below their sizes, on the left copy.
  double heading = 0, teacher = 0;
  for (const SlipItem& i : pages[0]) {
    if (i.kind != SlipItem::Kind::Text || i.col > 14 || i.row > 4.7 || i.points == 0) continue;
    const bool head = i.font == staff::SlipFont::F1 || i.font == staff::SlipFont::F2;
    double& below = head ? heading : teacher;
    below = std::max(below, staff::slipFont(i.font).points - i.points);
  }
  EXPECT_GT(heading, 0) << "the heading gives way too";
  EXPECT_GT(teacher, 0);
  const SlipItem* last = findText(pages[0], u"CONCEPTO 17"_s);
  ASSERT_TRUE(last);
  EXPECT_LE(last->row + kMetrics.lineHeight(staff::slipFont(staff::SlipFont::F3)), 14 - 0.05 + 1e-9);
}

// A number never breaks and is never cut: a total too wide for its place
// at 6 pt takes its cell up to the rules; the net takes the room before
// "Neto:", which moves before it.
TEST(SlipPage, TotalsAndNetWiderThanTheirPlacesPrintWhole) {
  constexpr qint64 kWidest = 99999999999999;
  staff::SlipData d = slip(0);
  for (int i = 0; i < 6; ++i) d.lines.push_back({QString::number(i), u"C"_s, {kWidest, kWidest, 0}});
  d.lines.push_back({u"7"_s, u"D"_s, {0, 0, kWidest}});
  const auto pages = pagesOf(d);
  ASSERT_EQ(pages.size(), 1u);
  const auto& p = pages[0];
  const SlipItem* total = findText(p, u"5999999999999.94"_s);
  ASSERT_TRUE(total);
  EXPECT_DOUBLE_EQ(total->points, 6);
  EXPECT_NEAR(total->col, 10 - 0.03, 1e-9) << "ends at its cell's rule";
  const auto line = std::find_if(
      p.begin(), p.end(), [](const SlipItem& i) { return i.text == u"999999999999.99" && i.row < 14; });
  ASSERT_NE(line, p.end());
  EXPECT_DOUBLE_EQ(line->col, 9.8) << "a line's amount that fits its place stays there";
  const SlipItem* net = findText(p, u"10999999999999.89"_s);
  ASSERT_TRUE(net);
  EXPECT_DOUBLE_EQ(net->col, 13.8);
  const SlipItem* caption = findText(p, u"Neto:"_s);
  ASSERT_TRUE(caption);
  const double netStart = 13.8 - kMetrics.width(net->text, {u"Tahoma"_s, net->points});
  EXPECT_LT(netStart, 12) << "wider than its place";
  EXPECT_NEAR(caption->col, netStart - 0.05, 1e-9);
}

}  // namespace
