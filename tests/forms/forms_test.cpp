// Every printed form of the client, on the longest data it takes, read back
// from its PDF and measured letter by letter by its ink: no letter over
// another, on a rule, under a picture or past the printable area, none
// smaller than 6 pt (or than the row allows); every field the form prints, at its column's whole width in the
// schema, found whole at its own place, each word apart from its neighbours,
// a line break of the school's beginning a new line where the place has
// lines for it. One table of forms and stress data; each row fills the
// database as the program stores it and prints as the program prints, and
// states the smallest size the form printed at (and the pages it takes, where
// the row says).
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <functional>
#include <iostream>

#include "gradebook/opening.h"
#include "gradebook/school.h"
#include "gradeprint/report.h"
#include "gradeprint/sheet.h"
#include "grading/texts.h"
#include "kit/db/literal.h"
#include "kit/db/server.h"
#include "kit/print/fit.h"
#include "kit/print/printer.h"
#include "legible.h"
#include "outcomes/classsheet.h"
#include "outcomes/report.h"
#include "pdf_reader.h"
#include "scripted_user.h"
#include "shell/state.h"
#include "staff/payslips.h"
#include "support/pictures.h"

using namespace Qt::StringLiterals;

namespace formstest {
namespace {

using namespace gradebooktest;
using kit::print::Printer;

// --- Stress data ---------------------------------------------------------

// A text of `count` words, each one once (a word lost is missed), on a round
// of Spanish words with accents and the letter pairs faces join ("ti", "fi").
QString prose(const QString& tag, int count) {
  static const QStringList words{
      u"participación"_s, u"identidad"_s, u"matemática"_s, u"exploró"_s, u"científico"_s, u"año"_s,
      u"actitudes"_s, u"filosofía"_s, u"reflexión"_s, u"comprensión"_s, u"artística"_s, u"juega"_s,
      u"construcción"_s, u"difícil"_s, u"prácticas"_s, u"oficio"_s, u"situaciones"_s, u"entusiasmo"_s,
  };
  QStringList out;
  for (int i = 0; i < count; ++i) out << words[i % words.size()] + tag + QString::number(i);
  return out.join(u' ');
}

// The longest subject names of the catalogue, the first at the whole width
// of `materias.nombre` (100 characters).
const QStringList& subjectNames() {
  static const QStringList names{
      u"TALLER DE PRODUCCIÓN Y ANÁLISIS DE TEXTOS ACADÉMICOS, CIENTÍFICOS Y TÉCNICOS PARA LA VIDA Y TRABAJOS"_s,
      u"CIENCIAS SOCIALES, CIENCIAS NATURALES Y TECNOLOGÍA"_s,
      u"FORMACIÓN ÉTICA Y CIUDADANA"_s,
      u"LENGUA Y LITERATURA (ADULTOS)"_s,
      u"EDUCACIÓN ARTÍSTICA - ARTES VISUALES"_s,
      u"CIENCIAS NATURALES (MÓDULOS)"_s,
      u"LENGUA EXTRANJERA - INGLÉS"_s,
      u"EDUCACIÓN TECNOLÓGICA"_s,
      u"MATEMÁTICA"_s,
      u"EDUCACIÓN FÍSICA"_s,
      u"GEOGRAFÍA"_s,
      u"HISTORIA"_s,
  };
  return names;
}

QString code(int n) { return u"%1"_s.arg(200 + n, 3, 10, QChar(u'0')); }

// A student's name as long as `alumnos.nombre` holds (30 characters).
QString studentName(int n) {
  return QString(u"ZAPATA%1 GONZÁLEZ, MARÍA DE LOS"_s.arg(n, 3, 10, QChar(u'0'))).left(30);
}

// The widest amount of a slip's line, DECIMAL(14,2), in cents.
constexpr qint64 kWidestAmount = 99999999999999;

// An amount of cents as the database takes it.
QString money(qint64 cents) { return u"%1.%2"_s.arg(cents / 100).arg(cents % 100, 2, 10, QChar(u'0')); }

// Values at their columns' whole widths, shaped as schools store them
// (Forms::wide() checks each against the schema).
const QString kSchoolName = u"INSTITUTO PROVINCIAL DE EDUCACIÓN TÉCNICA Nº 254 PROFESORA MARÍA ELENA WALSH DEL"_s;
const QString kShortName = u"I.P.E.T. Nº 254 PROFESORA MARÍA ELENA WALSH - CBA."_s;
const QString kAddress =
    u"AV. VÉLEZ SARSFIELD 1234, Bº NUEVA CÓRDOBA, X5000JJQ CÓRDOBA - TELEFAX (0351) 422-1234 / 422-5678 - INT. 101 Y 102 (ADM)"_s;
const QString kDomicile = u"Av. Vélez Sarsfield 1234, Bº Nueva Córdoba, X5000JJQ - Esquina Bv. San Juan Nº 5"_s;
const QString kDirector = u"Prof. Lic. MARÍA ALEJANDRA FERNÁNDEZ DE LA TORRE GUTIÉRREZ Z"_s;
const QString kTeacherName = u"GÓMEZ FERNÁNDEZ DE LA TORRE, MARÍA LAURA ALEJANDRA"_s;
const QString kModality = u"TÉCNICO SUPERIOR EN ADMINISTRACIÓN DE EMPRESAS Y COOPERATIVA"_s;
const QString kFirstNames = u"WANDA MAXIMILIANA MARIANA"_s;
const QString kSurname = u"MONTENEGRO WAGNER DEL MAR"_s;
const QString kStudentAddress = u"Bv. San Juan 1234, Dpto. 12 BC"_s;
const QString kTown = u"VILLA GENERAL BELGRANO - SANTA ROSA DE CALAMUCHITA"_s;
const QString kProvince = u"TIERRA DEL FUEGO, ANTÁRTIDA E ISLAS, ATLÁNTICO SUR"_s;
const QString kCountry = u"REPÚBLICA ARGENTINA - CIUDADANA ARGENTINA, NATIVAS"_s;
const QString kTitles[4] = {
    u"MINISTERIO DE EDUCACIÓN DE LA PROVINCIA DE CÓRDOBA - SECRETARÍA DE EDUCACIÓN - SUBSECRETARÍA DE PROM"_s,
    u"Dirección General de Educación Inicial y Primaria - Dirección General de Institutos Privados de Córd"_s,
    u"Inspección de Zona Nº 1234 - Región Primera Capital - Departamento de Supervisión de Nivel Inicial 1"_s,
    u"Educación Inicial - Jardín de Infantes Anexo al Instituto Provincial de Educación Técnica Nº 254 ZZZ"_s,
};
// The pay slip's school and teacher.
const QString kSlipSchool = u"INSTITUTO PROVINCIAL DE EDUCACIÓN MEDIA Nº 315 JOSÉ MARÍA PAZ - ANEXO VILLA EL L"_s;
const QString kSlipAddress = u"Bv. San Juan 1234, Bº Alberdi, X5000JJQ Córdoba - Tel. (0351) 422-1234 / 422-567"_s;
const QString kSigner = u"DIRECTORA - PROF. MARÍA ALEJANDRA FERNÁNDEZ DE LA TORRE - REPRESENTANTE LEGAL AB"_s;
const QString kStaffName = u"FERNÁNDEZ DE LA TORRE GUTIÉRREZ, MARÍA ALEJANDRA B"_s;
const QString kCondition = u"SUPLENTE INTERINO EN CARGO VACANTE Nº 12"_s;
// A level's address whose fax comes last: what stands before it heads the slip.
const QString kLateFaxAddress =
    u"AV. VÉLEZ SARSFIELD 1234, Bº NUEVA CÓRDOBA, X5000JJQ CÓRDOBA - ESQUINA BV. SAN JUAN Y OBISPO TREJO 242 - TELEFAX 422-123"_s;
const QString kDenomination = u"PROFESOR DE ENSEÑANZA MEDIA - HORAS CÁTEDRA NIVEL SECUNDARIO"_s;
// Fields of one line as some schools store them, with a line break or a
// tab inside (they print as blanks), and a pay item of one word as long as
// its column.
const QString kBrokenSlipSchool =
    u"INSTITUTO PROVINCIAL DE EDUCACIÓN MEDIA Nº 315 JOSÉ\r\nANEXO VILLA EL LIBERTADOR S"_s;
const QString kBrokenSlipAddress =
    u"Bv. San Juan 1234 Nº 5\nINGENIERO BUTTY, Bº Alberdi, X5000JJQ Córdoba\t(0351) 4221"_s;
const QString kBrokenSigner =
    u"DIRECTORA\r\nPROF. MARÍA ALEJANDRA FERNÁNDEZ DE LA TORRE - REPRESENTANTE LEGAL ABC"_s;
const QString kBrokenCondition = u"SUPLENTE\tINTERINO EN CARGO VACANTE Nº 12"_s;
const QString kOneWordItem = u"BONIFICACIÓNADICIONALPORANTIGÜEDADDOCENTEYPERMANENCIAENELCAR"_s;
const QString kBrokenSchoolName =
    u"INSTITUTO PROVINCIAL DE EDUCACIÓN TÉCNICA Nº 254\r\nPROFESORA MARÍA ELENA WALSH DE"_s;
const QString kBrokenAddress =
    u"AV. VÉLEZ SARSFIELD 1234 Nº 5\nINGENIERO BUTTY, Bº NUEVA CÓRDOBA, X5000JJQ\tCÓRDOBA - TELEFAX (0351) 422-1234 / 422-5678 Y"_s;
// A kindergarten's name as a school types it on two lines.
const QString kTwoLineName = u"JARDÍN DE INFANTES\r\nNUESTRA SEÑORA DE LUJÁN"_s;
// One on three lines, at the column's whole width, the last with descenders.
const QString kThreeLineName = u"Jardín de Infantes Nº 2540 Papa Juan Pablo\r\nNuestra Señora\r\nde Guadalupe y Jesús"_s;
// A long name whose first line, across the page, starts under the school's
// picture with an accented capital.
const QString kAccentedName = u"ESCUELA ÁNGEL VICENTE PEÑALOZA - INSTITUTO PROVINCIAL DE EDUCACIÓN Y ARTE"_s;
// A pay item of `codsuel.nombre`'s width, numbered.
QString payItem(int n) { return u"ADICIONAL POR ANTIGÜEDAD DOCENTE Y PERMANENCIA EN EL CARGO%1"_s.arg(n, 2, 10, QChar(u'0')); }

// Each text twice: once on each place the form prints it.
QStringList twice(const QStringList& texts) {
  QStringList out;
  for (const QString& t : texts) out << t << t;
  return out;
}

struct Printed {
  std::shared_ptr<Printer> job;
  QStringList data;     // the fields, each at its place
  QStringList flowing;  // the memo texts
  std::vector<std::pair<QString, QString>> apart;  // fields one above the other, kept apart
  std::vector<std::pair<QString, double>> sized;   // fields that keep their size (points)
};

// The head of a pay slip: the school, its signer and the teacher's post.
struct SlipHead {
  QString school, address, signer, condition, name, subject, denomination;
  bool wide = false;  // every field at its column's whole width
};
// Every field at its column's whole width.
SlipHead wideHead() {
  return {kSlipSchool, kSlipAddress, kSigner, kCondition, kStaffName, subjectNames()[0], kDenomination, true};
}
// The same with the line breaks and the tab some schools store in them.
SlipHead brokenHead() {
  return {kBrokenSlipSchool, kBrokenSlipAddress, kBrokenSigner, kBrokenCondition, kStaffName, subjectNames()[0],
          kDenomination, true};
}
// A long head as a school writes it: the school's name at its whole width,
// the teacher's name, condition and post as long as they come.
SlipHead longHead() {
  return {u"INSTITUTO PROVINCIAL DE EDUCACIÓN MEDIA Nº 315 JOSÉ MARÍA PAZ - ANEXO B. ALBERDI"_s,
          u"Bv. San Juan 1234, Bº Alberdi, X5000JJQ Córdoba - Tel. (0351) 422-1234"_s,
          u"DIRECTORA - PROF. MARÍA ALEJANDRA FERNÁNDEZ"_s,
          u"SUPLENTE INTERINO EN CARGO VACANTE"_s,
          u"FERNÁNDEZ DE LA TORRE GUTIÉRREZ, MARÍA ALEJANDRA"_s,
          u"MATEMÁTICA"_s,
          kDenomination};
}
// An ordinary long school name on two lines, the rest short.
SlipHead ordinaryHead() {
  return {u"INSTITUTO PROVINCIAL DE EDUCACIÓN MEDIA Nº 315 JOSÉ MARÍA PAZ"_s,
          u"Bv. San Juan 1234, Bº Alberdi, Córdoba"_s,
          u"DIRECTORA"_s,
          u"TITULAR"_s,
          u"GÓMEZ, MARÍA LAURA"_s,
          u"MATEMÁTICA"_s,
          u"PROFESOR"_s};
}
// The amounts of a realistic slip of `count` lines: 50.000,00 on each but
// the last, a deduction of 25.000,00.
std::vector<std::array<qint64, 3>> realisticAmounts(int count) {
  std::vector<std::array<qint64, 3>> lines(size_t(count - 1), {5000000, 0, 0});
  lines.push_back({0, 0, 2500000});
  return lines;
}
// Pay items as a slip lists them, each on one line.
QStringList realisticItems(int count) {
  static const QStringList names{
      u"SUELDO BÁSICO"_s,         u"ANTIGÜEDAD"_s,          u"ADICIONAL ZONA DESFAVORABLE"_s,
      u"PRESENTISMO"_s,           u"ESTADO DOCENTE"_s,      u"FONID"_s,
      u"CONECTIVIDAD"_s,          u"MATERIAL DIDÁCTICO"_s,  u"TÍTULO"_s,
      u"HORAS CÁTEDRA"_s,         u"COMPENSACIÓN TRANSITORIA"_s, u"SUMA FIJA NO REMUNERATIVA"_s,
      u"JUBILACIÓN 18%"_s,        u"OBRA SOCIAL APROSS"_s,  u"SEGURO DE VIDA"_s,
      u"CUOTA SINDICAL UEPC"_s,   u"FONDO COMPENSADOR"_s,   u"AYUDA ESCOLAR"_s,
      u"ASIGNACIÓN POR HIJO"_s,   u"APORTE SOLIDARIO"_s,    u"IMPUESTO A LAS GANANCIAS"_s,
      u"EMBARGO JUDICIAL"_s,      u"ANTICIPO DE HABERES"_s, u"DÍAS DE ENFERMEDAD"_s,
      u"REINTEGRO"_s,             u"CAJA COMPLEMENTARIA"_s, u"MUTUAL DOCENTE"_s,
      u"PRÉSTAMO PERSONAL"_s,     u"COSEGURO"_s,            u"PLUS VACACIONAL"_s,
  };
  return names.mid(0, count);
}

class Forms;
struct FormCase {
  const char* form;
  const char* data;
  std::function<Printed(Forms&)> print;
  double leastPoints = kit::print::kSmallestPoints;  // the smallest size a word of it may print at
  int pages = 0;  // the pages it takes (0: as many as it needs)
};
std::vector<FormCase> formCases();

class Forms : public SchoolTest, public ::testing::WithParamInterface<size_t> {
 protected:
  void SetUp() override {
    SchoolTest::SetUp();
    ASSERT_TRUE(folder_.isValid());
    shell::state().programFolder = folder_.path() + u'/';
    shell::state().OMAIN->mPROFE = kTeacherName;
    shell::state().CODI_COLEGIO = kSchool;
    shell::state().C_LECTIVO = kYear;
    previous_ = kit::print::setPreview([this](const std::shared_ptr<Printer>& job) { ended_.push_back(job); });
  }
  void TearDown() override {
    kit::print::setPreview(previous_);
    for (auto& j : ended_) j->release();
    SchoolTest::TearDown();
  }

