// The printed pedagogical report: the reads, then the three layouts drawn on
// the print kit.
#include <QFileInfo>
#include <QTime>
#include <algorithm>

#include "gradebook/opening.h"
#include "kit/db/literal.h"
#include "kit/db/server.h"
#include "kit/gui/messages.h"
#include "kit/print/memo.h"
#include "kit/print/printer.h"
#include "outcomes/report.h"
#include "shell/product.h"
#include "shell/state.h"

namespace outcomes {

namespace {

using kit::print::Font;
using kit::print::Printer;

QString lit(const QVariant& v) { return kit::db::sqlLiteral(v); }

Font toFont(const ReportFont& f) { return Font{f.family, f.points, f.bold, f.italic}; }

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

const QString kClosing1 = QStringLiteral("Ha sido una nueva y valiosa experiencia la que compartimos juntos.");
const QString kClosing2 = QStringLiteral(
    "Te felicitamos y valoramos mucho el esfuerzo realizado para seguir aprendiendo a través de la virtualidad.");
const QString kClosing3 = QStringLiteral("¡Felices vacaciones!");

// Everything the report prints, read before the job begins.
struct ReportData {
  bool privateSchool = false;
  bool booklet = false;
  kit::db::Record student;
  std::vector<ReportRow> rows;   // every stored row of the year, in order
  QStringList subjectKeys;       // the student's subject keys this year
  std::map<QString, QString> names;  // subject key -> catalogue name
  QString modality;
  bool technical = false;
  QByteArray signature;          // firma_director, read for this print
  kit::db::Records grades;       // school "0087": the student's grade rows
  std::vector<Absence> absences; // school "0087": this year's
};

bool readReport(kit::db::Server& server, const QString& school, int year, const kit::db::Record& level,
                const QString& document, ReportData& d) {
  const QString levelCode = level.value(QStringLiteral("codigo")).toString().trimmed();
  auto params = server.query(QStringLiteral("SELECT privado, libreta_completa FROM parametros WHERE codigo=") +
                             lit(school) + QStringLiteral(" LIMIT 1"));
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
  if (!params->ok() || !texts->ok() || !student->ok() || !firma->ok() || !names->ok() || !careers->ok()) return false;
  d.privateSchool = params->value(QStringLiteral("privado")).toInt() != 0;
  d.booklet = params->value(QStringLiteral("libreta_completa")).toInt() != 0;
  for (texts->first(); !texts->eof(); texts->next()) {
    ReportRow r;
    r.subject = texts->value(QStringLiteral("materia")).toString().trimmed();
    for (int t = 0; t < 4; ++t) r.texts[size_t(t)] = texts->value(QStringLiteral("t_%1").arg(t + 1)).toString();
    d.rows.push_back(r);
  }
  d.student = student->record();
  d.signature = firma->value(QStringLiteral("firma_director")).toBytes();
  for (names->first(); !names->eof(); names->next())
    d.names[u'L' + names->value(QStringLiteral("codigo")).toString().trimmed()] = names->value(QStringLiteral("nombre")).toString();
  d.technical = levelCode == u"M" && careers->value(QStringLiteral("inspeccion")).toString().contains(QStringLiteral("TÉCNICA"));
  const QString clave = d.student.value(QStringLiteral("clave")).toString();
  const QString table = gradebook::gradeTable(clave.size() >= 10 ? clave.at(9) : QChar(u'T'));
  const QString gradeTable = table.isEmpty() ? QStringLiteral("terciari") : table;
  const bool bimesters = schoolRules(school).bimesters;
  auto grades = server.query(QStringLiteral("SELECT * FROM ") + gradeTable + QStringLiteral(" WHERE colegio=") +
                             lit(school) + QStringLiteral(" and codigo=") + lit(document) +
                             QStringLiteral(" and c_lectivo=") + lit(year) + QStringLiteral(" ORDER BY posicion"));
  auto modality = server.query(QStringLiteral("SELECT nombre FROM modali WHERE colegio=") + lit(school) +
                               QStringLiteral(" and codigo=") + lit(clave.mid(5, 4)) + QStringLiteral(" LIMIT 1"));
  if (!grades->ok() || !modality->ok()) return false;
  d.modality = modality->value(QStringLiteral("nombre")).toString();
  for (grades->first(); !grades->eof(); grades->next()) {
    const QString key = grades->value(QStringLiteral("materia")).toString().trimmed();
    if (!d.subjectKeys.contains(key)) d.subjectKeys << key;
    if (bimesters) d.grades.push_back(grades->record());
  }
  if (bimesters) {
    auto absences = server.query(QStringLiteral("SELECT fecha, motivo, cantidad, justifica FROM ausentes WHERE colegio=") +
                                 lit(school) + QStringLiteral(" and codigo=") + lit(document) +
                                 QStringLiteral(" and YEAR(fecha)=") + lit(year) + QStringLiteral(" ORDER BY fecha"));
    if (!absences->ok()) return false;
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
  if (name.isEmpty()) return {};
  const QString path = shell::state().programFolder + name;
  const QFileInfo info(path);
  if ((!info.exists() || info.size() == 0) && !shell::ACTUALIZA_ARCHIVO(path, name)) return {};
  return path;
}

class ReportPrinter {
 public:
  ReportPrinter(Printer& printer, const ReportData& d, const kit::db::Record& level, const QString& school, int year)
      : p_(printer), d_(d), level_(level), rules_(schoolRules(school)), year_(year) {
    const QString code = level.value(QStringLiteral("codigo")).toString().trimmed();
    levelCode_ = code.isEmpty() ? QChar() : code.at(0);
    booklet_ = d.booklet && !rules_.bimesters;
    for (int r = 1; r <= 7; ++r) fonts_[size_t(r)] = toFont(reportFont(r, d.booklet));
  }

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
  void memo(const QString& text, double& row, double column, double width, const Font& font, double step,
            double lowest = 0, std::function<double()> newPage = {}) {
    kit::print::IMP_MEMOW(text, p_, row, column, width, font, {.step = step, .lowestRow = lowest, .newPage = std::move(newPage)});
  }
  QString studentName() const {
    return QString(d_.student.value(QStringLiteral("sft_nombr")).toString().trimmed() + u' ' +
                   d_.student.value(QStringLiteral("sft_apell")).toString().trimmed())
        .trimmed();
  }
  QString surnameFirst() const {
    return QString(d_.student.value(QStringLiteral("sft_apell")).toString().trimmed() + u' ' +
                   d_.student.value(QStringLiteral("sft_nombr")).toString().trimmed())
        .trimmed();
  }
  QString nameOf(const QString& key) const {
    const auto it = d_.names.find(key);
    return it == d_.names.end() ? QString() : it->second;
  }
  double head();
  void stageBody(double row);
  void bookletBody(double row);
  void signatures(double row, bool stage);
  void footer();
  void closing(double& row, bool stage);

  Printer& p_;
  const ReportData& d_;
  const kit::db::Record& level_;
  const SchoolRules& rules_;
  int year_;
  QChar levelCode_;
  bool booklet_ = false;
  std::array<Font, 8> fonts_;
};

double ReportPrinter::head() {
  const QString school = rules_.school;
  if (levelCode_ == u'P' && !d_.privateSchool) {
    const QString logo = programPicture(QStringLiteral("LOGOCBA.JPG"));
    if (!logo.isEmpty()) p_.CmPicture(0.5, 5, 11, 1.1, logo);
  }
  const QString picture = programPicture(schoolPictureName(shell::state().CODI_COLEGIO, levelCode_));
  if (!picture.isEmpty()) p_.CmPicture(0.2, 1.5, kSchoolPictureWidth, kSchoolPictureHeight, picture);
  centred(rules_.nameRow, 10.5, level_.value(QStringLiteral("nomcolegio")).toString().trimmed(), f(6));
  centred(rules_.nameRow + 0.7, 10.5, level_.value(QStringLiteral("direcole")).toString().trimmed(), f(5));
  if (rules_.greeting) {
    double row = 3;
    memo(rules_.greetingText, row, 1, 19, f(7), 0.30);
  }
  const Title title = reportTitle(rules_, d_.technical, d_.privateSchool);
  centred(title.row, 10.5, title.text, f(3));

  p_.CmSay(5.5, 1.1, studentLabel(d_.student.value(QStringLiteral("sexo")).toString()), f(4));
  p_.CmSay(5.5, 2.6, studentName(), f(5));
  p_.CmSay(5.5, 13, QStringLiteral("Tipo y Nº Documento:"), f(4));
  const QString main = d_.student.value(QStringLiteral("codigo_ppal")).toString().trimmed();
  p_.CmSay(5.5, 16.7,
           d_.student.value(QStringLiteral("tido")).toString().trimmed() + QStringLiteral(" - ") +
               documentText(main.isEmpty() ? d_.student.value(QStringLiteral("codigo")).toString() : main),
           f(5));
  p_.CmSay(6, 1.1, levelCode_ == u'P' ? QStringLiteral("Grado: ") : QStringLiteral("Curso: "), f(4));
  p_.CmSay(6, 2.6, courseLine(rules_, d_.student.value(QStringLiteral("clave")).toString(), d_.modality), f(5));
  p_.CmSay(6, 13, QStringLiteral("Ciclo Lectivo:"), f(4));
  p_.CmSay(6, 16.7, QStringLiteral("%1").arg(year_, 4, 10, QChar(u'0')), f(5));
  double row = 6.5;
  if (levelCode_ == u'P') {
    row += 0.2;
    memo(kFamilyLetter, row, 1, 19, f(7), 0.30);
    row += 0.4;
  }
  return row;
}

void ReportPrinter::stageBody(double row) {
  centred(row, 10.5, QStringLiteral("Período Marzo-Junio 2020"), f(5));
  row += 0.6;
  kit::print::XBOX(p_, row - 0.1, 1, row + 0.6, 7, p_.pen(9));
  centred(row, 4, rules_.spaceCaption, f(4));
  kit::print::XBOX(p_, row - 0.1, 7, row + 0.6, 20, p_.pen(9));
  centred(row, 13.5, stageTableCaption(d_.technical, d_.privateSchool), f(4));
  row += 0.6;
  double top = row;
  auto verticals = [&](double bottom) {
    for (double c : {1.0, 7.0, 20.0}) kit::print::XLINEA(p_, top - 0.2, c, bottom, c, p_.pen(9));
  };
  auto newPage = [&](double at) {
    p_.EndPage();
    p_.StartPage();
    top = at + 0.2;
    kit::print::XLINEA(p_, at, 1, at, 20, p_.pen(9));
    return top;
  };
  for (const ReportRow& r : printedRows(d_.rows, ReportLayout::Stage)) {
    if (!spacePrinted(r.subject, d_.subjectKeys)) continue;
    const QStringList names = spaceNames(r.subject, nameOf(r.subject));
    p_.CmSay(row, 1.2, names.value(0), f(4));
    p_.CmSay(row + 0.45, 1.2, names.value(1), f(4));
    const bool printed = hasText(r.texts[0]);
    // A text that would pass the page's foot goes on under the table's lines of the next page.
    memo(r.texts[0].trimmed(), row, 7.2, 12, f(2), 0.45, 28.2, [&] {
      verticals(row + 0.45);
      kit::print::XLINEA(p_, row + 0.45, 1, row + 0.45, 20, p_.pen(9));
      return newPage(0.7) + 0.0;
    });
    row += printed ? 0.55 : 1;
    kit::print::XLINEA(p_, row, 1, row, 20, p_.pen(9));
    verticals(row);
    row += 0.2;
    top = row;
    if (row > rules_.stagePageEnd) row = newPage(0.7);
  }
  if (row > 20) {
    p_.EndPage();
    p_.StartPage();
    row = 5;
  }
  closing(row, true);
  if (levelCode_ == u'M' && !rules_.directorSignature && !d_.signature.isEmpty())
    p_.CmPicture(row, 2, 3.8, 2.6, d_.signature);
  row += 2;
  signatures(row, true);
  footer();
}

void ReportPrinter::bookletBody(double row) {
  kit::print::XBOX(p_, row, 1, row + 0.7, 5, p_.pen(9));
  centred(row + 0.2, 3, rules_.spaceCaption, f(4));
  kit::print::XBOX(p_, row, 5, row + 0.7, 21, p_.pen(9));
  centred(row + 0.2, 13, QStringLiteral("Informe"), f(4));
  row += 0.9;
  double top = row;
  auto verticals = [&](double bottom) {
    for (double c : {1.0, 5.0, 21.0}) kit::print::XLINEA(p_, top - 0.2, c, bottom, c, p_.pen(9));
  };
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
    p_.CmSay(row, 1.2, names.value(0), f(4));
    p_.CmSay(row + 0.35, 1.2, names.value(1), f(4));
    const QString text = bookletText(rules_, r.texts);
    memo(text, row, 5.2, 15.5, f(2), 0.35, 34.5, [&] {
      verticals(row + 0.35);
      kit::print::XLINEA(p_, row + 0.35, 1, row + 0.35, 21, p_.pen(9));
      return newPage();
    });
    row += text.isEmpty() ? 0.8 : 0.35;
    kit::print::XLINEA(p_, row, 1, row, 21, p_.pen(9));
    verticals(row);
    row += 0.1;
    top = row;
    if (row > 30) row = newPage();
  }
  closing(row, false);
  row += 2;
  if (!d_.signature.isEmpty()) p_.CmPicture(row - 2, 2, 3.8, 2.6, d_.signature);
  signatures(row, false);
}

void ReportPrinter::closing(double& row, bool stage) {
  if (levelCode_ != u'P' || !rules_.closingText) return;
  if (stage) {
    row += 1;
    memo(surnameFirst() + QStringLiteral("\r\n") + kClosing1 + QStringLiteral("\r\n") + kClosing2 +
             QStringLiteral("\r\n") + kClosing3 + QStringLiteral("\r\nEquipo Directivo: ") + rules_.staff +
             QStringLiteral("\r\n") + rules_.placeStage,
         row, 1, 19, f(2), 0.30);
  } else {
    memo(studentName() + u':' + kClosing1 + u' ' + kClosing2 + kClosing3 + QStringLiteral("\r\nEquipo Directivo: ") +
             rules_.staff + QStringLiteral(", ") + rules_.placeBooklet,
         row, 1, 19, f(4), 0.30);
    row += 0.5;
  }
}

void ReportPrinter::signatures(double row, bool stage) {
  const QString dots(44, u'.');
  const QString director = level_.value(QStringLiteral("director")).toString().trimmed();
  const QString parent = QStringLiteral("Firma del Padre, Madre o Tutor");
  if (rules_.directorSignature) {
    centred(row - 0.5, 4, director, f(1));
    centred(row, 4, dots, f(1));
    centred(row, 15, dots, f(1));
    centred(row + 0.5, 4, QStringLiteral("Director"), f(1));
    centred(row + 0.5, 15, parent, f(1));
    return;
  }
  if (levelCode_ == u'M' && !director.isEmpty()) centred(row - 0.25, 4, director, f(1));
  centred(row, 4, dots, f(1));
  centred(row, 15, dots, f(1));
  QString own = levelCode_ == u'P' ? QStringLiteral("Firma de la Maestra") : QStringLiteral("Firma del Director/a");
  QString other = parent;
  if (stage && rules_.swapStageLabels) std::swap(own, other);
  centred(row + 0.5, 4, own, f(1));
  centred(row + 0.5, 15, other, f(1));
}

void ReportPrinter::footer() {
  PIE_PAGINA(p_, {10.5, 28.3, 18.3}, 143, level_.value(QStringLiteral("nomcolegio")).toString());
}

void ReportPrinter::bimesters() {
  p_.StartPage();
  const int n = int(d_.grades.size());
  const int grow = std::max(0, n - 2);  // lines past the two the layout has room for
  const kit::print::Pen pen = p_.pen(9);
  // Grades.
  const int lines = std::max(1, n);
  const double gradesBottom = 2.5 + lines;
  kit::print::XBOX(p_, 1, 1.4, 2.5, 14, pen);
  for (int i = 0; i < lines; ++i) kit::print::XBOX(p_, 2.5 + i, 1.4, 3.5 + i, 14, pen);
  for (double c : {8.0, 12.0}) kit::print::XLINEA(p_, 1, c, gradesBottom, c, pen);
  kit::print::XLINEA(p_, 1.75, 8, 1.75, 12, pen);
  for (double c : {9.0, 10.0, 11.0}) kit::print::XLINEA(p_, 1.75, c, gradesBottom, c, pen);
  centred(1.6, 4.7, QStringLiteral("Asignaturas"), f(4));
  centred(1.2, 10, QStringLiteral("Calificaciones"), f(4));
  const QString bims[] = {QStringLiteral("1º bim"), QStringLiteral("2º bim"), QStringLiteral("3º bim"),
                          QStringLiteral("4º bim")};
  for (int b = 0; b < 4; ++b) centred(2, 8.5 + b, bims[b], f(4));
  centred(1.5, 13, QStringLiteral("Promedio"), f(4));
  centred(1.8, 13, QStringLiteral("Bimestres"), f(4));
  QStringList codes;
  for (int i = 0; i < n; ++i) {
    const kit::db::Record& g = d_.grades[size_t(i)];
    const QString key = g.value(QStringLiteral("materia")).toString().trimmed();
    codes << key.mid(1, 3);
    const double row = 2.85 + i;
    p_.CmSay(row, 1.6, spaceNames(key, nameOf(key)).value(0), f(4));
    for (int b = 0; b < 4; ++b)
      p_.CmSay(row, 8.3 + b, bimesterGrade(g.value(QStringLiteral("e1_%1").arg(b + 1)).toDouble()), f(4));
    p_.CmSay(row, 12.8, bimesterAverage(g.value(QStringLiteral("definitiva")).toDouble()), f(4));
  }
  // Absences, moved down by the grade lines past two.
  const double a = 5 + grow;
  const double absBottom = a + 1.5 + lines;
  kit::print::XBOX(p_, a, 1.4, a + 1.5, 14, pen);
  for (int i = 0; i < lines; ++i) kit::print::XBOX(p_, a + 1.5 + i, 1.4, a + 2.5 + i, 14, pen);
  kit::print::XLINEA(p_, a, 8, absBottom, 8, pen);
  kit::print::XLINEA(p_, a + 0.75, 8, a + 0.75, 14, pen);
  kit::print::XLINEA(p_, a + 1.5, 7, absBottom, 7, pen);
  for (double c : {9.0, 10.0, 11.0, 12.0, 13.0}) kit::print::XLINEA(p_, a + 0.75, c, absBottom, c, pen);
  for (int i = 0; i < lines; ++i) kit::print::XLINEA(p_, a + 2 + i, 7, a + 2 + i, 14, pen);
  centred(a + 0.6, 4.7, QStringLiteral("Asignaturas"), f(4));
  centred(a + 0.2, 11, QStringLiteral("Inasistencias"), f(4));
  const QString heads[] = {QStringLiteral("1º bim"), QStringLiteral("2º bim"), QStringLiteral("Total"),
                           QStringLiteral("3º bim"), QStringLiteral("4º bim"), QStringLiteral("Total")};
  for (int k = 0; k < 6; ++k) centred(a + 1, 8.5 + k, heads[k], f(4));
  const std::array<QDate, 4> ends{level_.value(QStringLiteral("fin_1")).toDate(), level_.value(QStringLiteral("fin_2")).toDate(),
                                  level_.value(QStringLiteral("fin_3")).toDate(), level_.value(QStringLiteral("fin_4")).toDate()};
  const auto totals = countAbsences(d_.absences, codes, ends);
  for (int i = 0; i < n; ++i) {
    const double row = a + 1.85 + i;
    const QString key = u'L' + codes[i];
    p_.CmSay(row, 1.6, spaceNames(key, nameOf(key)).value(0), f(4));
    centred(row - 0.25, 7.5, QStringLiteral("Jus"), f(4));
    centred(row + 0.25, 7.5, QStringLiteral("Inj"), f(4));
    const AbsenceTotals& t = totals.at(codes[i]);
    for (int half = 0; half < 2; ++half) {
      const auto& c = half == 0 ? t.justified : t.unjustified;
      const double y = half == 0 ? row - 0.25 : row + 0.25;
      const double values[] = {c[0], c[1], c[0] + c[1], c[2], c[3], c[2] + c[3]};
      for (int k = 0; k < 6; ++k) centred(y, 8.5 + k, absenceCount(values[k]), f(4));
    }
  }
  // Signatures and exam boxes, moved down as the tables grew.
  const double s = 11 + 2 * grow;
  const QString dots(38, u'.');
  centred(s, 4.5, dots, f(1));
  centred(s, 10.5, dots, f(1));
  centred(s + 0.4, 4.5, QStringLiteral("Firma del Docente"), f(1));
  centred(s + 0.4, 10.5, QStringLiteral("Firma Autoridad Competente"), f(1));
  // Observations, on the right of the first page.
  QString observations;
  if (!d_.rows.empty()) observations = bimesterObservations(d_.rows, d_.names);
  auto observationBox = [&] { kit::print::XBOX(p_, 1, 15.9, 20, 28.1, pen); };
  double obsRow = 2;
  if (!d_.rows.empty()) {
    observationBox();
    memo(observations, obsRow, 16.5, 11, f(2), 0.35, 19.6, [&] {
      p_.EndPage();
      p_.StartPage();
      observationBox();
      return 2.0;
    });
  }
  if (n == 0) return;
  double e = s + 1.8;
  if (e + 7.2 > 20.4) {
    // The exam boxes do not fit under the grown tables: they go on the next page.
    p_.EndPage();
    p_.StartPage();
    e = 1;
  }
  const QString titles[] = {QStringLiteral("Examen Final Diciembre"), QStringLiteral("Examen Final Marzo"),
                            QStringLiteral("Calificación Definitiva")};
  const int columns = n == 1 ? 1 : 2;
  for (int c = 0; c < columns; ++c) {
    const double left = columns == 1 ? 4.4 : (c == 0 ? 1.4 : 7.9);
    const double right = columns == 1 ? 11.5 : (c == 0 ? 7.5 : 14);
    const double titleColumn = columns == 1 ? 4.6 : (c == 0 ? 1.6 : 8.1);
    const QString key = d_.grades[size_t(c)].value(QStringLiteral("materia")).toString().trimmed();
    for (int b = 0; b < 3; ++b) {
      const double top = e + b * 2.5;
      kit::print::XBOX(p_, top, left, top + 2.2, right, pen);
      p_.CmSay(top + 0.6, titleColumn, titles[b], f(5));
      p_.CmSay(top + 1.3, titleColumn, spaceNames(key, nameOf(key)).value(0) + QStringLiteral(": ................"), f(5));
    }
  }
}

}  // namespace

void PIE_PAGINA(Printer& printer, const FooterPlace& place, int form, const QString& schoolName) {
  kit::print::XLINEA(printer, place.row, 1, place.row, place.right + 1.4, printer.pen(1));
  printer.CmSay(place.row, place.centre, schoolName.trimmed(), printer.font(QStringLiteral("Candara"), 10), 0, Qt::black,
                true, kit::print::Centre);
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

std::shared_ptr<Printer> printReport(kit::db::Server& server, const kit::db::Record& level, const QString& document) {
  const shell::State& st = shell::state();
  const QString school = st.CODI_COLEGIO;
  ReportData d;
  if (!readReport(server, school, st.C_LECTIVO, level, document, d)) return nullptr;
  const SchoolRules& rules = schoolRules(school);
  const ReportLayout layout = rules.bimesters ? ReportLayout::Bimesters
                              : d.booklet     ? ReportLayout::Booklet
                                              : ReportLayout::Stage;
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
  if (layout == ReportLayout::Booklet) kit::gui::MsgInfo(legalPaperText());
  auto printer = Printer::begin(
      {.document = rules.bimesters ? QStringLiteral("Vista previa impresión del Informe de Calificaciones...")
                                   : QStringLiteral("Vista previa impresión del Informe de Unidad Pedagógica..."),
       .modal = true,
       .paper = layout == ReportLayout::Booklet ? kit::print::Paper::Legal : kit::print::Paper::A4,
       .orientation = layout == ReportLayout::Bimesters ? kit::print::Orientation::Landscape
                                                        : kit::print::Orientation::Portrait});
  if (!printer) return nullptr;
  ReportPrinter report(*printer, d, level, school, st.C_LECTIVO);
  if (layout == ReportLayout::Bimesters) {
    report.bimesters();
    printer->EndPage();
  } else {
    report.stageOrBooklet();
  }
  printer->End();
  return printer;
}

void PRINFORME(const kit::db::Record& level, const kit::db::Record&, int, const QString& document) {
  if (!shell::connected()) return;
  printReport(shell::OSERVER(), level, document);
}

}  // namespace outcomes
