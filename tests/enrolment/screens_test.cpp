// The enrolment dialog on the offscreen platform, driven as a person would.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "database.h"
#include "enrolment/views.h"
#include "kit/gui/grid.h"
#include "program_state.h"
#include "scripted_user.h"
#include "shell/session.h"
#include "shell/state.h"

using namespace Qt::StringLiterals;
using namespace enrolment;
using testsupport::DialogDriver;

namespace {

const QString kSchool = u"0042"_s;
const QString kUser = u"20111222"_s;
const QString kRepeatQuestion =
    u"Está matriculando al alumno en una Sala/Grado/Curso similar al grabado anteriormente, desea colocar al alumno "
    u"como REPITIENTE?"_s;

class EnrolmentScreen : public testsupport::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    db().loadScript(QStringLiteral(QUELVAR_SOURCE_DIR "/tests/enrolment/school.sql"));
    shell::State& st = testsupport::teacherAtSchool(kUser, QDate(2026, 3, 10), kSchool, 2026);
    st.OSERVER = std::make_unique<kit::db::Server>();
    st.OSERVER->setErrorHandler(log_.handler());
    ASSERT_TRUE(st.OSERVER->connect(db().params()));
  }
  void TearDown() override {
    shell::resetState();
    DbTest::TearDown();
  }
  Context context() { return {kSchool, 2026, QDate(2026, 3, 10), kUser, 3, 12}; }
  kit::db::Record student(const QString& code) {
    return readStudent(shell::OSERVER(), kSchool,
                       db().scalar(u"SELECT sql_rowid FROM alumnos WHERE colegio='0042' AND codigo='"_s + code + u"'"_s));
  }
  bool open(const QString& code) {
    return MATRICULACION(context(), student(code), readLevels(shell::OSERVER(), kSchool),
                         readPreceptor(shell::OSERVER(), kSchool, kUser));
  }
  // DOMÍNGUEZ's enrolment cancelled from the box of an enrolled student,
  // back to the course the cancellation proposes, his own: the fee rows
  // that carry money stay.
  void cancelOnTheProposedCourse(testsupport::ScriptedUser& user) {
    user.onDialog(u"OPCIONES_3"_s, [](DialogDriver& d) { d.press(104); });  // "Anula Matriculación"
    user.onDialog(u"ANULA_MATRICULA"_s, [](DialogDriver& d) { d.press(107); });
    user.expectBox({.kind = testsupport::Box::YesNo, .answer = testsupport::Answer::Yes});
    user.expectBox({.kind = testsupport::Box::Info, .text = keptPaymentsText()});
    ASSERT_TRUE(open(u"50000004"_s));
  }
  // The same, DOMÍNGUEZ owing the enrolment fee (1500) beside March paid and
  // April unpaid.
  void cancelOwingTheEnrolmentFee(testsupport::ScriptedUser& user) {
    db().exec(u"INSERT INTO deu_soc (colegio, codigo, ano, mes, cuota, categoria, importe, pago, usuario_q) VALUES "
              u"('0042', '50000004', 2026, 2, 1, 'A', 1500.00, 0.00, '20111222')"_s);
    cancelOnTheProposedCourse(user);
  }
  // The fee fields showing what comes back after that cancellation:
  // "Ingresa cuota?" ticked and free, the list open on her category, the
  // enrolment fee entered at its amount, unpaid; her collector stays.
  static void expectWhatComesBack(DialogDriver& d) {
    EXPECT_TRUE(d.control<QCheckBox>(110)->isChecked());
    for (int id : {110, 112, 114, 115, 116}) EXPECT_TRUE(enabled(d, id)) << id;
    EXPECT_FALSE(enabled(d, 113));
    EXPECT_EQ(d.control<QComboBox>(112)->currentText(), u"A-ACTIVO- 1200.00"_s);
    EXPECT_TRUE(d.control<QCheckBox>(114)->isChecked()) << "the enrolment fee the cancellation took";
    EXPECT_FALSE(d.control<QCheckBox>(115)->isChecked());
    EXPECT_EQ(d.control<QLineEdit>(116)->text().trimmed(), u"1500.00"_s);
  }
  static bool enabled(DialogDriver& d, int id) { return d.control(id)->isEnabled(); }
  static bool shown(DialogDriver& d, int id) { return d.control(id)->isVisible(); }
};

