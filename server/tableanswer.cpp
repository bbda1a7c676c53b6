#include "tableanswer.h"

#include "errors.h"
#include "json.h"
#include "tablebuilder.h"

#include <simdjson.h>

#include <cmath>
#include <optional>
#include <string_view>
#include <utility>

namespace varnel::wire {

namespace {

namespace od = simdjson::ondemand;

static_assert(kAnswerPadding >= simdjson::SIMDJSON_PADDING,
              "answers arrive with the parser's padding");

[[noreturn]] void notPlainTable(const char *what) {
    throw ProtocolError(std::string("not a plain table answer: ") + what);
}

// A cell straight from the text, as TableBuilder reads it. Numbers must come out as the tree
// decoder reads them. simdjson rounds a short number to the nearest double as std::from_chars
// does, but two cases are read again from the text, the tree decoder's way:
// - a zero: an integer "-0" reads as +0 there, and a decimal underflow is refused;
// - more than 19 characters: simdjson 3.0 overflows on a long mantissa whose integer part is 0
//   ("0.95000000000000000000" reads as 0.0277). 19 characters cannot hold 20 digits.
class TextCell {
public:
    explicit TextCell(simdjson::simdjson_result<od::value> value)
        : m_value(value.value()), m_type(m_value.type().value()) {}

    bool isNull() {
        if (m_type != od::json_type::null)
            return false;
        if (!m_value.is_null().value())
            notPlainTable("a misspelt null");
        return true;
    }
    bool readInteger(std::int64_t &out) {
        return m_type == od::json_type::number && m_value.get_int64().get(out) == simdjson::SUCCESS;
    }
    bool readNumber(double &out) {
        // get_double also checks that the text is a JSON number.
        if (m_type != od::json_type::number || m_value.get_double().get(out) != simdjson::SUCCESS)
            return false;
        if (out != 0.0 && m_value.raw_json_token().size() <= kShortNumber)
            return true;
        return readFromText(out);
    }
    bool readBool(bool &out) {
        return m_type == od::json_type::boolean && m_value.get_bool().get(out) == simdjson::SUCCESS;
    }
    bool readText(std::string_view &out) {
        if (m_type != od::json_type::string)
            return false;
        // A text without escapes is taken from the answer as it stands rather than copied into
        // the parser's buffer first; the parser has already checked its UTF-8 and that it
        // holds no raw control characters.
        const std::string_view quoted = trimmed(m_value.raw_json_token());
        if (quoted.size() >= 2 && quoted.back() == '"' &&
            quoted.find('\\') == std::string_view::npos) {
            out = quoted.substr(1, quoted.size() - 2);
            return true;
        }
        return m_value.get_string().get(out) == simdjson::SUCCESS;
    }

private:
    static constexpr std::size_t kShortNumber = 19;

    // A raw token runs up to the next comma or bracket, white space included.
    static std::string_view trimmed(std::string_view token) {
        while (!token.empty() && (token.back() == ' ' || token.back() == '\t' ||
                                  token.back() == '\n' || token.back() == '\r'))
            token.remove_suffix(1);
        return token;
    }

    bool readFromText(double &out) {
        const std::string_view text = trimmed(m_value.raw_json_token());
        if (text.find_first_of(".eE") == std::string_view::npos && out == 0.0) {
            out = 0.0; // an integer zero, "-0" too
            return true;
        }
        return json::readDecimal(text, out);
    }

    od::value m_value;
    od::json_type m_type;
};

void readColumns(TableBuilder &builder, od::array columns) {
    for (auto entry : columns) {
        od::array definition;
        std::optional<std::pair<std::string_view, std::string_view>> nameAndType;
        if (entry.get_array().get(definition) == simdjson::SUCCESS) {
            std::string_view parts[2];
            std::size_t count = 0;
            bool texts = true;
            for (auto part : definition) {
                if (count < 2)
                    texts = texts && part.get_string().get(parts[count]) == simdjson::SUCCESS;
                ++count;
            }
            if (count == 2 && texts)
                nameAndType = std::pair{parts[0], parts[1]};
        }
        builder.defineColumn(nameAndType);
    }
}

void readData(TableBuilder &builder, od::array data) {
    std::size_t c = 0;
    for (auto list : data) {
        if (c == builder.columnCount())
            builder.checkDataCount(c + 1); // one too many
        od::array values;
        if (list.get_array().get(values) != simdjson::SUCCESS)
            builder.checkValueCount(c, std::nullopt);
        // The first list's real length is counted before any column is reserved for the
        // announced row count: a wrong count must not make us allocate for it.
        if (c == 0)
            builder.checkValueCount(c, values.count_elements().value());
        builder.fillColumn<TextCell>(c, values);
        ++c;
    }
    builder.checkDataCount(c);
}

// {"columns":[…],"rows":N,"data":[…]}: "data" last, as its cells are read as the columns say.
DataTable readTable(od::value value) {
    TableBuilder builder;
    bool columns = false, rows = false, data = false;
    for (auto field : value.get_object()) {
        const std::string_view key = field.unescaped_key().value();
        if (key == "columns" && !columns) {
            columns = true;
            readColumns(builder, field.value().get_array());
        } else if (key == "rows" && !rows) {
            rows = true;
            std::int64_t count = 0;
            const bool integer = field.value().get_int64().get(count) == simdjson::SUCCESS;
            builder.setRowCount(integer ? std::optional(count) : std::nullopt);
        } else if (key == "data" && columns && rows && !data) {
            data = true;
            readData(builder, field.value().get_array());
        } else {
            notPlainTable("unexpected table member or order");
        }
    }
    if (!data)
        notPlainTable("the table has no \"data\"");
    return builder.finish();
}

} // namespace

DataTable decodeTableAnswer(std::string &text) {
    // One parser per thread: it keeps its buffers, sized for the largest answer so far, where a
    // new parser would allocate them again for every answer.
    thread_local od::parser parser;
    if (text.capacity() - text.size() < simdjson::SIMDJSON_PADDING)
        text.reserve(text.size() + simdjson::SIMDJSON_PADDING);
    try {
        od::document answer = parser.iterate(text.data(), text.size(), text.capacity());
        std::optional<DataTable> table;
        for (auto field : answer.get_object()) {
            if (field.unescaped_key().value() != "result" || table)
                notPlainTable("an error, another member or a second result");
            std::size_t values = 0;
            for (auto value : field.value().get_array()) {
                if (values++ != 0)
                    notPlainTable("more than one result value");
                table = readTable(value.value());
            }
            if (!table)
                notPlainTable("an empty result");
        }
        if (!table)
            notPlainTable("no result");
        if (answer.current_location().error() != simdjson::OUT_OF_BOUNDS)
            notPlainTable("text after the answer");
        return std::move(*table);
    } catch (const simdjson::simdjson_error &e) {
        throw ProtocolError(std::string("unreadable answer: ") + e.what());
    }
}

} // namespace varnel::wire