 public:
  // --- Schools, courses and students as the program stores them ---------

  // The text, checked to be as wide as the column holds.
  QString wide(const QString& table, const QString& column, const QString& text) {
    const qlonglong width = db().scalar(
        u"SELECT CHARACTER_MAXIMUM_LENGTH FROM information_schema.COLUMNS WHERE TABLE_SCHEMA=DATABASE() AND "
        u"TABLE_NAME='%1' AND COLUMN_NAME='%2'"_s.arg(table, column));
    EXPECT_EQ(text.size(), width) << QString(table + u"."_s + column + u": "_s + text).toStdString();
    return text;
  }

  void schoolLevel(QChar lvl, const QVariantMap& more = {}, const QString& school = kSchool) {
    QVariantMap v{{u"nomabrevia"_s, wide(u"niveles"_s, u"nomabrevia"_s, kShortName)},
                  {u"nomcolegio"_s, wide(u"niveles"_s, u"nomcolegio"_s, kSchoolName)},
                  {u"direcole"_s, wide(u"niveles"_s, u"direcole"_s, kAddress)},
                  {u"sft_domic"_s, wide(u"niveles"_s, u"sft_domic"_s, kDomicile)},
                  {u"director"_s, wide(u"niveles"_s, u"director"_s, kDirector)},
                  {u"firma_director"_s, testsupport::smallJpeg()},
                  {u"fin_1"_s, QDate(kYear, 4, 30)}, {u"fin_2"_s, QDate(kYear, 6, 30)},
                  {u"fin_3"_s, QDate(kYear, 9, 30)}, {u"fin_4"_s, QDate(kYear, 11, 30)}};
    for (auto it = more.begin(); it != more.end(); ++it) v[it.key()] = it.value();
    level(lvl, v, school);
  }
  // The course's modality at its whole width.
  void wideModality(const QString& school = kSchool) {
    db().exec(u"UPDATE modali SET nombre="_s + kit::db::sqlLiteral(wide(u"modali"_s, u"nombre"_s, kModality)) +
              u" WHERE colegio="_s + kit::db::sqlLiteral(school));
  }
  void wideTeacher() { wide(u"personal"_s, u"nombre"_s, kTeacherName); }
  std::vector<std::pair<QString, QString>> subjects(int count) {
    std::vector<std::pair<QString, QString>> s;
    for (int i = 0; i < count; ++i) s.emplace_back(code(i + 1), subjectNames()[i % subjectNames().size()]);
    return s;
  }
  // The grade values of a row that fill every column of the level's sheet.
  static QVariantMap fullGrades(QChar lvl, bool module = false) {
    QVariantMap v;
    if (lvl == u'P') {
      for (const char16_t* c : {u"e_1", u"e_2", u"e_3", u"definitiva"}) v[QString::fromUtf16(c)] = u"10"_s;
    } else if (lvl == u'M') {
      v[u"numolet"_s] = u"N"_s;
      v[u"areaomodu"_s] = module ? u"M209"_s : u"    "_s;
      for (int p = 1; p <= 3; ++p)
        for (int k = 1; k <= 6; ++k) v[u"e%1_%2"_s.arg(p).arg(k)] = 9.5;
      for (int k = 1; k <= 10; ++k) v[u"e_%1"_s.arg(k)] = 9;
      v[u"eo_c"_s] = 9.75;
      v[u"eo_c2"_s] = 9.75;
      v[u"definitiva"_s] = 10;
      v[u"complement"_s] = 9;
    } else {
      for (int k = 1; k <= 8; ++k) v[u"p%1"_s.arg(k)] = 10;
      v[u"recu_1"_s] = 10;
      v[u"recu_2"_s] = 10;
      v[u"ief"_s] = 10;
      v[u"definitiva"_s] = 10;
      v[u"asiste"_s] = 2;
      v[u"fechaprob"_s] = QDate(kYear, 12, 10);
    }
    return v;
  }

