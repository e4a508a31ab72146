/*
 * Lists, writes and deletes the signed-in teacher's notifications to families or students, stored
 * in table notificaciones. NOTIFICA shows the list in a grid. Its buttons open NOTIFICA_A, which
 * builds a NotificationDraft with startDraft and keeps it in step with the widgets, and
 * NOTIFICA_B, which shows one row for deletion. Saving goes GRABANOTI (checks and asks) then
 * saveNotification (writes in a transaction and reads the list again); deleting goes ELIMINOTI
 * then deleteNotification. All three dialogs share one NotificationList by reference, and the grid
 * reads it by row index, so every change that replaces the list must be followed by a grid refresh
 * with its new size.
 */
#include "staff/notifications.h"

#include <QFileInfo>
#include <algorithm>

#include "gradebook/selector.h"
#include "kit/db/contents.h"
#include "kit/db/server.h"
#include "kit/gui/cursor.h"
#include "kit/gui/desktop.h"
#include "kit/gui/dialog.h"
#include "kit/gui/fonts.h"
#include "kit/gui/messages.h"
#include "kit/gui/text.h"
#include "kit/os/upload.h"
#include "shell/inactivity.h"
#include "shell/session.h"
#include "shell/state.h"
#include "staff/teacher.h"

namespace staff {
namespace {

using kit::db::SqlType;

// The table named to the kit's insert and update when a draft is saved.
const QString kTable = QStringLiteral("notificaciones");
// The subject's width: the entry's maximum length, and a new draft's subject starts as this many
// blanks.
constexpr int kTitleWidth = 50;
constexpr int kAttachmentNameWidth = 255;  // n_adjunto
// Each chosen course is stored as its code cut or padded to 12 characters plus a '/', so stored
// course lists advance 13 characters per course.
constexpr int kCourseKeyWidth = 12;
const QColor kNavy(0, 0, 128);
const QColor kAzure(0, 162, 232);
const QColor kDarkBlue(0, 0, 94);

// Both helpers render a value as an SQL literal through CLIPVALUE2SQL; the number is trimmed
// before it is spliced into a condition.
QString text(const QString& value) { return shell::CLIPVALUE2SQL(value, SqlType::Text); }
QString number(qlonglong value) { return shell::CLIPVALUE2SQL(value, SqlType::Number).trimmed(); }

QString caption() { return QStringLiteral("Atención"); }

// The list's statement: every column but the attachment's content.
QString listSql(const QString& teacher) {
  // Ordered by sql_rowid so rows come in the order they were written and a newly inserted row is
  // last, which NOTIFICA_A relies on to select it.
  return u"SELECT sql_rowid, colegio, fecha_hora, escrito_por, para_quien, texto_quien, nivel_clave, titulo,"
         u" texto, usuario, nombre_usuario, n_adjunto FROM notificaciones WHERE usuario = " +
         text(teacher.trimmed()) + u" ORDER BY sql_rowid";
}

}  // namespace

// Fills `list` only after the query succeeded: on failure it returns false and leaves the caller's
// list as it was, which the save path relies on to keep what the grid shows.
bool readNotifications(kit::db::Server& server, const QString& teacher, NotificationList& list) {
  auto q = server.query(listSql(teacher));
  if (!q->ok()) return false;
  list.clear();
  for (q->first(); !q->eof(); q->next()) {
    Notification n;
    n.rowId = q->value(QStringLiteral("sql_rowid")).toLongLong();
    n.school = q->value(QStringLiteral("colegio")).toString();
    n.dateTime = q->value(QStringLiteral("fecha_hora")).toString();
    n.writtenBy = q->value(QStringLiteral("escrito_por")).toString();
    n.receivers = q->value(QStringLiteral("para_quien")).toInt();
    n.receiversText = q->value(QStringLiteral("texto_quien")).toString();
    n.levelKey = q->value(QStringLiteral("nivel_clave")).toInt();
    n.title = q->value(QStringLiteral("titulo")).toString();
    n.text = q->value(QStringLiteral("texto")).toString();
    n.teacher = q->value(QStringLiteral("usuario")).toString();
    n.teacherName = q->value(QStringLiteral("nombre_usuario")).toString();
    n.attachmentName = q->value(QStringLiteral("n_adjunto")).toString();
    list.push_back(std::move(n));
  }
  return true;
}

namespace {

// The row of the signed-in teacher: updates and deletes match the writer too.
QString ownRow(qlonglong rowId) {
  // Matching the writer as well as the row id makes an update or delete of a row that is not the
  // signed-in teacher's match no row.
  return u"sql_rowid=" + number(rowId) + u" AND usuario=" + text(signedInTeacher());
}

// Why a chosen file cannot be attached; empty when it can.
QString attachmentProblem(const QString& path, qint64 size) {
  // Checked in order: size, then a name that cannot be taken from the path, then a name longer
  // than n_adjunto holds; a 300-character name gives nameTooLongText.
  if (!kit::os::fitsUpload(size)) return tooLargeText();
  const QString name = kit::os::bareFileName(path);
  if (name.isEmpty()) return unreadableText();
  if (name.size() > kAttachmentNameWidth) return nameTooLongText();
  return QString();
}

// The name of a school (colegio of its parametros row); empty when it has none.
QString schoolName(const QString& code) {
  // Empty when there is no connection or no parametros row with that code.
  if (!shell::connected()) return QString();
  auto q = shell::OSERVER().query(u"SELECT colegio FROM parametros WHERE codigo = " + text(code.trimmed()));
  return q->isEmpty() ? QString() : q->value(QStringLiteral("colegio")).trimmed();
}

// Positions are 1-based, as the combos give them, and 0 means nothing chosen; with 3 entries only
// 1, 2 and 3 pass.
bool validPosition(int position, const ListEntries& entries) {
  return position >= 1 && position <= int(entries.size());
}

QStringList names(const ListEntries& entries) {
  QStringList out;
  for (const ListEntry& e : entries) out << e.name;
  return out;
}

}  // namespace

// ------------------------------------------------------------ texts

QString saveQuestion(bool isNew) {
  return u"Está seguro de " + (isNew ? QStringLiteral("ENVIAR") : QStringLiteral("MODIFICAR")) +
         u" LA NOTIFICACIÓN al/a los RECEPTORES ingresados?";
}
QString deleteQuestion() { return QStringLiteral("Está seguro de ELIMINAR LA NOTIFICACIÓN seleccionada?"); }
QString tooLargeText() {
  return QStringLiteral(
      "Ha superado el tamaño máximo del Archivo que puede ingresar (32 Mb)...\r\nDeberá reducir el mismo para la "
      "grabación en la Base de Datos!");
}
QString noSchoolText() {
  return QStringLiteral(
      "No tiene Establecimientos asignados para enviar Notificaciones...\r\nConsulte con el Establecimiento!");
}
QString schoolRequiredText() {
  return QStringLiteral("Debe seleccionar el Establecimiento al que se dirige la Notificación");
}
QString nameTooLongText() {
  return QStringLiteral(
      "El nombre del Archivo a Adjuntar supera los 255 caracteres...\r\nDeberá renombrar el mismo antes de "
      "adjuntarlo!");
}
QString unreadableText() {
  return QStringLiteral("No se pudo leer el Archivo a Adjuntar...\r\nVerifique que exista y que pueda abrirlo!");
}

// ------------------------------------------------------------ column texts

QString Attachment::name() const {
  // A stored attachment already holds a bare name; a new one holds a full path, so its folder is
  // stripped.
  switch (kind) {
    case Kind::None: return QString();
    case Kind::Stored: return source;
    case Kind::New: return kit::os::bareFileName(source);
  }
  return QString();
}

QString NotificationDraft::school() const {
  // Empty when nothing is chosen, and also when the blank first entry that startDraft adds for
  // several schools is chosen, which makes GRABANOTI refuse.
  return validPosition(schoolPosition, schools) ? schools[size_t(schoolPosition - 1)].code.trimmed() : QString();
}

bool NotificationDraft::isChosen(int course) const {
  // Courses are chosen by their index in `courses`, not by code.
  return std::find(chosenCourses.begin(), chosenCourses.end(), course) != chosenCourses.end();
}

QString dateTimeText(const QDate& date, const QString& time) { return kit::gui::dateText(date) + u" - " + time; }

// Mode 2 joins the chosen courses in the order they were ticked; codes "1A" and "2B" give "1A"
// plus 10 blanks, '/', "2B" plus 10 blanks, '/'. Mode 3 gives "document-name" of the chosen
// student; any other mode gives an empty text.
QString receiversText(const NotificationDraft& draft) {
  switch (draft.receivers) {
    case 1: return QStringLiteral("TODOS LOS ALUMNOS");
    case 2: {
      QString out;
      for (int c : draft.chosenCourses) {
        if (c >= 0 && c < int(draft.courses.size()))
          out += draft.courses[size_t(c)].code.leftJustified(kCourseKeyWidth, u' ', true) + u'/';
      }
      return out;
    }
    case 3:
      if (!validPosition(draft.studentPosition, draft.students)) return QString();
      return draft.students[size_t(draft.studentPosition - 1)].code.trimmed() + u'-' +
             draft.students[size_t(draft.studentPosition - 1)].name.trimmed();
  }
  return QString();
}

// Reads back what receiversText wrote for mode 2: keys at offsets 0, 13, 26 and so on, each
// trimmed and matched to the current course list. Keys of courses the teacher no longer has, and
// repeated keys, are dropped.
std::vector<int> storedCourses(const QString& stored, const ListEntries& courses) {
  std::vector<int> out;
  for (qsizetype at = 0; at < stored.size(); at += kCourseKeyWidth + 1) {
    const QString key = stored.mid(at, kCourseKeyWidth).trimmed();
    for (int c = 0; c < int(courses.size()); ++c) {
      if (courses[size_t(c)].code.trimmed() == key && std::find(out.begin(), out.end(), c) == out.end()) {
        out.push_back(c);
        break;
      }
    }
  }
  return out;
}

// Takes the first 8 characters of the stored text as the student's document and returns the
// matching 1-based position, or 0 when it is blank or not found.
int storedStudent(const QString& stored, const ListEntries& students) {
  const QString document = stored.left(8).trimmed();
  if (document.isEmpty()) return 0;
  for (int s = 0; s < int(students.size()); ++s)
    if (students[size_t(s)].code.trimmed() == document) return s + 1;
  return 0;
}

// ------------------------------------------------------------ reads

NotificationList readNotifications(const QString& teacher) {
  // Empty when there is no connection or the query fails.
  NotificationList list;
  if (shell::connected()) readNotifications(shell::OSERVER(), teacher, list);
  return list;
}

// Only schools where the teacher has at least one level flagged '1', in personal_colegio row
// order; the left join leaves the name empty when the school has no parametros row.
ListEntries notificationSchools(const QString& teacher) {
  ListEntries schools;
  if (!shell::connected()) return schools;
  auto q = shell::OSERVER().query(
      u"SELECT pm.colegio AS nombre, pc.colegio AS codigo FROM personal_colegio pc"
      u" LEFT JOIN parametros pm ON pm.codigo = pc.colegio WHERE pc.codigo = " +
      text(teacher.trimmed()) +
      u" AND (pc.ini = '1' OR pc.pri = '1' OR pc.med = '1' OR pc.ter = '1') ORDER BY pc.sql_rowid");
  for (q->first(); !q->eof(); q->next())
    schools.push_back({q->value(QStringLiteral("nombre")).trimmed(), q->value(QStringLiteral("codigo")).trimmed()});
  return schools;
}

// False only for a blank school, and then both lists stay untouched; otherwise both are cleared
// first, so a missing connection leaves them empty and still returns true.
bool RECARGA(const QString& school, ListEntries& courses, ListEntries& students) {
  if (school.trimmed().isEmpty()) return false;
  courses.clear();
  students.clear();
  if (!shell::connected()) return true;
  const QString teacherAndSchool =
      u" WHERE codigo = " + text(signedInTeacher()) + u" AND colegio = " + text(school.trimmed());
  // The course key inside a post's clave: 12 characters from position 8 (SQL positions count from
  // 1).
  const QString postCourse = QStringLiteral("SUBSTRING(clave, 8, 12)");
  // Active posts: no leave date, and the two characters at position 8 read as a number greater
  // than zero.
  const QString activePosts = teacherAndSchool +
                              u" AND (fechabaja IS NULL OR fechabaja = '0000-00-00')"
                              u" AND CAST(SUBSTRING(clave, 8, 2) AS UNSIGNED) > 0";
  // The courses and their students travel in one exchange: the students'
  // condition names the same courses as a subquery.
  auto results = shell::OSERVER().batch(
      {u"SELECT 1 AS orden, curso AS clave FROM cargosnd" + teacherAndSchool + u" UNION ALL SELECT 2, " +
           postCourse + u" FROM cargos" + activePosts + u" ORDER BY orden, clave",
       u"SELECT nombre, codigo FROM alumnos WHERE colegio = " + text(school.trimmed()) +
           u" AND borra = 0 AND clave IN (SELECT curso FROM cargosnd" + teacherAndSchool + u" UNION SELECT " +
           postCourse + u" FROM cargos" + activePosts + u") ORDER BY nombre"});
  // UNION ALL can bring the same course from both tables; `seen` keeps the first by trimmed key,
  // while the untrimmed key is what gets stored as the code.
  auto& courseRows = *results[0];
  QStringList seen;
  for (courseRows.first(); !courseRows.eof(); courseRows.next()) {
    const QString key = courseRows.value(QStringLiteral("clave")).toString();
    if (key.trimmed().isEmpty() || seen.contains(key.trimmed())) continue;
    seen << key.trimmed();
    courses.push_back({gradebook::courseLabel(key), key});
  }
  // With no course the student query's result is not read and a single blank entry is offered, so
  // position 1 has an empty code and GRABANOTI rejects mode 3.
  if (courses.empty()) {
    students.push_back({QString(), QString()});
    return true;
  }
  auto& studentRows = *results[1];
  for (studentRows.first(); !studentRows.eof(); studentRows.next())
    students.push_back(
        {studentRows.value(QStringLiteral("nombre")).toString(), studentRows.value(QStringLiteral("codigo")).toString()});
  return true;
}

// ------------------------------------------------------------ the draft

bool startDraft(bool isNew, const NotificationList& list, int position, NotificationDraft& draft) {
  // Starts from an empty draft so nothing of an earlier edit carries over.
  draft = NotificationDraft();
  draft.isNew = isNew;
  draft.schools = notificationSchools(signedInTeacher());
  if (isNew) {
    if (draft.schools.empty()) {
      kit::gui::MsgStop(noSchoolText(), caption());
      return false;
    }
    // With several schools a blank entry goes first, so position 1 means none chosen and courses
    // stay empty until chooseSchool; with one school its courses and students load at once.
    if (draft.schools.size() > 1) {
      draft.schools.insert(draft.schools.begin(), ListEntry{});
    } else {
      RECARGA(draft.schools[0].code, draft.courses, draft.students);
    }
    draft.schoolPosition = 1;
    draft.receivers = 1;
    draft.studentPosition = 1;
    draft.subject = QString(kTitleWidth, u' ');
    return true;
  }
  // Editing needs a 0-based position inside the list; anything else leaves the draft unfilled and
  // returns false.
  if (position < 0 || position >= int(list.size())) return false;
  const Notification& n = list[size_t(position)];
  draft.rowId = n.rowId;
  const QString school = n.school.trimmed();
  // School codes from notificationSchools are already trimmed, so they compare with the trimmed
  // code of the row.
  auto at = std::find_if(draft.schools.begin(), draft.schools.end(),
                         [&](const ListEntry& e) { return e.code == school; });
  if (at == draft.schools.end()) {
    // The teacher no longer works there: the row's school is shown by its name.
    const QString name = schoolName(school);
    draft.schools.push_back({name.isEmpty() ? school : name, school});
    at = draft.schools.end() - 1;
  }
  draft.schoolPosition = int(at - draft.schools.begin()) + 1;
  RECARGA(school, draft.courses, draft.students);
  // A stored mode outside 1 to 3 is shown as mode 1.
  draft.receivers = n.receivers >= 1 && n.receivers <= 3 ? n.receivers : 1;
  draft.subject = n.title;
  draft.text = n.text;
  // Kept as Stored so saving leaves n_adjunto and adjunto as they are in the row.
  if (!n.attachmentName.trimmed().isEmpty()) draft.attachment = {Attachment::Kind::Stored, n.attachmentName};
  if (draft.receivers == 2) draft.chosenCourses = storedCourses(n.receiversText, draft.courses);
  if (draft.receivers == 3) draft.studentPosition = storedStudent(n.receiversText, draft.students);
  return true;
}

// The position is set before the reload, so a blank choice leaves it set while the course and
// student lists stay as they were; only a successful reload clears the ticked courses and the
// student.
bool chooseSchool(NotificationDraft& draft, int position) {
  draft.schoolPosition = position;
  if (!RECARGA(draft.school(), draft.courses, draft.students)) return false;
  draft.chosenCourses.clear();
  draft.studentPosition = 0;
  return true;
}

// Indexes outside the course list are ignored; a chosen index is removed, any other added at the
// end.
void toggleCourse(NotificationDraft& draft, int course) {
  if (course < 0 || course >= int(draft.courses.size())) return;
  auto at = std::find(draft.chosenCourses.begin(), draft.chosenCourses.end(), course);
  if (at == draft.chosenCourses.end())
    draft.chosenCourses.push_back(course);
  else
    draft.chosenCourses.erase(at);
}

// Cancelling the file chooser removes the attachment; a file that fails a check keeps whatever
// attachment the draft had.
void ADJU(Attachment& attachment) {
  const QString path = kit::gui::chooseFileToOpen(QStringLiteral("Seleccione el archivo a Adjuntar"),
                                                  QStringLiteral("Todos los Archivos (*.*) | *.*"));
  if (path.isEmpty()) {
    attachment = Attachment();
    return;
  }
  const QFileInfo info(path);
  // A path that is not a regular file, such as a folder or a missing file, is reported as
  // unreadable before its size is looked at.
  const QString problem = info.isFile() ? attachmentProblem(path, info.size()) : unreadableText();
  if (!problem.isEmpty()) {
    kit::gui::MsgStop(problem, caption());
    return;
  }
  attachment = {Attachment::Kind::New, path};
}

// ------------------------------------------------------------ saving

bool GRABANOTI(NotificationDraft& draft, NotificationList& list, DraftField* focus) {
  // Reports the message and, when the caller asked for it, names the widget to focus.
  auto refuse = [&](const QString& message, DraftField field) {
    kit::gui::MsgStop(message, caption());
    if (focus) *focus = field;
    return false;
  };
  // Checks run in order school, courses, student, subject, text; the first failing one stops the
  // save.
  if (focus) *focus = DraftField::None;
  const QString school = draft.school();
  if (school.isEmpty()) return refuse(schoolRequiredText(), DraftField::School);
  if (draft.receivers == 2 && draft.chosenCourses.empty())
    return refuse(QStringLiteral("Debe seleccionar al menos una Sala/Grado/Curso para Recibir la Notificación"),
                  DraftField::Courses);
  if (draft.receivers == 3 && (!validPosition(draft.studentPosition, draft.students) ||
                               draft.students[size_t(draft.studentPosition - 1)].code.trimmed().isEmpty()))
    return refuse(QStringLiteral("Debe seleccionar al menos un Alumno para Recibir la Notificación"),
                  DraftField::Student);
  if (draft.subject.trimmed().isEmpty())
    return refuse(QStringLiteral("Debe ingresar el Asunto de la Notificación"), DraftField::Subject);
  if (draft.text.trimmed().isEmpty())
    return refuse(QStringLiteral("Debe ingresar el Texto de la Notificación"), DraftField::Text);
  // Nothing is written unless the user confirms.
  if (!kit::gui::MsgYesNo(saveQuestion(draft.isNew), caption())) return false;
  return saveNotification(draft, list);
}

bool saveNotification(const NotificationDraft& draft, NotificationList& list) {
  auto refuse = [&](const QString& message) {
    kit::gui::MsgStop(message, caption());
    return false;
  };
  const QString school = draft.school();
  // A new attachment is read whole now, and its size checked again.
  QByteArray content;
  const Attachment& attachment = draft.attachment;
  // The file is read again at save time because it may have changed since ADJU chose it; the read
  // itself can report TooLarge, and a completed read is checked again by its real size.
  if (attachment.kind == Attachment::Kind::New) {
    kit::os::UploadRead read;
    {
      const kit::gui::WaitCursor wait;
      read = kit::os::readUpload(attachment.source, content);
    }
    QString problem;
    switch (read) {
      case kit::os::UploadRead::Read: problem = attachmentProblem(attachment.source, content.size()); break;
      case kit::os::UploadRead::Unreadable: problem = unreadableText(); break;
      case kit::os::UploadRead::TooLarge: problem = tooLargeText(); break;
    }
    if (!problem.isEmpty()) return refuse(problem);
  }

  const QString teacher = signedInTeacher();
  QStringList columns{QStringLiteral("colegio"),     QStringLiteral("fecha_hora"), QStringLiteral("escrito_por"),
                      QStringLiteral("para_quien"),  QStringLiteral("titulo"),     QStringLiteral("texto"),
                      QStringLiteral("nivel_clave"), QStringLiteral("usuario"),    QStringLiteral("nombre_usuario"),
                      QStringLiteral("texto_quien")};
  // Values match `columns` index by index; index 1 (fecha_hora) is filled inside the transaction,
  // so the two lists must keep the same order.
  QVariantList values{school,
                      QVariant(),  // fecha_hora, from the server's clock inside the transaction
                      QStringLiteral("Docente"),
                      draft.receivers,
                      draft.subject,
                      kit::db::memo(draft.text),
                      3,
                      teacher,
                      signedInName(),
                      kit::db::memo(receiversText(draft))};
  // With no attachment an empty name and a null content are written, which on an edit clears an
  // earlier attachment.
  switch (attachment.kind) {
    case Attachment::Kind::None:
      columns << QStringLiteral("n_adjunto") << QStringLiteral("adjunto");
      values << QString() << QVariant();
      break;
    case Attachment::Kind::New:
      columns << QStringLiteral("n_adjunto") << QStringLiteral("adjunto");
      values << attachment.name() << content;
      break;
    case Attachment::Kind::Stored: break;  // the stored name and content stay
  }

  kit::db::Server& server = shell::OSERVER();
  // In a transaction, as every save (its marker row settles a commit whose
  // answer was lost): the server's clock, which travels with its opening,
  // then the row in one statement (its attachment as a binary parameter).
  const bool saved = shell::saveInTransaction(server, [&] {
    QString time;
    // A failed clock read stops the save before any row is written.
    if (!shell::CALCULADIAYHORA(&time)) return false;
    // The date comes from FECHASIS and the time from the server, joined as date text, " - ", then
    // time.
    values[1] = dateTimeText(shell::state().FECHASIS, time);
    if (draft.isNew) return kit::db::insertWithContents(server, kTable, columns, values);
    // A row deleted meanwhile, or not the teacher's, matches nothing: the kit fails the update.
    return kit::db::updateWithContents(server, kTable, columns, values, ownRow(draft.rowId));
  });
  if (!saved) return false;
  // The row is written; a list that cannot be read again (its failure told)
  // keeps what it showed.
  NotificationList fresh;
  // Even when the re-read fails the save counts as done, because the row is written.
  if (readNotifications(server, teacher, fresh)) list = std::move(fresh);
  return true;
}

// The position is 0-based, as the grid gives it; it is checked before the question so an invalid
// row asks nothing.
bool ELIMINOTI(NotificationList& list, int position) {
  if (position < 0 || position >= int(list.size())) return false;
  if (!kit::gui::MsgNoYes(deleteQuestion(), caption())) return false;
  return deleteNotification(list, position);
}

bool deleteNotification(NotificationList& list, int position) {
  if (position < 0 || position >= int(list.size())) return false;
  kit::db::Server& server = shell::OSERVER();
  const qlonglong rowId = list[size_t(position)].rowId;
  NotificationList fresh;
  // The list is read again inside the transaction, so a failed re-read also makes the call return
  // false and the shown list is kept.
  const bool deleted = shell::saveInTransaction([&] {
    if (!server.execute(u"DELETE FROM notificaciones WHERE " + ownRow(rowId))) return false;
    // Deleted meanwhile, or not the teacher's: nothing to delete is no success.
    if (server.affectedRows() != 1) return false;
    return readNotifications(server, signedInTeacher(), fresh);
  });
  if (!deleted) return false;
  // Replaced only on success, so the grid's row count stays true to the list.
  list = std::move(fresh);
  return true;
}

// ------------------------------------------------------------ dialogs

void NOTIFICA() {
  // The list lives here for the whole dialog; the grid columns and both sub-dialogs use it by
  // reference.
  NotificationList list = readNotifications(signedInTeacher());
  kit::gui::Dialog dialog(QStringLiteral("NOTIFICACIONES"));
  kit::gui::Grid* grid = dialog.grid(15);
  const Qt::Alignment centred = Qt::AlignCenter;
  // Each column reads a Notification member through a member pointer from the current list, so a
  // list replaced by a save or delete is shown once the grid is refreshed.
  auto column = [&](const QString& header, int width, Qt::Alignment align, QString Notification::*field) {
    kit::gui::Column c;
    c.header = header;
    c.width = width;
    c.align = align;
    c.text = [&list, field](int r) { return list[size_t(r)].*field; };
    return c;
  };
  const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
  grid->setColumns({column(QStringLiteral("Fecha/Hora"), 120, centred, &Notification::dateTime),
                    column(QStringLiteral("Escrito por"), 90, centred, &Notification::writtenBy),
                    column(QStringLiteral("Dirigido a"), 200, centred, &Notification::receiversText),
                    column(QStringLiteral("Asunto"), 200, centred, &Notification::title),
                    column(QStringLiteral("Notificación"), 300, left, &Notification::text),
                    column(QStringLiteral("Nombre Adjunto"), 200, left, &Notification::attachmentName),
                    column(QStringLiteral("Emisor"), 200, left, &Notification::teacherName)});
  grid->setRowHeight(65);
  grid->setTextColor(kNavy);
  grid->setRowColors(Qt::white, Qt::white);
  grid->setSelectionColors(kNavy, kAzure);
  grid->setSortable(true);
  grid->setRowCount(int(list.size()));
  grid->goTo(0);

  // Delete (202) and edit (203) are hidden while the list is empty, as both act on the grid's
  // current row.
  auto showEditing = [&] {
    const bool rows = !list.empty();
    dialog.button(202)->setVisible(rows);
    dialog.button(203)->setVisible(rows);
  };
  showEditing();
  // After adding, the buttons are checked again because the list may have gone from empty to one
  // row.
  dialog.onButton(201, [&] {
    if (!shell::CLICK()) return;
    NOTIFICA_A(list, *grid, true);
    showEditing();
  });
  // After a delete the list may be empty, so the buttons are checked again.
  dialog.onButton(202, [&] {
    if (!shell::CLICK()) return;
    NOTIFICA_B(list, *grid);
    showEditing();
  });
  // Editing does not change the row count, so the buttons stay as they are.
  dialog.onButton(203, [&] {
    if (!shell::CLICK()) return;
    NOTIFICA_A(list, *grid, false);
  });
  dialog.onButton(220, [&] { dialog.accept(); });
  dialog.exec();
}

void NOTIFICA_A(NotificationList& list, kit::gui::Grid& grid, bool isNew) {
  NotificationDraft draft;
  // A new draft needs no row, hence -1; an edit starts from the grid's current row and the dialog
  // does not open when startDraft fails.
  if (!startDraft(isNew, list, isNew ? -1 : grid.current(), draft)) return;

  kit::gui::Dialog dialog(QStringLiteral("NOTIFICACIONES_A"));
  dialog.setTitle((isNew ? QStringLiteral("Alta") : QStringLiteral("Modificación")) +
                  u" de Notificaciones a Padres o Alumnos");
  const QFont courier = kit::gui::font(QStringLiteral("Courier New"), 14);

  kit::gui::Label* teacher = dialog.label(101);
  teacher->setFont(kit::gui::font(QStringLiteral("Tahoma"), 11, true));
  teacher->setColor(kNavy);
  teacher->setText(signedInName());

  kit::gui::Combo* schools = dialog.combo(102);
  schools->setItems(names(draft.schools), draft.schoolPosition);
  // Only a new notification may pick its school; an edit keeps the row's school.
  schools->setEnabled(isNew);

  kit::gui::RadioGroup* receivers = dialog.radios({103, 104, 105});
  receivers->setValue(draft.receivers);

  kit::gui::Grid* courses = dialog.grid(106);
  kit::gui::Column check;
  check.kind = kit::gui::Column::Kind::Check;
  check.width = 24;
  check.align = Qt::AlignCenter;
  // The grid row is the course index, the same index isChosen and toggleCourse use.
  check.checked = [&draft](int r) { return draft.isChosen(r); };
  // Used by both the check click and the space key; it does nothing while the course grid is
  // disabled, that is when the mode is not 2.
  auto toggle = [&](int row) {
    if (row < 0 || !courses->isEnabled()) return;
    toggleCourse(draft, row);
    courses->redraw();
  };
  check.click = toggle;
  kit::gui::Column label;
  label.header = QStringLiteral("Curso");
  label.width = 140;
  label.align = Qt::AlignCenter;
  label.text = [&draft](int r) { return draft.courses[size_t(r)].name; };
  kit::gui::Column key;
  // A zero-width hidden column carrying the course code.
  key.width = 0;
  key.text = [&draft](int r) { return draft.courses[size_t(r)].code; };
  key.hidden = true;
  courses->setColumns({check, label, key});
  courses->setRowHeight(18);
  courses->setSelectionColors(kNavy, kAzure);
  courses->setRowCount(int(draft.courses.size()));
  courses->onKey(Qt::Key_Space, toggle);

  kit::gui::Combo* students = dialog.combo(107);
  students->setFont(courier);
  students->setItems(names(draft.students), draft.studentPosition);

  kit::gui::Entry* subject = dialog.entry(108);
  subject->setMaxLength(kTitleWidth);
  subject->setValue(draft.subject);
  kit::gui::Memo* message = dialog.memo(109);
  message->setFont(courier);
  message->setColors(kDarkBlue);
  message->setValue(draft.text);

  kit::gui::Label* attached = dialog.label(111);
  attached->setColor(Qt::red);
  attached->setText(draft.attachment.name());

  // Run once now so the enabled state matches the draft's starting mode, then on each change.
  auto applyReceivers = [&] {
    draft.receivers = receivers->value();
    courses->setEnabled(draft.receivers == 2);
    students->setEnabled(draft.receivers == 3);
  };
  applyReceivers();
  receivers->onChange(applyReceivers);
  // On a blank choice chooseSchool fails and the widgets keep their old courses and students.
  schools->onChange([&] {
    if (!chooseSchool(draft, schools->position())) return;
    courses->refresh(int(draft.courses.size()));
    courses->redraw();
    students->setItems(names(draft.students), draft.studentPosition);
  });
  // The student position is also read again at save time.
  students->onChange([&] { draft.studentPosition = students->position(); });

  dialog.onButton(110, [&] {
    if (!shell::CLICK()) return;
    ADJU(draft.attachment);
    attached->setText(draft.attachment.name());
  });
  // Subject, text and student are taken from the widgets here; the mode, school and ticked courses
  // are already in the draft through their callbacks.
  dialog.onButton(121, [&] {
    if (!shell::CLICK()) return;
    draft.subject = subject->value();
    // The stored text keeps Windows line ends, as the families' software reads them.
    draft.text = message->value().replace(u'\n', QStringLiteral("\r\n"));
    draft.studentPosition = students->position();
    DraftField focus = DraftField::None;
    // On success the grid is resized to the new list; a new row is last because the list is
    // ordered by sql_rowid.
    if (GRABANOTI(draft, list, &focus)) {
      dialog.accept();
      grid.refresh(int(list.size()));
      if (isNew) grid.goTo(int(list.size()) - 1);
      grid.redraw();
      return;
    }
    // When the checks refused the save, focus moves to the field GRABANOTI named; a cancelled
    // question or a failed write leaves it where it was.
    switch (focus) {
      case DraftField::School: schools->setFocus(); break;
      case DraftField::Courses: courses->setFocus(); break;
      case DraftField::Student: students->setFocus(); break;
      case DraftField::Subject: subject->setFocus(); break;
      case DraftField::Text: message->setFocus(); break;
      case DraftField::None: break;
    }
  });
  dialog.onButton(122, [&] { dialog.reject(); });
  dialog.exec();
}

void NOTIFICA_B(NotificationList& list, kit::gui::Grid& grid) {
  // The grid's current row is 0-based; nothing opens when it is outside the list.
  const int position = grid.current();
  if (position < 0 || position >= int(list.size())) return;
  // A copy, so the labels keep their text after a delete replaces the list.
  const Notification n = list[size_t(position)];
  // The school's name from parametros; empty when it has none or there is no connection.
  const QString school = schoolName(n.school);
  kit::gui::Dialog dialog(QStringLiteral("NOTIFICACIONES_B"));
  dialog.setTitle(QStringLiteral("Baja de Notificaciones a Padres o Alumnos"));
  const QFont bold = kit::gui::font(QStringLiteral("Tahoma"), 11, true);
  const std::pair<int, QString> labels[] = {
      {101, signedInName()},
      {102, n.writtenBy.trimmed() + u'-' + n.teacherName.trimmed()},
      {103, n.receiversText},
      {107, school}};
  for (const auto& [id, value] : labels) {
    kit::gui::Label* l = dialog.label(id);
    l->setFont(bold);
    l->setColor(kNavy);
    l->setText(value);
  }
  kit::gui::Entry* subject = dialog.entry(104);
  subject->setValue(n.title);
  subject->setReadOnly(true);
  kit::gui::Memo* message = dialog.memo(105);
  message->setFont(kit::gui::font(QStringLiteral("Courier New"), 14));
  message->setColors(kDarkBlue);
  message->setValue(n.text);
  message->setReadOnly(true);
  kit::gui::Label* attached = dialog.label(106);
  attached->setColor(Qt::red);
  attached->setText(n.attachmentName);
  // Only a confirmed, successful delete closes the dialog and resizes the grid; NOTIFICA then
  // hides the edit buttons if the list became empty.
  dialog.onButton(121, [&] {
    if (!shell::CLICK()) return;
    if (!ELIMINOTI(list, position)) return;
    dialog.accept();
    grid.refresh(int(list.size()));
    grid.redraw();
  });
  dialog.onButton(122, [&] { dialog.reject(); });
  dialog.exec();
}

}  // namespace staff
