// The checks of the student save, in their order, without widgets or database.
#include <gtest/gtest.h>

#include <functional>

#include "kit/db/record.h"
#include "students/save.h"

using namespace students;
using kit::db::Record;

// Lets gtest print QString values as quoted text when an expectation fails.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

// The working date, and the level's first and last days. A start date may be at most 6 days before
// kInicio, and must fall before kFinal: −7 days and kFinal fail, while −6 days and kFinal − 1
// pass.
const QDate kToday(2026, 6, 15);
const QDate kInicio(2026, 3, 2);
const QDate kFinal(2026, 12, 18);

// Each case builds a fresh Fixture, changes one thing and runs the checks. Mode 1 adds a student
// and mode 2 modifies one, as the two confirmation texts show.
struct Fixture {
  Catalogues cat;
  CourseList courses;
  PlanLists plans;
  SaveContext ctx;
  Ficha f;
  // Each career is a list of plan codes plus a certificate. The selected first-year and
  // second-year plans must begin some career. Choosing only the first year's plan still matches
  // BEC, and choosing no plan gives the first career, TGE.
  std::vector<Career> careers = {{{QStringLiteral("0087010006M0000")}, QStringLiteral("TGE")},
                                 {{QStringLiteral("0087010003M0000"), QStringLiteral("0087020003M0000")},
                                  QStringLiteral("BEC")}};
  // These are the fee months the read hook returns when asked for them. {0, 12} makes the fee
  // check fail at slot 76.
  std::pair<int, int> months{3, 12};
  // A non-empty holder means another student already has the document number, which fails check 3.
  QString holder;
  bool readsFail = false;  // the reads failed or met a lost connection
  QString noTo;  // the question answered "No" (its beginning)
  // Every question text, in the order it was asked.
  QStringList asked;

  // Index 0 of each catalogue is empty. A choice n in the ficha stands for catalogue entry n − 1,
  // so 1 is the blank choice. Restoring tido DNI, entry 1, gives 2, and locality 59000 also
  // restores to 2.
  explicit Fixture(int mode) {
    cat.documentTypes = {{}, {QStringLiteral("DNI"), QStringLiteral("DNI")}, {QStringLiteral("LC"), QStringLiteral("LC")}};
    Locality city;
    city.ciudad = QStringLiteral("VILLA MARÍA");
    city.code = QStringLiteral("59000");
    cat.localities = {{}, city};
    cat.categories = {{}, {QStringLiteral("CUOTA MENSUAL"), QStringLiteral("M"), 300, false}};
    cat.collectors = {{}, {QStringLiteral("TESORERÍA"), QStringLiteral("1")}};
    courses = {{}, {QStringLiteral("02º '01' M 0003"), QStringLiteral("0087020003M0000"), QStringLiteral("0201M0003M00"),
                    u'M', QString()}};
    plans[0].plans = {{QStringLiteral("0087010003M0000"), QStringLiteral("PRIMER AÑO")}};
    plans[0].selected = 1;
    plans[1].plans = {{QStringLiteral("0087020003M0000"), QStringLiteral("SEGUNDO AÑO")}};
    plans[1].selected = 1;
    // The level record gives the level name used in the age message, and the start and end dates
    // used by the start-date check.
    ctx.mode = mode;
    ctx.level = Record::make({{QStringLiteral("codigo"), QStringLiteral("M")},
                              {QStringLiteral("nombre"), QStringLiteral("NIVEL MEDIO")},
                              {QStringLiteral("inicio"), kInicio},
                              {QStringLiteral("final"), kFinal}});
    // The stored student is what restoreField puts back into a field in modify mode. For example,
    // the surname returns to ROMERO and the birth date to 09-08-2012.
    ctx.student = Record::make({{QStringLiteral("sql_rowid"), 7},
                                {QStringLiteral("tido"), QStringLiteral("DNI")},
                                {QStringLiteral("codigo"), QStringLiteral("49301552")},
                                {QStringLiteral("sft_apell"), QStringLiteral("ROMERO")},
                                {QStringLiteral("sft_nombr"), QStringLiteral("PILAR")},
                                {QStringLiteral("fechanaci"), QDate(2012, 8, 9)},
                                {QStringLiteral("cod_ciu"), QStringLiteral("59000")},
                                {QStringLiteral("cod_ciu_na"), QStringLiteral("59000")}});
    // The context keeps pointers into this same Fixture. The Fixture must therefore stay alive,
    // and not be copied, while checkFicha uses the context.
    ctx.cat = &cat;
    ctx.courses = &courses;
    ctx.plans = &plans;
    ctx.today = kToday;
    ctx.schoolYear = 2026;
    ctx.school = QStringLiteral("0087");
    f.documentType = 3;
    f.document = 45123456;
    f.sex = 2;
    // The CUIL is computed the same way the check computes it, so no CUIL question is asked by
    // default. The typed "20-45123456-0" differs from the expected "20-45123456-1".
    f.cuil = CALCULACUIL(QStringLiteral("45123456"), QStringLiteral("M"));
    f.surname = QStringLiteral("GARCÍA");
    f.names = QStringLiteral("LUCAS");
    // Born 2013-05-01, the student is over the level's minimum age of 12 on kToday. Born
    // 2015-05-01, the student would be 11 and the age question would be asked.
    f.birth = QDate(2013, 5, 1);
    f.locality = f.birthLocality = 2;
    f.course = 2;
    f.start = kInicio;
  }
  // read stands in for the database reads. It fails when readsFail is set, and returns careers and
  // fee months only when the check asks for them. ask records each question and answers yes,
  // unless the question begins with noTo.
  CheckHooks hooks() {
    CheckHooks h;
    h.read = [this](const QString&, bool withCareers, bool withMonths) {
      CheckReads r;
      r.ok = !readsFail;
      r.holder = holder;
      if (withCareers) r.careers = careers;
      if (withMonths) r.feeMonths = months;
      return r;
    };
    h.ask = [this](const QString& q) {
      asked << q;
      return noTo.isEmpty() || !q.startsWith(noTo);
    };
    return h;
  }
};

