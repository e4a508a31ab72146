/*
 * Builds and prints the class sheets that teachers fill in by hand: an attendance grid or a grade
 * grid of fixed-width text columns for one course and subject, optionally followed by the
 * teacher's weekly timetable. PLANILLA reads students, graded documents, hours and modality in one
 * batch (readSheetData). It then picks a column layout from the sheet kind, level letter and form
 * (sheetLayout), sorts and pads the names (sheetNames), and places every line at a row position on
 * its page (sheetPages) before printSheet draws them. Widths in a SheetLayout are character
 * counts. headerLines, studentLine and both rules all derive from cellWidths, so every grid line
 * has the same length and its bars line up.
 */
#include "outcomes/classsheet.h"

#include <algorithm>
#include <map>
#include <set>

#include "gradebook/opening.h"
#include "gradebook/sheet.h"
#include "kit/db/literal.h"
#include "kit/db/server.h"
#include "kit/gui/cursor.h"
#include "kit/gui/messages.h"
#include "kit/gui/text.h"
#include "kit/print/fit.h"
#include "kit/print/printer.h"
#include "shell/state.h"

namespace outcomes {

namespace {

QString lit(const QVariant& v) { return kit::db::sqlLiteral(v); }

// Cuts the text to the width, then puts half the spare room (rounded down) on the left and the
// rest on the right. For example, "APELLIDO Y NOMBRES" (18 characters) in 30 gets 6 spaces before
// it and 6 after.
QString centred(const QString& text, int width) {
  const QString t = text.left(width);
  const int left = (width - int(t.size())) / 2;
  return QString(QString(left, u' ') + t).leftJustified(width, u' ');
}

// A single column of the given width, with up to three caption lines from top to bottom.
SheetBlock plain(int width, const QString& a, const QString& b, const QString& c) {
  SheetBlock block;
  block.width = width;
  block.captions = {a, b, c};
  return block;
}

SheetSpan span(std::vector<int> widths, const QString& caption = QString()) { return {std::move(widths), caption}; }
SheetSpan cells(int count, int width, const QString& caption = QString()) {
  return {std::vector<int>(size_t(count), width), caption};
}

// A group puts its caption over all of its spans, and each span's caption over its own cells. A
// stage above 0 also names the group's stage on the top rule (see headerLines).
SheetBlock group(const QString& caption, std::vector<SheetSpan> spans, int stage = 0) {
  SheetBlock block;
  block.group = true;
  block.groupCaption = caption;
  block.spans = std::move(spans);
  block.stage = stage;
  return block;
}

// Counts the cells plus the one-character bars between them. cells(6, 2) gives 6 × 3 − 1 = 17; an
// empty span gives 0.
int spanWidth(const SheetSpan& s) {
  int w = -1;
  for (int c : s.widths) w += c + 1;
  return std::max(0, w);
}

// Spans are joined by one bar each. A period group with spans of 17, 7 and 3 is 18 + 8 + 4 − 1 =
// 29 wide.
int blockWidth(const SheetBlock& b) {
  if (!b.group) return b.width;
  int w = -1;
  for (const SheetSpan& s : b.spans) w += spanWidth(s) + 1;
  return std::max(0, w);
}

const QString kObservaciones = QStringLiteral("Observaciones");

// Layout of form O at levels P and M: two stages, each a 25-wide valuation and a 3-wide code, then
// five 5-wide columns, then remarks.
std::vector<SheetBlock> valuationBlocks() {
  std::vector<SheetBlock> b;
  for (const QString& stage : {QStringLiteral("1er.Etapa"), QStringLiteral("2da.Etapa")})
    b.push_back(group(stage, {span({25}, QStringLiteral("Valoracion")), span({3}, QStringLiteral("Cd."))}));
  b.push_back(plain(5, {}, {}, {}));
  b.push_back(plain(5, {}, QStringLiteral("Coloq"), {}));
  b.push_back(plain(5, QStringLiteral("Coloq"), QStringLiteral("Febre"), QStringLiteral("Marzo")));
  b.push_back(plain(5, QStringLiteral("Calif"), {}, QStringLiteral("Defin")));
  b.push_back(plain(40, {}, kObservaciones, {}));
  return b;
}

// The exam cells of level M after the periods: the average's caption, the
// two exams and the definitive grade.
void examCells(std::vector<SheetBlock>& b, const QString& averageBottom, const QString& finalBottom = QStringLiteral("Defin")) {
  b.push_back(plain(5, QStringLiteral("Prom."), {}, averageBottom));
  b.push_back(plain(5, {}, QStringLiteral("Coloq"), {}));
  b.push_back(plain(5, QStringLiteral("Febre"), QStringLiteral("Marzo"), {}));
  b.push_back(plain(5, QStringLiteral("Calif"), {}, finalBottom));
}

// Each period holds six 2-wide grade cells, a 7-wide average and a 3-wide code, which is 29
// characters as worked out in blockWidth.
std::vector<SheetBlock> periodBlocks(const QStringList& periods) {
  std::vector<SheetBlock> b;
  for (const QString& p : periods)
    b.push_back(group(p, {cells(6, 2, QStringLiteral("Calificaciones:")), span({7}, QStringLiteral("Prom.")),
                          span({3}, QStringLiteral("Cd."))}));
  return b;
}

// An unnamed group of count grade cells of the given width plus a 5-wide code, followed by the
// exam columns and remarks.
std::vector<SheetBlock> annualBlocks(int count, int width) {
  std::vector<SheetBlock> b;
  b.push_back(group(QString(), {cells(count, width, QStringLiteral("Calificaciones anuales")),
                                span({5}, QStringLiteral("Cd."))}));
  examCells(b, QStringLiteral("Anual"));
  b.push_back(plain(40, {}, kObservaciones, {}));
  return b;
}

// Captions of the four 19-wide module columns of form U, chosen by course year. Year 2 leaves the
// third blank, and any other year leaves all four blank.
QStringList moduleCaptions(int year) {
  switch (year) {
    case 1: return {QStringLiteral("Modulo (1)"), QStringLiteral("Modulo (2)"), QStringLiteral("Modulo (3)"), QStringLiteral("Modulo (8)")};
    case 2: return {QStringLiteral("Modulo (4)"), QStringLiteral("Modulo (5)"), QString(), QStringLiteral("Modulo (8)")};
    case 3: return {QStringLiteral("Modulo (6)"), QStringLiteral("Modulo (7)"), QStringLiteral("Modulo (8)"), QStringLiteral("Modulo (9)")};
    default: return {QString(), QString(), QString(), QString()};
  }
}

}  // namespace

// Flat list of cell widths across a row. It starts with the 2-wide number and 30-wide name
// columns, then gives each plain block's width and every span's cells in order.
std::vector<int> SheetLayout::cellWidths() const {
  std::vector<int> w{2, 30};
  for (const SheetBlock& b : blocks) {
    if (!b.group) {
      w.push_back(b.width);
      continue;
    }
    for (const SheetSpan& s : b.spans) w.insert(w.end(), s.widths.begin(), s.widths.end());
  }
  return w;
}

// Chooses the layout from kind (1 for attendance, any other value for grades), the level letter
// and the form letter. module is used only for level M, courseYear only for form U, and realGrade
// only for form E. Level T ignores form, and level P looks only for O.
SheetLayout sheetLayout(int kind, QChar level, QChar form, bool module, int courseYear, bool realGrade) {
  SheetLayout l;
  if (kind == 1) {
    const bool tertiary = level == u'T';
    l.name = tertiary ? QStringLiteral("Attendance-T") : QStringLiteral("Attendance");
    l.blocks.push_back(group(QStringLiteral("D  í  a  s      d  e  l      M  e  s"),
                             [&] {
                               std::vector<SheetSpan> s;
                               // Both attendance grids are 119 characters wide: 24 × (4 + 1) − 1
                               // for levels other than T, and 15 × (7 + 1) − 1 for level T.
                               for (int i = 0; i < (tertiary ? 15 : 24); ++i) s.push_back(span({tertiary ? 7 : 4}));
                               return s;
                             }()));
    return l;
  }
  if (level == u'T') {
    l.name = QStringLiteral("T");
    std::vector<SheetSpan> instances;
    for (int i = 1; i <= 8; ++i) instances.push_back(span({4}, QString::number(i) + u"º"));
    l.blocks.push_back(group(QStringLiteral("Instancias  Evaluativas"), instances));
    l.blocks.push_back(group(QStringLiteral("Recuperatorios:"),
                             {span({7}, QStringLiteral("Rec.1")), span({7}, QStringLiteral("Rec.2"))}));
    l.blocks.push_back(group(QStringLiteral("Exámenes Finales"), {span({6}, QStringLiteral("IEG")),
                                                                    span({8}, QStringLiteral("Examen")),
                                                                    span({8}, QStringLiteral("F.Aprob."))}));
    l.blocks.push_back(plain(9, {}, QStringLiteral("Condición"), {}));
    l.blocks.push_back(plain(32, {}, QStringLiteral("Asistencia del Alumno"), {}));
    return l;
  }
  if (level == u'P') {
    if (form == u'O') {
      l.name = QStringLiteral("P-O");
      l.blocks = valuationBlocks();
      return l;
    }
    l.name = QStringLiteral("P");
    bool first = true;
    for (const QString& p : {QStringLiteral("1er.TRIMESTRE"), QStringLiteral("2do.TRIMESTRE"), QStringLiteral("3er.TRIMESTRE")}) {
      l.blocks.push_back(group(p, {cells(6, 2, first ? QStringLiteral("Calificaciones:") : QStringLiteral("Calificaciones")),
                                   span({4}, QStringLiteral("Prom"))}));
      first = false;
    }
    l.blocks.push_back(plain(7, QStringLiteral("APRECIA"), QStringLiteral("CIÓN"), QStringLiteral("FINAL")));
    l.blocks.push_back(plain(41, {}, kObservaciones, {}));
    return l;
  }
  // Level M.
  if (module) {
    l.name = QStringLiteral("M-module");
    l.blocks = annualBlocks(6, 8);
    return l;
  }
  // Level M without modules: the form letter picks the grid. An unknown form gives a sheet with
  // headings only (noGrid).
  switch (form.unicode()) {
    case u'T':
      l.name = QStringLiteral("M-T");
      l.blocks = periodBlocks({QStringLiteral("1er.TRIMESTRE"), QStringLiteral("2do.TRIMESTRE"), QStringLiteral("3er.TRIMESTRE")});
      examCells(l.blocks, QStringLiteral("Trim."));
      l.blocks.push_back(plain(10, {}, QStringLiteral("Observac"), {}));
      return l;
    case u'C':
    case u'E': {
      const bool stages = form == u'E';
      l.name = stages ? QStringLiteral("M-E") : QStringLiteral("M-C");
      l.blocks = periodBlocks(stages ? QStringList{QStringLiteral("1er.Etapa"), QStringLiteral("2da.Etapa")}
                                     : QStringList{QStringLiteral("1er.CUATRIMESTRE"), QStringLiteral("2do.CUATRIMESTRE")});
      // Form E uses stages instead of four-month periods, has its own final-grade columns, and is
      // the only layout that takes realGrade.
      if (stages) {
        l.blocks.push_back(plain(5, QStringLiteral("Calif"), {}, QStringLiteral("Final")));
        l.blocks.push_back(plain(5, {}, QStringLiteral("Coloq"), {}));
        l.blocks.push_back(plain(5, QStringLiteral("Febre"), QStringLiteral("Marzo"), {}));
        l.blocks.push_back(plain(5, QStringLiteral("Calif"), {}, QStringLiteral("Defin")));
        l.realGrade = realGrade;
      } else {
        examCells(l.blocks, QStringLiteral("Cuat."));
      }
      l.blocks.push_back(plain(40, {}, kObservaciones, {}));
      return l;
    }
    case u'O':
      l.name = QStringLiteral("M-O");
      l.blocks = valuationBlocks();
      return l;
    case u'A':
      l.name = QStringLiteral("M-A");
      l.blocks = annualBlocks(18, 2);
      return l;
    case u'U': {
      l.name = QStringLiteral("M-U");
      std::vector<SheetSpan> modules;
      for (const QString& c : moduleCaptions(courseYear)) modules.push_back(span({19}, c));
      l.blocks.push_back(group(QStringLiteral("Calificaciones Anuales"), modules));
      l.blocks.push_back(plain(19, {}, QStringLiteral("Calif"), QStringLiteral("Defin  F.Aprob.")));
      return l;
    }
    case u'R': {
      l.name = QStringLiteral("M-R");
      // 24 two-wide cells, then 4, 2, 4 and 2. Each caption token with its trailing space matches
      // a cell with its bar, and both come to 87 characters (8 × 9 + 15 and 24 × 3 + 16 − 1).
      std::vector<int> w(24, 2);
      w.insert(w.end(), {4, 2, 4, 2});
      l.blocks.push_back(group(QStringLiteral("Calificaciones anuales"),
                               {span(w, QStringLiteral("N1 R1 R2 N2 R1 R2 N3 R1 R2 N4 R1 R2 N5 R1 R2 N6 R1 R2 N7 R1 R2 "
                                                       "N8 R1 R2 JIS1 R1 JIS2 R1"))}));
      l.blocks.push_back(plain(5, QStringLiteral("Prom."), {}, QStringLiteral("Cd.")));
      l.blocks.push_back(plain(5, {}, QStringLiteral("Coloq"), QStringLiteral("Anual")));
      l.blocks.push_back(plain(5, QStringLiteral("Febre"), QStringLiteral("Marzo"), {}));
      l.blocks.push_back(plain(5, QStringLiteral("Prom."), {}, QStringLiteral("Final")));
      l.blocks.push_back(plain(5, {}, {}, {}));
      return l;
    }
    case u'D': {
      l.name = QStringLiteral("M-D");
      for (int stage = 1; stage <= 2; ++stage) {
        // Each mark text is 14 characters, the width of five 2-wide cells with their bars, so
        // every label sits over its own cell.
        const QString marks = stage == 1 ? QStringLiteral(" 1  2  3  4 IA") : QStringLiteral(" 5  6  7  8 IA");
        // The stage number lets headerLines centre "1º Etapa" or "2º Etapa" over both groups of
        // that stage.
        l.blocks.push_back(group(QStringLiteral("C. Disciplinar"), {cells(5, 2, marks)}, stage));
        l.blocks.push_back(group(QStringLiteral("E.A.P."), {cells(5, 2, marks)}, stage));
      }
      l.blocks.push_back(plain(5, QStringLiteral("Calif"), {}, QStringLiteral("Anual")));
      l.blocks.push_back(plain(5, {}, QStringLiteral("Coloq"), {}));
      l.blocks.push_back(plain(5, QStringLiteral("Febre"), QStringLiteral("Marzo"), {}));
      l.blocks.push_back(plain(5, QStringLiteral("Calif"), {}, QStringLiteral("Final")));
      return l;
    }
    default:
      l.name = QStringLiteral("M-none");
      l.noGrid = true;
      return l;
  }
}

// The rule under the header and between student rows, with '+' at every inner joint and kBar at
// the right end. For example, widths {2, 30} give '+', 2 dashes, '+', 30 dashes, kBar.
QString separatorRule(const std::vector<int>& widths) {
  QString s(u'+');
  for (size_t i = 0; i < widths.size(); ++i) {
    s += QString(widths[i], u'-');
    s += i + 1 < widths.size() ? QChar(u'+') : kBar;
  }
  return s;
}

// The top or bottom rule, with '+' only at its two ends. Its length, 1 + Σ(width + 1), equals
// separatorRule's, so {2, 30} gives 35 characters, 33 of them dashes.
QString closingRule(const std::vector<int>& widths) {
  int total = 1;
  for (int w : widths) total += w + 1;
  return u'+' + QString(total - 2, u'-') + u'+';
}

QStringList headerLines(const SheetLayout& layout) {
  if (layout.noGrid) return {};
  const std::vector<int> widths = layout.cellWidths();
  QString top = closingRule(widths);
  // Form D names its two stages on the top rule, centred over their blocks.
  int at = 1 + 3 + 31;
  std::map<int, std::pair<int, int>> stages;  // stage -> first column, width
  for (const SheetBlock& b : layout.blocks) {
    const int w = blockWidth(b) + 1;
    if (b.stage > 0) {
      // try_emplace keeps the column of a stage's first block, and each block of that stage adds
      // its width plus its bar.
      auto [it, fresh] = stages.try_emplace(b.stage, at, 0);
      it->second.second += w;
    }
    at += w;
  }
  for (const auto& [stage, place] : stages) {
    const QString label = stage == 1 ? QStringLiteral("1º Etapa") : QStringLiteral("2º Etapa");
    // The label is centred in the stage's width without its last bar. For form D, stage 1 covers
    // two 14-wide groups (30 with bars, 29 without), so "1º Etapa" starts at 35 + (29 − 8) / 2 =
    // 45.
    const int width = place.second - 1;
    const int start = place.first + (width - int(label.size())) / 2;
    top.replace(start, label.size(), label);
  }
  QString l1 = kBar + centred(QStringLiteral("Nº"), 2) + kBar + QString(30, u' ') + kBar;
  QString l2 = kBar + QString(2, u' ') + kBar + centred(QStringLiteral("APELLIDO Y NOMBRES"), 30) + kBar;
  QString l3 = kBar + centred(QStringLiteral("Or"), 2) + kBar + QString(30, u' ') + kBar;
  QString sep = separatorRule(widths);
  int column = 1 + 3 + 31;  // where the block starts in the separator rule
  for (const SheetBlock& b : layout.blocks) {
    if (!b.group) {
      l1 += centred(b.captions.value(0), b.width) + kBar;
      l2 += centred(b.captions.value(1), b.width) + kBar;
      l3 += centred(b.captions.value(2), b.width) + kBar;
      column += b.width + 1;
      continue;
    }
    l1 += centred(b.groupCaption, blockWidth(b)) + kBar;
    QStringList rules, captions;
    for (const SheetSpan& s : b.spans) {
      rules << QString(spanWidth(s), u'-');
      captions << centred(s.caption, spanWidth(s));
      // With real grades, the two separator characters under the end of a "Calificaciones:" span
      // become "CA". For form E's first period, at column 35 with a span width of 17, these are
      // columns 50–51, under the sixth grade cell.
      if (layout.realGrade && s.caption == u"Calificaciones:") sep.replace(column + spanWidth(s) - 2, 2, QStringLiteral("CA"));
      column += spanWidth(s) + 1;
    }
    l2 += rules.join(u'+') + kBar;
    l3 += captions.join(kBar) + kBar;
  }
  return {top, l1, l2, l3, sep};
}

QString studentLine(const SheetLayout& layout, int number, const QString& name) {
  // Truncating justification keeps every row the same width: the number is cut to 2 characters and
  // the name to 30. All other cells are left blank.
  QString s = kBar + QString::number(number).rightJustified(2, u' ', true) + kBar + name.leftJustified(30, u' ', true) + kBar;
  const std::vector<int> widths = layout.cellWidths();
  for (size_t i = 2; i < widths.size(); ++i) s += QString(widths[i], u' ') + kBar;
  return s;
}

QString levelSortKey(const QString& order, const QString& sex, const QString& name) {
  const QString o = order.trimmed();
  // With order F, the first letter of sex (or a space when sex is empty) leads the key, so
  // students group by that letter. With order M, the key starts with '1' for F and '0' otherwise,
  // so all others come before F. Any other order sorts by name alone; for example, order M with
  // sex F and name "PEREZ" gives "1PEREZ".
  if (o == u"F") return sex.left(1).leftJustified(1, u' ') + name;
  if (o == u"M") return (sex.left(1) == u"F" ? u'1' : u'0') + name;
  return name;
}

bool readSheetData(kit::db::Server& server, const gradebook::Sheet& sheet, const kit::db::Record& subject,
                   const QString& school, int year, const QString& teacher, SheetData& data) {
  const QString key = sheet.courseKey();
  const QChar level = sheet.levelLetter();
  const QString subjectKey = subject.value(QStringLiteral("decual")).toString().trimmed() +
                             subject.value(QStringLiteral("codigo")).toString().trimmed();
  // Levels P and M have their own grade table; every other level reads the table of level T.
  QString table = gradebook::gradeTable(level == u'P' || level == u'M' ? level : QChar(u'T'));
  // Selects students of this school and course that are not deleted and whose cursado, padded to
  // three characters with null taken as empty, has a blank third character.
  const QString studentsSql = (
      QStringLiteral("SELECT codigo, nombre, sexo FROM alumnos WHERE colegio=") + lit(school) +
      QStringLiteral(" and clave=") + lit(key) +
      QStringLiteral(" and borra=0 and SUBSTRING(RPAD(IFNULL(cursado,''),3,' '),3,1)=' ' ORDER BY codigo"));
  // SUBSTRING is 1-based, so key characters 1–2, 3–5 and 6–9 are matched against curso positions
  // 5–6, 16–18 and 7–10. For level M, DISTINCT also takes areaomodu into account, so a document
  // can appear once per module value.
  const QString gradesSql = (QStringLiteral("SELECT DISTINCT codigo") +
                             (level == u'M' ? QStringLiteral(", areaomodu") : QString()) + QStringLiteral(" FROM ") +
                             table + QStringLiteral(" WHERE colegio=") + lit(school) +
                             QStringLiteral(" and c_lectivo=") + lit(year) + QStringLiteral(" and materia=") +
                             lit(subjectKey) + QStringLiteral(" and SUBSTRING(curso,5,2)=") + lit(key.mid(0, 2)) +
                             QStringLiteral(" and SUBSTRING(curso,16,3)=") + lit(key.mid(2, 3)) +
                             QStringLiteral(" and SUBSTRING(curso,7,4)=") + lit(key.mid(5, 4)));
  const QString hoursSql = (QStringLiteral("SELECT dia, hora, hora_h FROM hs_profe WHERE colegio=") + lit(school) +
                            QStringLiteral(" and c_lectivo=") + lit(year) + QStringLiteral(" and curso=") + lit(key) +
                            QStringLiteral(" and materia=") + lit(subjectKey) + QStringLiteral(" and codigo=") +
                            lit(teacher) + QStringLiteral(" ORDER BY dia, hora, hora_h"));
  const QString modalitySql = (QStringLiteral("SELECT nombre FROM modali WHERE colegio=") + lit(school) +
                               QStringLiteral(" and codigo=") + lit(key.mid(5, 4)) + QStringLiteral(" LIMIT 1"));
  // The four reads do not depend on each other: one exchange with the server.
  auto results = server.batch({studentsSql, gradesSql, hoursSql, modalitySql});
  // Any missing or failed result returns false and leaves data as it was, because data is replaced
  // only at the end.
  if (results.size() != 4) return false;
  auto& students = results[0];
  auto& grades = results[1];
  auto& hours = results[2];
  auto& modality = results[3];
  if (!students->ok() || !grades->ok() || !hours->ok() || !modality->ok()) return false;
  SheetData d;
  for (students->first(); !students->eof(); students->next())
    d.students.push_back({students->value(QStringLiteral("codigo")).toString(),
                          students->value(QStringLiteral("nombre")).toString(),
                          students->value(QStringLiteral("sexo")).toString()});
  for (grades->first(); !grades->eof(); grades->next()) {
    d.graded << grades->value(QStringLiteral("codigo")).toString();
    // A module value that is neither empty nor four spaces switches level M to the module layout.
    if (level == u'M' && grades->value(QStringLiteral("areaomodu")).toString() != QStringLiteral("    ") &&
        !grades->value(QStringLiteral("areaomodu")).toString().isEmpty())
      d.module = true;
  }
  for (hours->first(); !hours->eof(); hours->next())
    d.timetable.push_back({hours->value(QStringLiteral("dia")).toInt(), hours->value(QStringLiteral("hora")).toString(),
                           hours->value(QStringLiteral("hora_h")).toString()});
  d.modality = modality->value(QStringLiteral("nombre")).toString();
  data = std::move(d);
  return true;
}

// Lists only documents that have grades and belong to the course's students, each one once. A
// graded document with no student row adds no line, and neither does a repeat.
QStringList sheetNames(const SheetData& data, const QString& order) {
  std::map<QString, const SheetStudent*> byDocument;
  // emplace keeps the first student of a repeated document.
  for (const SheetStudent& s : data.students) byDocument.emplace(s.document, &s);
  std::vector<std::pair<QString, QString>> keyed;  // sort key, name
  std::set<QString> listed;
  for (const QString& doc : data.graded) {
    auto it = byDocument.find(doc);
    if (it == byDocument.end() || !listed.insert(doc).second) continue;
    keyed.emplace_back(levelSortKey(order, it->second->sex, it->second->name), it->second->name);
  }
  // stable_sort keeps the grade query's order among equal keys, and keys are compared in Spanish
  // order.
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return kit::gui::compareSpanish(a.first, b.first) < 0; });
  QStringList names;
  for (const auto& k : keyed) names << k.second.leftJustified(30, u' ', true);
  // Four blank 30-wide rows follow the last name.
  for (int i = 0; i < 4; ++i) names << QString(30, u' ');
  return names;
}

