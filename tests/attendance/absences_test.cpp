/*
 * Tests the attendance screen's absence rules against a seeded database: the reincorporation
 * advice, the registration closing window, the per-subject `motivo` text, and the absence dialog's
 * type rules, save checks, libre saves and deletes. Each fixture case opens a Screen with `open`,
 * loads its AbsenceList with `listOf`, builds an AbsenceEdit on a row (-1 for a new one) and saves
 * it. ScriptedUser holds the boxes a save is expected to show, in order, with their answers, and
 * `verifyDone` checks they were all shown. The fault fixture runs each save and the delete through
 * a statement that fails, a dropped connection and a lost answer.
 */
#include <gtest/gtest.h>

#include "attendance/absences.h"
#include "attendance/libre.h"
#include "attendance/sanctions.h"
#include "fixture.h"
#include "kit/db/server.h"
#include "save_faults.h"
#include "scripted_user.h"
#include "shell/session.h"

using namespace attendance;
using namespace grading::literals;
using namespace Qt::StringLiterals;
using testsupport::Answer;
using testsupport::Box;
using testsupport::ScriptedUser;

namespace attendancetest {
namespace {

// A level row with only the three reincorporation thresholds that `adviceText` is given;
// `thresholds(12, 10, 10)` sets p_reinc 12, s_reinc 10 and t_reinc 10.
kit::db::Record thresholds(int p, int s, int t) {
  return kit::db::Record::make({{u"p_reinc"_s, p}, {u"s_reinc"_s, s}, {u"t_reinc"_s, t}});
}

TEST(AbsenceAdvice, ThresholdsAndTheirTwoDaysAfter) {
  const QString first = u"El Alumno ANA registra %1 inasistencia/s,\r\ndebería verificar la reincorporación por PRIMERA VEZ"_s;
  const QString second = u"El Alumno ANA registra %1 inasistencia/s,\r\ndebería verificar la reincorporación por SEGUNDA VEZ"_s;
  const QString third = u"El Alumno ANA registra %1 inasistencia/s,\r\ndebería verificar la reincorporación por TERCERA VEZ"_s;
  const QString done = u"El Alumno ANA registra %1 inasistencia/s,\r\nfue reincorporado por PRIMERA y SEGUNDA VEZ"_s;
  struct Case {
    kit::db::Record level;
    grading::Hundredths total;
    QString text;
  };
  // With 12, 10 and 10, the cases show the first advice for totals from 12 to 14 and the second
  // from 22 to 24, with nothing at 11.99, 14.01 or 25, and the "fue reincorporado" text at 32. A
  // t_reinc of 2 gives the third advice at 24 (12 + 10 + 2). A p_reinc of 0 gives no advice even
  // at 40.
  const auto l = thresholds(12, 10, 10), shortThird = thresholds(12, 10, 2), none = thresholds(0, 10, 10);
  const std::vector<Case> cases{
      {l, 11.99_g, QString()},         {l, 12_g, first.arg(u"12.00")},   {l, 14_g, first.arg(u"14.00")},
      {l, 14.01_g, QString()},         {l, 22_g, second.arg(u"22.00")},  {l, 24_g, second.arg(u"24.00")},
      {l, 25_g, QString()},            {l, 32_g, done.arg(u"32.00")},    {shortThird, 23_g, second.arg(u"23.00")},
      {shortThird, 24_g, third.arg(u"24.00")}, {none, 12_g, QString()}, {none, 40_g, QString()},
  };
  for (const Case& c : cases)
    EXPECT_EQ(adviceText(u"ANA"_s, c.total, false, c.level), c.text) << c.total.toString(2).toStdString();
  // Abandonment (the third argument true) has its own text, even with a first threshold of 0,
  // which gives no other advice.
  EXPECT_EQ(adviceText(u"ANA"_s, 0_g, true, none),
            u"El Alumno ANA registra ABANDONO DE CURSADO,\r\ndebería colocar al mismo en Condición de LIBRE");
}

// The close date goes into the column each case names, and the working day is `daysAfter` days
// later. The cases show the window still open 15 days after the close date and shut at 16.
TEST(ClosingWindow, ByLevelDatesAndSchool) {
  const QDate close(2026, 9, 10);
  struct Case {
    QString level, school;
    QString column;  // the date set ("" none)
    int daysAfter;
    bool open;
  };
  const std::vector<Case> cases{
      {u"I"_s, u"0007"_s, u"cierre_fin_2"_s, 15, true},  {u"I"_s, u"0007"_s, u"cierre_fin_2"_s, 16, false},
      {u"T"_s, u"0007"_s, QString(), 0, false},          {u"T"_s, u"0087"_s, QString(), 0, true},
      {u"T"_s, u"0007"_s, u"cierre_fin_3"_s, 0, false},  {u"P"_s, u"0007"_s, QString(), 400, true},
      {u"P"_s, u"0007"_s, u"cierre_fin_3"_s, 15, true},  {u"P"_s, u"0007"_s, u"cierre_fin_3"_s, 16, false},
      {u"M"_s, u"0007"_s, u"cierre_fin_4"_s, 16, false}, {u"M"_s, u"0087"_s, u"cierre_fin_4"_s, 16, true},
      {u"M"_s, u"0007"_s, u"cierre_fin_2"_s, 16, true},
  };
  for (const Case& c : cases) {
    Screen s;
    s.school = c.school;
    s.today = close.addDays(c.daysAfter);
    s.level = c.column.isEmpty() ? kit::db::Record::make({{u"codigo"_s, c.level}})
                                 : kit::db::Record::make({{u"codigo"_s, c.level}, {c.column, close}});
    EXPECT_EQ(registrationOpen(s), c.open) << c.level.toStdString() << ' ' << c.school.toStdString() << ' '
                                           << c.column.toStdString() << " +" << c.daysAfter;
  }
}

// The 40-character `motivo` of a subject: the code after its first character in parentheses
// ("L012" gives "(012) "), then the name, then "-", the hour at character 39 and a blank at 40.
TEST(PerSubjectMotivo, FortyCharactersWithSubjectAndHour) {
  const SubjectChoice math{u"L012"_s, u"MATEMÁTICA"_s};
  const QString m = perSubjectMotivo(math, false, 2);
  EXPECT_EQ(m.size(), 40);
  EXPECT_EQ(m, u"(012) MATEMÁTICA                     -2 ");
  EXPECT_EQ(motivoSubject(m), u"012");
  EXPECT_EQ(motivoHour(m), 2);
  // A whole timetable puts 'T' in the hour's place, and `motivoHour` reads that as hour 0.
  EXPECT_EQ(motivoHour(perSubjectMotivo(math, true, 3)), 0);
  EXPECT_EQ(perSubjectMotivo({u"L013"_s, QString(40, u'X')}, true, 1).size(), 40) << "a long name is cut";
  EXPECT_EQ(withHour(m, true, 1), u"(012) MATEMÁTICA                     -T ");
  // A short text is padded out to 40, so the hour still lands at character 39: "3 " is what
  // `mid(38)` returns.
  EXPECT_EQ(withHour(u"(099) OTRA"_s, false, 3).mid(38), u"3 ");
}

class AbsenceEditTest : public AttendanceTest {
 protected:
  // The Screen with the list built on it.
  struct Opened {
    Screen screen;
    std::unique_ptr<AbsenceList> list;
  };
  // The list of the screen at `at` (level M unless said otherwise).
  std::unique_ptr<AbsenceList> listOf(Screen& screen) {
    // The list reads its rows from the server, and a failed load fails the test.
    auto list = std::make_unique<AbsenceList>(screen);
    EXPECT_TRUE(list->load(server()));
    return list;
  }
  // What the dialog reads when it opens on the list.
  AbsenceChoices choices(const AbsenceList& list) {
    AbsenceChoices c;
    EXPECT_TRUE(AbsenceEdit::loadChoices(server(), list, c));
    return c;
  }
  void perSubjectCourse() {
    // A `modali` row with `asistencia` 1 for modality 0003 at the fixture's school: the cases
    // marked per subject add it, and with it the dialog shows the subject and hour fields.
    db().exec(u"INSERT INTO modali (colegio,codigo,asistencia) VALUES ('" + school + u"','0003',1)");
  }
  // A typed quantity still at 98 is refused with the focus on its field;
  // typed, the absence is saved.
  void typedAfterRefusal(AbsenceEdit& edit, grading::Hundredths quantity) {
    ScriptedUser user;
    user.expectBox({Box::Stop, u"Debe ingresar la cantidad de la inasistencia: mayor que 0 y menor que 98..."_s});
    int focus = 0;
    EXPECT_EQ(edit.GRABFALW(server(), false, &focus), AbsenceEdit::Saved::Refused);
    EXPECT_EQ(focus, AbsenceEdit::Quantity);
    EXPECT_TRUE(edit.enabled(AbsenceEdit::Quantity)) << "the focus goes to a field that can be typed in";
    edit.quantity = quantity;
    EXPECT_EQ(edit.GRABFALW(server(), false), AbsenceEdit::Saved::Saved);
    user.verifyDone();
  }
  // Per-subject attendance with the teacher's mathematics on Mondays (day 2).
  void mathsOnMondays() {
    perSubjectCourse();
    db().exec(u"INSERT INTO hs_profe (colegio,c_lectivo,curso,materia,dia) VALUES ('0085',2026,'0101M0003M00','L012',2)"_s);
  }
};

// Kind 1 types in code order: 1 Ausente (1), 2 Media falta (0.5), 4 Otra
// cantidad (98), 5 ABANDONO (99); kind 3: 3 Tarde (0), 6 Tarde justificada (0).
TEST_F(AbsenceEditTest, TypeRuleAndLibreButton) {
  // Each case lists `listed` plain absences (with the ones of `lateArrivals`), picks a kind and a
  // type, and checks the quantity, which fields are enabled, the justified radio, the libre button
  // and the libre kind proposed.
  struct Case {
    const char* what;
    QChar level;
    int listed;       // plain absences already listed
    int lateArrivals;  // late arrivals of type 3 listed after them
    bool perSubject;
    int kind, type;    // the type chosen (index within the kind)
    grading::Hundredths quantity;
    bool quantityEnabled, radiosEnabled, justified, button110;
    QChar libreKind;
  };
  const std::vector<Case> cases{
      {"fixed type below the threshold", u'M', 10, 0, false, 1, 0, 1_g, false, true, true, false, u' '},
      {"fixed type reaching the threshold", u'M', 11, 0, false, 1, 0, 1_g, false, true, true, true, u'F'},
      {"half an absence stays below", u'M', 11, 0, false, 1, 1, 0.5_g, false, true, true, false, u' '},
      {"primary proposes but never enables libre", u'P', 11, 0, false, 1, 0, 1_g, false, true, true, false, u'F'},
      {"nor does the initial level", u'I', 11, 0, false, 1, 0, 1_g, false, true, true, false, u'F'},
      {"abandonment", u'M', 0, 0, false, 1, 3, 99_g, false, false, true, true, u'A'},
      {"typed quantity keeps the pending state", u'M', 12, 0, false, 1, 2, 98_g, true, true, true, true, u'F'},
      {"typed quantity without a pending state", u'M', 3, 0, false, 1, 2, 98_g, true, true, true, false, u' '},
      {"the third late arrival is counted by the recount", u'M', 11, 2, false, 3, 0, 0_g, false, false, false, true,
       u'F'},
      {"late arrival of a justified type", u'T', 0, 0, false, 3, 1, 0_g, false, false, true, false, u' '},
      {"per subject: quantity open, state as it was", u'M', 11, 0, true, 1, 0, 1_g, true, true, true, false, u' '},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts with no absences and no per-subject course, so one case's rows and `modali`
    // row do not reach the next.
    db().exec(u"DELETE FROM ausentes;\nDELETE FROM modali;"_s);
    plainAbsences(c.listed);
    for (int i = 0; i < c.lateArrivals; ++i) absences({{QDate(2026, 6, 1).addDays(i), 3, u"0"_s}});
    if (c.perSubject) perSubjectCourse();
    Screen screen = open(school, c.level);
    auto list = listOf(screen);
    AbsenceEdit edit(*list, choices(*list), -1);
    // The dialog opens on a kind of its own, and `kindChanged` is called only when the case asks
    // for another.
    if (edit.kind != c.kind) edit.kindChanged(c.kind);
    edit.typeChanged(c.type);
    EXPECT_EQ(edit.quantity, c.quantity);
    EXPECT_EQ(edit.enabled(AbsenceEdit::Quantity), c.quantityEnabled);
    EXPECT_EQ(edit.enabled(AbsenceEdit::Justified), c.radiosEnabled);
    EXPECT_EQ(edit.justified, c.justified);
    EXPECT_EQ(edit.enabled(AbsenceEdit::SaveLibre), c.button110);
    EXPECT_EQ(edit.libreKind(), c.libreKind);
  }
}

TEST_F(AbsenceEditTest, ARecountWhereTheOldArithmeticWouldMissTheThreshold) {
  // 11 counted, two late arrivals waiting: a third makes 12. The field's
  // arithmetic (total - field + type quantity) says 11 + 0.
  plainAbsences(11);
  absences({{QDate(2026, 6, 1), 3, u"0"_s}, {QDate(2026, 6, 2), 3, u"0"_s}});
  Screen screen = open();
  auto list = listOf(screen);
  // The two late arrivals are not counted yet: the listed total stays at 11.
  EXPECT_EQ(list->totals().total(), 11_g);
  AbsenceEdit edit(*list, choices(*list), -1);
  edit.kindChanged(3);
  EXPECT_EQ(edit.projectedTotal(), 12_g);
  EXPECT_EQ(edit.libreKind(), u'F');
  // Modifying the last late arrival into a plain absence projects 12 too: it
  // replaces the row, it is not added.
  AbsenceEdit modify(*list, choices(*list), int(list->rows().size()) - 1);
  modify.kindChanged(1);
  EXPECT_EQ(modify.projectedTotal(), 12_g);
  EXPECT_EQ(modify.title(), u"Modificación de Inasistencias del Alumno");
}

TEST_F(AbsenceEditTest, SaveChecksInOrder) {
  const QDate monday(2026, 6, 8), saturday(2026, 6, 13), sunday(2026, 6, 14);
  const QString name = u"PEREZ, JUAN"_s;
  // The question for one or two absences already on the date: the count in words and digits ("UNA
  // (1)", "DOS (2)"), then the confirmation.
  auto sameDate = [&](const QString& word, int n) -> QString {
    return u"El Alumno " + name + u" ya registra " + word + u" (" + QString::number(n) +
           u") inasistencia/s en la fecha ingresada\r\nIgualmente, desea registrar la Novedad?";
  };
  const QString three = u"El Alumno " + name + u" ya registra TRES (3) inasistencias en la fecha ingresada";
  const QString weekend = u"La Fecha ingresada corresponde al día %1 (DÍA NO LABORABLE)\r\nIgualmente, desea registrar la Novedad?"_s;
  const QString bad = u"La fecha ingresada es errónea..."_s;
  // A date outside the school year says so on a second line.
  const QString ended = bad + u"\r\nEl Ciclo Lectivo del nivel finalizó el %1."_s;
  const QString otherYear = bad + u"\r\nLa fecha no corresponde al Ciclo Lectivo 2026."_s;
  // A level's year that has not ended yet never says it did: a date after
  // its last day is after today too.
  const QString afterToday = bad + u"\r\nLa fecha es posterior al día de hoy, %1."_s;
  // Each case puts `onDate` half absences on the date, can move the level's last day, the working
  // date and the entry date, and checks the boxes, whether the absence is saved and which field
  // takes the focus.
  struct Case {
    const char* what;
    int onDate;  // rows already on the date
    QDate date;
    std::vector<testsupport::ExpectedBox> boxes;
    bool saved;
    int focus;
    QDate last = QDate();  // the level's `final`, when the case moves it
    QDate working = QDate();  // the working date, when the case moves it
    bool noEntry = false;     // the student's `fecing` is NULL
  };
  const QDate lastDay(2026, 6, 12);  // a Friday
  // The cases show the order of the checks. The school-year checks (ended, another calendar year)
  // refuse before the count on the date, so two rows on a day after the last day still meet the
  // "ended" box. One or two rows on the date ask, three or more refuse, and a weekend asks. A date
  // before entry or after the working date is refused.
  const std::vector<Case> cases{
      {"none on the date", 0, monday, {}, true, 0},
      {"one: asked, yes", 1, monday, {{Box::YesNo, sameDate(u"UNA"_s, 1), u"Atención"_s, Answer::Yes}}, true, 0},
      {"two: asked, no", 2, monday, {{Box::YesNo, sameDate(u"DOS"_s, 2), u"Atención"_s, Answer::No}}, false,
       AbsenceEdit::Date},
      {"three: refused", 3, monday, {{Box::Stop, three, u"Atención"_s}}, false, AbsenceEdit::Date},
      {"four: refused too", 4, monday, {{Box::Stop, three, u"Atención"_s}}, false, AbsenceEdit::Date},
      {"saturday, yes", 0, saturday, {{Box::YesNo, weekend.arg(u"SÁBADO"), u"Atención"_s, Answer::Yes}}, true, 0},
      {"sunday, no", 0, sunday, {{Box::YesNo, weekend.arg(u"DOMINGO"), u"Atención"_s, Answer::No}}, false,
       AbsenceEdit::Date},
      {"entry date", 0, QDate(2026, 3, 2), {}, true, 0},
      {"before entry", 0, QDate(2026, 2, 27), {{Box::Stop, bad, u"Atención"_s}}, false, AbsenceEdit::Date},
      {"the working date", 0, QDate(2026, 6, 16), {}, true, 0},
      {"after the working date", 0, QDate(2026, 6, 17), {{Box::Stop, afterToday.arg(u"16-06-2026"), u"Atención"_s}},
       false, AbsenceEdit::Date},
      {"after the level's last day, still to come", 0, QDate(2026, 12, 11),
       {{Box::Stop, afterToday.arg(u"16-06-2026"), u"Atención"_s}}, false, AbsenceEdit::Date},
      {"after the level's last day, which is today", 0, QDate(2026, 6, 17),
       {{Box::Stop, afterToday.arg(u"16-06-2026"), u"Atención"_s}}, false, AbsenceEdit::Date, QDate(2026, 6, 16)},
      {"the level's last day", 0, lastDay, {}, true, 0, lastDay},
      // Refused before the weekend question could ask to confirm it.
      {"the day after the level's last day, a Saturday", 0, lastDay.addDays(1),
       {{Box::Stop, ended.arg(u"12-06-2026"), u"Atención"_s}}, false, AbsenceEdit::Date, lastDay},
      {"a working day after the level's last day", 0, QDate(2026, 6, 15),
       {{Box::Stop, ended.arg(u"12-06-2026"), u"Atención"_s}}, false, AbsenceEdit::Date, lastDay},
      {"two on a day after the level's last day", 2, QDate(2026, 6, 15),
       {{Box::Stop, ended.arg(u"12-06-2026"), u"Atención"_s}}, false, AbsenceEdit::Date, lastDay},
      // The list keeps the calendar year of the school year: a date outside
      // it is refused, or it would be saved and never shown.
      {"no entry date: a day of the year before", 0, QDate(2025, 12, 1), {{Box::Stop, otherYear, u"Atención"_s}},
       false, AbsenceEdit::Date, QDate(), QDate(), true},
      {"no entry date: the first day of the year", 0, QDate(2026, 1, 2), {}, true, 0, QDate(), QDate(), true},
      {"a level that ends in February: 31 December", 0, QDate(2026, 12, 31), {}, true, 0, QDate(2027, 2, 26),
       QDate(2027, 1, 15)},
      {"a level that ends in February: January", 0, QDate(2027, 1, 11), {{Box::Stop, otherYear, u"Atención"_s}},
       false, AbsenceEdit::Date, QDate(2027, 2, 26), QDate(2027, 1, 15)},
  };
  // A level that ends in February 2027 still keeps the calendar year 2026: 31 December saves and
  // 11 January 2027 is refused, even with a working date of 15 January.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    db().exec(u"DELETE FROM ausentes"_s);
    // The level's last day is 10 December 2026 and the entry date 2 March 2026 unless the case
    // moves them, so each case resets both columns.
    const QDate last = c.last.isValid() ? c.last : QDate(2026, 12, 10);
    db().exec(u"UPDATE niveles SET final='" + last.toString(u"yyyy-MM-dd"_s) + u"';\nUPDATE alumnos SET fecing=" +
              (c.noEntry ? u"NULL"_s : u"'2026-03-02'"_s));
    std::vector<Absence> rows;
    for (int i = 0; i < c.onDate; ++i) rows.push_back({c.date, 2, u"0.5"_s});
    if (!rows.empty()) absences(rows);
    // The working date defaults to 16 June 2026, and every "after today" box shows it as
    // 16-06-2026.
    today = c.working.isValid() ? c.working : QDate(2026, 6, 16);
    Screen screen = open();
    auto list = listOf(screen);
    AbsenceEdit edit(*list, choices(*list), -1);
    edit.date = c.date;
    ScriptedUser user;
    for (const auto& b : c.boxes) user.expectBox(b);
    int focus = 0;
    const auto result = edit.GRABFALW(server(), false, &focus);
    user.verifyDone();
    EXPECT_EQ(result == AbsenceEdit::Saved::Saved, c.saved);
    // The table holds the case's own rows on the date plus the new one only when the save went
    // through.
    EXPECT_EQ(db().scalar(u"SELECT COUNT(*) FROM ausentes"_s), c.onDate + (c.saved ? 1 : 0));
    if (c.saved) {
      // A save reloads the list and the new row lands last.
      EXPECT_EQ(list->indexOf(edit.savedRow()), int(list->rows().size()) - 1) << "the saved row is listed";
    } else {
      EXPECT_EQ(focus, c.focus);
    }
  }
  // The defaults are put back for the modify that follows the cases.
  today = QDate(2026, 6, 16);
  db().exec(u"UPDATE niveles SET final='2026-12-10';\nUPDATE alumnos SET fecing='2026-03-02'"_s);

