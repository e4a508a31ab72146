#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtGlobal>
#include <vector>

namespace kit::db {
class Server;
}

namespace students {

// Amounts of money are handled in hundredths, so sums and caps are exact.
qlonglong hundredthsOf(double amount);

// The student, category and amount of the fee charges of a school year.
struct FeeCharge {
  QString student;       // document number, 8 digits
  QString category;      // fee category code
  qlonglong amount = 0;  // the category's amount, in hundredths
};

// A payment already made for a month (99: the yearly fee).
struct FeePayment {
  int month = 0;
  qlonglong amount = 0;  // hundredths
};

inline constexpr int kYearlyFeeMonth = 99;

// ACOARCHI_A: the `deu_soc` charges of the school year (C_LECTIVO) of the
// school (CODI_COLEGIO), written by the signed-in staff member, in one
// multi-row insert: a yearly category gives one charge of month 99, any other
// one charge for each month from `firstMonth` to `lastMonth`. Each charge's
// `pago` is the sum of the payments of its month, at most the amount. No
// month in the range writes nothing. False when the insert failed.
bool ACOARCHI_A(kit::db::Server& server, int firstMonth, int lastMonth, bool yearly, const FeeCharge& charge,
                const std::vector<FeePayment>& payments = {});

// The `deu_soc` columns of a fee row, and the rows ACOARCHI_A writes, for a
// save that sends them with its other writes.
const QStringList& feeColumns();
std::vector<QVariantList> feeChargeRows(int firstMonth, int lastMonth, bool yearly, const FeeCharge& charge,
                                        const std::vector<FeePayment>& payments = {});

}  // namespace students
