// The attendance screen from the course selector's attendance mode, on the
// demo school, driven through its widgets.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLabel>
#include <QRadioButton>
#include <QTableView>

#include "attendance/attendance.h"
#include "database.h"
#include "field_walk.h"
#include "gradebook/hooks.h"
#include "gradebook/selector.h"
#include "program_state.h"
#include "scripted_user.h"
#include "shell/state.h"

using namespace Qt::StringLiterals;
using testsupport::Answer;
using testsupport::Box;
using testsupport::DialogDriver;
using testsupport::ScriptedUser;

namespace {

class AttendanceViewTest : public testsupport::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    db().reset();
    db().loadScript(QStringLiteral(QUELVAR_SOURCE_DIR "/db/demo.sql"));
    shell::State& st = testsupport::teacherAtSchool(u"23444555"_s, QDate(2026, 9, 28));
    st.OSERVER = std::make_unique<kit::db::Server>();
    st.OSERVER->setErrorHandler(log_.handler());
    ASSERT_TRUE(st.OSERVER->connect(db().params()));
    attendance::install();
  }
  void TearDown() override {
    gradebook::resetHooks();
    shell::resetState();
    DbTest::TearDown();
  }
  // Opens the screen of the student as Enter on the selector's line does.
  void openStudent(const QString& teacher, QChar level, const QString& student, int mode) {
    gradebook::Selector selector(shell::OSERVER(), gradebook::Mode::Absences, teacher, 2026);
    ASSERT_TRUE(selector.loadAssignments());
    selector.setView(gradebook::defaultView(gradebook::Mode::Absences, level));
    selector.build(level, gradebook::Selector::Call::First);
    int position = -1;
    for (size_t i = 0; i < selector.list().size(); ++i)
      if (selector.list()[i].document.trimmed() == student) position = int(i);
    ASSERT_GE(position, 0) << "the selector lists " << student.toStdString();
    gradebook::AUSESANCI(mode, selector.list(), position, selector.assignments());
  }
  static QString text(DialogDriver& d, int id) { return d.control<QLabel>(id)->text(); }
  // The first column of the list shows whole dates: their text fits the
  // cell inside the 3 pixels the grid keeps free at each side.
  static void datesFit(kit::gui::Grid* grid) {
    ASSERT_GT(grid->rowCount(), 0);
    const QString date = grid->cellText(0, 1);
    EXPECT_EQ(date.size(), 10) << date.toStdString();
    EXPECT_LE(QFontMetrics(grid->view()->font()).horizontalAdvance(date) + 6, grid->view()->columnWidth(0))
        << date.toStdString();
  }
};

