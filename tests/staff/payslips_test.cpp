// The pay-slip screen against the database: the teacher's schools and
// slips, one slip read for printing, and the screen printing it to PDF.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>

#include "fixture.h"
#include "support/pictures.h"
#include "kit/gui/grid.h"
#include "kit/print/output.h"
#include "kit/print/printer.h"
#include "pdf_reader.h"
#include "printing/preview.h"
#include "printing/preview_user.h"
#include "shell/session.h"
#include "shell/state.h"
#include "signin/account.h"
#include "staff/payslips.h"

using namespace Qt::StringLiterals;

namespace signintest {
namespace {

QByteArray jpg() { return testsupport::smallJpeg(); }

class PaySlips : public SignInTest {
 protected:
  // Base setup runs first and signs in the account holder before the teacher's rows are changed
  // and the teacher's staff row is read.
  void SetUp() override {
    SignInTest::SetUp();
    accountHolder();
    // The teacher's CUIL and seniority are set before readStaffRow reads the staff row. The
    // seniority 1998-03-01 is what the slip later shows as escalafon "03-1998".
    db().exec(u"UPDATE personal SET cuil = '20-11111111-3', antiguedad = '1998-03-01' WHERE codigo = '11111111'"_s);
    ASSERT_TRUE(signin::readStaffRow(u"11111111"_s));
    // The school's own row holds its heading, address, CUIT, signature image and signer caption. A
    // slip whose level has no CUIT takes its heading, CUIT and logo from here, as slip 8 does.
    ASSERT_TRUE(server().insert(u"parametros"_s,
                                {u"codigo"_s, u"colegio"_s, u"direccion"_s, u"cuit"_s, u"firma"_s, u"detalle_firma"_s},
                                {u"0001"_s, u"ESCUELA NORMAL"_s, u"San Martín 10"_s, u"30-11111111-1"_s, jpg(),
                                 u"DIRECTORA"_s}));
    // Level M has a CUIT and an address with " - TELEFAX 4444" after it. The slip's second heading
    // is expected to be only "Belgrano 120". Level P has a NULL CUIT, so its slips fall back to
    // the school row.
    db().exec(u"INSERT INTO niveles (colegio, codigo, nombre, nomabrevia, cuit, direcole) VALUES"
              u" ('0001', 'M', 'MEDIO', 'INSTITUTO MEDIO', '30-22222222-2', 'Belgrano 120 - TELEFAX 4444'),"
              u" ('0001', 'P', 'PRIMARIO', 'PRIMARIA', NULL, 'Otra 1')"_s);
    // This is the subject that gives slip 7 its post "MATEMATICA". Slip 8 has no subject and shows
    // "DOCENTE: PRIMARIO" instead.
    db().exec(u"INSERT INTO materias (colegio, decual, codigo, nombre) VALUES ('0001', 'M', '101', 'MATEMATICA')"_s);
    // The condition code T is shown on the slip as "TITULAR".
    db().exec(u"INSERT INTO condicio (codigo, nombre) VALUES ('T', 'TITULAR')"_s);
    // There are three concept codes of kinds 1, 2 and 3, and only the first is marked
    // remunerative. Lines are sorted by kind before position. So ADICIONAL, at position 19, comes
    // before JUBILACION, at position 18.
    db().exec(u"INSERT INTO codsuel (codigo, nombre, tipo, remune) VALUES ('001', 'SUELDO BASICO', '1', 'S'),"
              u" ('050', 'ADICIONAL', '2', 'N'), ('100', 'JUBILACION', '3', 'N')"_s);
    // Slip 7: a subject post of level M (with a CUIT), 19 lines. Slip 8: level P, no CUIT.
    db().exec(u"INSERT INTO e_sueldo (colegio, codigo, ano, mes, numero, clave, denoca, fec_liq, horas, neto) VALUES"
              u" ('0001', '11111111', 2025, 1, 7, 'M101T0101A T123M--', 'PROFESOR', '2025-01-10', 12, 0),"
              u" ('0001', '11111111', 2025, 3, 8, 'P000T--------------', 'MAESTRO', '2025-03-31', 0, 1234.50)"_s);
    // Slip 7 gets 17 basic lines of 100.00 at positions 1 to 17, then a 16.50 deduction in imp3
    // and a 25.50 addition in imp2. Slip 8 gets a single line. The expected net, 17 × 10000 + 2550
    // − 1650 = 170900 cents, counts imp1 and imp2 as added and imp3 as subtracted.
    QStringList values;
    for (int i = 1; i <= 17; ++i) values << u"('0001', 7, '001', 100.00, 0, 0, "_s + QString::number(i) + u")"_s;
    values << u"('0001', 7, '100', 0, 0, 16.50, 18)"_s << u"('0001', 7, '050', 0, 25.50, 0, 19)"_s;
    values << u"('0001', 8, '001', 1234.50, 0, 0, 1)"_s;
    db().exec(u"INSERT INTO c_sueldo (colegio, numero, codsuel, imp1, imp2, imp3, posicion) VALUES "_s + values.join(u", "_s));
    // The program folder is where the slip's logo file is looked for. It needs the trailing slash
    // because the logo name is appended to it.
    ASSERT_TRUE(folder_.isValid());
    shell::state().programFolder = folder_.path() + u'/';
  }
  // The logo of slip 7's level in the program folder.
  void writeLogo() {
    // This writes a 30×30 red BMP under the name the reader gives for school 0001 level M.
    QImage logo(30, 30, QImage::Format_RGB32);
    logo.fill(Qt::red);
    ASSERT_TRUE(logo.save(folder_.filePath(u"0001_M.BMP"_s), "BMP"));
  }
  // The temporary folder stands in as the program folder and goes away with the fixture.
  QTemporaryDir folder_;
};

TEST_F(PaySlips, SchoolSlipsAndOneSlipRead) {
  // Both counters are zeroed so that they measure only the schools read and the slips read. Five
  // statements are expected in two exchanges: one for the schools, then four sent together.
  shell::OSERVER().resetStatementCount();
  shell::OSERVER().resetExchangeCount();
  const auto schools = staff::slipSchools(u"11111111"_s);
  ASSERT_EQ(schools.size(), 1u);
  EXPECT_EQ(schools[0].code, u"0001"_s);
  EXPECT_EQ(schools[0].name, u"ESCUELA NORMAL"_s);
  const staff::SchoolSlips s = staff::RECARGARECIBO(u"0001"_s, u"11111111"_s);
  EXPECT_EQ(shell::OSERVER().statementCount(), 5u);
  EXPECT_EQ(shell::OSERVER().exchangeCount(), 2u) << "the schools, then the school's four statements together";
  ASSERT_EQ(s.slips.size(), 2u);
  EXPECT_EQ(s.slips[0].post, u"MATEMATICA"_s);
  EXPECT_EQ(s.slips[1].post, u"DOCENTE: PRIMARIO"_s);

  shell::OSERVER().resetStatementCount();
  shell::OSERVER().resetExchangeCount();
  // Reading one slip costs three statements in one exchange, however many lines the slip has; here
  // it has 19.
  const auto m = staff::readSlip(s, u"11111111"_s, s.slips[0]);
  EXPECT_EQ(shell::OSERVER().statementCount(), 3u) << "lines, teacher and school whatever the number of lines";
  EXPECT_EQ(shell::OSERVER().exchangeCount(), 1u);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->data.heading1, u"INSTITUTO MEDIO"_s);
  EXPECT_EQ(m->data.heading2, u"Belgrano 120"_s);
  EXPECT_EQ(m->data.cuit, u"30-22222222-2"_s);
  EXPECT_EQ(m->logoName, u"0001_M.BMP"_s);
  EXPECT_EQ(m->data.condition, u"TITULAR"_s);
  EXPECT_EQ(m->data.escalafon, u"03-1998"_s);
  EXPECT_EQ(m->data.hours, u"12.0"_s);
  EXPECT_EQ(m->data.signerCaption, u"DIRECTORA"_s);
  EXPECT_FALSE(m->signature.isEmpty());
  ASSERT_EQ(m->data.lines.size(), 19u);
  // By kind, remunerative first, then position.
  EXPECT_EQ(m->data.lines[0].name, u"SUELDO BASICO"_s);
  // Index 17 is ADICIONAL, of kind 2, ahead of JUBILACION, of kind 3, even though its position is
  // higher.
  EXPECT_EQ(m->data.lines[17].name, u"ADICIONAL"_s);
  EXPECT_EQ(m->data.lines[18].name, u"JUBILACION"_s);
  // 17 × 10000 cents of basic pay plus 2550, minus 1650, gives a net of 170900 cents.
  const auto totals = staff::columnTotals(m->data.lines);
  EXPECT_EQ(staff::netCents(totals), 170000 + 2550 - 1650);

