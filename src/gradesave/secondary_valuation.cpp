// Level M, grading form O: the formative valuation.
#include "gradesave/save.h"
#include "grading/texts.h"
#include "kit/db/server.h"

namespace gradesave::detail {

namespace {

using grading::GradeRow;
using grading::Hundredths;

bool isNo(const QString& text) { return text.trimmed() == u"NO"; }

// A period's code from the code list: "--" clears a code but leaves a
// conduct mark of another grading form as it is.
void setCode(GradeRow& r, int element, const WorkingLists& lists, int position) {
  const auto code = lists.codeAt(position);
  if (!code) return;
  if (isNone(*code) && !exactCode(r.text(element))) return;
  r.set(element, *code);
}

Columns valuationColumns(const Save& s, const GradeRow& r, const GradeRow& loaded) {
  using namespace grading::medio;
  Columns c;
  if (keepsNumbers(s)) {
    c.number(QStringLiteral("e1_1"), r.value(e1_1)).number(QStringLiteral("e2_1"), r.value(e2_1));
    c.number(QStringLiteral("definitiva"), r.value(finalValue));
    c.date(QStringLiteral("fechaexa"), grading::passes(r.value(finalValue), s.ctx) ? s.level.final : QDate());
  }
  c.text(QStringLiteral("rasgos_1"), r.text(rasgos_1)).text(QStringLiteral("rasgos_2"), r.text(rasgos_2));
  c.text(QStringLiteral("rasgos_3"), r.text(rasgos_3)).text(QStringLiteral("rasgos_4"), r.text(rasgos_4));
  c.text(QStringLiteral("rasgos_5"), r.text(rasgos_5)).text(QStringLiteral("rasgos_1pe"), r.text(rasgos_1pe));
  c.text(QStringLiteral("rasgos_2pe"), r.text(rasgos_2pe))
      .text(QStringLiteral("rasgos_3pe"), r.text(rasgos_3pe));
  c.text(QStringLiteral("rasgos_4pe"), r.text(rasgos_4pe))
      .text(QStringLiteral("rasgos_5pe"), r.text(rasgos_5pe));
  c.text(QStringLiteral("conduc_3"), r.text(conduc_3));
  c.flag(QStringLiteral("ppi_1"), r.flag(ppi_1)).text(QStringLiteral("ppi_texto_1"), r.text(ppi_texto_1));
  c.flag(QStringLiteral("ppi_2"), r.flag(ppi_2)).text(QStringLiteral("ppi_texto_2"), r.text(ppi_texto_2));
  c.text(QStringLiteral("sintesis"), r.text(sintesis)).text(QStringLiteral("USUARIO_Q"), s.teacher);
  // A code is written when there is one, and "--" when a code was cleared.
  for (int e : {conduc_1, conduc_2}) {
    if (!isNone(r.text(e)) || r.text(e) != loaded.text(e))
      c.text(e == conduc_1 ? QStringLiteral("conduc_1") : QStringLiteral("conduc_2"), r.text(e));
  }
  return c;
}

}  // namespace

bool saveSecondaryValuation(Save& s) {
  using namespace grading::medio;
  WorkingLists& L = s.lists;
  const GradeRow& loaded = s.loadedRow(s.edited);
  const QString student = loaded.student();
  const QString subject = loaded.subject();
  const QStringList area = s.areaOf(loaded);
  const bool only = L.ticked(20);
  const bool numbers = keepsNumbers(s);
  auto changed = [&](int element, int slot) {
    return loaded.text(element).trimmed() != trimmedSlot(L, slot);
  };
  const bool c1 = changed(rasgos_1, 21), c2 = changed(rasgos_2, 22);
  const bool c3 = changed(rasgos_1pe, 28), c4 = changed(rasgos_2pe, 29);
  if (c2 && trimmedSlot(L, 23).isEmpty()) L.setSlot(23, L.text(22));
  if (c4 && trimmedSlot(L, 30).isEmpty()) L.setSlot(30, L.text(29));

  RowWrites writes(QStringLiteral("medio"));
  for (int i = 0; i < int(s.rows.size()); ++i) {
    GradeRow& r = s.rows[size_t(i)];
    if (!area.contains(r.subject()) || (only && r.subject() != subject)) continue;
    const bool same = r.student() == student;
    if (same) {
      setCode(r, conduc_1, L, L.choice(1));
      setCode(r, conduc_2, L, L.choice(2));
      if (numbers) {
        r.set(e1_1, grading::gradeText2(L.number(1)));
        r.set(e2_1, grading::gradeText2(L.number(26)));
        r.set(finalText, grading::gradeText2(L.number(26)));
        r.set(finalValue, L.number(26));
      }
      r.set(conduc_3, only ? QStringLiteral("EP") : grading::kNoGrade2.toString());
      r.set(rasgos_3, trimmedSlot(L, 23));
      r.set(rasgos_4, trimmedSlot(L, 33));
      r.set(rasgos_5, trimmedSlot(L, 34));
      r.set(rasgos_3pe, trimmedSlot(L, 30));
      r.set(rasgos_4pe, trimmedSlot(L, 35));
      r.set(rasgos_5pe, trimmedSlot(L, 36));
      r.set(ppi_1, L.ticked(37));
      r.set(ppi_texto_1, trimmedSlot(L, 38));
      r.set(ppi_2, L.ticked(39));
      r.set(ppi_texto_2, trimmedSlot(L, 40));
      r.set(sintesis, trimmedSlot(L, 41));
    }
    if (!only || same) {
      if (c1) r.set(rasgos_1, L.text(21));
      if (c2) {
        r.set(rasgos_2, L.text(22));
        r.set(rasgos_3, same ? trimmedSlot(L, 23) : L.text(22));
      }
      if (c3) r.set(rasgos_1pe, L.text(28));
      if (c4) {
        r.set(rasgos_2pe, L.text(29));
        r.set(rasgos_3pe, same ? trimmedSlot(L, 30) : L.text(29));
      }
    }
    // A subject the student did not opt for keeps its row as stored.
    if (isNo(r.text(conduc_1)) || isNo(r.text(conduc_2))) continue;
    const GradeRow& before = s.loadedRow(i);
    if (i == s.edited)
      writes.add(r.rowId(), valuationColumns(s, r, before));
    else if (!only)
      writes.add(r.rowId(),
                 valuationColumns(s, r, before)
                     .changedFrom(valuationColumns(s, before, before), QStringLiteral("USUARIO_Q")));
  }
  if (!writes.send(s.db)) return false;
  if (only) return true;

  const GradeRow& edited = s.row();
  if (area.size() > 1 && !isNo(edited.text(conduc_1)) && !isNo(edited.text(conduc_2))) {
    const Hundredths final = L.number(26);
    const bool passed = grading::passes(final, s.ctx);
    Columns c;
    if (numbers) {
      c.number(QStringLiteral("e1_1"), L.number(1)).number(QStringLiteral("e2_1"), final);
      c.number(QStringLiteral("definitiva"), passed ? final : Hundredths());
    }
    c.text(QStringLiteral("rasgos_3"), trimmedSlot(L, 23))
        .text(QStringLiteral("rasgos_4"), trimmedSlot(L, 33));
    c.text(QStringLiteral("rasgos_5"), trimmedSlot(L, 34))
        .text(QStringLiteral("rasgos_3pe"), trimmedSlot(L, 30));
    c.text(QStringLiteral("rasgos_4pe"), trimmedSlot(L, 35))
        .text(QStringLiteral("rasgos_5pe"), trimmedSlot(L, 36));
    c.date(QStringLiteral("fechaexa"), passed ? s.level.final : QDate());
    c.flag(QStringLiteral("ppi_1"), L.ticked(37)).text(QStringLiteral("ppi_texto_1"), trimmedSlot(L, 38));
    c.flag(QStringLiteral("ppi_2"), L.ticked(39)).text(QStringLiteral("ppi_texto_2"), trimmedSlot(L, 40));
    c.text(QStringLiteral("sintesis"), trimmedSlot(L, 41));
    if (!isNone(edited.text(conduc_1))) c.text(QStringLiteral("conduc_1"), edited.text(conduc_1));
    if (!isNone(edited.text(conduc_2))) c.text(QStringLiteral("conduc_2"), edited.text(conduc_2));
    const QString where = s.areaCondition(area, student);
    if (!s.db.update(QStringLiteral("medio"), c.names(), c.values(), where)) return false;
    // A cleared code leaves the other subjects too, where it had been copied;
    // their own conduct marks stay.
    for (int e : {conduc_1, conduc_2}) {
      const QString before = loaded.text(e).trimmed();
      if (!exactCode(before) || !isNone(edited.text(e))) continue;
      const QString column = e == conduc_1 ? QStringLiteral("conduc_1") : QStringLiteral("conduc_2");
      if (!s.db.update(QStringLiteral("medio"), {column}, {edited.text(e)},
                       where + u" and " + column + u'=' + kit::db::sqlLiteral(before)))
        return false;
    }
  }
  return spreadSharedTexts(s, QStringLiteral("medio"), area, {c1, c2, c3, c4});
}

}  // namespace gradesave::detail
