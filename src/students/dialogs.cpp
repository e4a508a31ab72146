#include "students/dialogs.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QSaveFile>

#include "kit/gui/cursor.h"
#include "kit/gui/desktop.h"
#include "kit/gui/dialog.h"
#include "kit/gui/grid.h"
#include "kit/gui/messages.h"
#include "kit/os/upload.h"
#include "kit/zip/zip.h"
#include "shell/inactivity.h"

namespace students {

namespace {

const QString kCaption = QStringLiteral("Atención");

// The name of a chosen file as it is stored: without its folder, with every
// character Windows-1252 cannot hold as "_".
QString storedName(const QString& path) { return kit::zip::cp1252Safe(QFileInfo(path).fileName()); }

}  // namespace

bool VACUNERO(QStringList& vaccines, const std::vector<CatalogueEntry>& catalogue) {
  QStringList copy = vaccines;
  kit::gui::Dialog dialog(QStringLiteral("VACUNAS"));
  dialog.setTitle(QStringLiteral("Seleccione vacunas"));
  dialog.setDialogFont(QFont(QStringLiteral("Tahoma"), 11));
  kit::gui::Grid* grid = dialog.grid(100);
  auto code = [&catalogue](int r) { return catalogue[size_t(r)].code.trimmed(); };
  std::vector<kit::gui::Column> cols(3);
  cols[0].kind = kit::gui::Column::Kind::Check;
  cols[0].width = 30;
  cols[0].align = Qt::AlignCenter;
  cols[0].checked = [&](int r) { return copy.contains(code(r)); };
  cols[0].background = [](int) { return QColor(255, 255, 255); };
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
  if (mode == u'A' && (path.isEmpty() || !QFileInfo(path).isFile())) {
    kit::gui::MsgStop(QStringLiteral("No existe el Archivo seleccionado..."), kCaption);
    return false;
  }
  QByteArray archive;
  if (!path.isEmpty() && mode != u'B') {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
      kit::gui::MsgStop(QStringLiteral("No existe el Archivo seleccionado..."), kCaption);
      return false;
    }
    if (!kit::os::fitsUpload(f.size())) {
      kit::gui::MsgStop(QStringLiteral("El Archivo seleccionado ocupa 32 MB o más, no puede guardarse..."), kCaption);
      return false;
    }
    archive = kit::zip::pack(storedName(path), f.readAll());
    if (archive.isEmpty()) {
      kit::gui::MsgStop(QStringLiteral("No pudo leerse el Archivo seleccionado..."), kCaption);
      return false;
    }
  }
  const bool inRange = selected >= 0 && selected < int(documents.size());
  switch (mode.unicode()) {
    case u'A':
      if (noDocuments(documents)) documents.clear();
      documents.push_back({description.trimmed(), storedName(path), archive, 0});
      return true;
    case u'B':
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

bool DECARGAR_ARCHIVO(const Document& document) {
  const QString folder = kit::gui::chooseFolder(QStringLiteral("Seleccione un destino para descargar el archivo"),
                                                QDir::currentPath());
  if (folder.isEmpty()) return false;
  const QString name = kit::os::bareFileName(document.fileName);
  const QString target = QDir::fromNativeSeparators(folder) + u'/' + name;
  auto failed = [&] {
    kit::gui::MsgStop(u"Error al descargar el archivo " + target, kCaption);
    return false;
  };
  if (name.isEmpty()) return failed();
  if (QFileInfo::exists(target) &&
      !kit::gui::MsgYesNo(u"El archivo " + target + u" ya existe, desea reemplazarlo?", kCaption))
    return false;
  {
    kit::gui::WaitCursor wait;
    const kit::zip::Unpacked u = kit::zip::unpackFirst(document.archive);
    if (!u.ok()) {
      kit::gui::restoreCursor();
      return failed();
    }
    // Written whole or not at all: a failure leaves no partial file.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly) || out.write(u.content) != u.content.size() || !out.commit()) {
      out.cancelWriting();
      kit::gui::restoreCursor();
      return failed();
    }
  }
  kit::gui::MsgInfo(u"El archivo seleccionado ha sido grabado en: \r\n" + target, QStringLiteral("Información"));
  return true;
}

bool DOCUMENTAL(QChar mode, std::vector<Document>& documents, int selected) {
  if (mode != u'A' && (noDocuments(documents) || selected < 0 || selected >= int(documents.size()))) return false;
  const Document* current = mode == u'A' ? nullptr : &documents[size_t(selected)];
  QString file = current ? current->fileName : QString();
  QString chosen;  // the path chosen with "Examinar"
  kit::gui::Dialog dialog(QStringLiteral("DOCU_ALUMNOS"));
  const char* titles[] = {"Alta de Documentación", "Baja de Documentación", "Modificación de Documentación",
                          "Consulta de Documentación"};
  const int m = mode == u'A' ? 0 : mode == u'B' ? 1 : mode == u'M' ? 2 : 3;
  dialog.setTitle(QString::fromUtf8(titles[m]));
  kit::gui::Entry* description = dialog.entry(101);
  kit::gui::Label* fileText = dialog.label(102);
  fileText->setColor(QColor(0, 0, 255));
  description->setValue(current ? current->description : QString());
  description->setReadOnly(mode == u'B' || mode == u'C');
  fileText->setText(file);
  dialog.button(105)->setCaption(mode == u'B' ? QStringLiteral("Borrar") : QStringLiteral("Grabar"));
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

}  // namespace students
