#pragma once

#include <QChar>
#include <QDate>
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

#include "kit/db/record.h"
#include "shell/guard.h"

namespace kit::db {
class Server;
}

// Teachers' notes on a student (`alumnos.anotaciones`) and the texts of the
// pedagogical report (`informe_pedagogico`): one text per stage and a final
// evaluation for each curricular space the student takes.
namespace outcomes {

// ------------------------------------------------------------ notes

QString notesWarningText();

// The notes dialog ANOTACIONES of a student of CODI_COLEGIO.
void MODI_ANOTACION(const QString& document);

// The student's row the notes dialog opens on: sql_rowid, nombre and anotaciones.
bool readStudentNotes(kit::db::Server& server, const QString& school, const QString& document,
                      kit::db::Record& student);

// Stores the notes (and the writing teacher) in one transaction, then reads
// the student row again into `student`. False when the save failed.
bool GRA_ANOTACION(kit::db::Server& server, kit::db::Record& student, const QString& text, const QString& teacher);

// ------------------------------------------------------------ report texts

// The date after which the report can no longer be opened, by the level
// letter and the course's grading form; null when it never closes.
QDate reportCloseDate(QChar level, QChar form, const kit::db::Record& levelRow);
bool reportClosed(QChar level, QChar form, const kit::db::Record& levelRow, const QDate& today);
QString reportClosedText();

// One curricular space of the report.
struct ReportSpace {
  int position = 0;
  QString key;         // "G1", "G2" or "L" + subject code
  QString name;
  QString secondName;  // second name line of a group, empty otherwise
  std::array<QString, 4> texts;
  qlonglong rowId = 0;  // 0: not stored yet
  // The texts saves of an unknown outcome wrote here.
  shell::UnknownSaves<std::array<QString, 4>> unknown;
};
using ReportList = std::vector<ReportSpace>;

// The column headings of the four texts.
QStringList reportHeadings();

// The two name lines of a group key; empty for other keys.
QStringList groupNames(const QString& key);

// The student and course the report needs: codigo, nombre, clave, plan,
// forma_calificacion; with `clock`, the server's date read in the same
// exchange into FECHASIS.
bool readReportStudent(kit::db::Server& server, const QString& school, const QString& document,
                       kit::db::Record& student, bool clock = false);

// The report list of the student for the year: the stored rows of the
// student's subjects and the groups, or, without stored rows, the list the
// plan gives (groups once, the student's subjects of m_plan, then a_plan).
// One exchange.
bool readReportList(kit::db::Server& server, const QString& school, int year, const kit::db::Record& student,
                    ReportList& list);

// Stores the four texts of the space at `row` in one transaction. The
// student's first save inserts a row for each space that has none yet (read
// inside the transaction), the texts only in the current space's; a later
// save updates the space's row. The space's stored texts must still be those
// of the list: when another teacher changed them meanwhile nothing is
// written, the user is told, and the list is read again (Changed). The list
// changes only after the commit.
shell::Guarded saveReportTexts(kit::db::Server& server, const QString& school, int year, const QString& teacher,
                               const kit::db::Record& student, ReportList& list, int row,
                               const std::array<QString, 4>& texts);
// The same as a yes or no: true when stored.
bool GRABAMEMO_INFORME(kit::db::Server& server, const QString& school, int year, const QString& teacher,
                       const kit::db::Record& student, ReportList& list, int row, const std::array<QString, 4>& texts);
QString changedReportText();

// The report grid INFORME of a student (after the closed check).
void MODI_INF_PED(const kit::db::Record& level, const QString& document);

// The editor INFORME_DETALLE of the space at `row`; true when it stored.
bool INFORME_DEL_ALUMNO(const kit::db::Record& student, ReportList& list, int row);

}  // namespace outcomes