  // A level without CUIT: the school's own heading and logo.
  const auto p = staff::readSlip(s, u"11111111"_s, s.slips[1]);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->data.heading1, u"ESCUELA NORMAL"_s);
  EXPECT_EQ(p->data.heading2, u"San Martín 10"_s);
  EXPECT_EQ(p->data.cuit, u"30-11111111-1"_s);
  // With no level CUIT, the logo name drops the level suffix: "0001.BMP" instead of "0001_M.BMP".
  // Zero hours are shown as "0.0".
  EXPECT_EQ(p->logoName, u"0001.BMP"_s);
  EXPECT_EQ(p->data.hours, u"0.0"_s);
}

TEST_F(PaySlips, TheScreenPrintsTheChosenSlip) {
  writeLogo();
  // Slip 8's level has no CUIT: the school's own logo.
  ASSERT_TRUE(QFile::copy(folder_.filePath(u"0001_M.BMP"_s), folder_.filePath(u"0001.BMP"_s)));
  // Both prints write to this same path. Rows are printed 1 then 0, so the file left holds slip 7,
  // the MATEMATICA one.
  const QString pdf = folder_.filePath(u"recibo.pdf"_s);
  QStringList offered;
  // The preview hook is replaced by one that writes the printer to the PDF, records the offered
  // file name and releases the printer. setPreview returns the hook it replaced, and that one is
  // put back after the screen closes.
  const auto previous = kit::print::setPreview([&](const std::shared_ptr<kit::print::Printer>& prn) {
    EXPECT_TRUE(kit::print::writePdf(*prn, pdf));
    offered << prn->offeredPdfName();
    prn->release();
  });
  // The handler runs once SUELDOS opens its dialog. The title formats the document as 11.111.111
  // followed by the teacher's name.
  user_->onDialog(u"SUELDOS"_s, [&](DialogDriver& d) {
    EXPECT_EQ(d.dialog().windowTitle(), u"Recibos de Sueldo de: 11.111.111-NÚÑEZ, JOSÉ"_s);
    // Grid 103 lists slip 7 then slip 8, and starts on the last row.
    auto* grid = d.control<kit::gui::Grid>(103);
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->current(), 1) << "the last slip is current";
    EXPECT_EQ(grid->cellText(0, 1), u"00000007"_s);
    EXPECT_EQ(grid->cellText(0, 2), u"01/2025"_s);
    EXPECT_EQ(grid->cellText(0, 3), u"10-01-2025"_s);
    EXPECT_EQ(grid->cellText(0, 4), u"MATEMATICA"_s);
    // Column 5 holds the net, formatted with a dollar sign and padding: "$   1234.50".
    EXPECT_EQ(grid->cellText(1, 5), u"$   1234.50"_s);
    // Button 102 is the bitmap "B_PRINT" with its tool tip, not a caption.
    auto* print = d.control<QPushButton>(102);
    EXPECT_EQ(print->property("bitmap").toString(), u"B_PRINT"_s);
    EXPECT_FALSE(print->icon().isNull());
    EXPECT_TRUE(print->text().isEmpty());
    EXPECT_EQ(print->toolTip(), u"Imprime el Recibo de Sueldo seleccionado"_s);
    // Each slip's PDF is offered under its month and post.
    for (int row : {1, 0}) {
      grid->goTo(row);
      // Each press of 102 first asks whether to reprint. The queued answer is Yes, so the print
      // goes ahead.
      box(Box::YesNo, u"Desea reimprimir el Recibo de Sueldo seleccionado?"_s, u"Información"_s, Answer::Yes);
      d.press(102);
    }
    // Button 104 closes the screen, which lets SUELDOS return.
    d.press(104);
  });
  staff::SUELDOS();
  kit::print::setPreview(previous);
  // The post's colon is dropped from the offered name, so "DOCENTE: PRIMARIO" becomes "DOCENTE
  // PRIMARIO".
  EXPECT_EQ(offered.join(u" | ").toStdString(),
            "Recibo_de_Sueldo - 03-2025 - DOCENTE PRIMARIO.pdf | Recibo_de_Sueldo - 01-2025 - MATEMATICA.pdf");
  // BASICO appears 34 times, 17 lines × 2, and MATEMATICA twice. So the printed page carries two
  // copies of the slip.
  const auto words = testsupport::pdfWords(pdf, 1);
  int math = 0, lines = 0;
  for (const auto& w : words) {
    math += w.text == u"MATEMATICA" ? 1 : 0;
    lines += w.text == u"BASICO" ? 1 : 0;
  }
  EXPECT_EQ(math, 2);
  EXPECT_EQ(lines, 34) << "17 lines on each copy";
}

