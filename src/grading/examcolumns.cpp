/*
 * Fills the December and February exam columns of a secondary grade row. fromRow copies the texts
 * it needs out of a GradeRow. Terms wraps those texts, the pass mark and the school year into
 * tests, such as whether a final is given or an exam is owed. RETCAL and RETCALA then run ordered
 * checks, where the first match chooses the exam grade, "_____", "AUSEN" or five blanks.
 */
#include "grading/examcolumns.h"

#include "grading/graderow.h"
#include "grading/texts.h"

namespace grading {

namespace {

const QString kBlank5 = QString(5, u' ');
const QString kOwed = QStringLiteral("_____");
const QString kAbsent = QStringLiteral("AUSEN");

bool isOneOfSixWords(const QString& text) {
  static const QStringList kWords{QStringLiteral("APROB"), QStringLiteral("EXIMI"), QStringLiteral("NOOPT"),
                                  QStringLiteral("F.A.T"), QStringLiteral("CICLA"), QStringLiteral("EXCLU")};
  // Texts are compared after trimming, so padded five-character values match.
  return kWords.contains(text.trimmed());
}

// The terms the column rules are written in.
struct Terms {
  const Context& ctx;
  int schoolYear;
  const ExamColumnRow& row;

  Hundredths finalValue() const { return valueOf(row.finalText); }
  bool finalGiven() const {
    // "S/CLF" counts as a given final here, yet having no value and not being one of the six
    // words, it also counts as no final in noFinal.
    return !finalValue().isZero() || isOneOfSixWords(row.finalText) || row.finalText.trimmed() == u"S/CLF";
  }
  bool noFinal() const { return finalValue().isZero() && !isOneOfSixWords(row.finalText); }
  QDate examDate() const { return dateFromText(row.examDate); }
  bool hasExamRecord() const { return examDate().isValid() || !row.bookFolio.trimmed().isEmpty(); }
  bool examInFebruaryOrMarch() const {
    const QDate d = examDate();
    return d.isValid() && (d.month() == 2 || d.month() == 3);
  }
  bool decemberBelowPass() const { return !passes(valueOf(row.december), ctx); }
  // An exam is owed when the student was absent, or when an exam record exists and the December
  // grade does not pass.
  bool owes() const { return row.absent || (hasExamRecord() && decemberBelowPass()); }
  QString owedOrAbsent() const {
    const QDate d = examDate();
    // An exam dated in a year after schoolYear marks the student absent; any other date, or none,
    // leaves the exam owed.
    return d.isValid() && d.year() > schoolYear ? kAbsent : kOwed;
  }
};

bool isComponentType(QChar t) { return t == u'A' || t == u'R' || t == u'C'; }

}  // namespace

ExamColumnRow ExamColumnRow::fromRow(const GradeRow& row, QChar form) {
  ExamColumnRow r;
  r.form = form;
  r.bookFolio = row.text(medio::libfolcol);
  // Under form T the last period is the third.
  r.lastPeriod = row.text(form == u'T' ? medio::periodText3 : medio::periodText2);
  r.annual = row.text(medio::annualText);
  r.december = row.text(medio::coloquio);
  r.finalText = row.text(medio::finalText);
  r.absent = row.flag(medio::aus_colo);
  r.examDate = row.text(medio::fechaexa);
  r.february = row.text(medio::complement);
  const QString area = row.text(medio::areaomodu);
  r.areaType = area.isEmpty() ? QChar(u' ') : area.at(0);
  r.subject = row.subject();
  r.kind = row.text(medio::numolet);
  for (size_t k = 0; k < 3; ++k) r.conduct[k] = row.text(medio::conduct[k]);
  return r;
}

QString RETCAL(const Context& ctx, int schoolYear, const ExamColumnRow& row, bool december, const Modality& modality,
               const QStringList& planReferences, const QStringList& addedReferences) {
  // Rows of kind "L" show blanks in either column.
  if (row.kind.trimmed() == u"L") return kBlank5;
  const Terms t{ctx, schoolYear, row};
  // Characters 2 to 4 of the subject are matched against the trimmed references; a subject found
  // only in the added list gets blanks.
  const QString code = row.subject.mid(1, 3).trimmed();
  auto referenced = [&](const QStringList& list) {
    for (const QString& r : list)
      if (r.trimmed() == code) return true;
    return false;
  };
  const bool inFirst = referenced(planReferences);
  const bool onlySecond = !inFirst && referenced(addedReferences);
  const Hundredths annual = valueOf(row.annual);
  const bool componentPassed = (isComponentType(row.areaType) || inFirst) && passes(annual, ctx) &&
                               passes(valueOf(row.lastPeriod), ctx);
  bool naConduct = false;
  for (const QString& c : row.conduct) naConduct = naConduct || c.trimmed() == u"NA";
  // Barring needs both modality flags, and then either an annual above 0 and below 4 outside
  // school "0091", or "NA" in any conduct field.
  const bool barred =
      modality.final && modality.noredondeo &&
      ((annual > Hundredths() && annual < Hundredths::whole(4) && ctx.CODI_COLEGIO != u"0091") || naConduct);
  const bool storesFinal = row.form == u'E' || row.form == u'O' || row.form == u'R' || row.form == u'D';

  if (december) {
    if (!valueOf(row.december).isZero()) return row.december;
    if (storesFinal) {
      if (t.finalGiven() || onlySecond) return kBlank5;
      // Forms that store their final show absent only while the annual is still no grade, whereas
      // the forms below need a graded annual.
      if (row.annual == kNoGrade5 && row.absent && t.hasExamRecord()) return kAbsent;
      return kOwed;
    }
    if (barred || t.finalGiven() || componentPassed || onlySecond) return kBlank5;
    const bool graded = row.areaType == u'M' || (row.areaType == u' ' && row.lastPeriod != kNoGrade5);
    if (graded && row.annual != kNoGrade5 && row.absent && t.hasExamRecord()) return kAbsent;
    return kOwed;
  }

  const bool noFebruaryGrade = valueOf(row.february).isZero();
  // Form D stores its final but still takes the general February rules below.
  if (row.form == u'E' || row.form == u'O' || row.form == u'R') {
    if (!noFebruaryGrade) return row.february;
    if (passes(annual, ctx) || onlySecond) return kBlank5;
    if (t.noFinal() && t.owes()) return t.owedOrAbsent();
    if (t.noFinal() && t.examInFebruaryOrMarch()) return kAbsent;
    return kBlank5;
  }
  const bool open = !barred && !t.finalGiven() && !componentPassed;
  if (!noFebruaryGrade) return row.february;
  if (componentPassed || onlySecond) return kBlank5;
  if (open && !modality.final && t.noFinal() && t.owes()) return t.owedOrAbsent();
  // Once the column is closed, blanks follow for a component whose final passes, or whenever the
  // modality's final flag is off.
  if (!open && ((isComponentType(row.areaType) && passes(t.finalValue(), ctx)) || !modality.final)) return kBlank5;
  if (t.noFinal() && t.examInFebruaryOrMarch()) return kAbsent;
  if (t.noFinal() && ((!open && barred) || (open && t.owes()))) return t.owedOrAbsent();
  return kBlank5;
}

QString RETCALA(const Context& ctx, int schoolYear, const ExamColumnRow& row, bool december) {
  const Terms t{ctx, schoolYear, row};
  // A passing annual leaves both columns blank, even when an exam grade was entered.
  if (passes(valueOf(row.annual), ctx)) return kBlank5;
  if (december) {
    if (!valueOf(row.december).isZero()) return row.december;
    if (row.absent && t.hasExamRecord()) return kAbsent;
    return kOwed;
  }
  if (!valueOf(row.february).isZero()) return row.february;
  if (t.noFinal() && t.examInFebruaryOrMarch()) return kAbsent;
  if (t.noFinal() && t.owes()) return t.owedOrAbsent();
  return kBlank5;
}

}  // namespace grading
