#include <gtest/gtest.h>

#include "attendance/sanctions.h"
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
  std::vector<ListedSanction> listed(const Screen& screen) {
    std::vector<ListedSanction> rows;
    EXPECT_TRUE(readSanctions(server(), screen, rows));
    return rows;
  }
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
  EXPECT_EQ(CUENTASANCION(rows), 8);
  EXPECT_EQ(rows[0].term, 1);
  struct Case {
    const char* what;
    int row;  // -1 adds
    int quantity;
    bool saved;
  };
  const std::vector<Case> cases{
      {"a new 3 passes the limit", -1, 3, false},
      {"the modified 3 becomes 5: 5 + 5", 1, 5, true},
      {"the modified row becomes 6: 5 + 6", 1, 6, false},
      {"a new 2 reaches it", -1, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    db().exec(u"UPDATE sancion SET cantidad=3 WHERE fecha='2026-04-07';\nDELETE FROM sancion WHERE fecha='2026-06-16'"_s);
    rows = listed(screen);
    SanctionEdit edit(screen, rows, c.row);
    edit.cantidad = c.quantity;
    edit.motivo = u"Falta de respeto"_s;
    if (!edit.adding()) edit.date = rows[size_t(c.row)].fecha;
    ScriptedUser user;
    if (!c.saved) user.expectBox({Box::Info, limitText(), u"Información"_s});
    int focus = 0;
    EXPECT_EQ(edit.GRABSANW(server(), false, &focus) == SaveResult::Saved, c.saved);
    user.verifyDone();
    if (!c.saved) EXPECT_EQ(focus, SanctionEdit::Quantity);
    if (c.saved) EXPECT_EQ(CUENTASANCION(listed(screen)), 10);
  }
  EXPECT_EQ(maximumText(screen, 10),
            u"El Alumno PEREZ, JUAN registra el máximo de Sanciones permitidas,\r\ndebería colocar al mismo en Condición de LIBRE");
  EXPECT_TRUE(maximumText(screen, 9).isEmpty());

  // A firm row on the date asks first; confirmed, the limit still counts all others.
  rows = listed(screen);
  SanctionEdit same(screen, rows, -1);
  same.date = QDate(2026, 4, 6);
  same.cantidad = 3;
  same.motivo = u"Otra"_s;
  ScriptedUser user;
  user.expectBox({Box::YesNo,
                  u"El Alumno PEREZ, JUAN ya registra Sanciones/Observaciones en la fecha ingresada\r\nIgualmente, desea registrar la Novedad?"_s,
                  u"Atención"_s, Answer::Yes});
  user.expectBox({Box::Info, limitText(), u"Información"_s});
  EXPECT_EQ(same.GRABSANW(server(), false), SaveResult::Refused);
  same.cantidad = 0;
  same.motivo = u"  "_s;
  user.expectBox({Box::YesNo, QString(), QString(), Answer::Yes});
  user.expectBox({Box::Stop, u"El Motivo de la Sanción/Observación, no debe estar en blanco..."_s});
  EXPECT_EQ(same.GRABSANW(server(), false), SaveResult::Refused);
  user.verifyDone();

  // Button 107: levels M and T at the limit; never without a limit.
  SanctionEdit atLimit(screen, rows, -1);
  EXPECT_TRUE(atLimit.libreEnabled()) << "10 firm of 10";
  Screen primary = open(school, u'P');
  SanctionEdit notHere(primary, rows, -1);
  EXPECT_FALSE(notHere.libreEnabled()) << "level P";
  screen.level.set(u"t_sancion"_s, 0);
  SanctionEdit noLimit(screen, rows, -1);
  EXPECT_FALSE(noLimit.libreEnabled()) << "no limit, no libre";
  EXPECT_TRUE(maximumText(screen, 50).isEmpty());
}

