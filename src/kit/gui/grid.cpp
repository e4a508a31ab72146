/*
 * Shows a table whose cells come from per-column callbacks over the caller's rows. GridModel
 * answers Qt's views from Grid's columns_ and order_, and order_ maps each on-screen position to a
 * caller row number, so sorting never moves the caller's data. GridDelegate paints cells in the
 * grid's own colours, wraps or cuts text, and draws check boxes, pictures and edit buttons. Grid
 * owns two QTableViews over one model and one selection model: the second is laid over the left
 * edge of the first to hold frozen columns, and their scroll bars are linked. Public calls take
 * caller row numbers from 0 and column numbers from 1.
 */
#include "kit/gui/grid.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QToolTip>
#include <QHelpEvent>
#include <QAbstractItemView>
#include <algorithm>

#include "kit/gui/controls.h"
#include "kit/gui/desktop.h"
#include "kit/gui/messages.h"
#include "kit/gui/text.h"
#include "kit/office/xlsx.h"
#include "kit/os/files.h"
#include "kit/os/process.h"

namespace kit::gui {

// ---------------------------------------------------------------- model

class GridModel : public QAbstractTableModel {
 public:
  // Parented to the grid, and holds a plain pointer to it whose private state it reads directly.
  explicit GridModel(Grid* grid) : QAbstractTableModel(grid), grid_(grid) {}

  int rowCount(const QModelIndex& parent = {}) const override {
    // order_ holds one entry per row after refresh(), so this equals rows_.
    return parent.isValid() ? 0 : int(grid_->order_.size());
  }
  int columnCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : grid_->columnCount();
  }

  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid()) return {};
    // index.row() is an on-screen position; it is mapped to the caller's row, and an out-of-range
    // position yields no data.
    const int row = grid_->rowAtShown(index.row());
    if (row < 0) return {};
    const Column& c = grid_->columns_[size_t(index.column())];
    switch (role) {
      case Qt::DisplayRole:
        // Only Text columns that have a text callback show text.
        return c.kind == Column::Kind::Text && c.text ? c.text(row) : QVariant();
      case Qt::TextAlignmentRole:
        return QVariant::fromValue(c.align);
      case Qt::ForegroundRole: {
        const QColor own = c.color ? c.color(row) : QColor();
        return own.isValid() ? own : grid_->textColor_;
      }
      case Qt::BackgroundRole: {
        const QColor own = c.background ? c.background(row) : QColor();
        if (own.isValid()) return own;
        // Rows count from 1 on the screen: the 2nd, 4th, ... take the second colour.
        return index.row() % 2 == 1 ? grid_->rowSecond_ : grid_->rowFirst_;
      }
      case Qt::CheckStateRole:
        // Unchecked whenever the column has no checked callback.
        if (c.kind == Column::Kind::Check) return c.checked && c.checked(row) ? Qt::Checked : Qt::Unchecked;
        return {};
      case Qt::DecorationRole:
        if (c.kind == Column::Kind::Picture && c.picture) return c.picture(row);
        return {};
      default:
        return {};
    }
  }

  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || section < 0 || section >= grid_->columnCount()) return {};
    if (role == Qt::DisplayRole) return grid_->columns_[size_t(section)].header;
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    return {};
  }

  Qt::ItemFlags flags(const QModelIndex& index) const override {
    // No ItemIsEditable flag: cells change only through the columns' edit and click callbacks.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
  }

  void reset() {
    // An empty reset makes both views query row and column counts again.
    beginResetModel();
    endResetModel();
  }
  void changed() {
    // dataChanged is emitted only when there is at least one cell; the header range becomes 0..0
    // when there are no columns.
    if (rowCount() > 0 && columnCount() > 0)
      emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    emit headerDataChanged(Qt::Horizontal, 0, std::max(0, columnCount() - 1));
  }

 private:
  Grid* grid_;
};

// ---------------------------------------------------------------- delegate