TEST_F(AttendanceViewTest, AddModifyAndDeleteAtThePrimaryLevel) {
  shell::state().OMAIN->mDOCU = u"20111222"_s;
  ScriptedUser user;
  user.onDialog(u"INASISTENCIAS"_s, [&](DialogDriver& d) {
    EXPECT_EQ(d.dialog().windowTitle(), u"Inasistencias de ORTIZ, RENATA");
    auto* grid = d.dialog().grid(105);
    EXPECT_EQ(grid->rowCount(), 14);
    datesFit(grid);
    EXPECT_EQ(text(d, 111), u"  1.00");
    EXPECT_EQ(text(d, 112), u" 13.00");
    EXPECT_EQ(text(d, 113), u" 14.00");

    // One more reaches the first threshold; the primary level offers no libre.
    user.onDialog(u"ABMINASISTENCIAS"_s, [&](DialogDriver& e) {
      EXPECT_EQ(e.dialog().windowTitle(), u"Alta de Inasistencias del Alumno");
      EXPECT_EQ(e.dialog().combo(103)->currentText(), u"AUSENTE");
      EXPECT_FALSE(e.control(110)->isEnabled());
      e.type(107, u"Sin aviso"_s);
      user.expectBox({Box::Info,
                      u"El Alumno ORTIZ, RENATA registra 15.00 inasistencia/s,\r\ndebería verificar la reincorporación por PRIMERA VEZ"_s,
                      u"Información"_s});
      e.press(108);
    });
    d.press(101);
    EXPECT_EQ(grid->rowCount(), 15);
    EXPECT_EQ(text(d, 113), u" 15.00");
    EXPECT_EQ(grid->current(), 14) << "on the saved row";
    EXPECT_EQ(grid->cellText(14, 8), u"Sin aviso");

    // Modified into half an absence of the other shift: no advice.
    user.onDialog(u"ABMINASISTENCIAS"_s, [&](DialogDriver& e) {
      EXPECT_EQ(e.dialog().windowTitle(), u"Modificación de Inasistencias del Alumno");
      e.choose(101, 2);
      EXPECT_EQ(e.dialog().combo(103)->currentText(), u"AUSENTE A CONTRATURNO");
      e.press(108);
    });
    d.press(103);
    EXPECT_EQ(grid->cellText(14, 3), u"AUSENTE A CONTRATURNO");
    EXPECT_EQ(grid->cellText(14, 7), u"Ausente (CONTRATURNO)");
    EXPECT_EQ(text(d, 113), u" 14.50");

    user.expectBox({Box::YesNo, u"Desea borrar la Inasistencia selecionada?"_s, u"Atención"_s, Answer::Yes});
    d.press(102);
    EXPECT_EQ(grid->rowCount(), 14);
    EXPECT_EQ(text(d, 113), u" 14.00");
    d.press(106);
  });
  openStudent(u"20111222"_s, u'P', u"54208816"_s, 1);
  user.verifyDone();
  EXPECT_EQ(db().scalar(u"SELECT COUNT(*) FROM ausentes WHERE codigo='54208816'"_s), 14);
  EXPECT_EQ(shell::state().C_LECTIVO, 2026);
  EXPECT_EQ(shell::state().CODI_COLEGIO, u"0001");
}

// Every entry field of the absence dialog filled from the keyboard, a free
// text one character past its end (a blank, which on a button would press
// it), a field of fixed length with its whole value, each followed by Tab
// (testsupport::walkFields states the rule): the date passes the focus on,
// the quantity too, the 40-character remark stops at its end and beeps; the
// radios are one Tab stop. Saved, each text is in its own column.
TEST_F(AttendanceViewTest, EveryFieldOfAnAbsenceTypedPastItsEndKeepsItsTextInItsOwnField) {
  shell::state().OMAIN->mDOCU = u"20111222"_s;
  ScriptedUser user;
  std::vector<testsupport::WalkedField> walked;
  user.onDialog(u"INASISTENCIAS"_s, [&](DialogDriver& d) {
    user.onDialog(u"ABMINASISTENCIAS"_s, [&](DialogDriver& plain) {
      DialogDriver e = plain.throughWindow();
      e.choose(101, 7);  // Otras Novedades: the quantity is typed
      ASSERT_EQ(e.dialog().combo(103)->currentText(), u"OTRA NOVEDAD (CANTIDAD A INGRESAR)"_s);
      ASSERT_TRUE(e.control(104)->isEnabled());
      testsupport::FieldWalk walk;
      walk.fullValue = [](kit::gui::Entry* f) {
        switch (kit::gui::controlId(f)) {
          case 102: return u"21092026"_s;  // a Monday before the working date
          case 104: return u"01.50"_s;
          default: return QString();
        }
      };
      walked = testsupport::walkFields(e, &e.dialog(), e.dialog().entry(102), user, walk);
      EXPECT_TRUE(e.control<QRadioButton>(105)->isChecked()) << "Justificada stays chosen";
      user.expectBox({Box::Info,
                      u"El Alumno ORTIZ, RENATA registra 15.50 inasistencia/s,\r\ndebería verificar la reincorporación por PRIMERA VEZ"_s,
                      u"Información"_s});
      e.press(108);
    });
    d.press(101);
    d.press(106);
  });
  openStudent(u"20111222"_s, u'P', u"54208816"_s, 1);
  user.verifyDone();
  std::vector<int> ids;
  std::vector<int> fixed;
  for (const auto& f : walked) {
    ids.push_back(f.id);
    if (f.fixedLength) fixed.push_back(f.id);
  }
  EXPECT_EQ(ids, (std::vector<int>{102, 104, 107}));
  EXPECT_EQ(fixed, (std::vector<int>{102, 104}));
  ASSERT_EQ(walked.size(), 3u);
  EXPECT_EQ(walked[2].held.size(), 40);
  EXPECT_EQ(db().rows(u"SELECT fecha,cantidad,justifica,motivo FROM ausentes WHERE codigo='54208816' AND "
                      u"fecha='2026-09-21'"_s),
            (std::vector<QStringList>{{u"2026-09-21"_s, u"1.50"_s, u"1"_s, walked[2].held}}));
}

