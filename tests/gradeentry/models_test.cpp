// The dialog models of levels I, P and T on rows the grade book built from
// the test server: the fields each period opens, the rules that enable a
// field after another changes, and what a save hands to GRABATOR.
#include <gtest/gtest.h>

#include "fixture.h"
#include "gradeentry/inicial.h"
#include "gradeentry/modicali.h"
#include "gradeentry/primario.h"
#include "gradeentry/terciario.h"
#include "gradeentry/valoracion.h"
#include "scripted_user.h"

using namespace gradeentry;
using namespace entrytest;
using testsupport::Box;
using testsupport::ScriptedUser;

namespace {

// The fixture calendar's days that make each current period.
QDate dayOfPeriod(int period) {
  // Period 1 is three days before kCierre1, period 2 the day after it, and any other value the day
  // after kCierre2. So a period above 3 gets the period-3 day.
  switch (period) {
    case 1: return kCierre1.addDays(-3);
    case 2: return kCierre1.addDays(1);
    default: return kCierre2.addDays(1);
  }
}

class ModelTest : public EntryTest {
 protected:
  // One student (1) of a course of the level with one subject and its grade row.
  gradebook::Sheet one(QChar letter, const QString& form, const QVariantMap& values = {},
                       const QString& reportKind = {}) {
    level(letter);
    course_ = course(letter, form);
    materia_ = letter == u'I' ? QStringLiteral("I001") : QStringLiteral("L101");
    subject(course_, materia_, letter == u'I' ? QStringLiteral("IDENTIDAD") : QStringLiteral("LENGUA"));
    student(1, course_);
    rowId_ = grade(course_, 1, materia_, values);
    return sheetOf(course_, materia_, reportKind);
  }
  // The fixture's today is set first, because opening() derives the current period from that day.
  Opening openOn(gradebook::Sheet& sheet, int period) {
    today(dayOfPeriod(period));
    return opening(sheet);
  }
  // column may be any SQL expression, such as a concat, and is pasted into the query as is.
  QString stored(const QString& table, const QString& column) {
    return text(QStringLiteral("SELECT ") + column + QStringLiteral(" FROM ") + table +
                QStringLiteral(" WHERE sql_rowid=") + QString::number(rowId_));
  }
  // Code '00000001' is student 1, the only student one() adds.
  QString studentFlag(const QString& column) {
    return text(QStringLiteral("SELECT ") + column + QStringLiteral(" FROM alumnos WHERE codigo='00000001'"));
  }

