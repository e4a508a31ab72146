/*
 * Converts grade values, tertiary marks, dates and special-situation codes between their stored
 * numeric form and the fixed-width texts that are shown and saved. Two private tables drive the
 * code handling: kWords holds the annual and final words of each code number, and kCodes holds the
 * two-letter code, the five-character label, the approval group and the final for forms A and U.
 * Lookups match either by exact whole value (wordsOf, codeNumbered) or by the leading letters of a
 * conduct field (codeAt), and each scans its table front to back, returning the first match or
 * null. The readers accept the blanks and letters that the writers produce.
 */
#include "grading/texts.h"

namespace grading {

namespace {

// Shorthand for exactly n.00; every code check below compares against it.
constexpr Hundredths w(int n) { return Hundredths::whole(n); }

// Plain equality, so 99.50 is not code 99, and a regular grade never matches a code through
// rounding.
bool isWhole(Hundredths v, int n) { return v == w(n); }

// Pads on the left with blanks and never cuts, so a text wider than width keeps all its
// characters.
QString rightAligned(const QString& text, int width) { return text.rightJustified(width, u' '); }

// The words of one code number; an empty final makes finalWords write "--.--".
struct Words {
  int value;
  QStringView annual;
  QStringView final;  // empty: "--.--"
};

// Words of the code values; 94 to 97 take those of their approval group.
constexpr std::array<Words, 14> kWords{{
    {99, u"APROB", u"APROB"},
    {98, u"NOAPR", u""},
    {97, u"NOAPR", u""},
    {96, u"NOAPR", u""},
    {95, u"APROB", u"APROB"},
    {94, u"NOAPR", u""},
    {93, u"EXIMI", u"EXIMI"},
    {92, u"NOOPT", u"NOOPT"},
    {91, u"F.A.T", u"F.A.T"},
    {90, u"CICLA", u"CICLA"},
    {89, u"EXCLU", u"EXCLU"},
    {88, u"T.E.A.", u"T.E.A."},
    {87, u"R1825", u"R1825"},
    {86, u"R 311", u"R 311"},
}};

// Returns null for zero, for regular grades and for any number not in the table.
const Words* wordsOf(Hundredths v) {
  for (const Words& entry : kWords)
    if (isWhole(v, entry.value)) return &entry;
  return nullptr;
}

// The code table in offer order. Its last column gives 99 for approved codes, 98 for not approved
// codes except TA (which keeps 88), and the code's own number for each kept code. A label can
// differ from the words for the same number: 93 is labelled ADCUR, but its words are EXIMI.
constexpr std::array<SituationCode, 14> kCodes{{
    {u"SC", 99, u"S/CLF", CodeGroup::Approved, 99},
    {u"RL", 98, u" RLD ", CodeGroup::NotApproved, 98},
    {u"LP", 97, u" LPF ", CodeGroup::NotApproved, 98},
    {u"RP", 96, u" RPT ", CodeGroup::NotApproved, 98},
    {u"EQ", 95, u"EQUIV", CodeGroup::Approved, 99},
    {u"NA", 94, u"N/APR", CodeGroup::NotApproved, 98},
    {u"AC", 93, u"ADCUR", CodeGroup::Kept, 93},
    {u"NO", 92, u"NOOPT", CodeGroup::Kept, 92},
    {u"FP", 91, u"F.A.T", CodeGroup::Kept, 91},
    {u"CI", 90, u"CICLA", CodeGroup::Kept, 90},
    {u"EX", 89, u"EXCLU", CodeGroup::Kept, 89},
    {u"TA", 88, u" TEA ", CodeGroup::NotApproved, 88},
    {u"AA", 87, u"R1825", CodeGroup::Approved, 99},
    {u"SA", 86, u"R 311", CodeGroup::Approved, 99},
}};

}  // namespace

bool isApproved(Hundredths v) {
  const SituationCode* c = codeNumbered(v);
  return c && c->group == CodeGroup::Approved;
}

bool isNotApproved(Hundredths v) {
  const SituationCode* c = codeNumbered(v);
  return c && c->group == CodeGroup::NotApproved;
}

// Only zero gets "--"; any other value is written without decimals, so 8 gives " 8".
QString gradeText2(Hundredths v) {
  if (v.isZero()) return kNoGrade2.toString();
  return rightAligned(v.toString(0), 2);
}

// Only an exact 99 becomes "SN", and storedFromText2 with formD reads "SN" back as 99.
QString gradeText2D(Hundredths v) {
  if (isWhole(v, 99)) return kFormDNoGrade.toString();
  return gradeText2(v);
}

// 7.5 gives " 7.50" and 10 gives "10.00".
QString gradeText5(Hundredths v) {
  if (v.isZero()) return kNoGrade5.toString();
  return rightAligned(v.toString(2), 5);
}

// The kind is trimmed before it is compared, so "U " counts as U. A kind U row storing 92 shows
// "--.--", while a kind A row storing 92 shows "92.00".
QString storedFinalText(Hundredths stored, QStringView kind) {
  if (isWhole(stored, 98) || (kind.trimmed() == u"U" && isWhole(stored, 92))) return kNoGrade5.toString();
  return gradeText5(stored);
}

// The letters are tried before zero and the number, so only an exact 99, 98 or 97 becomes a
// letter.
QString tertiaryText(Hundredths v) {
  if (isWhole(v, 99)) return QStringLiteral("A ");
  if (isWhole(v, 98)) return QStringLiteral("P ");
  if (isWhole(v, 97)) return QStringLiteral("N ");
  if (v.isZero()) return kNoTertiary.toString();
  return rightAligned(v.toString(0), 2);
}

QString dateText(const QDate& date) {
  if (!date.isValid()) return kNoDate.toString();
  return date.toString(QStringLiteral("dd-MM-yyyy"));
}

QString fixedText(Hundredths v, int width, int decimals, QStringView zero) {
  if (v.isZero()) return zero.toString();
  return rightAligned(v.toString(decimals), width);
}

// Only the comparisons use the trimmed text, so " --" also gives 0; any other text goes to valueOf
// as it came.
Hundredths storedFromText2(QStringView text, bool formD) {
  const QStringView t = text.trimmed();
  if (t == kNoGrade2) return Hundredths();
  if (formD && t == kFormDNoGrade) return w(99);
  return valueOf(text);
}

Hundredths storedFromTertiary(QStringView text) {
  const QStringView t = text.trimmed();
  if (t == u"A") return w(99);
  if (t == u"P") return w(98);
  if (t == u"N") return w(97);
  return valueOf(text);
}

// Reads fixed places after trimming: the day at 0, the month at 3 and the year at 6 to 9, without
// checking the separators. The blank form trims to four characters and fails the length test, and
// digits that name no real day fail the final validity check.
QDate dateFromText(QStringView text) {
  const QStringView t = text.trimmed();
  if (t.size() < 10) return QDate();
  bool okD = false, okM = false, okY = false;
  const int d = t.mid(0, 2).toInt(&okD);
  const int m = t.mid(3, 2).toInt(&okM);
  const int y = t.mid(6, 4).toInt(&okY);
  if (!okD || !okM || !okY) return QDate();
  const QDate date(y, m, d);
  return date.isValid() ? date : QDate();
}

const std::array<SituationCode, 14>& situationCodes() { return kCodes; }

// The comparison is not trimmed, so a leading blank means no code; among matching codes, the
// earlier in kCodes wins.
const SituationCode* codeAt(QStringView conduct) {
  for (const SituationCode& c : kCodes)
    if (conduct.startsWith(c.code)) return &c;
  return nullptr;
}

const SituationCode* codeNumbered(Hundredths v) {
  for (const SituationCode& c : kCodes)
    if (isWhole(v, c.number)) return &c;
  return nullptr;
}

// Worked cases: 7.5 stays, 96 (NotApproved) gives 98, 87 (Approved) gives 99 and 90 (Kept) stays
// 90. Zero and non-codes such as 100 are neither regular nor in kCodes, so they give 0.
Hundredths foldAnnual(Hundredths v) {
  if (isRegular(v)) return v;
  const SituationCode* c = codeNumbered(v);
  if (!c) return Hundredths();
  switch (c->group) {
    case CodeGroup::Approved: return w(99);
    case CodeGroup::NotApproved: return w(98);
    case CodeGroup::Kept: return v;
  }
  return Hundredths();
}

// Words come before numbers: 93 gives EXIMI from kWords.
QString annualWords(Hundredths v) {
  if (v.isZero()) return kNoGrade5.toString();
  if (const Words* words = wordsOf(v)) return words->annual.toString();
  return gradeText5(v);
}

// 98, 97, 96 and 94 have an empty final word and give "--.--". A whole 100 has no words and is not
// regular, so it is written as a number without the pass test.
QString finalWords(Hundredths v, const Context& ctx, bool anyNumber) {
  if (v.isZero()) return kNoGrade5.toString();
  if (const Words* words = wordsOf(v))
    return words->final.isEmpty() ? kNoGrade5.toString() : words->final.toString();
  if (!isRegular(v)) return gradeText5(v);
  return anyNumber || passes(v, ctx) ? gradeText5(v) : kNoGrade5.toString();
}

QString periodText(QStringView conduct, Hundredths value) {
  if (const SituationCode* c = codeAt(conduct)) return c->label.toString();
  return gradeText5(value);
}

Hundredths C_NOTA(ToNumber, QStringView codeText, QStringView valueText) {
  if (const SituationCode* c = codeAt(codeText)) return w(c->number);
  return valueOf(valueText);
}

QString C_NOTA(ToLabel, QStringView codeText, const QString& valueText) {
  if (const SituationCode* c = codeAt(codeText)) return c->label.toString();
  return valueText;
}

// Unlike codeAt, this compares the whole trimmed text, so a field that merely begins with a code
// is returned unchanged.
QString C_COND(const QString& conduct) {
  const QStringView t = QStringView(conduct).trimmed();
  for (const SituationCode& c : kCodes)
    if (t == c.code) return kNoGrade2.toString();
  return conduct;
}

namespace {
constexpr std::array<QStringView, 4> kLevels{u"AV", u"SA", u"BÁ", u"DB"};
}

// Levels 2 to 5 index kLevels from 0; for example, 4 gives "BÁ".
QString CICLA(int stored) {
  if (stored >= 2 && stored <= 5) return kLevels[stored - 2].toString();
  return kNoGrade2.toString();
}

// An exact, untrimmed comparison. The result 1 means no level, which CICLA(int) writes as "--".
int CICLA(QStringView text, Reverse) {
  for (int i = 0; i < int(kLevels.size()); ++i)
    if (text == kLevels[i]) return i + 2;
  return 1;
}

QString SACACAMPO(int field) {
  static constexpr std::array<QStringView, 7> kFields{
      u"Identidad y Convivencia",
      u"Lengua y Literatura",
      u"Matemática",
      u"Ciencias Sociales, Ciencias Naturales y Tecnología",
      u"Educación Artística",
      u"Educación Física",
      u"Asignaturas del Proyecto Curricular Institucional",
  };
  // Field 3 gives "Matemática"; 0 or 8 give an empty text.
  if (field < 1 || field > 7) return QString();
  return kFields[field - 1].toString();
}

}  // namespace grading
