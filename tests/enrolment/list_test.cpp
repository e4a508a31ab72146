// The enrolment list, opened from the student list's button on the demo
// schools: 0087 follows the loading day, 0001 keeps its 2026 dates.
#include <QApplication>
#include <gtest/gtest.h>

#include "../students/fixture.h"
#include "enrolment/views.h"
#include "kit/gui/dialog.h"
#include "shell/features.h"
#include "students/students.h"

using namespace Qt::StringLiterals;
using testsupport::Answer;
using testsupport::Box;
using testsupport::DialogDriver;

namespace {

// Fixture over the DemoTest demo data. Each test sets the day with today(), scripts the dialogs a
// ScriptedUser will meet, and then opens the student list through openOn.
class EnrolmentList : public studenttest::DemoTest {
 protected:
  // The student and enrolment features are both registered after the base SetUp, so one run can
  // reach the student list and the enrolment dialog opened from it.
  void SetUp() override {
    DemoTest::SetUp();
    students::registerFeatures();
    enrolment::registerFeatures();
  }
  // Opens the student list on the course and presses the enrolment button.
  void openOn(testsupport::ScriptedUser& user, const QString& school, const QString& course) {
    // The handler is registered before students::ALUMNOS() runs, so it is in place when that
    // dialog opens. It captures school and course by value, so it does not depend on the caller's
    // strings after openOn returns.
    user.onDialog(u"AM_ALUMNOS"_s, [=](DialogDriver& d) {
      kit::gui::Grid* courses = d.control<kit::gui::Grid>(101);
      // A row matches when column 3 holds the course and column 4 the school. If no row matches,
      // ASSERT_TRUE leaves the handler, so the buttons are never pressed on another row.
      ASSERT_TRUE(courses->locate([&](int r) {
        return courses->cellText(r, 3) == course && courses->cellText(r, 4) == school;
      }));
      QApplication::processEvents();
      d.press(106);
      d.press(105);
    });
    students::ALUMNOS();
  }
};

TEST_F(EnrolmentList, OpensOnTheSchoolWhoseYearIsOpen) {
  // The day is the real current date, so the year in the "NO CURSA" text below is computed from it
  // rather than written into the test.
  today(QDate::currentDate());
  testsupport::ScriptedUser user;
  user.onDialog(u"MATRICULA"_s, [](DialogDriver& d) {
    EXPECT_EQ(d.control<QComboBox>(101)->currentText(), u"GÓMEZ, MARÍA LAURA"_s);
    EXPECT_FALSE(d.control(101)->isEnabled());
    kit::gui::Grid* list = d.control<kit::gui::Grid>(109);
    QStringList names;
    // Collects column 1 of every row; the expected names are in alphabetical order.
    for (int r = 0; r < list->rowCount(); ++r) names << list->cellText(r, 1);
    EXPECT_EQ(names, (QStringList{u"LUNA, MATEO"_s, u"MOLINA, IVÁN"_s, u"PAZ, CLARA"_s, u"ROMERO, PILAR"_s,
                                  u"SALAS, FRANCO"_s, u"TAPIA, ROCÍO"_s, u"VERA, LUCÍA"_s}));
    EXPECT_EQ(list->frozenColumns(), 1);
    EXPECT_EQ(list->cellText(0, 2), u"49.400.002"_s);
    EXPECT_EQ(list->cellText(0, 13), u"PREINSCRIPTO"_s);
    // Row 6, the last of the seven, is the student who does not attend this year; her status text
    // carries the current year.
    EXPECT_EQ(list->cellText(6, 13), QStringLiteral("NO CURSA %1").arg(QDate::currentDate().year()));
    EXPECT_EQ(list->column(1).color(0), QColor(0, 128, 0)) << "pre-enrolled";
    EXPECT_EQ(list->column(1).color(6), QColor(255, 0, 0)) << "not attending";
    EXPECT_EQ(list->column(1).color(3), QColor(0, 0, 128)) << "attending";
    // "No cursantes" keeps those that do not attend.
    d.choose(106, 4);
    EXPECT_EQ(list->rowCount(), 3);
    // Typing searches by name and shows what was typed.
    d.choose(106, 1);
    // The typed letters go to the focused widget, so the grid takes focus first. The label then
    // echoes "PA" and the current row is the name that begins with it.
    list->setFocus();
    d.typeHere(u"PA"_s);
    EXPECT_EQ(d.control<QLabel>(113)->text(), u"PA"_s);
    EXPECT_EQ(list->cellText(list->current(), 1), u"PAZ, CLARA"_s);
    d.press(111);
  });
  openOn(user, u"0087"_s, u"0101M0003M00"_s);
  // log_ comes from DemoTest; the test expects it to be empty once the dialog has closed.
  EXPECT_TRUE(log_.empty());
}

// For school 0001 each day meets a different gate. The stop box must appear with the exact text
// and the "Atención" caption, and the enrolment dialog must not open.
TEST_F(EnrolmentList, GatesOfSchool0001) {
  struct Case {
    QDate today;
    QString text;
  } cases[] = {
      {QDate(2026, 6, 15),
       u"No podrá realizar el proceso de Matriculación, el proceso se encuentra bloqueado por FUERA DE TÉRMINO!"_s},
      {QDate(2027, 3, 1),
       u"No podrá realizar el proceso de Matriculación hasta que no se haya realizado el Cierre del Ciclo Lectivo 2026"_s},
  };
  for (const Case& c : cases) {
    // Labels any failure with the case's day in ISO form.
    SCOPED_TRACE(c.today.toString(Qt::ISODate).toStdString());
    today(c.today);
    // A fresh ScriptedUser per case keeps one case's expected box from carrying over into the
    // next.
    testsupport::ScriptedUser user;
    user.expectBox({.kind = Box::Stop, .text = c.text, .caption = u"Atención"_s});
    openOn(user, u"0001"_s, u"0301M0002P00"_s);
    EXPECT_FALSE(user.dialogs().contains(u"MATRICULA"_s));
  }
}

}  // namespace
