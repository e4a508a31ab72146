#pragma once

#include <QDate>
#include <QString>

#include "shell/state.h"

namespace testsupport {

// The program-wide state as features find it once a teacher has signed in
// and opened a school: fresh state, then the school, year, teacher and date.
// Header-only, for tests that link the shell.
inline shell::State& teacherAtSchool(const QString& teacher, const QDate& today, const QString& school = QString(),
                                     int year = 0) {
  shell::resetState();
  shell::State& st = shell::state();
  st.OMAIN->mDOCU = teacher;
  st.FECHASIS = today;
  st.CODI_COLEGIO = school;
  st.C_LECTIVO = year;
  st.NAP = 6;
  st.CPZ = false;
  return st;
}

}  // namespace testsupport
