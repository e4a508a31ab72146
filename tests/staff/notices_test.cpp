// Notices between school and staff: the teacher's list, the levels text, and
// the answer with the read mark written back.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPlainTextEdit>

#include "faults.h"
#include "fixture.h"
#include "kit/gui/grid.h"
#include "kit/gui/text.h"
#include "shell/session.h"
#include "shell/state.h"
#include "signin/account.h"
#include "staff/notices.h"

using namespace Qt::StringLiterals;

namespace signintest {
namespace {

using staff::NoticeMode;

// Text of the information box shown after a successful save.
const QString kSent = u"El mensaje fue enviado con éxito"_s;
// Text of the confirmation question asked before every answer is saved.
const QString kAsk = u"Realmente desea enviar la respuesta al Establecimiento"_s;

// Each test signs in the account holder and loads that person's staff row. The heading it produces
// reads "NÚÑEZ, JOSÉ". SetUp also gives school 0001 a parametros row, so the school has a name.
class Notices : public SignInTest {
 protected:
  void SetUp() override {
    SignInTest::SetUp();
    accountHolder();
    // Loads staff row 11111111, whose name goes into every answer heading.
    ASSERT_TRUE(signin::readStaffRow(u"11111111"_s));
    server().execute(u"INSERT INTO parametros (codigo, colegio) VALUES ('0001', 'ESCUELA NORMAL')"_s);
  }
  // Inserts a notice for a teacher and returns its row id. Levels are the indexes 0 to 3 for ini,
  // pri, med and ter; for example, {0, 1} sets ini and pri. The school read mark always starts
  // set.
  qlonglong notice(const QString& school, const QString& conversation, bool read,
                   std::initializer_list<int> levels, const QString& teacherDocument = u"11111111"_s) {
    QVariantList flags{false, false, false, false};
    for (int l : levels) flags[l] = true;
    EXPECT_TRUE(server().insert(
        u"personal_aviso"_s,
        {u"codigo"_s, u"colegio"_s, u"observa"_s, u"leyo_profe"_s, u"leyo_cole"_s, u"ini"_s, u"pri"_s,
         u"med"_s, u"ter"_s},
        {teacherDocument, school, conversation, read, true, flags[0], flags[1], flags[2], flags[3]}));
    return qlonglong(server().lastInsertId());
  }
  // Reads one notice back as text: the conversation (NULL shown as the word NULL), the teacher
  // read mark and the school read mark. Indexing [0] assumes the row still exists.
  QStringList row(qlonglong id) {
    return db().rows(
        u"SELECT COALESCE(observa, 'NULL'), leyo_profe, leyo_cole FROM personal_aviso WHERE sql_rowid = "_s +
        QString::number(id))[0];
  }
  // Formats the server's date as dd-mm-yyyy, the form the heading uses. Tests compare against the
  // server clock, not the local one.
  QString serverDate() { return db().text(u"SELECT DATE_FORMAT(CURDATE(), '%d-%m-%Y')"_s); }
};

// These pure helpers need no fixture, so this is a plain TEST.
TEST(NoticeTexts, LevelsAreQuotedInTheirOrderAndEachNoticeKeepsItsOwn) {
  // No level gives an empty string. Otherwise the names are quoted and comma-joined in a fixed
  // order, whatever the call order.
  EXPECT_EQ(staff::levelsText(false, false, false, false), QString());
  EXPECT_EQ(staff::levelsText(true, true, false, false), u"'Inicial','Primario'"_s);
  EXPECT_EQ(staff::levelsText(false, true, true, false), u"'Primario','Medio'"_s);
  EXPECT_EQ(staff::levelsText(true, true, true, true),
            u"'Inicial','Primario','Medio','Terciario/Superior'"_s);
  // The heading trims the name, writes the date as dd-MM-yyyy and ends with CR LF.
  const QString heading = staff::answerHeading(u" NÚÑEZ, JOSÉ "_s, QDate(2025, 3, 7), u"09:05:01"_s);
  EXPECT_EQ(heading, u"NÚÑEZ, JOSÉ (el día: 07-03-2025, a las: 09:05:01) dijo:\r\n"_s);
  // appendAnswer trims the answer. A blank conversation is kept as is with the heading appended
  // directly; any other conversation gets two CR LFs before the heading.
  EXPECT_EQ(staff::appendAnswer(u"  "_s, heading, u" Recibido "_s), u"  "_s + heading + u"Recibido"_s)
      << "a blank conversation gets no separating lines";
  EXPECT_EQ(staff::appendAnswer(u"Hola"_s, heading, u"Recibido"_s),
            u"Hola\r\n\r\n"_s + heading + u"Recibido"_s);
}

// Checks the teacher's notice list: school names, level texts, read marks and the unread-only
// filter.
TEST_F(Notices, ListReadsEachNoticeWithItsSchoolAndLevels) {
  notice(u"0001"_s, u"Uno"_s, false, {2});
  // School 0009 has no parametros row.
  notice(u"0009"_s, u"Sin escuela"_s, true, {0, 1});
  // A notice for another teacher must not appear in this teacher's list.
  notice(u"0001"_s, u"De otro"_s, false, {3}, u"22222222"_s);
  shell::OSERVER().resetStatementCount();
  const staff::NoticeList all = staff::readNotices(u"11111111"_s, false);
  // The whole list, school names included, comes from one statement.
  EXPECT_EQ(shell::OSERVER().statementCount(), 1u);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].school, u"ESCUELA NORMAL"_s);
  EXPECT_EQ(all[0].levels, u"'Medio'"_s);
  EXPECT_EQ(all[0].conversation, u"Uno"_s);
  // Read marks appear as the texts SI and NO.
  EXPECT_EQ(all[0].readByTeacher, u"NO"_s);
  EXPECT_EQ(all[0].readBySchool, u"SI"_s);
  EXPECT_EQ(all[1].school, QString()) << "a school without parametros row lists a blank name";
  EXPECT_EQ(all[1].levels, u"'Inicial','Primario'"_s);
  EXPECT_EQ(all[1].readByTeacher, u"SI"_s);
  // With the unread-only flag set, only notices the teacher has not read are listed; the row id
  // ties the entry back to the full list.
  const staff::NoticeList unread = staff::readNotices(u"11111111"_s, true);
  ASSERT_EQ(unread.size(), 1u);
  EXPECT_EQ(unread[0].rowId, all[0].rowId);
}

