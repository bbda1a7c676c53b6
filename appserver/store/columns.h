#pragma once

// A result table's columns in one list: wire name, type, and where the value comes from, an
// SQL expression or a value worked out from the row. The same list makes the SELECT and fills
// the table, so no column position is kept in step by hand.

#include "server/datatable.h"
#include "server/tablewriter.h"
#include "engine.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace varnel::store {

// A computed cell: null, an integer (Int32, Int64, Bool), a number (Float64 and the day
// counts of Date and DateTime) or a text.
using Cell = std::variant<std::monostate, std::int64_t, double, std::string>;

template <class Row> struct ResultColumn {
    std::string_view name;
    ColumnType type;
    std::string_view sql = {};             // the SELECT expression; empty when computed
    Cell (*computed)(const Row &) = nullptr; // from the row the query's inputs made
};

// For lists whose every column is an SQL expression.
struct NoRow {};

template <class Row, std::size_t N>
constexpr int sqlColumnCount(const std::array<ResultColumn<Row>, N> &columns) {
    int n = 0;
    for (const auto &c : columns)
        n += !c.sql.empty();
    return n;
}

// "SELECT <the SQL columns in list order>[, <inputs>] <rest>". The inputs are what computed
// columns are worked out from; they come after the columns, starting at sqlColumnCount.
template <class Row, std::size_t N>
std::string selectSql(const std::array<ResultColumn<Row>, N> &columns, std::string_view inputs,
                      std::string_view rest) {
    std::string sql = "SELECT ";
    bool first = true;
    for (const auto &c : columns) {
        if (c.sql.empty())
            continue;
        if (!first)
            sql += ", ";
        first = false;
        sql += c.sql;
    }
    if (!inputs.empty()) {
        if (!first)
            sql += ", ";
        sql += inputs;
    }
    sql += '\n';
    sql += rest;
    return sql;
}

// A list followed by more columns, for a table that is another one plus some.
template <class Row, std::size_t N, std::size_t M>
constexpr std::array<ResultColumn<Row>, N + M> joined(const std::array<ResultColumn<Row>, N> &first,
                                                      const std::array<ResultColumn<Row>, M> &more) {
    std::array<ResultColumn<Row>, N + M> all{};
    for (std::size_t i = 0; i < N; ++i)
        all[i] = first[i];
    for (std::size_t i = 0; i < M; ++i)
        all[N + i] = more[i];
    return all;
}

template <class Row, std::size_t N> DataTable emptyTable(const std::array<ResultColumn<Row>, N> &columns) {
    DataTable table;
    for (const auto &c : columns)
        table.addColumn(std::string(c.name), c.type);
    return table;
}

// The same list as a table writer's columns, for answers written straight from the rows.
template <class Row, std::size_t N>
wire::TableWriter tableWriter(const std::array<ResultColumn<Row>, N> &columns) {
    std::vector<std::pair<std::string, ColumnType>> shape;
    for (const auto &c : columns)
        shape.emplace_back(std::string(c.name), c.type);
    return wire::TableWriter(std::move(shape));
}

namespace detail {

// A cell into a DataTable or a TableWriter; a null cell is left as the new row has it.
template <class Sink>
void setFromStatement(Sink &sink, std::size_t row, std::size_t col, Statement &st, int index,
                      ColumnType type) {
    if (st.isNull(index))
        return;
    switch (type) {
    case ColumnType::Int32:
    case ColumnType::Int64:
    case ColumnType::Bool: sink.setInteger(row, col, st.integer(index)); break;
    case ColumnType::Float64:
    case ColumnType::Date:
    case ColumnType::DateTime: sink.setNumber(row, col, st.number(index)); break;
    case ColumnType::String:
        if constexpr (std::is_same_v<Sink, DataTable>)
            sink.setText(row, col, std::string(st.text(index)));
        else
            sink.setText(row, col, st.text(index));
        break;
    }
}

template <class Sink> void setFromCell(Sink &sink, std::size_t row, std::size_t col, Cell cell) {
    if (auto *i = std::get_if<std::int64_t>(&cell))
        sink.setInteger(row, col, *i);
    else if (auto *d = std::get_if<double>(&cell))
        sink.setNumber(row, col, *d);
    else if (auto *s = std::get_if<std::string>(&cell))
        sink.setText(row, col, std::move(*s));
}

} // namespace detail

// Steps `st` (made from selectSql over the same list) to its end, one row of `sink` (a DataTable
// or a TableWriter) per result row; `makeRow(st, firstInput)` builds what the computed columns
// read.
template <class Sink, class Row, std::size_t N, class MakeRow>
void fillTable(Sink &sink, Statement &st, const std::array<ResultColumn<Row>, N> &columns,
               MakeRow makeRow) {
    const int firstInput = sqlColumnCount(columns);
    while (st.step()) {
        const Row row = makeRow(st, firstInput);
        const std::size_t r = sink.appendRow();
        int index = 0;
        for (std::size_t c = 0; c < N; ++c) {
            const ResultColumn<Row> &column = columns[c];
            if (!column.sql.empty())
                detail::setFromStatement(sink, r, c, st, index++, column.type);
            else
                detail::setFromCell(sink, r, c, column.computed(row));
        }
    }
}

template <class Sink, std::size_t N>
void fillTable(Sink &sink, Statement &st, const std::array<ResultColumn<NoRow>, N> &columns) {
    fillTable(sink, st, columns, [](Statement &, int) { return NoRow{}; });
}

} // namespace varnel::store