TEST_F(EnrolmentScreen, FeeRowsLockTheFeesAndTheEnrolmentFeeDrivesItsFields) {
  testsupport::ScriptedUser user;
  // Fee rows this year: "Ingresa cuota?" ticked and locked, the rest closed.
  user.onDialog(u"OPCIONES_3"_s, [](DialogDriver& d) {
    EXPECT_TRUE(d.control<QPushButton>(102)->text().contains(u"Continúa"_s));
    d.press(102);
  });
  user.onDialog(u"MATRICULALUMNO"_s, [](DialogDriver& d) {
    EXPECT_TRUE(d.control<QCheckBox>(110)->isChecked());
    for (int id : {110, 112, 113, 114, 115, 116}) EXPECT_FALSE(enabled(d, id)) << id;
    EXPECT_EQ(d.control<QComboBox>(106)->currentText(), u"01º '01' M 0003"_s) << "the student's own course";
    EXPECT_TRUE(shown(d, 119));
    d.press(1002);
  });
  EXPECT_FALSE(open(u"50000004"_s));

  // No fee rows: ticking 110 opens 112-114; 114 opens and closes 115 and 116.
  user.onDialog(u"MATRICULALUMNO"_s, [](DialogDriver& d) {
    EXPECT_TRUE(enabled(d, 110));
    for (int id : {112, 113, 114, 115, 116}) EXPECT_FALSE(enabled(d, id)) << id;
    d.check(110, true);
    for (int id : {112, 113, 114}) EXPECT_TRUE(enabled(d, id)) << id;
    for (int id : {115, 116}) EXPECT_FALSE(enabled(d, id)) << id;
    d.check(114, true);
    for (int id : {115, 116}) EXPECT_TRUE(enabled(d, id)) << id;
    d.retype(116, u"1500.00"_s);
    d.check(114, false);
    for (int id : {115, 116}) EXPECT_FALSE(enabled(d, id)) << id;
    EXPECT_EQ(d.control<QLineEdit>(116)->text().trimmed().toDouble(), 0.0) << "the amount goes back to 0";
    d.check(110, false);
    for (int id : {112, 113, 114, 115, 116}) EXPECT_FALSE(enabled(d, id)) << id;
    d.press(1002);
  });
  EXPECT_FALSE(open(u"50000001"_s));
  EXPECT_TRUE(log_.empty());
}

TEST_F(EnrolmentScreen, ACourseChoiceRunsThePromotionRules) {
  testsupport::ScriptedUser user;
  const auto before = db().rows(u"SELECT * FROM alumnos ORDER BY sql_rowid"_s);
  user.onDialog(u"MATRICULALUMNO"_s, [&user](DialogDriver& d) {
    EXPECT_EQ(d.control<QComboBox>(106)->currentText(), u"02º '01' M 0003"_s)
        << "promoted last year: starts on the next grade year";
    EXPECT_TRUE(shown(d, 119));
    EXPECT_FALSE(shown(d, 121)) << "no owed subjects";
    // The same grade year again: the repeat box; "Cancela" puts the combo back on blank.
    user.onDialog(u"OPCIONES_2"_s, [](DialogDriver& o) {
      EXPECT_EQ(o.control<QPushButton>(102)->text(), u"Matricula como Repitiente"_s);
      o.press(103);
    });
    d.choose(106, 3);
    EXPECT_EQ(d.control<QComboBox>(106)->currentIndex(), 0);
    EXPECT_FALSE(shown(d, 119));
    // The next grade year: no question, the subject-list button shows.
    d.choose(106, 5);
    EXPECT_EQ(d.control<QComboBox>(106)->currentIndex(), 4);
    EXPECT_TRUE(shown(d, 119));
    d.press(1002);
  });
  EXPECT_FALSE(open(u"50000001"_s));
  EXPECT_EQ(db().rows(u"SELECT * FROM alumnos ORDER BY sql_rowid"_s), before) << "nothing written";
  EXPECT_TRUE(log_.empty());
}

