#pragma once

#include "widgets/gridcells.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QVariant>

#include <cstddef>
#include <vector>

namespace varnel {

// Rows grouped by the shown value of one column. Each group, in Turkish order of its title, is
// a row of its own followed by its rows while it is open; groups stay open by title, so a sort
// or filter keeps them open. A group row shows its title in the first shown column and the
// summaries of its rows (a count or a sum) in theirs.
class RowGroups {
  public:
    explicit RowGroups(const GridCells &cells) : m_cells(cells) {}

    // Groups by model column `column` (-1: none), each group row with a summary in the columns
    // of `summaries` (true: a count, false: a sum). Every group starts closed.
    void setGrouping(int column, const QHash<int, bool> &summaries);
    // Whether rows are grouped: a grouping column with data.
    bool active() const { return m_cells.source(m_column) != nullptr; }
    // Every group closed, as for a new table.
    void closeAll() { m_open.clear(); }

    // Groups `rows` (table rows in the order they are shown) and returns the view entries:
    // -(group + 1) for a group row, the table rows of the open groups after theirs.
    std::vector<int> group(const std::vector<int> &rows);
    void clear() { m_groups.clear(); }
    bool empty() const { return m_groups.empty(); }
    std::size_t size() const { return m_groups.size(); }
    // Table rows in all groups, open or closed.
    std::size_t rowCount() const;

    const QString &title(std::size_t group) const { return m_groups[group].title; }
    const std::vector<int> &rows(std::size_t group) const { return m_groups[group].rows; }
    bool isOpen(std::size_t group) const { return m_open.contains(m_groups[group].title); }
    // Opens a closed group or closes an open one; the entries need grouping again.
    void toggle(std::size_t group);
    // Table rows of every group, each group's in its shown order.
    std::vector<std::size_t> allRows() const;
    // What the group row shows in `column` for `role`.
    QVariant data(std::size_t group, int column, int role) const;

  private:
    QString summary(std::size_t group, int column) const;

    struct Group {
        QString title;
        std::vector<int> rows;
    };
    const GridCells &m_cells;
    int m_column = -1;
    QHash<int, bool> m_summaries;
    std::vector<Group> m_groups;
    QSet<QString> m_open;
};

} // namespace varnel
