// The student save and its row builders against the demo schools.
#include <gtest/gtest.h>

#include "fixture.h"
#include "shell/state.h"
#include "students/fees.h"

using namespace students;

namespace {

class Save : public studenttest::DemoTest {
 protected:
  void SetUp() override {
    DemoTest::SetUp();
    shell::state().CODI_COLEGIO = QStringLiteral("0087");
    shell::state().C_LECTIVO = year0087();
  }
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

}  // namespace
