#pragma once

#include <QDate>
#include <QString>
#include <vector>

#include "kit/db/record.h"

namespace kit::db {
class Server;
}
namespace kit::print {
class Printer;
}

// The kindergarten progress report of one student: layout 1, the portrait
// report of stage 1 or 2; layout 2, the landscape end-of-year booklet.
namespace gradeprint {

struct Area {
  QString field;      // the knowledge field's name
  QString adicional;  // the learning texts of its subject
  QString a_1, a_2;   // the stage texts
};

struct ReportStudent {
  kit::db::Record row;  // alumnos, with the birthplace's ciudad, provincia, pais
  std::vector<Area> areas;
  QString obs_1, obs_2;
  double justified[2] = {0, 0};
  double unjustified[2] = {0, 0};
};

struct ReportData {
  std::vector<ReportStudent> students;  // one per alumnos row of the document number
  kit::db::Record parameters;           // tit1 to tit4
  QString town;                         // the school's town
};

// Reads what the report prints in one exchange of five statements, whatever
// the number of areas: the student rows, their areas of the school year,
// their observations, their absences of that year and the school's
// parameters with its town. False when a statement failed.
bool readReport(kit::db::Server& server, const kit::db::Record& level, int year, const QString& document,
                ReportData& data);

// The texts built from a student row.
QString studentLabel(const kit::db::Record& student);
QString studentName(const kit::db::Record& student);
QString studentDocument(const kit::db::Record& student);
QString studentShift(const kit::db::Record& student);
// A total in three characters, "---" for 0.
QString absenceTotal(double total);

// Prints the report's pages on the job (A4; landscape for layout 2).
void printReport(kit::print::Printer& printer, const kit::db::Record& level, int layout, int stage,
                 const ReportData& data, int year);

// Sets CODI_COLEGIO, reads and prints the report through the modal preview.
void ININFORME(const kit::db::Record& level, int layout, int stage, const QString& document);

}  // namespace gradeprint
