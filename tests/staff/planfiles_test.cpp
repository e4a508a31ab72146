// The plan and program files of a selector line: upload, download and
// deletion against the test server, through the choice dialog, the file
// choosers and the boxes as the teacher meets them.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "contents.h"
#include "fixture.h"
#include "gradebook/selector.h"
#include "kit/gui/grid.h"
#include "save_faults.h"
#include "standing.h"
#include "shell/session.h"
#include "shell/state.h"
#include "signin/account.h"
#include "staff/planfiles.h"

using namespace Qt::StringLiterals;

namespace signintest {
namespace {

using gradebook::Mode;
using staff::PlanFile;

const QString kTeacherDoc = u"11111111"_s;
const QString kCourse = u"01M01 M 0003"_s;  // course key, 12 characters
const QString kNoFile = QString(80, u' ');
const QString kTooLarge =
    u"Ha superado el tamaño máximo del Archivo que puede ingresar (32 Mb)...\r\nDeberá reducir el mismo para la "
    "grabación en la Base de Datos!"_s;

using testsupport::md5;
using testsupport::pattern;

// One line of the selector in the plans or programs mode, with its grid.
struct Screen {
  gradebook::SelectorList list;
  gradebook::SelectorRows rows;
  kit::gui::Grid grid;

  explicit Screen(qlonglong planRow = 0, const QString& fileName = kNoFile) {
    gradebook::SelectorLine line;
    line.planRow = planRow;
    line.fileName = fileName;
    line.school = u"0001"_s;
    line.key = kCourse + u"L201"_s;
    line.subjectLine = true;
    list.push_back(line);
    gradebook::SelectorRow row;
    row.position = 0;
    row.fourth = fileName;
    rows.push_back(row);
    grid.setRowCount(1);
  }
  void act(Mode mode = Mode::Plans) { staff::PLANIFICACIONES(rows, list, mode, grid, 0); }
  qlonglong rowId() const { return list[0].planRow; }
  QString fileName() const { return list[0].fileName; }
  QString shown() const { return rows[0].fourth; }
};

class PlanFiles : public SignInTest {
 protected:
  void SetUp() override {
    SignInTest::SetUp();
    accountHolder();
    ASSERT_TRUE(signin::readStaffRow(kTeacherDoc));
    shell::state().FECHASIS = QDate(2026, 6, 15);
    ASSERT_TRUE(dir_.isValid());
  }

  QString file(const QString& name, const QByteArray& data) {
    const QString path = dir_.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    EXPECT_EQ(f.write(data), data.size());
    return path;
  }
  QString folder(const QString& name) {
    const QString path = dir_.filePath(name);
    EXPECT_TRUE(QDir().mkpath(path));
    return path;
  }
  static QByteArray read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
  }
  // The stored row as text: the key columns, both names and both contents' digests.
  std::vector<QStringList> stored() {
    return db().rows(
        u"SELECT sql_rowid, colegio, codigo, c_lectivo, curso, materia, COALESCE(nom_archivo, 'NULL'),"
        " COALESCE(MD5(archivo), 'NULL'), COALESCE(nom_programa, 'NULL'), COALESCE(MD5(programa), 'NULL'),"
        " COALESCE(usuario_q, 'NULL') FROM planificaciones ORDER BY sql_rowid"_s);
  }
  qlonglong program(const QString& name, const QByteArray& content) {
    return testsupport::insertRow(server(), u"planificaciones"_s,
                                  {{u"colegio"_s, u"0001"_s}, {u"codigo"_s, kTeacherDoc}, {u"c_lectivo"_s, 2026},
                                   {u"curso"_s, kCourse}, {u"materia"_s, u"L201"_s}, {u"nom_programa"_s, name},
                                   {u"programa"_s, content}, {u"usuario_q"_s, kTeacherDoc}});
  }
  // Expects the upload of `path` to be chosen and saved.
  void expectUpload(const QString& path, Mode mode = Mode::Plans) {
    user_->answerFile(path);
    user_->onDialog(u"PLANIFICACIONES"_s, [mode, path](DialogDriver& d) {
      EXPECT_EQ(d.dialog().windowTitle(),
                mode == Mode::Plans ? u"Guardar Planificaciones Docentes..."_s : u"Guardar Programas Docentes..."_s);
      EXPECT_EQ(d.control<QLabel>(101)->text(), u"Archivo "_s + path);
      d.press(102);
    });
    box(Box::Info,
        mode == Mode::Plans ? u"La Planificación anual "_s + path + u" ha sido grabada exitósamente..."_s
                            : u"El Programa anual "_s + path + u" ha sido grabado exitósamente..."_s,
        u"Información"_s);
  }
  void choose(int button) {
    user_->onDialog(u"MSGSOCACA"_s, [button](DialogDriver& d) { d.press(button); });
  }

