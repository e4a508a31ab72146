#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <array>
#include <map>
#include <memory>
#include <vector>

#include "kit/db/record.h"

namespace kit::db {
class Server;
}
namespace kit::print {
class Printer;
}

// The printed pedagogical report of one student: its three layouts (the
// stage report, the full booklet and school "0087"'s bimester sheet), the
// rules that some schools change, and the texts and numbers it prints.
// What is here has no widgets and draws nothing.
namespace outcomes {

// Prints the report of the student (the report grid's button): the stage
// report, or the full booklet when the school's `libreta_completa` is set, or
// school "0087"'s bimester sheet. The preview is modal: it returns once the
// preview has closed. The stage is always the first one.
void PRINFORME(const kit::db::Record& level, const kit::db::Record& course, int stage, const QString& document);

// The same on a connection; the job (ended), or none when nothing was printed.
std::shared_ptr<kit::print::Printer> printReport(kit::db::Server& server, const kit::db::Record& level,
                                                 const QString& document);
QString noReportDataText();
QString legalPaperText();

// The footer: a rule, the school's name and the printing date, time and form.
struct FooterPlace {
  double centre = 10.5;
  double row = 28.3;
  double right = 18.3;
};
void PIE_PAGINA(kit::print::Printer& printer, const FooterPlace& place, int form, const QString& schoolName);

enum class ReportLayout { Stage, Booklet, Bimesters };

// What a school changes in the report. Schools that the table does not name
// take the defaults.
struct SchoolRules {
  QString school;
  double nameRow = 2.1;            // school name; the address 0.7 below
  bool greeting = false;           // a fixed greeting before the title
  QString greetingText;            // signed by the management with the school's name
  double titleRow = 3.9;
  QString fixedTitle;              // a title of its own (else by the school's kind)
  QString spaceCaption = QStringLiteral("Espacio Curricular");
  double stagePageEnd = 27;        // the stage report breaks its pages past this row
  bool swapStageLabels = false;    // the stage report's signature labels change sides
  bool directorSignature = false;  // the "Director" signature form, and no signature picture
  bool modalityInCourse = false;   // the course line names the modality
  bool onlyLastStage = false;      // the booklet prints only the third stage and the final evaluation
  bool closingText = false;        // level P: the closing text with the staff and place
  QString staff;                   // the school's three staff names
  QString place;                   // of the closing text's place-and-date line
  bool bimesters = false;          // the bimester sheet, always
};

// The school's row of the table.
const SchoolRules& schoolRules(const QString& school);
// Every row of the table (tests walk them).
const std::vector<SchoolRules>& schoolRuleTable();

// Fonts of the report by role f1 to f7 (family, points, bold, italic).
struct ReportFont {
  QString family;
  double points = 10;
  bool bold = false;
  bool italic = false;
};
ReportFont reportFont(int role, bool booklet);

// The title and its row.
struct Title {
  QString text;
  double row = 3.9;
};
Title reportTitle(const SchoolRules& rules, bool technical, bool privateSchool);
// The stage table's right caption.
QString stageTableCaption(bool technical, bool privateSchool);
// The space's text of the booklet: the non-blank stage texts with their
// labels, then the final evaluation.
QString bookletText(const SchoolRules& rules, const std::array<QString, 4>& texts);
// A text of blanks counts as none.
bool hasText(const QString& text);

// A stored report row as the report reads it.
struct ReportRow {
  QString subject;  // "G1", "G2" or "L" + code
  std::array<QString, 4> texts;
};
// The rows the layout prints: the stage report those with a first-stage
// text, the booklet those with any stage text (not the final evaluation alone).
std::vector<ReportRow> printedRows(const std::vector<ReportRow>& rows, ReportLayout layout);
// Whether a row's space is printed: one of the student's subject keys, or a group.
bool spacePrinted(const QString& subject, const QStringList& studentSubjects);
// The two name lines of a space; `name` is the subject's catalogue name.
QStringList spaceNames(const QString& subject, const QString& name);

// "12.345.678" of a document number.
QString documentText(const QString& document);
// The course line: year, division and shift (and the modality for schools that ask).
QString courseLine(const SchoolRules& rules, const QString& courseKey, const QString& modality);
// The greeting signed "Equipo Directivo - " and the school's name.
QString greetingWithSignature(const SchoolRules& rules, const QString& schoolName);
// "Córdoba, 10 de julio de 2026": the school's place and the date the report is printed.
QString placeLine(const SchoolRules& rules, const QDate& date);
// The stage report's period, in the school year.
QString periodTitle(int year);
// Student label "Alumna:"/"Alumno:".
QString studentLabel(const QString& sex);
// The footer's second line.
QString footerText(const QDate& date, const QString& time, int form);

// The file names of the pictures, or empty when the school code or level
// letter cannot name a file (four letters or digits; I, P, M or T).
QString schoolPictureName(const QString& school, QChar level);
// The place of the school's picture on the page, in cm.
inline constexpr double kSchoolPictureRow = 0.2;
inline constexpr double kSchoolPictureColumn = 1.5;
inline constexpr double kSchoolPictureWidth = 1.48;
inline constexpr double kSchoolPictureHeight = 1.91;

// School "0087": grades with one decimal ("-.-" for none), averages with
// two ("--.-"), absence counts with two ("--.--").
QString bimesterGrade(double stored);
QString bimesterAverage(double stored);
QString absenceCount(double count);

struct Absence {
  QDate date;
  QString motivo;  // the subject code is characters 2-4
  double count = 0;
  bool justified = false;
};
// Per subject code: justified and unjustified counts of bimesters 1 to 4.
struct AbsenceTotals {
  std::array<double, 4> justified{};
  std::array<double, 4> unjustified{};
};
// Counts the absences of the subjects (codes) by bimester: on or before
// fin_1, then up to fin_2, fin_3 and fin_4; later ones and other subjects
// are not counted.
std::map<QString, AbsenceTotals> countAbsences(const std::vector<Absence>& absences, const QStringList& subjects,
                                               const std::array<QDate, 4>& ends);
// The observations of the bimester sheet.
QString bimesterObservations(const std::vector<ReportRow>& rows, const std::map<QString, QString>& names);

}  // namespace outcomes