// check is the failing check's number, and page and slot locate the field to focus. restored and
// expectedRestore are set only for modify cases whose field is put back from the stored student.
struct Case {
  const char* name;
  int mode;
  std::function<void(Fixture&)> change;
  int check, page, slot;
  QString text;
  // Modify: the field's value after the restore, as text.
  std::function<QString(const Ficha&)> restored = {};
  QString expectedRestore = {};
};

QString str(qlonglong n) { return QString::number(n); }

TEST(StudentChecks, EachCheckGivesItsTextPageFieldAndRestore) {
  const QString young = QStringLiteral(
      "La Fecha de nacimiento está fuera del rango aconsejado para el nivel NIVEL MEDIO\r\nEdad mínima del nivel 12 años - "
      "ingresa: 11 años (01-05-2015)");
  const std::vector<Case> cases = {
      {"no document type", 2, [](Fixture& x) { x.f.documentType = 1; }, 1, 1, 1,
       QStringLiteral("Debe seleccionar un Tipo de Documento de Identidad..."),
       [](const Ficha& f) { return str(f.documentType); }, QStringLiteral("2")},
      {"number 0", 2, [](Fixture& x) { x.f.document = 0; }, 2, 1, 3,
       QStringLiteral("El Número de Documento no puede ser Cero..."),
       [](const Ficha& f) { return str(f.document); }, QStringLiteral("49301552")},
      {"the reads failed: the save's message, before any question", 1,
       [](Fixture& x) {
         // The typed CUIL would raise a question. The failed reads must stop the checks first, so
         // nothing gets asked.
         x.readsFail = true;
         x.f.cuil = QStringLiteral("20-45123456-0");
       },
       kChecksNotRead, 0, 0, QStringLiteral("No pudo completar la grabación, el proceso deberá volverse a realizar...")},
      {"number held by another student", 1, [](Fixture& x) { x.holder = QStringLiteral("ROMERO, PILAR"); }, 3, 1, 3,
       QStringLiteral("El Número de Documento 45.123.456 ya existe en Archivo\r\nCorresponde a ROMERO, PILAR\r\n\r\n"
                      "Seleccione la opción para visualizar todos los Alumnos...")},
      {"blank surname", 2, [](Fixture& x) { x.f.surname = QStringLiteral("   "); }, 4, 1, 5,
       QStringLiteral("El Apellido del Alumno no puede estar en blanco..."),
       [](const Ficha& f) { return f.surname; }, QStringLiteral("ROMERO")},
      {"blank names", 2, [](Fixture& x) { x.f.names.clear(); }, 5, 1, 6,
       QStringLiteral("El Nombre del Alumno no puede estar en blanco..."),
       [](const Ficha& f) { return f.names; }, QStringLiteral("PILAR")},
      {"born on the working date", 2, [](Fixture& x) { x.f.birth = kToday; }, 6, 1, 8,
       QStringLiteral("La Fecha de Nacimiento es incorrecta..."),
       [](const Ficha& f) { return f.birth.toString(u"dd-MM-yyyy"); }, QStringLiteral("09-08-2012")},
      {"no birth date", 1, [](Fixture& x) { x.f.birth = QDate(); }, 6, 1, 8,
       QStringLiteral("La Fecha de Nacimiento es incorrecta...")},
      {"typed CUIL kept? No", 1,
       [](Fixture& x) {
         // Answering No to the CUIL question fails check 7 at slot 99. An add has no stored value
         // to restore.
         x.f.cuil = QStringLiteral("20-45123456-0");
         x.noTo = QStringLiteral("El Número de CUIL");
       },
       7, 1, 99,
       QStringLiteral("El Número de CUIL del Alumno: 20-45123456-0 no corresponde con el que debería ser: 20-45123456-1, "
                      "aún así desea grabarlo en éste formato?")},
      {"too young for the level? No", 2,
       [](Fixture& x) {
         // An 11-year-old is below the level's minimum of 12. In modify mode the birth date is
         // restored to the stored 09-08-2012.
         x.f.birth = QDate(2015, 5, 1);
         x.noTo = QStringLiteral("La Fecha de nacimiento");
       },
       8, 1, 8, young, [](const Ficha& f) { return f.birth.toString(u"dd-MM-yyyy"); }, QStringLiteral("09-08-2012")},
      {"no locality", 2, [](Fixture& x) { x.f.locality = 1; }, 9, 1, 10,
       QStringLiteral("Debe seleccionar una Localidad donde vive el alumno..."),
       [](const Ficha& f) { return str(f.locality); }, QStringLiteral("2")},
      {"a stored locality the catalogue lacks", 1, [](Fixture& x) { x.f.locality = 0; }, 9, 1, 10,
       QStringLiteral("Debe seleccionar una Localidad donde vive el alumno...")},
      {"no birth locality", 2, [](Fixture& x) { x.f.birthLocality = 1; }, 10, 1, 14,
       QStringLiteral("Debe seleccionar una Localidad de nacimiento del alumno..."),
       [](const Ficha& f) { return str(f.birthLocality); }, QStringLiteral("2")},
      {"adding without a course", 1, [](Fixture& x) { x.f.course = 1; }, 11, 3, 59,
       QStringLiteral("Debe seleccionar una Sala/Grado/Curso donde asistirá el alumno...")},
      {"plans no career begins with", 1, [](Fixture& x) { x.plans[0].plans[0].code = QStringLiteral("0087010006M0000"); },
       12, 3, 0,
       QStringLiteral("La combinación de Planes de Estudio ingresados, no coincide con las definidas en el "
                      "Establecimiento...")},
      {"start 7 days before the level's start", 1, [](Fixture& x) { x.f.start = kInicio.addDays(-7); }, 13, 3, 52,
       QStringLiteral("La Fecha de Inicio de Clases es incorrecta...")},
      {"start on the level's last day", 2, [](Fixture& x) { x.f.start = kFinal; }, 13, 3, 52,
       QStringLiteral("La Fecha de Inicio de Clases es incorrecta...")},
      {"enrolment fee of 0", 1,
       [](Fixture& x) {
         // The student is a member who owes the enrolment fee, with a category and collector
         // chosen. No enrolment amount is set, so the fee check fails at slot 75.
         x.f.member = x.f.owesEnrolmentFee = true;
         x.f.category = x.f.collector = 2;
       },
       14, 4, 75, QStringLiteral("El importe de la Matrícula no puede ser Cero...")},
      {"no fee category", 1,
       [](Fixture& x) {
         // Without a category, the fee check fails at slot 77 rather than 75, because no enrolment
         // fee is owed.
         x.f.member = true;
         x.f.collector = 2;
       },
       14, 4, 77, QStringLiteral("Debe seleccionar la Categoría de Cobro de Cuota al alumno...")},
      {"no collector", 1,
       [](Fixture& x) {
         // Without a collector, the fee check fails at slot 79.
         x.f.member = true;
         x.f.category = 2;
       },
       14, 4, 79, QStringLiteral("Debe seleccionar el Cobrador de Cuota al alumno...")},
      {"school fee months that give no month", 1,
       [](Fixture& x) {
         // A first fee month of 0 yields no month, and the fee check fails at slot 76.
         x.f.member = true;
         x.f.category = x.f.collector = 2;
         x.months = {0, 12};
       },
       14, 4, 76,
       QStringLiteral("Los meses de cobro de Cuota del establecimiento no están definidos correctamente, no pueden "
                      "registrarse los datos de la Matrícula/Cuota...")},
      {"confirmation of an add? No", 1, [](Fixture& x) { x.noTo = QStringLiteral("Desea grabar"); }, 15, 0, 0,
       QStringLiteral("Desea grabar el Alumno ingresado?")},
      {"confirmation of a modify? No", 2, [](Fixture& x) { x.noTo = QStringLiteral("Desea grabar"); }, 15, 0, 0,
       QStringLiteral("Desea grabar las Modificaciones realizadas al Alumno?")},
  };
  // A fresh Fixture per case keeps one case's changes out of the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture x(c.mode);
    c.change(x);
    const CheckOutcome out = checkFicha(x.f, x.ctx, x.hooks());
    EXPECT_EQ(out.failure.check, c.check);
    EXPECT_EQ(out.failure.text, c.text);
    EXPECT_EQ(out.failure.page, c.page);
    EXPECT_EQ(out.failure.slot, c.slot);
    if (c.restored) {
      EXPECT_TRUE(out.failure.restore);
      // restoreField picks the field by the failure's slot and takes its value from the stored
      // student and the catalogues.
      restoreField(x.f, out.failure.slot, x.ctx.student, x.cat);
      EXPECT_EQ(c.restored(x.f), c.expectedRestore);
    }
    // The questions before the failing one were answered "Si"; none after it was asked.
    if (out.failure.question) {
      // A failed question is the last one asked, so its text equals the failure text.
      EXPECT_EQ(x.asked.last(), c.text);
    }
    // When the reads failed, the checks stop before any question, the CUIL one included.
    if (out.failure.check == kChecksNotRead) {
      EXPECT_TRUE(x.asked.isEmpty());
    }
  }
}

