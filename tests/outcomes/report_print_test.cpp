// The printed report to PDF and read back, for each school the rules name.
#include <gtest/gtest.h>

#include <QDir>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "fixture.h"
#include "kit/db/server.h"
#include "kit/print/output.h"
#include "kit/print/printer.h"
#include "outcomes/report.h"
#include "legible.h"
#include "pdf_reader.h"
#include "scripted_user.h"
#include "shell/state.h"

using namespace Qt::StringLiterals;

namespace outcomestest {
namespace {

using testsupport::Box;

// 3 mm in points: 3 / 25.4 inches times 72, about 8.50 pt. inside() checks words against it with 1
// pt of slack.
constexpr double kMarginPt = 3 / 25.4 * 72;
const QString kLongName = u"CIENCIAS SOCIALES, CIENCIAS NATURALES Y TECNOLOGÍA"_s;

// Encodes a 40 by 30 dark blue image in the given format. It serves as the director's signature
// and as the stored logo files.
QByteArray picture(const char* format) {
  QImage image(40, 30, QImage::Format_RGB32);
  image.fill(Qt::darkBlue);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes;
}

class ReportPrintTest : public OutcomesTest {
 protected:
  void SetUp() override {
    OutcomesTest::SetUp();
    // Pictures fetched while printing land in this temporary folder. The trailing slash is kept
    // because the path is used as a prefix.
    shell::state().programFolder = folder_.path() + u'/';
    // A no-op preview keeps printing from showing anything. The previous preview function is
    // restored in TearDown.
    previous_ = kit::print::setPreview([](const std::shared_ptr<kit::print::Printer>&) {});
  }
  void TearDown() override {
    kit::print::setPreview(previous_);
    // Each kept print job is released before the base fixture tears down.
    for (auto& j : jobs_) j->release();
    OutcomesTest::TearDown();
  }
  // The school (code), its level M with a signature, the student 1 with texts.
  void school(const QString& code, QChar lvl = u'M', bool booklet = false) {
    // Each call starts from an empty database, so cases of different schools never share rows.
    db().reset();
    // libreta_completa chooses the booklet layout. privado 0 makes level P fetch the province
    // logo.
    insert(u"parametros"_s, {{u"codigo"_s, code}, {u"c_lectivo"_s, kYear}, {u"libreta_completa"_s, booklet ? 1 : 0},
                             {u"privado"_s, 0}});
    level(lvl, {{u"nomcolegio"_s, u"INSTITUTO DE PRUEBA"_s},
                {u"direcole"_s, u"Belgrano 67 - Córdoba"_s},
                {u"director"_s, u"Prof. Andrea Villalba"_s},
                {u"fin_1"_s, QDate(kYear, 4, 30)},
                {u"fin_2"_s, QDate(kYear, 6, 30)},
                {u"fin_3"_s, QDate(kYear, 9, 30)},
                {u"fin_4"_s, QDate(kYear, 11, 30)}},
          code);
    // The signature is written straight into the school's niveles row, not into the file table.
    db().admin().update(u"niveles"_s, {u"firma_director"_s}, {picture("JPG")}, u"colegio="_s + kit::db::sqlLiteral(code));
    // Names as long as the catalogue's: wider than the name's cell of every layout.
    course(lvl, u"T"_s, {{u"201"_s, kLongName}, {u"203"_s, u"LENGUA Y LITERATURA (ADULTOS)"_s},
                        {u"205"_s, u"FORMACIÓN ÉTICA Y CIUDADANA"_s}},
           code);
    student(1, u"ACOSTA, ANA"_s, u"F"_s, courseKey(lvl), {{u"sft_apell"_s, u"ACOSTA"_s}, {u"sft_nombr"_s, u"ANA"_s},
                                                          {u"tido"_s, u"DNI"_s}}, code);
    // Grade rows make L201, L203 and L205 the student's subjects. Texts for other keys are then
    // not the student's.
    for (const QString& m : {u"L201"_s, u"L203"_s, u"L205"_s}) grade(lvl, 1, m, {}, code);
    shell::state().CODI_COLEGIO = code;
    shell::state().C_LECTIVO = kYear;
    // The pictures are in the file table; the program folder has none yet.
    for (const auto& [name, bytes] : {std::pair{u"LOGOCBA.JPG"_s, picture("JPG")},
                                      std::pair{QString(code + u'_' + lvl + u".BMP"), picture("BMP")}})
      db().admin().insert(u"archivos"_s, {u"nombre"_s, u"archivo"_s, u"tamano"_s},
                          {name, bytes, qlonglong(bytes.size())});
  }
  // A null QString is stored as NULL, so tests can tell a missing text from a blank one.
  void text(const QString& materia, int position, const std::array<QString, 4>& t, const QString& code) {
    insert(u"informe_pedagogico"_s, {{u"colegio"_s, code}, {u"codigo"_s, doc(1)}, {u"c_lectivo"_s, kYear},
                                     {u"materia"_s, materia}, {u"posicion"_s, position},
                                     {u"t_1"_s, t[0].isNull() ? QVariant() : t[0]},
                                     {u"t_2"_s, t[1].isNull() ? QVariant() : t[1]},
                                     {u"t_3"_s, t[2].isNull() ? QVariant() : t[2]},
                                     {u"t_4"_s, t[3].isNull() ? QVariant() : t[3]}});
  }
  kit::db::Record levelRow(QChar lvl = u'M') {
    return central().query(QStringLiteral("SELECT * FROM niveles WHERE codigo='") + lvl + u'\'')->record();
  }
  // Prints with the fetch boxes expected; the PDF file, empty when no job.
  QString print(QChar lvl, int fetches, const std::vector<testsupport::ExpectedBox>& boxes = {}) {
    testsupport::ScriptedUser user;
    for (const auto& b : boxes) user.expectBox(b);
    // Each expected fetch is one Run box, after the boxes given. verifyDone then fails on any box
    // left over or unexpected.
    for (int i = 0; i < fetches; ++i) user.expectBox({.kind = Box::Run});
    auto job = outcomes::printReport(central(), levelRow(lvl), doc(1));
    user.verifyDone();
    if (!job) return {};
    jobs_.push_back(job);
    EXPECT_TRUE(job->lPrvModal());
    // Numbered names give each print in a loop its own PDF.
    const QString file = out_.filePath(QStringLiteral("informe%1.pdf").arg(++count_));
    EXPECT_TRUE(kit::print::writePdf(*job, file));
    return file;
  }
  // The text of every page.
  QString all(const QString& file) { return testsupport::pdfLines(file).join(u'\n').simplified(); }
  // Checks every word of every page against the left, right and bottom margins, with 1 pt of
  // slack. The top edge is not checked.
  void inside(const QString& file, double widthPt, double heightPt) {
    const int pages = testsupport::pdfInfo(file).pages;
    for (int p = 1; p <= pages; ++p)
      for (const auto& w : testsupport::pdfWords(file, p)) {
        EXPECT_GE(w.xMin, kMarginPt - 1) << w.text.toStdString();
        EXPECT_LE(w.xMax, widthPt - kMarginPt + 1) << w.text.toStdString();
        EXPECT_LE(w.yMax, heightPt - kMarginPt + 1) << w.text.toStdString();
      }
  }

