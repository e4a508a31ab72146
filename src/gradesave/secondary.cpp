// Level M, every grading form but O: the copy into the area's subjects, the
// recomputation, the approval dates, the writes with their transcript rows
// and the stage flags.
#include <map>
#include <optional>

#include "gradesave/save.h"
#include "grading/absences.h"
#include "grading/averages.h"
#include "grading/texts.h"
#include "kit/db/server.h"

namespace gradesave::detail {

namespace {

using grading::GradeRow;
using grading::Hundredths;
using shell::Guarded;
using namespace grading::medio;

// The empty date texts the approval date is cleared to.
const QString kCleared = QStringLiteral("  -  -  ");
// The text written to the approval date when a form R letters row or an adults' module row has no
// final; the other kinds use kCleared instead.
const QString kNoDate = grading::kNoDate.toString();

// The four row kinds, read from the row's numolet text; every branch below chooses its fields by
// kind first and by grading form second.
enum class Kind { Numeric, Letters, Adults, AdultModules };

// Only the trimmed texts "L", "A" and "U" select a kind; any other text, an empty one included,
// counts as Numeric.
Kind kindOf(const GradeRow& r) {
  const QString k = r.text(numolet).trimmed();
  if (k == u"L") return Kind::Letters;
  if (k == u"A") return Kind::Adults;
  if (k == u"U") return Kind::AdultModules;
  return Kind::Numeric;
}

bool isAdult(Kind k) { return k == Kind::Adults || k == Kind::AdultModules; }
// A Numeric row whose area text starts with 'M' takes the module copy and the module column set,
// whatever the grading form.
bool isModule(const GradeRow& r) { return r.text(areaomodu).startsWith(u'M'); }
// An empty area text gives a space, so comparisons with 'C' need no separate empty check.
QChar areaType(const GradeRow& r) {
  const QString a = r.text(areaomodu);
  return a.isEmpty() ? QChar(u' ') : a.at(0);
}
bool hasArea(const GradeRow& r) { return !r.text(areaomodu).trimmed().isEmpty(); }

// Scales the stored hundredths by ten: 7.50, held as 750, becomes 7500, that is 75.00.
Hundredths times10(Hundredths v) { return Hundredths::raw(v.hundredths() * 10); }
Hundredths wholeOf(Hundredths v) { return grading::roundedMean(v, 1); }

// Writes the copy of one area subject's row of the edited student: the
// values of the dialog by its kind and grading form.
class Copy {
 public:
  // Holds references only, so the save and the row must outlive the copy; saveSecondary keeps each
  // copy to one loop pass.
  Copy(Save& s, GradeRow& r) : s_(s), L_(s.lists), r_(r) {}

  // Numeric non-module rows under forms other than R and D fill their first period here and then
  // all pass through commonNumeric for the later periods, the texts and the date.
  void values() {
    const Kind kind = kindOf(r_);
    const QChar form = s_.form();
    if (kind == Kind::Numeric && isModule(r_)) return module();
    if (kind == Kind::Numeric) {
      if (form == u'R') return formR();
      if (form == u'D') return formD();
      // Form B stores the first four slots scaled by ten, and its four texts carry the twenty
      // sub-grades of each bimester instead of the free texts of slots 21 and 22.
      if (form == u'B') {
        for (int k = 0; k < 4; ++k)
          r_.set(partials[0][size_t(k)], grading::gradeText2(times10(L_.number(k + 1))));
        const int texts[] = {rasgos_1, rasgos_2, rasgos_3, rasgos_1pe};
        for (int b = 0; b < 4; ++b) r_.set(texts[b], subGradeText(b));
      } else {
        for (int k = 0; k < 4; ++k) r_.set(partials[0][size_t(k)], grade(k + 1));
        r_.set(rasgos_1, trimmedSlot(L_, 21));
        r_.set(rasgos_2, trimmedSlot(L_, 22));
      }
      return commonNumeric();
    }
    if (kind == Kind::Letters) return form == u'R' ? lettersR() : letters();
    if (kind == Kind::Adults) return adults();
    return adultModules();
  }

  // Conduct and codes of the periods.
  void marks() {
    // Runs after values(). Form R returns because formR already wrote its conduct fields; under
    // form D, non-letters rows take the codes of choices 2 and 4 directly, and only where the code
    // list resolves them.
    const Kind kind = kindOf(r_);
    const QChar form = s_.form();
    // The adults' dialogs are the same whatever the grading form.
    if (isAdult(kind)) return conductOrCode(conduc_1, 2, 1);
    if (form == u'D') {
      if (kind == Kind::Letters) return;
      setFrom(L_.codeAt(L_.choice(2)), conduc_1);
      setFrom(L_.codeAt(L_.choice(4)), conduc_2);
      return;
    }
    if (form == u'R') return;
    conductOrCode(conduc_1, 2, 1);
    // Module rows have a single period of conduct.
    if (isModule(r_)) return;
    conductOrCode(conduc_2, 4, 3);
    conductOrCode(conduc_3, 6, 5);
  }