TEST(StudentChecks, PassingChecksGiveTheCareerPlansAndFeeMonths) {
  struct Pass {
    const char* name;
    std::function<void(Fixture&)> change;
    QString certificate;
    int questions;  // the confirmation included
  };
  const std::vector<Pass> cases = {
      {"the first year's plan begins a two-year career", [](Fixture& x) { x.plans[1].selected = 0; },
       QStringLiteral("BEC"), 1},
      {"no plan chosen: the first career", [](Fixture& x) { x.plans[0].selected = x.plans[1].selected = 0; },
       QStringLiteral("TGE"), 1},
      {"start 6 days before the level's start", [](Fixture& x) { x.f.start = kInicio.addDays(-6); },
       QStringLiteral("BEC"), 1},
      {"start the day before the level's last day", [](Fixture& x) { x.f.start = kFinal.addDays(-1); },
       QStringLiteral("BEC"), 1},
      {"a typed CUIL and a young student, both answered Si",
       [](Fixture& x) {
         x.f.cuil = QStringLiteral("20-45123456-0");
         x.f.birth = QDate(2015, 5, 1);
       },
       QStringLiteral("BEC"), 3},
      {"a student who does not attend may start any day",
       [](Fixture& x) {
         // A student who does not attend skips the start-date check, so a start on kFinal passes.
         x.f.attends = false;
         x.f.start = kFinal;
       },
       QStringLiteral("BEC"), 1},
  };
  for (const Pass& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture x(1);
    c.change(x);
    const CheckOutcome out = checkFicha(x.f, x.ctx, x.hooks());
    EXPECT_TRUE(out.passed()) << out.failure.check;
    EXPECT_EQ(out.certificate, c.certificate);
    EXPECT_EQ(x.asked.size(), c.questions);
  }
  // A member with a category and collector but no enrolment fee owed passes the checks. The fee
  // months 3 to 12 are read, and both selected plans are listed.
  Fixture fees(1);
  fees.f.member = true;
  fees.f.category = fees.f.collector = 2;
  const CheckOutcome out = checkFicha(fees.f, fees.ctx, fees.hooks());
  ASSERT_TRUE(out.passed());
  EXPECT_EQ(out.planList, (QStringList{QStringLiteral("0087010003M0000"), QStringLiteral("0087020003M0000")}));
  EXPECT_TRUE(out.feeMonthsRead);
  EXPECT_EQ(out.firstFeeMonth, 3);
  EXPECT_EQ(out.lastFeeMonth, 12);
}

}  // namespace
