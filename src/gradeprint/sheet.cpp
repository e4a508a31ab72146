/*
 * Builds the printed grade sheet of a gradebook sheet as fixed-width text lines placed on numbered
 * lines of pages. Per-level geometry, header lines and row formats are declared once as tables and
 * picked by a key made from the level letter, the grading form and the view. rowLine expands a row
 * format's tokens through field for each GradeRow. For level M by subject, countRows sorts the
 * rows into totals for the closing lines. gradeSheet puts the headings, table header, rows and
 * closing lines together, splits them into pages at lastLine and reports the widest line as the
 * column count.
 */
#include "gradeprint/sheet.h"

#include <QRegularExpression>
#include <algorithm>

#include "grading/absences.h"
#include "grading/examcolumns.h"
#include "grading/graderow.h"
#include "grading/texts.h"

using namespace Qt::StringLiterals;

namespace gradeprint {
namespace {

using grading::GradeRow;
using grading::Hundredths;

// --- The sheet's data, declared once --------------------------------------

struct Geometry {
  // Matched against sheet.levelLetter(); geometryOf checks moduleSheet only for level M, so P and
  // T entries ignore it.
  char16_t level;
  bool moduleSheet;
  // Length of the rule that closes the rows on each page, and the smallest column count gradeSheet
  // reports.
  int width;
  double points;
  const char16_t* title;
  int firstTableLine;
  int firstRowLine;
};

// geometryOf returns the first match. For level M, the module flag picks the 108-wide entry; every
// other M form uses the 166-wide one, whatever its header's dashes.
constexpr Geometry kGeometry[] = {
    {u'P', false, 92, 8, u"Informe de Calificaciones", 9, 13},
    {u'M', true, 108, 7, u"Informe de Calificaciones Parciales", 9, 14},
    {u'M', false, 166, 7, u"Informe de Calificaciones Parciales", 9, 14},
    {u'T', false, 169, 7, u"Instancias Evaluativas de EC/UC", 7, 10},
};

// Table headers: the key is the level and form ("P O" by subject, "P O/" by
// student, "P *" other forms, "M module", "M T", ...), the dashes of the
// rules and the header lines.
struct Header {
  // Compared with the string rowKey builds, so it must match that spelling exactly ("P O/", "M
  // module", "M C", ...).
  const char16_t* key;
  // Length of the rules above and below the header lines. When no Header matches, tableHeader uses
  // the geometry width instead.
  int dashes;
  std::vector<const char16_t*> lines;
};

// A function-local static, built on first use; headerOf scans it in order.
const std::vector<Header>& headers() {
  static const std::vector<Header> list = {
      {u"P O", 92,
       {u"I  Nº de           APELLIDO Y NOMBRE       I     1º         2º                             I",
        u"I DOCUMTO.             DEL ALUMNO          I   ETAPA       ETAPA                           I"}},
      {u"P O/", 92,
       {u"I                                          I     1º         2º                             I",
        u"I          A S I G N A T U R A S           I   ETAPA       ETAPA                           I"}},
      {u"P *", 92,
       {u"I  Nº de           APELLIDO Y NOMBRE       I     1º         2º         3º      APRECIACIÓN I",
        u"I DOCUMTO.             DEL ALUMNO          I  TRIMESTRE  TRIMESTRE  TRIMESTRE      FINAL   I"}},
      {u"P */", 92,
       {u"I                                          I     1º         2º         3º      APRECIACIÓN I",
        u"I          A S I G N A T U R A S           I  TRIMESTRE  TRIMESTRE  TRIMESTRE      FINAL   I"}},
      {u"T", 169,
       {u"I  APELLIDO Y NOMBRE DEL ALUMNO  II.E.1II.E.2II.E.3II.E.4II.E.5II.E.6II.E.7II.E.8IREC.1IREC.2I IEF "
        u"IEXAM.IFEC.APR.ICONDICI             ASISTENCIA DEL ALUMNO           I"}},
      {u"M module", 108,
       {u"I  Nº de                                   I             Calificaciones Anuales             I              I",
        u"I                  APELLIDO Y NOMBRE       I------------------------------------------------I   PROMEDIO   I",
        u"I DOCUMTO.             DEL ALUMNO          I   C1   C2   C3   C4   C5   C6   C7   C8   C9   I              I"}},
      {u"M T", 166,
       {u"I  Nº de                                   I           1er.Trimestre           I           2do.Trimestre           I        3er.Trimestre        I PROM.       CALIF I",
        u"I                  APELLIDO Y NOMBRE       I-----------------------------------------------------------------------------------------------------I 1-2-3 COLOQ       I",
        u"I DOCUMTO.             DEL ALUMNO          I C1 C2 C3 C4 C5 C6 C.OC.  CD PR(1) I C1 C2 C3 C4 C5 C6 C.OC.  CD PR(2) I C1 C2 C3 C4 C5 C6  CD PR(3) I TRIM.       DEFIN I"}},
      {u"M C", 136,
       {u"I  Nº de                                   I         1er.Cuatrimestre          I          2do.Cuatrimestre         I PROM.       CALIF I",
        u"I                  APELLIDO Y NOMBRE       I-----------------------------------------------------------------------I  1-2  COLOQ       I",
        u"I DOCUMTO.             DEL ALUMNO          I C1 C2 C3 C4 C5 C6 C.OC.  CD PR(1) I C1 C2 C3 C4 C5 C6 C.OC.  CD PR(2) I CUAT.       DEFIN I"}},
      {u"M E", 136,
       {u"I  Nº de                                   I             1er.Etapa             I             2da.Etapa             I CALIF       CALIF I",
        u"I                  APELLIDO Y NOMBRE       I-----------------------------------------------------------------------I       COLOQ       I",
        u"I DOCUMTO.             DEL ALUMNO          I C1 C2 C3 C4 C5 C6        CD       I C1 C2 C3 C4 C5 C6        CD       I FINAL DICIE DEFIN I"}},
      {u"M O", 136,
       {u"I  Nº de                                   I             1er.Etapa             I             2da.Etapa             I             CALIF I",
        u"I                  APELLIDO Y NOMBRE       I-----------------------------------------------------------------------I       COLOQ       I",
        u"I DOCUMTO.             DEL ALUMNO          I        Valoracion        CD       I        Valoracion        CD       I       DICIE DEFIN I"}},
      {u"M R", 153,
       {u"I  Nº de                                   I                                Calificaciones Anuales                                  I             CALIF I",
        u"I                  APELLIDO Y NOMBRE       I----------------------------------------------------------------------------------------I PROM. COLOQ       I",
        u"I DOCUMTO.             DEL ALUMNO          I N1 R1 R2 N2 R1 R2 N3 R1 R2 N4 R1 R2 N5 R1 R2 N6 R1 R2 N7 R1 R2 N8 R1 R2 JIS R1 JIS2 R1 I             DEFIN I"}},
      {u"M D", 132,
       {u"I  Nº de                                   I Cal.Disc.1º.Et I     E.A.P.     I Cal.Disc.2º.Et I     E.A.P.     I CALIF       CALIF I",
        u"I                  APELLIDO Y NOMBRE       I-------------------------------------------------------------------I       COLOQ       I",
        u"I DOCUMTO.             DEL ALUMNO          I  1  2  3  4 IA I  1  2  3  4 IA I  5  6  7  8 IA I  5  6  7  8 IA I ANUAL       DEFIN I"}},
      {u"M A", 136,
       {u"I  Nº de                                   I             Calificaciones Anuales                                    I             CALIF I",
        u"I                  APELLIDO Y NOMBRE       I-----------------------------------------------------------------------I PROM. COLOQ       I",
        u"I DOCUMTO.             DEL ALUMNO          I C1 R1 C2 R2 C3 R3 C4 R4 C5 R5 C6 R6 C7 R7 C8 R8  IA  CD               I             DEFIN I"}},
      {u"M U", 136,
       {u"I  Nº de                                   I                          Calificaciones Anuales                        I CALIF             I",
        u"I                  APELLIDO Y NOMBRE       I----------------------------------------------------------------------- I         F.APROB.  I"}},
  };
  return list;
}

// Line 12 of form U by the course year (1 to 3).
constexpr const char16_t* kFormUYear[] = {
    u"I DOCUMTO.             DEL ALUMNO          I    Modulo (1)        Modulo (2)        Modulo (3)        Modulo (8)    I DEFIN             I",
    u"I DOCUMTO.             DEL ALUMNO          I    Modulo (4)        Modulo (5)                          Modulo (8)    I DEFIN             I",
    u"I DOCUMTO.             DEL ALUMNO          I    Modulo (6)        Modulo (7)        Modulo (8)        Modulo (9)    I DEFIN             I",
};

// Row lines as field lists: [text] a literal, _n blanks, eN an element at
// its width, doc the document number, name the name, e1 the first 30
// characters of element 1, g5:N element N as a five-character grade,
// annual and dec the annual and December texts, owed:N the owed mark of eN,
// mg:k and md:k module grade and date k, att the attendance text.
struct RowFormat {
  // Same key spelling as Header::key and rowKey.
  const char16_t* key;
  const char16_t* fields;
};

// A key missing here makes gradeSheet print no rows. Headings, the table header and the closing
// lines are still printed.
constexpr RowFormat kRows[] = {
    {u"P O", u"[I ] doc _2 name [ I] _5 e3 _9 e6 _29 [I]"},
    {u"P O/", u"[I ] e1 _11 [I] _5 e3 _9 e6 _29 [I]"},
    {u"P *", u"[I ] doc _2 name [ I] _5 e3 _9 e4 _9 e5 _11 e6 _5 [I]"},
    {u"P */", u"[I ] e1 _11 [I] _5 e3 _9 e4 _9 e5 _11 e6 _5 [I]"},
    {u"M module", u"[I ] doc _2 name [ I] _3 e3 _3 e4 _3 e5 _3 e6 _3 e7 _3 e8 _3 e11 _3 e12 _3 e13 _3 [I] _5 e10 _4 [I]"},
    {u"M T", u"[I ] doc _2 name [ I ] e3 _1 e4 _1 e5 _1 e6 _1 e7 _1 e8 _1 g5:27 _2 e9 _1 e10 [ I ] e11 _1 e12 _1 e13 _1 "
             u"e14 _1 e15 _1 e16 _1 g5:43 _2 e17 _1 e18 [ I ] e35 _1 e36 _1 e37 _1 e38 _1 e39 _1 e40 _2 e41 _1 e42 "
             u"[ I ] annual _1 dec _1 e25 [ I]"},
    {u"M C", u"[I ] doc _2 name [ I ] e3 _1 e4 _1 e5 _1 e6 _1 e7 _1 e8 _1 g5:27 _2 e9 _1 e10 [ I ] e11 _1 e12 _1 e13 _1 "
             u"e14 _1 e15 _1 e16 _1 g5:43 _2 e17 _1 e18 [ I ] annual _1 dec _1 e25 [ I]"},
    {u"M E", u"[I ] doc _2 name [ I ] e3 _1 e4 _1 e5 _1 e6 _1 e7 _1 e8 _8 e9 _7 [I ] e11 _1 e12 _1 e13 _1 e14 _1 e15 _1 "
             u"e16 _8 e17 _7 [I ] e19 _1 dec _1 e25 [ I]"},
    {u"M O", u"[I ] doc _2 name [ I] _11 e3 _13 e9 _7 [I] _12 e11 _13 e17 _6 [I] _14 e11 _3 [I]"},
    {u"M A", u"[I ] doc _2 name [ I ] e3 _1 e6 _1 e4 _1 e7 _1 e5 _1 e8 _1 e11 _1 e14 _1 e12 _1 e15 _1 e13 _1 e16 _1 e35 "
             u"_1 e38 _1 e36 _1 e39 _2 e37 _2 e9 _15 [I] _2 e19 _2 owed:19 _4 e25 _2 [I]"},
    {u"M R", u"[I ] doc _2 name [ I ] e3 _1 e4 _1 e5 _1 e6 _1 e7 _1 e8 _1 e11 _1 e12 _1 e13 _1 e14 _1 e15 _1 e16 _1 e35 "
             u"_1 e36 _1 e37 _1 e38 _1 e39 _1 e40 _1 e61 _1 e62 _1 e63 _1 e64 _1 e65 _1 e66 _1 e67 _2 e68 _1 e69 _2 e70 "
             u"[ I ] e25 _2 owed:25 _1 e25 [ I]"},
    {u"M D", u"[I ] doc _2 name [ I ] e3 _1 e4 _1 e5 _1 e6 _1 e7 [ I ] e61 _1 e62 _1 e63 _1 e64 _1 e65 [ I ] e11 _1 e12 "
             u"_1 e13 _1 e14 _1 e15 [ I ] e66 _1 e67 _1 e68 _1 e69 _1 e70 [ I ] [ I ] e19 _2 owed:19 _4 e25 [ I]"},
    {u"M U", u"[I ] doc _2 name [ I ] mg:1 _1 md:1 _2 mg:2 _1 md:2 _2 mg:3 _1 md:3 _2 mg:4 _1 md:4 _2 e25 _2 e21 [ I]"},
    {u"T", u"[I ] name [ I ] e3 _2 [I ] e4 _2 [I ] e5 _2 [I ] e6 _2 [I] _2 e8 _2 [I ] e9 _2 [I ] e10 _2 [I ] e11 _2 [I] "
           u"_2 e13 _2 [I ] e14 _2 [I ] e16 _2 [I ] e20 _2 [I] e17 [I] e19 [I] att [I]"},
};

// The texts that count as graded but are no number.
const QStringList& labels() {
  // EQUIV and F.A.T are also in passLabels, so those two texts both count as a value and are kept
  // out of countRows' classification by value.
  static const QStringList list{u"S/CLF"_s, u" RLD "_s, u" LPF "_s, u" RPT "_s, u"EQUIV"_s,
                                u"N/APR"_s, u"ADCUR"_s, u"F.A.T"_s};
  return list;
}
const QStringList& passLabels() {
  // countRows never judges an annual text in this list by its number. Such a row is counted as
  // approved only when numolet is "L"; otherwise it can only fall into the not-graded check.
  static const QStringList list{u"NOOPT"_s, u"EXIMI"_s, u"APROB"_s, u"EQUIV"_s, u"F.A.T"_s};
  return list;
}

// --- Helpers ---------------------------------------------------------------

QString fit(const QString& text, int width) { return text.left(width).leftJustified(width, u' '); }

// Print width of element n. T uses 10 for fechaprob, 7 for condicion and 2 otherwise. M uses 5 for
// elements 10, 18, 19, 20, 25, 30 and 42, 10 for element 21, and 2 otherwise. P always uses 2.
int elementWidth(QChar level, int n) {
  if (level == u'T') {
    if (n == grading::terciario::fechaprob) return 10;
    if (n == grading::terciario::condicion) return 7;
    return 2;
  }
  if (level == u'M') {
    switch (n) {
      case 10: case 18: case 19: case 20: case 25: case 30: case 42: return 5;
      case 21: return 10;
      default: return 2;
    }
  }
  return 2;
}

QString grade5(Hundredths v) { return grading::fixedText(v, 5, 2, grading::kNoGrade5); }

// True for any text in labels() or any positive value; zero, or text whose value is not above
// zero, counts as no value.
bool hasValue(const QString& text) {
  return labels().contains(text) || grading::valueOf(text) > Hundredths();
}

// Examples: level P, form 'O', by student → "P O/"; level P, form 'T' → "P *"; level M module
// sheet → "M module"; level M, form 'C' → "M C". Both the header and the row format are looked up
// by this key.
QString rowKey(const gradebook::Sheet& sheet, bool moduleSheet) {
  const QChar level = sheet.levelLetter();
  const bool byStudent = sheet.view == gradebook::Sheet::ByStudent;
  if (level == u'P') {
    QString key = sheet.form == u'O' ? u"P O"_s : u"P *"_s;
    if (byStudent) key += u'/';
    return key;
  }
  if (level == u'T') return u"T"_s;
  if (moduleSheet) return u"M module"_s;
  return u"M "_s + sheet.form;
}

// Integer of the first two characters of courseText, trimmed ("2 A" → 2). Non-numeric text gives
// 0, which tableHeader skips when adding the form U year line.
int courseYear(const gradebook::Sheet& sheet) { return sheet.courseText.left(2).trimmed().toInt(); }

// An unknown level letter falls through to a default-constructed SheetGeometry.
const SheetGeometry geometryOf(const gradebook::Sheet& sheet, bool moduleSheet) {
  const QChar level = sheet.levelLetter();
  for (const Geometry& g : kGeometry) {
    if (g.level == level && (level != u'M' || g.moduleSheet == moduleSheet)) {
      return SheetGeometry{g.width, g.points, QString::fromUtf16(g.title), g.firstTableLine, g.firstRowLine};
    }
  }
  return {};
}

// The term count that gradeSheet compares with currentTerm. Module sheets have one term; an
// unknown form gives 0, so currentTerm (at least 1) is never below it and the full totals print.
int termCount(const gradebook::Sheet& sheet, bool moduleSheet) {
  if (moduleSheet) return 1;
  switch (sheet.form.unicode()) {
    case u'T': return 3;
    case u'C': case u'E': case u'O': return 2;
    case u'A': case u'R': case u'D': case u'U': return 1;
    default: return 0;
  }
}

// Tokens are tested in order, and the general 'e' prefix comes last, so "e1" is caught by its own
// branch first. "_n" gives n spaces; an unknown token gives an empty text.
QString field(const QString& token, const gradebook::Sheet& sheet, const GradeRow& row, const SheetInputs& in) {
  const QChar level = sheet.levelLetter();
  if (token.startsWith(u'_')) return QString(token.mid(1).toInt(), u' ');
  if (token == u"doc") return fit(row.text(grading::element::key).left(8), 8);
  if (token == u"name") {
    const QString e1 = row.text(grading::element::name);
    // By subject, the first character of the name element is skipped before the 30 characters are
    // taken; otherwise they are taken from the start.
    return fit(sheet.view == gradebook::Sheet::BySubject ? e1.mid(1, 30) : e1.left(30), 30);
  }
  if (token == u"e1") return fit(row.text(grading::element::name).left(30), 30);
  if (token.startsWith(u"g5:")) return grade5(row.value(token.mid(3).toInt()));
  // The annual text prints only when every period text (two, or three for form T) has a value by
  // hasValue; otherwise the no-grade text prints.
  if (token == u"annual") {
    std::vector<int> periods{grading::medio::periodText1, grading::medio::periodText2};
    if (sheet.form == u'T') periods.push_back(grading::medio::periodText3);
    for (int p : periods) {
      if (!hasValue(row.text(p))) return grading::kNoGrade5.toString();
    }
    return fit(row.text(grading::medio::annualText), 5);
  }
  // Gathers the "referencia" of each plan and added row and passes them, with the row's exam
  // columns and the sheet's modality, to RETCAL; the result is cut or padded to five characters.
  if (token == u"dec") {
    QStringList plan, added;
    for (const auto& r : sheet.plan) plan << r.value(u"referencia"_s).toString();
    for (const auto& r : sheet.added) added << r.value(u"referencia"_s).toString();
    const grading::ExamColumnRow exam = grading::ExamColumnRow::fromRow(row, sheet.form);
    return fit(grading::RETCAL(in.ctx, in.C_LECTIVO, exam, true, grading::modalityFrom(sheet.modality), plan, added), 5);
  }
  // Blank when the element's value reaches in.ctx.NAP; otherwise five underscores, left to be
  // filled in by hand.
  if (token.startsWith(u"owed:")) {
    return row.value(token.mid(5).toInt()) >= in.ctx.NAP ? QString(5, u' ') : u"_____"_s;
  }
  // Element 52 holds the module grades in five-character slots: k = 3 reads characters 10 to 14.
  if (token.startsWith(u"mg:")) {
    const int k = token.mid(3).toInt();
    return fit(row.text(52).mid(5 * k - 5, 5), 5);
  }
  // Element 53 holds the module dates in ten-character slots: k = 2 reads characters 10 to 19.
  if (token.startsWith(u"md:")) {
    const int k = token.mid(3).toInt();
    return fit(row.text(53).mid(10 * k - 10, 10), 10);
  }
  if (token == u"att") {
    return grading::TIPOS_DE_ASISTENCIA(in.ctx.CODI_COLEGIO, row.at(grading::terciario::asiste).toInt());
  }
  if (token.startsWith(u'e')) {
    const int n = token.mid(1).toInt();
    // fit truncates or pads the element to its width, so every row of a form lines up in the same
    // columns.
    return fit(row.text(n), elementWidth(level, n));
  }
  return QString();
}

// Bracketed text becomes one token, '[' plus its inner text with spaces kept, so rowLine copies it
// literally. Every other word is a field token. Example: "[ I ] e3 _1" → "[ I ", "e3", "_1".
QStringList tokens(const QString& fields) {
  static const QRegularExpression re(u"\\[([^\\]]*)\\]|(\\S+)"_s);
  QStringList out;
  for (auto it = re.globalMatch(fields); it.hasNext();) {
    const auto m = it.next();
    out << (m.capturedStart(1) >= 0 ? u"["_s + m.captured(1) : m.captured(2));
  }
  return out;
}

const Header* headerOf(const QString& key) {
  for (const Header& h : headers()) {
    if (QString::fromUtf16(h.key) == key) return &h;
  }
  return nullptr;
}

const RowFormat* rowFormatOf(const QString& key) {
  for (const RowFormat& r : kRows) {
    if (QString::fromUtf16(r.key) == key) return &r;
  }
  return nullptr;
}

// Keeps the smaller half of the spare space on the left: "ABC" in 8 → 2 spaces, ABC, then 3
// spaces.
QString centred(const QString& text, int width) {
  const QString t = text.left(width);
  const int left = int(width - t.size()) / 2;
  return QString(QString(left, u' ') + t).leftJustified(width, u' ');
}

// Right-aligns in two characters; counts above 99 print as "**".
QString count2(int n) { return n > 99 ? u"**"_s : QString::number(n).rightJustified(2, u' '); }

}  // namespace

// Only level M sheets with at least one row qualify, and every row's areaomodu text must start
// with 'M'. An empty sheet is never a module sheet.
bool isModuleSheet(const gradebook::Sheet& sheet) {
  if (sheet.levelLetter() != u'M' || sheet.rows.empty()) return false;
  return std::all_of(sheet.rows.begin(), sheet.rows.end(), [](const GradeRow& r) {
    return r.text(grading::medio::areaomodu).startsWith(u'M');
  });
}

// Returns the first term whose cierre_fin_ date is valid and not before today. Example: past close
// 1 but on or before close 2 → 2. When every close has passed or none is valid, returns 4.
int currentTerm(const gradebook::Sheet& sheet, const QDate& today) {
  for (int t = 1; t <= 3; ++t) {
    const QDate close = sheet.level.value(u"cierre_fin_"_s + QString::number(t)).toDate();
    if (close.isValid() && today <= close) return t;
  }
  return 4;
}

// Each row adds to at most one count, in this order of precedence: approved (numolet "L" or judged
// approved), colloquium, March, then not graded. A row matching none of these adds to no count.
Counts countRows(const gradebook::Sheet& sheet, const SheetInputs& in) {
  Counts counts;
  const bool module = isModuleSheet(sheet);
  const int term = currentTerm(sheet, in.ctx.FECHASIS);
  const QChar form = sheet.form;
  const auto nap = in.ctx.NAP;
  namespace m = grading::medio;
  for (const GradeRow& row : sheet.rows) {
    const QString annual = row.text(m::annualText);
    bool approved = false, colloquium = false, march = false;
    // Steps 1 and 2 classify a module sheet by its grading form too; only
    // its not-graded rule is its own.
    if (QStringLiteral("EORD").contains(form)) {
      if (annual != grading::kNoGrade5 && !passLabels().contains(annual)) {
        if (grading::valueOf(annual) < nap) {
          colloquium = true;
        } else {
          approved = true;
        }
      }
    } else if (form == u'T' || form == u'C') {
      std::vector<int> periods{m::periodText1, m::periodText2};
      if (form == u'T') periods.push_back(m::periodText3);
      // Graded here means numolet is "N", no period text and not the annual text is the no-grade
      // text, and the annual text is no pass label.
      const bool graded = row.text(m::numolet).trimmed() == u"N" &&
                          std::none_of(periods.begin(), periods.end(),
                                       [&](int p) { return row.text(p) == grading::kNoGrade5; }) &&
                          annual != grading::kNoGrade5 && !passLabels().contains(annual);
      if (graded) {
        const int last = form == u'T' ? m::periodText3 : m::periodText2;
        // Failing the last period or the annual sends the row to March when the modality has
        // noredondeo and the annual is below 4 (e.g. 3.50), and to colloquium otherwise.
        const bool failed = grading::valueOf(row.text(last)) < nap || grading::valueOf(annual) < nap;
        if (!failed) {
          approved = true;
        } else if (grading::modalityFrom(sheet.modality).noredondeo &&
                   grading::valueOf(annual) < Hundredths::whole(4)) {
          march = true;
        } else {
          colloquium = true;
        }
      }
    }
    if (row.text(m::numolet).trimmed() == u"L" || approved) {
      ++counts.approved;
    } else if (colloquium) {
      ++counts.colloquium;
    } else if (march) {
      ++counts.march;
    } else {
      // Not graded depends on the sheet. Module sheets check the complement element. T and C check
      // the current term's period text, so term 4, after all closes, never counts. E, O, R and D
      // count only in term 2 with no annual grade. A counts a zero first period.
      bool notGraded = false;
      if (module) {
        notGraded = row.text(m::complement) == grading::kNoGrade5;
      } else if (form == u'T' || form == u'C') {
        const int limit = form == u'T' ? 3 : 2;
        if (term >= 1 && term <= limit) notGraded = row.text(m::periodText[size_t(term - 1)]) == grading::kNoGrade5;
      } else if (QStringLiteral("EORD").contains(form)) {
        notGraded = term == 2 && annual == grading::kNoGrade5;
      } else if (form == u'A') {
        notGraded = row.value(m::periodText1).isZero();
      }
      if (notGraded) ++counts.notGraded;
    }
  }
  return counts;
}

// Lines in order: a rule, the header lines, for form U the line for the course year, and a closing
// rule.
QStringList tableHeader(const gradebook::Sheet& sheet) {
  const bool module = isModuleSheet(sheet);
  const SheetGeometry g = geometryOf(sheet, module);
  const QString key = rowKey(sheet, module);
  const Header* h = headerOf(key);
  const int dashes = h ? h->dashes : g.width;
  QStringList lines{QString(dashes, u'-')};
  if (h) {
    for (const char16_t* l : h->lines) lines << QString::fromUtf16(l);
    if (key == u"M U") {
      const int year = courseYear(sheet);
      if (year >= 1 && year <= 3) lines << QString::fromUtf16(kFormUYear[year - 1]);
    }
  }
  if (sheet.levelLetter() == u'M') {
    while (lines.size() < 4) lines << QString();  // forms without header lines keep the rule on line 13
  }
  lines << QString(dashes, u'-');
  return lines;
}

QString rowLine(const gradebook::Sheet& sheet, const GradeRow& row, const SheetInputs& in) {
  // Recomputes the module test and the key for each row. Without a row format for the key, the
  // line is empty.
  const RowFormat* format = rowFormatOf(rowKey(sheet, isModuleSheet(sheet)));
  if (!format) return QString();
  QString line;
  for (const QString& token : tokens(QString::fromUtf16(format->fields))) {
    line += token.startsWith(u'[') ? token.mid(1) : field(token, sheet, row, in);
  }
  return line;
}

GradeSheet gradeSheet(const gradebook::Sheet& sheet, const SheetInputs& in, int lastLine, double headingStep) {
  GradeSheet out;
  const bool module = isModuleSheet(sheet);
  const QChar level = sheet.levelLetter();
  out.geometry = geometryOf(sheet, module);
  const SheetGeometry& g = out.geometry;
  const bool bySubject = sheet.view == gradebook::Sheet::BySubject;

  std::vector<SheetLine> top;
  const QString teacher = in.teacher.trimmed();
  const QStringList headings{
      u"Establecimiento: "_s + sheet.level.value(u"nomabrevia"_s).toString(),
      u"Docente: "_s + teacher,
      u"Curso  : "_s + sheet.courseText,
      bySubject ? u"Asignatura: "_s + sheet.subject.value(u"nombre"_s).trimmed()
                : u"Apellido y Nombre: "_s + sheet.student.value(u"nombre"_s).trimmed(),
      g.title,
  };
  double row = 1.0;
  for (const QString& heading : headings) {
    top.push_back({true, row, heading});
    row += headingStep;
  }
  const QStringList header = tableHeader(sheet);
  const bool printsRows = rowFormatOf(rowKey(sheet, module)) != nullptr;
  QStringList rows;
  if (printsRows) {
    for (const GradeRow& row : sheet.rows) rows << rowLine(sheet, row, in);
  }

  // The closing lines, from the line after the rule that closes the rows.
  QStringList closing;  // relative to that line; empty texts are empty lines
  // Closing totals are printed only for level M sheets viewed by subject.
  if (level == u'M' && bySubject) {
    const Counts c = countRows(sheet, in);
    const QString indent(module ? 42 : 71, u' ');
    const QString indent2(module ? 14 : 43, u' ');
    // Before the last term only the not-graded count prints. Example: form T, today before close 2
    // → term 2 < 3. A module sheet has one term, so from term 1 on it gets the full totals and the
    // colloquium date line.
    if (currentTerm(sheet, in.ctx.FECHASIS) < termCount(sheet, module)) {
      closing << indent + u"Sin Calificar      : "_s + count2(c.notGraded) + indent;
    } else {
      closing << indent + u"Alumnos Aprobados  : "_s + count2(c.approved) + indent
              << indent + u"Alumnos a Coloquio : "_s + count2(c.colloquium) + indent
              << indent + u"Alumnos a Marzo    : "_s + count2(c.march) + indent
              << indent + u"Sin Calificar      : "_s + count2(c.notGraded) + indent << QString()
              << indent2 + u"Fecha Coloquio: ______/______/______  -  Libro Nº: _______  -  Folio Nº: _______"_s +
                     indent2;
    }
  }
  // Pads to five empty lines after any totals, so the signature rule sits five lines below them.
  // The signature's indent depends on the level and module flag.
  const int counter = int(closing.size());
  const int sign = level == u'P' ? 5 : level == u'T' ? 44 : module ? 13 : 42;
  while (closing.size() < counter + 5) closing << QString();
  closing << QString(sign, u' ') + QString(30, u'-') + QString(20, u' ') + QString(30, u'-');
  closing << QString(sign, u' ') + u"    FIRMA y SELLO RECIBIDO                        "_s + centred(teacher, 30);
  closing << QString();
  closing << u"Fecha de Impresión: "_s + in.date.toString(u"dd-MM-yyyy"_s) + u" - Hora: "_s + in.time;

  // Pages: the headings and the table header on each, rows while they and
  // the closing rule fit, the closing lines after the last row (on a page of
  // their own when they do not fit).
  const QString rule(g.width, u'-');
  // Each page starts with a copy of the headings, then the table header from firstTableLine
  // onward.
  const auto startPage = [&] {
    std::vector<SheetLine> page = top;
    for (int i = 0; i < header.size(); ++i) page.push_back({false, double(g.firstTableLine + i), header[i]});
    return page;
  };
  std::vector<SheetLine> page = startPage();
  int line = g.firstRowLine;
  qsizetype next = 0;
  // Runs at least once, so a sheet without rows still gets a page with its header and closing
  // rule. Rows are placed only while the line after them is free for the rule. Example:
  // firstRowLine 13, lastLine 20 → rows on 13 to 19, rule on 20.
  do {
    while (next < rows.size() && line + 1 <= lastLine) page.push_back({false, double(line++), rows[next++]});
    page.push_back({false, double(line++), rule});
    if (next < rows.size()) {
      out.pages.push_back(std::move(page));
      page = startPage();
      line = g.firstRowLine;
    }
  } while (next < rows.size());
  // The closing lines need line to line + size − 1. When they overflow, they go on a new page with
  // only the headings, starting at firstTableLine.
  if (line + int(closing.size()) - 1 > lastLine) {
    out.pages.push_back(std::move(page));
    page = top;
    line = g.firstTableLine;
  }
  for (const QString& text : closing) {
    // Empty closing texts add no SheetLine but still move down one line.
    if (!text.isEmpty()) page.push_back({false, double(line), text});
    ++line;
  }
  out.pages.push_back(std::move(page));

  // At least the geometry width, widened to the longest non-heading line on any page.
  out.columns = g.width;
  for (const auto& p : out.pages) {
    for (const SheetLine& l : p) {
      if (!l.heading) out.columns = std::max(out.columns, int(l.text.size()));
    }
  }
  return out;
}

}  // namespace gradeprint