namespace {
constexpr int kEditButton = 18;  // width and height of a cell's edit button
constexpr int kCellPadding = 3;  // between a cell's text and its sides
QRect editButtonIn(const QRect& cell) {
  // The button sits 1 pixel inside the right edge and 2 below the top, its height capped at the
  // cell height minus 4. A cell spanning x 0..99, 20 high, gives QRect(80, 2, 18, 16).
  return QRect(cell.right() - kEditButton - 1, cell.top() + 2, kEditButton, std::min(kEditButton, cell.height() - 4));
}
// Where a cell's text goes: inside its padding, left of its edit button.
QRect textRectIn(const QRect& cell, bool editable) {
  // In an editable cell 100 wide, the text keeps 100 - 3 - 23 = 74 pixels.
  return cell.adjusted(kCellPadding, 1, editable ? -(kEditButton + 2 + kCellPadding) : -kCellPadding, -1);
}

// The text as a cell shows it: wrapped over the lines the cell holds, the
// last one cut with "…" when the rest does not fit (then `cut`).
QString shownInCell(const QFont& font, const QRect& r, const QString& text, bool* cut) {
  const QFontMetrics fm(font);
  *cut = false;
  const QRect need = fm.boundingRect(r, Qt::TextWordWrap, text);
  // Empty text, or text that fits when wrapped, is returned unchanged with cut left false.
  if (text.isEmpty() || (need.height() <= r.height() && need.width() <= r.width())) return text;
  *cut = true;
  // A cell 30 high with a line spacing of 14 holds 2 lines; at least 1 line is always allowed.
  const int lines = std::max(1, r.height() / std::max(1, fm.lineSpacing()));
  QString flowing = text;
  // Turning newlines into line separators lets QTextLayout break at them inside a single
  // paragraph.
  flowing.replace(u'\n', QChar::LineSeparator);
  QTextLayout layout(flowing, font);
  layout.beginLayout();
  QStringList shown;
  for (int i = 0; i < lines; ++i) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(r.width());
    // The last line the cell holds takes the rest of the text, cut.
    const QString part = i == lines - 1 ? flowing.mid(line.textStart()) : flowing.mid(line.textStart(), line.textLength());
    shown << part.trimmed();
  }
  layout.endLayout();
  // When the layout makes no line at all, a single elided line of the simplified text is shown
  // instead.
  if (shown.isEmpty()) return fm.elidedText(text.simplified(), Qt::ElideRight, r.width());
  QString& last = shown.last();
  // Breaks left in the final line become spaces before it is elided to the width, so the "…" marks
  // where the text was cut.
  last.replace(QChar::LineSeparator, u' ');
  last = fm.elidedText(last, Qt::ElideRight, r.width());
  return shown.join(u'\n');
}
}  // namespace

// Paints the cells with the grid's colours whatever the desktop style: the
// selected row in its colours, wrapped text for rows of several lines, the
// check mark and pictures centred.
class GridDelegate : public QStyledItemDelegate {
 public:
  explicit GridDelegate(Grid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const bool selected = option.state & QStyle::State_Selected;
    // Selection colours override the per-cell colours.
    const QColor background =
        selected ? grid_->selBackground_ : index.data(Qt::BackgroundRole).value<QColor>();
    const QColor text = selected ? grid_->selText_ : index.data(Qt::ForegroundRole).value<QColor>();
    painter->save();
    painter->fillRect(option.rect, background);
    const QVariant check = index.data(Qt::CheckStateRole);
    const QVariant picture = index.data(Qt::DecorationRole);
    // A check state takes precedence over a picture, and a picture over text. The check box is
    // drawn 13 by 13 and centred, using the application style.
    if (check.isValid()) {
      QStyleOptionButton box;
      const QSize size(13, 13);
      box.rect = QRect(option.rect.center() - QPoint(size.width() / 2, size.height() / 2), size);
      box.state = QStyle::State_Enabled | (check.toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
      QApplication::style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter);
    } else if (picture.isValid()) {
      const QPixmap p = picture.value<QPixmap>();
      if (!p.isNull()) {
        // Pictures are only ever scaled down, keeping their aspect ratio; smaller ones are drawn
        // centred at their own size.
        const QPixmap fit = p.height() > option.rect.height() || p.width() > option.rect.width()
                                ? p.scaled(option.rect.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)
                                : p;
        painter->drawPixmap(option.rect.center() - QPoint(fit.width() / 2, fit.height() / 2), fit);
      }
    } else {
      painter->setPen(text);
      painter->setFont(option.font);
      const Qt::Alignment align = index.data(Qt::TextAlignmentRole).value<Qt::Alignment>();
      const bool editable = isEditable(index);
      const QRect r = textRect(option.rect, index);
      bool cut = false;
      const QString shown = shownInCell(option.font, r, index.data(Qt::DisplayRole).toString(), &cut);
      // Cut text already carries its own breaks and "…", so word wrap is added only to text that
      // was not cut.
      painter->drawText(r, int(align) | (cut ? 0 : int(Qt::TextWordWrap)), shown);
      if (editable) {
        QStyleOptionButton button;
        button.rect = editButtonIn(option.rect);
        button.text = QStringLiteral("...");
        button.state = QStyle::State_Enabled | QStyle::State_Raised;
        QApplication::style()->drawControl(QStyle::CE_PushButton, &button, painter);
      }
    }
    painter->restore();
  }

