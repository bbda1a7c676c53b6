#include "servermethods.h"

namespace varnel::appserver {

namespace {

// The values of a basket line. Dealers get the server's price, discounts and VAT for the part,
// whatever the call carries; only salespeople may set them. The placing user is always the
// caller. nullopt for an unknown part.
std::optional<store::BasketLineValues>
lineValues(store::Stores &stores, const Caller &caller, std::int32_t customer, std::int32_t part,
           double miktar, double kdv, double fiyat, double ind1, double ind2, double ind3,
           double ind4, std::int32_t &campaign) {
    store::BasketLineValues v;
    v.quantity = miktar;
    v.placedBy = caller.user;
    if (caller.isSalesperson()) {
        v.vatRate = kdv;
        v.unitPrice = fiyat;
        v.discounts = {ind1, ind2, ind3, ind4};
        return v;
    }
    const auto price = stores.catalogue.price(part, customer);
    if (!price)
        return std::nullopt;
    v.vatRate = price->vatRate;
    v.unitPrice = centsToLira(price->baseCents);
    v.discounts = price->rates;
    campaign = price->campaign ? 1 : 0;
    return v;
}

std::int32_t requestedCustomer(const std::optional<TSonucBilgisi> &session) {
    return session ? session->FCARINO : 0;
}

} // namespace

void registerBasketMethods(MethodRouter &router, store::Stores &stores) {
    router.on<"SepetVer2">([&stores](const Caller &caller, std::int32_t carino) {
        return stores.basket.lines(stores.accounts.customerFor(caller, carino));
    });

    // A refused line answers 0, as the client expects; it shows nothing and keeps its basket.
    router.on<"SepetEkle2">([&stores](const Caller &caller, const std::optional<TSonucBilgisi> &,
                                      std::int32_t carino, std::int32_t stokno,
                                      const std::string &barkod, const std::string &stokadi,
                                      double miktar, double kdv, double fiyat, double ind1,
                                      std::int32_t /*verenid*/, std::int32_t k, double ind2,
                                      double ind3, double ind4) -> std::int32_t {
        const auto customer = stores.accounts.customerFor(caller, carino);
        std::int32_t campaign = k;
        const auto values = customer ? lineValues(stores, caller, *customer, stokno, miktar, kdv,
                                                  fiyat, ind1, ind2, ind3, ind4, campaign)
                                     : std::nullopt;
        return values && stores.basket.add(*customer, stokno, barkod, stokadi, *values, campaign)
                   ? 1
                   : 0;
    });

    // The client sends stock number 0 and the line's own texts here; the line number decides.
    router.on<"SepetGuncelle2">([&stores](const Caller &caller,
                                          const std::optional<TSonucBilgisi> &, std::int32_t carino,
                                          std::int32_t, const std::string &, const std::string &,
                                          double miktar, double kdv, double fiyat, double ind1,
                                          std::int32_t /*verenid*/, std::int32_t sirano,
                                          double ind2, double ind3, double ind4) -> std::int32_t {
        const auto customer = stores.accounts.customerFor(caller, carino);
        const auto owner = customer ? stores.basket.owner(sirano) : std::nullopt;
        if (!owner || owner->customer != *customer)
            return 0;
        std::int32_t campaign = 0;
        const auto values = lineValues(stores, caller, *customer, owner->part, miktar, kdv, fiyat,
                                       ind1, ind2, ind3, ind4, campaign);
        return values && stores.basket.update(*customer, sirano, *values) ? 1 : 0;
    });

    // A procedure cannot answer "refused", so a mark other than 0 or 1 is a bad request; an
    // unknown line, or one of a customer the caller may not act for, changes nothing (another
    // client may have deleted or ordered it).
    router.on<"SepetSecimGuncelle">([&stores](const Caller &caller, std::int32_t sirano,
                                              std::int32_t secim) {
        if (secim != 0 && secim != 1)
            throw BadRequest("secim must be 0 or 1, not " + std::to_string(secim));
        const auto owner = stores.basket.owner(sirano);
        if (owner && stores.accounts.customerFor(caller, owner->customer))
            stores.basket.mark(sirano, secim == 1);
    });

    // A line of the session's customer; aciklamam describes it for the deletion record.
    router.on<"SepetSatirSil">([&stores](const Caller &caller,
                                         const std::optional<TSonucBilgisi> &bilgi,
                                         std::int32_t satirno,
                                         const std::string &aciklamam) -> std::int32_t {
        const auto customer = stores.accounts.customerFor(caller, requestedCustomer(bilgi));
        return customer && stores.basket.remove(*customer, satirno, aciklamam, caller.user) ? 1 : 0;
    });

    // 1 also for a basket that was already empty: the client only asks whether the call went
    // through.
    router.on<"SepetHepsiniSil">([&stores](const Caller &caller,
                                           const std::optional<TSonucBilgisi> &bilgi) -> std::int32_t {
        const auto customer = stores.accounts.customerFor(caller, requestedCustomer(bilgi));
        return customer && stores.basket.clear(*customer, caller.user) ? 1 : 0;
    });
}

} // namespace varnel::appserver
