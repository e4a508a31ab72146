#pragma once

#include <QChar>
#include <QString>
#include <array>
#include <functional>
#include <vector>

#include "grading/context.h"
#include "grading/graderow.h"
#include "grading/hundredths.h"

// Period, annual and final grades of the secondary level.
namespace grading {

// The average of one period as a five-character text, "--.--" when there is
// none. Grades of 0 are not given. `strict`: only grades at or above the pass
// mark count, any given grade below it gives no average, and so do grades 7
// to 12 all missing; `strict` and `halfPoint` round the mean to half points.
// School "0091" has a rule of its own (averagesOverFourGrades).
QString SACAPROME(const Context& ctx, const std::vector<Hundredths>& grades, bool strict = false,
                  bool halfPoint = false);
// The same read as a number ("--.--" is 0).
Hundredths sacapromeValue(const Context& ctx, const std::vector<Hundredths>& grades, bool strict = false,
                          bool halfPoint = false);

// School "0091" averages a period over its first four grades, zeros
// included: no fourth grade gives no average, a fourth grade below 4 is the
// period's value, otherwise the mean rounded to a whole number.
bool averagesOverFourGrades(const Context& ctx);

// The annual value from the period values by grading form (T three
// periods; E, O, R, D one; every other form two), folding the codes into
// their groups.
Hundredths RETUCF(QChar form, Hundredths a, Hundredths b, Hundredths c);

// Pass conditions of an annual value y over periods a, b, c.
bool passesThreePeriods(const Context& ctx, Hundredths y, Hundredths a, Hundredths b, Hundredths c);
bool passesTwoPeriods(const Context& ctx, Hundredths y, Hundredths a, Hundredths b);

// The student's counted absences up to the working date (grading form E
// without learning outcomes); see AbsenceCounter.
using AbsenceSource = std::function<Hundredths(const QString& student)>;

// The result of FUNPROME. Elements 1-3 periods, 4 annual, 5 final, 6-8
// period texts, 9 annual text, 10 final text, 11 the rule, 12 (rules 3 and 4)
// the area's approval date. Grading form B puts its four bimester values in
// 1-4, their mean in 5 and the texts in 6-10.
struct Funprome {
  std::array<Hundredths, 3> period{};
  Hundredths annual;
  Hundredths final;
  std::array<QString, 3> periodText;
  QString annualText;
  QString finalText;
  int rule = 1;  // 1 ordinary subject, 2 component, 3 area of A/C components, 4 area of modules or R components, 5 module
  QString areaDate;

  bool isArea() const { return rule == 3 || rule == 4; }
};

// Derives the period, annual and final values of one `medio` row. The area
// list holds the sheet's components and modules; `absences` is asked only by
// grading form E without learning outcomes (none counts 0).
Funprome FUNPROME(const Context& ctx, const Modality& modality, QChar form, const MedioValues& row,
                  const AreaList& areas, const LevelRow& level, const QString& student,
                  const AbsenceSource& absences = {});

// Puts the derived texts and the final value into a numeric grade row:
// period texts into 10, 18 and 42, the annual text into 19, the final text
// into 25 and the final into 26.
void applyFunprome(GradeRow& row, const Funprome& result);

}  // namespace grading
