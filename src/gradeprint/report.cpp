/*
 * Reads one student document's report data from the server and prints it as a school progress
 * report in one of two layouts. ININFORME records the school code, reads everything with
 * readReport in a single batch, opens an A4 printer (landscape for layout 2, portrait otherwise)
 * and hands the grouped data to printReport, which prints each student in turn. Layout 1 prints a
 * heading block, each area's box with two text columns, observations, absences, signatures and a
 * closing paragraph, starting new sheets through one counter. Layout 2 prints a cover, area pages
 * two areas at a time, and a closing page, and sends text that overflows its box to continuation
 * sheets. Its sheet counter is shared with the footer callbacks that number those sheets.
 */
#include "gradeprint/report.h"

#include "grading/absences.h"
#include "grading/texts.h"
#include "kit/db/server.h"
#include "kit/print/fit.h"
#include "kit/print/memo.h"
#include "kit/print/printer.h"
#include "shell/session.h"
#include "shell/state.h"

using namespace Qt::StringLiterals;

namespace gradeprint {
namespace {

using kit::print::Centre;
using kit::print::Font;
using kit::print::Printer;
using kit::print::Right;

// The report's fixed wording, in one place.
struct Wording {
  const char16_t* closing;      // layout 1's closing paragraph
  const char16_t* family[5];    // layout 2's message to the family
  const char16_t* department;   // the cover's department
};

// The five family paragraphs match the five start rows in layout2's cover loop. The closing
// paragraph ends layout 1, and the department is the cover's "Departamento" value.
constexpr Wording kWording{
    u"El Nivel Inicial ofrece a cada niño y niña experiencias de juego, exploración y encuentro con otros que "
    u"acompañan su desarrollo. La familia comparte esta etapa con el Jardín: su presencia, su diálogo y su "
    u"interés por lo que el niño vive cada día sostienen sus aprendizajes. La Institución renueva su compromiso "
    u"con una educación de calidad para todos.",
    {u"La Educación Inicial es la primera unidad pedagógica del sistema educativo: recibe a los niños desde los "
     u"tres años y los acompaña en sus primeros pasos como alumnos.",
     u"El Jardín de Infantes ofrece un ambiente cuidado donde jugar, explorar, expresarse y convivir con otros, "
     u"y donde cada niño construye sus primeros saberes.",
     u"Este informe cuenta a la familia cómo avanza su hijo o hija en cada campo de conocimiento, a lo largo de "
     u"las dos etapas del año.",
     u"La escuela y la familia trabajan juntas: leer este informe, conversar sobre él con el niño y con la "
     u"docente es parte de ese trabajo compartido.",
     u"Nos une un compromiso común, el que fija la Ley de Educación de la Provincia de Córdoba Nº 9870: "
     u"garantizar a cada niño una educación integral, inclusiva y de calidad."},
    u"CAPITAL",
};

// Turns a null-terminated UTF-16 literal from kWording into a QString.
QString text(const char16_t* t) { return QString::fromUtf16(t); }

// Memo texts print with their line breaks as blanks.
QString memo(const QString& t) {
  // Only the CRLF pair becomes a blank; a lone LF or CR stays in the text. Trimming then drops
  // blanks at both ends, so "a\r\nb " prints as "a b".
  QString s = t;
  s.replace(u"\r\n"_s, u" "_s);
  return s.trimmed();
}

// An invalid or null date gives an empty string, so its field prints blank instead of a
// placeholder.
QString dmy(const QDate& d) { return d.isValid() ? d.toString(u"dd-MM-yyyy"_s) : QString(); }

// The faces sit at indices 1 to 8 so the layouts can refer to them by number; index 0 is never
// set. Indices 2 and 5 pass a third flag, and 7 and 8 pass a fourth flag to Printer::font.
struct Fonts {
  Font f[9];
  explicit Fonts(const Printer& p) {
    f[1] = p.font(u"Calibri"_s, 10);
    f[2] = p.font(u"Calibri"_s, 10, true);
    f[3] = p.font(u"Calibri"_s, 9);
    f[4] = p.font(u"Calibri"_s, 11);
    f[5] = p.font(u"Calibri"_s, 11, true);
    f[6] = p.font(u"Britannic Bold"_s, 15);
    f[7] = p.font(u"Calibri"_s, 9, false, true);
    f[8] = p.font(u"Calibri"_s, 8, false, true);
  }
  // Does no range check, so only 0 to 8 may be passed.
  const Font& operator[](int n) const { return f[n]; }
};

// Every fixed label of both layouts goes through here, in black, with the row and column in
// centimetres.
void say(Printer& p, double row, double col, const QString& t, const Font& f, int align = kit::print::Left) {
  p.CmSay(row, col, t, f, 0, Qt::black, true, align);
}

// The printable area's foot, in centimetres from the paper's top.
double printableBottom(const Printer& p) { return (p.nVertSize() + 3.0) / 10.0; }

// The lowest row a line may start on: its text still ends inside the page.
double lowestRow(const Printer& p, const Font& f) {
  // Divides the font height in dots by the dots per centimetre. For example, a 100-dot face at 118
  // dots/cm is about 0.85 cm tall, so its lowest row is the printable foot less 0.85.
  const double heightCm = p.fontHeight(f) / p.heightToDots(1.0);
  return printableBottom(p) - heightCm;
}

// Places of the report's fields: a field keeps this far from what stands
// beside it, and from the printable area's edge (0.3 cm in from the paper's).
constexpr double kGap = 0.2;
// Two lines of a heading, one under the other, keep this far apart.
constexpr double kLineGap = 0.1;
// Worked out, these are 20.6 cm and 29.3 cm. The portrait width is 20.2 cm, so a heading centred
// on 10.5 spans from 0.4 to 20.6.
constexpr double kPortraitRight = 21.0 - 0.3 - 0.1;    // A4 portrait, less the margin
constexpr double kLandscapeRight = 29.7 - 0.3 - 0.1;   // A4 landscape
constexpr double kPortraitWidth = 2 * (10.5 - 0.4);    // centred on 10.5
// A field on its row, within `width` from `column`, that may take the line below.
kit::print::Place field(double row, double column, double width) {
  // Two lines and growth let a long value wrap under itself inside fitBlock instead of running
  // past `width`.
  return {.row = row, .column = column, .width = width, .lines = 2, .grows = true};
}
// A heading centred on `centre`, within `width`.
kit::print::Place across(double row, double centre, double width) {
  // Here `column` is the centre, not the left edge, because of Centre alignment.
  return {.row = row, .column = centre, .width = width, .align = Centre, .lines = 2, .grows = true};
}

// --- Layout 1 ----------------------------------------------------------------

void layout1(Printer& p, const kit::db::Record& level, int stage, const ReportStudent& s, int year,
             const Fonts& f) {
  const kit::print::Pen pen = p.pen(9);
  const QString label = studentLabel(s.row), name = studentName(s.row);
  // The first page is sheet 1. newSheet increments before it prints, so the first continuation
  // header reads "Hoja Nº  2", the number padded to two characters.
  int sheet = 1;
  const double bottom8 = lowestRow(p, f[8]);
  // Ends the current page, starts a new one with the student's running header at 0.5 cm, and
  // returns 1.2. Callers take that as the first free row, and the two-column loop also uses it to
  // work out its shift.
  const auto newSheet = [&] {
    p.EndPage();
    p.StartPage();
    ++sheet;
    kit::print::sayInPlace(p, label + u": "_s + name + u" - Hoja Nº "_s + QString::number(sheet).rightJustified(2, u' '),
                           f[8], {.row = 0.5, .column = 20, .width = 20 - 0.4, .align = Right});
    return 1.2;
  };
  p.StartPage();
  // The heading block: the school's name and address across the page, the
  // student's name up to the label beside it.
  const QString clave = s.row.value(u"clave"_s).toString();
  const kit::print::Metrics m = kit::print::metricsOf(p);
  // The block begins 0.1 cm down, above the printable area where the
  // device's starts lower: then it moves down whole, its rows keeping
  // their rooms.
  const double down = std::max(0.0, m.top - 0.1);
  // The address stands a gap below the line of the school's name (below
  // its last line, where it takes more).
  const double addressRow = std::max(0.8, 0.1 + m.lineHeight(f[6]) + kLineGap);
  // The areas start 0.2 cm below the block; it may grow down the sheet as
  // far as leaves the first area its box and a line, before a text of it
  // is set smaller.
  constexpr double kAreasRow = 3.5;
  // Example: if both lowest rows are 28.5, the block may reach max(3.5, 27.7) - 0.2 = 27.5 cm. On
  // very short paper the limit never rises above 3.3 cm.
  const double headBottom = std::max(kAreasRow, std::min(bottom8, lowestRow(p, f[3])) - 0.8) - kGap;
  // Captions have no width, so fitBlock never wraps them. Every other item adds `down` to its row
  // explicitly, so the whole block moves together.
  const auto caption = [&](double row, double column) { return kit::print::Place{.row = row + down, .column = column}; };
  const kit::print::Block head = kit::print::fitBlock(
      m,
      {{level.value(u"nomcolegio"_s).trimmed(), f[6], across(0.1 + down, 10.5, kPortraitWidth)},
       {level.value(u"direcole"_s).trimmed(), f[5], across(addressRow + down, 10.5, kPortraitWidth)},
       {u"Informe de Progreso Escolar"_s, f[6], {.row = 1.3 + down, .column = 10.5, .align = Centre}},
       {label + u":"_s, f[4], caption(2.3, 1.1)},
       {name, f[5], field(2.3 + down, 2.6, 13 - kGap - 2.6)},
       {u"Tipo y Nº Documento:"_s, f[4], caption(2.3, 13)},
       {studentDocument(s.row), f[5], field(2.3 + down, 16.7, kPortraitRight - 16.7)},
       {u"Sala: "_s, f[4], caption(2.7, 1.1)},
       {clave.mid(0, 2).trimmed() + u" Años '"_s + clave.mid(2, 2).trimmed() + u"'- "_s + studentShift(s.row), f[5],
        field(2.7 + down, 2.6, 13 - kGap - 2.6)},
       {u"Ciclo Lectivo:"_s, f[4], caption(2.7, 13)},
       {(stage == 1 ? u"Primera"_s : u"Segunda"_s) + u" Etapa/"_s + QString::number(year).rightJustified(4, u'0'), f[5],
        {.row = 2.7 + down, .column = 20, .width = 20 - 15.6, .align = Right, .lines = 2, .grows = true}}},
      headBottom);
  kit::print::print(p, head);
  // With no areas, the sheet ends after the heading: observations, absences, signatures and the
  // closing paragraph are not printed.
  if (s.areas.empty()) {
    p.EndPage();
    return;
  }
  // Areas start at 3.5 cm unless the heading grew past 3.3 cm, in which case they start 0.2 cm
  // below its foot.
  double row = std::max(kAreasRow, head.foot + kGap);
  for (const Area& a : s.areas) {
    // The title box takes 0.7 cm and the text starts 0.8 cm below it. A title that would not leave
    // that room above bottom8 moves to a new sheet, so it is never separated from its box.
    if (row + 0.8 > bottom8) row = newSheet();
    kit::print::XBOX(p, row, 1, row + 0.7, 20, pen);
    say(p, row + 0.15, 10.5, a.field, f[5], Centre);
    row += 0.8;
    // Both columns go on together: where one passes the page's foot, both
    // continue on the next sheet from the same row.
    const auto left = kit::print::memoLines(memo(a.adicional), p, row, 7, f[8], 0.35);
    const auto right = kit::print::memoLines(memo(stage == 1 ? a.a_1 : a.a_2), p, row, 11, f[3], 0.35);
    double shift = 0, end = row;
    const size_t n = std::max(left.size(), right.size());
    for (size_t i = 0; i < n; ++i) {
      double at = row + 0.35 * double(i) - shift;
      // The limit is the lower of the two fonts' lowest rows, because both columns share each row
      // and must break together.
      if (at > std::min(bottom8, lowestRow(p, f[3]))) {
        const double top = newSheet();
        shift += at - top;
        at = top;
      }
      if (i < left.size()) kit::print::printMemoLine(p, {at, left[i].text, left[i].justified}, 1.2, 7, f[8]);
      if (i < right.size()) kit::print::printMemoLine(p, {at, right[i].text, right[i].justified}, 8.8, 11, f[3]);
      end = at;
    }
    // `end` is the row of the last printed line, so the next area starts 0.7 cm below it. If both
    // texts are empty, it starts 0.7 cm below where the text would have begun.
    row = end + 0.7;
    // A fixed 23 cm threshold, independent of the paper, also pushes the next area to a new sheet.
    if (row > 23) row = newSheet();
  }
  // Observations, absences, signatures and the closing paragraph: each
  // block starts a new sheet when it would pass the page's foot.
  const auto room = [&](double needed) {
    if (row + needed > bottom8) row = newSheet() + 0.3;
  };
  // 1.2 cm holds the two rules, the title between them, and the first observation line.
  room(1.2);
  kit::print::XLINEA(p, row, 1, row, 20, pen);
  row += 0.5;
  say(p, row - 0.3, 10.5, u"OBSERVACIONES "_s + (stage == 1 ? u"PRIMER"_s : u"SEGUNDO"_s) + u" ETAPA"_s, f[2], Centre);
  kit::print::XLINEA(p, row + 0.2, 1, row + 0.2, 20, pen);
  row += 0.4;
  // IMP_MEMOW receives `row` and newSheet, so it can break the observations over sheets with the
  // same running header.
  kit::print::IMP_MEMOW(memo(stage == 1 ? s.obs_1 : s.obs_2), p, row, 1, 19, f[8],
                        {.step = 0.45, .lowestRow = bottom8, .newPage = newSheet});
  row += 1.2;
  // 6.5 cm covers the three box rows of the absence table (0 to 3) and the signature dots and
  // captions at 5 and 5.5. The whole block therefore moves to a new sheet rather than splitting.
  room(6.5);
  // Each entry is {top, left, bottom, right} relative to `row`. They draw an outer frame, a title
  // cell over 8.5–16.5, and three data cells per row over 5–8.5, 8.5–12.5 and 12.5–16.5.
  for (const auto& [t, l, b, r] : std::vector<std::array<double, 4>>{{0, 5, 2, 16.5},
                                                                    {0, 5, 2, 8.5},
                                                                    {0, 8.5, 1, 16.5},
                                                                    {1, 8.5, 2, 12.5},
                                                                    {1, 12.5, 2, 16.5},
                                                                    {2, 5, 3, 8.5},
                                                                    {2, 8.5, 3, 12.5},
                                                                    {2, 12.5, 3, 16.5}}) {
    kit::print::XBOX(p, row + t, l, row + b, r, pen);
  }
  say(p, row + 0.3, 12.5, u"I N A S I S T E N C I A S"_s, f[1], Centre);
  say(p, row + 1.3, 10.5, u"JUSTIFICADAS"_s, f[1], Centre);
  say(p, row + 1.3, 14.5, u"INJUSTIFICADAS"_s, f[1], Centre);
  say(p, row + 2.3, 5.5, stage == 1 ? u"Primer Etapa"_s : u"Segunda Etapa"_s, f[1]);
  // Stage 1 reads index 0 and stage 2 index 1, the same split readReport uses.
  say(p, row + 2.3, 10.5, absenceTotal(s.justified[stage - 1]), f[2], Centre);
  say(p, row + 2.3, 14.5, absenceTotal(s.unjustified[stage - 1]), f[2], Centre);
  // The dotted signature lines are 44 characters, each centred on its caption's column.
  const QString dots(44, u'.');
  say(p, row + 5, 6, dots, f[1], Centre);
  say(p, row + 5, 16, dots, f[1], Centre);
  say(p, row + 5.5, 6, u"Firma de la Maestra"_s, f[1], Centre);
  say(p, row + 5.5, 16, u"Firma del Padre, Madre o Tutor"_s, f[1], Centre);
  row += 6.5;
  room(1.0);
  kit::print::IMP_MEMOW(text(kWording.closing), p, row, 1, 19, f[8],
                        {.step = 0.45, .lowestRow = bottom8, .newPage = newSheet});
  p.EndPage();
}

// --- Layout 2 ----------------------------------------------------------------

void footer(Printer& p, const QString& label, const QString& name, int sheet, const Fonts& f) {
  // Centred on 14.75 with width 28.7, the footer may span 0.4 to 29.1 cm, the whole landscape
  // printable width, at row 20.
  kit::print::sayInPlace(p, label + u": "_s + name + u" - Hoja Nº "_s + QString::number(sheet).rightJustified(2, u' '),
                         f[8], {.row = 20, .column = 14.75, .width = 2 * (14.75 - 0.4), .align = Centre});
}

// The halves of a landscape sheet.
struct Half {
  // `left` and `right` bound the half's rules, and text is centred on `centre`.
  double left, right, centre;
};
// continuations assigns an overflow to the right half only when its column is at least
// kRightHalf.left (15.8).
constexpr Half kLeftHalf{1.5, 14.1, 7.5}, kRightHalf{15.8, 28.4, 22};

// Defines one of an area's three text boxes: the title for its continuation heading, the rows it
// may fill, and its face and line step.
struct Section {
  const char16_t* title;
  double top;     // the text's first row
  double bottom;  // the line that closes its box
  const Font* font;
  double step;
};

// A text's lines that did not fit in their box, to go on on a continuation
// sheet under their heading, in the half of the box's left column.
struct Overflow {
  QStringList heading;  // its lines; the last ends in " (cont.)"
  std::vector<kit::print::MemoLine> lines;
  const Font* font = nullptr;
  double step = 0.4;
  // The text's column on the area page. continuations reuses it, so the text keeps its column and
  // its half.
  double left = 0;
};

double lineHeight(const Printer& p, const Font& f) { return p.fontHeight(f) / p.heightToDots(1.0); }

// Prints the lines that end above `bottom` at the column; the others are returned.
Overflow fitIn(Printer& p, const std::vector<kit::print::MemoLine>& lines, double bottom, const Font& font,
               double column) {
  // The caller fills in the heading and the step. Only the font and column are known here.
  Overflow rest;
  rest.font = &font;
  rest.left = column;
  // A line prints only if its text ends above `bottom`. Example: with bottom 14.0 and a 0.4 cm
  // face, the last allowed row is 13.6.
  const double last = bottom - lineHeight(p, font);
  for (const auto& line : lines) {
    // Once one line has overflowed, every later line overflows too, even one whose row would fit,
    // so the text continues in order.
    if (rest.lines.empty() && line.row <= last) {
      kit::print::printMemoLine(p, line, column, 12.6, font);
    } else {
      rest.lines.push_back(line);
    }
  }
  return rest;
}

// The continuation sheets of the texts that did not fit: in each half, one
// below the other, each under its heading, onto as many sheets as they take
// (the heading again at the top of each further sheet). `footer` ends each sheet.
void continuations(Printer& p, const std::vector<Overflow>& rest, double bottom, const Fonts& f,
                   const std::function<void(Printer&)>& footer) {
  // Continuation text stops at the same `bottom` as the area boxes.
  constexpr double kTop = 0.7;  // the first heading's row
  // Drawing is queued per sheet index and printed at the end. Both halves count sheets from 0, so
  // the left and right overflows share sheets by index.
  kit::print::PageSet sheets;
  const kit::print::Pen pen = p.pen(9);
  for (const Half& half : {kLeftHalf, kRightHalf}) {
    int sheet = 0;
    double row = kTop;
    for (const Overflow& o : rest) {
      // Skips overflows that belong to the other half, judged by whether the text's column is left
      // of 15.8.
      if ((o.left < kRightHalf.left) != (half.left == kLeftHalf.left)) continue;
      const double last = bottom - lineHeight(p, *o.font);
      // The heading's lines 0.45 apart, a rule 0.5 below the last, the text 0.2 below the rule.
      const double below = 0.45 * double(o.heading.size() - 1) + 0.7;
      // The closure copies the title, font, half, pen, `at` and `below`, because it runs in
      // sheets.print after this loop's locals are gone. `sheet` is read when add is called.
      const auto heading = [&](double at) {
        const QStringList title = o.heading;
        const Font font = f[2];
        sheets.add(sheet, [=](Printer& pr) {
          for (qsizetype k = 0; k < title.size(); ++k) say(pr, at + 0.45 * double(k), half.centre, title[k], font, Centre);
          kit::print::XLINEA(pr, at + below - 0.2, half.left, at + below - 0.2, half.right, pen);
        });
      };
      // A heading that would leave its first text line past `last` starts the next sheet instead.
      if (row + below > last) {
        ++sheet;
        row = kTop;
      }
      heading(row);
      double at = row + below;
      // Each line is a copy so that its row can be rewritten for the continuation sheet without
      // touching the caller's overflow.
      for (kit::print::MemoLine line : o.lines) {
        // A text that runs past the foot continues on a further sheet, under its heading repeated
        // at kTop.
        if (at > last) {
          ++sheet;
          heading(kTop);
          at = kTop + below;
        }
        line.row = at;
        const Font font = *o.font;
        const double column = o.left;
        sheets.add(sheet, [=](Printer& pr) { kit::print::printMemoLine(pr, line, column, 12.6, font); });
        at += o.step;
      }
      // The next heading a gap below the last line.
      row = at - o.step + lineHeight(p, *o.font) + 0.3;
    }
  }
  // The footer callback runs once per collected sheet. The layout's callbacks increment its
  // counter, so these sheets are numbered after the page that produced them.
  sheets.print(p, [&](Printer& pr, int) { footer(pr); });
}

void layout2(Printer& p, const kit::db::Record& level, const ReportData& data, const ReportStudent& s, int year,
             const Fonts& f) {
  const kit::print::Pen pen = p.pen(9);
  const QString label = studentLabel(s.row), name = studentName(s.row);
  const kit::db::Record& par = data.parameters;
  // The cover counts as sheet 1 but prints no footer, so the first area page reads "Hoja Nº  2".
  int sheet = 1;
  // Cover. Its two halves are heading blocks: the titles of the left half
  // keep left of the middle, those of the right half right of it; a value
  // ends before the paper's margin.
  const kit::print::Metrics m = kit::print::metricsOf(p);
  p.StartPage();
  // Titles 2 and 3 are upper-cased. Titles 1 to 3 appear in both halves, and title 4 only on the
  // right.
  const QString tit[4] = {par.value(u"tit1"_s).trimmed(), par.value(u"tit2"_s).trimmed().toUpper(),
                          par.value(u"tit3"_s).trimmed().toUpper(), par.value(u"tit4"_s).trimmed()};
  // The left width is 13.2, so a title centred on 7 spans 0.4 to 13.6. The right width is 2 × 7.3
  // = 14.6, so it spans 14.7 to 29.3.
  constexpr double kLeftTitles = 2 * (7 - 0.4), kRightTitles = 2 * (kLandscapeRight - 22);
  // The titles must end by 4.0 cm. `titles.shift`, how far fitBlock moved them, then moves the
  // "Mensaje a la Familia" caption and all five paragraphs by the same amount.
  const kit::print::Block titles = kit::print::fitBlock(m,
                                                        {{tit[0], f[2], across(2.5, 7, kLeftTitles)},
                                                         {tit[1], f[1], across(2.9, 7, kLeftTitles)},
                                                         {tit[2], f[1], across(3.3, 7, kLeftTitles)}},
                                                        4.2 - kGap);
  kit::print::print(p, titles);
  say(p, 4.2 + titles.shift, 1.5, u"Mensaje a la Familia"_s, f[1]);
  // Each paragraph starts at its own fixed row, 2 cm in and 11.5 cm wide, with 0.6 cm lines. A
  // copy of the row goes to IMP_MEMOW, so one paragraph's length never moves the next.
  const double starts[5] = {5.2, 8.2, 11.2, 14.2, 16.7};
  for (int i = 0; i < 5; ++i) {
    double row = starts[i] + titles.shift;
    kit::print::IMP_MEMOW(text(kWording.family[i]), p, row, 2.0, 11.5, f[3], {.step = 0.6});
  }
  // At 20.5 cm the form number would end below a landscape A4's printable
  // area; it goes as low as it still fits.
  say(p, std::min(20.5, lowestRow(p, f[8])), 2.0, u"(Frm-"_s + QString::number(20).rightJustified(4, u'0') + u")"_s, f[8]);
  const QString clave = s.row.value(u"clave"_s).toString();
  // toInt yields 0 for a non-numeric prefix, so the "SALA DE n AÑOS" line prints only for 3, 4 or
  // 5 and is otherwise blank.
  const int room = clave.mid(0, 2).trimmed().toInt();
  // The value runs from its column to `right`. Example: Domicilio at 20.0 may be 9.3 cm wide
  // before it wraps.
  const auto value = [](double row, double column, double right) { return field(row, column, right - column); };
  std::vector<kit::print::BlockText> right{
      {tit[0], f[2], across(2.5, 22, kRightTitles)},
      {tit[1], f[1], across(2.9, 22, kRightTitles)},
      {tit[2], f[1], across(3.3, 22, kRightTitles)},
      {tit[3], f[4], across(3.7, 22, kRightTitles)},
      {u"EDUCACIÓN INICIAL - JARDÍN DE INFANTES"_s, f[5], {.row = 4.8, .column = 22, .align = Centre}},
      {level.value(u"nomcolegio"_s).trimmed(), f[6], across(5.5, 22, kRightTitles)},
      {u"Domicilio"_s, f[4], {.row = 6.9, .column = 17.4}},
      {level.value(u"sft_domic"_s).trimmed(), f[5], value(6.9, 20.0, kLandscapeRight)},
      {u"Localidad"_s, f[4], {.row = 7.7, .column = 17.4}},
      {data.town, f[5], value(7.7, 20.0, kLandscapeRight)},
      {u"Departamento"_s, f[4], {.row = 8.5, .column = 17.4}},
      {text(kWording.department), f[5], value(8.5, 20.0, kLandscapeRight)},
      {u"INFORME DE PROGRESO ESCOLAR"_s, f[5], {.row = 9.7, .column = 22, .align = Centre}},
      {u"AÑO: "_s + QString::number(year).rightJustified(4, u'0'), f[5], {.row = 10.2, .column = 22, .align = Centre}},
      {room >= 3 && room <= 5 ? u"SALA DE %1 AÑOS"_s.arg(room) : QString(), f[4], {.row = 11.0, .column = 22, .align = Centre}},
      {label, f[4], {.row = 12.2, .column = 16.6}},
      {name, f[5], value(12.2, 19.0, kLandscapeRight)},
      {u"Tipo y Número de Documento"_s, f[4], {.row = 12.9, .column = 16.6}},
      {studentDocument(s.row), f[5], value(12.9, 21.5, kLandscapeRight)},
      {u"Lugar y Fecha de Nacimiento"_s, f[4], {.row = 13.6, .column = 16.6}},
      {s.row.value(u"ciudad"_s).trimmed() + u" - "_s + dmy(s.row.value(u"fechanaci"_s).toDate()), f[5],
       value(13.6, 21.5, kLandscapeRight)},
      {u"Nacionalidad"_s, f[4], {.row = 14.3, .column = 16.6}},
      {s.row.value(u"pais"_s).trimmed(), f[5], value(14.3, 19.0, kLandscapeRight)},
      {u"Provincia"_s, f[4], {.row = 15.0, .column = 16.6}},
      {s.row.value(u"provincia"_s).trimmed(), f[5], value(15.0, 19.0, kLandscapeRight)},
      {u"Domicilio"_s, f[4], {.row = 15.7, .column = 16.6}},
      {s.row.value(u"direccion"_s).trimmed(), f[5], value(15.7, 19.0, kLandscapeRight)},
      {u"Sala"_s, f[4], {.row = 17.7, .column = 16.6}},
      {clave.mid(0, 2).trimmed() + u" '"_s + clave.mid(2, 2).trimmed() + u"'"_s, f[5], value(17.7, 18.0, 24.0 - kGap)},
      {u"Turno"_s, f[4], {.row = 17.7, .column = 24.0}},
      {studentShift(s.row), f[5], value(17.7, 25.2, kLandscapeRight)},
      {u"Matrícula Nro."_s, f[4], {.row = 19.2, .column = 16.6}},
      {s.row.value(u"num_mat"_s).trimmed(), f[5], value(19.2, 19.0, kLandscapeRight)},
  };
  // The right half's block may grow down to the printable foot, with no shift applied to the left
  // half.
  kit::print::print(p, kit::print::fitBlock(m, right, printableBottom(p)));
  p.EndPage();

  // Area pages, two areas a page. A text longer than its box goes on on the
  // continuation sheets that follow the page.
  const double boxBottom = 19.6;
  // Areas are printed in pairs. With an odd count, the last page's right half stays empty.
  for (size_t i = 0; i < s.areas.size(); i += 2) {
    std::vector<Overflow> rest;
    p.StartPage();
    for (size_t k = i; k < std::min(i + 2, s.areas.size()); ++k) {
      const Area& a = s.areas[k];
      // The pair's first area takes the left half, so its overflows carry a column below 15.8 and
      // continue in the left half.
      const Half half = k == i ? kLeftHalf : kRightHalf;
      const double l = half.left, r = half.right, c = half.centre;
      say(p, 0.7, c, a.field, f[2], Centre);
      kit::print::XLINEA(p, 1.2, l, 1.2, r, pen);
      say(p, 1.3, c, u"APRENDIZAJES"_s, f[2], Centre);
      kit::print::XLINEA(p, 1.8, l, 1.8, r, pen);
      kit::print::XLINEA(p, 6.5, l, 6.5, r, pen);
      say(p, 6.6, c, u"Primera Etapa"_s, f[2], Centre);
      kit::print::XLINEA(p, 7.1, l, 7.1, r, pen);
      kit::print::XLINEA(p, 14.0, l, 14.0, r, pen);
      say(p, 14.1, c, u"Segunda Etapa"_s, f[2], Centre);
      kit::print::XLINEA(p, 14.6, l, 14.6, r, pen);
      // All three boxes are drawn and filled whatever the requested stage: the learning text and
      // both stage texts.
      const Section sections[3] = {{u"APRENDIZAJES", 2.0, 6.5, &f[3], 0.40},
                                   {u"Primera Etapa", 7.3, 14.0, &f[7], 0.43},
                                   {u"Segunda Etapa", 14.8, boxBottom, &f[7], 0.43}};
      // The texts follow the same order as `sections`: adicional with APRENDIZAJES, then a_1 and
      // a_2.
      const QString texts[3] = {a.adicional, a.a_1, a.a_2};
      for (int sct = 0; sct < 3; ++sct) {
        const Section& sec = sections[sct];
        const auto lines = kit::print::memoLines(memo(texts[sct]), p, sec.top, 12.6, *sec.font, sec.step);
        Overflow more = fitIn(p, lines, sec.bottom, *sec.font, l);
        // Two heading lines, the area's field and then the section title with " (cont.)", so a
        // continued text says where it came from.
        more.heading = QStringList{a.field, text(sec.title) + u" (cont.)"_s};
        more.step = sec.step;
        if (!more.lines.empty()) rest.push_back(std::move(more));
      }
    }
    // The page's footer comes before its continuation sheets, which then carry the following
    // numbers.
    footer(p, label, name, ++sheet, f);
    p.EndPage();
    continuations(p, rest, boxBottom, f, [&](Printer& pr) { footer(pr, label, name, ++sheet, f); });
  }

  // Closing page: each stage's observation within its block, the rest on
  // the continuation sheets after the page.
  p.StartPage();
  std::vector<Overflow> observations;
  const QString obsTitles[2] = {u"OBSERVACIONES PRIMER ETAPA"_s, u"OBSERVACIONES SEGUNDA ETAPA"_s};
  // Each stage's title goes 0.8 cm above its text row and its rule 0.3 cm above, on the left half.
  const double obsRows[2] = {1.5, 11.5};
  // Obs 1 stops above the second heading, obs 2 above the sheet's footer.
  const double obsBottoms[2] = {10.7 - 0.1, 20 - 0.1};
  for (int k = 0; k < 2; ++k) {
    say(p, obsRows[k] - 0.8, 7.5, obsTitles[k], f[2], Centre);
    kit::print::XLINEA(p, obsRows[k] - 0.3, 1.5, obsRows[k] - 0.3, 14, pen);
    const auto lines = kit::print::memoLines(memo(k == 0 ? s.obs_1 : s.obs_2), p, obsRows[k], 12.6, f[7], 0.45);
    // Column 1.5 places these overflows in the left half of the continuation sheets, where they
    // stop at 19.6 instead of at these bottoms.
    Overflow more = fitIn(p, lines, obsBottoms[k], f[7], 1.5);
    more.heading = QStringList{obsTitles[k] + u" (cont.)"_s};
    more.step = 0.45;
    if (!more.lines.empty()) observations.push_back(std::move(more));
  }
  // Each entry is {top, left, bottom, right} in cm. They form a title cell, a header row for the
  // two columns, and three data rows from 3.5 to 6.5 for the two stages and the total.
  for (const auto& [t, l, b, r] : std::vector<std::array<double, 4>>{
           {1.5, 16, 3.5, 27.5}, {1.5, 16, 3.5, 19.5}, {1.5, 19.5, 2.5, 27.5}, {2.5, 19.5, 3.5, 23.5},
           {2.5, 23.5, 3.5, 27.5}, {3.5, 16, 4.5, 19.5}, {3.5, 19.5, 4.5, 23.5}, {3.5, 23.5, 4.5, 27.5},
           {4.5, 16, 5.5, 27.5}, {4.5, 19.5, 5.5, 23.5}, {4.5, 23.5, 5.5, 27.5}, {5.5, 16, 6.5, 27.5},
           {5.5, 19.5, 6.5, 23.5}, {5.5, 23.5, 6.5, 27.5}}) {
    kit::print::XBOX(p, t, l, b, r, pen);
  }
  say(p, 1.8, 23.5, u"I N A S I S T E N C I A S"_s, f[1], Centre);
  say(p, 2.8, 21.5, u"JUSTIFICADAS"_s, f[1], Centre);
  say(p, 2.8, 25.5, u"INJUSTIFICADAS"_s, f[1], Centre);
  const QString stages[3] = {u"Primer Etapa"_s, u"Segunda Etapa"_s, u"Total"_s};
  for (int k = 0; k < 3; ++k) {
    const double at = 3.8 + k;
    // The third row sums both stages, and absenceTotal shows "---" where the total is zero.
    const double j = k < 2 ? s.justified[k] : s.justified[0] + s.justified[1];
    const double u = k < 2 ? s.unjustified[k] : s.unjustified[0] + s.unjustified[1];
    say(p, at, 16.5, stages[k], f[1]);
    say(p, at, 21.5, absenceTotal(j), f[2], Centre);
    say(p, at, 25.5, absenceTotal(u), f[2], Centre);
  }
  // The place is the school's town from the parameters, and the date is the level's "final" field.
  kit::print::sayInPlace(p, u"LUGAR Y FECHA: "_s + data.town + u" - "_s + dmy(level.value(u"final"_s).toDate()), f[1],
                         field(7.5, 16, kLandscapeRight - 16));
  say(p, 9.7, 18.4, QString(28, u'.'), f[1], Centre);
  say(p, 9.7, 26, QString(29, u'.'), f[1], Centre);
  say(p, 10, 18.4, u"DOCENTE"_s, f[1], Centre);
  say(p, 10, 22.1, u"SELLO"_s, f[1], Centre);
  say(p, 10, 26, u"DIRECTOR/A"_s, f[1], Centre);
  say(p, 11.9, 19.5, QString(38, u'.'), f[1], Centre);
  say(p, 12.2, 19.5, u"FIRMA DEL PADRE/MADRE o TUTOR"_s, f[1], Centre);
  say(p, 13.5, 22, u"CAMBIO DE JARDÍN DE INFANTES"_s, f[2], Centre);
  say(p, 14.0, 22, u"La primer casilla debe ser llenada por el Jardín de Infantes"_s, f[1], Centre);
  say(p, 14.4, 22, u"que inicia el Informe."_s, f[1], Centre);
  // This is the change-of-school grid. Rules at 18.2, 20.5, 23.5 and 26.3 make five columns, and
  // the short rules at 15.7 and 22 split the date column into entry and exit.
  kit::print::XBOX(p, 15, 15.5, 19.6, 28.4, pen);
  kit::print::XBOX(p, 16.2, 15.5, 17.9, 28.4, pen);
  for (double c : {18.2, 20.5, 23.5, 26.3}) kit::print::XLINEA(p, 15, c, 19.6, c, pen);
  kit::print::XLINEA(p, 15.7, 22, 19.6, 22, pen);
  kit::print::XLINEA(p, 15.7, 20.5, 15.7, 23.5, pen);
  say(p, 15.3, 16.9, u"Jardín de"_s, f[3], Centre);
  say(p, 15.7, 16.9, u"Infantes"_s, f[3], Centre);
  say(p, 15.3, 19.4, u"Nº de"_s, f[3], Centre);
  say(p, 15.7, 19.4, u"Inscripción"_s, f[3], Centre);
  say(p, 15.2, 22, u"Fecha de"_s, f[3], Centre);
  say(p, 15.8, 21.3, u"Ingreso"_s, f[3], Centre);
  say(p, 15.8, 22.7, u"Egreso"_s, f[3], Centre);
  say(p, 15.5, 24.9, u"Causa"_s, f[3], Centre);
  say(p, 15.3, 27.4, u"Firma del/la"_s, f[3], Centre);
  say(p, 15.7, 27.4, u"Director/a"_s, f[3], Centre);
  // The closing page takes the next sheet number, and its observation continuations follow it.
  footer(p, label, name, ++sheet, f);
  p.EndPage();
  continuations(p, observations, boxBottom, f, [&](Printer& pr) { footer(pr, label, name, ++sheet, f); });
}

}  // namespace

// Gives "Alumna" only when the trimmed sexo is exactly "F". Anything else, an empty value
// included, gives "Alumno".
QString studentLabel(const kit::db::Record& s) {
  return u"Alumn"_s + (s.value(u"sexo"_s).trimmed() == u"F" ? u"a"_s : u"o"_s);
}

// The first names come before the surnames, each trimmed, joined by one blank.
QString studentName(const kit::db::Record& s) {
  return s.value(u"sft_nombr"_s).trimmed() + u" "_s + s.value(u"sft_apell"_s).trimmed();
}

// The code is grouped 2.3.3. For example, "12345678" gives "12.345.678"; a shorter code leaves the
// last group short, so "1234567" gives "12.345.67".
QString studentDocument(const kit::db::Record& s) {
  const QString d = s.value(u"codigo"_s).toString();
  return s.value(u"tido"_s).toString() + u" - "_s + d.mid(0, 2) + u"."_s + d.mid(2, 3) + u"."_s + d.mid(5, 3);
}

// Only an "M" as the fifth character of clave means the morning shift. Any other value, or a clave
// shorter than five characters, prints TARDE.
QString studentShift(const kit::db::Record& s) {
  return s.value(u"clave"_s).toString().mid(4, 1) == u"M" ? u"MAÑANA"_s : u"TARDE"_s;
}

// Zero prints as "---". Other totals keep up to six significant digits and are padded to three
// characters, so 2 gives "  2" and 1.5 gives "1.5".
QString absenceTotal(double total) {
  if (total == 0) return u"---"_s;
  return QString::number(total, 'g', 6).rightJustified(3, u' ');
}

// The school code and the document pass through shell::CLIPVALUE2SQL before being put into the
// query text. The absence query's year range comes from grading::schoolYearBound.
bool readReport(kit::db::Server& db, const kit::db::Record& level, int year, const QString& document,
                ReportData& data) {
  const QString school = shell::CLIPVALUE2SQL(level.value(u"colegio"_s).toString());
  const QString doc = shell::CLIPVALUE2SQL(document);
  const QString yearText = QString::number(year);
  // The reads do not depend on each other: one exchange with the server.
  auto results = db.batch({
      u"SELECT a.tido,a.sexo,a.codigo,a.sft_nombr,a.sft_apell,a.cod_ciu_na,a.fechanaci,a.clave,a.direccion,"
      "a.num_mat,l.ciudad,l.provincia,l.pais FROM alumnos AS a LEFT JOIN locali AS l ON l.codigo=a.cod_ciu_na "
      "WHERE a.colegio="_s + school + u" AND a.codigo="_s + doc,
      u"SELECT i.codigo,i.materia,i.a_1,i.a_2,m.area,m.adicional FROM inicial AS i LEFT JOIN materias AS m ON "
      "m.colegio=i.colegio AND m.decual=LEFT(i.materia,1) AND m.codigo=SUBSTRING(i.materia,2,3) WHERE i.colegio="_s +
          school + u" AND i.codigo="_s + doc + u" AND i.c_lectivo="_s + yearText + u" ORDER BY i.codigo,i.posicion"_s,
      u"SELECT codigo,obs_1,obs_2 FROM inicobs WHERE colegio="_s + school + u" AND codigo="_s + doc,
      u"SELECT codigo,fecha,justifica,cantidad FROM ausentes WHERE colegio="_s + school + u" AND codigo="_s + doc +
          grading::schoolYearBound(year),
      u"SELECT p.tit1,p.tit2,p.tit3,p.tit4,l.ciudad FROM parametros AS p LEFT JOIN locali AS l ON "
      "l.codigo=p.ciudad WHERE p.codigo="_s + school + u" LIMIT 1"_s,
  });
  // Fewer or more than five results, or any failed query, returns false before `data` is reset, so
  // the caller's data is left as it was.
  if (results.size() != 5) return false;
  for (const auto& q : results) {
    if (!q->ok()) return false;
  }
  const auto& students = results[0];
  const auto& areas = results[1];
  const auto& obs = results[2];
  const auto& absences = results[3];
  const auto& params = results[4];
  data = {};
  data.parameters = params->record();
  // With no parameters row, the town is empty and every town field prints blank.
  data.town = params->isEmpty() ? QString() : params->value(u"ciudad"_s).trimmed();
  const QDate fin1 = level.value(u"fin_1"_s).toDate();
  // Each student row becomes one ReportStudent. Areas, observations and absences are matched to it
  // by codigo in a full scan of each result, with areas kept in the query's posicion order.
  for (const kit::db::Record& row : students->records()) {
    ReportStudent s;
    s.row = row;
    const QString code = row.value(u"codigo"_s).toString();
    for (const kit::db::Record& a : areas->records()) {
      if (a.value(u"codigo"_s).toString() != code) continue;
      s.areas.push_back({grading::SACACAMPO(a.value(u"area"_s).toInt()), a.value(u"adicional"_s).toString(),
                         a.value(u"a_1"_s).toString(), a.value(u"a_2"_s).toString()});
    }
    // If several observation rows match, the last one read wins.
    for (const kit::db::Record& o : obs->records()) {
      if (o.value(u"codigo"_s).toString() != code) continue;
      s.obs_1 = o.value(u"obs_1"_s).toString();
      s.obs_2 = o.value(u"obs_2"_s).toString();
    }
    for (const kit::db::Record& a : absences->records()) {
      if (a.value(u"codigo"_s).toString() != code) continue;
      const QDate date = a.value(u"fecha"_s).toDate();
      // Absences dated on or before fin_1 count in stage 1 (index 0). All others go to stage 2,
      // including every absence when either date is invalid. Each row's cantidad adds to the
      // justified or unjustified total.
      const int stage = fin1.isValid() && date.isValid() && date <= fin1 ? 0 : 1;
      (a.value(u"justifica"_s).toBool() ? s.justified : s.unjustified)[stage] += a.value(u"cantidad"_s).toDouble();
    }
    data.students.push_back(std::move(s));
  }
  return true;
}

// Layout 1 selects layout1, and any other value selects layout2. Only layout 1 uses `stage`.
void printReport(Printer& p, const kit::db::Record& level, int layout, int stage, const ReportData& data, int year) {
  const Fonts fonts(p);
  for (const ReportStudent& s : data.students) {
    if (layout == 1) {
      layout1(p, level, stage, s, year, fonts);
    } else {
      layout2(p, level, data, s, year, fonts);
    }
  }
}

// The school code is stored in the shared state before the connection check, so it changes even
// when nothing is printed.
void ININFORME(const kit::db::Record& level, int layout, int stage, const QString& document) {
  shell::State& st = shell::state();
  st.CODI_COLEGIO = level.value(u"colegio"_s).toString();
  if (!shell::connected()) return;
  ReportData data;
  // A failed read returns without a message or a printer.
  if (!readReport(shell::OSERVER(), level, st.C_LECTIVO, document, data)) return;
  // The printer is always A4. The detail is the first student's name, or empty when the document
  // matched no student, in which case no pages are printed.
  auto prn = Printer::begin({.document = u"Vista previa impresión del Informe de Progreso Escolar..."_s,
                             .title = u"Informe de Progreso Escolar"_s,
                             .detail = {data.students.empty() ? QString() : studentName(data.students.front().row)},
                             .modal = true,
                             .paper = kit::print::Paper::A4,
                             .orientation = layout == 2 ? kit::print::Orientation::Landscape
                                                        : kit::print::Orientation::Portrait});
  if (!prn) return;
  // The same C_LECTIVO year both bounds the queries and is printed on the report.
  printReport(*prn, level, layout, stage, data, st.C_LECTIVO);
  prn->End();
}

}  // namespace gradeprint
