#pragma once

// Orders: the delivery and cargo lists the order dialog offers, the overdue warning, and
// orders saved from the marked lines of a basket.

#include "clock.h"
#include "pool.h"
#include "store.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace varnel::store {

// An order's note is kept whole up to this many characters; a longer one is refused.
inline constexpr std::size_t kMaxOrderNoteCharacters = 1000;

// An order's footer as the order windows show it, and whose order it is.
struct OrderFooter {
    std::int32_t customer = 0;
    TSiparisDipAyrinti details;
};

class OrderStore {
  public:
    OrderStore(Pool &pool, const Clock &clock) : m_pool(pool), m_clock(clock) {}

    // The lists the order dialog offers, in the order it shows them: delivery kinds and cargo
    // kinds with columns ID (int32) and ADI (string); the companies of one cargo kind with
    // SIRANO (int32), ADI and UYARI (strings, UYARI possibly empty). Company names need not
    // be unique. An unknown cargo kind has no companies.
    DataTable deliveryKinds();
    DataTable cargoKinds();
    DataTable cargoCompanies(std::int32_t cargoKind);

    // The customer's overdue-payment warning, e.g. "Vadesi geçmiş 12.450,75 TL borcunuz
    // bulunmaktadır. (45 gün)"; empty when nothing is overdue or the customer is unknown.
    std::string overdueWarning(std::int32_t customer);

    // Saves an order from the marked lines of the customer's basket and removes those lines
    // from the basket, all in one transaction; unmarked lines stay. Returns the new order's
    // IDNO, or nullopt with nothing written when there is no marked line, the customer or the
    // placing user does not exist, or the delivery kind, cargo kind or company is unknown or
    // the company does not belong to the cargo kind. Throws Refused, with nothing written, for
    // a note over kMaxOrderNoteCharacters or totals that do not fit. Two calls for one basket
    // never order a line twice: the later finds no marked line.
    std::optional<std::int32_t> place(const OrderRequest &request);

    // The customer's orders, newest first, one row each: CARINO, IDNO, VERENIDNO (int32),
    // TARIH (datetime), KUR "TL", KURTL 1, KARGO (cargo kind), TESLIM (delivery kind), VEREN
    // (placing user), CARIKOD, CARIADI, DURUM (status), KARGOADI (cargo company),
    // VERENINNOTU, ALANNOTU (strings), VERGI, NETTUTAR, TUTAR (the sums of the lines' VAT, net
    // and gross amounts, float64). No customer gives the empty table.
    DataTable previousOrders(std::optional<std::int32_t> customer);

    // The footer of an order; nullopt for an unknown order. Whoever asks decides whether the
    // customer's order may be shown.
    std::optional<OrderFooter> footer(std::int32_t order);

    // The customer's orders by IDNO, with their lines; for tests and later order screens.
    std::vector<Order> orders(std::int32_t customer);

  private:
    Pool &m_pool;
    const Clock &m_clock;
};

} // namespace varnel::store
