#pragma once

// The server methods by subject; registerServerMethods registers them all.

#include "methodrouter.h"
#include "signinguard.h"

#include "appserver/store/stores.h"

namespace varnel::appserver {

void registerSessionMethods(MethodRouter &router, store::Stores &stores, SignInGuard &guard);
void registerStockMethods(MethodRouter &router, store::Stores &stores);
void registerBasketMethods(MethodRouter &router, store::Stores &stores);
void registerOrderMethods(MethodRouter &router, store::Stores &stores);
void registerPictureMethods(MethodRouter &router, store::Stores &stores);
void registerDocumentMethods(MethodRouter &router, store::Stores &stores);
void registerReportMethods(MethodRouter &router, store::Stores &stores);

// The customer whose prices a caller sees: a dealer its own, a salesperson the customer it
// acts for when it serves it, else none (list prices).
std::int32_t pricingCustomer(store::Stores &stores, const Caller &caller, std::int32_t requested);

} // namespace varnel::appserver
