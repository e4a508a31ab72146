// The browse grid: colours, frozen columns, incremental search, moving to a
// row, keys, and the export to .xlsx read back from the file.
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <QUrl>
#include <QTemporaryDir>
#include <QToolTip>
#include <QHelpEvent>
#include <QApplication>

#include <gtest/gtest.h>

#include "kit/gui/desktop.h"
#include "kit/gui/dialog.h"
#include "kit/gui/fonts.h"
#include "scripted_user.h"
#include "spreadsheet.h"
#include "standing.h"

using namespace Qt::StringLiterals;
using kit::gui::Column;
using kit::gui::Dialog;
using kit::gui::Grid;
using testsupport::DialogDriver;
using testsupport::ScriptedUser;

namespace {

struct Teacher {
  QString name;
  QString document;
  QString grade;
};

std::vector<Teacher> teachers() {
  return {
      {u"Pérez, Ana"_s, u"20111222"_s, u" 7.50"_s},  {u"Gómez, Luis"_s, u"18333444"_s, u"--"_s},
      {u"Núñez, Eva"_s, u"30555666"_s, u"10.00"_s},  {u"Gordillo, Raúl"_s, u"25777888"_s, u" 4.00"_s},
      {u"Álvarez, Sol"_s, u"33999000"_s, u" 6.25"_s},
  };
}

// A grid over `rows` with three shown columns and one hidden.
void bind(Grid* grid, std::vector<Teacher>& rows) {
  grid->setColumns({
      Column{.header = u"Apellido y Nombre"_s, .width = 160, .text = [&rows](int r) { return rows[size_t(r)].name; }},
      Column{.header = u"Nº Documento"_s, .width = 90, .align = Qt::AlignCenter,
             .text = [&rows](int r) { return rows[size_t(r)].document; }},
      Column{.header = u"Nota"_s, .width = 60, .align = Qt::AlignRight | Qt::AlignVCenter,
             .text = [&rows](int r) { return rows[size_t(r)].grade; },
             .color = [&rows](int r) {
               return rows[size_t(r)].grade == u"--"_s ? QColor(255, 0, 0) : QColor(0, 0, 128);
             }},
      Column{.header = u"Oculta"_s, .text = [](int r) { return QString::number(r); }, .hidden = true},
  });
  grid->setRowCount(int(rows.size()));
}

QColor pixelAt(const QImage& image, QPoint p) { return QColor(image.pixel(p)); }

// KITGRILLA with the teachers bound to grid 999.
struct GridDialog {
  ScriptedUser user;
  std::vector<Teacher> rows = teachers();
  Dialog dialog{u"KITGRILLA"_s};
  Grid* grid = dialog.grid(999);

