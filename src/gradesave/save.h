#pragma once

// Shared by the level branches of GRABATOR; not for use outside gradesave.

#include <QString>
#include <QStringList>
#include <array>

#include "gradebook/sheet.h"
#include "gradesave/working.h"
#include "gradesave/writes.h"
#include "grading/context.h"
#include "grading/graderow.h"
#include "grading/texts.h"
#include "kit/db/record.h"

namespace kit::db {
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

bool savePrimaryValuation(Save& s);    // level P, grading form O
bool saveSecondaryValuation(Save& s);  // level M, grading form O
bool saveSecondary(Save& s);           // level M, the other forms
bool saveInicial(Save& s);
bool savePrimario(Save& s);
bool saveTerciario(Save& s);

// Level P and M valuations share their confirmations; level M forms A and U
// check typed grades. False when the teacher declined or a value was refused.
bool confirmValuation(const Save& s);
bool checkAdultGrades(Save& s);

}  // namespace gradesave::detail
