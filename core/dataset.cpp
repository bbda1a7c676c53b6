/*
 * Helpers over DataSet: checking for rows, moving to the first row marked in its SEC column, and
 * giving floating-point columns the amount display format. isMarked reads a cell according to its
 * column type, so goToFirstMarked can scan the rows without knowing how a server typed SEC.
 */
#include "core/dataset.h"

#include "core/formats.h"

#include <charconv>
#include <cstdint>
#include <string_view>

namespace varnel {

namespace {

// SEC marks a selected row; servers send it as a flag, an integer, a number or a text.
bool isMarked(const DataTable &table, std::size_t row, std::size_t col) {
    if (table.isNull(row, col))
        return false;
    const TableColumn &c = table.column(col);
    if (c.holdsIntegers())
        return table.integer(row, col) == 1;
    if (c.type == ColumnType::Float64)
        return table.number(row, col) == 1.0;
    if (c.type == ColumnType::String) {
        std::string_view text = table.text(row, col);
        while (!text.empty() && text.front() == ' ')
            text.remove_prefix(1);
        while (!text.empty() && text.back() == ' ')
            text.remove_suffix(1);
        std::int64_t value = 0;
        // Blanks are trimmed first, then the whole text must parse as an integer equal to 1: " 1 "
        // and "01" are marked, while "1.0" stops at the dot and "+1" fails to parse, so neither
        // is.
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        return ec == std::errc() && end == text.data() + text.size() && value == 1;
    }
    return false;
}

} // namespace

bool hasRecords(const DataSet &set) {
    return set.open && set.table.rowCount() > 0;
}

bool goToFirstMarked(DataSet &set) {
    if (!hasRecords(set))
        return false;
    const DataTable &table = set.table;
    // Starting past the last row means a set with no SEC column, or no marked row, ends there.
    set.recNo = table.rowCount();
    if (const auto col = table.columnIndex("SEC")) {
        for (std::size_t row = 0; row < table.rowCount(); ++row) {
            if (isMarked(table, row, *col)) {
                set.recNo = row;
                break;
            }
        }
    }
    return true;
}

void setAmountFormat(DataSet &set) {
    const DataTable &table = set.table;
    for (std::size_t col = 0; col < table.columnCount(); ++col) {
        if (table.column(col).type != ColumnType::Float64)
            continue;
        // The resize happens only once a Float64 column is found, so a table with none leaves
        // displayFormats untouched, size included.
        if (set.displayFormats.size() < table.columnCount())
            set.displayFormats.resize(table.columnCount());
        set.displayFormats[col] = QString::fromLatin1(kAmountFormat);
    }
}

} // namespace varnel
