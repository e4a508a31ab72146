// The printed pedagogical report: the reads, then the three layouts drawn on
// the print kit.
#include <QFileInfo>
#include <QTime>
#include <algorithm>
#include <limits>

#include "gradebook/opening.h"
#include "grading/absences.h"
#include "kit/db/literal.h"
#include "kit/db/server.h"
#include "kit/gui/messages.h"
#include "kit/print/fit.h"
#include "kit/print/memo.h"
#include "kit/print/printer.h"
#include "outcomes/report.h"
#include "shell/product.h"
#include "shell/state.h"

namespace outcomes {

namespace {

using kit::print::Font;
using kit::print::MemoLine;
using kit::print::Printer;

// The width a subject's name wraps in: its cell less the space before it.
constexpr double kStageNameWidth = 7 - 1.2 - 0.2;
// The booklet's space column runs from the rule at 1 cm to the rule at 5 cm, and names start at
// 1.2 cm, so they wrap in 3.6 cm.
constexpr double kBookletNameWidth = 5 - 1.2 - 0.2;
// On the bimester sheet the names start at 1.6 cm and the grades begin at the rule at 8 cm, which
// leaves 6.2 cm.
constexpr double kBimesterNameWidth = 8 - 1.6 - 0.2;
// The absence table's Jus/Inj column begins at 7 cm, so its names wrap in 5.2 cm from 1.6 cm.
constexpr double kAbsenceNameWidth = 7 - 1.6 - 0.2;
// The bimester sheet's captions of its 1 cm columns keep clear of the rules.
constexpr double kCaptionWidth = 1 - 0.1;
// What stands in a cell of the bimester sheet keeps this far from its rules.
constexpr double kCellGap = 0.1;

// Each school, document, year or code value goes into the query text in the literal form that
// sqlLiteral writes; the grade table's name is joined as it is.
QString lit(const QVariant& v) { return kit::db::sqlLiteral(v); }

// Copies family, points, bold and italic, in that order, into the print kit's font.
Font toFont(const ReportFont& f) { return Font{f.family, f.points, f.bold, f.italic}; }

// Only level P prints this letter. It goes in head() under the student's lines, in 19 cm from
// column 1, with 0.2 cm before it and 0.4 cm after.
const QString kFamilyLetter = QStringLiteral(
    "Estimada familia:\r\n\r\n"
    "En el mes de marzo, la provincia adhirió a la suspensión de clases dispuesta por resolución provincial y por "
    "el decreto presidencial de 2020 que dio inicio al período de aislamiento social, preventivo y obligatorio, lo "
    "que requirió organizar y garantizar la continuidad de la propuesta pedagógica a distancia, priorizando el "
    "derecho a la educación de los estudiantes de todos los niveles.\r\n"
    "Desde nuestra institución, considerando las posibilidades y recursos, diseñamos las estrategias necesarias "
    "para poder, en acuerdo con las familias, sostener el vínculo pedagógico y el acompañamiento del proceso de "
    "aprendizaje.\r\n"
    "Hoy cerramos una etapa compartiendo una síntesis de las evidencias de aprendizaje recibidas.\r\n"
    "Agradecemos la disposición y esfuerzos realizados para que los niños continuaran su proceso de aprendizaje.");

// closing() uses the three closing sentences. The stage report gives each its own line, and the
// booklet runs them into one paragraph.
const QString kClosing1 = QStringLiteral("Ha sido una nueva y valiosa experiencia la que compartimos juntos.");
const QString kClosing2 = QStringLiteral(
    "Te felicitamos y valoramos mucho el esfuerzo realizado para seguir aprendiendo a través de la virtualidad.");
const QString kClosing3 = QStringLiteral("¡Felices vacaciones!");

// Everything the report prints, read before the job begins.
struct ReportData {
  // True when parametros.privado is non-zero. It picks the title and the stage caption, and it
  // keeps the province logo off the page.
  bool privateSchool = false;
  // True when libreta_completa is non-zero. ReportPrinter does not use the booklet layout for a
  // school whose rules ask for the bimester sheet.
  bool booklet = false;
  kit::db::Record student;
  std::vector<ReportRow> rows;   // every stored row of the year, in order
  QStringList subjectKeys;       // the student's subject keys this year
  std::map<QString, QString> names;  // subject key -> catalogue name
  QString modality;
  // Only level "M" can be technical, and only when the careers row's inspeccion contains
  // "TÉCNICA".
  bool technical = false;
  QByteArray signature;          // firma_director, read for this print
  // Filled only for schools whose rules set bimesters; the other layouts read no grades.
  kit::db::Records grades;       // school "0087": the student's grade rows
  std::vector<Absence> absences; // school "0087": this year's
};

// "PEREYRA ANA" of an `alumnos` row.
QString surnameFirst(const kit::db::Record& student) {
  // The outer trim drops the joining space when one part is blank, so a surname "PEREYRA" with an
  // empty name gives "PEREYRA".
  return QString(student.value(QStringLiteral("sft_apell")).toString().trimmed() + u' ' +
                 student.value(QStringLiteral("sft_nombr")).toString().trimmed())
      .trimmed();
}

// Reads everything into `d` and returns false at the first failed group of queries. The grade and
// modality queries come after the student's row because they depend on its clave, and `d` may be
// partly filled when this returns false.
bool readReport(kit::db::Server& server, const QString& school, int year, const kit::db::Record& level,
                const QString& document, ReportData& d) {
  // The whole trimmed level code: the technical check below compares it to "M" as a whole.
  const QString levelCode = level.value(QStringLiteral("codigo")).toString().trimmed();
  auto params = server.query(QStringLiteral("SELECT privado, libreta_completa FROM parametros WHERE codigo=") +
                             lit(school) + QStringLiteral(" LIMIT 1"));
  // The WHERE fixes codigo, so the rows come in posicion order, and every layout prints them in
  // that order.
  auto texts = server.query(QStringLiteral("SELECT materia, t_1, t_2, t_3, t_4 FROM informe_pedagogico WHERE colegio=") +
                            lit(school) + QStringLiteral(" and codigo=") + lit(document) +
                            QStringLiteral(" and c_lectivo=") + lit(year) + QStringLiteral(" ORDER BY codigo, posicion"));
  auto student = server.query(
      QStringLiteral("SELECT tido, sexo, codigo, sft_nombr, sft_apell, clave, codigo_ppal FROM alumnos WHERE colegio=") +
      lit(school) + QStringLiteral(" and codigo=") + lit(document) + QStringLiteral(" LIMIT 1"));
  auto firma = server.query(QStringLiteral("SELECT firma_director FROM niveles WHERE colegio=") + lit(school) +
                            QStringLiteral(" and codigo=") + lit(levelCode) + QStringLiteral(" LIMIT 1"));
  auto names = server.query(QStringLiteral("SELECT codigo, nombre FROM materias WHERE colegio=") + lit(school) +
                            QStringLiteral(" and decual='L'"));
  auto careers = server.query(QStringLiteral("SELECT inspeccion FROM carreras WHERE colegio=") + lit(school) +
                              QStringLiteral(" LIMIT 1"));
  // Every result is checked before any value is read. printReport gives up on false, so a partial
  // read is never printed.
  if (!params->ok() || !texts->ok() || !student->ok() || !firma->ok() || !names->ok() || !careers->ok()) return false;
  d.privateSchool = params->value(QStringLiteral("privado")).toInt() != 0;
  d.booklet = params->value(QStringLiteral("libreta_completa")).toInt() != 0;
  for (texts->first(); !texts->eof(); texts->next()) {
    ReportRow r;
    r.subject = texts->value(QStringLiteral("materia")).toString().trimmed();
    // The four texts t_1 to t_4 are kept untrimmed; hasText and the layouts decide later what
    // counts as blank.
    for (int t = 0; t < 4; ++t) r.texts[size_t(t)] = texts->value(QStringLiteral("t_%1").arg(t + 1)).toString();
    d.rows.push_back(r);
  }
  d.student = student->record();
  d.signature = firma->value(QStringLiteral("firma_director")).toBytes();
  // The keys take an 'L' in front of the catalogue code, so they match report rows stored as "L"
  // plus a code.
  for (names->first(); !names->eof(); names->next())
    d.names[u'L' + names->value(QStringLiteral("codigo")).toString().trimmed()] = names->value(QStringLiteral("nombre")).toString();
  d.technical = levelCode == u"M" && careers->value(QStringLiteral("inspeccion")).toString().contains(QStringLiteral("TÉCNICA"));
  const QString clave = d.student.value(QStringLiteral("clave")).toString();
  // The tenth character of clave chooses the grade table, and a clave shorter than ten characters
  // uses 'T'. When gradeTable names no table, "terciari" is used.
  const QString table = gradebook::gradeTable(clave.size() >= 10 ? clave.at(9) : QChar(u'T'));
  const QString gradeTable = table.isEmpty() ? QStringLiteral("terciari") : table;
  // Only schools with the bimester rule keep the grade records and read absences.
  const bool bimesters = schoolRules(school).bimesters;
  auto grades = server.query(QStringLiteral("SELECT * FROM ") + gradeTable + QStringLiteral(" WHERE colegio=") +
                             lit(school) + QStringLiteral(" and codigo=") + lit(document) +
                             QStringLiteral(" and c_lectivo=") + lit(year) + QStringLiteral(" ORDER BY posicion"));
  // The modality code is clave's characters 6 to 9; a shorter clave gives a shorter or empty code.
  auto modality = server.query(QStringLiteral("SELECT nombre FROM modali WHERE colegio=") + lit(school) +
                               QStringLiteral(" and codigo=") + lit(clave.mid(5, 4)) + QStringLiteral(" LIMIT 1"));
  if (!grades->ok() || !modality->ok()) return false;
  d.modality = modality->value(QStringLiteral("nombre")).toString();
  // subjectKeys holds each grade row's subject once, in posicion order. spacePrinted filters the
  // report's rows by it for every layout.
  for (grades->first(); !grades->eof(); grades->next()) {
    const QString key = grades->value(QStringLiteral("materia")).toString().trimmed();
    if (!d.subjectKeys.contains(key)) d.subjectKeys << key;
    if (bimesters) d.grades.push_back(grades->record());
  }
  // schoolYearBound adds the year's date condition to the absence query; an error here also makes
  // the whole read fail.
  if (bimesters) {
    auto absences = server.query(QStringLiteral("SELECT fecha, motivo, cantidad, justifica FROM ausentes WHERE colegio=") +
                                 lit(school) + QStringLiteral(" and codigo=") + lit(document) +
                                 grading::schoolYearBound(year) + QStringLiteral(" ORDER BY fecha"));
    if (!absences->ok()) return false;
    // A non-zero justifica counts the absence as justified.
    for (absences->first(); !absences->eof(); absences->next())
      d.absences.push_back({absences->value(QStringLiteral("fecha")).toDate(),
                            absences->value(QStringLiteral("motivo")).toString(),
                            absences->value(QStringLiteral("cantidad")).toDouble(),
                            absences->value(QStringLiteral("justifica")).toInt() != 0});
  }
  return true;
}

// A picture of the program folder, fetched from the file table when it is
// missing or empty; empty when it cannot be had (the report goes on).
QString programPicture(const QString& name) {
  // An empty name means schoolPictureName could not name a file: no picture and no fetch.
  if (name.isEmpty()) return {};
  const QString path = shell::state().programFolder + name;
  const QFileInfo info(path);
  // A file is fetched only when it is missing or has zero bytes. A failed fetch returns empty and
  // the caller leaves the picture out.
  if ((!info.exists() || info.size() == 0) && !shell::ACTUALIZA_ARCHIVO(path, name)) return {};
  return path;
}

// Draws one report on a printer that is already begun. It keeps references to the printer, the
// data, the level record and the rules, so it must not outlive them; printReport builds it on the
// stack after the read.
class ReportPrinter {
 public:
  ReportPrinter(Printer& printer, const ReportData& d, const kit::db::Record& level, const QString& school, int year)
      : p_(printer), d_(d), level_(level), rules_(schoolRules(school)), year_(year) {
    // Only the first letter of the level code is used. An empty code gives a null QChar, which
    // matches neither 'P' nor 'M'.
    const QString code = level.value(QStringLiteral("codigo")).toString().trimmed();
    levelCode_ = code.isEmpty() ? QChar() : code.at(0);
    // A bimester school never takes the booklet path, even with libreta_completa set.
    booklet_ = d.booklet && !rules_.bimesters;
    // Roles 1 to 7 fill slots 1 to 7, so f(role) indexes by role directly; slot 0 stays default.
    for (int r = 1; r <= 7; ++r) fonts_[size_t(r)] = toFont(reportFont(r, d.booklet));
    // The printable area's right edge (0.3 cm in from the paper's), less a margin.
    pageRight_ = printer.paperSize().width() / 10 - 0.3 - 0.1;
  }

