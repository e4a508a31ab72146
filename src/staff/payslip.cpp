#include "staff/payslip.h"

#include <QStringList>
#include <cstdlib>
#include <optional>

namespace staff {
namespace {

// Word lists; every word carries one trailing blank.
const QStringList& units() {  // U[1..29] at [0..28]
  static const QStringList u{
      QStringLiteral("ÚN "),         QStringLiteral("DOS "),         QStringLiteral("TRES "),
      QStringLiteral("CUATRO "),     QStringLiteral("CINCO "),       QStringLiteral("SEIS "),
      QStringLiteral("SIETE "),      QStringLiteral("OCHO "),        QStringLiteral("NUEVE "),
      QStringLiteral("DIEZ "),       QStringLiteral("ONCE "),        QStringLiteral("DOCE "),
      QStringLiteral("TRECE "),      QStringLiteral("CATORCE "),     QStringLiteral("QUINCE "),
      QStringLiteral("DIECISÉIS "),  QStringLiteral("DIECISIETE "),  QStringLiteral("DIECIOCHO "),
      QStringLiteral("DIECINUEVE "), QStringLiteral("VEINTE "),      QStringLiteral("VEINTIUNO "),
      QStringLiteral("VEINTIDÓS "),  QStringLiteral("VEINTITRÉS "),  QStringLiteral("VEINTICUATRO "),
      QStringLiteral("VEINTICINCO "), QStringLiteral("VEINTISÉIS "), QStringLiteral("VEINTISIETE "),
      QStringLiteral("VEINTIOCHO "), QStringLiteral("VEINTINUEVE "),
  };
  return u;
}
QString U(int n) { return n >= 1 && n <= 29 ? units().at(n - 1) : QString(); }
QString T(int n) {
  static const QStringList t{QStringLiteral("TREINTA "),  QStringLiteral("CUARENTA "), QStringLiteral("CINCUENTA "),
                             QStringLiteral("SESENTA "),  QStringLiteral("SETENTA "),  QStringLiteral("OCHENTA "),
                             QStringLiteral("NOVENTA ")};
  return n >= 3 && n <= 9 ? t.at(n - 3) : QString();
}
QString H(int n) {
  static const QStringList h{QStringLiteral("CIENTO "),        QStringLiteral("DOSCIENTOS "),
                             QStringLiteral("TRESCIENTOS "),   QStringLiteral("CUATROCIENTOS "),
                             QStringLiteral("QUINIENTOS "),    QStringLiteral("SEISCIENTOS "),
                             QStringLiteral("SETECIENTOS "),   QStringLiteral("OCHOCIENTOS "),
                             QStringLiteral("NOVECIENTOS ")};
  return n >= 1 && n <= 9 ? h.at(n - 1) : QString();
}
// VEINTIÚN: the first six characters of U[21] and U[1].
QString V21() { return U(21).left(6) + U(1); }
QString unitsOrV21(int n) { return n == 21 ? V21() : U(n); }

// Appends a piece; the first piece that would cross the line width is moved
// to the next line by blanks up to exactly the width. `counted` is the
// length the crossing test takes for the piece.
void append(QString& out, const QString& piece, qsizetype counted) {
  if (out.size() + counted > kWordsLineWidth && out.size() < kWordsLineWidth) {
    out += QString(kWordsLineWidth - out.size(), u' ');
  }
  out += piece;
}
void append(QString& out, const QString& piece) { append(out, piece, piece.size()); }

QString twoDigits(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

}  // namespace

QString TMES(int month) {
  static const QStringList names{
      QStringLiteral("  Enero   "), QStringLiteral(" Febrero  "), QStringLiteral("  Marzo   "),
      QStringLiteral("  Abril   "), QStringLiteral("   Mayo   "), QStringLiteral("  Junio   "),
      QStringLiteral("  Julio   "), QStringLiteral("  Agosto  "), QStringLiteral("Setiembre "),
      QStringLiteral(" Octubre  "), QStringLiteral("Noviembre "), QStringLiteral("Diciembre "),
  };
  return month >= 1 && month <= 12 ? names.at(month - 1) : QString();
}

QString TDIA(int day) {
  static const QStringList names{
      QStringLiteral("DOMINGO  "), QStringLiteral("LUNES    "), QStringLiteral("MARTES   "),
      QStringLiteral("MIÉRCOLES"), QStringLiteral("JUEVES   "), QStringLiteral("VIERNES  "),
      QStringLiteral("SÁBADO   "),
  };
  return day >= 1 && day <= 7 ? names.at(day - 1) : QString();
}

QString NUMLETRA(qint64 cents) {
  if (cents <= 0 || cents >= kWordsLimitCents) return QString();
  // Positions 1 to 10 of the integer part, right-aligned; a blank is no digit.
  const QString s = QString::number(cents / 100).rightJustified(10);
  const auto digit = [&](int p) { return s.at(p - 1) == u' ' ? 0 : s.at(p - 1).digitValue(); };
  const auto zeros = [&](int from, int to) {
    for (int p = from; p <= to; ++p) {
      if (digit(p) != 0) return false;
    }
    return true;
  };
  const auto upTo = [&](int p) { return s.left(p).trimmed().toLongLong(); };
  // "prev" lets a units position speak: a blank, "0", or "3" to "9".
  const auto unitsSpeak = [&](int p) {
    const QChar prev = p > 1 ? s.at(p - 2) : QChar(u' ');
    return prev == u' ' || prev == u'0' || (prev >= u'3' && prev <= u'9');
  };

  QString out;
  for (int p = 1; p <= 10; ++p) {
    const int d = digit(p);
    if (d == 0) continue;
    const int nn = p < 10 ? d * 10 + digit(p + 1) : d;
    switch (p) {
      case 1:
        append(out, (d == 1 ? QStringLiteral("MIL ") : U(d) + QStringLiteral("MIL ")));
        if (zeros(2, 4)) append(out, QStringLiteral("MILLONES "));
        break;
      case 2:
        if (d == 1) {
          append(out, zeros(3, 4) ? QStringLiteral("CIEN MILLONES ") : QStringLiteral("CIENTO "));
        } else {
          append(out, H(d));
          if (zeros(3, 4)) append(out, QStringLiteral("MILLONES "));
        }
        break;
      case 3:
        if (d >= 3) {
          append(out, T(d) + (digit(4) != 0 ? QStringLiteral("Y ") : QStringLiteral("MILLONES ")));
        } else {
          append(out, unitsOrV21(nn) + QStringLiteral("MILLONES "));
        }
        break;
      case 4:
        if (unitsSpeak(p)) append(out, U(d) + (upTo(p) == 1 ? QStringLiteral("MILLON ") : QStringLiteral("MILLONES ")));
        break;
      case 5:
        if (d == 1) {
          append(out, zeros(6, 7) ? QStringLiteral("CIEN MIL ") : QStringLiteral("CIENTO "));
        } else {
          append(out, H(d));
          if (zeros(6, 7)) append(out, QStringLiteral("MIL "));
        }
        break;
      case 6:
        if (d >= 3) {
          append(out, T(d) + (digit(7) != 0 ? QStringLiteral("Y ") : QStringLiteral("MIL ")));
        } else {
          append(out, unitsOrV21(nn) + QStringLiteral("MIL "));
        }
        break;
      case 7:
        if (unitsSpeak(p)) append(out, upTo(p) > 1 ? U(d) + QStringLiteral("MIL ") : QStringLiteral("MIL "));
        break;
      case 8:
        if (d == 1) {
          append(out, zeros(9, 10) ? QStringLiteral("CIEN ") : QStringLiteral("CIENTO "));
        } else {
          append(out, H(d));
        }
        break;
      case 9:
        if (d >= 3) {
          append(out, T(d) + (digit(10) != 0 ? QStringLiteral("Y ") : QString()));
        } else {
          append(out, U(nn));
        }
        break;
      case 10:
        if (unitsSpeak(p)) append(out, d == 1 ? QStringLiteral("UNO ") : U(d));
        break;
    }
  }
  const int c = int(cents % 100);
  if (c != 0) {
    const QString words = c < 30 ? unitsOrV21(c) : T(c / 10) + (c % 10 != 0 ? QStringLiteral("Y ") + U(c % 10) : QString());
    append(out, QStringLiteral("CON "), 4);
    append(out, words);
    append(out, QStringLiteral("CENTAVO(S)."), 9);
  }
  return out;
}

QString wordsLine(qint64 netCents) {
  const qint64 absolute = std::llabs(netCents);
  if (absolute >= kWordsLimitCents) {
    // Beyond the words: the pesos in figures, grouped by thousands.
    QString figures = QString::number(absolute / 100);
    for (qsizetype at = figures.size() - 3; at > 0; at -= 3) figures.insert(at, u'.');
    return QStringLiteral("Son Pesos: ") + (netCents < 0 ? QStringLiteral("(-) ") : QString()) + figures +
           QStringLiteral(" con ") + twoDigits(int(absolute % 100)) + QStringLiteral("/100");
  }
  const QString words = netCents >= 0 ? NUMLETRA(absolute) : QStringLiteral("(-) ") + NUMLETRA(absolute);
  const qsizetype con = words.indexOf(QStringLiteral("CON "));
  if (con >= 0) {
    return QStringLiteral("Son Pesos: ") + words.left(con).trimmed() + QStringLiteral(" con ") +
           twoDigits(int(absolute % 100)) + QStringLiteral("/100");
  }
  return QStringLiteral("Son Pesos: ") + words.trimmed() + QStringLiteral(" con 00/100");
}

std::optional<qint64> parseCents(const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return std::nullopt;
  qsizetype i = 0;
  bool negative = false;
  if (t.at(0) == u'-' || t.at(0) == u'+') {
    negative = t.at(0) == u'-';
    ++i;
  }
  qint64 whole = 0;
  int digits = 0;
  for (; i < t.size() && t.at(i).isDigit(); ++i, ++digits) {
    if (whole > 100'000'000'000'000) return std::nullopt;
    whole = whole * 10 + t.at(i).digitValue();
  }
  qint64 fraction = 0;
  int decimals = 0;
  bool roundUp = false;
  if (i < t.size() && t.at(i) == u'.') {
    for (++i; i < t.size() && t.at(i).isDigit(); ++i, ++decimals) {
      if (decimals < 2) {
        fraction = fraction * 10 + t.at(i).digitValue();
      } else if (decimals == 2) {
        roundUp = t.at(i).digitValue() >= 5;
      }
    }
  }
  if (i != t.size() || digits + decimals == 0) return std::nullopt;
  if (decimals == 1) fraction *= 10;
  const qint64 cents = whole * 100 + fraction + (roundUp ? 1 : 0);
  return negative ? -cents : cents;
}

QString amountText(qint64 cents) {
  const qint64 a = std::llabs(cents);
  const QString text = (cents < 0 ? QStringLiteral("-") : QString()) + QString::number(a / 100) + u'.' +
                       twoDigits(int(a % 100));
  return text.rightJustified(10);
}

QString positiveAmountText(qint64 cents, const QString& otherwise) {
  return cents > 0 ? amountText(cents) : otherwise;
}

QString SlipLine::kind() const {
  return amounts[0] > 0 ? QStringLiteral("1") : amounts[1] > 0 ? QStringLiteral("2") : QStringLiteral("3");
}

QString SlipLine::amountColumn(int column) const {
  return positiveAmountText(amounts[size_t(column)], QStringLiteral("     --.--"));
}

std::array<qint64, 3> columnTotals(const std::vector<SlipLine>& lines) {
  std::array<qint64, 3> t{};
  for (const SlipLine& l : lines) {
    for (size_t i = 0; i < 3; ++i) {
      if (l.amounts[i] > 0) t[i] += l.amounts[i];
    }
  }
  return t;
}

qint64 netCents(const std::array<qint64, 3>& totals) { return totals[0] + totals[1] - totals[2]; }

QString postName(const QString& clave, const NameLookup& subjectName, const NameLookup& levelName) {
  const QString key = clave.leftJustified(19);
  const QString coursePart = key.mid(5, 14);
  bool allDashes = true;
  for (const QChar c : coursePart) {
    if (c != u'-') allDashes = false;
  }
  if (!allDashes) return subjectName(key.left(4)).trimmed();
  return QStringLiteral("DOCENTE: ") + levelName(key.left(1)).trimmed();
}

QString slipLevel(const QString& clave) {
  const QString key = clave.leftJustified(19);
  return key.at(16) == u'-' ? key.left(1) : key.mid(16, 1);
}

QString logoName(const QString& school, const QString& level, bool levelHasCuit) {
  const auto plain = [](const QString& code) {
    if (code.isEmpty()) return false;
    for (const QChar c : code) {
      if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'))) return false;
    }
    return true;
  };
  const QString s = school.trimmed();
  if (!plain(s)) return QString();
  if (!levelHasCuit) return s + QStringLiteral(".BMP");
  const QString l = level.trimmed();
  return plain(l) ? s + u'_' + l + QStringLiteral(".BMP") : QString();
}

QString depositDateText(const QDate& settlement) {
  if (!settlement.isValid()) return QString();
  const QDate previousMonth = settlement.addMonths(-1);  // the month's last day when shorter
  const int day = qMin(settlement.day(), previousMonth.daysInMonth());
  return twoDigits(day) + u'-' + twoDigits(previousMonth.month()) + u'-' + twoDigits(previousMonth.year() % 100);
}

QString depositPeriodText(int month, int year) {
  if (month < 1 || month > 12) return QString();
  return month == 1 ? TMES(12).trimmed().toUpper() + u' ' + QString::number(year - 1)
                    : TMES(month - 1).trimmed().toUpper() + u' ' + QString::number(year);
}

QString bankText(const QString& school) {
  if (school == u"0032") return QStringLiteral("INTERBANKING");
  if (school == u"0091") return QStringLiteral("BANCO MACRO S.A.");
  return QStringLiteral("BANCO DE LA PROV. DE CÓRDOBA");
}

QString periodText(int month, int year) {
  if (month < 1 || month > 12) return QString();
  return QStringLiteral("Período: 30 Días ") + TMES(month).trimmed().toUpper() + QStringLiteral(" de ") +
         QString::number(year);
}

QString slipNumberText(qlonglong number) { return QStringLiteral("%1").arg(number, 8, 10, QLatin1Char('0')); }

QString monthYearText(int month, int year) {
  return twoDigits(month) + u'/' + QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0'));
}

QString netListText(qint64 cents) { return u'$' + amountText(cents); }

double lineStep(int lineCount) { return lineCount > 18 ? 0.35 : 0.5; }

kit::print::Font slipFont(SlipFont font) {
  const QString tahoma = QStringLiteral("Tahoma");
  switch (font) {
    case SlipFont::F1: return {tahoma, 9, true};
    case SlipFont::F2: return {tahoma, 9};
    case SlipFont::F3: return {tahoma, 7};
    case SlipFont::F4: return {tahoma, 7, true};
  }
  return {tahoma, 7};
}

namespace {

using Kind = SlipItem::Kind;

// Where a copy's item belongs: the receipt block is the left copy's alone,
// the signature block moves by its own distance, totals print on the last
// page only.
enum class Block { Body, Receipt, Signature, Totals };

// The two bands of a copy's head whose texts are set together: a text that
// takes more lines moves the ones below it down, and what then passes the
// band moves everything below it, down to the table's foot, as far.
enum class Band { None, Heading, Teacher };
constexpr double kHeadingRule = 2.7, kTeacherRule = 4.0;
constexpr double kTableFoot = 14;  // what stands from here down keeps its row
constexpr double kGap = 0.05;      // a text keeps this far from a rule

// The texts a table entry can show.
enum class Field {
  None, Heading1, Heading2, Cuit, Name, Cuil, Escalafon, Condition, Post, Hours,
  Remuneration, Bonus, Deduction, Period, NetCaption, Net, Words, Signer, Bank, DepositPeriod, DepositDate, Settlement,
};

struct Entry {
  Kind kind;
  double row, col, row2, col2;
  QString fixed;  // the text, or what goes before the field
  Field field;
  SlipFont font;
  SlipAlign align;
  Block block;
  // A text's place: the width it keeps within (0: any) and the lines it has.
  double width = 0;
  int lines = 1;
  Band band = Band::None;
  bool upward = false;  // its further lines stand above it (the signer's caption, over its dotted line)
  bool runs = false;    // it breaks first at its run of blanks (the words line)
};

using F = SlipFont;
using A = SlipAlign;

// Widths: a text ends before the next text or rule on its row, 0.15 cm
// inside the copy's box.
constexpr double kHeadWidth = 14 - 0.15 - 4;
constexpr double kRightWidth = 14 - 0.15 - 10;   // from column 10 to the box
constexpr double kNameWidth = 10 - 0.15 - 4.4;   // to "C.U.I.L."
constexpr double kLeftWidth = 10 - 0.15 - 2.2;   // to column 10
constexpr double kAmountEnd = 0.2;               // an amount ends this far before its column's rule
constexpr double kAmountWidth = 2 - kAmountEnd - kGap;  // a 2 cm column
constexpr double kHairline = 0.03;  // a total too wide for its place keeps this far from its cell's rules
constexpr double kPeriodEnd = 11;   // where the period's place ends, on the net's row
constexpr double kConceptWidth = 8 - 0.1 - 2.5;  // to the first amount column's rule
constexpr double kSignerWidth = 5.6;             // centred on 11: clear of the receipt's line and the box
constexpr double kSigningRow = 17.2;             // the dotted lines of the receipt and of the signature
const QString kSigningLine = QStringLiteral("..............................");

// The row of the signer's caption's last line: its line, descenders and all,
// ends clear above the ink of the dotted line it stands over.
double captionRow(const kit::print::Metrics& m) {
  const kit::print::Font f = slipFont(SlipFont::F3);
  const double clear = kit::print::kSigningClear * f.points * 2.54 / 72;
  return kSigningRow + kit::print::inkOf(m, kSigningLine, f).top() - clear - m.lineHeight(f);
}

// The left copy; the right copy is the same moved by kRightCopyShift.
const std::vector<Entry>& leftCopy() {
  static const std::vector<Entry> table{
      {Kind::Box, 0.6, 1.8, 20, 14, {}, Field::None, F::F3, A::Left, Block::Body},
      {Kind::Logo, 1, 2.2, 1.6, 1.6, {}, Field::None, F::F3, A::Left, Block::Body},
      {Kind::Text, 1.0, 4, 0, 0, {}, Field::Heading1, F::F1, A::Left, Block::Body, kHeadWidth, 2, Band::Heading},
      {Kind::Text, 1.5, 4, 0, 0, {}, Field::Heading2, F::F2, A::Left, Block::Body, kHeadWidth, 2, Band::Heading},
      {Kind::Text, 2.0, 4, 0, 0, QStringLiteral("C.U.I.T.: "), Field::Cuit, F::F2, A::Left, Block::Body, kHeadWidth, 2,
       Band::Heading},
      {Kind::Line, 2.7, 1.8, 2.7, 14, {}, Field::None, F::F3, A::Left, Block::Body},
      {Kind::Text, 2.9, 2.2, 0, 0, QStringLiteral("Apellido y Nombre:"), Field::None, F::F3, A::Left, Block::Body, 0, 1,
       Band::Teacher},
      {Kind::Text, 2.9, 4.4, 0, 0, {}, Field::Name, F::F4, A::Left, Block::Body, kNameWidth, 2, Band::Teacher},
      {Kind::Text, 2.9, 10, 0, 0, QStringLiteral("C.U.I.L.: "), Field::Cuil, F::F3, A::Left, Block::Body, kRightWidth, 2,
       Band::Teacher},
      {Kind::Text, 3.2, 2.2, 0, 0, QStringLiteral("Escalafón: "), Field::Escalafon, F::F3, A::Left, Block::Body,
       kLeftWidth, 2, Band::Teacher},
      {Kind::Text, 3.2, 10, 0, 0, QStringLiteral("Sit.Rev.: "), Field::Condition, F::F3, A::Left, Block::Body,
       kRightWidth, 2, Band::Teacher},
      {Kind::Text, 3.5, 2.2, 0, 0, QStringLiteral("Cargo : "), Field::Post, F::F3, A::Left, Block::Body, kLeftWidth, 2,
       Band::Teacher},
      {Kind::Text, 3.5, 10, 0, 0, QStringLiteral("Horas   : "), Field::Hours, F::F3, A::Left, Block::Body, kRightWidth,
       2, Band::Teacher},
      {Kind::Line, 4, 1.8, 4, 14, {}, Field::None, F::F3, A::Left, Block::Body},
      {Kind::VLine, 4, 8, 14.7, 8, {}, Field::None, F::F3, A::Left, Block::Body},
      {Kind::VLine, 4, 10, 14.7, 10, {}, Field::None, F::F3, A::Left, Block::Body},
      {Kind::VLine, 4, 12, 14.7, 12, {}, Field::None, F::F3, A::Left, Block::Body},
      {Kind::Text, 4.2, 5, 0, 0, QStringLiteral("Conceptos Liquidados"), Field::None, F::F3, A::Centre, Block::Body},
      {Kind::Text, 4.2, 9, 0, 0, QStringLiteral("Remuneraciones"), Field::None, F::F3, A::Centre, Block::Body},
      {Kind::Text, 4.2, 11, 0, 0, QStringLiteral("Bonif.No Remun."), Field::None, F::F3, A::Centre, Block::Body},
      {Kind::Text, 4.2, 13, 0, 0, QStringLiteral("Descuentos"), Field::None, F::F3, A::Centre, Block::Body},
      {Kind::Line, 4.7, 1.8, 4.7, 14, {}, Field::None, F::F3, A::Left, Block::Body},
      {Kind::Line, 14, 1.8, 14, 14, {}, Field::None, F::F3, A::Left, Block::Body},
      {Kind::Text, 14.2, 2.5, 0, 0, QStringLiteral("TOTALES:"), Field::None, F::F3, A::Left, Block::Totals},
      {Kind::Text, 14.2, 9.8, 0, 0, {}, Field::Remuneration, F::F3, A::Right, Block::Totals, kAmountWidth},
      {Kind::Text, 14.2, 11.8, 0, 0, {}, Field::Bonus, F::F3, A::Right, Block::Totals, kAmountWidth},
      {Kind::Text, 14.2, 13.8, 0, 0, {}, Field::Deduction, F::F3, A::Right, Block::Totals, kAmountWidth},
      {Kind::Line, 14.7, 1.8, 14.7, 14, {}, Field::None, F::F3, A::Left, Block::Body},
      {Kind::Text, 14.9, 2.5, 0, 0, {}, Field::Period, F::F3, A::Left, Block::Body, kPeriodEnd - 2.5},
      {Kind::Text, 14.9, 12, 0, 0, QStringLiteral("Neto:"), Field::NetCaption, F::F3, A::Right, Block::Totals},
      {Kind::Text, 14.9, 13.8, 0, 0, {}, Field::Net, F::F3, A::Right, Block::Totals, 13.8 - 12 - 0.1},
      {Kind::Line, 15.4, 1.8, 15.4, 14, {}, Field::None, F::F3, A::Left, Block::Body},
      {Kind::Text, 15.6, 2.5, 0, 0, {}, Field::Words, F::F3, A::Left, Block::Totals, 14 - 0.2 - 2.5, 2, Band::None,
       false, true},
      {Kind::Line, 16.1, 1.8, 16.1, 14, {}, Field::None, F::F3, A::Left, Block::Body},
      {Kind::Text, kSigningRow, 5, 0, 0, kSigningLine, Field::None, F::F3, A::Centre, Block::Receipt},
      {Kind::Text, 17.5, 5, 0, 0, QStringLiteral("Recibí Conforme"), Field::None, F::F3, A::Centre, Block::Receipt},
      {Kind::Signature, 16.3, 10, 0.9, 2.2, {}, Field::None, F::F3, A::Left, Block::Signature},
      // Its last line on captionRow.
      {Kind::Text, kSigningRow, 11, 0, 0, {}, Field::Signer, F::F3, A::Centre, Block::Signature, kSignerWidth, 3, Band::None,
       true},
      {Kind::Text, kSigningRow, 11, 0, 0, kSigningLine, Field::None, F::F3, A::Centre, Block::Signature},
      {Kind::Text, 17.5, 11, 0, 0, QStringLiteral("Firma Autorizado"), Field::None, F::F3, A::Centre, Block::Signature},
      {Kind::Line, 17.9, 1.8, 17.9, 14, {}, Field::None, F::F3, A::Left, Block::Body},
      {Kind::VLine, 17.9, 11.8, 20, 11.8, {}, Field::None, F::F3, A::Left, Block::Body},
      {Kind::Text, 18.1, 6.8, 0, 0, QStringLiteral("Último Depósito aporte jubilatorio"), Field::None, F::F3, A::Centre, Block::Body},
      {Kind::Text, 18.4, 12.9, 0, 0, QStringLiteral("Fecha pago"), Field::None, F::F3, A::Centre, Block::Body},
      {Kind::Line, 18.6, 1.8, 18.6, 11.8, {}, Field::None, F::F3, A::Left, Block::Body},
      {Kind::VLine, 18.6, 6.6, 20, 6.6, {}, Field::None, F::F3, A::Left, Block::Body},
      {Kind::VLine, 18.6, 9, 20, 9, {}, Field::None, F::F3, A::Left, Block::Body},
      {Kind::Text, 18.8, 4.4, 0, 0, QStringLiteral("Banco:"), Field::None, F::F3, A::Centre, Block::Body},
      {Kind::Text, 18.8, 7.8, 0, 0, QStringLiteral("Período"), Field::None, F::F3, A::Centre, Block::Body},
      {Kind::Text, 18.8, 10.4, 0, 0, QStringLiteral("Fecha:"), Field::None, F::F3, A::Centre, Block::Body},
      {Kind::Line, 19.3, 1.8, 19.3, 14, {}, Field::None, F::F3, A::Left, Block::Body},
      {Kind::Text, 19.5, 2, 0, 0, {}, Field::Bank, F::F3, A::Left, Block::Body, 6.6 - 0.1 - 2},
      {Kind::Text, 19.5, 7.8, 0, 0, {}, Field::DepositPeriod, F::F3, A::Centre, Block::Body, 9 - 6.6 - 0.2},
      {Kind::Text, 19.5, 10.4, 0, 0, {}, Field::DepositDate, F::F3, A::Centre, Block::Body, 11.8 - 9 - 0.2},
      {Kind::Text, 19.5, 12.9, 0, 0, {}, Field::Settlement, F::F3, A::Centre, Block::Body, 14 - 11.8 - 0.2},
  };
  return table;
}

QString fieldText(Field f, const SlipData& d, const std::array<qint64, 3>& totals) {
  const QString blank(10, u' ');
  switch (f) {
    case Field::None:
    case Field::NetCaption: return QString();
    case Field::Heading1: return d.heading1;
    case Field::Heading2: return d.heading2;
    case Field::Cuit: return d.cuit;
    case Field::Name: return d.teacherName;
    case Field::Cuil: return d.cuil;
    case Field::Escalafon: return d.escalafon;
    case Field::Condition: return d.condition;
    case Field::Post: return d.post + QStringLiteral(" (") + d.denomination + u')';
    case Field::Hours: return d.hours;
    case Field::Remuneration: return positiveAmountText(totals[0], blank);
    case Field::Bonus: return positiveAmountText(totals[1], blank);
    case Field::Deduction: return positiveAmountText(totals[2], blank);
    case Field::Period: return periodText(d.month, d.year);
    case Field::Net: return amountText(netCents(totals));
    case Field::Words: return wordsLine(netCents(totals));
    case Field::Signer: return d.signerCaption;
    case Field::Bank: return bankText(d.school);
    case Field::DepositPeriod: return depositPeriodText(d.month, d.year);
    case Field::DepositDate: return depositDateText(d.settlement);
    case Field::Settlement: return d.settlement.isValid() ? d.settlement.toString(QStringLiteral("dd-MM-yyyy")) : QString();
  }
  return QString();
}

kit::print::Place placeOf(const Entry& e, double row) {
  kit::print::Place p;
  p.row = row;
  p.column = e.col;
  p.width = e.width;
  p.align = e.align == A::Right ? kit::print::Right : e.align == A::Centre ? kit::print::Centre : kit::print::Left;
  p.lines = e.lines;
  p.grows = e.band != Band::None;
  p.upward = e.upward;
  p.breakAtRuns = e.runs;
  return p;
}

// A fitted text as the slip's items, one a line.
void addLines(std::vector<SlipItem>& items, const kit::print::Fitted& t, SlipFont font, SlipAlign align) {
  const double base = slipFont(font).points;
  for (const kit::print::FittedLine& line : t.lines) {
    SlipItem item;
    item.kind = Kind::Text;
    item.row = line.row;
    item.col = t.column;
    item.text = line.text;
    item.font = font;
    item.align = align;
    item.points = t.font.points == base ? 0 : t.font.points;
    items.push_back(std::move(item));
  }
}

// A slip line laid out from `row`: its name, wrapped in its cell, and its
// amounts on the name's first line.
struct LaidLine {
  std::vector<SlipItem> items;
  double lastRow = 0;  // the row of its last line
  double bottom = 0;   // where its lowest text ends
};
LaidLine layLine(const SlipLine& line, double row, const kit::print::Metrics& m) {
  static const std::array<double, 3> amountColumns{9.8, 11.8, 13.8};
  const QString blank(10, u' ');
  LaidLine out;
  kit::print::Place name{.row = row, .column = 2.5, .width = kConceptWidth, .lines = 0};
  const kit::print::Fitted n = kit::print::fitInPlace(m, line.name, slipFont(F::F3), name);
  addLines(out.items, n, F::F3, A::Left);
  out.lastRow = n.lines.back().row;
  out.bottom = n.bottom();
  for (size_t c = 0; c < 3; ++c) {
    kit::print::Place amount{.row = row, .column = amountColumns[c], .width = kAmountWidth, .align = kit::print::Right};
    const kit::print::Fitted a =
        kit::print::fitInPlace(m, positiveAmountText(line.amounts[c], blank), slipFont(F::F3), amount);
    addLines(out.items, a, F::F3, A::Right);
    out.bottom = std::max(out.bottom, a.bottom());
  }
  return out;
}

// How far the head's two bands move what stands below them.
struct Head {
  double headingShift = 0, teacherShift = 0;
};

}  // namespace

std::vector<std::vector<SlipItem>> slipPages(const SlipData& data, const kit::print::Metrics& m) {
  const std::array<qint64, 3> totals = columnTotals(data.lines);
  const int lineCount = int(data.lines.size());
  const double step = lineStep(lineCount);
  const std::vector<Entry>& table = leftCopy();

  // The slip's lines by page, from the row the first goes on: a line goes
  // on the next page when its texts would reach the table's foot rule.
  // Each line's height is its own, wherever it stands.
  // (Laid where the first goes on, inside the printable area, and taken
  // from there.)
  std::vector<LaidLine> shapes;
  for (const SlipLine& line : data.lines) {
    LaidLine shape = layLine(line, 5, m);
    shape.lastRow -= 5;
    shape.bottom -= 5;
    shapes.push_back(std::move(shape));
  }
  const auto paginate = [&](double first) {
    std::vector<std::vector<double>> rows(1);  // each page's rows of its lines
    double row = first;
    for (const LaidLine& shape : shapes) {
      if (row + shape.bottom > kLinesFoot + 1e-9 && !rows.back().empty()) {
        rows.emplace_back();
        row = first;
      }
      rows.back().push_back(row);
      row += shape.lastRow + step;
    }
    return rows;
  };

  // The head's two bands, each set within the room it is given below its
  // rule: a band takes the height it needs while its room lasts and moves
  // what stands below it. `level` is how far (in points) a band's texts may
  // be set below their sizes.
  const auto bandTexts = [&](Band band, double offset, double level) {
    std::vector<kit::print::BlockText> texts;
    for (const Entry& e : table) {
      if (e.band != band) continue;
      const kit::print::Font font = slipFont(e.font);
      texts.push_back({e.fixed + fieldText(e.field, data, totals), font, placeOf(e, e.row + offset),
                       std::max(kit::print::kSmallestPoints, font.points - level)});
    }
    return texts;
  };
  const auto above = [](Band band) { return (band == Band::Heading ? kHeadingRule : kTeacherRule) - kGap; };
  const auto fitBand = [&](Band band, double offset, double level, double room) {
    return kit::print::fitBlock(m, bandTexts(band, offset, level), above(band) + offset + room);
  };
  const auto moves = [&](Band band, double offset, const kit::print::Block& block) {
    return std::max(0.0, block.foot - (above(band) + offset));
  };
  // The room each band needs with its texts at most a level of half points
  // below their sizes, from none down to the smallest size.
  constexpr double kLevelStep = 0.5;
  std::array<std::vector<double>, 2> need;  // heading, teacher: by level
  for (int k = 0; k < 2; ++k) {
    const Band band = k == 0 ? Band::Heading : Band::Teacher;
    double deepest = 0;
    for (const Entry& e : table) {
      if (e.band == band) deepest = std::max(deepest, slipFont(e.font).points - kit::print::kSmallestPoints);
    }
    for (int l = 0; l <= int(std::lround(deepest / kLevelStep)); ++l) {
      need[size_t(k)].push_back(moves(band, 0, fitBand(band, 0, l * kLevelStep, 0)));
    }
  }
  // The room shared between the bands: both start as small as they can be
  // set; then the band whose texts stand further below their sizes takes
  // back half a point, the teacher's first when they stand as far, while
  // the room holds both. A band stays set smaller only where the room has
  // nothing for it that the other band does not need as much.
  std::vector<kit::print::Fitted> fitted(table.size());
  const auto fitHead = [&](double room) {
    std::array<int, 2> level{int(need[0].size()) - 1, int(need[1].size()) - 1};
    std::array<bool, 2> done{false, false};
    while (!done[0] || !done[1]) {
      size_t k = 1;  // the teacher's band
      if (done[1] || (!done[0] && level[0] > level[1])) k = 0;
      const size_t other = 1 - k;
      if (level[k] == 0 || need[k][size_t(level[k] - 1)] + need[other][size_t(level[other])] > room + 1e-9) {
        done[k] = true;
      } else {
        --level[k];
      }
    }
    // The heading takes the room the teacher's band leaves it at its
    // level; the teacher's band what the heading leaves.
    Head head;
    const kit::print::Block heading =
        fitBand(Band::Heading, 0, level[0] * kLevelStep, std::max(0.0, room - need[1][size_t(level[1])]));
    head.headingShift = moves(Band::Heading, 0, heading);
    const kit::print::Block teacher = fitBand(Band::Teacher, head.headingShift, level[1] * kLevelStep,
                                              std::max(0.0, room - head.headingShift));
    head.teacherShift = moves(Band::Teacher, head.headingShift, teacher);
    size_t h = 0, t = 0;
    for (size_t i = 0; i < table.size(); ++i) {
      if (table[i].band == Band::Heading) fitted[i] = heading.texts[h++];
      if (table[i].band == Band::Teacher) fitted[i] = teacher.texts[t++];
    }
    return head;
  };
  // The room the table leaves the head: how far its lines can move down and
  // still go on as many pages as they take with the head at its least.
  const size_t pageCount = paginate(5 + need[0].back() + need[1].back()).size();
  double room = 0;
  for (double more = kLinesFoot - 5, less = 0; more - less > 1e-3;) {
    const double at = (more + less) / 2;
    (paginate(5 + at).size() <= pageCount ? less : more) = at;
    room = less;
  }
  const Head head = fitHead(room);
  const double headingShift = head.headingShift, teacherShift = head.teacherShift;
  // How far an entry's row moves with the bands above it.
  const auto moved = [&](double row) {
    if (row < kHeadingRule - 1e-9 || row >= kTableFoot - 1e-9) return row;
    return row + headingShift + (row >= kTeacherRule - 1e-9 ? teacherShift : 0);
  };
  std::optional<size_t> netCaption;
  for (size_t i = 0; i < table.size(); ++i) {
    const Entry& e = table[i];
    if (e.kind != Kind::Text || e.band != Band::None) continue;
    const QString text = e.fixed + fieldText(e.field, data, totals);
    kit::print::Place place = placeOf(e, e.field == Field::Signer ? captionRow(m) : moved(e.row));
    fitted[i] = kit::print::fitInPlace(m, text, slipFont(e.font), place);
    if (e.field == Field::NetCaption) netCaption = i;
    const bool total =
        e.field == Field::Remuneration || e.field == Field::Bonus || e.field == Field::Deduction;
    if ((total || e.field == Field::Net) && fitted[i].font.points < kit::print::kSmallestPoints - 1e-9) {
      // A total wider than its place even at the smallest size takes its
      // cell up to the rules; the net the row up to the period's place,
      // "Neto:" moving before it.
      if (total) {
        place.column = e.col + kAmountEnd - kHairline;
        place.width = 2 - 2 * kHairline;
      } else {
        place.width = e.col - kPeriodEnd - m.width(table[*netCaption].fixed, slipFont(F::F3)) - 2 * kGap;
      }
      fitted[i] = kit::print::fitInPlace(m, text, slipFont(e.font), place);
      if (e.field == Field::Net) {
        const double start = e.col - m.width(fitted[i].lines.front().text, fitted[i].font);
        kit::print::Fitted& caption = fitted[*netCaption];
        caption.column = std::min(caption.column, start - kGap);
      }
    }
    if (e.field == Field::Words && fitted[i].lines.size() > 1) {
      // More than one line: centred between the rules above and below.
      const double top = 15.4 + (16.1 - 15.4 - fitted[i].lineHeight * double(fitted[i].lines.size())) / 2;
      for (size_t k = 0; k < fitted[i].lines.size(); ++k) fitted[i].lines[k].row = top + fitted[i].lineHeight * double(k);
    }
  }
  // The signature stands above its caption, within the band between the rule over it and the caption.
  double signerTop = captionRow(m);
  for (size_t i = 0; i < table.size(); ++i) {
    if (table[i].field == Field::Signer && !fitted[i].lines.empty()) {
      // Its letters' top: the line's leading above them is room the signature may take.
      signerTop = fitted[i].top() + kit::print::inkOf(m, fitted[i].lines.front().text, fitted[i].font).top();
    }
  }

  // The lines laid from the row the head leaves them.
  std::vector<std::vector<LaidLine>> linePages;
  size_t next = 0;
  for (const std::vector<double>& rows : paginate(5 + headingShift + teacherShift)) {
    linePages.emplace_back();
    for (double row : rows) linePages.back().push_back(layLine(data.lines[next++], row, m));
  }

  std::vector<std::vector<SlipItem>> pages;
  for (size_t page = 0; page < linePages.size(); ++page) {
    const bool last = page + 1 == linePages.size();
    // The left copy, each item with its block; the right copy is it moved.
    std::vector<std::pair<SlipItem, Block>> left;
    for (size_t i = 0; i < table.size(); ++i) {
      const Entry& e = table[i];
      if (e.block == Block::Totals && !last) continue;
      if (e.kind == Kind::Text) {
        std::vector<SlipItem> lines;
        addLines(lines, fitted[i], e.font, e.align);
        for (SlipItem& l : lines) left.emplace_back(std::move(l), e.block);
        continue;
      }
      SlipItem item;
      item.kind = e.kind;
      item.row = moved(e.row);
      item.col = e.col;
      item.row2 = e.kind == Kind::Logo || e.kind == Kind::Signature ? e.row2 : moved(e.row2);
      item.col2 = e.col2;
      if (e.kind == Kind::Signature) {
        // Above its caption, within the band that the rule over it begins.
        const kit::print::Frame f =
            kit::print::pictureAbove({e.row, e.col, e.col2, e.row2}, signerTop - kGap, 16.1 + kGap);
        item.row = f.row;
        item.col = f.column;
        item.row2 = f.height;
        item.col2 = f.width;
      }
      left.emplace_back(std::move(item), e.block);
    }
    for (const LaidLine& l : linePages[page]) {
      for (const SlipItem& item : l.items) left.emplace_back(item, Block::Body);
    }
    std::vector<SlipItem> items;
    for (const auto& [item, block] : left) items.push_back(item);
    for (const auto& [item, block] : left) {
      if (block == Block::Receipt) continue;
      SlipItem moved = item;
      const double shift = block == Block::Signature ? kRightSignatureShift : kRightCopyShift;
      moved.col += shift;
      // Lines and boxes end further right too; pictures keep their size.
      if (moved.kind == Kind::Line || moved.kind == Kind::VLine || moved.kind == Kind::Box) moved.col2 += shift;
      items.push_back(moved);
    }
    pages.push_back(std::move(items));
  }
  return pages;
}

}  // namespace staff
