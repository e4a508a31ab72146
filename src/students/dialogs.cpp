/*
 * Provides the student form's secondary dialogs: a photo from a file or a webcam, a vaccine
 * checklist, adding, deleting, changing and downloading attached documents, and the
 * division-change choice. Each dialog works on a copy or a local value and writes to the caller's
 * data only when accepted, so cancelling leaves the caller's list, vector or Ficha as it was.
 * Files are read whole through kit::os::readUpload. Documents are kept zipped in
 * Document::archive, packed by GRABADOCUMENTACION and unpacked by DECARGAR_ARCHIVO. Webcam stills
 * go to the temporary folder, and their paths are added to the caller's files list.
 */
#include "students/dialogs.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QImage>
#include <QPointer>
#include <QMenuBar>
#include <QTemporaryFile>

#include "kit/db/server.h"
#include "kit/gui/camera.h"
#include "kit/gui/cursor.h"
#include "kit/gui/desktop.h"
#include "kit/gui/dialog.h"
#include "kit/gui/grid.h"
#include "kit/gui/messages.h"
#include "kit/os/process.h"
#include "kit/os/files.h"
#include "kit/os/upload.h"
#include "kit/zip/zip.h"
#include "shell/inactivity.h"
#include "students/plans.h"

namespace students {

namespace {

const QString kCaption = QStringLiteral("Atención");

// The name of a chosen file as it is stored: without its folder, with every
// character Windows-1252 cannot hold as "_".
QString storedName(const QString& path) { return kit::zip::cp1252Safe(QFileInfo(path).fileName()); }

// The photo being chosen, shown in the dialog's image.
struct PhotoChoice {
  QString& path;
  kit::gui::Image* image;
  QStringList& files;
  void show(const QString& p) {
    path = p;
    showPhoto(image, p);
    image->update();
  }
};

// BUSCARFOTO: a JPG file becomes the photo.
void BUSCARFOTO(PhotoChoice& choice) {
  const QString path =
      kit::gui::chooseFileToOpen(QStringLiteral("Seleccionar Fotografía"), QStringLiteral("Archivos JPG (*.jpg) | *.jpg"));
  if (path.isEmpty()) return;
  // Read as the save will read it: whole and within the limit, and a picture.
  QByteArray content;
  switch (kit::os::readUpload(path, content)) {
    case kit::os::UploadRead::TooLarge:
      kit::gui::MsgStop(QStringLiteral("La Fotografía seleccionada ocupa 32 MB o más, no puede guardarse..."), kCaption);
      return;
    case kit::os::UploadRead::Unreadable:
      kit::gui::MsgStop(QStringLiteral("No pudo leerse el Archivo seleccionado..."), kCaption);
      return;
    case kit::os::UploadRead::Read: break;
  }
  // Any content Qt can decode as an image passes this check, whatever its extension.
  if (QImage::fromData(content).isNull()) {
    kit::gui::MsgStop(QStringLiteral("El Archivo seleccionado no es una Fotografía (JPG), no puede utilizarse..."),
                      kCaption);
    return;
  }
  choice.show(path);
}

// The camera's still as a JPG of the private temporary folder; empty when it
// could not be written.
QString savedPicture(const QImage& image, QStringList& files) {
  const QString folder = kit::os::tempFolder();
  if (image.isNull() || folder.isEmpty()) return {};
  QTemporaryFile file(folder + QStringLiteral("/AUX-XXXXXX.JPG"));
  file.setAutoRemove(false);
  if (!file.open()) return {};
  const QString path = file.fileName();
  files << path;
  if (!image.save(&file, "JPG") || !file.flush()) return {};
  return path;
}

const QString kNoCamera = QStringLiteral("No se encontró un dispositivo de captura (WebCam) disponible...");

// CAPTURA: the webcam window beside the photo dialog; taking the picture
// makes it the photo and closes the window.
void CAPTURA(QWidget* parent, PhotoChoice& choice) {
  // Returns at once: the window is not modal, deletes itself on close, and the photo changes
  // later, in the capture callback.
  std::shared_ptr<kit::gui::Camera> camera = kit::gui::openCamera();
  if (!camera) {
    kit::gui::MsgStop(kNoCamera, kCaption);
    return;
  }
  auto* window = new kit::gui::Window(QString(), parent);
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->setObjectName(QStringLiteral("CAPTURA"));
  window->setWindowTitle(QStringLiteral("Capturar Fotografía"));
  window->setCentered(true);
  window->resize(540, 460);
  auto* menuBar = new QMenuBar(window);
  QMenu* menu = menuBar->addMenu(QStringLiteral("&Opciones"));
  QAction* startAction = menu->addAction(QStringLiteral("Iniciar Dispositivo de Captura..."));
  QAction* stopAction = menu->addAction(QStringLiteral("Parar Dispositivo de Captura..."));
  menu->addSeparator();
  QAction* takeAction = menu->addAction(QStringLiteral("Capturar Fotografía..."));
  menu->addSeparator();
  QAction* quitAction = menu->addAction(QStringLiteral("Salir"));
  QWidget* view = camera->createView(window);
  view->setGeometry(30, 30, 480, 360);
  view->setObjectName(QStringLiteral("c100"));
  auto* take = new kit::gui::Button(window);
  take->setObjectName(QStringLiteral("c101"));
  take->setCaption(QStringLiteral("Capturar Fotografía"));
  take->setGeometry(145, 405, 250, 33);
  // Start is enabled only while the camera is off; stop and both capture controls only while it is
  // on.
  auto states = [=] {
    const bool on = camera->isActive();
    startAction->setEnabled(!on);
    stopAction->setEnabled(on);
    takeAction->setEnabled(on);
    take->setEnabled(on);
  };
  auto connectCamera = [=] {
    if (!camera->start()) kit::gui::MsgStop(kNoCamera, kCaption);
    states();
  };
  QObject::connect(startAction, &QAction::triggered, window, connectCamera);
  QObject::connect(stopAction, &QAction::triggered, window, [=] {
    camera->stop();
    states();
  });
  // Closing the window by any route stops the camera.
  QObject::connect(window, &kit::gui::Window::closed, window, [=] { camera->stop(); });
  // The capture callback can run after the window has closed and been deleted; the QPointer is
  // then null, and the close is skipped.
  QPointer<kit::gui::Window> alive(window);
  auto takePicture = [=, &choice] {
    camera->capture([=, &choice](const QImage& image) {
      const QString path = savedPicture(image, choice.files);
      // A still that could not be saved leaves the photo as it was, but the window still closes.
      if (!path.isEmpty()) choice.show(path);
      if (alive) alive->close();
    });
  };
  QObject::connect(takeAction, &QAction::triggered, window, takePicture);
  take->onClick(takePicture);
  QObject::connect(quitAction, &QAction::triggered, window, &QWidget::close);
  // The camera starts as soon as the window opens; a start failure shows the message and leaves
  // only the start action enabled.
  connectCamera();
  window->show();
}

}  // namespace

void showPhoto(kit::gui::Image* image, const QString& path) {
  // An empty path clears the picture.
  if (path.isEmpty())
    image->clear();
  else
    image->setImageFile(path);
}

void FOTOGRAFIA(QString& photo, const QString& word, QStringList& files) {
  const QString before = photo;
  QString path = photo;
  kit::gui::Dialog dialog(QStringLiteral("FOTOS"));
  dialog.setTitle(u"Fotografía del " + word);
  kit::gui::Image* image = dialog.image(100);
  image->setScaled(true);
  PhotoChoice choice{path, image, files};
  choice.show(path);
  bool accepted = false;
  dialog.onButton(101, [&] {
    if (shell::CLICK()) CAPTURA(&dialog, choice);
  });
  dialog.onButton(102, [&] {
    if (shell::CLICK()) BUSCARFOTO(choice);
  });
  // Accept runs without the shell::CLICK() check that the other buttons use.
  dialog.onButton(103, [&] {
    accepted = true;
    dialog.accept();
  });
  dialog.onButton(104, [&] {
    if (shell::CLICK()) dialog.reject();
  });
  dialog.exec();
  // Accepted with path "C:/a.jpg" gives that path; accepted with a blank path gives an empty
  // string; any other close restores the photo as it was on entry.
  photo = accepted ? (path.trimmed().isEmpty() ? QString() : path) : before;
}

bool VACUNERO(QStringList& vaccines, const std::vector<CatalogueEntry>& catalogue) {
  // Ticks toggle codes in copy; the caller's list changes only on accept.
  QStringList copy = vaccines;
  kit::gui::Dialog dialog(QStringLiteral("VACUNAS"));
  dialog.setTitle(QStringLiteral("Seleccione vacunas"));
  kit::gui::Grid* grid = dialog.grid(100);
  // Codes are trimmed before they are compared or stored.
  auto code = [&catalogue](int r) { return catalogue[size_t(r)].code.trimmed(); };
  std::vector<kit::gui::Column> cols(3);
  cols[0].kind = kit::gui::Column::Kind::Check;
  cols[0].width = 30;
  cols[0].align = Qt::AlignCenter;
  cols[0].checked = [&](int r) { return copy.contains(code(r)); };
  cols[0].background = [](int) { return QColor(255, 255, 255); };
  // removeAll also drops duplicates of the code already in the list.
  cols[0].click = [&](int r) {
    if (copy.contains(code(r)))
      copy.removeAll(code(r));
    else
      copy << code(r);
  };
  cols[1].header = QStringLiteral("Código");
  cols[1].width = 80;
  cols[1].align = Qt::AlignCenter;
  cols[1].text = [&](int r) { return catalogue[size_t(r)].code; };
  cols[2].header = QStringLiteral("Descripción");
  cols[2].width = 220;
  cols[2].text = [&](int r) { return catalogue[size_t(r)].label; };
  grid->setColumns(std::move(cols));
  grid->setTextColor(QColor(0, 0, 0));
  grid->setSelectionColors(QColor(0, 0, 0), QColor(192, 192, 192));
  grid->setRowColors(QColor(255, 255, 255), QColor(255, 255, 255));
  grid->setRowCount(int(catalogue.size()));
  // Column 3 gets the grid's width less 30, 80 and 4, but at least 220; a 400-wide grid gives 286.
  grid->setColumnWidth(3, qMax(220, grid->width() - 30 - 80 - 4));
  bool accepted = false;
  dialog.onButton(101, [&] {
    accepted = true;
    dialog.accept();
  });
  dialog.onButton(102, [&] {
    if (shell::CLICK()) dialog.reject();
  });
  dialog.exec();
  if (accepted) vaccines = copy;
  return accepted;
}

bool GRABADOCUMENTACION(std::vector<Document>& documents, int selected, QChar mode, const QString& description,
                        const QString& file) {
  if (description.trimmed().isEmpty()) {
    kit::gui::MsgStop(QStringLiteral("El nombre de lA documentación no puede estar en blanco..."), kCaption);
    return false;
  }
  const QString path = file.trimmed();
  // Only A needs an existing file; M without a file keeps the stored archive.
  if (mode == u'A' && (path.isEmpty() || !QFileInfo(path).isFile())) {
    kit::gui::MsgStop(QStringLiteral("No existe el Archivo seleccionado..."), kCaption);
    return false;
  }
  QByteArray archive;
  // B never reads a file, and an empty path reads nothing, which leaves archive empty.
  if (!path.isEmpty() && mode != u'B') {
    // Read whole or refused: a read that fails part-way stores nothing.
    QByteArray content;
    switch (kit::os::readUpload(path, content)) {
      case kit::os::UploadRead::TooLarge:
        kit::gui::MsgStop(QStringLiteral("El Archivo seleccionado ocupa 32 MB o más, no puede guardarse..."), kCaption);
        return false;
      case kit::os::UploadRead::Unreadable:
        kit::gui::MsgStop(QStringLiteral("No pudo leerse el Archivo seleccionado..."), kCaption);
        return false;
      case kit::os::UploadRead::Read: break;
    }
    // The content is zipped under its stored name; an empty result counts as a failed read.
    archive = kit::zip::pack(storedName(path), content);
    if (archive.isEmpty()) {
      kit::gui::MsgStop(QStringLiteral("No pudo leerse el Archivo seleccionado..."), kCaption);
      return false;
    }
  }
  const bool inRange = selected >= 0 && selected < int(documents.size());
  switch (mode.unicode()) {
    case u'A':
      // When noDocuments reports the list as holding none, it is cleared first, so the new
      // document becomes the only entry.
      if (noDocuments(documents)) documents.clear();
      documents.push_back({description.trimmed(), storedName(path), archive, 0});
      return true;
    case u'B':
      // A selected index outside the vector fails B and M without a message.
      if (!inRange) return false;
      documents.erase(documents.begin() + selected);
      return true;
    case u'M': {
      if (!inRange) return false;
      Document& d = documents[size_t(selected)];
      d.description = description.trimmed();
      // Without a new file the stored archive stays.
      if (!path.isEmpty()) {
        d.fileName = storedName(path);
        d.archive = archive;
      }
      return true;
    }
    default: return false;
  }
}

// Returns false when the folder chooser is cancelled, when replacing is declined, or when
// unpacking or writing fails.
bool DECARGAR_ARCHIVO(const Document& document) {
  const QString folder = kit::gui::chooseFolder(QStringLiteral("Seleccione un destino para descargar el archivo"));
  if (folder.isEmpty()) return false;
  // The stored name is the database's: a hidden or unplain one is written
  // under a plain name, inside the chosen folder.
  const QString target = QDir::fromNativeSeparators(folder) + u'/' + kit::os::plainFileName(document.fileName);
  auto failed = [&] {
    kit::gui::MsgStop(u"Error al descargar el archivo " + target, kCaption);
    return false;
  };
  if (!kit::gui::askToReplace(target)) return false;
  {
    kit::gui::WaitCursor wait;
    const kit::zip::Unpacked u = kit::zip::unpackFirst(document.archive);
    // Written whole or not at all, in place of whatever stood there (a link
    // is replaced, never written through).
    if (!u.ok() || !kit::os::replaceFile(target, u.content)) {
      // The cursor is restored before the message, while the wait cursor's scope is still open.
      kit::gui::restoreCursor();
      return failed();
    }
  }
  kit::gui::MsgInfo(u"El archivo seleccionado ha sido grabado en: \r\n" + target, QStringLiteral("Información"));
  return true;
}

bool DOCUMENTAL(QChar mode, std::vector<Document>& documents, int selected) {
  // Every mode but A needs a valid selected document.
  if (mode != u'A' && (noDocuments(documents) || selected < 0 || selected >= int(documents.size()))) return false;
  const Document* current = mode == u'A' ? nullptr : &documents[size_t(selected)];
  QString file = current ? current->fileName : QString();
  QString chosen;  // the path chosen with "Examinar"
  kit::gui::Dialog dialog(QStringLiteral("DOCU_ALUMNOS"));
  const char* titles[] = {"Alta de Documentación", "Baja de Documentación", "Modificación de Documentación",
                          "Consulta de Documentación"};
  // Any mode other than A, B or M uses the fourth title, the consult one.
  const int m = mode == u'A' ? 0 : mode == u'B' ? 1 : mode == u'M' ? 2 : 3;
  dialog.setTitle(QString::fromUtf8(titles[m]));
  kit::gui::Entry* description = dialog.entry(101);
  kit::gui::Label* fileText = dialog.label(102);
  fileText->setColor(QColor(0, 0, 255));
  description->setValue(current ? current->description : QString());
  description->setReadOnly(mode == u'B' || mode == u'C');
  fileText->setText(file);
  dialog.button(105)->setCaption(mode == u'B' ? QStringLiteral("Borrar") : QStringLiteral("Grabar"));
  // Browse is shown only for A and M, download for every mode but A, and save for every mode but
  // C.
  dialog.button(103)->setVisible(mode == u'A' || mode == u'M');
  dialog.button(104)->setVisible(mode != u'A');
  dialog.button(105)->setVisible(mode != u'C');
  bool changed = false;
  dialog.onButton(103, [&] {
    const QString path = kit::gui::chooseFileToOpen(QStringLiteral("Seleccione Archivo"),
                                                    QStringLiteral("Archivos (*.*) | *.*"));
    if (path.isEmpty()) return;
    chosen = path;
    fileText->setText(QDir::fromNativeSeparators(path));
  });
  dialog.onButton(104, [&] {
    if (current) DECARGAR_ARCHIVO(*current);
  });
  dialog.onButton(105, [&] {
    // chosen, not the stored name, is passed. M without Browse keeps the old archive, and A
    // without Browse is refused because its path is empty.
    if (GRABADOCUMENTACION(documents, selected, mode, description->value(), chosen)) {
      changed = true;
      dialog.accept();
    } else {
      description->setFocus();
    }
  });
  dialog.onButton(106, [&] { dialog.reject(); });
  dialog.exec();
  return changed;
}

// Offers the courses returned by the query and, on confirm, writes the chosen course, date and
// alternatives into f. Returns true only on confirm.
bool CAMBIODIVISION(kit::db::Server& server, Ficha& f, const QString& school, const QString& currentCourse,
                    const kit::db::Record& student, const kit::db::Record& level, const QString& listCourse) {
  using kit::db::sqlLiteral;
  struct Course {
    QString key, plan;
  };
  std::vector<Course> courses;
  // Rows must have code listCourse, actual '1', and a code starting with the current course's
  // year, so the list holds at most the rows of that one code.
  auto q = server.query(u"SELECT codigo,plan,actual FROM cursos WHERE colegio=" + sqlLiteral(school) +
                        u" AND LEFT(codigo,2)=" + sqlLiteral(CourseKey(currentCourse).year()) + u" AND codigo=" +
                        sqlLiteral(listCourse) + u" AND actual='1' ORDER BY codigo");
  for (q->first(); q->ok() && !q->isEmpty() && !q->eof(); q->next())
    courses.push_back({q->value(QStringLiteral("codigo")).toString(), q->value(QStringLiteral("plan")).toString()});
  QStringList labels;
  int start = 0;
  // Preselects the pending new course when one is set, otherwise the current course.
  const QString wanted = f.newCourse.trimmed().isEmpty() ? currentCourse : f.newCourse;
  for (size_t i = 0; i < courses.size(); ++i) {
    labels << CourseKey(courses[i].key).label();
    // start is 1-based; when nothing matches it falls back to 1 while the list is not empty, and
    // stays 0 for an empty list.
    if (courses[i].key.trimmed() == wanted.trimmed()) start = int(i) + 1;
  }
  if (start == 0 && !courses.empty()) start = 1;

  // The gradient is on only while the dialog is built.
  kit::gui::setDialogGradient(true);
  kit::gui::Dialog dialog(QStringLiteral("CAMBIODIVISION"));
  kit::gui::setDialogGradient(false);
  dialog.setTitle(QStringLiteral("Cambio de División?"));
  kit::gui::RadioGroup* answer = dialog.radios({101, 102});
  kit::gui::Combo* combo = dialog.combo(103);
  kit::gui::CheckBox* alternatives = dialog.checkBox(104);
  kit::gui::DateField* date = dialog.dateField(105);
  Ficha values = f;
  answer->setValue(values.divisionChange);
  combo->setItems(labels, start);
  date->setDate(values.changeDate);
  const QDate fecing = student.value(QStringLiteral("fecing")).toDate();
  const QDate final = level.value(QStringLiteral("final")).toDate();
  // The date must be valid, later than the entry date and earlier than the level's final date; a
  // bound that is not a valid date is not checked.
  date->setCheck([date, fecing, final] {
    const QDate d = date->date();
    if (d.isValid() && (!fecing.isValid() || d > fecing) && (!final.isValid() || d < final)) return true;
    kit::gui::MsgStop(QStringLiteral("La fecha de Cambio de División es incorrecta..."), kCaption);
    return false;
  });
  auto chosen = [&]() -> const Course* {
    const int p = combo->position();
    // The combo position is 1-based: 1 maps to courses[0], and 0 or anything past the end gives
    // none.
    return p >= 1 && p <= int(courses.size()) ? &courses[size_t(p - 1)] : nullptr;
  };
  auto courseChanged = [&] {
    const Course* c = chosen();
    // Alternatives are looked up only for a chosen course; the checkbox is ticked and enabled only
    // when some are found.
    values.newAlternatives = c && BUSCALTERN(server, school, c->plan, true);
    alternatives->setChecked(values.newAlternatives);
    alternatives->setEnabled(values.newAlternatives);
  };
  // With one course or none, nothing can be changed. Confirm needs answer 2 and a chosen course
  // different from currentCourse.
  auto rules = [&] {
    answer->setEnabled(courses.size() > 1);
    const bool open = answer->value() == 2 && courses.size() > 1;
    combo->setEnabled(open);
    date->setEnabled(open);
    const Course* c = chosen();
    dialog.button(106)->setEnabled(open && c && c->key.trimmed() != currentCourse.trimmed());
  };
  answer->onChange(rules);
  combo->onChange([&] {
    courseChanged();
    rules();
  });
  // Applies the starting selection before the dialog shows.
  courseChanged();
  rules();
  bool confirmed = false;
  dialog.onButton(106, [&] {
    const Course* c = chosen();
    if (!c) return;
    values.divisionChange = 2;
    values.newCourse = c->key;
    values.changeDate = date->date();
    values.newAlternatives = alternatives->isChecked();
    confirmed = true;
    dialog.accept();
  });
  bool leftWithSalir = false;
  dialog.onButton(107, [&] {
    leftWithSalir = true;
    dialog.reject();
  });
  dialog.exec();
  // Confirm copies the four edited fields. Salir resets to no change on the current course and
  // clears status. Closing any other way leaves f untouched.
  if (confirmed) {
    f.divisionChange = values.divisionChange;
    f.newCourse = values.newCourse;
    f.changeDate = values.changeDate;
    f.newAlternatives = values.newAlternatives;
  } else if (leftWithSalir) {
    f.divisionChange = 1;
    f.newCourse = currentCourse;
    f.newAlternatives = false;
    f.status.clear();
  }
  return confirmed;
}

}  // namespace students
