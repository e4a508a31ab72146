/*
 * Builds and reads grade rows whose elements are numbered from 1 in a per-level layout, and turns
 * secondary-level rows into MedioValues records that fill the area lists. elementCount and
 * rowIdElement give a layout's size and row-id element, and the constructor fills the fixed values
 * of each layout. MedioValues::fromQuery reads the same fields from a `medio` query row that
 * fromRow reads from a GradeRow. AreaList::append keeps from each record the values its area type
 * needs, and it adds one item to each of its three lists so they stay parallel.
 */
#include "grading/graderow.h"

#include "grading/texts.h"
#include "kit/db/server.h"

namespace grading {

// The three secondary layouts share one count. The trailing 0 is reached only for a value outside
// the enumerators.
int elementCount(Layout layout) {
  switch (layout) {
    case Layout::Inicial: return 51;
    case Layout::Primario: return 56;
    case Layout::Medio:
    case Layout::MedioD:
    case Layout::MedioLetras: return 75;
    case Layout::Terciario: return 51;
  }
  return 0;
}

// Each layout maps to the sql_rowid constant of its own namespace, and all three secondary layouts
// use medio's.
int rowIdElement(Layout layout) {
  switch (layout) {
    case Layout::Inicial: return inicial::sql_rowid;
    case Layout::Primario: return primario::sql_rowid;
    case Layout::Medio:
    case Layout::MedioD:
    case Layout::MedioLetras: return medio::sql_rowid;
    case Layout::Terciario: return terciario::sql_rowid;
  }
  return 0;
}

bool isMedio(Layout layout) {
  return layout == Layout::Medio || layout == Layout::MedioD || layout == Layout::MedioLetras;
}

// Only the level letters I, P, T and M give a layout. For M the subject kind is checked first, so
// a kind L, A or U row is MedioLetras whatever its form; otherwise form D gives MedioD.
std::optional<Layout> layoutFor(QChar level, const QString& numolet, QChar form) {
  switch (level.unicode()) {
    case u'I': return Layout::Inicial;
    case u'P': return Layout::Primario;
    case u'T': return Layout::Terciario;
    case u'M': {
      // The kind is trimmed so that a padded value such as "L " still matches.
      const QString kind = numolet.trimmed();
      if (kind == u"L" || kind == u"A" || kind == u"U") return Layout::MedioLetras;
      return form == u'D' ? Layout::MedioD : Layout::Medio;
    }
    default: return std::nullopt;
  }
}

// Every element starts as an empty-string QVariant. The steps below replace only the elements that
// hold numbers, flags or fillers.
GradeRow::GradeRow(Layout layout) : layout_(layout), elements_(size_t(elementCount(layout)), QVariant(QString())) {
  // Zeros are stored as typed Hundredths, so text() shows them as "0.00" and value() reads them
  // without parsing.
  const QVariant zero = Hundredths().toVariant();
  set(element::changed, false);
  // Secondary rows return before the block below, so their elements 31-34 and 50 keep empty texts.
  if (isMedio(layout)) {
    set(medio::aus_colo, false);
    for (int n : {medio::finalValue, medio::eo_c, medio::notamodu, medio::eo_c2}) set(n, zero);
    set(medio::sql_rowid, qlonglong(0));
    set(medio::c_lectivo, 0);
    if (layout == Layout::MedioLetras) set(40, kNoGrade2.toString());
    return;
  }
  // For the other layouts, elements 26, 27, 29 and 30 are zero, 31-34 are blank fillers of 4, 4, 1
  // and 8 spaces, and 50 is an invalid QVariant.
  for (int n : {26, 27, 29, 30}) set(n, zero);
  set(31, QString(4, u' '));
  set(32, QString(4, u' '));
  set(33, QString(1, u' '));
  set(34, QString(8, u' '));
  set(rowIdElement(layout), qlonglong(0));
  set(50, QVariant());
}

// An index outside 1..size returns a shared invalid QVariant instead of failing. text() then gives
// an empty string and value() gives 0.
const QVariant& GradeRow::at(int n) const {
  static const QVariant none;
  if (n < 1 || n > size()) return none;
  return elements_[size_t(n - 1)];
}

// An out-of-range index trips the assert in debug builds and is silently ignored otherwise.
void GradeRow::set(int n, const QVariant& value) {
  Q_ASSERT(n >= 1 && n <= size());
  if (n < 1 || n > size()) return;
  elements_[size_t(n - 1)] = value;
}

QString GradeRow::text(int n) const {
  const QVariant& v = at(n);
  // A Hundredths element formats with two decimals, so raw 650 gives "6.50"; any other type uses
  // QVariant's own conversion.
  if (v.metaType() == QMetaType::fromType<Hundredths>()) return v.value<Hundredths>().toString();
  return v.toString();
}

Hundredths GradeRow::value(int n) const { return Hundredths::fromVariant(at(n)); }

bool GradeRow::flag(int n) const { return at(n).toBool(); }

namespace {
// The column is read as text and parsed, so a null or non-numeric column yields 0.
Hundredths number(const kit::db::Query& row, const QString& column) {
  return Hundredths::parse(row.value(column).toString());
}
}  // namespace

MedioValues MedioValues::fromQuery(const kit::db::Query& row) {
  MedioValues v;
  // Column names come from the loop indices. For example p = 1, g = 5 reads column e2_6, and the
  // conduct columns run from conduc_1 to conduc_3.
  for (int p = 0; p < 3; ++p) {
    v.conduct[size_t(p)] = row.value(QStringLiteral("conduc_%1").arg(p + 1)).toString();
    for (int g = 0; g < 6; ++g)
      v.grades[size_t(p)][size_t(g)] = number(row, QStringLiteral("e%1_%2").arg(p + 1).arg(g + 1));
  }
  v.otherSchool[0] = number(row, QStringLiteral("eo_c"));
  v.otherSchool[1] = number(row, QStringLiteral("eo_c2"));
  v.coloquio = number(row, QStringLiteral("coloquio"));
  v.complement = number(row, QStringLiteral("complement"));
  v.fechaexa = dateText(row.value(QStringLiteral("fechaexa")).toDate());
  v.materia = row.value(QStringLiteral("materia")).toString();
  v.areaomodu = row.value(QStringLiteral("areaomodu")).toString();
  v.notamodu = number(row, QStringLiteral("notamodu"));
  v.definitiva = number(row, QStringLiteral("definitiva"));
  return v;
}

MedioValues MedioValues::fromRow(const GradeRow& row) {
  // The layout alone decides the form flag used to read the partial-grade texts back.
  const bool formD = row.layout() == Layout::MedioD;
  MedioValues v;
  for (size_t p = 0; p < 3; ++p) {
    v.conduct[p] = row.text(medio::conduct[p]);
    for (size_t g = 0; g < 6; ++g) v.grades[p][g] = storedFromText2(row.text(medio::partials[p][g]), formD);
  }
  v.otherSchool[0] = row.value(medio::eo_c);
  v.otherSchool[1] = row.value(medio::eo_c2);
  v.coloquio = row.value(medio::coloquio);
  v.complement = row.value(medio::complement);
  v.fechaexa = row.text(medio::fechaexa);
  // The subject comes from characters 9-12 of the key element, not from an element of its own.
  v.materia = row.subject();
  v.areaomodu = row.text(medio::areaomodu);
  v.notamodu = row.value(medio::notamodu);
  v.definitiva = row.value(medio::finalValue);
  return v;
}

// A row with a blank area field adds nothing to any of the three lists.
void AreaList::append(const MedioValues& row) {
  const QString area = row.areaomodu;
  if (area.trimmed().isEmpty()) return;
  const QChar type = area.at(0);
  MedioValues record;
  // Types A, R and C copy conduct, all eighteen grades and both other-school averages. Any other
  // type keeps only conduct 1 and the module grade. Both kinds keep the exam grades and the exam
  // date.
  if (type == u'A' || type == u'R' || type == u'C') {
    record.conduct = row.conduct;
    record.grades = row.grades;
    record.otherSchool = row.otherSchool;
  } else {
    record.conduct[0] = row.conduct[0];
    record.notamodu = row.notamodu;
  }
  record.coloquio = row.coloquio;
  record.complement = row.complement;
  record.fechaexa = row.fechaexa;
  // For example, area "A123" gives the subject "L123" and the type 'A'.
  subjects << u'L' + area.mid(1, 3);
  types << type;
  values.push_back(std::move(record));
}

AreaList areaListFromRows(const GradeRows& rows) {
  AreaList areas;
  for (const GradeRow& row : rows) {
    // Non-secondary rows are skipped before reading medio::areaomodu, because element 28 means
    // something else in their layouts.
    if (!isMedio(row.layout()) || row.text(medio::areaomodu).trimmed().isEmpty()) continue;
    areas.append(MedioValues::fromRow(row));
  }
  return areas;
}

// The query must already be on a valid row. Each call appends that row and advances, so repeated
// calls walk through the result set.
void CARCARMODUW(AreaList& areas, kit::db::Query& rows) {
  areas.append(MedioValues::fromQuery(rows));
  rows.next();
}

}  // namespace grading