  // A cut text shows whole as the cell's tool tip.
  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override {
    if (event->type() == QEvent::ToolTip && index.isValid()) {
      const QString text = index.data(Qt::DisplayRole).toString();
      bool cut = false;
      // Measures with the same rectangle paint uses, so the tip appears only for text that was
      // actually cut. Passing option.rect makes the tip close once the mouse leaves the cell.
      shownInCell(option.font, textRect(option.rect, index), text, &cut);
      if (cut) {
        QToolTip::showText(event->globalPos(), text, view->viewport(), option.rect);
        return true;
      }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
  }

 private:
  // A column counts as editable when it has an edit callback, whether or not it is hidden.
  bool isEditable(const QModelIndex& index) const { return bool(grid_->columns_[size_t(index.column())].edit); }
  QRect textRect(const QRect& cell, const QModelIndex& index) const { return textRectIn(cell, isEditable(index)); }

  Grid* grid_;
};

// ---------------------------------------------------------------- grid

namespace {

// Whole-row single selection, no built-in editing, fixed row heights and a hidden row header. Tab
// moves focus out of the grid instead of between cells.
void setupView(QTableView* v, int rowHeight) {
  v->setSelectionBehavior(QAbstractItemView::SelectRows);
  v->setSelectionMode(QAbstractItemView::SingleSelection);
  v->setEditTriggers(QAbstractItemView::NoEditTriggers);
  v->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  v->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  v->setWordWrap(true);
  v->verticalHeader()->hide();
  // A minimum section size of 1 lets setRowHeight() go below the style's own minimum.
  v->verticalHeader()->setMinimumSectionSize(1);
  v->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  v->verticalHeader()->setDefaultSectionSize(rowHeight);
  v->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
  v->horizontalHeader()->setHighlightSections(false);
  v->horizontalHeader()->setSectionsClickable(true);
  v->setTabKeyNavigation(false);
}

}  // namespace

Grid::Grid(QWidget* parent) : QWidget(parent) {
  model_ = new GridModel(this);
  view_ = new QTableView(this);
  view_->setObjectName(QStringLiteral("view"));
  view_->setModel(model_);
  view_->setItemDelegate(new GridDelegate(this));
  setupView(view_, rowHeight_);

  // A child of view_, so it sits over the main view's left edge. Sharing the selection model keeps
  // a single selected row across both views.
  frozenView_ = new QTableView(view_);
  frozenView_->setObjectName(QStringLiteral("frozen"));
  frozenView_->setModel(model_);
  frozenView_->setSelectionModel(view_->selectionModel());
  frozenView_->setItemDelegate(new GridDelegate(this));
  setupView(frozenView_, rowHeight_);
  // A click on the frozen part gives the keyboard to the grid.
  frozenView_->setFocusProxy(view_);
  frozenView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  frozenView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  frozenView_->setFrameShape(QFrame::NoFrame);
  // Stays hidden until updateFrozen() finds a frozen column that is shown.
  frozenView_->hide();

  setFocusProxy(view_);
  setFocusPolicy(Qt::StrongFocus);
  // The view's filter takes keys; its viewport's filter takes mouse releases and resizes; the
  // frozen viewport's filter takes only resizes.
  view_->installEventFilter(this);
  view_->viewport()->installEventFilter(this);
  frozenView_->viewport()->installEventFilter(this);

  // Linked in both directions; setValue with the value already set emits nothing, so the two
  // scroll bars do not loop.
  connect(frozenView_->verticalScrollBar(), &QAbstractSlider::valueChanged, view_->verticalScrollBar(),
          &QAbstractSlider::setValue);
  connect(view_->verticalScrollBar(), &QAbstractSlider::valueChanged, frozenView_->verticalScrollBar(),
          &QAbstractSlider::setValue);
  connect(view_->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { updateFrozen(); });
  auto headerClicked = [this](int section) {
    // Header sections count from 0, while sortBy() takes column numbers from 1.
    if (sortable_) sortBy(section + 1);
  };
  connect(view_->horizontalHeader(), &QHeaderView::sectionClicked, this, headerClicked);
  connect(frozenView_->horizontalHeader(), &QHeaderView::sectionClicked, this, headerClicked);
  auto doubleClicked = [this](const QModelIndex& index) {
    if (!index.isValid()) return;
    const int row = rowAtShown(index.row());
    // The cell callback, given a column number from 1, takes priority over the row callback.
    if (onDoubleClickCell_) onDoubleClickCell_(row, index.column() + 1);
    else if (onDoubleClick_) onDoubleClick_(row);
  };
  connect(view_, &QAbstractItemView::doubleClicked, this, doubleClicked);
  connect(frozenView_, &QAbstractItemView::doubleClicked, this, doubleClicked);
  connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& now) {
            if (onChange_ && now.isValid()) onChange_(rowAtShown(now.row()));
          });
}

