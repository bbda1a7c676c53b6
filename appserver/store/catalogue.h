#pragma once

// The parts catalogue: the stock search with each customer's prices, the price a dealer's
// basket line gets, and the pictures.

#include "server/money.h"
#include "server/tablewriter.h"
#include "engine.h"
#include "pool.h"
#include "store.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace varnel::store {

// A part's price for one customer, as the search shows it and as a dealer's basket line gets
// it: the campaign price when the part has one, else the list price, less the part's discount
// chain whose fourth rate, when the part has none, is the customer's extra discount.
struct PartPrice {
    std::int64_t listCents = 0;
    std::int64_t campaignCents = 0;
    std::int64_t baseCents = 0; // what the discounts apply to
    DiscountChain rates{};
    double vatRate = 0;
    bool campaign = false;
};
PartPrice partPrice(std::int64_t listCents, std::int64_t campaignCents, const DiscountChain &partRates,
                    double extraDiscount, double vatRate);

// Limits of a search text; a longer text or one with more words is refused with a message.
inline constexpr std::size_t kMaxSearchCharacters = 100;
inline constexpr std::size_t kMaxSearchWords = 8;
// A search answers at most this many rows.
inline constexpr std::size_t kMaxSearchRows = 100000;

class CatalogueStore {
  public:
    explicit CatalogueStore(Pool &pool) : m_pool(pool) {}

    // Parts whose part number, OEM numbers or manufacturer code contain the text with
    // separators ignored, or whose name contains every word of three or more letters; letters
    // compare folded (ş=S, ı=i=I, …). Text with nothing searchable gives no rows. Prices are
    // those of `customer` (0: list prices without a customer's extra discount). Rows come in
    // no particular order. Throws Refused for a text over the limits above.
    DataTable search(std::string_view text, std::int32_t customer);
    // The same answer in its wire form, written straight from the rows: what the server
    // sends, without building the table first.
    wire::TableText searchText(std::string_view text, std::int32_t customer);

    // The same query only stepped through: no pricing and no table. The baseline benchmarks
    // hold search and the request path against. Returns the number of matching parts.
    std::size_t searchBare(std::string_view text);

    // The price of `part` for `customer`; nullopt for an unknown part.
    std::optional<PartPrice> price(std::int32_t part, std::int32_t customer);

    // The part's picture; nullopt when it has none or does not exist.
    std::optional<Picture> picture(std::int32_t part);

  private:
    template <class Sink> void searchInto(Sink &sink, std::string_view text, std::int32_t customer);

    Pool &m_pool;
};

// The FTS5 MATCH expression for a stock search text, or nullopt when the text has nothing
// searchable (a code key and all name words shorter than three characters). User text only
// ever appears inside double-quoted strings with inner quotes doubled.
std::optional<std::string> stockMatchExpression(std::string_view text);

// The stock search SELECT on SQLite; parameter 1 is the MATCH expression.
std::string_view stockSearchSql();

// The stock search as one engine runs it: the SELECT and its text parameters, in order.
struct StockQuery {
    const std::string *sql = nullptr; // kept for the life of the program
    std::vector<std::string> parameters;
};

// nullopt when the text has nothing searchable. On PostgreSQL the parameters are LIKE
// patterns: the code key, then each name word, matched against the parts' folded search
// columns (pg_trgm indexes them).
std::optional<StockQuery> stockQuery(Engine engine, std::string_view text);

} // namespace varnel::store
