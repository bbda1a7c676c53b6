#pragma once

// The customers' baskets: lines kept on the server until they are ordered or deleted. Who may
// act for which customer is decided before a call reaches this store.

#include "clock.h"
#include "pool.h"
#include "store.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace varnel::store {

// A basket holds at most this many lines; adding another is refused with a message.
inline constexpr std::int64_t kMaxBasketLines = 500;

// Where a basket line belongs.
struct BasketLineOwner {
    std::int32_t customer = 0;
    std::int32_t part = 0;
};

class BasketStore {
  public:
    BasketStore(Pool &pool, const Clock &clock) : m_pool(pool), m_clock(clock) {}

    // The customer's basket in line order, with every column the basket page and the stock
    // detail dialog read; no customer gives the empty table. Per line: TUTAR = unit price ×
    // quantity, the discount chain applied to it in order gives NETTUTAR, INDIRIMTUTAR =
    // TUTAR − NETTUTAR, VERGITUTARI is the VAT on NETTUTAR, KDVLITUTAR = NETTUTAR +
    // VERGITUTARI, NETBIRIMFIYAT = NETTUTAR / MIKTAR; each rounded to the kuruş, half away
    // from zero.
    DataTable lines(std::optional<std::int32_t> customer);

    // Puts a part into the customer's basket; a part already there keeps its line (and its
    // number and mark), which takes the new quantity, price, rates and VAT. A new line is
    // marked. False, with nothing written, when a value is out of range or the customer, part
    // or placing user does not exist. Empty texts take the part's number and name. Throws
    // Refused when the basket is full.
    bool add(std::int32_t customer, std::int32_t part, std::string_view barcode,
             std::string_view name, const BasketLineValues &values, std::int32_t campaign);

    // Changes quantity, price, rates, VAT and placing user of one of the customer's lines.
    // False, with nothing written, when there is no such line of that customer or a value is
    // refused as by add.
    bool update(std::int32_t customer, std::int32_t line, const BasketLineValues &values);

    // The customer and part of a line; nullopt when there is no such line.
    std::optional<BasketLineOwner> owner(std::int32_t line);

    // Sets the mark (SEC) of a line. False when there is no such line; nothing changes.
    bool mark(std::int32_t line, bool marked);

    // Deletes one of the customer's lines and records the deletion by `user` with
    // `explanation` (the client's description of the line, its first 400 bytes). False, with
    // nothing written, when the customer has no such line.
    bool remove(std::int32_t customer, std::int32_t line, std::string_view explanation,
                std::int32_t user);

    // Deletes every line of the customer's basket, recording each. True also when the basket
    // was empty; false for an unknown customer.
    bool clear(std::int32_t customer, std::int32_t user);

  private:
    Pool &m_pool;
    const Clock &m_clock;
};

} // namespace varnel::store