  // Starts one page and draws the head, then the body. The body ends and starts further pages
  // itself, and the last EndPage closes whichever page is current.
  void stageOrBooklet() {
    p_.StartPage();
    double row = head();
    if (booklet_) bookletBody(row);
    else stageBody(row);
    p_.EndPage();
  }
  void bimesters();

 private:
  const Font& f(int role) const { return fonts_[size_t(role)]; }
  void centred(double row, double column, const QString& text, const Font& font) {
    p_.CmSay(row, column, text, font, 0, Qt::black, true, kit::print::Centre);
  }
  // IMP_MEMOW moves `row` down past the text. A non-zero `lowest` with `newPage` lets a long text
  // go on on another page from the row that newPage returns.
  void memo(const QString& text, double& row, double column, double width, const Font& font, double step,
            double lowest = 0, std::function<double()> newPage = {}) {
    kit::print::IMP_MEMOW(text, p_, row, column, width, font, {.step = step, .lowestRow = lowest, .newPage = std::move(newPage)});
  }
  // Given name first, as the header and the booklet's closing print it; surnameFirst puts the
  // surname first.
  QString studentName() const {
    return QString(d_.student.value(QStringLiteral("sft_nombr")).toString().trimmed() + u' ' +
                   d_.student.value(QStringLiteral("sft_apell")).toString().trimmed())
        .trimmed();
  }
  QString surnameFirst() const { return outcomes::surnameFirst(d_.student); }
  QString nameOf(const QString& key) const {
    const auto it = d_.names.find(key);
    return it == d_.names.end() ? QString() : it->second;
  }
  // Converts the font's height in dots to cm by dividing by the dots in 1 cm.
  double lineHeight(const Font& font) const { return p_.fontHeight(font) / p_.heightToDots(1.0); }
  // The font, smaller by half points (to 6 at least) while the text is wider than `width` cm.
  Font within(Font font, const QString& text, double width) const {
    while (font.points > 6 && p_.textWidth(text, font) > p_.lengthToDots(width)) font.points -= 0.5;
    return font;
  }
  // A space's name lines from `row`: each name wrapped within its cell, the
  // second a step below the first's last line.
  std::vector<MemoLine> nameLines(const QStringList& names, double row, double width, const Font& font,
                                  double step) const;
  void printLines(const std::vector<MemoLine>& lines, double column, double width, const Font& font);
  double head();
  void stageBody(double row);
  void bookletBody(double row);
  // The signature places from `row` (the dotted lines); returns the top of
  // the highest text over them.
  double signatures(double row, bool stage);
  // The director's signature from `top`, ending above `below`.
  void signaturePicture(double top, double below);
  void footer();
  void closing(double& row, bool stage);