  // previous_ is restored in TearDown, folder_ acts as the program folder, out_ holds the PDFs,
  // and jobs_ keeps each printer alive until TearDown.
  kit::print::PreviewFunction previous_;
  QTemporaryDir folder_, out_;
  std::vector<std::shared_ptr<kit::print::Printer>> jobs_;
  int count_ = 0;
};

TEST_F(ReportPrintTest, TheStageReportOfEverySchoolOfTheTable) {
  struct Case {
    const char16_t* school;
    QChar level;
    QStringList shows;
    QStringList hides;
  };
  const QString synthesis = u"Síntesis de Evidencias de Aprendizajes"_s;
  // Each case lists texts its printed report must show and texts it must not, for the school's
  // rules.
  const Case cases[] = {
      {u"0001", u'M', {synthesis, u"Valoración Pedagógica"_s, u"Espacio Curricular"_s, u"Firma del Director/a"_s,
                       u"Prof. Andrea Villalba"_s, u"Frm-0143"_s, u"Período Marzo-Junio 2026"_s},
       {u"Unidad Curricular"_s, u"2020"_s}},
      {u"0008", u'M', {u"Director"_s, u"Prof. Andrea Villalba"_s}, {u"Firma del Director/a"_s}},
      {u"0061", u'M', {u"Director"_s}, {u"Firma del Director/a"_s}},
      {u"0062", u'M', {u"Director"_s}, {u"Firma del Director/a"_s}},
      {u"0063", u'M', {u"Director"_s}, {u"Firma del Director/a"_s}},
      {u"0013", u'M', {synthesis}, {}},
      {u"0053", u'M', {u"Informe de Evidencias de Aprendizaje"_s, u"Enseñar es dejar una huella"_s,
                       u"Equipo Directivo - INSTITUTO DE PRUEBA"_s},
       {u"Instituto del establecimiento"_s}},
      {u"0065", u'P', {u"familia: En el mes de marzo"_s, u"¡Felices vacaciones!"_s, u"Vicedirectora y Coordinadora"_s,
                       u"Firma de la Maestra"_s, u"Córdoba, 15 de junio de 2026"_s, u"Período Marzo-Junio 2026"_s},
       {}},
      {u"0067", u'P', {u"¡Felices vacaciones!"_s}, {}},
      {u"0085", u'M', {u"Informe de Progreso"_s, u"Unidad Curricular"_s, u"MAÑANA - BACHILLER"_s}, {}},
  };
  for (const Case& c : cases) {
    const QString code = QString::fromUtf16(c.school);
    SCOPED_TRACE(code.toStdString());
    school(code, c.level);
    text(u"L201"_s, 1, {u"Resuelve problemas."_s, QString(), QString(), QString()}, code);
    // A blank first text with only a second-stage text leaves L203 out of the stage report.
    text(u"L203"_s, 2, {u"   "_s, u"Lee."_s, QString(), QString()}, code);  // blanks: not in the stage report
    text(u"L299"_s, 3, {u"No cursa."_s, QString(), QString(), QString()}, code);  // not the student's subject
    // A group space of one line of text, and then the last space of the table.
    text(u"G1"_s, 4, {u"Escribe textos breves."_s, QString(), QString(), QString()}, code);
    text(u"L205"_s, 5, {u"Conoce sus derechos."_s, QString(), QString(), QString()}, code);
    text(u"G2"_s, 6, {u"Canta."_s, QString(), QString(), QString()}, code);
    // Level P of a school that is not private fetches the province's logo too.
    const QString file = print(c.level, c.level == u'P' ? 2 : 1);
    ASSERT_FALSE(file.isEmpty());
    const auto info = testsupport::pdfInfo(file);
    // A4 in points.
    EXPECT_NEAR(info.widthPt, 595.28, 1);
    EXPECT_NEAR(info.heightPt, 841.89, 1);
    const QString t = all(file);
    EXPECT_TRUE(t.contains(u"INSTITUTO DE PRUEBA"_s));
    EXPECT_TRUE(t.contains(u"Alumna:"_s));
    // The document number is printed grouped with dots.
    EXPECT_TRUE(t.contains(u"DNI - 00.000.001"_s));
    // Every name whole within its cell, no line across the group spaces' second lines.
    const QStringList faults = testsupport::legibilityFaults(
        *jobs_.back(), file,
        {kLongName, u"Resuelve problemas."_s, u"LENGUA y LITERATURA"_s, u"Oralidad, Lectura y Escritura"_s,
         u"FORMACIÓN ÉTICA Y CIUDADANA"_s, u"Conoce sus derechos."_s, u"EDUCACIÓN ARTÍSTICA"_s,
         u"Música y Artes Visuales"_s});
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    EXPECT_FALSE(t.contains(u"Lee."_s));
    EXPECT_FALSE(t.contains(u"No cursa."_s));
    for (const QString& s : c.shows) EXPECT_TRUE(t.contains(s)) << s.toStdString();
    for (const QString& s : c.hides) EXPECT_FALSE(t.contains(s)) << s.toStdString();
    inside(file, 595.28, 841.89);
    // The school's picture was fetched into the program folder; the signature was not written anywhere.
    EXPECT_TRUE(QFile::exists(folder_.filePath(code + u'_' + c.level + u".BMP")));
    EXPECT_FALSE(QDir(folder_.filePath(u"Libreria"_s)).exists());
    // Removing both pictures makes the next case fetch them again, matching its expected Run
    // boxes.
    QFile::remove(folder_.filePath(code + u'_' + c.level + u".BMP"));
    QFile::remove(folder_.filePath(u"LOGOCBA.JPG"_s));
  }
}

TEST_F(ReportPrintTest, NoTextGivesTheBoxAndNoJob) {
  school(u"0001"_s);
  // The stage report needs a first text. A blank one, with only a second text, leaves nothing to
  // print.
  text(u"L201"_s, 1, {u"  "_s, u"Segunda"_s, QString(), QString()}, u"0001"_s);
  // The Info box comes before any fetch, so no Run box is expected and no job is made.
  EXPECT_TRUE(print(u'M', 0, {{.kind = Box::Info, .text = outcomes::noReportDataText()}}).isEmpty());
}

TEST_F(ReportPrintTest, TheBookletOnLegalPaperOverSeveralPagesWithALongText) {
  school(u"0001"_s, u'M', true);
  QString longText;
  // 160 sentences, enough to run past one legal page. The last sentence's number shows the text
  // was printed whole.
  for (int i = 0; i < 160; ++i) longText += QStringLiteral("El estudiante avanza en la resolución de problemas %1. ").arg(i);
  text(u"L201"_s, 1, {u"Primera."_s, u"Segunda."_s, longText, u"Muy bien"_s}, u"0001"_s);
  // The booklet skips a space whose only text is the final evaluation.
  text(u"L203"_s, 2, {QString(), QString(), QString(), u"Sólo final"_s}, u"0001"_s);  // not printed
  text(u"L205"_s, 3, {u"Historia."_s, QString(), QString(), QString()}, u"0001"_s);
  // The booklet warns about legal paper with an Info box before the one picture fetch.
  const QString file = print(u'M', 1, {{.kind = Box::Info, .text = outcomes::legalPaperText()}});
  ASSERT_FALSE(file.isEmpty());
  const auto info = testsupport::pdfInfo(file);
  EXPECT_EQ(info.title, u"Informe de Unidad Pedagógica"_s) << "the form's own name";
  EXPECT_EQ(jobs_.back()->offeredPdfName().toStdString(), "Informe de Unidad Pedagógica - ACOSTA ANA.pdf")
      << "the student tells it from the others";
  EXPECT_GE(info.pages, 2);
  // Legal paper, 8.5 by 14 inches in points.
  EXPECT_NEAR(info.widthPt, 612, 1);
  EXPECT_NEAR(info.heightPt, 1008, 1);
  const QString t = all(file);
  // Stage texts carry their stage label, and the fourth text is labelled as the final evaluation.
  EXPECT_TRUE(t.contains(u"1º Etapa: Primera."_s));
  EXPECT_TRUE(t.contains(u"Valoración Final: Muy bien"_s));
  EXPECT_TRUE(t.contains(u"problemas 159."_s)) << "the long text is printed whole";
  EXPECT_TRUE(t.contains(u"Historia."_s));
  EXPECT_FALSE(t.contains(u"Sólo final"_s));
  EXPECT_TRUE(t.contains(u"Informe"_s));
  EXPECT_FALSE(t.contains(u"Frm-0143"_s)) << "the booklet has no footer";
  inside(file, 612, 1008);
}

TEST_F(ReportPrintTest, TheStageReportCarriesALongTextOntoTheNextPage) {
  school(u"0001"_s);
  QString longText;
  // 120 sentences in the first text force the stage table onto a second A4 page.
  for (int i = 0; i < 120; ++i) longText += QStringLiteral("Participa en clase y entrega sus trabajos %1. ").arg(i);
  text(u"L201"_s, 1, {longText, QString(), QString(), QString()}, u"0001"_s);
  const QString file = print(u'M', 1);
  ASSERT_FALSE(file.isEmpty());
  EXPECT_GE(testsupport::pdfInfo(file).pages, 2);
  EXPECT_TRUE(all(file).contains(u"trabajos 119."_s));
  inside(file, 595.28, 841.89);
}

// A secondary student of ten subjects: both tables grow past the page and go
// on under their captions, every subject's absences are there and the
// signatures stay with the exam boxes at the end of the sheet.
TEST_F(ReportPrintTest, SchoolEightySevenPrintsItsLandscapeSheetWithTenSubjects) {
  school(u"0087"_s);
  // Adds subjects 209, 211 and so on up to 221 (200 + 2k + 1 for k from 4 to 10). With 201, 203
  // and 205 that makes ten.
  for (int k = 4; k <= 10; ++k) {
    const QString c = QString::number(200 + 2 * k + 1);
    subject(u'L', c, u"ASIGNATURA "_s + c, {}, u"0087"_s);
    grade(u'M', 1, u"L"_s + c, {}, u"0087"_s);
  }
  // Grades are stored times ten: 75 prints as 7.5 and the average 77.5 prints as 7.75.
  db().exec(u"UPDATE medio SET e1_1=75, e1_2=80, definitiva=77.5"_s);
  text(u"L201"_s, 1, {QString(), u"Mejoró."_s, QString(), QString()}, u"0087"_s);
  // The L201 absence after fin_4 and the one of the year before fall outside every bimester. L203
  // adds one unjustified absence, and L221 gets three unjustified ones.
  for (const auto& [day, motivo, justified] :
       {std::tuple{QDate(kYear, 4, 10), u"L201"_s, 1}, std::tuple{QDate(kYear, 5, 10), u"L203"_s, 0},
        std::tuple{QDate(kYear, 12, 10), u"L201"_s, 0}, std::tuple{QDate(kYear - 1, 5, 10), u"L201"_s, 0},
        std::tuple{QDate(kYear, 4, 1), u"L221"_s, 0}, std::tuple{QDate(kYear, 5, 1), u"L221"_s, 0},
        std::tuple{QDate(kYear, 8, 1), u"L221"_s, 0}})
    insert(u"ausentes"_s, {{u"colegio"_s, u"0087"_s}, {u"codigo"_s, doc(1)}, {u"fecha"_s, day}, {u"motivo"_s, motivo},
                           {u"cantidad"_s, 1}, {u"justifica"_s, justified}});
  // This school fetches no picture, so no Run box is expected.
  const QString file = print(u'M', 0);
  ASSERT_FALSE(file.isEmpty());
  EXPECT_EQ(jobs_.back()->cDocument(), u"Vista previa impresión del Informe de Calificaciones..."_s);
  EXPECT_EQ(jobs_.back()->offeredPdfName().toStdString(), "Informe de Calificaciones - ACOSTA ANA.pdf");
  const auto info = testsupport::pdfInfo(file);
  // The sheet is A4 landscape.
  EXPECT_NEAR(info.widthPt, 841.89, 1);
  EXPECT_NEAR(info.heightPt, 595.28, 1);
  // The tenth subject's three unjustified absences: two in the first
  // bimesters, one in the third.
  const QStringList faults = testsupport::legibilityFaults(
      *jobs_.back(), file,
      {u"Asignaturas"_s, u"Calificaciones"_s, kLongName, u"7.5 8.0 -.- -.- 7.75"_s, u"ASIGNATURA 221"_s,
       u"Inasistencias"_s, u"ASIGNATURA 221"_s, u"Inj 1.00 1.00 2.00 1.00 --.-- 1.00"_s, u"Firma del Docente"_s,
       u"Firma Autoridad Competente"_s, u"Examen Final Diciembre"_s, u"Observaciones:"_s, u"2º Bimestre: Mejoró."_s});
  EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
  // The signatures on the page of the exam boxes.
  for (int p = 1; p <= info.pages; ++p) {
    const QString t = testsupport::pdfLines(file, p).join(u' ');
    EXPECT_EQ(t.contains(u"Firma del Docente"_s), t.contains(u"Examen Final Diciembre"_s)) << p;
  }
  inside(file, 841.89, 595.28);
}

}  // namespace
}  // namespace outcomestest