TEST_F(SanctionTest, ObservationsAccumulateIntoSanctions) {
  struct Case {
    int waiting;  // unconverted quantity-0 rows
    int obssan;
    int made;
    int left;
  };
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
    EXPECT_EQ(db().text(u"SELECT motivo FROM sancion WHERE sql_rowid=" + QString::number(edit.savedRow())),
              u"Llegó tarde reiteradamente");
    EXPECT_EQ(db().scalar(u"SELECT COUNT(*) FROM sancion WHERE motivo='ACUMULACIÓN DE OBSERVACIONES' and cantidad=1 and "
                          "firme=1 and proceso=1 and parte=0"_s),
              c.made);
    EXPECT_EQ(db().scalar(u"SELECT COUNT(*) FROM sancion WHERE proceso=0"_s), c.left);
    if (c.made > 0)
      EXPECT_EQ(db().text(u"SELECT MIN(fecha) FROM sancion WHERE motivo='ACUMULACIÓN DE OBSERVACIONES'"_s),
                u"2026-05-06") << "dated with the third row's date";
  }
}

TEST_F(SanctionTest, NonFirmRowsAndTheClosingWindow) {
  sanctions({{QDate(2026, 4, 6), 2, false, false}, {QDate(2026, 4, 7), 1, true, true}});
  Screen screen = open();
  auto rows = listed(screen);
  EXPECT_EQ(unfirmRows(rows), std::vector<int>{0});
  // Picking it edits that row and keeps it non-firm.
  SanctionEdit edit(screen, rows, 0);
  edit.cantidad = 3;
  ASSERT_EQ(edit.GRABSANW(server(), false), SaveResult::Saved);
  EXPECT_EQ(db().text(u"SELECT CONCAT(cantidad,firme) FROM sancion WHERE fecha='2026-04-06'"_s), u"30");

  db().exec(u"UPDATE niveles SET cierre_fin_3='2026-01-10' WHERE colegio='0085'"_s);
  Screen closed = open();
  EXPECT_FALSE(sanctionRefusal(closed).isEmpty());
  // An observation may be added after the window; deleting it is refused.
  std::vector<ListedObservation> observations;
  ObservationEdit add(closed, observations, -1);
  add.suceso = u"Discute con un compañero\r\nen el recreo"_s;
  add.docente = u"  GARCÍA, LUIS  "_s;
  ASSERT_EQ(add.GRABOBSW(server()), SaveResult::Saved);
  EXPECT_EQ(db().rows(u"SELECT suceso,docente,usuario_q FROM observaciones"_s),
            (std::vector<QStringList>{{u"Discute con un compañero en el recreo"_s, u"GARCÍA, LUIS"_s, teacher}}));
  ScriptedUser user;
  user.expectBox({Box::Stop, deleteRefusal(closed)});
  EXPECT_FALSE(BA_SANCW(server(), closed, 2, add.savedRow()));
  user.verifyDone();
  ASSERT_TRUE(readObservations(server(), closed, observations));
  ObservationEdit again(closed, observations, -1);
  again.suceso = QString();
  user.expectBox({Box::YesNo,
                  u"El Alumno PEREZ, JUAN ya registra Observaciones en la fecha ingresada\r\nIgualmente, desea registrar la Novedad?"_s,
                  u"Atención"_s, Answer::Yes});
  user.expectBox({Box::Stop, u"El Suceso de la Observación, no debe estar en blanco..."_s});
  EXPECT_EQ(again.GRABOBSW(server()), SaveResult::Refused);
  user.verifyDone();
}

