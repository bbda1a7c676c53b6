#pragma once

#include "server/datatable.h"
#include "widgets/gridcells.h"
#include "widgets/gridcolumn.h"
#include "widgets/rowgroups.h"
#include "widgets/rowordering.h"
#include "widgets/turkishtext.h" // the order of its texts, for its users too

#include <QAbstractTableModel>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace varnel {

// Read-only model of a DataTable for the grids. Cells become QStrings only when data() asks for
// them; sorting and filtering permute row numbers instead of copying rows, so a 100k-row table
// costs one reset to show and O(n log n) to sort.
class DataGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role {
        RawValueRole = Qt::UserRole + 1, // double, qint64 or QString; invalid for null
        SortRole = RawValueRole,
        SourceRowRole,                   // row of the table behind a view row (qint64)
        FilterableRole,                  // header: the column can be filtered (bool)
        FilterActiveRole,                // header: a filter is set on the column (bool)
    };

    static constexpr int kDistinctCap = 1000;

    explicit DataGridModel(QObject *parent = nullptr);
    ~DataGridModel() override;

    // One model reset. Sorting and filters stay and are applied to the new rows.
    void setTable(std::shared_ptr<const DataTable> table);
    const std::shared_ptr<const DataTable> &table() const { return m_cells.table(); }

    // One model column per GridColumn; hidden ones are hidden by the view. Clears sorting and
    // filters, as their columns may be gone.
    void setColumns(const GridColumns &columns);
    const GridColumns &columns() const { return m_cells.columns(); }
    const GridColumn &gridColumn(int column) const { return m_cells.columns().at(column); }
    // Records the shown flag of a column (the view hides it); no signal, no reset.
    void setColumnShown(int column, bool shown);
    // The table's values were changed in place (a mark, say): views repaint, nothing is
    // re-sorted or re-filtered.
    void valuesChanged();
    // Model column of a field (case-insensitive), or -1.
    int columnOf(const QString &field) const;
    // Column of the table behind a model column, or -1 for drawn and missing columns.
    int tableColumn(int column) const { return m_cells.tableColumn(column); }
    // A column of dates (with or without the time of day).
    bool isDateColumn(int column) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Stable sort on the raw values, nulls first when ascending; -1 restores the table order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    int sortColumn() const { return m_ordering.sortColumn(); }
    Qt::SortOrder sortOrder() const { return m_ordering.sortOrder(); }

    // Table row shown at `viewRow`, or -1.
    qint64 sourceRow(int viewRow) const;
    // View row showing table row `sourceRow`, or -1 (filtered out). O(rows).
    int viewRow(qint64 sourceRow) const;

    // The text a cell shows (also what filters and the keyboard search compare).
    QString displayText(int viewRow, int column) const;

    // Keeps the rows whose shown text in `column` is one of `allowed` (a model reset).
    void setColumnFilter(int column, const QSet<QString> &allowed);
    void clearColumnFilter(int column);
    void clearColumnFilters();
    bool hasColumnFilter(int column) const { return m_ordering.hasFilter(column); }
    QSet<QString> columnFilter(int column) const { return m_ordering.filter(column); }
    // Shown texts of `column` over the rows the other columns' filters let through, in sort
    // order of the raw values, at most `cap` of them (cap < 0: all).
    QStringList distinctValues(int column, int cap = kDistinctCap) const;

    // Groups the rows by the model column `column`: each group, in ascending order of its shown
    // value, is a row of its own, followed by its rows while it is expanded. A group row shows
    // its value in the first shown column and, in the columns of `summaries` (true: a count,
    // false: a sum), its summary. Every new table starts with its groups collapsed. -1: none.
    void setGrouping(int column, const QHash<int, bool> &summaries);
    bool isGroupRow(int viewRow) const;
    // Opens a collapsed group or closes an open one (a model reset).
    void toggleGroup(int viewRow);
    // Table rows in the shown order with every group open: what an export writes.
    std::vector<std::size_t> shownTableRows() const;

    // Footer summaries over the rows the filters let through, collapsed groups included.
    int count() const;
    double sum(int column) const;

    // First view row from `from` on (wrapping) whose shown text in `column` starts with
    // `prefix`, compared without case in Turkish; -1 if none.
    int findRow(int column, const QString &prefix, int from = 0) const;

private:
    // A table row, or for a group row -(group + 1).
    int entryAt(int viewRow) const { return m_identity ? viewRow : m_order[viewRow]; }
    std::size_t rowAt(int viewRow) const { return std::size_t(entryAt(viewRow)); }
    void rebuildOrder();
    // Runs `change` to the order's settings inside one model reset.
    template <typename Change> void resetWith(Change change);

    GridCells m_cells;
    RowOrdering m_ordering{m_cells};
    RowGroups m_groups{m_cells};
    std::vector<int> m_order; // view row -> entry, used unless m_identity
    bool m_identity = true;
};

} // namespace varnel