// "Justificada" chosen, Tab from it goes on to the remark, not to
// "Injustificada", and a blank there is the remark's; Shift+Tab comes back to
// the chosen button, an arrow chooses the other, and Tab and Shift+Tab then
// enter and leave the radios on it. What is saved is what was chosen.
TEST_F(AttendanceViewTest, TheJustificationRadiosAreOneTabStop) {
  shell::state().OMAIN->mDOCU = u"20111222"_s;
  ScriptedUser user;
  user.onDialog(u"INASISTENCIAS"_s, [&](DialogDriver& d) {
    user.onDialog(u"ABMINASISTENCIAS"_s, [&](DialogDriver& plain) {
      DialogDriver e = plain.throughWindow();
      e.click(102);
      e.typeHere(u"21092026"_s);
      ASSERT_EQ(e.focused(), e.control(103)) << "the date passed on to the type";
      e.key(Qt::Key_Tab);  // confirms the pass
      e.key(Qt::Key_Tab);
      ASSERT_EQ(e.focused(), e.control(105)) << "into the radios on Justificada";
      e.key(Qt::Key_Tab);
      ASSERT_EQ(e.focused(), e.control(107)) << "and out of them to the remark";
      e.typeHere(u"Con certificado medico"_s);
      EXPECT_TRUE(e.control<QRadioButton>(105)->isChecked()) << "the blanks chose nothing";
      e.key(Qt::Key_Backtab, Qt::ShiftModifier);
      EXPECT_EQ(e.focused(), e.control(105));
      e.key(Qt::Key_Space);
      EXPECT_TRUE(e.control<QRadioButton>(105)->isChecked()) << "a blank on the chosen button chooses no other";
      e.key(Qt::Key_Right);
      EXPECT_TRUE(e.control<QRadioButton>(106)->isChecked());
      e.key(Qt::Key_Tab);
      EXPECT_EQ(e.focused(), e.control(107));
      e.key(Qt::Key_Backtab, Qt::ShiftModifier);
      EXPECT_EQ(e.focused(), e.control(106)) << "entered again on the button chosen now";
      e.key(Qt::Key_Backtab, Qt::ShiftModifier);
      EXPECT_EQ(e.focused(), e.control(103)) << "and left backwards for the type";
      user.expectBox({Box::Info,
                      u"El Alumno ORTIZ, RENATA registra 15.00 inasistencia/s,\r\ndebería verificar la reincorporación por PRIMERA VEZ"_s,
                      u"Información"_s});
      e.press(108);
    });
    d.press(101);
    d.press(106);
  });
  openStudent(u"20111222"_s, u'P', u"54208816"_s, 1);
  user.verifyDone();
  EXPECT_EQ(db().rows(u"SELECT justifica,motivo FROM ausentes WHERE codigo='54208816' AND fecha='2026-09-21'"_s),
            (std::vector<QStringList>{{u"0"_s, u"Con certificado medico"_s}}));
}

