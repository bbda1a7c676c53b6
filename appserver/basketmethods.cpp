#include "appserver/store/store.h"
#include "servermethods.h"

namespace varnel::appserver {

namespace {

// The line values of SepetEkle2 and SepetGuncelle2, which share these parameter positions.
store::BasketLineValues lineValues(const MethodParams &p) {
    store::BasketLineValues v;
    v.quantity = p.number(5);
    v.vatRate = p.number(6);
    v.unitPrice = p.number(7);
    v.discounts = {p.number(8), p.number(11), p.number(12), p.number(13)};
    v.placedBy = p.integer(9);
    return v;
}

} // namespace

void registerBasketMethods(MethodRouter &router, store::Store &store) {
    router.add("SepetVer2", [&store](const MethodParams &p, MethodReply &reply) {
        reply.table(store.basketLines(p.integer(0)));
    });
    // A refused line answers 0, as the client expects; it shows nothing and keeps its basket.
    router.add("SepetEkle2", [&store](const MethodParams &p, MethodReply &reply) {
        const auto session = p.object<TSonucBilgisi>(0);
        const bool added = session && store.addBasketLine(*session, p.integer(1), p.integer(2),
                                                          p.text(3), p.text(4), lineValues(p),
                                                          p.integer(10));
        reply.integer(added ? 1 : 0);
    });
    // The client sends stock number 0 and the line's own texts here; the line number decides.
    router.add("SepetGuncelle2", [&store](const MethodParams &p, MethodReply &reply) {
        const auto session = p.object<TSonucBilgisi>(0);
        const bool changed =
            session && store.updateBasketLine(*session, p.integer(1), p.integer(10), lineValues(p));
        reply.integer(changed ? 1 : 0);
    });
}

} // namespace varnel::appserver