QStringList timetableHeader() {
  const std::vector<int> w(5, 30);
  QString days = kBar;
  for (const QString& d : {QStringLiteral("LUNES"), QStringLiteral("MARTES"), QStringLiteral("MIÉRCOLES"),
                           QStringLiteral("JUEVES"), QStringLiteral("VIERNES")})
    days += QString(u' ' + d).leftJustified(30, u' ') + kBar;
  return {closingRule(w), days, separatorRule(w)};
}

QStringList timetableBody(const std::vector<TimetableRow>& rows, const QString& subjectName) {
  std::vector<QStringList> byDay(5);
  for (const TimetableRow& r : rows) {
    // Days 2 to 6 fill the Monday-to-Friday columns (indexes 0–4); any other day is skipped.
    if (r.day < 2 || r.day > 6) continue;
    // The text is "from-to subject": 5 + 1 + 5 + 1 + 18 characters, exactly the column's 30.
    byDay[size_t(r.day - 2)] << QString(r.from.left(5).leftJustified(5) + u'-' + r.to.left(5).leftJustified(5) +
                                        u' ' + subjectName.trimmed().left(18))
                                    .leftJustified(30, u' ', true);
  }
  int count = 0;
  for (const QStringList& d : byDay) count = std::max(count, int(d.size()));
  const std::vector<int> w(5, 30);
  QStringList lines;
  for (int i = 0; i < count; ++i) {
    QString line = kBar;
    for (const QStringList& d : byDay) line += (i < d.size() ? d[i] : QString(30, u' ')) + kBar;
    lines << line;
    // Lines come in pairs, an entry followed by its rule, and sheetPages relies on this. The last
    // rule has 5 × 31 − 1 = 154 dashes between '+' and kBar, the same length as a separatorRule
    // over five 30-wide cells.
    lines << (i + 1 < count ? separatorRule(w) : u'+' + QString(5 * 31 - 1, u'-') + kBar);
  }
  return lines;
}