 private:
  QString grade(int slot) const { return grading::gradeText2(L_.number(slot)); }
  void setFrom(const std::optional<QString>& text, int element) {
    if (text) r_.set(element, *text);
  }
  void fromScale(int element, int slot) { setFrom(L_.scaleAt(L_.position(slot)), element); }
  // A code position above 1 that the code list resolves wins; positions 0 and 1, or an unresolved
  // code, fall back to the conduct scale at the other choice, and if that is absent too the
  // element keeps its text.
  void conductOrCode(int element, int codeChoice, int conductChoice) {
    const int code = L_.choice(codeChoice);
    if (code > 1 && L_.codeAt(code)) return r_.set(element, *L_.codeAt(code));
    setFrom(L_.scaleAt(L_.choice(conductChoice)), element);
  }
  // Reads twenty sub-grades per bimester from one flat vector: bimester 2 uses indices 40 to 59.
  // An index past the vector's end yields a default value, so a short vector still gives twenty
  // space-separated fields.
  QString subGradeText(int bimester) const {
    QString text;
    for (int k = 0; k < 20; ++k) {
      const size_t n = size_t(bimester * 20 + k);
      const Hundredths v = n < L_.subGrades.size() ? L_.subGrades[n] : Hundredths();
      text += grading::fixedText(v, 3, 1, u"0.0") + u' ';
    }
    return text;
  }

  // Fills the second and third periods from slots 7 to 12 and 13 to 18, with slots 19 and 20 as
  // their extra values, then the form's texts and the date of slot 24; type C components get a
  // cleared date here, which componentDates rebuilds later.
  void commonNumeric() {
    const QChar form = s_.form();
    r_.set(e1_5, grade(5));
    r_.set(e1_6, grade(6));
    r_.set(eo_c, L_.number(19));
    for (int k = 0; k < 6; ++k) r_.set(partials[1][size_t(k)], grade(7 + k));
    r_.set(eo_c2, L_.number(20));
    for (int k = 0; k < 6; ++k) r_.set(partials[2][size_t(k)], grade(13 + k));
    // Under form E the final of slot 25 is stored rounded when CPZ is set, otherwise only when it
    // passes; a failing final leaves the stored one as it was.
    if (form == u'E') {
      r_.set(rasgos_3, trimmedSlot(L_, 23));
      const Hundredths final = L_.number(25);
      if (s_.ctx.CPZ)
        r_.set(finalValue, wholeOf(final));
      else if (grading::passes(final, s_.ctx))
        r_.set(finalValue, final);
      r_.set(rasgos_1pe, L_.text(28));
      r_.set(rasgos_2pe, L_.text(29));
    } else if (form != u'B') {
      r_.set(rasgos_3, trimmedSlot(L_, 23));
    }
    r_.set(fechaexa, areaType(r_) == u'C' ? kCleared : grading::dateText(L_.date(24)));
  }

  // Form R has six grades per period, and its ten extra grades in slots 19 to 28 go to the
  // consecutive elements starting at e_1.
  void formR() {
    for (int k = 0; k < 6; ++k) r_.set(partials[0][size_t(k)], grade(1 + k));
    // The instance dialog offers the codes as well; a code chosen or loaded
    // there is kept rather than replaced by the conduct mark.
    conductOrCode(conduc_1, 2, 1);
    for (int k = 0; k < 6; ++k) r_.set(partials[1][size_t(k)], grade(7 + k));
    conductOrCode(conduc_2, 4, 3);
    for (int k = 0; k < 6; ++k) r_.set(partials[2][size_t(k)], grade(13 + k));
    for (int k = 0; k < 10; ++k) r_.set(e_1 + k, grade(19 + k));
    finalAndDate();
  }

  // Form D reads positions rather than numbers: position 1 stores kNoGrade2, position 12
  // kFormDNoGrade, any other its scale text, or nothing when the scale has none. Only five grades
  // of two periods are copied.
  void formD() {
    auto choice = [&](int element, int slot) {
      const int p = L_.position(slot);
      if (p == 1) return r_.set(element, grading::kNoGrade2.toString());
      if (p == 12) return r_.set(element, grading::kFormDNoGrade.toString());
      setFrom(L_.scaleAt(p), element);
    };
    for (int k = 0; k < 5; ++k) choice(partials[0][size_t(k)], 1 + k);
    for (int k = 0; k < 5; ++k) choice(partials[1][size_t(k)], 7 + k);
    for (int k = 0; k < 10; ++k) choice(e_1 + k, 19 + k);
    finalAndDate();
  }

  // Shared by forms R and D: the final of slot 29 goes in both as text and as value, the date from
  // slot 31.
  void finalAndDate() {
    r_.set(finalText, grading::gradeText5(L_.number(29)));
    r_.set(finalValue, L_.number(29));
    r_.set(fechaexa, grading::dateText(L_.date(31)));
  }

  // The approval date is written only when the module grade of slot 10 is above zero; otherwise it
  // is cleared.
  void module() {
    for (int k = 0; k < 6; ++k) r_.set(partials[0][size_t(k)], grade(1 + k));
    for (int k = 0; k < 3; ++k) r_.set(partials[1][size_t(k)], grade(7 + k));
    r_.set(notamodu, L_.number(10));
    r_.set(rasgos_1, trimmedSlot(L_, 21));
    r_.set(fechaexa, L_.number(10) > Hundredths() ? grading::dateText(L_.date(24)) : kCleared);
  }

  // The final comes from choice 3 into pf and both final fields, skipped when the scale has no
  // entry; the date is the level's final date whenever pf holds a grade.
  void lettersR() {
    using namespace grading::letras;
    setFrom(L_.scaleAt(L_.choice(1)), l1_1);
    setFrom(L_.scaleAt(L_.choice(2)), l3_1);
    for (int k = 0; k < 4; ++k) setFrom(L_.scaleAt(L_.choice(4 + k)), grading::letras::e_7 + k);
    if (const auto final = L_.scaleAt(L_.choice(3))) {
      r_.set(pf, *final);
      r_.set(finalText, *final);
      r_.set(finalValue, *final);
    }
    r_.set(fechaexa, isNone(r_.text(pf)) ? kNoDate : grading::dateText(s_.level.final));
  }