  QTemporaryDir dir_;
};

TEST_F(PlanFiles, FileJustUnderTheLimitRoundTripsExactlyAndOneByteMoreIsRefused) {
  const QByteArray data = pattern(33554431);
  const QString path = file(u"planificación anual.pdf"_s, data);
  Screen screen;
  expectUpload(path);
  screen.act();
  user_->verifyDone();
  const auto rows = stored();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(screen.rowId(), rows[0][0].toLongLong()) << "the row id comes from the insert";
  EXPECT_EQ(rows[0].mid(1), (QStringList{u"0001"_s, kTeacherDoc, u"2026"_s, kCourse, u"L201"_s,
                                         u"planificación anual.pdf"_s, md5(data), u"NULL"_s, u"NULL"_s, kTeacherDoc}));
  EXPECT_EQ(screen.fileName(), u"planificación anual.pdf"_s);
  EXPECT_EQ(screen.shown(), u"planificación anual.pdf"_s);

  // The second action on the line offers the choice; download it.
  const QString target = folder(u"descargas"_s);
  user_->onDialog(u"MSGSOCACA"_s, [](DialogDriver& d) {
    EXPECT_EQ(d.control<QLabel>(102)->text(), u"Corresponde a: planificación anual.pdf"_s);
    d.press(4002);
  });
  user_->answerFile(target);
  box(Box::Info, u"El archivo de la Planificación anual ha sido grabado en: \r\n"_s + target, u"Información"_s);
  screen.act();
  user_->verifyDone();
  const QByteArray back = read(target + u"/planificación anual.pdf"_s);
  EXPECT_EQ(back.size(), data.size());
  EXPECT_TRUE(back == data) << "the downloaded file differs from the uploaded one";

  // 33,554,432 bytes: the stop box, and the stored file stays.
  const QString large = file(u"grande.pdf"_s, pattern(33554432, 7));
  choose(4001);
  user_->answerFile(large);
  box(Box::Stop, kTooLarge, u"Atención"_s);
  screen.act();
  user_->verifyDone();
  EXPECT_EQ(stored(), rows);
  EXPECT_EQ(screen.fileName(), u"planificación anual.pdf"_s);
}

TEST_F(PlanFiles, UploadsUpdateTheLinesRowWhicheverFileItAlreadyHolds) {
  // A line whose program is stored shows no plan file: the plan upload goes
  // straight to the chooser and fills the same row.
  const qlonglong id = program(u"programa.doc"_s, "programa");
  Screen screen(id);
  const QString plan = file(u"plan.doc"_s, "plan uno");
  expectUpload(plan);
  screen.act();
  user_->verifyDone();
  auto rows = stored();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(screen.rowId(), id);
  EXPECT_EQ(rows[0].mid(6, 4),
            (QStringList{u"plan.doc"_s, md5("plan uno"), u"programa.doc"_s, md5("programa")}));

  // Overwrite from the choice dialog: still the same row.
  const QString second = file(u"plan dos.doc"_s, "plan dos");
  choose(4001);
  expectUpload(second);
  screen.act();
  user_->verifyDone();
  rows = stored();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].mid(6, 4),
            (QStringList{u"plan dos.doc"_s, md5("plan dos"), u"programa.doc"_s, md5("programa")}));

  // Delete: asked with No as the default; the row stays with the program.
  choose(4003);
  box(Box::NoYes, u"Realmente desea eliminar la Planificación anual: plan dos.doc"_s, u"Atención"_s, Answer::Default);
  screen.act();
  EXPECT_EQ(stored(), rows) << "No deletes nothing";
  choose(4003);
  box(Box::NoYes, u"Realmente desea eliminar la Planificación anual: plan dos.doc"_s, u"Atención"_s, Answer::Yes);
  box(Box::Info, u"El archivo de la Planificación anual ha sido eliminado exitósamente"_s, u"Información"_s);
  screen.act();
  user_->verifyDone();
  rows = stored();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].mid(6, 4), (QStringList{u"NULL"_s, u"NULL"_s, u"programa.doc"_s, md5("programa")}));
  EXPECT_EQ(screen.fileName(), kNoFile);
  EXPECT_EQ(screen.shown(), kNoFile);

  // After the deletion the next action is the upload again, into the same row.
  expectUpload(plan);
  screen.act();
  user_->verifyDone();
  rows = stored();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0].toLongLong(), id);
  EXPECT_EQ(rows[0][6], u"plan.doc"_s);

  // The program mode works on the other pair of columns.
  Screen programs(id, u"programa.doc"_s);
  choose(4001);
  const QString newProgram = file(u"programa 2.doc"_s, "programa dos");
  expectUpload(newProgram, Mode::Programs);
  programs.act(Mode::Programs);
  user_->verifyDone();
  EXPECT_EQ(stored()[0].mid(6, 4),
            (QStringList{u"plan.doc"_s, md5("plan uno"), u"programa 2.doc"_s, md5("programa dos")}));
}

