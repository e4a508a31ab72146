#pragma once

#include <QChar>
#include <QString>
#include <QStringList>
#include <vector>

#include "students/ficha.h"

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

}  // namespace students
