/*
 * Builds the SQL and the counts behind the absence list: expressions that map a date to its term
 * and a tipofalta to its label, the statement reading a student's absences for a year, the taking
 * of its rows (optionally one subject's), and the recount into the catalogue's per-kind justified
 * and unjustified amounts. CUENTAFALTAS zeroes the catalogue first, so it can run again on the
 * same table after rows change.
 */
#include "attendance/counting.h"

#include <array>

#include "kit/db/literal.h"
#include "kit/db/server.h"

namespace attendance {

using kit::db::sqlLiteral;

namespace {

QChar levelLetter(const kit::db::Record& level) {
  const QString code = level.value(QStringLiteral("codigo")).trimmed();
  return code.isEmpty() ? QChar(u' ') : code.at(0);
}

const std::array<QStringView, 3> kBounds{u"fin_1", u"fin_2", u"fin_3"};

const std::array<QStringView, 7> kKindLabels{u"Ausente (TURNO)",          u"Ausente (CONTRATURNO)",
                                             u"Llegó tarde (TURNO)",      u"Llegó tarde (CONTRATURNO)",
                                             u"Ausente a Educación Física", u"Retiros de Clase",
                                             u"Otras novedades"};

int boundCount(QChar letter) {
  if (letter == u'I') return 1;
  if (letter == u'P' || letter == u'M') return 3;
  return 0;
}

}  // namespace

// With one bound (level I) the result is '1' up to fin_1 and '2' after it. An invalid bound
// becomes the always-false test 0, which sends its dates on to the next term.
QString SACATRI(const QString& alias, const kit::db::Record& level) {
  const int bounds = boundCount(levelLetter(level));
  QString sql = QStringLiteral("'%1'").arg(bounds + 1);
  if (bounds == 0) return QStringLiteral("'1'");
  // Built from the last term inwards: if(fecha<=fin_1,'1',if(fecha<=fin_2,'2',...)).
  for (int b = bounds - 1; b >= 0; --b) {
    const QDate bound = level.value(kBounds[size_t(b)].toString()).toDate();
    const QString test = bound.isValid() ? alias + u".fecha<=" + sqlLiteral(bound) : QStringLiteral("0");
    sql = u"if(" + test + u",'" + QString::number(b + 1) + u"'," + sql + u')';
  }
  return sql;
}

// Same mapping as SACATRI, done in C++. The first valid bound on or after the date gives the term,
// and an invalid date or one past every bound gets bounds + 1.
int termOf(const QDate& date, const kit::db::Record& level) {
  const int bounds = boundCount(levelLetter(level));
  if (bounds == 0) return 1;
  for (int b = 0; b < bounds; ++b) {
    const QDate bound = level.value(kBounds[size_t(b)].toString()).toDate();
    if (bound.isValid() && date.isValid() && date <= bound) return b + 1;
  }
  return bounds + 1;
}

// Built from kind 7 down so kind 1 is the outermost test; a tipofalta outside 1 to 7 yields the
// empty string.
QString SACATIPOFALTA(const QString& alias) {
  QString sql = QStringLiteral("''");
  for (int k = int(kKindLabels.size()); k >= 1; --k)
    sql = u"if(" + alias + u".tipofalta=" + QString::number(k) + u',' +
          sqlLiteral(kKindLabels[size_t(k - 1)].toString()) + u',' + sql + u')';
  return sql;
}

QString kindLabel(int tipofalta) {
  if (tipofalta < 1 || tipofalta > int(kKindLabels.size())) return QString();
  return kKindLabels[size_t(tipofalta - 1)].toString();
}

// A negative kind index means the code is not in the catalogue, so the amount goes to the
// uncatalogued totals. When countAbsence returns nothing, nothing is added.
void ACU_TFALTA(grading::AbsenceCatalogue& table, const QString& codi_falta, Hundredths cantidad, bool justifica,
                AbsenceTotals& uncatalogued) {
  const auto counted =
      grading::countAbsence(table, codi_falta, cantidad, justifica, grading::PooledJustification::ByKind);
  if (!counted) return;
  if (counted->kind < 0) {
    (counted->justified ? uncatalogued.justified : uncatalogued.unjustified) += counted->amount;
    return;
  }
  grading::AbsenceKind& kind = table.kinds[size_t(counted->kind)];
  (counted->justified ? kind.justified : kind.unjustified) += counted->amount;
}

void SUM_TFALTA(const grading::AbsenceCatalogue& table, AbsenceTotals& totals) {
  for (const grading::AbsenceKind& kind : table.kinds) {
    totals.justified += kind.justified;
    totals.unjustified += kind.unjustified;
  }
}

// When lists is given, each row also records its row id, the running total after it (uncatalogued
// plus every kind so far) and its kind's name, blank when the code is uncatalogued.
AbsenceTotals CUENTAFALTAS(const std::vector<ListedAbsence>& rows, grading::AbsenceCatalogue& table,
                           RunningLists* lists) {
  for (grading::AbsenceKind& kind : table.kinds) {
    kind.counter = 0;
    kind.justified = kind.unjustified = Hundredths();
  }
  if (lists) *lists = RunningLists();
  AbsenceTotals uncatalogued;
  for (const ListedAbsence& row : rows) {
    ACU_TFALTA(table, row.codi_falta, row.cantidad, row.justifica, uncatalogued);
    if (!lists) continue;
    AbsenceTotals running = uncatalogued;
    SUM_TFALTA(table, running);
    const int k = table.find(row.codi_falta);
    lists->rowIds << row.sql_rowid;
    lists->totals << numberField(running.total());
    lists->names << (k < 0 ? QString() : table.kinds[size_t(k)].nombre);
  }
  AbsenceTotals totals = uncatalogued;
  SUM_TFALTA(table, totals);
  return totals;
}

// Two decimals, padded on the left to width; longer values are kept whole.
QString numberField(Hundredths value, int width) { return value.toString(2).rightJustified(width, u' '); }

QString absenceListSql(const QString& school, const QString& student, int year, const kit::db::Record& level) {
  return u"SELECT a.sql_rowid,a.fecha," + SACATRI(QStringLiteral("a"), level) + u" AS etapa," +
         SACATIPOFALTA(QStringLiteral("a")) +
         u" AS tipo_texto,a.codi_falta,a.tipofalta,a.cantidad,a.justifica,a.motivo FROM ausentes a"
         u" WHERE a.colegio=" + sqlLiteral(school) + u" and a.codigo=" + sqlLiteral(student) +
         grading::schoolYearBound(year, QStringLiteral("a.fecha")) + u" ORDER BY a.fecha,a.sql_rowid";
}

// When a subject is given, rows whose motivo code at positions 2-4 differs from it are dropped; an
// empty subject keeps all rows.
void takeAbsenceList(const kit::db::Query& list, const QString& subject, std::vector<ListedAbsence>& rows) {
  rows.clear();
  for (const kit::db::Record& row : list.records()) {
    ListedAbsence r;
    r.motivo = row.value(QStringLiteral("motivo")).toString();
    if (!subject.isEmpty() && r.motivo.mid(1, 3) != subject) continue;
    r.sql_rowid = row.value(QStringLiteral("sql_rowid")).toLongLong();
    r.fecha = row.value(QStringLiteral("fecha")).toDate();
    r.term = row.value(QStringLiteral("etapa")).toInt();
    r.kindText = row.value(QStringLiteral("tipo_texto")).toString();
    r.codi_falta = row.value(QStringLiteral("codi_falta")).trimmed();
    r.tipofalta = row.value(QStringLiteral("tipofalta")).toInt();
    r.cantidad = Hundredths::parse(row.value(QStringLiteral("cantidad")).toString());
    r.justifica = row.value(QStringLiteral("justifica")).toBool();
    rows.push_back(r);
  }
}

// The rows are cleared before the query, so a failed statement returns false with an empty list.
bool readAbsenceList(kit::db::Server& server, const QString& school, const QString& student, int year,
                     const kit::db::Record& level, const QString& subject, std::vector<ListedAbsence>& rows) {
  rows.clear();
  auto q = server.query(absenceListSql(school, student, year, level));
  if (!q->ok()) return false;
  takeAbsenceList(*q, subject, rows);
  return true;
}

}  // namespace attendance
