/*
 * Saves one grade row of a grade-book sheet. saveGrades checks the connection and the row index,
 * builds a Save over the sheet, and runs the level's confirmations. It then hands the level's
 * writer to shell::saveUnlessChanged and acts on the Saved, Failed, Refused or Changed answer. The
 * Save helpers carry the shared protocol: writers add the rows and columns they write to the
 * guard, firstExchange sends the teacher check, the locking read and extra reads in one batch,
 * unchanged compares the locked rows with the sheet's stored copy, and readBackGuarded rereads the
 * guarded rows after the writes. Only on Saved do the working rows and lists replace the sheet's
 * and the caller's.
 */
#include "gradesave/grabator.h"

#include "gradebook/opening.h"
#include "gradesave/save.h"
#include "grading/texts.h"
#include "kit/db/server.h"
#include "kit/gui/messages.h"
#include "shell/session.h"
#include "shell/state.h"

namespace gradesave {

using detail::Save;

// Within one list, only the first record whose trimmed materia equals the code counts. If the plan
// gives no area (absent, blank, or a mark of a tertiary plan), the added records are searched the
// same way. Example: for " 101" with areacon "X" in the plan, every plan record whose areacon is
// exactly "X" gives "L" plus its trimmed materia, the subject itself included.
QStringList SARERO(const QString& subject, const kit::db::Records& plan, const kit::db::Records& added) {
  const QString code = subject.trimmed();
  // Tertiary plans group subjects under these marks without making them an area.
  static const QStringList kTertiaryMarks{QStringLiteral("C "), QStringLiteral(" A"), QStringLiteral(" T"),
                                          QStringLiteral("CA"), QStringLiteral("CT")};
  auto areaIn = [&](const kit::db::Records& list) -> QString {
    for (const kit::db::Record& r : list) {
      if (r.value(QStringLiteral("materia")).trimmed() != code) continue;
      const QString area = r.value(QStringLiteral("areacon")).toString();
      if (area.trimmed().isEmpty()) return QString();
      const QString planCode = r.value(QStringLiteral("codigo")).toString();
      // A plan code counts as tertiary only with 'T' as its eleventh character, so codes shorter
      // than 11 characters never do.
      const bool tertiary = planCode.size() >= 11 && planCode.at(10) == u'T';
      if (tertiary && kTertiaryMarks.contains(area)) return QString();
      return area;
    }
    return QString();
  };
  // areacon is compared untrimmed against the area as found, while materia is trimmed before the
  // 'L' is prefixed.
  auto walk = [](const kit::db::Records& list, const QString& area) {
    QStringList out;
    for (const kit::db::Record& r : list)
      if (r.value(QStringLiteral("areacon")).toString() == area)
        out << u'L' + r.value(QStringLiteral("materia")).trimmed();
    return out;
  };
  QString area = areaIn(plan);
  if (!area.isEmpty()) return walk(plan, area);
  area = areaIn(added);
  if (!area.isEmpty()) return walk(added, area);
  return {};
}

namespace detail {

QString Save::plan() const { return sheet.course.value(QStringLiteral("plan")).toString(); }

QString Save::courseKey() const { return sheet.course.value(QStringLiteral("codigo")).toString(); }

// SARERO takes the bare 3-character code, so the level letter is dropped ("L101" gives "101").
// With no area the subject alone is returned, so callers always get at least one subject.
QStringList Save::areaOf(const grading::GradeRow& r) const {
  const QStringList area = SARERO(r.subject().mid(1, 3), sheet.plan, sheet.added);
  return area.isEmpty() ? QStringList{r.subject()} : area;
}

// Every value passes through sqlLiteral and the subjects through inList. The plan is matched
// against the first 15 characters of curso. An empty student code widens the condition to every
// student of the plan in the year.
QString Save::areaCondition(const QStringList& subjects, const QString& studentCode) const {
  using kit::db::sqlLiteral;
  QString where = u"colegio=" + sqlLiteral(school()) + u" and substring(curso,1,15)=" + sqlLiteral(plan()) +
                  u" and c_lectivo=" + QString::number(year) + u" and materia IN (" + inList(subjects) + u')';
  if (!studentCode.isEmpty()) where += u" and codigo=" + sqlLiteral(studentCode);
  return where;
}

// A subquery for the students with this school and course key, borra=0 and a blank third character
// in cursado.
QString Save::attendingCondition() const {
  using kit::db::sqlLiteral;
  return u"codigo IN (SELECT codigo FROM alumnos WHERE colegio=" + sqlLiteral(school()) + u" and clave=" +
         sqlLiteral(courseKey()) + u" and borra=0 and substring(cursado,3,1)=' ')";
}

// The baseline keeps only the columns of `before` that no save of unknown outcome wrote to this
// row. A dropped column has no earlier value for Columns::changedFrom, so its value in `now` is
// written again.
Columns Save::changedFrom(qlonglong id, const Columns& now, const Columns& before) const {
  Columns held;
  for (const QString& c : before.names())
    if (!sheet.stored.unknownWrote(id, c)) held.set(c, before.value(c));
  return now.changedFrom(held, QStringLiteral("USUARIO_Q"));
}

// The stamp is matched case-insensitively. A row whose only write is the stamp is never guarded,
// so it cannot make a save report Changed.
void Save::guardRow(qlonglong id, const Columns& written) {
  QStringList columns = written.names();
  columns.removeIf([](const QString& c) { return c.compare(u"usuario_q", Qt::CaseInsensitive) == 0; });
  if (!columns.isEmpty()) guard.add(id, columns);
}

// An empty guard has nothing to compare, so the save goes on. With a guard, a missing locking read
// counts as changed.
bool Save::unchanged() const {
  return guard.isEmpty() || (locked && guard.unchanged(*locked, sheet.stored));
}

// Failed and Refused from the first exchange pass through. Only after a Saved exchange does the
// comparison choose between Saved and Changed.
shell::Guarded Save::lockGuarded() {
  const shell::Guarded first = firstExchange(guard);
  if (first != shell::Guarded::Saved) return first;
  return unchanged() ? shell::Guarded::Saved : shell::Guarded::Changed;
}

// The guard's read goes last in the batch, so its answer is read.back(). Any failing query returns
// false before readBack is replaced. With no statements and an empty guard, nothing is sent and
// the call succeeds.
bool Save::readBackGuarded(const QStringList& statements) {
  QStringList sql = statements;
  if (!guard.isEmpty()) sql << guard.readSql();
  if (sql.isEmpty()) return true;
  auto read = db.batch(sql);
  for (const auto& q : read)
    if (!q->ok()) return false;
  if (!guard.isEmpty()) readBack = std::move(read.back());
  return true;
}

bool isNone(const QString& text) {
  // Trims first, so blanks around a no-grade text still count as none.
  const QString t = text.trimmed();
  return t.isEmpty() || t == grading::kNoGrade2 || t == grading::kNoGrade5;
}

QString trimmedSlot(const WorkingLists& lists, int slot) { return lists.text(slot).trimmed(); }

const grading::SituationCode* exactCode(const QString& text) {
  // The first code equal to the trimmed text wins; the comparison is case-sensitive.
  const QString t = text.trimmed();
  for (const grading::SituationCode& c : grading::situationCodes())
    if (t == c.code) return &c;
  return nullptr;
}

bool keepsNumbers(const Save& s) {
  const QString c = s.school();
  return c == u"0066" || c == u"0071" || c == u"0095";
}

namespace {

// One text field that confirmValuation watches. `named` ends the warning sentence, `primario` and
// `medio` are the grade-row element at levels P and M, and `slot` is the working-list slot holding
// its new text.
struct BlankCheck {
  const char16_t* named;
  int primario;
  int medio;
  int slot;
};

constexpr BlankCheck kBlankChecks[] = {
    {u"los Contenidos de la Primer Etapa", 11, 44, 21},
    {u"los Aprendizajes de la Primer Etapa", 12, 45, 22},
    {u"los Aprendizajes Logrados de la Primer Etapa", 13, 46, 23},
    {u"los Aprendizajes En Proceso de la Primer Etapa", 14, 57, 33},
    {u"los Aprendizajes Pendientes de la Primer Etapa", 15, 58, 34},
    {u"los Contenidos de la Segunda Etapa", 16, 52, 28},
    {u"los Aprendizajes de la Segunda Etapa", 17, 53, 29},
    {u"los Aprendizajes Logrados de la Segunda Etapa", 18, 54, 30},
    {u"los Aprendizajes En Proceso de la Segunda Etapa", 19, 59, 35},
    {u"los Aprendizajes Pendientes de la Segunda Etapa", 20, 60, 36},
};

// Codes that teachers may type for kind A grades besides numbers.
bool isAdultMark(const QString& text) {
  // The empty untrimmed text and exactly "MB" pass before trimming. After trimming, blanks, the
  // listed marks and numbers from 1 to 10 inclusive pass. Example: " 7.5 " trims to "7.5", parses
  // as 7.5 and passes, while "0" and "11" fail.
  static const QStringList kMarks{QStringLiteral("E"), QStringLiteral("B"),  QStringLiteral("R"),
                                  QStringLiteral("M"), QStringLiteral("SB"), QStringLiteral("IN")};
  if (text.isEmpty() || text == u"MB") return true;
  const QString t = text.trimmed();
  if (t.isEmpty() || kMarks.contains(t)) return true;
  bool ok = false;
  const double v = t.toDouble(&ok);
  return ok && v >= 1 && v <= 10;
}

// The subjects of the course a teacher holds: course-and-subject
// assignments and active subject posts. A grade row's subject is its level
// letter and the 3-character code ("L101"); an assignment holds the code
// alone ("101", in a four-character column), a post's key the whole subject.
// One row when the teacher holds the subject.
QString teachesSubjectSql(const Save& s, const QString& subject) {
  using kit::db::sqlLiteral;
  // The teacher holds the subject when either branch yields a row, and LIMIT 1 caps the answer at
  // one row, so firstExchange only tests for emptiness. Example: "L101" matches "101" in cargosnd
  // and "L101" in the first four characters of cargos.clave.
  const QString key = subject.trimmed();
  const QString school = sqlLiteral(s.school()), teacher = sqlLiteral(s.teacher),
                course = sqlLiteral(s.courseKey()), materia = sqlLiteral(key),
                code = sqlLiteral(key.size() == 4 ? key.mid(1) : key);
  return u"SELECT 1 AS asignada FROM cargosnd WHERE colegio=" + school + u" and codigo=" + teacher +
         u" and curso=" + course + u" and TRIM(materia)=" + code +
         u" UNION ALL SELECT 1 FROM cargos WHERE colegio=" + school + u" and codigo=" + teacher +
         u" and (fechabaja IS NULL or fechabaja='0000-00-00') and substring(clave,1,4)=" + materia +
         u" and substring(clave,8,12)=" + course + u" LIMIT 1";
}

}  // namespace

// The batch is the optional teacher check, then the lock query, then the reads. `from` marks where
// the reads begin, so the lock's answer sits at from - 1. Any failing query returns Failed before
// the check is looked at. Only the answers to the reads go to `results`, in order.
shell::Guarded Save::firstExchange(const shell::RowGuard& lock, const QStringList& reads,
                                   std::vector<std::unique_ptr<kit::db::Query>>* results) {
  QStringList sql;
  // A secondary teacher by student saves only the subjects the teacher holds.
  const bool teacherCheck = sheet.levelLetter() == u'M' && sheet.view == gradebook::Sheet::ByStudent;
  // Only the edited row's subject is checked.
  if (teacherCheck) sql << teachesSubjectSql(*this, rows[size_t(edited)].subject());
  const bool locking = !lock.isEmpty();
  if (locking) sql << lock.lockSql();
  const qsizetype from = sql.size();
  sql << reads;
  // With no check, no lock and no reads there is nothing to send, and the exchange succeeds.
  if (sql.isEmpty()) return shell::Guarded::Saved;
  auto answers = db.batch(sql);
  for (const auto& q : answers)
    if (!q->ok()) return shell::Guarded::Failed;
  // front() is the teacher check, because it is the first statement whenever teacherCheck holds.
  if (teacherCheck && answers.front()->isEmpty()) return shell::Guarded::Refused;
  if (locking) locked = std::move(answers[size_t(from - 1)]);
  if (results) {
    results->clear();
    for (size_t i = size_t(from); i < answers.size(); ++i) results->push_back(std::move(answers[i]));
  }
  return shell::Guarded::Saved;
}

// Asks about the first field, in table order, whose stored text was non-blank and whose slot is
// now blank. Declining stops the save, and confirming skips the remaining fields. A ticked list 20
// then needs a second confirmation.
bool confirmValuation(const Save& s) {
  const grading::GradeRow& r = s.loadedRow(s.edited);
  const bool medio = s.sheet.levelLetter() == u'M';
  for (const BlankCheck& c : kBlankChecks) {
    const int element = medio ? c.medio : c.primario;
    if (r.text(element).trimmed().isEmpty() || !trimmedSlot(s.lists, c.slot).isEmpty()) continue;
    if (!kit::gui::MsgYesNo(
            QStringLiteral("Está poniendo en BLANCO ") + QString::fromUtf16(c.named) +
                QStringLiteral(" y su contenido anterior no lo estaba, está seguro de realizar esta "
                               "operación?"),
            QStringLiteral("Atención")))
      return false;
    break;
  }
  if (s.lists.ticked(20) &&
      !kit::gui::MsgYesNo(
          QStringLiteral("Está REALMENTE SEGURO que va a grabar la modificación realizada SOLO A "
                         "ESTE ALUMNO y ASIGNATURA?"),
          QStringLiteral("Atención")))
    return false;
  return true;
}

bool checkAdultGrades(Save& s) {
  // Only rows whose numolet element reads "A" are checked.
  if (s.loadedRow(s.edited).text(grading::medio::numolet).trimmed() != u"A") return true;
  auto refuse = [&](int slot, const QString& text) {
    kit::gui::MsgStop(text, QStringLiteral("Atención"));
    if (s.lists.focus) s.lists.focus(slot);
    return false;
  };
  // Slot 10 is skipped here because it holds the final average, which is read as hundredths and
  // bounded below by Hundredths() and above by Hundredths::whole(10). The first failing slot shows
  // its message and gets the focus when a focus callback is set.
  for (int slot = 1; slot <= 18; ++slot) {
    if (slot == 10 || isAdultMark(s.lists.text(slot))) continue;
    return refuse(
        slot, QStringLiteral("La Calificación, debe ser un número de 1 (uno) a 10 (diez), o E (Excelente) "
                             "- MB (Muy Bueno) - B (Bueno) - R (Regular/Rehacer) - M (Malo)"));
  }
  const grading::Hundredths average = s.lists.number(10);
  if (average < grading::Hundredths() || average > grading::Hundredths::whole(10))
    return refuse(10, QStringLiteral("El Promedio Final, debe ser un número de 1 (uno) a 10 (diez)..."));
  return true;
}

}  // namespace detail

QString changedGradesText() {
  return QStringLiteral(
      "Otro usuario modificó las calificaciones de este alumno mientras las editaba; sus cambios no se grabaron. "
      "La planilla muestra ahora lo grabado: vuelva a abrir el alumno y cargue sus cambios otra vez...");
}

Saving saveGrades(const kit::db::Record& student, gradebook::Sheet& sheet, int row, WorkingLists& lists) {
  // Without a connection the failure message is shown and nothing is attempted.
  if (!shell::connected()) {
    kit::gui::MsgStop(shell::saveFailedText(), QStringLiteral("Atención"));
    return Saving::NotSaved;
  }
  return saveGrades(shell::OSERVER(), student, sheet, row, lists);
}

Saving saveGrades(kit::db::Server& server, const kit::db::Record& student, gradebook::Sheet& sheet, int row,
                  WorkingLists& lists) {
  // An out-of-range row returns NotSaved with no message.
  if (row < 0 || row >= int(sheet.rows.size())) return Saving::NotSaved;
  const shell::State& st = shell::state();
  // The sheet's rows go in twice: as the `loaded` reference, left untouched, and as the working
  // copy `rows`. Writers can compare the two, and their edits reach the sheet only on success. The
  // teacher is empty without main-window state.
  Save s{server,
         gradebook::contextFromState(),
         grading::levelRowFrom(sheet.level),
         grading::modalityFrom(sheet.modality),
         student,
         sheet,
         sheet.rows,
         sheet.rows,
         row,
         lists,
         st.OMAIN ? st.OMAIN->mDOCU : QString(),
         st.C_LECTIVO};

  const QChar level = sheet.levelLetter();
  const QChar form = sheet.form;
  // The guard is bound to the level's grade table before any writer adds rows to it.
  s.guard = shell::RowGuard(gradebook::gradeTable(level));
  // Confirmations run before anything is sent, so declining leaves both the database and the sheet
  // as they were.
  if (form == u'O' && (level == u'P' || level == u'M')) {
    if (!detail::confirmValuation(s)) return Saving::NotSaved;
  } else if (level == u'M' && form == u'A') {
    if (!detail::checkAdultGrades(s)) return Saving::NotSaved;
  }

  const shell::Guarded saved = shell::saveUnlessChanged(
      server,
      [&] {
        // The writes travel together after the save's first exchange (its
        // reads and the locking read), with the reading back of the guarded
        // rows; the commit goes alone.
        server.deferUpdates();
        // An unknown level letter writes nothing and reports Saved.
        switch (level.unicode()) {
          case u'I':
            return detail::saveInicial(s);
          case u'P':
            return form == u'O' ? detail::savePrimaryValuation(s) : detail::savePrimario(s);
          case u'M':
            return form == u'O' ? detail::saveSecondaryValuation(s) : detail::saveSecondary(s);
          case u'T':
            return detail::saveTerciario(s);
          default:
            return shell::Guarded::Saved;
        }
      },
      changedGradesText());
  switch (saved) {
    case shell::Guarded::Saved: break;
    case shell::Guarded::Failed:
      // Lost with its commit on the way and not found out: what it wrote may
      // be stored, and the next save takes it for no other user's change.
      if (s.readBack && shell::commitUnknown(server)) s.guard.unknown(*s.readBack, sheet.stored);
      return Saving::NotSaved;
    case shell::Guarded::Refused:
      kit::gui::MsgStop(QStringLiteral("Sólo puede grabar las Calificaciones de las Asignaturas a su cargo - "
                                       "Verifique..."),
                        QStringLiteral("Atención"));
      return Saving::NotSaved;
    case shell::Guarded::Changed:
      // What is stored now replaces what the sheet showed; a read that fails
      // is told by the connection's error handler and leaves the rows as they were.
      gradebook::reloadRows(server, sheet);
      return Saving::Changed;
  }
  // The changed marks are cleared and the guard's stored copy is refreshed from the read-back, so
  // the next save compares against what this one wrote.
  for (grading::GradeRow& r : s.rows) r.setChanged(false);
  if (s.readBack) s.guard.refresh(*s.readBack, sheet.stored);
  sheet.rows = std::move(s.rows);
  lists = std::move(s.lists);
  return Saving::Saved;
}

bool GRABATOR(const kit::db::Record& student, gradebook::Sheet& sheet, int row, WorkingLists& lists) {
  // Changed and NotSaved both give false.
  return saveGrades(student, sheet, row, lists) == Saving::Saved;
}

bool GRABATOR(kit::db::Server& server, const kit::db::Record& student, gradebook::Sheet& sheet, int row,
              WorkingLists& lists) {
  return saveGrades(server, student, sheet, row, lists) == Saving::Saved;
}

}  // namespace gradesave
