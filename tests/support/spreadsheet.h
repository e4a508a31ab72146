#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace testsupport {

// The texts of the cells of the first sheet of an .xlsx file, row by row,
// read back from the file (a number cell gives its stored value, "7.5").
std::vector<QStringList> readSpreadsheet(const QString& path);

// A cell as the file holds it.
struct SpreadsheetCell {
  QString text;    // a text cell's text, a number cell's stored value
  bool number = false;
  QString format;  // a number cell's number format ("0", "0.00"; "General" when none)
};

std::vector<std::vector<SpreadsheetCell>> readSpreadsheetCells(const QString& path);

}  // namespace testsupport
