// The student save and its row builders against the demo schools.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "contents.h"
#include "fixture.h"
#include "kit/db/contents.h"
#include "kit/zip/zip.h"
#include "pictures.h"
#include "save_faults.h"
#include "shell/session.h"
#include "shell/state.h"
#include "students/fees.h"
#include "students/save.h"
#include "students/students.h"

using namespace students;

namespace {

using namespace Qt::StringLiterals;
using testsupport::Answer;
using testsupport::Box;
using testsupport::ScriptedUser;

const QString kNew = QStringLiteral("45123456");
const QString kRomero = QStringLiteral("49301552");

// The student form's values as the form fills them, for a school-0087 course.
struct OpenForm {
  int mode = 1;
  CourseLine line;
  FormData d;
  Ficha stored;
  SaveContext ctx() const { return saveContext(d, mode, true); }
  Ficha& f() { return d.ficha; }
};

class Save : public studenttest::DemoTest {
 protected:
  void SetUp() override {
    DemoTest::SetUp();
    prepare();
  }
  void prepare() {
    shell::state().FECHASIS = QDate::currentDate();
    shell::state().CODI_COLEGIO = QStringLiteral("0087");
    shell::state().C_LECTIVO = year0087();
  }
  std::unique_ptr<OpenForm> open(int mode, const QString& key, const QString& code = QString(),
                                 const QString& school = QStringLiteral("0087")) {
    auto o = std::make_unique<OpenForm>();
    o->mode = mode;
    for (const CourseLine& l : readCourseLines(shell::OSERVER(), studenttest::kPreceptor))
      if (l.school == school && l.key == key) o->line = l;
    EXPECT_EQ(o->line.key, key);
    // The school and year of the course opened, as the screen sets them.
    shell::state().CODI_COLEGIO = school;
    shell::state().C_LECTIVO = o->line.schoolYear;
    const qlonglong rowId =
        code.isEmpty() ? 0
                       : db().scalar(u"SELECT sql_rowid FROM alumnos WHERE colegio='" + school + u"' AND codigo='" +
                                     code + u'\'');
    const Catalogues cat = readCatalogues(shell::OSERVER(), school);
    EXPECT_EQ(readForm(shell::OSERVER(), mode, true, rowId, o->line, shell::state().FECHASIS, cat, o->d),
              FormOpening::Opened);
    if (mode == 1) {
      o->stored = o->d.ficha;
      o->f().course = 2;
      loadSubjects(shell::OSERVER(), o->line, mode, o->d);
    } else {
      o->stored = o->d.ficha;
    }
    return o;
  }
  // A new second-year student with every part of the save: a transfer, the
  // fees with a paid enrolment fee, a photo, two vaccines and a document.
  std::unique_ptr<OpenForm> newStudent(const QString& category = QStringLiteral("M")) {
    auto o = open(1, QStringLiteral("0201M0003M00"));
    Ficha& f = o->f();
    const Catalogues& cat = o->d.cat;
    f.documentType = indexOfCode(cat.documentTypes, QStringLiteral("DNI"));
    f.document = kNew.toLongLong();
    f.sex = 2;
    f.cuil = CALCULACUIL(kNew, QStringLiteral("M"));
    f.surname = QStringLiteral("GARCÍA");
    f.names = QStringLiteral("LUCAS MARTÍN");
    f.birth = QDate(2012, 5, 1);
    f.transfer = true;
    f.member = f.owesEnrolmentFee = f.paidEnrolmentFee = true;
    f.enrolmentFee = 1500;
    f.category = indexOfCode(cat.categories, category);
    f.collector = indexOfCode(cat.collectors, QStringLiteral("1"));
    f.vaccines = {QStringLiteral("BCG"), QStringLiteral("SRP")};
    f.issuedBy = QStringLiteral("ESCUELA 25 DE MAYO");
    f.issued = QDate(2025, 12, 12);
    photoFile_ = files_.filePath(QStringLiteral("foto.jpg"));
    QFile photo(photoFile_);
    EXPECT_TRUE(photo.open(QIODevice::WriteOnly));
    photo.write(testsupport::smallJpeg());
    photo.close();
    f.photo = photoFile_;
    f.documents = {{QStringLiteral("PASE"), QStringLiteral("pase.txt"),
                    kit::zip::pack(QStringLiteral("pase.txt"), QByteArrayLiteral("pase de la escuela 25")), 0}};
    return o;
  }
  SaveResult save(OpenForm& o, const QString& confirm, int questions = 0) {
    ScriptedUser user;
    for (int i = 0; i < questions; ++i) user.expectBox({.kind = Box::YesNo, .answer = Answer::Yes});
    user.expectBox({.kind = Box::YesNo, .text = confirm, .caption = QStringLiteral("Atención"), .answer = Answer::Yes});
    return ALUMNOS_G(shell::OSERVER(), o.ctx(), o.f(), o.stored);
  }
  std::vector<QStringList> rows(const QString& sql) { return db().rows(sql); }
  // The tables a save writes, described beforehand (once per connection), so
  // that only the save's own exchanges are counted.
  void describe(std::initializer_list<const char*> tables) {
    for (const char* t : tables) shell::OSERVER().columnsOf(QString::fromLatin1(t));
    for (const MovedTable& t : movedTables()) shell::OSERVER().columnsOf(QString::fromLatin1(t.table));
    shell::OSERVER().resetExchangeCount();
  }

