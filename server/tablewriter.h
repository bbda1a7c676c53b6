#pragma once

// A table in its wire form, written column by column as rows arrive: a server answering a
// large search writes each value once, from the row it reads, instead of building a DataTable
// and encoding that afterwards. appendTable (wirecodec.h) writes the same text from a
// DataTable; both use the cell writers below.

#include "datatable.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace varnel::wire {

// A table already in its wire form; a server method returns it where the method table says
// table.
struct TableText {
    std::string json;
    std::size_t rows = 0;
};

// {"columns":[[name,type],…],"rows":N,"data":[ — what comes before the column values.
void appendTableHead(std::string &out, const std::vector<std::pair<std::string, ColumnType>> &columns,
                     std::size_t rows);
// One cell: integers of Int32, Int64 and Bool columns; numbers of Float64, Date and DateTime
// columns (dates as day counts, written as ISO text); texts of String columns.
void appendIntegerCell(std::string &out, ColumnType type, std::int64_t value);
void appendNumberCell(std::string &out, ColumnType type, double value);
void appendTextCell(std::string &out, std::string_view value);

// Takes the cells of each row in any column order, each cell at most once; a cell not given
// is null. The set… calls name the row as DataTable's do, so that one fill routine serves
// both; it must be the row appendRow answered last.
class TableWriter {
  public:
    explicit TableWriter(std::vector<std::pair<std::string, ColumnType>> columns);

    std::size_t appendRow();
    void setInteger(std::size_t row, std::size_t col, std::int64_t value);
    void setNumber(std::size_t row, std::size_t col, double value);
    void setText(std::size_t row, std::size_t col, std::string_view value);
    std::size_t rowCount() const { return m_rows; }

    TableText finish() &&;

  private:
    std::string &cell(std::size_t row, std::size_t col);
    void closeRow();

    std::vector<std::pair<std::string, ColumnType>> m_columns;
    std::vector<std::string> m_values; // each column's values, comma separated
    std::vector<std::uint8_t> m_given; // in the current row
    std::size_t m_rows = 0;
};

} // namespace varnel::wire
