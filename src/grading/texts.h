#pragma once

#include <QDate>
#include <QString>
#include <QStringView>
#include <array>

#include "grading/context.h"
#include "grading/hundredths.h"

// The one place where stored grade texts are read and written: the
// two-character partial grades, the five-character averages, the tertiary
// marks, the dates of a grade row, the special-situation codes with their
// labels and the words of annual and final values.
namespace grading {

inline constexpr QStringView kNoGrade2 = u"--";
inline constexpr QStringView kNoGrade5 = u"--.--";
inline constexpr QStringView kNoTertiary = u"  ";
inline constexpr QStringView kNoDate = u"  -  -    ";
inline constexpr QStringView kFormDNoGrade = u"SN";

// A regular value is a grade (above 0 and below 86); 86 and above are codes.
constexpr bool isRegular(Hundredths v) { return v > Hundredths() && v < Hundredths::whole(86); }
constexpr bool isCode(Hundredths v) { return v >= Hundredths::whole(86); }
bool isApproved(Hundredths v);     // 99, 95, 87, 86
bool isNotApproved(Hundredths v);  // 98, 97, 96, 94, 88

// --- writing -------------------------------------------------------------

// The number right-aligned in two characters without decimals; "--" for 0.
QString gradeText2(Hundredths v);
// As gradeText2, with 99 written "SN" (grading form D).
QString gradeText2D(Hundredths v);
// Five characters with two decimals (" 7.50", "10.00"); "--.--" for 0.
QString gradeText5(Hundredths v);
// The final grade text of a kind L, A or U row of level M, the same after a
// save and after reading the row again: gradeText5 of the stored final, with
// "--.--" also for 98 and, for kind U, for 92.
QString storedFinalText(Hundredths stored, QStringView kind);
// Tertiary marks: 99 "A ", 98 "P ", 97 "N ", otherwise two characters; two blanks for 0.
QString tertiaryText(Hundredths v);
// "dd-mm-yyyy"; "  -  -    " for no date.
QString dateText(const QDate& date);
// Right-aligned fixed decimals in a width, with a text of its own for 0
// (the bimester texts of grading form B).
QString fixedText(Hundredths v, int width, int decimals, QStringView zero);

// --- reading -------------------------------------------------------------

// The numeric value of any stored or shown text: "--", "--.--", "SN" and
// words are 0; a text that is not a number reads as 0.
inline Hundredths valueOf(QStringView text) { return Hundredths::parse(text); }
// A two-character grade written back: "--" 0, under form D "SN" 99.
Hundredths storedFromText2(QStringView text, bool formD = false);
// A tertiary mark written back: "A " 99, "P " 98, "N " 97, otherwise its value.
Hundredths storedFromTertiary(QStringView text);
// A "dd-mm-yyyy" text; any blank or incomplete form ("  -  -    ",
// "  -  -  ") is no date.
QDate dateFromText(QStringView text);

// --- special-situation codes ----------------------------------------------

enum class CodeGroup { Approved, NotApproved, Kept };

struct SituationCode {
  QStringView code;    // "SC"
  int number;          // 99
  QStringView label;   // "S/CLF", five characters
  CodeGroup group;     // group in the annual grade
  int finalFormsAU;    // final written by grading forms A and U
};

// The fourteen codes in the order they are offered and tried.
const std::array<SituationCode, 14>& situationCodes();
// The code a conduct field begins with; null when it holds a conduct mark.
const SituationCode* codeAt(QStringView conduct);
// The code with that number (86 to 99); null for any other value.
const SituationCode* codeNumbered(Hundredths v);

// A value folded into its group: a regular value stays, approved codes give
// 99, not approved 98, 93 to 89 stay, anything else 0.
Hundredths foldAnnual(Hundredths v);

// The text of an annual value: the number, "APROB", "NOAPR", "EXIMI" ...
QString annualWords(Hundredths v);
// The text of a final value: the number when it passes (any non-zero number
// below 86 with `anyNumber`), "APROB", "EXIMI" ...; "--.--" otherwise.
QString finalWords(Hundredths v, const Context& ctx, bool anyNumber = false);
// A period's text: the code's label when the conduct field holds a code,
// otherwise the value in five characters.
QString periodText(QStringView conduct, Hundredths value);

// C_NOTA to number: the code's number when the code text begins with a
// code, otherwise the value of the value text.
struct ToNumber {};
struct ToLabel {};
inline constexpr ToNumber toNumber{};
inline constexpr ToLabel toLabel{};
Hundredths C_NOTA(ToNumber, QStringView codeText, QStringView valueText);
// C_NOTA to label: the code's label, otherwise the value text unchanged.
QString C_NOTA(ToLabel, QStringView codeText, const QString& valueText);

// A conduct column's text: "--" for a code, so a code never shows as a
// conduct mark.
QString C_COND(const QString& conduct);

// Qualitative levels: 2 "AV", 3 "SA", 4 "BÁ", 5 "DB", anything else "--";
// reverse, those texts give 2 to 5 and anything else 1 (no level).
QString CICLA(int stored);
struct Reverse {};
inline constexpr Reverse reverse{};
int CICLA(QStringView text, Reverse);

// Name of a kindergarten knowledge field 1 to 7; empty for any other number.
QString SACACAMPO(int field);

}  // namespace grading
