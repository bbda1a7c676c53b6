#pragma once

// The demo generator's account documents (see createDemoDatabase).

#include "sqlite.h"
#include "store.h"

#include <cstdint>

namespace varnel::store {

inline constexpr std::size_t kMaxDemoMovements = 1'000'000;

// A year of statement movements (40 to 80) for every customer with a user: sales invoices
// with lines of the demo parts, a return invoice, collections (some by card through the
// virtual POS), payments and transfers; `statement` gives one customer its own number.
void writeDemoDocuments(SqliteDatabase &db, std::size_t parts, std::uint64_t seed,
                        const DemoStatement &statement);

} // namespace varnel::store
