#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <memory>

#include "fixture.h"
#include "gradeentry/frame.h"
#include "grading/hundredths.h"

namespace grading {
inline void PrintTo(Hundredths v, std::ostream* os) { *os << v.toString().toStdString(); }
}  // namespace grading

// The level M dialogs opened on one grade row that the test database really
// holds, loaded by the grade book the way it opens a sheet.
namespace mediotest {

using entrytest::doc;
using grading::Hundredths;

// What the row is made of.
struct Row {
  QString form = QStringLiteral("T");  // the course's grading form
  QString report;                      // "O": the sheet of the formative valuation
  QVariantMap values;                  // columns of the `medio` row
  QVariantMap level;                   // columns of the level row
  QString cursado = QStringLiteral("0  ");
  int year = 1;                        // course year
};

class MedioTest : public entrytest::EntryTest {
 protected:
  void SetUp() override;

  // Writes the row and opens its sheet; the opening of its dialog in `period`.
  gradeentry::Opening open(const Row& row, int period = 1);
  template <class Model, class... Args>
  std::unique_ptr<Model> model(const Row& row, int period, Args&&... args) {
    auto m = std::make_unique<Model>(open(row, period), std::forward<Args>(args)...);
    m->start();
    return m;
  }

  // A column of the saved row.
  QString stored(const QString& column);
  const grading::GradeRow& sheetRow() const { return sheet_.rows.at(0); }

  gradebook::Sheet sheet_;
  entrytest::Course course_;
  qlonglong rowId_ = 0;
};

// What the person does to one field: the value stored, its change rule, and
// (for fields with one) the rule of leaving it.
void edit(gradeentry::DialogModel& m, int id, const QVariant& value);
QVariant g(double v);
// A control's value as a number.
Hundredths number(const gradeentry::DialogModel& m, int id);

}  // namespace mediotest
