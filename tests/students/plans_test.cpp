/*
 * Tests the study-plan helpers of students/plans.h on hand-built rows rather than database reads.
 * Local builders make plan codes, course keys, plan-subject rows with defaults and a small subject
 * catalogue. planLists picks the plans offered for each year. RECAPLANES and GRABAPLEN turn the
 * selected plans' rows into a subject list, and enrolmentSubjects does so for an enrolment
 * situation. SELECCION_1 and columnAt handle clicks on that list.
 */
#include <gtest/gtest.h>

#include "students/plans.h"

using namespace students;

namespace {

// Plan code of the demo's second school: 0087 + year + modality + level + 0000.
QString plan(const char* year, const char* modality, char level = 'M') {
  // For example, plan("01", "0003") gives "0087" + "01" + "0003" + "M" + "0000" =
  // "0087010003M0000", the same 15-character form the reads tests pass straight to BUSCALTERN.
  return QStringLiteral("0087") + QString::fromLatin1(year) + QString::fromLatin1(modality) + QChar(char16_t(level)) +
         QStringLiteral("0000");
}
// For example, course("02", "01", "0003") gives "02" + "01" + "M" + "0003" + "M" + "00" =
// "0201M0003M00". The third character is always 'M', and the level sits after the modality.
QString course(const char* year, const char* division, const char* modality, char level = 'M') {
  return QString::fromLatin1(year) + QString::fromLatin1(division) + u'M' + QString::fromLatin1(modality) +
         QChar(char16_t(level)) + QStringLiteral("00");
}

// The defaults give no reference, grading form "N", promexa "P" and no area. The aggregate takes
// numolet before referencia, the reverse of the parameter order.
PlanSubjectRow row(const QString& p, const char* subject, int position, const char* referencia = "",
                   const char* numolet = "N", const char* promexa = "P", const char* areacon = "") {
  return {p, QString::fromLatin1(subject), position, QString::fromLatin1(numolet), QString::fromLatin1(referencia),
          QString::fromLatin1(promexa), QString::fromLatin1(areacon)};
}

// Five subjects of kind "L" with codes 001 to 005, and one of kind "I" whose shown name, as the
// GRABAPLEN test checks, comes from its fourth field ("JUEGO") rather than the third. The last
// field ends the subject code: kind "L" + "001" + "3" gives "L0013".
std::vector<CatalogueSubject> catalogue() {
  return {{QStringLiteral("L"), QStringLiteral("001"), QStringLiteral("MATEMÁTICA"), QString(), QStringLiteral("3")},
          {QStringLiteral("L"), QStringLiteral("002"), QStringLiteral("LENGUA"), QString(), QStringLiteral("5")},
          {QStringLiteral("L"), QStringLiteral("003"), QStringLiteral("HISTORIA"), QString(), QStringLiteral("1")},
          {QStringLiteral("L"), QStringLiteral("004"), QStringLiteral("RELIGIÓN"), QString(), QStringLiteral("2")},
          {QStringLiteral("L"), QStringLiteral("005"), QStringLiteral("ÉTICA"), QString(), QStringLiteral("7")},
          {QStringLiteral("I"), QStringLiteral("001"), QStringLiteral("x"), QStringLiteral("JUEGO"), QStringLiteral("0")}};
}

QStringList names(const SubjectList& l) {
  QStringList n;
  for (const Subject& s : l) n << s.name;
  return n;
}

}  // namespace

