/*
 * Runs the student enrolment screens: a filterable student list, the enrolment dialog for one
 * student, a cancellation dialog and a few small prompt and list dialogs. MATRI_ALUMN reads the
 * list and shows it in a grid. Choosing a row reads that student and calls MATRICULACION. That
 * function checks any existing enrolment, exams and owed subjects, runs the promotion rules
 * (VALIDADOR) whenever a course is chosen, and passes a SaveInput to GR_MATRI. A student who is
 * already enrolled can instead go through cancelDialog, which fills its course lists with
 * RECARGAACURSO_1 and calls ANULA_MATRICULA. Combo positions are 1-based throughout, and position
 * 1 is often a blank or "all" entry. A ReadAlong carries the list's query into the save so the
 * list can be refreshed from rows read together with the writes.
 */
#include "enrolment/views.h"

#include <algorithm>

#include <QColor>
#include <QDateEdit>
#include <QPushButton>

#include "enrolment/form.h"
#include "kit/db/server.h"
#include "kit/gui/dialog.h"
#include "kit/gui/fonts.h"
#include "kit/gui/messages.h"
#include "shell/features.h"
#include "shell/session.h"
#include "shell/state.h"
#include "students/students.h"

namespace enrolment {

using kit::db::Record;
using kit::db::Records;
using kit::gui::Column;

namespace {

// Row text colours used by colourOf and by the list's colour legend; kFilter is the background
// given to the list's three filter combos.
const QColor kRed(255, 0, 0);
const QColor kNavy(0, 0, 128);
const QColor kBlue(0, 0, 255);
const QColor kGreen(0, 128, 0);
const QColor kPurple(128, 0, 128);
const QColor kFilter(255, 255, 198);

// Maps each RowColour to its grid text colour; the return after the switch covers a value outside
// the listed cases and falls back to the Attending navy.
QColor colourOf(RowColour c) {
  switch (c) {
    case RowColour::PreEnrolled: return kGreen;
    case RowColour::Attending: return kNavy;
    case RowColour::Left: return kPurple;
    case RowColour::NotAttending: return kRed;
  }
  return kNavy;
}

// Linear search comparing each level's trimmed "codigo" with the one-character code. The returned
// pointer points into levels, so it stays valid only while that Records is alive and unchanged.
// Returns nullptr when no level has the code.
const Record* levelNamed(const Records& levels, QChar code) {
  for (const Record& r : levels)
    if (r.value(QStringLiteral("codigo")).trimmed() == QString(code)) return &r;
  return nullptr;
}

// Trimmed name of the level with that code, or an empty QString when none matches; it feeds the
// level names in the validator input.
QString levelName(const Records& levels, QChar code) {
  const Record* r = levelNamed(levels, code);
  return r ? r->value(QStringLiteral("nombre")).trimmed() : QString();
}

}  // namespace

// --- small dialogs ---------------------------------------------------------

int OPCIO_MATRI(const QStringList& captions, const QString& text) {
  // The dialog resource is chosen by button count, clamped to 1..3: two captions open
  // "OPCIONES_2", and five captions open "OPCIONES_3" with only the first three shown. Buttons
  // 102, 103 and 104 get captions in order.
  const int count = int(qBound(qsizetype(1), captions.size(), qsizetype(3)));
  kit::gui::Dialog d(u"OPCIONES_" + QString::number(count));
  d.setTitle(QStringLiteral("Atención"));
  kit::gui::Label* label = d.label(101);
  label->setFont(kit::gui::font(QStringLiteral("Tahoma"), 13, true));
  label->setColor(kRed);
  label->setWordWrap(true);
  label->setText(text);
  // Stays 0 when the dialog is closed without pressing a button, so callers get 0 for dismissal
  // and the 1-based caption index otherwise.
  int pressed = 0;
  for (int i = 0; i < count; ++i) {
    d.button(102 + i)->setCaption(captions[i]);
    // The handlers capture d and pressed by reference; they can only run inside d.exec() below,
    // while both locals still exist.
    d.onButton(102 + i, [&d, &pressed, i] {
      pressed = i + 1;
      d.accept();
    });
  }
  d.exec();
  return pressed;
}

// Shows the strings one per row in a single-column grid, with a footnote under it and one button
// to close.
void ACHO(const QStringList& rows, const QString& title, const QString& header, const QString& footnote) {
  kit::gui::Dialog d(QStringLiteral("BROW_CHIQUITO"));
  d.setTitle(title);
  kit::gui::Grid* grid = d.grid(101);
  // The text callback indexes rows directly; setRowCount below uses rows.size(), which keeps r
  // within range.
  grid->setColumns({{.header = header, .width = 350, .align = Qt::AlignCenter, .text = [&](int r) { return rows[r]; }}});
  grid->setFrozenColumns(1);
  grid->setShowGrid(true);
  grid->setRowCount(int(rows.size()));
  grid->goTo(0);
  d.label(103)->setText(footnote);
  d.onButton(102, [&d] { d.accept(); });
  d.onInit([grid] { grid->setFocus(); });
  d.exec();
}

// Formats each owed row once into a QStringList. The grid cells then read from those lists, so the
// formatting is not redone on every repaint.
void VISUMATADEU(const std::vector<OwedRow>& rows, const QString& text) {
  kit::gui::Dialog d(QStringLiteral("MATERIAS_ADEUDADAS"));
  kit::gui::Label* label = d.label(101);
  label->setFont(kit::gui::font(QStringLiteral("Tahoma"), 13, true));
  label->setColor(kRed);
  label->setText(text);
  std::vector<QStringList> lines;
  for (const OwedRow& r : rows) lines.push_back(owedLine(r));
  const QStringList headers = {QStringLiteral("Condic"), QStringLiteral("Asignatura"), QStringLiteral("Curso"),
                               QStringLiteral("C.Lect."), QStringLiteral("P.Estudio")};
  const int widths[] = {60, 200, 90, 60, 150};
  std::vector<Column> columns;
  // Five columns, each taking its header and width from the arrays above; only the subject column
  // (index 1) is left-aligned. QStringList::value(c) gives an empty cell when a formatted line is
  // shorter than five fields.
  for (int c = 0; c < 5; ++c)
    columns.push_back({.header = headers[c],
                       .width = widths[c],
                       .align = c == 1 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::Alignment(Qt::AlignCenter),
                       .text = [&lines, c](int r) { return lines[size_t(r)].value(c); }});
  kit::gui::Grid* grid = d.grid(102);
  grid->setColumns(std::move(columns));
  // The condition and subject columns stay in place when the grid scrolls sideways.
  grid->setFrozenColumns(2);
  grid->setRowCount(int(lines.size()));
  grid->goTo(0);
  d.onButton(103, [&d] { d.accept(); });
  d.onInit([grid] { grid->setFocus(); });
  d.exec();
}

// Asks for the date of a course or speciality change, starting from the system date FECHASIS.
// Returns nullopt on cancel or close.
std::optional<QDate> CAMBIAFECHA(bool modalityChanges, const QDate& from, const QDate& until) {
  kit::gui::Dialog d(QStringLiteral("CAMBIAFECHA"));
  d.label(101)->setText(u"Fecha del Cambio " +
                        (modalityChanges ? QStringLiteral("Especialidad") : QStringLiteral("Curso    ")));
  kit::gui::DateField* date = d.dateField(102);
  date->setDate(shell::state().FECHASIS);
  auto valid = [&] {
    const QDate v = date->date();
    // An invalid bound leaves that side open. A date equal to from is accepted, but a date equal
    // to until is refused, so the range is [from, until).
    return v.isValid() && (!from.isValid() || v >= from) && (!until.isValid() || v < until);
  };
  std::optional<QDate> chosen;
  d.onButton(103, [&] {
    // An invalid or out-of-range date keeps the dialog open with no message.
    if (!valid()) return;
    chosen = date->date();
    d.accept();
  });
  d.onButton(104, [&d] { d.reject(); });
  d.exec();
  return chosen;
}

// Bundles the three prompts that examGate and VALIDADOR ask through: a multi-button choice through
// OPCIO_MATRI, a yes/no question and a stop message.
Asker screenAsker() {
  Asker a;
  a.choice = [](const QStringList& captions, const QString& text) { return OPCIO_MATRI(captions, text); };
  a.yesNo = [](const QString& text, const QString& caption) { return kit::gui::MsgYesNo(text, caption); };
  a.stop = [](const QString& text) { kit::gui::MsgStop(text, QStringLiteral("Atención")); };
  return a;
}

// --- the cancellation dialog ---------------------------------------------------

int RECARGAACURSO_1(const Records& courses, CourseLists& lists, bool firstFilling, bool current, QChar level,
                    const QString& select) {
  // Lists are rebuilt from scratch on every call. On the first filling, a blank entry leads all
  // three lists so that combo position 1 means no course.
  lists = {};
  if (firstFilling) {
    lists.labels << QString();
    lists.keys << QString();
    lists.plans << QString();
  }
  int found = 0;
  for (const Record& c : courses) {
    const CourseKey k(c.value(QStringLiteral("codigo")).toString());
    // Keeps only courses of the given level whose "actual" flag matches the current checkbox.
    if (k.level() != level || c.value(QStringLiteral("actual")).toBool() != current) continue;
    lists.labels << comboLabel(k);
    lists.keys << k.text.trimmed();
    lists.plans << c.value(QStringLiteral("plan")).trimmed();
    // The size after appending is the 1-based combo position of the match. For example, with the
    // leading blank entry, a match that is the second course kept gives 3. The result is 0 when
    // select is not among the kept courses.
    if (k.text.trimmed() == select.trimmed()) found = int(lists.keys.size());
  }
  return found;
}

// Reads the school's courses ordered by code, preselects the student's level and course, and
// refills the course combo whenever the level or the current checkbox changes. Returns true only
// when a cancellation was saved.
bool cancelDialog(const Context& ctx, Record& student, const Records& levels, ReadAlong* along) {
  kit::db::Server& server = shell::OSERVER();
  auto q = server.query(u"SELECT codigo,plan,actual FROM cursos WHERE colegio=" + kit::db::sqlLiteral(ctx.school) +
                        u" ORDER BY codigo");
  // A read that failed showed its error: the dialog does not open on nothing.
  if (!q->ok()) return false;
  const Records courses = q->records();
  const CourseKey clave(student.value(QStringLiteral("clave")).toString());
  kit::gui::Dialog d(QStringLiteral("ANULA_MATRICULA"));
  kit::gui::Label* name = d.label(4011);
  name->setFont(kit::gui::font(QStringLiteral("Tahoma"), 12, true));
  name->setColor(kRed);
  name->setText(u"Alumno: " + student.value(QStringLiteral("nombre")).trimmed());
  kit::gui::Combo* levelCombo = d.combo(100);
  kit::gui::Combo* courseCombo = d.combo(101);
  kit::gui::CheckBox* current = d.checkBox(102);
  QStringList levelNames, levelCodes;
  // Stays 1, the first level, when the student's course level is not in levels.
  int levelAt = 1;
  for (const Record& l : levels) {
    levelNames << l.value(QStringLiteral("nombre")).trimmed();
    levelCodes << l.value(QStringLiteral("codigo")).trimmed();
    if (levelCodes.back() == QString(clave.level())) levelAt = int(levelCodes.size());
  }
  levelCombo->setItems(levelNames, levelAt);
  current->setChecked(true);
  CourseLists lists;
  auto fill = [&](bool first) {
    // Position 0 gives an empty code through value(), and the null QChar then passed matches no
    // course.
    const QString code = levelCodes.value(levelCombo->position() - 1);
    const int at = RECARGAACURSO_1(courses, lists, first, current->isChecked(), code.isEmpty() ? QChar() : code.at(0),
                                   clave.text);
    // A first filling with no match opens on the blank entry (position 1). Later fills have no
    // blank entry and pass on whatever RECARGAACURSO_1 returned, including 0.
    courseCombo->setItems(lists.labels, at == 0 && first ? 1 : at);
  };
  fill(true);
  levelCombo->onChange([&] { fill(false); });
  current->onChange([&] { fill(false); });
  kit::gui::RadioGroup* states = d.radios({4001, 4003, 4002, 4004, 4005, 4006, 4007, 4008, 4009, 4010});
  // The radio group starts at value 1; states->value() is passed to ANULA_MATRICULA as the chosen
  // state.
  states->setValue(1);
  bool cancelled = false;
  // Declared outside the handler, so repeated presses of the accept button share the same unknown
  // saves.
  shell::UnknownSaves<Record> unknown;
  d.onButton(107, [&] {
    // Without a blank entry, position 1 maps to keys[0], the first listed course; with the blank
    // entry, position 1 gives an empty key.
    const QString key = lists.keys.value(courseCombo->position() - 1);
    // The dialog closes only when ANULA_MATRICULA reports success; otherwise it stays open for
    // another try.
    if (ANULA_MATRICULA(server, ctx, student, key, states->value(), along, &unknown)) {
      cancelled = true;
      d.accept();
    }
  });
  d.onButton(108, [&d] { d.reject(); });
  d.exec();
  return cancelled;
}

// --- one student's enrolment -----------------------------------------------

bool MATRICULACION(const Context& ctx, const Record& studentRow, const Records& levels, const Preceptor& preceptor,
                   ReadAlong* along) {
  kit::db::Server& server = shell::OSERVER();
  // A copy, so cancelDialog and the save can change the record without touching the caller's row.
  Record student = studentRow;
  const QString name = student.value(QStringLiteral("nombre")).trimmed();
  const CourseKey clave(student.value(QStringLiteral("clave")).toString());
  const CourseKey preinscur(student.value(QStringLiteral("preinscur")).toString());
  const Cursado cursado(student.value(QStringLiteral("cursado")).toString());
  // 1. Already enrolled.
  if (attending(cursado)) {
    // Button 1 continues with enrolment and button 3 opens the cancellation dialog; any other
    // result, including 0 from closing, abandons.
    const int pressed = OPCIO_MATRI(
        {QStringLiteral("Continúa"), QStringLiteral("Cancela"), QStringLiteral("Anula Matriculación")},
        u"El Alumno " + name + u" ya registra inscripción/matrícula - Nº: " +
            student.value(QStringLiteral("num_mat")).trimmed() + u" - Curso: " +
            courseLabel(clave.isEmpty() ? preinscur : clave));
    if (pressed == 3) return cancelDialog(ctx, student, levels, along);
    if (pressed != 1) return false;
  } else if (cursado.enrolled()) {
    return cancelDialog(ctx, student, levels, along);
  }
  const StudentData data = readStudentData(server, ctx, student, preceptor.document);
  // A read that failed showed its error: the exam permits, the owed subjects
  // and the promotion rules do not run on nothing, and the dialog does not open.
  if (!data.ok) return false;
  // Uses the level of the student's course, or of the pre-enrolment course when the student has no
  // course key yet.
  const QChar level = clave.isEmpty() ? preinscur.level() : clave.level();
  const Record* levelRow = levelNamed(levels, level);
  // 3. Exams and owed subjects.
  if (!clave.isEmpty() && (level == u'M' || level == u'T')) {
    if (!examGate(data.exams, screenAsker(), [](const QString& title, const QString& header, const QStringList& rows) {
          ACHO(rows, title, header);
        }))
      return false;
    const OwedCount owed = countOwed(data.owed);
    // The limit comes from the level's "c_mat_repi" and is 0 when the level is not found. Only
    // option 2 shows the owed subjects and abandons; option 1 or closing the prompt carries on.
    const int limit = levelRow ? levelRow->value(QStringLiteral("c_mat_repi")).toInt() : 0;
    if (owed.exceeds(limit) &&
        OPCIO_MATRI({QStringLiteral("Continuar"), QStringLiteral("Asignaturas adeudadas")}, owedText(name, owed)) == 2) {
      VISUMATADEU(data.owed, u"Alumno: " + name);
      return false;
    }
  }
  const bool cancelled = cancelledThisYear(student, ctx.schoolYear);
  // Builds the validator input from the student's fixed state plus the chosen key, and asks its
  // questions on screen; it runs for the preset course and for each course picked later.
  auto validate = [&](const CourseKey& chosen) {
    ValidatorInput v;
    v.student = clave;
    v.cursado = cursado;
    v.cancelledThisYear = cancelled;
    v.attendedYear = data.attendedYear;
    v.preinscur = preinscur;
    v.chosen = chosen;
    v.studentLevelName = levelName(levels, clave.level());
    v.chosenLevelName = levelName(levels, chosen.level());
    v.lastYear = data.lastYear;
    v.history = data.history;
    v.schoolYear = ctx.schoolYear;
    return VALIDADOR(v, screenAsker());
  };
  SaveInput in;
  in.student = student;
  in.categories = data.categories;
  in.collectors = data.collectors;
  in.feeRows = data.fees;
  in.attendedYear = data.attendedYear;
  // The proposed course: a course other than the student's own passes the
  // promotion rules as a chosen one does (their questions come now).
  CourseKey preset(data.proposed.key);
  // The padded keys are compared, so keys that differ only in padding count as the student's own
  // course, which skips the promotion rules and leaves the in fields at their defaults.
  if (!preset.isEmpty() && preset.padded() != clave.padded()) {
    const ValidatorResult r = validate(preset);
    in.caso = r.caso;
    in.differentCourse = r.differentCourse;
    in.repeatAnswered = r.repeatAnswered;
    // A rejected preset opens the combo on the blank entry, with caso set to 1 and differentCourse
    // cleared; repeatAnswered keeps the validator's answer.
    if (!r.ok()) {
      preset = CourseKey();
      in.caso = 1;
      in.differentCourse = false;
    }
  }

  kit::gui::Dialog d(QStringLiteral("MATRICULALUMNO"));
  d.label(101)->setText(preceptor.name);
  d.label(101)->setColor(kRed);
  d.label(101)->setFont(kit::gui::font(QStringLiteral("Tahoma"), 11, true));
  d.label(102)->setText(name);
  d.label(103)->setText(data.previousCourse);
  d.label(104)->setText(data.previousNumber);
  d.label(105)->setText(student.value(QStringLiteral("num_mat")).trimmed());
  d.label(105)->setColor(kNavy);
  d.label(105)->setFont(kit::gui::font(QStringLiteral("Tahoma"), 11, true));
  kit::gui::Combo* courseCombo = d.combo(106);
  kit::gui::DateField* date = d.dateField(107);
  kit::gui::CheckBox* transfer = d.checkBox(120);
  kit::gui::CheckBox* alternatives = d.checkBox(108);
  kit::gui::CheckBox* fees = d.checkBox(110);
  kit::gui::Combo* categoryCombo = d.combo(112);
  kit::gui::Combo* collectorCombo = d.combo(113);
  kit::gui::CheckBox* pays = d.checkBox(114);
  kit::gui::CheckBox* paid = d.checkBox(115);
  kit::gui::Entry* amount = d.entry(116);
  transfer->setColor(kBlue);
  categoryCombo->setFont(kit::gui::font(QStringLiteral("Courier New"), 11));
  collectorCombo->setFont(kit::gui::font(QStringLiteral("Courier New"), 11));

  // The blank first entry means position 1 is no course and position p >= 2 maps to data.courses[p
  // - 2]; positionOf returns 1 for a key that is not offered.
  QStringList labels = {QString()};
  for (const CourseChoice& c : data.courses) labels << c.label;
  auto positionOf = [&](const CourseKey& k) {
    for (size_t i = 0; i < data.courses.size(); ++i)
      if (data.courses[i].key == k.text.trimmed()) return int(i) + 2;
    return 1;
  };
  courseCombo->setItems(labels, preset.isEmpty() ? 1 : positionOf(preset));

  FormModel model;
  model.hasOwed = !data.owed.empty();
  // Starts at the student's own level and follows the chosen course; it drives the date range and
  // gives the saved level when no course is chosen.
  const Record* positioned = levelRow;
  // The chosen course's plan as read, from which its subject list is built
  // for either alternatives flag without reading again.
  students::EnrolmentPlanRows planRows;
  students::SubjectList subjects;
  auto chosenCourse = [&]() -> const CourseChoice* {
    // Inverse of positionOf: blank or out-of-range positions give nullptr.
    const int p = courseCombo->position() - 2;
    return p >= 0 && p < int(data.courses.size()) ? &data.courses[size_t(p)] : nullptr;
  };
  auto rebuildSubjects = [&] {
    subjects.clear();
    if (const CourseChoice* c = chosenCourse()) {
      const PlanCode plan(c->plan);
      // Alternatives are included only when their checkbox is ticked and the model shows that
      // checkbox.
      subjects = planRows.subjects(students::enrolmentSituation(cursado, clave, plan), plan,
                                   alternatives->isChecked() && model.visible(108));
    }
  };
  // The chosen course's plan; false when the read failed (its error shown).
  auto readPlan = [&](const CourseChoice& c) {
    const QStringList sql =
        students::enrolmentPlanSql(ctx.school, ctx.schoolYear, student.value(QStringLiteral("codigo")).trimmed(),
                                   cursado.enrolled(), PlanCode(c.plan).level(), kit::db::sqlLiteral(c.plan));
    const auto answers = server.batch(sql);
    // Any failed statement abandons the read, leaving planRows as it was.
    if (!std::all_of(answers.begin(), answers.end(), [](const auto& q) { return q->ok(); })) return false;
    planRows = students::enrolmentPlanRows(answers, 0, size_t(sql.size()));
    return true;
  };
  auto alternativesOf = [&](const CourseChoice* c) {
    // Only level 'M' courses whose plan offers alternatives enable the alternatives choice.
    return c && CourseKey(c->key).level() == u'M' && planRows.hasAlternatives(PlanCode(c->plan));
  };
  auto apply = [&] {
    // Pushes the model's enabled and visible flags onto the controls; every change to the model is
    // followed by this call.
    for (int id : {110, 112, 113, 114, 115, 116}) d.control(id)->setEnabled(model.enabled(id));
    for (int id : {121, 119, 108}) d.control(id)->setVisible(model.visible(id));
  };
  // The preset course: its subject list at once (read with the student), without alternatives.
  if (const CourseChoice* c = chosenCourse()) {
    // The preset course uses the plan rows read with the student's data, so opening the dialog
    // needs no plan query.
    planRows = data.proposedRows;
    positioned = levelNamed(levels, CourseKey(c->key).level());
    model.chooseCourse(courseCombo->position() - 1, CourseKey(c->key).level(), true, alternativesOf(c));
    rebuildSubjects();
  }
  // 5. Defaults. The date is valid from the positioned level's start to the end of the school year.
  auto limitDate = [&] {
    // The lower bound is the positioned level's "inicio", or 1 January of the school year when
    // there is no level; the upper bound is always 31 December of the school year.
    date->setRange(positioned ? positioned->value(QStringLiteral("inicio")).toDate() : QDate(ctx.schoolYear, 1, 1),
                   QDate(ctx.schoolYear, 12, 31));
  };
  limitDate();
  // The default comes from the enrolment state, the entry date "fecing" and the level's start and
  // end. When no level is positioned, invalid dates are passed.
  date->setDate(enrolmentDateDefault(cursado, student.value(QStringLiteral("fecing")).toDate(),
                                     positioned ? positioned->value(QStringLiteral("inicio")).toDate() : QDate(),
                                     positioned ? positioned->value(QStringLiteral("final")).toDate() : QDate()));
  transfer->setChecked(transferDefault(cursado, student.value(QStringLiteral("borra")).toInt()));
  // 6. Fees, as the year's fee rule opens them: with fee rows, on the
  // category she is a member of (none shown when the catalogue no longer
  // has it) and her collector.
  QStringList categoryLabels, collectorLabels;
  for (const Category& c : data.categories) categoryLabels << c.label();
  for (const Collector& c : data.collectors) collectorLabels << c.label();
  // Defaults to the first collector when there are any, and 0 otherwise. The student's own
  // "cobrador" replaces it only when the year has fee rows.
  int collectorAt = collectorLabels.isEmpty() ? 0 : 1;
  model.openFees(data.feeYear(student, ctx));
  if (!data.fees.empty())
    for (size_t i = 0; i < data.collectors.size(); ++i)
      if (data.collectors[i].code == student.value(QStringLiteral("cobrador")).toInt()) collectorAt = int(i) + 1;
  // model.fee.category is 0-based and the combo is 1-based, hence the +1 here and the -1 when
  // reading it back.
  categoryCombo->setItems(categoryLabels, model.fee.category + 1);
  collectorCombo->setItems(collectorLabels, collectorAt);
  auto showFees = [&] {
    // Re-syncs every fee control from the model, because setFees and setPays can change several
    // fee fields at once.
    fees->setChecked(model.fee.fees);
    if (categoryCombo->position() != model.fee.category + 1) categoryCombo->setPosition(model.fee.category + 1);
    pays->setChecked(model.fee.pays);
    paid->setChecked(model.fee.paid);
    // The amount is kept in hundredths: 12345 shows as 123.45.
    amount->setNumber(double(model.fee.amountHundredths) / 100.0);
    apply();
  };
  showFees();
  fees->onChange([&] {
    model.setFees(fees->isChecked());
    showFees();
  });
  categoryCombo->onChange([&] {
    // A category change only updates the model and the enabled state; the other fee values are not
    // redrawn.
    model.fee.category = categoryCombo->position() - 1;
    apply();
  });
  pays->onChange([&] {
    model.setPays(pays->isChecked());
    showFees();
  });
  paid->onChange([&] { model.fee.paid = paid->isChecked(); });
  alternatives->onChange([&] { rebuildSubjects(); });
  // 9. Choosing a course runs the promotion rules.
  courseCombo->onChange([&] {
    const CourseChoice* c = chosenCourse();
    if (!c) {
      model.chooseCourse(0, QChar(), false, false);
      subjects.clear();
      apply();
      return;
    }
    const CourseKey chosen(c->key);
    const ValidatorResult r = validate(chosen);
    in.caso = r.caso;
    in.differentCourse = r.differentCourse;
    in.repeatAnswered = r.repeatAnswered;
    // A course whose plan could not be read is not taken.
    if (r.ok() && readPlan(*c)) {
      positioned = levelNamed(levels, chosen.level());
      limitDate();
      model.chooseCourse(courseCombo->position() - 1, chosen.level(), true, alternativesOf(c));
      rebuildSubjects();
    } else {
      model.chooseCourse(0, QChar(), false, false);
      subjects.clear();
      courseCombo->setPosition(1);
    }
    apply();
  });
  d.onButton(119, [&] {
    // Shows the subject list only when a course is chosen.
    if (const CourseChoice* c = chosenCourse()) students::VISUAMATE(subjects, c->key);
  });
  d.onButton(121, [&] { VISUMATADEU(data.owed, u"Alumno: " + name); });
  bool saved = false;
  d.onButton(1001, [&] {
    const CourseChoice* c = chosenCourse();
    in.chosen = c ? CourseKey(c->key) : CourseKey();
    in.plan = c ? c->plan : QString();
    // With no course chosen, the saved level is the positioned one.
    const Record* lv = c ? levelNamed(levels, in.chosen.level()) : positioned;
    in.level = lv ? *lv : Record();
    in.subjects = subjects;
    in.date = date->date();
    in.transfer = transfer->isChecked();
    in.fees = fees->isChecked();
    in.category = categoryCombo->position() - 1;
    in.collector = collectorCombo->position() - 1;
    in.pays = pays->isChecked();
    in.paid = paid->isChecked();
    // The displayed amount is converted back to hundredths with rounding, so 123.45 is stored as
    // 12345.
    in.amountHundredths = qRound64(amount->number() * 100.0);
    Field focus = Field::None;
    // GR_MATRI gets CAMBIAFECHA to ask for a change date. On failure it names a field, which takes
    // the focus while the dialog stays open.
    if (GR_MATRI(server, ctx, in, CAMBIAFECHA, &focus, along)) {
      saved = true;
      d.accept();
      return;
    }
    switch (focus) {
      case Field::Course: courseCombo->setFocus(); break;
      case Field::Date: date->setFocus(); break;
      case Field::Amount: amount->setFocus(); break;
      case Field::Category: categoryCombo->setFocus(); break;
      case Field::None: break;
    }
  });
  d.onButton(1002, [&d] { d.reject(); });
  d.exec();
  return saved;
}

// --- the list --------------------------------------------------------------------

void MATRI_ALUMN(students::Screen& screen) {
  if (!shell::connected()) return;
  const students::CourseLine* line = screen.currentCourse();
  if (!line) return;
  shell::State& st = shell::state();
  // The chosen line's school and year are written into the shared state before any checks or
  // reads, so code run after this sees them.
  st.CODI_COLEGIO = line->school;
  st.C_LECTIVO = line->schoolYear;
  const Context ctx{line->school, line->schoolYear, st.FECHASIS, shell::OMAIN().mDOCU.trimmed(), line->firstMonth,
                    line->lastMonth};
  if (const QString t = yearClosedText(st.FECHASIS, st.C_LECTIVO); !t.isEmpty()) {
    kit::gui::MsgStop(t, QStringLiteral("Atención"));
    return;
  }
  kit::db::Server& server = shell::OSERVER();
  ListOpening opening = readListOpening(server, ctx);
  if (!opening.ok) return;
  const Records& levels = opening.levels;
  // The term check uses the first level's "inicio", or an invalid date when the school has no
  // levels.
  if (const QString t = outOfTermText(st.FECHASIS, levels.empty() ? QDate() : levels.front().value(QStringLiteral("inicio")).toDate());
      !t.isEmpty()) {
    kit::gui::MsgStop(t, QStringLiteral("Atención"));
    return;
  }
  const Preceptor preceptor = opening.preceptor;
  QStringList levelCodes, levelNames = {QStringLiteral("Todos los Niveles")};
  for (const Record& l : levels) {
    levelCodes << l.value(QStringLiteral("codigo")).trimmed();
    levelNames << l.value(QStringLiteral("nombre")).trimmed();
  }
  std::vector<ListRow> rows = std::move(opening.rows);

  kit::gui::Dialog d(QStringLiteral("MATRICULA"));
  // The preceptor is shown but cannot be changed.
  d.combo(101)->setItems({preceptor.name}, 1);
  d.combo(101)->setEnabled(false);
  kit::gui::Combo* group = d.combo(106);
  kit::gui::Combo* order = d.combo(107);
  kit::gui::Combo* level = d.combo(108);
  group->setPosition(1);
  order->setPosition(2);
  level->setItems(levelNames, 1);
  for (kit::gui::Combo* c : {group, order, level}) c->setColors(QColor(0, 0, 0), kFilter);
  // The four legend labels 5001 to 5004 get the navy, red, purple and green backgrounds in that
  // order.
  const QColor legend[] = {kNavy, kRed, kPurple, kGreen};
  for (int i = 0; i < 4; ++i) {
    kit::gui::Label* l = d.label(5001 + i);
    l->setAutoFillBackground(true);
    QPalette p = l->palette();
    p.setColor(QPalette::Window, legend[i]);
    l->setPalette(p);
  }
  d.label(113)->setColor(kRed);
  d.label(113)->setFont(kit::gui::font(QStringLiteral("Tahoma"), 12, true));

  // Each column reader captures rows by reference, so once rows is replaced the grid reads the new
  // rows.
  auto text = [&rows](const QString& column) {
    return [&rows, column](int r) { return rows[size_t(r)].row.value(column).trimmed(); };
  };
  const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter, centre = Qt::AlignCenter;
  auto colour = [&rows](int r) { return colourOf(rows[size_t(r)].colour); };
  // Odd rows get a tinted background and even rows white.
  auto background = [](int r) { return r % 2 == 1 ? QColor(203, 223, 254) : QColor(255, 255, 255); };
  std::vector<Column> columns = {
      {.header = QStringLiteral("Apellido y Nombre del Alumno"), .width = 300, .align = left, .text = text(QStringLiteral("nombre"))},
      {.header = QStringLiteral("Nº Documento"), .width = 100, .align = centre,
       .text = [&rows](int r) {
         return students::DocumentNumber::fromCode(rows[size_t(r)].row.value(QStringLiteral("codigo")).toString()).dotted();
       }},
      {.header = QStringLiteral("T.D."), .width = 40, .align = centre, .text = text(QStringLiteral("tido"))},
      {.header = QStringLiteral("Sexo"), .width = 80, .align = centre, .text = text(QStringLiteral("sexotext"))},
      {.header = QStringLiteral("Domicilio"), .width = 250, .align = left, .text = text(QStringLiteral("direccion"))},
      {.header = QStringLiteral("Donde vive?"), .width = 150, .align = left, .text = text(QStringLiteral("vive"))},
      {.header = QStringLiteral("C.P."), .width = 60, .align = centre, .text = text(QStringLiteral("cp"))},
      {.header = QStringLiteral("Teléfono"), .width = 100, .align = centre, .text = text(QStringLiteral("te"))},
      {.header = QStringLiteral("Donde nació?"), .width = 150, .align = left, .text = text(QStringLiteral("nacio"))},
      {.header = QStringLiteral("Fec.Nacim."), .width = 80, .align = centre,
       .text = [&rows](int r) {
         return rows[size_t(r)].row.value(QStringLiteral("fechanaci")).toDate().toString(QStringLiteral("dd-MM-yyyy"));
       }},
      {.header = QStringLiteral("Sala/Grado/Curso"), .width = 120, .align = centre,
       .text = [&rows](int r) { return rows[size_t(r)].course; }},
      {.header = QStringLiteral("Edad"), .width = 60, .align = centre, .text = [&rows](int r) { return rows[size_t(r)].age; }},
      {.header = QStringLiteral("Estado Actual"), .width = 140, .align = centre,
       .text = [&rows](int r) { return rows[size_t(r)].status; }},
      {.header = QStringLiteral("Estado Anterior"), .width = 120, .align = centre,
       .text = [&rows](int r) { return rows[size_t(r)].lastYear; }},
  };
  for (Column& c : columns) {
    c.color = colour;
    c.background = background;
  }
  kit::gui::Grid* grid = d.grid(109);
  grid->setColumns(std::move(columns));
  grid->setFrozenColumns(1);
  grid->setShowGrid(true);
  grid->setIncrementalSearch(1, d.label(113));
  grid->setRowCount(int(rows.size()));
  grid->goTo(0);
  auto currentSql = [&] {
    const int l = level->position();
    // The order position is held at 1 or above before conversion.
    return listSql(ctx.school, levelCodes, Group(group->position()), Order(qMax(1, order->position())),
                   l <= 1 ? QString() : levelCodes.value(l - 2));
  };
  auto show = [&] {
    // Tells the grid the new row count, then returns to the first row and repaints.
    grid->refresh(int(rows.size()));
    grid->goTo(0);
    grid->redraw();
    grid->setFocus();
  };
  // A read that failed (its error shown) leaves the list as it was.
  auto reread = [&] {
    // A failed read returns early and leaves rows and the grid unchanged.
    const auto q = server.query(currentSql());
    if (!q->ok()) return;
    rows = listRows(q->records(), ctx);
    show();
  };
  for (kit::gui::Combo* c : {group, order, level}) c->onChange(reread);
  auto enrol = [&](int r) {
    // Ignores indexes outside the list, such as an out-of-range current row.
    if (r < 0 || r >= int(rows.size())) return;
    const qlonglong id = rows[size_t(r)].row.value(QStringLiteral("sql_rowid")).toLongLong();
    // The student is read again by "sql_rowid", so the dialog works on the stored record rather
    // than the list's row; an empty result does nothing.
    const Record student = readStudent(server, ctx.school, id);
    if (student.isEmpty()) return;
    // The list comes back read with the save's writes.
    ReadAlong along{{currentSql()}, {}};
    if (MATRICULACION(ctx, student, levels, preceptor, &along)) {
      // Exactly one result set means the list was read with the save; otherwise it is read again
      // on its own.
      if (along.rows.size() == 1) {
        rows = listRows(along.rows.front(), ctx);
        show();
      } else {
        reread();
      }
      // After the refresh, moves back to the same student by "sql_rowid", since the rows may have
      // moved.
      grid->locate([&rows, id](int row) { return rows[size_t(row)].row.value(QStringLiteral("sql_rowid")).toLongLong() == id; });
    }
  };
  grid->onChoose(enrol);
  d.onButton(4002, [&] { enrol(grid->current()); });
  d.onButton(111, [&d] { d.reject(); });
  d.onInit([grid] { grid->setFocus(); });
  d.exec();
  // The students screen is reloaded whenever the list closes, whether or not anything was saved.
  students::RECARGALU(screen, true);
}

void registerFeatures() {
  // The handler ignores its int argument and returns true even when no screen opened.
  shell::registerFeature(QStringLiteral("MATRI_ALUMN"), [](int) {
    if (students::Screen* s = students::openScreen()) MATRI_ALUMN(*s);
    return true;
  });
}

}  // namespace enrolment
