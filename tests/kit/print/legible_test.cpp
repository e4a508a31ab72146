// The forms' legibility check on small pages made for it: what it must
// catch (a word under a picture, a field found only in pieces or only once
// where it is printed twice, words run together, small print, a field's
// line break lost, a word on a rule where words keep clear of the rules,
// two lines one into the other) and what it must let pass (a field on two
// lines, a word broken with a hyphen, a grid drawn letter by letter, a memo
// beside another column).
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "kit/print/memo.h"
#include "kit/print/printer.h"
#include "legible.h"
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
    bool clear = false;  // the words are to keep clear of the rules
    std::vector<std::pair<QString, QString>> apart;
  };
  // A word whose line box ends just under a rule: its baseline on it.
  const auto underlined = [] {
    return [](kit::print::Printer& p, const kit::print::Font& f) {
      p.CmSay(5, 2, u"SUELDO BÁSICO"_s, f);
      const double height = p.fontHeight(f) / p.heightToDots(1.0);
      kit::print::XLINEA(p, 5 + height * 0.85, 1.8, 5 + height * 0.85, 8);
    };
  };
  // A text on a line and the next.
  const auto twoLines = [](const QString& first, const QString& second) {
    return [=](kit::print::Printer& p, const kit::print::Font& f) {
      p.CmSay(5, 2, first, f);
      p.CmSay(5.5, 2, second, f);
    };
  };
  const std::vector<Case> cases = {
      {"a word under a picture",
       [](kit::print::Printer& p, const kit::print::Font& f) {
         p.CmSay(5, 2, u"DIRECTORA"_s, f);
         p.CmPicture(4.9, 1.8, 3, 0.4, testsupport::smallJpeg());
       },
       {u"DIRECTORA"_s}, {}, u"covered by a picture"_s},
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
       [](kit::print::Printer& p, const kit::print::Font&) {
         const kit::print::Font grid = p.font(u"Courier New"_s, 8);
         const QString text = u"¦00000001¦ZAPATA001 GONZÁLEZ¦"_s;
         std::vector<double> xs;
         for (qsizetype i = 0; i < text.size(); ++i) xs.push_back(600 + 1.3 * p.textWidth(u"0"_s, grid) * double(i));
         p.SayPositioned(p.rowToDots(2), text, xs, grid);
       },
       {u"00000001 ZAPATA001 GONZÁLEZ"_s}, {}, {}},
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
      // A rule right under a word's letters (these have no descenders): the
      // letters keep clear of it, it reads as an underline.
      {"a rule under a word: passes where it does not cross the letters", underlined(),
       {u"SUELDO BÁSICO"_s}, {}, {}},
      {"a rule under a word: a fault where words keep clear of the rules", underlined(),
       {u"SUELDO BÁSICO"_s}, {}, u"touched by a rule"_s, true},
      {"a word that ends on the rule beside it",
       [](kit::print::Printer& p, const kit::print::Font& f) {
         p.CmSay(5, 4, u"10.0"_s, f, 0, Qt::black, true, kit::print::Right);
         kit::print::XLINEA(p, 4.8, 4, 5.6, 4);
       },
       {u"10.0"_s}, {}, u"touched by a rule"_s, true},
      {"a word a gap before the rule beside it",
       [](kit::print::Printer& p, const kit::print::Font& f) {
         p.CmSay(5, 3.9, u"10.0"_s, f, 0, Qt::black, true, kit::print::Right);
         kit::print::XLINEA(p, 4.8, 4, 5.6, 4);
       },
       {u"10.0"_s}, {}, {}, true},
      {"two lines one into the other",
       [](kit::print::Printer& p, const kit::print::Font& f) {
         p.CmSay(5, 2, u"INSTITUTO"_s, p.font(u"Tahoma"_s, 15));
         p.CmSay(5.55, 2, u"AV. VÉLEZ"_s, f);
       },
       {u"INSTITUTO"_s, u"AV. VÉLEZ"_s}, {}, u"reaches"_s, false, {{u"INSTITUTO"_s, u"AV. VÉLEZ"_s}}},
      {"two lines apart",
       [](kit::print::Printer& p, const kit::print::Font& f) {
         p.CmSay(5, 2, u"INSTITUTO"_s, p.font(u"Tahoma"_s, 15));
         p.CmSay(5.8, 2, u"AV. VÉLEZ"_s, f);
       },
       {u"INSTITUTO"_s, u"AV. VÉLEZ"_s}, {}, {}, false, {{u"INSTITUTO"_s, u"AV. VÉLEZ"_s}}},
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
    form.clearOfRules = c.clear;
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

}  // namespace
