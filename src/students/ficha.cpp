/*
 * Turns a school's catalogues, courses and student rows into the values of the student file form
 * (Ficha), and reads what the form needs when it opens. readFormWith gathers everything in up to
 * three batched exchanges: the level, courses, student row and catalogues; then vaccines, plan
 * alternatives and plan data, which depend on the filled form; then the photo and documents.
 * fillForAdd, fillForModify and copyFrom share personalFrom, freshSlots and commonSlots.
 * CARGACURSO builds a course list whose first entry is blank, so `ficha.course` counts positions
 * from 1, with 1 meaning no course. Mode 1 is an add and mode 2 a modify throughout, and
 * checkNumber and fileNumberHolder give the duplicate checks their names and questions.
 */
#include "students/ficha.h"

#include <QFile>
#include <QTemporaryFile>
#include <functional>
#include <optional>

#include "kit/db/contents.h"
#include "kit/db/server.h"
#include "kit/os/process.h"
#include "kit/zip/zip.h"

namespace students {

using kit::db::Record;
using kit::db::sqlLiteral;

namespace {

const QString kCaptionEnrol = QStringLiteral("Sala/Grado/Curso a inscribir");
const QString kCaptionLast = QStringLiteral("Última sala/grado/curso");

// Only the prefix depends on `attends`; the school year is appended as a plain number.
QString footerText(bool attends, int schoolYear) {
  return (attends ? QStringLiteral("Cursará Ciclo Lectivo ") : QStringLiteral("NO Cursará Ciclo Lectivo ")) +
         QString::number(schoolYear);
}

QString text(const Record& r, const char* column) { return r.value(QString::fromLatin1(column)).toString(); }
QString trimmed(const Record& r, const char* column) { return text(r, column).trimmed(); }

// "dd-mm-yy" with the year in 1980-2079.
QDate shortDate(const QString& t) {
  // The shape is checked before parsing: anything other than eight characters with dashes at
  // positions 2 and 5 gives a null date.
  const QString s = t.trimmed();
  if (s.size() != 8 || s.at(2) != u'-' || s.at(5) != u'-') return {};
  bool okD = false, okM = false, okY = false;
  const int d = s.mid(0, 2).toInt(&okD), m = s.mid(3, 2).toInt(&okM), y = s.mid(6, 2).toInt(&okY);
  if (!okD || !okM || !okY) return {};
  // Two-digit years 80-99 map to 19xx and 00-79 to 20xx, so "79" gives 2079 and "80" gives 1980.
  // An impossible day or month leaves the QDate invalid.
  return QDate(y >= 80 ? 1900 + y : 2000 + y, m, d);
}

int collectorIndex(const Catalogues& c, qlonglong code) {
  // A code of 0 is looked up as an empty code rather than as "0".
  return indexOfCode(c.collectors, code == 0 ? QString() : QString::number(code));
}

// Each relative's columns are a stem plus the suffix, so the father's document is `doc_pad` and
// the tutor's phone is `tel_tut`.
Relative relativeFrom(const Catalogues& c, const Record& r, const QString& suffix) {
  auto v = [&](const QString& stem) { return r.value(stem + suffix); };
  Relative p;
  p.documentType = indexOfCode(c.documentTypes, v(QStringLiteral("tdoc_")).toString());
  // The document is trimmed before conversion so that padded text still parses as a number.
  p.document = v(QStringLiteral("doc_")).trimmed().toLongLong();
  p.name = v(QStringLiteral("nom_")).toString();
  p.birth = v(QStringLiteral("fnac_")).toDate();
  p.address = v(QStringLiteral("dir_")).toString();
  p.locality = indexOfCode(c.localities, v(QStringLiteral("ciu_")).toString());
  p.workplace = v(QStringLiteral("lugt_")).toString();
  p.occupation = indexOfCode(c.occupations, v(QStringLiteral("prof_")).toString());
  p.email = v(QStringLiteral("email_")).toString();
  p.mayCollect = v(QStringLiteral("ret_")).toBool();
  p.phone = v(QStringLiteral("tel_")).toString();
  return p;
}

// The slots that a modify reads and a copy takes from the found row.
void personalFrom(Ficha& f, const Catalogues& c, const Record& r) {
  f.documentType = indexOfCode(c.documentTypes, text(r, "tido"));
  f.document = DocumentNumber::fromCode(text(r, "codigo")).number;
  // Any value other than "F", blank included, gives 2.
  f.sex = trimmed(r, "sexo") == u"F" ? 1 : 2;
  f.surname = text(r, "sft_apell");
  f.names = text(r, "sft_nombr");
  f.phone = text(r, "te");
  f.birth = r.value(QStringLiteral("fechanaci")).toDate();
  f.address = text(r, "direccion");
  f.locality = indexOfCode(c.localities, text(r, "cod_ciu"));
  f.birthLocality = indexOfCode(c.localities, text(r, "cod_ciu_na"));
  f.father = relativeFrom(c, r, QStringLiteral("pad"));
  f.mother = relativeFrom(c, r, QStringLiteral("mad"));
  f.tutor = relativeFrom(c, r, QStringLiteral("tut"));
  f.certificateType = text(r, "t_const");
  // c_const: "Emitida por" (30) and the date "dd-mm-yy". The kit trims what
  // it writes, so a blank "Emitida por" leaves the date alone.
  const QString constancy = text(r, "c_const");
  // A value of exactly eight characters that parses as a date is the date alone. Otherwise the
  // first 30 characters are the issuer and the next eight the date. A value shorter than 38
  // characters yields a short date text, and so a null date.
  if (constancy.size() == 8 && shortDate(constancy).isValid()) {
    f.issuedBy.clear();
    f.issued = shortDate(constancy);
  } else {
    f.issuedBy = constancy.left(30);
    f.issued = shortDate(constancy.mid(30, 8));
  }
  f.birthRecord = text(r, "partida");
  f.remarks = text(r, "observa");
  f.bloodGroup = indexOfCode(c.bloodGroups, text(r, "sangre"));
  f.healthInsurance = text(r, "o_social");
  f.extra1 = text(r, "datos1");
  f.extra2 = text(r, "datos2");
  f.extra3 = text(r, "datos3");
  f.email = text(r, "email");
  f.cuil = text(r, "cuil");
}

// What every fill sets the same way.
void commonSlots(Ficha& f, const FillContext& context) {
  // Every fill clears the transfer, enrolment-fee and membership flags and the subject list, and
  // resets the division change to choice 1 with today as its date.
  f.transfer = false;
  f.owesEnrolmentFee = false;
  f.paidEnrolmentFee = false;
  f.member = false;
  f.enrolmentFee = 0;
  f.subjects.clear();
  f.divisionChange = 1;
  f.newCourse.clear();
  f.changeDate = context.today;
  f.newAlternatives = false;
}

// The slots a new record gets (an add, or the copy from another school).
void freshSlots(Ficha& f, const Record& level, const FillContext& context) {
  f.level = 1;
  // The new file number follows the level's stored `legajo`: 150 gives 151.
  f.fileNumber = level.value(QStringLiteral("legajo")).toInt() + 1;
  f.enrolmentNumber.clear();
  // The start date is today, moved into the level's period.
  f.start = startWithin(context.today, level);
  f.courseCaption = kCaptionEnrol;
  f.category = 1;
  f.collector = 1;
  f.fitnessCertificate = false;
  f.sportsRecord = false;
  f.insured = false;
  f.insuredSince = QDate();
  f.preEnrolment = 1;
  f.preEnrolledCourse.clear();
  f.status.clear();
  f.preEnrolledLevel = 1;
  f.footer = footerText(context.attends, context.schoolYear);
}

}  // namespace

// Province, department and country, each trimmed, joined by dashes.
QString Locality::region() const { return provincia.trimmed() + u'-' + departa.trimmed() + u'-' + pais.trimmed(); }

bool noDocuments(const std::vector<Document>& documents) {
  // A single blank entry counts as no documents, because takeFiles and fillForAdd put one blank
  // Document in an empty list.
  return documents.empty() || (documents.size() == 1 && documents.front().isBlank());
}

bool hasSubjects(const CourseEntry& entry) {
  // Only a level-'P' course whose `contratu` trims to "-" has no subjects; every course of another
  // level has them.
  return entry.level != u'P' || entry.contratu.trimmed() != u"-";
}

CourseList CARGACURSO(int mode, const QString& studentCourse, const std::vector<CourseRowFull>& rows, Ficha& ficha,
                      const std::function<bool(const QString& plan)>& alternativesOf) {
  // Entry 0 is the blank choice, so `ficha.course` 1 means no course.
  CourseList list;
  list.push_back({});
  auto append = [&](bool active) {
    for (const CourseRowFull& r : rows)
      if (r.active == active)
        list.push_back({CourseKey(r.code).label(), r.plan, r.code, CourseKey(r.code).level(), r.contratu});
  };
  // An add lists only active courses and selects the blank entry. Its plan is empty, so
  // alternativesOf is not called and `alternatives` ends false.
  if (mode == 1) {
    append(true);
    ficha.course = 1;
    ficha.courseSet = 1;
  } else {
    // A modify lists the courses that share the active flag of the student's own course, with
    // courseSet 1 for active and 2 for inactive. If that course is not among the rows, the list
    // holds only the blank entry.
    const auto own = std::find_if(rows.begin(), rows.end(),
                                  [&](const CourseRowFull& r) { return r.code.trimmed() == studentCourse.trimmed(); });
    if (own != rows.end()) {
      append(own->active);
      ficha.courseSet = own->active ? 1 : 2;
    }
    ficha.course = 0;
    // A match at list[3] gives course 4, since positions count the blank entry as 1. If several
    // keys match, the last one wins. No match leaves 0.
    for (size_t i = 1; i < list.size(); ++i)
      if (list[i].key.trimmed() == studentCourse.trimmed()) ficha.course = int(i) + 1;
  }
  // The bounds check turns course 0, or a position past the list, into no chosen entry.
  const CourseEntry* chosen =
      ficha.course >= 1 && ficha.course <= int(list.size()) ? &list[size_t(ficha.course - 1)] : nullptr;
  ficha.alternatives = chosen && !chosen->plan.trimmed().isEmpty() && alternativesOf(chosen->plan);
  return list;
}

// Clamps today into the level's [inicio, final]; an invalid bound is ignored. If inicio is after
// final, final wins, because it is applied second.
QDate startWithin(const QDate& today, const Record& level) {
  QDate d = today;
  const QDate inicio = level.value(QStringLiteral("inicio")).toDate();
  const QDate final = level.value(QStringLiteral("final")).toDate();
  if (inicio.isValid() && d < inicio) d = inicio;
  if (final.isValid() && d > final) d = final;
  return d;
}

Ficha fillForAdd(const Catalogues& c, const Record& level, const QString& schoolCity, const FillContext& context) {
  Ficha f;
  // The student, birth place and all three relatives start in the school's city.
  const int city = indexOfCode(c.localities, schoolCity);
  f.locality = f.birthLocality = city;
  f.father.locality = f.mother.locality = f.tutor.locality = city;
  freshSlots(f, level, context);
  f.attends = true;
  f.vaccines.clear();
  f.cuil.clear();
  // One blank document, which noDocuments treats as none.
  f.documents = {Document{}};
  f.document = 0;
  f.sex = 1;
  f.birth = context.today;
  commonSlots(f, context);
  return f;
}

// Reads the form from the student's row. Vaccines come from the caller, and readFormWith passes
// none and loads them later.
Ficha fillForModify(const Catalogues& c, const Record& student, const QStringList& vaccines,
                    const FillContext& context) {
  Ficha f;
  personalFrom(f, c, student);
  const CourseKey course(text(student, "clave"));
  f.level = indexOfCode(c.levels, QString(course.level()));
  f.fileNumber = student.value(QStringLiteral("legajo")).toInt();
  f.enrolmentNumber = text(student, "num_mat");
  f.start = student.value(QStringLiteral("fecing")).toDate();
  const bool stays = student.value(QStringLiteral("borra")).toInt() == 0;
  // A nonzero `borra` turns attendance off and switches the caption to the last course, whatever
  // the context says.
  f.attends = context.attends && stays;
  f.courseCaption = stays ? kCaptionEnrol : kCaptionLast;
  f.footer = footerText(f.attends, context.schoolYear);
  f.fitnessCertificate = student.value(QStringLiteral("cer_p_f")).toBool();
  f.sportsRecord = student.value(QStringLiteral("fic_e_f")).toBool();
  f.insured = student.value(QStringLiteral("seguro")).toBool();
  f.insuredSince = student.value(QStringLiteral("fec_seg")).toDate();
  f.vaccines = vaccines;
  // Category and collector are taken only for a member row; otherwise they keep their Ficha
  // defaults.
  if (student.value(QStringLiteral("asociado")).toBool()) {
    f.category = indexOfCode(c.categories, text(student, "categoria"));
    f.collector = collectorIndex(c, student.value(QStringLiteral("cobrador")).toLongLong());
  }
  // A pre-enrolment shows choice 2 and a status naming the pre-enrolled course.
  if (student.value(QStringLiteral("preinscri")).toBool()) {
    const CourseKey pre(text(student, "preinscur"));
    f.preEnrolment = 2;
    f.preEnrolledCourse = pre.text;
    f.status = u"Preinscripto en " + pre.label();
    f.preEnrolledLevel = indexOfCode(c.levels, QString(pre.level()));
  }
  commonSlots(f, context);
  return f;
}

// Overwrites the personal slots of an existing form with the found row and gives it fresh-record
// slots. The course choice and the subject list are left as they were.
void copyFrom(Ficha& f, const Catalogues& c, const Record& found, const QStringList& vaccines, const Record& level,
              const FillContext& context) {
  personalFrom(f, c, found);
  f.vaccines = vaccines;
  freshSlots(f, level, context);
  // A copied student attends only when this year is the school year and the context says attends.
  f.attends = context.attends && context.today.year() == context.schoolYear;
  f.member = false;
  f.transfer = false;
  f.owesEnrolmentFee = false;
  f.paidEnrolmentFee = false;
  f.enrolmentFee = 0;
  f.divisionChange = 1;
  f.newCourse.clear();
  f.changeDate = context.today;
  f.newAlternatives = false;
}

// ---- reads ------------------------------------------------------------

std::vector<CatalogueEntry> levelsOf(const Record& level) {
  // The blank first entry, plus the level's own entry when a level row was read.
  std::vector<CatalogueEntry> levels{{}};
  if (!level.isEmpty()) levels.push_back({text(level, "nombre"), trimmed(level, "codigo")});
  return levels;
}

namespace {

// Every catalogue in one statement: k tells which, o orders within it.
QString cataloguesSql(const QString& school) {
  // The school literal is built once and used by the three school-filtered parts. Columns c, d and
  // e carry province, department and country for localities, and the amount and yearly flag for
  // categories.
  const QString s = sqlLiteral(school);
  // Row ids are padded to 10 digits so that text order matches number order: 9 becomes
  // "0000000009" and sorts before "0000000010".
  return u"SELECT 1 AS k,LPAD(sql_rowid,10,'0') AS o,nombre AS a,codigo AS b,'' AS c,'' AS d,'' AS e FROM tipodocu"
      u" UNION ALL SELECT 2,ciudad,ciudad,codigo,provincia,departa,pais FROM locali"
      u" UNION ALL SELECT 3,descri,descri,codigo,'','','' FROM ocupa WHERE colegio=" + s +
      u" UNION ALL SELECT 4,descri,descri,codigo,importe,anual,'' FROM catego WHERE colegio=" + s +
      u" UNION ALL SELECT 5,nombre,nombre,codigo,'','','' FROM cobrador WHERE colegio=" + s +
      u" UNION ALL SELECT 6,descri,descri,codigo,'','','' FROM sangre"
      u" UNION ALL SELECT 7,identi,descri,identi,'','','' FROM vacuna ORDER BY k,o";
}

Catalogues takeCatalogues(kit::db::Query* q) {
  Catalogues c;
  // Every list except vaccines starts with a blank entry, so catalogue choices count the blank as
  // the first position.
  for (auto* list : {&c.documentTypes, &c.occupations, &c.collectors, &c.bloodGroups}) list->push_back({});
  c.localities.push_back({});
  c.categories.push_back({});
  for (q->first(); !q->isEmpty() && !q->eof(); q->next()) {
    const QString a = q->value(QStringLiteral("a")).toString(), b = q->value(QStringLiteral("b")).toString();
    // Rows arrive ordered by k and sorted within each catalogue; a k outside 1-7 is ignored.
    switch (q->value(QStringLiteral("k")).toInt()) {
      case 1: c.documentTypes.push_back({a, b}); break;
      case 2: {
        Locality l{a, b, q->value(QStringLiteral("c")).toString(), q->value(QStringLiteral("d")).toString(),
                   q->value(QStringLiteral("e")).toString(), QString()};
        // City "Ciudad", code "12345678" and province "Prov" give "Ciudad (1234) Prov".
        l.label = l.ciudad.trimmed() + u" (" + l.code.left(4) + u") " + l.provincia.trimmed();
        c.localities.push_back(l);
        break;
      }
      case 3: c.occupations.push_back({a, b}); break;
      case 4: {
        FeeCategory f;
        const QString amount = q->value(QStringLiteral("c")).toString();
        f.importe = amount.toDouble();
        f.label = a + u"-$ " + amount.rightJustified(6, u' ');
        f.code = b;
        f.anual = q->value(QStringLiteral("d")).toInt() != 0;
        c.categories.push_back(f);
        break;
      }
      case 5: c.collectors.push_back({a, b}); break;
      case 6: c.bloodGroups.push_back({a, b}); break;
      case 7: c.vaccines.push_back({a, b}); break;
      default: break;
    }
  }
  return c;
}

}  // namespace

// All catalogues arrive from one query.
Catalogues readCatalogues(kit::db::Server& server, const QString& school) {
  return takeCatalogues(server.query(cataloguesSql(school)).get());
}

namespace {

QString coursesSql(const QString& school, const QString& courseKey) {
  // Only the rows whose code equals the given course key are read.
  return u"SELECT codigo,plan,contratu,actual FROM cursos WHERE colegio=" + sqlLiteral(school) + u" AND codigo=" +
         sqlLiteral(courseKey) + u" ORDER BY codigo";
}

std::vector<CourseRowFull> takeCourses(kit::db::Query& q) {
  std::vector<CourseRowFull> rows;
  for (q.first(); !q.isEmpty() && !q.eof(); q.next())
    rows.push_back({q.value(QStringLiteral("codigo")).toString(), q.value(QStringLiteral("plan")).toString(),
                    q.value(QStringLiteral("contratu")).toString(), q.value(QStringLiteral("actual")).toBool()});
  return rows;
}

QString vaccinesSql(const QString& school, const QString& student) {
  return u"SELECT identi FROM vacalu WHERE colegio=" + sqlLiteral(school) + u" AND codigo=" + sqlLiteral(student) +
         u" ORDER BY sql_rowid";
}

QStringList takeVaccines(kit::db::Query& q) {
  QStringList out;
  // Vaccine codes are trimmed and kept in the order they were stored.
  for (q.first(); !q.isEmpty() && !q.eof(); q.next()) out << q.value(QStringLiteral("identi")).trimmed();
  return out;
}

// The photo of the number (its first `fotos` row) and the documents the
// school keeps of it, in one statement whose contents arrive as binary
// values: the photo's row first (t 1), then the documents by row id.
QString filesSql(const QString& school, const QString& student) {
  const QString code = sqlLiteral(student);
  return u"SELECT t,sql_rowid,documentacion,nombrearchivo,archivo FROM ("
         u"(SELECT 1 AS t,sql_rowid,NULL AS documentacion,NULL AS nombrearchivo,fotografia AS archivo FROM fotos"
         u" WHERE codigo=" + code + u" ORDER BY sql_rowid LIMIT 1)"
         u" UNION ALL (SELECT 2,sql_rowid,documentacion,nombrearchivo,archivo FROM documentacion WHERE colegio=" +
         sqlLiteral(school) + u" AND codigo=" + code + u")) AS f ORDER BY t,sql_rowid";
}

// Declared here because takeFiles calls it, and it is defined further down.
PhotoRead photoFrom(const QByteArray& archive, QStringList& files);

StudentFiles takeFiles(kit::db::Query& q, QStringList& files) {
  StudentFiles out;
  for (q.first(); !q.isEmpty() && !q.eof(); q.next()) {
    // Only one photo row can arrive, because of the LIMIT 1 in filesSql.
    if (q.value(QStringLiteral("t")).toInt() == 1) {
      out.photo = photoFrom(q.value(QStringLiteral("archivo")).toBytes(), files);
      continue;
    }
    out.documents.push_back({q.value(QStringLiteral("documentacion")).toString(),
                             q.value(QStringLiteral("nombrearchivo")).toString(),
                             q.value(QStringLiteral("archivo")).toBytes(), q.value(QStringLiteral("sql_rowid")).toLongLong()});
  }
  // An empty list gets one blank document, as fillForAdd does.
  if (out.documents.empty()) out.documents.push_back({});
  return out;
}

}  // namespace

std::vector<CourseRowFull> readCourses(kit::db::Server& server, const QString& school, const QString& courseKey) {
  return takeCourses(*server.query(coursesSql(school, courseKey)));
}

QStringList readVaccines(kit::db::Server& server, const QString& school, const QString& student) {
  return takeVaccines(*server.query(vaccinesSql(school, student)));
}

StudentFiles readFiles(kit::db::Server& server, const QString& school, const QString& student, QStringList& files) {
  // queryContents is used so that the photo and document contents arrive as binary values.
  return takeFiles(*kit::db::queryContents(server, filesSql(school, student)), files);
}

namespace {

// The photo is stored packed: only its first entry is unpacked, into a kept temporary file.
PhotoRead photoFrom(const QByteArray& archive, QStringList& files) {
  PhotoRead out;
  const kit::zip::Unpacked u = kit::zip::unpackFirst(archive);
  // No entry means no photo: the path stays empty and the result is not marked unreadable.
  if (u.status == kit::zip::Unpacked::Status::NoEntry) return out;
  // A failed unpack, a missing temporary folder or a failed write marks the photo unreadable.
  if (!u.ok()) {
    out.unreadable = true;
    return out;
  }
  const QString folder = kit::os::tempFolder();
  if (folder.isEmpty()) {
    out.unreadable = true;
    return out;
  }
  // The suffix follows the last dot of the entry name: "a.b.jpg" gives ".jpg", and a name with no
  // dot gives no suffix.
  const QString suffix = u.name.contains(u'.') ? u.name.mid(u.name.lastIndexOf(u'.')) : QString();
  QTemporaryFile file(folder + u"/foto-XXXXXX" + suffix);
  // The file must outlive this function, because its path is handed to the form. It is listed in
  // `files` so that the caller can remove it.
  file.setAutoRemove(false);
  if (!file.open() || file.write(u.content) != u.content.size() || !file.flush()) {
    // A partly written file is removed, so it is never listed.
    file.remove();
    out.unreadable = true;
    return out;
  }
  out.path = file.fileName();
  files << out.path;
  return out;
}

}  // namespace

NumberCheck checkNumber(kit::db::Server& server, const QString& school, qlonglong number) {
  NumberCheck check;
  // A number of zero or less is returned untouched, without a query.
  if (number <= 0) return check;
  const QString s = sqlLiteral(school);
  // The school's own row first, else the first row of any school.
  auto q = server.query(u"SELECT *,(colegio=" + s + u") AS propio FROM alumnos WHERE codigo=" +
                        sqlLiteral(DocumentNumber(number).code()) + u" ORDER BY (colegio=" + s +
                        u") DESC,sql_rowid LIMIT 1");
  if (!q->ok() || q->isEmpty()) return check;
  q->first();
  check.name = q->value(QStringLiteral("nombre")).trimmed();
  // A row of this school refuses the number. A row of another school offers its record for
  // copying.
  if (q->value(QStringLiteral("propio")).toBool()) {
    check.outcome = NumberCheck::Outcome::Refuse;
  } else {
    check.outcome = NumberCheck::Outcome::OfferCopy;
    check.found = q->record();
  }
  return check;
}

QString duplicateNumberText(const QString& code8, const QString& name) {
  return u"El Documento Nº " + code8 + u" ya está registrado en la Base de Datos,\r\ncorresponde a: " + name +
         u", es imposible volver a darlo de alta...";
}

QString copyQuestionText(const QString& code8, const QString& name) {
  return u"El Documento Nº " + code8 + u" corresponde a " + name + u", desea recuperar los datos de la Ficha del mismo?";
}

QString fileNumberHolder(kit::db::Server& server, const QString& school, QChar level, int number, int mode,
                         qlonglong rowId) {
  // A file number of zero or less has no holder.
  if (number <= 0) return {};
  // A modify never finds the student's own row, whatever number the form now shows.
  const QString own = mode == 2 ? QString(u" AND sql_rowid<>" + QString::number(rowId)) : QString();
  // The level is the tenth character of `clave`; SQL SUBSTRING counts from 1.
  auto q = server.query(u"SELECT nombre FROM alumnos WHERE colegio=" + sqlLiteral(school) +
                        u" AND SUBSTRING(clave,10,1)=" + sqlLiteral(QString(level)) + u" AND legajo=" +
                        QString::number(number) + own + u" ORDER BY sql_rowid LIMIT 1");
  if (!q->ok() || q->isEmpty()) return {};
  q->first();
  // The first holder's name is returned, trimmed. Empty means no holder or a failed read.
  return q->value(QStringLiteral("nombre")).trimmed();
}

QString fileNumberQuestion(const QString& name) {
  return u"El Número de Legajo ya existe en Archivo,\r\ncorresponde a: " + name + u"\r\nAún así desea grabar el mismo número?";
}

// The row id alone is not trusted across schools; the school must match as well.
QString studentRowSql(const QString& school, qlonglong rowId) {
  return u"SELECT * FROM alumnos WHERE colegio=" + sqlLiteral(school) + u" AND sql_rowid=" + QString::number(rowId);
}

namespace {

// The chosen course's plan, when CARGACURSO asks whether it has
// alternatives; the answer comes from a read that travels later.
struct AlternativesAsked {
  QString plan;
  std::function<bool(const QString&)> ask() {
    return [this](const QString& p) {
      plan = p;
      return false;
    };
  }
};

CourseList coursesOf(int mode, FormData& d, const std::vector<CourseRowFull>& rows,
                     const std::function<bool(const QString&)>& alternativesOf) {
  // An add passes twelve blanks. They are not used, since mode 1 lists only active courses.
  const QString studentKey = mode == 2 ? text(d.student, "clave") : QString(12, u' ');
  return CARGACURSO(mode, studentKey, rows, d.ficha, alternativesOf);
}

SubjectContext subjectContext(const FormData& d, int mode) {
  SubjectContext ctx;
  ctx.mode = mode;
  ctx.course = formCourse(d, mode);
  ctx.attends = d.ficha.attends;
  ctx.alternatives = d.ficha.alternatives;
  ctx.divisionChange = d.ficha.divisionChange;
  return ctx;
}

PlanDataReads planDataReads(const CourseLine& line, int mode, const FormData& d) {
  // The last argument tells the plan reads whether this is a modify.
  return PlanDataReads(line.school, formCourse(d, mode), d.ficha.courseSet, DocumentNumber(d.ficha.document).code(),
                       line.schoolYear, mode == 2);
}

// The form's reads in three exchanges whatever the student holds: what does
// not depend on the student (with the student's row), what depends on it,
// and its photo and documents.
FormOpening readFormWith(kit::db::Server& server, int mode, bool attends, qlonglong rowId, const CourseLine& line,
                         const QDate& today, const Catalogues* catalogues, FormData& d) {
  if (!line.hasParameters) return FormOpening::NoParameters;
  // Result order is fixed: read[0] is the level and read[1] the courses, read[2] is the student
  // row only in mode 2, and the catalogues come last only when they were not given. This is why
  // read.back() is used.
  QStringList first{levelSql(line.school, CourseKey(line.key).level()), coursesSql(line.school, line.key)};
  if (mode == 2) first << studentRowSql(line.school, rowId);
  if (!catalogues) first << cataloguesSql(line.school);
  auto read = server.batch(first);
  d.level = firstRecord(*read[0]);
  if (mode == 2) {
    if (!read[2]->ok() || read[2]->isEmpty()) return FormOpening::NoStudent;
    d.student = firstRecord(*read[2]);
  }
  d.cat = catalogues ? *catalogues : takeCatalogues(read.back().get());
  d.cat.levels = levelsOf(d.level);
  const FillContext ctx{today, line.schoolYear, attends};
  if (mode == 1) {
    d.ficha = fillForAdd(d.cat, d.level, line.city, ctx);
  } else {
    // Vaccines start empty; the second exchange fills them.
    d.ficha = fillForModify(d.cat, d.student, {}, ctx);
  }
  AlternativesAsked asked;
  d.courses = coursesOf(mode, d, takeCourses(*read[1]), asked.ask());

  // What follows from the student's row and course.
  const QString code = trimmed(d.student, "codigo");
  QStringList second;
  if (mode == 2) second << vaccinesSql(line.school, code);
  if (!asked.plan.isEmpty()) second << alternativesSql(line.school, asked.plan, true);
  // Plan data is read only when a level beyond the blank entry is set. An add starts at level 1,
  // so it never reads plan data here.
  const bool subjects = d.ficha.level > 1;
  const std::optional<PlanDataReads> plans =
      subjects ? std::optional(planDataReads(line, mode, d)) : std::nullopt;
  if (plans) second << plans->sql;
  if (!second.isEmpty()) {
    auto more = server.batch(second);
    // next walks the results in the order the statements were appended to `second`. The reading
    // order here must match that order.
    size_t next = 0;
    if (mode == 2) d.ficha.vaccines = takeVaccines(*more[next++]);
    if (!asked.plan.isEmpty()) {
      const kit::db::Query& alternatives = *more[next++];
      d.ficha.alternatives = alternatives.ok() && !alternatives.isEmpty();
    }
    if (plans) {
      // take consumes the plan results from position `next`.
      d.planData = plans->take(more, next);
      RECARGUEITOR_1(d.planData, subjectContext(d, mode), d.plans, d.ficha.subjects);
    }
  }
  if (mode == 2) {
    // The third exchange; it also adds the photo's temporary file to `tempFiles`.
    const StudentFiles files = readFiles(server, line.school, code, d.tempFiles);
    d.ficha.photo = files.photo.path;
    d.ficha.photoUnreadable = files.photo.unreadable;
    d.ficha.documents = files.documents;
  }
  return FormOpening::Opened;
}

}  // namespace

FormOpening readForm(kit::db::Server& server, int mode, bool attends, qlonglong rowId, const CourseLine& line,
                     const QDate& today, const Catalogues& catalogues, FormData& d) {
  return readFormWith(server, mode, attends, rowId, line, today, &catalogues, d);
}

FormOpening readForm(kit::db::Server& server, int mode, bool attends, qlonglong rowId, const CourseLine& line,
                     const QDate& today, FormData& d) {
  return readFormWith(server, mode, attends, rowId, line, today, nullptr, d);
}

void loadCourses(kit::db::Server& server, const CourseLine& line, int mode, FormData& d) {
  // Unlike readForm, this asks BUSCALTERN directly, so `alternatives` is set at once.
  d.courses = coursesOf(mode, d, readCourses(server, line.school, line.key),
                        [&](const QString& plan) { return BUSCALTERN(server, line.school, plan, true); });
}

CourseKey formCourse(const FormData& d, int mode) {
  const int chosen = d.ficha.course;
  // A choice from 2 up is a real course entry. Otherwise a modify falls back to the student's
  // stored `clave` and an add to an empty key.
  if (chosen >= 2 && chosen <= int(d.courses.size())) return CourseKey(d.courses[size_t(chosen - 1)].key);
  return CourseKey(mode == 2 ? text(d.student, "clave") : QString());
}

void loadSubjects(kit::db::Server& server, const CourseLine& line, int mode, FormData& d) {
  const PlanDataReads reads = planDataReads(line, mode, d);
  // The plan reads travel in their own batch, so their results start at position 0.
  d.planData = reads.take(server.batch(reads.sql), 0);
  RECARGUEITOR_1(d.planData, subjectContext(d, mode), d.plans, d.ficha.subjects);
}

}  // namespace students
