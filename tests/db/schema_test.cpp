// The central schema, the update database and the demo school, checked on the
// real server: keys, engine and collation, how the kit's writes land in the
// column types, and the codes the features look rows up by.

#include <QDate>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include "database.h"
#include "kit/db/server.h"

using testsupport::DbTest;

namespace {

// The schema script, run a second time by SchemaScriptCanRunAgainOverAnExistingDatabase, which
// compares the table set before and after.
const QString kSchema = QStringLiteral(QUELVAR_SOURCE_DIR "/db/schema.sql");
// The demo school, loaded only by DemoSchoolLoadsWithConsistentCodes; the other tests here work on
// the schema without it.
const QString kDemo = QStringLiteral(QUELVAR_SOURCE_DIR "/db/demo.sql");
// Creates the separate update database, which UpdateDatabaseHoldsThePublishedProgramFile makes
// under the name "upd" and connects to apart from the main one.
const QString kUpdateSchema = QStringLiteral(QUELVAR_SOURCE_DIR "/db/update-schema.sql");

// Turns the UTF-8 C strings of the tables below into QString, both for building queries and for
// naming a table in a failure.
QString str(const char* s) { return QString::fromUtf8(s); }

// Every table that a feature of the client reads or writes.
const char* const kTables[] = {
    "permiso", "semaforo_quelvar", "archivos", "grabaciones",
    "personal", "personal_aviso", "personal_colegio", "cargos", "cargosnd", "c_prece", "prece", "hs_profe",
    "planificaciones",
    "parametros", "niveles", "w_colegios", "cursos", "c_plan", "m_plan", "a_plan", "materias", "modali",
    "carreras", "turnos", "condi",
    "alumnos", "inicial", "primario", "medio", "terciari", "inicobs", "novealu", "ausentes", "sancion",
    "observaciones", "deu_soc", "examenes", "anali_no", "anali_ca", "anali_cu", "documentacion", "fotos",
    "vacalu", "aprendizajes", "aprendizajes_por_alumno", "informe_pedagogico", "hmatricu", "h_alumnos",
    "recibido", "prestamo", "ivaco", "notificaciones",
    "horario_examen", "turnexa", "actas", "e_sueldo", "c_sueldo", "codsuel", "condicio",
    "locali", "tipodocu", "ocupa", "sangre", "catego", "cobrador", "vacuna", "t_faltas",
};

// Tables whose rows the client updates or deletes one at a time, with the
// column that addresses the row.
const struct {
  // The table name, spliced into a query by arg() and shown by SCOPED_TRACE.
  const char* table;
  // The column expected to be the whole primary key, as a single auto_increment column.
  const char* key;
} kRowAddressed[] = {
    {"semaforo_quelvar", "sql_rowid"}, {"personal", "sql_rowid"}, {"personal_aviso", "sql_rowid"},
    {"planificaciones", "sql_rowid"}, {"niveles", "sql_rowid"}, {"alumnos", "sql_rowid"},
    {"inicial", "sql_rowid"}, {"primario", "sql_rowid"}, {"medio", "sql_rowid"}, {"terciari", "sql_rowid"},
    {"inicobs", "sql_rowid"}, {"novealu", "sql_rowid"}, {"ausentes", "sql_rowid"}, {"sancion", "sql_rowid"},
    {"observaciones", "sql_rowid"}, {"deu_soc", "sql_rowid"}, {"examenes", "sql_rowid"},
    {"anali_no", "sql_rowid"}, {"documentacion", "sql_rowid"}, {"fotos", "sql_rowid"}, {"vacalu", "sql_rowid"},
    {"informe_pedagogico", "sql_rowid"}, {"notificaciones", "sql_rowid"}, {"cargos", "sql_rowid"},
    {"cargosnd", "sql_rowid"}, {"turnexa", "sql_rowid"}, {"actas", "sql_rowid"}, {"e_sueldo", "sql_rowid"},
    {"aprendizajes", "id"}, {"aprendizajes_por_alumno", "id"},
};

// The grade table of each school level and the kind letter of its subjects.
const struct {
  // The level letter, which the checks compare with position 10 of a course key and position 11 of
  // a grade row's course.
  const char* level;
  const char* table;
  // Prefixed to the plan's three-character subject code to form the grade row's materia: 'I' for
  // the initial level and 'L' for the others, the same split as the IF on materias.decual in the
  // rules.
  const char* kind;
} kGradeTables[] = {{"I", "inicial", "I"}, {"P", "primario", "L"}, {"M", "medio", "L"}, {"T", "terciari", "L"}};

// The fixture adds two helpers to DbTest: one reads the table list, and one inserts through the
// kit and returns the row id.
class SchemaTest : public DbTest {
 protected:
  // Names of the tables in the connected database only, filtered by DATABASE(); a set, so
  // comparisons ignore order.
  QSet<QString> tables() {
    QSet<QString> out;
    for (const QStringList& r : db().rows(QStringLiteral(
             "SELECT table_name FROM information_schema.tables WHERE table_schema=DATABASE()")))
      out.insert(r[0]);
    return out;
  }
  // Inserts one row through the kit and returns its row id.
  quint64 insertRow(const QString& table, const QStringList& columns, const QVariantList& values) {
    // EXPECT rather than ASSERT, because the helper returns a value; a failed insert is reported
    // under the table's name and the caller goes on.
    EXPECT_TRUE(server().insert(table, columns, values)) << table.toStdString();
    return server().lastInsertId();
  }
};

// Checks that each name in kTables is present. Extra tables in the schema are allowed.
TEST_F(SchemaTest, EveryTableTheClientNamesExists) {
  const QSet<QString> have = tables();
  for (const char* t : kTables) EXPECT_TRUE(have.contains(str(t))) << "missing table " << t;
  EXPECT_FALSE(have.contains(QStringLiteral("processlist")));
}

// Unlike the previous test, this one checks every table in the database, not only those in
// kTables.
TEST_F(SchemaTest, EveryTableHasAPrimaryKeyAndIsInnoDbInSpanishLatin1) {
  const auto rows = db().rows(QStringLiteral(
      "SELECT t.table_name, t.engine, t.table_collation,"
      " (SELECT COUNT(*) FROM information_schema.table_constraints c WHERE c.table_schema=t.table_schema"
      "  AND c.table_name=t.table_name AND c.constraint_type='PRIMARY KEY')"
      " FROM information_schema.tables t WHERE t.table_schema=DATABASE()"));
  // Guards the loop below: with no rows it would check nothing and pass.
  ASSERT_GE(rows.size(), std::size(kTables));
  for (const QStringList& r : rows) {
    SCOPED_TRACE(r[0].toStdString());
    EXPECT_EQ(r[1], QStringLiteral("InnoDB"));
    EXPECT_EQ(r[2], QStringLiteral("latin1_spanish_ci"));
    // The subquery counts PRIMARY KEY constraints, which comes back as text; "0" means the table
    // has none.
    EXPECT_EQ(r[3], QStringLiteral("1")) << "no primary key";
  }
  // A column may not bring a character set of its own.
  for (const QStringList& r : db().rows(QStringLiteral(
           "SELECT table_name, column_name, collation_name FROM information_schema.columns"
           " WHERE table_schema=DATABASE() AND collation_name IS NOT NULL AND collation_name<>'latin1_spanish_ci'")))
    ADD_FAILURE() << r.join(u' ').toStdString();
}

// Each pair is checked separately: the primary key must have exactly one column, that column must
// be the named key, and it must be auto_increment.
TEST_F(SchemaTest, RowsAddressedOneByOneHaveAnAutoIncrementKeyOfTheirOwn) {
  for (const auto& [table, key] : kRowAddressed) {
    SCOPED_TRACE(table);
    const auto rows = db().rows(
        QStringLiteral("SELECT k.column_name, c.extra FROM information_schema.key_column_usage k"
                       " JOIN information_schema.columns c ON c.table_schema=k.table_schema"
                       "  AND c.table_name=k.table_name AND c.column_name=k.column_name"
                       " WHERE k.table_schema=DATABASE() AND k.table_name='%1' AND k.constraint_name='PRIMARY'")
            .arg(str(table)));
    // Two or more rows mean a composite key; zero rows mean no primary key at all.
    ASSERT_EQ(rows.size(), 1u) << "the primary key is not a single column";
    EXPECT_EQ(rows[0][0], str(key));
    // information_schema.columns.extra holds "auto_increment" for such a column.
    EXPECT_TRUE(rows[0][1].contains(QStringLiteral("auto_increment")));
  }
}

// Each case inserts colegio plus one column through the kit and reads that column back. By the
// expected values, observa loses its blanks at both ends, while rasgos_1pe keeps its six leading
// blanks.
TEST_F(SchemaTest, KitWritesLandInTheColumnsAsTheReadersExpect) {
  // Blank texts and empty dates become NULL; positional texts keep their
  // leading blanks (the grades of form U sit at fixed positions); numbers and
  // logicals start at 0.
  const struct {
    const char* table;
    const char* column;
    QVariant value;
    // Compared with what db().rows returns for the column, where a NULL shows as the text "NULL".
    QString expected;  // "NULL" for NULL
  } cases[] = {
      {"alumnos", "nombre", QStringLiteral("   "), QStringLiteral("NULL")},
      {"alumnos", "fechanaci", QDate(), QStringLiteral("NULL")},
      {"alumnos", "observa", QStringLiteral("  ALERGIA  "), QStringLiteral("ALERGIA")},
      {"informe_pedagogico", "t_1", QString(), QStringLiteral("NULL")},
      {"informe_pedagogico", "t_2", QStringLiteral(" \r\n "), QStringLiteral("NULL")},
      {"medio", "rasgos_1pe", QStringLiteral("      7.50 8.00"), QStringLiteral("      7.50 8.00")},
      {"medio", "rasgos_2", QStringLiteral("Aprendió a resolver ecuaciones.\r\n"),
       QStringLiteral("Aprendió a resolver ecuaciones.\r\n")},
  };
  // Reading back by sql_rowid relies on each table here having that column as its auto-increment
  // key, as kRowAddressed lists for alumnos, informe_pedagogico and medio.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.table) + "." + c.column);
    const quint64 id = insertRow(str(c.table), {QStringLiteral("colegio"), str(c.column)},
                                 {QStringLiteral("0001"), c.value});
    const auto rows = db().rows(QStringLiteral("SELECT %1 FROM %2 WHERE sql_rowid=%3")
                                    .arg(str(c.column), str(c.table))
                                    .arg(id));
    // One row confirms that the id from insertRow points at the inserted row before its value is
    // compared.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], c.expected);
  }