// Two plans for first year (one of the student's modality) and one for second.
TEST(StudyPlans, WalkOffersEachYearsPlansAndPrefersTheStudentsModality) {
  // The two first-year plans differ only in modality (0003 and 0004). The second year has a single
  // plan.
  const std::vector<PlanRow> plans = {{plan("01", "0003"), QStringLiteral("BACHILLER 1")},
                                      {plan("01", "0004"), QStringLiteral("TÉCNICO 1")},
                                      {plan("02", "0003"), QStringLiteral("BACHILLER 2")}};
  // Each course row names the plan it follows. The third-year row names a text that matches no
  // plan, and no third-year plan exists.
  const std::vector<CourseRow> courses = {{course("01", "01", "0004"), plan("01", "0004")},
                                          {course("01", "02", "0003"), plan("01", "0003")},
                                          {course("02", "01", "0003"), plan("02", "0003")},
                                          {course("03", "01", "0003"), QStringLiteral("NOT A PLAN")}};
  // The result is indexed by year minus one, so lists[0] holds the first year and lists[1] the
  // second.
  const PlanLists lists = planLists(plans, courses, CourseKey(course("02", "01", "0003")));
  ASSERT_EQ(lists[0].plans.size(), 2u);
  // Met from the student's course downwards: 0003 first, then 0004.
  EXPECT_EQ(lists[0].plans[0].code, plan("01", "0003"));
  EXPECT_EQ(lists[0].plans[1].code, plan("01", "0004"));
  // selected counts from 1, so 1 picks plans[0], the plan of modality 0003 that the student's
  // course 0201M0003M00 shares.
  EXPECT_EQ(lists[0].selected, 1);
  ASSERT_EQ(lists[1].plans.size(), 1u);
  EXPECT_EQ(lists[1].selected, 1);
  // Years 3 to 7 stay empty. No plan row belongs to them, and the third-year course points at a
  // plan that does not exist.
  for (int y = 2; y < 7; ++y) EXPECT_TRUE(lists[size_t(y)].plans.empty());

  // A course missing from the set read: nothing at all.
  const PlanLists none = planLists(plans, courses, CourseKey(course("02", "09", "0003")));
  for (const YearPlans& y : none) EXPECT_TRUE(y.plans.empty());

  // Without a plan of the student's modality the course's own plan is chosen.
  const PlanLists other = planLists(plans, courses, CourseKey(course("01", "01", "0004")));
  // selectedCode gives the code of the selected entry of a year.
  EXPECT_EQ(other[0].selectedCode(), plan("01", "0004"));
}

TEST(StudyPlans, SubjectListOfTheForm) {
  // The selections are set by hand, one plan per year, so RECAPLANES reads only these two plans.
  PlanLists lists;
  lists[0].plans = {{plan("01", "0003"), QStringLiteral("B1")}};
  lists[0].selected = 1;
  lists[1].plans = {{plan("02", "0003"), QStringLiteral("B2")}};
  lists[1].selected = 1;
  // The first-year rows are given out of position order; the expected names show MATEMÁTICA
  // (position 1) before LENGUA (position 2).
  const std::vector<PlanSubjectRow> mplan = {row(plan("01", "0003"), "002", 2), row(plan("01", "0003"), "001", 1),
                                             row(plan("02", "0003"), "003", 1, "R01", "L"),
                                             row(plan("02", "0003"), "099", 2)};  // not in the catalogue
  // RELIGIÓN has no reference and ÉTICA has reference E05. Both carry promexa "X".
  const std::vector<PlanSubjectRow> aplan = {row(plan("02", "0003"), "004", 7, "", "N", "X"),   // alternative
                                             row(plan("02", "0003"), "005", 8, "E05", "N", "X")};  // added
  SubjectContext ctx;
  ctx.course = CourseKey(course("02", "01", "0003"));
  ctx.attends = true;

  // With no grade rows and the default mode, the course's year decides what is taken.
  SubjectList l = RECAPLANES(lists, mplan, aplan, catalogue(), {}, ctx);
  EXPECT_EQ(names(l), (QStringList{QStringLiteral("MATEMÁTICA"), QStringLiteral("LENGUA"), QStringLiteral("HISTORIA"),
                                   QStringLiteral("ÉTICA")}));
  ASSERT_EQ(l.size(), 4u);
  // "L0013" is kind "L", catalogue code "001" and the catalogue's last field "3". "01º" comes from
  // the plan's year.
  EXPECT_EQ(l[0].code, QStringLiteral("L0013"));
  EXPECT_EQ(l[0].year, QStringLiteral("01º"));
  EXPECT_FALSE(l[0].taken);  // an earlier year
  // HISTORIA belongs to the second-year plan, the year of course 02, and ctx.attends is set, so it
  // starts taken.
  EXPECT_TRUE(l[2].taken);   // the course's own year
  EXPECT_EQ(l[2].areaOrModule, QStringLiteral("AR01"));  // m_plan: "A" + referencia
  // A m_plan row with an empty reference leaves the four-character column as blanks.
  EXPECT_EQ(l[0].areaOrModule, QStringLiteral("    "));
  EXPECT_EQ(l[3].areaOrModule, QStringLiteral("XE05"));  // a_plan: promexa + referencia
  EXPECT_EQ(l[2].position, 1);  // m_plan: posicion
  EXPECT_EQ(l[3].position, 2);  // a_plan: the counter of entries of the year (the missing subject is skipped)
  EXPECT_EQ(l[2].numolet, QStringLiteral("L"));

  // With alternatives only the a_plan rows without a reference are listed.
  ctx.alternatives = true;
  l = RECAPLANES(lists, mplan, aplan, catalogue(), {}, ctx);
  EXPECT_EQ(l.back().name, QStringLiteral("RELIGIÓN"));
  EXPECT_EQ(l.back().areaOrModule, QStringLiteral("    "));

  // Not attending: nothing is taken.
  ctx.alternatives = false;
  ctx.attends = false;
  l = RECAPLANES(lists, mplan, aplan, catalogue(), {}, ctx);
  // anyTaken is true as soon as one subject of the list is taken.
  EXPECT_FALSE(anyTaken(l));

  // Modify: the grade rows of the year decide; the division change marks the own year.
  ctx.attends = true;
  // In mode 2 the grade rows replace the course's year: only LENGUA, whose grade row is in the
  // first-year plan, is taken.
  ctx.mode = 2;
  const std::vector<StudentGradeRow> grades = {{plan("01", "0003"), QStringLiteral("002"), QStringLiteral("N"), 5}};
  l = RECAPLANES(lists, mplan, aplan, catalogue(), grades, ctx);
  EXPECT_EQ(std::count_if(l.begin(), l.end(), [](const Subject& s) { return s.taken; }), 1);
  EXPECT_TRUE(l[1].taken);
  // divisionChange 2 adds the course's own year (HISTORIA and ÉTICA) to the subject LENGUA, which
  // its grade row keeps taken. MATEMÁTICA stays untaken because it has neither.
  ctx.divisionChange = 2;
  l = RECAPLANES(lists, mplan, aplan, catalogue(), grades, ctx);
  EXPECT_TRUE(l[1].taken);
  EXPECT_TRUE(l[2].taken);
  EXPECT_TRUE(l[3].taken);
  EXPECT_FALSE(l[0].taken);
}

