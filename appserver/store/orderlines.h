#pragma once

// The lines of saved orders: an order's lines, a customer's order movements, its open balances
// (what is ordered and not delivered yet), and the salespeople's changes to those balances.
// Who may act for which customer is decided before a call reaches this store.

#include "pool.h"
#include "store.h"

#include <cstdint>
#include <optional>

namespace varnel::store {

// A balance is set to a whole number of units up to this many.
inline constexpr double kMaxBalanceUnits = 1000;

class OrderLineStore {
  public:
    explicit OrderLineStore(Pool &pool) : m_pool(pool) {}

    // The lines of one of the customer's orders in line order, with the basket's columns
    // (names and types as BasketStore::lines) where SIRANO is the line's number in the basket,
    // SIPARISNO and IDNO (int32) the order, TARIH the order's time, ACIKLAMA the part's name,
    // the amounts those stored with the order, KALAN the open balance; then TESLIM and KARGO
    // (delivery and cargo kind, string) and TESLIMEDILEN (delivered, float64). No customer, or
    // an order of another customer, gives the empty table.
    DataTable lines(std::optional<std::int32_t> customer, std::int32_t order);

    // Every line of the customer's orders, or only those of `part` when it is not 0, newest
    // order first: the columns of lines() and ILKFIYAT (the unit price when ordered),
    // STOKHAR_NO (the order line's id), ELDEKI (stock on hand as text), ALINANSIPARIS and
    // VERILENSIPARIS (the part's open orders in and out).
    DataTable movements(std::optional<std::int32_t> customer, std::int32_t part);

    // The customer's open balances: the movements() columns for the lines with KALAN > 0.
    DataTable balances(std::optional<std::int32_t> customer);

    // The customer whose order holds the line; nullopt for an unknown line.
    std::optional<std::int32_t> lineCustomer(std::int32_t line);

    // The changes to one of the customer's open balance lines. Each answers the number of
    // lines changed: 0 when the customer has no such line, its balance is already closed, or
    // a value is refused. Closing sets the balance to 0; setting takes a whole number from 1
    // to kMaxBalanceUnits; repricing sets the unit price (above 0, at most kMaxUnitPriceCents)
    // and the first discount rate (0 to 100), works the line's amounts out again by
    // lineAmounts and the order's totals from its lines. Each touches nothing else.
    int closeBalance(std::int32_t customer, std::int32_t line);
    int setBalance(std::int32_t customer, std::int32_t line, double units);
    int reprice(std::int32_t customer, std::int32_t line, double unitPrice, double firstRate);

  private:
    Pool &m_pool;
};

} // namespace varnel::store