TEST_F(EnrolmentScreen, SavingEnrolsAndClosesTheDialog) {
  testsupport::ScriptedUser user;
  user.onDialog(u"MATRICULALUMNO"_s, [](DialogDriver& d) {
    d.choose(106, 5);  // 2º '01' M 0003
    d.press(1001);
  });
  EXPECT_TRUE(open(u"50000001"_s));
  EXPECT_EQ(db().text(u"SELECT clave FROM alumnos WHERE colegio='0042' AND codigo='50000001'"_s), u"0201M0003M00"_s);
  EXPECT_EQ(db().scalar(u"SELECT COUNT(*) FROM medio WHERE colegio='0042' AND codigo='50000001' AND c_lectivo=2026"_s), 3);
  EXPECT_TRUE(log_.empty());
}

TEST_F(EnrolmentScreen, AReSaveStartsOnTheStoredEntryDate) {
  db().exec(u"UPDATE alumnos SET fecing='2026-04-20' WHERE colegio='0042' AND codigo='50000004'"_s);
  testsupport::ScriptedUser user;
  user.onDialog(u"OPCIONES_3"_s, [](DialogDriver& d) { d.press(102); });  // "Continúa"
  user.onDialog(u"MATRICULALUMNO"_s, [](DialogDriver& d) {
    EXPECT_EQ(d.control<QLineEdit>(107)->text(), u"20-04-2026"_s);
    d.press(1001);
  });
  EXPECT_TRUE(open(u"50000004"_s));
  EXPECT_EQ(db().text(u"SELECT fecing FROM alumnos WHERE colegio='0042' AND codigo='50000004'"_s), u"2026-04-20"_s);
  EXPECT_TRUE(log_.empty());
}

TEST_F(EnrolmentScreen, EnrollingAgainAfterThisYearsCancellation) {
  testsupport::ScriptedUser user;
  cancelOnTheProposedCourse(user);
  // Enrolling again: the course the cancellation left; the save asks the
  // repeat question of its grade year, and "No" enrols her as not
  // repeating. "Ingresa cuota?" is ticked and free, the list open on her
  // category for the months that come back; an enrolment fee, which she had
  // none of, can be entered.
  user.onDialog(u"MATRICULALUMNO"_s, [&user](DialogDriver& d) {
    EXPECT_EQ(d.control<QComboBox>(106)->currentText(), u"01º '01' M 0003"_s);
    EXPECT_TRUE(d.control<QCheckBox>(110)->isChecked()) << "the kept fee rows";
    for (int id : {110, 112, 114}) EXPECT_TRUE(enabled(d, id)) << id;
    for (int id : {113, 115, 116}) EXPECT_FALSE(enabled(d, id)) << id;
    EXPECT_EQ(d.control<QComboBox>(112)->currentText(), u"A-ACTIVO- 1200.00"_s);
    EXPECT_FALSE(d.control<QCheckBox>(114)->isChecked());
    d.check(114, true);
    for (int id : {115, 116}) EXPECT_TRUE(enabled(d, id)) << id;
    d.retype(116, u"1500.00"_s);
    user.expectBox({.kind = testsupport::Box::YesNo, .text = kRepeatQuestion, .answer = testsupport::Answer::No});
    d.press(1001);
  });
  EXPECT_TRUE(open(u"50000004"_s));
  EXPECT_EQ(db().rows(u"SELECT clave,cursado,borra,IFNULL(fechabaja,'-') FROM alumnos WHERE colegio='0042' AND "
                      u"codigo='50000004'"_s),
            (std::vector<QStringList>{{u"0101M0003M00"_s, u"00"_s, u"0"_s, u"-"_s}}));
  EXPECT_EQ(db().rows(u"SELECT cuota,categoria,importe,pago FROM deu_soc WHERE colegio='0042' AND codigo='50000004' AND "
                      u"ano=2026 AND mes=2"_s),
            (std::vector<QStringList>{{u"1"_s, u"A"_s, u"1500.00"_s, u"0.00"_s}}));
  EXPECT_EQ(db().scalar(u"SELECT COUNT(*) FROM deu_soc WHERE colegio='0042' AND codigo='50000004' AND ano=2026 AND "
                        u"cuota=1 AND mes BETWEEN 3 AND 12"_s),
            10);
  EXPECT_EQ(db().scalar(u"SELECT COUNT(*) FROM medio WHERE colegio='0042' AND codigo='50000004' AND c_lectivo=2026"_s), 3);
  EXPECT_TRUE(log_.empty());
}

