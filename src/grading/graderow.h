#pragma once

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>
#include <optional>
#include <vector>

#include "grading/hundredths.h"

namespace kit::db {
class Query;
}

namespace grading {

// The layouts of a grade row: one per school level, and at the secondary
// level one for numeric subjects (grading form D writes its partial grades
// differently but keeps the same elements) and one for letters and adults.
enum class Layout { Inicial, Primario, Medio, MedioD, MedioLetras, Terciario };

int elementCount(Layout layout);   // 51, 56, 75, 75, 75, 51
int rowIdElement(Layout layout);   // element holding `sql_rowid`: 7, 10, 48, 48, 48, 36
bool isMedio(Layout layout);
// The layout of a row of a course of that level letter; at level M by the
// subject kind (`numolet`) and the grading form. No layout for other levels.
std::optional<Layout> layoutFor(QChar level, const QString& numolet, QChar form);

// Elements every layout shares.
namespace element {
inline constexpr int name = 1;      // sort letter + student's name (by subject), or subject name (by student)
inline constexpr int listKey = 2;   // student's document number (by subject), or subject key (by student)
inline constexpr int changed = 22;  // changed flag, false when built
inline constexpr int key = 24;      // document number (8) + subject (4) + plan code (15)
inline constexpr int division = 49; // division and shift: characters 16-18 of `curso`
inline constexpr int cursado = 51;  // student status on a by-subject sheet
}  // namespace element

// Level I (kindergarten).
namespace inicial {
inline constexpr int a_1 = 3, a_2 = 4;
inline constexpr int adicional = 5;  // subject row
inline constexpr int area = 6;       // subject row: knowledge field number
inline constexpr int sql_rowid = 7;
inline constexpr int codigo = 8;
inline constexpr int campo = 9;      // knowledge-field name (SACACAMPO of `area`)
}  // namespace inicial

// Level P (primary).
namespace primario {
inline constexpr int e_1 = 3, e_2 = 4, e_3 = 5;
inline constexpr int definitiva = 6;
inline constexpr int digito = 7;  // subject row
inline constexpr int recupera = 8;
inline constexpr int nombre = 9;  // subject row
inline constexpr int sql_rowid = 10;
inline constexpr int rasgos_1 = 11, rasgos_2 = 12, rasgos_3 = 13, rasgos_4 = 14, rasgos_5 = 15;
inline constexpr int rasgos_1pe = 16, rasgos_2pe = 17, rasgos_3pe = 18, rasgos_4pe = 19, rasgos_5pe = 20;
inline constexpr int ppi_1 = 52, ppi_texto_1 = 53, ppi_2 = 54, ppi_texto_2 = 55, sintesis = 56;
}  // namespace primario

// Level T (tertiary); the marks are tertiary texts ("A ", " 7", two blanks).
namespace terciario {
inline constexpr int p1 = 3, p2 = 4, p3 = 5, p4 = 6, p5 = 8, p6 = 9, p7 = 10, p8 = 11;
inline constexpr int recu_1 = 13, recu_2 = 14;
inline constexpr int asiste = 15;     // attendance option 1 to 5, a number
inline constexpr int ief = 16;
inline constexpr int fechaprob = 17;  // date text
inline constexpr int etapa = 18;
inline constexpr int condicion = 19;
inline constexpr int definitiva = 20;
inline constexpr int nombre = 35;     // subject row
inline constexpr int sql_rowid = 36;
}  // namespace terciario

// Level M, numeric subjects (both numeric layouts). Partial grades are
// two-character texts, averages and exam grades five-character texts.
namespace medio {
inline constexpr int e1_1 = 3, e1_2 = 4, e1_3 = 5, e1_4 = 6, e1_5 = 7, e1_6 = 8;
inline constexpr int conduc_1 = 9;
inline constexpr int periodText1 = 10;
inline constexpr int e2_1 = 11, e2_2 = 12, e2_3 = 13, e2_4 = 14, e2_5 = 15, e2_6 = 16;
inline constexpr int conduc_2 = 17;
inline constexpr int periodText2 = 18;
inline constexpr int annualText = 19;
inline constexpr int coloquio = 20;      // December exam grade, five characters
inline constexpr int fechaexa = 21;      // approval date, date text
inline constexpr int aus_colo = 23;      // absent at the December exam, logical
inline constexpr int finalText = 25;
inline constexpr int finalValue = 26;    // the final grade as a number
inline constexpr int eo_c = 27;          // number
inline constexpr int areaomodu = 28;
inline constexpr int notamodu = 29;      // number
inline constexpr int complement = 30;    // February exam grade, five characters
inline constexpr int numolet = 33;
inline constexpr int libfolcol = 34;     // book (1-5) and folio (6-8) of the exam record
inline constexpr int e3_1 = 35, e3_2 = 36, e3_3 = 37, e3_4 = 38, e3_5 = 39, e3_6 = 40;
inline constexpr int conduc_3 = 41;
inline constexpr int periodText3 = 42;
inline constexpr int eo_c2 = 43;         // number
inline constexpr int rasgos_1 = 44, rasgos_2 = 45, rasgos_3 = 46;
inline constexpr int nombre = 47;        // subject row
inline constexpr int sql_rowid = 48;
inline constexpr int c_lectivo = 50;
inline constexpr int rasgos_1pe = 52, rasgos_2pe = 53, rasgos_3pe = 54;
inline constexpr int R343_1 = 55, R343_2 = 56;
inline constexpr int rasgos_4 = 57, rasgos_5 = 58, rasgos_4pe = 59, rasgos_5pe = 60;
inline constexpr int e_1 = 61, e_2 = 62, e_3 = 63, e_4 = 64, e_5 = 65;
inline constexpr int e_6 = 66, e_7 = 67, e_8 = 68, e_9 = 69, e_10 = 70;
inline constexpr int ppi_1 = 71, ppi_texto_1 = 72, ppi_2 = 73, ppi_texto_2 = 74, sintesis = 75;

// The six partial grades, conduct field and average text of each period.
inline constexpr std::array<std::array<int, 6>, 3> partials{{
    {e1_1, e1_2, e1_3, e1_4, e1_5, e1_6},
    {e2_1, e2_2, e2_3, e2_4, e2_5, e2_6},
    {e3_1, e3_2, e3_3, e3_4, e3_5, e3_6},
}};
inline constexpr std::array<int, 3> conduct{conduc_1, conduc_2, conduc_3};
inline constexpr std::array<int, 3> periodText{periodText1, periodText2, periodText3};
}  // namespace medio

// Level M, letters and adults (kinds L, A, U): elements 3-19 and 35-42 hold
// the letter columns; 67-70 the qualitative levels (CICLA texts). Every
// other element is the one of `medio`.
namespace letras {
inline constexpr int l1_1 = 3, l1_2 = 4, l1_3 = 5, r1 = 6, r2 = 7, r3 = 8;
inline constexpr int pl_1 = 10;
inline constexpr int l2_1 = 11, l2_2 = 12, l2_3 = 13, r4 = 14, r5 = 15, r6 = 16;
inline constexpr int pl_2 = 18;
inline constexpr int pf = 19;
inline constexpr int l3_1 = 35, l3_2 = 36, l3_3 = 37, r7 = 38, r8 = 39;
inline constexpr int pl_3 = 42;
inline constexpr int e_7 = 67, e_8 = 68, e_9 = 69, e_10 = 70;
}  // namespace letras

// The in-memory record of one student and one subject: elements numbered
// from 1 in the layout of its level. Grades are held as the texts of the
// stored values; the few numbers (final value, other-school averages,
// module grade, row id, school year) as numbers.
class GradeRow {
 public:
  // A row with the fixed values of its layout (empty texts, zeros, the blank
  // fillers of elements 31-34, the changed flag false); the builder sets the rest.
  explicit GradeRow(Layout layout);

