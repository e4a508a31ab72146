#pragma once

#include <QString>

// The signed-in teacher as the staff services name them: the staff-list row
// of sign-in, or the document number and name typed when there is none.
namespace staff {

QString signedInTeacher();
QString signedInName();

}  // namespace staff
