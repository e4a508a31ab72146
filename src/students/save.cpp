/*
 * Checks and writes the student form for an add (mode 1) or a modify (mode 2). ALUMNOS_G runs
 * checkFicha, whose checks stop at the first failure and whose reads, including those the writes
 * will need, travel in one exchange through CheckHooks. When the checks pass, writeStudent hands
 * the form to StudentWrites. That class first stages the photo and document archives outside the
 * transaction. Its run then collects every write as SQL text in a fixed order and sends them in
 * one batch, behind the row-id updates the server defers, inside a transaction. A modify that
 * changes the document number moves the student's rows in movedTables to the new number before
 * anything else is written.
 */
#include "students/save.h"

#include <QFile>
#include <QFileInfo>

#include "kit/db/contents.h"
#include "kit/db/server.h"
#include "kit/db/writes.h"
#include "kit/os/upload.h"
#include "kit/gui/messages.h"
#include "kit/zip/zip.h"
#include "shell/session.h"
#include "shell/state.h"
#include "students/fees.h"

namespace students {

using kit::db::Record;
using kit::db::sqlLiteral;

namespace {

const QString kCaption = QStringLiteral("Atención");

// The column's value as a string; the column name is given as Latin-1 text.
QString text(const Record& r, const char* column) { return r.value(QString::fromLatin1(column)).toString(); }

// Joins the ids with commas for an IN list, e.g. {3, 7} gives "3,7"; an empty list gives an empty
// string, so callers only use it when ids exist.
QString ids(const std::vector<qlonglong>& list) {
  QStringList out;
  for (qlonglong id : list) out << QString::number(id);
  return out.join(u',');
}


// The order of the arguments differs from the struct's: `question` comes last and defaults to
// false. `page` and `slot` point at the form field, and `restore` asks a modify to put the stored
// value back.
CheckFailure fail(int check, const QString& message, int page, int slot, bool restore, bool question = false) {
  return CheckFailure{check, message, question, page, slot, restore};
}

// The form's course is an index from 1 into the course list, and 0 or 1 counts as none chosen. For
// example, course 3 gives the entry at index 2. The result is null when there is no list or the
// index is past its end.
const CourseEntry* chosenEntry(const Ficha& f, const SaveContext& c) {
  if (!c.courses || f.course < 2 || f.course > int(c.courses->size())) return nullptr;
  return &(*c.courses)[size_t(f.course - 1)];
}

// The chosen plan codes of grade years 1 to 7, in order.
QStringList chosenPlans(const SaveContext& c) {
  // Blank selections are skipped, so two plans chosen in years 1 and 3 give a two-entry list. Each
  // code is padded, which lets the caller compare the joined codes position by position.
  QStringList out;
  if (!c.plans) return out;
  for (const YearPlans& y : *c.plans)
    if (!y.selectedCode().trimmed().isEmpty()) out << PlanCode(y.selectedCode()).padded();
  return out;
}

// Only a modify can change the number; the stored code is trimmed before it is compared with the
// new one.
bool changesNumber(const SaveContext& c, const QString& code) { return c.mode == 2 && c.storedCode() != code; }

// The rows of a table that a number change moves to the new number: those
// of the stored number at the school; the photo, kept by the number alone,
// only while no other school holds the number.
QString movedRows(const MovedTable& t, const SaveContext& c) {
  // Both values go through sqlLiteral, so the result is a WHERE condition ready to be put into a
  // statement. It is used both by the updates of a number change and by the reads that must see
  // the rows before they move.
  const QString old = sqlLiteral(c.storedCode());
  const QString school = sqlLiteral(c.school);
  const QString where = QString::fromLatin1(t.column) + u'=' + old;
  if (t.bySchool) return u"colegio=" + school + u" AND " + where;
  return where + u" AND NOT EXISTS (SELECT 1 FROM alumnos a WHERE a.codigo=" + old + u" AND a.colegio<>" + school + u')';
}

// The rows of `table` that hold the number once the save is written: those
// of the number and, when a modify changes it, those the change moves.
QString holdingNumber(const SaveContext& c, const QString& code, const QString& table) {
  // For example, a modify changing the number of a student from A to B, for the table "medio",
  // gives "(codigo='B' OR (colegio=... AND medio.codigo='A'))". A table outside movedTables only
  // matches the new number.
  const QString own = u"codigo=" + sqlLiteral(code);
  if (!changesNumber(c, code)) return own;
  for (const MovedTable& t : movedTables())
    if (QLatin1StringView(t.table) == table) return u"(" + own + u" OR (" + movedRows(t, c) + u"))";
  return own;
}

// The photo row the save may write or delete (`held` 0): the number's; in a
// number change the one the change moves. A number keeps one photo, shared
// by every school: when the new number holds one already, that row comes
// first (`held` 1) and the save writes no photo at all.
QString photoSql(const SaveContext& c, const QString& code) {
  // Without a number change every row gets held 0, so the result is the number's photo with the
  // lowest row id, or nothing.
  const QString own = u"codigo=" + sqlLiteral(code);
  if (!changesNumber(c, code)) return u"SELECT sql_rowid,0 AS held FROM fotos WHERE " + own + u" ORDER BY sql_rowid LIMIT 1";
  // `held` is 1 for a row already under the new number. Sorting it first means a new number with
  // its own photo wins over the row the change would move.
  return u"SELECT sql_rowid,(" + own + u") AS held FROM fotos WHERE " + holdingNumber(c, code, QStringLiteral("fotos")) +
         u" ORDER BY held DESC,sql_rowid LIMIT 1";
}

// A modify of level P, M or T aligns this year's grade rows with the subjects.
bool alignsGradeRows(const SaveContext& c) {
  // The level comes from the stored course key, not from the course chosen in the form.
  const QChar l = CourseKey(text(c.student, "clave")).level();
  return c.mode == 2 && (l == u'P' || l == u'M' || l == u'T');
}

QStringList writeReadsSql(const SaveContext& c, const QString& code) {
  // The photo statement always comes first and the grade rows second; takeWriteReads reads them at
  // `from` and `from + 1`, so the order must stay in step with it.
  QStringList sql{photoSql(c, code)};
  if (alignsGradeRows(c)) {
    const QChar l = CourseKey(text(c.student, "clave")).level();
    const QString table = gradeTable(l);
    // The rows are read under holdingNumber, so in a number change the rows still under the old
    // number are found too. `plan` is the first 15 characters of `curso` and `subject` is the 3
    // characters after the first of `materia`, the same forms alignGradeRows matches against.
    sql << u"SELECT LEFT(curso,15) AS plan,SUBSTRING(materia,2,3) AS subject,sql_rowid,c_lectivo" +
               QString(l == u'M' ? QStringLiteral(",numolet") : QString()) + u" FROM " + table + u" WHERE colegio=" +
               sqlLiteral(c.school) + u" AND " + holdingNumber(c, code, table) + u" AND c_lectivo=" +
               QString::number(c.schoolYear) + u" ORDER BY plan,subject,sql_rowid";
  }
  return sql;
}

WriteReads takeWriteReads(const SaveContext& c, const std::vector<std::unique_ptr<kit::db::Query>>& r, size_t from) {
  // Without a photo row both fields keep their defaults. A row held by the new number only sets
  // numberKeepsPhoto and leaves photoRow at 0, so the save neither updates nor deletes it.
  WriteReads out;
  kit::db::Query& photo = *r[from];
  photo.first();
  if (!photo.isEmpty() && photo.value(QStringLiteral("held")).toInt() != 0)
    out.numberKeepsPhoto = true;
  else if (!photo.isEmpty())
    out.photoRow = photo.value(QStringLiteral("sql_rowid")).toLongLong();
  if (alignsGradeRows(c)) out.gradeRows = r[from + 1]->records();
  return out;
}

// An age outside [low, high] for the level asks the user to confirm; 999 stands for no upper
// limit.
struct AgeRange {
  QChar level;
  int low, high;
  const char* text;
};
// For example, an age of 12 at level P is outside 6 to 11, so the question is asked with the P
// text.
const AgeRange kAges[] = {
    {u'I', 4, 5, "Rango de edad del nivel entre 4 y 5 años - ingresa: "},
    {u'P', 6, 11, "Rango de edad del nivel entre 6 y 11 años - ingresa: "},
    {u'M', 12, 999, "Edad mínima del nivel 12 años - ingresa: "},
    {u'T', 18, 999, "Edad mínima del nivel 18 años - ingresa: "},
};

}  // namespace

// An empty level code gives a space, which matches none of the level letters the checks and writes
// compare against.
QChar SaveContext::levelLetter() const {
  const QString l = text(level, "codigo").trimmed();
  return l.isEmpty() ? QChar(u' ') : l.at(0);
}

QString SaveContext::storedCode() const { return text(student, "codigo").trimmed(); }

// The context keeps pointers to the catalogues, courses and plans of `d`, so `d` must outlive it.
// The user is empty when the shell has no main window object.
SaveContext saveContext(const FormData& d, int mode, bool attends) {
  const shell::State& st = shell::state();
  SaveContext c;
  c.mode = mode;
  c.attends = attends;
  c.student = d.student;
  c.level = d.level;
  c.cat = &d.cat;
  c.courses = &d.courses;
  c.plans = &d.plans;
  c.today = st.FECHASIS;
  c.schoolYear = st.C_LECTIVO;
  c.school = st.CODI_COLEGIO;
  c.user = st.OMAIN ? st.OMAIN->mDOCU.trimmed() : QString();
  return c;
}

// The checks run in a fixed order and return at the first failure. The two document checks need no
// read; every later check uses the single exchange made through `hooks.read`.
CheckOutcome checkFicha(const Ficha& f, const SaveContext& c, const CheckHooks& hooks) {
  CheckOutcome out;
  const bool adding = c.mode == 1;
  const DocumentNumber number(f.document);
  auto failed = [&](CheckFailure failure) {
    out.failure = std::move(failure);
    return out;
  };
  // Type indexes 0 and 1 count as no type chosen.
  if (f.documentType <= 1)
    return failed(fail(1, QStringLiteral("Debe seleccionar un Tipo de Documento de Identidad..."), 1, 1, true));
  if (f.document <= 0)
    return failed(fail(2, QStringLiteral("El Número de Documento no puede ser Cero..."), 1, 3, true));
  const QChar level = c.levelLetter();
  // Careers are only read when adding at level M or T, and fee months only when adding a member;
  // the read skips those statements otherwise.
  const bool careers = adding && (level == u'M' || level == u'T');
  const bool fees = adding && f.member;
  // Every read the checks need, in one exchange.
  const CheckReads reads = hooks.read(number.code(), careers, fees);
  // A failed read carries the shell's save-failure text, with no page, slot or restore; ALUMNOS_G
  // does not show it again.
  if (!reads.ok) return failed(fail(kChecksNotRead, shell::saveFailedText(), 0, 0, false));
  // The write reads are kept even if a later check fails; once all pass, writeStudent uses them
  // instead of reading again.
  out.writeReads = reads.writes;
  // The holder is another student of the school with the same number; in a modify the student's
  // own row is left out of that read.
  if (const QString& name = reads.holder; !name.isEmpty())
    return failed(fail(3,
                       u"El Número de Documento " + number.dotted() + u" ya existe en Archivo\r\nCorresponde a " + name +
                           u"\r\n\r\nSeleccione la opción para visualizar todos los Alumnos...",
                       1, 3, false));
  // This is only set when a modify changes the number, from the collision read made in checkHooks.
  if (reads.numberHasRecords)
    return failed(fail(3,
                       u"El Número de Documento " + number.dotted() +
                           u" ya tiene registros propios en el Establecimiento (observaciones iniciales o informes "
                           u"pedagógicos) que coinciden con los del alumno, no puede cambiarse a ese número...",
                       1, 3, false));
  if (f.surname.trimmed().isEmpty())
    return failed(fail(4, QStringLiteral("El Apellido del Alumno no puede estar en blanco..."), 1, 5, true));
  if (f.names.trimmed().isEmpty())
    return failed(fail(5, QStringLiteral("El Nombre del Alumno no puede estar en blanco..."), 1, 6, true));
  // A birth date on or after today fails, as does an invalid one.
  if (!f.birth.isValid() || f.birth >= c.today)
    return failed(fail(6, QStringLiteral("La Fecha de Nacimiento es incorrecta..."), 1, 8, true));
  // Sex 1 maps to "F" and any other value to "M". A different CUIL is only a question: answering
  // yes keeps the typed value and the checks go on.
  const QString cuil = CALCULACUIL(number.code(), f.sex == 1 ? QStringLiteral("F") : QStringLiteral("M"));
  if (cuil != f.cuil) {
    const QString q = u"El Número de CUIL del Alumno: " + f.cuil + u" no corresponde con el que debería ser: " + cuil +
                      u", aún así desea grabarlo en éste formato?";
    if (!hooks.ask(q)) return failed(fail(7, q, 1, 99, false, true));
  }
  // The age is taken at the level's `final` date; the trimmed text is also shown in the question.
  const QString ageText = SACAEDAD(f.birth, c.level.value(QStringLiteral("final")).toDate());
  const int age = ageNumber(ageText);
  // Only the entry of the student's level can ask. An age inside its range skips it, and a
  // declined question fails check 8 with the birth date restored.
  for (const AgeRange& r : kAges) {
    if (r.level != level || (age >= r.low && age <= r.high)) continue;
    const QString q = u"La Fecha de nacimiento está fuera del rango aconsejado para el nivel " +
                      text(c.level, "nombre").trimmed() + u"\r\n" + QString::fromUtf8(r.text) + ageText.trimmed() +
                      u" años (" + f.birth.toString(u"dd-MM-yyyy") + u')';
    if (!hooks.ask(q)) return failed(fail(8, q, 1, 8, true, true));
  }
  if (f.locality <= 1)
    return failed(fail(9, QStringLiteral("Debe seleccionar una Localidad donde vive el alumno..."), 1, 10, true));
  if (f.birthLocality <= 1)
    return failed(fail(10, QStringLiteral("Debe seleccionar una Localidad de nacimiento del alumno..."), 1, 14, true));
  // Only an add requires a course; a modify keeps the stored course key when none is chosen.
  if (adding && !chosenEntry(f, c))
    return failed(fail(11, QStringLiteral("Debe seleccionar una Sala/Grado/Curso donde asistirá el alumno..."), 3, 59,
                       false));
  // The chosen plans, each padded and joined, must be a prefix of a career's padded plans joined
  // the same way. For example, plans A and B match a career of A, B and C. The first matching
  // career gives the certificate type. With no plans chosen the joined text is empty and so
  // matches the first career read.
  if (careers) {
    out.planList = chosenPlans(c);
    const QString joined = out.planList.join(QString());
    bool matched = false;
    for (const Career& career : reads.careers) {
      QString all;
      for (const QString& p : career.plans) all += PlanCode(p).padded();
      if (all.startsWith(joined)) {
        out.certificate = career.certificate;
        matched = true;
        break;
      }
    }
    // Check 12 also fails when the school has no careers of the level at all.
    if (!matched)
      return failed(fail(12,
                         QStringLiteral("La combinación de Planes de Estudio ingresados, no coincide con las definidas "
                                        "en el Establecimiento..."),
                         3, 0, false));
  }
  // The start date is only checked when the student attends. It fails when it is invalid, seven or
  // more days before `inicio`, or on or after `final`. For example, with `inicio` on day 10 of a
  // month, a start on day 3 fails and day 4 passes. A missing level date skips its bound.
  const QDate inicio = c.level.value(QStringLiteral("inicio")).toDate();
  const QDate final = c.level.value(QStringLiteral("final")).toDate();
  if (f.attends && (!f.start.isValid() || (inicio.isValid() && f.start <= inicio.addDays(-7)) ||
                    (final.isValid() && f.start >= final)))
    return failed(fail(13, QStringLiteral("La Fecha de Inicio de Clases es incorrecta..."), 3, 52, false));
  // Every fee failure is check 14, on page 4, at the slot of its field.
  if (adding && f.member) {
    if (f.owesEnrolmentFee && hundredthsOf(f.enrolmentFee) == 0)
      return failed(fail(14, QStringLiteral("El importe de la Matrícula no puede ser Cero..."), 4, 75, false));
    if (f.category <= 1)
      return failed(fail(14, QStringLiteral("Debe seleccionar la Categoría de Cobro de Cuota al alumno..."), 4, 77,
                         false));
    if (f.collector <= 1)
      return failed(fail(14, QStringLiteral("Debe seleccionar el Cobrador de Cuota al alumno..."), 4, 79, false));
    // The months come from the school's parameters. If that row is missing they keep CheckReads'
    // defaults, and the range test below decides. For example, 3 to 12 passes, while 0 to 12 or 10
    // to 3 fails.
    const auto [first, last] = reads.feeMonths;
    out.firstFeeMonth = first;
    out.lastFeeMonth = last;
    out.feeMonthsRead = true;
    if (first < 1 || first > last)
      return failed(fail(14,
                         QStringLiteral("Los meses de cobro de Cuota del establecimiento no están definidos "
                                        "correctamente, no pueden registrarse los datos de la Matrícula/Cuota..."),
                         4, 76, false));
  }
  // Declining the final confirmation is check 15, marked as a question, so no message follows it.
  const QString confirm = adding ? QStringLiteral("Desea grabar el Alumno ingresado?")
                                 : QStringLiteral("Desea grabar las Modificaciones realizadas al Alumno?");
  if (!hooks.ask(confirm)) return failed(fail(15, confirm, 0, 0, false, true));
  return out;
}

// The read lambda holds the server by reference and the context by copy, so the server must
// outlive the hooks.
CheckHooks checkHooks(kit::db::Server& server, const SaveContext& c) {
  CheckHooks h;
  // The statements are added in a fixed order: holder, number collision, careers, fee months,
  // write reads. The results are taken back with the same conditions and a running index, so both
  // halves must change together.
  h.read = [&server, c](const QString& code, bool careers, bool feeMonths) {
    QStringList sql;
    QString holder = u"SELECT nombre FROM alumnos WHERE colegio=" + sqlLiteral(c.school) + u" AND codigo=" +
                     sqlLiteral(code);
    // In a modify the student's own row is excluded, so keeping the same number finds no holder.
    if (c.mode == 2)
      holder += u" AND sql_rowid<>" + QString::number(c.student.value(QStringLiteral("sql_rowid")).toLongLong());
    sql << holder + u" ORDER BY sql_rowid LIMIT 1";
    // A number change onto a number that keeps rows of its own in the tables
    // that hold one row per student (inicobs) or per subject and year
    // (informe_pedagogico): the moved rows would collide with them.
    const bool change = changesNumber(c, code);
    if (change) {
      const QString s = sqlLiteral(c.school), to = sqlLiteral(code), from = sqlLiteral(c.storedCode());
      // `taken` is true when both the new and the old number have inicobs rows at the school. It
      // is also true when both have an informe_pedagogico row of the same year and subject.
      sql << u"SELECT EXISTS (SELECT 1 FROM inicobs n WHERE n.colegio=" + s + u" AND n.codigo=" + to +
                 u" AND EXISTS (SELECT 1 FROM inicobs o WHERE o.colegio=" + s + u" AND o.codigo=" + from +
                 u")) OR EXISTS (SELECT 1 FROM informe_pedagogico n WHERE n.colegio=" + s + u" AND n.codigo=" + to +
                 u" AND EXISTS (SELECT 1 FROM informe_pedagogico o WHERE o.colegio=" + s + u" AND o.codigo=" + from +
                 u" AND o.c_lectivo=n.c_lectivo AND o.materia=n.materia)) AS taken";
    }
    if (careers)
      sql << u"SELECT cur_1,cur_2,cur_3,cur_4,cur_5,cur_6,cur_7,t_certi FROM carreras WHERE colegio=" +
                 sqlLiteral(c.school) + u" AND nivel=" + sqlLiteral(QString(c.levelLetter())) + u" ORDER BY sql_rowid";
    if (feeMonths)
      sql << u"SELECT mes_i_coop,mes_f_coop FROM parametros WHERE codigo=" + sqlLiteral(c.school);
    // And what the writes depend on, should the checks pass.
    const qsizetype writesAt = sql.size();
    sql << writeReadsSql(c, code);
    // A failed or lost read fails the save: its message is the save's, shown once.
    std::vector<std::unique_ptr<kit::db::Query>> r;
    CheckReads out;
    // Every query must succeed; any failure makes `ok` false and no result is read.
    out.ok = shell::readForSave([&] {
      r = server.batch(sql);
      return std::all_of(r.begin(), r.end(), [](const auto& q) { return q->ok(); });
    });
    if (!out.ok) return out;
    size_t next = 0;
    kit::db::Query& name = *r[next++];
    name.first();
    if (!name.isEmpty()) out.holder = name.value(QStringLiteral("nombre")).trimmed();
    if (change) {
      kit::db::Query& taken = *r[next++];
      taken.first();
      out.numberHasRecords = taken.value(QStringLiteral("taken")).toInt() != 0;
    }
    if (careers) {
      kit::db::Query& q = *r[next++];
      // Blank cur_ columns are skipped, so a career's plans are its non-blank codes in column
      // order.
      for (q.first(); !q.isEmpty() && !q.eof(); q.next()) {
        Career career;
        for (int i = 1; i <= 7; ++i) {
          const QString p = q.value(u"cur_" + QString::number(i)).toString();
          if (!p.trimmed().isEmpty()) career.plans << p;
        }
        career.certificate = q.value(QStringLiteral("t_certi")).toString();
        out.careers.push_back(std::move(career));
      }
    }
    if (feeMonths) {
      kit::db::Query& q = *r[next++];
      q.first();
      if (!q.isEmpty())
        out.feeMonths = {q.value(QStringLiteral("mes_i_coop")).toInt(), q.value(QStringLiteral("mes_f_coop")).toInt()};
    }
    // The write reads are always the last statements, whatever optional reads came before them.
    out.writes = takeWriteReads(c, r, size_t(writesAt));
    return out;
  };
  // The question is shown as a yes/no box with the common caption; yes returns true.
  h.ask = [](const QString& question) { return kit::gui::MsgYesNo(question, kCaption); };
  return h;
}

// The slots are those that checkFicha gives to its restorable failures: 1 type, 3 number, 5
// surname, 6 names, 8 birth date, 10 locality, 14 birth locality. Any other slot leaves the form
// as it is. Indexes are found again from the stored codes in the catalogues.
void restoreField(Ficha& f, int slot, const Record& student, const Catalogues& cat) {
  switch (slot) {
    case 1: f.documentType = indexOfCode(cat.documentTypes, text(student, "tido")); break;
    case 3: f.document = DocumentNumber::fromCode(text(student, "codigo")).number; break;
    case 5: f.surname = text(student, "sft_apell"); break;
    case 6: f.names = text(student, "sft_nombr"); break;
    case 8: f.birth = student.value(QStringLiteral("fechanaci")).toDate(); break;
    case 10: f.locality = indexOfCode(cat.localities, text(student, "cod_ciu")); break;
    case 14: f.birthLocality = indexOfCode(cat.localities, text(student, "cod_ciu_na")); break;
    default: break;
  }
}

namespace {

// These are columns of a level M grade row that start as "--"; both REC_NOTAS and alignGradeRows
// use this list.
const QStringList kMedioDashes = {
    QStringLiteral("l1_1"), QStringLiteral("l1_2"), QStringLiteral("l1_3"), QStringLiteral("pl_1"),
    QStringLiteral("l2_1"), QStringLiteral("l2_2"), QStringLiteral("l2_3"), QStringLiteral("pl_2"),
    QStringLiteral("l3_1"), QStringLiteral("l3_2"), QStringLiteral("l3_3"), QStringLiteral("pl_3"),
    QStringLiteral("pf"),   QStringLiteral("r1"),   QStringLiteral("r2"),   QStringLiteral("r3"),
    QStringLiteral("r4"),   QStringLiteral("r5"),   QStringLiteral("r6"),   QStringLiteral("r7"),
    QStringLiteral("r8")};

// These are the columns every level's grade row starts with. `materia` is the first 4 characters
// of the subject code, and `posicion` is the given position.
RowValues gradeRowStart(const Subject& s, const QString& code, const QString& course, int position,
                        const SaveContext& c) {
  RowValues r;
  r.add(QStringLiteral("colegio"), c.school);
  r.add(QStringLiteral("codigo"), code);
  r.add(QStringLiteral("curso"), course);
  r.add(QStringLiteral("materia"), s.code.left(4));
  r.add(QStringLiteral("posicion"), position);
  r.add(QStringLiteral("c_lectivo"), c.schoolYear);
  r.add(QStringLiteral("usuario_q"), c.user);
  return r;
}

}  // namespace

// `position` is increased before use, so a counter starting at 0 gives the first row position 1.
// Consecutive calls then number the rows in call order.
RowValues REC_NOTAS(QChar level, int& position, const Subject& s, const QString& code, const QString& course,
                    const SaveContext& c) {
  ++position;
  RowValues r = gradeRowStart(s, code, course, position, c);
  const QString dash = QStringLiteral("--");
  auto blanks = [](int n) { return QString(n, u' '); };
  // For example, zeros("e1_", 1, 6) adds e1_1 to e1_6, each 0.
  auto zeros = [&r](const QString& stem, int from, int to) {
    for (int i = from; i <= to; ++i) r.add(stem + QString::number(i), 0);
  };
  // A level letter other than I, P, M or T gets only the common columns.
  switch (level.unicode()) {
    case u'I':
      r.add(QStringLiteral("a_1"), QString());
      r.add(QStringLiteral("a_2"), QString());
      r.add(QStringLiteral("condicion"), blanks(6));
      break;
    case u'P':
      for (const char* col : {"e_1", "e_2", "e_3", "definitiva"}) r.add(QString::fromLatin1(col), dash);
      r.add(QStringLiteral("recupera"), blanks(2));
      r.add(QStringLiteral("condicion"), blanks(6));
      r.add(QStringLiteral("fechaexa"), QDate());
      break;
    case u'M':
      r.add(QStringLiteral("numolet"), s.numolet);
      r.add(QStringLiteral("areaomodu"), s.areaOrModule);
      zeros(QStringLiteral("e1_"), 1, 6);
      r.add(QStringLiteral("conduc_1"), dash);
      r.add(QStringLiteral("eo_c"), 0);
      zeros(QStringLiteral("e2_"), 1, 6);
      r.add(QStringLiteral("conduc_2"), dash);
      r.add(QStringLiteral("eo_c2"), 0);
      zeros(QStringLiteral("e3_"), 1, 6);
      r.add(QStringLiteral("conduc_3"), dash);
      r.add(QStringLiteral("notamodu"), 0);
      r.add(QStringLiteral("coloquio"), 0);
      r.add(QStringLiteral("aus_colo"), false);
      r.add(QStringLiteral("libfolcol"), blanks(8));
      r.add(QStringLiteral("condicion"), blanks(6));
      r.add(QStringLiteral("definitiva"), 0);
      r.add(QStringLiteral("complement"), 0);
      r.add(QStringLiteral("fechaexa"), QDate());
      for (const QString& col : kMedioDashes) r.add(col, dash);
      for (const char* col : {"rasgos_1", "rasgos_2", "rasgos_3"}) r.add(QString::fromLatin1(col), blanks(80));
      break;
    case u'T':
      zeros(QStringLiteral("p"), 1, 8);
      for (const char* col : {"recu_1", "recu_2", "asiste", "ief"}) r.add(QString::fromLatin1(col), 0);
      r.add(QStringLiteral("fechaprob"), QDate());
      r.add(QStringLiteral("definitiva"), 0);
      r.add(QStringLiteral("complement"), 0);
      r.add(QStringLiteral("estado"), QStringLiteral("C"));
      r.add(QStringLiteral("regimen"), s.promexa);
      r.add(QStringLiteral("libfolcol"), blanks(8));
      r.add(QStringLiteral("condicion"), QStringLiteral("CURSA"));
      r.add(QStringLiteral("fechaexa"), QDate());
      r.add(QStringLiteral("etapa"), s.stage);
      break;
    default: break;
  }
  return r;
}

// Every table is matched by school except fotos, whose rows are kept by number alone. prestamo
// holds the number in `usuario`. moveNumber updates the tables in this order.
const std::vector<MovedTable>& movedTables() {
  static const std::vector<MovedTable> tables = {
      {"vacalu", "codigo", true},         {"inicial", "codigo", true},      {"inicobs", "codigo", true},
      {"primario", "codigo", true},       {"medio", "codigo", true},        {"terciari", "codigo", true},
      {"examenes", "codigo", true},       {"sancion", "codigo", true},      {"ausentes", "codigo", true},
      {"novealu", "codigo", true},        {"anali_ca", "codigo", true},     {"anali_cu", "codigo", true},
      {"anali_no", "codigo", true},       {"recibido", "codigo", true},     {"deu_soc", "codigo", true},
      {"prestamo", "usuario", true},      {"hmatricu", "codigo", true},     {"ivaco", "codigo", true},
      {"observaciones", "codigo", true},  {"aprendizajes_por_alumno", "codigo", true},
      {"informe_pedagogico", "codigo", true},
      {"h_alumnos", "codigo", true},      {"documentacion", "codigo", true},
      {"fotos", "codigo", false},
  };
  return tables;
}

namespace {

// The one-entry archive of a file chosen in the form; empty when it cannot be
// read or packed.
QByteArray packFile(const QString& path) {
  // The file name is made cp1252-safe before it goes into the archive; a file that cannot be read
  // gives an empty array, which stage treats as failure.
  QByteArray content;
  if (kit::os::readUpload(path, content) != kit::os::UploadRead::Read) return {};
  return kit::zip::pack(kit::zip::cp1252Safe(QFileInfo(path).fileName()), content);
}

// Always 8 characters: the date as dd-MM-yy, or 8 blanks. This keeps `c_const` at 30 characters of
// issuer followed by 8 of date.
QString dateText(const QDate& d) { return d.isValid() ? d.toString(u"dd-MM-yy") : QString(8, u' '); }

// Each column name ends in the suffix, e.g. "pad" gives nom_pad. prof_ is left out of the row when
// no occupation is chosen, and a document of 0 or less is stored as 8 blanks.
void relativeColumns(RowValues& r, const Relative& p, const QString& suffix, const Catalogues& cat) {
  r.add(u"nom_" + suffix, p.name);
  if (p.occupation != 0) r.add(u"prof_" + suffix, codeAt(cat.occupations, p.occupation));
  r.add(u"tdoc_" + suffix, codeAt(cat.documentTypes, p.documentType));
  r.add(u"doc_" + suffix, p.document > 0 ? DocumentNumber(p.document).code() : QString(8, u' '));
  r.add(u"fnac_" + suffix, p.birth);
  r.add(u"dir_" + suffix, p.address);
  r.add(u"ciu_" + suffix, codeAt(cat.localities, p.locality));
  r.add(u"lugt_" + suffix, p.workplace);
  r.add(u"email_" + suffix, p.email);
  r.add(u"ret_" + suffix, p.mayCollect);
  r.add(u"tel_" + suffix, p.phone);
}

// The object holds references to all its inputs and must not outlive them. Call stage before run:
// run's photo and document writes use the values that stage keeps.
class StudentWrites {
 public:
  StudentWrites(kit::db::Server& server, const SaveContext& c, const Ficha& f, const Ficha& stored,
                const CheckOutcome& checks, const WriteReads& reads)
      : s_(server), c_(c), f_(f), stored_(stored), checks_(checks), reads_(reads),
        code_(DocumentNumber(f.document).code()), adding_(c.mode == 1), school_(sqlLiteral(c.school)) {}