TEST_F(PlanFiles, RefusedFilesAndNamesWriteNothing) {
  Screen screen;
  const QString longName = file(QString(81, u'n') + u".pdf"_s, "x");
  user_->answerFile(longName);
  box(Box::Stop, u"El nombre del archivo no puede superar los 80 caracteres, cámbielo y vuelva a seleccionarlo..."_s,
      u"Atención"_s);
  screen.act();
  user_->answerFile(QString());  // no file chosen: nothing at all
  screen.act();
  user_->verifyDone();
  EXPECT_TRUE(stored().empty());
  EXPECT_EQ(screen.rowId(), 0);
  EXPECT_EQ(screen.fileName(), kNoFile);
}

TEST_F(PlanFiles, FailedSaveShowsNoSuccessAndLeavesTheLinesFields) {
  const QString path = file(u"plan.doc"_s, "plan");
  for (qlonglong id : {qlonglong(0), program(u"programa.doc"_s, "programa")}) {
    SCOPED_TRACE(id == 0 ? "insert" : "update");
    Screen screen(id);
    const auto before = stored();
    user_->answerFile(path);
    user_->onDialog(u"PLANIFICACIONES"_s, [](DialogDriver& d) {
      shell::OSERVER().injectFault(kit::db::Server::Fault::Fail, 1);
      d.press(102);
      EXPECT_TRUE(d.isOpen()) << "the dialog stays for another try or Salir";
      d.press(103);
    });
    box(Box::Stop, shell::saveFailedText(), u"Atención"_s);
    screen.act();
    user_->verifyDone();
    EXPECT_EQ(stored(), before);
    EXPECT_EQ(screen.rowId(), id);
    EXPECT_EQ(screen.fileName(), kNoFile);
    EXPECT_EQ(screen.shown(), kNoFile);
  }
}

