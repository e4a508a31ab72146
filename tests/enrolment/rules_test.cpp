/*
 * Table-driven checks of the enrolment rules: status texts, date gates, the exam-list gate, owed
 * subjects, the promotion decision, the status after a save, obsolete grade rows, fee plans and
 * the course the form proposes. The interactive rules take an Asker whose choice, yesNo and stop
 * callbacks ScriptedAsker serves from a queue of answers, recording each question in order. Each
 * case can then check both the result and the exact sequence of boxes shown. Most tests loop over
 * a Case array under SCOPED_TRACE, so a failure names its row.
 */
#include <gtest/gtest.h>

#include <deque>

#include "enrolment/rules.h"

using namespace enrolment;
using namespace Qt::StringLiterals;

namespace {

// Answers the questions from a script and records them in order:
// "choice|<captions joined by '/'>|<text>", "yesno|<caption>|<text>", "stop|<text>".
struct ScriptedAsker {
  // For choice, the front value is returned as the pressed button. For yesNo, only 1 counts as
  // yes.
  std::deque<int> answers;  // choice: the button; yes/no: 1 yes, 0 no
  QStringList asked;
  // The callbacks capture this, so the ScriptedAsker must outlive every call made through the
  // returned Asker. In these tests it is a local that lives through the rule call.
  Asker asker() {
    Asker a;
    a.choice = [this](const QStringList& captions, const QString& text) {
      asked << u"choice|" + captions.join(u'/') + u'|' + text;
      // An empty queue answers 0 instead of failing. An unexpected extra question is caught later
      // by the count of recorded questions and by the check that no answers are left.
      if (answers.empty()) return 0;
      const int n = answers.front();
      answers.pop_front();
      return n;
    };
    a.yesNo = [this](const QString& text, const QString& caption) {
      asked << u"yesno|" + caption + u'|' + text;
      // Same rule as choice: an empty queue answers no.
      if (answers.empty()) return false;
      const int n = answers.front();
      answers.pop_front();
      return n == 1;
    };
    // A stop box takes no answer, so it consumes nothing from the queue and is only recorded.
    a.stop = [this](const QString& text) { asked << u"stop|" + text; };
    return a;
  }
};

// Builds a CourseKey from a UTF-8 literal so the tables can hold plain char strings.
CourseKey key(const char* k) { return CourseKey(QString::fromUtf8(k)); }

}  // namespace

