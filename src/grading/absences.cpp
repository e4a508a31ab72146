/*
 * Counts a student's absences against the school's absence catalogue. Each row goes through
 * countAbsence, which can convert repeated or pooled occurrences into absences, and the results
 * are placed into the level's three bands. countAbsence changes the counters of the catalogue it
 * is given, so a count must start from an unused catalogue. AbsenceCounter caches the catalogue,
 * each student's rows and each finished count. prefetchStatements and takePrefetch must be called
 * as a pair, because takePrefetch reads the asked_ list and the catalogue flag that
 * prefetchStatements left behind.
 */
#include "grading/absences.h"

#include "kit/db/server.h"

namespace grading {

namespace {

constexpr Hundredths kAbandonment = Hundredths::whole(99);

QString textLiteral(const QString& text) { return kit::db::sqlLiteral(text, kit::db::SqlType::Text, true, true); }

// The yyyyMMdd form compares as a number in calendar order, matching the form that schoolYearBound
// builds.
QString dateNumber(const QDate& date) { return date.toString(QStringLiteral("yyyyMMdd")); }

Hundredths number(const kit::db::Query& q, const QString& column) {
  return Hundredths::parse(q.value(column).toString());
}

AbsenceRow rowFrom(const kit::db::Query& q) {
  AbsenceRow row;
  row.fecha = q.value(QStringLiteral("fecha")).toDate();
  row.codi_falta = q.value(QStringLiteral("codi_falta")).trimmed();
  row.cantidad = number(q, QStringLiteral("cantidad"));
  row.justifica = q.value(QStringLiteral("justifica")).toBool();
  return row;
}

const QString kAbsenceColumns = QStringLiteral("fecha,codi_falta,cantidad,justifica");

}  // namespace

QString schoolYearBound(int year, const QString& column) {
  if (year <= 0) return QString();
  const QString y = QString::number(year);
  // The bounds are the first and last day of the calendar year, joined to the column as numbers.
  return u" and " + column + u">=" + y + u"0101 and " + column + u"<=" + y + u"1231";
}

int AbsenceCatalogue::find(const QString& codigo) const {
  const QString code = codigo.trimmed();
  // Trims the given code and returns the first match by a linear search.
  for (size_t i = 0; i < kinds.size(); ++i)
    if (kinds[i].codigo == code) return int(i);
  return -1;
}

namespace {

QString catalogueSql(const QString& school) {
  return u"SELECT * FROM t_faltas WHERE colegio=" + textLiteral(school) + u" ORDER BY codigo";
}

// Appends to catalogue.kinds without clearing it, and reports the query's state after all rows are
// read.
bool readCatalogue(kit::db::Query& rows, AbsenceCatalogue& catalogue, bool withTotals) {
  catalogue.withTotals = withTotals;
  kit::db::Query* q = &rows;
  for (q->first(); !q->eof(); q->next()) {
    AbsenceKind kind;
    kind.codigo = q->value(QStringLiteral("codigo")).trimmed();
    kind.acumula = q->value(QStringLiteral("acumula")).toBool();
    kind.hastacu = int(number(*q, QStringLiteral("hastacu")).wholePart());
    kind.incide = q->value(QStringLiteral("incide")).toBool();
    kind.tipofalta = q->value(QStringLiteral("tipofalta")).toInt();
    kind.tardjusti = q->value(QStringLiteral("tardjusti")).toBool();
    kind.tardacumu = number(*q, QStringLiteral("tardacumu"));
    kind.nombre = q->value(QStringLiteral("nombre")).toString();
    catalogue.kinds.push_back(kind);
  }
  return q->ok();
}

}  // namespace

bool CAR_TFALTA(kit::db::Server& server, const QString& school, AbsenceCatalogue& catalogue, bool withTotals) {
  auto q = server.query(catalogueSql(school));
  return readCatalogue(*q, catalogue, withTotals);
}

std::optional<CountedAbsence> countAbsence(AbsenceCatalogue& catalogue, const QString& codigo,
                                           Hundredths cantidad, bool justifica, PooledJustification rule) {
  // The abandonment quantity counts 0 only on the plain-absence paths below. The incide path
  // returns the quantity as given.
  const Hundredths plain = cantidad == kAbandonment ? Hundredths() : cantidad;
  const int k = catalogue.find(codigo);
  if (k < 0) return CountedAbsence{plain, justifica, -1};
  AbsenceKind& kind = catalogue.kinds[size_t(k)];
  // A kind that does not accumulate counts the absence as given, and its counter is left
  // unchanged.
  if (!kind.acumula) return CountedAbsence{plain, justifica, k};

  ++kind.counter;
  // Incide kinds count nothing up to hastacu occurrences. From then on, every occurrence counts in
  // full and the counter is never reset.
  if (kind.incide) {
    if (kind.counter > kind.hastacu) return CountedAbsence{cantidad, justifica, k};
    return std::nullopt;
  }
  // Reaching the limit exactly converts the occurrences into tardacumu absences with the kind's
  // own justification, and restarts the count.
  if (kind.counter == kind.hastacu) {
    kind.counter = 0;
    return CountedAbsence{kind.tardacumu, kind.tardjusti, k};
  }
  // Kinds of group 5 and above never pool, so below the limit they count nothing.
  if (kind.tipofalta >= 5) return std::nullopt;

  auto pools = [](const AbsenceKind& other) {
    return other.tipofalta < 5 && other.acumula && !other.incide && other.counter != 0;
  };
  // Example: two pooling kinds with hastacu 3 and counters 2 and 2 give pooled 4 and limit 3. All
  // pooling counters reset, the current kind keeps 4 % 3 = 1, and the result is 1 whole absence.
  // limit is the hastacu of the last pooling kind in catalogue order.
  int pooled = 0, limit = 0;
  for (const AbsenceKind& other : catalogue.kinds) {
    if (!pools(other)) continue;
    pooled += other.counter;
    limit = other.hastacu;
  }
  if (limit <= 0 || pooled < limit) return std::nullopt;
  for (AbsenceKind& other : catalogue.kinds)
    if (pools(other)) other.counter = 0;
  kind.counter = pooled % limit;
  // ByAbsence follows the absence being applied. ByKind follows the kind's tardjusti.
  const bool justified = rule == PooledJustification::ByAbsence ? justifica : kind.tardjusti;
  return CountedAbsence{Hundredths::whole(pooled / limit), justified, k};
}

void AbsenceBands::put(Hundredths amount, bool justified) {
  int b = -1;
  // Example with bounds 10, 5 and 5: band 0 holding 9 is below 10, so an amount of 3 goes to it
  // whole, making 12. The next amount goes to band 1 while the first two bands hold less than 15
  // together. Once all three bands reach 20 together, amounts are dropped.
  if (band(0) < level_.p_reinc)
    b = 0;
  else if (band(0) + band(1) < level_.p_reinc + level_.s_reinc)
    b = 1;
  else if (band(0) + band(1) + band(2) < level_.p_reinc + level_.s_reinc + level_.t_reinc)
    b = 2;
  if (b < 0) return;
  (justified ? justified_[b] : unjustified_[b]) += amount;
}

Hundredths AbsenceBands::total() const { return band(0) + band(1) + band(2); }

Hundredths countBanded(const std::vector<AbsenceRow>& rows, AbsenceCatalogue& catalogue, const LevelRow& level) {
  AbsenceBands bands(level);
  for (const AbsenceRow& row : rows) {
    // Every row goes through ByAbsence, so pooled conversions take the justification of the
    // absence that completed them.
    const auto counted =
        countAbsence(catalogue, row.codi_falta, row.cantidad, row.justifica, PooledJustification::ByAbsence);
    if (counted) bands.put(counted->amount, counted->justified);
  }
  return bands.total();
}

namespace {

std::vector<AbsenceRow> readAbsences(kit::db::Server& server, const Context& ctx, const QString& student,
                                     const QDate& limit) {
  std::vector<AbsenceRow> rows;
  auto q = server.query(u"SELECT " + kAbsenceColumns + u" FROM ausentes WHERE colegio=" +
                        textLiteral(ctx.CODI_COLEGIO) + u" and codigo=" + textLiteral(student) +
                        u" and fecha<=" + dateNumber(limit) + schoolYearBound(ctx.C_LECTIVO) +
                        u" ORDER BY fecha,sql_rowid");
  for (q->first(); !q->eof(); q->next()) rows.push_back(rowFrom(*q));
  return rows;
}

}  // namespace

Hundredths SUMATODO(kit::db::Server& server, const Context& ctx, const LevelRow& level, const QString& student,
                    AbsenceCatalogue& catalogue, const QDate& limit) {
  // An invalid date reads nothing and leaves the catalogue's counters as they were.
  if (!limit.isValid()) return Hundredths();
  return countBanded(readAbsences(server, ctx, student, limit), catalogue, level);
}

AbsenceCounter::AbsenceCounter(kit::db::Server& server, const Context& ctx, const LevelRow& level)
    : server_(server), ctx_(ctx), level_(level) {}

const AbsenceCatalogue& AbsenceCounter::catalogue() {
  // The catalogue is read on first use and reused for every student afterwards.
  if (!catalogue_) {
    catalogue_.emplace();
    CAR_TFALTA(server_, ctx_.CODI_COLEGIO, *catalogue_, false);
  }
  return *catalogue_;
}

void AbsenceCounter::prefetch(const QStringList& students) {
  const QStringList sql = prefetchStatements(students);
  if (!sql.isEmpty()) takePrefetch(server_.batch(sql), 0);
}

// Only students not already read and not already listed are asked for. When there are none, or no
// working date is set, this returns no statements and takePrefetch does nothing.
QStringList AbsenceCounter::prefetchStatements(const QStringList& students) {
  asked_.clear();
  askedCatalogue_ = false;
  for (const QString& s : students)
    if (!rows_.contains(s) && !asked_.contains(s)) asked_ << s;
  if (asked_.isEmpty() || !ctx_.FECHASIS.isValid()) {
    asked_.clear();
    return {};
  }
  QStringList literals;
  for (const QString& s : asked_) literals << textLiteral(s);
  // The catalogue, when not read yet, in the same exchange.
  QStringList sql{u"SELECT codigo," + kAbsenceColumns + u" FROM ausentes WHERE colegio=" +
                  textLiteral(ctx_.CODI_COLEGIO) + u" and codigo IN (" + literals.join(u',') + u") and fecha<=" +
                  dateNumber(ctx_.FECHASIS) + schoolYearBound(ctx_.C_LECTIVO) +
                  u" ORDER BY codigo,fecha,sql_rowid"};
  // When the catalogue has not been read, its statement follows the absences one, so takePrefetch
  // finds it at from + 1.
  askedCatalogue_ = !catalogue_;
  if (askedCatalogue_) sql << catalogueSql(ctx_.CODI_COLEGIO);
  return sql;
}

void AbsenceCounter::takePrefetch(const std::vector<std::unique_ptr<kit::db::Query>>& results, size_t from) {
  if (asked_.isEmpty() || results.size() <= from) return;
  if (askedCatalogue_ && results.size() > from + 1) {
    catalogue_.emplace();
    readCatalogue(*results[from + 1], *catalogue_, false);
  }
  kit::db::Query* q = results[from].get();
  if (!q->ok()) return;
  // Every asked student gets an entry, even one with no absences, so operator() does not query
  // that student again. When the query fails, no entries are made and operator() reads each
  // student on demand.
  for (const QString& s : asked_) rows_.insert(s, {});
  for (q->first(); !q->eof(); q->next()) rows_[q->value(QStringLiteral("codigo")).toString()].push_back(rowFrom(*q));
  asked_.clear();
}

Hundredths AbsenceCounter::operator()(const QString& student) {
  // A finished count is returned from cache. With no working date, the result is 0 and nothing is
  // cached.
  if (const auto it = counted_.constFind(student); it != counted_.constEnd()) return *it;
  if (!ctx_.FECHASIS.isValid()) return Hundredths();
  if (!rows_.contains(student)) rows_.insert(student, readAbsences(server_, ctx_, student, ctx_.FECHASIS));
  // The copy gives each student's count fresh counters, because countBanded changes the counters
  // of the catalogue it receives.
  AbsenceCatalogue fresh = catalogue();
  const Hundredths counted = countBanded(rows_.value(student), fresh, level_);
  counted_.insert(student, counted);
  return counted;
}

namespace {

struct AttendanceOptions {
  std::array<QStringView, 8> schools;  // unused places are empty
  std::array<QStringView, 5> options;
};

const std::array<AttendanceOptions, 3>& attendanceOptions() {
  static const std::array<AttendanceOptions, 3> kOptions{{
      {{u"0003"},
       {u"Ninguna OPCIÓN", u"Asistió el 75% de las Clases", u"Asistió el 60% de Clases (Comp.Laboral)",
        u"No cumplió % de Asistencia (Libre)", u""}},
      {{u"0016", u"0034", u"0094", u"0035", u"0054", u"0055", u"0085", u"0087"},
       {u"Ninguna OPCIÓN", u"Asistió el 75% de las Clases", u"Asistió entre 50y70% de Clases (Comp.Laboral)",
        u"No cumplió % de Asistencia (Libre)", u""}},
      {{u"0044"},
       {u"Ninguna OPCIÓN", u"Asistió el 75% de las Clases", u"Asistió el 70% de Clases (Comp.Laboral)",
        u"Asistió el 65% de Clases (Comp.Laboral Salud)", u"No cumplió % de Asistencia (Libre)"}},
  }};
  return kOptions;
}

}  // namespace

QStringList TIPOS_DE_ASISTENCIA(const QString& school) {
  for (const AttendanceOptions& list : attendanceOptions()) {
    for (QStringView s : list.schools) {
      // Unused school places are empty and are skipped, so an empty school name never matches
      // them.
      if (s.isEmpty() || s != school) continue;
      QStringList out;
      for (QStringView o : list.options) out << o.toString();
      return out;
    }
  }
  return {};
}

QString TIPOS_DE_ASISTENCIA(const QString& school, int position) {
  const QStringList options = TIPOS_DE_ASISTENCIA(school);
  // Position 0 and position 1 both give the first text. Position 3 gives index 2. Negative
  // positions and positions past the list give an empty string.
  const int index = position == 0 ? 0 : position - 1;
  if (index < 0 || index >= options.size()) return QString();
  return options.at(index);
}

}  // namespace grading
