/*
 * Builds the `deu_soc` fee charge rows of one student and category, and writes them in a single
 * multi-row insert. feeChargeRows chooses the months (only 99 when yearly, else the inclusive
 * range), adds up each month's payments, and stamps each row with the shell state's school, school
 * year and signed-in user. ACOARCHI_A sends those rows through the server. Amounts stay in
 * hundredths until money turns them into the number written.
 */
#include "students/fees.h"

#include <QDate>
#include <QVariant>
#include <cmath>

#include "kit/db/literal.h"
#include "kit/db/server.h"
#include "shell/state.h"

namespace students {

// llround rounds to the nearest hundredth, halves away from zero, so 1250.5 becomes 125050 and
// float noise such as 0.1*3 still lands on 30.
qlonglong hundredthsOf(double amount) { return qlonglong(std::llround(amount * 100.0)); }

namespace {

// Hundredths as the number the kit writes (exact to the cent: 2 decimals).
QVariant money(qlonglong hundredths) { return double(hundredths) / 100.0; }

}  // namespace

const QStringList& feeColumns() {
  static const QStringList columns = {QStringLiteral("colegio"), QStringLiteral("codigo"), QStringLiteral("ano"),
                                      QStringLiteral("mes"),     QStringLiteral("cuota"),  QStringLiteral("categoria"),
                                      QStringLiteral("importe"), QStringLiteral("pago"),   QStringLiteral("fecha"),
                                      QStringLiteral("usuario_q")};
  return columns;
}

std::vector<QVariantList> feeChargeRows(int firstMonth, int lastMonth, bool yearly, const FeeCharge& charge,
                                        const std::vector<FeePayment>& payments) {
  std::vector<int> months;
  if (yearly)
    months.push_back(kYearlyFeeMonth);
  else
    for (int m = firstMonth; m <= lastMonth; ++m) months.push_back(m);
  const shell::State& st = shell::state();
  const QString user = st.OMAIN ? st.OMAIN->mDOCU.trimmed() : QString();
  std::vector<QVariantList> rows;
  rows.reserve(months.size());
  for (int month : months) {
    // Payments are matched only by month, so two payments of 3000 and 2000 for month 4 count as
    // 5000 for that charge.
    qlonglong paid = 0;
    for (const FeePayment& p : payments)
      if (p.month == month) paid += p.amount;
    // The cap keeps `pago` at or below `importe`: 5000 paid against a 4000 charge writes 40.00 and
    // 40.00.
    paid = qMin(paid, charge.amount);
    rows.push_back({st.CODI_COLEGIO, charge.student, st.C_LECTIVO, month, true, charge.category,
                    money(charge.amount), money(paid), QDate(), user});
  }
  return rows;
}

bool ACOARCHI_A(kit::db::Server& server, int firstMonth, int lastMonth, bool yearly, const FeeCharge& charge,
                const std::vector<FeePayment>& payments) {
  const std::vector<QVariantList> rows = feeChargeRows(firstMonth, lastMonth, yearly, charge, payments);
  // An empty row set, as when firstMonth is 5 and lastMonth 3 on a monthly category, sends no
  // statement and counts as success.
  return rows.empty() || server.insertRows(QStringLiteral("deu_soc"), feeColumns(), rows);
}

}  // namespace students
