#pragma once

// The order queries of the SQLite store, on a connection the caller holds.

#include "sqlite.h"
#include "store.h"

namespace varnel::store {

DataTable readDeliveryKinds(Database &db);
DataTable readCargoKinds(Database &db);
DataTable readCargoCompanies(Database &db, std::int32_t cargoKind);

std::string readOverdueWarning(Database &db, std::int32_t customer);

std::optional<std::int32_t> placeOrder(Database &db, const TSonucBilgisi &session,
                                       const OrderRequest &request);

std::vector<Order> readOrders(Database &db, std::int32_t customer);

} // namespace varnel::store
