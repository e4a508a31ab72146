// Notifications to families: the rows as the families' software reads them,
// the teacher's schools, courses and students, the checks of a save, the
// attachment (none, stored, new, too large), every statement of the saves
// failed and dropped, and the three dialogs driven by a person.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "fixture.h"
#include "kit/gui/dialog.h"
#include "kit/gui/grid.h"
#include "kit/gui/text.h"
#include "kit/os/upload.h"
#include "save_faults.h"
#include "shell/features.h"
#include "shell/session.h"
#include "shell/state.h"
#include "signin/account.h"
#include "staff/notifications.h"

using namespace Qt::StringLiterals;

namespace signintest {
namespace {

using staff::Attachment;
using staff::DraftField;
using staff::NotificationDraft;
using staff::NotificationList;

// Document of the signed-in teacher. It is the codigo in personal_colegio, cargosnd and cargos,
// and the usuario the saves write, so the teacher's list and the saves' row filter both key on it.
const QString kTeacher = u"23444555"_s;
// Expected back in the nombre_usuario column, in the list grid's column 7 and in the labels of
// both notification dialogs.
const QString kTeacherName = u"PÉREZ, CARLOS ALBERTO"_s;
// The teacher's courses at school 0001: the assignments by course, then the
// active posts' courses not listed yet.
const QStringList kCourses = {u"0101M0003M00"_s, u"0101N0004T00"_s, u"0102M0003M00"_s, u"0201M0003M00"_s};

// Every column the client writes, as text (NULL spelled out), the content by its digest.
const QString kRowColumns =
    u"colegio, fecha_hora, escrito_por, para_quien, titulo, texto, nivel_clave, usuario, nombre_usuario, "
    u"texto_quien, COALESCE(n_adjunto, 'NULL'), COALESCE(MD5(adjunto), 'NULL')"_s;

// Each test starts with the three schools, their courses and students loaded and the teacher's
// staff row read. list_ is the teacher's list as the saves and deletes under test rewrite it. dir_
// holds the attachment files and is removed with the fixture.
class Notifications : public SignInTest {
 protected:
  // school() must run before readStaffRow, since the staff row is read from the server it fills.
  void SetUp() override {
    SignInTest::SetUp();
    school();
    ASSERT_TRUE(signin::readStaffRow(kTeacher));
  }

  void insert(const QString& table, const QVariantMap& values) { testsupport::insertRow(server(), table, values); }
  // erased = 1 sets borra, which the student lists are expected to skip.
  void student(const QString& school, const QString& document, const QString& name, const QString& course,
               int erased = 0) {
    insert(u"alumnos"_s, {{u"colegio"_s, school}, {u"codigo"_s, document}, {u"nombre"_s, name},
                          {u"clave"_s, course}, {u"cursado"_s, u"00 "_s}, {u"borra"_s, erased}});
  }