  QTemporaryDir files_;
  QString photoFile_;
  // The fee rows of a student: "ano/mes/cuota/categoria/importe/pago/fecha/usuario_q".
  std::vector<QStringList> feeRows(const QString& student) {
    return db().rows(QStringLiteral("SELECT colegio, ano, mes, cuota, categoria, importe, pago, IFNULL(fecha,'-'), "
                                    "usuario_q FROM deu_soc WHERE codigo='%1' ORDER BY mes, cuota DESC")
                         .arg(student));
  }
};

TEST_F(Save, FeeChargesOfTheYearInOneInsert) {
  const QString year = QString::number(year0087());
  auto row = [&](int month, const char* category, const char* amount, const char* paid) {
    return QStringList{QStringLiteral("0087"), year, QString::number(month), QStringLiteral("1"),
                       QString::fromLatin1(category), QString::fromLatin1(amount), QString::fromLatin1(paid),
                       QStringLiteral("-"), studenttest::kPreceptor};
  };
  struct Case {
    const char* name;
    int first, last;
    bool yearly;
    qlonglong amount;
    std::vector<FeePayment> payments;
    std::vector<QStringList> rows;
  };
  const std::vector<Case> cases = {
      {"monthly: payments summed per month, capped at the amount, other months unpaid",
       3, 6, false, 125050,
       {{3, 50000}, {3, 25025}, {4, 200000}, {7, 1000}, {99, 1000}},
       {row(3, "B", "1250.50", "750.25"), row(4, "B", "1250.50", "1250.50"), row(5, "B", "1250.50", "0.00"),
        row(6, "B", "1250.50", "0.00")}},
      {"yearly: one charge of month 99 with only the yearly payments", 3, 12, true, 900000,
       {{99, 600000}, {99, 400000}, {3, 1000}},
       {row(99, "B", "9000.00", "9000.00")}},
      {"monthly without payments", 11, 11, false, 100, {}, {row(11, "B", "1.00", "0.00")}},
  };
  qlonglong n = 30000000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString student = QString::number(++n).rightJustified(8, u'0');
    kit::db::Server& server = shell::OSERVER();
    server.columnsOf(QStringLiteral("deu_soc"));  // the table's description is read once per connection
    server.resetStatementCount();
    EXPECT_TRUE(ACOARCHI_A(server, c.first, c.last, c.yearly, {student, QStringLiteral("B"), c.amount}, c.payments));
    EXPECT_EQ(server.statementCount(), 1u);
    EXPECT_EQ(feeRows(student), c.rows);
  }
}

TEST_F(Save, FeeChargesOfAnEmptyRangeSendNothing) {
  kit::db::Server& server = shell::OSERVER();
  server.resetStatementCount();
  EXPECT_TRUE(ACOARCHI_A(server, 7, 6, false, {QStringLiteral("30000009"), QStringLiteral("B"), 1000}, {}));
  EXPECT_EQ(server.statementCount(), 0u);
  EXPECT_TRUE(feeRows(QStringLiteral("30000009")).empty());
}

TEST_F(Save, FeeChargesReportAFailedInsert) {
  kit::db::Server& server = shell::OSERVER();
  server.injectFault(kit::db::Server::Fault::Fail, 1);
  EXPECT_FALSE(ACOARCHI_A(server, 3, 12, false, {QStringLiteral("30000010"), QStringLiteral("B"), 1000}, {}));
  EXPECT_EQ(takeErrors(), std::vector<unsigned>{kit::db::kInjectedFault});
  EXPECT_TRUE(feeRows(QStringLiteral("30000010")).empty());
}


const QString kAdd = QStringLiteral("Desea grabar el Alumno ingresado?");
const QString kModify = QStringLiteral("Desea grabar las Modificaciones realizadas al Alumno?");

TEST_F(Save, AddingASecondaryStudentWritesEveryPartInOneTransaction) {
  auto o = newStudent();
  const int year = year0087();
  describe({"alumnos", "novealu", "deu_soc", "anali_ca", "anali_cu", "anali_no", "medio", "documentacion"});
  const SaveResult r = save(*o, kAdd);
  ASSERT_TRUE(r.saved);
  // The checks' reads with those the writes depend on; the photo and the
  // document in one statement; BEGIN with every write; the commit.
  EXPECT_EQ(shell::OSERVER().exchangeCount(), 4u);
  EXPECT_EQ(r.rowId, db().scalar(u"SELECT sql_rowid FROM alumnos WHERE colegio='0087' AND codigo='" + kNew + u'\''));
  EXPECT_EQ(rows(u"SELECT tido,sexo,nombre,cuil,clave,cursado,borra,legajo,fecing=CURDATE(),c_const,"
                 u"asociado,categoria,cobrador,titular_recibo,fechaalta=fecing,preinscri,IFNULL(preinscur,'-'),usuario_q "
                 u"FROM alumnos WHERE codigo='" + kNew + u'\''),
            (std::vector<QStringList>{{u"DNI"_s, u"M"_s, u"GARCÍA, LUCAS MARTÍN"_s, u"20-45123456-1"_s, u"0201M0003M00"_s, u"02"_s, u"0"_s,
                                       u"501"_s, u"1"_s, u"ESCUELA 25 DE MAYO            12-12-25"_s, u"1"_s, u"M"_s, u"1"_s, u"4"_s, u"1"_s,
                                       u"0"_s, u"-"_s, studenttest::kPreceptor}}));
  EXPECT_EQ(db().scalar(QStringLiteral("SELECT legajo FROM niveles WHERE colegio='0087'")), 501);
  EXPECT_EQ(rows(u"SELECT tipo,fecha=CURDATE(),libre FROM novealu WHERE codigo='" + kNew + u'\''),
            (std::vector<QStringList>{{u"I"_s, u"1"_s, u"0"_s}}));
  EXPECT_EQ(rows(u"SELECT identi FROM vacalu WHERE colegio='0087' AND codigo='" + kNew + u"' ORDER BY sql_rowid"),
            (std::vector<QStringList>{{u"BCG"_s}, {u"SRP"_s}}));
  // The enrolment fee in month 2 (charge and payment), then one charge a month from 3 to 12.
  const auto fees = feeRows(kNew);
  ASSERT_EQ(fees.size(), 12u);
  const QString y = QString::number(year);
  EXPECT_EQ(fees[0], (QStringList{u"0087"_s, y, u"2"_s, u"1"_s, u"M"_s, u"1500.00"_s, u"1500.00"_s, u"-"_s, studenttest::kPreceptor}));
  EXPECT_EQ(fees[1], (QStringList{u"0087"_s, y, u"2"_s, u"0"_s, u"NULL"_s, u"1500.00"_s, u"0.00"_s, QDate::currentDate().toString(u"yyyy-MM-dd"),
                                  studenttest::kPreceptor}));
  for (int m = 3; m <= 12; ++m)
    EXPECT_EQ(fees[size_t(m - 1)], (QStringList{u"0087"_s, y, QString::number(m), u"1"_s, u"M"_s, u"30000.00"_s, u"0.00"_s, u"-"_s,
                                                studenttest::kPreceptor}));
  // The photo and the document as one-entry archives.
  const kit::zip::Unpacked photo = kit::zip::unpackFirst(
      db().admin().query(u"SELECT fotografia FROM fotos WHERE codigo='" + kNew + u'\'')->records().at(0).value(
          QStringLiteral("fotografia")).toBytes());
  EXPECT_EQ(photo.name, QStringLiteral("foto.jpg"));
  EXPECT_EQ(photo.content, testsupport::smallJpeg());
  EXPECT_EQ(rows(u"SELECT colegio,documentacion,nombrearchivo,usuario_q FROM documentacion WHERE codigo='" + kNew + u'\''),
            (std::vector<QStringList>{{u"0087"_s, u"PASE"_s, u"pase.txt"_s, studenttest::kPreceptor}}));
  // The transcript: the career of the two plans, one row per plan and per subject.
  EXPECT_EQ(rows(u"SELECT t_certi FROM anali_ca WHERE codigo='" + kNew + u'\''), (std::vector<QStringList>{{u"BEC"_s}}));
  EXPECT_EQ(rows(u"SELECT curso,condicion,numeros FROM anali_cu WHERE codigo='" + kNew + u"' ORDER BY sql_rowid"),
            (std::vector<QStringList>{{u"0087010003M0000"_s, u"0"_s, u"__________"_s}, {u"0087020003M0000"_s, u"0"_s, u"__________"_s}}));
  EXPECT_EQ(db().scalar(u"SELECT COUNT(*) FROM anali_no WHERE codigo='" + kNew +
                        u"' AND condicion='______' AND fecha='________' AND establecim=0"),
            qlonglong(o->f().subjects.size()));
  // The grade rows of the subjects taken, numbered from 1, with their placeholders.
  const auto grades = rows(u"SELECT curso,materia,posicion,c_lectivo,numolet,conduc_1,pf,r8,e1_1,IFNULL(condicion,'-') "
                           u"FROM medio WHERE codigo='" + kNew + u"' ORDER BY posicion");
  int taken = 0;
  for (const Subject& s : o->f().subjects) taken += s.taken ? 1 : 0;
  ASSERT_EQ(int(grades.size()), taken);
  ASSERT_GT(taken, 0);
  EXPECT_EQ(grades[0], (QStringList{u"0087020003M000001M"_s, u"L101"_s, u"1"_s, y, u"N"_s, u"--"_s, u"--"_s, u"--"_s, u"0.00"_s, u"-"_s}));
}

