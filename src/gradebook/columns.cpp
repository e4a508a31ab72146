/*
 * Builds the grid columns of a gradebook sheet. sheetLayout picks a list of column definitions
 * (Def) by level letter, view, grading form and the course's `forma_calificacion`, and puts a name
 * column first except at level I. Each Def becomes a grid column through CARGACOL_P. Its text
 * comes from one Cells object that all columns share, and its colour is fixed, level-ruled
 * (COLORCOLU or primaryColour) or left to the grid. Grade columns also get a number function for
 * spreadsheets. Columns read `sheet.rows` and `sheet` by reference, so the sheet must outlive the
 * returned layout.
 */
#include "gradebook/columns.h"

#include <array>
#include <map>

#include "gradebook/sheet.h"
#include "grading/absences.h"
#include "grading/examcolumns.h"
#include "grading/texts.h"

namespace gradebook {

using grading::GradeRow;
using grading::Hundredths;

// Red for the failing labels or a value above 0 and below 4; green from 4 up to just below
// ctx.NAP; blue for everything else, including 0 and values at or above NAP. If NAP is 4 or less
// the green band is empty. A text valued 3.50 is red, and 4.00 is green when NAP is 6.
QColor COLORCOLU(const QString& text, const grading::Context& ctx) {
  static const QStringList kFailing{QStringLiteral(" RLD "), QStringLiteral(" LPF "), QStringLiteral(" RPT "),
                                    QStringLiteral("N/APR")};
  const Hundredths value = grading::valueOf(text);
  if (kFailing.contains(text) || (value > Hundredths() && value < Hundredths::whole(4))) return kRed;
  if (value >= Hundredths::whole(4) && value < ctx.NAP) return kGreen;
  return kBlue;
}

namespace {

// The primary valuation scale: "NS" and "AC" fail, the "S" marks pass.
QColor primaryColour(const QString& text) {
  // "NS" is tested before the "S" prefix. Any other text, the empty text included, is blue.
  if (text == u"NS" || text == u"AC") return kRed;
  if (text.startsWith(u'S')) return kGreen;
  return kBlue;
}

}  // namespace

// Alignment 2 centres the column and any other value left-aligns it. `rows` is captured by
// reference and `ctx` by copy.
kit::gui::Column CARGACOL_P(QChar kind, const grading::GradeRows& rows,
                            std::function<QString(const GradeRow&)> value, int colourElement,
                            const QString& header, int width, int alignment, const QColor& fixed,
                            const grading::Context& ctx) {
  kit::gui::Column c;
  c.header = header;
  c.width = width;
  c.align = (alignment == 2 ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter;
  c.text = [&rows, value = std::move(value)](int r) {
    // Rows outside the list give an empty text rather than an out-of-range access.
    return r >= 0 && r < int(rows.size()) ? value(rows[size_t(r)]) : QString();
  };
  // The background is always white, whatever the colour rule.
  c.background = [](int) { return QColor(Qt::white); };
  if (fixed.isValid()) {
    // A valid fixed colour takes precedence over the kind. A kind other than P or M with no fixed
    // colour leaves `color` unset.
    c.color = [fixed](int) { return fixed; };
  } else if (kind == u'P' || kind == u'M') {
    c.color = [&rows, kind, colourElement, ctx](int r) {
      // An out-of-range row gives an invalid QColor.
      if (r < 0 || r >= int(rows.size())) return QColor();
      // The colour is judged on the text of `colourElement`, which may differ from the element the
      // column shows.
      const QString text = rows[size_t(r)].text(colourElement);
      return kind == u'P' ? primaryColour(text) : COLORCOLU(text, ctx);
    };
  }
  return c;
}

namespace {

// What a column shows of a grade row.
enum class Show {
  Element,     // the element's text
  Chars,       // characters from..to of the element
  Name,        // the name column: element 1, or its characters 2-31 by subject
  Conduct,     // C_COND of the element
  Grade5,      // a number as a five-character grade ("--.--" for 0)
  Bimester,    // a bimester average held ten times over, with one decimal
  BookFolio,   // "Libro: 12345-Folio: 678"
  Retcal,      // the December (element 1) or later (element 0) exam column
  Retcala,     // the same for grading form A
  Attendance,  // the tertiary attendance option of the element
};

// Its text colour: the grid's, fixed navy or red, or by the level's rule
// applied to an element (its own unless another is named).
enum class Paint { Default, Navy, Red, Own, By };

// What the column's cells are: texts (names, dates, remarks, conduct marks)
// or grades, which a spreadsheet holds as numbers where they show one.
enum class Holds { Text, Grades };

// A header that reads otherwise when the level row marks real grades
// (`notareal`) or the school grades by learning outcomes (`CPZ`).
enum class Alt { None, NotaReal, Cpz };

// `from` and `to` are 1-based inclusive character positions, used only by Show::Chars.
// `colourElement` is used only with Paint::By. `altHeader` replaces `header` only when `alt`'s
// condition holds.
struct Def {
  QString header;
  int width;
  bool left;
  Show show;
  int element = 0;
  Paint paint = Paint::Own;
  int colourElement = 0;
  int from = 0, to = 0;
  QString altHeader = {};
  Alt alt = Alt::None;
  Holds holds = Holds::Text;
};

using Defs = std::vector<Def>;

// Marks a definition as holding grades, so its column also gets a spreadsheet number function.
Def grades(Def d) {
  d.holds = Holds::Grades;
  return d;
}
// Centred, coloured by the level rule on its own element, 25 wide unless given.
Def grade(const QString& header, int element, int width = 25) {
  return grades({header, width, false, Show::Element, element});
}
Def navy(const QString& header, Show show, int element, int width, bool left = false) {
  return {header, width, left, show, element, Paint::Navy};
}
Def text400(const QString& header, int element) { return navy(header, Show::Element, element, 400, true); }
Def text300(const QString& header, int element) { return navy(header, Show::Element, element, 300, true); }
// The same column as a grade, under the valuation form's name.
Def valuation(const QString& header, int element, int width) { return grade(header, element, width); }
// A grade column in navy.
Def navyGrade(const QString& header, Show show, int element, int width) {
  return grades(navy(header, show, element, width));
}

// Five partial grades and the sixth ("C6", or "IN" with real grades).
Defs partials(int first) {
  Defs d;
  // With first = 3, C1 to C5 show elements 3 to 7, and C6 shows element 8.
  for (int k = 0; k < 5; ++k) d.push_back(grade(u'C' + QString::number(k + 1), first + k));
  Def sixth = grade(QStringLiteral("C6"), first + 5);
  sixth.altHeader = QStringLiteral("IN");
  sixth.alt = Alt::NotaReal;
  d.push_back(sixth);
  return d;
}

// Concatenation that leaves `b` untouched and returns a changed copy of `a`, so the static lists
// can be built as sums.
Defs operator+(Defs a, const Defs& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Element 21 is the date the medio row fills from `fechaexa`.
const Def kApproval55 = navy(QStringLiteral("F.Aprob."), Show::Element, 21, 55);
const Def kApproval65 = navy(QStringLiteral("F.Aprob."), Show::Element, 21, 65);
const Def kBookFolio = navy(QStringLiteral("Libro y Folio Coloquio"), Show::BookFolio, 34, 130);
const Def kFinal = navyGrade(QStringLiteral("C.Df."), Show::Element, 25, 45);

// Level I: by subject the learning text first, by student its knowledge field.
const Defs& inicialBySubject() {
  static const Defs d{
      navy(QStringLiteral("Aprendizajes"), Show::Element, 5, 300, true),
      {QStringLiteral("Apellido y Nombre"), 150, false, Show::Chars, 1, Paint::Red, 0, 2, 31},
      {QStringLiteral("1º Cuatrimestre"), 300, true, Show::Element, 3, Paint::Default},
      {QStringLiteral("2º Cuatrimestre"), 300, true, Show::Element, 4, Paint::Default},
  };
  return d;
}
const Defs& inicialByStudent() {
  static const Defs d{
      {QStringLiteral("C.Conocimiento"), 90, false, Show::Element, 9, Paint::Red},
      navy(QStringLiteral("Aprendizajes"), Show::Element, 5, 300, true),
      {QStringLiteral("1º Cuatrimestre"), 300, true, Show::Element, 3, Paint::Default},
      {QStringLiteral("2º Cuatrimestre"), 300, true, Show::Element, 4, Paint::Default},
  };
  return d;
}

// The valuation form's columns, levels P and M alike: the stage texts and
// PPI of each stage, its valuation, the final synthesis and valuation. The
// elements differ by level; `texts` lists them in column order, `marks` the
// three valuations.
Defs valuationSet(const std::array<int, 13>& texts, const std::array<int, 3>& marks) {
  // Gives 16 columns: six stage-1 texts and their valuation, then six stage-2 texts, the synthesis
  // and their valuation, then the final valuation. texts[0..5] belong to stage 1, texts[6..11] to
  // stage 2, and texts[12] is the synthesis.
  static const char16_t* const kStage[] = {u"Contenidos priorizados", u"Aprendizajes trabajados", u"Logrados",
                                           u"En Proceso", u"Pendientes", u"PPI"};
  Defs d;
  for (int stage = 0; stage < 2; ++stage) {
    const QString suffix = stage == 0 ? QStringLiteral(" (1E)") : QStringLiteral(" (2E)");
    for (int k = 0; k < 6; ++k) d.push_back(text300(QString::fromUtf16(kStage[k]) + suffix, texts[size_t(stage * 6 + k)]));
    if (stage == 1) d.push_back(text300(QStringLiteral("Síntesis Final"), texts[12]));
    d.push_back(valuation(u"Valoración" + suffix, marks[size_t(stage)], 80));
  }
  d.push_back(valuation(QStringLiteral("Valoración Final"), marks[2], 100));
  return d;
}

const Defs& primarioValuation() {
  // Level P: elements 11 to 15 and 53 are rasgos_1 to rasgos_5 and ppi_texto_1 of the first stage.
  // The marks 3, 4 and 6 are `e_1`, `e_2` and `definitiva`.
  static const Defs d = valuationSet({11, 12, 13, 14, 15, 53, 16, 17, 18, 19, 20, 55, 56}, {3, 4, 6});
  return d;
}
const Defs& primarioGrades() {
  static const Defs d{grade(QStringLiteral("1T"), 3, 90), grade(QStringLiteral("2T"), 4, 90),
                      grade(QStringLiteral("3T"), 5, 90), grade(QStringLiteral("AF"), 6, 90),
                      grade(QStringLiteral("RC"), 8, 90)};
  return d;
}

const Defs& medioA() {
  // Each partial grade C is followed by its recovery R. IA is narrower, at 35. The Coloq and Marzo
  // columns take the December and later exam texts from RETCALA.
  static const Defs d{
      grade(QStringLiteral("C1"), 3),  grade(QStringLiteral("R1"), 6),  grade(QStringLiteral("C2"), 4),
      grade(QStringLiteral("R2"), 7),  grade(QStringLiteral("C3"), 5),  grade(QStringLiteral("R3"), 8),
      grade(QStringLiteral("C4"), 11), grade(QStringLiteral("R4"), 14), grade(QStringLiteral("C5"), 12),
      grade(QStringLiteral("R5"), 15), grade(QStringLiteral("C6"), 13), grade(QStringLiteral("R6"), 16),
      grade(QStringLiteral("C7"), 35), grade(QStringLiteral("R7"), 38), grade(QStringLiteral("C8"), 36),
      grade(QStringLiteral("R8"), 39), grade(QStringLiteral("IA"), 37, 35),
      navy(QStringLiteral("Cd.1"), Show::Conduct, 9, 40),
      navyGrade(QStringLiteral("Prom."), Show::Element, 19, 45),
      navyGrade(QStringLiteral("Coloq"), Show::Retcala, 1, 45),
      navyGrade(QStringLiteral("Marzo"), Show::Retcala, 0, 45),
      kFinal,
      kApproval65,
      text400(QStringLiteral("Rasgos/Conductas Valorativas"), 44),
  };
  return d;
}

// Grading form U: the modules of each course year.
Defs medioU(int courseYear) {
  // Module numbers by course year. A year not in the map gives no columns at all, so the sheet
  // then shows only the name column.
  static const std::map<int, std::vector<int>> kModules{{1, {1, 2, 3, 8}}, {2, {4, 5, 8}}, {3, {6, 7, 8, 9}}};
  const auto it = kModules.find(courseYear);
  if (it == kModules.end()) return {};
  Defs d;
  // For the k-th module: T is element 2+k, N is characters 5k-4..5k of element 52 coloured by
  // element 10+k, and F is characters 10k-9..10k of element 53 coloured by element 52. For year 2
  // and k = 3 (module 8): T8 is element 5, N8 is characters 11-15, F8 is characters 21-30.
  for (int k = 1; k <= int(it->second.size()); ++k) {
    const QString m = QString::number(it->second[size_t(k - 1)]);
    d.push_back(grade(u'T' + m, 2 + k));
    d.push_back(grades({u'N' + m, 45, false, Show::Chars, 52, Paint::By, 10 + k, 5 * k - 4, 5 * k}));
    d.push_back({u'F' + m, 60, false, Show::Chars, 53, Paint::By, 52, 10 * k - 9, 10 * k});
  }
  d.push_back(kFinal);
  d.push_back(kApproval65);
  return d;
}

const Defs& medioE() {
  // PFinal and PDefin read CFinal and CDefin when the school grades by learning outcomes. ColDic
  // and ColFeb are RETCAL's December and later exam texts.
  static const Defs d = partials(3) + Defs{navy(QStringLiteral("Cd.1"), Show::Conduct, 9, 30)} + partials(11) +
                        Defs{
                            navy(QStringLiteral("Cd.2"), Show::Conduct, 17, 30),
                            grades({QStringLiteral("PFinal"), 45, false, Show::Element, 19, Paint::Own, 0, 0, 0,
                                    QStringLiteral("CFinal"), Alt::Cpz}),
                            navyGrade(QStringLiteral("ColDic"), Show::Retcal, 1, 45),
                            navyGrade(QStringLiteral("ColFeb"), Show::Retcal, 0, 45),
                            grades({QStringLiteral("PDefin"), 45, false, Show::Element, 25, Paint::Navy, 0, 0, 0,
                                    QStringLiteral("CDefin"), Alt::Cpz}),
                            kApproval55,
                            kBookFolio,
                            text400(QStringLiteral("Aprendizajes Logrados 1º Etapa"), 44),
                            text400(QStringLiteral("Aprendizajes Pendientes 1º Etapa"), 52),
                            text400(QStringLiteral("Aprendizajes Logrados 2º Etapa"), 45),
                            text400(QStringLiteral("Aprendizajes Pendientes 2º Etapa"), 53),
                        };
  return d;
}

const Defs& medioO() {
  // Level M: elements 44, 45, 46, 57, 58 and 72 are rasgos_1 to rasgos_5 and ppi_texto_1, so the
  // same valuation layout as level P reads other elements.
  static const Defs d = valuationSet({44, 45, 46, 57, 58, 72, 52, 53, 54, 59, 60, 74, 75}, {10, 18, 25}) +
                        Defs{navy(QStringLiteral("F.Aprob."), Show::Element, 21, 75), kBookFolio};
  return d;
}

const Defs& medioB() {
  static const Defs d = [] {
    Defs out;
    const int texts[] = {44, 45, 46, 52};
    for (int k = 1; k <= 4; ++k) {
      // Bimester k pairs the text of element 44, 45, 46 or 52 with the average held in element
      // 2+k, that is elements 3 to 6.
      out.push_back(navy(QStringLiteral("Calificaciones Parciales %1º Bimestre").arg(k), Show::Element,
                         texts[k - 1], 200, true));
      out.push_back(grades({QStringLiteral("Prom.%1ºBi").arg(k), 45, false, Show::Bimester, 2 + k}));
    }
    out.push_back(kFinal);
    out.push_back(kApproval65);
    return out;
  }();
  return d;
}

const Defs& medioR() {
  static const Defs d = [] {
    Defs out;
    // Eight instances of a grade and two recoveries, conduct fields after the
    // fourth and the eighth, then the two instances of one recovery.
    const int first[] = {3, 6, 11, 14, 35, 38, 61, 64};
    // Instance i shows first[i] and the two elements after it: E1 shows 3, 4 and 5, and E8 shows
    // 64, 65 and 66. Cd.1 follows E4 and Cd.2 follows E8.
    for (int i = 0; i < 8; ++i) {
      const QString e = u'E' + QString::number(i + 1);
      out.push_back(grade(e + u"-N", first[i], 35));
      out.push_back(grade(e + u"-R1", first[i] + 1, 35));
      out.push_back(grade(e + u"-R2", first[i] + 2, 35));
      if (i == 3) out.push_back(navy(QStringLiteral("Cd.1"), Show::Conduct, 9, 30));
      if (i == 7) out.push_back(navy(QStringLiteral("Cd.2"), Show::Conduct, 17, 30));
    }
    out.push_back(grade(QStringLiteral("JIS1-N"), 67, 35));
    out.push_back(grade(QStringLiteral("JIS1-R"), 68, 35));
    out.push_back(grade(QStringLiteral("JIS2-N"), 69, 35));
    out.push_back(grade(QStringLiteral("JIS2-R"), 70, 35));
    out.push_back(grade(QStringLiteral("P.FINAL"), 25, 35));
    out.push_back(kApproval65);
    return out;
  }();
  return d;
}

const Defs& medioD() {
  static const Defs d = [] {
    Defs out;
    // One block is four discipline grades with their area grade, then four EAP grades with their
    // aggregate. block(3, 61, 1) covers elements 3-7 and 61-65. block(11, 66, 5) covers 11-15 and
    // 66-70.
    auto block = [&out](int disciplines, int eap, int firstNumber) {
      for (int k = 0; k < 4; ++k)
        out.push_back(grade(QStringLiteral("CD-%1").arg(firstNumber + k), disciplines + k, 35));
      out.push_back(grade(QStringLiteral("AREAL"), disciplines + 4, 35));
      for (int k = 0; k < 4; ++k) out.push_back(grade(QStringLiteral("EAP-%1").arg(firstNumber + k), eap + k, 35));
      out.push_back(grade(QStringLiteral("EAP-A"), eap + 4, 35));
    };
    block(3, 61, 1);
    block(11, 66, 5);
    out.push_back(grade(QStringLiteral("C.FINAL"), 25, 35));
    out.push_back(kApproval65);
    return out;
  }();
  return d;
}

// A five-character grade from the element's number. Elements 27 and 43 are the medio row's `eo_c`
// and `eo_c2`.
Def otherSchool(const QString& header, int element) { return navyGrade(header, Show::Grade5, element, 35); }

// All four lists are built once. Form T adds a third period and the second period's other-school
// grade; every other form gets two periods.
const Defs& medioGeneral(bool formT) {
  static const Defs head = partials(3) + Defs{otherSchool(QStringLiteral("OCol.1T"), 27),
                                              grade(QStringLiteral("Pr(1)"), 10, 45),
                                              navy(QStringLiteral("Cd.1"), Show::Conduct, 9, 30)} +
                           partials(11);
  static const Defs tail{
      navyGrade(QStringLiteral("Coloq"), Show::Retcal, 1, 45),
      navyGrade(QStringLiteral("Marzo"), Show::Retcal, 0, 45),
      kFinal,
      kApproval55,
      kBookFolio,
      text400(QStringLiteral("Rasgos/Conductas Valorativas 1ºTrimestre"), 44),
      text400(QStringLiteral("Rasgos/Conductas Valorativas 2ºTrimestre"), 45),
      text400(QStringLiteral("Rasgos/Conductas Valorativas 3ºTrimestre"), 46),
  };
  static const Defs threePeriods =
      head +
      Defs{otherSchool(QStringLiteral("OCol.2T"), 43), grade(QStringLiteral("Pr(2)"), 18, 45),
           navy(QStringLiteral("Cd.2"), Show::Conduct, 17, 30)} +
      partials(35) +
      Defs{grade(QStringLiteral("Pr(3)"), 42, 45), navy(QStringLiteral("Cd.3"), Show::Conduct, 41, 30),
           grade(QStringLiteral("Prom."), 19, 45)} +
      tail;
  static const Defs twoPeriods = head +
                                 Defs{grade(QStringLiteral("Pr(2)"), 18, 45),
                                      navy(QStringLiteral("Cd.2"), Show::Conduct, 17, 30),
                                      grade(QStringLiteral("Prom."), 19, 45)} +
                                 tail;
  return formT ? threePeriods : twoPeriods;
}

// A tertiary mark in the grid's own colour.
Def mark(const QString& header, int element, int width = 25) {
  return grades({header, width, false, Show::Element, element, Paint::Default});
}

const Defs& terciario() {
  static const Defs d{
      mark(QStringLiteral("I1"), 3),
      mark(QStringLiteral("I2"), 4),
      mark(QStringLiteral("I3"), 5),
      mark(QStringLiteral("I4"), 6),
      mark(QStringLiteral("I5"), 8),
      mark(QStringLiteral("I6"), 9),
      mark(QStringLiteral("I7"), 10),
      mark(QStringLiteral("I8"), 11),
      mark(QStringLiteral("Recu-1"), 13, 35),
      mark(QStringLiteral("Recu-2"), 14, 35),
      mark(QStringLiteral("I.E.F."), 16, 35),
      mark(QStringLiteral("Ex.Final"), 20, 35),
      navy(QStringLiteral("Fec.Aprob."), Show::Element, 17, 40),
      navy(QStringLiteral("Condición"), Show::Element, 19, 40),
      navy(QStringLiteral("Ausentismo del Alumno"), Show::Attendance, 15, 300),
  };
  return d;
}

// The cell texts of the columns that compute theirs.
struct Cells {
  const Sheet& sheet;
  grading::Context ctx;
  int schoolYear;
  grading::Modality modality;
  QStringList planReferences, addedReferences;

  QString text(const Def& d, const GradeRow& row) const {
    switch (d.show) {
      case Show::Element: return row.text(d.element);
      // `from` is 1-based, so from 5 to 10 takes mid(4, 6).
      case Show::Chars: return row.text(d.element).mid(d.from - 1, d.to - d.from + 1);
      case Show::Name:
        return sheet.view == Sheet::ByStudent ? row.text(grading::element::name)
                                              : row.text(grading::element::name).mid(1, 30);
      case Show::Conduct: return grading::C_COND(row.text(d.element));
      case Show::Grade5: return grading::gradeText5(row.value(d.element));
      case Show::Bimester:
        // The value is held ten times over. A stored 75.00 is 7500 hundredths; rounded division by
        // 10 gives 750 hundredths, that is 7.50, which is shown with one decimal.
        return grading::fixedText(Hundredths::raw(grading::divideRounded(row.value(d.element).hundredths(), 10)),
                                  3, 1, u"0.0");
      case Show::BookFolio: {
        const QString book = row.text(d.element);
        // A blank book field gives an empty cell instead of the labels. Otherwise characters 1-5
        // are the book and 6-8 are the folio.
        if (book.trimmed().isEmpty()) return QString();
        return u"Libro: " + book.mid(0, 5) + u"-Folio: " + book.mid(5, 3);
      }
      case Show::Retcal:
        // Element 1 selects the December column and any other element the later one. The exam row
        // is rebuilt from the grade row under the sheet's form.
        return grading::RETCAL(ctx, schoolYear, grading::ExamColumnRow::fromRow(row, sheet.form), d.element == 1,
                               modality, planReferences, addedReferences);
      case Show::Retcala:
        return grading::RETCALA(ctx, schoolYear, grading::ExamColumnRow::fromRow(row, sheet.form), d.element == 1);
      case Show::Attendance:
        // Only the whole part of the element's value is passed, along with the school's code.
        return grading::TIPOS_DE_ASISTENCIA(ctx.CODI_COLEGIO, int(row.value(d.element).wholePart()));
    }
    return {};
  }
};

// A grade cell in a spreadsheet: the number it shows; none for a word, a
// label or "--", and for a situation code (86 to 99), which is no grade.
std::optional<kit::office::Number> gradeNumber(const QString& text) {
  // Text that does not parse as a decimal gives no number. Text that does parse is still dropped
  // when its value is a situation code.
  const std::optional<kit::office::Number> n = kit::office::decimalNumber(text);
  if (n && grading::isCode(grading::valueOf(text))) return std::nullopt;
  return n;
}

// The `referencia` of each record, in list order.
QStringList references(const kit::db::Records& list) {
  QStringList out;
  for (const kit::db::Record& r : list) out << r.value(QStringLiteral("referencia")).toString();
  return out;
}

}  // namespace

SheetLayout sheetLayout(const Sheet& sheet, const grading::Context& ctx, int schoolYear) {
  const QChar level = sheet.levelLetter();
  const QChar form = sheet.form;
  const bool bySubject = sheet.view == Sheet::BySubject;
  const QString courseForm = sheet.course.value(QStringLiteral("forma_calificacion")).trimmed();

  SheetLayout layout;
  Defs defs;
  QChar rule;  // the colour rule of the "by" columns
  const Def nameColumn{bySubject ? QStringLiteral("Apellido y Nombre Alumno") : QStringLiteral("Asignatura"),
                       level == u'P' ? 350 : 180, true, Show::Name, 1, Paint::Navy};
  switch (level.unicode()) {
    case u'I':
      defs = bySubject ? inicialBySubject() : inicialByStudent();
      layout.frozen = 2;
      layout.rowHeight = bySubject ? 47 : 56;
      break;
    case u'P':
      defs = Defs{nameColumn} + (form == u'O' ? primarioValuation() : primarioGrades());
      rule = form == u'O' ? u'M' : u'P';
      layout.rowHeight = form == u'O' ? 53 : 18;
      break;
    case u'M': {
      // The first two characters of the course code, trimmed. "2 B" gives 2; a non-numeric start
      // gives 0, which medioU maps to no columns.
      const int courseYear = sheet.course.value(QStringLiteral("codigo")).toString().left(2).trimmed().toInt();
      const Defs* set = nullptr;
      // Holds medioU's result, which is built per call, so `set` can point to it; `defs` copies
      // the list before `u` goes out of scope.
      Defs u;
      if (form == u'A') set = &medioA();
      else if (form == u'U') set = &(u = medioU(courseYear));
      else if (form == u'E') set = &medioE();
      else if (form == u'O') set = &medioO();
      else if (form == u'B') set = &medioB();
      else if (form == u'R') set = &medioR();
      else if (courseForm == u"D") set = &medioD();
      else set = &medioGeneral(form == u'T');
      defs = Defs{nameColumn} + *set;
      rule = u'M';
      layout.rowHeight = form == u'O' ? 55 : 18;
      break;
    }
    case u'T':
      defs = Defs{nameColumn} + terciario();
      break;
    default:
      return layout;
  }

  // Captured by each column's text function, so it lives as long as any column does.
  auto cells = std::make_shared<Cells>(Cells{sheet, ctx, schoolYear, grading::modalityFrom(sheet.modality),
                                             references(sheet.plan), references(sheet.added)});
  const bool notareal = sheet.level.value(QStringLiteral("notareal")).toBool();
  for (const Def& d : defs) {
    QString header = d.header;
    // An alternative header applies only when the level row marks real grades or the school grades
    // by learning outcomes.
    if ((d.alt == Alt::NotaReal && notareal) || (d.alt == Alt::Cpz && ctx.CPZ)) header = d.altHeader;
    QColor fixed;
    QChar kind = rule;
    int colourElement = d.element;
    // Default clears the rule, Navy and Red fix the colour, Own keeps the level rule on the shown
    // element, and By applies it to another element.
    switch (d.paint) {
      case Paint::Default: kind = QChar(); break;
      case Paint::Navy: fixed = kNavy; break;
      case Paint::Red: fixed = kRed; break;
      case Paint::Own: break;
      case Paint::By: colourElement = d.colourElement; break;
    }
    kit::gui::Column column = CARGACOL_P(
        kind, sheet.rows, [cells, d](const GradeRow& row) { return cells->text(d, row); }, colourElement, header,
        d.width, d.left ? 0 : 2, fixed, ctx);
    // The number function copies the text function, so the spreadsheet number comes from the same
    // cell text the grid shows.
    if (d.holds == Holds::Grades) column.number = [text = column.text](int r) { return gradeNumber(text(r)); };
    layout.columns.push_back(std::move(column));
  }
  return layout;
}

}  // namespace gradebook
