#pragma once

// The basket and picture queries of the SQLite store, on a connection the caller holds.

#include "sqlite.h"
#include "store.h"

namespace varnel::store {

// A dealer's session writes its own customer's basket only; salespeople serve every customer.
bool mayWriteBasket(const TSonucBilgisi &session, std::int32_t customer);

DataTable readBasket(Database &db, std::int32_t customer);

bool addBasketLine(Database &db, const TSonucBilgisi &session, std::int32_t customer,
                   std::int32_t part, std::string_view barcode, std::string_view name,
                   const BasketLineValues &values, std::int32_t campaign);

bool updateBasketLine(Database &db, const TSonucBilgisi &session, std::int32_t customer,
                      std::int32_t line, const BasketLineValues &values);

bool markBasketLine(Database &db, std::int32_t line, bool marked);

bool deleteBasketLine(Database &db, const TSonucBilgisi &session, std::int32_t customer,
                      std::int32_t line, std::string_view explanation);

bool clearBasket(Database &db, const TSonucBilgisi &session, std::int32_t customer);

std::optional<Picture> readPicture(Database &db, std::int32_t part);

} // namespace varnel::store
