#pragma once

// The server methods by subject; registerServerMethods registers them all.

#include "methodrouter.h"

namespace varnel::store {
class Store;
}

namespace varnel::appserver {

void registerBasketMethods(MethodRouter &router, store::Store &store);
void registerOrderMethods(MethodRouter &router, store::Store &store);
void registerPictureMethods(MethodRouter &router, store::Store &store);

} // namespace varnel::appserver
