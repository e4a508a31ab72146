#include <cmath>

#include "gradebook/hooks.h"
#include "gradebook/opening.h"
#include "gradeprint/report.h"
#include "gradeprint/sheet.h"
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
  const kit::print::Font table = prn.font(QStringLiteral("Courier New"), primary ? 8 : 7);
  const kit::print::Font heading = prn.font(QStringLiteral("Courier New"), 10);
  // Line k lies k seventy-fifths down the printable area; the last line is
  // the last whose text still ends inside it.
  const double pitch = prn.nVertRes() / 75.0;
  const int lastLine = int(std::floor((prn.nVertRes() - prn.fontHeight(table)) / pitch));
  // Headings start 1 cm from the left, in a face of one width for every character.
  const int headingWidth =
      int(std::floor((prn.nHorzRes() - prn.columnToDots(1.0)) / prn.textWidth(QStringLiteral("0"), heading)));
  const GradeSheet gs = gradeSheet(sheet, in, lastLine, headingWidth);
  // The grid's last cell is centred half a character in from the right
  // edge, so no character passes it.
  const double step = (prn.nHorzRes() - prn.textWidth(QStringLiteral("0"), table) / 2) / std::max(1, gs.columns);
  for (const auto& page : gs.pages) {
    prn.StartPage();
    for (const SheetLine& line : page) {
      if (line.heading) {
        prn.CmSay(line.row, 1.0, line.text, heading);
      } else {
        LINEA(prn, int(std::lround(line.row * pitch)), step, line.text, table);
      }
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