// The photo and every document travel as binary values in one statement,
// after the question and before the transaction, whatever their number: the
// save takes the same exchanges and statements with one document as with
// six. Contents larger than travel with a statement add its preparation,
// one exchange and no statement. The session keeps none of them.
TEST_F(Save, ThePhotoAndTheDocumentsTravelInOneStatementWhateverTheirNumber) {
  const QByteArray large = testsupport::pattern(kit::db::kContentsWithStatement + 5);
  struct Run {
    QString number;
    int documents;
    bool large;
  };
  std::vector<std::pair<quint64, quint64>> counts;
  for (const Run& run : {Run{kNew, 0, false}, Run{QStringLiteral("45123457"), 5, false},
                         Run{QStringLiteral("45123458"), 5, true}}) {
    SCOPED_TRACE(run.number.toStdString());
    auto o = newStudent();
    o->f().document = run.number.toLongLong();
    o->f().cuil = CALCULACUIL(run.number, QStringLiteral("M"));
    for (int d = 1; d <= run.documents; ++d)
      o->f().documents.push_back({QStringLiteral("HOJA %1").arg(d), QStringLiteral("hoja%1.pdf").arg(d),
                                  d == 1 && run.large ? large : kit::zip::pack(QStringLiteral("h.pdf"), QByteArray(d, 'h')),
                                  0});
    describe({"alumnos", "novealu", "deu_soc", "anali_ca", "anali_cu", "anali_no", "medio", "documentacion"});
    const quint64 statements = shell::OSERVER().statementCount();
    ASSERT_TRUE(save(*o, kAdd).saved);
    counts.push_back({shell::OSERVER().exchangeCount(), shell::OSERVER().statementCount() - statements});
    std::vector<QStringList> expected;
    for (const Document& d : o->f().documents)
      expected.push_back({d.description, testsupport::md5(d.archive)});
    EXPECT_EQ(rows(u"SELECT documentacion,MD5(archivo) FROM documentacion WHERE codigo='" + run.number + u"' ORDER BY sql_rowid"),
              expected);
    EXPECT_EQ(db().scalar(u"SELECT COUNT(*) FROM fotos WHERE codigo='" + run.number + u'\''), 1);
    auto held = shell::OSERVER().query(QStringLiteral("SELECT COALESCE(LENGTH(@kit_content_1),0)+COALESCE(LENGTH(@kit_content_2),0)"));
    EXPECT_EQ(held->value(0).toInt(), 0) << "emptied in front of the next exchange";
  }
  EXPECT_EQ(counts[0], counts[1]);
  EXPECT_EQ(counts[0].first, 4u);
  EXPECT_EQ(counts[2], std::make_pair(counts[0].first + 1, counts[0].second));
}

TEST_F(Save, AYearlyCategoryGivesOneChargeOfMonth99AndALowNumberKeepsTheCounter) {
  auto o = newStudent(QStringLiteral("A"));
  o->f().owesEnrolmentFee = o->f().paidEnrolmentFee = false;
  o->f().fileNumber = 12;
  ASSERT_TRUE(save(*o, kAdd).saved);
  EXPECT_EQ(feeRows(kNew), (std::vector<QStringList>{{u"0087"_s, QString::number(year0087()), u"99"_s, u"1"_s, u"A"_s, u"300000.00"_s,
                                                      u"0.00"_s, u"-"_s, studenttest::kPreceptor}}));
  EXPECT_EQ(db().scalar(QStringLiteral("SELECT legajo FROM niveles WHERE colegio='0087'")), 500);
  EXPECT_EQ(db().scalar(u"SELECT legajo FROM alumnos WHERE codigo='" + kNew + u'\''), 12);
}

