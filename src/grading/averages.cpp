/*
 * Derives secondary-level grades. SACAPROME averages one period's grade list into text, and RETUCF
 * folds period values and situation codes into an annual value. FUNPROME picks one row builder per
 * subject kind and grading form, with school "0091" going to a path of its own. Each builder
 * starts from blank(), fills the periods through periodsByTerm or periodsByForm and the annual
 * through RETUCF and rounded, then gets a final through byExams, where a passing complement or
 * coloquio grade replaces whatever the pass rules allow. applyFunprome copies the resulting texts
 * and final value into a grade row.
 */
#include "grading/averages.h"

#include "grading/texts.h"

#include <algorithm>

namespace grading {

namespace {

// Codes such as 99 or 94 are compared and returned as w(code), so codes and grades share one
// Hundredths scale.
constexpr Hundredths w(int n) { return Hundredths::whole(n); }
// Returned wherever a period or row has no value; sacapromeValue reads it back as 0.
const QString kEmpty5 = kNoGrade5.toString();

bool is(Hundredths v, int code) { return v == w(code); }

// A list shorter than four leaves the fourth grade 0 and so gives no average, which means the loop
// only runs when indices 0 to 3 exist. Zeros among the first three still enter the sum: 7, 0, 8, 9
// give 24 over 4.
QString sacaprome0091(const std::vector<Hundredths>& grades) {
  const Hundredths fourth = grades.size() >= 4 ? grades[3] : Hundredths();
  if (fourth.isZero()) return kEmpty5;
  if (fourth < w(4)) return gradeText5(fourth);
  Hundredths sum;
  for (size_t i = 0; i < 4; ++i) sum += grades[i];
  return gradeText5(roundedMean(sum, 4));
}

}  // namespace

bool averagesOverFourGrades(const Context& ctx) { return ctx.CODI_COLEGIO == u"0091"; }

QString SACAPROME(const Context& ctx, const std::vector<Hundredths>& grades, bool strict, bool halfPointFlag) {
  if (averagesOverFourGrades(ctx)) return sacaprome0091(grades);
  // Under strict, a list with no non-zero grade at index 6 to 11 gives no average before any grade
  // is read; a list of six or fewer grades always fails this check.
  if (strict) {
    bool any = false;
    for (size_t i = 6; i < grades.size() && i < 12; ++i) any = any || !grades[i].isZero();
    if (!any) return kEmpty5;
  }
  Hundredths sum;
  qint64 count = 0;
  for (Hundredths g : grades) {
    if (g.isZero()) continue;
    // One given grade below the pass mark voids the whole average, not just that grade.
    if (strict && !passes(g, ctx)) return kEmpty5;
    sum += g;
    ++count;
  }
  // Also catches a list of only zeros, so cutMean never gets a count of 0. Example: 7, 8, 0, 6 sum
  // to 21 over a count of 3, giving 7.00 before any half-point rounding.
  if (sum <= Hundredths()) return kEmpty5;
  const Hundredths mean = cutMean(sum, count);
  return gradeText5(strict || halfPointFlag ? halfPoint(mean) : mean);
}

// The value is read back from SACAPROME's text, so it holds only what that text shows.
Hundredths sacapromeValue(const Context& ctx, const std::vector<Hundredths>& grades, bool strict,
                          bool halfPointFlag) {
  return valueOf(SACAPROME(ctx, grades, strict, halfPointFlag));
}

// Tests run in a fixed order and the first match wins. Regular periods alone are averaged through
// cutMean; regular periods mixed with approved codes average only the regular ones; all approved
// give 99. After that, codes rank 93, 92, 91, 90, 89, then any not-approved value gives 98, and
// anything else gives 0. Example under form T: 7, 8 and 6, all regular, give cutMean(21, 3).
Hundredths RETUCF(QChar form, Hundredths a, Hundredths b, Hundredths c) {
  auto R = isRegular;
  auto A = isApproved;
  auto N = isNotApproved;
  switch (form.unicode()) {
    case u'E':
    case u'O':
    case u'R':
    case u'D':
      // One-period forms read only a.
      return foldAnnual(a);
    case u'T': {
      if (R(a) && R(b) && R(c)) return cutMean(a + b + c, 3);
      if (R(a) && A(b) && A(c)) return a;
      if (R(b) && A(a) && A(c)) return b;
      if (R(c) && A(a) && A(b)) return c;
      if (R(a) && R(b) && A(c)) return cutMean(a + b, 2);
      if (R(b) && R(c) && A(a)) return cutMean(b + c, 2);
      if (R(a) && R(c) && A(b)) return cutMean(a + c, 2);
      if (A(a) && A(b) && A(c)) return w(99);
      auto any = [&](int code) { return is(a, code) || is(b, code) || is(c, code); };
      if (any(93)) return w(93);
      if (any(92)) return w(92);
      // For 91 and 90 only, a code in period 1 or 2 yields to a regular period 3, which becomes
      // the annual; the same code in period 3 itself still gives the code.
      if ((is(a, 91) || is(b, 91)) && R(c)) return c;
      if (any(91)) return w(91);
      if ((is(a, 90) || is(b, 90)) && R(c)) return c;
      if (any(90)) return w(90);
      if (any(89)) return w(89);
      if (N(a) || N(b) || N(c)) return w(98);
      return Hundredths();
    }
    default: {
      if (R(a) && R(b)) return cutMean(a + b, 2);
      if (A(b) && R(a)) return a;
      if (A(a) && R(b)) return b;
      if (A(a) && A(b)) return w(99);
      auto either = [&](int code) { return is(a, code) || is(b, code); };
      if (either(93)) return w(93);
      if (either(92)) return w(92);
      // As under form T, a 91 or 90 in period 1 yields to a regular period 2, but one in period 2
      // does not.
      if (is(a, 91) && R(b)) return b;
      if (either(91)) return w(91);
      if (is(a, 90) && R(b)) return b;
      if (either(90)) return w(90);
      if (either(89)) return w(89);
      if (N(a) || N(b)) return w(98);
      return Hundredths();
    }
  }
}

bool passesThreePeriods(const Context& ctx, Hundredths y, Hundredths a, Hundredths b, Hundredths c) {
  // A 99 passes regardless of the periods; otherwise the annual and the last period must both pass
  // and no period may be 0.
  if (is(y, 99)) return true;
  return passes(y, ctx) && !a.isZero() && !b.isZero() && !c.isZero() && passes(c, ctx);
}

bool passesTwoPeriods(const Context& ctx, Hundredths y, Hundredths a, Hundredths b) {
  // Period 2 must be non-zero. It must also pass unless period 1 is 99, and a period 1 of 0 fails
  // the row.
  if (is(y, 99)) return true;
  return passes(y, ctx) && !b.isZero() && ((!a.isZero() && passes(b, ctx)) || is(a, 99));
}

namespace {

// The periods of a row graded by periods, with the conduct fields as they
// are taken (grading forms other than T and C may take period 1 or 2 as "NA").
struct Periods {
  std::array<Hundredths, 3> value{};
  std::array<QString, 3> conduct;
};

std::vector<Hundredths> gradesOf(const MedioValues& row, size_t period, bool withOtherSchool) {
  // The other-school value joins as one more grade, so in the mean it weighs as much as any single
  // grade, and it is skipped when 0.
  std::vector<Hundredths> g(row.grades[period].begin(), row.grades[period].end());
  if (withOtherSchool) g.push_back(row.otherSchool[period]);
  return g;
}

Hundredths codeOr(QStringView conduct, Hundredths otherwise) {
  // The caller computes otherwise even when a code wins.
  if (const SituationCode* c = codeAt(conduct)) return w(c->number);
  return otherwise;
}

// Forms T and C: a code in the conduct field, else the plain average of the
// six grades (periods 1 and 2 with their other-school average).
Periods periodsByTerm(const Context& ctx, const MedioValues& row) {
  Periods p;
  for (size_t k = 0; k < 3; ++k) {
    p.conduct[k] = row.conduct[k];
    // A conduct code replaces the period's grades entirely; period 3 never takes the other-school
    // value.
    if (const SituationCode* c = codeAt(row.conduct[k]))
      p.value[k] = w(c->number);
    else
      p.value[k] = sacapromeValue(ctx, gradesOf(row, k, k < 2));
  }
  return p;
}

// Every other form: periods 1 and 2 count only with grades 1, 2 and 6 all
// given; some of them alone make the period "not approved" (94, "NA").
Periods periodsByForm(const Context& ctx, QChar form, const MedioValues& row) {
  Periods p = periodsByTerm(ctx, row);
  if (form == u'T' || form == u'C') return p;
  for (size_t k = 0; k < 2; ++k) {
    const auto& g = row.grades[k];
    // Counts which of grades 1, 2 and 6 are above 0. Example: 7, 0 and 8 give 2, so the period
    // becomes 94 with conduct "NA", overriding even a conduct code; a count of 0 empties the
    // period.
    const int given = int(g[0] > Hundredths()) + int(g[1] > Hundredths()) + int(g[5] > Hundredths());
    if (given == 3) continue;
    if (given == 0) {
      p.value[k] = Hundredths();
    } else {
      p.value[k] = w(94);
      p.conduct[k] = QStringLiteral("NA");
    }
  }
  return p;
}

Hundredths rounded(const Modality& modality, Hundredths x) { return modality.noredondeo ? x : halfPoint(x); }

Hundredths byExams(const Context& ctx, const MedioValues& row, Hundredths otherwise) {
  // The complement is tried before the coloquio; an exam grade below the pass mark never replaces
  // the fallback.
  if (passes(row.complement, ctx)) return row.complement;
  if (passes(row.coloquio, ctx)) return row.coloquio;
  return otherwise;
}

bool formPasses(const Context& ctx, QChar form, Hundredths annual, const Periods& p) {
  return form == u'T' ? passesThreePeriods(ctx, annual, p.value[0], p.value[1], p.value[2])
                      : passesTwoPeriods(ctx, annual, p.value[0], p.value[1]);
}

Funprome blank() {
  // Every text starts as no grade and every value as 0, so each builder sets only what applies to
  // it.
  Funprome r;
  r.periodText = {kEmpty5, kEmpty5, kEmpty5};
  r.annualText = kEmpty5;
  r.finalText = kEmpty5;
  return r;
}

void putPeriods(Funprome& r, const Periods& p) {
  for (size_t k = 0; k < 3; ++k) {
    r.period[k] = p.value[k];
    r.periodText[k] = periodText(p.conduct[k], p.value[k]);
  }
}

// School "0091": periods over four grades, an annual mean that counts codes
// and zeros alike, and a final that follows period 3 against a fixed 6.
Funprome funpromeOverFourGrades(const Context& ctx, const MedioValues& row) {
  // The period averages come from sacaprome0091, since this path runs only for that school.
  Funprome r = blank();
  Periods p;
  for (size_t k = 0; k < 3; ++k) {
    p.conduct[k] = row.conduct[k];
    p.value[k] = codeOr(row.conduct[k], sacapromeValue(ctx, gradesOf(row, k, false)));
  }
  putPeriods(r, p);
  const Hundredths third = p.value[2];
  // When period 3 reaches 6, the annual is raised to at least period 3 and also becomes the final:
  // 5, 5, 8 average 6, which is raised to 8. Below 6 in period 3 the final stays 0, and an annual
  // of 6 or more drops to period 3's value.
  Hundredths annual = roundedMean(p.value[0] + p.value[1] + p.value[2], 3);
  Hundredths final;
  if (third >= w(6)) {
    if (annual < third) annual = third;
    final = annual;
  } else if (annual >= w(6)) {
    annual = third;
  }
  r.annual = annual;
  r.final = final;
  r.annualText = annualWords(annual);
  r.finalText = finalWords(final, ctx);
  r.rule = 1;
  return r;
}

Funprome moduleRow(const Context& ctx, const MedioValues& row) {
  Funprome r = blank();
  const Hundredths value = codeOr(row.conduct[0], row.notamodu);
  r.period[0] = value;
  r.periodText[0] = periodText(row.conduct[0], value);
  r.annual = foldAnnual(value);
  // The annual becomes the final only when it is 99 or passes; otherwise only a passing exam gives
  // a final.
  r.final = byExams(ctx, row, is(r.annual, 99) || passes(r.annual, ctx) ? r.annual : Hundredths());
  r.annualText = annualWords(r.annual);
  r.finalText = finalWords(r.final, ctx);
  r.rule = 5;
  return r;
}

// Forms whose grade-entry dialog stores the final itself.
Funprome storedFinalRow(const Context& ctx, const MedioValues& row) {
  Funprome r = blank();
  const SituationCode* c1 = codeAt(row.conduct[0]);
  const SituationCode* c2 = codeAt(row.conduct[1]);
  Hundredths annual;
  // With a code in either period, the annual takes period 2's code, else period 1's. A stored
  // definitiva above 0 and below 11 still overrides it; without codes the annual is the stored
  // definitiva.
  if (c1 || c2) {
    r.period[0] = c1 ? w(c1->number) : Hundredths();
    r.period[1] = c2 ? w(c2->number) : Hundredths();
    annual = w(c2 ? c2->number : c1->number);
    if (row.definitiva > Hundredths() && row.definitiva < w(11)) annual = row.definitiva;
  } else {
    r.period[0] = sacapromeValue(ctx, gradesOf(row, 0, false));
    r.period[1] = sacapromeValue(ctx, gradesOf(row, 1, false));
    annual = row.definitiva;
  }
  r.periodText[0] = periodText(row.conduct[0], r.period[0]);
  r.periodText[1] = periodText(row.conduct[1], r.period[1]);
  r.annual = annual;
  r.annualText = annualWords(annual);
  // The stored annual becomes the final without a pass check, as long as period 1 has a value or
  // the annual is 99.
  r.final = byExams(ctx, row, !r.period[0].isZero() || is(annual, 99) ? annual : Hundredths());
  r.finalText = finalWords(r.final, ctx, true);
  r.rule = 1;
  return r;
}

Funprome stagesWithAbsences(const Context& ctx, const MedioValues& row, const LevelRow& level,
                            const QString& student, const AbsenceSource& absences) {
  Funprome r = blank();
  // Periods 1 and 2 are averaged strictly as one list. When period 1 holds six grades, the strict
  // check on indices 6 to 11 falls on period 2, and any given grade below the pass mark leaves
  // period 1 without an average.
  std::vector<Hundredths> twelve = gradesOf(row, 0, false);
  const std::vector<Hundredths> second = gradesOf(row, 1, false);
  twelve.insert(twelve.end(), second.begin(), second.end());
  const Hundredths p1 = codeOr(row.conduct[0], sacapromeValue(ctx, twelve, true));
  r.period[0] = p1;
  r.periodText[0] = periodText(row.conduct[0], p1);
  Hundredths annual = RETUCF(u'E', p1, Hundredths(), Hundredths());
  // Only a regular annual meets the absence check. More counted absences than p_reinc clear it to
  // 0; otherwise it is rounded to half points. With no absence source, the count is 0.
  if (isRegular(annual)) {
    const Hundredths counted = absences ? absences(student) : Hundredths();
    annual = counted > level.p_reinc ? Hundredths() : halfPoint(annual);
  }
  r.annual = annual;
  r.annualText = annualWords(annual);
  // Carrying the annual into the final needs 99, or a passing annual with a non-zero period 1.
  const bool keeps = is(annual, 99) || (passes(annual, ctx) && !p1.isZero());
  r.final = byExams(ctx, row, keeps ? annual : Hundredths());
  r.finalText = finalWords(r.final, ctx);
  r.rule = 1;
  return r;
}

// Stored bimester values are ten times the typed grade; the texts show the
// typed scale (75 is "7.5").
QString bimesterText(Hundredths v) {
  // Example: a stored 75.00 is 7500 hundredths, or 75 tenths after the rounded division, which
  // makes raw 750 and prints with one decimal as 7.5.
  const qint64 tenths = divideRounded(v.hundredths(), 100);
  return fixedText(Hundredths::raw(tenths * 10), 3, 1, u"-.-");
}

QString bimesterMeanText(Hundredths mean) {
  // A mean of 78.50 (7850 hundredths) becomes raw 785 and prints as 7.85.
  return fixedText(Hundredths::raw(divideRounded(mean.hundredths(), 10)), 4, 2, u"-.--");
}

Funprome bimesterRow(const Context& ctx, const MedioValues& row) {
  Funprome r = blank();
  // Needs at least four grades in period 1. Grades 1 to 3 fill the periods, grade 4 the annual,
  // and the final is the non-strict mean of the four, zeros skipped.
  const std::vector<Hundredths> four(row.grades[0].begin(), row.grades[0].begin() + 4);
  for (size_t k = 0; k < 3; ++k) {
    r.period[k] = four[k];
    r.periodText[k] = bimesterText(four[k]);
  }
  r.annual = four[3];
  r.annualText = bimesterText(four[3]);
  r.final = sacapromeValue(ctx, four);
  r.finalText = bimesterMeanText(r.final);
  r.rule = 1;
  return r;
}

Funprome periodRow(const Context& ctx, const Modality& modality, QChar form, const MedioValues& row) {
  Funprome r = blank();
  const Periods p = periodsByForm(ctx, form, row);
  putPeriods(r, p);
  r.annual = rounded(modality, RETUCF(form, p.value[0], p.value[1], p.value[2]));
  r.annualText = annualWords(r.annual);
  // The pass check uses the same NA-adjusted periods that fed RETUCF.
  r.final = byExams(ctx, row, formPasses(ctx, form, r.annual, p) ? r.annual : Hundredths());
  r.finalText = finalWords(r.final, ctx);
  r.rule = 1;
  return r;
}

// A component of an area: its final needs no pass condition and is carried
// as its annual value.
Funprome componentRow(const Context& ctx, const Modality& modality, QChar form, const MedioValues& row) {
  Funprome r = blank();
  // Components skip the NA adjustment of periodsByForm. A passing exam replaces the annual itself,
  // while the final stays 0 with its no-grade text.
  const Periods p = periodsByTerm(ctx, row);
  putPeriods(r, p);
  const Hundredths annual = rounded(modality, RETUCF(form, p.value[0], p.value[1], p.value[2]));
  r.annual = byExams(ctx, row, annual);
  r.annualText = annualWords(r.annual);
  r.rule = 2;
  return r;
}

// Codes that pass a module over without failing its area.
bool exemptsFromModule(QStringView conduct) {
  static constexpr std::array<QStringView, 10> kExempt{u"SC", u"EQ", u"AC", u"NO", u"FP",
                                                       u"CI", u"EX", u"TA", u"AA", u"SA"};
  const SituationCode* c = codeAt(conduct);
  // A conduct without a situation code never exempts.
  return c && std::find(kExempt.begin(), kExempt.end(), c->code) != kExempt.end();
}

Funprome areaRow(const Context& ctx, const Modality& modality, QChar form, const MedioValues& row,
                 const AreaList& areas, const LevelRow& level) {
  std::vector<Hundredths> finals;
  Hundredths sum, examSum;
  qint64 count = 0, examCount = 0;
  QDate date;
  bool failed = false;
  enum class Kind { None, A, R, C, Module } kind = Kind::None;

  // Keeps the latest valid entry date. When neither the entry's date nor the running date is
  // valid, it falls back to the level's last day, which a later valid entry date replaces if it is
  // later.
  auto updateDate = [&](const QString& entryDate) {
    const QDate d = dateFromText(entryDate);
    if (d.isValid() || date.isValid())
      date = !d.isValid() ? date : !date.isValid() ? d : std::max(d, date);
    else
      date = level.final;
  };
  // Clearing the count and setting failed also stops the loop, so later entries of the area are
  // not read.
  auto fail = [&] {
    count = 0;
    date = QDate();
    failed = true;
  };

  for (int i = 0; i < areas.size() && !failed; ++i) {
    // Only entries of the row's subject count. kind ends as the type of the last matching entry,
    // and that picks the result branch below.
    if (areas.subjects[i] != row.materia) continue;
    const QChar type = areas.types[i];
    const MedioValues& entry = areas.values[size_t(i)];
    if (type == u'A' || type == u'R' || type == u'C') {
      kind = type == u'A' ? Kind::A : type == u'R' ? Kind::R : Kind::C;
      if (entry.coloquio.isZero() && entry.complement.isZero()) {
        const Periods p = periodsByTerm(ctx, entry);
        const Hundredths annual = rounded(modality, RETUCF(form, p.value[0], p.value[1], p.value[2]));
        // Only forms T and C can pass a component here; under any other form, a component without
        // exam grades never passes.
        const bool passed = (form == u'T' && passesThreePeriods(ctx, annual, p.value[0], p.value[1], p.value[2])) ||
                            (form == u'C' && passesTwoPeriods(ctx, annual, p.value[0], p.value[1]));
        if (passed) {
          finals.push_back(annual);
          sum += annual;
          ++count;
          updateDate(entry.fechaexa);
        } else {
          finals.push_back(Hundredths());
          // An unpassed type A component adds a 0 final without failing the area; types R and C
          // fail it.
          if (type != u'A') fail();
        }
      } else {
        // With an exam grade the periods are ignored and the complement wins over the coloquio.
        // The exam is recorded even below the pass mark, but it counts only when it passes, and a
        // failing exam does not fail the area.
        const Hundredths exam = entry.complement.isZero() ? entry.coloquio : entry.complement;
        finals.push_back(exam);
        if (passes(exam, ctx)) {
          sum += exam;
          ++count;
          updateDate(entry.fechaexa);
        }
      }
      continue;
    }
    kind = Kind::Module;
    auto passedGrade = [&](Hundredths g) { return !g.isZero() && passes(g, ctx); };
    if (passedGrade(entry.notamodu)) {
      sum += entry.notamodu;
      ++count;
      updateDate(entry.fechaexa);
    } else if (passedGrade(entry.complement) || passedGrade(entry.coloquio)) {
      // A module passed by exam counts in both sums; the mean at the end prefers the exam sum.
      const Hundredths exam = passedGrade(entry.complement) ? entry.complement : entry.coloquio;
      sum += exam;
      ++count;
      examSum += exam;
      ++examCount;
      updateDate(entry.fechaexa);
    } else if (!exemptsFromModule(entry.conduct[0])) {
      fail();
    }
  }

  if (kind == Kind::A || kind == Kind::C) {
    Funprome r = blank();
    const Periods p = periodsByForm(ctx, form, row);
    putPeriods(r, p);
    r.annual = rounded(modality, RETUCF(form, p.value[0], p.value[1], p.value[2]));
    r.annualText = annualWords(r.annual);
    // The row's own final joins the components' finals before they are averaged.
    finals.push_back(byExams(ctx, row, formPasses(ctx, form, r.annual, p) ? r.annual : Hundredths()));
    Hundredths summed;
    qint64 summedCount = 0;
    bool allCodes = true, zero = false;
    // The first 0 or 98 leaves the area without a final. Codes 99 and 93 to 89 are skipped, so
    // finals made only of codes give 99. Example: 7, 99, 8 average 7 and 8 to 7.50 before
    // rounding.
    for (Hundredths f : finals) {
      if (f.isZero() || is(f, 98)) {
        zero = true;
        break;
      }
      if (is(f, 99) || is(f, 93) || is(f, 92) || is(f, 91) || is(f, 90) || is(f, 89)) continue;
      allCodes = false;
      summed += f;
      ++summedCount;
    }
    if (!zero) {
      if (allCodes)
        r.final = w(99);
      else if (!summed.isZero())
        r.final = rounded(modality, cutMean(summed, summedCount));
    }
    r.finalText = finalWords(r.final, ctx);
    r.rule = 3;
    r.areaDate = dateText(date);
    return r;
  }

  // A module or type R component that was not passed fails the whole area,
  // even when an earlier module was passed by an exam.
  Funprome r = blank();
  Hundredths value;
  // If any module passed by exam, only the exam grades are averaged: a notamodu of 7 and an exam
  // of 8 give 8. A failed area keeps 0 and so gets no final; the annual and the periods stay
  // blank.
  if (!failed) value = rounded(modality, examCount > 0 ? cutMean(examSum, examCount) : cutMean(sum, count));
  r.final = passes(value, ctx) ? value : Hundredths();
  r.finalText = finalWords(r.final, ctx);
  r.rule = 4;
  r.areaDate = dateText(date);
  return r;
}

}  // namespace

Funprome FUNPROME(const Context& ctx, const Modality& modality, QChar form, const MedioValues& row,
                  const AreaList& areas, const LevelRow& level, const QString& student,
                  const AbsenceSource& absences) {
  // Order matters. School "0091" comes first, then modules by the first character of areaomodu,
  // then plain subjects (no area letter and not named as an area) by form, then components;
  // anything else is built as an area.
  if (averagesOverFourGrades(ctx)) return funpromeOverFourGrades(ctx, row);
  const bool blankArea = row.areaomodu.trimmed().isEmpty();
  const QChar type = blankArea ? QChar(u' ') : row.areaomodu.at(0);
  if (type == u'M') return moduleRow(ctx, row);
  if (blankArea && !areas.names(row.materia)) {
    // Form E takes the stored final only when the school grades by learning outcomes; otherwise
    // its annual comes from periods and absences.
    if (form == u'O' || form == u'R' || form == u'D' || (form == u'E' && ctx.CPZ)) return storedFinalRow(ctx, row);
    if (form == u'E') return stagesWithAbsences(ctx, row, level, student, absences);
    if (form == u'B') return bimesterRow(ctx, row);
    return periodRow(ctx, modality, form, row);
  }
  if (type == u'A' || type == u'R') return componentRow(ctx, modality, form, row);
  return areaRow(ctx, modality, form, row, areas, level);
}

void applyFunprome(GradeRow& row, const Funprome& result) {
  // Only the texts and the final value are written; the result's period and annual values stay out
  // of the row.
  for (size_t k = 0; k < 3; ++k) row.set(medio::periodText[k], result.periodText[k]);
  row.set(medio::annualText, result.annualText);
  row.set(medio::finalText, result.finalText);
  row.set(medio::finalValue, result.final);
}

}  // namespace grading
