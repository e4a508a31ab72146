// Levels I, P and T.
#include "gradesave/save.h"
#include "grading/texts.h"
#include "kit/db/server.h"

namespace gradesave::detail {

namespace {

using grading::GradeRow;

// Sets the element to the scale's entry at the chosen position; position 0
// (nothing found, nothing chosen) leaves it as it is.
void setFromScale(GradeRow& r, int element, const WorkingLists& lists, int position) {
  if (const auto text = lists.scaleAt(position)) r.set(element, *text);
}

bool updateStudent(Save& s, const Columns& c) {
  return s.db.update(QStringLiteral("alumnos"), c.names(), c.values(),
                     QStringLiteral("sql_rowid=") +
                         QString::number(s.student.value(QStringLiteral("sql_rowid")).toLongLong()));
}

bool updateRow(Save& s, const QString& table, const Columns& c, qlonglong rowId) {
  return s.db.update(table, c.names(), c.values(), rowIdCondition({rowId}));
}

// The columns a primary valuation writes of one row.
Columns valuationColumns(const Save& s, const GradeRow& r) {
  using namespace grading::primario;
  Columns c;
  c.text(QStringLiteral("E_1"), r.text(e_1)).text(QStringLiteral("DEFINITIVA"), r.text(definitiva));
  for (int k = 0; k < 5; ++k) c.text(QStringLiteral("rasgos_%1").arg(k + 1), r.text(rasgos_1 + k));
  for (int k = 0; k < 5; ++k) c.text(QStringLiteral("rasgos_%1pe").arg(k + 1), r.text(rasgos_1pe + k));
  c.text(QStringLiteral("e_2"), r.text(e_2)).text(QStringLiteral("e_3"), r.text(e_3));
  c.flag(QStringLiteral("ppi_1"), r.flag(ppi_1)).text(QStringLiteral("ppi_texto_1"), r.text(ppi_texto_1));
  c.flag(QStringLiteral("ppi_2"), r.flag(ppi_2)).text(QStringLiteral("ppi_texto_2"), r.text(ppi_texto_2));
  c.text(QStringLiteral("sintesis"), r.text(sintesis)).text(QStringLiteral("USUARIO_Q"), s.teacher);
  return c;
}

}  // namespace

bool saveInicial(Save& s) {
  using namespace grading::inicial;
  GradeRow& r = s.row();
  r.set(a_1, s.lists.text(2));
  r.set(a_2, s.lists.text(3));
  Columns row;
  row.text(QStringLiteral("A_1"), r.text(a_1)).text(QStringLiteral("A_2"), r.text(a_2));
  row.text(QStringLiteral("USUARIO_Q"), s.teacher);
  if (!updateRow(s, QStringLiteral("inicial"), row, r.rowId())) return false;
  Columns flags;
  flags.flag(QStringLiteral("ETAPA_1"), !r.text(a_1).trimmed().isEmpty());
  flags.flag(QStringLiteral("ETAPA_2"), !r.text(a_2).trimmed().isEmpty());
  flags.text(QStringLiteral("USUARIO_Q"), s.teacher);
  return updateStudent(s, flags);
}

bool savePrimario(Save& s) {
  using namespace grading::primario;
  GradeRow& r = s.row();
  const int elements[] = {e_1, e_2, e_3, definitiva, recupera};
  for (int k = 0; k < 5; ++k) setFromScale(r, elements[k], s.lists, s.lists.choice(k + 1));
  Columns row;
  row.text(QStringLiteral("E_1"), r.text(e_1)).text(QStringLiteral("E_2"), r.text(e_2));
  row.text(QStringLiteral("E_3"), r.text(e_3)).text(QStringLiteral("DEFINITIVA"), r.text(definitiva));
  row.text(QStringLiteral("RECUPERA"), r.text(recupera)).text(QStringLiteral("USUARIO_Q"), s.teacher);
  if (!updateRow(s, QStringLiteral("primario"), row, r.rowId())) return false;
  Columns flags;
  flags.flag(QStringLiteral("ETAPA_1"), !isNone(r.text(e_1)));
  flags.flag(QStringLiteral("ETAPA_2"), !isNone(r.text(e_2)));
  flags.flag(QStringLiteral("ETAPA_3"), !isNone(r.text(e_3)));
  flags.flag(QStringLiteral("A_FINAL"), !isNone(r.text(definitiva)));
  flags.text(QStringLiteral("USUARIO_Q"), s.teacher);
  return updateStudent(s, flags);
}

bool savePrimaryValuation(Save& s) {
  using namespace grading::primario;
  WorkingLists& L = s.lists;
  const GradeRow& loaded = s.loadedRow(s.edited);
  const QString student = loaded.student();
  const QString subject = loaded.subject();
  const QStringList area = s.areaOf(loaded);
  const bool only = L.ticked(20);
  auto changed = [&](int element, int slot) {
    return loaded.text(element).trimmed() != trimmedSlot(L, slot);
  };
  const bool c1 = changed(rasgos_1, 21), c2 = changed(rasgos_2, 22);
  const bool c3 = changed(rasgos_1pe, 28), c4 = changed(rasgos_2pe, 29);
  // The achieved texts start as the learning worked when the teacher left them empty.
  if (c2 && trimmedSlot(L, 23).isEmpty()) L.setSlot(23, L.text(22));
  if (c4 && trimmedSlot(L, 30).isEmpty()) L.setSlot(30, L.text(29));

  RowWrites writes(QStringLiteral("primario"));
  for (int i = 0; i < int(s.rows.size()); ++i) {
    GradeRow& r = s.rows[size_t(i)];
    if (!area.contains(r.subject()) || (only && r.subject() != subject)) continue;
    const bool same = r.student() == student;
    if (same) {
      setFromScale(r, e_1, L, L.choice(1));
      setFromScale(r, e_2, L, L.choice(2));
      r.set(e_3, only ? QStringLiteral("EP") : grading::kNoGrade2.toString());
      setFromScale(r, definitiva, L, L.choice(3));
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
        // The edited student keeps the achieved text just typed.
        r.set(rasgos_3, same ? trimmedSlot(L, 23) : L.text(22));
      }
      if (c3) r.set(rasgos_1pe, L.text(28));
      if (c4) {
        r.set(rasgos_2pe, L.text(29));
        r.set(rasgos_3pe, same ? trimmedSlot(L, 30) : L.text(29));
      }
    }
    if (i == s.edited)
      writes.add(r.rowId(), valuationColumns(s, r));
    else if (!only)
      writes.add(r.rowId(), valuationColumns(s, r).changedFrom(valuationColumns(s, s.loadedRow(i)),
                                                               QStringLiteral("USUARIO_Q")));
  }
  if (!writes.send(s.db)) return false;
  if (only) return true;

