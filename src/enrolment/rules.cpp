/*
 * Turns values read elsewhere into the enrolment's texts, gates, promotion decision and writes,
 * with no state beyond the static table of previous states. VALIDADOR compares the student's
 * course with the chosen one and asks questions through the Asker callbacks to settle a caso.
 * cursadoAfter, entryNovelty and obsoleteRows turn that caso into writes, and gradePlan lists the
 * grade rows to change. feePlan is the single fee rule: it sorts the fee rows with comesBack and
 * paidSinceTaken, builds the opening choice, then works out the plan for that choice or for the
 * form's.
 */
#include "enrolment/rules.h"

#include <algorithm>

#include "students/fees.h"

namespace enrolment {

// Year and division are trimmed; shift and modality go in as they stand.
QString courseLabel(const CourseKey& key) {
  return key.year().trimmed() + u"º '" + key.division().trimmed() + u"' " + key.shift() + u'-' + key.modality();
}

QString comboLabel(const CourseKey& key) { return key.label(); }

// Any kind other than 2 reads this year's state from position 1. '0' is answered from position 3
// here, '1' and '2' go to RETORBORA, and anything else gives an empty text.
QString RETORBO(const Cursado& cursado, int kind, int schoolYear) {
  if (kind == 2) return students::RETORBORA(cursado, 2, QDate(), schoolYear).trimmed();
  switch (cursado.at(1).unicode()) {
    case u'0':
      switch (cursado.at(3).unicode()) {
        case u' ': return QStringLiteral("INSCRIPTO-CURSANDO");
        case u'0': return QStringLiteral("INSCRIPTO-EGR.C/PASE");
        case u'1': return QStringLiteral("INSCRIPTO-LIB.xFALT.");
        case u'2': return QStringLiteral("INSCRIPTO-LIB.xABAN.");
        case u'3': return QStringLiteral("INSCRIPTO-LIB.xSANC.");
        case u'4': return QStringLiteral("INSCRIPTO-FALLECIÓ");
        case u'D': return QStringLiteral("INSCRIPTO-C.DOCENTE");
        default: return QString();
      }
    case u'1':
    case u'2':
      return students::RETORBORA(cursado, 1, QDate(), schoolYear).trimmed();
    default: return QString();
  }
}

// The year is padded to four digits in the message.
QString yearClosedText(const QDate& today, int schoolYear) {
  if (today.year() == schoolYear) return QString();
  return u"No podrá realizar el proceso de Matriculación hasta que no se haya realizado el Cierre del Ciclo Lectivo " +
         QString::number(schoolYear).rightJustified(4, u'0');
}

QString outOfTermText(const QDate& today, const QDate& firstLevelStart) {
  // An invalid start date never blocks. Day 90 itself is still allowed: with a start of 1 March
  // the list opens up to 30 May and blocks from 31 May.
  if (!firstLevelStart.isValid() || today <= firstLevelStart.addDays(90)) return QString();
  return QStringLiteral(
      "No podrá realizar el proceso de Matriculación, el proceso se encuentra bloqueado por FUERA DE TÉRMINO!");
}

bool examGate(const ExamLists& lists, const Asker& ask,
              const std::function<void(const QString&, const QString&, const QStringList&)>& show) {
  const bool permits = !lists.permits.isEmpty(), records = !lists.records.isEmpty();
  // With both lists empty the student passes without any box being shown.
  if (!permits && !records) return true;
  QStringList captions;
  QString text;
  if (permits && records) {
    captions = {QStringLiteral("Cancelar"), QStringLiteral("Actas"), QStringLiteral("Permisos")};
    text = QStringLiteral("El Alumno seleccionado tiene PERMISOS y ACTAS de Examen en los que está incluído - Verifique!!");
  } else if (permits) {
    captions = {QStringLiteral("Cancelar"), QStringLiteral("Permisos")};
    text = QStringLiteral(
        "El Alumno seleccionado NO SE PUEDE MATRICULAR hasta no eliminar Permisos de Examen en los que está incluído - "
        "Verifique!!");
  } else {
    captions = {QStringLiteral("Cancelar"), QStringLiteral("Actas")};
    text = QStringLiteral(
        "El Alumno seleccionado NO SE PUEDE MATRICULAR hasta no registrar las Actas de Exámenes en las está incluído - "
        "Verifique!!");
  }
  // Once either list has rows, the loop can only end with false: showing a list just asks again.
  // "Cancelar" is always caption 1.
  for (;;) {
    const int pressed = ask.choice(captions, text);
    // 0 (box closed), 1 ("Cancelar") or an out-of-range button stops the gate; other buttons index
    // captions from 1.
    if (pressed < 2 || pressed > int(captions.size())) return false;
    if (captions[pressed - 1] == u"Permisos")
      show(QStringLiteral("Permisos generados al alumno"), QStringLiteral("Permisos"), lists.permits);
    else
      show(QStringLiteral("Actas sin registrar que incluyen al alumno"), QStringLiteral("Actas"), lists.records);
  }
}

QStringList owedLine(const OwedRow& row) {
  // Padding to 18 keeps every mid() inside the string, so a short course shows blanks in place of
  // the missing parts.
  const QString c = row.curso.leftJustified(18, u' ');
  return {row.condicion, row.subjectName,
          c.mid(4, 2) + u"º '" + c.mid(15, 2) + u"' " + c.mid(17, 1) + u' ' + c.mid(6, 4),
          QString::number(row.schoolYear).rightJustified(4, u'0'), row.planName};
}

// Every row counts as an entry, and rows with orden 0 or 5 count as not owed even when not in the
// plan. Only rows found in a plan count as units, and rows sharing a non-blank area count once.
// Example: plan rows with areas "A", "A" and blank give 2 units.
OwedCount countOwed(const std::vector<OwedRow>& rows) {
  OwedCount n;
  QStringList areas;
  for (const OwedRow& r : rows) {
    ++n.entries;
    if (r.orden == 0 || r.orden == 5) ++n.notOwed;
    if (!r.inPlan) continue;
    const QString area = r.areacon.trimmed();
    if (area.isEmpty()) {
      ++n.units;
    } else if (!areas.contains(area)) {
      areas << area;
      ++n.units;
    }
  }
  return n;
}

QString owedText(const QString& name, const OwedCount& count) {
  // The count shown is owed(), entries minus notOwed, not the units that exceeds() tests.
  return u"El Alumno " + name + u" adeuda " + QString::number(count.owed()) +
         u" MATERIA/S es imposible registrar la matrícula en ésta condición - Verifique!!";
}

namespace {

bool nextLevel(QChar from, QChar to) {
  if (to == u'I') return false;
  if (to == u'P') return from == u'I';
  if (to == u'M') return from == u'P';
  return true;
}

// Yes means re-entry with transfer repeating (6), no means re-entry with transfer (5).
int repeatingQuestion(const Asker& ask) {
  return ask.yesNo(QStringLiteral("Es repitiente del otro establecimiento?"), QString()) ? 6 : 5;
}

}  // namespace

ValidatorResult VALIDADOR(const ValidatorInput& in, const Asker& ask) {
  // caso starts at 1, so a student without a course and without a differing pre-enrolment is
  // enrolled with no question.
  ValidatorResult r;
  const QString before = courseLabel(in.student), chosen = courseLabel(in.chosen);
  const QString pair = u" - Anterior: " + before + u" - Seleccionado: " + chosen;
  const QChar chosenLevel = in.chosen.level();
  const int year = in.student.yearNumber(), chosenYear = in.chosen.yearNumber();
  if (!in.student.isEmpty() && chosenLevel != in.student.level()) {
    // Only "Continúa" (1) keeps caso 1; "Cancela" gives 2 and closing gives 0, and neither enrols.
    if (year != in.lastYear)
      r.caso = ask.choice({QStringLiteral("Continúa"), QStringLiteral("Cancela")},
                          u"El alumno NO ESTÁ CURSANDO EL ÚLTIMO GRADO/CURSO DEL NIVEL... - Actual: " +
                              QString::number(year) + u"º - Último grado/curso: " + QString::number(in.lastYear) +
                              u"º");
    // A move into level T skips both level checks.
    if (chosenLevel != u'T' && r.caso == 1) {
      if (!nextLevel(in.student.level(), chosenLevel)) {
        r.caso = ask.yesNo(u"Está seleccionando un Nivel erróneo respecto al del año anterior, Anterior: " +
                               in.studentLevelName + u" - Ahora seleccionó: " + in.chosenLevelName,
                           QStringLiteral("Atención"))
                     ? repeatingQuestion(ask)
                     : 0;
      } else if (chosenYear != 1) {
        // The level order is right but the chosen grade year is not 1: only a re-entry with
        // transfer (5 or 6) goes on.
        r.caso = ask.yesNo(u"Está CAMBIANDO DE NIVEL, el grado/curso debe comenzar en 1º grado/año - Anterior: " +
                               before + u" - Ahora seleccionó: " + chosen +
                               u"\r\n\r\nEs correcto que REINGRESA CON PASE?",
                           QStringLiteral("Atención"))
                     ? repeatingQuestion(ask)
                     : 0;
      }
    }
  } else if (!in.student.isEmpty()) {
    const QString wrong = u"Está seleccionando un grado/curso erróneo respecto al del año anterior" + pair;
    // Same level, lower grade year: a different modality may be a change of plan (4), while the
    // same modality is stopped outright.
    if (chosenYear < year && in.chosen.modality() != in.student.modality()) {
      r.caso = ask.choice({QStringLiteral("Cambia de Plan de Estudio"), QStringLiteral("Cancela")}, wrong) == 1 ? 4 : 0;
    } else if (chosenYear < year) {
      ask.stop(wrong);
      r.caso = 0;
    } else if (in.chosen.padded() != in.student.padded() && attending(in.cursado)) {
      if (ask.choice({QStringLiteral("Matricula"), QStringLiteral("Cancela")},
                     u"Está seleccionando UN GRADO/CURSO DISTINTO AL QUE ESTA MATRICULADO" + pair) == 1)
        r.differentCourse = true;
      else
        r.caso = 0;
    } else if (chosenLevel != u'T' && !in.cursado.enrolled() &&
               repeatsGradeYear(in.student, in.cancelledThisYear, in.attendedYear, in.chosen)) {
      // After this year's cancellation the box may be asked once too often:
      // it also enrols her as not repeating, as the save's question does.
      QStringList captions{QStringLiteral("Matricula como Repitiente")};
      if (in.cancelledThisYear) captions << QStringLiteral("Matricula");
      captions << QStringLiteral("Cancela");
      const int pressed = ask.choice(
          captions, u"Está seleccionando el mismo grado/curso respecto al grabado en el año anterior" + pair);
      // Button 2 means "Matricula" (1) only when the cancellation added that caption; otherwise it
      // is "Cancela". Example: without a cancellation, captions are [Repitiente, Cancela], so 2
      // gives 0.
      r.caso = pressed == 1 ? 3 : pressed == 2 && in.cancelledThisYear ? 1 : 0;
      r.repeatAnswered = true;
    } else if (chosenLevel != u'T' && chosenYear > year + 1) {
      if (ask.choice({QStringLiteral("Matricula"), QStringLiteral("Cancela")},
                     u"Está seleccionando grados/cursos superiores respecto al del año anterior" + pair) == 1) {
        // Answering no here keeps caso 1, so she is enrolled normally in the higher course.
        if (ask.yesNo(QStringLiteral("Es posible que el alumno REINGRESE CON PASE?"), QStringLiteral("Atención")))
          r.caso = repeatingQuestion(ask);
      } else {
        r.caso = 0;
      }
    } else if (in.history && in.history->borra == 0 && in.history->cursado.at(3) != u' ') {
      // Answering no keeps caso 1.
      if (ask.yesNo(u"Es alumno NO FINALIZÓ EN ÉSTE ESTABLECIMIENTO EL CICLO LECTIVO " +
                        QString::number(in.schoolYear - 1) + u", es posible que el alumno REINGRESE CON PASE?",
                    QStringLiteral("Atención")))
        r.caso = 5;
    }
  }
  // A pre-enrolment course chosen apart from: asked only while the move still
  // enrols, and a cancel here cancels.
  if (enrols(r.caso) && !in.preinscur.isEmpty() && in.preinscur.padded() != in.chosen.padded()) {
    // Any answer other than "Matricula", closing included, cancels.
    if (ask.choice({QStringLiteral("Matricula"), QStringLiteral("Cancela")},
                   u"Está seleccionando un grado/curso distinto a elegido en la Pre-Inscripción - Pre-Inscripci¢n: " +
                       courseLabel(in.preinscur) + u" - Seleccionado: " + chosen) != 1)
      r.caso = 0;
  }
  // The flags are cleared whenever caso does not enrol, so callers can trust them only together
  // with ok().
  if (!r.ok()) r.differentCourse = r.repeatAnswered = false;
  return r;
}

bool changesYearModalityOrLevel(const CourseKey& from, const CourseKey& to) {
  return from.yearNumber() != to.yearNumber() || from.modality() != to.modality() || from.level() != to.level();
}

Cursado cursadoAfter(const Cursado& before, int caso, bool transfer) {
  // A re-entry overrides whatever the student held before.
  if (caso == 5) return Cursado(QStringLiteral("02 "));
  if (caso == 6) return Cursado(QStringLiteral("03 "));
  // A student already enrolled keeps the stored value.
  if (before.enrolled()) return before;
  QChar code;
  if (transfer)
    code = caso == 3 ? u'3' : u'2';
  else
    code = caso == 3 ? u'1' : u'0';
  // The new value is "0", the code, then a blank: 0 plain, 1 repeating, 2 with transfer, 3 with
  // transfer repeating. Example: transfer with caso 3 gives "03 ".
  return Cursado(QStringLiteral("0") + code + u' ');
}

QString entryNovelty(const Cursado& before, int caso, bool transfer) {
  const bool reentry = caso == 5 || caso == 6;
  if (!transfer && !reentry) return QString();
  if (before.enrolled() && !reentry) return QString();
  // Example: caso 5 without transfer gives "I", caso 6 without transfer gives "E", transfer with
  // caso 1 gives "I" and transfer with caso 3 gives "E".
  return (caso == 5 && !transfer) || (transfer && caso != 3) ? QStringLiteral("I") : QStringLiteral("E");
}

std::vector<qlonglong> obsoleteRows(const std::vector<GradeRowRef>& rows, const CourseKey& clave,
                                    const CourseKey& chosen, const Cursado& cursado, int caso) {
  std::vector<qlonglong> ids;
  // Nothing is obsolete while she attends, or for any caso other than 3 or 4.
  if (attending(cursado) || (caso != 3 && caso != 4)) return ids;
  for (const GradeRowRef& r : rows) {
    // Only the first 15 characters of the course are read as a plan code.
    const PlanCode plan(r.curso.left(15));
    // Case 4 example: clave in grade year 3 marks that modality's rows of years 3, 4, 5 and so on.
    if (caso == 3 ? plan.yearNumber() == chosen.yearNumber()
                  : plan.modality() == clave.modality() && plan.yearNumber() >= clave.yearNumber())
      ids.push_back(r.rowId);
  }
  return ids;
}

GradePlan gradePlan(const students::SubjectList& subjects, const Cursado& cursado, const CourseKey& clave,
                    const CourseKey& chosen) {
  GradePlan p;
  // A blank clave counts as not enrolled even when cursado says enrolled.
  const bool enrolled = cursado.enrolled() && !clave.isEmpty();
  const bool moving = enrolled && changesYearModalityOrLevel(clave, chosen);
  p.deleteYear = moving;
  if (!enrolled || moving) {
    // The plan holds pointers into subjects, which must outlive it.
    for (const auto& s : subjects)
      if (s.taken) p.inserts.push_back(&s);
    return p;
  }
  const QChar level = chosen.level();
  // When she stays in the same course, only levels M and T change rows; other levels get an empty
  // plan.
  if (level != u'M' && level != u'T') return p;
  for (const auto& s : subjects) {
    // A taken subject without a row is inserted. In level M one with a row is updated; in level T
    // it is left alone. An untaken subject with a row is deleted.
    if (s.taken && s.gradeRowId == 0)
      p.inserts.push_back(&s);
    else if (s.taken && level == u'M')
      p.updates.push_back(&s);
    else if (!s.taken && s.gradeRowId != 0)
      p.deletes.push_back(s.gradeRowId);
  }
  return p;
}

QString Category::label() const {
  // Example: code "A", description "Socio" and 150000 hundredths give "A-Socio- 1500.00".
  return code + u'-' + description + u'-' +
         QString::number(double(amountHundredths) / 100.0, 'f', 2).rightJustified(8, u' ');
}

int categoryIndex(const std::vector<Category>& categories, const QString& code) {
  // A blank code never matches. The code is trimmed but the catalogue's codes are compared as
  // stored, and the first match wins.
  for (size_t i = 0; i < categories.size(); ++i)
    if (!code.trimmed().isEmpty() && categories[i].code == code.trimmed()) return int(i);
  return -1;
}

bool isPayment(const FeeRow& row) { return !row.cuota; }

bool monthPaid(const std::vector<FeeRow>& rows, int mes) {
  return std::any_of(rows.begin(), rows.end(), [mes](const FeeRow& r) { return isPayment(r) && r.mes == mes; });
}

bool cancellationTakes(const FeeRow& row, const std::vector<FeeRow>& rows) {
  // The charge's own row pays nothing and no payment row of its month exists.
  return row.cuota && row.importeHundredths != 0 && row.pagoHundredths == 0 && !monthPaid(rows, row.mes);
}

bool comesBack(const FeeRow& row, const std::vector<FeeRow>& rows) {
  return row.cuota && row.taken && row.importeHundredths == 0 && row.pagoHundredths == 0 && !monthPaid(rows, row.mes);
}

bool paidSinceTaken(const FeeRow& row, const std::vector<FeeRow>& rows) {
  // A taken charge that no longer comes back must have been paid since, on its row or by a payment
  // of its month.
  return row.cuota && row.taken && row.importeHundredths == 0 && !comesBack(row, rows);
}

bool enrolmentFeePaid(const FeeYear& y) {
  // The enrolment fee lives in the month just before the first fee month.
  const int feeMonth = y.firstMonth - 1;
  qlonglong amount = 0, onRows = 0, byPayments = 0;
  for (const FeeRow& r : y.rows) {
    if (r.mes != feeMonth) continue;
    if (isPayment(r)) {
      byPayments += r.importeHundredths;
    } else {
      // amount() counts a taken fee at the amount it had.
      amount += r.amount();
      onRows += r.pagoHundredths;
    }
  }
  // The maximum of the two, not their sum, so one payment recorded both ways counts once. Example:
  // a 5000 charge with pago 5000 and a 5000 payment row is paid (5000 ≥ 5000). With no rows, paid
  // is 0, which gives false.
  const qlonglong paid = std::max(onRows, byPayments);
  return paid > 0 && paid >= amount;
}

FeePlan feePlan(const FeeYear& y, const FeeChoice* choice) {
  FeePlan p;
  const int feeMonth = y.firstMonth - 1;
  // A former member with fee rows is charged again as after a cancellation.
  p.mode = y.rows.empty()                                       ? FeeMode::New
           : (!y.enrolled && y.cancelledThisYear) || !y.member ? FeeMode::Again
                                                               : FeeMode::Kept;
  // What the rows hold: the charges kept (those that carry money, or any of
  // an enrolment), the charges taken that come back, the enrolment fee kept
  // or taken, its payment.
  bool keptYearly = false;
  QList<int> keptMonths;
  std::vector<const FeeRow*> taken;
  const FeeRow *keptFee = nullptr, *takenFee = nullptr;
  for (const FeeRow& r : y.rows) {
    // Payment rows are only read through monthPaid and enrolmentFeePaid.
    if (!r.cuota) continue;
    // A row that comes back is not kept, so its month stays uncovered and is charged again.
    if (comesBack(r, y.rows)) {
      taken.push_back(&r);
      p.takenRows.push_back(r.rowId);
      if (r.mes == feeMonth) takenFee = &r;
      continue;
    }
    if (paidSinceTaken(r, y.rows)) p.paidSince.push_back(r.rowId);
    if (r.taken && r.importeHundredths != 0) p.givenSince.push_back(r.rowId);
    // Kept rows outside the yearly month, the enrolment fee and firstMonth..lastMonth cover
    // nothing.
    if (r.mes == students::kYearlyFeeMonth) {
      keptYearly = true;
    } else if (r.mes == feeMonth) {
      keptFee = &r;
    } else if (r.mes >= y.firstMonth && r.mes <= y.lastMonth) {
      keptMonths << r.mes;
    }
  }
  // The enrolment fee is paid when what was paid for it reaches its amount.
  const bool feePayment = enrolmentFeePaid(y);
  // After this year's cancellation, what no kept row covers: nothing under
  // a kept yearly row, else each fee month without a kept charge.
  std::vector<int> uncovered;
  // Worked out in every mode but read only for Again.
  if (!keptYearly)
    for (int m = y.firstMonth; m <= y.lastMonth; ++m)
      if (!keptMonths.contains(m)) uncovered.push_back(m);
  const int her = categoryIndex(y.categories, y.category);
  FeeChoice& open = p.opening;
  switch (p.mode) {
    case FeeMode::New:
      // The other opening fields keep their defaults, so "Ingresa cuota?" opens unticked.
      open.category = y.categories.empty() ? -1 : 0;
      break;
    case FeeMode::Kept:
      // The kept fee row, if any, sets pays and the amount shown.
      open = {true, her, keptFee != nullptr, feePayment, keptFee ? keptFee->amount() : 0};
      p.feesOpen = p.collectorOpen = p.enrolmentFeeOpen = false;
      break;
    case FeeMode::Again: {
      // A member gets back what the cancellation took; one who had left (a
      // former member, made "libre" before it included) stays out unless
      // the secretary ticks "Ingresa cuota?".
      const FeeRow* fee = keptFee ? keptFee : takenFee;
      // A kept fee row is preferred over a taken one. Only a member opens ticked.
      open = {y.member, her, fee != nullptr, feePayment, fee ? fee->amount() : 0};
      p.collectorOpen = false;
      // An enrolment fee still kept cannot be entered again.
      p.enrolmentFeeOpen = !keptFee;
      break;
    }
  }
  // With no choice the plan is evaluated for its own opening, so the form and the save agree at
  // opening.
  const FeeChoice& c = choice ? *choice : open;
  const bool listed = c.category >= 0 && c.category < int(y.categories.size());
  const Category* in = listed ? &y.categories[size_t(c.category)] : nullptr;
  const bool feeDue = c.fees && c.pays && p.enrolmentFeeOpen;
  switch (p.mode) {
    case FeeMode::Kept:
      // Kept writes nothing, so the row lists collected above are dropped.
      p.takenRows.clear();
      p.paidSince.clear();
      p.givenSince.clear();
      return p;
    case FeeMode::New:
      p.categoryOpen = c.fees;
      if (!c.fees) return p;
      // A ticked fee with amount 0 is refused before anything is charged.
      if (feeDue && c.amountHundredths == 0) {
        p.refusal = FeeRefusal::ZeroAmount;
        return p;
      }
      p.charge = in ? c.category : -1;
      // Example: firstMonth 3 and lastMonth 12 in a monthly category of 2000 give ten charges of
      // 2000. An unlisted category gives charge -1 and amounts of 0.
      if (in && in->yearly)
        p.months = {students::kYearlyFeeMonth};
      else
        for (int m = y.firstMonth; m <= y.lastMonth; ++m) p.months.push_back(m);
      p.amounts.assign(p.months.size(), in ? in->amountHundredths : 0);
      p.enrolmentFee = feeDue;
      p.newMember = true;
      return p;
    case FeeMode::Again: break;
  }
  p.dropTaken = !taken.empty();
  // The category opens only when a month is uncovered or an enrolment fee is due.
  p.categoryOpen = c.fees && (!uncovered.empty() || feeDue);
  if (!c.fees) {
    // Unticked: she leaves, and with dropTaken set the taken rows still go.
    p.leaves = true;
    return p;
  }
  p.memberAgain = true;
  p.charge = in ? c.category : -1;
  if (feeDue && c.amountHundredths == 0)
    p.refusal = FeeRefusal::ZeroAmount;
  else if (p.categoryOpen && !in)
    p.refusal = FeeRefusal::NoCategory;
  else if (!uncovered.empty() && in->yearly && !keptMonths.isEmpty())
    p.refusal = FeeRefusal::YearlyOverMonths;
  if (p.refusal != FeeRefusal::None) return p;
  if (!uncovered.empty()) p.months = in->yearly ? std::vector<int>{students::kYearlyFeeMonth} : uncovered;
  // Each charge taken in the category it comes back in comes back as itself,
  // at the amount it had (two of one month as two); any other month at the
  // category's amount.
  std::vector<int> months;
  // Example: month 4 taken twice in category "A" at 1500 and 1800 gives months [4, 4] with amounts
  // [1500, 1800]; month 5 gets the category's amount.
  for (int m : p.months) {
    bool own = false;
    for (const FeeRow* t : taken)
      if (t->mes == m && t->categoria == in->code) {
        own = true;
        months.push_back(m);
        p.amounts.push_back(t->anuladoHundredths);
      }
    if (!own) {
      months.push_back(m);
      p.amounts.push_back(in->amountHundredths);
    }
  }
  p.months = std::move(months);
  p.enrolmentFee = feeDue;
  return p;
}

bool transferDefault(const Cursado& cursado, int borra) {
  const QChar two = cursado.at(2);
  // Any non-zero borra reads position 2 as '5'; borra 0 reads it as '2' or '3'.
  return borra == 0 ? (two == u'2' || two == u'3') : two == u'5';
}

bool cancelledThisYear(const Cursado& cursado, int borra, const QDate& fechabaja, int schoolYear) {
  return !cursado.enrolled() && borra == 1 && fechabaja.isValid() && fechabaja.year() == schoolYear;
}

bool repeatsGradeYear(const CourseKey& clave, bool cancelled, int attendedYear, const CourseKey& chosen) {
  if (clave.isEmpty() || chosen.level() != clave.level()) return false;
  const int year = chosen.yearNumber();
  // Same level and same grade year always counts as a repeat, cancelled or not.
  if (year == clave.yearNumber()) return true;
  return cancelled && attendedYear > 0 && year == attendedYear;
}

CourseKey proposedCourse(const CourseKey& clave, const Cursado& cursado, const CourseKey& preinscur,
                         bool cancelled) {
  if (clave.isEmpty()) return preinscur;
  // While enrolled or after this year's cancellation, her own course beats the pre-enrolment.
  if (cursado.enrolled() || cancelled) return clave;
  if (!preinscur.isEmpty()) return preinscur;
  // Promoted last year: the next grade year in two digits, with the rest of the padded key kept.
  // Example: "03…" becomes "04…", and 9 becomes "10".
  if (cursado.at(2) == u'0' && clave.yearNumber() > 0)
    return CourseKey(QString::number(clave.yearNumber() + 1).rightJustified(2, u'0') + clave.padded().mid(2));
  return clave;
}

QDate enrolmentDateDefault(const Cursado& cursado, const QDate& fecing, const QDate& levelStart,
                           const QDate& levelEnd) {
  // An invalid bound does not restrict. Outside the bounds, or when she is not enrolled, the
  // level's start is used, which may itself be invalid.
  if (cursado.enrolled() && fecing.isValid() && (!levelStart.isValid() || fecing >= levelStart) &&
      (!levelEnd.isValid() || fecing <= levelEnd))
    return fecing;
  return levelStart;
}

QString cancelQuestion(const QString& name, const QString& sexo) {
  // Only a trimmed "F" gives the feminine form; any other value gives "el alumno ".
  return u"Está seguro de Anular la Matrícula " +
         (sexo.trimmed() == u"F" ? QStringLiteral("la alumna ") : QStringLiteral("el alumno ")) + name + u'?';
}

const std::vector<PreviousState>& previousStates() {
  // Built once and in screen order; the indexes of cancelledCursado follow this order.
  static const std::vector<PreviousState> states = {
      {4001, QStringLiteral("No conoce el estado anterior"), u' '},
      {4003, QStringLiteral("Finalizó el Ciclo Lectivo y promovió"), u'0'},
      {4002, QStringLiteral("Repitió el Ciclo Lectivo anterior"), u'1'},
      {4004, QStringLiteral("Finalizó el anterior Ciclo Lectivo"), u'4'},
      {4005, QStringLiteral("Egresó con Pase"), u'5'},
      {4006, QStringLiteral("Quedó Libre por Faltas"), u'6'},
      {4007, QStringLiteral("Quedó Libre por Abandono"), u'7'},
      {4008, QStringLiteral("Quedó Libre por Sanciones"), u'8'},
      {4009, QStringLiteral("Falleció"), u'9'},
      {4010, QStringLiteral("Egresó con Claustro Docente"), u'D'},
  };
  return states;
}

Cursado cancelledCursado(int index) {
  const auto& s = previousStates();
  // Out-of-range indexes give a blank code. Example: index 2 takes '0' and writes "10 ".
  const QChar code = index >= 1 && index <= int(s.size()) ? s[size_t(index - 1)].code : QChar(u' ');
  return Cursado(QStringLiteral("1") + code + u' ');
}

}  // namespace enrolment