TEST(StudyPlans, StageFlagAndInitialLevelNames) {
  const QString t = plan("01", "0100", 'T');
  int counter = 0;
  SubjectList l;
  // GRABAPLEN appends to the list and advances counter for each entry. At level T an area
  // beginning with "C" sets stage 1 and "A1" leaves it 0.
  GRABAPLEN(l, {row(t, "001", 1, "", "N", "P", "C1"), row(t, "002", 2, "", "N", "P", "A1")}, catalogue(), t, true,
            false, false, counter);
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(l[0].stage, 1);
  EXPECT_EQ(l[1].stage, 0);
  const QString i = plan("01", "0001", 'I');
  GRABAPLEN(l, {row(i, "001", 1)}, catalogue(), i, true, false, false, counter);
  EXPECT_EQ(l.back().name, QStringLiteral("JUEGO"));
  EXPECT_EQ(l.back().code, QStringLiteral("I0010"));
  // Level M has no stage flag even for an area "C".
  l.clear();
  GRABAPLEN(l, {row(plan("01", "0003"), "001", 1, "", "N", "P", "C1")}, catalogue(), plan("01", "0003"), true, false,
            false, counter);
  EXPECT_EQ(l[0].stage, 0);
}

TEST(StudyPlans, EnrolmentSituationsAndList) {
  const PlanCode p(plan("02", "0003"));
  // A cursado of "14 " gives situation 1 whatever the course.
  EXPECT_EQ(enrolmentSituation(Cursado(QStringLiteral("14 ")), CourseKey(course("02", "01", "0003")), p), 1);
  // With "00 ", a course of the plan's year and modality gives 2. Another year, another modality
  // or level P, as the next three lines show, gives 3.
  EXPECT_EQ(enrolmentSituation(Cursado(QStringLiteral("00 ")), CourseKey(course("02", "01", "0003")), p), 2);
  EXPECT_EQ(enrolmentSituation(Cursado(QStringLiteral("00 ")), CourseKey(course("01", "01", "0003")), p), 3);
  EXPECT_EQ(enrolmentSituation(Cursado(QStringLiteral("00 ")), CourseKey(course("02", "01", "0004")), p), 3);
  EXPECT_EQ(enrolmentSituation(Cursado(QStringLiteral("00 ")), CourseKey(course("02", "01", "0003", 'P')),
                               PlanCode(plan("02", "0003", 'P'))),
            3);

  // Only the first m_plan subject carries a reference (R01).
  const std::vector<PlanSubjectRow> mplan = {row(p.text, "001", 1, "R01"), row(p.text, "002", 2)};
  const std::vector<PlanSubjectRow> aplan = {row(p.text, "004", 9, "", "N", "X"), row(p.text, "005", 9, "E05", "L", "Y")};
  // Situation 1: the plan's year is taken; column 7 is promexa + reference in both tables.
  SubjectList l = enrolmentSubjects(1, p, mplan, aplan, catalogue(), {}, false);
  ASSERT_EQ(l.size(), 3u);
  EXPECT_TRUE(l[0].taken && l[1].taken && l[2].taken);
  // MATEMÁTICA's column is the default promexa "P" + "R01". ÉTICA's is "Y" + "E05".
  EXPECT_EQ(l[0].areaOrModule, QStringLiteral("PR01"));
  EXPECT_EQ(l[2].areaOrModule, QStringLiteral("YE05"));
  // The a_plan rows hold position 9, yet ÉTICA gets 3 as the third entry of the list.
  EXPECT_EQ(l[2].position, 3);  // the running count of entries
  EXPECT_EQ(l[2].gradeRowId, 0);
  // Situation 2: the student's grade rows decide, with their grading form and row id.
  const std::vector<StudentGradeRow> grades = {{p.text, QStringLiteral("002"), QStringLiteral("L"), 41}};
  l = enrolmentSubjects(2, p, mplan, aplan, catalogue(), grades, false);
  EXPECT_FALSE(l[0].taken);
  EXPECT_TRUE(l[1].taken);
  EXPECT_EQ(l[1].numolet, QStringLiteral("L"));
  EXPECT_EQ(l[1].gradeRowId, 41);
  EXPECT_FALSE(l[2].taken);
  // Level T lists the career: only the chosen year starts ticked.
  const PlanCode t(plan("02", "0100", 'T'));
  // The career rows span years 01 to 03 of plan 0100, and all three are listed although only year
  // 02 is chosen.
  const std::vector<PlanSubjectRow> career = {row(plan("01", "0100", 'T'), "001", 1), row(t.text, "002", 1),
                                              row(plan("03", "0100", 'T'), "003", 1)};
  l = enrolmentSubjects(3, t, career, {}, catalogue(), {}, false);
  ASSERT_EQ(l.size(), 3u);
  EXPECT_FALSE(l[0].taken);
  EXPECT_TRUE(l[1].taken);
  EXPECT_FALSE(l[2].taken);
}