  // The photo and the documents to write, added to the contents that go
  // before the transaction; false when the chosen photo cannot be read.
  bool stage(kit::db::StagedContents& contents);
  bool run(qlonglong* rowId, Record* saved);

 private:
  bool moveNumber();
  bool photo();
  bool novelty();
  bool vaccines();
  bool fees();
  bool studentRow();
  void levelCounter();
  bool transcript();
  bool newGradeRows();
  bool alignGradeRows();
  bool documents();
  // The writes that travel together, in order; updates by row id are
  // deferred by the kit and travel in front of them with their checks.
  bool insert(const QString& table, const QStringList& columns, const std::vector<QVariantList>& rows) {
    // An empty statement from the server counts as failure, and nothing is queued.
    const QString sql = s_.insertStatement(table, columns, rows);
    if (sql.isEmpty()) return false;
    writes_ << sql;
    return true;
  }
  // An update of rows of the school by their ids (the school narrows them).
  bool update(const QString& table, const QStringList& columns, const QVariantList& values, qlonglong id) {
    // The school condition narrows the update, so an id of another school's row updates nothing.
    return s_.update(table, columns, values, u"sql_rowid=" + QString::number(id) + u" AND colegio=" + school_);
  }
  const CourseEntry* entry() const { return chosenEntry(f_, c_); }
  const FeeCategory* category() const {
    // The category is an index from 1, and 0 or 1 counts as none chosen, as with the course.
    return f_.category >= 2 && f_.category <= int(c_.cat->categories.size())
               ? &c_.cat->categories[size_t(f_.category - 1)]
               : nullptr;
  }
  QString ofStudent() const { return u"colegio=" + school_ + u" AND codigo=" + sqlLiteral(code_); }
  QChar storedLevel() const { return CourseKey(text(c_.student, "clave")).level(); }
  // The photo is written (its row updated or added).
  bool writesPhoto() const {
    // The photo is written only when the new number has no photo of its own and a path is set. It
    // also needs either no photo row yet or a path different from the stored one. For example, a
    // stored row with the same path writes nothing.
    const bool changed = f_.photo != stored_.photo;
    return !reads_.numberKeepsPhoto && !f_.photo.trimmed().isEmpty() && (reads_.photoRow == 0 || changed);
  }