  // Two schools of the teacher (and one without levels), shaped as the demo
  // school holds them: padded codes, 12-character course keys, 19-character posts.
  void school() {
    teacher(kTeacher, kTeacherName, hashed(u"demo1234"_s));
    // All three schools share one year. School 0003 gets a personal_colegio row below with neither
    // level flag, which notificationSchools is expected to drop.
    for (const auto& [code, name] : {std::pair{u"0001"_s, u"INSTITUTO GENERAL SAN MARTÍN"_s},
                                     {u"0002"_s, u"ESCUELA NORMAL"_s}, {u"0003"_s, u"COLEGIO SIN NIVEL"_s}})
      insert(u"parametros"_s, {{u"codigo"_s, code}, {u"colegio"_s, name}, {u"c_lectivo"_s, 2026}});
    // School 0001 has two level flags and 0002 has one. Either is enough for a school to be
    // listed.
    insert(u"personal_colegio"_s, {{u"colegio"_s, u"0001"_s}, {u"codigo"_s, kTeacher}, {u"med"_s, 1}, {u"ter"_s, 1}});
    insert(u"personal_colegio"_s, {{u"colegio"_s, u"0002"_s}, {u"codigo"_s, kTeacher}, {u"med"_s, 1}});
    insert(u"personal_colegio"_s, {{u"colegio"_s, u"0003"_s}, {u"codigo"_s, kTeacher}});
    // Given out of order, with 0101M0003M00 twice for two subjects. kCourses expects one entry per
    // course, ordered by key.
    for (const auto& [course, subject] : {std::pair{u"0102M0003M00"_s, u"201"_s}, {u"0101M0003M00"_s, u"201"_s},
                                          {u"0101M0003M00"_s, u"203"_s}, {u"0101N0004T00"_s, u"301"_s}})
      insert(u"cargosnd"_s, {{u"colegio"_s, u"0001"_s}, {u"codigo"_s, kTeacher}, {u"curso"_s, course},
                             {u"materia"_s, subject}});
    // Another teacher's assignment. The student of that course must not reach this teacher's
    // student list.
    insert(u"cargosnd"_s, {{u"colegio"_s, u"0001"_s}, {u"codigo"_s, u"20111222"_s}, {u"curso"_s, u"0401M0001I00"_s},
                           {u"materia"_s, u"001"_s}});
    // Judging by kCourses, a post's course is its last twelve characters: L205T000201M0003M00 adds
    // 0201M0003M00. A null QDate counts as active like an absent date. The ended post and the
    // dashed post add nothing.
    const std::pair<QString, QVariant> posts[] = {
        {u"L201T000101M0003M00"_s, QVariant()},              // a course already listed
        {u"L205T000201M0003M00"_s, QDate()},                 // active, a new course
        {u"L204S000301M0003M00"_s, QDate(2026, 6, 30)},      // ended
        {u"L206T--------------"_s, QVariant()}};           // a post without course
    for (const auto& [key, ended] : posts)
      insert(u"cargos"_s, {{u"colegio"_s, u"0001"_s}, {u"codigo"_s, kTeacher}, {u"clave"_s, key},
                           {u"fechabaja"_s, ended}, {u"horas"_s, 4}});
    // School 0002 has a post but no assignment, so its single course comes from the post alone.
    insert(u"cargos"_s, {{u"colegio"_s, u"0002"_s}, {u"codigo"_s, kTeacher}, {u"clave"_s, u"L301T000101M0005M00"_s},
                         {u"horas"_s, 3}});
    student(u"0001"_s, u"50627741"_s, u"OVIEDO, TOMÁS AGUSTÍN"_s, u"0101M0003M00"_s);
    student(u"0001"_s, u"50612384"_s, u"NÚÑEZ, CAMILA BELÉN"_s, u"0101M0003M00"_s);
    student(u"0001"_s, u"50703318"_s, u"RAMÍREZ, JULIETA"_s, u"0102M0003M00"_s);
    student(u"0001"_s, u"51000001"_s, u"ÁLVAREZ, PEDRO"_s, u"0201M0003M00"_s);
    // Same course as two listed students, but erased, so it is expected to be left out.
    student(u"0001"_s, u"50799999"_s, u"BAJA, ALUMNO"_s, u"0101M0003M00"_s, 1);
    student(u"0001"_s, u"59123401"_s, u"ACOSTA, MARTINA SOFÍA"_s, u"0401M0001I00"_s);
    student(u"0002"_s, u"52000001"_s, u"LUNA, SOFÍA"_s, u"0101M0005M00"_s);
    // Same course key as at 0001, but at 0003, where the teacher has no course. Students are
    // filtered by school as well as by course.
    student(u"0003"_s, u"53000001"_s, u"SOLO, OTRA ESCUELA"_s, u"0101M0003M00"_s);
  }

  // A new notification for school 0001, ready to save.
  NotificationDraft draftAt0001(int receivers = 1) {
    // A new draft lists an empty entry plus the two schools with levels. Positions are 1-based, so
    // 2 is school 0001 and 1 is the empty entry.
    NotificationDraft d;
    EXPECT_TRUE(staff::startDraft(true, list_, -1, d));
    EXPECT_TRUE(staff::chooseSchool(d, 2));
    // 1 sends to every student, 2 to the checked courses, 3 to one student, as NotificationTexts
    // traces.
    d.receivers = receivers;
    d.subject = u"Reunión de padres"_s;
    // The CR LF is written as is. RowsWrittenForEachKindOfReceiver reads it back unchanged.
    d.text = u"El jueves a las 18:00\r\nen el salón de actos."_s;
    return d;
  }
  // A row of another teacher, as the families' software might find it.
  qlonglong foreignRow() {
    // Same school as the teacher's rows but another usuario. Its rowid lets tests leave it out or
    // point a list entry at it.
    return testsupport::insertRow(
        server(), u"notificaciones"_s,
        {{u"colegio"_s, u"0001"_s}, {u"usuario"_s, u"20111222"_s}, {u"escrito_por"_s, u"Docente"_s},
         {u"titulo"_s, u"Ajena"_s}, {u"texto"_s, u"De otra docente"_s}, {u"para_quien"_s, 1}});
  }
  // Ordered by sql_rowid, so the rows come back in insertion order.
  std::vector<QStringList> rows() {
    return db().rows(u"SELECT "_s + kRowColumns + u" FROM notificaciones ORDER BY sql_rowid"_s);
  }
  // Same day-month-year shape as dateTimeText, so the stamp regex can be built from it.
  QString serverDate() { return db().text(u"SELECT DATE_FORMAT(CURDATE(), '%d-%m-%Y')"_s); }
  // A file of that size (sparse: nothing is written but its length).
  QString file(const QString& name, qint64 size, const QByteArray& content = {}) {
    const QString path = dir_.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
    if (size > content.size()) {
      EXPECT_TRUE(f.resize(size));
    }
    return path;
  }
  // Queues the Yes answer for the save question. It must be queued before the save that asks; the
  // text differs for a new row and for a modify.
  void saveYes(bool isNew = true) { box(Box::YesNo, staff::saveQuestion(isNew), u"Atención"_s, Answer::Yes); }