// Checks how an answer is appended under its heading and how the read marks are written back.
TEST_F(Notices, AnswerIsAppendedUnderItsHeadingAndMarksTheNotice) {
  const qlonglong blank = notice(u"0001"_s, QString(), false, {1});
  const qlonglong talk = notice(u"0001"_s, u"Traer la planilla"_s, false, {1});
  staff::NoticeList list = staff::readNotices(u"11111111"_s, false);
  ASSERT_EQ(list.size(), 2u);

  // Saying no writes nothing.
  box(Box::NoYes, kAsk, u"Atención"_s, Answer::Default);
  QString conversation = list[1].conversation, answer = u"Listo"_s;
  // The last argument is the teacher's read mark to store. This save with true leaves leyo_profe
  // 1, and the one with false below leaves it 0. Every save that runs also clears the school's
  // mark.
  EXPECT_FALSE(staff::GRABAMEMO1(NoticeMode::All, list, 1, conversation, answer, true));
  // The refused save left the row just as it was inserted.
  EXPECT_EQ(row(talk), (QStringList{u"Traer la planilla"_s, u"0"_s, u"1"_s}));

  box(Box::NoYes, kAsk, u"Atención"_s, Answer::Yes);
  box(Box::Info, kSent, u"Información"_s);
  EXPECT_TRUE(staff::GRABAMEMO1(NoticeMode::All, list, 1, conversation, answer, true));
  // Only the date part of the heading is predictable, so the time is skipped by checking the start
  // and the end separately.
  const QString heading = u"NÚÑEZ, JOSÉ (el día: "_s + serverDate() + u", a las: "_s;
  EXPECT_TRUE(conversation.startsWith(u"Traer la planilla\r\n\r\n"_s + heading)) << conversation;
  EXPECT_TRUE(conversation.endsWith(u") dijo:\r\nListo"_s)) << conversation;
  // On success the answer is cleared, and the list entry takes the new conversation and the SI
  // mark.
  EXPECT_TRUE(answer.isEmpty());
  EXPECT_EQ(row(talk), (QStringList{conversation, u"1"_s, u"0"_s}));
  EXPECT_EQ(list[1].conversation, conversation);
  EXPECT_EQ(list[1].readByTeacher, u"SI"_s);

  // An empty answer writes only the marks, and is still a success.
  box(Box::NoYes, kAsk, u"Atención"_s, Answer::Yes);
  box(Box::Info, kSent, u"Información"_s);
  QString blankConversation = list[0].conversation, noAnswer = u"   "_s;
  // A blank answer stores only the marks: the column stays NULL and the local conversation stays
  // empty.
  EXPECT_TRUE(staff::GRABAMEMO1(NoticeMode::All, list, 0, blankConversation, noAnswer, false));
  EXPECT_EQ(row(blank), (QStringList{u"NULL"_s, u"0"_s, u"0"_s}));
  EXPECT_TRUE(blankConversation.isEmpty());
}