Grid::~Grid() = default;

void Grid::setColumns(std::vector<Column> columns) {
  columns_ = std::move(columns);
  rebuildColumns();
}

void Grid::addColumn(Column column) {
  columns_.push_back(std::move(column));
  rebuildColumns();
}

Column& Grid::column(int n) {
  // Throws std::out_of_range for any n outside 1..columnCount().
  if (n < 1 || n > columnCount()) throw std::out_of_range("grid column " + std::to_string(n));
  return columns_[size_t(n - 1)];
}

// Reuses the non-const overload; nothing is modified through it.
const Column& Grid::column(int n) const { return const_cast<Grid*>(this)->column(n); }

int Grid::shownWidth(int n) const {
  const Column& c = columns_[size_t(n - 1)];
  int width = c.width;
  if (size_t(n - 1) < fitted_.size()) width = std::max(width, fitted_[size_t(n - 1)]);
  if (c.header.isEmpty()) return width;
  // A heading is never cut: the column is at least as wide as its heading
  // (its widest line) with the style's margins on both sides.
  const QHeaderView* header = view_->horizontalHeader();
  const QFontMetrics fm(header->font());
  int text = 0;
  for (const QString& line : c.header.split(u'\n')) text = std::max(text, fm.horizontalAdvance(line));
  const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
  return std::max(width, text + 2 * margin + 2);
}

void Grid::measureFits() {
  // Indexed from 0 by column; it measures every row of each fitted column, so its cost grows with
  // rows times fitted columns.
  fitted_.assign(columns_.size(), 0);
  const QFontMetrics cells(view_->font());
  for (size_t i = 0; i < columns_.size(); ++i) {
    const Column& c = columns_[i];
    if (!c.fit || !c.text) continue;
    // As wide as its widest text, measured as a cell lays it out (a text's
    // advance can fall a pixel short of that), the cell's padding and grid
    // line added.
    int widest = 0;
    for (int r = 0; r < rows_; ++r)
      widest = std::max(
          widest, cells.boundingRect(QRect(0, 0, 1 << 20, 1 << 10), Qt::TextWordWrap, c.text(r)).width());
    // A widest text of 80 gives 80 + 6 + 1 = 87, or 107 when the column has an edit button.
    fitted_[i] = widest + 2 * kCellPadding + 1 + (c.edit ? kEditButton + 2 : 0);
  }
}

void Grid::columnsChanged() {
  for (int i = 0; i < columnCount(); ++i) {
    const Column& c = columns_[size_t(i)];
    const int width = shownWidth(i + 1);
    // Hidden state is set only on the main view; updateFrozen() decides which columns the frozen
    // view shows.
    view_->setColumnHidden(i, c.hidden);
    view_->setColumnWidth(i, width);
    frozenView_->setColumnWidth(i, width);
  }
  updateFrozen();
  model_->changed();
}

void Grid::rebuildColumns() {
  // The current caller row survives the reset, because goTo() finds it again in order_.
  const int keep = current();
  // The rows may not be those of the new columns yet: measured at refresh().
  fitted_.clear();
  model_->reset();
  columnsChanged();
  if (keep >= 0) goTo(keep);
}

void Grid::setColumnHidden(int n, bool hidden) {
  column(n).hidden = hidden;
  columnsChanged();
}