  GridDialog() { bind(grid, rows); }
  int run(std::function<void(DialogDriver&)> steps) { return user.run(dialog, std::move(steps)); }
};

TEST(Grid, RowColoursAndTheSelectedRow) {
  GridDialog g;
  Grid* grid = g.grid;
  g.run([&](DialogDriver&) {
    grid->goTo(2);
    QTableView* v = grid->view();
    const QImage image = v->viewport()->grab().toImage();
    // A point of each row clear of its text: the right end of the name column.
    auto background = [&](int position) {
      const QRect r = v->visualRect(v->model()->index(position, 0));
      return pixelAt(image, QPoint(r.right() - 4, r.top() + 2));
    };
    EXPECT_EQ(background(0), QColor(255, 255, 255));
    EXPECT_EQ(background(1), QColor(203, 223, 254));
    EXPECT_EQ(background(2), QColor(0, 162, 232));  // selected: azure
    EXPECT_EQ(background(3), QColor(203, 223, 254));
    // The selected row's text is navy; elsewhere each column's colour rule holds.
    EXPECT_EQ(grid->selectionText(), QColor(0, 0, 128));
    const QModelIndex grade = v->model()->index(1, 2);
    EXPECT_EQ(grade.data(Qt::ForegroundRole).value<QColor>(), QColor(255, 0, 0));
    EXPECT_EQ(v->model()->index(0, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(0, 0, 0));
    const QRect selected = v->visualRect(v->model()->index(2, 0));
    int navy = 0;
    for (int x = selected.left(); x <= selected.right(); ++x) {
      for (int y = selected.top(); y <= selected.bottom(); ++y) {
        if (pixelAt(image, QPoint(x, y)) == QColor(0, 0, 128)) ++navy;
      }
    }
    EXPECT_GT(navy, 0) << "no navy text in the selected row";
    EXPECT_TRUE(v->isColumnHidden(3));
  });
  // Escape with no action of the grid's own: the dialog closes.
  EXPECT_FALSE(g.dialog.isVisible());
}

TEST(Grid, FrozenColumnStaysWhenScrollingSideways) {
  GridDialog g;
  Grid* grid = g.grid;
  grid->setColumnWidth(2, 300);
  grid->setColumnWidth(3, 300);
  grid->setFrozenColumns(1);
  g.run([&](DialogDriver&) {
    QTableView* v = grid->view();
    QTableView* f = grid->frozenView();
    ASSERT_TRUE(f->isVisible());
    EXPECT_FALSE(f->isColumnHidden(0));
    EXPECT_TRUE(f->isColumnHidden(1));
    EXPECT_TRUE(f->isColumnHidden(2));
    v->horizontalScrollBar()->setValue(v->horizontalScrollBar()->maximum());
    QApplication::processEvents();
    ASSERT_GT(v->horizontalScrollBar()->value(), 0);
    EXPECT_LT(v->columnViewportPosition(0), 0);      // scrolled away underneath ...
    EXPECT_EQ(f->columnViewportPosition(0), 0);      // ... and still shown in front
    EXPECT_EQ(f->geometry().left(), v->frameWidth());
    EXPECT_EQ(f->width(), 160);
    // The frozen part follows the rows up and down.
    grid->setRowHeight(60);
    grid->goTo(4);
    QApplication::processEvents();
    EXPECT_EQ(f->verticalScrollBar()->value(), v->verticalScrollBar()->value());
  });
}

TEST(Grid, IncrementalSearchShowsWhatWasTyped) {
  GridDialog g;
  Grid* grid = g.grid;
  grid->setIncrementalSearch(1, g.dialog.label(102));
  g.run([&](DialogDriver& d) {
    grid->setFocus();
    d.typeHere(u"g"_s);
    EXPECT_EQ(grid->current(), 1);  // Gómez: letter case aside
    EXPECT_EQ(g.dialog.label(102)->text(), u"g"_s);
    d.typeHere(u"or"_s);
    EXPECT_EQ(grid->current(), 3);  // Gordillo
    d.typeHere(u"x"_s);             // nothing begins "gorx": stays
    EXPECT_EQ(grid->current(), 3);
    EXPECT_EQ(g.dialog.label(102)->text(), u"gor"_s);
    d.key(Qt::Key_Backspace);
    EXPECT_EQ(grid->current(), 1);
    EXPECT_EQ(g.dialog.label(102)->text(), u"go"_s);
  });
}

// The search compares as the database's Spanish collation does: letter case
// and accents aside, "ñ" a letter of its own.
TEST(Grid, IncrementalSearchIgnoresCaseAndAccentsButNotTheEnye) {
  struct Case {
    QString typed;
    int row;  // -1: nothing found, the first row stays
    QString shown;
  };
  const std::vector<Case> cases = {
      {u"PE"_s, 0, u"PE"_s},         // Pérez
      {u"pér"_s, 0, u"pér"_s},
      {u"GO"_s, 1, u"GO"_s},         // Gómez before Gordillo
      {u"gom"_s, 1, u"gom"_s},
      {u"a"_s, 4, u"a"_s},           // Álvarez
      {u"ÁLV"_s, 4, u"ÁLV"_s},
      {u"nuñ"_s, 2, u"nuñ"_s},       // Núñez
      {u"nun"_s, 2, u"nu"_s},        // "n" is not "ñ": the last key finds nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    GridDialog g;
    Grid* grid = g.grid;
    grid->setIncrementalSearch(1, g.dialog.label(102));
    g.run([&](DialogDriver& d) {
      grid->setFocus();
      d.typeHere(c.typed);
      EXPECT_EQ(grid->current(), c.row);
      EXPECT_EQ(g.dialog.label(102)->text(), c.shown);
    });
  }
}

// A column that fits its texts is as wide as its widest one: none is cut,
// also after the rows change; a column that does not keeps its width and
// cuts.
TEST(Grid, AFittingColumnShowsEveryTextWhole) {
  GridDialog g;
  Grid* grid = g.grid;
  std::vector<QString> dates = {u"02-03-2026"_s, u"15-12-2025"_s};
  std::vector<QString> courses = {u"01º '01' M 0003"_s, u"1º 'A' M"_s};
  grid->setColumns({
      Column{.header = u"Fec.Ing."_s, .width = 40, .text = [&](int r) { return dates[size_t(r)]; }, .fit = true},
      Column{.header = u"Curso"_s, .width = 40, .text = [&](int r) { return courses[size_t(r)]; }, .fit = true},
      Column{.header = u"Otro"_s, .width = 40, .text = [&](int r) { return courses[size_t(r)]; }},
  });
  grid->setRowCount(2);
  g.run([&](DialogDriver&) {
    for (int r = 0; r < 2; ++r) {
      EXPECT_FALSE(grid->isCellCut(r, 1)) << dates[size_t(r)].toStdString();
      EXPECT_FALSE(grid->isCellCut(r, 2)) << courses[size_t(r)].toStdString();
    }
    EXPECT_TRUE(grid->isCellCut(0, 3));
    EXPECT_EQ(grid->columnWidth(3), 40);
    courses.push_back(u"03º 'B' T 0012 BACHILLER"_s);
    dates.push_back(u"28-02-2026"_s);
    grid->refresh(3);
    EXPECT_FALSE(grid->isCellCut(2, 2)) << "the longer course after the refresh";
    EXPECT_FALSE(grid->isCellCut(0, 2));
    // A text whose advance falls a pixel short of what its cell lays out.
    courses.push_back(u"carlos.perez.secundario@institutosanmartin.edu.ar"_s);
    dates.push_back(u"01-03-2026"_s);
    grid->refresh(4);
    EXPECT_FALSE(grid->isCellCut(3, 2)) << courses.back().toStdString();
  });
}

TEST(Grid, MovesToKeyAndKeepsTheRowAcrossRefreshAndSort) {
  GridDialog g;
  Grid* grid = g.grid;
  std::vector<int> chosen;
  grid->onChoose([&](int row) { chosen.push_back(row); });
  g.run([&](DialogDriver& d) {
    EXPECT_TRUE(grid->locate([&](int r) { return g.rows[size_t(r)].document == u"30555666"_s; }));
    EXPECT_EQ(grid->current(), 2);
    EXPECT_FALSE(grid->locate([&](int r) { return g.rows[size_t(r)].document == u"0"_s; }));
    EXPECT_EQ(grid->current(), 2);
    grid->setFocus();
    d.key(Qt::Key_Return);
    // Sorting by name shows another order but keeps the same row current and
    // hands on array indexes, not screen positions.
    grid->setSortable(true);
    QTest::mouseClick(grid->view()->horizontalHeader()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(20, 5));
    EXPECT_EQ(grid->sortColumn(), 1);
    EXPECT_EQ(grid->rowAtShown(0), 4);  // Álvarez first
    EXPECT_EQ(grid->current(), 2);
    d.key(Qt::Key_Down);
    EXPECT_EQ(grid->current(), 0);  // Núñez is followed by Pérez
    d.key(Qt::Key_Enter);
    // The array grows and shrinks under the grid.
    g.rows.push_back({u"Zapata, Ian"_s, u"40111222"_s, u" 9.00"_s});
    grid->refresh(int(g.rows.size()));
    EXPECT_EQ(grid->current(), 0);
    EXPECT_EQ(grid->rowAtShown(5), 5);
    g.rows.erase(g.rows.begin());
    grid->refresh(int(g.rows.size()));
    EXPECT_GE(grid->current(), 0);
    EXPECT_EQ(grid->view()->model()->rowCount(), 5);
  });
  EXPECT_EQ(chosen, (std::vector<int>{2, 0}));
}

// A cell narrower than its text (one line high) cuts it with "…" instead of
// wrapping it into two cut lines, and shows it whole as its tool tip.
TEST(Grid, ANarrowCellCutsItsTextAndShowsItWholeAsItsTip) {
  GridDialog g;
  Grid* grid = g.grid;
  const QString course = u"3º Año 2ª División Turno Tarde"_s;
  g.rows[0].name = course;
  grid->setColumnWidth(1, 70);
  grid->refresh(int(g.rows.size()));
  g.run([&](DialogDriver&) {
    QTableView* v = grid->view();
    auto tipOf = [&](int row, int column) {
      QToolTip::hideText();
      const QRect r = v->visualRect(v->model()->index(row, column));
      QHelpEvent tip(QEvent::ToolTip, r.center(), v->viewport()->mapToGlobal(r.center()));
      QApplication::sendEvent(v->viewport(), &tip);
      return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    // (A tip once shown leaves with a delay: the fitting cell is asked first.)
    EXPECT_EQ(tipOf(0, 1), QString()) << "a text that fits has no tip";
    EXPECT_EQ(tipOf(0, 0), course);
  });
}

// A heading is never cut: a column narrower than its heading shows as wide
// as the heading needs, in both parts of a grid with frozen columns and
// after the font changes; a column whose heading fits, or that has none,
// keeps the width it was given. A cut cell of a frozen column shows its
// whole text as its tip too.
TEST(Grid, AColumnIsAtLeastAsWideAsItsHeading) {
  GridDialog g;
  Grid* grid = g.grid;
  const QString course = u"1º 'A' M BACHILLER EN CIENCIAS NATURALES"_s;
  grid->setColumns({
      Column{.header = u"Asignatura"_s, .width = 220, .text = [](int) { return u"Matemática"_s; }},
      Column{.header = u"Sala/Grado/Curso"_s, .width = 70, .align = Qt::AlignCenter,
             .text = [&](int) { return course; }},
      Column{.header = u"OCol.1T"_s, .width = 35, .align = Qt::AlignCenter, .text = [](int) { return u"--.--"_s; }},
      Column{.header = u"C1"_s, .width = 25, .text = [](int) { return u" 7"_s; }},
      Column{.width = 24, .kind = Column::Kind::Check, .checked = [](int) { return true; }},
  });
  grid->setFrozenColumns(2);
  grid->setRowCount(3);
  auto fits = [&](QHeaderView* h, int section, const QString& heading) {
    const int margin = h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
    return QFontMetrics(h->font()).horizontalAdvance(heading) + 2 * margin <= h->sectionSize(section);
  };
  g.run([&](DialogDriver&) {
    QHeaderView* h = grid->view()->horizontalHeader();
    QHeaderView* frozen = grid->frozenView()->horizontalHeader();
    EXPECT_TRUE(fits(h, 1, u"Sala/Grado/Curso"_s)) << h->sectionSize(1);
    EXPECT_TRUE(fits(frozen, 1, u"Sala/Grado/Curso"_s)) << frozen->sectionSize(1);
    EXPECT_TRUE(fits(h, 2, u"OCol.1T"_s)) << h->sectionSize(2);
    EXPECT_EQ(h->sectionSize(0), 220);
    EXPECT_EQ(h->sectionSize(3), 25) << "a heading that fits leaves the width given";
    EXPECT_EQ(h->sectionSize(4), 24) << "no heading, no change";
    EXPECT_EQ(grid->columnWidth(3), h->sectionSize(2));
    EXPECT_EQ(grid->frozenView()->width(), h->sectionSize(0) + h->sectionSize(1));

    QTableView* f = grid->frozenView();
    QToolTip::hideText();
    const QRect r = f->visualRect(f->model()->index(0, 1));
    QHelpEvent tip(QEvent::ToolTip, r.center(), f->viewport()->mapToGlobal(r.center()));
    QApplication::sendEvent(f->viewport(), &tip);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), course);
    QToolTip::hideText();

    // A larger font: the heading still fits.
    g.dialog.setFont(kit::gui::font(u"Tahoma"_s, 16, true));
    EXPECT_TRUE(fits(h, 2, u"OCol.1T"_s)) << h->sectionSize(2);
    grid->setHeader(4, u"Cd.1 Trimestre"_s);
    EXPECT_TRUE(fits(h, 3, u"Cd.1 Trimestre"_s)) << h->sectionSize(3);
  });
}

TEST(Grid, ExportWritesTheShownColumnsAndOpensTheFile) {
  GridDialog g;
  Grid* grid = g.grid;
  grid->setSortable(true);
  grid->sortBy(2);  // by document: the file follows the order on the screen
  QStringList opened;
  kit::gui::setUrlOpener([&](const QUrl& url) {
    opened << url.toLocalFile();
    return true;
  });
  const bool ok = grid->exportToSpreadsheet(u"Docentes"_s);
  kit::gui::setUrlOpener({});
  ASSERT_TRUE(ok);
  ASSERT_EQ(opened.size(), 1);
  EXPECT_TRUE(opened.front().endsWith(u".xlsx"_s));
  const auto sheet = testsupport::readSpreadsheet(opened.front());
  ASSERT_EQ(sheet.size(), 7u);  // title, headers, five rows
  EXPECT_EQ(sheet[0], QStringList{u"Docentes"_s});
  EXPECT_EQ(sheet[1], (QStringList{u"Apellido y Nombre"_s, u"Nº Documento"_s, u"Nota"_s}));
  EXPECT_EQ(sheet[2], (QStringList{u"Gómez, Luis"_s, u"18333444"_s, u"--"_s}));
  EXPECT_EQ(sheet[3], (QStringList{u"Pérez, Ana"_s, u"20111222"_s, u" 7.50"_s}));
  EXPECT_EQ(sheet[6], (QStringList{u"Álvarez, Sol"_s, u"33999000"_s, u" 6.25"_s}));
  QFile::remove(opened.front());
}

// A text is a number only where it writes one in plain decimals.
TEST(Grid, DecimalNumbersAreReadFromPlainDecimalsOnly) {
  const struct {
    QString text;
    bool number;
    double value;
    int decimals;
  } cases[] = {
      {u" 7.50"_s, true, 7.5, 2}, {u"10"_s, true, 10, 0},    {u"7.5"_s, true, 7.5, 1},
      {u" 8 "_s, true, 8, 0},     {u"-3.25"_s, true, -3.25, 2}, {u"0.0"_s, true, 0, 1},
      {u"0087"_s, true, 87, 0},   {u"--"_s, false, 0, 0},     {u"--.--"_s, false, 0, 0},
      {u"7,5"_s, false, 0, 0},    {u"1e3"_s, false, 0, 0},    {u"7."_s, false, 0, 0},
      {u".5"_s, false, 0, 0},     {u"+7"_s, false, 0, 0},     {u"7.5.1"_s, false, 0, 0},
      {u"A "_s, false, 0, 0},     {u"S/CLF"_s, false, 0, 0},  {u"12-05-2026"_s, false, 0, 0},
      {u"٣"_s, false, 0, 0},      {u""_s, false, 0, 0},       {u"  "_s, false, 0, 0},
      {u"-"_s, false, 0, 0},
  };
  for (const auto& c : cases) {
    const auto n = kit::office::decimalNumber(c.text);
    ASSERT_EQ(n.has_value(), c.number) << c.text.toStdString();
    if (!n) continue;
    EXPECT_DOUBLE_EQ(n->value, c.value) << c.text.toStdString();
    EXPECT_EQ(n->decimals, c.decimals) << c.text.toStdString();
  }
}

// A column that says it holds numbers goes as numbers shown with their
// decimals; every other column goes as text, a code with leading zeros or a
// document number too.
TEST(Grid, ExportHoldsNumbersAsNumbersAndCodesAsText) {
  struct Line {
    QString school, document, grade;
    int students;
  };
  const std::vector<Line> lines{{u"0087"_s, u"20111222"_s, u" 7.50"_s, 3},
                                {u"0001"_s, u"07000111"_s, u"--"_s, 12},
                                {u"1000"_s, u"18333444"_s, u"10"_s, 0},
                                {u"0000"_s, u"33999000"_s, u"7.5"_s, 1},
                                {u"0042"_s, u"20111223"_s, u"A"_s, 2}};
  Grid grid;
  grid.setColumns({
      {.header = u"Escuela"_s, .text = [&](int r) { return lines[size_t(r)].school; }},
      {.header = u"Documento"_s, .text = [&](int r) { return lines[size_t(r)].document; }},
      {.header = u"Nota"_s,
       .text = [&](int r) { return lines[size_t(r)].grade; },
       .number = [&](int r) { return kit::office::decimalNumber(lines[size_t(r)].grade); }},
      {.header = u"Alumnos"_s,
       .text = [&](int r) { return QString::number(lines[size_t(r)].students); },
       .number = [&](int r) { return kit::office::Number{double(lines[size_t(r)].students), 0}; }},
  });
  grid.setRowCount(int(lines.size()));
  QTemporaryDir dir;
  const QString file = dir.filePath(u"mixta.xlsx"_s);
  ASSERT_EQ(grid.writeSpreadsheet(file, u"Escuelas"_s), file);
  const auto cells = testsupport::readSpreadsheetCells(file);
  struct Cell {
    QString text;
    bool number;
    QString format;
  };
  const std::vector<std::vector<Cell>> expected{
      {{u"0087"_s, false, {}}, {u"20111222"_s, false, {}}, {u"7.5"_s, true, u"0.00"_s}, {u"3"_s, true, u"0"_s}},
      {{u"0001"_s, false, {}}, {u"07000111"_s, false, {}}, {u"--"_s, false, {}}, {u"12"_s, true, u"0"_s}},
      {{u"1000"_s, false, {}}, {u"18333444"_s, false, {}}, {u"10"_s, true, u"0"_s}, {u"0"_s, true, u"0"_s}},
      {{u"0000"_s, false, {}}, {u"33999000"_s, false, {}}, {u"7.5"_s, true, u"0.0"_s}, {u"1"_s, true, u"0"_s}},
      {{u"0042"_s, false, {}}, {u"20111223"_s, false, {}}, {u"A"_s, false, {}}, {u"2"_s, true, u"0"_s}},
  };
  ASSERT_EQ(cells.size(), 2 + expected.size());
  EXPECT_EQ(cells[0].at(0).text, u"Escuelas"_s);
  EXPECT_EQ(cells[1].at(3).text, u"Alumnos"_s);
  for (size_t r = 0; r < expected.size(); ++r) {
    ASSERT_EQ(cells[2 + r].size(), expected[r].size());
    for (size_t c = 0; c < expected[r].size(); ++c) {
      SCOPED_TRACE(std::to_string(r) + " " + std::to_string(c));
      EXPECT_EQ(cells[2 + r][c].text.toStdString(), expected[r][c].text.toStdString());
      EXPECT_EQ(cells[2 + r][c].number, expected[r][c].number);
      if (expected[r][c].number) {
        EXPECT_EQ(cells[2 + r][c].format.toStdString(), expected[r][c].format.toStdString());
      }
    }
  }
}

// With no program to open it, the spreadsheet is offered for saving where
// the user chooses (the private temporary folder is no place to find it).
TEST(Grid, ExportWithoutAProgramOffersToSaveTheFileElsewhere) {
  QTemporaryDir folder;
  const QString chosen = folder.filePath(u"docentes"_s);
  kit::gui::setUrlOpener([](const QUrl&) { return false; });
  {
    GridDialog g;
    g.user.expectBox({.kind = testsupport::Box::YesNo, .answer = testsupport::Answer::Yes});
    g.user.answerFile(chosen);
    g.user.expectBox({.kind = testsupport::Box::Info,
                      .text = u"La planilla fue guardada en '"_s + chosen + u".xlsx'."_s});
    EXPECT_TRUE(g.grid->exportToSpreadsheet(u"Docentes"_s));
    g.user.verifyDone();
    EXPECT_TRUE(g.user.boxes().front().text.contains(u"No hay un programa para abrir la planilla"_s));
    const auto sheet = testsupport::readSpreadsheet(chosen + u".xlsx"_s);
    ASSERT_EQ(sheet.size(), 7u);
    EXPECT_EQ(sheet[0], QStringList{u"Docentes"_s});
  }
  {
    // Declined: nothing is written where the user would look.
    GridDialog g;
    g.user.expectBox({.kind = testsupport::Box::YesNo, .answer = testsupport::Answer::No});
    EXPECT_FALSE(g.grid->exportToSpreadsheet(u"Otra"_s));
    g.user.verifyDone();
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{u"docentes.xlsx"_s});
  }
  {
    // An existing file is replaced whole once the user agrees.
    QFile old(chosen + u".xlsx"_s);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    GridDialog g;
    g.user.expectBox({.kind = testsupport::Box::YesNo, .answer = testsupport::Answer::Yes});
    g.user.answerFile(chosen);
    g.user.expectBox({.kind = testsupport::Box::NoYes,
                      .text = u"El archivo '"_s + chosen + u".xlsx' ya existe, desea reemplazarlo?"_s,
                      .answer = testsupport::Answer::Yes});
    g.user.expectBox({.kind = testsupport::Box::Info});
    EXPECT_TRUE(g.grid->exportToSpreadsheet(u"Docentes"_s));
    g.user.verifyDone();
    EXPECT_EQ(testsupport::readSpreadsheet(chosen + u".xlsx"_s).size(), 7u);
  }
  {
    // A copy that cannot be written keeps what stood there: here the chosen
    // name is a folder holding a file.
    const QString blocked = folder.filePath(u"bloqueada"_s);
    ASSERT_TRUE(QDir().mkpath(blocked + u".xlsx"_s));
    QFile inside(blocked + u".xlsx/dentro.txt"_s);
    ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
    inside.write("keep");
    inside.close();
    GridDialog g;
    g.user.expectBox({.kind = testsupport::Box::YesNo, .answer = testsupport::Answer::Yes});
    g.user.answerFile(blocked);
    g.user.expectBox({.kind = testsupport::Box::NoYes, .answer = testsupport::Answer::Yes});
    g.user.expectBox({.kind = testsupport::Box::Stop,
                      .text = u"No se pudo guardar la planilla en '"_s + blocked + u".xlsx' - Verifique..."_s});
    EXPECT_FALSE(g.grid->exportToSpreadsheet(u"Docentes"_s));
    g.user.verifyDone();
    EXPECT_TRUE(QFileInfo::exists(blocked + u".xlsx/dentro.txt"_s));
  }
  kit::gui::setUrlOpener({});
}

