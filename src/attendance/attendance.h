#pragma once

#include "gradebook/selector.h"

// The attendance screen of one student, opened from the course selector's
// attendance mode: absences (mode 1), sanctions (2) and observations (3).
namespace attendance {

// AUSESANCI: the student at `position` of the selector list. Sets
// CODI_COLEGIO and C_LECTIVO.
void AUSESANCI(int mode, const gradebook::SelectorList& list, int position, const gradebook::Assignments& assignments);

// Registers the screen as the course selector's attendance hook.
void install();

}  // namespace attendance
