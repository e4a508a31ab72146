/*
 * Checks the sanction and observation editing of the attendance screen: SanctionEdit::GRABSANW and
 * ObservationEdit::GRABOBSW run their checks first, then their questions, then their writes, and
 * each test scripts the boxes a save must show. The limit tests change level settings in `niveles`
 * (t_sancion, obssan, final, cierre_fin_3) and open the screen afterwards so it reads them; the
 * refusal and deleted-row tests compare snapshot() before and after to show nothing was written.
 * SanctionFaultTest runs each save and delete on the client connection under
 * testsupport::everyStatementFailsAndDrops and everyAnswerLost, comparing the remembered lists
 * too.
 */
#include <gtest/gtest.h>

#include "attendance/sanctions.h"
#include "attendance/absences.h"
#include "fixture.h"
#include "kit/db/server.h"
#include "scripted_user.h"
#include "shell/session.h"

using namespace attendance;
using namespace Qt::StringLiterals;
using testsupport::Answer;
using testsupport::Box;
using testsupport::ScriptedUser;

namespace attendancetest {
namespace {

class SanctionTest : public AttendanceTest {
 protected:
  // Sanction rows: date, quantity, firm, converted.
  void sanctions(const std::vector<std::tuple<QDate, int, bool, bool>>& rows) {
    QStringList values;
    for (const auto& [fecha, cantidad, firme, proceso] : rows)
      values << u"('%1','%2','%3','Motivo',%4,%5,%6)"_s.arg(school, student, fecha.toString(u"yyyy-MM-dd"_s))
                    .arg(cantidad)
                    .arg(firme ? 1 : 0)
                    .arg(proceso ? 1 : 0);
    db().exec(u"INSERT INTO sancion (colegio,codigo,fecha,motivo,cantidad,firme,proceso) VALUES " + values.join(u','));
  }
  // A failed read is recorded as a test failure instead of aborting, and the vector is returned
  // either way.
  std::vector<ListedSanction> listed(const Screen& screen) {
    std::vector<ListedSanction> rows;
    EXPECT_TRUE(readSanctions(server(), screen, rows));
    return rows;
  }
  // The Info text shown when a save would pass the level's limit, with the fixture student's name
  // in it.
  QString limitText() {
    return u"El Alumno PEREZ, JUAN no puede registrar más de las Sanciones permitidas por Reglamento,\r\n"
           "debería revisar la Cantidad aplicada..."_s;
  }
};

TEST_F(SanctionTest, TheLimitCountsTheOtherFirmRows) {
  // Firm 5 and 3 (8 of 10); a non-firm 4 never counts.
  sanctions({{QDate(2026, 4, 6), 5, true, true}, {QDate(2026, 4, 7), 3, true, true}, {QDate(2026, 4, 8), 4, false, true}});
  Screen screen = open();
  auto rows = listed(screen);
  // CUENTASANCION sums the quantities of firm rows only: 5 + 3, the non-firm 4 left out.
  EXPECT_EQ(CUENTASANCION(rows), 8);
  EXPECT_EQ(rows[0].term, 1);
  struct Case {
    const char* what;
    int row;  // -1 adds
    int quantity;
    bool saved;
  };
  // With the level's limit of 10, an addition counts every firm row plus its quantity (8 + 3 = 11
  // refused, 8 + 2 = 10 saved); a modification leaves the edited row's old quantity out (5 + 5 =
  // 10 saved, 5 + 6 = 11 refused). Reaching the limit exactly is allowed.
  const std::vector<Case> cases{
      {"a new 3 passes the limit", -1, 3, false},
      {"the modified 3 becomes 5: 5 + 5", 1, 5, true},
      {"the modified row becomes 6: 5 + 6", 1, 6, false},
      {"a new 2 reaches it", -1, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Restores the 7 April row to 3 and drops whatever an earlier case saved on today's date, so
    // every case starts from firm 5 + 3.
    db().exec(u"UPDATE sancion SET cantidad=3 WHERE fecha='2026-04-07';\nDELETE FROM sancion WHERE fecha='2026-06-16'"_s);
    rows = listed(screen);
    SanctionEdit edit(screen, rows, c.row);
    edit.cantidad = c.quantity;
    edit.motivo = u"Falta de respeto"_s;
    // A modification keeps its row's own date; an addition keeps whatever date the edit starts
    // with.
    if (!edit.adding()) edit.date = rows[size_t(c.row)].fecha;
    ScriptedUser user;
    if (!c.saved) user.expectBox({Box::Info, limitText(), u"Información"_s});
    int focus = 0;
    EXPECT_EQ(edit.GRABSANW(server(), false, &focus) == SaveResult::Saved, c.saved);
    user.verifyDone();
    if (!c.saved) {
      // A limit refusal points the focus at the quantity.
      EXPECT_EQ(focus, SanctionEdit::Quantity);
    }
    if (c.saved) {
      EXPECT_EQ(CUENTASANCION(listed(screen)), 10);
    }
  }
  // maximumText advises libre once the total passed reaches the screen's limit of 10, and gives
  // nothing at 9.
  EXPECT_EQ(maximumText(screen, 10),
            u"El Alumno PEREZ, JUAN registra el máximo de Sanciones permitidas,\r\ndebería colocar al mismo en Condición de LIBRE");
  EXPECT_TRUE(maximumText(screen, 9).isEmpty());

  // On the date of a firm row the limit still counts all the others, and
  // refuses before the same-date question would ask; so does a blank reason.
  rows = listed(screen);
  SanctionEdit same(screen, rows, -1);
  same.date = QDate(2026, 4, 6);
  same.cantidad = 3;
  same.motivo = u"Otra"_s;
  ScriptedUser user;
  user.expectBox({Box::Info, limitText(), u"Información"_s});
  EXPECT_EQ(same.GRABSANW(server(), false), SaveResult::Refused);
  same.cantidad = 0;
  // Quantity 0 now passes the limit, so the blank reason is what refuses, again before any
  // question.
  same.motivo = u"  "_s;
  user.expectBox({Box::Stop, u"El Motivo de la Sanción/Observación, no debe estar en blanco..."_s});
  EXPECT_EQ(same.GRABSANW(server(), false), SaveResult::Refused);
  // Mended, it asks and is saved.
  same.motivo = u"Otra"_s;
  // With a reason and quantity 0 the only box left is the same-date question; a yes saves.
  user.expectBox({Box::YesNo,
                  u"El Alumno PEREZ, JUAN ya registra Sanciones/Observaciones en la fecha ingresada\r\nIgualmente, desea registrar la Novedad?"_s,
                  u"Atención"_s, Answer::Yes});
  EXPECT_EQ(same.GRABSANW(server(), false), SaveResult::Saved);
  user.verifyDone();
}

// The limit counts this year's firm rows (as the list shows them), the
// quantity and what the save's accumulation of observations adds; a limit
// of 0 is no limit set. Button 107, at every level, follows the quantity
// and the other firm rows.
TEST_F(SanctionTest, TheLimitCountsThisYearsRowsAndTheAccumulation) {
  struct Case {
    const char* what;
    int limit;
    std::vector<std::tuple<QDate, int, bool, bool>> rows;
    int quantity;
    bool saved;
    int firmAfter;  // this year's, when saved
  };
  const QDate lastYear(2025, 11, 3), april(2026, 4, 6);
  // Three firm, unconverted rows of quantity 0, which the save's accumulation turns into one more
  // sanction, as the case names count it: 5 + 5 + 1 = 11 is refused, 5 + 4 + 1 = 10 is saved.
  const std::vector<std::tuple<QDate, int, bool, bool>> waiting{
      {QDate(2026, 5, 4), 0, true, false}, {QDate(2026, 5, 5), 0, true, false}, {QDate(2026, 5, 6), 0, true, false}};
  // Takes the first vector by value and appends the second, so each case gets its own combined
  // rows without touching `waiting`.
  auto with = [](std::vector<std::tuple<QDate, int, bool, bool>> a, const std::vector<std::tuple<QDate, int, bool, bool>>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // Last year's 9 is left out, so 2 + 3 = 5 is saved; with a limit of 0, 9 + 20 = 29 is saved as
  // well.
  const std::vector<Case> cases{
      {"last year's firm rows do not count", 10, {{lastYear, 9, true, true}, {april, 2, true, true}}, 3, true, 5},
      {"the accumulation adds one: 5 + 5 + 1", 10, with({{april, 5, true, true}}, waiting), 5, false, 0},
      {"the accumulation adds one: 5 + 4 + 1", 10, with({{april, 5, true, true}}, waiting), 4, true, 10},
      {"a limit of 0 sets none: any quantity", 0, {{april, 9, true, true}}, 20, true, 29},
      {"a limit of 0 sets none: a row of quantity 0", 0, {}, 0, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts with no sanction and its own limit at school 0085; the screen is opened
    // after this so it reads the new limit.
    db().exec(u"DELETE FROM sancion;\nUPDATE niveles SET t_sancion="_s + QString::number(c.limit) +
              u" WHERE colegio='0085'");
    if (!c.rows.empty()) sanctions(c.rows);
    Screen screen = open();
    auto rows = listed(screen);
    SanctionEdit edit(screen, rows, -1);
    edit.date = QDate(2026, 6, 15);
    edit.cantidad = c.quantity;
    edit.motivo = u"Falta de respeto"_s;
    ScriptedUser user;
    if (!c.saved) user.expectBox({Box::Info, limitText(), u"Información"_s});
    EXPECT_EQ(edit.GRABSANW(server(), false) == SaveResult::Saved, c.saved);
    user.verifyDone();
    if (c.saved) {
      EXPECT_EQ(CUENTASANCION(rows), c.firmAfter) << "the list is read again with the save";
      EXPECT_EQ(CUENTASANCION(listed(screen)), c.firmAfter);
    }
  }

  // Button 107 and the advice after a save, at the initial and primary levels too.
  db().exec(u"DELETE FROM sancion;\nUPDATE niveles SET t_sancion=10"_s);
  // A firm 8 this year and a firm 5 last year: only the 8 counts at every level.
  sanctions({{april, 8, true, true}, {lastYear, 5, true, true}});
  for (const QChar level : {QChar(u'I'), QChar(u'M'), QChar(u'P'), QChar(u'T')}) {
    SCOPED_TRACE(QString(level).toStdString());
    Screen screen = open(school, level);
    auto rows = listed(screen);
    EXPECT_EQ(CUENTASANCION(rows), 8);
    SanctionEdit edit(screen, rows, -1);
    EXPECT_FALSE(edit.libreEnabled()) << "8 of 10";
    edit.cantidad = 2;
    EXPECT_TRUE(edit.libreEnabled()) << "8 and 2 reach 10";
    // Modifying the 8 row leaves the total at 8 rather than 16.
    SanctionEdit modify(screen, rows, 0);
    EXPECT_FALSE(modify.libreEnabled()) << "the modified row counts once";
    // maximumText depends only on the total passed and the screen's limit, not on any edit.
    EXPECT_TRUE(maximumText(screen, 9).isEmpty());
    EXPECT_FALSE(maximumText(screen, 10).isEmpty());
  }
}

// A level that never set its sanction limit stores 0 (the column's
// default): no limit. Nothing advises or offers libre by sanctions, and a
// save with libre is refused before anything is written; the next save
// goes through.
TEST_F(SanctionTest, ALimitOfZeroIsNoLimitSet) {
  // Without a WHERE, every level of every school is set back to the column default.
  db().exec(u"UPDATE niveles SET t_sancion=DEFAULT"_s);
  sanctions({{QDate(2026, 4, 6), 4, true, true}});
  for (const QChar level : {QChar(u'I'), QChar(u'M'), QChar(u'P'), QChar(u'T')}) {
    SCOPED_TRACE(QString(level).toStdString());
    Screen screen = open(school, level);
    // Confirms the stored value is 0 before testing what 0 means.
    ASSERT_EQ(screen.level.value(u"t_sancion"_s).toInt(), 0);
    auto rows = listed(screen);
    SanctionEdit edit(screen, rows, -1);
    EXPECT_FALSE(edit.libreEnabled()) << "at opening";
    edit.cantidad = 6;
    EXPECT_FALSE(edit.libreEnabled()) << "after a change";
    SanctionEdit modify(screen, rows, 0);
    EXPECT_FALSE(modify.libreEnabled());
    EXPECT_TRUE(maximumText(screen, 0).isEmpty());
    EXPECT_TRUE(maximumText(screen, 40).isEmpty());
  }

  Screen screen = open();
  auto rows = listed(screen);
  // The snapshot is taken with the screen open, so a refused save must leave every table as this.
  const auto before = snapshot();
  SanctionEdit libre(screen, rows, -1);
  libre.cantidad = 6;
  libre.motivo = u"Agresión"_s;
  ScriptedUser user;
  user.expectBox({Box::Stop, noLimitText(), u"Atención"_s});
  int focus = 0;
  // Libre asked with no limit set refuses with noLimitText and points the focus at the quantity.
  EXPECT_EQ(libre.GRABSANW(server(), true, &focus), SaveResult::Refused);
  user.verifyDone();
  EXPECT_EQ(focus, SanctionEdit::Quantity);
  EXPECT_EQ(snapshot(), before) << "no sanction, no LIBRE POR SANCIONES";
  // The same sanction without libre: saved, whatever the total.
  EXPECT_EQ(libre.GRABSANW(server(), false), SaveResult::Saved);
  user.verifyDone();
  // 4 + 6 = 10, counted on the same rows vector the save read again.
  EXPECT_EQ(CUENTASANCION(rows), 10);
  // The status stays '0  ' and no novelty exists: a save without libre never sets libre.
  EXPECT_EQ(db().text(u"SELECT CONCAT(cursado,'|',(SELECT COUNT(*) FROM novealu)) FROM alumnos WHERE colegio='0085'"_s),
            u"0  |0");
}

// A sanction dated outside the school year would leave the list: refused.
// Observations list every year and keep the range of the dates alone.
TEST_F(SanctionTest, ASanctionOutsideTheSchoolYearIsRefused) {
  db().exec(u"UPDATE alumnos SET fecing=NULL"_s);
  Screen screen = open();
  std::vector<ListedSanction> rows;
  SanctionEdit edit(screen, rows, -1);
  edit.date = QDate(2025, 12, 1);
  edit.cantidad = 1;
  edit.motivo = u"Falta de respeto"_s;
  ScriptedUser user;
  // The refusal is badDateText followed by the school-year line, with the focus on the date, and
  // no row is written.
  user.expectBox({Box::Stop, badDateText() + u"\r\nLa fecha no corresponde al Ciclo Lectivo 2026."_s, u"Atención"_s});
  int focus = 0;
  EXPECT_EQ(edit.GRABSANW(server(), false, &focus), SaveResult::Refused);
  EXPECT_EQ(focus, SanctionEdit::Date);
  user.verifyDone();
  EXPECT_EQ(db().scalar(u"SELECT COUNT(*) FROM sancion"_s), 0);

  // The same out-of-year date is accepted for an observation, and the empty list gains the saved
  // row.
  std::vector<ListedObservation> observations;
  ObservationEdit observation(screen, observations, -1);
  observation.date = QDate(2025, 12, 1);
  observation.suceso = u"Llega tarde"_s;
  EXPECT_EQ(observation.GRABOBSW(server()), SaveResult::Saved);
  EXPECT_EQ(observations.size(), 1u);
}

// Whatever can refuse a sanction or an observation refuses it before the
// questions that ask to confirm it (libre, another row on the date, the
// weekend), and writes nothing; the save that follows goes through.
TEST_F(SanctionTest, EveryRefusalComesBeforeAnyQuestion) {
  const QString ended = badDateText() + u"\r\nEl Ciclo Lectivo del nivel finalizó el 12-06-2026."_s;
  const QDate saturday(2026, 6, 13);
  struct Case {
    const char* what;
    std::function<void()> prepare;
    bool observation;
    QDate date;
    QString motivo;
    QString stop;
    int focus;
  };
  // Every sanction case saves with libre on a total that reaches the limit (9 + 1) and, where the
  // date allows, on a day with a firm row or a weekend, so each refusal shows it runs before the
  // libre, same-date and weekend questions.
  const std::vector<Case> cases{
      {"the level's year has ended", [&] { db().exec(u"UPDATE niveles SET final='2026-06-12'"_s); }, false, today,
       u"Agresión"_s, ended, SanctionEdit::Date},
      {"a blank reason on a Saturday with a firm row", nullptr, false, saturday, u"  "_s,
       u"El Motivo de la Sanción/Observación, no debe estar en blanco..."_s, SanctionEdit::Reason},
      {"a pending exam record",
       [&] {
         // A pending exam record at the student's school refuses the libre part with CTROLANOTA's
         // record text, and the focus goes to the save-with-libre control.
         db().exec(u"INSERT INTO examenes (colegio,codigo,nroacta,denacta,rindio) VALUES ('0085','40111222',12,0,0)"_s);
       },
       false, today, u"Agresión"_s,
       u"El Alumno está incluído al menos en algún Acta de Examen\r\nDebe registrar las notas de ésas actas antes de "
       u"registrar la NOVEDAD!!"_s,
       SanctionEdit::SaveLibre},
      {"an observation on a Saturday after the level's year",
       [&] { db().exec(u"UPDATE niveles SET final='2026-06-12'"_s); }, true, saturday, u"Llega tarde"_s, ended,
       ObservationEdit::Date},
      {"a blank observation on a Saturday with another one", nullptr, true, saturday, QString(),
       u"El Suceso de la Observación, no debe estar en blanco..."_s, ObservationEdit::Event},
  };
  // Rebuilds the database per case: reset, the seed rows, a firm 9 and a firm 0 on the Saturday
  // and an observation on it, then the case's own change before the screen opens, so the screen
  // reads it.
  auto fresh = [&](const std::function<void()>& prepare) {
    db().reset();
    seed();
    sanctions({{QDate(2026, 4, 6), 9, true, true}, {saturday, 0, true, true}});
    db().exec(u"INSERT INTO observaciones (colegio,codigo,fecha,suceso) VALUES ('0085','40111222','2026-06-13','Otra')"_s);
    if (prepare) prepare();
    return open();
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Screen screen = fresh(c.prepare);
    auto rows = listed(screen);
    std::vector<ListedObservation> observations;
    ASSERT_TRUE(readObservations(server(), screen, observations));
    const auto before = snapshot();
    ScriptedUser user;
    // Each case scripts just its Stop box, with no question before it.
    user.expectBox({Box::Stop, c.stop, u"Atención"_s});
    int focus = 0;
    if (c.observation) {
      ObservationEdit edit(screen, observations, -1);
      edit.date = c.date;
      edit.suceso = c.motivo;
      EXPECT_EQ(edit.GRABOBSW(server(), &focus), SaveResult::Refused);
    } else {
      SanctionEdit edit(screen, rows, -1);
      edit.date = c.date;
      edit.cantidad = 1;
      edit.motivo = c.motivo;
      ASSERT_TRUE(edit.libreEnabled()) << "9 and 1 reach the level's 10";
      EXPECT_EQ(edit.GRABSANW(server(), true, &focus), SaveResult::Refused);
    }
    user.verifyDone();
    EXPECT_EQ(focus, c.focus);
    EXPECT_EQ(snapshot(), before);
  }
  // Mended, the sanction with libre asks its three questions and is saved.
  Screen screen = fresh(nullptr);
  auto rows = listed(screen);
  SanctionEdit edit(screen, rows, -1);
  edit.date = saturday;
  edit.cantidad = 1;
  edit.motivo = u"Agresión"_s;
  ScriptedUser user;
  // The questions come in this order: libre, then the row already on the date, then the weekend.
  user.expectBox({Box::YesNo, u"Está seguro que desea colocar en Condición de Libre al Alumno?"_s, u"Atención"_s,
                  Answer::Yes});
  user.expectBox({Box::YesNo,
                  u"El Alumno PEREZ, JUAN ya registra Sanciones/Observaciones en la fecha ingresada\r\nIgualmente, "
                  u"desea registrar la Novedad?"_s,
                  u"Atención"_s, Answer::Yes});
  user.expectBox({Box::YesNo, weekendQuestion(saturday), u"Atención"_s, Answer::Yes});
  EXPECT_EQ(edit.GRABSANW(server(), true), SaveResult::SavedLibre);
  user.verifyDone();
  // The libre novelty is type S and takes the sanction's date, not today's.
  EXPECT_EQ(db().text(u"SELECT CONCAT(tipo,fecha) FROM novealu"_s), u"S2026-06-13");
}

TEST_F(SanctionTest, ObservationsAccumulateIntoSanctions) {
  struct Case {
    int waiting;  // unconverted quantity-0 rows
    int obssan;
    int made;
    int left;
  };
  // Each group of `obssan` unconverted rows becomes one firm, converted sanction of quantity 1,
  // dated with the last row of the group; leftovers stay unconverted and an obssan of 0 converts
  // nothing. Four rows with 3 make 1 and leave 1; six make 2 and leave 0; five with 0 leave 5; two
  // with 3 leave 2.
  for (const Case& c : std::vector<Case>{{4, 3, 1, 1}, {6, 3, 2, 0}, {5, 0, 0, 5}, {2, 3, 0, 2}}) {
    SCOPED_TRACE(testing::Message() << c.waiting << " rows, obssan " << c.obssan);
    db().exec(u"DELETE FROM sancion;\nUPDATE niveles SET obssan=" + QString::number(c.obssan) + u" WHERE colegio='0085'");
    std::vector<std::tuple<QDate, int, bool, bool>> rows;
    for (int i = 0; i < c.waiting; ++i) rows.push_back({QDate(2026, 5, 4).addDays(i), 0, false, false});
    sanctions(rows);
    Screen screen = open();
    auto listedRows = listed(screen);
    SanctionEdit edit(screen, listedRows, -1);
    edit.cantidad = 1;
    edit.motivo = u"Llegó tarde\r\nreiteradamente"_s;
    ASSERT_EQ(edit.GRABSANW(server(), false), SaveResult::Saved);
    // The saved reason has its line break turned into a single space.
    EXPECT_EQ(db().text(u"SELECT motivo FROM sancion WHERE sql_rowid=" + QString::number(edit.savedRow())),
              u"Llegó tarde reiteradamente");
    EXPECT_EQ(db().scalar(u"SELECT COUNT(*) FROM sancion WHERE motivo='ACUMULACIÓN DE OBSERVACIONES' and cantidad=1 and "
                          "firme=1 and proceso=1 and parte=0"_s),
              c.made);
    EXPECT_EQ(db().scalar(u"SELECT COUNT(*) FROM sancion WHERE proceso=0"_s), c.left);
    if (c.made > 0) {
      EXPECT_EQ(db().text(u"SELECT MIN(fecha) FROM sancion WHERE motivo='ACUMULACIÓN DE OBSERVACIONES'"_s),
                u"2026-05-06") << "dated with the third row's date";
    }
  }
}

TEST_F(SanctionTest, NonFirmRowsAndTheClosingWindow) {
  sanctions({{QDate(2026, 4, 6), 2, false, false}, {QDate(2026, 4, 7), 1, true, true}});
  Screen screen = open();
  auto rows = listed(screen);
  // unfirmRows gives the list indexes of non-firm rows: only the 2 of 6 April.
  EXPECT_EQ(unfirmRows(rows), std::vector<int>{0});
  // Picking it edits that row and keeps it non-firm.
  SanctionEdit edit(screen, rows, 0);
  edit.cantidad = 3;
  ASSERT_EQ(edit.GRABSANW(server(), false), SaveResult::Saved);
  // CONCAT reads quantity 3 followed by firme 0: the modification did not make the row firm.
  EXPECT_EQ(db().text(u"SELECT CONCAT(cantidad,firme) FROM sancion WHERE fecha='2026-04-06'"_s), u"30");

  // A term-3 closing date before today closes the window; the reopened screen then has a sanction
  // refusal text.
  db().exec(u"UPDATE niveles SET cierre_fin_3='2026-01-10' WHERE colegio='0085'"_s);
  Screen closed = open();
  EXPECT_FALSE(sanctionRefusal(closed).isEmpty());
  // An observation may be added after the window; deleting it is refused.
  std::vector<ListedObservation> observations;
  ObservationEdit add(closed, observations, -1);
  add.suceso = u"Discute con un compañero\r\nen el recreo"_s;
  // Line breaks in the event become spaces, the teacher name is trimmed and `usuario_q` records
  // the signed-in teacher.
  add.docente = u"  GARCÍA, LUIS  "_s;
  ASSERT_EQ(add.GRABOBSW(server()), SaveResult::Saved);
  EXPECT_EQ(db().rows(u"SELECT suceso,docente,usuario_q FROM observaciones"_s),
            (std::vector<QStringList>{{u"Discute con un compañero en el recreo"_s, u"GARCÍA, LUIS"_s, teacher}}));
  ScriptedUser user;
  user.expectBox({Box::Stop, deleteRefusal(closed)});
  // indexOfRow finds the saved row's place in the list by its sql_rowid; the delete is refused and
  // the row kept.
  EXPECT_EQ(BA_SANCW(server(), closed, observations, indexOfRow(observations, add.savedRow())), Deletion::Kept);
  user.verifyDone();
  // The list is read again so the next edit sees the row saved on this date and asks about it.
  ASSERT_TRUE(readObservations(server(), closed, observations));
  ObservationEdit again(closed, observations, -1);
  again.suceso = QString();
  user.expectBox({Box::Stop, u"El Suceso de la Observación, no debe estar en blanco..."_s});
  EXPECT_EQ(again.GRABOBSW(server()), SaveResult::Refused);
  again.suceso = u"Vuelve a discutir"_s;
  user.expectBox({Box::YesNo,
                  u"El Alumno PEREZ, JUAN ya registra Observaciones en la fecha ingresada\r\nIgualmente, desea registrar la Novedad?"_s,
                  u"Atención"_s, Answer::Yes});
  EXPECT_EQ(again.GRABOBSW(server()), SaveResult::Saved);
  user.verifyDone();
}

// A row another user deleted meanwhile: the delete says so, writes nothing
// and the list shows what is left.
TEST_F(SanctionTest, ARowDeletedMeanwhileIsToldGone) {
  absences({{QDate(2026, 6, 1), 1, u"1"_s}, {QDate(2026, 6, 2), 1, u"1"_s}});
  sanctions({{QDate(2026, 4, 6), 2, true, true}, {QDate(2026, 4, 7), 1, true, true}});
  db().exec(u"INSERT INTO observaciones (colegio,codigo,fecha,suceso) VALUES ('0085','40111222','2026-05-04','Uno'),"
            "('0085','40111222','2026-05-05','Dos')"_s);
  Screen screen = open();
  AbsenceList absenceList(screen);
  ASSERT_TRUE(absenceList.load(server()));
  auto sanctionRows = listed(screen);
  std::vector<ListedObservation> observationRows;
  ASSERT_TRUE(readObservations(server(), screen, observationRows));
  struct Case {
    const char* what;
    QString table;
    qlonglong rowId;
    QString question, gone;
    std::function<Deletion()> remove;
    std::function<size_t()> left;
  };
  // Each case deletes the first listed row behind the list's back, then asks the screen to delete
  // the same row: after the yes, a Stop box says it was gone, Gone is returned and the list, read
  // again, holds the one row left.
  const std::vector<Case> cases{
      {"an absence", u"ausentes"_s, absenceList.rows()[0].sql_rowid, u"Desea borrar la Inasistencia selecionada?"_s,
       u"La Inasistencia seleccionada ya había sido eliminada por otro usuario."_s,
       [&] { return BA_AUSEW(server(), absenceList, 0); }, [&] { return absenceList.rows().size(); }},
      {"a sanction", u"sancion"_s, sanctionRows[0].sql_rowid, u"Desea borrar la Sanción/Observación selecionada?"_s,
       u"La Sanción/Observación seleccionada ya había sido eliminada por otro usuario."_s,
       [&] { return BA_SANCW(server(), screen, sanctionRows, 0); }, [&] { return sanctionRows.size(); }},
      {"an observation", u"observaciones"_s, observationRows[0].sql_rowid, u"Desea borrar la Observación selecionada?"_s,
       u"La Observación seleccionada ya había sido eliminada por otro usuario."_s,
       [&] { return BA_SANCW(server(), screen, observationRows, 0); }, [&] { return observationRows.size(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    db().exec(u"DELETE FROM " + c.table + u" WHERE sql_rowid=" + QString::number(c.rowId));
    const auto before = snapshot();
    ScriptedUser user;
    user.expectBox({Box::YesNo, c.question, u"Atención"_s, Answer::Yes});
    user.expectBox({Box::Stop, c.gone, u"Atención"_s});
    EXPECT_EQ(c.remove(), Deletion::Gone);
    user.verifyDone();
    EXPECT_EQ(snapshot(), before) << "nothing else deleted";
    EXPECT_EQ(c.left(), 1u) << "the list read again";
  }
}

// The sanction saves (with accumulation and libre, a modification), the
// observation saves and the delete of each list, failed and dropped at
// every statement through the client's own connection.
class SanctionFaultTest : public SanctionTest {
 protected:
  // Every fault run starts from a firm 8 and three unconverted rows of quantity 0, so a new
  // sanction of 1 plus its accumulation reaches 10, and from one observation to modify and delete.
  void seed() override {
    SanctionTest::seed();
    sanctions({{QDate(2026, 4, 6), 8, true, true}, {QDate(2026, 5, 4), 0, false, false},
               {QDate(2026, 5, 5), 0, false, false}, {QDate(2026, 5, 6), 0, false, false}});
    db().exec(u"INSERT INTO observaciones (colegio,codigo,fecha,suceso) VALUES ('0085','40111222','2026-05-04','Suceso')"_s);
  }
  // Opens the screen and reads both lists into the members that the save lambdas and memory()
  // share, so each run works on the lists this opening filled.
  std::function<void()> opening() {
    return [this] {
      screen_ = open();
      rows_ = listed(screen_);
      ASSERT_TRUE(readObservations(server(), screen_, observations_));
    };
  }
  // Lists each row's id with its quantity or event, so a failed save that changed, added or
  // dropped a listed row shows as a difference.
  std::function<QStringList()> memory() {
    return [this] {
      QStringList ids;
      for (const ListedSanction& r : rows_) ids << QString::number(r.sql_rowid) + u'=' + QString::number(r.cantidad);
      for (const ListedObservation& r : observations_) ids << QString::number(r.sql_rowid) + u'=' + r.suceso;
      return ids;
    };
  }
  Screen screen_;
  std::vector<ListedSanction> rows_;
  std::vector<ListedObservation> observations_;
};

TEST_F(SanctionFaultTest, EverySaveAndDeleteFailsWhole) {
  qlonglong saved = 0;
  // The whole save: its checks, the exam read of a save with libre, its questions and its writes.
  auto sanction = [&](int row, int quantity, bool withLibre, SaveResult expected) {
    return [&, row, quantity, withLibre, expected] {
      SanctionEdit edit(screen_, rows_, row);
      edit.cantidad = quantity;
      edit.motivo = u"Agresión"_s;
      // Confirming answers Sí to every question, so the save runs through to its writes.
      Confirming user;
      const bool ok = edit.GRABSANW(client(), withLibre) == expected;
      saved = edit.savedRow();
      return ok;
    };
  };
  auto observation = [&](int row) {
    return [&, row] {
      ObservationEdit edit(screen_, observations_, row);
      edit.suceso = u"Pelea en el recreo"_s;
      const bool ok = edit.GRABOBSW(client()) == SaveResult::Saved;
      saved = edit.savedRow();
      return ok;
    };
  };
  auto removal = [&](const QString& table) {
    return [&, table] {
      std::unique_ptr<kit::db::Query> list;
      const bool sanctions = table == u"sancion";
      // Calls deleteListed directly on the client connection with the list's own SQL, and moves
      // the re-read rows into the members only after a whole delete, so a failure leaves the
      // remembered lists as they were.
      const Deletion done =
          deleteListed(client(), screen_, table, sanctions ? rows_[0].sql_rowid : observations_[0].sql_rowid,
                       sanctions ? sanctionsSql(screen_) : observationsSql(screen_), QString(), list);
      if (done != Deletion::Deleted) return false;
      sanctions ? takeSanctions(*list, rows_) : takeObservations(*list, observations_);
      return true;
    };
  };
  const std::vector<testsupport::SaveCase> cases{
      saveCase("a sanction that accumulates, with libre", nullptr, opening(),
               sanction(-1, 1, true, SaveResult::SavedLibre), memory(),
               [&] {
                 EXPECT_EQ(db().scalar(u"SELECT COUNT(*) FROM sancion WHERE motivo='ACUMULACIÓN DE OBSERVACIONES'"_s), 1);
                 EXPECT_EQ(CUENTASANCION(rows_), 10) << "the list read again after the accumulation";
                 EXPECT_EQ(db().text(u"SELECT CONCAT(tipo,fecha) FROM novealu"_s), u"S2026-06-16");
                 EXPECT_EQ(db().text(u"SELECT cursado FROM alumnos WHERE colegio='0085'"_s), u"0 3");
                 EXPECT_EQ(db().text(u"SELECT GROUP_CONCAT(DISTINCT CONCAT(condicion,definitiva)) FROM medio WHERE colegio='0085'"_s),
                           u"LIB.0.00");
               }),
      saveCase("a modified sanction", nullptr, opening(), sanction(0, 6, false, SaveResult::Saved), memory(),
               [&] {
                 EXPECT_EQ(db().scalar(u"SELECT cantidad FROM sancion WHERE sql_rowid=" + QString::number(saved)), 6);
                 EXPECT_EQ(CUENTASANCION(rows_), 7);
               }),
      saveCase("a new observation", nullptr, opening(), observation(-1), memory(),
               [&] { EXPECT_EQ(indexOfRow(observations_, saved), 1); }),
      saveCase("a modified observation", nullptr, opening(), observation(0), memory(),
               [&] { EXPECT_EQ(observations_[0].suceso, u"Pelea en el recreo"_s); }),
      saveCase("a sanction deleted", nullptr, opening(), removal(u"sancion"_s), memory(),
               [&] { EXPECT_EQ(db().scalar(u"SELECT COUNT(*) FROM sancion"_s), 3); }),
      saveCase("an observation deleted", nullptr, opening(), removal(u"observaciones"_s), memory(),
               [&] { EXPECT_EQ(db().scalar(u"SELECT COUNT(*) FROM observaciones"_s), 0); }),
  };
  for (const auto& c : cases) {
    // Each case runs under both fault drivers, with a fresh database for every run.
    testsupport::everyStatementFailsAndDrops(c);
    testsupport::everyAnswerLost(c);
  }
}

}  // namespace
}  // namespace attendancetest
