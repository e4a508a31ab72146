/*
 * Tests the functions that turn catalogues and database records into a Ficha, with no database or
 * widgets involved. A fixed catalogue set, a level record and one student record feed the modify,
 * add and copy paths, and the course-list builder gets hand-made rows. Choice fields come out as
 * catalogue positions plus one, so that 0 means a code the catalogue lacks and 1 means the blank
 * first entry. For example, tido "DNI" sits at index 1 of documentTypes and gives 2, and prof_pad
 * "002" sits at index 2 of occupations and gives 3.
 */
#include <gtest/gtest.h>

#include "students/ficha.h"

using namespace students;
using kit::db::Record;

namespace {

// Every list except vaccines starts with an empty entry, which is what a blank or NULL code in the
// record is matched against. With that entry at index 0, a code at index 1 reads back as 2 in the
// Ficha.
Catalogues catalogues() {
  Catalogues c;
  c.documentTypes = {{}, {QStringLiteral("D.N.I."), QStringLiteral("DNI")}, {QStringLiteral("PASAPORTE"), QStringLiteral("PAS")}};
  c.localities = {{},
                  {QStringLiteral("CÓRDOBA"), QStringLiteral("50000"), QStringLiteral("CÓRDOBA"), QStringLiteral("CAPITAL"),
                   QStringLiteral("ARGENTINA"), QStringLiteral("CÓRDOBA (5000) CÓRDOBA")},
                  {QStringLiteral("VILLA MARÍA"), QStringLiteral("59000"), QStringLiteral("CÓRDOBA"),
                   QStringLiteral("SAN MARTÍN"), QStringLiteral("ARGENTINA"), QStringLiteral("VILLA MARÍA (5900) CÓRDOBA")}};
  c.occupations = {{}, {QStringLiteral("DOCENTE"), QStringLiteral("001")}, {QStringLiteral("MÉDICO"), QStringLiteral("002")}};
  // The category row carries a caption, a code, an amount and a flag. Only the code "A" is matched
  // here: asociado 1 with categoria "A" yields category 2.
  c.categories = {{}, {QStringLiteral("GENERAL-$ 800.00"), QStringLiteral("A"), 800, false}};
  c.collectors = {{}, {QStringLiteral("SECRETARÍA"), QStringLiteral("1")}};
  c.bloodGroups = {{}, {QStringLiteral("0+"), QStringLiteral("1")}, {QStringLiteral("A+"), QStringLiteral("2")}};
  c.levels = {{}, {QStringLiteral("NIVEL MEDIO"), QStringLiteral("M")}};
  // Vaccines have no empty entry. The modify test passes a vaccine list of its own, and codes
  // missing from this catalogue, such as "OLD", still come through.
  c.vaccines = {{QStringLiteral("BCG"), QStringLiteral("BCG")}, {QStringLiteral("SABIN"), QStringLiteral("SAB")}};
  return c;
}

// The level's first and last days bound the start date in fillForAdd, and its legajo value 120
// gives a new student's file number of 121.
Record level() {
  return Record::make({{QStringLiteral("codigo"), QStringLiteral("M")},
                       {QStringLiteral("nombre"), QStringLiteral("NIVEL MEDIO")},
                       {QStringLiteral("inicio"), QDate(2026, 3, 2)},
                       {QStringLiteral("final"), QDate(2026, 12, 18)},
                       {QStringLiteral("legajo"), 120}});
}

// A student as the database holds one: texts trimmed, blanks as NULL.
Record student() {
  // The fields are chosen to hit every matching case. Some codes are present (cod_ciu 59000 gives
  // 3), some are absent (cod_ciu_na 99999 and tdoc_mad "XYZ" give 0), and some are NULL (doc_mad
  // gives 0, prof_mad gives 1).
  return Record::make({
      {QStringLiteral("colegio"), QStringLiteral("0087")},
      {QStringLiteral("codigo"), QStringLiteral("45123456")},
      {QStringLiteral("tido"), QStringLiteral("DNI")},
      {QStringLiteral("sexo"), QStringLiteral("M")},
      {QStringLiteral("nombre"), QStringLiteral("ROSSI, JUAN PABLO")},
      {QStringLiteral("sft_apell"), QStringLiteral("ROSSI")},
      {QStringLiteral("sft_nombr"), QStringLiteral("JUAN PABLO")},
      {QStringLiteral("te"), QStringLiteral("351-4445566")},
      {QStringLiteral("fechanaci"), QDate(2012, 4, 3)},
      {QStringLiteral("direccion"), QStringLiteral("SAN MARTÍN 120")},
      {QStringLiteral("cod_ciu"), QStringLiteral("59000")},
      {QStringLiteral("cod_ciu_na"), QStringLiteral("99999")},  // missing from the catalogue
      {QStringLiteral("cuil"), QStringLiteral("20-45123456-3")},
      {QStringLiteral("nom_pad"), QStringLiteral("ROSSI, PEDRO")},
      {QStringLiteral("tdoc_pad"), QStringLiteral("DNI")},
      {QStringLiteral("doc_pad"), QStringLiteral("20111333")},
      {QStringLiteral("fnac_pad"), QDate(1980, 1, 2)},
      {QStringLiteral("ciu_pad"), QStringLiteral("50000")},
      {QStringLiteral("prof_pad"), QStringLiteral("002")},
      {QStringLiteral("ret_pad"), 1},
      {QStringLiteral("tel_pad"), QStringLiteral("351-1")},
      {QStringLiteral("nom_mad"), QStringLiteral("GÓMEZ, ANA")},
      {QStringLiteral("tdoc_mad"), QStringLiteral("XYZ")},  // missing
      {QStringLiteral("doc_mad"), QVariant()},
      {QStringLiteral("prof_mad"), QVariant()},
      {QStringLiteral("ret_mad"), 0},
      {QStringLiteral("clave"), QStringLiteral("0201M0003M00")},
      {QStringLiteral("cursado"), QStringLiteral("00 ")},
      {QStringLiteral("borra"), 0},
      {QStringLiteral("legajo"), 77},
      {QStringLiteral("num_mat"), QStringLiteral("M-77")},
      {QStringLiteral("fecing"), QDate(2026, 3, 2)},
      {QStringLiteral("t_const"), QStringLiteral("PASE")},
      {QStringLiteral("c_const"), QStringLiteral("ESCUELA 12                    15-02-26")},
      {QStringLiteral("partida"), QStringLiteral("REGISTRO CIVIL")},
      {QStringLiteral("observa"), QStringLiteral("NINGUNA")},
      {QStringLiteral("email"), QStringLiteral("juan@example.org")},
      {QStringLiteral("cer_p_f"), 1},
      {QStringLiteral("fic_e_f"), 0},
      {QStringLiteral("sangre"), QStringLiteral("2")},
      {QStringLiteral("o_social"), QStringLiteral("OSDE")},
      {QStringLiteral("datos1"), QStringLiteral("UNO")},
      {QStringLiteral("seguro"), 1},
      {QStringLiteral("fec_seg"), QDate(2026, 3, 10)},
      {QStringLiteral("asociado"), 1},
      {QStringLiteral("categoria"), QStringLiteral("A")},
      {QStringLiteral("cobrador"), 1},
      {QStringLiteral("preinscri"), 1},
      {QStringLiteral("preinscur"), QStringLiteral("0301M0003M00")},
  });
}

// The second value, 2026, is the year that appears in the footer "Cursará Ciclo Lectivo 2026".
// When today falls in another calendar year, a copied student is not marked as attending.
FillContext context(const QDate& today = QDate(2026, 5, 4)) { return {today, 2026, true}; }

}  // namespace