// An upload is one statement that writes the same whatever it finds: when
// its connection is lost it is sent again, and the file is stored once.
TEST_F(PlanFiles, EverySaveStatementFailsOrDropsWithoutAHalfWrite) {
  staff::PlanLine line;
  const auto saveCase = [&](const std::string& name, bool existing, std::function<bool()> save,
                            std::function<void()> saved = {}) {
    return testsupport::SaveCase{
        name,
        [this, &line, existing] {
          db().reset();
          accountHolder();
          shell::state().OSERVER = shell::CONNECTTO(db().params());
          ASSERT_TRUE(signin::readStaffRow(kTeacherDoc));
          const qlonglong id = existing ? program(u"programa.doc"_s, "programa") : 0;
          if (existing) db().exec(u"UPDATE planificaciones SET nom_archivo = 'viejo.doc', archivo = 'viejo'"_s);
          line = {id, u"0001"_s, kCourse, u"L201"_s};
        },
        []() -> kit::db::Server& { return shell::OSERVER(); },
        save,
        [this, &line] {
          auto s = stored();
          s.push_back({QString::number(line.rowId)});
          return s;
        },
        shell::saveFailedText(),
        u"Atención"_s,
        saved,
        0,
        bool(saved)};
  };
  // The file stored once, in the line's row.
  const auto holds = [&](const QString& column, const QString& name, const QByteArray& content) {
    return [&, column, name, content] {
      EXPECT_GT(line.rowId, 0);
      EXPECT_EQ(db().rows(u"SELECT sql_rowid, nom_"_s + column + u", "_s + column + u" FROM planificaciones"_s),
                (std::vector<QStringList>{{QString::number(line.rowId), name, QString::fromLatin1(content)}}));
    };
  };
  const std::vector<testsupport::SaveCase> cases = {
      saveCase("new row", false, [&] { return staff::storePlanFile(PlanFile::Plan, line, u"plan.doc"_s, "plan"); },
               holds(u"archivo"_s, u"plan.doc"_s, "plan")),
      saveCase("stored row", true,
               [&] { return staff::storePlanFile(PlanFile::Program, line, u"nuevo.doc"_s, "nuevo"); },
               holds(u"programa"_s, u"nuevo.doc"_s, "nuevo")),
      saveCase("deletion", true, [&] { return staff::deletePlanFile(PlanFile::Plan, line.rowId); }),
  };
  for (const auto& c : cases) testsupport::everyStatementFailsAndDrops(c);
}

TEST_F(PlanFiles, WritesMatchTheSignedInTeachersRowOnly) {
  const qlonglong id = program(u"programa.doc"_s, "programa");
  db().exec(u"UPDATE planificaciones SET codigo = '22222222'"_s);
  const auto before = stored();
  // A line that names another teacher's row: the upload writes the signed-in
  // teacher's own row of the course and subject, the deletion nothing.
  staff::PlanLine line{id, u"0001"_s, kCourse, u"L201"_s};
  ASSERT_TRUE(staff::storePlanFile(PlanFile::Plan, line, u"plan.doc"_s, "plan"));
  EXPECT_NE(line.rowId, id);
  box(Box::Stop, shell::saveFailedText(), u"Atención"_s);
  EXPECT_FALSE(staff::deletePlanFile(PlanFile::Program, id));
  user_->verifyDone();
  const auto rows = stored();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], before[0]) << "the other teacher's row is untouched";
  EXPECT_EQ(rows[1].mid(0, 8), (QStringList{QString::number(line.rowId), u"0001"_s, kTeacherDoc, u"2026"_s, kCourse,
                                            u"L201"_s, u"plan.doc"_s, md5("plan")}));
}

