#pragma once

#include <QDate>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "kit/print/fit.h"

// Pay slips: the amounts in words, the texts of a slip and the layout of its
// printed page (two copies side by side on A4 landscape). Nothing here reads
// the database, and only printSlip draws; amounts are whole cents throughout.
namespace staff {

// Month names, 10 characters each ("Setiembre "); empty outside 1-12.
QString TMES(int month);
// Weekday names, 9 characters each, 1 Sunday to 7 Saturday; empty outside.
QString TDIA(int day);

// The amount in Spanish words, upper case with accents, padded to the
// 60-character line as the slip prints it: NUMLETRA(1234.50) is
// "MIL DOSCIENTOS TREINTA Y CUATRO CON CINCUENTA CENTAVO(S).". Empty for 0,
// for negative amounts and from 10,000,000,000.00 on.
QString NUMLETRA(qint64 cents);
constexpr qint64 kWordsLimitCents = 1'000'000'000'000;  // 10,000,000,000.00
constexpr int kWordsLineWidth = 60;

// "Son Pesos: ... con cc/100" for a net amount (negative: "(-) " first);
// from 10,000,000,000.00 on, beyond the words, the pesos in figures
// ("Son Pesos: 12.345.678.901 con 00/100").
QString wordsLine(qint64 netCents);

// An amount of the database ("1234.5", "-12.34", "  7") in whole cents,
// rounded half away from zero past the second decimal; nothing when it is
// not a number.
std::optional<qint64> parseCents(const QString& text);
// 10 characters with 2 decimals, right-aligned; wider amounts print whole.
QString amountText(qint64 cents);
// amountText() when above 0, else the text given.
QString positiveAmountText(qint64 cents, const QString& otherwise);

// One line of a slip.
struct SlipLine {
  QString code;
  QString name;
  std::array<qint64, 3> amounts{};  // remuneration, bonus, deduction
  // "1" remuneration, "2" bonus, "3" deduction.
  QString kind() const;
  // The amount texts of the slip line list: 10 characters or "     --.--".
  QString amountColumn(int column) const;
};

// The sums of each column: values above 0 only.
std::array<qint64, 3> columnTotals(const std::vector<SlipLine>& lines);
// Remuneration + bonus - deduction.
qint64 netCents(const std::array<qint64, 3>& totals);

// Texts of a slip built from its header (`clave`, `mes`, `ano`, `fec_liq`).
// The post's name: the subject of characters 2-4 of the key's kind when the
// post has a course part (characters 6-19 not all "-"), else "DOCENTE: " and
// the name of the level of character 1.
using NameLookup = std::function<QString(const QString& key)>;
QString postName(const QString& clave, const NameLookup& subjectName /* decual + codigo */,
                 const NameLookup& levelName);
// The level of the slip: character 17 of the key, or character 1 when that is "-".
QString slipLevel(const QString& clave);
// The logo's file name: "<school>_<level>.BMP" for a level with a CUIT, else
// "<school>.BMP"; empty when a code holds anything but letters and digits.
QString logoName(const QString& school, const QString& level, bool levelHasCuit);
// "dd-mm-yy" of the last pension deposit: fec_liq's day in the month before
// (the previous month's last day when that month is shorter).
QString depositDateText(const QDate& settlement);
// "NOVIEMBRE 2025": the month before `month` of `year`.
QString depositPeriodText(int month, int year);
QString bankText(const QString& school);
// "Período: 30 Días MARZO de 2025".
QString periodText(int month, int year);
// Slip list column texts.
QString slipNumberText(qlonglong number);
QString monthYearText(int month, int year);
QString netListText(qint64 cents);

// --- the printed page ---

enum class SlipFont { F1, F2, F3, F4 };
enum class SlipAlign { Left, Right, Centre };
// F1 Tahoma 9 bold, F2 Tahoma 9, F3 Tahoma 7, F4 Tahoma 7 bold.
kit::print::Font slipFont(SlipFont font);

// One thing drawn on a page, in centimetres from the page's top left corner.
struct SlipItem {
  enum class Kind { Text, Line, VLine, Box, Logo, Signature };
  Kind kind = Kind::Text;
  double row = 0, col = 0;    // text: its line and column; picture: its corner
  double row2 = 0, col2 = 0;  // lines and boxes: where they end; pictures: height and width
  QString text;
  SlipFont font = SlipFont::F3;
  SlipAlign align = SlipAlign::Left;
  double points = 0;  // text: the size it prints at when set smaller to fit (0: its font's)
};

// What the slip shows, ready to print.
struct SlipData {
  QString school;
  QString heading1, heading2, cuit;
  QString teacherName, cuil, escalafon, condition, post, denomination, hours;
  int month = 0, year = 0;
  QDate settlement;
  QString signerCaption;
  std::vector<SlipLine> lines;
};

// How low a slip line's texts may reach: clear of the table's foot rule at
// 14 cm. The lines that would pass it continue on the next page (25 lines
// of one line each to a page).
constexpr double kLinesFoot = 14 - 0.05;
// Distance between lines: 0.5 cm, 0.35 cm for slips of more than 18 lines.
double lineStep(int lineCount);
// The pages of a slip, each text within its place (`metrics` measures
// them): each page holds both copies; the totals, the net and the words
// are on the last page only. A heading or post that takes more lines than
// its row has moves the table down, as far as the lines leave room without
// taking a page more; where the room is short, the head's two bands are
// set smaller half a point at a time, the one further below its sizes
// first. An item name that takes more lines makes its row higher, and
// fewer lines go on the page.
std::vector<std::vector<SlipItem>> slipPages(const SlipData& data, const kit::print::Metrics& metrics);
// Distance of the right copy from the left one, and of its signature block.
constexpr double kRightCopyShift = 13.8;
constexpr double kRightSignatureShift = 13.7;

}  // namespace staff

namespace staff {

// IMPR_X's page: prints the slip's pages through the print kit (job
// "Recibo_de_Sueldo", A4 landscape, a modal preview that is waited for).
// `logo` and `signature` are picture contents (empty: none); the signature is
// drawn from memory, no file is written. Returns the job (null when it could
// not begin).
std::shared_ptr<kit::print::Printer> printSlip(const SlipData& data, const QByteArray& logo,
                                               const QByteArray& signature);

}  // namespace staff
