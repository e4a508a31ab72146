#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "kit/db/record.h"
#include "students/list.h"
#include "students/plans.h"
#include "students/values.h"

namespace kit::db {
class Server;
}

// The values of the student file form and how they are filled from the
// database. Indexes into catalogues count from 1; entry 1 is the empty one
// (nothing chosen) and index 0 stands for a stored code that the catalogue
// lacks.
namespace students {

struct CatalogueEntry {
  QString label;
  QString code;
};

struct Locality {
  QString ciudad, code, provincia, departa, pais;
  QString label;  // "CIUDAD (1234) PROVINCIA"
  QString postalCode() const { return code.left(4); }
  // "PROVINCIA-DEPARTAMENTO-PAIS"
  QString region() const;
};

struct FeeCategory {
  QString label;  // descri + "-$ " + importe left-padded to 6
  QString code;
  double importe = 0;
  bool anual = false;
};

struct Catalogues {
  std::vector<CatalogueEntry> documentTypes;
  std::vector<Locality> localities;
  std::vector<CatalogueEntry> occupations;
  std::vector<FeeCategory> categories;
  std::vector<CatalogueEntry> collectors;
  std::vector<CatalogueEntry> bloodGroups;
  std::vector<CatalogueEntry> levels;  // the level of the chosen course (after the empty entry)
  std::vector<CatalogueEntry> vaccines;  // identi, descri (no empty entry)
};

// The index of a stored code: 1 for a blank code, 0 when the catalogue lacks it.
template <class List>
int indexOfCode(const List& list, const QString& code) {
  if (code.trimmed().isEmpty()) return 1;
  for (size_t i = 1; i < list.size(); ++i)
    if (list[i].code.trimmed() == code.trimmed()) return int(i) + 1;
  return 0;
}
// The code of an index; empty for the empty entry and for 0.
template <class List>
QString codeAt(const List& list, int index) {
  return index >= 2 && index <= int(list.size()) ? list[size_t(index - 1)].code : QString();
}

// Father, mother or tutor.
struct Relative {
  int documentType = 1;  // 18
  qlonglong document = 0;  // 19
  QString name;          // 20
  QDate birth;           // 21
  QString address;       // 22
  int locality = 1;      // 23
  QString workplace;     // 24
  int occupation = 1;    // 25
  QString email;         // 26
  bool mayCollect = false;  // 96 "Puede retirar?"
  QString phone;         // 100
  bool operator==(const Relative&) const = default;
};

// One digitised document of the student.
struct Document {
  QString description;
  QString fileName;
  QByteArray archive;  // the one-entry zip archive as stored
  qlonglong rowId = 0;
  bool isBlank() const { return description.trimmed().isEmpty() && fileName.trimmed().isEmpty() && rowId == 0; }
  bool operator==(const Document&) const = default;
};
// An empty list or one holding only the blank entry.
bool noDocuments(const std::vector<Document>& documents);

// The form's values (the slot numbers of the form in comments).
struct Ficha {
  int documentType = 1;    // 1
  qlonglong document = 0;  // 3
  int sex = 1;             // 4: 1 female, 2 male
  QString cuil;            // 99
  QString surname;         // 5
  QString names;           // 6
  QString phone;           // 7
  QDate birth;             // 8
  QString address;         // 9
  int locality = 1;        // 10 (12, 13 derived)
  int birthLocality = 1;   // 14 (16, 17 derived)
  Relative father;         // 18-26, 96, 100
  Relative mother;         // 27-35, 97, 101
  Relative tutor;          // 36-44, 98, 102
  int level = 1;           // 48
  int fileNumber = 0;      // 50 legajo
  QString enrolmentNumber; // 51 num_mat
  QDate start;             // 52 fecing
  QString certificateType; // 53 t_const
  QString issuedBy;        // 54
  QDate issued;            // 55
  QString birthRecord;     // 56 partida
  bool attends = true;     // 57
  QString courseCaption;   // 58
  int course = 1;          // 59
  int courseSet = 1;       // 60: 1 active, 2 inactive courses
  bool alternatives = false;  // 61
  bool transfer = false;   // 62
  bool repeater = false;   // 63
  QString remarks;         // 64 observa
  QString email;           // 94
  bool fitnessCertificate = false;  // 65
  bool sportsRecord = false;        // 66
  int bloodGroup = 1;      // 67
  QStringList vaccines;    // 68: `identi` codes, stored ones the catalogue lacks included
  QString healthInsurance; // 69
  QString extra1, extra2, extra3;  // 70-72
  bool owesEnrolmentFee = false;   // 73
  bool paidEnrolmentFee = false;   // 74
  double enrolmentFee = 0;         // 75
  bool member = false;     // 76
  int category = 1;        // 77
  int collector = 1;       // 79
  bool insured = false;    // 81
  QDate insuredSince;      // 82
  QString photo;           // 83: path of the picture file, empty for none
  bool photoUnreadable = false;  // a stored photo that could not be unpacked
  SubjectList subjects;    // 84
  int divisionChange = 1;  // 86: 1 no, 2 yes
  QString newCourse;       // 87
  QDate changeDate;        // 88
  bool newAlternatives = false;  // 89
  int preEnrolment = 1;    // 90: 1 none, 2 pre-enrolled
  QString preEnrolledCourse;  // 91
  QString status;          // 92
  int preEnrolledLevel = 1;   // 93
  QString footer;          // 95
  std::vector<Document> documents;  // 103
};

// The form's course list (slot 59's entries): label, plan, key, level, `contratu`.
struct CourseEntry {
  QString label, plan, key;
  QChar level;
  QString contratu;
  bool operator==(const CourseEntry&) const = default;
};
using CourseList = std::vector<CourseEntry>;  // the first entry is empty

struct CourseRowFull {  // cursos
  QString code, plan, contratu;
  bool active = false;
};

// CARGACURSO without the widgets: the list and slots 59, 60 and 61.
// `alternativesOf` answers BUSCALTERN for a plan.
CourseList CARGACURSO(int mode, const QString& studentCourse, const std::vector<CourseRowFull>& rows, Ficha& ficha,
                      const std::function<bool(const QString& plan)>& alternativesOf);
// Whether a course entry opens the subject list and the alternatives: not
// level P, or level P with a `contratu` other than "-".
bool hasSubjects(const CourseEntry& entry);

// The start date of a new student: the working date within the level's year.
QDate startWithin(const QDate& today, const kit::db::Record& level);

struct FillContext {
  QDate today;
  int schoolYear = 0;
  bool attends = true;
};

// RECARGAFICHA, adding: `schoolCity` is `ciudad` of the school.
Ficha fillForAdd(const Catalogues& c, const kit::db::Record& level, const QString& schoolCity, const FillContext& context);

// RECARGAFICHA, modifying: the student row and the `identi` of its vaccines.
Ficha fillForModify(const Catalogues& c, const kit::db::Record& student,
                    const QStringList& vaccines, const FillContext& context);

// RECARGA_BORRADOR's copy of a record found in another school into the
// form being filled for an add (what is set afresh comes from `fresh`).
void copyFrom(Ficha& ficha, const Catalogues& c, const kit::db::Record& found, const QStringList& vaccines,
              const kit::db::Record& level, const FillContext& context);

// ---- reads ------------------------------------------------------------

// The catalogue lists of the form for a school (read once per screen and
// school); the level list is the form's own (levelsOf).
Catalogues readCatalogues(kit::db::Server& server, const QString& school);
std::vector<CatalogueEntry> levelsOf(const kit::db::Record& level);

// The school's `cursos` rows of one course key, by code.
std::vector<CourseRowFull> readCourses(kit::db::Server& server, const QString& school, const QString& courseKey);

// The `identi` of a student's vaccines at a school, by `sql_rowid`.
QStringList readVaccines(kit::db::Server& server, const QString& school, const QString& student);

// The photo of a document number (first `fotos` row by `sql_rowid`), put in
// a unique file of the private temporary folder, and the documents of the
// student at a school (the one blank entry when none), in one statement
// whose contents travel as binary values. `files` collects the files
// written, for the form to remove when it closes.
struct PhotoRead {
  QString path;             // empty: no photo, or unreadable
  bool unreadable = false;  // a stored photo that could not be unpacked
};
struct StudentFiles {
  PhotoRead photo;
  std::vector<Document> documents;
};
StudentFiles readFiles(kit::db::Server& server, const QString& school, const QString& student, QStringList& files);

// What RECARGA_BORRADOR decides on a typed number when adding.
struct NumberCheck {
  enum class Outcome { Accept, Refuse, OfferCopy } outcome = Outcome::Accept;
  QString name;           // the trimmed name of the row found
  kit::db::Record found;  // OfferCopy: the row of the other school
};
NumberCheck checkNumber(kit::db::Server& server, const QString& school, qlonglong number);
QString duplicateNumberText(const QString& code8, const QString& name);
QString copyQuestionText(const QString& code8, const QString& name);

// BUSCALEGAJO's test: the name of the student who already holds the file
// number at the level, when the question must be asked; empty otherwise.
// A modify (`mode` 2) leaves out the student's own row (`rowId`).
QString fileNumberHolder(kit::db::Server& server, const QString& school, QChar level, int number, int mode,
                         qlonglong rowId);
QString fileNumberQuestion(const QString& name);

// What the student file form opens with.
struct FormData {
  kit::db::Record level;    // `niveles` of the course's school and level
  kit::db::Record student;  // modifying: the student's `alumnos` row
  Catalogues cat;
  Ficha ficha;
  CourseList courses;
  PlanLists plans;
  PlanData planData;
  QStringList tempFiles;  // files of the private temporary folder the form removes when it closes
};

enum class FormOpening { Opened, NoParameters, NoStudent };

// The statement that reads a student's `alumnos` row of the school.
QString studentRowSql(const QString& school, qlonglong rowId);

// ALUMNOS_AM's reads before the form shows: the level, the student, the
// form's values (RECARGAFICHA), its course list and, with a level chosen,
// its plans and subjects. At most three exchanges, whatever the student's
// documents, vaccines or subjects; the school's catalogues, when not given,
// travel in the first.
FormOpening readForm(kit::db::Server& server, int mode, bool attends, qlonglong rowId, const CourseLine& line,
                     const QDate& today, const Catalogues& catalogues, FormData& out);
FormOpening readForm(kit::db::Server& server, int mode, bool attends, qlonglong rowId, const CourseLine& line,
                     const QDate& today, FormData& out);
// CARGACURSO with its reads (the course of the screen; its alternatives).
void loadCourses(kit::db::Server& server, const CourseLine& line, int mode, FormData& d);
// RECARGUEITOR_1 with its reads, for the form's chosen course.
void loadSubjects(kit::db::Server& server, const CourseLine& line, int mode, FormData& d);
// The course key the form's subjects follow: the chosen entry's, else the student's.
CourseKey formCourse(const FormData& d, int mode);

}  // namespace students