TEST_F(Save, AFailedCheckOrANoSendsNoWrite) {
  auto o = newStudent();
  o->f().surname.clear();
  kit::db::Server& server = shell::OSERVER();
  server.resetStatementCount();
  server.resetExchangeCount();
  {
    ScriptedUser user;
    user.expectBox({.kind = Box::Stop, .text = QStringLiteral("El Apellido del Alumno no puede estar en blanco..."),
                    .caption = QStringLiteral("Atención")});
    const SaveResult r = ALUMNOS_G(server, o->ctx(), o->f(), o->stored);
    EXPECT_FALSE(r.saved);
    EXPECT_EQ(r.failure.check, 4);
  }
  // The checks' reads (duplicate number, careers, fee months) with the photo
  // row the writes would need, in one exchange, and nothing else.
  EXPECT_EQ(server.statementCount(), 4u);
  EXPECT_EQ(server.exchangeCount(), 1u);
  o->f().surname = QStringLiteral("GARCÍA");
  {
    ScriptedUser user;
    user.expectBox({.kind = Box::YesNo, .text = kAdd, .answer = Answer::No});
    EXPECT_FALSE(ALUMNOS_G(server, o->ctx(), o->f(), o->stored).saved);
  }
  EXPECT_EQ(db().scalar(u"SELECT COUNT(*) FROM alumnos WHERE codigo='" + kNew + u'\''), 0);
  EXPECT_TRUE(feeRows(kNew).empty());
}

TEST_F(Save, AModifyAlignsThisYearsGradeRowsAndKeepsWhatItCannotRead) {
  const int year = year0087();
  const QString old = QString::number(year - 1);
  // An earlier year's row of a subject now dropped, an unreadable photo, a vaccine the catalogue lacks.
  db().exec(u"INSERT INTO medio (colegio,codigo,curso,materia,posicion,c_lectivo,numolet) VALUES "
            u"('0087','" + kRomero + u"','0087010003M000001M','L102',2," + old + u",'N')");
  db().exec(u"UPDATE fotos SET fotografia=X'0102030405' WHERE codigo='" + kRomero + u'\'');
  db().exec(u"INSERT INTO vacalu (colegio,codigo,identi) VALUES ('0087','" + kRomero + u"','XYZ')");
  auto o = open(2, QStringLiteral("0201M0003M00"), kRomero);
  ASSERT_TRUE(o->f().photoUnreadable);
  ASSERT_TRUE(o->f().vaccines.contains(QStringLiteral("XYZ")));
  SubjectList& subjects = o->f().subjects;
  auto at = [&](const char* plan, const char* code) -> Subject& {
    auto it = std::find_if(subjects.begin(), subjects.end(), [&](const Subject& s) {
      return s.plan == QString::fromLatin1(plan) && s.subjectCode() == QString::fromLatin1(code);
    });
    EXPECT_NE(it, subjects.end()) << code;
    return *it;
  };
  // Second year's LENGUA left, first year's taken (its earlier-year row does not count), INGLÉS in numbers.
  ASSERT_TRUE(at("0087020003M0000", "102").taken);
  ASSERT_FALSE(at("0087010003M0000", "102").taken);
  at("0087020003M0000", "102").taken = false;
  at("0087010003M0000", "102").taken = true;
  at("0087020003M0000", "103").numolet = QStringLiteral("N");
  o->f().issuedBy.clear();  // a date without "Emitida por"
  describe({"alumnos", "medio", "vacalu", "documentacion", "fotos"});
  const SaveResult r = save(*o, kModify, o->f().cuil == CALCULACUIL(kRomero, QStringLiteral("F")) ? 0 : 1);
  ASSERT_TRUE(r.saved);
  // The checks' reads with the grade rows and the photo row; the writes; the commit.
  EXPECT_EQ(shell::OSERVER().exchangeCount(), 3u);
  // The row as saved, read again with the writes.
  EXPECT_EQ(r.student.value(QStringLiteral("sql_rowid")).toLongLong(), r.rowId);
  EXPECT_EQ(r.student.value(QStringLiteral("c_const")).toString(), QStringLiteral("15-02-24"));
  EXPECT_EQ(r.student.value(QStringLiteral("usuario_q")).toString(), studenttest::kPreceptor);
  const QString now = QString::number(year);
  EXPECT_EQ(rows(u"SELECT curso,materia,c_lectivo,numolet,IFNULL(conduc_1,'-'),IFNULL(r8,'-'),posicion,"
                 u"IFNULL(usuario_q,'-') FROM medio WHERE codigo='" + kRomero + u"' ORDER BY c_lectivo,materia,curso"),
            (std::vector<QStringList>{{u"0087010003M000001M"_s, u"L102"_s, old, u"N"_s, u"-"_s, u"-"_s, u"2"_s, u"-"_s},
                                      {u"0087020003M000001M"_s, u"L101"_s, now, u"N"_s, u"--"_s, u"--"_s, u"1"_s, u"20111222"_s},
                                      {u"0087010003M000001M"_s, u"L102"_s, now, u"N"_s, u"--"_s, u"--"_s, u"2"_s, u"20111222"_s},
                                      {u"0087020003M000001M"_s, u"L103"_s, now, u"N"_s, u"--"_s, u"--"_s, u"3"_s, u"20111222"_s},
                                      {u"0087020003M000001M"_s, u"L104"_s, now, u"N"_s, u"--"_s, u"--"_s, u"4"_s, u"20111222"_s}}));
  EXPECT_EQ(rows(u"SELECT HEX(fotografia) FROM fotos WHERE codigo='" + kRomero + u'\''),
            (std::vector<QStringList>{{u"0102030405"_s}}));
  EXPECT_EQ(rows(u"SELECT identi FROM vacalu WHERE colegio='0087' AND codigo='" + kRomero + u"' ORDER BY identi"),
            (std::vector<QStringList>{{u"DTP"_s}, {u"HEPB"_s}, {u"XYZ"_s}}));
  // The date of "c_const" survives a blank "Emitida por".
  EXPECT_EQ(db().text(u"SELECT c_const FROM alumnos WHERE codigo='" + kRomero + u'\''), QStringLiteral("15-02-24"));
  auto again = open(2, QStringLiteral("0201M0003M00"), kRomero);
  EXPECT_EQ(again->f().issuedBy, QString());
  EXPECT_EQ(again->f().issued, QDate(2024, 2, 15));
  // A modify leaves the enrolment columns alone.
  EXPECT_EQ(db().text(u"SELECT cursado FROM alumnos WHERE codigo='" + kRomero + u'\''), QStringLiteral("00 "));
}