  Course course_;
  QString materia_;
  // Stays 0 until one() has created the grade row, so stored() needs one() first.
  qlonglong rowId_ = 0;
};

// At period 1 only Term1 is enabled. List text 1 is built from the subject's name and list text 2
// is the stored a_1.
TEST_F(ModelTest, InicialOpensTheCurrentTermsTextAndSavesIt) {
  gradebook::Sheet sheet = one(u'I', {}, {{QStringLiteral("a_1"), QStringLiteral("Primer texto")}});
  {
    InicialModel m(openOn(sheet, 1));
    m.start();
    EXPECT_EQ(m.lists().text(1), QStringLiteral("Aprendizaje de IDENTIDAD"));
    EXPECT_EQ(m.lists().text(2), QStringLiteral("Primer texto"));
    EXPECT_TRUE(m.readOnly(InicialModel::Description));
    EXPECT_TRUE(m.enabled(InicialModel::Term1));
    EXPECT_FALSE(m.enabled(InicialModel::Term2));
    EXPECT_TRUE(m.caption(InicialModel::Heading).startsWith(QStringLiteral("Campo del Conocimiento: ")));
    EXPECT_EQ(m.title(), QStringLiteral("Alumno: ALUMNA 1"));
  }
  for (int period : {2, 3}) {
    Opening o = openOn(sheet, 2);
    o.period = period;  // level I closes after the second term: period 3 comes only with a later closing date
    InicialModel m(o);
    m.start();
    EXPECT_FALSE(m.enabled(InicialModel::Term1)) << period;
    EXPECT_TRUE(m.enabled(InicialModel::Term2)) << period;
  }
  // A save of Term2 lands in three places: the inicial table, the in-memory sheet row, and the
  // student's etapa_2 flag, set to "1".
  InicialModel m(openOn(sheet, 2));
  m.start();
  m.store(InicialModel::Term2, QStringLiteral("Segundo texto"));
  EXPECT_TRUE(m.pressed(InicialModel::Save));
  EXPECT_TRUE(m.saved());
  EXPECT_EQ(stored(QStringLiteral("inicial"), QStringLiteral("a_2")), QStringLiteral("Segundo texto"));
  EXPECT_EQ(sheet.rows[0].text(grading::inicial::a_2), QStringLiteral("Segundo texto"));
  EXPECT_EQ(studentFlag(QStringLiteral("etapa_2")), QStringLiteral("1"));
}

// Each period enables its own term, and the final opens only at period 3. Recovery is disabled
// whenever a model starts, and Extended is never enabled at this level.
TEST_F(ModelTest, PrimarioOpensOneTermPerPeriodAndTheRecoveryByTheFinal) {
  gradebook::Sheet sheet = one(u'P', QStringLiteral("T"),
                               {{QStringLiteral("e_1"), QStringLiteral("MB")}, {QStringLiteral("e_2"), QStringLiteral("XX")}});
  struct Case {
    int period;
    bool t1, t2, t3, final;
  };
  for (const Case& c : {Case{1, true, false, false, false}, Case{2, false, true, false, false},
                        Case{3, false, false, true, true}}) {
    PrimarioModel m(openOn(sheet, c.period));
    m.start();
    EXPECT_EQ(m.enabled(PrimarioModel::Term1), c.t1) << c.period;
    EXPECT_EQ(m.enabled(PrimarioModel::Term2), c.t2) << c.period;
    EXPECT_EQ(m.enabled(PrimarioModel::Term3), c.t3) << c.period;
    EXPECT_EQ(m.enabled(PrimarioModel::Final), c.final) << c.period;
    EXPECT_FALSE(m.enabled(PrimarioModel::Recovery)) << c.period;
    EXPECT_FALSE(m.enabled(PrimarioModel::Extended)) << "no extended day at this level";
  }
  PrimarioModel m(openOn(sheet, 3));
  m.start();
  const QStringList& scale = m.lists().scale;
  // Choices are 1-based scale positions. e_1 "MB" is 3, e_2 "XX" is absent from the scale and
  // gives 0, and a blank e_3 gives 1, the position of "--".
  EXPECT_EQ(m.lists().choice(1), 3);  // "MB"
  EXPECT_EQ(m.lists().choice(2), 0);  // not in the scale: nothing chosen
  EXPECT_EQ(m.lists().choice(3), 1);  // blank counts as "--"
  // Stores the final as its 1-based scale position and announces it with changed(), then reports
  // whether that enabled Recovery. Entries keep their padding, so "A " is looked up with its
  // space.
  const auto chooseFinal = [&](const QString& text) {
    m.store(PrimarioModel::Final, scale.indexOf(text) + 1);
    m.changed(PrimarioModel::Final);
    return m.enabled(PrimarioModel::Recovery);
  };
  EXPECT_TRUE(chooseFinal(QStringLiteral("NS")));
  EXPECT_FALSE(chooseFinal(QStringLiteral("MB")));
  EXPECT_TRUE(chooseFinal(QStringLiteral("A ")));
  EXPECT_TRUE(chooseFinal(QStringLiteral("AC")));
  EXPECT_FALSE(chooseFinal(QStringLiteral("--")));

  // Saved: the third term and final as chosen; the unknown second term stays.
  m.store(PrimarioModel::Term3, scale.indexOf(QStringLiteral("B ")) + 1);
  m.store(PrimarioModel::Final, scale.indexOf(QStringLiteral("S ")) + 1);
  EXPECT_TRUE(m.pressed(PrimarioModel::Save));
  EXPECT_EQ(stored(QStringLiteral("primario"), QStringLiteral("concat(e_1,'|',e_2,'|',e_3,'|',definitiva)")),
            QStringLiteral("MB|XX|B|S"));
  EXPECT_EQ(sheet.rows[0].text(grading::primario::e_2), QStringLiteral("XX"));
}

TEST_F(ModelTest, PrimarioRecoveryAtSchool0091FollowsItsScale) {
  gradebook::Sheet sheet = one(u'P', QStringLiteral("T"));
  Opening o = openOn(sheet, 3);
  o.ctx.CODI_COLEGIO = QStringLiteral("0091");
  for (int year : {2, 5}) {
    // The course code's first two characters become the zero-padded year, "02" or "05", so the
    // model picks that year's scale.
    o.sheet->course.set(QStringLiteral("codigo"), QString(QStringLiteral("%1").arg(year, 2, 10, QChar(u'0')) + course_.key.mid(2)));
    PrimarioModel m(o);
    m.start();
    const QStringList& scale = m.lists().scale;
    EXPECT_EQ(scale.size(), year == 2 ? 6 : 11);
    // Every scale position is tried. For year 2 (six entries) only "IN" enables Recovery. For year
    // 5 (eleven entries) the trimmed entries 1 to 5 do.
    for (int p = 1; p <= scale.size(); ++p) {
      m.store(PrimarioModel::Final, p);
      m.changed(PrimarioModel::Final);
      const int n = scale[p - 1].trimmed().toInt();
      const bool expected = year == 2 ? scale[p - 1] == u"IN" : (n >= 1 && n <= 5);
      EXPECT_EQ(m.enabled(PrimarioModel::Recovery), expected) << year << " " << scale[p - 1];
    }
  }
}

TEST_F(ModelTest, ValoracionPShowsTheStageOfThePeriod) {
  gradebook::Sheet sheet = one(u'P', QStringLiteral("T"),
                               {{QStringLiteral("rasgos_1"), QStringLiteral("Contenidos 1")},
                                {QStringLiteral("ppi_texto_1"), QStringLiteral("PPI sin marca")},
                                {QStringLiteral("ppi_2"), true},
                                {QStringLiteral("ppi_texto_2"), QStringLiteral("PPI marcado")},
                                {QStringLiteral("e_3"), QStringLiteral("EP")}},
                               QStringLiteral("O"));
  using V = ValuationModel;
  {
    // makeModel returns the base model, and the reference cast throws std::bad_cast if the kind
    // built another type. At period 1 the marked and shown stages are both 1.
    auto m = makeModel(DialogKind::ValoracionP, openOn(sheet, 1));
    auto& v = dynamic_cast<V&>(*m);
    EXPECT_EQ(v.resource(), QStringLiteral("VALORACION_P"));
    EXPECT_EQ(v.markedStage(), 1);
    EXPECT_EQ(v.shownStage(), 1);
    for (int id : V::kStage1Texts) EXPECT_TRUE(v.visible(id)) << id;
    for (int id : V::kStage2Texts) EXPECT_FALSE(v.visible(id)) << id;
    EXPECT_TRUE(v.visible(V::Valuation1));
    EXPECT_FALSE(v.visible(V::Valuation2));
    EXPECT_FALSE(v.visible(V::FinalValuation));
    EXPECT_FALSE(v.visible(V::FinalLabel));
    EXPECT_FALSE(v.enabled(V::Synthesis));
    // The stage 1 PPI box is not ticked: its text is emptied and hidden.
    EXPECT_FALSE(v.visible(V::PpiText1));
    // ppi_texto_1 is stored but ppi_1 is not, so list text 38 is emptied at start.
    EXPECT_EQ(v.lists().text(38), QString());
    EXPECT_EQ(v.lists().text(21), QStringLiteral("Contenidos 1"));
    EXPECT_TRUE(v.lists().ticked(20)) << "e_3 'EP' ticks the only-this-student box";
    EXPECT_EQ(v.observationsPeriod(), 1);
  }
  {
    // At period 2 stage 2 is marked. ppi_2 is ticked, so its text 40 is shown with its stored
    // value.
    auto m = makeModel(DialogKind::ValoracionP, openOn(sheet, 2));
    auto& v = dynamic_cast<V&>(*m);
    EXPECT_EQ(v.markedStage(), 2);
    for (int id : V::kStage2Texts) EXPECT_TRUE(v.visible(id)) << id;
    EXPECT_TRUE(v.visible(V::FinalValuation));
    EXPECT_TRUE(v.enabled(V::Synthesis));
    EXPECT_TRUE(v.visible(V::PpiText2));
    EXPECT_EQ(v.lists().text(40), QStringLiteral("PPI marcado"));
    // Unticking the box empties and hides its text; ticking shows it again.
    v.store(V::Ppi2, false);
    v.changed(V::Ppi2);
    EXPECT_FALSE(v.visible(V::PpiText2));
    EXPECT_EQ(v.lists().text(40), QString());
    v.store(V::Ppi2, true);
    v.changed(V::Ppi2);
    EXPECT_TRUE(v.visible(V::PpiText2));
  }
  // Form O closes after the second term: a later period comes only with later closing dates.
  Opening late = openOn(sheet, 2);
  late.period = 3;
  auto m = makeModel(DialogKind::ValoracionP, late);
  auto& v = dynamic_cast<V&>(*m);
  EXPECT_EQ(v.markedStage(), 0);
  EXPECT_EQ(v.shownStage(), 2);
  EXPECT_EQ(v.observationsPeriod(), 3);
  v.store(V::Stage, 1);
  v.changed(V::Stage);
  EXPECT_EQ(v.shownStage(), 1);
  EXPECT_EQ(v.observationsPeriod(), 1);
  for (int id : V::kStage1Texts) EXPECT_TRUE(v.visible(id)) << id;
  EXPECT_FALSE(v.enabled(V::Synthesis));
}

// e_1 "B" is read back as position 4, the scale's "B ". The values are only stored, with no
// changed() call, before the save writes e_1 as "MB" and control 105's text to rasgos_3.
TEST_F(ModelTest, ValoracionPHandsItsTextsAndValuationsToTheSave) {
  gradebook::Sheet sheet = one(u'P', QStringLiteral("T"), {{QStringLiteral("e_1"), QStringLiteral("B")}}, QStringLiteral("O"));
  auto m = makeModel(DialogKind::ValoracionP, openOn(sheet, 1));
  auto& v = dynamic_cast<ValuationModel&>(*m);
  EXPECT_FALSE(v.lists().ticked(20));
  EXPECT_EQ(v.lists().choice(1), 4);  // "B " read back from "B"
  v.store(105, QStringLiteral("Logró leer en voz alta"));
  v.store(ValuationModel::Valuation1, 3);  // "MB"
  EXPECT_TRUE(v.pressed(ValuationModel::Save));
  EXPECT_EQ(stored(QStringLiteral("primario"), QStringLiteral("concat(e_1,'|',rasgos_3)")),
            QStringLiteral("MB|Logró leer en voz alta"));
}

TEST_F(ModelTest, TerciarioLoadsMarksAndChecksWhatIsTyped) {
  gradebook::Sheet sheet = one(u'T', QStringLiteral("C"),
                               {{QStringLiteral("p1"), 7.0}, {QStringLiteral("p5"), 99.0}, {QStringLiteral("ief"), 10.0},
                                {QStringLiteral("fechaprob"), QDate(2026, 7, 1)}});
  TerciarioModel m(openOn(sheet, 2));
  m.start();
  // Marks load as two-character texts: p1 7.0 becomes " 7", p5 99.0 becomes "A ", and ief 10.0
  // becomes "10".
  EXPECT_EQ(m.lists().text(1), QStringLiteral(" 7"));
  EXPECT_EQ(m.lists().text(5), QStringLiteral("A "));
  EXPECT_EQ(m.lists().text(11), QStringLiteral("10"));
  EXPECT_EQ(m.lists().date(13), QDate(2026, 7, 1));
  EXPECT_EQ(m.lists().tertiary[0], 1) << "no attendance option stored: the first";
  EXPECT_EQ(m.lists().tertiary[1], 0) << "a blank condition is none of the six";
  EXPECT_EQ(m.value(TerciarioModel::Condition).toInt(), 6) << "shown as Coloquio";
  // At period 2 every mark from kFirstMark to kLastMark is enabled.
  for (int id = TerciarioModel::kFirstMark; id <= TerciarioModel::kLastMark; ++id) EXPECT_TRUE(m.enabled(id));
  EXPECT_FALSE(m.readOnly(TerciarioModel::FinalInstance));

  struct Typed {
    QString text;
    bool accepted;
  };
  // Accepted: the letters A, P (with its space) and N, "10", " 7", "0" and an empty entry.
  // Refused: "11", "07" with its leading zero, and "X".
  for (const Typed& t : {Typed{QStringLiteral("A"), true}, Typed{QStringLiteral("P "), true},
                         Typed{QStringLiteral("N"), true}, Typed{QStringLiteral("10"), true},
                         Typed{QStringLiteral(" 7"), true}, Typed{QStringLiteral("0"), true},
                         Typed{QString(), true}, Typed{QStringLiteral("11"), false},
                         Typed{QStringLiteral("07"), false}, Typed{QStringLiteral("X"), false}})
    EXPECT_EQ(m.accepts(101, t.text), t.accepted) << t.text;
  // An empty date mask is accepted, as is 10-08-2026, but 10-08-2025 is refused.
  EXPECT_TRUE(m.accepts(TerciarioModel::ApprovalDate, QStringLiteral("  -  -    ")));
  EXPECT_TRUE(m.accepts(TerciarioModel::ApprovalDate, QStringLiteral("10-08-2026")));
  EXPECT_FALSE(m.accepts(TerciarioModel::ApprovalDate, QStringLiteral("10-08-2025")));

  // School "0016" makes FinalInstance read only. This is checked right after construction, before
  // start().
  Opening o = openOn(sheet, 2);
  o.ctx.CODI_COLEGIO = QStringLiteral("0016");
  TerciarioModel school16(o);
  EXPECT_TRUE(school16.readOnly(TerciarioModel::FinalInstance));
}

// The stored "EGPASE" is shown as position 6. Typing "A" in 101 saves p1 as 99.00.
TEST_F(ModelTest, TerciarioKeepsAConditionTheTeacherDidNotChange) {
  gradebook::Sheet sheet = one(u'T', QStringLiteral("C"), {{QStringLiteral("condicion"), QStringLiteral("EGPASE")}});
  {
    TerciarioModel m(openOn(sheet, 1));
    m.start();
    EXPECT_EQ(m.value(TerciarioModel::Condition).toInt(), 6);
    m.store(101, QStringLiteral("A"));
    // Position 0 is handed over: the save is to keep the stored condition.
    EXPECT_EQ(m.lists().tertiary[1], 0);
    EXPECT_TRUE(m.pressed(TerciarioModel::Save));
    EXPECT_EQ(stored(QStringLiteral("terciari"), QStringLiteral("concat(p1,'|',condicion)")),
              QStringLiteral("99.00|EGPASE"));
    EXPECT_EQ(sheet.rows[0].text(grading::terciario::condicion), QStringLiteral("EGPASE"));
  }
  // Once a condition is chosen, it replaces the stored one: position 4 is saved as "NO REG".
  TerciarioModel m(openOn(sheet, 1));
  m.start();
  m.store(TerciarioModel::Condition, 4);
  EXPECT_TRUE(m.pressed(TerciarioModel::Save));
  EXPECT_EQ(stored(QStringLiteral("terciari"), QStringLiteral("condicion")), QStringLiteral("NO REG"));
}

}  // namespace