// Reads one stored student back into every Ficha slot and checks each value. The changeDate field
// takes the context's today, 2026-05-04, not any date from the record.
TEST(StudentForm, ModifyReadsEverySlot) {
  const Ficha f = fillForModify(catalogues(), student(), {QStringLiteral("SAB"), QStringLiteral("OLD")},
                                context());
  EXPECT_EQ(f.documentType, 2);
  EXPECT_EQ(f.document, 45123456);
  EXPECT_EQ(f.sex, 2);
  EXPECT_EQ(f.surname, QStringLiteral("ROSSI"));
  EXPECT_EQ(f.names, QStringLiteral("JUAN PABLO"));
  EXPECT_EQ(f.phone, QStringLiteral("351-4445566"));
  EXPECT_EQ(f.birth, QDate(2012, 4, 3));
  EXPECT_EQ(f.address, QStringLiteral("SAN MARTÍN 120"));
  // cod_ciu 59000 is the second locality after the blank entry (index 2), so the choice is 3.
  EXPECT_EQ(f.locality, 3);
  EXPECT_EQ(f.birthLocality, 0);  // a code the catalogue lacks
  EXPECT_EQ(f.cuil, QStringLiteral("20-45123456-3"));
  EXPECT_EQ(f.father.documentType, 2);
  EXPECT_EQ(f.father.document, 20111333);
  EXPECT_EQ(f.father.locality, 2);
  EXPECT_EQ(f.father.occupation, 3);
  EXPECT_TRUE(f.father.mayCollect);
  EXPECT_EQ(f.father.phone, QStringLiteral("351-1"));
  EXPECT_EQ(f.mother.documentType, 0);
  EXPECT_EQ(f.mother.document, 0);
  EXPECT_EQ(f.mother.occupation, 1);  // blank: nothing chosen
  // The record has no mother's locality field, so it falls to the blank entry, 1. A present but
  // unknown code such as tdoc_mad "XYZ" gives 0 instead.
  EXPECT_EQ(f.mother.locality, 1);
  EXPECT_EQ(f.level, 2);
  EXPECT_EQ(f.fileNumber, 77);
  EXPECT_EQ(f.enrolmentNumber, QStringLiteral("M-77"));
  EXPECT_EQ(f.start, QDate(2026, 3, 2));
  EXPECT_EQ(f.certificateType, QStringLiteral("PASE"));
  EXPECT_EQ(f.issuedBy.trimmed(), QStringLiteral("ESCUELA 12"));
  // c_const holds the issuer padded to 30 characters, followed by a dd-MM-yy date. "15-02-26"
  // becomes 2026-02-15.
  EXPECT_EQ(f.issued, QDate(2026, 2, 15));
  EXPECT_EQ(f.birthRecord, QStringLiteral("REGISTRO CIVIL"));
  EXPECT_TRUE(f.attends);
  EXPECT_EQ(f.courseCaption, QStringLiteral("Sala/Grado/Curso a inscribir"));
  EXPECT_EQ(f.footer, QStringLiteral("Cursará Ciclo Lectivo 2026"));
  EXPECT_EQ(f.remarks, QStringLiteral("NINGUNA"));
  EXPECT_EQ(f.email, QStringLiteral("juan@example.org"));
  EXPECT_TRUE(f.fitnessCertificate);
  EXPECT_FALSE(f.sportsRecord);
  EXPECT_EQ(f.bloodGroup, 3);
  EXPECT_EQ(f.vaccines, (QStringList{QStringLiteral("SAB"), QStringLiteral("OLD")}));  // unknown codes carried
  EXPECT_EQ(f.healthInsurance, QStringLiteral("OSDE"));
  EXPECT_EQ(f.extra1, QStringLiteral("UNO"));
  EXPECT_TRUE(f.insured);
  EXPECT_EQ(f.insuredSince, QDate(2026, 3, 10));
  EXPECT_EQ(f.category, 2);
  EXPECT_EQ(f.collector, 2);
  EXPECT_FALSE(f.member);
  EXPECT_FALSE(f.transfer);
  EXPECT_EQ(f.preEnrolment, 2);
  EXPECT_EQ(f.preEnrolledCourse, QStringLiteral("0301M0003M00"));
  // preinscur "0301M0003M00" is rendered the same way as the course labels in CourseListOfTheForm,
  // which gives "03º '01' M 0003".
  EXPECT_EQ(f.status, QStringLiteral("Preinscripto en 03º '01' M 0003"));
  EXPECT_EQ(f.preEnrolledLevel, 2);
  EXPECT_EQ(f.divisionChange, 1);
  EXPECT_EQ(f.changeDate, QDate(2026, 5, 4));

  // borra 1: does not attend, last course caption.
  Record left = student();
  left.set(QStringLiteral("borra"), 1);
  left.set(QStringLiteral("asociado"), 0);
  const Ficha g = fillForModify(catalogues(), left, {}, context());
  EXPECT_FALSE(g.attends);
  EXPECT_EQ(g.courseCaption, QStringLiteral("Última sala/grado/curso"));
  EXPECT_EQ(g.footer, QStringLiteral("NO Cursará Ciclo Lectivo 2026"));
  EXPECT_EQ(g.category, 1);
  EXPECT_EQ(g.collector, 1);
}

