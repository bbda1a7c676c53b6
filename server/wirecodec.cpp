/*
 * Converts the values that are not plain JSON scalars to and from their wire text. Dates go
 * between ISO text and day counts from 1899-12-30 by way of a day number from 1970-01-01, shifted
 * by kEpochShift, with the time of day as a fraction in milliseconds. Tables are written column by
 * column straight into a caller's string. Decoding walks a parsed boost::json tree through
 * TreeCell adapters into a TableBuilder. Byte strings travel as base64 inside a one-member object.
 * Bad date and stream text throws ProtocolError here.
 */
#include "wirecodec.h"

#include "tablewriter.h"

#include "errors.h"
#include "json.h"
#include "tablebuilder.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <utility>

namespace varnel::wire {

namespace bj = boost::json;

namespace {

// Days from 1970-01-01 for a proleptic Gregorian date (H. Hinnant's algorithm).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // January and February count as months of the previous year, so the leap day falls last and
    // the day-of-year step needs no leap test.
    y -= m <= 2;
    // Rounds the division toward minus infinity for negative years, so yoe always stays within
    // 0–399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Reverses daysFromCivil, turning a day number from 1970-01-01 back into a year, a month from 1 to
// 12 and a day.
void civilFromDays(std::int64_t z, std::int64_t &y, unsigned &m, unsigned &d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

constexpr std::int64_t kEpochShift = 25569; // 1899-12-30 → 1970-01-01
constexpr double kMsPerDay = 86400000.0;

// Reads exactly `count` decimal digits; it fails on text that is too short or on any non-digit,
// and `value` means nothing after a failure.
bool readDigits(std::string_view text, std::size_t pos, std::size_t count, unsigned &value) {
    if (pos + count > text.size())
        return false;
    value = 0;
    for (std::size_t i = pos; i < pos + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + unsigned(text[i] - '0');
    }
    return true;
}

// Only the first 40 characters are quoted, so a huge bad value is not copied into the message.
[[noreturn]] void badDate(std::string_view text) {
    throw ProtocolError("invalid date: \"" + std::string(text.substr(0, 40)) + "\"");
}

// Uses the Gregorian leap rule, so 1900-02-29 is rejected and 2000-02-29 is accepted; `m` must
// already be 1–12 because it indexes kDays.
unsigned daysInMonth(std::int64_t y, unsigned m) {
    static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : kDays[m - 1];
}

void splitDayCount(double dayCount, std::int64_t &y, unsigned &mo, unsigned &d, unsigned &h,
                   unsigned &mi, unsigned &s, unsigned &ms) {
    // The bound keeps dayCount × kMsPerDay near 2.6e14 at most, well inside int64, before llround
    // converts it.
    if (!std::isfinite(dayCount) || std::fabs(dayCount) > 3e6)
        throw ProtocolError("date out of range");
    const auto totalMs = static_cast<std::int64_t>(std::llround(dayCount * kMsPerDay));
    std::int64_t days = totalMs / 86400000;
    std::int64_t rest = totalMs % 86400000;
    // The % operator truncates toward zero, so negative counts need this correction: -0.25 gives
    // -21600000 ms, which becomes day -1 and rest 64800000, that is 1899-12-29 18:00.
    if (rest < 0) {
        rest += 86400000;
        --days;
    }
    civilFromDays(days - kEpochShift, y, mo, d);
    h = unsigned(rest / 3600000);
    mi = unsigned(rest / 60000 % 60);
    s = unsigned(rest / 1000 % 60);
    ms = unsigned(rest % 1000);
}

} // namespace

// Accepts exactly three lengths: 10 (date), 19 (with time) and 23 (with .mmm), with no zone;
// "1970-01-01T12:00:00" gives 0 + 25569 + 0.5 = 25569.5.
double dayCountFromIso(std::string_view text) {
    unsigned y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
    // The month range is tested before daysInMonth runs, and size() is tested before text[4] and
    // text[7] are read, so the order of the tests matters.
    if (!readDigits(text, 0, 4, y) || text.size() < 10 || text[4] != '-' || text[7] != '-' ||
        !readDigits(text, 5, 2, mo) || !readDigits(text, 8, 2, d) || mo < 1 || mo > 12 ||
        d < 1 || d > daysInMonth(y, mo))
        badDate(text);
    if (text.size() > 10) {
        if (text.size() < 19 || text[10] != 'T' || text[13] != ':' || text[16] != ':' ||
            !readDigits(text, 11, 2, h) || !readDigits(text, 14, 2, mi) ||
            !readDigits(text, 17, 2, s) || h > 23 || mi > 59 || s > 59)
            badDate(text);
        // After the seconds, only a dot and exactly three digits may follow.
        if (text.size() > 19 && (text.size() != 23 || text[19] != '.' ||
                                 !readDigits(text, 20, 3, ms)))
            badDate(text);
    }
    const double days = double(daysFromCivil(y, mo, d) + kEpochShift);
    const double fraction = ((h * 60.0 + mi) * 60.0 + s) * 1000.0 + ms;
    return days + fraction / kMsPerDay;
}

std::string isoDate(double dayCount) {
    std::int64_t y;
    unsigned mo, d, h, mi, s, ms;
    // Flooring first keeps a late time from rounding into the next day: 25569.9999999999 would
    // round to 86400000 ms of day 25570, but here it stays 1970-01-01.
    splitDayCount(std::floor(dayCount), y, mo, d, h, mi, s, ms);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04lld-%02u-%02u", static_cast<long long>(y), mo, d);
    return buffer;
}

std::string isoDateTime(double dayCount) {
    std::int64_t y;
    unsigned mo, d, h, mi, s, ms;
    splitDayCount(dayCount, y, mo, d, h, mi, s, ms);
    char buffer[48];
    int n = std::snprintf(buffer, sizeof buffer, "%04lld-%02u-%02uT%02u:%02u:%02u",
                          static_cast<long long>(y), mo, d, h, mi, s);
    // Milliseconds are added only when they are non-zero; n is the length already written, so they
    // land right after the seconds.
    if (ms != 0)
        std::snprintf(buffer + n, sizeof buffer - n, ".%03u", ms);
    return buffer;
}

// ---- tables ---------------------------------------------------------------------------------

void appendTable(std::string &out, const DataTable &table) {
    // Roughly ten bytes a cell; growing a large answer by doubling would copy it many times.
    out.reserve(out.size() + 64 + table.rowCount() * table.columnCount() * 10);
    std::vector<std::pair<std::string, ColumnType>> columns;
    for (const TableColumn &column : table.columns())
        columns.emplace_back(column.name, column.type);
    // The trailing "]}" ends the data list and the enclosing object, so the head is left with both
    // still open.
    appendTableHead(out, columns, table.rowCount());
    const std::size_t rows = table.rowCount();
    // The data is column-major: one JSON array per column, each holding rowCount values.
    for (std::size_t c = 0; c < table.columnCount(); ++c) {
        const TableColumn &column = table.column(c);
        if (c)
            out.push_back(',');
        out.push_back('[');
        for (std::size_t r = 0; r < rows; ++r) {
            if (r)
                out.push_back(',');
            // The null flag is tested first, so the value slot of a null cell is never read.
            if (column.nulls[r])
                out.append("null");
            else if (column.holdsIntegers())
                appendIntegerCell(out, column.type, column.ints[r]);
            else if (column.holdsReals())
                appendNumberCell(out, column.type, column.reals[r]);
            else
                appendTextCell(out, column.texts[r]);
        }
        out.push_back(']');
    }
    out.append("]}");
}

std::string encodeTable(const DataTable &table) {
    std::string out;
    appendTable(out, table);
    return out;
}

namespace {

// A cell of a JSON tree, as TableBuilder reads it.
class TreeCell {
public:
    // Holds a reference, so a TreeCell must not outlive the JSON value it wraps.
    explicit TreeCell(const bj::value &value) : m_value(value) {}

