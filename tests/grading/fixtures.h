/*
 * Test helpers shared by the grading tests: stream printers so gtest failures show QString and
 * Hundredths as their texts, g to write grades as plain doubles, and the Medio builder, whose
 * chained setters fill a MedioValues and which converts to it implicitly.
 */
#pragma once

#include <QString>
#include <initializer_list>
#include <ostream>
#include <vector>

#include "grading/averages.h"
#include "grading/graderow.h"

// Readable failures: texts and exact numbers as they are.
inline std::ostream& operator<<(std::ostream& os, const QString& text) { return os << '"' << text.toStdString() << '"'; }

namespace grading {
// gtest finds PrintTo by argument-dependent lookup, so it has to live in namespace grading.
inline void PrintTo(Hundredths v, std::ostream* os) { *os << v.toString().toStdString(); }
}  // namespace grading

namespace gradingtest {

// Grades written as numbers: g({7, 6.5}).
inline std::vector<grading::Hundredths> g(std::initializer_list<double> values) {
  std::vector<grading::Hundredths> out;
  // Each double goes through Hundredths::fromDouble, and the order is kept.
  for (double v : values) out.push_back(grading::Hundredths::fromDouble(v));
  return out;
}

// A `medio` row written the way its values read: grades per period, the
// conduct fields, the exams and the area field.
struct Medio {
  grading::MedioValues v;

  // Defaults: conduct "--" for each of the three periods, subject L100, a four-space area and the
  // blank date pattern; the grades keep their default values.
  Medio() {
    v.conduct = {QStringLiteral("--"), QStringLiteral("--"), QStringLiteral("--")};
    v.materia = QStringLiteral("L100");
    v.areaomodu = QStringLiteral("    ");
    v.fechaexa = QStringLiteral("  -  -    ");
  }
  // p is 1-based. All six grade slots of the period are rewritten, and slots beyond the given
  // values are reset to a default Hundredths, so each call replaces that period's earlier grades;
  // any values past six are dropped.
  Medio& period(int p, std::initializer_list<double> values, const QString& conduct = QStringLiteral("--")) {
    const std::vector<grading::Hundredths> grades = g(values);
    for (size_t i = 0; i < 6; ++i) v.grades[size_t(p - 1)][i] = i < grades.size() ? grades[i] : grading::Hundredths();
    v.conduct[size_t(p - 1)] = conduct;
    return *this;
  }
  Medio& code(int p, const QString& conduct) {
    v.conduct[size_t(p - 1)] = conduct;
    return *this;
  }
  Medio& otherSchool(int p, grading::Hundredths avg) {
    v.otherSchool[size_t(p - 1)] = avg;
    return *this;
  }
  Medio& exams(grading::Hundredths december, grading::Hundredths february) {
    v.coloquio = december;
    v.complement = february;
    return *this;
  }
  Medio& area(const QString& areaomodu) {
    v.areaomodu = areaomodu;
    return *this;
  }
  Medio& subject(const QString& materia) {
    v.materia = materia;
    return *this;
  }
  Medio& module(grading::Hundredths grade) {
    v.notamodu = grade;
    return *this;
  }
  Medio& stored(grading::Hundredths definitiva) {
    v.definitiva = definitiva;
    return *this;
  }
  Medio& date(const QString& fechaexa) {
    v.fechaexa = fechaexa;
    return *this;
  }
  // Returns a reference to v, so the builder has to outlive every use of the converted value.
  operator const grading::MedioValues&() const { return v; }
};

}  // namespace gradingtest
