#pragma once

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

#include "gradebook/sheet.h"

namespace kit::db {
class Server;
}

// The teacher's assignments and the lists of the course selector, without
// widgets: what REGISTRO reads and what it hands to the features it opens.
namespace gradebook {

enum class Mode { Grades = 1, Absences = 2, Plans = 3, Programs = 4 };
using View = Sheet::View;  // 1 by subject, 2 by student

// One listable assignment of the teacher.
struct Assignment {
  QString courseLabel;  // 1: "01º02 M 0003"
  QString subjectKey;   // 2: kind letter + subject code
  QString subjectName;  // 3: the catalogue name (the learning text at level I)
  QChar level;          // 4
  qlonglong planRow = 0;  // 5: the teacher's `planificaciones` row of this year, 0 when none
  QString school;       // 6
  QString fileName;     // 7: its file name (plan in mode 3, program otherwise); 80 blanks without a row
  QString key;          // 11: course key (12) + subject key (4)

  QString courseKey() const { return key.left(12); }
};
using Assignments = std::vector<Assignment>;

// One line of the selector list: a subject (view 1) or a student (view 2).
struct SelectorLine {
  QString courseLabel;  // 1
  QString name;         // 2: subject name or student name
  QString document;     // 3, view 2: the student's document number
  qlonglong planRow = 0;  // 3, view 1: the plan-file row id
  QString schoolName;   // 4: `nomabrevia`
  QString fileName;     // 5, modes 3 and 4 (the school code otherwise)
  QString labelKey;     // 6, view 1: course label + subject key
  QChar level;          // 7
  QString school;       // 8 (and 5 in modes 1 and 2)
  QString key;          // 9: course key + subject key (view 1), course key (view 2)
  bool subjectLine = false;  // 10

  QString courseKey() const { return key.left(12); }
  QString subjectKey() const { return key.mid(12, 4); }
};
using SelectorList = std::vector<SelectorLine>;

// What the grid shows of one line.
struct SelectorRow {
  QString name;          // 1
  QString courseLabel;   // 2
  QString schoolName;    // 3, trimmed
  QString fourth;        // 4: document number or plan-file row id (modes 1, 2), file name (3, 4)
  int position = 0;      // 5: index of the line in the selector list (from 0)
  QString sortKey;       // 6
  QChar level;           // 7
  QString school;        // 8
  QString courseKey;     // 9
  QString subjectKey;    // 10 (empty in view 2)
  bool subjectLine = false;  // 11
};
using SelectorRows = std::vector<SelectorRow>;

// A school notice to show before the selector opens.
struct Notice {
  QString title;
  QString text;
};

// The level captions: "NIVEL INICIAL", "NIVEL PRIMARIO", ...
QString levelCaption(QChar level);
// The 12-character course label of a course key: year, "º", division, blank, shift, blank, modality.
QString courseLabel(const QString& courseKey);
// Whether a row of that level, subject name and school passes the filter of the mode.
bool passesModeFilter(Mode mode, QChar level, const QString& subjectName, const QString& school);
// The view a level is listed in by default.
View defaultView(Mode mode, QChar level);

// The course selector's data for one teacher. Every read goes to the given
// connection; a failed read leaves what it would have filled empty.
class Selector {
 public:
  Selector(kit::db::Server& server, Mode mode, const QString& teacher, int planYear);

  // Reads the assignment table, the level list and the school-level pairs.
  bool loadAssignments();
  // The notices of the schools and levels met (mode 1), in the order met.
  std::vector<Notice> notices();

  Mode mode() const { return mode_; }
  const Assignments& assignments() const { return assignments_; }
  const QList<QChar>& levels() const { return levels_; }
  QChar level() const { return level_; }
  View view() const { return view_; }
  void setView(View view) { view_ = view; }
  const SelectorList& list() const { return list_; }
  SelectorList& list() { return list_; }
  const SelectorRows& rows() const { return rows_; }
  SelectorRows& rows() { return rows_; }

  enum class Call { First = 0, Level = 1, View = 2 };
  // CARNIVCUE: builds the selector list for `level`. Returns whether the
  // list (and, for Level and View, the selector rows) was built again.
  bool build(QChar level, Call call);
  // The selector rows of the list, sorted by school name and course.
  void buildRows();

  // BUSCAMATRIZ: the last row (in `shown` order) whose name begins with the
  // text in upper case; -1 when none does. `shown` lists row indexes as the
  // grid shows them.
  static int search(const SelectorRows& rows, const std::vector<int>& shown, const QString& text);

 private:
  void buildStudents();
  void buildSubjects();

  kit::db::Server& server_;
  Mode mode_;
  QString teacher_;
  int planYear_;
  Assignments assignments_;
  QList<QChar> levels_;
  QList<QPair<QString, QChar>> schoolLevels_;
  QChar level_;
  View view_ = View::BySubject;
  SelectorList list_;
  SelectorRows rows_;
  bool listBuilt_ = false;
  QChar lastLevel_ = u' ';
};

}  // namespace gradebook
