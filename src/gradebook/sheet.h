#pragma once

#include <QChar>
#include <QString>

#include "grading/graderow.h"
#include "kit/db/record.h"
#include "shell/guard.h"

namespace gradebook {

// Everything the grade book reads when it opens one assignment, kept while
// its window is open. Grade entry edits `rows` in place and grade saving
// writes them back; nothing here is reread until the sheet is opened again.
struct Sheet {
  enum View { BySubject = 1, ByStudent = 2 };

  kit::db::Record level;       // `niveles` row of the school and level
  kit::db::Record course;      // `cursos` row: codigo, plan, forma_calificacion
  kit::db::Record student;     // by student: the `alumnos` row of the student (codigo, clave, nombre)
  kit::db::Record subject;     // by subject: the `materias` row of the subject
  kit::db::Record modality;    // `modali` row of the course's modality
  kit::db::Records subjects;   // every `materias` row of the school
  kit::db::Records plan;       // every `m_plan` row of the course's plan
  kit::db::Records added;      // every `a_plan` row of the course's plan
  QString subjectKey;          // by subject: kind letter + subject code
  QChar form;                  // grading form (report kind "O" or the course's)
  View view = BySubject;
  QString sheetCourse;         // plan code + division + shift: `curso` of the grade rows
  QString courseText;          // "01º '02' 0003 M"
  grading::GradeRows rows;     // one per student (by subject) or subject (by student)
  grading::AreaList areas;     // by student at level M
  // The grade-table rows behind `rows` as they were read (or last saved):
  // what a save compares the stored rows with before it writes them.
  shell::LoadedRows stored;

  QChar levelLetter() const {
    const QString c = level.value(QStringLiteral("codigo")).trimmed();
    return c.isEmpty() ? QChar() : c[0];
  }
  QString courseKey() const { return course.value(QStringLiteral("codigo")).toString(); }
  // The document number of a row's student (characters 1-8 of its key).
  QString studentOf(int row) const {
    return row >= 0 && row < int(rows.size()) ? rows[size_t(row)].student() : QString();
  }
};

}  // namespace gradebook