  // Only colegio and codigo are given. The expected values show the columns left out read back as
  // "0.00" for the two-decimal ones and "0" for the others.
  const quint64 id = insertRow(QStringLiteral("medio"), {QStringLiteral("colegio"), QStringLiteral("codigo")},
                               {QStringLiteral("0001"), QStringLiteral("50612384")});
  EXPECT_EQ(db().rows(QStringLiteral("SELECT e1_1, definitiva, aus_colo, proceso, posicion FROM medio"
                                     " WHERE sql_rowid=%1")
                          .arg(id))[0],
            (QStringList{QStringLiteral("0.00"), QStringLiteral("0.00"), QStringLiteral("0"), QStringLiteral("0"),
                         QStringLiteral("0")}));
}

// Both inserts go through plain SQL on purpose, since the kit trims what it writes. The brackets
// make any trailing blanks visible in the comparison.
TEST_F(SchemaTest, FixedWidthCodesKeepTheirTrailingBlanks) {
  // Written by the client's own statements, not through the kit.
  ASSERT_TRUE(server().execute(QStringLiteral(
      "INSERT INTO anali_no (colegio, condicion, fecha, numeros) VALUES ('0001', '______', '15-12-26', '  7.50   ')")));
  // The plan code has 15 characters with the level letter at position 11 (here 'M'), the shape the
  // demo rules check for c_plan codes. The area code 'C ' carries one trailing blank.
  ASSERT_TRUE(server().execute(
      QStringLiteral("INSERT INTO m_plan (colegio, codigo, materia, areacon) VALUES ('0001', '0001010003M0000', '201', 'C ')")));
  EXPECT_EQ(db().text(QStringLiteral("SELECT CONCAT('[', numeros, ']') FROM anali_no")), QStringLiteral("[  7.50   ]"));
  EXPECT_EQ(db().text(QStringLiteral("SELECT CONCAT('[', areacon, ']') FROM m_plan")), QStringLiteral("[C ]"));
}

