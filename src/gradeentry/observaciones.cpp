/*
 * Loads and saves a student's observation texts, kept in `inicobs` as one row per school and
 * student code. MODIOBSINI reads the texts with loadObservations and hands them to MODIMEMOBS,
 * which runs ObservationsModel over the caller's list. The model's Save button calls
 * saveObservations. Inside the block given to shell::saveUnlessChanged, that function locks the
 * stored texts and compares them with the ones the dialog opened with. Only then does it update
 * the student's stage flags in `alumnos` and upsert the `inicobs` row. GRABAMEMO wraps the same
 * save as a yes or no, and the teacher code written comes from the session's OMAIN.
 */
#include "gradeentry/observaciones.h"

#include "kit/db/literal.h"
#include "kit/db/server.h"
#include "shell/session.h"
#include "shell/state.h"

namespace gradeentry {

namespace {

// Matches the row by school and the student's `codigo`, both passed through sqlLiteral so they
// reach the statement quoted.
QString rowCondition(const QString& school, const kit::db::Record& student) {
  return QStringLiteral("colegio=") + kit::db::sqlLiteral(school) + QStringLiteral(" and codigo=") +
         kit::db::sqlLiteral(student.value(QStringLiteral("codigo")).toString());
}

// Text made only of spaces or line breaks counts as empty, so a memo holding just "  " leaves its
// stage flag false.
bool hasContent(const QString& text) { return !text.trimmed().isEmpty(); }

// The current teacher's code, trimmed; empty when the session has no OMAIN, and saves then write
// an empty `usuario_q`.
QString teacher() {
  const shell::State& s = shell::state();
  return s.OMAIN ? s.OMAIN->mDOCU.trimmed() : QString();
}

}  // namespace

// Always returns three entries, and the third is never filled here. With extendedDay the `_j`
// columns are read (obs_1_j, obs_2_j) at any level. A failed statement or a missing row leaves all
// three texts empty.
QStringList loadObservations(kit::db::Server& server, const QString& school, const kit::db::Record& student,
                             bool extendedDay) {
  QStringList texts{QString(), QString(), QString()};
  auto q = server.query(QStringLiteral("SELECT * FROM inicobs WHERE ") + rowCondition(school, student) +
                        QStringLiteral(" LIMIT 1"));
  if (q->ok() && !q->isEmpty()) {
    const QString suffix = extendedDay ? QStringLiteral("_j") : QString();
    texts[0] = q->value(QStringLiteral("obs_1") + suffix).toString();
    texts[1] = q->value(QStringLiteral("obs_2") + suffix).toString();
  }
  return texts;
}

void MODIOBSINI(const kit::db::Record& student, const kit::db::Record& level, int period, bool extendedDay) {
  // Reads on the central connection for the session's school.
  QStringList texts = loadObservations(shell::OSERVER(), shell::state().CODI_COLEGIO, student, extendedDay);
  MODIMEMOBS(student, level, texts, extendedDay, period);
}

// The model keeps a reference to `observations`, so what the user types lands in the caller's
// list.
void MODIMEMOBS(const kit::db::Record& student, const kit::db::Record& level, QStringList& observations,
                bool extendedDay, int period) {
  ObservationsModel model(student, level, observations, extendedDay, period);
  runDialog(model);
}

QString changedObservationsText() {
  return QStringLiteral(
      "Otro docente modificó las observaciones de este alumno mientras las editaba; sus cambios no se grabaron. "
      "Vuelva a abrir las observaciones para ver lo grabado y escriba sus cambios otra vez...");
}

shell::Guarded saveObservations(kit::db::Server& server, const QString& school, const QString& teacherCode,
                                const kit::db::Record& student, const kit::db::Record& level,
                                const QStringList& observations, const QStringList& loaded, bool extendedDay,
                                shell::UnknownSaves<QStringList>* unknown) {
  // value() yields an empty text when the list is shorter, so a list of fewer than two entries
  // saves blanks rather than reading past its end.
  const QString first = observations.value(0), second = observations.value(1);
  const bool primary = level.value(QStringLiteral("codigo")).trimmed() == u"P";
  // The `_j` columns are written only when extendedDay is set and the level code trims to "P". For
  // example, level "M" with extendedDay writes obs_1 and obs_2.
  const QString suffix = extendedDay && primary ? QStringLiteral("_j") : QString();
  const QString obs1 = QStringLiteral("obs_1") + suffix, obs2 = QStringLiteral("obs_2") + suffix;
  const shell::Guarded saved = shell::saveUnlessChanged(
      server,
      [&] {
        // The two texts the dialog showed, locked and compared; a student
        // without a row had none.
        auto stored = server.query(u"SELECT " + obs1 + u',' + obs2 + u" FROM inicobs WHERE " +
                                   rowCondition(school, student) + u" LIMIT 1 FOR UPDATE");
        // A failed lock query ends the save as Failed before anything is written.
        if (!stored->ok()) return shell::Guarded::Failed;
        const auto same = [&](const QStringList& texts) {
          return shell::sameText(stored->value(obs1), texts.value(0)) &&
                 shell::sameText(stored->value(obs2), texts.value(1));
        };
        // Without `unknown`, the stored texts must equal the loaded ones. With it, stored texts
        // that read as one of the dialog's own unknown-outcome saves also pass, so a retry after a
        // lost reply is not taken for another teacher's change.
        if (unknown ? !unknown->storedAs(loaded, same) : !same(loaded)) return shell::Guarded::Changed;

        // Both writes in one exchange, the commit alone.
        server.deferUpdates();
        // etapa_1 and etapa_2 say whether texts 1 and 2 have content, and at the primary level
        // etapa_3 is cleared. `usuario_q` records who saved.
        QStringList flags{QStringLiteral("etapa_1"), QStringLiteral("etapa_2")};
        QVariantList flagValues{hasContent(first), hasContent(second)};
        if (primary) {
          flags << QStringLiteral("etapa_3");
          flagValues << false;
        }
        flags << QStringLiteral("usuario_q");
        flagValues << teacherCode;
        // The student row is found by its `sql_rowid`. If this update fails, the `inicobs` write
        // is never attempted.
        if (!server.update(QStringLiteral("alumnos"), flags, flagValues,
                           QStringLiteral("sql_rowid=") +
                               kit::db::sqlLiteral(student.value(QStringLiteral("sql_rowid")).toLongLong())))
          return shell::Guarded::Failed;

        QStringList columns{obs1, obs2};
        QVariantList values{first, second};
        if (primary) {
          // The primary level keeps a third stage that these texts never fill.
          columns << QStringLiteral("obs_3") + suffix;
          values << QString();
        }
        // One row per student and school (a unique key): the insert becomes an
        // update when the row is there, so two saves at once never make two.
        QStringList literals{kit::db::sqlLiteral(school),
                             kit::db::sqlLiteral(student.value(QStringLiteral("codigo")).toString())};
        QStringList assignments;
        // Each text is trimmed and quoted as Text, and each column gets `col=VALUES(col)` for the
        // duplicate-key branch. At the primary level this gives three columns, so the statement
        // carries school, code and three texts.
        for (qsizetype i = 0; i < columns.size(); ++i) {
          literals << kit::db::sqlLiteral(values[i].toString().trimmed(), kit::db::SqlType::Text);
          assignments << columns[i] + u"=VALUES(" + columns[i] + u')';
        }
        return server.execute(u"INSERT INTO inicobs (colegio,codigo," + columns.join(u',') + u") VALUES (" +
                              literals.join(u',') + u") ON DUPLICATE KEY UPDATE " + assignments.join(u','))
                   ? shell::Guarded::Saved
                   : shell::Guarded::Failed;
      },
      changedObservationsText());
  // Runs for every outcome, Changed and Failed included. It records the trimmed texts because
  // those are what the insert wrote.
  if (unknown) unknown->after(server, saved == shell::Guarded::Saved, {first.trimmed(), second.trimmed()});
  return saved;
}

// Only Saved gives true; Changed and Failed both give false.
bool GRABAMEMO(kit::db::Server& server, const QString& school, const QString& teacherCode,
               const kit::db::Record& student, const kit::db::Record& level, const QStringList& observations,
               const QStringList& loaded, bool extendedDay) {
  return saveObservations(server, school, teacherCode, student, level, observations, loaded, extendedDay) ==
         shell::Guarded::Saved;
}

bool GRABAMEMO(const kit::db::Record& student, const kit::db::Record& level, const QStringList& observations,
               const QStringList& loaded, bool extendedDay) {
  // When no server is connected, the result is whatever saveInTransaction returns for a body that
  // yields false. Nothing is sent.
  if (!shell::connected()) return shell::saveInTransaction([] { return false; });
  return GRABAMEMO(shell::OSERVER(), shell::state().CODI_COLEGIO, teacher(), student, level, observations, loaded,
                   extendedDay);
}

// Pads the list to three entries so that texts_[0] and texts_[1] are always valid. loaded_ is the
// baseline that later saves compare the stored texts against.
ObservationsModel::ObservationsModel(const kit::db::Record& student, const kit::db::Record& level,
                                     QStringList& observations, bool extendedDay, int period)
    : student_(student), level_(level), texts_(observations), extended_(extendedDay) {
  while (texts_.size() < 3) texts_ << QString();
  loaded_ = texts_.mid(0, 2);
  const QColor darkBlue(0, 0, 94);
  add({.id = Warning, .kind = Kind::Label, .text = QColor(255, 0, 0)});
  add({.id = First, .kind = Kind::Memo, .maxLength = 65535, .text = darkBlue});
  add({.id = Second, .kind = Kind::Memo, .maxLength = 65535, .text = darkBlue});
  add({.id = Save, .kind = Kind::Button});
  add({.id = Close, .kind = Kind::Button, .exit = true});
  // Period 1 opens the first text; every other period opens the second. For example, period 3
  // edits text 2.
  setEnabled(First, period == 1);
  setEnabled(Second, period != 1);
}

QString ObservationsModel::title() const {
  return QStringLiteral("Observaciones: ") + student_.value(QStringLiteral("nombre")).toString();
}

// Only the two memos map to texts; any other id has no value and store() ignores it.
QVariant ObservationsModel::value(int id) const {
  if (id == First) return texts_[0];
  if (id == Second) return texts_[1];
  return QVariant();
}

void ObservationsModel::store(int id, const QVariant& value) {
  if (id == First) texts_[0] = value.toString();
  if (id == Second) texts_[1] = value.toString();
}

// Returning true closes the dialog. Close always closes, after running the inactivity check. Save
// goes on only when that check passes.
bool ObservationsModel::pressed(int id) {
  if (id == Close) {
    inactivityCheck();
    return true;
  }
  if (id != Save || !inactivityCheck()) return false;
  // When disconnected, GRABAMEMO is used instead, and it does not track unknown outcomes.
  if (!shell::connected()) return GRABAMEMO(student_, level_, texts_, loaded_, extended_);
  const shell::Guarded saved = saveObservations(shell::OSERVER(), shell::state().CODI_COLEGIO, teacher(), student_,
                                                level_, texts_, loaded_, extended_, &unknown_);
  // Observations another teacher changed meanwhile: the dialog closes, and
  // opening it again shows what is stored.
  return saved == shell::Guarded::Saved || saved == shell::Guarded::Changed;
}

}  // namespace gradeentry
