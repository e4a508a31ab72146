// Levels I, P and T.
#include "gradesave/save.h"
#include "gradesave/valuation.h"
#include "grading/texts.h"
#include "kit/db/server.h"

namespace gradesave::detail {

namespace {

using grading::GradeRow;
using shell::Guarded;

// Sets the element to the scale's entry at the chosen position; position 0
// (nothing found, nothing chosen) leaves it as it is.
void setFromScale(GradeRow& r, int element, const WorkingLists& lists, int position) {
  if (const auto text = lists.scaleAt(position)) r.set(element, *text);
}

bool updateStudent(Save& s, const Columns& c) {
  // The student row is addressed by the sql_rowid carried in the student record, not by the grade
  // row's id.
  return s.db.update(QStringLiteral("alumnos"), c.names(), c.values(),
                     QStringLiteral("sql_rowid=") +
                         QString::number(s.student.value(QStringLiteral("sql_rowid")).toLongLong()));
}

bool updateRow(Save& s, const QString& table, const Columns& c, qlonglong rowId) {
  return s.db.update(table, c.names(), c.values(), rowIdCondition({rowId}));
}

// The columns a primary valuation writes of one row.
Columns valuationColumns(const Save& s, const Valuation& v, const GradeRow& r) {
  using namespace grading::primario;
  // The same column set is built for a row's new and loaded versions, so changedFrom can compare
  // them column by column.
  Columns c;
  c.text(QStringLiteral("E_1"), r.text(e_1)).text(QStringLiteral("DEFINITIVA"), r.text(definitiva));
  c.text(QStringLiteral("e_2"), r.text(e_2)).text(QStringLiteral("e_3"), r.text(e_3));
  v.addTextColumns(r, c);
  c.text(QStringLiteral("USUARIO_Q"), s.teacher);
  return c;
}

// One grade row and the student's stage flags: the row guarded, then both
// written and the row read back. The flags follow from what is written
// (every save of the student's grades or observations sets them), so they
// are not compared.
Guarded saveRowAndFlags(Save& s, const QString& table, const Columns& row, const Columns& flags) {
  // The row is guarded before lockGuarded so the locking read covers it, and the writes follow
  // only a Saved answer. The flags update on alumnos is not guarded, and a failed update returns
  // Failed without a read-back.
  s.guardRow(s.row().rowId(), row);
  if (const Guarded g = s.lockGuarded(); g != Guarded::Saved) return g;
  if (!updateRow(s, table, row, s.row().rowId()) || !updateStudent(s, flags)) return Guarded::Failed;
  return s.readBackGuarded() ? Guarded::Saved : Guarded::Failed;
}

}  // namespace

// Slots 2 and 3 are taken as typed. Each stage flag is set when its text is non-blank after
// trimming.
Guarded saveInicial(Save& s) {
  using namespace grading::inicial;
  GradeRow& r = s.row();
  r.set(a_1, s.lists.text(2));
  r.set(a_2, s.lists.text(3));
  Columns row;
  row.text(QStringLiteral("A_1"), r.text(a_1)).text(QStringLiteral("A_2"), r.text(a_2));
  row.text(QStringLiteral("USUARIO_Q"), s.teacher);
  Columns flags;
  flags.flag(QStringLiteral("ETAPA_1"), !r.text(a_1).trimmed().isEmpty());
  flags.flag(QStringLiteral("ETAPA_2"), !r.text(a_2).trimmed().isEmpty());
  flags.text(QStringLiteral("USUARIO_Q"), s.teacher);
  return saveRowAndFlags(s, QStringLiteral("inicial"), row, flags);
}

// Choices 1 to 5 pick scale entries for e_1, e_2, e_3, definitiva and recupera, in that order. A
// flag is set unless its text is blank or a no-grade text, and recupera sets no flag.
Guarded savePrimario(Save& s) {
  using namespace grading::primario;
  GradeRow& r = s.row();
  const int elements[] = {e_1, e_2, e_3, definitiva, recupera};
  for (int k = 0; k < 5; ++k) setFromScale(r, elements[k], s.lists, s.lists.choice(k + 1));
  Columns row;
  row.text(QStringLiteral("E_1"), r.text(e_1)).text(QStringLiteral("E_2"), r.text(e_2));
  row.text(QStringLiteral("E_3"), r.text(e_3)).text(QStringLiteral("DEFINITIVA"), r.text(definitiva));
  row.text(QStringLiteral("RECUPERA"), r.text(recupera)).text(QStringLiteral("USUARIO_Q"), s.teacher);
  Columns flags;
  flags.flag(QStringLiteral("ETAPA_1"), !isNone(r.text(e_1)));
  flags.flag(QStringLiteral("ETAPA_2"), !isNone(r.text(e_2)));
  flags.flag(QStringLiteral("ETAPA_3"), !isNone(r.text(e_3)));
  flags.flag(QStringLiteral("A_FINAL"), !isNone(r.text(definitiva)));
  flags.text(QStringLiteral("USUARIO_Q"), s.teacher);
  return saveRowAndFlags(s, QStringLiteral("primario"), row, flags);
}

// Runs in two phases. First, every reached row is changed in memory and its columns queued and
// guarded; the area and spread columns are then added to the guard. Only after the lock answers
// Saved are the queued writes, the area update and the spread sent. The edited row writes all its
// columns, other rows only what changed, and none when v.only() holds.
Guarded savePrimaryValuation(Save& s) {
  using namespace grading::primario;
  const WorkingLists& L = s.lists;
  const Valuation v(s, QStringLiteral("primario"), primaryElements());
  const QString student = s.studentCode();

  RowWrites writes(QStringLiteral("primario"));
  for (int i = 0; i < int(s.rows.size()); ++i) {
    GradeRow& r = s.rows[size_t(i)];
    if (!v.reaches(r)) continue;
    const bool same = r.student() == student;
    if (same) {
      setFromScale(r, e_1, L, L.choice(1));
      setFromScale(r, e_2, L, L.choice(2));
      r.set(e_3, v.only() ? QStringLiteral("EP") : grading::kNoGrade2.toString());
      setFromScale(r, definitiva, L, L.choice(3));
      v.setStudentTexts(r);
    }
    // When v.only() holds, only the student's own rows get the shared texts; `same` tells
    // setSharedTexts whether the row is the student's.
    if (!v.only() || same) v.setSharedTexts(r, same);
    Columns c;
    if (i == s.edited)
      c = valuationColumns(s, v, r);
    else if (!v.only())
      c = s.changedFrom(r.rowId(), valuationColumns(s, v, r), valuationColumns(s, v, s.loadedRow(i)));
    writes.add(r.rowId(), c);
    s.guardRow(r.rowId(), c);
  }

  const GradeRow& edited = s.row();
  // The area copy needs more than one subject in v.area().
  const bool toArea = !v.only() && v.area().size() > 1;
  Columns area;
  if (toArea) {
    area.text(QStringLiteral("e_1"), edited.text(e_1)).text(QStringLiteral("e_2"), edited.text(e_2));
    area.text(QStringLiteral("definitiva"), edited.text(definitiva));
    v.addAreaColumns(area);
  }
  // The sheet's rows that the writes to the student's area and to the course reach.
  if (!v.only()) {
    for (const GradeRow& r : s.rows) {
      if (!v.reaches(r)) continue;
      // Only the student's own rows are guarded with the area columns. Every reached row is
      // guarded with the spread columns, flagged when it belongs to another student.
      if (toArea && r.student() == student) s.guardRow(r.rowId(), area);
      s.guard.add(r.rowId(), v.spreadColumns(r.student() != student));
    }
  }
  if (const Guarded g = s.lockGuarded(); g != Guarded::Saved) return g;

  // Any failing write after the lock returns Failed, and the remaining writes are not sent.
  if (!writes.send(s.db)) return Guarded::Failed;
  if (toArea && !s.db.update(QStringLiteral("primario"), area.names(), area.values(), s.areaCondition(v.area(), student)))
    return Guarded::Failed;
  if (!v.only() && !v.spread()) return Guarded::Failed;
  return s.readBackGuarded() ? Guarded::Saved : Guarded::Failed;
}

// Each typed mark goes through storedFromTertiary and tertiaryText so the row holds its formatted
// text, and the columns turn it back into the stored number. Slots 1 to 8 are the instances, 9 and
// 10 recu_1 and recu_2, 11 ief, 12 definitiva and 13 the approval date.
Guarded saveTerciario(Save& s) {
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
  // Position 0: the teacher chose none of the six over a stored "EGPASE",
  // "T.E.A." or blank condition, which stays.
  if (condition >= 1 && condition <= 5)
    r.set(condicion, QString::fromUtf16(kConditions[condition - 1]));
  else if (condition != 0)
    r.set(condicion, QStringLiteral("COLOQ."));

  Columns row;
  for (int k = 0; k < 8; ++k)
    row.number(QStringLiteral("P%1").arg(k + 1), grading::storedFromTertiary(r.text(instances[k])));
  row.number(QStringLiteral("RECU_1"), grading::storedFromTertiary(r.text(recu_1)));
  row.number(QStringLiteral("RECU_2"), grading::storedFromTertiary(r.text(recu_2)));
  row.number(QStringLiteral("IEF"), grading::storedFromTertiary(r.text(ief)));
  row.number(QStringLiteral("DEFINITIVA"), grading::storedFromTertiary(r.text(definitiva)));
  row.date(QStringLiteral("FECHAPROB"), grading::dateFromText(r.text(fechaprob)));
  // ASISTE is the number held in asiste, set from L.tertiary[0] above.
  row.number(QStringLiteral("ASISTE"), qlonglong(r.at(asiste).toLongLong()));
  row.text(QStringLiteral("CONDICION"), r.text(condicion)).text(QStringLiteral("USUARIO_Q"), s.teacher);

  auto graded = [&](std::initializer_list<int> elements) {
    for (int e : elements)
      if (!r.text(e).trimmed().isEmpty()) return true;
    return false;
  };
  Columns flags;
  // A stage counts as graded when any of its four instances or its recu is non-blank after
  // trimming.
  flags.flag(QStringLiteral("ETAPA_1"), graded({p1, p2, p3, p4, recu_1}));
  flags.flag(QStringLiteral("ETAPA_2"), graded({p5, p6, p7, p8, recu_2}));
  flags.text(QStringLiteral("USUARIO_Q"), s.teacher);
  return saveRowAndFlags(s, QStringLiteral("terciari"), row, flags);
}

}  // namespace gradesave::detail
