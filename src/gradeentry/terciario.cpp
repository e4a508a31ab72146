/*
 * Builds the REG_CAL_TERCIARIO model. The constructor copies twelve mark texts into slots 1 to 12
 * and the approval date into slot 13, and it keeps attendance and condition as positions. The mark
 * fields and the date are checked against the accepts() rules, refusedKey() stops a mark the
 * moment it can no longer become valid, and the buttons go to the shared save, close and
 * whole-record actions.
 */
#include "gradeentry/terciario.h"

#include <QRegularExpression>

#include "grading/absences.h"
#include "grading/texts.h"

namespace gradeentry {

// The order here is what the positions returned by conditionPosition point at: position 1 is
// "Cursa" and position 6 is "Coloquio".
const QStringList& TerciarioModel::conditions() {
  static const QStringList c{QStringLiteral("Cursa"),      QStringLiteral("Regular"),  QStringLiteral("Libre"),
                             QStringLiteral("No Regular"), QStringLiteral("Trayecto"), QStringLiteral("Coloquio")};
  return c;
}

// Stored conditions are abbreviations matched by case-sensitive prefix after trimming. "REG."
// gives 2, "LIB." gives 3, "no reg" gives 0, and "EGPASE" gives 0.
int TerciarioModel::conditionPosition(const QString& stored) {
  const QString s = stored.trimmed();
  if (s.startsWith(u"CURSA")) return 1;
  if (s.startsWith(u"REG.")) return 2;
  if (s.startsWith(u"LIB.")) return 3;
  if (s.startsWith(u"NO REG")) return 4;
  if (s.startsWith(u"TRAY.")) return 5;
  if (s.startsWith(u"COLOQ")) return 6;
  return 0;
}

TerciarioModel::TerciarioModel(const Opening& opening) : EntryModel(opening) {
  using namespace grading::terciario;
  const int marks[] = {p1, p2, p3, p4, p5, p6, p7, p8, recu_1, recu_2, ief, definitiva};
  // Mark field id minus 100 is its slot: 101 binds slot 1 and 112 binds slot 12.
  for (int s = 1; s <= 12; ++s) lists_.setSlot(s, row().text(marks[s - 1]));
  lists_.setSlot(13, grading::dateFromText(row().text(fechaprob)));
  const int attends = row().at(asiste).toInt();
  // A stored attendance of 0 or less shows as position 1, so the choice always has an entry
  // picked.
  lists_.tertiary[0] = attends > 0 ? attends : 1;
  // A condition that is none of the six keeps its stored text unless the
  // teacher picks one (position 0 is kept by the save).
  lists_.tertiary[1] = conditionPosition(row().text(condicion));
  // The attendance items are the school's list from TIPOS_DE_ASISTENCIA.
  lists_.scale = grading::TIPOS_DE_ASISTENCIA(o_.school());

  add({.id = Heading, .kind = Kind::Label, .text = QColor(255, 0, 0), .fontSize = 14, .bold = true});
  setCaption(Heading, QStringLiteral("Asignatura: ") + row().text(nombre).trimmed());
  // Marks are at most two characters, and the "@!" picture applies to each of them.
  for (int id = kFirstMark; id <= kLastMark; ++id)
    add({.id = id, .kind = Kind::Text, .bind = Bind::slot(id - kFirstMark + 1), .picture = QStringLiteral("@!"),
         .maxLength = 2});
  // At school 0016 the final instance can be seen but not typed into.
  setReadOnly(FinalInstance, o_.school() == u"0016");
  add({.id = ApprovalDate, .kind = Kind::Date, .bind = Bind::slot(13)});
  add({.id = Attendance, .kind = Kind::Choice, .bind = Bind::tertiary(1), .items = lists_.scale});
  add({.id = Condition, .kind = Kind::Choice, .bind = Bind::tertiary(2), .items = conditions()});
  add({.id = Save, .kind = Kind::Button});
  add({.id = Close, .kind = Kind::Button, .exit = true});
  add({.id = WholeRecord, .kind = Kind::Button});
}

QVariant TerciarioModel::value(int id) const {
  // The shown position becomes 6 while the stored position stays 0, so the save can still tell the
  // two apart.
  if (id == Condition && lists_.tertiary[1] == 0) return 6;
  return EntryModel::value(id);
}

bool TerciarioModel::accepts(int id, const QString& text) const {
  // A one-character mark is padded to two before validation, so "7" is checked as "7 ".
  if (id >= kFirstMark && id <= kLastMark) return grading::VALIDATO(text.leftJustified(2, u' '), true);
  if (id == ApprovalDate) {
    // A text with no digit, such as a blank date mask, is accepted as no date. Otherwise the date
    // must parse and fall in the opening's year.
    if (!text.contains(QRegularExpression(QStringLiteral("[0-9]")))) return true;
    const QDate d = grading::dateFromText(text);
    return d.isValid() && d.year() == o_.year;
  }
  return EntryModel::accepts(id, text);
}

QString TerciarioModel::refusal(int id) const {
  if (id >= kFirstMark && id <= kLastMark)
    return QStringLiteral("La calificación debe ser A, P, N o un número de 0 a 10 - Verifique...");
  if (id == ApprovalDate)
    return QStringLiteral("La fecha de aprobación debe ser del año ") + QString::number(o_.year) +
           QStringLiteral(" - Verifique...");
  return EntryModel::refusal(id);
}

QString TerciarioModel::refusedKey(int id, const QString& text) const {
  // A mark has two characters: a text refused now ("11", "07", "X") cannot
  // become a mark by typing more, so the key is refused at once.
  if (id >= kFirstMark && id <= kLastMark && !accepts(id, text.toUpper())) return refusal(id);
  return EntryModel::refusedKey(id, text);
}

bool TerciarioModel::pressed(int id) {
  switch (id) {
    case Save: return save();
    // Close runs click() and then closes; WholeRecord keeps the dialog open.
    case Close: click(); return true;
    case WholeRecord: wholeRecord(); return false;
    default: return false;
  }
}

}  // namespace gradeentry