void Grid::setColumnWidth(int n, int width) {
  column(n).width = width;
  columnsChanged();
}

void Grid::setHeader(int n, const QString& header) {
  column(n).header = header;
  columnsChanged();
}

void Grid::setRowCount(int count) { refresh(count); }

void Grid::refresh(int count) {
  // The caller row that was current is kept, clamped to the new count: with keep 7 and a count of
  // 5, row 4 becomes current; with none, row 0 does.
  const int keep = current();
  rows_ = std::max(0, count);
  order_.resize(size_t(rows_));
  // The order starts again from identity and is sorted again, since the rows may now be different.
  for (int i = 0; i < rows_; ++i) order_[size_t(i)] = i;
  if (sortColumn_ > 0) applySort();
  search_.clear();
  showSearch();
  model_->reset();
  measureFits();
  columnsChanged();
  if (rows_ > 0) goTo(keep < 0 ? 0 : std::min(keep, rows_ - 1));
}

void Grid::redraw() {
  // The model and the viewports repaint without any reset, so the selection and scroll position
  // stay.
  model_->changed();
  view_->viewport()->update();
  frozenView_->viewport()->update();
}

int Grid::current() const {
  const QModelIndex index = view_->selectionModel()->currentIndex();
  return index.isValid() ? rowAtShown(index.row()) : -1;
}

int Grid::firstShownColumn() const {
  for (int i = 0; i < columnCount(); ++i) {
    if (!columns_[size_t(i)].hidden) return i;
  }
  // Returns 0 even when every column is hidden.
  return 0;
}

