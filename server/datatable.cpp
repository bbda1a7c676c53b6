/*
 * Stores decoded server tables column by column and checks a screen's expectations against them.
 * Each TableColumn fills one value array, chosen by holdsIntegers and holdsReals (String falls
 * through to texts), plus one nulls byte per row, and every builder and reader here splits on the
 * same test, so a column's other arrays stay empty. Cell access goes through checkedCell, which
 * bounds-checks row and column before any array is indexed. Tables are built by adding columns
 * while empty, then appendRow and the setters; expectColumns and expectColumnAt vet a finished
 * table before its cells are read.
 */
#include "datatable.h"

#include "errors.h"

#include <array>
#include <stdexcept>
#include <utility>

namespace varnel {

namespace {
// One table drives both lookups below, so a type missing here names as "?" and never parses back
// from its name.
constexpr std::array<std::pair<ColumnType, std::string_view>, 7> kTypeNames{{
    {ColumnType::Int32, "int32"},
    {ColumnType::Int64, "int64"},
    {ColumnType::Float64, "float64"},
    {ColumnType::Bool, "bool"},
    {ColumnType::String, "string"},
    {ColumnType::Date, "date"},
    {ColumnType::DateTime, "datetime"},
}};

// Only a to z change, so bytes outside ASCII, such as parts of UTF-8 letters, must match exactly.
char asciiUpper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }
} // namespace

std::string_view columnTypeName(ColumnType type) {
    for (const auto &[t, name] : kTypeNames)
        if (t == type)
            return name;
    return "?";
}

std::optional<ColumnType> columnTypeFromName(std::string_view name) {
    for (const auto &[t, n] : kTypeNames)
        if (n == name)
            return t;
    return std::nullopt;
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (asciiUpper(a[i]) != asciiUpper(b[i]))
            return false;
    return true;
}

bool TableColumn::holdsIntegers() const {
    return type == ColumnType::Int32 || type == ColumnType::Int64 || type == ColumnType::Bool;
}

bool TableColumn::holdsReals() const {
    return type == ColumnType::Float64 || type == ColumnType::Date || type == ColumnType::DateTime;
}

// Linear scan; if two column names differ only in letter case, the first one added wins.
std::optional<std::size_t> DataTable::columnIndex(std::string_view name) const {
    for (std::size_t i = 0; i < m_columns.size(); ++i)
        if (equalsIgnoringAsciiCase(m_columns[i].name, name))
            return i;
    return std::nullopt;
}

std::size_t DataTable::requireColumn(std::string_view name) const {
    if (auto index = columnIndex(name))
        return *index;
    throw DataError("column not found: " + std::string(name));
}

// A bad index throws std::out_of_range, not DataError. The row bound is the table's row count,
// which the arrays of every column's kind match.
const TableColumn &DataTable::checkedCell(std::size_t row, std::size_t col) const {
    if (row >= m_rows || col >= m_columns.size())
        throw std::out_of_range("table cell out of range");
    return m_columns[col];
}

// The const_cast only removes const that checkedCell added, since this overload is reached through
// a non-const table.
TableColumn &DataTable::cell(std::size_t row, std::size_t col) {
    return const_cast<TableColumn &>(checkedCell(row, col));
}

bool DataTable::isNull(std::size_t row, std::size_t col) const {
    return checkedCell(row, col).nulls[row] != 0;
}

std::int64_t DataTable::integer(std::size_t row, std::size_t col) const {
    const TableColumn &c = checkedCell(row, col);
    if (c.holdsIntegers())
        return c.ints[row];
    throw DataError("column " + c.name + " is not an integer column");
}

// Reals are tried first, then integer kinds widen, e.g. an Int64 of 7 reads as 7.0; a String
// column throws.
double DataTable::number(std::size_t row, std::size_t col) const {
    const TableColumn &c = checkedCell(row, col);
    if (c.holdsReals())
        return c.reals[row];
    if (c.holdsIntegers())
        return static_cast<double>(c.ints[row]);
    throw DataError("column " + c.name + " is not a numeric column");
}

const std::string &DataTable::text(std::size_t row, std::size_t col) const {
    const TableColumn &c = checkedCell(row, col);
    if (c.type == ColumnType::String)
        return c.texts[row];
    throw DataError("column " + c.name + " is not a text column");
}

// Passing 0 rows makes adoptColumn refuse the column once the table has rows, which keeps columns
// ahead of the first row.
std::size_t DataTable::addColumn(std::string name, ColumnType type) {
    TableColumn column;
    column.name = std::move(name);
    column.type = type;
    adoptColumn(std::move(column), 0);
    return m_columns.size() - 1;
}