  // A grade sheet's headings one above the other: no line of one reaches
  // into the lines of the next.
  static void headingsApart(Printed& out, const gradebook::Sheet& sheet, const gradeprint::SheetInputs& in) {
    QStringList headings;
    const gradeprint::GradeSheet gs = gradeprint::gradeSheet(sheet, in, 74);
    for (const gradeprint::SheetLine& l : gs.pages.front()) {
      if (l.heading) headings << l.text;
    }
    for (qsizetype k = 1; k < headings.size(); ++k) out.apart.emplace_back(headings[k - 1], headings[k]);
  }

  // The grade sheet of a course: by subject with `students` students, or
  // by student with `count` subjects.
  Printed gradeSheet(QChar lvl, const QString& form, gradebook::View view, int count, bool module = false,
                     const kit::print::JobOptions& job = {.document = u"Calificaciones"_s}) {
    parameters();
    schoolLevel(lvl);
    const bool bySubject = view == gradebook::View::BySubject;
    const auto list = subjects(bySubject ? 1 : count);
    course(lvl, form, list);
    const int students = bySubject ? count : 1;
    for (int n = 1; n <= students; ++n) {
      student(n, studentName(n), n % 2 ? u"F"_s : u"M"_s, courseKey(lvl));
      for (const auto& [c, name] : list) grade(lvl, n, u"L"_s + c, fullGrades(lvl, module));
    }
    for (const auto& [c, name] : list) assign(courseKey(lvl), c);
    const gradebook::SelectorLine line = bySubject ? subjectLine(lvl, u"L"_s + list[0].first) : studentLine(lvl, 1);
    gradebook::Sheet sheet;
    EXPECT_EQ(gradebook::loadSheet(central(), line, view, assignments(), {}, sheet), gradebook::Opening::Opened);
    auto printer = Printer::begin(job);
    gradeprint::printGradeSheet(*printer, sheet, gradeprint::currentInputs());
    Printed out{printer};
    headingsApart(out, sheet, gradeprint::currentInputs());
    wideTeacher();
    out.data << u"Establecimiento: "_s + kShortName << u"Docente: "_s + kTeacherName << u"Curso  : "_s + sheet.courseText;
    if (bySubject) {
      out.data << u"Asignatura: "_s + list[0].second;
      // Form B prints no row lines; level T no document numbers.
      if (form != u"B"_s)
        for (int n = 1; n <= students; ++n) out.data << (lvl == u'T' ? QString() : doc(n) + u' ') + studentName(n);
    } else {
      out.data << u"Apellido y Nombre: "_s + studentName(1);
      for (const auto& [c, name] : list) out.data << name.left(30);
    }
    // The signature's name is cut to its 30-character cell.
    out.data << u"FIRMA y SELLO RECIBIDO "_s + kTeacherName.left(30).trimmed() << u"Fecha de Impresión:"_s;
    return out;
  }

  // The kindergarten report of a student with `areas` areas, every text as
  // long as the form is to carry, under the school's `name`; the first
  // area's learning text and first-stage text both pass their boxes.
  Printed kindergarten(int layout, int stage, int areas, const QString& name = kSchoolName) {
    insert(u"locali"_s, {{u"codigo"_s, u"05000"_s}, {u"ciudad"_s, wide(u"locali"_s, u"ciudad"_s, kTown)},
                         {u"provincia"_s, wide(u"locali"_s, u"provincia"_s, kProvince)},
                         {u"pais"_s, wide(u"locali"_s, u"pais"_s, kCountry)}});
    insert(u"parametros"_s, {{u"codigo"_s, kSchool}, {u"c_lectivo"_s, kYear}, {u"ciudad"_s, u"05000"_s},
                             {u"tit1"_s, wide(u"parametros"_s, u"tit1"_s, kTitles[0])},
                             {u"tit2"_s, wide(u"parametros"_s, u"tit2"_s, kTitles[1])},
                             {u"tit3"_s, wide(u"parametros"_s, u"tit3"_s, kTitles[2])},
                             {u"tit4"_s, wide(u"parametros"_s, u"tit4"_s, kTitles[3])}});
    schoolLevel(u'I', {{u"final"_s, QDate(kYear, 12, 11)}, {u"nomcolegio"_s, name}});
    student(1, u"FERNÁNDEZ DE LA TORRE, MARÍA"_s, u"F"_s, u" 5A M0003I00"_s,
            {{u"tido"_s, u"DNI"_s}, {u"sft_apell"_s, wide(u"alumnos"_s, u"sft_apell"_s, kSurname)},
             {u"sft_nombr"_s, wide(u"alumnos"_s, u"sft_nombr"_s, kFirstNames)}, {u"cod_ciu_na"_s, u"05000"_s},
             {u"fechanaci"_s, QDate(kYear - 6, 4, 2)},
             {u"direccion"_s, wide(u"alumnos"_s, u"direccion"_s, kStudentAddress)},
             {u"num_mat"_s, wide(u"alumnos"_s, u"num_mat"_s, u"2026I00123"_s)}});
    const QString pupil = kFirstNames + u' ' + kSurname;
    Printed out;
    if (layout == 1) {
      out.apart.emplace_back(name, kAddress);
      // The head grows down the sheet before the school's name and address
      // are set smaller.
      out.sized = {{name, 15}, {kAddress, 11}};
      out.data << name << kAddress << u"Informe de Progreso Escolar"_s << u"Alumna:"_s << pupil
               << u"Tipo y Nº Documento:"_s << u"DNI - 00.000.001"_s << u"Sala:"_s << u"5 Años 'A'- MAÑANA"_s
               << u"Ciclo Lectivo:"_s << (stage == 1 ? u"Primera Etapa/2026"_s : u"Segunda Etapa/2026"_s);
    } else {
      // The cover: the titles on both halves, the school and the student.
      out.data << kTitles[0] << kTitles[1].toUpper() << kTitles[2].toUpper() << kTitles[0] << kTitles[1].toUpper()
               << kTitles[2].toUpper() << kTitles[3] << u"EDUCACIÓN INICIAL - JARDÍN DE INFANTES"_s << name
               << u"Domicilio"_s << kDomicile << u"Localidad"_s << kTown << u"Departamento CAPITAL"_s
               << u"INFORME DE PROGRESO ESCOLAR"_s << u"AÑO: 2026"_s << u"SALA DE 5 AÑOS"_s << u"Alumna"_s << pupil
               << u"Tipo y Número de Documento"_s << u"DNI - 00.000.001"_s << u"Lugar y Fecha de Nacimiento"_s
               << kTown + u" - 02-04-2020"_s << u"Nacionalidad"_s << kCountry << u"Provincia"_s << kProvince
               << u"Domicilio"_s << kStudentAddress << u"Sala"_s << u"5 'A'"_s << u"Turno"_s << u"MAÑANA"_s
               << u"Matrícula Nro."_s << u"2026I00123"_s << u"(Frm-0020)"_s
               << u"LUGAR Y FECHA: "_s + kTown + u" - 11-12-2026"_s << u"Alumna: "_s + pupil + u" - Hoja Nº  2"_s;
    }
    for (int a = 1; a <= areas; ++a) {
      // Two sections of the first area pass their boxes at once.
      const QString learning = prose(u"a"_s + QString::number(a) + u"x"_s, a == 1 ? 100 : 60);
      const QString first = prose(u"a"_s + QString::number(a) + u"y"_s, a == 1 ? 150 : 80);
      const QString second = prose(u"a"_s + QString::number(a) + u"z"_s, 80);
      subject(u'I', code(a), u"ÁREA "_s + QString::number(a), {{u"adicional"_s, learning}, {u"area"_s, (a - 1) % 7 + 1}});
      grade(u'I', 1, u"I"_s + code(a), {{u"a_1"_s, first}, {u"a_2"_s, second}});
      out.data << grading::SACACAMPO((a - 1) % 7 + 1);
      out.flowing << learning;
      if (layout == 2 || stage == 1) out.flowing << first;
      if (layout == 2 || stage == 2) out.flowing << second;
    }
    const QString obs1 = prose(u"o"_s, 400), obs2 = prose(u"p"_s, 400);
    insert(u"inicobs"_s, {{u"colegio"_s, kSchool}, {u"codigo"_s, doc(1)}, {u"obs_1"_s, obs1}, {u"obs_2"_s, obs2}});
    if (layout == 2 || stage == 1) out.flowing << obs1;
    if (layout == 2 || stage == 2) out.flowing << obs2;
    // Continuation sheets: the student's name heads each.
    if (layout == 1) out.data << u"Alumna: "_s + pupil + u" - Hoja Nº  2"_s;
    const kit::db::Record lvl = central().query(u"SELECT * FROM niveles WHERE codigo='I'"_s)->record();
    gradeprint::ReportData data;
    EXPECT_TRUE(gradeprint::readReport(central(), lvl, kYear, doc(1), data));
    out.job = Printer::begin({.document = u"Informe"_s,
                              .paper = kit::print::Paper::A4,
                              .orientation = layout == 2 ? kit::print::Orientation::Landscape
                                                         : kit::print::Orientation::Portrait});
    gradeprint::printReport(*out.job, lvl, layout, stage, data, kYear);
    return out;
  }

