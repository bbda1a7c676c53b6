#pragma once

// Internals of the SQLite store that tests and benchmarks look at.

#include <optional>
#include <string>
#include <string_view>

namespace varnel::store {

// The FTS5 MATCH expression for a stock search text, or nullopt when the text has nothing
// searchable (a code key and all name words shorter than three characters). User text only
// ever appears inside double-quoted strings with inner quotes doubled.
std::optional<std::string> stockMatchExpression(std::string_view text);

// The stock search SELECT; parameter 1 is the MATCH expression.
std::string_view stockSearchSql();

} // namespace varnel::store
