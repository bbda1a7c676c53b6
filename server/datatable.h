#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnel {

enum class ColumnType { Int32, Int64, Float64, Bool, String, Date, DateTime };

std::string_view columnTypeName(ColumnType type);
std::optional<ColumnType> columnTypeFromName(std::string_view name);

// One column of a DataTable, stored as a plain array of its kind. Integers and flags live in
// `ints`, numbers and dates (as day counts from 1899-12-30) in `reals`, texts in `texts`;
// `nulls` marks null cells. Every array of a column's kind has rowCount() entries.
struct TableColumn {
    std::string name;
    ColumnType type = ColumnType::String;
    std::vector<std::int64_t> ints;
    std::vector<double> reals;
    std::vector<std::string> texts;
    std::vector<std::uint8_t> nulls;

    bool holdsIntegers() const;
    bool holdsReals() const;
    bool operator==(const TableColumn &) const = default;
};

// In-memory table that tables and data packets of the server decode into. Column-major so that
// a decode fills arrays and a grid converts only the cells it paints. Column names are looked
// up without regard to ASCII letter case, as the screens address them.
class DataTable {
public:
    std::size_t columnCount() const { return m_columns.size(); }
    std::size_t rowCount() const { return m_rows; }
    bool empty() const { return m_rows == 0; }

    const TableColumn &column(std::size_t index) const { return m_columns.at(index); }
    const std::vector<TableColumn> &columns() const { return m_columns; }
    std::optional<std::size_t> columnIndex(std::string_view name) const;
    // Like columnIndex, but a missing column is an error naming it.
    std::size_t requireColumn(std::string_view name) const;

    bool isNull(std::size_t row, std::size_t col) const;
    // Int32, Int64 and Bool cells; a null reads as 0.
    std::int64_t integer(std::size_t row, std::size_t col) const;
    // Any numeric or date cell (integers widen); a null reads as 0.
    double number(std::size_t row, std::size_t col) const;
    bool boolean(std::size_t row, std::size_t col) const { return integer(row, col) != 0; }
    // String cells; a null reads as empty text.
    const std::string &text(std::size_t row, std::size_t col) const;

    // Building. Columns are added before the first row.
    std::size_t addColumn(std::string name, ColumnType type);
    // Adds a column already filled with `rows` cells; used by the decoder.
    void adoptColumn(TableColumn column, std::size_t rows);
    // Appends a row of null cells and returns its index.
    std::size_t appendRow();
    void setNull(std::size_t row, std::size_t col);
    void setInteger(std::size_t row, std::size_t col, std::int64_t value);
    void setNumber(std::size_t row, std::size_t col, double value);
    void setText(std::size_t row, std::size_t col, std::string value);
    void reserveRows(std::size_t rows);

    void clearRows();
    void clear();

    bool operator==(const DataTable &) const = default;

private:
    TableColumn &cell(std::size_t row, std::size_t col);
    const TableColumn &checkedCell(std::size_t row, std::size_t col) const;

    std::vector<TableColumn> m_columns;
    std::size_t m_rows = 0;
};

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b);

// How a screen reads a column: integer() (Int32, Int64, Bool), number() (any of those, Float64,
// dates) or text() (String).
enum class CellRead { Integer, Number, Text };

struct ExpectedColumn {
    std::string_view name;
    CellRead read;
};

// Checks that every listed column is there and of a type its reader takes. Throws DataError
// naming the first missing or mismatched column, so a call's answer is refused before a screen
// reads it: a column left out must not read as 0 in a money column.
void expectColumns(const DataTable &table, std::initializer_list<ExpectedColumn> expected);
// The same for a column read by position, which must be there.
void expectColumnAt(const DataTable &table, std::size_t index, CellRead read);

} // namespace varnel