  // The pictures the report draws, already in the program folder.
  void reportPictures(const QString& school, QChar lvl) {
    for (const QString& name : {u"LOGOCBA.JPG"_s, QString(school + u'_' + lvl + u".BMP")}) {
      QFile f(folder_.filePath(name));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(testsupport::smallJpeg());
    }
  }

  // The pedagogical report of a student of 12 subjects, with the two group
  // spaces on one line each, every other text long, under the school's name
  // and address given.
  Printed pedagogical(const QString& school, QChar lvl, bool booklet, const QString& schoolName = kSchoolName,
                      const QString& address = kAddress) {
    shell::state().CODI_COLEGIO = school;
    reportPictures(school, lvl);
    insert(u"parametros"_s, {{u"codigo"_s, school}, {u"c_lectivo"_s, kYear}, {u"privado"_s, 0},
                             {u"libreta_completa"_s, booklet ? 1 : 0}});
    schoolLevel(lvl, {{u"nomcolegio"_s, schoolName}, {u"direcole"_s, address}}, school);
    const auto list = subjects(12);
    course(lvl, u"T"_s, list, school);
    wideModality(school);
    student(1, u"FERNÁNDEZ DE LA TORRE, MARÍA"_s, u"F"_s, courseKey(lvl),
            {{u"tido"_s, u"DNI"_s}, {u"sft_apell"_s, wide(u"alumnos"_s, u"sft_apell"_s, kSurname)},
             {u"sft_nombr"_s, wide(u"alumnos"_s, u"sft_nombr"_s, kFirstNames)}},
            school);
    const outcomes::SchoolRules& rules = outcomes::schoolRules(school);
    Printed out;
    // The head: the school, the title, the student.
    out.data << schoolName << address << outcomes::reportTitle(rules, false, false).text << u"Alumna:"_s
             << kFirstNames + u' ' + kSurname << u"Tipo y Nº Documento:"_s << u"DNI - 00.000.001"_s
             << (lvl == u'P' ? u"Grado:"_s : u"Curso:"_s)
             << outcomes::courseLine(rules, courseKey(lvl), kModality) << u"Ciclo Lectivo: 2026"_s;
    // The signatures, the director named over them at level M and on the
    // director's signature form; the footer of the stage report.
    if (rules.directorSignature) {
      out.data << kDirector << u"Director"_s;
    } else {
      if (lvl == u'M') out.data << kDirector;
      out.data << (lvl == u'P' ? u"Firma de la Maestra"_s : u"Firma del Director/a"_s);
    }
    out.data << u"Firma del Padre, Madre o Tutor"_s;
    // The footer's place has one line: a line break prints there as a blank.
    if (!booklet) out.data << schoolName.simplified();
    const bool bimesters = school == u"0087";
    int position = 0;
    const auto text = [&](const QString& materia, const std::array<QString, 4>& t) {
      insert(u"informe_pedagogico"_s, {{u"colegio"_s, school}, {u"codigo"_s, doc(1)}, {u"c_lectivo"_s, kYear},
                                       {u"materia"_s, materia}, {u"posicion"_s, ++position},
                                       {u"t_1"_s, t[0]}, {u"t_2"_s, t[1]}, {u"t_3"_s, t[2]}, {u"t_4"_s, t[3]}});
    };
    for (int i = 0; i < 12; ++i) {
      const auto& [c, name] = list[size_t(i)];
      grade(lvl, 1, u"L"_s + c,
            lvl == u'M' ? QVariantMap{{u"e1_1"_s, 95}, {u"e1_2"_s, 100}, {u"e1_3"_s, 85}, {u"e1_4"_s, 90},
                                      {u"definitiva"_s, 92.5}}
                        : QVariantMap{},
            school);
      // Three absences of the tenth subject, one in each of three bimesters.
      if (i == 9) {
        for (const QDate& d : {QDate(kYear, 4, 10), QDate(kYear, 6, 10), QDate(kYear, 8, 10)})
          insert(u"ausentes"_s, {{u"colegio"_s, school}, {u"codigo"_s, doc(1)}, {u"fecha"_s, d},
                                 {u"motivo"_s, QString(u"L"_s + c)}, {u"cantidad"_s, 1}, {u"justifica"_s, 1}});
      }
      if (bimesters) continue;
      const QString t1 = prose(u"s"_s + QString::number(i) + u"a"_s, 60);
      const QString t2 = prose(u"s"_s + QString::number(i) + u"b"_s, 40);
      text(u"L"_s + c, {t1, t2, t2, u"Aprobado"_s});
      out.data << name;
      out.flowing << t1;
      if (booklet) out.flowing << t2;
    }
    if (bimesters) {
      // The observations of the sheet, 400 words; every subject's name and grades.
      const QString obs = prose(u"q"_s, 400);
      text(u"L"_s + list[0].first, {obs, QString(), QString(), QString()});
      out.data.clear();
      for (const auto& [c, name] : list) out.data << name << u"9.5 10.0 8.5 9.0 9.25"_s;
      // The tenth subject's absences: one in each of the first three bimesters.
      out.data << u"Jus 1.00 1.00 2.00 1.00 --.-- 1.00"_s << u"Firma del Docente"_s << u"Firma Autoridad Competente"_s
               << u"Examen Final Diciembre"_s << u"Calificación Definitiva"_s;
      out.flowing << obs;
    } else {
      text(u"G1"_s, {u"Escribe textos breves."_s, u"Lee."_s, u"Narra."_s, QString()});
      text(u"G2"_s, {u"Canta y dibuja."_s, u"Pinta."_s, u"Modela."_s, QString()});
      out.data << u"LENGUA y LITERATURA Oralidad, Lectura y Escritura"_s << u"EDUCACIÓN ARTÍSTICA Música y Artes Visuales"_s;
      if (!booklet) out.data << u"Período Marzo-Junio 2026"_s;
    }
    if (school == u"0053") out.flowing << u"Equipo Directivo - "_s + schoolName;
    if (school == u"0065") out.flowing << u"Córdoba, 15 de junio de 2026"_s;
    const kit::db::Record lvlRow =
        central().query(u"SELECT * FROM niveles WHERE colegio='"_s + school + u"' AND codigo='"_s + lvl + u"'"_s)->record();
    testsupport::ScriptedUser user;
    if (booklet) user.expectBox({.kind = testsupport::Box::Info, .text = outcomes::legalPaperText()});
    out.job = outcomes::printReport(central(), lvlRow, doc(1));
    return out;
  }

