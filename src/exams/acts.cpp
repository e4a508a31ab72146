/*
 * Reads what the exam-acts screen lists: the teacher's posts, the school-level entries of those
 * posts' schools, the exam periods of one entry and the acts kept for a period. readPositions
 * feeds readSchoolLevels, whose entries LLENA_TURNEXA turns into a PeriodList while setting the
 * shared school year C_LECTIVO; the chosen period and entry then drive RECARGACTAS. Each reader
 * empties its output before it queries and returns false only when a statement fails.
 * ActsScreen::entry turns the PeriodList's 1-based positions back into an entry.
 */
#include "exams/acts.h"

#include <algorithm>

#include "kit/db/literal.h"
#include "kit/db/server.h"
#include "shell/state.h"

namespace exams {

namespace {

QString literal(const QVariant& value) { return kit::db::sqlLiteral(value); }
QString number(qlonglong n) { return kit::db::numberText(n); }

}  // namespace

// Both statements run before either is checked. When either fails, the result is false and
// positions stays empty.
bool readPositions(kit::db::Server& server, const QString& teacher, std::vector<Position>& positions) {
  positions.clear();
  // The code is trimmed before it becomes a literal, so padding in the signed-in code does not
  // change the match.
  const QString t = literal(teacher.trimmed());
  auto own = server.query(u"SELECT colegio, curso, materia FROM cargosnd WHERE codigo=" + t +
                          u" and substring(curso,10,1) in ('M','T') ORDER BY colegio, curso, materia");
  // In cargos the course is characters 8–19 of clave and the subject characters 2–4, so both
  // statements yield the same three columns. An empty or zero fechabaja counts as still active.
  auto posts = server.query(
      u"SELECT colegio, substring(clave,8,12) AS curso, substring(clave,2,3) AS materia FROM cargos WHERE "
      u"codigo=" +
      t +
      u" and (fechabaja IS NULL or fechabaja='0000-00-00') and substring(clave,1,1)='L'"
      u" and substring(clave,17,1) in ('M','T') ORDER BY colegio, substring(clave,8,12)");
  if (!own->ok() || !posts->ok()) return false;
  // The cargosnd rows come first, so when a cargos row equals one already read, the cargosnd row
  // is the one kept. The linear find makes the merge quadratic in the number of posts.
  for (auto* q : {own.get(), posts.get()}) {
    for (q->first(); !q->eof(); q->next()) {
      Position p{q->value(QStringLiteral("colegio")).trimmed(), q->value(QStringLiteral("curso")).toString(),
                 q->value(QStringLiteral("materia")).trimmed()};
      if (std::find(positions.begin(), positions.end(), p) == positions.end())
        positions.push_back(std::move(p));
    }
  }
  return true;
}

// An empty position list returns true without a query. Schools are de-duplicated by their literal
// text before they form the IN list.
bool readSchoolLevels(kit::db::Server& server, const std::vector<Position>& positions,
                      std::vector<SchoolLevel>& entries) {
  entries.clear();
  QStringList schools;
  for (const Position& p : positions) schools << literal(p.school);
  if (schools.isEmpty()) return true;
  schools.removeDuplicates();
  auto q = server.query(
      u"SELECT codigo, colegio, c_lectivo, cierre_examenes, cierre_clectivo, med, ter FROM parametros"
      u" WHERE codigo in (" +
      schools.join(u',') + u") ORDER BY colegio, codigo");
  if (!q->ok()) return false;
  for (q->first(); !q->eof(); q->next()) {
    const QString code = q->value(QStringLiteral("codigo")).trimmed();
    const QString name = q->value(QStringLiteral("colegio")).toString();
    // Each parametros row yields up to two entries, M before T, one for each of med and ter that
    // is set. They share the row's year and closing flags, and the key is the code plus the level:
    // school code A1 with both set gives A1M and A1T.
    for (const QChar level : {QChar(u'M'), QChar(u'T')}) {
      if (!q->value(level == u'M' ? QStringLiteral("med") : QStringLiteral("ter")).toBool()) continue;
      entries.push_back({levelLabel(name, level), code + level, q->value(QStringLiteral("c_lectivo")).toInt(),
                         q->value(QStringLiteral("cierre_examenes")).toBool(),
                         q->value(QStringLiteral("cierre_clectivo")).toBool()});
    }
  }
  return true;
}

namespace {

// One bracketed condition per tried entry. LLENA_TURNEXA joins them with or, so a single statement
// reads the periods of every entry it tries.
QString periodsOf(const SchoolLevel& e, int year) {
  return u"(colegio=" + literal(e.school()) + u" and nivel=" + literal(QString(e.level())) +
         u" and clectivo=" + number(year) + u')';
}

}  // namespace

bool LLENA_TURNEXA(kit::db::Server& server, PeriodList& list, const std::vector<SchoolLevel>& entries,
                   const QDate& today) {
  // list.entry, the user's choice, is kept. Everything derived from the last load is reset first,
  // so an early return leaves no stale periods or chosen period.
  shell::State& st = shell::state();
  list.periods.clear();
  list.chosen = 0;
  list.chosenName.clear();
  list.loadedEntry = 0;
  if (entries.empty()) return true;
  // The entries tried, each with its periods' school year.
  std::vector<std::pair<int, int>> tried;
  // list.entry is 1-based and must be at most entries.size(). It is not checked here.
  if (list.entry > 0) {
    const SchoolLevel& e = entries[size_t(list.entry - 1)];
    st.C_LECTIVO = e.cLectivo;
    if (passesYearTest(e, st.C_LECTIVO, today))
      tried.push_back({list.entry, periodsYear(e, st.C_LECTIVO, today)});
  } else {
    // Without a choice, every entry is tested against the first entry's year, not its own, and
    // that year becomes C_LECTIVO.
    st.C_LECTIVO = entries.front().cLectivo;
    for (int i = 0; i < int(entries.size()); ++i) {
      const SchoolLevel& e = entries[size_t(i)];
      if (passesYearTest(e, st.C_LECTIVO, today))
        tried.push_back({i + 1, periodsYear(e, st.C_LECTIVO, today)});
    }
  }
  // When no entry passes the year test, the result is true with an empty list and no chosen
  // period.
  if (tried.empty()) return true;
  QStringList where;
  for (const auto& [entry, year] : tried) where << periodsOf(entries[size_t(entry - 1)], year);
  auto q = server.query(
      u"SELECT colegio, nivel, clectivo, nombre, turno, c_lectivo, fecha_de, fecha_ha FROM turnexa WHERE " +
      where.join(u" or ") + u" ORDER BY colegio, orden, turno");
  if (!q->ok()) return false;
  // The first entry tried that has periods.
  for (const auto& [entry, year] : tried) {
    const SchoolLevel& e = entries[size_t(entry - 1)];
    for (q->first(); !q->eof(); q->next()) {
      if (q->value(QStringLiteral("colegio")).trimmed() != e.school() ||
          q->value(QStringLiteral("nivel")).trimmed() != QString(e.level()) ||
          q->value(QStringLiteral("clectivo")).toInt() != year)
        continue;
      list.periods.push_back(
          {q->value(QStringLiteral("nombre")).toString(), q->value(QStringLiteral("turno")).toInt(),
           q->value(QStringLiteral("c_lectivo")).toInt(), q->value(QStringLiteral("fecha_de")).toDate(),
           q->value(QStringLiteral("fecha_ha")).toDate()});
    }
    if (!list.periods.empty()) {
      list.loadedEntry = entry;
      break;
    }
  }
  // chosen is a 1-based position into periods. With 0, chosenName stays empty.
  list.chosen = periodHolding(list.periods, today);
  if (list.chosen > 0) list.chosenName = list.periods[size_t(list.chosen - 1)].name;
  return true;
}

bool RECARGACTAS(kit::db::Server& server, ActList& acts, ActFilter filter, const SchoolLevel& entry,
                 const std::vector<Position>& positions, const Period* period, const QDate& today) {
  acts.clear();
  bool ok = true;
  // Without a period no statement runs, ok stays true and the list ends up holding only the blank
  // row.
  if (period) {
    // The year is the acts' year (actsYear), not C_LECTIVO. The level is character 11 of the act's
    // course. Both joins are LEFT, so a missing subject or plan leaves its text blank rather than
    // dropping the act.
    auto q = server.query(
        u"SELECT a.nroacta, a.curso, a.materia, a.condicion, a.imprimio, a.registro, a.fecreg, a.libro, "
        u"a.folio,"
        u" a.turnoexa, a.sql_rowid, m.nombre AS asignatura, p.plan FROM actas a"
        u" LEFT JOIN materias m ON m.colegio=a.colegio and m.decual='L' and m.codigo=substring(a.materia,2,3)"
        u" LEFT JOIN c_plan p ON p.colegio=a.colegio and p.codigo=substring(a.curso,1,15)"
        u" WHERE a.colegio=" +
        literal(entry.school()) + u" and a.c_lectivo=" + number(actsYear(entry, today)) +
        u" and substring(a.curso,11,1)=" + literal(QString(entry.level())) + u" ORDER BY a.nroacta");
    ok = q->ok();
    for (q->first(); !q->eof(); q->next()) {
      Act a;
      a.curso = q->value(QStringLiteral("curso")).toString();
      a.materia = q->value(QStringLiteral("materia")).toString();
      a.turnoexa = q->value(QStringLiteral("turnoexa")).toInt();
      a.processed = q->value(QStringLiteral("registro")).toBool();
      // Only the four fields keepsAct needs are read before the test. The other columns are read
      // just for the acts kept.
      if (!keepsAct(positions, entry.school(), a.curso, a.materia, a.turnoexa, period->number, period->year,
                    a.processed, filter))
        continue;
      a.nroacta = q->value(QStringLiteral("nroacta")).toInt();
      a.subjectName = q->value(QStringLiteral("asignatura")).toString();
      a.courseLabel = actCourseLabel(a.curso);
      a.condition = q->value(QStringLiteral("condicion")).toString();
      a.printed = q->value(QStringLiteral("imprimio")).toBool();
      a.status = actStatusText(a.printed, a.processed);
      a.grouping = groupingText(a.curso);
      a.fecreg = q->value(QStringLiteral("fecreg")).toDate();
      a.libro = q->value(QStringLiteral("libro")).toString();
      a.folio = q->value(QStringLiteral("folio")).toString();
      a.rowId = q->value(QStringLiteral("sql_rowid")).toLongLong();
      a.planName = q->value(QStringLiteral("plan")).toString();
      acts.push_back(std::move(a));
    }
  }
  // The list is never empty. The blank row's nroacta 0 is how callers tell that no act is listed.
  if (acts.empty()) acts.push_back(Act());
  return ok;
}

// nullptr comes back only when there are no entries. The stored positions must still be within
// entries.
const SchoolLevel* ActsScreen::entry() const {
  if (entries.empty()) return nullptr;
  if (periods.entry > 0) return &entries[size_t(periods.entry - 1)];
  if (periods.loadedEntry > 0) return &entries[size_t(periods.loadedEntry - 1)];
  return &entries.front();
}

}  // namespace exams
