/*
 * Lets the signed-in teacher pick one of the schools that issued them slips, lists that school's
 * slips in a grid and reprints the chosen one. SUELDOS builds the dialog, and its reload uses
 * RECARGARECIBO to read the school's levels, subjects, conditions and slip headers into one
 * SchoolSlips. The grid's cells and the print button both read that SchoolSlips. IMP_SUELDOS asks
 * for confirmation, has readSlip fetch the slip's lines, the teacher and the school's parameters,
 * loads the logo file and hands everything to printSlip. Each read is a single batch exchange,
 * with codes quoted through text().
 */
#include "staff/payslips.h"

#include <QFile>
#include <QFileInfo>

#include "kit/gui/cursor.h"
#include "kit/gui/dialog.h"
#include "kit/gui/fonts.h"
#include "kit/gui/messages.h"
#include "shell/inactivity.h"
#include "shell/product.h"
#include "shell/session.h"
#include "shell/state.h"
#include "staff/teacher.h"

namespace staff {
namespace {

// Quotes a value as SQL text; every teacher and school code placed in the queries below goes
// through it.
QString text(const QString& value) { return shell::CLIPVALUE2SQL(value, kit::db::SqlType::Text); }

// Groups a document number as "xx.xxx.xxx": "12345678" becomes "12.345.678". A shorter number is
// padded with spaces at its end first, and characters past the eighth are dropped.
QString documentText(const QString& document) {
  const QString d = document.leftJustified(8);
  return d.left(2) + u'.' + d.mid(2, 3) + u'.' + d.mid(5, 3);
}

}  // namespace

// One entry per school that has slips for the teacher, ordered by school code; the left join keeps
// schools that have no parameters row.
std::vector<SlipSchool> slipSchools(const QString& teacher) {
  std::vector<SlipSchool> schools;
  auto q = shell::OSERVER().query(
      QStringLiteral("SELECT DISTINCT(e.colegio) AS cod, p.colegio FROM e_sueldo AS e"
                     " LEFT JOIN parametros AS p ON p.codigo = e.colegio WHERE e.codigo = ") +
      text(teacher) + QStringLiteral(" ORDER BY e.colegio"));
  for (q->first(); !q->eof(); q->next()) {
    schools.push_back({q->value(QStringLiteral("cod")).toString(), q->value(QStringLiteral("colegio")).trimmed()});
  }
  return schools;
}

SchoolSlips RECARGARECIBO(const QString& school, const QString& teacher) {
  SchoolSlips s;
  s.school = school;
  // The school's levels, subjects, the conditions and the slips, in one exchange.
  auto read = shell::OSERVER().batch(
      {u"SELECT nombre, codigo, cuit, direcole, nomabrevia FROM niveles WHERE colegio = " + text(school) +
           u" ORDER BY codigo",
       u"SELECT decual, codigo, nombre FROM materias WHERE colegio = " + text(school) + u" ORDER BY decual, codigo",
       QStringLiteral("SELECT codigo, nombre FROM condicio ORDER BY codigo"),
       u"SELECT numero, mes, ano, clave, neto, fec_liq, horas, denoca FROM e_sueldo WHERE colegio = " + text(school) +
           u" AND codigo = " + text(teacher) + u" ORDER BY numero"});
  // The results come back in the order the statements were sent.
  const std::unique_ptr<kit::db::Query>& levels = read[0];
  const std::unique_ptr<kit::db::Query>& subjects = read[1];
  const std::unique_ptr<kit::db::Query>& conditions = read[2];
  const std::unique_ptr<kit::db::Query>& slips = read[3];
  for (levels->first(); !levels->eof(); levels->next()) {
    s.levels.insert(levels->value(QStringLiteral("codigo")).trimmed(),
                    {levels->value(QStringLiteral("nombre")).toString(), levels->value(QStringLiteral("cuit")).trimmed(),
                     levels->value(QStringLiteral("direcole")).toString(),
                     levels->value(QStringLiteral("nomabrevia")).toString()});
  }
  for (subjects->first(); !subjects->eof(); subjects->next()) {
    // Subjects are keyed by decual and codigo joined untrimmed, which is the key postName looks
    // up.
    s.subjects.insert(subjects->value(QStringLiteral("decual")).toString() + subjects->value(QStringLiteral("codigo")).toString(),
                      subjects->value(QStringLiteral("nombre")).toString());
  }
  for (conditions->first(); !conditions->eof(); conditions->next()) {
    s.conditions.insert(conditions->value(QStringLiteral("codigo")).trimmed(), conditions->value(QStringLiteral("nombre")).trimmed());
  }
  // Both lookups hold s by reference; postName calls them only inside the loop below, while s is
  // alive.
  const auto subject = [&s](const QString& key) { return s.subjects.value(key); };
  const auto level = [&s](const QString& code) { return s.levels.value(code).name; };
  for (slips->first(); !slips->eof(); slips->next()) {
    SlipHeader h;
    h.number = slips->value(QStringLiteral("numero")).toLongLong();
    h.month = slips->value(QStringLiteral("mes")).toInt();
    h.year = slips->value(QStringLiteral("ano")).toInt();
    h.clave = slips->value(QStringLiteral("clave")).toString();
    h.denomination = slips->value(QStringLiteral("denoca")).trimmed();
    h.settlement = slips->value(QStringLiteral("fec_liq")).toDate();
    h.hours = slips->value(QStringLiteral("horas")).toString();
    // A net that is not a number is listed as 0.
    h.net = parseCents(slips->value(QStringLiteral("neto")).toString()).value_or(0);
    h.post = postName(h.clave, subject, level);
    s.slips.push_back(std::move(h));
  }
  return s;
}

std::optional<PrintableSlip> readSlip(const SchoolSlips& school, const QString& teacher, const SlipHeader& slip) {
  // The slip's lines, the teacher and the school, in one exchange.
  auto read = shell::OSERVER().batch(
      {u"SELECT codsuel.codigo, codsuel.nombre, c_sueldo.imp1, c_sueldo.imp2, c_sueldo.imp3 FROM c_sueldo"
       u" LEFT JOIN codsuel ON codsuel.codigo = c_sueldo.codsuel WHERE c_sueldo.colegio = " +
           text(school.school) + u" AND c_sueldo.numero = " +
           shell::CLIPVALUE2SQL(slip.number, kit::db::SqlType::Number) +
           u" ORDER BY codsuel.tipo, codsuel.remune DESC, posicion",
       u"SELECT nombre, cuil, antiguedad FROM personal WHERE codigo = " + text(teacher) + u" LIMIT 1",
       u"SELECT colegio, direccion, cuit, firma, detalle_firma FROM parametros WHERE codigo = " + text(school.school) +
           u" LIMIT 1"});
  const std::unique_ptr<kit::db::Query>& lines = read[0];
  const std::unique_ptr<kit::db::Query>& person = read[1];
  const std::unique_ptr<kit::db::Query>& params = read[2];
  // If any statement fails, the whole slip is dropped and the caller prints nothing.
  if (!lines->ok() || !person->ok() || !params->ok()) return std::nullopt;

  PrintableSlip p;
  SlipData& d = p.data;
  d.school = school.school;
  for (lines->first(); !lines->eof(); lines->next()) {
    SlipLine l;
    l.code = lines->value(QStringLiteral("codigo")).trimmed();
    l.name = lines->value(QStringLiteral("nombre")).trimmed();
    int i = 0;
    for (const QString& column : {QStringLiteral("imp1"), QStringLiteral("imp2"), QStringLiteral("imp3")}) {
      // Columns imp1, imp2 and imp3 fill remuneration, bonus and deduction in that order; an
      // amount that is not a number counts as 0.
      l.amounts[size_t(i++)] = parseCents(lines->value(column).toString()).value_or(0);
    }
    d.lines.push_back(std::move(l));
  }
  person->first();
  d.teacherName = person->value(QStringLiteral("nombre")).trimmed();
  d.cuil = person->value(QStringLiteral("cuil")).trimmed();
  const QDate seniority = person->value(QStringLiteral("antiguedad")).toDate();
  // Seniority shows as month and year, e.g. "03-2010"; an unset or invalid date leaves it empty.
  d.escalafon = seniority.isValid() ? seniority.toString(QStringLiteral("MM-yyyy")) : QString();

  // Padding to 19 characters lets slipLevel and the mid() below read positions that a shorter key
  // lacks.
  const QString key = slip.clave.leftJustified(19);
  const QString levelCode = slipLevel(key);
  const LevelRow level = school.levels.value(levelCode);
  const bool levelCuit = !level.cuit.isEmpty();
  // params is positioned before the branch because both the else branch and the signature fields
  // after it read it.
  params->first();
  // A level with its own CUIT heads the slip with its short name and its address cut before "-
  // TELEFAX": "Calle 1 - TELEFAX ..." gives "Calle 1", and an address without the marker gives an
  // empty line. Otherwise the school's parameters supply all three fields.
  if (levelCuit) {
    d.heading1 = level.shortName.trimmed();
    const qsizetype telefax = level.address.indexOf(QStringLiteral("- TELEFAX"));
    d.heading2 = telefax >= 0 ? level.address.left(telefax).trimmed() : QString();
    d.cuit = level.cuit;
  } else {
    d.heading1 = params->value(QStringLiteral("colegio")).trimmed();
    d.heading2 = params->value(QStringLiteral("direccion")).trimmed();
    d.cuit = params->value(QStringLiteral("cuit")).trimmed();
  }
  p.logoName = logoName(school.school, levelCode, levelCuit);
  p.signature = params->value(QStringLiteral("firma")).toBytes();
  d.signerCaption = params->value(QStringLiteral("detalle_firma")).trimmed();
  // The condition code is the key's fifth character; an unknown code gives the lookup's default
  // name.
  d.condition = school.conditions.value(key.mid(4, 1).trimmed());
  d.post = slip.post;
  d.denomination = slip.denomination;
  bool ok = false;
  const double hours = slip.hours.trimmed().toDouble(&ok);
  // Hours print with one decimal, so " 12 " gives "12.0"; text that is not a number leaves the
  // field empty.
  d.hours = ok ? QString::number(hours, 'f', 1) : QString();
  d.month = slip.month;
  d.year = slip.year;
  d.settlement = slip.settlement;
  return p;
}

void IMP_SUELDOS(const SchoolSlips& school, const QString& teacher, const SlipHeader* slip) {
  // A null slip, as for the placeholder row of a school without slips, does nothing.
  if (!slip) return;
  if (!kit::gui::MsgYesNo(QStringLiteral("Desea reimprimir el Recibo de Sueldo seleccionado?"),
                          QStringLiteral("Información")))
    return;
  std::optional<PrintableSlip> p;
  {
    kit::gui::WaitCursor wait;
    p = readSlip(school, teacher, *slip);
  }
  // A slip whose read failed is dropped without a message.
  if (!p) return;
  QByteArray logo;
  if (!p->logoName.isEmpty()) {
    // The logo is looked for in the program folder; if it cannot be read, logo stays empty and
    // printSlip leaves its place blank.
    const QString path = shell::state().programFolder + p->logoName;
    // A missing logo is fetched from the file table; one that cannot be
    // fetched has been told and the slip prints without it.
    if (QFileInfo::exists(path) || shell::ACTUALIZA_ARCHIVO(path, p->logoName)) {
      QFile f(path);
      if (f.open(QIODevice::ReadOnly)) logo = f.readAll();
    }
  }
  // The returned job is not kept.
  printSlip(p->data, logo, p->signature);
}

void SUELDOS() {
  const QString teacher = signedInTeacher();
  const std::vector<SlipSchool> schools = slipSchools(teacher);
  if (schools.empty()) {
    kit::gui::MsgStop(QStringLiteral("No posee Recibos de Sueldos generados por el o los Establecimientos donde "
                                     "desempeña actividades..."),
                      QStringLiteral("Atención"));
    return;
  }
  kit::gui::Dialog dialog(QStringLiteral("SUELDOS"));
  dialog.setTitle(u"Recibos de Sueldo de: " + documentText(teacher) + u'-' + signedInName());
  // The controls are found by their ids: 101 is the school combo, 103 the slip grid, 102 the print
  // button and 104 the close button.
  kit::gui::Combo* combo = dialog.combo(101);
  kit::gui::Grid* grid = dialog.grid(103);
  QStringList names;
  for (const SlipSchool& s : schools) names << s.name;
  // Combo positions count from 1, as reload reads them.
  combo->setItems(names, 1);

  SchoolSlips current;
  const Qt::Alignment centred = Qt::AlignCenter;
  // The bounds check gives null for any row beyond the loaded slips, including the single
  // placeholder row, so cells stay blank and printing does nothing.
  const auto slipAt = [&](int row) -> const SlipHeader* {
    return row >= 0 && row < int(current.slips.size()) ? &current.slips[size_t(row)] : nullptr;
  };
  const auto cell = [&](int row, const std::function<QString(const SlipHeader&)>& f) {
    const SlipHeader* h = slipAt(row);
    return h ? f(*h) : QString();
  };
  // The column lambdas hold current by reference, so every redraw shows the school loaded last.
  grid->setColumns({
      {.header = QStringLiteral("Nº Recibo"), .width = 80, .align = centred,
       .text = [&](int r) { return cell(r, [](const SlipHeader& h) { return slipNumberText(h.number); }); }},
      {.header = QStringLiteral("Mes/Año"), .width = 80, .align = centred,
       .text = [&](int r) { return cell(r, [](const SlipHeader& h) { return monthYearText(h.month, h.year); }); }},
      {.header = QStringLiteral("Fecha Liq."), .width = 80, .align = centred,
       .text = [&](int r) {
         return cell(r, [](const SlipHeader& h) { return h.settlement.isValid() ? h.settlement.toString(QStringLiteral("dd-MM-yyyy")) : QString(); });
       }},
      {.header = QStringLiteral("Denominación del Cargo"), .width = 210,
       .text = [&](int r) { return cell(r, [](const SlipHeader& h) { return h.post; }); }},
      {.header = QStringLiteral("Sueldo Neto"), .width = 100, .align = Qt::AlignRight | Qt::AlignVCenter,
       .text = [&](int r) { return cell(r, [](const SlipHeader& h) { return netListText(h.net); }); },
       .color = [](int) { return QColor(Qt::red); }},
  });
  grid->setFrozenColumns(1);
  grid->setTextColor(QColor(0, 0, 128));
  grid->setSelectionColors(QColor(0, 0, 128), QColor(0, 162, 232));

  const auto reload = [&] {
    const int at = combo->position();
    // A position of 0 or one past the list leaves the grid as it is.
    if (at < 1 || at > int(schools.size())) return;
    {
      kit::gui::WaitCursor wait;
      current = RECARGARECIBO(schools[size_t(at - 1)].code, teacher);
    }
    // One empty row when the school has no slip.
    grid->setRowCount(qMax(1, int(current.slips.size())));
    // Slips are ordered by number, so the cursor starts on the highest-numbered slip.
    grid->goTo(grid->rowCount() - 1);
    grid->redraw();
    grid->setFocus();
  };
  combo->onChange(reload);
  dialog.onButton(102, [&] {
    // Printing goes ahead only when shell::CLICK() returns true.
    if (!shell::CLICK()) return;
    IMP_SUELDOS(current, teacher, slipAt(grid->current()));
    grid->setFocus();
  });
  dialog.onButton(104, [&] { dialog.accept(); });
  // The same reload runs when the dialog opens, so the combo's initial school is listed before any
  // change.
  dialog.onInit(reload);
  dialog.exec();
}

}  // namespace staff