  // The class sheet of kind 1 or 2 of a course of `students` students
  // with the names as long as they are kept, and a timetable of eight hours
  // a day.
  Printed classSheet(int kind, QChar lvl, const QString& form, int students, bool module = false) {
    parameters();
    schoolLevel(lvl);
    wideTeacher();
    const auto list = subjects(1);
    course(lvl, form, list);
    wideModality();
    for (int n = 1; n <= students; ++n) {
      student(n, studentName(n), n % 2 ? u"F"_s : u"M"_s, courseKey(lvl));
      grade(lvl, n, u"L"_s + list[0].first, lvl == u'M' ? QVariantMap{{u"areaomodu"_s, module ? u"M209"_s : u"    "_s}} : QVariantMap{});
    }
    for (int h = 0; h < 40; ++h)
      insert(u"hs_profe"_s, {{u"colegio"_s, kSchool}, {u"codigo"_s, kTeacher}, {u"c_lectivo"_s, kYear},
                             {u"curso"_s, courseKey(lvl)}, {u"materia"_s, QString(u"L"_s + list[0].first)}, {u"dia"_s, 2 + h % 5},
                             {u"hora"_s, u"%1:00"_s.arg(7 + h / 5, 2, 10, QChar(u'0'))},
                             {u"hora_h"_s, u"%1:40"_s.arg(7 + h / 5, 2, 10, QChar(u'0'))}});
    gradebook::Sheet sheet;
    sheet.level = central().query(u"SELECT * FROM niveles WHERE codigo='"_s + lvl + u"'"_s)->record();
    sheet.course = central().query(u"SELECT * FROM cursos"_s)->record();
    sheet.subject = central().query(u"SELECT * FROM materias"_s)->record();
    sheet.form = form.isEmpty() ? QChar(u' ') : form.at(0);
    testsupport::ScriptedUser user;
    user.expectBox({.kind = testsupport::Box::YesNo, .text = outcomes::timetableQuestion(),
                    .answer = testsupport::Answer::Yes});
    const size_t before = ended_.size();
    outcomes::PLANILLA(kind, sheet);
    Printed out{ended_.size() > before ? ended_.back() : nullptr};
    // The heading: the school, its address in two parts, the teacher, the course, the subject, the career.
    const qsizetype mark = kAddress.indexOf(u"- TELEFAX"_s);
    out.data << u"Establecimiento: "_s + kShortName << kAddress.left(mark) << kAddress.mid(mark + 2, 77 - (mark + 2))
             << u"Docente: "_s + kTeacherName << (lvl == u'P' ? u"Grado: 01º '01' M 0003"_s : u"Curso: 01º '01' M 0003"_s)
             << u"Asignatura: "_s + list[0].second;
    if (lvl == u'T') out.data << u"Carrera: "_s + kModality;
    if (!(lvl == u'M' && form == u"B"_s && kind == 2)) {
      for (int n = 1; n <= students; ++n) out.data << studentName(n);
    }
    out.data << u"HORARIO:"_s << u"LUNES"_s << u"MARTES"_s << u"MIÉRCOLES"_s << u"JUEVES"_s << u"VIERNES"_s << u"14:00-14:40"_s;
    // The timetable's days, each in its cell of the grid, in the week's order.
    out.flowing << u"HORARIO: LUNES MARTES MIÉRCOLES JUEVES VIERNES"_s;
    return out;
  }

  // A pay slip with one line for each of `amounts` (remuneration, bonus,
  // deduction, in cents), whose words line reads `words`, under `head`;
  // headed by the school, or by the level where it has a CUIT. Its items
  // are `names`, then the longest item names (at their column's width).
  Printed paySlip(const std::vector<std::array<qint64, 3>>& amounts, const QString& words,
                  const SlipHead& head = wideHead(), bool levelCuit = false, const QStringList& names = {}) {
    // A text of the head, checked to be as wide as its column when the head is.
    const auto field = [&](const QString& table, const QString& column, const QString& text) {
      return head.wide ? wide(table, column, text) : text;
    };
    const QString &schoolName = head.school, &address = head.address, &signer = head.signer,
                  &condition = head.condition;
    const qint64 net = staff::netCents(staff::columnTotals([&] {
      std::vector<staff::SlipLine> l;
      for (const auto& a : amounts) l.push_back({{}, {}, a});
      return l;
    }()));
    insert(u"personal"_s, {{u"codigo"_s, kTeacher}, {u"nombre"_s, field(u"personal"_s, u"nombre"_s, head.name)},
                           {u"cuil"_s, wide(u"personal"_s, u"cuil"_s, u"27-28111222-4"_s)},
                           {u"antiguedad"_s, QDate(1998, 3, 1)}});
    insert(u"parametros"_s, {{u"codigo"_s, kSchool},
                             {u"colegio"_s, field(u"parametros"_s, u"colegio"_s, schoolName)},
                             {u"direccion"_s, field(u"parametros"_s, u"direccion"_s, address)},
                             {u"cuit"_s, u"30-12345678-9"_s},
                             {u"firma"_s, testsupport::smallJpeg()},
                             {u"detalle_firma"_s, field(u"parametros"_s, u"detalle_firma"_s, signer)}});
    // A level without a CUIT is headed by the school's name and address; one
    // with a CUIT by its short name and its address up to the fax.
    if (levelCuit) {
      schoolLevel(u'M', {{u"cuit"_s, wide(u"niveles"_s, u"cuit"_s, u"30-87654321-0"_s)},
                         {u"direcole"_s, wide(u"niveles"_s, u"direcole"_s, kLateFaxAddress)}});
    } else {
      schoolLevel(u'M');
    }
    subject(u'M', u"101"_s, head.subject);
    insert(u"condicio"_s,
           {{u"codigo"_s, u"T"_s}, {u"nombre"_s, field(u"condicio"_s, u"nombre"_s, condition)}});
    insert(u"e_sueldo"_s, {{u"colegio"_s, kSchool},
                           {u"codigo"_s, kTeacher},
                           {u"ano"_s, kYear},
                           {u"mes"_s, 9},
                           {u"numero"_s, 7},
                           {u"clave"_s, u"M101T0101A T123M--"_s},
                           {u"denoca"_s, field(u"e_sueldo"_s, u"denoca"_s, head.denomination)},
                           {u"fec_liq"_s, QDate(kYear, 10, 5)},
                           {u"horas"_s, 9999.99},
                           // The header's net within its column; the slip prints the net of its lines.
                           {u"neto"_s, money(std::min(net, kWidestAmount))}});
    Printed out;
    // Both copies, left then right, print every field.
    const QString cuit = levelCuit ? u"C.U.I.T.: 30-87654321-0"_s : u"C.U.I.T.: 30-12345678-9"_s;
    out.data << twice(
        levelCuit
            ? QStringList{kShortName, kLateFaxAddress.left(kLateFaxAddress.indexOf(u"- TELEFAX"_s)).trimmed()}
            : QStringList{schoolName, address});
    out.data << twice({cuit, u"Apellido y Nombre:"_s, head.name, u"C.U.I.L.: 27-28111222-4"_s,
                       u"Escalafón: 03-1998"_s, u"Sit.Rev.: "_s + condition,
                       u"Cargo : "_s + head.subject + u" ("_s + head.denomination + u")"_s,
                       u"Horas   : 10000.0"_s});
    QStringList items;
    for (int i = 1; i <= int(amounts.size()); ++i) {
      const QString item = i <= names.size() ? names[i - 1] : wide(u"codsuel"_s, u"nombre"_s, payItem(i));
      insert(u"codsuel"_s, {{u"codigo"_s, QString::number(i)}, {u"nombre"_s, item}, {u"tipo"_s, u"1"_s}, {u"remune"_s, u"S"_s}});
      const auto& a = amounts[size_t(i - 1)];
      insert(u"c_sueldo"_s, {{u"colegio"_s, kSchool}, {u"numero"_s, 7}, {u"codsuel"_s, QString::number(i)},
                             {u"imp1"_s, money(a[0])}, {u"imp2"_s, money(a[1])}, {u"imp3"_s, money(a[2])},
                             {u"posicion"_s, i}});
      items << item;
      // Each amount on its line, on both copies.
      for (qint64 v : a) {
        if (v > 0) out.data << twice({staff::amountText(v).trimmed()});
      }
    }
    const staff::SchoolSlips school = staff::RECARGARECIBO(kSchool, kTeacher);
    EXPECT_EQ(school.slips.size(), 1u);
    const auto slip = staff::readSlip(school, kTeacher, school.slips.at(0));
    EXPECT_TRUE(slip.has_value());
    out.job = staff::printSlip(slip->data, testsupport::smallJpeg(), slip->signature);
    // Each copy's lines, page by page.
    const std::array<qint64, 3> totals = staff::columnTotals(slip->data.lines);
    out.data << twice({u"Período: 30 Días SETIEMBRE de 2026"_s, words,
                       u"Neto: "_s + staff::amountText(net).trimmed(), signer, u"Firma Autorizado"_s,
                       u"BANCO DE LA PROV. DE CÓRDOBA"_s, u"AGOSTO 2026"_s, u"05-09-26"_s, u"05-10-2026"_s});
    out.data << u"Recibí Conforme"_s << twice(items);
    QStringList sums;
    for (qint64 t : totals) {
      if (t > 0) sums << staff::amountText(t).trimmed();
    }
    out.data << twice({u"TOTALES: "_s + sums.join(u' ')});
    return out;
  }

