/*
 * Handles the annual plan and program files of one selector line. PLANIFICACIONES picks the
 * action: upload when no file is stored, otherwise the MSGSOCACA choice. upload, download and
 * remove run the dialogs and call storePlanFile, readPlanFile, deletePlanFile and
 * writeDownloadedFile, which do the database and disk work. The selector line, passed by
 * reference, is the state they share: a successful store sets its planRow and fileName, a delete
 * puts fileName back to kNoFile, and showName copies the name into the grid rows at the same
 * position. nameColumn and contentColumn pick the column pair by mode, so both files sit in one
 * planificaciones row.
 */
#include "staff/planfiles.h"

#include <QDir>
#include <QFileInfo>

#include "kit/db/contents.h"
#include "kit/db/server.h"
#include "kit/gui/cursor.h"
#include "kit/gui/desktop.h"
#include "kit/gui/dialog.h"
#include "kit/gui/fonts.h"
#include "kit/gui/grid.h"
#include "kit/gui/messages.h"
#include "kit/os/upload.h"
#include "shell/inactivity.h"
#include "shell/product.h"
#include "shell/session.h"
#include "shell/state.h"
#include "staff/notifications.h"
#include "staff/teacher.h"

namespace staff {
namespace {

using gradebook::Mode;

// The table that storePlanFile and deletePlanFile write; readPlanFile names the table literally in
// its own statement.
const QString kTable = QStringLiteral("planificaciones");
// kPlanNameWidth spaces mark a line with no file. PLANIFICACIONES trims this to empty and so
// offers upload, and deletePlanFile writes it as the blank name.
const QString kNoFile = QString(kPlanNameWidth, u' ');
// Label and pattern pairs separated by "|", as chooseFileToOpen is given them here; the last pair
// accepts any file.
const QString kFilter = QStringLiteral(
    "MS Word (*.doc)| *.doc|MS Excel 97/98/2000 (*.xls)| *.xls|MS Excel 2007/2010 (*.xlsx)| *.xlsx|"
    "Acrobat Reader (*.pdf)| *.pdf|Notepad (*.txt)| *.txt|WordPad (*.rtf)| *.rtf|"
    "Todos los Archivos (*.*)| *.*");

// Any value other than PlanFile::Plan maps to the program columns, in this function and in
// contentColumn below.
QString nameColumn(PlanFile which) {
  return which == PlanFile::Plan ? QStringLiteral("nom_archivo") : QStringLiteral("nom_programa");
}
QString contentColumn(PlanFile which) {
  return which == PlanFile::Plan ? QStringLiteral("archivo") : QStringLiteral("programa");
}
bool isPlan(PlanFile which) { return which == PlanFile::Plan; }

// The row, and only while it is the signed-in teacher's.
QString teacherRow(qlonglong rowId) {
  // The number literal is trimmed before joining. For row 7 the clause starts "sql_rowid=7 AND
  // codigo=" followed by the teacher as a text literal, so an update through it matches nothing
  // when the row belongs to another teacher.
  return u"sql_rowid=" + shell::CLIPVALUE2SQL(rowId, kit::db::SqlType::Number).trimmed() +
         u" AND codigo=" + shell::CLIPVALUE2SQL(signedInTeacher(), kit::db::SqlType::Text);
}

// The file column of the grid's line for the list position.
void showName(gradebook::SelectorRows& rows, int position, const QString& name) {
  // Each row with the matching position is changed; when no row has that position, nothing
  // changes.
  for (auto& row : rows) {
    if (row.position == position) row.fourth = name;
  }
}

// Every check (chooser, size, name length, read) runs before the dialog opens, so the dialog only
// ever stores content already held in memory. Any refusal returns with line and rows untouched.
void upload(PlanFile which, gradebook::SelectorRows& rows, gradebook::SelectorLine& line, int position) {
  const bool plan = isPlan(which);
  const QString path = kit::gui::chooseFileToOpen(
      plan ? QStringLiteral("Seleccione el archivo de la Planificación a grabar")
           : QStringLiteral("Seleccione el archivo del Programa de la asignatura a grabar"),
      kFilter);
  if (path.isEmpty()) return;
  // The size is taken from the file's metadata first, so an oversized file is refused without
  // reading it; the read below can still answer TooLarge.
  if (!kit::os::fitsUpload(QFileInfo(path).size())) {
    kit::gui::MsgStop(tooLargeText(), QStringLiteral("Atención"));
    return;
  }
  // The stored name has no folder and must hold 1 to kPlanNameWidth characters. For example, an
  // 81-character name is refused here instead of being cut.
  const QString name = kit::os::bareFileName(path);
  if (name.isEmpty() || name.size() > kPlanNameWidth) {
    kit::gui::MsgStop(u"El nombre del archivo no puede superar los " + QString::number(kPlanNameWidth) +
                          u" caracteres, cámbielo y vuelva a seleccionarlo...",
                      QStringLiteral("Atención"));
    return;
  }
  QByteArray content;
  switch (kit::os::readUpload(path, content)) {
    case kit::os::UploadRead::Read: break;
    case kit::os::UploadRead::Unreadable:
      kit::gui::MsgStop(u"No pudo leerse el archivo " + path, QStringLiteral("Atención"));
      return;
    case kit::os::UploadRead::TooLarge:
      kit::gui::MsgStop(tooLargeText(), QStringLiteral("Atención"));
      return;
  }

  kit::gui::Dialog dialog(QStringLiteral("PLANIFICACIONES"));
  dialog.setTitle(plan ? QStringLiteral("Guardar Planificaciones Docentes...")
                       : QStringLiteral("Guardar Programas Docentes..."));
  dialog.setHelpTopic(9);
  kit::gui::Label* chosen = dialog.label(101);
  chosen->setFont(kit::gui::font(QStringLiteral("Tahoma"), 12, true));
  chosen->setColor(QColor(0, 0, 255));
  chosen->setText(u"Archivo " + path);
  // content, name and line are captured by reference; this holds because dialog.exec() runs and
  // returns inside this function.
  dialog.onButton(102, [&] {
    if (!shell::CLICK()) return;
    // storePlanFile fills target.rowId. It is copied back to line.planRow only after the save
    // succeeds.
    PlanLine target{line.planRow, line.school, line.courseKey(), line.subjectKey()};
    bool saved = false;
    {
      // The wait cursor's scope ends before any message box shows.
      kit::gui::WaitCursor wait;
      saved = storePlanFile(which, target, name, content);
    }
    // On failure the dialog stays open, so the teacher can retry or cancel.
    if (!saved) return;
    kit::gui::MsgInfo(plan ? QString(u"La Planificación anual " + path + u" ha sido grabada exitósamente...")
                           : QString(u"El Programa anual " + path + u" ha sido grabado exitósamente..."),
                      QStringLiteral("Información"));
    // The line and grid change only after a confirmed save, so a failed save leaves the old name
    // shown.
    line.planRow = target.rowId;
    line.fileName = name;
    showName(rows, position, name);
    dialog.accept();
  });
  dialog.onButton(103, [&] {
    if (shell::CLICK()) dialog.reject();
  });
  dialog.exec();
}

// The content is read before a folder is asked for, so nothing is asked when the file is gone. A
// failed statement leaves missing false and returns without a box of its own.
void download(PlanFile which, const gradebook::SelectorLine& line) {
  const bool plan = isPlan(which);
  bool missing = false;
  std::optional<QByteArray> content;
  {
    kit::gui::WaitCursor wait;
    content = readPlanFile(which, line.planRow, &missing);
  }
  if (!content) {
    if (missing)
      kit::gui::MsgStop(u"El archivo " + (plan ? QStringLiteral("de la Planificación") : QStringLiteral("del Programa")) +
                            u" anual ya no se encuentra grabado en la Base de Datos...",
                        QStringLiteral("Atención"));
    return;
  }
  const QString folder =
      kit::gui::chooseFolder(QStringLiteral("Seleccione un destino para descargar el archivo"));
  if (folder.isEmpty()) return;
  // A file of that name in the folder is replaced only when the teacher says so.
  if (!kit::gui::askToReplace(downloadTarget(line.fileName, folder))) return;
  QString target;
  // target gets the native-separator path even when the write fails, so the error names the path
  // that was tried.
  if (!writeDownloadedFile(*content, line.fileName, folder, &target)) {
    kit::gui::MsgStop(u"Error al descargar el archivo " +
                          (plan ? QStringLiteral("de la Planificación") : QStringLiteral("del Programa")) + u" anual " +
                          target,
                      QStringLiteral("Atención"));
    return;
  }
  kit::gui::MsgInfo(u"El archivo de " + (plan ? QStringLiteral("la Planificación") : QStringLiteral("el Programa")) +
                        u" anual ha sido grabado en: \r\n" + folder,
                    QStringLiteral("Información"));
}

// Asks first, with the trimmed stored name. On a failed delete the line and grid keep their name.
void remove(PlanFile which, gradebook::SelectorRows& rows, gradebook::SelectorLine& line, int position) {
  const bool plan = isPlan(which);
  if (!kit::gui::MsgNoYes(u"Realmente desea eliminar " +
                              (plan ? QStringLiteral("la Planificación anual: ") : QStringLiteral("el Programa anual: ")) +
                              line.fileName.trimmed(),
                          QStringLiteral("Atención")))
    return;
  bool deleted = false;
  {
    kit::gui::WaitCursor wait;
    deleted = deletePlanFile(which, line.planRow);
  }
  if (!deleted) return;
  // planRow is kept, because the row stays with the other file; a later upload of this file
  // updates that same row.
  line.fileName = kNoFile;
  showName(rows, position, kNoFile);
  kit::gui::MsgInfo(u"El archivo de " + (plan ? QStringLiteral("la Planificación") : QStringLiteral("el Programa")) +
                        u" anual ha sido eliminado exitósamente",
                    QStringLiteral("Información"));
}

}  // namespace

// Each of the four buttons stores its value and accepts. Closing the dialog any other way leaves
// it rejected, which returns 0, the same as the 4004 button.
int MSGSOCACA(const QString& message) {
  kit::gui::Dialog dialog(QStringLiteral("MSGSOCACA"));
  dialog.label(102)->setText(message);
  int answer = 0;
  for (const auto& [id, value] : {std::pair{4001, 1}, {4002, 2}, {4003, 3}, {4004, 0}}) {
    dialog.onButton(id, [&dialog, &answer, value] {
      if (!shell::CLICK()) return;
      answer = value;
      dialog.accept();
    });
  }
  dialog.exec();
  return dialog.result() == QDialog::Accepted ? answer : 0;
}

void PLANIFICACIONES(gradebook::SelectorRows& rows, gradebook::SelectorList& list, gradebook::Mode mode,
                     kit::gui::Grid& grid, int position) {
  // A position outside the list does nothing, not even the redraw.
  if (position < 0 || position >= int(list.size())) return;
  gradebook::SelectorLine& line = list[size_t(position)];
  // Programs mode selects the program file; every other mode selects the plan.
  const PlanFile which = mode == Mode::Programs ? PlanFile::Program : PlanFile::Plan;
  // With no stored name (empty or only kNoFile's spaces), action stays 1 and upload runs without
  // the choice dialog.
  int action = 1;
  if (!line.fileName.trimmed().isEmpty()) {
    action = MSGSOCACA(u"Corresponde a: " + line.fileName.trimmed());
    if (action == 0) return;
  }
  switch (action) {
    case 1: upload(which, rows, line, position); break;
    case 2: download(which, line); break;
    case 3: remove(which, rows, line, position); break;
    default: break;
  }
  // The redraw follows every action, including cancelled ones.
  grid.redraw();
}

bool storePlanFile(PlanFile which, PlanLine& line, const QString& name, const QByteArray& content) {
  // Writes through the central connection.
  return storePlanFile(shell::OSERVER(), which, line, name, content);
}

bool storePlanFile(kit::db::Server& db, PlanFile which, PlanLine& line, const QString& name,
                   const QByteArray& content) {
  // Names over 80 characters or content over the upload limit return false before the database is
  // touched.
  if (name.size() > kPlanNameWidth || !kit::os::fitsUpload(content.size())) return false;
  // One statement by what identifies the row (school, teacher, year, course,
  // subject): the first upload of either file makes it, whichever client
  // comes first, and every later one writes the mode's two columns of it.
  const QString teacher = signedInTeacher();
  kit::db::Contents contents;
  // The parameters and contents are built once, outside the repeated lambda, so each attempt sends
  // the same values. The teacher appears twice, as codigo and as usuario_q; the year comes from
  // FECHASIS, the course key is cut to 12 characters and the subject key to 4.
  const QVariantList values = kit::db::asParameters(
      {line.school, teacher, shell::state().FECHASIS.year(), line.courseKey.left(12), line.subjectKey.left(4), name,
       content, teacher},
      &contents);
  qlonglong id = 0;
  // It writes the same whatever it finds: sent again when its answer was
  // lost, it settles the save.
  const bool saved = shell::saveRepeatable(db, [&] {
    QString sql = db.insertStatement(kTable,
                                     {QStringLiteral("colegio"), QStringLiteral("codigo"), QStringLiteral("c_lectivo"),
                                      QStringLiteral("curso"), QStringLiteral("materia"), nameColumn(which),
                                      contentColumn(which), QStringLiteral("usuario_q")},
                                     {values});
    if (sql.isEmpty()) return false;
    // The update writes only this mode's name and content, so the other file's columns stay.
    // LAST_INSERT_ID(sql_rowid) makes lastInsertId return the existing row's id on the update path
    // too, so id is set whether the row was created or found.
    sql += u" ON DUPLICATE KEY UPDATE " + nameColumn(which) + u"=VALUES(" + nameColumn(which) + u")," +
           contentColumn(which) + u"=VALUES(" + contentColumn(which) + u"),sql_rowid=LAST_INSERT_ID(sql_rowid)";
    if (!kit::db::executeWithContents(db, sql, contents)) return false;
    id = qlonglong(db.lastInsertId());
    // An id of 0 counts as a failed attempt.
    return id > 0;
  });
  if (saved) line.rowId = id;
  return saved;
}

bool deletePlanFile(PlanFile which, qlonglong rowId) {
  // Row ids of 0 or less fail without a transaction, e.g. a line that never had a row.
  if (rowId <= 0) return false;
  return shell::saveInTransaction([&] {
    kit::db::Server& db = shell::OSERVER();
    // Blank texts and a null content are written as NULL.
    return db.update(kTable, {nameColumn(which), contentColumn(which)}, {kNoFile, QByteArray()}, teacherRow(rowId)) &&
           db.affectedRows() == 1;
  });
}

std::optional<QByteArray> readPlanFile(PlanFile which, qlonglong rowId, bool* missing) {
  return readPlanFile(shell::OSERVER(), which, rowId, missing);
}

std::optional<QByteArray> readPlanFile(kit::db::Server& db, PlanFile which, qlonglong rowId, bool* missing) {
  // missing is reset first, so a failed statement leaves it false and the caller can tell that
  // case from an absent file.
  if (missing) *missing = false;
  auto q = kit::db::queryContents(db, u"SELECT " + contentColumn(which) + u" FROM planificaciones WHERE sql_rowid=" +
                                          shell::CLIPVALUE2SQL(rowId, kit::db::SqlType::Number).trimmed());
  if (!q->ok()) return std::nullopt;
  q->first();
  // No row, or a NULL content column, counts as missing.
  if (q->isEmpty() || q->value(0).isNull()) {
    if (missing) *missing = true;
    return std::nullopt;
  }
  QByteArray content = q->value(0).toBytes();
  // The query is released before the size check and the return.
  q.reset();
  // Stored content over the upload limit is reported as missing and is never returned.
  if (!kit::os::fitsUpload(content.size())) {
    if (missing) *missing = true;
    return std::nullopt;
  }
  return content;
}

QString downloadTarget(const QString& storedName, const QString& folder) {
  return QDir(folder).filePath(kit::os::plainFileName(storedName));
}

bool writeDownloadedFile(const QByteArray& content, const QString& storedName, const QString& folder,
                         QString* target) {
  const QString path = downloadTarget(storedName, folder);
  // toNativeSeparators affects only the reported path; the write uses the path as built.
  if (target) *target = QDir::toNativeSeparators(path);
  return shell::installFile(path, content, content.size(), QDateTime());
}

}  // namespace staff
