/*
 * Parses JSON text into boost::json values and writes values back as compact JSON text. parse
 * drives Boost.JSON's basic_parser with ExactHandler, which builds the value on a value_stack as
 * the library's own handler does, while refusing repeated object keys and re-reading each double
 * from its text through readDecimal. Writing is recursive: appendValue dispatches by kind to
 * appendDouble and appendString, and serialize starts it on an empty string. Malformed input and
 * values JSON cannot carry are reported as ProtocolError.
 */
#include "json.h"

#include "errors.h"

#include <boost/json/basic_parser_impl.hpp>
#include <boost/json/value_stack.hpp>

#include <algorithm>
#include <charconv>
#include <vector>
#include <cmath>

namespace varnel::json {

namespace {

namespace bj = boost::json;

// A value-building handler like Boost.JSON's own, except that doubles are re-read from their
// text (Boost.JSON 1.81 does not always round to the nearest double).
struct ExactHandler {
    // basic_parser reads these limits from its handler; they are set to the containers' own
    // maximums.
    static constexpr std::size_t max_object_size = bj::object::max_size();
    static constexpr std::size_t max_array_size = bj::array::max_size();
    static constexpr std::size_t max_key_size = bj::string::max_size();
    static constexpr std::size_t max_string_size = bj::string::max_size();

    explicit ExactHandler(bj::storage_ptr sp) : st(std::move(sp)) {}

    bj::value_stack st;
    std::string numberText; // earlier parts of a number split across input buffers
    // The keys of each open object, so that a repeated key is refused instead of silently
    // taking the last value.
    std::vector<std::vector<std::string>> keys;
    // Counts open objects only; arrays leave it alone, so keys[depth - 1] is the innermost open
    // object whenever a key arrives.
    std::size_t depth = 0;
    std::string keyText;
    // Set when an object repeats a key; parse reports it ahead of the generic syntax error.
    std::string duplicateKey;

    bool on_document_begin(bj::error_code &) { return true; }
    bool on_document_end(bj::error_code &) { return true; }
    // Vectors for each depth are kept and cleared instead of freed, so a later object at the same
    // depth reuses them.
    bool on_object_begin(bj::error_code &) {
        if (keys.size() <= depth)
            keys.resize(depth + 1);
        keys[depth++].clear();
        return true;
    }
    bool on_object_end(std::size_t n, bj::error_code &ec) {
        std::vector<std::string> &own = keys[--depth];
        // Sorting puts equal keys side by side: {"a":1,"b":2,"a":3} sorts to a, a, b and
        // adjacent_find reports "a". Returning false stops the parse.
        std::sort(own.begin(), own.end());
        if (const auto twice = std::adjacent_find(own.begin(), own.end()); twice != own.end()) {
            duplicateKey = *twice;
            ec = bj::error::syntax;
            return false;
        }
        st.push_object(n);
        return true;
    }
    bool on_array_begin(bj::error_code &) { return true; }
    bool on_array_end(std::size_t n, bj::error_code &) {
        st.push_array(n);
        return true;
    }
    bool on_key_part(bj::string_view s, std::size_t, bj::error_code &) {
        keyText.append(s.data(), s.size());
        // The value stack gathers the key pieces itself; keyText keeps its own copy only for the
        // duplicate check.
        st.push_chars(s);
        return true;
    }
    bool on_key(bj::string_view s, std::size_t, bj::error_code &) {
        keyText.append(s.data(), s.size());
        keys[depth - 1].push_back(std::move(keyText));
        keyText.clear();
        st.push_key(s);
        return true;
    }
    bool on_string_part(bj::string_view s, std::size_t, bj::error_code &) {
        st.push_chars(s);
        return true;
    }
    bool on_string(bj::string_view s, std::size_t, bj::error_code &) {
        st.push_string(s);
        return true;
    }
    bool on_number_part(bj::string_view s, bj::error_code &) {
        numberText.append(s.data(), s.size());
        return true;
    }
    // Pieces gathered for an integer are dropped, as only doubles are re-read.
    bool on_int64(std::int64_t i, bj::string_view, bj::error_code &) {
        numberText.clear();
        st.push_int64(i);
        return true;
    }
    bool on_uint64(std::uint64_t u, bj::string_view, bj::error_code &) {
        numberText.clear();
        st.push_uint64(u);
        return true;
    }
    // The final piece is joined to pieces from earlier buffers before re-reading. When readDecimal
    // finds the text out of range or not finite, the parse fails with exponent_overflow.
    bool on_double(double d, bj::string_view s, bj::error_code &ec) {
        std::string_view text(s.data(), s.size());
        if (!numberText.empty()) {
            numberText.append(text);
            text = numberText;
        }
        double exact = d;
        const bool inRange = readDecimal(text, exact);
        numberText.clear();
        if (!inRange) {
            ec = bj::error::exponent_overflow;
            return false;
        }
        st.push_double(exact);
        return true;
    }
    bool on_bool(bool b, bj::error_code &) {
        st.push_bool(b);
        return true;
    }
    bool on_null(bj::error_code &) {
        st.push_null();
        return true;
    }
    bool on_comment_part(bj::string_view, bj::error_code &) { return true; }
    bool on_comment(bj::string_view, bj::error_code &) { return true; }
};

bj::parse_options options() {
    bj::parse_options opt;
    opt.max_depth = kMaxDepth;
    return opt;
}

} // namespace

boost::json::value parse(std::string_view text) {
    // reset() must run before the handler pushes anything; the default storage_ptr uses the
    // default memory resource.
    bj::basic_parser<ExactHandler> parser(options(), bj::storage_ptr());
    parser.handler().st.reset();
    bj::error_code ec;
    // With more set to false the text must hold one whole document; bytes not consumed after it
    // are reported as extra_data below.
    const std::size_t used = parser.write_some(false, text.data(), text.size(), ec);
    if (!ec && used != text.size())
        ec = bj::error::extra_data;
    // Checked before ec, since a duplicate also sets a syntax error and only this message names
    // the key.
    if (!parser.handler().duplicateKey.empty())
        throw ProtocolError("invalid JSON: the key \"" + parser.handler().duplicateKey +
                            "\" appears twice in one object");
    if (ec)
        throw ProtocolError("invalid JSON at byte " + std::to_string(used) + ": " + ec.message());
    return parser.handler().st.release();
}

// Returns false only for out-of-range or non-finite values. If from_chars fails otherwise or stops
// short of the end, out keeps its value, which in parse is the parser's own result.
bool readDecimal(std::string_view text, double &out) {
    double exact = 0.0;
    const auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), exact);
    if (err == std::errc::result_out_of_range || !std::isfinite(exact))
        return false;
    if (err == std::errc() && end == text.data() + text.size())
        out = exact;
    return true;
}

