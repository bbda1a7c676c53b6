/*
 * Enforces the rules every decoded table must meet and assembles the result from them. A decoder
 * calls setRowCount and defineColumn for each column in order, then uses the count checks around
 * filling each column's values, and calls finish last. Every failed rule throws ProtocolError,
 * with column positions and row numbers counted from 1. finish moves the filled columns into a
 * DataTable and leaves the builder without columns.
 */
#include "tablebuilder.h"

#include "errors.h"

#include <string>

namespace varnel::wire {

void TableBuilder::setRowCount(std::optional<std::int64_t> rows) {
    // A missing, non-integer or negative count is refused here, so the cast below never sees a
    // negative value; for example, "rows":-1 throws before m_rows changes.
    if (!rows || *rows < 0)
        throw ProtocolError("a table's \"rows\" must be a count");
    m_rows = static_cast<std::size_t>(*rows);
}

void TableBuilder::defineColumn(
    std::optional<std::pair<std::string_view, std::string_view>> definition) {
    // The position is counted from 1 and taken before the push_back, so the third definition is
    // reported as "column 3".
    const std::string position = std::to_string(m_columns.size() + 1);
    if (!definition)
        throw ProtocolError("column " + position + ": definition must be [name, type]");
    const auto [name, typeName] = *definition;
    if (name.empty())
        throw ProtocolError("column " + position + " has no name");
    const auto type = columnTypeFromName(typeName);
    if (!type)
        throw ProtocolError("column " + std::string(name) + ": unknown type \"" +
                            std::string(typeName) + "\"");
    // Twice even in another letter case: the screens look columns up without regard to it.
    for (const TableColumn &other : m_columns)
        if (equalsIgnoringAsciiCase(other.name, name))
            throw ProtocolError("column " + std::string(name) + " appears twice");
    // Only reached after the name, type and case-blind duplicate checks pass, so m_columns never
    // holds two names equal up to ASCII case.
    TableColumn column;
    column.name = std::string(name);
    column.type = *type;
    m_columns.push_back(std::move(column));
}

void TableBuilder::checkDataCount(std::size_t lists) const {
    if (lists != m_columns.size())
        throw ProtocolError("a table has " + std::to_string(m_columns.size()) +
                            " columns but data for " + std::to_string(lists));
}

void TableBuilder::checkValueCount(std::size_t column, std::optional<std::size_t> count) const {
    // A value list that is missing (nullopt) and one of the wrong length give the same message;
    // at() throws std::out_of_range if `column` is past the defined columns.
    if (!count || *count != m_rows)
        throw ProtocolError("column " + m_columns.at(column).name + ": expected " +
                            std::to_string(m_rows) + " values");
}

DataTable TableBuilder::finish() {
    // Zero columns with zero rows is accepted and gives an empty table.
    if (m_columns.empty() && m_rows != 0)
        throw ProtocolError("a table without columns cannot hold rows");
    DataTable table;
    for (TableColumn &column : m_columns)
        table.adoptColumn(std::move(column), m_rows);
    // After this, a second finish returns an empty table only when m_rows is 0, and throws
    // otherwise.
    m_columns.clear();
    return table;
}

void TableBuilder::badCell(const TableColumn &column, std::size_t row, const char *expected) {
    // Rows are shown counted from 1, so the first cell of a column is reported as row 1.
    throw ProtocolError("column " + column.name + ", row " + std::to_string(row + 1) +
                        ": expected " + expected);
}

void TableBuilder::reserve(TableColumn &column, std::size_t rows) {
    // Every column gets a null flag per row; only the one value vector its kind uses is reserved.
    column.nulls.reserve(rows);
    if (column.holdsIntegers())
        column.ints.reserve(rows);
    else if (column.holdsReals())
        column.reals.reserve(rows);
    else
        column.texts.reserve(rows);
}

} // namespace varnel::wire
