/*
 * Keeps a student's valuation texts in step between the dialog's working lists, the sheet's grade
 * rows and the grade table. The constructor compares the row loaded for the edited student with
 * the dialog's slots and records which of the four shared texts changed (contents and learning
 * worked, for each of the two stages). It also fills empty achieved slots before any setter reads
 * them. setStudentTexts and setSharedTexts then write into sheet rows, addTextColumns and
 * addAreaColumns build the column lists, and spread() pushes the changed shared texts to the
 * course's other rows, with spreadColumns() naming the same columns.
 */
#include "gradesave/valuation.h"

#include "kit/db/server.h"

namespace gradesave::detail {

using grading::GradeRow;

// A function-local static is built once and outlives every Valuation, which keeps only a reference
// to it in e_; a temporary here would leave that reference dangling.
const ValuationElements& primaryElements() {
  using namespace grading::primario;
  static const ValuationElements e{{rasgos_1, rasgos_2, rasgos_3, rasgos_4, rasgos_5},
                                   {rasgos_1pe, rasgos_2pe, rasgos_3pe, rasgos_4pe, rasgos_5pe},
                                   ppi_1,
                                   ppi_texto_1,
                                   ppi_2,
                                   ppi_texto_2,
                                   sintesis};
  return e;
}

const ValuationElements& secondaryElements() {
  using namespace grading::medio;
  static const ValuationElements e{{rasgos_1, rasgos_2, rasgos_3, rasgos_4, rasgos_5},
                                   {rasgos_1pe, rasgos_2pe, rasgos_3pe, rasgos_4pe, rasgos_5pe},
                                   ppi_1,
                                   ppi_texto_1,
                                   ppi_2,
                                   ppi_texto_2,
                                   sintesis};
  return e;
}

namespace {
// The dialog's slots of the five texts of each stage.
constexpr std::array<int, 5> kStage1Slots{21, 22, 23, 33, 34};
constexpr std::array<int, 5> kStage2Slots{28, 29, 30, 35, 36};
// Index k of these names matches index k of ValuationElements::stage1 and stage2 and of the slot
// arrays above, so loops can pair columns, elements and slots by position.
const std::array<QString, 5> kStage1Columns{QStringLiteral("rasgos_1"), QStringLiteral("rasgos_2"),
                                            QStringLiteral("rasgos_3"), QStringLiteral("rasgos_4"),
                                            QStringLiteral("rasgos_5")};
const std::array<QString, 5> kStage2Columns{QStringLiteral("rasgos_1pe"), QStringLiteral("rasgos_2pe"),
                                            QStringLiteral("rasgos_3pe"), QStringLiteral("rasgos_4pe"),
                                            QStringLiteral("rasgos_5pe")};
}  // namespace

// The checks need s.edited and the loaded row to be set before construction. Changes made here to
// s.lists are seen by every later call.
Valuation::Valuation(Save& s, const QString& table, const ValuationElements& elements)
    : s_(s), table_(table), e_(elements) {
  WorkingLists& L = s.lists;
  const GradeRow& loaded = s.loadedRow(s.edited);
  area_ = s.areaOf(loaded);
  subject_ = loaded.subject();
  only_ = L.ticked(20);
  // A shared text changed when the teacher changed it or when a save of an
  // unknown outcome wrote it otherwise (the course may hold that save's).
  auto changed = [&](int element, int slot, const QString& column) {
    // Both sides are trimmed, so edits that only add or remove surrounding spaces do not count as
    // a change.
    return loaded.text(element).trimmed() != trimmedSlot(L, slot) || s.sheet.stored.unknownWrote(loaded.rowId(), column);
  };
  c1_ = changed(e_.stage1[0], 21, kStage1Columns[0]);
  c2_ = changed(e_.stage1[1], 22, kStage1Columns[1]);
  c3_ = changed(e_.stage2[0], 28, kStage2Columns[0]);
  c4_ = changed(e_.stage2[1], 29, kStage2Columns[1]);
  // When the learning worked changed and the achieved slot is blank, the achieved slot takes the
  // learning worked text unchanged. setStudentTexts and addAreaColumns then read that copy rather
  // than an empty text.
  if (c2_ && trimmedSlot(L, 23).isEmpty()) L.setSlot(23, L.text(22));
  if (c4_ && trimmedSlot(L, 30).isEmpty()) L.setSlot(30, L.text(29));
}

bool Valuation::reaches(const GradeRow& r) const {
  // A row is reached when its subject is in the student's area. With "only" ticked, only the
  // edited subject is reached.
  return area_.contains(r.subject()) && (!only_ || r.subject() == subject_);
}

void Valuation::setStudentTexts(GradeRow& r) const {
  const WorkingLists& L = s_.lists;
  // Starts at 2 because indices 0 and 1 (contents, learning worked) are shared and written only by
  // setSharedTexts when they changed.
  for (int k = 2; k < 5; ++k) {
    r.set(e_.stage1[size_t(k)], trimmedSlot(L, kStage1Slots[size_t(k)]));
    r.set(e_.stage2[size_t(k)], trimmedSlot(L, kStage2Slots[size_t(k)]));
  }
  r.set(e_.ppi_1, L.ticked(37));
  r.set(e_.ppi_texto_1, trimmedSlot(L, 38));
  r.set(e_.ppi_2, L.ticked(39));
  r.set(e_.ppi_texto_2, trimmedSlot(L, 40));
  r.set(e_.sintesis, trimmedSlot(L, 41));
}

// Writes the untrimmed slot texts, as spread() does, so the sheet rows match what the table
// receives.
void Valuation::setSharedTexts(GradeRow& r, bool editedStudent) const {
  const WorkingLists& L = s_.lists;
  if (c1_) r.set(e_.stage1[0], L.text(21));
  if (c2_) {
    r.set(e_.stage1[1], L.text(22));
    // The edited student keeps the achieved text just typed, trimmed. A classmate's achieved text
    // is replaced by the new learning worked, the same as spread()'s second update.
    r.set(e_.stage1[2], editedStudent ? trimmedSlot(L, 23) : L.text(22));
  }
  if (c3_) r.set(e_.stage2[0], L.text(28));
  if (c4_) {
    r.set(e_.stage2[1], L.text(29));
    r.set(e_.stage2[2], editedStudent ? trimmedSlot(L, 30) : L.text(29));
  }
}

void Valuation::addTextColumns(const GradeRow& r, Columns& c) const {
  for (size_t k = 0; k < 5; ++k) {
    c.text(kStage1Columns[k], r.text(e_.stage1[k]));
    c.text(kStage2Columns[k], r.text(e_.stage2[k]));
  }
  c.flag(QStringLiteral("ppi_1"), r.flag(e_.ppi_1))
      .text(QStringLiteral("ppi_texto_1"), r.text(e_.ppi_texto_1));
  c.flag(QStringLiteral("ppi_2"), r.flag(e_.ppi_2))
      .text(QStringLiteral("ppi_texto_2"), r.text(e_.ppi_texto_2));
  c.text(QStringLiteral("sintesis"), r.text(e_.sintesis));
}

void Valuation::addAreaColumns(Columns& c) const {
  const WorkingLists& L = s_.lists;
  // Takes only indices 2 to 4 and the PPI and synthesis fields, the same set as setStudentTexts,
  // so the student's other area subjects get the edited student's own texts and not the shared
  // ones.
  for (size_t k = 2; k < 5; ++k) {
    c.text(kStage1Columns[k], trimmedSlot(L, kStage1Slots[k]));
    c.text(kStage2Columns[k], trimmedSlot(L, kStage2Slots[k]));
  }
  c.flag(QStringLiteral("ppi_1"), L.ticked(37)).text(QStringLiteral("ppi_texto_1"), trimmedSlot(L, 38));
  c.flag(QStringLiteral("ppi_2"), L.ticked(39)).text(QStringLiteral("ppi_texto_2"), trimmedSlot(L, 40));
  c.text(QStringLiteral("sintesis"), trimmedSlot(L, 41));
}

QStringList Valuation::spreadColumns(bool classmate) const {
  QStringList columns;
  // With "only" ticked, spread() writes nothing, so no columns are reported either.
  if (only_) return columns;
  if (c1_) columns << kStage1Columns[0];
  if (c2_) columns << kStage1Columns[1];
  if (c3_) columns << kStage2Columns[0];
  if (c4_) columns << kStage2Columns[1];
  // The achieved columns come last and only for classmates, matching spread()'s second update,
  // which leaves out the edited student.
  if (classmate && c2_) columns << kStage1Columns[2];
  if (classmate && c4_) columns << kStage2Columns[2];
  return columns;
}

bool Valuation::spread() const {
  // Returns true without touching the table when "only" is ticked or no shared text changed.
  if (only_ || !(c1_ || c2_ || c3_ || c4_)) return true;
  const WorkingLists& L = s_.lists;
  // Every attending student of the course: the contents and the learning worked.
  Columns shared;
  if (c1_) shared.text(kStage1Columns[0], L.text(21));
  if (c2_) shared.text(kStage1Columns[1], L.text(22));
  if (c3_) shared.text(kStage2Columns[0], L.text(28));
  if (c4_) shared.text(kStage2Columns[1], L.text(29));
  // The first update goes to every attending student of the area, the edited student included. If
  // it fails, the achieved texts are not attempted.
  if (!s_.db.update(table_, shared.names(), shared.values(),
                    s_.areaCondition(area_) + u" and " + s_.attendingCondition()))
    return false;
  if (!c2_ && !c4_) return true;
  // The classmates' achieved texts follow the learning worked; the edited
  // student's stay as typed.
  Columns achieved;
  if (c2_) achieved.text(kStage1Columns[2], L.text(22));
  if (c4_) achieved.text(kStage2Columns[2], L.text(29));
  // The second update excludes the edited student by code, so that student's row keeps the
  // achieved text typed in the dialog.
  return s_.db.update(table_, achieved.names(), achieved.values(),
                      s_.areaCondition(area_) + u" and codigo<>" + kit::db::sqlLiteral(s_.studentCode()) +
                          u" and " + s_.attendingCondition());
}

}  // namespace gradesave::detail