  // --- The demo school (db/demo.sql), printed as the program prints it --

  void demo() {
    db().loadScript(QStringLiteral(QUELVAR_SOURCE_DIR "/db/demo.sql"));
    shell::state().CODI_COLEGIO = kSchool;
  }
  QString teacherName(const QString& teacher) {
    return central().query(u"SELECT nombre FROM personal WHERE codigo="_s + kit::db::sqlLiteral(teacher))
        ->value(u"nombre"_s)
        .toString();
  }
  // Every grade sheet the teacher opens, by subject and by student, on one job.
  Printed demoGradeSheets(const QString& teacher) {
    demo();
    const QString name = teacherName(teacher);
    shell::state().OMAIN->mPROFE = name;
    gradebook::Selector selector(central(), gradebook::Mode::Grades, teacher, kYear);
    EXPECT_TRUE(selector.loadAssignments());
    Printed out{Printer::begin({.document = u"Calificaciones"_s})};
    int sheets = 0;
    for (const QChar lvl : selector.levels()) {
      if (lvl == u'I') continue;  // the grade book offers no sheet there
      for (const auto view : {gradebook::View::BySubject, gradebook::View::ByStudent}) {
        selector.setView(view);
        selector.build(lvl, gradebook::Selector::Call::View);
        for (const gradebook::SelectorLine& line : selector.list()) {
          gradebook::Sheet sheet;
          if (gradebook::loadSheet(central(), line, view, selector.assignments(), {}, sheet) !=
              gradebook::Opening::Opened)
            continue;
          gradeprint::printGradeSheet(*out.job, sheet, gradeprint::currentInputs());
          if (sheets == 0) headingsApart(out, sheet, gradeprint::currentInputs());  // found on the first sheet
          ++sheets;
          out.data << u"Establecimiento: "_s + sheet.level.value(u"nomabrevia"_s).toString().trimmed()
                   << u"Docente: "_s + name.trimmed();
          out.data << (view == gradebook::View::BySubject
                           ? u"Asignatura: "_s + sheet.subject.value(u"nombre"_s).toString().trimmed()
                           : u"Apellido y Nombre: "_s + sheet.student.value(u"nombre"_s).toString().trimmed());
        }
      }
    }
    EXPECT_GT(sheets, 2);
    return out;
  }
  // The class sheet of kind 1 or 2 of the teacher's first subject of the level.
  // `timetable`: the demo has the subject's timetable, so the sheet asks
  // whether to print it (yes).
  Printed demoClassSheet(const QString& teacher, QChar lvl, int kind, bool timetable) {
    demo();
    shell::state().OMAIN->mPROFE = teacherName(teacher);
    gradebook::Selector selector(central(), gradebook::Mode::Grades, teacher, kYear);
    EXPECT_TRUE(selector.loadAssignments());
    selector.setView(gradebook::View::BySubject);
    selector.build(lvl, gradebook::Selector::Call::View);
    gradebook::Sheet sheet;
    EXPECT_FALSE(selector.list().empty());
    if (selector.list().empty()) return {};
    const gradebook::SelectorLine line = selector.list().front();
    EXPECT_EQ(gradebook::loadSheet(central(), line, gradebook::View::BySubject, selector.assignments(), {}, sheet),
              gradebook::Opening::Opened);
    testsupport::ScriptedUser user;
    if (timetable) {
      user.expectBox({.kind = testsupport::Box::YesNo, .text = outcomes::timetableQuestion(),
                      .answer = testsupport::Answer::Yes});
    }
    const size_t before = ended_.size();
    outcomes::PLANILLA(kind, sheet);
    Printed out{ended_.size() > before ? ended_.back() : nullptr};
    out.data << u"Asignatura: "_s + sheet.subject.value(u"nombre"_s).toString().trimmed();
    return out;
  }
  // The kindergarten report of the demo's kindergarten student.
  Printed demoKindergarten(int layout, int stage) {
    demo();
    const kit::db::Record lvl =
        central().query(u"SELECT * FROM niveles WHERE colegio='0001' AND codigo='I'"_s)->record();
    gradeprint::ReportData data;
    EXPECT_TRUE(gradeprint::readReport(central(), lvl, kYear, u"59123456"_s, data));
    Printed out{Printer::begin({.document = u"Informe"_s,
                                .paper = kit::print::Paper::A4,
                                .orientation = layout == 2 ? kit::print::Orientation::Landscape
                                                           : kit::print::Orientation::Portrait})};
    gradeprint::printReport(*out.job, lvl, layout, stage, data, kYear);
    out.data << lvl.value(u"nomcolegio"_s).toString().trimmed();
    return out;
  }
  // The pedagogical report of the demo's secondary student.
  Printed demoPedagogical() {
    demo();
    reportPictures(kSchool, u'M');
    const kit::db::Record lvl =
        central().query(u"SELECT * FROM niveles WHERE colegio='0001' AND codigo='M'"_s)->record();
    Printed out{outcomes::printReport(central(), lvl, u"49310255"_s)};
    out.data << lvl.value(u"nomcolegio"_s).toString().trimmed();
    return out;
  }
  // The demo teacher's pay slip `index` (of 20111222's), as the slip screen prints it.
  Printed demoSlip(size_t index) {
    demo();
    const staff::SchoolSlips school = staff::RECARGARECIBO(kSchool, kTeacher);
    EXPECT_GT(school.slips.size(), index);
    if (school.slips.size() <= index) return {};
    const auto slip = staff::readSlip(school, kTeacher, school.slips.at(index));
    EXPECT_TRUE(slip.has_value());
    if (!slip) return {};
    Printed out{staff::printSlip(slip->data, testsupport::smallJpeg(), slip->signature)};
    // The signer's caption over its dotted line, on both copies.
    out.data << twice({slip->data.signerCaption, u"Firma Autorizado"_s});
    return out;
  }

