// Jobs on the real fonts written as PDF and read back with poppler's tools:
// pages and paper sizes, where the texts landed, which faces were embedded;
// and one page replayed to pictures and to PDF at the same places.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "kit/os/process.h"
#include "kit/print/memo.h"
#include "kit/print/output.h"
#include "kit/print/printer.h"
#include "pdf_reader.h"

using namespace Qt::StringLiterals;
using kit::print::Orientation;
using kit::print::Paper;
using kit::print::Printer;
using testsupport::PdfWord;

namespace {

constexpr double kHalfMm = 72.0 / 25.4 / 2;  // in points
double cmToPt(double cm) { return cm / 2.54 * 72.0; }

struct PaperCase {
  Paper paper;
  Orientation orientation;
  double widthPt, heightPt;  // as pdfinfo gives them
};

// One page with a left-aligned, a right-aligned, a centred and a justified
// text in three faces, and a box.
void drawSample(Printer& prn, double right, double centre) {
  prn.StartPage();
  prn.CmSay(3, 2, u"IZQUIERDA"_s, prn.font(u"Tahoma"_s, 10));
  prn.CmSay(4, right, u"DERECHA"_s, prn.font(u"Courier New"_s, 10), 0, Qt::black, true, kit::print::Right);
  prn.CmSay(5, centre, u"CENTRO"_s, prn.font(u"Calibri"_s, 11, true), 0, Qt::black, true, kit::print::Centre);
  prn.CmSay(6, 2, u"uno dos tres"_s, prn.font(u"Tahoma"_s, 9), 10, Qt::black, true, kit::print::Justify);
  kit::print::XBOX(prn, 8, 2, 10, right, prn.pen(9));
  prn.EndPage();
}

TEST(Pdf, PapersPositionsAndEmbeddedFaces) {
  const std::vector<PaperCase> cases = {
      {Paper::A4, Orientation::Portrait, 595.28, 841.89},
      {Paper::A4, Orientation::Landscape, 841.89, 595.28},
      {Paper::Legal, Orientation::Portrait, 612, 1008},
  };
  QTemporaryDir dir;
  for (const PaperCase& c : cases) {
    SCOPED_TRACE(c.widthPt);
    auto prn = Printer::begin({.document = u"Prueba"_s, .paper = c.paper, .orientation = c.orientation});
    ASSERT_TRUE(prn);
    const double paperCm = c.widthPt / 72.0 * 2.54;
    const double right = paperCm - 2, centre = paperCm / 2;
    drawSample(*prn, right, centre);
    drawSample(*prn, right, centre);
    const QString file = dir.filePath(u"prueba.pdf"_s);
    ASSERT_TRUE(kit::print::writePdf(*prn, file));

    const testsupport::PdfInfo info = testsupport::pdfInfo(file);
    EXPECT_EQ(info.pages, 2);
    EXPECT_NEAR(info.widthPt, c.widthPt, 1);
    EXPECT_NEAR(info.heightPt, c.heightPt, 1);

    const std::vector<PdfWord> words = testsupport::pdfWords(file, 1);
    const auto find = [&](const QString& text) {
      for (const PdfWord& w : words) {
        if (w.text == text) return w;
      }
      ADD_FAILURE() << "missing " << text.toStdString();
      return PdfWord{};
    };
    EXPECT_NEAR(find(u"IZQUIERDA"_s).xMin, cmToPt(2), kHalfMm);
    EXPECT_NEAR(find(u"DERECHA"_s).xMax, cmToPt(right), kHalfMm);
    const PdfWord centred = find(u"CENTRO"_s);
    EXPECT_NEAR((centred.xMin + centred.xMax) / 2, cmToPt(centre), kHalfMm);
    // Top-left anchoring: the word's box starts at its row.
    EXPECT_NEAR(find(u"IZQUIERDA"_s).yMin, cmToPt(3), 2 * kHalfMm);
    // Justified to 10 cm: the last word ends at 12 cm, over it by less than a blank.
    const PdfWord tres = find(u"tres"_s);
    EXPECT_GT(tres.xMax, cmToPt(12) - kHalfMm);
    EXPECT_LT(tres.xMax, cmToPt(12) + cmToPt(0.15));
    EXPECT_NEAR(find(u"uno"_s).xMin, cmToPt(2), kHalfMm);

    const std::vector<testsupport::PdfFont> fonts = testsupport::pdfFonts(file);
    QStringList names;
    for (const auto& f : fonts) {
      EXPECT_TRUE(f.embedded) << f.name.toStdString();
      names << f.name;
    }
    const QString all = names.join(u' ');
    EXPECT_TRUE(all.contains(u"Tahoma"_s)) << all.toStdString();
    EXPECT_TRUE(all.contains(u"LiberationMono"_s)) << all.toStdString();
    EXPECT_TRUE(all.contains(u"Carlito"_s)) << all.toStdString();
    EXPECT_FALSE(all.contains(u"DejaVu"_s)) << all.toStdString();
  }
}

TEST(Pdf, APageRangeAndAFileThatCannotBeWritten) {
  auto prn = Printer::begin({.document = u"Rango"_s, .paper = Paper::A4});
  ASSERT_TRUE(prn);
  for (int n = 1; n <= 4; ++n) {
    prn->StartPage();
    prn->CmSay(2, 2, u"Pagina%1"_s.arg(n), prn->font(u"Tahoma"_s, 12));
    prn->EndPage();
  }
  QTemporaryDir dir;
  const QString file = dir.filePath(u"rango.pdf"_s);
  ASSERT_TRUE(kit::print::writePdf(*prn, file, 2, 3));
  EXPECT_EQ(testsupport::pdfInfo(file).pages, 2);
  EXPECT_EQ(testsupport::pdfWords(file, 1).front().text, u"Pagina2"_s);
  EXPECT_EQ(testsupport::pdfWords(file, 2).front().text, u"Pagina3"_s);

  EXPECT_FALSE(kit::print::writePdf(*prn, file, 3, 2));
  EXPECT_FALSE(kit::print::writePdf(*prn, file, 0, 2));
  EXPECT_FALSE(kit::print::writePdf(*prn, file, 1, 5));
  const QString nowhere = dir.filePath(u"no/existe/x.pdf"_s);
  EXPECT_FALSE(kit::print::writePdf(*prn, nowhere));
  EXPECT_FALSE(QFile::exists(nowhere));
}

// The ink's bounding box of a picture: where something was drawn.
QRect ink(const QImage& image) {
  const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
  int left = gray.width(), top = gray.height(), right = -1, bottom = -1;
  for (int y = 0; y < gray.height(); ++y) {
    const uchar* line = gray.constScanLine(y);
    for (int x = 0; x < gray.width(); ++x) {
      if (line[x] < 128) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
  }
  return QRect(QPoint(left, top), QPoint(right, bottom));
}

TEST(Pdf, OnePageReplayedTwiceToPicturesAndToPdfLandsAlike) {
  auto prn = Printer::begin({.document = u"Replay"_s, .paper = Paper::A4});
  ASSERT_TRUE(prn);
  prn->StartPage();
  prn->CmSay(2.5, 3, u"Texto de prueba"_s, prn->font(u"Tahoma"_s, 14));
  prn->CmSay(20, 18, u"Fin"_s, prn->font(u"Courier New"_s, 10), 0, Qt::black, true, kit::print::Right);
  kit::print::XLINEA(*prn, 5, 3, 5, 18, prn->pen(9));
  prn->EndPage();
  const kit::print::Page page = prn->page(1);
  ASSERT_FALSE(page.isNull());

  // The paper at 100 dpi, the printable area 3 mm in.
  const QSize paper(827, 1169);
  const auto render = [&] {
    QImage image(paper, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    const double dot = 100.0 / 600.0;
    kit::print::replay(page, painter,
                       QRectF(prn->nXOffset() * dot, prn->nYOffset() * dot, page.size.width() * dot,
                              page.size.height() * dot));
    return image;
  };
  const QImage first = render();
  EXPECT_EQ(first, render());

  QTemporaryDir dir;
  const QString file = dir.filePath(u"replay.pdf"_s);
  ASSERT_TRUE(kit::print::writePdf(*prn, file));
  const QImage fromPdf = testsupport::pdfPicture(file, 1, 100);
  ASSERT_FALSE(fromPdf.isNull());
  const QRect a = ink(first), b = ink(fromPdf);
  ASSERT_TRUE(a.isValid());
  EXPECT_LE(std::abs(a.left() - b.left()), 2);
  EXPECT_LE(std::abs(a.right() - b.right()), 2);
  EXPECT_LE(std::abs(a.top() - b.top()), 2);
  EXPECT_LE(std::abs(a.bottom() - b.bottom()), 2);
  // The line 5 cm down, from 3 to 18 cm, in both.
  EXPECT_NEAR(a.left(), 3 / 2.54 * 100, 2);
  EXPECT_NEAR(a.right(), 18 / 2.54 * 100, 2);
}

TEST(Pdf, PageFilesAreNewPrivateAndGoWithTheJob) {
  auto prn = Printer::begin({.document = u"Archivos"_s, .paper = Paper::A4});
  ASSERT_TRUE(prn);
  const QString folder = prn->folder();
  EXPECT_TRUE(folder.startsWith(kit::os::tempFolder()));
  prn->CmSay(1, 1, u"a"_s, prn->font(u"Tahoma"_s, 9));  // starts a page
  EXPECT_TRUE(prn->inPage());
  // Something already where the next page file goes: the page is not written over it.
  QFile squatter(QDir(folder).filePath(u"page0002.qpg"_s));
  ASSERT_TRUE(squatter.open(QIODevice::WriteOnly));
  squatter.write("x");
  squatter.close();
  EXPECT_TRUE(prn->EndPage());
  prn->StartPage();
  EXPECT_FALSE(prn->EndPage());
  EXPECT_EQ(prn->pageCount(), 1);
  EXPECT_EQ(QFileInfo(prn->aMeta().front()).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
            QFileDevice::Permissions());
  // No preview set: ending the job erases its files.
  const auto old = kit::print::setPreview({});
  prn->End();
  EXPECT_FALSE(QDir(folder).exists());
  kit::print::setPreview(old);
}

// The faces join "fi", "ti" and the like into one glyph that maps back to
// no letter: the PDF's text must keep every letter, so a saved report can be
// searched and copied.
TEST(Pdf, TheTextOfEveryPrintedFaceComesBackWholeAtItsSize) {
  const QStringList words{u"Identidad"_s, u"Matemática"_s, u"artística"_s, u"filosofía"_s, u"oficio"_s,
                          u"afluente"_s, u"difficile"_s, u"attitude"_s, u"Efficacia"_s};
  // A field's line breaks and tab print as blanks.
  const QStringList field{u"JOSÉ"_s, u"ANEXO"_s, u"VILLA"_s, u"EL"_s};
  QTemporaryDir dir;
  for (const QString& family : {u"Calibri"_s, u"Tahoma"_s, u"Courier New"_s, u"Britannic Bold"_s,
                                u"Monotype Corsiva"_s, u"Candara"_s}) {
    for (bool italic : {false, true}) {
      SCOPED_TRACE(family.toStdString() + (italic ? " italic" : ""));
      auto prn = Printer::begin({.document = u"Ligaduras"_s, .paper = Paper::A4});
      ASSERT_TRUE(prn);
      const kit::print::Font font = prn->font(family, 9, false, italic);
      prn->CmSay(2, 1, words.join(u' '), font);
      // Justified, character by character, too, and smaller.
      const kit::print::Font small = prn->font(family, 7, false, italic);
      prn->CmSay(3, 1, words.join(u' '), small, 18.5, Qt::black, true, kit::print::Justify);
      prn->CmSay(4, 1, u"JOSÉ\r\nANEXO\nVILLA\tEL"_s, font);
      prn->EndPage();
      const QString file = dir.filePath(u"ligaduras.pdf"_s);
      ASSERT_TRUE(kit::print::writePdf(*prn, file));
      const std::vector<PdfWord> read = testsupport::pdfWords(file, 1, true);
      QStringList seen;
      for (const PdfWord& w : read) seen << w.text;
      EXPECT_EQ(seen.join(u' ').toStdString(), QStringList(words + words + field).join(u' ').toStdString());
      // The sizes read back: whole dots at 600 dpi, 7 pt as 58 of them.
      const std::vector<double> points = testsupport::pdfWordPoints(file, 1, read);
      ASSERT_EQ(points.size(), read.size());
      for (size_t i = 0; i < points.size(); ++i) {
        const bool justified = i >= size_t(words.size()) && i < size_t(2 * words.size());
        EXPECT_NEAR(points[i], justified ? 58 * 72.0 / 600 : 9, 0.01)
            << read[i].text.toStdString() << " " << i;
      }
    }
  }
}

TEST(Pdf, MemoCarriesOnToTheNextPage) {
  auto prn = Printer::begin({.document = u"Memo"_s, .paper = Paper::A4});
  ASSERT_TRUE(prn);
  prn->StartPage();
  QString text;
  for (int i = 0; i < 120; ++i) text += u"palabra%1 "_s.arg(i);
  const kit::print::Font font = prn->font(u"Calibri"_s, 10);
  const auto lines = kit::print::memoLines(text, *prn, 26, 6, font, 0.5);
  ASSERT_GT(lines.size(), 6u);
  double row = 26;
  int pages = 0;
  kit::print::IMP_MEMOW(text, *prn, row, 2, 6, font,
                        {.step = 0.5, .lowestRow = 28, .newPage = [&] {
                           prn->EndPage();
                           prn->StartPage();
                           ++pages;
                           return 1.5;
                         }});
  prn->EndPage();
  ASSERT_EQ(pages, 1);
  EXPECT_EQ(prn->pageCount(), 2);
  // Lines 26, 26.5 ... 28 on the first page (five), the rest from 1.5 on.
  EXPECT_NEAR(row, 1.5 + 0.5 * double(lines.size() - 5 - 1), 1e-9);
  QTemporaryDir dir;
  const QString file = dir.filePath(u"memo.pdf"_s);
  ASSERT_TRUE(kit::print::writePdf(*prn, file));
  QStringList seen;
  for (int p = 1; p <= prn->pageCount(); ++p) {
    for (const PdfWord& w : testsupport::pdfWords(file, p)) seen << w.text;
  }
  EXPECT_EQ(seen.size(), 120);
  EXPECT_EQ(seen.front(), u"palabra0"_s);
  EXPECT_EQ(seen.back(), u"palabra119"_s);
}

}  // namespace