  const GradeRow& edited = s.row();
  if (area.size() > 1) {
    Columns c;
    c.text(QStringLiteral("e_1"), edited.text(e_1)).text(QStringLiteral("e_2"), edited.text(e_2));
    c.text(QStringLiteral("definitiva"), edited.text(definitiva));
    c.text(QStringLiteral("rasgos_3"), trimmedSlot(L, 23))
        .text(QStringLiteral("rasgos_4"), trimmedSlot(L, 33));
    c.text(QStringLiteral("rasgos_5"), trimmedSlot(L, 34))
        .text(QStringLiteral("rasgos_3pe"), trimmedSlot(L, 30));
    c.text(QStringLiteral("rasgos_4pe"), trimmedSlot(L, 35))
        .text(QStringLiteral("rasgos_5pe"), trimmedSlot(L, 36));
    c.flag(QStringLiteral("ppi_1"), L.ticked(37)).text(QStringLiteral("ppi_texto_1"), trimmedSlot(L, 38));
    c.flag(QStringLiteral("ppi_2"), L.ticked(39)).text(QStringLiteral("ppi_texto_2"), trimmedSlot(L, 40));
    c.text(QStringLiteral("sintesis"), trimmedSlot(L, 41));
    if (!s.db.update(QStringLiteral("primario"), c.names(), c.values(), s.areaCondition(area, student)))
      return false;
  }
  return spreadSharedTexts(s, QStringLiteral("primario"), area, {c1, c2, c3, c4});
}