// The script must load over its own tables and leave exactly the same set of table names.
TEST_F(SchemaTest, SchemaScriptCanRunAgainOverAnExistingDatabase) {
  const QSet<QString> before = tables();
  db().loadScript(kSchema);
  EXPECT_EQ(tables(), before);
}

// A database made before a column was added to db/schema.sql (which creates
// only missing tables) gets it from db/upgrade.sql, as the schema defines it,
// and the upgrade may run again over a database that has it.
TEST_F(SchemaTest, AnOlderDatabaseIsBroughtUpToTheSchemaByTheUpgrade) {
  // Each ADD COLUMN IF NOT EXISTS in this file is undone below to rebuild an older database, then
  // restored by running the file.
  const QString kUpgrade = QStringLiteral(QUELVAR_SOURCE_DIR "/db/upgrade.sql");
  // One line per column: table, name, type, nullability and default. Ordering makes the lists
  // comparable entry by entry. IFNULL is needed because CONCAT_WS skips NULL arguments, so a
  // column without a default would otherwise lose a field.
  const auto columns = [this] {
    QStringList out;
    for (const QStringList& r : db().rows(QStringLiteral(
             "SELECT CONCAT_WS(' ', table_name, column_name, column_type, is_nullable, IFNULL(column_default, '-')) "
             "FROM information_schema.columns WHERE table_schema=DATABASE() ORDER BY table_name, column_name")))
      out << r[0];
    return out;
  };
  // The column snapshot as the schema defines it, which the upgrade must reproduce.
  const QStringList schema = columns();
  QFile file(kUpgrade);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // Captures the table (group 1) and the column (group 2) of each column the upgrade adds; \w+
  // matches plain names only.
  const QRegularExpression added(QStringLiteral("ALTER TABLE (\\w+) ADD COLUMN IF NOT EXISTS (\\w+)"));
  int count = 0;
  // count goes up once for each match, and each match drops its column.
  for (auto m = added.globalMatch(QString::fromUtf8(file.readAll())); m.hasNext(); ++count) {
    const auto one = m.next();
    ASSERT_TRUE(server().execute(QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(one.captured(1), one.captured(2))));
  }
  // Without at least one matching statement nothing would be dropped, and the comparisons below
  // would pass without testing the upgrade.
  ASSERT_GT(count, 0);
  // Confirms the drops really changed the columns, so the next comparison proves the upgrade put
  // them back.
  ASSERT_NE(columns(), schema);
  db().loadScript(kUpgrade);
  EXPECT_EQ(columns(), schema);
  // A second run must change nothing, which is what IF NOT EXISTS makes possible.
  db().loadScript(kUpgrade);
  EXPECT_EQ(columns(), schema);
}

