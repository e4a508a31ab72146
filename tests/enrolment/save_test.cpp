// The enrolment save and the cancellation against the real server: the exact
// rows they leave, and every statement failed and dropped in turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>

#include <QMessageBox>

#include "attendance/libre.h"
#include "database.h"
#include "enrolment/enrolment.h"
#include "enrolment/form.h"
#include "faults.h"
#include "passing_hook.h"
#include "program_state.h"
#include "save_faults.h"
#include "scripted_user.h"
#include "shell/session.h"
#include "students/plans.h"

using namespace Qt::StringLiterals;
using namespace enrolment;
using testsupport::Answer;
using testsupport::Box;

namespace {

const QString kSchool = u"0042"_s;
const QString kUser = u"20111222"_s;

Context context() { return {kSchool, 2026, QDate(2026, 3, 10), kUser, 3, 12}; }

const ChangeDateAsk kNoChange = [](bool, const QDate&, const QDate&) { return std::optional<QDate>(); };

// --- a member's year of fees: ALVAREZ (50000001) -----------------------------

enum class FeeKind { Monthly, Yearly };
enum class MonthsPaid { None, Some, All };
enum class EnrolmentFee { None, Paid, Unpaid, PartlyPaid };  // partly: 700 of 1500
enum class PaidBy { Charge, PaymentRow };

// Fee rows as the year's tables list them: mes, cuota, categoria, importe,
// pago, anulado ("-": NULL).
using FeeRows = std::vector<QStringList>;
QString money(qlonglong hundredths) { return QString::number(double(hundredths) / 100.0, 'f', 2); }
qlonglong hundredthsIn(const QString& amount) { return qRound64(amount.toDouble() * 100); }
QStringList chargeRow(int mes, const QString& category, qlonglong importe, qlonglong pago) {
  return {QString::number(mes), u"1"_s, category, money(importe), money(pago), u"-"_s};
}
// A payment row as the program writes it: its amount in importe, pago 0.
QStringList paymentRow(int mes, qlonglong importe) {
  return {QString::number(mes), u"0"_s, u"NULL"_s, money(importe), u"0.00"_s, u"-"_s};
}
bool isCharge(const QStringList& r) { return r[1] == u"1"; }
bool monthHasPayment(const FeeRows& rows, const QString& mes) {
  return std::any_of(rows.begin(), rows.end(), [&](const QStringList& q) { return !isCharge(q) && q[0] == mes; });
}
// Rows as one legible text: "mes cuota categoria importe pago anulado; ...".
std::string feeText(const FeeRows& rows) {
  QStringList lines;
  for (const QStringList& r : rows) lines << r.join(u' ');
  return lines.join(u"; "_s).toStdString();
}
// In the tables' order: by month, its charges first, each kind as written.
FeeRows feeOrder(FeeRows rows) {
  std::stable_sort(rows.begin(), rows.end(), [](const QStringList& a, const QStringList& b) {
    return a[0].toInt() != b[0].toInt() ? a[0].toInt() < b[0].toInt() : a[1] > b[1];
  });
  return rows;
}
// The cancellation: what was paid stays (a charge paid on its row, or whose
// month has a payment); a charge at importe 0 holds nothing to take and
// stays as it is; every other charge is taken: importe 0, its amount in
// anulado.
FeeRows cancelledYear(const FeeRows& rows) {
  FeeRows out;
  for (QStringList r : rows) {
    if (isCharge(r) && r[4] == u"0.00" && r[3] != u"0.00" && !monthHasPayment(rows, r[0])) {
      r[5] = r[3];
      r[3] = u"0.00"_s;
    }
    out.push_back(r);
  }
  return out;
}
// A cancellation that keeps money says so in a box.
bool moneyKept(const FeeRows& rows) {
  return std::any_of(rows.begin(), rows.end(), [](const QStringList& r) { return !isCharge(r) || r[4] != u"0.00"; });
}
const QString kAlvarez = u"WHERE colegio='0042' AND codigo='50000001'"_s;

class EnrolmentSave : public testsupport::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    testsupport::teacherAtSchool(kUser, QDate(2026, 3, 10), kSchool, 2026);
    load();
  }
  void TearDown() override {
    conn_.reset();
    shell::resetState();
    DbTest::TearDown();
  }
  void load() {
    db().reset();
    db().loadScript(QStringLiteral(QUELVAR_SOURCE_DIR "/tests/enrolment/school.sql"));
    // The client's own connection and error handler: every box counts.
    conn_ = shell::CONNECTTO(db().params());
    ASSERT_TRUE(conn_);
  }
  kit::db::Server& conn() { return *conn_; }

  qlonglong rowIdOf(const QString& student, const QString& school = kSchool) {
    return db().scalar(u"SELECT sql_rowid FROM alumnos WHERE colegio='"_s + school + u"' AND codigo='"_s + student + u"'"_s);
  }
  kit::db::Record levelRow(QChar level) {
    for (const auto& r : readLevels(conn(), kSchool))
      if (r.value(u"codigo"_s).trimmed() == QString(level)) return r;
    return {};
  }
  // The input the dialog hands over after choosing `course`.
  SaveInput input(const QString& student, const QString& course, int caso = 1) {
    SaveInput in;
    in.student = readStudent(conn(), kSchool, rowIdOf(student));
    in.chosen = CourseKey(course);
    in.level = levelRow(in.chosen.level());
    in.caso = caso;
    // An enrolled student's date starts as the dialog starts it; any other day of the year otherwise.
    const Cursado cursado(in.student.value(u"cursado"_s).toString());
    in.date = cursado.enrolled()
                  ? enrolmentDateDefault(cursado, in.student.value(u"fecing"_s).toDate(),
                                         in.level.value(u"inicio"_s).toDate(), in.level.value(u"final"_s).toDate())
                  : QDate(2026, 3, 9);
    const QString plan = db().text(u"SELECT plan FROM cursos WHERE colegio='0042' AND codigo='"_s + course + u"'"_s);
    in.plan = plan;
    in.subjects = students::RECARGUEITOR_2(conn(), kSchool, 2026, student,
                                           Cursado(in.student.value(u"cursado"_s).toString()),
                                           CourseKey(in.student.value(u"clave"_s).toString()), PlanCode(plan), false);
    const StudentData data = readStudentData(conn(), context(), in.student, kUser);
    in.categories = data.categories;
    in.collectors = data.collectors;
    in.feeRows = data.fees;
    in.attendedYear = data.attendedYear;
    // The fee fields as the dialog opens them.
    handOver(feeForm(data, in.student), in);
    return in;
  }
  // The fee part of the dialog as it opens for the student as read, and
  // what it hands over to the save.
  static FormModel feeForm(const StudentData& data, const kit::db::Record& student) {
    FormModel form;
    form.openFees(data.feeYear(student, context()));
    return form;
  }
  static void handOver(const FormModel& form, SaveInput& in) {
    in.fees = form.fee.fees;
    in.category = form.fee.category;
    in.pays = form.fee.pays;
    in.paid = form.fee.paid;
    in.amountHundredths = form.fee.amountHundredths;
  }
  // What the fee rule makes of the save's input over the rows the dialog read.
  static FeePlan planOf(const SaveInput& in) {
    const FeeChoice choice = feeChoice(in);
    return feePlan(feeYearOf(in.student, context(), in.feeRows, in.categories), &choice);
  }
  // The tables the saves write, described once, so that only a save's own exchanges are counted.
  void describe() {
    for (const char* t : {"alumnos", "medio", "primario", "novealu", "deu_soc"}) conn().columnsOf(QString::fromLatin1(t));
  }
  std::vector<QStringList> fees(const QString& student) {
    return db().rows(u"SELECT mes,cuota,IFNULL(categoria,'NULL'),importe,pago FROM deu_soc WHERE colegio='0042' AND "
                     u"codigo='"_s + student + u"' AND ano=2026 ORDER BY mes,cuota DESC,sql_rowid"_s);
  }
  std::vector<QStringList> gradeRows(const QString& table, const QString& student) {
    return db().rows(u"SELECT colegio,codigo,curso,materia,posicion,c_lectivo,"_s +
                     (table == u"medio" ? u"numolet,areaomodu,conduc_1,pl_1,r8,"_s : QString()) +
                     u"IFNULL(usuario_q,'-') FROM "_s + table + u" WHERE codigo='"_s + student +
                     u"' ORDER BY colegio,c_lectivo,curso,posicion"_s);
  }
  std::vector<QStringList> novelties(const QString& student) {
    return db().rows(u"SELECT colegio,tipo,IFNULL(fecha,'-'),libre,IFNULL(curso,'-') FROM novealu WHERE codigo='"_s +
                     student + u"' ORDER BY colegio,sql_rowid"_s);
  }
  QStringList studentRow(const QString& student, const QString& school = kSchool) {
    return db().rows(u"SELECT IFNULL(clave,'-'),IFNULL(cursado,'-'),borra,preinscri,IFNULL(preinscur,'-'),"
                     u"IFNULL(fecing,'-'),asociado,IFNULL(categoria,'-'),cobrador,IFNULL(fechaalta,'-'),"
                     u"IFNULL(fechabaja,'-'),titular_recibo,IFNULL(usuario_q,'-') FROM alumnos WHERE colegio='"_s +
                     school + u"' AND codigo='"_s + student + u"'"_s)
        .front();
  }
  // Everything a save may touch, for "nothing changed".
  std::vector<QStringList> everything() {
    std::vector<QStringList> all;
    for (const char* t : {"alumnos", "medio", "primario", "novealu", "deu_soc", "inicobs"}) {
      const auto rows = db().rows(u"SELECT * FROM "_s + QString::fromLatin1(t) + u" ORDER BY sql_rowid"_s);
      all.insert(all.end(), rows.begin(), rows.end());
    }
    return all;
  }

  // ALVAREZ's fee rows of the year, in the tables' order.
  FeeRows yearRows() {
    return db().rows(u"SELECT mes,cuota,IFNULL(categoria,'NULL'),importe,pago,IFNULL(anulado,'-') FROM deu_soc "_s +
                     kAlvarez + u" AND ano=2026 ORDER BY mes,cuota DESC,sql_rowid"_s);
  }
  // April's charge discounted to 600, or the yearly one to 7200.
  static qlonglong discountedOf(FeeKind kind) { return kind == FeeKind::Monthly ? 60000 : 720000; }
  // ALVAREZ's year as her enrolment, the discount and the collection leave
  // it, written out: a member of A (monthly, 1200) or of B (yearly, 9000),
  // with an enrolment fee of 1500 or none; the collection pays March (some)
  // or every month, 3000 (some) or the whole yearly charge, on the charge's
  // row with the payment row the program writes, or by a payment row alone.
  static FeeRows yearAsEnrolled(FeeKind kind, MonthsPaid paid, EnrolmentFee fee, PaidBy by) {
    FeeRows rows;
    auto paidCharge = [&](int mes, const QString& category, qlonglong importe, qlonglong p) {
      rows.push_back(chargeRow(mes, category, importe, by == PaidBy::Charge ? p : 0));
      if (p > 0) rows.push_back(paymentRow(mes, p));
    };
    const bool monthly = kind == FeeKind::Monthly;
    const qlonglong discounted = discountedOf(kind);
    if (monthly) {
      for (int m = 3; m <= 12; ++m) {
        const qlonglong amount = m == 4 ? discounted : 120000;
        const bool p = paid == MonthsPaid::All || (paid == MonthsPaid::Some && m == 3);
        paidCharge(m, u"A"_s, amount, p ? amount : 0);
      }
    } else {
      paidCharge(99, u"B"_s, discounted,
                 paid == MonthsPaid::None ? 0 : paid == MonthsPaid::Some ? 300000 : discounted);
    }
    if (fee != EnrolmentFee::None)
      paidCharge(2, monthly ? u"A"_s : u"B"_s, 150000,
                 fee == EnrolmentFee::Paid ? 150000 : fee == EnrolmentFee::PartlyPaid ? 70000 : 0);
    return feeOrder(rows);
  }
  // The path to it: ALVAREZ enrolled in 2º as a member of her category with
  // the enrolment fee entered, the discount, the collection.
  void enrolAndCollect(FeeKind kind, MonthsPaid paid, EnrolmentFee fee, PaidBy by) {
    const bool monthly = kind == FeeKind::Monthly;
    SaveInput first = input(u"50000001"_s, u"0201M0003M00"_s);
    first.fees = true;
    first.category = monthly ? 0 : 1;
    first.collector = 0;
    first.pays = fee != EnrolmentFee::None;
    first.paid = fee == EnrolmentFee::Paid;
    first.amountHundredths = first.pays ? 150000 : 0;
    testsupport::ScriptedUser user;
    ASSERT_TRUE(GR_MATRI(conn(), context(), first, kNoChange));
    user.verifyDone();
    db().exec(u"UPDATE deu_soc SET importe="_s + money(discountedOf(kind)) + u" "_s + kAlvarez +
              u" AND ano=2026 AND cuota=1 AND mes="_s + (monthly ? u"4"_s : u"99"_s));
    // The enrolment fee paid by a payment row alone: the save's own payment
    // row carries the money, its charge none.
    if (fee == EnrolmentFee::Paid && by == PaidBy::PaymentRow)
      db().exec(u"UPDATE deu_soc SET pago=0 "_s + kAlvarez + u" AND ano=2026 AND mes=2"_s);
    // 700 of the enrolment fee collected later, as the months are.
    if (fee == EnrolmentFee::PartlyPaid) {
      db().exec(u"INSERT INTO deu_soc (colegio, codigo, ano, mes, cuota, categoria, importe, pago, fecha, usuario_q) "
                u"VALUES ('0042', '50000001', 2026, 2, 0, NULL, 700.00, 0, '2026-03-09', '20111222')"_s);
      if (by == PaidBy::Charge)
        db().exec(u"UPDATE deu_soc SET pago=700 "_s + kAlvarez + u" AND ano=2026 AND cuota=1 AND mes=2"_s);
    }
    if (monthly && paid != MonthsPaid::None) {
      const QString months = paid == MonthsPaid::All ? u"3,4,5,6,7,8,9,10,11,12"_s : u"3"_s;
      db().exec(u"INSERT INTO deu_soc (colegio, codigo, ano, mes, cuota, categoria, importe, pago, fecha, "
                u"usuario_q) SELECT colegio, codigo, ano, mes, 0, NULL, importe, 0, '2026-03-09', usuario_q FROM "
                u"deu_soc "_s + kAlvarez + u" AND ano=2026 AND cuota=1 AND mes IN ("_s + months + u")"_s);
      if (by == PaidBy::Charge)
        db().exec(u"UPDATE deu_soc SET pago=importe "_s + kAlvarez + u" AND ano=2026 AND cuota=1 AND mes IN ("_s +
                  months + u")"_s);
    }
    if (!monthly && paid != MonthsPaid::None) {
      const QString amount = paid == MonthsPaid::All ? money(discountedOf(kind)) : u"3000.00"_s;
      if (by == PaidBy::Charge)
        db().exec(u"UPDATE deu_soc SET pago="_s + amount + u" "_s + kAlvarez + u" AND ano=2026 AND mes=99"_s);
      db().exec(u"INSERT INTO deu_soc (colegio, codigo, ano, mes, cuota, categoria, importe, pago, fecha, "
                u"usuario_q) VALUES ('0042', '50000001', 2026, 99, 0, NULL, "_s +
                amount + u", 0, '2026-03-09', '20111222')"_s);
    }
  }
  // ALVAREZ's enrolment cancelled back to 2º; a cancellation that keeps
  // money says so.
  void cancelAlvarez(bool keptMoney) {
    testsupport::ScriptedUser user;
    if (keptMoney) user.expectBox({.kind = Box::Info, .text = keptPaymentsText()});
    kit::db::Record st = readStudent(conn(), kSchool, rowIdOf(u"50000001"_s));
    ASSERT_TRUE(writeCancellation(conn(), context(), st, u"0201M0003M00"_s, 1));
    user.verifyDone();
  }

  std::unique_ptr<kit::db::Server> conn_;
};

