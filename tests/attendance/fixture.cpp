/*
 * Provides the fixture for attendance screen tests. It seeds three schools with identical
 * parameters, levels, one student, absence types, subjects and grade rows, and it builds the
 * teacher's course assignments. Helpers insert absences, open the screen and snapshot eight
 * tables. saveCase packages a save scenario whose setup resets the database, reseeds it, runs the
 * preparation and reconnects before opening the screen. Confirming answers Yes to yes/no boxes and
 * passes every other box on unchanged.
 */
#include "fixture.h"

#include <QAbstractButton>
#include <QMessageBox>

#include "kit/db/server.h"
#include "shell/session.h"

using namespace Qt::StringLiterals;

namespace attendancetest {

// Clicks the first button with the Yes role; a box that is not a yes/no QMessageBox, or has no
// such button, falls through to the default hook.
void Confirming::boxOpened(const kit::gui::BoxEvent& event) {
  if (auto* box = qobject_cast<QMessageBox*>(event.box); box && event.kind == kit::gui::BoxKind::YesNo) {
    for (QAbstractButton* b : box->buttons())
      if (box->buttonRole(b) == QMessageBox::YesRole) {
        b->click();
        return;
      }
  }
  PassingHook::boxOpened(event);
}

void AttendanceTest::SetUp() {
  // The base setup runs first because seed writes through db().
  DbTest::SetUp();
  seed();
}

void AttendanceTest::seed() {
  QStringList sql;
  // The same rows go into each school, so helpers can target any of them through their at
  // argument.
  for (const QString& s : {u"0085"_s, u"0087"_s, u"0007"_s}) {
    sql << u"INSERT INTO parametros (codigo,c_lectivo) VALUES ('" + s + u"',2026)";
    for (const QString& lv : {u"I"_s, u"M"_s, u"P"_s, u"T"_s})
      sql << u"INSERT INTO niveles (colegio,codigo,inicio,final,fin_1,fin_2,fin_3,cierre_fin_2,p_reinc,s_reinc,t_reinc,"
             "t_sancion,obssan,acuobssan) VALUES ('" + s + u"','" + lv +
                 u"','2026-03-02','2026-12-10','2026-05-29','2026-08-28','2026-11-27','2026-09-10',12,10,10,10,3,1)";
    sql << u"INSERT INTO alumnos (colegio,codigo,nombre,clave,cursado,asociado,fecing) VALUES ('" + s + u"','" +
               student + u"','  PEREZ, JUAN  ','0101M0003M00','0  ',0,'2026-03-02')";
    // Code 6 differs from code 3 only in tardjusti, which gives a late type whose pooled units are
    // justified.
    sql << u"INSERT INTO t_faltas (colegio,codigo,nombre,tipofalta,cantidad,acumula,hastacu,incide,tardjusti,tardacumu)"
           " VALUES ('" + s + u"',1,'Ausente',1,1,0,0,0,0,0),('" + s + u"',2,'Media falta',1,0.5,0,0,0,0,0),('" + s +
               u"',3,'Tarde',3,0,1,3,0,0,1),('" + s + u"',4,'Otra cantidad',1,98,0,0,0,0,0),('" + s +
               u"',5,'ABANDONO DE CURSADO',1,99,0,0,0,0,0),('" + s + u"',6,'Tarde justificada',3,0,1,3,0,1,1)";
    sql << u"INSERT INTO materias (colegio,decual,codigo,nombre) VALUES ('" + s + u"','L','012','MATEMÁTICA'),('" + s +
               u"','L','013','LENGUA Y LITERATURA'),('" + s + u"','L','014','HISTORIA')";
    for (const QString& m : {u"L012"_s, u"L013"_s, u"L014"_s})
      sql << u"INSERT INTO medio (colegio,codigo,curso,materia,posicion,c_lectivo,definitiva,condicion) VALUES ('" + s +
                 u"','" + student + u"','0001010003M000001M','" + m + u"',1,2026,7,'REG.')";
  }
  db().exec(sql.join(u";\n") + u';');
  // The teacher teaches mathematics and language in 1º 01 M 0003 at each school.
  assignments.clear();
  for (const QString& s : {u"0085"_s, u"0087"_s, u"0007"_s})
    for (const QString& m : {u"L012"_s, u"L013"_s}) {
      gradebook::Assignment a;
      a.courseLabel = u"01º01 M 0003"_s;
      a.subjectKey = m;
      a.level = u'M';
      a.school = s;
      a.key = u"0101M0003M00"_s + m;
      assignments.push_back(a);
    }
}

void AttendanceTest::absences(const std::vector<Absence>& rows, const QString& at) {
  const QString s = at.isEmpty() ? school : at;
  // Returns before building an INSERT with an empty VALUES list.
  if (rows.empty()) return;
  QStringList values;
  // tipofalta is copied by subquery from the type with the same code at that school, so it follows
  // the catalogue.
  for (const Absence& a : rows)
    values << u"('%1','%2','%3',%4,(SELECT tipofalta FROM t_faltas WHERE colegio='%1' and codigo=%4),%5,%6,%7)"_s
                  .arg(s, student, a.fecha.toString(u"yyyy-MM-dd"_s))
                  .arg(a.type)
                  .arg(a.cantidad)
                  .arg(a.justified ? 1 : 0)
                  .arg(a.motivo.isNull() ? u"NULL"_s : u"'" + a.motivo + u"'");
  db().exec(u"INSERT INTO ausentes (colegio,codigo,fecha,codi_falta,tipofalta,cantidad,justifica,motivo) VALUES " +
            values.join(u',') + u';');
}

// Adds n weekday rows starting on Monday 2026-03-02, with Saturdays and Sundays skipped; for
// example, n = 6 covers March 2 to 6 and March 9.
void AttendanceTest::plainAbsences(int n, const QString& at) {
  std::vector<Absence> rows;
  QDate day(2026, 3, 2);
  while (int(rows.size()) < n) {
    if (day.dayOfWeek() <= 5) rows.push_back({day, 1, u"1"_s});
    day = day.addDays(1);
  }
  absences(rows, at);
}

attendance::Screen AttendanceTest::open(const QString& at, QChar level) {
  attendance::Screen screen;
  screen.assignments = assignments;
  // A failed open records a non-fatal failure and still returns the screen, so the test goes on.
  EXPECT_TRUE(attendance::openScreen(server(), at.isEmpty() ? school : at, student, level, teacher, today, screen));
  return screen;
}

// Rows are ordered by sql_rowid and tagged with their table name, so two snapshots match only when
// every table holds the same rows in the same order.
std::vector<QStringList> AttendanceTest::snapshot() {
  std::vector<QStringList> out;
  for (const QString& table : {u"ausentes"_s, u"sancion"_s, u"observaciones"_s, u"novealu"_s, u"alumnos"_s,
                               u"deu_soc"_s, u"medio"_s, u"terciari"_s}) {
    for (const QStringList& row : db().rows(u"SELECT * FROM " + table + u" ORDER BY sql_rowid"))
      out.push_back(QStringList{table} + row);
  }
  return out;
}

testsupport::SaveCase AttendanceTest::saveCase(std::string name, std::function<void()> prepare,
                                               std::function<void()> open, std::function<bool()> save,
                                               std::function<QStringList()> memory, std::function<void()> saved) {
  // Setup order matters: reset, then seed, then prepare, then connect, then open. If the
  // connection fails, the ASSERT leaves the setup before open runs, and the server accessor may
  // only be used after a successful setup.
  return {std::move(name),
          [this, prepare, open] {
            db().reset();
            seed();
            if (prepare) prepare();
            client_ = shell::CONNECTTO(db().params());
            ASSERT_TRUE(client_);
            open();
          },
          [this]() -> kit::db::Server& { return *client_; },
          std::move(save),
          [this, memory] {
            // The screen's in-memory state is appended as one last row tagged "memory", so it is
            // compared along with the tables.
            auto state = snapshot();
            state.push_back(QStringList{u"memory"_s} + memory());
            return state;
          },
          shell::saveFailedText(),
          u"Atención"_s,
          std::move(saved)};
}

}  // namespace attendancetest
