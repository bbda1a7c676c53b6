#include "appserver/store/store.h"
#include "servermethods.h"

namespace varnel::appserver {

void registerOrderMethods(MethodRouter &router, store::Store &store) {
    router.add("TeslimVer", [&store](const MethodParams &, MethodReply &reply) {
        reply.table(store.deliveryKinds());
    });
    router.add("KargoVer", [&store](const MethodParams &, MethodReply &reply) {
        reply.table(store.cargoKinds());
    });
    router.add("KargolarVer", [&store](const MethodParams &p, MethodReply &reply) {
        reply.table(store.cargoCompanies(p.integer(0)));
    });
    router.add("CariVadeGunGecmismiBul", [&store](const MethodParams &p, MethodReply &reply) {
        reply.text(store.overdueWarning(p.integer(0)));
    });
    // false covers every refusal; the client shows its own message and keeps the basket.
    router.add("SiparisKaydet", [&store](const MethodParams &p, MethodReply &reply) {
        const auto session = p.object<TSonucBilgisi>(0);
        store::OrderRequest request;
        request.customer = p.integer(1);
        request.deliveryKind = p.integer(2);
        request.cargoKind = p.integer(3);
        request.note = p.text(4);
        request.placedBy = p.integer(5);
        request.cargoCompany = p.integer(6);
        reply.boolean(session && store.placeOrder(*session, request).has_value());
    });
}

} // namespace varnel::appserver
