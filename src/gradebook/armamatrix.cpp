/*
 * Builds one grade row from the current row of a grade-table query and appends it to a row list.
 * ARMAMATRIXW picks a layout from the level letter, the stored `numolet` kind and the grading
 * form, and stops there when no layout fits. It sets the common elements, then applies one or two
 * Field tables; each entry maps a stored column to a grade-row element through `converted`. After
 * that it adds values from the subject's catalogue row. Both medio numeric layouts also run
 * FUNPROME on the query's values and apply its result to the row.
 */
#include "gradebook/armamatrix.h"

#include <span>

#include "grading/texts.h"
#include "kit/db/server.h"

namespace gradebook {

using grading::GradeRow;
using grading::Hundredths;
using grading::Layout;

namespace {

// How a stored column becomes a grade-row element.
enum class As {
  Text,       // as stored
  Number,     // a grade number (Hundredths)
  Integer,    // a count or code (int)
  // The stored value read as a bool.
  Logical,
  Tertiary,   // "A ", "P ", "N ", " 7", two blanks
  Date,       // dd-mm-yyyy, "  -  -    " when empty
  Grade2,     // two characters, "--" for 0
  Grade2D,    // as Grade2, and "SN" for 99 under grading form D
  Grade5,     // five characters with two decimals, "--.--" for 0
  Qualitative,  // CICLA level text
};

// One stored column of a grade table, the element of the grade row it fills, and how it is
// converted. The tables applied to one layout name distinct elements, so the order in which they
// are applied does not change the row.
struct Field {
  int element;
  const char16_t* column;
  As as;
};

constexpr Field kInicial[] = {
    {3, u"a_1", As::Text}, {4, u"a_2", As::Text}, {7, u"sql_rowid", As::Integer}, {8, u"codigo", As::Text},
};

constexpr Field kPrimario[] = {
    {3, u"e_1", As::Text},          {4, u"e_2", As::Text},          {5, u"e_3", As::Text},
    {6, u"definitiva", As::Text},   {8, u"recupera", As::Text},     {10, u"sql_rowid", As::Integer},
    {11, u"rasgos_1", As::Text},    {12, u"rasgos_2", As::Text},    {13, u"rasgos_3", As::Text},
    {14, u"rasgos_4", As::Text},    {15, u"rasgos_5", As::Text},    {16, u"rasgos_1pe", As::Text},
    {17, u"rasgos_2pe", As::Text},  {18, u"rasgos_3pe", As::Text},  {19, u"rasgos_4pe", As::Text},
    {20, u"rasgos_5pe", As::Text},  {52, u"ppi_1", As::Logical},    {53, u"ppi_texto_1", As::Text},
    {54, u"ppi_2", As::Logical},    {55, u"ppi_texto_2", As::Text}, {56, u"sintesis", As::Text},
};

constexpr Field kTerciario[] = {
    {3, u"p1", As::Tertiary},         {4, u"p2", As::Tertiary},      {5, u"p3", As::Tertiary},
    {6, u"p4", As::Tertiary},         {8, u"p5", As::Tertiary},      {9, u"p6", As::Tertiary},
    {10, u"p7", As::Tertiary},        {11, u"p8", As::Tertiary},     {13, u"recu_1", As::Tertiary},
    {14, u"recu_2", As::Tertiary},    {15, u"asiste", As::Integer},  {16, u"ief", As::Tertiary},
    {17, u"fechaprob", As::Date},     {18, u"etapa", As::Integer},   {19, u"condicion", As::Text},
    {20, u"definitiva", As::Tertiary}, {36, u"sql_rowid", As::Integer},
};

// Elements every level M layout fills alike.
constexpr Field kMedioCommon[] = {
    {9, u"conduc_1", As::Text},       {17, u"conduc_2", As::Text},      {20, u"coloquio", As::Grade5},
    {21, u"fechaexa", As::Date},      {23, u"aus_colo", As::Logical},   {27, u"eo_c", As::Number},
    {28, u"areaomodu", As::Text},     {29, u"notamodu", As::Number},    {30, u"complement", As::Grade5},
    {33, u"numolet", As::Text},       {34, u"libfolcol", As::Text},     {41, u"conduc_3", As::Text},
    {43, u"eo_c2", As::Number},       {44, u"rasgos_1", As::Text},      {45, u"rasgos_2", As::Text},
    {46, u"rasgos_3", As::Text},      {48, u"sql_rowid", As::Integer},  {50, u"c_lectivo", As::Integer},
    {52, u"rasgos_1pe", As::Text},    {53, u"rasgos_2pe", As::Text},    {54, u"rasgos_3pe", As::Text},
    {55, u"R343_1", As::Text},        {56, u"R343_2", As::Text},        {57, u"rasgos_4", As::Text},
    {58, u"rasgos_5", As::Text},      {59, u"rasgos_4pe", As::Text},    {60, u"rasgos_5pe", As::Text},
    {71, u"ppi_1", As::Logical},      {72, u"ppi_texto_1", As::Text},   {73, u"ppi_2", As::Logical},
    {74, u"ppi_texto_2", As::Text},   {75, u"sintesis", As::Text},
};

// Numeric subjects: the partial grades; Grade2D shows 99 as "SN" under form D only.
constexpr Field kMedioNumeric[] = {
    {3, u"e1_1", As::Grade2D},  {4, u"e1_2", As::Grade2D},  {5, u"e1_3", As::Grade2D},  {6, u"e1_4", As::Grade2D},
    {7, u"e1_5", As::Grade2D},  {8, u"e1_6", As::Grade2},   {11, u"e2_1", As::Grade2D}, {12, u"e2_2", As::Grade2D},
    {13, u"e2_3", As::Grade2D}, {14, u"e2_4", As::Grade2D}, {15, u"e2_5", As::Grade2D}, {16, u"e2_6", As::Grade2},
    {35, u"e3_1", As::Grade2},  {36, u"e3_2", As::Grade2},  {37, u"e3_3", As::Grade2},  {38, u"e3_4", As::Grade2},
    {39, u"e3_5", As::Grade2},  {40, u"e3_6", As::Grade2},  {61, u"e_1", As::Grade2D},  {62, u"e_2", As::Grade2D},
    {63, u"e_3", As::Grade2D},  {64, u"e_4", As::Grade2D},  {65, u"e_5", As::Grade2D},  {66, u"e_6", As::Grade2D},
    {67, u"e_7", As::Grade2D},  {68, u"e_8", As::Grade2D},  {69, u"e_9", As::Grade2D},  {70, u"e_10", As::Grade2D},
};

// Letters and adults: letter columns as stored, element 40 stays "--".
constexpr Field kMedioLetters[] = {
    {3, u"l1_1", As::Text},  {4, u"l1_2", As::Text},  {5, u"l1_3", As::Text},  {6, u"r1", As::Text},
    {7, u"r2", As::Text},    {8, u"r3", As::Text},    {10, u"pl_1", As::Text}, {11, u"l2_1", As::Text},
    {12, u"l2_2", As::Text}, {13, u"l2_3", As::Text}, {14, u"r4", As::Text},   {15, u"r5", As::Text},
    {16, u"r6", As::Text},   {18, u"pl_2", As::Text}, {19, u"pf", As::Text},   {35, u"l3_1", As::Text},
    {36, u"l3_2", As::Text}, {37, u"l3_3", As::Text}, {38, u"r7", As::Text},   {39, u"r8", As::Text},
    {42, u"pl_3", As::Text}, {61, u"e_1", As::Grade2}, {62, u"e_2", As::Grade2}, {63, u"e_3", As::Grade2},
    {64, u"e_4", As::Grade2}, {65, u"e_5", As::Grade2}, {66, u"e_6", As::Grade2}, {67, u"e_7", As::Qualitative},
    {68, u"e_8", As::Qualitative}, {69, u"e_9", As::Qualitative}, {70, u"e_10", As::Qualitative},
};

// Every numeric conversion goes through the stored value's text, which is parsed as hundredths.
Hundredths number(const kit::db::Value& v) { return Hundredths::parse(v.toString()); }

// Grade2D differs from Grade2 only when formD is set. Qualitative passes only the whole part of
// the number to CICLA, so a stored 2.75 is looked up as 2. The return after the switch is reached
// only for a value outside the enum.
QVariant converted(const kit::db::Value& v, As as, bool formD) {
  switch (as) {
    case As::Text: return v.toString();
    case As::Number: return number(v).toVariant();
    case As::Integer: return v.toLongLong();
    case As::Logical: return v.toBool();
    case As::Tertiary: return grading::tertiaryText(number(v));
    case As::Date: return grading::dateText(v.toDate());
    case As::Grade2: return grading::gradeText2(number(v));
    case As::Grade2D: return formD ? grading::gradeText2D(number(v)) : grading::gradeText2(number(v));
    case As::Grade5: return grading::gradeText5(number(v));
    case As::Qualitative: return grading::CICLA(int(number(v).wholePart()));
  }
  return {};
}

// Looks up each column by name in the query's current row. formD defaults to false, so only a
// caller that passes it can get the form D rendering.
void fill(GradeRow& row, const kit::db::Query& q, std::span<const Field> fields, bool formD = false) {
  for (const Field& f : fields) row.set(f.element, converted(q.value(QString::fromUtf16(f.column)), f.as, formD));
}

// Pads with spaces to exactly `width`, and truncates longer text. With width 4, "AB" becomes "AB
// " and "ABCDEF" becomes "ABCD".
QString fixed(const QString& text, int width) { return text.leftJustified(width, u' ', true); }

// The final of a letters or adults row: "--.--" where the stored number is a
// mark of no final (0, 98, and 92 for adults by modules).
}  // namespace

// The common elements are set before the layout switch, so every layout carries the name, list
// key, key, division and status.
void ARMAMATRIXW(const kit::db::Query& q, grading::GradeRows& rows, const QString& element1, const QString& element2,
                 const kit::db::Record& subject, QChar level, const RowRules& rules, const QString& plan,
                 const QString& division, const QString& status) {
  // The `numolet` text chooses between the numeric and letter medio layouts through layoutFor. It
  // is also passed to storedFinalText for the letter layouts' final.
  const QString kind = q.value(QStringLiteral("numolet")).toString();
  const std::optional<Layout> layout = grading::layoutFor(level, kind, rules.form);
  // A level, kind and form with no layout leave `rows` unchanged.
  if (!layout) return;

  GradeRow row(*layout);
  row.set(grading::element::name, element1);
  row.set(grading::element::listKey, element2);
  // The key always has 27 characters: code in 8, subject in 4, plan in 15. A code "123" takes the
  // first eight as "123" followed by five spaces.
  const QString key = fixed(q.value(QStringLiteral("codigo")).toString(), 8) +
                      fixed(q.value(QStringLiteral("materia")).toString(), 4) + fixed(plan, 15);
  row.set(grading::element::key, key);
  row.set(grading::element::division, division);
  row.set(grading::element::cursado, status);

  switch (*layout) {
    case Layout::Inicial: {
      fill(row, q, kInicial);
      // The area is read once and used both as an element and as the input to SACACAMPO, so the
      // two stay consistent.
      const int area = subject.value(QStringLiteral("area")).toInt();
      row.set(grading::inicial::adicional, subject.value(QStringLiteral("adicional")).toString());
      row.set(grading::inicial::area, area);
      row.set(grading::inicial::campo, grading::SACACAMPO(area));
      break;
    }
    case Layout::Primario:
      fill(row, q, kPrimario);
      row.set(grading::primario::digito, subject.value(QStringLiteral("digito")).toString());
      row.set(grading::primario::nombre, subject.value(QStringLiteral("nombre")).toString());
      break;
    case Layout::Terciario:
      fill(row, q, kTerciario);
      row.set(grading::terciario::nombre, subject.value(QStringLiteral("nombre")).toString());
      break;
    case Layout::Medio:
    case Layout::MedioD: {
      fill(row, q, kMedioCommon);
      // Only MedioD passes formD, so a stored 99 in a Grade2D column reads "SN" there and goes
      // through gradeText2 under plain Medio.
      fill(row, q, kMedioNumeric, *layout == Layout::MedioD);
      // The text stored from `areaomodu` is reset to four characters, padded or cut.
      row.set(grading::medio::areaomodu, fixed(row.text(grading::medio::areaomodu), 4));
      row.set(grading::medio::nombre, subject.value(QStringLiteral("nombre")).toString());
      // Stands in when the rules carry no area list (a null pointer), so FUNPROME always receives
      // a list; static, so the reference outlives the call.
      static const grading::AreaList kNoAreas;
      // Computed from the whole query row through MedioValues, not from the filled grade row,
      // together with the sheet's rules and the row's code.
      const grading::Funprome derived =
          grading::FUNPROME(rules.ctx, rules.modality, rules.form, grading::MedioValues::fromQuery(q),
                            rules.areas ? *rules.areas : kNoAreas, rules.level,
                            q.value(QStringLiteral("codigo")).toString(), rules.absences);
      // Applied after both Field tables, so it sees the row with the stored columns already in
      // place.
      grading::applyFunprome(row, derived);
      break;
    }
    case Layout::MedioLetras:
      fill(row, q, kMedioCommon);
      fill(row, q, kMedioLetters);
      row.set(grading::medio::areaomodu, fixed(row.text(grading::medio::areaomodu), 4));
      row.set(grading::medio::nombre, subject.value(QStringLiteral("nombre")).toString());
      // The final text comes from the stored `definitiva` and the kind. The final value is set to
      // a default Hundredths instead of being read.
      row.set(grading::medio::finalText, grading::storedFinalText(number(q.value(QStringLiteral("definitiva"))), kind));
      row.set(grading::medio::finalValue, Hundredths().toVariant());
      break;
  }
  // The row is moved, so `row` must not be used after this line.
  rows.push_back(std::move(row));
}

}  // namespace gradebook