// A modify keeps next year's pre-enrolment: only an enrolment takes it up.
// Fixing a phone number leaves it stored; a new student starts without one.
TEST_F(Save, AModifyKeepsThePreEnrolment) {
  const QString ortiz = QStringLiteral("55448261");  // 3º of 0001, pre-enrolled in 4º
  auto o = open(2, QStringLiteral("0301M0002P00"), ortiz, QStringLiteral("0001"));
  ASSERT_EQ(o->f().preEnrolment, 2);
  o->f().phone = QStringLiteral("0351 4625-2000");
  const SaveResult r = save(*o, kModify, o->f().cuil == CALCULACUIL(ortiz, QStringLiteral("M")) ? 0 : 1);
  ASSERT_TRUE(r.saved);
  EXPECT_EQ(rows(u"SELECT te,preinscri,IFNULL(preinscur,'-'),cursado,borra FROM alumnos WHERE colegio='0001' AND "
                 u"codigo='" + ortiz + u'\''),
            (std::vector<QStringList>{{u"0351 4625-2000"_s, u"1"_s, u"0401M0002P00"_s, u"00 "_s, u"0"_s}}));
  EXPECT_EQ(r.student.value(QStringLiteral("preinscur")).toString(), QStringLiteral("0401M0002P00"));
  prepare();
  auto added = newStudent();
  ASSERT_TRUE(save(*added, kAdd).saved);
  EXPECT_EQ(rows(u"SELECT preinscri,IFNULL(preinscur,'-') FROM alumnos WHERE codigo='" + kNew + u'\''),
            (std::vector<QStringList>{{u"0"_s, u"-"_s}}));
}

// A number keeps one photo, shared by every school. A number change onto a
// number whose photo another school's student holds keeps that photo the
// number's only one, whichever of the two rows is older and whatever the
// form holds: the student's own photo stays under the old number (changing
// the number back finds it) and a photo chosen in the same save is not
// stored. The save says so; the next modify opens on that photo and leaves
// it as it is.
TEST_F(Save, ANumberChangeKeepsThePhotoTheNewNumberHolds) {
  const QString to = QStringLiteral("45999999");
  const QString theirs = QString::fromLatin1(kit::zip::pack(u"OTRA.JPG"_s, testsupport::smallJpeg()).toHex()).toUpper();
  enum class Form { Kept, Chosen, Removed, None };
  struct Case {
    const char* name;
    bool theirsFirst;  // the other student's row is the older one
    Form form;
  };
  const Case cases[] = {
      {"her photo first, kept", false, Form::Kept},
      {"theirs first, kept", true, Form::Kept},
      {"her photo first, another chosen", false, Form::Chosen},
      {"theirs first, another chosen", true, Form::Chosen},
      {"she has no photo", false, Form::None},
      {"theirs first, hers removed in the form", true, Form::Removed},
  };
  auto photos = [&](const QString& code) {
    return rows(u"SELECT HEX(fotografia) FROM fotos WHERE codigo='" + code + u"' ORDER BY sql_rowid");
  };
  std::vector<QStringList> hers;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    db().reset();
    db().loadScript(QStringLiteral(QUELVAR_SOURCE_DIR "/db/demo.sql"));
    prepare();
    db().exec(u"INSERT INTO alumnos (colegio,codigo,nombre) VALUES ('0001','" + to + u"','ROMERO, PILAR')");
    hers = c.form == Form::None ? std::vector<QStringList>{} : photos(kRomero);
    db().exec(u"DELETE FROM fotos WHERE codigo='" + kRomero + u'\'');
    const QString theirRow = u"INSERT INTO fotos (codigo,fotografia) VALUES ('" + to + u"',X'" + theirs + u"')";
    if (c.theirsFirst) db().exec(theirRow);
    if (!hers.empty())
      db().exec(u"INSERT INTO fotos (codigo,fotografia) VALUES ('" + kRomero + u"',X'" + hers[0][0] + u"')");
    if (!c.theirsFirst) db().exec(theirRow);
    auto o = open(2, QStringLiteral("0201M0003M00"), kRomero);
    ASSERT_EQ(o->f().photo.isEmpty(), c.form == Form::None);
    o->f().document = to.toLongLong();
    o->f().cuil = CALCULACUIL(to, QStringLiteral("F"));
    if (c.form == Form::Chosen) {
      photoFile_ = files_.filePath(QStringLiteral("foto.jpg"));
      QFile photo(photoFile_);
      ASSERT_TRUE(photo.open(QIODevice::WriteOnly));
      photo.write(testsupport::smallJpeg());
      photo.close();
      o->f().photo = photoFile_;
    }
    if (c.form == Form::Removed) o->f().photo.clear();
    const SaveResult r = save(*o, kModify);
    ASSERT_TRUE(r.saved);
    EXPECT_TRUE(r.numberKeptPhoto);
    EXPECT_EQ(photos(to), (std::vector<QStringList>{{theirs}}));
    EXPECT_EQ(photos(kRomero), hers);
  }
  EXPECT_EQ(numberKeptPhotoText(to),
            u"El Número de Documento 45.999.999 ya tenía una Fotografía registrada y la conserva como Fotografía del "
            u"Alumno: no se movió ni se grabó otra."_s);

  // The next modify opens on the number's photo and keeps it.
  ASSERT_EQ(hers.size(), 1u);
  auto next = open(2, QStringLiteral("0201M0003M00"), to);
  QFile shown(next->f().photo);
  ASSERT_TRUE(shown.open(QIODevice::ReadOnly));
  EXPECT_EQ(shown.readAll(), testsupport::smallJpeg());
  next->f().phone = QStringLiteral("0353 452-1000");
  const SaveResult modified = save(*next, kModify);
  ASSERT_TRUE(modified.saved);
  EXPECT_FALSE(modified.numberKeptPhoto);
  EXPECT_EQ(photos(to), (std::vector<QStringList>{{theirs}}));
  EXPECT_EQ(photos(kRomero), hers);
  // Changed back, her number keeps the photo it has: her own.
  auto back = open(2, QStringLiteral("0201M0003M00"), to);
  back->f().document = kRomero.toLongLong();
  back->f().cuil = CALCULACUIL(kRomero, QStringLiteral("F"));
  const SaveResult again = save(*back, kModify);
  ASSERT_TRUE(again.saved);
  EXPECT_TRUE(again.numberKeptPhoto);
  EXPECT_EQ(photos(to), (std::vector<QStringList>{{theirs}}));
  EXPECT_EQ(photos(kRomero), hers);
}

