#pragma once

#include "sqlite.h"

#include <cstddef>
#include <cstdint>

namespace varnel::store {

// The demo's order history, written into a demo database that has its customers, users and
// `parts` parts (see createDemoDatabase).
void writeDemoOrders(SqliteDatabase &db, std::size_t parts, std::uint64_t seed);

} // namespace varnel::store