  // Thirteen scale positions fill three periods of three letters plus a period letter each, then
  // pf; the date of slot 24 is kept only when pf holds a grade.
  void letters() {
    using namespace grading::letras;
    fromScale(l1_1, 1);
    fromScale(l1_2, 2);
    fromScale(l1_3, 3);
    fromScale(pl_1, 4);
    r_.set(rasgos_1, trimmedSlot(L_, 21));
    fromScale(l2_1, 5);
    fromScale(l2_2, 6);
    fromScale(l2_3, 7);
    fromScale(pl_2, 8);
    r_.set(rasgos_2, trimmedSlot(L_, 22));
    fromScale(l3_1, 9);
    fromScale(l3_2, 10);
    fromScale(l3_3, 11);
    fromScale(pl_3, 12);
    fromScale(pf, 13);
    r_.set(rasgos_3, trimmedSlot(L_, 23));
    r_.set(fechaexa, isNone(r_.text(pf)) ? kCleared : grading::dateText(L_.date(24)));
  }

  // A blank slot text is stored as kNoGrade2, so no field stays empty; the nine grades come from
  // slots 1 to 9, the eight recoveries from slots 11 to 18, and slot 10 feeds pf.
  void adults() {
    using namespace grading::letras;
    auto mark = [&](int element, int slot) {
      const QString t = L_.text(slot);
      r_.set(element, t.trimmed().isEmpty() ? grading::kNoGrade2.toString() : t);
    };
    const int grades[] = {l1_1, l1_2, l1_3, l2_1, l2_2, l2_3, l3_1, l3_2, l3_3};
    for (int k = 0; k < 9; ++k) mark(grades[k], 1 + k);
    const int recoveries[] = {r1, r2, r3, r4, r5, r6, r7, r8};
    for (int k = 0; k < 8; ++k) mark(recoveries[k], 11 + k);
    r_.set(pf, grading::gradeText5(L_.number(10)));
    r_.set(rasgos_1, trimmedSlot(L_, 21));
    r_.set(fechaexa, grading::passes(L_.number(10), s_.ctx) ? grading::dateText(L_.date(24)) : kCleared);
  }

  // Module m uses slot 1+3m for its result position, the next slot for its grade and the one after
  // for its date, so module 3 reads slots 10, 11 and 12. Grades and dates are packed into
  // fixed-width texts, a missing date giving ten blanks; the final and its date come from slots 13
  // and 14.
  void adultModules() {
    using namespace grading::letras;
    const int results[] = {l1_1, l1_2, l1_3, r1};
    QString grades, dates;
    for (int m = 0; m < 4; ++m) {
      const int slot = 1 + 3 * m;
      // A position of zero leaves the result element as it was.
      if (L_.position(slot) > 0) setFrom(L_.scaleAt(L_.position(slot)), results[m]);
      grades += grading::fixedText(L_.number(slot + 1), 5, 2, u"     ");
      const QDate d = L_.date(slot + 2);
      dates += d.isValid() ? grading::dateText(d) : QString(10, u' ');
    }
    r_.set(rasgos_1pe, grades);
    r_.set(rasgos_2pe, dates);
    const bool passed = grading::passes(L_.number(13), s_.ctx);
    // A failing final stores kNoGrade5 and, below, the kNoDate text instead of a date.
    r_.set(pf, passed ? grading::gradeText5(L_.number(13)) : grading::kNoGrade5.toString());
    r_.set(fechaexa, passed ? grading::dateText(L_.date(14)) : kNoDate);
  }