// A failed write must leave everything as it was and must not count as a success.
TEST_F(Notices, FailedWriteIsNoSuccessAndKeepsTheAnswer) {
  notice(u"0001"_s, u"Traer la planilla"_s, false, {1});
  staff::NoticeList list = staff::readNotices(u"11111111"_s, false);
  QString conversation = list[0].conversation, answer = u"Listo"_s;
  box(Box::NoYes, kAsk, u"Atención"_s, Answer::Yes);
  box(Box::Stop, shell::saveFailedText(), u"Atención"_s);
  // BEGIN, the server clock, then the write.
  shell::OSERVER().injectFault(kit::db::Server::Fault::Fail, 3);
  EXPECT_FALSE(staff::GRABAMEMO1(NoticeMode::All, list, 0, conversation, answer, true));
  // On failure the conversation, the typed answer, the list entry and the row all stay as they
  // were.
  EXPECT_EQ(conversation, u"Traer la planilla"_s);
  EXPECT_EQ(answer, u"Listo"_s);
  EXPECT_EQ(list[0].conversation, u"Traer la planilla"_s);
  EXPECT_EQ(list[0].readByTeacher, u"NO"_s);
  EXPECT_EQ(row(list[0].rowId), (QStringList{u"Traer la planilla"_s, u"0"_s, u"1"_s}));
}

// The save must keep a school reply that was written to the notice after the list was read.
TEST_F(Notices, SchoolReplyWrittenAfterTheListIsKept) {
  const qlonglong id = notice(u"0001"_s, u"Traer la planilla"_s, false, {1});
  staff::NoticeList list = staff::readNotices(u"11111111"_s, false);
  // The school answers while the teacher writes.
  db().exec(u"UPDATE personal_aviso SET observa = CONCAT(observa, '\\r\\nESCUELA: ¿y la firma?') WHERE sql_rowid = "_s +
            QString::number(id));
  QString conversation = list[0].conversation, answer = u"Línea 1\r\nLínea 2"_s;
  box(Box::NoYes, kAsk, u"Atención"_s, Answer::Yes);
  box(Box::Info, kSent, u"Información"_s);
  // The saved text starts with the school's reply, which the local copy lacked. The append is
  // therefore built on the text stored at save time, not on the list's copy.
  EXPECT_TRUE(staff::GRABAMEMO1(NoticeMode::All, list, 0, conversation, answer, false));
  EXPECT_TRUE(conversation.startsWith(u"Traer la planilla\r\nESCUELA: ¿y la firma?\r\n\r\nNÚÑEZ, JOSÉ (el día: "_s))
      << conversation;
  // The CR LF line ends inside a multi-line answer are stored unchanged.
  EXPECT_TRUE(conversation.endsWith(u") dijo:\r\nLínea 1\r\nLínea 2"_s)) << "CR LF kept";
  EXPECT_EQ(row(id)[0], conversation);
  EXPECT_EQ(list[0].conversation, conversation);
}