bool Grid::goToShown(int position) {
  if (position < 0 || position >= rows_ || columnCount() == 0) return false;
  const QModelIndex old = view_->selectionModel()->currentIndex();
  // Stays in the current column when it is shown, otherwise moves to the first shown column.
  const int column = old.isValid() && !columns_[size_t(old.column())].hidden ? old.column() : firstShownColumn();
  const QModelIndex index = model_->index(position, column);
  view_->selectionModel()->setCurrentIndex(
      index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  view_->scrollTo(index);
  return true;
}

bool Grid::goTo(int row) { return goToShown(shownPosition(row)); }

int Grid::shownPosition(int row) const {
  // A linear search; -1 when the row is not in order_.
  const auto it = std::find(order_.begin(), order_.end(), row);
  return it == order_.end() ? -1 : int(it - order_.begin());
}

int Grid::rowAtShown(int position) const {
  return position >= 0 && position < int(order_.size()) ? order_[size_t(position)] : -1;
}

bool Grid::locate(const std::function<bool(int row)>& match) {
  for (int p = 0; p < rows_; ++p) {
    // Tests rows in their on-screen order and goes to the first one that matches.
    if (match(order_[size_t(p)])) return goToShown(p);
  }
  return false;
}

void Grid::setFrozenColumns(int n) {
  // Counts the first n columns, hidden ones included.
  frozen_ = std::max(0, n);
  updateFrozen();
}

void Grid::setRowHeight(int pixels) {
  rowHeight_ = pixels;
  // Fixed resize mode applies the default size to every row of both views.
  view_->verticalHeader()->setDefaultSectionSize(pixels);
  frozenView_->verticalHeader()->setDefaultSectionSize(pixels);
}

void Grid::setTextColor(const QColor& color) {
  textColor_ = color;
  redraw();
}

void Grid::setSelectionColors(const QColor& text, const QColor& background) {
  selText_ = text;
  selBackground_ = background;
  redraw();
}

void Grid::setRowColors(const QColor& first, const QColor& second) {
  rowFirst_ = first;
  rowSecond_ = second;
  redraw();
}

void Grid::setShowGrid(bool show) {
  view_->setShowGrid(show);
  frozenView_->setShowGrid(show);
}

void Grid::applySort() {
  if (sortColumn_ < 1 || sortColumn_ > columnCount()) return;
  const Column& c = columns_[size_t(sortColumn_ - 1)];
  // A stable sort starting from identity order, so rows with equal keys stay in row-number order.
  std::stable_sort(order_.begin(), order_.end(), [&c](int a, int b) {
    if (c.sortKey) {
      const QVariant ka = c.sortKey(a);
      const QVariant kb = c.sortKey(b);
      if (ka.userType() == QMetaType::QString && kb.userType() == QMetaType::QString)
        return compareSpanish(ka.toString(), kb.toString()) < 0;
      // Keys that are not both strings use QVariant::compare; keys that cannot be ordered count as
      // not less, which keeps their order.
      return QVariant::compare(ka, kb) == QPartialOrdering::Less;
    }
    const QString ta = c.text ? c.text(a) : QString();
    const QString tb = c.text ? c.text(b) : QString();
    // A column with neither a sort key nor a text callback compares every row as equal, leaving
    // the order unchanged.
    return compareSpanish(ta, tb) < 0;
  });
}

void Grid::sortBy(int column) {
  if (column < 1 || column > columnCount()) return;
  const int keep = current();
  sortColumn_ = column;
  // While incremental search is on, it follows the sort column.
  if (searchLabel_ || searchColumn_ > 0) searchColumn_ = column;
  for (int i = 0; i < rows_; ++i) order_[size_t(i)] = i;
  applySort();
  search_.clear();
  showSearch();
  model_->reset();
  columnsChanged();
  // With no current row, the row shown first becomes current.
  if (rows_ > 0) goTo(keep < 0 ? order_.front() : keep);
}

void Grid::setIncrementalSearch(int column, Label* label) {
  // A column of 0 turns typing-to-search off; the label may be null.
  searchColumn_ = column;
  searchLabel_ = label;
  search_.clear();
  showSearch();
}

void Grid::showSearch() {
  if (searchLabel_) searchLabel_->setText(search_);
}

void Grid::search(const QString& text) {
  if (searchColumn_ < 1 || searchColumn_ > columnCount()) return;
  const Column& c = columns_[size_t(searchColumn_ - 1)];
  if (!c.text) return;
  if (text.isEmpty()) {
    search_.clear();
    showSearch();
    return;
  }
  // As the database's Spanish collation compares: "pe" finds "PÉREZ".
  const QString typed = foldSpanish(text);
  for (int p = 0; p < rows_; ++p) {
    // Prefix match in on-screen order; the first matching row is selected.
    if (foldSpanish(c.text(order_[size_t(p)])).startsWith(typed)) {
      search_ = text;
      showSearch();
      goToShown(p);
      return;
    }
  }
  // When nothing matches, search_ keeps its earlier text and the grid beeps.
  beep();
}

void Grid::onChoose(std::function<void(int row)> action) {
  // The same action serves Enter and the double-click; a cell double-click callback still takes
  // priority.
  onEnter_ = action;
  onDoubleClick_ = std::move(action);
}

bool Grid::handleKey(QKeyEvent* event) {
  const int key = event->key();
  // Checks, in order: the caller's keys (run even with no current row, as -1), F2, Enter, Escape,
  // then search typing. A true result means the key was consumed.
  const int row = current();
  if (auto it = keys_.find(key); it != keys_.end()) {
    it->second(row);
    return true;
  }
  if (key == Qt::Key_F2 && row >= 0) {
    // F2 edits through the first editable column that is shown.
    for (const Column& c : columns_) {
      if (c.edit && !c.hidden) {
        c.edit(row);
        return true;
      }
    }
  }
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    if (onEnter_ && row >= 0) onEnter_(row);
    return true;
  }
  if (key == Qt::Key_Escape) {
    if (!onEscape_) return false;  // on to the dialog
    onEscape_(row);
    return true;
  }
  if (searchColumn_ > 0) {
    if (key == Qt::Key_Backspace) {
      QString shorter = search_;
      shorter.chop(1);
      search(shorter);
      return true;
    }
    const QString t = event->text();
    // Keys held with Ctrl or Alt are not typed into the search, so they stay free for shortcuts.
    if (!t.isEmpty() && t.at(0).isPrint() && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
      search(search_ + t);
      return true;
    }
  } else if (!event->text().isEmpty() && event->text().at(0).isPrint()) {
    return true;  // no jumping by first letter where the screen asks for none
  }
  // Moving by hand starts a new search.
  if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown ||
      key == Qt::Key_Home || key == Qt::Key_End) {
    search_.clear();
    showSearch();
  }
  return false;
}