// A modify whose rows went away after the form was filled writes nothing:
// updates by row id must match their rows.
TEST_F(Save, AModifyOfARowGoneMeanwhileFailsAndWritesNothing) {
  db().exec(u"INSERT INTO documentacion (colegio,codigo,documentacion,nombrearchivo,archivo) VALUES "
            u"('0087','" + kRomero + u"','PASE','pase.txt',X'00')");
  struct Gone {
    const char* name;
    std::function<void(OpenForm&)> change;  // after the form was filled
  };
  const std::vector<Gone> cases = {
      {"a document's row, its description changed",
       [&](OpenForm& o) {
         ASSERT_EQ(o.f().documents.size(), 1u);
         o.f().documents[0].description = QStringLiteral("PASE FIRMADO");
         db().exec(u"DELETE FROM documentacion WHERE codigo='" + kRomero + u'\'');
       }},
      {"the student's row",
       [&](OpenForm&) { db().exec(u"DELETE FROM alumnos WHERE colegio='0087' AND codigo='" + kRomero + u'\''); }},
  };
  for (const Gone& c : cases) {
    SCOPED_TRACE(c.name);
    auto o = open(2, QStringLiteral("0201M0003M00"), kRomero);
    o->f().vaccines = {QStringLiteral("BCG")};
    o->f().surname = QStringLiteral("ROMERO ACOSTA");
    o->f().cuil = CALCULACUIL(kRomero, QStringLiteral("F"));
    c.change(*o);
    const auto vaccines = rows(u"SELECT identi FROM vacalu WHERE codigo='" + kRomero + u"' ORDER BY identi");
    const auto names = rows(QStringLiteral("SELECT codigo,sft_apell FROM alumnos WHERE colegio='0087' ORDER BY codigo"));
    {
      ScriptedUser user;
      user.expectBox({.kind = Box::YesNo, .text = kModify, .answer = Answer::Yes});
      user.expectBox({.kind = Box::Stop, .text = shell::saveFailedText(), .caption = QStringLiteral("Atención")});
      EXPECT_FALSE(ALUMNOS_G(shell::OSERVER(), o->ctx(), o->f(), o->stored).saved);
    }
    EXPECT_EQ(takeErrors(), std::vector<unsigned>{kit::db::kRowMissing});
    EXPECT_EQ(rows(u"SELECT identi FROM vacalu WHERE codigo='" + kRomero + u"' ORDER BY identi"), vaccines);
    EXPECT_EQ(rows(QStringLiteral("SELECT codigo,sft_apell FROM alumnos WHERE colegio='0087' ORDER BY codigo")), names);
  }
}

// Every table whose rows follow a student's number, as this test knows them
// (not as the code lists them), and the tables that hold the number of
// someone else (a preceptor, another school's student) and must not move.
struct NumberTable {
  const char* table;
  const char* column;
};
const NumberTable kMovedInTheSchool[] = {
    {"vacalu", "codigo"},    {"inicial", "codigo"},       {"inicobs", "codigo"},  {"primario", "codigo"},
    {"medio", "codigo"},     {"terciari", "codigo"},      {"examenes", "codigo"}, {"sancion", "codigo"},
    {"ausentes", "codigo"},  {"novealu", "codigo"},       {"anali_ca", "codigo"}, {"anali_cu", "codigo"},
    {"anali_no", "codigo"},  {"recibido", "codigo"},      {"deu_soc", "codigo"},  {"prestamo", "usuario"},
    {"hmatricu", "codigo"},  {"ivaco", "codigo"},         {"observaciones", "codigo"},
    {"aprendizajes_por_alumno", "codigo"},                {"informe_pedagogico", "codigo"},
    {"h_alumnos", "codigo"}, {"documentacion", "codigo"},
};
const NumberTable kNeverMoved[] = {{"prece", "codigo"}, {"alumnos", "codigo"}};

// Rows of the number in every table that follows it, here and in school
// 0001, a photo of the number, and the number as a preceptor of 0087.
void seedNumber(testsupport::TestDatabase& db, const QString& code) {
  for (const NumberTable& t : kMovedInTheSchool)
    for (const char* school : {"0087", "0001"})
      db.exec(u"INSERT INTO " + QString::fromLatin1(t.table) + u" (colegio," + QString::fromLatin1(t.column) +
              u") VALUES ('" + QString::fromLatin1(school) + u"','" + code + u"')");
  db.exec(u"INSERT INTO fotos (codigo,fotografia) VALUES ('" + code + u"',X'00')");
  db.exec(u"INSERT INTO prece (colegio,codigo,nombre) VALUES ('0087','" + code + u"','OTRO')");
}

// "table school old/new" counts of the number's rows.
QStringList numberRows(testsupport::TestDatabase& db, const QString& from, const QString& to) {
  QStringList out;
  auto count = [&](const QString& table, const QString& column, const QString& code, const QString& school) {
    return QString::number(db.scalar(u"SELECT COUNT(*) FROM " + table + u" WHERE " + column + u"='" + code + u'\'' +
                                     (school.isEmpty() ? QString() : u" AND colegio='" + school + u'\'')));
  };
  auto add = [&](const NumberTable& t) {
    const QString table = QString::fromLatin1(t.table), column = QString::fromLatin1(t.column);
    for (const char* school : {"0087", "0001"}) {
      const QString s = QString::fromLatin1(school);
      out << table + u' ' + s + u' ' + count(table, column, from, s) + u'/' + count(table, column, to, s);
    }
  };
  for (const NumberTable& t : kMovedInTheSchool) add(t);
  for (const NumberTable& t : kNeverMoved) add(t);
  out << u"fotos " + count(QStringLiteral("fotos"), QStringLiteral("codigo"), from, {}) + u'/' +
             count(QStringLiteral("fotos"), QStringLiteral("codigo"), to, {});
  return out;
}

