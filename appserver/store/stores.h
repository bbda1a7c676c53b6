#pragma once

// The subject stores over one shared connection pool and one clock.

#include "accounts.h"
#include "basket.h"
#include "catalogue.h"
#include "clock.h"
#include "documents.h"
#include "orderlines.h"
#include "orders.h"
#include "pool.h"
#include "requestkeys.h"
#include "signins.h"

#include <memory>
#include <string>

namespace varnel::store {

// Every store may be called from several threads at once.
struct Stores {
    Stores(const std::string &location, const Clock &clock)
        : pool(location), accounts(pool, clock), catalogue(pool), basket(pool, clock),
          orders(pool, clock), orderLines(pool), documents(pool), signIns(pool),
          requestKeys(pool, clock) {}
    Stores(const Stores &) = delete;
    Stores &operator=(const Stores &) = delete;

    Pool pool;
    AccountStore accounts;
    CatalogueStore catalogue;
    BasketStore basket;
    OrderStore orders;
    OrderLineStore orderLines;
    DocumentStore documents;
    SignInFailureStore signIns;
    RequestKeyStore requestKeys;
};

// Opens an existing store (see Pool): an SQLite file or a postgresql:// location.
inline std::unique_ptr<Stores> openStores(const std::string &location,
                                          const Clock &clock = systemClock()) {
    return std::make_unique<Stores>(location, clock);
}

} // namespace varnel::store