  // A modified row does not count itself; a typed quantity must be typed.
  db().exec(u"DELETE FROM ausentes"_s);
  absences({{monday, 1, u"1"_s}});
  Screen screen = open();
  auto list = listOf(screen);
  // Row 0 is the one plain absence on Monday. Switched to type index 2 of kind 1 ("Otra cantidad",
  // code 4), it is saved with the typed 2.5 and no same-date question, as shown by the stored `4`,
  // `2.50` and the teacher.
  AbsenceEdit modify(*list, choices(*list), 0);
  modify.typeChanged(2);
  typedAfterRefusal(modify, 2.5_g);
  EXPECT_EQ(db().rows(u"SELECT codi_falta,cantidad,usuario_q FROM ausentes"_s),
            (std::vector<QStringList>{{u"4"_s, u"2.50"_s, teacher}}));
}

// A student at the libre threshold (12 absences of 12) put into libre
// status: whatever can refuse the save refuses it before the question that
// asks to confirm libre (or any other), and nothing is written. The save
// with libre that follows goes through.
TEST_F(AbsenceEditTest, EveryRefusalComesBeforeAnyQuestion) {
  const QString name = u"PEREZ, JUAN"_s;
  const QString libre = u"Está seguro que desea colocar en Condición de Libre al Alumno?"_s;
  struct Case {
    const char* what;
    std::function<void()> prepare;       // the rows as the screen opens on them
    std::function<void(AbsenceEdit&)> edit;
    QString stop;
    int focus;
  };
  const QString registration =
      u"El Alumno registra inscripción para Examen al menos en una Materia\r\nDebe anular el Permiso antes de registrar la NOVEDAD!!"_s;
  // The first three refuse at the date and put the focus on it. An exam registration refuses at
  // the libre button. A typed quantity still at 98 refuses at the quantity field. Each is checked
  // with the libre save (`GRABFALW(..., true)`).
  const std::vector<Case> cases{
      {"the level's year has ended",
       [&] { db().exec(u"UPDATE niveles SET final='2026-06-12' WHERE colegio='0085'"_s); }, nullptr,
       u"La fecha ingresada es errónea...\r\nEl Ciclo Lectivo del nivel finalizó el 12-06-2026."_s, AbsenceEdit::Date},
      {"a date of last year", nullptr, [](AbsenceEdit& e) { e.date = QDate(2025, 11, 24); },
       u"La fecha ingresada es errónea...\r\nLa fecha no corresponde al Ciclo Lectivo 2026."_s, AbsenceEdit::Date},
      {"three absences on the date",
       [&] { absences({{today, 2, u"0.5"_s}, {today, 2, u"0.5"_s}, {today, 2, u"0.5"_s}}); }, nullptr,
       u"El Alumno " + name + u" ya registra TRES (3) inasistencias en la fecha ingresada", AbsenceEdit::Date},
      {"a pending exam registration",
       [&] {
         db().exec(u"INSERT INTO examenes (colegio,codigo,nroacta,denacta,rindio) VALUES ('0085','40111222',0,0,0)"_s);
       },
       nullptr, registration, AbsenceEdit::SaveLibre},
      {"a typed quantity left at 98", nullptr, [](AbsenceEdit& e) { e.typeChanged(2); },
       u"Debe ingresar la cantidad de la inasistencia: mayor que 0 y menor que 98..."_s, AbsenceEdit::Quantity},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a fresh seed, so the `niveles` update or the exam row of one case is
    // gone in the next.
    db().reset();
    seed();
    // 12 absences reach level M's threshold, and the assertion below checks that the libre button
    // is enabled.
    plainAbsences(12);
    if (c.prepare) c.prepare();
    Screen screen = open();
    auto list = listOf(screen);
    AbsenceEdit edit(*list, choices(*list), -1);
    ASSERT_TRUE(edit.enabled(AbsenceEdit::SaveLibre)) << "at the threshold";
    if (c.edit) c.edit(edit);
    // The database before the save, compared after it to show that a refusal writes nothing.
    const auto before = snapshot();
    ScriptedUser user;
    // Only the stop box is scripted, with no question before it.
    user.expectBox({Box::Stop, c.stop, u"Atención"_s});
    int focus = 0;
    EXPECT_EQ(edit.GRABFALW(server(), true, &focus), AbsenceEdit::Saved::Refused);
    user.verifyDone();
    EXPECT_EQ(focus, c.focus);
    EXPECT_EQ(snapshot(), before);
  }
  // The refusal of the last case mended: asked, confirmed and saved with libre.
  db().reset();
  seed();
  plainAbsences(12);
  Screen screen = open();
  auto list = listOf(screen);
  AbsenceEdit edit(*list, choices(*list), -1);
  ScriptedUser user;
  user.expectBox({Box::YesNo, libre, u"Atención"_s, Answer::Yes});
  EXPECT_EQ(edit.GRABFALW(server(), true), AbsenceEdit::Saved::SavedLibre);
  user.verifyDone();
  EXPECT_EQ(db().text(u"SELECT CONCAT(tipo,libre) FROM novealu"_s), u"F1");
}

// The exam business is read when a save with libre is pressed, before it
// asks anything, on both screens that put a student into libre status: an
// exam record settled while the screen is open no longer refuses libre, and
// a registration made meanwhile refuses it with no question and no write.
TEST_F(AbsenceEditTest, TheExamBusinessIsReadWhenTheSaveIsPressed) {
  const QString libre = u"Está seguro que desea colocar en Condición de Libre al Alumno?"_s;
  const QString registration =
      u"El Alumno registra inscripción para Examen al menos en una Materia\r\nDebe anular el Permiso antes de registrar la NOVEDAD!!"_s;
  struct Case {
    const char* what;
    bool sanction;
    const char* opening;    // the exam row as the screen opens (nroacta, rindio), or none
    const char* meanwhile;  // what happens to it before the save
    bool saved;
  };
  const Case cases[] = {
      {"an absence, the exam record settled meanwhile", false, "12,0", "UPDATE examenes SET rindio=1", true},
      {"an absence, a registration made meanwhile", false, nullptr,
       "INSERT INTO examenes (colegio,codigo,nroacta,denacta,rindio) VALUES ('0085','40111222',0,0,0)", false},
      {"a sanction, the exam record settled meanwhile", true, "12,0", "UPDATE examenes SET rindio=1", true},
      {"a sanction, a registration made meanwhile", true, nullptr,
       "INSERT INTO examenes (colegio,codigo,nroacta,denacta,rindio) VALUES ('0085','40111222',0,0,0)", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    db().reset();
    seed();
    plainAbsences(12);  // at the absences' threshold
    // 12 absences and 9 sanctions put both screens one step from libre, so the same exam check can
    // be tried on each.
    db().exec(u"INSERT INTO sancion (colegio,codigo,fecha,motivo,cantidad,firme,proceso) VALUES "
              u"('0085','40111222','2026-04-06','Motivo',9,1,1)"_s);  // 9 of the sanction limit of 10
    if (c.opening)
      db().exec(u"INSERT INTO examenes (colegio,codigo,nroacta,denacta,rindio) VALUES ('0085','40111222',"_s +
                QString::fromLatin1(c.opening) + u",0)"_s);
    Screen screen = open();
    auto list = listOf(screen);
    AbsenceEdit absence(*list, choices(*list), -1);
    std::vector<ListedSanction> sanctions;
    ASSERT_TRUE(readSanctions(server(), screen, sanctions));
    // One more sanction makes 10 and reaches the sanction limit.
    SanctionEdit sanction(screen, sanctions, -1);
    sanction.cantidad = 1;
    sanction.motivo = u"Agresión"_s;
    // This runs after both editors and the sanctions list were read, so a save that sees it has
    // read the exam rows again when the save was pressed.
    db().exec(QString::fromLatin1(c.meanwhile));
    const auto before = snapshot();
    ScriptedUser user;
    // A settled exam row leaves only the libre question. A new registration shows only the stop
    // box.
    if (c.saved)
      user.expectBox({Box::YesNo, libre, u"Atención"_s, Answer::Yes});
    else
      user.expectBox({Box::Stop, registration, u"Atención"_s});
    int focus = 0;
    const bool saved = c.sanction ? sanction.GRABSANW(server(), true, &focus) == SaveResult::SavedLibre
                                  : absence.GRABFALW(server(), true, &focus) == AbsenceEdit::Saved::SavedLibre;
    user.verifyDone();
    EXPECT_EQ(saved, c.saved);
    if (c.saved) {
      EXPECT_EQ(db().text(u"SELECT CONCAT(tipo,libre) FROM novealu"_s), c.sanction ? u"S1" : u"F1");
    } else {
      // A refusal puts the focus on the libre save button of whichever editor was pressed.
      EXPECT_EQ(focus, c.sanction ? int(SanctionEdit::SaveLibre) : int(AbsenceEdit::SaveLibre));
      EXPECT_EQ(snapshot(), before);
    }
  }
}

TEST_F(AbsenceEditTest, PerSubjectMotivoAndTimetableThroughTheServer) {
  mathsOnMondays();
  Screen screen = open();
  auto list = listOf(screen);
  // The student has two of the teacher's subjects listed in this course.
  ASSERT_EQ(list->subjects().size(), 2u) << "only the teacher's subjects of the student";
  AbsenceEdit edit(*list, choices(*list), -1);
  EXPECT_TRUE(edit.visible(AbsenceEdit::Subject));
  EXPECT_FALSE(edit.visible(AbsenceEdit::Remark));
  // Leaving the whole timetable fixes the quantity at 1 for a fixed type and opens the hour
  // fields.
  edit.wholeTimetableChanged(false);
  EXPECT_EQ(edit.quantity, 1_g);
  EXPECT_FALSE(edit.enabled(AbsenceEdit::Quantity));
  EXPECT_TRUE(edit.enabled(AbsenceEdit::Hour1));
  edit.hour = 2;
  edit.date = QDate(2026, 6, 8);  // a Monday: day 2 of the timetable
  // Monday carries the teacher's mathematics in `hs_profe` (day 2), so the save asks no question.
  EXPECT_EQ(edit.GRABFALW(server(), false), AbsenceEdit::Saved::Saved);
  // The kit's insert drops the trailing blank of position 40, as of every text.
  EXPECT_EQ(db().text(u"SELECT CONCAT(RPAD(motivo,40,' '),'|',SUBSTRING(motivo,2,3),'|',SUBSTRING(motivo,39,1)) FROM ausentes"_s),
            u"(012) MATEMÁTICA                     -2 |012|2");

  // Tuesday has no hours of mathematics: asked, and No refuses.
  edit.date = QDate(2026, 6, 9);
  ScriptedUser user;
  user.expectBox({Box::YesNo,
                  u"El Día seleccionado, no tiene Carga Horaria registrada de la Asignatura, aún así desea registrar la inasistencia?"_s,
                  u"Atención"_s, Answer::No});
  EXPECT_EQ(edit.GRABFALW(server(), false), AbsenceEdit::Saved::Refused);
  user.verifyDone();

  // A row of another teacher's subject keeps its text and takes the new hour.
  db().exec(u"INSERT INTO ausentes (colegio,codigo,fecha,codi_falta,tipofalta,cantidad,motivo) VALUES"
            " ('0085','40111222','2026-06-10',1,1,1,'(014) HISTORIA                       -T ')"_s);
  list->reload(server());
  // The row just inserted is the one with the largest `sql_rowid`; its index in the reloaded list
  // opens it for modifying.
  const int other = list->indexOf(db().scalar(u"SELECT MAX(sql_rowid) FROM ausentes"_s));
  AbsenceEdit modify(*list, choices(*list), other);
  // A row of a subject the teacher does not give shows its `motivo` but cannot edit it.
  EXPECT_FALSE(modify.enabled(AbsenceEdit::Remark));
  EXPECT_TRUE(modify.visible(AbsenceEdit::Remark));
  modify.wholeTimetableChanged(false);
  modify.hour = 3;
  // One question, its text not checked, answered Yes.
  user.expectBox({Box::YesNo, QString(), QString(), Answer::Yes});
  EXPECT_EQ(modify.GRABFALW(server(), false), AbsenceEdit::Saved::Saved);
  // The subject part of the text stays "(014) HISTORIA", and only the hour becomes 3; the trailing
  // blank of position 40 is dropped on insert.
  EXPECT_EQ(db().text(u"SELECT motivo FROM ausentes WHERE fecha='2026-06-10'"_s),
            u"(014) HISTORIA                       -3");
}

TEST_F(AbsenceEditTest, SchoolCodes) {
  // Level M: delete and modify only at 0085, 0087 and 0091.
  plainAbsences(2, u"0007"_s);
  // School 0007 is not one of the three, so the edit buttons there do not act.
  Screen other = open(u"0007"_s);
  auto otherList = listOf(other);
  EXPECT_FALSE(otherList->editButtonsAct());
  Screen primary = open(u"0007"_s, u'P');
  // At level P the same school shows the buttons, since the restriction holds for level M only.
  EXPECT_TRUE(listOf(primary)->editButtonsShown());
  Screen here = open();
  // The fixture's school, 0085, is one of the three.
  EXPECT_TRUE(listOf(here)->editButtonsAct());
  EXPECT_FALSE(listOf(here)->editButtonsShown()) << "nothing listed";

  // 0087: the teacher's post lists its subject's rows; a row of another
  // subject cannot be deleted; the closing window never closes.
  db().exec(
      u"INSERT INTO cargos (colegio,codigo,clave,fechabaja) VALUES ('0087','20111222','L013T000101M0003M00','0000-00-00');\n"
      "UPDATE niveles SET cierre_fin_3='2026-01-10' WHERE colegio='0087';"_s);
  absences({{QDate(2026, 6, 1), 1, u"1"_s, false, u"(013) LENGUA Y LITERATURA            -T "_s},
            {QDate(2026, 6, 2), 1, u"1"_s, false, u"(014) HISTORIA                       -T "_s},
            {QDate(2026, 6, 3), 1, u"1"_s, false, u"(013) LENGUA Y LITERATURA            -T "_s}},
           u"0087"_s);
  Screen post = open(u"0087"_s);
  auto list = listOf(post);
  EXPECT_EQ(list->rows().size(), 2u);
  EXPECT_EQ(list->totals().total(), 2_g) << "the totals are the listed rows'";
  EXPECT_TRUE(AbsenceEdit::refusal(*list).isEmpty());
  // Ending the post on 1 May lists all three rows again, and the HISTORIA row at index 1 is
  // another teacher's.
  db().exec(u"UPDATE cargos SET fechabaja='2026-05-01'"_s);
  list = listOf(post);
  ASSERT_EQ(list->rows().size(), 3u) << "without an active post every row";
  ScriptedUser user;
  user.expectBox({Box::Stop, u"No puede eliminar una Inasistencia cargada por otro Docente - Verifique..."_s});
  EXPECT_EQ(BA_AUSEW(server(), *list, 1), Deletion::Kept);
  user.expectBox({Box::YesNo, u"Desea borrar la Inasistencia selecionada?"_s, u"Atención"_s, Answer::Yes});
  // Row 0 is a LENGUA row of the teacher's own subject: asked and deleted, which leaves 2 of the
  // 3.
  EXPECT_EQ(BA_AUSEW(server(), *list, 0), Deletion::Deleted);
  user.verifyDone();
  EXPECT_EQ(db().scalar(u"SELECT COUNT(*) FROM ausentes WHERE colegio='0087'"_s), 2);

  // Elsewhere the closing window refuses both edit and delete.
  db().exec(u"UPDATE niveles SET cierre_fin_3='2026-01-10' WHERE colegio='0085'"_s);
  Screen closed = open();
  // The row is added after the screen opens and before the list loads, so the list has a row to be
  // refused on.
  plainAbsences(1);
  auto closedList = listOf(closed);
  const QString expired =
      u"La fecha de Registración de Ausentismo ha expirado para su Establecimiento, Asignatura y Curso seleccionado - Verifique..."_s;
  // A January closing date at 0085 has passed by the working date, so the list refuses editing and
  // the delete.
  EXPECT_EQ(AbsenceEdit::refusal(*closedList), expired);
  user.expectBox({Box::Stop, expired});
  EXPECT_EQ(BA_AUSEW(server(), *closedList, 0), Deletion::Kept);
  user.verifyDone();
}

TEST_F(AbsenceEditTest, AbandonmentBlocksEditingUntilDeleted) {
  // Type 5 with quantity 99 is abandonment, which adds nothing to the total.
  absences({{QDate(2026, 5, 4), 5, u"99"_s}});
  Screen screen = open();
  auto list = listOf(screen);
  EXPECT_EQ(list->totals().total(), 0_g);
  EXPECT_EQ(AbsenceEdit::refusal(*list),
            u"El Alumno PEREZ, JUAN registra ABANDONO DE CURSADO.\r\n\r\nSi desea añadir inasistencias o modificarlas,\r\n"
            "primero deberá ELIMINAR esta novedad...");
}

TEST_F(AbsenceEditTest, APerSubjectHourKeepsATypedQuantityTypable) {
  mathsOnMondays();
  Screen screen = open();
  auto list = listOf(screen);
  AbsenceEdit edit(*list, choices(*list), -1);
  // A per-subject hour of a fixed type holds a quantity of 1 in a disabled field.
  edit.wholeTimetableChanged(false);
  edit.hour = 2;
  EXPECT_FALSE(edit.enabled(AbsenceEdit::Quantity)) << "an hour of a fixed type is one";
  edit.typeChanged(2);  // "Otra cantidad": typed
  EXPECT_TRUE(edit.enabled(AbsenceEdit::Quantity));
  edit.date = QDate(2026, 6, 8);
  // Saved as a typed 0.5 with hour 2 at character 39 of `motivo`.
  typedAfterRefusal(edit, 0.5_g);
  EXPECT_EQ(db().text(u"SELECT CONCAT(cantidad,'|',SUBSTRING(motivo,39,1)) FROM ausentes"_s), u"0.50|2");

  // Modified, it shows its typed quantity in a field that can be typed in.
  AbsenceEdit modify(*list, choices(*list), list->indexOf(edit.savedRow()));
  EXPECT_EQ(modify.quantity, 0.5_g);
  EXPECT_FALSE(modify.wholeTimetable);
  EXPECT_TRUE(modify.enabled(AbsenceEdit::Quantity));
}

// The absence saves (with libre at level M for a member with fees and grade
// rows, a modification, per subject) and the delete, failed and dropped at
// each of their statements through the client's own connection.
class AbsenceFaultTest : public AbsenceEditTest {
 protected:
  void seed() override {
    AbsenceEditTest::seed();
    // The student is a member with fee rows of 100, 100 and 900 for the `mes` values 6, 7 and 99,
    // which the libre save below changes.
    db().exec(
        u"UPDATE alumnos SET asociado=1;\n"
        "INSERT INTO deu_soc (colegio,codigo,ano,mes,cuota,importe,pago) VALUES"
        " ('0085','40111222',2026,6,1,100,0),('0085','40111222',2026,7,1,100,0),('0085','40111222',2026,99,1,900,0);"_s);
    // 11 absences: one more reaches level M's threshold of 12.
    plainAbsences(11);
  }

  // The screen and its list, opened as the save's case builds it.
  std::function<void()> opening() {
    // The screen and list are built inside the case, so each faulted run opens them anew.
    return [this] {
      screen_ = open();
      list_ = listOf(screen_);
    };
  }
  std::function<QStringList()> listed() {
    // The list's row ids, compared before and after each run to show the list as the run left it.
    return [this] {
      QStringList ids;
      for (const ListedAbsence& r : list_->rows()) ids << QString::number(r.sql_rowid);
      return ids;
    };
  }

  Screen screen_;
  std::unique_ptr<AbsenceList> list_;
};

TEST_F(AbsenceFaultTest, EverySaveAndTheDeleteFailWhole) {
  std::unique_ptr<AbsenceEdit> edit;
  // Builds the edit on a list row (-1 adds) and fills it when the case runs; `edit` is captured by
  // reference so the check afterwards sees the same dialog.
  const auto onList = [&](int row, std::function<void(AbsenceEdit&)> fill) {
    return [this, &edit, row, fill] {
      edit = std::make_unique<AbsenceEdit>(*list_, choices(*list_), row);
      fill(*edit);
    };
  };
  const std::vector<testsupport::SaveCase> cases{
      saveCase(
          "an absence with libre, its exam read and its question", nullptr, opening(),
          [&] {
            onList(-1, [](AbsenceEdit& e) {
              e.date = QDate(2026, 6, 15);
              // Leaving the date field after setting it, as the user would.
              e.dateLeft();
            })();
            EXPECT_EQ(edit->libreKind(), u'F');
            Confirming user;
            return edit->GRABFALW(client(), true) == AbsenceEdit::Saved::SavedLibre;
          },
          listed(),
          [&] {
            EXPECT_EQ(db().scalar(u"SELECT COUNT(*) FROM ausentes"_s), 12);
            EXPECT_EQ(list_->rows().size(), 12u) << "the list is read again with the save";
            EXPECT_EQ(list_->indexOf(edit->savedRow()), 11);
            EXPECT_EQ(db().text(u"SELECT CONCAT(tipo,fecha) FROM novealu"_s), u"F2026-06-15");
            // `cursado` "0 1": enrolled, with situation '1', which the status text reads as
            // "-LIB.xFALT.", and the libre date as `fechabaja`.
            EXPECT_EQ(db().text(u"SELECT CONCAT(cursado,'|',fechabaja) FROM alumnos WHERE colegio='0085'"_s),
                      u"0 1|2026-06-15");
            // Ordered by `mes`, the 100 of month 6 stays and the rows of 7 and 99 become 0.00
            // after the libre save of 15 June.
            EXPECT_EQ(db().text(u"SELECT GROUP_CONCAT(importe ORDER BY mes) FROM deu_soc"_s), u"100.00,0.00,0.00");
            EXPECT_EQ(db().text(u"SELECT GROUP_CONCAT(DISTINCT condicion) FROM medio WHERE colegio='0085'"_s), u"LIB.");
          }),
      saveCase(
          "a modification", nullptr, opening(),
          [&] {
            // Row 3 switched to type index 1 (Media falta, 0.5): the total goes from 11 to 10.5.
            onList(3, [](AbsenceEdit& e) { e.typeChanged(1); })();
            return edit->write(client(), false) == AbsenceEdit::Saved::Saved;
          },
          listed(),
          [&] {
            EXPECT_EQ(db().text(u"SELECT cantidad FROM ausentes WHERE sql_rowid=" + QString::number(edit->savedRow())),
                      u"0.50");
            EXPECT_EQ(list_->totals().total(), 10.5_g);
          }),
      saveCase(
          "an absence per subject",
          [this] { mathsOnMondays(); },
          opening(),
          [&] {
            onList(-1, [](AbsenceEdit& e) {
              e.wholeTimetableChanged(false);
              e.hour = 2;
              e.date = QDate(2026, 6, 8);  // a Monday: day 2 of the timetable
            })();
            return edit->GRABFALW(client(), false) == AbsenceEdit::Saved::Saved;
          },
          listed(),
          [&] {
            EXPECT_EQ(db().text(u"SELECT SUBSTRING(motivo,2,3) FROM ausentes WHERE fecha='2026-06-08'"_s), u"012"_s);
          }),
      saveCase(
          "the delete", nullptr, opening(),
          [&] {
            std::unique_ptr<kit::db::Query> rows;
            // The delete returns the list's rows read again through `rowsSql`, and they replace
            // the list's rows only when something was deleted.
            const Deletion done = deleteListed(client(), screen_, u"ausentes"_s, list_->rows()[3].sql_rowid,
                                               list_->rowsSql(), QString(), rows);
            if (done == Deletion::Kept) return false;
            list_->take(*rows);
            return done == Deletion::Deleted;
          },
          listed(),
          [&] {
            // 11 listed absences less the deleted one.
            EXPECT_EQ(db().scalar(u"SELECT COUNT(*) FROM ausentes"_s), 10);
            EXPECT_EQ(list_->rows().size(), 10u);
          }),
  };
  // Each case is run with every statement failing and dropping the connection, then with every
  // answer lost.
  for (const auto& c : cases) {
    testsupport::everyStatementFailsAndDrops(c);
    testsupport::everyAnswerLost(c);
  }
}

TEST_F(AbsenceFaultTest, ALaterNoveltySavesTheAbsenceAlone) {
  // A novelty of type K already on file keeps this threshold save from putting the student into
  // libre.
  db().exec(u"INSERT INTO novealu (colegio,codigo,tipo,fecha,libre) VALUES ('0085','40111222','K','2026-04-01',0)"_s);
  Screen screen = open();
  auto list = listOf(screen);
  AbsenceEdit edit(*list, choices(*list), -1);
  ScriptedUser user;
  user.expectBox({Box::YesNo, QString(), QString(), Answer::Yes});
  // The question is answered Yes, yet only the absence is saved: 12 absences and still the one
  // `novealu` row.
  EXPECT_EQ(edit.GRABFALW(server(), true), AbsenceEdit::Saved::SavedNotLibre);
  user.verifyDone();
  EXPECT_EQ(db().scalar(u"SELECT COUNT(*) FROM ausentes"_s), 12);
  EXPECT_EQ(db().scalar(u"SELECT COUNT(*) FROM novealu"_s), 1);

  // An exam registration made since refuses libre before any question and
  // writes nothing.
  db().exec(u"INSERT INTO examenes (colegio,codigo,nroacta,denacta,rindio) VALUES ('0085','40111222',0,0,0)"_s);
  // The stop box shows the exam text as `examGateText` builds it from the rows now on the server.
  user.expectBox({Box::Stop, examGateText(server(), school, student)});
  int focus = 0;
  EXPECT_EQ(edit.GRABFALW(server(), true, &focus), AbsenceEdit::Saved::Refused);
  EXPECT_EQ(focus, AbsenceEdit::SaveLibre);
  user.verifyDone();
  // Nothing is written: still 12 absences, and the list keeps the 12 rows it had.
  EXPECT_EQ(db().scalar(u"SELECT COUNT(*) FROM ausentes"_s), 12);
  EXPECT_EQ(list->rows().size(), 12u);
}

}  // namespace
}  // namespace attendancetest
