/*
 * Shows a DataTable as a flat, read-only table model through three parts: m_cells turns table
 * values into texts, icons and raw values per grid column; m_ordering holds the sort and the
 * column filters; m_groups folds rows under group rows. After each change rebuildOrder recomputes
 * m_order, the view's row list. When nothing sorts, filters or groups, m_identity is set: a view
 * row is the table row and no list is kept. entryAt gives a table row at 0 or above, or −g−1 for
 * group g. Changes that add or remove rows go through resetWith; a sort is only a layout change
 * and carries persistent indexes along.
 */
#include "widgets/datagridmodel.h"

#include <algorithm>

namespace varnel {

DataGridModel::DataGridModel(QObject *parent) : QAbstractTableModel(parent) {}

DataGridModel::~DataGridModel() = default;

template <typename Change> void DataGridModel::resetWith(Change change) {
    // The change and the rebuild both happen inside the reset, so views never see the old order
    // with the new data.
    beginResetModel();
    change();
    rebuildOrder();
    endResetModel();
}

void DataGridModel::setTable(std::shared_ptr<const DataTable> table) {
    resetWith([&] {
        m_cells.setTable(std::move(table));
        // Groups of the previous table do not apply to the new one, so all are closed.
        m_groups.closeAll();
    });
}

void DataGridModel::setColumns(const GridColumns &columns) {
    resetWith([&] {
        m_cells.setColumns(columns);
        // Sorts and filters name columns by index, so new columns drop them.
        m_ordering.clear();
    });
}

void DataGridModel::valuesChanged() {
    // Marks every cell changed in one signal; an empty model emits nothing, since index(-1, …)
    // would be invalid.
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void DataGridModel::setColumnShown(int column, bool shown) {
    m_cells.setColumnShown(column, shown);
}

int DataGridModel::columnOf(const QString &field) const {
    const GridColumns &columns = m_cells.columns();
    for (int i = 0; i < columns.size(); ++i)
        if (!columns[i].field.isEmpty() && columns[i].field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool DataGridModel::isDateColumn(int column) const {
    const TableColumn *c = m_cells.source(column);
    return c && (c->type == ColumnType::Date || c->type == ColumnType::DateTime);
}

int DataGridModel::rowCount(const QModelIndex &parent) const {
    if (parent.isValid() || !m_cells.table())
        return 0;
    return m_identity ? int(m_cells.rowCount()) : int(m_order.size());
}

int DataGridModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : m_cells.columnCount();
}

Qt::ItemFlags DataGridModel::flags(const QModelIndex &index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

QVariant DataGridModel::data(const QModelIndex &index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const int column = index.column();
    // Group rows are answered by m_groups for every role; group g is stored as −g−1, so −1 means
    // group 0.
    if (const int entry = entryAt(index.row()); entry < 0)
        return m_groups.data(std::size_t(-entry - 1), column, role);
    const std::size_t row = rowAt(index.row());
    const GridColumn &shape = m_cells.columns()[column];
    const bool icon = isIconDisplay(shape.display);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        // Tooltips are given only for icon columns, whose text is otherwise not visible.
        if (role == Qt::ToolTipRole && !icon)
            return {};
        return m_cells.text(column, row);
    case Qt::CheckStateRole:
        if (shape.display != ColumnDisplay::CheckBox)
            return {};
        // A check-box column holds "Evet" for checked; any other text, or none, shows unchecked.
        return m_cells.text(column, row) == QLatin1String("Evet") ? Qt::Checked : Qt::Unchecked;
    case Qt::DecorationRole: return icon ? QVariant(m_cells.icon(column, row)) : QVariant();
    case Qt::TextAlignmentRole: {
        // Icon, check-box and centred columns are centred; numbers are right-aligned, either by
        // display or by the source column's integer or real type.
        if (icon || shape.display == ColumnDisplay::CheckBox || shape.centred)
            return int(Qt::AlignCenter);
        const TableColumn *c = m_cells.source(column);
        const bool numeric = shape.display == ColumnDisplay::Number ||
                             (c && (c->type == ColumnType::Int32 || c->type == ColumnType::Int64 ||
                                    c->type == ColumnType::Float64));
        return int((numeric ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    case RawValueRole: return m_cells.rawValue(column, row);
    case SourceRowRole: return QVariant::fromValue<qint64>(qint64(row));
    default: return {};
    }
}

QVariant DataGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Vertical) {
        if (role != Qt::DisplayRole || section < 0 || section >= rowCount())
            return {};
        if (const int entry = entryAt(section); entry < 0)
            return m_groups.isOpen(std::size_t(-entry - 1)) ? QStringLiteral("−") : QStringLiteral("+");
        return section + 1;
    }
    if (section < 0 || section >= columnCount())
        return {};
    const GridColumn &c = m_cells.columns()[section];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: // a caption cut to a narrow column is read whole here
        return c.caption.isEmpty() ? c.field : c.caption;
    case FilterableRole: return tableColumn(section) >= 0;
    case FilterActiveRole: return m_ordering.hasFilter(section);
    default: return {};
    }
}

qint64 DataGridModel::sourceRow(int viewRow) const {
    if (viewRow < 0 || viewRow >= rowCount())
        return -1;
    // Any group entry maps to -1; group 3 is stored as −4, and max(−1, −4) = −1.
    return std::max(-1, entryAt(viewRow));
}

int DataGridModel::viewRow(qint64 sourceRow) const {
    if (!m_cells.table() || sourceRow < 0 || std::size_t(sourceRow) >= m_cells.rowCount())
        return -1;
    if (m_identity)
        return int(sourceRow);
    // Linear search over m_order, one pass per call.
    const auto it = std::find(m_order.begin(), m_order.end(), int(sourceRow));
    return it == m_order.end() ? -1 : int(it - m_order.begin());
}

QString DataGridModel::displayText(int viewRow, int column) const {
    if (viewRow < 0 || viewRow >= rowCount() || column < 0 || column >= columnCount())
        return {};
    if (const int entry = entryAt(viewRow); entry < 0)
        return m_groups.data(std::size_t(-entry - 1), column, Qt::DisplayRole).toString();
    return m_cells.text(column, rowAt(viewRow));
}

void DataGridModel::rebuildOrder() {
    m_groups.clear();
    // Grouping needs a table; without one an active grouping still gives the identity order.
    const bool grouped = m_cells.table() && m_groups.active();
    if (!m_ordering.permutes() && !grouped) {
        m_identity = true;
        m_order.clear();
        // Frees the old list's memory, not just its size.
        m_order.shrink_to_fit();
        return;
    }
    m_identity = false;
    m_order = m_ordering.rows();
    if (grouped)
        m_order = m_groups.group(m_order);
}

void DataGridModel::setGrouping(int column, const QHash<int, bool> &summaries) {
    resetWith([&] { m_groups.setGrouping(column, summaries); });
}

bool DataGridModel::isGroupRow(int viewRow) const {
    return viewRow >= 0 && viewRow < rowCount() && entryAt(viewRow) < 0;
}

void DataGridModel::toggleGroup(int viewRow) {
    if (isGroupRow(viewRow))
        resetWith([&] { m_groups.toggle(std::size_t(-entryAt(viewRow) - 1)); });
}

std::vector<std::size_t> DataGridModel::shownTableRows() const {
    // With groups, the rows come from m_groups rather than from the view's list.
    if (!m_groups.empty())
        return m_groups.allRows();
    std::vector<std::size_t> rows;
    rows.reserve(std::size_t(rowCount()));
    for (int v = 0, n = rowCount(); v < n; ++v)
        rows.push_back(rowAt(v));
    return rows;
}

int DataGridModel::count() const {
    // With groups, the count comes from m_groups, so group rows are not counted.
    return m_groups.empty() ? rowCount() : int(m_groups.rowCount());
}

void DataGridModel::sort(int column, Qt::SortOrder order) {
    if (column >= columnCount())
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Each persistent index's table row is noted before the order changes. After the sort an
    // inverse map (table row → new view row) moves each one. For example, an index on view row 5
    // showing table row 12 goes to view row 0 if row 12 now sorts first. Group rows give -1 and
    // become invalid.
    const QModelIndexList before = persistentIndexList();
    std::vector<qint64> sources;
    sources.reserve(before.size());
    for (const QModelIndex &index : before)
        sources.push_back(sourceRow(index.row()));

    m_ordering.setSort(column, order);
    rebuildOrder();

    if (!before.isEmpty()) {
        // Table rows filtered out or inside closed groups keep -1, so their indexes become
        // invalid.
        std::vector<int> inverse(m_cells.rowCount(), -1);
        for (int v = 0, n = rowCount(); v < n; ++v)
            if (entryAt(v) >= 0)
                inverse[rowAt(v)] = v;
        QModelIndexList after;
        after.reserve(before.size());
        for (qsizetype i = 0; i < before.size(); ++i) {
            const int row = sources[i] < 0 ? -1 : inverse[std::size_t(sources[i])];
            after.append(row < 0 ? QModelIndex() : index(row, before[i].column()));
        }
        changePersistentIndexList(before, after);
    }
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// Rows come and go, which a layout change does not describe: filters reset the model.
void DataGridModel::setColumnFilter(int column, const QSet<QString> &allowed) {
    // A column out of range is ignored without a reset.
    if (column >= 0 && column < columnCount())
        resetWith([&] { m_ordering.setFilter(column, allowed); });
}

void DataGridModel::clearColumnFilter(int column) {
    if (m_ordering.hasFilter(column))
        resetWith([&] { m_ordering.clearFilter(column); });
}

void DataGridModel::clearColumnFilters() {
    if (m_ordering.hasFilters())
        resetWith([&] { m_ordering.clearFilters(); });
}

QStringList DataGridModel::distinctValues(int column, int cap) const {
    return m_ordering.distinctValues(column, cap);
}

double DataGridModel::sum(int column) const {
    const TableColumn *c = m_cells.source(column);
    // Only integer or real columns sum; any other column gives 0, and null cells are skipped.
    if (!c || !(c->holdsIntegers() || c->holdsReals()))
        return 0.0;
    double total = 0.0;
    auto add = [&](std::size_t r) {
        if (!c->nulls[r])
            total += c->holdsReals() ? c->reals[r] : double(c->ints[r]);
    };
    // With groups, the sum runs over each group's rows as m_groups lists them, so group rows
    // themselves add nothing.
    if (m_groups.empty()) {
        for (int v = 0, n = rowCount(); v < n; ++v)
            add(rowAt(v));
    } else {
        for (std::size_t g = 0; g < m_groups.size(); ++g)
            for (int r : m_groups.rows(g))
                add(std::size_t(r));
    }
    return total;
}

int DataGridModel::findRow(int column, const QString &prefix, int from) const {
    const int n = rowCount();
    if (prefix.isEmpty() || n == 0 || column < 0 || column >= columnCount())
        return -1;
    const std::u32string want = turkishFoldKey(prefix);
    const TableColumn *c = m_cells.source(column);
    const bool plainText = m_cells.showsStoredText(column);
    // The search wraps from `from`: with 10 rows and from = 7 it tries 7, 8, 9, then 0 to 6,
    // skipping group rows, and returns the first row whose text starts with the prefix, compared
    // by Turkish folding.
    from = std::clamp(from, 0, n - 1);
    for (int k = 0; k < n; ++k) {
        const int v = (from + k) % n;
        if (entryAt(v) < 0)
            continue;
        const std::size_t r = rowAt(v);
        // Stored texts are compared in place; other displays build the shown text for each row
        // before folding it.
        const bool match = plainText ? !c->nulls[r] && turkishStartsWith(c->texts[r], want) // no QString per row
                                     : turkishFoldKey(m_cells.text(column, r)).starts_with(want);
        if (match)
            return v;
    }
    return -1;
}

} // namespace varnel