// Covers how c_const is parsed. It checks a padded issuer with a date, a bare date whose blank
// issuer is trimmed away, text without a date, and NULL.
TEST(StudentForm, StoredConstancyDates) {
  struct Case {
    QVariant stored;
    QString issuedBy;
    QDate issued;
  } cases[] = {
      {QStringLiteral("ESCUELA 12                    15-02-26"), QStringLiteral("ESCUELA 12"), QDate(2026, 2, 15)},
      {QStringLiteral("15-02-81"), QString(), QDate(1981, 2, 15)},  // a blank "Emitida por" trimmed away
      {QStringLiteral("ESCUELA"), QStringLiteral("ESCUELA"), QDate()},
      {QVariant(), QString(), QDate()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored.toString().toStdString());
    Record r = student();
    r.set(QStringLiteral("c_const"), c.stored);
    const Ficha f = fillForModify(catalogues(), r, {}, context());
    // issuedBy keeps its padding, so the comparison is made on the trimmed value.
    EXPECT_EQ(f.issuedBy.trimmed(), c.issuedBy);
    EXPECT_EQ(f.issued, c.issued);
  }
}

// With no student record, each locality starts at the school's city. Code "50000" is at catalogue
// index 1, so every locality choice reads 2, while other choices stay on the blank entry.
TEST(StudentForm, AddStartsFromTheSchoolsCityAndTheLevelsYear) {
  const Ficha f = fillForAdd(catalogues(), level(), QStringLiteral("50000"), context(QDate(2026, 1, 20)));
  EXPECT_EQ(f.documentType, 1);
  EXPECT_EQ(f.document, 0);
  EXPECT_EQ(f.sex, 1);
  EXPECT_EQ(f.locality, 2);
  EXPECT_EQ(f.birthLocality, 2);
  EXPECT_EQ(f.father.locality, 2);
  EXPECT_EQ(f.mother.locality, 2);
  EXPECT_EQ(f.tutor.locality, 2);
  EXPECT_EQ(f.father.documentType, 1);
  EXPECT_EQ(f.father.occupation, 1);
  EXPECT_EQ(f.level, 1);
  EXPECT_EQ(f.fileNumber, 121);
  // Today (2026-01-20) falls before the level's start (2026-03-02), so start is raised to that
  // day. The birth date still takes today.
  EXPECT_EQ(f.start, QDate(2026, 3, 2));  // raised to the level's first day
  EXPECT_EQ(f.birth, QDate(2026, 1, 20));
  EXPECT_TRUE(f.attends);
  EXPECT_EQ(f.courseCaption, QStringLiteral("Sala/Grado/Curso a inscribir"));
  EXPECT_EQ(f.bloodGroup, 1);
  EXPECT_EQ(f.category, 1);
  EXPECT_EQ(f.collector, 1);
  EXPECT_TRUE(f.vaccines.isEmpty());
  EXPECT_EQ(f.footer, QStringLiteral("Cursará Ciclo Lectivo 2026"));
  // A new form holds exactly one Document, and noDocuments treats that placeholder as an empty
  // list.
  ASSERT_EQ(f.documents.size(), 1u);
  EXPECT_TRUE(noDocuments(f.documents));
  // A today after the level's last day (2027-01-05 against 2026-12-18) lowers start to 2026-12-18.
  EXPECT_EQ(fillForAdd(catalogues(), level(), QStringLiteral("50000"), context(QDate(2027, 1, 5))).start,
            QDate(2026, 12, 18));  // lowered to the last day

  // A school city the catalogue lacks leaves the choices empty.
  const Ficha g = fillForAdd(catalogues(), level(), QStringLiteral("11111"), context());
  EXPECT_EQ(g.locality, 0);
  EXPECT_EQ(g.father.locality, 0);
}

