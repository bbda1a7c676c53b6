#pragma once

#include "server/datatable.h"
#include "widgets/gridcolumn.h"

#include <QHash>
#include <QIcon>
#include <QString>
#include <QVariant>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace varnel {

// A cell as a whole number: integers as stored, reals cut, texts read as digits (0 if none).
std::int64_t integerOf(const TableColumn &column, std::size_t row);

// The cells of a grid: a DataTable seen through its GridColumns. A model column finds its
// table column by field; cells become texts, raw values and icons only when asked.
class GridCells {
  public:
    void setTable(std::shared_ptr<const DataTable> table);
    const std::shared_ptr<const DataTable> &table() const { return m_table; }
    void setColumns(const GridColumns &columns);
    const GridColumns &columns() const { return m_columns; }
    void setColumnShown(int column, bool shown);

    std::size_t rowCount() const { return m_table ? m_table->rowCount() : 0; }
    int columnCount() const { return int(m_columns.size()); }
    // Column of the table behind a model column, or -1 for drawn and missing columns.
    int tableColumn(int column) const;
    // The table's column behind a model column, or null.
    const TableColumn *source(int column) const;
    ColumnDisplay display(int column) const { return m_columns[column].display; }
    // A column whose shown text is its stored text, byte for byte.
    bool showsStoredText(int column) const;
    // First shown column, or -1 (where group rows put their titles).
    int firstShownColumn() const;

    // The text a cell shows; empty for null.
    QString text(int column, std::size_t row) const;
    // double, qint64 or QString; invalid for null.
    QVariant rawValue(int column, std::size_t row) const;
    QIcon icon(int column, std::size_t row) const;
    // The cell as a number, 0 for null and text.
    double number(int column, std::size_t row) const;

  private:
    void mapColumns();

    std::shared_ptr<const DataTable> m_table;
    GridColumns m_columns;
    std::vector<int> m_tableColumns;
    mutable QHash<int, QIcon> m_statusIcons;
};

} // namespace varnel
