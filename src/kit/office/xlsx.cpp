/*
 * Writes one worksheet to an .xlsx file with libxlsxwriter, and reads plain decimal numbers out of
 * text. writeXlsx writes an optional title row, then a bold centred header row, then the data
 * rows. Text cells take their column's alignment format. Number cells take a format made on demand
 * for each column and count of decimals. After a failed write the later writes are skipped, and
 * the workbook is closed in every case.
 */
#include "kit/office/xlsx.h"

#include <QFile>
#include <map>
#include <utility>
#include <xlsxwriter.h>

namespace kit::office {
namespace {

QByteArray utf8(const QString& s) { return s.toUtf8(); }

// Sheet names may not hold some characters and are at most 31 long.
QString sheetName(const QString& name) {
  QString n = name.isEmpty() ? QStringLiteral("Hoja1") : name;
  // Characters that sheet names may not hold become spaces, and the name is then cut to 31
  // characters.
  for (QChar bad : {u'[', u']', u':', u'*', u'?', u'/', u'\\'}) n.replace(bad, u' ');
  return n.left(31);
}

lxw_format* alignedFormat(lxw_workbook* book, SheetColumn::Align align) {
  lxw_format* f = workbook_add_format(book);
  format_set_align(f, align == SheetColumn::Align::Centre  ? LXW_ALIGN_CENTER
                      : align == SheetColumn::Align::Right ? LXW_ALIGN_RIGHT
                                                           : LXW_ALIGN_LEFT);
  return f;
}

// "0", "0.0", "0.00", ...
QByteArray numberFormat(int decimals) {
  // With decimals 2 this gives "0.00".
  return decimals > 0 ? "0." + QByteArray(decimals, '0') : QByteArray("0");
}

}  // namespace

std::optional<Number> decimalNumber(QStringView text) {
  const QStringView t = text.trimmed();
  qsizetype i = t.startsWith(u'-') ? 1 : 0;
  const qsizetype first = i;
  while (i < t.size() && t[i].isDigit() && t[i].unicode() < 128) ++i;
  // No digit before the point, so ".5", "-" and "" give none. "-3.5" passes: its digits stop at
  // the point, one decimal follows, and the end is reached.
  if (i == first) return std::nullopt;
  int decimals = 0;
  if (i < t.size() && t[i] == u'.') {
    ++i;
    const qsizetype point = i;
    while (i < t.size() && t[i].isDigit() && t[i].unicode() < 128) ++i;
    decimals = int(i - point);
    // A point with no digit after it, as in "7.", is not a number.
    if (decimals == 0) return std::nullopt;
  }
  if (i != t.size()) return std::nullopt;
  return Number{t.toString().toDouble(), decimals};
}

bool writeXlsx(const QString& path, const Sheet& sheet, QString* error) {
  QFile::remove(path);
  const QByteArray file = QFile::encodeName(path);
  lxw_workbook* book = workbook_new(file.constData());
  if (!book) {
    if (error) *error = QStringLiteral("no se pudo crear el archivo");
    return false;
  }
  const QByteArray name = utf8(sheetName(sheet.name));
  lxw_worksheet* ws = workbook_add_worksheet(book, name.constData());
  lxw_format* head = workbook_add_format(book);
  format_set_bold(head);
  format_set_align(head, LXW_ALIGN_CENTER);
  std::vector<lxw_format*> formats;
  for (const SheetColumn& c : sheet.columns) formats.push_back(alignedFormat(book, c.align));
  // The number formats of a column, one for each count of decimals it shows.
  std::map<std::pair<size_t, int>, lxw_format*> numberFormats;
  auto numberFormatOf = [&](size_t column, int decimals) {
    // Each pair of column and decimals gets one format, made the first time it is asked for. A
    // column beyond the declared ones aligns its numbers right.
    lxw_format*& f = numberFormats[{column, decimals}];
    if (!f) {
      f = alignedFormat(book, column < sheet.columns.size() ? sheet.columns[column].align : SheetColumn::Align::Right);
      format_set_num_format(f, numberFormat(decimals).constData());
    }
    return f;
  };
  bool ok = ws != nullptr;
  lxw_row_t row = 0;
  if (ok && !sheet.title.isEmpty()) {
    ok = worksheet_write_string(ws, row++, 0, utf8(sheet.title).constData(), head) == LXW_NO_ERROR;
  }
  for (lxw_col_t c = 0; ok && c < sheet.columns.size(); ++c) {
    worksheet_set_column(ws, c, c, sheet.columns[c].width, nullptr);
    ok = worksheet_write_string(ws, row, c, utf8(sheet.columns[c].header).constData(), head) == LXW_NO_ERROR;
  }
  ++row;
  for (const std::vector<SheetCell>& cells : sheet.rows) {
    // A row may have more cells than there are columns; text cells past the columns get no format.
    for (lxw_col_t c = 0; ok && c < lxw_col_t(cells.size()); ++c) {
      const SheetCell& cell = cells[c];
      if (cell.number) {
        ok = worksheet_write_number(ws, row, c, cell.number->value, numberFormatOf(c, cell.number->decimals)) ==
             LXW_NO_ERROR;
      } else {
        lxw_format* f = c < formats.size() ? formats[c] : nullptr;
        ok = worksheet_write_string(ws, row, c, utf8(cell.text).constData(), f) == LXW_NO_ERROR;
      }
    }
    ++row;
  }
  // Closing writes the file and frees the workbook, so it runs even after a failed write.
  const lxw_error closed = workbook_close(book);
  if (ok && closed == LXW_NO_ERROR) return true;
  if (error) {
    *error = closed != LXW_NO_ERROR ? QString::fromUtf8(lxw_strerror(closed))
                                    : QStringLiteral("no se pudo escribir la planilla");
  }
  return false;
}

}  // namespace kit::office
