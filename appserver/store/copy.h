#pragma once

// Moving a store whole from SQLite to PostgreSQL, for a wholesaler who outgrows one machine.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace varnel::store {

// Rows copied per table, in copy order.
using CopyCounts = std::vector<std::pair<std::string, std::int64_t>>;

// Copies every table of the SQLite store `from` (migrated first when older) into the empty
// PostgreSQL database `to`, in one transaction: either everything arrives or nothing does.
// Numbering goes on after the highest number ever given, so a deleted basket line's number
// is not given again. Throws StoreError when `from` is not a store, when it holds a table this
// build does not know, or when `to` is not an empty PostgreSQL database.
CopyCounts copyStore(const std::string &from, const std::string &to);

} // namespace varnel::store
