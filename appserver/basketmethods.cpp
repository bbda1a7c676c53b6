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
    // A procedure cannot answer "refused", so a mark other than 0 or 1 is a bad request; an
    // unknown line is not an error, another client may have deleted or ordered it.
    router.add("SepetSecimGuncelle", [&store](const MethodParams &p, MethodReply &) {
        const std::int32_t secim = p.integer(1);
        if (secim != 0 && secim != 1)
            throw BadRequest("secim must be 0 or 1, not " + std::to_string(secim));
        store.markBasketLine(p.integer(0), secim == 1);
    });
    // The line of the session's customer; aciklamam describes it for the deletion record.
    router.add("SepetSatirSil", [&store](const MethodParams &p, MethodReply &reply) {
        const auto session = p.object<TSonucBilgisi>(0);
        const bool deleted = session && store.deleteBasketLine(*session, session->FCARINO,
                                                               p.integer(1), p.text(2));
        reply.integer(deleted ? 1 : 0);
    });
    // 1 also for a basket that was already empty: the client only asks whether the call went
    // through.
    router.add("SepetHepsiniSil", [&store](const MethodParams &p, MethodReply &reply) {
        const auto session = p.object<TSonucBilgisi>(0);
        const bool cleared = session && store.clearBasket(*session, session->FCARINO);
        reply.integer(cleared ? 1 : 0);
    });
}

} // namespace varnel::appserver