// Closes the box a done cancellation shows when money stays, and passes
// every other box on to the hook installed before (the fault helper's).
class KeptMoneyBoxClosed : public testsupport::PassingHook {
 public:
  void boxOpened(const kit::gui::BoxEvent& event) override {
    if (event.kind == kit::gui::BoxKind::Info && event.text == keptPaymentsText()) {
      if (auto* message = qobject_cast<QMessageBox*>(event.box)) message->done(QMessageBox::Rejected);
      return;
    }
    PassingHook::boxOpened(event);
  }
};

QString repeatQuestion() {
  return u"Está matriculando al alumno en una Sala/Grado/Curso similar al grabado anteriormente, desea colocar al "
         u"alumno como REPITIENTE?"_s;
}
const ChangeDateAsk kChangeOn15 = [](bool, const QDate&, const QDate&) { return std::optional<QDate>(QDate(2026, 4, 15)); };

// A medio row as gradeRows() lists it: a row the save inserts ("--" grades)
// or an older one with its first-period grade `pl1`.
QStringList medio(const char* student, const char* curso, const char* materia, int pos, const char* numolet,
                  const char* pl1 = "--", const char* user = "20111222", int year = 2026) {
  const bool inserted = std::strcmp(pl1, "--") == 0;
  const QString blank = inserted ? u"--"_s : u"NULL"_s;
  return {u"0042"_s, QString::fromLatin1(student), QString::fromLatin1(curso), QString::fromLatin1(materia),
          QString::number(pos), QString::number(year), QString::fromLatin1(numolet), u"NULL"_s, blank,
          QString::fromLatin1(pl1), blank, QString::fromLatin1(user)};
}

TEST_F(EnrolmentSave, NotEnrolledToSecondYearWithTransfer) {
  SaveInput in = input(u"50000001"_s, u"0201M0003M00"_s);
  in.transfer = true;
  testsupport::ScriptedUser user;
  ASSERT_TRUE(GR_MATRI(conn(), context(), in, kNoChange));
  EXPECT_TRUE(user.boxes().empty());
  EXPECT_EQ(gradeRows(u"medio"_s, u"50000001"_s),
            (std::vector<QStringList>{medio("50000001", "0042020003M000001M", "L101", 1, "N"),
                                      medio("50000001", "0042020003M000001M", "L102", 2, "N"),
                                      medio("50000001", "0042020003M000001M", "L104", 3, "N"),
                                      {u"0043"_s, u"50000001"_s, u"0043010003M000001M"_s, u"L101"_s, u"1"_s,
                                       u"2026"_s, u"N"_s, u"NULL"_s, u"NULL"_s, u"NULL"_s, u"NULL"_s, u"-"_s}}));
  EXPECT_EQ(studentRow(u"50000001"_s),
            (QStringList{u"0201M0003M00"_s, u"02"_s, u"0"_s, u"0"_s, u"-"_s, u"2026-03-09"_s, u"0"_s, u"-"_s, u"0"_s,
                         u"-"_s, u"-"_s, u"0"_s, kUser}));
  EXPECT_EQ(novelties(u"50000001"_s), (std::vector<QStringList>{{u"0042"_s, u"I"_s, u"2026-03-09"_s, u"0"_s, u"-"_s}}));
  EXPECT_EQ(in.student.value(u"clave"_s).trimmed(), u"0201M0003M00"_s) << "the row is read again";
  // The other school's row of the same student stays.
  EXPECT_EQ(studentRow(u"50000001"_s, u"0043"_s).mid(0, 3), (QStringList{u"0101M0003M00"_s, u"00 "_s, u"0"_s}));
}

TEST_F(EnrolmentSave, NotEnrolledWithMemberFeesAndAPaidEnrolmentFee) {
  SaveInput in = input(u"50000001"_s, u"0201M0003M00"_s);
  in.fees = in.pays = in.paid = true;
  in.amountHundredths = 150000;
  in.category = 0;   // A, 1200.00 a month
  in.collector = 0;  // 1
  ASSERT_TRUE(in.feeRows.empty());
  describe();
  const quint64 exchanges = conn().exchangeCount();
  ASSERT_TRUE(GR_MATRI(conn(), context(), in, kNoChange));
  EXPECT_EQ(conn().exchangeCount() - exchanges, 3u) << "reads and BEGIN, writes, COMMIT";
  std::vector<QStringList> expected = {
      {u"2"_s, u"1"_s, u"A"_s, u"1500.00"_s, u"1500.00"_s, u"NULL"_s},
      {u"2"_s, u"0"_s, u"NULL"_s, u"1500.00"_s, u"0.00"_s, u"2026-03-10"_s},
  };
  for (int m = 3; m <= 12; ++m)
    expected.push_back({QString::number(m), u"1"_s, u"A"_s, u"1200.00"_s, u"0.00"_s, u"NULL"_s});
  EXPECT_EQ(db().rows(u"SELECT mes,cuota,IFNULL(categoria,'NULL'),importe,pago,IFNULL(fecha,'NULL') FROM deu_soc "
                      u"WHERE colegio='0042' AND codigo='50000001' AND ano=2026 ORDER BY mes,cuota DESC"_s),
            expected);
  EXPECT_EQ(studentRow(u"50000001"_s), (QStringList{u"0201M0003M00"_s, u"00"_s, u"0"_s, u"0"_s, u"-"_s,
                                                    u"2026-03-09"_s, u"1"_s, u"A"_s, u"1"_s, u"2026-03-09"_s, u"-"_s,
                                                    u"4"_s, kUser}));
}

TEST_F(EnrolmentSave, RepeatingDropsTheRepeatedYearsRows) {
  SaveInput in = input(u"50000002"_s, u"0201M0003M00"_s, 3);
  ASSERT_TRUE(GR_MATRI(conn(), context(), in, kNoChange));
  EXPECT_EQ(gradeRows(u"medio"_s, u"50000002"_s),
            (std::vector<QStringList>{medio("50000002", "0042010003M000001M", "L101", 1, "N", "8", "20111222", 2024),
                                      medio("50000002", "0042020003M000001M", "L101", 1, "N"),
                                      medio("50000002", "0042020003M000001M", "L102", 2, "N"),
                                      medio("50000002", "0042020003M000001M", "L104", 3, "N")}));
  EXPECT_EQ(studentRow(u"50000002"_s).mid(0, 2), (QStringList{u"0201M0003M00"_s, u"01"_s}));
  EXPECT_EQ(novelties(u"50000002"_s), (std::vector<QStringList>{{u"0042"_s, u"R"_s, u"2026-03-09"_s, u"0"_s, u"-"_s}}));
}

TEST_F(EnrolmentSave, PlanChangeDropsTheModalitysRowsFromThatYearOn) {
  SaveInput in = input(u"50000003"_s, u"0101M0006M00"_s, 4);
  ASSERT_TRUE(GR_MATRI(conn(), context(), in, kNoChange));
  EXPECT_EQ(gradeRows(u"medio"_s, u"50000003"_s),
            (std::vector<QStringList>{medio("50000003", "0042010003M000001M", "L101", 1, "N", "7", "20111222", 2024),
                                      medio("50000003", "0042010006M000001M", "L101", 1, "N"),
                                      medio("50000003", "0042010006M000001M", "L105", 2, "N")}));
  EXPECT_EQ(studentRow(u"50000003"_s).mid(0, 3), (QStringList{u"0101M0006M00"_s, u"00"_s, u"0"_s}));
  EXPECT_TRUE(novelties(u"50000003"_s).empty());
}

TEST_F(EnrolmentSave, SameCourseUntickingOneSubject) {
  // Entered after the year began: a re-save keeps that date.
  db().exec(u"UPDATE alumnos SET fecing='2026-04-20' WHERE colegio='0042' AND codigo='50000004'"_s);
  SaveInput in = input(u"50000004"_s, u"0101M0003M00"_s);
  ASSERT_EQ(in.subjects.size(), 3u);
  in.subjects[2].taken = false;  // INGLÉS
  in.subjects[1].numolet = u"L"_s;
  const auto before = db().rows(u"SELECT * FROM alumnos WHERE codigo='50000004' ORDER BY sql_rowid"_s);
  ASSERT_TRUE(GR_MATRI(conn(), context(), in, kNoChange));
  EXPECT_EQ(gradeRows(u"medio"_s, u"50000004"_s),
            (std::vector<QStringList>{
                {u"0042"_s, u"50000004"_s, u"0042010003M000001M"_s, u"L101"_s, u"1"_s, u"2026"_s, u"N"_s, u"NULL"_s,
                 u"NULL"_s, u"9"_s, u"NULL"_s, kUser},
                {u"0042"_s, u"50000004"_s, u"0042010003M000001M"_s, u"L102"_s, u"2"_s, u"2026"_s, u"L"_s, u"NULL"_s,
                 u"NULL"_s, u"NULL"_s, u"NULL"_s, kUser}}));
  // Fee rows exist: the member data stay; the course and status stay.
  EXPECT_EQ(studentRow(u"50000004"_s), (QStringList{u"0101M0003M00"_s, u"00"_s, u"0"_s, u"0"_s, u"-"_s,
                                                    u"2026-04-20"_s, u"1"_s, u"A"_s, u"1"_s, u"-"_s, u"-"_s, u"0"_s,
                                                    kUser}));
  EXPECT_EQ(db().scalar(u"SELECT COUNT(*) FROM deu_soc WHERE colegio='0042' AND codigo='50000004'"_s), 4);
}

// A re-save of an attending student who entered with a transfer and is
// pre-enrolled for next year: the entry novelty is not written again and
// the pre-enrolment stays; enrolling in the pre-enrolled course takes it up.
TEST_F(EnrolmentSave, AReSaveKeepsTheEntryNoveltyAndTheNextYearsPreEnrolment) {
  db().exec(u"UPDATE alumnos SET cursado='02 ', preinscri=1, preinscur='0201M0003M00' WHERE colegio='0042' AND "
            u"codigo='50000004'"_s);
  const auto before = novelties(u"50000004"_s);
  for (int save = 1; save <= 2; ++save) {
    SCOPED_TRACE(save);
    SaveInput in = input(u"50000004"_s, u"0101M0003M00"_s);
    in.transfer = transferDefault(Cursado(in.student.value(u"cursado"_s).toString()), 0);
    ASSERT_TRUE(in.transfer) << "the dialog starts with \"Ingresa con Pase?\" ticked";
    testsupport::ScriptedUser user;
    ASSERT_TRUE(GR_MATRI(conn(), context(), in, kNoChange));
    EXPECT_EQ(novelties(u"50000004"_s), before);
    EXPECT_EQ(studentRow(u"50000004"_s).mid(0, 5),
              (QStringList{u"0101M0003M00"_s, u"02"_s, u"0"_s, u"1"_s, u"0201M0003M00"_s}));
  }
  // A student not enrolled this year takes the pre-enrolment up, whatever the course.
  db().exec(u"UPDATE alumnos SET preinscri=1, preinscur='0201M0003M00' WHERE colegio='0042' AND codigo='50000001'"_s);
  db().exec(u"INSERT INTO cursos (colegio, codigo, plan, actual) VALUES ('0042', '0201T0003M00', '0042020003M0000', 1)"_s);
  SaveInput in = input(u"50000001"_s, u"0201T0003M00"_s);
  ASSERT_TRUE(GR_MATRI(conn(), context(), in, kNoChange));
  EXPECT_EQ(studentRow(u"50000001"_s).mid(3, 2), (QStringList{u"0"_s, u"-"_s}));
}

// A cancellation keeps the fee rows that carry money; enrolling again the
// same year in the course she was cancelled from asks the repeat question,
// "No" enrols her as not repeating, and the charges of the months left
// without one are written.
TEST_F(EnrolmentSave, CancelThenEnrolAgainWritesTheMissingCharges) {
  kit::db::Record student = readStudent(conn(), kSchool, rowIdOf(u"50000004"_s));
  {
    testsupport::ScriptedUser user;
    user.expectBox({.kind = Box::Info, .text = keptPaymentsText()});
    ASSERT_TRUE(writeCancellation(conn(), context(), student, u"0101M0003M00"_s, 1));
  }
  // April, unpaid, is taken: it owes nothing and keeps its amount.
  ASSERT_EQ(fees(u"50000004"_s), (std::vector<QStringList>{{u"3"_s, u"1"_s, u"A"_s, u"1200.00"_s, u"1200.00"_s},
                                                            {u"3"_s, u"0"_s, u"NULL"_s, u"1200.00"_s, u"0.00"_s},
                                                            {u"4"_s, u"1"_s, u"A"_s, u"0.00"_s, u"0.00"_s}}));
  EXPECT_EQ(db().text(u"SELECT anulado FROM deu_soc WHERE colegio='0042' AND codigo='50000004' AND ano=2026 AND mes=4"_s),
            u"1200.00"_s);
  ASSERT_TRUE(cancelledThisYear(student, 2026));
  SaveInput in = input(u"50000004"_s, u"0101M0003M00"_s);
  ASSERT_EQ(in.feeRows.size(), 3u);
  ASSERT_EQ(in.categories[size_t(in.category)].code, u"A"_s);
  describe();
  const quint64 exchanges = conn().exchangeCount();
  testsupport::ScriptedUser user;
  user.expectBox({.kind = Box::YesNo, .text = repeatQuestion(), .answer = Answer::No});
  ASSERT_TRUE(GR_MATRI(conn(), context(), in, kNoChange));
  user.verifyDone();
  EXPECT_EQ(conn().exchangeCount() - exchanges, 3u);
  std::vector<QStringList> expected = {{u"3"_s, u"1"_s, u"A"_s, u"1200.00"_s, u"1200.00"_s},
                                       {u"3"_s, u"0"_s, u"NULL"_s, u"1200.00"_s, u"0.00"_s}};
  for (int m = 4; m <= 12; ++m) expected.push_back({QString::number(m), u"1"_s, u"A"_s, u"1200.00"_s, u"0.00"_s});
  EXPECT_EQ(fees(u"50000004"_s), expected);
  EXPECT_EQ(studentRow(u"50000004"_s).mid(0, 3), (QStringList{u"0101M0003M00"_s, u"00"_s, u"0"_s}));
  EXPECT_EQ(gradeRows(u"medio"_s, u"50000004"_s).size(), 3u);
  EXPECT_EQ(novelties(u"50000004"_s), (std::vector<QStringList>{{u"0043"_s, u"I"_s, u"2026-03-02"_s, u"0"_s, u"-"_s}}));
  // Saved again: every month has its charge now, none is added.
  SaveInput again = input(u"50000004"_s, u"0101M0003M00"_s);
  ASSERT_TRUE(GR_MATRI(conn(), context(), again, kNoChange));
  EXPECT_EQ(fees(u"50000004"_s), expected);
}

