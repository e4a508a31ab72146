/*
 * Holds per-school printing rules and text helpers for the pedagogical report: a rule table keyed
 * by school code, fonts by role and titles. It also formats stage texts, document numbers, course
 * lines, grades, absence totals and footers. The table is built once on first use, and schoolRules
 * falls back to one shared default-constructed entry for any school not listed. Each of the other
 * functions takes rules or stored values and returns a string, a row list or a total, without
 * touching the database.
 */
#include "outcomes/report.h"

#include <QLocale>
#include <cmath>

namespace outcomes {

namespace {

// One entry per school code. Codes in a loop share the same settings, and every field not set
// keeps the SchoolRules default.
std::vector<SchoolRules> makeTable() {
  std::vector<SchoolRules> t;
  for (const char16_t* code : {u"0008", u"0061", u"0062", u"0063"}) {
    SchoolRules r;
    r.school = QString::fromUtf16(code);
    r.directorSignature = true;
    t.push_back(r);
  }
  {
    SchoolRules r;
    r.school = QStringLiteral("0013");
    r.onlyLastStage = true;
    t.push_back(r);
  }
  {
    SchoolRules r;
    r.school = QStringLiteral("0053");
    r.nameRow = 1.1;
    r.greeting = true;
    r.greetingText = QStringLiteral(
        "\"Enseñar es dejar una huella en la vida de las personas.\"\r\n"
        "El Equipo Directivo agradece a las familias y a los estudiantes el compromiso y el esfuerzo sostenidos "
        "durante el período de aislamiento social, preventivo y obligatorio, que nos permitieron continuar juntos "
        "el camino del aprendizaje.");
    r.titleRow = 4.5;
    r.fixedTitle = QStringLiteral("Informe de Evidencias de Aprendizaje");
    t.push_back(r);
  }
  for (const char16_t* code : {u"0065", u"0067"}) {
    SchoolRules r;
    r.school = QString::fromUtf16(code);
    r.closingText = true;
    r.staff = QStringLiteral("Directora, Vicedirectora y Coordinadora Pedagógica");
    r.place = QStringLiteral("Córdoba");
    t.push_back(r);
  }
  {
    SchoolRules r;
    r.school = QStringLiteral("0085");
    r.fixedTitle = QStringLiteral("Informe de Progreso");
    r.titleRow = 3.6;
    r.spaceCaption = QStringLiteral("Unidad Curricular");
    r.stagePageEnd = 25;
    r.swapStageLabels = true;
    r.modalityInCourse = true;
    t.push_back(r);
  }
  {
    SchoolRules r;
    r.school = QStringLiteral("0087");
    r.bimesters = true;
    t.push_back(r);
  }
  return t;
}

}  // namespace

// A function-local static, so the table is built on the first call and shared afterwards.
const std::vector<SchoolRules>& schoolRuleTable() {
  static const std::vector<SchoolRules> table = makeTable();
  return table;
}

// A linear search in which the first matching code wins. An unlisted school gets the shared
// defaults.
const SchoolRules& schoolRules(const QString& school) {
  static const SchoolRules defaults;
  for (const SchoolRules& r : schoolRuleTable())
    if (r.school == school) return r;
  return defaults;
}

// Maps a role to a family, a size and, for some roles, one or two further flags. The booklet form
// uses smaller sizes, e.g. role 1 at 9 points instead of 10. Roles 6 and 7 are the same in both
// forms, and any other role gives Calibri 10.
ReportFont reportFont(int role, bool booklet) {
  const QString calibri = QStringLiteral("Calibri");
  switch (role) {
    case 1: return {calibri, booklet ? 9.0 : 10.0};
    case 2: return {calibri, booklet ? 8.5 : 9.0, booklet, true};
    case 3: return {QStringLiteral("Monotype Corsiva"), booklet ? 16.0 : 19.0, true};
    case 4: return {calibri, booklet ? 8.0 : 11.0};
    case 5: return {calibri, booklet ? 10.0 : 12.0, true};
    case 6: return {QStringLiteral("Britannic Bold"), 15.0};
    case 7: return {calibri, 8.0, false, true};
    default: return {calibri, 10.0};
  }
}

// A school's fixed title wins, with its own row. Otherwise technical schools come before
// non-private ones, and both, like private schools, use row 3.9.
Title reportTitle(const SchoolRules& rules, bool technical, bool privateSchool) {
  if (!rules.fixedTitle.isEmpty()) return {rules.fixedTitle, rules.titleRow};
  if (technical) return {QStringLiteral("Informe de Evidencias de Aprendizaje"), 3.9};
  if (!privateSchool) return {QStringLiteral("Síntesis de Evidencias de Aprendizajes"), 3.9};
  return {QStringLiteral("Comunicación de los Procesos de Aprendizajes"), 3.9};
}

QString stageTableCaption(bool technical, bool privateSchool) {
  return technical || privateSchool ? QStringLiteral("Síntesis de Evidencias de Aprendizajes")
                                    : QStringLiteral("Valoración Pedagógica");
}

bool hasText(const QString& text) { return !text.trimmed().isEmpty(); }

// Stages 1-3 are labelled and separated by blank lines, and onlyLastStage starts at the third.
// Blank texts are skipped, and the final valuation ends without a break. For example, {"a", "",
// "c", "d"} gives "1º Etapa: a", "3º Etapa: c", then "Valoración Final: d".
QString bookletText(const SchoolRules& rules, const std::array<QString, 4>& texts) {
  const QString labels[] = {QStringLiteral("1º Etapa: "), QStringLiteral("2º Etapa: "), QStringLiteral("3º Etapa: ")};
  QString out;
  for (int i = rules.onlyLastStage ? 2 : 0; i < 3; ++i)
    if (hasText(texts[size_t(i)])) out += labels[i] + texts[size_t(i)].trimmed() + QStringLiteral("\r\n\r\n");
  if (hasText(texts[3])) out += QStringLiteral("Valoración Final: ") + texts[3].trimmed();
  return out;
}

// The Stage layout keeps rows with a first text. Any other layout keeps rows with any of the first
// three. The fourth text never decides.
std::vector<ReportRow> printedRows(const std::vector<ReportRow>& rows, ReportLayout layout) {
  std::vector<ReportRow> out;
  for (const ReportRow& r : rows) {
    const bool stage = hasText(r.texts[0]);
    const bool any = stage || hasText(r.texts[1]) || hasText(r.texts[2]);
    if (layout == ReportLayout::Stage ? stage : any) out.push_back(r);
  }
  return out;
}

// Groups are always printed, and other spaces only when they are among the student's subjects.
bool spacePrinted(const QString& subject, const QStringList& studentSubjects) {
  return subject == u"G1" || subject == u"G2" || studentSubjects.contains(subject);
}

QStringList spaceNames(const QString& subject, const QString& name) {
  if (subject == u"G1") return {QStringLiteral("LENGUA y LITERATURA"), QStringLiteral("Oralidad, Lectura y Escritura")};
  if (subject == u"G2") return {QStringLiteral("EDUCACIÓN ARTÍSTICA"), QStringLiteral("Música y Artes Visuales")};
  return {name.trimmed().isEmpty() ? subject : name.trimmed(), QString()};
}

// Pads with spaces or truncates to 8 characters, then splits them 2.3.3: "12345678" gives
// "12.345.678", and "1234567" gives "12.345.67 ".
QString documentText(const QString& document) {
  const QString d = document.leftJustified(8, u' ', true);
  return d.mid(0, 2) + u'.' + d.mid(2, 3) + u'.' + d.mid(5, 3);
}

// Characters 0-1 give the course, characters 2-3 the division in quotes, and character 4 the
// shift: "1 A M" gives "1 'A'- MAÑANA". Any other character gives TARDE.
QString courseLine(const SchoolRules& rules, const QString& courseKey, const QString& modality) {
  QString line = courseKey.mid(0, 2).trimmed() + QStringLiteral(" '") + courseKey.mid(2, 2).trimmed() +
                 QStringLiteral("'- ") + (courseKey.mid(4, 1) == u"M" ? QStringLiteral("MAÑANA") : QStringLiteral("TARDE"));
  if (rules.modalityInCourse) line += QStringLiteral(" - ") + modality.trimmed();
  return line;
}

QString greetingWithSignature(const SchoolRules& rules, const QString& schoolName) {
  return rules.greetingText + QStringLiteral("\r\nEquipo Directivo - ") + schoolName.trimmed();
}

// The date is written in Spanish (Argentina) long form after the school's place.
QString placeLine(const SchoolRules& rules, const QDate& date) {
  return rules.place + QStringLiteral(", ") +
         QLocale(QLocale::Spanish, QLocale::Argentina).toString(date, QStringLiteral("d 'de' MMMM 'de' yyyy"));
}

// The year is zero-padded to four digits.
QString periodTitle(int year) { return QStringLiteral("Período Marzo-Junio %1").arg(year, 4, 10, QChar(u'0')); }

QString studentLabel(const QString& sex) {
  return sex.trimmed() == u"F" ? QStringLiteral("Alumna:") : QStringLiteral("Alumno:");
}

// The form number is zero-padded to four digits, so form 12 prints "(Frm-0012)".
QString footerText(const QDate& date, const QString& time, int form) {
  return QStringLiteral("Impreso el ") + date.toString(QStringLiteral("dd-MM-yyyy")) + QStringLiteral(" - Hora ") +
         time + QStringLiteral(" (Frm-") + QStringLiteral("%1").arg(form, 4, 10, QChar(u'0')) + u')';
}

// A name is formed only for a four-character ASCII alphanumeric code and level I, P, M or T;
// anything else gives an empty string. For example, "0053" with 'P' gives "0053_P.BMP".
QString schoolPictureName(const QString& school, QChar level) {
  if (school.size() != 4) return {};
  for (QChar c : school)
    if (!(c.isDigit() || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'))) return {};
  if (level != u'I' && level != u'P' && level != u'M' && level != u'T') return {};
  return school + u'_' + level + QStringLiteral(".BMP");
}

// Stored in tenths: 75 prints "7.5", and 0 prints the "-.-" placeholder. Padding never truncates,
// so 100 prints "10.0".
QString bimesterGrade(double stored) {
  if (stored == 0) return QStringLiteral("-.-");
  return QString::number(stored / 10.0, 'f', 1).rightJustified(3, u' ');
}

// The same scale with two decimals: 75 prints "7.50".
QString bimesterAverage(double stored) {
  if (stored == 0) return QStringLiteral("--.-");
  return QString::number(stored / 10.0, 'f', 2).rightJustified(4, u' ');
}

// A count of 1.5 prints " 1.50", and zero prints "--.--".
QString absenceCount(double count) {
  if (count == 0) return QStringLiteral("--.--");
  return QString::number(count, 'f', 2).rightJustified(5, u' ');
}

// Every listed subject gets an entry even without absences. The subject comes from characters 2-4
// of motivo, and unlisted subjects and invalid dates are skipped. An absence falls in the first
// bimester whose valid end date is on or after it, so dates past every end are dropped.
std::map<QString, AbsenceTotals> countAbsences(const std::vector<Absence>& absences, const QStringList& subjects,
                                               const std::array<QDate, 4>& ends) {
  std::map<QString, AbsenceTotals> totals;
  for (const QString& s : subjects) totals[s];
  for (const Absence& a : absences) {
    const QString code = a.motivo.mid(1, 3);
    auto it = totals.find(code);
    if (it == totals.end() || !a.date.isValid()) continue;
    int bimester = -1;
    for (int b = 0; b < 4; ++b) {
      if (ends[size_t(b)].isValid() && a.date <= ends[size_t(b)]) {
        bimester = b;
        break;
      }
    }
    if (bimester < 0) continue;
    (a.justified ? it->second.justified : it->second.unjustified)[size_t(bimester)] += a.count;
  }
  return totals;
}

// Rows whose four texts are all blank are left out. Each remaining row is headed by its first name
// line, looked up in `names`, followed by each non-blank text with its bimester label.
QString bimesterObservations(const std::vector<ReportRow>& rows, const std::map<QString, QString>& names) {
  const QString labels[] = {QStringLiteral("1º Bimestre: "), QStringLiteral("2º Bimestre: "),
                            QStringLiteral("3º Bimestre: "), QStringLiteral("4º Bimestre: ")};
  QString out = QStringLiteral("Observaciones:\r\n\r\n");
  for (const ReportRow& r : rows) {
    bool any = false;
    for (const QString& t : r.texts) any = any || hasText(t);
    if (!any) continue;
    const auto it = names.find(r.subject);
    out += spaceNames(r.subject, it == names.end() ? QString() : it->second).value(0) + QStringLiteral("\r\n");
    for (int i = 0; i < 4; ++i)
      if (hasText(r.texts[size_t(i)])) out += labels[i] + r.texts[size_t(i)].trimmed() + QStringLiteral("\r\n\r\n");
  }
  return out;
}

}  // namespace outcomes