// RETORBO maps a Cursado code to a list text, and the kind selects the table. For example, "0"
// reads INSCRIPTO-CURSANDO under kind 1 but DESCONOCIDO under kind 2. An unknown third character
// ("00X") and an empty code give an empty text. "14" appends the school year passed in, here 2026.
TEST(EnrolmentRules, StatusTextsOfTheList) {
  struct Case {
    const char* cursado;
    int kind;
    const char* expected;
  } cases[] = {
      {"0", 1, "INSCRIPTO-CURSANDO"},       {"000", 1, "INSCRIPTO-EGR.C/PASE"},
      {"001", 1, "INSCRIPTO-LIB.xFALT."},   {"002", 1, "INSCRIPTO-LIB.xABAN."},
      {"003", 1, "INSCRIPTO-LIB.xSANC."},   {"004", 1, "INSCRIPTO-FALLECIÓ"},
      {"00D", 1, "INSCRIPTO-C.DOCENTE"},    {"00X", 1, ""},
      {"14", 1, "NO CURSA 2026"},           {"2", 1, "PREINSCRIPTO"},
      {"", 1, ""},                          {"0", 2, "DESCONOCIDO"},
      {"03", 2, "ING.C/PASE(REP)"},         {"1D", 2, "CLAUS.DOCENTE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cursado);
    EXPECT_EQ(RETORBO(Cursado(QString::fromUtf8(c.cursado)), c.kind, 2026), QString::fromUtf8(c.expected));
  }
}

TEST(EnrolmentRules, GatesOfTheList) {
  // A day after the end of the given school year yields the block text naming that year. A day
  // still inside the year yields none.
  EXPECT_EQ(yearClosedText(QDate(2025, 3, 2), 2024),
            QStringLiteral("No podrá realizar el proceso de Matriculación hasta que no se haya realizado el Cierre del "
                           "Ciclo Lectivo 2024"));
  EXPECT_TRUE(yearClosedText(QDate(2024, 12, 31), 2024).isEmpty());
  const QDate start(2026, 3, 1);
  // Measured from the same start, the out-of-term text begins between these two consecutive days:
  // the earlier one passes and the later one is blocked.
  EXPECT_TRUE(outOfTermText(QDate(2026, 5, 30), start).isEmpty());
  EXPECT_TRUE(outOfTermText(QDate(2026, 5, 31), start).contains(u"FUERA DE TÉRMINO!"));
}

// examGate shows a box until an answer opens no list. Each list opened brings the box back. In
// "both", the answers 2, 3, 2, 1 show Actas, Permisos and Actas again, and the last answer ends
// the gate unpassed, making four boxes. With no lists the gate passes without asking anything.
TEST(EnrolmentRules, ExamGateReturnsToTheBoxAfterEachList) {
  const ExamLists both{{QStringLiteral("0012 - MATEMÁTICA")}, {QStringLiteral("0101 - BIOLOGÍA")}};
  struct Case {
    const char* name;
    ExamLists lists;
    std::deque<int> answers;
    bool passes;
    QStringList shown;  // headers of the lists shown, in order
    int boxes;
  } cases[] = {
      {"none", {}, {}, true, {}, 0},
      {"permits only", {{QStringLiteral("0012 - MATEMÁTICA")}, {}}, {2, 1}, false, {QStringLiteral("Permisos")}, 2},
      {"records only", {{}, {QStringLiteral("0101 - BIOLOGÍA")}}, {2, 0}, false, {QStringLiteral("Actas")}, 2},
      {"both", both, {2, 3, 2, 1}, false,
       {QStringLiteral("Actas"), QStringLiteral("Permisos"), QStringLiteral("Actas")}, 4},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedAsker a;
    a.answers = c.answers;
    QStringList shown;
    const bool passed = examGate(c.lists, a.asker(), [&](const QString& title, const QString& header,
                                                         const QStringList& rows) {
      shown << header;
      // The viewer checks that the rows it receives are the list named by its header, and that the
      // title matches that list.
      EXPECT_EQ(rows, header == u"Actas" ? c.lists.records : c.lists.permits);
      EXPECT_EQ(title, header == u"Actas" ? QStringLiteral("Actas sin registrar que incluyen al alumno")
                                          : QStringLiteral("Permisos generados al alumno"));
    });
    EXPECT_EQ(passed, c.passes);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(a.asked.size(), c.boxes);
  }
  // A separate run checks the full text of the first box and its three captions when both lists
  // are present. Answer 1 ends it after that one box.
  ScriptedAsker a;
  a.answers = {1};
  examGate(both, a.asker(), [](const QString&, const QString&, const QStringList&) {});
  EXPECT_EQ(a.asked.value(0), QStringLiteral("choice|Cancelar/Actas/Permisos|El Alumno seleccionado tiene PERMISOS y "
                                             "ACTAS de Examen en los que está incluído - Verifique!!"));
}

// In the first list, the two A1 rows of orden 2 and the A1 row of orden 3 give one unit, and the
// row with an empty area gives another: 2 units. owedText still names 4 subjects, one per row.
TEST(EnrolmentRules, OwedSubjectsCountOneUnitPerArea) {
  auto row = [](const char* area, int orden, bool inPlan = true) {
    OwedRow r;
    r.condicion = QStringLiteral("DIC.");
    r.subjectName = QStringLiteral("MATEMÁTICA");
    r.curso = QStringLiteral("0087010003M000001M");
    r.schoolYear = 2025;
    r.orden = orden;
    r.inPlan = inPlan;
    r.areacon = QString::fromUtf8(area);
    return r;
  };
  const std::vector<OwedRow> fourOwed = {row("A1", 2), row("A1", 2), row("A1", 3), row("", 2)};
  const OwedCount n = countOwed(fourOwed);
  EXPECT_EQ(n.units, 2);
  EXPECT_TRUE(n.exceeds(1));
  EXPECT_FALSE(n.exceeds(2));
  EXPECT_EQ(owedText(QStringLiteral("SALAS, FRANCO"), n),
            QStringLiteral("El Alumno SALAS, FRANCO adeuda 4 MATERIA/S es imposible registrar la matrícula en ésta "
                           "condición - Verifique!!"));
  // Situation codes of orden 0 and 5 are not owed; a subject in no plan adds no unit.
  const OwedCount m = countOwed({row("", 0), row("", 5), row("", 2), row("", 2, false)});
  EXPECT_EQ(m.units, 3);
  EXPECT_EQ(m.notOwed, 2);
  EXPECT_EQ(m.owed(), 2);
  EXPECT_FALSE(m.exceeds(1));
  // owedLine gives the condition, the subject, the course formatted from curso, the school year as
  // text and an empty last column.
  EXPECT_EQ(owedLine(row("", 2)), (QStringList{QStringLiteral("DIC."), QStringLiteral("MATEMÁTICA"),
                                               QStringLiteral("01º '01' M 0003"), QStringLiteral("2025"),
                                               QString()}));
}

TEST(EnrolmentRules, PromotionDecisionTable) {
  // A history row whose Cursado is "002"; the cases that pass it are the ones where VALIDADOR asks
  // about a re-entry.
  const HistoryRow leftLastYear{Cursado(QStringLiteral("002")), 0};
  struct Case {
    const char* name;
    const char* student;
    const char* cursado;
    const char* chosen;
    int lastYear;
    std::optional<HistoryRow> history;
    const char* preinscur;
    std::deque<int> answers;
    int caso;
    bool different;
    QStringList asked;  // the questions, each "kind|captions or caption" (texts checked where listed)
    bool cancelled = false;  // a cancellation of this year left the student on `student`
    int attended = 0;        // then: the grade year of her latest earlier school year's rows
    bool answered = false;   // the repeat was asked here: the save does not ask it again
  };
  // caso 0 is the result of every refusal, cancel or stop below. A lower grade year in the same
  // modality always ends in a stop, even after a cancellation. When a pre-enrolment course differs
  // from the chosen one, a second Matricula/Cancela box follows, and its answer can undo an
  // earlier decision.
  Case cases[] = {
      // Step 1: a change of level.
      {"last year of P to M 1º", "0701M0001P00", "00 ", "0101M0003M00", 7, {}, "", {}, 1, false, {}},
      {"last year of P to M 2º, re-entry", "0701M0001P00", "00 ", "0201M0003M00", 7, {}, "", {1, 0}, 5, false,
       {u"yesno|Atención|Está CAMBIANDO DE NIVEL, el grado/curso debe comenzar en 1º grado/año - Anterior: 07º '01' "
        u"M-0001 - Ahora seleccionó: 02º '01' M-0003\r\n\r\nEs correcto que REINGRESA CON PASE?"_s,
        u"yesno||Es repitiente del otro establecimiento?"_s}},
      {"last year of P to M 2º, refused", "0701M0001P00", "00 ", "0201M0003M00", 7, {}, "", {0}, 0, false,
       {u"yesno|Atención"_s}},
      {"not the last year, cancelled", "0401M0001P00", "00 ", "0101M0003M00", 7, {}, "", {2}, 2, false,
       {u"choice|Continúa/Cancela|El alumno NO ESTÁ CURSANDO EL ÚLTIMO GRADO/CURSO DEL NIVEL... - Actual: 4º - "
        u"Último grado/curso: 7º"_s}},
      {"not the last year, goes on", "0401M0001P00", "00 ", "0101M0003M00", 7, {}, "", {1}, 1, false,
       {u"choice|Continúa/Cancela"_s}},
      {"wrong level, repeater", "0301M0003M00", "00 ", "0101M0001P00", 3, {}, "", {1, 1}, 6, false,
       {u"yesno|Atención|Está seleccionando un Nivel erróneo respecto al del año anterior, Anterior: NIVEL MEDIO - "
        u"Ahora seleccionó: NIVEL PRIMARIO"_s,
        u"yesno||Es repitiente del otro establecimiento?"_s}},
      {"to the tertiary level", "0501M0003M00", "00 ", "0101M0004T00", 5, {}, "", {}, 1, false, {}},
      // Step 2: the same level.
      {"lower year, other modality", "0301M0003M00", "00 ", "0201M0006M00", 5, {}, "", {1}, 4, false,
       {u"choice|Cambia de Plan de Estudio/Cancela"_s}},
      {"lower year, other modality, cancelled", "0301M0003M00", "00 ", "0201M0006M00", 5, {}, "", {0}, 0, false,
       {u"choice|Cambia de Plan de Estudio/Cancela"_s}},
      {"lower year", "0301M0003M00", "00 ", "0201M0003M00", 5, {}, "", {}, 0, false,
       {u"stop|Está seleccionando un grado/curso erróneo respecto al del año anterior - Anterior: 03º '01' M-0003 - "
        u"Seleccionado: 02º '01' M-0003"_s}},
      {"another division while attending", "0101M0003M00", "00 ", "0102T0003M00", 5, {}, "", {1}, 1, true,
       {u"choice|Matricula/Cancela|Está seleccionando UN GRADO/CURSO DISTINTO AL QUE ESTA MATRICULADO - Anterior: 01º "
        u"'01' M-0003 - Seleccionado: 01º '02' T-0003"_s}},
      {"another division, cancelled", "0101M0003M00", "00 ", "0102T0003M00", 5, {}, "", {2}, 0, false,
       {u"choice|Matricula/Cancela"_s}},
      {"same year, not enrolled: repeats", "0201M0003M00", "14 ", "0201M0003M00", 5, {}, "", {1}, 3, false,
       {u"choice|Matricula como Repitiente/Cancela|Está seleccionando el mismo grado/curso respecto al grabado en el "
        u"año anterior - Anterior: 02º '01' M-0003 - Seleccionado: 02º '01' M-0003"_s},
       false, 0, true},
      {"same year, not enrolled, closed", "0201M0003M00", "14 ", "0201M0003M00", 5, {}, "", {0}, 0, false,
       {u"choice|Matricula como Repitiente/Cancela"_s}},
      // After this year's cancellation: her course's grade year, or the one
      // attended before, asks; the box also enrols her as not repeating.
      {"sent back by a cancellation to the grade year attended last year: repeats", "0201M0003M00", "1  ",
       "0201M0003M00", 5, {}, "", {1}, 3, false,
       {u"choice|Matricula como Repitiente/Matricula/Cancela|Está seleccionando el mismo grado/curso respecto al "
        u"grabado en el año anterior - Anterior: 02º '01' M-0003 - Seleccionado: 02º '01' M-0003"_s},
       true, 2, true},
      {"the course a cancellation left, 1º attended before: asked, not repeating", "0201M0003M00", "10 ",
       "0201M0003M00", 5, {}, "", {2}, 1, false, {u"choice|Matricula como Repitiente/Matricula/Cancela"_s}, true, 1,
       true},
      {"the course a cancellation left, no earlier rows: asked, repeating", "0201M0003M00", "1  ", "0201M0003M00", 5,
       {}, "", {1}, 3, false, {u"choice|Matricula como Repitiente/Matricula/Cancela"_s}, true, 0, true},
      {"another division of the grade year after a cancellation: not repeating", "0201M0003M00", "1  ",
       "0202T0003M00", 5, {}, "", {2}, 1, false, {u"choice|Matricula como Repitiente/Matricula/Cancela"_s}, true, 2,
       true},
      {"another division of the grade year after a cancellation: cancelled", "0201M0003M00", "1  ", "0202T0003M00", 5,
       {}, "", {3}, 0, false, {u"choice|Matricula como Repitiente/Matricula/Cancela"_s}, true, 2},
      {"cancelled stating she repeated last year, her rows of it gone: repeats", "0201M0003M00", "11 ",
       "0201M0003M00", 5, {}, "", {1}, 3, false, {u"choice|Matricula como Repitiente/Matricula/Cancela"_s}, true, 1,
       true},
      {"cancelled, the next grade year after the one attended: no repeat", "0201M0003M00", "10 ", "0301M0003M00", 5,
       {}, "", {}, 1, false, {}, true, 2},
      {"after this year's cancellation, a lower year is still wrong", "0201M0003M00", "1  ", "0101M0003M00", 5, {}, "",
       {}, 0, false, {u"stop|Está seleccionando un grado/curso erróneo"_s}, true},
      {"two years up, re-entry repeating", "0401M0001P00", "14 ", "0601M0001P00", 7, {}, "", {1, 1, 1}, 6, false,
       {u"choice|Matricula/Cancela|Está seleccionando grados/cursos superiores respecto al del año anterior - "
        u"Anterior: 04º '01' M-0001 - Seleccionado: 06º '01' M-0001"_s,
        u"yesno|Atención|Es posible que el alumno REINGRESE CON PASE?"_s,
        u"yesno||Es repitiente del otro establecimiento?"_s}},
      {"two years up, no transfer", "0401M0001P00", "14 ", "0601M0001P00", 7, {}, "", {1, 0}, 1, false,
       {u"choice|Matricula/Cancela"_s, u"yesno|Atención"_s}},
      {"next year, left last year", "0101M0003M00", "14 ", "0201M0003M00", 5, leftLastYear, "", {1}, 5, false,
       {u"yesno|Atención|Es alumno NO FINALIZÓ EN ÉSTE ESTABLECIMIENTO EL CICLO LECTIVO 2025, es posible que el "
        u"alumno REINGRESE CON PASE?"_s}},
      {"next year, finished last year", "0101M0003M00", "14 ", "0201M0003M00", 5,
       HistoryRow{Cursado(QStringLiteral("00 ")), 0}, "", {}, 1, false, {}},
      {"the same course while attending", "0101M0003M00", "00 ", "0101M0003M00", 5, {}, "", {}, 1, false, {}},
      // Step 3: the pre-enrolment course.
      {"no course, another than pre-enrolled", "", "2  ", "0201M0003M00", 0, {}, "0101M0003M00", {1}, 1, false,
       {u"choice|Matricula/Cancela|Está seleccionando un grado/curso distinto a elegido en la Pre-Inscripción - "
        u"Pre-Inscripci¢n: 01º '01' M-0003 - Seleccionado: 02º '01' M-0003"_s}},
      {"no course, pre-enrolment cancelled", "", "2  ", "0201M0003M00", 0, {}, "0101M0003M00", {2}, 0, false,
       {u"choice|Matricula/Cancela"_s}},
      {"no course, the pre-enrolled course", "", "2  ", "0101M0003M00", 0, {}, "0101M0003M00", {}, 1, false, {}},
      {"repeat kept by the pre-enrolment box", "0201M0003M00", "14 ", "0201M0003M00", 5, {}, "0301M0003M00", {1, 1},
       3, false, {u"choice|Matricula como Repitiente/Cancela"_s, u"choice|Matricula/Cancela"_s}, false, 0, true},
      {"repeat cancelled by the pre-enrolment box", "0201M0003M00", "14 ", "0201M0003M00", 5, {}, "0301M0003M00",
       {1, 0}, 0, false, {u"choice|Matricula como Repitiente/Cancela"_s, u"choice|Matricula/Cancela"_s}},
      {"re-entry kept by the pre-enrolment box", "0101M0003M00", "14 ", "0201M0003M00", 5, leftLastYear,
       "0201T0003M00", {1, 1}, 5, false, {u"yesno|Atención"_s, u"choice|Matricula/Cancela"_s}},
      {"a cancel is not asked about again", "0301M0003M00", "00 ", "0201M0003M00", 5, {}, "0301M0003M00", {}, 0,
       false, {u"stop|"_s}},
  };
  // Each case fills a ValidatorInput for school year 2026 and runs VALIDADOR against the scripted
  // answers.
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    ValidatorInput in;
    in.student = key(c.student);
    in.cursado = Cursado(QString::fromUtf8(c.cursado));
    in.cancelledThisYear = c.cancelled;
    in.attendedYear = c.attended;
    in.chosen = key(c.chosen);
    in.preinscur = key(c.preinscur);
    in.lastYear = c.lastYear;
    in.history = c.history;
    in.schoolYear = 2026;
    // The level names come only from the level character: 'M' gives NIVEL MEDIO and any other
    // level, tertiary included, gives NIVEL PRIMARIO. They only feed the texts of the boxes.
    in.studentLevelName = in.student.level() == u'M' ? QStringLiteral("NIVEL MEDIO") : QStringLiteral("NIVEL PRIMARIO");
    in.chosenLevelName = in.chosen.level() == u'M' ? QStringLiteral("NIVEL MEDIO") : QStringLiteral("NIVEL PRIMARIO");
    ScriptedAsker a;
    a.answers = c.answers;
    const ValidatorResult r = VALIDADOR(in, a.asker());
    EXPECT_EQ(r.caso, c.caso);
    EXPECT_EQ(r.differentCourse, c.different);
    EXPECT_EQ(r.repeatAnswered, c.answered);
    // r.ok() must agree with enrols() on every expected caso.
    EXPECT_EQ(r.ok(), enrols(c.caso));
    // Every scripted answer must be consumed; a leftover means an expected box was never asked.
    EXPECT_TRUE(a.answers.empty()) << "answers left";
    // ASSERT_EQ stops the case before indexing when the counts differ, printing every question
    // asked.
    ASSERT_EQ(a.asked.size(), c.asked.size()) << a.asked.join(u"\n").toStdString();
    // Expected entries are prefixes. "yesno|Atención" checks only the kind and caption, while the
    // longer entries also check the whole text.
    for (qsizetype i = 0; i < c.asked.size(); ++i) EXPECT_TRUE(a.asked[i].startsWith(c.asked[i])) << a.asked[i].toStdString();
  }
}

