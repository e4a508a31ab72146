/*
 * Reads a teacher's assignments and active posts and turns them into the selector's list for one
 * level and view. loadAssignments must run first: it fills the assignments, the levels in order of
 * first appearance and the school-level pairs that notices reads. build then fills the list with
 * either the students of the teacher's courses or one line per assignment. buildRows copies that
 * list into display rows sorted by school and course, each keeping its list position, and search
 * finds a row by the start of its name.
 */
#include "gradebook/selector.h"

#include <QHash>
#include <QSet>
#include <algorithm>

#include "gradebook/opening.h"
#include "kit/db/server.h"

namespace gradebook {

using kit::db::sqlLiteral;

namespace {

QString text(const kit::db::Query& q, const char16_t* column) { return q.value(QString::fromUtf16(column)).toString(); }

bool isLevel(QChar c) { return c == u'I' || c == u'P' || c == u'M' || c == u'T'; }

// The catalogue's kind letter of the subjects of a level.
QString catalogueKind(QChar level) { return level == u'I' ? QStringLiteral("I") : QStringLiteral("L"); }

// A subject without a catalogue row is shown by its key.
QString shownName(const kit::db::Query& q, QChar level, const QString& subjectKey) {
  // decual comes from the LEFT JOIN, so null means the catalogue has no such subject; key "L123"
  // then shows as "[L123]".
  if (q.value(QStringLiteral("decual")).isNull()) return u'[' + subjectKey + u']';
  return level == u'I' ? text(q, u"adicional") : text(q, u"nombre");
}

// File name of an assignment with no plan row, which also gets planRow 0.
const QString kNoFile = QString(80, u' ');

}  // namespace

QString levelCaption(QChar level) {
  switch (level.unicode()) {
    case u'I': return QStringLiteral("NIVEL INICIAL");
    case u'P': return QStringLiteral("NIVEL PRIMARIO");
    case u'M': return QStringLiteral("NIVEL MEDIO");
    case u'T': return QStringLiteral("NIVEL TERCIARIO");
    default: return QString();
  }
}

// Pads the key to 12 and splits it: "0203B0001P" gives "02º03 B 0001"; the level letter at index 9
// and the rest are left out.
QString courseLabel(const QString& courseKey) {
  const QString k = courseKey.leftJustified(12, u' ');
  return k.mid(0, 2) + u'º' + k.mid(2, 2) + u' ' + k.mid(4, 1) + u' ' + k.mid(5, 4);
}

// Only absences mode filters: levels I, P and T pass, level M passes for names starting "EDUCACIÓN
// FÍSICA" or schools 0085, 0087 and 0091, and any other letter fails.
bool passesModeFilter(Mode mode, QChar level, const QString& subjectName, const QString& school) {
  if (mode != Mode::Absences) return true;
  if (level == u'I' || level == u'P' || level == u'T') return true;
  if (level != u'M') return false;
  return subjectName.left(16) == u"EDUCACIÓN FÍSICA" || school == u"0085" || school == u"0087" ||
         school == u"0091";
}

View defaultView(Mode mode, QChar level) {
  if (mode == Mode::Absences) return View::ByStudent;
  if (mode == Mode::Grades && (level == u'I' || level == u'P')) return View::ByStudent;
  return View::BySubject;
}

Selector::Selector(kit::db::Server& server, Mode mode, const QString& teacher, int planYear)
    : server_(server), mode_(mode), teacher_(teacher), planYear_(planYear) {}

// False when any of the three reads fails, with the lists left empty; true otherwise, even when no
// assignment is found.
bool Selector::loadAssignments() {
  assignments_.clear();
  levels_.clear();
  schoolLevels_.clear();
  const QString teacher = sqlLiteral(teacher_);
  // The subject code is matched trimmed: `materia` holds three characters
  // in a four-character column.
  // The assignments, the plan files of the year and the posts, in one exchange.
  auto read = server_.batch(
      {u"SELECT c.colegio,c.curso,TRIM(c.materia) AS materia,m.decual,m.nombre,m.adicional FROM cargosnd c "
       u"LEFT JOIN materias m ON m.colegio=c.colegio AND m.decual=IF(SUBSTRING(c.curso,10,1)='I','I','L') "
       u"AND m.codigo=TRIM(c.materia) WHERE c.codigo=" +
           teacher + u" ORDER BY c.colegio,c.curso,m.nombre",
       u"SELECT sql_rowid,colegio,curso,materia,nom_archivo,nom_programa FROM planificaciones WHERE codigo=" + teacher +
           u" and c_lectivo=" + QString::number(planYear_) + u" ORDER BY curso,materia",
       u"SELECT c.colegio,c.clave,m.decual,m.nombre,m.adicional FROM cargos c "
       u"LEFT JOIN materias m ON m.colegio=c.colegio AND m.decual=IF(SUBSTRING(c.clave,17,1)='I','I','L') "
       u"AND m.codigo=SUBSTRING(c.clave,2,3) WHERE c.codigo=" +
           teacher +
           u" and (c.fechabaja IS NULL or c.fechabaja='0000-00-00') and SUBSTRING(c.clave,1,1)='L' "
           u"ORDER BY c.colegio,SUBSTRING(c.clave,8,12),m.nombre"});
  const std::unique_ptr<kit::db::Query>& assigned = read[0];
  const std::unique_ptr<kit::db::Query>& plans = read[1];
  const std::unique_ptr<kit::db::Query>& posts = read[2];
  if (!assigned->ok() || !plans->ok() || !posts->ok()) return false;

  // By school, course key and subject key: the same course key and subject
  // at another school is another row.
  QHash<QString, std::pair<qlonglong, QString>> planFiles;
  // Plans come ordered by course and subject; the first row of each key is kept and later
  // duplicates are ignored.
  for (plans->first(); !plans->eof(); plans->next()) {
    // The course is cut or padded to 12 as for assignments, so the key equals the trimmed school,
    // '|' and Assignment::key.
    const QString k = text(*plans, u"colegio").trimmed() + u'|' + text(*plans, u"curso").leftJustified(12, u' ', true) +
                      text(*plans, u"materia").trimmed();
    if (planFiles.contains(k)) continue;
    planFiles.insert(k, {plans->value(QStringLiteral("sql_rowid")).toLongLong(),
                         text(*plans, mode_ == Mode::Plans ? u"nom_archivo" : u"nom_programa")});
  }

  QSet<QString> listed;  // course label + subject key + school
  auto take = [&](Assignment a) {
    // A post or assignment with no course has no level to list it under.
    if (!isLevel(a.level)) return false;
    // The school-level pair is recorded before the mode filter, so notices also cover levels whose
    // assignments the filter drops.
    const QPair<QString, QChar> pair{a.school, a.level};
    if (!schoolLevels_.contains(pair)) schoolLevels_ << pair;
    if (!passesModeFilter(mode_, a.level, a.subjectName, a.school)) return false;
    const auto file = planFiles.constFind(a.school.trimmed() + u'|' + a.key);
    a.planRow = file == planFiles.constEnd() ? 0 : file->first;
    a.fileName = file == planFiles.constEnd() ? kNoFile : file->second;
    // Levels are kept in the order of their first kept assignment, which sets the combo order and
    // the first level.
    if (!levels_.contains(a.level)) levels_ << a.level;
    assignments_.push_back(std::move(a));
    return true;
  };

  for (assigned->first(); !assigned->eof(); assigned->next()) {
    const QString course = text(*assigned, u"curso").leftJustified(12, u' ', true);
    // The tenth character of the course is the level, the same one the join tests with
    // SUBSTRING(curso,10,1).
    const QChar level = course.at(9);
    Assignment a;
    a.courseLabel = courseLabel(course);
    // Kind letter plus trimmed code: level P with code 123 gives "L123".
    a.subjectKey = catalogueKind(level) + text(*assigned, u"materia");
    a.subjectName = shownName(*assigned, level, a.subjectKey);
    a.level = level;
    a.school = text(*assigned, u"colegio");
    a.key = course + a.subjectKey;
    const QString combination = a.courseLabel + a.subjectKey + a.school;
    // Only assignments that were kept mark their combination, and such a combination is then
    // skipped among the posts.
    if (take(std::move(a))) listed.insert(combination);
  }
  for (posts->first(); !posts->eof(); posts->next()) {
    // Characters 1–4 of clave are the kind letter and code, 8–19 the course and 17 the level,
    // matching the SQL substrings.
    const QString clave = text(*posts, u"clave").leftJustified(19, u' ', true);
    const QString course = clave.mid(7, 12);
    Assignment a;
    a.courseLabel = courseLabel(course);
    a.subjectKey = clave.left(4);
    a.level = clave.at(16);
    a.subjectName = shownName(*posts, a.level, a.subjectKey);
    a.school = text(*posts, u"colegio");
    a.key = course + a.subjectKey;
    // A post whose course label, subject and school already came from the assignments is not
    // listed twice.
    if (listed.contains(a.courseLabel + a.subjectKey + a.school)) continue;
    take(std::move(a));
  }
  return true;
}

// One query covers all pairs; each pair looks only at its first matching row, and a blank message
// there gives no notice. Notices follow the order in which the pairs were found.
std::vector<Notice> Selector::notices() {
  std::vector<Notice> out;
  if (assignments_.empty() || schoolLevels_.isEmpty()) return out;
  QStringList pairs;
  for (const auto& p : schoolLevels_) pairs << u'(' + sqlLiteral(p.first) + u',' + sqlLiteral(QString(p.second)) + u')';
  auto q = server_.query(u"SELECT colegio,codigo,nomabrevia,mensaje FROM niveles WHERE (colegio,codigo) IN (" +
                         pairs.join(u',') + u')');
  for (const auto& p : schoolLevels_) {
    for (q->first(); !q->eof(); q->next()) {
      if (text(*q, u"colegio") != p.first || text(*q, u"codigo") != QString(p.second)) continue;
      const QString message = text(*q, u"mensaje").trimmed();
      if (!message.isEmpty())
        out.push_back({u"Del Establecimiento: " + text(*q, u"nomabrevia").trimmed(), message});
      break;
    }
  }
  return out;
}

// With Call::Level, the same level over a built list outside the file modes clears listBuilt_ and
// returns false, so the next identical choice rebuilds. A new level, or any choice in the file
// modes, goes on to reset the view.
bool Selector::build(QChar level, Call call) {
  level_ = level;
  if (call == Call::Level) {
    if (level != lastLevel_ || mode_ == Mode::Plans || mode_ == Mode::Programs) {
      lastLevel_ = level;
      listBuilt_ = false;
    }
    if (listBuilt_) {
      listBuilt_ = false;
      return false;
    }
    const bool kinderOrPrimary = level == u'I' || level == u'P';
    if (mode_ == Mode::Absences || (mode_ == Mode::Grades && kinderOrPrimary)) view_ = View::ByStudent;
    else if (!kinderOrPrimary) view_ = View::BySubject;
  }
  // Only grades and absences can list students; the file modes list subjects whatever view_ holds.
  list_.clear();
  if (view_ == View::ByStudent && (mode_ == Mode::Grades || mode_ == Mode::Absences)) buildStudents();
  else buildSubjects();
  listBuilt_ = true;
  // Call::First leaves rows_ alone so the caller can check the list before building rows.
  if (call != Call::First) buildRows();
  return true;
}

void Selector::buildStudents() {
  const QString teacher = sqlLiteral(teacher_);
  const QString level = sqlLiteral(QString(level_));
  // The courses of the level in which the teacher has any assignment or
  // active post, whatever the subject: assignments first, then posts.
  auto courses = server_.query(
      u"SELECT 1 AS k,colegio,curso FROM cargosnd WHERE codigo=" + teacher + u" and SUBSTRING(curso,10,1)=" +
      level +
      u" UNION ALL SELECT 2,colegio,SUBSTRING(clave,8,12) FROM cargos WHERE codigo=" + teacher +
      u" and SUBSTRING(clave,17,1)=" + level +
      u" and (fechabaja IS NULL or fechabaja='0000-00-00') ORDER BY 1,2,3");
  QStringList schools;
  QHash<QString, QStringList> coursesOf;
  for (courses->first(); !courses->eof(); courses->next()) {
    const QString school = text(*courses, u"colegio");
    const QString course = text(*courses, u"curso");
    if (!schools.contains(school)) schools << school;
    QStringList& list = coursesOf[school];
    if (!list.contains(course)) list << course;
  }
  // With no course the list stays empty and no further query runs.
  if (schools.isEmpty()) return;
  auto levels = server_.query(u"SELECT colegio,nomabrevia,orden FROM niveles WHERE codigo=" + level +
                              u" and colegio IN (" + literalList(schools) + u')');
  // The order carries from one school to the next: a school with no niveles row, or with another
  // letter, keeps the previous school's order. F sorts sex ascending and M descending, each before
  // the name.
  QString order = QStringLiteral("clave,nombre");
  for (const QString& school : schools) {
    QString shortName;
    if (levels->locate(QStringLiteral("colegio"), school)) {
      shortName = text(*levels, u"nomabrevia");
      const QString orden = text(*levels, u"orden").trimmed();
      if (orden == u"F") order = QStringLiteral("clave,sexo,nombre");
      else if (orden == u"M") order = QStringLiteral("clave,sexo desc,nombre");
      else if (orden == u"A") order = QStringLiteral("clave,nombre");
    }
    // One query per school; only students whose cursado starts with '0' and has a blank third
    // character are listed.
    auto students = server_.query(
        u"SELECT codigo,nombre,clave FROM alumnos WHERE colegio=" + sqlLiteral(school) + u" and clave IN (" +
        literalList(coursesOf.value(school)) +
        u") and SUBSTRING(cursado,1,1)='0' and SUBSTRING(cursado,3,1)=' ' ORDER BY " + order);
    for (students->first(); !students->eof(); students->next()) {
      SelectorLine line;
      const QString course = text(*students, u"clave");
      line.courseLabel = courseLabel(course);
      line.name = text(*students, u"nombre");
      line.document = text(*students, u"codigo");
      line.schoolName = shortName;
      line.level = level_;
      line.school = school;
      // A student line's key is only the course, so its row gets an empty subject key.
      line.key = course;
      list_.push_back(std::move(line));
    }
  }
}

void Selector::buildSubjects() {
  QStringList schools;
  for (const Assignment& a : assignments_)
    if (a.level == level_ && !schools.contains(a.school)) schools << a.school;
  if (schools.isEmpty()) return;
  auto levels = server_.query(u"SELECT colegio,nomabrevia FROM niveles WHERE codigo=" +
                              sqlLiteral(QString(level_)) + u" and colegio IN (" + literalList(schools) +
                              u") ORDER BY colegio");
  for (const Assignment& a : assignments_) {
    // locate also moves levels onto the school's row, from which the short name below is read;
    // assignments of a school with no niveles row are left out.
    if (a.level != level_ || !levels->locate(QStringLiteral("colegio"), a.school)) continue;
    SelectorLine line;
    line.courseLabel = a.courseLabel;
    // The four characters backslash, r, backslash, n in a stored name become a single space.
    line.name = QString(a.subjectName).replace(QStringLiteral("\\r\\n"), QStringLiteral(" "));
    line.planRow = a.planRow;
    line.schoolName = text(*levels, u"nomabrevia");
    line.fileName = a.fileName;
    line.labelKey = a.courseLabel + a.subjectKey;
    line.level = a.level;
    line.school = a.school;
    line.key = a.key;
    line.subjectLine = true;
    list_.push_back(std::move(line));
  }
}

void Selector::buildRows() {
  rows_.clear();
  const bool files = mode_ == Mode::Plans || mode_ == Mode::Programs;
  for (int i = 0; i < int(list_.size()); ++i) {
    const SelectorLine& line = list_[size_t(i)];
    SelectorRow r;
    r.name = line.name;
    r.courseLabel = line.courseLabel;
    r.schoolName = line.schoolName.trimmed();
    // The fourth value is the file name in the file modes, the plan row number on subject lines
    // and the document number on student lines.
    r.fourth = files ? line.fileName : line.subjectLine ? QString::number(line.planRow) : line.document;
    r.position = i;
    // Rows sort by school short name, then course label; stable_sort keeps list order inside each,
    // so students keep the name order of their query.
    r.sortKey = r.schoolName + line.courseLabel;
    r.level = line.level;
    r.school = line.school;
    r.courseKey = line.key.left(12);
    // Characters 13–16 of the key are the subject key, which is empty for student lines.
    r.subjectKey = line.key.mid(12, 4);
    r.subjectLine = line.subjectLine;
    rows_.push_back(std::move(r));
  }
  std::stable_sort(rows_.begin(), rows_.end(),
                   [](const SelectorRow& a, const SelectorRow& b) { return a.sortKey < b.sortKey; });
}

// Only the typed text is uppercased, so a name must already be in capitals to match. With "ga"
// typed and GARCIA shown above GALVEZ, the scan from the end returns GALVEZ's row. Indexes outside
// rows are skipped, and blank text gives -1.
int Selector::search(const SelectorRows& rows, const std::vector<int>& shown, const QString& typed) {
  const QString t = typed.trimmed().toUpper();
  if (t.isEmpty()) return -1;
  for (int i = int(shown.size()) - 1; i >= 0; --i) {
    const int r = shown[size_t(i)];
    if (r >= 0 && r < int(rows.size()) && rows[size_t(r)].name.left(t.size()) == t) return r;
  }
  return -1;
}

}  // namespace gradebook
