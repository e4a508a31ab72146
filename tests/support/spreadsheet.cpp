/*
 * Reads an .xlsx file back by running `unzip -p` to pull single XML parts out of the archive, then
 * parsing them with QXmlStreamReader. The shared string table and the cell style formats are read
 * first, because the cells of the first sheet refer to both by index. The sheet is then walked in
 * one pass: each row element opens a new row, and each cell is placed at its column. Columns the
 * file skips are padded with blank cells. readSpreadsheet keeps only the texts of those cells.
 */
#include "spreadsheet.h"

#include <QProcess>
#include <QXmlStreamReader>
#include <map>

using namespace Qt::StringLiterals;

namespace testsupport {
namespace {

// Prints the member to standard output and waits at most ten seconds. A missing file, a missing
// member or a failed start gives empty bytes, and a reader over empty bytes ends at once, so every
// caller then simply finds nothing.
QByteArray unzip(const QString& path, const QString& member) {
  QProcess p;
  p.start(u"unzip"_s, {u"-p"_s, path, member});
  p.waitForFinished(10000);
  return p.readAllStandardOutput();
}

// Returns the strings in the order of their si elements, so a list index equals the index a cell
// of type "s" stores.
QStringList sharedStrings(const QString& path) {
  QStringList shared;
  QXmlStreamReader xml(unzip(path, u"xl/sharedStrings.xml"_s));
  QString current;
  bool inSi = false;
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement() && xml.name() == u"si") {
      inSi = true;
      current.clear();
    } else if (xml.isStartElement() && xml.name() == u"t" && inSi) {
      current += xml.readElementText();
    } else if (xml.isEndElement() && xml.name() == u"si") {
      shared << current;
      inSi = false;
    }
  }
  return shared;
}

// The number format of each cell style (index of cellXfs), built-in
// formats by their standard codes.
std::vector<QString> styleFormats(const QString& path) {
  // Custom numFmt entries met later overwrite these built-in codes by id. The lookup at each xf
  // relies on numFmts coming before cellXfs, as the schema orders them.
  std::map<int, QString> codes{{0, u"General"_s}, {1, u"0"_s}, {2, u"0.00"_s}, {3, u"#,##0"_s}, {4, u"#,##0.00"_s}};
  std::vector<QString> styles;
  QXmlStreamReader xml(unzip(path, u"xl/styles.xml"_s));
  bool inCellXfs = false;
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement() && xml.name() == u"numFmt") {
      codes[xml.attributes().value(u"numFmtId"_s).toInt()] = xml.attributes().value(u"formatCode"_s).toString();
    } else if (xml.isStartElement() && xml.name() == u"cellXfs") {
      // cellStyleXfs holds xf elements as well. Only those of cellXfs are counted, so that a
      // vector index matches a cell's s attribute.
      inCellXfs = true;
    } else if (xml.isEndElement() && xml.name() == u"cellXfs") {
      inCellXfs = false;
    } else if (inCellXfs && xml.isStartElement() && xml.name() == u"xf") {
      const int id = xml.attributes().value(u"numFmtId"_s).toInt();
      // An id that is neither built in here nor defined in the file yields a readable placeholder:
      // id 14 gives "numFmt 14".
      styles.push_back(codes.count(id) ? codes[id] : u"numFmt %1"_s.arg(id));
    }
  }
  return styles;
}

// Column letters to a number from 0: "A" 0, "Z" 25, "AA" 26.
int columnOf(const QString& ref) {
  // Anything after the letters, such as the row number, ends the loop. For "AB7": A makes 1, B
  // makes 1*26+2=28, and 28-1 gives 27. An empty reference gives -1.
  int n = 0;
  for (QChar c : ref) {
    if (!c.isLetter()) break;
    n = n * 26 + (c.unicode() - 'A' + 1);
  }
  return n - 1;
}

}  // namespace

std::vector<std::vector<SpreadsheetCell>> readSpreadsheetCells(const QString& path) {
  const QStringList shared = sharedStrings(path);
  const std::vector<QString> styles = styleFormats(path);
  std::vector<std::vector<SpreadsheetCell>> rows;
  QXmlStreamReader xml(unzip(path, u"xl/worksheets/sheet1.xml"_s));
  while (!xml.atEnd()) {
    xml.readNext();
    // A cell met before any row element would have no row to join. rows.back() below assumes a row
    // was opened first.
    if (xml.isStartElement() && xml.name() == u"row") rows.emplace_back();
    if (xml.isStartElement() && xml.name() == u"c") {
      const QString type = xml.attributes().value(u"t"_s).toString();
      const int column = columnOf(xml.attributes().value(u"r"_s).toString());
      // A cell with no s attribute reads as style 0, the first of cellXfs.
      const int style = xml.attributes().value(u"s"_s).toInt();
      QString value;
      bool hasValue = false;
      // Reads to the end of this cell only. The value is taken from v, or from t for an inline
      // string, and readElementText consumes that element's end.
      while (!(xml.isEndElement() && xml.name() == u"c") && !xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && (xml.name() == u"v" || xml.name() == u"t")) {
          value = xml.readElementText();
          hasValue = true;
        }
      }
      std::vector<SpreadsheetCell>& row = rows.back();
      while (int(row.size()) < column) row.emplace_back();
      SpreadsheetCell cell;
      if (!hasValue) {
        // A blank cell (an empty text is written so): no value, no number.
      } else if (type == u"s") {
        // An index outside the shared list gives an empty text rather than failing.
        cell.text = shared.value(value.toInt());
      } else if (type.isEmpty() || type == u"n") {
        cell.text = value;
        cell.number = true;
        // A style index outside the cellXfs list falls back to General.
        cell.format = style >= 0 && style < int(styles.size()) ? styles[size_t(style)] : u"General"_s;
      } else {
        cell.text = value;  // inline and formula strings, booleans
      }
      row.push_back(cell);
    }
  }
  return rows;
}

// Flattens the cells to their texts. A number cell gives its stored value, not a formatted one.
std::vector<QStringList> readSpreadsheet(const QString& path) {
  std::vector<QStringList> rows;
  for (const auto& cells : readSpreadsheetCells(path)) {
    QStringList row;
    for (const SpreadsheetCell& c : cells) row << c.text;
    rows.push_back(row);
  }
  return rows;
}

}  // namespace testsupport
