// What the student screens read from the demo schools.
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <gtest/gtest.h>

#include "fixture.h"
#include "kit/db/contents.h"
#include "kit/os/process.h"
#include "kit/zip/zip.h"
#include "shell/state.h"
#include "students/students.h"

using namespace students;

namespace {

// Adds nothing to DemoTest; it gives these tests their own fixture name.
class Reads : public studenttest::DemoTest {};

// Collects the students' names in the order read.
QStringList namesOf(const std::vector<StudentLine>& lines) {
  QStringList n;
  for (const StudentLine& l : lines) n << l.name;
  return n;
}

TEST_F(Reads, CoursesOfThePreceptorAndTheirStudents) {
  const auto courses = readCourseLines(shell::OSERVER(), studenttest::kPreceptor);
  QStringList keys;
  // Keys are joined as school "/" course key so that schools and courses show in one list.
  for (const CourseLine& c : courses) keys << c.school + u'/' + c.key;
  // Levels I and P of 0001; every level of 0087; by school and course.
  EXPECT_EQ(keys, (QStringList{QStringLiteral("0001/0301M0002P00"), QStringLiteral("0001/0302T0002P00"),
                               QStringLiteral("0001/0401M0001I00"), QStringLiteral("0001/0401M0002P00"),
                               QStringLiteral("0001/0501M0001I00"),
                               QStringLiteral("0087/0101M0003M00"), QStringLiteral("0087/0201M0003M00")}));
  // The label is built from key 0301M0002P00 as year "03º", division "01", then "M-" and modality
  // "0002".
  EXPECT_EQ(courses[0].label, QStringLiteral("03º 01 M-0002"));
  EXPECT_EQ(courses[0].schoolName, QStringLiteral("INSTITUTO GENERAL SAN MARTÍN"));
  EXPECT_EQ(courses[0].schoolYear, 2026);
  EXPECT_EQ(courses[0].firstMonth, 3);
  EXPECT_EQ(courses[0].city, QStringLiteral("50000"));
  EXPECT_TRUE(courses[0].hasParameters);
  // The secondary teacher looks after no course of level I or P.
  EXPECT_TRUE(readCourseLines(shell::OSERVER(), QStringLiteral("23444555")).empty());

  kit::db::Server& server = shell::OSERVER();
  // Resetting first makes the count below cover only readStudents.
  server.resetStatementCount();
  const auto third = readStudents(server, QStringLiteral("0001"), QStringLiteral("0301M0002P00"), QDate(2026, 6, 15), 2026);
  // The whole course, with its novelties and last year's results, comes in three statements.
  EXPECT_EQ(server.statementCount(), 3u);
  // Level P lists girls first ("F").
  EXPECT_EQ(namesOf(third), (QStringList{QStringLiteral("HERRERA, CATALINA"), QStringLiteral("JUÁREZ, EMMA"),
                                         QStringLiteral("NAVARRO, AYELÉN"), QStringLiteral("PEREYRA, MILAGROS"),
                                         QStringLiteral("IBÁÑEZ, THIAGO"), QStringLiteral("ORTIZ, BAUTISTA")}));
  const StudentLine& navarro = third[2];
  // The fields come formatted for the screen: the document with thousands dots, the file number
  // right-aligned to five characters and the age to four.
  EXPECT_EQ(navarro.number, QStringLiteral("03"));
  EXPECT_EQ(navarro.document, QStringLiteral("55.433.107"));
  EXPECT_EQ(navarro.enrolment, QStringLiteral("2026P101"));
  EXPECT_EQ(navarro.fileNumber, QStringLiteral(" 2101"));
  EXPECT_EQ(navarro.birth, QStringLiteral("23-04-2018"));
  // Born 23-04-2018 and read on 15-06-2026, she is 8.
  EXPECT_EQ(navarro.age, QStringLiteral("  8 "));
  EXPECT_EQ(navarro.course, QStringLiteral("03º '01' M 0002"));
  EXPECT_EQ(navarro.status, QStringLiteral("INSCRIP.-LIB.xFALT.-02-06-2026"));
  // The last year's result is padded to 15 characters ("PROMOVIDO" and six blanks).
  EXPECT_EQ(navarro.lastYear, QStringLiteral("PROMOVIDO      "));
  EXPECT_EQ(navarro.situation, u'1');
  EXPECT_EQ(third[0].status.trimmed(), QStringLiteral("INSCRIP.-CURSANDO"));
  EXPECT_EQ(third[0].lastYear.trimmed(), QStringLiteral("PROMOVIDO"));

  // Level M of 0001 lists by name ("A"); the statements stay three whatever the size.
  db().exec(QStringLiteral("INSERT INTO novealu (colegio,codigo,tipo,fecha,libre) SELECT colegio,codigo,'L','2026-05-04',1 "
                           "FROM alumnos WHERE colegio='0001' AND clave='0401M0001I00'"));
  server.resetStatementCount();
  const auto kinder = readStudents(server, QStringLiteral("0001"), QStringLiteral("0401M0001I00"), QDate(2026, 6, 15), 2026);
  EXPECT_EQ(server.statementCount(), 3u);
  EXPECT_EQ(kinder.size(), 3u);
  // A libre novelty shows only with a situation in position 3.
  EXPECT_EQ(kinder[0].status.trimmed(), QStringLiteral("INSCRIP.-CURSANDO"));
}

TEST_F(Reads, NumberChecksWhenAdding) {
  kit::db::Server& server = shell::OSERVER();
  const QString s = QStringLiteral("0001");
  // An empty number (0) and a number no student holds are both accepted.
  EXPECT_EQ(checkNumber(server, s, 0).outcome, NumberCheck::Outcome::Accept);
  EXPECT_EQ(checkNumber(server, s, 12345).outcome, NumberCheck::Outcome::Accept);
  // A number held in the same school is refused and gives the holder's name for the message.
  NumberCheck own = checkNumber(server, s, 55433107);
  EXPECT_EQ(own.outcome, NumberCheck::Outcome::Refuse);
  EXPECT_EQ(own.name, QStringLiteral("NAVARRO, AYELÉN"));
  NumberCheck other = checkNumber(server, s, 49301552);
  // A number held only in another school offers a copy and returns that school's record in found.
  EXPECT_EQ(other.outcome, NumberCheck::Outcome::OfferCopy);
  EXPECT_EQ(other.found.value(QStringLiteral("colegio")).toString(), QStringLiteral("0087"));
  EXPECT_EQ(other.found.value(QStringLiteral("sft_apell")).toString(), QStringLiteral("ROMERO"));
  // Known in both schools: the school's own row decides.
  db().exec(QStringLiteral("INSERT INTO alumnos (colegio,codigo,nombre) VALUES ('0087','55433107','OTRA')"));
  EXPECT_EQ(checkNumber(server, s, 55433107).outcome, NumberCheck::Outcome::Refuse);
  // The message joins the number and the holder's name, with a CR LF line break.
  EXPECT_EQ(duplicateNumberText(QStringLiteral("55433107"), own.name),
            QStringLiteral("El Documento Nº 55433107 ya está registrado en la Base de Datos,\r\ncorresponde a: "
                           "NAVARRO, AYELÉN, es imposible volver a darlo de alta..."));

  // Gives the sql_rowid of a 0001 student by document number, for use as the row being modified.
  auto rowOf = [&](const char* code) {
    return db().scalar(u"SELECT sql_rowid FROM alumnos WHERE colegio='0001' AND codigo='" + QString::fromLatin1(code) +
                       u'\'');
  };
  // Each case passes number, mode, row modified and expected holder. Mode 1 adds a student and
  // mode 2 modifies one. An empty holder means the file number is free.
  struct Case {
    int number;
    int mode;
    qlonglong student;  // the row modified
    QString holder;
  } cases[] = {
      {2101, 1, 0, QStringLiteral("NAVARRO, AYELÉN")},
      {2101, 2, rowOf("55433107"), QString()},  // the student's own number, whatever number the form shows
      {2101, 2, rowOf("55448261"), QStringLiteral("NAVARRO, AYELÉN")},
      {0, 1, 0, QString()},
      {3001, 1, 0, QString()},  // a number of another level
  };
  for (const Case& c : cases) {
    // Labels any failure with the file number of the case.
    SCOPED_TRACE(c.number);
    EXPECT_EQ(fileNumberHolder(server, s, u'P', c.number, c.mode, c.student), c.holder);
  }
}

TEST_F(Reads, StoredPhotoGoesToAPrivateFileAndBadArchivesAreMarked) {
  kit::db::Server& server = shell::OSERVER();
  QStringList files;
  // readFiles appends each photo file it writes to files, which is how the caller later deletes
  // them.
  const StudentFiles stored = readFiles(server, QStringLiteral("0001"), QStringLiteral("55459320"), files);
  const PhotoRead& photo = stored.photo;
  ASSERT_FALSE(photo.path.isEmpty());
  EXPECT_FALSE(photo.unreadable);
  EXPECT_EQ(files, QStringList{photo.path});
  // The photo goes into the system temp folder.
  EXPECT_EQ(QFileInfo(photo.path).absolutePath(), QFileInfo(kit::os::tempFolder()).absoluteFilePath());
  EXPECT_FALSE(QImage(photo.path).isNull());
  ASSERT_EQ(stored.documents.size(), 1u);
  EXPECT_EQ(stored.documents[0].description, QStringLiteral("CONSTANCIA DE ALUMNO REGULAR"));
  // Each document keeps its archive as stored, and its first entry can be unpacked.
  EXPECT_EQ(kit::zip::unpackFirst(stored.documents[0].archive).name, QStringLiteral("CONSTANCIA.TXT"));
  EXPECT_GT(stored.documents[0].rowId, 0);
  // A second read gets a file of its own.
  const PhotoRead again = readFiles(server, QStringLiteral("0001"), QStringLiteral("55459320"), files).photo;
  // Each read writes a fresh file, so two open forms do not share one photo file.
  EXPECT_NE(again.path, photo.path);
  // The test deletes every file collected so far.
  for (const QString& f : files) QFile::remove(f);

  // Two more photos. The first blob cannot be read as an image archive, and the second holds
  // nothing to show.
  db().exec(QStringLiteral("INSERT INTO fotos (codigo,fotografia) VALUES ('00000001',X'504B0304DEADBEEF'),"
                           "('00000002',X'504B0506000000000000000000000000000000000000')"));
  files.clear();
  const PhotoRead bad = readFiles(server, QStringLiteral("0001"), QStringLiteral("00000001"), files).photo;
  // An unreadable blob is flagged and writes no file.
  EXPECT_TRUE(bad.unreadable);
  EXPECT_TRUE(bad.path.isEmpty());
  const PhotoRead empty = readFiles(server, QStringLiteral("0001"), QStringLiteral("00000002"), files).photo;
  // An archive with nothing in it is not flagged, and there is still no photo.
  EXPECT_FALSE(empty.unreadable);
  EXPECT_TRUE(empty.path.isEmpty());
  // Neither bad photo wrote a temp file.
  EXPECT_TRUE(files.isEmpty());
  // The first row by sql_rowid wins.
  db().exec(QStringLiteral("INSERT INTO fotos (codigo,fotografia) VALUES ('00000001',X'00')"));
  EXPECT_TRUE(readFiles(server, QStringLiteral("0001"), QStringLiteral("00000001"), files).photo.unreadable);

  const StudentFiles none = readFiles(server, QStringLiteral("0001"), QStringLiteral("55433107"), files);
  // A student without documents gives a list for which noDocuments holds.
  EXPECT_TRUE(noDocuments(none.documents));
  EXPECT_TRUE(none.photo.path.isEmpty());
  EXPECT_FALSE(none.photo.unreadable);
  EXPECT_EQ(readVaccines(server, QStringLiteral("0001"), QStringLiteral("55459320")),
            (QStringList{QStringLiteral("BCG"), QStringLiteral("SRP")}));
}

// The form of a student with a photo, documents and vaccines opens in three
// exchanges with the school's catalogues, however many documents there are:
// what does not depend on the student, what does, and the photo with the
// documents (their contents as binary values).
TEST_F(Reads, TheFormOpensInThreeExchangesWhateverTheStudentHolds) {
  kit::db::Server& server = shell::OSERVER();
  CourseLine line;
  // Takes the course line the screens would pass for the third-year level P course of school 0001.
  for (const CourseLine& l : readCourseLines(server, studenttest::kPreceptor))
    if (l.school == u"0001" && l.key == u"0301M0002P00") line = l;
  ASSERT_FALSE(line.key.isEmpty());
  const qlonglong id = db().scalar(QStringLiteral("SELECT sql_rowid FROM alumnos WHERE colegio='0001' AND codigo='55459320'"));
  // Its size of three content blocks sets the length of the first extra archive, so that one
  // archive spans several blocks.
  QByteArray large(3 * kit::db::kContentBlock, Qt::Uninitialized);
  for (qsizetype i = 0; i < large.size(); ++i) large[i] = char(i * 7);
  std::vector<quint64> statements;
  // The first pass reads the student as stored. The second adds four documents, one large and
  // three of ten bytes.
  for (int extra : {0, 4}) {
    SCOPED_TRACE(extra);
    for (int n = 0; n < extra; ++n)
      db().exec(QStringLiteral("INSERT INTO documentacion (colegio,codigo,documentacion,nombrearchivo,archivo) VALUES "
                               "('0001','55459320','HOJA %1','hoja%1.pdf',REPEAT('x',%2))")
                    .arg(n)
                    .arg(n == 0 ? large.size() : 10));
    // Both counters are taken after the inserts, so they cover only readForm.
    const quint64 exchanges = server.exchangeCount(), before = server.statementCount();
    FormData d;
    // The arguments include the mode (2), the student's row id, the course line and the working
    // date. FormData receives the record, catalogues, course list and temp files.
    ASSERT_EQ(readForm(server, 2, true, id, line, QDate(2026, 6, 15), d), FormOpening::Opened);
    // The count of exchanges holds at three whether the student has one document or five.
    EXPECT_EQ(server.exchangeCount() - exchanges, 3u);
    statements.push_back(server.statementCount() - before);
    EXPECT_EQ(d.ficha.surname, QStringLiteral("PEREYRA"));
    EXPECT_EQ(d.ficha.vaccines, (QStringList{QStringLiteral("BCG"), QStringLiteral("SRP")}));
    EXPECT_FALSE(QImage(d.ficha.photo).isNull());
    EXPECT_EQ(d.tempFiles, QStringList{d.ficha.photo});
    ASSERT_EQ(d.ficha.documents.size(), size_t(1 + extra));
    EXPECT_EQ(d.ficha.documents[0].description, QStringLiteral("CONSTANCIA DE ALUMNO REGULAR"));
    if (extra > 0) {
      // documents[1] is HOJA 0, the large archive, read back whole.
      EXPECT_EQ(d.ficha.documents[1].archive, QByteArray(large.size(), 'x'));
    }
    EXPECT_GT(d.cat.localities.size(), 1u) << "the catalogues came with the first exchange";
    EXPECT_EQ(d.courses.size(), 2u) << "the course list: its empty entry and the student's course";
    // The photo file is removed in each pass.
    for (const QString& f : d.tempFiles) QFile::remove(f);
  }
  // The statement count also stays the same for one document and for five.
  EXPECT_EQ(statements[0], statements[1]);
}

TEST_F(Reads, CataloguesWithTheirEmptyEntries) {
  // The level record of level M of school 0087 supplies the list of levels.
  const kit::db::Record level = readLevel(shell::OSERVER(), QStringLiteral("0087"), u'M');
  const Catalogues c = readCatalogues(shell::OSERVER(), QStringLiteral("0087"));
  const auto levels = levelsOf(level);
  ASSERT_EQ(c.localities.size(), 6u);
  // Index 0 of the lists is the empty entry, so six localities are five real ones plus the blank.
  EXPECT_TRUE(c.localities[0].code.isEmpty());
  EXPECT_EQ(c.localities[1].label, QStringLiteral("CÓRDOBA (5000) CÓRDOBA"));
  // region() joins province, department and country with dashes.
  EXPECT_EQ(c.localities[5].region(), QStringLiteral("CÓRDOBA-GENERAL SAN MARTÍN-ARGENTINA"));
  EXPECT_EQ(c.occupations.size(), 3u);  // the school's own
  EXPECT_EQ(c.documentTypes.size(), 6u);
  ASSERT_EQ(levels.size(), 2u);
  // Index 1 is the school's level M, after the empty entry.
  EXPECT_EQ(levels[1].code, QStringLiteral("M"));
  EXPECT_EQ(c.vaccines.size(), 5u);
  const Catalogues c1 = readCatalogues(shell::OSERVER(), QStringLiteral("0001"));
  ASSERT_EQ(c1.categories.size(), 4u);
  // A category's label is its description, a dash, then "$ " and the amount with two decimals.
  EXPECT_EQ(c1.categories[3].label, QStringLiteral("CUOTA MENSUAL HERMANOS-$ 38000.00"));
  EXPECT_EQ(c1.collectors[1].code, QStringLiteral("2"));  // by name: DÉBITO AUTOMÁTICO first
}

TEST_F(Reads, PlansAndSubjectsOfTheSecondSchool) {
  kit::db::Server& server = shell::OSERVER();
  const QString s = QStringLiteral("0087");
  const int year = year0087();
  // The second-year plan of modality 0003 has alternatives and the first-year plan has none. The
  // third argument set to false still finds them for the second year.
  EXPECT_TRUE(BUSCALTERN(server, s, QStringLiteral("0087020003M0000")));
  EXPECT_FALSE(BUSCALTERN(server, s, QStringLiteral("0087010003M0000")));
  EXPECT_TRUE(BUSCALTERN(server, s, QStringLiteral("0087020003M0000"), false));

  const CourseKey key(QStringLiteral("0201M0003M00"));
  server.resetStatementCount();
  // The plan data for ROMERO in course 0201M0003M00 comes in four statements.
  const PlanData data = readPlanData(server, s, key, 1, QStringLiteral("49301552"), year, true);
  EXPECT_EQ(server.statementCount(), 4u);
  SubjectContext ctx;
  ctx.mode = 2;
  ctx.course = key;
  PlanLists lists;
  SubjectList subjects;
  // RECARGUEITOR_1 fills both the per-year plan lists and the subject list from the data read,
  // under the given context.
  RECARGUEITOR_1(data, ctx, lists, subjects);
  ASSERT_EQ(lists[0].plans.size(), 2u);
  // Of the two first-year plans, the one of the course's modality 0003 is selected.
  EXPECT_EQ(lists[0].selectedCode(), QStringLiteral("0087010003M0000"));
  EXPECT_EQ(lists[1].plans.size(), 1u);
  ASSERT_EQ(subjects.size(), 8u);  // 3 of first year, 4 + the added ÉTICA of second
  EXPECT_EQ(subjects[7].name, QStringLiteral("ÉTICA Y CIUDADANÍA"));
  int taken = 0;
  for (const Subject& sub : subjects) taken += sub.taken;
  EXPECT_EQ(taken, 4);  // ROMERO's grade rows of the year
  // The third subject's grading form comes from ROMERO's grade row.
  EXPECT_EQ(subjects[2].numolet, QStringLiteral("L"));

  // Enrolment's list of the same student and plan: situation 2.
  const SubjectList enrol = RECARGUEITOR_2(server, s, year, QStringLiteral("49301552"), Cursado(QStringLiteral("00 ")), key,
                                           PlanCode(QStringLiteral("0087020003M0000")), true);
  // The four second-year subjects of the plan come first, then the alternative.
  ASSERT_EQ(enrol.size(), 5u);
  EXPECT_EQ(enrol[4].name, QStringLiteral("RELIGIÓN"));  // the alternative
  EXPECT_FALSE(enrol[4].taken);
  EXPECT_TRUE(enrol[0].taken);
  // A taken subject carries the id of the grade row it came from.
  EXPECT_GT(enrol[0].gradeRowId, 0);
}

}  // namespace