// After this year's cancellation, a course of the same grade year chosen in
// the list (here another division) offers, as the save's question does, to
// enrol her as not repeating; the save then asks nothing more.
TEST_F(EnrolmentScreen, AfterACancellationTheListsCourseOffersToEnrolWithoutARepeat) {
  testsupport::ScriptedUser user;
  cancelOnTheProposedCourse(user);
  user.onDialog(u"MATRICULALUMNO"_s, [&user](DialogDriver& d) {
    user.onDialog(u"OPCIONES_3"_s, [](DialogDriver& o) {
      EXPECT_TRUE(o.control<QLabel>(101)->text().startsWith(u"Está seleccionando el mismo grado/curso"_s));
      EXPECT_EQ(o.control<QPushButton>(102)->text(), u"Matricula como Repitiente"_s);
      EXPECT_EQ(o.control<QPushButton>(103)->text(), u"Matricula"_s);
      EXPECT_EQ(o.control<QPushButton>(104)->text(), u"Cancela"_s);
      o.press(103);
    });
    d.choose(106, 4);  // 01º '02' T 0003
    EXPECT_EQ(d.control<QComboBox>(106)->currentText(), u"01º '02' T 0003"_s);
    d.press(1001);
  });
  EXPECT_TRUE(open(u"50000004"_s));
  user.verifyDone();
  EXPECT_EQ(db().rows(u"SELECT clave,cursado,borra FROM alumnos WHERE colegio='0042' AND codigo='50000004'"_s),
            (std::vector<QStringList>{{u"0102T0003M00"_s, u"00"_s, u"0"_s}}));
  EXPECT_EQ(db().scalar(u"SELECT COUNT(*) FROM novealu WHERE colegio='0042' AND codigo='50000004'"_s), 0)
      << "no repeat novelty";
  EXPECT_TRUE(log_.empty());
}

// After this year's cancellation, a member whose category is no longer in
// the school's catalogue: no category is shown, and the list opens to choose
// one. Saved without one, the months the cancellation left without a charge
// cannot be charged: the save says so, naming her category, and the focus
// goes to the list; with a category chosen she is enrolled, and the months
// and the enrolment fee entered are charged in it.
TEST_F(EnrolmentScreen, AfterACancellationAWithdrawnCategoryIsChosenFromTheList) {
  db().exec(u"UPDATE alumnos SET categoria='C' WHERE colegio='0042' AND codigo='50000004'"_s);
  testsupport::ScriptedUser user;
  cancelOnTheProposedCourse(user);
  user.onDialog(u"MATRICULALUMNO"_s, [this, &user](DialogDriver& d) {
    EXPECT_TRUE(d.control<QCheckBox>(110)->isChecked()) << "the kept fee rows";
    EXPECT_TRUE(enabled(d, 110));
    for (int id : {113, 115, 116}) EXPECT_FALSE(enabled(d, id)) << id;
    EXPECT_EQ(d.control<QComboBox>(112)->currentIndex(), -1) << "no category shown";
    EXPECT_TRUE(enabled(d, 112));
    EXPECT_TRUE(enabled(d, 114)) << "the enrolment fee's charge went with the cancellation";
    const auto before = db().rows(u"SELECT * FROM deu_soc ORDER BY sql_rowid"_s);
    user.expectBox({.kind = testsupport::Box::Stop, .text = withdrawnCategoryText(u"C"_s)});
    d.press(1001);
    user.verifyDone();
    EXPECT_TRUE(d.isOpen());
    EXPECT_EQ(d.focused(), d.control(112));
    EXPECT_EQ(db().rows(u"SELECT * FROM deu_soc ORDER BY sql_rowid"_s), before);
    d.choose(112, 1);  // A-ACTIVO- 1200.00
    d.check(114, true);
    d.retype(116, u"1500.00"_s);
    user.expectBox({.kind = testsupport::Box::YesNo, .text = kRepeatQuestion, .answer = testsupport::Answer::No});
    d.press(1001);
  });
  EXPECT_TRUE(open(u"50000004"_s));
  user.verifyDone();
  EXPECT_EQ(db().rows(u"SELECT clave,cursado,borra,categoria,IFNULL(fechabaja,'-') FROM alumnos WHERE colegio='0042' "
                      u"AND codigo='50000004'"_s),
            (std::vector<QStringList>{{u"0101M0003M00"_s, u"00"_s, u"0"_s, u"A"_s, u"-"_s}}));
  EXPECT_EQ(db().rows(u"SELECT mes,categoria,importe,pago FROM deu_soc WHERE colegio='0042' AND codigo='50000004' AND "
                      u"ano=2026 AND cuota=1 AND mes<>3 ORDER BY mes"_s),
            ([] {
              std::vector<QStringList> charged = {{u"2"_s, u"A"_s, u"1500.00"_s, u"0.00"_s}};
              for (int m = 4; m <= 12; ++m) charged.push_back({QString::number(m), u"A"_s, u"1200.00"_s, u"0.00"_s});
              return charged;
            }()));
  EXPECT_TRUE(log_.empty());
}