TEST_F(AttendanceViewTest, LibreByAbsencesOfAMemberOfTheSecondaryLevel) {
  ScriptedUser user;
  user.onDialog(u"INASISTENCIAS"_s, [&](DialogDriver& d) {
    EXPECT_EQ(d.dialog().windowTitle(), u"Inasistencias de NÚÑEZ, CAMILA BELÉN");
    auto* grid = d.dialog().grid(105);
    EXPECT_EQ(grid->rowCount(), 16) << "this year's rows only";
    EXPECT_EQ(text(d, 113), u" 14.00");
    EXPECT_EQ(grid->cellText(15, 3), u"LLEGADA TARDE");
    EXPECT_EQ(grid->cellText(15, 5), u" 14.00");
    EXPECT_FALSE(d.control(102)->isVisible()) << "level M of this school keeps no delete";
    EXPECT_FALSE(d.control(103)->isVisible());

    // The third late arrival converts: the recount reaches 15 and offers libre.
    user.onDialog(u"ABMINASISTENCIAS"_s, [&](DialogDriver& e) {
      e.choose(101, 3);
      EXPECT_EQ(e.dialog().combo(103)->currentText(), u"LLEGADA TARDE");
      EXPECT_TRUE(e.control(110)->isEnabled());
      EXPECT_FALSE(e.control(104)->isEnabled());
      user.expectBox({Box::YesNo, u"Está seguro que desea colocar en Condición de Libre al Alumno?"_s, u"Atención"_s,
                      Answer::Yes});
      e.press(110);
    });
    d.press(101);
    EXPECT_TRUE(d.waitClosed()) << "the screen closes after libre";
  });
  openStudent(u"23444555"_s, u'M', u"50612384"_s, 2);
  user.verifyDone();
  EXPECT_EQ(db().text(u"SELECT CONCAT(tipo,fecha,libre) FROM novealu WHERE codigo='50612384'"_s), u"F2026-09-281");
  EXPECT_EQ(db().text(u"SELECT CONCAT(cursado,'|',fechabaja) FROM alumnos WHERE codigo='50612384'"_s),
            u"001|2026-09-28");
  EXPECT_EQ(db().text(u"SELECT GROUP_CONCAT(CONCAT(mes,'=',importe) ORDER BY mes) FROM deu_soc WHERE cuota=1 and codigo='50612384'"_s),
            u"3=12000.00,4=12000.00,5=12000.00,10=0.00,11=0.00,12=0.00,99=0.00");
  EXPECT_EQ(db().scalar(u"SELECT COUNT(*) FROM medio WHERE codigo='50612384' and condicion<>'LIB.'"_s), 0);

  // Now libre the selector lists her no more; her screen, opened on her
  // line, is read-only after its stop box.
  gradebook::SelectorLine line;
  line.school = u"0001"_s;
  line.document = u"50612384"_s;
  line.level = u'M';
  user.expectBox({Box::Stop,
                  u"El Alumno NÚÑEZ, CAMILA BELÉN, se encuentra en condición LIBRE\r\nMotivo: LIBRE POR FALTAS-Fecha: 28-09-2026"_s,
                  u"Atención"_s});
  user.onDialog(u"INASISTENCIAS"_s, [&](DialogDriver& d) {
    EXPECT_FALSE(d.control(102)->isVisible());
    EXPECT_TRUE(d.dialog().button(101)->icon().isNull()) << "no picture, no action";
    d.press(106);
  });
  gradebook::AUSESANCI(1, {line}, 0, {});
  user.verifyDone();
}

