#pragma once

// A table answer as a server of another version or a broken one would send it: one column left
// out, or of the other kind (numbers as texts, texts as numbers).

#include "server/datatable.h"

#include <string>

namespace varnel::test {

enum class ColumnChange { Remove, Retype };

inline DataTable reshapedTable(const DataTable &table, const std::string &name, ColumnChange change) {
    DataTable out;
    const std::size_t rows = table.rowCount();
    for (std::size_t c = 0; c < table.columnCount(); ++c) {
        const TableColumn &column = table.column(c);
        if (!equalsIgnoringAsciiCase(column.name, name)) {
            out.adoptColumn(column, rows);
            continue;
        }
        if (change == ColumnChange::Remove)
            continue;
        TableColumn other;
        other.name = column.name;
        other.nulls.assign(rows, 0);
        if (column.type == ColumnType::String) {
            other.type = ColumnType::Float64;
            other.reals.assign(rows, 1.0);
        } else {
            other.type = ColumnType::String;
            for (std::size_t r = 0; r < rows; ++r)
                other.texts.push_back(std::to_string(table.number(r, c)));
        }
        out.adoptColumn(std::move(other), rows);
    }
    return out;
}

} // namespace varnel::test
