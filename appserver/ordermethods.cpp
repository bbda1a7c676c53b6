#include "servermethods.h"

namespace varnel::appserver {

void registerOrderMethods(MethodRouter &router, store::Stores &stores) {
    router.on<"TeslimVer">([&stores](const Caller &) { return stores.orders.deliveryKinds(); });
    router.on<"KargoVer">([&stores](const Caller &) { return stores.orders.cargoKinds(); });
    router.on<"KargolarVer">([&stores](const Caller &, std::int32_t gn) {
        return stores.orders.cargoCompanies(gn);
    });
    router.on<"CariVadeGunGecmismiBul">([&stores](const Caller &caller, std::int32_t carino) {
        const auto customer = stores.accounts.customerFor(caller, carino);
        return customer ? stores.orders.overdueWarning(*customer) : std::string();
    });
    // false covers every refusal; the client shows its own message and keeps the basket. The
    // customer and the placing user are the caller's, not what the call names.
    router.on<"SiparisKaydet">([&stores](const Caller &caller, const std::optional<TSonucBilgisi> &,
                                         std::int32_t carino, std::int32_t teslim,
                                         std::int32_t kargo, const std::string &aciklama,
                                         std::int32_t /*verenid*/, std::int32_t kargoyeni) {
        const auto customer = stores.accounts.customerFor(caller, carino);
        if (!customer)
            return false;
        store::OrderRequest request;
        request.customer = *customer;
        request.deliveryKind = teslim;
        request.cargoKind = kargo;
        request.note = aciklama;
        request.placedBy = caller.user;
        request.cargoCompany = kargoyeni;
        return stores.orders.place(request).has_value();
    });
}

} // namespace varnel::appserver
