#pragma once

#include <QString>
#include <QStringList>
#include <vector>

// Spreadsheet files (.xlsx) for the grids that export "to Excel".
namespace kit::office {

struct SheetColumn {
  QString header;
  double width = 12;  // in characters, as spreadsheets measure columns
  enum class Align { Left, Centre, Right } align = Align::Left;
};

struct Sheet {
  QString name;  // the sheet's tab; "Hoja1" when empty
  QString title; // an optional first line above the headers
  std::vector<SheetColumn> columns;
  std::vector<QStringList> rows;  // texts exactly as shown
};

// Writes one sheet; every cell is text, so values such as " 7.50" or "--"
// keep their form. Returns false with a reason in *error.
bool writeXlsx(const QString& path, const Sheet& sheet, QString* error = nullptr);

}  // namespace kit::office
