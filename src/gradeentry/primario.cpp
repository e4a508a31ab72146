/*
 * Builds the primary valuation scale and the REG_CAL_PRIMARIO model. The constructor loads five
 * grade-row elements as positions in the scale, adds the fields, and opens them by period.
 * changed() reopens the recovery when the final changes, and pressed() sends each button to the
 * shared EntryModel actions.
 */
#include "gradeentry/primario.h"

namespace gradeentry {

QStringList primaryScale(const QString& school, int courseYear) {
  // Every scale starts with "--". Entries are two characters wide, such as "B " with a trailing
  // space, so texts compared against the scale need the same padding.
  if (school != u"0091")
    return {QStringLiteral("--"), QStringLiteral("E "), QStringLiteral("MB"), QStringLiteral("B "),
            QStringLiteral("S "), QStringLiteral("NS"), QStringLiteral("AC"), QStringLiteral("A "),
            QStringLiteral("ML"), QStringLiteral("L "), QStringLiteral("EL")};
  if (courseYear <= 3)
    return {QStringLiteral("--"), QStringLiteral("SB"), QStringLiteral("MB"), QStringLiteral("B "),
            QStringLiteral("R "), QStringLiteral("IN")};
  return {QStringLiteral("--"), QStringLiteral("10"), QStringLiteral(" 9"), QStringLiteral(" 8"),
          QStringLiteral(" 7"), QStringLiteral(" 6"), QStringLiteral(" 5"), QStringLiteral(" 4"),
          QStringLiteral(" 3"), QStringLiteral(" 2"), QStringLiteral(" 1")};
}

PrimarioModel::PrimarioModel(const Opening& opening) : EntryModel(opening) {
  using namespace grading::primario;
  lists_.scale = primaryScale(o_.school(), o_.courseYear());
  const int elements[] = {e_1, e_2, e_3, definitiva, recupera};
  // The elements e_1, e_2, e_3, definitiva and recupera become choices 0 to 4, each the position
  // of the row's text in the scale.
  for (int c = 0; c < 5; ++c) lists_.choices[c] = positionIn(lists_.scale, row().text(elements[c]));

  add({.id = Heading, .kind = Kind::Label, .text = QColor(255, 0, 0), .fontSize = 14, .bold = true});
  setCaption(Heading, QStringLiteral("Asignatura: ") + row().text(nombre).trimmed());
  const int ids[] = {Term1, Term2, Term3, Final, Recovery};
  // Choice numbers are one-based: Term1 binds choice 1, and Final binds choice 4, which changed()
  // reads back with lists_.choice(4).
  for (int c = 0; c < 5; ++c) add({.id = ids[c], .kind = Kind::Choice, .bind = Bind::choice(c + 1), .items = lists_.scale});
  const int p = o_.period;
  // Period 1 opens Term1 and period 2 opens Term2. Any period from 3 up opens Term3 and Final
  // together.
  setEnabled(Term1, p == 1);
  setEnabled(Term2, p == 2);
  setEnabled(Term3, p >= 3);
  setEnabled(Final, p >= 3);
  // Recovery starts closed even when the stored final calls for one, and opens only after Final
  // changes.
  setEnabled(Recovery, false);
  add({.id = Common, .kind = Kind::Button});
  add({.id = Extended, .kind = Kind::Button});
  // The extended-day observations button works only when the level's `jornada` flag is set.
  setEnabled(Extended, o_.levelFlag(QStringLiteral("jornada")));
  add({.id = Save, .kind = Kind::Button});
  add({.id = Close, .kind = Kind::Button, .exit = true});
  add({.id = WholeRecord, .kind = Kind::Button});
}

// At school 0091 from year 4, the final is read as a number: " 4" gives 4 and needs recovery, "10"
// does not, and "--" gives 0, which does not. Other schools match "NS", "AC" and "A " with its
// space.
bool PrimarioModel::needsRecovery(const QString& final) const {
  if (o_.school() != u"0091")
    return final == u"NS" || final == u"AC" || final == u"A ";
  if (o_.courseYear() <= 3) return final == u"IN";
  const int n = final.trimmed().toInt();
  return n >= 1 && n <= 5;
}

void PrimarioModel::changed(int id) {
  if (id != Final) return;
  // An unpicked or out-of-range final gives an empty text, which needsRecovery rejects in every
  // branch, so Recovery closes.
  setEnabled(Recovery, needsRecovery(lists_.scaleAt(lists_.choice(4)).value_or(QString())));
}

bool PrimarioModel::pressed(int id) {
  switch (id) {
    // Both observation buttons use the opening's period and leave the grade dialog open.
    case Common: observations(o_.period, false); return false;
    case Extended: observations(o_.period, true); return false;
    case Save: return save();
    case Close: click(); return true;
    case WholeRecord: wholeRecord(); return false;
    default: return false;
  }
}

}  // namespace gradeentry
