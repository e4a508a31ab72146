// The student-records screen and the student file form, driven by a
// scripted user on the offscreen platform against the demo schools.
#include <QApplication>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>
#include <map>

#include "field_walk.h"
#include "fixture.h"
#include "kit/gui/dialog.h"
#include "kit/gui/resources.h"
#include "shell/features.h"
#include "shell/state.h"
#include "students/students.h"

using testsupport::Answer;
using testsupport::Box;
using testsupport::DialogDriver;
using testsupport::ScriptedUser;

namespace {

class Screen : public studenttest::DemoTest {};

const QString kNotAvailable = QStringLiteral("Esta opción del Sistema aún no está disponible en esta versión...");

kit::gui::Grid* grid(DialogDriver& d, int id) { return d.control<kit::gui::Grid>(id); }

// Moves the course browse to the course with that key.
void chooseCourse(DialogDriver& d, const QString& school, const QString& key) {
  kit::gui::Grid* courses = grid(d, 101);
  ASSERT_TRUE(courses->locate([&](int r) {
    return courses->cellText(r, 3) == key && courses->cellText(r, 4) == school;
  }));
  QApplication::processEvents();
}

// Moves the student browse to the student with that name.
void chooseStudent(DialogDriver& d, const QString& name) {
  kit::gui::Grid* students = grid(d, 104);
  ASSERT_TRUE(students->locate([&](int r) { return students->cellText(r, 2) == name; }));
}

// "Cursa?" shows the ON picture.
bool taken(kit::gui::Grid* g, int row) {
  return g->column(1).picture(row).toImage() == kit::gui::bitmap(QStringLiteral("ON")).toImage();
}

// The form's footer (its numbers repeat those of the pages).
DialogDriver footer(DialogDriver& d) { return DialogDriver(d.dialog(), d.dialog().control(1001)); }

// Saves the student typed into the form, answering Yes to the question; the
// form closes.
void saveNewStudent(ScriptedUser& user, DialogDriver& d) {
  user.expectBox({.kind = Box::YesNo, .text = QStringLiteral("Desea grabar el Alumno ingresado?"), .answer = Answer::Yes});
  footer(d).press(103);
  EXPECT_TRUE(d.waitClosed());
}

// The list, on the level P course of school 0001: "Agregar" opens the form
// (whose handler the caller set), then the list is left.
void addToThePrimaryCourse(ScriptedUser& user) {
  user.onDialog(QStringLiteral("AM_ALUMNOS"), [&](DialogDriver& d) {
    chooseCourse(d, QStringLiteral("0001"), QStringLiteral("0301M0002P00"));
    d.press(102);
    d.press(105);
  });
  students::ALUMNOS();
  user.verifyDone();
}

// The student list of 0087's 2º '01' opens ROMERO's form to modify it.
void modifyRomero(ScriptedUser& user) {
  user.onDialog(QStringLiteral("AM_ALUMNOS"), [&](DialogDriver& d) {
    chooseCourse(d, QStringLiteral("0087"), QStringLiteral("0201M0003M00"));
    chooseStudent(d, QStringLiteral("ROMERO, PILAR"));
    d.press(103);
    d.press(105);
  });
}

// The document number of page 1 typed over and left with Tab.
void retypeNumber(DialogDriver& d, const QString& number) {
  d.dialog().folder(1000)->setCurrentPage(1);
  DialogDriver p1 = d.page(1000, 1);
  p1.retype(103, number);
  p1.key(Qt::Key_Tab);
}

bool enabled(DialogDriver& d, int id) { return d.control(id)->isEnabled(); }
bool shown(DialogDriver& d, int id) { return d.control(id)->isVisibleTo(d.control(id)->window()) && !d.control(id)->isHidden(); }

TEST_F(Screen, StaffWithoutCoursesIsStopped) {
  shell::OMAIN().mDOCU = QStringLiteral("23444555");
  ScriptedUser user;
  user.expectBox({.kind = Box::Stop,
                  .text = QStringLiteral("Usted no tiene habilitado el proceso de Alta y Modificación de Alumnos..."),
                  .caption = QStringLiteral("Atención")});
  students::ALUMNOS();
  EXPECT_TRUE(user.dialogs().isEmpty());
}

TEST_F(Screen, ListsTheCourseStudentsInTheLevelsOrderWithTheirColours) {
  db().exec(QStringLiteral("INSERT INTO c_prece (colegio,codigo,curso) VALUES ('0001','20111222','0303M0002P00')"));
  ScriptedUser user;
  user.onDialog(QStringLiteral("AM_ALUMNOS"), [&](DialogDriver& d) {
    EXPECT_EQ(d.dialog().windowTitle(), QStringLiteral("Alta y Matriculación de Alumnos"));
    kit::gui::Grid* courses = grid(d, 101);
    EXPECT_EQ(courses->rowCount(), 8);
    EXPECT_EQ(courses->cellText(0, 1), QStringLiteral("INSTITUTO GENERAL SAN MARTÍN"));
    EXPECT_EQ(courses->cellText(0, 2), QStringLiteral("03º 01 M-0002"));
    kit::gui::Grid* list = grid(d, 104);
    ASSERT_EQ(list->rowCount(), 6);
    EXPECT_EQ(list->frozenColumns(), 2);
    EXPECT_EQ(list->cellText(0, 2), QStringLiteral("HERRERA, CATALINA"));
    EXPECT_EQ(list->cellText(4, 2), QStringLiteral("IBÁÑEZ, THIAGO"));
    EXPECT_EQ(list->cellText(2, 10).trimmed(), QStringLiteral("INSCRIP.-LIB.xFALT.-02-06-2026"));
    EXPECT_EQ(list->column(2).color(2), QColor(255, 0, 0));  // a situation in position 3
    EXPECT_EQ(list->column(2).color(0), QColor(0, 0, 255));
    EXPECT_TRUE(shown(d, 103));
    // A course without students hides the modify button.
    chooseCourse(d, QStringLiteral("0001"), QStringLiteral("0303M0002P00"));
    EXPECT_EQ(list->rowCount(), 0);
    EXPECT_FALSE(shown(d, 103));
    // Secondary of 0087 lists girls first ("F") too.
    chooseCourse(d, QStringLiteral("0087"), QStringLiteral("0201M0003M00"));
    ASSERT_EQ(list->rowCount(), 2);
    EXPECT_EQ(list->cellText(0, 2), QStringLiteral("ROMERO, PILAR"));
    EXPECT_TRUE(shown(d, 103));
    d.press(105);
  });
  students::ALUMNOS();
  EXPECT_EQ(user.dialogs(), QStringList{QStringLiteral("AM_ALUMNOS")});
}

// The entry date and the course of every student show whole, not cut.
TEST_F(Screen, TheEntryDateAndTheCourseShowWhole) {
  ScriptedUser user;
  user.onDialog(QStringLiteral("AM_ALUMNOS"), [&](DialogDriver& d) {
    kit::gui::Grid* list = grid(d, 104);
    ASSERT_GT(list->rowCount(), 0);
    EXPECT_EQ(list->column(8).header, QStringLiteral("Fec.Ing."));
    EXPECT_EQ(list->column(9).header, QStringLiteral("Curso"));
    EXPECT_EQ(list->cellText(0, 8).size(), 10) << "a date dd-mm-yyyy";
    EXPECT_FALSE(list->cellText(0, 9).trimmed().isEmpty());
    for (int r = 0; r < list->rowCount(); ++r) {
      EXPECT_FALSE(list->isCellCut(r, 8)) << list->cellText(r, 8).toStdString();
      EXPECT_FALSE(list->isCellCut(r, 9)) << list->cellText(r, 9).toStdString();
    }
    d.press(105);
  });
  students::ALUMNOS();
}

// The form's state when it comes up, by mode and student.
TEST_F(Screen, FormInitialStateByModeAndStudent) {
  db().exec(QStringLiteral("UPDATE alumnos SET borra=1 WHERE codigo='55347260'"));  // JUÁREZ
  ScriptedUser user;
  struct Expect {
    QString student;  // empty: add
    bool courseCombo, transfer, subjectsButton, subjectsShown, divisionShown, divisionEnabled, member;
    QString caption;
    bool preEnrolledBox;
  };
  const Expect cases[] = {
      {QString(), false, false, false, true, false, false, true, QStringLiteral("Sala/Grado/Curso a inscribir"), false},
      {QStringLiteral("HERRERA, CATALINA"), false, false, true, true, true, true, false,
       QStringLiteral("Sala/Grado/Curso a inscribir"), false},
      {QStringLiteral("JUÁREZ, EMMA"), true, false, true, false, false, false, false,
       QStringLiteral("Última sala/grado/curso"), false},
      {QStringLiteral("ORTIZ, BAUTISTA"), false, false, true, true, true, false, false,
       QStringLiteral("Sala/Grado/Curso a inscribir"), true},
  };
  for (const Expect& e : cases) {
    SCOPED_TRACE(e.student.toStdString());
    if (e.preEnrolledBox)
      user.expectBox({.kind = Box::Info,
                      .text = QStringLiteral("El alumno se encuentra en condición de Preinscripción para el próximo Ciclo Lectivo!"),
                      .caption = QStringLiteral("Información")});
    user.onDialog(QStringLiteral("FICHALUMNO"), [&](DialogDriver& d) {
      EXPECT_EQ(d.dialog().windowTitle(),
                e.student.isEmpty() ? QStringLiteral("Alta de Alumnos") : QStringLiteral("Modificación de Alumnos"));
      DialogDriver p3 = d.page(1000, 3);
      DialogDriver p4 = d.page(1000, 4);
      DialogDriver p6 = d.page(1000, 6);
      EXPECT_EQ(enabled(p3, 112), e.courseCombo);
      EXPECT_EQ(enabled(p3, 116), e.transfer);
      EXPECT_FALSE(enabled(p3, 110));
      EXPECT_FALSE(enabled(p3, 115));
      EXPECT_FALSE(enabled(p3, 117));
      EXPECT_EQ(enabled(p3, 120), e.subjectsButton);
      EXPECT_EQ(!p3.control(120)->isHidden(), e.subjectsShown);
      EXPECT_EQ(!p3.control(122)->isHidden(), e.divisionShown);
      if (e.divisionShown) {
        EXPECT_EQ(enabled(p3, 122), e.divisionEnabled);
      }
      EXPECT_TRUE(p3.control(121)->isHidden());
      EXPECT_TRUE(p3.control(113)->isHidden());
      EXPECT_TRUE(footer(d).control(102)->isHidden());
      EXPECT_EQ(enabled(p4, 112), e.member);
      for (int id : {109, 110, 111, 113, 115, 120, 121, 122}) EXPECT_FALSE(enabled(p4, id)) << id;
      EXPECT_EQ(enabled(p3, 101), e.student.isEmpty());
      EXPECT_EQ(p3.control<kit::gui::Label>(111)->text(), e.caption);
      const bool docs = e.student == u"PEREYRA, MILAGROS";
      EXPECT_EQ(enabled(p6, 102), docs);
      // Every caption, and every entry of every list the school's catalogues
      // fill, shows whole on every page.
      for (int p = 1; p <= 6; ++p) {
        d.dialog().folder(1000)->setCurrentPage(p);
        EXPECT_EQ(testsupport::cutCaptions(*d.dialog().folder(1000)->page(p)), QStringList()) << "page " << p;
      }
      EXPECT_EQ(testsupport::cutCaptions(*d.dialog().control(1001)), QStringList()) << "the footer";
      footer(d).press(104);
    });
    user.onDialog(QStringLiteral("AM_ALUMNOS"), [&](DialogDriver& d) {
      if (e.student.isEmpty()) {
        d.press(102);
      } else {
        chooseStudent(d, e.student);
        d.press(103);
      }
      d.press(105);
    });
    students::ALUMNOS();
    user.verifyDone();
  }
}

TEST_F(Screen, ModifyShowsTheStoredPhotoAndDocuments) {
  ScriptedUser user;
  user.onDialog(QStringLiteral("FICHALUMNO"), [&](DialogDriver& d) {
    DialogDriver p1 = d.page(1000, 1);
    EXPECT_EQ(p1.control<kit::gui::Entry>(106)->value(), QStringLiteral("PEREYRA"));
    EXPECT_EQ(p1.control<kit::gui::Entry>(113)->value(), QStringLiteral("5000"));
    EXPECT_EQ(p1.control<kit::gui::Entry>(118)->value(), QStringLiteral("CÓRDOBA-GENERAL SAN MARTÍN-ARGENTINA"));
    EXPECT_TRUE(p1.control<QRadioButton>(104)->isChecked());
    EXPECT_FALSE(d.page(1000, 5).control<kit::gui::Image>(100)->isEmpty());
    kit::gui::Grid* docs = d.page(1000, 6).control<kit::gui::Grid>(104);
    ASSERT_EQ(docs->rowCount(), 1);
    EXPECT_EQ(docs->cellText(0, 2), QStringLiteral("CONSTANCIA.TXT"));
    EXPECT_EQ(footer(d).control<kit::gui::Label>(100)->text(), QStringLiteral("Cursará Ciclo Lectivo 2026"));
    // The save: a blank surname is refused, put back and focused on its page; then the form saves and closes.
    p1.retype(106, QStringLiteral(" "));
    d.dialog().folder(1000)->setCurrentPage(6);
    user.expectBox({.kind = Box::Stop, .text = QStringLiteral("El Apellido del Alumno no puede estar en blanco..."),
                    .caption = QStringLiteral("Atención")});
    footer(d).press(103);
    EXPECT_EQ(d.dialog().folder(1000)->currentPage(), 1);
    EXPECT_EQ(p1.focused(), p1.control<kit::gui::Entry>(106));
    EXPECT_EQ(p1.control<kit::gui::Entry>(106)->value(), QStringLiteral("PEREYRA"));
    p1.retype(108, QStringLiteral("0351 555-0001"));
    user.expectBox({.kind = Box::YesNo, .text = QStringLiteral("Desea grabar las Modificaciones realizadas al Alumno?"),
                    .answer = Answer::Yes});
    footer(d).press(103);
    EXPECT_TRUE(d.waitClosed());
  });
  user.onDialog(QStringLiteral("AM_ALUMNOS"), [&](DialogDriver& d) {
    chooseStudent(d, QStringLiteral("PEREYRA, MILAGROS"));
    d.press(103);
    // The list is read again and stays on the student saved.
    EXPECT_EQ(grid(d, 104)->cellText(grid(d, 104)->current(), 2), QStringLiteral("PEREYRA, MILAGROS"));
    d.press(105);
  });
  students::ALUMNOS();
  EXPECT_EQ(db().text(QStringLiteral("SELECT te FROM alumnos WHERE codigo='55459320'")), QStringLiteral("0351 555-0001"));
}

TEST_F(Screen, AddRefusesANumberOfTheSchoolAndOffersTheCopyOfAnotherSchools) {
  ScriptedUser user;
  user.onDialog(QStringLiteral("FICHALUMNO"), [&](DialogDriver& d) {
    d.dialog().folder(1000)->setCurrentPage(1);
    DialogDriver p1 = d.page(1000, 1);
    auto* number = p1.control<kit::gui::Entry>(103);
    user.expectBox({.kind = Box::Stop,
                    .text = QStringLiteral("El Documento Nº 55433107 ya está registrado en la Base de Datos,\r\n"
                                           "corresponde a: NAVARRO, AYELÉN, es imposible volver a darlo de alta...")});
    p1.retype(103, QStringLiteral("55433107"));
    p1.key(Qt::Key_Tab);
    EXPECT_EQ(p1.focused(), number);
    const QString question = QStringLiteral(
        "El Documento Nº 49301552 corresponde a ROMERO, PILAR, desea recuperar los datos de la Ficha del mismo?");
    user.expectBox({.kind = Box::YesNo, .text = question, .answer = Answer::No});
    p1.retype(103, QStringLiteral("49301552"));
    p1.key(Qt::Key_Tab);
    EXPECT_EQ(p1.focused(), number);
    EXPECT_TRUE(p1.control<kit::gui::Entry>(106)->value().isEmpty());
    user.expectBox({.kind = Box::YesNo, .text = question, .answer = Answer::Yes});
    p1.retype(103, QStringLiteral("49301552"));
    p1.key(Qt::Key_Tab);
    EXPECT_NE(p1.focused(), number);
    EXPECT_EQ(p1.control<kit::gui::Entry>(106)->value(), QStringLiteral("ROMERO"));
    EXPECT_EQ(p1.control<kit::gui::Entry>(107)->value(), QStringLiteral("PILAR"));
    EXPECT_EQ(p1.control<kit::gui::Entry>(119)->value(), QStringLiteral("23-49301552-4"));
    EXPECT_EQ(d.page(1000, 2).control<kit::gui::Entry>(111)->value(), QStringLiteral("25111333"));
    EXPECT_EQ(d.page(1000, 3).control<kit::gui::Entry>(107)->value().trimmed(), QStringLiteral("ESCUELA NORMAL VILLA MARÍA"));
    EXPECT_EQ(d.page(1000, 3).control<kit::gui::DateField>(108)->date(), QDate(2024, 2, 15));
    EXPECT_FALSE(d.page(1000, 5).control<kit::gui::Image>(100)->isEmpty());
    footer(d).press(104);
  });
  user.onDialog(QStringLiteral("AM_ALUMNOS"), [&](DialogDriver& d) {
    d.press(102);
    d.press(105);
  });
  students::ALUMNOS();
}

// A modify whose number was changed: leaving the student's own file number
// asks nothing, so the click on "Grabar" that leaves it saves at once.
TEST_F(Screen, TheFileNumberQuestionNeverNamesTheStudentHerself) {
  today(QDate::currentDate());
  ScriptedUser user;
  user.onDialog(QStringLiteral("FICHALUMNO"), [&](DialogDriver& d) {
    retypeNumber(d, QStringLiteral("45999999"));
    d.dialog().folder(1000)->setCurrentPage(3);
    DialogDriver p3 = d.page(1000, 3);
    p3.click(103);
    ASSERT_EQ(p3.focused(), p3.control(103));
    EXPECT_EQ(int(p3.control<kit::gui::Entry>(103)->number()), 401);
    user.expectBox({.kind = Box::YesNo,
                    .text = QStringLiteral("Desea grabar las Modificaciones realizadas al Alumno?"),
                    .answer = Answer::No});
    footer(d).press(103);
    EXPECT_EQ(user.boxes().size(), 1u) << "the confirmation, first";
    footer(d).press(104);
  });
  modifyRomero(user);
  students::ALUMNOS();
  user.verifyDone();
}

// A number change onto a number whose photo another school's student
// holds: once saved, one information box says that the number keeps it.
TEST_F(Screen, ANumberChangeThatKeepsTheNumbersPhotoSaysSoOnce) {
  today(QDate::currentDate());
  db().exec(QStringLiteral("INSERT INTO alumnos (colegio,codigo,nombre) VALUES ('0001','45999999','ROMERO, PILAR');\n"
                           "INSERT INTO fotos (codigo,fotografia) SELECT '45999999',fotografia FROM fotos WHERE "
                           "codigo='55459320'"));
  ScriptedUser user;
  user.onDialog(QStringLiteral("FICHALUMNO"), [&](DialogDriver& d) {
    retypeNumber(d, QStringLiteral("45999999"));
    user.expectBox({.kind = Box::YesNo,
                    .text = QStringLiteral("Desea grabar las Modificaciones realizadas al Alumno?"),
                    .answer = Answer::Yes});
    user.expectBox({.kind = Box::Info,
                    .text = QStringLiteral("El Número de Documento 45.999.999 ya tenía una Fotografía registrada y la "
                                           "conserva como Fotografía del Alumno: no se movió ni se grabó otra."),
                    .caption = QStringLiteral("Información")});
    footer(d).press(103);
    EXPECT_TRUE(d.waitClosed());
  });
  modifyRomero(user);
  students::ALUMNOS();
  user.verifyDone();
  EXPECT_EQ(user.boxes().size(), 2u);
  EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM fotos WHERE codigo='45999999'")), 1);
  EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM fotos WHERE codigo='49301552'")), 1);
}

TEST_F(Screen, LevelAndCourseReactionsOpenTheSubjectsOfTheCourse) {
  today(QDate::currentDate());
  ScriptedUser user;
  user.onDialog(QStringLiteral("SELECCIONAMATERIAS"), [&](DialogDriver& d) {
    kit::gui::Grid* list = d.control<kit::gui::Grid>(108);
    ASSERT_EQ(list->rowCount(), 8);
    EXPECT_EQ(list->cellText(3, 2), QStringLiteral("MATEMÁTICA"));
    EXPECT_EQ(list->cellText(3, 4), QStringLiteral("Números"));
    EXPECT_TRUE(enabled(d, 101));  // first year offers two plans
    EXPECT_EQ(d.control<kit::gui::Combo>(101)->count(), 2);
    EXPECT_FALSE(enabled(d, 102));  // the course's own year
    EXPECT_TRUE(enabled(d, 109));   // second-year subjects are taken
    d.press(109);
  });
  user.onDialog(QStringLiteral("FICHALUMNO"), [&](DialogDriver& d) {
    d.dialog().folder(1000)->setCurrentPage(3);
    DialogDriver p3 = d.page(1000, 3);
    p3.choose(101, 2);
    EXPECT_EQ(int(p3.control<kit::gui::Entry>(103)->number()), 501);
    EXPECT_TRUE(enabled(p3, 112));
    EXPECT_TRUE(enabled(p3, 116));
    EXPECT_FALSE(enabled(p3, 120));
    ASSERT_EQ(p3.control<kit::gui::Combo>(112)->count(), 2);
    p3.choose(112, 2);
    EXPECT_TRUE(enabled(p3, 120));
    EXPECT_TRUE(enabled(p3, 115));  // the plan has an alternative subject
    EXPECT_TRUE(p3.control<kit::gui::CheckBox>(115)->isChecked());
    p3.press(120);
    footer(d).press(104);
  });
  user.onDialog(QStringLiteral("AM_ALUMNOS"), [&](DialogDriver& d) {
    chooseCourse(d, QStringLiteral("0087"), QStringLiteral("0201M0003M00"));
    d.press(102);
    d.press(105);
  });
  students::ALUMNOS();
}

// The subject list can be changed only for a student who attends, at levels M and T.
TEST_F(Screen, SubjectsToggleOnlyForAttendingSecondaryStudents) {
  today(QDate::currentDate());
  ScriptedUser user;
  auto doubleClick = [](kit::gui::Grid* g, int row, int column) {
    QTableView* view = column <= g->frozenColumns() ? g->frozenView() : g->view();
    const QRect r = view->visualRect(view->model()->index(row, column - 1));
    // A double click comes after the press of its first click.
    QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
  };
  user.onDialog(QStringLiteral("SELECCIONAMATERIAS"), [&](DialogDriver& d) {
    kit::gui::Grid* list = d.control<kit::gui::Grid>(108);
    ASSERT_EQ(list->rowCount(), 8);
    // ROMERO's second-year MATEMÁTICA (row 3) is taken.
    EXPECT_TRUE(taken(list, 3));
    doubleClick(list, 3, 4);
    EXPECT_EQ(list->cellText(3, 4), QStringLiteral("Letras"));
    EXPECT_TRUE(taken(list, 3));
    doubleClick(list, 3, 2);
    EXPECT_FALSE(taken(list, 3));
    list->goTo(3);
    list->setFocus();
    QTest::keyClick(list->view(), Qt::Key_Return);
    EXPECT_TRUE(taken(list, 3));
    d.press(110);
  });
  user.onDialog(QStringLiteral("FICHALUMNO"), [&](DialogDriver& d) {
    d.dialog().folder(1000)->setCurrentPage(3);
    d.page(1000, 3).press(120);
    footer(d).press(104);
  });
  modifyRomero(user);
  students::ALUMNOS();
  user.verifyDone();

  // Third grade of 0001 (level P): a double click changes nothing.
  today(QDate(2026, 6, 15));
  user.onDialog(QStringLiteral("SELECCIONAMATERIAS"), [&](DialogDriver& d) {
    kit::gui::Grid* list = d.control<kit::gui::Grid>(108);
    ASSERT_GT(list->rowCount(), 0);
    const bool before = taken(list, 0);
    doubleClick(list, 0, 2);
    EXPECT_EQ(taken(list, 0), before);
    EXPECT_TRUE(d.control(112)->isHidden());
    d.press(109);
  });
  user.onDialog(QStringLiteral("FICHALUMNO"), [&](DialogDriver& d) {
    d.dialog().folder(1000)->setCurrentPage(3);
    d.page(1000, 3).press(120);
    footer(d).press(104);
  });
  user.onDialog(QStringLiteral("AM_ALUMNOS"), [&](DialogDriver& d) {
    chooseStudent(d, QStringLiteral("HERRERA, CATALINA"));
    d.press(103);
    d.press(105);
  });
  students::ALUMNOS();
}

}  // namespace

