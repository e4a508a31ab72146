// Level M, grading form O: the formative valuation.
#include "gradesave/save.h"
#include "gradesave/valuation.h"
#include "grading/texts.h"
#include "kit/db/server.h"

namespace gradesave::detail {

namespace {

using grading::GradeRow;
using grading::Hundredths;
using shell::Guarded;

bool isNo(const QString& text) { return text.trimmed() == u"NO"; }

// A period's code from the code list: "--" clears a code but leaves a
// conduct mark of another grading form as it is.
void setCode(GradeRow& r, int element, const WorkingLists& lists, int position) {
  const auto code = lists.codeAt(position);
  if (!code) return;
  if (isNone(*code) && !exactCode(r.text(element))) return;
  r.set(element, *code);
}

Columns valuationColumns(const Save& s, const Valuation& v, const GradeRow& r, const GradeRow& loaded) {
  using namespace grading::medio;
  Columns c;
  if (keepsNumbers(s)) {
    c.number(QStringLiteral("e1_1"), r.value(e1_1)).number(QStringLiteral("e2_1"), r.value(e2_1));
    c.number(QStringLiteral("definitiva"), r.value(finalValue));
    c.date(QStringLiteral("fechaexa"), grading::passes(r.value(finalValue), s.ctx) ? s.level.final : QDate());
  }
  v.addTextColumns(r, c);
  c.text(QStringLiteral("conduc_3"), r.text(conduc_3)).text(QStringLiteral("USUARIO_Q"), s.teacher);
  // A code is written when there is one, and "--" when a code was cleared.
  for (int e : {conduc_1, conduc_2}) {
    if (!isNone(r.text(e)) || r.text(e) != loaded.text(e))
      c.text(e == conduc_1 ? QStringLiteral("conduc_1") : QStringLiteral("conduc_2"), r.text(e));
  }
  return c;
}

}  // namespace

Guarded saveSecondaryValuation(Save& s) {
  using namespace grading::medio;
  const WorkingLists& L = s.lists;
  const Valuation v(s, QStringLiteral("medio"), secondaryElements());
  const GradeRow& loaded = s.loadedRow(s.edited);
  const QString student = s.studentCode();
  const bool numbers = keepsNumbers(s);

  RowWrites writes(QStringLiteral("medio"));
  for (int i = 0; i < int(s.rows.size()); ++i) {
    GradeRow& r = s.rows[size_t(i)];
    if (!v.reaches(r)) continue;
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
      r.set(conduc_3, v.only() ? QStringLiteral("EP") : grading::kNoGrade2.toString());
      v.setStudentTexts(r);
    }
    if (!v.only() || same) v.setSharedTexts(r, same);
    // A subject the student did not opt for keeps its row as stored.
    if (isNo(r.text(conduc_1)) || isNo(r.text(conduc_2))) continue;
    const GradeRow& before = s.loadedRow(i);
    Columns c;
    if (i == s.edited)
      c = valuationColumns(s, v, r, before);
    else if (!v.only())
      c = s.changedFrom(r.rowId(), valuationColumns(s, v, r, before), valuationColumns(s, v, before, before));
    writes.add(r.rowId(), c);
    s.guardRow(r.rowId(), c);
  }

  const GradeRow& edited = s.row();
  const bool toArea = !v.only() && v.area().size() > 1 && !isNo(edited.text(conduc_1)) && !isNo(edited.text(conduc_2));
  Columns area;
  // A cleared code leaves the other subjects too, where it had been copied;
  // their own conduct marks stay.
  std::vector<std::pair<QString, QString>> cleared;  // column, the code it held
  if (toArea) {
    const Hundredths final = L.number(26);
    const bool passed = grading::passes(final, s.ctx);
    if (numbers) {
      area.number(QStringLiteral("e1_1"), L.number(1)).number(QStringLiteral("e2_1"), final);
      area.number(QStringLiteral("definitiva"), passed ? final : Hundredths());
    }
    v.addAreaColumns(area);
    area.date(QStringLiteral("fechaexa"), passed ? s.level.final : QDate());
    if (!isNone(edited.text(conduc_1))) area.text(QStringLiteral("conduc_1"), edited.text(conduc_1));
    if (!isNone(edited.text(conduc_2))) area.text(QStringLiteral("conduc_2"), edited.text(conduc_2));
    for (int e : {conduc_1, conduc_2}) {
      const QString code = loaded.text(e).trimmed();
      if (exactCode(code) && isNone(edited.text(e)))
        cleared.emplace_back(e == conduc_1 ? QStringLiteral("conduc_1") : QStringLiteral("conduc_2"), code);
    }
  }
  // The sheet's rows that the writes to the student's area and to the course reach.
  if (!v.only()) {
    for (const GradeRow& r : s.rows) {
      if (!v.reaches(r)) continue;
      if (toArea && r.student() == student) {
        s.guardRow(r.rowId(), area);
        for (const auto& [column, code] : cleared) s.guard.add(r.rowId(), {column});
      }
      s.guard.add(r.rowId(), v.spreadColumns(r.student() != student));
    }
  }
  if (const Guarded g = s.lockGuarded(); g != Guarded::Saved) return g;

  if (!writes.send(s.db)) return Guarded::Failed;
  if (toArea) {
    const QString where = s.areaCondition(v.area(), student);
    if (!s.db.update(QStringLiteral("medio"), area.names(), area.values(), where)) return Guarded::Failed;
    for (const auto& [column, code] : cleared)
      if (!s.db.update(QStringLiteral("medio"), {column}, {edited.text(column == u"conduc_1" ? conduc_1 : conduc_2)},
                       where + u" and " + column + u'=' + kit::db::sqlLiteral(code)))
        return Guarded::Failed;
  }
  if (!v.only() && !v.spread()) return Guarded::Failed;
  return s.readBackGuarded() ? Guarded::Saved : Guarded::Failed;
}

}  // namespace gradesave::detail
