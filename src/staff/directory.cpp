/*
 * Shows the read-only staff look-ups as dialogs over rows read from the central server. The
 * directory grid binds its columns to a Directory vector through textColumn, and choosing a row
 * opens INDIVIDUAL. INDIVIDUAL reads one teacher's data and posts in a single four-statement
 * batch, and choosing a post there opens CONSUHORARIO with that post's timetable text. FORMULARIOS
 * maps buttons to the seven form files that FORMU downloads, CONSUEMAILS lists the schools'
 * addresses, and ACERCA fills the about box from settings. The grid callbacks read their vectors
 * by reference, so each vector must live until its dialog's exec() returns.
 */
#include "staff/directory.h"

#include <QDir>
#include <QHash>

#include "gradebook/selector.h"
#include "kit/db/server.h"
#include "kit/gui/cursor.h"
#include "kit/gui/desktop.h"
#include "kit/gui/dialog.h"
#include "kit/gui/fonts.h"
#include "kit/gui/grid.h"
#include "kit/gui/messages.h"
#include "kit/os/settings.h"
#include "shell/inactivity.h"
#include "shell/mainwindow.h"
#include "shell/product.h"
#include "shell/session.h"
#include "shell/state.h"
#include "staff/payslip.h"

namespace staff {
namespace {

using kit::gui::Column;

const QColor kNavy(0, 0, 128);
const QColor kAzure(0, 162, 232);
constexpr Qt::Alignment kCentred = Qt::AlignCenter;

// Reads the named column of the current row as text. The name is a UTF-16 literal so that call
// sites can pass u"..." directly.
QString text(const kit::db::Query& q, const char16_t* column) { return q.value(QString::fromUtf16(column)).toString(); }

QString documentLiteral(const QString& document) {
  // This literal is spliced into three of readTeacherFile's WHERE clauses, so it is built once
  // there.
  return shell::CLIPVALUE2SQL(document.trimmed(), kit::db::SqlType::Text, true, true);
}

// A column of one text of each row; the rows outlive the grid.
template <class Row>
Column textColumn(const std::vector<Row>& rows, QString header, int width, Qt::Alignment align,
                  QString Row::*field, bool fit = false, bool hidden = false) {
  // The text callback captures the vector by reference and reads one field of row r through the
  // member pointer. The caller must keep the vector alive and must not set a grid row count above
  // its size.
  return Column{.header = std::move(header),
                .width = width,
                .align = align,
                .text = [&rows, field](int r) { return rows[size_t(r)].*field; },
                .hidden = hidden,
                .fit = fit};
}

// Navy on white, the current row navy on azure.
void listColours(kit::gui::Grid* grid) {
  grid->setTextColor(kNavy);
  grid->setRowColors(Qt::white, Qt::white);
  grid->setSelectionColors(kNavy, kAzure);
}

void closeOn(kit::gui::Dialog& dialog, int button) {
  // A press closes the dialog only when shell::CLICK() agrees; otherwise the press does nothing.
  dialog.onButton(button, [&dialog] {
    if (shell::CLICK()) dialog.accept();
  });
}

// The order is the button order: form n is entry n-1, on button 111+n, so moving an entry moves it
// to another button.
const QString kForms[] = {
    QStringLiteral("FICHA_DE_PERSONAL.DOC"),
    QStringLiteral("REGIMEN_DE_INCOMPATIBILIDADES.DOC"),
    QStringLiteral("DECLARACION_JURADA_DE_CARGOS.XLS"),
    QStringLiteral("MATERNIDAD.PDF"),
    QStringLiteral("JUSTIFICACION_LICENCIAS_JUNTAS_MEDICAS.PDF"),
    QStringLiteral("DOMICILIO_CARPETAS_MEDICAS.PDF"),
    QStringLiteral("Inf_examenes_virtuales.docx"),
};

}  // namespace

// ---------------------------------------------------------------- directory

Directory readDirectory() {
  Directory rows;
  auto q = shell::OSERVER().query(QStringLiteral(
      "SELECT p.nombre,p.codigo,p.direccion,l.ciudad,p.te,p.celular,p.email FROM personal AS p "
      "LEFT JOIN locali AS l ON l.codigo=p.cod_ciu ORDER BY nombre"));
  // Reserves from the statement's row count so that the loop below does not reallocate.
  rows.reserve(size_t(q->rowCount()));
  for (q->first(); !q->eof(); q->next()) {
    rows.push_back({text(*q, u"nombre"), text(*q, u"codigo"), text(*q, u"direccion"), text(*q, u"ciudad"),
                    text(*q, u"te"), text(*q, u"celular"), text(*q, u"email")});
  }
  return rows;
}

void BASEDOCENTES() {
  Directory rows;
  {
    // The wait cursor lives only while rows are read; the block ends it before the dialog opens.
    kit::gui::WaitCursor wait;
    rows = readDirectory();
  }
  kit::gui::Dialog dialog(QStringLiteral("DOCENTES"));
  kit::gui::Grid* grid = dialog.grid(101);
  // The document number, the phones and the e-mail address show whole, wider
  // than their widths where they need it; the name, the street and the town
  // keep theirs.
  const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
  grid->setColumns(
      {textColumn(rows, QStringLiteral("Apellido y Nombre del Agente"), 250, left, &DirectoryRow::name),
       textColumn(rows, QStringLiteral("Nº de Documento"), 80, kCentred, &DirectoryRow::document, true),
       textColumn(rows, QStringLiteral("Dirección"), 200, left, &DirectoryRow::address),
       textColumn(rows, QStringLiteral("Localidad"), 150, left, &DirectoryRow::town),
       textColumn(rows, QStringLiteral("Teléfono"), 100, kCentred, &DirectoryRow::phone, true),
       textColumn(rows, QStringLiteral("Celular"), 100, kCentred, &DirectoryRow::mobile, true),
       textColumn(rows, QStringLiteral("e-mail"), 200, kCentred, &DirectoryRow::email, true)});
  listColours(grid);
  // The name and the document number stay in view while the other columns scroll.
  grid->setFrozenColumns(2);
  grid->setSortable(true);
  kit::gui::Label* searching = dialog.label(102);
  searching->setFont(kit::gui::font(QStringLiteral("Tahoma"), 12, true));
  searching->setColor(QColor(255, 0, 0));
  // Incremental search is set on column 1, with the red bold label 102 passed to it.
  grid->setIncrementalSearch(1, searching);
  grid->setRowCount(int(rows.size()));
  grid->goTo(0);
  // The range check guards the chosen row. The grid itself is passed so that INDIVIDUAL can give
  // it the focus back.
  grid->onChoose([&](int row) {
    if (row >= 0 && row < int(rows.size())) INDIVIDUAL(*grid, rows[size_t(row)].document);
  });
  closeOn(dialog, 111);
  dialog.exec();
}

// ---------------------------------------------------------------- one teacher

TeacherFile readTeacherFile(const QString& document, int year) {
  TeacherFile file;
  const QString doc = documentLiteral(document);
  // The four results come back in statement order: teacher, levels, the year's timetable rows and
  // posts. The indexes below depend on this order.
  auto results = shell::OSERVER().batch(
      {u"SELECT p.codigo,p.nombre,p.direccion,p.te,p.sexo,p.email,l.ciudad FROM personal AS p "
       u"LEFT JOIN locali AS l ON l.codigo=p.cod_ciu WHERE p.codigo=" +
           doc + u" LIMIT 1",
       QStringLiteral("SELECT colegio,codigo,nomabrevia,nombre FROM niveles"),
       u"SELECT colegio,dia,curso,materia,hora,hora_h FROM hs_profe WHERE c_lectivo=" +
           shell::CLIPVALUE2SQL(year, kit::db::SqlType::Number).trimmed() + u" and codigo=" + doc +
           u" ORDER BY curso,materia,dia",
       u"SELECT c.colegio,c.clave,c.horas,m.nombre FROM cargos AS c LEFT JOIN materias AS m ON "
       u"m.colegio=c.colegio and m.decual=substring(c.clave,1,1) and m.codigo=substring(c.clave,2,3) "
       u"WHERE c.codigo=" +
           doc + u" ORDER BY colegio,mid(clave,8,12),nombre"});
  // If any statement fails, the file returns with ok false and nothing filled, and INDIVIDUAL then
  // opens no dialog.
  for (const auto& r : results) {
    if (!r->ok()) return file;
  }
  kit::db::Query& teacher = *results[0];
  kit::db::Query& levels = *results[1];
  kit::db::Query& hours = *results[2];
  kit::db::Query& posts = *results[3];
  // With no matching teacher row, teacher keeps found false while ok still becomes true.
  if (!teacher.isEmpty()) {
    teacher.first();
    file.teacher = {text(teacher, u"codigo"), text(teacher, u"nombre"), text(teacher, u"direccion"),
                    text(teacher, u"te"),     text(teacher, u"sexo"),   text(teacher, u"email"),
                    text(teacher, u"ciudad"), true};
  }
  // Levels are keyed by "school|level code", both parts trimmed. A miss in the lookup gives an
  // empty pair, so that post's school and level names are empty.
  QHash<QString, std::pair<QString, QString>> levelNames;  // school|level -> short name, name
  for (levels.first(); !levels.eof(); levels.next()) {
    levelNames.insert(text(levels, u"colegio").trimmed() + u'|' + text(levels, u"codigo").trimmed(),
                      {text(levels, u"nomabrevia"), text(levels, u"nombre")});
  }
  QHash<QString, QString> timetables;  // school|course key|subject key -> lines, in course, subject, day order
  for (hours.first(); !hours.eof(); hours.next()) {
    // The key is the trimmed school, the course padded or cut to exactly 12 characters, and the
    // trimmed subject. It must match the key built for each post below, where clave.mid(7, 12) is
    // also 12 characters.
    const QString k = text(hours, u"colegio").trimmed() + u'|' + text(hours, u"curso").leftJustified(12, u' ', true) +
                      u'|' + text(hours, u"materia").trimmed();
    // Rows come ordered by course, subject and day, so each key's lines build up in day order, one
    // "\r\n"-ended line per row.
    timetables[k] += TDIA(hours.value(QStringLiteral("dia")).toInt()) + u", de " + text(hours, u"hora") + u" a " +
                     text(hours, u"hora_h") + u"\r\n";
  }
  for (posts.first(); !posts.eof(); posts.next()) {
    const QString school = text(posts, u"colegio").trimmed();
    // Padding or cutting clave to 19 characters keeps every mid() below in range. Characters 0–3
    // hold the subject key, 7–18 the course and 16 the level code.
    const QString clave = text(posts, u"clave").leftJustified(19, u' ', true);
    const auto level = levelNames.value(school + u'|' + clave.mid(16, 1).trimmed());
    Post p;
    p.schoolName = level.first;
    p.subject = text(posts, u"nombre");
    p.course = gradebook::courseLabel(clave.mid(7, 12));
    p.levelName = level.second;
    // Hours become two characters right-aligned: 5 gives " 5" and 12 gives "12". A three-digit
    // value stays three characters because rightJustified does not truncate here.
    p.hours = QString::number(posts.value(QStringLiteral("horas")).toInt()).rightJustified(2, u' ');
    // A post with no timetable rows for the year gets an empty timetable.
    p.timetable = timetables.value(school + u'|' + clave.mid(7, 12) + u'|' + clave.left(4).trimmed());
    file.posts.push_back(std::move(p));
  }
  // ok is set only once all four results have been read.
  file.ok = true;
  return file;
}

void INDIVIDUAL(kit::gui::Grid& grid, const QString& document) {
  TeacherFile file;
  {
    kit::gui::WaitCursor wait;
    // The year is the year of the system date held in shell::state().
    file = readTeacherFile(document, shell::state().FECHASIS.year());
  }
  if (file.ok) {
    const TeacherData& t = file.teacher;
    kit::gui::Dialog dialog(QStringLiteral("FICHAINDIVIDUAL"));
    dialog.setTitle(u"Docente: " + t.name.trimmed());
    const QFont bold = kit::gui::font(QStringLiteral("Tahoma"), 12, true);
    // Labels 4001 to 4006 and 4011 each get one field of the teacher, all in bold navy.
    for (const auto& [id, value] : {std::pair{4001, t.document}, {4002, t.name}, {4003, t.address}, {4004, t.town},
                                    {4005, t.phone}, {4006, t.sex}, {4011, t.email}}) {
      kit::gui::Label* label = dialog.label(id);
      label->setFont(bold);
      label->setColor(kNavy);
      label->setText(value);
    }
    const Posts& posts = file.posts;
    kit::gui::Grid* list = dialog.grid(999);
    // The course, the level and the hours show whole, wider than their
    // widths where they need it; the school and the subject keep theirs.
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    list->setColumns({textColumn(posts, QStringLiteral("Establecimiento"), 210, left, &Post::schoolName),
                      textColumn(posts, QStringLiteral("Nombre Asignatura"), 200, left, &Post::subject),
                      textColumn(posts, QStringLiteral("Grado/Curso"), 80, kCentred, &Post::course, true),
                      textColumn(posts, QStringLiteral("Nivel"), 70, left, &Post::levelName, true),
                      textColumn(posts, QStringLiteral("Horas"), 60, kCentred, &Post::hours, true),
                      textColumn(posts, QString(), 0, left, &Post::timetable, false, true)});
    list->setSelectionColors(kNavy, kAzure);
    list->setRowCount(int(posts.size()));
    kit::gui::Button* timetable = dialog.button(103);
    // With no posts, the list is hidden and button 103 is disabled. Its handler below is still
    // bound but cannot be pressed.
    if (posts.empty()) {
      list->setVisible(false);
      timetable->setEnabled(false);
    } else {
      list->setFrozenColumns(2);
      list->goTo(0);
      list->onChoose([&](int row) {
        // CONSUHORARIO checks the upper bound itself, so this callback checks only for a negative
        // row.
        if (row >= 0) CONSUHORARIO(posts, row, t.name);
      });
    }
    dialog.onButton(103, [&] {
      if (shell::CLICK() && list->current() >= 0) CONSUHORARIO(posts, list->current(), t.name);
    });
    closeOn(dialog, 102);
    dialog.exec();
  }
  // The focus goes back to the directory grid even when the read failed and no dialog was shown.
  grid.setFocus();
}

void CONSUHORARIO(const Posts& posts, int position, const QString& name) {
  // An out-of-range position opens nothing.
  if (position < 0 || position >= int(posts.size())) return;
  const Post& p = posts[size_t(position)];
  kit::gui::Dialog dialog(QStringLiteral("HORARIO"));
  const QFont courier = kit::gui::font(QStringLiteral("Courier New"), 16);
  dialog.setTitle(u"Docente: " + name);
  dialog.label(4001)->setText(p.schoolName.trimmed() + u" - " + p.subject.trimmed() + u" - " + p.course.trimmed());
  kit::gui::Memo* lines = dialog.memo(4002);
  lines->setFont(courier);
  lines->setReadOnly(true);
  lines->setColors(QColor(0, 0, 94));
  lines->setValue(p.timetable);
  closeOn(dialog, 4003);
  dialog.exec();
}

// ---------------------------------------------------------------- forms

QString formFileName(int form) { return form >= 1 && form <= 7 ? kForms[form - 1] : QString(); }

QString formTarget(const QString& folder, int form) {
  QString f = folder.trimmed();
  // Exactly one separator goes between folder and file: "C:/x" becomes "C:/x/" plus the name,
  // while "C:\x\" keeps its backslash.
  if (!f.endsWith(u'/') && !f.endsWith(u'\\')) f += u'/';
  return f + formFileName(form);
}

void FORMULARIOS() {
  kit::gui::Dialog dialog(QStringLiteral("FORMULARIOS"));
  dialog.setHelpTopic(12);
  for (int form = 1; form <= 7; ++form) {
    // The form number is captured by value, so buttons 112 to 118 open forms 1 to 7.
    dialog.onButton(111 + form, [form] {
      if (shell::CLICK()) FORMU(form);
    });
  }
  closeOn(dialog, 111);
  dialog.exec();
}

void FORMU(int form) {
  const QString name = formFileName(form);
  // A form number outside 1 to 7 has no file name and does nothing.
  if (name.isEmpty()) return;
  const QString folder = kit::gui::chooseFolder(QStringLiteral("Seleccione carpeta donde descargar el Archivo"));
  // A cancelled folder choice gives a blank folder and ends here.
  if (folder.trimmed().isEmpty()) return;
  // A form the teacher filled in and kept under its name is replaced only
  // when the teacher says so.
  const QString target = formTarget(folder, form);
  if (!kit::gui::askToReplace(target)) return;
  // The success message appears only when ACTUALIZA_ARCHIVO reports success.
  if (shell::ACTUALIZA_ARCHIVO(target, name))
    kit::gui::MsgInfo(u"El archivo ha sido descargado exitósamente en " + folder.trimmed());
}

// ---------------------------------------------------------------- school e-mails

QString schoolLevels(bool ini, bool pri, bool med, bool ter) {
  QString levels;
  // Each name carries a space on both sides. ini and med give " Inicial  Medio " with two spaces
  // between, and no levels give an empty string.
  if (ini) levels += QStringLiteral(" Inicial ");
  if (pri) levels += QStringLiteral(" Primario ");
  if (med) levels += QStringLiteral(" Medio ");
  if (ter) levels += QStringLiteral(" Terciario/Superior ");
  return levels;
}

std::vector<SchoolMail> readSchoolMails() {
  std::vector<SchoolMail> rows;
  auto q = shell::OSERVER().query(QStringLiteral("SELECT colegio,ini,pri,med,ter,email FROM parametros ORDER BY colegio"));
  for (q->first(); !q->eof(); q->next()) {
    rows.push_back({text(*q, u"colegio"), text(*q, u"email"),
                    schoolLevels(q->value(QStringLiteral("ini")).toBool(), q->value(QStringLiteral("pri")).toBool(),
                                 q->value(QStringLiteral("med")).toBool(), q->value(QStringLiteral("ter")).toBool())});
  }
  return rows;
}

void CONSUEMAILS() {
  const std::vector<SchoolMail> rows = readSchoolMails();
  kit::gui::Dialog dialog(QStringLiteral("EMAILS"));
  dialog.setHelpTopic(8);
  kit::gui::Grid* grid = dialog.grid(100);
  // The address and the levels show whole; the school's name keeps its width.
  grid->setColumns(
      {textColumn(rows, QStringLiteral("Colegio/Escuela"), 200, Qt::AlignLeft | Qt::AlignVCenter,
                  &SchoolMail::school),
       textColumn(rows, QStringLiteral("Correo Electrónico"), 200, kCentred, &SchoolMail::email, true),
       textColumn(rows, QStringLiteral("Nivel"), 140, kCentred, &SchoolMail::levels, true)});
  grid->setSelectionColors(kNavy, kAzure);
  grid->setFrozenColumns(1);
  grid->setRowCount(int(rows.size()));
  grid->goTo(0);
  closeOn(dialog, 4001);
  dialog.exec();
}

// ---------------------------------------------------------------- about box

QStringList aboutLines() {
  QStringList lines;
  // The four keys fill labels 11 to 14 in this order.
  for (const char16_t* key : {u"about/name", u"about/principals", u"about/address", u"about/town"})
    lines << kit::os::setting(QString::fromUtf16(key)).trimmed();
  return lines;
}

QString toolsLine() { return QStringLiteral("Hecho en C++ con Qt 6, sobre bases de datos MariaDB/MySQL"); }

void ACERCA() {
  kit::gui::Dialog dialog(QStringLiteral("ACERCA"));
  dialog.setHelpTopic(12);
  const QStringList lines = aboutLines();
  // aboutLines always returns exactly four entries, one per key, so lines[i] is in range.
  for (int i = 0; i < 4; ++i) dialog.label(11 + i)->setText(lines[i]);
  dialog.label(16)->setText(toolsLine());
  kit::gui::Label* link = dialog.label(112);
  link->setColor(QColor(0, 0, 255));
  link->onClick([] { shell::mailContact(); });
  closeOn(dialog, 111);
  dialog.exec();
}

}  // namespace staff
