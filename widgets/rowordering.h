#pragma once

#include "widgets/gridcells.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

namespace varnel {

// The order of a grid's rows: a stable sort on one column's raw values (nulls first when
// ascending, texts in Turkish order) and a filter per column on the shown texts. Rows are never
// copied: the result is a list of table row numbers.
class RowOrdering {
  public:
    explicit RowOrdering(const GridCells &cells) : m_cells(cells) {}

    // -1: the table order.
    void setSort(int column, Qt::SortOrder order);
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

    // Keeps the rows whose shown text in `column` is one of `allowed` (the empty text: null).
    void setFilter(int column, const QSet<QString> &allowed) { m_filters.insert(column, allowed); }
    void clearFilter(int column) { m_filters.remove(column); }
    void clearFilters() { m_filters.clear(); }
    bool hasFilters() const { return !m_filters.isEmpty(); }
    bool hasFilter(int column) const { return m_filters.contains(column); }
    QSet<QString> filter(int column) const { return m_filters.value(column); }
    // No sort and no filters, as for new columns.
    void clear();

    // Whether the rows differ from the table order (a sort on a column with data, or a filter).
    bool permutes() const;
    // Table rows the filters let through, in sort order.
    std::vector<int> rows() const;
    // Rows let through by every filter except `skipColumn`'s, in table order.
    std::vector<int> filteredRows(int skipColumn = -1) const;
    // Shown texts of `column` over the rows the other columns' filters let through, in order of
    // the raw values (null first), at most `cap` of them (cap < 0: all).
    QStringList distinctValues(int column, int cap) const;

  private:
    void applyFilter(int column, const QSet<QString> &allowed, std::vector<char> &keep) const;
    void sortRows(std::vector<int> &rows) const;

    const GridCells &m_cells;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    QHash<int, QSet<QString>> m_filters;
};

} // namespace varnel