// The common path: DOMÍNGUEZ owes the enrolment fee (1500) and April, and
// has paid March. Her enrolment is cancelled and she is enrolled again: the
// form opens with what comes back, "Ingresa cuota?" ticked and free, the
// list open on her category, "Debe abonar matrícula?" ticked with 1500.00.
// The family pays the fee now: the secretary clicks "Pagó la matrícula?",
// goes through the amount with Tab and saves. The fee is charged at its
// amount and paid, April to December come back in A, March stays paid, and
// she is a member again.
TEST_F(EnrolmentScreen, AfterACancellationTheUnpaidEnrolmentFeeComesBackOnTheForm) {
  testsupport::ScriptedUser user;
  cancelOwingTheEnrolmentFee(user);
  user.onDialog(u"MATRICULALUMNO"_s, [&user](DialogDriver& d) {
    expectWhatComesBack(d);
    d.click(115);
    EXPECT_TRUE(d.control<QCheckBox>(115)->isChecked());
    d.key(Qt::Key_Tab);
    EXPECT_EQ(d.focused(), d.control(116));
    d.key(Qt::Key_Tab);
    EXPECT_EQ(d.control<QLineEdit>(116)->text().trimmed(), u"1500.00"_s);
    user.expectBox({.kind = testsupport::Box::YesNo, .text = kRepeatQuestion, .answer = testsupport::Answer::No});
    d.press(1001);
  });
  EXPECT_TRUE(open(u"50000004"_s));
  user.verifyDone();
  std::vector<QStringList> year = {{u"2"_s, u"1"_s, u"A"_s, u"1500.00"_s, u"1500.00"_s},
                                   {u"2"_s, u"0"_s, u"-"_s, u"1500.00"_s, u"0.00"_s},
                                   {u"3"_s, u"1"_s, u"A"_s, u"1200.00"_s, u"1200.00"_s},
                                   {u"3"_s, u"0"_s, u"-"_s, u"1200.00"_s, u"0.00"_s}};
  for (int m = 4; m <= 12; ++m) year.push_back({QString::number(m), u"1"_s, u"A"_s, u"1200.00"_s, u"0.00"_s});
  EXPECT_EQ(db().rows(u"SELECT mes,cuota,IFNULL(categoria,'-'),importe,pago FROM deu_soc WHERE colegio='0042' AND "
                      u"codigo='50000004' AND ano=2026 ORDER BY mes,cuota DESC"_s),
            year);
  EXPECT_EQ(db().scalar(u"SELECT COUNT(*) FROM deu_soc WHERE anulado IS NOT NULL"_s), 0);
  EXPECT_EQ(db().rows(u"SELECT clave,cursado,borra,categoria,IFNULL(fechabaja,'-') FROM alumnos WHERE colegio='0042' "
                      u"AND codigo='50000004'"_s),
            (std::vector<QStringList>{{u"0101M0003M00"_s, u"00"_s, u"0"_s, u"A"_s, u"-"_s}}));
  EXPECT_TRUE(log_.empty());
}

