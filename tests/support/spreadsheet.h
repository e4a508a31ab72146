#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace testsupport {

// The texts of the cells of the first sheet of an .xlsx file, row by row,
// read back from the file.
std::vector<QStringList> readSpreadsheet(const QString& path);

}  // namespace testsupport
