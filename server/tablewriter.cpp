/*
 * Writes tables in their wire text without building a DataTable first. The cell writers format one
 * value each, and both TableWriter and the head writer build on them. TableWriter keeps one text
 * buffer per column and appends each row's value to it; finish then writes the head and joins the
 * buffers into one JSON object. A caller must call appendRow, then the set… calls for that row
 * only, and finish last, on an rvalue.
 */
#include "tablewriter.h"

#include "errors.h"
#include "json.h"
#include "wirecodec.h"

#include <charconv>
#include <stdexcept>

namespace varnel::wire {

void appendTableHead(std::string &out,
                     const std::vector<std::pair<std::string, ColumnType>> &columns,
                     std::size_t rows) {
    // The head leaves the "data" array open; the caller appends one bracketed list per column and
    // closes with "]}".
    out.append("{\"columns\":[");
    for (std::size_t c = 0; c < columns.size(); ++c) {
        if (c)
            out.push_back(',');
        out.push_back('[');
        json::appendString(out, columns[c].first);
        out.push_back(',');
        json::appendString(out, columnTypeName(columns[c].second));
        out.push_back(']');
    }
    out.append("],\"rows\":");
    // For one column "A" and 2 rows the head reads {"columns":[["A",…]],"rows":2,"data":[.
    out.append(std::to_string(rows));
    out.append(",\"data\":[");
}

void appendIntegerCell(std::string &out, ColumnType type, std::int64_t value) {
    if (type == ColumnType::Bool) {
        // Any nonzero value writes true.
        out.append(value ? "true" : "false");
        return;
    }
    // 24 characters hold any int64: the longest, -9223372036854775808, takes 20.
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    out.append(buffer, end);
}

void appendNumberCell(std::string &out, ColumnType type, double value) {
    // Date and DateTime day counts go out as quoted ISO text; every other type as a JSON number.
    if (type == ColumnType::Date)
        json::appendString(out, isoDate(value));
    else if (type == ColumnType::DateTime)
        json::appendString(out, isoDateTime(value));
    else
        json::appendDouble(out, value);
}

void appendTextCell(std::string &out, std::string_view value) {
    json::appendString(out, value);
}

TableWriter::TableWriter(std::vector<std::pair<std::string, ColumnType>> columns)
    : m_columns(std::move(columns)), m_values(m_columns.size()), m_given(m_columns.size()) {}

void TableWriter::closeRow() {
    for (std::size_t c = 0; c < m_columns.size(); ++c) {
        // A cell not set in this row becomes null, and every flag is cleared for the next row.
        if (!m_given[c])
            m_values[c].append("null");
        m_given[c] = 0;
    }
}

std::size_t TableWriter::appendRow() {
    // The comma is added only when a new row follows, so no list ends with one: two rows of 1 and
    // 2 give "1,2".
    if (m_rows > 0) {
        closeRow();
        for (std::string &values : m_values)
            values.push_back(',');
    }
    // Returns the new row's index from 0, the only row the set… calls then accept.
    return m_rows++;
}

std::string &TableWriter::cell(std::size_t row, std::size_t col) {
    // Rejects any row but the last one opened, a column past the end, or a second value for the
    // same cell.
    if (m_rows == 0 || row != m_rows - 1 || col >= m_columns.size() || m_given[col])
        throw std::logic_error("table writer: a cell out of turn");
    m_given[col] = 1;
    return m_values[col];
}

void TableWriter::setInteger(std::size_t row, std::size_t col, std::int64_t value) {
    appendIntegerCell(cell(row, col), m_columns[col].second, value);
}

void TableWriter::setNumber(std::size_t row, std::size_t col, double value) {
    appendNumberCell(cell(row, col), m_columns[col].second, value);
}

void TableWriter::setText(std::size_t row, std::size_t col, std::string_view value) {
    appendTextCell(cell(row, col), value);
}

TableText TableWriter::finish() && {
    // Closes the last row; with no rows every column list stays empty, giving [] per column.
    if (m_rows > 0)
        closeRow();
    // An estimate only: 64 for the head's fixed text plus 3 per column for its brackets and comma;
    // appends still grow past it when names are long.
    std::size_t size = 64;
    for (const std::string &values : m_values)
        size += values.size() + 3;
    TableText text;
    text.rows = m_rows;
    // Room for the answer's wrapping too, so that wrapping moves the text instead of copying it.
    text.json.reserve(size + m_columns.size() * 24 + 32);
    appendTableHead(text.json, m_columns, m_rows);
    for (std::size_t c = 0; c < m_values.size(); ++c) {
        if (c)
            text.json.push_back(',');
        text.json.push_back('[');
        text.json.append(m_values[c]);
        // Swapping with an empty string frees each column's buffer as soon as it is copied.
        std::string().swap(m_values[c]); // the column's text is not needed twice
        text.json.push_back(']');
    }
    // Closes the "data" array and the table object that appendTableHead opened.
    text.json.append("]}");
    return text;
}

} // namespace varnel::wire
