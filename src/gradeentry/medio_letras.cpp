/*
 * Builds two letter-graded dialogs. LetrasModel turns thirteen stored letters into scale positions
 * in slots 1-13 and lays out each period's choices, conduct, code and traits. It leaves only the
 * current period editable and ties conduct and the "NO" rule to code changes. CicladasModel maps
 * seven stored letters to positions in lettersRScale and shows them as named choices.
 */
#include "gradeentry/medio_letras.h"

namespace gradeentry::medio {

LetrasModel::LetrasModel(const Opening& opening) : MedioModel(opening) {
  using namespace grading::letras;
  loadConducts();
  const int grades[] = {l1_1, l1_2, l1_3, pl_1, l2_1, l2_2, l2_3, pl_2, l3_1, l3_2, l3_3, pl_3, pf};
  // Period t's three grades and its pl column fill slots 4t-3 to 4t, and pf fills slot 13. Control
  // 100t+n is bound to slot 4(t-1)+n, so control 204 shows pl_2 in slot 8.
  for (int s = 1; s <= 13; ++s) lists_.setSlot(s, positionIn(lists_.scale, row().text(grades[s - 1])));
  lists_.setSlot(21, row().text(grading::medio::rasgos_1));
  lists_.setSlot(22, row().text(grading::medio::rasgos_2));
  lists_.setSlot(23, row().text(grading::medio::rasgos_3));
  lists_.setSlot(24, approvalDate(row(), levelFinal()));

  addHeading();
  for (int t = 1; t <= 3; ++t) {
    for (int n = 1; n <= 4; ++n) addChoice(100 * t + n, Bind::slot(4 * (t - 1) + n), lists_.scale);
    addConduct(conductId(t), 2 * t - 1);
    addCode(codeId(t), 2 * t);
    addMemo(traitsId(t), 20 + t, true);
  }
  addChoice(Final, Bind::slot(13), lists_.scale);
  addDate(ApprovalDate, 24);
  addButton(Save);
  addButton(Close, true);
  addButton(WholeRecord);

  if (!siConduct()) {
    for (int t = 1; t <= 3; ++t) setEnabled(conductId(t), false);
  }
  setEnabled(ApprovalDate, false);
  // Periods after 3 keep period 3 open.
  const int open = std::min(o_.period, 3);
  for (int t = 1; t <= 3; ++t) {
    if (t == open) continue;
    for (int n = 1; n <= 4; ++n) setEnabled(100 * t + n, false);
    for (int id : {conductId(t), codeId(t), traitsId(t)}) setEnabled(id, false);
  }
  // The final opens only with period 3, and its value then decides whether the approval date
  // opens.
  if (open != 3) setEnabled(Final, false);
}

void LetrasModel::changed(int id) {
  MedioModel::changed(id);
  if (id == Final) {
    // Position 1 is "--" and position 0 a text outside the scale, so only a real mark opens the
    // approval date.
    setEnabled(ApprovalDate, lists_.position(13) > 1);
  } else if (id == codeId(1)) {
    // Period 1's code drives choices 4 and 6 (the codes of periods 2 and 3) through the "NO" rule,
    // then decides its own conduct field.
    noRule({4, 6}, {codeId(2), codeId(3)});
    conductRule(conductId(1), 2);
  } else if (id == codeId(2)) {
    conductRule(conductId(2), 4);
  } else if (id == codeId(3)) {
    conductRule(conductId(3), 6);
  }
}

bool LetrasModel::pressed(int id) {
  switch (id) {
    case Save: return save();
    case Close: click(); return true;
    case WholeRecord: wholeRecord(); return false;
    default: return false;
  }
}

CicladasModel::CicladasModel(const Opening& opening) : MedioModel(opening) {
  using namespace grading::letras;
  lists_.scale = lettersRScale();
  const int choice[] = {l1_1, l3_1, pf, e_7, e_8, e_9, e_10};
  for (int c = 1; c <= 7; ++c) {
    QString stored = row().text(choice[c - 1]);
    // Only the first two characters of the final's column take part in the match.
    if (choice[c - 1] == pf) stored = stored.left(2);
    lists_.choices[c - 1] = positionIn(lists_.scale, stored);
  }

  addHeading();
  const std::pair<int, int> fields[] = {{Stage1, 1}, {Stage2, 2}, {Final, 3}, {Jis1, 4},
                                        {Jis1Rec, 5}, {Jis2, 6},  {Jis2Rec, 7}};
  // Each choice shows a description but stores a position in lettersRScale; this works because
  // both lists have the same order.
  for (const auto& [id, c] : fields) addChoice(id, Bind::choice(c), lettersRDescriptions());
  addButton(Save);
  addButton(Close, true);
}

bool CicladasModel::pressed(int id) {
  switch (id) {
    case Save: return save();
    case Close: return true;
    default: return false;
  }
}

std::unique_ptr<EntryModel> makeLetras(const Opening& opening) { return std::make_unique<LetrasModel>(opening); }
std::unique_ptr<EntryModel> makeCicladas(const Opening& opening) { return std::make_unique<CicladasModel>(opening); }

}  // namespace gradeentry::medio
