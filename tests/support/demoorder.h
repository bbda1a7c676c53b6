#pragma once

// An order of the demo store placed directly in the store, today: one line of part 1, for the
// account windows and reports to read back.

#include "appserver/store/stores.h"
#include "server/transferobjects.h"

#include <cstdint>
#include <optional>

namespace varnel::test {

inline std::optional<std::int32_t> placeDemoOrder(store::Stores &stores,
                                                  const TSonucBilgisi &dealer, double quantity = 1,
                                                  double unitPrice = 50) {
    store::BasketLineValues line;
    line.quantity = quantity;
    line.unitPrice = unitPrice;
    line.vatRate = 20;
    line.placedBy = dealer.FSirano;
    if (!stores.basket.add(dealer.FCARINO, 1, "", "", line, 0))
        return std::nullopt;
    store::OrderRequest request;
    request.customer = dealer.FCARINO;
    request.deliveryKind = std::int32_t(stores.orders.deliveryKinds().integer(0, 0));
    request.cargoKind = std::int32_t(stores.orders.cargoKinds().integer(0, 0));
    request.cargoCompany =
        std::int32_t(stores.orders.cargoCompanies(request.cargoKind).integer(0, 0));
    request.placedBy = dealer.FSirano;
    return stores.orders.place(request);
}

} // namespace varnel::test
