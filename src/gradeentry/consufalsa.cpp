/*
 * Reads every grade row of one student for a school year and shows them read-only in a grid
 * dialog. loadWholeRecord sends all its statements in one batch, fills a Sheet and turns each
 * stored row into a grade row. wholeRecordLayout then describes the columns as Col entries, picked
 * by the level letter and, at level M, by the course's grading form. It converts them into grid
 * columns that read the sheet's rows. CONSUFALSA calls the two in that order and keeps the sheet
 * alive until the dialog closes, because the columns read the sheet's rows while the grid is
 * shown.
 */
#include "gradeentry/consufalsa.h"

#include "gradebook/armamatrix.h"
#include "gradebook/columns.h"
#include "gradebook/opening.h"
#include "gradeentry/frame.h"
#include "grading/absences.h"
#include "grading/examcolumns.h"
#include "grading/texts.h"
#include "kit/db/literal.h"
#include "kit/db/server.h"
#include "kit/gui/dialog.h"
#include "kit/gui/fonts.h"
#include "kit/gui/messages.h"
#include "shell/state.h"

namespace gradeentry {

using grading::GradeRow;
using grading::Hundredths;

namespace {

using Text = std::function<QString(const GradeRow&)>;

// One column of the viewer: header, cell text, width, alignment and colour
// (fixed, or by the secondary colour rule applied to element `by`).
struct Col {
  // A column description that is converted into a grid column at the end of wholeRecordLayout.
  QString header;
  Text text;
  int width;
  bool left = false;
  QColor fixed = {};
  // Element whose value drives the colour rule; 0 means the fixed colour is used, and any value
  // above 0 makes the column of kind 'M'.
  int by = 0;
};
using Cols = std::vector<Col>;

// A default-constructed QColor is invalid, so columns with this value have no fixed colour.
const QColor kNone;

Text el(int n) {
  return [n](const GradeRow& r) { return r.text(n); };
}
// Characters from..to of element n, counted from 1 and inclusive; chars(53, 11, 20) takes mid(10,
// 10), which is characters 11-20.
Text chars(int n, int from, int to) {
  return [=](const GradeRow& r) { return r.text(n).mid(from - 1, to - from + 1); };
}
Text conduct(int n) {
  return [n](const GradeRow& r) { return grading::C_COND(r.text(n)); };
}
Text grade5(int n) {
  return [n](const GradeRow& r) { return grading::gradeText5(r.value(n)); };
}
// The element holds the book in characters 1-5 and the folio in 6-8; "00012034" shows as "Libro:
// 00012-Folio: 034". A blank element gives an empty cell.
Text bookFolio() {
  return [](const GradeRow& r) -> QString {
    const QString b = r.text(grading::medio::libfolcol);
    if (b.trimmed().isEmpty()) return QString();
    return QStringLiteral("Libro: ") + b.mid(0, 5) + QStringLiteral("-Folio: ") + b.mid(5, 3);
  };
}

// Coloured by the rule on its own element, with no fixed colour.
Col own(const QString& header, int element, int width) { return {header, el(element), width, false, kNone, element}; }
// Fixed navy colour; `by` stays 0, so the colour rule is not applied.
Col navy(const QString& header, Text text, int width, bool left = false) {
  return {header, std::move(text), width, left, gradebook::kNavy};
}
Col navyText(const QString& header, int element, int width) { return navy(header, el(element), width, true); }

// Takes the left list by value and appends the right one, so chains of + build a new list and
// leave their operands unchanged.
Cols operator+(Cols a, const Cols& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Five partial grades and the sixth ("C6", "IN" when the level keeps real grades).
Cols partials(int first, bool realGrades, bool byOwn = false) {
  Cols c;
  for (int k = 0; k < 6; ++k) {
    const QString h = k < 5 ? u'C' + QString::number(k + 1) : (realGrades ? QStringLiteral("IN") : QStringLiteral("C6"));
    c.push_back(byOwn ? own(h, first + k, 25) : navy(h, el(first + k), 25));
  }
  return c;
}

// Headers and elements are paired by index, so `elements` needs at least as many entries as
// `headers`.
Cols ownRun(const QStringList& headers, const QList<int>& elements, int width) {
  Cols c;
  for (int i = 0; i < headers.size(); ++i) c.push_back(own(headers[i], elements[i], width));
  return c;
}

// Holds a reference to the sheet, so the sheet has to outlive any text function built from this
// context.
struct Context {
  const gradebook::Sheet& sheet;
  grading::Context ctx;
  int year;
  QStringList planRefs, addedRefs;
  grading::Modality modality;
};

// The exam text comes from the row read as an exam column row under the sheet's grading form,
// together with the plan and added-plan references. december is true for the "Coloq"/"ColDic"
// columns and false for "Marzo"/"ColFeb".
Text retcal(const Context& c, bool december) {
  return [=, &c](const GradeRow& r) {
    return grading::RETCAL(c.ctx, c.year, grading::ExamColumnRow::fromRow(r, c.sheet.form), december, c.modality,
                           c.planRefs, c.addedRefs);
  };
}
Text retcala(const Context& c, bool december) {
  return [=, &c](const GradeRow& r) {
    return grading::RETCALA(c.ctx, c.year, grading::ExamColumnRow::fromRow(r, c.sheet.form), december);
  };
}

// Builds sixteen columns: six texts of stage 1, its valuation, six texts of stage 2, the
// synthesis, the stage-2 valuation and the final one. `first` and `second` each need six elements,
// in the order of `names`.
Cols textsOfStages(const QList<int>& first, const QList<int>& second, int synthesis, int val1, int val2, int final,
                   int finalWidth) {
  static const QStringList names{QStringLiteral("Contenidos priorizados"), QStringLiteral("Aprendizajes trabajados"),
                                 QStringLiteral("Logrados"), QStringLiteral("En Proceso"),
                                 QStringLiteral("Pendientes"), QStringLiteral("PPI")};
  Cols c;
  for (int i = 0; i < 6; ++i) c.push_back(navyText(names[i] + QStringLiteral(" (1E)"), first[i], 300));
  c.push_back(own(QStringLiteral("Valoración (1E)"), val1, 80));
  for (int i = 0; i < 6; ++i) c.push_back(navyText(names[i] + QStringLiteral(" (2E)"), second[i], 300));
  c.push_back(navyText(QStringLiteral("Síntesis Final"), synthesis, 300));
  c.push_back(own(QStringLiteral("Valoración (2E)"), val2, 80));
  c.push_back(own(QStringLiteral("Valoración Final"), final, finalWidth));
  return c;
}

// Picks the level-M columns after the subject column by the sheet's grading form. Forms without a
// case, T among them, fall to the term layout after the switch.
Cols secondaryColumns(const Context& c, bool realGrades) {
  const QChar form = c.sheet.form;
  const Col approval55 = navy(QStringLiteral("F.Aprob."), el(21), 55);
  const Col approval65 = navy(QStringLiteral("F.Aprob."), el(21), 65);
  const Col folio = navy(QStringLiteral("Libro y Folio Coloquio"), bookFolio(), 130);
  const Col final45 = navy(QStringLiteral("C.Df."), el(25), 45);
  switch (form.unicode()) {
    case u'A': {
      // Pairs of grade and make-up columns (C1/R1 ... C8/R8); the element list follows the header
      // order.
      Cols k = ownRun({QStringLiteral("C1"), QStringLiteral("R1"), QStringLiteral("C2"), QStringLiteral("R2"),
                       QStringLiteral("C3"), QStringLiteral("R3"), QStringLiteral("C4"), QStringLiteral("R4"),
                       QStringLiteral("C5"), QStringLiteral("R5"), QStringLiteral("C6"), QStringLiteral("R6"),
                       QStringLiteral("C7"), QStringLiteral("R7"), QStringLiteral("C8"), QStringLiteral("R8")},
                      {3, 6, 4, 7, 5, 8, 11, 14, 12, 15, 13, 16, 35, 38, 36, 39}, 25);
      return k + Cols{own(QStringLiteral("IA"), 37, 35), navy(QStringLiteral("Prom."), el(19), 45),
                      navy(QStringLiteral("Coloq"), retcala(c, true), 45),
                      navy(QStringLiteral("Marzo"), retcala(c, false), 45), final45, approval65,
                      navyText(QStringLiteral("Rasgos/Conductas Valorativas"), 44, 400)};
    }
    case u'U': {
      static const std::map<int, QList<int>> modules{{1, {1, 2, 3, 8}}, {2, {4, 5, 8}}, {3, {6, 7, 8, 9}}};
      // The module list depends on the course year, taken from the first two characters of the
      // course code. A year other than 1-3 gives no columns, so only the subject column is shown.
      const auto it = modules.find(c.sheet.course.value(QStringLiteral("codigo")).toString().left(2).toInt());
      if (it == modules.end()) return {};
      Cols k;
      // For module index n from 1: T reads element 2+n, N reads characters 5n-4..5n of element 52,
      // and F reads characters 10n-9..10n of element 53. In year 2, module 5 (n=2) uses element 4,
      // characters 6-10 of 52 and 11-20 of 53.
      for (int i = 0; i < it->second.size(); ++i) {
        const int n = i + 1;
        const QString m = QString::number(it->second[i]);
        k.push_back(own(u'T' + m, 2 + n, 25));
        k.push_back({u'N' + m, chars(52, 5 * n - 4, 5 * n), 45, false, kNone, 10 + n});
        k.push_back({u'F' + m, chars(53, 10 * n - 9, 10 * n), 60, false, kNone, 52});
      }
      return k + Cols{final45, approval65};
    }
    case u'E':
      return partials(3, realGrades) + Cols{navy(QStringLiteral("Cd.1"), conduct(9), 30)} +
             partials(11, realGrades) +
             Cols{navy(QStringLiteral("Cd.2"), conduct(17), 30),
                  own(c.ctx.CPZ ? QStringLiteral("CFinal") : QStringLiteral("PFinal"), 19, 45),
                  navy(QStringLiteral("ColDic"), retcal(c, true), 45),
                  navy(QStringLiteral("ColFeb"), retcal(c, false), 45),
                  navy(c.ctx.CPZ ? QStringLiteral("CDefin") : QStringLiteral("PDefin"), el(25), 45), approval55,
                  folio, navyText(QStringLiteral("Aprendizajes Logrados 1º Etapa"), 44, 400),
                  navyText(QStringLiteral("Aprendizajes Pendientes 1º Etapa"), 52, 400),
                  navyText(QStringLiteral("Aprendizajes Logrados 2º Etapa"), 45, 400),
                  navyText(QStringLiteral("Aprendizajes Pendientes 2º Etapa"), 53, 400)};
    // Stage-text layout: six texts per stage, then approval date and book/folio.
    case u'O':
      return textsOfStages({44, 45, 46, 57, 58, 72}, {52, 53, 54, 59, 60, 74}, 75, 10, 18, 25, 100) +
             Cols{navy(QStringLiteral("F.Aprob."), el(21), 75), folio};
    case u'B': {
      Cols k;
      // Pr(1)..Pr(4) read elements 3-6. The stored hundredths are divided by ten with integer
      // division before formatting (735 becomes 73).
      for (int n = 1; n <= 4; ++n)
        k.push_back({QStringLiteral("Pr(%1)").arg(n),
                     [e = 2 + n](const GradeRow& r) {
                       return grading::fixedText(Hundredths::raw(r.value(e).hundredths() / 10), 3, 1, u"0.0");
                     },
                     60, false, kNone, 2 + n});
      return k + Cols{navy(QStringLiteral("C.Df."), el(25), 60), navy(QStringLiteral("F.Aprob."), el(21), 60)};
    }
    case u'R':
      return ownRun({QStringLiteral("E1-N"), QStringLiteral("E1-R1"), QStringLiteral("E1-R2"), QStringLiteral("E2-N"),
                     QStringLiteral("E2-R1"), QStringLiteral("E2-R2"), QStringLiteral("E3-N"), QStringLiteral("E3-R1"),
                     QStringLiteral("E3-R2"), QStringLiteral("E4-N"), QStringLiteral("E4-R1"), QStringLiteral("E4-R2")},
                    {3, 4, 5, 6, 7, 8, 11, 12, 13, 14, 15, 16}, 35) +
             Cols{navy(QStringLiteral("Cd.1"), conduct(9), 30)} +
             ownRun({QStringLiteral("E5-N"), QStringLiteral("E5-R1"), QStringLiteral("E5-R2"), QStringLiteral("E6-N"),
                     QStringLiteral("E6-R1"), QStringLiteral("E6-R2"), QStringLiteral("E7-N"), QStringLiteral("E7-R1"),
                     QStringLiteral("E7-R2"), QStringLiteral("E8-N"), QStringLiteral("E8-R1"), QStringLiteral("E8-R2")},
                    {35, 36, 37, 38, 39, 40, 61, 62, 63, 64, 65, 66}, 35) +
             Cols{navy(QStringLiteral("Cd.2"), conduct(17), 30)} +
             ownRun({QStringLiteral("JIS1-N"), QStringLiteral("JIS1-R"), QStringLiteral("JIS2-N"),
                     QStringLiteral("JIS2-R"), QStringLiteral("P.FINAL")},
                    {67, 68, 69, 70, 25}, 35) +
             Cols{approval65};
    case u'D':
      return ownRun({QStringLiteral("CD-1"), QStringLiteral("CD-2"), QStringLiteral("CD-3"), QStringLiteral("CD-4"),
                     QStringLiteral("AREAL"), QStringLiteral("EAP-1"), QStringLiteral("EAP-2"), QStringLiteral("EAP-3"),
                     QStringLiteral("EAP-4"), QStringLiteral("EAP-A"), QStringLiteral("CD-5"), QStringLiteral("CD-6"),
                     QStringLiteral("CD-7"), QStringLiteral("CD-8"), QStringLiteral("AREAL"), QStringLiteral("EAP-5"),
                     QStringLiteral("EAP-6"), QStringLiteral("EAP-7"), QStringLiteral("EAP-8"), QStringLiteral("EAP-A"),
                     QStringLiteral("C.FINAL")},
                    {3, 4, 5, 6, 7, 61, 62, 63, 64, 65, 11, 12, 13, 14, 15, 66, 67, 68, 69, 70, 25}, 35) +
             Cols{approval65};
    default: break;
  }
  // Default layout: first-term partials, colloquium, conduct and average, then second-term
  // partials. Form T adds a third term on elements 35-40.
  Cols k = partials(3, realGrades) +
           Cols{navy(QStringLiteral("OT.COL1"), grade5(27), 30), navy(QStringLiteral("Cd.1"), conduct(9), 30),
                navy(QStringLiteral("Pr.1"), el(10), 35)} +
           partials(11, realGrades);
  if (form == u'T') {
    k = k + Cols{navy(QStringLiteral("OCol.2T"), grade5(43), 35), own(QStringLiteral("Pr(2)"), 18, 45),
                 navy(QStringLiteral("Cd.2"), conduct(17), 30)} +
        partials(35, realGrades, true) +
        Cols{own(QStringLiteral("Pr(3)"), 42, 45), navy(QStringLiteral("Cd.3"), conduct(41), 30),
             own(QStringLiteral("Prom."), 19, 45)};
  } else {
    k = k + Cols{own(QStringLiteral("Pr(2)"), 18, 45), navy(QStringLiteral("Cd.2"), conduct(17), 30),
                 own(QStringLiteral("Prom."), 19, 45)};
  }
  // Exam columns and the three term trait texts end every default and T layout.
  return k + Cols{navy(QStringLiteral("Coloq"), retcal(c, true), 45), navy(QStringLiteral("Marzo"), retcal(c, false), 45),
                  final45, approval55, folio,
                  navyText(QStringLiteral("Rasgos/Conductas Valorativas 1ºTrimestre"), 44, 400),
                  navyText(QStringLiteral("Rasgos/Conductas Valorativas 2ºTrimestre"), 45, 400),
                  navyText(QStringLiteral("Rasgos/Conductas Valorativas 3ºTrimestre"), 46, 400)};
}

// Keeps the order of the records; a record without the field contributes an empty string.
QStringList references(const kit::db::Records& list) {
  QStringList refs;
  for (const kit::db::Record& r : list) refs << r.value(QStringLiteral("referencia")).toString();
  return refs;
}

QString literal(const QString& text) { return kit::db::sqlLiteral(text); }

}  // namespace

// Resets the sheet first, so any early return leaves no data from a previous student, with the
// view set to by-student.
bool loadWholeRecord(kit::db::Server& server, const grading::Context& ctx, int schoolYear,
                     const kit::db::Record& student, const kit::db::Record& level, gradebook::Sheet& sheet) {
  sheet = gradebook::Sheet();
  sheet.level = level;
  sheet.view = gradebook::Sheet::ByStudent;
  sheet.student = student;
  const QChar letter = sheet.levelLetter();
  const QString school = student.value(QStringLiteral("colegio")).toString();
  const QString clave = student.value(QStringLiteral("clave")).toString();
  const QString code = student.value(QStringLiteral("codigo")).toString();
  // A level without a grade table gives an empty sheet and true, which the caller reports as "no
  // grades".
  const QString table = gradebook::gradeTable(letter);
  if (table.isEmpty()) return true;
  const QString ofSchool = QStringLiteral(" WHERE colegio=") + literal(school);

  // Restricts to the student's code and year. curso characters 5-6 must equal clave characters
  // 1-2, and curso character 11 must equal clave character 10, since SQL substring counts from 1
  // and mid from 0.
  QString where = ofSchool + QStringLiteral(" and codigo=") + literal(code) + QStringLiteral(" and c_lectivo=") +
                  QString::number(schoolYear) + QStringLiteral(" and substring(curso,5,2)=") + literal(clave.left(2)) +
                  QStringLiteral(" and substring(curso,11,1)=") + literal(clave.mid(9, 1));
  // Opens a parenthesis that the "))" after the condition list closes, so the OR alternatives stay
  // grouped under the AND.
  const QString blank = QStringLiteral("(condicion IS NULL or trim(condicion)=''");
  if (letter == u'M') {
    const QDate final = level.value(QStringLiteral("final")).toDate();
    // Before the level's final date, rows in condition REG. or T.E.A. stay hidden at level M. A
    // level with no valid final date counts as past it.
    const bool afterFinal = !final.isValid() || ctx.FECHASIS > final;
    where += QStringLiteral(" and ") + blank + QStringLiteral(" or condicion in ('LIB.','EGPASE'") +
             (afterFinal ? QStringLiteral(",'REG.','T.E.A.'") : QString()) + QStringLiteral("))");
  } else if (letter == u'T') {
    where += QStringLiteral(" and ") + blank +
             QStringLiteral(" or condicion in ('REG.','LIB.','CURSA','EGPASE','TRAY.','COLOQ.','T.E.A.'))");
  }
  // Every read in one exchange: the plan lists take the course's plan inside
  // their own statements.
  QStringList sql{QStringLiteral("SELECT * FROM ") + table + where + QStringLiteral(" ORDER BY posicion"),
                  QStringLiteral("SELECT * FROM modali") + ofSchool + QStringLiteral(" and codigo=") +
                      literal(clave.mid(5, 4)) + QStringLiteral(" LIMIT 1"),
                  QStringLiteral("SELECT * FROM materias") + ofSchool + QStringLiteral(" ORDER BY decual, codigo")};
  // Statement positions are fixed: 0 grades, 1 modality, 2 subjects, 3 course (levels M and P),
  // and 4 and 5 plan and added plan (level M only). Level M always has the course statement, so
  // indexes 4 and 5 are valid.
  const bool withCourse = letter == u'M' || letter == u'P';
  if (withCourse)
    sql << QStringLiteral("SELECT codigo, plan, forma_calificacion FROM cursos") + ofSchool +
               QStringLiteral(" and codigo=") + literal(clave) + QStringLiteral(" LIMIT 1");
  if (letter == u'M') {
    const QString plan = QStringLiteral("(SELECT plan FROM cursos") + ofSchool + QStringLiteral(" and codigo=") +
                         literal(clave) + QStringLiteral(" LIMIT 1)");
    for (const QString& name : {QStringLiteral("m_plan"), QStringLiteral("a_plan")})
      sql << QStringLiteral("SELECT * FROM ") + name + ofSchool + QStringLiteral(" and codigo=") + plan +
                 QStringLiteral(" ORDER BY posicion");
  }
  const auto read = server.batch(sql);
  // A single failed statement makes the whole load fail, with the sheet only partly filled.
  for (const auto& q : read)
    if (!q->ok()) return false;
  if (withCourse) sheet.course = read[3]->record();
  // Without a course read, this is empty; the form is kept on the sheet only at level M.
  const QString form = sheet.course.value(QStringLiteral("forma_calificacion")).trimmed();
  if (letter == u'M') {
    sheet.form = form.isEmpty() ? QChar() : form[0];
    sheet.plan = read[4]->records();
    sheet.added = read[5]->records();
  }
  kit::db::Query* rows = read[0].get();
  // Without grade rows, modality and subjects stay unread into the sheet, which nothing needs
  // then.
  if (rows->isEmpty()) return true;

  // Area rows (non-blank areaomodu, numolet other than L and A) are collected before any row is
  // built, because the row rules point at sheet.areas.
  if (letter == u'M') {
    for (rows->first(); !rows->eof(); rows->next()) {
      const QString kind = rows->value(QStringLiteral("numolet")).trimmed();
      if (!rows->value(QStringLiteral("areaomodu")).trimmed().isEmpty() && kind != u"L" && kind != u"A")
        sheet.areas.append(grading::MedioValues::fromQuery(*rows));
    }
  }
  sheet.modality = read[1]->record();
  sheet.subjects = read[2]->records();

  std::optional<grading::AbsenceCounter> absences;
  gradebook::RowRules rules;
  rules.ctx = ctx;
  rules.modality = grading::modalityFrom(sheet.modality);
  rules.level = grading::levelRowFrom(level);
  rules.areas = &sheet.areas;
  rules.form = sheet.form;
  // The absence counter exists only at level M with form E and CPZ off. The optional lives until
  // this function returns, which covers every row built below.
  if (letter == u'M' && sheet.form == u'E' && !ctx.CPZ) {
    absences.emplace(server, ctx, rules.level);
    rules.absences = [&absences](const QString& s) { return (*absences)(s); };
  }
  for (rows->first(); !rows->eof(); rows->next()) {
    const QString materia = rows->value(QStringLiteral("materia")).toString();
    const QString curso = rows->value(QStringLiteral("curso")).toString();
    kit::db::Record subject;
    // Matches the first subject whose decual equals the first character of materia and whose
    // codigo equals characters 2-4. With no match, the record stays empty and the subject name
    // passed on is empty.
    for (const kit::db::Record& s : sheet.subjects) {
      if (s.value(QStringLiteral("decual")).toString() == materia.left(1) &&
          s.value(QStringLiteral("codigo")).toString() == materia.mid(1, 3)) {
        subject = s;
        break;
      }
    }
    // The level passed on is curso character 11 when the course text is long enough, otherwise the
    // level letter.
    gradebook::ARMAMATRIXW(*rows, sheet.rows, subject.value(QStringLiteral("nombre")).toString(), materia, subject,
                           curso.size() > 10 ? curso[10] : letter, rules, curso.left(15), curso.mid(15, 3), QString());
  }
  return true;
}

RecordLayout wholeRecordLayout(const gradebook::Sheet& sheet, const grading::Context& ctx, int schoolYear) {
  const QChar letter = sheet.levelLetter();
  const bool realGrades = sheet.level.value(QStringLiteral("notareal")).toBool();
  RecordLayout layout;
  Cols cols;
  const auto subject = [](int width) {
    return Col{QStringLiteral("Asignatura"), el(1), width, true, gradebook::kRed};
  };
  const QString form = sheet.course.value(QStringLiteral("forma_calificacion")).trimmed();
  Context c{sheet, ctx, schoolYear, references(sheet.plan), references(sheet.added), grading::modalityFrom(sheet.modality)};
  if (letter == u'I') {
    layout.rowHeight = 50;
    cols = {Col{QStringLiteral("C.Conocimiento"), el(9), 90, true, gradebook::kRed},
            Col{QStringLiteral("Aprendizajes"), el(5), 300, true, gradebook::kRed},
            navyText(QStringLiteral("1º Cuatrimestre"), 3, 300), navyText(QStringLiteral("2º Cuatrimestre"), 4, 300)};
  } else if (letter == u'P' && form == u"O") {
    layout.rowHeight = 53;
    // Level P with form O: stage texts on elements 11-15, 53 and 16-20, 55.
    cols = Cols{subject(350)} + textsOfStages({11, 12, 13, 14, 15, 53}, {16, 17, 18, 19, 20, 55}, 56, 3, 4, 6, 80);
  } else if (letter == u'P') {
    cols = {subject(350), navy(QStringLiteral("1T"), el(3), 90), navy(QStringLiteral("2T"), el(4), 90),
            navy(QStringLiteral("3T"), el(5), 90), navy(QStringLiteral("AF"), el(6), 90),
            navy(QStringLiteral("RC"), el(8), 90)};
  } else if (letter == u'M') {
    cols = Cols{subject(180)} + secondaryColumns(c, realGrades);
  } else if (letter == u'T') {
    const QString school = sheet.student.value(QStringLiteral("colegio")).toString();
    cols = {subject(180)};
    const QStringList names{QStringLiteral("I1"), QStringLiteral("I2"), QStringLiteral("I3"), QStringLiteral("I4"),
                            QStringLiteral("I5"), QStringLiteral("I6"), QStringLiteral("I7"), QStringLiteral("I8")};
    // Element 7 sits between I4 and I5 and is not shown.
    const int marks[] = {3, 4, 5, 6, 8, 9, 10, 11};
    for (int i = 0; i < 8; ++i) cols.push_back(navy(names[i], el(marks[i]), 25));
    cols = cols + Cols{navy(QStringLiteral("Recu-1"), el(13), 35), navy(QStringLiteral("Recu-2"), el(14), 35),
                       navy(QStringLiteral("I.E.F."), el(16), 35), navy(QStringLiteral("Ex.Final"), el(20), 35),
                       navy(QStringLiteral("Fec.Aprob."), el(17), 40), navy(QStringLiteral("Condición"), el(19), 40),
                       navy(QStringLiteral("Ausentismo del Alumno"),
                            [school](const GradeRow& r) {
                              // The absence caption depends on the student's school and the row's
                              // `asiste` number.
                              return grading::TIPOS_DE_ASISTENCIA(school, r.at(grading::terciario::asiste).toInt());
                            },
                            300)};
  }
  // The cell texts of the exam columns read the context: keep one per layout.
  auto shared = std::make_shared<Context>(std::move(c));
  // Each column's text is wrapped so it also holds the shared context. Left-aligned columns get
  // alignment 0 and the rest 2.
  for (Col& col : cols) {
    Text text = [shared, t = std::move(col.text)](const GradeRow& r) { return t(r); };
    const QChar kind = col.by > 0 ? u'M' : u' ';
    layout.columns.push_back(gradebook::CARGACOL_P(kind, sheet.rows, std::move(text), col.by, col.header, col.width,
                                                   col.left ? 0 : 2, col.fixed, ctx));
  }
  return layout;
}

// A failed load returns without any message; only an empty result gets the information box.
void CONSUFALSA(int mode, const kit::db::Record& student, const kit::db::Record& level) {
  (void)mode;
  gradebook::Sheet sheet;
  const grading::Context ctx = gradebook::contextFromState();
  const int year = shell::state().C_LECTIVO;
  if (!loadWholeRecord(shell::OSERVER(), ctx, year, student, level, sheet)) return;
  if (sheet.rows.empty()) {
    kit::gui::MsgInfo(QStringLiteral("No existen calificaciones registradas del alumno seleccionado..."),
                      QStringLiteral("Información"));
    return;
  }
  kit::gui::Dialog d(QStringLiteral("BROW_GENERICO"));
  d.setTitle(QStringLiteral("Calificaciones"));
  kit::gui::Label* name = d.label(100);
  name->setText(student.value(QStringLiteral("nombre")).toString());
  name->setColor(gradebook::kRed);
  name->setFont(kit::gui::font(QStringLiteral("Tahoma"), 13, true));
  // Of the generic browser's controls, this viewer keeps the name label, the grid and the close
  // button (104); the rest are hidden, disabled or cleared.
  d.control(99)->hide();
  d.control(101)->hide();
  d.button(103)->setEnabled(false);
  d.label(105)->setText(QString());
  // Runs the inactivity check, then closes.
  d.onButton(104, [&d] {
    inactivityCheck();
    d.accept();
  });
  kit::gui::Grid* grid = d.grid(102);
  RecordLayout layout = wholeRecordLayout(sheet, ctx, year);
  grid->setColumns(std::move(layout.columns));
  grid->setRowHeight(layout.rowHeight);
  // The first column (subject, or knowledge area at level I) stays in place while the grid scrolls
  // sideways.
  grid->setFrozenColumns(1);
  // The row count is taken from the sheet, which stays alive until exec returns.
  grid->setRowCount(int(sheet.rows.size()));
  d.exec();
}

}  // namespace gradeentry