TEST_F(SchemaTest, DemoSchoolLoadsWithConsistentCodes) {
  db().loadScript(kDemo);

  // Exactly one parameter row for school 0001, with its year and passing grade.
  EXPECT_EQ(db().rows(QStringLiteral("SELECT codigo, c_lectivo, apruebacon FROM parametros WHERE codigo='0001'")),
            (std::vector<QStringList>{{QStringLiteral("0001"), QStringLiteral("2026"), QStringLiteral("6.00")}}));
  // The second school's year runs around the loading day.
  EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM parametros p JOIN niveles n ON n.colegio=p.codigo "
                                       "WHERE p.codigo='0087' AND p.c_lectivo=YEAR(CURDATE()) "
                                       "AND n.inicio<CURDATE() AND n.final>CURDATE()")),
            1);
  // Joined in code order with no separator, so "IMPT" means school 0001 has exactly the four
  // levels I, M, P and T, each once.
  EXPECT_EQ(db().rows(QStringLiteral("SELECT GROUP_CONCAT(codigo ORDER BY codigo SEPARATOR '') FROM niveles"
                                     " WHERE colegio='0001'"))[0][0],
            QStringLiteral("IMPT"));
  EXPECT_EQ(db().rows(QStringLiteral("SELECT version_quelvar, habilitado_quelvar, mensaje_quelvar FROM permiso")),
            (std::vector<QStringList>{{QStringLiteral("00.00.00.0"), QStringLiteral("S"), QStringLiteral("NULL")}}));
  // One teacher whose first sign-in creates the account, one with an old plain password.
  EXPECT_EQ(db().rows(QStringLiteral("SELECT codigo, COALESCE(password, 'NULL') FROM personal ORDER BY codigo")),
            (std::vector<QStringList>{{QStringLiteral("20111222"), QStringLiteral("NULL")},
                                      {QStringLiteral("23444555"), QStringLiteral("demo1234")}}));
  // Each listed table needs at least one demo row; an empty one would let the rule queries below
  // pass with nothing to check.
  for (const char* t : {"alumnos", "t_faltas", "turnos", "locali", "tipodocu", "modali", "materias", "cargos",
                        "cargosnd", "personal_colegio", "inicial", "primario", "medio", "terciari"})
    EXPECT_GT(db().scalar(u"SELECT COUNT(*) FROM " + str(t)), 0) << t;
  // Caps the demo at 50 students.
  EXPECT_LE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM alumnos")), 50);

  // Each query counts the rows that break a rule the features rely on.
  const struct {
    // The label printed when the rule fails.
    const char* rule;
    // A query returning a single count of rows that break the rule; 0 means the rule holds.
    // Positions are 1-based, as SUBSTRING counts.
    const char* sql;
  } rules[] = {
      {"course key of 12 with a level letter at 10",
       "SELECT COUNT(*) FROM cursos WHERE LENGTH(codigo)<>12 OR SUBSTRING(codigo,10,1) NOT IN ('I','P','M','T')"},
      {"plan code of 15 repeating the course's year (5-6), modality (7-10) and level (11)",
       "SELECT COUNT(*) FROM cursos c LEFT JOIN c_plan p ON p.colegio=c.colegio AND p.codigo=c.plan"
       " WHERE p.sql_rowid IS NULL OR LENGTH(c.plan)<>15 OR SUBSTRING(c.plan,5,2)<>SUBSTRING(c.codigo,1,2)"
       " OR SUBSTRING(c.plan,7,4)<>SUBSTRING(c.codigo,6,4) OR SUBSTRING(c.plan,11,1)<>SUBSTRING(c.codigo,10,1)"},
      {"course modality in modali and level in niveles",
       "SELECT COUNT(*) FROM cursos c LEFT JOIN modali m ON m.colegio=c.colegio AND m.codigo=SUBSTRING(c.codigo,6,4)"
       " LEFT JOIN niveles n ON n.colegio=c.colegio AND n.codigo=SUBSTRING(c.codigo,10,1)"
       " WHERE m.sql_rowid IS NULL OR n.sql_rowid IS NULL"},
      {"no code begins or ends with a blank (the kit trims what it writes)",
       "SELECT (SELECT COUNT(*) FROM cursos WHERE codigo<>TRIM(codigo) OR plan<>TRIM(plan))"
       " + (SELECT COUNT(*) FROM alumnos WHERE clave<>TRIM(clave) OR codigo<>TRIM(codigo))"
       " + (SELECT COUNT(*) FROM cargos WHERE clave<>TRIM(clave))"},
      {"plan subject in materias with the kind letter of the plan's level",
       "SELECT COUNT(*) FROM m_plan p LEFT JOIN materias m ON m.colegio=p.colegio AND m.codigo=p.materia"
       " AND m.decual=IF(SUBSTRING(p.codigo,11,1)='I','I','L') WHERE m.sql_rowid IS NULL OR LENGTH(p.materia)<>3"},
      {"student of 8 digits living and born in known places: enrolled this year in a course of the school, "
       "attending or libre; or not enrolled (1), cancelled, with last year's course; or pre-enrolled (2) "
       "in a course of the school without a course yet",
       "SELECT COUNT(*) FROM alumnos a LEFT JOIN cursos c ON c.colegio=a.colegio AND c.codigo=a.clave"
       " LEFT JOIN cursos p ON p.colegio=a.colegio AND p.codigo=a.preinscur"
       " LEFT JOIN locali l ON l.codigo=a.cod_ciu LEFT JOIN locali b ON b.codigo=a.cod_ciu_na"
       " WHERE a.codigo NOT REGEXP '^[0-9]{8}$' OR l.sql_rowid IS NULL OR b.sql_rowid IS NULL"
       " OR NOT CASE LEFT(a.cursado,1)"
       "  WHEN '0' THEN c.sql_rowid IS NOT NULL AND SUBSTRING(a.cursado,3,1) IN (' ','1') AND a.borra=0"
       "  WHEN '1' THEN c.sql_rowid IS NOT NULL AND a.borra=1"
       "  WHEN '2' THEN a.clave IS NULL AND a.preinscri=1 AND p.sql_rowid IS NOT NULL AND a.borra=0"
       "  ELSE FALSE END"},
      {"subject post: L, subject code, condition, course part of 14 holding a course key at 8-19",
       "SELECT COUNT(*) FROM cargos g LEFT JOIN cursos c ON c.colegio=g.colegio AND c.codigo=SUBSTRING(g.clave,8,12)"
       " LEFT JOIN materias m ON m.colegio=g.colegio AND m.decual='L' AND m.codigo=SUBSTRING(g.clave,2,3)"
       " LEFT JOIN condicio k ON k.codigo=SUBSTRING(g.clave,5,1)"
       " WHERE LENGTH(g.clave)<>19 OR LEFT(g.clave,1)<>'L' OR c.sql_rowid IS NULL OR m.sql_rowid IS NULL"
       " OR k.sql_rowid IS NULL OR SUBSTRING(g.clave,17,1)<>SUBSTRING(c.codigo,10,1)"},
      {"assignment to a course of the school and a subject of its level, at a school the teacher works at",
       "SELECT COUNT(*) FROM cargosnd n LEFT JOIN cursos c ON c.colegio=n.colegio AND c.codigo=n.curso"
       " LEFT JOIN materias m ON m.colegio=n.colegio AND m.codigo=n.materia"
       "  AND m.decual=IF(SUBSTRING(n.curso,10,1)='I','I','L')"
       " LEFT JOIN personal_colegio pc ON pc.colegio=n.colegio AND pc.codigo=n.codigo"
       " LEFT JOIN niveles v ON v.colegio=n.colegio AND v.codigo=SUBSTRING(n.curso,10,1)"
       " WHERE c.sql_rowid IS NULL OR m.sql_rowid IS NULL OR v.sql_rowid IS NULL OR pc.sql_rowid IS NULL"
       " OR NOT CASE SUBSTRING(n.curso,10,1) WHEN 'I' THEN pc.ini WHEN 'P' THEN pc.pri WHEN 'M' THEN pc.med"
       " ELSE pc.ter END"},
      {"level calendar of school 0001 in order within 2026 (0087's runs around the loading day)",
       "SELECT COUNT(*) FROM niveles WHERE colegio='0001' AND NOT (inicio>='2026-03-01' AND inicio<fin_1 AND fin_1<fin_2"
       " AND fin_2<=final AND (fin_3 IS NULL OR (fin_2<fin_3 AND fin_3<=final)) AND final<='2026-12-31'"
       " AND cierre_fin_1>=fin_1 AND cierre_fin_2>cierre_fin_1 AND (cierre_fin_3 IS NULL OR cierre_fin_3>cierre_fin_2))"},
      {"grade rows at creation (no teacher has graded them yet): \"--\" texts, 0 numbers, CURSA",
       "SELECT (SELECT COUNT(*) FROM primario WHERE usuario_q IS NULL AND"
       "    (e_1<>'--' OR e_2<>'--' OR e_3<>'--' OR definitiva<>'--'))"
       " + (SELECT COUNT(*) FROM medio WHERE usuario_q IS NULL AND (e1_1<>0 OR definitiva<>0 OR conduc_1<>'--'"
       "    OR conduc_3<>'--' OR pf<>'--' OR r8<>'--' OR numolet NOT IN ('N','L')))"
       " + (SELECT COUNT(*) FROM terciari WHERE usuario_q IS NULL AND (condicion<>'CURSA' OR estado<>'C' OR p1<>0))"},
  };
  // Each rule is checked separately, so one failure still reports the others.
  for (const auto& r : rules) EXPECT_EQ(db().scalar(str(r.sql)), 0) << r.rule;

  // The same three checks run for each level, using its grade table and kind letter.
  for (const auto& [level, table, kind] : kGradeTables) {
    SCOPED_TRACE(table);
    // Every enrolled student has one row per subject of the course's plan,
    // under the grade-row course plan code + division + shift.
    EXPECT_EQ(db().scalar(QStringLiteral(
                  "SELECT COUNT(*) FROM alumnos a JOIN cursos c ON c.colegio=a.colegio AND c.codigo=a.clave"
                  " JOIN m_plan m ON m.colegio=c.colegio AND m.codigo=c.plan"
                  " WHERE SUBSTRING(a.clave,10,1)='%1' AND LEFT(a.cursado,1)='0'"
                  " AND (SELECT COUNT(*) FROM %2 g WHERE g.colegio=a.colegio"
                  "  AND g.codigo=a.codigo AND g.c_lectivo=(SELECT c_lectivo FROM parametros WHERE codigo=a.colegio)"
                  "  AND g.curso=CONCAT(c.plan,SUBSTRING(a.clave,3,3))"
                  "  AND g.materia=CONCAT('%3',m.materia) AND g.posicion=m.posicion)<>1")
                              .arg(str(level), str(table), str(kind))),
              0);
    // The grade course is the 15-character plan plus 3 characters of the course key (positions 3
    // to 5), 18 in all, so the level letter sits at position 11 as in the plan. The query also
    // catches grade rows without a matching student.
    EXPECT_EQ(db().scalar(QStringLiteral(
                  "SELECT COUNT(*) FROM %1 g LEFT JOIN alumnos a ON a.colegio=g.colegio AND a.codigo=g.codigo"
                  " WHERE a.sql_rowid IS NULL OR LENGTH(g.curso)<>18 OR SUBSTRING(g.curso,11,1)<>'%2'")
                              .arg(str(table), str(level))),
              0);
    // A demo teacher can open this level's grade book: an assignment whose
    // sheet holds rows of attending students that pass the book's condition filter.
    EXPECT_GT(db().scalar(QStringLiteral(
                  "SELECT COUNT(*) FROM cargosnd n JOIN personal p ON p.codigo=n.codigo"
                  " JOIN cursos c ON c.colegio=n.colegio AND c.codigo=n.curso"
                  " JOIN parametros s ON s.codigo=n.colegio"
                  " JOIN %2 g ON g.colegio=n.colegio AND g.curso=CONCAT(c.plan,SUBSTRING(n.curso,3,3))"
                  "  AND g.materia=CONCAT('%3',n.materia) AND g.c_lectivo=s.c_lectivo"
                  "  AND (g.condicion IS NULL OR TRIM(g.condicion)='' OR g.condicion IN ('LIB.','EGPASE','REG.','CURSA'))"
                  " JOIN alumnos a ON a.colegio=g.colegio AND a.codigo=g.codigo AND a.borra=0"
                  "  AND SUBSTRING(a.cursado,3,1)=' '"
                  " WHERE SUBSTRING(n.curso,10,1)='%1'")
                              .arg(str(level), str(table), str(kind))),
              0);
  }

  // Texts arrive as Windows-1252 and read back unchanged.
  auto q = server().query(QStringLiteral("SELECT nombre FROM alumnos WHERE codigo='50612384'"));
  // Read through server(), the kit connection, not through db(), so the accented letters are
  // checked as the kit decodes them.
  EXPECT_EQ(q->value(QStringLiteral("nombre")).toString(), QStringLiteral("NÚÑEZ, CAMILA BELÉN"));
}

