// The form's smaller dialogs on the offscreen platform: vaccines and documents.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <QMenu>
#include <QMenuBar>

#include "fake_camera.h"
#include "fixture.h"
#include "pictures.h"
#include "standing.h"
#include "kit/gui/dialog.h"
#include "kit/gui/grid.h"
#include "kit/os/upload.h"
#include "kit/zip/zip.h"
#include "shell/state.h"
#include "students/dialogs.h"
#include "students/students.h"

using testsupport::Answer;
using testsupport::Box;
using testsupport::DialogDriver;
using testsupport::ScriptedUser;
using namespace students;

namespace {

// Builds on studenttest::DemoTest and adds a temporary folder for files the tests write and read
// back. QTemporaryDir removes that folder when the fixture is destroyed, so no written file
// outlives its test.
class Dialogs : public studenttest::DemoTest {
 protected:
  // A failed open is only a non-fatal expectation. The returned path is produced either way, so
  // the test goes on and fails later on its own checks.
  QString write(const QString& name, const QByteArray& bytes) {
    const QString path = dir_.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }
  // An unreadable file gives an empty array. A comparison with the expected bytes then fails
  // instead of aborting the test.
  QByteArray read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  QTemporaryDir dir_;
};

// A left click on the check cell of a row.
void tick(kit::gui::Grid* grid, int row) {
  QWidget* viewport = grid->view()->viewport();
  // cellRect's centre is mapped from global coordinates into the viewport's coordinates. The click
  // is then sent to the viewport, which is where the grid view takes mouse input.
  const QPoint at = viewport->mapFromGlobal(grid->cellRect(row, 1).center());
  QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
}

// Runs VACUNERO twice on the same list. A dialog closed with control 102 must return false and
// leave the list untouched even after rows were ticked. One closed with control 101 must return
// true and apply the ticks.
TEST_F(Dialogs, VaccinesChangeOnlyWhenAccepted) {
  const std::vector<CatalogueEntry> catalogue = readCatalogues(shell::OSERVER(), QStringLiteral("0001")).vaccines;
  // Row order follows the catalogue: 0 BCG, 1 DTP, 2 HEPB, 3 IPV, 4 SRP.
  ASSERT_EQ(catalogue.size(), 5u);  // BCG DTP HEPB IPV SRP
  QStringList vaccines = {QStringLiteral("DTP"), QStringLiteral("XYZ")};
  ScriptedUser user;
  user.onDialog(QStringLiteral("VACUNAS"), [&](DialogDriver& d) {
    EXPECT_EQ(d.dialog().windowTitle(), QStringLiteral("Seleccione vacunas"));
    kit::gui::Grid* grid = d.control<kit::gui::Grid>(100);
    EXPECT_EQ(grid->cellText(2, 2), QStringLiteral("HEPB"));
    // Row 1 (DTP) starts ticked because "DTP" is in the list. "XYZ" has no row at all.
    EXPECT_TRUE(grid->column(1).checked(1));
    for (int r : {0, 2, 3}) tick(grid, r);
    EXPECT_TRUE(grid->column(1).checked(0));
    d.press(102);
  });
  EXPECT_FALSE(VACUNERO(vaccines, catalogue));
  EXPECT_EQ(vaccines, (QStringList{QStringLiteral("DTP"), QStringLiteral("XYZ")}));
  user.onDialog(QStringLiteral("VACUNAS"), [&](DialogDriver& d) {
    kit::gui::Grid* grid = d.control<kit::gui::Grid>(100);
    tick(grid, 4);
    tick(grid, 1);  // untick
    tick(grid, 0);
    d.press(101);
  });
  // Tracing the second round from {DTP, XYZ}: ticking row 4 adds SRP, unticking row 1 drops DTP,
  // and ticking row 0 adds BCG. The result is {XYZ, SRP, BCG}, with the unknown code kept ahead of
  // the ticked ones.
  EXPECT_TRUE(VACUNERO(vaccines, catalogue));
  // In the order ticked; a code the catalogue lacks stays.
  EXPECT_EQ(vaccines, (QStringList{QStringLiteral("XYZ"), QStringLiteral("SRP"), QStringLiteral("BCG")}));
}

// Drives DOCUMENTAL through add (A), modify (M) and delete (B) on one list, and finishes with
// every mode on the emptied list.
TEST_F(Dialogs, DocumentsAddDeleteAndModifyTheList) {
  // The name holds an ñ and a check mark. After adding, fileName is "constancia ñ_.txt", so the
  // check mark becomes an underscore and the ñ stays.
  const QString file = write(QStringLiteral("constancia ñ✓.txt"), QByteArrayLiteral("alumno regular"));
  // The list starts with one blank Document at index 0. Adding fills that slot, so the size stays
  // 1.
  std::vector<Document> docs = {Document{}};
  ScriptedUser user;
  // Add: a blank description and a missing file are refused; then the entry replaces the blank one.
  user.onDialog(QStringLiteral("DOCU_ALUMNOS"), [&](DialogDriver& d) {
    EXPECT_EQ(d.dialog().windowTitle(), QStringLiteral("Alta de Documentación"));
    EXPECT_FALSE(d.control(104)->isVisibleTo(&d.dialog()));
    // The boxes are queued in the order they must appear. The first press of control 105 has a
    // description but no file, so it gets the missing-file box. The second has a file but the
    // description " ", which counts as blank.
    user.expectBox({.kind = Box::Stop, .text = QStringLiteral("No existe el Archivo seleccionado..."),
                    .caption = QStringLiteral("Atención")});
    d.retype(101, QStringLiteral("CONSTANCIA"));
    d.press(105);
    user.expectBox({.kind = Box::Stop, .text = QStringLiteral("El nombre de lA documentación no puede estar en blanco..."),
                    .caption = QStringLiteral("Atención")});
    d.retype(101, QStringLiteral(" "));
    // answerFile queues the path for the next file chooser. Pressing control 103 opens that
    // chooser, and label 102 then shows the full path.
    user.answerFile(file);
    d.press(103);
    EXPECT_EQ(d.control<kit::gui::Label>(102)->text(), file);
    d.press(105);
    d.retype(101, QStringLiteral("CONSTANCIA"));
    d.press(105);
  });
  EXPECT_TRUE(DOCUMENTAL(u'A', docs, 0));
  ASSERT_EQ(docs.size(), 1u);
  EXPECT_EQ(docs[0].description, QStringLiteral("CONSTANCIA"));
  EXPECT_EQ(docs[0].fileName, QStringLiteral("constancia ñ_.txt"));
  // The archive is a zip whose first entry holds the file's exact bytes.
  EXPECT_EQ(kit::zip::unpackFirst(docs[0].archive).content, QByteArrayLiteral("alumno regular"));
  // Modify without a new file: only the description changes.
  const QByteArray archive = docs[0].archive;
  docs[0].rowId = 41;
  user.onDialog(QStringLiteral("DOCU_ALUMNOS"), [&](DialogDriver& d) {
    EXPECT_EQ(d.dialog().windowTitle(), QStringLiteral("Modificación de Documentación"));
    d.retype(101, QStringLiteral("CONSTANCIA 2026"));
    d.press(105);
  });
  EXPECT_TRUE(DOCUMENTAL(u'M', docs, 0));
  // The Document is compared whole in field order: description, fileName, archive, rowId.
  EXPECT_EQ(docs[0], (Document{QStringLiteral("CONSTANCIA 2026"), QStringLiteral("constancia ñ_.txt"), archive, 41}));
  // Delete the last entry: the description cannot change and "Examinar" is hidden.
  user.onDialog(QStringLiteral("DOCU_ALUMNOS"), [&](DialogDriver& d) {
    EXPECT_EQ(d.dialog().windowTitle(), QStringLiteral("Baja de Documentación"));
    EXPECT_TRUE(d.control<kit::gui::Entry>(101)->isReadOnly());
    EXPECT_FALSE(d.control(103)->isVisibleTo(&d.dialog()));
    EXPECT_EQ(d.control<kit::gui::Button>(105)->text(), QStringLiteral("Borrar"));
    d.press(105);
  });
  EXPECT_TRUE(DOCUMENTAL(u'B', docs, 0));
  // Deleting the only entry leaves the vector empty, with no blank placeholder put back.
  EXPECT_TRUE(docs.empty());
  // Nothing to delete, modify or view on an empty list: no dialog.
  for (QChar mode : {u'B', u'M', u'C'}) EXPECT_FALSE(DOCUMENTAL(mode, docs, 0));
}

TEST_F(Dialogs, DownloadWritesTheExactBytesOrNothing) {
  QTemporaryDir target;
  const QString folder = QDir::fromNativeSeparators(target.path());
  // The explicit length of 18 keeps the embedded zero byte, which a plain C-string constructor
  // would cut off.
  const QByteArray bytes("%PDF-1.4 \x00\x01\xff fin", 18);
  struct Case {
    const char* name;
    QString stored;    // the stored file name
    QByteArray archive;
    QString written;   // the file that must hold the bytes; empty: none written
  };
  const std::vector<Case> cases = {
      {"a plain name", QStringLiteral("PASE.PDF"), kit::zip::pack(QStringLiteral("PASE.PDF"), bytes), QStringLiteral("PASE.PDF")},
      {"a hostile name stays in the folder", QStringLiteral("../../fuera.pdf"),
       kit::zip::pack(QStringLiteral("fuera.pdf"), bytes), QStringLiteral("fuera.pdf")},
      {"a corrupt archive", QStringLiteral("ROTO.PDF"), QByteArrayLiteral("PK\x03\x04 no es un zip"), QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedUser user;
    user.answerFile(folder);
    // The expected box text uses folder plus kit::os::plainFileName of the stored name. For
    // "../../fuera.pdf" that is folder/fuera.pdf, inside the chosen folder.
    const QString shown = folder + u'/' + kit::os::plainFileName(c.stored);
    // An empty written means DECARGAR_ARCHIVO must show the stop box and return false. Otherwise
    // it shows the information box and returns true.
    if (c.written.isEmpty())
      user.expectBox({.kind = Box::Stop, .text = u"Error al descargar el archivo " + shown});
    else
      user.expectBox({.kind = Box::Info, .text = u"El archivo seleccionado ha sido grabado en: \r\n" + shown,
                      .caption = QStringLiteral("Información")});
    EXPECT_EQ(DECARGAR_ARCHIVO({QStringLiteral("DOC"), c.stored, c.archive, 3}), !c.written.isEmpty());
    if (!c.written.isEmpty()) {
      EXPECT_EQ(read(folder + u'/' + c.written), bytes);
    }
  }
  // The folder holds only the two good downloads. The corrupt archive left no file named ROTO.PDF
  // behind.
  QStringList files = QDir(folder).entryList(QDir::Files);
  files.sort();
  EXPECT_EQ(files, (QStringList{QStringLiteral("PASE.PDF"), QStringLiteral("fuera.pdf")}));
  // This path is the parent of the temporary folder, where the hostile name would have landed if
  // its directory parts were kept.
  EXPECT_FALSE(QFile::exists(target.path() + QStringLiteral("/../fuera.pdf")));
  // An existing file is replaced only after "Si"; "No" is the default.
  ScriptedUser user;
  user.answerFile(folder);
  // The NoYes box is answered with its default, which declines. DECARGAR_ARCHIVO then returns
  // false and PASE.PDF keeps the first bytes, not "otro".
  user.expectBox({.kind = Box::NoYes, .answer = Answer::Default});
  EXPECT_FALSE(DECARGAR_ARCHIVO({QStringLiteral("DOC"), QStringLiteral("PASE.PDF"),
                                 kit::zip::pack(QStringLiteral("PASE.PDF"), QByteArrayLiteral("otro")), 3}));
  EXPECT_EQ(read(folder + QStringLiteral("/PASE.PDF")), bytes);
}

// From the document's own dialog ("Descargar el Archivo"), into the folder
// the teacher picks: the stored name (the database's) is written under a
// plain name, never hidden and never outside the folder, and whatever stands
// at that name is replaced once the teacher agrees, a link (dangling or not)
// included: the link itself is replaced, never written through.
TEST_F(Dialogs, ADownloadReplacesWhateverStandsAtItsNameAndNeverWritesThroughALink) {
  QTemporaryDir chosen, home;
  ASSERT_TRUE(chosen.isValid() && home.isValid());
  const QString folder = chosen.path();
  const QByteArray bytes("%PDF-1.4 constancia \x00\xff", 22);
  // Each pair gives a stored name and the name it must land under. A leading dot is dropped,
  // directory parts are dropped, CR and LF are removed, and ".." becomes "archivo".
  const struct {
    QString stored, lands;
  } names[] = {
      {QStringLiteral("PASE.PDF"), QStringLiteral("PASE.PDF")},
      {QStringLiteral(".bashrc"), QStringLiteral("bashrc")},
      {QStringLiteral("../.config/autostart/inicio.desktop"), QStringLiteral("inicio.desktop")},
      {QStringLiteral("nota\r\n.pdf"), QStringLiteral("nota.pdf")},
      {QStringLiteral(".."), QStringLiteral("archivo")},
  };
  for (const auto& n : names) {
    SCOPED_TRACE(n.stored.toStdString());
    const QString there = folder + u'/' + n.lands;
    // testsupport::overEveryStanding gets the landing path, the home folder and the bytes, and
    // hands each Attempt to the body. A fresh document list and ScriptedUser are built for every
    // Attempt, so no queued box carries over.
    testsupport::overEveryStanding(there, home.path(), bytes, [&](const testsupport::Attempt& a) {
      std::vector<Document> docs = {
          {QStringLiteral("CONSTANCIA"), n.stored, kit::zip::pack(QStringLiteral("constancia.pdf"), bytes), 7}};
      ScriptedUser user;
      user.onDialog(QStringLiteral("DOCU_ALUMNOS"), [&](DialogDriver& d) {
        EXPECT_EQ(d.dialog().windowTitle(), QStringLiteral("Consulta de Documentación"));
        user.answerFile(folder);
        // The replace question is queued only when the Attempt expects one. The information box
        // follows only a successful write, and the stop box only a failed write the user agreed
        // to. A declined question gets no further box.
        if (a.asks)
          user.expectBox({.kind = Box::NoYes,
                          .text = u"El archivo '" + there + u"' ya existe, desea reemplazarlo?",
                          .caption = QStringLiteral("Atención"),
                          .answer = a.answer});
        if (a.written)
          user.expectBox({.kind = Box::Info,
                          .text = u"El archivo seleccionado ha sido grabado en: \r\n" + there,
                          .caption = QStringLiteral("Información")});
        else if (a.agreed)
          user.expectBox({.kind = Box::Stop, .text = u"Error al descargar el archivo " + there,
                          .caption = QStringLiteral("Atención")});
        d.press(104);
        d.press(106);
      });
      // In mode C, DOCUMENTAL returns false even after a download. verifyDone then runs per
      // Attempt, so each one's queued script is checked on its own.
      EXPECT_FALSE(DOCUMENTAL(u'C', docs, 0));
      user.verifyDone();
    });
  }
}

// Registers handlers, then runs ALUMNOS(). In the form, page 6 of folder 1000 deletes the only
// document through a nested DOCU_ALUMNOS handler, and the form is saved after a YesNo box answered
// Yes. The database is then checked for the removed document row and an untouched photo row.
TEST_F(Dialogs, DeletingTheOnlyDocumentDisablesItsButtonsAndTheSaveRemovesTheRow) {
  ScriptedUser user;
  user.onDialog(QStringLiteral("FICHALUMNO"), [&](DialogDriver& d) {
    d.dialog().folder(1000)->setCurrentPage(6);
    DialogDriver p6 = d.page(1000, 6);
    EXPECT_TRUE(p6.control(102)->isEnabled());
    user.onDialog(QStringLiteral("DOCU_ALUMNOS"), [](DialogDriver& doc) {
      EXPECT_EQ(doc.control<kit::gui::Entry>(101)->value(), QStringLiteral("CONSTANCIA DE ALUMNO REGULAR"));
      doc.press(105);
    });
    p6.press(102);
    // Once the grid is empty, controls 102 and 103 on the page are disabled, so no delete or
    // further action can target a missing row.
    EXPECT_EQ(p6.control<kit::gui::Grid>(104)->rowCount(), 0);
    EXPECT_FALSE(p6.control(102)->isEnabled());
    EXPECT_FALSE(p6.control(103)->isEnabled());
    user.expectBox({.kind = Box::YesNo, .text = QStringLiteral("Desea grabar las Modificaciones realizadas al Alumno?"),
                    .answer = Answer::Yes});
    // Control 103 is pressed through a driver scoped to control 1001 of the form, not through the
    // page-6 driver.
    DialogDriver(d.dialog(), d.dialog().control(1001)).press(103);
  });
  user.onDialog(QStringLiteral("AM_ALUMNOS"), [&](DialogDriver& d) {
    kit::gui::Grid* list = d.control<kit::gui::Grid>(104);
    ASSERT_TRUE(list->locate([&](int r) { return list->cellText(r, 2) == u"PEREYRA, MILAGROS"; }));
    d.press(103);
    d.press(105);
  });
  ALUMNOS();
  EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM documentacion WHERE codigo='55459320'")), 0);
  // The photo was not changed, so it was not sent again.
  EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM fotos WHERE codigo='55459320'")), 1);
}

// The "Opciones" menu of the capture window: start, stop, take, quit.
std::vector<QAction*> captureMenu(kit::gui::Window& w) {
  // Takes the first menu of the window's menu bar and skips separators. A missing or empty menu
  // bar gives an empty vector, so the size assertion fails instead of indexing out of range.
  std::vector<QAction*> out;
  auto* bar = w.findChild<QMenuBar*>();
  if (!bar || bar->actions().isEmpty()) return out;
  for (QAction* a : bar->actions().first()->menu()->actions())
    if (!a->isSeparator()) out.push_back(a);
  return out;
}

TEST_F(Dialogs, PhotoFromTheCameraOrAFileAndSalirPutsBackThePath) {
  testsupport::FakeCameras cameras;
  const QString earlier = write(QStringLiteral("antes.jpg"), testsupport::smallJpeg());
  const QString chosen = write(QStringLiteral("nueva.jpg"), testsupport::smallJpeg());
  QStringList files;
  QString photo = earlier;
  ScriptedUser user;
  // The camera: the window's menu follows the connection; the picture becomes a JPG and the window closes.
  user.onDialog(QStringLiteral("FOTOS"), [&](DialogDriver& d) {
    EXPECT_EQ(d.dialog().windowTitle(), QStringLiteral("Fotografía del Alumnos"));
    EXPECT_EQ(testsupport::cutCaptions(d.dialog()), QStringList()) << "every caption shows whole";
    EXPECT_FALSE(d.control<kit::gui::Image>(100)->isEmpty());
    user.onWindow(QStringLiteral("CAPTURA"), [&](kit::gui::Window& w) {
      EXPECT_EQ(w.windowTitle(), QStringLiteral("Capturar Fotografía"));
      EXPECT_EQ(testsupport::cutCaptions(w), QStringList()) << "every caption shows whole";
      const auto menu = captureMenu(w);
      ASSERT_EQ(menu.size(), 4u);
      EXPECT_EQ(menu[0]->text(), QStringLiteral("Iniciar Dispositivo de Captura..."));
      // Collects the enabled state of the first three menu entries and of button 101. Connected,
      // only the first entry is off; stopped, only the first is on.
      auto states = [&] {
        return std::vector<bool>{menu[0]->isEnabled(), menu[1]->isEnabled(), menu[2]->isEnabled(),
                                 w.control<kit::gui::Button>(101)->isEnabled()};
      };
      EXPECT_EQ(states(), (std::vector<bool>{false, true, true, true}));
      menu[1]->trigger();  // stop
      EXPECT_EQ(states(), (std::vector<bool>{true, false, false, false}));
      menu[0]->trigger();  // start again
      EXPECT_EQ(states(), (std::vector<bool>{false, true, true, true}));
      // Clicking button 101 takes the picture. After that, the capture window must be closed or
      // hidden, as checked below.
      QTest::mouseClick(w.control<kit::gui::Button>(101), Qt::LeftButton);
    });
    d.press(101);
    QApplication::processEvents();
    EXPECT_TRUE(user.windows().contains(QStringLiteral("CAPTURA")));
    EXPECT_TRUE(d.dialog().findChildren<kit::gui::Window*>().isEmpty() ||
                !d.dialog().findChild<kit::gui::Window*>()->isVisible());
    d.press(103);
  });
  // Taking a picture replaces photo with a new path ending in ".JPG" and records that path in
  // files.
  FOTOGRAFIA(photo, QStringLiteral("Alumnos"), files);
  EXPECT_NE(photo, earlier);
  EXPECT_TRUE(photo.endsWith(QStringLiteral(".JPG")));
  EXPECT_EQ(files, QStringList{photo});
  QImage taken(photo, "JPG");
  ASSERT_FALSE(taken.isNull());
  EXPECT_EQ(taken.size(), testsupport::FakeCamera::picture().size());
  // The tolerance of 8 on the red channel allows for JPEG compression changing the pixel value.
  EXPECT_NEAR(QColor(taken.pixel(30, 20)).red(), 255, 8);
  // A file chosen, then "Salir": the path goes back.
  const QString taken1 = photo;
  user.onDialog(QStringLiteral("FOTOS"), [&](DialogDriver& d) {
    user.answerFile(chosen);
    // A file is chosen with control 102, but pressing 104 gives back the path from before the
    // dialog. Below, pressing 103 instead keeps the chosen file.
    d.press(102);
    d.press(104);
  });
  FOTOGRAFIA(photo, QStringLiteral("Alumnos"), files);
  EXPECT_EQ(photo, taken1);
  // A file chosen and accepted.
  user.onDialog(QStringLiteral("FOTOS"), [&](DialogDriver& d) {
    user.answerFile(chosen);
    d.press(102);
    d.press(103);
  });
  FOTOGRAFIA(photo, QStringLiteral("Alumnos"), files);
  EXPECT_EQ(photo, chosen);
}

// A chosen file is read whole or refused; a photo must be a picture.
TEST_F(Dialogs, ChosenFilesAreReadWholeAndAPhotoIsAPicture) {
  const QString text = write(QStringLiteral("notas.jpg"), QByteArrayLiteral("no es una imagen"));
  const QString broken = QStringLiteral("/proc/self/mem");  // opens, then every read fails
  const QString earlier = write(QStringLiteral("antes.jpg"), testsupport::smallJpeg());
  QStringList files;
  QString photo = earlier;
  ScriptedUser user;
  struct Case {
    QString file, box;
  } photos[] = {
      {text, QStringLiteral("El Archivo seleccionado no es una Fotografía (JPG), no puede utilizarse...")},
      {broken, QStringLiteral("No pudo leerse el Archivo seleccionado...")},
  };
  // For each bad file, the stop box must appear after choosing it. Accepting with 103 afterwards
  // still leaves photo on the earlier picture.
  for (const Case& c : photos) {
    SCOPED_TRACE(c.file.toStdString());
    user.onDialog(QStringLiteral("FOTOS"), [&](DialogDriver& d) {
      user.expectBox({.kind = Box::Stop, .text = c.box, .caption = QStringLiteral("Atención")});
      user.answerFile(c.file);
      d.press(102);
      d.press(103);
    });
    FOTOGRAFIA(photo, QStringLiteral("Alumnos"), files);
    EXPECT_EQ(photo, earlier);
    user.verifyDone();
  }
  // A document whose file cannot be read whole is not added.
  std::vector<Document> docs = {Document{}};
  user.expectBox({.kind = Box::Stop, .text = QStringLiteral("No pudo leerse el Archivo seleccionado..."),
                  .caption = QStringLiteral("Atención")});
  // GRABADOCUMENTACION is called directly in mode A with the unreadable file. It returns false and
  // leaves the single blank Document as it was.
  EXPECT_FALSE(GRABADOCUMENTACION(docs, 0, u'A', QStringLiteral("PARTIDA"), broken));
  EXPECT_EQ(docs, std::vector<Document>{Document{}});
}

TEST_F(Dialogs, NoCameraGivesTheStopBox) {
  // Constructed with false, the fake reports no camera. Pressing 101 then shows the stop box and
  // opens no capture window, so photo and files stay empty.
  testsupport::FakeCameras none(false);
  QStringList files;
  QString photo;
  ScriptedUser user;
  user.onDialog(QStringLiteral("FOTOS"), [&](DialogDriver& d) {
    user.expectBox({.kind = Box::Stop, .text = QStringLiteral("No se encontró un dispositivo de captura (WebCam) disponible..."),
                    .caption = QStringLiteral("Atención")});
    d.press(101);
    EXPECT_TRUE(user.windows().isEmpty());
    d.press(103);
  });
  FOTOGRAFIA(photo, QStringLiteral("Alumnos"), files);
  EXPECT_TRUE(photo.isEmpty());
  EXPECT_TRUE(files.isEmpty());
}

TEST_F(Dialogs, DivisionChangeOffersOnlyTheStudentsCourseSaysWhereItIsChangedAndNeverConfirms) {
  today(QDate::currentDate());
  kit::db::Server& server = shell::OSERVER();
  const kit::db::Record level = readLevel(server, QStringLiteral("0087"), u'M');
  auto student = server.query(QStringLiteral("SELECT * FROM alumnos WHERE colegio='0087' AND codigo='49301552'"));
  student->first();
  const QString course = QStringLiteral("0201M0003M00");
  struct Case {
    const char* name;
    bool inactive;
    int courses;
  };
  // The cases must run in this order, because the second one's UPDATE marks the course inactive
  // for the rest of the test. Combo 103 then offers one course in the first case and none in the
  // second.
  for (const Case& c : {Case{"the student's course", false, 1}, Case{"an inactive course", true, 0}}) {
    SCOPED_TRACE(c.name);
    if (c.inactive) db().exec(QStringLiteral("UPDATE cursos SET actual='0' WHERE colegio='0087' AND codigo='0201M0003M00'"));
    Ficha f;
    // Every field the dialog restores starts from a different value. This shows that leaving with
    // Salir sets divisionChange to 1, newCourse to the current course, newAlternatives to false
    // and status to empty.
    f.divisionChange = 2;
    f.newCourse = QStringLiteral("0101M0003M00");
    f.newAlternatives = true;
    f.status = QStringLiteral("CAMBIO");
    ScriptedUser user;
    QString why;  // the dialog says where the division is changed
    user.onDialog(QStringLiteral("CAMBIODIVISION"), [&](DialogDriver& d) {
      // Label 108 is read only if it exists and is visible. Otherwise why stays empty and the
      // "Matriculación" check fails.
      if (d.dialog().hasControl(108) && d.control(108)->isVisible()) why = d.control<QLabel>(108)->text();
      EXPECT_EQ(d.dialog().windowTitle(), QStringLiteral("Cambio de División?"));
      EXPECT_EQ(d.control<kit::gui::Combo>(103)->count(), c.courses);
      EXPECT_FALSE(d.control(101)->isEnabled());
      EXPECT_FALSE(d.control(103)->isEnabled());
      EXPECT_FALSE(d.control(105)->isEnabled());
      EXPECT_FALSE(d.control(106)->isEnabled());
      // The second year's plan has an alternative subject; with no course there is none.
      EXPECT_EQ(d.control(104)->isEnabled(), c.courses == 1);
      d.press(107);
    });
    // Pressing 107 (Salir) makes CAMBIODIVISION return false in both cases.
    EXPECT_FALSE(CAMBIODIVISION(server, f, QStringLiteral("0087"), course, student->record(), level, course));
    EXPECT_TRUE(why.contains(QStringLiteral("Matriculación"))) << why.toStdString();
    // "Salir" puts the values back.
    EXPECT_EQ(f.divisionChange, 1);
    EXPECT_EQ(f.newCourse, course);
    EXPECT_FALSE(f.newAlternatives);
    EXPECT_TRUE(f.status.isEmpty());
  }
}

}  // namespace
