#include "appserver.h"
#include "appserver/store/store.h"
#include "servermethods.h"

#include <stdexcept>

namespace varnel::appserver {

namespace {

// Reverses by characters, not bytes, so Turkish letters survive.
std::string reverseUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t end = text.size();
    while (end > 0) {
        std::size_t start = end - 1;
        while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
            --start;
        out.append(text.substr(start, end - start));
        end = start;
    }
    return out;
}

void registerSessionMethods(MethodRouter &router, store::Store &store) {
    // An unknown workstation still gets an object: the client reads Varmi = false from it.
    router.add("BuyukGetir", [&store](const MethodParams &p, MethodReply &reply) {
        const std::string computerId = p.text(0);
        std::optional<TSonucBilgisi> account = store.workstationAccount(computerId);
        if (!account) {
            account.emplace();
            account->FBILGISAYARID = computerId;
            account->FVarmi = false;
        }
        reply.object(account);
    });
    router.add("EchoString",
               [](const MethodParams &p, MethodReply &reply) { reply.text(p.text(0)); });
    router.add("ReverseString", [](const MethodParams &p, MethodReply &reply) {
        reply.text(reverseUtf8(p.text(0)));
    });
}

void registerStockMethods(MethodRouter &router, store::Store &store) {
    router.add("StokAraGetir", [&store](const MethodParams &p, MethodReply &reply) {
        const auto session = p.object<TSonucBilgisi>(1);
        if (!session)
            throw std::runtime_error("StokAraGetir: the session object is missing");
        reply.table(store.searchStock(p.text(0), *session));
    });
}

} // namespace

void registerServerMethods(MethodRouter &router, store::Store &store) {
    registerSessionMethods(router, store);
    registerStockMethods(router, store);
    registerBasketMethods(router, store);
    registerOrderMethods(router, store);
    registerPictureMethods(router, store);
}

} // namespace varnel::appserver
