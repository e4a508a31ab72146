/*
 * Gathers what the secondary-level grade dialogs share: fixed scales, the split of a stored
 * conduct column into a conduct position or a special code, loaders that copy a grade row into
 * numbered values-list slots, two database checks, and the MedioModel base. A subclass constructor
 * first loads its row into lists_ (often with loadNumericRow and loadConducts) and then builds its
 * controls with the add helpers. Its changed() and pressed() overrides call the base and the
 * conduct and "NO" rules. loadedCodes_ and forcedNo_, written by loadConducts and noRule, carry
 * the state those rules share between calls.
 */
#include "gradeentry/medio_common.h"

#include "gradeentry/inicial.h"
#include "grading/absences.h"
#include "grading/texts.h"
#include "kit/db/literal.h"
#include "kit/db/server.h"

namespace gradeentry::medio {

using grading::Hundredths;

const QStringList& conductScale() {
  // Every entry is two characters wide, padded with a space where the mark has one letter; conduct
  // choices store a position in this list.
  static const QStringList s{QStringLiteral("--"), QStringLiteral("E "), QStringLiteral("MB"),
                             QStringLiteral("B "), QStringLiteral("R "), QStringLiteral("M "),
                             QStringLiteral("AP"), QStringLiteral("SB"), QStringLiteral("IN")};
  return s;
}

const QStringList& codeDescriptions() {
  // The first entry is the one shown for kNoneCode; code positions count from 1, so position k
  // describes specialCodes()[k - 1].
  static const QStringList d{QStringLiteral("Ninguna OPCIÓN"),
                             QStringLiteral("No se calificó (se considera Aprobada)"),
                             QStringLiteral("Régimen Licencia Deportiva"),
                             QStringLiteral("Libre por Faltas"),
                             QStringLiteral("Régimen de Trabajo"),
                             QStringLiteral("Equivalencia Resolución Nº 3434/01"),
                             QStringLiteral("No se calificó (se considera NO Aprobada)"),
                             QStringLiteral("Asignatura con Adecuación Curricular"),
                             QStringLiteral("No optó por esta Asignatura"),
                             QStringLiteral("Acreditación F.A.T. 6º y 7º-Res.001/2015"),
                             QStringLiteral("Asignatura Ciclada (Resolución Nº 188/18)"),
                             QStringLiteral("Asignatura Excluída (Resolución Nº 311-Art.3)"),
                             QStringLiteral("Trayectoria Escolar Asistida (T.E.A.)"),
                             QStringLiteral("Asignatura Aprobada (Resolución Nº 1825/19)"),
                             QStringLiteral("Asignatura Aprobada (Res. Min. Nº 311/16-Art.3)")};
  return d;
}

const QStringList& lettersRScale() {
  // lettersRDescriptions lists the names in the same order, so a position in one is valid in the
  // other.
  static const QStringList s{QStringLiteral("--"), QStringLiteral("AV"), QStringLiteral("SA"), QStringLiteral("BÁ"),
                             QStringLiteral("DB")};
  return s;
}

const QStringList& lettersRDescriptions() {
  static const QStringList d{QStringLiteral("Ninguna OPCIÓN"), QStringLiteral("Avanzado"),
                             QStringLiteral("Satisfactorio"), QStringLiteral("Básico"),
                             QStringLiteral("Debajo del Básico")};
  return d;
}

const QStringList& modulesScale() {
  static const QStringList s{QStringLiteral("--"), QStringLiteral("AP"), QStringLiteral("NA")};
  return s;
}

// Codes are checked first. A text found among specialCodes() gives code = index + 1 and leaves
// conduct at 1; the text at index 8, for example, gives code 9, which is kNoCode. Anything else,
// an empty text included, is looked up in the scale and leaves code at 1.
ConductSplit splitConduct(const QString& stored, const QStringList& scale) {
  ConductSplit s;
  const QString t = stored.trimmed();
  // The trimmed text is matched against the codes, but the scale lookup below gets the text as
  // stored, because scale entries such as "E " keep their trailing space.
  const int code = t.isEmpty() ? -1 : gradesave::WorkingLists::specialCodes().indexOf(t);
  if (code >= 0) {
    s.code = code + 1;
    return s;
  }
  s.conduct = positionIn(scale, stored);
  return s;
}

QDate approvalDate(const grading::GradeRow& row, const QDate& levelFinal) {
  const QDate d = grading::dateFromText(row.text(grading::medio::fechaexa));
  return d.isValid() ? d : levelFinal;
}

void loadNumericRow(const grading::GradeRow& row, gradesave::WorkingLists& L, const QDate& levelFinal, bool formB) {
  using namespace grading::medio;
  // Period p's six partials go to slots 1+6p to 6+6p; period 2's fourth partial (p = 1, k = 3)
  // lands in slot 10.
  for (size_t p = 0; p < 3; ++p) {
    for (size_t k = 0; k < 6; ++k) L.setSlot(int(1 + 6 * p + k), row.value(partials[p][k]).toVariant());
  }
  if (formB) {
    // Bimester grades are kept times ten ("75" is 7.5).
    for (size_t k = 0; k < 4; ++k) {
      // Worked example: a stored 75 is 7500 hundredths, and divided by 100 with rounding it gives
      // 75. raw(750) then puts 7.50 in the slot, overwriting the value copied into slots 1 to 4
      // above.
      const qint64 tenths = grading::divideRounded(row.value(partials[0][k]).hundredths(), 100);
      L.setSlot(int(1 + k), Hundredths::raw(tenths * 10).toVariant());
    }
  }
  // Slots 19 to 41 have fixed numbers that the dialogs bind to directly; EtapasModel, for
  // instance, binds its memos to 21, 22, 28 and 29 and its date to 24.
  L.setSlot(19, row.value(eo_c).toVariant());
  L.setSlot(20, row.value(eo_c2).toVariant());
  L.setSlot(21, row.text(rasgos_1));
  L.setSlot(22, row.text(rasgos_2));
  L.setSlot(23, row.text(rasgos_3));
  L.setSlot(24, approvalDate(row, levelFinal));
  L.setSlot(28, row.text(rasgos_1pe));
  L.setSlot(29, row.text(rasgos_2pe));
  L.setSlot(30, row.text(rasgos_3pe));
  L.setSlot(33, row.text(rasgos_4));
  L.setSlot(34, row.text(rasgos_5));
  L.setSlot(35, row.text(rasgos_4pe));
  L.setSlot(36, row.text(rasgos_5pe));
  L.setSlot(37, row.flag(ppi_1));
  L.setSlot(38, row.text(ppi_texto_1));
  L.setSlot(39, row.flag(ppi_2));
  L.setSlot(40, row.text(ppi_texto_2));
  L.setSlot(41, row.text(sintesis));
}

void loadSubGrades(gradesave::WorkingLists& L) {
  const int texts[] = {21, 22, 23, 28};
  for (int b = 0; b < 4; ++b) {
    const QString t = L.text(texts[b]);
    // Bimester b's k-th sub-grade is characters 4k to 4k+3 of its text and is stored at index 20b
    // + k; bimester 2's fourth (b = 1, k = 3) reads characters 12-15 into index 23.
    for (int k = 0; k < 20; ++k) L.subGrades[size_t(b * 20 + k)] = grading::valueOf(QStringView(t).mid(4 * k, 4));
  }
}

QString sixthGradeLabel(bool notareal) {
  return notareal ? QStringLiteral("Integración") : QStringLiteral("Calificación 6");
}

bool isTechnicalSchool(kit::db::Server& server, const QString& school) {
  // A school keeps one row of `carreras` per level it teaches; only the
  // secondary one says whether it is technical.
  auto q = server.query(QStringLiteral("SELECT inspeccion FROM carreras WHERE colegio=") + kit::db::sqlLiteral(school) +
                        QStringLiteral(" and nivel='M' LIMIT 1"));
  // A failed query, or a school with no level-M row, counts as not technical.
  if (!q->ok() || q->isEmpty()) return false;
  return q->value(QStringLiteral("inspeccion")).toString().contains(QStringLiteral("TÉCNICA"));
}

bool overAbsenceLimit(kit::db::Server& server, const Opening& o) {
  grading::AbsenceCatalogue catalogue;
  grading::CAR_TFALTA(server, o.school(), catalogue, false);
  const grading::LevelRow level = grading::levelRowFrom(o.level());
  const Hundredths counted =
      grading::SUMATODO(server, o.ctx, level, o.gradeRow().student(), catalogue, o.ctx.FECHASIS);
  // The comparison is strict: a count equal to p_reinc is not over the limit.
  return counted > level.p_reinc;
}

// ---------------------------------------------------------------- MedioModel

MedioModel::MedioModel(const Opening& opening) : EntryModel(opening) {
  // splitConduct looks codes up in this same list, so a code's position in lists_.codes matches
  // what loadConducts stores.
  lists_.codes = gradesave::WorkingLists::specialCodes();
}

QString MedioModel::courseForm() const {
  return o_.course().value(QStringLiteral("forma_calificacion")).toString().trimmed();
}

int MedioModel::slotOf(int id) const {
  const Field* f = field(id);
  // Gives 0 both for an unknown id and for a control bound to anything other than a slot.
  return f && f->bind.where == Bind::Slot ? f->bind.n : 0;
}

void MedioModel::loadConducts(const QStringList& scale) {
  using namespace grading::medio;
  lists_.scale = scale;
  for (size_t p = 0; p < 3; ++p) {
    // Period p fills choice 2p+1 with its conduct and choice 2p+2 with its code (choices count
    // from 1, stored at index choice - 1). It also records the code under choice number 2, 4 or 6
    // so that noRule can restore it.
    const ConductSplit s = splitConduct(row().text(conduct[p]), scale);
    lists_.choices[int(2 * p)] = s.conduct;
    lists_.choices[int(2 * p + 1)] = s.code;
    loadedCodes_[int(2 * p + 2)] = s.code;
  }
}

void MedioModel::changed(int id) {
  // Only memos added with `limited` are checked, on every change, with their current text.
  if (limited_.contains(id)) textLimit(value(id).toString());
}

void MedioModel::addHeading() {
  add({.id = Heading, .kind = Kind::Label, .text = QColor(255, 0, 0), .fontSize = 15, .bold = true});
  setCaption(Heading, QStringLiteral("Asignatura: ") + row().text(grading::medio::nombre).trimmed());
}

void MedioModel::addLabel(int id, const QString& caption) {
  add({.id = id, .kind = Kind::Label});
  // An empty caption leaves the label's caption as it is rather than clearing it.
  if (!caption.isEmpty()) setCaption(id, caption);
}

void MedioModel::addGrade(int id, int slot, const grading::GradeField& range) {
  QString picture = QStringLiteral("99");
  // A decimals value other than 1 or 2, zero included, keeps the two-digit picture.
  if (range.decimals == 1) picture = QStringLiteral("9.9");
  if (range.decimals == 2) picture = QStringLiteral("99.99");
  add({.id = id, .kind = Kind::Number, .bind = Bind::slot(slot), .picture = picture, .range = range});
}

void MedioModel::addAverage(int id, int slot, bool editable) {
  add({.id = id, .kind = Kind::Number, .bind = Bind::slot(slot), .picture = QStringLiteral("99.99"),
       .range = grading::kAverageField});
  setReadOnly(id, !editable);
}

void MedioModel::addConduct(int id, int choice) { addChoice(id, Bind::choice(choice), conductScale()); }

void MedioModel::addCode(int id, int choice) { addChoice(id, Bind::choice(choice), codeDescriptions()); }

void MedioModel::addChoice(int id, Bind bind, const QStringList& items) {
  add({.id = id, .kind = Kind::Choice, .bind = bind, .items = items});
}

void MedioModel::addMemo(int id, int slot, bool limited, bool shaded) {
  // The hard length is kTextColumn; the `limited` warning, raised in changed(), is separate from
  // it.
  Field f{.id = id, .kind = Kind::Memo, .bind = Bind::slot(slot), .maxLength = kTextColumn};
  if (shaded) {
    f.text = QColor(0, 0, 0);
    f.background = QColor(203, 223, 254);
  }
  add(std::move(f));
  if (limited) limited_.insert(id);
}

void MedioModel::addDate(int id, int slot, const QDate& first, const QDate& last) {
  add({.id = id, .kind = Kind::Date, .bind = Bind::slot(slot), .first = first, .last = last});
}

void MedioModel::addButton(int id, bool exit) { add({.id = id, .kind = Kind::Button, .exit = exit}); }

void MedioModel::addYearFields(bool averageEditable) {
  // The ids and bindings are fixed, so a caller must fill choices 1-2 and slots 10, 21 and 24, and
  // must not use ids 110-114 or these buttons for anything else.
  addConduct(110, 1);
  addDate(111, 24);
  addAverage(112, 10, averageEditable);
  addCode(113, 2);
  addMemo(114, 21, true);
  addButton(4001);
  addButton(4002, true);
  addButton(4020);
  setEnabled(110, siConduct());
}

void MedioModel::enable(std::initializer_list<int> ids, bool on) {
  for (int id : ids) setEnabled(id, on);
}

void MedioModel::hide(std::initializer_list<int> ids) {
  for (int id : ids) setVisible(id, false);
}

void MedioModel::lock(int id) {
  locked_.insert(id);
  const Field* f = field(id);
  // Choices and checks are disabled; every other kind stays enabled but read-only, keeping its
  // value visible.
  if (f && (f->kind == Kind::Choice || f->kind == Kind::Check))
    setEnabled(id, false);
  else
    setReadOnly(id, true);
}

void MedioModel::apply(const grading::ControlChanges& changes) {
  // A slot with no bound control maps to 0 and is skipped. Disables run after enables, so a slot
  // listed in both ends up disabled.
  for (int slot : changes.repaint) {
    if (const int id = controlOfSlot(slot)) repaint(id);
  }
  for (int slot : changes.enable) {
    if (const int id = controlOfSlot(slot)) setEnabled(id, true);
  }
  for (int slot : changes.disable) {
    if (const int id = controlOfSlot(slot)) setEnabled(id, false);
  }
}

void MedioModel::conductRule(int conductId, int codeChoice) {
  setEnabled(conductId, lists_.choice(codeChoice) == kNoneCode && siConduct());
}

void MedioModel::noRule(const std::vector<int>& laterChoices, const std::vector<int>& repaintIds) {
  // Example: period 1's code set to 9 (NO) turns choices 4 and 6 into 9. Changing it later to
  // something else puts back the positions loadConducts read for those choices, but only if this
  // rule had forced them.
  if (lists_.choice(2) == kNoCode) {
    for (int c : laterChoices) lists_.choices[c - 1] = kNoCode;
    forcedNo_ = true;
  } else if (forcedNo_) {
    // Only codes that the rule itself turned into "NO" go back; a code the
    // teacher chose for a later period stays.
    for (int c : laterChoices) lists_.choices[c - 1] = loadedCodes_[c];
    forcedNo_ = false;
  }
  for (int id : repaintIds) repaint(id);
}

}  // namespace gradeentry::medio
