/*
 * Builds the grid from a DataGridModel, a GridView with a GridHeaderView, and a footer, and keeps
 * the user's column changes in m_user, apart from the program's columns. setColumns lays the
 * user's shown choices over the page's columns, then hides columns, restores the kept order and
 * rebuilds the chooser and the footer. applyWeightedLayout measures the columns into
 * LayoutColumns, lets GridLayoutPolicy compute widths, and sets them. m_applyingLayout is raised
 * around every move and resize made here, so the header slots do not store them as the user's.
 * suspendUpdates and resumeUpdates nest by a counter, and a table set in between is applied once,
 * on the last resume.
 */
#include "widgets/datagrid.h"

#include "core/formats.h"
#include "widgets/griddelegate.h"
#include "widgets/gridfiltermenu.h"
#include "widgets/gridfooter.h"
#include "widgets/gridheaderview.h"
#include "widgets/gridstyle.h"
#include "widgets/gridview.h"

#include <QAction>
#include <QLocale>
#include <QMenu>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

#include <functional>
#include <utility>

namespace varnel {

DataGrid::DataGrid(QWidget *parent) : QWidget(parent) {
    m_model = new DataGridModel(this);
    m_view = new GridView(this);
    m_header = new GridHeaderView(m_view);
    m_view->setHorizontalHeader(m_header);
    m_view->setModel(m_model);
    m_view->setItemDelegate(makeGridDelegate(this));
    setFocusProxy(m_view);
    m_header->setHeaderHeight(gridstyle::kHeaderHeight);
    // Limits how many rows resizeColumnsToContents and sizeHintForColumn measure, which keeps
    // fitting cheap on large tables.
    m_header->setResizeContentsPrecision(kFitPrecision);
    m_header->setSortIndicatorClearable(true);
    m_header->setSortIndicator(-1, Qt::AscendingOrder); // no sort until the user asks
    m_view->setSortingEnabled(true);
    m_header->setContextMenuPolicy(Qt::CustomContextMenu);

    m_chooserMenu = new QMenu(this);
    m_chooser = GridColumnChooser(m_chooserMenu);
    m_footer = makeGridFooter(this, &m_footerTexts);
    m_footer->hide();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view);
    layout->addWidget(m_footer);

    connectHeader();
    connectModelAndView();
}

// The header's menus, and the user's moves and drags kept as the user's layout.
void DataGrid::connectHeader() {
    connect(m_header, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { m_chooserMenu->popup(m_header->mapToGlobal(pos)); });
    connect(m_header, &GridHeaderView::filterButtonClicked, this, [this](int column, const QPoint &globalPos) {
        QMenu *menu = createFilterMenu(column);
        // Each filter popup is made new and deletes itself when closed, so no menu piles up.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(globalPos);
    });
    m_header->setSectionsMovable(true);
    // Any user move rewrites the whole kept order from the header's current visual order, not only
    // the moved column.
    connect(m_header, &QHeaderView::sectionMoved, this, [this] {
        if (m_applyingLayout)
            return;
        m_user.order.clear();
        for (int v = 0; v < m_header->count(); ++v)
            m_user.order << columnKey(m_header->logicalIndex(v));
        keepUserLayout();
    });
    connect(m_header, &GridHeaderView::sectionResizedByUser, this, [this](int column, int size) {
        if (m_applyingLayout)
            return;
        m_user.widths.insert(columnKey(column), size);
        keepUserLayout();
    });
}

void DataGrid::connectModelAndView() {
    connect(m_model, &QAbstractItemModel::modelReset, this, &DataGrid::refreshFooter);
    // New rows may hold a longer amount or date than the layout measured.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        // resumeUpdates has already brought the counter to 0 before it applies a held table, so
        // this re-measure still runs after a suspended reload.
        if (m_windowWidth > 0 && m_suspended == 0) {
            // The stock-list variant keeps its weights; otherwise the widths are widened to fit
            // the newly measured values.
            if (m_layout.keepsWeightsWhenNarrow())
                applyWeightedLayout(m_windowWidth);
            else
                applyWidths(m_layout.widened(layoutColumns()));
        }
    });
    auto repaintFooter = [this] { m_footer->update(); };
    connect(m_header, &QHeaderView::sectionResized, m_footer, repaintFooter);
    connect(m_header, &QHeaderView::sectionMoved, m_footer, repaintFooter);
    connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, m_footer, repaintFooter);
    connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { emit currentRowChanged(m_model->sourceRow(current.row())); });
    auto open = [this](const QModelIndex &index) {
        if (m_model->isGroupRow(index.row()))
            m_model->toggleGroup(index.row());
        else
            emit rowActivated(m_model->sourceRow(index.row()));
    };
    // GridView gets the same handler in its open member that double-click uses, so both paths
    // toggle a group row or emit rowActivated with the table row.
    static_cast<GridView *>(m_view)->open = open;
    connect(m_view, &QAbstractItemView::doubleClicked, this, open);
}