  kit::db::Server& s_;
  const SaveContext& c_;
  const Ficha& f_;
  const Ficha& stored_;
  const CheckOutcome& checks_;
  const WriteReads& reads_;
  // This is only set when writesPhoto held at staging.
  QVariant photo_;                            // the photo's archive, staged
  // Pointers into the form's documents. The archives below share their indexes: addedArchives_[i]
  // belongs to added_[i].
  std::vector<const Document*> added_, changed_;
  std::vector<QVariant> addedArchives_, changedArchives_;  // theirs, staged
  QString code_;
  bool adding_;
  QString school_;
  int firstMonth_ = 0, lastMonth_ = 0;
  QStringList writes_;
  // The index in writes_ of the statement that returns the new row's id; set by studentRow when
  // adding.
  qsizetype newRowAt_ = -1;  // adding: where the new row's id is read
};

bool StudentWrites::stage(kit::db::StagedContents& contents) {
  // The photo is packed only when it will be written; an unreadable file fails the whole stage.
  if (writesPhoto()) {
    const QByteArray archive = packFile(f_.photo);
    if (archive.isEmpty()) return false;
    photo_ = contents.add(archive);
  }
  for (const Document& d : f_.documents) {
    // A document without a description or a file name is neither written nor kept, so documents()
    // deletes its stored row if it had one.
    if (d.description.trimmed().isEmpty() || d.fileName.trimmed().isEmpty()) continue;
    // A document without a row id is new. In an add, documents with an id are neither added nor
    // changed.
    if (d.rowId == 0) {
      added_.push_back(&d);
      continue;
    }
    const auto before = std::find_if(stored_.documents.begin(), stored_.documents.end(),
                                     [&](const Document& s) { return s.rowId == d.rowId; });
    if (!adding_ && (before == stored_.documents.end() || !(*before == d))) changed_.push_back(&d);
  }
  // A document with no archive of its own is written with a null value.
  const auto staged = [&](const Document* d) { return d->archive.isNull() ? QVariant() : contents.add(d->archive); };
  for (const Document* d : added_) addedArchives_.push_back(staged(d));
  for (const Document* d : changed_) changedArchives_.push_back(staged(d));
  return true;
}

// The order is fixed: the number move, photo, novelty, vaccines, fees, student row, file counter,
// transcript, new grade rows, alignment, documents. The deferred updates, the move's first, travel
// in front of the batch, so every later statement already sees the new number.
bool StudentWrites::run(qlonglong* rowId, Record* saved) {
  // Updates travel with the writes' exchange, the number change first.
  s_.deferUpdates();
  // Only a modify whose number differs from the stored one moves rows.
  if (!adding_ && c_.storedCode() != code_ && !moveNumber()) return false;
  firstMonth_ = checks_.firstFeeMonth;
  lastMonth_ = checks_.lastFeeMonth;
  if (!photo() || !novelty() || !vaccines() || !this->fees() || !studentRow()) return false;
  levelCounter();
  if (!transcript() || !newGradeRows()) return false;
  if (alignsGradeRows(c_) && !alignGradeRows()) return false;
  if (!documents()) return false;
  const qlonglong id = adding_ ? 0 : c_.student.value(QStringLiteral("sql_rowid")).toLongLong();
  // A modify reads its row again at the end of the batch, to give back the saved record.
  const qsizetype reread = adding_ ? -1 : writes_.size();
  if (!adding_) writes_ << studentRowSql(c_.school, id);
  // The writes in one exchange, behind the deferred updates.
  auto done = s_.batch(writes_);
  // Any failed statement fails the run, and no id or record is given.
  for (const auto& q : done)
    if (!q->ok()) return false;
  if (adding_) {
    kit::db::Query& q = *done[size_t(newRowAt_)];
    q.first();
    *rowId = q.value(QStringLiteral("id")).toLongLong();
    return *rowId != 0;
  }
  *rowId = id;
  kit::db::Query& row = *done[size_t(reread)];
  // An empty re-read fails the save, even though the writes went through.
  if (row.isEmpty()) return false;
  row.first();
  if (saved) *saved = row.record();
  return true;
}

bool StudentWrites::moveNumber() {
  // Each table is updated with the movedRows condition, changing its number column from the stored
  // number to the new one.
  for (const MovedTable& t : movedTables()) {
    // The student's own photo stays under the old number (changing it back finds it).
    if (reads_.numberKeepsPhoto && !t.bySchool) continue;
    if (!s_.update(QString::fromLatin1(t.table), {QString::fromLatin1(t.column)}, {code_}, movedRows(t, c_)))
      return false;
  }
  return true;
}

bool StudentWrites::photo() {
  // A new number that keeps its photo leaves the photo as it is, so no photo is written or
  // deleted.
  if (reads_.numberKeepsPhoto) return true;
  const qlonglong photoRow = reads_.photoRow;
  // A stored photo whose path was cleared is deleted. If the stored photo could not be unpacked,
  // it stays.
  if (photoRow != 0 && f_.photo.trimmed().isEmpty()) {
    // A stored photo that could not be unpacked stays unless another one was chosen.
    if (f_.photoUnreadable) return true;
    writes_ << u"DELETE FROM fotos WHERE sql_rowid=" + QString::number(photoRow);
    return true;
  }
  if (!writesPhoto()) return true;
  // An existing row gets the new archive; otherwise a row is inserted under the new number.
  if (photoRow != 0)
    return s_.update(QStringLiteral("fotos"), {QStringLiteral("fotografia")}, {photo_},
                     u"sql_rowid=" + QString::number(photoRow));
  return insert(QStringLiteral("fotos"), {QStringLiteral("codigo"), QStringLiteral("fotografia")}, {{code_, photo_}});
}

bool StudentWrites::novelty() {
  // A novelty is written only for an add of an attending student who comes by transfer. Its type
  // is "E" for a repeater and "I" otherwise, dated at the start of classes.
  if (!adding_ || !f_.attends || !f_.transfer) return true;
  return insert(QStringLiteral("novealu"),
                {QStringLiteral("colegio"), QStringLiteral("codigo"), QStringLiteral("tipo"), QStringLiteral("fecha"),
                 QStringLiteral("libre"), QStringLiteral("usuario_q")},
                {{c_.school, code_, f_.repeater ? QStringLiteral("E") : QStringLiteral("I"), f_.start, false, c_.user}});
}

bool StudentWrites::vaccines() {
  // The student's vaccines at the school are replaced in both modes. After a number change the
  // moved rows already carry the new number, so this delete reaches them too.
  writes_ << u"DELETE FROM vacalu WHERE " + ofStudent();
  if (f_.vaccines.isEmpty()) return true;
  std::vector<QVariantList> rows;
  for (const QString& v : f_.vaccines) rows.push_back({c_.school, code_, v});
  return insert(QStringLiteral("vacalu"), {QStringLiteral("colegio"), QStringLiteral("codigo"), QStringLiteral("identi")},
                rows);
}

bool StudentWrites::fees() {
  if (!adding_ || !f_.member) return true;
  // A member without a valid category fails the writes, even though the checks passed.
  const FeeCategory* cat = category();
  if (!cat) return false;
  const qlonglong fee = hundredthsOf(f_.enrolmentFee);
  // For example, 123450 hundredths gives 1234.5.
  const double amount = double(fee) / 100.0;
  // The enrolment fee (charge, and payment when paid) and the charges of the year in one insert.
  std::vector<QVariantList> rows;
  if (f_.owesEnrolmentFee) {
    // The enrolment charge goes under the month before the first fee month, e.g. month 2 when fees
    // start in month 3. It carries the paid amount when paid; the payment itself is a second row
    // with no category, dated today.
    rows.push_back({c_.school, code_, c_.schoolYear, firstMonth_ - 1, true, cat->code, amount,
                    f_.paidEnrolmentFee ? amount : 0.0, QDate(), c_.user});
    if (f_.paidEnrolmentFee)
      rows.push_back({c_.school, code_, c_.schoolYear, firstMonth_ - 1, false, QString(), amount, 0.0, c_.today, c_.user});
  }
  // The year's charges run from the first to the last fee month, at the category's amount in
  // hundredths.
  for (QVariantList& r : feeChargeRows(firstMonth_, lastMonth_, cat->anual, {code_, cat->code, hundredthsOf(cat->importe)}))
    rows.push_back(std::move(r));
  // An empty list writes nothing and counts as success.
  return rows.empty() || insert(QStringLiteral("deu_soc"), feeColumns(), rows);
}

bool StudentWrites::studentRow() {
  const Catalogues& cat = *c_.cat;
  RowValues r;
  r.add(QStringLiteral("colegio"), c_.school);
  r.add(QStringLiteral("tido"), codeAt(cat.documentTypes, f_.documentType));
  r.add(QStringLiteral("codigo"), code_);
  r.add(QStringLiteral("sexo"), f_.sex == 1 ? QStringLiteral("F") : QStringLiteral("M"));
  // The name is "Surname, Names", each trimmed, cut to 30 characters.
  r.add(QStringLiteral("nombre"), QString(f_.surname.trimmed() + u", " + f_.names.trimmed()).left(30));
  r.add(QStringLiteral("sft_apell"), f_.surname);
  r.add(QStringLiteral("sft_nombr"), f_.names);
  r.add(QStringLiteral("te"), f_.phone);
  r.add(QStringLiteral("fechanaci"), f_.birth);
  r.add(QStringLiteral("direccion"), f_.address);
  r.add(QStringLiteral("cod_ciu"), codeAt(cat.localities, f_.locality));
  r.add(QStringLiteral("cod_ciu_na"), codeAt(cat.localities, f_.birthLocality));
  r.add(QStringLiteral("cuil"), f_.cuil);
  relativeColumns(r, f_.father, QStringLiteral("pad"), cat);
  relativeColumns(r, f_.mother, QStringLiteral("mad"), cat);
  relativeColumns(r, f_.tutor, QStringLiteral("tut"), cat);
  r.add(QStringLiteral("legajo"), f_.fileNumber);
  r.add(QStringLiteral("num_mat"), f_.enrolmentNumber);
  r.add(QStringLiteral("fecing"), f_.start);
  r.add(QStringLiteral("t_const"), f_.certificateType);
  r.add(QStringLiteral("c_const"), QString(f_.issuedBy.leftJustified(30, u' ', true) + dateText(f_.issued)));
  r.add(QStringLiteral("partida"), f_.birthRecord);
  const CourseEntry* course = entry();
  // Without a chosen course a modify keeps the stored course key.
  r.add(QStringLiteral("clave"), course ? course->key : text(c_.student, "clave"));
  // A new row starts without a pre-enrolment; a modify keeps the one the
  // student has, which only an enrolment takes up.
  if (adding_) {
    // A student who does not attend this year starts with `borra` at 1.
    r.add(QStringLiteral("borra"), f_.attends ? 0 : 1);
    r.add(QStringLiteral("preinscri"), false);
    r.add(QStringLiteral("preinscur"), QString(12, u' '));
  }
  if (adding_) {
    // For an attending student, "0" + how + space, where how is "0" without transfer, "2" for a
    // transfer and "3" for a transfer of a repeater. A student who does not attend gets "14 ".
    const QString how = f_.transfer ? (f_.repeater ? QStringLiteral("3") : QStringLiteral("2")) : QStringLiteral("0");
    r.add(QStringLiteral("cursado"), f_.attends ? u"0" + how + u' ' : QStringLiteral("14 "));
  }
  r.add(QStringLiteral("observa"), f_.remarks);
  r.add(QStringLiteral("email"), f_.email);
  r.add(QStringLiteral("cer_p_f"), f_.fitnessCertificate);
  r.add(QStringLiteral("fic_e_f"), f_.sportsRecord);
  const QString blood = codeAt(cat.bloodGroups, f_.bloodGroup);
  // A blood group with no code is stored as a single space.
  r.add(QStringLiteral("sangre"), blood.isEmpty() ? QStringLiteral(" ") : blood);
  r.add(QStringLiteral("si_obra"), !f_.healthInsurance.trimmed().isEmpty());
  r.add(QStringLiteral("o_social"), f_.healthInsurance);
  r.add(QStringLiteral("datos1"), f_.extra1);
  r.add(QStringLiteral("datos2"), f_.extra2);
  r.add(QStringLiteral("datos3"), f_.extra3);
  r.add(QStringLiteral("seguro"), f_.insured);
  r.add(QStringLiteral("fec_seg"), f_.insuredSince);
  r.add(QStringLiteral("usuario_q"), c_.user);
  if (adding_ && f_.member) {
    r.add(QStringLiteral("asociado"), true);
    r.add(QStringLiteral("categoria"), category() ? category()->code : QString());
    r.add(QStringLiteral("cobrador"), codeAt(cat.collectors, f_.collector).trimmed().toLongLong());
    r.add(QStringLiteral("fechaalta"), f_.start);
    r.add(QStringLiteral("titular_recibo"), 4);
  }
  if (adding_) {
    if (!insert(QStringLiteral("alumnos"), r.columns, {r.values})) return false;
    // The new row's id, from the insert itself.
    newRowAt_ = writes_.size();
    // The id is read right after the insert in the same batch, so nothing else inserts in between
    // on this connection.
    writes_ << QStringLiteral("SELECT LAST_INSERT_ID() AS id");
    return true;
  }
  return update(QStringLiteral("alumnos"), r.columns, r.values, c_.student.value(QStringLiteral("sql_rowid")).toLongLong());
}

void StudentWrites::levelCounter() {
  // Only an add with a positive file number raises the level's counter.
  if (!adding_ || f_.fileNumber <= 0) return;
  // The counter never goes down: a lower typed number leaves it as it is.
  writes_ << u"UPDATE niveles SET legajo=GREATEST(legajo," + QString::number(f_.fileNumber) + u") WHERE colegio=" +
                 school_ + u" AND sql_rowid=" + QString::number(c_.level.value(QStringLiteral("sql_rowid")).toLongLong());
}

bool StudentWrites::transcript() {
  const QChar l = c_.levelLetter();
  // The transcript is written only when adding at level M or T.
  if (!adding_ || (l != u'M' && l != u'T')) return true;
  const QString underscores10(10, u'_');
  if (!insert(QStringLiteral("anali_ca"),
              {QStringLiteral("colegio"), QStringLiteral("codigo"), QStringLiteral("t_certi"), QStringLiteral("usuario_q")},
              {{c_.school, code_, checks_.certificate, c_.user}}))
    return false;
  // One anali_cu row per chosen plan, with the certificate found in the checks; `numeros` starts
  // as 10 underscores.
  if (!checks_.planList.isEmpty()) {
    std::vector<QVariantList> plans;
    for (const QString& p : checks_.planList)
      plans.push_back({c_.school, code_, checks_.certificate, p, false, underscores10});
    if (!insert(QStringLiteral("anali_cu"),
                       {QStringLiteral("colegio"), QStringLiteral("codigo"), QStringLiteral("t_certi"),
                        QStringLiteral("curso"), QStringLiteral("condicion"), QStringLiteral("numeros")},
                       plans))
      return false;
  }
  if (f_.subjects.empty()) return true;
  std::vector<QVariantList> rows;
  // Every subject gets a transcript row, taken or not, with underscore placeholders and `materia`
  // as the first 4 characters of its code.
  for (const Subject& s : f_.subjects)
    rows.push_back({c_.school, code_, checks_.certificate, s.plan, s.code.left(4), s.position, QString(6, u'_'),
                    QString(8, u'_'), underscores10, 0});
  return insert(QStringLiteral("anali_no"),
                       {QStringLiteral("colegio"), QStringLiteral("codigo"), QStringLiteral("t_certi"),
                        QStringLiteral("curso"), QStringLiteral("materia"), QStringLiteral("posicion"),
                        QStringLiteral("condicion"), QStringLiteral("fecha"), QStringLiteral("numeros"),
                        QStringLiteral("establecim")},
                       rows);
}

bool StudentWrites::newGradeRows() {
  const CourseEntry* course = entry();
  const QString table = gradeTable(c_.levelLetter());
  // New grade rows need an add, an attending student, a chosen course and a level with a grade
  // table. The level here is the context's, while alignGradeRows uses the stored course's.
  if (!adding_ || !f_.attends || !course || table.isEmpty()) return true;
  int position = 0;
  QStringList columns;
  std::vector<QVariantList> rows;
  for (const Subject& s : f_.subjects) {
    // Only taken subjects get a row, and positions run from 1 in list order.
    if (!s.taken) continue;
    RowValues r = REC_NOTAS(c_.levelLetter(), position, s, code_, gradeRowCourse(PlanCode(s.plan), CourseKey(course->key)), c_);
    columns = r.columns;
    rows.push_back(r.values);
  }
  return rows.empty() || insert(table, columns, rows);
}

// Each subject is matched to a stored row of the year by padded plan and 3-character subject code.
// A taken subject without a row gets one inserted, with its own position and partial columns at M
// and T. A matched taken subject only updates its grading form at M, and a matched subject no
// longer taken is deleted. Stored rows that match no subject stay.
bool StudentWrites::alignGradeRows() {
  const QChar l = storedLevel();
  const QString table = gradeTable(l);
  struct Stored {
    QString plan, subject;
    qlonglong id;
    bool used = false;
  };
  std::vector<Stored> stored;
  // The rows are ordered by plan, subject and row id, so when duplicates exist the match is the
  // one with the lowest id.
  for (const Record& r : reads_.gradeRows)
    stored.push_back({PlanCode(r.value(QStringLiteral("plan")).toString()).padded(),
                      r.value(QStringLiteral("subject")).toString(), r.value(QStringLiteral("sql_rowid")).toLongLong()});
  const CourseKey course(text(c_.student, "clave"));
  QStringList columns;
  std::vector<QVariantList> inserts;
  // The updates collect by row id and go to the server in one send.
  kit::db::RowWrites numolet(table, u"colegio=" + school_);  // the rows kept, with their grading form
  std::vector<qlonglong> deletes;
  for (const Subject& s : f_.subjects) {
    const QString plan = PlanCode(s.plan).padded();
    auto found = std::find_if(stored.begin(), stored.end(),
                              [&](const Stored& r) { return r.plan == plan && r.subject == s.subjectCode(); });
    if (found == stored.end()) {
      if (!s.taken) continue;
      RowValues r = gradeRowStart(s, code_, gradeRowCourse(PlanCode(s.plan), course), s.position, c_);
      if (l == u'M') {
        r.add(QStringLiteral("areaomodu"), s.areaOrModule);
        r.add(QStringLiteral("numolet"), s.numolet);
        for (const char* col : {"conduc_1", "conduc_2", "conduc_3"}) r.add(QString::fromLatin1(col), QStringLiteral("--"));
        for (const QString& col : kMedioDashes) r.add(col, QStringLiteral("--"));
      } else if (l == u'T') {
        r.add(QStringLiteral("estado"), QStringLiteral("C"));
        r.add(QStringLiteral("regimen"), s.promexa);
        r.add(QStringLiteral("condicion"), QStringLiteral("CURSA"));
        r.add(QStringLiteral("etapa"), s.stage);
      }
      columns = r.columns;
      inserts.push_back(r.values);
    } else if (s.taken) {
      if (l == u'M')
        numolet.add(found->id, kit::db::Columns().text(QStringLiteral("numolet"), s.numolet).text(QStringLiteral("usuario_q"), c_.user));
    } else {
      // Deletes are by id, so rows still under the old number in a number change are reached as
      // well.
      deletes.push_back(found->id);
    }
  }
  if (!inserts.empty() && !insert(table, columns, inserts)) return false;
  if (!numolet.send(s_)) return false;
  if (!deletes.empty())
    writes_ << u"DELETE FROM " + table + u" WHERE colegio=" + school_ + u" AND " + kit::db::rowIdCondition(deletes);
  return true;
}

bool StudentWrites::documents() {
  std::vector<qlonglong> keptIds;
  for (const Document& d : f_.documents)
    if (d.rowId != 0) keptIds.push_back(d.rowId);
  // In a modify, when any stored document left the list, every row of the student's documents is
  // deleted except those whose ids remain. With no ids left, all of them go.
  if (!adding_) {
    // The rows that left the list.
    const bool removed = std::any_of(stored_.documents.begin(), stored_.documents.end(), [&](const Document& s) {
      return s.rowId != 0 && std::find(keptIds.begin(), keptIds.end(), s.rowId) == keptIds.end();
    });
    if (removed) {
      QString sql = u"DELETE FROM documentacion WHERE " + ofStudent();
      if (!keptIds.empty()) sql += u" AND sql_rowid NOT IN (" + ids(keptIds) + u')';
      writes_ << sql;
    }
  }
  if (!added_.empty()) {
    std::vector<QVariantList> rows;
    // added_ and addedArchives_ share their indexes, as staged.
    for (size_t i = 0; i < added_.size(); ++i)
      rows.push_back({c_.school, code_, added_[i]->description, added_[i]->fileName, addedArchives_[i], c_.user});
    if (!insert(QStringLiteral("documentacion"),
                       {QStringLiteral("colegio"), QStringLiteral("codigo"), QStringLiteral("documentacion"),
                        QStringLiteral("nombrearchivo"), QStringLiteral("archivo"), QStringLiteral("usuario_q")},
                       rows))
      return false;
  }
  // Each changed document is updated by its id, with the archive staged for it.
  for (size_t i = 0; i < changed_.size(); ++i)
    if (!update(QStringLiteral("documentacion"),
                {QStringLiteral("documentacion"), QStringLiteral("nombrearchivo"), QStringLiteral("archivo"),
                 QStringLiteral("usuario_q")},
                {changed_[i]->description, changed_[i]->fileName, changedArchives_[i], c_.user}, changed_[i]->rowId))
      return false;
  return true;
}

}  // namespace

bool writeStudent(kit::db::Server& server, const SaveContext& c, const Ficha& f, const Ficha& stored,
                  const CheckOutcome& checks, qlonglong* rowId, Record* saved, bool* numberKeptPhoto) {
  // The outputs are cleared first, so a failure at any step leaves them empty or false.
  if (rowId) *rowId = 0;
  if (saved) *saved = Record();
  if (numberKeptPhoto) *numberKeptPhoto = false;
  const QString code = DocumentNumber(f.document).code();
  WriteReads reads;
  // The reads made with the checks are used when present; otherwise they are made again in their
  // own exchange.
  if (checks.writeReads) {
    reads = *checks.writeReads;
  } else if (!shell::readForSave([&] {
               const auto r = server.batch(writeReadsSql(c, code));
               if (!std::all_of(r.begin(), r.end(), [](const auto& q) { return q->ok(); })) return false;
               reads = takeWriteReads(c, r, 0);
               return true;
             })) {
    return false;
  }
  StudentWrites writes(server, c, f, stored, checks, reads);
  // The contents first, outside the transaction; emptied once the save is over.
  kit::db::StagedContents contents(server);
  // The archives are sent before the transaction starts; a photo that cannot be read fails here.
  if (!shell::readForSave([&] { return writes.stage(contents) && contents.send(); })) return false;
  qlonglong id = 0;
  Record row;
  const bool ok = shell::saveInTransaction(server, [&] { return writes.run(&id, &row); });
  if (rowId) *rowId = ok ? id : 0;
  if (saved) *saved = ok ? row : Record();
  // This is reported only for a successful save, so the caller can show numberKeptPhotoText.
  if (numberKeptPhoto) *numberKeptPhoto = ok && reads.numberKeepsPhoto;
  return ok;
}

QString numberKeptPhotoText(const QString& code) {
  // The number is shown in dotted form, from the stored code.
  return u"El Número de Documento " + DocumentNumber::fromCode(code).dotted() +
         u" ya tenía una Fotografía registrada y la conserva como Fotografía del Alumno: no se movió ni se grabó otra.";
}

SaveResult ALUMNOS_G(kit::db::Server& server, const SaveContext& c, Ficha& f, const Ficha& stored) {
  // The default hooks read from the server and ask with yes/no boxes.
  return ALUMNOS_G(server, c, f, stored, checkHooks(server, c));
}

SaveResult ALUMNOS_G(kit::db::Server& server, const SaveContext& c, Ficha& f, const Ficha& stored,
                     const CheckHooks& hooks) {
  SaveResult result;
  const CheckOutcome checks = checkFicha(f, c, hooks);
  if (!checks.passed()) {
    // A failure shows its message unless it was a question the user answered, or a read failure
    // that has already been shown.
    result.failure = checks.failure;
    // A question was answered; a failed read has told its failure already.
    if (!checks.failure.question && checks.failure.check != kChecksNotRead)
      kit::gui::MsgStop(checks.failure.text, kCaption);
    // In a modify, a restorable failure puts the field's stored value back into the form.
    if (checks.failure.restore && c.mode == 2) restoreField(f, checks.failure.slot, c.student, *c.cat);
    return result;
  }
  // `saved` is the result of the writes; the row id, the re-read record and the photo flag come
  // from writeStudent.
  result.saved = writeStudent(server, c, f, stored, checks, &result.rowId, &result.student, &result.numberKeptPhoto);
  return result;
}

}  // namespace students