// "Imprimir" of the pay-slip screen: the screen waits under the slip's
// preview, which takes the teacher's clicks and keys while the screen takes
// none until it closes.
TEST_F(PaySlips, TheSlipsPreviewOverTheScreenTakesInputAndHoldsTheScreen) {
  writeLogo();
  // The real preview is registered here, and the scope guard clears the hook even if an assertion
  // leaves the test early.
  printing::registerPreview();
  const auto noPreview = qScopeGuard([] { kit::print::setPreview({}); });
  bool seen = false;
  user_->onDialog(u"SUELDOS"_s, [&](DialogDriver& d) {
    // The preview window opens during the press of 102. It is driven while the pay-slip dialog is
    // still open, and its device's document name is "Recibo_de_Sueldo".
    user_->onWindow(u"PREVIEW"_s, [&](kit::gui::Window& window) {
      seen = true;
      ASSERT_TRUE(testsupport::previewOf(window));
      EXPECT_EQ(testsupport::previewOf(window)->device().cDocument(), u"Recibo_de_Sueldo"_s);
      testsupport::usePreviewAndLeave(window, &d.dialog());
    });
    d.control<kit::gui::Grid>(103)->goTo(0);
    box(Box::YesNo, u"Desea reimprimir el Recibo de Sueldo seleccionado?"_s, u"Información"_s, Answer::Yes);
    d.press(102);
    // The screen is still open after its preview closed.
    EXPECT_TRUE(d.isOpen());
    d.press(104);
  });
  staff::SUELDOS();
  EXPECT_TRUE(seen);
}

TEST_F(PaySlips, NoSlipsNoScreen) {
  // With no slip rows left, SUELDOS shows the stop box and returns without any dialog handler
  // being needed.
  db().exec(u"DELETE FROM e_sueldo"_s);
  box(Box::Stop,
      u"No posee Recibos de Sueldos generados por el o los Establecimientos donde desempeña actividades..."_s,
      u"Atención"_s);
  staff::SUELDOS();
  // Printing the empty row does nothing.
  staff::IMP_SUELDOS(staff::SchoolSlips{}, u"11111111"_s, nullptr);
}

}  // namespace
}  // namespace signintest
