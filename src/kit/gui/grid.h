#pragma once

#include <QColor>
#include <QPixmap>
#include <QPointer>
#include <QTableView>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "kit/office/xlsx.h"

// The browse grid: a view over an array the caller owns. Row r is element r
// of that array (from 0); columns are numbered from 1 as the screens number
// them. The grid asks its callbacks for what to show, so after the array
// changes it only needs refresh() (rows added or removed) or redraw().
namespace kit::gui {

class Label;

struct Column {
  enum class Kind { Text, Check, Picture };

  QString header;
  int width = 80;
  Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
  std::function<QString(int row)> text;
  std::function<QColor(int row)> color;       // text colour; invalid: the grid's
  std::function<QColor(int row)> background;  // invalid: the grid's row colours
  Kind kind = Kind::Text;
  std::function<bool(int row)> checked;       // Kind::Check
  std::function<QPixmap(int row)> picture;    // Kind::Picture
  std::function<QVariant(int row)> sortKey;   // when the text does not sort right (dates)
  bool hidden = false;
  // Shown at least as wide as its widest text, measured when the rows are
  // read (refresh()), so that no value of the column is cut.
  bool fit = false;
  // A cell with an edit button at its right end: a click on the button, or
  // F2 on the row, runs this (the first such column takes F2).
  std::function<void(int row)> edit;
  // A left click on a cell of the column runs this (a check column's tick);
  // the row becomes current and is repainted.
  std::function<void(int row)> click;
  // What the column holds, for a spreadsheet: a cell's number (shown with
  // its decimals), or none where the cell is no number. Without it every
  // cell goes as its text: names, codes and document numbers stay text.
  std::function<std::optional<office::Number>(int row)> number;
};

class GridModel;

class Grid : public QWidget {
  Q_OBJECT
 public:
  explicit Grid(QWidget* parent = nullptr);
  ~Grid() override;

  void setColumns(std::vector<Column> columns);
  void addColumn(Column column);
  Column& column(int n);
  const Column& column(int n) const;
  int columnCount() const { return int(columns_.size()); }
  // After changing a column's fields through column().
  void columnsChanged();
  void setColumnHidden(int n, bool hidden);
  // The width a column asks for; it is shown wider where its heading needs
  // more room (columnWidth() tells what it shows).
  void setColumnWidth(int n, int width);
  int columnWidth(int n) const { return shownWidth(n); }
  void setHeader(int n, const QString& header);

  void setRowCount(int count);
  int rowCount() const { return rows_; }
  // The array changed size: rows are read again; the current row stays when
  // it still exists, else the last row becomes current.
  void refresh(int count);
  // Values changed, same rows.
  void redraw();

  // The current row (array index), -1 when the grid is empty.
  int current() const;
  bool goTo(int row);
  // By place on the screen, from 0 (differs from the array index when sorted).
  bool goToShown(int position);
  int shownPosition(int row) const;
  int rowAtShown(int position) const;
  // Moves to the first row, in shown order, that matches; false when none does.
  bool locate(const std::function<bool(int row)>& match);

  void setFrozenColumns(int n);
  int frozenColumns() const { return frozen_; }
  void setRowHeight(int pixels);
  void setTextColor(const QColor& color);
  QColor textColor() const { return textColor_; }
  void setSelectionColors(const QColor& text, const QColor& background);
  QColor selectionText() const { return selText_; }
  QColor selectionBackground() const { return selBackground_; }
  // The alternating row backgrounds; the same colour twice for a plain one.
  void setRowColors(const QColor& first, const QColor& second);
  void setShowGrid(bool show);

  // Clicking a header sorts the rows by that column.
  void setSortable(bool sortable) { sortable_ = sortable; }
  void sortBy(int column);
  int sortColumn() const { return sortColumn_; }

  // Typing while the grid has the focus moves to the first row whose text in
  // the column begins with what was typed (letter case aside); the label
  // shows the typed text. The sort column becomes the search column when the
  // grid is sortable.
  void setIncrementalSearch(int column, Label* label = nullptr);
  const QString& searchText() const { return search_; }


  void onEnter(std::function<void(int row)> action) { onEnter_ = std::move(action); }
  void onDoubleClick(std::function<void(int row)> action) { onDoubleClick_ = std::move(action); }
  // Enter and double click alike.
  void onChoose(std::function<void(int row)> action);
  // A double click that tells the cell's column (numbered from 1); it runs
  // instead of onDoubleClick when set.
  void onDoubleClickCell(std::function<void(int row, int column)> action) { onDoubleClickCell_ = std::move(action); }
  // The cell's rectangle on the screen (global coordinates); empty when the
  // row or column is not shown.
  QRect cellRect(int row, int column) const;
  // The edit button of a cell with one, in the view's viewport coordinates.
  QRect editButtonRect(int row, int column) const;
  // Escape; without an action Escape goes on to the dialog (which closes).
  void onEscape(std::function<void(int row)> action) { onEscape_ = std::move(action); }
  void onKey(int key, std::function<void(int row)> action) { keys_[key] = std::move(action); }
  void onChange(std::function<void(int row)> action) { onChange_ = std::move(action); }

  // Writes the shown columns and rows to an .xlsx file in the private
  // temporary folder and opens it with the desktop's program for it; when
  // no program opens it, offers to save it where the user chooses. A
  // failure is told to the user; returns false then.
  bool exportToSpreadsheet(const QString& title = QString());
  // The same file without opening it; empty on failure.
  QString writeSpreadsheet(const QString& path, const QString& title = QString()) const;

  QTableView* view() const { return view_; }
  QTableView* frozenView() const { return frozenView_; }

  // What a cell shows, as the model gives it to the views.
  QString cellText(int row, int column) const;
  // The cell's text does not show whole (it is cut with "…").
  bool isCellCut(int row, int column) const;

 protected:
  bool eventFilter(QObject* object, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  // A new font gives the headings new widths.
  void changeEvent(QEvent* event) override;

 private:
  friend class GridModel;
  friend class GridDelegate;

  void rebuildColumns();
  // The widths the fitting columns need for the rows now read.
  void measureFits();
  int shownWidth(int n) const;
  void applySort();
  void updateFrozen();
  bool handleKey(QKeyEvent* event);
  void search(const QString& text);
  void showSearch();
  int firstShownColumn() const;

  std::vector<Column> columns_;
  std::vector<int> order_;  // shown position -> row
  std::vector<int> fitted_;  // by column, from measureFits()
  int rows_ = 0;
  int frozen_ = 0;
  int rowHeight_ = 17;
  QColor textColor_{0, 0, 0};
  QColor selText_{0, 0, 128};
  QColor selBackground_{0, 162, 232};
  QColor rowFirst_{255, 255, 255};
  QColor rowSecond_{203, 223, 254};
  bool sortable_ = false;
  int sortColumn_ = 0;
  int searchColumn_ = 0;
  QPointer<Label> searchLabel_;
  QString search_;
  std::function<void(int)> onEnter_, onDoubleClick_, onEscape_, onChange_;
  std::function<void(int, int)> onDoubleClickCell_;
  std::map<int, std::function<void(int)>> keys_;
  GridModel* model_ = nullptr;
  QTableView* view_ = nullptr;
  QTableView* frozenView_ = nullptr;
};

}  // namespace kit::gui