// Only nulls and the array of the column's kind must hold `rows` entries; e.g. a Date column with
// 3 nulls and 3 reals passes with ints empty. The first column sets the row count the rest must
// match.
void DataTable::adoptColumn(TableColumn column, std::size_t rows) {
    if (!m_columns.empty() && rows != m_rows)
        throw DataError("column " + column.name + " has a different row count");
    auto sized = [rows](const auto &v) { return v.size() == rows; };
    const bool ok = sized(column.nulls) &&
                    (column.holdsIntegers()  ? sized(column.ints)
                     : column.holdsReals()   ? sized(column.reals)
                                             : sized(column.texts));
    if (!ok)
        throw DataError("column " + column.name + " is not filled for every row");
    m_columns.push_back(std::move(column));
    m_rows = rows;
}

// Every column gains a null cell with a default value so its arrays keep equal length; returns the
// old count, e.g. 0 for the first row.
std::size_t DataTable::appendRow() {
    for (TableColumn &c : m_columns) {
        c.nulls.push_back(1);
        if (c.holdsIntegers())
            c.ints.push_back(0);
        else if (c.holdsReals())
            c.reals.push_back(0.0);
        else
            c.texts.emplace_back();
    }
    return m_rows++;
}

void DataTable::reserveRows(std::size_t rows) {
    for (TableColumn &c : m_columns) {
        c.nulls.reserve(rows);
        if (c.holdsIntegers())
            c.ints.reserve(rows);
        else if (c.holdsReals())
            c.reals.reserve(rows);
        else
            c.texts.reserve(rows);
    }
}

// Resets the stored value as well as the flag, so the defaulted operator== finds two null cells
// equal whatever they held before.
void DataTable::setNull(std::size_t row, std::size_t col) {
    TableColumn &c = cell(row, col);
    c.nulls[row] = 1;
    if (c.holdsIntegers())
        c.ints[row] = 0;
    else if (c.holdsReals())
        c.reals[row] = 0.0;
    else
        c.texts[row].clear();
}

// Bool stores any nonzero value as 1, e.g. 5 becomes 1; real and date columns take the value as a
// double. The null flag clears only after the store, so a throw leaves the cell as it was.
void DataTable::setInteger(std::size_t row, std::size_t col, std::int64_t value) {
    TableColumn &c = cell(row, col);
    if (c.holdsIntegers())
        c.ints[row] = (c.type == ColumnType::Bool) ? (value != 0) : value;
    else if (c.holdsReals())
        c.reals[row] = static_cast<double>(value);
    else
        throw DataError("column " + c.name + " does not take a number");
    c.nulls[row] = 0;
}

void DataTable::setNumber(std::size_t row, std::size_t col, double value) {
    TableColumn &c = cell(row, col);
    // Integer columns refuse a double instead of truncating it.
    if (!c.holdsReals())
        throw DataError("column " + c.name + " does not take a real number");
    c.reals[row] = value;
    c.nulls[row] = 0;
}

void DataTable::setText(std::size_t row, std::size_t col, std::string value) {
    TableColumn &c = cell(row, col);
    if (c.type != ColumnType::String)
        throw DataError("column " + c.name + " does not take text");
    c.texts[row] = std::move(value);
    c.nulls[row] = 0;
}

// Keeps the column definitions so the same shape can be refilled; clear() below drops them as
// well.
void DataTable::clearRows() {
    for (TableColumn &c : m_columns) {
        c.ints.clear();
        c.reals.clear();
        c.texts.clear();
        c.nulls.clear();
    }
    m_rows = 0;
}

void DataTable::clear() {
    m_columns.clear();
    m_rows = 0;
}

namespace {

// Mirrors the readers: Integer matches holdsIntegers, Number takes every kind but String as
// number() does, Text only String.
bool readable(ColumnType type, CellRead read) {
    switch (read) {
    case CellRead::Integer:
        return type == ColumnType::Int32 || type == ColumnType::Int64 || type == ColumnType::Bool;
    case CellRead::Number:
        return type != ColumnType::String;
    case CellRead::Text:
        return type == ColumnType::String;
    }
    return false;
}

std::string_view readName(CellRead read) {
    switch (read) {
    case CellRead::Integer: return "an integer";
    case CellRead::Number: return "a number";
    case CellRead::Text: return "text";
    }
    return "?";
}

// Fails with a message such as "column Price is string, expected a number".
void expectAt(const DataTable &table, std::size_t index, CellRead read) {
    const TableColumn &column = table.column(index);
    if (!readable(column.type, read))
        throw DataError("column " + column.name + " is " +
                        std::string(columnTypeName(column.type)) + ", expected " +
                        std::string(readName(read)));
}

} // namespace

// A missing name throws from requireColumn; checking stops at the first failure.
void expectColumns(const DataTable &table, std::initializer_list<ExpectedColumn> expected) {
    for (const ExpectedColumn &e : expected)
        expectAt(table, table.requireColumn(e.name), e.read);
}

// The message counts from 1, so index 3 reports "no column 4".
void expectColumnAt(const DataTable &table, std::size_t index, CellRead read) {
    if (index >= table.columnCount())
        throw DataError("the table has no column " + std::to_string(index + 1));
    expectAt(table, index, read);
}

} // namespace varnel