DataGrid::~DataGrid() = default;

void DataGrid::setTable(std::shared_ptr<const DataTable> table) {
    if (m_suspended > 0) {
        // Only the last table set during a suspension is kept; earlier pending ones are dropped.
        m_pendingTable = std::move(table);
        m_hasPendingTable = true;
        return;
    }
    m_model->setTable(std::move(table));
}

void DataGrid::setColumns(const GridColumns &columns) {
    m_programColumns = columns;
    GridColumns shown = columns;
    // Only offered columns take the user's kept choice; a column that is not offered keeps the
    // program's shown flag.
    for (GridColumn &column : shown) {
        if (const auto choice = m_user.shown.constFind(columnKeyOf(column));
            column.offered && choice != m_user.shown.cend())
            column.shown = *choice;
    }
    // DataGridModel::setColumns clears its ordering, so the sort arrow is cleared too, keeping the
    // header truthful.
    m_header->setSortIndicator(-1, Qt::AscendingOrder);
    m_model->setColumns(shown);
    m_columnPainters.clear();
    // Painters are held by key and bound again to model column indexes, since a key may sit at
    // another index in the new columns.
    for (int c = 0; c < columns.size(); ++c) {
        if (auto it = m_painters.constFind(columnKeyOf(columns[c])); it != m_painters.cend())
            m_columnPainters.insert(c, *it);
    }
    applyHiddenColumns();
    applyUserOrder();
    rebuildColumnChooser();
    refreshFooter();
}

QString DataGrid::columnKey(int column) const {
    return columnKeyOf(m_model->gridColumn(column));
}

void DataGrid::rememberLayout(const QString &file, const QString &group) {
    m_layoutFile = file;
    m_layoutGroup = group;
    // The kept layout is read first; setColumns then lays it over the program's columns.
    m_user = readGridLayout(file, group);
    setColumns(m_programColumns);
    if (m_windowWidth > 0)
        applyWeightedLayout(m_windowWidth);
}

void DataGrid::resetLayout() {
    m_user = {};
    // Clears the kept group as well as m_user, so the reset survives a restart.
    forgetGridLayout(m_layoutFile, m_layoutGroup);
    setColumns(m_programColumns);
    if (m_windowWidth > 0)
        applyWeightedLayout(m_windowWidth);
    emit columnsChanged();
}

// The program's order first, then the columns the user moved, in the order kept.
void DataGrid::applyUserOrder() {
    const bool applying = std::exchange(m_applyingLayout, true);
    // Puts every section back at its own place first, then moves each kept key's column to the
    // next place. With kept order [B, A] over columns A, B, C, B goes to 0 and A to 1, and C stays
    // last. Keys that match no column use no place.
    for (int c = 0; c < m_model->columnCount(); ++c)
        m_header->moveSection(m_header->visualIndex(c), c);
    int place = 0;
    for (const QString &key : std::as_const(m_user.order))
        if (const int column = columnOfKey(key); column >= 0 && place < m_model->columnCount())
            m_header->moveSection(m_header->visualIndex(column), place++);
    m_applyingLayout = applying;
}

void DataGrid::keepUserLayout() {
    // Without a group nothing is written, and the changes last only as long as this grid.
    if (!m_layoutGroup.isEmpty())
        writeGridLayout(m_layoutFile, m_layoutGroup, m_user);
}

void DataGrid::applyHiddenColumns() {
    const GridColumns &columns = m_model->columns();
    for (int c = 0; c < columns.size(); ++c)
        m_view->setColumnHidden(c, !columns[c].shown);
}

void DataGrid::rebuildColumnChooser() {
    auto toggled = [this](int column, bool on) {
        // The choice is kept by column key, so it still applies when the page later sets the
        // columns in another order.
        m_user.shown.insert(columnKey(column), on);
        keepUserLayout();
        setColumnShownAt(column, on);
        emit columnsChanged();
    };
    m_resetLayout = m_chooser.fill(m_model->columns(), toggled, [this] { resetLayout(); });
}

QList<QAction *> DataGrid::columnChooserActions() const {
    return m_chooser.columnActions();
}

void DataGrid::setColumnShownAt(int column, bool shown) {
    m_model->setColumnShown(column, shown);
    m_view->setColumnHidden(column, !shown);
    m_chooser.showChecked(column, shown);
    if (m_windowWidth > 0)
        applyWeightedLayout(m_windowWidth);
    m_footer->update();
}