  Layout layout() const { return layout_; }
  int size() const { return int(elements_.size()); }

  const QVariant& at(int n) const;
  void set(int n, const QVariant& value);
  void set(int n, Hundredths value) { set(n, value.toVariant()); }
  QString text(int n) const;       // the element as text (numbers with two decimals)
  Hundredths value(int n) const;   // its numeric value; texts are read as numbers ("--" is 0)
  bool flag(int n) const;

  QString key() const { return text(element::key); }
  QString student() const { return key().mid(0, 8); }   // document number
  QString subject() const { return key().mid(8, 4); }   // kind letter + subject code
  QString plan() const { return key().mid(12, 15); }    // plan code
  qlonglong rowId() const { return at(rowIdElement(layout_)).toLongLong(); }
  bool changed() const { return flag(element::changed); }
  void setChanged(bool changed) { set(element::changed, changed); }

 private:
  Layout layout_;
  std::vector<QVariant> elements_;
};

using GradeRows = std::vector<GradeRow>;

// The stored values of one `medio` row that the grading rules read; also the
// record of an area-list entry (the 26 values of a component, or the 5 of a
// module: conduct field 1, module grade, exam grades and exam date).
struct MedioValues {
  std::array<QString, 3> conduct;                   // conduc_1 .. conduc_3
  std::array<std::array<Hundredths, 6>, 3> grades;  // e1_1 .. e3_6
  std::array<Hundredths, 2> otherSchool;            // eo_c, eo_c2
  Hundredths coloquio;                              // December exam grade
  Hundredths complement;                            // February exam grade
  QString fechaexa;                                 // exam date as "dd-mm-yyyy"
  QString materia;                                  // subject: kind letter + code
  QString areaomodu;                                // blank, or type letter + area subject code
  Hundredths notamodu;                              // module grade
  Hundredths definitiva;                            // stored final

  // From the current row of a query on `medio` (values as stored).
  static MedioValues fromQuery(const kit::db::Query& row);
  // From a numeric grade row (the texts read back as numbers).
  static MedioValues fromRow(const GradeRow& row);
};

// The area lists: three parallel lists with one entry per grade row of a
// sheet that belongs to an area, read by FUNPROME to grade an area subject
// from its components or modules.
struct AreaList {
  QStringList subjects;              // area subject key: "L" + characters 2-4 of `areaomodu`
  QList<QChar> types;                // component type: character 1 of `areaomodu`
  std::vector<MedioValues> values;   // the component or module record

  int size() const { return int(subjects.size()); }
  bool isEmpty() const { return subjects.isEmpty(); }
  // Whether some entry has that subject as its area subject.
  bool names(const QString& subject) const { return subjects.contains(subject); }
  // Appends the entry of a row whose `areaomodu` is not blank; a module
  // (any type but A, R and C) keeps only its five values.
  void append(const MedioValues& row);
};

// The area list of a sheet: every grade row whose area field is not blank.
AreaList areaListFromRows(const GradeRows& rows);
// Appends the entry of the query's current `medio` row and moves to the next row.
void CARCARMODUW(AreaList& areas, kit::db::Query& rows);

}  // namespace grading
