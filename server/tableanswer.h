#pragma once

// A method answer that holds one table, {"result":[<table>]}, decoded straight from its text
// into the table's columns with simdjson's on-demand parser: no JSON tree is built, which for a
// large stock search would take several times the answer's size and most of the decode time.

#include "datatable.h"

#include <string>

namespace varnel::wire {

// Spare capacity an answer needs after its end: the parser reads in blocks that may run past
// the last byte. The connection reserves it as the body arrives; without it the text is copied.
constexpr std::size_t kAnswerPadding = 64;

// Throws ProtocolError for anything else: an error answer, other keys or another key order,
// a table that does not fit. The caller then lets the tree decoder give the verdict, so that
// an answer is judged the same on both paths. `text` is given the parser's padding as spare
// capacity when it lacks it; its content is left as it is.
DataTable decodeTableAnswer(std::string &text);

} // namespace varnel::wire