QStringList headingTexts(const SheetHeading& h) {
  QStringList t;
  t << u"Establecimiento: " + h.school;
  // An address containing "- TELEFAX" is split into two lines there, dropping the "- ", and the
  // second line ends at the address's 77th character at most. Otherwise the second line is empty,
  // so the number of address lines stays the same.
  const int mark = h.address.indexOf(QStringLiteral("- TELEFAX"));
  if (mark < 0) {
    t << h.address << QString();
  } else {
    t << h.address.left(mark);
    const int from = mark + 2;
    t << h.address.mid(from, std::max(0, 77 - from));
  }
  t << u"Docente: " + h.teacher.trimmed();
  const QString k = h.courseKey;
  // For example, key "01ABCDEFG" reads "Curso: 01º 'AB' C DEFG".
  t << (h.level == u'P' ? QStringLiteral("Grado: ") : QStringLiteral("Curso: ")) + k.mid(0, 2) + u"º '" + k.mid(2, 2) +
           u"' " + k.mid(4, 1) + u' ' + k.mid(5, 4);
  t << u"Asignatura: " + h.subject.trimmed();
  // Only level T adds the career line, giving 7 heading lines instead of 6.
  if (h.level == u'T') t << u"Carrera: " + h.modality.trimmed();
  return t;
}