// After this year's cancellation the repeat question comes when the course
// chosen is of her course's grade year or repeats the grade year the student
// attended before the cancelled enrolment: "Si" enrols her as repeating
// ("01" and the novelty "R"), "No" as not repeating, with the usual writes
// either way.
TEST_F(EnrolmentSave, AfterACancellationTheRepeatOfTheGradeYearAttendedBefore) {
  const QString question = repeatQuestion();
  const QStringList kept2025 = medio("50000002", "0042020003M000001M", "L101", 1, "N", "4", "20111222", 2025);
  struct Case {
    const char* name;
    Answer answer;
    QString cursado;
    std::vector<QStringList> novelties;
    bool keeps2025;  // a repeat drops the rows of the year repeated
  };
  const std::vector<Case> cases = {
      {"asked, Si", Answer::Yes, u"01"_s, {{u"0042"_s, u"R"_s, u"2026-03-09"_s, u"0"_s, u"-"_s}}, false},
      {"asked, No", Answer::No, u"00"_s, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    load();
    // 2º last year, sent back to it by this year's cancellation.
    db().exec(u"UPDATE alumnos SET fechabaja='2026-03-05' WHERE colegio='0042' AND codigo='50000002'"_s);
    SaveInput in = input(u"50000002"_s, u"0201M0003M00"_s);
    ASSERT_TRUE(cancelledThisYear(in.student, 2026));
    ASSERT_EQ(in.attendedYear, 2);
    testsupport::ScriptedUser user;
    user.expectBox({.kind = Box::YesNo, .text = question, .caption = u"Atención"_s, .answer = c.answer});
    ASSERT_TRUE(GR_MATRI(conn(), context(), in, kNoChange));
    user.verifyDone();
    EXPECT_EQ(studentRow(u"50000002"_s).mid(0, 3), (QStringList{u"0201M0003M00"_s, c.cursado, u"0"_s}));
    EXPECT_EQ(novelties(u"50000002"_s), c.novelties);
    const auto rows = gradeRows(u"medio"_s, u"50000002"_s);
    EXPECT_EQ(std::count(rows.begin(), rows.end(), kept2025), c.keeps2025 ? 1 : 0);
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const QStringList& r) { return r[5] == u"2026"; }), 3);
  }

  // Through the writes themselves: enrolled in 2º after finishing 1º,
  // cancelled back to the same 2º, enrolled there again: asked once too
  // often, "No" enrols her as promoted.
  load();
  db().exec(u"INSERT INTO medio (colegio, codigo, curso, materia, posicion, c_lectivo, numolet) VALUES "
            u"('0042', '50000001', '0042010003M000001M', 'L101', 1, 2025, 'N')"_s);
  {
    SaveInput first = input(u"50000001"_s, u"0201M0003M00"_s);
    testsupport::ScriptedUser user;
    ASSERT_TRUE(GR_MATRI(conn(), context(), first, kNoChange));
    ASSERT_TRUE(writeCancellation(conn(), context(), first.student, u"0201M0003M00"_s, 2));
    SaveInput again = input(u"50000001"_s, u"0201M0003M00"_s);
    EXPECT_EQ(again.attendedYear, 1);
    user.expectBox({.kind = Box::YesNo, .text = question, .answer = Answer::No});
    ASSERT_TRUE(GR_MATRI(conn(), context(), again, kNoChange));
    user.verifyDone();
    EXPECT_EQ(studentRow(u"50000001"_s).mid(0, 3), (QStringList{u"0201M0003M00"_s, u"00"_s, u"0"_s}));
    EXPECT_TRUE(novelties(u"50000001"_s).empty());
  }
  // A repeat enrolled and then cancelled back to its course leaves no row of
  // the year repeated, whether the cancellation states "Repitió el Ciclo
  // Lectivo anterior" or the state it offers first, "No conoce el estado
  // anterior", which records nothing: the course's grade year still asks.
  for (const int state : {3, 1}) {
    SCOPED_TRACE(state);
    load();
    SaveInput repeat = input(u"50000002"_s, u"0201M0003M00"_s);
    testsupport::ScriptedUser user;
    user.expectBox({.kind = Box::YesNo, .text = question, .answer = Answer::Yes});
    ASSERT_TRUE(GR_MATRI(conn(), context(), repeat, kNoChange));
    ASSERT_EQ(studentRow(u"50000002"_s).mid(0, 2), (QStringList{u"0201M0003M00"_s, u"01"_s}));
    ASSERT_TRUE(writeCancellation(conn(), context(), repeat.student, u"0201M0003M00"_s, state));
    SaveInput again = input(u"50000002"_s, u"0201M0003M00"_s);
    EXPECT_EQ(again.attendedYear, 1) << "2024's 1º";
    user.expectBox({.kind = Box::YesNo, .text = question, .answer = Answer::Yes});
    ASSERT_TRUE(GR_MATRI(conn(), context(), again, kNoChange));
    user.verifyDone();
    EXPECT_EQ(studentRow(u"50000002"_s).mid(0, 2), (QStringList{u"0201M0003M00"_s, u"01"_s}));
    EXPECT_EQ(novelties(u"50000002"_s), (std::vector<QStringList>{{u"0042"_s, u"R"_s, u"2026-03-09"_s, u"0"_s, u"-"_s}}));
  }
  // Asked already by the promotion rules (a course chosen in the list), the
  // save does not ask again.
  load();
  db().exec(u"UPDATE alumnos SET fechabaja='2026-03-05' WHERE colegio='0042' AND codigo='50000002'"_s);
  SaveInput chosen = input(u"50000002"_s, u"0201M0003M00"_s);
  chosen.repeatAnswered = true;
  testsupport::ScriptedUser user;
  ASSERT_TRUE(GR_MATRI(conn(), context(), chosen, kNoChange));
  EXPECT_EQ(studentRow(u"50000002"_s).mid(0, 2), (QStringList{u"0201M0003M00"_s, u"00"_s}));
}

// CORIA passed 1º in 2024 and attended 2º in 2025; enrolled in 3º this
// year, she is cancelled back to 1º (the cancellation lists every course of
// the level) and enrolled in 2º as repeating it, whether the list's box or
// the save's question made the repeat. The repeat deletes the rows of the
// grade year repeated, 2º of 2025; her 1º of 2024, the grade year the
// cancellation named, stays.
TEST_F(EnrolmentSave, ARepeatAfterACancellationDeletesOnlyTheRepeatedGradeYearsRows) {
  const QStringList passed2024 = medio("50000003", "0042010003M000001M", "L101", 1, "N", "7", "20111222", 2024);
  struct Case {
    const char* name;
    bool answeredByTheList;  // "Matricula como Repitiente"; else the save's question, Sí
  };
  for (const Case& c : {Case{"the list's box", true}, Case{"the save's question", false}}) {
    SCOPED_TRACE(c.name);
    load();
    db().exec(u"INSERT INTO c_plan (colegio, codigo, plan, actual) VALUES ('0042', '0042030003M0000', 'TERCER AÑO - "
              u"BACHILLER', 1)"_s);
    db().exec(u"INSERT INTO cursos (colegio, codigo, plan, actual) VALUES ('0042', '0301M0003M00', '0042030003M0000', 1)"_s);
    db().exec(u"INSERT INTO m_plan (colegio, codigo, materia, posicion, numolet, promexa) VALUES "
              u"('0042', '0042030003M0000', '101', 1, 'N', 'P')"_s);
    testsupport::ScriptedUser user;
    SaveInput third = input(u"50000003"_s, u"0301M0003M00"_s);
    ASSERT_TRUE(GR_MATRI(conn(), context(), third, kNoChange));
    ASSERT_TRUE(writeCancellation(conn(), context(), third.student, u"0101M0003M00"_s, 1));
    SaveInput in = input(u"50000003"_s, u"0201M0003M00"_s, c.answeredByTheList ? 3 : 1);
    ASSERT_EQ(in.attendedYear, 2) << "2025's 2º";
    in.repeatAnswered = c.answeredByTheList;
    if (!c.answeredByTheList) user.expectBox({.kind = Box::YesNo, .text = repeatQuestion(), .answer = Answer::Yes});
    ASSERT_TRUE(GR_MATRI(conn(), context(), in, kNoChange));
    user.verifyDone();
    EXPECT_EQ(gradeRows(u"medio"_s, u"50000003"_s),
              (std::vector<QStringList>{passed2024, medio("50000003", "0042020003M000001M", "L101", 1, "N"),
                                        medio("50000003", "0042020003M000001M", "L102", 2, "N"),
                                        medio("50000003", "0042020003M000001M", "L104", 3, "N")}));
    EXPECT_EQ(studentRow(u"50000003"_s).mid(0, 3), (QStringList{u"0201M0003M00"_s, u"01"_s, u"0"_s}));
    EXPECT_EQ(novelties(u"50000003"_s), (std::vector<QStringList>{{u"0042"_s, u"R"_s, u"2026-03-09"_s, u"0"_s, u"-"_s}}));
  }
}