  // Rewritten by each successful save or delete.
  NotificationList list_;
  QTemporaryDir dir_;
};

// No fixture and no server: these are pure text conversions on a hand-built draft.
TEST(NotificationTexts, ReceiversAndDateAsTheFamiliesSoftwareReadsThem) {
  NotificationDraft d;
  d.courses = {{u"01º01 M 0003"_s, u"0101M0003M00"_s}, {u"01º01 N 0004"_s, u"0101N0004T00"_s},
               {u"01º02 M 0003"_s, u"0102M0003M00"_s}};
  // The trailing space in the second name is dropped in the stored text, as case four expects.
  d.students = {{u"NÚÑEZ, CAMILA BELÉN"_s, u"50612384"_s}, {u"OVIEDO, TOMÁS AGUSTÍN "_s, u"50627741"_s}};
  struct Case {
    int receivers;
    std::vector<int> chosen;
    int student;
    QString expected;
  } cases[] = {
      {1, {2}, 1, u"TODOS LOS ALUMNOS"_s},
      {2, {2, 0}, 0, u"0102M0003M00/0101M0003M00/"_s},  // the 3rd checked before the 1st
      {2, {1}, 0, u"0101N0004T00/"_s},
      {3, {}, 2, u"50627741-OVIEDO, TOMÁS AGUSTÍN"_s},
      {3, {}, 0, QString()},
  };
  // chosenCourses are 0-based and kept in check order: {2, 0} gives the third key, a slash, the
  // first key, a slash. studentPosition is 1-based, so 2 is the second entry, and 0 gives an empty
  // text.
  for (const Case& c : cases) {
    d.receivers = c.receivers;
    d.chosenCourses = c.chosen;
    d.studentPosition = c.student;
    EXPECT_EQ(staff::receiversText(d), c.expected);
  }
  // Read back: keys every 13 characters, a key no longer listed is dropped.
  EXPECT_EQ(staff::storedCourses(u"0102M0003M00/0909M0003M00/0101M0003M00/"_s, d.courses), (std::vector<int>{2, 0}));
  EXPECT_EQ(staff::storedCourses(QString(), d.courses), std::vector<int>{});
  // Returns the 1-based position whose document matches the text before the dash, or 0 when no
  // entry matches.
  EXPECT_EQ(staff::storedStudent(u"50627741-OVIEDO, TOMÁS AGUSTÍN"_s, d.students), 2);
  EXPECT_EQ(staff::storedStudent(u"40000000-GONE"_s, d.students), 0);
  EXPECT_EQ(staff::dateTimeText(QDate(2026, 3, 7), u"09:05:01"_s), u"07-03-2026 - 09:05:01"_s);
}

TEST_F(Notifications, SchoolsCoursesAndStudentsOfTheTeacher) {
  // Only schools with at least one level flag are listed, so 0003 is missing.
  const staff::ListEntries schools = staff::notificationSchools(kTeacher);
  ASSERT_EQ(schools.size(), 2u) << "a school row without any level is left out";
  EXPECT_EQ(schools[0].name, u"INSTITUTO GENERAL SAN MARTÍN"_s);
  EXPECT_EQ(schools[1].code, u"0002"_s);

  staff::ListEntries courses, students;
  // Both counters are cleared so only RECARGA's traffic is counted: two statements batched in a
  // single exchange.
  shell::OSERVER().resetStatementCount();
  shell::OSERVER().resetExchangeCount();
  ASSERT_TRUE(staff::RECARGA(u"0001"_s, courses, students));
  EXPECT_EQ(shell::OSERVER().statementCount(), 2u);
  EXPECT_EQ(shell::OSERVER().exchangeCount(), 1u) << "courses and students in one exchange";
  QStringList keys, labels, names;
  // The comma operator appends the code and the label in one loop body.
  for (const auto& c : courses) keys << c.code, labels << c.name;
  for (const auto& s : students) names << s.name + u'/' + s.code;
  EXPECT_EQ(keys, kCourses);
  EXPECT_EQ(labels.first(), u"01º01 M 0003"_s);
  EXPECT_EQ(names, (QStringList{u"ÁLVAREZ, PEDRO/51000001"_s, u"NÚÑEZ, CAMILA BELÉN/50612384"_s,
                                u"OVIEDO, TOMÁS AGUSTÍN/50627741"_s, u"RAMÍREZ, JULIETA/50703318"_s}))
      << "by name; erased students and other courses left out";

  // No school: nothing changes.
  EXPECT_FALSE(staff::RECARGA(u"  "_s, courses, students));
  // The failed call leaves the 0001 lists as they were.
  EXPECT_EQ(courses.size(), 4u);
  // A school where the teacher has no course: one empty student.
  ASSERT_TRUE(staff::RECARGA(u"0003"_s, courses, students));
  EXPECT_TRUE(courses.empty());
  ASSERT_EQ(students.size(), 1u);
  EXPECT_EQ(students[0].code, QString());
  ASSERT_TRUE(staff::RECARGA(u"0002"_s, courses, students));
  ASSERT_EQ(courses.size(), 1u) << "a course from a post alone";
  EXPECT_EQ(students[0].name, u"LUNA, SOFÍA"_s);
}

TEST_F(Notifications, DraftsStartFromTheTeachersSchools) {
  NotificationDraft d;
  ASSERT_TRUE(staff::startDraft(true, list_, -1, d));
  ASSERT_EQ(d.schools.size(), 3u);
  // With more than one school the first entry is empty, so nothing is loaded until a school is
  // chosen.
  EXPECT_EQ(d.schools[0].code, QString()) << "several schools: an empty entry first";
  EXPECT_TRUE(d.courses.empty());
  EXPECT_TRUE(d.students.empty());
  // The subject starts as 50 spaces. The save's check treats that as empty.
  EXPECT_EQ(d.subject, QString(50, u' '));
  EXPECT_EQ(d.receivers, 1);

  // Another school clears what was chosen in the first one.
  ASSERT_TRUE(staff::chooseSchool(d, 2));
  staff::toggleCourse(d, 1);
  d.studentPosition = 3;
  ASSERT_TRUE(staff::chooseSchool(d, 3));
  EXPECT_TRUE(d.chosenCourses.empty());
  EXPECT_EQ(d.studentPosition, 0);
  EXPECT_EQ(d.courses.size(), 1u);
  EXPECT_FALSE(staff::chooseSchool(d, 1)) << "the empty entry loads nothing";

  // A saved row whose school left the teacher's list shows that school by name.
  testsupport::insertRow(server(), u"notificaciones"_s,
                         {{u"colegio"_s, u"0003"_s}, {u"usuario"_s, kTeacher}, {u"para_quien"_s, 3},
                          {u"texto_quien"_s, u"53000001-SOLO, OTRA ESCUELA"_s}, {u"titulo"_s, u"Viaje"_s},
                          {u"texto"_s, u"Texto"_s}});
  // The row is at 0003, which notificationSchools leaves out. startDraft still adds that school by
  // name and points schoolPosition at it.
  list_ = staff::readNotifications(kTeacher);
  ASSERT_TRUE(staff::startDraft(false, list_, 0, d));
  EXPECT_EQ(d.schools[size_t(d.schoolPosition - 1)].name, u"COLEGIO SIN NIVEL"_s);
  EXPECT_EQ(d.school(), u"0003"_s);
  EXPECT_EQ(d.receivers, 3);
  EXPECT_EQ(d.studentPosition, 0) << "the student is no longer listed";

  // With 0003 still unlisted, this leaves only 0001. A single school is chosen at once and its
  // lists are loaded.
  db().exec(u"DELETE FROM personal_colegio WHERE colegio = '0002'"_s);
  ASSERT_TRUE(staff::startDraft(true, list_, -1, d));
  ASSERT_EQ(d.schools.size(), 1u) << "one school: no empty entry";
  EXPECT_EQ(d.schoolPosition, 1);
  EXPECT_EQ(d.courses.size(), 4u) << "and its lists at once";
  EXPECT_EQ(d.studentPosition, 1);

  db().exec(u"DELETE FROM personal_colegio"_s);
  // The Stop box is queued before the call that shows it.
  box(Box::Stop, staff::noSchoolText(), u"Atención"_s);
  EXPECT_FALSE(staff::startDraft(true, list_, -1, d));
}

TEST_F(Notifications, RowsWrittenForEachKindOfReceiver) {
  const qlonglong foreign = foreignRow();
  // Set to an old date so the check after the saves shows each save replaces it with the server's
  // date.
  shell::state().FECHASIS = QDate(2020, 1, 1);
  NotificationDraft all = draftAt0001(1);
  NotificationDraft courses = draftAt0001(2);
  // Toggled third then first, so the stored text is 0102M0003M00/0101M0003M00/.
  staff::toggleCourse(courses, 2);
  staff::toggleCourse(courses, 0);
  NotificationDraft one = draftAt0001(3);
  // Position 3 in the by-name list: the entries with documents 51000001, 50612384, then 50627741.
  one.studentPosition = 3;  // OVIEDO
  for (NotificationDraft* d : {&all, &courses, &one}) {
    saveYes();
    EXPECT_TRUE(staff::GRABANOTI(*d, list_));
  }
  EXPECT_EQ(kit::gui::dateText(shell::state().FECHASIS), serverDate()) << "the working date is the server's";
  const auto written = db().rows(u"SELECT "_s + kRowColumns + u" FROM notificaciones WHERE sql_rowid <> "_s +
                                 QString::number(foreign) + u" ORDER BY sql_rowid"_s);
  ASSERT_EQ(written.size(), 3u);
  // The date must be the server's. The time is only checked for shape, since it is read at save
  // time.
  const QRegularExpression stamp(QRegularExpression::anchoredPattern(
      QRegularExpression::escape(serverDate()) + u" - [0-2]\\d:[0-5]\\d:[0-5]\\d"_s));
  const QStringList receivers = {u"TODOS LOS ALUMNOS"_s, u"0102M0003M00/0101M0003M00/"_s,
                                 u"50627741-OVIEDO, TOMÁS AGUSTÍN"_s};
  for (int r = 0; r < 3; ++r) {
    SCOPED_TRACE(r);
    const QStringList& row = written[size_t(r)];
    EXPECT_TRUE(stamp.match(row[1]).hasMatch()) << row[1];
    // The stamp column is dropped. The rest is fixed: para_quien is the receivers value r + 1, and
    // both attachment columns are NULL without an attachment.
    QStringList fixed = row;
    fixed.removeAt(1);
    EXPECT_EQ(fixed, (QStringList{u"0001"_s, u"Docente"_s, QString::number(r + 1), u"Reunión de padres"_s,
                                  u"El jueves a las 18:00\r\nen el salón de actos."_s, u"3"_s, kTeacher,
                                  kTeacherName, receivers[r], u"NULL"_s, u"NULL"_s}));
  }
  // The list holds the teacher's own rows only, without the contents.
  ASSERT_EQ(list_.size(), 3u);
  EXPECT_EQ(list_[1].receiversText, receivers[1]);
}

// The checks run in this order. Each one shows its box, sets the focus field and returns false
// before anything is written. Each mend fixes only its own check, so the next call stops at the
// next one. Blank subject and text, spaces and CR LF alone, count as missing.
TEST_F(Notifications, ChecksComeInOrderAndWriteNothing) {
  NotificationDraft bad;
  ASSERT_TRUE(staff::startDraft(true, list_, -1, bad));  // the empty school entry
  bad.receivers = 2;                                        // no course checked
  bad.subject = u"   "_s;
  bad.text = u" \r\n "_s;
  struct Step {
    QString message;
    DraftField focus;
    std::function<void(NotificationDraft&)> mend;
  } steps[] = {
      {staff::schoolRequiredText(), DraftField::School, [](NotificationDraft& d) { staff::chooseSchool(d, 2); }},
      {u"Debe seleccionar al menos una Sala/Grado/Curso para Recibir la Notificación"_s, DraftField::Courses,
       [](NotificationDraft& d) { d.receivers = 3; }},
      {u"Debe seleccionar al menos un Alumno para Recibir la Notificación"_s, DraftField::Student,
       [](NotificationDraft& d) { d.studentPosition = 1; }},
      {u"Debe ingresar el Asunto de la Notificación"_s, DraftField::Subject,
       [](NotificationDraft& d) { d.subject = u"Aviso"_s; }},
      {u"Debe ingresar el Texto de la Notificación"_s, DraftField::Text,
       [](NotificationDraft& d) { d.text = u"Texto"_s; }},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.message.toStdString());
    box(Box::Stop, s.message, u"Atención"_s);
    DraftField focus = DraftField::None;
    EXPECT_FALSE(staff::GRABANOTI(bad, list_, &focus));
    EXPECT_EQ(focus, s.focus);
    s.mend(bad);
  }
  // A student entry without a document number is no student.
  NotificationDraft empty = bad;
  empty.students = {{QString(), QString()}};
  box(Box::Stop, u"Debe seleccionar al menos un Alumno para Recibir la Notificación"_s, u"Atención"_s);
  EXPECT_FALSE(staff::GRABANOTI(empty, list_));
  // Saying no to the question writes nothing either.
  box(Box::YesNo, staff::saveQuestion(true), u"Atención"_s, Answer::No);
  EXPECT_FALSE(staff::GRABANOTI(bad, list_));
  EXPECT_TRUE(rows().empty());
  saveYes();
  EXPECT_TRUE(staff::GRABANOTI(bad, list_));
  EXPECT_EQ(rows().size(), 1u);
}

TEST_F(Notifications, ModifyKeepsReplacesOrRemovesTheAttachment) {
  // The length is given so the array keeps the NUL and the bytes after it. The MD5 comparison
  // below then shows the server stores the bytes unchanged.
  const QByteArray first("primer adjunto\r\n\x00\xff", 18);
  NotificationDraft d = draftAt0001(2);
  // Fourth then second course, stored as 0201M0003M00/0101N0004T00/ and read back as {3, 1}.
  staff::toggleCourse(d, 3);
  staff::toggleCourse(d, 1);
  user_->answerFile(file(u"Autorización.pdf"_s, 18, first));
  staff::ADJU(d.attachment);
  EXPECT_EQ(d.attachment.name(), u"Autorización.pdf"_s);
  saveYes();
  ASSERT_TRUE(staff::GRABANOTI(d, list_));
  ASSERT_EQ(list_.size(), 1u);
  const QString firstDigest = QString::fromLatin1(QCryptographicHash::hash(first, QCryptographicHash::Md5).toHex());
  // Columns 10 and 11 are n_adjunto and the MD5 of adjunto.
  EXPECT_EQ(rows()[0].mid(10), (QStringList{u"Autorización.pdf"_s, firstDigest}));

  // A modify that changes only the text: the stored attachment stays, and
  // the stored courses come back checked in their order.
  NotificationDraft m;
  // The list index is 0-based, unlike the draft's positions.
  ASSERT_TRUE(staff::startDraft(false, list_, 0, m));
  EXPECT_EQ(m.chosenCourses, (std::vector<int>{3, 1}));
  EXPECT_EQ(m.attachment.kind, Attachment::Kind::Stored);
  EXPECT_EQ(m.attachment.name(), u"Autorización.pdf"_s);
  m.text = u"Texto corregido"_s;
  saveYes(false);
  ASSERT_TRUE(staff::GRABANOTI(m, list_));
  std::vector<QStringList> now = rows();
  EXPECT_EQ(now[0][5], u"Texto corregido"_s);
  EXPECT_EQ(now[0][9], u"0201M0003M00/0101N0004T00/"_s);
  EXPECT_EQ(now[0].mid(10), (QStringList{u"Autorización.pdf"_s, firstDigest}));

  // A new file replaces it.
  ASSERT_TRUE(staff::startDraft(false, list_, 0, m));
  user_->answerFile(file(u"otro.txt"_s, 3, "abc"));
  staff::ADJU(m.attachment);
  saveYes(false);
  ASSERT_TRUE(staff::GRABANOTI(m, list_));
  EXPECT_EQ(rows()[0].mid(10), (QStringList{u"otro.txt"_s, u"900150983cd24fb0d6963f7d28e17f72"_s}));
  EXPECT_EQ(list_[0].attachmentName, u"otro.txt"_s);

  // Cancelling the chooser removes the attachment: both columns NULL.
  ASSERT_TRUE(staff::startDraft(false, list_, 0, m));
  // An empty path is what a cancelled chooser returns. It turns any attachment into None, and the
  // modify writes NULL to both columns.
  user_->answerFile(QString());
  staff::ADJU(m.attachment);
  EXPECT_EQ(m.attachment.kind, Attachment::Kind::None);
  saveYes(false);
  ASSERT_TRUE(staff::GRABANOTI(m, list_));
  EXPECT_EQ(rows()[0].mid(10), (QStringList{u"NULL"_s, u"NULL"_s}));
}

TEST_F(Notifications, AttachmentAtTheLimitIsRefusedWhenChosenAndWhenSaved) {
  // Exactly the limit is refused and one byte less is accepted, so the bound is exclusive.
  const QString big = file(u"grande.bin"_s, kit::os::kUploadLimit);
  const QString fits = file(u"justo.bin"_s, kit::os::kUploadLimit - 1);
  Attachment a{Attachment::Kind::Stored, u"anterior.doc"_s};
  box(Box::Stop, staff::tooLargeText(), u"Atención"_s);
  user_->answerFile(big);
  // The too-large file is refused and the Stored attachment is kept as it was.
  staff::ADJU(a);
  EXPECT_EQ(a.kind, Attachment::Kind::Stored) << "the attachment stays as it was";
  EXPECT_EQ(a.name(), u"anterior.doc"_s);
  user_->answerFile(fits);
  staff::ADJU(a);
  EXPECT_EQ(a.kind, Attachment::Kind::New);
  EXPECT_EQ(a.name(), u"justo.bin"_s);

  // The file grows to the limit after it was chosen: the save refuses it.
  NotificationDraft d = draftAt0001();
  d.attachment = a;
  // The size is checked again at save time, after the question. That is why saveYes is queued
  // before the Stop box.
  ASSERT_TRUE(QFile(fits).resize(kit::os::kUploadLimit));
  saveYes();
  box(Box::Stop, staff::tooLargeText(), u"Atención"_s);
  EXPECT_FALSE(staff::GRABANOTI(d, list_));
  // Gone meanwhile: said so, nothing written.
  ASSERT_TRUE(QFile::remove(fits));
  saveYes();
  box(Box::Stop, staff::unreadableText(), u"Atención"_s);
  EXPECT_FALSE(staff::GRABANOTI(d, list_));
  EXPECT_TRUE(rows().empty());
}

// Updates and deletes are expected to touch only rows whose usuario is the teacher's.
TEST_F(Notifications, OnlyTheTeachersOwnRowChanges) {
  NotificationDraft d = draftAt0001();
  saveYes();
  ASSERT_TRUE(staff::GRABANOTI(d, list_));
  const qlonglong foreign = foreignRow();
  const std::vector<QStringList> before = rows();
  // The teacher's row pointed at another teacher's id: no update, no delete.
  NotificationList forged = list_;
  // An entry of the teacher's list now points at the other teacher's row.
  forged[0].rowId = foreign;
  NotificationDraft m;
  ASSERT_TRUE(staff::startDraft(false, forged, 0, m));
  m.text = u"Cambio"_s;
  saveYes(false);
  box(Box::Stop, shell::saveFailedText(), u"Atención"_s);
  EXPECT_FALSE(staff::GRABANOTI(m, forged));
  box(Box::NoYes, staff::deleteQuestion(), u"Atención"_s, Answer::Yes);
  box(Box::Stop, shell::saveFailedText(), u"Atención"_s);
  EXPECT_FALSE(staff::ELIMINOTI(forged, 0));
  EXPECT_EQ(rows(), before);
  // Also the rowId, so the entry keeps pointing at the other teacher's row.
  EXPECT_EQ(forged[0].rowId, foreign) << "a failed save leaves the list as it was";

  // Deleted meanwhile (by the families' side, say): a modify is no success.
  ASSERT_TRUE(staff::startDraft(false, list_, 0, m));
  // Removed behind the draft. An update that matches no row must report failure rather than
  // success.
  db().exec(u"DELETE FROM notificaciones WHERE usuario = '23444555'"_s);
  saveYes(false);
  box(Box::Stop, shell::saveFailedText(), u"Atención"_s);
  EXPECT_FALSE(staff::GRABANOTI(m, list_));
  EXPECT_EQ(list_.size(), 1u);

  // Saying no to the delete question keeps the row.
  d = draftAt0001();
  saveYes();
  ASSERT_TRUE(staff::GRABANOTI(d, list_));
  // The Default answer of a No/Yes box does not delete, just as No would not.
  box(Box::NoYes, staff::deleteQuestion(), u"Atención"_s, Answer::Default);
  EXPECT_FALSE(staff::ELIMINOTI(list_, 0));
  box(Box::NoYes, staff::deleteQuestion(), u"Atención"_s, Answer::Yes);
  EXPECT_TRUE(staff::ELIMINOTI(list_, 0));
  EXPECT_TRUE(list_.empty());
  EXPECT_EQ(rows().size(), 1u) << "the other teacher's row";
}

// Each case is run again for every statement it sends, once with that statement failing and once
// with the connection dropped. The rows and list_ must be unchanged each time, and the call
// returns the number of statements.
TEST_F(Notifications, EverySaveAndDeleteFailedOrDroppedAtEachStatement) {
  const QString attached = file(u"circular.txt"_s, 5, "hola!");
  NotificationDraft draft;
  auto build = [&](bool stored) {
    return [&, stored] {
      // Every run starts from a fresh server and a new connection, so one run's fault cannot leak
      // into the next.
      db().reset();
      school();
      shell::state().OSERVER = shell::CONNECTTO(db().params());
      // A session describes a table once, before its first write.
      shell::OSERVER().columnsOf(u"notificaciones"_s);
      ASSERT_TRUE(signin::readStaffRow(kTeacher));
      list_.clear();
      draft = draftAt0001(2);
      staff::toggleCourse(draft, 2);
      draft.attachment = {Attachment::Kind::New, attached};
      if (stored) {
        // The saveNotification path used here asks no question and needs no queued answer. The row
        // is then reopened as a modify with a new subject and no attachment.
        ASSERT_TRUE(staff::saveNotification(draft, list_));
        ASSERT_TRUE(staff::startDraft(false, list_, 0, draft));
        draft.subject = u"Cambio de fecha"_s;
        draft.attachment = {};
      }
    };
  };
  // Rows plus the list's id, title and attachment name, so a fault that changes only the list is
  // caught too.
  auto state = [&] {
    std::vector<QStringList> s = rows();
    for (const auto& n : list_) s.push_back({QString::number(n.rowId), n.title, n.attachmentName});
    return s;
  };
  auto server = []() -> kit::db::Server& { return shell::OSERVER(); };
  // A save reads the server clock and writes its row in a transaction; the
  // list is read again after it.
  const std::vector<testsupport::SaveCase> cases = {
      {"new with an attachment", build(false), server, [&] { return staff::saveNotification(draft, list_); }, state,
       shell::saveFailedText(), u"Atención"_s, {}, 1},
      {"modify removing the attachment", build(true), server, [&] { return staff::saveNotification(draft, list_); },
       state, shell::saveFailedText(), u"Atención"_s, {}, 1},
      {"delete", build(true), server, [&] { return staff::deleteNotification(list_, 0); }, state,
       shell::saveFailedText()},
  };
  for (const auto& c : cases) {
    // A save: begin, the clock, the row, commit, the list read again. The
    // delete: begin, the delete, the list read again, commit.
    EXPECT_EQ(testsupport::everyStatementFailsAndDrops(c), c.name == "delete" ? 4u : 5u);
  }
}

TEST_F(Notifications, ListAddModifyAndDeleteThroughTheDialogs) {
  // NOTIFICA opens the list dialog. Each onDialog handler is registered before the press that
  // opens its dialog.
  shell::registerFeature(u"NOTIFICA"_s, [](int) { return staff::NOTIFICA(), true; });
  user_->onDialog(u"NOTIFICACIONES"_s, [&](DialogDriver& n) {
    auto* grid = n.control<kit::gui::Grid>(15);
    EXPECT_EQ(n.dialog().windowTitle(), u"Notificaciones a Alumnos"_s);
    EXPECT_FALSE(n.control(202)->isVisible()) << "nothing to delete or modify yet";
    EXPECT_FALSE(n.control(203)->isVisible());
    user_->onDialog(u"NOTIFICACIONES_A"_s, [&](DialogDriver& e) {
      EXPECT_EQ(e.dialog().windowTitle(), u"Alta de Notificaciones a Padres o Alumnos"_s);
      EXPECT_EQ(e.control<QLabel>(101)->text(), kTeacherName);
      auto* courses = e.control<kit::gui::Grid>(106);
      EXPECT_FALSE(courses->isEnabled()) << "receivers 1: no courses";
      // No school is chosen yet, so the save refuses. The focus moves to the school list 102 and
      // the dialog stays open.
      e.press(121);  // no school yet
      EXPECT_EQ(e.focused(), e.control(102));
      // Position 2 is 0001, which loads its four courses.
      e.choose(102, 2);
      ASSERT_EQ(courses->rowCount(), 4);
      // Control 104 is the courses radio. It enables the course grid and, as the next check shows,
      // disables control 107.
      e.click(104);
      EXPECT_TRUE(courses->isEnabled());
      EXPECT_FALSE(e.control(107)->isEnabled());
      // The 3rd course by a click on its box, then the 1st from the keyboard.
      const QRect cell = courses->view()->visualRect(courses->view()->model()->index(2, 0));
      QTest::mouseClick(courses->view()->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
      courses->goTo(0);
      courses->setFocus();
      e.key(Qt::Key_Space);
      EXPECT_EQ(courses->cellText(2, 1), u"X"_s);
      e.retype(108, u"Acto del 25 de Mayo"_s);
      e.retype(109, u"Asistir con guardapolvo.\nGracias."_s);
      // Control 110 takes this answer from the file chooser, and label 111 then shows the file's
      // name.
      user_->answerFile(file(u"programa.txt"_s, 4, "acto"));
      e.press(110);
      EXPECT_EQ(e.control<QLabel>(111)->text(), u"programa.txt"_s);
      saveYes();
      e.press(121);
      EXPECT_FALSE(e.isOpen());
    });
    // Queued before pressing 201 because the first press of 121 inside the dialog shows this box.
    box(Box::Stop, staff::schoolRequiredText(), u"Atención"_s);
    n.press(201);
    // The new row is current. Columns 3, 6 and 7 hold receivers, attachment name and teacher, and
    // 203 now shows.
    ASSERT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(grid->current(), 0);
    EXPECT_EQ(grid->cellText(0, 3), u"0102M0003M00/0101M0003M00/"_s);
    EXPECT_EQ(grid->cellText(0, 6), u"programa.txt"_s);
    EXPECT_EQ(grid->cellText(0, 7), kTeacherName);
    EXPECT_TRUE(n.control(203)->isVisible());

    user_->onDialog(u"NOTIFICACIONES_A"_s, [&](DialogDriver& e) {
      EXPECT_EQ(e.dialog().windowTitle(), u"Modificación de Notificaciones a Padres o Alumnos"_s);
      EXPECT_FALSE(e.control(102)->isEnabled()) << "the school of a saved notification is fixed";
      EXPECT_TRUE(e.control<QRadioButton>(104)->isChecked());
      EXPECT_EQ(e.control<kit::gui::Grid>(106)->cellText(0, 1), u"X"_s);
      e.retype(108, u"Acto patrio"_s);
      saveYes(false);
      e.press(121);
    });
    // Control 203 opens the same dialog as a modify: the school is locked and the stored courses
    // and radio are restored.
    n.press(203);
    EXPECT_EQ(grid->cellText(0, 4), u"Acto patrio"_s);

    // Control 202 opens a read-only view. Its 121 asks the delete question and, on Yes, removes
    // the row and closes.
    user_->onDialog(u"NOTIFICACIONES_B"_s, [&](DialogDriver& b) {
      EXPECT_EQ(b.control<QLabel>(102)->text(), u"Docente-"_s + kTeacherName);
      EXPECT_EQ(b.control<QLabel>(107)->text(), u"INSTITUTO GENERAL SAN MARTÍN"_s);
      EXPECT_EQ(b.control<QLabel>(106)->text(), u"programa.txt"_s);
      EXPECT_TRUE(b.control<QLineEdit>(104)->isReadOnly());
      box(Box::NoYes, staff::deleteQuestion(), u"Atención"_s, Answer::Yes);
      b.press(121);
      EXPECT_FALSE(b.isOpen());
    });
    n.press(202);
    EXPECT_EQ(grid->rowCount(), 0);
    EXPECT_FALSE(n.control(202)->isVisible());
    // Control 220 closes the list. verifyDone then checks that every queued dialog and box was
    // used.
    n.press(220);
  });
  shell::runFeature(u"NOTIFICA"_s);
  EXPECT_TRUE(rows().empty());
  user_->verifyDone();
}

// The demo school's rows are read one statement at a time, without the attachment content.
TEST_F(Notifications, DemoNotificationsReadWithoutTheirContents) {
  db().reset();
  loadDemoSchool();
  ASSERT_TRUE(signin::readStaffRow(u"20111222"_s));
  shell::OSERVER().resetStatementCount();
  const NotificationList demo = staff::readNotifications(u"20111222"_s);
  EXPECT_EQ(shell::OSERVER().statementCount(), 1u);
  ASSERT_EQ(demo.size(), 3u);
  EXPECT_EQ(demo[1].attachmentName, u"AUTORIZACION.TXT"_s);
  // Only one demo row has content, yet its name comes through in the list.
  EXPECT_EQ(db().scalar(u"SELECT COUNT(*) FROM notificaciones WHERE adjunto IS NOT NULL"_s), 1);
  // The demo rows open as the client wrote them: courses checked in their order, the student found.
  NotificationDraft d;
  // Reopening a demo row and building its text again must give the stored text back, for both
  // courses and a student.
  ASSERT_TRUE(staff::startDraft(false, demo, 1, d));
  ASSERT_EQ(d.chosenCourses.size(), 2u);
  EXPECT_EQ(d.courses[size_t(d.chosenCourses[0])].code, u"0302T0002P00"_s);
  EXPECT_EQ(staff::receiversText(d), demo[1].receiversText);
  ASSERT_TRUE(staff::startDraft(false, demo, 2, d));
  ASSERT_GT(d.studentPosition, 0);
  EXPECT_EQ(staff::receiversText(d), demo[2].receiversText);
  // kTeacher has no rows in the demo data, so the list is empty.
  EXPECT_TRUE(staff::readNotifications(kTeacher).empty()) << "another teacher's list";
}

}  // namespace
}  // namespace signintest