std::vector<SheetPage> sheetPages(const SheetLayout& layout, const SheetHeading& heading, const QStringList& names,
                                  const QStringList& timetableLines) {
  // Row positions: student rows start at 5.5, each line is 0.3 below the previous one, and the
  // timetable breaks pages at 20.
  constexpr double kFirst = 5.5, kStep = 0.3, kBottom = 20.0;
  std::vector<SheetPage> pages;
  const QStringList header = headerLines(layout);
  const std::vector<int> widths = layout.cellWidths();
  const QStringList headings = headingTexts(heading);
  double row = kFirst;
  bool pageOpen = false;
  for (int n = 1; n <= int(names.size()); ++n) {
    // A new page starts every kSheetLinesPerPage names. Headings go from 0.5 in steps of 0.5, the
    // five header lines from 4.0 to 5.2, and rows start again at 5.5.
    if ((n - 1) % kSheetLinesPerPage == 0) {
      pages.emplace_back();
      pageOpen = true;
      for (int i = 0; i < int(headings.size()); ++i)
        pages.back().push_back({0.5 + 0.5 * i, 1, headings[i], SheetText::Font::Heading});
      for (int i = 0; i < int(header.size()); ++i) pages.back().push_back({4.0 + 0.3 * i, 1, header[i]});
      row = kFirst;
    }
    // A noGrid layout still gets pages with headings, but it has no header lines and no rows.
    if (!layout.noGrid) pages.back().push_back({row, 1, studentLine(layout, n, names[n - 1])});
    // The last row of a full page is closed with the top/bottom rule. Other rows get the joint
    // rule, and the next row goes 0.6 lower.
    if (n % kSheetLinesPerPage == 0) {
      if (!layout.noGrid) pages.back().push_back({row + kStep, 1, closingRule(widths)});
      pageOpen = false;
    } else {
      if (!layout.noGrid) pages.back().push_back({row + kStep, 1, separatorRule(widths)});
      row += 2 * kStep;
    }
  }
  if (timetableLines.isEmpty()) return pages;
  // The timetable continues the last grid page unless that page is full or its rows have passed
  // 15. With no names there is no page yet, so one is opened here without headings.
  if (!pageOpen || row > 15) {
    pages.emplace_back();
    row = kFirst;
  }
  row += kStep;
  const QStringList head = timetableHeader();
  pages.back().push_back({row, 1, QStringLiteral(" HORARIO:")});
  row += kStep;
  for (const QString& h : head) {
    pages.back().push_back({row, 1, h});
    row += kStep;
  }
  // Each entry line goes with the rule under it; one that does not fit
  // starts a new page under the day header again.
  for (int i = 0; i + 1 < int(timetableLines.size()); i += 2) {
    // A page break happens when the rule under the entry would pass 20.
    if (row + kStep > kBottom) {
      pages.emplace_back();
      row = kFirst;
      for (const QString& h : head) {
        pages.back().push_back({row, 1, h});
        row += kStep;
      }
    }
    pages.back().push_back({row, 1, timetableLines[i]});
    pages.back().push_back({row + kStep, 1, timetableLines[i + 1]});
    row += 2 * kStep;
  }
  return pages;
}

}  // namespace outcomes

