#pragma once

// Shared by the level branches of GRABATOR; not for use outside gradesave.

#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <vector>

#include "gradebook/sheet.h"
#include "gradesave/working.h"
#include "gradesave/writes.h"
#include "grading/context.h"
#include "grading/graderow.h"
#include "grading/texts.h"
#include "kit/db/record.h"
#include "shell/guard.h"

namespace kit::db {
class Query;
class Server;
}

namespace gradesave::detail {

struct Save {
  kit::db::Server& db;
  grading::Context ctx;
  grading::LevelRow level;
  grading::Modality modality;
  const kit::db::Record& student;
  const gradebook::Sheet& sheet;
  const grading::GradeRows& loaded;  // the sheet's rows as they were before this save
  grading::GradeRows rows;           // the rows being saved, copied in on success
  int edited = 0;
  WorkingLists lists;  // copied back on success
  QString teacher;     // document number written to usuario_q
  int year = 0;        // C_LECTIVO
  // The sheet's rows this save writes, each with the columns it writes
  // there; what the locking read gave and what was read back after the writes.
  shell::RowGuard guard{QString()};
  std::unique_ptr<kit::db::Query> locked;
  std::unique_ptr<kit::db::Query> readBack;

  grading::GradeRow& row() { return rows[size_t(edited)]; }
  const grading::GradeRow& loadedRow(int i) const { return loaded[size_t(i)]; }
  QChar form() const { return sheet.form; }
  QString school() const { return ctx.CODI_COLEGIO; }
  QString plan() const;       // the course's plan code
  QString courseKey() const;  // the course key (12 characters)
  QString studentCode() const { return rows[size_t(edited)].student(); }
  // The edited subject's area by SARERO, or the edited subject alone.
  QStringList areaOf(const grading::GradeRow& r) const;
  // "colegio=... and substring(curso,1,15)=... and c_lectivo=... and materia IN (...)"
  // and, when given, the student.
  QString areaCondition(const QStringList& subjects, const QString& student = QString()) const;
  // The course's attending students.
  QString attendingCondition() const;

  // The columns of `now` to write into a row the teacher did not type:
  // those that differ from `before` (the row as the sheet holds it) and
  // those a save of an unknown outcome wrote otherwise, for what is stored
  // may be what that save left. The writer's stamp only with another column.
  Columns changedFrom(qlonglong id, const Columns& now, const Columns& before) const;
  // Guards the row with the columns written there (the writer's stamp left out).
  void guardRow(qlonglong id, const Columns& written);
  // The save's first exchange: the check of the teacher's subject (level M
  // by student), the locking read `lock` and `reads`, whose answers are put
  // in `results`. Refused when the teacher does not hold the subject.
  shell::Guarded firstExchange(const shell::RowGuard& lock, const QStringList& reads = {},
                               std::vector<std::unique_ptr<kit::db::Query>>* results = nullptr);
  // The first exchange with the guard as the locking read, and its check.
  shell::Guarded lockGuarded();
  // Whether the locked rows still read as the sheet read them.
  bool unchanged() const;
  // After the writes: `statements`, then the guarded rows read back, in one exchange.
  bool readBackGuarded(const QStringList& statements = {});
};

// Whether a stored text holds no value: blank, or "--".
bool isNone(const QString& text);
// The special-situation code a conduct field holds exactly; null for a
// conduct mark or nothing.
const grading::SituationCode* exactCode(const QString& text);
// The three schools that also keep numeric valuations and clear the
// approval date of a final below the pass mark.
bool keepsNumbers(const Save& s);
// The text of a values-list slot with outer blanks removed.
QString trimmedSlot(const WorkingLists& lists, int slot);

shell::Guarded savePrimaryValuation(Save& s);    // level P, grading form O
shell::Guarded saveSecondaryValuation(Save& s);  // level M, grading form O
shell::Guarded saveSecondary(Save& s);           // level M, the other forms
shell::Guarded saveInicial(Save& s);
shell::Guarded savePrimario(Save& s);
shell::Guarded saveTerciario(Save& s);

// Level P and M valuations share their confirmations; level M forms A and U
// check typed grades. False when the teacher declined or a value was refused.
bool confirmValuation(const Save& s);
bool checkAdultGrades(Save& s);

}  // namespace gradesave::detail
