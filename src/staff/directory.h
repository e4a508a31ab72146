#pragma once

#include <QString>
#include <vector>

namespace kit::gui {
class Grid;
}

// Read-only look-ups of the staff services: the directory of every teacher,
// one teacher's data and posts with each post's weekly timetable, the form
// files, the schools' e-mail addresses, and the about box.
namespace staff {

// One line of the directory.
struct DirectoryRow {
  QString name, document, address, town, phone, mobile, email;
};
using Directory = std::vector<DirectoryRow>;
// Every teacher of the central database, by name, in one statement.
Directory readDirectory();

// One teacher's data (the directory's fields but the mobile, and sex).
struct TeacherData {
  QString document, name, address, phone, sex, email, town;
  bool found = false;
};

// One post of a teacher, as the post grid shows it.
struct Post {
  QString schoolName;  // nomabrevia of the post's school and level, empty without one
  QString subject;
  QString course;      // "01º02 M 0003"
  QString levelName;
  QString hours;       // 2 characters
  QString timetable;   // one "DAY, de hh:mm a hh:mm\r\n" line per timetable row
};
using Posts = std::vector<Post>;

struct TeacherFile {
  TeacherData teacher;
  Posts posts;
  bool ok = false;  // every statement ran
};
// The teacher, the levels, the year's timetable and the posts, in one
// exchange; each post's timetable lines are those of its own school.
TeacherFile readTeacherFile(const QString& document, int year);

void BASEDOCENTES();
// The teacher's data and posts; the directory grid gets the focus back.
void INDIVIDUAL(kit::gui::Grid& grid, const QString& document);
void CONSUHORARIO(const Posts& posts, int position, const QString& name);

// The form files by button, 1 to 7; empty outside.
QString formFileName(int form);
// The file a form is downloaded to in a folder: one separator between.
QString formTarget(const QString& folder, int form);
void FORMULARIOS();
void FORMU(int form);

// One school of the e-mail list.
struct SchoolMail {
  QString school, email, levels;
};
std::vector<SchoolMail> readSchoolMails();
// " Inicial ", " Primario ", " Medio ", " Terciario/Superior " of the levels it has, joined.
QString schoolLevels(bool ini, bool pri, bool med, bool ter);
void CONSUEMAILS();

// The about box's four lines about the maker (settings about/name,
// about/principals, about/address, about/town) and the tools line.
QStringList aboutLines();
QString toolsLine();
void ACERCA();

}  // namespace staff
