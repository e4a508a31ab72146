#pragma once

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QString>
#include <optional>
#include <vector>

#include "staff/payslip.h"

// The pay-slip screen: the signed-in teacher's slips by school, printed
// through the print kit.
namespace staff {

struct SlipSchool {
  QString code;
  QString name;
};

// A slip header (e_sueldo) with its list texts.
struct SlipHeader {
  qlonglong number = 0;
  int month = 0, year = 0;
  QString clave, denomination;
  QDate settlement;
  QString hours;  // as stored
  qint64 net = 0;
  QString post;   // the post's name
};

struct LevelRow {
  QString name, cuit, address, shortName;  // nombre, cuit, direcole, nomabrevia
};

// One school's catalogues and the teacher's slips there (RECARGARECIBO).
struct SchoolSlips {
  QString school;
  QHash<QString, LevelRow> levels;      // by level letter
  QHash<QString, QString> subjects;     // by decual + codigo
  QHash<QString, QString> conditions;   // by code
  std::vector<SlipHeader> slips;        // by number
};

// The schools where the teacher has slips, in one statement.
std::vector<SlipSchool> slipSchools(const QString& teacher);
// The four statements of one school.
SchoolSlips RECARGARECIBO(const QString& school, const QString& teacher);

// What the slip prints, read from the database: the lines, the teacher, the
// school's heading and signature. The logo is fetched by the caller.
struct PrintableSlip {
  SlipData data;
  QString logoName;  // in the program folder; empty: none
  QByteArray signature;
};
std::optional<PrintableSlip> readSlip(const SchoolSlips& school, const QString& teacher, const SlipHeader& slip);

// Asks, reads and prints one slip; the empty row (no slip) does nothing.
void IMP_SUELDOS(const SchoolSlips& school, const QString& teacher, const SlipHeader* slip);

// The screen.
void SUELDOS();

}  // namespace staff
