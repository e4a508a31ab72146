// The teacher directory, one teacher's posts and timetables, the form
// downloads, the school e-mails and the about box, over the demo school.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QUrlQuery>

#include "fixture.h"
#include "kit/gui/desktop.h"
#include "kit/gui/grid.h"
#include "kit/os/settings.h"
#include "shell/session.h"
#include "shell/state.h"
#include "standing.h"
#include "staff/directory.h"

using namespace Qt::StringLiterals;

namespace signintest {
namespace {

// Document number of the demo teacher PÉREZ. After SetUp he holds posts at both demo schools, so
// most tests here read or search for him.
const QString kPerez = u"23444555"_s;

// Each test starts from the demo school with the system date pinned. SetUp adds a second post for
// PÉREZ at school 0087 and a directory entry, LUNA, who holds no post.
class Directory : public SignInTest {
 protected:
  void SetUp() override {
    SignInTest::SetUp();
    loadDemoSchool();
    // Pinning the session date keeps the results independent of the day the tests run; the year
    // matches the 2026 timetable rows below.
    shell::state().FECHASIS = QDate(2026, 6, 15);
    // PÉREZ also teaches first-year mathematics at the other school, with the
    // same course key and subject key.
    db().exec(u"INSERT INTO materias (colegio, decual, codigo, nombre) VALUES ('0087', 'L', '201', 'MATEMÁTICA FINANCIERA')"_s);
    // The post's hours value 4 is the " 4" that the BELGRANO row shows; the hours column is
    // right-aligned to two characters.
    db().exec(u"INSERT INTO cargos (colegio, codigo, clave, fechabaja, horas) VALUES ('0087', '23444555', 'L201T000101M0003M00', NULL, 4)"_s);
    // Only the 2026 row should appear, because the tests read school year 2026. Day 6 from 14:00
    // to 15:20 comes out as "VIERNES  , de 14:00 a 15:20\r\n"; the 2025 Tuesday row must be left
    // out.
    db().exec(u"INSERT INTO hs_profe (colegio, codigo, c_lectivo, curso, materia, dia, hora, hora_h) VALUES"
              " ('0087', '23444555', 2026, '0101M0003M00', 'L201', 6, '14:00', '15:20'),"
              " ('0087', '23444555', 2025, '0101M0003M00', 'L201', 2, '08:00', '09:00')"_s);
    // A teacher in the directory without any post.
    db().exec(u"INSERT INTO personal (codigo, nombre, email, direccion, cod_ciu, te, sexo) VALUES"
              " ('30999888', 'LUNA, ROSARIO', 'rosario.luna@correo.example', 'Los Álamos 77', '51520', '(03541) 42-1100', 'F')"_s);
  }
  // Flattens a post into its display columns, in display order, so a whole row compares in one
  // EXPECT.
  static QStringList cells(const staff::Post& p) {
    return {p.schoolName, p.subject, p.course, p.levelName, p.hours, p.timetable};
  }
};

// Reading a whole teacher file must take a single round trip to the server that carries four
// statements.
TEST_F(Directory, EachPostShowsItsOwnSchoolsTimetableInOneExchange) {
  shell::OSERVER().resetExchangeCount();
  shell::OSERVER().resetStatementCount();
  const staff::TeacherFile f = staff::readTeacherFile(kPerez, 2026);
  // Resetting both counters first means these counts measure only readTeacherFile.
  EXPECT_EQ(shell::OSERVER().exchangeCount(), 1u);
  EXPECT_EQ(shell::OSERVER().statementCount(), 4u);
  ASSERT_TRUE(f.ok);
  EXPECT_TRUE(f.teacher.found);
  EXPECT_EQ((QStringList{f.teacher.document, f.teacher.name, f.teacher.address, f.teacher.phone, f.teacher.sex,
                         f.teacher.email, f.teacher.town}),
            (QStringList{kPerez, u"PÉREZ, CARLOS ALBERTO"_s, u"Rafael Núñez 3820"_s, u"(03543) 43-2211"_s, u"M"_s,
                         u"carlos.perez@institutosanmartin.edu.ar"_s, u"VILLA ALLENDE"_s}));
  // Three posts come from the demo school and one is the 0087 post added in SetUp.
  ASSERT_EQ(f.posts.size(), 4u);
  // Day names are padded to nine characters, the width of "MIÉRCOLES". Each timetable line ends in
  // CR LF, and a post with two classes lists both lines in day order.
  const std::vector<QStringList> expected = {
      // By school, course and subject name.
      {u"SAN MARTÍN - SECUNDARIO"_s, u"LENGUA Y LITERATURA"_s, u"01º01 M 0003"_s, u"NIVEL MEDIO"_s, u" 5"_s,
       u"JUEVES   , de 10:30 a 11:50\r\n"_s},
      {u"SAN MARTÍN - SECUNDARIO"_s, u"MATEMÁTICA"_s, u"01º01 M 0003"_s, u"NIVEL MEDIO"_s, u" 5"_s,
       u"LUNES    , de 07:30 a 08:50\r\nMIÉRCOLES, de 09:00 a 10:20\r\n"_s},
      // An ended post is listed; it has no timetable this year.
      {u"SAN MARTÍN - SECUNDARIO"_s, u"HISTORIA"_s, u"01º02 M 0003"_s, u"NIVEL MEDIO"_s, u" 3"_s, QString()},
      {u"BELGRANO - SECUNDARIO"_s, u"MATEMÁTICA FINANCIERA"_s, u"01º01 M 0003"_s, u"NIVEL MEDIO"_s, u" 4"_s,
       u"VIERNES  , de 14:00 a 15:20\r\n"_s},
  };
  // Streaming the index tags a failing row with its position.
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(cells(f.posts[i]), expected[i]) << i;
}

TEST_F(Directory, TeacherWithoutPostsAndDocumentsThatAreNoTeachers) {
  // With school 0087's level rows gone, its post must still be listed, only without names.
  db().exec(u"DELETE FROM niveles WHERE colegio = '0087'"_s);
  staff::TeacherFile f = staff::readTeacherFile(kPerez, 2026);
  ASSERT_EQ(f.posts.size(), 4u);
  EXPECT_EQ(f.posts[3].schoolName, QString()) << "a post without its level row has empty school and level";
  EXPECT_EQ(f.posts[3].levelName, QString());

  // LUNA is found and the read succeeds, but she has no posts, so an empty post list is not an
  // error.
  f = staff::readTeacherFile(u"30999888"_s, 2026);  // in the directory, without posts
  ASSERT_TRUE(f.ok);
  EXPECT_TRUE(f.teacher.found);
  EXPECT_TRUE(f.posts.empty());
  // None of these may match. A value with quotes and an OR clause must not match every row. A
  // seven-digit prefix of kPerez must not match him. An empty document must find no one. Each
  // still reads with ok set.
  for (const QString& document : {u"23444555' OR '1'='1"_s, u"2344455"_s, QString()}) {
    SCOPED_TRACE(document.toStdString());
    f = staff::readTeacherFile(document, 2026);
    EXPECT_TRUE(f.ok);
    EXPECT_FALSE(f.teacher.found);
    EXPECT_TRUE(f.posts.empty());
  }
}

TEST_F(Directory, SearchingTheListOpensTheTeacherAndAPostsTimetable) {
  // The directory comes sorted by name; it holds at least the demo teachers plus LUNA.
  const staff::Directory all = staff::readDirectory();
  ASSERT_GE(all.size(), 3u);
  for (size_t i = 1; i < all.size(); ++i) EXPECT_LE(all[i - 1].name, all[i].name);

  // Each onDialog handler runs when the code under test opens the dialog of that name. verifyDone
  // afterwards checks that the scripted steps were all used.
  user_->onDialog(u"DOCENTES"_s, [](DialogDriver& d) {
    auto* grid = d.control<kit::gui::Grid>(101);
    // The first two columns stay in place when the grid scrolls sideways.
    EXPECT_EQ(grid->frozenColumns(), 2);
    grid->view()->setFocus();
    // Keys typed while the grid has focus drive the incremental search. Label 102 echoes what was
    // typed. Lowercase "pé" still lands on PÉREZ.
    d.typeHere(u"pé"_s);
    EXPECT_EQ(d.control<QLabel>(102)->text(), u"pé"_s);
    ASSERT_GE(grid->current(), 0);
    EXPECT_EQ(grid->cellText(grid->current(), 1), u"PÉREZ, CARLOS ALBERTO"_s);
    EXPECT_EQ(grid->cellText(grid->current(), 4), u"VILLA ALLENDE"_s);
    // Enter opens the selected teacher's file, so the FICHAINDIVIDUAL handler runs inside this key
    // press. When that file closes, focus must return to the grid.
    d.key(Qt::Key_Return);
    QWidget* focused = d.focused();
    EXPECT_TRUE(focused && (focused == grid || grid->isAncestorOf(focused))) << "the directory grid has the focus back";
    d.press(111);
  });
  user_->onDialog(u"FICHAINDIVIDUAL"_s, [](DialogDriver& d) {
    EXPECT_EQ(d.dialog().windowTitle(), u"Docente: PÉREZ, CARLOS ALBERTO"_s);
    EXPECT_EQ(d.control<QLabel>(4001)->text(), kPerez);
    EXPECT_EQ(d.control<QLabel>(4004)->text(), u"VILLA ALLENDE"_s);
    EXPECT_EQ(d.control<QLabel>(4011)->text(), u"carlos.perez@institutosanmartin.edu.ar"_s);
    auto* posts = d.control<kit::gui::Grid>(999);
    EXPECT_TRUE(posts->isVisible());
    EXPECT_EQ(posts->rowCount(), 4);
    // Row 3 is the BELGRANO post. Button 103 opens its timetable (the HORARIO handler), then 102
    // closes the file.
    posts->goTo(3);
    d.press(103);
    d.press(102);
  });
  user_->onDialog(u"HORARIO"_s, [](DialogDriver& d) {
    EXPECT_EQ(d.dialog().windowTitle(), u"Docente: PÉREZ, CARLOS ALBERTO"_s);
    // The timetable heading joins school, subject and course with " - ".
    EXPECT_EQ(d.control<QLabel>(4001)->text(), u"BELGRANO - SECUNDARIO - MATEMÁTICA FINANCIERA - 01º01 M 0003"_s);
    auto* text = d.control<QPlainTextEdit>(4002);
    EXPECT_TRUE(text->isReadOnly());
    // The stored CR LF line end shows as a single "\n" in the read-only text box.
    EXPECT_EQ(text->toPlainText(), u"VIERNES  , de 14:00 a 15:20\n"_s);
    d.press(4003);
  });
  // Runs the directory screen; the three handlers above fire inside this call, in the order the
  // dialogs open.
  staff::BASEDOCENTES();
  user_->verifyDone();
}

// The columns of numbers, addresses to write to, courses, levels and hours
// show every value whole, wider than their widths where the value needs it:
// the directory, a teacher's posts (opened by Enter) and the school e-mails.
TEST_F(Directory, ShortValuesShowWholeInEveryGrid) {
  // A long phone number, mobile number and e-mail are wider than the columns' usual widths.
  db().exec(
      u"UPDATE personal SET te='(0351) 4222-1234 / 4222-5678', celular='(0351) 15-555-1234 / 555-9876',"
      " email='carlos.perez.secundario@institutosanmartin.edu.ar' WHERE codigo='23444555'"_s);
  // A long level name for school 0087 tests the level column of the posts grid.
  db().exec(u"UPDATE niveles SET nombre='NIVEL SUPERIOR NO UNIVERSITARIO' WHERE colegio='0087'"_s);
  // Setting all four level flags gives the widest levels text, " Inicial  Primario  Medio
  // Terciario/Superior ", in the e-mails grid.
  db().exec(u"UPDATE parametros SET ini=1, pri=1, med=1, ter=1"_s);
  // Checks every row of each listed column for cut text. A failure message names the column header
  // and the cell. The ASSERT inside only leaves the lambda.
  const auto expectWhole = [](kit::gui::Grid* grid, std::initializer_list<int> columns) {
    ASSERT_GT(grid->rowCount(), 0);
    for (int c : columns)
      for (int r = 0; r < grid->rowCount(); ++r)
        EXPECT_FALSE(grid->isCellCut(r, c))
            << grid->column(c).header.toStdString() << ": " << grid->cellText(r, c).toStdString();
  };
  user_->onDialog(u"DOCENTES"_s, [&](DialogDriver& d) {
    auto* grid = d.control<kit::gui::Grid>(101);
    expectWhole(grid, {2, 5, 6, 7});
    grid->view()->setFocus();
    // An uppercase search followed by Enter opens PÉREZ's file, so his posts grid is checked with
    // the widened level name.
    d.typeHere(u"PÉ"_s);
    d.key(Qt::Key_Return);
    d.press(111);
  });
  user_->onDialog(u"FICHAINDIVIDUAL"_s, [&](DialogDriver& d) {
    auto* posts = d.control<kit::gui::Grid>(999);
    expectWhole(posts, {3, 4, 5});
    d.press(102);
  });
  staff::BASEDOCENTES();
  user_->verifyDone();
  // The e-mails screen is scripted only after the directory run is verified, so its handler cannot
  // be used up by the first screen.
  user_->onDialog(u"EMAILS"_s, [&](DialogDriver& d) {
    expectWhole(d.control<kit::gui::Grid>(100), {2, 3});
    d.press(4001);
  });
  staff::CONSUEMAILS();
  user_->verifyDone();
}

// The search compares as the database's collation does: "PE" finds PÉREZ.
TEST_F(Directory, TheSearchIgnoresCaseAndAccents) {
  user_->onDialog(u"DOCENTES"_s, [](DialogDriver& d) {
    auto* grid = d.control<kit::gui::Grid>(101);
    grid->view()->setFocus();
    d.typeHere(u"PE"_s);
    // Both keys stay in the search text because the search still matches.
    EXPECT_EQ(d.control<QLabel>(102)->text(), u"PE"_s) << "both keys were taken";
    ASSERT_GE(grid->current(), 0);
    EXPECT_EQ(grid->cellText(grid->current(), 1), u"PÉREZ, CARLOS ALBERTO"_s);
    // Typing more extends the same search. The label keeps the keys exactly as typed ("PErez, c"),
    // while the match compares without case or accents.
    d.typeHere(u"rez, c"_s);
    EXPECT_EQ(d.control<QLabel>(102)->text(), u"PErez, c"_s);
    EXPECT_EQ(grid->cellText(grid->current(), 1), u"PÉREZ, CARLOS ALBERTO"_s);
    d.press(111);
  });
  staff::BASEDOCENTES();
  user_->verifyDone();
}

TEST_F(Directory, TeacherWithoutPostsShowsNoPostGridAndNoTimetableButton) {
  user_->onDialog(u"FICHAINDIVIDUAL"_s, [](DialogDriver& d) {
    // For a teacher without posts, label 4002 shows the name.
    EXPECT_EQ(d.control<QLabel>(4002)->text(), u"LUNA, ROSARIO"_s);
    EXPECT_FALSE(d.control<kit::gui::Grid>(999)->isVisible());
    // Button 103 is the timetable button; it is disabled when there are no posts to pick.
    EXPECT_FALSE(d.control<QWidget>(103)->isEnabled());
    d.press(102);
  });
  // INDIVIDUAL is opened directly with an empty grid and LUNA's document, without going through
  // the directory.
  kit::gui::Grid grid;
  staff::INDIVIDUAL(grid, u"30999888"_s);
  user_->verifyDone();
}

TEST_F(Directory, SchoolMailsListEveryLevelTheSchoolHas) {
  // Each level present adds its name with one space on each side, so neighbours end up two spaces
  // apart. For example, med and ter give " Medio " + " Terciario/Superior " = " Medio
  // Terciario/Superior ". No levels gives an empty string.
  const std::tuple<bool, bool, bool, bool, QString> cases[] = {
      {false, false, false, false, QString()},
      {true, false, false, false, u" Inicial "_s},
      {false, false, true, true, u" Medio  Terciario/Superior "_s},
      {true, true, true, true, u" Inicial  Primario  Medio  Terciario/Superior "_s},
  };
  for (const auto& [ini, pri, med, ter, text] : cases) EXPECT_EQ(staff::schoolLevels(ini, pri, med, ter), text);

  // The demo data holds two schools, sorted by name; BELGRANO has only the middle level.
  const auto mails = staff::readSchoolMails();
  ASSERT_EQ(mails.size(), 2u);
  EXPECT_EQ(mails[0].school, u"ESCUELA SUPERIOR DE COMERCIO BELGRANO"_s) << "by school name";
  EXPECT_EQ(mails[0].levels, u" Medio "_s);
  user_->onDialog(u"EMAILS"_s, [&](DialogDriver& d) {
    auto* grid = d.control<kit::gui::Grid>(100);
    ASSERT_EQ(grid->rowCount(), 2);
    // The grid keeps the order of readSchoolMails; columns 1 to 3 hold school, e-mail and levels.
    EXPECT_EQ(grid->cellText(1, 1), u"INSTITUTO GENERAL SAN MARTÍN"_s);
    EXPECT_EQ(grid->cellText(1, 2), mails[1].email);
    EXPECT_EQ(grid->cellText(1, 3), mails[1].levels);
    d.press(4001);
  });
  staff::CONSUEMAILS();
  user_->verifyDone();
}

TEST_F(Directory, FormsLandInTheChosenFolderReplacingAnOlderCopy) {
  const std::pair<QString, QString> targets[] = {
      {u"/tmp/formularios"_s, u"/tmp/formularios/MATERNIDAD.PDF"_s},
      {u"/tmp/formularios/"_s, u"/tmp/formularios/MATERNIDAD.PDF"_s},
      {u" C:\\Formularios\\ "_s, u"C:\\Formularios\\MATERNIDAD.PDF"_s},
  };
  for (const auto& [folder, target] : targets) EXPECT_EQ(staff::formTarget(folder, 4), target);
  // Form 7 has a file name, while form 8 gives an empty name.
  EXPECT_EQ(staff::formFileName(7), u"Inf_examenes_virtuales.docx"_s);
  EXPECT_EQ(staff::formFileName(8), QString());

  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QByteArray form = "%PDF-1.4 formulario de licencia";
  // The download reads the form's bytes from the server's archivos table.
  ASSERT_TRUE(server().insert(u"archivos"_s, {u"nombre"_s, u"archivo"_s, u"tamano"_s, u"fecha"_s, u"hora"_s},
                              {u"MATERNIDAD.PDF"_s, form, form.size(), QDate(2026, 3, 1), u"10:00:00"_s}));
  {
    // The old copy is longer than the new form. Comparing the whole file afterwards shows it was
    // replaced, not overwritten in place with a leftover tail.
    QFile old(dir.filePath(u"MATERNIDAD.PDF"_s));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("una copia vieja y más larga que la nueva");
  }
  user_->onDialog(u"FORMULARIOS"_s, [&](DialogDriver& d) {
    EXPECT_EQ(d.dialog().windowTitle(), u"Descarga de Formularios"_s);
    // Queues the folder that the folder chooser will return for the next download.
    user_->answerFile(dir.path());
    // An existing file is reported with its full path; answering yes lets the download go on.
    // After that come the wait box and then the success box naming the folder.
    user_->expectBox({.kind = Box::NoYes,
                      .text = u"El archivo '"_s + dir.path() + u"/MATERNIDAD.PDF' ya existe, desea reemplazarlo?"_s,
                      .answer = Answer::Yes});
    user_->expectBox({.kind = Box::Run, .text = u"Aguarde... Descargando archivo del Sistema!"_s});
    user_->expectBox({.kind = Box::Info, .text = u"El archivo ha sido descargado exitósamente en "_s + dir.path()});
    d.press(115);
    // A form the file table does not hold: the fetch says so, and no success follows.
    user_->answerFile(dir.path());
    user_->expectBox({.kind = Box::Run, .text = u"Aguarde... Descargando archivo del Sistema!"_s});
    user_->expectBox({.kind = Box::Stop, .text = u"No pudo descargarse el Archivo 'FICHA_DE_PERSONAL.DOC', el Sistema se detendrá..."_s});
    // Button 112 fetches FICHA_DE_PERSONAL.DOC, which archivos lacks, so the stop box follows the
    // wait box and no success box appears.
    d.press(112);
    user_->answerFile(QString());  // no folder: nothing
    // When no folder is chosen, button 113 shows no box at all.
    d.press(113);
    d.press(111);
  });
  staff::FORMULARIOS();
  user_->verifyDone();
  QFile got(dir.filePath(u"MATERNIDAD.PDF"_s));
  ASSERT_TRUE(got.open(QIODevice::ReadOnly));
  // The file holds exactly the new bytes, with nothing left from the longer old copy.
  EXPECT_EQ(got.readAll(), form);
  // The failed fetch left no file behind.
  EXPECT_FALSE(QFileInfo::exists(dir.filePath(u"FICHA_DE_PERSONAL.DOC"_s)));
}

// A form lands in place of whatever stands at its name once the teacher
// agrees (a filled-in copy kept under that name is not lost unasked), a link
// included, which is replaced, never written through; it takes the
// teacher's umask, or the permissions of the file it replaced.
TEST_F(Directory, AFormReplacesWhateverStandsAtItsNameNeverWritingThroughALink) {
  // dir holds the target path; home is a second scratch folder handed to overEveryStanding.
  QTemporaryDir dir, home;
  ASSERT_TRUE(dir.isValid() && home.isValid());
  const QByteArray form = "%PDF-1.4 formulario de licencia";
  ASSERT_TRUE(server().insert(u"archivos"_s, {u"nombre"_s, u"archivo"_s, u"tamano"_s, u"fecha"_s, u"hora"_s},
                              {u"MATERNIDAD.PDF"_s, form, form.size(), QDate(2026, 3, 1), u"10:00:00"_s}));
  const QString there = dir.path() + u"/MATERNIDAD.PDF"_s;
  // A 077 umask for this test makes the mode of a newly created file easy to tell apart from a
  // copied one.
  const testsupport::UserUmask umask(077);
  // Calls the body once for each kind of entry planted at the target. The Attempt says whether the
  // question is asked, how it is answered, and whether the download is agreed to and written.
  testsupport::overEveryStanding(there, home.path(), form, [&](const testsupport::Attempt& a) {
    user_->onDialog(u"FORMULARIOS"_s, [&](DialogDriver& d) {
      user_->answerFile(dir.path());
      // The replace question appears only when something already stands at the name.
      if (a.asks)
        user_->expectBox({.kind = Box::NoYes,
                          .text = u"El archivo '"_s + there + u"' ya existe, desea reemplazarlo?"_s,
                          .answer = a.answer});
      if (a.agreed) user_->expectBox({.kind = Box::Run, .text = u"Aguarde... Descargando archivo del Sistema!"_s});
      // An agreed download ends either in success, when written, or in the stop box, when not
      // written; a refusal shows neither.
      if (a.written)
        user_->expectBox({.kind = Box::Info, .text = u"El archivo ha sido descargado exitósamente en "_s + dir.path()});
      else if (a.agreed)
        user_->expectBox({.kind = Box::Stop,
                          .text = u"No pudo descargarse el Archivo 'MATERNIDAD.PDF', el Sistema se detendrá..."_s});
      d.press(115);
      d.press(111);
    });
    staff::FORMULARIOS();
    user_->verifyDone();
    // (One written over a file keeps that file's: expectReplaced() checks.)
    if (a.written && a.planted.kind() != testsupport::Standing::File) {
      // Masking with 07777 drops the file-type bits, so only the permission and special bits are
      // compared with the mode the umask gives.
      EXPECT_EQ(testsupport::modeOf(there) & 07777, umask.document());
    }
  });
}

TEST_F(Directory, AboutBoxShowsTheMakerFromSettingsAndMailsTheContact) {
  const std::pair<const char*, QString> values[] = {
      {"QUELVAR_ABOUT_NAME", u"Cooperativa de Software Escolar"_s},
      {"QUELVAR_ABOUT_PRINCIPALS", u"A. Quiroga - B. Sosa"_s},
      {"QUELVAR_ABOUT_ADDRESS", u"Calle Falsa 123"_s},
      {"QUELVAR_ABOUT_TOWN", u"Río Cuarto - Córdoba"_s},
      {"QUELVAR_CONTACT_ADDRESS", u"soporte@escuela.example"_s},
  };
  // The about texts come from the environment, and only reloadSettings makes the new values
  // visible.
  for (const auto& [name, value] : values) qputenv(name, value.toUtf8());
  kit::os::reloadSettings();
  QList<QUrl> opened;
  // Replaces the URL opener so that clicking the link records the URL instead of launching a mail
  // client; returning true reports the open as done.
  kit::gui::setUrlOpener([&](const QUrl& url) {
    opened << url;
    return true;
  });
  user_->onDialog(u"ACERCA"_s, [&](DialogDriver& d) {
    EXPECT_EQ(d.dialog().windowTitle(), u"Acerca de Quelvar Aula..."_s);
    // Labels 11 to 14 show the first four settings in order; the contact address is not shown as a
    // label.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(d.control<QLabel>(11 + i)->text(), values[i].second);
    EXPECT_EQ(d.control<QLabel>(16)->text(), staff::toolsLine());
    // The link text is fixed and does not depend on the contact setting.
    EXPECT_EQ(d.control<QLabel>(112)->text(), u"Enviar e-mail a TOVARK"_s);
    // Clicking the link opens one mailto URL built from the contact address.
    d.click(112);
    d.press(111);
  });
  staff::ACERCA();
  user_->verifyDone();
  // The opener and environment are restored before the ASSERT below. A failing ASSERT returns at
  // once, which would otherwise leave them set for later tests.
  kit::gui::setUrlOpener({});
  for (const auto& [name, value] : values) qunsetenv(name);
  kit::os::reloadSettings();
  ASSERT_EQ(opened.size(), 1);
  EXPECT_EQ(opened[0].scheme(), u"mailto"_s);
  EXPECT_EQ(opened[0].path(), u"soporte@escuela.example"_s);
}

}  // namespace
}  // namespace signintest
