/*
 * Checks the libre rules against a seeded database: LIBRES_0 reads the student's newest novelty,
 * DEVLIBNOV counts later novelties that keep a libre write out, examGateText and CTROLANOTA refuse
 * libre while exam business is pending, and writeLibre writes the novelty, the status, the fees
 * and the grade rows. LibreTest builds the inputs: a student record read back from the table, a
 * level record made in memory, and a LibreWrite dated 15 June 2026. LibreWriteTest seeds two
 * schools that share one document number, so each check can also see that the other school's rows
 * and other years' rows stay as they were.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "attendance/libre.h"
#include "database.h"
#include "scripted_user.h"

using namespace attendance;
using namespace Qt::StringLiterals;
using testsupport::DbTest;

namespace {

// The document number used by every row these tests insert; the exam cases spell it out inline as
// well.
const QString kStudent = u"30111222"_s;

class LibreTest : public DbTest {
 protected:
  // Reads the student's `alumnos` row of the given school back through the server, so a LibreWrite
  // built afterwards carries what the table holds at that moment, including any update a test made
  // first.
  kit::db::Record student(const QString& school = u"0007"_s) {
    auto q = server().query(u"SELECT * FROM alumnos WHERE colegio='" + school + u"' and codigo='" + kStudent + u"'");
    return q->record();
  }
  // Built in memory rather than read from `niveles`: the level letter and a start of 1 March 2026,
  // the same start date the later-novelty cases pass to DEVLIBNOV.
  kit::db::Record level(const QString& letter = u"M"_s) {
    return kit::db::Record::make({{u"codigo"_s, letter}, {u"inicio"_s, QDate(2026, 3, 1)}});
  }
  // A libre write at school 0007 for 2026 by user 20111222, dated 15 June 2026; `kind` is the
  // novelty type written (F unless given), and student() runs at call time, so updates made before
  // this call are seen.
  LibreWrite libre(const QString& letter = u"M"_s, QChar kind = u'F') {
    return LibreWrite{u"0007"_s, 2026, u"20111222"_s, student(), level(letter), QDate(2026, 6, 15), kind};
  }
  // `fecha` is spliced in as raw SQL, so callers pass a quoted date or NULL; `libre` goes in as 1
  // or 0.
  void novelty(const QString& school, const QString& tipo, const QString& fecha, bool libre) {
    db().exec(u"INSERT INTO novealu (colegio,codigo,tipo,fecha,libre) VALUES ('" + school + u"','" + kStudent +
              u"','" + tipo + u"'," + fecha + u',' + (libre ? u"1"_s : u"0"_s) + u')');
  }
};

// LIBRES_0 reports the newest novelty of the student at the given school: with none, `any` is
// false; the reason is the type's text joined to the date as dd-MM-yyyy.
TEST_F(LibreTest, TheLatestNoveltyDecides) {
  NoveltyStatus status;
  ASSERT_TRUE(LIBRES_0(server(), u"0007"_s, kStudent, status));
  EXPECT_FALSE(status.any);
  novelty(u"0007"_s, u"F"_s, u"'2026-05-10'"_s, true);
  ASSERT_TRUE(LIBRES_0(server(), u"0007"_s, kStudent, status));
  EXPECT_TRUE(status.libre);
  EXPECT_EQ(status.reason, u"LIBRE POR FALTAS-Fecha: 10-05-2026");
  novelty(u"0007"_s, u"I"_s, u"'2026-05-12'"_s, false);
  novelty(u"0008"_s, u"S"_s, u"'2026-06-12'"_s, true);
  ASSERT_TRUE(LIBRES_0(server(), u"0007"_s, kStudent, status));
  EXPECT_FALSE(status.libre) << "a later novelty that is not libre decides";
  EXPECT_EQ(status.fecha, QDate(2026, 5, 12));
  novelty(u"0007"_s, u"X"_s, u"'2026-05-12'"_s, true);
  ASSERT_TRUE(LIBRES_0(server(), u"0007"_s, kStudent, status));
  EXPECT_TRUE(status.libre) << "of one date the highest row decides";
  EXPECT_EQ(status.reason, u"PASE A OTRO COLEGIO-Fecha: 12-05-2026");

  // Every novelty type that has a text of its own, checked one by one through reasonText.
  const std::vector<std::pair<QString, QString>> reasons{
      {u"A"_s, u"LIBRE POR ABANDONO"_s}, {u"F"_s, u"LIBRE POR FALTAS"_s}, {u"S"_s, u"LIBRE POR SANCIONES"_s},
      {u"M"_s, u"FALLECIMIENTO"_s},      {u"D"_s, u"LIBRE POR CLAUSTRO DOCENTE"_s}, {u"K"_s, u"PASE A OTRO COLEGIO"_s}};
  for (const auto& [tipo, text] : reasons) EXPECT_EQ(reasonText(tipo), text);
}

// DEVLIBNOV counts novelties of the school that keep a libre write out: a libre row dated after
// the start, or a K or U row after it even when not libre. A row on the start day, another type
// that is not libre, another school's row and a row without a date are not counted.
TEST_F(LibreTest, LaterNoveltiesThatKeepTheWriteOut) {
  struct Case {
    const char* what;
    QString school, tipo, fecha;
    bool libre;
    bool found;
  };
  const std::vector<Case> cases{
      {"libre after the start", u"0007"_s, u"F"_s, u"'2026-04-01'"_s, true, true},
      {"libre on the start day", u"0007"_s, u"F"_s, u"'2026-03-01'"_s, true, false},
      {"K after the start", u"0007"_s, u"K"_s, u"'2026-04-01'"_s, false, true},
      {"U after the start", u"0007"_s, u"U"_s, u"'2026-04-01'"_s, false, true},
      {"another novelty", u"0007"_s, u"I"_s, u"'2026-04-01'"_s, false, false},
      {"another school", u"0008"_s, u"F"_s, u"'2026-04-01'"_s, true, false},
      {"no date", u"0007"_s, u"F"_s, u"NULL"_s, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from an empty table, so only its one row can be counted; only whether the
    // count is positive is checked.
    db().exec(u"DELETE FROM novealu"_s);
    novelty(c.school, c.tipo, c.fecha, c.libre);
    EXPECT_EQ(DEVLIBNOV(server(), u"0007"_s, kStudent, QDate(2026, 3, 1)) > 0, c.found);
  }
}

// examGateText gives the refusal for pending exam business at the school, or an empty string. A
// row with nroacta and denacta 0 that was not sat is a registration; a numbered record not sat is
// a record; a settled record is skipped, so the registration after it decides; rows with nroacta
// 9999 or denacta 99 give no text.
TEST_F(LibreTest, ExamBusinessThatRefusesLibre) {
  const QString registration =
      u"El Alumno registra inscripción para Examen al menos en una Materia\r\nDebe anular el Permiso antes de registrar la NOVEDAD!!"_s;
  const QString record =
      u"El Alumno está incluído al menos en algún Acta de Examen\r\nDebe registrar las notas de ésas actas antes de registrar la NOVEDAD!!"_s;
  struct Case {
    const char* what;
    QString rows;  // nroacta,denacta,rindio
    QString text;
  };
  const std::vector<Case> cases{
      {"none", QString(), QString()},
      {"a registration", u"(0,0,0)"_s, registration},
      {"a record", u"(15,3,0)"_s, record},
      {"a settled record, then a registration", u"(15,3,1),(0,0,0)"_s, registration},
      {"only 9999 and 99 rows", u"(9999,0,0),(0,99,0)"_s, QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    db().exec(u"DELETE FROM examenes"_s);
    if (!c.rows.isEmpty()) {
      QString rows = c.rows;
      // Prefixes every tuple with school 0007 and the student, turning the three listed columns
      // into whole rows.
      rows.replace(u"("_s, u"('0007','30111222',"_s);
      db().exec(u"INSERT INTO examenes (colegio,codigo,nroacta,denacta,rindio) VALUES " + rows);
    }
    // A pending registration at school 0008 is added in every case and must never change the
    // answer for 0007.
    db().exec(u"INSERT INTO examenes (colegio,codigo,nroacta,denacta,rindio) VALUES ('0008','30111222',0,0,0)"_s);
    EXPECT_EQ(examGateText(server(), u"0007"_s, kStudent), c.text);
    testsupport::ScriptedUser user;
    // CTROLANOTA shows the same text in a Stop box titled Atención and returns true exactly when
    // there is a text; only those cases script a box.
    if (!c.text.isEmpty()) user.expectBox({.kind = testsupport::Box::Stop, .text = c.text, .caption = u"Atención"_s});
    EXPECT_EQ(CTROLANOTA(server(), u"0007"_s, kStudent), !c.text.isEmpty());
  }
}

// Seeds the rows writeLibre touches at both schools, so each test sees what changes at 0007 in
// 2026 and what stays at 0008 or in earlier years.
class LibreWriteTest : public LibreTest {
 protected:
  void SetUp() override {
    LibreTest::SetUp();
    // One document number at two schools; grade rows of two years and one
    // already processed; a member's charges March-December, June paid, the
    // yearly fee, a payment, last year's charge and the other school's.
    db().exec(
        u"INSERT INTO alumnos (colegio,codigo,nombre,clave,cursado,asociado,fecing) VALUES"
        " ('0007','30111222','GOMEZ, ANA','0105 0001A M','0 ',1,'2026-03-01'),"
        " ('0008','30111222','GOMEZ, ANA','0105 0001A M','0  ',1,'2025-03-01');\n"
        "INSERT INTO medio (colegio,codigo,curso,materia,posicion,c_lectivo,definitiva,condicion,proceso) VALUES"
        " ('0007','30111222','0105 0001A M','L012',1,2026,7,'REG.',0),"
        " ('0007','30111222','0104 0001A M','L012',1,2025,8,'APR.',0),"
        " ('0007','30111222','0103 0001A M','L012',1,2024,9,'APR.',1),"
        " ('0008','30111222','0105 0001A M','L012',1,2026,6,'REG.',0);"_s);
    // Monthly charges (cuota 1) of 1500 from March to December, with a 1500 payment in June and
    // September and 0 in the other months; then month 99 at 9000, an August row of cuota 0, a 2025
    // charge and a 2026 charge of school 0008.
    QStringList fees;
    for (int mes = 3; mes <= 12; ++mes)
      fees << u"('0007','30111222',2026,%1,1,1500,%2)"_s.arg(mes).arg(mes == 6 || mes == 9 ? 1500 : 0);
    fees << u"('0007','30111222',2026,99,1,9000,0)"_s << u"('0007','30111222',2026,8,0,1500,0)"_s
         << u"('0007','30111222',2025,12,1,1200,0)"_s << u"('0008','30111222',2026,12,1,1500,0)"_s;
    db().exec(u"INSERT INTO deu_soc (colegio,codigo,ano,mes,cuota,importe,pago) VALUES " + fees.join(u','));
  }
  // Lists the matching `deu_soc` rows as `mes=importe` in month order, joined by spaces, so a
  // whole fee table compares as one string.
  QString fees(const QString& where) {
    QStringList out;
    for (const QStringList& r : db().rows(u"SELECT mes,importe FROM deu_soc WHERE " + where + u" ORDER BY mes"))
      out << r.join(u'=');
    return out.join(u' ');
  }
};

// A type A write dated 15 June: unpaid monthly charges from July on and month 99 drop to 0, while
// May and earlier, June and the paid September keep 1500. The 2026 grade row becomes LIB. and the
// 2025 one P.LIB., both with definitiva 0; the 2024 row, already processed, and school 0008's row
// stay.
TEST_F(LibreWriteTest, WritesTheNoveltyStatusFeesAndGradeRowsOfTheSchool) {
  // April and October: charges a cancellation took and that were given an
  // amount since (their `anulado` left over). The one set to 0 is not taken:
  // what it remembered goes with its amount; April, before the date, stays.
  db().exec(u"UPDATE deu_soc SET anulado=1200 WHERE colegio='0007' AND ano=2026 AND cuota=1 AND mes IN (4,10)"_s);
  ASSERT_EQ(writeLibre(server(), libre(u"M"_s, u'A')), LibreResult::Written);
  // IFNULL shows a cleared `anulado` as '-'.
  EXPECT_EQ(db().rows(u"SELECT mes,importe,IFNULL(anulado,'-') FROM deu_soc WHERE colegio='0007' AND ano=2026 AND "
                      u"cuota=1 AND mes IN (4,10) ORDER BY mes"_s),
            (std::vector<QStringList>{{u"4"_s, u"1500.00"_s, u"1200.00"_s}, {u"10"_s, u"0.00"_s, u"-"_s}}));
  EXPECT_EQ(db().rows(u"SELECT colegio,codigo,fecha,tipo,libre,curso,usuario_q FROM novealu"_s),
            (std::vector<QStringList>{{u"0007"_s, kStudent, u"2026-06-15"_s, u"A"_s, u"1"_s, u"NULL"_s,
                                       u"20111222"_s}}))
      << "the blank course is written as the kit writes blank texts";
  // Type A puts 2 in the third position; the 0008 status, already three characters long, is
  // checked next to stay as it was.
  EXPECT_EQ(db().text(u"SELECT CONCAT('[',cursado,']') FROM alumnos WHERE colegio='0007'"_s), u"[0 2]")
      << "a short status is padded to two first";
  EXPECT_EQ(db().text(u"SELECT fechabaja FROM alumnos WHERE colegio='0007'"_s), u"2026-06-15");
  EXPECT_EQ(db().text(u"SELECT CONCAT('[',cursado,']') FROM alumnos WHERE colegio='0008'"_s), u"[0  ]");
  EXPECT_EQ(fees(u"colegio='0007' and ano=2026 and cuota=1"_s),
            u"3=1500.00 4=1500.00 5=1500.00 6=1500.00 7=0.00 8=0.00 9=1500.00 10=0.00 11=0.00 12=0.00 99=0.00");
  // Rows of cuota 0, of 2025 and of school 0008 keep their amounts.
  EXPECT_EQ(fees(u"cuota=0 or ano=2025 or colegio='0008'"_s), u"8=1500.00 12=1200.00 12=1500.00");
  EXPECT_EQ(db().rows(u"SELECT colegio,c_lectivo,definitiva,condicion FROM medio ORDER BY colegio,c_lectivo"_s),
            (std::vector<QStringList>{{u"0007"_s, u"2024"_s, u"9.00"_s, u"APR."_s},
                                      {u"0007"_s, u"2025"_s, u"0.00"_s, u"P.LIB."_s},
                                      {u"0007"_s, u"2026"_s, u"0.00"_s, u"LIB."_s},
                                      {u"0008"_s, u"2026"_s, u"6.00"_s, u"REG."_s}}));
}

// With `asociado` 0 no fee drops to 0 and no `fechabaja` is set, yet the status is still written:
// a NULL status becomes two blanks followed by 3 for type S.
TEST_F(LibreWriteTest, ANonMemberKeepsFeesAndDateOfLeaving) {
  db().exec(u"UPDATE alumnos SET asociado=0, cursado=NULL"_s);
  ASSERT_EQ(writeLibre(server(), libre(u"T"_s, u'S')), LibreResult::Written);
  EXPECT_EQ(db().text(u"SELECT CONCAT('[',cursado,']') FROM alumnos WHERE colegio='0007'"_s), u"[  3]");
  EXPECT_EQ(db().scalar(u"SELECT COUNT(*) FROM alumnos WHERE fechabaja IS NOT NULL"_s), 0);
  EXPECT_EQ(db().scalar(u"SELECT COUNT(*) FROM deu_soc WHERE importe=0"_s), 0);
}

// A level letter X or a novelty type X gives Failed, and a K novelty after the level's start gives
// AlreadyLibre; in all three no novelty is added (only the test's own K row remains), `alumnos`
// stays row for row and no fee is zeroed.
TEST_F(LibreWriteTest, RefusedOrSkippedWritesChangeNothing) {
  const auto before = db().rows(u"SELECT * FROM alumnos ORDER BY sql_rowid"_s);
  EXPECT_EQ(writeLibre(server(), libre(u"X"_s)), LibreResult::Failed) << "no such level";
  EXPECT_EQ(writeLibre(server(), libre(u"M"_s, u'X')), LibreResult::Failed);
  novelty(u"0007"_s, u"K"_s, u"'2026-04-02'"_s, false);
  EXPECT_EQ(writeLibre(server(), libre()), LibreResult::AlreadyLibre);
  EXPECT_EQ(db().scalar(u"SELECT COUNT(*) FROM novealu"_s), 1);
  EXPECT_EQ(db().rows(u"SELECT * FROM alumnos ORDER BY sql_rowid"_s), before);
  EXPECT_EQ(db().scalar(u"SELECT COUNT(*) FROM deu_soc WHERE importe=0"_s), 0);
}

// Libre may be set at every level: each writes the grade rows of its own
// table (sanctions reach it at the primary level too).
TEST_F(LibreWriteTest, EveryLevelWritesItsOwnGradeTable) {
  // The P table's definitiva reads back as 0 rather than 0.00, so each level carries its own
  // expected text.
  for (const auto& [letter, table, definitiva] :
       std::vector<std::tuple<QString, QString, QString>>{{u"I"_s, u"inicial"_s, u"0.00"_s},
                                                          {u"P"_s, u"primario"_s, u"0"_s},
                                                          {u"T"_s, u"terciari"_s, u"0.00"_s}}) {
    SCOPED_TRACE(table.toStdString());
    // Clearing `novealu` is needed because the previous pass wrote a libre S novelty after the
    // level's start, which would turn this pass into AlreadyLibre; the status is reset so each
    // pass starts from '0  '.
    db().exec(u"DELETE FROM novealu;\nUPDATE alumnos SET cursado='0  ';\nINSERT INTO " + table +
              u" (colegio,codigo,curso,materia,posicion,c_lectivo,definitiva,condicion,proceso) VALUES"
              " ('0007','30111222','0105 0001A M','L012',1,2026,'8','REG.',0)");
    ASSERT_EQ(writeLibre(server(), libre(letter, u'S')), LibreResult::Written);
    EXPECT_EQ(db().rows(u"SELECT definitiva,condicion FROM " + table),
              (std::vector<QStringList>{{definitiva, u"LIB."_s}}));
    EXPECT_EQ(db().text(u"SELECT cursado FROM alumnos WHERE colegio='0007'"_s), u"0 3");
    EXPECT_EQ(db().text(u"SELECT tipo FROM novealu"_s), u"S");
  }
}

}  // namespace
