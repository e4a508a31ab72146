/*
 * Decides whether a grade-book row may be edited and opens the matching entry dialog. MODICALI
 * installs the factories once, then decide checks the row, the course, the registration calendar,
 * the student record and the secondary area rules, and maps the level, grading form and row to a
 * DialogKind. makeModel finds the registered factory and starts the model, and runDialog shows it.
 * After a save, the caller's callback moves to the next row and the view repaints. The registry is
 * a function-local map that installDialogs fills before any lookup.
 */
#include "gradeentry/modicali.h"

#include <map>

#include "gradeentry/inicial.h"
#include "gradeentry/medio_common.h"
#include "gradeentry/primario.h"
#include "gradeentry/terciario.h"
#include "gradeentry/valoracion.h"
#include "gradebook/hooks.h"
#include "gradebook/opening.h"
#include "kit/db/literal.h"
#include "kit/db/server.h"
#include "kit/gui/grid.h"
#include "kit/gui/messages.h"
#include "shell/session.h"
#include "shell/state.h"

namespace gradeentry {

namespace {

// a later than b, an empty b being earlier than every date.
bool later(const QDate& a, const QDate& b) { return !b.isValid() || a > b; }

// A null form is rejected before the membership test.
bool formIn(QChar form, QStringView forms) { return !form.isNull() && forms.contains(form); }

// The map is a function-local static, so it exists before the first registration whatever order
// static initialisation runs in.
std::map<DialogKind, ModelFactory>& registry() {
  static std::map<DialogKind, ModelFactory> r;
  return r;
}

}  // namespace

// These names match each model's resource(); for example, MedioNumeros2 matches the four-month
// name. A value outside the enum gets an empty name.
QString resourceName(DialogKind kind) {
  switch (kind) {
    case DialogKind::None: return QString();
    case DialogKind::Inicial: return QStringLiteral("REG_CAL_INICIAL");
    case DialogKind::ValoracionP: return QStringLiteral("VALORACION_P");
    case DialogKind::Primario: return QStringLiteral("REG_CAL_PRIMARIO");
    case DialogKind::ValoracionM: return QStringLiteral("VALORACION_M");
    case DialogKind::Etapas: return QStringLiteral("REG_CAL_ETAPAS");
    case DialogKind::MedioNumeros: return QStringLiteral("REG_CAL_MEDIO_NUMEROS");
    case DialogKind::MedioNumeros2: return QStringLiteral("REG_CAL_MEDIO_NUMEROS_2");
    case DialogKind::MedioNumeros3: return QStringLiteral("REG_CAL_MEDIO_NUMEROS_3");
    case DialogKind::R188: return QStringLiteral("REG_CAL_188");
    case DialogKind::R188Adultos: return QStringLiteral("REG_CAL_188_ADULTOS");
    case DialogKind::MedioModulos: return QStringLiteral("REG_CAL_MEDIO_MODULOS");
    case DialogKind::Cicladas: return QStringLiteral("REG_CAL_CICLADAS");
    case DialogKind::MedioLetras: return QStringLiteral("REG_CAL_MEDIO_LETRAS");
    case DialogKind::MedioAdultos: return QStringLiteral("REG_CAL_MEDIO_ADULTOS");
    case DialogKind::MedioAdultos1: return QStringLiteral("REG_CAL_MEDIO_ADULTOS_1");
    case DialogKind::Terciario: return QStringLiteral("REG_CAL_TERCIARIO");
  }
  return QString();
}

// A missing column or an empty date gives an invalid QDate, which later() treats as earlier than
// every date.
Calendar Calendar::from(const kit::db::Record& level) {
  Calendar c;
  c.inicio = level.value(QStringLiteral("inicio")).toDate();
  c.final = level.value(QStringLiteral("final")).toDate();
  for (int i = 0; i < 4; ++i) c.cierre[size_t(i)] = level.value(QStringLiteral("cierre_fin_%1").arg(i + 1)).toDate();
  return c;
}

// At secondary, days c1+1 through c1+15 are refused, but only while today is more than 60 days
// before the year's final date. Both dates must be valid for this to apply.
bool registrationOpen(QChar level, QChar form, const Calendar& cal, const QDate& today) {
  const QDate& c1 = cal.cierre[0];
  // Secondary schools close for the fortnight after the first closing date,
  // unless the year is about to end.
  if (level == u'M' && cal.final.isValid() && c1.isValid() && today < cal.final.addDays(-60) && today > c1 &&
      today <= c1.addDays(15))
    return false;
  // Initial and tertiary, and primary or secondary under forms O, R, D or C, close after the
  // second closing date. An invalid second closing counts as already past, so registration is
  // refused.
  const bool byTermTwo = level == u'I' || level == u'T' ||
                         ((level == u'P' || level == u'M') && formIn(form, u"ORDC"));
  if (byTermTwo) return !later(today, cal.cierre[1]);
  if (level == u'P' && form == u'T') return !later(today, cal.cierre[2]);
  // Every other level and form combination stays open whatever the dates are.
  return true;
}

// For example, a date after the first closing and on or before the second gives 2. An invalid
// first closing already counts as past. An invalid third or fourth closing stops the count at 2 or
// 3.
int currentPeriod(const Calendar& cal, const QDate& today) {
  if (!later(today, cal.cierre[0])) return 1;
  if (!later(today, cal.cierre[1]) || !cal.cierre[2].isValid()) return 2;
  if (!later(today, cal.cierre[2]) || !cal.cierre[3].isValid()) return 3;
  return 4;
}

// At secondary, the order decides: adult kinds from numolet beat form O, form O beats letters and
// modules, and the module prefix beats every numeric form.
DialogKind dialogFor(QChar level, QChar form, const grading::GradeRow& row) {
  switch (level.unicode()) {
    case u'I': return DialogKind::Inicial;
    case u'P': return form == u'O' ? DialogKind::ValoracionP : DialogKind::Primario;
    case u'T': return DialogKind::Terciario;
    case u'M': break;
    default: return DialogKind::None;
  }
  const QString kind = row.text(grading::medio::numolet).trimmed();
  // An empty numolet gives a null k, which matches no letter, so only the form checks decide.
  const QChar k = kind.isEmpty() ? QChar() : kind[0];
  if (k == u'A') return DialogKind::MedioAdultos;
  if (k == u'U') return DialogKind::MedioAdultos1;
  if (form == u'O') return DialogKind::ValoracionM;
  if (k == u'L') return form == u'R' ? DialogKind::Cicladas : DialogKind::MedioLetras;
  if (row.text(grading::medio::areaomodu).startsWith(u'M')) return DialogKind::MedioModulos;
  switch (form.unicode()) {
    case u'E': return DialogKind::Etapas;
    case u'B': return DialogKind::MedioNumeros3;
    case u'T': return DialogKind::MedioNumeros;
    case u'R': return DialogKind::R188;
    case u'D': return DialogKind::R188Adultos;
    default: return DialogKind::MedioNumeros2;
  }
}

// Returns an empty string when editing may go on. Module rows always pass. A subject whose code
// appears on some row as 'M' or 'R' plus that code is refused with a message, and the module tag
// is checked first.
QString areaRefusal(const gradebook::Sheet& sheet, int row) {
  const grading::GradeRow& r = sheet.rows[size_t(row)];
  if (r.text(grading::medio::areaomodu).startsWith(u'M')) return QString();
  // The subject's code from the row key: element 2 holds it only on a sheet by student.
  const QString code = r.key().mid(9, 3);
  const auto tagged = [&](QChar type) {
    const QString tag = type + code;
    for (const grading::GradeRow& other : sheet.rows) {
      if (other.text(grading::medio::areaomodu) == tag) return true;
    }
    return false;
  };
  const QString head = QStringLiteral("La Materia seleccionada corresponde a ") +
                       r.text(grading::element::name).trimmed() + QStringLiteral("\r\n");
  if (tagged(u'M')) return head + QStringLiteral("Debe calificar los Módulos Pre-Profesionales/Talleres en forma individual...");
  if (tagged(u'R')) return head + QStringLiteral("Es una asignatura Cabecera de Área...");
  return QString();
}

// Registering a kind again replaces its factory.
void registerDialog(DialogKind kind, ModelFactory factory) { registry()[kind] = std::move(factory); }

// Returns null for an unregistered kind, an empty factory or a null product. start() runs only on
// a model that exists, once it is constructed.
std::unique_ptr<EntryModel> makeModel(DialogKind kind, const Opening& opening) {
  const auto it = registry().find(kind);
  if (it == registry().end() || !it->second) return nullptr;
  std::unique_ptr<EntryModel> model = it->second(opening);
  if (model) model->start();
  return model;
}

// The done flag lets install and every MODICALI call this but register only once.
void installDialogs() {
  static bool done = false;
  if (done) return;
  done = true;
  registerDialog(DialogKind::Inicial, [](const Opening& o) { return std::make_unique<InicialModel>(o); });
  registerDialog(DialogKind::Primario, [](const Opening& o) { return std::make_unique<PrimarioModel>(o); });
  registerDialog(DialogKind::ValoracionP, makeValoracionP);
  registerDialog(DialogKind::Terciario, [](const Opening& o) { return std::make_unique<TerciarioModel>(o); });
  medio::registerDialogs();
}

void install() {
  installDialogs();
  // The grade book moves its cursor to the next row and repaints after a save.
  gradebook::setGradeEntry([](gradebook::Sheet& sheet, int row) { return gradeentry::MODICALI(sheet, row, {}, {}); });
}

QString expiredText() {
  return QStringLiteral(
      "La fecha de Registración de Calificaciones ha expirado para su Establecimiento, Asignatura y Curso "
      "seleccionado - Verifique...");
}

QString leftSchoolText() {
  return QStringLiteral("No se pueden modificar las CALIFICACIONES de ALUMNOS SALIDOS DEL SISTEMA!!");
}

QString missingStudentText() {
  return QStringLiteral("No se encontró el alumno en el Establecimiento, no se pueden modificar sus calificaciones...");
}

QString missingCourseText() {
  return QStringLiteral("No se encontró el curso seleccionado, no se pueden modificar las calificaciones...");
}

// Checks run in a fixed order and the first failure wins: a row out of range returns an untouched
// Decision, then come a missing course, an expired registration, a missing student, a student who
// has left and, at secondary, an area refusal.
Decision decide(gradebook::Sheet& sheet, int row) {
  Decision d;
  if (row < 0 || row >= int(sheet.rows.size())) return d;
  if (sheet.course.isEmpty() || sheet.course.value(QStringLiteral("codigo")).trimmed().isEmpty()) {
    d.outcome = Decision::Stop;
    d.text = missingCourseText();
    return d;
  }
  shell::CALCULADIAYHORA();
  Opening o;
  o.sheet = &sheet;
  o.row = row;
  o.ctx = gradebook::contextFromState();
  o.year = shell::state().C_LECTIVO;
  const QChar level = sheet.levelLetter();
  const Calendar cal = Calendar::from(sheet.level);
  if (!registrationOpen(level, sheet.form, cal, o.ctx.FECHASIS)) {
    d.outcome = Decision::Stop;
    d.text = expiredText();
    return d;
  }
  const QString code = sheet.rows[size_t(row)].student();
  auto q = shell::OSERVER().query(QStringLiteral("SELECT * FROM alumnos WHERE colegio=") +
                                  kit::db::sqlLiteral(o.ctx.CODI_COLEGIO) + QStringLiteral(" and codigo=") +
                                  kit::db::sqlLiteral(code) + QStringLiteral(" LIMIT 1"));
  // A failed query is reported the same way as an absent student.
  if (!q->ok() || q->isEmpty()) {
    d.outcome = Decision::Stop;
    d.text = missingStudentText();
    return d;
  }
  o.student = q->record();
  const QString cursado = o.student.value(QStringLiteral("cursado")).toString();
  // A third cursado character other than a space marks the student as having left. A cursado
  // shorter than three characters passes.
  if (cursado.size() >= 3 && cursado[2] != u' ') {
    d.outcome = Decision::Stop;
    d.text = leftSchoolText();
    return d;
  }
  // The period comes from the same calendar and date as the registration check.
  o.period = currentPeriod(cal, o.ctx.FECHASIS);
  if (level == u'M') {
    const QString refusal = areaRefusal(sheet, row);
    if (!refusal.isEmpty()) {
      d.outcome = Decision::Info;
      d.text = refusal;
      return d;
    }
  }
  d.kind = dialogFor(level, sheet.form, sheet.rows[size_t(row)]);
  // An unknown level gives Nothing, which the caller answers only with a repaint.
  d.outcome = d.kind == DialogKind::None ? Decision::Nothing : Decision::Open;
  d.opening = std::move(o);
  return d;
}

// Returns true only when the dialog reports a save. Stop shows a message without repainting, Info
// shows one and repaints, and Nothing only repaints.
bool MODICALI(gradebook::Sheet& sheet, int row, const std::function<void(int)>& afterSave,
              const std::function<void()>& repaint, QWidget* parent) {
  installDialogs();
  Decision d = decide(sheet, row);
  switch (d.outcome) {
    case Decision::Stop: kit::gui::MsgStop(d.text, QStringLiteral("Atención")); return false;
    case Decision::Info:
      kit::gui::MsgInfo(d.text, QStringLiteral("Información"));
      if (repaint) repaint();
      return false;
    case Decision::Nothing:
      if (repaint) repaint();
      return false;
    case Decision::Open: break;
  }
  bool saved = false;
  // A null model skips the dialog and counts as not saved.
  if (std::unique_ptr<EntryModel> model = makeModel(d.kind, d.opening)) {
    runDialog(*model, parent);
    saved = model->saved();
  }
  // The cursor callback gets the next row only after a save and never from the last row. The
  // repaint runs on every opened dialog.
  if (saved && row + 1 < int(sheet.rows.size()) && afterSave) afterSave(row + 1);
  if (repaint) repaint();
  return saved;
}

// Uses the grid's current row, moves its cursor on save, redraws it and parents the dialog on its
// window.
void MODICALI(gradebook::Sheet& sheet, kit::gui::Grid& grid) {
  MODICALI(
      sheet, grid.current(), [&grid](int next) { grid.goTo(next); }, [&grid] { grid.redraw(); }, grid.window());
}

}  // namespace gradeentry