TEST(EnrolmentRules, StatusAndNoveltyAfterTheSave) {
  struct Case {
    const char* before;
    int caso;
    bool transfer;
    const char* after;
    const char* novelty;
  } cases[] = {
      {"14 ", 1, false, "00 ", ""},  {"14 ", 1, true, "02 ", "I"}, {"14 ", 3, false, "01 ", ""},
      {"14 ", 3, true, "03 ", "E"},  {"14 ", 5, false, "02 ", "I"}, {"14 ", 5, true, "02 ", "I"},
      {"14 ", 6, false, "03 ", "E"}, {"14 ", 6, true, "03 ", "I"}, {"2  ", 1, false, "00 ", ""},
      {"00 ", 1, false, "00 ", ""},  {"04 ", 4, false, "04 ", ""},  {"", 4, false, "00 ", ""},
      // A re-save of a student already enrolled writes no second entry novelty, but for a re-entry.
      {"02 ", 1, true, "02 ", ""},   {"03 ", 3, true, "03 ", ""},   {"00 ", 5, false, "02 ", "I"},
      {"00 ", 6, true, "03 ", "I"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.before) + " case " + std::to_string(c.caso) + (c.transfer ? " transfer" : ""));
    EXPECT_EQ(cursadoAfter(Cursado(QString::fromUtf8(c.before)), c.caso, c.transfer).text, QString::fromUtf8(c.after));
    EXPECT_EQ(entryNovelty(Cursado(QString::fromUtf8(c.before)), c.caso, c.transfer), QString::fromUtf8(c.novelty));
  }
  // A change of division and shift gives novelty U; a change in the modality digits gives K.
  EXPECT_EQ(changeNovelty(key("0101M0003M00"), key("0102T0003M00")), QStringLiteral("U"));
  EXPECT_EQ(changeNovelty(key("0101M0003M00"), key("0101M0006M00")), QStringLiteral("K"));
}

