#pragma once

// The stock table the decode measurements read: 30 columns (a third each 32-bit integers,
// prices, names), as a search answer carries it.

#include "datatable.h"
#include "wirecodec.h"

#include <string>
#include <vector>

namespace varnel::bench {

inline DataTable stockTable(int rows) {
    DataTable table;
    std::vector<std::size_t> ints, reals, texts;
    for (int c = 0; c < 30; ++c) {
        const std::string name = "KOLON" + std::to_string(c);
        if (c % 3 == 0)
            ints.push_back(table.addColumn(name, ColumnType::Int32));
        else if (c % 3 == 1)
            reals.push_back(table.addColumn(name, ColumnType::Float64));
        else
            texts.push_back(table.addColumn(name, ColumnType::String));
    }
    table.reserveRows(std::size_t(rows));
    for (int r = 0; r < rows; ++r) {
        const std::size_t row = table.appendRow();
        for (std::size_t c : ints)
            table.setInteger(row, c, r * 7 + std::int64_t(c));
        for (std::size_t c : reals)
            table.setNumber(row, c, 1234.5 + r * 0.37 + double(c) / 100.0);
        for (std::size_t c : texts)
            table.setText(row, c, "FREN BALATASI ÖN " + std::to_string(r * 31 + c));
    }
    return table;
}

// {"result":[<table>]}, as the server answers a search.
inline std::string stockAnswer(int rows) {
    std::string text = "{\"result\":[";
    wire::appendTable(text, stockTable(rows));
    text.append("]}");
    return text;
}

} // namespace varnel::bench
