/*
 * Edits two kinds of per-student text: the free notes in alumnos.anotaciones, which are updated
 * and read back in one transaction, and the per-space pedagogical report texts in
 * informe_pedagogico. MODI_INF_PED reads the student together with the server clock and refuses to
 * open once the level's close date has passed. Otherwise it builds the list with readReportList
 * and shows it in a grid whose columns read that list by reference. Choosing a row opens
 * INFORME_DEL_ALUMNO, which saves through saveReportTexts. That call checks, inside a guarded
 * transaction, that the stored texts still match the list, and rereads the whole list when another
 * teacher changed them.
 */
#include "outcomes/notes.h"

#include <map>
#include <set>

#include "gradebook/opening.h"
#include "kit/db/literal.h"
#include "kit/db/server.h"
#include "kit/gui/dialog.h"
#include "kit/gui/fonts.h"
#include "kit/gui/messages.h"
#include "outcomes/report.h"
#include "shell/inactivity.h"
#include "shell/session.h"
#include "shell/state.h"

namespace outcomes {

namespace {

// Colours of the grid text and selection, the memo text and the selection background.
const QColor kNavy(0, 0, 128);
const QColor kDarkBlue(0, 0, 94);
const QColor kAzure(240, 255, 255);

// Every value spliced into the SQL built in this file goes through this one conversion.
QString lit(const QVariant& v) { return kit::db::sqlLiteral(v); }

// The writing teacher's code stored as usuario_q. It is the trimmed mDOCU of OMAIN, or an empty
// string when OMAIN is null.
QString teacher() {
  const shell::State& s = shell::state();
  return s.OMAIN ? s.OMAIN->mDOCU.trimmed() : QString();
}

// Selects one student's report rows for one year. Both the first-save lock and the read-back after
// the inserts use it, so they see the same set of rows.
QString reportWhere(const QString& school, int year, const QString& document) {
  return QStringLiteral("colegio=") + lit(school) + QStringLiteral(" and codigo=") + lit(document) +
         QStringLiteral(" and c_lectivo=") + lit(year);
}

}  // namespace

// ------------------------------------------------------------ notes

bool readStudentNotes(kit::db::Server& server, const QString& school, const QString& document,
                      kit::db::Record& student) {
  // LIMIT 1 keeps only the first match. On a failed query or no row it returns false and leaves
  // `student` untouched.
  auto q = server.query(QStringLiteral("SELECT sql_rowid, nombre, anotaciones FROM alumnos WHERE colegio=") +
                        lit(school) + QStringLiteral(" and codigo=") + lit(document) + QStringLiteral(" LIMIT 1"));
  if (!q->ok() || q->isEmpty()) return false;
  student = q->record();
  return true;
}

QString notesWarningText() {
  return QStringLiteral(
      "Estas anotaciones, pueden ser visualizadas y modificadas por los demás Docentes (no serán publicadas en "
      "ningún formulario, son de trámite interno, para informarse entre Docentes)");
}

// The update and the read-back share one transaction, and a false from the lambda ends it as a
// failure. `student` is replaced only when everything succeeded, so after a failure the caller
// still holds the row it showed.
bool GRA_ANOTACION(kit::db::Server& server, kit::db::Record& student, const QString& text, const QString& teacherCode) {
  kit::db::Record fresh;
  const bool ok = shell::saveInTransaction(server, [&] {
    if (!server.update(QStringLiteral("alumnos"), {QStringLiteral("anotaciones"), QStringLiteral("usuario_q")},
                       {kit::db::memo(text), teacherCode},
                       QStringLiteral("sql_rowid=") + lit(student.value(QStringLiteral("sql_rowid")).toLongLong())))
      return false;
    auto q = server.query(QStringLiteral("SELECT sql_rowid, nombre, anotaciones FROM alumnos WHERE sql_rowid=") +
                          lit(student.value(QStringLiteral("sql_rowid")).toLongLong()));
    if (!q->ok() || q->isEmpty()) return false;
    fresh = q->record();
    return true;
  });
  if (ok) student = fresh;
  return ok;
}

void MODI_ANOTACION(const QString& document) {
  // Returns silently when not connected, when the document is blank, or when the student row
  // cannot be read.
  if (!shell::connected() || document.trimmed().isEmpty()) return;
  kit::db::Record student;
  if (!readStudentNotes(shell::OSERVER(), shell::state().CODI_COLEGIO, document, student)) return;
  kit::gui::Dialog dialog(QStringLiteral("ANOTACIONES"));
  dialog.setTitle(u"Alumno: " + student.value(QStringLiteral("nombre")).toString());
  kit::gui::Label* warning = dialog.label(4001);
  warning->setFont(kit::gui::font(QStringLiteral("Tahoma"), 14));
  warning->setColor(QColor(255, 0, 0));
  warning->setText(notesWarningText());
  kit::gui::Memo* memo = dialog.memo(4002);
  memo->setFont(kit::gui::font(QStringLiteral("Courier New"), 18));
  memo->setColors(kDarkBlue);
  memo->setValue(student.value(QStringLiteral("anotaciones")).toString());
  // Button 4004 closes the dialog only after a successful save. A failed save leaves it open with
  // the typed text. Both buttons act only when shell::CLICK() returns true.
  dialog.onButton(4004, [&] {
    if (!shell::CLICK()) return;
    if (GRA_ANOTACION(shell::OSERVER(), student, memo->value(), teacher())) dialog.accept();
  });
  dialog.onButton(4003, [&] {
    if (shell::CLICK()) dialog.reject();
  });
  dialog.onInit([memo] { memo->setFocus(); });
  dialog.exec();
}

// ------------------------------------------------------------ report texts

QDate reportCloseDate(QChar level, QChar form, const kit::db::Record& levelRow) {
  // The two close dates stored on the level row, chosen between in the switch below.
  const QDate first = levelRow.value(QStringLiteral("cierre_fin_1")).toDate();
  const QDate second = levelRow.value(QStringLiteral("cierre_fin_2")).toDate();
  // Keyed on the level's first letter and the course's grading form. For example, level 'M' with
  // form 'R' gives cierre_fin_1, level 'P' with form 'O' gives cierre_fin_2, and level 'P' with
  // form 'R' gives a null date, meaning the report never closes.
  switch (level.unicode()) {
    case u'I':
    case u'T': return second;
    case u'P':
      return form == u'O' || form == u'T' ? second : QDate();
    case u'M':
      if (form == u'O') return second;
      if (form == u'R' || form == u'D') return first;
      return QDate();
    default: return QDate();
  }
}

// Closed only strictly after the date, so the close day itself is still open. A null date is never
// closed.
bool reportClosed(QChar level, QChar form, const kit::db::Record& levelRow, const QDate& today) {
  const QDate close = reportCloseDate(level, form, levelRow);
  return close.isValid() && today > close;
}

QString reportClosedText() {
  return QStringLiteral(
      "La fecha de Registración de Calificaciones ha expirado para su Establecimiento, Asignatura y Curso "
      "seleccionado - Verifique...");
}

// The order matches t_1..t_4 and texts[0..3] everywhere in this file.
QStringList reportHeadings() {
  return {QStringLiteral("1er.Etapa"), QStringLiteral("2da.Etapa"), QStringLiteral("3er.Etapa"),
          QStringLiteral("Valoración Final")};
}

// Only G1 and G2 yield two lines. Callers recognise a group key by testing size() == 2.
QStringList groupNames(const QString& key) {
  if (key == u"G1") return {QStringLiteral("LENGUA y LITERATURA"), QStringLiteral("Oralidad, Lectura y Escritura")};
  if (key == u"G2") return {QStringLiteral("EDUCACIÓN ARTÍSTICA"), QStringLiteral("Música y Artes Visuales")};
  return {};
}

bool readReportStudent(kit::db::Server& server, const QString& school, const QString& document,
                       kit::db::Record& student, bool clock) {
  // The LEFT JOIN still returns a student with no matching course, with plan and
  // forma_calificacion empty.
  QStringList sql{
      QStringLiteral("SELECT a.codigo, a.nombre, a.clave, c.plan, c.forma_calificacion FROM alumnos a LEFT JOIN "
                     "cursos c ON c.colegio=a.colegio and c.codigo=a.clave WHERE a.colegio=") +
      lit(school) + QStringLiteral(" and a.codigo=") + lit(document) + QStringLiteral(" LIMIT 1")};
  // The server clock query rides in the same batch. Its result is handed over only when the
  // student row was found.
  if (clock) sql << shell::serverClockSql();
  auto read = server.batch(sql);
  const kit::db::Query& q = *read[0];
  if (!q.ok() || q.isEmpty()) return false;
  if (clock) shell::takeServerClock(*read[1]);
  student = q.record();
  return true;
}

bool readReportList(kit::db::Server& server, const QString& school, int year, const kit::db::Record& student,
                    ReportList& list) {
  const QString document = student.value(QStringLiteral("codigo")).toString();
  const QString clave = student.value(QStringLiteral("clave")).toString();
  const QString plan = student.value(QStringLiteral("plan")).toString();
  // The tenth character of clave (index 9) chooses the grade table. A clave shorter than ten
  // characters falls back to 'T'.
  const QString table = gradebook::gradeTable(clave.mid(9, 1).isEmpty() ? QChar(u'T') : clave.at(9));
  // "terciari" is used when gradeTable gives no name.
  const QString gradeTable = table.isEmpty() ? QStringLiteral("terciari") : table;

  // Subjects of the plan from m_plan (t = 1) or a_plan (t = 2). The union is ordered by t, then
  // posicion, so m_plan subjects come first.
  auto part = [&](int order, const QString& from) -> QString {
    return QStringLiteral("SELECT ") + QString::number(order) +
           QStringLiteral(" AS t, m.posicion, m.materia, m.areacon, s.nombre FROM ") + from +
           QStringLiteral(" m LEFT JOIN materias s ON s.colegio=m.colegio and s.decual='L' and s.codigo=m.materia "
                          "WHERE m.colegio=") +
           lit(school) + QStringLiteral(" and m.codigo=") + lit(plan);
  };
  // The student's subjects, the stored rows and the plan's subjects (for a
  // student without stored rows) in one exchange.
  auto read = server.batch(
      {QStringLiteral("SELECT DISTINCT SUBSTRING(materia,2,3) AS codigo FROM ") + gradeTable +
           QStringLiteral(" WHERE colegio=") + lit(school) + QStringLiteral(" and codigo=") + lit(document) +
           QStringLiteral(" and c_lectivo=") + lit(year),
       QStringLiteral("SELECT r.sql_rowid, r.materia, r.posicion, r.t_1, r.t_2, r.t_3, r.t_4, s.nombre FROM "
                      "informe_pedagogico r LEFT JOIN materias s ON s.colegio=r.colegio and s.decual='L' and "
                      "s.codigo=SUBSTRING(r.materia,2,3) WHERE r.colegio=") +
           lit(school) + QStringLiteral(" and r.codigo=") + lit(document) + QStringLiteral(" and r.c_lectivo=") +
           lit(year) + QStringLiteral(" ORDER BY r.posicion, r.sql_rowid"),
       part(1, QStringLiteral("m_plan")) + QStringLiteral(" UNION ALL ") + part(2, QStringLiteral("a_plan")) +
           QStringLiteral(" ORDER BY t, posicion")});
  kit::db::Query* taken = read[0].get();
  kit::db::Query* stored = read[1].get();
  kit::db::Query* subjectsOfPlan = read[2].get();
  if (!taken->ok() || !stored->ok() || !subjectsOfPlan->ok()) return false;
  std::set<QString> subjects;
  // Codes of the subjects the student has grades for this year, taken from characters 2-4 of
  // materia. These are the same characters key.mid(1, 3) takes from an "L" + code key.
  for (taken->first(); !taken->eof(); taken->next()) subjects.insert(taken->value(QStringLiteral("codigo")).toString());

  ReportList out;
  std::set<QString> keys;
  // Group keys are always kept. Any other key is kept only when its characters 2-4 are among the
  // graded subjects, e.g. "L123" when taken holds "123".
  auto takes = [&](const QString& key) { return groupNames(key).size() == 2 || subjects.count(key.mid(1, 3)) > 0; };
  // Once stored rows exist, they alone form the list, in posicion and sql_rowid order. A repeated
  // key keeps its first row, and the position comes from the row.
  if (!stored->isEmpty()) {
    for (stored->first(); !stored->eof(); stored->next()) {
      ReportSpace s;
      s.key = stored->value(QStringLiteral("materia")).toString().trimmed();
      if (!takes(s.key) || keys.count(s.key)) continue;
      keys.insert(s.key);
      s.position = stored->value(QStringLiteral("posicion")).toInt();
      const QStringList group = groupNames(s.key);
      const QString name = stored->value(QStringLiteral("nombre")).toString();
      // A group shows its first name line. Otherwise the subject name is used, or the key itself
      // when the name is blank.
      s.name = group.size() == 2 ? group[0] : name.trimmed().isEmpty() ? s.key : name;
      s.secondName = group.value(1);
      for (int t = 0; t < 4; ++t) s.texts[size_t(t)] = stored->value(QStringLiteral("t_%1").arg(t + 1)).toString();
      s.rowId = stored->value(QStringLiteral("sql_rowid")).toLongLong();
      out.push_back(std::move(s));
    }
    list = std::move(out);
    return true;
  }
  // With no stored rows the plan gives the list. An m_plan row whose areacon is a group becomes
  // that group, once; every other row, including all of a_plan, becomes "L" + materia. Positions
  // run 1, 2, … in list order, and rowId stays 0.
  for (subjectsOfPlan->first(); !subjectsOfPlan->eof(); subjectsOfPlan->next()) {
    const bool main = subjectsOfPlan->value(QStringLiteral("t")).toInt() == 1;
    const QString area = subjectsOfPlan->value(QStringLiteral("areacon")).toString().trimmed();
    const QString code = subjectsOfPlan->value(QStringLiteral("materia")).toString().trimmed();
    ReportSpace s;
    if (main && groupNames(area).size() == 2) {
      s.key = area;
      s.name = groupNames(area)[0];
      s.secondName = groupNames(area)[1];
    } else {
      s.key = u'L' + code;
      const QString name = subjectsOfPlan->value(QStringLiteral("nombre")).toString();
      s.name = name.trimmed().isEmpty() ? s.key : name;
    }
    // Skips a key already listed, such as a second subject of the same group, and subjects the
    // student has no grades for.
    if (keys.count(s.key) || !takes(s.key)) continue;
    keys.insert(s.key);
    s.position = int(out.size()) + 1;
    out.push_back(std::move(s));
  }
  list = std::move(out);
  return true;
}

QString changedReportText() {
  return QStringLiteral(
      "Otro docente modificó el informe de este Espacio Curricular mientras lo editaba; sus cambios no se "
      "grabaron. El informe muestra ahora lo grabado: vuelva a abrir el espacio y escriba sus cambios otra vez...");
}

shell::Guarded saveReportTexts(kit::db::Server& server, const QString& school, int year, const QString& teacherCode,
                               const kit::db::Record& student, ReportList& list, int row,
                               const std::array<QString, 4>& texts) {
  // An out-of-range row fails before anything reaches the server.
  if (row < 0 || row >= int(list.size())) return shell::Guarded::Failed;
  const QString document = student.value(QStringLiteral("codigo")).toString();
  const QStringList textColumns{QStringLiteral("t_1"), QStringLiteral("t_2"), QStringLiteral("t_3"),
                                QStringLiteral("t_4")};
  // Writes the four texts, each through kit::db::memo, and the teacher into the given row.
  auto updateTexts = [&](qlonglong rowId) {
    QVariantList values;
    for (const QString& t : texts) values << kit::db::memo(t);
    values << teacherCode;
    return server.update(QStringLiteral("informe_pedagogico"), textColumns + QStringList{QStringLiteral("usuario_q")},
                         values, QStringLiteral("sql_rowid=") + lit(rowId));
  };
  // Held by value because a Changed outcome replaces `list` below, while `current` is still
  // needed.
  const ReportSpace current = list[size_t(row)];
  // The space's texts as stored against those the list holds (or a save of
  // an unknown outcome wrote).
  auto asListed = [&](const kit::db::Query& stored) {
    // Each of t_1..t_4 is compared with sameText, and one mismatch rejects that copy of the texts.
    return current.unknown.storedAs(current.texts, [&](const std::array<QString, 4>& copy) {
      for (int t = 0; t < 4; ++t)
        if (!shell::sameText(stored.value(textColumns[t]), copy[size_t(t)])) return false;
      return true;
    });
  };
  // Materia key to sql_rowid. It is filled only on the first-save path and gives every space its
  // rowId after the commit.
  std::map<QString, qlonglong> ids;
  shell::Guarded saved = shell::Guarded::Failed;
  // A stored space: its row is locked FOR UPDATE, checked against the list, then updated.
  if (current.rowId != 0) {
    saved = shell::saveUnlessChanged(
        server,
        [&] {
          auto stored = server.query(QStringLiteral("SELECT t_1, t_2, t_3, t_4 FROM informe_pedagogico WHERE sql_rowid=") +
                                     lit(current.rowId) + QStringLiteral(" FOR UPDATE"));
          if (!stored->ok()) return shell::Guarded::Failed;
          // A vanished row counts as Changed, like texts another teacher rewrote.
          if (stored->isEmpty() || !asListed(*stored)) return shell::Guarded::Changed;
          return updateTexts(current.rowId) ? shell::Guarded::Saved : shell::Guarded::Failed;
        },
        changedReportText());
  } else {
    // The student's first save of the year: a row for every space without one.
    saved = shell::saveUnlessChanged(
        server,
        [&] {
          // Locks every report row the student has for the year, so the set of existing rows
          // cannot change before the inserts.
          auto have = server.query(QStringLiteral("SELECT sql_rowid, materia, t_1, t_2, t_3, t_4 FROM "
                                                  "informe_pedagogico WHERE ") +
                                   reportWhere(school, year, document) + QStringLiteral(" FOR UPDATE"));
          if (!have->ok()) return shell::Guarded::Failed;
          // Stays 0 unless the edited space already has a row, which is then updated instead of
          // inserted.
          qlonglong currentId = 0;
          for (have->first(); !have->eof(); have->next()) {
            const QString key = have->value(QStringLiteral("materia")).toString().trimmed();
            ids[key] = have->value(QStringLiteral("sql_rowid")).toLongLong();
            if (key != current.key) continue;
            // Another teacher stored this space meanwhile: its row takes the
            // texts, unless they wrote texts of their own there.
            if (!asListed(*have)) return shell::Guarded::Changed;
            currentId = ids[key];
          }
          // One insert per listed space without a row. Only the edited space carries texts; the
          // others get null texts. For example, five unstored spaces with row 2 give five inserts,
          // and only the third has texts.
          std::vector<QVariantList> rows;
          for (size_t i = 0; i < list.size(); ++i) {
            const ReportSpace& s = list[i];
            if (ids.count(s.key)) continue;
            QVariantList v{school, document, s.key, s.position, year, teacherCode};
            for (const QString& t : texts) v << (int(i) == row ? kit::db::memo(t) : QVariant());
            rows.push_back(v);
          }
          // The writes and the new rows read back in one exchange.
          server.deferUpdates();
          // The edited space stored meanwhile by someone else, with texts still as listed, takes
          // the new texts by update.
          if (currentId != 0 && !updateTexts(currentId)) return shell::Guarded::Failed;
          // Nothing to insert, because every space already had a row.
          if (rows.empty()) return shell::Guarded::Saved;
          const QString insert = server.insertStatement(
              QStringLiteral("informe_pedagogico"),
              {QStringLiteral("colegio"), QStringLiteral("codigo"), QStringLiteral("materia"), QStringLiteral("posicion"),
               QStringLiteral("c_lectivo"), QStringLiteral("usuario_q"), QStringLiteral("t_1"), QStringLiteral("t_2"),
               QStringLiteral("t_3"), QStringLiteral("t_4")},
              rows);
          // An empty statement from insertStatement counts as a failure.
          if (insert.isEmpty()) return shell::Guarded::Failed;
          // Reads back the new sql_rowid of each inserted row together with the insert.
          auto done = server.batch({insert, QStringLiteral("SELECT sql_rowid, materia FROM informe_pedagogico WHERE ") +
                                                reportWhere(school, year, document)});
          if (!done[0]->ok() || !done[1]->ok()) return shell::Guarded::Failed;
          kit::db::Query& back = *done[1];
          for (back.first(); !back.eof(); back.next())
            ids[back.value(QStringLiteral("materia")).toString().trimmed()] =
                back.value(QStringLiteral("sql_rowid")).toLongLong();
          // Every listed space must now have a row, or the save reports Failed.
          for (const ReportSpace& s : list)
            if (!ids.count(s.key)) return shell::Guarded::Failed;
          return shell::Guarded::Saved;
        },
        changedReportText());
  }
  // Called on every outcome, with whether the texts were saved, so the space's record of
  // unknown-outcome saves follows each attempt.
  list[size_t(row)].unknown.after(server, saved == shell::Guarded::Saved, texts);
  // On Changed the list is read again. If that read fails, the old list stays.
  if (saved == shell::Guarded::Changed) {
    ReportList fresh;
    if (readReportList(server, school, year, student, fresh)) list = std::move(fresh);
  }
  // Failed and Changed return here. After a reread, `row` may point at a different space, so
  // nothing is written into the list.
  if (saved != shell::Guarded::Saved) return saved;
  // Only after a first save do all spaces receive ids. The check at the end of the transaction
  // ensured each key is present in `ids`.
  if (current.rowId == 0)
    for (ReportSpace& s : list) s.rowId = ids[s.key];
  list[size_t(row)].texts = texts;
  return saved;
}

// Changed and Failed both give false.
bool GRABAMEMO_INFORME(kit::db::Server& server, const QString& school, int year, const QString& teacherCode,
                       const kit::db::Record& student, ReportList& list, int row, const std::array<QString, 4>& texts) {
  return saveReportTexts(server, school, year, teacherCode, student, list, row, texts) == shell::Guarded::Saved;
}

// Memos 101-104 and labels 201-204 hold texts 0-3, in the order of reportHeadings.
bool INFORME_DEL_ALUMNO(const kit::db::Record& student, ReportList& list, int row) {
  if (row < 0 || row >= int(list.size())) return false;
  const ReportSpace& space = list[size_t(row)];
  kit::gui::Dialog dialog(QStringLiteral("INFORME_DETALLE"));
  dialog.setTitle(u"Alumno: " + student.value(QStringLiteral("nombre")).toString().trimmed() +
                  u" Espacio Curricular: " + space.name.trimmed());
  const QStringList headings = reportHeadings();
  std::array<kit::gui::Memo*, 4> memos{};
  for (int t = 0; t < 4; ++t) {
    dialog.label(201 + t)->setText(headings[t]);
    memos[size_t(t)] = dialog.memo(101 + t);
    memos[size_t(t)]->setColors(kDarkBlue);
    memos[size_t(t)]->setValue(space.texts[size_t(t)]);
  }
  bool stored = false;
  // Button 105 closes the editor on Saved or Changed. On Failed it stays open with the typed
  // texts.
  dialog.onButton(105, [&] {
    if (!shell::CLICK()) return;
    std::array<QString, 4> texts;
    for (int t = 0; t < 4; ++t) texts[size_t(t)] = memos[size_t(t)]->value();
    const shell::State& st = shell::state();
    const shell::Guarded saved =
        saveReportTexts(shell::OSERVER(), st.CODI_COLEGIO, st.C_LECTIVO, teacher(), student, list, row, texts);
    stored = saved == shell::Guarded::Saved;
    // Texts another teacher changed meanwhile: the editor closes on the
    // report read again.
    if (stored || saved == shell::Guarded::Changed) dialog.accept();
  });
  // Button 106 closes without consulting shell::CLICK().
  dialog.onButton(106, [&] { dialog.reject(); });
  dialog.onInit([&] { memos[0]->setFocus(); });
  dialog.exec();
  return stored;
}

void MODI_INF_PED(const kit::db::Record& level, const QString& document) {
  if (!shell::connected() || document.trimmed().isEmpty()) return;
  kit::db::Server& server = shell::OSERVER();
  const QString school = shell::state().CODI_COLEGIO;
  kit::db::Record student;
  // The close is judged on the server's date, not on the computer's: read
  // with the student.
  if (!readReportStudent(server, school, document, student, true)) return;
  // The first letters of the level code and the grading form choose the close date. An empty code
  // gives a null QChar, which matches no case, so the report never closes.
  const QString levelCode = level.value(QStringLiteral("codigo")).toString().trimmed();
  const QString form = student.value(QStringLiteral("forma_calificacion")).toString().trimmed();
  if (reportClosed(levelCode.isEmpty() ? QChar() : levelCode[0], form.isEmpty() ? QChar() : form[0], level,
                   shell::state().FECHASIS)) {
    kit::gui::MsgStop(reportClosedText());
    return;
  }
  ReportList list;
  if (!readReportList(server, school, shell::state().C_LECTIVO, student, list)) return;

  kit::gui::Dialog dialog(QStringLiteral("INFORME"));
  const QString title = u"Informe Cualitativo del Alumno: " + student.value(QStringLiteral("nombre")).toString();
  dialog.setTitle(title);
  kit::gui::Grid* grid = dialog.grid(999);
  // Builds a left-aligned column whose cell text is computed from the row index each time the grid
  // draws.
  auto text = [](const QString& header, int width, std::function<QString(int)> f, bool hidden = false) {
    kit::gui::Column c;
    c.header = header;
    c.width = width;
    c.align = Qt::AlignLeft | Qt::AlignVCenter;
    c.text = std::move(f);
    c.hidden = hidden;
    return c;
  };
  const QStringList headings = reportHeadings();
  // The lambdas capture `list` by reference, so a list reread by the editor shows after redraw.
  // Position, key, second line and Id are hidden.
  std::vector<kit::gui::Column> columns{
      text(QStringLiteral("Posición"), 40, [&](int r) { return QString::number(list[size_t(r)].position); }, true),
      text(QStringLiteral("Clave"), 40, [&](int r) { return list[size_t(r)].key; }, true),
      text(QStringLiteral("Segunda línea"), 40, [&](int r) { return list[size_t(r)].secondName; }, true),
      text(QStringLiteral("Espacio Curricular"), 250,
           [&](int r) {
             const ReportSpace& s = list[size_t(r)];
             // A group shows its two name lines in one cell, which is why the rows are 55 high.
             return s.secondName.isEmpty() ? s.name : s.name + u'\n' + s.secondName;
           }),
  };
  for (int t = 0; t < 4; ++t)
    columns.push_back(text(headings[t], 300, [&list, t](int r) { return list[size_t(r)].texts[size_t(t)]; }));
  columns.push_back(text(QStringLiteral("Id"), 40, [&](int r) { return QString::number(list[size_t(r)].rowId); }, true));
  grid->setColumns(std::move(columns));
  grid->setTextColor(kNavy);
  grid->setRowColors(Qt::white, Qt::white);
  grid->setSelectionColors(kNavy, kAzure);
  // Freezes the three hidden columns plus the space name while the stage texts scroll.
  grid->setFrozenColumns(4);
  grid->setRowHeight(55);
  grid->setRowCount(int(list.size()));
  grid->goTo(0);
  // A negative row is ignored. After the editor, the row count is set again because a reread list
  // can differ in length.
  grid->onChoose([&](int r) {
    if (r < 0) return;
    INFORME_DEL_ALUMNO(student, list, r);
    // The list may have been read again.
    grid->setRowCount(int(list.size()));
    grid->redraw();
  });
  dialog.onButton(101, [&] {
    if (shell::CLICK()) grid->exportToSpreadsheet(title);
  });
  dialog.onButton(102, [&] {
    if (shell::CLICK()) dialog.reject();
  });
  dialog.onButton(103, [&] { PRINFORME(level, student, 1, document); });
  dialog.onInit([grid] { grid->setFocus(); });
  dialog.exec();
}

}  // namespace outcomes