// Two clients of the teacher upload the line's first files, neither having
// seen the other's row: the second finds the first's row and fills it.
TEST_F(PlanFiles, TwoFirstUploadsFromTwoClientsLeaveOneRow) {
  kit::db::Server other;
  other.setErrorHandler(log_.handler());
  ASSERT_TRUE(other.connect(db().params()));
  staff::PlanLine here{0, u"0001"_s, kCourse, u"L201"_s}, there = here;
  ASSERT_TRUE(staff::storePlanFile(shell::OSERVER(), PlanFile::Plan, here, u"plan.doc"_s, "plan"));
  ASSERT_TRUE(staff::storePlanFile(other, PlanFile::Program, there, u"programa.doc"_s, "programa"));
  staff::PlanLine again{0, u"0001"_s, kCourse, u"L201"_s};
  ASSERT_TRUE(staff::storePlanFile(other, PlanFile::Plan, again, u"plan dos.doc"_s, "plan dos"));
  const auto rows = stored();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(here.rowId, rows[0][0].toLongLong());
  EXPECT_EQ(there.rowId, here.rowId);
  EXPECT_EQ(again.rowId, here.rowId);
  EXPECT_EQ(rows[0].mid(6), (QStringList{u"plan dos.doc"_s, md5("plan dos"), u"programa.doc"_s, md5("programa"),
                                         kTeacherDoc}));
  // Another subject, school or year is another row.
  staff::PlanLine subject{0, u"0001"_s, kCourse, u"L202"_s}, school{0, u"0087"_s, kCourse, u"L201"_s};
  ASSERT_TRUE(staff::storePlanFile(other, PlanFile::Plan, subject, u"plan.doc"_s, "plan"));
  ASSERT_TRUE(staff::storePlanFile(other, PlanFile::Plan, school, u"plan.doc"_s, "plan"));
  shell::state().FECHASIS = QDate(2027, 3, 1);
  staff::PlanLine year{here.rowId, u"0001"_s, kCourse, u"L201"_s};
  ASSERT_TRUE(staff::storePlanFile(other, PlanFile::Plan, year, u"plan.doc"_s, "plan"));
  EXPECT_EQ(stored().size(), 4u);
  EXPECT_NE(year.rowId, here.rowId);
  EXPECT_TRUE(log_.empty());
}

TEST_F(PlanFiles, DownloadedNamesStayInsideTheChosenFolder) {
  // Two levels down, so that a name that escaped would land in the test's
  // own folder, never in the shared temporary folder above it.
  const QString target = folder(u"escuela/destino"_s);
  struct Case {
    QString stored;
    QString lands;
  };
  const Case cases[] = {
      {u"../../x"_s, u"x"_s},
      {u"C:\\Docentes\\plan.doc"_s, u"plan.doc"_s},
      {u"  informe.pdf  "_s, u"informe.pdf"_s},
      // Hidden once written: not hidden.
      {u".profile"_s, u"profile"_s},
      // No name left: a neutral one.
      {u"..\\"_s, u"archivo"_s},
      {u".."_s, u"archivo"_s},
      {u"a/."_s, u"archivo"_s},
      {u"   "_s, u"archivo"_s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored.toStdString());
    QString written;
    EXPECT_TRUE(staff::writeDownloadedFile("contenido", c.stored, target, &written));
    EXPECT_EQ(written, target + u'/' + c.lands);
    EXPECT_EQ(read(written), QByteArray("contenido"));
  }
  EXPECT_EQ(QDir(target).entryList(QDir::Files | QDir::Hidden),
            (QStringList{u"archivo"_s, u"informe.pdf"_s, u"plan.doc"_s, u"profile"_s, u"x"_s}));
  EXPECT_FALSE(QFileInfo::exists(dir_.filePath(u"escuela/x"_s)));
  EXPECT_FALSE(QFileInfo::exists(dir_.filePath(u"x"_s)));
}

TEST_F(PlanFiles, FailedDownloadLeavesTheExistingFileWholeAndAGoneRowIsSaid) {
  // An empty stored content cannot be written as a complete file.
  const qlonglong id = program(u"programa.doc"_s, "programa");
  db().exec(u"UPDATE planificaciones SET nom_archivo = '..\\\\plan.doc', archivo = ''"_s);
  const QString target = folder(u"destino"_s);
  file(u"destino/plan.doc"_s, "el que estaba");
  Screen screen(id, u"..\\plan.doc"_s);
  choose(4002);
  user_->answerFile(target);
  box(Box::NoYes, u"El archivo '"_s + target + u"/plan.doc' ya existe, desea reemplazarlo?"_s, u"Atención"_s,
      Answer::Yes);
  box(Box::Stop, u"Error al descargar el archivo de la Planificación anual "_s + target + u"/plan.doc"_s,
      u"Atención"_s);
  screen.act();
  user_->verifyDone();
  EXPECT_EQ(read(target + u"/plan.doc"_s), QByteArray("el que estaba"));
  EXPECT_EQ(QDir(target).entryList(QDir::Files | QDir::Hidden).size(), 1) << "no temporary file is left";

  // The row went away meanwhile: said before any folder is asked for.
  db().exec(u"DELETE FROM planificaciones"_s);
  choose(4002);
  box(Box::Stop, u"El archivo de la Planificación anual ya no se encuentra grabado en la Base de Datos..."_s,
      u"Atención"_s);
  screen.act();
  user_->verifyDone();
}

