#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>
#include <vector>

// Spreadsheet files (.xlsx) for the grids that export "to Excel".
namespace kit::office {

// A number as a cell holds it, shown with its decimals ("7.50": 7.5, two).
struct Number {
  double value = 0;
  int decimals = 0;
};

// The number a text writes in plain decimals (" 7.50", "10", "-3.5"; blanks
// around it aside); none for anything else ("--", "7,5", "1e3", "A", "").
std::optional<Number> decimalNumber(QStringView text);

struct SheetColumn {
  QString header;
  double width = 12;  // in characters, as spreadsheets measure columns
  enum class Align { Left, Centre, Right } align = Align::Left;
};

// One cell: its text as shown, and its number where the cell holds one.
struct SheetCell {
  QString text;
  std::optional<Number> number;
};

struct Sheet {
  QString name;  // the sheet's tab; "Hoja1" when empty
  QString title; // an optional first line above the headers
  std::vector<SheetColumn> columns;
  std::vector<std::vector<SheetCell>> rows;
};

// Writes one sheet. A cell with a number is a number cell shown with its
// decimals, so a column of them sums and averages; every other cell is text
// and keeps its form ("--", a code such as "0087"). Returns false with a
// reason in *error.
bool writeXlsx(const QString& path, const Sheet& sheet, QString* error = nullptr);

}  // namespace kit::office
