// The forms' legibility check on small pages made for it: what it must
// catch (a letter under a picture or on a rule, two lines' letters one into
// the other, a field found only in pieces or only once where it is printed
// twice, words run together, small print, a field's line break lost, lines
// kept apart that are not) and what it must let pass (a field on two lines,
// a word broken with a hyphen, a grid drawn letter by letter, a memo beside
// another column, a rule close under letters it does not touch, letters a
// face draws into one another). And the ink it measures against the page
// as poppler renders it.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <QFontMetricsF>
#include <QImageReader>
#include <QPainter>
#include <QPdfWriter>
#include <cmath>

#include "kit/gui/fonts.h"
#include "kit/print/memo.h"
#include "kit/print/output.h"
#include "kit/print/page.h"
#include "kit/print/printer.h"
#include "legible.h"
#include "pdf_reader.h"
#include "support/pictures.h"

using namespace Qt::StringLiterals;

namespace {

TEST(Legible, PicturesAndFieldsAtTheirOwnPlace) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  struct Case {
    const char* name;
    std::function<void(kit::print::Printer&, const kit::print::Font&)> draw;
    QStringList data, flowing;
    QString fault;  // a part of the one fault expected; empty: none
    std::vector<std::pair<QString, QString>> apart;
  };
  // A text with a rule under it, `below` points under its baseline.
  const auto underlined = [](const QString& text, double below) {
    return [=](kit::print::Printer& p, const kit::print::Font& f) {
      p.CmSay(5, 2, text, f);
      const QFont face = kit::print::qfont({kit::gui::installedFamily(f.family), int(std::lround(f.points * 600 / 72.0))});
      const double baseline = 5 + QFontMetricsF(face).ascent() / p.heightToDots(1.0);
      const double row = baseline + below * 2.54 / 72;
      kit::print::XLINEA(p, row, 1.8, row, 8);
    };
  };
  // A text on a line and the next.
  const auto twoLines = [](const QString& first, const QString& second) {
    return [=](kit::print::Printer& p, const kit::print::Font& f) {
      p.CmSay(5, 2, first, f);
      p.CmSay(5.5, 2, second, f);
    };
  };
  // Two texts in one face, the second `step` centimetres below the first
  // (0: a line of the face below it).
  const auto stacked = [](const QString& face, double points, const QString& upper, const QString& lower,
                          double step = 0) {
    return [=](kit::print::Printer& p, const kit::print::Font&) {
      const kit::print::Font f = p.font(face, points);
      p.CmSay(5, 2, upper, f);
      p.CmSay(5 + (step > 0 ? step : p.fontHeight(f) / p.heightToDots(1.0)), 2, lower, f);
    };
  };
  // A text at 5 cm and a picture 3 cm wide over its start.
  const auto underPicture = [](const QString& text, double pictureRow, double pictureHeight) {
    return [=](kit::print::Printer& p, const kit::print::Font& f) {
      p.CmSay(5, 2, text, f);
      p.CmPicture(pictureRow, 1.8, 3, pictureHeight, testsupport::smallJpeg());
    };
  };
  // A text in Courier New drawn letter by letter, `cell` of its width apart.
  const auto grid = [](const QString& text, double points, double cell) {
    return [=](kit::print::Printer& p, const kit::print::Font&) {
      const kit::print::Font face = p.font(u"Courier New"_s, points);
      std::vector<double> xs;
      for (qsizetype i = 0; i < text.size(); ++i) xs.push_back(600 + cell * p.textWidth(u"0"_s, face) * double(i));
      p.SayPositioned(p.rowToDots(2), text, xs, face);
    };
  };
  const std::vector<Case> cases = {
      {"a word under a picture", underPicture(u"DIRECTORA"_s, 4.9, 0.4), {u"DIRECTORA"_s}, {}, u"is under a picture"_s},
      {"a picture above its caption",
       [](kit::print::Printer& p, const kit::print::Font& f) {
         p.CmPicture(4, 1.8, 3, 0.9, testsupport::smallJpeg());
         p.CmSay(5, 2, u"DIRECTORA"_s, f);
       },
       {u"DIRECTORA"_s}, {}, {}},
      {"a field on two lines, one after the other", twoLines(u"FERNÁNDEZ DE LA TORRE,"_s, u"MARÍA ALEJANDRA"_s),
       {u"FERNÁNDEZ DE LA TORRE, MARÍA ALEJANDRA"_s}, {}, {}},
      {"a field whose words stand apart",
       [](kit::print::Printer& p, const kit::print::Font& f) {
         p.CmSay(2, 2, u"Docente:"_s, f);
         p.CmSay(8, 2, u"Firma del Docente"_s, f);
         p.CmSay(10, 2, u"GÓMEZ"_s, f);
       },
       {u"Docente: GÓMEZ"_s}, {}, u"not found whole"_s},
      {"a field printed once where the form prints it twice",
       [](kit::print::Printer& p, const kit::print::Font& f) { p.CmSay(2, 2, u"TITULAR"_s, f); },
       {u"TITULAR"_s, u"TITULAR"_s}, {}, u"not found whole"_s},
      {"words run together: a data word counts only whole, apart from its neighbours",
       [](kit::print::Printer& p, const kit::print::Font& f) { p.CmSay(2, 2, u"ESCUELA JOSÉANEXO"_s, f); },
       {u"ESCUELA JOSÉ ANEXO"_s}, {}, u"missing 'JOSÉ'"_s},
      {"a number glued to the word after it",
       [](kit::print::Printer& p, const kit::print::Font& f) { p.CmSay(2, 2, u"Nº 5INGENIERO"_s, f); },
       {u"Nº 5"_s}, {}, u"missing '5'"_s},
      {"a word broken at a line's end, with its hyphen", twoLines(u"CARRERA DE ADMINIS-"_s, u"TRACIÓN"_s),
       {u"CARRERA DE ADMINISTRACIÓN"_s}, {}, {}},
      {"a word broken at a line's end without a hyphen", twoLines(u"CARRERA DE ADMINIS"_s, u"TRACIÓN"_s),
       {u"CARRERA DE ADMINISTRACIÓN"_s}, {}, u"missing 'ADMINISTRACIÓN'"_s},
      {"a grid of text: letters a cell apart are one word, a blank cell parts two",
       grid(u"¦00000001¦ZAPATA001 GONZÁLEZ¦"_s, 8, 1.3), {u"00000001 ZAPATA001 GONZÁLEZ"_s}, {}, {}},
      {"a word set smaller than 6 pt",
       [](kit::print::Printer& p, const kit::print::Font&) { p.CmSay(2, 2, u"DIRECTORA"_s, p.font(u"Tahoma"_s, 5.5)); },
       {u"DIRECTORA"_s}, {}, u"is set at 5.5 pt, below 6 pt"_s},
      {"a memo's lines between another column's",
       [](kit::print::Printer& p, const kit::print::Font& f) {
         p.CmSay(2, 2, u"uno dos"_s, f);
         p.CmSay(2, 10, u"otra columna"_s, f);
         p.CmSay(2.5, 2, u"tres"_s, f);
       },
       {}, {u"uno dos tres"_s}, {}},
      {"a field's line break: the word after it begins a line", twoLines(u"DIRECTORA"_s, u"PROF. GÓMEZ"_s),
       {u"DIRECTORA\r\nPROF. GÓMEZ"_s}, {}, {}},
      {"a field's line break printed as a blank",
       [](kit::print::Printer& p, const kit::print::Font& f) { p.CmSay(5, 2, u"DIRECTORA PROF. GÓMEZ"_s, f); },
       {u"DIRECTORA\r\nPROF. GÓMEZ"_s}, {}, u"'PROF.' does not begin a line of its own"_s},
      // A rule just under a word's letters, on the room its line keeps for
      // descenders: clear of them where it has none, through them where it has.
      {"a rule close under letters without descenders", underlined(u"SUELDO BÁSICO"_s, 1.2),
       {u"SUELDO BÁSICO"_s}, {}, {}},
      {"a rule through the descenders of a word", underlined(u"Lic. Graciela Ferreyra"_s, 1.2),
       {u"Lic. Graciela Ferreyra"_s}, {}, u"'y' of 'Ferreyra'"_s},
      {"a rule through the last letter of a number",
       [](kit::print::Printer& p, const kit::print::Font& f) {
         p.CmSay(5, 4, u"10.0"_s, f, 0, Qt::black, true, kit::print::Right);
         kit::print::XLINEA(p, 4.8, 3.98, 5.6, 3.98);
       },
       {u"10.0"_s}, {}, u"'0' of '10.0'"_s},
      {"a number a hair before the rule beside it",
       [](kit::print::Printer& p, const kit::print::Font& f) {
         p.CmSay(5, 4, u"10.0"_s, f, 0, Qt::black, true, kit::print::Right);
         kit::print::XLINEA(p, 4.8, 4, 5.6, 4);
       },
       {u"10.0"_s}, {}, {}},
      // The lines of a name one into the other: the tilde of SEÑORA inside
      // the D above it.
      {"two lines of a name on top of each other",
       stacked(u"Britannic Bold"_s, 15, u"JARDÍN DE INFANTES"_s, u"NUESTRA SEÑORA DE LUJÁN"_s, 0.309), {}, {},
       u"overlaps"_s},
      {"two lines of a name a line apart",
       stacked(u"Britannic Bold"_s, 15, u"JARDÍN DE INFANTES"_s, u"NUESTRA SEÑORA DE LUJÁN"_s),
       {u"JARDÍN DE INFANTES NUESTRA SEÑORA DE LUJÁN"_s}, {}, {}},
      // A heading on two lines 0.3 cm apart in a face whose line is 0.4 cm
      // high.
      {"a field's lines closer than its face's line",
       stacked(u"Courier New"_s, 10, u"Asignatura: TALLER DE PRODUCCIÓN"_s, u"LA VIDA Y TRABAJOS"_s, 0.3),
       {u"Asignatura: TALLER DE PRODUCCIÓN LA VIDA Y TRABAJOS"_s}, {}, u"into the line above it"_s},
      {"a field's lines a line apart",
       stacked(u"Courier New"_s, 10, u"Asignatura: TALLER DE PRODUCCIÓN"_s, u"LA VIDA Y TRABAJOS"_s),
       {u"Asignatura: TALLER DE PRODUCCIÓN LA VIDA Y TRABAJOS"_s}, {}, {}},
      // Only the accent of a capital reaches the picture's foot.
      {"an accent under a picture", underPicture(u"ÁNGEL"_s, 4, 1.05), {u"ÁNGEL"_s}, {}, u"'Á' of 'ÁNGEL'"_s},
      {"the same capital without its accent below the picture", underPicture(u"ANGEL"_s, 4, 1.05), {u"ANGEL"_s}, {},
       {}},
      // A caption's descenders on the dots of its signing line.
      {"a caption on its dotted line",
       stacked(u"Tahoma"_s, 7, u"Lic. Graciela Ferreyra"_s, u".............................."_s, 0.1),
       {u"Lic. Graciela Ferreyra"_s}, {}, u"from the signing line"_s},
      {"a caption a line over its dotted line",
       [](kit::print::Printer& p, const kit::print::Font&) {
         const kit::print::Font small = p.font(u"Tahoma"_s, 7);
         p.CmSay(5, 2, u"Lic. Graciela Ferreyra"_s, small);
         p.CmSay(5.35, 2, u".............................."_s, small);
         p.CmSay(5.65, 2, u"Firma Autorizado"_s, small);
       },
       {u"Lic. Graciela Ferreyra"_s, u"Firma Autorizado"_s}, {}, {}},
      {"a caption close under its dotted line, off its dots",
       [](kit::print::Printer& p, const kit::print::Font& f) {
         p.CmSay(5, 2, u"......................"_s, f);
         p.CmSay(5.3, 2, u"DOCENTE/A"_s, f);
       },
       {u"DOCENTE/A"_s}, {}, {}},
      // The face's own letters one into another, each in its advance: an
      // italic script's joined letters, a capital's accent over the next.
      {"letters a face draws into one another",
       [](kit::print::Printer& p, const kit::print::Font&) {
         p.CmSay(5, 2, u"Equipo Directivo"_s, p.font(u"Monotype Corsiva"_s, 14));
         p.CmSay(6, 2, u"JARDÍN fijó"_s, p.font(u"Calibri"_s, 14));
       },
       {u"Equipo Directivo"_s, u"JARDÍN fijó"_s}, {}, {}},
      // A grid whose cells are narrower than its letters.
      {"a grid of text whose letters run into the next", grid(u"MMMMWWWW"_s, 10, 0.7), {}, {}, u"overlaps"_s},
      // Letters condensed to their cells: down to the least width, no further.
      {"letters condensed to 30% of their width",
       [](kit::print::Printer& p, const kit::print::Font&) {
         kit::print::Font f = p.font(u"Courier New"_s, 7);
         f.stretch = 30;
         p.CmSay(5, 2, u"APROBADOS 9.50"_s, f);
       },
       {u"APROBADOS 9.50"_s}, {}, u"is condensed to 30% of its face's width, below 70%"_s},
      {"letters condensed to the least width",
       [](kit::print::Printer& p, const kit::print::Font&) {
         kit::print::Font f = p.font(u"Courier New"_s, 7);
         f.stretch = kit::print::kLeastStretch;
         p.CmSay(5, 2, u"APROBADOS 9.50"_s, f);
       },
       {u"APROBADOS 9.50"_s}, {}, {}},
      // The address's accent above the name's foot, where no letter of it
      // stands over one of the name.
      {"two lines one into the other",
       [](kit::print::Printer& p, const kit::print::Font& f) {
         p.CmSay(5, 2, u"INSTITUTO"_s, p.font(u"Tahoma"_s, 15));
         p.CmSay(5.45, 8, u"AV. VÉLEZ"_s, f);
       },
       {u"INSTITUTO"_s, u"AV. VÉLEZ"_s}, {}, u"reaches"_s, {{u"INSTITUTO"_s, u"AV. VÉLEZ"_s}}},
      {"two lines apart",
       [](kit::print::Printer& p, const kit::print::Font& f) {
         p.CmSay(5, 2, u"INSTITUTO"_s, p.font(u"Tahoma"_s, 15));
         p.CmSay(5.8, 2, u"AV. VÉLEZ"_s, f);
       },
       {u"INSTITUTO"_s, u"AV. VÉLEZ"_s}, {}, {}, {{u"INSTITUTO"_s, u"AV. VÉLEZ"_s}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto job = kit::print::Printer::begin({.document = u"prueba"_s, .paper = kit::print::Paper::A4});
    ASSERT_TRUE(job);
    job->StartPage();
    c.draw(*job, job->font(u"Tahoma"_s, 10));
    job->EndPage();
    testsupport::LegibleForm form;
    form.pdf = dir.filePath(u"page.pdf"_s);
    form.data = c.data;
    form.flowing = c.flowing;
    form.apart = c.apart;
    const QStringList faults = testsupport::legibilityFaults(*job, form);
    if (c.fault.isEmpty()) {
      EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    } else {
      ASSERT_FALSE(faults.isEmpty());
      EXPECT_TRUE(faults.join(u'\n').contains(c.fault)) << faults.join(u'\n').toStdString();
    }
    job->release();
  }
}

// Rules drawn as thin filled boxes (as some PDFs draw them) are rules; a
// box as high as a line of text, under it, is its background.
TEST(Legible, AThinFilledBoxIsARule) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  struct Case {
    const char* name;
    QRectF box;     // points; the word's baseline at 100 pt from the top, from 72 pt
    QString fault;  // empty: none
  };
  const QString word = u"Graciela Ferreyra"_s;
  const std::vector<Case> cases = {
      {"a box 0.5 pt high through the descenders", QRectF(60, 102, 200, 0.5), u"touches the rule"_s},
      {"a box 2 pt wide down through the letters", QRectF(90, 80, 2, 30), u"touches the rule"_s},
      {"a box 0.5 pt high clear under the descenders", QRectF(60, 106, 200, 0.5), {}},
      {"a light box behind the word, a line high", QRectF(60, 88, 200, 16), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString pdf = dir.filePath(u"box.pdf"_s);
    {
      QPdfWriter writer(pdf);
      writer.setPageSize(QPageSize(QPageSize::A4));
      writer.setPageMargins(QMarginsF(0, 0, 0, 0));
      writer.setResolution(72);
      QPainter painter(&writer);
      painter.fillRect(c.box, c.box.height() > 10 ? QColor(230, 230, 230) : QColor(Qt::black));
      QFont face = kit::print::qfont({kit::gui::installedFamily(u"Tahoma"_s), 12});
      face.setPixelSize(12);
      painter.setFont(face);
      painter.drawText(QPointF(72, 100), word);
    }
    testsupport::LegibleForm form;
    form.pdf = pdf;
    form.data = {word};
    const QStringList faults = testsupport::legibilityFaults(form);
    if (c.fault.isEmpty()) {
      EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    } else {
      EXPECT_TRUE(faults.join(u'\n').contains(c.fault)) << faults.join(u'\n').toStdString();
    }
  }
}

}  // namespace

namespace {

// The ink the check measures is the ink the page shows: a page of every
// face the forms print in, bold and italic, at 6 to 15 points, letters
// drawn whole and one by one (a grid), rendered by poppler at 600 dpi and
// drawn again from the glyphs' outlines as the check reads them: every dark
// dot of the one lies within a quarter of a point of a dark dot of the other
// (the render's anti-aliasing), and both have the same ink.
std::vector<bool> darkDots(const QImage& page) {
  std::vector<bool> dark(size_t(page.width()) * size_t(page.height()));
  for (int y = 0; y < page.height(); ++y) {
    for (int x = 0; x < page.width(); ++x) dark[size_t(y) * size_t(page.width()) + size_t(x)] = page.constScanLine(y)[x] < 128;
  }
  return dark;
}
// The dots within `r` of a dark dot (a square about it), row then column.
std::vector<bool> widened(const std::vector<bool>& dark, int width, int height, int r) {
  std::vector<bool> rows(dark.size()), out(dark.size());
  for (int y = 0; y < height; ++y) {
    int last = -1 - r;  // the last dark dot seen on the row
    for (int x = 0; x < width + r; ++x) {
      if (x < width && dark[size_t(y) * size_t(width) + size_t(x)]) last = x;
      if (x - r >= 0 && x - last <= 2 * r) rows[size_t(y) * size_t(width) + size_t(x - r)] = true;
    }
  }
  for (int x = 0; x < width; ++x) {
    int last = -1 - r;
    for (int y = 0; y < height + r; ++y) {
      if (y < height && rows[size_t(y) * size_t(width) + size_t(x)]) last = y;
      if (y - r >= 0 && y - last <= 2 * r) out[size_t(y - r) * size_t(width) + size_t(x)] = true;
    }
  }
  return out;
}

TEST(Legible, TheInkReadFromThePdfIsWhereThePageRendersIt) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  auto job = kit::print::Printer::begin({.document = u"prueba"_s, .paper = kit::print::Paper::A4});
  ASSERT_TRUE(job);
  double row = 1;
  int faces = 0;
  for (const char16_t* family : {u"Tahoma", u"Calibri", u"Britannic Bold", u"Courier New", u"Candara",
                                 u"Monotype Corsiva", u"Arial", u"Times New Roman"}) {
    if (faces++ % 4 == 0) {
      job->StartPage();
      row = 1;
    }
    for (const double points : {6.0, 9.0, 15.0}) {
      for (const bool bold : {false, true}) {
        const kit::print::Font f = job->font(QString::fromUtf16(family), points, bold, !bold && points > 8);
        job->CmSay(row, 1, u"JARDÍN Ñandú ÁNGEL gjpqy {fijó} 0123456789 Ç"_s, f);
        row += 0.6;
      }
    }
  }
  const kit::print::Font grid = job->font(u"Courier New"_s, 7);
  const QString text = u"I 00000001  ZAPATA001 GONZÁLEZ, MARÍA I 9.50"_s;
  std::vector<double> xs;
  for (qsizetype i = 0; i < text.size(); ++i) xs.push_back(600 + 40 * double(i));
  job->SayPositioned(job->rowToDots(row), text, xs, grid);
  // And condensed to cells narrower than its letters.
  kit::print::Font condensed = grid;
  condensed.stretch = 75;
  for (double& x : xs) x = 600 + (x - 600) * 0.75;
  job->SayPositioned(job->rowToDots(row + 0.6), text, xs, condensed);
  job->EndPage();
  const QString pdf = dir.filePath(u"ink.pdf"_s);
  ASSERT_TRUE(kit::print::writePdf(*job, pdf));
  job->release();

