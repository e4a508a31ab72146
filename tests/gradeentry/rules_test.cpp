// The rules MODICALI applies before a dialog opens: the registration
// window, the current period, the choice of dialog and the level M refusals.
#include <gtest/gtest.h>

#include "fixture.h"
#include "gradeentry/modicali.h"
#include "gradeentry/primario.h"

using namespace gradeentry;
using grading::GradeRow;
using grading::Layout;

namespace {

Calendar calendar() {
  Calendar c;
  c.inicio = entrytest::kInicio;
  c.final = entrytest::kFinal;
  c.cierre = {entrytest::kCierre1, entrytest::kCierre2, entrytest::kCierre3, QDate()};
  return c;
}

struct WindowCase {
  QChar level;
  QChar form;
  QDate today;
  bool open;
  QDate final = entrytest::kFinal;
  QDate cierre3 = entrytest::kCierre3;
};

TEST(RegistrationWindow, ClosesByLevelFormAndDate) {
  const QDate c1 = entrytest::kCierre1, c2 = entrytest::kCierre2, c3 = entrytest::kCierre3;
  const WindowCase cases[] = {
      // Level I and the forms closed by the second term: open up to cierre_fin_2 inclusive.
      {u'I', QChar(), c2, true},
      {u'I', QChar(), c2.addDays(1), false},
      {u'T', u'C', c2.addDays(1), false},
      {u'P', u'O', c2.addDays(1), false},
      {u'M', u'R', c2.addDays(1), false},
      {u'M', u'D', c2, true},
      // Level P form T stays open until the third closing date.
      {u'P', u'T', c2.addDays(1), true},
      {u'P', u'T', c3, true},
      {u'P', u'T', c3.addDays(1), false},
      // Other combinations never close by date ...
      {u'M', u'T', c3.addDays(30), true},
      {u'P', u'E', c3.addDays(30), true},
      // ... but level M closes for the fortnight after cierre_fin_1 when
      // the year's end is more than 60 days away.
      {u'M', u'T', c1, true},
      {u'M', u'T', c1.addDays(1), false, c1.addDays(1 + 61)},
      {u'M', u'T', c1.addDays(15), false, c1.addDays(15 + 61)},
      {u'M', u'T', c1.addDays(16), true, c1.addDays(16 + 61)},
      {u'M', u'T', c1.addDays(15), true, c1.addDays(15 + 60)},
      // An empty closing date closes the rule that tests it.
      {u'P', u'T', c1, false, entrytest::kFinal, QDate()},
  };
  for (const WindowCase& k : cases) {
    Calendar cal = calendar();
    cal.final = k.final;
    cal.cierre[2] = k.cierre3;
    EXPECT_EQ(registrationOpen(k.level, k.form, cal, k.today), k.open)
        << QString(k.level) << " form " << QString(k.form) << " on " << k.today.toString(Qt::ISODate);
  }
  Calendar noSecond = calendar();
  noSecond.cierre[1] = QDate();
  EXPECT_FALSE(registrationOpen(u'I', QChar(), noSecond, entrytest::kInicio));
}

TEST(CurrentPeriod, FollowsTheClosingDates) {
  const Calendar cal = calendar();
  EXPECT_EQ(currentPeriod(cal, entrytest::kCierre1), 1);
  EXPECT_EQ(currentPeriod(cal, entrytest::kCierre1.addDays(1)), 2);
  EXPECT_EQ(currentPeriod(cal, entrytest::kCierre2), 2);
  EXPECT_EQ(currentPeriod(cal, entrytest::kCierre2.addDays(1)), 3);
  EXPECT_EQ(currentPeriod(cal, entrytest::kCierre3), 3);
  // No fourth closing date: the third period lasts.
  EXPECT_EQ(currentPeriod(cal, entrytest::kCierre3.addDays(5)), 3);
  Calendar four = cal;
  four.cierre[3] = entrytest::kCierre3.addDays(30);
  EXPECT_EQ(currentPeriod(four, entrytest::kCierre3.addDays(5)), 4);
  // No third closing date: after the second the second period lasts.
  Calendar two = cal;
  two.cierre[2] = QDate();
  EXPECT_EQ(currentPeriod(two, entrytest::kCierre2.addDays(40)), 2);
}

GradeRow medioRow(const QString& kind, const QString& areaomodu = QStringLiteral("    ")) {
  GradeRow r(Layout::Medio);
  r.set(grading::medio::numolet, kind);
  r.set(grading::medio::areaomodu, areaomodu);
  return r;
}

TEST(Dispatch, ChoosesTheDialogOfLevelFormKindAndModule) {
  struct Case {
    QChar level;
    QChar form;
    QString kind;
    QString module;
    DialogKind dialog;
  };
  const QString none = QStringLiteral("    "), module = QStringLiteral("M201");
  const Case cases[] = {
      {u'I', QChar(), {}, none, DialogKind::Inicial},
      {u'P', u'O', {}, none, DialogKind::ValoracionP},
      {u'P', u'T', {}, none, DialogKind::Primario},
      {u'P', u'E', {}, none, DialogKind::Primario},
      {u'T', u'C', {}, none, DialogKind::Terciario},
      {u'M', u'O', QStringLiteral("N"), none, DialogKind::ValoracionM},
      {u'M', u'O', QStringLiteral("N"), module, DialogKind::ValoracionM},
      {u'M', u'O', QStringLiteral("L"), none, DialogKind::ValoracionM},
      {u'M', u'E', QStringLiteral("N"), none, DialogKind::Etapas},
      {u'M', u'B', QStringLiteral("N"), none, DialogKind::MedioNumeros3},
      {u'M', u'T', QStringLiteral("N"), none, DialogKind::MedioNumeros},
      {u'M', u'R', QStringLiteral("N"), none, DialogKind::R188},
      {u'M', u'D', QStringLiteral("N"), none, DialogKind::R188Adultos},
      {u'M', u'C', QStringLiteral("N"), none, DialogKind::MedioNumeros2},
      {u'M', u'C', QString(), none, DialogKind::MedioNumeros2},
      {u'M', u'T', QStringLiteral("N"), module, DialogKind::MedioModulos},
      {u'M', u'E', QStringLiteral("N"), module, DialogKind::MedioModulos},
      {u'M', u'R', QStringLiteral("L"), none, DialogKind::Cicladas},
      {u'M', u'T', QStringLiteral("L"), none, DialogKind::MedioLetras},
      {u'M', u'A', QStringLiteral("A"), none, DialogKind::MedioAdultos},
      {u'M', u'O', QStringLiteral("A"), none, DialogKind::MedioAdultos},
      {u'M', u'T', QStringLiteral("U"), none, DialogKind::MedioAdultos1},
      {u'M', u'O', QStringLiteral("U"), none, DialogKind::MedioAdultos1},
      {u'X', u'T', {}, none, DialogKind::None},
  };
  for (const Case& c : cases) {
    const GradeRow r = c.level == u'M' ? medioRow(c.kind, c.module) : GradeRow(Layout::Primario);
    EXPECT_EQ(resourceName(dialogFor(c.level, c.form, r)), resourceName(c.dialog))
        << QString(c.level) << " form " << QString(c.form) << " kind " << c.kind << " " << c.module;
  }
}

// A sheet row with its key (document number + subject + plan) and area tag.
GradeRow keyed(const QString& doc, const QString& subject, const QString& areaomodu, const QString& name) {
  GradeRow r = medioRow(QStringLiteral("N"), areaomodu);
  r.set(grading::element::key, QString(doc + subject + QStringLiteral("000101000300M00")));
  r.set(grading::element::name, name);
  r.set(grading::element::listKey, subject);
  return r;
}

TEST(AreaRefusal, RefusesModuleAreasAndAreaHeadsByTheRowKey) {
  gradebook::Sheet sheet;
  sheet.view = gradebook::Sheet::ByStudent;
  sheet.rows = {keyed(QStringLiteral("00000001"), QStringLiteral("L123"), QStringLiteral("    "), QStringLiteral("TALLER ")),
                keyed(QStringLiteral("00000001"), QStringLiteral("L124"), QStringLiteral("M123"), QStringLiteral("MÓDULO 1")),
                keyed(QStringLiteral("00000001"), QStringLiteral("L300"), QStringLiteral("    "), QStringLiteral("CIENCIAS")),
                keyed(QStringLiteral("00000001"), QStringLiteral("L301"), QStringLiteral("R300"), QStringLiteral("FÍSICA")),
                keyed(QStringLiteral("00000001"), QStringLiteral("L400"), QStringLiteral("    "), QStringLiteral("HISTORIA"))};
  EXPECT_EQ(areaRefusal(sheet, 0),
            QStringLiteral("La Materia seleccionada corresponde a TALLER\r\nDebe calificar los Módulos "
                           "Pre-Profesionales/Talleres en forma individual..."));
  EXPECT_EQ(areaRefusal(sheet, 2),
            QStringLiteral("La Materia seleccionada corresponde a CIENCIAS\r\nEs una asignatura Cabecera de Área..."));
  // The module itself, a component and a subject of no area open.
  EXPECT_TRUE(areaRefusal(sheet, 1).isEmpty());
  EXPECT_TRUE(areaRefusal(sheet, 3).isEmpty());
  EXPECT_TRUE(areaRefusal(sheet, 4).isEmpty());

  // By subject element 2 is the document number: a student whose number
  // ends in the digits of an area code is not taken for that area.
  gradebook::Sheet bySubject;
  bySubject.rows = {keyed(QStringLiteral("10000123"), QStringLiteral("L500"), QStringLiteral("    "), QStringLiteral("AALUMNA")),
                    keyed(QStringLiteral("20000124"), QStringLiteral("L500"), QStringLiteral("M123"), QStringLiteral("AOTRA"))};
  bySubject.rows[0].set(grading::element::listKey, QStringLiteral("10000123"));
  bySubject.rows[1].set(grading::element::listKey, QStringLiteral("20000124"));
  EXPECT_TRUE(areaRefusal(bySubject, 0).isEmpty());
}

TEST(PrimaryScale, BySchoolAndCourseYear) {
  EXPECT_EQ(primaryScale(QStringLiteral("0001"), 3).size(), 11);
  EXPECT_EQ(primaryScale(QStringLiteral("0091"), 2),
            (QStringList{QStringLiteral("--"), QStringLiteral("SB"), QStringLiteral("MB"), QStringLiteral("B "),
                         QStringLiteral("R "), QStringLiteral("IN")}));
  EXPECT_EQ(primaryScale(QStringLiteral("0091"), 4).value(1), QStringLiteral("10"));
  EXPECT_EQ(primaryScale(QStringLiteral("0091"), 4).size(), 11);
  // Blank counts as "--"; a text outside the scale has no position.
  const QStringList scale = primaryScale(QStringLiteral("0001"), 1);
  EXPECT_EQ(positionIn(scale, QStringLiteral("  ")), 1);
  EXPECT_EQ(positionIn(scale, QString()), 1);
  EXPECT_EQ(positionIn(scale, QStringLiteral("MB")), 3);
  EXPECT_EQ(positionIn(scale, QStringLiteral("B")), 4) << "stored without its blank";
  EXPECT_EQ(positionIn(scale, QStringLiteral("B ")), 4);
  EXPECT_EQ(positionIn(scale, QStringLiteral("XX")), 0);
}

}  // namespace
