/*
 * Shows the signed-in teacher's notices from schools and saves the teacher's answer and read mark.
 * readNotices builds its statement with noticesSql and turns the rows into a NoticeList with
 * noticesFrom. CONSULNOTICIAS shows that list in a grid whose columns read it by reference.
 * Choosing a row opens EDITANOTICIA, which keeps the conversation and answer in locals and passes
 * them to GRABAMEMO1. GRABAMEMO1 updates the row inside a transaction, reads back the stored
 * conversation and writes it into the list entry, so the grid's redraw shows it.
 */
#include "staff/notices.h"

#include "staff/teacher.h"

#include <QScrollBar>

#include "kit/gui/dialog.h"
#include "kit/gui/fonts.h"
#include "kit/gui/messages.h"
#include "kit/gui/text.h"
#include "shell/inactivity.h"
#include "shell/session.h"
#include "shell/state.h"

namespace staff {
namespace {

using kit::gui::Column;

// CONSULNOTICIAS compares readByTeacher against "SI", so these exact strings matter.
QString yesNo(bool value) { return value ? QStringLiteral("SI") : QStringLiteral("NO"); }

// All mode narrows the school and level columns and adds the two read columns. The conversation
// and row-id columns are always hidden.
std::vector<Column> listColumns(NoticeMode mode, const NoticeList& list) {
  const bool all = mode == NoticeMode::All;
  const Qt::Alignment centred = Qt::AlignCenter;
  std::vector<Column> c;
  c.push_back({.header = QStringLiteral("Colegio/Escuela"), .width = all ? 200 : 350, .text = [&list](int r) {
                 return list[r].school;
               }});
  c.push_back({.header = QStringLiteral("Nivel"),
               .width = all ? 120 : 140,
               .align = all ? centred : Qt::AlignLeft | Qt::AlignVCenter,
               .text = [&list](int r) { return list[r].levels; }});
  c.push_back({.header = QString(), .text = [&list](int r) { return list[r].conversation; }, .hidden = true});
  c.push_back({.header = QString(),
               .text = [&list](int r) { return QString::number(list[r].rowId); },
               .hidden = true});
  if (all) {
    c.push_back({.header = QStringLiteral("Leído?"), .width = 70, .align = centred, .text = [&list](int r) {
                   return list[r].readByTeacher;
                 }});
    c.push_back(
        {.header = QStringLiteral("Leído Establec.?"), .width = 70, .align = centred, .text = [&list](int r) {
           return list[r].readBySchool;
         }});
  }
  return c;
}

}  // namespace

QString signedInTeacher() {
  // The code and name come from the first oQuery row when it is set, and otherwise from the mDOCU
  // and mPROFE fields.
  const auto& row = shell::OMAIN().oQuery[0];
  return row ? row->value(QStringLiteral("codigo")).trimmed() : shell::OMAIN().mDOCU.trimmed();
}

QString signedInName() {
  const auto& row = shell::OMAIN().oQuery[0];
  return row ? row->value(QStringLiteral("nombre")).trimmed() : shell::OMAIN().mPROFE.trimmed();
}

// Each name is quoted and the names are joined by commas: ini with ter gives
// "'Inicial','Terciario/Superior'", and no level gives an empty string.
QString levelsText(bool ini, bool pri, bool med, bool ter) {
  QStringList names;
  if (ini) names << QStringLiteral("'Inicial'");
  if (pri) names << QStringLiteral("'Primario'");
  if (med) names << QStringLiteral("'Medio'");
  if (ter) names << QStringLiteral("'Terciario/Superior'");
  return names.join(u',');
}

// The heading ends in "dijo:\r\n" so that the answer starts on its own line; the date is formatted
// by kit::gui::dateText.
QString answerHeading(const QString& teacher, const QDate& date, const QString& time) {
  return teacher.trimmed() + u" (el día: " + kit::gui::dateText(date) + u", a las: " + time + u") dijo:\r\n";
}

bool isBlankConversation(const QString& conversation) {
  // Only space, tab, CR and LF count as blank, so an empty conversation is blank. This is the same
  // test that the SQL CASE in GRABAMEMO1 performs.
  for (const QChar c : conversation) {
    if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n') return false;
  }
  return true;
}

QString appendAnswer(const QString& conversation, const QString& heading, const QString& answer) {
  // A non-blank conversation gets a blank line before the new heading: "Hola" becomes
  // "Hola\r\n\r\n" followed by the heading and the trimmed answer.
  const QString separator = isBlankConversation(conversation) ? QString() : QStringLiteral("\r\n\r\n");
  return conversation + separator + heading + answer.trimmed();
}

NoticeList readNotices(const QString& teacher, bool unreadOnly) {
  // Without a connection the list is empty, which CARGANOVEDADES reports as having no posts.
  if (!shell::connected()) return {};
  return noticesFrom(*shell::OSERVER().query(noticesSql(teacher, unreadOnly)));
}

QString noticesSql(const QString& teacher, bool unreadOnly) {
  QString sql =
      QStringLiteral(
          "SELECT pm.colegio AS escuela, pa.nivel, pa.observa, pa.leyo_profe, pa.leyo_cole, pa.sql_rowid,"
          " pa.ini, pa.pri, pa.med, pa.ter FROM personal_aviso pa"
          " LEFT JOIN parametros pm ON pm.codigo = pa.colegio WHERE pa.codigo = ") +
      shell::CLIPVALUE2SQL(teacher.trimmed(), kit::db::SqlType::Text);
  // Unread-only keeps rows that the teacher has not marked read; either way the rows come in
  // sql_rowid order.
  if (unreadOnly) sql += QStringLiteral(" AND pa.leyo_profe = 0");
  sql += QStringLiteral(" ORDER BY pa.sql_rowid");
  return sql;
}

NoticeList noticesFrom(kit::db::Query& q) {
  NoticeList list;
  for (q.first(); !q.eof(); q.next()) {
    Notice n;
    n.school = q.value(QStringLiteral("escuela")).toString();
    n.levels = levelsText(q.value(QStringLiteral("ini")).toBool(), q.value(QStringLiteral("pri")).toBool(),
                          q.value(QStringLiteral("med")).toBool(), q.value(QStringLiteral("ter")).toBool());
    n.conversation = q.value(QStringLiteral("observa")).toString();
    // The row id is what GRABAMEMO1's WHERE clause matches on.
    n.rowId = q.value(QStringLiteral("sql_rowid")).toLongLong();
    n.readByTeacher = yesNo(q.value(QStringLiteral("leyo_profe")).toBool());
    n.readBySchool = yesNo(q.value(QStringLiteral("leyo_cole")).toBool());
    list.push_back(std::move(n));
  }
  return list;
}

void CARGANOVEDADES() {
  NoticeList list = readNotices(signedInTeacher(), false);
  // An empty list shows the stop message and opens no dialog.
  if (list.empty()) {
    kit::gui::MsgStop(
        QStringLiteral("Los Datos ingresados, no tienen cargos definidos o cargos activos - "
                       "Verifique...\r\nConsulte con el Establecimiento para que le actualice la "
                       "lista de Cargos."),
        QStringLiteral("Atención"));
    return;
  }
  CONSULNOTICIAS(NoticeMode::All, list);
}

void CONSULNOTICIAS(NoticeMode mode, NoticeList& list) {
  kit::gui::Dialog dialog(QStringLiteral("CONSULNOTICIAS"));
  kit::gui::Grid* grid = dialog.grid(100);
  grid->setColumns(listColumns(mode, list));
  grid->setFrozenColumns(1);
  grid->setSelectionColors(QColor(0, 0, 128), QColor(0, 162, 232));
  grid->setRowCount(int(list.size()));
  grid->goTo(0);
  // In All mode the editor opens with the row's stored read mark; in the other mode it needs
  // CLICK() and opens unmarked. The redraw shows any list fields that the save changed.
  grid->onChoose([&](int row) {
    if (row < 0) return;
    if (mode == NoticeMode::All) {
      EDITANOTICIA(mode, list, row, list[row].readByTeacher == u"SI");
    } else {
      if (!shell::CLICK()) return;
      EDITANOTICIA(mode, list, row, false);
    }
    grid->redraw();
  });
  dialog.onButton(101, [&] {
    if (shell::CLICK()) dialog.accept();
  });
  dialog.exec();
}

void EDITANOTICIA(NoticeMode mode, NoticeList& list, int position, bool read) {
  if (position < 0 || position >= int(list.size())) return;
  kit::gui::Dialog dialog(QStringLiteral("EDITANOTICIA"));
  dialog.setTitle(u"Novedades de: " + list[position].school.trimmed() + u" - Nivel: " +
                  list[position].levels);
  const QColor darkBlue(0, 0, 94);
  kit::gui::Memo* conversationText = dialog.memo(101);
  kit::gui::Memo* answerText = dialog.memo(102);
  kit::gui::CheckBox* readBox = dialog.checkBox(103);
  kit::gui::Button* save = dialog.button(4001);

  // Both locals are passed by reference to GRABAMEMO1, which replaces them only on a successful
  // save.
  QString conversation = list[position].conversation;
  QString answer;
  conversationText->setReadOnly(true);
  conversationText->setColors(darkBlue);
  conversationText->setValue(conversation);
  answerText->setColors(darkBlue);
  readBox->setChecked(read);
  // Save stays disabled until the answer text or the read box changes.
  save->setEnabled(false);

  auto showConversation = [&] {
    conversationText->setValue(conversation);
    // Scrolls to the bottom so that the newest part of the conversation is in view.
    conversationText->verticalScrollBar()->setValue(conversationText->verticalScrollBar()->maximum());
    answerText->setValue(answer);
  };
  answerText->onChange([&] { save->setEnabled(true); });
  readBox->onChange([&] {
    read = readBox->isChecked();
    save->setEnabled(true);
  });
  dialog.onButton(4001, [&] {
    if (!shell::CLICK()) return;
    // The stored conversation keeps Windows line ends, as the school's side writes them.
    answer = answerText->value().replace(u'\n', QStringLiteral("\r\n"));
    read = readBox->isChecked();
    // On failure the locals and the memo are left as they were and Save stays enabled, so the
    // answer can be sent again; the answer field gets the focus either way.
    if (GRABAMEMO1(mode, list, position, conversation, answer, read)) {
      showConversation();
      save->setEnabled(false);
    }
    answerText->setFocus();
  });
  dialog.onButton(4002, [&] {
    if (shell::CLICK()) dialog.accept();
  });
  dialog.onInit([&] {
    // The scroll is applied in onInit, once the dialog is up.
    conversationText->verticalScrollBar()->setValue(conversationText->verticalScrollBar()->maximum());
    answerText->setFocus();
  });
  dialog.exec();
}

bool GRABAMEMO1(NoticeMode mode, NoticeList& list, int position, QString& conversation, QString& answer,
                bool read) {
  // Answering No returns false with nothing written.
  if (!kit::gui::MsgNoYes(QStringLiteral("Realmente desea enviar la respuesta al Establecimiento"),
                          QStringLiteral("Atención")))
    return false;
  // A blank answer leaves observa untouched and only updates the two read flags.
  const bool answered = !answer.trimmed().isEmpty();
  // Matching the teacher as well as the row id means another teacher's row matches nothing, and
  // the read-back below then finds it empty.
  const QString where = u" WHERE sql_rowid = " + shell::CLIPVALUE2SQL(list[position].rowId, kit::db::SqlType::Number) +
                        u" AND codigo = " + shell::CLIPVALUE2SQL(signedInTeacher(), kit::db::SqlType::Text);
  QString stored;
  const bool saved = shell::saveInTransaction([&] {
    // The answer's heading takes the server's date and time, read within
    // the save so that a failed read is the save's one failure.
    QString sql = QStringLiteral("UPDATE personal_aviso SET ");
    if (answered) {
      QString time;
      // A failed date-and-time read makes the transaction's function return false, so the save
      // reports failure.
      if (!shell::CALCULADIAYHORA(&time)) return false;
      const QString addition = answerHeading(signedInName(), shell::state().FECHASIS, time) + answer.trimmed();
      // The answer joins the stored conversation on the server, so that a
      // reply the school wrote after the list was read is kept; the blank
      // test is isBlankConversation()'s.
      sql += u"observa = CONCAT(CASE WHEN TRIM(REPLACE(REPLACE(REPLACE(COALESCE(observa, ''), '\\r', ''), "
             u"'\\n', ''), '\\t', '')) = '' THEN COALESCE(observa, '') ELSE CONCAT(observa, '\\r\\n\\r\\n') END, " +
             shell::CLIPVALUE2SQL(kit::db::memo(addition), kit::db::SqlType::Memo) + u"), ";
    }
    // Every save sets leyo_cole back to 0, whether or not there is an answer.
    sql += u"leyo_profe = " + shell::CLIPVALUE2SQL(read, kit::db::SqlType::Logical) + u", leyo_cole = 0" + where;
    if (!shell::OSERVER().execute(sql)) return false;
    // The notice as it now stands; gone (or not the teacher's) is a failure.
    auto q = shell::OSERVER().query(u"SELECT observa FROM personal_aviso" + where);
    if (!q->ok() || q->isEmpty()) return false;
    q->first();
    stored = q->value(QStringLiteral("observa")).toString();
    return true;
  });
  if (!saved) return false;
  // The conversation takes the server's stored text, which includes any school reply written since
  // the list was read. The answer is cleared only when one was sent.
  conversation = stored;
  if (answered) answer.clear();
  list[position].conversation = conversation;
  // readByTeacher is updated only in All mode, the only mode whose grid shows it.
  if (mode == NoticeMode::All) list[position].readByTeacher = yesNo(read);
  kit::gui::MsgInfo(QStringLiteral("El mensaje fue enviado con éxito"), QStringLiteral("Información"));
  return true;
}

}  // namespace staff