// A file of the stored name already in the chosen folder is replaced only
// when the teacher says so; "No", the default, leaves it as it was and
// tells of no download.
TEST_F(PlanFiles, DownloadingOverAFileOfTheSameNameAsksFirst) {
  const qlonglong id = program(u"programa anual.doc"_s, "el programa grabado");
  const QString target = folder(u"destino"_s);
  const QString there = target + u"/programa anual.doc"_s;
  file(u"destino/programa anual.doc"_s, "el que estaba");
  const QString question = u"El archivo '"_s + there + u"' ya existe, desea reemplazarlo?"_s;
  Screen screen(id, u"programa anual.doc"_s);
  for (const Answer answer : {Answer::Default, Answer::Escape, Answer::Yes}) {
    SCOPED_TRACE(int(answer));
    choose(4002);
    user_->answerFile(target);
    box(Box::NoYes, question, u"Atención"_s, answer);
    if (answer == Answer::Yes)
      box(Box::Info, u"El archivo de el Programa anual ha sido grabado en: \r\n"_s + target, u"Información"_s);
    screen.act(Mode::Programs);
    user_->verifyDone();
    EXPECT_EQ(read(there), answer == Answer::Yes ? QByteArray("el programa grabado") : QByteArray("el que estaba"));
  }
  EXPECT_EQ(QDir(target).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// Whatever stands at the stored file's name in the chosen folder is
// replaced only when the teacher says so, a link (dangling or not) included,
// and then the link itself is replaced, never written through. The file
// written takes the teacher's umask, or the permissions of the file it replaced.
TEST_F(PlanFiles, DownloadingReplacesWhateverStandsAtTheNameNeverWritingThroughALink) {
  const qlonglong id = program(u"programa.doc"_s, "el programa grabado");
  const QString target = folder(u"destino"_s);
  const QString elsewhere = folder(u"home"_s);
  const QString there = target + u"/programa.doc"_s;
  const testsupport::UserUmask umask(027);
  Screen screen(id, u"programa.doc"_s);
  testsupport::overEveryStanding(there, elsewhere, "el programa grabado", [&](const testsupport::Attempt& a) {
    choose(4002);
    user_->answerFile(target);
    if (a.asks)
      box(Box::NoYes, u"El archivo '"_s + there + u"' ya existe, desea reemplazarlo?"_s, u"Atención"_s, a.answer);
    if (a.written)
      box(Box::Info, u"El archivo de el Programa anual ha sido grabado en: \r\n"_s + target, u"Información"_s);
    else if (a.agreed)
      box(Box::Stop, u"Error al descargar el archivo del Programa anual "_s + there, u"Atención"_s);
    screen.act(Mode::Programs);
    user_->verifyDone();
    // (One written over a file keeps that file's: expectReplaced() checks.)
    if (a.written && a.planted.kind() != testsupport::Standing::File) {
      EXPECT_EQ(testsupport::modeOf(there) & 07777, umask.document());
    }
  });
}

TEST_F(PlanFiles, ChoiceDialogAnswersByButtonAndCancelsOtherwise) {
  const std::pair<int, int> cases[] = {{4001, 1}, {4002, 2}, {4003, 3}, {4004, 0}, {0, 0}};
  for (const auto& [button, answer] : cases) {
    SCOPED_TRACE(button);
    user_->onDialog(u"MSGSOCACA"_s, [button](DialogDriver& d) {
      EXPECT_EQ(d.dialog().windowTitle(), u"Atención"_s);
      EXPECT_EQ(d.control<QLabel>(102)->text(), u"Corresponde a: a.doc"_s);
      if (button) d.press(button);
      else d.closeBox();
    });
    EXPECT_EQ(staff::MSGSOCACA(u"Corresponde a: a.doc"_s), answer);
    user_->verifyDone();
  }
}

}  // namespace
}  // namespace signintest
