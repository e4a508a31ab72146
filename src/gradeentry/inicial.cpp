/*
 * Builds the kindergarten term-text model. The constructor copies the row's area text and its two
 * term texts into slots 1-3, declares the heading, the memos and the buttons, and opens only the
 * memo of the current term. pressed() sends each button to the inherited observations, save, close
 * or whole-record action.
 */
#include "gradeentry/inicial.h"

namespace gradeentry {

namespace {
const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);
const QColor kDarkBlue(0, 0, 94);
}  // namespace

InicialModel::InicialModel(const Opening& opening) : EntryModel(opening) {
  using namespace grading::inicial;
  lists_.setSlot(1, row().text(adicional));
  lists_.setSlot(2, row().text(a_1));
  lists_.setSlot(3, row().text(a_2));

  add({.id = Heading, .kind = Kind::Label, .text = kRed, .fontSize = 15, .bold = true});
  setCaption(Heading, QStringLiteral("Campo del Conocimiento: ") + row().text(campo).trimmed());
  add({.id = Description, .kind = Kind::Memo, .bind = Bind::slot(1), .text = kBlue, .fontSize = 11, .centred = true});
  setReadOnly(Description, true);
  add({.id = Term1, .kind = Kind::Memo, .bind = Bind::slot(2), .maxLength = kTextColumn, .text = kDarkBlue});
  add({.id = Term2, .kind = Kind::Memo, .bind = Bind::slot(3), .maxLength = kTextColumn, .text = kDarkBlue});
  // Period 1 opens only the first-term text. Any other period opens only the second, so exactly
  // one memo is editable.
  setEnabled(Term1, o_.period == 1);
  setEnabled(Term2, o_.period != 1);
  add({.id = Observations, .kind = Kind::Button});
  add({.id = Save, .kind = Kind::Button});
  add({.id = Close, .kind = Kind::Button, .exit = true});
  add({.id = WholeRecord, .kind = Kind::Button});
}

bool InicialModel::pressed(int id) {
  switch (id) {
    case Observations: observations(o_.period, false); return false;
    case Save: return save();
    // Close returns true whatever CLICK reports, so the dialog always closes.
    case Close: click(); return true;
    case WholeRecord: wholeRecord(); return false;
    default: return false;
  }
}

}  // namespace gradeentry
