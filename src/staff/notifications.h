#pragma once

#include <QDate>
#include <QString>
#include <vector>

namespace kit::db {
class Server;
}
namespace kit::gui {
class Grid;
}

// Notifications to families (table notificaciones): the teacher's own list,
// the editing dialog with its receivers and attachment, and the delete view.
// The rows are read by the families' software outside the client, so every
// column keeps the layout written here.
namespace staff {

// One row of the list: every column but the attachment's content.
struct Notification {
  qlonglong rowId = 0;       // sql_rowid
  QString school;            // colegio
  QString dateTime;          // fecha_hora: "dd-mm-yyyy - hh:mm:ss"
  QString writtenBy;         // escrito_por
  int receivers = 1;         // para_quien: 1 all students, 2 chosen courses, 3 one student
  QString receiversText;     // texto_quien
  int levelKey = 0;          // nivel_clave
  QString title;             // titulo
  QString text;              // texto
  QString teacher;           // usuario
  QString teacherName;       // nombre_usuario
  QString attachmentName;    // n_adjunto
};
using NotificationList = std::vector<Notification>;

// An entry of the dialog's lists: a school {name, code}, a course {label,
// key} or a student {name, document number}.
struct ListEntry {
  QString name;
  QString code;
};
using ListEntries = std::vector<ListEntry>;

// The attachment of the notification being edited: none, the one already
// stored with the row (its name), or a file chosen in this dialog (its path).
struct Attachment {
  enum class Kind { None, Stored, New };
  Kind kind = Kind::None;
  QString source;  // Stored: the stored name; New: the chosen path

  // What label 111 shows and n_adjunto receives.
  QString name() const;
};

// What the editing dialog holds, without widgets.
struct NotificationDraft {
  bool isNew = true;
  qlonglong rowId = 0;
  ListEntries schools;
  int schoolPosition = 0;  // 1-based in `schools`, 0 none
  int receivers = 1;
  ListEntries courses;
  ListEntries students;
  std::vector<int> chosenCourses;  // indexes into `courses`, in the order they were checked
  int studentPosition = 0;         // 1-based in `students`, 0 none
  QString subject;
  QString text;
  Attachment attachment;

  QString school() const;
  bool isChosen(int course) const;
};

// The control a refused save puts the focus on.
enum class DraftField { None, School, Courses, Student, Subject, Text };

// Column texts as the families' software reads them.
QString dateTimeText(const QDate& date, const QString& time);
QString receiversText(const NotificationDraft& draft);
// The positions of a stored course list ("key/key/") in the course list;
// keys no longer listed are dropped.
std::vector<int> storedCourses(const QString& receiversText, const ListEntries& courses);
// The 1-based position of the stored student ("document-name"), 0 when gone.
int storedStudent(const QString& receiversText, const ListEntries& students);

// The signed-in teacher's notifications, ordered by row id, in one statement
// that leaves the attachments' contents on the server.
NotificationList readNotifications(const QString& teacher);
// The same on a given connection; false (the list untouched) when the read failed.
bool readNotifications(kit::db::Server& server, const QString& teacher, NotificationList& list);
// The schools of the teacher's personal_colegio rows with any level.
ListEntries notificationSchools(const QString& teacher);

// The courses and students of one school; false (nothing changed) when the
// school code is empty.
bool RECARGA(const QString& school, ListEntries& courses, ListEntries& students);

// The draft NOTIFICA_A starts from: a new notification, or the list's row at
// `position` (from 0). False, after a stop box, when a new notification has
// no school to go to.
bool startDraft(bool isNew, const NotificationList& list, int position, NotificationDraft& draft);
// Another school in the school list: its courses and students, and no
// course or student chosen. False when the entry has no school.
bool chooseSchool(NotificationDraft& draft, int position);
// Checks or unchecks a course (index into the course list).
void toggleCourse(NotificationDraft& draft, int course);

// ADJU: the file chooser; a file too large or with too long a name is
// refused with a stop box and the attachment stays; a cancelled chooser
// removes the attachment.
void ADJU(Attachment& attachment);

// The checks in order, the question and the save in one transaction; on
// success `list` is the list read again. `focus` names the control a
// refused check points at.
bool GRABANOTI(NotificationDraft& draft, NotificationList& list, DraftField* focus = nullptr);

// The save itself, without checks or question: the attachment read whole,
// the row written and the list read again, in one transaction.
bool saveNotification(const NotificationDraft& draft, NotificationList& list);

// Asks and deletes the row at `position`; on success `list` is read again.
bool ELIMINOTI(NotificationList& list, int position);
// The delete without the question: the row (only the teacher's own) and the
// list read again, in one transaction.
bool deleteNotification(NotificationList& list, int position);

// The dialogs.
void NOTIFICA();
void NOTIFICA_A(NotificationList& list, kit::gui::Grid& grid, bool isNew);
void NOTIFICA_B(NotificationList& list, kit::gui::Grid& grid);

// Texts of this module that tests and other screens share.
QString saveQuestion(bool isNew);
QString deleteQuestion();
QString tooLargeText();
QString noSchoolText();
QString schoolRequiredText();
QString nameTooLongText();
QString unreadableText();

}  // namespace staff