// The number change moves the rows of the school of the change and no
// other school's; the photo, kept by the number alone, moves only while no
// other school holds the old number (else the form's photo is stored under
// the new number and the old one stays).
TEST_F(Save, ANumberChangeMovesThisSchoolsRowsAndNoOtherSchools) {
  const QString to = QStringLiteral("45999999");
  for (const bool shared : {true, false}) {
    SCOPED_TRACE(shared ? "another school holds the old number" : "only this school holds it");
    db().reset();
    db().loadScript(QStringLiteral(QUELVAR_SOURCE_DIR "/db/demo.sql"));
    prepare();
    seedNumber(db(), kRomero);
    if (shared) db().exec(u"INSERT INTO alumnos (colegio,codigo,nombre) VALUES ('0001','" + kRomero + u"','ROMERO, PILAR')");
    const QStringList before = numberRows(db(), kRomero, to);
    auto o = open(2, QStringLiteral("0201M0003M00"), kRomero);
    o->f().document = to.toLongLong();
    o->f().cuil = CALCULACUIL(to, QStringLiteral("F"));
    o->f().surname = QStringLiteral("ROMERO ACOSTA");
    describe({"alumnos", "medio", "documentacion", "fotos"});
    const SaveResult r = save(*o, kModify);
    ASSERT_TRUE(r.saved);
    // The number change travels with the writes; a photo stored under the new
    // number adds the exchange of its contents.
    EXPECT_EQ(shell::OSERVER().exchangeCount(), shared ? 4u : 3u);
    EXPECT_EQ(r.student.value(QStringLiteral("codigo")).toString(), to);
    EXPECT_EQ(r.student.value(QStringLiteral("nombre")).toString(), QStringLiteral("ROMERO ACOSTA, PILAR"));
    const QStringList after = numberRows(db(), kRomero, to);
    ASSERT_EQ(after.size(), before.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
      SCOPED_TRACE(before[i].toStdString());
      const QStringList b = before[i].split(u' '), a = after[i].split(u' ');
      const QStringList was = b.last().split(u'/'), now = a.last().split(u'/');
      const bool moved = b[0] != u"fotos" && b[1] == u"0087" && b[0] != u"prece" && b[0] != u"alumnos";
      if (moved)
        EXPECT_EQ(now, (QStringList{QStringLiteral("0"), QString::number(was[0].toInt() + was[1].toInt())}));
      else if (b[0] == u"fotos" && !shared)
        EXPECT_EQ(now, (QStringList{QStringLiteral("0"), QString::number(was[0].toInt() + was[1].toInt())}));
      else if (b[0] == u"fotos")  // the old number's photos stay; the form's photo goes under the new one
        EXPECT_EQ(now, (QStringList{was[0], QString::number(was[1].toInt() + 1)}));
      else if (b[0] == u"alumnos" && b[1] == u"0087")  // the student's own row
        EXPECT_EQ(now, (QStringList{QString::number(was[0].toInt() - 1), QString::number(was[1].toInt() + 1)}));
      else
        EXPECT_EQ(now, was);
    }
  }
}

// A number change onto a number whose own rows would collide with the
// moved ones in a table of one row per student (inicobs) or per subject and
// year (informe_pedagogico) is refused with its reason; nothing is written.
TEST_F(Save, ANumberChangeOntoANumberWithItsOwnRecordsIsRefused) {
  const QString to = QStringLiteral("45999999");
  const QString year = QString::number(year0087());
  db().exec(u"INSERT INTO inicobs (colegio,codigo,obs_1) VALUES ('0001','" + to + u"','OTRA ESCUELA')");
  db().exec(u"INSERT INTO informe_pedagogico (colegio,codigo,c_lectivo,materia,t_1) VALUES ('0087','" + kRomero +
            u"'," + year + u",'L101','DE ROMERO'),('0087','" + to + u"'," + QString::number(year0087() - 1) +
            u",'L101','OTRO AÑO')");
  const QString refused =
      u"El Número de Documento 45.999.999 ya tiene registros propios en el Establecimiento (observaciones iniciales o "
      u"informes pedagógicos) que coinciden con los del alumno, no puede cambiarse a ese número..."_s;
  struct Case {
    const char* name;
    QString seed;  // the new number's own row
    bool refusedHere;
  } cases[] = {
      {"rows of another school and of another year collide with nothing", QString(), false},
      {"an inicobs row of the new number", u"INSERT INTO inicobs (colegio,codigo,obs_1) VALUES ('0087','" + to + u"','HUÉRFANA'),('0087','" + kRomero + u"','DE ROMERO')", true},
      {"an informe_pedagogico row of the same subject and year",
       u"INSERT INTO informe_pedagogico (colegio,codigo,c_lectivo,materia,t_1) VALUES ('0087','" + to + u"'," + year +
           u",'L101','HUÉRFANO')",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.seed.isEmpty()) db().exec(c.seed);
    auto o = open(2, QStringLiteral("0201M0003M00"), kRomero);
    o->f().document = to.toLongLong();
    o->f().cuil = CALCULACUIL(to, QStringLiteral("F"));
    const auto before = rows(QStringLiteral("SELECT colegio,codigo FROM inicobs UNION ALL SELECT colegio,codigo FROM "
                                            "informe_pedagogico UNION ALL SELECT colegio,codigo FROM alumnos"));
    ScriptedUser user;
    if (c.refusedHere) {
      user.expectBox({.kind = Box::Stop, .text = refused, .caption = QStringLiteral("Atención")});
      const SaveResult r = ALUMNOS_G(shell::OSERVER(), o->ctx(), o->f(), o->stored);
      EXPECT_FALSE(r.saved);
      EXPECT_EQ(r.failure.page, 1);
      EXPECT_EQ(r.failure.slot, 3);
      EXPECT_EQ(rows(QStringLiteral("SELECT colegio,codigo FROM inicobs UNION ALL SELECT colegio,codigo FROM "
                                    "informe_pedagogico UNION ALL SELECT colegio,codigo FROM alumnos")),
                before);
      db().exec(u"DELETE FROM inicobs WHERE codigo='" + to + u"' AND colegio='0087'");
      db().exec(u"DELETE FROM informe_pedagogico WHERE codigo='" + to + u"' AND colegio='0087' AND c_lectivo=" + year);
    } else {
      user.expectBox({.kind = Box::YesNo, .text = kModify, .answer = Answer::Yes});
      ASSERT_TRUE(ALUMNOS_G(shell::OSERVER(), o->ctx(), o->f(), o->stored).saved);
      EXPECT_EQ(db().scalar(u"SELECT COUNT(*) FROM informe_pedagogico WHERE colegio='0087' AND codigo='" + to + u'\''), 2);
      // Back to the first number for the next case.
      auto back = open(2, QStringLiteral("0201M0003M00"), to);
      back->f().document = kRomero.toLongLong();
      back->f().cuil = CALCULACUIL(kRomero, QStringLiteral("F"));
      user.expectBox({.kind = Box::YesNo, .text = kModify, .answer = Answer::Yes});
      ASSERT_TRUE(ALUMNOS_G(shell::OSERVER(), back->ctx(), back->f(), back->stored).saved);
    }
  }
}

