// The pay slip printed through the print kit, written as PDF and read back.
#include <gtest/gtest.h>

#include <QBuffer>
#include <algorithm>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include "kit/print/output.h"
#include "support/pictures.h"
#include "kit/print/printer.h"
#include "pdf_reader.h"
#include "staff/payslip.h"

using namespace Qt::StringLiterals;
using testsupport::PdfWord;

namespace {

// Converts centimetres to PDF points at 72 points per inch and 2.54 cm per inch, so 1 cm is about
// 28.35 pt and 13.8 cm about 391.2 pt.
double cmToPt(double cm) { return cm / 2.54 * 72.0; }
// Slack for positions read back from the PDF; 3 pt is about 1 mm.
constexpr double kTolerancePt = 3;

// Every job that ends goes to this PDF instead of the preview.
class SlipPdf : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // setPreview hands back the hook it replaces, kept in previous_ for TearDown. The new hook
    // counts previews, writes the finished job to the temporary PDF and then calls release on the
    // printer.
    previous_ = kit::print::setPreview([this](const std::shared_ptr<kit::print::Printer>& prn) {
      ++previews_;
      EXPECT_TRUE(kit::print::writePdf(*prn, pdf()));
      prn->release();
    });
  }
  // The hook captures this, so it is swapped back before the fixture and its temporary directory
  // go away.
  void TearDown() override { kit::print::setPreview(previous_); }
  // Every job writes this same file, so each check reads the slip printed last.
  QString pdf() const { return dir_.filePath(u"recibo.pdf"_s); }

  QTemporaryDir dir_;
  kit::print::PreviewFunction previous_;
  int previews_ = 0;
};

// Builds a slip with lineCount lines, each worth 100000 cents in the first column. Only the first
// line carries 16500 in the third, so three lines give a net of 300000 - 16500 = 283500 cents.
staff::SlipData slip(int lineCount, const QString& school = u"0001"_s) {
  staff::SlipData d;
  d.school = school;
  d.heading1 = u"INSTITUTO SAN JOSE"_s;
  d.heading2 = u"Belgrano 120"_s;
  d.cuit = u"30-12345678-9"_s;
  d.teacherName = u"NÚÑEZ, JOSÉ"_s;
  d.cuil = u"20-20111222-3"_s;
  d.escalafon = u"03-1998"_s;
  d.condition = u"TITULAR"_s;
  d.post = u"MATEMATICA"_s;
  d.denomination = u"PROFESOR"_s;
  d.hours = u"12.0"_s;
  d.signerCaption = u"DIRECTORA"_s;
  d.month = 1;
  d.year = 2025;
  d.settlement = QDate(2025, 1, 10);
  for (int i = 0; i < lineCount; ++i) {
    d.lines.push_back({QString::number(i), u"CONCEPTO"_s + QString::number(i + 1), {100000, 0, i == 0 ? 16500 : 0}});
  }
  return d;
}

// Matches whole words exactly. The sort by xMin makes index 0 the left copy and index 1 the right
// one whenever a word appears on both copies.
std::vector<PdfWord> find(const std::vector<PdfWord>& words, const QString& text) {
  std::vector<PdfWord> found;
  for (const PdfWord& w : words) {
    if (w.text == text) found.push_back(w);
  }
  // Left copy first.
  std::sort(found.begin(), found.end(), [](const PdfWord& a, const PdfWord& b) { return a.xMin < b.xMin; });
  return found;
}

QByteArray picture() { return testsupport::smallJpeg(); }

