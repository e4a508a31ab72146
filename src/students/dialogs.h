#pragma once

#include <QChar>
#include <QString>
#include <QStringList>
#include <vector>

#include "students/ficha.h"

namespace kit::db {
class Server;
}
namespace kit::gui {
class Image;
}

// The smaller dialogs of the student file form: vaccines, documents, photo
// and division change. They change the form's values only; the form's save
// writes them.
namespace students {

// VACUNERO: the vaccine choice over the catalogue (`identi`, `descri`).
// "Aceptar" hands back the codes ticked (codes the catalogue lacks stay);
// "Salir" leaves `vaccines` as it was. True when it was accepted.
bool VACUNERO(QStringList& vaccines, const std::vector<CatalogueEntry>& catalogue);

// DOCUMENTAL: mode 'A' adds, 'B' deletes, 'M' modifies, 'C' views the entry
// at `selected` (from 0). True when the list changed.
bool DOCUMENTAL(QChar mode, std::vector<Document>& documents, int selected);

// GRABADOCUMENTACION on the dialog's values: `file` is the path chosen with
// "Examinar" (empty: none chosen). A refusal shows its stop box and returns false.
bool GRABADOCUMENTACION(std::vector<Document>& documents, int selected, QChar mode, const QString& description,
                        const QString& file);

// DECARGAR_ARCHIVO: writes the document's file into a folder the user picks;
// true when it was written.
bool DECARGAR_ARCHIVO(const Document& document);

// FOTOGRAFIA: the photo dialog ("Fotografía del " + `word`). `photo` is the
// path of the picture that stands for the photo; "Aceptar" keeps what was
// chosen (a blank path becomes empty), any other way out puts back the path
// it had. Pictures taken with the camera are JPG files of the private
// temporary folder, added to `files` for the form to remove.
void FOTOGRAFIA(QString& photo, const QString& word, QStringList& files);
// Shows the picture file at `path` in `image`; an empty path clears it.
void showPhoto(kit::gui::Image* image, const QString& path);

// CAMBIODIVISION: the division-change dialog over the courses of the
// student's grade year among the course chosen in the student list
// (`listCourse`); slots 86-89 and 92 of `f`. True when a change was confirmed.
bool CAMBIODIVISION(kit::db::Server& server, Ficha& f, const QString& school, const QString& currentCourse,
                    const kit::db::Record& student, const kit::db::Record& level, const QString& listCourse);

}  // namespace students
