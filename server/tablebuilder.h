#pragma once

// What a valid table is, said once. Both table decoders, the one over a JSON tree and the one
// straight from an answer's text, build through TableBuilder; each hands its JSON values over
// through a small cell adaptor with these members:
//   bool isNull();
//   bool readInteger(std::int64_t &);  // a JSON integer that fits 64 bits
//   bool readNumber(double &);         // any JSON number, read to the nearest double
//   bool readBool(bool &);
//   bool readText(std::string_view &);
// A read returns false when the value is not of that kind. Every rule throws ProtocolError.

#include "datatable.h"
#include "wirecodec.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace varnel::wire {

class TableBuilder {
public:
    // The "rows" member; nullopt when it is no JSON integer.
    void setRowCount(std::optional<std::int64_t> rows);
    std::size_t rowCount() const { return m_rows; }

    // One entry of "columns", in order; nullopt when it is not a [name, type] pair of texts.
    void defineColumn(std::optional<std::pair<std::string_view, std::string_view>> definition);
    std::size_t columnCount() const { return m_columns.size(); }

    // The number of value lists in "data"; one per column.
    void checkDataCount(std::size_t lists) const;
    // A column's value list holds `count` values (or is no list at all).
    void checkValueCount(std::size_t column, std::optional<std::size_t> count) const;

    // Fills column `index` from its value list, each element read through a `Cell`. The column
    // is reserved for rowCount() values, so a decoder checks one list's real length first
    // rather than trusting an announced count it has not seen.
    template <class Cell, class Values> void fillColumn(std::size_t index, Values &&values);

    // The table, once every column is filled.
    DataTable finish();

private:
    template <ColumnType Type, class Cell, class Values>
    void fillAs(std::size_t index, Values &values);
    template <ColumnType Type, class Cell>
    void appendCell(TableColumn &column, std::size_t row, Cell &cell);
    [[noreturn]] static void badCell(const TableColumn &column, std::size_t row,
                                     const char *expected);
    static void reserve(TableColumn &column, std::size_t rows);

    std::vector<TableColumn> m_columns;
    std::size_t m_rows = 0;
};

template <class Cell, class Values>
void TableBuilder::fillColumn(std::size_t index, Values &&values) {
    // The column's type is looked at once, not at every cell.
    switch (m_columns.at(index).type) {
    case ColumnType::Int32: return fillAs<ColumnType::Int32, Cell>(index, values);
    case ColumnType::Int64: return fillAs<ColumnType::Int64, Cell>(index, values);
    case ColumnType::Float64: return fillAs<ColumnType::Float64, Cell>(index, values);
    case ColumnType::Bool: return fillAs<ColumnType::Bool, Cell>(index, values);
    case ColumnType::String: return fillAs<ColumnType::String, Cell>(index, values);
    case ColumnType::Date: return fillAs<ColumnType::Date, Cell>(index, values);
    case ColumnType::DateTime: return fillAs<ColumnType::DateTime, Cell>(index, values);
    }
}

template <ColumnType Type, class Cell, class Values>
void TableBuilder::fillAs(std::size_t index, Values &values) {
    TableColumn &column = m_columns[index];
    reserve(column, m_rows);
    std::size_t row = 0;
    for (auto &&value : values) {
        if (row == m_rows)
            checkValueCount(index, row + 1); // one too many: stop before reading it
        Cell cell(value);
        appendCell<Type>(column, row++, cell);
    }
    checkValueCount(index, row);
}

template <ColumnType Type, class Cell>
void TableBuilder::appendCell(TableColumn &column, std::size_t row, Cell &cell) {
    const bool null = cell.isNull();
    column.nulls.push_back(null);
    if constexpr (Type == ColumnType::Int32 || Type == ColumnType::Int64) {
        std::int64_t i = 0;
        if (!null && !cell.readInteger(i))
            badCell(column, row, "an integer");
        if (Type == ColumnType::Int32 && (i < std::numeric_limits<std::int32_t>::min() ||
                                          i > std::numeric_limits<std::int32_t>::max()))
            badCell(column, row, "a 32-bit integer");
        column.ints.push_back(i);
    } else if constexpr (Type == ColumnType::Bool) {
        bool b = false;
        if (!null && !cell.readBool(b))
            badCell(column, row, "true or false");
        column.ints.push_back(b);
    } else if constexpr (Type == ColumnType::Float64) {
        double d = 0.0;
        if (!null && !cell.readNumber(d))
            badCell(column, row, "a number");
        column.reals.push_back(d);
    } else if constexpr (Type == ColumnType::String) {
        std::string_view text;
        if (!null && !cell.readText(text))
            badCell(column, row, "text");
        column.texts.emplace_back(text);
    } else {
        static_assert(Type == ColumnType::Date || Type == ColumnType::DateTime);
        std::string_view text;
        if (!null && !cell.readText(text))
            badCell(column, row, "a date text");
        column.reals.push_back(null ? 0.0 : dayCountFromIso(text));
    }
}

} // namespace varnel::wire