TEST_F(AttendanceViewTest, SanctionsAccumulateAndObservationsOfAPrimaryStudent) {
  shell::state().OMAIN->mDOCU = u"20111222"_s;
  ScriptedUser user;
  user.onDialog(u"SANCIONES"_s, [&](DialogDriver& d) {
    EXPECT_EQ(d.dialog().windowTitle(), u"Sanciones u Observaciones de RÍOS, BAUTISTA");
    EXPECT_EQ(d.dialog().grid(105)->rowCount(), 6);
    datesFit(d.dialog().grid(105));
    EXPECT_EQ(text(d, 111), u" 5.00");
    // The non-firm row comes first; none picked, a new one is confirmed.
    user.onDialog(u"SANCIONESNOFIRMES"_s, [&](DialogDriver& n) {
      EXPECT_EQ(n.dialog().grid(100)->rowCount(), 1);
      datesFit(n.dialog().grid(100));
      n.press(101);
    });
    user.expectBox({Box::YesNo, QString(), u"Atención"_s, Answer::Yes});
    user.onDialog(u"ABMSANCIONES"_s, [&](DialogDriver& e) {
      // At the primary level too the libre button follows the quantity:
      // 5 firm and 5 reach the level's 10.
      EXPECT_FALSE(e.control(107)->isEnabled());
      e.type(103, u"5"_s);
      EXPECT_TRUE(e.control(107)->isEnabled());
      e.type(102, u"Se retira del aula sin permiso"_s);
      e.retype(103, u"1"_s);
      EXPECT_FALSE(e.control(107)->isEnabled());
      e.press(105);
    });
    d.press(101);
    EXPECT_EQ(d.dialog().grid(105)->rowCount(), 8) << "the new row and one accumulation row";
    EXPECT_EQ(text(d, 111), u" 7.00");
    d.press(106);
  });
  openStudent(u"20111222"_s, u'P', u"54219374"_s, 2);
  user.verifyDone();
  EXPECT_EQ(db().scalar(u"SELECT COUNT(*) FROM sancion WHERE motivo='ACUMULACIÓN DE OBSERVACIONES' and fecha='2026-06-23'"_s), 1);

  user.onDialog(u"SANCIONES"_s, [&](DialogDriver& d) {
    EXPECT_EQ(d.dialog().windowTitle(), u"Observaciones de RÍOS, BAUTISTA");
    EXPECT_EQ(d.dialog().grid(105)->rowCount(), 2);
    datesFit(d.dialog().grid(105));
    user.onDialog(u"ABMOBSERVACIONES"_s, [&](DialogDriver& e) {
      e.type(102, u"Ayuda a un compañero"_s);
      e.type(105, u"GÓMEZ, MARÍA LAURA"_s);
      e.press(106);
    });
    d.press(101);
    EXPECT_EQ(d.dialog().grid(105)->rowCount(), 3);
    d.press(106);
  });
  openStudent(u"20111222"_s, u'P', u"54219374"_s, 3);
  user.verifyDone();
  EXPECT_EQ(db().text(u"SELECT CONCAT(suceso,'|',docente,'|',fecha) FROM observaciones WHERE usuario_q='20111222' ORDER BY sql_rowid DESC LIMIT 1"_s),
            u"Ayuda a un compañero|GÓMEZ, MARÍA LAURA|2026-09-28");
}

// The demo's tertiary level never set its sanction limit (0): the libre
// button stays disabled at opening and as the quantity is typed, any
// quantity is saved and no box advises libre afterwards.
TEST_F(AttendanceViewTest, ATertiaryLevelWithoutASanctionLimit) {
  ASSERT_EQ(db().scalar(u"SELECT t_sancion FROM niveles WHERE colegio='0001' AND codigo='T'"_s), 0);
  ScriptedUser user;
  user.onDialog(u"SANCIONES"_s, [&](DialogDriver& d) {
    EXPECT_EQ(d.dialog().windowTitle(), u"Sanciones u Observaciones de ZAPATA, FLORENCIA");
    for (const char* quantity : {"3", "12"}) {
      user.onDialog(u"ABMSANCIONES"_s, [&](DialogDriver& e) {
        EXPECT_FALSE(e.control(107)->isEnabled()) << "at opening";
        e.retype(103, QString::fromLatin1(quantity));
        EXPECT_FALSE(e.control(107)->isEnabled()) << "after the quantity";
        e.type(102, u"Falta de respeto al docente"_s);
        if (quantity[0] == '1')  // the second of the day asks first
          user.expectBox({Box::YesNo, QString(), u"Atención"_s, Answer::Yes});
        e.press(105);
      });
      d.press(101);
    }
    EXPECT_EQ(d.dialog().grid(105)->rowCount(), 2);
    EXPECT_EQ(text(d, 111), u"15.00");
    d.press(106);
  });
  openStudent(u"23444555"_s, u'T', u"45218307"_s, 2);
  user.verifyDone();
  EXPECT_EQ(db().text(u"SELECT CONCAT(IFNULL(cursado,'-'),'|',(SELECT COUNT(*) FROM novealu WHERE codigo='45218307')) "
                      u"FROM alumnos WHERE colegio='0001' AND codigo='45218307'"_s),
            u"0  |0");
}

}  // namespace