namespace outcomes {

QString timetableQuestion() {
  return QStringLiteral("Imprime el Horario de Desempeño del Docente, Curso y Asignatura?");
}

QString classSheetTitle(int kind) {
  return kind == 1 ? QStringLiteral("Planilla Toma Asistencia")
                   : QStringLiteral("Planilla Registro Calificaciones");
}

std::shared_ptr<kit::print::Printer> printSheet(const std::vector<SheetPage>& pages, const QString& title,
                                                const QStringList& detail) {
  auto printer = kit::print::Printer::begin({.document = kSheetDocument,
                                             .title = title,
                                             .detail = detail,
                                             .modal = false,
                                             .paper = kit::print::Paper::A4,
                                             .orientation = kit::print::Orientation::Landscape});
  if (!printer) return nullptr;
  // The grid is set in Courier New, whose equal-width characters keep the text columns aligned.
  const kit::print::Font grid = printer->font(QStringLiteral("Courier New"), 8);
  const kit::print::Font heading = printer->font(QStringLiteral("Tahoma"), 10, true);
  // The heading lines keep within the page's width, above the grid.
  const double right = printer->paperSize().width() / 10 - 0.3 - 0.1;
  constexpr double kGridTop = 4.0;
  for (const SheetPage& page : pages) {
    printer->StartPage();
    std::vector<kit::print::BlockText> headings;
    for (const SheetText& t : page) {
      if (t.font == SheetText::Font::Heading) {
        headings.push_back({t.text, heading,
                            {.row = t.row, .column = t.column, .width = right - t.column, .lines = 2, .grows = true}});
      } else {
        printer->CmSay(t.row, t.column, t.text, grid);
      }
    }
    // The headings on a page are fitted as one block that ends above 3.95, just above the first
    // header line at 4.0.
    kit::print::print(*printer, kit::print::fitBlock(kit::print::metricsOf(*printer), headings, kGridTop - 0.05));
    printer->EndPage();
  }
  printer->End();
  return printer;
}

void PLANILLA(int kind, const gradebook::Sheet& sheet, const kit::db::Record& subject) {
  // Without a server connection, or when the reads fail, nothing is printed and no message is
  // shown.
  if (!shell::connected()) return;
  const shell::State& st = shell::state();
  SheetData data;
  // The teacher is the main window's trimmed document, or empty when there is no main window.
  if (!readSheetData(shell::OSERVER(), sheet, subject, st.CODI_COLEGIO, st.C_LECTIVO,
                     st.OMAIN ? st.OMAIN->mDOCU.trimmed() : QString(), data))
    return;
  // The timetable question is asked only when the teacher has hours for this course and subject.
  const bool timetable = !data.timetable.empty() && kit::gui::MsgYesNo(timetableQuestion());
  const QChar level = sheet.levelLetter();
  const QString key = sheet.courseKey();
  // The course year is the number in the key's first two characters. It is 0 when they are not a
  // number, which gives blank module captions.
  const SheetLayout layout = sheetLayout(kind, level, sheet.form, level == u'M' && data.module, key.left(2).toInt(),
                                         sheet.level.value(QStringLiteral("notareal")).toBool());
  SheetHeading heading;
  heading.school = sheet.level.value(QStringLiteral("nomabrevia")).toString();
  heading.address = sheet.level.value(QStringLiteral("direcole")).toString();
  heading.teacher = st.OMAIN ? st.OMAIN->mPROFE : QString();
  heading.courseKey = key;
  heading.level = level;
  heading.subject = subject.value(QStringLiteral("nombre")).toString();
  heading.modality = data.modality;
  const QStringList names = sheetNames(data, sheet.level.value(QStringLiteral("orden")).toString());
  const QStringList hours = timetable ? timetableBody(data.timetable, heading.subject) : QStringList();
  // The wait cursor stays up while the pages are laid out and printed.
  kit::gui::WaitCursor wait;
  printSheet(sheetPages(layout, heading, names, hours), classSheetTitle(kind), {heading.subject, sheet.courseText});
}

// Uses the sheet's own subject.
void PLANILLA(int kind, const gradebook::Sheet& sheet) { PLANILLA(kind, sheet, sheet.subject); }

}  // namespace outcomes