bool spreadSharedTexts(Save& s, const QString& table, const QStringList& area,
                       const std::array<bool, 4>& changed) {
  const WorkingLists& L = s.lists;
  const auto [c1, c2, c3, c4] = changed;
  if (!c1 && !c2 && !c3 && !c4) return true;
  // Every attending student of the course: the contents and the learning worked.
  Columns shared;
  if (c1) shared.text(QStringLiteral("rasgos_1"), L.text(21));
  if (c2) shared.text(QStringLiteral("rasgos_2"), L.text(22));
  if (c3) shared.text(QStringLiteral("rasgos_1pe"), L.text(28));
  if (c4) shared.text(QStringLiteral("rasgos_2pe"), L.text(29));
  if (!s.db.update(table, shared.names(), shared.values(),
                   s.areaCondition(area) + u" and " + s.attendingCondition()))
    return false;
  if (!c2 && !c4) return true;
  // The classmates' achieved texts follow the learning worked; the edited
  // student's stay as typed.
  Columns achieved;
  if (c2) achieved.text(QStringLiteral("rasgos_3"), L.text(22));
  if (c4) achieved.text(QStringLiteral("rasgos_3pe"), L.text(29));
  return s.db.update(table, achieved.names(), achieved.values(),
                     s.areaCondition(area) + u" and codigo<>" + kit::db::sqlLiteral(s.studentCode()) +
                         u" and " + s.attendingCondition());
}

bool saveTerciario(Save& s) {
  using namespace grading::terciario;
  const WorkingLists& L = s.lists;
  GradeRow& r = s.row();
  auto mark = [&](int slot) { return grading::tertiaryText(grading::storedFromTertiary(L.text(slot))); };
  const int instances[] = {p1, p2, p3, p4, p5, p6, p7, p8};
  for (int k = 0; k < 8; ++k) r.set(instances[k], mark(k + 1));
  r.set(recu_1, mark(9));
  r.set(recu_2, mark(10));
  r.set(ief, mark(11));
  r.set(definitiva, mark(12));
  r.set(fechaprob, grading::dateText(L.date(13)));
  r.set(asiste, L.tertiary[0]);
  static const char16_t* const kConditions[] = {u"CURSA", u"REG.", u"LIB.", u"NO REG", u"TRAY."};
  const int condition = L.tertiary[1];
  r.set(condicion, condition >= 1 && condition <= 5 ? QString::fromUtf16(kConditions[condition - 1])
                                                    : QStringLiteral("COLOQ."));

  Columns row;
  for (int k = 0; k < 8; ++k)
    row.number(QStringLiteral("P%1").arg(k + 1), grading::storedFromTertiary(r.text(instances[k])));
  row.number(QStringLiteral("RECU_1"), grading::storedFromTertiary(r.text(recu_1)));
  row.number(QStringLiteral("RECU_2"), grading::storedFromTertiary(r.text(recu_2)));
  row.number(QStringLiteral("IEF"), grading::storedFromTertiary(r.text(ief)));
  row.number(QStringLiteral("DEFINITIVA"), grading::storedFromTertiary(r.text(definitiva)));
  row.date(QStringLiteral("FECHAPROB"), grading::dateFromText(r.text(fechaprob)));
  row.number(QStringLiteral("ASISTE"), qlonglong(r.at(asiste).toLongLong()));
  row.text(QStringLiteral("CONDICION"), r.text(condicion)).text(QStringLiteral("USUARIO_Q"), s.teacher);
  if (!updateRow(s, QStringLiteral("terciari"), row, r.rowId())) return false;

  auto graded = [&](std::initializer_list<int> elements) {
    for (int e : elements)
      if (!r.text(e).trimmed().isEmpty()) return true;
    return false;
  };
  Columns flags;
  flags.flag(QStringLiteral("ETAPA_1"), graded({p1, p2, p3, p4, recu_1}));
  flags.flag(QStringLiteral("ETAPA_2"), graded({p5, p6, p7, p8, recu_2}));
  flags.text(QStringLiteral("USUARIO_Q"), s.teacher);
  return updateStudent(s, flags);
}

}  // namespace gradesave::detail