// A stored conversation that is blank takes the first answer without a separator.
TEST_F(Notices, FirstAnswerToABlankConversationHasNoSeparator) {
  // The blank forms tried here are null, spaces, CR LFs only and mixed whitespace.
  for (const QString& stored : {QString(), u"   "_s, u"\r\n\r\n"_s, u" \t\r\n"_s}) {
    SCOPED_TRACE(stored.toStdString());
    EXPECT_TRUE(staff::isBlankConversation(stored));
    const qlonglong id = notice(u"0001"_s, stored, false, {1});
    // Stored exactly (the kit's insert would make a blank text NULL).
    db().exec(u"UPDATE personal_aviso SET observa = "_s +
              (stored.isNull() ? u"NULL"_s : kit::db::sqlLiteral(kit::db::memo(stored), kit::db::SqlType::Memo)) +
              u" WHERE sql_rowid = "_s + QString::number(id));
    staff::NoticeList list = staff::readNotices(u"11111111"_s, false);
    // The notice just added is expected last in the list; the ASSERT guards that assumption.
    const int at = int(list.size()) - 1;
    ASSERT_EQ(list[at].rowId, id);
    QString conversation = list[at].conversation, answer = u"Recibido"_s;
    box(Box::NoYes, kAsk, u"Atención"_s, Answer::Yes);
    box(Box::Info, kSent, u"Información"_s);
    EXPECT_TRUE(staff::GRABAMEMO1(NoticeMode::All, list, at, conversation, answer, true));
    // The stored blank text is kept exactly, with the heading following it directly and no CR LF
    // pair in between.
    EXPECT_TRUE(conversation.startsWith(stored + u"NÚÑEZ, JOSÉ (el día: "_s)) << conversation;
    EXPECT_EQ(row(id)[0], conversation);
  }
  EXPECT_FALSE(staff::isBlankConversation(u" x "_s));
}

// A save aimed at a notice that is gone, or not the teacher's own, must fail and change nothing.
TEST_F(Notices, RemovedNoticeIsNoSuccess) {
  const qlonglong id = notice(u"0001"_s, u"Traer la planilla"_s, false, {1});
  staff::NoticeList list = staff::readNotices(u"11111111"_s, false);
  db().exec(u"DELETE FROM personal_aviso WHERE sql_rowid = "_s + QString::number(id));
  // Both a typed answer and an empty one fail the same way once the row is gone; nothing local
  // changes.
  for (const QString& typed : {u"Listo"_s, QString()}) {
    QString conversation = list[0].conversation, answer = typed;
    box(Box::NoYes, kAsk, u"Atención"_s, Answer::Yes);
    box(Box::Stop, shell::saveFailedText(), u"Atención"_s);
    EXPECT_FALSE(staff::GRABAMEMO1(NoticeMode::All, list, 0, conversation, answer, true));
    EXPECT_EQ(answer, typed);
    EXPECT_EQ(conversation, u"Traer la planilla"_s);
    EXPECT_EQ(list[0].readByTeacher, u"NO"_s);
  }
  // Another teacher's notice with that row id is not touched either.
  const qlonglong other = notice(u"0001"_s, u"Ajeno"_s, false, {1}, u"22222222"_s);
  // Pointing the entry at another teacher's row id must also fail, and that row keeps its text and
  // marks.
  list[0].rowId = other;
  QString conversation, answer = u"Listo"_s;
  box(Box::NoYes, kAsk, u"Atención"_s, Answer::Yes);
  box(Box::Stop, shell::saveFailedText(), u"Atención"_s);
  EXPECT_FALSE(staff::GRABAMEMO1(NoticeMode::All, list, 0, conversation, answer, true));
  EXPECT_EQ(row(other), (QStringList{u"Ajeno"_s, u"0"_s, u"1"_s}));
}