// copyFrom overwrites a form that fillForAdd already filled. Personal data, parents, the
// constancy, health data and the given vaccine list come from the record. Enrolment data,
// certificates, insurance, membership and pre-enrolment are reset, even though fitnessCertificate
// and member were set to true first.
TEST(StudentForm, CopyFromAnotherSchoolKeepsThePersonAndStartsTheRecordAfresh) {
  Ficha f = fillForAdd(catalogues(), level(), QStringLiteral("50000"), context());
  f.fitnessCertificate = true;
  f.member = true;
  copyFrom(f, catalogues(), student(), {QStringLiteral("BCG")}, level(), context());
  EXPECT_EQ(f.document, 45123456);
  EXPECT_EQ(f.sex, 2);
  EXPECT_EQ(f.surname, QStringLiteral("ROSSI"));
  EXPECT_EQ(f.birth, QDate(2012, 4, 3));
  EXPECT_EQ(f.locality, 3);
  EXPECT_EQ(f.father.document, 20111333);
  EXPECT_EQ(f.issued, QDate(2026, 2, 15));
  EXPECT_EQ(f.bloodGroup, 3);
  EXPECT_EQ(f.healthInsurance, QStringLiteral("OSDE"));
  EXPECT_EQ(f.cuil, QStringLiteral("20-45123456-3"));
  EXPECT_EQ(f.vaccines, QStringList{QStringLiteral("BCG")});
  // Set afresh:
  EXPECT_EQ(f.level, 1);
  EXPECT_EQ(f.fileNumber, 121);
  EXPECT_TRUE(f.enrolmentNumber.isEmpty());
  // start takes the context's today (2026-05-04), not the student's fecing (2026-03-02).
  EXPECT_EQ(f.start, QDate(2026, 5, 4));
  EXPECT_TRUE(f.attends);
  EXPECT_FALSE(f.fitnessCertificate);
  EXPECT_FALSE(f.insured);
  EXPECT_FALSE(f.member);
  EXPECT_EQ(f.category, 1);
  EXPECT_EQ(f.preEnrolment, 1);
  EXPECT_TRUE(f.status.isEmpty());
  // Another calendar year than the school year: not attending.
  Ficha g = fillForAdd(catalogues(), level(), QStringLiteral("50000"), context(QDate(2027, 2, 1)));
  copyFrom(g, catalogues(), student(), {}, level(), context(QDate(2027, 2, 1)));
  EXPECT_FALSE(g.attends);
}