// The update database gets its own name from createDatabase, and that name is used both to filter
// information_schema and to connect.
TEST_F(SchemaTest, UpdateDatabaseHoldsThePublishedProgramFile) {
  const QString upd = db().createDatabase(QStringLiteral("upd"), kUpdateSchema);
  EXPECT_EQ(db().rows(QStringLiteral("SELECT t.engine, t.table_collation, k.column_name"
                                     " FROM information_schema.tables t JOIN information_schema.key_column_usage k"
                                     "  ON k.table_schema=t.table_schema AND k.table_name=t.table_name"
                                     "  AND k.constraint_name='PRIMARY'"
                                     " WHERE t.table_schema='%1' AND t.table_name='actualizaciones_tovark'")
                          .arg(upd)),
            (std::vector<QStringList>{
                {QStringLiteral("InnoDB"), QStringLiteral("latin1_spanish_ci"), QStringLiteral("id")}}));

  // A second kit connection, pointed at the update database, with its own error log; the final
  // check requires that log to stay empty.
  kit::db::Server conn;
  testsupport::ErrorLog log;
  conn.setErrorHandler(log.handler());
  ASSERT_TRUE(conn.connect(testsupport::serverParams(upd)));
  QByteArray program;
  // 1024 bytes covering each value from 0 to 255 four times. Any conversion of the column as text
  // would alter some of them, and the byte comparison below would fail.
  for (int i = 0; i < 1024; ++i) program.append(char(i % 256));
  // tamano is given program.size(), so the stored size and the stored bytes must agree when read
  // back.
  ASSERT_TRUE(conn.insert(QStringLiteral("actualizaciones_tovark"),
                          {QStringLiteral("id"), QStringLiteral("archivo"), QStringLiteral("tamano"),
                           QStringLiteral("version")},
                          {3, program, program.size(), QStringLiteral("26.03.15.0")}));
  auto q = conn.query(QStringLiteral("SELECT archivo,tamano,version FROM actualizaciones_tovark WHERE id=3"));
  // ASSERT, because value() on a missing row would leave the checks below nothing to compare.
  ASSERT_EQ(q->rowCount(), 1);
  EXPECT_EQ(q->value(QStringLiteral("archivo")).toBytes(), program);
  EXPECT_EQ(q->value(QStringLiteral("tamano")).toLongLong(), 1024);
  EXPECT_EQ(q->value(QStringLiteral("version")).toString(), QStringLiteral("26.03.15.0"));
  EXPECT_TRUE(log.empty());
}

}  // namespace