bool Grid::eventFilter(QObject* object, QEvent* event) {
  if (object == view_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (handleKey(key)) return true;
    // Escape that handleKey leaves alone goes on to the dialog.
    if (key->key() == Qt::Key_Escape) {
      // QTableView would keep Escape; the dialog closes on it.
      event->ignore();
      return false;
    }
  }
  if (object == view_ && event->type() == QEvent::ShortcutOverride) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape && !onEscape_) return false;
  }
  // Only the main viewport is filtered here, so clicks in the frozen part reach neither the edit
  // buttons nor the click callbacks.
  if (object == view_->viewport() && event->type() == QEvent::MouseButtonRelease) {
    const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
    const QModelIndex index = view_->indexAt(at);
    if (index.isValid()) {
      const int row = rowAtShown(index.row());
      const Column& c = columns_[size_t(index.column())];
      // Both points are in viewport coordinates. The edit button is tested before the column's
      // click callback.
      if (c.edit && editButtonRect(row, index.column() + 1).contains(at)) {
        goTo(row);
        c.edit(row);
        return true;
      }
      if (c.click && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        goTo(row);
        c.click(row);
        view_->viewport()->update();
        return true;
      }
    }
  }
  // A resize of either viewport moves and resizes the frozen view again.
  if ((object == view_->viewport() || object == frozenView_->viewport()) &&
      event->type() == QEvent::Resize) {
    updateFrozen();
  }
  return QWidget::eventFilter(object, event);
}

void Grid::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  view_->setGeometry(rect());
  updateFrozen();
}

void Grid::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The null checks guard against a font change that arrives while the constructor is still
  // running. Header widths are measured again for the new font.
  if (event->type() == QEvent::FontChange && model_ && view_ && frozenView_) columnsChanged();
}

void Grid::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  view_->setFocus(event->reason());
}

void Grid::updateFrozen() {
  int width = 0;
  int shown = 0;
  for (int i = 0; i < columnCount(); ++i) {
    const bool frozenColumn = i < frozen_;
    // The frozen view shows only the first frozen_ columns that are not hidden.
    frozenView_->setColumnHidden(i, !frozenColumn || columns_[size_t(i)].hidden);
    if (frozenColumn && !columns_[size_t(i)].hidden) {
      width += view_->columnWidth(i);
      ++shown;
    }
  }
  if (frozen_ == 0 || shown == 0) {
    frozenView_->hide();
    return;
  }
  const int frame = view_->frameWidth();
  // Placed inside the frame, as wide as those columns in the main view and as tall as the header
  // plus the viewport.
  frozenView_->setGeometry(frame, frame, width,
                           view_->viewport()->height() + view_->horizontalHeader()->height());
  frozenView_->horizontalHeader()->setFixedHeight(view_->horizontalHeader()->height());
  // Copies the main view's scroll position so the frozen view starts on the same rows.
  frozenView_->verticalScrollBar()->setValue(view_->verticalScrollBar()->value());
  frozenView_->show();
  frozenView_->raise();
}

QRect Grid::cellRect(int row, int column) const {
  const int position = shownPosition(row);
  if (position < 0 || column < 1 || column > columnCount()) return {};
  const QRect r = view_->visualRect(model_->index(position, column - 1));
  if (r.isEmpty()) return {};
  // Returned in global screen coordinates. It is empty for a row that is not shown, a column out
  // of range, or a cell that cannot be seen.
  return QRect(view_->viewport()->mapToGlobal(r.topLeft()), r.size());
}

QRect Grid::editButtonRect(int row, int column) const {
  const int position = shownPosition(row);
  if (position < 0 || column < 1 || column > columnCount() || !columns_[size_t(column - 1)].edit) return {};
  const QRect r = view_->visualRect(model_->index(position, column - 1));
  // Kept in viewport coordinates, unlike cellRect(), because eventFilter compares it with a
  // position on the viewport.
  return r.isEmpty() ? QRect() : editButtonIn(r);
}

bool Grid::isCellCut(int row, int column) const {
  if (column < 1 || column > columnCount() || row < 0 || row >= rows_) return false;
  const Column& c = columns_[size_t(column - 1)];
  if (c.kind != Column::Kind::Text || c.hidden) return false;
  const QRect cell = view_->visualRect(model_->index(shownPosition(row), column - 1));
  bool cut = false;
  // Uses the same text rectangle and font as paint, so it answers what the screen shows.
  shownInCell(view_->font(), textRectIn(cell, bool(c.edit)), cellText(row, column), &cut);
  return cut;
}