    bool isNull() const { return m_value.is_null(); }
    // Doubles are refused even when they are whole, such as 3.0, and so are unsigned values above
    // INT64_MAX.
    bool readInteger(std::int64_t &out) const {
        if (m_value.is_int64())
            out = m_value.get_int64();
        else if (m_value.is_uint64() && m_value.get_uint64() <= std::uint64_t(INT64_MAX))
            out = std::int64_t(m_value.get_uint64());
        else
            return false;
        return true;
    }
    // Any JSON number is accepted; integers beyond 2^53 lose precision as a double.
    bool readNumber(double &out) const {
        if (m_value.is_double())
            out = m_value.get_double();
        else if (m_value.is_int64())
            out = double(m_value.get_int64());
        else if (m_value.is_uint64())
            out = double(m_value.get_uint64());
        else
            return false;
        return true;
    }
    bool readBool(bool &out) const {
        if (!m_value.is_bool())
            return false;
        out = m_value.get_bool();
        return true;
    }
    // The view points into the JSON tree and is valid only while the tree lives.
    bool readText(std::string_view &out) const {
        if (!m_value.is_string())
            return false;
        out = std::string_view(m_value.get_string().data(), m_value.get_string().size());
        return true;
    }

private:
    const bj::value &m_value;
};

// Gives nullopt for anything other than a two-string array, such as ["id"] or ["id",1]; the views
// point into the tree.
std::optional<std::pair<std::string_view, std::string_view>>
columnDefinition(const bj::value &value) {
    const bj::array *definition = value.if_array();
    if (!definition || definition->size() != 2 || !(*definition)[0].is_string() ||
        !(*definition)[1].is_string())
        return std::nullopt;
    const bj::string &name = (*definition)[0].get_string();
    const bj::string &type = (*definition)[1].get_string();
    return std::pair{std::string_view(name.data(), name.size()),
                     std::string_view(type.data(), type.size())};
}

} // namespace

DataTable decodeTable(const bj::value &value) {
    const bj::object *object = value.if_object();
    if (!object)
        throw ProtocolError("a table must be a JSON object");
    const bj::value *columns = object->if_contains("columns");
    const bj::value *rows = object->if_contains("rows");
    const bj::value *data = object->if_contains("data");
    if (!columns || !columns->is_array() || !rows || !data || !data->is_array())
        throw ProtocolError("a table needs \"columns\", \"rows\" and \"data\"");

    TableBuilder builder;
    // A row count that is not an int64 (for example 3.0, a string or a large unsigned) reaches the
    // builder as nullopt.
    builder.setRowCount(rows->is_int64() ? std::optional(rows->get_int64()) : std::nullopt);
    const bj::array &columnList = columns->get_array();
    const bj::array &dataList = data->get_array();
    for (const bj::value &definition : columnList)
        builder.defineColumn(columnDefinition(definition));
    builder.checkDataCount(dataList.size());
    for (std::size_t c = 0; c < dataList.size(); ++c) {
        const bj::array *values = dataList[c].if_array();
        builder.checkValueCount(c, values ? std::optional(values->size()) : std::nullopt);
        builder.fillColumn<TreeCell>(c, *values);
    }
    return builder.finish();
}

// ---- streams --------------------------------------------------------------------------------

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Every byte outside the alphabet, '=' included, maps to -1, which base64Decode treats as invalid.
constexpr std::array<signed char, 256> makeDecodeTable() {
    std::array<signed char, 256> table{};
    for (auto &entry : table)
        entry = -1;
    for (int i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<signed char>(i);
    return table;
}
constexpr auto kDecode = makeDecodeTable();
} // namespace

std::string base64Encode(std::string_view bytes) {
    std::string out;
    // Reserves the exact output size: 4 bytes give (6 / 3) × 4 = 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned n = (unsigned(static_cast<unsigned char>(bytes[i])) << 16) |
                           (unsigned(static_cast<unsigned char>(bytes[i + 1])) << 8) |
                           unsigned(static_cast<unsigned char>(bytes[i + 2]));
        out.push_back(kAlphabet[n >> 18]);
        out.push_back(kAlphabet[(n >> 12) & 63]);
        out.push_back(kAlphabet[(n >> 6) & 63]);
        out.push_back(kAlphabet[n & 63]);
    }
    // One or two bytes are left over: "Ma" gives the 18 bits T, W, E and one '=', and "M" alone
    // gives "TQ==".
    if (i < bytes.size()) {
        unsigned n = unsigned(static_cast<unsigned char>(bytes[i])) << 16;
        const bool two = i + 1 < bytes.size();
        if (two)
            n |= unsigned(static_cast<unsigned char>(bytes[i + 1])) << 8;
        out.push_back(kAlphabet[n >> 18]);
        out.push_back(kAlphabet[(n >> 12) & 63]);
        out.push_back(two ? kAlphabet[(n >> 6) & 63] : '=');
        out.push_back('=');
    }
    return out;
}

std::string base64Decode(std::string_view text) {
    // Empty text passes and decodes to an empty string.
    if (text.size() % 4 != 0)
        throw ProtocolError("stream: base64 text length is not a multiple of 4");
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        int v[4];
        int padding = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = text[i + k];
            const bool last = i + 4 == text.size();
            // '=' counts as padding only in the last group, at position 3 or at position 2 with
            // position 3 also '='; "TQ==" decodes to "M", while "TQ=A" reaches the table lookup
            // with '=' and throws.
            if (c == '=' && last && k >= 2 && (k == 3 || text[i + 3] == '=')) {
                v[k] = 0;
                ++padding;
                continue;
            }
            v[k] = kDecode[static_cast<unsigned char>(c)];
            // A real character after padding also throws, so padding can only end the text.
            if (v[k] < 0 || padding)
                throw ProtocolError("stream: invalid base64 text");
        }
        const unsigned n = (unsigned(v[0]) << 18) | (unsigned(v[1]) << 12) |
                           (unsigned(v[2]) << 6) | unsigned(v[3]);
        out.push_back(char(n >> 16));
        // Each padding character drops one output byte from the end of the group.
        if (padding < 2)
            out.push_back(char((n >> 8) & 255));
        if (padding < 1)
            out.push_back(char(n & 255));
    }
    return out;
}

void appendStream(std::string &out, std::string_view bytes) {
    out.append("{\"stream\":\"");
    out.append(base64Encode(bytes));
    out.append("\"}");
}

std::string decodeStream(const bj::value &value) {
    const bj::object *object = value.if_object();
    // The size check is reached only when `text` is non-null, which means `object` is non-null
    // too; any extra member makes it fail.
    const bj::value *text = object ? object->if_contains("stream") : nullptr;
    if (!text || !text->is_string() || object->size() != 1)
        throw ProtocolError("a stream must be {\"stream\":\"<base64>\"}");
    return base64Decode(std::string_view(text->get_string().data(), text->get_string().size()));
}

} // namespace varnel::wire