TEST(StudyPlans, ToggleAndColumnUnderTheClick) {
  SubjectList l(3);
  l[0].numolet = QStringLiteral("N");
  l[1].numolet = QStringLiteral("L");
  l[2].numolet = QStringLiteral("A");
  // The arguments are the list, row index, column and level. At level M, column 4 swaps numolet
  // between "N" and "L".
  SELECCION_1(l, 0, 4, u'M');
  SELECCION_1(l, 1, 4, u'M');
  SELECCION_1(l, 2, 4, u'M');
  EXPECT_EQ(l[0].numolet, QStringLiteral("L"));
  EXPECT_EQ(l[1].numolet, QStringLiteral("N"));
  EXPECT_EQ(l[2].numolet, QStringLiteral("A"));  // adults' forms stay
  EXPECT_FALSE(anyTaken(l));
  // Column 2 toggles taken at level M.
  SELECCION_1(l, 0, 2, u'M');
  EXPECT_TRUE(l[0].taken);
  SELECCION_1(l, 1, 4, u'T');  // column 4 toggles "Cursa?" outside level M
  EXPECT_TRUE(l[1].taken);
  EXPECT_EQ(l[1].numolet, QStringLiteral("N"));

  // The columns run on from x = 1: column 1 covers 1–45, column 2 46–230, column 3 231–290 and
  // column 4 291–390. Anything past 390 gives 0.
  const std::vector<int> widths = {45, 185, 60, 100};
  EXPECT_EQ(columnAt(widths, 1), 1);
  EXPECT_EQ(columnAt(widths, 45), 1);
  EXPECT_EQ(columnAt(widths, 46), 2);
  EXPECT_EQ(columnAt(widths, 291), 4);
  EXPECT_EQ(columnAt(widths, 391), 0);
  // RG_BMP_1 names the image for a ticked or unticked box.
  EXPECT_EQ(RG_BMP_1(true), QStringLiteral("ON"));
  EXPECT_EQ(RG_BMP_1(false), QStringLiteral("OFF"));
}