// The sanction with accumulation and libre, and the delete of each list,
// failed and dropped at every statement.
class SanctionFaultTest : public SanctionTest {
 protected:
  void seed() override {
    SanctionTest::seed();
    sanctions({{QDate(2026, 4, 6), 8, true, true}, {QDate(2026, 5, 4), 0, false, false},
               {QDate(2026, 5, 5), 0, false, false}, {QDate(2026, 5, 6), 0, false, false}});
    db().exec(u"INSERT INTO observaciones (colegio,codigo,fecha,suceso) VALUES ('0085','40111222','2026-05-04','Suceso')"_s);
  }
  using Save = std::function<bool(const Screen&, kit::db::Server&)>;
  bool attempt(const Save& save, const QStringList& questions, kit::db::Server::Fault fault, quint64 n,
               quint64* statements) {
    Screen screen = open();
    auto conn = std::make_unique<kit::db::Server>();
    testsupport::ErrorLog errors;
    conn->setErrorHandler(errors.handler());
    EXPECT_TRUE(conn->connect(db().params()));
    conn->resetStatementCount();
    conn->injectFault(fault, n);
    ScriptedUser user;
    for (const QString& q : questions) user.expectBox({Box::YesNo, q, u"Atención"_s, Answer::Yes});
    if (fault != kit::db::Server::Fault::None) user.expectBox({Box::Stop, shell::saveFailedText(), u"Atención"_s});
    const bool ok = save(screen, *conn);
    conn->injectFault(kit::db::Server::Fault::None, 0);
    if (statements) *statements = conn->statementCount();
    return ok;
  }
  void everyStatement(const Save& save, const QStringList& questions, const std::function<void()>& savedCheck) {
    quint64 statements = 0;
    ASSERT_TRUE(attempt(save, questions, kit::db::Server::Fault::None, 0, &statements));
    savedCheck();
    db().reset();
    seed();
    const auto before = snapshot();
    for (const auto fault : {kit::db::Server::Fault::Fail, kit::db::Server::Fault::Drop}) {
      for (quint64 n = 1; n <= statements; ++n) {
        SCOPED_TRACE(testing::Message() << (fault == kit::db::Server::Fault::Fail ? "fail" : "drop") << " at " << n
                                        << " of " << statements);
        EXPECT_FALSE(attempt(save, questions, fault, n, nullptr));
        EXPECT_EQ(snapshot(), before);
      }
    }
  }
};

TEST_F(SanctionFaultTest, EverySaveAndDeleteFailsWhole) {
  everyStatement(
      [&](const Screen& screen, kit::db::Server& c) {
        std::vector<ListedSanction> rows;
        EXPECT_TRUE(readSanctions(server(), screen, rows));
        SanctionEdit edit(screen, rows, -1);
        edit.cantidad = 2;
        edit.motivo = u"Agresión"_s;
        EXPECT_TRUE(edit.libreEnabled());
        return edit.GRABSANW(c, true) == SaveResult::SavedLibre;
      },
      {u"Está seguro que desea colocar en Condición de Libre al Alumno?"_s},
      [&] {
        EXPECT_EQ(db().scalar(u"SELECT COUNT(*) FROM sancion WHERE motivo='ACUMULACIÓN DE OBSERVACIONES'"_s), 1);
        EXPECT_EQ(db().text(u"SELECT CONCAT(tipo,fecha) FROM novealu"_s), u"S2026-06-16");
        EXPECT_EQ(db().text(u"SELECT cursado FROM alumnos WHERE colegio='0085'"_s), u"0 3");
        EXPECT_EQ(db().text(u"SELECT GROUP_CONCAT(DISTINCT CONCAT(condicion,definitiva)) FROM medio WHERE colegio='0085'"_s),
                  u"LIB.0.00");
      });
  everyStatement(
      [&](const Screen& screen, kit::db::Server& c) {
        return BA_SANCW(c, screen, 1, db().scalar(u"SELECT MIN(sql_rowid) FROM sancion"_s));
      },
      {u"Desea borrar la Sanción/Observación selecionada?"_s},
      [&] { EXPECT_EQ(db().scalar(u"SELECT COUNT(*) FROM sancion"_s), 3); });
  everyStatement(
      [&](const Screen& screen, kit::db::Server& c) {
        return BA_SANCW(c, screen, 2, db().scalar(u"SELECT MIN(sql_rowid) FROM observaciones"_s));
      },
      {u"Desea borrar la Observación selecionada?"_s},
      [&] { EXPECT_EQ(db().scalar(u"SELECT COUNT(*) FROM observaciones"_s), 0); });
}

}  // namespace
}  // namespace attendancetest
