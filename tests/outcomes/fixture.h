#pragma once

#include <QStringList>
#include <vector>

#include "gradebook/school.h"
#include "outcomes/learning.h"

// A secondary course of the fixture school with a current plan, two subjects
// and three students, for the learning-outcome and report tests.
namespace outcomestest {

using namespace gradebooktest;

inline const QString kSubject = QStringLiteral("201");

class OutcomesTest : public SchoolTest {
 protected:
  void SetUp() override;

  // The level, course (form), plan and subjects; the school's parameters.
  void secondary(const QString& form = QStringLiteral("T"));
  outcomes::TemplateContext context(const QString& subjectKey = QStringLiteral("L201"));
  outcomes::AssessmentKey key(int student, int stage = 1);
  // A template line written as the editor writes it.
  qlonglong templateLine(int stage, int position, const QString& content, const QString& subject = kSubject);
  // Rows of a table as text, ordered by id (for "nothing changed").
  std::vector<QStringList> rowsOf(const QString& table, const QString& columns);
  void forgetErrors() { takeErrors(); }
  // The connection's errors shown as the client shows them (boxes the
  // scripted user must expect), so a fault table counts every box.
  void clientErrorBoxes();
};

}  // namespace outcomestest