// Feeds CARGACURSO one course row, first active and then inactive. Each list begins with an empty
// entry, so a found row's choice is its position plus one.
TEST(StudentForm, CourseListOfTheForm) {
  const QString key = QStringLiteral("0201M0003M00");
  // Only the plan "PLANALT" counts as having alternatives, so the active row sets f.alternatives
  // and the inactive row with plan "PLAN" clears it.
  auto alternatives = [](const QString& plan) { return plan == u"PLANALT"; };
  const std::vector<CourseRowFull> active = {{key, QStringLiteral("PLANALT"), QString(), true}};
  const std::vector<CourseRowFull> inactive = {{key, QStringLiteral("PLAN"), QString(), false}};

  Ficha f;
  // With first argument 1 and a blank key, the list has the empty entry plus the row, and course
  // is 1.
  CourseList l = CARGACURSO(1, QString(12, u' '), active, f, alternatives);
  ASSERT_EQ(l.size(), 2u);
  // The label comes from the key "0201M0003M00": the first two characters with º, the next two in
  // quotes, the level letter, and the four digits that follow.
  EXPECT_EQ(l[1].label, QStringLiteral("02º '01' M 0003"));
  EXPECT_EQ(l[1].level, u'M');
  EXPECT_EQ(f.course, 1);
  EXPECT_EQ(f.courseSet, 1);
  EXPECT_FALSE(f.alternatives);  // the empty entry is chosen

  // With first argument 2 and the row's key, course points at the row (2), and its plan gives
  // alternatives true.
  l = CARGACURSO(2, key, active, f, alternatives);
  EXPECT_EQ(f.course, 2);
  EXPECT_EQ(f.courseSet, 1);
  EXPECT_TRUE(f.alternatives);

  // An inactive row is still listed, but courseSet becomes 2 instead of 1.
  l = CARGACURSO(2, key, inactive, f, alternatives);
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(f.course, 2);
  EXPECT_EQ(f.courseSet, 2);
  EXPECT_FALSE(f.alternatives);

  // A student course not among the rows: only the empty entry, and no choice.
  l = CARGACURSO(2, QStringLiteral("0901M0003M00"), active, f, alternatives);
  EXPECT_EQ(l.size(), 1u);
  EXPECT_EQ(f.course, 0);

  // Level P with contratu "-" offers no subjects.
  EXPECT_FALSE(hasSubjects({QString(), QString(), QString(), u'P', QStringLiteral("-")}));
  EXPECT_TRUE(hasSubjects({QString(), QString(), QString(), u'P', QStringLiteral("X")}));
  EXPECT_TRUE(hasSubjects({QString(), QString(), QString(), u'M', QStringLiteral("-")}));
}
