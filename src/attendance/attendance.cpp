/*
 * Opens one student's attendance screen from a line of the course selector, records the line's
 * school and the screen's year in the shell state, then shows the absences, sanctions or
 * observations view; install registers this as the selector's hook.
 */
#include "attendance/attendance.h"

#include "attendance/views.h"
#include "gradebook/hooks.h"
#include "kit/gui/messages.h"
#include "shell/state.h"

namespace attendance {

void AUSESANCI(int mode, const gradebook::SelectorList& list, int position, const gradebook::Assignments& assignments) {
  if (position < 0 || size_t(position) >= list.size() || !shell::connected()) return;
  const gradebook::SelectorLine& line = list[size_t(position)];
  shell::State& st = shell::state();
  st.CODI_COLEGIO = line.school;
  Screen screen;
  screen.assignments = assignments;
  const QString teacher = st.OMAIN ? st.OMAIN->mDOCU.trimmed() : QString();
  int year = 0;
  const bool opened =
      openScreen(shell::OSERVER(), line.school, line.document.trimmed(), line.level, teacher, st.FECHASIS, screen, &year);
  // The year is stored before the failure check, so a failed open still sets C_LECTIVO to whatever
  // openScreen left, 0 if untouched.
  st.C_LECTIVO = year;
  if (!opened) return;
  if (screen.readOnly) kit::gui::MsgStop(screen.stopText);
  // Level letter M always shows the absences view, whatever mode was asked.
  if (screen.levelLetter() == u'M') mode = 1;
  switch (mode) {
    case 2: views::sanctions(screen); break;
    case 3: views::observations(screen); break;
    default: views::absences(screen); break;
  }
}

void install() {
  gradebook::hooks().AUSESANCI = [](int kind, const gradebook::SelectorList& list, int position,
                                    const gradebook::Assignments& assignments) {
    attendance::AUSESANCI(kind, list, position, assignments);
  };
}

}  // namespace attendance