  const std::vector<testsupport::PdfPage> pages = testsupport::pdfPages(pdf);
  ASSERT_EQ(pages.size(), 2u);
  constexpr int kDpi = 600;
  constexpr int kSlack = 2;  // dots
  QImageReader::setAllocationLimit(0);
  size_t letters = 0;
  for (int p = 1; p <= 2; ++p) {
    SCOPED_TRACE(p);
    const QImage rendered = testsupport::pdfPicture(pdf, p, kDpi).convertToFormat(QImage::Format_Grayscale8);
    ASSERT_FALSE(rendered.isNull());
    QImage drawn(rendered.size(), QImage::Format_Grayscale8);
    drawn.fill(255);
    {
      QPainter painter(&drawn);
      painter.setRenderHint(QPainter::Antialiasing);
      painter.scale(kDpi / 72.0, kDpi / 72.0);
      for (const testsupport::PdfGlyph& g : pages[size_t(p - 1)].glyphs) {
        ASSERT_TRUE(g.measured) << g.text.toStdString();
        painter.fillPath(g.ink, Qt::black);
        letters += !g.ink.isEmpty();
      }
    }
    const int w = rendered.width(), h = rendered.height();
    const std::vector<bool> a = darkDots(rendered), b = darkDots(drawn);
    const std::vector<bool> nearA = widened(a, w, h, kSlack), nearB = widened(b, w, h, kSlack);
    size_t onlyRendered = 0, onlyDrawn = 0, ink = 0;
    for (size_t i = 0; i < a.size(); ++i) {
      ink += a[i];
      onlyRendered += a[i] && !nearB[i];
      onlyDrawn += b[i] && !nearA[i];
    }
    EXPECT_GT(ink, 100000u);
    EXPECT_EQ(onlyRendered, 0u);
    EXPECT_EQ(onlyDrawn, 0u);
  }
  EXPECT_GT(letters, 48u * 35u);
}

}  // namespace