  Printer& p_;
  const ReportData& d_;
  const kit::db::Record& level_;
  const SchoolRules& rules_;
  int year_;
  QChar levelCode_;
  bool booklet_ = false;
  double pageRight_ = 0;
  std::array<Font, 8> fonts_;
};

// Returns the row the body starts on. `shift` collects how far the name block and the student
// block grew, and every later row adds it.
double ReportPrinter::head() {
  const QString school = rules_.school;
  // The province's logo across the top of a public primary school's page;
  // the school's name, where it would stand on the logo, keeps below it.
  constexpr double kLogoRow = 0.5, kLogoHeight = 1.1;
  double nameRow = rules_.nameRow;
  // The province logo appears only on a public school's primary (P) report, and only when the
  // picture file can be had.
  if (levelCode_ == u'P' && !d_.privateSchool) {
    const QString logo = programPicture(QStringLiteral("LOGOCBA.JPG"));
    if (!logo.isEmpty()) {
      p_.CmPicture(kLogoRow, 5, 11, kLogoHeight, logo);
      // The name keeps at least 1.7 cm (0.5 + 1.1 + 0.1): the default 2.1 stays, and a rule's 1.2
      // becomes 1.7.
      nameRow = std::max(nameRow, kLogoRow + kLogoHeight + 0.1);
    }
  }
  const QString picture = programPicture(schoolPictureName(shell::state().CODI_COLEGIO, levelCode_));
  // False when there is no file or CmPicture fails; only a drawn picture makes the name move.
  const bool pictured =
      !picture.isEmpty() &&
      p_.CmPicture(kSchoolPictureRow, kSchoolPictureColumn, kSchoolPictureWidth, kSchoolPictureHeight, picture);
  // The school's name and address: across the page below the school's
  // picture, or beside it where they stand as high as it does.
  const kit::print::Metrics m = kit::print::metricsOf(p_);
  constexpr double kPictureBottom = kSchoolPictureRow + kSchoolPictureHeight;
  const auto across = [&](double row) {
    // Rows above 2.01 cm (the picture's foot less 0.1) start clear of the picture at 3.08 cm,
    // giving a width of 14.84 cm around the centre at 10.5. Lower rows get 20.2 cm.
    const double clear = row < kPictureBottom - 0.1 ? kSchoolPictureColumn + kSchoolPictureWidth + 0.1 : 0.4;
    return kit::print::Place{.row = row, .column = 10.5, .width = 2 * (10.5 - clear), .align = kit::print::Centre,
                             .lines = 2, .grows = true};
  };
  const QString schoolName = level_.value(QStringLiteral("nomcolegio")).toString().trimmed();
  const Title title = reportTitle(rules_, d_.technical, d_.privateSchool);
  // The greeting, or the title, stands below them.
  const double below = rules_.greeting ? 3 : title.row;
  // Fits the name at `row` and the address 0.7 below it. fitBlock reports in `shift` how far the
  // block had to grow downwards.
  const auto fitNames = [&](double row) {
    return kit::print::fitBlock(
        m,
        {{schoolName, f(6), across(row)},
         {level_.value(QStringLiteral("direcole")).toString().trimmed(), f(5), across(row + 0.7)}},
        below - 0.05);
  };
  // The highest ink of the name's letters that stand under the school's
  // picture, on any of its lines (infinity: none).
  const auto inkUnderPicture = [&](const kit::print::Fitted& name) {
    // Only letters that overlap the picture's columns, 1.5 to 2.98 cm, are measured; letters
    // beside it can stand at any height.
    const double right = kSchoolPictureColumn + kSchoolPictureWidth;
    double letters = std::numeric_limits<double>::infinity();
    for (const kit::print::FittedLine& line : name.lines) {
      const QString& text = line.text;
      // The line is centred on 10.5, so its left edge is the centre less half its width.
      const double left = 10.5 - m.width(text, name.font) / 2;
      // The walk stops at the first character whose left edge has reached the picture's right
      // edge; no later character can lie under it.
      for (qsizetype i = 0; i < text.size() && left + m.width(text.left(i), name.font) < right; ++i) {
        // Blanks carry no ink, and characters that end left of the picture's column cannot touch
        // it.
        if (text.at(i).isSpace() || left + m.width(text.left(i + 1), name.font) <= kSchoolPictureColumn) continue;
        letters = std::min(letters, line.row + kit::print::inkOf(m, text.mid(i, 1), name.font).top());
      }
    }
    return letters;
  };
  // A name across the page whose letters (their whole height, accents
  // included) reach into the school's picture moves down to stand clear
  // below it, the address with it; moved, it may be laid out anew (set
  // smaller to keep above the title), and is measured again.
  double nameAt = nameRow;
  kit::print::Block names = fitNames(nameAt);
  if (pictured) {
    // The picture's foot as printed: a picture above the printable area
    // stands at its top.
    const double foot = std::max(kSchoolPictureRow, m.top) + kSchoolPictureHeight;
    constexpr double kClear = 0.05;
    // A refit can change the font and the line breaks, so the ink is measured again after each
    // move; at most eight moves are made.
    for (int moves = 0; moves < 8; ++moves) {
      const double letters = inkUnderPicture(names.texts.front());
      if (letters >= foot) break;
      // Moves down by the overlap plus 0.05. With letters at 2.0 and the foot at 2.11, the name
      // moves 0.16 cm.
      nameAt += foot + kClear - letters;
      names = fitNames(nameAt);
    }
  }
  kit::print::print(p_, names);
  // Everything below the name block moves down by however much the block grew.
  double shift = names.shift;
  if (rules_.greeting) {
    double row = 3 + shift;
    memo(greetingWithSignature(rules_, level_.value(QStringLiteral("nomcolegio")).toString()), row, 1, 19, f(7), 0.30);
  }
  centred(title.row + shift, 10.5, title.text, f(3));

  // The student: name and course line end before the labels beside them.
  const QString main = d_.student.value(QStringLiteral("codigo_ppal")).toString().trimmed();
  // A field runs from its column to the given right edge and may take two lines, growing downwards
  // into the block's shift.
  const auto field = [&](double row, double column, double right) {
    return kit::print::Place{.row = row + shift, .column = column, .width = right - column, .lines = 2, .grows = true};
  };
  const auto at = [&](double row, double column) { return kit::print::Place{.row = row + shift, .column = column}; };
  const kit::print::Block student = kit::print::fitBlock(
      m,
      {{studentLabel(d_.student.value(QStringLiteral("sexo")).toString()), f(4), at(5.5, 1.1)},
       {studentName(), f(5), field(5.5, 2.6, 13 - 0.2)},
       {QStringLiteral("Tipo y Nº Documento:"), f(4), at(5.5, 13)},
       {d_.student.value(QStringLiteral("tido")).toString().trimmed() + QStringLiteral(" - ") +
            documentText(main.isEmpty() ? d_.student.value(QStringLiteral("codigo")).toString() : main),
        f(5), field(5.5, 16.7, pageRight_)},
       {levelCode_ == u'P' ? QStringLiteral("Grado: ") : QStringLiteral("Curso: "), f(4), at(6, 1.1)},
       {courseLine(rules_, d_.student.value(QStringLiteral("clave")).toString(), d_.modality), f(5),
        field(6, 2.6, 13 - 0.2)},
       {QStringLiteral("Ciclo Lectivo:"), f(4), at(6, 13)},
       {QStringLiteral("%1").arg(year_, 4, 10, QChar(u'0')), f(5), field(6, 16.7, pageRight_)}},
      (levelCode_ == u'P' ? 6.7 : 6.5) + shift - 0.05);
  kit::print::print(p_, student);
  // The student block's own growth adds to the name block's, so the body starts below both.
  shift += student.shift;
  // The body starts at 6.5 plus the shifts. Primary reports put the family letter first, 0.2 cm
  // lower, with 0.4 cm after it.
  double row = 6.5 + shift;
  if (levelCode_ == u'P') {
    row += 0.2;
    memo(kFamilyLetter, row, 1, 19, f(7), 0.30);
    row += 0.4;
  }
  return row;
}

// Each non-blank name is wrapped from `at`, and the next name starts one step below its last line;
// a blank name still takes up a step. With step 0.45 and two one-line names from 10, they stand at
// 10 and 10.45.
std::vector<MemoLine> ReportPrinter::nameLines(const QStringList& names, double row, double width, const Font& font,
                                               double step) const {
  std::vector<MemoLine> lines;
  double at = row;
  for (const QString& name : names) {
    if (!name.trimmed().isEmpty()) {
      for (const MemoLine& l : kit::print::memoLines(name.trimmed(), p_, at, width, font, step)) lines.push_back(l);
      at = lines.back().row;
    }
    at += step;
  }
  return lines;
}

// Prints lines that were laid out earlier, so a layout can be checked against the page's foot
// before anything is drawn.
void ReportPrinter::printLines(const std::vector<MemoLine>& lines, double column, double width, const Font& font) {
  for (const MemoLine& l : lines) kit::print::printMemoLine(p_, l, column, width, font);
}

void ReportPrinter::stageBody(double row) {
  centred(row, 10.5, periodTitle(year_), f(5));
  row += 0.6;
  // Two caption boxes 0.7 cm high: the space caption from 1 to 7 cm, the stage caption from 7 to
  // 20 cm.
  kit::print::XBOX(p_, row - 0.1, 1, row + 0.6, 7, p_.pen(9));
  centred(row, 4, rules_.spaceCaption, f(4));
  kit::print::XBOX(p_, row - 0.1, 7, row + 0.6, 20, p_.pen(9));
  centred(row, 13.5, stageTableCaption(d_.technical, d_.privateSchool), f(4));
  row += 0.6;
  double top = row;
  constexpr double kLowest = 28.2;  // the last row a line of the table may start on
  // Draws the three column rules of the current part of the table, from 0.2 cm above `top` down to
  // `bottom`.
  auto verticals = [&](double bottom) {
    for (double c : {1.0, 7.0, 20.0}) kit::print::XLINEA(p_, top - 0.2, c, bottom, c, p_.pen(9));
  };
  // Starts a new page with a top rule at `at`. top becomes 0.2 below it, so the next verticals
  // start on that rule.
  auto newPage = [&](double at) {
    p_.EndPage();
    p_.StartPage();
    top = at + 0.2;
    kit::print::XLINEA(p_, at, 1, at, 20, p_.pen(9));
    return top;
  };
  // A row is drawn only when printedRows keeps it and spacePrinted accepts its subject for this
  // student.
  for (const ReportRow& r : printedRows(d_.rows, ReportLayout::Stage)) {
    if (!spacePrinted(r.subject, d_.subjectKeys)) continue;
    const QStringList names = spaceNames(r.subject, nameOf(r.subject));
    std::vector<MemoLine> nameRows = nameLines(names, row, kStageNameWidth, f(4), 0.45);
    // Names that would pass the page's foot start the space on the next page.
    if (!nameRows.empty() && nameRows.back().row > kLowest) {
      row = newPage(0.7);
      // Laid out again from the new page's row 0.7, because the first layout held rows of the old
      // page.
      nameRows = nameLines(names, row, kStageNameWidth, f(4), 0.45);
    }
    printLines(nameRows, 1.2, kStageNameWidth, f(4));
    // The row under the last name line, or the space's start when it has no names.
    const double namesEnd = nameRows.empty() ? row : nameRows.back().row + lineHeight(f(4));
    const double start = row;
    const bool printed = hasText(r.texts[0]);
    bool carried = false;
    // A text that would pass the page's foot goes on under the table's lines of the next page.
    memo(r.texts[0].trimmed(), row, 7.2, 12, f(2), 0.45, kLowest, [&] {
      verticals(row + 0.55);
      kit::print::XLINEA(p_, row + 0.55, 1, row + 0.55, 20, p_.pen(9));
      carried = true;
      return newPage(0.7);
    });
    // A space with text gets its rule 0.55 below the last line. A blank one is 1 cm high, so one
    // starting at 10 has its rule at 11 unless its names reach lower.
    row = printed ? row + 0.55 : start + 1;
    // The rule under the space clears its names too (they stay on the page where the space began).
    if (!carried) row = std::max(row, namesEnd);
    kit::print::XLINEA(p_, row, 1, row, 20, p_.pen(9));
    verticals(row);
    row += 0.2;
    top = row;
    // A space ending past stagePageEnd (27 by default) makes the next one start on a fresh page.
    if (row > rules_.stagePageEnd) row = newPage(0.7);
  }
  // The closing text and signatures need room below, so past 20 cm they start at 5 cm on a new
  // page.
  if (row > 20) {
    p_.EndPage();
    p_.StartPage();
    row = 5;
  }
  closing(row, true);
  // The signature picture's top is where the closing text ends, and the dotted lines are 2 cm
  // lower.
  const double picture = row;
  row += 2;
  const double below = signatures(row, true);
  // The stage report shows the director's signature picture only for level M, and only when the
  // school does not use the "Director" signature form.
  if (levelCode_ == u'M' && !rules_.directorSignature) signaturePicture(picture, below);
  footer();
}

// Draws the booklet on legal paper: the space column from 1 to 5 cm and the report column from 5
// to 21 cm. Text may run down to 34.5 cm.
void ReportPrinter::bookletBody(double row) {
  kit::print::XBOX(p_, row, 1, row + 0.7, 5, p_.pen(9));
  centred(row + 0.2, 3, rules_.spaceCaption, f(4));
  kit::print::XBOX(p_, row, 5, row + 0.7, 21, p_.pen(9));
  centred(row + 0.2, 13, QStringLiteral("Informe"), f(4));
  row += 0.9;
  double top = row;
  constexpr double kLowest = 34.5;
  // A space's rule lies a step and a gap below its text's last line.
  constexpr double kBelowText = 0.35 + 0.1;
  auto verticals = [&](double bottom) {
    for (double c : {1.0, 5.0, 21.0}) kit::print::XLINEA(p_, top - 0.2, c, bottom, c, p_.pen(9));
  };
  // Every new booklet page opens with a rule at 0.5 cm, and the rows and verticals start at 0.7
  // cm.
  auto newPage = [&] {
    p_.EndPage();
    p_.StartPage();
    kit::print::XLINEA(p_, 0.5, 1, 0.5, 21, p_.pen(9));
    top = 0.7;
    return 0.7;
  };
  for (const ReportRow& r : printedRows(d_.rows, ReportLayout::Booklet)) {
    if (!spacePrinted(r.subject, d_.subjectKeys)) continue;
    const QStringList names = spaceNames(r.subject, nameOf(r.subject));
    std::vector<MemoLine> nameRows = nameLines(names, row, kBookletNameWidth, f(4), 0.35);
    // A space whose names would start past 34.5 cm begins on the next page instead.
    if (!nameRows.empty() && nameRows.back().row > kLowest) {
      row = newPage();
      nameRows = nameLines(names, row, kBookletNameWidth, f(4), 0.35);
    }
    printLines(nameRows, 1.2, kBookletNameWidth, f(4));
    const double namesEnd = nameRows.empty() ? row : nameRows.back().row + lineHeight(f(4));
    const double start = row;
    const QString text = bookletText(rules_, r.texts);
    bool carried = false;
    memo(text, row, 5.2, 15.5, f(2), 0.35, kLowest, [&] {
      verticals(row + kBelowText);
      kit::print::XLINEA(p_, row + kBelowText, 1, row + kBelowText, 21, p_.pen(9));
      carried = true;
      return newPage();
    });
    // An empty booklet text leaves a space 0.8 cm high; otherwise the rule lies 0.45 below the
    // last line.
    row = text.isEmpty() ? start + 0.8 : row + kBelowText;
    if (!carried) row = std::max(row, namesEnd);
    kit::print::XLINEA(p_, row, 1, row, 21, p_.pen(9));
    verticals(row);
    row += 0.1;
    top = row;
    // A space ending past 30 cm makes the next one start on a fresh page.
    if (row > 30) row = newPage();
  }
  closing(row, false);
  row += 2;
  // The picture goes from where the closing ended down to the signature texts. Unlike the stage
  // report, the booklet asks for it for every level and every rule; signaturePicture skips it when
  // no signature was stored.
  signaturePicture(row - 2, signatures(row, false));
}

// Only primary reports of schools whose rules set closingText get this text. The stage version
// puts each part on its own line in f(2), 1 cm down; the booklet's runs as one paragraph in f(4).
void ReportPrinter::closing(double& row, bool stage) {
  if (levelCode_ != u'P' || !rules_.closingText) return;
  const QString place = placeLine(rules_, shell::state().FECHASIS);
  if (stage) {
    row += 1;
    memo(surnameFirst() + QStringLiteral("\r\n") + kClosing1 + QStringLiteral("\r\n") + kClosing2 +
             QStringLiteral("\r\n") + kClosing3 + QStringLiteral("\r\nEquipo Directivo: ") + rules_.staff +
             QStringLiteral("\r\n") + place,
         row, 1, 19, f(2), 0.30);
  } else {
    memo(studentName() + u':' + kClosing1 + u' ' + kClosing2 + kClosing3 + QStringLiteral("\r\nEquipo Directivo: ") +
             rules_.staff + QStringLiteral(", ") + place,
         row, 1, 19, f(4), 0.30);
    row += 0.5;
  }
}

// Both dotted lines sit at `row`, centred at 4 and 15 cm, with their labels 0.5 cm below.
double ReportPrinter::signatures(double row, bool stage) {
  const QString dots(44, u'.');
  const QString director = level_.value(QStringLiteral("director")).toString().trimmed();
  const QString parent = QStringLiteral("Firma del Padre, Madre o Tutor");
  // The director's name over the left dotted line, within the half page; a
  // second line goes above the first.
  const auto name = [&](double at) {
    return kit::print::sayInPlace(p_, director, f(1),
                                  {.row = at, .column = 4, .width = 2 * (4 - 0.4), .align = kit::print::Centre,
                                   .lines = 2, .upward = true})
        .top();
  };
  double top = row;
  // With the "Director" signature form the name is printed for any level, 0.5 cm above the dots.
  if (rules_.directorSignature) {
    if (!director.isEmpty()) top = name(row - 0.5);
    centred(row, 4, dots, f(1));
    centred(row, 15, dots, f(1));
    centred(row + 0.5, 4, QStringLiteral("Director"), f(1));
    centred(row + 0.5, 15, parent, f(1));
    return top;
  }
  // Otherwise only level M prints the director's name, 0.25 cm above the dots.
  if (levelCode_ == u'M' && !director.isEmpty()) top = name(row - 0.25);
  centred(row, 4, dots, f(1));
  centred(row, 15, dots, f(1));
  QString own = levelCode_ == u'P' ? QStringLiteral("Firma de la Maestra") : QStringLiteral("Firma del Director/a");
  QString other = parent;
  // The swap applies only to the stage report; the booklet keeps the labels on their usual sides.
  if (stage && rules_.swapStageLabels) std::swap(own, other);
  centred(row + 0.5, 4, own, f(1));
  centred(row + 0.5, 15, other, f(1));
  return top;
}

void ReportPrinter::signaturePicture(double top, double below) {
  if (d_.signature.isEmpty()) return;
  // Scaled, when it has to be, to the room above the signatures' texts.
  const kit::print::Frame f = kit::print::pictureAbove({top, 2, 3.8, 2.6}, below - 0.05, top);
  p_.CmPicture(f.row, f.column, f.width, f.height, d_.signature);
}

void ReportPrinter::footer() {
  // Form 143 at the same place as FooterPlace's defaults. Only the stage report calls this; the
  // booklet body does not.
  PIE_PAGINA(p_, {10.5, 28.3, 18.3}, 143, level_.value(QStringLiteral("nomcolegio")).toString());
}

// The bimester sheet: grades and absences on the left, each table going on
// on the next page under its captions, then the signatures with the exam
// boxes (together, on the next page when they do not fit); the observations
// on the right, in their box on as many pages as they need.
void ReportPrinter::bimesters() {
  // Drawing is recorded per page index and done at the end. The observations can then be added to
  // pages the tables filled earlier, and a table can open a new page before the earlier pages are
  // printed.
  kit::print::PageSet pages;
  const kit::print::Pen pen = p_.pen(9);
  constexpr double kLimit = 20.4;  // the lowest edge a table row or box may reach
  // The drawing helpers capture by value, because they run only at pages.print, after these locals
  // have changed.
  const auto box = [&](int page, double t, double l, double b, double r) {
    pages.add(page, [=](Printer& p) { kit::print::XBOX(p, t, l, b, r, pen); });
  };
  const auto line = [&](int page, double t, double l, double b, double r) {
    pages.add(page, [=](Printer& p) { kit::print::XLINEA(p, t, l, b, r, pen); });
  };
  const auto say = [&](int page, double row, double column, const QString& text, const Font& font,
                       int align = kit::print::Left) {
    pages.add(page, [=](Printer& p) { p.CmSay(row, column, text, font, 0, Qt::black, true, align); });
  };
  const auto lines = [&](int page, const std::vector<MemoLine>& ls, double shift, double column, double width,
                         const Font& font) {
    pages.add(page, [=](Printer& p) {
      for (MemoLine l : ls) {
        // The name lines were laid out from row 0, so each copy is shifted to its row before
        // printing.
        l.row += shift;
        kit::print::printMemoLine(p, l, column, width, font);
      }
    });
  };
  const int n = int(d_.grades.size());
  // With no grade rows the tables still draw one empty row.
  const int rows = std::max(1, n);  // an empty line when there is no grade row
  QStringList keys, codes;
  for (const kit::db::Record& g : d_.grades) {
    keys << g.value(QStringLiteral("materia")).toString().trimmed();
    // The code is the key's characters 2 to 4, so "L123" gives "123", as the absences' motivo
    // stores it.
    codes << keys.back().mid(1, 3);
  }
  // A row is 1 cm high, or more when its subject's name takes more lines.
  const auto wrapped = [&](int i, double width) {
    // Lays out the first name line from row 0 for measuring. The empty row (i ≥ n) has no lines.
    return i < n ? kit::print::memoLines(spaceNames(keys[i], nameOf(keys[i])).value(0), p_, 0, width, f(4), 0.45)
                 : std::vector<MemoLine>{};
  };
  const auto rowHeight = [](const std::vector<MemoLine>& name) { return std::max(1.0, 0.55 + 0.45 * double(name.size())); };

  // Grades.
  int page = 0;
  double top = 1;
  // A box 1.5 cm high from 1.4 to 14 cm, split at 0.75 under "Calificaciones" over the four 1 cm
  // bimester columns (8 to 12 cm). The average uses 12 to 14 cm.
  const auto gradesHead = [&](double t) {
    box(page, t, 1.4, t + 1.5, 14);
    line(page, t + 0.75, 8, t + 0.75, 12);
    say(page, t + 0.6, 4.7, QStringLiteral("Asignaturas"), f(4), kit::print::Centre);
    say(page, t + 0.2, 10, QStringLiteral("Calificaciones"), f(4), kit::print::Centre);
    for (int b = 0; b < 4; ++b) {
      const QString caption = QStringLiteral("%1º bim").arg(b + 1);
      say(page, t + 1, 8.5 + b, caption, within(f(4), caption, kCaptionWidth), kit::print::Centre);
    }
    say(page, t + 0.5, 13, QStringLiteral("Promedio"), f(4), kit::print::Centre);
    say(page, t + 0.8, 13, QStringLiteral("Bimestres"), f(4), kit::print::Centre);
  };
  const auto gradesColumns = [&](double t, double bottom) {
    for (double c : {8.0, 12.0}) line(page, t, c, bottom, c);
    for (double c : {9.0, 10.0, 11.0}) line(page, t + 0.75, c, bottom, c);
  };
  // A table from `start` under its head (1.5 high), a row a subject (one
  // empty row without any): a row that would pass the limit goes on on the
  // next page under the head again. `columns` draws the column rules of each
  // page's part, `row` a row's contents; returns the table's bottom.
  const auto table = [&](double start, double nameWidth, const std::function<void(double)>& head,
                         const std::function<void(double, double)>& columns,
                         const std::function<void(int, double, double, const std::vector<MemoLine>&)>& row) {
    // Each row is boxed from 1.4 to 14 cm. A row that would pass 20.4 cm moves to the next page,
    // unless it is the first row under its head, so a very tall row stays rather than opening page
    // after page.
    double t = start;
    head(t);
    double at = t + 1.5;
    for (int i = 0; i < rows; ++i) {
      const std::vector<MemoLine> name = wrapped(i, nameWidth);
      const double h = rowHeight(name);
      if (at + h > kLimit && at > t + 1.5) {
        // The column rules are drawn for the part on the page being left before the next page
        // starts.
        columns(t, at);
        ++page;
        head(t = 1);
        at = t + 1.5;
      }
      box(page, at, 1.4, at + h, 14);
      row(i, at, h, name);
      at += h;
    }
    columns(t, at);
    return at;
  };
  double at = table(top, kBimesterNameWidth, gradesHead, gradesColumns,
                    [&](int i, double y, double, const std::vector<MemoLine>& name) {
                      if (i >= n) return;
                      const kit::db::Record& g = d_.grades[size_t(i)];
                      // The name lines sit 0.35 cm below the row's top, the same baseline as the
                      // grades.
                      lines(page, name, y + 0.35, 1.6, kBimesterNameWidth, f(4));
                      for (int b = 0; b < 4; ++b) {
                        // A grade begins at its column; one that would reach its
                        // cell's rule ("10.0") ends a gap before it.
                        const QString grade = bimesterGrade(g.value(QStringLiteral("e1_%1").arg(b + 1)).toDouble());
                        const double width = p_.textWidth(grade, f(4)) / p_.lengthToDots(1.0);
                        // In the first bimester cell (8 to 9 cm) a narrow grade starts at 8.3; a
                        // grade 0.7 cm wide starts at min(8.3, 9 − 0.1 − 0.7) = 8.2.
                        say(page, y + 0.35, std::min(8.3 + b, 9.0 + b - kCellGap - width), grade, f(4));
                      }
                      say(page, y + 0.35, 12.8, bimesterAverage(g.value(QStringLiteral("definitiva")).toDouble()), f(4));
                    });

  // Absences, 0.5 below the grades (at 5 cm while they leave room).
  const std::array<QDate, 4> ends{level_.value(QStringLiteral("fin_1")).toDate(), level_.value(QStringLiteral("fin_2")).toDate(),
                                  level_.value(QStringLiteral("fin_3")).toDate(), level_.value(QStringLiteral("fin_4")).toDate()};
  const auto totals = countAbsences(d_.absences, codes, ends);
  // On the first page the absences start at 5 cm or 0.5 below the grades, whichever is lower; on
  // later pages 0.5 below.
  top = page == 0 ? std::max(5.0, at + 0.5) : at + 0.5;
  // When the head and the first row cannot fit above the limit, the absences start at 1 cm on the
  // next page.
  if (top + 1.5 + rowHeight(wrapped(0, kAbsenceNameWidth)) > kLimit) {
    ++page;
    top = 1;
  }
  // Six 1 cm columns from 8 to 14 cm: bimesters 1 and 2 with their total, then 3 and 4 with
  // theirs.
  const auto absencesHead = [&](double t) {
    box(page, t, 1.4, t + 1.5, 14);
    line(page, t + 0.75, 8, t + 0.75, 14);
    say(page, t + 0.6, 4.7, QStringLiteral("Asignaturas"), f(4), kit::print::Centre);
    say(page, t + 0.2, 11, QStringLiteral("Inasistencias"), f(4), kit::print::Centre);
    const QString heads[] = {QStringLiteral("1º bim"), QStringLiteral("2º bim"), QStringLiteral("Total"),
                             QStringLiteral("3º bim"), QStringLiteral("4º bim"), QStringLiteral("Total")};
    for (int k = 0; k < 6; ++k) say(page, t + 1, 8.5 + k, heads[k], within(f(4), heads[k], kCaptionWidth), kit::print::Centre);
  };
  // The rule at 7 cm starts below the head, because the Jus/Inj column has no caption.
  const auto absencesColumns = [&](double t, double bottom) {
    line(page, t, 8, bottom, 8);
    line(page, t + 1.5, 7, bottom, 7);
    for (double c : {9.0, 10.0, 11.0, 12.0, 13.0}) line(page, t + 0.75, c, bottom, c);
  };
  at = table(top, kAbsenceNameWidth, absencesHead, absencesColumns,
             [&](int i, double y, double h, const std::vector<MemoLine>& name) {
               const double middle = y + h / 2;  // Jus above, Inj below
               line(page, middle, 7, middle, 14);
               if (i >= n) return;
               lines(page, name, y + 0.35, 1.6, kAbsenceNameWidth, f(4));
               // Each half's texts stand in the middle of their half, clear of its rules.
               const double inHalf = std::max(0.0, (h / 2 - lineHeight(f(4))) / 2);
               const double halves[2] = {y + inHalf, middle + inHalf};
               const AbsenceTotals& t = totals.at(codes[i]);
               for (int half = 0; half < 2; ++half) {
                 say(page, halves[half], 7.5, half == 0 ? QStringLiteral("Jus") : QStringLiteral("Inj"), f(4),
                     kit::print::Centre);
                 const auto& c = half == 0 ? t.justified : t.unjustified;
                 // Justified counts {1, 2, 0, 0.5} print as 1, 2, 3, 0, 0.5 and 0.5.
                 const double values[] = {c[0], c[1], c[0] + c[1], c[2], c[3], c[2] + c[3]};
                 for (int k = 0; k < 6; ++k)
                   say(page, halves[half], 8.5 + k, absenceCount(values[k]), f(4), kit::print::Centre);
               }
             });

  // The signatures and the exam boxes of the first two subjects: the end of
  // the sheet, kept on one page.
  const QString titles[] = {QStringLiteral("Examen Final Diciembre"), QStringLiteral("Examen Final Marzo"),
                            QStringLiteral("Calificación Definitiva")};
  // Exam boxes go to the first two subjects at most, and none are drawn without grade rows.
  const int columns = n == 0 ? 0 : n == 1 ? 1 : 2;
  struct ExamColumn {
    double left, right, title;
    std::vector<MemoLine> name;
  };
  std::vector<ExamColumn> exams;
  double boxHeight = 2.2;
  for (int c = 0; c < columns; ++c) {
    // One column is centred from 4.4 to 11.5 cm; two are 1.4–7.5 and 7.9–14 cm, each with its
    // title 0.2 cm in.
    ExamColumn e{columns == 1 ? 4.4 : (c == 0 ? 1.4 : 7.9), columns == 1 ? 11.5 : (c == 0 ? 7.5 : 14),
                 columns == 1 ? 4.6 : (c == 0 ? 1.6 : 8.1), {}};
    // The subject's name with a dotted blank after it, wrapped in the box less its title indent
    // and 0.2 cm.
    e.name = kit::print::memoLines(spaceNames(keys[c], nameOf(keys[c])).value(0) + QStringLiteral(": ................"),
                                   p_, 0, e.right - e.title - 0.2, f(5), 0.55);
    // Boxes are at least 2.2 cm high and grow with the name's lines. With a 0.5 cm line height,
    // one line needs 2.18 (so 2.2 stays) and two lines need 2.73.
    boxHeight = std::max(boxHeight, 1.3 + 0.55 * double(e.name.size() - 1) + lineHeight(f(5)) + 0.38);
    exams.push_back(std::move(e));
  }
  // On the first page the signatures start no higher than 11 cm; otherwise 2.5 below the absences.
  double s = page == 0 ? std::max(11.0, at + 2.5) : at + 2.5;
  // Without exam columns only the dots and their labels need room. With them, three boxes 0.3
  // apart start 1.8 below the dots.
  const double end = columns == 0 ? s + 0.4 + lineHeight(f(1)) : s + 1.8 + 3 * (boxHeight + 0.3) - 0.3;
  // The signatures and exam boxes move together to 1 cm on the next page when they would pass the
  // limit.
  if (end > kLimit) {
    ++page;
    s = 1;
  }
  const QString dots(38, u'.');
  say(page, s, 4.5, dots, f(1), kit::print::Centre);
  say(page, s, 10.5, dots, f(1), kit::print::Centre);
  say(page, s + 0.4, 4.5, QStringLiteral("Firma del Docente"), f(1), kit::print::Centre);
  say(page, s + 0.4, 10.5, QStringLiteral("Firma Autoridad Competente"), f(1), kit::print::Centre);
  for (const ExamColumn& e : exams) {
    for (int b = 0; b < 3; ++b) {
      // The three boxes (December, March, final) are stacked with 0.3 cm between them.
      const double t = s + 1.8 + b * (boxHeight + 0.3);
      box(page, t, e.left, t + boxHeight, e.right);
      say(page, t + 0.6, e.title, titles[b], f(5));
      lines(page, e.name, t + 1.3, e.title, e.right - e.title - 0.2, f(5));
    }
  }

  // Observations, on the right.
  if (!d_.rows.empty()) {
    // The observations are laid out from row 2 in 11 cm, and placeLines spreads them over pages
    // with the limits 19.6 and 2.
    const auto placed = kit::print::placeLines(
        kit::print::memoLines(bimesterObservations(d_.rows, d_.names), p_, 2, 11, f(2), 0.35), 19.6, 2);
    for (const kit::print::PlacedLine& l : placed) {
      // The lines come in page order, so the box (15.9–28.1 cm, from 1 to 20) is drawn once on
      // each page, at that page's first line.
      if (&l == &placed.front() || l.page != (&l - 1)->page) box(l.page, 1, 15.9, 20, 28.1);
      lines(l.page, {l.line}, 0, 16.5, 11, f(2));
    }
  }
  // Every recorded page is printed here, in page order.
  pages.print(p_);
}

}  // namespace

// Draws a rule from 1 cm to 1.4 past `right` (19.7 with the defaults). The school's name is
// centred in 2·(centre − 0.4) cm, and 0.3 cm below it goes the system date, the clock's time and
// the form number.
void PIE_PAGINA(Printer& printer, const FooterPlace& place, int form, const QString& schoolName) {
  kit::print::XLINEA(printer, place.row, 1, place.row, place.right + 1.4, printer.pen(1));
  kit::print::sayInPlace(printer, schoolName.trimmed(), printer.font(QStringLiteral("Candara"), 10),
                         {.row = place.row, .column = place.centre, .width = 2 * (place.centre - 0.4),
                          .align = kit::print::Centre});
  printer.CmSay(place.row + 0.3, place.centre,
                footerText(shell::state().FECHASIS, QTime::currentTime().toString(QStringLiteral("hh:mm:ss")), form),
                printer.font(QStringLiteral("Candara"), 8, false, true), 0, Qt::black, true, kit::print::Centre);
}

QString noReportDataText() {
  return QStringLiteral("No existen datos en Archivo que cumplan la condición seleccionada...");
}
QString legalPaperText() {
  return QStringLiteral("Este formulario, requiere para la impresión de Hojas tipo Legal...");
}

// Reads, picks the layout, checks that there is something to print, opens a modal preview, draws
// and ends the job. Returns nullptr when the read fails, when there is no data (after telling the
// user) or when the printer cannot begin.
std::shared_ptr<Printer> printReport(kit::db::Server& server, const kit::db::Record& level, const QString& document) {
  const shell::State& st = shell::state();
  const QString school = st.CODI_COLEGIO;
  ReportData d;
  if (!readReport(server, school, st.C_LECTIVO, level, document, d)) return nullptr;
  const SchoolRules& rules = schoolRules(school);
  // The school's bimester rule wins over libreta_completa; otherwise the booklet or the stage
  // report follows the stored flag.
  const ReportLayout layout = rules.bimesters ? ReportLayout::Bimesters
                              : d.booklet     ? ReportLayout::Booklet
                                              : ReportLayout::Stage;
  // The bimester sheet needs any non-blank text in any row, the final evaluation included; the
  // other layouts need a row that printedRows keeps.
  const bool any = layout == ReportLayout::Bimesters
                       ? std::any_of(d.rows.begin(), d.rows.end(),
                                     [](const ReportRow& r) {
                                       return std::any_of(r.texts.begin(), r.texts.end(), hasText);
                                     })
                       : !printedRows(d.rows, layout).empty();
  if (!any) {
    kit::gui::MsgInfo(noReportDataText());
    return nullptr;
  }
  // The legal-paper notice is shown before the preview opens, because only the booklet uses legal
  // paper.
  if (layout == ReportLayout::Booklet) kit::gui::MsgInfo(legalPaperText());
  auto printer = Printer::begin(
      {.document = rules.bimesters
                       ? QStringLiteral("Vista previa impresión del Informe de Calificaciones...")
                       : QStringLiteral("Vista previa impresión del Informe de Unidad Pedagógica..."),
       .title = rules.bimesters ? QStringLiteral("Informe de Calificaciones")
                                : QStringLiteral("Informe de Unidad Pedagógica"),
       .detail = {surnameFirst(d.student)},
       .modal = true,
       .paper = layout == ReportLayout::Booklet ? kit::print::Paper::Legal : kit::print::Paper::A4,
       .orientation = layout == ReportLayout::Bimesters ? kit::print::Orientation::Landscape
                                                        : kit::print::Orientation::Portrait});
  if (!printer) return nullptr;
  // The report keeps references into `d`, which lives until this function returns, after End.
  ReportPrinter report(*printer, d, level, school, st.C_LECTIVO);
  if (layout == ReportLayout::Bimesters) {
    report.bimesters();
  } else {
    report.stageOrBooklet();
  }
  printer->End();
  return printer;
}

// The course and stage are not used. Nothing happens without a connection, and the job that
// printReport returns is dropped.
void PRINFORME(const kit::db::Record& level, const kit::db::Record&, int, const QString& document) {
  if (!shell::connected()) return;
  printReport(shell::OSERVER(), level, document);
}

}  // namespace outcomes