// Checks that a failed or dropped statement anywhere in the save leaves everything unchanged, and
// that later saves still work.
TEST_F(Notices, EveryStatementOfTheSaveFailedOrDropped) {
  const qlonglong id = notice(u"0001"_s, u"Traer la planilla"_s, false, {1});
  staff::NoticeList list = staff::readNotices(u"11111111"_s, false);
  const QStringList before = row(id);
  // BEGIN, the server clock, the UPDATE, the read-back and COMMIT.
  constexpr quint64 kStatements = 5;
  // Each fault kind is tried at each of the five statement positions. Every case must end in the
  // save's single stop box with nothing changed.
  for (auto fault : {kit::db::Server::Fault::Fail, kit::db::Server::Fault::Drop}) {
    for (quint64 n = 1; n <= kStatements; ++n) {
      // fault * 10 + n tags each case with both the fault kind and the position.
      SCOPED_TRACE(int(fault) * 10 + int(n));
      QString conversation = list[0].conversation, answer = u"Listo"_s;
      box(Box::NoYes, kAsk, u"Atención"_s, Answer::Yes);
      box(Box::Stop, shell::saveFailedText(), u"Atención"_s);
      shell::OSERVER().injectFault(fault, n);
      // The connection's own box would be one more, unexpected.
      EXPECT_FALSE(staff::GRABAMEMO1(NoticeMode::All, list, 0, conversation, answer, true));
      // Disarming before verifyDone keeps a leftover fault from reaching the next statement.
      shell::OSERVER().injectFault(kit::db::Server::Fault::None, 0);
      user_->verifyDone();
      EXPECT_EQ(answer, u"Listo"_s);
      EXPECT_EQ(conversation, u"Traer la planilla"_s);
      EXPECT_EQ(row(id), before);
    }
  }
  // And the same save goes through afterwards in exactly those statements.
  QString conversation = list[0].conversation, answer = u"Listo"_s;
  box(Box::NoYes, kAsk, u"Atención"_s, Answer::Yes);
  box(Box::Info, kSent, u"Información"_s);
  // A clean save must take exactly kStatements statements, which confirms the positions the loop
  // above covered.
  shell::OSERVER().resetStatementCount();
  // The exchange count before the save lets the next loop visit each exchange the save used.
  const quint64 round = shell::OSERVER().exchangeCount();
  EXPECT_TRUE(staff::GRABAMEMO1(NoticeMode::All, list, 0, conversation, answer, true));
  EXPECT_EQ(shell::OSERVER().statementCount(), kStatements);
  // The server ends the session between two of its exchanges: the save's
  // transaction, begun at the first, goes with it, and the save fails so.
  testsupport::forEachSessionEnd(shell::OSERVER().exchangeCount() - round, [&](quint64 k) {
    const QStringList stored = row(id);
    QString conversation = list[0].conversation, answer = u"Otra vez"_s;
    box(Box::NoYes, kAsk, u"Atención"_s, Answer::Yes);
    box(Box::Stop, shell::saveFailedText(), u"Atención"_s);
    shell::OSERVER().injectFault(kit::db::Server::Fault::SessionEnded, k + 1);
    EXPECT_FALSE(staff::GRABAMEMO1(NoticeMode::All, list, 0, conversation, answer, true));
    shell::OSERVER().injectFault(kit::db::Server::Fault::None, 0);
    user_->verifyDone();
    EXPECT_EQ(answer, u"Otra vez"_s);
    EXPECT_EQ(row(id), stored);
    testsupport::expectIdleSession(shell::OSERVER());
  });
  // After the ended sessions, an ordinary save must go through again.
  answer = u"Listo"_s;
  box(Box::NoYes, kAsk, u"Atención"_s, Answer::Yes);
  box(Box::Info, kSent, u"Información"_s);
  EXPECT_TRUE(staff::GRABAMEMO1(NoticeMode::All, list, 0, conversation, answer, true)) << "the next save";
  // Two and three losses in a row at the commit: the answer stored and told sent when
  // the commit had run, the save's one message and nothing stored when it
  // had not. The save after each fills the caches of the session the
  // losses left.
  testsupport::forEachLossesInARow(kStatements, [&](const testsupport::LossesInARow& losses) {
    const QStringList stored = row(id);
    QString conversation = list[0].conversation, answer = u"Dos veces"_s;
    box(Box::NoYes, kAsk, u"Atención"_s, Answer::Yes);
    if (losses.committed()) box(Box::Info, kSent, u"Información"_s);
    else box(Box::Stop, shell::saveFailedText(), u"Atención"_s);
    losses.arm(shell::OSERVER());
    EXPECT_EQ(staff::GRABAMEMO1(NoticeMode::All, list, 0, conversation, answer, true), losses.committed());
    // came records whether the armed fault was used up before disarming, and it is handed back to
    // the helper.
    const bool came = !shell::OSERVER().faultArmed();
    shell::OSERVER().injectFault(kit::db::Server::Fault::None, 0);
    user_->verifyDone();
    if (!losses.committed()) {
      EXPECT_EQ(answer, u"Dos veces"_s);
      EXPECT_EQ(row(id), stored);
    } else {
      EXPECT_NE(row(id), stored);
    }
    testsupport::expectIdleSession(shell::OSERVER());
    // The follow-up save must succeed on whatever session the losses left.
    QString again = list[0].conversation, next = u"Listo"_s;
    box(Box::NoYes, kAsk, u"Atención"_s, Answer::Yes);
    box(Box::Info, kSent, u"Información"_s);
    EXPECT_TRUE(staff::GRABAMEMO1(NoticeMode::All, list, 0, again, next, true)) << "the next save";
    return came;
  });
}

