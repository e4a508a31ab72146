/*
 * Builds the two adults' secondary grade-entry dialogs. AdultosModel copies nine letter grades and
 * eight recoveries from the row into values-list slots and binds two-character upper-case text
 * fields to them. It also refuses numbers typed into those fields. AdultosModulosModel splits
 * packed grade and date texts into three slots per module and recomputes the definitive grade in
 * slot 13 whenever a module grade changes. Both rely on MedioModel for conduct and codes, the
 * field shapes and saving, and the factories at the end create them.
 */
#include "gradeentry/medio_adultos.h"

#include "grading/averages.h"
#include "grading/texts.h"

namespace gradeentry::medio {

using grading::Hundredths;

// ------------------------------------------------------------- AdultosModel

AdultosModel::AdultosModel(const Opening& opening) : MedioModel(opening) {
  using namespace grading::letras;
  // Fills choices 1 to 6 from the three conduct columns, though only choices 1 and 2 (period 1's
  // conduct and code) get controls here, through addYearFields.
  loadConducts();
  const int grades[] = {l1_1, l1_2, l1_3, l2_1, l2_2, l2_3, l3_1, l3_2, l3_3};
  const int recoveries[] = {r1, r2, r3, r4, r5, r6, r7, r8};
  // A stored value equal to grading::kNoGrade2 is shown as two blanks, the width of the letter
  // fields; any other text passes through unchanged.
  const auto mark = [&](int element) {
    const QString t = row().text(element);
    return t == grading::kNoGrade2 ? QStringLiteral("  ") : t;
  };
  // Grades take slots 1-9 and recoveries slots 11-18, which leaves slot 10 for the numeric pf
  // value that the average field (112) of addYearFields reads.
  for (int k = 0; k < 9; ++k) lists_.setSlot(1 + k, mark(grades[k]));
  for (int k = 0; k < 8; ++k) lists_.setSlot(11 + k, mark(recoveries[k]));
  lists_.setSlot(10, row().value(pf).toVariant());
  lists_.setSlot(21, row().text(grading::medio::rasgos_1));
  // Slots 21 and 24 are the numbers addYearFields binds the traits memo (114) and the approval
  // date (111) to, so they must be filled under exactly these numbers.
  lists_.setSlot(24, approvalDate(row(), levelFinal()));

  addHeading();
  addLabel(Caption, QStringLiteral("Calificaciones Anuales"));
  // Nine grade fields start at kFirstGrade, so the ninth, kFirstGrade + 8, is Integration (109),
  // which this label captions.
  addLabel(IntegrationLabel, QStringLiteral("Integración Areal"));
  // The letter columns hold two characters.
  for (int k = 0; k < 9; ++k)
    add({.id = kFirstGrade + k, .kind = Kind::Text, .bind = Bind::slot(1 + k), .picture = QStringLiteral("@!"),
         .maxLength = 2});
  // Recovery fields 121-128 show slots 11-18 as filled above; isMark covers the same id range.
  for (int k = 0; k < 8; ++k)
    add({.id = kFirstRecovery + k, .kind = Kind::Text, .bind = Bind::slot(11 + k), .picture = QStringLiteral("@!"),
         .maxLength = 2});
  // The average is editable here because nothing in this dialog computes slot 10.
  addYearFields(true);
}

bool AdultosModel::isMark(int id) {
  // Accepts 101-109 (the nine grades, Integration included) and 121-128 (the eight recoveries);
  // every other id falls through to the base checks.
  return (id >= kFirstGrade && id <= Integration) || (id >= kFirstRecovery && id < kFirstRecovery + 8);
}

bool AdultosModel::accepts(int id, const QString& text) const {
  if (isMark(id)) return grading::VALIDATO(text, false);
  return MedioModel::accepts(id, text);
}

QString AdultosModel::refusal(int id) const {
  if (isMark(id)) return QStringLiteral("La calificación se escribe con letras, no con números - Verifique...");
  return MedioModel::refusal(id);
}

void AdultosModel::changed(int id) {
  MedioModel::changed(id);
  // After period 1's code (choice 2) changes, conduct reopens only when that code is back to "--"
  // and the level grades conduct.
  if (id == Code) conductRule(Conduct, 2);
}

bool AdultosModel::pressed(int id) {
  switch (id) {
    // The inactivity check runs before this save as before every other one.
    case Save: return save(true);
    case Close: return true;
    // Returns false, as every button except Close does.
    case WholeRecord: wholeRecord(); return false;
    default: return false;
  }
}

// ------------------------------------------------------ AdultosModulosModel

QStringList AdultosModulosModel::moduleNames(int courseYear) {
  // Year 2 has only three modules, so its fourth entry is an empty string; the list still has four
  // items, and the constructor tests that shape to hide the fourth group. Any other year gives an
  // empty list.
  switch (courseYear) {
    case 1: return {QStringLiteral("Módulo 1"), QStringLiteral("Módulo 2"), QStringLiteral("Módulo 3"),
                    QStringLiteral("Módulo 8")};
    case 2: return {QStringLiteral("Módulo 4"), QStringLiteral("Módulo 5"), QStringLiteral("Módulo 8"), QString()};
    case 3: return {QStringLiteral("Módulo 6"), QStringLiteral("Módulo 7"), QStringLiteral("Módulo 8"),
                    QStringLiteral("Módulo 9")};
    default: return {};
  }
}

AdultosModulosModel::AdultosModulosModel(const Opening& opening) : MedioModel(opening) {
  using namespace grading::letras;
  lists_.scale = modulesScale();
  // All four choices start at position 1, the "--" of modulesScale; the result controls below are
  // bound to slots, not to these choices.
  for (int c = 0; c < 4; ++c) lists_.choices[c] = 1;
  const int results[] = {l1_1, l1_2, l1_3, r1};
  const QString grades = row().text(grading::medio::rasgos_1pe);
  const QString dates = row().text(grading::medio::rasgos_2pe);
  for (int m = 0; m < 4; ++m) {
    // Module m (0-based here) owns slot 1+3m (result), 2+3m (grade) and 3+3m (date). The grades
    // text packs five characters per module and the dates text ten: module 3 (m = 2) fills slots
    // 7, 8 and 9 from grade characters 10-14 and date characters 20-29.
    lists_.setSlot(1 + 3 * m, positionIn(lists_.scale, row().text(results[m])));
    lists_.setSlot(2 + 3 * m, grading::valueOf(QStringView(grades).mid(5 * m, 5)).toVariant());
    lists_.setSlot(3 + 3 * m, grading::dateFromText(QStringView(dates).mid(10 * m, 10)));
  }
  // Slot 13 holds the definitive grade that definitive() rewrites, and slot 14 the approval date.
  lists_.setSlot(13, row().value(pf).toVariant());
  lists_.setSlot(14, approvalDate(row(), levelFinal()));

  addHeading();
  const QStringList names = moduleNames(o_.courseYear());
  for (int m = 1; m <= 4; ++m) {
    // names.value gives an empty string past the list's end, so a year without names leaves every
    // module caption unset instead of failing.
    addLabel(kFirstGroup + m - 1, names.value(m - 1));
    addChoice(resultId(m), Bind::slot(1 + 3 * (m - 1)), lists_.scale);
    addGrade(gradeId(m), 2 + 3 * (m - 1), grading::kAverageField);
    addDate(dateId(m), 3 + 3 * (m - 1));
  }
  // Labels 115-117 belong to the fourth module and are hidden with it below.
  for (int id = FourthLabels; id < FourthLabels + 3; ++id) addLabel(id);
  addAverage(Definitive, 13);
  addDate(Date, 14);
  addButton(Save);
  addButton(Close, true);

  if (names.size() == 4 && names.last().isEmpty()) {
    // A second-year course has three modules.
    hide({kFirstGroup + 3, FourthLabels, FourthLabels + 1, FourthLabels + 2, resultId(4), gradeId(4), dateId(4)});
  }
}

QString AdultosModulosModel::title() const { return QStringLiteral("Calificaciones Anuales Alumno: ") + o_.studentName(); }

void AdultosModulosModel::definitive() {
  std::vector<Hundredths> grades;
  for (int m = 1; m <= 4; ++m) {
    // Slots 2, 5, 8 and 11 hold the module grades; a zero or negative one counts as not entered
    // and stays out of the mean.
    const Hundredths g = lists_.number(3 * m - 1);
    if (g > Hundredths()) grades.push_back(g);
  }
  // Definitive (113) is read-only and bound to slot 13, so it needs the explicit repaint to show
  // the new value.
  lists_.setSlot(13, grading::sacapromeValue(o_.ctx, grades, false, true).toVariant());
  repaint(Definitive);
}

void AdultosModulosModel::changed(int id) {
  MedioModel::changed(id);
  for (int m = 1; m <= 4; ++m) {
    // Only a module grade moves the definitive; result and date changes leave it alone.
    if (id == gradeId(m)) definitive();
  }
}

bool AdultosModulosModel::pressed(int id) {
  switch (id) {
    // The inactivity check runs before this save as before every other one.
    case Save: return save(true);
    case Close: return true;
    default: return false;
  }
}

std::unique_ptr<EntryModel> makeAdultos(const Opening& opening) { return std::make_unique<AdultosModel>(opening); }
std::unique_ptr<EntryModel> makeAdultosModulos(const Opening& opening) {
  return std::make_unique<AdultosModulosModel>(opening);
}

}  // namespace gradeentry::medio