  Save& s_;
  WorkingLists& L_;
  GradeRow& r_;
};

// Whether an adults' row keeps its final in `definitiva`: its annual average
// passes and is not 98. Otherwise 0 is stored.
bool adultFinalStored(const Save& s, const GradeRow& r) {
  // Even a passing pf of 98 is excluded.
  const Hundredths annual = grading::valueOf(r.text(grading::letras::pf));
  return grading::passes(annual, s.ctx) && annual != Hundredths::whole(98);
}

// The final of an adults' row: a code of the grading forms A and U, or its
// annual average when it passes. Its text is the one the row shows when it
// is read again: the final as it is stored.
void adultFinal(const Save& s, GradeRow& r, bool codes) {
  // With codes, an exact situation code in conduc_1 sets the final from its finalFormsAU value;
  // otherwise pf is taken when it is non-zero and passes, and zero otherwise.
  Hundredths final;
  if (const grading::SituationCode* c = codes ? exactCode(r.text(conduc_1)) : nullptr) {
    final = Hundredths::whole(c->finalFormsAU);
  } else {
    const Hundredths v = grading::valueOf(r.text(grading::letras::pf));
    final = !v.isZero() && grading::passes(v, s.ctx) ? v : Hundredths();
  }
  r.set(finalValue, final);
  // Text and value can differ: a row whose pf fails or is 98 gets the text of a zero final even
  // when a code gave it a value.
  r.set(finalText, grading::storedFinalText(adultFinalStored(s, r) ? final : Hundredths(), r.text(numolet)));
}

// An invalid reference date never counts as later; an invalid date against a valid reference
// always counts as earlier, so a missing approval date is replaced.
bool earlier(const QString& date, const QString& than) {
  const QDate a = grading::dateFromText(date), b = grading::dateFromText(than);
  if (!b.isValid()) return false;
  return !a.isValid() || a < b;
}

// The area lists are built per student, so a classmate's components never
// count in a student's area.
std::map<QString, grading::AreaList> areaListsByStudent(const grading::GradeRows& rows) {
  // Only level-M rows with a non-empty area text enter; a student with none has no entry, and
  // recompute then passes an empty list.
  std::map<QString, grading::AreaList> lists;
  for (const GradeRow& r : rows)
    if (grading::isMedio(r.layout()) && hasArea(r))
      lists[r.student()].append(grading::MedioValues::fromRow(r));
  return lists;
}

// `absences`: the counter of grading form E without learning outcomes, its
// students' absences already read; none otherwise.
void recompute(Save& s, grading::AbsenceCounter* absences) {
  const QChar form = s.form();
  const auto areas = areaListsByStudent(s.rows);
  const grading::AreaList none;
  grading::AbsenceSource counted;
  // Without a counter the source stays default-constructed and is passed to FUNPROME as it is.
  if (absences) counted = [absences](const QString& student) { return (*absences)(student); };

  for (GradeRow& r : s.rows) {
    const Kind kind = kindOf(r);
    // Letters rows skip the computation: their final text is pf and their value the fixed 99.
    if (kind == Kind::Letters) {
      r.set(finalText, r.text(grading::letras::pf));
      r.set(finalValue, Hundredths::whole(99));
      continue;
    }
    if (isAdult(kind)) {
      // Situation codes decide the adults' final only under forms A and U.
      adultFinal(s, r, form == u'A' || form == u'U');
      continue;
    }
    const auto it = areas.find(r.student());
    const grading::Funprome res =
        grading::FUNPROME(s.ctx, s.modality, form, grading::MedioValues::fromRow(r),
                          it == areas.end() ? none : it->second, s.level, r.student(), counted);
    // A zero final, or one of 98, clears the approval date before the result is applied.
    if (res.final.isZero() || res.final == Hundredths::whole(98)) r.set(fechaexa, kCleared);
    // The change mark decides which rows are written later: form E marks rows whose final moved,
    // form B marks every row, the other forms mark area rows whose period texts moved, the third
    // only under form T.
    if (form == u'E' && r.value(finalValue) != res.final) r.setChanged(true);
    if (form == u'B') r.setChanged(true);
    if (form != u'E' && form != u'B' && res.isArea() &&
        (res.periodText[0] != r.text(periodText1) || res.periodText[1] != r.text(periodText2) ||
         (form == u'T' && res.periodText[2] != r.text(periodText3))))
      r.setChanged(true);
    // An area result may carry a later date than the row's; the row's date only moves forward,
    // never back.
    if (res.isArea() && earlier(r.text(fechaexa), res.areaDate)) {
      r.set(fechaexa, res.areaDate);
      r.setChanged(true);
    }
    // Applied last, because the comparisons above read the row's values from before the result.
    grading::applyFunprome(r, res);
  }
}

// Type C components share one approval date, per student: the latest of
// theirs once every one has a final.
void componentDates(Save& s) {
  std::map<QString, std::vector<GradeRow*>> byStudent;
  for (GradeRow& r : s.rows)
    if (grading::isMedio(r.layout()) && areaType(r) == u'C') byStudent[r.student()].push_back(&r);
  // Components dated in March and May, both with non-zero finals, all get the May date; if any
  // final is zero every one of them is cleared.
  for (auto& [student, rows] : byStudent) {
    QDate latest;
    bool all = true;
    for (const GradeRow* r : rows) {
      all = all && !r->value(finalValue).isZero();
      const QDate d = grading::dateFromText(r->text(fechaexa));
      if (d.isValid() && (!latest.isValid() || d > latest)) latest = d;
    }
    for (GradeRow* r : rows) r->set(fechaexa, all ? grading::dateText(latest) : kCleared);
  }
}

// The latest date of the student's rows in an area.
QDate latestDate(const Save& s, const GradeRow& r, const QStringList& area) {
  // Starts from the row's own date, so with no other dated rows in the area it returns that date,
  // or an invalid one when none is valid.
  QDate latest = grading::dateFromText(r.text(fechaexa));
  for (const GradeRow& o : s.rows) {
    if (o.student() != r.student() || !area.contains(o.subject())) continue;
    const QDate d = grading::dateFromText(o.text(fechaexa));
    if (d.isValid() && (!latest.isValid() || d > latest)) latest = d;
  }
  return latest;
}

// Letters rows take the level's final date when pf holds a grade and otherwise keep theirs. Rows
// with a libfolcol text keep their date. When keepsNumbers holds a failing final clears it;
// otherwise finals above zero up to 10 and the whole values listed get the latest area date, so 7
// or 93 are dated while 0, 11 or 98 are cleared.
void approvalDate(const Save& s, GradeRow& r, const QDate& latest) {
  if (kindOf(r) == Kind::Letters) {
    if (!isNone(r.text(grading::letras::pf))) r.set(fechaexa, grading::dateText(s.level.final));
    return;
  }
  if (!r.text(libfolcol).trimmed().isEmpty()) return;
  const Hundredths f = r.value(finalValue);
  if (keepsNumbers(s) && !grading::passes(f, s.ctx)) {
    r.set(fechaexa, kCleared);
    return;
  }
  auto is = [&](int n) { return f == Hundredths::whole(n); };
  const bool dated = f > Hundredths() && (f <= Hundredths::whole(10) || is(99) || is(93) || is(91) || is(90));
  r.set(fechaexa, dated ? grading::dateText(latest) : kCleared);
}

// Builds the column set a row writes, by kind and form; it is also run on the loaded rows to name
// the locked columns and to diff the changed ones, so both uses see the same columns.
Columns columnsFor(const Save& s, const GradeRow& r, const QDate& latest) {
  const Kind kind = kindOf(r);
  const QChar form = s.form();
  Columns c;
  auto number = [&](const QString& column, int element) { c.number(column, r.value(element)); };
  auto text = [&](const QString& column, int element) { c.text(column, r.text(element)); };
  auto trimmed = [&](const QString& column, int element) { c.text(column, r.text(element).trimmed()); };
  // Period p and grade k map to column "E{p+1}_{k+1}": period(1, 3) writes E2_1 to E2_3.
  auto period = [&](int p, int count) {
    for (int k = 0; k < count; ++k)
      number(QStringLiteral("E%1_%2").arg(p + 1).arg(k + 1), partials[size_t(p)][size_t(k)]);
  };
  // Every branch but the last writes the row's own fechaexa; the latest parameter is used only in
  // the letters and adults' branch.
  const QDate date = grading::dateFromText(r.text(fechaexa));

  if (kind == Kind::Numeric && isModule(r)) {
    period(0, 6);
    period(1, 3);
    text(QStringLiteral("CONDUC_1"), conduc_1);
    number(QStringLiteral("DEFINITIVA"), finalValue);
    text(QStringLiteral("RASGOS_1"), rasgos_1);
    c.date(QStringLiteral("FECHAEXA"), date);
    number(QStringLiteral("NOTAMODU"), notamodu);
  } else if (kind == Kind::Numeric && form == u'D') {
    // Form D grades go back through storedFromText2 with its flag set, so the texts form D stored
    // are written as numbers.
    auto stored = [&](const QString& column, int element) {
      c.number(column, grading::storedFromText2(r.text(element), true));
    };
    for (int k = 0; k < 5; ++k) stored(QStringLiteral("E1_%1").arg(k + 1), partials[0][size_t(k)]);
    text(QStringLiteral("CONDUC_1"), conduc_1);
    for (int k = 0; k < 5; ++k) stored(QStringLiteral("E2_%1").arg(k + 1), partials[1][size_t(k)]);
    text(QStringLiteral("CONDUC_2"), conduc_2);
    number(QStringLiteral("DEFINITIVA"), finalValue);
    c.date(QStringLiteral("FECHAEXA"), date);
    for (int k = 0; k < 10; ++k) stored(QStringLiteral("e_%1").arg(k + 1), e_1 + k);
  } else if (kind == Kind::Numeric && form == u'R') {
    period(0, 6);
    text(QStringLiteral("CONDUC_1"), conduc_1);
    period(1, 6);
    text(QStringLiteral("CONDUC_2"), conduc_2);
    period(2, 6);
    number(QStringLiteral("DEFINITIVA"), finalValue);
    trimmed(QStringLiteral("RASGOS_1"), rasgos_1);
    trimmed(QStringLiteral("RASGOS_2"), rasgos_2);
    c.date(QStringLiteral("FECHAEXA"), date);
    for (int k = 0; k < 10; ++k) number(QStringLiteral("e_%1").arg(k + 1), e_1 + k);
  } else if (kind == Kind::Numeric) {
    period(0, 6);
    text(QStringLiteral("CONDUC_1"), conduc_1);
    number(QStringLiteral("EO_C"), eo_c);
    period(1, 6);
    text(QStringLiteral("CONDUC_2"), conduc_2);
    number(QStringLiteral("EO_C2"), eo_c2);
    period(2, 6);
    text(QStringLiteral("CONDUC_3"), conduc_3);
    number(QStringLiteral("DEFINITIVA"), finalValue);
    trimmed(QStringLiteral("RASGOS_1"), rasgos_1);
    trimmed(QStringLiteral("RASGOS_2"), rasgos_2);
    trimmed(QStringLiteral("RASGOS_3"), rasgos_3);
    trimmed(QStringLiteral("RASGOS_1pe"), rasgos_1pe);
    trimmed(QStringLiteral("RASGOS_2pe"), rasgos_2pe);
    trimmed(QStringLiteral("RASGOS_3pe"), rasgos_3pe);
    c.date(QStringLiteral("FECHAEXA"), date);
    number(QStringLiteral("NOTAMODU"), notamodu);
    trimmed(QStringLiteral("rasgos_4"), rasgos_4);
    trimmed(QStringLiteral("rasgos_5"), rasgos_5);
    trimmed(QStringLiteral("rasgos_4pe"), rasgos_4pe);
    trimmed(QStringLiteral("rasgos_5pe"), rasgos_5pe);
    c.flag(QStringLiteral("ppi_1"), r.flag(ppi_1));
    trimmed(QStringLiteral("ppi_texto_1"), ppi_texto_1);
    c.flag(QStringLiteral("ppi_2"), r.flag(ppi_2));
    trimmed(QStringLiteral("ppi_texto_2"), ppi_texto_2);
    trimmed(QStringLiteral("sintesis"), sintesis);
  } else if (kind == Kind::Letters && form == u'R') {
    using namespace grading::letras;
    text(QStringLiteral("L1_1"), l1_1);
    // These four columns store the integer that CICLA gives for the letter text under
    // grading::reverse, not the letters themselves.
    c.number(QStringLiteral("e_7"),
             qlonglong(grading::CICLA(r.text(grading::letras::e_7), grading::reverse)));
    c.number(QStringLiteral("e_8"),
             qlonglong(grading::CICLA(r.text(grading::letras::e_8), grading::reverse)));
    text(QStringLiteral("L3_1"), l3_1);
    c.number(QStringLiteral("e_9"),
             qlonglong(grading::CICLA(r.text(grading::letras::e_9), grading::reverse)));
    c.number(QStringLiteral("e_10"),
             qlonglong(grading::CICLA(r.text(grading::letras::e_10), grading::reverse)));
    text(QStringLiteral("PF"), pf);
    c.date(QStringLiteral("FECHAEXA"), date);
  } else {
    // Letters under the other forms, and the adults' kinds under every form:
    // their dialogs are the same whatever the course's grading form.
    using namespace grading::letras;
    text(QStringLiteral("L1_1"), l1_1);
    text(QStringLiteral("L1_2"), l1_2);
    text(QStringLiteral("L1_3"), l1_3);
    text(QStringLiteral("PL_1"), pl_1);
    text(QStringLiteral("CONDUC_1"), conduc_1);
    text(QStringLiteral("L2_1"), l2_1);
    text(QStringLiteral("L2_2"), l2_2);
    text(QStringLiteral("L2_3"), l2_3);
    text(QStringLiteral("PL_2"), pl_2);
    text(QStringLiteral("CONDUC_2"), conduc_2);
    text(QStringLiteral("L3_1"), l3_1);
    text(QStringLiteral("L3_2"), l3_2);
    text(QStringLiteral("L3_3"), l3_3);
    text(QStringLiteral("PL_3"), pl_3);
    text(QStringLiteral("CONDUC_3"), conduc_3);
    text(QStringLiteral("PF"), pf);
    text(QStringLiteral("RASGOS_1"), rasgos_1);
    text(QStringLiteral("RASGOS_2"), rasgos_2);
    text(QStringLiteral("RASGOS_3"), rasgos_3);
    if (kind == Kind::Adults) {
      const int recoveries[] = {r1, r2, r3, r4, r5, r6, r7, r8};
      for (int k = 0; k < 8; ++k) text(QStringLiteral("R%1").arg(k + 1), recoveries[k]);
    }
    if (kind == Kind::AdultModules) {
      text(QStringLiteral("rasgos_1pe"), rasgos_1pe);
      text(QStringLiteral("rasgos_2pe"), rasgos_2pe);
    }
    // Letters rows also land here and always write a zero final and no date; adults' rows write
    // their final and the area's latest date only when adultFinalStored holds.
    const bool dated = isAdult(kind) && adultFinalStored(s, r);
    c.number(QStringLiteral("DEFINITIVA"), dated ? r.value(finalValue) : Hundredths());
    c.date(QStringLiteral("FECHAEXA"), dated ? latest : QDate());
  }
  // Added to every set; saveSecondary drops it from the locked columns.
  c.text(QStringLiteral("USUARIO_Q"), s.teacher);
  return c;
}

// The stages of the edited row that have content and whose flag the
// student row does not have yet.
Columns stageFlags(const Save& s, const GradeRow& r) {
  // A stage has content when, for numeric rows, a partial is non-zero or that period's conduct
  // holds an exact code; for letters, any of its texts holds a grade; the adults' kinds fill only
  // the first stage, from any of their grades.
  const Kind kind = kindOf(r);
  auto anyText = [&](std::initializer_list<int> elements) {
    for (int e : elements)
      if (!isNone(r.text(e))) return true;
    return false;
  };
  // Form D rows are recognised by layout so storedFromText2 reads their texts the way form D
  // stored them.
  const bool formD = r.layout() == grading::Layout::MedioD;
  auto graded = [&](int p) {
    for (int e : partials[size_t(p)])
      if (!grading::storedFromText2(r.text(e), formD).isZero()) return true;
    return exactCode(r.text(conduct[size_t(p)])) != nullptr;
  };
  std::array<bool, 3> content{};
  if (kind == Kind::Numeric) {
    content = {graded(0), graded(1), graded(2)};
  } else if (kind == Kind::Letters) {
    using namespace grading::letras;
    content = {anyText({l1_1, l1_2, l1_3, pl_1}), anyText({l2_1, l2_2, l2_3, pl_2}),
               anyText({l3_1, l3_2, l3_3, pl_3, pf})};
  } else {
    using namespace grading::letras;
    content[0] =
        anyText({l1_1, l1_2, l1_3, l2_1, l2_2, l2_3, l3_1, l3_2, l3_3, pf, r1, r2, r3, r4, r5, r6, r7, r8});
  }
  Columns c;
  for (int k = 0; k < 3; ++k) {
    const QString column = QStringLiteral("etapa_%1").arg(k + 1);
    // Flags are only set, never cleared, and only those the student row lacks, so a stage already
    // flagged costs no write.
    if (content[size_t(k)] && !s.student.value(column).toBool()) c.flag(column.toUpper(), true);
  }
  return c;
}

// One changed row: what it writes into its student's rows of its area.
struct Pending {
  // Index into s.rows.
  int row;
  QStringList area;
  Columns columns;
};

// A grade-table row found for a student and subject.
struct Target {
  // Zero until a row is found.
  qlonglong id = 0;
  QString curso;
  int year = 0;
};

struct Transcript {
  QString student, curso, materia;
  qlonglong medio;
  Hundredths exam;
  QString examText, dateText;
};

// The first `anali_no` row of each student, plan and subject the save may
// keep in step, read in the save's first exchange.
QString transcriptsSql(const Save& s, const QStringList& students, const QStringList& plans,
                       const QStringList& subjects) {
  // Rows come ordered by sql_rowid, so writeTranscripts, keeping the first row per key, takes the
  // lowest one.
  return u"SELECT codigo,curso,materia,sql_rowid FROM anali_no WHERE colegio=" + kit::db::sqlLiteral(s.school()) +
         u" and codigo IN (" + inList(students) + u") and curso IN (" + inList(plans) + u") and materia IN (" +
         inList(subjects) + u") ORDER BY sql_rowid";
}

// The transcript rows kept in step: the open ones and the `proceso` marks
// are written as updates; the regular ones are returned as the statements
// that set them (written as they are: the blanks of the numbers field are
// its layout), to travel with the save's last reads.
bool writeTranscripts(Save& s, kit::db::Query& read, const std::vector<Transcript>& transcripts,
                      QStringList* statements) {
  // With no transcripts nothing is read and the statements list stays untouched.
  if (transcripts.empty()) return true;
  using kit::db::sqlLiteral;
  std::map<QString, qlonglong> first;
  // emplace keeps an existing key, so with the query's ascending order the first row per student,
  // plan and subject wins.
  for (read.first(); !read.eof(); read.next()) {
    const QString key = read.value(QStringLiteral("codigo")).toString() + u'|' +
                        read.value(QStringLiteral("curso")).trimmed() + u'|' +
                        read.value(QStringLiteral("materia")).toString();
    first.emplace(key, read.value(QStringLiteral("sql_rowid")).toLongLong());
  }

  // Per transcript row the last decision counts: "REG." with its date and
  // grade, or open (underscores).
  struct Decision {
    qlonglong id;
    bool regular;
    QString fecha, numeros;
  };
  std::vector<Decision> decisions;
  RowWrites process(QStringLiteral("medio"));
  for (const Transcript& t : transcripts) {
    const auto it = first.find(t.student + u'|' + t.curso.trimmed() + u'|' + t.materia);
    // A transcript with no matching row is skipped entirely, its PROCESO flag included.
    if (it == first.end()) continue;
    const bool regular = grading::passes(t.exam, s.ctx);
    // fecha keeps characters 0 to 5 and 8 to 9 of the date text, so "ABCDEFGHIJ" becomes
    // "ABCDEFIJ"; numeros pads the exam text with two spaces before and three after.
    Decision d{it->second, regular, t.dateText.mid(0, 6) + t.dateText.mid(8, 2),
               QStringLiteral("  ") + t.examText + QStringLiteral("   ")};
    auto old =
        std::find_if(decisions.begin(), decisions.end(), [&](const Decision& o) { return o.id == d.id; });
    // A later transcript for the same row replaces the earlier decision, so the last one counts.
    if (old != decisions.end())
      *old = d;
    else
      decisions.push_back(d);
    // PROCESO is queued for the grade row of every matched transcript, even when its decision is
    // later replaced.
    process.add(t.medio, Columns().flag(QStringLiteral("PROCESO"), regular));
  }
  RowWrites open(QStringLiteral("anali_no"));
  std::map<std::pair<QString, QString>, std::vector<qlonglong>> regular;
  std::vector<std::pair<QString, QString>> order;
  for (const Decision& d : decisions) {
    if (!d.regular) {
      open.add(d.id, Columns()
                         .text(QStringLiteral("CONDICION"), QStringLiteral("______"))
                         .text(QStringLiteral("FECHA"), QStringLiteral("________"))
                         .text(QStringLiteral("NUMEROS"), QStringLiteral("__________")));
      continue;
    }
    // Regular rows sharing date and numbers text go into one statement, in the order their key
    // first appeared: three rows with two distinct keys give two UPDATEs.
    const auto key = std::make_pair(d.fecha, d.numeros);
    if (!regular.count(key)) order.push_back(key);
    regular[key].push_back(d.id);
  }
  for (const auto& key : order)
    *statements << u"UPDATE anali_no SET condicion='REG.',fecha=" + sqlLiteral(key.first, kit::db::SqlType::Memo) +
                       u",numeros=" + sqlLiteral(key.second, kit::db::SqlType::Memo) + u" WHERE " +
                       rowIdCondition(regular[key]);
  // The regular statements are not run here; they go back to the caller for its last reads.
  return open.send(s.db) && process.send(s.db);
}

}  // namespace

Guarded saveSecondary(Save& s) {
  const QChar form = s.form();
  GradeRow& edited = s.row();
  const QString student = edited.student();
  // The plan followed by the division text, matched exactly against curso in the read below.
  const QString course = edited.plan() + edited.text(grading::element::division);
  const QStringList editedArea = s.areaOf(edited);

  // What the recomputation can change is known only after it, and it needs
  // the absences read first: the first exchange locks every row of the sheet
  // (the columns its kind writes) and reads, for every student and area
  // subject of the sheet, the rows the writes go to and the transcript rows.
  shell::RowGuard lock(QStringLiteral("medio"));
  // Every loaded row of the sheet is locked, not only the edited student's, because the
  // recomputation may change any of them.
  QStringList students, plans, subjects;
  for (int i = 0; i < int(s.rows.size()); ++i) {
    const GradeRow& r = s.loadedRow(i);
    if (!students.contains(r.student())) students << r.student();
    if (!plans.contains(r.plan())) plans << r.plan();
    for (const QString& subject : s.areaOf(r))
      if (!subjects.contains(subject)) subjects << subject;
    // The lock uses the loaded row's own columns, built from its stored date, without USUARIO_Q,
    // which every save rewrites.
    QStringList columns = columnsFor(s, r, grading::dateFromText(r.text(fechaexa))).names();
    columns.removeAll(QStringLiteral("USUARIO_Q"));
    lock.add(r.rowId(), columns);
  }
  const QString year = QString::number(s.year);
  // Earlier years' rows count only when regular. read[0] holds this query, read[1] the transcript
  // rows, and the absence prefetch starts at index 2.
  QStringList reads{u"SELECT sql_rowid,codigo,materia,curso,c_lectivo FROM medio WHERE colegio=" +
                        kit::db::sqlLiteral(s.school()) + u" and curso=" + kit::db::sqlLiteral(course) +
                        u" and codigo IN (" + inList(students) + u") and materia IN (" + inList(subjects) +
                        u") and (c_lectivo=" + year + u" or c_lectivo<" + year +
                        u" and condicion='REG.') ORDER BY codigo,materia",
                    transcriptsSql(s, students, plans, subjects)};
  std::optional<grading::AbsenceCounter> absences;
  // Absences are read only under form E without CPZ, the case in which recompute receives a
  // counter.
  if (form == u'E' && !s.ctx.CPZ) {
    absences.emplace(s.db, s.ctx, s.level);
    reads << absences->prefetchStatements(students);
  }
  std::vector<std::unique_ptr<kit::db::Query>> read;
  // Any outcome but Saved from the first exchange ends the save before a row is touched.
  if (const Guarded g = s.firstExchange(lock, reads, &read); g != Guarded::Saved) return g;
  if (absences) absences->takePrefetch(read, 2);

  // The edited row is always marked, so it is written even when the recomputation leaves it as it
  // was.
  edited.setChanged(true);
  // For each subject of the edited area only the first row of that student and subject is filled.
  for (const QString& subject : editedArea) {
    for (GradeRow& r : s.rows) {
      if (r.student() != student || r.subject() != subject) continue;
      Copy copy(s, r);
      copy.values();
      copy.marks();
      break;
    }
  }
  // Forms R and D skip FUNPROME; only the adults' finals are rebuilt, without codes.
  if (form != u'R' && form != u'D') {
    recompute(s, absences ? &*absences : nullptr);
  } else {
    // The adults' kinds get their real final under every grading form.
    for (GradeRow& r : s.rows)
      if (isAdult(kindOf(r))) adultFinal(s, r, false);
  }
  // Runs after the recomputation so the component dates rest on the new finals.
  componentDates(s);

  std::vector<Pending> pending;
  Columns flags;
  for (int i = 0; i < int(s.rows.size()); ++i) {
    GradeRow& r = s.rows[size_t(i)];
    if (r.changed()) {
      const QStringList area = s.areaOf(r);
      // Taken before approvalDate changes this row, from the area rows as they stand after the
      // recomputation and the component dates.
      const QDate latest = latestDate(s, r, area);
      approvalDate(s, r, latest);
      Columns columns = columnsFor(s, r, latest);
      // What the teacher typed is written whole; any other row only where
      // this save changed it, so a colleague's later edits stay.
      const bool typed = r.student() == student && editedArea.contains(r.subject());
      if (!typed) {
        const GradeRow& before = s.loadedRow(i);
        // For rows the teacher did not type, changedFrom keeps only the columns that differ from
        // what the loaded row would have written.
        columns = s.changedFrom(r.rowId(), columns, columnsFor(s, before, grading::dateFromText(before.text(fechaexa))));
      }
      r.setChanged(false);
      if (!columns.isEmpty()) pending.push_back({i, area, columns});
    }
    // Stage flags come from the edited row after its approval date is set, whether or not it
    // changed.
    if (i == s.edited) flags = stageFlags(s, r);
  }

  // This year's row when the student has one, else the first earlier regular row.
  std::map<QString, Target> targets;
  kit::db::Query& found = *read[0];
  // Keys arrive in codigo, materia order; the first row per key is kept unless a later one is from
  // this year and the kept one is not.
  for (found.first(); !found.eof(); found.next()) {
    const QString key = found.value(QStringLiteral("codigo")).toString() + u'|' +
                        found.value(QStringLiteral("materia")).toString();
    Target t{found.value(QStringLiteral("sql_rowid")).toLongLong(), found.value(QStringLiteral("curso")).toString(),
             found.value(QStringLiteral("c_lectivo")).toInt()};
    auto it = targets.find(key);
    if (it == targets.end())
      targets.emplace(key, t);
    else if (it->second.year != s.year && t.year == s.year)
      it->second = t;
  }
  RowWrites writes(QStringLiteral("medio"));
  std::vector<Transcript> transcripts;
  for (const Pending& p : pending) {
    const GradeRow& r = s.rows[size_t(p.row)];
    for (const QString& subject : p.area) {
      const auto it = targets.find(r.student() + u'|' + subject);
      // A subject with no target, or whose target's first 15 characters of curso differ from the
      // row's plan, is skipped.
      if (it == targets.end() || it->second.curso.left(15) != r.plan()) continue;
      writes.add(it->second.id, p.columns);
      // The rows the sheet shows are compared; others it never read.
      if (lock.guards(it->second.id)) s.guardRow(it->second.id, p.columns);
      // A target from an earlier year also keeps its transcript row in step, from the coloquio
      // grade and the row's date.
      if (it->second.year < s.year)
        transcripts.push_back({r.student(), it->second.curso.left(15), subject, it->second.id, r.value(coloquio),
                               r.text(coloquio), r.text(fechaexa)});
    }
  }
  // The guard comparisons made above decide; any difference stops the save before a single write.
  if (!s.unchanged()) return Guarded::Changed;

  QStringList regular;
  // Grade rows first, then the open transcripts and PROCESO flags, then the student's stage flags;
  // the regular statements go to the final read-back.
  if (!writes.send(s.db) || !writeTranscripts(s, *read[1], transcripts, &regular)) return Guarded::Failed;
  if (!flags.isEmpty() &&
      !s.db.update(QStringLiteral("alumnos"), flags.names(), flags.values(),
                   QStringLiteral("sql_rowid=") +
                       QString::number(s.student.value(QStringLiteral("sql_rowid")).toLongLong())))
    return Guarded::Failed;
  return s.readBackGuarded(regular) ? Guarded::Saved : Guarded::Failed;
}

}  // namespace gradesave::detail