QString Grid::cellText(int row, int column) const {
  if (column < 1 || column > columnCount() || row < 0 || row >= rows_) return {};
  const Column& c = columns_[size_t(column - 1)];
  switch (c.kind) {
    case Column::Kind::Text: return c.text ? c.text(row) : QString();
    // A check column gives "X" for checked rows; this is what the spreadsheet receives.
    case Column::Kind::Check: return c.checked && c.checked(row) ? QStringLiteral("X") : QString();
    case Column::Kind::Picture: return {};
  }
  return {};
}

QString Grid::writeSpreadsheet(const QString& path, const QString& title) const {
  office::Sheet sheet;
  sheet.title = title;
  std::vector<int> shown;
  for (int i = 0; i < columnCount(); ++i) {
    const Column& c = columns_[size_t(i)];
    if (c.hidden) continue;
    shown.push_back(i + 1);
    office::SheetColumn sc;
    sc.header = c.header;
    // Pixels become spreadsheet width at 7 per unit, with a minimum of 4: 140 pixels give 20, and
    // 21 pixels give 4.
    sc.width = std::max(4.0, c.width / 7.0);
    // Centring is tested first, so an alignment carrying both centre and right bits counts as
    // centred.
    sc.align = c.align & Qt::AlignHCenter  ? office::SheetColumn::Align::Centre
               : c.align & Qt::AlignRight ? office::SheetColumn::Align::Right
                                          : office::SheetColumn::Align::Left;
    sheet.columns.push_back(sc);
  }
  for (int p = 0; p < rows_; ++p) {
    const int row = order_[size_t(p)];
    std::vector<office::SheetCell> cells;
    for (int n : shown) {
      const Column& c = columns_[size_t(n - 1)];
      // A column's number callback supplies a numeric value next to the text.
      cells.push_back({cellText(row, n), c.number ? c.number(row) : std::nullopt});
    }
    sheet.rows.push_back(std::move(cells));
  }
  // Returns the path on success and an empty string on failure.
  return office::writeXlsx(path, sheet) ? path : QString();
}

namespace {

// The spreadsheet no program opened, copied where the user chooses.
bool offerToKeep(const QString& path, const QString& base) {
  // The private temporary folder is not a place the user finds.
  if (!MsgYesNo(QStringLiteral("No hay un programa para abrir la planilla de cálculo.\r\n\r\n"
                               "Desea guardarla en una carpeta que usted elija?"))) {
    return false;
  }
  QString target =
      chooseFileToSave(QStringLiteral("Guardar la planilla"), QStringLiteral("Planillas de cálculo (*.xlsx) | *.xlsx"),
                       QString(), base + QStringLiteral(".xlsx"));
  // Cancelling either the file chooser or the replace question keeps nothing.
  if (target.isEmpty()) return false;
  if (!target.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive)) target += QStringLiteral(".xlsx");
  if (!askToReplace(target)) return false;
  // Written aside and put in place whole: a failed copy leaves the file that was there.
  QFile from(path);
  const QByteArray bytes = from.open(QIODevice::ReadOnly) ? from.readAll() : QByteArray();
  // Counts as copied only when the whole file was read (its size matches) and replaceFile
  // succeeds.
  const bool copied = from.isOpen() && bytes.size() == from.size() && os::replaceFile(target, bytes);
  if (!copied) {
    MsgStop(QStringLiteral("No se pudo guardar la planilla en '") + target + QStringLiteral("' - Verifique..."));
    return false;
  }
  MsgInfo(QStringLiteral("La planilla fue guardada en '") + target + QStringLiteral("'."));
  return true;
}

}  // namespace

bool Grid::exportToSpreadsheet(const QString& title) {
  const QString folder = os::tempFolder();
  QString base = os::fileNameFromText(title);
  if (base.isEmpty()) base = QStringLiteral("Planilla");
  // A timestamp down to the millisecond keeps repeated exports with the same title apart.
  const QString path = QDir(folder).filePath(
      base + u'-' + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss-zzz")) +
      QStringLiteral(".xlsx"));
  // With no temporary folder, the || skips writing the file entirely.
  if (folder.isEmpty() || writeSpreadsheet(path, title).isEmpty()) {
    MsgStop(QStringLiteral("No se pudo generar la planilla de cálculo - Verifique..."));
    return false;
  }
  // When no program opens the file, the user is offered a copy to keep.
  if (!openDocument(path)) return offerToKeep(path, base);
  return true;
}

}  // namespace kit::gui