// A new student typed as a person types, through the form's window: a click
// into a field, its text and Tab. Fields typed full pass the focus on by
// themselves, and the Tab that confirms them moves no further, so each text
// lands in its own field; the arrow keys choose the sex and the CUIL
// follows. The database holds what was typed where it was typed.
TEST_F(Screen, ANewStudentTypedWithTabAfterFullFieldsKeepsEachTextInItsField) {
  ScriptedUser user;
  user.onDialog(QStringLiteral("FICHALUMNO"), [&](DialogDriver& form) {
    DialogDriver d = form.throughWindow();
    kit::gui::Folder* folder = d.dialog().folder(1000);
    folder->setCurrentPage(1);
    DialogDriver p1 = d.page(1000, 1);
    p1.choose(101, 2);  // Documento Nacional de Identidad
    p1.type(103, QStringLiteral("45123457"));
    p1.key(Qt::Key_Tab);
    ASSERT_EQ(p1.focused(), p1.control(104)) << "on to the Sexo radios";
    auto* cuil = p1.control<kit::gui::Entry>(119);
    EXPECT_EQ(cuil->value(), students::CALCULACUIL(QStringLiteral("45123457"), QStringLiteral("F")));
    p1.key(Qt::Key_Right);
    EXPECT_TRUE(p1.control<QRadioButton>(105)->isChecked());
    EXPECT_EQ(cuil->value(), students::CALCULACUIL(QStringLiteral("45123457"), QStringLiteral("M")));
    p1.key(Qt::Key_Left);
    EXPECT_TRUE(p1.control<QRadioButton>(104)->isChecked());
    EXPECT_EQ(cuil->value(), students::CALCULACUIL(QStringLiteral("45123457"), QStringLiteral("F")));
    p1.type(106, QStringLiteral("FERNÁNDEZ"));
    p1.key(Qt::Key_Tab);
    p1.typeHere(QStringLiteral("LUCÍA BELÉN"));
    p1.key(Qt::Key_Tab);
    p1.typeHere(QStringLiteral("0351-15-4445566"));  // the phone's 15 positions
    p1.key(Qt::Key_Tab);
    ASSERT_EQ(p1.focused(), p1.control(109)) << "the Tab after the full phone stays on the birth date";
    p1.typeHere(QStringLiteral("23042018"));  // the whole date passes on to the address
    p1.key(Qt::Key_Tab);
    ASSERT_EQ(p1.focused(), p1.control(110));
    p1.typeHere(QStringLiteral("SAN MARTÍN 455"));
    p1.key(Qt::Key_Tab);

    folder->setCurrentPage(2);
    DialogDriver p2 = d.page(1000, 2);
    p2.choose(110, 2);
    p2.type(111, QStringLiteral("30111222"));  // the mother's number, 8 digits
    p2.key(Qt::Key_Tab);
    ASSERT_EQ(p2.focused(), p2.control(112)) << "the Tab after her full number stays on her name";
    p2.typeHere(QStringLiteral("GÓMEZ, ANA"));
    p2.key(Qt::Key_Tab);
    p2.typeHere(QStringLiteral("15071985"));
    p2.key(Qt::Key_Tab);
    p2.typeHere(QStringLiteral("BELGRANO 12"));
    p2.key(Qt::Key_Tab);

    folder->setCurrentPage(3);
    DialogDriver p3 = d.page(1000, 3);
    p3.choose(101, 2);  // NIVEL PRIMARIO
    p3.choose(112, 2);  // the course
    saveNewStudent(user, d);
  });
  addToThePrimaryCourse(user);
  const QString cuil = students::CALCULACUIL(QStringLiteral("45123457"), QStringLiteral("F"));
  EXPECT_EQ(db().rows(QStringLiteral("SELECT tido,sexo,cuil,sft_apell,sft_nombr,te,fechanaci,direccion,tdoc_mad,doc_mad,"
                                     "nom_mad,fnac_mad,dir_mad,clave FROM alumnos WHERE colegio='0001' AND "
                                     "codigo='45123457'")),
            (std::vector<QStringList>{{QStringLiteral("DNI"), QStringLiteral("F"), cuil, QStringLiteral("FERNÁNDEZ"),
                                       QStringLiteral("LUCÍA BELÉN"), QStringLiteral("0351-15-4445566"),
                                       QStringLiteral("2018-04-23"), QStringLiteral("SAN MARTÍN 455"), QStringLiteral("DNI"),
                                       QStringLiteral("30111222"), QStringLiteral("GÓMEZ, ANA"), QStringLiteral("1985-07-15"),
                                       QStringLiteral("BELGRANO 12"), QStringLiteral("0301M0002P00")}}));
}