// The leaving path: the family leaves the association when she is enrolled
// again. The secretary unticks "Ingresa cuota?" with a click: the fee
// fields close and the amount shows 0; ticked again with the space bar they
// show once more what would come back; unticked again and saved, nothing is
// charged: what the cancellation took goes, March stays paid, the date of
// leaving stays and she is no longer a member (asociado 0).
TEST_F(EnrolmentScreen, AfterACancellationTheFamilyLeavesTheAssociation) {
  // Her fee rows after each save: only March, charged and paid, stays.
  const QString feeRows = u"SELECT mes,cuota,IFNULL(categoria,'-'),importe,pago FROM deu_soc WHERE colegio='0042' AND "
                          u"codigo='50000004' AND ano=2026 ORDER BY mes,cuota DESC"_s;
  const std::vector<QStringList> paidMarchOnly = {{u"3"_s, u"1"_s, u"A"_s, u"1200.00"_s, u"1200.00"_s},
                                                  {u"3"_s, u"0"_s, u"-"_s, u"1200.00"_s, u"0.00"_s}};
  testsupport::ScriptedUser user;
  cancelOwingTheEnrolmentFee(user);
  user.onDialog(u"MATRICULALUMNO"_s, [&user](DialogDriver& d) {
    ASSERT_TRUE(enabled(d, 110)) << "free after this year's cancellation";
    d.click(110);
    EXPECT_FALSE(d.control<QCheckBox>(110)->isChecked());
    for (int id : {112, 113, 114, 115, 116}) EXPECT_FALSE(enabled(d, id)) << id;
    EXPECT_EQ(d.control<QLineEdit>(116)->text().trimmed().toDouble(), 0.0);
    d.key(Qt::Key_Space);
    expectWhatComesBack(d);
    d.click(110);
    EXPECT_FALSE(d.control<QCheckBox>(110)->isChecked());
    user.expectBox({.kind = testsupport::Box::YesNo, .text = kRepeatQuestion, .answer = testsupport::Answer::No});
    d.press(1001);
  });
  EXPECT_TRUE(open(u"50000004"_s));
  user.verifyDone();
  EXPECT_EQ(db().rows(feeRows), paidMarchOnly) << "the taken charges removed, nothing charged";
  EXPECT_EQ(db().rows(u"SELECT clave,cursado,borra,asociado,categoria,IFNULL(fechabaja,'-') FROM alumnos WHERE "
                      u"colegio='0042' AND codigo='50000004'"_s),
            (std::vector<QStringList>{{u"0101M0003M00"_s, u"00"_s, u"0"_s, u"0"_s, u"A"_s, u"2026-03-10"_s}}));
  EXPECT_EQ(db().scalar(u"SELECT COUNT(*) FROM medio WHERE colegio='0042' AND codigo='50000004' AND c_lectivo=2026"_s), 3)
      << "enrolled all the same";
  // Cancelled again, she is no longer a member: "Ingresa cuota?" opens
  // unticked (free), and saved so nothing is charged and the date of
  // leaving stays.
  cancelOnTheProposedCourse(user);
  user.onDialog(u"MATRICULALUMNO"_s, [&user](DialogDriver& d) {
    EXPECT_FALSE(d.control<QCheckBox>(110)->isChecked()) << "no longer a member";
    EXPECT_TRUE(enabled(d, 110));
    for (int id : {112, 113, 114, 115, 116}) EXPECT_FALSE(enabled(d, id)) << id;
    user.expectBox({.kind = testsupport::Box::YesNo, .text = kRepeatQuestion, .answer = testsupport::Answer::No});
    d.press(1001);
  });
  EXPECT_TRUE(open(u"50000004"_s));
  user.verifyDone();
  EXPECT_EQ(db().rows(feeRows), paidMarchOnly) << "the taken charges removed, nothing charged";
  EXPECT_EQ(db().rows(u"SELECT cursado,borra,asociado,IFNULL(fechabaja,'-') FROM alumnos WHERE colegio='0042' AND "
                      u"codigo='50000004'"_s),
            (std::vector<QStringList>{{u"00"_s, u"0"_s, u"0"_s, u"2026-03-10"_s}}));
  EXPECT_TRUE(log_.empty());
}