// The spreadsheet kept where the user chooses replaces whatever stands at
// that name once the user agrees, a link (dangling or not) included, which
// is replaced and never written through.
TEST(Grid, AKeptSpreadsheetReplacesWhateverStandsAtItsNameNeverWritingThroughALink) {
  QTemporaryDir folder, home;
  ASSERT_TRUE(folder.isValid() && home.isValid());
  const QString chosen = folder.filePath(u"docentes"_s), there = chosen + u".xlsx"_s;
  kit::gui::setUrlOpener([](const QUrl&) { return false; });
  // Each export is dated: the kept copy is checked by what it holds.
  testsupport::overEveryStanding(there, home.path(), std::nullopt, [&](const testsupport::Attempt& a) {
    GridDialog g;
    g.user.expectBox({.kind = testsupport::Box::YesNo, .answer = testsupport::Answer::Yes});
    g.user.answerFile(chosen);
    if (a.asks)
      g.user.expectBox({.kind = testsupport::Box::NoYes,
                        .text = u"El archivo '"_s + there + u"' ya existe, desea reemplazarlo?"_s,
                        .answer = a.answer});
    if (a.written)
      g.user.expectBox({.kind = testsupport::Box::Info, .text = u"La planilla fue guardada en '"_s + there + u"'."_s});
    else if (a.agreed)
      g.user.expectBox({.kind = testsupport::Box::Stop});
    EXPECT_EQ(g.grid->exportToSpreadsheet(u"Docentes"_s), a.written);
    g.user.verifyDone();
    if (a.written) {
      EXPECT_EQ(testsupport::readSpreadsheet(there).size(), 7u);
    }
  });
  kit::gui::setUrlOpener({});
}

}  // namespace