// A chosen photo that can no longer be read whole fails the save: no photo
// of no bytes is stored in place of the student's.
TEST_F(Save, APhotoThatCannotBeReadWholeStoresNothing) {
  auto o = open(2, QStringLiteral("0201M0003M00"), kRomero);
  o->f().cuil = CALCULACUIL(kRomero, QStringLiteral("F"));
  o->f().photo = QStringLiteral("/proc/self/mem");  // opens, then every read fails
  const auto before = rows(u"SELECT HEX(fotografia) FROM fotos WHERE codigo='" + kRomero + u'\'');
  ScriptedUser user;
  user.expectBox({.kind = Box::YesNo, .text = kModify, .answer = Answer::Yes});
  user.expectBox({.kind = Box::Stop, .text = shell::saveFailedText()});
  EXPECT_FALSE(ALUMNOS_G(shell::OSERVER(), o->ctx(), o->f(), o->stored).saved);
  EXPECT_EQ(rows(u"SELECT HEX(fotografia) FROM fotos WHERE codigo='" + kRomero + u'\''), before);
}

// Fault injection: every statement of an add, of two number changes and of a
// modify, the checks' reads included, fails, drops and loses its answer in
// turn on the connection's own error handler; a save that failed leaves the
// tables and the form's values as they were and the user sees one message.
TEST_F(Save, EveryStatementOfAnAddANumberChangeAndAModifyFailsDropsAndLosesItsAnswer) {
  const QString to = QStringLiteral("45999999");
  std::unique_ptr<OpenForm> form;
  // 0: an add; 1: a number change; 2: a modify that replaces the photo, changes the vaccines and a
  // document and moves a subject from one year to another; 3: a number change with a photo chosen
  // onto a number whose photo another school's student holds.
  auto rebuild = [&](int kind) {
    const bool numberChange = kind == 1 || kind == 3;
    db().reset();
    db().loadScript(QStringLiteral(QUELVAR_SOURCE_DIR "/db/demo.sql"));
    if (kind == 1) seedNumber(db(), kRomero);
    if (kind == 3) {
      db().exec(u"INSERT INTO alumnos (colegio,codigo,nombre) VALUES ('0001','" + to + u"','OTRA, ALUMNA')");
      db().exec(u"INSERT INTO fotos (codigo,fotografia) VALUES ('" + to + u"',X'0A0B0C')");
    }
    // The client's own connection and error handler: every box counts.
    shell::state().OSERVER = shell::CONNECTTO(db().params());
    ASSERT_TRUE(shell::connected());
    prepare();
    if (numberChange) {
      form = open(2, QStringLiteral("0201M0003M00"), kRomero);
      form->f().document = to.toLongLong();
      form->f().cuil = CALCULACUIL(to, QStringLiteral("F"));
      if (kind == 3) form->f().photo = photoFile_;
    } else if (kind == 2) {
      form = open(2, QStringLiteral("0201M0003M00"), kRomero);
      Ficha& f = form->f();
      f.photo = photoFile_;
      f.vaccines = {QStringLiteral("BCG")};
      if (!noDocuments(f.documents)) f.documents[0].description = QStringLiteral("PASE FIRMADO");
      for (Subject& s : f.subjects)
        if (s.subjectCode() == u"102") s.taken = !s.taken;
    } else {
      form = newStudent();
    }
  };
  auto state = [&](int kind) {
    std::vector<QStringList> out;
    if (kind == 1) out.push_back(numberRows(db(), kRomero, to));
    for (const char* table : {"alumnos", "niveles", "novealu", "vacalu", "deu_soc", "fotos", "documentacion", "anali_ca",
                              "anali_cu", "anali_no", "medio"})
      out.push_back(db().rows(u"CHECKSUM TABLE " + QString::fromLatin1(table)).at(0));
    out.push_back({db().text(QStringLiteral("SELECT legajo FROM niveles WHERE colegio='0087'")),
                   QString::number(form->f().document), form->f().surname, form->f().photo,
                   form->f().vaccines.join(u','), QString::number(form->f().documents.size())});
    return out;
  };
  for (int kind : {0, 1, 2, 3}) {
    const char* names[] = {"add", "number change", "modify", "number change onto another school's photo"};
    testsupport::SaveCase c{names[kind],
                            [&, kind] { rebuild(kind); },
                            []() -> kit::db::Server& { return shell::OSERVER(); },
                            [&] {
                              // The questions answered "Si" without a box: the one box is the failure's.
                              CheckHooks hooks = checkHooks(shell::OSERVER(), form->ctx());
                              hooks.ask = [](const QString&) { return true; };
                              return ALUMNOS_G(shell::OSERVER(), form->ctx(), form->f(), form->stored, hooks).saved;
                            },
                            [&, kind] { return state(kind); },
                            shell::saveFailedText()};
    if (kind == 3)
      c.saved = [&] {
        // The number's photo is the one it had; hers stays under her old number.
        EXPECT_EQ(rows(u"SELECT HEX(fotografia) FROM fotos WHERE codigo='" + to + u'\''),
                  std::vector<QStringList>{{QStringLiteral("0A0B0C")}});
        EXPECT_EQ(db().scalar(u"SELECT COUNT(*) FROM fotos WHERE codigo='" + kRomero + u'\''), 1);
      };
    if (kind == 2)
      c.saved = [&] {
        // The modify did write: the new vaccines and the new photo.
        EXPECT_EQ(rows(u"SELECT identi FROM vacalu WHERE codigo='" + kRomero + u'\''),
                  std::vector<QStringList>{{QStringLiteral("BCG")}});
        EXPECT_EQ(db().scalar(u"SELECT COUNT(*) FROM fotos WHERE codigo='" + kRomero + u'\''), 1);
      };
    testsupport::everyStatementFailsAndDrops(c);
    testsupport::everyAnswerLost(c);
  }
}
}  // namespace