// Checks the full notice list and saving an answer from the notice dialog.
TEST_F(Notices, FullListShowsTheReadMarksAndTheNoticeSavesFromItsDialog) {
  // Without notices there is nothing to list.
  box(Box::Stop,
      u"Los Datos ingresados, no tienen cargos definidos o cargos activos - Verifique...\r\nConsulte con el "
      u"Establecimiento para que le actualice la lista de Cargos."_s,
      u"Atención"_s);
  staff::CARGANOVEDADES();

  // The notice starts read by the teacher, for levels Inicial and Primario, and those levels
  // appear in the editor title.
  const qlonglong id = notice(u"0001"_s, u"Traer la planilla"_s, true, {0, 1});
  // Handlers are matched to dialogs by name. EDITANOTICIA's script can therefore be queued before
  // the list that opens it on Enter.
  user_->onDialog(u"EDITANOTICIA"_s, [&](DialogDriver& e) {
    EXPECT_EQ(e.dialog().windowTitle(), u"Novedades de: ESCUELA NORMAL - Nivel: 'Inicial','Primario'"_s);
    EXPECT_TRUE(e.control<QCheckBox>(103)->isChecked()) << "mode 1 starts from the read mark";
    EXPECT_TRUE(e.control<QPlainTextEdit>(101)->isReadOnly());
    // Save stays disabled until an answer is typed, and it becomes disabled again after a
    // successful save.
    EXPECT_FALSE(enabled(e, 4001)) << "nothing to save yet";
    e.type(102, u"Entregada"_s);
    EXPECT_TRUE(enabled(e, 4001));
    // Unchecking the read box saves the teacher's mark as false.
    e.check(103, false);
    box(Box::NoYes, kAsk, u"Atención"_s, Answer::Yes);
    box(Box::Info, kSent, u"Información"_s);
    e.press(4001);
    EXPECT_FALSE(enabled(e, 4001));
    EXPECT_TRUE(e.control<QPlainTextEdit>(102)->toPlainText().isEmpty());
    // The stored CR LF before the answer shows as "\n" in the text box.
    EXPECT_TRUE(e.control<QPlainTextEdit>(101)->toPlainText().endsWith(u"dijo:\nEntregada"_s))
        << e.control<QPlainTextEdit>(101)->toPlainText().toStdString();
    e.press(4002);
  });
  user_->onDialog(u"CONSULNOTICIAS"_s, [&](DialogDriver& n) {
    auto* grid = n.control<kit::gui::Grid>(100);
    ASSERT_EQ(grid->columnCount(), 6);
    EXPECT_EQ(grid->selectionBackground(), QColor(0, 162, 232)) << "azure of the system's screens";
    EXPECT_EQ(grid->column(5).header, u"Leído?"_s);
    EXPECT_EQ(grid->column(6).header, u"Leído Establec.?"_s);
    EXPECT_EQ(grid->cellText(0, 5), u"SI"_s);
    EXPECT_EQ(grid->cellText(0, 6), u"SI"_s);
    grid->setFocus();
    n.key(Qt::Key_Return);
    // After the editor closes, the grid shows the mark just saved without reopening the list.
    EXPECT_EQ(grid->cellText(0, 5), u"NO"_s) << "the grid shows the mark just saved";
    n.press(101);
  });
  staff::CARGANOVEDADES();
  const QStringList saved = row(id);
  // Both marks are now 0: the teacher's because the box was unchecked, and the school's because
  // every save clears it.
  EXPECT_EQ(saved[1] + saved[2], u"00"_s);
}

}  // namespace
}  // namespace signintest