// The cancellation takes the unpaid enrolment-fee charge with the other
// unpaid charges. Enrolled again as the member she still is, it comes back
// at its amount: the form opens with it entered, and the save writes its
// charge (and payment, when paid now) with the months that have no charge,
// and the date of leaving goes. Its amount cleared, the save refuses it.
TEST_F(EnrolmentSave, AfterACancellationTheUnpaidEnrolmentFeeComesBackAtItsAmount) {
  struct Case {
    const char* name;
    bool paid;
    std::vector<QStringList> month2;
  };
  const std::vector<Case> cases = {
      {"unpaid", false, {{u"2"_s, u"1"_s, u"A"_s, u"1500.00"_s, u"0.00"_s}}},
      {"paid now", true, {{u"2"_s, u"1"_s, u"A"_s, u"1500.00"_s, u"1500.00"_s}, {u"2"_s, u"0"_s, u"NULL"_s, u"1500.00"_s, u"0.00"_s}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    load();
    db().exec(u"INSERT INTO deu_soc (colegio, codigo, ano, mes, cuota, categoria, importe, pago, usuario_q) VALUES "
              u"('0042', '50000004', 2026, 2, 1, 'A', 1500.00, 0.00, '20111222')"_s);
    kit::db::Record student = readStudent(conn(), kSchool, rowIdOf(u"50000004"_s));
    {
      testsupport::ScriptedUser user;
      user.expectBox({.kind = Box::Info, .text = keptPaymentsText()});
      ASSERT_TRUE(writeCancellation(conn(), context(), student, u"0101M0003M00"_s, 1));
    }
    ASSERT_EQ(studentRow(u"50000004"_s)[10], u"2026-03-10"_s);
    SaveInput in = input(u"50000004"_s, u"0101M0003M00"_s);
    EXPECT_TRUE(in.fees);
    EXPECT_TRUE(in.pays) << "the enrolment fee the cancellation took";
    EXPECT_EQ(in.amountHundredths, 150000);
    EXPECT_FALSE(in.paid);
    // Its amount cleared: refused, nothing sent; then as it came back.
    in.amountHundredths = 0;
    const auto before = everything();
    const quint64 start = conn().statementCount();
    testsupport::ScriptedUser user;
    user.expectBox({.kind = Box::Stop, .text = u"El importe de la Matrícula no puede ser Cero..."_s});
    Field focus = Field::None;
    EXPECT_FALSE(GR_MATRI(conn(), context(), in, kNoChange, &focus));
    EXPECT_EQ(focus, Field::Amount);
    EXPECT_EQ(conn().statementCount(), start);
    EXPECT_EQ(everything(), before);
    in.amountHundredths = 150000;
    in.paid = c.paid;
    user.expectBox({.kind = Box::YesNo, .text = repeatQuestion(), .answer = Answer::No});
    ASSERT_TRUE(GR_MATRI(conn(), context(), in, kNoChange));
    user.verifyDone();
    std::vector<QStringList> expected = c.month2;
    expected.push_back({u"3"_s, u"1"_s, u"A"_s, u"1200.00"_s, u"1200.00"_s});
    expected.push_back({u"3"_s, u"0"_s, u"NULL"_s, u"1200.00"_s, u"0.00"_s});
    for (int m = 4; m <= 12; ++m) expected.push_back({QString::number(m), u"1"_s, u"A"_s, u"1200.00"_s, u"0.00"_s});
    EXPECT_EQ(fees(u"50000004"_s), expected);
    const QStringList row = studentRow(u"50000004"_s);
    EXPECT_EQ(row.mid(0, 3), (QStringList{u"0101M0003M00"_s, u"00"_s, u"0"_s}));
    EXPECT_EQ(row[10], u"-"_s) << "a member again";
    // Saved again: the charge is there, the fee is closed and nothing is added.
    SaveInput again = input(u"50000004"_s, u"0101M0003M00"_s);
    EXPECT_FALSE(planOf(again).enrolmentFeeOpen);
    ASSERT_TRUE(GR_MATRI(conn(), context(), again, kNoChange));
    EXPECT_EQ(fees(u"50000004"_s), expected);
  }
}

// DOMÍNGUEZ is a member in category C, which the school has since withdrawn
// (its list holds A and B): March is charged in C and paid, April charged
// and unpaid. The cancellation keeps March and takes April away. Enrolled
// again with something to charge (months left without a charge, or the
// enrolment fee entered), the save first refuses, naming C, before sending
// anything; with A chosen from the list it charges them in A, which becomes
// her category. With nothing to charge it saves as before, without a
// category.
TEST_F(EnrolmentSave, AfterACancellationAWithdrawnCategoryIsReplacedBeforeTheChargesAreWrittenAgain) {
  std::vector<QStringList> keptMarch = {{u"3"_s, u"1"_s, u"C"_s, u"1200.00"_s, u"1200.00"_s},
                                        {u"3"_s, u"0"_s, u"NULL"_s, u"1200.00"_s, u"0.00"_s}};
  std::vector<QStringList> monthsInA = keptMarch, everyMonthPaid = keptMarch;
  for (int m = 4; m <= 12; ++m) {
    monthsInA.push_back({QString::number(m), u"1"_s, u"A"_s, u"1200.00"_s, u"0.00"_s});
    everyMonthPaid.push_back({QString::number(m), u"1"_s, u"C"_s, u"1200.00"_s, u"1200.00"_s});
  }
  const std::vector<QStringList> feeInA = {{u"2"_s, u"1"_s, u"A"_s, u"1500.00"_s, u"1500.00"_s},
                                           {u"2"_s, u"0"_s, u"NULL"_s, u"1500.00"_s, u"0.00"_s}};
  auto with = [](std::vector<QStringList> first, const std::vector<QStringList>& then) {
    first.insert(first.end(), then.begin(), then.end());
    return first;
  };
  struct Case {
    const char* name;
    bool everyMonthPaid;  // before the cancellation: it keeps them all
    bool pays;            // the enrolment fee entered, 1500 paid
    bool refused;         // without a category chosen
    std::vector<QStringList> fees;
    QString categoria;
  };
  const std::vector<Case> cases = {
      {"the months left without a charge", false, false, true, monthsInA, u"A"_s},
      {"the months and the enrolment fee", false, true, true, with(feeInA, monthsInA), u"A"_s},
      {"every month kept, the enrolment fee entered", true, true, true, with(feeInA, everyMonthPaid), u"A"_s},
      {"nothing to charge", true, false, false, everyMonthPaid, u"C"_s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    load();
    db().exec(u"UPDATE alumnos SET categoria='C' WHERE colegio='0042' AND codigo='50000004'"_s);
    db().exec(u"UPDATE deu_soc SET categoria='C' WHERE colegio='0042' AND codigo='50000004' AND ano=2026 AND cuota=1"_s);
    if (c.everyMonthPaid) {
      db().exec(u"UPDATE deu_soc SET pago=importe WHERE colegio='0042' AND codigo='50000004' AND ano=2026 AND mes=4"_s);
      for (int m = 5; m <= 12; ++m)
        db().exec(u"INSERT INTO deu_soc (colegio, codigo, ano, mes, cuota, categoria, importe, pago, usuario_q) VALUES "
                  u"('0042', '50000004', 2026, "_s +
                  QString::number(m) + u", 1, 'C', 1200.00, 1200.00, '20111222')"_s);
    }
    kit::db::Record student = readStudent(conn(), kSchool, rowIdOf(u"50000004"_s));
    {
      testsupport::ScriptedUser user;
      user.expectBox({.kind = Box::Info, .text = keptPaymentsText()});
      ASSERT_TRUE(writeCancellation(conn(), context(), student, u"0101M0003M00"_s, 1));
    }
    SaveInput in = input(u"50000004"_s, u"0101M0003M00"_s);
    ASSERT_EQ(in.category, -1) << "no category shown";
    if (c.pays) {
      in.pays = in.paid = true;
      in.amountHundredths = 150000;
    }
    testsupport::ScriptedUser user;
    if (c.refused) {
      const auto before = everything();
      const quint64 start = conn().statementCount();
      user.expectBox({.kind = Box::Stop,
                      .text = u"La categoría de socio \"C\" del alumno ya no figura entre las categorías del "
                              u"establecimiento: elija una de la lista de categorías para registrar las cuotas que "
                              u"adeuda y vuelva a grabar..."_s,
                      .caption = u"Atención"_s});
      Field focus = Field::None;
      EXPECT_FALSE(GR_MATRI(conn(), context(), in, kNoChange, &focus));
      user.verifyDone();
      EXPECT_EQ(focus, Field::Category);
      EXPECT_EQ(conn().statementCount(), start);
      EXPECT_EQ(everything(), before);
      in.category = 0;  // A-ACTIVO- 1200.00
    }
    user.expectBox({.kind = Box::YesNo, .text = repeatQuestion(), .answer = Answer::No});
    ASSERT_TRUE(GR_MATRI(conn(), context(), in, kNoChange));
    user.verifyDone();
    EXPECT_EQ(fees(u"50000004"_s), c.fees);
    const QStringList row = studentRow(u"50000004"_s);
    EXPECT_EQ(row.mid(0, 3), (QStringList{u"0101M0003M00"_s, u"00"_s, u"0"_s}));
    EXPECT_EQ(row[7], c.categoria);
    EXPECT_EQ(row[10], u"-"_s) << "a member again: the date of leaving goes";
    // Saved again in the category she now has: nothing more is charged.
    SaveInput again = input(u"50000004"_s, u"0101M0003M00"_s);
    ASSERT_TRUE(GR_MATRI(conn(), context(), again, kNoChange));
    EXPECT_EQ(fees(u"50000004"_s), c.fees);
  }
}

// A member's year of fees through this year's cancellation and her
// enrolment again, over every combination of her fee kind, the months paid,
// the enrolment fee, her category as the catalogue has it afterwards and
// what the secretary leaves on the form. ALVAREZ is enrolled in 2º as a
// member of A (monthly, 1200) or of B (yearly, 9000), with an enrolment fee
// of 1500 or none; the secretary discounts April (to 600) or the yearly
// charge (to 7200); the collection pays what the row says, on the charge's
// own row (with the payment row it writes) or by a payment row alone; her
// enrolment is cancelled back to 2º; the school then withdraws her category,
// or makes it of the other kind, or leaves it; she is enrolled in 2º again.
// Each row's rows are the rule's, written out here:
// - what was paid stays: a charge paid on its row, or whose month has a
//   payment (any payment row, its amount in importe), is kept; a charge at
//   importe 0 (the months after a member became "libre") holds nothing to
//   take and stays as it is; the cancellation takes the others;
// - each unpaid charge the cancellation took comes back (the enrolment fee
//   at its amount), in her category, or where it was withdrawn in the one
//   chosen from the list (refused until one is), unless the secretary
//   chooses another; a charge that comes back in the category it had comes
//   back at the amount it had (two charges of one month as two), in another
//   at that category's amount;
// - a taken charge paid since (on its row or by a payment row) is a kept
//   charge at the amount it had; one given an amount since is an ordinary
//   charge, which a cancellation takes again at that amount;
// - a year is charged month by month or by one yearly row, never both: a
//   kept yearly row covers every month, kept monthly rows stop a yearly row;
//   a category of the other kind charges only what no kept row covers, or is
//   refused before anything is sent;
// - the category list opens only when something is to be charged in a
//   category;
// - "Ingresa cuota?" opens ticked exactly when she is a member (asociado 1,
//   not made "libre" before the cancellation), whatever her amounts: here
//   always; ticked, she stays a member (asociado 1); unticked, the family
//   leaves: nothing is charged, what was taken goes, the date of leaving
//   stays and she is no longer a member (asociado 0). The form opened again
//   on her, enrolled, shows "Ingresa cuota?" unticked and free, as for any
//   non-member. Cancelled again after leaving so, the form opens with it
//   unticked, and saved as it opens nothing is charged and she stays out.
// The form must show what the save does, and saving again adds nothing.
TEST_F(EnrolmentSave, AYearOfFeesThroughACancellationAndAnEnrolmentAgain) {
  using Kind = FeeKind;
  using Paid = MonthsPaid;
  using Fee = EnrolmentFee;
  enum class Her { Listed, Withdrawn, ChangedKind };
  enum class Choice { AsItOpens, SameKind, OtherKind, Leaving };
  const char* kinds[] = {"monthly", "yearly"};
  const char* paids[] = {"nothing paid", "some paid", "all paid"};
  const char* feeNames[] = {"no enrolment fee", "the enrolment fee paid", "the enrolment fee unpaid"};
  const char* hers[] = {"her category listed", "her category withdrawn", "her category made of the other kind"};
  const char* choices[] = {"the form as it opens", "a category of her kind chosen", "a category of the other kind chosen",
                           "\"Ingresa cuota?\" unticked"};
  const char* paidBys[] = {"paid on the charge", "paid by a payment row"};
  int rows = 0, failed = 0;
  for (const Kind kind : {Kind::Monthly, Kind::Yearly})
    for (const Paid paid : {Paid::None, Paid::Some, Paid::All})
      for (const Fee fee : {Fee::None, Fee::Paid, Fee::Unpaid})
        for (const PaidBy by : {PaidBy::Charge, PaidBy::PaymentRow})
        for (const Her her : {Her::Listed, Her::Withdrawn, Her::ChangedKind})
          for (const Choice choice : {Choice::AsItOpens, Choice::SameKind, Choice::OtherKind, Choice::Leaving}) {
            // Nothing paid: how it was paid makes no row of its own.
            if (by == PaidBy::PaymentRow && paid == Paid::None && fee != Fee::Paid) continue;
            const std::string name = std::string(kinds[int(kind)]) + ", " + paids[int(paid)] + ", " +
                                     feeNames[int(fee)] + ", " + paidBys[int(by)] + ", " + hers[int(her)] + ", " +
                                     choices[int(choice)];
            SCOPED_TRACE(name);
            const auto parts = testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
            ++rows;
            // --- The rule, written out. ---
            const bool monthly = kind == Kind::Monthly;
            const QString mine = monthly ? u"A"_s : u"B"_s;
            // The catalogue after the school's change: code -> {amount, yearly}.
            std::map<QString, std::pair<qlonglong, bool>> catalogue = {
                {u"A"_s, {120000, false}}, {u"B"_s, {900000, true}}, {u"D"_s, {150000, false}}, {u"E"_s, {1200000, true}}};
            if (her == Her::Withdrawn) catalogue.erase(mine);
            if (her == Her::ChangedKind) catalogue[mine].second = !catalogue[mine].second;
            const FeeRows before = yearAsEnrolled(kind, paid, fee, by);
            // What the cancellation keeps and what it takes.
            const FeeRows afterCancel = cancelledYear(before);
            FeeRows kept;
            for (const QStringList& r : afterCancel)
              if (r[5] == u"-") kept.push_back(r);
            const bool keptMoney = moneyKept(before);
            // What no kept row covers; kept monthly rows.
            std::vector<int> uncovered;
            if (monthly ? paid != Paid::All : paid == Paid::None)
              for (int m = monthly && paid == Paid::Some ? 4 : 3; m <= 12; ++m) uncovered.push_back(m);
            const bool keptMonths = monthly && paid != Paid::None;
            const bool feeComesBack = fee == Fee::Unpaid;
            const bool toCharge = !uncovered.empty() || feeComesBack;
            // The category the form is left with.
            const bool listOpens = toCharge;
            QString chosen = her == Her::Withdrawn ? QString() : mine;
            if (listOpens && choice == Choice::SameKind) chosen = monthly ? u"D"_s : u"E"_s;
            if (listOpens && choice == Choice::OtherKind) chosen = monthly ? u"E"_s : u"D"_s;
            const bool leaving = choice == Choice::Leaving;
            QString refusal;
            if (!leaving && toCharge && chosen.isEmpty()) refusal = withdrawnCategoryText(mine);
            if (!leaving && refusal.isEmpty() && !uncovered.empty() && catalogue[chosen].second && keptMonths)
              refusal = yearlyOverMonthsText(chosen);
            // A charge taken in `chosen` comes back at the amount it had;
            // any other at the catalogue's.
            auto amountIn = [&](int mes) {
              for (const QStringList& r : afterCancel)
                if (isCharge(r) && r[0].toInt() == mes && r[5] != u"-" && r[2] == chosen) return hundredthsIn(r[5]);
              return catalogue[chosen].first;
            };
            FeeRows after = kept;
            if (!leaving && refusal.isEmpty()) {
              if (!uncovered.empty()) {
                if (catalogue[chosen].second)
                  after.push_back(chargeRow(99, chosen, amountIn(99), 0));
                else
                  for (int m : uncovered) after.push_back(chargeRow(m, chosen, amountIn(m), 0));
              }
              if (feeComesBack) after.push_back(chargeRow(2, chosen, 150000, 0));
            }
            const QString categoria = leaving || chosen.isEmpty() || !refusal.isEmpty() ? mine : chosen;
            const QString fechabaja = leaving || !refusal.isEmpty() ? u"2026-03-10"_s : u"-"_s;

            // --- The path. ---
            load();
            db().exec(u"INSERT INTO catego (colegio, codigo, descri, importe, anual) VALUES "
                      u"('0042', 'D', 'ACTIVO FAMILIAR', 1500.00, 0), ('0042', 'E', 'ANUAL FAMILIAR', 12000.00, 1)"_s);
            enrolAndCollect(kind, paid, fee, by);
            ASSERT_FALSE(HasFatalFailure());
            EXPECT_EQ(feeText(yearRows()), feeText(before)) << "as enrolled and paid";
            // Cancelled back to 2º; what was paid stays, and the box says so.
            cancelAlvarez(keptMoney);
            ASSERT_FALSE(HasFatalFailure());
            EXPECT_EQ(feeText(yearRows()), feeText(afterCancel)) << "as cancelled";
            if (her == Her::Withdrawn) db().exec(u"DELETE FROM catego WHERE colegio='0042' AND codigo='"_s + mine + u"'"_s);
            if (her == Her::ChangedKind)
              db().exec(u"UPDATE catego SET anual=1-anual WHERE colegio='0042' AND codigo='"_s + mine + u"'"_s);

            // The form as it opens.
            SaveInput in = input(u"50000001"_s, u"0201M0003M00"_s);
            in.repeatAnswered = true;  // "Matricula" in the list's box
            const StudentData data = readStudentData(conn(), context(), in.student, kUser);
            FormModel form = feeForm(data, in.student);
            auto at = [&](const QString& code) {
              for (size_t i = 0; i < data.categories.size(); ++i)
                if (data.categories[i].code == code) return int(i);
              return -1;
            };
            EXPECT_TRUE(form.fee.fees) << "a member at the cancellation";
            EXPECT_TRUE(form.enabled(110)) << "\"Ingresa cuota?\" free";
            EXPECT_EQ(form.enabled(112), listOpens) << "the category list";
            EXPECT_EQ(form.fee.category, her == Her::Withdrawn ? -1 : at(mine));
            EXPECT_FALSE(form.enabled(113));
            EXPECT_EQ(form.fee.pays, fee != Fee::None) << "\"Debe abonar matrícula?\"";
            EXPECT_EQ(form.fee.amountHundredths, fee != Fee::None ? 150000 : 0);
            EXPECT_EQ(form.fee.paid, fee == Fee::Paid);
            EXPECT_EQ(form.enabled(114), fee != Fee::Paid);
            // What the secretary leaves on it, where the form lets her.
            if (leaving && form.enabled(110)) form.setFees(false);
            if (choice == Choice::SameKind || choice == Choice::OtherKind) {
              if (form.enabled(112)) form.fee.category = at(chosen);
            }
            handOver(form, in);
            // The form holds the charges the save writes, at their amounts.
            if (refusal.isEmpty()) {
              FeeRows charges;
              const FeePlan shown = form.plan();
              for (size_t i = 0; i < shown.months.size() && i < shown.amounts.size(); ++i)
                charges.push_back(chargeRow(shown.months[i], chosen, shown.amounts[i], 0));
              FeeRows written(after.begin() + qsizetype(kept.size()), after.end());
              if (feeComesBack && !leaving) written.pop_back();
              EXPECT_EQ(feeText(charges), feeText(written)) << "the form's charges";
            }
            const auto cancelled = everything();
            const quint64 start = conn().statementCount();
            testsupport::ScriptedUser user;
            Field focus = Field::None;
            if (!refusal.isEmpty()) {
              user.expectBox({.kind = Box::Stop, .text = refusal, .caption = u"Atención"_s});
              EXPECT_FALSE(GR_MATRI(conn(), context(), in, kNoChange, &focus));
              EXPECT_EQ(focus, Field::Category);
              EXPECT_EQ(conn().statementCount(), start) << "refused before anything is sent";
              EXPECT_EQ(everything(), cancelled);
            } else {
              EXPECT_TRUE(GR_MATRI(conn(), context(), in, kNoChange, &focus));
            }
            user.verifyDone();
            EXPECT_EQ(feeText(yearRows()), feeText(feeOrder(refusal.isEmpty() ? after : afterCancel)));
            EXPECT_EQ(studentRow(u"50000001"_s)[7].toStdString(), categoria.toStdString()) << "her category";
            EXPECT_EQ(studentRow(u"50000001"_s)[10].toStdString(), fechabaja.toStdString()) << "the date of leaving";
            EXPECT_EQ(studentRow(u"50000001"_s)[6].toStdString(), leaving ? "0" : "1") << "a member";
            if (leaving) {
              // The form opened again on her, enrolled: as for a non-member.
              const kit::db::Record now = readStudent(conn(), kSchool, rowIdOf(u"50000001"_s));
              const FormModel reopened = feeForm(readStudentData(conn(), context(), now, kUser), now);
              EXPECT_FALSE(reopened.fee.fees) << "\"Ingresa cuota?\" of a former member";
              EXPECT_TRUE(reopened.enabled(110)) << "\"Ingresa cuota?\" of a former member free";
            }
            if (refusal.isEmpty()) {
              // Enrolled now: saved again, nothing more is charged.
              SaveInput again = input(u"50000001"_s, u"0201M0003M00"_s);
              EXPECT_TRUE(GR_MATRI(conn(), context(), again, kNoChange));
              EXPECT_EQ(feeText(yearRows()), feeText(feeOrder(after))) << "saved again";
            }
            if (leaving) {
              // Cancelled again, no longer a member: what was paid stays and
              // nothing is taken; the form opens with "Ingresa cuota?"
              // unticked, and as it opens charges nothing.
              cancelAlvarez(keptMoney);
              ASSERT_FALSE(HasFatalFailure());
              EXPECT_EQ(feeText(yearRows()), feeText(kept)) << "cancelled again";
              SaveInput second = input(u"50000001"_s, u"0201M0003M00"_s);
              second.repeatAnswered = true;
              EXPECT_FALSE(second.fees) << "\"Ingresa cuota?\" after leaving";
              EXPECT_TRUE(GR_MATRI(conn(), context(), second, kNoChange));
              EXPECT_EQ(feeText(yearRows()), feeText(kept)) << "enrolled again as the form opens";
              EXPECT_EQ(studentRow(u"50000001"_s)[10].toStdString(), "2026-03-10") << "the date of leaving";
              EXPECT_EQ(studentRow(u"50000001"_s)[6].toStdString(), "0") << "a member";
            }
            if (testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count() > parts) ++failed;
          }
  EXPECT_EQ(rows, 384);
  EXPECT_EQ(failed, 0) << failed << " of " << rows << " rows failed";
}

// The same rule over what can happen to the year around the cancellation,
// her category listed and the form left as it opens or with "Ingresa
// cuota?" unticked. ALVAREZ's year is as above (nothing or some paid, on the
// charge's row with the program's payment row); then:
// - nothing more;
// - the first charge taken (April or the yearly one, else the enrolment fee)
//   is paid since, on its row (pago its amount) or by a payment row as the
//   program writes it (importe its amount, pago 0): it is kept at the
//   amount it had, and "Pagó la matrícula?" opens ticked for the fee;
// - she was made "libre" in May before the cancellation (her unpaid charges
//   after May at importe 0, her date of leaving 31 May): nothing of them is
//   taken, they stay at 0 and cover their months;
// - a second charge of April (300) or of the yearly fee (500) stood beside
//   the first: unpaid, both are taken and both come back as themselves;
// - the first charge taken is given an amount since (800, 8000 or 1000),
//   she is enrolled again as the form opens (the charge kept at that amount
//   is an ordinary charge: anulado NULL) and cancelled again: taken at that
//   amount, it comes back at it;
// - the same, then made "libre" in March (the libre write) before she is
//   cancelled again: the charge at 0 is not taken and does not come back;
// - the school made her category free (its amount 0) and her unpaid charges
//   0 before the cancellation: nothing of them is taken;
// - December given free (importe 0) and every other month paid by a payment
//   row before the cancellation (monthly only).
// The enrolment fee is also partly paid (700 of 1500), and paid or partly
// paid on its row (with the program's payment row) or by a payment row
// alone (nothing else since).
// The enrolment again: the taken charges not paid since come back (leaving,
// they go); every month no kept charge covers is charged in her category;
// "Ingresa cuota?" opens ticked exactly when she is a member (asociado 1):
// one made "libre" before the cancellation had left (her date of leaving
// was set), and the cancellation leaves her asociado 0; her amounts do not
// decide (a category made free, a month given free). Left ticked she stays
// a member; unticked (or opening so) she leaves: asociado 0, the date of
// leaving stays. The list opens only when it is ticked with a month or the
// enrolment fee to charge; "Debe abonar matrícula?" is locked on a kept
// enrolment fee, and a taken one shows entered only when the form opens
// ticked (unticked, the save charges none); "Pagó la matrícula?" opens
// ticked only when what was paid for the fee (on its row or by payment rows
// of its month, one payment counted once) reaches its amount; a fee partly
// paid is kept whole.
TEST_F(EnrolmentSave, AYearOfFeesAroundACancellationTakenAndPaidSince) {
  enum class Since {
    Nothing,
    PaidOnItsRow,
    PaidByAPaymentRow,
    LibreBefore,
    TwoChargesOfAMonth,
    GivenAnAmount,
    GivenAnAmountThenLibre,
    CategoryMadeFree,
    AMonthGivenFreeTheRestPaid
  };
  const char* kinds[] = {"monthly", "yearly"};
  const char* paids[] = {"nothing paid", "some paid"};
  const char* feeNames[] = {"no enrolment fee", "the enrolment fee paid", "the enrolment fee unpaid",
                            "the enrolment fee partly paid"};
  const char* paidBys[] = {"paid on the charge", "paid by a payment row"};
  const char* sinces[] = {"nothing since",
                          "the first charge taken paid since on its row",
                          "the first charge taken paid since by a payment row",
                          "made libre in May before the cancellation",
                          "two charges of one month",
                          "the first charge taken given an amount since, enrolled and cancelled again",
                          "the first charge taken given an amount since, enrolled, made libre in March and cancelled "
                          "again",
                          "her category made free and her unpaid charges 0 before the cancellation",
                          "December given free and every other month paid by a payment row before the cancellation"};
  int rows = 0, failed = 0;
  for (const FeeKind kind : {FeeKind::Monthly, FeeKind::Yearly})
    for (const MonthsPaid paid : {MonthsPaid::None, MonthsPaid::Some})
      for (const EnrolmentFee fee :
           {EnrolmentFee::None, EnrolmentFee::Paid, EnrolmentFee::Unpaid, EnrolmentFee::PartlyPaid})
        for (const PaidBy by : {PaidBy::Charge, PaidBy::PaymentRow})
        for (const Since since : {Since::Nothing, Since::PaidOnItsRow, Since::PaidByAPaymentRow, Since::LibreBefore,
                                  Since::TwoChargesOfAMonth, Since::GivenAnAmount, Since::GivenAnAmountThenLibre,
                                  Since::CategoryMadeFree, Since::AMonthGivenFreeTheRestPaid})
          for (const bool leaving : {false, true}) {
            // Paid by a payment row alone: with the enrolment fee paid or
            // partly paid, nothing else since.
            if (by == PaidBy::PaymentRow &&
                (since != Since::Nothing || (fee != EnrolmentFee::Paid && fee != EnrolmentFee::PartlyPaid)))
              continue;
            // --- The rule, written out. ---
            const bool monthly = kind == FeeKind::Monthly;
            const QString mine = monthly ? u"A"_s : u"B"_s;
            const qlonglong catalogueAmount = since == Since::CategoryMadeFree ? 0 : monthly ? 120000 : 900000;
            const int yearMonth = monthly ? 4 : 99;  // April, or the yearly charge
            FeeRows before = yearAsEnrolled(kind, paid, fee, by);
            bool zeroed = false;
            if (since == Since::LibreBefore)
              for (QStringList& r : before)
                if (isCharge(r) && r[4] == u"0.00" && r[0].toInt() > 5 && r[3] != u"0.00") {
                  r[3] = u"0.00"_s;
                  zeroed = true;
                }
            if (since == Since::CategoryMadeFree)
              for (QStringList& r : before)
                if (isCharge(r) && r[4] == u"0.00" && r[0].toInt() >= 3 && r[3] != u"0.00") {
                  r[3] = u"0.00"_s;
                  zeroed = true;
                }
            if (since == Since::AMonthGivenFreeTheRestPaid) {
              if (!monthly) continue;
              FeeRows r = before;
              for (QStringList& c : r)
                if (isCharge(c) && c[0] == u"12") c[3] = u"0.00"_s;
              for (const QStringList& c : before)
                if (isCharge(c) && c[0].toInt() >= 3 && c[0] != u"12" && c[4] == u"0.00" && !monthHasPayment(before, c[0]))
                  r.push_back(paymentRow(c[0].toInt(), hundredthsIn(c[3])));
              before = feeOrder(r);
            }
            if (since == Since::TwoChargesOfAMonth)
              before = feeOrder([&] {
                FeeRows r = before;
                r.push_back(chargeRow(yearMonth, mine, monthly ? 30000 : 50000, 0));
                return r;
              }());
            const FeeRows afterCancel = cancelledYear(before);
            const bool keptMoney = moneyKept(before);
            // The first charge taken: April or the yearly one, else the enrolment fee.
            int target = -1;
            for (const int mes : {yearMonth, 2})
              for (size_t i = 0; target < 0 && i < afterCancel.size(); ++i)
                if (isCharge(afterCancel[i]) && afterCancel[i][0].toInt() == mes && afterCancel[i][5] != u"-")
                  target = int(i);
            const bool targeted = since == Since::PaidOnItsRow || since == Since::PaidByAPaymentRow ||
                                  since == Since::GivenAnAmount || since == Since::GivenAnAmountThenLibre;
            const int targetMonth = target < 0 ? 0 : afterCancel[size_t(target)][0].toInt();
            // Where nothing is taken to pay or change, or nothing to zero, the
            // row is another's (libre in March leaves the enrolment fee as it is).
            if ((targeted && target < 0) || (since == Since::LibreBefore && !zeroed) ||
                (since == Since::CategoryMadeFree && !zeroed) ||
                (since == Since::GivenAnAmountThenLibre && targetMonth == 2))
              continue;
            const std::string name = std::string(kinds[int(kind)]) + ", " + paids[int(paid)] + ", " +
                                     feeNames[int(fee)] + ", " + paidBys[int(by)] + ", " + sinces[int(since)] + ", " +
                                     (leaving ? "\"Ingresa cuota?\" unticked" : "the form as it opens");
            SCOPED_TRACE(name);
            const auto parts = testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
            ++rows;
            const qlonglong given = targetMonth == 4 ? 80000 : targetMonth == 99 ? 800000 : 100000;
            // The year at the enrolment again.
            FeeRows year = afterCancel;
            if (since == Since::PaidOnItsRow) year[size_t(target)][4] = year[size_t(target)][5];
            if (since == Since::PaidByAPaymentRow)
              year = feeOrder([&] {
                FeeRows r = year;
                r.push_back(paymentRow(targetMonth, hundredthsIn(r[size_t(target)][5])));
                return r;
              }());
            if (since == Since::GivenAnAmount) year[size_t(target)][5] = money(given);
            if (since == Since::GivenAnAmountThenLibre) {
              // Enrolled again: every charge as it was, the one given an
              // amount at it; libre in March: her unpaid charges after March
              // at 0; then the cancellation.
              FeeRows between = before;
              between[size_t(target)][3] = money(given);
              for (QStringList& r : between)
                if (isCharge(r) && r[4] == u"0.00" && r[0].toInt() > 3) r[3] = u"0.00"_s;
              year = cancelledYear(between);
            }
            // What is kept (a taken charge paid since at the amount it had)
            // and what comes back.
            FeeRows kept, back;
            for (QStringList r : year) {
              const bool taken = isCharge(r) && r[5] != u"-" && r[3] == u"0.00";
              if (taken && r[4] == u"0.00" && !monthHasPayment(year, r[0])) {
                back.push_back(r);
                continue;
              }
              if (taken) {
                r[3] = r[5];
                r[5] = u"-"_s;
              }
              kept.push_back(r);
            }
            auto keptCharge = [&](int mes, bool ofAnAmount) {
              return std::any_of(kept.begin(), kept.end(), [&](const QStringList& r) {
                return isCharge(r) && r[0].toInt() == mes && (!ofAnAmount || r[3] != u"0.00");
              });
            };
            std::vector<int> uncovered;
            if (!keptCharge(99, false))
              for (int m = 3; m <= 12; ++m)
                if (!keptCharge(m, false)) uncovered.push_back(m);
            // Made libre before the cancellation (her date of leaving set):
            // she had left, and the cancellation leaves her no member.
            const bool libreBefore = since == Since::LibreBefore || since == Since::GivenAnAmountThenLibre;
            const QStringList* keptFee = nullptr;
            for (const QStringList& r : kept)
              if (isCharge(r) && r[0] == u"2") keptFee = &r;
            const QStringList* backFee = nullptr;
            for (const QStringList& r : back)
              if (r[0] == u"2") backFee = &r;
            const bool opensTicked = !libreBefore;  // she is a member (asociado 1)
            const bool listOpens = opensTicked && (!uncovered.empty() || backFee);
            // A taken enrolment fee shows entered only on a form that opens
            // ticked: unticked, the save charges none.
            const bool pays = keptFee || (opensTicked && backFee);
            const qlonglong feeAmount =
                keptFee ? hundredthsIn((*keptFee)[3]) : opensTicked && backFee ? hundredthsIn((*backFee)[5]) : 0;
            qlonglong feeOnItsRow = 0, feeByPayments = 0;
            for (const QStringList& r : kept)
              if (r[0] == u"2") (isCharge(r) ? feeOnItsRow : feeByPayments) += hundredthsIn(isCharge(r) ? r[4] : r[3]);
            const bool feePaid = keptFee && std::max(feeOnItsRow, feeByPayments) >= hundredthsIn((*keptFee)[3]);
            const bool charged = opensTicked && !leaving;
            FeeRows newCharges;
            if (charged && !uncovered.empty()) {
              for (const int m : monthly ? uncovered : std::vector<int>{99}) {
                bool own = false;
                for (const QStringList& r : back)
                  if (r[0].toInt() == m) {
                    own = true;
                    newCharges.push_back(chargeRow(m, mine, hundredthsIn(r[5]), 0));
                  }
                if (!own) newCharges.push_back(chargeRow(m, mine, catalogueAmount, 0));
              }
            }
            FeeRows after = kept;
            after.insert(after.end(), newCharges.begin(), newCharges.end());
            if (charged && backFee) after.push_back(chargeRow(2, mine, hundredthsIn((*backFee)[5]), 0));
            const QString fechabaja = charged ? u"-"_s : u"2026-03-10"_s;

            // --- The path. ---
            load();
            enrolAndCollect(kind, paid, fee, by);
            ASSERT_FALSE(HasFatalFailure());
            if (since == Since::CategoryMadeFree) {
              db().exec(u"UPDATE catego SET importe=0 WHERE colegio='0042' AND codigo='"_s + mine + u"'"_s);
              db().exec(u"UPDATE deu_soc SET importe=0 "_s + kAlvarez + u" AND ano=2026 AND cuota=1 AND pago=0 AND mes>=3"_s);
            }
            if (since == Since::AMonthGivenFreeTheRestPaid) {
              db().exec(u"UPDATE deu_soc SET importe=0 "_s + kAlvarez + u" AND ano=2026 AND cuota=1 AND mes=12"_s);
              db().exec(u"INSERT INTO deu_soc (colegio, codigo, ano, mes, cuota, categoria, importe, pago, fecha, "
                        u"usuario_q) SELECT colegio, codigo, ano, mes, 0, NULL, importe, 0, '2026-03-09', usuario_q "
                        u"FROM deu_soc "_s + kAlvarez + u" AND ano=2026 AND cuota=1 AND pago=0 AND mes BETWEEN 3 AND 12 "
                        u"AND mes<>12"_s);
            }
            if (since == Since::LibreBefore) {
              // As the libre write leaves her on 31 May.
              db().exec(u"UPDATE deu_soc SET importe=0 "_s + kAlvarez + u" AND ano=2026 AND cuota<>0 AND pago=0 AND mes>5"_s);
              db().exec(u"UPDATE alumnos SET fechabaja='2026-05-31' "_s + kAlvarez);
            }
            if (since == Since::TwoChargesOfAMonth)
              db().exec(u"INSERT INTO deu_soc (colegio, codigo, ano, mes, cuota, categoria, importe, pago, usuario_q) "
                        u"VALUES ('0042', '50000001', 2026, "_s +
                        QString::number(yearMonth) + u", 1, '"_s + mine + u"', "_s + (monthly ? u"300.00"_s : u"500.00"_s) +
                        u", 0.00, '20111222')"_s);
            EXPECT_EQ(feeText(yearRows()), feeText(before)) << "as enrolled and paid";
            cancelAlvarez(keptMoney);
            ASSERT_FALSE(HasFatalFailure());
            EXPECT_EQ(feeText(yearRows()), feeText(afterCancel)) << "as cancelled";
            const QString targetRow = u" AND ano=2026 AND cuota=1 AND mes="_s + QString::number(targetMonth) +
                                      u" AND anulado IS NOT NULL"_s;
            if (since == Since::PaidOnItsRow) db().exec(u"UPDATE deu_soc SET pago=anulado "_s + kAlvarez + targetRow);
            if (since == Since::PaidByAPaymentRow)
              db().exec(u"INSERT INTO deu_soc (colegio, codigo, ano, mes, cuota, categoria, importe, pago, fecha, "
                        u"usuario_q) SELECT colegio, codigo, ano, mes, 0, NULL, anulado, 0, '2026-03-10', usuario_q "
                        u"FROM deu_soc "_s + kAlvarez + targetRow);
            if (since == Since::GivenAnAmount || since == Since::GivenAnAmountThenLibre) {
              db().exec(u"UPDATE deu_soc SET importe="_s + money(given) + u" "_s + kAlvarez + targetRow);
              SaveInput between = input(u"50000001"_s, u"0201M0003M00"_s);
              between.repeatAnswered = true;
              {
                testsupport::ScriptedUser user;
                ASSERT_TRUE(GR_MATRI(conn(), context(), between, kNoChange));
                user.verifyDone();
              }
              // Kept at its amount, an ordinary charge: nothing taken left on it.
              EXPECT_EQ(db().rows(u"SELECT importe,IFNULL(anulado,'-') FROM deu_soc "_s + kAlvarez +
                                  u" AND ano=2026 AND cuota=1 AND mes="_s + QString::number(targetMonth)),
                        (std::vector<QStringList>{{money(given), u"-"_s}}))
                  << "the charge given an amount, enrolled again";
              if (since == Since::GivenAnAmountThenLibre) {
                attendance::LibreWrite libre{kSchool, 2026, kUser, readStudent(conn(), kSchool, rowIdOf(u"50000001"_s)),
                                             levelRow(u'M'), QDate(2026, 3, 10), u'F'};
                ASSERT_EQ(attendance::writeLibre(conn(), libre), attendance::LibreResult::Written);
              }
              cancelAlvarez(keptMoney);
              ASSERT_FALSE(HasFatalFailure());
            }
            EXPECT_EQ(feeText(yearRows()), feeText(year)) << "at the enrolment again";

            SaveInput in = input(u"50000001"_s, u"0201M0003M00"_s);
            in.repeatAnswered = true;  // "Matricula" in the list's box
            const StudentData data = readStudentData(conn(), context(), in.student, kUser);
            FormModel form = feeForm(data, in.student);
            EXPECT_EQ(form.fee.fees, opensTicked) << "\"Ingresa cuota?\"";
            EXPECT_TRUE(form.enabled(110)) << "\"Ingresa cuota?\" free";
            EXPECT_EQ(form.enabled(112), listOpens) << "the category list";
            EXPECT_EQ(form.fee.category, monthly ? 0 : 1);
            EXPECT_EQ(form.fee.pays, pays) << "\"Debe abonar matrícula?\"";
            EXPECT_EQ(form.fee.amountHundredths, feeAmount);
            EXPECT_EQ(form.fee.paid, feePaid) << "\"Pagó la matrícula?\"";
            EXPECT_EQ(form.enabled(114), opensTicked && !keptFee);
            if (leaving && form.fee.fees) form.setFees(false);
            handOver(form, in);
            {
              FeeRows shown;
              const FeePlan plan = form.plan();
              for (size_t i = 0; i < plan.months.size() && i < plan.amounts.size(); ++i)
                shown.push_back(chargeRow(plan.months[i], mine, plan.amounts[i], 0));
              EXPECT_EQ(feeText(shown), feeText(newCharges)) << "the form's charges";
            }
            {
              testsupport::ScriptedUser user;
              EXPECT_TRUE(GR_MATRI(conn(), context(), in, kNoChange));
              user.verifyDone();
            }
            EXPECT_EQ(feeText(yearRows()), feeText(feeOrder(after)));
            EXPECT_EQ(studentRow(u"50000001"_s)[7].toStdString(), mine.toStdString()) << "her category";
            EXPECT_EQ(studentRow(u"50000001"_s)[10].toStdString(), fechabaja.toStdString()) << "the date of leaving";
            EXPECT_EQ(studentRow(u"50000001"_s)[6].toStdString(), charged ? "1" : "0") << "a member";
            // Enrolled now: saved again, nothing more is charged.
            SaveInput again = input(u"50000001"_s, u"0201M0003M00"_s);
            EXPECT_TRUE(GR_MATRI(conn(), context(), again, kNoChange));
            EXPECT_EQ(feeText(yearRows()), feeText(feeOrder(after))) << "saved again";
            if (testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count() > parts) ++failed;
          }
  EXPECT_EQ(rows, 246);
  EXPECT_EQ(failed, 0) << failed << " of " << rows << " rows failed";
}

// A change of division to a course of the same year and modality under
// another plan code: the year's rows move onto that plan where it has the
// subject; a subject it lacks keeps its row under the old plan code, with
// the new division.
TEST_F(EnrolmentSave, DivisionChangeOntoAnotherPlanMovesTheSubjectsItHas) {
  db().exec(u"INSERT INTO c_plan (colegio, codigo, plan, actual) VALUES ('0042', '0042010003M0001', 'PRIMER AÑO - "
            u"BACHILLER 2026', 1)"_s);
  db().exec(u"INSERT INTO cursos (colegio, codigo, plan, actual) VALUES ('0042', '0103T0003M00', '0042010003M0001', 1)"_s);
  db().exec(u"INSERT INTO m_plan (colegio, codigo, materia, posicion, numolet, promexa, areacon) VALUES "
            u"('0042', '0042010003M0001', '102', 1, 'N', 'P', NULL), ('0042', '0042010003M0001', '101', 2, 'N', 'P', NULL)"_s);
  SaveInput in = input(u"50000004"_s, u"0103T0003M00"_s);
  // The subjects the student has rows of show as taken.
  ASSERT_EQ(in.subjects.size(), 2u);
  for (const students::Subject& s : in.subjects) {
    EXPECT_TRUE(s.taken) << s.code.toStdString();
    EXPECT_NE(s.gradeRowId, 0) << s.code.toStdString();
  }
  in.differentCourse = true;
  ASSERT_TRUE(GR_MATRI(conn(), context(), in, kChangeOn15));
  EXPECT_EQ(db().rows(u"SELECT curso,materia,IFNULL(pl_1,'-') FROM medio WHERE colegio='0042' AND codigo='50000004' "
                      u"ORDER BY materia"_s),
            (std::vector<QStringList>{{u"0042010003M000103T"_s, u"L101"_s, u"9"_s},
                                      {u"0042010003M000103T"_s, u"L102"_s, u"-"_s},
                                      {u"0042010003M000003T"_s, u"L103"_s, u"-"_s}}));
}

TEST_F(EnrolmentSave, DivisionChangeMovesTheYearsRows) {
  SaveInput in = input(u"50000004"_s, u"0102T0003M00"_s);
  in.differentCourse = true;
  ASSERT_TRUE(GR_MATRI(conn(), context(), in, kChangeOn15));
  const auto rows = gradeRows(u"medio"_s, u"50000004"_s);
  ASSERT_EQ(rows.size(), 3u);
  for (const QStringList& r : rows) EXPECT_EQ(r[2], u"0042010003M000002T"_s);
  EXPECT_EQ(rows[0][9], u"9"_s) << "the grades stay";
  EXPECT_EQ(novelties(u"50000004"_s),
            (std::vector<QStringList>{{u"0042"_s, u"I"_s, u"2024-03-04"_s, u"0"_s, u"-"_s},
                                      {u"0042"_s, u"R"_s, u"2026-03-02"_s, u"0"_s, u"-"_s},
                                      {u"0042"_s, u"U"_s, u"2026-04-15"_s, u"0"_s, u"0101M0003M00"_s},
                                      {u"0043"_s, u"I"_s, u"2026-03-02"_s, u"0"_s, u"-"_s}}));
  EXPECT_EQ(studentRow(u"50000004"_s).mid(0, 2), (QStringList{u"0102T0003M00"_s, u"00"_s}));
}

TEST_F(EnrolmentSave, LevelChangeLeavesNoRowsInTheOldLevel) {
  SaveInput in = input(u"50000005"_s, u"0101M0003M00"_s);
  testsupport::ScriptedUser user;
  user.expectBox({.kind = Box::YesNo, .text = {}, .answer = Answer::Yes});
  ASSERT_TRUE(GR_MATRI(conn(), context(), in, kNoChange));
  EXPECT_TRUE(gradeRows(u"primario"_s, u"50000005"_s).empty());
  EXPECT_EQ(gradeRows(u"medio"_s, u"50000005"_s).size(), 3u);
  EXPECT_EQ(studentRow(u"50000005"_s).mid(0, 2), (QStringList{u"0101M0003M00"_s, u"00"_s}));
  ASSERT_EQ(user.boxes().size(), 1u);
  EXPECT_TRUE(user.boxes()[0].text.startsWith(u"Al cambiar de Grado/Curso o Modalidad o Nivel"_s));
}

TEST_F(EnrolmentSave, PreEnrolledStudentGetsThePresetCoursesSubjects) {
  SaveInput in = input(u"50000006"_s, u"0101M0003M00"_s);
  ASSERT_EQ(in.subjects.size(), 3u);
  ASSERT_TRUE(GR_MATRI(conn(), context(), in, kNoChange));
  const auto rows = gradeRows(u"medio"_s, u"50000006"_s);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[2], medio("50000006", "0042010003M000001M", "L103", 3, "L"));
  EXPECT_EQ(studentRow(u"50000006"_s).mid(0, 5),
            (QStringList{u"0101M0003M00"_s, u"00"_s, u"0"_s, u"0"_s, u"-"_s}));
}

TEST_F(EnrolmentSave, RefusedChecksSendNothing) {
  struct Case {
    const char* name;
    std::function<void(SaveInput&)> edit;
    QString text;
    Field focus;
    Answer answer = Answer::Default;  // No: a question, then the box that says nothing was saved
  } cases[] = {
      {"no course", [](SaveInput& in) { in.chosen = CourseKey(); }, u"Debe seleccionar un Grado/Curso donde matriculará al Alumno..."_s, Field::Course},
      {"date before the start", [](SaveInput& in) { in.date = QDate(2026, 3, 1); },
       u"La fecha de Matriculación no corresponde con el Ciclo Lectivo..."_s, Field::Date},
      {"date after the end", [](SaveInput& in) { in.date = QDate(2026, 12, 12); },
       u"La fecha de Matriculación no corresponde con el Ciclo Lectivo..."_s, Field::Date},
      {"enrolment fee of zero", [](SaveInput& in) { in.fees = in.pays = true; in.amountHundredths = 0; },
       u"El importe de la Matrícula no puede ser Cero..."_s, Field::Amount},
      {"repeat refused", [](SaveInput& in) { in.chosen = CourseKey(u"0101M0003M00"_s); },
       u"Está matriculando al alumno en una Sala/Grado/Curso similar al grabado anteriormente, desea colocar al alumno como REPITIENTE?"_s,
       Field::Course, Answer::No},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SaveInput in = input(u"50000001"_s, u"0201M0003M00"_s);
    c.edit(in);
    const auto before = everything();
    const quint64 start = conn().statementCount();
    testsupport::ScriptedUser user;
    user.expectBox({.kind = c.answer == Answer::No ? Box::YesNo : Box::Stop, .text = c.text, .answer = c.answer});
    if (c.answer == Answer::No) user.expectBox({.kind = Box::Info, .text = notSavedText(), .caption = u"Atención"_s});
    Field focus = Field::None;
    EXPECT_FALSE(GR_MATRI(conn(), context(), in, kNoChange, &focus));
    EXPECT_EQ(focus, c.focus);
    EXPECT_EQ(conn().statementCount(), start);
    EXPECT_EQ(everything(), before);
  }
  // Leaving the change-date dialog refuses too; so does "No" to the level change.
  SaveInput in = input(u"50000004"_s, u"0102T0003M00"_s);
  in.differentCourse = true;
  SaveInput level = input(u"50000005"_s, u"0101M0003M00"_s);
  const quint64 start = conn().statementCount();
  testsupport::ScriptedUser user;
  user.expectBox({.kind = Box::Info, .text = notSavedText()});
  EXPECT_FALSE(GR_MATRI(conn(), context(), in, kNoChange));
  user.expectBox({.kind = Box::YesNo, .answer = Answer::No});
  user.expectBox({.kind = Box::Info, .text = notSavedText()});
  EXPECT_FALSE(GR_MATRI(conn(), context(), level, kNoChange));
  EXPECT_EQ(conn().statementCount(), start);
  EXPECT_EQ(user.boxes().size(), 3u);
}

TEST_F(EnrolmentSave, ARowChangedMeanwhileIsRefused) {
  SaveInput in = input(u"50000001"_s, u"0201M0003M00"_s);
  db().exec(u"UPDATE alumnos SET cursado='00' WHERE colegio='0042' AND codigo='50000001'"_s);
  const auto before = everything();
  // The reason alone, without the failure message of a save that met an error.
  testsupport::ScriptedUser user;
  user.expectBox({.kind = Box::Info, .text = changedMeanwhileText()});
  EXPECT_FALSE(GR_MATRI(conn(), context(), in, kNoChange));
  EXPECT_EQ(everything(), before);
  // The cancellation of a row enrolled elsewhere meanwhile.
  kit::db::Record student = readStudent(conn(), kSchool, rowIdOf(u"50000004"_s));
  db().exec(u"UPDATE alumnos SET clave='0102T0003M00' WHERE colegio='0042' AND codigo='50000004'"_s);
  const auto beforeCancel = everything();
  user.expectBox({.kind = Box::Info, .text = changedMeanwhileText()});
  EXPECT_FALSE(writeCancellation(conn(), context(), student, u"0101M0003M00"_s, 10));
  EXPECT_EQ(everything(), beforeCancel);
  EXPECT_EQ(student.value(u"borra"_s).toInt(), 0);
}

// The first save of a dialog ends each way (done, failed, or lost with its
// commit on the way and not found out, stored or not), then another user
// changes the student, or nobody does; the next save from the same dialog
// is refused as another user's change exactly when the other user wrote.
// Found as its own earlier save left it, stored though told unknown, the
// student is not enrolled (nor cancelled) twice: the next save is refused
// as made already.
TEST_F(EnrolmentSave, TheNextSaveIsRefusedOnlyForAnotherUsersWriteHoweverTheFirstEnded) {
  std::unique_ptr<SaveInput> in;
  testsupport::everyEndThenTheNextSave(
      {"enrolment",
       [&] {
         load();
         in = std::make_unique<SaveInput>(input(u"50000001"_s, u"0201M0003M00"_s));
         in->transfer = true;
       },
       [&]() -> kit::db::Server& { return conn(); },
       [&](int variant) {
         in->date = QDate(2026, 3, 8 + variant);
         return writeEnrolment(conn(), context(), *in);
       },
       [&] { db().exec(u"UPDATE alumnos SET clave='0102T0003M00' WHERE colegio='0042' AND codigo='50000001'"_s); },
       [&] { return everything(); },
       Box::Info,
       changedMeanwhileText(),
       storedBeforeText()});
  kit::db::Record student;
  shell::UnknownSaves<kit::db::Record> unknown;  // as the cancellation dialog keeps them
  testsupport::everyEndThenTheNextSave(
      {"cancellation",
       [&] {
         load();
         student = readStudent(conn(), kSchool, rowIdOf(u"50000005"_s));
         unknown.clear();
       },
       [&]() -> kit::db::Server& { return conn(); },
       [&](int variant) {
         return writeCancellation(conn(), context(), student, u"0701M0001P00"_s, variant + 1, nullptr, &unknown);
       },
       [&] { db().exec(u"UPDATE alumnos SET clave='0102T0003M00' WHERE colegio='0042' AND codigo='50000005'"_s); },
       [&] { return everything(); },
       Box::Info,
       changedMeanwhileText(),
       storedBeforeText()});
}

TEST_F(EnrolmentSave, CancellationKeepsTheMoneyReceived) {
  kit::db::Record student = readStudent(conn(), kSchool, rowIdOf(u"50000004"_s));
  testsupport::ScriptedUser user;
  user.expectBox({.kind = Box::YesNo, .text = u"Está seguro de Anular la Matrícula el alumno DOMÍNGUEZ, DIEGO?"_s,
                  .caption = u"Atención"_s, .answer = Answer::Yes});
  user.expectBox({.kind = Box::Info, .text = keptPaymentsText()});
  describe();
  const quint64 exchanges = conn().exchangeCount();
  ASSERT_TRUE(ANULA_MATRICULA(conn(), context(), student, u"0101M0003M00"_s, 10));
  EXPECT_EQ(conn().exchangeCount() - exchanges, 3u);
  EXPECT_EQ(studentRow(u"50000004"_s).mid(0, 3), (QStringList{u"0101M0003M00"_s, u"1D"_s, u"1"_s}));
  EXPECT_EQ(studentRow(u"50000004"_s)[10], u"2026-03-10"_s);
  EXPECT_EQ(student.value(u"borra"_s).toInt(), 1);
  // Every novelty of the school goes, earlier years' too; the other school's stay.
  EXPECT_EQ(novelties(u"50000004"_s), (std::vector<QStringList>{{u"0043"_s, u"I"_s, u"2026-03-02"_s, u"0"_s, u"-"_s}}));
  EXPECT_EQ(db().scalar(u"SELECT COUNT(*) FROM inicobs WHERE codigo='50000004'"_s), 0);
  EXPECT_EQ(gradeRows(u"medio"_s, u"50000004"_s).size(), 0u);
  // The money stays; this year's unpaid charge of the school is taken: it
  // owes nothing and keeps the amount it had. Last year's and the other
  // school's stay as they were.
  EXPECT_EQ(db().rows(u"SELECT colegio,ano,mes,cuota,importe,pago,IFNULL(anulado,'-'),usuario_q FROM deu_soc WHERE "
                      u"codigo='50000004' ORDER BY sql_rowid"_s),
            (std::vector<QStringList>{{u"0042"_s, u"2026"_s, u"3"_s, u"1"_s, u"1200.00"_s, u"1200.00"_s, u"-"_s, kUser},
                                      {u"0042"_s, u"2026"_s, u"3"_s, u"0"_s, u"1200.00"_s, u"0.00"_s, u"-"_s, kUser},
                                      {u"0042"_s, u"2026"_s, u"4"_s, u"1"_s, u"0.00"_s, u"0.00"_s, u"1200.00"_s, kUser},
                                      {u"0042"_s, u"2025"_s, u"4"_s, u"1"_s, u"1000.00"_s, u"0.00"_s, u"-"_s, kUser},
                                      {u"0043"_s, u"2026"_s, u"4"_s, u"1"_s, u"1200.00"_s, u"0.00"_s, u"-"_s, kUser}}));
}

TEST_F(EnrolmentSave, CancellationRefusals) {
  kit::db::Record student = readStudent(conn(), kSchool, rowIdOf(u"50000004"_s));
  const auto before = everything();
  const quint64 start = conn().statementCount();
  testsupport::ScriptedUser user;
  user.expectBox({.kind = Box::Stop, .text = u"Debe seleccionar un Grado/Curso anterior del alumno..."_s});
  EXPECT_FALSE(ANULA_MATRICULA(conn(), context(), student, QString(), 1));
  user.expectBox({.kind = Box::YesNo, .answer = Answer::No});
  EXPECT_FALSE(ANULA_MATRICULA(conn(), context(), student, u"0101M0003M00"_s, 1));
  EXPECT_EQ(conn().statementCount(), start);
  EXPECT_EQ(everything(), before);
}

TEST_F(EnrolmentSave, ListGroupsLevelsAndColours) {
  const QStringList levels = {u"M"_s, u"P"_s};
  struct Case {
    const char* name;
    Group group;
    const char* level;
    QStringList students;  // in name order
  } cases[] = {
      {"everyone", Group::All, "", {u"50000001"_s, u"50000002"_s, u"50000003"_s, u"50000004"_s, u"50000005"_s, u"50000006"_s}},
      {"attending", Group::Attending, "", {u"50000004"_s, u"50000005"_s, u"50000006"_s}},
      {"left this year", Group::LeftThisYear, "", {}},
      {"not attending", Group::NotAttending, "", {u"50000001"_s, u"50000002"_s, u"50000003"_s}},
      {"pre-enrolled, by their pre-enrolment level", Group::PreEnrolled, "M", {u"50000006"_s}},
      {"primary level", Group::All, "P", {u"50000005"_s}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QStringList got;
    for (const ListRow& r : readList(conn(), context(), levels, c.group, Order::Name, QString::fromLatin1(c.level)))
      got << r.row.value(u"codigo"_s).trimmed();
    EXPECT_EQ(got, c.students);
  }
  const auto rows = readList(conn(), context(), levels, Group::All, Order::Document, QString());
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[0].colour, RowColour::NotAttending);
  EXPECT_EQ(rows[0].status, u"NO CURSA 2026"_s);
  EXPECT_EQ(rows[0].lastYear, u"PROMOVIDO"_s);
  EXPECT_EQ(rows[3].colour, RowColour::Attending);
  EXPECT_EQ(rows[3].status, u"INSCRIPTO-CURSANDO"_s);
  EXPECT_EQ(rows[3].age, u"12"_s);
  EXPECT_EQ(rows[3].course, u"01º 01 M-0003"_s);
  EXPECT_EQ(rows[5].colour, RowColour::PreEnrolled);
  EXPECT_EQ(rows[5].course, QString());
}

TEST_F(EnrolmentSave, OneStudentsReadsInOneExchange) {
  db().exec(u"UPDATE m_plan SET areacon='A1' WHERE colegio='0042' AND codigo='0042010003M0000'"_s);
  db().exec(u"INSERT INTO condi (abrevia, nombre, orden) VALUES ('REG.', 'REGULAR', 1), ('LIB.', 'LIBRE', 2)"_s);
  db().exec(u"INSERT INTO turnos (codigo, nombre) VALUES ('M', 'MAÑANA')"_s);
  db().exec(u"INSERT INTO medio (colegio, codigo, curso, materia, posicion, c_lectivo, condicion, proceso) VALUES "
            u"('0042', '50000003', '0042010003M000001M', 'L102', 2, 2024, 'REG.', 0),"
            u"('0042', '50000003', '0042010003M000001M', 'L103', 3, 2024, 'REG.', 0),"
            u"('0042', '50000003', '0042020003M000001M', 'L104', 3, 2025, 'LIB.', 0),"
            u"('0042', '50000003', '0042020003M000001M', 'L102', 2, 2025, 'LIB.', 1),"
            u"('0043', '50000003', '0043010003M000001M', 'L101', 1, 2025, 'LIB.', 0)"_s);
  db().exec(u"UPDATE medio SET condicion='REG.' WHERE colegio='0042' AND codigo='50000003' AND c_lectivo=2024 AND materia='L101'"_s);
  db().exec(u"INSERT INTO examenes (colegio, codigo, curso, materia, nroacta, nropermiso, rindio) VALUES "
            u"('0042', '50000003', '0042020003M000001M', 'L101', 0, 7, 0),"
            u"('0042', '50000003', '0042020003M000001M', 'L102', 12, 8, 0),"
            u"('0042', '50000003', '0042020003M000001M', 'L104', 13, 9, 1),"
            u"('0043', '50000003', '0043020003M000001M', 'L101', 0, 3, 0)"_s);
  db().exec(u"INSERT INTO hmatricu (colegio, codigo, clave, num_mat) VALUES ('0043', '50000003', '0101M0003M00', NULL),"
            u"('0043', '50000003', '0201M0003M00', 'H-2'), ('0043', '50000003', '0101M0001P00', 'H-0')"_s);
  db().exec(u"INSERT INTO h_alumnos (colegio, codigo, clectivo, cursado, borra) VALUES "
            u"('0042', '50000003', 2025, '002', 0), ('0042', '50000003', 2024, '00', 0), ('0042', '50000003', 2026, '00', 0)"_s);
  const kit::db::Record student = readStudent(conn(), kSchool, rowIdOf(u"50000003"_s));
  const quint64 exchanges = conn().exchangeCount();
  const StudentData d = readStudentData(conn(), context(), student, kUser);
  EXPECT_EQ(conn().exchangeCount(), exchanges + 1);
  EXPECT_EQ(d.previousCourse, u"02º '01' 0003 - MAÑANA"_s);
  EXPECT_EQ(d.previousNumber, u"H-2"_s);
  EXPECT_EQ(d.exams.permits, QStringList{u"0007 - MATEMÁTICA"_s});
  EXPECT_EQ(d.exams.records, QStringList{u"0012 - LENGUA"_s});
  ASSERT_EQ(d.owed.size(), 4u);
  const OwedCount owed = countOwed(d.owed);
  EXPECT_EQ(owed.units, 2) << "three of area A1 and one without";
  EXPECT_TRUE(owed.exceeds(1));
  EXPECT_EQ(owed.owed(), 4);
  EXPECT_EQ(owedLine(d.owed[3]), (QStringList{u"LIB."_s, u"CONTABILIDAD"_s, u"02º '01' M 0003"_s, u"2025"_s,
                                             u"SEGUNDO AÑO - BACHILLER"_s}));
  ASSERT_TRUE(d.history.has_value());
  EXPECT_EQ(d.history->cursado.at(3), u'2');
  EXPECT_EQ(d.lastYear, 5);
  ASSERT_EQ(d.courses.size(), 5u);
  EXPECT_EQ(d.courses[0].label, u"01º '01' M 0003"_s);
  EXPECT_EQ(d.courses[0].plan, u"0042010003M0000"_s);
  ASSERT_EQ(d.categories.size(), 2u);
  EXPECT_EQ(d.categories[0].label(), u"A-ACTIVO- 1200.00"_s);
  EXPECT_TRUE(d.categories[1].yearly);
  ASSERT_EQ(d.collectors.size(), 1u);
  EXPECT_EQ(d.collectors[0].label(), u"1-SECRETARÍA"_s);
  EXPECT_TRUE(d.fees.empty());
  // A student with fee rows reads them; a student without a course reads no previous enrolment.
  const StudentData fees = readStudentData(conn(), context(), readStudent(conn(), kSchool, rowIdOf(u"50000004"_s)), kUser);
  EXPECT_EQ(fees.fees.size(), 3u);
  const StudentData none = readStudentData(conn(), context(), readStudent(conn(), kSchool, rowIdOf(u"50000006"_s)), kUser);
  EXPECT_EQ(none.previousCourse, u"NO EXISTEN DATOS"_s);
  EXPECT_EQ(none.previousNumber, u"NO EXISTEN DATOS"_s);
}

TEST_F(EnrolmentSave, EverySaveFailsWhole) {
  // The checks ran before (and send nothing); each scenario is the input as they leave it.
  struct Scenario {
    std::string name;
    QString student, course;
    int caso;
    std::function<void(SaveInput&)> edit;
    std::function<void(testsupport::TestDatabase&)> before = {};  // the rows as the save finds them
    // Then this year's cancellation of her enrolment, back to `course`, as
    // the cancellation writes it (its box said whether money was kept).
    bool cancelled = false;
    std::function<void(testsupport::TestDatabase&)> after = {};  // the rows changed after the cancellation
    // The year's fee rows once saved (mes, cuota, importe, pago, anulado), when given.
    std::vector<QStringList> feeRows = {};
    // Her `asociado` once saved, when given.
    const char* asociado = nullptr;
  };
  auto feeRow = [](int mes, bool charge, const char* importe, const char* pago, const char* anulado = "-") {
    return QStringList{QString::number(mes), charge ? u"1"_s : u"0"_s, QString::fromLatin1(importe),
                       QString::fromLatin1(pago), QString::fromLatin1(anulado)};
  };
  // March paid and its payment row, then `rest`.
  auto march = [&](std::vector<QStringList> rest) {
    rest.insert(rest.begin(), {feeRow(3, true, "1200.00", "1200.00"), feeRow(3, false, "1200.00", "0.00")});
    return rest;
  };
  auto monthsFrom = [&](int first, std::vector<QStringList> rows) {
    for (int m = first; m <= 12; ++m) rows.push_back(feeRow(m, true, "1200.00", "0.00"));
    return rows;
  };
  // 50000004 with `set` written over her row and `fees` her fee rows of
  // the year; the cancellation follows.
  auto member = [](const QString& set, const QStringList& fees = {}) {
    return [set, fees](testsupport::TestDatabase& d) {
      if (!set.isEmpty()) d.exec(u"UPDATE alumnos SET "_s + set + u" WHERE colegio='0042' AND codigo='50000004'"_s);
      for (const QString& f : fees) d.exec(f);
    };
  };
  // Every charge of the year unpaid, no payment.
  const QStringList nothingPaid = {
      u"UPDATE deu_soc SET pago=0 WHERE colegio='0042' AND codigo='50000004' AND ano=2026 AND cuota=1"_s,
      u"DELETE FROM deu_soc WHERE colegio='0042' AND codigo='50000004' AND ano=2026 AND cuota=0"_s};
  const QString unpaidEnrolmentFee =
      u"INSERT INTO deu_soc (colegio, codigo, ano, mes, cuota, categoria, importe, pago, usuario_q) VALUES "
      u"('0042', '50000004', 2026, 2, 1, 'A', 1500.00, 0.00, '20111222')"_s;
  const QString inC = u"UPDATE deu_soc SET categoria='C' WHERE colegio='0042' AND codigo='50000004' AND ano=2026 AND "
                      u"cuota=1"_s;
  const std::vector<Scenario> scenarios = {
      {"not enrolled, transfer", u"50000001"_s, u"0201M0003M00"_s, 1, [](SaveInput& in) { in.transfer = true; }},
      {"not enrolled, member fees, enrolment fee paid", u"50000001"_s, u"0201M0003M00"_s, 1,
       [](SaveInput& in) {
         in.fees = in.pays = in.paid = true;
         in.amountHundredths = 150000;
         in.category = in.collector = 0;
       }},
      {"repeat", u"50000002"_s, u"0201M0003M00"_s, 3, [](SaveInput&) {}},
      {"repeat of the grade year attended before, after this year's cancellation named an earlier one", u"50000003"_s,
       u"0201M0003M00"_s, 3, [](SaveInput& in) { in.repeatAnswered = true; },
       [](testsupport::TestDatabase& d) {
         d.exec(u"UPDATE alumnos SET clave='0101M0003M00', cursado='1  ', borra=1, fechabaja='2026-03-10' WHERE "
                u"colegio='0042' AND codigo='50000003'"_s);
       }},
      {"plan change", u"50000003"_s, u"0101M0006M00"_s, 4, [](SaveInput&) {}},
      {"same course, one unticked", u"50000004"_s, u"0101M0003M00"_s, 1,
       [](SaveInput& in) {
         in.subjects[2].taken = false;
         in.subjects[1].numolet = u"L"_s;
       }},
      {"division change", u"50000004"_s, u"0102T0003M00"_s, 1,
       [](SaveInput& in) {
         in.differentCourse = true;
         in.changeOn = QDate(2026, 4, 15);
       }},
      {"level change", u"50000005"_s, u"0101M0003M00"_s, 1, [](SaveInput&) {}},
      {"pre-enrolled", u"50000006"_s, u"0101M0003M00"_s, 1, [](SaveInput&) {}},
      {"re-save of a transfer, pre-enrolled for next year", u"50000004"_s, u"0101M0003M00"_s, 1,
       [](SaveInput& in) { in.transfer = true; },
       [](testsupport::TestDatabase& d) {
         d.exec(u"UPDATE alumnos SET cursado='02 ', preinscri=1, preinscur='0201M0003M00' WHERE colegio='0042' AND "
                u"codigo='50000004'"_s);
       }},
      // A cancellation by a client that deleted the unpaid charges: the months
      // no kept row covers come back all the same.
      {"enrolled again after a cancellation that deleted the unpaid charges", u"50000004"_s, u"0101M0003M00"_s, 1,
       [](SaveInput&) {},
       [](testsupport::TestDatabase& d) {
         d.exec(u"UPDATE alumnos SET cursado='1  ', borra=1, fechabaja='2026-03-10' WHERE colegio='0042' AND "
                u"codigo='50000004'"_s);
         for (const char* t : {"medio", "novealu", "inicobs"})
           d.exec(u"DELETE FROM "_s + QString::fromLatin1(t) + u" WHERE colegio='0042' AND codigo='50000004'"_s +
                  (std::strcmp(t, "medio") == 0 ? u" AND c_lectivo=2026"_s : QString()));
         d.exec(u"DELETE FROM deu_soc WHERE colegio='0042' AND codigo='50000004' AND ano=2026 AND cuota=1 AND pago=0"_s);
       }},
      {"enrolled again after this year's cancellation: the months and the unpaid enrolment fee come back",
       u"50000004"_s, u"0101M0003M00"_s, 1,
       [](SaveInput& in) {
         EXPECT_TRUE(in.pays);
         EXPECT_EQ(in.amountHundredths, 150000);
       },
       member(QString(), {unpaidEnrolmentFee}), true},
      {"enrolled again after this year's cancellation, the enrolment fee paid now", u"50000004"_s, u"0101M0003M00"_s,
       1, [](SaveInput& in) { in.paid = true; }, member(QString(), {unpaidEnrolmentFee}), true},
      {"enrolled again after this year's cancellation, leaving the association", u"50000004"_s, u"0101M0003M00"_s, 1,
       [](SaveInput& in) { in.fees = false; }, member(QString(), {unpaidEnrolmentFee}), true, {}, march({}), "0"},
      // April taken, then given 800 while she was out: kept as an ordinary
      // charge (nothing taken left on it), the months after it charged.
      {"enrolled again after this year's cancellation, the taken April given an amount since", u"50000004"_s,
       u"0101M0003M00"_s, 1, [](SaveInput& in) { EXPECT_TRUE(in.fees); }, {}, true,
       [](testsupport::TestDatabase& d) {
         d.exec(u"UPDATE deu_soc SET importe=800 WHERE colegio='0042' AND codigo='50000004' AND ano=2026 AND mes=4 AND "
                u"cuota=1"_s);
       },
       march(monthsFrom(5, {feeRow(4, true, "800.00", "0.00")})), "1"},
      // A former member, enrolled, ticks "Ingresa cuota?": a member again,
      // the months no charge covers charged.
      {"a former member, enrolled, a member again", u"50000004"_s, u"0101M0003M00"_s, 1,
       [](SaveInput& in) {
         EXPECT_FALSE(in.fees);
         in.fees = true;
         in.category = 0;
       },
       member(u"asociado=0"_s), false, {}, march(monthsFrom(5, {feeRow(4, true, "1200.00", "0.00")})), "1"},
      {"enrolled again after this year's cancellation that took the whole year, a yearly category chosen",
       u"50000004"_s, u"0101M0003M00"_s, 1,
       [](SaveInput& in) {
         EXPECT_TRUE(planOf(in).categoryOpen);
         in.category = 1;  // B, yearly
       },
       member(QString(), nothingPaid), true},
      {"enrolled again after this year's cancellation, the member's category gone, another chosen", u"50000004"_s,
       u"0101M0003M00"_s, 1,
       [](SaveInput& in) {
         EXPECT_TRUE(planOf(in).categoryOpen);
         EXPECT_EQ(in.category, -1);
         in.category = 0;  // A, monthly
         in.pays = true;
         in.amountHundredths = 150000;
       },
       member(u"categoria='C'"_s, {inC}), true},
      {"enrolled again after this year's cancellation, the member's category gone, nothing left to charge",
       u"50000004"_s, u"0101M0003M00"_s, 1, [](SaveInput& in) { EXPECT_FALSE(planOf(in).categoryOpen); },
       member(u"categoria='C'"_s,
              {u"DELETE FROM deu_soc WHERE colegio='0042' AND codigo='50000004' AND ano=2026"_s,
               u"INSERT INTO deu_soc (colegio, codigo, ano, mes, cuota, categoria, importe, pago, usuario_q) VALUES "
               u"('0042', '50000004', 2026, 99, 1, 'C', 9000.00, 9000.00, '20111222')"_s}),
       true},
      // March and the enrolment fee paid by payment rows alone (their charges
      // at pago 0): the cancellation keeps them, the fee opens paid.
      {"enrolled again after this year's cancellation, March and the enrolment fee paid by payment rows",
       u"50000004"_s, u"0101M0003M00"_s, 1,
       [](SaveInput& in) {
         EXPECT_TRUE(in.pays && in.paid);
         EXPECT_FALSE(planOf(in).enrolmentFeeOpen);
       },
       member(QString(),
              {u"UPDATE deu_soc SET pago=0 WHERE colegio='0042' AND codigo='50000004' AND ano=2026 AND mes=3"_s,
               u"INSERT INTO deu_soc (colegio, codigo, ano, mes, cuota, categoria, importe, pago, fecha, usuario_q) "
               u"VALUES ('0042', '50000004', 2026, 2, 1, 'A', 1500.00, 0.00, NULL, '20111222'), "
               u"('0042', '50000004', 2026, 2, 0, NULL, 1500.00, 0.00, '2026-03-09', '20111222')"_s}),
       true},
      {"enrolled again after this year's cancellation, April discounted: it comes back at its amount", u"50000004"_s,
       u"0101M0003M00"_s, 1, [](SaveInput&) {},
       member(QString(), {u"UPDATE deu_soc SET importe=600 WHERE colegio='0042' AND codigo='50000004' AND ano=2026 AND "
                          u"mes=4 AND cuota=1"_s}),
       true, {}, march(monthsFrom(5, {feeRow(4, true, "600.00", "0.00")}))},
      // Nothing else taken and May to December never charged: still a
      // member, she opens ticked and the months without a charge are charged.
      {"enrolled again after this year's cancellation, the taken April paid since: it stays at its amount",
       u"50000004"_s,
       u"0101M0003M00"_s, 1, [](SaveInput& in) { EXPECT_TRUE(in.fees); }, {}, true,
       [](testsupport::TestDatabase& d) {
         d.exec(u"UPDATE deu_soc SET pago=1200 WHERE colegio='0042' AND codigo='50000004' AND ano=2026 AND mes=4 AND "
                u"cuota=1"_s);
       },
       march(monthsFrom(5, {feeRow(4, true, "1200.00", "1200.00")})), "1"},
      // The same paid by a payment row as the program writes it (pago 0).
      {"enrolled again after this year's cancellation, the taken April paid since by a payment row", u"50000004"_s,
       u"0101M0003M00"_s, 1, [](SaveInput& in) { EXPECT_TRUE(in.fees); }, {}, true,
       [](testsupport::TestDatabase& d) {
         d.exec(u"INSERT INTO deu_soc (colegio, codigo, ano, mes, cuota, categoria, importe, pago, fecha, usuario_q) "
                u"VALUES ('0042', '50000004', 2026, 4, 0, NULL, 1200.00, 0.00, '2026-03-10', '20111222')"_s);
       },
       march(monthsFrom(5, {feeRow(4, true, "1200.00", "0.00"), feeRow(4, false, "1200.00", "0.00")})), "1"},
      // "Libre" from April: her later charges at 0 (libre.cpp) hold nothing
      // to take; she had left, so she opens unticked, her rows stay as they
      // were and she is no longer a member.
      {"enrolled again after this year's cancellation of a member made libre in March", u"50000004"_s,
       u"0101M0003M00"_s, 1, [](SaveInput& in) { EXPECT_FALSE(in.fees); },
       member(u"fechabaja='2026-03-05'"_s,
              {u"UPDATE deu_soc SET importe=0 WHERE colegio='0042' AND codigo='50000004' AND ano=2026 AND cuota=1 AND "
               u"mes>3 AND pago=0"_s,
               u"INSERT INTO deu_soc (colegio, codigo, ano, mes, cuota, categoria, importe, pago, usuario_q) SELECT "
               u"'0042', '50000004', 2026, m, 1, 'A', 0.00, 0.00, '20111222' FROM (SELECT 5 AS m UNION ALL SELECT 6 "
               u"UNION ALL SELECT 7 UNION ALL SELECT 8 UNION ALL SELECT 9 UNION ALL SELECT 10 UNION ALL SELECT 11 "
               u"UNION ALL SELECT 12) AS months"_s}),
       true, {},
       march({feeRow(4, true, "0.00", "0.00"), feeRow(5, true, "0.00", "0.00"), feeRow(6, true, "0.00", "0.00"),
              feeRow(7, true, "0.00", "0.00"), feeRow(8, true, "0.00", "0.00"), feeRow(9, true, "0.00", "0.00"),
              feeRow(10, true, "0.00", "0.00"), feeRow(11, true, "0.00", "0.00"),
              feeRow(12, true, "0.00", "0.00")}),
       "0"},
      // Two charges of April: each comes back as itself.
      {"enrolled again after this year's cancellation, two charges of April", u"50000004"_s, u"0101M0003M00"_s, 1,
       [](SaveInput& in) { EXPECT_TRUE(in.fees); },
       member(QString(), {u"INSERT INTO deu_soc (colegio, codigo, ano, mes, cuota, categoria, importe, pago, "
                          u"usuario_q) VALUES ('0042', '50000004', 2026, 4, 1, 'A', 300.00, 0.00, '20111222')"_s}),
       true, {}, march(monthsFrom(5, {feeRow(4, true, "1200.00", "0.00"), feeRow(4, true, "300.00", "0.00")}))},
      // The enrolment fee paid on its own row, no payment row: it opens paid.
      {"enrolled again after this year's cancellation, the enrolment fee paid on its row", u"50000004"_s,
       u"0101M0003M00"_s, 1, [](SaveInput& in) { EXPECT_TRUE(in.pays && in.paid); },
       member(QString(), {u"INSERT INTO deu_soc (colegio, codigo, ano, mes, cuota, categoria, importe, pago, "
                          u"usuario_q) VALUES ('0042', '50000004', 2026, 2, 1, 'A', 1500.00, 1500.00, '20111222')"_s}),
       true, {}, [&] {
         std::vector<QStringList> r = march(monthsFrom(4, {}));
         r.insert(r.begin(), feeRow(2, true, "1500.00", "1500.00"));
         return r;
       }()},
      // May paid by a payment row as the program writes it (pago 0) and no
      // charge of May: the charge written for May is paid by it.
      {"enrolled again after this year's cancellation, May paid by a payment row without its charge", u"50000004"_s,
       u"0101M0003M00"_s, 1, [](SaveInput&) {},
       member(QString(), {u"INSERT INTO deu_soc (colegio, codigo, ano, mes, cuota, categoria, importe, pago, fecha, "
                          u"usuario_q) VALUES ('0042', '50000004', 2026, 5, 0, NULL, 1200.00, 0.00, '2026-03-09', "
                          u"'20111222')"_s}),
       true, {},
       march(monthsFrom(6, {feeRow(4, true, "1200.00", "0.00"), feeRow(5, true, "1200.00", "1200.00"),
                            feeRow(5, false, "1200.00", "0.00")}))},
      {"enrolled again after a cancellation with nothing to take, no longer a member", u"50000004"_s,
       u"0101M0003M00"_s, 1, [](SaveInput& in) { EXPECT_FALSE(in.fees); },
       member(u"asociado=0"_s,
              {u"DELETE FROM deu_soc WHERE colegio='0042' AND codigo='50000004' AND ano=2026 AND mes=4"_s}),
       true, {}, march({}), "0"},
      {"division change onto another plan", u"50000004"_s, u"0103T0003M00"_s, 1,
       [](SaveInput& in) {
         in.differentCourse = true;
         in.changeOn = QDate(2026, 4, 15);
       },
       [](testsupport::TestDatabase& d) {
         d.exec(u"INSERT INTO cursos (colegio, codigo, plan, actual) VALUES ('0042', '0103T0003M00', "
                u"'0042010003M0001', 1)"_s);
         d.exec(u"INSERT INTO m_plan (colegio, codigo, materia, posicion, numolet, promexa) VALUES "
                u"('0042', '0042010003M0001', '101', 1, 'N', 'P')"_s);
       }},
  };
  std::unique_ptr<SaveInput> in;
  for (const Scenario& s : scenarios) {
    const testsupport::SaveCase c{
        s.name,
        [&] {
          load();
          if (s.before) s.before(db());
          if (s.cancelled) {
            kit::db::Record student = readStudent(conn(), kSchool, rowIdOf(s.student));
            testsupport::BoxLog log;
            ASSERT_TRUE(writeCancellation(conn(), context(), student, s.course, 1));
            for (const auto& box : log.boxes) ASSERT_EQ(box.text, keptPaymentsText());
          }
          if (s.after) s.after(db());
          in = std::make_unique<SaveInput>(input(s.student, s.course, s.caso));
          s.edit(*in);
        },
        [&]() -> kit::db::Server& { return conn(); },
        [&] {
          const QString was = in->student.value(u"cursado"_s).toString();
          const bool ok = writeEnrolment(conn(), context(), *in);
          if (!ok) {
            EXPECT_EQ(in->student.value(u"cursado"_s).toString(), was) << "the row in memory stays";
          }
          return ok;
        },
        [&] { return everything(); },
        shell::saveFailedText(),
        u"Atención"_s,
        [&] {
          if (!s.feeRows.empty()) {
            EXPECT_EQ(db().rows(u"SELECT mes,cuota,importe,pago,IFNULL(anulado,'-') FROM deu_soc WHERE colegio='0042' "
                                u"AND codigo='"_s + s.student + u"' AND ano=2026 ORDER BY mes,cuota DESC,sql_rowid"_s),
                      s.feeRows);
          }
          if (s.asociado) {
            EXPECT_EQ(studentRow(s.student)[6].toStdString(), s.asociado) << "a member";
          }
        }};
    testsupport::everyStatementFailsAndDrops(c);
    testsupport::everyAnswerLost(c);
  }
  // The cancellation.
  kit::db::Record student;
  const testsupport::SaveCase cancel{
      "cancellation",
      [&] {
        load();
        student = readStudent(conn(), kSchool, rowIdOf(u"50000005"_s));
      },
      [&]() -> kit::db::Server& { return conn(); },
      [&] {
        return writeCancellation(conn(), context(), student, u"0701M0001P00"_s, 2);
      },
      [&] { return everything(); },
      shell::saveFailedText(),
      u"Atención"_s};
  testsupport::everyStatementFailsAndDrops(cancel);
  testsupport::everyAnswerLost(cancel);
  // The cancellation of a member who has paid nothing: every charge of the
  // year, the enrolment fee's too, is taken (kept at importe 0 with the
  // amount it had); no box, since no money is kept.
  const testsupport::SaveCase cancelMember{
      "cancellation of a member, every charge unpaid",
      [&] {
        load();
        for (const QString& f : nothingPaid) db().exec(f);
        db().exec(unpaidEnrolmentFee);
        student = readStudent(conn(), kSchool, rowIdOf(u"50000004"_s));
      },
      [&]() -> kit::db::Server& { return conn(); },
      [&] { return writeCancellation(conn(), context(), student, u"0101M0003M00"_s, 1); },
      [&] { return everything(); },
      shell::saveFailedText(),
      u"Atención"_s,
      [&] {
        EXPECT_EQ(db().scalar(u"SELECT COUNT(*) FROM deu_soc WHERE colegio='0042' AND codigo='50000004' AND ano=2026 "
                              u"AND importe=0 AND anulado>0"_s),
                  3);
      }};
  testsupport::everyStatementFailsAndDrops(cancelMember);
  testsupport::everyAnswerLost(cancelMember);
  // The cancellation of DOMÍNGUEZ after `setUp`, the box of the money kept
  // closed, leaving her year's fee rows (mes, cuota, importe, pago, anulado).
  auto keptMoneyCancellation = [&](const char* name, std::function<void()> setUp, std::vector<QStringList> rows) {
    return testsupport::SaveCase{
        name,
        [&, setUp] {
          load();
          setUp();
          student = readStudent(conn(), kSchool, rowIdOf(u"50000004"_s));
        },
        [&]() -> kit::db::Server& { return conn(); },
        [&] {
          KeptMoneyBoxClosed kept;
          return writeCancellation(conn(), context(), student, u"0101M0003M00"_s, 1);
        },
        [&] { return everything(); },
        shell::saveFailedText(),
        u"Atención"_s,
        [&, rows] {
          EXPECT_EQ(db().rows(u"SELECT mes,cuota,importe,pago,IFNULL(anulado,'-') FROM deu_soc WHERE colegio='0042' "
                              u"AND codigo='50000004' AND ano=2026 ORDER BY mes,cuota DESC"_s),
                    rows);
        }};
  };
  // March paid by a payment row alone (its charge at pago 0): kept; April taken.
  const testsupport::SaveCase cancelPaymentRow = keptMoneyCancellation(
      "cancellation of a member, March paid by a payment row",
      [&] {
        db().exec(u"UPDATE deu_soc SET pago=0 WHERE colegio='0042' AND codigo='50000004' AND ano=2026 AND mes=3"_s);
      },
      {feeRow(3, true, "1200.00", "0.00"), feeRow(3, false, "1200.00", "0.00"),
       feeRow(4, true, "0.00", "0.00", "1200.00")});
  testsupport::everyStatementFailsAndDrops(cancelPaymentRow);
  testsupport::everyAnswerLost(cancelPaymentRow);
  // April taken by a first cancellation, given 1000 since, is taken again
  // at that amount.
  const testsupport::SaveCase cancelAgain = keptMoneyCancellation(
      "cancellation again, a taken charge given an amount since",
      [&] {
        student = readStudent(conn(), kSchool, rowIdOf(u"50000004"_s));
        {
          testsupport::BoxLog log;
          ASSERT_TRUE(writeCancellation(conn(), context(), student, u"0101M0003M00"_s, 1));
        }
        db().exec(u"UPDATE deu_soc SET importe=1000 WHERE colegio='0042' AND codigo='50000004' AND ano=2026 AND "
                  u"mes=4 AND cuota=1"_s);
      },
      march({feeRow(4, true, "0.00", "0.00", "1000.00")}));
  testsupport::everyStatementFailsAndDrops(cancelAgain);
  testsupport::everyAnswerLost(cancelAgain);
}

}  // namespace
