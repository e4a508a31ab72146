#pragma once

#include <QString>
#include <map>
#include <vector>

#include "students/ficha.h"
#include "students/list.h"
#include "students/plans.h"

namespace kit::db {
class Server;
}
namespace kit::gui {
class Button;
class Grid;
}

// Student records: the preceptor's student list and the student file form.
namespace students {

// The screen's lists and controls, handed to the form and to enrolment so
// they can reload the student list.
struct Screen {
  std::vector<CourseLine> courses;
  std::vector<StudentLine> students;
  kit::gui::Grid* courseGrid = nullptr;
  kit::gui::Grid* studentGrid = nullptr;
  kit::gui::Button* modify = nullptr;
  std::map<QString, Catalogues> catalogues;  // read once per school while the screen is open
  const CourseLine* currentCourse() const;
};

// The student-records screen (AM_ALUMNOS).
void ALUMNOS();
// The screen while it is open (enrolment reloads its list), else none.
Screen* openScreen();

// Reloads the student list of the course selected in the first browse.
void RECARGALU(Screen& screen, bool refresh);

// Opens the student file form: mode 1 adds, 2 modifies the student of that
// row id. Returns the row id of the student saved, 0 when nothing was saved.
qlonglong ALUMNOS_AM(int mode, bool attends, qlonglong rowId, Screen& screen);

// The plan and subject selection dialog of the form; changes `subjects` in place.
struct SubjectDialogInput {
  PlanLists* lists = nullptr;
  SubjectList* subjects = nullptr;
  const PlanData* data = nullptr;
  SubjectContext context;
};
void RECARGAMATERIAS(SubjectDialogInput input);

// Enrolment's subject selection dialog (HABILITAMATE) on its list.
void VISUAMATE(SubjectList& subjects, const QString& courseKey);

// The menu's and tool bar's feature names.
void registerFeatures();

}  // namespace students
