#include "kit/office/xlsx.h"

#include <QFile>
#include <xlsxwriter.h>

namespace kit::office {
namespace {

QByteArray utf8(const QString& s) { return s.toUtf8(); }

// Sheet names may not hold some characters and are at most 31 long.
QString sheetName(const QString& name) {
  QString n = name.isEmpty() ? QStringLiteral("Hoja1") : name;
  for (QChar bad : {u'[', u']', u':', u'*', u'?', u'/', u'\\'}) n.replace(bad, u' ');
  return n.left(31);
}

}  // namespace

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
  for (const SheetColumn& c : sheet.columns) {
    lxw_format* f = workbook_add_format(book);
    format_set_align(f, c.align == SheetColumn::Align::Centre  ? LXW_ALIGN_CENTER
                        : c.align == SheetColumn::Align::Right ? LXW_ALIGN_RIGHT
                                                               : LXW_ALIGN_LEFT);
    formats.push_back(f);
  }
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
  for (const QStringList& cells : sheet.rows) {
    for (lxw_col_t c = 0; ok && c < lxw_col_t(cells.size()); ++c) {
      lxw_format* f = c < formats.size() ? formats[c] : nullptr;
      ok = worksheet_write_string(ws, row, c, utf8(cells[int(c)]).constData(), f) == LXW_NO_ERROR;
    }
    ++row;
  }
  const lxw_error closed = workbook_close(book);
  if (ok && closed == LXW_NO_ERROR) return true;
  if (error) {
    *error = closed != LXW_NO_ERROR ? QString::fromUtf8(lxw_strerror(closed))
                                    : QStringLiteral("no se pudo escribir la planilla");
  }
  return false;
}

}  // namespace kit::office