TEST_F(SlipPdf, OneLandscapePageWithBothCopies) {
  // Both image arguments get the same small JPEG, so the test depends only on the layout and not
  // on the pictures.
  const auto prn = staff::printSlip(slip(3), picture(), picture());
  ASSERT_TRUE(prn);
  EXPECT_EQ(prn->cDocument(), u"Recibo_de_Sueldo"_s);
  EXPECT_EQ(previews_, 1);
  const testsupport::PdfInfo info = testsupport::pdfInfo(pdf());
  EXPECT_EQ(info.pages, 1);
  // 841.89 by 595.28 pt is A4 in landscape, 297 by 210 mm.
  EXPECT_NEAR(info.widthPt, 841.89, 1);
  EXPECT_NEAR(info.heightPt, 595.28, 1);

  const auto words = testsupport::pdfWords(pdf(), 1);
  // The teacher's name on both copies, 13.8 cm apart.
  const auto names = find(words, u"NÚÑEZ,"_s);
  ASSERT_EQ(names.size(), 2u);
  EXPECT_NEAR(names[0].xMin, cmToPt(4.4), kTolerancePt);
  // Measuring the gap between the two copies cancels any shared offset, so a 1 pt slack is enough
  // here.
  EXPECT_NEAR(names[1].xMin - names[0].xMin, cmToPt(13.8), 1);
  // The receipt block on the left copy only; the signature blocks centred on 11 and 24.7.
  const auto receipt = find(words, u"Conforme"_s);
  ASSERT_EQ(receipt.size(), 1u);
  // The left copy ends by 14 cm, so this receipt block cannot belong to the right copy.
  EXPECT_LT(receipt[0].xMax, cmToPt(14));
  const auto signer = find(words, u"DIRECTORA"_s);
  ASSERT_EQ(signer.size(), 2u);
  EXPECT_NEAR((signer[0].xMin + signer[0].xMax) / 2, cmToPt(11), kTolerancePt);
  EXPECT_NEAR((signer[1].xMin + signer[1].xMax) / 2, cmToPt(24.7), kTolerancePt);
  // Amounts end at their columns: the net 3000 - 165 = 2835.00 at 13.8 and 27.6.
  const auto net = find(words, u"2835.00"_s);
  ASSERT_EQ(net.size(), 2u);
  EXPECT_NEAR(net[0].xMax, cmToPt(13.8), kTolerancePt);
  EXPECT_NEAR(net[1].xMax, cmToPt(27.6), kTolerancePt);
  // The vertical check gets twice the usual slack.
  EXPECT_NEAR(net[0].yMin, cmToPt(14.9), kTolerancePt + 3);
  // January: December of the year before, deposit date in month 12.
  EXPECT_EQ(find(words, u"DICIEMBRE"_s).size(), 2u);
  EXPECT_EQ(find(words, u"10-12-24"_s).size(), 2u);
  EXPECT_EQ(find(words, u"10-01-2025"_s).size(), 2u);
  EXPECT_EQ(find(words, u"(-)"_s).size(), 0u);
  const QStringList lines = testsupport::pdfLines(pdf(), 1);
  EXPECT_TRUE(lines.join(u'\n').contains(u"Son Pesos: DOS MIL OCHOCIENTOS TREINTA Y CINCO con 00/100"_s));
}

TEST_F(SlipPdf, LineStepsAndASecondPage) {
  struct Case {
    int lines;
    int pages;
    double step;
  };
  // Up to 18 lines are spaced 0.5 cm apart. From 19 lines the step narrows to 0.35 cm, and 27
  // lines spill onto a second page.
  for (const Case& c : {Case{18, 1, 0.5}, Case{19, 1, 0.35}, Case{27, 2, 0.35}}) {
    SCOPED_TRACE(c.lines);
    ASSERT_TRUE(staff::printSlip(slip(c.lines), {}, {}));
    EXPECT_EQ(testsupport::pdfInfo(pdf()).pages, c.pages);
    const auto words = testsupport::pdfWords(pdf(), 1);
    const auto first = find(words, u"CONCEPTO1"_s);
    const auto second = find(words, u"CONCEPTO2"_s);
    ASSERT_EQ(first.size(), 2u);
    ASSERT_EQ(second.size(), 2u);
    // The step is taken on the left copy, between the first two lines of page 1.
    EXPECT_NEAR(second[0].yMin - first[0].yMin, cmToPt(c.step), 0.5);
    // The totals appear only on the last page, so page 1 of a two-page slip has none.
    EXPECT_EQ(find(words, u"TOTALES:"_s).size(), c.pages == 1 ? 2u : 0u);
    if (c.pages == 2) {
      const auto next = testsupport::pdfWords(pdf(), 2);
      EXPECT_EQ(find(next, u"CONCEPTO27"_s).size(), 2u);
      EXPECT_EQ(find(next, u"TOTALES:"_s).size(), 2u);
      EXPECT_EQ(find(next, u"Liquidados"_s).size(), 2u) << "heads repeated";
    }
  }
}

TEST_F(SlipPdf, BankOfTheSchool) {
  struct Case {
    QString school;
    QStringList words;
  };
  // The bank is chosen from the school code. Names of several words are checked word by word,
  // because pdfWords splits the text at blanks.
  const Case cases[] = {
      {u"0032"_s, {u"INTERBANKING"_s}},
      {u"0091"_s, {u"MACRO"_s, u"S.A."_s}},
      {u"0001"_s, {u"PROV."_s, u"CÓRDOBA"_s}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(staff::printSlip(slip(1, c.school), {}, {}));
    const auto words = testsupport::pdfWords(pdf(), 1);
    // Each word is expected twice, once on each copy.
    for (const QString& w : c.words) EXPECT_EQ(find(words, w).size(), 2u) << w.toStdString();
  }
}

}  // namespace
