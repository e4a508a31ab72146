#include <cmath>

#include "gradebook/hooks.h"
#include "gradebook/opening.h"
#include "gradeprint/report.h"
#include "gradeprint/sheet.h"
#include "kit/print/fit.h"
#include "kit/print/printer.h"
#include "shell/session.h"
#include "shell/state.h"

namespace gradeprint {
namespace {

// One table line: each character centred on its cell of the grid, the
// cells `step` dots apart (LINEA).
void LINEA(kit::print::Printer& prn, int y, double step, const QString& text, const kit::print::Font& font) {
  std::vector<double> xs;
  xs.reserve(size_t(text.size()));
  for (qsizetype i = 0; i < text.size(); ++i) {
    const double w = prn.textWidth(QString(text.at(i)), font);
    xs.push_back(std::max(0.0, double(i + 1) * step - w / 2));
  }
  prn.SayPositioned(y, text, xs, font);
}

}  // namespace

void printGradeSheet(kit::print::Printer& prn, const gradebook::Sheet& sheet, const SheetInputs& in) {
  const bool primary = sheet.levelLetter() == u'P';
  kit::print::Font table = prn.font(QStringLiteral("Courier New"), primary ? 8 : 7);
  const kit::print::Font heading = prn.font(QStringLiteral("Courier New"), 10);
  const kit::print::Metrics m = kit::print::metricsOf(prn);
  // Line k lies k seventy-fifths down the printable area; the last line is
  // the last whose text still ends inside it.
  const double pitch = prn.nVertRes() / 75.0;
  const int lastLine = int(std::floor((prn.nVertRes() - prn.fontHeight(table)) / pitch));
  // The headings a line height apart.
  GradeSheet gs = gradeSheet(sheet, in, lastLine, m.lineHeight(heading));
  // The headings from 1 cm, across the printable width: one that does not
  // fit takes the next line, the ones below it moving down, as long as
  // they end above the table; then it is set smaller.
  const double right = (prn.nHorzRes() + prn.nXOffset()) / double(prn.lengthToDots(1.0));
  const auto cm = [&](int line) { return (line * pitch + prn.nYOffset()) / prn.heightToDots(1.0); };
  std::vector<kit::print::BlockText> headings;
  for (const SheetLine& line : gs.pages.front()) {
    if (line.heading) {
      headings.push_back({line.text, heading,
                          {.row = line.row, .column = 1.0, .width = right - 1.0, .lines = 1, .grows = true}});
    }
  }
  const double tableTop = cm(gs.geometry.firstTableLine);
  const kit::print::Block top = kit::print::fitBlock(m, headings, tableTop);
  // Headings that still reach the table (on paper shorter than A4, where
  // its lines are closer) move it down by whole lines, and the pages hold
  // as many lines less.
  const double over = top.foot - tableTop;
  const int down = over > 0 ? int(std::ceil(over * prn.heightToDots(1.0) / pitch - 1e-6)) : 0;
  if (down > 0) gs = gradeSheet(sheet, in, lastLine - down, m.lineHeight(heading));
  // The grid's last cell is centred half a character in from the right
  // edge, so no character passes it.
  const double step = (prn.nHorzRes() - prn.textWidth(QStringLiteral("0"), table) / 2) / std::max(1, gs.columns);
  // A grid whose cells are narrower than the face's letters (the wide
  // forms of levels M and T) condenses them to their cells, so that no
  // letter runs into the next: at their size down to the least width a
  // face keeps legible, below it at a smaller size (not below the
  // smallest).
  const auto advance = [&] { return prn.textWidth(QStringLiteral("0"), table); };
  while (advance() * kit::print::kLeastStretch / 100 > step && table.points > kit::print::kSmallestPoints) {
    table.points = std::max(kit::print::kSmallestPoints, table.points - 0.5);
  }
  if (advance() > step) table.stretch = int(std::floor(100 * step / advance()));
  for (const auto& page : gs.pages) {
    prn.StartPage();
    kit::print::print(prn, top);
    for (const SheetLine& line : page) {
      if (!line.heading) LINEA(prn, int(std::lround((line.row + down) * pitch)), step, line.text, table);
    }
    prn.EndPage();
  }
}

SheetInputs currentInputs() {
  QString time;
  shell::CALCULADIAYHORA(&time);
  SheetInputs in;
  in.ctx = gradebook::contextFromState();
  in.C_LECTIVO = shell::state().C_LECTIVO;
  in.teacher = shell::state().OMAIN ? shell::OMAIN().mPROFE : QString();
  in.date = shell::state().FECHASIS;
  in.time = time;
  return in;
}

void IMPRCALI(const gradebook::Sheet& sheet) {
  // Its PDF is told from the others by the subject (by student, the student) and the course.
  const kit::db::Record& named = sheet.view == gradebook::Sheet::BySubject ? sheet.subject : sheet.student;
  auto prn = kit::print::Printer::begin({.document = QStringLiteral("Calificaciones"),
                                         .detail = {named.value(QStringLiteral("nombre")).toString(), sheet.courseText},
                                         .modal = true});
  if (!prn) return;
  printGradeSheet(*prn, sheet, currentInputs());
  prn->End();
}

void install() {
  gradebook::hooks().IMPRCALI = [](const gradebook::Sheet& sheet) { gradeprint::IMPRCALI(sheet); };
  gradebook::hooks().ININFORME = [](const kit::db::Record& level, int layout, int stage, const QString& document) {
    gradeprint::ININFORME(level, layout, stage, document);
  };
}

}  // namespace gradeprint
