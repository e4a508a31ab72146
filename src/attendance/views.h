#pragma once

#include "attendance/screen.h"

// The thin views of the attendance screen's dialogs over their models.
namespace attendance::views {

void absences(Screen& screen);
void sanctions(Screen& screen);
void observations(Screen& screen);

}  // namespace attendance::views