  QTemporaryDir folder_;
  kit::print::PreviewFunction previous_;
  std::vector<std::shared_ptr<Printer>> ended_;
};

std::vector<FormCase> formCases() {
  using gradebook::View;
  const auto sheet = [](QChar lvl, const char16_t* form, View view, int count, bool module = false) {
    return [=](Forms& f) { return f.gradeSheet(lvl, QString::fromUtf16(form), view, count, module); };
  };
  const auto planilla = [](int kind, QChar lvl, const char16_t* form, bool module = false) {
    return [=](Forms& f) { return f.classSheet(kind, lvl, QString::fromUtf16(form), 70, module); };
  };
  return {
      {"hoja de calificaciones P, forma O, por asignatura", "120 alumnos, nombres de 30 letras",
       sheet(u'P', u"O", View::BySubject, 120)},
      {"hoja de calificaciones P, por alumno", "12 asignaturas de nombres largos",
       sheet(u'P', u"N", View::ByStudent, 12)},
      {"hoja de calificaciones M, forma T, por asignatura", "120 alumnos",
       sheet(u'M', u"T", View::BySubject, 120)},
      {"hoja de calificaciones M, forma T, por alumno", "12 asignaturas",
       sheet(u'M', u"T", View::ByStudent, 12)},
      {"hoja de calificaciones M, forma C", "45 alumnos", sheet(u'M', u"C", View::BySubject, 45)},
      {"hoja de calificaciones M, forma E", "45 alumnos", sheet(u'M', u"E", View::BySubject, 45)},
      {"hoja de calificaciones M, forma O", "45 alumnos", sheet(u'M', u"O", View::BySubject, 45)},
      {"hoja de calificaciones M, forma R", "45 alumnos", sheet(u'M', u"R", View::BySubject, 45)},
      {"hoja de calificaciones M, forma D", "45 alumnos", sheet(u'M', u"D", View::BySubject, 45)},
      {"hoja de calificaciones M, forma A", "45 alumnos", sheet(u'M', u"A", View::BySubject, 45)},
      {"hoja de calificaciones M, forma U", "45 alumnos", sheet(u'M', u"U", View::BySubject, 45)},
      {"hoja de calificaciones M, hoja de módulos (forma R)", "45 alumnos",
       sheet(u'M', u"R", View::BySubject, 45, true)},
      {"hoja de calificaciones M, forma B", "45 alumnos", sheet(u'M', u"B", View::BySubject, 45)},
      {"hoja de calificaciones T", "120 alumnos", sheet(u'T', u"T", View::BySubject, 120)},
      // On a page shorter than A4 the headings reach lower than the table's
      // first line: the table moves down.
      {"hoja de calificaciones T, papel más bajo que A4 (A4 apaisado)", "120 alumnos",
       [](Forms& f) {
         return f.gradeSheet(u'T', u"T"_s, View::BySubject, 120, false,
                             {.document = u"Calificaciones"_s, .paper = kit::print::Paper::A4,
                              .orientation = kit::print::Orientation::Landscape});
       }},
      {"informe inicial, etapa 1", "8 áreas de textos largos, observación de 400 palabras",
       [](Forms& f) { return f.kindergarten(1, 1, 8); }},
      {"informe inicial, etapa 2", "8 áreas de textos largos, observación de 400 palabras",
       [](Forms& f) { return f.kindergarten(1, 2, 8); }},
      {"informe inicial, final", "8 áreas, dos secciones desbordadas en una, observaciones de 400 palabras",
       [](Forms& f) { return f.kindergarten(2, 0, 8); }},
      {"informe pedagógico, etapa", "12 asignaturas de nombres largos, espacios G1 y G2 de una línea",
       [](Forms& f) { return f.pedagogical(kSchool, u'M', false); }},
      {"informe pedagógico, libreta completa", "12 asignaturas de nombres largos, cuatro textos",
       [](Forms& f) { return f.pedagogical(kSchool, u'M', true); }},
      {"informe pedagógico, escuela 0087", "12 asignaturas, ausencias, observaciones de 400 palabras",
       [](Forms& f) { return f.pedagogical(u"0087"_s, u'M', false); }},
      {"informe pedagógico, escuela 0008", "firma del director con su nombre, 12 asignaturas",
       [](Forms& f) { return f.pedagogical(u"0008"_s, u'M', false); }},
      {"informe pedagógico, escuela 0053", "saludo de la escuela, 12 asignaturas",
       [](Forms& f) { return f.pedagogical(u"0053"_s, u'M', false); }},
      {"informe pedagógico, escuela 0053, primario", "saludo de la escuela y logo provincial, 12 asignaturas",
       [](Forms& f) { return f.pedagogical(u"0053"_s, u'P', false); }},
      {"informe pedagógico, escuela 0085", "la modalidad en la línea del curso, 12 asignaturas",
       [](Forms& f) { return f.pedagogical(u"0085"_s, u'M', false); }},
      {"informe pedagógico, escuela 0065, primario", "carta a la familia y cierre, 12 asignaturas",
       [](Forms& f) { return f.pedagogical(u"0065"_s, u'P', false); }},
      {"informe pedagógico, etapa", "saltos de línea y tabuladores en el nombre y el domicilio de la escuela",
       [](Forms& f) {
         return f.pedagogical(kSchool, u'M', false, f.wide(u"niveles"_s, u"nomcolegio"_s, kBrokenSchoolName),
                              f.wide(u"niveles"_s, u"direcole"_s, kBrokenAddress));
       }},
      {"planilla de asistencia T", "70 alumnos, horario de 8 horas diarias", planilla(1, u'T', u"T")},
      {"planilla de asistencia M", "70 alumnos, horario", planilla(1, u'M', u"T")},
      {"planilla de calificaciones P-O", "70 alumnos, horario", planilla(2, u'P', u"O")},
      {"planilla de calificaciones P", "70 alumnos, horario", planilla(2, u'P', u"N")},
      {"planilla de calificaciones M-T", "70 alumnos, horario", planilla(2, u'M', u"T")},
      {"planilla de calificaciones M-C", "70 alumnos, horario", planilla(2, u'M', u"C")},
      {"planilla de calificaciones M-E", "70 alumnos, horario", planilla(2, u'M', u"E")},
      {"planilla de calificaciones M-O", "70 alumnos, horario", planilla(2, u'M', u"O")},
      {"planilla de calificaciones M-A", "70 alumnos, horario", planilla(2, u'M', u"A")},
      {"planilla de calificaciones M-U", "70 alumnos, horario", planilla(2, u'M', u"U")},
      {"planilla de calificaciones M-R", "70 alumnos, horario", planilla(2, u'M', u"R")},
      {"planilla de calificaciones M-D", "70 alumnos, horario", planilla(2, u'M', u"D")},
      {"planilla de calificaciones M, módulos", "70 alumnos, horario", planilla(2, u'M', u"A", true)},
      {"planilla de calificaciones M-B (sin grilla)", "70 alumnos, horario", planilla(2, u'M', u"B")},
      {"planilla de calificaciones T", "70 alumnos, horario", planilla(2, u'T', u"T")},
      // Its lines go on three pages whatever the head takes: the head keeps its size.
      {"recibo de sueldo", "27 líneas, neto de 1.234.567,89",
       [](Forms& f) {
         // The net in the first line; the lines between, 9,999,999.99 each, given back by a deduction in the last.
         std::vector<std::array<qint64, 3>> lines{{123456789, 0, 0}};
         for (int i = 2; i < 27; ++i) lines.push_back({999999999, 0, 0});
         lines.push_back({0, 0, 999999999LL * 25});
         return f.paySlip(lines,
                          u"Son Pesos: ÚN MILLON DOSCIENTOS TREINTA Y CUATRO MIL QUINIENTOS SESENTA Y SIETE con 89/100"_s);
       },
       7},
      // A slip of one line: its head takes the room the table leaves it,
      // nothing smaller than 7 pt.
      {"recibo de sueldo", "neto de 9.999.999.999,99 (el mayor en letras)",
       [](Forms& f) {
         return f.paySlip({{999999999999, 0, 0}},
                          u"Son Pesos: NUEVE MIL NOVECIENTOS NOVENTA Y NUEVE MILLONES NOVECIENTOS NOVENTA Y NUEVE MIL "
                          u"NOVECIENTOS NOVENTA Y NUEVE con 99/100"_s);
       },
       7},
      // Its amount of 14 figures is set smaller to end where its column's do.
      {"recibo de sueldo", "neto de 10.000.000.000,00 (en cifras)",
       [](Forms& f) {
         return f.paySlip({{1000000000000, 0, 0}}, u"Son Pesos: 10.000.000.000 con 00/100"_s);
       },
       6.5},
      {"recibo de sueldo", "encabezado del nivel con CUIT, su domicilio hasta el fax",
       [](Forms& f) {
         return f.paySlip({{123456789, 0, 0}},
                          u"Son Pesos: ÚN MILLON DOSCIENTOS TREINTA Y CUATRO MIL QUINIENTOS SESENTA Y SIETE con 89/100"_s,
                          wideHead(), true);
       },
       7},
      // The school's line breaks begin new lines where its place has several
      // (the heading, the signer's caption); in a place of one line (Sit.Rev.)
      // a tab prints as a blank.
      {"recibo de sueldo",
       "saltos de línea y tabuladores en los campos de la escuela, del firmante y de la situación, un concepto de una "
       "sola palabra",
       [](Forms& f) {
         return f.paySlip(
             {{123456789, 0, 0}},
             u"Son Pesos: ÚN MILLON DOSCIENTOS TREINTA Y CUATRO MIL QUINIENTOS SESENTA Y SIETE con 89/100"_s,
             brokenHead(), false, {f.wide(u"codsuel"_s, u"nombre"_s, kOneWordItem)});
       },
       7},
      // Lines of a realistic slip down to the last row of a page, clear of
      // the table's foot rule, under a long head that takes the room the
      // lines leave it: 15 items of 50.000,00 and a deduction of 25.000,00.
      {"recibo de sueldo", "encabezado largo de la escuela, 16 conceptos hasta la última fila de la página",
       [](Forms& f) {
         return f.paySlip(realisticAmounts(16), u"Son Pesos: SETECIENTOS VEINTICINCO MIL con 00/100"_s, longHead(),
                          false, realisticItems(16));
       },
       6, 1},
      // The same under a head of every field at its column's whole width.
      {"recibo de sueldo", "encabezado al ancho completo de sus columnas, 16 conceptos hasta la última fila",
       [](Forms& f) {
         return f.paySlip(realisticAmounts(16), u"Son Pesos: SETECIENTOS VEINTICINCO MIL con 00/100"_s, wideHead(),
                          false, realisticItems(16));
       },
       6, 1},
      // 17 items under the long head: the head's growth takes no page more,
      // and both its bands give way.
      {"recibo de sueldo", "encabezado largo de la escuela, 17 conceptos en una página",
       [](Forms& f) {
         return f.paySlip(realisticAmounts(17), u"Son Pesos: SETECIENTOS SETENTA Y CINCO MIL con 00/100"_s,
                          longHead(), false, realisticItems(17));
       },
       6, 1},
      {"recibo de sueldo", "nombre de escuela largo común, 26 conceptos: la primera página hasta su última fila",
       [](Forms& f) {
         return f.paySlip(realisticAmounts(26), u"Son Pesos: ÚN MILLON DOSCIENTOS VEINTICINCO MIL con 00/100"_s,
                          ordinaryHead(), false, realisticItems(26));
       },
       7, 2},
      {"recibo de sueldo", "los mayores importes que guardan las columnas",
       [](Forms& f) {
         return f.paySlip({{kWidestAmount, 0, 0}, {0, kWidestAmount, 0}, {0, 0, kWidestAmount}},
                          u"Son Pesos: 999.999.999.999 con 99/100"_s);
       }},
      // Totals of 17 figures, the most a 2 cm column holds at 6 pt (any
      // sum of up to a hundred lines at the widest amount), and a net of 18
      // (two such totals summed).
      {"recibo de sueldo",
       "totales de 17 cifras y neto de 18: 56 líneas del mayor importe, 11 descuentos del mayor",
       [](Forms& f) {
         std::vector<std::array<qint64, 3>> lines(56, {kWidestAmount, kWidestAmount, 0});
         lines.insert(lines.end(), 11, {0, 0, kWidestAmount});
         return f.paySlip(lines, u"Son Pesos: 100.999.999.999.998 con 99/100"_s);
       }},
      // A school's name typed on two lines: each line a line of its own, a
      // line apart, where the name's row lies above the printable area.
      {"informe inicial, etapa 1", "nombre de la escuela en dos líneas",
       [](Forms& f) { return f.kindergarten(1, 1, 2, kTwoLineName); }},
      {"informe inicial, final", "nombre de la escuela en dos líneas",
       [](Forms& f) { return f.kindergarten(2, 0, 2, kTwoLineName); }},
      // A name on three lines, descenders on the last: the address a line
      // gap below it, both at their size.
      {"informe inicial, etapa 1", "nombre de la escuela en tres líneas, al ancho de su columna",
       [](Forms& f) { return f.kindergarten(1, 1, 2, f.wide(u"niveles"_s, u"nomcolegio"_s, kThreeLineName)); }},
      // A long name whose first line starts under the school's picture, an
      // accented capital where the picture ends; every form of the heading.
      {"informe pedagógico, etapa", "nombre largo con acento bajo el logo",
       [](Forms& f) { return f.pedagogical(kSchool, u'M', false, kAccentedName); }},
      {"informe pedagógico, libreta completa", "nombre largo con acento bajo el logo",
       [](Forms& f) { return f.pedagogical(kSchool, u'M', true, kAccentedName); }},
      {"informe pedagógico, escuela 0008", "nombre largo con acento bajo el logo",
       [](Forms& f) { return f.pedagogical(u"0008"_s, u'M', false, kAccentedName); }},
      {"informe pedagógico, escuela 0053", "nombre largo con acento bajo el logo",
       [](Forms& f) { return f.pedagogical(u"0053"_s, u'M', false, kAccentedName); }},
      {"informe pedagógico, escuela 0065, primario", "nombre largo con acento bajo el logo",
       [](Forms& f) { return f.pedagogical(u"0065"_s, u'P', false, kAccentedName); }},
      {"informe pedagógico, escuela 0085", "nombre largo con acento bajo el logo",
       [](Forms& f) { return f.pedagogical(u"0085"_s, u'M', false, kAccentedName); }},
      // The demo school as it ships.
      {"hoja de calificaciones, demo", "cada hoja de PÉREZ por asignatura y por alumno",
       [](Forms& f) { return f.demoGradeSheets(u"23444555"_s); }},
      {"hoja de calificaciones, demo", "cada hoja de GÓMEZ por asignatura y por alumno",
       [](Forms& f) { return f.demoGradeSheets(kTeacher); }},
      {"planilla de asistencia, demo", "primer espacio de PÉREZ, medio",
       [](Forms& f) { return f.demoClassSheet(u"23444555"_s, u'M', 1, false); }},
      {"planilla de calificaciones, demo", "primer espacio de PÉREZ, medio",
       [](Forms& f) { return f.demoClassSheet(u"23444555"_s, u'M', 2, false); }},
      {"planilla de calificaciones, demo", "primer espacio de PÉREZ, terciario",
       [](Forms& f) { return f.demoClassSheet(u"23444555"_s, u'T', 2, false); }},
      {"planilla de calificaciones, demo", "primer espacio de GÓMEZ, primario",
       [](Forms& f) { return f.demoClassSheet(kTeacher, u'P', 2, true); }},
      {"informe inicial, demo", "etapa 1", [](Forms& f) { return f.demoKindergarten(1, 1); }},
      {"informe inicial, demo", "etapa 2", [](Forms& f) { return f.demoKindergarten(1, 2); }},
      {"informe inicial, demo", "final", [](Forms& f) { return f.demoKindergarten(2, 0); }},
      {"informe pedagógico, demo", "alumno de medio", [](Forms& f) { return f.demoPedagogical(); }},
      {"recibo de sueldo, demo", "recibo 1001 (firma de la representante legal)", [](Forms& f) { return f.demoSlip(0); }},
      {"recibo de sueldo, demo", "recibo 1002", [](Forms& f) { return f.demoSlip(1); }},
  };
}

TEST_P(Forms, ReadsWholeOnStressData) {
  static const std::vector<FormCase> cases = formCases();
  const FormCase& c = cases.at(GetParam());
  SCOPED_TRACE(std::string(c.form) + " / " + c.data);
  Printed printed = c.print(*this);
  ASSERT_TRUE(printed.job);
  ASSERT_GT(printed.job->pageCount(), 0);
  if (c.pages > 0) {
    EXPECT_EQ(printed.job->pageCount(), c.pages);
  }
  const QString pdf = folder_.filePath(u"form.pdf"_s);
  testsupport::LegibleForm form;
  form.pdf = pdf;
  form.data = printed.data;
  form.flowing = printed.flowing;
  form.leastPoints = c.leastPoints;
  form.apart = printed.apart;
  form.sized = printed.sized;
  const QStringList faults = testsupport::legibilityFaults(*printed.job, form);
  EXPECT_TRUE(faults.isEmpty()) << faults.size() << " faults:\n" << faults.mid(0, 40).join(u'\n').toStdString();
  // The smallest size the form printed at, read back from its PDF.
  const double smallest = testsupport::pdfSmallestPoints(pdf);
  RecordProperty("smallest_points", QString::number(smallest, 'f', 1).toStdString());
  std::cout << "[ smallest ] " << c.form << " / " << c.data << ": "
            << QString::number(smallest, 'f', 1).toStdString() << " pt" << std::endl;
  // QUELVAR_FORMS_PDF names a folder that keeps every form's PDF, to look at.
  const QString keep = qEnvironmentVariable("QUELVAR_FORMS_PDF");
  if (!keep.isEmpty()) {
    QDir().mkpath(keep);
    const QString name = u"%1.pdf"_s.arg(GetParam(), 2, 10, QChar(u'0'));
    QFile::remove(QDir(keep).filePath(name));
    QFile::copy(pdf, QDir(keep).filePath(name));
  }
  if (printed.job != (ended_.empty() ? nullptr : ended_.back())) printed.job->release();
}

INSTANTIATE_TEST_SUITE_P(EveryForm, Forms, ::testing::Range(size_t(0), formCases().size()));

}  // namespace
}  // namespace formstest