// Every entry field of a new student's four pages of typing, filled from the
// keyboard as a person fills them: a click into the page's first field, then
// each field's text and Tab. A free text gets one character more than it
// holds (past its end a blank, which on a list opens it and on a radio button
// chooses it); a field of fixed length gets its whole value and passes the
// focus on, and the Tab after it confirms the pass (testsupport::walkFields
// states the rule). Each text must be in its own field, and in its own
// column once saved.
TEST_F(Screen, EveryFieldOfANewStudentTypedPastItsEndKeepsItsTextInItsOwnField) {
  ScriptedUser user;
  std::map<int, std::vector<testsupport::WalkedField>> pages;
  user.onDialog(QStringLiteral("FICHALUMNO"), [&](DialogDriver& form) {
    DialogDriver d = form.throughWindow();
    kit::gui::Folder* folder = d.dialog().folder(1000);
    testsupport::FieldWalk walk;
    int n = 0;  // the page being filled
    walk.fullValue = [&n](kit::gui::Entry* e) {
      const int id = kit::gui::controlId(e);
      if (n == 1 && id == 103) return QStringLiteral("45123457");
      if (n == 1 && id == 109) return QStringLiteral("23042018");  // 8 at the end of the year: primary
      if (n == 2 && id == 104) return QStringLiteral("10061980");
      if (n == 2 && id == 113) return QStringLiteral("15071985");
      if (n == 2 && id == 122) return QStringLiteral("20021975");
      if (n == 3 && id == 108) return QStringLiteral("16032026");
      return QString();  // the date the field holds, or digits made up
    };
    for (n = 1; n <= 4; ++n) {
      // The student's number is accepted on leaving it; the CUIL follows it.
      walk.acceptedOnLeaving = n == 1 ? std::vector<int>{103} : std::vector<int>{};
      walk.leftAsTheyAre = n == 1 ? std::vector<int>{119} : std::vector<int>{};
      folder->setCurrentPage(n);
      DialogDriver p = d.page(1000, n);
      if (n == 1) p.choose(101, 2);  // Documento Nacional de Identidad
      if (n == 3) {
        p.choose(101, 2);  // NIVEL PRIMARIO
        p.choose(112, 2);  // the course
      }
      QWidget* page = folder->page(n);
      kit::gui::Entry* first = nullptr;
      for (QWidget* w = page; w && !first; w = w->nextInFocusChain()) {
        auto* e = qobject_cast<kit::gui::Entry*>(w);
        if (e && page->isAncestorOf(e) && e->isEnabled() && !e->isReadOnly()) first = e;
      }
      ASSERT_TRUE(first);
      SCOPED_TRACE(n);
      pages[n] = testsupport::walkFields(p, page, first, user, walk);
    }
    saveNewStudent(user, d);
  });
  addToThePrimaryCourse(user);

  // The fields of each page in the order Tab reaches them, and the ones whose
  // value has a fixed length (the dates, the parents' numbers, the file number).
  auto ids = [&](int n, bool fixedOnly) {
    std::vector<int> out;
    for (const auto& f : pages[n])
      if (!fixedOnly || f.fixedLength) out.push_back(f.id);
    return out;
  };
  EXPECT_EQ(ids(1, false), (std::vector<int>{103, 106, 107, 108, 109, 110}));
  EXPECT_EQ(ids(1, true), (std::vector<int>{109}));
  EXPECT_EQ(ids(2, false), (std::vector<int>{102, 103, 104, 105, 107, 109, 4004, 111, 112, 113, 114, 116, 118, 4005,
                                             120, 121, 122, 123, 125, 127, 4006}));
  EXPECT_EQ(ids(2, true), (std::vector<int>{102, 104, 111, 113, 120, 122}));
  EXPECT_EQ(ids(3, false), (std::vector<int>{103, 104, 105, 106, 107, 108, 109, 118, 124}));
  EXPECT_EQ(ids(3, true), (std::vector<int>{103, 105, 108}));
  EXPECT_EQ(ids(4, false), (std::vector<int>{105, 106, 107, 108}));
  EXPECT_EQ(ids(4, true), std::vector<int>{});

  // Each text in its own column.
  const std::map<std::pair<int, int>, QString> columns = {
      {{1, 103}, QStringLiteral("codigo")},    {{1, 106}, QStringLiteral("sft_apell")},
      {{1, 107}, QStringLiteral("sft_nombr")}, {{1, 108}, QStringLiteral("te")},
      {{1, 109}, QStringLiteral("fechanaci")}, {{1, 110}, QStringLiteral("direccion")},
      {{2, 102}, QStringLiteral("doc_pad")},   {{2, 103}, QStringLiteral("nom_pad")},
      {{2, 104}, QStringLiteral("fnac_pad")},  {{2, 105}, QStringLiteral("dir_pad")},
      {{2, 107}, QStringLiteral("lugt_pad")},  {{2, 109}, QStringLiteral("email_pad")},
      {{2, 4004}, QStringLiteral("tel_pad")},  {{2, 111}, QStringLiteral("doc_mad")},
      {{2, 112}, QStringLiteral("nom_mad")},   {{2, 113}, QStringLiteral("fnac_mad")},
      {{2, 114}, QStringLiteral("dir_mad")},   {{2, 116}, QStringLiteral("lugt_mad")},
      {{2, 118}, QStringLiteral("email_mad")}, {{2, 4005}, QStringLiteral("tel_mad")},
      {{2, 120}, QStringLiteral("doc_tut")},   {{2, 121}, QStringLiteral("nom_tut")},
      {{2, 122}, QStringLiteral("fnac_tut")},  {{2, 123}, QStringLiteral("dir_tut")},
      {{2, 125}, QStringLiteral("lugt_tut")},  {{2, 127}, QStringLiteral("email_tut")},
      {{2, 4006}, QStringLiteral("tel_tut")},  {{3, 103}, QStringLiteral("legajo")},
      {{3, 104}, QStringLiteral("num_mat")},   {{3, 105}, QStringLiteral("fecing")},
      {{3, 106}, QStringLiteral("t_const")},   {{3, 107}, QStringLiteral("left(c_const,30)")},
      {{3, 108}, QStringLiteral("substr(c_const,31,8)")}, {{3, 109}, QStringLiteral("partida")},
      {{3, 118}, QStringLiteral("observa")},   {{3, 124}, QStringLiteral("email")},
      {{4, 105}, QStringLiteral("o_social")},  {{4, 106}, QStringLiteral("datos1")},
      {{4, 107}, QStringLiteral("datos2")},    {{4, 108}, QStringLiteral("datos3")},
  };
  for (const auto& [n, fields] : pages) {
    for (const testsupport::WalkedField& f : fields) {
      SCOPED_TRACE(testing::Message() << "page " << n << ", c" << f.id);
      const auto column = columns.find({n, f.id});
      ASSERT_NE(column, columns.end());
      QString expected = f.held.trimmed();
      if (f.date) {
        const QDate date = QDate::fromString(expected, QStringLiteral("dd-MM-yyyy"));
        expected = column->second.startsWith(u"substr") ? date.toString(QStringLiteral("dd-MM-yy"))
                                                        : date.toString(Qt::ISODate);
      } else if (column->second.startsWith(u"doc_") || column->second == u"legajo") {
        expected = QString::number(expected.toLongLong());
      }
      EXPECT_EQ(db().text(u"SELECT " + column->second + u" FROM alumnos WHERE colegio='0001' AND codigo='45123457'")
                    .trimmed(),
                expected);
    }
  }
  EXPECT_EQ(db().text(QStringLiteral("SELECT concat(sexo,'|',cuil) FROM alumnos WHERE colegio='0001' AND codigo='45123457'")),
            u"F|" + students::CALCULACUIL(QStringLiteral("45123457"), QStringLiteral("F")))
      << "no blank reached the Sexo radios";
}