// A read of the enrolment screens that fails shows its error, and its
// dialog does not open on what it could not read (nor a course its plan).
// On a database made before `deu_soc.anulado` the student's read fails:
// GÓMEZ's pending exam permit would not have stopped the enrolment.
TEST_F(EnrolmentScreen, AReadThatFailsKeepsItsDialogClosed) {
  db().exec(u"INSERT INTO examenes (colegio, codigo, curso, materia, nroacta, nropermiso, rindio) VALUES "
            u"('0042', '50000003', '0042020003M000001M', 'L101', 0, 7, 0)"_s);
  shell::OSERVER().setErrorHandler(shell::errorBoxes(true));
  const kit::db::Records levels = readLevels(shell::OSERVER(), kSchool);
  const Preceptor preceptor = readPreceptor(shell::OSERVER(), kSchool, kUser);
  const auto before = db().rows(u"SELECT * FROM alumnos ORDER BY sql_rowid"_s);
  testsupport::ScriptedUser user;
  db().exec(u"ALTER TABLE deu_soc DROP COLUMN anulado"_s);
  user.expectBox({.kind = testsupport::Box::Stop,
                  .text = u"No encuentra uno o uno de los campos en la tabla!"_s,
                  .caption = u"Error: 1054"_s});
  EXPECT_FALSE(MATRICULACION(context(), student(u"50000003"_s), levels, preceptor));
  user.verifyDone();
  EXPECT_TRUE(user.dialogs().isEmpty()) << "neither the permits nor the enrolment dialog";
  db().exec(u"ALTER TABLE deu_soc ADD COLUMN anulado DECIMAL(12,2) DEFAULT NULL"_s);
  // The cancellation dialog's courses.
  const kit::db::Record enrolled = student(u"50000004"_s);
  user.onDialog(u"OPCIONES_3"_s, [](DialogDriver& d) { d.press(104); });  // "Anula Matriculación"
  user.expectBox({.kind = testsupport::Box::Stop});
  shell::OSERVER().injectFault(kit::db::Server::Fault::Fail, 1);
  EXPECT_FALSE(MATRICULACION(context(), enrolled, levels, preceptor));
  user.verifyDone();
  EXPECT_EQ(user.dialogs(), QStringList{u"OPCIONES_3"_s});
  // A course whose plan cannot be read is not taken.
  user.onDialog(u"MATRICULALUMNO"_s, [&user](DialogDriver& d) {
    user.expectBox({.kind = testsupport::Box::Stop});
    shell::OSERVER().injectFault(kit::db::Server::Fault::Fail, 1);
    d.choose(106, 5);
    user.verifyDone();
    EXPECT_EQ(d.control<QComboBox>(106)->currentIndex(), 0) << "back on the blank entry";
    EXPECT_FALSE(shown(d, 119));
    d.press(1002);
  });
  EXPECT_FALSE(open(u"50000001"_s));
  EXPECT_EQ(db().rows(u"SELECT * FROM alumnos ORDER BY sql_rowid"_s), before);
}