// Five grade rows by id across grade years, modalities and divisions. Each case lists the ids
// obsoleteRows returns, in id order.
TEST(EnrolmentRules, ObsoleteGradeRows) {
  const std::vector<GradeRowRef> rows = {
      {1, QStringLiteral("0087010003M0000M01")}, {2, QStringLiteral("0087020003M0000M01")},
      {3, QStringLiteral("0087030003M0000M01")}, {4, QStringLiteral("0087020006M0000M01")},
      {5, QStringLiteral("0087020003M0000T02")},
  };
  const CourseKey first = key("0101M0003M00"), second = key("0201M0003M00"), technical = key("0101M0006M00");
  const Cursado notEnrolled(QStringLiteral("14 "));
  struct Case {
    const char* name;
    CourseKey clave, chosen;
    Cursado cursado;
    int caso;
    std::vector<qlonglong> gone;
  };
  // A repeat drops all rows of the repeated grade year, here ids 2, 4 and 5. A plan change drops
  // rows of clave's modality from its grade year on (2, 3), plus 5. A student attending with "00 "
  // loses nothing, while "002" drops the same rows as a repeat.
  const std::vector<Case> cases = {
      {"repeat: the grade year repeated, any modality or division", second, second, notEnrolled, 3, {2, 4, 5}},
      {"repeat of 2º with 1º in `clave` (a cancellation named it): 2º's rows, 1º's stay", first, second, notEnrolled,
       3, {2, 4, 5}},
      {"plan change: `clave`'s modality from its grade year on", second, technical, notEnrolled, 4, {2, 3, 5}},
      {"a normal enrolment", second, second, notEnrolled, 1, {}},
      {"enrolled and attending: nothing", second, second, Cursado(QStringLiteral("00 ")), 3, {}},
      {"enrolled, left this year", second, second, Cursado(QStringLiteral("002")), 3, {2, 4, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(obsoleteRows(rows, c.clave, c.chosen, c.cursado, c.caso), c.gone);
  }
}

TEST(EnrolmentRules, GradeRowPlan) {
  auto subject = [](const char* code, bool taken, qlonglong row) {
    students::Subject s;
    s.code = QString::fromUtf8(code);
    s.taken = taken;
    s.gradeRowId = row;
    return s;
  };
  // The four subjects cover each mix of taken and untaken, with and without a saved grade row.
  const students::SubjectList list = {subject("L1011", true, 0), subject("L1021", true, 31),
                                      subject("L1031", false, 32), subject("L1041", false, 0)};
  // Turns the plan's subject pointers into codes, so they can be compared with the expected lists.
  auto codes = [](const std::vector<const students::Subject*>& v) {
    QStringList c;
    for (auto* s : v) c << s->code;
    return c;
  };
  struct Case {
    const char* name;
    const char* cursado;
    const char* clave;
    const char* chosen;
    bool deleteYear;
    QStringList inserts, updates;
    std::vector<qlonglong> deletes;
  } cases[] = {
      {"not enrolled", "14 ", "0101M0003M00", "0201M0003M00", false,
       {QStringLiteral("L1011"), QStringLiteral("L1021")}, {}, {}},
      {"no course", "2  ", "", "0101M0003M00", false, {QStringLiteral("L1011"), QStringLiteral("L1021")}, {}, {}},
      {"enrolled, another year", "00 ", "0101M0003M00", "0201M0003M00", true,
       {QStringLiteral("L1011"), QStringLiteral("L1021")}, {}, {}},
      {"enrolled, another modality", "00 ", "0101M0003M00", "0101M0006M00", true,
       {QStringLiteral("L1011"), QStringLiteral("L1021")}, {}, {}},
      {"enrolled, same course at M", "00 ", "0101M0003M00", "0102T0003M00", false, {QStringLiteral("L1011")},
       {QStringLiteral("L1021")}, {32}},
      {"enrolled, same course at T", "00 ", "0101M0004T00", "0101M0004T00", false, {QStringLiteral("L1011")}, {},
       {32}},
      {"enrolled, same course at P", "00 ", "0301M0001P00", "0302M0001P00", false, {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const GradePlan p = gradePlan(list, Cursado(QString::fromUtf8(c.cursado)), key(c.clave), key(c.chosen));
    EXPECT_EQ(p.deleteYear, c.deleteYear);
    EXPECT_EQ(codes(p.inserts), c.inserts);
    EXPECT_EQ(codes(p.updates), c.updates);
    EXPECT_EQ(p.deletes, c.deletes);
  }
}

// How the form opens the fee fields over the year's fee rows, outside the
// re-enrolment after a cancellation (whose every case the enrolment save's
// table runs): without rows the year is free; with the rows of an enrolment
// or of the student file they stay locked and nothing is written.
TEST(EnrolmentRules, FeeAndTransferDefaults) {
  // Fee months from March (3) to December (12); the enrolment fee is the row of February.
  const std::vector<Category> catalogue = {{u"A"_s, u"ACTIVO"_s, 120000, false}, {u"B"_s, u"ANUAL"_s, 900000, true}};
  // Ten rows, one per month from 3 to 12, each flagged and priced 120000, like a year already
  // charged from the student file.
  std::vector<FeeRow> allMonths;
  for (int m = 3; m <= 12; ++m) allMonths.push_back({m, true, 120000});
  struct FeeCase {
    const char* name;
    std::vector<FeeRow> rows;
    bool enrolled, cancelled;
    QString category;
    FeeMode mode;
    FeeChoice opening;
    bool feesOpen, enrolmentFeeOpen;
  };
  const std::vector<FeeCase> feeCases = {
      {"no rows: the first category", {}, false, false, u"B"_s, FeeMode::New, {false, 0, false, false, 0}, true, true},
      {"no rows after this year's cancellation (nothing was charged)", {}, false, true, u"B"_s, FeeMode::New,
       {false, 0, false, false, 0}, true, true},
      {"the enrolment fee charged and paid", {{2, true, 150000, 150000}, {2, false, 150000}, {3, true, 50000}}, true,
       false, u"A"_s, FeeMode::Kept, {true, 0, true, true, 150000}, false, false},
      {"rows of the student file, not enrolled yet", allMonths, false, false, u"B"_s, FeeMode::Kept,
       {true, 1, false, false, 0}, false, false},
      {"a withdrawn category of an enrolled student shows none", {{3, true, 50000}}, true, false, u"C"_s,
       FeeMode::Kept, {true, -1, false, false, 0}, false, false},
      {"after this year's cancellation", {{3, true, 120000, 120000}, {3, false, 120000}, {4, true, 0, 0, true, 120000, u"A"_s}},
       false, true, u"A"_s, FeeMode::Again, {true, 0, false, false, 0}, true, true},
  };
  for (const FeeCase& c : feeCases) {
    SCOPED_TRACE(c.name);
    // The FeeYear holds the rows, the first and last fee months, the enrolled and cancelled flags,
    // the category and the catalogue.
    const FeePlan p = feePlan({c.rows, 3, 12, c.enrolled, c.cancelled, c.category, catalogue});
    EXPECT_EQ(p.mode, c.mode);
    EXPECT_EQ(p.opening.fees, c.opening.fees);
    EXPECT_EQ(p.opening.category, c.opening.category);
    EXPECT_EQ(p.opening.pays, c.opening.pays);
    EXPECT_EQ(p.opening.paid, c.opening.paid);
    EXPECT_EQ(p.opening.amountHundredths, c.opening.amountHundredths);
    EXPECT_EQ(p.feesOpen, c.feesOpen);
    EXPECT_EQ(p.enrolmentFeeOpen, c.enrolmentFeeOpen);
    // The collector field is open exactly when the plan is a new year.
    EXPECT_EQ(p.collectorOpen, c.mode == FeeMode::New);
    // Kept rows: whatever the form holds, nothing is written.
    if (c.mode == FeeMode::Kept) {
      // Everything ticked with an amount, to show that Kept rows ignore the form.
      const FeeChoice ticked{true, 1, true, true, 150000};
      const FeePlan q = feePlan({c.rows, 3, 12, c.enrolled, c.cancelled, c.category, catalogue}, &ticked);
      EXPECT_TRUE(q.months.empty());
      EXPECT_FALSE(q.enrolmentFee || q.newMember || q.memberAgain || q.dropTaken);
    }
  }
  // No rows: ticked, the year is charged in the category's kind, with the
  // enrolment fee when entered, and she becomes a member; without an amount
  // the enrolment fee is refused.
  const FeeYear none{{}, 3, 12, false, false, QString(), catalogue};
  // Category 0 (A, last flag false) charges the ten months 3 to 12. Category 1 (B, flag true)
  // gives the single month value 99. An enrolment fee ticked with amount 0 is refused.
  const FeeChoice monthly{true, 0, true, false, 150000}, yearly{true, 1, false, false, 0}, zero{true, 0, true, false, 0};
  const FeePlan m = feePlan(none, &monthly), y = feePlan(none, &yearly), z = feePlan(none, &zero);
  EXPECT_EQ(m.months, (std::vector<int>{3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
  EXPECT_TRUE(m.enrolmentFee && m.newMember && m.categoryOpen);
  EXPECT_EQ(m.charge, 0);
  EXPECT_EQ(y.months, std::vector<int>{99});
  EXPECT_FALSE(y.enrolmentFee);
  EXPECT_EQ(z.refusal, FeeRefusal::ZeroAmount);
  // Unticked, the same empty year writes nothing and opens no category, even with an amount
  // entered.
  const FeeChoice unticked{false, 0, true, false, 150000};
  const FeePlan u = feePlan(none, &unticked);
  EXPECT_TRUE(u.months.empty());
  EXPECT_FALSE(u.enrolmentFee || u.newMember || u.categoryOpen);

  // With borra 0, "02 " and "03 " default to a transfer and "05 ", "00 " and empty do not. With
  // borra 1, "15 " does and "12 " does not.
  struct Case {
    const char* cursado;
    int borra;
    bool transfer;
  } cases[] = {{"02 ", 0, true}, {"03 ", 0, true}, {"05 ", 0, false}, {"15 ", 1, true},
               {"12 ", 1, false}, {"00 ", 0, false}, {"", 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cursado);
    EXPECT_EQ(transferDefault(Cursado(QString::fromUtf8(c.cursado)), c.borra), c.transfer);
  }
}

// A promotion ("10 ") raises the grade year, which may take two digits: 09 becomes 10. A
// pre-enrolment wins over the promotion. After this year's cancellation, the course it left is
// kept even when a pre-enrolment exists.
TEST(EnrolmentRules, TheCourseAndDateTheFormProposes) {
  struct Case {
    const char* name;
    const char* clave;
    const char* cursado;
    const char* preinscur;
    bool cancelled;
    const char* proposed;
  } cases[] = {
      {"enrolled: the own course", "0101M0003M00", "00 ", "0201M0003M00", false, "0101M0003M00"},
      {"promoted last year: the next grade year", "0101M0003M00", "10 ", "", false, "0201M0003M00"},
      {"promoted at a two-digit year", "0901T0001P00", "10 ", "", false, "1001T0001P00"},
      {"repeated last year: the same course", "0201M0003M00", "11 ", "", false, "0201M0003M00"},
      {"unknown outcome: the own course", "0201M0003M00", "1  ", "", false, "0201M0003M00"},
      {"pre-enrolled: the pre-enrolment", "0101M0003M00", "10 ", "0202T0003M00", false, "0202T0003M00"},
      {"cancelled this year: the course it left", "0101M0003M00", "10 ", "0201M0003M00", true, "0101M0003M00"},
      {"no course: the pre-enrolment", "", "2  ", "0101M0003M00", false, "0101M0003M00"},
      {"no course, no pre-enrolment", "", "", "", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(proposedCourse(key(c.clave), Cursado(QString::fromUtf8(c.cursado)), key(c.preinscur), c.cancelled).text,
              QString::fromUtf8(c.proposed));
  }
  // Only a cancellation of this school year counts.
  EXPECT_TRUE(cancelledThisYear(Cursado(u"1D "_s), 1, QDate(2026, 4, 2), 2026));
  EXPECT_FALSE(cancelledThisYear(Cursado(u"1D "_s), 1, QDate(2025, 11, 2), 2026));
  EXPECT_FALSE(cancelledThisYear(Cursado(u"1D "_s), 1, QDate(), 2026));
  EXPECT_FALSE(cancelledThisYear(Cursado(u"00 "_s), 0, QDate(2026, 4, 2), 2026));

  // Only an entry date inside start and end with status "00 " is kept. An earlier entry, an
  // invalid date, or a cancelled or promoted status falls back to start.
  const QDate start(2026, 3, 2), end(2026, 12, 11);
  EXPECT_EQ(enrolmentDateDefault(Cursado(u"00 "_s), QDate(2026, 4, 20), start, end), QDate(2026, 4, 20));
  EXPECT_EQ(enrolmentDateDefault(Cursado(u"10 "_s), QDate(2025, 3, 3), start, end), start) << "last year's entry";
  EXPECT_EQ(enrolmentDateDefault(Cursado(u"1  "_s), QDate(2026, 4, 20), start, end), start) << "cancelled";
  EXPECT_EQ(enrolmentDateDefault(Cursado(u"00 "_s), QDate(), start, end), start);
  EXPECT_EQ(enrolmentDateDefault(Cursado(u"00 "_s), QDate(2025, 11, 3), start, end), start) << "outside the year";
}

TEST(EnrolmentRules, CancellationStates) {
  // There are ten previous states, each with a radio id and a caption. cancelledCursado gives the
  // Cursado written for each state number.
  const auto& s = previousStates();
  ASSERT_EQ(s.size(), 10u);
  EXPECT_EQ(s[1].radio, 4003);
  EXPECT_EQ(s[2].radio, 4002);
  EXPECT_EQ(cancelledCursado(1).text, QStringLiteral("1  "));
  EXPECT_EQ(cancelledCursado(2).text, QStringLiteral("10 "));
  EXPECT_EQ(cancelledCursado(3).text, QStringLiteral("11 "));
  EXPECT_EQ(cancelledCursado(10).text, QStringLiteral("1D "));
  EXPECT_EQ(s[9].caption, QStringLiteral("Egresó con Claustro Docente"));
  // "F" words the question as "la alumna" and "M" as "el alumno".
  EXPECT_EQ(cancelQuestion(QStringLiteral("TAPIA, ROCÍO"), QStringLiteral("F")),
            QStringLiteral("Está seguro de Anular la Matrícula la alumna TAPIA, ROCÍO?"));
  EXPECT_EQ(cancelQuestion(QStringLiteral("SALAS, FRANCO"), QStringLiteral("M")),
            QStringLiteral("Está seguro de Anular la Matrícula el alumno SALAS, FRANCO?"));
}