// The Sexo radios are one Tab stop: Tab from the number enters them on the
// chosen button and the next Tab leaves them for the CUIL; Shift+Tab comes
// back to the chosen one; an arrow chooses (and the CUIL follows), a blank on
// the chosen button chooses no other.
TEST_F(Screen, TheSexoRadiosAreOneTabStopAndABlankChoosesNoOther) {
  ScriptedUser user;
  user.onDialog(QStringLiteral("FICHALUMNO"), [&](DialogDriver& form) {
    DialogDriver d = form.throughWindow();
    d.dialog().folder(1000)->setCurrentPage(1);
    DialogDriver p1 = d.page(1000, 1);
    p1.choose(101, 2);
    p1.type(103, QStringLiteral("45123457"));
    p1.key(Qt::Key_Tab);
    ASSERT_EQ(p1.focused(), p1.control(104)) << "on the chosen Femenino";
    p1.key(Qt::Key_Tab);
    EXPECT_EQ(p1.focused(), p1.control(119)) << "the next Tab leaves the radios";
    p1.key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(p1.focused(), p1.control(104));
    p1.key(Qt::Key_Space);
    EXPECT_TRUE(p1.control<QRadioButton>(104)->isChecked()) << "a blank on Femenino keeps her Femenino";
    p1.key(Qt::Key_Right);
    EXPECT_TRUE(p1.control<QRadioButton>(105)->isChecked());
    p1.key(Qt::Key_Tab);
    EXPECT_EQ(p1.focused(), p1.control(119));
    EXPECT_EQ(p1.control<kit::gui::Entry>(119)->value(),
              students::CALCULACUIL(QStringLiteral("45123457"), QStringLiteral("M")));
    p1.key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(p1.focused(), p1.control(105)) << "back on the button chosen now";
    p1.key(Qt::Key_Space);
    p1.key(Qt::Key_Tab);
    p1.key(Qt::Key_Tab);
    EXPECT_EQ(p1.focused(), p1.control(106));
    p1.typeHere(QStringLiteral("DE LA SERNA"));
    p1.key(Qt::Key_Tab);
    p1.typeHere(QStringLiteral("LUCAS"));
    p1.key(Qt::Key_Tab);
    p1.key(Qt::Key_Tab);
    ASSERT_EQ(p1.focused(), p1.control(109));
    p1.typeHere(QStringLiteral("23042018"));
    EXPECT_TRUE(p1.control<QRadioButton>(105)->isChecked()) << "the blanks of the surname chose nothing";
    d.dialog().folder(1000)->setCurrentPage(3);
    DialogDriver p3 = d.page(1000, 3);
    p3.choose(101, 2);
    p3.choose(112, 2);
    saveNewStudent(user, d);
  });
  addToThePrimaryCourse(user);
  EXPECT_EQ(db().rows(QStringLiteral("SELECT sexo,cuil,sft_apell,sft_nombr FROM alumnos WHERE colegio='0001' AND "
                                     "codigo='45123457'")),
            (std::vector<QStringList>{{QStringLiteral("M"),
                                       students::CALCULACUIL(QStringLiteral("45123457"), QStringLiteral("M")),
                                       QStringLiteral("DE LA SERNA"), QStringLiteral("LUCAS")}}));
}