void appendDouble(std::string &out, double value) {
    if (!std::isfinite(value))
        throw ProtocolError("a number that is not finite cannot be sent");
    char buffer[32];
    // to_chars without a format writes the shortest text that reads back to the same double.
    const auto [end, err] = std::to_chars(buffer, buffer + sizeof buffer, value);
    (void)err; // 32 bytes always hold the shortest form of a double
    std::string_view text(buffer, end - buffer);
    out.append(text);
    // Keep a fraction so the text reads back as a double, not as an integer.
    if (text.find_first_of(".eEn") == std::string_view::npos)
        out.append(".0");
}

void appendString(std::string &out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out.push_back('"');
    std::size_t start = 0;
    // Bytes needing no escape are copied in runs from start; bytes from 0x80 up pass unchanged, so
    // UTF-8 text stays as it was.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        out.append(text.substr(start, i - start));
        switch (c) {
        case '"': out.append("\\\""); break;
        case '\\': out.append("\\\\"); break;
        case '\n': out.append("\\n"); break;
        case '\r': out.append("\\r"); break;
        case '\t': out.append("\\t"); break;
        case '\b': out.append("\\b"); break;
        case '\f': out.append("\\f"); break;
        default:
            out.append("\\u00");
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
        start = i + 1;
    }
    out.append(text.substr(start));
    out.push_back('"');
}

void appendValue(std::string &out, const boost::json::value &value) {
    switch (value.kind()) {
    case bj::kind::null: out.append("null"); break;
    case bj::kind::bool_: out.append(value.get_bool() ? "true" : "false"); break;
    // Integers print in full, with no detour through a double that could round them.
    case bj::kind::int64: out.append(std::to_string(value.get_int64())); break;
    case bj::kind::uint64: out.append(std::to_string(value.get_uint64())); break;
    case bj::kind::double_: appendDouble(out, value.get_double()); break;
    case bj::kind::string: appendString(out, value.get_string()); break;
    case bj::kind::array: {
        out.push_back('[');
        bool first = true;
        for (const auto &element : value.get_array()) {
            if (!first)
                out.push_back(',');
            first = false;
            appendValue(out, element);
        }
        out.push_back(']');
        break;
    }
    case bj::kind::object: {
        out.push_back('{');
        bool first = true;
        // Members go out in the object's stored order, each key escaped like any string.
        for (const auto &member : value.get_object()) {
            if (!first)
                out.push_back(',');
            first = false;
            appendString(out, member.key());
            out.push_back(':');
            appendValue(out, member.value());
        }
        out.push_back('}');
        break;
    }
    }
}

std::string serialize(const boost::json::value &value) {
    std::string out;
    appendValue(out, value);
    return out;
}

} // namespace varnel::json
