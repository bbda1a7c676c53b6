#pragma once

#include <boost/json/value.hpp>

#include <string>
#include <string_view>

namespace varnel::json {

// The one set of parse options used everywhere: standard JSON, nesting limited.
constexpr std::size_t kMaxDepth = 64;

// Parses one JSON text. Numbers with a fraction or exponent are read from their text with
// std::from_chars, so a double always reads back to the bits it was written from. Throws
// ProtocolError naming the problem; never throws anything else for bad input.
boost::json::value parse(std::string_view text);

// Reads the text of a JSON number with a fraction or exponent to the nearest double; false
// when it lies beyond a double's range (overflow, or underflow to zero). Every decoder reads
// such numbers through this, so they come out alike bit for bit. `out` is kept when the text
// is not wholly a number.
bool readDecimal(std::string_view text, double &out);

// Writes a double in the shortest form that reads back to the same bits. NaN and infinities
// cannot travel: they throw ProtocolError.
void appendDouble(std::string &out, double value);
// Writes a JSON string literal (quotes and escapes included).
void appendString(std::string &out, std::string_view text);
// Serialises a value; doubles are written as appendDouble writes them.
void appendValue(std::string &out, const boost::json::value &value);
std::string serialize(const boost::json::value &value);

} // namespace varnel::json