int DataGrid::columnOfKey(const QString &key) const {
    // Fields match first; the caption is tried only for columns without a field.
    const int column = m_model->columnOf(key);
    if (column >= 0)
        return column;
    const GridColumns &columns = m_model->columns();
    for (int c = 0; c < columns.size(); ++c)
        if (columns[c].field.isEmpty() && columns[c].caption.compare(key, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

bool DataGrid::setColumnVisible(const QString &key, bool shown) {
    const int column = columnOfKey(key);
    if (column < 0)
        return false;
    setColumnShownAt(column, shown);
    return true;
}

void DataGrid::setDefaultRowHeight(int pixels) {
    m_view->verticalHeader()->setDefaultSectionSize(pixels);
}

int DataGrid::defaultRowHeight() const {
    return m_view->verticalHeader()->defaultSectionSize();
}

void DataGrid::setFooterSummary(const QString &field, Summary summary) {
    // Summaries are keyed by upper-case field, and columnOf compares without case, so the key
    // still finds its column.
    if (summary == Summary::None)
        m_summaries.remove(field.toUpper());
    else
        m_summaries.insert(field.toUpper(), summary);
    refreshFooter();
}

QString DataGrid::footerText(const QString &field) const {
    // An unknown field gives column -1, which has no text, so the result is an empty string.
    return m_footerTexts.value(m_model->columnOf(field));
}

void DataGrid::groupBy(const QString &field) {
    QHash<int, bool> summaries;
    for (auto it = m_summaries.cbegin(); it != m_summaries.cend(); ++it)
        if (const int column = m_model->columnOf(it.key()); column >= 0)
            summaries.insert(column, it.value() == Summary::Count);
    m_model->setGrouping(m_model->columnOf(field), summaries);
}

void DataGrid::refreshFooter() {
    // resumeUpdates calls this (or applies the table, whose reset calls it), so a skipped refresh
    // is made up for.
    if (m_suspended > 0)
        return;
    m_footerTexts.clear();
    for (auto it = m_summaries.cbegin(); it != m_summaries.cend(); ++it) {
        const int column = m_model->columnOf(it.key());
        if (column < 0)
            continue;
        // Count shows the model's row count with Turkish digit grouping; Sum shows the column's
        // total through formatAmount.
        m_footerTexts.insert(column, it.value() == Summary::Count ? QLocale(QLocale::Turkish).toString(m_model->count())
                                                                  : formatAmount(m_model->sum(column)));
    }
    // The footer shows whenever any summary is set, even if none of their fields is a current
    // column.
    m_footer->setVisible(!m_summaries.isEmpty());
    m_footer->update();
}

void DataGrid::setCellPainter(const QString &key, CellPainter painter) {
    // Stored by upper-case key so that setColumns can bind the painter to columns set later.
    m_painters.insert(key.toUpper(), painter);
    const GridColumns &columns = m_model->columns();
    for (int c = 0; c < columns.size(); ++c)
        if (columnKeyOf(columns[c]) == key.toUpper())
            m_columnPainters.insert(c, painter);
    m_view->viewport()->update();
}

const DataGrid::CellPainter *DataGrid::cellPainter(int column) const {
    auto it = m_columnPainters.constFind(column);
    // Returns a pointer into m_columnPainters, valid only until that hash changes (setColumns,
    // setCellPainter); an empty function counts as no painter.
    return (it == m_columnPainters.cend() || !*it) ? nullptr : &*it;
}

void DataGrid::applyWeightedLayout(int windowWidth) {
    m_windowWidth = windowWidth;
    const bool fit = m_layout.fitsToContents(windowWidth);
    // Fitting measures the contents first, so the sectionSize read as contentWidth in
    // layoutColumns is the measured width; the flag keeps these resizes from being stored as the
    // user's.
    if (fit) {
        const bool applying = std::exchange(m_applyingLayout, true);
        m_view->resizeColumnsToContents(); // measures kFitPrecision rows at most
        m_applyingLayout = applying;
    }
    applyWidths(m_layout.widths(layoutColumns(), windowWidth, width()));
}

void DataGrid::setFixedWidths(const QHash<QString, int> &widths) {
    // Keys are turned into model column indexes now, and setColumns does not redo this.
    m_fixedWidths.clear();
    for (auto it = widths.cbegin(); it != widths.cend(); ++it)
        if (const int column = columnOfKey(it.key()); column >= 0)
            m_fixedWidths.insert(column, it.value());
}

std::vector<LayoutColumn> DataGrid::layoutColumns() const {
    const GridColumns &columns = m_model->columns();
    std::vector<LayoutColumn> layout(std::size_t(columns.size()));
    // Dragged widths are filled in for hidden columns as well; the loop below leaves hidden
    // columns otherwise empty.
    for (auto it = m_user.widths.cbegin(); it != m_user.widths.cend(); ++it)
        if (const int column = columnOfKey(it.key()); column >= 0)
            layout[std::size_t(column)].draggedWidth = it.value();
    for (int c = 0; c < columns.size(); ++c) {
        LayoutColumn &l = layout[std::size_t(c)];
        l.shown = !m_view->isColumnHidden(c);
        if (!l.shown)
            continue;
        l.weight = columns[c].weight;
        l.fixedWidth = m_fixedWidths.value(c, -1);
        l.captionWidth = m_header->captionWidth(c);
        l.wholeValue = columns[c].display == ColumnDisplay::Number || m_model->isDateColumn(c);
        l.wholeValueWidth = l.wholeValue ? wholeValueWidth(c) : 0;
        l.contentWidth = m_header->sectionSize(c);
    }
    return layout;
}

void DataGrid::applyWidths(const std::vector<int> &widths) {
    const bool applying = std::exchange(m_applyingLayout, true);
    for (std::size_t c = 0; c < widths.size(); ++c)
        if (widths[c] >= 0)
            m_header->resizeSection(int(c), widths[c]);
    m_applyingLayout = applying;
}

// An amount, a sum or a date is never cut: such a column is at least as wide as its widest
// measured value (kFitPrecision rows) and its footer text, whatever its weight says.
int DataGrid::wholeValueWidth(int column) const {
    // sizeHintForColumn is protected in QTableView but public in QAbstractItemView; the cast
    // reaches it, and the call still goes to the table's override.
    int needed = static_cast<const QAbstractItemView *>(m_view)->sizeHintForColumn(column);
    if (m_footerTexts.contains(column)) {
        QFont footerFont = font();
        footerFont.setPixelSize(gridstyle::kFontPixels);
        footerFont.setBold(true);
        // The footer text is measured in bold at the grid's pixel size, plus 10 pixels of margin.
        needed = qMax(needed, QFontMetrics(footerFont).horizontalAdvance(m_footerTexts.value(column)) + 10);
    }
    return needed;
}

void DataGrid::keepWeightsWhenNarrow(int slack) {
    m_layout.keepWeightsWhenNarrow(slack);
}

void DataGrid::suspendUpdates() {
    // Only the first suspend turns painting off; nested calls just count.
    if (m_suspended++ == 0) {
        m_view->setUpdatesEnabled(false);
        m_footer->setUpdatesEnabled(false);
    }
}

void DataGrid::resumeUpdates() {
    // An unmatched resume is ignored, and only the outermost resume applies anything.
    if (m_suspended == 0 || --m_suspended > 0)
        return;
    if (m_hasPendingTable) {
        m_hasPendingTable = false;
        // setTable resets the model, and the modelReset connection refreshes the footer, so the
        // else branch is needed only when no table is pending.
        m_model->setTable(std::move(m_pendingTable));
        m_pendingTable.reset();
    } else {
        refreshFooter();
    }
    m_view->setUpdatesEnabled(true);
    m_footer->setUpdatesEnabled(true);
}

template <typename Change> void DataGrid::keepingCurrentRow(Change change) {
    // Remembers the table row, not the view row, so after a filter or sort the same record is
    // selected again if it is still shown.
    const qint64 current = currentSourceRow();
    change();
    if (current >= 0)
        selectSourceRow(current);
}

QMenu *DataGrid::createFilterMenu(int column, QWidget *parent) {
    return makeFilterMenu(m_model, column, parent ? parent : this,
                          [this](const std::function<void()> &change) { keepingCurrentRow(change); });
}

qint64 DataGrid::currentSourceRow() const {
    const QModelIndex current = m_view->currentIndex();
    return current.isValid() ? m_model->sourceRow(current.row()) : -1;
}

bool DataGrid::selectSourceRow(qint64 sourceRow) {
    const int row = m_model->viewRow(sourceRow);
    if (row < 0)
        return false;
    int column = m_view->currentIndex().isValid() ? m_view->currentIndex().column() : 0;
    // If the current column is hidden, moves to the first shown column. With column 2 current and
    // hidden and column 0 shown, the first pass sets 0 and the next check ends the loop. If every
    // column is hidden, it ends on the last one.
    for (int c = 0; c < m_model->columnCount() && m_view->isColumnHidden(column); ++c)
        column = c;
    const QModelIndex target = m_model->index(row, column);
    m_view->setCurrentIndex(target);
    m_view->scrollTo(target);
    return true;
}

} // namespace varnel
