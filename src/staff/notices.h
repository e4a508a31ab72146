#pragma once

#include <QDate>
#include <QString>
#include <vector>

namespace kit::db {
class Query;
}

// Notices between a school and its teachers (table personal_aviso): the
// teacher's list, one notice's conversation with the answer and read mark.
namespace staff {

struct Notice {
  QString school;         // colegio of the school's parametros row; blank when it has none
  QString levels;         // 'Inicial','Primario',... of this notice alone
  QString conversation;   // observa
  qlonglong rowId = 0;    // sql_rowid
  QString readByTeacher;  // "SI"/"NO" (full list only)
  QString readBySchool;   // "SI"/"NO" (full list only)
};
using NoticeList = std::vector<Notice>;

// The levels of a notice, each name between apostrophes, comma-separated.
QString levelsText(bool ini, bool pri, bool med, bool ter);

// The heading that starts each answer added to a conversation.
QString answerHeading(const QString& teacher, const QDate& date, const QString& time);
// A conversation of nothing but blanks, tabs and line ends gets no separating
// lines before its first answer (the same test runs on the server).
bool isBlankConversation(const QString& conversation);
// The conversation with an answer appended (blank line between when it had text).
QString appendAnswer(const QString& conversation, const QString& heading, const QString& answer);

// The notices of a teacher in one statement, in the order they were written;
// `unreadOnly` keeps those the teacher has not marked as read.
NoticeList readNotices(const QString& teacher, bool unreadOnly);
// Its statement and the list from its result, for a batch.
QString noticesSql(const QString& teacher, bool unreadOnly);
NoticeList noticesFrom(kit::db::Query& q);

// Which list CONSULNOTICIAS shows and which EDITANOTICIA edits.
enum class NoticeMode { All = 1, SignIn = 2 };

// CARGANOVEDADES: every notice of the signed-in teacher, with the read marks.
void CARGANOVEDADES();

// The list dialog: mode All with the read columns, SignIn without them.
void CONSULNOTICIAS(NoticeMode mode, NoticeList& list);

// One notice's conversation and the answer; `position` is 0-based in the list.
void EDITANOTICIA(NoticeMode mode, NoticeList& list, int position, bool read);

// Saves the answer and the read mark after asking; true when saved. The
// answer is appended to the stored conversation on the server and the
// conversation is read back. A failed write, or a notice that is no longer
// there, changes nothing on the screen or in the list.
bool GRABAMEMO1(NoticeMode mode, NoticeList& list, int position, QString& conversation, QString& answer,
                bool read);

}  // namespace staff