TEST_F(EnrolmentScreen, CancellationFromTheEnrolledStudentsBox) {
  testsupport::ScriptedUser user;
  user.onDialog(u"OPCIONES_3"_s, [](DialogDriver& d) { d.press(104); });  // "Anula Matriculación"
  user.onDialog(u"ANULA_MATRICULA"_s, [](DialogDriver& d) {
    EXPECT_EQ(d.control<QComboBox>(100)->currentText(), u"NIVEL MEDIO"_s);
    EXPECT_EQ(d.control<QComboBox>(101)->currentText(), u"01º '01' M 0003"_s);
    EXPECT_TRUE(d.control<QCheckBox>(102)->isChecked());
    EXPECT_TRUE(d.control<QRadioButton>(4001)->isChecked());
    EXPECT_EQ(d.control<QRadioButton>(4010)->text(), u"Egresó con Claustro Docente"_s);
    d.click(4010);
    d.press(107);
  });
  user.expectBox({.kind = testsupport::Box::YesNo,
                  .text = u"Está seguro de Anular la Matrícula el alumno DOMÍNGUEZ, DIEGO?"_s,
                  .answer = testsupport::Answer::Yes});
  user.expectBox({.kind = testsupport::Box::Info, .text = keptPaymentsText()});
  EXPECT_TRUE(open(u"50000004"_s));
  EXPECT_EQ(db().rows(u"SELECT clave,cursado,borra FROM alumnos WHERE colegio='0042' AND codigo='50000004'"_s),
            (std::vector<QStringList>{{u"0101M0003M00"_s, u"1D"_s, u"1"_s}}));
  EXPECT_TRUE(log_.empty());
}

TEST_F(EnrolmentScreen, PendingPermitsStopTheEnrolment) {
  db().exec(u"INSERT INTO examenes (colegio, codigo, curso, materia, nroacta, nropermiso, rindio) VALUES "
            u"('0042', '50000003', '0042020003M000001M', 'L101', 0, 7, 0)"_s);
  testsupport::ScriptedUser user;
  user.onDialog(u"OPCIONES_2"_s, [](DialogDriver& d) {
    EXPECT_EQ(d.control<QPushButton>(103)->text(), u"Permisos"_s);
    d.press(103);
  });
  user.onDialog(u"BROW_CHIQUITO"_s, [](DialogDriver& d) {
    EXPECT_EQ(d.dialog().windowTitle(), u"Permisos generados al alumno"_s);
    EXPECT_EQ(d.control<kit::gui::Grid>(101)->cellText(0, 1), u"0007 - MATEMÁTICA"_s);
    d.press(102);
  });
  user.onDialog(u"OPCIONES_2"_s, [](DialogDriver& d) { d.press(102); });  // "Cancelar"
  EXPECT_FALSE(open(u"50000003"_s));
  EXPECT_EQ(user.dialogs(), (QStringList{u"OPCIONES_2"_s, u"BROW_CHIQUITO"_s, u"OPCIONES_2"_s}));
  EXPECT_TRUE(log_.empty());
}

TEST_F(EnrolmentScreen, ADivisionChangeAsksForItsDate) {
  testsupport::ScriptedUser user;
  user.onDialog(u"OPCIONES_3"_s, [](DialogDriver& d) { d.press(102); });  // "Continúa"
  user.onDialog(u"MATRICULALUMNO"_s, [&user](DialogDriver& d) {
    user.onDialog(u"OPCIONES_2"_s, [](DialogDriver& o) {
      EXPECT_TRUE(o.control<QLabel>(101)->text().startsWith(u"Está seleccionando UN GRADO/CURSO DISTINTO"_s));
      o.press(102);  // "Matricula"
    });
    d.choose(106, 4);  // 01º '02' T 0003
    user.onDialog(u"CAMBIAFECHA"_s, [](DialogDriver& c) {
      EXPECT_EQ(c.control<QLabel>(101)->text(), u"Fecha del Cambio Curso    "_s);
      c.retype(102, u"01-03-2026"_s);  // before the student's entry date
      c.press(103);
      EXPECT_TRUE(c.isOpen());
      c.retype(102, u"20-04-2026"_s);
      c.press(103);
    });
    d.press(1001);
  });
  EXPECT_TRUE(open(u"50000004"_s));
  EXPECT_EQ(db().rows(u"SELECT tipo,fecha,curso FROM novealu WHERE colegio='0042' AND codigo='50000004' AND tipo='U'"_s),
            (std::vector<QStringList>{{u"U"_s, u"2026-04-20"_s, u"0101M0003M00"_s}}));
  EXPECT_EQ(db().text(u"SELECT clave FROM alumnos WHERE colegio='0042' AND codigo='50000004'"_s), u"0102T0003M00"_s);
  EXPECT_TRUE(log_.empty());
}

}  // namespace
